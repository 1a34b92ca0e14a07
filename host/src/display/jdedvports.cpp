// The viewport list of the current space (VPORTS): the "*Active" records of
// the viewport table in model space, the viewport entities of the layout in
// paper space, each as (number lower-left upper-right), the current first.
#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "jddbdatabase.h"
#include "jddisplay.h"
#include "jdedit.h"

namespace {

struct Port {
    int number = 0;
    // The corners are 2D.
    double lo[2] = {0, 0}, hi[2] = {0, 0};
};

// The fallback is returned when the variable cannot be read or is neither short nor long.
int shortVar(const wchar_t* name, int fallback) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal) return fallback;
    if (rb.restype == JdRtShort) return rb.resval.rint;
    if (rb.restype == JdRtLong) return rb.resval.rlong;
    return fallback;
}

using jddbtags::find;
double real(const JdDbTags& tags, int code) {
    const JdDbTag* t = find(tags, code);
    // An absent group reads as 0.
    return t ? t->real : 0.0;
}

bool isActive(const std::wstring& name) {
    static const std::wstring kActive = L"*ACTIVE";
    if (name.size() != kActive.size()) return false;
    // The comparison ignores case, so "*Active" and "*ACTIVE" both match.
    for (size_t i = 0; i < name.size(); ++i)
        if (static_cast<wchar_t>(std::towupper(name[i])) != kActive[i]) return false;
    return true;
}

// Model space: the tiled viewports are numbered from 2 in table order, so
// that the first is the one CVPORT names in a new drawing.
void modelPorts(const JdDbDatabase& db, std::vector<Port>& out) {
    int number = 2;
    for (JdDbObjectId id : db.tableRecords(L"VPORT")) {
        const JdDbObject* o = db.object(id);
        // Erased records and records not named *Active take no number, so the numbers stay
        // consecutive.
        if (!o || o->isErased()) continue;
        const JdDbTags tags = o->getTags();
        const JdDbTag* name = find(tags, 2);
        if (!name || !isActive(name->text)) continue;
        Port p;
        p.number = number++;
        // A missing group 10 or 11 leaves that corner at (0, 0).
        if (const JdDbTag* t = find(tags, 10)) p.lo[0] = t->point[0], p.lo[1] = t->point[1];
        if (const JdDbTag* t = find(tags, 11)) p.hi[0] = t->point[0], p.hi[1] = t->point[1];
        out.push_back(p);
    }
}

void paperPorts(const JdDbDatabase& db, std::vector<Port>& out) {
    for (JdDbObjectId id : db.blockEntities(db.paperSpace())) {
        const JdDbObject* o = db.object(id);
        // Only live VIEWPORT entities of the paper-space block are listed.
        if (!o || o->isErased() || o->dxfName() != L"VIEWPORT") continue;
        const JdDbTags tags = o->getTags();
        const JdDbTag* number = find(tags, 69);
        const JdDbTag* centre = find(tags, 10);
        // A viewport without a number (69) or centre (10) is skipped.
        if (!number || !centre) continue;
        // Groups 40 and 41 are the full width and height. For example, centre (10, 5) with width 8
        // and height 4 gives lo (6, 3) and hi (14, 7).
        const double w = real(tags, 40) / 2, h = real(tags, 41) / 2;
        Port p;
        p.number = static_cast<int>(number->integer);
        p.lo[0] = centre->point[0] - w, p.lo[1] = centre->point[1] - h;
        p.hi[0] = centre->point[0] + w, p.hi[1] = centre->point[1] + h;
        out.push_back(p);
    }
}

}  // namespace

int jdedVports(resbuf** result) {
    if (!result) return JdError;
    *result = nullptr;
    const JdDbDatabase* db = jddbWorkingDatabase();
    if (!db) return JdError;
    std::vector<Port> ports;
    // TILEMODE defaults to 1, which lists the model-space viewports.
    if (shortVar(L"TILEMODE", 1) != 0) modelPorts(*db, ports);
    else paperPorts(*db, ports);
    const int current = shortVar(L"CVPORT", 2);
    // The ports numbered CVPORT move to the front and the rest keep their order; when none match,
    // the order is unchanged.
    std::stable_partition(ports.begin(), ports.end(), [&](const Port& p) { return p.number == current; });

    // A dummy head lets the first append work like the others; with no ports the result stays
    // null.
    resbuf head{};
    resbuf* tail = &head;
    auto append = [&](resbuf* rb) {
        tail->rbnext = rb;
        tail = rb;
    };
    for (const Port& p : ports) {
        // Each port becomes a list of its number, then its lower-left and upper-right points.
        append(jdutNewRb(JdRtListBegin));
        resbuf* n = jdutNewRb(JdRtShort);
        n->resval.rint = static_cast<short>(p.number);
        append(n);
        for (const double* corner : {p.lo, p.hi}) {
            resbuf* c = jdutNewRb(JdRtPoint2d);
            c->resval.rpoint[0] = corner[0];
            c->resval.rpoint[1] = corner[1];
            append(c);
        }
        append(jdutNewRb(JdRtListEnd));
    }
    *result = head.rbnext;
    return JdNormal;
}
