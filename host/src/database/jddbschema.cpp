// The field tables of the modelled object types, and how a group list is
// read into an object, checked, and written back in file order. The tables
// are a catalogue sorted by type name; each is made the first time its type
// is met, so start-up pays only for the types a new drawing holds.
#include "jddbobject.h"

#include "../jdhost_internal.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <atomic>
#include <iterator>
#include <mutex>
#include <string_view>

namespace jddb {

// Codes 5, 105 and 1005 always take the Handle slot and code 0 takes the String slot; every other
// code takes whatever slot jdutRbSlot gives it.
JdRbSlot tagSlot(int code) {
    if (code == 5 || code == 105 || code == 1005) return JdRbSlot::Handle;
    if (code == 0) return JdRbSlot::String;
    return jdutRbSlot(code);
}

// Digits are written from the right end of a 16-character buffer, and 16 hex digits hold any
// 64-bit value. The do/while writes at least one digit, so handle 0 gives "0" rather than an empty
// string. For 0x2F it writes F and then 2, stops at index 14 and returns "2F", with no leading
// zeros and in upper case.
std::wstring handleHex(uint64_t handle) {
    // Written by hand: every ENTGET and drawing file writes a few of these.
    wchar_t buf[17];
    size_t at = 16;
    do {
        buf[--at] = L"0123456789ABCDEF"[handle & 15];
        handle >>= 4;
    } while (handle);
    return std::wstring(buf + at, 16 - at);
}

// Each character maps one-to-one through jdhost::charFold, so the key has the same length as the
// name, and two names that fold alike give equal keys.
std::wstring foldKey(const std::wstring& name) {
    std::wstring k;
    k.reserve(name.size());
    for (wchar_t c : name) k.push_back(jdhost::charFold(c));
    return k;
}

namespace {

// --- building tables ---------------------------------------------------------

JdDbTag defaultTag(int code) {
    // The tag has only its code and the slot tagSlot picks for it. It is the default kept for a
    // plain field, or the count tag of a Count item.
    JdDbTag t;
    t.code = code;
    t.slot = tagSlot(code);
    return t;
}

// A marker writes its stored code 100 string as is. finish does not index it, so an incoming 100
// never maps to this item.
Item M(const wchar_t* marker) {
    Item i;
    i.kind = ItemKind::Marker;
    i.code = 100;
    i.def = JdDbTag::str(100, marker);
    return i;
}
// The default kOptional makes an absent field read as null and be left out on output. FR, FI, FT
// and FP pass flags 0 instead, so their def is what readers see and what appendBody writes when
// the body lacks the field.
Item F(int code, unsigned flags = kOptional) {
    Item i;
    i.code = code;
    i.flags = flags;
    i.def = defaultTag(code);
    return i;
}
Item FR(int code, double v) { Item i = F(code, 0); i.def.real = v; return i; }
Item FI(int code, int64_t v) { Item i = F(code, 0); i.def.integer = v; return i; }
Item FT(int code, const wchar_t* v) { Item i = F(code, 0); i.def.text = v; return i; }
Item FP(int code, double x, double y, double z) {
    Item i = F(code, 0);
    i.def.point[0] = x; i.def.point[1] = y; i.def.point[2] = z;
    return i;
}
// A required field also has no written default: complete() rejects a body that lacks it.
Item Req(int code) { return F(code, kRequired); }
// codes must not be empty, since front() becomes the item's code. finish maps every listed code to
// this one item, so tags with any of these codes append to the same run in the order they arrive.
Item Run(std::vector<int> codes, unsigned flags = 0) {
    Item i;
    i.kind = ItemKind::Run;
    i.code = codes.front();
    i.flags = flags;
    i.runCodes = std::move(codes);
    return i;
}
// The item's code is the counted code, and def carries the count code, which finish indexes. parse
// drops an incoming count tag, and appendBody writes a fresh count taken from the run.
Item Count(int countCode, int countedCode) {
    Item i;
    i.kind = ItemKind::Count;
    i.code = countedCode;
    i.def = defaultTag(countCode);
    return i;
}
// Once parse meets a tag with firstCode, that tag and every tag after it, markers included, go to
// this item's run.
Item Tail(int firstCode, unsigned flags = 0) {
    Item i;
    i.kind = ItemKind::Tail;
    i.code = firstCode;
    i.flags = flags;
    return i;
}
// `which` picks the marker set that specialMarkers works out from group 70 when the object is
// written.
Item Special(int which) {
    Item i;
    i.kind = ItemKind::Special;
    i.code = which;
    return i;
}

// The groups every entity has after its common header.
std::vector<Item> entityCommon() {
    // Every entity table starts with these items before its own. FT(8, L"0") means group 8 reads
    // as "0" and is written as "0" when the body lacks it.
    return {M(L"AcDbEntity"), F(67), F(410), FT(8, L"0"), F(6), F(347), F(62), F(370), F(48),
            F(60), F(420), F(430), F(440), F(390), F(284)};
}

// --- geometry helpers ----------------------------------------------------------

JdGePoint3d toPoint(const JdDbTag& t) { return {t.point[0], t.point[1], t.point[2]}; }
// When group 210 is absent, the normal is (0,0,1), which ocsToWcs treats as no transformation at
// all.
JdGePoint3d normalOf(const GenObject& o) { return o.point(210, {0, 0, 1}); }

// The world box of a circular arc from angle a0 to a1 (radians, counter-
// clockwise) in the plane of `normal`, centre given in that plane's OCS.
void addArc(JdDbExtents& ext, JdGePoint3d c, double r, double a0, double a1, const JdGePoint3d& n) {
    // Both angles are brought into [0, 2π), and an end at or before the start gets one more turn,
    // so the sweep is always positive. A full circle, 0 to 2π, becomes 0 to 0 and then 0 to 2π.
    // 350° to 10° becomes 350° to 370°, which crosses the quarter turn at 360°.
    const double twoPi = 2 * M_PI;
    a0 = std::fmod(a0, twoPi); if (a0 < 0) a0 += twoPi;
    a1 = std::fmod(a1, twoPi); if (a1 < 0) a1 += twoPi;
    if (a1 <= a0) a1 += twoPi;
    auto at = [&](double a) { ext.add(ocsToWcs({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z}, n)); };
    at(a0);
    at(a1);
    // The extremes along the OCS axes lie at quarter turns; in a tilted plane
    // the world box of those points is a safe bound only together with the
    // circle's, so tilted arcs take the whole circle.
    const bool flat = std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12;
    if (!flat) {
        for (int k = 0; k < 4; ++k) at(k * M_PI / 2);
        return;
    }
    // Eight quarter turns span two laps, because after the wrap above a1 can reach almost 4π. The
    // comparisons are strict, so the endpoints added above are not added twice.
    for (int k = 0; k < 8; ++k) {
        const double q = k * M_PI / 2;
        if (q > a0 && q < a1) at(q);
    }
}

// The point is read in the object's OCS and mapped to world through its normal. An absent field
// adds nothing.
void addOcs(JdDbExtents& ext, const GenObject& o, int code) {
    if (const JdDbTag* t = o.field(code)) ext.add(ocsToWcs(toPoint(*t), normalOf(o)));
}
// The point is taken as world coordinates as it stands. An absent field adds nothing.
void addWcs(JdDbExtents& ext, const GenObject& o, int code) {
    if (const JdDbTag* t = o.field(code)) ext.add(toPoint(*t));
}

// The result is whether the extents hold anything after the adds, so a line with neither point
// gives false.
bool extLine(const GenObject& o, JdDbExtents& e) { addWcs(e, o, 10); addWcs(e, o, 11); return e.valid; }
bool extPoint(const GenObject& o, JdDbExtents& e) { addWcs(e, o, 10); return e.valid; }
// A sweep of 0 to 2π becomes a full turn in addArc, so all four quarter points are added.
bool extCircle(const GenObject& o, JdDbExtents& e) {
    addArc(e, o.point(10), o.real(40), 0, 2 * M_PI, normalOf(o));
    return e.valid;
}
// Groups 50 and 51 hold degrees and are turned into radians for addArc.
bool extArc(const GenObject& o, JdDbExtents& e) {
    addArc(e, o.point(10), o.real(40), o.real(50) * M_PI / 180, o.real(51) * M_PI / 180, normalOf(o));
    return e.valid;
}
bool extEllipse(const GenObject& o, JdDbExtents& e) {
    // M is the major axis as a world vector from the centre. The ratio defaults to 1, and
    // checkEllipse requires it to lie in (0, 1].
    const JdGePoint3d c = o.point(10), M = o.point(11), n = normalOf(o);
    const double ratio = o.real(40, 1.0);
    // minor axis = ratio * (n x M)
    JdGePoint3d m{ratio * (n.y * M.z - n.z * M.y), ratio * (n.z * M.x - n.x * M.z), ratio * (n.x * M.y - n.y * M.x)};
    // With no parameters the range is 0 to 2π, the whole ellipse. An end at or before the start
    // gets one more turn.
    double t0 = o.real(41, 0.0), t1 = o.real(42, 2 * M_PI);
    if (t1 <= t0) t1 += 2 * M_PI;
    auto at = [&](double t) {
        e.add(c.x + M.x * std::cos(t) + m.x * std::sin(t), c.y + M.y * std::cos(t) + m.y * std::sin(t),
              c.z + M.z * std::cos(t) + m.z * std::sin(t));
    };
    at(t0);
    at(t1);
    // Along each world axis the coordinate M_k·cos t + m_k·sin t peaks where tan t = m_k/M_k,
    // which is at atan2(m_k, M_k) and half a turn later. The shifted copies of that angle that
    // fall strictly inside the sweep are added.
    const double axes[3][2] = {{M.x, m.x}, {M.y, m.y}, {M.z, m.z}};
    for (const auto& a : axes) {
        const double t = std::atan2(a[1], a[0]);
        for (double cand : {t, t + M_PI, t - M_PI, t + 2 * M_PI, t + 3 * M_PI})
            if (cand > t0 && cand < t1) at(cand);
    }
    return e.valid;
}
// Text: the box from the insertion point along the rotation, as wide as the
// characters at the width factor (a character cell is taken as square).
bool extText(const GenObject& o, JdDbExtents& e) {
    const JdGePoint3d p = o.point(10), n = normalOf(o);
    const double h = o.real(40, 1.0), w = o.real(41, 1.0), rot = o.real(50) * M_PI / 180;
    // Each character is taken as h·w wide. Height 2.5, width factor 1 and "ABCD" give a box 10 by
    // 2.5 before rotation.
    const double len = h * w * static_cast<double>(o.text(1).size());
    const double c = std::cos(rot), s = std::sin(rot);
    // The corners are rotated about the insertion point by group 50 within the OCS, then mapped to
    // world through the normal.
    const double corners[4][2] = {{0, 0}, {len, 0}, {len, h}, {0, h}};
    for (const auto& k : corners)
        e.add(ocsToWcs({p.x + k[0] * c - k[1] * s, p.y + k[0] * s + k[1] * c, p.z}, n));
    return e.valid;
}
bool extMText(const GenObject& o, JdDbExtents& e) {
    const JdGePoint3d p = o.point(10);
    // Group 1 and every group 3 piece in the run count toward the characters.
    const double h = o.real(40, 2.5);
    size_t chars = o.text(1).size();
    if (const JdDbTags* r = o.run(3)) for (const auto& t : *r) chars += t.text.size();
    double width = o.real(41, 0.0);
    // With no reference width, the text is one line that is h wide per character.
    if (width <= 0) width = h * static_cast<double>(chars);
    // The line count is the total character width over the box width, at least 1. For h 2.5, 40
    // characters and width 25 this is 100 / 25, so 4 lines, and the box goes 2.5·4·1.6667, about
    // 16.7, below the insertion point.
    const double lines = width > 0 ? std::max(1.0, std::ceil(h * static_cast<double>(chars) / width)) : 1.0;
    e.add(p);
    e.add(p.x + width, p.y - h * lines * 1.6667, p.z);
    return e.valid;
}
bool extCorners(const GenObject& o, JdDbExtents& e) {
    // 3DFACE corners are taken as world points. The other corner types go through the normal.
    // Corner 13 is optional and adds nothing when absent.
    for (int c : {10, 11, 12, 13}) (o.dxfName() == L"3DFACE" ? addWcs : addOcs)(e, o, c);
    return e.valid;
}
// A group 42 bulge belongs to the vertex last read; a 42 before any vertex is ignored. Every
// vertex takes its z from the group 38 elevation.
bool extLwPolyline(const GenObject& o, JdDbExtents& e) {
    const JdDbTags* r = o.run(10);
    if (!r) return false;
    const JdGePoint3d n = normalOf(o);
    const double elev = o.real(38);
    std::vector<std::pair<JdGePoint3d, double>> v;   // point and bulge
    for (const auto& t : *r) {
        if (t.code == 10) v.push_back({{t.point[0], t.point[1], elev}, 0.0});
        else if (t.code == 42 && !v.empty()) v.back().second = t.real;
    }
    // When bit 1 of group 70 is set, the last vertex's bulge arcs back to the first vertex.
    const bool closed = (o.integer(70) & 1) != 0;
    for (size_t i = 0; i < v.size(); ++i) {
        e.add(ocsToWcs(v[i].first, n));
        const double b = v[i].second;
        // A straight segment needs only its ends, which the vertices already add. The last vertex
        // of an open polyline starts no segment.
        if (b == 0.0 || (i + 1 == v.size() && !closed)) continue;
        const JdGePoint3d a = v[i].first, z = v[(i + 1) % v.size()].first;
        const double chord = std::hypot(z.x - a.x, z.y - a.y);
        if (chord == 0) continue;
        // The included angle is 4·atan(bulge) and the radius is chord / (2·sin(θ/2)). Bulge 1 with
        // chord 2 gives θ = π and r = 1, and d = r·cos(π/2) = 0 puts the centre at the chord's
        // midpoint. A negative bulge makes r and d negative, which moves the centre to the other
        // side, and fabs(r) gives addArc a positive radius.
        const double theta = 4 * std::atan(b), r = chord / (2 * std::sin(theta / 2));
        const double mx = (a.x + z.x) / 2, my = (a.y + z.y) / 2;
        const double d = r * std::cos(theta / 2);
        // (ux, uy) is the unit chord direction turned a quarter turn counter-clockwise.
        const double ux = -(z.y - a.y) / chord, uy = (z.x - a.x) / chord;
        const JdGePoint3d c{mx + ux * d, my + uy * d, elev};
        double s = std::atan2(a.y - c.y, a.x - c.x), f = std::atan2(z.y - c.y, z.x - c.x);
        // addArc sweeps counter-clockwise, so for a clockwise (negative-bulge) segment the start
        // and end angles are swapped to describe the same arc.
        if (b < 0) std::swap(s, f);
        addArc(e, c, std::fabs(r), s, f, n);
    }
    return e.valid;
}
// Only tags with exactly this code are used; the other codes mixed into the run are skipped.
bool extRunPoints(const GenObject& o, JdDbExtents& e, int code) {
    if (const JdDbTags* r = o.run(code))
        for (const auto& t : *r)
            if (t.code == code) e.add(toPoint(t));
    return e.valid;
}
bool extSpline(const GenObject& o, JdDbExtents& e) {
    // A spline lies in the convex hull of its control points.
    if (!extRunPoints(o, e, 10)) extRunPoints(o, e, 11);
    return e.valid;
}
bool extLeader(const GenObject& o, JdDbExtents& e) { return extRunPoints(o, e, 10); }
bool extHatch(const GenObject& o, JdDbExtents& e) {
    // The boundary data sits in the tail that starts at group 91. Every boundary point takes the z
    // of group 10, and only Point-slot tags with codes 10 or 11 are used.
    const JdDbTags* r = o.run(91);
    if (!r) return false;
    const double elev = o.point(10).z;
    const JdGePoint3d n = normalOf(o);
    for (const auto& t : *r) {
        if (t.code == 75) break;   // past the boundary paths: pattern and seeds
        if ((t.code == 10 || t.code == 11) && t.slot == JdRbSlot::Point)
            e.add(ocsToWcs({t.point[0], t.point[1], elev}, n));
    }
    return e.valid;
}
bool extDimension(const GenObject& o, JdDbExtents& e) {
    // Every definition point is taken as world coordinates; absent ones add nothing.
    for (int c : {10, 11, 13, 14, 15, 16}) addWcs(e, o, c);
    return e.valid;
}
bool extUnbounded(const GenObject& o, JdDbExtents& e) {
    // Only the base point goes into the box, and `unbounded` tells callers that the box does not
    // enclose the object.
    addWcs(e, o, 10);
    e.unbounded = true;
    return e.valid;
}
bool extViewport(const GenObject& o, JdDbExtents& e) {
    const JdGePoint3d c = o.point(10);
    // The box is the centre plus or minus half of groups 40 and 41, at the centre's z, with no
    // normal applied.
    const double w = o.real(40) / 2, h = o.real(41) / 2;
    e.add(c.x - w, c.y - h, c.z);
    e.add(c.x + w, c.y + h, c.z);
    return e.valid;
}
bool extVertex(const GenObject& o, JdDbExtents& e) { addWcs(e, o, 10); return e.valid; }

// Extents of the live sub-entities (vertices, attributes) of a parent.
void addSubs(const GenObject& o, JdDbExtents& e) {
    // subs holds slots in the owner's database. Slots with no object, or objects with no extents,
    // are skipped.
    JdDbDatabase* db = o.id().db;
    if (!db) return;
    for (uint32_t s : o.subs) {
        const JdDbObject* sub = db->object({db, s});
        JdDbExtents se;
        if (sub && sub->getExtents(se)) e.add(se);
    }
}

bool extPolyline(const GenObject& o, JdDbExtents& e) {
    JdDbExtents v;
    addSubs(o, v);
    // With no vertex extents the polyline reports none either.
    if (!v.valid) return false;
    // 2D polyline vertices lie in the polyline's OCS.
    const bool flat = !(o.integer(70) & (8 | 16 | 64));
    if (!flat) { e.add(v); return e.valid; }
    const JdGePoint3d n = normalOf(o);
    // For a 2D polyline, the four x/y corners of the vertex box take the z of group 10 and go
    // through the normal; the vertices' own z is not used.
    const double z = o.point(10).z;
    for (double x : {v.min.x, v.max.x})
        for (double y : {v.min.y, v.max.y}) e.add(ocsToWcs({x, y, z}, n));
    return e.valid;
}

// A block reference: the block's extents moved by its base point, scaled,
// rotated and placed in the reference's OCS (corners of the block's box, a
// safe bound), plus its attributes. A block reached again while its own
// extents are being found (a cycle of references) adds nothing.
bool extInsert(const GenObject& o, JdDbExtents& e) {
    // This is the stack of block-record slots whose extents are being found on this thread. It is
    // thread_local, so threads never see each other's stacks, and a depth above 256 stops further
    // nesting.
    static thread_local std::vector<uint32_t> visiting;
    JdDbDatabase* db = o.id().db;
    if (!db) return false;
    // The block is found by the name in group 2. An unknown name returns false before addSubs
    // runs, so attributes add nothing in that case.
    const JdDbObjectId rec = db->tableRecord(L"BLOCK_RECORD", o.text(2));
    if (rec.isNull() || visiting.size() > 256 ||
        std::find(visiting.begin(), visiting.end(), rec.slot) != visiting.end())
        return false;
    JdDbExtents inner;
    // The slot is pushed before the block's entities are visited, because nested INSERTs re-enter
    // here, and it is popped once they are done.
    visiting.push_back(rec.slot);
    for (const JdDbObjectId& id : db->blockEntities(rec)) {
        JdDbExtents one;
        if (db->object(id)->getExtents(one)) inner.add(one);
    }
    visiting.pop_back();
    // The base is group 10 of the block's BLOCK entity when the record has one; otherwise it is
    // the origin.
    JdGePoint3d base{};
    if (const auto* r = static_cast<const GenObject*>(db->object(rec)); r && r->box().blockBegin != UINT32_MAX)
        base = static_cast<const GenObject*>(db->object({db, r->box().blockBegin}))->point(10);
    if (inner.valid) {
        const double sx = o.real(41, 1.0), sy = o.real(42, 1.0), sz = o.real(43, 1.0);
        const double a = o.real(50) * M_PI / 180, c = std::cos(a), s = std::sin(a);
        const JdGePoint3d ins = o.point(10), n = normalOf(o);
        // Each of the eight box corners is moved by the base, scaled per axis, rotated about Z by
        // group 50 in degrees, offset by the insertion point and mapped through the normal. With
        // inner x 0..1, base 0, x-scale 2 and 90°, the x range becomes a y range of 0..2 from the
        // insertion point.
        for (double x : {inner.min.x, inner.max.x})
            for (double y : {inner.min.y, inner.max.y})
                for (double z : {inner.min.z, inner.max.z}) {
                    const double px = (x - base.x) * sx, py = (y - base.y) * sy, pz = (z - base.z) * sz;
                    e.add(ocsToWcs({ins.x + px * c - py * s, ins.y + px * s + py * c, ins.z + pz}, n));
                }
        e.unbounded = inner.unbounded;
    }
    // Attributes are added even when the block itself has no extents.
    addSubs(o, e);
    return e.valid;
}

// --- value checks ----------------------------------------------------------------

bool positive(const GenObject& o, int code) { return o.real(code, 1.0) > 0.0; }
// positive treats an absent value (fallback 1.0) as positive, so only an explicit zero or negative
// value fails.
bool checkCircle(const GenObject& o) { return positive(o, 40); }
bool checkText(const GenObject& o) { return positive(o, 40) && positive(o, 41); }
// The major axis must be non-zero and the ratio must lie in (0, 1].
bool checkEllipse(const GenObject& o) {
    const JdGePoint3d m = o.point(11);
    const double r = o.real(40, 1.0);
    return (m.x != 0 || m.y != 0 || m.z != 0) && r > 0.0 && r <= 1.0;
}
// The spline needs at least one control point or one fit point.
bool checkSpline(const GenObject& o) {
    const JdDbTags* c = o.run(10);
    const JdDbTags* f = o.run(11);
    return (c && !c->empty()) || (f && !f->empty());
}
// The direction in group 11 must be non-zero.
bool checkXline(const GenObject& o) {
    const JdGePoint3d d = o.point(11);
    return d.x != 0 || d.y != 0 || d.z != 0;
}
// Negative scales pass; only a zero scale on any axis fails.
bool checkInsert(const GenObject& o) {
    return o.real(41, 1.0) != 0.0 && o.real(42, 1.0) != 0.0 && o.real(43, 1.0) != 0.0;
}

// --- the tables -----------------------------------------------------------------

Schema entity(const wchar_t* name, std::vector<Item> own, ExtentsFn ext, CheckFn check = nullptr) {
    // The common entity items come first, then the type's own items. appendBody writes them in
    // this order.
    Schema s;
    s.name = name;
    s.entity = true;
    s.items = entityCommon();
    s.items.insert(s.items.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    s.extents = ext;
    s.check = check;
    return s;
}
// Non-entity tables have no common items, no extents function and no check.
Schema object(const wchar_t* name, std::vector<Item> own) {
    Schema s;
    s.name = name;
    s.items = std::move(own);
    return s;
}

std::vector<Item> textItems() {
    // TEXT, ATTRIB and ATTDEF share these items and then append their own marker and fields.
    return {M(L"AcDbText"), F(39), Req(10), Req(40), Req(1), F(50), F(41), F(51), FT(7, L"Standard"),
            F(71), F(72), F(11), F(210)};
}

std::vector<Item> concat(std::vector<Item> a, const std::vector<Item>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Schema record(const wchar_t* name, const wchar_t* sub, std::vector<Item> own) {
    // Group 70 defaults to 0, so it is always written.
    std::vector<Item> items{M(L"AcDbSymbolTableRecord"), M(sub), Req(2), FI(70, 0)};
    items.insert(items.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    return object(name, std::move(items));
}

// parse stores points with these codes with z set to 0 and two dimensions.
Schema flat(Schema s, std::vector<int> codes) {
    s.flatCodes = std::move(codes);
    return s;
}

// One table of the catalogue below: its type name, whether the type is an
// entity, and how to make the table the first time the type is met.
struct SchemaEntry {
    // The view points at a string literal, so data() passed to make is NUL-terminated.
    std::wstring_view name;
    bool entity;
    // The capture-less lambdas in the catalogue convert to this pointer, which lets the array be
    // constexpr.
    Schema (*make)(const wchar_t* name);
};

// Name order without a library call per comparison (the names are short).
constexpr bool nameLess(std::wstring_view a, std::wstring_view b) {
    // Code units compare by value, and a prefix sorts before any longer name. "DIMENSION" comes
    // before "DIMSTYLE" because 'E' < 'S'.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    return a.size() < b.size();
}

// Sorted by name (checked at compile time): found by binary search, each
// table made on first use, so a drawing pays only for the types it holds.
constexpr SchemaEntry kSchemas[] = {
    {L"3DFACE", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbFace"), Req(10), Req(11), Req(12), F(13), F(70)}, extCorners); }},
    {L"APPID", false, [](const wchar_t* n) { return record(n, L"AcDbRegAppTableRecord", {}); }},
    {L"ARC", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbCircle"), F(39), Req(10), Req(40), F(210), M(L"AcDbArc"), Req(50), Req(51)},
                       extArc, checkCircle); }},
    {L"ATTDEF", true, [](const wchar_t* n) {
         return entity(n, concat(textItems(), {M(L"AcDbAttributeDefinition"),
                                               F(280), Req(3), Req(2), FI(70, 0), F(73), F(74)}),
                       extText, checkText); }},
    {L"ATTRIB", true, [](const wchar_t* n) {
         return entity(n, concat(textItems(), {M(L"AcDbAttribute"), F(280), Req(2), FI(70, 0), F(73), F(74)}),
                       extText, checkText); }},
    {L"BLOCK", true, [](const wchar_t* n) {
         // BLOCK and ENDBLK have no extents function, so getExtents returns false for them.
         // extInsert reads BLOCK's group 10 as the base point.
         return entity(n, {M(L"AcDbBlockBegin"), Req(2), FI(70, 0), FP(10, 0, 0, 0), F(3), F(1)}, nullptr); }},
    {L"BLOCK_RECORD", false, [](const wchar_t* n) {
         return object(n, {M(L"AcDbSymbolTableRecord"), M(L"AcDbBlockTableRecord"), Req(2), F(340),
                           F(70), F(280), F(281)}); }},
    {L"CIRCLE", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbCircle"), F(39), Req(10), Req(40), F(210)}, extCircle, checkCircle); }},
    {L"DICTIONARY", false, [](const wchar_t* n) { return object(n, {M(L"AcDbDictionary"), F(280), F(281)}); }},
    {L"DIMENSION", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbDimension"), F(280), F(2), Req(10), F(11), F(12), FI(70, 0), F(71),
                           F(72), F(41), F(42), F(1), F(53), F(51), F(210), FT(3, L"Standard"),
                           Special(kDimensionMarker), F(13), F(14), F(15), F(16), F(40), F(50),
                           F(52)}, extDimension); }},
    {L"DIMSTYLE", false, [](const wchar_t* n) { return record(n, L"AcDbDimStyleTableRecord", {}); }},
    {L"ELLIPSE", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbEllipse"), Req(10), Req(11), FP(210, 0, 0, 1), Req(40), FR(41, 0.0),
                           FR(42, 2 * M_PI)}, extEllipse, checkEllipse); }},
    {L"ENDBLK", true, [](const wchar_t* n) { return entity(n, {M(L"AcDbBlockEnd")}, nullptr); }},
    {L"GROUP", false, [](const wchar_t* n) {
         // Every group 340 joins the one run, in arrival order.
         return object(n, {M(L"AcDbGroup"), FT(300, L""), FI(70, 0), FI(71, 1), Run({340})}); }},
    {L"HATCH", true, [](const wchar_t* n) {
         Schema s = entity(n, {M(L"AcDbHatch"), FP(10, 0, 0, 0), FP(210, 0, 0, 1), Req(2), FI(70, 0), FI(71, 0),
                               Tail(91, kRequired)}, extHatch);
         // With flatTail set, every point in the tail from group 91 onward is stored in two
         // dimensions.
         s.flatTail = true;
         return s; }},
    {L"INSERT", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbBlockReference"), F(66), Req(2), Req(10), F(41), F(42), F(43), F(50),
                           F(70), F(71), F(44), F(45), F(210)}, extInsert, checkInsert); }},
    {L"LAYER", false, [](const wchar_t* n) {
         return record(n, L"AcDbLayerTableRecord",
                       {FI(62, 7), FT(6, L"Continuous"), F(290), FI(370, -3), F(390), F(347)}); }},
    {L"LEADER", true, [](const wchar_t* n) {
         // Count(76, 10) writes the number of group 10 tags in the required run; an incoming 76 is
         // dropped.
         return entity(n, {M(L"AcDbLeader"), FT(3, L"Standard"), FI(71, 1), FI(72, 0), FI(73, 3), F(74),
                           F(75), F(40), F(41), Count(76, 10), Run({10}, kRequired), F(77), F(340),
                           F(210), F(211), F(212), F(213)}, extLeader); }},
    {L"LINE", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbLine"), F(39), Req(10), Req(11), F(210)}, extLine); }},
    {L"LTYPE", false, [](const wchar_t* n) {
         return record(n, L"AcDbLinetypeTableRecord",
                       {FT(3, L""), FI(72, 65), Count(73, 49), FR(40, 0.0),
                        Run({49, 74, 75, 340, 46, 50, 44, 45, 9})}); }},
    {L"LWPOLYLINE", true, [](const wchar_t* n) {
         // Vertices (group 10) are stored in two dimensions, and group 90 is written as the number
         // of group 10 tags in the run.
         return flat(entity(n, {M(L"AcDbPolyline"), Count(90, 10), FI(70, 0), F(43), F(38), F(39),
                                Run({10, 40, 41, 42, 91}, kRequired), F(210)}, extLwPolyline),
                     {10}); }},
    {L"MTEXT", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbMText"), Req(10), FR(40, 2.5), F(41), F(46), FI(71, 1), FI(72, 1),
                           Run({3}), Req(1), FT(7, L"Standard"), F(210), F(11), F(42), F(43), F(50),
                           F(73), F(44), F(90), F(63), F(45), F(441)}, extMText, checkText); }},
    {L"POINT", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbPoint"), Req(10), F(39), F(210), F(50)}, extPoint); }},
    {L"POLYLINE", true, [](const wchar_t* n) {
         // There is no fixed marker: the Special item writes one chosen from group 70 when the
         // object is written, and group 66 is written as 1 when absent.
         return entity(n, {Special(kPolylineMarker), FI(66, 1), FP(10, 0, 0, 0), F(39), FI(70, 0), F(40),
                           F(41), F(71), F(72), F(73), F(74), F(75), F(210)}, extPolyline); }},
    {L"RAY", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbRay"), Req(10), Req(11)}, extUnbounded, checkXline); }},
    {L"SEQEND", true, [](const wchar_t* n) { return entity(n, {}, nullptr); }},
    {L"SOLID", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbTrace"), Req(10), Req(11), Req(12), F(13), F(39), F(210)}, extCorners); }},
    {L"SPLINE", true, [](const wchar_t* n) {
         // Groups 72, 73 and 74 are counted from runs 40, 10 and 11; run 41 has no count.
         return entity(n, {M(L"AcDbSpline"), F(210), FI(70, 8), FI(71, 3), Count(72, 40), Count(73, 10),
                           Count(74, 11), F(42), F(43), F(44), F(12), F(13), Run({40}), Run({41}),
                           Run({10}), Run({11})}, extSpline, checkSpline); }},
    {L"STYLE", false, [](const wchar_t* n) {
         return record(n, L"AcDbTextStyleTableRecord",
                       {FR(40, 0.0), FR(41, 1.0), FR(50, 0.0), FI(71, 0), FR(42, 2.5), FT(3, L"txt"),
                        FT(4, L"")}); }},
    {L"TEXT", true, [](const wchar_t* n) {
         return entity(n, concat(textItems(), {M(L"AcDbText"), F(73)}), extText, checkText); }},
    {L"TRACE", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbTrace"), Req(10), Req(11), Req(12), F(13), F(39), F(210)}, extCorners); }},
    {L"UCS", false, [](const wchar_t* n) {
         return record(n, L"AcDbUCSTableRecord", {FP(10, 0, 0, 0), FP(11, 1, 0, 0), FP(12, 0, 1, 0)}); }},
    {L"VERTEX", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbVertex"), Special(kVertexMarker), Req(10), F(40), F(41), F(42), FI(70, 0),
                           F(50), F(71), F(72), F(73), F(74), F(91)}, extVertex); }},
    {L"VIEW", false, [](const wchar_t* n) {
         return flat(record(n, L"AcDbViewTableRecord",
                            {FR(40, 1.0), FP(10, 0, 0, 0), FR(41, 1.0), FP(11, 0, 0, 1), FP(12, 0, 0, 0),
                             FR(42, 50.0), FR(43, 0.0), FR(44, 0.0), FR(50, 0.0), FI(71, 0)}),
                     {10}); }},
    {L"VIEWPORT", true, [](const wchar_t* n) {
         return flat(entity(n, {M(L"AcDbViewport"), Req(10), Req(40), Req(41), F(68), F(69), F(12), F(13),
                                F(14), F(15), F(16), F(17), F(42), F(43), F(44), F(45), F(50), F(51),
                                F(72), F(90), F(1), F(281), F(71), F(74)}, extViewport),
                     {12, 13, 14, 15}); }},
    {L"VPORT", false, [](const wchar_t* n) {
         return flat(record(n, L"AcDbViewportTableRecord",
                            {FP(10, 0, 0, 0), FP(11, 1, 1, 0), FP(12, 210, 148.5, 0), FP(13, 0, 0, 0),
                             FP(14, 10, 10, 0), FP(15, 10, 10, 0), FP(16, 0, 0, 1), FP(17, 0, 0, 0),
                             FR(40, 297.0), FR(41, 1.4142), FR(42, 50.0), FR(43, 0.0), FR(44, 0.0),
                             FR(50, 0.0), FR(51, 0.0)}),
                     {10, 11, 12, 13, 14, 15}); }},
    {L"XLINE", true, [](const wchar_t* n) {
         return entity(n, {M(L"AcDbXline"), Req(10), Req(11)}, extUnbounded, checkXline); }},
    {L"XRECORD", false, [](const wchar_t* n) { return object(n, {M(L"AcDbXrecord"), FI(280, 1)}); }},
};
constexpr size_t kSchemaCount = std::size(kSchemas);

