// The method tables of the object kinds: adding entities to a block, the
// editing methods of entities (through the host's editing helpers, so each
// change takes the database's change path), collection members by index or
// name, and the document's and application's own methods.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "jdapdoc.h"
#include "jddb.h"
#include "jdaxmodel.h"
#include "jdaxsupport.h"
#include "jdedit.h"
#include "jdgecurves.h"
#include "jdhostedit.h"

using namespace jdax;

namespace {

constexpr double kPi = 3.14159265358979323846;
using Table = std::unordered_map<std::wstring, Method>;
using Args = std::vector<JdAxValue>;

// Checks only that the argument count lies in [min, max], both ends included; the methods that do
// nothing else (Update, Regen, the zooms) rely on it alone, and a count outside the range fails
// with an empty badValue text.
JdAxStatus argCount(const Args& a, size_t min, size_t max) {
    if (a.size() < min || a.size() > max) return badValue(L"");
    return {};
}

// Index-checked: an index past the end gives false rather than reading out of range, so a missing
// argument fails the same way as a wrong kind.
bool point(const Args& a, size_t i, double p[3]) { return i < a.size() && a[i].asPoint(p); }
// Infinite and NaN values are refused here. Without this, a NaN radius would pass the later `rad
// <= 0` tests, since every comparison with NaN is false.
bool real(const Args& a, size_t i, double& d) { return i < a.size() && a[i].asReal(d) && std::isfinite(d); }
bool text(const Args& a, size_t i, std::wstring& s) { return i < a.size() && a[i].asString(s); }
JdGePoint3d P(const double p[3]) { return {p[0], p[1], p[2]}; }

// Makes an entity in a block record. Model space and the paper-space
// layouts take it as the editing commands make entities (the current
// layer, colour ... where the data names none; its layout named, so the
// database files it there); a block definition has it appended with the
// data's own properties (the database's defaults: layer 0, colour BYLAYER).
JdAxStatus addEntity(JdAxObject& block, JdDbTags tags, JdAxValue& result) {
    // An empty layout name from layoutOfBlock marks a block definition; anything else is a layout
    // that the created entity must be filed under.
    JdDbDatabase* db = block.db();
    std::wstring layout = db->layoutOfBlock(block.id());
    // Model space gets "Model" whatever layoutOfBlock returns for it, so it always takes the
    // layout path below.
    if (block.id() == db->modelSpace()) layout = L"Model";
    JdDbObjectId made;
    if (layout.empty()) {
        // A failed creation clears `made`, so every failure path reaches the one null check below.
        if (db->makeObjectIn(block.id(), tags, &made) != JdNormal) made = {};
    } else {
        tags.push_back(JdDbTag::str(410, layout));
        // The host's makeEntity only applies to the working database; any other database gets the
        // tags as given through makeObject, without the editing defaults.
        if (db == jddbWorkingDatabase()) {
            made = jdhost::makeEntity(tags);
        } else if (db->makeObject(tags, &made) != JdNormal) {
            made = {};
        }
    }
    if (made.isNull()) return badValue(L"Add");
    result = JdAxValue::object(JdAxObject::ofId(block.doc(), made));
    return {};
}

// Whether IntersectWith's extension applies: lines and arcs (one
// primitive each); other curves meet as they are.
bool extendable(const JdAxObject& o) {
    const std::wstring type = o.dxfName();
    return type == L"LINE" || type == L"ARC";
}

// A length beyond which nothing of the shape lies, measured from the origin.
double shapeReach(const JdGeShape& s) {
    // Starts at 1, so the reach is never below 1, even for a shape at the origin. Example: a
    // primitive at p0 (3,4) with r 0 gives 5.
    double m = 1.0;
    for (const JdGePrim& p : s)
        for (const JdGePoint2d& q : {p.p0, p.p1, p.c}) m = std::max(m, std::hypot(q.x, q.y) + p.r);
    return m;
}

// An arc becomes its circle; a segment is lengthened past `reach` both ways,
// so that it meets whatever the infinite line would within both shapes.
void extendPrim(JdGePrim& p, double reach) {
    if (p.kind == JdGePrim::Arc) {
        // The full 0 to 2π sweep, so the arc meets things anywhere on its circle.
        p.a0 = 0.0;
        p.a1 = 2 * kPi;
    } else if (p.kind == JdGePrim::Segment) {
        const double dx = p.p1.x - p.p0.x, dy = p.p1.y - p.p0.y, len = std::hypot(dx, dy);
        // A zero-length segment has no direction to extend along, so it is left as it is.
        if (len == 0) return;
        // Each end moves out by k·len = 4·reach. Example: segment (0,0)-(1,0) with reach 10 gives
        // k = 40 and ends (-40,0) and (41,0). Both ends start within reach of the origin, so they
        // end up more than 3·reach out, past both shapes.
        const double k = 4 * reach / len;
        const JdGePoint2d a = p.p0, b = p.p1;
        p.p0 = {a.x - dx * k, a.y - dy * k};
        p.p1 = {b.x + dx * k, b.y + dy * k};
    }
}

const Table& blockMethods() {
    // Built once, on first use. Keys are upper case, and findMethod matches names exactly, so
    // callers must ask in upper case.
    static const Table t = {
        {L"ADDLINE", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             double p1[3], p2[3];
             // Start point goes in group 10 and end point in group 11.
             if (a.size() != 2 || !point(a, 0, p1) || !point(a, 1, p2)) return badValue(L"AddLine");
             return addEntity(o, {JdDbTag::str(0, L"LINE"), JdDbTag::pt(10, p1[0], p1[1], p1[2]), JdDbTag::pt(11, p2[0], p2[1], p2[2])}, r);
         }},
        {L"ADDCIRCLE", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             double c[3], rad;
             if (a.size() != 2 || !point(a, 0, c) || !real(a, 1, rad) || rad <= 0) return badValue(L"AddCircle");
             return addEntity(o, {JdDbTag::str(0, L"CIRCLE"), JdDbTag::pt(10, c[0], c[1], c[2]), JdDbTag::dbl(40, rad)}, r);
         }},
        {L"ADDARC", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             double c[3], rad, sa, ea;
             // Angles arrive in radians and are stored in degrees in groups 50/51. Example: start
             // π/2 becomes 90.
             if (a.size() != 4 || !point(a, 0, c) || !real(a, 1, rad) || rad <= 0 || !real(a, 2, sa) || !real(a, 3, ea))
                 return badValue(L"AddArc");
             return addEntity(o, {JdDbTag::str(0, L"ARC"), JdDbTag::pt(10, c[0], c[1], c[2]), JdDbTag::dbl(40, rad),
                                  JdDbTag::dbl(50, sa * 180 / kPi), JdDbTag::dbl(51, ea * 180 / kPi)}, r);
         }},
        {L"ADDPOINT", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             double p[3];
             if (a.size() != 1 || !point(a, 0, p)) return badValue(L"AddPoint");
             return addEntity(o, {JdDbTag::str(0, L"POINT"), JdDbTag::pt(10, p[0], p[1], p[2])}, r);
         }},
        {L"ADDTEXT", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             std::wstring s;
             double p[3], h;
             // Argument order is text, insertion point, height; the height must be positive.
             if (a.size() != 3 || !text(a, 0, s) || !point(a, 1, p) || !real(a, 2, h) || h <= 0) return badValue(L"AddText");
             return addEntity(o, {JdDbTag::str(0, L"TEXT"), JdDbTag::pt(10, p[0], p[1], p[2]), JdDbTag::dbl(40, h), JdDbTag::str(1, s)}, r);
         }},
        {L"ADDMTEXT", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             std::wstring s;
             double p[3], w;
             // The width (group 41) may be 0. The height is not an argument: it comes from
             // TEXTSIZE, is 2.5 when that is empty, and is floored at 1e-6 (TEXTSIZE "0" gives
             // 1e-6).
             if (a.size() != 3 || !point(a, 0, p) || !real(a, 1, w) || w < 0 || !text(a, 2, s)) return badValue(L"AddMText");
             return addEntity(o, {JdDbTag::str(0, L"MTEXT"), JdDbTag::pt(10, p[0], p[1], p[2]), JdDbTag::dbl(41, w),
                                  JdDbTag::dbl(40, std::max(1e-6, std::stod(varText(L"TEXTSIZE").empty() ? L"2.5" : varText(L"TEXTSIZE")))),
                                  JdDbTag::str(1, s)}, r);
         }},
        {L"ADDLIGHTWEIGHTPOLYLINE", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             // One flat array of x,y pairs, with at least two vertices. Example: {0,0, 10,0, 10,5}
             // gives three vertices, and group 90 is 3.
             if (a.size() != 1 || (a[0].kind != JdAxValue::Reals && a[0].kind != JdAxValue::Point) || a[0].reals.size() < 4 ||
                 a[0].reals.size() % 2)
                 return badValue(L"AddLightWeightPolyline");
             // Group 90 holds the vertex count. Flags in group 70 are 0, which is an open polyline
             // under DXF.
             JdDbTags tags{JdDbTag::str(0, L"LWPOLYLINE"), JdDbTag::integ(90, int64_t(a[0].reals.size() / 2), JdRbSlot::Long),
                           JdDbTag::integ(70, 0, JdRbSlot::Short)};
             // Each x,y pair becomes a vertex point with z 0.
             for (size_t i = 0; i + 1 < a[0].reals.size(); i += 2) tags.push_back(JdDbTag::pt(10, a[0].reals[i], a[0].reals[i + 1], 0, 2));
             return addEntity(o, tags, r);
         }},
        {L"INSERTBLOCK", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             double p[3], xs, ys, zs, rot;
             std::wstring name;
             // Scales may be negative but not zero; the rotation is in radians.
             if (a.size() != 6 || !point(a, 0, p) || !text(a, 1, name) || !real(a, 2, xs) || !real(a, 3, ys) ||
                 !real(a, 4, zs) || !real(a, 5, rot) || xs == 0 || ys == 0 || zs == 0)
                 return badValue(L"InsertBlock");
             // The named block must already exist; otherwise the failure carries the name itself.
             if (o.db()->tableRecord(L"BLOCK_RECORD", name).isNull()) return badValue(name);
             return addEntity(o, {JdDbTag::str(0, L"INSERT"), JdDbTag::str(2, name), JdDbTag::pt(10, p[0], p[1], p[2]),
                                  JdDbTag::dbl(41, xs), JdDbTag::dbl(42, ys), JdDbTag::dbl(43, zs), JdDbTag::dbl(50, rot * 180 / kPi)}, r);
         }},
    };
    return t;
}

