// Node-pointer arrays, list storage and list nodes (see znlsplist.h for the
// design).
#include "znlsplist.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "jdads.h"
#include "znlsperror.h"

// --- Node-pointer arrays ---------------------------------------------------------

namespace {
// The pool takes the block size on deallocation, so freeEntries must be given the same count the
// block was allocated with, which is why slots keep their capacity.
ZnLspNode** allocEntries(uint32_t n) {
    return static_cast<ZnLspNode**>(znlsp_pool::allocate(size_t(n) * sizeof(ZnLspNode*)));
}
void freeEntries(ZnLspNode** p, uint32_t n) { znlsp_pool::deallocate(p, size_t(n) * sizeof(ZnLspNode*)); }
}  // namespace

// Only the entry blocks and the directory are freed; no element is released (FreeNodesArray does
// that first). Slot 0 is the member m_first, so only later slots go back to the pool.
ZnLspNodePtrArray::~ZnLspNodePtrArray() {
    for (size_t k = 0; k < m_slots; ++k) {
        ZnLspNodePtrSlot* s = slotAt(k);
        if (s->pArray) freeEntries(s->pArray, s->capacity);
        if (k > 0) znlsp_pool::deallocate(s, sizeof(ZnLspNodePtrSlot));
    }
    if (m_dir) znlsp_pool::deallocate(m_dir, size_t(m_dirCap) * sizeof(void*));
}

void ZnLspNodePtrArray::FreeNodesArray(ZnLspNodePtrArray* array) {
    if (!array) return;
    for (size_t k = 0; k < array->m_slots; ++k) {
        ZnLspNodePtrSlot* s = array->slotAt(k);
        for (uint64_t j = 0; j < s->curslot_array_size; ++j) ZnLspNode::FreeNodeItem(s->pArray[j]);
    }
    delete array;
}

ZnLspNode* ZnLspNodePtrArray::outOfRange() const {
    JdAssert("index < arrayLength()", __FILE__, __LINE__);
    return nullptr;
}

// Element i lives in slot i / slot_max_array_count at offset i % slot_max_array_count. The
// previous element is overwritten, not released; an index past the length is reported and nothing
// is stored.
void ZnLspNodePtrArray::SetItem(size_t i, ZnLspNode* node) {
    if (i >= m_length) {
        outOfRange();
        return;
    }
    ZnLspNodePtrSlot* s = slotAt(i / slot_max_array_count);
    s->pArray[i % slot_max_array_count] = node;
}

// A slot that has no entries yet and is sized for a known count (resize,
// reserve) gets exactly that many: pairs and short lists of code and data
// carry no headroom. Appending doubles from there.
void ZnLspNodePtrArray::growSlot(ZnLspNodePtrSlot* s, uint32_t needed, bool exact) {
    if (needed <= s->capacity) return;
    // A first exact sizing for 3 gives capacity 3; appending past that gives max(4, 6) = 6; a
    // first non-exact sizing gives 4. The cap keeps a slot within slot_max_array_count.
    uint32_t cap = exact && s->capacity == 0 ? needed : std::max<uint32_t>(4, s->capacity * 2);
    cap = std::max(cap, needed);
    cap = std::min<uint32_t>(cap, slot_max_array_count);
    ZnLspNode** p = allocEntries(cap);
    // Only the used entries are copied; the rest of the new block is left as it comes from the
    // pool.
    if (s->curslot_array_size) std::memcpy(p, s->pArray, s->curslot_array_size * sizeof(ZnLspNode*));
    if (s->pArray) freeEntries(s->pArray, s->capacity);
    s->pArray = p;
    s->capacity = cap;
}

// Links a new empty slot after the last one.
ZnLspNodePtrSlot* ZnLspNodePtrArray::pushSlot() {
    // Slots fill completely before the next is linked, which is what keeps the i /
    // slot_max_array_count lookup right.
    JD_ASSERT(lastSlot()->curslot_array_size == slot_max_array_count);
    if (m_slots + 1 > m_dirCap) {
        uint32_t cap = std::max<uint32_t>(8, m_dirCap * 2);
        auto** dir = static_cast<ZnLspNodePtrSlot**>(znlsp_pool::allocate(size_t(cap) * sizeof(void*)));
        if (m_dir) std::memcpy(dir, m_dir, size_t(m_slots) * sizeof(void*));
        else dir[0] = &m_first;
        if (m_dir) znlsp_pool::deallocate(m_dir, size_t(m_dirCap) * sizeof(void*));
        m_dir = dir;
        m_dirCap = cap;
    }
    void* mem = znlsp_pool::allocate(sizeof(ZnLspNodePtrSlot));
    auto* s = new (mem) ZnLspNodePtrSlot();
    lastSlot()->pNextNodeArray = s;
    m_dir[m_slots++] = s;
    return s;
}

