// Node-pointer arrays and list nodes: slot arithmetic, pop_back and insert
// across slot boundaries, resizing and reversing, copy-on-write isolation of
// lists that share storage, the list factories, and the canonical dotted
// forms.
#include "jdhost.h"
#include "znlspboard.h"
#include "znlsperror.h"
#include "znlsplist.h"
#include "znlspnode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string printed(const ZnLspNode* n) { return n->valueToString(true).bytes(); }

// The value of an integer element (the tests fill arrays with integers).
long long num(const ZnLspNode* n) {
    long long v = -1;
    EXPECT_TRUE(n && n->isFixNump(v, nullptr));
    return v;
}

// An array of the integers from..from+count-1.
ZnLspNodePtrArray* numbers(long long from, size_t count) {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    for (size_t i = 0; i < count; ++i) a->AddNode(ZnLspNode::createNumberNode(from + (long long)i));
    return a;
}

ZnLspNode* listOf(std::initializer_list<long long> values) {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    for (long long v : values) a->AddNode(ZnLspNode::createNumberNode(v));
    return ZnLspNode::createListNode(a);
}

const ZnLspListNode* L(const ZnLspNodeRef& r) { return asList(r.get()); }
ZnLspListNode* W(const ZnLspNodeRef& r) { return static_cast<ZnLspListNode*>(r.get()); }

// The slot chain agrees with the directory, every slot with a successor is
// full, and the counts add up to the length.
void expectSlotInvariant(const ZnLspNodePtrArray* a) {
    size_t total = 0;
    for (size_t k = 0; k < a->slotCount(); ++k) {
        const ZnLspNodePtrSlot* s = a->slot(k);
        ASSERT_NE(s, nullptr);
        const ZnLspNodePtrSlot* next = k + 1 < a->slotCount() ? a->slot(k + 1) : nullptr;
        EXPECT_EQ(s->pNextNodeArray, next) << "slot " << k;
        if (next) { EXPECT_EQ(s->curslot_array_size, slot_max_array_count) << "slot " << k; }
        total += s->curslot_array_size;
    }
    EXPECT_EQ(total, a->arrayLength());
}

std::vector<uint64_t> slotCounts(const ZnLspNodePtrArray* a) {
    std::vector<uint64_t> out;
    for (size_t k = 0; k < a->slotCount(); ++k) out.push_back(a->slot(k)->curslot_array_size);
    return out;
}

// --- arrays -------------------------------------------------------------------

TEST(NodeArray, SlotArithmetic) {
    ZnLspNodePtrArray* a = numbers(0, 1024);
    EXPECT_EQ(slotCounts(a), std::vector<uint64_t>{1024});
    EXPECT_EQ(a->slot(0)->pNextNodeArray, nullptr);

    a->AddNode(ZnLspNode::createNumberNode(1024));
    EXPECT_EQ(slotCounts(a), (std::vector<uint64_t>{1024, 1}));
    EXPECT_EQ(a->GetItem(1024), a->slot(1)->pArray[0]);
    EXPECT_EQ(num(a->GetItem(1024)), 1024);
    EXPECT_EQ(num(a->GetItem(1023)), 1023);
    expectSlotInvariant(a);

    for (long long i = 1025; i < 5000; ++i) a->AddNode(ZnLspNode::createNumberNode(i));
    EXPECT_EQ(slotCounts(a), (std::vector<uint64_t>{1024, 1024, 1024, 1024, 904}));
    for (size_t i = 0; i < 5000; i += 97) EXPECT_EQ(num(a->GetItem(i)), (long long)i);
    EXPECT_EQ(a->GetItem(3 * 1024 + 5), a->slot(3)->pArray[5]);
    expectSlotInvariant(a);

    // Past the end: the assertion and null.
    size_t asserts = jdhostAssertCount();
    EXPECT_EQ(a->GetItem(5000), nullptr);
    a->SetItem(5000, nullptr);
    EXPECT_EQ(jdhostAssertCount(), asserts + 2);
    ZnLspNodePtrArray::FreeNodesArray(a);
}

