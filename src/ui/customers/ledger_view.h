#pragma once
// A customer's account entries as one painted card list, newest first: an arrow up in red for
// an entry that adds to the debt, down in green for one that lowers it; the kind's label and
// the reference; the date and time; the signed amount, left to right. Painted only while in
// view, so an account of years opens as fast as one of a week.
#include "data/ledger_entry.h"

#include <QWidget>

namespace ui {

class CardList;
struct CardPaint;
template <typename Row>
class CardRows;

// The label of a ledger kind; a kind this build does not name shows its stored key.
QString ledgerKindLabel(const QString& kind);
// An entry's first line: its kind's label and its reference, each keeping its own direction.
QString ledgerEntryTitle(const data::LedgerEntry& entry);

class LedgerView final : public QWidget {
    Q_OBJECT

  public:
    explicit LedgerView(QWidget* parent = nullptr);
    // entries oldest first, as the engine answers; shown newest first.
    void setEntries(const QList<data::LedgerEntry>& entries);
    // The rows as shown, newest first.
    const QList<data::LedgerEntry>& shown() const;
    CardList* list() const { return _list; }

  private:
    void paintRow(const CardPaint& card) const;

    CardRows<data::LedgerEntry>* _rows;
    CardList* _list;
};

}  // namespace ui
