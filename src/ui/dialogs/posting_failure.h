#pragma once
// What a screen says when a posting it asked for failed, so that no failure leaves a page silent:
// a refusal in its own words; a storage failure as the disk's kind of trouble (errorWords);
// and, when the documents reached the ledger and only their effects could not be applied, that
// the posting is stored and completes by itself (storedPostingWords), so the person does not
// enter it a second time.
#include <QString>
#include <exception>

namespace ui {

struct PostingFailure {
    QString message;      // translated, for an error toast
    bool stored = false;  // the posting is stored and completes by itself: do not offer it again
};

PostingFailure postingFailure(const std::exception& e);

}  // namespace ui