// static_assert below relies on this, and entryFor's binary search needs that order.
constexpr bool namesAscending() {
    for (size_t i = 1; i < kSchemaCount; ++i)
        if (!nameLess(kSchemas[i - 1].name, kSchemas[i].name)) return false;
    return true;
}
static_assert(namesAscending(), "the type tables must stay sorted by name");

// The catalogue's entry for a type name, or null.
const SchemaEntry* entryFor(std::wstring_view name) {
    // lower_bound returns the first entry not less than the name, so only an exact name match
    // counts as found.
    const auto it = std::lower_bound(std::begin(kSchemas), std::end(kSchemas), name,
                                     [](const SchemaEntry& e, std::wstring_view n) { return nameLess(e.name, n); });
    return it != std::end(kSchemas) && it->name == name ? it : nullptr;
}

// Indexes a new table's items by group code (the first item of a code wins).
Schema* finish(Schema s) {
    // Fields, every run code and count codes are indexed by code. Marker and Special items are not
    // indexed. The tail is recorded only in tailItem, which is why run() checks it separately.
    std::vector<std::pair<int, int>> codes;
    codes.reserve(s.items.size());
    for (size_t i = 0; i < s.items.size(); ++i) {
        const Item& it = s.items[i];
        if (it.kind == ItemKind::Field) codes.emplace_back(it.code, static_cast<int>(i));
        if (it.kind == ItemKind::Run)
            for (int c : it.runCodes) codes.emplace_back(c, static_cast<int>(i));
        if (it.kind == ItemKind::Tail) s.tailItem = static_cast<int>(i);
        if (it.kind == ItemKind::Count) codes.emplace_back(it.def.code, static_cast<int>(i));
    }
    s.itemOfCode.assign(codes);
    return new Schema(std::move(s));
}

