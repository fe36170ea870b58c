/*
 * Timers add themselves to their owner's list when made and leave it when destroyed, so the owner
 * must outlive its timers and the functions it hands out.
 */
#include "FakeTimers.h"

#include <algorithm>
#include <memory>

TFakeTimer::TFakeTimer(TFakeTimers& owner) : m_owner(owner) {
    m_owner.Timers.push_back(this);
}

TFakeTimer::~TFakeTimer() {
    std::erase(m_owner.Timers, this);
}

void TFakeTimer::Arm() {
    DueAt = m_owner.Now + Interval();
    ++Starts;
}

TTimerFactory TFakeTimers::Factory() {
    return [this] { return std::make_unique<TFakeTimer>(*this); };
}

TTickClock TFakeTimers::Clock() {
    return [this] { return Now; };
}

int32_t TFakeTimers::Advance(uint64_t ms) {
    const uint64_t end = Now + ms;
    int32_t firings = 0;
    while (firings < 100000) {
        // Searched afresh after each firing, since a handler may start, stop or destroy timers. On
        // a tie the timer made first wins.
        TFakeTimer* next = nullptr;
        for (TFakeTimer* timer : Timers)
            if (timer->Running() && timer->DueAt <= end && (next == nullptr || timer->DueAt < next->DueAt))
                next = timer;
        if (next == nullptr)
            break;
        // An overdue timer must not move the clock back.
        Now = std::max(Now, next->DueAt);
        // The next period starts now; a handler that restarts the timer sets its own.
        next->DueAt = Now + next->Interval();
        ++next->Firings;
        ++firings;
        next->Fire();
    }
    Now = end;
    return firings;
}
