// Drawing files for the drawing database: a file read at tag level becomes
// the database's objects (through its loading path), and the database is
// written back as an AC1027 file whose structure other programs accept:
// header, classes, tables with their heads, blocks with BLOCK/ENDBLK around
// their entities, the two spaces' entities, then the objects with the
// named-objects dictionary first.
//
// Reading. Records go to the database in file order (tables, blocks,
// entities, objects); the database links owners once all are in, so
// forward references, missing or repeated handles and owners that loop
// cannot hurt (an owner is only ever looked up, never followed). A record
// the database cannot hold fails the whole read with its file and line:
// loading it partly would lose data silently at the next save. Header
// variables and classes stay with the database for the document and the
// writer. Sections the host does not model are kept and written back.
//
// Writing. Erased objects, objects whose owner is not written and objects
// that belong to nothing (taken out of their dictionary; only the
// named-objects dictionary and the table heads are roots) are left out;
// dictionary entries naming them are dropped, so that the file has no
// dangling entry. Sub-entities name their parent as owner, as the file
// format wants. A block read without its BLOCK or ENDBLK entity gets one,
// with a handle above the seed (the written HANDSEED accounts for it).
// Cost: O(objects + tags).
#include "jddbdatabase.h"
#include "jdeditor.h"

#include "jdapdoc.h"
#include "jddxf.h"
#include "jdrx.h"
#include "jdsysvar.h"

#include <algorithm>
#include <cwctype>
#include <unordered_map>
#include <unordered_set>

struct JdDbFileState {
    std::vector<std::pair<std::wstring, JdDbTags>> vars;   // header as read
    std::vector<JdDbTags> classes;                        // CLASS records
    std::vector<JdDxfSection> otherSections;              // kept as read
};