// The tables made so far, by catalogue index. Never destroyed: objects may
// be released during process exit. Made under the lock, read without it.
std::atomic<const Schema*> g_made[kSchemaCount];
// One mutex guards the making of every table; reads go through g_made alone.
std::mutex g_making;

// Entity types kept as read (no table), sorted by name (checked at compile
// time) and found by binary search.
constexpr std::wstring_view kOtherEntities[] = {
    L"3DSOLID", L"ACAD_TABLE", L"ARC_DIMENSION", L"BODY", L"DGNUNDERLAY", L"DWFUNDERLAY", L"HELIX", L"IMAGE",
    L"LIGHT", L"MESH", L"MLEADER", L"MLINE", L"MULTILEADER", L"OLE2FRAME", L"OLEFRAME", L"PDFUNDERLAY",
    L"REGION", L"SECTION", L"SHAPE", L"SURFACE", L"TABLE_ENTITY", L"TOLERANCE", L"UNDERLAY", L"WIPEOUT"};

// static_assert below relies on this, and isOtherEntity's binary search needs that order.
constexpr bool otherEntitiesAscending() {
    for (size_t i = 1; i < std::size(kOtherEntities); ++i)
        if (!nameLess(kOtherEntities[i - 1], kOtherEntities[i])) return false;
    return true;
}
static_assert(otherEntitiesAscending(), "the other entity types must stay sorted by name");