// --- entities ----------------------------------------------------------------------

// The bulge of each vertex of a lightweight polyline (0 where none is given).
std::vector<double> vertexBulges(const JdDbTags& tags) {
    // Each group 10 starts a vertex with bulge 0, and a following group 42 overwrites that
    // vertex's bulge. A 42 before any vertex is ignored. Example: 10, 42(0.5), 10 gives {0.5, 0}.
    std::vector<double> out;
    for (const JdDbTag& t : tags) {
        if (t.code == 10) out.push_back(0.0);
        else if (t.code == 42 && !out.empty()) out.back() = t.real;
    }
    return out;
}

JdAxStatus transform(JdAxObject& o, const jdhost::Xform& x) {
    // Any refusal by the host's transform turns into a refused status with empty text.
    if (!jdhost::transformEntity(o.id(), x)) return refused(L"");
    return {};
}

JdAxStatus copyOf(JdAxObject& o, const jdhost::Xform& x, JdAxValue& r) {
    JdDbDatabase* db = o.db();
    JdDbObjectId made = jdhost::copyEntity(o.id(), x);
    if (made.isNull()) return refused(L"Copy");
    // A complex copy answers its last part (SEQEND): its parent is the whole.
    if (!db->subEntities(o.id()).empty()) made = db->lastEntity();
    r = JdAxValue::object(JdAxObject::ofId(o.doc(), made));
    return {};
}

