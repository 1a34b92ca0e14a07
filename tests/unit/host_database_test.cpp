// The host's drawing database: make / get round trips per entity type,
// defaults and required groups, complex-entity and block sequences, erase
// and restore with the entity walk, handles, extended data, tables,
// dictionaries, layouts, entity names across databases and loading a
// drawing from its own group lists.
#include "jdads.h"
#include "jdapdoc.h"
#include "jddb.h"
#include "jddbdatabase.h"
#include "jdedinput.h"
#include "jdedit.h"
#include "jdutil.h"

#include "../../host/src/database/jddbliveset.h"
#include "../../host/src/database/jddbobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using T = JdDbTag;
// Drives the host drawing database through its C-style entry points and its object API. Each test
// gets a new document from SetUp and has it destroyed in TearDown. Input is written as tag lists
// with the one-letter builders, turned into resbuf chains by chain, and given to jddbEntMakeX by
// make, which releases the chain after the call. Results are read back as tags through tagsOf and
// compared group by group with sameValue. Complex entities and block definitions are built by
// consecutive make calls, so the order of those calls matters. Some tests fill a standalone
// database through beginLoad, loadObject and endLoad.
T S(int c, const wchar_t* v) { return T::str(c, v); }
T R(int c, double v) { return T::dbl(c, v); }
T I(int c, int64_t v) { return T::integ(c, v, jdutRbSlot(c)); }
T P(int c, double x, double y, double z = 0) { return T::pt(c, x, y, z); }
T X() { T t; t.code = -3; return t; }

// The first tag with `code` in an object's data, or null.
const JdDbTag* find(const JdDbTags& tags, int code) {
    // This is a linear scan that stops at the first match. For a repeated code such as a
    // polyline's 10, it gives the first vertex, and it returns null when the code is absent.
    for (const auto& t : tags)
        if (t.code == code) return &t;
    return nullptr;
}

// The slots are compared first, and then only the field that slot uses. Reals are compared
// exactly, so a round trip must return the same bits. String and Handle both fall to the default
// and compare text.
bool sameValue(const JdDbTag& a, const JdDbTag& b) {
    if (a.slot != b.slot) return false;
    switch (a.slot) {
    case JdRbSlot::Real: return a.real == b.real;
    case JdRbSlot::Short: case JdRbSlot::Long: case JdRbSlot::Int64: return a.integer == b.integer;
    case JdRbSlot::Point: return a.point[0] == b.point[0] && a.point[1] == b.point[1] && a.point[2] == b.point[2];
    default: return a.text == b.text;
    }
}

// A chain for the C functions from tags (the first is the type, 0).
resbuf* chain(const JdDbTags& tags) {
    // head and tail build the list in the given order. Each new resbuf is put at head for the
    // first tag and after tail for the others.
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const auto& t : tags) {
        resbuf* rb = jdutNewRb(t.code);
        switch (t.slot) {
        // Handles are passed as text, the same way as strings.
        case JdRbSlot::String: case JdRbSlot::Handle: rb->resval.rstring = jdutNewString(t.text.c_str()); break;
        case JdRbSlot::Real: rb->resval.rreal = t.real; break;
        // Short and Long narrow the 64-bit value to the resbuf's field. The tests keep their
        // integers within those ranges.
        case JdRbSlot::Short: rb->resval.rint = static_cast<short>(t.integer); break;
        case JdRbSlot::Long: rb->resval.rlong = static_cast<int32_t>(t.integer); break;
        case JdRbSlot::Point: for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = t.point[k]; break;
        // Other slots, such as Int64, leave resval as jdutNewRb created it. The -1 entity name is
        // therefore filled in by hand where it is needed.
        default: break;
        }
        (tail ? tail->rbnext : head) = rb;
        tail = rb;
    }
    return head;
}

// When no name is asked for, scratch receives it, so jddbEntMakeX always gets somewhere to write.
// The status is returned unchanged after the chain is released.
int make(const JdDbTags& tags, jds_name out = nullptr) {
    resbuf* rb = chain(tags);
    jds_name scratch{0, 0};
    const int st = jddbEntMakeX(rb, out ? out : scratch);
    jdutRelRb(rb);
    return st;
}

class HostDatabase : public ::testing::Test {
protected:
    // Handles, tables, sequences in progress and the change counter all start fresh in every
    // TEST_F.
    void SetUp() override { doc = jdDocManager()->createDocument(L"DbTest.dwg"); db = doc->database(); }
    void TearDown() override { jdDocManager()->destroyDocument(doc); }
    // The name is turned into an object id and the object's tags are read. The name must refer to
    // a live object.
    JdDbTags tagsOf(const jds_name e) { return db->object(JdDbDatabase::idOfName(e))->getTags(); }
    JdApDocument* doc = nullptr;
    JdDbDatabase* db = nullptr;
};

TEST_F(HostDatabase, EveryModelledTypeKeepsItsGroupsAndHasExtents) {
    const std::vector<JdDbTags> cases = {
        {S(0, L"LINE"), P(10, 1, 2, 3), P(11, 4, 5, 6)},
        {S(0, L"POINT"), P(10, 7, 8, 9)},
        {S(0, L"CIRCLE"), P(10, 0, 0), R(40, 2.5)},
        {S(0, L"ARC"), P(10, 0, 0), R(40, 1), R(50, 0), R(51, 90)},
        {S(0, L"ELLIPSE"), P(10, 0, 0), P(11, 2, 0), R(40, 0.5)},
        {S(0, L"TEXT"), P(10, 1, 1), R(40, 2), S(1, L"Hello"), R(50, 30)},
        {S(0, L"MTEXT"), P(10, 0, 10), R(40, 2.5), S(3, L"first part "), S(1, L"last part")},
        {S(0, L"LWPOLYLINE"), I(70, 1), P(10, 0, 0), R(42, 1.0), P(10, 10, 0), P(10, 10, 10)},
        {S(0, L"SOLID"), P(10, 0, 0), P(11, 1, 0), P(12, 0, 1), P(13, 1, 1)},
        {S(0, L"3DFACE"), P(10, 0, 0, 1), P(11, 1, 0, 1), P(12, 0, 1, 1)},
        {S(0, L"HATCH"), S(2, L"SOLID"), I(70, 1), I(91, 1), I(92, 2), I(72, 0), I(73, 1), I(93, 3),
         P(10, 0, 0), P(10, 5, 0), P(10, 5, 5), I(97, 0), I(75, 0), I(76, 1), I(98, 0)},
        {S(0, L"SPLINE"), I(71, 3), R(40, 0), R(40, 0), R(40, 0), R(40, 0), R(40, 1), R(40, 1), R(40, 1), R(40, 1),
         P(10, 0, 0), P(10, 1, 2), P(10, 3, 2), P(10, 4, 0)},
        {S(0, L"DIMENSION"), P(10, 0, 5), P(11, 5, 6), I(70, 1), S(1, L""), P(13, 0, 0), P(14, 10, 0)},
        {S(0, L"LEADER"), P(10, 0, 0), P(10, 5, 5), P(10, 8, 5)},
        {S(0, L"XLINE"), P(10, 1, 1), P(11, 1, 0)},
        {S(0, L"RAY"), P(10, 1, 1), P(11, 0, 1)},
        {S(0, L"VIEWPORT"), P(10, 100, 100), R(40, 50), R(41, 30), I(68, 1), I(69, 2)},
    };
    // The type name is widened to narrow one character at a time, which keeps ASCII names as they
    // are.
    for (const auto& given : cases) {
        SCOPED_TRACE(testing::Message() << std::string(given[0].text.begin(), given[0].text.end()));
        jds_name e{0, 0};
        ASSERT_EQ(make(given, e), JdNormal);
        const JdDbTags got = tagsOf(e);
        // Every given group comes back, in the given order for repeated ones.
        size_t from = 0;
        for (const auto& g : given) {
            // The search resumes just past the last match. Repeated groups must therefore come
            // back in order. For example, SPLINE's eight knot groups 0,0,0,0,1,1,1,1 must each
            // match a later 40 group. The type group, code 0, doesn't move the starting point.
            size_t k = from;
            while (k < got.size() && !(got[k].code == g.code && sameValue(got[k], g))) ++k;
            EXPECT_LT(k, got.size()) << "group " << g.code;
            if (k < got.size() && g.code != 0) from = k + 1;
        }
        // No layer is given in any case, so every entity must come back on layer "0".
        EXPECT_EQ(find(got, 8)->text, L"0");
        JdDbExtents ext;
        // Every type here must report valid extents, including the unbounded XLINE and RAY.
        EXPECT_TRUE(db->object(JdDbDatabase::idOfName(e))->getExtents(ext));
        EXPECT_TRUE(ext.valid);
    }
}

