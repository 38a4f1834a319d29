#pragma once
// The promotion editor: creates, changes or deletes one promotion. It works on a copy: the
// catalogue's record changes only when Save stores the copy, so Cancel, a tap outside or a
// refused Save leave the stored promotion and every cart's live promotions as they were.
//
// Save refuses, each with an error toast and the dialog left open with what was typed: an
// empty name; no product or category (except for the invoice threshold); buy or get
// quantities below one unit's thousandth; a value of 0 or less for the kinds priced by it
// (a promotion that would sell for nothing) and a percentage above 100 %.
#include "core/constants.h"
#include "data/promo.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace services {
class Catalog;
}

namespace ui {

// Asks for a day: starts on initial, allows first..last; none when cancelled.
using DayPicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate initial, QDate first,
                                                                  QDate last)>;

// The back office's date picker as a day picker.
DayPicker calendarDayPicker();

// The promotion kinds by the key stored in Promo.type, in the order the editor offers them;
// translated once, at the first use.
const core::LabelMap& promoKinds();

class PromoEditor final : public QDialog {
    Q_OBJECT

  public:
    // promo: the one to edit, or none for a new one (a new id, the kind "percent_off");
    // pickDay: how the dates are asked (none: the date picker).
    PromoEditor(services::Catalog& catalog, std::optional<data::Promo> promo, DayPicker pickDay,
                QWidget* parent = nullptr);

    // The working copy as the editor holds it now.
    const data::Promo& working() const { return _p; }
    bool isNew() const { return _isNew; }

    // The actions of the buttons; save and remove close the dialog when they stored something.
    void save();
    void remove();
    QCoro::Task<> pickFrom();
    QCoro::Task<> pickTo();

  private:
    void follow();  // shows the fields of the kind and the dates' texts
    void suggest();

    services::Catalog& _catalog;
    DayPicker _pickDay;
    data::Promo _p;
    bool _isNew;
    QLineEdit* _name;
    QComboBox* _kind;
    QWidget* _targetBox;
    QLineEdit* _product;
    QVBoxLayout* _suggestions;
    QComboBox* _category;
    QWidget* _bxgyBox;
    QLineEdit* _buy;
    QLineEdit* _get;
    QLineEdit* _getPct;
    QWidget* _valueBox;
    QLineEdit* _value;
    QWidget* _thresholdBox;
    QLineEdit* _threshold;
    QPushButton* _from;
    QPushButton* _to;
    QCheckBox* _active;
};

// Opens the editor for promo (none: a new one) and completes when it has closed.
QCoro::Task<> editPromo(QWidget* context, services::Catalog& catalog, std::optional<data::Promo> promo,
                        DayPicker pickDay);

}  // namespace ui