const Table& entityMethods() {
    static const Table t = {
        {L"MOVE", [](JdAxObject& o, const Args& a, JdAxValue&, std::vector<JdAxValue>*) {
             double p1[3], p2[3];
             if (a.size() != 2 || !point(a, 0, p1) || !point(a, 1, p2)) return badValue(L"Move");
             jdhost::Xform x;
             // A pure move: displacement from the base point to the target point.
             x.base = P(p1);
             x.to = P(p2);
             return transform(o, x);
         }},
        {L"ROTATE", [](JdAxObject& o, const Args& a, JdAxValue&, std::vector<JdAxValue>*) {
             double b[3], ang;
             if (a.size() != 2 || !point(a, 0, b) || !real(a, 1, ang)) return badValue(L"Rotate");
             jdhost::Xform x;
             // Base and target are the same point, so the entity only turns about it, with no
             // displacement.
             x.base = x.to = P(b);
             x.angle = ang;
             return transform(o, x);
         }},
        {L"SCALEENTITY", [](JdAxObject& o, const Args& a, JdAxValue&, std::vector<JdAxValue>*) {
             double b[3], s;
             // Only positive factors are accepted; zero and negative scales fail.
             if (a.size() != 2 || !point(a, 0, b) || !real(a, 1, s) || s <= 0) return badValue(L"ScaleEntity");
             jdhost::Xform x;
             x.base = x.to = P(b);
             x.scale = s;
             return transform(o, x);
         }},
        {L"COPY", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             if (!a.empty()) return badValue(L"Copy");
             return copyOf(o, jdhost::Xform{}, r);
         }},
        {L"MIRROR", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             double p1[3], p2[3];
             // The mirror line needs two points that differ in x or y. Points that differ only in
             // z give no line in the plan and are rejected.
             if (a.size() != 2 || !point(a, 0, p1) || !point(a, 1, p2) || (p1[0] == p2[0] && p1[1] == p2[1]))
                 return badValue(L"Mirror");
             return copyOf(o, jdhost::Xform::mirrorLine(P(p1), P(p2)), r);
         }},
        {L"OFFSET", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             double d;
             // A zero distance is refused rather than producing a coincident copy.
             if (a.size() != 1 || !real(a, 0, d) || d == 0) return badValue(L"Offset");
             const std::wstring type = o.dxfName();
             JdDbTags tags = tagsOf(o);
             JdDbTags change;
             if (type == L"CIRCLE" || type == L"ARC") {
                 // Example: radius 5 with d = -2 gives 3; d = -5 gives 0 and is refused below.
                 const double rad = jddbtags::real(tags, 40) + d;
                 if (rad <= 0) return refused(L"Offset");
                 change = {JdDbTag::dbl(40, rad)};
             } else if (type == L"LINE") {
                 const JdDbTag* s = jddbtags::find(tags, 10);
                 const JdDbTag* e = jddbtags::find(tags, 11);
                 const double dx = e->point[0] - s->point[0], dy = e->point[1] - s->point[1], len = std::hypot(dx, dy);
                 if (len == 0) return refused(L"Offset");
                 // A positive distance offsets to the left of the line's direction.
                 const double nx = -dy / len * d, ny = dx / len * d;
                 change = {JdDbTag::pt(10, s->point[0] + nx, s->point[1] + ny, s->point[2]),
                           JdDbTag::pt(11, e->point[0] + nx, e->point[1] + ny, e->point[2])};
             } else {
                 return refused(L"Offset");
             }
             JdAxValue copy;
             // The copy is made first and then changed, so the original entity is never modified.
             // Offset returns a one-element array, not a single object.
             if (JdAxStatus s = copyOf(o, jdhost::Xform{}, copy); !s.ok()) return s;
             JdAxObject* c = copy.asObject();
             if (JdAxStatus s = modify(*c, change); !s.ok()) return s;
             r = JdAxValue::objects({copy.objs[0]});
             return JdAxStatus{};
         }},
        {L"GETBULGE", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             int64_t i;
             // Only for lightweight polylines; the index must be an integer.
             if (o.dxfName() != L"LWPOLYLINE" || a.size() != 1 || !a[0].asInt(i)) return badValue(L"GetBulge");
             std::vector<double> bulges = vertexBulges(tagsOf(o));
             // Index is 0-based over the vertices; a failure reports the index as text.
             if (i < 0 || i >= int64_t(bulges.size())) return badValue(std::to_wstring(i));
             r = JdAxValue::real(bulges[size_t(i)]);
             return JdAxStatus{};
         }},
        {L"SETBULGE", [](JdAxObject& o, const Args& a, JdAxValue&, std::vector<JdAxValue>*) {
             int64_t i;
             double b;
             // Only for lightweight polylines; the index must be an integer and the bulge finite.
             if (o.dxfName() != L"LWPOLYLINE" || a.size() != 2 || !a[0].asInt(i) || !real(a, 1, b)) return badValue(L"SetBulge");
             // The vertices are one run of groups: given again whole, with the one bulge changed.
             JdDbTags run;
             // Counts vertices as groups 10 go by. Groups before the first vertex, and groups that
             // are not per-vertex data, are dropped from the run.
             int64_t vertex = -1;
             for (const JdDbTag& t : tagsOf(o)) {
                 if (t.code == 10) ++vertex;
                 if (vertex < 0 || (t.code != 10 && t.code != 40 && t.code != 41 && t.code != 42 && t.code != 91)) continue;
                 // Existing bulges are dropped; one fresh 42 is put right after each 10 instead.
                 // This way every vertex has exactly one bulge slot, even vertices that had none.
                 if (t.code == 42) continue;
                 run.push_back(t);
                 if (t.code == 10) run.push_back(JdDbTag::dbl(42, 0.0));
             }
             // After the loop, `vertex` is the last index, i.e. the count minus 1. With no
             // vertices it stays -1, so every index fails.
             if (i < 0 || i > vertex) return badValue(std::to_wstring(i));
             // Read from the same tags with the same group-10 count, so `bulges` has one entry per
             // vertex in the run. Example: {0, 0.5, 0} with SetBulge(2, 1) becomes {0, 0.5, 1}.
             std::vector<double> bulges = vertexBulges(tagsOf(o));
             bulges[size_t(i)] = b;
             int64_t v = -1;
             for (JdDbTag& t : run) {
                 if (t.code == 10) ++v;
                 if (t.code == 42) t.real = bulges[size_t(v)];
             }
             // The whole vertex run is handed over in one piece, replacing all vertex data in a
             // single change.
             return modify(o, run);
         }},
        {L"UPDATE", [](JdAxObject&, const Args& a, JdAxValue&, std::vector<JdAxValue>*) { return argCount(a, 0, 0); }},
        {L"GETBOUNDINGBOX", [](JdAxObject& o, const Args& a, JdAxValue&, std::vector<JdAxValue>* outs) {
             // The two arguments only stand for the output slots; their values are never read.
             if (a.size() != 2) return badValue(L"GetBoundingBox");
             JdDbExtents e;
             JdDbObject* d = o.dbObject();
             // Refused when the object cannot be opened or has no valid extents.
             if (!d || !d->getExtents(e) || !e.valid) return refused(L"GetBoundingBox");
             // The results go out through `outs`, minimum corner then maximum. Without `outs` the
             // call still succeeds but returns nothing.
             if (outs) {
                 outs->push_back(JdAxValue::point(e.min.x, e.min.y, e.min.z));
                 outs->push_back(JdAxValue::point(e.max.x, e.max.y, e.max.z));
             }
             return JdAxStatus{};
         }},
        {L"INTERSECTWITH", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             JdAxObject* other = a.empty() ? nullptr : a[0].asObject();
             int64_t extend = 0;
             // The other object must be an entity; the second argument is the extend option as an
             // integer.
             if (a.size() != 2 || !other || other->kind() != JdAxKind::Entity || !a[1].asInt(extend)) return badValue(L"IntersectWith");
             // Bit 1 extends this entity and bit 2 the other one, so 3 extends both; values
             // outside 0..3 are rejected.
             if (extend < 0 || extend > 3) return badValue(std::to_wstring(extend));
             // Intersections in the plan (the shapes of jdgeometry.h); an
             // extended line is the infinite line, an extended arc its circle.
             JdGeShape s1, s2;
             std::vector<JdGePoint2d> pts;
             // If either shape cannot be built, no points are found; the result is then an empty
             // array, not a failure.
             if (jdgeEntityShape(*o.db(), o.id(), s1) && jdgeEntityShape(*other->db(), other->id(), s2)) {
                 const bool e1 = (extend & 1) && extendable(o), e2 = (extend & 2) && extendable(*other);
                 // Two extended lines are intersected directly as lines from their single
                 // segments, giving at most one point.
                 if (e1 && e2 && s1[0].kind == JdGePrim::Segment && s2[0].kind == JdGePrim::Segment) {
                     JdGePoint2d q;
                     if (jdgeLineIntersection(s1[0].p0, s1[0].p1, s2[0].p0, s2[0].p1, false, q)) pts.push_back(q);
                 } else {
                     // The summed reach lies beyond everything in either shape, so the extended
                     // primitive passes right through both.
                     const double reach = shapeReach(s1) + shapeReach(s2);
                     // Only the first primitive is extended, which is enough because an extendable
                     // line or arc is a single primitive.
                     if (e1) extendPrim(s1[0], reach);
                     if (e2) extendPrim(s2[0], reach);
                     for (const JdGePrim& p : s1)
                         for (const JdGePrim& q : s2) jdgeIntersectPrims(p, q, pts);
                 }
             }
             std::vector<double> flat;
             // Flattened as x,y,0 triples, since the work is in the plan. Example: two points give
             // six reals.
             for (const JdGePoint2d& p : pts) flat.insert(flat.end(), {p.x, p.y, 0.0});
             r = JdAxValue::coords(std::move(flat));
             return JdAxStatus{};
         }},
        {L"EXPLODE", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             if (!a.empty()) return badValue(L"Explode");
             // The host's EXPLODE, keeping the whole.
             std::vector<JdDbObjectId> pieces;
             // Any refusal by the host's explode is reported as a refused status.
             if (!jdhost::explodeEntity(o.id(), false, &pieces)) return refused(L"Explode");
             std::vector<JdAxRef> objs;
             for (const JdDbObjectId& p : pieces) objs.push_back(JdAxObject::ofId(o.doc(), p));
             r = JdAxValue::objects(std::move(objs));
             return JdAxStatus{};
         }},
        {L"GETATTRIBUTES", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             // Only block references have attributes to collect.
             if (!a.empty() || o.dxfName() != L"INSERT") return badValue(L"GetAttributes");
             std::vector<JdAxRef> attrs;
             // Keeps only live ATTRIB sub-entities, so other sub-entities and erased attributes
             // are skipped. With none, the result is an empty array, not a failure.
             for (JdDbObjectId s : o.db()->subEntities(o.id()))
                 if (JdDbObject* so = o.db()->object(s); so && so->dxfName() == L"ATTRIB" && !so->isErased())
                     attrs.push_back(JdAxObject::ofId(o.doc(), s));
             r = JdAxValue::objects(std::move(attrs));
             return JdAxStatus{};
         }},
    };
    return t;
}

