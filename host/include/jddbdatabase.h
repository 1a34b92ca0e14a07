// The drawing database of the host: objects with handles, symbol tables,
// dictionaries, blocks and layouts, and the one path through which every
// change passes.
//
// Design. A database owns every object it ever held in one table (a vector
// indexed by the object's slot); slots are never reused while the database
// lives, so an object id (database, slot) and an entity name (slot + 1,
// database serial) stay unambiguous: an erased object keeps its slot and is
// still found by name, and a name of a destroyed database is refused because
// serials are never reused. Costs:
//  - id / entity name -> object: O(1) (vector index, serial checked);
//  - handle -> object: O(1) average (hash map); handles come from the seed
//    (HANDSEED), which only grows, so a handle is never given twice;
//  - symbol-table and dictionary lookup by name: O(1) average (hash map on
//    the case-folded name; iteration keeps insertion order);
//  - walking entities (jddbEntNext): O(1) per step. Every block record
//    (the spaces and block definitions alike) keeps its entities in a
//    creation-order vector with a hierarchical bit set of the live (not
//    erased) positions, so "next live after p" is a few word operations even
//    from an erased entity or across long runs of erased ones. The main walk
//    goes through model space, then the paper-space layouts; sub-entities
//    (VERTEX, ATTRIB, SEQEND) are reached from their parent's list.
//  - make, modify, erase, unerase: O(size of the object's data), all through
//    makeObject / modifyObject / eraseObject, which notify the reactors
//    (the database's, and the changed object's own: opened for modify,
//    then modified or cancelled, then closed; undo's reversals as
//    unappended and modify undone), note the change in the undo log
//    (jddbundo.h) and bump the document's change counter (DBMOD). Loading a
//    file does none of these. A reactor may change the drawing, but not an
//    object whose own change it is being told of, and changes nested more
//    than 32 deep inside notifications are refused (JdRejected): no chain of
//    reactors recurses without end (rules of all reactors: jdeditor.h).
//  - memory: an object keeps only the fields that differ from its type's
//    defaults; block contents and dictionary entries live apart, so plain
//    entities do not pay for them.
// Objects are never freed while their database lives (their slots stay
// valid for names handed out); erased ones stay until the database goes.
// Invariants: every live object in a block record's order is owned by it; an
// entity in the main walk is owned by *Model_Space or a paper-space block
// record; handles in the handle map are unique; an object's data always
// passed its type's checks (a refused make or modify changes nothing).
//
// Objects exchange their data as tag lists (jddbtag.h): getTags() gives the
// full list in file order (subclass markers, handle, owner, reactors and
// extension dictionary, the type's groups, extended data), the same list
// that entity data lists and drawing files are made from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "jdads.h"
#include "jddbtag.h"
#include "jddbundo.h"

class JdDbDatabase;
class JdApDocument;
struct JdDxfError;
struct JdDxfDocument;
struct JdDbFileState;
class JdDbLayerStateManager;

struct JdGePoint3d {
    double x = 0.0, y = 0.0, z = 0.0;
};

// An axis-aligned box in world coordinates. `unbounded` marks objects that
// reach infinitely far (construction lines and rays).
struct JdDbExtents {
    JdGePoint3d min, max;
    bool valid = false;
    bool unbounded = false;
    void add(double x, double y, double z);
    void add(const JdGePoint3d& p) { add(p.x, p.y, p.z); }
    void add(const JdDbExtents& other);
};

// An object of one database: the database and the object's slot in it.
struct JdDbObjectId {
    JdDbDatabase* db = nullptr;
    uint32_t slot = 0;
    bool isNull() const { return db == nullptr; }
    bool operator==(const JdDbObjectId& o) const { return db == o.db && slot == o.slot; }
    bool operator!=(const JdDbObjectId& o) const { return !(*this == o); }
};

// A database object. Concrete types are kept by the host; callers read and
// change objects only through their tags and the database's change path.
class JdDbObject {
public:
    virtual ~JdDbObject();
    JdDbObject(const JdDbObject&) = delete;
    JdDbObject& operator=(const JdDbObject&) = delete;

