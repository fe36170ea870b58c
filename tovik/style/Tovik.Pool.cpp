#include "Tovik.Pool.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TOVIK_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TOVIK_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TOVIK_POISON(address, size) ((void)(address), (void)(size))
#define TOVIK_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

// What precedes every block: its pool (null for a block from the system allocator that no pool
// counts), its size class (kSystemClass for one from the system allocator) and, for one from the
// system allocator, its size in steps of the alignment (at most the largest uint32_t).
struct alignas(TTovikPool::kAlignment) TBlockHeader {
    TTovikPool* Pool;
    uint32_t SizeClass;
    uint32_t SystemSteps;
};
static_assert(sizeof(TBlockHeader) == TTovikPool::kAlignment);

// The largest chunk from the system allocator.
constexpr std::size_t kLargestAllocatedChunk = 256 * 1024;
// Once a pool has grown past its chunks of that size, it grows by mapped chunks of the size of a
// huge page, aligned to it and marked for huge pages: the first touch of every 4 KB page of a
// large document's memory costs a page fault, which on a virtual machine costs more than filling
// the page, and a huge page takes one fault for 512 of them.
constexpr std::size_t kMappedChunk = TTovikPool::kLargestChunk;

// Mapped chunks that pools gave back, kept for the next pool that grows, at most kIdleChunks of
// them (their memory stays taken from the system meanwhile): a page built or shown after another
// reuses memory the system has already backed, as it would reuse the system allocator's heap,
// instead of touching fresh memory again. Shared by the threads.
constexpr std::size_t kIdleChunks = 32;
struct TIdleChunks {
    std::mutex Lock;
    std::size_t Count = 0;
    void* Chunks[kIdleChunks] = {};
};

TIdleChunks& IdleChunks() {
    // Never destroyed: a pool may give its chunks back while the program ends.
    static auto* g_idleChunks = new TIdleChunks();
    return *g_idleChunks;
}

