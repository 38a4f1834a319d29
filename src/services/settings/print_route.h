#pragma once
// Where and how one document kind prints.
#include "mireld/value.h"

#include <QString>

namespace services {

class PrintRoute {
  public:
    bool enabled = true;
    QString printer;  // empty: none chosen
    qint64 copies = 1;
    QString paper = QStringLiteral("t80");  // "t80", "t58", "a4" or "label"

    PrintRoute() = default;
    PrintRoute(bool enabled_, QString printer_, qint64 copies_, QString paper_)
        : enabled(enabled_), printer(std::move(printer_)), copies(copies_), paper(std::move(paper_)) {}

    // Each field from the map when it holds the field's own type (copies only as an integer),
    // otherwise from fallback.
    static PrintRoute fromMap(const mireld::ValueMap& map, const PrintRoute& fallback);
    // {enabled, printer, copies, paper}
    mireld::ValueMap toMap() const;

    bool operator==(const PrintRoute&) const = default;
};

}  // namespace services
