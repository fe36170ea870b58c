#include "Tovik.AnimatedImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(TovikAnimationInterval, FrameOrTimeUntilDue) {
    constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
    const struct {
        uint64_t now;
        uint64_t due;
        uint32_t interval;
    } cases[] = {
        {1000, 1010, 16},
        {1000, 1016, 16},
        {1000, 1017, 17},
        {1000, 1100, 100},
        {1000, 500, 16},
        {0, 3000000000, 2147483647},
        {0, 2147483646, 2147483646},
        {5, kNone, 2147483647},
        {kNone - 3, kNone, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TovikAnimationInterval(c.now, c.due), c.interval) << c.now << " " << c.due;
}

TEST(TovikTickMs, NeverGoesBack) {
    const uint64_t first = TovikTickMs();
    EXPECT_GE(TovikTickMs(), first);
}

} // namespace
