// What the engine needs to play animations. So far this holds the host's clock: the monotonic
// millisecond tick that animation times are measured against, and the rule by which the host's
// animation timer picks its next interval.
#pragma once

#include <cstdint>

// The monotonic tick count in milliseconds (never goes back, unrelated to the wall clock).
uint64_t TovikTickMs();

// The next interval of the animation timer for a change due at dueMs: 16 ms when the change is due
// now or within 16 ms (it is served at the next frame), otherwise the time until it is due, at most
// 2,147,483,647 ms. A dueMs of all bits set means nothing is due and gives that maximum.
uint32_t TovikAnimationInterval(uint64_t nowMs, uint64_t dueMs);