// Unlinks and frees the last slot (never slot 0).
void ZnLspNodePtrArray::popSlot() {
    // Slot 0 is a member and is never freed; the slot before the popped one becomes last and loses
    // its link.
    if (m_slots <= 1) return;
    ZnLspNodePtrSlot* s = m_dir[--m_slots];
    if (s->pArray) freeEntries(s->pArray, s->capacity);
    znlsp_pool::deallocate(s, sizeof(ZnLspNodePtrSlot));
    lastSlot()->pNextNodeArray = nullptr;
}

void ZnLspNodePtrArray::addNodeGrowing(ZnLspNode* node) {
    ZnLspNodePtrSlot* s = lastSlot();
    if (s->curslot_array_size == slot_max_array_count) {
        s = pushSlot();
    }
    // Growth is by growSlot's doubling, and a new slot starts empty with no block, so its first
    // append allocates 4 entries.
    if (s->curslot_array_size == s->capacity) growSlot(s, uint32_t(s->curslot_array_size + 1));
    s->pArray[s->curslot_array_size++] = node;
    ++m_length;
}

void ZnLspNodePtrArray::insert(size_t i, ZnLspNode* node) {
    // An index past the end clamps to an append.
    if (i > m_length) i = m_length;
    // A null is appended to make room, then elements from i up are shifted one place from the
    // back, so none is read after being overwritten; the node's reference is taken over.
    AddNode(nullptr);
    for (size_t k = m_length - 1; k > i; --k) SetItem(k, GetItem(k - 1));
    SetItem(i, node);
}

void ZnLspNodePtrArray::insert(size_t i, const ZnLspNodePtrArray* array, size_t from, size_t count) {
    if (!array || from >= array->arrayLength()) return;
    // The count is clamped to what the source holds from `from`: source length 5, from 3, count 10
    // gives 2.
    count = std::min(count, array->arrayLength() - from);
    if (i > m_length) i = m_length;
    size_t oldLen = m_length;
    for (size_t k = 0; k < count; ++k) AddNode(nullptr);
    // The moved places keep their old pointers until overwritten by the new references just below,
    // so no element is released or doubled.
    array_move(i + count, i, oldLen - i);
    for (size_t k = 0; k < count; ++k) SetItem(i + k, array->GetItem(from + k)->AddRef());
}

void ZnLspNodePtrArray::append(const ZnLspNodePtrArray* array, size_t from) {
    if (!array) return;
    for (size_t k = from; k < array->arrayLength(); ++k) AddNode(array->GetItem(k)->AddRef());
}

void ZnLspNodePtrArray::reserveSlow(size_t n) {
    // Presizing happens only while a single slot exists, and exactly, so a list whose length is
    // known carries no headroom.
    if (m_slots == 1) growSlot(&m_first, uint32_t(std::min<size_t>(n, slot_max_array_count)), true);
}

void ZnLspNodePtrArray::resize(size_t n) { resize(n, true); }

// Shrinking drops elements without releasing them; growing fills each slot up to full with nulls
// before linking the next, sizing each block exactly.
void ZnLspNodePtrArray::resize(size_t n, bool) {
    while (m_length > n) pop_back();
    while (m_length < n) {
        ZnLspNodePtrSlot* s = lastSlot();
        if (s->curslot_array_size == slot_max_array_count) s = pushSlot();
        size_t room = slot_max_array_count - s->curslot_array_size;
        size_t take = std::min(room, n - m_length);
        growSlot(s, uint32_t(s->curslot_array_size + take), true);
        std::memset(s->pArray + s->curslot_array_size, 0, take * sizeof(ZnLspNode*));
        s->curslot_array_size += take;
        m_length += take;
    }
}

// The element is dropped without release; a slot left empty is unlinked, except slot 0.
void ZnLspNodePtrArray::pop_back() {
    if (!m_length) return;
    ZnLspNodePtrSlot* s = lastSlot();
    --s->curslot_array_size;
    --m_length;
    if (s->curslot_array_size == 0) popSlot();
}

