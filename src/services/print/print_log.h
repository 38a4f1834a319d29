#pragma once
// The print log: the last attempts to print or to open the drawer, newest first, so the
// printing settings can show what happened to a receipt that did not come out. Memory only.
#include <QList>
#include <QString>
#include <QtGlobal>

namespace print {

struct PrintLogEntry {
    qint64 time = 0;  // milliseconds since the epoch
    QString kind;     // the document kind, or "openDrawer" for a drawer kick
    QString printer;  // the route's printer, the printer used, or the system dialog's title
    bool ok = false;
    QString message;  // empty on success, else the reason

    bool operator==(const PrintLogEntry&) const = default;
};

class PrintLog {
  public:
    static constexpr qsizetype kCapacity = 60;

    // Puts the entry first and drops the oldest beyond the capacity.
    void add(PrintLogEntry entry);
    // Newest first, at most kCapacity entries.
    const QList<PrintLogEntry>& entries() const { return _entries; }

  private:
    QList<PrintLogEntry> _entries;
};

}  // namespace print