    // The type's name as the drawing file spells it ("LINE", "LAYER", ...).
    const std::wstring& dxfName() const { return *m_dxfName; }
    JdDbObjectId id() const { return m_id; }
    JdDbObjectId ownerId() const { return m_owner; }
    uint64_t handle() const { return m_handle; }
    std::wstring handleText() const;
    bool isErased() const { return m_erased; }
    virtual bool isEntity() const { return false; }
    // Whether the type's groups are modelled (false: kept as read).
    virtual bool isModelled() const { return true; }

    // The full group list in file order (see the note at the top).
    virtual JdDbTags getTags() const = 0;
    // The type's own groups alone (those after the owner and before the
    // extended data: no handle, owner, reactors or extended data), appended
    // to `out`: a lean read for scans that test only those groups.
    virtual void appendDataTags(JdDbTags& out) const;
    // The extents in world coordinates; false when the object has none.
    virtual bool getExtents(JdDbExtents& ext) const;

    // Extended data: per application, the groups after its 1001 record.
    struct XData {
        std::wstring app;
        JdDbTags items;
    };
    const std::vector<XData>& xdata() const { return m_xdata; }
    // Bytes the extended data takes (the size XDSIZE/XDROOM count).
    long xdataSize() const;
    // Handle of the extension dictionary (0: none) and of reactors.
    uint64_t extensionDictionary() const { return m_extDict; }
    const std::vector<uint64_t>& persistentReactors() const { return m_reactors; }

protected:
    // Type names are kept once per process (objects share them).
    explicit JdDbObject(const std::wstring& dxfName);

    friend class JdDbDatabase;
    friend struct JdDbObjectAccess;
    const std::wstring* m_dxfName;
    JdDbObjectId m_id;
    JdDbObjectId m_owner;
    uint64_t m_handle = 0;
    bool m_erased = false;
    uint64_t m_extDict = 0;
    std::vector<uint64_t> m_reactors;
    std::vector<XData> m_xdata;
};

struct JdDbObjectIdHash {
    size_t operator()(const JdDbObjectId& id) const {
        return std::hash<const void*>()(id.db) ^ (static_cast<size_t>(id.slot) * 0x9E3779B97F4A7C15ull);
    }
};

// Objects of one operation and what became of them (COPY's copies, the
// objects an insertion made): source id -> new id.
struct JdDbIdPair {
    JdDbObjectId key;
    JdDbObjectId value;
};
using JdDbIdMapping = std::vector<JdDbIdPair>;

// Hooks on the database's one change path (undo, selection, reactors):
// every object made, changed, erased or restored, whoever caused it, and
// undo's reversals (see jdeditor.h for the rules every reactor follows).
// A database reactor is removed from its databases when it is destroyed.
class JdDbDatabaseReactor {
public:
    JdDbDatabaseReactor() = default;
    virtual ~JdDbDatabaseReactor();
    JdDbDatabaseReactor(const JdDbDatabaseReactor&) = delete;
    JdDbDatabaseReactor& operator=(const JdDbDatabaseReactor&) = delete;

    // A new object joined the database.
    virtual void objectAppended(JdDbDatabase*, JdDbObjectId) {}
    // Undo took back the making of the object (it is left erased).
    virtual void objectUnappended(JdDbDatabase*, JdDbObjectId) {}
    // A made object taken back by undo came back.
    virtual void objectReappended(JdDbDatabase*, JdDbObjectId) {}
    // The object is about to change (its data still the old).
    virtual void objectOpenedForModify(JdDbDatabase*, JdDbObjectId) {}
    virtual void objectModified(JdDbDatabase*, JdDbObjectId) {}
    // `erased` false: the object was restored.
    virtual void objectErased(JdDbDatabase*, JdDbObjectId, bool /*erased*/) {}
    // The database is about to go; the reactor is dropped from it after.
    virtual void databaseToBeDestroyed(JdDbDatabase*) {}

private:
    friend class JdDbDatabase;
    std::vector<JdDbDatabase*> m_databases;   // where it is registered
};

// The events of one object, for reactors attached to its id
// (JdDbDatabase::addObjectReactor). Every virtual is a no-op by default.
// An object reactor is detached from every object when it is destroyed.
class JdDbObjectReactor {
public:
    JdDbObjectReactor() = default;
    virtual ~JdDbObjectReactor();
    JdDbObjectReactor(const JdDbObjectReactor&) = delete;
    JdDbObjectReactor& operator=(const JdDbObjectReactor&) = delete;

