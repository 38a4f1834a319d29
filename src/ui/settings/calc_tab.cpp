#include "ui/settings/calc_tab.h"

#include "core/i18n.h"
#include "services/app_settings.h"
#include "services/beep.h"
#include "ui/settings/setting_field.h"
#include "ui/settings/setting_switch.h"
#include "ui/settings/setting_write.h"
#include "ui/shell/shop_context.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

namespace {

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
    for (const Step& s : kSteps) _combo->addItem(i18n::tr(QString::fromUtf16(s.label)), s.value);
    v->addWidget(_combo);
    refresh();
    connect(&_settings, &services::AppSettings::changed, this, &RoundingStepPicker::refresh);
    connect(_combo, &QComboBox::activated, this, [this](int index) {
        const QVariant chosen = _combo->itemData(index);
        if (!writeSetting(this, _settings, QStringLiteral("roundingStep"), chosen.isValid() ? chosen.toLongLong() : 25))
            refresh();
    });
}

void RoundingStepPicker::refresh() {
    const int i = _combo->findData(_settings.integer(u"roundingStep", 25));
    _combo->setCurrentIndex(i < 0 ? _combo->findData(qint64(25)) : i);
}

QWidget* calcTab(ShopContext& shop, QWidget* parent) {
    services::AppSettings& s = shop.settings;
    Pad pad = makePad(parent, QStringLiteral("calcTab"));
    QVBoxLayout* c = pad.column;
    c->addWidget(new SettingSwitch(s, QStringLiteral("pricesIncludeTax"), QStringLiteral("الأسعار شاملة الضريبة"),
                                   QStringLiteral("لو مقفولة الضريبة بتتضاف فوق السعر"), true));
    c->addWidget(new SettingSwitch(s, QStringLiteral("roundingEnabled"), QStringLiteral("تقريب إجمالي الفاتورة"), {},
                                   true));
    c->addWidget(new RoundingStepPicker(s));
    c->addWidget(new SettingSwitch(s, QStringLiteral("allowNegativeStock"),
                                   QStringLiteral("السماح بالبيع لو المخزون صفر أو ناقص"), {}, true));
    addDivider(c);
    c->addWidget(new SettingSwitch(s, QStringLiteral("pointsEnabled"), QStringLiteral("نظام نقاط العملاء"), {}, false));
    auto* points = new QHBoxLayout();
    points->addWidget(new SettingField(s, {QStringLiteral("pointsEveryPounds"), QStringLiteral("كل كام (بالعملة)"),
                                           QStringLiteral("10"), {}, true}),
                      1, Qt::AlignTop);
    points->addWidget(new SettingField(s, {QStringLiteral("pointsPerPound"), QStringLiteral("تدّي كام نقطة"),
                                           QStringLiteral("1"), {}, true}),
                      1, Qt::AlignTop);
    points->addWidget(new SettingField(s, {QStringLiteral("pointValue"), QStringLiteral("قيمة النقطة (قرش)"),
                                           QStringLiteral("10"), {}, true}),
                      1, Qt::AlignTop);
    c->addLayout(points);
    addDivider(c);
    c->addWidget(new SettingField(
        s, {QStringLiteral("approvalDiscountBps"),
            QStringLiteral("أقصى خصم بدون موافقة مدير (نقطة أساس: 500 = 5%)"), {}, {}, true, 0, 10000}));
    c->addWidget(new SettingSwitch(
        s, QStringLiteral("expiryEnabled"), QStringLiteral("تفعيل نظام تاريخ الصلاحية"),
        QStringLiteral("لما يكون شغال: الصنف اللي معلّم عليه «تتبع الصلاحية» بيطلب تاريخ الانتهاء وقت استلام "
                       "المشتريات، والبيع بيخصم من الأقرب للانتهاء، والمدير بيشوف القريب على الموبايل. التاريخ مش "
                       "بيتقري من الباركود."),
        true));
    c->addWidget(new SettingField(s, {QStringLiteral("expiryWarnDays"), QStringLiteral("تنبيه قرب انتهاء الصلاحية (أيام)"),
                                      QStringLiteral("14"), {}, true}));
    // The checkout reads scanBeep at every scan, so storing it is what switches the beep; the
    // sound is played once when it is switched on, so the shop hears what it chose.
    c->addWidget(new SettingSwitch(s, QStringLiteral("scanBeep"), QStringLiteral("صوت «توت» لما الباركود يتسحب"),
                                   QStringLiteral("وصوت مختلف لو الصنف مش موجود"), true, [](bool on) {
                                       if (on) services::Beep::ok();
                                   }));
    c->addWidget(new SettingField(s, {QStringLiteral("autoLockMinutes"),
                                      QStringLiteral("قفل الشاشة تلقائياً بعد (دقايق، 0 = مفيش)"), QStringLiteral("0"),
                                      {}, true}));
    return pad.page;
}

}  // namespace ui
