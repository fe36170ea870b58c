#include "GUI.BrowserFrame.h"

#include "BlockingPlatform.h"

#include <glibmm/init.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class GuiSizeWorker : public ::testing::Test {
protected:
    void SetUp() override {
        Glib::init();
        auto platform = std::make_unique<TBlockingPlatform>();
        m_platform = platform.get();
        m_saved = ExchangePlatform(std::move(platform));
    }
    void TearDown() override { ExchangePlatform(std::move(m_saved)); }

    // Runs the main loop until pred holds or five seconds have passed.
    template <typename TPred>
    bool RunUntil(TPred pred) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!pred() && std::chrono::steady_clock::now() < end)
            Glib::MainContext::get_default()->iteration(false);
        return pred();
    }
    // Runs whatever the main loop has pending for a little while.
    void Drain() {
        const auto end = std::chrono::steady_clock::now() + 50ms;
        while (std::chrono::steady_clock::now() < end)
            Glib::MainContext::get_default()->iteration(false);
    }

    TBlockingPlatform* m_platform = nullptr;
    std::unique_ptr<TPlatform> m_saved;
};

// The panel's use of its worker: one worker at a time, replaced at each refresh, results of
// another generation dropped.
class TWorkerOwner {
public:
    TWorkerOwner() : m_mailbox([this](const TCacheSizeResult& r) { Done(r); }) {}

    void Refresh(const std::string& path) {
        m_thread.reset();
        m_thread = std::make_unique<TCacheSizeThread>(path, ++m_generation, m_mailbox);
    }

    std::vector<TCacheSizeResult> Shown;

private:
    void Done(const TCacheSizeResult& result) {
        if (m_thread && result.Generation == m_thread->Generation() && !m_thread->Terminated())
            Shown.push_back(result);
    }

    uint64_t m_generation = 0;
    TCacheSizeMailbox m_mailbox;
    std::unique_ptr<TCacheSizeThread> m_thread;
};

TEST_F(GuiSizeWorker, ARefreshMidWalkCancelsItAndOnlyTheNewResultShows) {
    TWorkerOwner owner;
    owner.Refresh("/first");
    m_platform->WaitStarted(1);
    // The refresh waits for the first walk to notice its flag, then starts the second.
    owner.Refresh("/second");
    EXPECT_EQ(m_platform->Ended(), 1);
    m_platform->WaitStarted(2);
    m_platform->Release("/first", 100, 10);
    m_platform->Release("/second", 2048, 3);
    ASSERT_TRUE(RunUntil([&] { return !owner.Shown.empty(); }));
    Drain();
    ASSERT_EQ(owner.Shown.size(), 1u);
    EXPECT_EQ(owner.Shown[0].Generation, 2u);
    EXPECT_EQ(owner.Shown[0].Size, 2048u);
    EXPECT_EQ(owner.Shown[0].Files, 3u);
}

TEST_F(GuiSizeWorker, AResultPostedBeforeTheRefreshIsDropped) {
    TWorkerOwner owner;
    m_platform->Release("/done", 10, 1);
    owner.Refresh("/done");
    m_platform->WaitStarted(1);
    // The first result is queued but not yet delivered when the panel refreshes.
    while (m_platform->Ended() < 1)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    owner.Refresh("/blocked");
    m_platform->WaitStarted(2);
    Drain();
    EXPECT_TRUE(owner.Shown.empty());
}

TEST_F(GuiSizeWorker, AnOwnerDestroyedMidWalkJoinsItsWorker) {
    {
        TWorkerOwner owner;
        owner.Refresh("/never-released");
        m_platform->WaitStarted(1);
    }
    // The destructor waited for the walk to end; nothing is left to deliver to the freed owner.
    EXPECT_EQ(m_platform->Ended(), 1);
    Drain();
}

TEST_F(GuiSizeWorker, SeveralPanelsMeasureInParallel) {
    TWorkerOwner a;
    TWorkerOwner b;
    a.Refresh("/a");
    b.Refresh("/b");
    m_platform->WaitStarted(2); // both walks run at once
    m_platform->Release("/b", 5, 5);
    m_platform->Release("/a", 7, 7);
    ASSERT_TRUE(RunUntil([&] { return !a.Shown.empty() && !b.Shown.empty(); }));
    EXPECT_EQ(a.Shown[0].Size, 7u);
    EXPECT_EQ(b.Shown[0].Size, 5u);
}

} // namespace
