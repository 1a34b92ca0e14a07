// Entity-data list helpers and literal-argument calls of the express-tools
// editing functions.
#include "znlspacetdrawing.h"

// Each argument's node gets a further reference for the vector, so the ZnAcetArg temporaries can
// drop their own when the call's full expression ends.
ZnLspNodeRef znAcetInvoke(const char* name, std::initializer_list<ZnAcetArg> args, ZnLspEnv& env,
                          ZnLspErrorObjectNode& err) {
    ZnLspArgument call;
    for (const ZnAcetArg& a : args) call.PushArg(a.get()->AddRef());
    return ZnLspNodeRef(znAcetCallArgs(name, call, env, err));
}

// Null for an atom, nil or an empty list; otherwise the first item, e.g. 8 for (8 . "0").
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

// A dotted element (code . value) has three items, the dot in the middle, so the value is item 2.
// Any other element gives its tail, e.g. (10 1.0 2.0) gives (1.0 2.0).
ZnLspNodeRef znAcetGroup(const ZnLspNode* alist, long long code) {
    const ZnLspListNode* e = asList(znAcetAssoc(alist, code));
    if (!e) return {};
    if (e->isDotted() && e->length() == 3) return ZnLspNodeRef::share(e->item(2));
    return ZnLspNodeRef(e->tailFrom(1));
}

// The fallback covers both an absent group and a value of another kind, e.g. a real where an
// integer is asked.
long long znAcetDxfInt(const ZnLspNode* alist, long long code, long long fallback) {
    ZnLspNodeRef v = znAcetGroup(alist, code);
    long long n;
    return v && v->IsInteger() && v->isFixNump(n, nullptr) ? n : fallback;
}

// Integers count as numbers here, so (40 . 2) reads as 2.0.
double znAcetDxfReal(const ZnLspNode* alist, long long code, double fallback) {
    ZnLspNodeRef v = znAcetGroup(alist, code);
    double d;
    return v && v->isNumberp(d, nullptr) ? d : fallback;
}

std::string znAcetDxfText(const ZnLspNode* alist, long long code, const std::string& fallback) {
    ZnLspNodeRef v = znAcetGroup(alist, code);
    ZnLspString s;
    return v && v->isStringp(s, nullptr) ? s.bytes() : fallback;
}

// z is reset first so a 2D point leaves 0 there; the reported dimension is dropped.
bool znAcetReadPoint(const ZnLspNode* v, double (&p)[3]) {
    int dim = 0;
    p[2] = 0;
    return v && v->isPointp(p, dim, nullptr);
}

bool znAcetDxfPoint(const ZnLspNode* alist, long long code, double (&p)[3]) {
    ZnLspNodeRef v = znAcetGroup(alist, code);
    return v && znAcetReadPoint(v.get(), p);
}

// Takes over the reference to `value`; the code node comes from the shared number nodes.
ZnLspNode* znAcetPair(long long code, ZnLspNode* value) {
    return ZnLspNode::createDotPair(ZnLspNode::shareNumberNode(code), value);
}

ZnLspNode* znAcetPointGroup(long long code, const double (&p)[3]) {
    ZnAcetList l;
    l.add(ZnLspNode::shareNumberNode(code));
    for (double c : p) l.add(znReal(c));
    return l.take();
}

// Errors raised by the comparison land in a local scratch object and never reach a caller's error.
bool znAcetEqual(const ZnLspNode* a, const ZnLspNode* b, double fuzz) {
    ZnLspErrorObjectNode scratch;
    return a->Compare(CMP_EQUAL, b, scratch, fuzz);
}
