// The VLR- reactor functions: a host module loaded on demand by the first
// VL-LOAD-COM / VL-LOAD-REACTORS, which registers its functions on the
// ActiveX board through the engine's plug-in API (znlspplugin.h) and uses
// nothing else of the engine.
//
//   (vlr-<kind>-reactor data callbacks)           one constructor per type
//   (vlr-object-reactor owners data callbacks)    owners: entity names or
//                                                 objects standing for one
//   callbacks: ((event-keyword . function) ...), the function a symbol, a
//   string naming one, or a function value
//   vlr-add vlr-remove vlr-remove-all vlr-added-p
//   vlr-data vlr-data-set vlr-owners vlr-owner-add vlr-owner-remove
//   vlr-reactions vlr-reaction-set vlr-reaction-names vlr-type vlr-types
//   vlr-reactors vlr-pers vlr-pers-p vlr-pers-list vlr-pers-release
//   vlr-notification vlr-set-notification vlr-current-reaction-name
//   vlr-trace-reaction vlr-beep-reaction (callbacks to use in reactions)
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "jdads.h"
#include "jdrx.h"
#include "znlispengine.h"
#include "znlspplugin.h"

namespace {

// Each ZN_ERROR entry of the catalogue becomes an enumerator with its code. The same file is
// included again below with ZN_MESSAGE, so the message of entry NAME is available as kNAME.
enum ErrorCode : int {
#define ZN_ERROR(name, code, msg) name = code,
#include "znlsperrors.def"
#undef ZN_ERROR
};
// The catalogue's texts.
#define ZN_MESSAGE(name, msg) [[maybe_unused]] constexpr const char* k##name = msg;
#include "znlsperrors.def"
#undef ZN_MESSAGE
// The type-error kinds handed to call.failType, such as TE_VLREACTOR and TE_LISTP.
enum TypeErrorKind : int {
#define ZN_TYPE_ERROR(name, kind, tpl) name = kind,
#include "znlsptypeerrors.def"
#undef ZN_TYPE_ERROR
};

// Set by registerAll and cleared on unload. Every function here dereferences g_api, so none may
// run outside that window. g_owner is the appId used to register and later unregister this
// module's functions.
ZnLspPluginApi* g_api = nullptr;
const void* g_owner = nullptr;

using Value = ZnLspValue;
using Call = ZnLspCall;

// Converts ASCII letters only, which is enough for the keyword names compared against.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The reactor argument i, or an empty handle with "VLReactor: ..." set.
Value reactorArg(Call& call, size_t i, int kind = TE_VLREACTOR) {
    Value r = call.arg(i);
    // A negative type means the value is no reactor. With TE_OBJREACTOR the type must also be 12,
    // the type VLR-OBJECT-REACTOR builds. On failure an empty Value is returned after failType,
    // and callers test `!r` and return it as their own result.
    if (g_api->reactorType(r) < 0 || (kind == TE_OBJREACTOR && g_api->reactorType(r) != 12)) {
        call.failType(kind, r);
        return Value();
    }
    return r;
}

// The type of a keyword argument (":VLR-COMMAND-REACTOR"); -1 with no
// error set.
int typeOfKeyword(const Value& v) {
    std::string name;
    // A value that is not a symbol gives -1 without an error; each caller chooses its own error.
    if (!g_api->symbolName(v, name)) return -1;
    name = upper(name);
    // Type keywords carry their leading colon, so the upper-cased symbol name is compared whole,
    // for example ":VLR-COMMAND-REACTOR".
    for (int t = 0; t < g_api->reactorTypeCount(); ++t)
        if (name == g_api->reactorTypeKeyword(t)) return t;
    return -1;
}

// The event index of a keyword in a type; -1 with error 4166 set.
int eventArg(Call& call, int type, const Value& v) {
    std::string name;
    if (g_api->symbolName(v, name)) {
        name = upper(name);
        // Event keywords are kept without the ":VLR-" prefix, so it is required and removed before
        // comparing. For example, :vlr-commandEnded becomes "COMMANDENDED".
        if (name.rfind(":VLR-", 0) == 0) {
            name.erase(0, 5);
            for (int e = 0; e < g_api->reactorEventCount(type); ++e)
                if (name == g_api->reactorEventKeyword(type, e)) return e;
        }
    }
    // A non-symbol, a missing prefix and an unknown event all end here.
    call.failValue(ERR_BAD_REACTION, v);
    return -1;
}

bool callbackValid(const Value& fn) {
    const ZnLspKind k = g_api->kind(fn);
    // A list is accepted as a lambda without its contents being checked.
    return k == ZnLspKind::Symbol || k == ZnLspKind::String || k == ZnLspKind::Function ||
           (k == ZnLspKind::List);   // a lambda list
}

// Sets the reactions of a callbacks list; false with the error set.
bool setCallbacks(Call& call, const Value& r, int type, const Value& callbacks) {
    // Works in two passes: every pair is checked before any reaction is set, so an error in any
    // pair leaves the reactor's reactions as they were.
    std::vector<Value> pairs;
    if (!g_api->listItems(callbacks, pairs)) {
        call.failType(TE_LISTP, callbacks);
        return false;
    }
    struct Pending {
        int event;
        Value fn;
    };
    std::vector<Pending> pending;
    for (const Value& p : pairs) {
        // (event . function): a dotted pair, or (event function).
        std::vector<Value> parts;
        Value event, fn;
        // A proper two-item list is taken as (event function). Any other list, a dotted pair or a
        // proper list of another length, is split with CAR and CDR through the interpreter. For a
        // longer proper list the cdr is itself a list, which callbackValid accepts.
        if (g_api->listItems(p, parts) && parts.size() == 2) {
            event = parts[0];
            fn = parts[1];
        } else if (g_api->kind(p) == ZnLspKind::List) {
            Value car = call.apply(call.symbol("CAR"), {p});
            Value cdr = call.apply(call.symbol("CDR"), {p});
            // A failed CAR or CDR ends the check with false.
            if (!car || !cdr) return false;
            event = car;
            fn = cdr;
        } else {
            call.failType(TE_CONSP, p);
            return false;
        }
        const int e = eventArg(call, type, event);
        if (e < 0) return false;
        if (!callbackValid(fn)) {
            call.failValue(ERR_BAD_REACTOR_FUN, fn);
            return false;
        }
        pending.push_back({e, fn});
    }
    for (const Pending& p : pending) g_api->setReaction(r, p.event, p.fn);
    return true;
}

// --- Constructors ---------------------------------------------------------------------

Value construct(Call& call, int type, size_t first, const std::vector<Value>& owners) {
    // Builds the reactor, then sets the callbacks, adds the owners and stores the data, in that
    // order. If callbacks or owners fail, the new reactor is set inactive before the empty result
    // is returned. A nil data argument is not stored.
    Value r = g_api->makeReactor(call, type);
    if (!r) return Value();
    const Value data = call.arg(first);
    const Value callbacks = call.arg(first + 1);
    if (!setCallbacks(call, r, type, callbacks)) {
        g_api->setActive(r, false);
        return Value();
    }
    for (const Value& o : owners)
        if (!g_api->addOwner(call, r, o)) {
            g_api->setActive(r, false);
            return Value();
        }
    if (g_api->kind(data) != ZnLspKind::Nil) g_api->setReactorData(call, r, data);
    return r;
}

// The type index is carried in the call's data pointer, put there by registerAll for each
// constructor; data and callbacks are arguments 0 and 1.
Value fnMake(Call& call) { return construct(call, int(reinterpret_cast<intptr_t>(call.data())), 0, {}); }

// The owner list comes first, so data and callbacks are arguments 1 and 2.
Value fnObjectReactor(Call& call) {
    std::vector<Value> owners;
    const Value list = call.arg(0);
    if (!g_api->listItems(list, owners)) {
        call.failType(TE_LISTP, list);
        return Value();
    }
    return construct(call, 12, 1, owners);
}

// --- Adding and removing --------------------------------------------------------------------

Value fnAdd(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r) return r;
    // A reactor is made active only when it belongs to the caller's document; otherwise the call
    // fails with ERR_REACTOR_NOT_ADDED.
    if (!g_api->reactorInCallerDocument(call, r)) {
        call.failValue(ERR_REACTOR_NOT_ADDED, r);
        return Value();
    }
    g_api->setActive(r, true);
    return r;
}