    // A change of the object was refused (it keeps its data).
    virtual void cancelled(JdDbObjectId) {}
    // The object was copied (COPY); `copy` is the new object.
    virtual void copied(JdDbObjectId, JdDbObjectId /*copy*/) {}
    // `erased` false: the object was restored.
    virtual void erased(JdDbObjectId, bool /*erased*/) {}
    // The object leaves memory (its database is being destroyed); the
    // reactor is detached from it after.
    virtual void goodbye(JdDbObjectId) {}
    virtual void openedForModify(JdDbObjectId) {}
    virtual void modified(JdDbObjectId) {}
    // A sub-entity of the object (a vertex, an attribute) was modified.
    virtual void subObjModified(JdDbObjectId, JdDbObjectId /*subObject*/) {}
    // Undo put the object's previous data back.
    virtual void modifyUndone(JdDbObjectId) {}
    // The object's extended data changed (fired before modified).
    virtual void modifiedXData(JdDbObjectId) {}
    virtual void unappended(JdDbObjectId) {}
    virtual void reappended(JdDbObjectId) {}
    // The object was changed and is closed again (after modified, erased,
    // cancelled or undo).
    virtual void objectClosed(JdDbObjectId) {}

private:
    friend class JdDbDatabase;
    std::unordered_set<JdDbObjectId, JdDbObjectIdHash> m_attached;   // where it is attached
};

struct JdDbDatabaseImpl;

class JdDbDatabase {
public:
    // A new drawing with the records and dictionaries every drawing has.
    // `document` (may be null) is told of each change (DBMOD).
    explicit JdDbDatabase(JdApDocument* document = nullptr);
    ~JdDbDatabase();
    JdDbDatabase(const JdDbDatabase&) = delete;
    JdDbDatabase& operator=(const JdDbDatabase&) = delete;

    // Identity used in entity names; never reused within the process.
    long serial() const;
    JdApDocument* document() const;

    // --- finding objects (all O(1)) ---
    JdDbObject* object(JdDbObjectId id) const;         // erased ones too
    JdDbObjectId idOfHandle(uint64_t handle) const;
    static JdDbObjectId idOfName(const jds_name name);  // null for a stale name
    void nameOf(JdDbObjectId id, jds_name name) const;
    // The next handle to be given (HANDSEED).
    uint64_t handseed() const;

    // --- the one change path ---
    // Makes an object from a group list (no -1 group; references as handle
    // text). Defaults are filled in, required groups checked; complex
    // entities and blocks arrive as sequences (see jddb.h, jddbEntMake).
    // Answers JdNormal, JdKeyword when a block definition was completed
    // (its name in `pendingName`), or JdRejected with nothing changed.
    int makeObject(const JdDbTags& tags, JdDbObjectId* made = nullptr);
    // Makes an entity owned by the given block record: appended to a block
    // definition (or a space) without redefining it. A complex entity is
    // given one call per part, each naming the record. JdRejected for a
    // record that is not one, while a BLOCK sequence is open, for a
    // non-entity, and for a reference that would make the definition
    // contain itself. O(the definitions nested in an inserted block).
    int makeObjectIn(JdDbObjectId blockRecord, const JdDbTags& tags, JdDbObjectId* made = nullptr);
    // Applies the given groups to an object (groups not given keep their
    // values; a repeated group such as a polyline's vertices given at all
    // replaces the whole run). JdNormal or JdRejected (nothing changed).
    int modifyObject(JdDbObjectId id, const JdDbTags& tags);
    // Erases (`erase` true) or restores an object, with its sub-entities.
    // A symbol-table record may be erased too (PURGE): it then leaves its
    // table's index, and is restored only while its name is free. The
    // records every drawing needs (layer 0, the spaces, the linetypes
    // BYLAYER, BYBLOCK and CONTINUOUS) are refused.
    int eraseObject(JdDbObjectId id, bool erase);
    // The undo log of this drawing, and the reversal of one of its notes
    // (called by the log while it undoes, never recorded).
    JdDbUndoLog& undoLog();
    void undoNote(const JdDbUndoNote& note);
    // The name of the block whose definition the last makeObject completed.
    const std::wstring& pendingName() const;
    // Whether a complex entity or block definition is being built.
    bool sequenceInProgress() const;
    // Drops a sequence in progress (nothing of it is kept).
    void abandonSequence();

