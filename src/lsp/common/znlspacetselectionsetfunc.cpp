// Express-tools selection-set helpers over the host's selection sets: sets
// to lists and back, sets of what was drawn after an entity, filtering by
// the host's filter lists, by space, UCS, visibility and kind, set algebra,
// sorting, zooming to a set, erasing, scaling to fit, the drag helpers over
// the input calls, and ellipses rebuilt as polylines.
//
// Every set built here is a new host set owned by its value; a helper that
// would return an empty set returns nil. Membership tests are the host's
// SSMEMB (O(1)) and members are walked with SSNAME (O(log n) each), so every
// helper is O(n log n) in the sizes of the sets it reads (plus the drawing
// for those that ask the host to select by a filter, and n log n calls of
// the predicate for ACET-SS-SORT).
#include <algorithm>
#include <array>
#include <cmath>
#include <cwctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "jddb.h"
#include "jddbdatabase.h"
#include "jdedcommand.h"
#include "jdedit.h"
#include "jdeduserinput.h"
#include "jdss.h"
#include "jdutil.h"
#include "znlspacetgeom.h"
#include "znlspbuiltin.h"
#include "znlspcompiled.h"
#include "znlspacet.h"

namespace {

using Name = std::array<long, 2>;

std::vector<Name> members(const long ss[2]) { return znAcetSSMembers(ss); }

// Builds a new host set; nil when nothing was added.
class SetBuilder {
public:
    SetBuilder() = default;
    SetBuilder(const SetBuilder&) = delete;
    SetBuilder& operator=(const SetBuilder&) = delete;
    ~SetBuilder() {
        if (m_made) jdedSSFree(m_set);
    }
    void add(const long ename[2]) {
        jds_name result;
        if (!m_made) {
            if (jdedSSAdd(ename, nullptr, result) != JdNormal) return;
            m_set[0] = result[0];
            m_set[1] = result[1];
            m_made = true;
        } else {
            jdedSSAdd(ename, m_set, result);
        }
    }
    // The set as a value (which then owns it), or nil.
    ZnLspNode* take() {
        if (!m_made) return znNil();
        int32_t n = 0;
        jdedSSLength(m_set, &n);
        if (n == 0) return znNil();
        m_made = false;  // handed to the value
        return ZnLspNode::createPicksetNode(m_set);
    }

private:
    jds_name m_set = {0, 0};
    bool m_made = false;
};

// A set argument; nil is taken as an empty set.
bool setArg(ZnLspArgument& args, size_t i, long ss[2], bool& given, ZnLspErrorObjectNode& err) {
    given = znGiven(args, i);
    if (!given) return true;
    ZnLspSelectionSetNode* set = nullptr;
    if (!znArgPickset(args, i, set, err)) return false;
    set->getPickSet(ss);
    return true;
}

// The first argument of a built-in that answers nil for nil: false when it
// is nil (no error) or not a set (`err` set).
bool givenSetArg(ZnLspArgument& args, long ss[2], ZnLspErrorObjectNode& err) {
    bool given;
    return setArg(args, 0, ss, given, err) && given;
}

const JdDbObject* objectOf(const long name[2]) {
    const JdDbObjectId id = JdDbDatabase::idOfName(name);
    if (id.isNull()) return nullptr;
    const JdDbObject* obj = id.db->object(id);
    return obj && !obj->isErased() ? obj : nullptr;
}

// The members the predicate keeps, as a new set (nil when none).
template <class Keep>
ZnLspNode* keepMembers(const long ss[2], Keep keep) {
    SetBuilder out;
    for (const Name& m : members(ss))
        if (keep(m.data())) out.add(m.data());
    return out.take();
}

int getInt(const wchar_t* name, int fallback) {
    int v = fallback;
    return znAcetGetVarInt(name, v) ? v : fallback;
}
std::wstring getText(const wchar_t* name) {
    JdString v;
    return znAcetGetVarString(name, v) ? std::wstring(v.kwszPtr()) : std::wstring();
}

std::wstring upper(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

// Whether an entity lies in the current space: model space, or the current
// layout's paper space when TILEMODE is 0 and CVPORT 1.
class CurrentSpace {
public:
    CurrentSpace() {
        m_paper = getInt(L"TILEMODE", 1) == 0 && getInt(L"CVPORT", 2) == 1;
        if (m_paper) m_layout = upper(getText(L"CTAB"));
    }
    bool holds(const JdDbObject& obj) const {
        const JdDbTags all = obj.getTags();
        const bool paper = jddbtags::integer(all, 67, 0) != 0;
        if (paper != m_paper) return false;
        if (!m_paper) return true;
        const JdDbTag* layout = jddbtags::find(all, 410);
        return !layout || upper(layout->text) == m_layout;
    }

private:
    bool m_paper = false;
    std::wstring m_layout;
};

// The entities of the drawing that match a filter list, selected through
// SSGET "X" (the host's filters, with SSGET's checks of the list): a set
// value, or nil when none match. Null with `err` set for a bad list.
ZnLspNode* filterSet(ZnLspNode* filter, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef mode(znStr(std::string("X")));
    if (filter->IsLspFalse()) return znAcetCall("SSGET", {mode.get()}, env, err);
    return znAcetCall("SSGET", {mode.get(), filter}, env, err);
}

// --- built-ins ----------------------------------------------------------------------

// (acet-ss-to-list set): the members' entity names in order; nil for nil.
ZnLspNode* fnSsToList(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long ss[2];
    if (!givenSetArg(args, ss, err)) return znAcetNilOrFail(err);
    ZnLspNodePtrArray* out = ZnLspNodePtrArray::alloc_me();
    for (const Name& m : members(ss)) out->AddNode(ZnLspNode::createEntityNameNode(m.data()));
    if (out->isEmpty()) {
        ZnLspNodePtrArray::FreeNodesArray(out);
        return znNil();
    }
    return ZnLspNode::createListNode(out);  // takes the array
}

// (acet-ss-new entity): a set of the main entities made after the entity
// (every entity of the drawing for nil); nil when there are none.
ZnLspNode* fnSsNew(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords start = {0, 0};
    if (!znOptEntity(args, 0, start, err)) return nullptr;
    SetBuilder out;
    jds_name at = {start[0], start[1]};
    jds_name next;
    while (jddbEntNext(at, next) == JdNormal) {
        at[0] = next[0];
        at[1] = next[1];
        const JdDbObject* obj = objectOf(next);
        if (!obj) continue;
        const std::wstring& type = obj->dxfName();
        if (type == L"VERTEX" || type == L"SEQEND" || type == L"ATTRIB") continue;
        out.add(next);
    }
    return out.take();
}

// The members of `ss` that the filter selects, kept by `keep` too.
template <class Keep>
ZnLspNode* filteredMembers(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, Keep keep) {
    long ss[2];
    bool given;
    if (!setArg(args, 0, ss, given, err)) return nullptr;
    ZnLspNodeRef matched(filterSet(args.getArgEx(1), env, err));
    if (!matched) return nullptr;
    const ZnLspSelectionSetNode* set = asPicksetNode(matched.get());
    if (!given || !set) return znNil();
    long m[2];
    set->getPickSet(m);
    return keepMembers(ss, [&](const long* e) { return jdedSSMemb(e, m) == JdNormal && keep(e); });
}

// (acet-ss-filter set filter): the members that match the filter list (as
// SSGET's filter reads it); nil when none do.
ZnLspNode* fnSsFilter(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return filteredMembers(args, env, err, [](const long*) { return true; });
}

// (acet-ss-ssget-filter set filter): the members SSGET would select with
// the filter: those that match it and lie in the current space.
ZnLspNode* fnSsSsgetFilter(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const CurrentSpace space;
    return filteredMembers(args, env, err, [&](const long* e) {
        const JdDbObject* obj = objectOf(e);
        return obj && space.holds(*obj);
    });
}

// Whether a filter list is well formed: every element a group the host
// takes (the list SSGET "X" accepts), each -4 opening operator closed by
// its own closing one, a relational operator followed by the group it
// tests. The list is read once; the host's selection is run only when the
// groups pass.
bool validFilter(ZnLspNode* filter, ZnLspEnv& env) {
    const auto* list = static_cast<const ZnLspListNode*>(filter);
    std::vector<std::wstring> open;
    bool expectGroup = false;
    for (size_t i = 0; i < list->length(); ++i) {
        const ZnLspNode* item = list->item(i);
        const auto* el = item->IsList() && !item->IsLspFalse() ? static_cast<const ZnLspListNode*>(item) : nullptr;
        long long code = 0;
        if (!el || el->length() < 2 || !el->first()->IsInteger() || !el->first()->isFixNump(code, nullptr))
            return false;
        if (code != -4) {
            expectGroup = false;
            continue;
        }
        JdString text;
        if (expectGroup || el->length() != 3 || !el->item(1)->IsDot() || !el->item(2)->isStringp(text, nullptr))
            return false;
        const std::wstring op = upper(text.kwszPtr());
        if (op == L"<AND" || op == L"<OR" || op == L"<XOR" || op == L"<NOT") {
            open.push_back(op.substr(1));
        } else if (op == L"AND>" || op == L"OR>" || op == L"XOR>" || op == L"NOT>") {
            if (open.empty() || open.back() != op.substr(0, op.size() - 1)) return false;
            open.pop_back();
        } else {
            expectGroup = true;  // a relational test of the next group
        }
    }
    if (!open.empty() || expectGroup) return false;
    ZnLspErrorObjectNode quiet;
    ZnLspNodeRef tried(filterSet(filter, env, quiet));
    return tried.get() != nullptr;
}

// (acet-ss-filter-validate filter): T when the filter list is well formed
// (see validFilter), else nil.
ZnLspNode* fnSsFilterValidate(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNode* f = args.getArgEx(0);
    if (f->IsLspFalse()) return znT(env);
    if (!f->isListp(true, &err)) return nullptr;
    return znBool(env, validFilter(f, env));
}

// (acet-ss-flt-cspace set): the members in the current space (model space,
// or the current layout's paper space); nil when none.
ZnLspNode* fnSsFltCspace(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long ss[2];
    if (!givenSetArg(args, ss, err)) return znAcetNilOrFail(err);
    const CurrentSpace space;
    return keepMembers(ss, [&](const long* e) {
        const JdDbObject* obj = objectOf(e);
        return obj && space.holds(*obj);
    });
}

// (acet-ss-filter-current-ucs set): the members whose plane is the current
// UCS's XY plane or parallel to it (their extrusion direction, (0 0 1)
// when they have none, along the UCS Z axis); nil when none.
ZnLspNode* fnSsFilterCurrentUcs(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long ss[2];
    if (!givenSetArg(args, ss, err)) return znAcetNilOrFail(err);
    resbuf from{}, to{};
    from.restype = to.restype = JdRtShort;
    from.resval.rint = 1;
    to.resval.rint = 0;
    const double unitZ[3] = {0, 0, 1};
    double z[3];
    if (jdedTrans(unitZ, &from, &to, 1, z) != JdNormal) return znNil();
    return keepMembers(ss, [&](const long* e) {
        const JdDbObject* obj = objectOf(e);
        if (!obj) return false;
        const JdDbTags tags = obj->getTags();
        const JdDbTag* n = jddbtags::find(tags, 210);
        const double v[3] = {n ? n->point[0] : 0, n ? n->point[1] : 0, n ? n->point[2] : 1};
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (!(len > 0)) return false;
        return (v[0] * z[0] + v[1] * z[1] + v[2] * z[2]) / len > 1 - 1e-9;
    });
}

// (acet-ss-intersection set1 set2): the members of the first set that are
// also in the second; nil when none.
ZnLspNode* fnSsIntersection(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long a[2], b[2];
    bool ga, gb;
    if (!setArg(args, 0, a, ga, err) || !setArg(args, 1, b, gb, err)) return nullptr;
    if (!ga || !gb) return znNil();
    return keepMembers(a, [&](const long* e) { return jdedSSMemb(e, b) == JdNormal; });
}

// (acet-ss-remove set1 set2): the members of the second set that are not
// in the first (set1 taken away from set2); nil when none are left.
ZnLspNode* fnSsRemove(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long a[2], b[2];
    bool ga, gb;
    if (!setArg(args, 0, a, ga, err) || !setArg(args, 1, b, gb, err)) return nullptr;
    if (!gb) return znNil();
    return keepMembers(b, [&](const long* e) { return !ga || jdedSSMemb(e, a) != JdNormal; });
}

// (acet-ss-remove-dups-reverse set-or-names): a new set of the distinct
// entities of a set or a list of entity names, last first; nil when empty.
ZnLspNode* fnSsRemoveDupsReverse(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspNode* a = args.getArgEx(0);
    std::vector<Name> names;
    if (asPicksetNode(a)) {
        long ss[2];
        asPicksetNode(a)->getPickSet(ss);
        names = members(ss);
    } else {
        const ZnLspListNode* list = nullptr;
        if (!znArgList(args, 0, list, err)) return nullptr;
        for (size_t i = 0; list && i < list->length(); ++i) {
            const ZnLspEnityNode* e = asEntityNode(list->item(i));
            if (!e) return znFailType(err, TE_ENTITYP, list->item(i));
            Name n;
            e->getEntityName(n.data());
            names.push_back(n);
        }
    }
    SetBuilder out;  // adding a member twice keeps the first
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        if (objectOf(it->data())) out.add(it->data());
    return out.take();
}

// (acet-ss-sort set predicate): a new set of the members ordered by the
// predicate, called with two entity names (as VL-SORT calls it; the order
// of members it finds equal is kept); nil for an empty set.
ZnLspNode* fnSsSort(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long ss[2];
    bool given;
    ZnLspNodeRef fn;
    if (!setArg(args, 0, ss, given, err) || !znArgFunction(args, 1, fn, env, err)) return nullptr;
    if (!given) return znNil();
    std::vector<Name> names = members(ss);
    std::vector<ZnLspNodeRef> nodes;
    nodes.reserve(names.size());
    for (const Name& n : names) nodes.emplace_back(ZnLspNode::createEntityNameNode(n.data()));
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    bool failed = false;
    ZnLspRepeatedCall predicate(fn.get());
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        if (failed) return false;
        ZnLspNode* const pair[2] = {nodes[x].get(), nodes[y].get()};
        ZnLspNodeRef r(predicate.call(pair, 2, env, err));
        if (!r) {
            failed = true;
            return false;
        }
        return !r->IsLspFalse();
    });
    if (failed) return nullptr;
    SetBuilder out;
    for (size_t i : order) out.add(names[i].data());
    return out.take();
}

