#pragma once
// How many of the newest month ledgers start-up recovery reads for postings a crash cut short.
// The engine replays them and prunes its guards by them; the data store keeps their ledgers
// open once opened, as postings and recovery keep using them.

namespace data {

inline constexpr int kRecoveredMonths = 3;

}  // namespace data
