// Object snaps over the working drawing (jdedOsnap): reading the mode text,
// finding the objects near the point through a grid kept per drawing, and
// choosing the nearest snap point their features offer.
//
// The grid (one per open drawing, for the space last snapped in) lists each
// main entity of that space by its plan box. It follows the drawing through
// the database's change path: a changed entity of the space is re-listed at
// the next snap, a change inside a block definition (which moves every
// reference to it) or a change of space rebuilds the grid, and so does the
// drawing growing to four times the size the cells were chosen for. A snap
// therefore costs the entities near the point, not the drawing.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jddbdatabase.h"
#include "jdedit.h"
#include "jdgegrid.h"
#include "jdgesnap.h"
#include "jdgeutil.h"
#include "jdutil.h"

namespace {

enum SnapMode : unsigned {
    kEnd = 1u << 0, kMid = 1u << 1, kCen = 1u << 2, kInt = 1u << 3, kPer = 1u << 4, kNea = 1u << 5,
    kQua = 1u << 6, kNod = 1u << 7, kIns = 1u << 8, kTan = 1u << 9, kNone = 1u << 10,
};

// Each mode by its full name; a word names it when it is a prefix of at
// least three letters. "apparent" (in plan, the intersection of what is
// seen) snaps as "intersection"; "quick" changes nothing here.
struct ModeName {
    const wchar_t* name;
    unsigned mode;
};
constexpr ModeName kModes[] = {
    {L"ENDPOINT", kEnd},     {L"MIDPOINT", kMid},       {L"CENTER", kCen},  {L"CENTRE", kCen},
    {L"INTERSECTION", kInt}, {L"APPARENT", kInt},       {L"APPINT", kInt},  {L"PERPENDICULAR", kPer},
    {L"NEAREST", kNea},      {L"QUADRANT", kQua},       {L"NODE", kNod},    {L"INSERTION", kIns},
    {L"INSERT", kIns},       {L"TANGENT", kTan},        {L"NONE", kNone},   {L"QUICK", 0},
};

bool parseModes(const wchar_t* text, unsigned& modes) {
    modes = 0;
    std::wstring word;
    bool any = false;
    auto take = [&]() {
        size_t b = 0;
        while (b < word.size() && (word[b] == L'_' || word[b] == L' ')) ++b;
        size_t e = word.size();
        while (e > b && word[e - 1] == L' ') --e;
        const std::wstring w = word.substr(b, e - b);
        word.clear();
        if (w.empty()) return true;  // "end,,mid" and a trailing comma
        if (w.size() < 3) return false;
        for (const ModeName& m : kModes) {
            const std::wstring full(m.name);
            if (w.size() <= full.size() && full.compare(0, w.size(), w) == 0) {
                modes |= m.mode;
                any = true;
                return true;
            }
        }
        return false;
    };
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L',') {
            if (!take()) return false;
        } else {
            word += static_cast<wchar_t>(std::towupper(*p));
        }
    }
    return take() && any;
}

double apertureSize() {
    resbuf rb{};
    if (jdedGetVar(L"APERTURE", &rb) == JdNormal) {
        if (rb.restype == JdRtShort) return rb.resval.rint;
        if (rb.restype == JdRtLong) return rb.resval.rlong;
    }
    return 10.0;
}

// LASTPOINT (kept in the UCS) in world coordinates.
bool lastPoint(JdGePoint2d& p, const resbuf& user, const resbuf& world) {
    resbuf rb{};
    if (jdedGetVar(L"LASTPOINT", &rb) != JdNormal || (rb.restype != JdRtPoint3d && rb.restype != JdRtPoint2d))
        return false;
    double w[3];
    if (jdedTrans(rb.resval.rpoint, &user, &world, 0, w) != JdNormal) return false;
    p = {w[0], w[1]};
    return true;
}

bool inModelSpace() {
    resbuf rb{};
    if (jdedGetVar(L"TILEMODE", &rb) == JdNormal && rb.restype == JdRtShort && rb.resval.rint == 0) {
        // In a layout, snapping works in model space only through a viewport
        // (CVPORT above 1); the layout's own viewport (1) is paper space.
        resbuf cv{};
        return jdedGetVar(L"CVPORT", &cv) == JdNormal && cv.restype == JdRtShort && cv.resval.rint > 1;
    }
    return true;
}