// (acet-ss-visible set): the members that can be seen: not invisible
// (group 60), on a layer that is on and not frozen; nil when none.
ZnLspNode* fnSsVisible(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long ss[2];
    if (!givenSetArg(args, ss, err)) return znAcetNilOrFail(err);
    std::unordered_map<std::wstring, bool> layerShown;  // one table look-up per layer
    return keepMembers(ss, [&](const long* e) {
        const JdDbObject* obj = objectOf(e);
        if (!obj) return false;
        const JdDbTags tags = obj->getTags();
        if (jddbtags::integer(tags, 60, 0) == 1) return false;
        const JdDbTag* layer = jddbtags::find(tags, 8);
        const std::wstring name = upper(layer ? layer->text : L"0");
        auto found = layerShown.find(name);
        if (found == layerShown.end()) {
            const JdDbObjectId id = obj->id().db->tableRecord(L"LAYER", name);
            bool shown = true;
            if (!id.isNull()) {
                const JdDbTags rec = id.db->object(id)->getTags();
                shown = jddbtags::integer(rec, 62, 7) >= 0 && (jddbtags::integer(rec, 70, 0) & 1) == 0;
            }
            found = layerShown.emplace(name, shown).first;
        }
        return found->second;
    });
}

// (acet-ss-annotation-filter set): the members that annotate the drawing:
// texts, attribute definitions, dimensions, leaders, multileaders and
// tolerances; nil when none.
ZnLspNode* fnSsAnnotationFilter(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long ss[2];
    if (!givenSetArg(args, ss, err)) return znAcetNilOrFail(err);
    static const wchar_t* const kinds[] = {L"TEXT",   L"MTEXT",       L"ATTDEF",  L"DIMENSION", L"ARC_DIMENSION",
                                           L"LEADER", L"MULTILEADER", L"MLEADER", L"TOLERANCE"};
    return keepMembers(ss, [&](const long* e) {
        const JdDbObject* obj = objectOf(e);
        if (!obj) return false;
        for (const wchar_t* k : kinds)
            if (obj->dxfName() == k) return true;
        return false;
    });
}