// --- every database object -----------------------------------------------------------

const Table& objectMethods() {
    static const Table t = {
        {L"DELETE", [](JdAxObject& o, const Args& a, JdAxValue&, std::vector<JdAxValue>*) {
             if (!a.empty()) return badValue(L"Delete");
             // Any database failure to erase is reported as refused.
             if (o.db()->eraseObject(o.id(), true) != JdNormal) return refused(L"Delete");
             return JdAxStatus{};
         }},
        {L"GETEXTENSIONDICTIONARY", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             if (!a.empty()) return badValue(L"GetExtensionDictionary");
             JdDbObjectId d = o.db()->extensionDictionary(o.id(), true);
             // A null id from the database is reported as refused.
             if (d.isNull()) return refused(L"GetExtensionDictionary");
             r = JdAxValue::object(JdAxObject::ofId(o.doc(), d));
             return JdAxStatus{};
         }},
    };
    return t;
}

// --- collections ---------------------------------------------------------------------

// Item by a 0-based index or by name (case ignored).
JdAxStatus item(JdAxObject& o, const Args& a, JdAxValue& r) {
    if (a.size() != 1) return badValue(L"Item");
    std::vector<JdAxRef> all = o.items();
    int64_t i;
    // An integer argument is always taken as an index, so a number is never looked up as a name.
    if (a[0].asInt(i)) {
        // The index is 0-based; a failure reports the number as text.
        if (i < 0 || i >= int64_t(all.size())) return badValue(std::to_wstring(i));
        r = JdAxValue::object(all[size_t(i)]);
        return {};
    }
    std::wstring name;
    if (!a[0].asString(name)) return badValue(L"Item");
    const std::wstring key = upper(name);
    // Fetches every member on each call. Members with no string Name are skipped, and the first
    // match wins. Example: "layer1" finds a member named "LAYER1".
    for (const JdAxRef& m : all) {
        JdAxValue n;
        if (m->getProperty(L"Name", n).ok() && n.kind == JdAxValue::String && upper(n.s) == key) {
            r = JdAxValue::object(m);
            return {};
        }
    }
    return badValue(name);
}

