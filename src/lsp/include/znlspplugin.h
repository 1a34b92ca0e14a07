// The plug-in API: how a host module adds LISP functions to the engine and
// works with LISP values, without seeing the engine's classes.
//
// Design note.
//
// Why. Host modules (the reactor functions, the object model) add whole
// families of LISP functions that are not the engine's own built-ins: they
// live on the ActiveX board, which VL-LOAD-COM / VL-LOAD-REACTORS import into
// the drawings. The external-application protocol (jdextapp.h) passes values
// as host value chains, which cannot carry reactors, files or objects of the
// module's own, and costs a conversion per call. This interface lets a module
// register native functions that receive and return engine values directly.
//
// Reaching it. The module asks the engine object for it:
//     auto* eng = static_cast<CZnLispEngine*>(jdrxSysRegistry()->at(ZNLSP_ENGINE_REGISTRY_KEY));
//     ZnLspPluginApi* api = eng->getPluginApi();
// A module that serves the ActiveX board is named in the host's demand-load
// list (jdextapp.h, jdedRegisterDemandLoad) under the service
// ZNLSP_ACTIVEX_SERVICE; the first VL-LOAD-COM loads it, and its entry point
// (message 1) registers its functions. Start-up loads nothing.
//
// Values. A value crosses as a ZnLspValue: one counted reference to an
// engine value, released when the handle goes (copying takes another
// reference). Functions receive their arguments as handles and answer a new
// handle; an empty handle is a failure, with the error set through the call
// (ZnLspCall::fail...). Values never outlive the engine: a module drops every
// handle it keeps when it gets its unload message.
//
// Foreign objects. A module makes values of its own kinds by handing the
// engine a ZnLspForeignObject, which the value then owns and deletes with
// its last reference. Such a value is of the engine's general object kind
// (type code 4096) and names itself for TYPE. Their code must stay mapped
// while such values live: modules loaded on demand are kept in memory for
// the life of the process (the host pins them).
//
// The object model's values (version 2). VLA-OBJECT, VARIANT and SAFEARRAY
// are the engine's own kinds (type codes 16 to 18, znlspactivex.h): the
// engine prints and compares them, and a module makes and reads them with
// makeVlaObject / makeVariant / makeSafeArray and their readers. An object
// value holds a counted reference to the module's ZnLspVlaObject; two
// values are equal when the module says they wrap the same object. Safe
// arrays are shared storage (an element written is seen by every holder);
// element access is O(1) by row-major position. registerValue puts a
// constant on the board, and ldataPut / ldataGet / ldataDelete keep LISP
// values in a drawing's dictionaries as the drawing-resident engine object.
//
// Registration. registerFunction and registerSpecialForm put a function on
// the ActiveX board under its (upper-cased) name; a special form receives
// its argument forms unevaluated and its name also enters the special-form
// map of every environment that imports the board, so (vlax-for ...) works
// after the import. A later registration of a name replaces the earlier.
// unregisterModule(owner) withdraws every function the owner registered:
// calls of values still held somewhere then fail with "ADS 请求错误"
// instead of reaching the module.
//
// Cost. A registered function's call costs one indirect call beyond a
// built-in's; making and inspecting values is what the engine's own
// built-ins pay (lists O(length)). Every operation runs on the host's main
// thread, like everything of the engine.
//
// Invariants. The API object lives as long as the engine module; its
// methods never throw and never keep a pointer they were handed (texts are
// copied). Reactor operations refuse values that are not reactors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "znlspactivex.h"

class ZnLspNode;          // the engine's value, opaque here
class ZnLspPluginApi;
class ZnLspCall;

// Demand-load service of the modules that serve the ActiveX board.
#define ZNLSP_ACTIVEX_SERVICE L"ActiveX"

// A counted reference to a LISP value (see the note above).
class ZnLspValue {
public:
    ZnLspValue() = default;
    // Takes over one reference of `node`.
    ZnLspValue(const ZnLspPluginApi* api, ZnLspNode* node) : m_api(api), m_node(node) {}
    ZnLspValue(const ZnLspValue& o);
    ZnLspValue(ZnLspValue&& o) noexcept : m_api(o.m_api), m_node(std::exchange(o.m_node, nullptr)) {}
    ~ZnLspValue();
    ZnLspValue& operator=(ZnLspValue o) noexcept {
        std::swap(m_api, o.m_api);
        std::swap(m_node, o.m_node);
        return *this;
    }
    explicit operator bool() const { return m_node != nullptr; }
    ZnLspNode* node() const { return m_node; }
    const ZnLspPluginApi* api() const { return m_api; }
    // Hands the reference over to the caller (the handle becomes empty).
    ZnLspNode* release() { return std::exchange(m_node, nullptr); }

private:
    const ZnLspPluginApi* m_api = nullptr;
    ZnLspNode* m_node = nullptr;
};

