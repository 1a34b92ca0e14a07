// The size-class pool allocator behind ZnLspMemObject (see znlspmem.h).
#include <algorithm>
#include <cstdlib>
#include <new>

#include "znlspmem.h"

namespace {

constexpr size_t kMaxBlocksPerChunk = 4096;

struct Chunk {
    Chunk* next;
    size_t blocks;
};

// Growth state of one class; the free list itself is in g_freeLists. The
// newest chunk is handed out from g_bump on, block by block, so that the
// pages of a chunk are touched only as its blocks come into use.
struct ClassChunks {
    Chunk* chunks = nullptr;
    size_t blocksPerChunk = 0;
    size_t chunkCount = 0;
};

ClassChunks g_chunks[znlsp_pool::kClassCount];
size_t g_chunkTotal = 0;
size_t g_totalBytes = 0;

// Adds a chunk of blocks to the class, to be handed out from its start. When the system cannot
// give a chunk of the planned size, a single block is tried; when even that
// fails the request ends in std::bad_alloc, which the engine's entry points
// turn into an error of the evaluation.
void grow(size_t c) {
    ClassChunks& cls = g_chunks[c];
    const size_t blockSize = c << 3;
    if (cls.blocksPerChunk == 0) cls.blocksPerChunk = blockSize > 4096 ? 1 : 4096 / blockSize;
    // Doubled up to the limit, never past it: a class whose start is not a
    // power of two (24-byte numbers: 170, 340, ... 2720) would otherwise
    // jump to chunks above the C library's mapping threshold, each mapped
    // apart and rounded up to whole pages.
    if (cls.blocksPerChunk < kMaxBlocksPerChunk)
        cls.blocksPerChunk = std::min(cls.blocksPerChunk * 2, kMaxBlocksPerChunk);
    size_t blocks = cls.blocksPerChunk;
    void* mem = std::malloc(sizeof(Chunk) + blocks * blockSize);
    if (!mem) {
        blocks = 1;
        mem = std::malloc(sizeof(Chunk) + blockSize);
        if (!mem) throw std::bad_alloc();
    }
    Chunk* chunk = static_cast<Chunk*>(mem);
    chunk->next = cls.chunks;
    chunk->blocks = blocks;
    cls.chunks = chunk;
    ++cls.chunkCount;
    ++g_chunkTotal;
    g_totalBytes += blocks * blockSize;
    znlsp_pool::g_freeBytes += blocks * blockSize;
    znlsp_pool::BumpRange& range = znlsp_pool::g_bump[c];
    range.next = reinterpret_cast<char*>(chunk + 1);
    range.end = range.next + blocks * blockSize;
}

}  // namespace

namespace znlsp_pool {

FreeBlock* g_freeLists[kClassCount];
BumpRange g_bump[kClassCount];
size_t g_freeBytes = 0;

void* allocateSlow(size_t bytes) {
    if (passthrough() || bytes > kMaxPooled) {
        // malloc(0) may give null: ask for one byte so that null means failure.
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // The class has neither a free block nor an unused one: a new chunk.
    grow(classOf(bytes));
    return allocate(bytes);
}

void deallocateLarge(void* block) { std::free(block); }

Stats stats() { return Stats{g_chunkTotal, g_totalBytes, g_freeBytes}; }

size_t blockSizeFor(size_t bytes) { return classOf(bytes) << 3; }

bool passthrough() {
#ifdef ZNLSP_POOL_PASSTHROUGH
    return true;
#else
    return false;
#endif
}

size_t chunkCount(size_t bytes) {
    if (bytes > kMaxPooled) return 0;
    return g_chunks[classOf(bytes)].chunkCount;
}

size_t chunkBlocks(size_t bytes, size_t chunkIndex) {
    if (bytes > kMaxPooled) return 0;
    const ClassChunks& cls = g_chunks[classOf(bytes)];
    // Chunks are linked newest first.
    size_t n = cls.chunkCount;
    if (chunkIndex >= n) return 0;
    Chunk* c = cls.chunks;
    for (size_t k = n - 1; k > chunkIndex; --k) c = c->next;
    return c->blocks;
}

}  // namespace znlsp_pool
