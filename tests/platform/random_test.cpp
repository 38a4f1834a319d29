#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(RandomTest, UniformRejectsTheDrawsThatWouldBiasTheResult) {
    // Draws are four bytes, most significant first.
    const struct {
        quint32 bound;
        QByteArray bytes;
        quint32 want;
    } cases[] = {
        {1, QByteArray::fromHex("ffffffff"), 0},
        {32, QByteArray::fromHex("ffffffff"), 31},         // 2^32 is a multiple of 32: nothing rejected
        {3, QByteArray::fromHex("ffffffff00000005"), 2},   // 2^32 - 1 would favour 0: drawn again
        {10, QByteArray::fromHex("fffffffa00000017"), 3},  // the top 6 values are rejected
        {10, QByteArray::fromHex("fffffff9"), 9},          // the largest accepted value
        {0x80000001, QByteArray::fromHex("8000000100000002"), 2},
    };
    for (const auto& c : cases) {
        platform::ScriptedRandom random(c.bytes);
        EXPECT_EQ(random.uniform(c.bound), c.want) << c.bound;
    }
}

TEST(RandomTest, ScopedSourceIsPutBackAfterwards) {
    platform::Random& system = platform::Random::instance();
    {
        platform::ScriptedRandom scripted(QByteArray(1, '\x2a'));
        platform::ScopedRandom use(scripted);
        EXPECT_EQ(&platform::Random::instance(), &scripted);
        std::array<quint8, 3> out{};
        platform::Random::instance().fill(out);
        EXPECT_EQ(out, (std::array<quint8, 3>{42, 42, 42}));
    }
    EXPECT_EQ(&platform::Random::instance(), &system);
}

TEST(RandomTest, SystemSourceFillsEveryByte) {
    // Lengths that are and are not whole words; two fills of 19 bytes agree only by a 2^-152 chance.
    for (std::size_t n : {1u, 3u, 4u, 19u}) {
        std::array<quint8, 19> a{}, b{};
        platform::SystemRandom r;
        r.fill(std::span(a).first(n));
        r.fill(std::span(b).first(n));
        if (n == 19) {
            EXPECT_NE(a, b);
        }
        for (std::size_t i = n; i < a.size(); ++i) EXPECT_EQ(a[i], 0) << "wrote past the end";
    }
}

}  // namespace