// The grid of one drawing's current space, kept up to date by the
// drawing's change notifications.
class SnapIndex : public JdDbDatabaseReactor {
public:
    explicit SnapIndex(JdDbDatabase* db) : m_db(db) { db->addReactor(this); }
    SnapIndex(const SnapIndex&) = delete;
    SnapIndex& operator=(const SnapIndex&) = delete;

    void objectAppended(JdDbDatabase*, JdDbObjectId id) override { note(id); }
    void objectModified(JdDbDatabase*, JdDbObjectId id) override { note(id); }
    void objectErased(JdDbDatabase*, JdDbObjectId id, bool) override { note(id); }

    // Brings the grid up to date for `space` and lists the keys whose boxes
    // meet the box around `p`.
    template <class F> void near(JdDbObjectId space, JdGePoint2d p, double reach, F f) {
        if (space != m_space || !m_built || m_grid.size() * 4 + 64 < m_sizeAtBuild) rebuild(space);
        else if (m_sizeAtBuild * 4 + 64 < m_grid.size() + m_dirty.size()) rebuild(space);
        else refresh();
        m_grid.query({p.x - reach, p.y - reach}, {p.x + reach, p.y + reach}, f);
    }

private:
    void note(JdDbObjectId id) {
        if (!m_built || id.db != m_db) return;
        if (m_dirty.size() > 2 * m_grid.size() + 1024) {
            // Many changes since the last snap: building anew is cheaper than re-listing.
            m_built = false;
            m_dirty.clear();
            return;
        }
        const JdDbObject* obj = m_db->object(id);
        if (!obj) return;
        if (obj->ownerId() == m_space) {
            m_dirty.push_back(id.slot);
            return;
        }
        const JdDbObject* owner = m_db->object(obj->ownerId());
        if (!owner) return;
        if (owner->ownerId() == m_space && owner->isEntity()) {
            m_dirty.push_back(owner->id().slot);  // a vertex or attribute of an entity of the space
        } else if (owner->dxfName() == L"BLOCK_RECORD" || obj->dxfName() == L"BLOCK_RECORD") {
            m_built = false;  // a block definition changed: its references move with it
        }
    }

    bool box(JdDbObjectId id, JdGePoint2d& lo, JdGePoint2d& hi) const {
        const JdDbObject* obj = m_db->object(id);
        if (!obj || obj->isErased() || !obj->isEntity()) return false;
        JdDbExtents e;
        if (!obj->getExtents(e) || !e.valid) return false;
        if (e.unbounded) {
            const double far = std::numeric_limits<double>::infinity();
            lo = {-far, -far};
            hi = {far, far};
            return true;
        }
        lo = {e.min.x, e.min.y};
        hi = {e.max.x, e.max.y};
        return true;
    }

    void rebuild(JdDbObjectId space) {
        m_space = space;
        m_dirty.clear();
        const std::vector<JdDbObjectId> ids = m_db->blockEntities(space);
        struct Item {
            uint32_t slot;
            JdGePoint2d lo, hi;
        };
        std::vector<Item> items;
        items.reserve(ids.size());
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (JdDbObjectId id : ids) {
            Item it{id.slot, {}, {}};
            if (!box(id, it.lo, it.hi)) continue;
            items.push_back(it);
            if (std::isfinite(it.lo.x) && std::isfinite(it.hi.x)) {
                x0 = std::min(x0, it.lo.x), y0 = std::min(y0, it.lo.y);
                x1 = std::max(x1, it.hi.x), y1 = std::max(y1, it.hi.y);
            }
        }
        // Cells sized so that the drawing's box holds about as many cells as entities.
        const double extent = std::max(x1 - x0, y1 - y0);
        const double cell = items.empty() || !(extent > 0) ? 1.0 : extent / std::sqrt(static_cast<double>(items.size()));
        m_grid.reset(cell);
        for (const Item& it : items) m_grid.insert(it.slot, it.lo, it.hi);
        m_sizeAtBuild = m_grid.size();
        m_built = true;
    }

    void refresh() {
        for (uint32_t slot : m_dirty) {
            const JdDbObjectId id{m_db, slot};
            const JdDbObject* obj = m_db->object(id);
            JdGePoint2d lo, hi;
            if (obj && obj->ownerId() == m_space && box(id, lo, hi)) m_grid.insert(slot, lo, hi);
            else m_grid.remove(slot);
        }
        m_dirty.clear();
    }

