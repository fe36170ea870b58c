/*
 * Measures a folder tree on a worker thread and passes the total through a mutex-guarded list to a
 * handler run by the dispatcher's receiving thread.
 */
#include "GUI.BrowserFrame.h"

#include "Core.Platform.h"

#include <utility>

TCacheSizeMailbox::TCacheSizeMailbox(THandler handler) : m_handler(std::move(handler)) {
    m_dispatcher.connect(sigc::mem_fun(*this, &TCacheSizeMailbox::Deliver));
}

void TCacheSizeMailbox::Post(const TCacheSizeResult& result) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(result);
    }
    m_dispatcher.emit();
}

void TCacheSizeMailbox::Deliver() {
    std::vector<TCacheSizeResult> results;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapping empties the list and lets the handler run unlocked; if two posts precede a
        // delivery, the first delivery takes both and the second finds none.
        results.swap(m_pending);
    }
    for (const TCacheSizeResult& result : results)
        m_handler(result);
}

TCacheSizeThread::TCacheSizeThread(std::string path, uint64_t generation, TCacheSizeMailbox& mailbox)
    : Path(std::move(path)), m_generation(generation), m_mailbox(mailbox) {
    // The thread starts last, once every field it reads is set.
    m_thread = std::thread([this] { Execute(); });
}

TCacheSizeThread::~TCacheSizeThread() {
    Terminate();
    // Joining keeps Execute from outliving the fields it reads; a result posted before this may
    // still be delivered later, hence the generation it carries.
    if (m_thread.joinable())
        m_thread.join();
}

void TCacheSizeThread::Execute() {
    uint64_t files = 0;
    const uint64_t size = GPlatform().TreeSize(Path, files, &Cancel);
    // A worker asked to stop has a partial count that nobody wants.
    if (!Terminated())
        m_mailbox.Post({m_generation, size, files});
}
