#pragma once
// The check every posting that moves drawer cash makes first.
namespace data {
class Db;
struct Shift;
}  // namespace data

namespace services {

// Throws EngineError "افتح وردية الأول" unless the shift is given and its stored record exists
// and is open.
void requireOpenShift(data::Db& db, const data::Shift* shift);

}  // namespace services