// Marker texts a special item writes for the object's current flags.
std::vector<const wchar_t*> specialMarkers(const GenObject& o, int which) {
    // The flags come from group 70 through field(), so an absent group reads as 0 when the table
    // gives it a default.
    const int64_t f = o.integer(70);
    switch (which) {
    case kPolylineMarker:
        if (f & 8) return {L"AcDb3dPolyline"};
        if (f & 16) return {L"AcDbPolygonMesh"};
        if (f & 64) return {L"AcDbPolyFaceMesh"};
        return {L"AcDb2dPolyline"};
    case kVertexMarker:
        // Bit 128 is tested first: with bit 64 clear it selects the face record, and with bit 64
        // set it selects the polyface vertex.
        if ((f & 128) && !(f & 64)) return {L"AcDbFaceRecord"};
        if (f & 128) return {L"AcDbPolyFaceMeshVertex"};
        if (f & 64) return {L"AcDbPolygonMeshVertex"};
        if (f & 32) return {L"AcDb3dPolylineVertex"};
        return {L"AcDb2dVertex"};
    case kDimensionMarker:
        // The low three bits choose the subclass. Type 0 writes two markers, and types 6 and 7
        // both write the ordinate one.
        switch (f & 7) {
        case 0: return {L"AcDbAlignedDimension", L"AcDbRotatedDimension"};
        case 1: return {L"AcDbAlignedDimension"};
        case 2: return {L"AcDb2LineAngularDimension"};
        case 3: return {L"AcDbDiametricDimension"};
        case 4: return {L"AcDbRadialDimension"};
        case 5: return {L"AcDb3PointAngularDimension"};
        default: return {L"AcDbOrdinateDimension"};
        }
    }
    // An unknown `which` writes no marker.
    return {};
}

