// SSGET over the current drawing: reading the mode text, walking the
// entities of the current space (or of every space for "X") once, testing
// each against the filter and the mode's geometry, and making the set.
//
// Modes: "X" every main entity of every space; "A" the current space
// without entities on frozen layers; "W"/"C" a window by two corners (wholly
// inside / inside or crossing), "WP"/"CP" the same by a polygon, "F" a fence;
// "P" the previous selection, "L" the last entity, "I" the pick-first set; a
// point alone picks the nearest entity within PICKBOX drawing units (":E":
// every entity within it). Points are in the user coordinate system, as
// every point a program or a user gives; a window's corners span a
// rectangle in that system. "G" asks for a group's name on the host's line
// input and selects its members. Modifiers: ":L" leaves out entities on
// locked layers; ":N" records, for a pick that lands on a block reference,
// the entity inside it and the path to it (SSNAMEX); ":S" ends an
// interactive selection after its first pick or window; ":U" and ":V" ask
// for sub-entity selection at a screen and change nothing here (members are
// always main entities); ":R" allows entities in long transactions, which
// this host does not have, and so changes nothing either. "CL" (a selection
// by object class) is refused: this host's entities are all of the
// drawing's own classes. With no mode word and no point the selection is
// interactive (jdssinteractive.cpp).
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <unordered_map>

#include "jddbdatabase.h"
#include "jdedit.h"
#include "jdgeometry.h"
#include "jdutil.h"
#include "jdhost_internal.h"
#include "jdss.h"
#include "jdssfilter.h"
#include "jdsspool.h"
#include "jdssselect.h"

namespace {

struct Request {
    JdSsQuery query;
    bool single = false;      // :S
    bool interactive = false;
};

// The mode word and modifiers; false for text this host does not take.
bool parseMode(const std::wstring& text, Request& req) {
    std::wstring word;
    JdSsQuery& q = req.query;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = static_cast<wchar_t>(std::towupper(text[i]));
        if (c == L':') {
            if (i + 1 >= text.size()) return false;
            const wchar_t m = static_cast<wchar_t>(std::towupper(text[++i]));
            switch (m) {
            case L'E': q.everyInPickBox = true; break;
            case L'L': q.skipLocked = true; break;
            case L'N': q.nested = true; break;
            case L'S': req.single = true; break;
            case L'U': case L'V': case L'R': break;
            default: return false;
            }
            continue;
        }
        if (c == L'_' || c == L'.' || c == L' ') continue;
        word += c;
    }
    static const std::pair<const wchar_t*, JdSsMode> words[] = {
        {L"X", JdSsMode::X}, {L"A", JdSsMode::A}, {L"W", JdSsMode::Window}, {L"C", JdSsMode::Crossing},
        {L"WP", JdSsMode::WPolygon}, {L"CP", JdSsMode::CPolygon}, {L"F", JdSsMode::Fence},
        {L"P", JdSsMode::Previous}, {L"L", JdSsMode::Last}, {L"I", JdSsMode::Implied}, {L"G", JdSsMode::Group},
    };
    if (word.empty()) {
        q.mode = JdSsMode::Pick;
        req.interactive = true;
        return true;
    }
    for (const auto& [w, m] : words)
        if (word == w) {
            q.mode = m;
            return true;
        }
    return false;
}

std::wstring upper(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

// Frozen (1) and locked (4) flags of layers, looked up once per layer name.
class LayerFlags {
public:
    explicit LayerFlags(const JdDbDatabase& db) : m_db(db) {}
    int of(const JdDbTags& tags) {
        std::wstring name = L"0";
        for (const JdDbTag& t : tags)
            if (t.code == 8) {
                name = t.text;
                break;
            }
        name = upper(name);
        auto it = m_flags.find(name);
        if (it != m_flags.end()) return it->second;
        int flags = 0;
        const JdDbObjectId rec = m_db.tableRecord(L"LAYER", name);
        if (const JdDbObject* o = m_db.object(rec))
            for (const JdDbTag& t : o->getTags())
                if (t.code == 70) flags = static_cast<int>(t.integer);
        return m_flags[name] = flags;
    }

private:
    const JdDbDatabase& m_db;
    std::unordered_map<std::wstring, int> m_flags;
};

int shortVar(const wchar_t* name, int fallback) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal) return fallback;
    if (rb.restype == JdRtShort) return rb.resval.rint;
    if (rb.restype == JdRtLong) return static_cast<int>(rb.resval.rlong);
    if (rb.restype == JdRtString) jdutDelBuffer(rb.resval.rstring);
    return fallback;
}

