// SSGET over the current drawing: reading the mode text, walking the
// entities of the current space (or of every space for "X") once, testing
// each against the filter and the mode's geometry, and making the set.
//
// Modes: "X" every main entity of every space; "A" the current space
// without entities on frozen layers; "W"/"C" a window by two corners (wholly
// inside / inside or crossing), "WP"/"CP" the same by a polygon, "F" a fence;
// "P" the previous selection, "L" the last entity, "I" the pick-first set; a
// point alone picks the nearest entity within PICKBOX drawing units (":E":
// every entity within it). Modifiers: ":L" leaves out entities on locked
// layers; ":S", ":N", ":U", ":V" ask for single, nested and sub-entity
// selection at a screen and change nothing here (a programmatic mode
// already selects once, and members are always main entities); ":R" allows
// entities in long transactions, which this host does not have. "G" (a
// group by a typed name) and "CL" (a class) need input this host cannot
// ask for and are refused; with no mode and no point the selection would be
// interactive, and without a screen it is a cancel.
#include <cmath>
#include <cwctype>
#include <string>
#include <unordered_map>

#include "jddbdatabase.h"
#include "jdedit.h"
#include "jdgeometry.h"
#include "jdss.h"
#include "jdssfilter.h"
#include "jdsspool.h"

namespace {

enum class Mode { Pick, X, A, Window, Crossing, WPolygon, CPolygon, Fence, Previous, Last, Implied };

struct Request {
    Mode mode = Mode::Pick;
    bool everyInPickBox = false;  // :E
    bool skipLocked = false;      // :L
};

// The mode word and modifiers; false for text this host does not take.
bool parseMode(const std::wstring& text, Request& req, bool& interactive) {
    std::wstring word;
    interactive = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = static_cast<wchar_t>(std::towupper(text[i]));
        if (c == L':') {
            if (i + 1 >= text.size()) return false;
            const wchar_t m = static_cast<wchar_t>(std::towupper(text[++i]));
            switch (m) {
            case L'E': req.everyInPickBox = true; break;
            case L'L': req.skipLocked = true; break;
            case L'S': case L'N': case L'U': case L'V': case L'R': break;
            default: return false;
            }
            continue;
        }
        if (c == L'_' || c == L'.' || c == L' ') continue;
        word += c;
    }
    static const std::pair<const wchar_t*, Mode> words[] = {
        {L"X", Mode::X}, {L"A", Mode::A}, {L"W", Mode::Window}, {L"C", Mode::Crossing},
        {L"WP", Mode::WPolygon}, {L"CP", Mode::CPolygon}, {L"F", Mode::Fence}, {L"P", Mode::Previous},
        {L"L", Mode::Last}, {L"I", Mode::Implied},
    };
    if (word.empty()) {
        req.mode = Mode::Pick;
        interactive = true;
        return true;
    }
    for (const auto& [w, m] : words)
        if (word == w) {
            req.mode = m;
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

bool inModelSpace() {
    resbuf rb{};
    if (jdedGetVar(L"CTAB", &rb) != JdNormal || rb.restype != JdRtString) return true;
    const std::wstring tab = rb.resval.rstring ? upper(rb.resval.rstring) : L"MODEL";
    jdutDelBuffer(rb.resval.rstring);
    return tab == L"MODEL";
}

double pickBox() {
    resbuf rb{};
    if (jdedGetVar(L"PICKBOX", &rb) != JdNormal) return 3.0;
    return rb.restype == JdRtShort ? rb.resval.rint : rb.restype == JdRtLong ? rb.resval.rlong : 3.0;
}

// Vertices, attributes and sequence ends belong to their parent: selecting
// it selects them.
bool isSubEntity(const JdDbObject& obj) {
    const std::wstring& t = obj.dxfName();
    return t == L"VERTEX" || t == L"ATTRIB" || t == L"SEQEND";
}

JdGePoint2d p2(const double* p) { return {p[0], p[1]}; }

// The points of a chain of point records.
bool chainPoints(const resbuf* rb, JdGePolygon& out, std::vector<JdSsPoint>& keep) {
    for (; rb; rb = rb->rbnext) {
        if (rb->restype != JdRtPoint3d && rb->restype != JdRtPoint2d) return false;
        out.push_back(p2(rb->resval.rpoint));
        keep.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1], rb->restype == JdRtPoint3d ? rb->resval.rpoint[2] : 0});
    }
    return true;
}

}  // namespace

