// The drawing's object model as programs see it through the VLA and VLAX
// functions: the application, its documents, each document's collections
// (blocks, layers, linetypes, text styles, dimension styles, dictionaries,
// groups, layouts), model space and paper space, and every record, entity
// and object of the drawing, each with a table of named properties and
// methods.
//
// Design. An object is a small counted handle (JdAxObject) naming what it
// stands for: its kind, its document and database, and the database object
// behind it (for records, entities and dictionaries). It holds no copy of
// the object's data: every property read takes the object's groups from the
// database, and every write goes through the database's one change path
// (modifyObject, makeObject, eraseObject), the same as ENTMOD's, so undo,
// reactors and DBMOD see it. Two handles are the same object when kind,
// database and object agree, so values made at different times compare
// equal. A handle whose document was closed, or whose object was erased,
// answers the erased-object error on use instead of touching freed memory:
// every use checks that the document is still open (O(documents)).
// Properties and methods are found by name in per-kind tables (hash maps,
// O(1) per look-up; names ignore case). Costs: a property read is one
// getTags of the object (O(its data)); Count and Item of a collection are
// O(1) for tables and dictionaries and O(entities) for a block; iterating a
// collection (items) is O(members).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jddbdatabase.h"
#include "znlspactivex.h"

class JdApDocument;
class JdAxObject;

// A counted reference to an object of the model.
class JdAxRef {
public:
    JdAxRef() = default;
    explicit JdAxRef(JdAxObject* adopted) : m_p(adopted) {}
    JdAxRef(const JdAxRef& o);
    JdAxRef(JdAxRef&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    JdAxRef& operator=(JdAxRef o) noexcept { std::swap(m_p, o.m_p); return *this; }
    ~JdAxRef();
    JdAxObject* get() const { return m_p; }
    JdAxObject* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    JdAxObject* release() { JdAxObject* p = m_p; m_p = nullptr; return p; }

private:
    JdAxObject* m_p = nullptr;
};

// A value crossing the model's interface: what a property gives or takes,
// a method's argument or result.
struct JdAxValue {
    enum Kind { Empty, Bool, Int, Real, String, Point, Reals, Object, Objects } kind = Empty;
    bool b = false;
    int64_t i = 0;
    double r = 0.0;
    std::wstring s;
    std::vector<double> reals;          // Point: x y z; Reals: a coordinate list
    std::vector<JdAxRef> objs;          // Object: one; Objects: any number

    static JdAxValue boolean(bool v) { JdAxValue x; x.kind = Bool; x.b = v; return x; }
    static JdAxValue integer(int64_t v) { JdAxValue x; x.kind = Int; x.i = v; return x; }
    static JdAxValue real(double v) { JdAxValue x; x.kind = Real; x.r = v; return x; }
    static JdAxValue string(std::wstring v) { JdAxValue x; x.kind = String; x.s = std::move(v); return x; }
    static JdAxValue point(double px, double py, double pz) { JdAxValue x; x.kind = Point; x.reals = {px, py, pz}; return x; }
    static JdAxValue coords(std::vector<double> v) { JdAxValue x; x.kind = Reals; x.reals = std::move(v); return x; }
    static JdAxValue object(JdAxRef o) { JdAxValue x; x.kind = Object; x.objs.push_back(std::move(o)); return x; }
    static JdAxValue objects(std::vector<JdAxRef> v) { JdAxValue x; x.kind = Objects; x.objs = std::move(v); return x; }

    // Readings with the conversions programs rely on (an integer where a
    // real is wanted, a real with no fraction where an integer is); false
    // when the value does not fit.
    bool asReal(double& out) const;
    bool asInt(int64_t& out) const;
    bool asBool(bool& out) const;
    bool asPoint(double out[3]) const;
    bool asString(std::wstring& out) const;
    JdAxObject* asObject() const { return kind == Object && !objs.empty() ? objs[0].get() : nullptr; }
};

// The outcome of a property or method call: 0, or the catalogue's error
// code (0x1100 server error with the detail, 0x1101 no ObjectID, ...).
struct JdAxStatus {
    int code = 0;
    std::wstring detail;
    bool ok() const { return code == 0; }
    static JdAxStatus fail(int code, std::wstring detail) { return {code, std::move(detail)}; }
};

enum class JdAxKind {
    Application, Documents, Document,
    Blocks, Layers, Linetypes, TextStyles, DimStyles, Dictionaries, Groups, Layouts,
    Block,        // a block record: model space, paper space or a definition
    Layout,       // a LAYOUT object
    Record,       // any other symbol-table record
    Dictionary,   // a DICTIONARY object (a group is an Object of type GROUP)
    Entity,
    Object,       // any other database object (XRECORD, GROUP ...)
};

class JdAxObject : public ZnLspVlaObject {
public:
    // Makers: each answers a new reference.
    static JdAxRef application();
    static JdAxRef documents();
    static JdAxRef document(JdApDocument* doc);
    static JdAxRef collection(JdAxKind kind, JdApDocument* doc);
    // The object of a database object, its kind from its type.
    static JdAxRef ofId(JdApDocument* doc, JdDbObjectId id);

