#include "Tovik.GlibTimer.h"

#include "Tovik.ControlBase.h"

#include <glibmm/main.h>

TGlibTimer::~TGlibTimer() {
    m_connection.disconnect();
}

void TGlibTimer::Arm() {
    m_connection.disconnect();
    const uint64_t generation = ++m_generation;
    m_connection = Glib::signal_timeout().connect([this, generation] { return Expired(generation); }, Interval());
}

void TGlibTimer::Disarm() {
    ++m_generation;
    m_connection.disconnect();
}

bool TGlibTimer::Expired(uint64_t generation) {
    ++m_expiries;
    TovikGuard([&] { Fire(); });
    // The handler may have stopped or restarted the timer: then this timeout is no longer the one
    // that counts and ends here (a restart connected a new one).
    return generation == m_generation && Running();
}

TTimerFactory GlibTimerFactory() {
    return [] { return std::make_unique<TGlibTimer>(); };
}