void ZnLspNodePtrArray::makeReverse(size_t from, size_t to) {
    // `to` clamps to the last index: from 0, to 99 on length 4 gives to 3, swapping places 0 and
    // 3, then 1 and 2.
    if (to >= m_length) to = m_length ? m_length - 1 : 0;
    while (from < to) {
        ZnLspNode* a = GetItem(from);
        SetItem(from, GetItem(to));
        SetItem(to, a);
        ++from;
        --to;
    }
}

void ZnLspNodePtrArray::array_move(size_t to, size_t from, size_t count) {
    if (to == from || !count) return;
    // Moving up copies from the back and moving down from the front, so overlapping ranges read
    // each place before it is overwritten. References are not touched: the vacated places still
    // hold their old pointers.
    if (to > from) {
        for (size_t k = count; k-- > 0;) SetItem(to + k, GetItem(from + k));
    } else {
        for (size_t k = 0; k < count; ++k) SetItem(to + k, GetItem(from + k));
    }
}

void ZnLspNodePtrArray::clone_from(size_t to, const ZnLspNodePtrArray* src, size_t from, size_t count) {
    // Each copied element gets a reference of its own; what the target places held is overwritten,
    // not released.
    for (size_t k = 0; k < count; ++k) SetItem(to + k, src->GetItem(from + k)->AddRef());
}

ZnLspNodePtrArray* ZnLspNodePtrArray::CloneAllNodePtrList() const {
    ZnLspNodePtrArray* copy = alloc_me();
    // The copy gets the same length, and both fill slots to slot_max_array_count before the next,
    // so slot k of each holds the same elements, which the slot-by-slot copy relies on.
    copy->resize(m_length);
    for (size_t k = 0; k < m_slots; ++k) {
        const ZnLspNodePtrSlot* s = slot(k);
        ZnLspNodePtrSlot* d = copy->slotAt(k);
        for (uint64_t j = 0; j < s->curslot_array_size; ++j) d->pArray[j] = s->pArray[j]->AddRef();
    }
    return copy;
}

bool ZnLspNodePtrArray::getPoint(double* point) const {
    if (m_length != 2 && m_length != 3) return false;
    // A 2D point gets z = 0; `point` is written only once every element is a number, so on failure
    // it is unchanged.
    double tmp[3] = {0, 0, 0};
    for (size_t i = 0; i < m_length; ++i) {
        if (!GetItem(i)->isNumberp(tmp[i], nullptr)) return false;
    }
    for (int i = 0; i < 3; ++i) point[i] = tmp[i];
    return true;
}

// --- Node-pointer lists ---------------------------------------------------------------

void ZnLspNodePtrList::FreeNodes(ZnLspNodePtrList* list) {
    // Each cell is deleted after its node is released; the next link is read first because the
    // cell is gone after delete.
    while (list) {
        ZnLspNodePtrList* next = list->next;
        ZnLspNode::FreeNodeItem(list->node);
        delete list;
        list = next;
    }
}

ZnLspNodePtrList* ZnLspNodePtrList::CloneAllNodePtrList() const {
    ZnLspNodePtrList* head = nullptr;
    ZnLspNodePtrList** tail = &head;
    for (const ZnLspNodePtrList* c = this; c; c = c->next) {
        auto* cell = new ZnLspNodePtrList();
        // Null nodes stay null; the tail pointer appends each cell in order without a second walk.
        cell->node = c->node ? c->node->AddRef() : nullptr;
        *tail = cell;
        tail = &cell->next;
    }
    return head;
}

ZnLspNodePtrList* ZnLspNodePtrList::Last(ZnLspNodePtrList*& prev) {
    // `prev` stays null when this cell is the last.
    prev = nullptr;
    ZnLspNodePtrList* c = this;
    while (c->next) {
        prev = c;
        c = c->next;
    }
    return c;
}

// --- Storage ---------------------------------------------------------------------------

namespace {
// A list freed while another list is being freed is freed at once (a
// recursion) up to kFreeDepth levels of nesting; deeper ones wait in
// g_pendingLists, so that freeing any nesting depth takes a bounded amount
// of C stack while the common shallow data costs no queueing.
constexpr int kFreeDepth = 32;
std::vector<ZnLspNode*> g_pendingLists;
bool g_draining = false;
int g_freeDepth = 0;

void releaseElements(ZnLspNodePtrArray* a) {
    if (!a) return;
    // Releasing a list whose reference is the last one frees it, and that recursion is what the
    // depth limit bounds; lists held elsewhere only lose a reference, so they are released at once
    // even past the limit.
    const bool defer = g_freeDepth >= kFreeDepth;
    for (size_t k = 0; k < a->slotCount(); ++k) {
        const ZnLspNodePtrSlot* s = a->slot(k);
        for (uint64_t j = 0; j < s->curslot_array_size; ++j) {
            ZnLspNode* e = s->pArray[j];
            if (!e) continue;
            if (defer && e->type() == LSP_TYPE_LIST && e->refCount() == 1) g_pendingLists.push_back(e);
            else e->Release();
        }
    }
    delete a;
}
}  // namespace

