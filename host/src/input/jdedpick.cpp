// Entity picks by a typed point: one walk over the current space that
// descends into block references, so that a pick hits what is drawn (the
// selection host's point pick takes a reference as its box, which a pick on
// a block's line can miss). ENTSEL answers the top-level entity of the hit,
// the nested picks the entity itself with the transform and the chain of
// containers.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "jddbdatabase.h"
#include "jdedinput.h"
#include "jdedit.h"
#include "jdedmessages.h"
#include "jdedparse.h"
#include "jdedrequest.h"
#include "jdeduserinput.h"
#include "jdgeometry.h"
#include "jdhost_internal.h"
#include "jdutil.h"

namespace {

using jdinput::Control;

constexpr double kPi = 3.14159265358979323846;
constexpr int kErrnoPickFailed = 7;
constexpr int kErrnoNullResponse = 52;

void setErrno(int value) {
    resbuf rb{};
    rb.restype = JdRtShort;
    rb.resval.rint = static_cast<short>(value);
    jdedSetVar(L"ERRNO", &rb);
}

double pickBox() {
    resbuf rb{};
    if (jdedGetVar(L"PICKBOX", &rb) != JdNormal) return 3.0;
    return rb.restype == JdRtShort ? rb.resval.rint : rb.restype == JdRtLong ? rb.resval.rlong : 3.0;
}

// Asks for the pick: JdNormal with the typed point (user coordinates),
// JdKeyword, JdError for Enter (ERRNO 52, an empty pending input), JdCancel.
int askPick(const wchar_t* prompt, double point[3]) {
    const Control c = jdinput::takeControl();
    const std::wstring shown = prompt ? prompt : jdinput::messageText(JdInputMessage::SelectObject);
    for (;;) {
        std::wstring line;
        if (!jdinput::readAnswer(shown, line)) return JdCancel;
        const std::wstring t = jdinput::trimmed(line);
        if (t.empty()) {
            setErrno(kErrnoNullResponse);
            jdhostSetPendingInput(L"");
            return JdError;
        }
        std::wstring keyword;
        if (!c.keywords.empty() && jdinput::matchKeyword(c.keywords, t, keyword)) return jdinput::answerKeyword(keyword);
        double last[3];
        jdinput::lastPoint(last);
        if (jdedParsePoint(t.c_str(), last, point) == JdNormal) return JdNormal;
        if (c.bits & 128) return jdinput::answerKeyword(t);
        jdinput::refuse(JdInputMessage::NeedPoint, shown);
    }
}

bool toWorld(const double ucs[3], double world[3]) {
    resbuf from{}, to{};
    from.restype = to.restype = JdRtShort;
    from.resval.rint = 1;
    to.resval.rint = 0;
    return jdedTrans(ucs, &from, &to, 0, world) == JdNormal;
}

// An affine map of block coordinates to world coordinates.
struct Affine {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};
};

Affine compose(const Affine& outer, const Affine& inner) {
    Affine r;
    for (int i = 0; i < 3; ++i) {
        r.t[i] = outer.t[i];
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = 0;
            for (int k = 0; k < 3; ++k) r.m[i][j] += outer.m[i][k] * inner.m[k][j];
            r.t[i] += outer.m[i][j] * inner.t[j];
        }
    }
    return r;
}

inline const JdDbTag* findTag(const JdDbTags& tags, int code) { return jddbtags::find(tags, code); }
inline double tagReal(const JdDbTags& tags, int code, double fallback) { return jddbtags::real(tags, code, fallback); }