const wchar_t* tableName(JdAxKind k) {
    // Gives the symbol-table name for the four table collections and nullptr for other kinds.
    // addRecord is only reached through tableCollectionMethods, which ownTable hands out for
    // exactly these four kinds.
    switch (k) {
    case JdAxKind::Layers: return L"LAYER";
    case JdAxKind::Linetypes: return L"LTYPE";
    case JdAxKind::TextStyles: return L"STYLE";
    case JdAxKind::DimStyles: return L"DIMSTYLE";
    default: return nullptr;
    }
}

// Add of a symbol-table collection: the record of the name, made when new.
JdAxStatus addRecord(JdAxObject& o, const Args& a, JdAxValue& r) {
    std::wstring name;
    if (a.size() != 1 || !a[0].asString(name) || !jddbSNValid(name.c_str(), 1)) return badValue(L"Add");
    const wchar_t* table = tableName(o.kind());
    JdDbDatabase* db = o.db();
    // An existing record is returned as it is, so Add also serves to fetch by name.
    JdDbObjectId id = db->tableRecord(table, name);
    if (id.isNull()) {
        JdDbTags tags{JdDbTag::str(0, table), JdDbTag::str(2, name), JdDbTag::integ(70, 0, JdRbSlot::Short)};
        // New layers get colour 7 in group 62; other new records get only the name and zero flags.
        if (o.kind() == JdAxKind::Layers) tags.push_back(JdDbTag::integ(62, 7, JdRbSlot::Short));
        if (db->makeObject(tags, &id) != JdNormal || id.isNull()) return refused(name);
    }
    r = JdAxValue::object(JdAxObject::ofId(o.doc(), id));
    return {};
}