// (acet-ss-zoom-extents set): sets the view to show every member (with a
// small margin) and returns T; nil when no member has extents.
ZnLspNode* fnSsZoomExtents(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long ss[2];
    bool given;
    if (!setArg(args, 0, ss, given, err)) return nullptr;
    double lo[3], hi[3];
    if (!given || !znAcetSetExtents(ss, true, lo, hi)) return znNil();
    return znBool(env, znAcetZoomToWorldBox(lo, hi));
}

// (acet-ss-entdel set): erases every member (ENTDEL on each: an erased
// member comes back) and returns the set; nil for nil.
ZnLspNode* fnSsEntdel(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long ss[2];
    if (!givenSetArg(args, ss, err)) return znAcetNilOrFail(err);
    for (const Name& m : members(ss)) jddbEntDel(m.data());
    return args.getArgEx(0)->AddRef();
}

// (acet-ss-clear-prev): empties the previous selection (what "P" selects)
// and returns nil.
ZnLspNode* fnSsClearPrev(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    jdedSSSetPrevious(nullptr);
    return znNil();
}

// (acet-ss-convert-ellipses-to-plines set [spans]): replaces every ellipse
// among the members by a polyline of arcs (ACET-GEOM-ELLIPSE-TO-PLINE) and
// returns a new set of the members with the polylines in the ellipses'
// places; nil for nil.
ZnLspNode* fnSsConvertEllipses(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long ss[2];
    bool given;
    long long spans = 16;
    if (!setArg(args, 0, ss, given, err) || !znOptInt(args, 1, spans, err)) return nullptr;
    if (!given) return znNil();
    spans = std::clamp(spans, 2LL, 100000LL);
    SetBuilder out;
    for (const Name& m : members(ss)) {
        const JdDbObject* obj = objectOf(m.data());
        if (!obj) continue;
        jds_name made;
        if (obj->dxfName() == L"ELLIPSE" && znAcetEllipseToPline(m.data(), static_cast<int>(spans), made, env))
            out.add(made);
        else
            out.add(m.data());
    }
    return out.take();
}