double pickBox() { return shortVar(L"PICKBOX", 3); }

// Vertices, attributes and sequence ends belong to their parent: selecting
// it selects them.
bool isSubEntity(const JdDbObject& obj) {
    const std::wstring& t = obj.dxfName();
    return t == L"VERTEX" || t == L"ATTRIB" || t == L"SEQEND";
}

// The points of a chain of point records, from user to world coordinates.
bool chainPoints(const resbuf* rb, JdGePolygon& out, std::vector<JdSsPoint>& keep) {
    for (; rb; rb = rb->rbnext) {
        if (rb->restype != JdRtPoint3d && rb->restype != JdRtPoint2d) return false;
        const double p[3] = {rb->resval.rpoint[0], rb->resval.rpoint[1], rb->restype == JdRtPoint3d ? rb->resval.rpoint[2] : 0};
        const JdSsPoint w = jdssUserToWorld(p);
        out.push_back({w.x, w.y});
        keep.push_back(w);
    }
    return true;
}

// --- quick box tests ---

// An axis-aligned box around a shape (arcs by their whole circle, so it may
// be larger than the shape, never smaller) or a polygon.
struct Box2 {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void add(double x, double y, double r = 0) {
        x0 = std::min(x0, x - r); y0 = std::min(y0, y - r);
        x1 = std::max(x1, x + r); y1 = std::max(y1, y + r);
    }
    bool within(const Box2& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
    bool disjoint(const Box2& o) const { return x1 < o.x0 || x0 > o.x1 || y1 < o.y0 || y0 > o.y1; }
};
Box2 boxOf(const JdGeShape& s) {
    Box2 b;
    for (const JdGePrim& p : s) {
        if (p.kind == JdGePrim::Arc) {
            b.add(p.c.x, p.c.y, p.r);
        } else {
            b.add(p.p0.x, p.p0.y);
            if (p.kind == JdGePrim::Segment) b.add(p.p1.x, p.p1.y);
        }
    }
    return b;
}
// The boundary's box, and whether the boundary is that box (a window in a
// user system square to the world).
Box2 boxOf(const JdGePolygon& poly, bool& isBox) {
    Box2 b;
    for (const JdGePoint2d& p : poly) b.add(p.x, p.y);
    isBox = poly.size() == 4;
    for (size_t i = 0; isBox && i < 4; ++i) {
        const JdGePoint2d& a = poly[i];
        const JdGePoint2d& c = poly[(i + 1) % 4];
        isBox = (a.x == c.x || a.y == c.y) && (a.x == b.x0 || a.x == b.x1) && (a.y == b.y0 || a.y == b.y1);
    }
    return b;
}

// --- nested picks ---

// A 3D affine transform: columns x, y, z (images of the axes) and origin.
struct Frame {
    double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, o[3] = {0, 0, 0};
    void apply(const double in[3], double out[3]) const {
        for (int k = 0; k < 3; ++k) out[k] = x[k] * in[0] + y[k] * in[1] + z[k] * in[2] + o[k];
    }
    Frame operator*(const Frame& in) const {
        Frame r;
        auto dir = [&](const double v[3], double out[3]) {
            for (int k = 0; k < 3; ++k) out[k] = x[k] * v[0] + y[k] * v[1] + z[k] * v[2];
        };
        dir(in.x, r.x);
        dir(in.y, r.y);
        dir(in.z, r.z);
        apply(in.o, r.o);
        return r;
    }
    // The point in this frame's own coordinates; false when singular.
    bool invert(const double w[3], double out[3]) const {
        const double d[3] = {w[0] - o[0], w[1] - o[1], w[2] - o[2]};
        const double det = x[0] * (y[1] * z[2] - y[2] * z[1]) - y[0] * (x[1] * z[2] - x[2] * z[1]) + z[0] * (x[1] * y[2] - x[2] * y[1]);
        if (std::fabs(det) < 1e-300) return false;
        // Cramer's rule.
        auto det3 = [](const double a[3], const double b[3], const double c[3]) {
            return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) + c[0] * (a[1] * b[2] - a[2] * b[1]);
        };
        out[0] = det3(d, y, z) / det;
        out[1] = det3(x, d, z) / det;
        out[2] = det3(x, y, d) / det;
        return true;
    }
};

