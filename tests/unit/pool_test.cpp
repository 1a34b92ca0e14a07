// The size-class pool: class arithmetic, last-in-first-out reuse, the chunk
// growth sequence, requests beyond the largest class, and the shared-payload
// counting protocol. The pool is process-wide, so each test either uses a
// class nothing else in the engine requests or only checks facts that do not
// depend on what earlier code allocated.
#include "znlspmem.h"
#include "znlspnode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace znlsp_pool;

// Sanitizer builds serve every request from malloc so that the leak checker
// sees each block; the pool's own behaviour is then not there to test.
#ifdef ZNLSP_POOL_PASSTHROUGH
#define SKIP_WITHOUT_POOL() GTEST_SKIP() << "the pool is bypassed in this build"
#else
#define SKIP_WITHOUT_POOL() (void)0
#endif

TEST(Pool, SizeClassArithmetic) {
    // Block = n rounded up to a multiple of 8 (at least 8): no header word.
    const struct { size_t request, block; } cases[] = {
        {0, 8},     {1, 8},      {8, 8},      {9, 16},      {24, 24},
        {57, 64},   {64, 64},    {65, 72},    {8192, 8192}, {32744, 32744},
        {32745, 32752}, {32752, 32752},
    };
    for (const auto& c : cases) EXPECT_EQ(blockSizeFor(c.request), c.block) << "request " << c.request;
    for (size_t n = 0; n <= kMaxPooled; ++n) {
        size_t b = blockSizeFor(n);
        ASSERT_EQ(b % 8, 0u) << n;
        ASSERT_GE(b, n) << n;
        ASSERT_LE(b, n + 8) << n;   // no class wastes more than its rounding
    }
}

TEST(Pool, FreedBlockIsReusedLastInFirstOut) {
    SKIP_WITHOUT_POOL();
    for (size_t n : {size_t(1), size_t(24), size_t(64), size_t(100), size_t(8192), kMaxPooled}) {
        void* a = allocate(n);
        void* b = allocate(n);
        ASSERT_NE(a, b);
        deallocate(a, n);
        deallocate(b, n);
        EXPECT_EQ(allocate(n), b) << n;
        EXPECT_EQ(allocate(n), a) << n;
        deallocate(a, n);
        deallocate(b, n);
    }
    // A class serves every size that rounds to it: freed with its size,
    // the block goes back to that class.
    void* odd = allocate(17);
    deallocate(odd, 17);
    EXPECT_EQ(allocate(24), odd);
    deallocate(odd, 24);
    // The same through the node allocation base.
    ZnLspNode* first = ZnLspNode::createShortNode(1);
    void* where = first;
    first->Release();
    ZnLspNode* second = ZnLspNode::createShortNode(2);
    EXPECT_EQ(static_cast<void*>(second), where);
    second->Release();
}

TEST(Pool, FiguresFollowBlocksAndChunks) {
    SKIP_WITHOUT_POOL();
    // 12000 bytes is a class no engine object uses: its first chunk is new.
    const size_t n = 12000, block = blockSizeFor(n);
    const Stats before = stats();
    EXPECT_GE(before.totalBytes, before.freeBytes);
    void* a = allocate(n);
    const Stats after = stats();
    EXPECT_EQ(after.chunks, before.chunks + 1);
    EXPECT_EQ(after.totalBytes, before.totalBytes + 2 * block);   // the first chunk holds two blocks
    EXPECT_EQ(after.freeBytes, before.freeBytes + block);
    deallocate(a, n);
    EXPECT_EQ(stats().freeBytes, before.freeBytes + 2 * block);
    EXPECT_EQ(stats().totalBytes, after.totalBytes);
}

