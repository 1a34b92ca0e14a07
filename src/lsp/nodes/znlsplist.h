// Lists: node-pointer arrays in slots of at most 1024 entries, shared
// copy-on-write storage, and list nodes.
//
// Design. A list is not a chain of cons cells: its elements sit in a
// node-pointer array held by a shared, counted storage object. To keep the
// common idioms linear, a list node is a *view* of its storage: a start
// position and an element count. So:
//  - CDR, NTH and the tail-returning built-ins make a new view over the same
//    storage in O(1) (no element is copied);
//  - the storage holds, besides the array of elements in order (the back
//    array), a front array of elements prepended later, stored in reverse.
//    Positions run from -(front length) to (back length - 1). A view that
//    starts at the storage's first position may claim the next position in
//    front: CONS onto such a list appends to the front array (amortised
//    O(1)) and makes a view one position wider. A second CONS onto the same
//    (older) list finds the front already claimed and copies instead. The
//    same holds at the back end for APPEND onto a list that ends where its
//    storage ends.
//  - elements at positions a view covers are never changed while the
//    storage is shared; changing an element in place needs the storage held
//    once (UpgradeOpenForWrite copies the view's elements otherwise).
// Every array keeps a directory of its slots, so element i is found in O(1)
// (slot i / 1024, entry i mod 1024); slots keep headroom so that appending
// is amortised O(1) without breaking the invariant that every slot with a
// successor holds exactly 1024 entries.
//
// A view also keeps its element 0 (a borrowed pointer, null when empty) and
// an "empty" flag in the node header: CAR, ASSOC's walk over the pairs and
// the truth test of every condition read them without going through the
// storage. Both are set when a view is made (CONS and APPEND know the first
// element; CDR and the other tails read it once from the storage) and kept
// by the in-place changes (insert_node, LxxCheckList). This is sound because
// the elements a view covers never change while the storage is shared, and
// a storage held once is changed only through its one view.
//
// In place. (setq l (cdr l)) and (setq l (cons x l)) in a compiled body,
// with l's view held by the variable alone, move that view itself
// (advanceInPlace, consInPlace) instead of making a new one while the old
// dies at once: nobody else can see the difference. The view's first
// element and empty flag are kept as CDR and CONS would set them.
//
// Costs: CAR O(1) with no storage access; CDR, NTH's tail and CONS onto a
// claimable front make one 48-byte view (CONS also one entry, a slot growth
// now and then); REVERSE and copies write each element once into exactly
// sized slots; ASSOC is a walk over the storage's runs with a loop per key
// kind. Freeing a list frees the lists inside it at once up to 32 levels;
// deeper ones wait in a queue, so any nesting frees in bounded C stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "znlspfunction.h"
#include "znlspnode.h"

constexpr uint64_t slot_max_array_count = 1024;

// One slot of a node-pointer array.
struct ZnLspNodePtrSlot {
    uint64_t curslot_array_size = 0;     // entries used
    ZnLspNode** pArray = nullptr;        // the entries (pool memory)
    ZnLspNodePtrSlot* pNextNodeArray = nullptr;
    uint32_t capacity = 0;               // entries allocated
};

class ZnLspNodePtrArray : public ZnLspMemObject {
public:
    ZnLspNodePtrArray() = default;
    ZnLspNodePtrArray(const ZnLspNodePtrArray&) = delete;
    ZnLspNodePtrArray& operator=(const ZnLspNodePtrArray&) = delete;
    // Frees the slots; the entries are NOT released (see FreeNodesArray).
    ~ZnLspNodePtrArray();

    static ZnLspNodePtrArray* alloc_me() { return new ZnLspNodePtrArray(); }
    // Releases every entry and frees the array.
    static void FreeNodesArray(ZnLspNodePtrArray* array);

