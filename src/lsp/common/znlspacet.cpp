// The helpers shared by the express-tools built-ins (see znlspacet.h).
#include "znlspacet.h"

#include <string_view>
#include <unordered_map>

#include "jdedcommand.h"
#include "jdedit.h"
#include "jdss.h"
#include "znlspmodule.h"

// Prints the usage text on its own line and sets the request message on `err`; the null result
// makes the caller stop with that error.
ZnLspNode* znAcetUsageFail(ZnLspErrorObjectNode& err, ZnLspMessageId usage) {
    jdutPrintf(L"\n%ls\n", znMessage(usage).kwszPtr());
    err.SetMessage(MSG_ADS_REQUEST);
    return nullptr;
}

// The not-implemented text is printed first; `nilState` then picks a nil error over error code -2,
// and null is returned either way.
ZnLspNode* znAcetNotImplemented(ZnLspErrorObjectNode& err, bool nilState) {
    jdutPrintf(L"\n%ls\n", znMessage(MSG_ACET_NOT_IMPLEMENTED).kwszPtr());
    if (nilState) err.SetNilError();
    else err.SetError(-2);
    return nullptr;
}

// Has the built-in signature, so it can fill a table entry directly; it always reports error -2.
ZnLspNode* znAcetFnNotImplemented(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return znAcetNotImplemented(err, false);
}

// Nil while `err` is still ok, otherwise null so that an error already set is carried on.
ZnLspNode* znAcetNilOrFail(ZnLspErrorObjectNode& err) { return err.IsOk() ? znNil() : nullptr; }

// Only ASCII a to z are raised; every other byte, including UTF-8 sequences, passes through
// unchanged, so "ab-é" becomes "AB-é".
std::string znAcetUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// A 2D point gets z = 0 whatever `znArgPoint` leaves in `p[2]`, so (1 2) comes back as {1, 2, 0}.
bool znAcetArgPoint(const ZnLspArgument& a, size_t i, double (&p)[3], ZnLspErrorObjectNode& err) {
    int dim = 0;
    p[2] = 0.0;
    if (!znArgPoint(a, i, p, dim, err)) return false;
    if (dim == 2) p[2] = 0.0;
    return true;
}

// The angle is taken as a plain real in radians, with no unit conversion.
bool znAcetArgAngle(const ZnLspArgument& a, size_t i, double& radians, ZnLspErrorObjectNode& err) {
    return znArgReal(a, i, radians, err);
}

// Copies the selection-set name out of the pickset node into `ss`.
bool znAcetArgSS(const ZnLspArgument& a, size_t i, jds_name ss, ZnLspErrorObjectNode& err) {
    ZnLspSelectionSetNode* node = nullptr;
    if (!znArgPickset(a, i, node, err)) return false;
    node->getPickSet(ss);
    return true;
}

// Each item must be a point; 2D items get z = 0.
bool znAcetArgPointList(const ZnLspArgument& a, size_t i, std::vector<std::array<double, 3>>& pts,
                        ZnLspErrorObjectNode& err) {
    const ZnLspListNode* list = nullptr;
    if (!znArgList(a, i, list, err)) return false;
    pts.clear();
    // A nil list gives an empty `pts` and true.
    if (!list) return true;
    pts.reserve(list->length());
    bool ok = true;
    list->scan([&](ZnLspNode* item) {
        double p[3] = {0, 0, 0};
        int dim = 0;
        // Returning false ends the scan at the first item that is not a point; `err` holds the
        // detail, and points before it stay in `pts`.
        if (!item->isPointp(p, dim, &err)) return ok = false;
        if (dim == 2) p[2] = 0.0;
        pts.push_back({p[0], p[1], p[2]});
        return true;
    });
    return ok;
}

// A failing or zero length gives an empty vector; members whose name lookup fails are skipped, so
// the result can be shorter than the set.
std::vector<std::array<long, 2>> znAcetSSMembers(const jds_name ss) {
    std::vector<std::array<long, 2>> out;
    int32_t n = 0;
    if (jdedSSLength(ss, &n) != JdNormal || n <= 0) return out;
    out.reserve(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        jds_name e = {0, 0};
        if (jdedSSName(ss, k, e) == JdNormal) out.push_back({e[0], e[1]});
    }
    return out;
}

ZnLspNode* znAcetPoint(const double (&p)[3]) { return ZnLspNode::createListNodePnt3D(p[0], p[1], p[2]); }
ZnLspNode* znAcetPoint(double x, double y, double z) { return ZnLspNode::createListNodePnt3D(x, y, z); }
ZnLspNode* znAcetSSNode(const jds_name ss) { return ZnLspNode::createPicksetNode(ss); }
ZnLspNode* znAcetEntityNode(const jds_name ent) { return ZnLspNode::createEntityNameNode(ent); }