void ZnLspListNodeMemory::OnFreeItem() {
    ZnLspNodePtrArray* back = m_back;
    ZnLspNodePtrArray* front = m_front;
    // The members are cleared before releasing, so nothing reached through this storage during the
    // release sees the arrays being freed.
    m_back = m_front = nullptr;
    ++g_freeDepth;
    releaseElements(back);
    releaseElements(front);
    --g_freeDepth;
    // Only the outermost free (depth back to 0, not already draining) drains the queue. Each
    // queued list frees at depth 1 and may queue deeper ones, which the loop picks up; g_draining
    // keeps those frees from starting a drain of their own.
    if (g_draining || g_freeDepth) return;
    g_draining = true;
    while (!g_pendingLists.empty()) {
        ZnLspNode* n = g_pendingLists.back();
        g_pendingLists.pop_back();
        n->Release();
    }
    g_draining = false;
}

ZnLspListNodeMemory* ZnLspListNodeMemory::UpgradeOpenForWrite(int64_t& start, uint64_t count) {
    // Copy on write: a sole holder keeps the storage as it is.
    if (m_ref_count < 2) return this;
    ZnLspNodePtrArray* copy = ZnLspNodePtrArray::alloc_me();
    copy->resize(count);
    // A shared storage is replaced by one holding only this view's elements, each with a new
    // reference; a view at start -2, count 3 becomes positions 0 to 2 of the new storage, with
    // start 0.
    for (uint64_t k = 0; k < count; ++k) copy->SetItem(k, at(start + int64_t(k))->AddRef());
    Release();
    start = 0;
    return new ZnLspListNodeMemory(copy);
}

bool ZnLspListNodeMemory::claimBack(int64_t end, ZnLspNode* node) {
    // A claim succeeds only at the storage's current end, so two views sharing a storage cannot
    // both extend it: the second finds the end moved. On failure the node's reference stays with
    // the caller.
    if (m_pinned || end != endPos()) return false;
    if (!m_back) m_back = ZnLspNodePtrArray::alloc_me();
    m_back->AddNode(node);
    return true;
}

void ZnLspListNodeMemory::setAt(int64_t pos, ZnLspNode* node) {
    // Non-negative positions are in m_back; negative ones run backwards through m_front: -1 is
    // m_front[0], -2 is m_front[1].
    if (pos >= 0) m_back->SetItem(size_t(pos), node);
    else m_front->SetItem(size_t(-pos - 1), node);
}

// A pinned storage (code) never grows: a list remembers where its elements
// are. Growing it is a caller's fault, refused with an assertion.
void ZnLspListNodeMemory::append(const ZnLspNodePtrArray* array) {
    // A shared storage is reported but still appended to.
    if (m_ref_count != 1) JdAssert("m_ref_count == 1", __FILE__, __LINE__);
    if (m_pinned) {
        JdAssert("!m_pinned", __FILE__, __LINE__);
        return;
    }
    if (!m_back) m_back = ZnLspNodePtrArray::alloc_me();
    m_back->append(array);
}

void ZnLspListNodeMemory::insert(ZnLspNode* node) {
    if (m_pinned) {
        JdAssert("!m_pinned", __FILE__, __LINE__);
        // The node cannot be stored, so its taken-over reference is released here.
        ZnLspNode::FreeNodeItem(node);
        return;
    }
    if (!m_back) m_back = ZnLspNodePtrArray::alloc_me();
    m_back->AddNode(node);
}

// --- List nodes ------------------------------------------------------------------------

ZnLspListNode::~ZnLspListNode() {
    if (m_mem) m_mem->Release();
}

// An empty list names its type "nil".
const char* ZnLspListNode::typeName() const { return m_count ? "LIST" : "nil"; }