TEST(NodeArray, PopBackAcrossASlotBoundary) {
    ZnLspNodePtrArray* a = numbers(0, 1025);
    ZnLspNode* last = a->GetItem(1024);
    a->pop_back();   // not released: the caller holds it now
    EXPECT_EQ(a->arrayLength(), 1024u);
    EXPECT_EQ(a->slotCount(), 1u);
    EXPECT_EQ(a->slot(0)->pNextNodeArray, nullptr);
    EXPECT_EQ(last->refCount(), 1u);
    last->Release();

    // The array grows again past the boundary.
    a->AddNode(ZnLspNode::createNumberNode(77));
    EXPECT_EQ(slotCounts(a), (std::vector<uint64_t>{1024, 1}));
    EXPECT_EQ(num(a->GetItem(1024)), 77);
    expectSlotInvariant(a);

    // Popping everything leaves one empty slot.
    for (int i = 0; i < 1025; ++i) {
        ZnLspNode* n = a->GetItem(a->arrayLength() - 1);
        a->pop_back();
        n->Release();
    }
    EXPECT_TRUE(a->isEmpty());
    EXPECT_EQ(a->slotCount(), 1u);
    a->pop_back();   // harmless on an empty array
    EXPECT_TRUE(a->isEmpty());
    ZnLspNodePtrArray::FreeNodesArray(a);
}

TEST(NodeArray, InsertShiftsAcrossSlots) {
    ZnLspNodePtrArray* a = numbers(0, 2048);
    a->insert(10, ZnLspNode::createNumberNode(-1));
    EXPECT_EQ(slotCounts(a), (std::vector<uint64_t>{1024, 1024, 1}));
    expectSlotInvariant(a);
    for (size_t i = 0; i < a->arrayLength(); ++i) {
        long long want = i < 10 ? (long long)i : i == 10 ? -1 : (long long)i - 1;
        ASSERT_EQ(num(a->GetItem(i)), want) << i;
    }
    // At the very end and past it.
    a->insert(a->arrayLength(), ZnLspNode::createNumberNode(-2));
    a->insert(999999, ZnLspNode::createNumberNode(-3));
    EXPECT_EQ(num(a->GetItem(2049)), -2);
    EXPECT_EQ(num(a->GetItem(2050)), -3);

    // A range of another array, inserted in the middle.
    ZnLspNodePtrArray* b = numbers(0, 1000);
    ZnLspNodePtrArray* src = numbers(5000, 2000);
    b->insert(500, src, 100, 1500);
    ASSERT_EQ(b->arrayLength(), 2500u);
    expectSlotInvariant(b);
    for (size_t i = 0; i < 2500; ++i) {
        long long want = i < 500 ? (long long)i : i < 2000 ? 5100 + (long long)i - 500 : (long long)i - 1500;
        ASSERT_EQ(num(b->GetItem(i)), want) << i;
    }
    EXPECT_EQ(src->GetItem(100)->refCount(), 2u);   // further references, not moves
    // A count running past the source's end is clipped.
    b->insert(0, src, 1990, 50);
    EXPECT_EQ(b->arrayLength(), 2510u);
    EXPECT_EQ(num(b->GetItem(9)), 6999);

    ZnLspNodePtrArray::FreeNodesArray(a);
    ZnLspNodePtrArray::FreeNodesArray(b);
    ZnLspNodePtrArray::FreeNodesArray(src);
}

TEST(NodeArray, AppendAndClone) {
    ZnLspNodePtrArray* a = numbers(0, 1000);
    ZnLspNodePtrArray* b = numbers(1000, 1500);
    a->append(b);
    a->append(b, 1400);
    ASSERT_EQ(a->arrayLength(), 2600u);
    expectSlotInvariant(a);
    EXPECT_EQ(num(a->GetItem(2499)), 2499);
    EXPECT_EQ(num(a->GetItem(2500)), 2400);
    EXPECT_EQ(b->GetItem(1450)->refCount(), 3u);

    ZnLspNodePtrArray* c = a->CloneAllNodePtrList();
    EXPECT_EQ(slotCounts(c), slotCounts(a));
    expectSlotInvariant(c);
    for (size_t i = 0; i < a->arrayLength(); ++i) ASSERT_EQ(c->GetItem(i), a->GetItem(i)) << i;
    EXPECT_EQ(a->GetItem(0)->refCount(), 2u);
    ZnLspNodePtrArray::FreeNodesArray(c);
    EXPECT_EQ(a->GetItem(0)->refCount(), 1u);
    ZnLspNodePtrArray::FreeNodesArray(a);
    ZnLspNodePtrArray::FreeNodesArray(b);
}

