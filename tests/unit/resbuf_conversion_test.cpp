// Conversions between LISP values and the host's value chains: the value
// dialect both ways, the entity dialect both ways (with the result-type
// variant and the single-value form), errors 4161/4162, the lightweight
// polyline rule, extended data last, and the list-marker check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jdads.h"
#include "jdss.h"
#include "znlspvaluechain.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlsplist.h"
#include "znlspobject.h"

namespace {

class Conversion : public ::testing::Test {
protected:
    // Each test builds a fresh environment, and TearDown releases it, so symbols and values never
    // carry over from one test to the next.
    void SetUp() override {
        env = new ZnLspDocEnv();
        env->InitEnv(nullptr);
    }
    void TearDown() override { env->Release(); }

    // The value of a LISP text.
    ZnLspNodeRef eval(const char* text) {
        // Evaluation runs inside a stack scope. A failed evaluation is reported with its text, but
        // whatever value came back is still returned, so one bad case does not stop the rest of a
        // table.
        ZnLspStackScope scope;
        ZnLspErrorObjectNode err;
        ZnLspNodeRef v(ZnLspEngine::EvaluateText(ZnLspString(text), *env, err));
        EXPECT_TRUE(err.IsOk()) << text;
        return v;
    }
    static std::string show(ZnLspNode* adopted) {
        ZnLspNodeRef n(adopted);
        return n ? n->valueToString(true).bytes() : "<none>";
    }

    ZnLspDocEnv* env = nullptr;
};

// A chain released at the end of the scope.
struct Chain {
    // Owns the head of a chain and frees the whole chain once. Copying is deleted so that two
    // owners can never free the same records.
    resbuf* rb;
    explicit Chain(resbuf* r) : rb(r) {}
    ~Chain() { jdutRelRb(rb); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
};

// Lists the result type or group code of each record in order, which lets a test compare the shape
// of a chain without reading its values.
std::vector<int> types(const resbuf* rb) {
    std::vector<int> out;
    for (; rb; rb = rb->rbnext) out.push_back(rb->restype);
    return out;
}

// A record of a group code that jdutBuildList cannot take (code 0).
resbuf* textRecord(int code, const wchar_t* text) {
    // The caller takes the record and usually hands it to link, so it is freed with the rest of
    // the chain.
    resbuf* rb = jdutNewRb(code);
    rb->resval.rstring = jdutNewString(text);
    return rb;
}

// Joins chains end to end in the given order, and skips a null part as an empty chain. Each part
// may hold several records, so tail is moved to the last record of every part before the next one
// is attached; for example, {A, B→C, D} gives A B C D.
resbuf* link(std::initializer_list<resbuf*> parts) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (resbuf* p : parts) {
        if (!p) continue;
        if (tail) tail->rbnext = p;
        else head = p;
        tail = p;
        while (tail->rbnext) tail = tail->rbnext;
    }
    return head;
}

// Shared point data: 2D records use only the first two coordinates, which is why they print as
// (1.0 2.0).
const double kPt[3] = {1.0, 2.0, 3.0};
// A two-long entity name; its first long prints in hex as 1a2b.
const long kName[2] = {0x1a2b, 0};

// --- Value dialect: chain to list ---------------------------------------------------

TEST_F(Conversion, ValueChainToListByRecordType) {
    // Each case builds its chain through a lambda, so every iteration gets a fresh chain that the
    // loop frees again. The cases cover skipped records, nesting, levels left open or closed
    // early, and both places a dot can stand.
    const struct {
        std::function<resbuf*()> chain;
        const char* expected;
    } cases[] = {
        {[] { return nullptr; }, "nil"},
        {[] { return jdutBuildList(JdRtReal, 1.5, JdRtAngle, 0.5, JdRtOrient, 2.0, 0); }, "(1.5 0.5 2.0)"},
        {[] { return jdutBuildList(JdRtPoint2d, kPt, JdRtPoint3d, kPt, 0); }, "((1.0 2.0) (1.0 2.0 3.0))"},
        {[] { return jdutBuildList(JdRtShort, -7, JdRtLong, 100000, 420, 255, 0); }, "(-7 100000 255)"},
        {[] { return jdutBuildList(JdRtInt64, int64_t(5000000000LL), 0); }, "(5000000000)"},
        {[] { return jdutBuildList(JdRtString, L"文字 \"q\"", JdRtString, static_cast<const wchar_t*>(nullptr), 0); },
         "(\"文字 \\\"q\\\"\" \"\")"},
        {[] { return jdutBuildList(JdRtNil, JdRtT, 0); }, "(nil T)"},
        {[] { return jdutBuildList(JdRtEntName, kName, 0); }, "(<图元名: 1a2b>)"},
        // Records of other types (group codes, unknown result types) are skipped.
        {[] { return link({textRecord(1, L"x"), jdutBuildList(5015, JdRtShort, 1, 0), jdutBuildList(62, 3, 0)}); },
         "nil"},
        {[] { return jdutBuildList(JdRtShort, 1, 40, 2.0, JdRtShort, 3, 0); }, "(1 3)"},
        // Nesting, and the ways a level ends.
        {[] { return jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtListBegin, JdRtShort, 2, JdRtListEnd,
                                   JdRtShort, 3, JdRtListEnd, 0); }, "((1 (2) 3))"},
        {[] { return jdutBuildList(JdRtListBegin, JdRtListEnd, JdRtShort, 1, 0); }, "(nil 1)"},
        {[] { return jdutBuildList(JdRtShort, 1, JdRtListEnd, JdRtShort, 2, 0); }, "(1)"},
        {[] { return jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtShort, 2, 0); }, "((1 2))"},
        // Dotted pairs: the dot between car and cdr; a dot written last.
        {[] { return jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtDotted, JdRtString, L"a", JdRtListEnd, 0); },
         "((1 . \"a\"))"},
        {[] { return jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtShort, 2, JdRtDotted, 0); }, "((1 . 2))"},
        {[] { return jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtDotted, JdRtNil, JdRtListEnd, 0); }, "((1))"},
        {[] { return jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtDotted, JdRtListBegin, JdRtShort, 2,
                                   JdRtShort, 3, JdRtListEnd, JdRtListEnd, 0); }, "((1 2 3))"},
        // Each chain is read in the form its markers balance in.
        {[] { return jdutBuildList(JdRtListBegin, JdRtListBegin, JdRtShort, 1, JdRtShort, 2, JdRtDotted,
                                   JdRtShort, 3, JdRtListEnd, 0); }, "(((1 . 2) 3))"},
        {[] { return jdutBuildList(JdRtListBegin, JdRtListBegin, JdRtShort, 1, JdRtDotted, JdRtShort, 2,
                                   JdRtListEnd, JdRtShort, 3, JdRtListEnd, 0); }, "(((1 . 2) 3))"},
        {[] { return jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtShort, 2, JdRtDotted, JdRtListBegin, 0); },
         "((1 2))"},   // unbalanced: the dot between, and (a . nil) is (a)
        // A misplaced dot is dropped rather than failing the whole chain.
        {[] { return jdutBuildList(JdRtListBegin, JdRtDotted, JdRtShort, 1, JdRtListEnd, 0); }, "((1))"},
        {[] { return jdutBuildList(JdRtDotted, 0); }, "nil"},
    };
    // The index goes into the failure message because the expected texts alone do not tell the
    // cases apart.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The test keeps ownership of the input chain and frees it after the conversion, so the
        // converter must not take the records over.
        Chain c(cases[i].chain());
        EXPECT_EQ(show(znRbToList(c.rb, env)), cases[i].expected) << "case " << i;
    }
}