// Add of the dictionaries (and of a dictionary's entries): a new dictionary.
JdAxStatus addDictionary(JdAxObject& o, JdDbObjectId owner, const Args& a, JdAxValue& r) {
    std::wstring key;
    if (a.size() != 1 || !a[0].asString(key) || key.empty()) return badValue(L"Add");
    JdDbDatabase* db = o.db();
    // An existing entry under the key is returned, whatever kind of object it is.
    JdDbObjectId id = db->dictionaryEntry(owner, key);
    if (id.isNull()) {
        if (db->makeObject({JdDbTag::str(0, L"DICTIONARY")}, &id) != JdNormal || id.isNull()) return refused(key);
        if (db->dictionaryAdd(owner, key, id) != JdNormal) return refused(key);
    }
    r = JdAxValue::object(JdAxObject::ofId(o.doc(), id));
    return {};
}

// Blocks.Add: a new, empty block definition with its base point, or the
// definition of that name when there is one (never redefined here).
JdAxStatus addBlock(JdAxObject& o, const Args& a, JdAxValue& r) {
    double base[3];
    std::wstring name;
    // Arguments are the base point then the name, which must not be empty.
    if (a.size() != 2 || !point(a, 0, base) || !text(a, 1, name) || name.empty()) return badValue(L"Add");
    JdDbDatabase* db = o.db();
    JdDbObjectId id = db->tableRecord(L"BLOCK_RECORD", name);
    if (id.isNull()) {
        // A BLOCK starts a definition sequence. If another sequence is already open, the request
        // is rejected before anything is made, so the two cannot mix.
        if (db->sequenceInProgress() ||
            db->makeObject({JdDbTag::str(0, L"BLOCK"), JdDbTag::str(2, name), JdDbTag::pt(10, base[0], base[1], base[2]),
                            JdDbTag::integ(70, 0, JdRbSlot::Short)}) != JdNormal)
            return badValue(name);
        // ENDBLK must close the sequence (JdKeyword) and give back the new block's id. On failure
        // the open sequence is abandoned, so the database is not left halfway through a
        // definition.
        if (db->makeObject({JdDbTag::str(0, L"ENDBLK")}, &id) != JdKeyword || id.isNull()) {
            db->abandonSequence();
            return refused(name);
        }
    }
    r = JdAxValue::object(JdAxObject::ofId(o.doc(), id));
    return {};
}

// Groups.Add: a new, empty, selectable group kept under the name in the
// group dictionary, or the group of that name when there is one.
JdAxStatus addGroup(JdAxObject& o, const Args& a, JdAxValue& r) {
    std::wstring name;
    if (a.size() != 1 || !a[0].asString(name) || name.empty() || !jddbSNValid(name.c_str(), 1)) return badValue(L"Add");
    JdDbDatabase* db = o.db();
    // Groups live in the ACAD_GROUP dictionary under the named-objects dictionary; if that
    // dictionary is missing, the request is refused.
    const JdDbObjectId groups = db->dictionaryEntry(db->namedObjectsDictionary(), L"ACAD_GROUP");
    if (groups.isNull()) return refused(name);
    JdDbObjectId id = db->dictionaryEntry(groups, name);
    if (id.isNull()) {
        // Group 300 holds an empty description, flags (70) are 0, and 71 = 1 marks the group
        // selectable.
        if (db->makeObject({JdDbTag::str(0, L"GROUP"), JdDbTag::str(300, L""), JdDbTag::integ(70, 0, JdRbSlot::Short),
                            JdDbTag::integ(71, 1, JdRbSlot::Short)}, &id) != JdNormal || id.isNull())
            return refused(name);
        if (db->dictionaryAdd(groups, name, id) != JdNormal) {
            // A group that could not be filed is erased again, so no unnamed group is left behind.
            db->eraseObject(id, true);
            return refused(name);
        }
    }
    r = JdAxValue::object(JdAxObject::ofId(o.doc(), id));
    return {};
}

