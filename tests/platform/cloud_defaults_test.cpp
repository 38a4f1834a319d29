#include "platform/cloud_defaults.h"

#include <gtest/gtest.h>

namespace {

// This build sets no cloud project and no service hosts, so they stay empty; the mail domain
// of the synthetic logins has a default of its own.
TEST(CloudDefaults, EmptyUnlessTheBuildSetsThem) {
    EXPECT_EQ(platform::builtInFbApiKey(), QString());
    EXPECT_EQ(platform::builtInFbDbUrl(), QString());
    EXPECT_EQ(platform::builtInFbIdentityHost(), QString());
    EXPECT_EQ(platform::builtInFbTokenHost(), QString());
    EXPECT_EQ(platform::builtInMailDomain(), QStringLiteral("tovra.app"));
}

}  // namespace

namespace {

// The owners' logins and the support contact follow the mail domain unless the build names
// others.
TEST(CloudDefaults, OwnersDomainAndSupportContactFollowTheMailDomain) {
    EXPECT_EQ(platform::builtInOwnersDomain(), QStringLiteral("owners.tovra.app"));
    EXPECT_EQ(platform::builtInSupportContact(), QStringLiteral("support@tovra.app"));
}

}  // namespace