// The prompt of a drag helper: its argument, else the catalogue's.
bool promptArg(ZnLspArgument& args, size_t i, ZnLspMessageId fallback, JdString& prompt, ZnLspErrorObjectNode& err) {
    if (znGiven(args, i)) return znArgWString(args, i, prompt, err);
    prompt = znMessage(fallback);
    return true;
}

// Reads the set, the base point and the prompt of a drag helper.
bool dragArgs(ZnLspArgument& args, ZnLspMessageId fallback, double (&base)[3], JdString& prompt,
              ZnLspErrorObjectNode& err) {
    long ss[2];
    bool given;
    int dim = 0;
    return setArg(args, 0, ss, given, err) && znArgPoint(args, 1, base, dim, err) &&
           promptArg(args, 2, fallback, prompt, err);
}

ZnLspNode* inputResult(int status, ZnLspNode* value, ZnLspErrorObjectNode& err) {
    if (status == JdNormal) return value;
    if (status == JdCancel) return znFail(err, ERR_QUIT_CANCEL);
    return znNil();
}

// (acet-ss-drag-move set base [prompt]): asks for the point the set is
// moved to from the base point (UCS) and returns it; nil on Enter. The set
// is not changed: the caller moves it.
ZnLspNode* fnSsDragMove(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double base[3], to[3];
    JdString prompt;
    if (!dragArgs(args, MSG_ACET_DRAG_MOVE, base, prompt, err)) return nullptr;
    const int status = jdedGetPoint(base, prompt.kwszPtr(), to);
    return inputResult(status, status == JdNormal ? ZnLspNode::create3DPointNode(to) : nullptr, err);
}

