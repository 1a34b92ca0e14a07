// Nodes: factories and type names, interning, truth, the comparison rules,
// copying for write, the argument predicates with their type errors, the
// printed forms of the atoms, and the error object with its message table.
#include "jdhost.h"
#include "znlspboard.h"
#include "znlsperror.h"
#include "znlsplist.h"
#include "znlspnode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

std::string utf8(const JdString& s) { return s.toUtf8(); }
// Converts the engine's narrow printed form to a std::string; `quoted` selects the form with
// quotes and escapes for strings, as PrintedFormsOfAtoms shows.
std::string printed(const ZnLspNode* n, bool quoted = true) { return n->valueToString(quoted).bytes(); }
// Converts the host-text printed form to UTF-8, so both printed forms can be checked against the
// same expected bytes.
std::string acadPrinted(const ZnLspNode* n, bool quoted = true) { return utf8(n->valueToAcadString(quoted)); }

// A list of the given nodes (references taken over).
ZnLspNode* listOf(std::initializer_list<ZnLspNode*> items) {
    // The array goes to createListNode and is not freed here. Each item's single reference moves
    // into the list, so callers pass freshly created nodes and never release them themselves.
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    for (ZnLspNode* n : items) a->AddNode(n);
    return ZnLspNode::createListNode(a);
}

TEST(Nodes, FactoriesAndTypeNames) {
    // These rows pin the SHORT/LONG boundary. Values from -32768 to 32767 become SHORT, and one
    // step past either end becomes LONG: 32768 and -32769 are both LONG. Both kinds report the
    // type name "INT".
    const struct { long long v; uint32_t type; } numbers[] = {
        {0, LSP_TYPE_SHORT},          {32767, LSP_TYPE_SHORT},  {-32768, LSP_TYPE_SHORT},
        {32768, LSP_TYPE_LONG},       {-32769, LSP_TYPE_LONG},  {LLONG_MAX, LSP_TYPE_LONG},
        {LLONG_MIN, LSP_TYPE_LONG},
    };
    for (const auto& c : numbers) {
        ZnLspNodeRef n(ZnLspNode::createNumberNode(c.v));
        EXPECT_EQ(n->type(), c.type) << c.v;
        EXPECT_STREQ(n->typeName(), "INT") << c.v;
        EXPECT_EQ(printed(n.get()), std::to_string(c.v));
        // A freshly created node starts with exactly one reference, held by the ZnLspNodeRef that
        // adopted it.
        EXPECT_EQ(n->refCount(), 1u);
        long long back = 0;
        // isFixNump succeeds with a null error object and hands the value back unchanged, even at
        // LLONG_MIN and LLONG_MAX.
        EXPECT_TRUE(n->isFixNump(back, nullptr));
        EXPECT_EQ(back, c.v);
    }

    ZnLspNodeRef i64(ZnLspNode::createInt64Node(1LL << 40));
    EXPECT_EQ(i64->type(), LSP_TYPE_LONG);
    EXPECT_TRUE(i64->isKindOf(ZnLspLongNode::desc()));
    EXPECT_TRUE(static_cast<ZnLspLongNode*>(i64.get())->isInt64());
    EXPECT_EQ(static_cast<ZnLspLongNode*>(i64.get())->Int64Value(), 1LL << 40);
    EXPECT_FALSE(ZnLspRef<ZnLspLongNode>(new ZnLspLongNode(5))->isInt64());

    ZnLspNodeRef real(ZnLspNode::createRealNode(2.5));
    EXPECT_EQ(real->type(), LSP_TYPE_REAL);
    EXPECT_STREQ(real->typeName(), "REAL");
    EXPECT_TRUE(real->IsNumber());

    // Engine strings and host (wide) strings keep distinct type codes but share the type name
    // "STR" and both answer IsString and IsValueNode.
    ZnLspNodeRef str(ZnLspNode::createStringNode("ab", 2));
    ZnLspNodeRef cad(ZnLspNode::createCADStringNode(JdString(L"ab")));
    EXPECT_EQ(str->type(), LSP_TYPE_STRING);
    EXPECT_EQ(cad->type(), LSP_TYPE_CADSTRING);
    EXPECT_STREQ(str->typeName(), "STR");
    EXPECT_STREQ(cad->typeName(), "STR");
    EXPECT_TRUE(str->IsString() && cad->IsString());
    EXPECT_TRUE(str->IsValueNode() && cad->IsValueNode());
    // A null text or a zero length gives the empty string.
    EXPECT_EQ(printed(ZnLspNodeRef(ZnLspNode::createStringNode(nullptr, 5)).get()), "\"\"");
    EXPECT_EQ(printed(ZnLspNodeRef(ZnLspNode::createStringNode("abc", 0)).get()), "\"\"");

    // A LONGPTR node prints as nil whatever value it holds, here 0x1234.
    ZnLspNodeRef ptr(ZnLspNode::createLongPtrNode(0x1234));
    EXPECT_EQ(ptr->type(), LSP_TYPE_LONGPTR);
    EXPECT_EQ(printed(ptr.get()), "nil");

    // createNilNode allocates a private nil, distinct from the shared NILNODE, that still has the
    // nil type and is false.
    ZnLspNodeRef privateNil(ZnLspNode::createNilNode());
    EXPECT_NE(privateNil.get(), ZnLspNode::NILNODE);
    EXPECT_EQ(privateNil->type(), LSP_TYPE_NIL);
    EXPECT_STREQ(privateNil->typeName(), "nil");
    EXPECT_TRUE(privateNil->IsLspFalse());

    // createDotNode likewise allocates a new dot instead of returning the shared DOTNODE.
    ZnLspNodeRef dot(ZnLspNode::createDotNode());
    EXPECT_NE(dot.get(), ZnLspNode::DOTNODE);
    EXPECT_TRUE(dot->IsDot());
    // The dot has no TYPE name: asking is an internal fault.
    size_t asserts = jdhostAssertCount();
    EXPECT_STREQ(dot->typeName(), "");
    EXPECT_EQ(jdhostAssertCount(), asserts + 1);

    // quickCreateNilNode returns the shared NILNODE with one more reference. The count is read
    // first so only the rise is checked; sharedNil gives the reference back when it leaves scope.
    uint32_t nilCount = ZnLspNode::NILNODE->refCount();
    ZnLspNodeRef sharedNil(ZnLspNode::quickCreateNilNode());
    EXPECT_EQ(sharedNil.get(), ZnLspNode::NILNODE);
    EXPECT_EQ(ZnLspNode::NILNODE->refCount(), nilCount + 1);

    ZnLspNodeRef list(listOf({ZnLspNode::createShortNode(1)}));
    EXPECT_EQ(list->type(), LSP_TYPE_LIST);
    EXPECT_STREQ(list->typeName(), "LIST");
    EXPECT_TRUE(list->IsFunctionObject());
    EXPECT_TRUE(list->IsLspObject());
    EXPECT_TRUE(list->isKindOf(ZnLspFunctionNode::desc()));
    EXPECT_TRUE(list->isKindOf(ZnLspObjectNode::desc()));
    EXPECT_FALSE(real->isKindOf(ZnLspObjectNode::desc()));
}