// One block reference: its block record, its map, and the point `p` (in
// the reference's own space) taken into the block. False for a reference
// without a block or with a zero scale.
bool enterReference(const JdDbDatabase& db, const JdDbTags& tags, JdDbObjectId& block, Affine& map, double p[3],
                    double& scale) {
    const JdDbTag* name = findTag(tags, 2);
    if (!name) return false;
    block = db.tableRecord(L"BLOCK_RECORD", name->text);
    if (block.isNull()) return false;
    double base[3] = {0, 0, 0};
    if (const JdDbObject* begin = db.object(db.blockBegin(block))) {
        const JdDbTags beginTags = begin->getTags();  // kept: the tag found points into it
        if (const JdDbTag* b = findTag(beginTags, 10))
            for (int i = 0; i < 3; ++i) base[i] = b->point[i];
    }
    double at[3] = {0, 0, 0};
    if (const JdDbTag* i10 = findTag(tags, 10))
        for (int i = 0; i < 3; ++i) at[i] = i10->point[i];
    const double s[3] = {tagReal(tags, 41, 1), tagReal(tags, 42, 1), tagReal(tags, 43, 1)};
    if (s[0] == 0 || s[1] == 0 || s[2] == 0) return false;
    const double a = tagReal(tags, 50, 0) * kPi / 180.0;
    // Quarter turns are exact: no 1e-16 where a user expects 0.
    auto clean = [](double v) { return std::fabs(v) < 1e-15 ? 0.0 : v; };
    const double c = clean(std::cos(a)), n = clean(std::sin(a));
    const double rot[3][3] = {{c, -n, 0}, {n, c, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) map.m[i][j] = rot[i][j] * s[j];
    for (int i = 0; i < 3; ++i) {
        map.t[i] = at[i];
        for (int j = 0; j < 3; ++j) map.t[i] -= map.m[i][j] * base[j];
    }
    // Into the block: undo the rotation, then the scale.
    const double d[3] = {p[0] - at[0], p[1] - at[1], p[2] - at[2]};
    const double r[3] = {c * d[0] + n * d[1], -n * d[0] + c * d[1], d[2]};
    for (int i = 0; i < 3; ++i) p[i] = r[i] / s[i] + base[i];
    scale *= std::min(std::fabs(s[0]), std::fabs(s[1]));
    return true;
}

bool inModelSpace() {
    resbuf rb{};
    if (jdedGetVar(L"CTAB", &rb) != JdNormal || rb.restype != JdRtString) return true;
    std::wstring tab = rb.resval.rstring ? rb.resval.rstring : L"MODEL";
    jdutDelBuffer(rb.resval.rstring);
    for (wchar_t& c : tab)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return tab == L"MODEL";
}

// How far a point is from an extents box, in plan.
double boxDistance(const JdDbExtents& e, const double p[3]) {
    const double dx = std::max({e.min.x - p[0], 0.0, p[0] - e.max.x});
    const double dy = std::max({e.min.y - p[1], 0.0, p[1] - e.max.y});
    return std::hypot(dx, dy);
}

// Whether entities on a layer can be seen (and so picked): the layer is
// neither off (a negative colour) nor frozen. Looked up once per name.
class LayerVisibility {
public:
    explicit LayerVisibility(const JdDbDatabase& db) : m_db(db) {}
    bool visible(const std::wstring& layer) {
        std::wstring key = layer;
        for (wchar_t& c : key) c = jdhost::charFold(c);
        auto it = m_seen.find(key);
        if (it != m_seen.end()) return it->second;
        bool shown = true;
        if (const JdDbObject* rec = m_db.object(m_db.tableRecord(L"LAYER", layer)))
            for (const JdDbTag& t : rec->getTags()) {
                if (t.code == 70 && (t.integer & 1)) shown = false;
                if (t.code == 62 && t.integer < 0) shown = false;
            }
        return m_seen[key] = shown;
    }

private:
    const JdDbDatabase& m_db;
    std::unordered_map<std::wstring, bool> m_seen;
};

// The layer an entity is drawn on: its own, or for an entity on layer "0"
// inside a block, the layer of the reference that draws it.
std::wstring drawnLayer(const JdDbTags& tags, const std::wstring& inherited) {
    const JdDbTag* t = findTag(tags, 8);
    const std::wstring own = t ? t->text : L"0";
    return own == L"0" && !inherited.empty() ? inherited : own;
}

// The nearest drawn entity found so far: the entity, the block references
// it lies in (outermost first) and their combined map.
struct Hit {
    JdDbObjectId entity;
    std::vector<JdDbObjectId> chain;
    Affine map;
    double distance = 0.0;  // world units
    bool found = false;
};

// Searches the entities of a block record (a space at the top) for the one
// drawn nearest to `p` (the block's coordinates) within `aperture` (world
// units); `scale` takes block units to world units. Block references are
// searched inside, so a pick hits what is drawn, not a reference's box; a
// reference whose box lies beyond the aperture is skipped whole.
// Entities on layers that are off or frozen are not seen, so not picked.
struct Search {
    const JdDbDatabase& db;
    LayerVisibility layers;
    double aperture;
    Hit best;
};

void search(Search& s, JdDbObjectId owner, const double p[3], double scale, const Affine& map,
            std::vector<JdDbObjectId>& chain, const std::wstring& inheritedLayer, int depth) {
    const JdDbDatabase& db = s.db;
    Hit& best = s.best;
    const double aperture = s.aperture;
    JdGeShape shape;
    for (JdDbObjectId id : db.blockEntities(owner)) {
        const JdDbObject* obj = db.object(id);
        if (!obj || obj->isErased() || !obj->isEntity()) continue;
        const std::wstring& type = obj->dxfName();
        if (type == L"VERTEX" || type == L"SEQEND" || type == L"ATTRIB") continue;
        const JdDbTags tags = obj->getTags();
        const std::wstring layer = drawnLayer(tags, inheritedLayer);
        if (!s.layers.visible(layer)) continue;
        const double reach = (best.found ? best.distance : aperture) / scale;
        if (type == L"INSERT" && depth < 64) {
            JdDbExtents box;
            if (obj->getExtents(box) && box.valid && !box.unbounded && boxDistance(box, p) > reach) continue;
            JdDbObjectId block;
            Affine inner;
            double q[3] = {p[0], p[1], p[2]}, innerScale = scale;
            if (enterReference(db, tags, block, inner, q, innerScale)) {
                chain.push_back(id);
                search(s, block, q, innerScale, compose(map, inner), chain, layer, depth + 1);
                chain.pop_back();
                continue;
            }
        }
        if (!jdgeEntityShape(db, id, tags, shape)) continue;
        const double d = jdgeDistance(shape, {p[0], p[1]}) * scale;
        // Ties go to the entity drawn last: it is the one on top.
        if (d <= aperture && (!best.found || d <= best.distance)) {
            best.entity = id;
            best.chain = chain;
            best.map = map;
            best.distance = d;
            best.found = true;
        }
    }
}

// The pick at a user-coordinate point over the current space; false for a
// miss (ERRNO 7).
bool pick(const double point[3], Hit& hit) {
    double world[3];
    JdDbDatabase* db = jddbWorkingDatabase();
    if (db && toWorld(point, world)) {
        Search s{*db, LayerVisibility(*db), pickBox(), Hit{}};
        std::vector<JdDbObjectId> chain;
        search(s, inModelSpace() ? db->modelSpace() : db->paperSpace(), world, 1.0, Affine{}, chain, L"", 0);
        hit = std::move(s.best);
    }
    if (!hit.found) setErrno(kErrnoPickFailed);
    return hit.found;
}

// The nested pick's answer.
int nestedPick(const double point[3], jds_name entity, double xform[4][3], resbuf** containers) {
    Hit hit;
    if (!pick(point, hit)) return JdError;
    JdDbDatabase* db = hit.entity.db;
    db->nameOf(hit.entity, entity);
    if (hit.chain.empty()) return JdNormal;
    if (xform) {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) xform[k][i] = hit.map.m[i][k];
        for (int i = 0; i < 3; ++i) xform[3][i] = hit.map.t[i];
    }
    if (containers) {
        resbuf* head = nullptr;
        for (JdDbObjectId ref : hit.chain) {  // the innermost ends up first
            resbuf* rb = jdutNewRb(JdRtEntName);
            if (!rb) {
                jdutRelRb(head);
                return JdError;
            }
            db->nameOf(ref, rb->resval.rlname);
            rb->rbnext = head;
            head = rb;
        }
        *containers = head;
    }
    return JdNormal;
}

}  // namespace

int jdedEntSel(const wchar_t* prompt, jds_name entity, double point[3]) {
    if (!entity || !point) return JdError;
    entity[0] = entity[1] = 0;
    const int status = askPick(prompt, point);
    if (status != JdNormal) return status;
    Hit hit;
    if (!pick(point, hit)) return JdError;
    hit.entity.db->nameOf(hit.chain.empty() ? hit.entity : hit.chain.front(), entity);
    return JdNormal;
}

int jdedNEntSel(const wchar_t* prompt, jds_name entity, double point[3], double xform[4][3], resbuf** containers) {
    return jdedNEntSelP(prompt, entity, point, 0, xform, containers);
}

int jdedNEntSelP(const wchar_t* prompt, jds_name entity, double point[3], int pickFlag, double xform[4][3],
                 resbuf** containers) {
    if (containers) *containers = nullptr;
    if (!entity || !point) return JdError;
    entity[0] = entity[1] = 0;
    if (!pickFlag) {
        const int status = askPick(prompt, point);
        if (status != JdNormal) return status;
    } else {
        jdinput::takeControl();
    }
    return nestedPick(point, entity, xform, containers);
}
