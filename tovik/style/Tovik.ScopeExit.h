// A clean-up step bound to a scope: it runs when the scope is left, normally or by an exception, so
// that the second half of a paired step (restore after save, end after begin, unlock after lock)
// needs no catch-and-rethrow of its own.
#pragma once

#include <utility>

// The step runs from a destructor, so it must not throw.
template <typename TStep>
class TTovikScopeExit {
public:
    explicit TTovikScopeExit(TStep step) : m_step(std::move(step)) {}
    ~TTovikScopeExit() { m_step(); }
    TTovikScopeExit(const TTovikScopeExit&) = delete;
    TTovikScopeExit& operator=(const TTovikScopeExit&) = delete;
    TTovikScopeExit(TTovikScopeExit&&) = delete;
    TTovikScopeExit& operator=(TTovikScopeExit&&) = delete;

private:
    TStep m_step;
};
