/*
 * Builds the list of remote command kinds paired with translated labels, looks up one kind's
 * label, and tells which kinds are refused when late. label() rebuilds and re-translates the whole
 * list on every lookup.
 */
#include "services/sync/vocabulary/cloud_paths.h"

#include "core/i18n.h"

namespace cloud {

QList<QPair<QString, QString>> Cmd::labels() {
    // The rows' order is the order labels() returns.
    static const char* const rows[][2] = {
        {ping, "فحص الاتصال"},
        {message, "رسالة"},
        {closeShift, "تقفيل الوردية"},
        {setPrice, "تعديل سعر"},
        {setActive, "تفعيل/إيقاف صنف"},
        {adjustStock, "تسوية مخزون"},
        {voidSale, "إلغاء فاتورة"},
        {sync, "مزامنة كاملة"},
        {backup, "نسخة احتياطية"},
        {quit, "قفل البرنامج"},
        {mgrRec, "حفظ دخول المدير"},
        {upsertProduct, "إضافة/تعديل صنف"},
        {mobileSale, "بيع من الموبايل"},
        {catalogInfo, "الأقسام"},
    };
    QList<QPair<QString, QString>> out;
    // Wire values are Latin-1 constants; each label is UTF-8 source text passed through i18n::tr
    // on every call.
    for (const auto& row : rows) out.append({QString::fromLatin1(row[0]), i18n::tr(QString::fromUtf8(row[1]))});
    return out;
}

QString Cmd::label(QStringView type) {
    for (const auto& [kind, label] : labels())
        if (kind == type) return label;
    // An unlisted kind such as "foo" comes back as "foo".
    return type.toString();
}

bool Cmd::refusedWhenLate(QStringView type) {
    // Only these four kinds are refused when late.
    for (const char* kind : {closeShift, quit, voidSale, mobileSale})
        if (type == QLatin1StringView(kind)) return true;
    return false;
}

}  // namespace cloud
