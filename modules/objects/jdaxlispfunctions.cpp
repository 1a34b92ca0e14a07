// The object functions: the application object, properties and methods by
// name (generic and named), entity names and objects, erased and released
// objects, the dump, iteration over collections, and the automation
// servers this platform does not have.
#include <string>

#include "jdapdoc.h"
#include "jdaxlisp.h"

namespace {

// Each ZN_ERROR entry of the included table becomes a file-local int constant and each ZN_MESSAGE
// entry a message template. The macros are undefined after each table so that the next table can
// be read with its own expansion.
#define ZN_ERROR(name, code, msg) constexpr int name = code;
#define ZN_MESSAGE(name, msg) constexpr const char* name = msg;
#include "znlsperrors.def"
#undef ZN_ERROR
#undef ZN_MESSAGE
#define ZN_TYPE_ERROR(name, kind, tpl) constexpr int name = kind;
#include "znlsptypeerrors.def"
#undef ZN_TYPE_ERROR

using namespace axl;

// Hands the application object to LISP as a VLA-object; objectValue gives nil if application()
// returns an empty reference.
ZnLspValue fnGetAcadObject(ZnLspCall&) { return objectValue(JdAxObject::application()); }

// vlax-get-property, vlax-get and the named getters all use this. With `lists` true, arrays come
// back as LISP lists and booleans as -1 or 0; otherwise they come back as variants and
// :VLAX-TRUE/:VLAX-FALSE.
ZnLspValue getProperty(ZnLspCall& c, JdAxObject* o, const std::wstring& name, bool lists) {
    JdAxValue v;
    JdAxStatus s = o->getProperty(name, v);
    if (!s.ok()) return fail(c, s);
    return fromAx(c, v, lists);
}

// The LISP value is converted first, so a value with no model form never reaches the object; toAx
// has already set the error in that case. Success returns nil.
ZnLspValue putProperty(ZnLspCall& c, JdAxObject* o, const std::wstring& name, const ZnLspValue& value, bool lists) {
    JdAxValue v;
    if (!toAx(c, value, v, lists)) return {};
    JdAxStatus s = o->putProperty(name, v);
    if (!s.ok()) return fail(c, s);
    return api->nil();
}

// T and the two variant-boolean symbols are excluded, so they still reach the method as boolean
// values instead of being taken as output slots.
bool isOutputSymbol(const ZnLspValue& v) {
    std::string s;
    return api->kind(v) == ZnLspKind::Symbol && api->symbolName(v, s) && s != "T" && s != ":VLAX-TRUE" &&
           s != ":VLAX-FALSE";
}

// A method call with the arguments from `first` on. Quoted symbols stand
// for output arguments (GetBoundingBox): they receive the outputs in order
// (safe arrays in the VLA style, lists in the list style).
ZnLspValue invoke(ZnLspCall& c, JdAxObject* o, const std::wstring& name, size_t first, bool lists) {
    std::vector<JdAxValue> args;
    std::vector<ZnLspValue> outSymbols;
    // Only GetBoundingBox gets output handling. For every other method, a symbol goes through toAx
    // like any other argument.
    const bool takesOutputs = jdax::upper(name) == L"GETBOUNDINGBOX";
    for (size_t i = first; i < c.argCount(); ++i) {
        ZnLspValue a = c.arg(i);
        if (takesOutputs && isOutputSymbol(a)) {
            outSymbols.push_back(a);
            // An empty value holds the output's place, so the positions of the arguments after it
            // stay unchanged.
            args.emplace_back();
            continue;
        }
        JdAxValue v;
        if (!toAx(c, a, v, lists)) return {};
        args.push_back(std::move(v));
    }
    JdAxValue result;
    std::vector<JdAxValue> outs;
    JdAxStatus s = o->invoke(name, args, result, &outs);
    if (!s.ok()) return fail(c, s);
    // Outputs are matched to the quoted symbols by order, and surplus on either side is ignored.
    // For example, two outputs and one symbol set only that symbol.
    for (size_t i = 0; i < outs.size() && i < outSymbols.size(); ++i) {
        ZnLspValue v = fromAx(c, outs[i], lists);
        uint16_t vt;
        ZnLspValue inner;
        if (!lists && api->variantValue(v, vt, inner)) v = inner;   // outputs are the safe arrays themselves
        // A failing assignment aborts before the method's own result is converted.
        if (!setSymbol(c, outSymbols[i], v)) return {};
    }
    return fromAx(c, result, lists);
}

// The template flag picks the style at compile time. The table below instantiates false for the
// VLAX-...-PROPERTY and VLAX-INVOKE-METHOD names, and true for VLAX-GET, VLAX-PUT and VLAX-INVOKE.
template <bool Lists>
ZnLspValue fnGet(ZnLspCall& c) {
    std::wstring name;
    JdAxObject* o = objectArg(c, 0);
    if (!o || !nameArg(c, 1, name)) return {};
    return getProperty(c, o, name, Lists);
}

template <bool Lists>
ZnLspValue fnPut(ZnLspCall& c) {
    std::wstring name;
    JdAxObject* o = objectArg(c, 0);
    if (!o || !nameArg(c, 1, name)) return {};
    return putProperty(c, o, name, c.arg(2), Lists);
}

template <bool Lists>
ZnLspValue fnInvoke(ZnLspCall& c) {
    std::wstring name;
    JdAxObject* o = objectArg(c, 0);
    if (!o || !nameArg(c, 1, name)) return {};
    return invoke(c, o, name, 2, Lists);
}

ZnLspValue fnPropertyAvailable(ZnLspCall& c) {
    std::wstring name;
    // The false argument to objectArg skips the alive check, so an erased object can still be
    // asked. A third argument other than nil asks whether the property can be written.
    JdAxObject* o = objectArg(c, 0, false);
    if (!o || !nameArg(c, 1, name)) return {};
    const bool forWrite = c.argCount() > 2 && api->kind(c.arg(2)) != ZnLspKind::Nil;
    return o->hasProperty(name, forWrite) ? c.symbol("T") : api->nil();
}

ZnLspValue fnMethodApplicable(ZnLspCall& c) {
    std::wstring name;
    JdAxObject* o = objectArg(c, 0, false);
    if (!o || !nameArg(c, 1, name)) return {};
    return o->hasMethod(name) ? c.symbol("T") : api->nil();
}

// An entity name resolves only when all of these hold: its database belongs to an open document
// (found by documentOf), the object exists, and it is not erased. Every other case reports
// ERR_NO_OBJECTID with the name.
ZnLspValue fnEnameToObject(ZnLspCall& c) {
    long name[2];
    if (!api->entityName(c.arg(0), name)) {
        c.failType(TE_ENTITYP, c.arg(0));
        return {};
    }
    const JdDbObjectId id = JdDbDatabase::idOfName(name);
    JdApDocument* doc = id.isNull() ? nullptr : documentOf(id.db);
    JdDbObject* obj = doc ? id.db->object(id) : nullptr;
    if (!obj || obj->isErased()) {
        c.failValue(ERR_NO_OBJECTID, c.arg(0));
        return {};
    }
    return objectValue(JdAxObject::ofId(doc, id));
}

ZnLspValue fnObjectToEname(ZnLspCall& c) {
    JdAxObject* o = objectArg(c, 0, false);
    if (!o) return {};
    // Objects with no drawing object behind them, such as the application, have no entity name.
    if (!o->dbObject()) {
        c.failValue(ERR_NO_OBJECTID, c.arg(0));
        return {};
    }
    long name[2];
    o->db()->nameOf(o->id(), name);
    return api->makeEntityName(name);
}

ZnLspValue fnErasedP(ZnLspCall& c) {
    // The alive check is skipped, so an erased object gives T instead of an error.
    JdAxObject* o = objectArg(c, 0, false);
    if (!o) return {};
    return o->erased() ? c.symbol("T") : api->nil();
}

// Only the argument's type is checked here; the release itself goes through the plugin api.
ZnLspValue fnReleaseObject(ZnLspCall& c) {
    ZnLspVlaObject* o = nullptr;
    if (!api->vlaObject(c.arg(0), o)) {
        c.failType(TE_VLAOBJECT, c.arg(0));
        return {};
    }
    api->releaseVlaObject(c.arg(0));
    return api->nil();
}

ZnLspValue fnReleasedP(ZnLspCall& c) {
    ZnLspVlaObject* o = nullptr;
    if (!api->vlaObject(c.arg(0), o)) {
        c.failType(TE_VLAOBJECT, c.arg(0));
        return {};
    }
    // A value that is a VLA-object but holds a null object counts as released.
    return o ? api->nil() : c.symbol("T");
}

// Read and write access: an object that is there can be read and written.
ZnLspValue fnEnabledP(ZnLspCall& c) {
    JdAxObject* o = objectArg(c, 0, false);
    if (!o) return {};
    return o->alive() ? c.symbol("T") : api->nil();
}

// Answers T for any VLA-object, erased or not. For anything else, the empty handle carries the
// type error set by objectArg.
ZnLspValue fnTypeinfoAvailable(ZnLspCall& c) {
    return objectArg(c, 0, false) ? c.symbol("T") : ZnLspValue();
}

// (vlax-dump-object obj [T]): the properties with their values, and with
// T the methods, on the command line.
ZnLspValue fnDumpObject(ZnLspCall& c) {
    JdAxObject* o = objectArg(c, 0);
    if (!o) return {};
    const std::wstring iface = wide(o->interfaceName());
    c.print(utf8(jdax::message(MSG_AX_DUMP_HEAD, {iface, iface.substr(1)}) + L"\n").c_str());
    c.print(utf8(jdax::message(MSG_AX_DUMP_PROPERTIES) + L"\n").c_str());
    // Each property is read and printed through the list-style conversion. A property whose read
    // fails is left out, and the template chosen shows whether it can be written.
    for (const std::wstring& name : o->propertyNames()) {
        JdAxValue v;
        if (!o->getProperty(name, v).ok()) continue;
        ZnLspValue lv = fromAx(c, v, true);
        const std::wstring text = wide(api->print(lv, true));
        const char* tpl = o->hasProperty(name, true) ? MSG_AX_DUMP_PROPERTY : MSG_AX_DUMP_READONLY;
        c.print(utf8(jdax::message(tpl, {name, text}) + L"\n").c_str());
    }
    // Methods are listed only when a second argument other than nil is given; the result is T
    // either way.
    if (c.argCount() > 1 && api->kind(c.arg(1)) != ZnLspKind::Nil) {
        c.print(utf8(jdax::message(MSG_AX_DUMP_METHODS) + L"\n").c_str());
        for (const std::wstring& name : o->methodNames()) c.print(utf8(jdax::message(MSG_AX_DUMP_METHOD, {name}) + L"\n").c_str());
    }
    return c.symbol("T");
}

// The members of a collection as a LISP list (false, error set, for an
// object that is no collection).
bool collectionItems(ZnLspCall& c, JdAxObject* o, std::vector<ZnLspValue>& out) {
    if (!o->isCollection()) {
        fail(c, jdax::unknownName(L"_NewEnum"));
        return false;
    }
    for (const JdAxRef& m : o->items()) out.push_back(objectValue(m));
    return true;
}

// The members are collected before the function is first called. The first failing call ends the
// loop with its error, and on success the collection argument itself is returned.
ZnLspValue fnMapCollection(ZnLspCall& c) {
    JdAxObject* o = objectArg(c, 0);
    std::vector<ZnLspValue> items;
    if (!o || !collectionItems(c, o, items)) return {};
    for (const ZnLspValue& m : items)
        if (!c.apply(c.arg(1), {m})) return {};
    return c.arg(0);
}

// Other automation servers do not exist on this platform: nil, as when a
// server is not installed.
ZnLspValue fnNoServer(ZnLspCall& c) {
    std::string s;
    // VLA-GETINTERFACEOBJECT passes an object and then the program id, so the object is checked
    // first. The id is always the last argument and must be a string.
    if (c.argCount() == 2 && !objectArg(c, 0)) return {};
    const size_t progId = c.argCount() - 1;
    if (!api->stringValue(c.arg(progId), s)) {
        c.failType(TE_STRINGP, c.arg(progId));
        return {};
    }
    return api->nil();
}

}  // namespace