namespace {
// The printer's output, staged in a local buffer so that the parentheses,
// spaces and short atoms of a long list cost a store each rather than a
// string append; flushed before a node prints itself into the string.
class TextSink {
public:
    explicit TextSink(std::string& out) : m_out(out) {}
    ~TextSink() { flush(); }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    void put(char c) {
        // A full buffer is written out before the next character.
        if (m_n == sizeof m_buf) flush();
        m_buf[m_n++] = c;
    }
    void put(const char* p, size_t n) {
        // Text that does not fit in the rest of the buffer goes through putLong.
        if (n > sizeof m_buf - m_n) {
            putLong(p, n);
            return;
        }
        // Atoms are short: a loop beats a call of memcpy.
        char* d = m_buf + m_n;
        for (size_t i = 0; i < n; ++i) d[i] = p[i];
        m_n += n;
    }
    // The string itself, everything staged written to it.
    std::string& direct() {
        flush();
        return m_out;
    }

private:
    void flush() {
        m_out.append(m_buf, m_n);
        m_n = 0;
    }
    [[gnu::noinline]] void putLong(const char* p, size_t n) {
        flush();
        // Text longer than the whole buffer goes straight to the string; otherwise it starts a
        // fresh buffer. With 500 of 512 bytes staged, 20 bytes flush the 500 and are then staged.
        if (n > sizeof m_buf) {
            m_out.append(p, n);
            return;
        }
        std::memcpy(m_buf, p, n);
        m_n = n;
    }
    std::string& m_out;
    size_t m_n = 0;
    char m_buf[512];
};

// An element that is not a non-empty list: integers, strings and symbols
// (the bulk of printed data) directly, every other kind by its own printer.
void putAtom(TextSink& sink, const ZnLspNode* e, bool quoted) {
    // Room for any 64-bit integer with its sign.
    char digits[24];
    switch (e->type()) {
    case LSP_TYPE_SHORT: {
        auto r = std::to_chars(digits, digits + sizeof digits, static_cast<const ZnLspShortNode*>(e)->value());
        sink.put(digits, size_t(r.ptr - digits));
        return;
    }
    case LSP_TYPE_LONG: {
        auto r = std::to_chars(digits, digits + sizeof digits, static_cast<const ZnLspLongNode*>(e)->Int64Value());
        sink.put(digits, size_t(r.ptr - digits));
        return;
    }
    case LSP_TYPE_STRING: {
        const ZnLspString& text = static_cast<const ZnLspStringNode*>(e)->text();
        if (!quoted) {
            sink.put(text.c_str(), text.length());
            return;
        }
        // A string that needs escaping leaves the switch and is printed by its own node.
        if (!znNeedsEscape(text.c_str(), text.length())) {
            sink.put('"');
            sink.put(text.c_str(), text.length());
            sink.put('"');
            return;
        }
        break;
    }
    case LSP_TYPE_SYMBOL: {
        const ZnLspString& name = static_cast<const ZnLspSymbolNode*>(e)->SymbolName();
        sink.put(name.c_str(), name.length());
        return;
    }
    default: break;
    }
    e->appendValueText(sink.direct(), quoted);
}
}  // namespace

