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

} // namespace