TEST_F(Conversion, ValueChainKeepsNumberKinds) {
    // Five records are built here: Short, Long, Int64, None and Void, in that order.
    Chain c(jdutBuildList(JdRtShort, 5, JdRtLong, 5, JdRtInt64, int64_t(5), JdRtNone, JdRtVoid, 0));
    // Five rbnext steps reach the spot after the fifth record, where a LongPtr record made by hand
    // becomes the sixth.
    c.rb->rbnext->rbnext->rbnext->rbnext->rbnext = []{ resbuf* r = jdutNewRb(JdRtLongPtr); r->resval.mnLongPtr = 9; return r; }();
    ZnLspNodeRef list(znRbToList(c.rb, env));
    const ZnLspListNode* l = asList(list.get());
    ASSERT_TRUE(l);
    // Every record gives exactly one item, so six records give a length of 6, including the None
    // and Void records.
    ASSERT_EQ(l->length(), 6u);
    EXPECT_EQ(l->item(0)->type(), LSP_TYPE_SHORT);
    EXPECT_EQ(l->item(1)->type(), LSP_TYPE_LONG);
    // An Int64 record still becomes a long node, marked as 64-bit, rather than a type of its own.
    EXPECT_TRUE(static_cast<ZnLspLongNode*>(l->item(2))->isInt64());
    // Both None and Void become the none node.
    EXPECT_TRUE(l->item(3)->IsNoneNode());
    EXPECT_TRUE(l->item(4)->IsNoneNode());
    EXPECT_EQ(l->item(5)->type(), LSP_TYPE_LONGPTR);
    // T is the environment's own symbol.
    Chain t(jdutBuildList(JdRtT, 0));
    ZnLspNodeRef tl(znRbToList(t.rb, env));
    // The pointer is compared, not the printed value, so T must be the very symbol the environment
    // holds.
    EXPECT_EQ(asList(tl.get())->item(0), env->FindSymbol("T"));
}