namespace {

const wchar_t* const kTableOrder[] = {L"VPORT", L"LTYPE", L"LAYER", L"STYLE", L"VIEW",
                                      L"UCS", L"APPID", L"DIMSTYLE", L"BLOCK_RECORD"};

std::wstring hex(uint64_t h) {
    wchar_t buf[24];
    swprintf(buf, 24, L"%llX", static_cast<unsigned long long>(h));
    return buf;
}

std::wstring upper(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

void setError(JdDxfError* error, const JdDxfError& e) {
    if (error) *error = e;
}

// Where a record's own handle is (group 5, 105 for dimension styles, before
// the first subclass marker); -1 when it has none.
int handleIndex(const JdDbTags& r) {
    const int code = !r.empty() && r.front().text == L"DIMSTYLE" ? 105 : 5;
    for (size_t i = 1; i < r.size(); ++i) {
        if (r[i].code == 100 || r[i].code >= 1000) break;
        if (r[i].code == code) return static_cast<int>(i);
    }
    return -1;
}

// Handles at or above this are taken as missing (renumbered), so that new
// handles can never run past the largest number.
constexpr uint64_t kHandleLimit = uint64_t(1) << 60;

// Gives every record a handle of its own before anything is loaded: files
// of old versions leave handles out, and a hostile file may repeat one.
// New handles come after the largest the file uses, so that none collides
// with a handle read later. Returns the next free handle.

uint64_t settleHandles(JdDxfDocument& doc) {
    uint64_t top = 0;
    auto each = [&](auto&& fn) {
        for (JdDxfSection& s : doc.sections) {
            for (JdDxfTable& t : s.tables) {
                fn(t.head);
                for (JdDbTags& r : t.records) fn(r);
            }
            for (JdDbTags& r : s.records) fn(r);
        }
    };
    each([&](JdDbTags& r) {
        uint64_t h = 0;
        if (const int i = handleIndex(r); i >= 0 && jddbParseHandle(r[i].text.c_str(), h) && h < kHandleLimit)
            top = std::max(top, h);
    });
    std::unordered_set<uint64_t> seen;
    uint64_t next = top + 1;
    each([&](JdDbTags& r) {
        if (r.empty() || r.front().text == L"CLASS") return;
        const int i = handleIndex(r);
        uint64_t h = 0;
        if (i >= 0 && jddbParseHandle(r[i].text.c_str(), h) && h != 0 && h < kHandleLimit && seen.insert(h).second)
            return;
        const JdDbTag fresh = JdDbTag::handle(r.front().text == L"DIMSTYLE" ? 105 : 5, hex(next++));
        seen.insert(next - 1);
        if (i >= 0) r[i] = fresh;
        else r.insert(r.begin() + 1, fresh);
    });
    return next;
}

// Classes of the object types a drawing of this host may hold that files
// declare in CLASSES: (type, class name, flags, is an entity).
struct ClassRow {
    const wchar_t* type;
    const wchar_t* cppName;
    int flags;
    bool entity;
};
const ClassRow kClasses[] = {
    {L"ACDBDICTIONARYWDFLT", L"AcDbDictionaryWithDefault", 0, false},
    {L"ACDBPLACEHOLDER", L"AcDbPlaceHolder", 0, false},
    {L"DICTIONARYVAR", L"AcDbDictionaryVar", 0, false},
    {L"LAYOUT", L"AcDbLayout", 0, false},
    {L"SCALE", L"AcDbScale", 1153, false},
    {L"MLEADERSTYLE", L"AcDbMLeaderStyle", 4095, false},
    {L"TABLESTYLE", L"AcDbTableStyle", 4095, false},
    {L"VISUALSTYLE", L"AcDbVisualStyle", 4095, false},
    {L"MATERIAL", L"AcDbMaterial", 1153, false},
    {L"SUN", L"AcDbSun", 1153, false},
    {L"CELLSTYLEMAP", L"AcDbCellStyleMap", 1152, false},
    {L"RASTERVARIABLES", L"AcDbRasterVariables", 0, false},
    {L"IMAGEDEF", L"AcDbRasterImageDef", 0, false},
    {L"IMAGEDEF_REACTOR", L"AcDbRasterImageDefReactor", 1, false},
    {L"IMAGE", L"AcDbRasterImage", 2175, true},
    {L"WIPEOUT", L"AcDbWipeout", 127, true},
    {L"MULTILEADER", L"AcDbMLeader", 1025, true},
    {L"MLEADER", L"AcDbMLeader", 1025, true},
    {L"SORTENTSTABLE", L"AcDbSortentsTable", 0, false},
    {L"FIELD", L"AcDbField", 1152, false},
    {L"FIELDLIST", L"AcDbFieldList", 1152, false},
    {L"GEODATA", L"AcDbGeoData", 4095, false},
};

// --- writing -------------------------------------------------------------------------

class Writer {
public:
    explicit Writer(const JdDbDatabase& db) : m_db(db), m_next(db.handseed()) {}

    void build(JdDxfDocument& doc) {
        markWritten();
        JdDxfSection tables{JdDxfSectionKind::Tables, L"TABLES", {}, {}, {}, {}, {}, {}};
        JdDxfSection blocks{JdDxfSectionKind::Blocks, L"BLOCKS", {}, {}, {}, {}, {}, {}};
        JdDxfSection entities{JdDxfSectionKind::Entities, L"ENTITIES", {}, {}, {}, {}, {}, {}};
        JdDxfSection objects{JdDxfSectionKind::Objects, L"OBJECTS", {}, {}, {}, {}, {}, {}};
        for (const wchar_t* name : kTableOrder) writeTable(tables, name);
        for (const JdDbObjectId& rec : m_db.tableRecords(L"BLOCK_RECORD"))
            if (written(rec)) writeBlock(blocks, rec);
        writeObjects(objects);
        // The entities of the two spaces are turned into tags as they are
        // written (the writer outlives the document it builds).
        entities.more = [this, i = size_t(0)](std::vector<JdDbTags>& out) mutable {
            if (i == m_spaceEntities.size()) return false;
            writeEntity(out, m_spaceEntities[i++]);
            return true;
        };
        JdDxfSection header{JdDxfSectionKind::Header, L"HEADER", {}, {}, {}, {}, {}, {}};
        writeHeader(header);
        doc.sections.push_back(std::move(header));
        doc.sections.push_back(classesSection());
        doc.sections.push_back(std::move(tables));
        doc.sections.push_back(std::move(blocks));
        doc.sections.push_back(std::move(entities));
        doc.sections.push_back(std::move(objects));
        if (const auto* state = fileState())
            for (const JdDxfSection& s : state->otherSections) doc.sections.push_back(s);
    }

    const JdDbFileState* fileState() const { return m_db.fileState(); }

private:
    // Which objects go into the file: live ones whose owner goes too, up to
    // a root (the named-objects dictionary, a table head). Each object's
    // owner chain is walked once: the answer found is given to the whole
    // path, so the cost is linear; owners in a loop count as written.
    void markWritten() {
        const auto all = m_db.allObjects();
        const JdDbObjectId nod = m_db.namedObjectsDictionary();
        enum : char { Unknown, OnPath, Live, Dead };
        std::vector<char> state(all.size(), Unknown);
        std::vector<uint32_t> path;
        for (const JdDbObjectId& start : all) {
            path.clear();
            uint32_t slot = start.slot;
            char answer = Live;
            while (slot < state.size()) {
                if (state[slot] == Live || state[slot] == Dead) { answer = state[slot]; break; }
                if (state[slot] == OnPath) { answer = Live; break; }   // a loop
                const JdDbObject* o = m_db.object(all[slot]);
                if (!o || o->isErased()) {
                    state[slot] = Dead;
                    answer = Dead;
                    break;
                }
                state[slot] = OnPath;
                path.push_back(slot);
                const JdDbObjectId owner = o->ownerId();
                if (owner.isNull() || owner.db != &m_db) {
                    // Only the roots belong to nothing.
                    if (!(all[slot] == nod || o->dxfName() == L"TABLE")) answer = Dead;
                    break;
                }
                slot = owner.slot;
            }
            for (uint32_t p : path) state[p] = answer;
        }
        m_written.assign(all.size(), 0);
        for (size_t i = 0; i < all.size(); ++i) m_written[i] = state[i] == Live;
    }

    bool written(JdDbObjectId id) const { return !id.isNull() && id.slot < m_written.size() && m_written[id.slot]; }
    bool handleWritten(uint64_t h) const { return written(m_db.idOfHandle(h)); }

    // The object's tags as the file has them: no -3 marker before the
    // extended data, dictionary entries only for objects written, and
    // `owner` (when not 0) as the owner.
    JdDbTags fileTags(const JdDbObject& o, uint64_t owner = 0) {
        JdDbTags tags = o.getTags();
        JdDbTags out;
        out.reserve(tags.size());
        const bool dict = o.dxfName() == L"DICTIONARY";
        bool ownerDone = false;
        for (size_t i = 0; i < tags.size(); ++i) {
            JdDbTag& t = tags[i];
            if (t.code == -3) continue;
            if (dict && t.code == 3 && i + 1 < tags.size() && (tags[i + 1].code == 350 || tags[i + 1].code == 360)) {
                uint64_t h = 0;
                if (!jddbParseHandle(tags[i + 1].text.c_str(), h) || !handleWritten(h)) {
                    ++i;
                    continue;
                }
            }
            if (t.code == 330 && !ownerDone && owner) {
                t.text = hex(owner);
                ownerDone = true;
            }
            if (t.code == 330) ownerDone = true;
            out.push_back(std::move(t));
        }
        m_types.insert(o.dxfName());
        return out;
    }

    void writeTable(JdDxfSection& section, const wchar_t* name) {
        const auto records = m_db.tableRecords(name);
        std::vector<const JdDbObject*> kept;
        for (const JdDbObjectId& r : records)
            if (written(r)) kept.push_back(m_db.object(r));
        JdDxfTable table;
        const JdDbObjectId headId = m_db.table(name);
        const JdDbObject* head = written(headId) ? m_db.object(headId) : nullptr;
        // The head: 0 TABLE, 2 name, then handle, owner and the rest, with
        // the record count in 70.
        table.head = {JdDbTag::str(0, L"TABLE"), JdDbTag::str(2, name)};
        if (head) {
            for (const JdDbTag& t : fileTags(*head)) {
                if (t.code == 0 || t.code == 2) continue;
                if (t.code == 70) {
                    table.head.push_back(JdDbTag::integ(70, static_cast<int64_t>(kept.size()), JdRbSlot::Short));
                    continue;
                }
                table.head.push_back(t);
            }
        } else {
            table.head.push_back(JdDbTag::handle(5, hex(m_next++)));
            table.head.push_back(JdDbTag::handle(330, L"0", JdRbSlot::Name));
            table.head.push_back(JdDbTag::str(100, L"AcDbSymbolTable"));
            table.head.push_back(JdDbTag::integ(70, static_cast<int64_t>(kept.size()), JdRbSlot::Short));
        }
        for (const JdDbObject* r : kept) table.records.push_back(fileTags(*r));
        section.tables.push_back(std::move(table));
    }

    void writeEntity(std::vector<JdDbTags>& out, JdDbObjectId id) {
        const JdDbObject* e = m_db.object(id);
        out.push_back(fileTags(*e));
        for (const JdDbObjectId& s : m_db.subEntities(id))
            if (written(s)) out.push_back(fileTags(*m_db.object(s), e->handle()));
    }

    // BLOCK, the block's entities (those of the two spaces go to ENTITIES),
    // ENDBLK.
    void writeBlock(JdDxfSection& blocks, JdDbObjectId rec) {
        const JdDbObject* r = m_db.object(rec);
        const std::wstring name = blockName(*r);
        const JdDbObjectId begin = m_db.blockBegin(rec);
        if (written(begin)) {
            // The record's name rules (files of old versions spell the two
            // spaces' blocks differently).
            JdDbTags tags = fileTags(*m_db.object(begin), r->handle());
            for (JdDbTag& t : tags)
                if (t.code == 2 || t.code == 3) t.text = name;
            blocks.records.push_back(std::move(tags));
        } else {
            const std::wstring layer = L"0";
            blocks.records.push_back({JdDbTag::str(0, L"BLOCK"), JdDbTag::handle(5, hex(m_next++)),
                                      JdDbTag::handle(330, r->handleText(), JdRbSlot::Name),
                                      JdDbTag::str(100, L"AcDbEntity"), JdDbTag::str(8, layer),
                                      JdDbTag::str(100, L"AcDbBlockBegin"), JdDbTag::str(2, name),
                                      JdDbTag::integ(70, 0, JdRbSlot::Short), JdDbTag::pt(10, 0, 0, 0),
                                      JdDbTag::str(3, name), JdDbTag::str(1, L"")});
        }
        const bool space = rec == m_db.modelSpace() || rec == m_db.paperSpace();
        for (const JdDbObjectId& e : m_db.blockEntities(rec))
            if (!written(e)) continue;
            else if (space) m_spaceEntities.push_back(e);
            else writeEntity(blocks.records, e);
        const JdDbObjectId end = m_db.blockEnd(rec);
        if (written(end)) {
            blocks.records.push_back(fileTags(*m_db.object(end), r->handle()));
        } else {
            blocks.records.push_back({JdDbTag::str(0, L"ENDBLK"), JdDbTag::handle(5, hex(m_next++)),
                                      JdDbTag::handle(330, r->handleText(), JdRbSlot::Name),
                                      JdDbTag::str(100, L"AcDbEntity"), JdDbTag::str(8, L"0"),
                                      JdDbTag::str(100, L"AcDbBlockEnd")});
        }
    }

    static std::wstring blockName(const JdDbObject& rec) {
        for (const JdDbTag& t : rec.getTags())
            if (t.code == 2) return t.text;
        return {};
    }

    // The named-objects dictionary first, then every other object written
    // that is neither an entity nor part of a table.
    void writeObjects(JdDxfSection& objects) {
        const JdDbObjectId nod = m_db.namedObjectsDictionary();
        if (written(nod)) objects.records.push_back(fileTags(*m_db.object(nod)));
        for (const JdDbObjectId& id : m_db.allObjects()) {
            if (!written(id) || id == nod) continue;
            const JdDbObject* o = m_db.object(id);
            if (o->isEntity() || o->dxfName() == L"TABLE" || JdDbDatabase::isTableName(o->dxfName())) continue;
            objects.records.push_back(fileTags(*o));
        }
    }

    void writeHeader(JdDxfSection& header) {
        std::unordered_set<std::wstring> given;
        auto add = [&](const std::wstring& name, const JdDbTags& tags) {
            if (!given.insert(name).second) return;
            header.vars.push_back({name, tags});
        };
        add(L"$ACADVER", {JdDbTag::str(1, L"AC1027")});
        add(L"$HANDSEED", {JdDbTag::handle(5, hex(m_next))});
        JdApDocument* doc = m_db.document();
        if (doc && doc->database() == &m_db)
            for (const JdDrawingVar& v : jdhostDrawingVars(doc)) add(v.name, v.tags);
        if (const auto* state = fileState())
            for (const auto& [name, tags] : state->vars) add(name, tags);
        add(L"$DWGCODEPAGE", {JdDbTag::str(3, L"ANSI_1252")});
    }

    JdDxfSection classesSection() {
        JdDxfSection s{JdDxfSectionKind::Classes, L"CLASSES", {}, {}, {}, {}, {}, {}};
        std::unordered_set<std::wstring> declared;
        if (const auto* state = fileState())
            for (const JdDbTags& c : state->classes) {
                for (const JdDbTag& t : c)
                    if (t.code == 1) declared.insert(upper(t.text));
                s.records.push_back(c);
            }
        for (const ClassRow& row : kClasses) {
            if (!m_types.count(row.type) || declared.count(row.type)) continue;
            s.records.push_back({JdDbTag::str(0, L"CLASS"), JdDbTag::str(1, row.type), JdDbTag::str(2, row.cppName),
                                 JdDbTag::str(3, L"ObjectDBX Classes"), JdDbTag::integ(90, row.flags, JdRbSlot::Long),
                                 JdDbTag::integ(91, 0, JdRbSlot::Long), JdDbTag::integ(280, 0, JdRbSlot::Short),
                                 JdDbTag::integ(281, row.entity ? 1 : 0, JdRbSlot::Short)});
        }
        // Classes modules registered for objects of their own.
        for (const std::wstring& type : m_types) {
            const JdRxClassDesc* c = declared.count(upper(type)) ? nullptr : jdrxClassOfDxfName(type);
            if (!c) continue;
            s.records.push_back({JdDbTag::str(0, L"CLASS"), JdDbTag::str(1, c->dxfName), JdDbTag::str(2, c->name),
                                 JdDbTag::str(3, c->appName), JdDbTag::integ(90, c->proxyFlags, JdRbSlot::Long),
                                 JdDbTag::integ(91, 0, JdRbSlot::Long), JdDbTag::integ(280, 0, JdRbSlot::Short),
                                 JdDbTag::integ(281, c->entity ? 1 : 0, JdRbSlot::Short)});
        }
        return s;
    }

    const JdDbDatabase& m_db;
    uint64_t m_next;
    std::vector<JdDbObjectId> m_spaceEntities;   // ENTITIES, in order, made as written
    std::vector<char> m_written;   // by slot
    std::unordered_set<std::wstring> m_types;
};

}  // namespace

const std::vector<std::pair<std::wstring, JdDbTags>>& JdDbDatabase::fileVariables() const {
    static const std::vector<std::pair<std::wstring, JdDbTags>> none;
    return m_file ? m_file->vars : none;
}

// --- reading -----------------------------------------------------------------------------

// Every read is told to the editor reactors: begin, then complete or abort.
int JdDbDatabase::readDwgFile(const std::wstring& path, JdDxfError* error) {
    jdEditor()->notify([this](JdEditorReactor* r) { r->beginDxfIn(this); });
    JdDxfDocument doc;
    JdDxfError err;
    int status;
    if (!jdDxfReadFile(path, doc, err)) {
        setError(error, err);
        status = JdError;
    } else {
        status = loadDocument(doc, path, error);
    }
    tellDxfIn(status);
    return status;
}

int JdDbDatabase::readDxfBuffer(const char* data, size_t size, const std::wstring& name, JdDxfError* error) {
    jdEditor()->notify([this](JdEditorReactor* r) { r->beginDxfIn(this); });
    JdDxfDocument doc;
    JdDxfError err;
    int status;
    if (!jdDxfReadBuffer(data, size, name, doc, err)) {
        setError(error, err);
        status = JdError;
    } else {
        status = loadDocument(doc, name, error);
    }
    tellDxfIn(status);
    return status;
}

void JdDbDatabase::tellDxfIn(int status) {
    jdEditor()->notify([this, status](JdEditorReactor* r) {
        if (status == JdNormal) r->dxfInComplete(this);
        else r->abortDxfIn(this);
    });
}

int JdDbDatabase::loadDocument(JdDxfDocument& doc, const std::wstring& name, JdDxfError* error) {
    auto state = std::make_shared<JdDbFileState>();
    uint64_t seed = settleHandles(doc);
    beginLoad();
    auto refuse = [&](const JdDbTags& record, size_t line) -> void {
        // What was loaded goes; the database is a new drawing again.
        beginLoad();
        endLoad();
        m_file.reset();
        JdDxfError e;
        e.file = name;
        e.line = line;
        e.message = L"a " + (record.empty() ? std::wstring(L"record") : record.front().text + L" record") +
                    L" with values the drawing cannot hold";
        setError(error, e);
    };
    // A record's tags go as soon as its object is made: the document and the
    // database it fills are never both whole in memory.
    auto load = [&](JdDbTags& record, size_t line) {
        if (loadObject(record) == JdNormal) {
            JdDbTags().swap(record);
            return true;
        }
        refuse(record, line);
        return false;
    };
    auto lineOf = [](const std::vector<size_t>& lines, size_t i) { return i < lines.size() ? lines[i] : size_t(0); };
    for (JdDxfSection& s : doc.sections) {
        switch (s.kind) {
        case JdDxfSectionKind::Header:
            for (JdDxfHeaderVar& v : s.vars) {
                uint64_t given = 0;
                if (v.name == L"$HANDSEED" && !v.tags.empty() && jddbParseHandle(v.tags.front().text.c_str(), given) &&
                    given < kHandleLimit)
                    seed = std::max(seed, given);
                if (v.name == L"$ACADVER" || v.name == L"$HANDSEED") continue;
                state->vars.emplace_back(std::move(v.name), std::move(v.tags));
            }
            break;
        case JdDxfSectionKind::Classes:
            state->classes = std::move(s.records);
            break;
        case JdDxfSectionKind::Tables:
            for (JdDxfTable& t : s.tables) {
                if (!load(t.head, t.headLine)) return JdError;
                for (size_t i = 0; i < t.records.size(); ++i)
                    if (!load(t.records[i], lineOf(t.recordLines, i))) return JdError;
            }
            break;
        case JdDxfSectionKind::Blocks:
        case JdDxfSectionKind::Entities:
        case JdDxfSectionKind::Objects:
            for (size_t i = 0; i < s.records.size(); ++i)
                if (!load(s.records[i], lineOf(s.recordLines, i))) return JdError;
            break;
        case JdDxfSectionKind::Other:
            state->otherSections.push_back(std::move(s));
            break;
        }
    }
    endLoad(seed);
    m_file = std::move(state);
    return JdNormal;
}

// --- writing -----------------------------------------------------------------------------

// Every write is told to the editor reactors: begin, then complete or
// abort. The reactors get the database to read (the write does not change it).
int JdDbDatabase::writeDxfString(std::string& out, JdDxfError* error) const {
    JdDbDatabase* self = const_cast<JdDbDatabase*>(this);
    jdEditor()->notify([self](JdEditorReactor* r) { r->beginDxfOut(self); });
    JdDxfDocument doc;
    JdDxfError err;
    Writer writer(*this);
    writer.build(doc);
    int status = JdNormal;
    if (!jdDxfWriteString(doc, out, err)) {
        setError(error, err);
        status = JdError;
    }
    tellDxfOut(status);
    return status;
}

int JdDbDatabase::writeDxfFile(const std::wstring& path, JdDxfError* error) const {
    JdDbDatabase* self = const_cast<JdDbDatabase*>(this);
    jdEditor()->notify([self](JdEditorReactor* r) { r->beginDxfOut(self); });
    JdDxfDocument doc;
    JdDxfError err;
    err.file = path;
    Writer writer(*this);
    writer.build(doc);
    int status = JdNormal;
    if (!jdDxfWriteFile(doc, path, err)) {
        if (err.file.empty()) err.file = path;
        setError(error, err);
        status = JdError;
    }
    tellDxfOut(status);
    return status;
}

void JdDbDatabase::tellDxfOut(int status) const {
    JdDbDatabase* self = const_cast<JdDbDatabase*>(this);
    jdEditor()->notify([self, status](JdEditorReactor* r) {
        if (status == JdNormal) r->dxfOutComplete(self);
        else r->abortDxfOut(self);
    });
}