TEST(NodeArray, ResizeGrowsAndShrinks) {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    a->resize(2500);
    EXPECT_EQ(slotCounts(a), (std::vector<uint64_t>{1024, 1024, 452}));
    expectSlotInvariant(a);
    for (size_t i = 0; i < 2500; ++i) ASSERT_EQ(a->GetItem(i), nullptr) << i;
    // Fill, then shrink: the dropped entries are not released.
    std::vector<ZnLspNodeRef> held;
    for (size_t i = 0; i < 2500; ++i) {
        held.emplace_back(ZnLspNode::createNumberNode((long long)i));
        a->SetItem(i, held.back().get());
    }
    a->resize(1030, true);
    EXPECT_EQ(slotCounts(a), (std::vector<uint64_t>{1024, 6}));
    a->resize(1024, true);
    EXPECT_EQ(slotCounts(a), std::vector<uint64_t>{1024});
    EXPECT_EQ(a->slot(0)->pNextNodeArray, nullptr);
    a->resize(3, true);
    EXPECT_EQ(slotCounts(a), std::vector<uint64_t>{3});
    EXPECT_EQ(num(a->GetItem(2)), 2);
    // Growing keeps the first entries and adds null ones.
    a->resize(1100, true);
    EXPECT_EQ(slotCounts(a), (std::vector<uint64_t>{1024, 76}));
    expectSlotInvariant(a);
    EXPECT_EQ(num(a->GetItem(2)), 2);
    for (size_t i = 3; i < 1100; ++i) ASSERT_EQ(a->GetItem(i), nullptr) << i;
    // The reader's pattern: ten at a time, then the exact count.
    ZnLspNodePtrArray* r = ZnLspNodePtrArray::alloc_me();
    for (size_t n = 0; n < 2100; n += 10) r->resize(n + 10, true);
    r->resize(2048, true);
    EXPECT_EQ(slotCounts(r), (std::vector<uint64_t>{1024, 1024}));
    delete r;
    for (auto& h : held) EXPECT_EQ(h->refCount(), 1u);
    delete a;   // entries are borrowed: free the slots only
}

TEST(NodeArray, MakeReverseMoveAndCloneFrom) {
    ZnLspNodePtrArray* a = numbers(0, 3000);
    a->makeReverse();
    for (size_t i = 0; i < 3000; ++i) ASSERT_EQ(num(a->GetItem(i)), 2999 - (long long)i) << i;
    a->makeReverse();
    a->makeReverse(1000, 2100);   // a range across the slot boundary
    for (size_t i = 0; i < 3000; ++i) {
        long long want = (i >= 1000 && i <= 2100) ? 3100 - (long long)i : (long long)i;
        ASSERT_EQ(num(a->GetItem(i)), want) << i;
    }
    a->makeReverse(2990, 99999);   // a range running past the end stops at the end
    EXPECT_EQ(num(a->GetItem(2990)), 2999);
    EXPECT_EQ(num(a->GetItem(2999)), 2990);

    // Moving an overlapping range forward and back (entries are moved, not
    // copied, so the overwritten ones are held aside and put back).
    ZnLspNodePtrArray* b = numbers(0, 2100);
    std::vector<ZnLspNode*> saved;
    for (size_t i = 0; i < 2100; ++i) saved.push_back(b->GetItem(i));
    b->array_move(1000, 0, 1100);
    for (size_t i = 0; i < 1100; ++i) ASSERT_EQ(num(b->GetItem(1000 + i)), (long long)i) << i;
    b->array_move(0, 1000, 1100);
    for (size_t i = 0; i < 1100; ++i) ASSERT_EQ(num(b->GetItem(i)), (long long)i) << i;
    for (size_t i = 0; i < 2100; ++i) b->SetItem(i, saved[i]);

    ZnLspNodePtrArray* c = ZnLspNodePtrArray::alloc_me();
    c->resize(1500);
    c->clone_from(0, b, 600, 1500);
    EXPECT_EQ(num(c->GetItem(0)), 600);
    EXPECT_EQ(num(c->GetItem(1499)), 2099);
    EXPECT_EQ(b->GetItem(1200)->refCount(), 2u);

    ZnLspNodePtrArray::FreeNodesArray(a);
    ZnLspNodePtrArray::FreeNodesArray(b);
    ZnLspNodePtrArray::FreeNodesArray(c);
}

// --- list factories ----------------------------------------------------------------

