// Values between LISP and the object model, and the variant and safe-array
// functions: making, reading and converting variants, safe arrays of any
// rank with their bounds and elements, and 3D points and matrices as
// variants.
#include <cmath>
#include <codecvt>
#include <cstring>
#include <locale>

#include "jdapdoc.h"
#include "jdaxlisp.h"
#include "jdstring.h"

namespace {

// This is the same table expansion as in the other object files, here for the error codes and the
// type-error kinds only.
#define ZN_ERROR(name, code, msg) constexpr int name = code;
#include "znlsperrors.def"
#undef ZN_ERROR
#define ZN_TYPE_ERROR(name, kind, tpl) constexpr int name = kind;
#include "znlsptypeerrors.def"
#undef ZN_TYPE_ERROR

using axl::api;

// The name must match exactly. It is used for T and for the :VLAX-TRUE/:VLAX-FALSE symbols
// throughout.
bool isSymbolNamed(const ZnLspValue& v, const char* name) {
    std::string s;
    return api->kind(v) == ZnLspKind::Symbol && api->symbolName(v, s) && s == name;
}

// This is the variant-style boolean, which uses the keyword symbols instead of T and nil.
ZnLspValue boolSymbol(ZnLspCall& c, bool b) { return c.symbol(b ? ":VLAX-TRUE" : ":VLAX-FALSE"); }

}  // namespace