// A chunk of kMappedChunk bytes aligned to its size for the pool: an idle one, or one mapped now;
// null when the system gives none.
void* MapChunk() {
    {
        TIdleChunks& idle = IdleChunks();
        const std::lock_guard<std::mutex> lock(idle.Lock);
        if (idle.Count > 0)
            return idle.Chunks[--idle.Count];
    }
    void* mapped = mmap(nullptr, 2 * kMappedChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // Only the aligned part is kept: the kernel backs an aligned range with a huge page.
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kMappedChunk - 1) & ~(kMappedChunk - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (aligned + kMappedChunk < start + 2 * kMappedChunk)
        munmap(reinterpret_cast<void*>(aligned + kMappedChunk), start + kMappedChunk - aligned);
    madvise(reinterpret_cast<void*>(aligned), kMappedChunk, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Gives a chunk back to where it came from, by its size; a mapped one is kept idle while there is
// room.
void FreeChunk(void* chunk, std::size_t size) {
    if (size != kMappedChunk) {
        std::free(chunk);
        return;
    }
    {
        TIdleChunks& idle = IdleChunks();
        const std::lock_guard<std::mutex> lock(idle.Lock);
        if (idle.Count < kIdleChunks) {
            idle.Chunks[idle.Count++] = chunk;
            return;
        }
    }
    munmap(chunk, size);
}

thread_local TTovikPool* g_currentPool = nullptr;

TBlockHeader* HeaderOf(void* block) {
    return static_cast<TBlockHeader*>(block) - 1;
}

// The bytes of a block of size bytes from the system allocator, with its header: its size rounded
// up to the alignment. A size whose steps do not fit the header cannot be had.
std::size_t SystemBlockBytes(std::size_t size) {
    const std::size_t steps = size / TTovikPool::kAlignment + (size % TTovikPool::kAlignment != 0 ? 1 : 0);
    if (steps > std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    return sizeof(TBlockHeader) + steps * TTovikPool::kAlignment;
}

// A block from the system allocator of bytes (from SystemBlockBytes) with its header; sizeClass is
// the pool's mark of such blocks.
void* SystemBlock(TTovikPool* pool, uint32_t sizeClass, std::size_t bytes) {
    void* raw = std::malloc(bytes);
    if (raw == nullptr)
        throw std::bad_alloc();
    auto* header = static_cast<TBlockHeader*>(raw);
    header->Pool = pool;
    header->SizeClass = sizeClass;
    header->SystemSteps = static_cast<uint32_t>((bytes - sizeof(TBlockHeader)) / TTovikPool::kAlignment);
    return header + 1;
}

} // namespace

TTovikPool* TTovikPool::Create(bool passThrough) {
    return new TTovikPool(passThrough);
}

TTovikPool::~TTovikPool() {
    while (m_chunks != nullptr) {
        void** chunk = static_cast<void**>(m_chunks);
        m_chunks = chunk[0];
        const auto size = reinterpret_cast<std::size_t>(chunk[1]);
        TOVIK_UNPOISON(chunk, size);
        FreeChunk(chunk, size);
    }
}

void TTovikPool::Release() noexcept {
    if (--m_references == 0)
        delete this;
}

void TTovikPool::Close() noexcept {
    m_open = false;
    // Nothing is handed out of the free lists again; the chunks go with the pool.
    std::fill(std::begin(m_free), std::end(m_free), nullptr);
    Release();
}

TTovikPool* TTovikPool::Current() noexcept {
    return g_currentPool;
}

void* TTovikPool::Allocate(std::size_t size) {
    if (g_currentPool == nullptr)
        return SystemBlock(nullptr, kSystemClass, SystemBlockBytes(size));
    return g_currentPool->AllocateHere(size);
}

void* TTovikPool::AllocateHere(std::size_t size) {
    if (!m_open)
        return SystemBlock(nullptr, kSystemClass, SystemBlockBytes(size));
    if (m_passThrough || size > kLargestPooled) {
        const std::size_t bytes = SystemBlockBytes(size);
        if (m_budget != nullptr)
            m_budget->Charge(bytes);
        void* block = nullptr;
        try {
            block = SystemBlock(this, kSystemClass, bytes);
        } catch (...) {
            if (m_budget != nullptr)
                m_budget->Credit(bytes);
            throw;
        }
        ++m_references;
        ++m_liveBlocks;
        m_liveBytes += bytes;
        m_systemBytes += bytes;
        return block;
    }
    const std::size_t sizeClass = (std::max<std::size_t>(size, 1) + kAlignment - 1) / kAlignment;
    const std::size_t bytes = sizeClass * kAlignment;
    void* block = m_free[sizeClass];
    if (block != nullptr) {
        TOVIK_UNPOISON(block, bytes);
        m_free[sizeClass] = *static_cast<void**>(block);
    } else {
        if (static_cast<std::size_t>(m_end - m_cursor) < sizeof(TBlockHeader) + bytes)
            AddChunk(sizeof(TBlockHeader) + bytes);
        auto* header = reinterpret_cast<TBlockHeader*>(m_cursor);
        m_cursor += sizeof(TBlockHeader) + bytes;
        TOVIK_UNPOISON(header, sizeof(TBlockHeader) + bytes);
        header->Pool = this;
        header->SizeClass = static_cast<uint32_t>(sizeClass);
        block = header + 1;
    }
    ++m_references;
    ++m_liveBlocks;
    m_liveBytes += sizeof(TBlockHeader) + bytes;
    return block;
}

void TTovikPool::AddChunk(std::size_t bytes) {
    // The chunk's first block of the alignment holds the link to the chunk before it and the
    // chunk's size.
    std::size_t size = std::max(m_nextChunk, bytes + kAlignment);
    void** chunk = nullptr;
    if (size == kMappedChunk) {
        if (m_budget != nullptr)
            m_budget->Charge(size);
        chunk = static_cast<void**>(MapChunk());
        if (chunk == nullptr) {
            // The system allocator's chunk in place of a mapping the system would not give.
            if (m_budget != nullptr)
                m_budget->Credit(size);
            size = kLargestAllocatedChunk;
        }
    }
    if (chunk == nullptr) {
        if (m_budget != nullptr)
            m_budget->Charge(size);
        chunk = static_cast<void**>(std::malloc(size));
        if (chunk == nullptr) {
            if (m_budget != nullptr)
                m_budget->Credit(size);
            throw std::bad_alloc();
        }
    }
    chunk[0] = m_chunks;
    chunk[1] = reinterpret_cast<void*>(size);
    m_chunks = chunk;
    m_chunkBytes += size;
    if (size == kMappedChunk)
        m_mappedBytes += size;
    m_cursor = reinterpret_cast<std::byte*>(chunk) + kAlignment;
    m_end = reinterpret_cast<std::byte*>(chunk) + size;
    // What is not handed out yet is out of bounds until it is.
    TOVIK_POISON(m_cursor, m_end - m_cursor);
    if (m_nextChunk < kLargestAllocatedChunk)
        m_nextChunk *= 2;
    else
        m_nextChunk = kMappedChunk;
}

void TTovikPool::Free(void* block) noexcept {
    if (block == nullptr)
        return;
    TBlockHeader* header = HeaderOf(block);
    TTovikPool* pool = header->Pool;
    const bool fromSystem = header->SizeClass == kSystemClass;
    const uint32_t steps = fromSystem ? header->SystemSteps : header->SizeClass;
    if (fromSystem) {
        std::free(header);
    } else if (pool->m_open) {
        const std::size_t bytes = header->SizeClass * kAlignment;
        *static_cast<void**>(block) = pool->m_free[header->SizeClass];
        pool->m_free[header->SizeClass] = block;
        TOVIK_POISON(block, bytes);
    } else {
        // A closed pool keeps nothing for reuse: its chunks go all at once with its last block.
        TOVIK_POISON(block, header->SizeClass * kAlignment);
    }
    if (pool != nullptr) {
        const std::size_t bytes = sizeof(TBlockHeader) + std::size_t(steps) * kAlignment;
        --pool->m_liveBlocks;
        pool->m_liveBytes -= bytes;
        if (fromSystem) {
            pool->m_systemBytes -= bytes;
            if (pool->m_budget != nullptr)
                pool->m_budget->Credit(bytes);
        }
        pool->Release();
    }
}

void TTovikPoolBudget::Charge(std::size_t bytes) {
    if (bytes > m_limit - std::min(m_used, m_limit)) {
        if (m_exceeded != nullptr)
            m_exceeded(m_limit);
        throw std::bad_alloc();
    }
    m_used += bytes;
}

void TTovikPool::SetBudget(TTovikPoolBudget* budget) {
    if (budget == m_budget)
        return;
    if (budget != nullptr)
        budget->Charge(Footprint());
    if (m_budget != nullptr)
        m_budget->Credit(Footprint());
    m_budget = budget;
}

TTovikPoolCharge::TTovikPoolCharge(TTovikPool* pool, TTovikPoolBudget& budget) : m_pool(pool) {
    pool->SetBudget(&budget);
    pool->Retain();
}

TTovikPoolCharge::~TTovikPoolCharge() {
    m_pool->SetBudget(nullptr);
    m_pool->Release();
}

TTovikPoolScope::TTovikPoolScope(TTovikPool* pool) noexcept : m_pool(pool), m_previous(g_currentPool) {
    if (pool != nullptr)
        pool->Retain();
    g_currentPool = pool;
}

TTovikPoolScope::~TTovikPoolScope() {
    g_currentPool = m_previous;
    if (m_pool != nullptr)
        m_pool->Release();
}