// Printed without recursion, so that any nesting depth prints.
void ZnLspListNode::appendValueText(std::string& out, bool quoted) const {
    struct Frame {
        const ZnLspListNode* list;
        size_t next;
    };
    // Each frame is a list being printed and the index of its next element; a nested non-empty
    // list opens a frame instead of a call. For (1 (2 3)): "(", "1", " (", frame for (2 3) prints
    // "2 3" and ")", then the outer frame prints ")".
    std::vector<Frame> stack;
    TextSink sink(out);
    sink.put('(');
    stack.push_back({this, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const ZnLspListNode* l = f.list;
        if (f.next == l->m_count) {
            sink.put(')');
            stack.pop_back();
            continue;
        }
        if (f.next) sink.put(' ');
        // Element 0 is the cached head; the others are read from the storage at m_start plus the
        // index.
        const ZnLspNode* e = f.next ? l->m_mem->at(l->m_start + int64_t(f.next)) : l->m_head;
        ++f.next;
        // An empty nested list is printed by putAtom through its own printer.
        if (e->type() == LSP_TYPE_LIST && static_cast<const ZnLspListNode*>(e)->m_count) {
            sink.put('(');
            stack.push_back({static_cast<const ZnLspListNode*>(e), 0});
        } else {
            putAtom(sink, e, quoted);
        }
    }
}

ZnLspNode* ZnLspListNode::subList(size_t from, size_t count) const {
    // An index past the end or a zero count gives nil; otherwise the count is clamped to what
    // remains.
    if (from >= m_count || !count) return quickCreateNilNode();
    count = std::min<uint64_t>(count, m_count - from);
    // The sublist shares the storage: no element is copied, only the storage gets another
    // reference.
    m_mem->AddRef();
    return new ZnLspListNode(m_mem, m_start + int64_t(from), count);
}

ZnLspNode* ZnLspListNode::consCopy(ZnLspNode* node) const {
    // The new node is taken over at position 0; every existing element gets a new reference.
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    a->resize(m_count + 1);
    a->SetItem(0, node);
    for (size_t i = 0; i < m_count; ++i) a->SetItem(i + 1, item(i)->AddRef());
    return createListNode(a);
}

ZnLspNode* ZnLspListNode::appendList(const ZnLspListNode* other) const {
    size_t n = other ? other->length() : 0;
    // An empty argument gives a copy of this list, and an empty this a copy of the argument.
    if (!n) return CloneItem();
    if (!m_count) return other->CloneItem();
    int64_t end = m_start + int64_t(m_count);
    // The reference is taken only once the position is ours (a pinned storage
    // refuses every claim).
    if (!isDotted() && m_mem->endPos() == end && m_mem->claimBack(end, other->item(0))) {
        other->item(0)->AddRef();
        // After the first claim the storage end has moved with each element, so these claims land
        // at the new end.
        for (size_t i = 1; i < n; ++i) m_mem->claimBack(end + int64_t(i), other->item(i)->AddRef());
        m_mem->AddRef();
        return new ZnLspListNode(m_mem, m_start, m_count + n, m_head);
    }
    // A dotted list, a pinned storage or one already extended past this view gets a fresh array.
    ZnLspNodePtrArray* a = copyElements();
    for (size_t i = 0; i < n; ++i) a->AddNode(other->item(i)->AddRef());
    return createListNode(a);
}

ZnLspNodePtrArray* ZnLspListNode::copyElements(size_t from, size_t count) const {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    // A start past the end gives an empty array.
    if (from >= m_count) return a;
    count = std::min<uint64_t>(count, m_count - from);
    a->resize(count);
    for (size_t i = 0; i < count; ++i) a->SetItem(i, item(from + i)->AddRef());
    return a;
}

ZnLspNode* ZnLspListNode::deepCloneItem(bool) const {
    // A new list node over the same storage: no element is copied.
    if (m_mem) m_mem->AddRef();
    return new ZnLspListNode(m_mem, m_start, m_count, m_head);
}

// Copied without recursion, so that any nesting depth can cross namespaces:
// nested lists are pushed and their copies stored into the parent's array
// when they are complete.
ZnLspNode* ZnLspListNode::regainSymbolPtr(ZnLspBoard& board) const {
    struct Frame {
        const ZnLspListNode* list;
        ZnLspNodePtrArray* copy;
        size_t next;
    };
    auto open = [](const ZnLspListNode* l) {
        ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
        // Each frame's copy is presized to the list's length; finished nested copies are stored at
        // the parent's next place, which is then advanced.
        a->resize(l->m_count);
        return Frame{l, a, 0};
    };
    std::vector<Frame> stack;
    stack.push_back(open(this));
    for (;;) {
        Frame& f = stack.back();
        if (f.next == f.list->m_count) {
            ZnLspNode* done = createListNode(f.copy);
            stack.pop_back();
            if (stack.empty()) return done;
            Frame& parent = stack.back();
            parent.copy->SetItem(parent.next++, done);
            continue;
        }
        const ZnLspNode* e = f.list->item(f.next);
        const ZnLspListNode* sub = asList(e);
        if (sub && sub->m_count) {
            stack.push_back(open(sub));
            continue;
        }
        // Atoms and empty lists are remade by their own regainSymbolPtr.
        f.copy->SetItem(f.next++, e->regainSymbolPtr(board));
    }
}

bool ZnLspListNode::isCanExport(ZnLspErrorObjectNode* err) const {
    std::vector<std::pair<const ZnLspListNode*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->m_count) {
            stack.pop_back();
            continue;
        }
        const ZnLspNode* e = list->item(next++);
        // Every list, empty ones too, is pushed and walked; an empty one pops at once without
        // being asked itself. The walk stops at the first element that refuses.
        if (const ZnLspListNode* sub = asList(e)) stack.push_back({sub, 0});
        else if (!e->isCanExport(err)) return false;
    }
    return true;
}

bool ZnLspListNode::operator==(const ZnLspListNode& other) const {
    if (m_count != other.m_count) return false;
    // Element errors land in this local object and are dropped.
    ZnLspErrorObjectNode err;
    for (size_t i = 0; i < m_count; ++i)
        if (!item(i)->Compare(CMP_EQUAL, other.item(i), err, 0.0)) return false;
    return true;
}