TEST(Lists, FactoriesNilAndDottedPairs) {
    ZnLspBoard board;
    uint32_t nilCount = ZnLspNode::NILNODE->refCount();
    ZnLspNode* nil = ZnLspNode::createListNilNode(ZnLspNodePtrArray::alloc_me());
    EXPECT_EQ(nil, ZnLspNode::NILNODE);
    EXPECT_EQ(ZnLspNode::NILNODE->refCount(), nilCount + 1);
    nil->Release();
    EXPECT_EQ(ZnLspNode::createListNilNode(nullptr), ZnLspNode::NILNODE);
    ZnLspNode::NILNODE->Release();
    ZnLspNodeRef one(ZnLspNode::createListNilNode(numbers(1, 1)));
    EXPECT_EQ(printed(one.get()), "(1)");

    uint32_t dotCount = ZnLspNode::DOTNODE->refCount();
    ZnLspNodeRef pair(ZnLspNode::createDotPair(ZnLspNode::createSymbolNode(&board, "a", 1),
                                               ZnLspNode::createSymbolNode(&board, "b", 1)));
    EXPECT_EQ(printed(pair.get()), "(A . B)");
    EXPECT_EQ(L(pair)->length(), 3u);
    EXPECT_TRUE(L(pair)->isDotted());
    EXPECT_EQ(L(pair)->item(1), ZnLspNode::DOTNODE);
    EXPECT_EQ(ZnLspNode::DOTNODE->refCount(), dotCount + 1);

    // A missing half gives no pair and releases the other half.
    ZnLspNode* car = ZnLspNode::createRealNode(1.0);
    car->AddRef();
    EXPECT_EQ(ZnLspNode::createDotPair(car, nullptr), nullptr);
    EXPECT_EQ(car->refCount(), 1u);
    car->Release();
    EXPECT_EQ(ZnLspNode::DOTNODE->refCount(), dotCount + 1);

    ZnLspNodeRef p3(ZnLspNode::createListNodePnt3D(1, 2.5, -3));
    EXPECT_EQ(printed(p3.get()), "(1.0 2.5 -3.0)");
    const double xy[2] = {4, 5};
    EXPECT_EQ(printed(ZnLspNodeRef(ZnLspNode::createListNodePnt2D(xy)).get()), "(4.0 5.0)");
    const double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(printed(ZnLspNodeRef(ZnLspNode::createListNodeMatrix(m)).get()),
              "((1.0 0.0 0.0 0.0) (0.0 1.0 0.0 0.0) (0.0 0.0 1.0 0.0) (0.0 0.0 0.0 1.0))");

    // A list over shared storage covers all of it.
    ZnLspNodeRef base(listOf({1, 2, 3}));
    ZnLspNodeRef same(ZnLspNode::createListNode(L(base)->storage()));
    EXPECT_EQ(printed(same.get()), "(1 2 3)");
    EXPECT_EQ(L(same)->storage(), L(base)->storage());
}

// --- copy-on-write -------------------------------------------------------------------

TEST(Lists, ChangingADeepCloneLeavesTheOriginal) {
    ZnLspErrorObjectNode err;
    ZnLspNodeRef orig(listOf({1, 2, 3}));
    ZnLspNodeRef clone(orig->deepCloneItem(false));
    ASSERT_NE(clone.get(), orig.get());
    EXPECT_EQ(L(clone)->storage(), L(orig)->storage());   // no element copied yet

    W(clone)->insert_node(ZnLspNode::createShortNode(4), err);
    EXPECT_EQ(printed(clone.get()), "(1 2 3 4)");
    EXPECT_EQ(printed(orig.get()), "(1 2 3)");

    W(orig)->insert_node(ZnLspNode::createShortNode(5), err);
    EXPECT_EQ(printed(orig.get()), "(1 2 3 5)");
    EXPECT_EQ(printed(clone.get()), "(1 2 3 4)");

    ZnLspNodeRef other(listOf({7, 8}));
    ZnLspNodeRef clone2(orig->deepCloneItem(false));
    W(clone2)->append_List(L(other), err);
    EXPECT_EQ(printed(clone2.get()), "(1 2 3 5 7 8)");
    EXPECT_EQ(printed(orig.get()), "(1 2 3 5)");
    EXPECT_TRUE(err.IsOk());

    // An empty list grows from nothing.
    ZnLspNodeRef empty(new ZnLspListNode());
    W(empty)->insert_node(ZnLspNode::createShortNode(1), err);
    EXPECT_EQ(printed(empty.get()), "(1)");
}

