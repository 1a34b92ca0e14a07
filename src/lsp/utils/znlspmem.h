// Memory of the engine: the size-class pool behind every node, node-pointer
// slot and shared payload, and the reference-counted base of shared payloads.
//
// Design. Nodes, list slots and payloads are small and made and freed at a
// high rate, so they come from per-size free lists rather than malloc. A
// request of n bytes is served from size class c = (n + 7) / 8 (at least 1),
// whose blocks are exactly 8*c bytes: there is no header word in a block.
// The caller names the size again when it frees (sized release): objects
// through the sized operator delete, which C++ calls with the size of the
// object's own class (every pooled class with subclasses has a virtual
// destructor), raw blocks through deallocate(block, bytes) with the size
// they were allocated with. So a 24-byte number node costs 24 bytes.
//
// Cost: allocate and deallocate are a class computation (one shift), a
// table load and a pointer pop or push; growing a class mallocs one chunk.
// Each class keeps a LIFO free list; when it is empty, blocks are cut one by
// one from the class's newest chunk (so a chunk's pages are touched only as
// they are used), and a new chunk is taken when that is used up. Chunk
// block counts double from 2 * (4096 / block size) up to 4096 blocks.
// Chunks are never returned to the system while the module is loaded.
//
// Invariants: a block is freed with the size it was allocated with (the
// class, not the exact size, must agree); requests above kMaxPooled, and
// every request in the ZNLSP_POOL_PASSTHROUGH builds, go straight to malloc
// and free. Nothing here takes a lock: the engine runs on the host's main
// thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace znlsp_pool {
// Largest request the size classes serve; larger requests go to malloc.
constexpr size_t kMaxPooled = 32752;
constexpr size_t kClassCount = kMaxPooled / 8 + 1;

// The free lists, one per class, inline so that the common allocation and
// release are a few instructions at the call site.
struct FreeBlock {
    FreeBlock* next;
};
extern FreeBlock* g_freeLists[kClassCount];
// The unused rest of each class's newest chunk.
struct BumpRange {
    char* next;
    char* end;
};
extern BumpRange g_bump[kClassCount];
extern size_t g_freeBytes;
inline size_t classOf(size_t bytes) { return bytes ? (bytes + 7) >> 3 : 1; }
// Refills an empty class (or serves a request the classes do not take).
void* allocateSlow(size_t bytes);
void deallocateLarge(void* block);

inline void* allocate(size_t bytes) {
#ifndef ZNLSP_POOL_PASSTHROUGH
    if (bytes <= kMaxPooled) {
        size_t c = classOf(bytes);
        if (FreeBlock* b = g_freeLists[c]) {
            g_freeLists[c] = b->next;
            g_freeBytes -= c << 3;
            return b;
        }
        BumpRange& r = g_bump[c];
        if (r.next != r.end) {
            void* p = r.next;
            r.next += c << 3;
            g_freeBytes -= c << 3;
            return p;
        }
    }
#endif
    return allocateSlow(bytes);
}

// Frees a block of allocate(bytes); null is ignored.
inline void deallocate(void* block, size_t bytes) {
    if (!block) return;
#ifndef ZNLSP_POOL_PASSTHROUGH
    if (bytes <= kMaxPooled) {
        size_t c = classOf(bytes);
        FreeBlock* b = static_cast<FreeBlock*>(block);
        b->next = g_freeLists[c];
        g_freeLists[c] = b;
        g_freeBytes += c << 3;
        return;
    }
#endif
    deallocateLarge(block);
}
// Introspection for tests: block size of the class serving `bytes`, and the
// chunk sizes (in blocks) the class has allocated so far.
size_t blockSizeFor(size_t bytes);
size_t chunkCount(size_t bytes);
size_t chunkBlocks(size_t bytes, size_t chunkIndex);
// Figures of all size classes together: chunks taken from the system,
// their bytes, and the bytes of blocks on the free lists (the rest is in
// use). Requests served by malloc are not counted.
struct Stats {
    size_t chunks = 0;
    size_t totalBytes = 0;
    size_t freeBytes = 0;
};
Stats stats();
// True in builds that serve every request from malloc, so that the leak
// checker of the sanitizer builds sees each node (ZNLSP_POOL_PASSTHROUGH).
bool passthrough();
}  // namespace znlsp_pool

// Allocation base of every engine object made in numbers. Only the sized
// form of delete exists, so that every release names its size.
class ZnLspMemObject {
public:
    static void* operator new(size_t bytes) { return znlsp_pool::allocate(bytes); }
    static void operator delete(void* block, size_t bytes) { znlsp_pool::deallocate(block, bytes); }
};

// Base of payloads shared by several nodes (list storage, file, entity and
// selection-set data, boards). Counted from 1; the last Release runs
// OnFreeItem and deletes the object.
class ZnLspShareMemoryObject : public ZnLspMemObject {
public:
    ZnLspShareMemoryObject() = default;
    ZnLspShareMemoryObject(const ZnLspShareMemoryObject&) = delete;
    ZnLspShareMemoryObject& operator=(const ZnLspShareMemoryObject&) = delete;
    virtual ~ZnLspShareMemoryObject() = default;

    void AddRef() { ++m_ref_count; }
    void Release() {
        if (--m_ref_count == 0) {
            OnFreeItem();
            delete this;
        }
    }
    uint32_t refCount() const { return m_ref_count; }

protected:
    virtual void OnFreeItem() {}
    uint32_t m_ref_count = 1;
};
