#include "Tovik.AnimatedImage.h"

#include <chrono>

namespace {
constexpr uint32_t kFrameMs = 16;
constexpr uint64_t kMaxIntervalMs = 2147483647;
} // namespace

uint64_t TovikTickMs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

uint32_t TovikAnimationInterval(uint64_t nowMs, uint64_t dueMs) {
    // Compared as a difference, so that a tick near the top of the range cannot wrap around.
    if (dueMs <= nowMs || dueMs - nowMs <= kFrameMs)
        return kFrameMs;
    const uint64_t wait = dueMs - nowMs;
    return static_cast<uint32_t>(wait < kMaxIntervalMs ? wait : kMaxIntervalMs);
}