const Table& blocksMethods() {
    static const Table t = {
        {L"ITEM", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) { return item(o, a, r); }},
        {L"ADD", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) { return addBlock(o, a, r); }},
    };
    return t;
}

const Table& groupsMethods() {
    static const Table t = {
        {L"ITEM", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) { return item(o, a, r); }},
        {L"ADD", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) { return addGroup(o, a, r); }},
    };
    return t;
}

const Table& collectionMethods() {
    static const Table t = {
        {L"ITEM", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) { return item(o, a, r); }},
    };
    return t;
}

const Table& tableCollectionMethods() {
    static const Table t = {
        {L"ITEM", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) { return item(o, a, r); }},
        {L"ADD", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) { return addRecord(o, a, r); }},
    };
    return t;
}

const Table& dictionariesMethods() {
    static const Table t = {
        {L"ITEM", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             std::wstring key;
             // A string key is looked up directly in the named-objects dictionary; index and
             // wrong-count calls go on to item().
             if (a.size() == 1 && a[0].asString(key)) {
                 JdDbObjectId id = o.db()->dictionaryEntry(o.db()->namedObjectsDictionary(), key);
                 if (id.isNull()) return badValue(key);
                 r = JdAxValue::object(JdAxObject::ofId(o.doc(), id));
                 return JdAxStatus{};
             }
             return item(o, a, r);
         }},
        {L"ADD", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             return addDictionary(o, o.db()->namedObjectsDictionary(), a, r);
         }},
    };
    return t;
}

const Table& dictionaryMethods() {
    static const Table t = {
        {L"ITEM", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             std::wstring key;
             // Anything but a single string (an index, or a wrong count) goes to item(), which
             // also reports the errors.
             if (a.size() != 1 || !a[0].asString(key)) return item(o, a, r);
             JdDbObjectId id = o.db()->dictionaryEntry(o.id(), key);
             if (id.isNull()) return badValue(key);
             r = JdAxValue::object(JdAxObject::ofId(o.doc(), id));
             return JdAxStatus{};
         }},
        {L"REMOVE", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             std::wstring key;
             if (a.size() != 1 || !a[0].asString(key)) return badValue(L"Remove");
             // The id is fetched before removal because the key no longer resolves once it is
             // gone. Remove returns the removed object.
             JdDbObjectId id = o.db()->dictionaryEntry(o.id(), key);
             if (id.isNull() || o.db()->dictionaryRemove(o.id(), key) != JdNormal) return badValue(key);
             r = JdAxValue::object(JdAxObject::ofId(o.doc(), id));
             return JdAxStatus{};
         }},
        {L"ADDOBJECT", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             // Only the first argument, the key, is passed on, so further arguments are ignored
             // and a plain dictionary is always made. Example: AddObject("K", "X") makes a
             // dictionary under K.
             return addDictionary(o, o.id(), Args(a.begin(), a.begin() + std::min<size_t>(1, a.size())), r);
         }},
    };
    return t;
}

// --- the document and the application -----------------------------------------------------

const Table& documentMethods() {
    static const Table t = {
        {L"STARTUNDOMARK", [](JdAxObject& o, const Args& a, JdAxValue&, std::vector<JdAxValue>*) {
             if (!a.empty()) return badValue(L"StartUndoMark");
             // Opens an undo group on the document's database; all later changes join it until
             // EndUndoMark.
             o.doc()->database()->undoLog().beginGroup();
             return JdAxStatus{};
         }},
        {L"ENDUNDOMARK", [](JdAxObject& o, const Args& a, JdAxValue&, std::vector<JdAxValue>*) {
             if (!a.empty()) return badValue(L"EndUndoMark");
             JdDbUndoLog& log = o.doc()->database()->undoLog();
             // Closes only a group that is open, so an unmatched EndUndoMark does nothing.
             if (log.groupOpen()) log.endGroup();
             return JdAxStatus{};
         }},
        {L"SENDCOMMAND", [](JdAxObject& o, const Args& a, JdAxValue&, std::vector<JdAxValue>*) {
             std::wstring s;
             if (a.size() != 1 || !a[0].asString(s)) return badValue(L"SendCommand");
             // Run after the current evaluation, as typed at the command line.
             o.doc()->pendingText() += s;
             return JdAxStatus{};
         }},
        {L"REGEN", [](JdAxObject&, const Args& a, JdAxValue&, std::vector<JdAxValue>*) { return argCount(a, 1, 1); }},
        {L"OBJECTIDTOOBJECT", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             int64_t id;
             if (a.size() != 1 || !a[0].asInt(id)) return badValue(L"ObjectIdToObject");
             JdDbObjectId oid = idOfObjectId(o.doc()->database(), id);
             // An unknown id fails with this code and the id as text, not with badValue.
             if (oid.isNull()) return JdAxStatus::fail(0x1101, std::to_wstring(id));
             r = JdAxValue::object(JdAxObject::ofId(o.doc(), oid));
             return JdAxStatus{};
         }},
        {L"HANDLETOOBJECT", [](JdAxObject& o, const Args& a, JdAxValue& r, std::vector<JdAxValue>*) {
             std::wstring h;
             uint64_t hv;
             // The handle text must parse as a handle number, or the call fails with the general
             // message.
             if (a.size() != 1 || !a[0].asString(h) || !jddbParseHandle(h.c_str(), hv)) return badValue(L"HandleToObject");
             JdDbObjectId id = o.doc()->database()->idOfHandle(hv);
             JdDbObject* d = id.isNull() ? nullptr : id.db->object(id);
             // Unknown and erased handles both fail, reporting the handle text.
             if (!d || d->isErased()) return badValue(h);
             r = JdAxValue::object(JdAxObject::ofId(o.doc(), id));
             return JdAxStatus{};
         }},
    };
    return t;
}