// (vlax-for symbol collection body...): the body once per member, the
// symbol bound to it as FOREACH binds its variable (the members are taken
// when the loop starts, so changes to the collection by the body do not
// disturb it).
ZnLspValue axl::vlaxFor(ZnLspCall& c) {
    // Arguments arrive unevaluated: the symbol and the body are used as written, and only the
    // collection form is evaluated here.
    if (c.argCount() < 2) {
        c.fail(ERR_BAD_ARGUMENT, "vlax-for");
        return {};
    }
    if (api->kind(c.arg(0)) != ZnLspKind::Symbol) {
        c.failType(TE_SYMBOLP, c.arg(0));
        return {};
    }
    ZnLspValue coll = c.eval(c.arg(1));
    if (!coll) return {};
    ZnLspVlaObject* vo = nullptr;
    if (!api->vlaObject(coll, vo)) {
        c.failType(TE_VLAOBJECT, coll);
        return {};
    }
    if (!vo) {
        c.fail(ERR_NULL_INTERFACE);
        return {};
    }
    auto* o = static_cast<JdAxObject*>(vo);
    if (!o->alive()) return fail(c, jdax::erasedObject());
    std::vector<ZnLspValue> items;
    if (!collectionItems(c, o, items)) return {};
    // For example, (vlax-for x coll (print x)) becomes (FOREACH x (QUOTE (m1 m2 ...)) (print x))
    // and is evaluated by the caller's interpreter, so the binding of x follows FOREACH.
    std::vector<ZnLspValue> form{c.symbol("FOREACH"), c.arg(0), api->makeList({c.symbol("QUOTE"), api->makeList(items)})};
    for (size_t i = 2; i < c.argCount(); ++i) form.push_back(c.arg(i));
    return c.eval(api->makeList(form));
}