TEST_F(Conversion, SelectionSetFromChainIsFreedWithItsLastValue) {
    const long ss[2] = {0x7001, 0};
    // The free count is taken first, so the check below depends only on this test's frees.
    const size_t before = jdhostSSFreeCount(ss);
    {
        Chain c(jdutBuildList(JdRtPickSet, ss, 0));
        ZnLspNodeRef list(znRbToList(c.rb, env));
        // AddRef gives show its own reference to adopt, so the list variable still holds one when
        // the scope ends.
        EXPECT_EQ(show(list->AddRef()), "(<Selection set: 7001>)");
    }
    // Exactly one free is counted after every holder is gone, not one free per holder.
    EXPECT_EQ(jdhostSSFreeCount(ss), before + 1);
}

TEST_F(Conversion, DeeplyNestedChainsConvertWithoutRecursion) {
    // 5000 bare ListBegin records with no ListEnd, built by prepending. Every level is left open
    // and is closed at the end of the chain.
    const int depth = 5000;
    resbuf* head = nullptr;
    for (int i = 0; i < depth; ++i) {
        resbuf* rb = jdutNewRb(JdRtListBegin);
        rb->rbnext = head;
        head = rb;
    }
    Chain c(head);
    ZnLspNodeRef list(znRbToList(c.rb, env));
    size_t levels = 0;
    // The walk follows the first item down the levels and stops at the innermost level, which is
    // empty and reads as nil.
    for (const ZnLspNode* n = list.get(); asList(n) && !n->IsLspFalse(); n = asList(n)->item(0)) ++levels;
    EXPECT_EQ(levels, size_t(depth));   // the outer list, then every level but the innermost, which is nil
    Chain back(znValueToRb(list.get()));
    // Each of the 5000 non-nil lists gives a ListBegin and a ListEnd, and the innermost nil gives
    // one record: 2 × 5000 + 1 = 10001.
    EXPECT_EQ(types(back.rb).size(), size_t(2 * depth + 1));
}

// --- Value dialect: value to chain ---------------------------------------------------

TEST_F(Conversion, ValueToChainRecordTypes) {
    // The number kind follows the range: 7 becomes a Short, 100000 a Long, 5000000000 an Int64. A
    // list of two or three plain numbers becomes a single point record; other lists are written
    // between ListBegin and ListEnd. A dotted pair ends with Dotted after its cdr and has no
    // ListEnd.
    const struct {
        const char* text;
        std::vector<int> types;
    } cases[] = {
        {"nil", {JdRtNil}},
        {"'()", {JdRtNil}},
        {"T", {JdRtT}},
        {"(princ)", {JdRtVoid}},
        {"7", {JdRtShort}},
        {"100000", {JdRtLong}},
        {"5000000000", {JdRtInt64}},
        {"2.5", {JdRtReal}},
        {"\"x\"", {JdRtString}},
        {"'(1 2)", {JdRtPoint2d}},
        {"'(1 2.5 3)", {JdRtPoint3d}},
        {"'(1e100 2)", {JdRtListBegin, JdRtReal, JdRtShort, JdRtListEnd}},
        {"'(1 2 3 4 5)", {JdRtListBegin, JdRtShort, JdRtShort, JdRtShort, JdRtShort, JdRtShort, JdRtListEnd}},
        {"'(1 . 2)", {JdRtListBegin, JdRtShort, JdRtShort, JdRtDotted}},
        {"'(\"a\" (1 2) (\"b\"))", {JdRtListBegin, JdRtString, JdRtPoint2d, JdRtListBegin, JdRtString, JdRtListEnd,
                                    JdRtListEnd}},
        // Entity-data elements become one record of their group code.
        {"'(0 . \"LINE\")", {0}},
        {"'(8 . \"0\")", {8}},
        {"'(62 . 1)", {62}},
        {"'(40 . 2)", {40}},
        {"'(90 . 7)", {90}},
        {"'(10 1 2 3)", {10}},
        {"'(20 . 1.5)", {20}},
        {"'(18 1 2 3)", {18}},
        {"'(1011 1 2 3)", {1011}},
        {"'(120 . 5)", {120}},
        {"'(-3 (\"APP\" (1000 . \"x\") (1070 . 2)))", {-3, 1001, 1000, 1070}},
        {"'((0 . \"LINE\") (8 . \"0\"))", {JdRtListBegin, 0, 8, JdRtListEnd}},
        // Not elements: wrong value kind, codes from 1000 on, a bad section.
        {"'(1 . 2)", {JdRtListBegin, JdRtShort, JdRtShort, JdRtDotted}},
        {"'(1000 . \"x\")", {JdRtListBegin, JdRtShort, JdRtString, JdRtDotted}},
        {"'(10 . \"x\")", {JdRtListBegin, JdRtShort, JdRtString, JdRtDotted}},
        {"'(-3 \"x\")", {JdRtListBegin, JdRtShort, JdRtString, JdRtListEnd}},
    };
    for (const auto& c : cases) {
        ZnLspNodeRef v = eval(c.text);
        // The evaluated value is only read; the test still owns both the value and the chain.
        Chain chain(znValueToRb(v.get()));
        EXPECT_EQ(types(chain.rb), c.types) << c.text;
    }
}