TEST_F(HostDatabase, ExtentsFollowTheGeometry) {
    jds_name arc{0, 0}, poly{0, 0}, ell{0, 0};
    // Angles 50 and 51 are in degrees here. The upper half circle of radius 2 spans (-2,0) to
    // (2,2).
    ASSERT_EQ(make({S(0, L"ARC"), P(10, 0, 0), R(40, 2), R(50, 0), R(51, 180)}, arc), JdNormal);
    // A bulge of 1 from (0,0) to (2,0) is a half circle of radius 1 below the chord, so y reaches
    // -1.
    ASSERT_EQ(make({S(0, L"LWPOLYLINE"), P(10, 0, 0), R(42, 1.0), P(10, 2, 0)}, poly), JdNormal);
    // The major axis end is (4,0) and the ratio is 0.5, so the minor radius is 2 and the box is
    // (-4,-2) to (4,2).
    ASSERT_EQ(make({S(0, L"ELLIPSE"), P(10, 0, 0), P(11, 4, 0), R(40, 0.5)}, ell), JdNormal);
    struct Case { const long* name; double minx, miny, maxx, maxy; };
    const Case cases[] = {{arc, -2, 0, 2, 2}, {poly, 0, -1, 2, 0}, {ell, -4, -2, 4, 2}};
    for (const auto& c : cases) {
        JdDbExtents ext;
        ASSERT_TRUE(db->object(JdDbDatabase::idOfName(c.name))->getExtents(ext));
        EXPECT_NEAR(ext.min.x, c.minx, 1e-9); EXPECT_NEAR(ext.min.y, c.miny, 1e-9);
        EXPECT_NEAR(ext.max.x, c.maxx, 1e-9); EXPECT_NEAR(ext.max.y, c.maxy, 1e-9);
    }
}

TEST_F(HostDatabase, RefusedDataMakesNothing) {
    const std::vector<JdDbTags> refused = {
        {S(0, L"LINE"), P(10, 0, 0)},                                  // end point missing
        {S(0, L"CIRCLE"), P(10, 0, 0), R(40, 0)},                      // zero radius
        {S(0, L"TEXT"), P(10, 0, 0), R(40, 1)},                        // no text
        {S(0, L"LINE"), P(10, 0, 0), P(11, 1, 1), S(6, L"NOSUCH")},    // unknown linetype
        {S(0, L"INSERT"), S(2, L"NOSUCH"), P(10, 0, 0)},               // undefined block
        {S(0, L"LWPOLYLINE"), I(70, 0)},                               // no vertices
        {S(0, L"VERTEX"), P(10, 0, 0)},                                // no polyline waiting
        {S(0, L"ENDBLK")},                                             // no block open
        {S(0, L"LINE"), P(10, NAN, 0), P(11, 1, 1)},                   // not a number
        {S(8, L"0"), P(10, 0, 0)},                                     // no type
        {S(0, L"POINT"), P(10, 0, 0), I(62, 300)},                     // colour out of range
        {S(0, L"POINT"), P(10, 0, 0), S(8, L"a*b")},                   // invalid layer name
    };
    // A refused make must not use up a handle or leave a last entity behind. In this new document,
    // no entity has been made before the loop.
    const uint64_t seed = db->handseed();
    for (const auto& r : refused) {
        EXPECT_NE(make(r), JdNormal);
        EXPECT_EQ(db->handseed(), seed);
        EXPECT_TRUE(db->lastEntity().isNull());
    }
}

// Records what passes the database's change path.
struct ChangeLog : JdDbDatabaseReactor {
    // Each event is the type name with a prefix: + appended, ~ modified, - erased, ^ restored.
    std::vector<std::string> events;
    void objectAppended(JdDbDatabase* d, JdDbObjectId id) override { events.push_back("+" + name(d, id)); }
    void objectModified(JdDbDatabase* d, JdDbObjectId id) override { events.push_back("~" + name(d, id)); }
    void objectErased(JdDbDatabase* d, JdDbObjectId id, bool erased) override {
        events.push_back((erased ? "-" : "^") + name(d, id));
    }
    static std::string name(JdDbDatabase* d, JdDbObjectId id) {
        // The name is read when the event fires, so an erased object must still be reachable by
        // its id.
        const std::wstring& n = d->object(id)->dxfName();
        return std::string(n.begin(), n.end());
    }
};

