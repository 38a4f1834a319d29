#pragma once
// The checkout's code entry: the code field with its clear and add buttons, the live name search
// with its list under the field (Down and Up choose a row of it, Enter adds the row chosen), and
// the scanner-burst detector that tells a scanner's digits
// from typing (a burst submits itself once it ends; the name search waits for its end, and typing
// by hand keeps its live search).
//
// What a submitted code means is the screen's: the entry hands it the text, and the screen says
// whether it was taken (the field empties) or refused (the text is selected for the next scan).
#include "data/product.h"
#include "ui/checkout/scan_burst.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;

namespace services {
class Catalog;
}

namespace ui {

class CodeEntry final : public QWidget {
    Q_OBJECT

  public:
    struct Hooks {
        // Enter, the add button, or the end of a scanner's burst, with the field's text.
        std::function<void(QString text)> submit;
        // A row of the search list was tapped, with its product as the catalogue holds it now.
        std::function<void(data::Product product)> pick;
        // Whether a burst that just ended may still submit itself (the screen is shown).
        std::function<bool()> live;
    };

    // catalog outlives the entry; clock is the burst detector's monotonic clock.
    CodeEntry(const services::Catalog& catalog, ScanBurstDetector::MonotonicMs clock, Hooks hooks,
              QWidget* parent = nullptr);
    ~CodeEntry() override;

    QLineEdit* field() const { return _field; }
    // The products the live search found, none while nothing is searched.
    const std::optional<QList<data::Product>>& results() const { return _results; }

    void focusField();
    // The code was taken: the pending burst and search end, the field and the list empty.
    void accepted();
    // The code was refused: its text is selected, so the next scan replaces it.
    void refused();
    // A code that named several products: they become the list.
    void showResults(QList<data::Product> found);

  signals:
    // The list's products changed (the catalogue beside shows them instead of its own).
    void resultsChanged();

  private:
    struct ShownRow {
        QString sig;
        QPointer<QWidget> widget;
    };
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onEdited(const QString& text);
    // Marks the row at index of the list as chosen (-1: none) and brings it into view.
    void choose(int index);
    // Adds the listed product of that id, as the catalogue holds it now.
    void pickRow(const QString& id);
    void searchNow(const QString& text);
    void scheduleResults();
    void rebuildResults();
    // Empties the field and the list.
    void reset();

    const services::Catalog& _catalog;
    Hooks _hooks;
    ScanBurstDetector _burst;
    QLineEdit* _field = nullptr;
    QPushButton* _clearText = nullptr;
    QWidget* _resultsBox = nullptr;
    // The live search list, kept while the entry lives, and its rows by product id.
    QWidget* _resultsList = nullptr;
    QHash<QString, ShownRow> _resultRows;
    QScrollArea* _resultsScroll = nullptr;
    QStringList _shownIds;  // the list's products, top to bottom
    int _chosen = -1;       // the row Down and Up chose, -1 for none
    std::optional<QList<data::Product>> _results;
    QTimer _scanTimer;
    QTimer _searchTimer;  // the name search held back while a scanner's burst arrives
    QString _scanText;
    bool _resultsDirty = false;
};

}  // namespace ui
