// Objects of the model: making them from the drawing, their identity and
// printed interface names, whether they may still be used, collection
// members, and the dispatch of properties and methods to the kind tables.
#include "jdaxmodel.h"

#include <cwctype>

#include "jdapdoc.h"

// The copy shares the same object and adds one count; the adopting constructor takes over the
// count of 1 a new object starts with, so a maker's fresh object is released exactly once when its
// last reference goes.
JdAxRef::JdAxRef(const JdAxRef& o) : m_p(o.m_p) {
    if (m_p) m_p->addRef();
}
// Releasing the last reference deletes the object through its own release; a moved-from or empty
// reference holds null and releases nothing.
JdAxRef::~JdAxRef() {
    if (m_p) m_p->release();
}

// The database and its serial are captured now, so later checks can tell whether the document
// still holds this same database; with no document, both the database and the serial stay null and
// 0.
JdAxObject::JdAxObject(JdAxKind kind, JdApDocument* doc, JdDbObjectId id)
    : m_kind(kind), m_doc(doc), m_db(doc ? doc->database() : nullptr), m_serial(m_db ? m_db->serial() : 0), m_id(id) {}

// The application and the document list need no document or object id, so their handles hold null
// for both.
JdAxRef JdAxObject::application() { return JdAxRef(new JdAxObject(JdAxKind::Application, nullptr, {})); }
JdAxRef JdAxObject::documents() { return JdAxRef(new JdAxObject(JdAxKind::Documents, nullptr, {})); }
JdAxRef JdAxObject::document(JdApDocument* doc) { return JdAxRef(new JdAxObject(JdAxKind::Document, doc, {})); }
JdAxRef JdAxObject::collection(JdAxKind kind, JdApDocument* doc) { return JdAxRef(new JdAxObject(kind, doc, {})); }

// Answers an empty reference for no document, a null id or an id whose object cannot be found.
// Entities are recognised before any type name is looked at; the rest go by type name, so a LAYER
// record becomes Record, while an XRECORD or GROUP falls through to Object.
JdAxRef JdAxObject::ofId(JdApDocument* doc, JdDbObjectId id) {
    if (!doc || id.isNull()) return {};
    JdDbObject* o = id.db->object(id);
    if (!o) return {};
    const std::wstring& t = o->dxfName();
    JdAxKind kind = JdAxKind::Object;
    if (o->isEntity()) kind = JdAxKind::Entity;
    else if (t == L"BLOCK_RECORD") kind = JdAxKind::Block;
    else if (t == L"LAYOUT") kind = JdAxKind::Layout;
    else if (t == L"DICTIONARY") kind = JdAxKind::Dictionary;
    else if (t == L"LAYER" || t == L"LTYPE" || t == L"STYLE" || t == L"DIMSTYLE" || t == L"APPID" || t == L"UCS" ||
             t == L"VIEW" || t == L"VPORT")
        kind = JdAxKind::Record;
    return JdAxRef(new JdAxObject(kind, doc, id));
}

namespace {

// Scans the manager's documents one by one, so the cost grows with the number of open documents;
// with no manager, no document counts as open.
bool documentOpen(const JdApDocument* doc) {
    JdApDocManager* m = jdDocManager();
    for (size_t i = 0; m && i < m->documentCount(); ++i)
        if (m->documentAt(i) == doc) return true;
    return false;
}

// Pairs a drawing-file type name with the interface name printed for it; interfaceName scans the
// table in order and takes the first match.
struct InterfaceName {
    const wchar_t* dxf;
    const char* name;
};
// Interface names of the entity and object types, as printed in values.
const InterfaceName kInterfaces[] = {
    {L"LINE", "IJdDbLine"}, {L"CIRCLE", "IJdDbCircle"}, {L"ARC", "IJdDbArc"}, {L"POINT", "IJdDbPoint"},
    {L"TEXT", "IJdDbText"}, {L"MTEXT", "IJdDbMText"}, {L"LWPOLYLINE", "IJdDbLWPolyline"},
    {L"POLYLINE", "IJdDbPolyline"}, {L"ELLIPSE", "IJdDbEllipse"}, {L"SPLINE", "IJdDbSpline"},
    {L"INSERT", "IJdDbBlockReference"}, {L"ATTRIB", "IJdDbAttributeReference"}, {L"ATTDEF", "IJdDbAttribute"},
    {L"HATCH", "IJdDbHatch"}, {L"SOLID", "IJdDbSolid"}, {L"XLINE", "IJdDbXline"}, {L"RAY", "IJdDbRay"},
    {L"DIMENSION", "IJdDbDimension"}, {L"LEADER", "IJdDbLeader"}, {L"VIEWPORT", "IJdDbPViewport"},
    {L"LAYER", "IJdDbLayer"}, {L"LTYPE", "IJdDbLineType"}, {L"STYLE", "IJdDbTextStyle"},
    {L"DIMSTYLE", "IJdDbDimStyle"}, {L"APPID", "IJdDbRegisteredApplication"}, {L"UCS", "IJdDbUCS"},
    {L"VIEW", "IJdDbView"}, {L"VPORT", "IJdDbViewport"}, {L"GROUP", "IJdDbGroup"}, {L"XRECORD", "IJdDbXRecord"},
};

}  // namespace

