// The user's data protection round trip on bytes.
#include "platform/win/dpapi_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(DpapiTest, SealedBytesOpenOnlyWithTheSameEntropy) {
    // The explicit length of 12 keeps the embedded NUL and the bytes after it, so the round trip
    // is checked on binary data and not on a C string cut at the NUL.
    const std::string secret("pass\0word \xD8\xAA", 12);
    const auto sealed = platform::win::dpapiSeal(secret, "Tovra cloud password");
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->find("pass"), std::string::npos);
    EXPECT_EQ(platform::win::dpapiOpen(*sealed, "Tovra cloud password"), secret);
    EXPECT_FALSE(platform::win::dpapiOpen(*sealed, "another program").has_value());
    EXPECT_FALSE(platform::win::dpapiOpen("not sealed", "Tovra cloud password").has_value());
    // An empty secret must still seal, and open back to empty rather than to a failure.
    const auto empty = platform::win::dpapiSeal("", "e");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(platform::win::dpapiOpen(*empty, "e"), std::string());
}

}  // namespace
