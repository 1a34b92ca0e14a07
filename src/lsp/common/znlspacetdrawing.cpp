// Calls of the engine's CAD built-ins and the entity-data list helpers used
// by the express-tools editing functions.
#include "znlspacetdrawing.h"

#include <string_view>
#include <unordered_map>

#include "jdads.h"
#include "znlspmodule.h"

namespace {

// Every registered table entry by name, built once from the master list.
const ZnLspBuiltinDef* findBuiltin(const char* name) {
    static const std::unordered_map<std::string_view, const ZnLspBuiltinDef*> byName = [] {
        std::unordered_map<std::string_view, const ZnLspBuiltinDef*> map;
        for (const ZnLspBuiltinDef* const* table = g_znBuiltinTables; *table; ++table)
            for (const ZnLspBuiltinDef* def = *table; def->name; ++def)
                if (!def->special) map[def->name] = def;
        return map;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

}  // namespace

ZnLspNodeRef znAcetCall(const char* name, std::initializer_list<ZnAcetArg> args, ZnLspEnv& env,
                        ZnLspErrorObjectNode& err) {
    const ZnLspBuiltinDef* def = findBuiltin(name);
    JD_ASSERT(def != nullptr);
    if (!def) return znFail(err, ERR_NO_FUNCTION, name), ZnLspNodeRef();
    ZnLspArgument call;
    for (const ZnAcetArg& a : args) call.PushArg(a.get()->AddRef());
    return ZnLspNodeRef(def->fn ? def->fn(call, env, err) : def->magicFn(call, env, err, def->magic));
}

ZnLspNodeRef znAcetCallArgs(const char* name, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspBuiltinDef* def = findBuiltin(name);
    JD_ASSERT(def != nullptr);
    if (!def) return znFail(err, ERR_NO_FUNCTION, name), ZnLspNodeRef();
    return ZnLspNodeRef(def->fn ? def->fn(args, env, err) : def->magicFn(args, env, err, def->magic));
}

const ZnLspNode* znAcetKey(const ZnLspNode* element) {
    const ZnLspListNode* l = asList(element);
    return l && l->length() ? l->item(0) : nullptr;
}

const ZnLspNode* znAcetAssoc(const ZnLspNode* alist, long long code) {
    const ZnLspListNode* l = asList(alist);
    if (!l) return nullptr;
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspNode* key = znAcetKey(l->item(i));
        long long k;
        if (key && key->IsInteger() && key->isFixNump(k, nullptr) && k == code) return l->item(i);
    }
    return nullptr;
}

ZnLspNodeRef znAcetDxf(const ZnLspNode* alist, long long code) {
    const ZnLspListNode* e = asList(znAcetAssoc(alist, code));
    if (!e) return {};
    if (e->isDotted() && e->length() == 3) return ZnLspNodeRef::share(e->item(2));
    return ZnLspNodeRef(e->tailFrom(1));
}

long long znAcetDxfInt(const ZnLspNode* alist, long long code, long long fallback) {
    ZnLspNodeRef v = znAcetDxf(alist, code);
    long long n;
    return v && v->IsInteger() && v->isFixNump(n, nullptr) ? n : fallback;
}

double znAcetDxfReal(const ZnLspNode* alist, long long code, double fallback) {
    ZnLspNodeRef v = znAcetDxf(alist, code);
    double d;
    return v && v->isNumberp(d, nullptr) ? d : fallback;
}

std::string znAcetDxfText(const ZnLspNode* alist, long long code, const std::string& fallback) {
    ZnLspNodeRef v = znAcetDxf(alist, code);
    ZnLspString s;
    return v && v->isStringp(s, nullptr) ? s.bytes() : fallback;
}

bool znAcetPoint(const ZnLspNode* v, double (&p)[3]) {
    int dim = 0;
    p[2] = 0;
    return v && v->isPointp(p, dim, nullptr);
}

bool znAcetDxfPoint(const ZnLspNode* alist, long long code, double (&p)[3]) {
    ZnLspNodeRef v = znAcetDxf(alist, code);
    return v && znAcetPoint(v.get(), p);
}

ZnLspNode* znAcetPair(long long code, ZnLspNode* value) {
    return ZnLspNode::createDotPair(ZnLspNode::shareNumberNode(code), value);
}

ZnLspNode* znAcetPoint3(const double (&p)[3]) { return ZnLspNode::createListNodePnt3D(p[0], p[1], p[2]); }

ZnLspNode* znAcetPointGroup(long long code, const double (&p)[3]) {
    ZnAcetList l;
    l.add(ZnLspNode::shareNumberNode(code));
    for (double c : p) l.add(znReal(c));
    return l.take();
}

void ZnAcetList::add(ZnLspNode* taken) {
    if (!m_array) m_array = ZnLspNodePtrArray::alloc_me();
    m_array->AddNode(taken);
}

ZnLspNode* ZnAcetList::take() {
    if (!m_array || m_array->isEmpty()) return znNil();
    ZnLspNode* list = ZnLspNode::createListNode(m_array);
    m_array = nullptr;
    return list;
}

bool znAcetEqual(const ZnLspNode* a, const ZnLspNode* b, double fuzz) {
    ZnLspErrorObjectNode scratch;
    return a->Compare(CMP_EQUAL, b, scratch, fuzz);
}

ZnLspNode* znAcetNotImplemented(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    jdutPrintf(L"\n%s", znMessage(MSG_ACET_NOT_IMPLEMENTED).kwszPtr());
    err.setThrowAll();
    return nullptr;
}