// What a value is, as a module sees it. T is a Symbol; the empty list is Nil.
enum class ZnLspKind : int {
    None,          // an empty handle
    Nil,
    Integer,
    Real,
    String,
    Symbol,
    List,          // a non-empty list, proper or dotted
    EntityName,
    SelectionSet,
    File,
    Reactor,
    Function,
    Foreign,       // a module's own object (ZnLspForeignObject)
    Other,         // the none value, error objects ...
    VlaObject,     // an object of the object model (znlspactivex.h)
    Variant,
    SafeArray,
};

// A module's own kind of value. The engine value that holds it owns it and
// deletes it with its last reference.
class ZnLspForeignObject {
public:
    virtual ~ZnLspForeignObject() = default;
    // The name TYPE answers ("VLA-OBJECT", "VARIANT", "SAFEARRAY" ...).
    virtual const char* typeName() const = 0;
    // The printed form, UTF-8 (`quoted`: the read-back form, as PRIN1).
    virtual std::string print(bool quoted) const = 0;
    // EQUAL between two objects of the same typeName(); = and EQ compare
    // the values' identity.
    virtual bool equal(const ZnLspForeignObject& other) const { return this == &other; }
    // The drawing object it stands for (two-word entity name), when any:
    // such an object can own reactors.
    virtual bool entityName(long out[2]) const { return false; }
    // Whether the value may pass to another drawing's namespace.
    virtual bool canLeaveDocument() const { return false; }
};

// A registered function: receives the call, answers a new value or an empty
// handle with the error set on the call.
typedef ZnLspValue (*ZnLspPluginFn)(ZnLspCall& call);

// One call of a registered function in progress.
class ZnLspCall {
public:
    virtual size_t argCount() const = 0;
    // Argument i (evaluated, or the form itself for a special form); an
    // empty handle at or past the count.
    virtual ZnLspValue arg(size_t i) const = 0;
    // The `data` the function was registered with.
    virtual void* data() const = 0;
    // Sets the call's error: a catalogue code (znlsperrors.def: 0x1046 and
    // the others) with its detail (UTF-8, may be null).
    virtual void fail(int code, const char* detail = nullptr) = 0;
    // The argument type error of a kind (znlsptypeerrors.def), its detail
    // filled with the value's quoted printed form.
    virtual void failType(int kind, const ZnLspValue& value) = 0;
    // Code `code`'s message filled with the value's quoted printed form.
    virtual void failValue(int code, const ZnLspValue& value) = 0;
    virtual bool failed() const = 0;
    // Evaluates a form in the caller's environment; an empty handle when it
    // fails (the call's error is then set).
    virtual ZnLspValue eval(const ZnLspValue& form) = 0;
    // Applies a function (a function value, or a symbol or string naming
    // one) to arguments; an empty handle when it fails.
    virtual ZnLspValue apply(const ZnLspValue& fn, const std::vector<ZnLspValue>& args) = 0;
    // A symbol of the caller's namespace (the name is upper-cased).
    virtual ZnLspValue symbol(const char* name) = 0;
    // The no-value result (prints nothing at the command line).
    virtual ZnLspValue none() = 0;
    // The value of a variable of the caller's namespace (nil when unbound).
    virtual ZnLspValue symbolValue(const char* name) = 0;
    // Prints a line of text (UTF-8) on the command line.
    virtual void print(const char* text) = 0;

protected:
    ~ZnLspCall() = default;
};

class ZnLspPluginApi {
public:
    // Interface version; grows when operations are added at the end.
    static constexpr int kVersion = 2;
    virtual int version() const { return kVersion; }

    // --- Registration on the ActiveX board ---
    // `owner` identifies the registering module for unregisterModule
    // (its appId, say); `data` is handed to every call. Arguments are
    // counted before the call: fewer than minArgs is "参数太少", more than
    // maxArgs (unless -1) "参数太多". False for an empty name.
    virtual bool registerFunction(const char* name, ZnLspPluginFn fn, int minArgs, int maxArgs, void* data,
                                  const void* owner) = 0;
    virtual bool registerSpecialForm(const char* name, ZnLspPluginFn fn, void* data, const void* owner) = 0;
    virtual void unregisterModule(const void* owner) = 0;
    // A keyword of the board (":VLR-COMMAND-REACTOR") whose value is the
    // symbol itself, so that programs write it unquoted.
    virtual bool registerKeyword(const char* name, const void* owner) = 0;