inline const JdDbTag* findTag(const JdDbTags& tags, int code) { return jddbtags::find(tags, code); }
inline double realTag(const JdDbTags& tags, int code, double fallback) { return jddbtags::real(tags, code, fallback); }

// The transform from a block reference's block to its owner's coordinates:
// base point to the origin, scaled, rotated, placed in the reference's
// plane (arbitrary-axis rule) at its insertion point.
bool referenceFrame(const JdDbDatabase& db, const JdDbTags& tags, JdDbObjectId& block, Frame& f) {
    const JdDbTag* name = findTag(tags, 2);
    if (!name) return false;
    block = db.tableRecord(L"BLOCK_RECORD", name->text);
    if (block.isNull()) return false;
    double base[3] = {0, 0, 0};
    if (const JdDbObject* b = db.object(db.blockBegin(block))) {
        const JdDbTags begin = b->getTags();
        if (const JdDbTag* t = findTag(begin, 10))
            for (int k = 0; k < 3; ++k) base[k] = t->point[k];
    }
    double N[3] = {0, 0, 1};
    if (const JdDbTag* n = findTag(tags, 210)) {
        const double len = std::sqrt(n->point[0] * n->point[0] + n->point[1] * n->point[1] + n->point[2] * n->point[2]);
        if (len > 1e-12)
            for (int k = 0; k < 3; ++k) N[k] = n->point[k] / len;
    }
    double ax[3];
    if (std::fabs(N[0]) < 1.0 / 64 && std::fabs(N[1]) < 1.0 / 64) ax[0] = N[2], ax[1] = 0, ax[2] = -N[0];
    else ax[0] = -N[1], ax[1] = N[0], ax[2] = 0;
    const double al = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    for (double& v : ax) v /= al;
    const double ay[3] = {N[1] * ax[2] - N[2] * ax[1], N[2] * ax[0] - N[0] * ax[2], N[0] * ax[1] - N[1] * ax[0]};
    const double sx = realTag(tags, 41, 1), sy = realTag(tags, 42, 1), sz = realTag(tags, 43, 1);
    const double r = realTag(tags, 50, 0) * 3.14159265358979323846 / 180;
    const double c = std::cos(r), s = std::sin(r);
    // In the reference's plane: x' = R S (p - base) + insertion.
    Frame local;
    for (int k = 0; k < 3; ++k) {
        local.x[k] = 0;
        local.y[k] = 0;
        local.z[k] = 0;
    }
    local.x[0] = c * sx; local.x[1] = s * sx;
    local.y[0] = -s * sy; local.y[1] = c * sy;
    local.z[2] = sz;
    double ins[3] = {0, 0, 0};
    if (const JdDbTag* t = findTag(tags, 10))
        for (int k = 0; k < 3; ++k) ins[k] = t->point[k];
    double shifted[3];
    local.apply(base, shifted);
    for (int k = 0; k < 3; ++k) local.o[k] = ins[k] - shifted[k];
    Frame plane;
    for (int k = 0; k < 3; ++k) {
        plane.x[k] = ax[k];
        plane.y[k] = ay[k];
        plane.z[k] = N[k];
        plane.o[k] = 0;
    }
    f = plane * local;
    return true;
}