TEST_F(Conversion, ValueToChainCarriesTheValues) {
    // Entity-data element rules apply only to the elements themselves: (62 . 70000) becomes one
    // group-62 record, while (1071 . 9) has a code from 1000 on and stays a plain dotted pair.
    ZnLspNodeRef v = eval("'(70000 -3 2.5 \"文字\" (1 2 3) (62 . 70000) (1071 . 9))");
    Chain c(znValueToRb(v.get()));
    ASSERT_EQ(types(c.rb), (std::vector<int>{JdRtListBegin, JdRtLong, JdRtShort, JdRtReal, JdRtString, JdRtPoint3d,
                                             62, JdRtListBegin, JdRtShort, JdRtShort, JdRtDotted, JdRtListEnd}));
    // Starts after the opening ListBegin, at the first element.
    const resbuf* r = c.rb->rbnext;
    EXPECT_EQ(r->resval.rlong, 70000);
    EXPECT_EQ((r = r->rbnext)->resval.rint, -3);
    EXPECT_EQ((r = r->rbnext)->resval.rreal, 2.5);
    EXPECT_STREQ((r = r->rbnext)->resval.rstring, L"文字");
    // Steps past the string to the point record.
    r = r->rbnext;
    EXPECT_EQ(r->resval.rpoint[2], 3.0);
    EXPECT_EQ((r = r->rbnext)->resval.rint, short(70000));   // a short group keeps 16 bits
}

TEST_F(Conversion, ValuesWithoutChainForm) {
    // A symbol anywhere in a value, a built-in function or a lambda list leaves the value with no
    // chain form, so the result is null rather than a partial chain.
    for (const char* text : {"'FOO", "car", "'(1 FOO)", "'((1 2) (3 . BAR))", "'(lambda (x) x)"}) {
        ZnLspNodeRef v = eval(text);
        EXPECT_EQ(znValueToRb(v.get()), nullptr) << text;
    }
    EXPECT_EQ(znValueToRb(nullptr), nullptr);
}

TEST_F(Conversion, ObjectValuesToChain) {
    // An entity-name node copies the name, so the record's first long matches kName.
    ZnLspNodeRef e(ZnLspNode::createEntityNameNode(kName));
    Chain ce(znValueToRb(e.get()));
    ASSERT_EQ(types(ce.rb), std::vector<int>{JdRtEntName});
    EXPECT_EQ(ce.rb->resval.rlname[0], kName[0]);
    ZnLspNodeRef p(ZnLspNode::createPicksetNode());
    Chain cp(znValueToRb(p.get()));
    EXPECT_EQ(types(cp.rb), std::vector<int>{JdRtPickSet});
    ZnLspNodeRef lp(ZnLspNode::createLongPtrNode(77));
    Chain cl(znValueToRb(lp.get()));
    ASSERT_EQ(types(cl.rb), std::vector<int>{JdRtLongPtr});
    EXPECT_EQ(cl.rb->resval.mnLongPtr, 77);
}

