#include "Tovik.Pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// A pool that keeps its blocks in chunks in every build, the sanitizer's too.
constexpr bool kPooled = false;

TEST(TTovikPool, BlocksComeFromChunksAndFreedOnesAreUsedAgain) {
    TTovikPoolHandle handle(kPooled);
    TTovikPool* pool = handle.Get();
    const TTovikPoolScope scope(pool);
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) {
        blocks.push_back(TTovikPool::Allocate(1 + i % 400));
        std::memset(blocks.back(), 0xAB, 1 + i % 400);
    }
    EXPECT_EQ(pool->LiveBlocks(), 2000u);
    // A few chunks hold them all: about 440 KB of blocks and headers.
    const std::size_t held = pool->ChunkBytes();
    EXPECT_LT(held, 1024u * 1024u);
    for (void* block : blocks)
        TTovikPool::Free(block);
    EXPECT_EQ(pool->LiveBlocks(), 0u);
    // The same sizes again fit in what was freed.
    for (int i = 0; i < 2000; ++i)
        blocks[i] = TTovikPool::Allocate(1 + (1999 - i) % 400);
    EXPECT_EQ(pool->ChunkBytes(), held);
    for (void* block : blocks)
        TTovikPool::Free(block);
}

TEST(TTovikPool, EachBlockGoesBackToWhereItCameFrom) {
    for (const bool passThrough : {false, true}) {
        SCOPED_TRACE(passThrough);
        TTovikPoolHandle first(passThrough);
        TTovikPoolHandle second(passThrough);
        void* fromFirst = nullptr;
        void* large = nullptr;
        {
            const TTovikPoolScope scope(first.Get());
            fromFirst = TTovikPool::Allocate(200);
            large = TTovikPool::Allocate(TTovikPool::kLargestPooled + 1);
        }
        // Each block counts with its header, its size rounded up to the alignment, wherever it lies.
        EXPECT_EQ(first.Get()->LiveBytes(), 16u + 208u + 16u + TTovikPool::kLargestPooled + 16u);
        // With no pool current, blocks come from the system allocator.
        void* fromSystem = TTovikPool::Allocate(200);
        // Another thread has no pool current even while this one has.
        void* fromThread = nullptr;
        {
            const TTovikPoolScope scope(second.Get());
            std::thread([&] { fromThread = TTovikPool::Allocate(64); }).join();
            EXPECT_EQ(second.Get()->LiveBlocks(), 0u);
            EXPECT_EQ(first.Get()->LiveBlocks(), 2u);
            // Freed while another pool is current, a block still leaves its own.
            TTovikPool::Free(fromFirst);
            TTovikPool::Free(large);
            TTovikPool::Free(fromSystem);
            TTovikPool::Free(fromThread);
            TTovikPool::Free(nullptr);
        }
        EXPECT_EQ(first.Get()->LiveBlocks(), 0u);
        EXPECT_EQ(second.Get()->LiveBlocks(), 0u);
        EXPECT_EQ(first.Get()->LiveBytes(), 0u);
        EXPECT_EQ(second.Get()->LiveBytes(), 0u);
    }
}

TEST(TTovikPool, BlocksOutliveTheOwnerAndTheLastOneFreesThePool) {
    for (const bool passThrough : {false, true}) {
        SCOPED_TRACE(passThrough);
        std::vector<int*> kept;
        {
            TTovikPoolHandle handle(passThrough);
            const TTovikPoolScope scope(handle.Get());
            for (int i = 0; i < 3; ++i)
                kept.push_back(new (TTovikPool::Allocate(sizeof(int))) int(i));
            handle.Close();
            EXPECT_EQ(handle.Get(), nullptr);
            // A closed pool hands out nothing more, even while it is current.
            void* late = TTovikPool::Allocate(16);
            TTovikPool::Free(late);
        }
        // The pool, closed and no longer current, still holds the blocks: they read what was
        // written, and the sanitizer sees neither a use after free here nor a leak afterwards.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(*kept[i], i);
        for (int* block : kept)
            TTovikPool::Free(block);
    }
}

TEST(TTovikPool, ALargePoolsChunksHoldItsBlocksAndAreChargedAndGivenBackWhole) {
    // A pool past a few hundred KB grows by chunks the size of a huge page: blocks across many of
    // them keep what is written to them, every chunk is charged to the budget as it is taken, and
    // all of it is given back with the pool.
    TTovikPoolBudget budget(64u << 20, nullptr);
    constexpr int kBlocks = 12000;
    constexpr std::size_t kSize = 1000;
    std::vector<unsigned char*> blocks;
    {
        TTovikPoolHandle handle(kPooled);
        TTovikPool* pool = handle.Get();
        const TTovikPoolCharge charge(pool, budget);
        {
            const TTovikPoolScope scope(pool);
            for (int i = 0; i < kBlocks; ++i) {
                blocks.push_back(static_cast<unsigned char*>(TTovikPool::Allocate(kSize)));
                std::memset(blocks.back(), i % 251, kSize);
            }
        }
        // About 12 MB of blocks, in chunks that waste little of it.
        EXPECT_GE(pool->ChunkBytes(), kBlocks * kSize);
        EXPECT_LT(pool->ChunkBytes(), kBlocks * kSize + 2 * TTovikPool::kLargestChunk);
        EXPECT_EQ(budget.Used(), pool->Footprint());
        for (int i = 0; i < kBlocks; ++i)
            if (blocks[i][0] != i % 251 || blocks[i][kSize - 1] != i % 251)
                FAIL() << "block " << i << " lost what was written to it";
        // Closed with its blocks still held, the pool lives on until the last goes.
        handle.Close();
    }
    EXPECT_EQ(budget.Used(), 0u);
    for (unsigned char* block : blocks)
        TTovikPool::Free(block);
}