TEST_F(HostDatabase, NewLayerIsMadeAndChangesAreCounted) {
    ChangeLog log;
    db->addReactor(&log);
    // dbmod counts changes to the document. It is checked against the number of logged events at
    // the end.
    const int before = doc->dbmod();
    jds_name e{0, 0};
    // Layer "Walls" doesn't exist yet. The make creates it, and the log shows +LAYER before +LINE.
    ASSERT_EQ(make({S(0, L"LINE"), S(8, L"Walls"), P(10, 0, 0), P(11, 1, 0)}, e), JdNormal);
    // The layer is looked up as "WALLS", so table names ignore case, while group 8 keeps the case
    // "Walls" as given.
    EXPECT_FALSE(db->tableRecord(L"LAYER", L"WALLS").isNull());
    EXPECT_GT(doc->dbmod(), before);
    // Modify: given groups change, others stay; the type cannot change.
    resbuf* mod = chain({I(-1, 0), P(11, 9, 9)});
    // I(-1, 0) only gives the group its code. The entity name has to be copied into rlname here,
    // because chain doesn't fill entity-name slots.
    mod->resval.rlname[0] = e[0]; mod->resval.rlname[1] = e[1];
    EXPECT_EQ(jddbEntMod(mod), JdNormal);
    jdutRelRb(mod);
    const JdDbTags got = tagsOf(e);
    EXPECT_EQ(find(got, 11)->point[0], 9);
    EXPECT_EQ(find(got, 10)->point[0], 0);
    EXPECT_EQ(find(got, 8)->text, L"Walls");
    // Changing the type is rejected, and the expected log shows no second ~LINE for it.
    EXPECT_EQ(db->modifyObject(JdDbDatabase::idOfName(e), {S(0, L"CIRCLE")}), JdRejected);
    EXPECT_EQ(jddbEntDel(e), JdNormal);
    // A second delete on an erased entity restores it, which logs ^LINE.
    EXPECT_EQ(jddbEntDel(e), JdNormal);
    db->removeReactor(&log);
    EXPECT_EQ(log.events, (std::vector<std::string>{"+LAYER", "+LINE", "~LINE", "-LINE", "^LINE"}));
    // Five events and five counted changes: the rejected type change counted nothing.
    EXPECT_EQ(doc->dbmod(), before + 5);
}

TEST_F(HostDatabase, PolylineAndAttributesAreMadeAsSequences) {
    // Flag 8 in group 70 makes the polyline 3D. That is why the AcDb3dPolyline marker is expected
    // below.
    EXPECT_EQ(make({S(0, L"POLYLINE"), I(70, 8)}), JdNormal);
    EXPECT_EQ(make({S(0, L"VERTEX"), P(10, 0, 0, 0), I(70, 32)}), JdNormal);
    EXPECT_EQ(make({S(0, L"VERTEX"), P(10, 1, 1, 1), I(70, 32)}), JdNormal);
    EXPECT_TRUE(db->lastEntity().isNull());              // nothing until SEQEND
    EXPECT_EQ(make({S(0, L"SEQEND")}), JdNormal);
    const JdDbObjectId pl = db->lastEntity();
    ASSERT_FALSE(pl.isNull());
    // There are three parts: the two vertices and the closing SEQEND.
    EXPECT_EQ(db->subEntities(pl).size(), 3u);
    bool marked = false;
    for (const auto& t : db->object(pl)->getTags()) marked = marked || (t.code == 100 && t.text == L"AcDb3dPolyline");
    EXPECT_TRUE(marked);

    // A block with an attribute definition, then an insert with its attribute.
    EXPECT_EQ(make({S(0, L"BLOCK"), S(2, L"Door"), I(70, 2), P(10, 0, 0)}), JdNormal);
    EXPECT_EQ(make({S(0, L"LINE"), P(10, 0, 0), P(11, 0, 2)}), JdNormal);
    EXPECT_EQ(make({S(0, L"ATTDEF"), P(10, 0, 0), R(40, 1), S(1, L""), S(3, L"Tag?"), S(2, L"TAG")}), JdNormal);
    // A successful ENDBLK answers JdKeyword and leaves the block's name to be read by
    // jdedGetInput. This is how the made name of an anonymous block is found later.
    EXPECT_EQ(make({S(0, L"ENDBLK")}), JdKeyword);
    wchar_t name[133];
    ASSERT_EQ(jdedGetInput(name, 133), JdNormal);
    EXPECT_STREQ(name, L"Door");
    // The block is found as "door", so block names ignore case as well.
    const JdDbObjectId rec = db->tableRecord(L"BLOCK", L"door");
    ASSERT_FALSE(rec.isNull());
    // The definition holds the LINE and the ATTDEF.
    EXPECT_EQ(db->blockEntities(rec).size(), 2u);
    // The block table answers with the BLOCK entity and -2 naming its first
    // entity, from which ENTNEXT walks the definition.
    resbuf* blk = jddbTblSearch(L"BLOCK", L"Door", 0);
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(std::wstring(blk->resval.rstring), L"BLOCK");
    // The -2 group names the definition's first entity, the LINE. ENTNEXT from it gives the
    // ATTDEF, and the next ENTNEXT fails at the end of the definition.
    const resbuf* first = blk;
    while (first && first->restype != -2) first = first->rbnext;
    ASSERT_NE(first, nullptr);
    jds_name inBlock{0, 0};
    ASSERT_EQ(jddbEntNext(first->resval.rlname, inBlock), JdNormal);
    EXPECT_EQ(tagsOf(inBlock)[0].text, L"ATTDEF");
    EXPECT_NE(jddbEntNext(inBlock, inBlock), JdNormal);
    jdutRelRb(blk);
    // Rewind 1 starts the walk over. The model and paper space blocks are skipped, so Door comes
    // first, and its name is the second group in the list.
    resbuf* firstBlock = jddbTblNext(L"BLOCK", 1);   // the spaces are left out
    ASSERT_NE(firstBlock, nullptr);
    EXPECT_EQ(std::wstring(firstBlock->rbnext->resval.rstring), L"Door");
    jdutRelRb(firstBlock);

    jds_name ins{0, 0};
    // 66 = 1 announces attributes. The insert is only finished by SEQEND, and the name that
    // SEQEND's make writes is the INSERT's name, since ENTNEXT from it reaches the ATTRIB.
    EXPECT_EQ(make({S(0, L"INSERT"), S(2, L"Door"), P(10, 5, 5), I(66, 1)}), JdNormal);
    EXPECT_EQ(make({S(0, L"ATTRIB"), P(10, 5, 5), R(40, 1), S(1, L"D1"), S(2, L"TAG")}), JdNormal);
    EXPECT_EQ(make({S(0, L"SEQEND")}, ins), JdNormal);
    // ENTNEXT reaches the attribute and SEQEND from the insert, then goes on.
    jds_name n{0, 0}, n2{0, 0};
    ASSERT_EQ(jddbEntNext(ins, n), JdNormal);
    EXPECT_EQ(tagsOf(n)[0].text, L"ATTRIB");
    ASSERT_EQ(jddbEntNext(n, n2), JdNormal);
    EXPECT_EQ(tagsOf(n2)[0].text, L"SEQEND");
    // Nothing follows SEQEND, because the insert is the last entity in the drawing.
    EXPECT_NE(jddbEntNext(n2, n), JdNormal);

    // Redefining a block with a reference to itself is refused and dropped;
    // the old definition stays.
    EXPECT_EQ(make({S(0, L"BLOCK"), S(2, L"Door"), P(10, 0, 0)}), JdNormal);
    // The new definition of Door would contain an insert of Door itself. ENDBLK refuses it, drops
    // the whole sequence and keeps the old two-entity definition.
    EXPECT_EQ(make({S(0, L"INSERT"), S(2, L"Door"), P(10, 0, 0)}), JdNormal);
    EXPECT_EQ(make({S(0, L"ENDBLK")}), JdRejected);
    EXPECT_FALSE(db->sequenceInProgress());
    EXPECT_EQ(db->blockEntities(rec).size(), 2u);

    // An anonymous block gets a fresh name.
    EXPECT_EQ(make({S(0, L"BLOCK"), S(2, L"*U"), I(70, 1), P(10, 0, 0)}), JdNormal);
    // Group 2 "*U" with 70 = 1 asks for an anonymous block. The name read back keeps the *U prefix
    // and adds more after it.
    EXPECT_EQ(make({S(0, L"ENDBLK")}), JdKeyword);
    ASSERT_EQ(jdedGetInput(name, 133), JdNormal);
    EXPECT_EQ(std::wstring(name).substr(0, 2), L"*U");
    // A two-character buffer can't hold "*U", the added part and the terminator.
    EXPECT_EQ(jdedGetInput(name, 2), JdError);        // too small a buffer
}

