// Selection-set built-ins: SSGET (reading the mode, its points and the
// filter list, then one host call), SSADD, SSDEL, SSLENGTH, SSMEMB, SSNAME,
// SSNAMEX, SSGETFIRST and SSSETFIRST. A set lives in the host; its value
// here frees it when the last reference goes. Host refusals are nil (0 for
// SSLENGTH); every chain built is released on every path.
#include <cwctype>
#include <memory>
#include <string>

#include "jdedinput.h"
#include "jdss.h"
#include "znlspbuiltin.h"
#include "znlspvaluechain.h"

namespace {

// The length of the buffer that receives a keyword typed at a selection.
constexpr int kKeywordLength = 260;

using Chain = ZnLspChain;

// An entity-name argument: anything else is the type error "lentityp ...".
bool entityArg(ZnLspArgument& args, size_t i, ZnLspEntityWords& name, ZnLspErrorObjectNode& err) {
    return znArgEntity(args, i, name, err, MSG_DETAIL_SS_LENTITYP);
}

void setName(const ZnLspSelectionSetNode* node, long* out) { node->getPickSet(out); }

// How many point arguments a mode takes.
enum class PointArgs { None, Two, List };

// Classifies the upper-cased mode: option modifiers are cut out, then the
// mode words are looked for group by group (the first group with a word
// found decides).
PointArgs classify(std::wstring work) {
    static const wchar_t* const modifiers[] = {L":E", L":L", L":N", L":R", L":S", L":U", L":V"};
    for (const wchar_t* m : modifiers)
        for (size_t at; (at = work.find(m)) != std::wstring::npos;) work.erase(at, 2);
    auto any = [&](std::initializer_list<const wchar_t*> words) {
        for (const wchar_t* w : words)
            if (work.find(w) != std::wstring::npos) return true;
        return false;
    };
    if (any({L"CL"})) return PointArgs::None;
    if (any({L"WP", L"CP", L"F"})) return PointArgs::List;
    if (any({L"C", L"W"})) return PointArgs::Two;
    return PointArgs::None;
}

// Whether the mode is only option modifiers (and prefixes): such a mode
// picks at a point when one follows.
bool onlyModifiers(std::wstring work) {
    static const wchar_t* const modifiers[] = {L":E", L":L", L":N", L":R", L":S", L":U", L":V"};
    for (const wchar_t* m : modifiers)
        for (size_t at; (at = work.find(m)) != std::wstring::npos;) work.erase(at, 2);
    for (wchar_t c : work)
        if (c != L'_' && c != L'.' && c != L' ') return false;
    return true;
}

// Whether anything is left of the mode once the option words, the colons
// before option letters and the blanks are taken away.
bool modeHasContent(std::wstring copy) {
    static const wchar_t* const words[] = {L":H", L":O", L":Q", L":T", L":Y", L":Z"};
    for (const wchar_t* w : words)
        for (size_t at; (at = copy.find(w)) != std::wstring::npos;) copy.erase(at, 2);
    std::wstring left;
    for (size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] == L':' && i + 1 < copy.size() && std::wcschr(L"DEHKNOQRSTUVYZ", copy[i + 1])) continue;
        if (copy[i] == L' ') continue;
        left += copy[i];
    }
    return !left.empty();
}

// A list of points as a chain of 3D point records; false for anything else
// (an empty list included).
bool pointChain(const ZnLspNode* n, Chain& chain) {
    if (!n->IsList() || n->IsLspFalse()) return false;
    const auto* list = static_cast<const ZnLspListNode*>(n);
    if (list->isDotted() || list->length() == 0) return false;
    resbuf* tail = nullptr;
    for (size_t i = 0; i < list->length(); ++i) {
        double p[3] = {0, 0, 0};
        if (!list->item(i)->isPointp(p)) return false;
        resbuf* rb = jdutNewRb(JdRtPoint3d);
        if (!rb) return false;
        for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = p[k];
        if (tail) tail->rbnext = rb;
        else chain.reset(rb);
        tail = rb;
    }
    return true;
}

// The filter-list argument as an entity-data chain (nil: none).
bool filterChain(const ZnLspNode* n, Chain& chain, ZnLspErrorObjectNode& err) {
    if (n->IsLspFalse()) return true;
    if (!n->IsList() || static_cast<const ZnLspListNode*>(n)->isDotted()) {
        znFail(err, MSG_SSGET_LIST);
        return false;
    }
    ZnLspErrorObjectNode conversion;
    chain.reset(znEntListToRb(n, conversion));
    if (!chain) {
        znFail(err, MSG_SSGET_LIST_VALUE);
        return false;
    }
    return true;
}