TEST(Lists, ConsOntoTheSameListTwice) {
    ZnLspNodeRef base(listOf({1, 2}));
    ZnLspNodeRef a(L(base)->consFront(ZnLspNode::createShortNode(10)));
    ZnLspNodeRef b(L(base)->consFront(ZnLspNode::createShortNode(20)));
    EXPECT_EQ(printed(a.get()), "(10 1 2)");
    EXPECT_EQ(printed(b.get()), "(20 1 2)");
    EXPECT_EQ(printed(base.get()), "(1 2)");
    ZnLspNodeRef aa(L(a)->consFront(ZnLspNode::createShortNode(30)));
    ZnLspNodeRef ab(L(a)->consFront(ZnLspNode::createShortNode(40)));
    ZnLspNodeRef ba(L(b)->consFront(ZnLspNode::createShortNode(50)));
    EXPECT_EQ(printed(aa.get()), "(30 10 1 2)");
    EXPECT_EQ(printed(ab.get()), "(40 10 1 2)");
    EXPECT_EQ(printed(ba.get()), "(50 20 1 2)");
    EXPECT_EQ(printed(a.get()), "(10 1 2)");
    EXPECT_EQ(printed(b.get()), "(20 1 2)");
    // A tail of a longer list is not its storage's front: consing copies.
    ZnLspNodeRef tail(L(aa)->tailFrom(1));
    ZnLspNodeRef t2(L(tail)->consFront(ZnLspNode::createShortNode(60)));
    EXPECT_EQ(printed(t2.get()), "(60 10 1 2)");
    EXPECT_EQ(printed(aa.get()), "(30 10 1 2)");
    // Changing a consed list in place leaves the lists it shares storage with.
    ZnLspErrorObjectNode err;
    W(aa)->insert_node(ZnLspNode::createShortNode(99), err);
    EXPECT_EQ(printed(aa.get()), "(30 10 1 2 99)");
    EXPECT_EQ(printed(a.get()), "(10 1 2)");
    EXPECT_EQ(printed(base.get()), "(1 2)");
    // Consing onto nil and onto a dotted pair.
    ZnLspNodeRef empty(new ZnLspListNode());
    EXPECT_EQ(printed(ZnLspNodeRef(L(empty)->consFront(ZnLspNode::createShortNode(1))).get()), "(1)");
    ZnLspNodeRef pair(ZnLspNode::createDotPair(ZnLspNode::createShortNode(1), ZnLspNode::createShortNode(2)));
    EXPECT_EQ(printed(ZnLspNodeRef(L(pair)->consFront(ZnLspNode::createShortNode(0))).get()), "(0 1 . 2)");
}

TEST(Lists, ConsLoopPrependsIntoOneStorage) {
    // (setq l (cons i l)): after the first cons every step claims the front
    // of the same storage instead of copying.
    ZnLspNodeRef l(listOf({0}));
    ZnLspListNodeMemory* storage = L(l)->storage();
    for (long long i = 1; i <= 5000; ++i) {
        ZnLspNodeRef next(L(l)->consFront(ZnLspNode::createNumberNode(i)));
        l = next;
        ASSERT_EQ(L(l)->storage(), storage) << i;
    }
    ASSERT_EQ(L(l)->length(), 5001u);
    for (size_t i = 0; i <= 5000; ++i) ASSERT_EQ(num(L(l)->item(i)), 5000 - (long long)i) << i;
}

TEST(Lists, AppendOntoTheSameListTwice) {
    ZnLspNodeRef base(listOf({1, 2}));
    ZnLspNodeRef x(listOf({3}));
    ZnLspNodeRef y(listOf({4, 5}));
    ZnLspNodeRef a(L(base)->appendList(L(x)));
    ZnLspNodeRef b(L(base)->appendList(L(y)));
    EXPECT_EQ(printed(a.get()), "(1 2 3)");
    EXPECT_EQ(printed(b.get()), "(1 2 4 5)");
    EXPECT_EQ(printed(base.get()), "(1 2)");
    ZnLspNodeRef a2(L(a)->appendList(L(y)));
    ZnLspNodeRef a3(L(a)->appendList(L(x)));
    EXPECT_EQ(printed(a2.get()), "(1 2 3 4 5)");
    EXPECT_EQ(printed(a3.get()), "(1 2 3 3)");
    EXPECT_EQ(printed(a.get()), "(1 2 3)");
    // Onto and from empty lists, and a dotted last list.
    ZnLspNodeRef empty(new ZnLspListNode());
    EXPECT_EQ(printed(ZnLspNodeRef(L(empty)->appendList(L(x))).get()), "(3)");
    EXPECT_EQ(printed(ZnLspNodeRef(L(x)->appendList(L(empty))).get()), "(3)");
    ZnLspNodeRef pair(ZnLspNode::createDotPair(ZnLspNode::createShortNode(8), ZnLspNode::createShortNode(9)));
    EXPECT_EQ(printed(ZnLspNodeRef(L(base)->appendList(L(pair))).get()), "(1 2 8 . 9)");
    EXPECT_EQ(printed(base.get()), "(1 2)");
    EXPECT_EQ(printed(a.get()), "(1 2 3)");
}