// (acet-ss-drag-rotate set base [prompt]): asks for the angle the set is
// turned by about the base point and returns it in radians; nil on Enter.
ZnLspNode* fnSsDragRotate(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double base[3], angle = 0;
    JdString prompt;
    if (!dragArgs(args, MSG_ACET_DRAG_ROTATE, base, prompt, err)) return nullptr;
    const int status = jdedGetAngle(base, prompt.kwszPtr(), &angle);
    return inputResult(status, status == JdNormal ? znReal(angle) : nullptr, err);
}

// (acet-ss-drag-scale set base [prompt]): asks for the factor the set is
// scaled by from the base point (typed, or the distance to a point) and
// returns it; nil on Enter.
ZnLspNode* fnSsDragScale(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double base[3], factor = 0;
    JdString prompt;
    if (!dragArgs(args, MSG_ACET_DRAG_SCALE, base, prompt, err)) return nullptr;
    const int status = jdedGetDist(base, prompt.kwszPtr(), &factor);
    return inputResult(status, status == JdNormal ? znReal(factor) : nullptr, err);
}

// How a set fits a box: the lower-left corner of its extents (the base),
// the factor that makes the extents fit the box p1-p2 whole, and the box's
// lower-left corner (the base's place after the fit), all in the UCS.
struct Fit {
    double base[3], target[3], factor;
};
bool fitOf(const long ss[2], const double p1[3], const double p2[3], Fit& fit) {
    double lo[3], hi[3];
    if (!znAcetSetExtents(ss, true, lo, hi)) return false;
    resbuf wcs{}, ucs{};
    wcs.restype = ucs.restype = JdRtShort;
    wcs.resval.rint = 0;
    ucs.resval.rint = 1;
    if (jdedTrans(lo, &wcs, &ucs, 0, fit.base) != JdNormal) return false;
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    const double bw = std::fabs(p2[0] - p1[0]), bh = std::fabs(p2[1] - p1[1]);
    double f = HUGE_VAL;
    if (w > 0) f = std::min(f, bw / w);
    if (h > 0) f = std::min(f, bh / h);
    if (!std::isfinite(f) || !(f > 0)) return false;
    fit.factor = f;
    fit.target[0] = std::min(p1[0], p2[0]);
    fit.target[1] = std::min(p1[1], p2[1]);
    fit.target[2] = p1[2];
    return true;
}