// Lists compare element by element: `=` with `=` and EQUAL with EQUAL, the
// lengths equal; other selectors compare like EQUAL and negate for `/=`.
bool ZnLspListNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const {
    // An empty list compares as NIL does.
    if (!m_count) return ZnLspNode::NILNODE->Compare(kind, other, err, fuzz);
    // Element by element without recursion: nested lists are pushed.
    bool equal = true;
    // EQUAL compares elements with EQUAL; every other selector compares them with `=`.
    compare_type elem = kind == CMP_EQUAL ? CMP_EQUAL : CMP_EQ;
    struct Pair {
        const ZnLspListNode* a;
        const ZnLspListNode* b;
        size_t next;
    };
    std::vector<Pair> stack;
    const ZnLspListNode* o = asList(other);
    // A non-list or a list of another length is unequal without walking.
    if (o && o->m_count == m_count) stack.push_back({this, o, 0});
    else equal = false;
    while (equal && !stack.empty()) {
        Pair& p = stack.back();
        if (p.next == p.a->m_count) {
            stack.pop_back();
            continue;
        }
        const ZnLspNode* a = p.a->item(p.next);
        const ZnLspNode* b = p.b->item(p.next);
        ++p.next;
        const ZnLspListNode* la = asList(a);
        const ZnLspListNode* lb = asList(b);
        if (la && la->m_count) {
            // A nested non-empty list must face a list of the same length; its elements are then
            // compared by a pushed pair.
            if (!lb || lb->m_count != la->m_count) equal = false;
            else stack.push_back({la, lb, 0});
        } else if (a->IsDot() || b->IsDot()) {
            // A dot matches only a dot at the same place.
            equal = a->IsDot() && b->IsDot();
        } else {
            equal = a->Compare(elem, b, err, fuzz);
        }
    }
    // compareByEquality turns the outcome into the result for the selector, negating it for `/=`.
    return compareByEquality(kind, equal, this, other, err);
}

void ZnLspListNode::pinElements() {
    if (!m_mem) return;
    m_mem->pin();
    // The pinned storage never grows, so a span of its elements stays valid for this list.
    m_elems = m_mem->span(m_start, m_count);
}

void ZnLspListNode::makeWritable() {
    // The cached span is dropped, since the storage may be replaced below.
    m_elems = nullptr;
    if (!m_mem) {
        m_mem = new ZnLspListNodeMemory(ZnLspNodePtrArray::alloc_me());
        m_start = 0;
        return;
    }
    int64_t start = m_start;
    m_mem = m_mem->UpgradeOpenForWrite(start, m_count);
    // The start is narrowed back to the member's width; after a copy it is 0.
    m_start = int32_t(start);
}

bool ZnLspListNode::insert_node(ZnLspNode* node, ZnLspErrorObjectNode&) {
    makeWritable();
    // A claim fails on a pinned storage or on one extended past this view by another holder.
    if (!m_mem->claimBack(m_start + int64_t(m_count), node)) {
        // The storage is held once, but holds elements past this view: copy.
        ZnLspNodePtrArray* a = copyElements();
        a->AddNode(node);
        m_mem->Release();
        m_mem = new ZnLspListNodeMemory(a);
        m_start = 0;
    }
    // The head is cached for element 0, which the printer and item read first.
    if (!m_count) m_head = node;
    ++m_count;
    m_flags &= ~kEmptyList;
    return true;
}

bool ZnLspListNode::append_List(const ZnLspListNode* list, ZnLspErrorObjectNode& err) {
    if (!list) return true;
    // Each element gets a reference of its own before insert_node takes it over.
    for (size_t i = 0; i < list->length(); ++i) insert_node(list->item(i)->AddRef(), err);
    return true;
}

bool ZnLspListNode::LxxCheckList(int& err) {
    ZnLspNodePtrArray* a = copyElements();
    err = LxxCheckArray(a);
    // On an error the checked copy is freed and the list keeps its old storage unchanged.
    if (err) {
        ZnLspNodePtrArray::FreeNodesArray(a);
        return false;
    }
    if (m_mem) m_mem->Release();
    m_mem = new ZnLspListNodeMemory(a);
    m_start = 0;
    m_count = uint32_t(a->arrayLength());
    m_elems = nullptr;
    m_head = m_count ? a->GetItem(0) : nullptr;
    // The empty-list flag follows the new count, since the check can remove a trailing dot and
    // NIL.
    if (m_count) m_flags &= ~kEmptyList;
    else m_flags |= kEmptyList;
    return true;
}

