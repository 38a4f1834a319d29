/*
 * Builds the calculation settings page and the rounding-step drop-down used on it. calcTab lays
 * widgets into the padded column from makePad, and binds each SettingSwitch or SettingField to one
 * key of the shop's AppSettings, so the page holds no state of its own. RoundingStepPicker keeps
 * its combo in step with the stored value by refreshing on every AppSettings::changed signal. It
 * writes only when the user activates a choice, so a stored step outside the list is shown as the
 * fallback without being overwritten.
 */
#include "ui/settings/calc_tab.h"

#include "core/i18n.h"
#include "services/checkout/beep.h"
#include "services/settings/app_settings.h"
#include "ui/settings/setting_field.h"
#include "ui/settings/setting_switch.h"
#include "ui/settings/setting_write.h"
#include "ui/shell/shop_context.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

namespace setting = services::setting;

namespace {

// One drop-down choice: the value stored as the rounding step, and its label, which goes through
// i18n::tr when it is added.
struct Step {
    qint64 value;
    const char16_t* label;
};
constexpr Step kSteps[] = {{5, u"5 قروش"},
                           {10, u"10 قروش"},
                           {25, u"25 قرش (ربع جنيه)"},
                           {50, u"50 قرش"},
                           {100, u"جنيه كامل"}};

}  // namespace

RoundingStepPicker::RoundingStepPicker(services::AppSettings& settings, QWidget* parent)
    : QWidget(parent), _settings(settings) {
    setObjectName(QStringLiteral("roundingStepPicker"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 2, 0, 2);
    v->addWidget(new QLabel(i18n::tr(QStringLiteral("خطوة التقريب")), this));
    _combo = new QComboBox(this);
    _combo->setObjectName(QStringLiteral("roundingStep"));
    // Each item carries its step as item data, so the lookups in refresh and the write on
    // activation go by value, not by position in the list.
    for (const Step& s : kSteps) _combo->addItem(i18n::tr(QString::fromUtf16(s.label)), s.value);
    v->addWidget(_combo);
    refresh();
    // The combo refreshes on every settings change, not only a change to this key, so it is right
    // again after any write, including one made elsewhere.
    connect(&_settings, &services::AppSettings::changed, this, &RoundingStepPicker::refresh);
    // activated fires only for a user's choice and not for setCurrentIndex in refresh, so showing
    // the stored value never writes it back.
    connect(_combo, &QComboBox::activated, this, [this](int index) {
        const QVariant chosen = _combo->itemData(index);
        // When writeSetting reports failure the combo goes back to the stored step, so it never
        // goes on showing a value that was not stored.
        if (!writeSetting(this, _settings, setting::kRoundingStep,
                          chosen.isValid() ? chosen.toLongLong() : setting::kRoundingStep.fallback))
            refresh();
    });
}

void RoundingStepPicker::refresh() {
    // findData returns -1 for a stored step that is not among the choices, e.g. 20. The combo then
    // shows the fallback's item, and the stored 20 stays untouched until a choice is made.
    const int i = _combo->findData(_settings.roundingStep());
    _combo->setCurrentIndex(i < 0 ? _combo->findData(setting::kRoundingStep.fallback) : i);
}

QWidget* calcTab(ShopContext& shop, QWidget* parent) {
    services::AppSettings& s = shop.settings;
    Pad pad = makePad(parent, QStringLiteral("calcTab"));
    QVBoxLayout* c = pad.column;
    c->addWidget(new SettingSwitch(s, setting::kPricesIncludeTax, QStringLiteral("الأسعار شاملة الضريبة"),
                                   QStringLiteral("لو مقفولة الضريبة بتتضاف فوق السعر")));
    c->addWidget(new SettingSwitch(s, setting::kRoundingEnabled, QStringLiteral("تقريب إجمالي الفاتورة")));
    c->addWidget(new RoundingStepPicker(s));
    c->addWidget(new SettingSwitch(s, setting::kAllowNegativeStock,
                                   QStringLiteral("السماح بالبيع لو المخزون صفر أو ناقص")));
    addDivider(c);
    c->addWidget(new SettingSwitch(s, setting::kPointsEnabled, QStringLiteral("نظام نقاط العملاء")));
    auto* points = new QHBoxLayout();
    // The three points fields share one row with equal stretch and are top aligned, so fields of
    // different heights line up at the top. The first field's minimum is 1; the other two allow 0.
    points->addWidget(new SettingField(s, {setting::kPointsEveryPounds, QStringLiteral("كل كام (بالعملة)"), {}, 1,
                                           setting::kMaxPointsEveryPounds}),
                      1, Qt::AlignTop);
    points->addWidget(new SettingField(s, {setting::kPointsPerPound, QStringLiteral("تدّي كام نقطة"), {}, 0,
                                           setting::kMaxPointsPerPound}),
                      1, Qt::AlignTop);
    points->addWidget(new SettingField(s, {setting::kPointValue, QStringLiteral("قيمة النقطة (قرش)"), {}, 0,
                                           setting::kMaxPointValue}),
                      1, Qt::AlignTop);
    c->addLayout(points);
    addDivider(c);
    // Stored in basis points in the range 0 to 10000, that is 0 % to 100 %. For example, 500
    // allows up to 5 % without a manager.
    c->addWidget(new SettingField(
        s, {setting::kApprovalDiscountBps,
            QStringLiteral("أقصى خصم بدون موافقة مدير (نقطة أساس: 500 = 5%)"), {}, 0, 10000}));
    c->addWidget(new SettingSwitch(
        s, setting::kExpiryEnabled, QStringLiteral("تفعيل نظام تاريخ الصلاحية"),
        QStringLiteral("لما يكون شغال: الصنف اللي معلّم عليه «تتبع الصلاحية» بيطلب تاريخ الانتهاء وقت استلام "
                       "المشتريات، والبيع بيخصم من الأقرب للانتهاء، والمدير بيشوف القريب على الموبايل. التاريخ مش "
                       "بيتقري من الباركود.")));
    c->addWidget(new SettingField(s, {setting::kExpiryWarnDays, QStringLiteral("تنبيه قرب انتهاء الصلاحية (أيام)")}));
    // The checkout reads scanBeep at every scan, so storing it is what switches the beep; the
    // sound is played once when it is switched on, so the shop hears what it chose.
    c->addWidget(new SettingSwitch(s, setting::kScanBeep, QStringLiteral("صوت «توت» لما الباركود يتسحب"),
                                   QStringLiteral("وصوت مختلف لو الصنف مش موجود"), [](bool on) {
                                       // The callback gets the switch's new state; only switching
                                       // on plays the sound, and switching off is silent.
                                       if (on) services::Beep::ok();
                                   }));
    c->addWidget(new SettingField(s, {setting::kAutoLockMinutes,
                                      QStringLiteral("قفل الشاشة تلقائياً بعد (دقايق، 0 = مفيش)")}));
    return pad.page;
}

}  // namespace ui
