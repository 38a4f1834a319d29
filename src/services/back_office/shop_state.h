#pragma once
// What the start-up gate asks of the data folder before anyone signs in.
namespace data {
class Db;
}

namespace services {

// Products exist in the main database, or a month ledger exists (one is made by the first
// posting). A data folder with business data and no users needs its users set up again rather
// than a new shop. Database errors reach the caller.
bool hasBusinessData(data::Db& db);

}  // namespace services
