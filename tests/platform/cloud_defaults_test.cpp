#include "platform/cloud_defaults.h"

#include <gtest/gtest.h>

namespace {

// This build sets no cloud project, so the built-in defaults stay empty.
TEST(CloudDefaults, EmptyUnlessTheBuildSetsThem) {
    EXPECT_EQ(platform::builtInFbApiKey(), QString());
    EXPECT_EQ(platform::builtInFbDbUrl(), QString());
}

}  // namespace