    size_t arrayLength() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }

    // Borrowed element i; past the end asserts "index < arrayLength()" and
    // yields null.
    ZnLspNode* GetItem(size_t i) const {
        if (i >= m_length) return outOfRange();
        const ZnLspNodePtrSlot* s = (i < slot_max_array_count) ? &m_first : m_dir[i / slot_max_array_count];
        return s->pArray[i % slot_max_array_count];
    }
    // Borrowed element i < arrayLength(), unchecked: for callers that know
    // the index is inside (a list view inside its storage).
    ZnLspNode* itemAt(size_t i) const {
        if (i < slot_max_array_count) return m_first.pArray[i];
        return m_dir[i / slot_max_array_count]->pArray[i % slot_max_array_count];
    }
    // Stores entry i < arrayLength() (unchecked, nothing released).
    void setItemAt(size_t i, ZnLspNode* node) {
        if (i < slot_max_array_count) m_first.pArray[i] = node;
        else m_dir[i / slot_max_array_count]->pArray[i % slot_max_array_count] = node;
    }
    // Stores a reference without releasing the entry it overwrites.
    void SetItem(size_t i, ZnLspNode* node);

    // Append at the end (takes over the reference).
    void AddNode(ZnLspNode* node) {
        ZnLspNodePtrSlot* s = lastSlot();
        if (s->curslot_array_size < s->capacity) {
            s->pArray[s->curslot_array_size++] = node;
            ++m_length;
            return;
        }
        addNodeGrowing(node);
    }
    void insert(ZnLspNode* node) { AddNode(node); }
    // Insert before position i, shifting later entries.
    void insert(size_t i, ZnLspNode* node);
    // Insert further references to `count` entries of `array` from `from`.
    void insert(size_t i, const ZnLspNodePtrArray* array, size_t from, size_t count);
    // Append further references to another array's entries (from `from`).
    void append(const ZnLspNodePtrArray* array, size_t from = 0);
    // Room for n entries in a fresh array's first slot (up to a slot's
    // worth), so that n AddNode calls allocate once.
    void reserve(size_t n) {
        if (m_slots != 1 || m_first.capacity || !n) {
            reserveSlow(n);
            return;
        }
        // The common case, a fresh array: one allocation of exactly n entries.
        const uint32_t cap = uint32_t(n < slot_max_array_count ? n : slot_max_array_count);
        m_first.pArray = static_cast<ZnLspNode**>(znlsp_pool::allocate(size_t(cap) * sizeof(ZnLspNode*)));
        m_first.capacity = cap;
    }
    // Size a fresh array to n null entries (exact slots).
    void resize(size_t n);
    // Grow (null entries) or shrink (entries dropped without release) to n.
    void resize(size_t n, bool keep);
    // Drop the last entry without releasing it.
    void pop_back();
    void makeReverse() { if (m_length) makeReverse(0, m_length - 1); }
    void makeReverse(size_t from, size_t to);
    // Move `count` entries from `from` to `to` (ranges may overlap).
    void array_move(size_t to, size_t from, size_t count);
    // Copy further references of `count` entries of `src` into this array
    // at `to`, which must already hold room for them.
    void clone_from(size_t to, const ZnLspNodePtrArray* src, size_t from, size_t count);
    // A new array with the same elements (further references).
    ZnLspNodePtrArray* CloneAllNodePtrList() const;
    // Copies a list of 2 or 3 numbers into doubles.
    bool getPoint(double* point) const;

    // Slot introspection.
    size_t slotCount() const { return m_slots; }
    const ZnLspNodePtrSlot* slot(size_t k) const { return k == 0 ? &m_first : (k < m_slots ? m_dir[k] : nullptr); }

private:
    ZnLspNode* outOfRange() const;
    void reserveSlow(size_t n);
    // AddNode when the last slot is full: grows it or links a new one.
    void addNodeGrowing(ZnLspNode* node);
    ZnLspNodePtrSlot* slotAt(size_t k) { return k == 0 ? &m_first : m_dir[k]; }
    ZnLspNodePtrSlot* lastSlot() { return slotAt(m_slots - 1); }
    void growSlot(ZnLspNodePtrSlot* s, uint32_t needed, bool exact = false);
    ZnLspNodePtrSlot* pushSlot();
    void popSlot();

    ZnLspNodePtrSlot m_first;            // slot 0 lives in the array itself
    ZnLspNodePtrSlot** m_dir = nullptr;  // all slots, once there are two or more
    uint32_t m_slots = 1;
    uint32_t m_dirCap = 0;
    size_t m_length = 0;
};