    // --- References (ZnLspValue uses these) ---
    virtual void retain(ZnLspNode* node) const = 0;
    virtual void release(ZnLspNode* node) const = 0;

    // --- Making values ---
    virtual ZnLspValue nil() const = 0;
    virtual ZnLspValue t(ZnLspCall& call) const = 0;
    virtual ZnLspValue makeInteger(int64_t v) const = 0;
    virtual ZnLspValue makeReal(double v) const = 0;
    virtual ZnLspValue makeString(const char* utf8) const = 0;
    // A proper list of the items; with a non-nil `tail`, a dotted list.
    virtual ZnLspValue makeList(const std::vector<ZnLspValue>& items, const ZnLspValue& tail = ZnLspValue()) const = 0;
    virtual ZnLspValue makeEntityName(const long name[2]) const = 0;
    virtual ZnLspValue makeSelectionSet(const long name[2]) const = 0;
    // Takes ownership of the object.
    virtual ZnLspValue makeForeign(ZnLspForeignObject* object) const = 0;

    // --- Inspecting values ---
    virtual ZnLspKind kind(const ZnLspValue& v) const = 0;
    // TYPE's name of the value ("INT", "STR", "VLR" ...).
    virtual std::string typeName(const ZnLspValue& v) const = 0;
    virtual bool integerValue(const ZnLspValue& v, int64_t& out) const = 0;
    // Integers and reals.
    virtual bool realValue(const ZnLspValue& v, double& out) const = 0;
    // Strings (UTF-8).
    virtual bool stringValue(const ZnLspValue& v, std::string& out) const = 0;
    // A symbol's name (upper case); nil answers "NIL".
    virtual bool symbolName(const ZnLspValue& v, std::string& out) const = 0;
    // The elements of a proper list (nil: none); false for anything else.
    virtual bool listItems(const ZnLspValue& v, std::vector<ZnLspValue>& out) const = 0;
    virtual bool entityName(const ZnLspValue& v, long out[2]) const = 0;
    virtual bool selectionSetName(const ZnLspValue& v, long out[2]) const = 0;
    // The file's name; false for anything else.
    virtual bool fileName(const ZnLspValue& v, std::string& out) const = 0;
    virtual ZnLspForeignObject* foreign(const ZnLspValue& v) const = 0;
    virtual bool isFunction(const ZnLspValue& v) const = 0;
    // The printed form (UTF-8), quoted as PRIN1 or raw as PRINC.
    virtual std::string print(const ZnLspValue& v, bool quoted) const = 0;
    // EQUAL (and EQ when `identical`).
    virtual bool equal(const ZnLspValue& a, const ZnLspValue& b, bool identical = false) const = 0;

    // --- Reactors (see the reactor value's own note for the semantics) ---
    // Types and events: indexes into the engine's tables. A type's keyword
    // is ":VLR-OBJECT-REACTOR" and the like; an event's name is given
    // without its ":VLR-" prefix ("MODIFIED").
    virtual int reactorTypeCount() const = 0;
    virtual const char* reactorTypeKeyword(int type) const = 0;
    virtual int reactorEventCount(int type) const = 0;
    virtual const char* reactorEventKeyword(int type, int event) const = 0;
    // A new, active reactor of the type in the caller's namespace.
    virtual ZnLspValue makeReactor(ZnLspCall& call, int type) const = 0;
    // The type of a reactor value; -1 for anything else.
    virtual int reactorType(const ZnLspValue& r) const = 0;
    virtual ZnLspValue reactorData(const ZnLspValue& r) const = 0;
    // False (the call's error set) when the data cannot be kept by a
    // persistent reactor.
    virtual bool setReactorData(ZnLspCall& call, const ZnLspValue& r, const ZnLspValue& data) const = 0;
    // Owners: entity names, or foreign objects that stand for a drawing
    // object. addOwner fails (false, error set) for anything else.
    virtual bool addOwner(ZnLspCall& call, const ZnLspValue& r, const ZnLspValue& owner) const = 0;
    virtual bool removeOwner(const ZnLspValue& r, const ZnLspValue& owner) const = 0;
    virtual ZnLspValue owners(const ZnLspValue& r) const = 0;
    // The callback of an event (a function, or a symbol or string naming
    // one); nil removes it.
    virtual void setReaction(const ZnLspValue& r, int event, const ZnLspValue& callback) const = 0;
    virtual ZnLspValue reaction(const ZnLspValue& r, int event) const = 0;
    // ((event-keyword . callback) ...).
    virtual ZnLspValue reactions(ZnLspCall& call, const ZnLspValue& r) const = 0;
    // Attaching to and detaching from the host's events.
    virtual void setActive(const ZnLspValue& r, bool active) const = 0;
    virtual bool isActive(const ZnLspValue& r) const = 0;
    virtual void setAllDocuments(const ZnLspValue& r, bool all) const = 0;
    virtual bool isAllDocuments(const ZnLspValue& r) const = 0;
    // Storing with the drawing; false (the call's error set) when the
    // reactor's data or callbacks cannot be stored.
    virtual bool setPersistent(ZnLspCall& call, const ZnLspValue& r, bool persistent) const = 0;
    virtual bool isPersistent(const ZnLspValue& r) const = 0;
    // The persistent reactors of the caller's namespace.
    virtual ZnLspValue persistentReactors(ZnLspCall& call) const = 0;
    // The active reactors of the caller's namespace of a type (-1: all
    // types), in creation order.
    virtual ZnLspValue reactors(ZnLspCall& call, int type) const = 0;
    // Whether the reactor belongs to the caller's drawing.
    virtual bool reactorInCallerDocument(ZnLspCall& call, const ZnLspValue& r) const = 0;
    // The keyword of the event whose callback is running (nil when none).
    virtual ZnLspValue activeEvent(ZnLspCall& call) const = 0;

