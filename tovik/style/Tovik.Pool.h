// Storage for the many small objects of one document (its elements, their computed styles, the
// declaration blocks of its elements and style sheets, its render boxes): free lists by block size
// over large chunks, so that building a page asks the system allocator for a few chunks instead of
// once for every object, and the chunks go back together when the document is gone. A large
// document's chunks are mapped from the system one huge page each, so that its memory is touched in
// a few page faults rather than one for every 4 KB.
//
// Every block starts after a header that names its pool, so a block is freed correctly wherever it
// is freed: by its document, after its document (the pool lives on, closed, until its last block
// is freed), or when it never came from a pool. The pool a block comes from is the one made
// current on the allocating thread (TTovikPoolScope), which a document does while it builds,
// restyles and lays out; with none current, on another thread for instance, blocks come from the
// system allocator. A pool, like its document, is used by one thread at a time.
//
// Under AddressSanitizer the documents' pools pass every block to the system allocator, so that
// the sanitizer sees each use after free and each leak exactly as it would without pools.
//
// A pool may be charged to a budget (TTovikPoolBudget): what it takes from the system allocator,
// its chunks and the blocks it passes on, is charged before it is taken, so that a document being
// built stops at its memory limit however its memory is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kTovikPoolPassThrough = true;
#else
inline constexpr bool kTovikPoolPassThrough = false;
#endif

// What one or more pools may take from the system allocator together: the bytes of their chunks and
// of the blocks they pass to the system allocator, each with its header. A charge that would pass
// the limit takes nothing and calls the handler, which throws the owner's exception (std::bad_alloc
// when it returns). Used by one thread at a time, like its pools; it must outlive their charging
// (TTovikPoolCharge).
class TTovikPoolBudget {
public:
    using TExceeded = void (*)(std::size_t limit);

    TTovikPoolBudget(std::size_t limit, TExceeded exceeded) noexcept : m_limit(limit), m_exceeded(exceeded) {}
    TTovikPoolBudget(const TTovikPoolBudget&) = delete;
    TTovikPoolBudget& operator=(const TTovikPoolBudget&) = delete;

    // Adds bytes to what is used, or throws when that would pass the limit.
    void Charge(std::size_t bytes);
    // Takes back bytes that were charged.
    void Credit(std::size_t bytes) noexcept { m_used -= bytes; }
    std::size_t Used() const { return m_used; }
    std::size_t Limit() const { return m_limit; }

private:
    std::size_t m_limit;
    std::size_t m_used = 0;
    TExceeded m_exceeded;
};

class TTovikPool {
public:
    // The alignment of every block.
    static constexpr std::size_t kAlignment = 16;
    // Larger blocks come from the system allocator, as their pool's.
    static constexpr std::size_t kLargestPooled = 4096;
    // The most a pool takes from the system at once for its chunks: a large pool's chunk, the size
    // of a huge page.
    static constexpr std::size_t kLargestChunk = 2 * 1024 * 1024;

    // A new open pool holding one reference, its owner's (see TTovikPoolHandle). With passThrough
    // set, every block comes from the system allocator (still counted as the pool's).
    static TTovikPool* Create(bool passThrough = kTovikPoolPassThrough);

    TTovikPool(const TTovikPool&) = delete;
    TTovikPool& operator=(const TTovikPool&) = delete;

    void Retain() noexcept { ++m_references; }
    // Drops a reference; the pool and its chunks are freed with the last one.
    void Release() noexcept;
    // The owner is done with the pool: it hands out no more blocks (those asked of it come from
    // the system allocator), its freed blocks are no longer kept for reuse, and it goes with the
    // last of its blocks. Drops the owner's reference.
    void Close() noexcept;

    // The pool current on this thread, or null.
    static TTovikPool* Current() noexcept;

    // A block of size bytes from the current pool, or from the system allocator when there is none.
    static void* Allocate(std::size_t size);
    // A block of size bytes from this pool.
    void* AllocateHere(std::size_t size);
    // Frees a block from Allocate or AllocateHere, whichever pool it came from; null is ignored.
    static void Free(void* block) noexcept;

    // Blocks handed out and not yet freed.
    std::size_t LiveBlocks() const { return m_liveBlocks; }
    // The bytes of those blocks, each with its header: what the document's objects take, whether
    // the block lies in a chunk or came from the system allocator.
    std::size_t LiveBytes() const { return m_liveBytes; }
    // Bytes the pool holds in chunks.
    std::size_t ChunkBytes() const { return m_chunkBytes; }
    // The part of them in chunks mapped from the system, outside the system allocator's heap.
    std::size_t MappedBytes() const { return m_mappedBytes; }
    // What the pool has taken from the system allocator and not given back: its chunks, and the
    // blocks it passed on with their headers. Freed blocks kept for reuse count too.
    std::size_t Footprint() const { return m_chunkBytes + m_systemBytes; }
    // Charges the pool's footprint, now and as it grows, to budget, or to none when null; the
    // footprint charged to the budget before is credited back. Throws, charging nothing, when the
    // footprint does not fit in the budget.
    void SetBudget(TTovikPoolBudget* budget);
    TTovikPoolBudget* Budget() const { return m_budget; }
    bool IsOpen() const { return m_open; }

private:
    // Sizes in steps of the alignment, up to the largest pooled size.
    static constexpr std::size_t kClasses = kLargestPooled / kAlignment + 1;
    static constexpr uint32_t kSystemClass = std::numeric_limits<uint32_t>::max();

