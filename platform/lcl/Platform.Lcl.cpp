/*
 * Keeps a timer's enabled state and interval, and renews the countdown through the Arm and Disarm
 * hooks on each real change.
 */
#include "Platform.Lcl.h"

void TTimer::SetEnabled(bool value) {
    if (value == m_enabled)
        return;
    m_enabled = value;
    Update();
}

void TTimer::SetInterval(uint32_t value) {
    if (value == m_interval)
        return;
    m_interval = value;
    Update();
}

void TTimer::Update() {
    // Disarming first drops the old countdown, so a changed interval starts a full new period.
    Disarm();
    if (Running())
        Arm();
}

void TTimer::Fire() {
    if (Running() && OnTimer)
        OnTimer();
}

std::unique_ptr<TTimer> NewTimer(const TTimerFactory& factory) {
    std::unique_ptr<TTimer> timer = factory ? factory() : nullptr;
    return timer != nullptr ? std::move(timer) : std::make_unique<TTimer>();
}