TEST_F(Conversion, ArgumentsBecomeOneProtectedChain) {
    // The arguments are 1, (1 . 2) and "s", at indexes 0 to 2.
    ZnLspArgument args;
    args.PushArg(ZnLspNode::createNumberNode(1));
    args.PushArg(eval("'(1 . 2)").release());
    args.PushArg(ZnLspNode::createStringNode("s", 1));
    // bad starts at 99 to show that the call always writes it.
    long bad = 99;
    // The conversion starts at index 1, so the chain holds only (1 . 2) followed by "s", flattened
    // into one chain with no wrapping ListBegin.
    resbuf* chain = znArgsToRb(args, 1, &bad);
    // -1 means every converted argument had a chain form.
    EXPECT_EQ(bad, -1);
    EXPECT_EQ(types(chain), (std::vector<int>{JdRtListBegin, JdRtShort, JdRtShort, JdRtDotted, JdRtString}));
    EXPECT_EQ(jdutRelRb(chain), JdError);   // the host may not free it
    // A protected chain can only be released through this call.
    znReleaseProtectedRb(chain);

    args.PushArg(eval("'FOO").release());
    // 'FOO was pushed at index 3 and has no chain form, so the whole call fails and bad names that
    // index.
    EXPECT_EQ(znArgsToRb(args, 0, &bad), nullptr);
    EXPECT_EQ(bad, 3);
    EXPECT_EQ(znArgsToRb(args, 4, &bad), nullptr);   // no argument: no chain
    EXPECT_EQ(bad, -1);
}

// --- Round trips through the single-value form -------------------------------------------

TEST_F(Conversion, ValuesRoundTripThroughTheSingleValueForm) {
    // Each text is quoted, evaluated, turned into a chain and read back in the single-value form.
    // The printed result must match the text exactly, which covers dotted tails, nil items, deep
    // nesting, entity elements and extended data.
    for (const char* text : {"nil", "T", "7", "100000", "5000000000", "-2.5", "\"文字 \\\"q\\\"\"", "(1.0 2.0)",
                             "(1.0 2.0 3.0)", "(1 . 2)", "((1 . 2) 3)", "(1 2 . 3)", "(1 (2 . 3) . 4)",
                             "(nil nil)", "(1 \"a\" (2 (3 (4))))", "((0 . \"LINE\") (8 . \"0\") (62 . 1))",
                             "(-3 (\"APP\" (1000 . \"x\")))"}) {
        ZnLspNodeRef v = eval((std::string("'") + text).c_str());
        Chain c(znValueToRb(v.get()));
        ASSERT_NE(c.rb, nullptr) << text;
        EXPECT_EQ(show(znRtRbToValue(c.rb, env)), text);
    }
}

// --- Entity dialect: chain to list -------------------------------------------------------

TEST_F(Conversion, EntityChainToAssociationList) {
    const double p[3] = {1.0, 2.0, 3.0};
    // The chain mixes entity names, strings, a short, points, a real, a long, a 64-bit value,
    // binary groups 310 and 1004, and a result-type string record. The expected list has no entry
    // for the 310, 1004 or JdRtString records.
    Chain c(link({jdutBuildList(-1, kName, 0), textRecord(0, L"LINE"), jdutBuildList(330, kName, 5, L"1A", 100,
                                                                                      L"AcDbEntity", 8, L"0", 0),
                  jdutBuildList(62, 256, 10, p, 11, p, 40, 0.5, 90, 70000, 160, int64_t(1) << 40, 0),
                  jdutBuildList(310, 2, "ab", 1004, 1, "x", 440, 33554432, 420, 255, 210, p, -4, L"<OR",
                                JdRtString, L"skipped", 0)}));
    // The 160 value is 1 << 40 = 1099511627776, kept whole; 440 and 420 stay as integers.
    EXPECT_EQ(show(znEntRbToList(c.rb, env)),
              "((-1 . <图元名: 1a2b>) (0 . \"LINE\") (330 . <图元名: 1a2b>) (5 . \"1A\") (100 . \"AcDbEntity\") "
              "(8 . \"0\") (62 . 256) (10 1.0 2.0 3.0) (11 1.0 2.0 3.0) (40 . 0.5) (90 . 70000) "
              "(160 . 1099511627776) (440 . 33554432) (420 . 255) (210 1.0 2.0 3.0) (-4 . \"<OR\"))");
}

TEST_F(Conversion, LightweightPolylineVerticesHaveTwoCoordinates) {
    const double p[3] = {1.0, 2.0, 9.0};
    // Inside an LWPOLYLINE, each group-10 vertex drops its z of 9.0, while the 210 group keeps all
    // three coordinates.
    Chain lw(link({textRecord(0, L"LWPOLYLINE"), jdutBuildList(90, 2, 10, p, 10, p, 210, p, 0)}));
    EXPECT_EQ(show(znEntRbToList(lw.rb, env)),
              "((0 . \"LWPOLYLINE\") (90 . 2) (10 1.0 2.0) (10 1.0 2.0) (210 1.0 2.0 9.0))");
    // The same group-10 point in a LINE keeps its z.
    Chain line(link({textRecord(0, L"LINE"), jdutBuildList(10, p, 0)}));
    EXPECT_EQ(show(znEntRbToList(line.rb, env)), "((0 . \"LINE\") (10 1.0 2.0 9.0))");
}