namespace axl {

// Every helper below dereferences api without a check, so it must be set before any of these
// functions run.
ZnLspPluginApi* api = nullptr;
const void* owner = nullptr;

// LISP strings are UTF-8 and the object model uses wide strings, so both directions go through
// JdString.
std::string utf8(const std::wstring& s) { return JdString(s.c_str()).toUtf8(); }
std::wstring wide(const std::string& s) { return JdString::fromUtf8(s.c_str(), s.size()).c_str(); }

// Returning the empty handle lets a caller report the error and return in one step with `return
// fail(c, s);`.
ZnLspValue fail(ZnLspCall& c, const JdAxStatus& s) {
    c.fail(s.code, utf8(s.detail).c_str());
    return {};
}

ZnLspValue failCode(ZnLspCall& c, int code, const std::wstring& detail) {
    c.fail(code, utf8(detail).c_str());
    return {};
}

// There are three failure outcomes. A non-object sets a type error, a null object sets
// ERR_NULL_INTERFACE, and, when `alive` is set, an erased object sets the erased-object status.
// Each failure returns nullptr.
JdAxObject* objectArg(ZnLspCall& c, size_t i, bool alive) {
    ZnLspValue v = c.arg(i);
    ZnLspVlaObject* o = nullptr;
    if (!api->vlaObject(v, o)) {
        c.failType(TE_VLAOBJECT, v);
        return nullptr;
    }
    if (!o) {
        c.fail(ERR_NULL_INTERFACE);
        return nullptr;
    }
    auto* ax = static_cast<JdAxObject*>(o);
    if (alive && !ax->alive()) {
        fail(c, jdax::erasedObject());
        return nullptr;
    }
    return ax;
}

// Entity names are converted without checking that they resolve, so the id may be null and callers
// must check it. VLA-objects go through objectArg, which reports its own error.
bool objectIdArg(ZnLspCall& c, size_t i, int typeError, JdDbObjectId& id) {
    ZnLspValue v = c.arg(i);
    long name[2];
    ZnLspVlaObject* o = nullptr;
    if (api->entityName(v, name)) {
        id = JdDbDatabase::idOfName(name);
        return true;
    }
    if (api->vlaObject(v, o)) {
        JdAxObject* ax = objectArg(c, i);
        if (!ax) return false;
        id = ax->id();
        return true;
    }
    c.failType(typeError, v);
    return false;
}

// Both symbols and strings are accepted as names. The error for a value that is neither names the
// symbol type.
bool nameArg(ZnLspCall& c, size_t i, std::wstring& out) {
    ZnLspValue v = c.arg(i);
    std::string s;
    if (api->symbolName(v, s) || api->stringValue(v, s)) {
        out = wide(s);
        return true;
    }
    c.failType(TE_SYMBOLP, v);
    return false;
}

ZnLspValue objectValue(const JdAxRef& o) {
    if (!o) return api->nil();
    JdAxRef copy = o;
    return api->makeVlaObject(copy.release());   // the value takes the reference over
}

// Bounds run from 0 to n-1, so an empty vector gives (0 . -1), a zero-length array. The result is
// a variant of type array-of-double.
ZnLspValue realsVariant(const std::vector<double>& reals) {
    ZnLspValue sa = api->makeSafeArray(ZNVT_R8, {{0, long(reals.size()) - 1}}, api->makeReal(0));
    for (size_t i = 0; i < reals.size(); ++i) api->setSafeArrayElement(sa, i, api->makeReal(reals[i]));
    return api->makeVariant(ZNVT_ARRAY | ZNVT_R8, sa);
}

namespace {

// The elements are VLA-objects, and an empty reference becomes nil. Unlike realsVariant, this
// returns the bare array and the caller wraps it.
ZnLspValue objectsArray(const std::vector<JdAxRef>& objs) {
    ZnLspValue sa = api->makeSafeArray(ZNVT_DISPATCH, {{0, long(objs.size()) - 1}}, api->nil());
    for (size_t i = 0; i < objs.size(); ++i) api->setSafeArrayElement(sa, i, objectValue(objs[i]));
    return sa;
}

// The elements of a one-dimensional safe array (false for other ranks).
bool arrayItems(const ZnLspValue& sa, std::vector<ZnLspValue>& out) {
    uint16_t type;
    std::vector<std::pair<long, long>> b;
    if (!api->safeArrayInfo(sa, type, b) || b.size() != 1) return false;
    // Offsets are zero-based whatever the lower bound. For example, bounds (1 . 3) give n = 3 and
    // offsets 0 to 2.
    const long n = b[0].second - b[0].first + 1;
    for (long i = 0; i < n; ++i) out.push_back(api->safeArrayElement(sa, size_t(i)));
    return true;
}

// Numbers, or objects, in a list of values: an array of the model.
bool itemsToAx(const std::vector<ZnLspValue>& items, JdAxValue& out) {
    // An empty list becomes an empty coordinate array, not an object array.
    if (items.empty()) {
        out = JdAxValue::coords({});
        return true;
    }
    std::vector<double> reals;
    std::vector<JdAxRef> objs;
    for (const ZnLspValue& e : items) {
        ZnLspValue x = e;
        uint16_t vt;
        ZnLspValue inner;
        // Variants are unwrapped one level, so a list of variant numbers converts like a list of
        // plain numbers.
        if (api->variantValue(x, vt, inner)) x = inner;
        double d;
        ZnLspVlaObject* o = nullptr;
        if (api->realValue(x, d)) reals.push_back(d);
        else if (api->vlaObject(x, o) && o) {
            o->addRef();
            objs.push_back(JdAxRef(static_cast<JdAxObject*>(o)));
        } else return false;
    }
    // A mixed list such as (1.0 obj) has no model form and is refused.
    if (!reals.empty() && !objs.empty()) return false;
    out = objs.empty() ? JdAxValue::coords(std::move(reals)) : JdAxValue::objects(std::move(objs));
    return true;
}

}  // namespace

// In the list style a proper list becomes an array; in the variant style lists are refused. In
// either style only one-dimensional safe arrays convert. Every refusal ends at the ERR_NO_VARIANT
// error at the bottom.
bool toAx(ZnLspCall& c, const ZnLspValue& v, JdAxValue& out, bool lists) {
    int64_t i;
    double d;
    std::string s;
    ZnLspVlaObject* o = nullptr;
    uint16_t vt;
    ZnLspValue inner;
    switch (api->kind(v)) {
    case ZnLspKind::Nil: out = JdAxValue(); return true;
    case ZnLspKind::Integer: api->integerValue(v, i); out = JdAxValue::integer(i); return true;
    case ZnLspKind::Real: api->realValue(v, d); out = JdAxValue::real(d); return true;
    case ZnLspKind::String: api->stringValue(v, s); out = JdAxValue::string(wide(s)); return true;
    case ZnLspKind::Symbol:
        // T counts as true. nil, however, goes to the Nil case and becomes an empty value, not
        // false.
        if (isSymbolNamed(v, ":VLAX-TRUE") || isSymbolNamed(v, "T")) { out = JdAxValue::boolean(true); return true; }
        if (isSymbolNamed(v, ":VLAX-FALSE")) { out = JdAxValue::boolean(false); return true; }
        break;
    case ZnLspKind::VlaObject:
        api->vlaObject(v, o);
        if (!o) {
            c.fail(ERR_NULL_INTERFACE);
            return false;
        }
        o->addRef();
        out = JdAxValue::object(JdAxRef(static_cast<JdAxObject*>(o)));
        return true;
    case ZnLspKind::Variant:
        api->variantValue(v, vt, inner);
        if (vt == ZNVT_BOOL) {
            out = JdAxValue::boolean(isSymbolNamed(inner, ":VLAX-TRUE"));
            return true;
        }
        // The recursion always passes true, so a variant holding a list converts even when the
        // caller uses the variant style.
        return toAx(c, inner, out, true);
    case ZnLspKind::SafeArray: {
        std::vector<ZnLspValue> items;
        if (arrayItems(v, items) && itemsToAx(items, out)) return true;
        break;
    }
    case ZnLspKind::List: {
        std::vector<ZnLspValue> items;
        if (lists && api->listItems(v, items) && itemsToAx(items, out)) return true;
        break;
    }
    default: break;
    }
    c.failValue(ERR_NO_VARIANT, v);
    return false;
}

ZnLspValue fromAx(ZnLspCall& c, const JdAxValue& v, bool lists) {
    switch (v.kind) {
    case JdAxValue::Empty: return api->nil();
    // In the list style booleans follow the -1/0 integer convention, so true becomes -1.
    case JdAxValue::Bool: return lists ? api->makeInteger(v.b ? -1 : 0) : boolSymbol(c, v.b);
    case JdAxValue::Int: return api->makeInteger(v.i);
    case JdAxValue::Real: return api->makeReal(v.r);
    case JdAxValue::String: return api->makeString(utf8(v.s).c_str());
    // An object value with no reference gives nil.
    case JdAxValue::Object: return objectValue(v.objs.empty() ? JdAxRef() : v.objs[0]);
    case JdAxValue::Point:
    case JdAxValue::Reals: {
        if (!lists) return realsVariant(v.reals);
        std::vector<ZnLspValue> items;
        for (double d : v.reals) items.push_back(api->makeReal(d));
        return api->makeList(items);
    }
    case JdAxValue::Objects: {
        if (!lists) return api->makeVariant(ZNVT_ARRAY | ZNVT_DISPATCH, objectsArray(v.objs));
        std::vector<ZnLspValue> items;
        for (const JdAxRef& o : v.objs) items.push_back(objectValue(o));
        return api->makeList(items);
    }
    }
    return api->nil();
}

// The assignment is done by calling the LISP SET function. The result is false when that call
// fails.
bool setSymbol(ZnLspCall& c, const ZnLspValue& sym, const ZnLspValue& value) {
    return bool(c.apply(c.symbol("SET"), {sym, value}));
}

// Searches the open documents in order. Returns nullptr when there is no manager or no document
// owns the database.
JdApDocument* documentOf(JdDbDatabase* db) {
    JdApDocManager* m = jdDocManager();
    for (size_t i = 0; m && i < m->documentCount(); ++i)
        if (m->documentAt(i)->database() == db) return m->documentAt(i);
    return nullptr;
}

}  // namespace axl

