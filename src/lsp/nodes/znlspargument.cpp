// The argument vector through which every function receives its
// arguments: owned or borrowed elements, the first few stored inline.
#include <cstring>

#include "znlsperror.h"
#include "znlspfunction.h"
#include "znlsplist.h"

// Makes a borrowed vector own its elements: each borrowed pointer gets its own reference in inline
// storage, or in a pool block when there are more than kInline. m_count is zeroed before grow so
// that grow's memcpy copies nothing from the borrowed array and does not free it.
void ZnLspArgument::ownElements() {
    if (!m_borrowed) return;
    ZnLspNode** from = m_items;
    size_t n = m_count;
    m_borrowed = false;
    m_items = m_inline;
    m_cap = kInline;
    m_count = 0;
    if (n > m_cap) grow(n);
    for (size_t i = 0; i < n; ++i) m_items[i] = from[i]->AddRef();
    m_count = n;
}

// Capacity doubles, or jumps straight to `need` when doubling is too little: cap 4 with need 5
// gives 8, with need 20 gives 20. The first m_count pointers move across unchanged, and the old
// block goes back to the pool only when it is not the inline one.
void ZnLspArgument::grow(size_t need) {
    size_t cap = m_cap * 2;
    if (cap < need) cap = need;
    auto** items = static_cast<ZnLspNode**>(znlsp_pool::allocate(cap * sizeof(ZnLspNode*)));
    std::memcpy(items, m_items, m_count * sizeof(ZnLspNode*));
    if (m_items != m_inline) znlsp_pool::deallocate(m_items, m_cap * sizeof(ZnLspNode*));
    m_items = items;
    m_cap = cap;
}

// An index past the end first extends the vector with null slots, so SetArg(5, x) on three
// arguments leaves slots 3 and 4 null.
void ZnLspArgument::SetArg(size_t i, ZnLspNode* node) {
    ownElements();
    if (i >= m_count) resize_args(i + 1);
    ZnLspNode* old = m_items[i];
    m_items[i] = node;
    ZnLspNode::FreeNodeItem(old);
}

// Shrinking frees the dropped tail from the back; growing fills the new slots with null.
void ZnLspArgument::resize_args(size_t n) {
    ownElements();
    while (m_count > n) ZnLspNode::FreeNodeItem(m_items[--m_count]);
    if (n > m_cap) grow(n);
    while (m_count < n) m_items[m_count++] = nullptr;
}

// Appends the list's items from `start` on, each with a new reference; a non-list argument adds
// nothing.
void ZnLspArgument::SetArgNode(const ZnLspNode* list, size_t start) {
    const ZnLspListNode* l = asList(list);
    if (!l) return;
    for (size_t i = start; i < l->length(); ++i) PushArg(l->item(i)->AddRef());
}

// Later elements shift down one place, so the indices after `i` drop by one.
void ZnLspArgument::DicardArg(size_t i) {
    if (i >= m_count) return;
    ownElements();
    ZnLspNode::FreeNodeItem(m_items[i]);
    std::memmove(m_items + i, m_items + i + 1, (m_count - i - 1) * sizeof(ZnLspNode*));
    --m_count;
}

// Hands the caller the slot's reference and leaves a null in its place; the count does not change.
ZnLspNode* ZnLspArgument::TakeArg(size_t i) {
    if (i >= m_count) return nullptr;
    ownElements();
    ZnLspNode* n = m_items[i];
    m_items[i] = nullptr;
    return n;
}

// `last` is inclusive and a negative `last` means through the end: with five arguments, (1, 2)
// gives items 1 and 2, and (-1, -1) gives all five.
ZnLspNodePtrArray* ZnLspArgument::Convert2ListNode(long first, long last) const {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    if (first < 0) first = 0;
    size_t end = last < 0 ? m_count : std::min(m_count, size_t(last) + 1);
    for (size_t i = size_t(first); i < end; ++i) a->AddNode(m_items[i]->AddRef());
    return a;
}

// Borrowed elements are only forgotten, since the vector holds no references to them.
void ZnLspArgument::clear() {
    if (m_borrowed) {
        m_borrowed = false;
        m_items = m_inline;
        m_cap = kInline;
        m_count = 0;
        return;
    }
    while (m_count) ZnLspNode::FreeNodeItem(m_items[--m_count]);
}

// A `max` of -1 means no upper bound; `count` is set even when the check fails.
bool ZnLspArgument::checkParamNum(long min, long max, long& count, ZnLspErrorObjectNode& err) const {
    count = long(m_count);
    if (count < min) {
        err.SetError(ERR_TOO_FEW_ARGS);
        return false;
    }
    if (max != -1 && count > max) {
        err.SetError(ERR_TOO_MANY_ARGS);
        return false;
    }
    return true;
}