    JdDbDatabase* m_db;
    JdDbObjectId m_space;
    JdGeGrid m_grid;
    std::vector<uint32_t> m_dirty;
    size_t m_sizeAtBuild = 0;
    bool m_built = false;
};

// The grids of the open drawings by the drawing's serial. A grid stays
// registered with its drawing for the drawing's life; one whose drawing is
// gone is dropped at the next snap. The table is never destroyed, so a
// drawing that still notifies its grid while the process ends finds it.
std::unordered_map<long, std::unique_ptr<SnapIndex>>& indexes() {
    static auto* table = new std::unordered_map<long, std::unique_ptr<SnapIndex>>();
    return *table;
}

bool alive(long serial) {
    const jds_name probe = {1, serial};
    return !JdDbDatabase::idOfName(probe).isNull();
}

SnapIndex& indexOf(JdDbDatabase* db) {
    auto& table = indexes();
    for (auto it = table.begin(); it != table.end();) {
        if (it->first != db->serial() && !alive(it->first)) {
            // Its database is gone and calls it no more (the grid's
            // destructor does not touch the database).
            it = table.erase(it);
        } else {
            ++it;
        }
    }
    std::unique_ptr<SnapIndex>& slot = table[db->serial()];
    if (!slot) slot = std::make_unique<SnapIndex>(db);
    return *slot;
}

// Layers that are off or frozen hide their entities from snaps.
class LayerVisibility {
public:
    explicit LayerVisibility(const JdDbDatabase& db) : m_db(db) {}
    bool visible(const JdDbTags& tags) {
        std::wstring name = L"0";
        for (const JdDbTag& t : tags)
            if (t.code == 8) name = t.text;
        const auto it = m_cache.find(name);
        if (it != m_cache.end()) return it->second;
        bool shown = true;
        const JdDbObjectId rec = m_db.tableRecord(L"LAYER", name);
        if (const JdDbObject* o = rec.isNull() ? nullptr : m_db.object(rec))
            for (const JdDbTag& t : o->getTags()) {
                if (t.code == 62 && t.integer < 0) shown = false;
                if (t.code == 70 && (t.integer & 1)) shown = false;
            }
        return m_cache[name] = shown;
    }

private:
    const JdDbDatabase& m_db;
    std::unordered_map<std::wstring, bool> m_cache;
};

double dist(JdGePoint2d a, JdGePoint2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Whether q is one of the piece's two ends.
bool isEnd(const JdGePrim& p, JdGePoint2d q) {
    const double tol = 1e-9 * std::max({1.0, std::fabs(q.x), std::fabs(q.y)});
    if (p.kind == JdGePrim::Segment) return dist(p.p0, q) <= tol || dist(p.p1, q) <= tol;
    if (p.kind != JdGePrim::Arc) return true;
    const JdGePoint2d s{p.c.x + p.r * std::cos(p.a0), p.c.y + p.r * std::sin(p.a0)};
    const JdGePoint2d e{p.c.x + p.r * std::cos(p.a1), p.c.y + p.r * std::sin(p.a1)};
    return dist(s, q) <= tol * std::max(1.0, p.r) || dist(e, q) <= tol * std::max(1.0, p.r);
}

struct Best {
    double d = std::numeric_limits<double>::infinity();
    JdGeSnapPoint p;
    bool found = false;
    void offer(const JdGeSnapPoint& q, JdGePoint2d at, double limit) {
        const double dq = dist({q.x, q.y}, at);
        if (dq <= limit && dq < d) {
            d = dq;
            p = q;
            found = true;
        }
    }
};

}  // namespace