Value fnRemove(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r) return r;
    g_api->setActive(r, false);
    return r;
}

Value fnAddedP(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r) return r;
    return g_api->isActive(r) ? g_api->t(call) : g_api->nil();
}

// (vlr-remove-all [type]): the reactors removed, as lists by type as
// VLR-REACTORS gives them; nil when there were none.
Value reactorsByType(Call& call, const std::vector<int>& types, bool remove) {
    // Each type with reactors becomes one list, (type-keyword reactor ...); types without reactors
    // add nothing. When `remove` is set, every listed reactor is set inactive before it is
    // grouped.
    std::vector<Value> groups;
    for (int t : types) {
        Value list = g_api->reactors(call, t);
        std::vector<Value> items;
        g_api->listItems(list, items);
        if (items.empty()) continue;
        if (remove)
            for (const Value& r : items) g_api->setActive(r, false);
        std::vector<Value> group{call.symbol(g_api->reactorTypeKeyword(t))};
        group.insert(group.end(), items.begin(), items.end());
        groups.push_back(g_api->makeList(group));
    }
    return g_api->makeList(groups);
}

// The type arguments of VLR-REACTORS and VLR-REMOVE-ALL (none: every type).
bool typeArgs(Call& call, std::vector<int>& types) {
    // With no arguments every type index is used, in order. Otherwise each argument must be a type
    // keyword, and the first one that is not fails with ERR_BAD_REACTOR_TYPE.
    if (call.argCount() == 0) {
        for (int t = 0; t < g_api->reactorTypeCount(); ++t) types.push_back(t);
        return true;
    }
    for (size_t i = 0; i < call.argCount(); ++i) {
        const int t = typeOfKeyword(call.arg(i));
        if (t < 0) {
            call.failValue(ERR_BAD_REACTOR_TYPE, call.arg(i));
            return false;
        }
        types.push_back(t);
    }
    return true;
}