TEST(Lists, TailViewsSeeTheirElementsAfterTheStorageIsClaimed) {
    ZnLspNodeRef base(listOf({1, 2, 3, 4}));
    ZnLspNodeRef tail(L(base)->tailFrom(2));
    ZnLspNodeRef mid(L(base)->subList(1, 2));
    EXPECT_EQ(printed(tail.get()), "(3 4)");
    EXPECT_EQ(printed(mid.get()), "(2 3)");
    EXPECT_EQ(L(tail)->storage(), L(base)->storage());
    EXPECT_EQ(ZnLspNodeRef(L(base)->tailFrom(4)).get(), ZnLspNode::NILNODE);
    EXPECT_EQ(ZnLspNodeRef(L(base)->subList(4, 1)).get(), ZnLspNode::NILNODE);
    EXPECT_EQ(printed(ZnLspNodeRef(L(base)->subList(2, 99)).get()), "(3 4)");

    // Other lists claim the storage at both ends.
    ZnLspNodeRef longer(L(base)->appendList(L(ZnLspNodeRef(listOf({5})))));
    ZnLspNodeRef front(L(base)->consFront(ZnLspNode::createShortNode(0)));
    EXPECT_EQ(printed(longer.get()), "(1 2 3 4 5)");
    EXPECT_EQ(printed(front.get()), "(0 1 2 3 4)");
    EXPECT_EQ(printed(tail.get()), "(3 4)");
    EXPECT_EQ(printed(mid.get()), "(2 3)");

    // The tail no longer ends where the storage ends: appending copies.
    ZnLspNodeRef tail6(L(tail)->appendList(L(ZnLspNodeRef(listOf({6})))));
    EXPECT_EQ(printed(tail6.get()), "(3 4 6)");
    EXPECT_EQ(printed(longer.get()), "(1 2 3 4 5)");
    ZnLspNodeRef mid7(L(mid)->appendList(L(ZnLspNodeRef(listOf({7})))));
    EXPECT_EQ(printed(mid7.get()), "(2 3 7)");
    EXPECT_EQ(printed(base.get()), "(1 2 3 4)");

    // A view left alone over a longer storage still copies before changing.
    ZnLspErrorObjectNode err;
    ZnLspNodeRef sub(L(longer)->subList(0, 2));
    longer.reset();
    base.reset();
    front.reset();
    tail.reset();
    mid.reset();
    W(sub)->insert_node(ZnLspNode::createShortNode(9), err);
    EXPECT_EQ(printed(sub.get()), "(1 2 9)");
    EXPECT_EQ(printed(tail6.get()), "(3 4 6)");
}

// --- canonical dotted forms ------------------------------------------------------

TEST(Lists, CheckArrayNormalisesDottedForms) {
    ZnLspBoard board;
    auto sym = [&](const char* n) { return ZnLspNode::createSymbolNode(&board, n, std::strlen(n)); };
    auto dot = [] { return ZnLspNode::quickCreateDotNode(); };
    auto list = [](std::initializer_list<ZnLspNode*> items) {
        ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
        for (ZnLspNode* n : items) a->AddNode(n);
        return ZnLspNode::createListNode(a);
    };
    // Rows make their elements only when checked, so that the shared nodes'
    // counts can be compared before and after.
    using Items = std::function<std::vector<ZnLspNode*>()>;
    struct Row {
        Items items;
        const char* printed;   // of the result, or null on error
        int code;
    };
    const Row rows[] = {
        {[&] { return std::vector{sym("a"), dot(), ZnLspNode::quickCreateNilNode()}; }, "(A)", 0},
        {[&] { return std::vector<ZnLspNode*>{sym("a"), dot(), new ZnLspListNode()}; }, "(A)", 0},
        {[&] { return std::vector{sym("a"), dot(), list({sym("b"), sym("c")})}; }, "(A B C)", 0},
        {[&] { return std::vector{sym("a"), dot(), list({sym("b"), dot(), sym("c")})}; }, "(A B . C)", 0},
        {[&] { return std::vector{sym("a"), sym("b"), dot(), sym("c")}; }, "(A B . C)", 0},
        {[&] { return std::vector{sym("a"), dot(), ZnLspNode::createStringNode("s", 1)}; }, "(A . \"s\")", 0},
        {[&] { return std::vector{sym("a"), sym("b")}; }, "(A B)", 0},
        {[&] { return std::vector<ZnLspNode*>{}; }, "()", 0},
        {[&] { return std::vector{dot(), sym("a")}; }, nullptr, ERR_INVALID_DOT},
        {[&] { return std::vector{dot()}; }, nullptr, ERR_INVALID_DOT},
        {[&] { return std::vector{sym("a"), dot()}; }, nullptr, ERR_INVALID_DOT},
        {[&] { return std::vector{sym("a"), dot(), sym("b"), sym("c")}; }, nullptr, ERR_INVALID_DOT},
        {[&] { return std::vector{sym("a"), dot(), sym("b"), dot(), sym("c")}; }, nullptr, ERR_INVALID_DOT},
        {[&] { return std::vector{dot(), dot(), sym("c")}; }, nullptr, ERR_INVALID_DOT},
        // A private dot node is handled like the shared one.
        {[&] { return std::vector{sym("a"), ZnLspNode::createDotNode(), ZnLspNode::quickCreateNilNode()}; }, "(A)", 0},
        {[&] { return std::vector{sym("a"), ZnLspNode::createDotNode(), list({sym("b")})}; }, "(A B)", 0},
    };

    ASSERT_EQ(ERR_INVALID_DOT, 4131);
    for (const Row& r : rows) {
        uint32_t dots = ZnLspNode::DOTNODE->refCount();
        uint32_t nils = ZnLspNode::NILNODE->refCount();
        // Two copies: one checked as an array, one as a list node.
        ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
        for (ZnLspNode* n : r.items()) a->AddNode(n);
        ZnLspNodeRef asNode(ZnLspNode::createListNode(a->CloneAllNodePtrList()));
        std::string label = printed(asNode.get());
        EXPECT_EQ(LxxCheckArray(a), r.code) << label;
        if (!r.code) {
            ZnLspNodeRef result(ZnLspNode::createListNode(a));
            EXPECT_EQ(printed(result.get()), r.printed) << label;
        } else {
            ZnLspNodePtrArray::FreeNodesArray(a);
        }
        int code = -1;
        EXPECT_EQ(W(asNode)->LxxCheckList(code), r.code == 0) << label;
        EXPECT_EQ(code, r.code) << label;
        if (!r.code) { EXPECT_EQ(printed(asNode.get()), r.printed) << label; }
        asNode.reset();
        // Every reference the checks dropped was released exactly once.
        EXPECT_EQ(ZnLspNode::DOTNODE->refCount(), dots) << label;
        EXPECT_EQ(ZnLspNode::NILNODE->refCount(), nils) << label;
    }
}