// --- variants --------------------------------------------------------------------------

namespace {

using namespace axl;

// The array flag is masked off before the base type is tested. Values outside 0..0x3fff, including
// negative ones, are refused outright.
bool knownType(int64_t t) {
    const int64_t base = t & ~int64_t(ZNVT_ARRAY);
    if (t < 0 || t > 0x3fff) return false;
    return base <= ZNVT_DECIMAL || base == ZNVT_UI1;
}

// The type a value gets when none is asked for.
uint16_t defaultType(const ZnLspValue& v) {
    uint16_t t;
    ZnLspValue inner;
    std::vector<std::pair<long, long>> b;
    switch (api->kind(v)) {
    case ZnLspKind::Integer: return ZNVT_I4;
    case ZnLspKind::Real: return ZNVT_R8;
    case ZnLspKind::String: return ZNVT_BSTR;
    case ZnLspKind::VlaObject: return ZNVT_DISPATCH;
    case ZnLspKind::Symbol: return isSymbolNamed(v, ":VLAX-TRUE") || isSymbolNamed(v, ":VLAX-FALSE") ? ZNVT_BOOL : 0xffff;
    case ZnLspKind::Variant: api->variantValue(v, t, inner); return t;
    case ZnLspKind::SafeArray: api->safeArrayInfo(v, t, b); return uint16_t(ZNVT_ARRAY | t);
    case ZnLspKind::Nil: return ZNVT_EMPTY;
    default: return 0xffff;
    }
}

// The value converted to a variant type's kind of value; an empty handle
// when it has no such form.
ZnLspValue coerce(ZnLspCall& c, ZnLspValue v, uint16_t type) {
    uint16_t vt;
    ZnLspValue inner;
    if (api->variantValue(v, vt, inner)) {
        if (type == ZNVT_VARIANT) return v;
        v = inner;
    }
    if (type == ZNVT_VARIANT) return defaultType(v) == 0xffff ? ZnLspValue() : api->makeVariant(defaultType(v), v);
    double d;
    std::string s;
    ZnLspVlaObject* o = nullptr;
    const ZnLspKind k = api->kind(v);
    // Arrays are never converted element by element. A safe array passes only when its element
    // type matches, or when the requested element type is VARIANT.
    if (type & ZNVT_ARRAY) {
        uint16_t et;
        std::vector<std::pair<long, long>> b;
        if (api->safeArrayInfo(v, et, b) && (et == (type & ~ZNVT_ARRAY) || (type & ~ZNVT_ARRAY) == ZNVT_VARIANT)) return v;
        return {};
    }
    switch (type) {
    case ZNVT_EMPTY:
    case ZNVT_NULL: return api->nil();
    case ZNVT_I2:
    case ZNVT_I4:
    case ZNVT_UI1:
    case ZNVT_ERROR: {
        // Booleans become -1 and 0 here, as in fromAx.
        if (k == ZnLspKind::Symbol && (isSymbolNamed(v, ":VLAX-TRUE") || isSymbolNamed(v, ":VLAX-FALSE")))
            return api->makeInteger(isSymbolNamed(v, ":VLAX-TRUE") ? -1 : 0);
        if (k == ZnLspKind::String) {
            api->stringValue(v, s);
            char* end = nullptr;
            d = std::strtod(s.c_str(), &end);
            // The whole string must be a number: "12" passes, while "12a" and "" are refused.
            if (s.empty() || *end) return {};
        } else if (!api->realValue(v, d)) {
            return {};
        }
        // The value is rounded to nearest in the default rounding mode (2.5 gives 2, 3.5 gives 4)
        // and then range-checked. For example, 300 fits I4 but is refused for UI1, whose range is
        // 0 to 255.
        const double r = std::nearbyint(d);
        const double lo = type == ZNVT_I2 ? -32768 : type == ZNVT_UI1 ? 0 : -2147483648.0;
        const double hi = type == ZNVT_I2 ? 32767 : type == ZNVT_UI1 ? 255 : 2147483647.0;
        // The test is written as a negation so that a NaN, which fails both comparisons, is
        // refused too.
        if (!(r >= lo && r <= hi)) return {};
        return api->makeInteger(int64_t(r));
    }
    case ZNVT_R4:
    case ZNVT_R8:
    case ZNVT_CY:
    case ZNVT_DATE:
    case ZNVT_DECIMAL:
        if (k == ZnLspKind::String) {
            api->stringValue(v, s);
            char* end = nullptr;
            d = std::strtod(s.c_str(), &end);
            // Infinite or NaN results, such as the one from "1e999", are refused for the real
            // types.
            if (s.empty() || *end || !std::isfinite(d)) return {};
            return api->makeReal(d);
        }
        if (k == ZnLspKind::Symbol && (isSymbolNamed(v, ":VLAX-TRUE") || isSymbolNamed(v, ":VLAX-FALSE")))
            return api->makeReal(isSymbolNamed(v, ":VLAX-TRUE") ? -1.0 : 0.0);
        return api->realValue(v, d) ? api->makeReal(d) : ZnLspValue();
    case ZNVT_BSTR:
        if (k == ZnLspKind::String) return v;
        // Numbers become their printed form and booleans become "True" or "False". Other kinds
        // have no string form.
        if (k == ZnLspKind::Integer || k == ZnLspKind::Real) return api->makeString(api->print(v, false).c_str());
        if (k == ZnLspKind::Symbol && (isSymbolNamed(v, ":VLAX-TRUE") || isSymbolNamed(v, ":VLAX-FALSE")))
            return api->makeString(isSymbolNamed(v, ":VLAX-TRUE") ? "True" : "False");
        return {};
    case ZNVT_BOOL:
        if (isSymbolNamed(v, ":VLAX-TRUE") || isSymbolNamed(v, ":VLAX-FALSE")) return v;
        // Any nonzero number is true, so 0.5 gives :VLAX-TRUE.
        if (api->realValue(v, d)) return boolSymbol(c, d != 0);
        return {};
    case ZNVT_DISPATCH:
    case ZNVT_UNKNOWN:
        if (api->vlaObject(v, o)) return v;
        // nil is kept for the object types, so it can be stored where an object is expected.
        if (k == ZnLspKind::Nil) return v;
        return {};
    default: return {};
    }
}

ZnLspValue fnMakeVariant(ZnLspCall& c) {
    // With no argument the result is an empty variant. With one argument the type comes from
    // defaultType and an existing variant is returned unchanged. A given type must be an integer
    // that knownType accepts; for example, "3.5" with the double type is coerced to 3.5.
    if (c.argCount() == 0) return api->makeVariant(ZNVT_EMPTY, api->nil());
    ZnLspValue v = c.arg(0);
    uint16_t type = defaultType(v);
    if (c.argCount() > 1) {
        int64_t t;
        if (!api->integerValue(c.arg(1), t) || !knownType(t)) {
            c.failValue(ERR_BAD_ARGUMENT, c.arg(1));
            return {};
        }
        type = uint16_t(t);
    }
    if (type == 0xffff) {
        c.failValue(ERR_NO_VARIANT, v);
        return {};
    }
    uint16_t vt;
    ZnLspValue inner;
    if (c.argCount() == 1 && api->variantValue(v, vt, inner)) return v;   // already a variant
    ZnLspValue val = coerce(c, v, type);
    if (!val) {
        c.failValue(ERR_NO_VARIANT, v);
        return {};
    }
    // coerce has already built the variant for a VARIANT target, so it is not wrapped a second
    // time.
    if (type == ZNVT_VARIANT) return val;
    return api->makeVariant(type, val);
}

bool variantArg(ZnLspCall& c, size_t i, uint16_t& type, ZnLspValue& value) {
    if (api->variantValue(c.arg(i), type, value)) return true;
    c.failType(TE_VARIANTP, c.arg(i));
    return false;
}

ZnLspValue fnVariantValue(ZnLspCall& c) {
    uint16_t t;
    ZnLspValue v;
    return variantArg(c, 0, t, v) ? v : ZnLspValue();
}

ZnLspValue fnVariantType(ZnLspCall& c) {
    uint16_t t;
    ZnLspValue v;
    return variantArg(c, 0, t, v) ? api->makeInteger(t) : ZnLspValue();
}

// A variant of another type, or nil when its value has no such form.
ZnLspValue fnVariantChangeType(ZnLspCall& c) {
    uint16_t t;
    ZnLspValue v;
    if (!variantArg(c, 0, t, v)) return {};
    int64_t to;
    if (!api->integerValue(c.arg(1), to) || !knownType(to)) {
        c.failValue(ERR_BAD_ARGUMENT, c.arg(1));
        return {};
    }
    ZnLspValue val = coerce(c, v, uint16_t(to));
    if (!val) return api->nil();
    if (to == ZNVT_VARIANT) return val;
    return api->makeVariant(uint16_t(to), val);
}

// --- safe arrays --------------------------------------------------------------------

bool arrayArg(ZnLspCall& c, size_t i, uint16_t& type, std::vector<std::pair<long, long>>& bounds) {
    if (api->safeArrayInfo(c.arg(i), type, bounds)) return true;
    c.failType(TE_SAFEARRAYP, c.arg(i));
    return false;
}

// The first value of an element type.
ZnLspValue initialElement(ZnLspCall& c, uint16_t type) {
    // New arrays start with zeros, empty strings, :VLAX-FALSE or empty variants, depending on the
    // element type, and with nil for the object types.
    switch (type) {
    case ZNVT_I2: case ZNVT_I4: case ZNVT_UI1: case ZNVT_ERROR: return api->makeInteger(0);
    case ZNVT_R4: case ZNVT_R8: case ZNVT_CY: case ZNVT_DATE: case ZNVT_DECIMAL: return api->makeReal(0);
    case ZNVT_BSTR: return api->makeString("");
    case ZNVT_BOOL: return boolSymbol(c, false);
    case ZNVT_VARIANT: return api->makeVariant(ZNVT_EMPTY, api->nil());
    default: return api->nil();
    }
}

// At most 60 dimensions and 2^24 elements: an array is made in memory.
constexpr size_t kMaxElements = size_t(1) << 24;

ZnLspValue fnMakeSafearray(ZnLspCall& c) {
    int64_t type;
    // The first argument is the element type, which may not carry the array flag and may not be
    // empty or null. Each further argument gives one dimension's bounds.
    if (!api->integerValue(c.arg(0), type) || !knownType(type) || (type & ZNVT_ARRAY) || type == ZNVT_EMPTY ||
        type == ZNVT_NULL) {
        c.failValue(ERR_BAD_ARGUMENT, c.arg(0));
        return {};
    }
    std::vector<std::pair<long, long>> bounds;
    size_t total = 1;
    for (size_t i = 1; i < c.argCount(); ++i) {
        std::vector<ZnLspValue> pair;
        ZnLspValue b = c.arg(i);
        // A bound is a dotted pair (lower . upper).
        int64_t lo, hi;
        std::vector<ZnLspValue> items;
        ZnLspValue car, cdr;
        // A dotted pair is a list that is not a proper list, so a failing listItems selects it.
        // CAR and CDR then read its two ends through LISP; for example, '(0 . 2) gives bounds
        // 0..2.
        if (api->kind(b) == ZnLspKind::List && !api->listItems(b, items)) {
            ZnLspValue lower = c.apply(c.symbol("CAR"), {b});
            ZnLspValue upper = lower ? c.apply(c.symbol("CDR"), {b}) : ZnLspValue();
            // Allowing hi = lo - 1 permits an empty dimension. The running product is checked
            // after each dimension; for example, (0 . 2) then (1 . 4) give 3 × 4 = 12 elements.
            if (lower && upper && api->integerValue(lower, lo) && api->integerValue(upper, hi) && hi >= lo - 1 &&
                hi - lo < long(kMaxElements)) {
                total *= size_t(hi - lo + 1);
                if (total <= kMaxElements) {
                    bounds.emplace_back(long(lo), long(hi));
                    continue;
                }
            }
        }
        c.failValue(ERR_BAD_ARGUMENT, b);
        return {};
    }
    // An array needs at least one and at most 60 dimensions.
    if (bounds.empty() || bounds.size() > 60) {
        c.fail(ERR_BAD_ARGUMENT, "");
        return {};
    }
    return api->makeSafeArray(uint16_t(type), bounds, initialElement(c, uint16_t(type)));
}

// Fills elements in row-major order from a list (nested lists for more
// than one dimension): every element given, each of the element type.
bool fillLevel(ZnLspCall& c, const ZnLspValue& sa, uint16_t type, const std::vector<std::pair<long, long>>& b,
               size_t dim, const ZnLspValue& list, size_t& offset) {
    std::vector<ZnLspValue> items;
    // Each level's list must have exactly as many items as its dimension, and offset advances once
    // per leaf. For example, bounds (0 . 1)(0 . 2) take '((a b c) (d e f)), filling offsets 0 to
    // 5.
    if (!api->listItems(list, items) || long(items.size()) != b[dim].second - b[dim].first + 1) return false;
    for (const ZnLspValue& e : items) {
        if (dim + 1 < b.size()) {
            if (!fillLevel(c, sa, type, b, dim + 1, e, offset)) return false;
            continue;
        }
        ZnLspValue v = coerce(c, e, type);
        if (!v) return false;
        api->setSafeArrayElement(sa, offset++, v);
    }
    return true;
}

ZnLspValue fnSafearrayFill(ZnLspCall& c) {
    uint16_t type;
    std::vector<std::pair<long, long>> b;
    if (!arrayArg(c, 0, type, b)) return {};
    // Checked whole before anything is written: a refused list leaves the array as it was.
    ZnLspValue probe = api->makeSafeArray(type, b, initialElement(c, type));
    size_t offset = 0;
    if (!fillLevel(c, probe, type, b, 0, c.arg(1), offset)) {
        c.failValue(ERR_BAD_ARGUMENT, c.arg(1));
        return {};
    }
    for (size_t i = 0; i < offset; ++i)
        if (api->reachesArray(api->safeArrayElement(probe, i), c.arg(0))) {
            c.failValue(ERR_BAD_ARGUMENT, c.arg(1));
            return {};
        }
    // After a complete fill, offset equals the element count, so every element is copied.
    for (size_t i = 0; i < offset; ++i) api->setSafeArrayElement(c.arg(0), i, api->safeArrayElement(probe, i));
    return c.arg(0);
}

// The row-major position of the subscripts given from argument `first`.
bool offsetOf(ZnLspCall& c, const std::vector<std::pair<long, long>>& b, size_t first, size_t count, size_t& out) {
    // The number of subscripts must equal the rank.
    if (count != b.size()) {
        c.fail(ERR_BAD_ARGUMENT, "");
        return false;
    }
    size_t off = 0;
    for (size_t d = 0; d < b.size(); ++d) {
        int64_t i;
        if (!api->integerValue(c.arg(first + d), i) || i < b[d].first || i > b[d].second) {
            c.failValue(ERR_BAD_ARGUMENT, c.arg(first + d));
            return false;
        }
        // This is a row-major step. For example, bounds (0 . 2)(1 . 4) with subscripts 1 and 3
        // give 0·3+1 = 1, then 1·4+(3−1) = 6.
        off = off * size_t(b[d].second - b[d].first + 1) + size_t(i - b[d].first);
    }
    out = off;
    return true;
}

ZnLspValue fnSafearrayGetElement(ZnLspCall& c) {
    uint16_t type;
    std::vector<std::pair<long, long>> b;
    size_t off;
    if (!arrayArg(c, 0, type, b) || !offsetOf(c, b, 1, c.argCount() - 1, off)) return {};
    return api->safeArrayElement(c.arg(0), off);
}

ZnLspValue fnSafearrayPutElement(ZnLspCall& c) {
    uint16_t type;
    std::vector<std::pair<long, long>> b;
    size_t off;
    // The call needs the array, at least one subscript and the value; the subscripts are all the
    // arguments between the array and the value.
    if (c.argCount() < 3) {
        c.fail(ERR_BAD_ARGUMENT, "");
        return {};
    }
    if (!arrayArg(c, 0, type, b) || !offsetOf(c, b, 1, c.argCount() - 2, off)) return {};
    // The value is coerced to the element type, and the coerced value is what gets stored and
    // returned. For example, 2.7 put into an I4 array becomes 3.
    ZnLspValue v = coerce(c, c.arg(c.argCount() - 1), type);
    if (!v) {
        c.failValue(ERR_NO_VARIANT, c.arg(c.argCount() - 1));
        return {};
    }
    // The store itself can still be refused, and that error is reported against the value.
    if (!api->setSafeArrayElement(c.arg(0), off, v)) {
        c.failValue(ERR_BAD_ARGUMENT, c.arg(c.argCount() - 1));
        return {};
    }
    return v;
}

ZnLspValue fnSafearrayGetDim(ZnLspCall& c) {
    uint16_t type;
    std::vector<std::pair<long, long>> b;
    return arrayArg(c, 0, type, b) ? api->makeInteger(int64_t(b.size())) : ZnLspValue();
}

ZnLspValue boundOf(ZnLspCall& c, bool upper) {
    uint16_t type;
    std::vector<std::pair<long, long>> b;
    if (!arrayArg(c, 0, type, b)) return {};
    int64_t d;
    // Dimensions are numbered from 1 here, so d runs from 1 to the rank.
    if (!api->integerValue(c.arg(1), d) || d < 1 || d > int64_t(b.size())) {
        c.failValue(ERR_BAD_ARGUMENT, c.arg(1));
        return {};
    }
    return api->makeInteger(upper ? b[size_t(d - 1)].second : b[size_t(d - 1)].first);
}
ZnLspValue fnSafearrayLBound(ZnLspCall& c) { return boundOf(c, false); }
ZnLspValue fnSafearrayUBound(ZnLspCall& c) { return boundOf(c, true); }

ZnLspValue fnSafearrayType(ZnLspCall& c) {
    uint16_t type;
    std::vector<std::pair<long, long>> b;
    return arrayArg(c, 0, type, b) ? api->makeInteger(type) : ZnLspValue();
}

// The walk follows the same row-major order as fillLevel, so the nested lists it builds have the
// shape vlax-safearray-fill expects.
ZnLspValue listLevel(const ZnLspValue& sa, const std::vector<std::pair<long, long>>& b, size_t dim, size_t& offset) {
    std::vector<ZnLspValue> items;
    for (long i = b[dim].first; i <= b[dim].second; ++i)
        items.push_back(dim + 1 < b.size() ? listLevel(sa, b, dim + 1, offset) : api->safeArrayElement(sa, offset++));
    return api->makeList(items);
}

ZnLspValue fnSafearrayToList(ZnLspCall& c) {
    uint16_t type;
    std::vector<std::pair<long, long>> b;
    if (!arrayArg(c, 0, type, b)) return {};
    size_t offset = 0;
    return listLevel(c.arg(0), b, 0, offset);
}

// (vlax-3d-point '(x y [z])) or (vlax-3d-point x y [z]).
ZnLspValue fn3dPoint(ZnLspCall& c) {
    std::vector<ZnLspValue> items;
    if (c.argCount() == 1) {
        // A single argument must be a list; anything else leaves no items and ends in the error.
        if (!api->listItems(c.arg(0), items)) items.clear();
    } else {
        for (size_t i = 0; i < c.argCount(); ++i) items.push_back(c.arg(i));
    }
    std::vector<double> p;
    for (const ZnLspValue& e : items) {
        double d;
        // The first non-number stops the scan. The size test below then refuses the point, because
        // not every item was used.
        if (!api->realValue(e, d)) break;
        p.push_back(d);
    }
    if ((p.size() != 2 && p.size() != 3) || p.size() != items.size()) {
        c.failValue(ERR_BAD_3DPOINT, c.argCount() == 1 ? c.arg(0) : api->makeList(items));
        return {};
    }
    // A 2D point gets z = 0, so '(1 2) becomes the array 1.0 2.0 0.0.
    if (p.size() == 2) p.push_back(0.0);
    return realsVariant(p);
}

// A 4x4 transformation matrix (a list of four rows of four numbers) as a
// variant holding a two-dimensional safe array of reals.
ZnLspValue fnTmatrix(ZnLspCall& c) {
    std::vector<ZnLspValue> rows;
    std::vector<double> m;
    if (api->listItems(c.arg(0), rows) && rows.size() == 4)
        for (const ZnLspValue& r : rows) {
            std::vector<ZnLspValue> cells;
            if (!api->listItems(r, cells) || cells.size() != 4) break;
            for (const ZnLspValue& x : cells) {
                double d;
                // Non-numbers are skipped instead of refused, and a bad row stops the scan. Either
                // way the count falls short of 16 and the check below reports it.
                if (api->realValue(x, d)) m.push_back(d);
            }
        }
    if (m.size() != 16) {
        c.failValue(ERR_BAD_ARGUMENT, c.arg(0));
        return {};
    }
    // Row-major storage puts row r, column k at offset 4r+k, which matches offsetOf for bounds (0
    // . 3)(0 . 3).
    ZnLspValue sa = api->makeSafeArray(ZNVT_R8, {{0, 3}, {0, 3}}, api->makeReal(0));
    for (size_t i = 0; i < 16; ++i) api->setSafeArrayElement(sa, i, api->makeReal(m[i]));
    return api->makeVariant(ZNVT_ARRAY | ZNVT_R8, sa);
}

}  // namespace