Value fnRemoveAll(Call& call) {
    std::vector<int> types;
    if (!typeArgs(call, types)) return Value();
    return reactorsByType(call, types, true);
}

Value fnReactors(Call& call) {
    std::vector<int> types;
    if (!typeArgs(call, types)) return Value();
    return reactorsByType(call, types, false);
}

// --- Data and owners ----------------------------------------------------------------------------

Value fnData(Call& call) {
    Value r = reactorArg(call, 0);
    return r ? g_api->reactorData(r) : r;
}

Value fnDataSet(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r || !g_api->setReactorData(call, r, call.arg(1))) return Value();
    // Returns the new data, not the reactor.
    return call.arg(1);
}

Value fnOwners(Call& call) {
    // Owners exist only on object reactors, so the argument is checked against type 12.
    Value r = reactorArg(call, 0, TE_OBJREACTOR);
    return r ? g_api->owners(r) : r;
}

Value fnOwnerAdd(Call& call) {
    Value r = reactorArg(call, 0, TE_OBJREACTOR);
    if (!r || !g_api->addOwner(call, r, call.arg(1))) return Value();
    return call.arg(1);
}

Value fnOwnerRemove(Call& call) {
    Value r = reactorArg(call, 0, TE_OBJREACTOR);
    if (!r) return r;
    // Returns the owner when it was removed and nil when it was not, without setting an error.
    return g_api->removeOwner(r, call.arg(1)) ? call.arg(1) : g_api->nil();
}

// --- Reactions ---------------------------------------------------------------------------------

Value fnReactions(Call& call) {
    Value r = reactorArg(call, 0);
    return r ? g_api->reactions(call, r) : r;
}

Value fnReactionSet(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r) return r;
    // The event keyword is checked against the reactor's own type.
    const int e = eventArg(call, g_api->reactorType(r), call.arg(1));
    if (e < 0) return Value();
    const Value fn = call.arg(2);
    // nil passes without the callback check and is handed to setReaction as it stands.
    if (g_api->kind(fn) != ZnLspKind::Nil && !callbackValid(fn)) {
        call.failValue(ERR_BAD_REACTOR_FUN, fn);
        return Value();
    }
    g_api->setReaction(r, e, fn);
    return fn;
}