TEST_F(HostDatabase, AnOrdinaryEntityDropsAPolylineInProgress) {
    EXPECT_EQ(make({S(0, L"POLYLINE")}), JdNormal);
    EXPECT_EQ(make({S(0, L"VERTEX"), P(10, 0, 0)}), JdNormal);
    // A plain entity made while a polyline is open is rejected, and the open polyline is dropped
    // with it. The SEQEND after it then has nothing to close, and no entity is left.
    EXPECT_EQ(make({S(0, L"LINE"), P(10, 0, 0), P(11, 1, 1)}), JdRejected);
    EXPECT_FALSE(db->sequenceInProgress());
    EXPECT_EQ(make({S(0, L"SEQEND")}), JdRejected);
    EXPECT_TRUE(db->lastEntity().isNull());
}

TEST_F(HostDatabase, EraseRestoreAndTheWalkSkipErasedEntities) {
    std::vector<std::array<long, 2>> names(6);
    // Six points are made in order, so the walk order is 0 to 5.
    for (auto& n : names) ASSERT_EQ(make({S(0, L"POINT"), P(10, 0, 0)}, n.data()), JdNormal);
    for (int k : {1, 2, 3}) EXPECT_EQ(jddbEntDel(names[k].data()), JdNormal);
    jds_name next{0, 0};
    // Entities 1 to 3 are erased, so the walk from 0 jumps to 4.
    ASSERT_EQ(jddbEntNext(names[0].data(), next), JdNormal);
    EXPECT_EQ(next[0], names[4][0]);
    // Starting from an erased entity is allowed, and the walk still goes on to the next live one.
    ASSERT_EQ(jddbEntNext(names[2].data(), next), JdNormal);   // from an erased one
    EXPECT_EQ(next[0], names[4][0]);
    EXPECT_EQ(jddbEntGet(names[2].data()), nullptr);
    // Deleting an already erased entity restores it. After that, ENTGET works again and the walk
    // from 0 reaches 2, because 1 is still erased.
    EXPECT_EQ(jddbEntDel(names[2].data()), JdNormal);            // restores
    resbuf* rb = jddbEntGet(names[2].data());
    EXPECT_NE(rb, nullptr);
    jdutRelRb(rb);
    ASSERT_EQ(jddbEntNext(names[0].data(), next), JdNormal);
    EXPECT_EQ(next[0], names[2][0]);
    EXPECT_EQ(jddbEntDel(names[5].data()), JdNormal);
    // Entity 5, the newest, is erased, so ENTLAST skips it and gives 4.
    ASSERT_EQ(jddbEntLast(next), JdNormal);
    EXPECT_EQ(next[0], names[4][0]);
    // Handles only grow: an erased entity's handle is not given again.
    const uint64_t h = db->object(JdDbDatabase::idOfName(names[5].data()))->handle();
    // The handle of the erased entity 5 is read first. A new entity must get a larger handle than
    // it.
    jds_name fresh{0, 0};
    ASSERT_EQ(make({S(0, L"POINT"), P(10, 0, 0)}, fresh), JdNormal);
    EXPECT_GT(db->object(JdDbDatabase::idOfName(fresh))->handle(), h);
    jds_name byHandle{0, 0};
    // The handle's text form leads back to the same entity name.
    EXPECT_EQ(jddbHandEnt(db->object(JdDbDatabase::idOfName(fresh))->handleText().c_str(), byHandle), JdNormal);
    EXPECT_EQ(byHandle[0], fresh[0]);
}

TEST(HostDatabaseLiveSet, NextAndPrevAcrossLongGaps) {
    // The members include the neighbours 63 and 64 and gaps of thousands. Every query starts at a
    // non-member, so each answer is the nearest member in that direction.
    JdDbLiveSet s;
    const size_t members[] = {0, 63, 64, 5000, 300000, 300001};
    for (size_t m : members) s.set(m, true);
    EXPECT_EQ(s.next(1), 63u);
    EXPECT_EQ(s.next(65), 5000u);
    EXPECT_EQ(s.next(5001), 300000u);
    EXPECT_EQ(s.prev(299999), 5000u);
    // After 5000 is removed, both searches must cross the whole gap between 64 and 300000.
    s.set(5000, false);
    EXPECT_EQ(s.next(65), 300000u);
    EXPECT_EQ(s.prev(299999), 64u);
    // npos means there is no member at or past the start.
    EXPECT_EQ(s.next(300002), JdDbLiveSet::npos);
}