TEST(Nodes, InterningFoldsAsciiCaseAndMapsNilToTheSharedNode) {
    ZnLspBoard board;
    // Every case spelling of nil interns to the shared NILNODE rather than to a board symbol, so
    // the board holds no NIL entry afterwards.
    for (const char* name : {"nil", "NIL", "Nil", "nIl"}) {
        ZnLspNodeRef n(ZnLspNode::createSymbolNode(&board, name, std::strlen(name)));
        EXPECT_EQ(n.get(), ZnLspNode::NILNODE) << name;
    }
    EXPECT_EQ(board.FindSymbol("NIL"), nullptr);

    // Symbol names are folded to upper case when interned: "t" prints as T, and FindSymbol with
    // the folded name returns the same node.
    ZnLspNodeRef t(ZnLspNode::createSymbolNode(&board, "t", 1));
    ASSERT_EQ(t->type(), LSP_TYPE_SYMBOL);
    EXPECT_EQ(printed(t.get()), "T");
    EXPECT_EQ(t.get(), board.FindSymbol("T"));

    // The (text, length) overload and the ZnLspString overload intern to one node, so a and b hold
    // the same pointer.
    ZnLspNodeRef a(ZnLspNode::createSymbolNode(&board, "foo", 3));
    ZnLspNodeRef b(ZnLspNode::createSymbolNode(&board, ZnLspString("FoO")));
    EXPECT_EQ(a.get(), b.get());
    // Three references: one kept by the board, plus one each from a and b, which share the node.
    EXPECT_EQ(a->refCount(), 3u);   // the board's reference and ours
    EXPECT_STREQ(a->typeName(), "SYM");

    // Only ASCII letters fold; UTF-8 sequences pass unchanged.
    ZnLspNodeRef u(ZnLspNode::createSymbolNode(&board, ZnLspString("straße_ä")));
    EXPECT_EQ(printed(u.get()), "STRAßE_ä");
    // A name holding a NUL byte is a name like any other.
    ZnLspNodeRef z(ZnLspNode::createSymbolNode(&board, "a\0b", 3));
    EXPECT_EQ(printed(z.get()), std::string("A\0B", 3));

    // Another board interns its own node.
    ZnLspBoard other;
    ZnLspNodeRef c(ZnLspNode::createSymbolNode(&other, "foo", 3));
    EXPECT_NE(a.get(), c.get());
}

