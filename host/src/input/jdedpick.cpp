// Entity picks by a typed point: ENTSEL's top-level pick through the
// selection host's point pick, and the nested picks that descend into block
// references with the transform and the chain of containers.
#include <cmath>
#include <string>
#include <vector>

#include "jddbdatabase.h"
#include "jdedinput.h"
#include "jdedit.h"
#include "jdedmessages.h"
#include "jdedparse.h"
#include "jdedrequest.h"
#include "jdeduserinput.h"
#include "jdgeometry.h"
#include "jdss.h"
#include "jdutil.h"
#include "../selection/jdsspool.h"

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
        jdinput::refuse(JdInputMessage::NeedPoint);
    }
}

bool toWorld(const double ucs[3], double world[3]) {
    resbuf from{}, to{};
    from.restype = to.restype = JdRtShort;
    from.resval.rint = 1;
    to.resval.rint = 0;
    return jdedTrans(ucs, &from, &to, 0, world) == JdNormal;
}

// The main entity nearest to a world point within the pick box, through
// the selection host (its previous selection is left as it was).
bool pickTopLevel(const double world[3], jds_name entity) {
    const JdSsSet previous = jdssPrevious();
    jds_name ss = {0, 0};
    const int status = jdedSSGet(L"", world, nullptr, nullptr, ss);
    jdssPrevious() = previous;
    if (status != JdNormal) return false;
    const bool found = jdedSSName(ss, 0, entity) == JdNormal;
    jdedSSFree(ss);
    return found;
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

const JdDbTag* findTag(const JdDbTags& tags, int code) {
    for (const JdDbTag& t : tags)
        if (t.code == code) return &t;
    return nullptr;
}
double tagReal(const JdDbTags& tags, int code, double fallback) {
    const JdDbTag* t = findTag(tags, code);
    if (!t) return fallback;
    return t->slot == JdRbSlot::Real ? t->real : static_cast<double>(t->integer);
}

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
    if (const JdDbObject* begin = db.object(db.blockBegin(block)))
        if (const JdDbTag* b = findTag(begin->getTags(), 10))
            for (int i = 0; i < 3; ++i) base[i] = b->point[i];
    double at[3] = {0, 0, 0};
    if (const JdDbTag* i10 = findTag(tags, 10))
        for (int i = 0; i < 3; ++i) at[i] = i10->point[i];
    const double s[3] = {tagReal(tags, 41, 1), tagReal(tags, 42, 1), tagReal(tags, 43, 1)};
    if (s[0] == 0 || s[1] == 0 || s[2] == 0) return false;
    const double a = tagReal(tags, 50, 0) * kPi / 180.0;
    const double c = std::cos(a), n = std::sin(a);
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

// The entity of a block nearest to `p` within `aperture` (block units).
JdDbObjectId nearestInBlock(const JdDbDatabase& db, JdDbObjectId block, const double p[3], double aperture) {
    JdDbObjectId best;
    double bestDistance = aperture;
    JdGeShape shape;
    for (JdDbObjectId id : db.blockEntities(block)) {
        const JdDbObject* obj = db.object(id);
        if (!obj || obj->isErased() || !obj->isEntity()) continue;
        const std::wstring& type = obj->dxfName();
        if (type == L"VERTEX" || type == L"SEQEND" || type == L"ATTRIB") continue;
        if (!jdgeEntityShape(db, id, shape)) continue;
        const double d = jdgeDistance(shape, {p[0], p[1]});
        if (d <= bestDistance) {
            bestDistance = d;
            best = id;
        }
    }
    return best;
}

// The nested pick at a user-coordinate point.
int nestedPick(const double point[3], jds_name entity, double xform[4][3], resbuf** containers) {
    if (containers) *containers = nullptr;
    double world[3];
    if (!toWorld(point, world) || !pickTopLevel(world, entity)) {
        setErrno(kErrnoPickFailed);
        return JdError;
    }
    JdDbDatabase* db = jddbWorkingDatabase();
    JdDbObjectId id = JdDbDatabase::idOfName(entity);
    Affine map;
    std::vector<JdDbObjectId> chain;  // outermost first
    double p[3] = {world[0], world[1], world[2]};
    double scale = 1.0;
    const double aperture = pickBox();
    // A block that holds a reference to itself is refused by the database;
    // the depth bound guards the walk all the same.
    for (int depth = 0; db && depth < 256; ++depth) {
        const JdDbObject* obj = db->object(id);
        if (!obj || obj->dxfName() != L"INSERT") break;
        JdDbObjectId block;
        Affine inner;
        if (!enterReference(*db, obj->getTags(), block, inner, p, scale)) break;
        const JdDbObjectId found = nearestInBlock(*db, block, p, aperture / scale);
        if (found.isNull()) {
            setErrno(kErrnoPickFailed);
            return JdError;
        }
        chain.push_back(id);
        map = compose(map, inner);
        id = found;
    }
    if (chain.empty()) return JdNormal;
    db->nameOf(id, entity);
    if (xform) {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) xform[k][i] = map.m[i][k];
        for (int i = 0; i < 3; ++i) xform[3][i] = map.t[i];
    }
    if (containers) {
        resbuf* head = nullptr;
        for (JdDbObjectId ref : chain) {  // the innermost ends up first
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
    double world[3];
    if (!toWorld(point, world) || !pickTopLevel(world, entity)) {
        setErrno(kErrnoPickFailed);
        return JdError;
    }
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