void ZnLspListNode::reCalLineCol() {
    ZnLspSrcPos own = getPos(0);
    for (size_t i = 0; i < m_count; ++i) item(i)->setPos(1, own);
}

int LxxCheckArray(ZnLspNodePtrArray* a) {
    size_t n = a->arrayLength();
    for (size_t i = 0; i < n; ++i) {
        // A dot is allowed only second to last and never first: in (a . b) the dot is at n - 2 =
        // 1.
        if (a->GetItem(i)->IsDot() && (i == 0 || i != n - 2)) return ERR_INVALID_DOT;
    }
    if (n < 3 || !a->GetItem(n - 2)->IsDot()) return 0;
    ZnLspNode* cdr = a->GetItem(n - 1);
    ZnLspNode* dot = a->GetItem(n - 2);
    // (a . NIL) becomes (a): the dot and NIL are dropped.
    if (cdr->IsLspFalse()) {
        a->pop_back();
        a->pop_back();
        cdr->Release();
        dot->Release();
        return 0;
    }
    // (a . (b c)) becomes (a b c): the cdr's elements get references and are appended. Any other
    // cdr, as in (a . b), is kept as a dotted list.
    if (const ZnLspListNode* l = asList(cdr)) {
        a->pop_back();
        a->pop_back();
        for (size_t i = 0; i < l->length(); ++i) a->AddNode(l->item(i)->AddRef());
        cdr->Release();
        dot->Release();
    }
    return 0;
}

// --- Factories ---------------------------------------------------------------------------

ZnLspNode* ZnLspNode::createListNode(ZnLspNodePtrArray* array) {
    // The array is taken over; a null array gives a list of length 0.
    size_t n = array ? array->arrayLength() : 0;
    return new ZnLspListNode(new ZnLspListNodeMemory(array), 0, n);
}

ZnLspNode* ZnLspNode::createSourceListNode(ZnLspNodePtrArray* array) {
    size_t n = array ? array->arrayLength() : 0;
    // The same, as a list node that also carries a source position.
    return new ZnLspWithPos<ZnLspListNode>(new ZnLspListNodeMemory(array), 0, n);
}

ZnLspNode* ZnLspNode::createListNode(ZnLspListNodeMemory* storage) {
    if (!storage) return new ZnLspListNode();
    // The storage is shared, not taken over: the new list adds a reference and spans from its
    // first position to its end.
    storage->AddRef();
    int64_t first = storage->firstPos();
    return new ZnLspListNode(storage, first, uint64_t(storage->endPos() - first));
}

ZnLspNode* ZnLspNode::createListNilNode(ZnLspNodePtrArray* array) {
    // An empty array is deleted and nil is returned instead of an empty list.
    if (!array || array->isEmpty()) {
        delete array;
        return quickCreateNilNode();
    }
    return createListNode(array);
}

ZnLspNode* ZnLspNode::createDotPair(ZnLspNode* car, ZnLspNode* cdr) {
    // Both halves are taken over; if either is null, both are released and null is returned.
    if (!car || !cdr) {
        FreeNodeItem(car);
        FreeNodeItem(cdr);
        return nullptr;
    }
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    // A dotted pair is stored as three elements: car, a dot node, cdr.
    a->resize(3);
    a->SetItem(0, car);
    a->SetItem(1, quickCreateDotNode());
    a->SetItem(2, cdr);
    return createListNode(a);
}

namespace {
// Builds a list of n new real nodes from the doubles in v.
ZnLspNode* realList(const double* v, size_t n) {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    a->resize(n);
    for (size_t i = 0; i < n; ++i) a->SetItem(i, ZnLspNode::createRealNode(v[i]));
    return ZnLspNode::createListNode(a);
}
}  // namespace

// The third coordinate is ignored.
ZnLspNode* ZnLspNode::createListNodePnt2D(double x, double y, double) {
    double v[2] = {x, y};
    return realList(v, 2);
}
ZnLspNode* ZnLspNode::createListNodePnt2D(const double* pt) { return realList(pt, 2); }
ZnLspNode* ZnLspNode::createListNodePnt3D(double x, double y, double z) {
    double v[3] = {x, y, z};
    return realList(v, 3);
}
ZnLspNode* ZnLspNode::create3DPointNode(const double* pt) { return realList(pt, 3); }

ZnLspNode* ZnLspNode::createListNodeMatrix(const double (&m)[4][4]) {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    a->resize(4);
    // Each of the four rows becomes a list of four reals.
    for (size_t r = 0; r < 4; ++r) a->SetItem(r, realList(m[r], 4));
    return createListNode(a);
}