// Follows a pick at world point `at` into the block reference `ref`: the
// nearest entity of its block (then of that entity's block, when it is a
// reference too), with the transform and the path of references.
std::shared_ptr<JdSsNesting> pickInto(const JdDbDatabase& db, JdDbObjectId ref, const JdSsPoint& at) {
    auto nest = std::make_shared<JdSsNesting>();
    Frame toWorld;
    std::vector<std::array<long, 2>> outerFirst;
    JdDbObjectId cur = ref;
    for (int depth = 0; depth < 16; ++depth) {
        const JdDbObject* obj = db.object(cur);
        if (!obj || obj->dxfName() != L"INSERT") break;
        JdDbObjectId block;
        Frame f;
        if (!referenceFrame(db, obj->getTags(), block, f)) break;
        const Frame inner = toWorld * f;
        const double w[3] = {at.x, at.y, at.z};
        double local[3];
        if (!inner.invert(w, local)) break;
        JdDbObjectId best;
        double bestDistance = 0;
        JdGeShape shape;
        for (JdDbObjectId id : db.blockEntities(block)) {
            const JdDbObject* e = db.object(id);
            if (!e || !e->isEntity() || e->dxfName() == L"ATTDEF") continue;
            if (!jdgeEntityShape(db, id, shape)) continue;
            const double d = jdgeDistance(shape, {local[0], local[1]});
            if (best.isNull() || d <= bestDistance) {
                best = id;
                bestDistance = d;
            }
        }
        if (best.isNull()) break;
        std::array<long, 2> name{};
        db.nameOf(cur, name.data());
        outerFirst.push_back(name);
        toWorld = inner;
        cur = best;
    }
    if (outerFirst.empty()) return nullptr;
    db.nameOf(cur, nest->entity);
    const double* cols[4] = {toWorld.x, toWorld.y, toWorld.z, toWorld.o};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k) nest->matrix[r][k] = cols[r][k];
    nest->containers.assign(outerFirst.rbegin(), outerFirst.rend());
    return nest;
}

// The entities of a group (a GROUP object in the "ACAD_GROUP" dictionary)
// by the group's name; false when there is no such group.
bool groupMembers(const JdDbDatabase& db, const std::wstring& name, std::vector<JdDbObjectId>& out) {
    const JdDbObjectId groups = db.dictionaryEntry(db.namedObjectsDictionary(), L"ACAD_GROUP");
    const JdDbObject* group = db.object(db.dictionaryEntry(groups, name));
    if (!group || group->isErased() || group->dxfName() != L"GROUP") return false;
    for (const JdDbTag& t : group->getTags()) {
        uint64_t handle = 0;
        if (t.code == 340 && jddbParseHandle(t.text.c_str(), handle)) out.push_back(db.idOfHandle(handle));
    }
    return true;
}

}  // namespace

JdDbObjectId jdssCurrentSpace(const JdDbDatabase& db) {
    if (shortVar(L"TILEMODE", 1) != 0 || shortVar(L"CVPORT", 2) != 1) return db.modelSpace();
    resbuf rb{};
    JdDbObjectId space;
    if (jdedGetVar(L"CTAB", &rb) == JdNormal && rb.restype == JdRtString) {
        if (rb.resval.rstring) space = db.layoutBlock(rb.resval.rstring);
        jdutDelBuffer(rb.resval.rstring);
    }
    return space.isNull() || space == db.modelSpace() ? db.paperSpace() : space;
}

JdSsPoint jdssUserToWorld(const double p[3]) {
    resbuf from{}, to{};
    from.restype = JdRtShort;
    from.resval.rint = 1;
    to.restype = JdRtShort;
    to.resval.rint = 0;
    double w[3];
    if (jdedTrans(p, &from, &to, 0, w) != JdNormal) return {p[0], p[1], p[2]};
    return {w[0], w[1], w[2]};
}