TEST(Lists, CompareElementByElement) {
    ZnLspErrorObjectNode err;
    ZnLspNodeRef a(listOf({1, 2}));
    ZnLspNodeRef b(listOf({1, 2}));
    ZnLspNodeRef c(listOf({1, 2, 3}));
    ZnLspNodeRef r(ZnLspNode::createListNodePnt2D(1.0, 2.0));
    EXPECT_TRUE(a->Compare(CMP_EQ, b.get(), err));
    EXPECT_TRUE(a->Compare(CMP_EQUAL, r.get(), err));
    EXPECT_FALSE(a->Compare(CMP_EQ, c.get(), err));
    EXPECT_TRUE(a->Compare(CMP_NE, c.get(), err));
    EXPECT_TRUE(*L(a) == *L(b));
    ZnLspNodeRef p(ZnLspNode::createDotPair(ZnLspNode::createShortNode(1), ZnLspNode::createShortNode(2)));
    ZnLspNodeRef q(ZnLspNode::createDotPair(ZnLspNode::createShortNode(1), ZnLspNode::createShortNode(2)));
    EXPECT_TRUE(p->Compare(CMP_EQUAL, q.get(), err));
    EXPECT_FALSE(p->Compare(CMP_EQUAL, c.get(), err));
    EXPECT_TRUE(err.IsOk());
}

}  // namespace

namespace {
// scan visits exactly the elements item() gives, across front and back
// arrays and their slot boundaries, and stops where asked.
TEST(Lists, ScanVisitsTheElementsInOrder) {
    ZnLspNodePtrArray* back = ZnLspNodePtrArray::alloc_me();
    for (int i = 0; i < 2500; ++i) back->AddNode(ZnLspNode::createNumberNode(i));
    ZnLspNodeRef list(ZnLspNode::createListNode(back));
    for (int i = 0; i < 3000; ++i) list.reset(static_cast<ZnLspListNode*>(list.get())->consFront(ZnLspNode::createNumberNode(-1 - i)));
    const auto* l = static_cast<const ZnLspListNode*>(list.get());
    for (size_t from : {size_t(0), size_t(1), size_t(1023), size_t(2999), size_t(3000), size_t(4100)}) {
        ZnLspNodeRef tail(l->tailFrom(from));
        const auto* t = asList(tail.get());
        ASSERT_TRUE(t);
        size_t i = 0;
        size_t stop = t->scan([&](ZnLspNode* e) {
            EXPECT_EQ(e, t->item(i)) << from << " " << i;
            ++i;
            return true;
        });
        EXPECT_EQ(stop, t->length());
        EXPECT_EQ(i, t->length());
        size_t seen = 0;
        EXPECT_EQ(t->scan([&](ZnLspNode*) { return ++seen < 7; }), 6u);
    }
}
}  // namespace