    void addRef() override { ++m_refs; }
    void release() override { if (--m_refs == 0) delete this; }
    const char* interfaceName() const override;
    uint64_t printKey() const override;
    bool sameObject(const ZnLspVlaObject* other) const override;
    bool entityName(long out[2]) const override;

    JdAxKind kind() const { return m_kind; }
    JdApDocument* doc() const { return m_doc; }
    JdDbDatabase* db() const { return m_db; }
    JdDbObjectId id() const { return m_id; }
    // The database object, or null (no object, or its drawing was closed).
    JdDbObject* dbObject() const;
    // Whether the handle may be used: its document is open and its object
    // (if any) is not erased.
    bool alive() const;
    bool erased() const;
    // The object's type name as the drawing file spells it ("LINE").
    std::wstring dxfName() const;

    // Properties and methods by name (case ignored).
    JdAxStatus getProperty(const std::wstring& name, JdAxValue& out) const;
    JdAxStatus putProperty(const std::wstring& name, const JdAxValue& value);
    // `outs` receives the values of output arguments (GetBoundingBox).
    JdAxStatus invoke(const std::wstring& name, const std::vector<JdAxValue>& args, JdAxValue& result,
                      std::vector<JdAxValue>* outs = nullptr);
    bool hasProperty(const std::wstring& name, bool forWrite) const;
    bool hasMethod(const std::wstring& name) const;
    // Members of a collection in order (empty for other kinds).
    std::vector<JdAxRef> items() const;
    bool isCollection() const;
    // Names of the readable properties and of the methods, for the dump.
    std::vector<std::wstring> propertyNames() const;
    std::vector<std::wstring> methodNames() const;

private:
    JdAxObject(JdAxKind kind, JdApDocument* doc, JdDbObjectId id);
    ~JdAxObject() override = default;
    bool drawingOpen() const;
    uint32_t m_refs = 1;
    JdAxKind m_kind;
    JdApDocument* m_doc;
    JdDbDatabase* m_db;
    long m_serial;   // m_db's serial: a later database at the same address is another drawing
    JdDbObjectId m_id;
};

// The tables behind getProperty/putProperty/invoke (jdaxproperties.cpp,
// jdaxmethods.cpp).
namespace jdax {
using Getter = std::function<JdAxStatus(const JdAxObject&, JdAxValue&)>;
using Setter = std::function<JdAxStatus(JdAxObject&, const JdAxValue&)>;
using Method = std::function<JdAxStatus(JdAxObject&, const std::vector<JdAxValue>&, JdAxValue&, std::vector<JdAxValue>*)>;
struct Property {
    Getter get;
    Setter put;   // empty: read-only
};
// The property and method of a name for an object (null when it has none).
const Property* findProperty(const JdAxObject& o, const std::wstring& upperName);
const Method* findMethod(const JdAxObject& o, const std::wstring& upperName);
std::vector<std::wstring> propertyNames(const JdAxObject& o);
std::vector<std::wstring> methodNames(const JdAxObject& o);
std::wstring upper(const std::wstring& s);
// The detail texts of the errors (the catalogue's).
JdAxStatus unknownName(const std::wstring& name);
JdAxStatus badValue(const std::wstring& what);
JdAxStatus erasedObject();
JdAxStatus refused(const std::wstring& what);
JdAxStatus readOnly(const std::wstring& name);
// A catalogue text (UTF-8 template) with its "%s" filled in order.
std::wstring message(const char* utf8Template, const std::vector<std::wstring>& parts = {});
// Every property and method name of every kind (for the named functions).
std::vector<std::wstring> allPropertyNames();
std::vector<std::wstring> allMethodNames();
}  // namespace jdax