const Table& applicationMethods() {
    // No screen: zooming and updating are accepted and change nothing.
    static const Table t = {
        {L"ZOOMEXTENTS", [](JdAxObject&, const Args& a, JdAxValue&, std::vector<JdAxValue>*) { return argCount(a, 0, 0); }},
        {L"ZOOMALL", [](JdAxObject&, const Args& a, JdAxValue&, std::vector<JdAxValue>*) { return argCount(a, 0, 0); }},
        {L"UPDATE", [](JdAxObject&, const Args& a, JdAxValue&, std::vector<JdAxValue>*) { return argCount(a, 0, 0); }},
    };
    return t;
}

// Kinds with no table of their own (Record, Layout, Object) get null, leaving them only the common
// object methods.
const Table* ownTable(const JdAxObject& o) {
    switch (o.kind()) {
    case JdAxKind::Application: return &applicationMethods();
    case JdAxKind::Document: return &documentMethods();
    case JdAxKind::Block: return &blockMethods();
    case JdAxKind::Entity: return &entityMethods();
    case JdAxKind::Dictionary: return &dictionaryMethods();
    case JdAxKind::Dictionaries: return &dictionariesMethods();
    case JdAxKind::Layers: case JdAxKind::Linetypes: case JdAxKind::TextStyles: case JdAxKind::DimStyles:
        return &tableCollectionMethods();
    case JdAxKind::Blocks: return &blocksMethods();
    case JdAxKind::Groups: return &groupsMethods();
    case JdAxKind::Documents: case JdAxKind::Layouts:
        return &collectionMethods();
    default: return nullptr;
    }
}

// These kinds stand for a database object, so they also get Delete and GetExtensionDictionary.
bool isDatabaseObject(const JdAxObject& o) {
    switch (o.kind()) {
    case JdAxKind::Entity: case JdAxKind::Record: case JdAxKind::Block: case JdAxKind::Layout:
    case JdAxKind::Dictionary: case JdAxKind::Object: return true;
    default: return false;
    }
}

}  // namespace

// Search order: the kind's own table, then Item on a block, then Erase as Delete on an entity,
// then the common object methods. An own-table entry would hide a common method of the same name.
// The returned pointer points into a static table, so it stays valid.
const Method* jdax::findMethod(const JdAxObject& o, const std::wstring& name) {
    if (const Table* t = ownTable(o)) {
        auto it = t->find(name);
        if (it != t->end()) return &it->second;
    }
    if (o.kind() == JdAxKind::Block) {
        // A block is a collection of its entities too.
        if (name == L"ITEM") return &collectionMethods().at(L"ITEM");
    }
    if (o.kind() == JdAxKind::Entity && name == L"ERASE") return &objectMethods().at(L"DELETE");
    if (isDatabaseObject(o)) {
        auto it = objectMethods().find(name);
        if (it != objectMethods().end()) return &it->second;
    }
    return nullptr;
}

// Lists the own-table and common names, sorted. The block Item and the Erase alias that findMethod
// adds are not in this list.
std::vector<std::wstring> jdax::methodNames(const JdAxObject& o) {
    std::vector<std::wstring> out;
    if (const Table* t = ownTable(o))
        for (const auto& [k, m] : *t) out.push_back(k);
    if (isDatabaseObject(o))
        for (const auto& [k, m] : objectMethods()) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::wstring> jdax::allMethodNames() {
    std::vector<std::wstring> out;
    for (const Table* t : {&blockMethods(), &entityMethods(), &objectMethods(), &collectionMethods(), &tableCollectionMethods(), &blocksMethods(), &groupsMethods(),
                           &dictionariesMethods(), &dictionaryMethods(), &documentMethods(), &applicationMethods()})
        for (const auto& [k, m] : *t) out.push_back(k);
    // Erase is no table key; it exists only as findMethod's alias, so it is added here by hand.
    out.push_back(L"ERASE");
    std::sort(out.begin(), out.end());
    // Item, Add and Update appear in several tables, so the sorted list is deduplicated.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}