// (SSGET [mode] [point1 [point2 | points]] [filter]).
ZnLspNode* fnSsGet(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const size_t count = args.ArgCount();
    std::wstring mode;
    bool haveMode = false;
    double p1[3] = {0, 0, 0}, p2[3] = {0, 0, 0};
    const void* first = nullptr;
    const void* second = nullptr;
    Chain points, filter;
    size_t next = 0;
    if (count > 0) {
        const ZnLspNode* a0 = args.getArgEx(0);
        if (a0->isPointp(p1)) {
            first = p1;
            next = 1;
        } else if (a0->IsString()) {
            JdString text;
            if (!znArgWString(args, 0, text, err)) return nullptr;
            mode = text.kwszPtr();
            for (wchar_t& c : mode) c = static_cast<wchar_t>(std::towupper(c));
            haveMode = true;
            next = 1;
            if (!modeHasContent(mode)) return znFail(err, ERR_TOO_FEW_ARGS);
            switch (classify(mode)) {
            case PointArgs::Two:
                if (count < 3 || !args.getArgEx(1)->isPointp(p1) || !args.getArgEx(2)->isPointp(p2))
                    return znFail(err, ERR_BAD_POINT_ARG);
                first = p1;
                second = p2;
                next = 3;
                break;
            case PointArgs::List:
                if (count < 2 || !pointChain(args.getArgEx(1), points)) return znFail(err, ERR_BAD_POINT_LIST);
                first = points.get();
                next = 2;
                break;
            case PointArgs::None:
                // A point after modifiers alone (":E") is where they pick: a
                // point is never a filter list, so nothing valid is taken away.
                if (onlyModifiers(mode) && count > 1 && args.getArgEx(1)->isPointp(p1)) {
                    first = p1;
                    next = 2;
                }
                break;
            }
        }
        // Anything else first is read as the filter list below.
    }
    if (next < count) {
        if (!filterChain(args.getArgEx(next), filter, err)) return nullptr;
        ++next;
    }
    if (next < count) return znFail(err, ERR_TOO_MANY_ARGS);

    jds_name made = {0, 0};
    const int status = jdedSSGet(haveMode ? mode.c_str() : nullptr, first, second, filter.get(), made);
    switch (status) {
    case JdNormal: return ZnLspNode::createPicksetNode(made);
    case JdKeyword: {
        wchar_t keyword[kKeywordLength] = {};
        if (jdedGetInput(keyword, kKeywordLength) != JdNormal) return znNil();
        keyword[kKeywordLength - 1] = L'\0';
        return znStr(JdString(keyword));
    }
    case JdCancel: return znFail(err, ERR_QUIT_CANCEL);
    case JdRejected: return znFail(err, ERR_SSGET_MODE);
    default: return znNil();
    }
}

// (SSADD [ename [set]]): a new set, or the given set after adding.
ZnLspNode* fnSsAdd(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name = {0, 0};
    ZnLspSelectionSetNode* set = nullptr;
    if (znGiven(args, 0) && !entityArg(args, 0, name, err)) return nullptr;
    if (znGiven(args, 1) && !znArgPickset(args, 1, set, err)) return nullptr;
    long setName[2] = {0, 0};
    if (set) set->getPickSet(setName);
    jds_name result = {0, 0};
    if (jdedSSAdd(znGiven(args, 0) ? name : nullptr, set ? setName : nullptr, result) != JdNormal) return znNil();
    if (set) return ZnLspNode::createPicksetNode(set);
    return ZnLspNode::createPicksetNode(result);
}

// (SSDEL ename set): the set, or nil when the entity was not in it.
ZnLspNode* fnSsDel(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name;
    ZnLspSelectionSetNode* set = nullptr;
    if (!entityArg(args, 0, name, err) || !znArgPickset(args, 1, set, err)) return nullptr;
    long ss[2];
    setName(set, ss);
    if (jdedSSDel(name, ss) != JdNormal) return znNil();
    return args.getArgEx(1)->AddRef();
}

// (SSLENGTH set): the number of members.
ZnLspNode* fnSsLength(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspSelectionSetNode* set = nullptr;
    if (!znArgPickset(args, 0, set, err)) return nullptr;
    long ss[2];
    setName(set, ss);
    int32_t len = 0;
    if (jdedSSLength(ss, &len) != JdNormal) len = 0;
    return znInt(len);
}

