/*
 * Builds the country drop-down and carries out a change of country. A choice in CountryPicker goes
 * to changeCountry, which first uses storeCountry to store, in one write, the settings that follow
 * from the country. Then, only for Saudi Arabia, only if that write succeeded and only when a
 * catalogue is present, it asks whether to tax the untaxed products and applies 15 % through
 * taxAtFifteen. The picker never shows a country that is not stored, because it refreshes from
 * AppSettings on each change.
 */
#include "ui/settings/country_picker.h"

#include "core/i18n.h"
#include "data/product.h"
#include "services/catalog/catalog.h"
#include "services/errors/error_words.h"
#include "services/settings/app_settings.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/settings/setting_write.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui_kit/theme.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace ui {

namespace setting = services::setting;

namespace {

// Collects the ids of every catalogue product whose tax rate is zero, active or not; the count in
// the question comes from this list.
QStringList untaxedIds(const services::Catalog& catalog) {
    QStringList ids;
    for (const auto& slot : catalog.products())
        if (slot.value.taxRateBps == 0) ids.append(slot.key);
    return ids;
}

// Stores the choice's settings in one write; answers whether Saudi Arabia was stored, after
// which the tax question follows.
bool storeCountry(QWidget* context, services::AppSettings& settings, QString chosen) {
    // An empty choice stands for the default country.
    if (chosen.isEmpty()) chosen = setting::kCountry.defaultValue();
    // Returning false here also skips the tax question, so picking the country already stored
    // changes nothing.
    if (chosen == settings.country()) return false;
    const QString title = i18n::tr(QStringLiteral("فاتورة ضريبية مبسطة"));
    services::SettingsChange entries;
    if (chosen != u"sa") {
        entries.putDefault(setting::kCountry).putDefault(setting::kCurrency);
        // The title is cleared only when it equals the translated simplified-invoice title, so a
        // title the shop typed itself is kept.
        if (settings.get(setting::kRcTitle) == title) entries.put(setting::kRcTitle, QString());
        writeSettings(context, settings, entries);
        // Egypt never leads to the tax question, whatever the write's outcome.
        return false;
    }
    entries.put(setting::kCountry, QStringLiteral("sa"))
        .put(setting::kCurrency, i18n::tr(QStringLiteral("ر.س")))
        .put(setting::kPricesIncludeTax, true)
        .put(setting::kRoundingEnabled, false);
    // A receipt title that is already set is kept as it is.
    if (settings.get(setting::kRcTitle).isEmpty()) entries.put(setting::kRcTitle, title);
    // The tax question follows only when this write succeeds.
    return writeSettings(context, settings, entries);
}

// Puts 15 % on those of the products that still have no tax, in one save.
void taxAtFifteen(QWidget* context, services::Catalog& catalog, const QStringList& ids) {
    // The catalogue may have changed while the question was open: its products as they are now.
    QList<data::Product> taxed;
    for (const QString& id : ids)
        if (const data::Product* p = catalog.products().find(id); p && p->taxRateBps == 0) {
            data::Product next = *p;
            next.taxRateBps = 1500;
            taxed.append(next);
        }
    try {
        catalog.saveProducts(taxed);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Settings: taxing products failed -" << QString::fromUtf8(e.what());
        toast(context, i18n::trf(QStringLiteral("الأصناف ما اتحفظتش: {0}"), {services::errorWords(e)}), true);
    }
}

}  // namespace

QCoro::Task<> changeCountry(QWidget* context, ShopContext& shop, QString chosen) {
    QPointer<QWidget> alive(context);
    // alive follows context across the await, because the widget can be destroyed while the dialog
    // is open.
    if (!storeCountry(context, shop.settings, chosen) || !shop.catalog) co_return;
    const QStringList ids = untaxedIds(*shop.catalog);
    if (ids.isEmpty()) co_return;
    const QString title = i18n::tr(QStringLiteral("ضريبة 15%؟"));
    const QString body = i18n::trf(
        QStringLiteral("فيه {0} صنف من غير ضريبة. أطبّق عليهم 15%؟ لو فيه أصناف معفية عدّلها بعدها."), {ids.size()});
    const bool apply = co_await confirmDialog(context, title, body, QStringLiteral("طبّق 15%"));
    // After a refusal or a destroyed context, the country stays stored and only the products
    // remain untaxed.
    if (apply && alive) taxAtFifteen(context, *shop.catalog, ids);
}

CountryPicker::CountryPicker(ShopContext& shop, QWidget* parent) : QWidget(parent), _shop(shop) {
    setObjectName(QStringLiteral("countryPicker"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 2, 0, 2);
    v->setSpacing(3);
    auto* label = new QLabel(i18n::tr(QStringLiteral("الدولة")), this);
    v->addWidget(label);
    _combo = new QComboBox(this);
    _combo->setObjectName(QStringLiteral("country"));
    _combo->addItem(i18n::tr(QStringLiteral("مصر")), QStringLiteral("eg"));
    _combo->addItem(i18n::tr(QStringLiteral("السعودية")), QStringLiteral("sa"));
    v->addWidget(_combo);
    auto* help = new QLabel(i18n::tr(QStringLiteral("السعودية: ريال وضريبة 15% وكود ZATCA على كل فاتورة")), this);
    help->setWordWrap(true);
    setTone(help, QStringLiteral("muted"));
    v->addWidget(help);
    refresh();
    connect(&_shop.settings, &services::AppSettings::changed, this, &CountryPicker::refresh);
    connect(_combo, &QComboBox::activated, this, [this](int index) {
        const QString chosen = _combo->itemData(index).toString();
        // The drop-down goes on showing the stored country until the choice is stored.
        refresh();
        // The lambda does not await the coroutine; runGuarded is handed the task and the handler
        // returns at once.
        runGuarded(changeCountry(this, _shop, chosen));
    });
}

void CountryPicker::refresh() {
    const int i = _combo->findData(_shop.settings.country());
    // An unknown stored code shows the first item, Egypt, without writing anything.
    _combo->setCurrentIndex(i < 0 ? 0 : i);
}

}  // namespace ui