// A type table's index by group code: the first item of a code wins, codes
// that hash alike (multiples of 10, xdata and negative codes) all stay
// reachable, and an absent code is -1 even in a full neighbourhood.
TEST(HostDatabaseCodeIndex, FirstItemWinsAndEveryCodeIsFound) {
    // An index that was never assigned finds nothing.
    jddb::CodeIndex empty;
    EXPECT_EQ(empty.find(10), -1);

    std::vector<std::pair<int, int>> entries;
    // Codes 0 to 1070 in steps of 10 make 108 entries, each valued at its own position. Code 1000
    // is therefore entry 100.
    for (int code = 0; code <= 1071; code += 10) entries.emplace_back(code, static_cast<int>(entries.size()));
    entries.emplace_back(-1, 900);
    entries.emplace_back(1000, 901);
    entries.emplace_back(10, 902);   // a second item of code 10: ignored
    jddb::CodeIndex index;
    index.assign(entries);
    // The last three entries, -1, the second 1000 and the second 10, are left out of this loop and
    // checked on their own.
    for (size_t i = 0; i + 3 < entries.size(); ++i) EXPECT_EQ(index.find(entries[i].first), entries[i].second) << entries[i].first;
    EXPECT_EQ(index.find(-1), 900);
    // The first item of 1000 has value 100, so the later 901 is ignored, in the same way as 902
    // for code 10.
    EXPECT_EQ(index.find(1000), 100);   // 1000 is a multiple of 10: its first item
    EXPECT_EQ(index.find(10), 1);
    // 1071 sits next to the stored 1070, and the extreme codes check the ends of the int range.
    // All of them must give -1.
    for (int absent : {5, 11, 1071, -2, 100000, INT32_MIN, INT32_MAX}) EXPECT_EQ(index.find(absent), -1) << absent;
}

TEST_F(HostDatabase, ExtendedDataByRegisteredApplication) {
    // Extended data for an application that is not registered is refused. Registering the same
    // name a second time is an error.
    EXPECT_EQ(make({S(0, L"POINT"), P(10, 0, 0), X(), S(1001, L"MYAPP"), S(1000, L"x")}), JdRejected);
    EXPECT_EQ(jddbRegApp(L"MYAPP"), JdNormal);
    EXPECT_EQ(jddbRegApp(L"MYAPP"), JdError);
    jds_name e{0, 0};
    ASSERT_EQ(make({S(0, L"POINT"), P(10, 0, 0), X(), S(1001, L"MYAPP"), S(1000, L"abc"), I(1070, 5)}, e), JdNormal);
    long room = 0;
    // The remaining room drops a little below 16383 after "abc" and one integer. This bounds how
    // much the two items count against it.
    ASSERT_EQ(jddbXdRoom(e, &room), JdNormal);
    EXPECT_LT(room, 16383);
    EXPECT_GT(room, 16300);
    // Only the applications asked for come back, wild cards allowed.
    for (const wchar_t* pat : {L"*", L"MY*", L"myapp"}) {
        // The pattern is given as a one-string list. "*", "MY*" and the lower-case "myapp" must
        // all select MYAPP, so matching allows wild cards and ignores case.
        resbuf* apps = jdutNewRb(JdRtString);
        apps->resval.rstring = jdutNewString(pat);
        resbuf* got = jddbEntGetX(e, apps);
        bool sawXData = false;
        for (resbuf* r = got; r; r = r->rbnext) sawXData = sawXData || r->restype == -3;
        EXPECT_TRUE(sawXData);
        jdutRelRb(got);
        jdutRelRb(apps);
    }
    // Too much extended data is refused.
    JdDbTags big{S(0, L"POINT"), P(10, 0, 0), X(), S(1001, L"MYAPP")};
    // Seventy strings of 250 characters each come to 17,500 characters, more than the room
    // reported above.
    for (int k = 0; k < 70; ++k) big.push_back(S(1000, std::wstring(250, L'x').c_str()));
    EXPECT_EQ(make(big), JdRejected);
    // So are unbalanced braces.
    EXPECT_EQ(make({S(0, L"POINT"), P(10, 0, 0), X(), S(1001, L"MYAPP"), S(1002, L"{")}), JdRejected);
    // A 1002 brace group must open and close in pairs. Either a lone "{" or a lone "}" is refused.
    EXPECT_EQ(make({S(0, L"POINT"), P(10, 0, 0), X(), S(1001, L"MYAPP"), S(1002, L"}")}), JdRejected);
}

TEST_F(HostDatabase, TablesAndErrno) {
    // The table name is matched without regard to case, as "layer" finds layer "0".
    resbuf* rb = jddbTblSearch(L"layer", L"0", 0);
    ASSERT_NE(rb, nullptr);
    jdutRelRb(rb);
    // Each of these tables has at least one record in a new drawing.
    for (const wchar_t* t : {L"LTYPE", L"STYLE", L"DIMSTYLE", L"VPORT", L"APPID", L"BLOCK_RECORD"}) {
        rb = jddbTblNext(t, 1);
        EXPECT_NE(rb, nullptr);
        jdutRelRb(rb);
    }
    // An unknown table gives nil and sets ERRNO to 19.
    EXPECT_EQ(jddbTblSearch(L"NOTATABLE", L"0", 0), nullptr);
    resbuf errnoValue{};
    ASSERT_EQ(jdedGetVar(L"ERRNO", &errnoValue), JdNormal);
    EXPECT_EQ(errnoValue.resval.rint, 19);
    // A valid table with no such record clears it, so nil is not taken for a bad table.
    EXPECT_EQ(jddbTblSearch(L"LAYER", L"nosuch", 0), nullptr);
    // ERRNO back at 0 shows that a missing record in a real table is told apart from a bad table.
    ASSERT_EQ(jdedGetVar(L"ERRNO", &errnoValue), JdNormal);
    EXPECT_EQ(errnoValue.resval.rint, 0);
    // TBLNEXT walks every linetype, then nil; rewind starts over.
    int count = 0;
    // Rewind 1 starts the walk and 0 goes on, so a new drawing holds exactly three linetypes.
    for (rb = jddbTblNext(L"LTYPE", 1); rb; rb = jddbTblNext(L"LTYPE", 0)) { ++count; jdutRelRb(rb); }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(jddbSNValid(L"Good name", 0), JdNormal);
    EXPECT_NE(jddbSNValid(L"bad*name", 0), JdNormal);
    // With the second argument 1, "|" is refused in a name. With 0, it is allowed.
    EXPECT_NE(jddbSNValid(L"x|y", 1), JdNormal);
    EXPECT_EQ(jddbSNValid(L"x|y", 0), JdNormal);
}