TEST_F(Conversion, ExtendedDataGroupsByApplication) {
    const double p[3] = {1.0, 2.0, 3.0};
    // The 1000 "orphan" record comes before any 1001 and is dropped. Each 1001 opens the sublist
    // of its application. The 1002 braces stay as plain elements and do not nest. APP2's 1004
    // binary record has no entry in the expected result.
    Chain c(link({textRecord(0, L"CIRCLE"),
                  jdutBuildList(-3, 1000, L"orphan", 1001, L"APP1", 1000, L"a", 1002, L"{", 1070, 3, 1002, L"}",
                                1001, L"APP2", 1040, 1.5, 1010, p, 1004, 2, "zz", 1071, 7, 0)}));
    EXPECT_EQ(show(znEntRbToList(c.rb, env)),
              "((0 . \"CIRCLE\") (-3 (\"APP1\" (1000 . \"a\") (1002 . \"{\") (1070 . 3) (1002 . \"}\")) "
              "(\"APP2\" (1040 . 1.5) (1010 1.0 2.0 3.0) (1071 . 7))))");
}

TEST_F(Conversion, ResultTypeVariant) {
    // Result types are read as values; 5016..5017 nests; 440 is not entity data here.
    Chain c(link({jdutBuildList(JdRtString, L"s", 8, L"0", JdRtListBegin, JdRtShort, 1, JdRtShort, 2, JdRtDotted,
                                JdRtListBegin, JdRtListEnd, 440, 5, JdRtReal, 1.5, 0),
                  textRecord(JdRtDxf0, L"LINE")}));
    // With false, the empty ListBegin and ListEnd pair reads as a nil item. The group-8 and
    // JdRtDxf0 records still read as entity elements, and the same chain is reused because reading
    // never consumes it.
    EXPECT_EQ(show(znRtRbToList(c.rb, env, false)), "(\"s\" (8 . \"0\") (1 . 2) nil 1.5 (0 . \"LINE\"))");
    // With true, that empty nested list is left out instead of giving nil.
    EXPECT_EQ(show(znRtRbToList(c.rb, env, true)), "(\"s\" (8 . \"0\") (1 . 2) 1.5 (0 . \"LINE\"))");
    // The pure entity dialect skips the result types.
    EXPECT_EQ(show(znEntRbToList(c.rb, env)), "((8 . \"0\") (440 . 5) (0 . \"LINE\"))");
}

TEST_F(Conversion, SingleValueForm) {
    // A single record gives its bare value, not a one-item list.
    Chain one(jdutBuildList(JdRtReal, 2.5, 0));
    EXPECT_EQ(show(znRtRbToValue(one.rb, env)), "2.5");
    Chain two(jdutBuildList(JdRtShort, 1, JdRtShort, 2, 0));
    EXPECT_EQ(show(znRtRbToValue(two.rb, env)), "(1 2)");
    // One complete list gives that list without an extra wrapping level.
    Chain list(jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtShort, 2, JdRtListEnd, 0));
    EXPECT_EQ(show(znRtRbToValue(list.rb, env)), "(1 2)");
    Chain nil(jdutBuildList(JdRtNil, 0));
    EXPECT_EQ(show(znRtRbToValue(nil.rb, env)), "nil");
    EXPECT_EQ(show(znRtRbToValue(nullptr, env)), "nil");
    // A single group record gives the element itself.
    Chain elem(jdutBuildList(62, 5, 0));
    EXPECT_EQ(show(znRtRbToValue(elem.rb, env)), "(62 . 5)");
    // The dot between car and cdr is read too, when the markers say so.
    Chain between(jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtDotted, JdRtShort, 2, JdRtListEnd, 0));
    EXPECT_EQ(show(znRtRbToValue(between.rb, env)), "(1 . 2)");
    // Unbalanced: the variant's own form, 5018 closing the list.
    Chain open(jdutBuildList(JdRtListBegin, JdRtListBegin, JdRtShort, 1, JdRtShort, 2, JdRtDotted, 0));
    // Here the Dotted record closes the inner list and the end of the chain closes the outer one.
    // In the value dialect, a chain ending in Dotted then ListBegin reads as ((1 2)) instead.
    EXPECT_EQ(show(znRtRbToValue(open.rb, env)), "((1 . 2))");
}

// --- Entity dialect: list to chain -------------------------------------------------------