// The handle's drawing is still open: its document is open and holds the
// very database the handle was made for (checked by serial, as a new
// database may be given a freed one's address).
bool JdAxObject::drawingOpen() const {
    // The open check comes first so m_doc is only read while it is still one of the manager's
    // documents; m_db is checked for null before its serial is read.
    return documentOpen(m_doc) && m_doc->database() == m_db && m_db && m_db->serial() == m_serial;
}

// Null for the collection kinds, whose id is null, and for any handle whose drawing is no longer
// open; an erased object is still answered here.
JdDbObject* JdAxObject::dbObject() const {
    if (m_id.isNull() || !drawingOpen()) return nullptr;
    return m_db->object(m_id);
}

// The application and the document list never expire, and a document lives as long as its drawing
// is open. A collection (null id) only needs an open drawing, and any other handle also needs its
// object to exist and not be erased.
bool JdAxObject::alive() const {
    switch (m_kind) {
    case JdAxKind::Application:
    case JdAxKind::Documents: return true;
    case JdAxKind::Document: return drawingOpen();
    default: break;
    }
    if (!drawingOpen()) return false;
    if (m_id.isNull()) return true;
    JdDbObject* o = m_db->object(m_id);
    return o && !o->isErased();
}

// A handle of a closed document therefore also reports itself as erased.
bool JdAxObject::erased() const { return !alive(); }

std::wstring JdAxObject::dxfName() const {
    JdDbObject* o = dbObject();
    return o ? o->dxfName() : std::wstring();
}

// Kinds with a fixed interface answer directly; a block record is told apart as model space or
// paper space by comparing its id with the database's two ids.
const char* JdAxObject::interfaceName() const {
    switch (m_kind) {
    case JdAxKind::Application: return "IJdApplication";
    case JdAxKind::Documents: return "IJdDocuments";
    case JdAxKind::Document: return "IJdDocument";
    case JdAxKind::Blocks: return "IJdDbBlocks";
    case JdAxKind::Layers: return "IJdDbLayers";
    case JdAxKind::Linetypes: return "IJdDbLineTypes";
    case JdAxKind::TextStyles: return "IJdDbTextStyles";
    case JdAxKind::DimStyles: return "IJdDbDimStyles";
    case JdAxKind::Dictionaries: return "IJdDbDictionaries";
    case JdAxKind::Groups: return "IJdDbGroups";
    case JdAxKind::Layouts: return "IJdDbLayouts";
    case JdAxKind::Layout: return "IJdDbLayout";
    case JdAxKind::Dictionary: return "IJdDbDictionary";
    case JdAxKind::Block: {
        if (m_db && m_id == m_db->modelSpace()) return "IJdDbModelSpace";
        if (m_db && m_id == m_db->paperSpace()) return "IJdDbPaperSpace";
        return "IJdDbBlock";
    }
    default: break;
    }
    // For records, entities and other objects, the name comes from the type table; an unlisted
    // type, or an object that can no longer be reached, gets the generic entity or object name.
    const std::wstring t = dxfName();
    for (const InterfaceName& i : kInterfaces)
        if (t == i.dxf) return i.name;
    return m_kind == JdAxKind::Entity ? "IJdDbEntity" : "IJdDbObject";
}

// The kind goes in the top byte, the database serial is XORed in from bit 32 and the object's slot
// into the low bits. For example, the Layers collection (kind 4) of a database with serial 7 and a
// null slot gives 0x0400000700000000. A document also mixes in the low 32 bits of its address.
uint64_t JdAxObject::printKey() const {
    uint64_t key = static_cast<uint64_t>(m_kind) << 56;
    if (m_db) key ^= static_cast<uint64_t>(m_db->serial()) << 32;
    if (m_kind == JdAxKind::Document) key ^= reinterpret_cast<uintptr_t>(m_doc) & 0xffffffffu;
    return key ^ m_id.slot;
}