TEST_F(HostDatabase, DictionariesAndLayouts) {
    jds_name nod{0, 0};
    ASSERT_EQ(jddbNamedObjDict(nod), JdNormal);
    // A new drawing's named object dictionary already holds these four keys.
    for (const wchar_t* key : {L"ACAD_GROUP", L"ACAD_LAYOUT", L"ACAD_MLINESTYLE", L"ACAD_PLOTSETTINGS"}) {
        resbuf* rb = jddbDictSearch(nod, key, 0);
        EXPECT_NE(rb, nullptr);
        jdutRelRb(rb);
    }
    jds_name xr{0, 0};
    ASSERT_EQ(make({S(0, L"XRECORD"), S(1, L"data"), I(70, 3)}, xr), JdNormal);
    EXPECT_EQ(jddbDictAdd(nod, L"MY_DATA", xr), JdNormal);
    // The second add uses the same key in lower case and fails, because keys ignore case.
    EXPECT_EQ(jddbDictAdd(nod, L"my_data", xr), JdError);     // keys ignore case
    EXPECT_EQ(jddbDictRename(nod, L"MY_DATA", L"OUR_DATA"), JdNormal);
    resbuf* rb = jddbDictSearch(nod, L"our_data", 0);
    ASSERT_NE(rb, nullptr);
    // The search answers with a -1 group that carries the entry's entity name, here the XRECORD.
    EXPECT_EQ(rb->restype, -1);
    EXPECT_EQ(rb->resval.rlname[0], xr[0]);
    jdutRelRb(rb);
    EXPECT_EQ(jddbDictRemove(nod, L"OUR_DATA"), JdNormal);
    EXPECT_EQ(jddbDictSearch(nod, L"OUR_DATA", 0), nullptr);
    EXPECT_EQ(db->layoutNames(), std::vector<std::wstring>{L"Layout1"});
    // An entity's extension dictionary shows in its data and takes entries.
    jds_name pt{0, 0};
    ASSERT_EQ(make({S(0, L"POINT"), P(10, 0, 0)}, pt), JdNormal);
    // With its second argument true, the call makes the dictionary if needed. The second call must
    // return the same one and not make another.
    const JdDbObjectId xd = db->extensionDictionary(JdDbDatabase::idOfName(pt), true);
    ASSERT_FALSE(xd.isNull());
    EXPECT_EQ(db->extensionDictionary(JdDbDatabase::idOfName(pt), true), xd);
    const JdDbTags ptTags = tagsOf(pt);
    // Group 360 shows the extension dictionary by its handle text.
    const JdDbTag* x = find(ptTags, 360);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->text, db->object(xd)->handleText());
    jds_name xdName{0, 0}, xr2{0, 0};
    // nameOf turns the object id into an entity name so the C dictionary calls can use it.
    db->nameOf(xd, xdName);
    ASSERT_EQ(make({S(0, L"XRECORD"), S(1, L"more")}, xr2), JdNormal);
    EXPECT_EQ(jddbDictAdd(xdName, L"K", xr2), JdNormal);
    EXPECT_EQ(jddbEntDel(pt), JdNormal);
    // An entity made with 67 = 1 goes to paper space and is walked after model space.
    jds_name ms{0, 0}, ps{0, 0}, n{0, 0};
    // The paper space point is made first, yet the walk gives the model space point first and the
    // paper space one after it.
    ASSERT_EQ(make({S(0, L"POINT"), P(10, 0, 0), I(67, 1)}, ps), JdNormal);
    ASSERT_EQ(make({S(0, L"POINT"), P(10, 0, 0)}, ms), JdNormal);
    ASSERT_EQ(jddbEntNext(nullptr, n), JdNormal);
    EXPECT_EQ(n[0], ms[0]);
    ASSERT_EQ(jddbEntNext(ms, n), JdNormal);
    EXPECT_EQ(n[0], ps[0]);
}

TEST_F(HostDatabase, NamesOfAnotherOrDestroyedDatabaseAreNotConfused) {
    jds_name e{0, 0};
    ASSERT_EQ(make({S(0, L"POINT"), P(10, 0, 0)}, e), JdNormal);
    jds_name other{0, 0};
    {
        // The second database lives only inside this block, so a name taken from it goes stale
        // when the block ends.
        JdDbDatabase second;
        second.nameOf(second.modelSpace(), other);
        // The second element tells the databases apart, and idOfName maps it back to the right
        // one.
        EXPECT_NE(other[1], e[1]);
        EXPECT_EQ(JdDbDatabase::idOfName(other).db, &second);
    }
    // Once that database is destroyed, its names resolve to a null id and ENTGET gives nil.
    EXPECT_TRUE(JdDbDatabase::idOfName(other).isNull());
    EXPECT_EQ(jddbEntGet(other), nullptr);
    // A correct database part with an unknown first element also gives nil.
    const jds_name junk{999999, e[1]};
    EXPECT_EQ(jddbEntGet(junk), nullptr);
}

TEST_F(HostDatabase, ADrawingLoadsFromItsOwnGroupLists) {
    jds_name line{0, 0};
    ASSERT_EQ(make({S(0, L"LINE"), S(8, L"Walls"), P(10, 1, 2), P(11, 3, 4)}, line), JdNormal);
    // The circle goes into block B, so the only model space entity is the line.
    EXPECT_EQ(make({S(0, L"BLOCK"), S(2, L"B"), P(10, 0, 0)}), JdNormal);
    EXPECT_EQ(make({S(0, L"CIRCLE"), P(10, 0, 0), R(40, 1)}), JdNormal);
    EXPECT_EQ(make({S(0, L"ENDBLK")}), JdKeyword);
    const uint64_t lineHandle = db->object(JdDbDatabase::idOfName(line))->handle();

    JdDbDatabase copy;
    copy.beginLoad();
    // Only objects that are not erased are copied, in the order the source holds them.
    for (const JdDbObjectId& id : db->allObjects())
        if (!db->object(id)->isErased()) {
            ASSERT_EQ(copy.loadObject(db->object(id)->getTags()), JdNormal);
        }
    // The source's handle seed is passed on, so the copy's seed must not be lower than the
    // source's.
    ASSERT_EQ(copy.endLoad(db->handseed()), JdNormal);
    const JdDbObjectId l = copy.idOfHandle(lineHandle);
    ASSERT_FALSE(l.isNull());
    const JdDbTags loaded = copy.object(l)->getTags();
    EXPECT_EQ(find(loaded, 8)->text, L"Walls");
    // The line is the first entity, because the circle belongs to block B and is not in the walk.
    EXPECT_EQ(copy.firstEntity(), l);
    EXPECT_EQ(copy.blockEntities(copy.tableRecord(L"BLOCK", L"B")).size(), 1u);
    EXPECT_FALSE(copy.tableRecord(L"LAYER", L"Walls").isNull());
    EXPECT_EQ(copy.layoutNames(), std::vector<std::wstring>{L"Layout1"});
    EXPECT_GE(copy.handseed(), db->handseed());
    const JdDbTags a = db->object(JdDbDatabase::idOfName(line))->getTags();
    const JdDbTags b = copy.object(l)->getTags();
    ASSERT_EQ(a.size(), b.size());
    // The copied line must match the original group by group, including its handle and owner
    // groups.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].code == b[i].code && sameValue(a[i], b[i])) << i;
}

}  // namespace