// The named functions carry their property or method name as their data.
ZnLspValue axl::namedGet(ZnLspCall& c) {
    JdAxObject* o = objectArg(c, 0);
    return o ? getProperty(c, o, *static_cast<const std::wstring*>(c.data()), false) : ZnLspValue();
}

ZnLspValue axl::namedPut(ZnLspCall& c) {
    JdAxObject* o = objectArg(c, 0);
    return o ? putProperty(c, o, *static_cast<const std::wstring*>(c.data()), c.arg(1), false) : ZnLspValue();
}

ZnLspValue axl::namedInvoke(ZnLspCall& c) {
    JdAxObject* o = objectArg(c, 0);
    return o ? invoke(c, o, *static_cast<const std::wstring*>(c.data()), 1, false) : ZnLspValue();
}

// Each entry gives the LISP name, the function and two argument counts. For example,
// VLAX-PUT-PROPERTY takes exactly three arguments: object, name and value.
const std::vector<axl::Entry>& axl::objectFunctions() {
    static const std::vector<Entry> t = {
        {"VLAX-GET-ACAD-OBJECT", fnGetAcadObject, 0, 0},
        {"VLAX-GET-PROPERTY", fnGet<false>, 2, 2},
        {"VLAX-PUT-PROPERTY", fnPut<false>, 3, 3},
        {"VLAX-INVOKE-METHOD", fnInvoke<false>, 2, -1},
        {"VLAX-GET", fnGet<true>, 2, 2},
        {"VLAX-PUT", fnPut<true>, 3, 3},
        {"VLAX-INVOKE", fnInvoke<true>, 2, -1},
        {"VLAX-PROPERTY-AVAILABLE-P", fnPropertyAvailable, 2, 3},
        {"VLAX-METHOD-APPLICABLE-P", fnMethodApplicable, 2, 2},
        {"VLAX-ENAME->VLA-OBJECT", fnEnameToObject, 1, 1},
        {"VLAX-VLA-OBJECT->ENAME", fnObjectToEname, 1, 1},
        {"VLAX-ERASED-P", fnErasedP, 1, 1},
        {"VLAX-RELEASE-OBJECT", fnReleaseObject, 1, 1},
        {"VLAX-OBJECT-RELEASED-P", fnReleasedP, 1, 1},
        {"VLAX-READ-ENABLED-P", fnEnabledP, 1, 1},
        {"VLAX-WRITE-ENABLED-P", fnEnabledP, 1, 1},
        {"VLAX-TYPEINFO-AVAILABLE-P", fnTypeinfoAvailable, 1, 1},
        {"VLAX-DUMP-OBJECT", fnDumpObject, 1, 2},
        {"VLAX-MAP-COLLECTION", fnMapCollection, 2, 2},
        {"VLAX-CREATE-OBJECT", fnNoServer, 1, 1},
        {"VLAX-GET-OBJECT", fnNoServer, 1, 1},
        {"VLAX-GET-OR-CREATE-OBJECT", fnNoServer, 1, 1},
        {"VLA-GETINTERFACEOBJECT", fnNoServer, 2, 2},
    };
    return t;
}
