// The size-class pool allocator behind ZnLspMemObject.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "jdads.h"
#include "znlspmem.h"

namespace {

constexpr size_t kClassCount = 4096;
constexpr size_t kMaxBlocksPerChunk = 4096;

struct FreeBlock {
    FreeBlock* next;
};

struct Chunk {
    Chunk* next;
    size_t blocks;
};

// One pool per size class. The mutex field of the classic layout is not
// needed: the engine allocates on the host's main thread only.
struct Pool {
    Chunk* chunks = nullptr;
    FreeBlock* freeList = nullptr;
    size_t blocksPerChunk = 0;
    size_t blockSize = 0;
    size_t chunkCount = 0;
};

Pool** g_table = nullptr;

// Running totals of every class, kept as blocks move so that a report
// costs nothing to make.
znlsp_pool::Stats g_stats;

size_t classOf(size_t bytes) { return (bytes + 15) / 8; }

Pool* poolFor(size_t bytes) {
    if (!g_table) {
        g_table = static_cast<Pool**>(std::calloc(kClassCount, sizeof(Pool*)));
        if (!g_table) throw std::bad_alloc();
    }
    size_t c = classOf(bytes);
    Pool* pool = g_table[c];
    if (!pool) {
        pool = static_cast<Pool*>(std::calloc(1, sizeof(Pool)));
        if (!pool) throw std::bad_alloc();
        pool->blockSize = 8 * c + 8;
        pool->blocksPerChunk = pool->blockSize > 4096 ? 1 : 4096 / pool->blockSize;
        g_table[c] = pool;
    }
    return pool;
}

// Adds a chunk of blocks to the pool's free list. When the system cannot
// give a chunk of the planned size, a single block is tried; when even that
// fails the request ends in std::bad_alloc, which the engine's entry points
// turn into an error of the evaluation.
void grow(Pool* pool) {
    if (pool->blocksPerChunk < kMaxBlocksPerChunk) pool->blocksPerChunk *= 2;
    size_t blocks = pool->blocksPerChunk;
    void* mem = std::malloc(sizeof(Chunk) + blocks * pool->blockSize);
    if (!mem) {
        blocks = 1;
        mem = std::malloc(sizeof(Chunk) + pool->blockSize);
        if (!mem) throw std::bad_alloc();
    }
    Chunk* chunk = static_cast<Chunk*>(mem);
    chunk->next = pool->chunks;
    chunk->blocks = blocks;
    pool->chunks = chunk;
    ++pool->chunkCount;
    ++g_stats.chunks;
    g_stats.totalBytes += blocks * pool->blockSize;
    g_stats.freeBytes += blocks * pool->blockSize;
    char* base = reinterpret_cast<char*>(chunk + 1);
    // Thread the blocks so that the first block of the chunk is handed out first.
    for (size_t i = blocks; i-- > 0;) {
        FreeBlock* b = reinterpret_cast<FreeBlock*>(base + i * pool->blockSize);
        b->next = pool->freeList;
        pool->freeList = b;
    }
}

}  // namespace

namespace znlsp_pool {

void* allocate(size_t bytes) {
    if (passthrough() || bytes > kMaxPooled) {
        void** raw = static_cast<void**>(std::malloc(bytes + sizeof(void*)));
        if (!raw) throw std::bad_alloc();
        raw[0] = nullptr;
        return raw + 1;
    }
    Pool* pool = poolFor(bytes);
    if (!pool->freeList) grow(pool);
    FreeBlock* b = pool->freeList;
    pool->freeList = b->next;
    g_stats.freeBytes -= pool->blockSize;
    void** header = reinterpret_cast<void**>(b);
    header[0] = pool;
    return header + 1;
}

void deallocate(void* block) {
    if (!block) return;
    void** header = static_cast<void**>(block) - 1;
    Pool* pool = static_cast<Pool*>(header[0]);
    if (!pool) {
        std::free(header);
        return;
    }
    FreeBlock* b = reinterpret_cast<FreeBlock*>(header);
    b->next = pool->freeList;
    pool->freeList = b;
    g_stats.freeBytes += pool->blockSize;
}

Stats stats() { return g_stats; }

size_t blockSizeFor(size_t bytes) { return 8 * classOf(bytes) + 8; }

bool passthrough() {
#ifdef ZNLSP_POOL_PASSTHROUGH
    return true;
#else
    return false;
#endif
}

size_t chunkCount(size_t bytes) {
    if (!g_table || bytes > kMaxPooled) return 0;
    Pool* pool = g_table[classOf(bytes)];
    return pool ? pool->chunkCount : 0;
}

size_t chunkBlocks(size_t bytes, size_t chunkIndex) {
    if (!g_table || bytes > kMaxPooled) return 0;
    Pool* pool = g_table[classOf(bytes)];
    if (!pool) return 0;
    // Chunks are linked newest first.
    size_t n = pool->chunkCount;
    if (chunkIndex >= n) return 0;
    Chunk* c = pool->chunks;
    for (size_t k = n - 1; k > chunkIndex; --k) c = c->next;
    return c->blocks;
}

}  // namespace znlsp_pool