// The application and the document list are each the same object whatever their handles; every
// other kind needs the same document, database and object id.
bool JdAxObject::sameObject(const ZnLspVlaObject* other) const {
    // Every object value of this process is one of ours (one module serves
    // the board), so the cast is safe.
    const auto* o = static_cast<const JdAxObject*>(other);
    if (o->m_kind != m_kind) return false;
    if (m_kind == JdAxKind::Application || m_kind == JdAxKind::Documents) return true;
    return o->m_doc == m_doc && o->m_db == m_db && o->m_id == m_id;
}

// Fails without writing to out when the object cannot be reached; otherwise the database fills in
// the two-part entity name for the id.
bool JdAxObject::entityName(long out[2]) const {
    if (!dbObject()) return false;
    m_db->nameOf(m_id, out);
    return true;
}

// A GROUP object counts as a collection because items lists its members; records, layouts,
// entities, the application and documents do not.
bool JdAxObject::isCollection() const {
    switch (m_kind) {
    case JdAxKind::Documents: case JdAxKind::Blocks: case JdAxKind::Layers: case JdAxKind::Linetypes:
    case JdAxKind::TextStyles: case JdAxKind::DimStyles: case JdAxKind::Dictionaries: case JdAxKind::Groups:
    case JdAxKind::Layouts: case JdAxKind::Block: case JdAxKind::Dictionary: return true;
    case JdAxKind::Object: return dxfName() == L"GROUP";
    default: return false;
    }
}

namespace {

// Only the collections backed by a symbol table have a table name; null sends items on to the
// dictionary and block cases.
const wchar_t* tableOf(JdAxKind k) {
    switch (k) {
    case JdAxKind::Blocks: return L"BLOCK_RECORD";
    case JdAxKind::Layers: return L"LAYER";
    case JdAxKind::Linetypes: return L"LTYPE";
    case JdAxKind::TextStyles: return L"STYLE";
    case JdAxKind::DimStyles: return L"DIMSTYLE";
    default: return nullptr;
    }
}

}  // namespace

std::vector<JdAxRef> JdAxObject::items() const {
    std::vector<JdAxRef> out;
    // A dead handle has no members, and this also keeps the database from being touched once its
    // drawing is closed.
    if (!alive()) return out;
    if (m_kind == JdAxKind::Documents) {
        JdApDocManager* m = jdDocManager();
        for (size_t i = 0; m && i < m->documentCount(); ++i) out.push_back(document(m->documentAt(i)));
        return out;
    }
    // Erased records stay in the table, so each one is checked and skipped.
    if (const wchar_t* table = tableOf(m_kind)) {
        for (JdDbObjectId id : m_db->tableRecords(table))
            if (JdDbObject* o = m_db->object(id); o && !o->isErased()) out.push_back(ofId(m_doc, id));
        return out;
    }
    // A null dictionary id gives no members; erased entries are skipped the same way as erased
    // table records.
    auto dictItems = [&](JdDbObjectId dict) {
        if (dict.isNull()) return;
        for (const auto& [key, id] : m_db->dictionaryEntries(dict))
            if (JdDbObject* o = m_db->object(id); o && !o->isErased()) out.push_back(ofId(m_doc, id));
    };
    switch (m_kind) {
    case JdAxKind::Dictionaries: dictItems(m_db->namedObjectsDictionary()); break;
    case JdAxKind::Dictionary: dictItems(m_id); break;
    // Groups and layouts are the members of the ACAD_GROUP and ACAD_LAYOUT entries of the
    // named-objects dictionary.
    case JdAxKind::Groups: dictItems(m_db->dictionaryEntry(m_db->namedObjectsDictionary(), L"ACAD_GROUP")); break;
    case JdAxKind::Layouts: dictItems(m_db->dictionaryEntry(m_db->namedObjectsDictionary(), L"ACAD_LAYOUT")); break;
    case JdAxKind::Block:
        for (JdDbObjectId id : m_db->blockEntities(m_id)) out.push_back(ofId(m_doc, id));
        break;
    // This case runs for every Object kind, but only tags with code 340 are read, so an object
    // with none has no members.
    case JdAxKind::Object:
        // A group's members: its 340 references.
        if (JdDbObject* o = dbObject())
            for (const JdDbTag& t : o->getTags())
                if (t.code == 340) {
                    uint64_t h;
                    // A handle text that does not parse is skipped rather than failing the whole
                    // list.
                    if (jddbParseHandle(t.text.c_str(), h)) {
                        JdDbObjectId id = m_db->idOfHandle(h);
                        if (JdDbObject* m = m_db->object(id); m && !m->isErased()) out.push_back(ofId(m_doc, id));
                    }
                }
        break;
    default: break;
    }
    return out;
}

