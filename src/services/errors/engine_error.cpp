#include "services/errors/engine_error.h"

#include "core/i18n.h"

namespace services {

Actor Actor::system() {
    return Actor{QStringLiteral("system"), i18n::tr(QStringLiteral("النظام"))};
}

}  // namespace services