TEST(Nodes, TruthOfEmptyListsNilStringsAndT) {
    ZnLspBoard board;
    // An empty array and a list node with no array at all are both false, like nil. An empty
    // string, zero, 0.0, T and a list holding nil are all true.
    ZnLspNodeRef emptyList(ZnLspNode::createListNode(ZnLspNodePtrArray::alloc_me()));
    ZnLspNodeRef noStorage(new ZnLspListNode());
    const struct { const char* what; ZnLspNodeRef node; bool isFalse; } cases[] = {
        {"nil", ZnLspNode::quickCreateNilNode(), true},
        {"empty list", emptyList, true},
        {"list without storage", noStorage, true},
        {"empty string", ZnLspNode::createStringNode("", 0), false},
        {"empty host string", ZnLspNode::createCADStringNode(JdString()), false},
        {"T", ZnLspNode::createSymbolNode(&board, "T", 1), false},
        {"0", ZnLspNode::createShortNode(0), false},
        {"0.0", ZnLspNode::createRealNode(0.0), false},
        {"(nil)", listOf({ZnLspNode::quickCreateNilNode()}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->IsLspFalse(), c.isFalse) << c.what;
        EXPECT_EQ(IsLspFalse(c.node.get()), c.isFalse) << c.what;
    }
    // False lists report the type name "nil", even though they print as "()".
    EXPECT_STREQ(emptyList->typeName(), "nil");
    EXPECT_STREQ(noStorage->typeName(), "nil");
    EXPECT_EQ(printed(emptyList.get()), "()");
    EXPECT_TRUE(IsLspFalse(nullptr));
}

// --- comparison ---------------------------------------------------------------

TEST(Nodes, ComparisonRules) {
    ZnLspBoard board;
    // The map keys double as the operand labels in the row table and in failure messages.
    std::map<std::string, ZnLspNodeRef> v;
    v["1"] = ZnLspNode::createShortNode(1);
    v["2"] = ZnLspNode::createShortNode(2);
    v["1.0"] = ZnLspNode::createRealNode(1.0);
    v["1.05"] = ZnLspNode::createRealNode(1.05);
    // 2^53 and 2^53+1 round to the same double. The rows that use them show that integer pairs are
    // compared as 64-bit integers: = gives false and > gives true.
    v["2^53"] = ZnLspNode::createNumberNode(9007199254740992LL);
    v["2^53+1"] = ZnLspNode::createNumberNode(9007199254740993LL);
    v["-70000"] = ZnLspNode::createNumberNode(-70000);
    // i64 holds the same value as 2^53+1 but was built with createInt64Node; row {"i64", EQ,
    // "2^53+1"} shows the 64-bit flag does not change how it compares.
    v["i64"] = ZnLspNode::createInt64Node(9007199254740993LL);
    v["\"a\""] = ZnLspNode::createStringNode("a", 1);
    v["\"b\""] = ZnLspNode::createStringNode("b", 1);
    v["\"B\""] = ZnLspNode::createStringNode("B", 1);
    v["\"ab\""] = ZnLspNode::createStringNode("ab", 2);
    v["L\"a\""] = ZnLspNode::createCADStringNode(JdString(L"a"));
    // The first byte of the UTF-8 form of é is above 'z', which is consistent with the row saying
    // "é" > "z".
    v["\"é\""] = ZnLspNode::createStringNode(ZnLspString("é"));
    v["\"z\""] = ZnLspNode::createStringNode("z", 1);
    v["A"] = ZnLspNode::createSymbolNode(&board, "A", 1);
    v["B"] = ZnLspNode::createSymbolNode(&board, "B", 1);
    v["nil"] = ZnLspNode::quickCreateNilNode();
    v["()"] = ZnLspNode::createListNode(ZnLspNodePtrArray::alloc_me());
    v["(1)"] = listOf({ZnLspNode::createShortNode(1)});
    // The shared dot: a row comparing "." with "." compares one node with itself.
    v["."] = ZnLspNode::quickCreateDotNode();

    // Short aliases so the row table reads like the operators it tests.
    enum { EQ = CMP_EQ, NE = CMP_NE, LT = CMP_LT, GT = CMP_GT, LE = CMP_LE, GE = CMP_GE, EQUAL = CMP_EQUAL };
    // Each row is one comparison, left kind right, with the expected result. code is the error the
    // comparison must leave; it defaults to 0, which means none.
    const struct Row {
        const char* left;
        int kind;
        const char* right;
        bool result;
        int code = 0;            // error left on the error object
        // When set, the printed operands that must follow the compare-error prefix, for example 1
        // "a".
        const char* detail = nullptr;
        // Tolerance passed to Compare and used by EQUAL. 1.0 EQUAL 1.05 (a difference of 0.05) is
        // true with fuzz 0.1 and false with 0.01. 1 EQUAL 2 is true with fuzz 1.0, so a difference
        // equal to the fuzz counts as equal.
        double fuzz = 0.0;
    } rows[] = {
        // Numbers: integers as 64-bit integers, with a real as doubles.
        {"1", LT, "2", true}, {"1", GT, "2", false}, {"1", LE, "1.0", true}, {"1", EQ, "1.0", true},
        {"1.0", EQ, "1", true}, {"1", NE, "1.0", false}, {"2", GE, "1.05", true},
        {"2^53", EQ, "2^53+1", false}, {"2^53+1", GT, "2^53", true}, {"i64", EQ, "2^53+1", true},
        {"-70000", LT, "1", true},
        {"1", EQUAL, "1.0", true}, {"1.0", EQUAL, "1.05", false},
        {"1.0", EQUAL, "1.05", true, 0, nullptr, 0.1}, {"1.0", EQUAL, "1.05", false, 0, nullptr, 0.01},
        {"1", EQUAL, "2", true, 0, nullptr, 1.0}, {"2^53", EQUAL, "2^53+1", false},
        // Strings: bytes, case-sensitive; host and engine strings alike.
        {"\"a\"", LT, "\"b\"", true}, {"\"B\"", LT, "\"a\"", true}, {"\"a\"", LT, "\"ab\"", true},
        {"\"a\"", EQ, "L\"a\"", true}, {"L\"a\"", EQUAL, "\"a\"", true}, {"\"é\"", GT, "\"z\"", true},
        {"\"b\"", NE, "\"a\"", true}, {"\"a\"", GE, "\"a\"", true},
        // Symbols: equal by name; orderings are refused.
        {"A", EQ, "A", true}, {"A", EQUAL, "B", false}, {"A", NE, "B", true},
        {"A", LT, "B", false, ERR_BAD_COMPARE_ARG, "A B"},
        // A false right operand orders below numbers, strings and symbols.
        {"1", NE, "nil", true}, {"1", GT, "nil", true}, {"1", GE, "nil", true}, {"1", EQ, "nil", false},
        {"1", LT, "nil", false}, {"1", LE, "nil", false}, {"1", EQUAL, "nil", false},
        {"\"a\"", GT, "()", true}, {"A", GE, "nil", true}, {"A", LT, "()", false},
        // nil on the left.
        {"nil", EQ, "nil", true}, {"nil", EQ, "()", true}, {"nil", GE, "nil", true}, {"nil", EQUAL, "()", true},
        {"nil", NE, "nil", false}, {"nil", LT, "nil", false}, {"nil", LE, "nil", true}, {"nil", GT, "nil", false},
        {"nil", EQ, "1", false}, {"nil", NE, "1", true}, {"nil", LT, "\"a\"", true}, {"nil", LE, "A", true},
        {"nil", GT, "1", false}, {"nil", GE, "1", false},
        // Mismatched kinds: equal never, the orderings are errors.
        {"1", EQ, "\"a\"", false}, {"1", EQUAL, "A", false}, {"1", NE, "\"a\"", true},
        {"1", LT, "\"a\"", false, ERR_BAD_COMPARE_ARG, "1 \"a\""},
        {"\"a\"", GE, "1", false, ERR_BAD_COMPARE_ARG, "\"a\" 1"},
        {"A", GT, "1.0", false, ERR_BAD_COMPARE_ARG, "A 1.0"},
        {"1.05", LE, "(1)", false, ERR_BAD_COMPARE_ARG, "1.05 (1)"},
        {"\"a\"", EQ, "A", false}, {"A", EQ, "\"a\"", false},
        // The dot.
        {".", EQ, ".", true}, {".", EQUAL, ".", true}, {".", NE, "1", true}, {".", EQ, "1", false},
        {".", LT, "1", false, ERR_BAD_ARG_TYPE},
    };
    // Indexed by r.kind, so the order must follow the CMP_ values from CMP_EQ to CMP_EQUAL.
    static const char* const kNames[] = {"=", "/=", "<", ">", "<=", ">=", "EQUAL"};
    for (const Row& r : rows) {
        // Guards against a mistyped label: otherwise v[] would insert an empty reference and the
        // call below would dereference null.
        ASSERT_TRUE(v.count(r.left) && v.count(r.right)) << r.left << " " << r.right;
        // A fresh error object for each row, so a code left by one row cannot show up in the next.
        ZnLspErrorObjectNode err;
        bool got = v[r.left]->Compare(compare_type(r.kind), v[r.right].get(), err, r.fuzz);
        std::string what = std::string(r.left) + " " + kNames[r.kind] + " " + r.right;
        EXPECT_EQ(got, r.result) << what;
        EXPECT_EQ(err.code(), r.code) << what;
        // Only rows with a detail check the text. The message is the compare-error prefix, then
        // both operands printed quoted with one space between. The dot row expects
        // ERR_BAD_ARG_TYPE and checks no text.
        if (r.detail) { EXPECT_EQ(utf8(err.messageText()), std::string("用于比较的参数类型不正确: ") + r.detail) << what; }
    }
}

// --- copying for write ----------------------------------------------------------

TEST(Nodes, UpgradeOpenForWriteCopiesOnlyWhenShared) {
    // An unshared node is returned as is, and its count stays at 1, so the caller still owns the
    // reference and must Release it.
    ZnLspNode* once = ZnLspNode::createRealNode(1.5);
    EXPECT_EQ(once->UpgradeOpenForWrite(), once);
    EXPECT_EQ(once->refCount(), 1u);
    once->Release();

    // Each node starts with one reference. share() brings it to 2, and UpgradeOpenForWrite then
    // returns a new copy with count 1 while dropping one reference from the original. That leaves
    // keep as the only holder, and the copy matches the original's type and printed form.
    for (ZnLspNode* shared : {ZnLspNode::createRealNode(1.5), ZnLspNode::createNumberNode(70000),
                              ZnLspNode::createStringNode("abc", 3),
                              ZnLspNode::createCADStringNode(JdString(L"wide")),
                              listOf({ZnLspNode::createShortNode(1), ZnLspNode::createShortNode(2)})}) {
        ZnLspNodeRef keep = ZnLspNodeRef::share(shared);   // held twice now
        ZnLspNode* mine = shared->UpgradeOpenForWrite();
        EXPECT_NE(mine, shared) << printed(shared);
        EXPECT_EQ(shared->refCount(), 1u) << printed(shared);
        EXPECT_EQ(mine->refCount(), 1u);
        EXPECT_EQ(mine->type(), shared->type());
        EXPECT_EQ(printed(mine), printed(shared));
        // The copy is a raw pointer and must be released by hand; keep releases the original at
        // the end of each pass.
        mine->Release();
    }
}

// --- argument predicates --------------------------------------------------------

TEST(Nodes, PredicatesAcceptTheirKinds) {
    ZnLspBoard board;
    ZnLspErrorObjectNode err;
    ZnLspNodeRef s(ZnLspNode::createShortNode(-7));
    ZnLspNodeRef l(ZnLspNode::createNumberNode(1LL << 33));
    ZnLspNodeRef r(ZnLspNode::createRealNode(2.5));
    ZnLspNodeRef str(ZnLspNode::createStringNode(ZnLspString("ü")));
    ZnLspNodeRef cad(ZnLspNode::createCADStringNode(JdString(L"ü")));
    ZnLspNodeRef sym(ZnLspNode::createSymbolNode(&board, "abc", 3));

    // For an integer, isNumberp into ZnLspNumber sets isInt and fills both i and d (-7 and -7.0).
    // For a real, isInt is false and d holds the value.
    ZnLspNumber num;
    ASSERT_TRUE(s->isNumberp(num, &err));
    EXPECT_TRUE(num.isInt);
    EXPECT_EQ(num.i, -7);
    EXPECT_EQ(num.d, -7.0);
    ASSERT_TRUE(r->isNumberp(num, &err));
    EXPECT_FALSE(num.isInt);
    EXPECT_EQ(num.d, 2.5);
    double d = 0;
    // The double overload converts an integer node; 2^33 is exact as a double.
    ASSERT_TRUE(l->isNumberp(d, &err));
    EXPECT_EQ(d, double(1LL << 33));

    long long ll = 0;
    ASSERT_TRUE(l->isFixNump(ll, &err));
    EXPECT_EQ(ll, 1LL << 33);
    // The long overload of isFixNump accepts a SHORT node as well.
    long lv = 0;
    ASSERT_TRUE(s->isFixNump(lv, &err));
    EXPECT_EQ(lv, -7);

    JdString wide;
    ZnLspString narrow;
    // isStringp converts between widths: an engine string read into a JdString gives wide ü, and a
    // host string read into a ZnLspString gives its UTF-8 bytes.
    ASSERT_TRUE(str->isStringp(wide, &err));
    EXPECT_EQ(wide.str(), L"ü");
    ASSERT_TRUE(cad->isStringp(narrow, &err));
    EXPECT_EQ(narrow.bytes(), "ü");
    // isSymbp and isStrpOrSymbp return the folded name "ABC", not the "abc" given at creation.
    ASSERT_TRUE(sym->isSymbp(narrow, &err));
    EXPECT_EQ(narrow.bytes(), "ABC");
    ASSERT_TRUE(sym->isStrpOrSymbp(narrow, &err));
    EXPECT_EQ(narrow.bytes(), "ABC");
    ASSERT_TRUE(cad->isStrpOrSymbp(narrow, &err));
    EXPECT_EQ(narrow.bytes(), "ü");

    ZnLspNodeRef dotted(ZnLspNode::createDotPair(ZnLspNode::createShortNode(1), ZnLspNode::createShortNode(2)));
    // A dotted pair passes isListp when a proper list is not required, and passes isListNilp. Nil
    // passes isListNilp, though PredicatesRecordTheirTypeErrors shows isListp(false) refusing nil.
    EXPECT_TRUE(dotted->isListp(false, &err));
    EXPECT_TRUE(ZnLspNode::NILNODE->isListNilp(&err));
    EXPECT_TRUE(dotted->isListNilp(&err));

    // pt is prefilled with 9s to show that isPointp writes all three slots. For the 2D point (1
    // 2.5) it converts the integer, sets z to 0.0 and sets dim to 2.
    double pt[3] = {9, 9, 9};
    int dim = 0;
    ZnLspNodeRef p2(listOf({ZnLspNode::createShortNode(1), ZnLspNode::createRealNode(2.5)}));
    ASSERT_TRUE(p2->isPointp(pt, dim, &err));
    EXPECT_EQ(dim, 2);
    EXPECT_EQ(pt[0], 1.0);
    EXPECT_EQ(pt[1], 2.5);
    EXPECT_EQ(pt[2], 0.0);
    EXPECT_TRUE(p2->IsPoint2D());
    EXPECT_FALSE(p2->IsPoint3D());
    ZnLspNodeRef p3(ZnLspNode::createListNodePnt3D(1, 2, 3));
    EXPECT_TRUE(p3->IsPoint3D() && p3->IsAdsPoint());
    // Both elements are numbers, yet a coordinate of 1e100 makes the list fail IsPoint2D.
    ZnLspNodeRef far(listOf({ZnLspNode::createRealNode(1e100), ZnLspNode::createShortNode(0)}));
    EXPECT_FALSE(far->IsPoint2D());

    // None of the successful predicates above recorded anything on err.
    EXPECT_TRUE(err.IsOk());
}

TEST(Nodes, PredicatesRecordTheirTypeErrors) {
    ZnLspBoard board;
    ZnLspNodeRef one(ZnLspNode::createShortNode(1));
    ZnLspNodeRef real(ZnLspNode::createRealNode(1.5));
    ZnLspNodeRef a(ZnLspNode::createStringNode("a", 1));
    ZnLspNodeRef sym(ZnLspNode::createSymbolNode(&board, "x", 1));
    ZnLspNodeRef nil(ZnLspNode::quickCreateNilNode());
    ZnLspNodeRef dotted(ZnLspNode::createDotPair(ZnLspNode::createSymbolNode(&board, "a", 1),
                                                 ZnLspNode::createSymbolNode(&board, "b", 1)));
    ZnLspNodeRef badPoint(listOf({ZnLspNode::createShortNode(1), ZnLspNode::createStringNode("a", 1)}));
    ZnLspNodeRef p2(listOf({ZnLspNode::createShortNode(1), ZnLspNode::createShortNode(2)}));

    using Check = std::function<bool(ZnLspErrorObjectNode*)>;
    double d;
    long long ll;
    JdString js;
    ZnLspString zs;
    double pt[3];
    // Each message is the type-error prefix, a template, and the offending value printed quoted.
    // numberp, fixnump and symbolp put a colon after the name; stringp, listp and consp use only a
    // space. Nil is refused by numberp, symbolp and listp(false). isListp(true) refuses the dotted
    // (A . B) with the list-error template. isPointp refuses a non-numeric element with true, and
    // the 2D list (1 2) with false.
    const struct { const char* what; Check check; const char* message; } cases[] = {
        {"numberp", [&](auto* e) { return a->isNumberp(d, e); }, "参数类型错误: numberp: \"a\""},
        {"numberp nil", [&](auto* e) { return nil->isNumberp(d, e); }, "参数类型错误: numberp: nil"},
        {"fixnump", [&](auto* e) { return real->isFixNump(ll, e); }, "参数类型错误: fixnump: 1.5"},
        {"stringp", [&](auto* e) { return one->isStringp(js, e); }, "参数类型错误: stringp 1"},
        {"stringp narrow", [&](auto* e) { return sym->isStringp(zs, e); }, "参数类型错误: stringp X"},
        {"symbolp", [&](auto* e) { return a->isSymbp(zs, e); }, "参数类型错误: symbolp: \"a\""},
        {"symbolp nil", [&](auto* e) { return nil->isSymbp(zs, e); }, "参数类型错误: symbolp: nil"},
        {"string or symbol", [&](auto* e) { return one->isStrpOrSymbp(zs, e); },
         "参数类型错误: (or stringp symbolp): 1"},
        {"listp", [&](auto* e) { return one->isListp(false, e); }, "参数类型错误: listp 1"},
        {"listp nil", [&](auto* e) { return nil->isListp(false, e); }, "参数类型错误: listp nil"},
        {"proper list", [&](auto* e) { return dotted->isListp(true, e); }, "参数类型错误: 列表错误: (A . B)"},
        {"consp", [&](auto* e) { return a->isListNilp(e); }, "参数类型错误: consp \"a\""},
        {"point", [&](auto* e) { return badPoint->isPointp(pt, true, e); }, "参数类型错误: 二维/三维点: (1 \"a\")"},
        {"3d point", [&](auto* e) { return p2->isPointp(pt, false, e); }, "参数类型错误: 二维/三维点: (1 2)"},
        {"point atom", [&](auto* e) { return one->isPointp(pt, true, e); }, "参数类型错误: 二维/三维点: 1"},
    };
    for (const auto& c : cases) {
        ZnLspErrorObjectNode err;
        EXPECT_FALSE(c.check(&err)) << c.what;
        // Each refusal sets the state to ERROR and the code to ERR_BAD_ARG_TYPE.
        EXPECT_EQ(err.state(), ZnLspErrorObjectNode::ERROR) << c.what;
        EXPECT_EQ(err.code(), ERR_BAD_ARG_TYPE) << c.what;
        EXPECT_EQ(utf8(err.messageText()), c.message) << c.what;
        // With no error object the predicate still returns false and records nothing.
        EXPECT_FALSE(c.check(nullptr)) << c.what << " without an error object";
    }
}

TEST(Nodes, TypeErrorKindsAndTheirTemplates) {
    // The text holds a double quote, so every message shows the value printed quoted with its
    // escape: "q\"".
    ZnLspNodeRef s(ZnLspNode::createStringNode("q\"", 2));
    // The kind chooses the template placed between the prefix and the value. An unknown kind, here
    // 19 or -1, gives the bare prefix with no value. The TE_OBJREACTOR template leaves two spaces
    // before the value.
    const struct { int kind; const char* message; } cases[] = {
        {TE_STRINGP, "参数类型错误: stringp \"q\\\"\""},
        {TE_LISTERR, "参数类型错误: 列表错误: \"q\\\"\""},
        {TE_POINT2, "参数类型错误: point: \"q\\\"\""},
        {TE_ENTITYP, "参数类型错误: lentityp \"q\\\"\""},
        {TE_OBJREACTOR, "参数类型错误: 对象反应器:  \"q\\\"\""},
        {TE_SYMBOLP, "参数类型错误: symbolp: \"q\\\"\""},
        {19, "参数类型错误: "},
        {-1, "参数类型错误: "},
    };
    for (const auto& c : cases) {
        ZnLspErrorObjectNode err;
        err.SetTypeErr(c.kind, s.get());
        EXPECT_EQ(utf8(err.messageText()), c.message) << c.kind;
    }
    ZnLspErrorObjectNode err;
    err.SetTypeErr(TE_NUMBERP, nullptr);   // without a node nothing is set
    EXPECT_TRUE(err.IsOk());
}

// --- printed forms ---------------------------------------------------------------

TEST(Nodes, PrintedFormsOfAtoms) {
    ZnLspBoard board;
    // Quoted and plain forms differ only for strings, where plain is the raw text; a null plain
    // means the same as quoted. Reals get six significant digits and a ".0" when no fraction
    // shows. Past 100000.0 they switch to exponent form with at least two exponent digits: 1e6
    // gives 1.0e+06, 123456789.0 gives 1.23457e+08 and 1.5e-7 gives 1.5e-07. -0.0 keeps its sign.
    const struct { ZnLspNodeRef node; const char* quoted; const char* plain; } cases[] = {
        {ZnLspNode::createNumberNode(4294967296LL), "4294967296", nullptr},
        {ZnLspNode::createNumberNode(-32768), "-32768", nullptr},
        {ZnLspNode::createShortNode(32767), "32767", nullptr},
        {ZnLspNode::createInt64Node(LLONG_MIN), "-9223372036854775808", nullptr},
        {ZnLspNode::createRealNode(1.0), "1.0", nullptr},
        {ZnLspNode::createRealNode(0.5), "0.5", nullptr},
        {ZnLspNode::createRealNode(3.14159265), "3.14159", nullptr},
        {ZnLspNode::createRealNode(1e20), "1.0e+20", nullptr},
        {ZnLspNode::createRealNode(1.5e-7), "1.5e-07", nullptr},
        {ZnLspNode::createRealNode(-2.0), "-2.0", nullptr},
        {ZnLspNode::createRealNode(100000.0), "100000.0", nullptr},
        {ZnLspNode::createRealNode(1e6), "1.0e+06", nullptr},
        {ZnLspNode::createRealNode(123456789.0), "1.23457e+08", nullptr},
        {ZnLspNode::createRealNode(0.0001), "0.0001", nullptr},
        {ZnLspNode::createRealNode(-0.0), "-0.0", nullptr},
        {ZnLspNode::createStringNode(ZnLspString("a\"b\\c\nd")), "\"a\\\"b\\\\c\\nd\"", "a\"b\\c\nd"},
        {ZnLspNode::createStringNode(ZnLspString("\t\r\x1b\x01\x1f ü")), "\"\\t\\r\\e\\001\\037 ü\"",
         "\t\r\x1b\x01\x1f ü"},
        {ZnLspNode::createCADStringNode(JdString(L"q\"\\\n\x1b\x02ü")), "\"q\\\"\\\\\\n\\e\\002ü\"",
         "q\"\\\n\x1b\x02ü"},
        {ZnLspNode::createStringNode("", 0), "\"\"", ""},
        {ZnLspNode::createSymbolNode(&board, "foo", 3), "FOO", nullptr},
        {ZnLspNode::quickCreateNilNode(), "nil", nullptr},
        {ZnLspNode::quickCreateDotNode(), ".", nullptr},
        {ZnLspNode::createLongPtrNode(99), "nil", nullptr},
        {ZnLspNode::createListNode(ZnLspNodePtrArray::alloc_me()), "()", nullptr},
        {listOf({ZnLspNode::createShortNode(1), ZnLspNode::createStringNode("a", 1),
                 ZnLspNode::createDotPair(ZnLspNode::createShortNode(2), ZnLspNode::createShortNode(3)),
                 ZnLspNode::quickCreateNilNode(), ZnLspNode::createListNode(ZnLspNodePtrArray::alloc_me())}),
         "(1 \"a\" (2 . 3) nil ())", "(1 a (2 . 3) nil ())"},
    };
    for (const auto& c : cases) {
        const char* plain = c.plain ? c.plain : c.quoted;
        EXPECT_EQ(printed(c.node.get(), true), c.quoted);
        EXPECT_EQ(printed(c.node.get(), false), plain);
        // The host-text forms give the same text.
        EXPECT_EQ(acadPrinted(c.node.get(), true), c.quoted);
        EXPECT_EQ(acadPrinted(c.node.get(), false), plain);
    }
}

// --- the error object ------------------------------------------------------------

TEST(Nodes, ErrorObjectStates) {
    ZnLspErrorObjectNode err;
    // A default error object is OK and holds the shared nil as its value. Its host form prints as
    // "#<%error internal%>".
    EXPECT_TRUE(err.IsOk());
    EXPECT_EQ(err.type(), LSP_TYPE_ERROROBJECT);
    EXPECT_STREQ(err.typeName(), "VL-CATCH-ALL-APPLY-ERROR");
    EXPECT_EQ(ZnLspNodeRef(err.getValue()).get(), ZnLspNode::NILNODE);
    EXPECT_EQ(acadPrinted(&err), "#<%error internal%>");

    // SetError with a code stores the table message as a host-string value. While in the ERROR
    // state both printed forms read "#<%catch-all-apply-error%>".
    err.SetError(ERR_TOO_MANY_ARGS);
    EXPECT_EQ(err.state(), ZnLspErrorObjectNode::ERROR);
    EXPECT_EQ(utf8(err.messageText()), "参数太多");
    EXPECT_EQ(ZnLspNodeRef(err.getValue())->type(), LSP_TYPE_CADSTRING);
    EXPECT_EQ(acadPrinted(&err), "#<%catch-all-apply-error%>");
    EXPECT_EQ(printed(&err), "#<%catch-all-apply-error%>");
    EXPECT_FALSE(err.isExitOrQuitErr());

    ZnLspErrorObjectNode copy;
    // Assignment and deepCloneItem(true) both carry the state and the message text across.
    copy = err;
    EXPECT_EQ(copy.state(), ZnLspErrorObjectNode::ERROR);
    EXPECT_EQ(utf8(copy.messageText()), "参数太多");
    ZnLspNodeRef deep(err.deepCloneItem(true));
    EXPECT_EQ(utf8(static_cast<ZnLspErrorObjectNode*>(deep.get())->messageText()), "参数太多");

    // Code 0 returns the object to OK with the shared nil as its value.
    err.SetError(0);
    EXPECT_TRUE(err.IsOk());
    EXPECT_EQ(ZnLspNodeRef(err.getValue()).get(), ZnLspNode::NILNODE);

    err.SetError(-2);   // throw-all: an error without a message
    EXPECT_EQ(err.state(), ZnLspErrorObjectNode::ERROR);
    // peekValue is read without being wrapped, unlike getValue, whose results these tests adopt
    // into a ZnLspNodeRef.
    EXPECT_EQ(err.peekValue(), nullptr);

    // ERR_QUIT_EXIT counts as exit-or-quit; SetOk clears that along with the error.
    err.SetError(ERR_QUIT_EXIT);
    EXPECT_TRUE(err.isExitOrQuitErr());
    EXPECT_EQ(utf8(err.messageText()), "quit / exit abort");
    err.SetOk();
    EXPECT_TRUE(err.IsOk());
    EXPECT_FALSE(err.isExitOrQuitErr());

    // setCatchError formats the code as eight hex digits: 0x1234 gives "CODE = 0x00001234".
    err.setCatchError(0x1234);
    EXPECT_EQ(utf8(err.messageText()), "CODE = 0x00001234");

    // SetNilError gives the ERROR state with the shared nil as its value, where code -2 left no
    // value at all.
    err.SetNilError();
    EXPECT_EQ(err.state(), ZnLspErrorObjectNode::ERROR);
    EXPECT_EQ(err.peekValue(), ZnLspNode::NILNODE);

    ZnLspNode* five = ZnLspNode::createShortNode(5);
    // five is not released by the test; the error object holds it as its value. EXIT_VALUE also
    // counts as exit-or-quit, and the host form goes back to "#<%error internal%>".
    err.SetExitValue(five);
    EXPECT_EQ(err.state(), ZnLspErrorObjectNode::EXIT_VALUE);
    EXPECT_TRUE(err.isExitOrQuitErr());
    EXPECT_EQ(ZnLspNodeRef(err.getValue()).get(), five);
    EXPECT_EQ(acadPrinted(&err), "#<%error internal%>");
    err.SetExitError(ZnLspNode::createShortNode(6));
    EXPECT_EQ(err.state(), ZnLspErrorObjectNode::EXIT_ERROR);

    // The constructor that takes a code sets the same message as SetError.
    ZnLspErrorObjectNode built(ERR_DIVIDE_BY_ZERO);
    EXPECT_EQ(utf8(built.messageText()), "除数为零");
}

TEST(Nodes, ErrorMessageTable) {
    const JdString detail(L"细节");
    // -1 yields the detail alone. Codes whose template ends in a colon or a space get the detail
    // appended. Some codes ignore the detail, and some, like the unknown 0x7777, give empty text.
    const struct { int code; const char* message; } cases[] = {
        {-1, "细节"},
        {0x1001, "mismatched quotation marks"},
        {0x1002, "mismatched quotation marks"},
        {0x1011, "列表错误: 细节"},
        {0x1012, "输入的点对中含有多余的 cdrs"},
        {0x1015, "unexpected')'"},
        {0x1020, "语法错误"},
        {0x1021, "no function definition: 细节"},
        {0x1023, ""},
        {0x1025, "参数类型错误: 细节"},
        {0x1034, ""},
        {0x104A, "未将反应器添加到 : 细节"},
        {0x104C, "用于比较的参数类型不正确: 细节"},
        {0x1105, " 变量设置被拒绝: 细节"},
        {0x110A, "界面指针为空: #<VLA-OBJECT 00000000>"},
        {0x1111, " entget 表为空"},
        {0x7777, ""},
    };
    for (const auto& c : cases) {
        // The static getErrorString and SetError agree on every code, and SetError sets ERROR even
        // when the text is empty.
        EXPECT_EQ(utf8(ZnLspErrorObjectNode::getErrorString(c.code, detail)), c.message) << std::hex << c.code;
        ZnLspErrorObjectNode err;
        err.SetError(c.code, detail);
        EXPECT_EQ(err.state(), ZnLspErrorObjectNode::ERROR);
        EXPECT_EQ(utf8(err.messageText()), c.message) << std::hex << c.code;
    }
    // The whole-text form.
    ZnLspErrorObjectNode err;
    // SetMessage stores the whole text under code -1, the same code the table maps to the detail
    // alone.
    err.SetMessage(std::string("全文"));
    EXPECT_EQ(err.code(), -1);
    EXPECT_EQ(utf8(err.messageText()), "全文");
}

}  // namespace