    void addReactor(JdDbDatabaseReactor* r);
    void removeReactor(JdDbDatabaseReactor* r);

    // --- the reactors of one object (O(1) each; see JdDbObjectReactor) ---
    // Attaches `r` to the object `id` of this database: JdNormal, or
    // JdError for a null reactor or an id that is not this database's.
    // Attaching twice keeps one attachment.
    int addObjectReactor(JdDbObjectId id, JdDbObjectReactor* r);
    // JdNormal, or JdError when `r` was not attached to `id`.
    int removeObjectReactor(JdDbObjectId id, JdDbObjectReactor* r);
    // The reactors attached to `id`, in the order attached.
    std::vector<JdDbObjectReactor*> objectReactors(JdDbObjectId id) const;
    // Tells the reactors of `source` that it was copied to `copy` (the
    // host's deep clone calls it once the copy is made).
    void notifyCopied(JdDbObjectId source, JdDbObjectId copy);

    // --- entity walk ---
    // First live main entity (model space, then paper space, creation order).
    JdDbObjectId firstEntity() const;
    // The next entity after `id` (sub-entities from their parent, erased ones
    // skipped); null at the end.
    JdDbObjectId nextEntity(JdDbObjectId id) const;
    JdDbObjectId lastEntity() const;
    // Sub-entities (VERTEX ... SEQEND, ATTRIB ... SEQEND) of a parent.
    std::vector<JdDbObjectId> subEntities(JdDbObjectId parent) const;
    // The BLOCK entity of a block record (null when none).
    JdDbObjectId blockBegin(JdDbObjectId blockRecord) const;
    // Live entities owned by a block record, in order.
    std::vector<JdDbObjectId> blockEntities(JdDbObjectId blockRecord) const;

    // --- tables and dictionaries ---
    // Table names: LAYER LTYPE STYLE DIMSTYLE UCS VIEW VPORT APPID
    // BLOCK_RECORD (and BLOCK, which answers the block records). Names
    // ignore case. Null id when absent or the table name is unknown.
    static bool isTableName(const std::wstring& table);
    JdDbObjectId tableRecord(const std::wstring& table, const std::wstring& name) const;
    // The table object itself (type "TABLE", owner of the records).
    JdDbObjectId table(const std::wstring& table) const;
    std::vector<JdDbObjectId> tableRecords(const std::wstring& table) const;
    JdDbObjectId namedObjectsDictionary() const;
    JdDbObjectId modelSpace() const;
    JdDbObjectId paperSpace() const;
    // Entry of a dictionary by key (ignoring case); null when absent.
    JdDbObjectId dictionaryEntry(JdDbObjectId dict, const std::wstring& key) const;
    // Entries in insertion order: (key, object).
    std::vector<std::pair<std::wstring, JdDbObjectId>> dictionaryEntries(JdDbObjectId dict) const;
    int dictionaryAdd(JdDbObjectId dict, const std::wstring& key, JdDbObjectId obj);
    int dictionaryRemove(JdDbObjectId dict, const std::wstring& key);
    int dictionaryRename(JdDbObjectId dict, const std::wstring& oldKey, const std::wstring& newKey);
    // The object's extension dictionary; with `create` one is made (owned
    // by the object) when it has none. Null when absent or not allowed.
    JdDbObjectId extensionDictionary(JdDbObjectId id, bool create);
    // Paper-space layout names in tab order ("Model" left out).
    std::vector<std::wstring> layoutNames() const;
    // The block record holding a layout's entities ("Model": model space);
    // null when there is no such layout. O(layouts).
    JdDbObjectId layoutBlock(const std::wstring& name) const;
    // A layout's name as stored ("Model" for model space; empty: none).
    std::wstring layoutName(const std::wstring& name) const;
    // The name of the layout whose entities a block record holds (empty
    // when it is no layout's). O(layouts).
    std::wstring layoutOfBlock(JdDbObjectId block) const;
    // The named layer states kept in this drawing (jddblayerstates.h): a
    // light handle, made per call.
    JdDbLayerStateManager getLayerStateManager();
    // Registers an application for extended data: JdNormal when added,
    // JdError when invalid or already registered.
    int registerApp(const std::wstring& name);