// Tags that are neither real nor point always pass.
bool tagFinite(const JdDbTag& t) {
    if (t.slot == JdRbSlot::Real) return std::isfinite(t.real);
    if (t.slot == JdRbSlot::Point) return std::isfinite(t.point[0]) && std::isfinite(t.point[1]) && std::isfinite(t.point[2]);
    return true;
}

bool parseHandleText(const std::wstring& s, uint64_t& h) { return jddbParseHandle(s.c_str(), h); }

// The table of a catalogue entry, made on first need.
const Schema* schemaOf(const SchemaEntry* e) {
    // The entry's position in kSchemas picks its slot. The acquire load skips the lock once the
    // table is published. The second load can be relaxed because the mutex orders it after any
    // earlier store, and the release store makes the finished table visible to later acquire
    // loads, so each table is made at most once.
    std::atomic<const Schema*>& slot = g_made[e - kSchemas];
    if (const Schema* s = slot.load(std::memory_order_acquire)) return s;
    std::lock_guard<std::mutex> lock(g_making);
    if (const Schema* s = slot.load(std::memory_order_relaxed)) return s;
    const Schema* s = finish(e->make(e->name.data()));
    slot.store(s, std::memory_order_release);
    return s;
}

bool isOtherEntity(const std::wstring& dxfName) {
    // The exact-match test after lower_bound rejects names that only sort nearby.
    const std::wstring_view name(dxfName);
    const auto it = std::lower_bound(std::begin(kOtherEntities), std::end(kOtherEntities), name, nameLess);
    return it != std::end(kOtherEntities) && *it == name;
}

}  // namespace

