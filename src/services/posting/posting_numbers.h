#pragma once
// The counters a posting takes its numbers from (sale and return numbers, the references of
// purchases and payments), and the start's audit of sale and return numbers taken but never
// used. A number is taken in its own main commit, before the posting that prints it.
#include "mireld/value.h"

#include <QString>

namespace data {
class Db;
}
namespace platform {
class Clock;
}

namespace services {

class AppSettings;
class PostingJournal;

class PostingNumbers {
  public:
    // No work. Each number is refused while the journal holds postings a crash cut short, so a
    // number is never taken for a posting that would be refused. All four must outlive this.
    PostingNumbers(data::Db& db, AppSettings& settings, PostingJournal& journal,
                   const platform::Clock& clock);
    PostingNumbers(const PostingNumbers&) = delete;
    PostingNumbers& operator=(const PostingNumbers&) = delete;

    // The next number of a counter (1 for a new one), in its own main transaction; whatever
    // else the counter's record keeps stays.
    qint64 nextSeq(const QString& key);
    // The next sale (or return) number of this device, as printed ("01-P1-000123", a return
    // "R-01-P1-000001"), taken in its own main transaction that also notes the branch code it
    // was taken under, for the start's audit to read each number under its own code.
    QString takeInvoiceNo(bool isReturn);
    // prefix + the counter's next number padded to 6 digits ("PU-000001").
    QString reference(const QString& prefix, const QString& counter);
    // Writes an audit line ("number_unused") for each sale or return number taken since the
    // last check that no document carries (how far it checked is kept in store "meta"). Called
    // once nothing is pending. Never throws: errors go to the console.
    void auditUnused() noexcept;

  private:
    // Writes the audit lines the last check of the numbers found, if they are not written yet,
    // then forgets them. The database's error reaches the caller.
    void _writeOwedLines();
    static qint64 _n(const mireld::Value& v);

    data::Db& _db;
    AppSettings& _settings;
    PostingJournal& _journal;
    const platform::Clock& _clock;
};

}  // namespace services
