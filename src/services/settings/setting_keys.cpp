#include "services/settings/setting_keys.h"

#include "core/i18n.h"

namespace services {
namespace {

// Over the table's static text: a key or default read at every call allocates nothing.
QString rawText(std::u16string_view text) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

}  // namespace

QString TextSetting::keyText() const {
    return rawText(key);
}

QString TextSetting::defaultValue() const {
    return translated ? i18n::tr(rawText(fallback)) : rawText(fallback);
}

QString FlagSetting::keyText() const {
    return rawText(key);
}

QString IntSetting::keyText() const {
    return rawText(key);
}

}  // namespace services