    // O(1) iteration: the record at `index` of a table (null past the end),
    // a record's index, and the live dictionary entry at or after `index`
    // (which moves past it; null at the end).
    JdDbObjectId tableRecordAt(const std::wstring& table, size_t index) const;
    size_t tableRecordIndex(JdDbObjectId record) const;
    JdDbObjectId dictionaryEntryAt(JdDbObjectId dict, size_t& index) const;
    // Position of a key among the entries (past the end when absent).
    size_t dictionaryEntryIndex(JdDbObjectId dict, const std::wstring& key) const;
    // Iteration positions of TBLNEXT and DICTNEXT (kept per table and per
    // dictionary; TBLSEARCH/DICTSEARCH with set-next move them).
    size_t& tableCursor(const std::wstring& table);
    size_t& dictionaryCursor(JdDbObjectId dict);

    // --- loading from a drawing file ---
    // beginLoad empties the database; loadObject takes each object's full
    // group list in file order (handles and owners as written; a missing
    // handle gets a new one; BLOCK ... ENDBLK and POLYLINE ... SEQEND runs
    // of files without owners are recognised); endLoad links owners,
    // dictionaries and blocks, adds any standard record the file lacked and
    // moves the handle seed past every handle seen (or to `seed` if larger).
    void beginLoad();
    int loadObject(const JdDbTags& tags);
    int endLoad(uint64_t seed = 0);
    // Every object in the order made (erased ones too: a writer skips them
    // and groups the rest by kind: tables, blocks, entities, objects).
    std::vector<JdDbObjectId> allObjects() const;
    // The ENDBLK entity of a block record (null when none).
    JdDbObjectId blockEnd(JdDbObjectId blockRecord) const;

    // --- drawing files (host/src/dxf/jddxfdatabase.cpp) ---
    // Reads and writes are told to the editor reactors (beginDxfIn, then
    // dxfInComplete or abortDxfIn; the same for out).
    // Reads a drawing file (ASCII DXF of any common version) into this
    // database, replacing what it held. JdNormal, or JdError with `error`
    // (when given) naming the file and the line; the database is then a new
    // empty drawing. The file's header variables and classes are kept with
    // the database (fileVariables); the document taking the database takes
    // the variables (jdhostOpenDrawing).
    int readDwgFile(const std::wstring& path, JdDxfError* error = nullptr);
    // The same from text in memory; `name` is the file name errors give.
    int readDxfBuffer(const char* data, size_t size, const std::wstring& name, JdDxfError* error = nullptr);
    // Writes the drawing as an AC1027 file (atomically: the target is
    // replaced only when all of it was written). The header holds the
    // document's drawing variables when the database belongs to one, else
    // the variables the file it was read from had. JdNormal or JdError.
    int writeDxfFile(const std::wstring& path, JdDxfError* error = nullptr) const;
    int writeDxfString(std::string& out, JdDxfError* error = nullptr) const;
    // Header variables of the file last read ("$NAME" and its tags).
    const std::vector<std::pair<std::wstring, JdDbTags>>& fileVariables() const;
    // Everything of the file last read beyond its objects (null: none read).
    const JdDbFileState* fileState() const { return m_file.get(); }

    JdDbDatabaseImpl* impl() const { return m_impl.get(); }

private:
    int loadDocument(JdDxfDocument& doc, const std::wstring& name, JdDxfError* error);
    // The editor reactors' end of a read or a write (complete or abort).
    void tellDxfIn(int status);
    void tellDxfOut(int status) const;
    void noteDictionaryUndo(std::function<void()> revert);

    std::unique_ptr<JdDbDatabaseImpl> m_impl;
    // What a drawing file held beyond objects (header variables, classes);
    // shared_ptr so that its type stays with the file code.
    std::shared_ptr<JdDbFileState> m_file;
};

// The database of the current document (made on first use); null when
// there is no document.
JdDbDatabase* jddbWorkingDatabase();
// Handle text (hexadecimal, any case) to a number; false when not a handle.
bool jddbParseHandle(const wchar_t* text, uint64_t& handle);
