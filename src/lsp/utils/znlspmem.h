// Memory of the engine: the size-class pool behind every node, node-pointer
// slot and shared payload, and the reference-counted base of shared payloads.
//
// A request of n bytes is served from size class c = (n + 15) / 8, whose
// blocks are 8*c + 8 bytes: one header word naming the owning pool, then the
// caller's room. Each class keeps a LIFO free list and grows by chunks whose
// block count doubles from 4096 / block size up to 4096 blocks. Chunks are
// never returned to the system while the module is loaded. Nothing here
// takes a lock: the engine runs on the host's main thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace znlsp_pool {
// Largest request the size classes serve; larger requests go to malloc
// behind a header word of null.
constexpr size_t kMaxPooled = 32752;
void* allocate(size_t bytes);
void deallocate(void* block);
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

// Allocation base of every engine object made in numbers.
class ZnLspMemObject {
public:
    static void* operator new(size_t bytes) { return znlsp_pool::allocate(bytes); }
    static void operator delete(void* block) { znlsp_pool::deallocate(block); }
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