int jdedOsnap(const double point[3], const wchar_t* modeText, double result[3]) {
    if (!point || !modeText || !result) return JdError;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(point[k])) return JdError;
    unsigned modes = 0;
    if (!parseModes(modeText, modes)) return JdError;
    if (modes == kNone) {
        std::copy(point, point + 3, result);
        return JdNormal;
    }
    modes &= ~kNone;
    if (modes == 0) return JdError;
    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db) return JdError;

    // The point comes, and the snap point goes back, in the current UCS.
    resbuf world{}, user{};
    world.restype = user.restype = JdRtShort;
    world.resval.rint = 0;
    user.resval.rint = 1;
    double wcs[3];
    if (jdedTrans(point, &user, &world, 0, wcs) != JdNormal) return JdError;
    const JdGePoint2d at{wcs[0], wcs[1]};
    const double aperture = apertureSize();
    const JdDbObjectId space = inModelSpace() ? db->modelSpace() : db->paperSpace();

    // The sources of the visible entities whose boxes come within the aperture.
    std::vector<JdGeSnapSource> sources;
    LayerVisibility layers(*db);
    indexOf(db).near(space, at, aperture, [&](uint32_t slot) {
        const JdDbObjectId id{db, slot};
        const JdDbObject* obj = db->object(id);
        if (!obj || obj->isErased() || !layers.visible(obj->getTags())) return;
        jdgeSnapSources(*db, id, sources);
    });

    // The objects the aperture finds: a curve or a box within it, or one of
    // the object's points (a circle also by its centre).
    auto within = [&](const std::vector<JdGeSnapPoint>& v) {
        for (const JdGeSnapPoint& q : v)
            if (dist({q.x, q.y}, at) <= aperture) return true;
        return false;
    };
    auto touched = [&](const JdGeShape& shape) { return !shape.empty() && jdgeDistance(shape, at) <= aperture; };
    std::vector<const JdGeSnapSource*> near;
    for (const JdGeSnapSource& s : sources)
        if (touched(s.curve) || touched(s.touch) || within(s.nodes) || within(s.inserts) || within(s.centres) ||
            within(s.ends))
            near.push_back(&s);

    // Each found object offers its points for the modes wherever they are
    // (the end of a long line, the centre of a circle), the nearest point
    // winning; nearest and intersection points lie within the aperture.
    Best best;
    JdGePoint2d from{};
    const bool haveFrom = (modes & (kPer | kTan)) && lastPoint(from, user, world);
    const double anywhere = std::numeric_limits<double>::infinity();
    for (const JdGeSnapSource* s : near) {
        auto offerAll = [&](const std::vector<JdGeSnapPoint>& v) {
            for (const JdGeSnapPoint& q : v) best.offer(q, at, anywhere);
        };
        if (modes & kEnd) offerAll(s->ends);
        if (modes & kMid) offerAll(s->mids);
        if (modes & kCen) offerAll(s->centres);
        if (modes & kQua) offerAll(s->quadrants);
        if (modes & kNod) offerAll(s->nodes);
        if (modes & kIns) offerAll(s->inserts);
        for (const JdGePrim& p : s->curve) {
            if (modes & kNea) {
                const JdGePoint2d q = jdgeClosestPoint(p, at);
                best.offer({q.x, q.y, s->z}, at, aperture);
            }
            if (haveFrom) {
                std::vector<JdGePoint2d> qs;
                if (modes & kPer) jdgePerpendicularPoints(p, from, qs);
                if (modes & kTan) jdgeTangentPoints(p, from, qs);
                for (JdGePoint2d q : qs) best.offer({q.x, q.y, s->z}, at, anywhere);
            }
        }
    }
    if (modes & kInt) {
        // Only pieces within the aperture can meet within it. A curve meets
        // itself too (a polyline crossing itself), but not where two of its
        // pieces merely share a vertex.
        std::vector<std::vector<const JdGePrim*>> close(near.size());
        for (size_t i = 0; i < near.size(); ++i)
            for (const JdGePrim& p : near[i]->curve)
                if (jdgePrimDistance(p, at) <= aperture) close[i].push_back(&p);
        std::vector<JdGePoint2d> qs;
        for (size_t i = 0; i < near.size(); ++i)
            for (size_t j = i; j < near.size(); ++j)
                for (size_t u = 0; u < close[i].size(); ++u)
                    for (size_t v = i == j ? u + 1 : 0; v < close[j].size(); ++v) {
                        const JdGePrim& a = *close[i][u];
                        const JdGePrim& b = *close[j][v];
                        qs.clear();
                        jdgeIntersectPrims(a, b, qs);
                        for (JdGePoint2d q : qs)
                            if (i != j || !(isEnd(a, q) && isEnd(b, q))) best.offer({q.x, q.y, near[i]->z}, at, aperture);
                    }
    }
    if (!best.found) return JdError;
    const double snapped[3] = {best.p.x, best.p.y, best.p.z};
    return jdedTrans(snapped, &world, &user, 0, result) == JdNormal ? JdNormal : JdError;
}