const std::vector<axl::Entry>& axl::variantFunctions() {
    // The upper argument counts follow the 60-dimension limit. 61 is the type plus 60 bounds, or
    // the array plus 60 subscripts, and 62 adds the value.
    static const std::vector<Entry> t = {
        {"VLAX-MAKE-VARIANT", fnMakeVariant, 0, 2},
        {"VLAX-VARIANT-VALUE", fnVariantValue, 1, 1},
        {"VLAX-VARIANT-TYPE", fnVariantType, 1, 1},
        {"VLAX-VARIANT-CHANGE-TYPE", fnVariantChangeType, 2, 2},
        {"VLAX-MAKE-SAFEARRAY", fnMakeSafearray, 2, 61},
        {"VLAX-SAFEARRAY-FILL", fnSafearrayFill, 2, 2},
        {"VLAX-SAFEARRAY-GET-ELEMENT", fnSafearrayGetElement, 2, 61},
        {"VLAX-SAFEARRAY-PUT-ELEMENT", fnSafearrayPutElement, 3, 62},
        {"VLAX-SAFEARRAY-GET-DIM", fnSafearrayGetDim, 1, 1},
        {"VLAX-SAFEARRAY-GET-L-BOUND", fnSafearrayLBound, 2, 2},
        {"VLAX-SAFEARRAY-GET-U-BOUND", fnSafearrayUBound, 2, 2},
        {"VLAX-SAFEARRAY-TYPE", fnSafearrayType, 1, 1},
        {"VLAX-SAFEARRAY->LIST", fnSafearrayToList, 1, 1},
        {"VLAX-3D-POINT", fn3dPoint, 1, 3},
        {"VLAX-TMATRIX", fnTmatrix, 1, 1},
    };
    return t;
}

