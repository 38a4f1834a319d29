// A discount's share kept exact: compared with a limit or another share as the fraction it is,
// never as its rounded words.
#include "core/share.h"

#include <gtest/gtest.h>

namespace {

// bps() is the share rounded to basis points, while within compares the exact fraction. For
// example, 10004 of 100000 is 10.004 %, which reads as 1000 bps yet exceeds a 1000 limit, and a
// third reads as 3333 but fits only a 3334 limit. A part larger than its whole counts as the
// whole, and a zero whole counts as nothing taken.
TEST(ShareTest, ComparesExactlyAndReadsRounded) {
    const struct {
        const char* name;
        core::Share share;
        qint64 bps;  // its words
        qint64 limitBps;
        bool within;
    } cases[] = {
        {"100.00 off 1,000.00 at 10 %", core::Share::of(10000, 100000), 1000, 1000, true},
        {"100.04 off 1,000.00 at 10 %", core::Share::of(10004, 100000), 1000, 1000, false},
        {"0.49 off 10,000.00 at 0 %", core::Share::of(49, 1000000), 0, 0, false},
        {"more than there is: the whole", core::Share::of(500, 100), 10000, 10000, true},
        {"nothing to take from", core::Share::of(100, 0), 0, 0, true},
        {"nothing taken", core::Share::of(0, 100), 0, 0, true},
        {"a third at 33.33 %", core::Share::of(1, 3), 3333, 3333, false},
        {"a third at 33.34 %", core::Share::of(1, 3), 3333, 3334, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.share.bps(), c.bps);
        EXPECT_EQ(c.share.within(c.limitBps), c.within);
    }
    // Equal fractions are each at most the other, whatever their terms: 1/3 is at most 2/6.
    EXPECT_TRUE(core::Share::of(1, 3).atMost(core::Share::of(2, 6)));
    EXPECT_FALSE(core::Share::of(10004, 100000).atMost(core::Share::of(10000, 100000)));
    EXPECT_TRUE(core::Share::of(0, 5).atMost(core::Share::of(0, 0)));
}

}  // namespace