void jdssWindow(const double a[3], const double b[3], JdSsQuery& q) {
    const double x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]);
    const double y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
    q.poly.clear();
    q.boundary.clear();
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
        const double corner[3] = {x, y, a[2]};
        const JdSsPoint w = jdssUserToWorld(corner);
        q.poly.push_back({w.x, w.y});
        q.boundary.push_back(w);
    }
}

void jdssRun(JdDbDatabase& db, const JdSsFilter& filter, const JdSsQuery& q, JdSsSet& chosen) {
    const JdSsMode mode = q.mode;
    LayerFlags layers(db);
    const JdDbObjectId space = jdssCurrentSpace(db);
    int method = 0;
    switch (mode) {
    case JdSsMode::Window: case JdSsMode::WPolygon: method = 2; break;
    case JdSsMode::Crossing: case JdSsMode::CPolygon: method = 3; break;
    case JdSsMode::Fence: method = 4; break;
    case JdSsMode::Pick: method = 1; break;
    default: break;
    }
    const JdGePoint2d pick{q.pick.x, q.pick.y};
    bool boundsIsBox = false;
    const Box2 bounds = boxOf(q.poly, boundsIsBox);
    // The boundary's box widened by more than the geometry's tolerance, for
    // the test that rejects shapes far from it.
    Box2 near = bounds;
    {
        const double size = std::max({1.0, std::fabs(bounds.x0), std::fabs(bounds.x1), std::fabs(bounds.y0), std::fabs(bounds.y1)});
        near.add(near.x0, near.y0, 1e-6 * size);
        near.add(near.x1, near.y1, 1e-6 * size);
    }
    const double aperture = pickBox();
    double bestDistance = aperture;
    JdSsMember best;
    JdDbObjectId bestId;
    JdGeShape shape;
    // One list of groups, refilled per entity; the type's own groups are
    // enough unless the filter tests others.
    JdDbTags tags;
    const bool fullTags = filter.needsHeader();

    // Tests one entity; every mode calls it once per candidate.
    auto consider = [&](JdDbObjectId id) {
        const JdDbObject* obj = db.object(id);
        if (!obj || obj->isErased() || !obj->isEntity() || isSubEntity(*obj)) return;
        if (fullTags) {
            tags = obj->getTags();
        } else {
            tags.clear();
            obj->appendDataTags(tags);
        }
        const int flags = (q.skipLocked || mode == JdSsMode::A) ? layers.of(tags) : 0;
        if (q.skipLocked && (flags & 4)) return;
        if (mode == JdSsMode::A && (flags & 1)) return;
        if (!filter.matches(db, *obj, tags)) return;
        JdSsMember m;
        db.nameOf(id, m.name);
        m.method = method;
        // A shape whose box misses the boundary's box is neither inside nor
        // crossing; one whose box lies in a window is inside it.
        switch (mode) {
        case JdSsMode::Window:
        case JdSsMode::WPolygon: {
            if (!jdgeEntityShape(db, id, tags, shape)) return;
            const Box2 b = boxOf(shape);
            if (b.disjoint(near)) return;
            if (!(boundsIsBox && b.within(bounds)) && !jdgeShapeInside(shape, q.poly)) return;
            break;
        }
        case JdSsMode::Crossing:
        case JdSsMode::CPolygon: {
            if (!jdgeEntityShape(db, id, tags, shape)) return;
            const Box2 b = boxOf(shape);
            if (b.disjoint(near)) return;
            if (!(boundsIsBox && b.within(bounds)) && !jdgeShapeCrosses(shape, q.poly)) return;
            break;
        }
        case JdSsMode::Fence:
            if (!jdgeEntityShape(db, id, tags, shape) || boxOf(shape).disjoint(near) ||
                !jdgeShapeMeetsFence(shape, q.poly))
                return;
            break;
        case JdSsMode::Pick: {
            if (!jdgeEntityShape(db, id, tags, shape)) return;
            const double d = jdgeDistance(shape, pick);
            if (q.everyInPickBox) {
                if (d <= aperture) {
                    m.pick = std::make_shared<const JdSsPick>(JdSsPick{q.pick, q.nested ? pickInto(db, id, q.pick) : nullptr});
                    chosen.add(m);
                }
            } else if (d <= bestDistance) {
                // Ties go to the entity drawn last: it is the one on top.
                bestDistance = d;
                best = m;
                bestId = id;
            }
            return;
        }
        default: break;
        }
        chosen.add(m);
    };

    switch (mode) {
    case JdSsMode::X:
        for (JdDbObjectId id = db.firstEntity(); !id.isNull(); id = db.nextEntity(id)) consider(id);
        break;
    case JdSsMode::Last: {
        const JdDbObjectId last = db.lastEntity();
        const JdDbObject* obj = db.object(last);
        if (obj && obj->ownerId() == space) consider(last);
        break;
    }
    case JdSsMode::Previous:
    case JdSsMode::Implied: {
        const JdSsSet& from = mode == JdSsMode::Previous ? jdssPrevious() : jdssPickFirst();
        from.forEach([&](const JdSsMember& m) {
            const JdDbObjectId id = JdDbDatabase::idOfName(m.name);
            if (id.db == &db) consider(id);
        });
        break;
    }
    case JdSsMode::Group: {
        std::vector<JdDbObjectId> members;
        if (groupMembers(db, q.group, members))
            for (JdDbObjectId id : members) consider(id);
        break;
    }
    default:
        for (JdDbObjectId id : db.blockEntities(space)) consider(id);
        break;
    }
    if (!bestId.isNull()) {
        best.pick = std::make_shared<const JdSsPick>(JdSsPick{q.pick, q.nested ? pickInto(db, bestId, q.pick) : nullptr});
        chosen.add(best);
    }
}