namespace {

TEST_F(HostDatabase, ModifyReplacesRunsMergesExtendedDataAndMovesBetweenSpaces) {
    ASSERT_EQ(jddbRegApp(L"A1"), JdNormal);
    ASSERT_EQ(jddbRegApp(L"A2"), JdNormal);
    jds_name e{0, 0};
    // Both applications are registered first. Without that, the extended data would be refused.
    ASSERT_EQ(make({S(0, L"LWPOLYLINE"), P(10, 0, 0), P(10, 1, 0), P(10, 2, 0), X(), S(1001, L"A1"),
                    S(1000, L"one"), S(1001, L"A2"), S(1000, L"two")}, e), JdNormal);
    const JdDbObjectId id = JdDbDatabase::idOfName(e);
    // Vertices given at all replace the old run; A1 is replaced, A2 kept.
    ASSERT_EQ(db->modifyObject(id, {P(10, 5, 5), P(10, 6, 6), X(), S(1001, L"A1"), S(1000, L"uno")}), JdNormal);
    // The two new 10 groups replace the old run of three, as they were given at all, and the 90
    // count follows to 2.
    const JdDbTags got = db->object(id)->getTags();
    int vertices = 0;
    for (const auto& t : got) vertices += t.code == 10;
    EXPECT_EQ(vertices, 2);
    EXPECT_EQ(find(got, 90)->integer, 2);
    // The vertex groups hold only x and y, following the LWPOLYLINE's file form.
    EXPECT_EQ(find(got, 10)->dims, 2);          // the file holds vertices with x and y
    // A1 is replaced where it stood, and A2 stays after it, because it was not named in the
    // change.
    ASSERT_EQ(db->object(id)->xdata().size(), 2u);
    EXPECT_EQ(db->object(id)->xdata()[0].items[0].text, L"uno");
    EXPECT_EQ(db->object(id)->xdata()[1].items[0].text, L"two");
    // An application given with no data loses its data.
    ASSERT_EQ(db->modifyObject(id, {X(), S(1001, L"A2")}), JdNormal);
    // Naming A2 with no items after it removes A2's data, which leaves only A1.
    EXPECT_EQ(db->object(id)->xdata().size(), 1u);

    EXPECT_EQ(db->object(id)->ownerId(), db->modelSpace());
    // Setting 67 to 1 moves the entity from model space to paper space.
    ASSERT_EQ(db->modifyObject(id, {I(67, 1)}), JdNormal);
    EXPECT_EQ(db->object(id)->ownerId(), db->paperSpace());
    EXPECT_TRUE(db->blockEntities(db->modelSpace()).empty());
    // Model space is now empty, so the walk starts with the moved entity in paper space.
    EXPECT_EQ(db->firstEntity(), id);
}

TEST_F(HostDatabase, ReferencesAndPolylinesTakeTheirPartsExtents) {
    EXPECT_EQ(make({S(0, L"BLOCK"), S(2, L"Box"), P(10, 1, 1)}), JdNormal);
    EXPECT_EQ(make({S(0, L"LINE"), P(10, 1, 1), P(11, 3, 2)}), JdNormal);
    EXPECT_EQ(make({S(0, L"ENDBLK")}), JdKeyword);
    jds_name ins{0, 0};
    // Group 50 is in degrees here: 90 means a quarter turn.
    ASSERT_EQ(make({S(0, L"INSERT"), S(2, L"Box"), P(10, 10, 10), R(41, 2), R(42, 2), R(43, 1), R(50, 90)}, ins),
              JdNormal);
    JdDbExtents ext;
    ASSERT_TRUE(db->object(JdDbDatabase::idOfName(ins))->getExtents(ext));
    // (0,0)-(2,1) from the base point, scaled by 2, turned a quarter.
    EXPECT_NEAR(ext.min.x, 8, 1e-9); EXPECT_NEAR(ext.max.x, 10, 1e-9);
    // The line relative to base point (1,1) runs from (0,0) to (2,1). Scaling by 2 gives (0,0) to
    // (4,2). A quarter turn gives x from -2 to 0 and y from 0 to 4. Moving to (10,10) gives x 8 to
    // 10 and y 10 to 14.
    EXPECT_NEAR(ext.min.y, 10, 1e-9); EXPECT_NEAR(ext.max.y, 14, 1e-9);

    EXPECT_EQ(make({S(0, L"POLYLINE")}), JdNormal);
    EXPECT_EQ(make({S(0, L"VERTEX"), P(10, -1, 0)}), JdNormal);
    EXPECT_EQ(make({S(0, L"VERTEX"), P(10, 4, 3)}), JdNormal);
    EXPECT_EQ(make({S(0, L"SEQEND")}), JdNormal);
    JdDbExtents pe;
    ASSERT_TRUE(db->object(db->lastEntity())->getExtents(pe));
    // The polyline's box is taken from its vertices, (-1,0) and (4,3).
    EXPECT_EQ(pe.min.x, -1); EXPECT_EQ(pe.max.y, 3);
}

TEST_F(HostDatabase, TableRecordsAreMadeAndRenamedByTheirData) {
    jds_name lay{0, 0};
    ASSERT_EQ(make({S(0, L"LAYER"), S(2, L"Doors"), I(70, 0), I(62, 3), S(6, L"Continuous")}, lay), JdNormal);
    // A second record named "DOORS" clashes with "Doors", because record names ignore case.
    EXPECT_EQ(make({S(0, L"LAYER"), S(2, L"DOORS")}), JdRejected);         // names ignore case
    // Changing group 2 renames the record, so the old name no longer finds it.
    EXPECT_EQ(db->modifyObject(JdDbDatabase::idOfName(lay), {S(2, L"Gates")}), JdNormal);
    EXPECT_TRUE(db->tableRecord(L"LAYER", L"Doors").isNull());
    EXPECT_FALSE(db->tableRecord(L"LAYER", L"gates").isNull());
    // Layer "0" cannot be renamed.
    EXPECT_EQ(db->modifyObject(db->tableRecord(L"LAYER", L"0"), {S(2, L"Zero")}), JdRejected);
}

}  // namespace