int jdedSSGet(const wchar_t* mode, const void* pt1, const void* pt2, const resbuf* filterChain, jds_name ss) {
    if (!ss) return JdError;
    ss[0] = ss[1] = 0;
    Request req;
    bool interactive = false;
    if (!parseMode(mode ? mode : L"", req, interactive)) return JdRejected;
    if (interactive && !pt1) return JdCancel;  // no screen to select on

    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db) return JdError;
    JdSsFilter filter;
    if (!filter.compile(filterChain)) return JdError;

    // The mode's boundary.
    JdGePolygon poly;
    std::vector<JdSsPoint> boundary;
    JdGePoint2d pick{};
    JdSsPoint pickAt;
    switch (req.mode) {
    case Mode::Window:
    case Mode::Crossing: {
        if (!pt1 || !pt2) return JdError;
        const double* a = static_cast<const double*>(pt1);
        const double* b = static_cast<const double*>(pt2);
        const double x0 = std::min(a[0], b[0]), x1 = std::max(a[0], b[0]);
        const double y0 = std::min(a[1], b[1]), y1 = std::max(a[1], b[1]);
        poly = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const JdGePoint2d& p : poly) boundary.push_back({p.x, p.y, 0});
        break;
    }
    case Mode::WPolygon:
    case Mode::CPolygon:
    case Mode::Fence:
        if (!chainPoints(static_cast<const resbuf*>(pt1), poly, boundary)) return JdError;
        if (poly.size() < (req.mode == Mode::Fence ? 2u : 3u)) return JdError;
        break;
    case Mode::Pick:
        if (!pt1) return JdCancel;
        pick = p2(static_cast<const double*>(pt1));
        pickAt = {static_cast<const double*>(pt1)[0], static_cast<const double*>(pt1)[1],
                  static_cast<const double*>(pt1)[2]};
        break;
    default: break;
    }

    LayerFlags layers(*db);
    const JdDbObjectId space = inModelSpace() ? db->modelSpace() : db->paperSpace();
    JdSsSet chosen;
    int method = 0;
    switch (req.mode) {
    case Mode::Window: case Mode::WPolygon: method = 2; break;
    case Mode::Crossing: case Mode::CPolygon: method = 3; break;
    case Mode::Fence: method = 4; break;
    case Mode::Pick: method = 1; break;
    default: break;
    }
    const double aperture = pickBox();
    double bestDistance = aperture;
    JdSsMember best;
    bool haveBest = false;

    // Tests one entity; every mode calls it once per candidate.
    auto consider = [&](JdDbObjectId id) {
        const JdDbObject* obj = db->object(id);
        if (!obj || obj->isErased() || !obj->isEntity() || isSubEntity(*obj)) return;
        const JdDbTags tags = obj->getTags();
        const int flags = (req.skipLocked || req.mode == Mode::A) ? layers.of(tags) : 0;
        if (req.skipLocked && (flags & 4)) return;
        if (req.mode == Mode::A && (flags & 1)) return;
        if (!filter.matches(*db, *obj, tags)) return;
        JdSsMember m;
        db->nameOf(id, m.name);
        m.method = method;
        JdGeShape shape;
        switch (req.mode) {
        case Mode::Window:
        case Mode::WPolygon:
            if (!jdgeEntityShape(*db, id, tags, shape) || !jdgeShapeInside(shape, poly)) return;
            break;
        case Mode::Crossing:
        case Mode::CPolygon:
            if (!jdgeEntityShape(*db, id, tags, shape) || !jdgeShapeCrosses(shape, poly)) return;
            break;
        case Mode::Fence:
            if (!jdgeEntityShape(*db, id, tags, shape) || !jdgeShapeMeetsFence(shape, poly)) return;
            break;
        case Mode::Pick: {
            if (!jdgeEntityShape(*db, id, tags, shape)) return;
            const double d = jdgeDistance(shape, pick);
            m.pick = pickAt;
            if (req.everyInPickBox) {
                if (d <= aperture) chosen.add(m);
            } else if (d <= bestDistance) {
                // Ties go to the entity drawn last: it is the one on top.
                bestDistance = d;
                best = m;
                haveBest = true;
            }
            return;
        }
        default: break;
        }
        chosen.add(m);
    };

    switch (req.mode) {
    case Mode::X:
        for (JdDbObjectId id = db->firstEntity(); !id.isNull(); id = db->nextEntity(id)) consider(id);
        break;
    case Mode::Last: {
        const JdDbObjectId last = db->lastEntity();
        const JdDbObject* obj = db->object(last);
        if (obj && obj->ownerId() == space) consider(last);
        break;
    }
    case Mode::Previous:
    case Mode::Implied: {
        const JdSsSet& from = req.mode == Mode::Previous ? jdssPrevious() : jdssPickFirst();
        from.forEach([&](const JdSsMember& m) {
            const JdDbObjectId id = JdDbDatabase::idOfName(m.name);
            if (id.db == db) consider(id);
        });
        break;
    }
    default:
        for (JdDbObjectId id : db->blockEntities(space)) consider(id);
        break;
    }
    if (haveBest) chosen.add(best);
    if (chosen.size() == 0) return JdError;

    JdSsSet* made = jdssCreate(ss);
    chosen.forEach([&](const JdSsMember& m) { made->add(m); });
    if (method >= 2) made->boundary = boundary;
    jdssPrevious() = JdSsSet();
    chosen.forEach([&](const JdSsMember& m) { jdssPrevious().add(m); });
    return JdNormal;
}