// A singly linked sequence of nodes; each cell owns one reference.
struct ZnLspNodePtrList : public ZnLspMemObject {
    ZnLspNode* node = nullptr;
    ZnLspNodePtrList* next = nullptr;
    static void FreeNodes(ZnLspNodePtrList* list);
    ZnLspNodePtrList* CloneAllNodePtrList() const;
    ZnLspNodePtrList* Last(ZnLspNodePtrList*& prev);
};

// Shared storage of list elements (see the design note above).
class ZnLspListNodeMemory : public ZnLspShareMemoryObject {
public:
    // Takes over the array (and its references); null for no element.
    explicit ZnLspListNodeMemory(ZnLspNodePtrArray* back = nullptr) : m_back(back) {}

    // Returns this storage when held once, else a new storage (count 1) over
    // further references to the elements of [start, start + count), and
    // releases one reference of this storage.
    ZnLspListNodeMemory* UpgradeOpenForWrite(int64_t& start, uint64_t count);

    // Element at a storage position (front positions are negative).
    // `pos` must lie in [firstPos(), endPos()).
    ZnLspNode* at(int64_t pos) const {
        return pos >= 0 ? m_back->itemAt(size_t(pos)) : m_front->itemAt(size_t(-pos - 1));
    }

    // The elements of [start, start + count) as one array, when they lie in
    // the first slot of the back array (the common case of code and small
    // lists); null otherwise.
    ZnLspNode* const* span(int64_t start, uint64_t count) const {
        if (start < 0 || !m_back) return nullptr;
        const ZnLspNodePtrSlot* s0 = m_back->slot(0);
        return uint64_t(start) + count <= s0->curslot_array_size ? s0->pArray + start : nullptr;
    }
    // A run of elements stored one after the other from a back position:
    // sets `p` and returns its length (at most `max`).
    size_t runAt(int64_t pos, size_t max, ZnLspNode* const*& p) const {
        const ZnLspNodePtrSlot* s = m_back->slot(size_t(pos) / slot_max_array_count);
        size_t off = size_t(pos) % slot_max_array_count;
        p = s->pArray + off;
        size_t avail = s->curslot_array_size - off;
        return avail < max ? avail : max;
    }
    // The same for a front position: the run goes downwards in memory (the
    // front array holds its elements in reverse), from `p` to p[-(n-1)].
    size_t frontRunAt(int64_t pos, size_t max, ZnLspNode* const*& p) const {
        size_t f = size_t(-pos - 1);
        const ZnLspNodePtrSlot* s = m_front->slot(f / slot_max_array_count);
        size_t off = f % slot_max_array_count;
        p = s->pArray + off;
        return off + 1 < max ? off + 1 : max;
    }
    int64_t firstPos() const { return m_front ? -int64_t(m_front->arrayLength()) : 0; }
    int64_t endPos() const { return m_back ? int64_t(m_back->arrayLength()) : 0; }
    // Claims the position before `start` (when `start` is the first one) and
    // stores `node` there; false when another list claimed it first.
    bool claimFront(int64_t start, ZnLspNode* node) {
        if (m_pinned || start != firstPos()) return false;
        if (!m_front) m_front = ZnLspNodePtrArray::alloc_me();
        m_front->AddNode(node);
        return true;
    }
    // A pinned storage lets no list claim positions: its arrays never move.
    void pin() { m_pinned = true; }
    // Claims the position `end` (when it is the storage's end) for `node`.
    bool claimBack(int64_t end, ZnLspNode* node);
    void setAt(int64_t pos, ZnLspNode* node);

    ZnLspNodePtrArray* backArray() const { return m_back; }
    // Appends further references to another array's elements (storage held
    // once: asserts "m_ref_count == 1" otherwise and proceeds).
    void append(const ZnLspNodePtrArray* array);
    void insert(ZnLspNode* node);
    bool sort_str() { return true; }

protected:
    void OnFreeItem() override;

private:
    ZnLspNodePtrArray* m_back = nullptr;   // positions 0, 1, ...
    ZnLspNodePtrArray* m_front = nullptr;  // positions -1, -2, ... (reversed)
    bool m_pinned = false;
};

