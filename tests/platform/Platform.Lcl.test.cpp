#include "Platform.Lcl.h"

#include <gtest/gtest.h>

namespace {

// A timer that counts how often the main loop would have been armed and disarmed.
class TCountingTimer : public TTimer {
public:
    int Arms = 0;
    int Disarms = 0;

protected:
    void Arm() override { ++Arms; }
    void Disarm() override { ++Disarms; }
};

} // namespace

TEST(TTimer, ANewValueRestartsTheSameValueChangesNothing) {
    TCountingTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    timer.SetEnabled(true);
    EXPECT_EQ(timer.Arms, 1);
    timer.SetEnabled(true);
    timer.SetInterval(1000);
    EXPECT_EQ(timer.Arms, 1);
    timer.SetInterval(50);
    EXPECT_EQ(timer.Arms, 2);
    // Disabling and enabling again restarts the period: the host's caret reset relies on it.
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    EXPECT_EQ(timer.Arms, 3);
    // An interval of 0 stops the countdown without disabling the timer.
    const int disarms = timer.Disarms;
    timer.SetInterval(0);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(timer.Arms, 3);
    EXPECT_EQ(timer.Disarms, disarms + 1);
}

TEST(TTimer, FiresOnlyWhileRunning) {
    TTimer timer;
    int fired = 0;
    timer.OnTimer = [&] { ++fired; };
    timer.Fire();
    timer.SetEnabled(true);
    timer.Fire();
    timer.SetInterval(0);
    timer.Fire();
    EXPECT_EQ(fired, 1);
}

TEST(TTimer, AnEmptyFactoryMakesPlainTimers) {
    EXPECT_NE(NewTimer({}), nullptr);
    EXPECT_NE(NewTimer([] { return std::unique_ptr<TTimer>(); }), nullptr);
}