    explicit TTovikPool(bool passThrough) : m_passThrough(passThrough) {}
    ~TTovikPool();

    // Makes room for at least bytes more at the cursor.
    void AddChunk(std::size_t bytes);

    // Blocks handed out, the owner's reference and the scopes that made the pool current.
    std::size_t m_references = 1;
    std::size_t m_liveBlocks = 0;
    std::size_t m_liveBytes = 0;
    std::size_t m_chunkBytes = 0;
    std::size_t m_mappedBytes = 0;
    // The bytes of the live blocks that came from the system allocator, with their headers.
    std::size_t m_systemBytes = 0;
    TTovikPoolBudget* m_budget = nullptr;
    bool m_open = true;
    bool m_passThrough;
    // The chunks, each starting with a link to the one made before it.
    void* m_chunks = nullptr;
    std::byte* m_cursor = nullptr;
    std::byte* m_end = nullptr;
    // The size of the next chunk; they grow as the document does.
    std::size_t m_nextChunk = 16 * 1024;
    // Freed blocks of each size, linked through their first word.
    void* m_free[kClasses] = {};
};

// Holds the owner's reference to a pool and closes the pool when it goes.
class TTovikPoolHandle {
public:
    explicit TTovikPoolHandle(bool passThrough = kTovikPoolPassThrough) : m_pool(TTovikPool::Create(passThrough)) {}
    ~TTovikPoolHandle() { Close(); }
    TTovikPoolHandle(const TTovikPoolHandle&) = delete;
    TTovikPoolHandle& operator=(const TTovikPoolHandle&) = delete;

    // The pool; null once closed.
    TTovikPool* Get() const { return m_pool; }
    // Closes the pool now (see TTovikPool::Close); nothing after the first time.
    void Close() noexcept {
        if (m_pool != nullptr)
            std::exchange(m_pool, nullptr)->Close();
    }

private:
    TTovikPool* m_pool;
};

// Charges a pool to a budget for the scope's lifetime (see TTovikPool::SetBudget) and keeps the
// pool alive meanwhile; at the end the pool is charged to no budget.
class TTovikPoolCharge {
public:
    TTovikPoolCharge(TTovikPool* pool, TTovikPoolBudget& budget);
    ~TTovikPoolCharge();
    TTovikPoolCharge(const TTovikPoolCharge&) = delete;
    TTovikPoolCharge& operator=(const TTovikPoolCharge&) = delete;

private:
    TTovikPool* m_pool;
};

// Makes a pool (or none, when null) current on this thread for the scope's lifetime, and keeps
// it alive meanwhile; the pool current before comes back at the end.
class TTovikPoolScope {
public:
    explicit TTovikPoolScope(TTovikPool* pool) noexcept;
    ~TTovikPoolScope();
    TTovikPoolScope(const TTovikPoolScope&) = delete;
    TTovikPoolScope& operator=(const TTovikPoolScope&) = delete;

private:
    TTovikPool* m_pool;
    TTovikPool* m_previous;
};

// A standard allocator over the current pool. It holds no state: a block is freed through its
// header, so any two allocators are interchangeable.
template <class T>
struct TTovikPoolAllocator {
    using value_type = T;
    static_assert(alignof(T) <= TTovikPool::kAlignment);

    TTovikPoolAllocator() noexcept = default;
    template <class U>
    TTovikPoolAllocator(const TTovikPoolAllocator<U>&) noexcept {}

    // T is whatever a container stores, pointers included (a hash map's bucket array), so
    // sizeof(T) may well be the size of a pointer.
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) - // NOLINT(bugprone-sizeof-expression)
                    TTovikPool::kAlignment)
            throw std::bad_array_new_length();
        return static_cast<T*>(TTovikPool::Allocate(n * sizeof(T))); // NOLINT(bugprone-sizeof-expression)
    }
    void deallocate(T* block, std::size_t) noexcept { TTovikPool::Free(block); }

    template <class U>
    bool operator==(const TTovikPoolAllocator<U>&) const noexcept {
        return true;
    }
};

// A vector whose storage comes from the current pool: the lists inside elements and boxes, which
// grow while a document is built and go with it.
template <class T>
using TTovikPoolVector = std::vector<T, TTovikPoolAllocator<T>>;

// A string whose storage comes from the current pool.
using TTovikPoolString = std::basic_string<char, std::char_traits<char>, TTovikPoolAllocator<char>>;

// A hash map by an int32_t id (a property, a tag, a counter name) whose nodes come from the current
// pool.
template <class Value>
using TTovikPoolIdMap = std::unordered_map<int32_t, Value, std::hash<int32_t>, std::equal_to<int32_t>,
                                           TTovikPoolAllocator<std::pair<const int32_t, Value>>>;

// A base that gives a class, and the classes derived from it, operator new and delete over the
// current pool.
struct TTovikPooled {
    static void* operator new(std::size_t size) { return TTovikPool::Allocate(size); }
    static void operator delete(void* block) noexcept { TTovikPool::Free(block); }
};