// Arguments (set p1 p2) as the fit of the set into the box: false with `err`
// set when an argument is wrong, false alone when the set is nil, has no
// extents or the box is flat.
bool fitArgs(ZnLspArgument& args, Fit& fit, ZnLspErrorObjectNode& err) {
    long ss[2];
    bool given;
    double p1[3], p2[3];
    int dim = 0;
    if (!setArg(args, 0, ss, given, err) || !znArgPoint(args, 1, p1, dim, err) || !znArgPoint(args, 2, p2, dim, err))
        return false;
    return given && fitOf(ss, p1, p2, fit);
}

// (acet-ss-scale-to-fit-base set p1 p2): (base factor) that scale the
// set's extents to fit the box with corners p1 and p2 (UCS): the base is
// the extents' lower-left corner; nil when the set has no extents or the
// box is flat.
ZnLspNode* fnSsScaleToFitBase(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    Fit fit;
    if (!fitArgs(args, fit, err)) return znAcetNilOrFail(err);
    ZnLspNodePtrArray* out = ZnLspNodePtrArray::alloc_me();
    out->AddNode(ZnLspNode::create3DPointNode(fit.base));
    out->AddNode(znReal(fit.factor));
    return ZnLspNode::createListNode(out);  // takes the array
}

// (acet-ss-scale-to-fit set p1 p2): scales the set about its extents'
// lower-left corner to fit the box p1-p2 and moves it to the box's
// lower-left corner, with the SCALE and MOVE commands run through VL-CMDF
// (each one undo step); returns the factor, nil when nothing was done.
ZnLspNode* fnSsScaleToFit(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Fit fit;
    if (!fitArgs(args, fit, err)) return znAcetNilOrFail(err);
    ZnLspNode* set = args.getArgEx(0);
    ZnLspNodeRef scale(znStr(std::string("_.SCALE"))), move(znStr(std::string("_.MOVE")));
    ZnLspNodeRef enter(znStr(std::string())), base(znAcetPoint(fit.base)), target(znAcetPoint(fit.target));
    ZnLspNodeRef factor(znReal(fit.factor));
    ZnLspNodeRef scaled(znAcetCall("VL-CMDF", {scale.get(), set, enter.get(), base.get(), factor.get()}, env, err));
    if (!scaled) return nullptr;
    ZnLspNodeRef moved(znAcetCall("VL-CMDF", {move.get(), set, enter.get(), base.get(), target.get()}, env, err));
    if (!moved) return nullptr;
    return znReal(fit.factor);
}

}  // namespace