// (vlr-reaction-names type-or-reactor): the event keywords of the type.
Value fnReactionNames(Call& call) {
    const Value a = call.arg(0);
    // The argument may be a reactor or a type keyword. Only when both readings fail is the error
    // TE_REACTORKW.
    int t = g_api->reactorType(a);
    if (t < 0) t = typeOfKeyword(a);
    if (t < 0) {
        call.failType(TE_REACTORKW, a);
        return Value();
    }
    std::vector<Value> names;
    for (int e = 0; e < g_api->reactorEventCount(t); ++e)
        names.push_back(call.symbol((std::string(":VLR-") + g_api->reactorEventKeyword(t, e)).c_str()));
    return g_api->makeList(names);
}

Value fnType(Call& call) {
    Value r = reactorArg(call, 0);
    return r ? call.symbol(g_api->reactorTypeKeyword(g_api->reactorType(r))) : r;
}

Value fnTypes(Call& call) {
    std::vector<Value> types;
    for (int t = 0; t < g_api->reactorTypeCount(); ++t) types.push_back(call.symbol(g_api->reactorTypeKeyword(t)));
    return g_api->makeList(types);
}

Value fnCurrentReactionName(Call& call) { return g_api->activeEvent(call); }

// --- Persistence ---------------------------------------------------------------------------------

Value fnPers(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r || !g_api->setPersistent(call, r, true)) return Value();
    return r;
}

Value fnPersRelease(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r || !g_api->setPersistent(call, r, false)) return Value();
    return r;
}

Value fnPersP(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r) return r;
    // Returns the reactor itself, not T, when it is persistent.
    return g_api->isPersistent(r) ? r : g_api->nil();
}

// (vlr-pers-list [reactor]): the persistent reactors of the namespace, or
// of the given one's type.
Value fnPersList(Call& call) {
    Value all = g_api->persistentReactors(call);
    // A nil argument is treated as no argument: every persistent reactor.
    if (call.argCount() == 0 || g_api->kind(call.arg(0)) == ZnLspKind::Nil) return all;
    Value r = reactorArg(call, 0);
    if (!r) return r;
    std::vector<Value> items, kept;
    g_api->listItems(all, items);
    // Keeps only the persistent reactors of the same type as the given reactor.
    for (const Value& x : items)
        if (g_api->reactorType(x) == g_api->reactorType(r)) kept.push_back(x);
    return g_api->makeList(kept);
}

// --- Notification ---------------------------------------------------------------------------------

Value fnNotification(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r) return r;
    return call.symbol(g_api->isAllDocuments(r) ? "ALL-DOCUMENTS" : "ACTIVE-DOCUMENT-ONLY");
}

Value fnSetNotification(Call& call) {
    Value r = reactorArg(call, 0);
    if (!r) return r;
    std::string what;
    // The symbol name is compared exactly as returned, without upper-casing, against the two
    // accepted names.
    if (!g_api->symbolName(call.arg(1), what) || (what != "ALL-DOCUMENTS" && what != "ACTIVE-DOCUMENT-ONLY")) {
        call.failValue(ERR_BAD_NOTIFICATION, call.arg(1));
        return Value();
    }
    g_api->setAllDocuments(r, what == "ALL-DOCUMENTS");
    return r;
}

// --- Ready-made callbacks ---------------------------------------------------------------------------