int jdedSSGet(const wchar_t* mode, const void* pt1, const void* pt2, const resbuf* filterChain, jds_name ss) {
    if (!ss) return JdError;
    ss[0] = ss[1] = 0;
    Request req;
    if (!parseMode(mode ? mode : L"", req)) return JdRejected;
    JdSsQuery& q = req.query;

    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db) return JdError;
    JdSsFilter filter;
    if (!filter.compile(filterChain)) return JdError;

    JdSsSet chosen;
    if (req.interactive && !pt1) {
        const int status = jdssInteractive(*db, filter, q, req.single, chosen);
        if (status != JdNormal) return status;
    } else {
        switch (q.mode) {
        case JdSsMode::Window:
        case JdSsMode::Crossing:
            if (!pt1 || !pt2) return JdError;
            jdssWindow(static_cast<const double*>(pt1), static_cast<const double*>(pt2), q);
            break;
        case JdSsMode::WPolygon:
        case JdSsMode::CPolygon:
        case JdSsMode::Fence:
            if (!chainPoints(static_cast<const resbuf*>(pt1), q.poly, q.boundary)) return JdError;
            if (q.poly.size() < (q.mode == JdSsMode::Fence ? 2u : 3u)) return JdError;
            break;
        case JdSsMode::Pick:
            if (!pt1) return JdCancel;
            q.pick = jdssUserToWorld(static_cast<const double*>(pt1));
            break;
        case JdSsMode::Group: {
            // The group's name is asked for, as at a selection prompt.
            std::wstring line;
            if (!jdhost::readLine(L"\nEnter group name: ", line) || line == L"^C") return JdCancel;
            while (!line.empty() && (line.back() == L' ' || line.back() == L'\r')) line.pop_back();
            q.group = line;
            break;
        }
        default: break;
        }
        jdssRun(*db, filter, q, chosen);
    }
    if (chosen.size() == 0) return JdError;

    if (chosen.boundary.empty()) {
        bool bounded = false;
        chosen.forEach([&](const JdSsMember& m) { bounded = bounded || m.method >= 2; });
        if (bounded) chosen.boundary = q.boundary;
    }
    jdssPrevious() = chosen;
    *jdssCreate(ss) = std::move(chosen);
    return JdNormal;
}