namespace {

// Every registered built-in by name; a name registered twice keeps the
// later entry, as registration does.
const ZnLspBuiltinDef* findBuiltin(const char* name) {
    // Built once, on first use, from the null-terminated list of tables, each ending at a null
    // name; special entries are left out, and the keys view the names in the tables.
    static const std::unordered_map<std::string_view, const ZnLspBuiltinDef*> byName = [] {
        std::unordered_map<std::string_view, const ZnLspBuiltinDef*> m;
        for (const ZnLspBuiltinDef* const* t = g_znBuiltinTables; *t; ++t)
            for (const ZnLspBuiltinDef* d = *t; d->name; ++d)
                if (!d->special) m[d->name] = d;
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

}  // namespace

ZnLspNode* znAcetCallArgs(const char* name, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspBuiltinDef* def = findBuiltin(name);
    if (!def) return znFail(err, ERR_NO_FUNCTION, name);
    const long n = long(args.ArgCount());
    if (n < def->minArgs) return znFail(err, ERR_TOO_FEW_ARGS);
    // A negative `maxArgs` means there is no upper bound.
    if (def->maxArgs >= 0 && n > def->maxArgs) return znFail(err, ERR_TOO_MANY_ARGS);
    // `fn` is used when present; otherwise `magicFn` is called with the entry's `magic` value.
    return def->fn ? def->fn(args, env, err) : def->magicFn(args, env, err, def->magic);
}

ZnLspNode* znAcetCall(const char* name, std::initializer_list<ZnLspNode*> args, ZnLspEnv& env,
                      ZnLspErrorObjectNode& err) {
    ZnLspArgument vec;
    // A null argument becomes nil; every other argument is add-ref'd before it is pushed.
    for (ZnLspNode* a : args) vec.PushArg(a ? a->AddRef() : znNil());
    return znAcetCallArgs(name, vec, env, err);
}

// Finds the first element whose car is `code`: (8 . "0") gives "0", and (10 1.0 2.0 3.0) gives
// (1.0 2.0 3.0), which `keep` holds so it outlives the call. A non-list or no match gives null.
ZnLspNode* znAcetDxf(int code, const ZnLspNode* elist, ZnLspNodeRef& keep) {
    const ZnLspListNode* list = asList(elist);
    if (!list) return nullptr;
    ZnLspNode* found = nullptr;
    list->scan([&](ZnLspNode* item) {
        const ZnLspListNode* pair = asList(item);
        if (!pair || pair->isEmptyList()) return true;
        long long key = 0;
        if (!pair->first()->IsNumber() || !pair->first()->isFixNump(key, nullptr) || key != code) return true;
        if (pair->length() == 3 && pair->item(1)->IsDot()) {
            found = pair->item(2);
        } else {
            keep.reset(pair->tailFrom(1));
            found = keep.get();
        }
        return false;
    });
    return found;
}

namespace {

// One host record released on every path (strings it holds with it).
struct HostRecord {
    // Created empty, then released together with whatever strings the host put into it.
    resbuf* rb = jdutNewRb(JdRtNone);
    HostRecord() = default;
    HostRecord(const HostRecord&) = delete;
    HostRecord& operator=(const HostRecord&) = delete;
    ~HostRecord() { jdutRelRb(rb); }
};

}  // namespace

bool znAcetGetVarInt(const wchar_t* name, int& value) {
    HostRecord r;
    if (jdedGetVar(name, r.rb) != JdNormal) return false;
    // A long result is narrowed to int; any other type returns false and leaves `value` untouched.
    if (r.rb->restype == JdRtShort) value = r.rb->resval.rint;
    else if (r.rb->restype == JdRtLong) value = int(r.rb->resval.rlong);
    else return false;
    return true;
}

bool znAcetGetVarString(const wchar_t* name, JdString& value) {
    HostRecord r;
    if (jdedGetVar(name, r.rb) != JdNormal || r.rb->restype != JdRtString) return false;
    // A string result whose pointer is null reads as empty text.
    value = JdString(r.rb->resval.rstring ? r.rb->resval.rstring : L"");
    return true;
}

bool znAcetCmdExit() {
    // Each cancel ends one command level; the bound keeps a host that never
    // lets go from holding the evaluation forever.
    for (int level = 0; level < 16; ++level) {
        int active = 0;
        // Bit 1 of CMDACTIVE marks an active command; a failed read also counts as having left.
        if (!znAcetGetVarInt(L"CMDACTIVE", active) || (active & 1) == 0) return true;
        jdedCmdS(nullptr);
    }
    int active = 0;
    // After 16 cancels, true only when no command is still active.
    return znAcetGetVarInt(L"CMDACTIVE", active) && (active & 1) == 0;
}
