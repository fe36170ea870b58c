// The view's timers on GLib's main loop: TGlibTimer backs the view's TTimer with a
// Glib::signal_timeout connection that it owns, armed while the timer runs and cut when it stops,
// restarts or goes. GlibTimerFactory hands such timers to a view core.
#pragma once

#include "Platform.Lcl.h"

#include <sigc++/connection.h>

#include <cstdint>

class TGlibTimer : public TTimer {
public:
    TGlibTimer() = default;
    ~TGlibTimer() override;

    // How many times the main loop has called this timer so far (for figures and tests).
    uint64_t Expiries() const { return m_expiries; }
    // Whether a timeout is pending on the main loop.
    bool Armed() const { return m_connection.connected(); }

protected:
    void Arm() override;
    void Disarm() override;

private:
    bool Expired(uint64_t generation);

    sigc::connection m_connection;
    uint64_t m_generation = 0;
    uint64_t m_expiries = 0;
};

// Makes TGlibTimer objects.
TTimerFactory GlibTimerFactory();