// Both unknown types and the other entity types give null.
const Schema* schemaFor(const std::wstring& dxfName) {
    const SchemaEntry* e = entryFor(dxfName);
    return e ? schemaOf(e) : nullptr;
}

// Catalogue types answer from their entity flag, so LAYER gives false. Names outside the catalogue
// are known only if they are listed among the other entity types.
bool isKnownEntityType(const std::wstring& dxfName) {
    if (const SchemaEntry* e = entryFor(dxfName)) return e->entity;
    return isOtherEntity(dxfName);
}

// One search serves both answers. knownEntity is set on every path.
const Schema* schemaFor(const std::wstring& dxfName, bool& knownEntity) {
    const SchemaEntry* e = entryFor(dxfName);
    if (!e) {
        knownEntity = isOtherEntity(dxfName);
        return nullptr;
    }
    knownEntity = e->entity;
    return schemaOf(e);
}

JdGePoint3d ocsToWcs(const JdGePoint3d& p, const JdGePoint3d& nIn) {
    double len = std::sqrt(nIn.x * nIn.x + nIn.y * nIn.y + nIn.z * nIn.z);
    // !(len > 0) also catches a NaN length, so the point comes back unchanged for such a normal,
    // for a zero normal, or for one along +Z.
    if (!(len > 0) || (std::fabs(nIn.x) < 1e-12 && std::fabs(nIn.y) < 1e-12 && nIn.z > 0)) return p;
    const JdGePoint3d n{nIn.x / len, nIn.y / len, nIn.z / len};
    // The arbitrary axis rule: X is W x N near the poles, else Z x N.
    JdGePoint3d ax;
    // For N = (0,0,-1) this gives ax = (-1,0,0) and ay = (0,1,0), so the point (1,2,3) maps to
    // (-1,2,-3).
    if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ax = {n.z, 0, -n.x};         // (0,1,0) x N
    else ax = {-n.y, n.x, 0};                                                               // (0,0,1) x N
    len = std::sqrt(ax.x * ax.x + ax.y * ax.y + ax.z * ax.z);
    ax = {ax.x / len, ax.y / len, ax.z / len};
    const JdGePoint3d ay{n.y * ax.z - n.z * ax.y, n.z * ax.x - n.x * ax.z, n.x * ax.y - n.y * ax.x};
    // The result is p.x·ax + p.y·ay + p.z·N.
    return {p.x * ax.x + p.y * ay.x + p.z * n.x, p.x * ax.y + p.y * ay.y + p.z * n.y,
            p.x * ax.z + p.y * ay.z + p.z * n.z};
}

