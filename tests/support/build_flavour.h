#pragma once
// Which build a test program is part of. Under the sanitizers every test runs, but the few
// whose strength is a count of rounds (kills, thread counts) run fewer of them there: the
// plain build runs them all, and the sanitizers find a fault in the first rounds or none.

namespace tovra::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif

}  // namespace tovra::testing