// A list value: a view of a storage (start position, element count). A view
// with no storage or no element is the empty list: false, TYPE "nil".
class ZnLspListNode : public ZnLspFunctionNode {
    ZNLSP_DECLARE_CLASS()
public:
    ZnLspListNode() : ZnLspFunctionNode(LSP_TYPE_LIST) { m_flags |= kEmptyList; }
    // Takes over one storage reference.
    ZnLspListNode(ZnLspListNodeMemory* storage, int64_t start, uint64_t count)
        : ZnLspFunctionNode(LSP_TYPE_LIST), m_mem(storage), m_start(int32_t(start)), m_count(uint32_t(count)),
          m_head(count ? storage->at(start) : nullptr) {
        if (!count) m_flags |= kEmptyList;
    }
    // The same, the first element already known (`head` is borrowed).
    ZnLspListNode(ZnLspListNodeMemory* storage, int64_t start, uint64_t count, ZnLspNode* head)
        : ZnLspFunctionNode(LSP_TYPE_LIST), m_mem(storage), m_start(int32_t(start)), m_count(uint32_t(count)),
          m_head(head) {
        if (!count) m_flags |= kEmptyList;
    }
    ~ZnLspListNode() override;

    size_t length() const { return m_count; }
    bool isEmptyList() const { return m_count == 0; }
    // Borrowed element i (null past the end).
    ZnLspNode* item(size_t i) const { return i < m_count ? m_mem->at(m_start + int64_t(i)) : nullptr; }
    ZnLspNode* first() const { return m_head; }
    // Borrowed first element (null for the empty list), kept in the view:
    // CAR and the look-ups read it without going through the storage.
    ZnLspNode* head() const { return m_head; }
    ZnLspNode* lastItem() const { return m_count ? item(m_count - 1) : nullptr; }
    // Whether the list ends in dot and cdr.
    bool isDotted() const { return m_count >= 3 && item(m_count - 2)->IsDot(); }
    ZnLspListNodeMemory* storage() const { return m_mem; }
    // Visits the elements in order, run by run; `visit(node)` returns false
    // to stop. Returns the index at which it stopped (the length when it
    // did not).
    template <class F>
    size_t scan(F&& visit) const {
        size_t i = 0;
        int64_t pos = m_start;
        while (i < m_count) {
            ZnLspNode* const* p;
            if (pos < 0) {
                size_t k = m_mem->frontRunAt(pos, m_count - i, p);
                for (size_t j = 0; j < k; ++j)
                    if (!visit(*(p - j))) return i + j;
                i += k;
                pos += int64_t(k);
                continue;
            }
            size_t k = m_mem->runAt(pos, m_count - i, p);
            for (size_t j = 0; j < k; ++j)
                if (!visit(p[j])) return i + j;
            i += k;
            pos += int64_t(k);
        }
        return i;
    }
    // The elements as one array when they are stored contiguously, else null.
    ZnLspNode* const* elements() const {
        if (m_elems) return m_elems;
        return m_mem ? m_mem->span(m_start, m_count) : nullptr;
    }
    // Fixes the storage (no list may claim positions beside it any more) and
    // remembers where the elements are, for lists evaluated as code.
    void pinElements();
    int64_t start() const { return m_start; }

    // A new list of the elements from index `from` on sharing this storage;
    // the shared nil when nothing remains.
    ZnLspNode* tailFrom(size_t from) const {
        if (from >= m_count) return quickCreateNilNode();
        m_mem->AddRef();
        return new ZnLspListNode(m_mem, m_start + int64_t(from), m_count - from);
    }
    // CDR and CONS done to this view itself, for a view held once (see
    // "In place" in the note above). False, changing nothing, when the
    // view is not a plain one (positions, pinned elements), when CDR would
    // not give a view (fewer than two elements, a dotted pair) or CONS
    // could not claim the front; the caller then takes the general way.
    bool advanceInPlace() {
        if (m_elems || (m_flags & kHasPos) || m_count < 2 || (m_count == 3 && item(1)->IsDot())) return false;
        ++m_start;
        --m_count;
        m_head = m_mem->at(m_start);
        return true;
    }
    bool consInPlace(ZnLspNode* node) {
        if (m_elems || (m_flags & kHasPos) || !m_count || viewOfThisStorage(node) || !m_mem->claimFront(m_start, node))
            return false;
        node->AddRef();
        --m_start;
        ++m_count;
        m_head = node;
        return true;
    }
    // A new list of `count` elements from `from`, sharing this storage.
    ZnLspNode* subList(size_t from, size_t count) const;
    // A new list: `node` (taken over) followed by this list's elements.
    ZnLspNode* consFront(ZnLspNode* node) const {
        if (m_count && !viewOfThisStorage(node) && m_mem->claimFront(m_start, node)) {
            m_mem->AddRef();
            return new ZnLspListNode(m_mem, m_start - 1, m_count + 1, node);
        }
        return consCopy(node);
    }
    // A new list: this list's elements followed by further references to
    // `other`'s elements (which may be dotted).
    ZnLspNode* appendList(const ZnLspListNode* other) const;
    // A new array holding further references to the elements.
    ZnLspNodePtrArray* copyElements(size_t from = 0, size_t count = SIZE_MAX) const;

