// A platform for the size workers' tests whose TreeSize blocks until the test releases the walk (by
// its path, or by its number in the order the walks started) or the walk is cancelled. A released
// walk answers the size and file count it was released with, a cancelled one a partial count of one
// file of one byte.
#pragma once

#include "Core.Platform.Unix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class TBlockingPlatform : public TPlatformImpl {
public:
    uint64_t TreeSize(std::string_view path, uint64_t& files, const std::atomic<bool>* cancel, TUnreadEntry*) override {
        using namespace std::chrono_literals;
        std::unique_lock<std::mutex> lock(m_mutex);
        const int walk = m_started++;
        m_changed.notify_all();
        const std::string key(path);
        const auto released = [&]() -> const TCounts* {
            if (const auto byWalk = m_releasedWalks.find(walk); byWalk != m_releasedWalks.end())
                return &byWalk->second;
            if (const auto byPath = m_releasedPaths.find(key); byPath != m_releasedPaths.end())
                return &byPath->second;
            return nullptr;
        };
        // Cancellation is a flag without a signal: look again now and then, as a walk would.
        while (released() == nullptr && !(cancel && cancel->load()))
            m_changed.wait_for(lock, 1ms);
        ++m_ended;
        m_changed.notify_all();
        if (cancel && cancel->load()) {
            files = 1;
            return 1;
        }
        files = released()->second;
        return released()->first;
    }

    // Releases every walk of path, now and later.
    void Release(const std::string& path, uint64_t size, uint64_t files) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releasedPaths[path] = {size, files};
        m_changed.notify_all();
    }
    // Releases the walk that started as number walk (0 for the first).
    void ReleaseWalk(int walk, uint64_t size, uint64_t files) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releasedWalks[walk] = {size, files};
        m_changed.notify_all();
    }
    // Wait until count walks have started, or ended.
    void WaitStarted(int count) { Wait(m_started, count); }
    void WaitEnded(int count) { Wait(m_ended, count); }
    int Ended() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    }

private:
    using TCounts = std::pair<uint64_t, uint64_t>; // size, files

    void Wait(const int& counter, int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return counter >= count; }));
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, TCounts> m_releasedPaths;
    std::map<int, TCounts> m_releasedWalks;
    int m_started = 0;
    int m_ended = 0;
};