TEST_F(Conversion, AssociationListToEntityChain) {
    // The input puts the extended data second, and the chain must move it after every other group.
    ZnLspNodeRef v = eval("'((0 . \"LINE\") (-3 (\"APP\" (1000 . \"x\") (1040 . 2))) (8 . \"0\") (10 1 2) "
                          "(62 . 70000) (1071 . 2.9) (40 . 1) (90 . 7) (1004 . \"0aFF\") (310 . \"00\") "
                          "(-4 . \"<AND\") (999 . \"c\"))");
    ZnLspErrorObjectNode err;
    Chain c(znEntListToRb(v.get(), err));
    ASSERT_TRUE(err.IsOk()) << err.messageText().toUtf8();
    // Group 0 becomes a JdRtDxf0 record. The other groups keep their order, including comment
    // group 999 and the -4 operator.
    EXPECT_EQ(types(c.rb), (std::vector<int>{JdRtDxf0, 8, 10, 62, 1071, 40, 90, 1004, 310, -4, 999,
                                             -3, 1001, 1000, 1040}));
    const resbuf* r = c.rb;
    EXPECT_STREQ(r->resval.rstring, L"LINE");
    // Skips the group-8 record to reach the point.
    r = r->rbnext->rbnext;
    EXPECT_EQ(r->resval.rpoint[0], 1.0);
    EXPECT_EQ(r->resval.rpoint[2], 0.0);   // two coordinates leave z at 0
    // 70000 is cut to 16 bits in a short group.
    EXPECT_EQ((r = r->rbnext)->resval.rint, short(70000));
    // 2.9 in the 1071 long group is stored as 2.
    EXPECT_EQ((r = r->rbnext)->resval.rlong, 2);
    // The integer 1 in real group 40 is stored as 1.0.
    EXPECT_EQ((r = r->rbnext)->resval.rreal, 1.0);
    // Skips group 90 to reach the 1004 record.
    r = r->rbnext->rbnext;
    // The hex text "0aFF" gives two bytes, one for each pair of digits.
    ASSERT_EQ(r->resval.rbinary.clen, 2);
    EXPECT_EQ(static_cast<unsigned char>(r->resval.rbinary.buf[1]), 0xFF);

    // An entity name in an entity-name group.
    ZnLspNodeRef list(ZnLspNode::createListNode([] {
        // The list is built in code because an entity name has no literal form in LISP text.
        ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
        a->AddNode(ZnLspNode::createDotPair(ZnLspNode::createShortNode(330), ZnLspNode::createEntityNameNode(kName)));
        return a;
    }()));
    Chain n(znEntListToRb(list.get(), err));
    // The group-330 element becomes one record with the copied name.
    ASSERT_EQ(types(n.rb), std::vector<int>{330});
    EXPECT_EQ(n.rb->resval.rlname[0], kName[0]);
}

TEST_F(Conversion, EntityListErrors) {
    // The first message is used when the value as a whole is not a proper list of elements: an
    // atom, nil, or a dotted tail. The second names the single bad element, and for extended data
    // that is the inner group that failed, not the whole -3 element.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"5", "图元尾部包含错误表: 5"},
        {"nil", "图元尾部包含错误表: nil"},
        {"'((0 . \"A\") . 5)", "图元尾部包含错误表: ((0 . \"A\") . 5)"},
        {"'((0 . \"LINE\") (\"x\"))", "DXF 组不正确: (\"x\")"},
        {"'((0 . \"LINE\") 5)", "DXF 组不正确: 5"},
        {"'((1 . 2))", "DXF 组不正确: (1 . 2)"},
        {"'((8 \"0\"))", "DXF 组不正确: (8 \"0\")"},
        {"'((2000 . \"x\"))", "DXF 组不正确: (2000 . \"x\")"},
        {"'((-5 . \"x\"))", "DXF 组不正确: (-5 . \"x\")"},
        {"'((1072 . 1))", "DXF 组不正确: (1072 . 1)"},
        {"'((25 . 1.0))", "DXF 组不正确: (25 . 1.0)"},
        {"'((10 1 2 3 4))", "DXF 组不正确: (10 1 2 3 4)"},
        {"'((10 . 1))", "DXF 组不正确: (10 . 1)"},
        {"'((90 . 2.5))", "DXF 组不正确: (90 . 2.5)"},
        {"'((330 . 5))", "DXF 组不正确: (330 . 5)"},
        {"'((1004 . \"xyz\"))", "DXF 组不正确: (1004 . \"xyz\")"},
        {"'((8 . \"0\") (-3 (\"APP\" (1000 . \"x\") (1 . 2))))", "DXF 组不正确: (1 . 2)"},
        {"'((-3 \"APP\"))", "DXF 组不正确: \"APP\""},
        {"'((-3))", "DXF 组不正确: (-3)"},
    };
    for (const auto& c : cases) {
        ZnLspNodeRef v = eval(c.text);
        ZnLspErrorObjectNode err;
        // A failure returns no chain at all, not the groups converted before the bad element.
        EXPECT_EQ(znEntListToRb(v.get(), err), nullptr) << c.text;
        EXPECT_EQ(err.messageText().toUtf8(), c.message) << c.text;
    }
}