// (SSMEMB ename set): the entity name when it is a member.
ZnLspNode* fnSsMemb(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspEntityWords name;
    ZnLspSelectionSetNode* set = nullptr;
    if (!entityArg(args, 0, name, err) || !znArgPickset(args, 1, set, err)) return nullptr;
    long ss[2];
    setName(set, ss);
    if (jdedSSMemb(name, ss) != JdNormal) return znNil();
    return args.getArgEx(0)->AddRef();
}

// (SSNAME set index): the member at the index (a real index is truncated).
ZnLspNode* fnSsName(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspSelectionSetNode* set = nullptr;
    double index = 0;
    if (!znArgPickset(args, 0, set, err) || !znArgReal(args, 1, index, err)) return nullptr;
    if (index < 0 || index > 2147483647.0) return znNil();
    long ss[2];
    setName(set, ss);
    jds_name ename = {0, 0};
    if (jdedSSName(ss, static_cast<int32_t>(index), ename) != JdNormal) return znNil();
    return ZnLspNode::createEntityNameNode(ename);
}

// (SSNAMEX set [index]): how the members (or the one at the index) were
// selected; a missing or negative index means every member.
ZnLspNode* fnSsNameX(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspSelectionSetNode* set = nullptr;
    if (!znArgPickset(args, 0, set, err)) return nullptr;
    long long index = -1;
    if (znGiven(args, 1) && !znArgInt(args, 1, index, err)) return nullptr;
    if (index < 0 || index > 2147483647LL) index = -1;
    long ss[2];
    setName(set, ss);
    resbuf* raw = nullptr;
    if (jdedSSNameX(&raw, ss, static_cast<int32_t>(index)) != JdNormal) {
        jdutRelRb(raw);
        return znNil();
    }
    Chain info(raw);
    return znRbToList(info.get(), &env);
}

// A host set record as a value (the value then owns the set), or nil.
ZnLspNode* setOrNil(resbuf* rb) {
    Chain owned(rb);
    if (!rb || rb->restype != JdRtPickSet) return znNil();
    return ZnLspNode::createPicksetNode(rb->resval.rlname);
}

// (SSGETFIRST): (gripped pick-first), each a set or nil.
ZnLspNode* fnSsGetFirst(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    resbuf* gripped = nullptr;
    resbuf* first = nullptr;
    if (jdedSSGetFirst(&gripped, &first) != JdNormal) {
        jdutRelRb(gripped);
        jdutRelRb(first);
        return znNil();
    }
    ZnLspNodePtrArray* both = ZnLspNodePtrArray::alloc_me();
    both->AddNode(setOrNil(gripped));
    both->AddNode(setOrNil(first));
    return ZnLspNode::createListNode(both);
}

// (SSSETFIRST [gripped [pick-first]]): the arguments, in order.
ZnLspNode* fnSsSetFirst(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspSelectionSetNode* gripped = nullptr;
    ZnLspSelectionSetNode* first = nullptr;
    if (!znOptPickset(args, 0, gripped, err) || !znOptPickset(args, 1, first, err)) return nullptr;
    long g[2] = {0, 0}, f[2] = {0, 0};
    if (gripped) setName(gripped, g);
    if (first) setName(first, f);
    jdedSSSetFirst(gripped ? g : nullptr, first ? f : nullptr);
    if (args.ArgCount() == 0) return znNil();
    ZnLspNodePtrArray* given = ZnLspNodePtrArray::alloc_me();
    for (size_t i = 0; i < args.ArgCount(); ++i) given->AddNode(args.getArgEx(i)->AddRef());
    return ZnLspNode::createListNode(given);
}

}  // namespace

extern const ZnLspBuiltinDef g_znSelectionFunctions[] = {
    ZN_BUILTIN("SSGET", fnSsGet, 0, 4),
    ZN_BUILTIN("SSADD", fnSsAdd, 0, 2),
    ZN_BUILTIN("SSDEL", fnSsDel, 2, 2),
    ZN_BUILTIN("SSLENGTH", fnSsLength, 1, 1),
    ZN_BUILTIN("SSMEMB", fnSsMemb, 2, 2),
    ZN_BUILTIN("SSNAME", fnSsName, 2, 2),
    ZN_BUILTIN("SSNAMEX", fnSsNameX, 1, 2),
    ZN_BUILTIN("SSGETFIRST", fnSsGetFirst, 0, 0),
    ZN_BUILTIN("SSSETFIRST", fnSsSetFirst, 0, 2),
    ZN_BUILTIN_END,
};