TEST(Pool, BlocksOfOneClassDoNotOverlap) {
    for (size_t n : {size_t(1), size_t(13), size_t(64), size_t(1000), size_t(4100)}) {
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 300; ++i) {
            auto* p = static_cast<unsigned char*>(allocate(n));
            std::memset(p, i & 0xff, n);
            blocks.push_back(p);
        }
        for (int i = 0; i < 300; ++i) {
            for (size_t k = 0; k < n; ++k) {
                if (blocks[i][k] != (i & 0xff)) {
                    ADD_FAILURE() << "request " << n << ": block " << i << " overwritten at byte " << k;
                    break;
                }
            }
        }
        for (unsigned char* p : blocks) deallocate(p, n);
    }
}

TEST(Pool, ChunksDoubleUpToTheLimit) {
    SKIP_WITHOUT_POOL();
    // 64-byte blocks: whatever earlier code allocated, chunk k always has
    // the same size, doubling from 2 * (4096 / 64) up to 4096 blocks.
    const size_t expected[] = {128, 256, 512, 1024, 2048, 4096, 4096, 4096};
    const size_t chunks = sizeof expected / sizeof expected[0];
    std::vector<void*> held;
    while (chunkCount(64) < chunks && held.size() < 100000) held.push_back(allocate(64));
    ASSERT_GE(chunkCount(64), chunks);
    for (size_t k = 0; k < chunks; ++k) EXPECT_EQ(chunkBlocks(64, k), expected[k]) << "chunk " << k;
    for (void* p : held) deallocate(p, 64);
}

TEST(Pool, FreshLargeClassGrowsFromOneBlock) {
    SKIP_WITHOUT_POOL();
    // Blocks above 4096 bytes start at one block per chunk, doubled before
    // the first chunk is made. 20000 bytes is a class no engine object uses.
    const size_t n = 20000;
    ASSERT_EQ(chunkCount(n), 0u) << "the class was used before this test";
    std::vector<void*> held;
    for (int i = 0; i < 2 + 4 + 8; ++i) held.push_back(allocate(n));
    ASSERT_EQ(chunkCount(n), 3u);
    EXPECT_EQ(chunkBlocks(n, 0), 2u);
    EXPECT_EQ(chunkBlocks(n, 1), 4u);
    EXPECT_EQ(chunkBlocks(n, 2), 8u);
    for (void* p : held) deallocate(p, n);
    // Freed blocks are reused: no new chunk for the same number again.
    for (int i = 0; i < 14; ++i) held[i] = allocate(n);
    EXPECT_EQ(chunkCount(n), 3u);
    for (void* p : held) deallocate(p, n);
}

TEST(Pool, RequestsAboveTheLargestClassBypassTheTable) {
    ASSERT_EQ(kMaxPooled, 32752u);
#ifndef ZNLSP_POOL_PASSTHROUGH
    void* last = allocate(kMaxPooled);
    EXPECT_GE(chunkCount(kMaxPooled), 1u);
    deallocate(last, kMaxPooled);
#endif
    for (size_t n : {kMaxPooled + 1, size_t(65536), size_t(1) << 22}) {
        auto* p = static_cast<unsigned char*>(allocate(n));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xab, n);   // the whole room is writable
        EXPECT_EQ(p[n - 1], 0xab);
        EXPECT_EQ(chunkCount(n), 0u);
        deallocate(p, n);
    }
    deallocate(nullptr, 8);   // harmless
}

// A payload that records when its contents are released.
struct Payload : ZnLspShareMemoryObject {
    int* freed;
    explicit Payload(int* f) : freed(f) {}
    void OnFreeItem() override { ++*freed; }
};

TEST(Pool, SharedPayloadFreesItsContentsOnTheLastRelease) {
    int freed = 0;
    auto* p = new Payload(&freed);
    EXPECT_EQ(p->refCount(), 1u);
    p->AddRef();
    EXPECT_EQ(p->refCount(), 2u);
    p->Release();
    EXPECT_EQ(freed, 0);
    p->Release();
    EXPECT_EQ(freed, 1);
}

}  // namespace