extern const ZnLspBuiltinDef g_znAcetSelectionSetFunctions[] = {
    ZN_BUILTIN("ACET-SS-ANNOTATION-FILTER", fnSsAnnotationFilter, 1, 1),
    ZN_BUILTIN("ACET-SS-CLEAR-PREV", fnSsClearPrev, 0, 0),
    ZN_BUILTIN("ACET-SS-CONVERT-ELLIPSES-TO-PLINES", fnSsConvertEllipses, 1, 2),
    ZN_BUILTIN("ACET-SS-DRAG-MOVE", fnSsDragMove, 2, 3),
    ZN_BUILTIN("ACET-SS-DRAG-ROTATE", fnSsDragRotate, 2, 3),
    ZN_BUILTIN("ACET-SS-DRAG-SCALE", fnSsDragScale, 2, 3),
    ZN_BUILTIN("ACET-SS-ENTDEL", fnSsEntdel, 1, 1),
    ZN_BUILTIN("ACET-SS-FILTER", fnSsFilter, 2, 2),
    ZN_BUILTIN("ACET-SS-FILTER-CURRENT-UCS", fnSsFilterCurrentUcs, 1, 1),
    ZN_BUILTIN("ACET-SS-FILTER-ITEM", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-SS-FILTER-VALIDATE", fnSsFilterValidate, 1, 1),
    ZN_BUILTIN("ACET-SS-FLT-CSPACE", fnSsFltCspace, 1, 1),
    ZN_BUILTIN("ACET-SS-INTERSECTION", fnSsIntersection, 2, 2),
    ZN_BUILTIN("ACET-SS-NEW", fnSsNew, 1, 1),
    ZN_BUILTIN("ACET-SS-REMOVE", fnSsRemove, 2, 2),
    ZN_BUILTIN("ACET-SS-REMOVE-DUPS", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-SS-REMOVE-DUPS-EXTENTS-LIST", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-SS-REMOVE-DUPS-GENERALIZE-ENT", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-SS-REMOVE-DUPS-REVERSE", fnSsRemoveDupsReverse, 1, 1),
    ZN_BUILTIN("ACET-SS-SCALE-TO-FIT", fnSsScaleToFit, 3, 3),
    ZN_BUILTIN("ACET-SS-SCALE-TO-FIT-BASE", fnSsScaleToFitBase, 3, 3),
    ZN_BUILTIN("ACET-SS-SORT", fnSsSort, 2, 2),
    ZN_BUILTIN("ACET-SS-SSGET-FILTER", fnSsSsgetFilter, 2, 2),
    ZN_BUILTIN("ACET-SS-TO-LIST", fnSsToList, 1, 1),
    ZN_BUILTIN("ACET-SS-VISIBLE", fnSsVisible, 1, 1),
    ZN_BUILTIN("ACET-SS-ZOOM-EXTENTS", fnSsZoomExtents, 1, 1),
    ZN_BUILTIN_END,
};