// --- the object ---------------------------------------------------------------------

GenObject::GenObject(std::wstring dxfName, const Schema* schema, bool entity)
    : JdDbObject(dxfName), m_schema(schema), m_entity(entity) {
}

// The body's tag wins. An unset defaulted item returns its def, while an unset optional or
// required item returns null. Codes that map to runs, counts or nothing also return null.
const JdDbTag* GenObject::field(int code) const {
    if (!m_schema) return nullptr;
    const int item = m_schema->itemOfCode.find(code);
    if (item < 0 || m_schema->items[item].kind != ItemKind::Field) return nullptr;
    if (const JdDbTag* t = m_body.fieldAt(item)) return t;
    return (m_schema->items[item].flags & (kOptional | kRequired)) ? nullptr : &m_schema->items[item].def;
}
// The fallback applies only when field() returns null; an unset defaulted field yields its def
// value instead.
double GenObject::real(int code, double fallback) const { const JdDbTag* t = field(code); return t ? t->real : fallback; }
int64_t GenObject::integer(int code, int64_t fallback) const { const JdDbTag* t = field(code); return t ? t->integer : fallback; }
std::wstring GenObject::text(int code) const { const JdDbTag* t = field(code); return t ? t->text : std::wstring(); }
JdGePoint3d GenObject::point(int code, JdGePoint3d fallback) const {
    const JdDbTag* t = field(code);
    return t ? toPoint(*t) : fallback;
}
// The tail is checked first because itemOfCode never holds it, and only the tail's first code (91
// for HATCH) reaches it.
const JdDbTags* GenObject::run(int code) const {
    if (!m_schema) return nullptr;
    if (m_schema->tailItem >= 0 && m_schema->items[m_schema->tailItem].code == code)
        return m_body.runAt(m_schema->tailItem);
    const int item = m_schema->itemOfCode.find(code);
    if (item < 0 || m_schema->items[item].kind != ItemKind::Run) return nullptr;
    return m_body.runAt(item);
}
// Codes that are not plain fields are ignored. Unlike parse, the slot is not compared.
void GenObject::setField(const JdDbTag& tag) {
    if (!m_schema) return;
    const int item = m_schema->itemOfCode.find(tag.code);
    if (item < 0 || m_schema->items[item].kind != ItemKind::Field) return;
    m_body.setFieldAt(item, tag);
}

// Results go into body and header and the object is left unchanged. Modify starts from the current
// body; every other mode starts empty. It returns false on a non-finite value, unparsable handle
// text, extended data that breaks the rules below, or a field whose slot does not match.
bool GenObject::parse(const JdDbTags& tags, ApplyMode mode, Body& body, Header& header) const {
    if (mode == ApplyMode::Modify) {
        body = m_body;
    } else {
        body = Body{};
    }
    // The first tag of each run clears the old run, so a Modify replaces whole runs rather than
    // adding to them. extrasGiven does the same for extras.
    std::vector<char> runGiven(m_schema ? m_schema->items.size() : 0, 0);
    bool extrasGiven = false, markerSeen = false, inTail = false;
    for (size_t i = 0; i < tags.size(); ++i) {
        JdDbTag flat;
        const JdDbTag* tp = &tags[i];
        // Only Point tags below code 1000 are flattened, so points in extended data keep their z.
        if (m_schema && tp->slot == JdRbSlot::Point && tp->code < 1000 &&
            ((inTail && m_schema->flatTail) ||
             std::find(m_schema->flatCodes.begin(), m_schema->flatCodes.end(), tp->code) != m_schema->flatCodes.end())) {
            flat = *tp;
            flat.point[2] = 0.0;
            flat.dims = 2;
            tp = &flat;
        }
        const JdDbTag& t = *tp;
        if (!tagFinite(t)) return false;
        // These negative codes are skipped.
        if (t.code == -1 || t.code == -2 || t.code == -4 || t.code == -5) continue;
        // Group 0 only sets the header's type name.
        if (t.code == 0) { header.type = t.text; continue; }
        // Extended data: after a -3 record in data lists; a drawing file
        // starts it with the first 1001 group.
        if (t.code == -3 || t.code == 1001) {
            header.xdataGiven = true;
            // After a -3 the loop starts past it; a 1001 starts at itself. Every later tag must be
            // a 1001 or belong to an open application with code 1000 or more, and the outer loop
            // ends after this.
            for (i += t.code == -3 ? 1 : 0; i < tags.size(); ++i) {
                if (tags[i].code == 1001) header.xdata.push_back({tags[i].text, {}});
                else if (header.xdata.empty() || tags[i].code < 1000) return false;
                else header.xdata.back().items.push_back(tags[i]);
            }
            break;
        }
        // Group 5 of a dimension style names a block (its handle is 105).
        const bool styleBlock = t.code == 5 && dxfName() == L"DIMSTYLE";
        // Group 105 counts as the handle only before the first marker. Outside Load the handle
        // text is skipped without being parsed.
        if (((t.code == 5 && !styleBlock) || (t.code == 105 && !markerSeen)) && !inTail) {
            if (mode == ApplyMode::Load && !parseHandleText(t.text, header.handle)) return false;
            continue;
        }
        if (t.code == 102 && !inTail && (t.text == L"{ACAD_REACTORS" || t.text == L"{ACAD_XDICTIONARY")) {
            const bool reactors = t.text == L"{ACAD_REACTORS";
            (reactors ? header.reactorsGiven : header.extDictGiven) = true;
            // Every tag up to the closing 102 must parse as a handle; for the extension dictionary
            // the last one wins. The loop stops on the closing 102, and continue then steps past
            // it.
            for (++i; i < tags.size() && !(tags[i].code == 102); ++i) {
                uint64_t h = 0;
                if (!parseHandleText(tags[i].text, h)) return false;
                if (reactors) header.reactors.push_back(h);
                else header.extDict = h;
            }
            continue;
        }
        // Group 330 is the owner only before the first marker; later it is body data.
        if (t.code == 330 && !markerSeen && !inTail) {
            header.ownerGiven = true;
            if (!parseHandleText(t.text, header.owner)) return false;
            continue;
        }
        if (t.code == 100) markerSeen = true;
        // Without a table every remaining tag, markers included, goes to extras in arrival order.
        if (!m_schema) {
            if (!extrasGiven) { body.extras.clear(); extrasGiven = true; }
            body.extras.push_back(t);
            continue;
        }
        // Markers are written from the table on output, so incoming ones are dropped outside the
        // tail.
        if (t.code == 100 && !inTail) continue;
        const int tail = m_schema->tailItem;
        // The tail run is cleared once, at its first tag. From then on every tag lands in it,
        // including codes that would otherwise be fields.
        if (!inTail && tail >= 0 && t.code == m_schema->items[tail].code) {
            inTail = true;
            body.clearRun(tail);
        }
        if (inTail) { body.runFor(tail).push_back(t); continue; }
        const int idx = m_schema->itemOfCode.find(t.code);
        // Codes the table does not know are kept in extras and written after the body.
        if (idx < 0) {
            if (!extrasGiven) { body.extras.clear(); extrasGiven = true; }
            body.extras.push_back(t);
            continue;
        }
        if (m_schema->items[idx].kind == ItemKind::Count) continue;   // derived from the run
        if (m_schema->items[idx].kind == ItemKind::Run) {
            if (!runGiven[idx]) { body.clearRun(idx); runGiven[idx] = 1; }
            body.runFor(idx).push_back(t);
        } else {
            // The tag's slot must match the default's slot. A Handle-slot group 5 is let through,
            // which is how DIMSTYLE's block-naming group 5 gets here. A repeated code overwrites
            // the earlier value.
            if (t.slot != m_schema->items[idx].def.slot && !(t.slot == JdRbSlot::Handle && t.code == 5)) return false;
            body.setFieldAt(idx, t);
        }
    }
    return true;
}

