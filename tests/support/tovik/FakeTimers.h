// Main-loop timers and a tick clock that a test steps by hand: every timer made by Factory() joins
// the set, Clock() reads Now, and Advance moves Now forward, firing each running timer whenever its
// period ends, in time order, as a main loop would.
#pragma once

#include "Platform.Lcl.h"

#include <cstdint>
#include <vector>

class TFakeTimers;

class TFakeTimer : public TTimer {
public:
    explicit TFakeTimer(TFakeTimers& owner);
    ~TFakeTimer() override;

    // The tick at which the timer fires next; meaningful while it is running.
    uint64_t DueAt = 0;
    // How often the timer was started or restarted.
    int32_t Starts = 0;
    // How often it fired.
    int32_t Firings = 0;

protected:
    void Arm() override;

private:
    TFakeTimers& m_owner;
};

class TFakeTimers {
public:
    uint64_t Now = 1000;
    // The live timers in the order they were made.
    std::vector<TFakeTimer*> Timers;

    TTimerFactory Factory();
    TTickClock Clock();
    // Moves the clock forward by ms, firing the timers that fall due on the way; answers how many
    // firings there were. Stops after 100,000 firings, so that a timer that re-arms itself at 0
    // cannot hang a test.
    int32_t Advance(uint64_t ms);
};