TEST(TTovikPool, StandardContainersUseItThroughTheAllocator) {
    TTovikPoolHandle handle(kPooled);
    const TTovikPoolScope scope(handle.Get());
    using TMap = std::unordered_map<int, std::vector<int>, std::hash<int>, std::equal_to<int>,
                                    TTovikPoolAllocator<std::pair<const int, std::vector<int>>>>;
    {
        TMap map;
        for (int i = 0; i < 100; ++i)
            map[i].push_back(i);
        EXPECT_GE(handle.Get()->LiveBlocks(), 100u);
        // Moved to a container made with no pool current, the nodes still go back to the pool.
        TMap moved;
        {
            const TTovikPoolScope none(nullptr);
            moved = std::move(map);
        }
        EXPECT_EQ(moved.at(42).front(), 42);
    }
    EXPECT_EQ(handle.Get()->LiveBlocks(), 0u);
}

TEST(TTovikPool, ABudgetTakesWhatThePoolsTakeFromTheSystemAndStopsAtItsLimit) {
    struct TOverBudget {
        std::size_t Limit;
    };
    for (const bool passThrough : {false, true}) {
        SCOPED_TRACE(passThrough);
        TTovikPoolBudget budget(256 * 1024, [](std::size_t limit) { throw TOverBudget{limit}; });
        TTovikPoolHandle first(passThrough);
        TTovikPoolHandle second(passThrough);
        // Blocks made before the pool is charged count from then on.
        void* early = nullptr;
        {
            const TTovikPoolScope scope(first.Get());
            early = TTovikPool::Allocate(100);
        }
        const std::size_t before = first.Get()->Footprint();
        EXPECT_GT(before, 0u);
        {
            const TTovikPoolCharge chargeFirst(first.Get(), budget);
            const TTovikPoolCharge chargeSecond(second.Get(), budget);
            EXPECT_EQ(budget.Used(), before);
            // Small blocks fill chunks, large ones come from the system: both are charged, to one
            // budget from either pool, until the next would pass the limit.
            std::vector<void*> blocks;
            std::size_t refusedAt = 0;
            for (int i = 0; i < 1000 && refusedAt == 0; ++i) {
                const TTovikPoolScope scope(i % 2 == 0 ? first.Get() : second.Get());
                try {
                    blocks.push_back(TTovikPool::Allocate(i % 3 == 0 ? 6000 : 300));
                } catch (const TOverBudget& over) {
                    EXPECT_EQ(over.Limit, budget.Limit());
                    refusedAt = budget.Used();
                }
                EXPECT_EQ(budget.Used(), first.Get()->Footprint() + second.Get()->Footprint());
                EXPECT_LE(budget.Used(), budget.Limit());
            }
            // The blocks asked for would take about 2 MB.
            EXPECT_NE(refusedAt, 0u);
            // What goes back to the system is credited; blocks kept in chunks for reuse are not.
            for (void* block : blocks)
                TTovikPool::Free(block);
            EXPECT_EQ(budget.Used(), first.Get()->Footprint() + second.Get()->Footprint());
            EXPECT_GE(budget.Used(), first.Get()->ChunkBytes() + second.Get()->ChunkBytes());
        }
        // Uncharged, the pools take no more of the budget and may grow past it.
        EXPECT_EQ(budget.Used(), 0u);
        {
            const TTovikPoolScope scope(first.Get());
            TTovikPool::Free(TTovikPool::Allocate(512 * 1024));
        }
        TTovikPool::Free(early);
        EXPECT_EQ(budget.Used(), 0u);
    }
}

TEST(TTovikPool, APoolThatDoesNotFitItsBudgetIsNotCharged) {
    TTovikPoolBudget budget(1000, nullptr);
    TTovikPoolHandle handle(kPooled);
    void* block = nullptr;
    {
        const TTovikPoolScope scope(handle.Get());
        block = TTovikPool::Allocate(5000);
    }
    // Without a handler a charge past the limit raises std::bad_alloc.
    EXPECT_THROW(TTovikPoolCharge(handle.Get(), budget), std::bad_alloc);
    EXPECT_EQ(budget.Used(), 0u);
    EXPECT_EQ(handle.Get()->Budget(), nullptr);
    TTovikPool::Free(block);
}

} // namespace