JdAxStatus JdAxObject::getProperty(const std::wstring& name, JdAxValue& out) const {
    // Liveness is checked before the name look-up, so a handle of a closed drawing answers the
    // erased-object error and never reaches the tables.
    if (!alive()) return jdax::erasedObject();
    const jdax::Property* p = jdax::findProperty(*this, jdax::upper(name));
    // A property with no getter is reported as an unknown name, not as a separate error.
    if (!p || !p->get) return jdax::unknownName(name);
    return p->get(*this, out);
}

JdAxStatus JdAxObject::putProperty(const std::wstring& name, const JdAxValue& value) {
    if (!alive()) return jdax::erasedObject();
    const jdax::Property* p = jdax::findProperty(*this, jdax::upper(name));
    if (!p) return jdax::unknownName(name);
    // A known name without a setter is told apart as read-only, unlike the unknown-name error.
    if (!p->put) return jdax::readOnly(name);
    return p->put(*this, value);
}

JdAxStatus JdAxObject::invoke(const std::wstring& name, const std::vector<JdAxValue>& args, JdAxValue& result,
                              std::vector<JdAxValue>* outs) {
    if (!alive()) return jdax::erasedObject();
    const jdax::Method* m = jdax::findMethod(*this, jdax::upper(name));
    if (!m) return jdax::unknownName(name);
    return (*m)(*this, args, result, outs);
}

// Mirrors getProperty and putProperty without calling the getter or setter: the wanted direction
// must have its accessor.
bool JdAxObject::hasProperty(const std::wstring& name, bool forWrite) const {
    if (!alive()) return false;
    const jdax::Property* p = jdax::findProperty(*this, jdax::upper(name));
    return p && (forWrite ? bool(p->put) : bool(p->get));
}

bool JdAxObject::hasMethod(const std::wstring& name) const {
    return alive() && jdax::findMethod(*this, jdax::upper(name)) != nullptr;
}

// These names come from the tables without a liveness check, so a dead handle still lists them.
std::vector<std::wstring> JdAxObject::propertyNames() const { return jdax::propertyNames(*this); }
std::vector<std::wstring> JdAxObject::methodNames() const { return jdax::methodNames(*this); }

// --- values ------------------------------------------------------------------------

bool JdAxValue::asReal(double& out) const {
    // An integer widens to a real; every other kind, Bool included, is refused.
    if (kind == Real) { out = r; return true; }
    if (kind == Int) { out = double(i); return true; }
    return false;
}

bool JdAxValue::asInt(int64_t& out) const {
    if (kind == Int) { out = i; return true; }
    // True reads as -1 and false as 0.
    if (kind == Bool) { out = b ? -1 : 0; return true; }
    // A real is taken only when it converts back unchanged: 3.0 gives 3, while 3.5 is refused.
    if (kind == Real && r == double(int64_t(r))) { out = int64_t(r); return true; }
    return false;
}

bool JdAxValue::asBool(bool& out) const {
    if (kind == Bool) { out = b; return true; }
    // Any nonzero integer is true, so 2 reads as true; reals are refused.
    if (kind == Int) { out = i != 0; return true; }
    return false;
}

bool JdAxValue::asPoint(double out[3]) const {
    // A point or coordinate list of two or three numbers is accepted; {1, 2} gives (1, 2, 0), and
    // a list of four numbers is refused.
    if ((kind != Point && kind != Reals) || (reals.size() != 2 && reals.size() != 3)) return false;
    out[0] = reals[0];
    out[1] = reals[1];
    out[2] = reals.size() == 3 ? reals[2] : 0.0;
    return true;
}

bool JdAxValue::asString(std::wstring& out) const {
    // Only a String kind reads; numbers are not turned into text.
    if (kind != String) return false;
    out = s;
    return true;
}

std::wstring jdax::upper(const std::wstring& s) {
    std::wstring u = s;
    // Each character is mapped on its own by towupper under the current C locale, so no mapping
    // that changes the string's length is made.
    for (wchar_t& c : u) c = static_cast<wchar_t>(std::towupper(c));
    return u;
}