// Fills the "%s" places of a catalogue text in order.
std::string fill(const char* format, std::initializer_list<std::string> fields) {
    // Places beyond the supplied fields become empty, and fields beyond the places are ignored.
    // For example, "%s: %s" with {"a"} gives "a: ".
    std::string out;
    auto field = fields.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (field != fields.end()) out += *field++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Prints the event and its arguments.
Value fnTraceReaction(Call& call) {
    std::string args = "(";
    for (size_t i = 0; i < call.argCount(); ++i) {
        if (i) args += ' ';
        // Each argument is printed with print(…, true), the arguments joined by spaces inside one
        // pair of parentheses.
        args += g_api->print(call.arg(i), true);
    }
    args += ")";
    // The line starts with a newline and fills the template with the current event, then the
    // argument list.
    const std::string line = "\n" + fill(kMSG_TRACE_REACTION, {g_api->print(g_api->activeEvent(call), true), args});
    call.print(line.c_str());
    return call.none();
}

Value fnBeepReaction(Call& call) {
    // Rings the terminal bell by printing the BEL character.
    call.print("\a");
    return call.none();
}

struct Entry {
    const char* name;
    ZnLspPluginFn fn;
    // The argument bounds passed to registerFunction; -1 as maxArgs is given to the functions
    // whose argument count is open.
    int minArgs, maxArgs;
};
const Entry kFunctions[] = {
    {"VLR-OBJECT-REACTOR", fnObjectReactor, 3, 3},
    {"VLR-ADD", fnAdd, 1, 1},
    {"VLR-REMOVE", fnRemove, 1, 1},
    {"VLR-REMOVE-ALL", fnRemoveAll, 0, -1},
    {"VLR-ADDED-P", fnAddedP, 1, 1},
    {"VLR-REACTORS", fnReactors, 0, -1},
    {"VLR-DATA", fnData, 1, 1},
    {"VLR-DATA-SET", fnDataSet, 2, 2},
    {"VLR-OWNERS", fnOwners, 1, 1},
    {"VLR-OWNER-ADD", fnOwnerAdd, 2, 2},
    {"VLR-OWNER-REMOVE", fnOwnerRemove, 2, 2},
    {"VLR-REACTIONS", fnReactions, 1, 1},
    {"VLR-REACTION-SET", fnReactionSet, 3, 3},
    {"VLR-REACTION-NAMES", fnReactionNames, 1, 1},
    {"VLR-TYPE", fnType, 1, 1},
    {"VLR-TYPES", fnTypes, 0, 0},
    {"VLR-CURRENT-REACTION-NAME", fnCurrentReactionName, 0, 0},
    {"VLR-PERS", fnPers, 1, 1},
    {"VLR-PERS-RELEASE", fnPersRelease, 1, 1},
    {"VLR-PERS-P", fnPersP, 1, 1},
    {"VLR-PERS-LIST", fnPersList, 0, 1},
    {"VLR-NOTIFICATION", fnNotification, 1, 1},
    {"VLR-SET-NOTIFICATION", fnSetNotification, 2, 2},
    {"VLR-TRACE-REACTION", fnTraceReaction, 0, -1},
    {"VLR-BEEP-REACTION", fnBeepReaction, 0, -1},
};

// The engine is looked up in the system registry by key and may be null when the engine is not
// loaded.
CZnLispEngine* engine() { return static_cast<CZnLispEngine*>(jdrxSysRegistry()->at(ZNLSP_ENGINE_REGISTRY_KEY)); }

bool registerAll(const void* owner) {
    CZnLispEngine* eng = engine();
    g_api = eng ? eng->getPluginApi() : nullptr;
    // Registration fails without an engine, without a plugin API, or with an API version below 1.
    if (!g_api || g_api->version() < 1) return false;
    g_owner = owner;
    // A constructor for every type but the object reactor's, named after
    // its keyword (":VLR-COMMAND-REACTOR" -> VLR-COMMAND-REACTOR).
    for (int t = 0; t < g_api->reactorTypeCount(); ++t) {
        // Type 12 is skipped here because it has its own constructor, VLR-OBJECT-REACTOR, in
        // kFunctions.
        if (t == 12) continue;
        // substr(1) drops the keyword's leading colon to form the function name.
        const std::string name = std::string(g_api->reactorTypeKeyword(t)).substr(1);
        // Each constructor shares fnMake, takes exactly data and callbacks, and receives its type
        // index as the data pointer.
        g_api->registerFunction(name.c_str(), fnMake, 2, 2, reinterpret_cast<void*>(intptr_t(t)), owner);
    }
    for (const Entry& e : kFunctions) g_api->registerFunction(e.name, e.fn, e.minArgs, e.maxArgs, nullptr, owner);
    // The type and event keywords evaluate to themselves.
    for (int t = 0; t < g_api->reactorTypeCount(); ++t) {
        g_api->registerKeyword(g_api->reactorTypeKeyword(t), owner);
        for (int e = 0; e < g_api->reactorEventCount(t); ++e)
            g_api->registerKeyword((std::string(":VLR-") + g_api->reactorEventKeyword(t, e)).c_str(), owner);
    }
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int jdrxEntryPoint(int message, void* appId) {
    switch (message) {
    // 0 reports a successful load and 1 a failed one.
    case JdRxInitApp: return registerAll(appId) ? 0 : 1;
    case JdRxUnloadApp:
        // Calls of values still held elsewhere fail cleanly from now on.
        if (g_api && engine()) g_api->unregisterModule(g_owner);
        g_api = nullptr;
        return 0;
    default: return 0;
    }
}