// Required fields must be set and required runs or tails must be non-empty; markers and counts are
// never checked. After that the table's check, if any, decides.
bool GenObject::complete(const Body& body) const {
    if (!m_schema) return true;
    for (size_t i = 0; i < m_schema->items.size(); ++i) {
        const Item& it = m_schema->items[i];
        if (!(it.flags & kRequired)) continue;
        const int item = static_cast<int>(i);
        if (it.kind == ItemKind::Field && !body.fieldAt(item)) return false;
        if (it.kind == ItemKind::Run || it.kind == ItemKind::Tail) {
            const JdDbTags* r = body.runAt(item);
            if (!r || r->empty()) return false;
        }
    }
    if (!m_schema->check) return true;
    // Checks read through the accessors: look at `body` through a scratch object.
    GenObject probe(dxfName(), m_schema, m_entity);
    probe.m_body = body;
    return m_schema->check(probe);
}

// Output follows table order, not arrival order. Unset optional and required fields are left out,
// unset defaulted fields write their def, and counts come from the current runs.
void GenObject::appendBody(JdDbTags& out) const {
    if (!m_schema) {
        out.insert(out.end(), m_body.extras.begin(), m_body.extras.end());
        return;
    }
    for (size_t i = 0; i < m_schema->items.size(); ++i) {
        const Item& it = m_schema->items[i];
        switch (it.kind) {
        case ItemKind::Marker: out.push_back(it.def); break;
        case ItemKind::Field:
            if (const JdDbTag* t = m_body.fieldAt(static_cast<int>(i))) out.push_back(*t);
            else if (!(it.flags & (kOptional | kRequired))) out.push_back(it.def);
            break;
        case ItemKind::Run:
        case ItemKind::Tail:
            if (const JdDbTags* r = m_body.runAt(static_cast<int>(i))) out.insert(out.end(), r->begin(), r->end());
            break;
        case ItemKind::Count: {
            int64_t n = 0;
            // Only tags with exactly the counted code are tallied: three LWPOLYLINE vertices, each
            // with groups 40 and 41, make a run of 9 tags and a count of 3.
            if (const JdDbTags* r = run(it.code))
                for (const auto& t : *r) n += t.code == it.code;
            JdDbTag c = it.def;
            c.integer = n;
            out.push_back(c);
            break;
        }
        case ItemKind::Special:
            for (const wchar_t* m : specialMarkers(*this, it.code)) out.push_back(JdDbTag::str(100, m));
            break;
        }
    }
    if (dxfName() == L"DICTIONARY") {
        // The entries come from box(), after the table's items. Group 280 = 1 writes each handle
        // as 360, any other value as 350, and entries that are not alive are skipped.
        const bool hard = integer(280) == 1;
        for (const auto& e : box().entries)
            if (e.alive) {
                out.push_back(JdDbTag::str(3, e.key));
                out.push_back(JdDbTag::handle(hard ? 360 : 350, handleHex(e.handle), JdRbSlot::Name));
            }
    }
    // Extras come last, after any dictionary entries.
    out.insert(out.end(), m_body.extras.begin(), m_body.extras.end());
}

JdDbTags GenObject::getTags() const {
    JdDbTags out;
    out.push_back(JdDbTag::str(0, dxfName()));
    // DIMSTYLE writes its handle as 105, which matches parse's reading of its group 5 as a block
    // name.
    out.push_back(JdDbTag::handle(dxfName() == L"DIMSTYLE" ? 105 : 5, handleHex(m_handle)));
    if (!m_reactors.empty()) {
        out.push_back(JdDbTag::str(102, L"{ACAD_REACTORS"));
        for (uint64_t h : m_reactors) out.push_back(JdDbTag::handle(330, handleHex(h), JdRbSlot::Name));
        out.push_back(JdDbTag::str(102, L"}"));
    }
    if (m_extDict) {
        out.push_back(JdDbTag::str(102, L"{ACAD_XDICTIONARY"));
        out.push_back(JdDbTag::handle(360, handleHex(m_extDict), JdRbSlot::Name));
        out.push_back(JdDbTag::str(102, L"}"));
    }
    // Group 330 is always written. It is "0" when there is no owner or the owner's object cannot
    // be found.
    uint64_t owner = 0;
    if (!m_owner.isNull())
        if (const JdDbObject* o = m_owner.db->object(m_owner)) owner = o->handle();
    out.push_back(JdDbTag::handle(330, handleHex(owner), JdRbSlot::Name));
    appendBody(out);
    if (!m_xdata.empty()) {
        JdDbTag x;
        // A bare -3 tag comes before the extended data, which is the form parse accepts.
        x.code = -3;
        out.push_back(x);
        for (const auto& app : m_xdata) {
            out.push_back(JdDbTag::str(1001, app.app));
            out.insert(out.end(), app.items.begin(), app.items.end());
        }
    }
    return out;
}

// ext is changed only on success; on failure it keeps what it held.
bool GenObject::getExtents(JdDbExtents& ext) const {
    if (!m_schema || !m_schema->extents) return false;
    JdDbExtents e;
    if (!m_schema->extents(*this, e)) return false;
    ext = e;
    return true;
}

}  // namespace jddb
