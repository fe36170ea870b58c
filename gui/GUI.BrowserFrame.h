// One cache's panel in the main window: the program's logo and title, where the cache lives, the
// buttons "Move..." and "Restore Default", and a one-line status drawn as a small HTML document:
// where the cache is redirected to or, for a plain folder, its size and number of files. The size
// is measured by TCacheSizeThread, a worker owned by the panel; its result comes back to the main
// loop tagged with the worker's generation, so that a result of a worker the panel has replaced is
// never shown.
#pragma once

#include "Core.Cache.h"

#include <glibmm/dispatcher.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a size worker found: the byte total and file count of its tree, and which worker it was.
struct TCacheSizeResult {
    uint64_t Generation = 0;
    uint64_t Size = 0;
    uint64_t Files = 0;
};

// The way size results reach the main loop: workers post them from their threads, and the handler
// receives them on the main loop in the order they were posted. Made on the main thread, after the
// main loop's context exists; it must outlive every worker that posts to it.
class TCacheSizeMailbox {
public:
    using THandler = std::function<void(const TCacheSizeResult&)>;

    explicit TCacheSizeMailbox(THandler handler);
    TCacheSizeMailbox(const TCacheSizeMailbox&) = delete;
    TCacheSizeMailbox& operator=(const TCacheSizeMailbox&) = delete;

    // Any thread: queues result and wakes the main loop.
    void Post(const TCacheSizeResult& result);

private:
    void Deliver();

    THandler m_handler;
    std::mutex m_mutex;
    std::vector<TCacheSizeResult> m_pending;
    Glib::Dispatcher m_dispatcher;
};

// A worker thread that measures one folder with the platform's TreeSize, polling its cancel flag
// before every entry. It starts running at construction; its owner destroys it, which raises the
// flag and waits for the walk to stop. A worker asked to stop posts nothing.
class TCacheSizeThread {
public:
    TCacheSizeThread(std::string path, uint64_t generation, TCacheSizeMailbox& mailbox);
    ~TCacheSizeThread();
    TCacheSizeThread(const TCacheSizeThread&) = delete;
    TCacheSizeThread& operator=(const TCacheSizeThread&) = delete;

    // Asks the walk to stop at its next entry (the flag TreeSize polls).
    void Terminate() { Cancel.store(true); }
    bool Terminated() const { return Cancel.load(); }
    uint64_t Generation() const { return m_generation; }

    const std::string Path;
    std::atomic<bool> Cancel{false};

private:
    void Execute();

    uint64_t m_generation;
    TCacheSizeMailbox& m_mailbox;
    std::thread m_thread;
};

// The status line of a cache, without its size: for a redirected cache the translated pattern with
// the target in bold, and the class "linked" or "dangling"; empty for the other states.
struct TStatusLine {
    std::string Html;
    std::string CssClass;
};
TStatusLine RedirectionLine(const TCacheStatus& status);

// The size line of a plain folder: the size, an em space and the file count ("1 file", "2 files",
// translated, with thousands separators); empty when the size or the count is 0.
std::string SizeLine(uint64_t size, uint64_t files);

// The status document's body and style sheet for a line of class cssClass.
std::string StatusBody(const std::string& html, const std::string& cssClass);
// The style sheet after the shared base sheet: bold status text that breaks anywhere, the linked
// accent and the dangling red.
std::string StatusCss();
