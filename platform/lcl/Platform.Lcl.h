// What the view needs of its windowing toolkit, without naming one: a main-loop timer with Enabled and
// Interval, the monotonic tick clock as an injectable function, the virtual key codes in which keys
// reach the view and the documents, and the mouse-cursor kinds. A windowed host backs the timer with
// its main loop's timeouts; tests drive timers and the clock by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// A timer of the main loop: while enabled with an interval above 0 it calls OnTimer every Interval
// milliseconds on the main thread. It is created disabled, with an interval of 1,000 ms. Setting
// Enabled or Interval to a new value restarts the period; setting the value it already has changes
// nothing. OnTimer may change the timer, or free the object that owns it only after returning.
//
// The base class keeps the state and never fires by itself: a main loop derives from it and
// overrides Arm and Disarm; tests call Fire.
class TTimer {
public:
    TTimer() = default;
    virtual ~TTimer() = default;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    std::function<void()> OnTimer;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    uint32_t Interval() const { return m_interval; }
    void SetInterval(uint32_t value);
    // Whether the timer is counting down: enabled with an interval above 0.
    bool Running() const { return m_enabled && m_interval > 0; }
    // One expiry: calls OnTimer when the timer is running and a handler is set.
    void Fire();

protected:
    // Starts (or restarts) the main loop's countdown of Interval ms; called only while Running.
    virtual void Arm() {}
    // Stops the main loop's countdown; called when the timer stops running or restarts.
    virtual void Disarm() {}

private:
    void Update();

    bool m_enabled = false;
    uint32_t m_interval = 1000;
};

// Makes the timers of a view. An empty factory makes plain TTimer objects, which never fire.
using TTimerFactory = std::function<std::unique_ptr<TTimer>()>;
// A new timer from the factory, or a plain TTimer when the factory is empty or answers null.
std::unique_ptr<TTimer> NewTimer(const TTimerFactory& factory);

// The monotonic millisecond tick counter; an empty clock means the engine's own (TovikTickMs).
using TTickClock = std::function<uint64_t()>;

// Virtual key codes, in which keys reach the view and the documents. Letters and digits are their
// upper-case ASCII codes.
using TVirtualKey = uint16_t;
inline constexpr TVirtualKey VK_BACK = 8;
inline constexpr TVirtualKey VK_TAB = 9;
inline constexpr TVirtualKey VK_RETURN = 13;
inline constexpr TVirtualKey VK_SHIFT = 16;
inline constexpr TVirtualKey VK_CONTROL = 17;
inline constexpr TVirtualKey VK_MENU = 18; // Alt
inline constexpr TVirtualKey VK_ESCAPE = 27;
inline constexpr TVirtualKey VK_SPACE = 32;
inline constexpr TVirtualKey VK_PRIOR = 33; // Page Up
inline constexpr TVirtualKey VK_NEXT = 34;  // Page Down
inline constexpr TVirtualKey VK_END = 35;
inline constexpr TVirtualKey VK_HOME = 36;
inline constexpr TVirtualKey VK_LEFT = 37;
inline constexpr TVirtualKey VK_UP = 38;
inline constexpr TVirtualKey VK_RIGHT = 39;
inline constexpr TVirtualKey VK_DOWN = 40;
inline constexpr TVirtualKey VK_INSERT = 45;
inline constexpr TVirtualKey VK_DELETE = 46;
inline constexpr TVirtualKey VK_0 = 48;
inline constexpr TVirtualKey VK_9 = 57;
inline constexpr TVirtualKey VK_A = 65;
inline constexpr TVirtualKey VK_C = 67;
inline constexpr TVirtualKey VK_V = 86;
inline constexpr TVirtualKey VK_X = 88;
inline constexpr TVirtualKey VK_Y = 89;
inline constexpr TVirtualKey VK_Z = 90;
inline constexpr TVirtualKey VK_LWIN = 91; // the Command (Super) key itself
inline constexpr TVirtualKey VK_F1 = 112;
inline constexpr TVirtualKey VK_F12 = 123;

// The mouse cursors that the view shows.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
