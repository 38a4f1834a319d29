#pragma once
// services/errors/: the failures the services raise (a rule's refusal, the cloud's errors) and the
// one helper that puts any failure into the person's words. It stands below every other folder:
// whoever fails, or tells of a failure, reaches down to it.
//
// Every failure a person is told about, put into words in one place, so that both faces say
// the same thing for the same trouble and no screen shows a program's raw English.
//
// A refusal (a business rule, the cloud's answer) keeps its own words. A storage failure is
// said by its kind (a full disk, no permission, a file held by another program, a file or
// folder gone), naming the file or folder when it is known. Anything else becomes a short
// sentence that points to the log, where the original text is written.
#include "platform/io_error_kind.h"

#include <QString>
#include <exception>

namespace services {

// The trouble of this kind in the person's words; path, when given, names the file or folder
// met (shown isolated from the sentence's direction). Kind None reads as Other.
QString storageProblem(platform::IoErrorKind kind, const QString& path = {});

// Any exception in the person's words, as above, worded to follow a sentence's start ("Not
// saved: the disk is full"). Writes the exception's own text to the console whenever the
// words do not carry it.
QString errorWords(const std::exception& e);
// The same standing alone, as a sentence of its own ("The disk is full").
QString errorSentence(const std::exception& e);

class PostingIncomplete;
// A posting stored whose effects wait, in the person's words: stored, completing by itself with
// the next posting once the disk takes it, and not to be entered again; with its trouble, and
// the invoice's number when the posting is a sale, a return or a void. The one sentence every
// door says of it.
QString storedPostingWords(const PostingIncomplete& e);
// The same where the trouble is already in words (errorWords); invoiceNo empty when the posting
// has none.
QString storedPostingWords(const QString& trouble, const QString& invoiceNo = {});

}  // namespace services
