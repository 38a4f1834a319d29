/*
 * Builds a PostingIncomplete that keeps its cause's database failure plus its own copy of the
 * stored sale, and makes the system Actor.
 */
#include "services/errors/engine_error.h"

#include "core/i18n.h"
#include "data/sale.h"

namespace services {

PostingIncomplete::PostingIncomplete(const PostingIncomplete& cause, const data::Sale& stored)
    : mireld::DatabaseException(cause), _sale(std::make_shared<const data::Sale>(stored)) {}

Actor Actor::system() {
    return Actor{QStringLiteral("system"), i18n::tr(QStringLiteral("النظام"))};
}

}  // namespace services