    const char* typeName() const override;
    void appendValueText(std::string& out, bool quoted) const override;
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;
    ZnLspNode* regainSymbolPtr(ZnLspBoard& board) const override;
    bool isCanExport(ZnLspErrorObjectNode* err) const override;
    ZnLspNode* eval(ZnLspEnv& env, ZnLspErrorObjectNode& err) override;
    ZnLspNode* Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) override;
    bool operator==(const ZnLspListNode& other) const;

    // In-place changes: the storage is made private first.
    bool insert_node(ZnLspNode* node, ZnLspErrorObjectNode& err);
    bool append_List(const ZnLspListNode* list, ZnLspErrorObjectNode& err);
    bool sort_str_List(ZnLspErrorObjectNode& err) { return true; }
    // Makes the dotted form canonical (see LxxCheckArray); 0 or 4131.
    bool LxxCheckList(int& err);
    // Writes this list's position into each element's second record.
    void reCalLineCol();

private:
    // Whether `node` is a list over this list's own storage: stored in that
    // storage it would hold itself (a cycle no count ever frees), so CONS
    // copies instead. A list reaching the storage only through a nested
    // list, as in (cons (list v) v), is not caught here.
    bool viewOfThisStorage(const ZnLspNode* node) const {
        return node->type() == LSP_TYPE_LIST && static_cast<const ZnLspListNode*>(node)->m_mem == m_mem;
    }
    void makeWritable();
    // consFront when the front position is taken: a copy.
    ZnLspNode* consCopy(ZnLspNode* node) const;

    // Positions and counts fit 32 bits: a list of 2^31 elements would need
    // 16 GB of element pointers alone.
    ZnLspListNodeMemory* m_mem = nullptr;
    int32_t m_start = 0;
    uint32_t m_count = 0;
    ZnLspNode* const* m_elems = nullptr;   // set by pinElements()
    ZnLspNode* m_head = nullptr;           // element 0 (borrowed), null when empty
};

// Checks and normalises a list's elements held in an array: a dot at the
// start or anywhere but the last-but-one place is 4131; a trailing dot with a
// false cdr is dropped ((a . nil) -> (a)); a cdr that is a non-empty list is
// spliced in ((a . (b c)) -> (a b c), (a . (b . c)) -> (a b . c)). Returns 0
// or 4131.
int LxxCheckArray(ZnLspNodePtrArray* array);

// Borrowed view of a node as a list: null for anything else.
inline const ZnLspListNode* asList(const ZnLspNode* node) {
    return node && node->type() == LSP_TYPE_LIST ? static_cast<const ZnLspListNode*>(node) : nullptr;
}

// CAR and CDR of a value, as the built-ins give them: a new reference, nil
// for nil and the empty list, or null when the value is not a list (the
// caller reports it as TE_CONSP). The CDR of a dotted pair is its cdr atom;
// any other CDR is a view of the same storage.
inline ZnLspNode* znCarOf(const ZnLspNode* node) {
    if (node->IsLspFalse()) return ZnLspNode::quickCreateNilNode();
    if (node->type() != LSP_TYPE_LIST) return nullptr;
    return static_cast<const ZnLspListNode*>(node)->head()->AddRef();
}
inline ZnLspNode* znCdrOf(const ZnLspNode* node) {
    if (node->IsLspFalse()) return ZnLspNode::quickCreateNilNode();
    if (node->type() != LSP_TYPE_LIST) return nullptr;
    const auto* l = static_cast<const ZnLspListNode*>(node);
    size_t n = l->length();
    if (n == 3 && l->item(1)->IsDot()) return l->item(2)->AddRef();
    return l->tailFrom(1);
}
