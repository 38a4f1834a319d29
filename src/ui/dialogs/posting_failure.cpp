/*
 * Maps a failed posting's exception to toast text: an engine refusal keeps its own message, an
 * incomplete but stored posting is worded as stored and flagged, and anything else is wrapped as a
 * save failure.
 */
#include "ui/dialogs/posting_failure.h"

#include "core/i18n.h"
#include "services/errors/engine_error.h"
#include "services/errors/error_words.h"

namespace ui {

PostingFailure postingFailure(const std::exception& e) {
    if (const auto* refused = dynamic_cast<const services::EngineError*>(&e)) return {refused->message()};
    if (const auto* stored = dynamic_cast<const services::PostingIncomplete*>(&e))
        return {services::storedPostingWords(*stored), true};
    return {i18n::trf(QStringLiteral("ماتحفظش: {0}"), {services::errorWords(e)})};
}

}  // namespace ui