namespace {
// Every view keeps its first element and its emptiness in itself (CAR, the
// look-ups and the truth test read them): they must follow every way a view
// is made or changed.
TEST(Lists, ViewsKeepTheirFirstElementAndEmptiness) {
    ZnLspErrorObjectNode err;
    ZnLspNodeRef empty(new ZnLspListNode());
    EXPECT_TRUE(empty->IsLspFalse());
    EXPECT_EQ(L(empty)->head(), nullptr);
    ZnLspNodeRef seven(ZnLspNode::createNumberNode(7));
    W(empty)->insert_node(seven->AddRef(), err);   // the empty list gains an element
    EXPECT_FALSE(empty->IsLspFalse());
    EXPECT_EQ(L(empty)->head(), seven.get());

    ZnLspNodeRef base(listOf({1, 2, 3}));
    ZnLspNodeRef tail(L(base)->tailFrom(2));
    ZnLspNodeRef none(L(base)->tailFrom(3));
    ZnLspNodeRef front(L(base)->consFront(ZnLspNode::createNumberNode(0)));
    ZnLspNodeRef copy(L(base)->consFront(ZnLspNode::createNumberNode(9)));   // front taken: a copy
    ZnLspNodeRef sub(L(base)->subList(1, 1));
    ZnLspNodeRef clone(base->deepCloneItem(false));
    struct Case {
        const char* what;
        const ZnLspNodeRef& list;
        long long head;   // -1: no element
    };
    const Case cases[] = {{"base", base, 1}, {"tail", tail, 3}, {"front", front, 0}, {"copy", copy, 9},
                          {"sub", sub, 2}, {"clone", clone, 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(L(c.list)) << c.what;
        EXPECT_EQ(num(L(c.list)->head()), c.head) << c.what;
        EXPECT_EQ(L(c.list)->head(), L(c.list)->item(0)) << c.what;
        EXPECT_FALSE(c.list->IsLspFalse()) << c.what;
    }
    EXPECT_TRUE(none->IsLspFalse());

    // Canonicalising a dotted form replaces the storage: the head follows.
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    a->AddNode(ZnLspNode::createNumberNode(5));
    a->AddNode(ZnLspNode::quickCreateDotNode());
    a->AddNode(listOf({6, 7}));
    ZnLspNodeRef dotted(ZnLspNode::createListNode(a));
    int code = -1;
    ASSERT_TRUE(W(dotted)->LxxCheckList(code));
    EXPECT_EQ(printed(dotted.get()), "(5 6 7)");
    EXPECT_EQ(num(L(dotted)->head()), 5);

    // CAR and CDR as the built-ins give them.
    ZnLspNodeRef pair(ZnLspNode::createDotPair(ZnLspNode::createNumberNode(1), ZnLspNode::createNumberNode(2)));
    ZnLspNodeRef car(znCarOf(pair.get())), cdr(znCdrOf(pair.get())), cdr3(znCdrOf(base.get()));
    ZnLspNodeRef nilCar(znCarOf(none.get())), nilCdr(znCdrOf(ZnLspNode::NILNODE));
    EXPECT_EQ(num(car.get()), 1);
    EXPECT_EQ(num(cdr.get()), 2);
    EXPECT_EQ(printed(cdr3.get()), "(2 3)");
    EXPECT_TRUE(nilCar->IsLspFalse());
    EXPECT_TRUE(nilCdr->IsLspFalse());
    EXPECT_EQ(znCarOf(seven.get()), nullptr);
    EXPECT_EQ(znCdrOf(seven.get()), nullptr);
}

// Integers of the 16-bit range from shareNumberNode are one node per value,
// kept by the store: releasing every reference handed out never frees it.
TEST(Numbers, SharedSmallIntegersAreOneNodePerValue) {
    const long long values[] = {-32768, -1, 0, 1, 255, 32767};
    for (long long v : values) {
        ZnLspNodeRef a(ZnLspNode::shareNumberNode(v));
        ZnLspNodeRef b(ZnLspNode::shareNumberNode(v));
        EXPECT_EQ(a.get(), b.get()) << v;
        EXPECT_EQ(a->type(), uint32_t(LSP_TYPE_SHORT)) << v;
        EXPECT_EQ(num(a.get()), v);
        EXPECT_GE(a->refCount(), 3u) << v;   // the store's reference and ours
    }
    ZnLspNodeRef again(ZnLspNode::shareNumberNode(255));
    EXPECT_EQ(num(again.get()), 255);
    // Beyond the range each call makes a node of its own.
    const long long big[] = {-32769, 32768, 1LL << 40, INT64_MAX, INT64_MIN};
    for (long long v : big) {
        ZnLspNodeRef a(ZnLspNode::shareNumberNode(v));
        ZnLspNodeRef b(ZnLspNode::shareNumberNode(v));
        EXPECT_NE(a.get(), b.get()) << v;
        EXPECT_EQ(a->type(), uint32_t(LSP_TYPE_LONG)) << v;
        EXPECT_EQ(num(a.get()), v);
        EXPECT_EQ(a->refCount(), 1u) << v;
    }
}
}  // namespace