TEST_F(Conversion, OneElementAndItsError) {
    ZnLspErrorObjectNode err;
    // A -3 element gives the -3 record, then 1001 for the application, then its groups.
    ZnLspNodeRef good = eval("'(-3 (\"APP\" (1070 . 1)))");
    Chain c(znEntElementToRb(good.get(), err));
    EXPECT_EQ(types(c.rb), (std::vector<int>{-3, 1001, 1070}));
    // Group 70 with a string value is rejected, so the error code is checked as well.
    ZnLspNodeRef bad = eval("'(70 . \"x\")");
    EXPECT_EQ(znEntElementToRb(bad.get(), err), nullptr);
    EXPECT_EQ(err.code(), ERR_BAD_DXF_GROUP);
}

TEST_F(Conversion, EntityDataRoundTrip) {
    // A list already in chain order, with extended data last and reals written as reals, prints
    // back unchanged after the chain round trip.
    const char* text = "((0 . \"LINE\") (8 . \"0\") (62 . 1) (10 1.0 2.0 3.0) (40 . 0.5) (90 . 7) "
                       "(-3 (\"APP\" (1000 . \"x\") (1040 . 2.0))))";
    ZnLspNodeRef v = eval((std::string("'") + text).c_str());
    ZnLspErrorObjectNode err;
    Chain c(znEntListToRb(v.get(), err));
    EXPECT_EQ(show(znEntRbToList(c.rb, env)), text);
}

// --- List-marker check -------------------------------------------------------------------

TEST(ChainMarkers, UnclosedAndExtraListMarkers) {
    // These checks need no environment; the name given is printed first in the message, ahead of
    // the records.
    JdString message;
    Chain ok(jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtListEnd, 0));
    EXPECT_TRUE(znCheckListMarkers(ok.rb, JdString(L"x"), message));
    // A Long 7 after ListBegin with no ListEnd leaves one level open.
    Chain open(jdutBuildList(JdRtListBegin, JdRtLong, 7, 0));
    EXPECT_FALSE(znCheckListMarkers(open.rb, JdString(L"x"), message));
    EXPECT_EQ(message.toUtf8(), "unclosed :LB in reslist: (\"x\" :LB 7)");
    // The second ListEnd has no level left to close.
    Chain extra(jdutBuildList(JdRtListBegin, JdRtListEnd, JdRtListEnd, 0));
    EXPECT_FALSE(znCheckListMarkers(extra.rb, JdString(L"y"), message));
    EXPECT_EQ(message.toUtf8(), "extra :LE element in reslist: (\"y\" :LB :LE :LE)");
    // Dotted lists in either form balance.
    Chain closing(jdutBuildList(JdRtListBegin, JdRtListBegin, JdRtShort, 1, JdRtShort, 2, JdRtDotted, JdRtListEnd, 0));
    EXPECT_TRUE(znCheckListMarkers(closing.rb, JdString(L"x"), message));
    // A Dotted record between car and cdr leaves the markers as they are, so one ListBegin and one
    // ListEnd balance.
    Chain between(jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtDotted, JdRtShort, 2, JdRtListEnd, 0));
    EXPECT_TRUE(znCheckListMarkers(between.rb, JdString(L"x"), message));
}

TEST(ChainMarkers, PrintedRecords) {
    // The chain holds one record of each printed kind between two list markers.
    Chain c(jdutBuildList(JdRtListBegin, JdRtPoint3d, kPt, JdRtPoint2d, kPt, JdRtReal, 2.5, JdRtShort, -3,
                          JdRtLong, 70000, JdRtString, L"s", JdRtDotted, JdRtNil, JdRtT, JdRtEntName, kName,
                          JdRtListEnd, 0));
    // Markers print as :LB, :LE and :DOTE, and points print as lists of their coordinates.
    EXPECT_EQ(znPrintChain(c.rb).toUtf8(),
              ":LB (1.0 2.0 3.0) (1.0 2.0) 2.5 -3 70000 \"s\" :DOTE nil T <图元名: 1a2b> :LE");
}

}  // namespace