const std::vector<axl::Constant>& axl::constants() {
    // Each name is bound to an integer. The VB names carry the variant type codes that the variant
    // and safe-array functions above accept.
    static const std::vector<Constant> t = {
        {"VLAX-VBEMPTY", ZNVT_EMPTY}, {"VLAX-VBNULL", ZNVT_NULL}, {"VLAX-VBINTEGER", ZNVT_I2},
        {"VLAX-VBLONG", ZNVT_I4}, {"VLAX-VBSINGLE", ZNVT_R4}, {"VLAX-VBDOUBLE", ZNVT_R8},
        {"VLAX-VBCURRENCY", ZNVT_CY}, {"VLAX-VBDATE", ZNVT_DATE}, {"VLAX-VBSTRING", ZNVT_BSTR},
        {"VLAX-VBOBJECT", ZNVT_DISPATCH}, {"VLAX-VBERROR", ZNVT_ERROR}, {"VLAX-VBBOOLEAN", ZNVT_BOOL},
        {"VLAX-VBVARIANT", ZNVT_VARIANT}, {"VLAX-VBDATAOBJECT", ZNVT_UNKNOWN}, {"VLAX-VBDECIMAL", ZNVT_DECIMAL},
        {"VLAX-VBBYTE", ZNVT_UI1}, {"VLAX-VBARRAY", ZNVT_ARRAY},
        // Colours, extension options of IntersectWith, spaces.
        {"ACBYBLOCK", 0}, {"ACRED", 1}, {"ACYELLOW", 2}, {"ACGREEN", 3}, {"ACCYAN", 4}, {"ACBLUE", 5},
        {"ACMAGENTA", 6}, {"ACWHITE", 7}, {"ACBYLAYER", 256},
        {"ACEXTENDNONE", 0}, {"ACEXTENDTHISENTITY", 1}, {"ACEXTENDOTHERENTITY", 2}, {"ACEXTENDBOTH", 3},
        {"ACPAPERSPACE", 0}, {"ACMODELSPACE", 1}, {"ACACTIVEVIEWPORT", 0}, {"ACALLVIEWPORTS", 1},
    };
    return t;
}