namespace {

// Files of the oldest versions have no handles, owners or block records:
// blocks and complex entities are recognised by their runs.
TEST(HostDatabaseLoad, DataWithoutHandlesOrOwners) {
    // No handle seed is passed to endLoad below, so the database has to give handles to objects
    // that arrive without one.
    JdDbDatabase db;
    db.beginLoad();
    const std::vector<JdDbTags> file = {
        {S(0, L"LAYER"), S(2, L"L1"), I(70, 0), I(62, 1), S(6, L"CONTINUOUS")},
        {S(0, L"BLOCK"), S(8, L"0"), S(2, L"B"), I(70, 0), P(10, 0, 0)},
        {S(0, L"LINE"), S(8, L"0"), P(10, 0, 0), P(11, 1, 1)},
        {S(0, L"ENDBLK"), S(8, L"0")},
        {S(0, L"LINE"), S(8, L"L1"), P(10, 0, 0), P(11, 2, 2)},
        {S(0, L"POLYLINE"), S(8, L"0"), I(66, 1), I(70, 0)},
        {S(0, L"VERTEX"), S(8, L"0"), P(10, 0, 0)},
        {S(0, L"VERTEX"), S(8, L"0"), P(10, 3, 0)},
        {S(0, L"SEQEND"), S(8, L"0")},
        {S(0, L"INSERT"), S(8, L"0"), S(2, L"B"), P(10, 5, 5)},
    };
    // The block's contents are recognised by the BLOCK … ENDBLK run, and the polyline's by the run
    // ending in SEQEND.
    for (const auto& tags : file) ASSERT_EQ(db.loadObject(tags), JdNormal);
    // Types without a table are kept as read: an entity in the walk, an object as is.
    const JdDbTags odd{S(0, L"ODDSHAPE"), T::handle(5, L"9A0"), S(100, L"AcDbEntity"), S(8, L"0"),
                       S(100, L"AcDbOdd"), I(70, 3), P(10, 1, 2, 3), S(1, L"kept")};
    // In a file, extended data begins at its first 1001 group.
    ASSERT_EQ(db.loadObject({S(0, L"APPID"), S(2, L"APP9"), I(70, 0)}), JdNormal);
    // There is no -3 group here. The 1001 group alone starts the extended data, and the
    // application is loaded before it.
    ASSERT_EQ(db.loadObject({S(0, L"POINT"), T::handle(5, L"9A2"), S(100, L"AcDbEntity"), S(8, L"0"),
                             S(100, L"AcDbPoint"), P(10, 0, 0), S(1001, L"APP9"), S(1000, L"x")}), JdNormal);
    const JdDbTags thing{S(0, L"ODDTHING"), T::handle(5, L"9A1"), S(100, L"AcDbOddThing"), R(40, 2.5), S(3, L"x")};
    ASSERT_EQ(db.loadObject(odd), JdNormal);
    ASSERT_EQ(db.loadObject(thing), JdNormal);
    // Called with no seed, endLoad sets its own. The checks below require every handle to be below
    // it.
    ASSERT_EQ(db.endLoad(), JdNormal);
    // The LINE between BLOCK and ENDBLK belongs to B and does not appear in the walk.
    EXPECT_EQ(db.blockEntities(db.tableRecord(L"BLOCK", L"B")).size(), 1u);
    std::vector<std::wstring> walked;
    for (JdDbObjectId id = db.firstEntity(); !id.isNull(); id = db.nextEntity(id)) walked.push_back(db.object(id)->dxfName());
    // The walk follows load order. ODDSHAPE joins it because it carries AcDbEntity, while ODDTHING
    // stays out as a plain object.
    EXPECT_EQ(walked, (std::vector<std::wstring>{L"LINE", L"POLYLINE", L"VERTEX", L"VERTEX", L"SEQEND", L"INSERT",
                                                 L"POINT", L"ODDSHAPE"}));
    ASSERT_EQ(db.object(db.idOfHandle(0x9A2))->xdata().size(), 1u);
    EXPECT_EQ(db.object(db.idOfHandle(0x9A2))->xdata()[0].items[0].text, L"x");
    for (const JdDbTags& given : {odd, thing}) {
        // The object is found by the handle given in its tags: 9A0 for ODDSHAPE, 9A1 for ODDTHING.
        JdDbTags back = db.object(db.idOfHandle(given[1].text == L"9A0" ? 0x9A0 : 0x9A1))->getTags();
        // Group 330 is stripped before comparing, because loading gives each object an owner that
        // its tags did not have. The rest must come back exactly as read.
        back.erase(std::remove_if(back.begin(), back.end(), [](const JdDbTag& t) { return t.code == 330; }), back.end());
        ASSERT_EQ(back.size(), given.size());
        for (size_t i = 0; i < given.size(); ++i) EXPECT_TRUE(back[i].code == given[i].code && sameValue(back[i], given[i]));
    }
    // Table records loaded without owners still get one.
    EXPECT_EQ(db.object(db.tableRecord(L"LAYER", L"L1"))->ownerId().isNull(), false);
    // The Standard text style exists after loading, even though the file gave no STYLE record.
    EXPECT_FALSE(db.tableRecord(L"STYLE", L"Standard").isNull());
    for (JdDbObjectId id : db.allObjects())
        if (!db.object(id)->isErased()) {
            // Every live object is reachable through its handle, and that handle is below the
            // seed.
            EXPECT_EQ(db.idOfHandle(db.object(id)->handle()), id);
            EXPECT_LT(db.object(id)->handle(), db.handseed());
        }
    JdDbExtents ext;
    // The sixth entity in the walk is the INSERT at (5,5). Its block's line reaches (1,1), so the
    // extents end at x = 6.
    ASSERT_TRUE(db.object(db.nextEntity(db.nextEntity(db.nextEntity(db.nextEntity(db.nextEntity(db.firstEntity()))))))
                    ->getExtents(ext));
    EXPECT_EQ(ext.max.x, 6);
}

}  // namespace

namespace {

// Points of an entity name's coordinate system: a circle's OCS, a line's world.
TEST_F(HostDatabase, TransformsThroughAnEntitysCoordinateSystem) {
    jds_name circle{0, 0}, line{0, 0};
    // With normal (0,0,-1), the circle's points are in its own coordinate system. Turning (1,2,3)
    // from it into the world, where the short 0 stands for world, flips x to -1.
    ASSERT_EQ(make({S(0, L"CIRCLE"), P(10, 1, 2, 3), R(40, 1), P(210, 0, 0, -1)}, circle), JdNormal);
    // A line's points are world points even when group 210 is given, so x stays 1.
    ASSERT_EQ(make({S(0, L"LINE"), P(10, 0, 0), P(11, 1, 1), P(210, 0, 0, -1)}, line), JdNormal);
    resbuf world{};
    world.restype = JdRtShort;
    world.resval.rint = 0;
    struct Case { const long* name; double x; int status; };
    const Case cases[] = {{circle, -1, JdNormal}, {line, 1, JdNormal}};
    for (const auto& c : cases) {
        resbuf from{};
        from.restype = JdRtEntName;
        from.resval.rlname[0] = c.name[0];
        from.resval.rlname[1] = c.name[1];
        const double pt[3] = {1, 2, 3};
        double out[3];
        ASSERT_EQ(jdedTrans(pt, &from, &world, 0, out), c.status);
        EXPECT_NEAR(out[0], c.x, 1e-12);
    }
    // The stale name keeps the drawing's database part but has an unknown first element, so
    // jdedTrans must fail.
    resbuf stale{};
    stale.restype = JdRtEntName;
    stale.resval.rlname[0] = 999999;
    stale.resval.rlname[1] = circle[1];
    const double pt[3] = {1, 2, 3};
    double out[3];
    EXPECT_EQ(jdedTrans(pt, &stale, &world, 0, out), JdError);
}

}  // namespace