    // --- The object model's values (znlspactivex.h; version 2) ---
    // The engine owns these kinds (their printing, comparison and TYPE
    // names); a module makes and reads them here. Safe arrays are shared:
    // an element written through one value is seen through every value and
    // variant holding the array.
    // A constant on the ActiveX board (imported with the functions).
    virtual bool registerValue(const char* name, const ZnLspValue& value, const void* owner) = 0;
    // A VLA-OBJECT value holding `object` (one reference taken over).
    virtual ZnLspValue makeVlaObject(ZnLspVlaObject* object) const = 0;
    // The object a VLA-OBJECT value holds (borrowed; null once released);
    // false for any other value.
    virtual bool vlaObject(const ZnLspValue& v, ZnLspVlaObject*& out) const = 0;
    // Drops the value's object: the value then prints as the null interface.
    virtual bool releaseVlaObject(const ZnLspValue& v) const = 0;
    // A variant of a type code holding a value (nil for the empty kinds).
    virtual ZnLspValue makeVariant(uint16_t type, const ZnLspValue& value) const = 0;
    virtual bool variantValue(const ZnLspValue& v, uint16_t& type, ZnLspValue& value) const = 0;
    // A safe array of an element type with (lower, upper) bounds per
    // dimension, every element `initial`; empty for more than 2^24 elements.
    virtual ZnLspValue makeSafeArray(uint16_t elementType, const std::vector<std::pair<long, long>>& bounds,
                                     const ZnLspValue& initial) const = 0;
    virtual bool safeArrayInfo(const ZnLspValue& v, uint16_t& elementType,
                               std::vector<std::pair<long, long>>& bounds) const = 0;
    // Elements by row-major position (0 to the element count - 1): an empty
    // handle, or false, past the end or when the value holds the array
    // itself (through variants and arrays), which would make a cycle.
    virtual ZnLspValue safeArrayElement(const ZnLspValue& v, size_t offset) const = 0;
    virtual bool setSafeArrayElement(const ZnLspValue& v, size_t offset, const ZnLspValue& value) const = 0;
    // Whether `value` holds the array `array` (through variants and arrays).
    virtual bool reachesArray(const ZnLspValue& value, const ZnLspValue& array) const = 0;

    // --- LISP data kept in a drawing (the drawing-resident engine object) ---
    // Whether the value can be kept in a drawing.
    virtual bool isStorable(const ZnLspValue& v) const = 0;
    // Files the value in the dictionary `dict` (an object name of the
    // current drawing) under `key`, replacing what was there: false (the
    // call's error set) when it cannot be stored; nothing changes then.
    virtual bool ldataPut(ZnLspCall& call, const long dict[2], const char* key, const ZnLspValue& value) const = 0;
    // The value kept under `key` (its symbols the caller's); an empty
    // handle when the entry is absent or is not LISP data.
    virtual ZnLspValue ldataGet(ZnLspCall& call, const long dict[2], const char* key) const = 0;
    // Removes an entry of LISP data: false when there is none.
    virtual bool ldataDelete(const long dict[2], const char* key) const = 0;

protected:
    ~ZnLspPluginApi() = default;
};

inline ZnLspValue::ZnLspValue(const ZnLspValue& o) : m_api(o.m_api), m_node(o.m_node) {
    if (m_node) m_api->retain(m_node);
}
inline ZnLspValue::~ZnLspValue() {
    if (m_node) m_api->release(m_node);
}
