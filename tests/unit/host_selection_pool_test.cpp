// The host's selection-set pool: order, membership and indexing under
// removals (the set's Fenwick index and compaction), freeing, and the
// pick-first set.
#include "jdapdoc.h"
#include "jddb.h"
#include "jddbdatabase.h"
#include "jdss.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Entity names of points made in the working drawing, by number; the
// members' first words are compared against them.
std::vector<std::vector<long>>& made() {
    static std::vector<std::vector<long>> names;
    return names;
}
void ename(long i, jds_name out) {
    while (made().size() < static_cast<size_t>(i)) {
        const double p[3] = {static_cast<double>(made().size()), 0, 0};
        if (!jddbWorkingDatabase()) jdDocManager()->setCurDocument(jdDocManager()->createDocument(L"SsPool.dwg"));
        resbuf* data = jdutNewRb(0);
        data->resval.rstring = jdutNewString(L"POINT");
        data->rbnext = jdutNewRb(10);
        for (int k = 0; k < 3; ++k) data->rbnext->resval.rpoint[k] = p[k];
        EXPECT_EQ(jddbEntMake(data), JdNormal);
        jdutRelRb(data);
        jds_name last;
        EXPECT_EQ(jddbEntLast(last), JdNormal);
        made().push_back({last[0], last[1]});
    }
    out[0] = made()[i - 1][0];
    out[1] = made()[i - 1][1];
}
long number(long word) {
    for (size_t i = 0; i < made().size(); ++i)
        if (made()[i][0] == word) return static_cast<long>(i) + 1;
    return 0;
}

std::vector<long> members(const jds_name ss) {
    std::vector<long> out;
    int32_t n = 0;
    EXPECT_EQ(jdedSSLength(ss, &n), JdNormal);
    for (int32_t i = 0; i < n; ++i) {
        jds_name e;
        EXPECT_EQ(jdedSSName(ss, i, e), JdNormal);
        out.push_back(number(e[0]));
    }
    return out;
}

TEST(HostSelectionPool, OrderAndMembershipSurviveRemovals) {
    jds_name ss;
    ASSERT_EQ(jdedSSAdd(nullptr, nullptr, ss), JdNormal);
    std::vector<long> expect;
    for (long i = 1; i <= 200; ++i) {
        jds_name e;
        ename(i, e);
        jds_name same;
        ASSERT_EQ(jdedSSAdd(e, ss, same), JdNormal);
        EXPECT_EQ(same[0], ss[0]);
        expect.push_back(i);
    }
    // Adding a member again changes nothing.
    jds_name e5, out;
    ename(5, e5);
    jdedSSAdd(e5, ss, out);
    EXPECT_EQ(members(ss), expect);
    // Remove every third member, then the first ones one by one (the loop
    // that empties a set from its head), far past the compaction point.
    std::vector<long> kept;
    for (long i : expect) {
        jds_name e;
        ename(i, e);
        if (i % 3 == 0) EXPECT_EQ(jdedSSDel(e, ss), JdNormal);
        else kept.push_back(i);
    }
    EXPECT_EQ(members(ss), kept);
    for (int k = 0; k < 100; ++k) {
        jds_name first;
        ASSERT_EQ(jdedSSName(ss, 0, first), JdNormal);
        EXPECT_EQ(number(first[0]), kept[k]);
        EXPECT_EQ(jdedSSDel(first, ss), JdNormal);
        EXPECT_NE(jdedSSMemb(first, ss), JdNormal);
        EXPECT_EQ(jdedSSDel(first, ss), JdError);
    }
    EXPECT_EQ(members(ss), std::vector<long>(kept.begin() + 100, kept.end()));
    // A removed member added again goes to the end.
    jds_name e1;
    ename(kept[0], e1);
    jdedSSAdd(e1, ss, out);
    EXPECT_EQ(members(ss).back(), kept[0]);
    jds_name past;
    EXPECT_EQ(jdedSSName(ss, static_cast<int32_t>(members(ss).size()), past), JdError);
    EXPECT_EQ(jdedSSFree(ss), JdNormal);
}

TEST(HostSelectionPool, FreedSetsAreGoneAndUnlimited) {
    const size_t before = jdhostSSLiveCount();
    std::vector<std::vector<long>> names;
    for (int i = 0; i < 1000; ++i) {
        jds_name ss;
        ASSERT_EQ(jdedSSAdd(nullptr, nullptr, ss), JdNormal);
        names.push_back({ss[0], ss[1]});
    }
    EXPECT_EQ(jdhostSSLiveCount(), before + 1000);
    for (const auto& n : names) {
        const jds_name ss = {n[0], n[1]};
        EXPECT_EQ(jdedSSFree(ss), JdNormal);
        EXPECT_EQ(jdedSSFree(ss), JdError);  // a second free is refused
        int32_t len = 0;
        EXPECT_EQ(jdedSSLength(ss, &len), JdError);
    }
    EXPECT_EQ(jdhostSSLiveCount(), before);
}

TEST(HostSelectionPool, PickFirstIsACopy) {
    jds_name ss, e, out;
    ename(9, e);
    ASSERT_EQ(jdedSSAdd(e, nullptr, ss), JdNormal);
    ASSERT_EQ(jdedSSSetFirst(nullptr, ss), JdNormal);
    jdedSSFree(ss);  // the pick-first set keeps its own members
    resbuf* gripped = nullptr;
    resbuf* first = nullptr;
    ASSERT_EQ(jdedSSGetFirst(&gripped, &first), JdNormal);
    EXPECT_EQ(gripped, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(members(first->resval.rlname), std::vector<long>{9});
    jdedSSFree(first->resval.rlname);
    jdutRelRb(first);
    ASSERT_EQ(jdedSSSetFirst(nullptr, nullptr), JdNormal);
    ASSERT_EQ(jdedSSGetFirst(&gripped, &first), JdNormal);
    EXPECT_EQ(first, nullptr);
    (void)out;
}

TEST(HostSelectionPool, OnlyLiveEntitiesJoin) {
    jds_name ss, e, out;
    const jds_name bogus = {123456, 0};
    EXPECT_EQ(jdedSSAdd(bogus, nullptr, ss), JdError);
    ename(1, e);
    ASSERT_EQ(jdedSSAdd(e, nullptr, ss), JdNormal);
    EXPECT_EQ(jdedSSAdd(bogus, ss, out), JdError);
    EXPECT_EQ(members(ss), std::vector<long>{1});
    jdedSSFree(ss);
}

}  // namespace
