// The drawing database: the object table, handles, the standard records and
// dictionaries of a new drawing, the one change path (make, modify, erase,
// restore) with its sequences for complex entities and block definitions,
// the entity walk, tables, dictionaries, layouts and loading from a file.
#include "jddbdatabase.h"
#include "jdsysvar.h"

#include "jdapdoc.h"
#include "jdedit.h"
#include "jddbobject.h"
#include "jdeditor.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

using namespace jddb;

namespace {

// The slot meaning none in every uint32_t slot field below; idOf turns it into a null id.
constexpr uint32_t kNone = UINT32_MAX;
// Reactors that change the drawing from their notifications nest; past
// this depth further changes are refused, so that no chain of reactors
// can recurse without end.
constexpr int kMaxNotifyDepth = 32;
// Shared by every database in the process, so nesting is counted across drawings.
int g_notifyDepth = 0;
// Upper bound on jddbXDataSizeOf for an object's whole extended data.
constexpr long kXDataLimit = 16383;

// The order fixes the table indices used throughout: 0 VPORT, 1 LTYPE, 2 LAYER, 3 STYLE, 4 VIEW, 5
// UCS, 6 APPID, 7 DIMSTYLE, 8 BLOCK_RECORD.
const wchar_t* const kTableNames[] = {L"VPORT", L"LTYPE", L"LAYER", L"STYLE", L"VIEW",
                                      L"UCS", L"APPID", L"DIMSTYLE", L"BLOCK_RECORD"};
constexpr size_t kTableCount = sizeof(kTableNames) / sizeof(kTableNames[0]);

// Matching ignores case, and BLOCK is taken as BLOCK_RECORD, so block gives 8 and an unknown name
// gives -1.
int tableIndex(const std::wstring& name) {
    std::wstring up;
    for (wchar_t c : name) up.push_back(static_cast<wchar_t>(std::towupper(c)));
    if (up == L"BLOCK") up = L"BLOCK_RECORD";
    for (size_t i = 0; i < kTableCount; ++i)
        if (up == kTableNames[i]) return static_cast<int>(i);
    return -1;
}

// Databases by serial, so that entity names find theirs in O(1) and names
// of destroyed databases are refused.
std::mutex g_registryMutex;
// Allocated once and never freed, so the map outlives every database; callers hold g_registryMutex
// around each use.
std::unordered_map<long, JdDbDatabase*>& registry() {
    static auto* r = new std::unordered_map<long, JdDbDatabase*>;
    return *r;
}
// Serials only grow, so a name kept from a destroyed database never finds a newer one.
long g_nextSerial = 1;

// Strings count 2 plus their length, 1002 counts 2, and 1004 counts 2 plus its byte count, which
// is half its hex text. 1005 counts 9, and other codes go by slot: points 25, reals 9, shorts 3,
// longs 5.
long itemSize(const JdDbTag& t) {
    switch (t.code) {
    case 1000: case 1001: case 1003: return 2 + static_cast<long>(t.text.size());
    case 1002: return 2;
    case 1004: return 2 + static_cast<long>(t.text.size() / 2);
    case 1005: return 9;
    default:
        if (t.slot == JdRbSlot::Point) return 25;
        if (t.slot == JdRbSlot::Real) return 9;
        if (t.slot == JdRbSlot::Short) return 3;
        if (t.slot == JdRbSlot::Long) return 5;
        return 2 + static_cast<long>(t.text.size());
    }
}

}  // namespace

// Each application adds 2 plus its name's length. ACAD with a 1000 hi and a 1002 { sums 6 + 4 + 2
// = 12.
long jddbXDataSizeOf(const std::vector<JdDbObject::XData>& xdata) {
    long n = 0;
    for (const auto& app : xdata) {
        n += 2 + static_cast<long>(app.app.size());
        for (const auto& t : app.items) n += itemSize(t);
    }
    return n;
}

// --- small value types -------------------------------------------------------------

void JdDbExtents::add(double x, double y, double z) {
    // The first point sets both corners and makes the box valid.
    if (!valid) {
        min = max = {x, y, z};
        valid = true;
        return;
    }
    min = {std::min(min.x, x), std::min(min.y, y), std::min(min.z, z)};
    max = {std::max(max.x, x), std::max(max.y, y), std::max(max.z, z)};
}
void JdDbExtents::add(const JdDbExtents& o) {
    // An invalid box adds no points, but unboundedness is taken from either side.
    if (o.valid) { add(o.min); add(o.max); }
    unbounded = unbounded || o.unbounded;
}

JdDbObject::JdDbObject(const std::wstring& dxfName) {
    // Type names are interned in one process-wide set, so each object holds only a pointer. The
    // set keeps element addresses fixed through later insertions, and the mutex serialises those
    // insertions.
    static std::mutex mutex;
    static auto* names = new std::unordered_set<std::wstring>;   // never destroyed
    std::lock_guard<std::mutex> lock(mutex);
    m_dxfName = &*names->insert(dxfName).first;
}

JdDbObject::~JdDbObject() = default;
std::wstring JdDbObject::handleText() const { return handleHex(m_handle); }
// The base object has no geometry, so extents are reported as absent.
bool JdDbObject::getExtents(JdDbExtents&) const { return false; }

// Appends all of getTags to whatever out already holds.
void JdDbObject::appendDataTags(JdDbTags& out) const {
    const JdDbTags all = getTags();
    out.insert(out.end(), all.begin(), all.end());
}
long JdDbObject::xdataSize() const { return jddbXDataSizeOf(m_xdata); }

// Accepts 1 to 16 hex digits of either case and nothing else. 1f gives 31, while an empty string,
// 0x1F and any 17-digit string are refused, which keeps the value within 64 bits.
bool jddbParseHandle(const wchar_t* text, uint64_t& handle) {
    if (!text || !*text) return false;
    uint64_t v = 0;
    int digits = 0;
    for (const wchar_t* p = text; *p; ++p) {
        int d;
        if (*p >= L'0' && *p <= L'9') d = *p - L'0';
        else if (*p >= L'a' && *p <= L'f') d = *p - L'a' + 10;
        else if (*p >= L'A' && *p <= L'F') d = *p - L'A' + 10;
        else return false;
        if (++digits > 16) return false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    // handle is written only on success.
    handle = v;
    return true;
}

// --- the implementation ------------------------------------------------------------

struct JdDbDatabaseImpl {
    // Back pointer put into every id and passed to database reactors.
    JdDbDatabase* self = nullptr;
    JdApDocument* doc = nullptr;
    long serial = 0;
    // Objects by slot. A slot is the index here and is never reused, so entity names, which hold
    // slot + 1, stay unique.
    std::vector<std::unique_ptr<GenObject>> objects;
    // Handle to slot, for every object adopted since the last load began.
    std::unordered_map<uint64_t, uint32_t> byHandle;
    // The next handle given out; adopt advances it.
    uint64_t seed = 1;

    struct Table {
        // Slot of the TABLE object that owns the records.
        uint32_t slot = kNone;
        // Record slots in insertion order, erased ones included; a record's position is its index
        // here.
        std::vector<uint32_t> records;
        // Live records only, by folded name; erasing, restoring and renaming keep it in step.
        std::unordered_map<std::wstring, uint32_t> byName;
        // TBLNEXT's position in records.
        size_t cursor = 0;
    };
    Table tables[kTableCount];
    // Slots of the named-objects dictionary and the two spaces. They are kNone only between
    // beginLoad and endLoad.
    uint32_t nod = kNone, modelSpace = kNone, paperSpace = kNone;
    // Entity walks go through these in order; joinLayoutsToWalk only appends.
    std::vector<uint32_t> walkBlocks;   // model space, then paper-space blocks
    JdReactorList<JdDbDatabaseReactor> reactors;
    // Reactors of single objects by slot; lists emptied while a
    // notification runs stay until the next removal (lookups stay O(1)).
    std::unordered_map<uint32_t, std::unique_ptr<JdReactorList<JdDbObjectReactor>>> objectReactors;
    // Objects whose change is being told to reactors: changing one of them
    // again from a reactor is refused (it would notify without end).
    std::unordered_set<uint32_t> notifying;
    // Set while undo reverses a note, so that its changes are told as
    // undo's (unappended, modify undone).
    bool undoingMade = false, undoingModify = false;
    // Made in the constructor after the standard objects exist.
    std::unique_ptr<JdDbUndoLog> undo;

    // Sequences in progress.
    struct Complex {
        // A complex entity waiting for its SEQEND: the main entity, then its vertices or
        // attributes, ending with the SEQEND.
        std::unique_ptr<GenObject> parent;
        std::vector<std::unique_ptr<GenObject>> subs;
    };
    bool complexActive = false;
    Complex complex;
    // Set by BLOCK until ENDBLK. blockBegin holds the BLOCK entity and blockEntities what comes
    // between, all committed at ENDBLK.
    bool blockActive = false;
    std::unique_ptr<GenObject> blockBegin;
    std::vector<Complex> blockEntities;
    // Name of the last block finished, read by entmake for the host's pending input.
    std::wstring pendingName;
    // Counter for anonymous block numbers; it only grows.
    int anonymousCount = 0;
    // The block record a makeObjectIn call files its entity in (kNone: the
    // space spaceFor chooses).
    uint32_t targetBlock = kNone;

    // True between beginLoad and endLoad, when there are no notifications, no undo notes and no
    // refusals for nesting.
    bool loading = false;
    // Slots in file order and the highest handle seen, both for endLoad.
    std::vector<uint32_t> fileOrder;
    uint64_t maxHandle = 0;

    // An out-of-range slot, kNone included, gives null.
    GenObject* obj(uint32_t slot) const { return slot < objects.size() ? objects[slot].get() : nullptr; }
    JdDbObjectId idOf(uint32_t slot) const { return slot == kNone ? JdDbObjectId{} : JdDbObjectId{self, slot}; }
    uint32_t slotOfHandle(uint64_t h) const {
        const auto it = byHandle.find(h);
        return it == byHandle.end() ? kNone : it->second;
    }

    // Tells the reactors of one change (what: 0 made, 1 modified, 2 erased
    // or restored) and notes it in the undo log; `xdata` marks a
    // modification that changed the extended data.
    void notify(int what, uint32_t slot, bool erased = false, bool xdata = false) {
        // Nothing is told or noted while a file loads.
        if (loading) return;
        if (doc) doc->noteChange();
        // Modifications are noted before they happen (noteBefore), with the
        // data they replace.
        if (what != 1 && undo && undo->recording())
            undo->note({what == 0 ? JdDbUndoNote::Made : erased ? JdDbUndoNote::Erased : JdDbUndoNote::Restored, slot, nullptr, {}});
        const JdDbObjectId id = idOf(slot);
        const bool unappended = what == 2 && erased && undoingMade;
        // added is false when an outer notification for this slot is still running, so only the
        // outermost call takes the slot out again.
        const bool added = notifying.insert(slot).second;
        // Raised around all reactor calls. Changes that start while it is at kMaxNotifyDepth are
        // refused.
        ++g_notifyDepth;
        reactors.notify([&](JdDbDatabaseReactor* r) {
            if (what == 0) r->objectAppended(self, id);
            else if (what == 1) r->objectModified(self, id);
            else if (unappended) r->objectUnappended(self, id);
            else r->objectErased(self, id, erased);
        });
        // Object reactors hear only of changes to existing objects; a new object's arrival reaches
        // the database reactors alone.
        if (what != 0) {
            tellObject(slot, [&](JdDbObjectReactor* r) {
                if (what == 1 && undoingModify) r->modifyUndone(id);
                else if (what == 1) {
                    if (xdata) r->modifiedXData(id);
                    r->modified(id);
                } else if (unappended) r->unappended(id);
                else r->erased(id, erased);
            });
            // objectClosed follows every object notification, after the specific one.
            tellObject(slot, [&](JdDbObjectReactor* r) { r->objectClosed(id); });
            // The owner of a vertex or an attribute hears of its change.
            const GenObject* o = obj(slot);
            // Only a modification of a sub-entity reaches its owner's reactors.
            if (what == 1 && o && o->parent != kNone)
                tellObject(o->parent, [&](JdDbObjectReactor* r) { r->subObjModified(idOf(o->parent), id); });
        }
        --g_notifyDepth;
        if (added) notifying.erase(slot);
    }

    // Calls `f` for each reactor of the object at `slot` (none: one test).
    template <class F>
    void tellObject(uint32_t slot, F f) {
        // With no object reactors at all, the common case costs one test.
        if (objectReactors.empty()) return;
        const auto it = objectReactors.find(slot);
        if (it == objectReactors.end()) return;
        JdReactorList<JdDbObjectReactor>* list = it->second.get();   // stays: see removeObjectReactor
        list->notify(f);
    }

    // Before a modification: the object's reactors and the database's hear
    // that it is opened for modify. False when the change must be refused:
    // the object's own change is being told (a reactor changing it again),
    // or reactors nest too deep.
    bool openForModify(uint32_t slot) {
        if (loading) return true;
        // Refused while this object's own change is being told, or when reactors nest to the
        // limit.
        if (notifying.count(slot) || g_notifyDepth >= kMaxNotifyDepth) return false;
        const JdDbObjectId id = idOf(slot);
        // The slot is marked while reactors hear of the open, so a reactor that tries to change
        // the same object is refused.
        notifying.insert(slot);
        ++g_notifyDepth;
        reactors.notify([&](JdDbDatabaseReactor* r) { r->objectOpenedForModify(self, id); });
        tellObject(slot, [&](JdDbObjectReactor* r) { r->openedForModify(id); });
        --g_notifyDepth;
        notifying.erase(slot);
        return true;
    }

    // A modification opened with openForModify was refused.
    void cancelModify(uint32_t slot) {
        if (loading) return;
        const JdDbObjectId id = idOf(slot);
        notifying.insert(slot);
        ++g_notifyDepth;
        tellObject(slot, [&](JdDbObjectReactor* r) { r->cancelled(id); });
        tellObject(slot, [&](JdDbObjectReactor* r) { r->objectClosed(id); });
        --g_notifyDepth;
        notifying.erase(slot);
    }

    // Whether a change of `slot` may start now (see openForModify).
    bool mayChange(uint32_t slot) const {
        return loading || (!notifying.count(slot) && g_notifyDepth < kMaxNotifyDepth);
    }

    // Notes the data of `slot` before it changes.
    void noteBefore(uint32_t slot) {
        // Nothing is noted while loading, without a log, or while the log is not recording.
        if (loading || !undo || !undo->recording()) return;
        const GenObject* o = obj(slot);
        // The body and extended data are copied into a shared snapshot, and undoNote puts them
        // back.
        auto before = std::make_shared<JdDbObjectSnapshot>();
        before->body = o->body();
        before->xdata = o->xdata();
        undo->note({JdDbUndoNote::Modified, slot, std::move(before), {}});
    }

    // The table a symbol-table record belongs to; -1 for other objects.
    int recordTable(const GenObject& o) const {
        // Entities and ownerless objects are not records. For anything else, the owner's slot is
        // matched against each table's TABLE object.
        if (o.isEntity() || o.ownerId().isNull()) return -1;
        for (size_t t = 0; t < kTableCount; ++t)
            if (tables[t].slot == o.ownerId().slot) return static_cast<int>(t);
        return -1;
    }

    // Erases or restores a symbol-table record (see eraseObject).
    int eraseRecord(uint32_t slot, bool on) {
        GenObject* o = obj(slot);
        const int table = recordTable(*o);
        // Only symbol-table records are handled here.
        if (table < 0) return JdRejected;
        // Asking for the current state succeeds with no change and no notification.
        if (o->isErased() == on) return JdNormal;
        // foldKey gives the lower-case key compared below.
        const std::wstring name = o->text(2), key = foldKey(name);
        if (on) {
            // Model space, paper space, layer 0 and the linetypes ByLayer, ByBlock and Continuous
            // cannot be erased.
            if (slot == modelSpace || slot == paperSpace || (table == 2 && name == L"0") ||
                (table == 1 && (key == L"bylayer" || key == L"byblock" || key == L"continuous")))
                return JdRejected;
        } else if (hasRecord(table, name)) {
            // A record cannot come back while another live record holds its name; matching ignores
            // case.
            return JdRejected;
        }
        if (!mayChange(slot)) return JdRejected;
        if (on) {
            const auto it = tables[table].byName.find(key);
            // The name is freed only if the index still points at this record.
            if (it != tables[table].byName.end() && it->second == slot) tables[table].byName.erase(it);
        } else {
            if (hasRecord(table, name)) return JdRejected;
            tables[table].byName[key] = slot;
        }
        // The index changes before the flag, and the reactors hear after both.
        JdDbObjectAccess::setErased(*o, on);
        notify(2, slot, on);
        return JdNormal;
    }

    // Puts an object into the table with a handle (a new one when 0).
    uint32_t adopt(std::unique_ptr<GenObject> o, uint64_t handle = 0) {
        // The new slot is the current object count.
        const auto slot = static_cast<uint32_t>(objects.size());
        // Handle 0 means give a new one: with seed 42 the object gets handle 42 and the seed
        // becomes 43.
        if (handle == 0) handle = seed++;
        JdDbObjectAccess::setHandle(*o, handle);
        JdDbObjectAccess::setId(*o, idOf(slot));
        // A handle already mapped is taken over by the new slot; loadObject replaces duplicates
        // before it gets here.
        byHandle[handle] = slot;
        // endLoad moves the seed past the highest handle recorded here.
        maxHandle = std::max(maxHandle, handle);
        objects.push_back(std::move(o));
        return slot;
    }

    // Makes `slot` owned by `owner`; entities of a block record join its order.
    void attach(uint32_t slot, uint32_t owner) {
        GenObject* o = obj(slot);
        // The owner is set for any owner; only what follows is specific to block records.
        JdDbObjectAccess::setOwner(*o, idOf(owner));
        GenObject* b = obj(owner);
        // Only top-level entities of a block record join its order. Sub-entities, non-entities and
        // other owners get the owner alone.
        if (!b || b->dxfName() != L"BLOCK_RECORD" || !o->isEntity() || o->parent != kNone) return;
        // A block's own BLOCK and ENDBLK; one read from a file replaces a
        // made-up one, which is left erased.
        if (o->dxfName() == L"BLOCK" || o->dxfName() == L"ENDBLK") {
            // A record keeps one BLOCK slot and one ENDBLK slot, outside its order.
            uint32_t& mark = o->dxfName() == L"BLOCK" ? b->box().blockBegin : b->box().blockEnd;
            if (mark != kNone && mark != slot) JdDbObjectAccess::setErased(*obj(mark), true);
            mark = slot;
            return;
        }
        // The entity's position is its index in the record's order. The live bit is set only for
        // an entity not erased.
        o->position = b->box().order.size();
        b->box().order.push_back(slot);
        if (!o->isErased()) b->box().live.set(o->position, true);
    }

    // A type without a table is an entity when known as one or when its
    // data has the entity subclass marker.
    std::unique_ptr<GenObject> create(const std::wstring& type, const JdDbTags* tags = nullptr) {
        bool entity = false;
        // schemaFor may also set entity for a known type.
        const Schema* s = schemaFor(type, entity);
        if (!s && !entity && tags)
            for (const auto& t : *tags)
                if (t.code == 100 && t.text == L"AcDbEntity") { entity = true; break; }
        return std::make_unique<GenObject>(type, s, entity);
    }

    // A new object from tags (not placed).
    std::unique_ptr<GenObject> build(const JdDbTags& tags) {
        // The type comes from the first tag's text; empty tags give an empty type.
        auto o = create(tags.empty() ? std::wstring() : tags.front().text, &tags);
        Body body;
        Header header;
        // A parse failure gives null, which make checks for.
        if (!o->parse(tags, ApplyMode::Make, body, header)) return nullptr;
        o->body() = std::move(body);
        JdDbObjectAccess::xdata(*o) = std::move(header.xdata);
        return o;
    }

    // Files a record in table without checks or notification; callers notify where needed.
    uint32_t addRecord(int table, const JdDbTags& tags) {
        auto o = build(tags);
        const std::wstring name = o->text(2);
        const uint32_t slot = adopt(std::move(o));
        attach(slot, tables[table].slot);
        obj(slot)->position = tables[table].records.size();
        tables[table].records.push_back(slot);
        tables[table].byName[foldKey(name)] = slot;
        return slot;
    }

    // The data is stored as raw extras, without parsing. Owner kNone leaves the object ownerless.
    uint32_t addRaw(const std::wstring& type, JdDbTags body, uint32_t owner) {
        auto o = create(type);
        o->body().extras = std::move(body);
        const uint32_t slot = adopt(std::move(o));
        if (owner != kNone) attach(slot, owner);
        return slot;
    }

    uint32_t addDictionary(uint32_t owner, bool hardOwner = false) {
        JdDbTags t{JdDbTag::str(0, L"DICTIONARY")};
        // A hard owner adds a 280 of 1 before the 281.
        if (hardOwner) t.push_back(JdDbTag::integ(280, 1, JdRbSlot::Short));
        t.push_back(JdDbTag::integ(281, 1, JdRbSlot::Short));
        const uint32_t slot = adopt(build(t));
        if (owner != kNone) attach(slot, owner);
        return slot;
    }

    // Keys match without regard to case but keep the spelling given. An existing key gets the new
    // handle and spelling in place, leaving the live count alone.
    void dictSet(uint32_t dict, const std::wstring& key, uint64_t handle) {
        GenObject* d = obj(dict);
        const std::wstring k = foldKey(key);
        const auto it = d->box().entryIndex.find(k);
        if (it != d->box().entryIndex.end()) {
            d->box().entries[it->second] = {key, handle, true};
            return;
        }
        d->box().entryIndex[k] = d->box().entries.size();
        d->box().entries.push_back({key, handle, true});
        ++d->box().liveEntries;
    }

    // A block record with its BLOCK and ENDBLK entities.
    uint32_t addBlockRecord(const std::wstring& name, uint32_t layerSlot) {
        // Table 8 is BLOCK_RECORD. The record is filed before its BLOCK and ENDBLK, which attach
        // then marks as its begin and end.
        const uint32_t rec = addRecord(8, {JdDbTag::str(0, L"BLOCK_RECORD"), JdDbTag::str(2, name)});
        (void)layerSlot;
        // The BLOCK carries the name in both 2 and 3.
        auto begin = build({JdDbTag::str(0, L"BLOCK"), JdDbTag::str(2, name), JdDbTag::str(3, name)});
        attach(adopt(std::move(begin)), rec);
        attach(adopt(build({JdDbTag::str(0, L"ENDBLK")})), rec);
        return rec;
    }

    uint32_t addLayout(uint32_t layoutDict, const std::wstring& name, int tab, uint32_t block) {
        const uint64_t bh = obj(block)->handle();
        JdDbTags t{JdDbTag::str(100, L"AcDbPlotSettings"), JdDbTag::str(1, L""), JdDbTag::str(4, L""),
                   JdDbTag::str(6, L"")};
        for (int c = 40; c <= 49; ++c) t.push_back(JdDbTag::dbl(c, 0.0));
        t.push_back(JdDbTag::dbl(140, 0.0));
        t.push_back(JdDbTag::dbl(141, 0.0));
        t.push_back(JdDbTag::dbl(142, 1.0));
        t.push_back(JdDbTag::dbl(143, 1.0));
        t.push_back(JdDbTag::integ(70, tab == 0 ? 1712 : 688, JdRbSlot::Short));
        t.push_back(JdDbTag::integ(72, 0, JdRbSlot::Short));
        t.push_back(JdDbTag::integ(73, 0, JdRbSlot::Short));
        t.push_back(JdDbTag::integ(74, 5, JdRbSlot::Short));
        t.push_back(JdDbTag::str(7, L""));
        t.push_back(JdDbTag::integ(75, 16, JdRbSlot::Short));
        t.push_back(JdDbTag::dbl(147, 1.0));
        t.push_back(JdDbTag::dbl(148, 0.0));
        t.push_back(JdDbTag::dbl(149, 0.0));
        t.push_back(JdDbTag::str(100, L"AcDbLayout"));
        t.push_back(JdDbTag::str(1, name));
        t.push_back(JdDbTag::integ(70, 1, JdRbSlot::Short));
        t.push_back(JdDbTag::integ(71, tab, JdRbSlot::Short));
        t.push_back(JdDbTag::pt(10, 0, 0, 0, 2));
        t.push_back(JdDbTag::pt(11, 420, 297, 0, 2));
        t.push_back(JdDbTag::pt(12, 0, 0, 0));
        t.push_back(JdDbTag::pt(14, 1e20, 1e20, 1e20));
        t.push_back(JdDbTag::pt(15, -1e20, -1e20, -1e20));
        t.push_back(JdDbTag::dbl(146, 0.0));
        t.push_back(JdDbTag::pt(13, 0, 0, 0));
        t.push_back(JdDbTag::pt(16, 1, 0, 0));
        t.push_back(JdDbTag::pt(17, 0, 1, 0));
        t.push_back(JdDbTag::integ(76, 0, JdRbSlot::Short));
        // The layout's 330 names its block record, and the record gets a 340 naming the layout, so
        // each can find the other.
        t.push_back(JdDbTag::handle(330, handleHex(bh), JdRbSlot::Name));
        // Stored raw in the layout dictionary and entered there under its name.
        const uint32_t slot = addRaw(L"LAYOUT", std::move(t), layoutDict);
        dictSet(layoutDict, name, obj(slot)->handle());
        obj(block)->setField(JdDbTag::handle(340, handleHex(obj(slot)->handle()), JdRbSlot::Name));
        return slot;
    }

    void makeStandard() {
        // The nine TABLE objects come first and are ownerless; every record added below is
        // attached to one of them.
        for (size_t i = 0; i < kTableCount; ++i) {
            JdDbTags body{JdDbTag::str(2, kTableNames[i]), JdDbTag::str(100, L"AcDbSymbolTable"),
                          JdDbTag::integ(70, 0, JdRbSlot::Short)};
            tables[i].slot = addRaw(L"TABLE", std::move(body), kNone);
        }
        // These records include the ones erasure and renaming protect: layer 0 and the three
        // linetypes.
        const uint32_t layer0 = addRecord(2, {JdDbTag::str(0, L"LAYER"), JdDbTag::str(2, L"0")});
        addRecord(1, {JdDbTag::str(0, L"LTYPE"), JdDbTag::str(2, L"ByBlock")});
        addRecord(1, {JdDbTag::str(0, L"LTYPE"), JdDbTag::str(2, L"ByLayer")});
        addRecord(1, {JdDbTag::str(0, L"LTYPE"), JdDbTag::str(2, L"Continuous"), JdDbTag::str(3, L"Solid line")});
        addRecord(3, {JdDbTag::str(0, L"STYLE"), JdDbTag::str(2, L"Standard")});
        addRecord(7, {JdDbTag::str(0, L"DIMSTYLE"), JdDbTag::str(2, L"Standard")});
        addRecord(0, {JdDbTag::str(0, L"VPORT"), JdDbTag::str(2, L"*Active")});
        addRecord(6, {JdDbTag::str(0, L"APPID"), JdDbTag::str(2, L"ACAD")});
        // The two spaces are block records made like any other block, then remembered and put
        // first in the walk.
        modelSpace = addBlockRecord(L"*Model_Space", layer0);
        paperSpace = addBlockRecord(L"*Paper_Space", layer0);
        walkBlocks = {modelSpace, paperSpace};

        // The named-objects dictionary has no owner. The dictionaries below are owned by it and
        // entered under their ACAD_ keys.
        nod = addDictionary(kNone);
        const uint32_t groups = addDictionary(nod);
        dictSet(nod, L"ACAD_GROUP", obj(groups)->handle());
        const uint32_t layouts = addDictionary(nod);
        dictSet(nod, L"ACAD_LAYOUT", obj(layouts)->handle());
        addLayout(layouts, L"Model", 0, modelSpace);
        addLayout(layouts, L"Layout1", 1, paperSpace);
        const uint32_t mlstyles = addDictionary(nod);
        dictSet(nod, L"ACAD_MLINESTYLE", obj(mlstyles)->handle());
        // The Standard multiline style is stored raw and entered in its dictionary.
        JdDbTags ml{JdDbTag::str(100, L"AcDbMlineStyle"), JdDbTag::str(2, L"Standard"),
                    JdDbTag::integ(70, 0, JdRbSlot::Short), JdDbTag::str(3, L""),
                    JdDbTag::integ(62, 256, JdRbSlot::Short), JdDbTag::dbl(51, 90.0), JdDbTag::dbl(52, 90.0),
                    JdDbTag::integ(71, 2, JdRbSlot::Short), JdDbTag::dbl(49, 0.5),
                    JdDbTag::integ(62, 256, JdRbSlot::Short), JdDbTag::str(6, L"BYLAYER"), JdDbTag::dbl(49, -0.5),
                    JdDbTag::integ(62, 256, JdRbSlot::Short), JdDbTag::str(6, L"BYLAYER")};
        const uint32_t standard = addRaw(L"MLINESTYLE", std::move(ml), mlstyles);
        dictSet(mlstyles, L"Standard", obj(standard)->handle());
        const uint32_t plot = addDictionary(nod);
        dictSet(nod, L"ACAD_PLOTSETTINGS", obj(plot)->handle());
    }

    // --- checks and placement for new data ---

    bool appRegistered(const std::wstring& app) const { return tables[6].byName.count(foldKey(app)) != 0; }
    bool hasRecord(int table, const std::wstring& name) const { return tables[table].byName.count(foldKey(name)) != 0; }

    // The references an entity's data makes must exist (the layer is made
    // when missing, at commit).
    bool referencesValid(const GenObject& o) const {
        // Non-entities pass. The range checks below apply only to groups present.
        if (!o.isEntity()) return true;
        // Common properties within their ranges.
        if (const JdDbTag* c = o.field(62); c && (c->integer < 0 || c->integer > 257)) return false;
        // 62 must lie in 0..257, so 256 passes and 258 fails. 370 must lie in -3..211, 48 must be
        // above 0 (NaN fails too), and 60 must be 0 or 1.
        if (const JdDbTag* w = o.field(370); w && (w->integer < -3 || w->integer > 211)) return false;
        if (const JdDbTag* s = o.field(48); s && !(s->real > 0)) return false;
        if (const JdDbTag* v = o.field(60); v && v->integer != 0 && v->integer != 1) return false;
        // The linetype must already exist. A layer needs only a valid name, because ensureLayer
        // makes it later.
        if (const JdDbTag* lt = o.field(6)) {
            if (!hasRecord(1, lt->text)) return false;
        }
        if (const JdDbTag* l = o.field(8)) {
            // The layer name follows the same rules as a record name.
            if (l->text.empty() || jddbSNValidName(l->text) == false) return false;
        }
        const std::wstring& type = o.dxfName();
        // Text-like entities need an existing style when they name one.
        if (type == L"TEXT" || type == L"MTEXT" || type == L"ATTDEF" || type == L"ATTRIB")
            if (const JdDbTag* st = o.field(7); st && !hasRecord(3, st->text)) return false;
        // An INSERT must name an existing block that is neither space.
        if (type == L"INSERT") {
            const JdDbTag* b = o.field(2);
            if (!b) return false;
            const auto it = tables[8].byName.find(foldKey(b->text));
            if (it == tables[8].byName.end() || it->second == modelSpace || it->second == paperSpace) return false;
        }
        return true;
    }

    // Rejects empty names, names over 255 characters, control characters and the listed
    // punctuation. Unlike jddbSNValid, the pipe character is always refused here.
    static bool jddbSNValidName(const std::wstring& name) {
        if (name.empty() || name.size() > 255) return false;
        for (wchar_t c : name)
            if (c < 32 || std::wcschr(L"<>/\\\":;?*|,=`", c)) return false;
        return true;
    }

    // Every application registered, braces (1002) balanced within each, and
    // the whole within the size limit.
    bool xdataValid(const std::vector<JdDbObject::XData>& x) const {
        for (const auto& app : x) {
            // Each application must have an APPID record.
            if (!appRegistered(app.app)) return false;
            int depth = 0;
            for (const auto& t : app.items) {
                if (t.code != 1002) continue;
                // Only { and } are allowed as 1002 text, and a } needs an open {. The sequence {,
                // }, } fails on the third.
                if (t.text == L"{") ++depth;
                else if (t.text == L"}" && depth > 0) --depth;
                else return false;
            }
            // An unclosed { fails too.
            if (depth != 0) return false;
        }
        return jddbXDataSizeOf(x) <= kXDataLimit;
    }

    // Merges given extended data into the current one: each application
    // given replaces its own data; an application given with nothing is
    // removed.
    static std::vector<JdDbObject::XData> mergeXData(const std::vector<JdDbObject::XData>& cur,
                                                    const std::vector<JdDbObject::XData>& given) {
        // Current A:x, B:y merged with given B:(nothing), C:z gives A:x, C:z. Names match without
        // regard to case; order is kept, with new applications appended.
        std::vector<JdDbObject::XData> out = cur;
        for (const auto& g : given) {
            auto it = std::find_if(out.begin(), out.end(), [&](const auto& a) { return foldKey(a.app) == foldKey(g.app); });
            if (it != out.end()) {
                if (g.items.empty()) out.erase(it);
                else it->items = g.items;
            } else if (!g.items.empty()) {
                out.push_back(g);
            }
        }
        return out;
    }

    // An entity on a missing layer gets a new LAYER record, told to reactors as made.
    void ensureLayer(const GenObject& o) {
        const JdDbTag* l = o.field(8);
        if (!l || hasRecord(2, l->text)) return;
        const uint32_t slot = addRecord(2, {JdDbTag::str(0, L"LAYER"), JdDbTag::str(2, l->text)});
        notify(0, slot);
    }

    // Where a new main entity goes: the layout its 410 names, paper space
    // for 67 = 1, else the current space (paper space when TILEMODE is 0
    // and CVPORT is 1). Paper space is the current layout's (CTAB) when a
    // layout is current, else the first sheet's.
    uint32_t spaceFor(GenObject& o) {
        // makeIn's target wins over everything else.
        if (targetBlock != kNone) return targetBlock;
        if (const JdDbTag* lay = o.field(410)) {
            // Matching ignores case. Model is among the layouts, so a 410 of Model sends the
            // entity to model space.
            for (const auto& [name, slot] : layoutBlocks())
                if (foldKey(name) == foldKey(lay->text)) return slot;
        }
        // Model space unless 67 is 1 or paper space is current.
        if (o.integer(67, 0) != 1 && !paperIsCurrent()) return modelSpace;
        resbuf tab{};
        uint32_t current = kNone;
        if (jdedGetVar(L"CTAB", &tab) == JdNormal && tab.restype == JdRtString) {
            const std::wstring key = tab.resval.rstring ? foldKey(tab.resval.rstring) : std::wstring();
            // The string CTAB returned is freed here.
            jdutDelBuffer(tab.resval.rstring);
            // A CTAB of Model, or one naming no layout, falls back to paperSpace.
            if (key != L"model")
                for (const auto& [name, slot] : layoutBlocks())
                    if (foldKey(name) == key) current = slot;
        }
        return current != kNone ? current : paperSpace;
    }

    // Whether the current space is paper space (TILEMODE 0, CVPORT 1); the
    // answer is kept while no variable changes.
    bool paperIsCurrent() {
        // The answer is recomputed only when the variables' generation or the current document
        // changes.
        const uint64_t generation = jdhostSysVarGeneration();
        JdApDocument* doc = jdDocManager()->curDocument();
        if (generation != spaceGeneration || doc != spaceDocument) {
            resbuf tile{}, cv{};
            // Both variables must read back; a failed read counts as not paper space.
            paperCurrent = jdedGetVar(L"TILEMODE", &tile) == JdNormal && tile.resval.rint == 0 &&
                           jdedGetVar(L"CVPORT", &cv) == JdNormal && cv.resval.rint == 1;
            spaceGeneration = generation;
            spaceDocument = doc;
        }
        return paperCurrent;
    }
    // Cache for paperIsCurrent, keyed on the generation and document it was read for.
    uint64_t spaceGeneration = 0;
    JdApDocument* spaceDocument = nullptr;
    bool paperCurrent = false;

    // Paper-space blocks of layouts not yet walked join the walk (after the
    // ones already there, so positions of a walk in progress stay valid).
    void joinLayoutsToWalk() {
        // Only live block records not yet in the walk are appended, in tab order.
        for (const auto& [name, block] : layoutBlocks()) {
            const GenObject* b = obj(block);
            if (b && b->dxfName() == L"BLOCK_RECORD" &&
                std::find(walkBlocks.begin(), walkBlocks.end(), block) == walkBlocks.end())
                walkBlocks.push_back(block);
        }
    }

    // (layout name, block record) in tab order, "Model" first.
    std::vector<std::pair<std::wstring, uint32_t>> layoutBlocks() const {
        std::vector<std::tuple<int64_t, std::wstring, uint32_t>> rows;
        const GenObject* n = obj(nod);
        if (!n) return {};
        const auto it = n->box().entryIndex.find(foldKey(L"ACAD_LAYOUT"));
        // A missing or removed ACAD_LAYOUT entry gives no layouts at all.
        if (it == n->box().entryIndex.end() || !n->box().entries[it->second].alive) return {};
        const GenObject* dict = obj(slotOfHandle(n->box().entries[it->second].handle));
        if (!dict) return {};
        for (const auto& e : dict->box().entries) {
            if (!e.alive) continue;
            const GenObject* lay = obj(slotOfHandle(e.handle));
            // Entries that are not LAYOUT objects are passed over.
            if (!lay || lay->dxfName() != L"LAYOUT") continue;
            bool inLayout = false;
            std::wstring name;
            int64_t tab = 0;
            uint32_t block = kNone;
            for (const auto& t : lay->body().extras) {
                // Only groups after the AcDbLayout marker count, so the 1 inside AcDbPlotSettings
                // is not taken as the name. A 330 that does not parse leaves block at kNone.
                if (t.code == 100) inLayout = t.text == L"AcDbLayout";
                else if (inLayout && t.code == 1) name = t.text;
                else if (inLayout && t.code == 71) tab = t.integer;
                else if (inLayout && t.code == 330) {
                    uint64_t h = 0;
                    if (jddbParseHandle(t.text.c_str(), h)) block = slotOfHandle(h);
                }
            }
            rows.emplace_back(tab, name, block);
        }
        // The sort is stable, so layouts with the same tab keep the dictionary's order.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        std::vector<std::pair<std::wstring, uint32_t>> out;
        for (auto& r : rows) out.emplace_back(std::get<1>(r), std::get<2>(r));
        return out;
    }

    // Commits a complete entity (with its sub-entities) to `owner`.
    uint32_t commit(Complex c, uint32_t owner) {
        // Missing layers are made and told before the entity itself.
        ensureLayer(*c.parent);
        for (auto& s : c.subs) ensureLayer(*s);
        // 67 follows the owner, not the data.
        if (owner != modelSpace && std::find(walkBlocks.begin(), walkBlocks.end(), owner) != walkBlocks.end())
            c.parent->setField(JdDbTag::integ(67, 1, JdRbSlot::Short));
        // The parent is adopted first, so it gets the lower handle and slot, and its subs follow
        // in order.
        const uint32_t slot = adopt(std::move(c.parent));
        attach(slot, owner);
        GenObject* p = obj(slot);
        for (auto& s : c.subs) {
            s->parent = slot;
            s->position = p->subs.size();
            const uint32_t ss = adopt(std::move(s));
            p = obj(slot);
            p->subs.push_back(ss);
            JdDbObjectAccess::setOwner(*obj(ss), idOf(slot));   // a sub-entity is owned by its parent
        }
        // Reactors hear of the parent only once all its subs are attached, then of each sub in
        // order.
        notify(0, slot);
        for (uint32_t ss : obj(slot)->subs) notify(0, ss);
        return slot;
    }

    // Clears both kinds of sequence and discards the objects they held.
    void dropSequences() {
        complexActive = false;
        complex = Complex{};
        blockActive = false;
        blockBegin.reset();
        blockEntities.clear();
    }

    // Ends a block sequence. It names the block, refuses self-reference, redefines or adds the
    // record, then commits the collected entities into it.
    int finishBlock(std::unique_ptr<GenObject> end, JdDbObjectId* made) {
        std::wstring name = blockBegin->text(2);
        const int64_t flags = blockBegin->integer(70);
        // A name flagged anonymous (70 bit 1) or starting with * gets a fresh name. *D... keeps D
        // and anything else becomes U, so a flagged ABC becomes *U followed by the counter; taken
        // names are skipped, and *D with *D0 taken gives *D1.
        if ((flags & 1) || (!name.empty() && name[0] == L'*')) {
            const wchar_t kind = name.size() > 1 ? static_cast<wchar_t>(std::towupper(name[1])) : L'U';
            do name = std::wstring(L"*") + (kind == L'D' ? L'D' : L'U') + std::to_wstring(anonymousCount++);
            while (hasRecord(8, name));
            blockBegin->setField(JdDbTag::str(2, name));
            // The anonymous flag is set either way.
            blockBegin->setField(JdDbTag::integ(70, flags | 1, JdRbSlot::Short));
        }
        // A definition may not refer to itself.
        for (const auto& c : blockEntities)
            if (c.parent->dxfName() == L"INSERT" && foldKey(c.parent->text(2)) == foldKey(name)) {
                // Only a direct INSERT of the block itself is caught here, and the whole sequence
                // is dropped.
                dropSequences();
                return JdRejected;
            }
        uint32_t rec;
        const auto it = tables[8].byName.find(foldKey(name));
        if (it != tables[8].byName.end()) {
            rec = it->second;
            // The spaces cannot be redefined.
            if (rec == modelSpace || rec == paperSpace) { dropSequences(); return JdRejected; }
            // Redefinition: the old content is erased, the new appended.
            GenObject* r = obj(rec);
            // The old entities and their subs are marked erased and their live bits cleared,
            // without reactors being told of each one. Each gets an Erased undo note, and the
            // record is told as modified afterwards.
            for (uint32_t s : r->box().order) {
                GenObject* e = obj(s);
                if (!e->isErased()) {
                    JdDbObjectAccess::setErased(*e, true);
                    for (uint32_t ss : e->subs) JdDbObjectAccess::setErased(*obj(ss), true);
                    r->box().live.set(e->position, false);
                    if (undo && undo->recording()) undo->note({JdDbUndoNote::Erased, s, nullptr, {}});
                }
            }
            // The kept BLOCK entity takes the new BLOCK's data, noted for undo. The new BLOCK and
            // ENDBLK objects are then dropped.
            if (r->box().blockBegin != kNone) {
                noteBefore(r->box().blockBegin);
                obj(r->box().blockBegin)->body() = blockBegin->body();
            }
            notify(1, rec);
        } else {
            // A new record is told as made before its BLOCK and ENDBLK are adopted and attached.
            rec = addRecord(8, {JdDbTag::str(0, L"BLOCK_RECORD"), JdDbTag::str(2, name)});
            notify(0, rec);
            ensureLayer(*blockBegin);
            const uint32_t b = adopt(std::move(blockBegin));
            attach(b, rec);
            ensureLayer(*end);
            attach(adopt(std::move(end)), rec);
        }
        // Moved out first, because dropSequences clears blockEntities.
        auto entities = std::move(blockEntities);
        dropSequences();
        // Each entity is committed into the record and told as made.
        for (auto& c : entities) commit(std::move(c), rec);
        pendingName = name;
        if (made) *made = idOf(rec);
        // JdKeyword marks a finished block for the caller, and made is the block record.
        return JdKeyword;
    }

    // Whether the definition of block record `rec` refers to `target`,
    // directly or through the blocks it inserts (each block walked once).
    bool blockRefersTo(uint32_t rec, uint32_t target, std::vector<bool>& seen) {
        // A depth-first walk over INSERTs; seen is indexed by slot and sized to all objects.
        if (rec == target) return true;
        if (seen[rec]) return false;
        seen[rec] = true;
        for (uint32_t s : obj(rec)->box().order) {
            const GenObject* e = obj(s);
            if (e->isErased() || e->dxfName() != L"INSERT") continue;
            const auto it = tables[8].byName.find(foldKey(e->text(2)));
            if (it != tables[8].byName.end() && blockRefersTo(it->second, target, seen)) return true;
        }
        return false;
    }

    // An entity made straight into a block record (a definition or a space).
    int makeIn(uint32_t rec, const JdDbTags& tags, JdDbObjectId* made) {
        const GenObject* r = obj(rec);
        // Refused inside an open BLOCK sequence, and for erased or non-record targets.
        if (!r || r->isErased() || r->dxfName() != L"BLOCK_RECORD" || blockActive) return JdRejected;
        const JdDbTag* type = nullptr;
        const JdDbTag* name = nullptr;
        for (const JdDbTag& t : tags) {
            if (t.code == 0 && !type) type = &t;
            if (t.code == 2 && !name) name = &t;
        }
        if (!type) return JdRejected;
        std::wstring kind;
        for (wchar_t c : type->text) kind.push_back(static_cast<wchar_t>(std::towupper(c)));
        // BLOCK and ENDBLK cannot be made into an existing record.
        if (kind == L"BLOCK" || kind == L"ENDBLK") return JdRejected;
        // A definition may not come to contain itself.
        if (kind == L"INSERT" && name) {
            const auto it = tables[8].byName.find(foldKey(name->text));
            std::vector<bool> seen(objects.size(), false);
            // An INSERT of a block that refers to rec, directly or further down, would make the
            // definition contain itself.
            if (it != tables[8].byName.end() && blockRefersTo(it->second, rec, seen)) return JdRejected;
        }
        // spaceFor reads targetBlock, so it is set only for this one make and reset even after a
        // refusal.
        targetBlock = rec;
        const int status = make(tags, made);
        targetBlock = kNone;
        return status;
    }

    // The single path for new objects: sequence rules, validation, then placement by kind.
    int make(const JdDbTags& tags, JdDbObjectId* made) {
        if (!loading && g_notifyDepth >= kMaxNotifyDepth) return JdRejected;   // see openForModify
        if (tags.empty() || tags.front().code != 0) {
            // The type may come anywhere in entity data: find it.
            auto it = std::find_if(tags.begin(), tags.end(), [](const JdDbTag& t) { return t.code == 0; });
            if (it == tags.end()) return JdRejected;
            // The first 0 group moves to the front and the rest keep their order: 8 L, 0 LINE, 10
            // p gives 0 LINE, 8 L, 10 p.
            JdDbTags ordered{*it};
            for (const auto& t : tags)
                if (&t != &*it) ordered.push_back(t);
            return make(ordered, made);
        }
        std::wstring type;
        // The type is matched in upper case from here on, and the data carries that form.
        for (wchar_t c : tags.front().text) type.push_back(static_cast<wchar_t>(std::towupper(c)));
        JdDbTags norm = tags;
        norm.front().text = type;

        const bool isSub = type == L"VERTEX" || type == L"ATTRIB" || type == L"SEQEND";
        // While a complex entity is open, only its SEQEND, a VERTEX under a POLYLINE or an ATTRIB
        // under an INSERT fits. Anything else drops every sequence, an open block included.
        if (complexActive) {
            const bool fits = type == L"SEQEND" ||
                              (type == L"VERTEX" && complex.parent->dxfName() == L"POLYLINE") ||
                              (type == L"ATTRIB" && complex.parent->dxfName() == L"INSERT");
            if (!fits) { dropSequences(); return JdRejected; }
        } else if (isSub) {
            // A sub-entity outside a sequence is refused without disturbing any block in progress.
            return JdRejected;
        }
        if (type == L"ENDBLK" && !blockActive) return JdRejected;
        if (type == L"BLOCK" && blockActive) { dropSequences(); return JdRejected; }

        auto o = build(norm);
        // Refusals here leave open sequences as they are.
        if (!o || !o->complete(o->body()) || !referencesValid(*o) || !xdataValid(o->xdata())) return JdRejected;
        // A non-graphical object inside a block definition ends the whole sequence.
        if (!o->isEntity() && blockActive) { dropSequences(); return JdRejected; }
        if (!o->isEntity() && targetBlock != kNone) return JdRejected;

        if (type == L"BLOCK") {
            const std::wstring name = o->text(2);
            // Anonymous blocks skip the name check, because their names are made at ENDBLK.
            if (!(o->integer(70) & 1) && (name.empty() || name[0] != L'*') && !jddbSNValidName(name)) return JdRejected;
            blockActive = true;
            blockBegin = std::move(o);
            return JdNormal;
        }
        if (type == L"ENDBLK") return finishBlock(std::move(o), made);

        if (complexActive) {
            if (type == L"SEQEND") {
                complex.subs.push_back(std::move(o));
                Complex c = std::move(complex);
                complexActive = false;
                complex = Complex{};
                // Inside a block definition the finished complex waits for ENDBLK; otherwise it is
                // committed at once.
                if (blockActive) { blockEntities.push_back(std::move(c)); return JdNormal; }
                const uint32_t owner = spaceFor(*c.parent);
                const uint32_t slot = commit(std::move(c), owner);
                if (made) *made = idOf(slot);
                return JdNormal;
            }
            complex.subs.push_back(std::move(o));
            return JdNormal;
        }
        // POLYLINE, and an INSERT with 66 = 1, open a complex entity. Nothing is committed, so
        // made stays as it was.
        if (type == L"POLYLINE" || (type == L"INSERT" && o->integer(66) == 1)) {
            complexActive = true;
            complex.parent = std::move(o);
            return JdNormal;
        }

        if (o->isEntity()) {
            Complex c;
            c.parent = std::move(o);
            if (blockActive) { blockEntities.push_back(std::move(c)); return JdNormal; }
            const uint32_t owner = spaceFor(*c.parent);
            const uint32_t slot = commit(std::move(c), owner);
            if (made) *made = idOf(slot);
            return JdNormal;
        }

        // Non-graphical objects: a symbol-table record joins its table;
        // anything else is made without an owner (DICTADD gives it one).
        const int table = tableIndex(type);
        // A record of any table except BLOCK_RECORD is filed by name. It is refused when the name
        // is invalid or already live.
        if (table >= 0 && type != L"BLOCK_RECORD") {
            const std::wstring name = o->text(2);
            if (!jddbSNValidName(name) || hasRecord(table, name)) return JdRejected;
            const uint32_t slot = adopt(std::move(o));
            attach(slot, tables[table].slot);
            obj(slot)->position = tables[table].records.size();
            tables[table].records.push_back(slot);
            tables[table].byName[foldKey(name)] = slot;
            notify(0, slot);
            if (made) *made = idOf(slot);
            return JdNormal;
        }
        if (table >= 0) return JdRejected;   // block records come from BLOCK ... ENDBLK
        // Dictionary entries given in the data.
        if (type == L"DICTIONARY") {
            const auto& ex = o->body().extras;
            // Every 3 followed by 350 or 360 must name an existing handle. All are checked before
            // the object is adopted, so a refusal makes nothing.
            for (size_t i = 0; i + 1 < ex.size(); ++i)
                if (ex[i].code == 3 && (ex[i + 1].code == 350 || ex[i + 1].code == 360)) {
                    uint64_t h = 0;
                    if (!jddbParseHandle(ex[i + 1].text.c_str(), h) || slotOfHandle(h) == kNone) return JdRejected;
                }
        }
        const uint32_t slot = adopt(std::move(o));
        if (type == L"DICTIONARY") {
            GenObject* d = obj(slot);
            JdDbTags keep;
            const JdDbTags ex = d->body().extras;
            // Those pairs become entries; all other groups stay in the data.
            for (size_t i = 0; i < ex.size(); ++i) {
                if (ex[i].code == 3 && i + 1 < ex.size() && (ex[i + 1].code == 350 || ex[i + 1].code == 360)) {
                    uint64_t h = 0;
                    jddbParseHandle(ex[i + 1].text.c_str(), h);
                    dictSet(slot, ex[i].text, h);
                    ++i;
                } else {
                    keep.push_back(ex[i]);
                }
            }
            obj(slot)->body().extras = std::move(keep);
        }
        notify(0, slot);
        if (made) *made = idOf(slot);
        return JdNormal;
    }

    // Opens the object for modify, applies the groups, and tells the
    // reactors that it was modified or that the change was cancelled.
    int modify(uint32_t slot, const JdDbTags& tags) {
        const GenObject* o = obj(slot);
        if (!o || o->isErased()) return JdRejected;
        if (!openForModify(slot)) return JdRejected;
        // A reactor told of the open may have erased the object, so it is checked again.
        const int status = o->isErased() ? JdRejected : apply(slot, tags);
        // Any refusal after the open is told to the object's reactors as a cancellation.
        if (status != JdNormal) cancelModify(slot);
        return status;
    }

    // Parses the change and validates it on a probe. It then applies data, extended data, the
    // index rename and the space move, telling reactors last.
    int apply(uint32_t slot, const JdDbTags& tags) {
        GenObject* o = obj(slot);
        Body body;
        Header header;
        if (!o->parse(tags, ApplyMode::Modify, body, header)) return JdRejected;
        // A type given in the data must match the object's, ignoring case.
        if (!header.type.empty() && foldKey(header.type) != foldKey(o->dxfName())) return JdRejected;
        if (!o->complete(body)) return JdRejected;
        if (o->dxfName() == L"DICTIONARY") {
            // Entries change through the dictionary functions only.
            JdDbTags keep;
            // Entry pairs in the data are dropped; the rest of the data is applied.
            for (size_t i = 0; i < body.extras.size(); ++i) {
                if (body.extras[i].code == 3 && i + 1 < body.extras.size() &&
                    (body.extras[i + 1].code == 350 || body.extras[i + 1].code == 360)) { ++i; continue; }
                keep.push_back(body.extras[i]);
            }
            body.extras = std::move(keep);
        }
        // A probe carries the new data through the checks, so a refusal leaves the object
        // untouched.
        GenObject probe(o->dxfName(), o->schema(), o->isEntity());
        probe.body() = body;
        if (!referencesValid(probe)) return JdRejected;
        std::vector<JdDbObject::XData> xd = o->xdata();
        // Extended data changes only when the data gives some, and then it is merged per
        // application.
        if (header.xdataGiven) {
            xd = mergeXData(xd, header.xdata);
            if (!xdataValid(xd)) return JdRejected;
        }
        // A record renamed keeps its table's index right.
        const int table = o->isEntity() ? -1 : tableIndex(o->dxfName() == L"BLOCK_RECORD" ? L"BLOCK_RECORD" : o->dxfName());
        std::wstring oldName, newName;
        // Only a record filed under its current name at this slot is renamed in the index.
        if (table >= 0 && tables[table].byName.count(foldKey(o->text(2))) &&
            tables[table].byName.at(foldKey(o->text(2))) == slot) {
            oldName = o->text(2);
            newName = probe.text(2);
            if (foldKey(oldName) != foldKey(newName)) {
                if (!jddbSNValidName(newName) || hasRecord(table, newName)) return JdRejected;
                // Block records, layer 0 and the three standard linetypes keep their names; a
                // change of case alone passes.
                if (table == 8 || (table == 2 && oldName == L"0") || (table == 1 && (foldKey(oldName) == L"bylayer" || foldKey(oldName) == L"byblock" || foldKey(oldName) == L"continuous")))
                    return JdRejected;
            }
        }
        // A missing layer is made before the snapshot is taken, and only then is the data
        // replaced.
        ensureLayer(probe);
        noteBefore(slot);
        o->body() = std::move(body);
        JdDbObjectAccess::xdata(*o) = std::move(xd);
        if (!oldName.empty() && foldKey(oldName) != foldKey(newName)) {
            tables[table].byName.erase(foldKey(oldName));
            tables[table].byName[foldKey(newName)] = slot;
        }
        // The raw tags are passed, because only a 67 actually given moves the entity.
        moveSpace(slot, tags);
        notify(1, slot, false, header.xdataGiven);
        return JdNormal;
    }

    // A main entity whose new data names the other space (67) moves there,
    // to the end of that space's order; its sub-entities follow.
    void moveSpace(uint32_t slot, const JdDbTags& tags) {
        GenObject* o = obj(slot);
        // Only top-level entities with an owner move.
        if (!o->isEntity() || o->parent != kNone || o->ownerId().isNull()) return;
        const auto given = std::find_if(tags.begin(), tags.end(), [](const JdDbTag& t) { return t.code == 67; });
        if (given == tags.end()) return;
        const uint32_t from = o->ownerId().slot;
        const uint32_t to = given->integer == 1 ? paperSpace : modelSpace;
        // Moves happen only between the two spaces; an entity of a layout or block stays where it
        // is.
        if (from == to || (from != modelSpace && from != paperSpace)) return;
        // The old position stays in the old order with its live bit cleared, and attach appends
        // the entity to the new order.
        obj(from)->box().live.set(o->position, false);
        attach(slot, to);
        for (uint32_t s : o->subs) JdDbObjectAccess::setOwner(*obj(s), idOf(to));
        if (o->isErased()) obj(to)->box().live.set(o->position, false);
    }

    // Erases or restores a top-level entity with its subs, telling reactors around the change.
    int erase(uint32_t slot, bool on) {
        GenObject* o = obj(slot);
        // Non-entities take the record path, which refuses anything that is not a record.
        if (o && !o->isEntity()) return eraseRecord(slot, on);
        // Sub-entities cannot be erased alone, only with their parent.
        if (!o || !o->isEntity() || o->parent != kNone) return JdRejected;
        if (o->dxfName() == L"BLOCK" || o->dxfName() == L"ENDBLK") return JdRejected;
        if (o->ownerId().isNull()) return JdRejected;   // left over from a drawing replaced by loading
        if (o->isErased() == on) return JdNormal;
        if (!openForModify(slot)) return JdRejected;
        if (o->isErased() == on) {   // a reactor did it meanwhile
            cancelModify(slot);
            return JdNormal;
        }
        // A restore makes the entity's layer again if it is missing.
        if (!on) ensureLayer(*o);
        JdDbObjectAccess::setErased(*o, on);
        // Sub-entities share their parent's state.
        for (uint32_t s : o->subs) JdDbObjectAccess::setErased(*obj(s), on);
        // The owner's live bit follows, so walks skip the entity or find it again.
        if (GenObject* b = obj(o->ownerId().isNull() ? kNone : o->ownerId().slot); b && b->dxfName() == L"BLOCK_RECORD")
            b->box().live.set(o->position, !on);
        notify(2, slot, on);
        return JdNormal;
    }

    // --- walking ---

    uint32_t firstLiveFrom(size_t walkIndex, size_t pos) const {
        // Scans the walk blocks from walkIndex, starting at pos in the first and at 0 in each
        // later one, for the first live top-level entity.
        for (size_t k = walkIndex; k < walkBlocks.size(); ++k, pos = 0) {
            const GenObject* b = obj(walkBlocks[k]);
            const size_t p = b->box().live.next(pos);
            if (p != JdDbLiveSet::npos && p < b->box().order.size()) return b->box().order[p];
        }
        return kNone;
    }

    uint32_t next(uint32_t slot) const {
        const GenObject* o = obj(slot);
        if (!o) return kNone;
        // A sub-entity steps to its next sibling; after the last one the walk continues after its
        // parent.
        if (o->parent != kNone) {
            const GenObject* p = obj(o->parent);
            if (o->position + 1 < p->subs.size()) return p->subs[o->position + 1];
            o = p;
        } else if (!o->subs.empty() && !o->isErased()) {
            // A live main entity leads into its first sub-entity.
            return o->subs.front();
        }
        if (o->ownerId().isNull()) return kNone;
        const uint32_t owner = o->ownerId().slot;
        const auto w = std::find(walkBlocks.begin(), walkBlocks.end(), owner);
        // An entity of a block definition is walked only within that block, never into the spaces.
        if (w == walkBlocks.end()) {
            const GenObject* b = obj(owner);
            if (!b || b->dxfName() != L"BLOCK_RECORD") return kNone;
            const size_t p = b->box().live.next(o->position + 1);
            return p != JdDbLiveSet::npos && p < b->box().order.size() ? b->box().order[p] : kNone;
        }
        // Otherwise the walk goes on in the same space after this position, then into the
        // following walk blocks.
        return firstLiveFrom(static_cast<size_t>(w - walkBlocks.begin()), o->position + 1);
    }

    // Only top-level entities count; a sub-entity is never last.
    uint32_t last() const {
        for (size_t k = walkBlocks.size(); k-- > 0;) {
            const GenObject* b = obj(walkBlocks[k]);
            if (b->box().order.empty()) continue;
            // live.prev finds the last live position at or before the end of the order.
            const size_t p = b->box().live.prev(b->box().order.size() - 1);
            if (p != JdDbLiveSet::npos) return b->box().order[p];
        }
        return kNone;
    }
};

// --- the public face ----------------------------------------------------------------

JdDbDatabase::JdDbDatabase(JdApDocument* document) : m_impl(std::make_unique<JdDbDatabaseImpl>()) {
    m_impl->self = this;
    m_impl->doc = document;
    {
        // Registered before the standard objects exist, so names made during construction already
        // resolve.
        std::lock_guard<std::mutex> lock(g_registryMutex);
        m_impl->serial = g_nextSerial++;
        registry()[m_impl->serial] = this;
    }
    m_impl->makeStandard();
    m_impl->undo = std::make_unique<JdDbUndoLog>(this);
    // Editor reactors hear of the new database once it is complete.
    jdEditor()->notify([this](JdEditorReactor* r) { r->databaseConstructed(this); });
}

// Reactors hear that the database goes (the editor's, the database's, each
// object's goodbye), then every link to them is dropped, so that none is
// left pointing at this database.
JdDbDatabase::~JdDbDatabase() {
    auto& m = *m_impl;
    ++g_notifyDepth;   // lists stay put while they are told
    jdEditor()->notify([this](JdEditorReactor* r) { r->databaseToBeDestroyed(this); });
    m.reactors.notify([this](JdDbDatabaseReactor* r) { r->databaseToBeDestroyed(this); });
    std::vector<uint32_t> watched;
    watched.reserve(m.objectReactors.size());
    for (const auto& entry : m.objectReactors) watched.push_back(entry.first);
    // Sorted so object reactors say goodbye in slot order, not hash order.
    std::sort(watched.begin(), watched.end());
    for (uint32_t slot : watched) {
        const JdDbObjectId id = m.idOf(slot);
        m.tellObject(slot, [id](JdDbObjectReactor* r) { r->goodbye(id); });
    }
    --g_notifyDepth;
    // Each object reactor forgets its link here, so its destructor does not call back into this
    // database.
    for (auto& entry : m.objectReactors)
        for (JdDbObjectReactor* r : entry.second->snapshot()) r->m_attached.erase(m.idOf(entry.first));
    m.objectReactors.clear();
    // removeReactor also takes this database out of each reactor's own list.
    for (JdDbDatabaseReactor* r : m.reactors.snapshot()) removeReactor(r);
    // The serial is unregistered last; names of this database resolve to nothing afterwards.
    std::lock_guard<std::mutex> lock(g_registryMutex);
    registry().erase(m.serial);
}

long JdDbDatabase::serial() const { return m_impl->serial; }
JdApDocument* JdDbDatabase::document() const { return m_impl->doc; }

JdDbObject* JdDbDatabase::object(JdDbObjectId id) const {
    // An id of another database gives null.
    return id.db == this ? m_impl->obj(id.slot) : nullptr;
}
JdDbObjectId JdDbDatabase::idOfHandle(uint64_t handle) const { return m_impl->idOf(m_impl->slotOfHandle(handle)); }

JdDbObjectId JdDbDatabase::idOfName(const jds_name name) {
    // name[0] is slot + 1 and name[1] is the serial, so {5, 3} is slot 4 of database 3. A first
    // value of 0 or less gives a null id.
    if (!name || name[0] <= 0) return {};
    JdDbDatabase* db;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        const auto it = registry().find(name[1]);
        if (it == registry().end()) return {};
        db = it->second;
    }
    const auto slot = static_cast<uint64_t>(name[0] - 1);
    // A slot past the end gives a null id. The slot of an erased leftover still resolves.
    if (slot >= db->m_impl->objects.size()) return {};
    return {db, static_cast<uint32_t>(slot)};
}

void JdDbDatabase::nameOf(JdDbObjectId id, jds_name name) const {
    // An unknown id gives the all-zero name.
    if (id.db != this || !m_impl->obj(id.slot)) { name[0] = name[1] = 0; return; }
    name[0] = static_cast<long>(id.slot) + 1;
    name[1] = m_impl->serial;
}

uint64_t JdDbDatabase::handseed() const { return m_impl->seed; }

int JdDbDatabase::makeObject(const JdDbTags& tags, JdDbObjectId* made) { return m_impl->make(tags, made); }
int JdDbDatabase::makeObjectIn(JdDbObjectId blockRecord, const JdDbTags& tags, JdDbObjectId* made) {
    return blockRecord.db == this ? m_impl->makeIn(blockRecord.slot, tags, made) : JdRejected;
}
int JdDbDatabase::modifyObject(JdDbObjectId id, const JdDbTags& tags) {
    return id.db == this ? m_impl->modify(id.slot, tags) : JdRejected;
}
int JdDbDatabase::eraseObject(JdDbObjectId id, bool erase) {
    return id.db == this ? m_impl->erase(id.slot, erase) : JdRejected;
}
JdDbUndoLog& JdDbDatabase::undoLog() { return *m_impl->undo; }

// Reverses one noted change. A made object goes (an entity or record is
// erased, any other object is only marked erased); sub-entities go with
// their parent; a modified object gets its earlier data back, its table's
// index following a rename.
void JdDbDatabase::undoNote(const JdDbUndoNote& note) {
    auto& m = *m_impl;
    if (note.kind == JdDbUndoNote::Other) {
        // Entry changes of dictionaries come back through their revert functions.
        if (note.revert) note.revert();
        return;
    }
    GenObject* o = m.obj(note.slot);
    if (!o) return;
    switch (note.kind) {
    case JdDbUndoNote::Other:
        return;
    case JdDbUndoNote::Made: {
        // A sub-entity's note is skipped, because undoing its parent erases it.
        if (o->parent != kNone) return;
        // Raised so that notify tells the removal as unappended.
        m.undoingMade = true;
        // Entities and records go through the normal erase paths; other objects only get the flag
        // and a notification.
        if (o->isEntity() || m.recordTable(*o) >= 0) {
            m.erase(note.slot, true);
        } else if (!o->isErased()) {
            JdDbObjectAccess::setErased(*o, true);
            m.notify(2, note.slot, true);
        }
        m.undoingMade = false;
        return;
    }
    case JdDbUndoNote::Erased:
    case JdDbUndoNote::Restored: {
        // The reverse of the note: an erasure is undone by a restore, and a restore by an erasure.
        const bool erase = note.kind == JdDbUndoNote::Restored;
        if (o->isEntity() && o->parent == kNone && !o->ownerId().isNull()) {
            m.erase(note.slot, erase);
        } else if (m.recordTable(*o) >= 0) {
            m.eraseRecord(note.slot, erase);
        } else {
            JdDbObjectAccess::setErased(*o, erase);
            for (uint32_t s : o->subs) JdDbObjectAccess::setErased(*m.obj(s), erase);
            m.notify(2, note.slot, erase);
        }
        return;
    }
    case JdDbUndoNote::Modified: {
        if (!note.before) return;
        const int table = m.recordTable(*o);
        // The current name is read before the old data comes back, so the index can follow the
        // rename.
        const std::wstring oldName = o->text(2);
        o->body() = note.before->body;
        JdDbObjectAccess::xdata(*o) = note.before->xdata;
        if (table >= 0 && !o->isErased()) {
            const std::wstring newName = o->text(2);
            if (foldKey(oldName) != foldKey(newName)) {
                m.tables[table].byName.erase(foldKey(oldName));
                m.tables[table].byName[foldKey(newName)] = note.slot;
            }
        }
        // The change is told as a modification being undone.
        m.undoingModify = true;
        m.notify(1, note.slot);
        m.undoingModify = false;
        return;
    }
    }
}

const std::wstring& JdDbDatabase::pendingName() const { return m_impl->pendingName; }
bool JdDbDatabase::sequenceInProgress() const { return m_impl->complexActive || m_impl->blockActive; }
void JdDbDatabase::abandonSequence() { m_impl->dropSequences(); }

void JdDbDatabase::addReactor(JdDbDatabaseReactor* r) {
    // A reactor added twice is recorded once. The reactor keeps the databases it watches so that
    // its destructor can leave them.
    if (m_impl->reactors.add(r)) r->m_databases.push_back(this);
}
void JdDbDatabase::removeReactor(JdDbDatabaseReactor* r) {
    if (!m_impl->reactors.remove(r)) return;
    auto& dbs = r->m_databases;
    dbs.erase(std::remove(dbs.begin(), dbs.end(), this), dbs.end());
}

int JdDbDatabase::addObjectReactor(JdDbObjectId id, JdDbObjectReactor* r) {
    if (!r || id.db != this || !m_impl->obj(id.slot)) return JdError;
    auto& list = m_impl->objectReactors[id.slot];
    if (!list) list = std::make_unique<JdReactorList<JdDbObjectReactor>>();
    // A reactor already on the list is not added again, but the call still succeeds.
    if (list->add(r)) r->m_attached.insert(id);
    return JdNormal;
}

int JdDbDatabase::removeObjectReactor(JdDbObjectId id, JdDbObjectReactor* r) {
    if (id.db != this) return JdError;
    auto& map = m_impl->objectReactors;
    const auto it = map.find(id.slot);
    if (it == map.end() || !it->second->remove(r)) return JdError;
    r->m_attached.erase(id);
    // A list being notified must stay; an empty one goes once none is.
    if (it->second->empty() && g_notifyDepth == 0) map.erase(it);
    return JdNormal;
}

std::vector<JdDbObjectReactor*> JdDbDatabase::objectReactors(JdDbObjectId id) const {
    if (id.db != this) return {};
    const auto it = m_impl->objectReactors.find(id.slot);
    return it == m_impl->objectReactors.end() ? std::vector<JdDbObjectReactor*>{} : it->second->snapshot();
}

void JdDbDatabase::notifyCopied(JdDbObjectId source, JdDbObjectId copy) {
    if (source.db != this || !m_impl->obj(source.slot)) return;
    // Raised so that lists stay in place while they are told.
    ++g_notifyDepth;
    m_impl->tellObject(source.slot, [&](JdDbObjectReactor* r) { r->copied(source, copy); });
    --g_notifyDepth;
}

JdDbDatabaseReactor::~JdDbDatabaseReactor() {
    // Copied first, because removeReactor edits m_databases.
    const auto dbs = m_databases;
    for (JdDbDatabase* db : dbs) db->removeReactor(this);
}

JdDbObjectReactor::~JdDbObjectReactor() {
    // Copied first, because removeObjectReactor edits m_attached.
    const auto ids = std::vector<JdDbObjectId>(m_attached.begin(), m_attached.end());
    for (const JdDbObjectId& id : ids) id.db->removeObjectReactor(id, this);
}

// The walk starts at position 0 of the first walk block, model space.
JdDbObjectId JdDbDatabase::firstEntity() const { return m_impl->idOf(m_impl->firstLiveFrom(0, 0)); }
JdDbObjectId JdDbDatabase::nextEntity(JdDbObjectId id) const {
    return id.db == this ? m_impl->idOf(m_impl->next(id.slot)) : JdDbObjectId{};
}
JdDbObjectId JdDbDatabase::lastEntity() const { return m_impl->idOf(m_impl->last()); }

std::vector<JdDbObjectId> JdDbDatabase::subEntities(JdDbObjectId parent) const {
    std::vector<JdDbObjectId> out;
    if (const GenObject* p = parent.db == this ? m_impl->obj(parent.slot) : nullptr)
        for (uint32_t s : p->subs) out.push_back(m_impl->idOf(s));
    return out;
}

JdDbObjectId JdDbDatabase::blockBegin(JdDbObjectId block) const {
    const GenObject* b = block.db == this ? m_impl->obj(block.slot) : nullptr;
    if (!b || b->dxfName() != L"BLOCK_RECORD") return {};
    return m_impl->idOf(b->box().blockBegin);
}

std::vector<JdDbObjectId> JdDbDatabase::blockEntities(JdDbObjectId block) const {
    std::vector<JdDbObjectId> out;
    const GenObject* b = block.db == this ? m_impl->obj(block.slot) : nullptr;
    if (!b || b->dxfName() != L"BLOCK_RECORD") return out;
    // live.next(p) gives the first live position at or after p, so erased entities are left out.
    for (size_t p = b->box().live.next(0); p != JdDbLiveSet::npos && p < b->box().order.size(); p = b->box().live.next(p + 1))
        out.push_back(m_impl->idOf(b->box().order[p]));
    return out;
}

bool JdDbDatabase::isTableName(const std::wstring& table) { return tableIndex(table) >= 0; }

JdDbObjectId JdDbDatabase::tableRecord(const std::wstring& table, const std::wstring& name) const {
    const int t = tableIndex(table);
    if (t < 0) return {};
    const auto it = m_impl->tables[t].byName.find(foldKey(name));
    return it == m_impl->tables[t].byName.end() ? JdDbObjectId{} : m_impl->idOf(it->second);
}

JdDbObjectId JdDbDatabase::table(const std::wstring& table) const {
    const int t = tableIndex(table);
    return t < 0 ? JdDbObjectId{} : m_impl->idOf(m_impl->tables[t].slot);
}

std::vector<JdDbObjectId> JdDbDatabase::tableRecords(const std::wstring& table) const {
    std::vector<JdDbObjectId> out;
    const int t = tableIndex(table);
    if (t < 0) return out;
    // Erased records are left out, and the rest come in insertion order.
    for (uint32_t s : m_impl->tables[t].records)
        if (!m_impl->obj(s)->isErased()) out.push_back(m_impl->idOf(s));
    return out;
}

JdDbObjectId JdDbDatabase::namedObjectsDictionary() const { return m_impl->idOf(m_impl->nod); }
JdDbObjectId JdDbDatabase::modelSpace() const { return m_impl->idOf(m_impl->modelSpace); }
JdDbObjectId JdDbDatabase::paperSpace() const { return m_impl->idOf(m_impl->paperSpace); }

namespace {
GenObject* dictOf(const JdDbDatabase* db, JdDbObjectId id) {
    auto* o = static_cast<GenObject*>(db->object(id));
    // Erased dictionaries and objects of other types count as no dictionary.
    return o && o->dxfName() == L"DICTIONARY" && !o->isErased() ? o : nullptr;
}
}  // namespace

JdDbObjectId JdDbDatabase::dictionaryEntry(JdDbObjectId dict, const std::wstring& key) const {
    const GenObject* d = dictOf(this, dict);
    if (!d) return {};
    const auto it = d->box().entryIndex.find(foldKey(key));
    if (it == d->box().entryIndex.end() || !d->box().entries[it->second].alive) return {};
    // A live entry whose handle no longer names an object gives a null id.
    return m_impl->idOf(m_impl->slotOfHandle(d->box().entries[it->second].handle));
}

std::vector<std::pair<std::wstring, JdDbObjectId>> JdDbDatabase::dictionaryEntries(JdDbObjectId dict) const {
    std::vector<std::pair<std::wstring, JdDbObjectId>> out;
    if (const GenObject* d = dictOf(this, dict))
        for (const auto& e : d->box().entries)
            if (e.alive) out.emplace_back(e.key, m_impl->idOf(m_impl->slotOfHandle(e.handle)));
    return out;
}

int JdDbDatabase::dictionaryAdd(JdDbObjectId dict, const std::wstring& key, JdDbObjectId objId) {
    GenObject* d = dictOf(this, dict);
    JdDbObject* o = object(objId);
    // Entities, empty keys and a dictionary entered in itself are refused.
    if (!d || !o || o->isEntity() || key.empty() || o == d) return JdRejected;
    if (!m_impl->mayChange(dict.slot)) return JdRejected;
    if (dictionaryEntry(dict, key) != JdDbObjectId{}) return JdRejected;
    // An object belongs to one dictionary at a time.
    if (!o->ownerId().isNull() && o->ownerId() != dict) return JdRejected;
    m_impl->dictSet(dict.slot, key, o->handle());
    JdDbObjectAccess::setOwner(*o, dict);
    // A new layout's block joins the entity walk.
    if (o->dxfName() == L"LAYOUT") m_impl->joinLayoutsToWalk();
    // Undo removes the entry again.
    noteDictionaryUndo([this, dict, key] { dictionaryRemove(dict, key); });
    m_impl->notify(1, dict.slot);
    return JdNormal;
}

int JdDbDatabase::dictionaryRemove(JdDbObjectId dict, const std::wstring& key) {
    GenObject* d = dictOf(this, dict);
    if (!d || !m_impl->mayChange(dict.slot)) return JdRejected;
    const auto it = d->box().entryIndex.find(foldKey(key));
    if (it == d->box().entryIndex.end() || !d->box().entries[it->second].alive) return JdRejected;
    auto& e = d->box().entries[it->second];
    const JdDbObjectId entry = m_impl->idOf(m_impl->slotOfHandle(e.handle));
    if (JdDbObject* o = object(entry)) JdDbObjectAccess::setOwner(*o, {});
    // The revert adds the entry back under its stored spelling.
    noteDictionaryUndo([this, dict, key = e.key, entry] { dictionaryAdd(dict, key, entry); });
    e.alive = false;
    d->box().entryIndex.erase(it);
    --d->box().liveEntries;
    // Compact once most entries are dead (positions of DICTNEXT restart).
    if (d->box().entries.size() > 16 && d->box().liveEntries * 2 < d->box().entries.size()) {
        // With 20 entries of which 9 are alive, 18 < 20, so the 9 are kept, the index is rebuilt
        // and the cursor reset.
        std::vector<GenObject::Entry> kept;
        for (auto& x : d->box().entries)
            if (x.alive) kept.push_back(std::move(x));
        d->box().entries = std::move(kept);
        d->box().entryIndex.clear();
        for (size_t i = 0; i < d->box().entries.size(); ++i) d->box().entryIndex[foldKey(d->box().entries[i].key)] = i;
        d->box().cursor = 0;
    }
    m_impl->notify(1, dict.slot);
    return JdNormal;
}

int JdDbDatabase::dictionaryRename(JdDbObjectId dict, const std::wstring& oldKey, const std::wstring& newKey) {
    GenObject* d = dictOf(this, dict);
    if (!d || newKey.empty() || !m_impl->mayChange(dict.slot)) return JdRejected;
    const auto it = d->box().entryIndex.find(foldKey(oldKey));
    if (it == d->box().entryIndex.end() || !d->box().entries[it->second].alive) return JdRejected;
    const std::wstring nk = foldKey(newKey);
    // The same key in another case is a plain respelling; any other live key blocks the rename.
    if (nk != it->first && d->box().entryIndex.count(nk)) return JdRejected;
    const size_t idx = it->second;
    d->box().entryIndex.erase(it);
    d->box().entryIndex[nk] = idx;
    // Undo renames back to the spelling held before.
    noteDictionaryUndo([this, dict, oldName = d->box().entries[idx].key, newKey] {
        dictionaryRename(dict, newKey, oldName);
    });
    d->box().entries[idx].key = newKey;
    m_impl->notify(1, dict.slot);
    return JdNormal;
}

// A dictionary's entries live apart from its data, so the undo log is told
// how to put an entry change back.
void JdDbDatabase::noteDictionaryUndo(std::function<void()> revert) {
    if (m_impl->loading || !m_impl->undo || !m_impl->undo->recording()) return;
    m_impl->undo->note({JdDbUndoNote::Other, 0, nullptr, std::move(revert)});
}

JdDbObjectId JdDbDatabase::extensionDictionary(JdDbObjectId id, bool create) {
    GenObject* o = id.db == this ? m_impl->obj(id.slot) : nullptr;
    if (!o || o->isErased()) return {};
    // An existing extension dictionary is returned whether or not create is set.
    if (const uint32_t d = o->extensionDictionary() ? m_impl->slotOfHandle(o->extensionDictionary()) : kNone; d != kNone)
        return m_impl->idOf(d);
    if (!create || !m_impl->mayChange(id.slot)) return {};
    // A new one is hard-owned by the object. It is told as made, and the object as modified.
    const uint32_t d = m_impl->addDictionary(id.slot, true);
    o = m_impl->obj(id.slot);
    JdDbObjectAccess::setExtDict(*o, m_impl->obj(d)->handle());
    m_impl->notify(0, d);
    m_impl->notify(1, id.slot);
    return m_impl->idOf(d);
}

std::vector<std::wstring> JdDbDatabase::layoutNames() const {
    std::vector<std::wstring> out;
    for (const auto& [name, block] : m_impl->layoutBlocks())
        if (foldKey(name) != L"model") out.push_back(name);
    return out;
}

JdDbObjectId JdDbDatabase::layoutBlock(const std::wstring& name) const {
    // Model, in any case, maps to model space even without a layout entry.
    if (foldKey(name) == L"model") return modelSpace();
    for (const auto& [layout, block] : m_impl->layoutBlocks())
        if (foldKey(layout) == foldKey(name) && block != kNone) return m_impl->idOf(block);
    return {};
}

std::wstring JdDbDatabase::layoutName(const std::wstring& name) const {
    if (foldKey(name) == L"model") return L"Model";
    for (const auto& [layout, block] : m_impl->layoutBlocks())
        if (foldKey(layout) == foldKey(name)) return layout;
    return {};
}

std::wstring JdDbDatabase::layoutOfBlock(JdDbObjectId block) const {
    if (block.db != this) return {};
    for (const auto& [layout, slot] : m_impl->layoutBlocks())
        if (slot == block.slot) return layout;
    return {};
}

int JdDbDatabase::registerApp(const std::wstring& name) {
    // Invalid or existing names give JdError, as does deep reactor nesting.
    if (!JdDbDatabaseImpl::jddbSNValidName(name) || m_impl->appRegistered(name)) return JdError;
    if (g_notifyDepth >= kMaxNotifyDepth) return JdError;
    // Table 6 is APPID.
    const uint32_t slot = m_impl->addRecord(6, {JdDbTag::str(0, L"APPID"), JdDbTag::str(2, name)});
    m_impl->notify(0, slot);
    return JdNormal;
}

JdDbObjectId JdDbDatabase::tableRecordAt(const std::wstring& table, size_t index) const {
    const int t = tableIndex(table);
    if (t < 0 || index >= m_impl->tables[t].records.size()) return {};
    return m_impl->idOf(m_impl->tables[t].records[index]);
}

size_t JdDbDatabase::tableRecordIndex(JdDbObjectId record) const {
    const GenObject* o = record.db == this ? m_impl->obj(record.slot) : nullptr;
    // An unknown record gives size_t(-1).
    return o ? o->position : static_cast<size_t>(-1);
}

// index is both start and result: it ends just past the entry returned, or at the end.
JdDbObjectId JdDbDatabase::dictionaryEntryAt(JdDbObjectId dict, size_t& index) const {
    const GenObject* d = dictOf(this, dict);
    if (!d) return {};
    for (; index < d->box().entries.size(); ++index) {
        if (!d->box().entries[index].alive) continue;
        const uint32_t s = m_impl->slotOfHandle(d->box().entries[index].handle);
        if (s == kNone) continue;
        ++index;
        return m_impl->idOf(s);
    }
    return {};
}

size_t JdDbDatabase::dictionaryEntryIndex(JdDbObjectId dict, const std::wstring& key) const {
    const GenObject* d = dictOf(this, dict);
    if (!d) return static_cast<size_t>(-1);
    const auto it = d->box().entryIndex.find(foldKey(key));
    return it == d->box().entryIndex.end() ? static_cast<size_t>(-1) : it->second;
}

size_t& JdDbDatabase::tableCursor(const std::wstring& table) {
    // Unknown tables share one dummy cursor, reset to 0 at each call.
    static size_t none = 0;
    const int t = tableIndex(table);
    return t < 0 ? (none = 0) : m_impl->tables[t].cursor;
}

size_t& JdDbDatabase::dictionaryCursor(JdDbObjectId dict) {
    static size_t none = 0;
    GenObject* d = dictOf(this, dict);
    return d ? d->box().cursor : (none = 0);
}

std::vector<JdDbObjectId> JdDbDatabase::allObjects() const {
    std::vector<JdDbObjectId> out;
    out.reserve(m_impl->objects.size());
    // Every slot is listed, erased leftovers included.
    for (uint32_t s = 0; s < m_impl->objects.size(); ++s) out.push_back(m_impl->idOf(s));
    return out;
}

JdDbObjectId JdDbDatabase::blockEnd(JdDbObjectId blockRecord) const {
    const GenObject* b = blockRecord.db == this ? m_impl->obj(blockRecord.slot) : nullptr;
    if (!b || b->dxfName() != L"BLOCK_RECORD") return {};
    return m_impl->idOf(b->box().blockEnd);
}

// --- loading ----------------------------------------------------------------------

void JdDbDatabase::beginLoad() {
    auto& m = *m_impl;
    // Names given out before stay refused: the old objects keep their slots
    // as erased, ownerless leftovers.
    for (auto& o : m.objects) {
        JdDbObjectAccess::setErased(*o, true);
        JdDbObjectAccess::setOwner(*o, {});
        o->dropBox();
    }
    // Old handles are forgotten, so the file's handles can be taken again.
    m.byHandle.clear();
    for (auto& t : m.tables) t = JdDbDatabaseImpl::Table{};
    m.nod = m.modelSpace = m.paperSpace = kNone;
    m.walkBlocks.clear();
    m.dropSequences();
    m.fileOrder.clear();
    m.maxHandle = 0;
    m.loading = true;
    // The undo log starts empty for the loaded drawing.
    if (m.undo) m.undo->clear();
}

int JdDbDatabase::loadObject(const JdDbTags& tags) {
    auto& m = *m_impl;
    // Works only between beginLoad and endLoad, and only for data starting with a 0 group.
    if (!m.loading || tags.empty() || tags.front().code != 0) return JdRejected;
    const std::wstring type = tags.front().text;
    auto o = m.create(type, &tags);
    Body body;
    Header header;
    if (!o->parse(tags, ApplyMode::Load, body, header)) return JdRejected;
    o->body() = std::move(body);
    JdDbObjectAccess::xdata(*o) = std::move(header.xdata);
    JdDbObjectAccess::reactors(*o) = header.reactors;
    JdDbObjectAccess::setExtDict(*o, header.extDict);
    // A handle already taken is dropped, and the object gets a new one from the seed.
    if (header.handle && m.byHandle.count(header.handle)) header.handle = 0;   // duplicate: a new handle
    const uint32_t slot = m.adopt(std::move(o), header.handle ? header.handle : m.seed++);
    // Owners are linked at the end (they may come later in the file).
    m.objects[slot]->position = header.ownerGiven ? static_cast<size_t>(header.owner) : 0;
    m.fileOrder.push_back(slot);
    return JdNormal;
}

int JdDbDatabase::endLoad(uint64_t seed) {
    auto& m = *m_impl;
    // Handles given during endLoad start past every handle from the file.
    m.seed = std::max(m.seed, m.maxHandle + 1);
    const uint64_t ownerOf0 = 0;
    (void)ownerOf0;
    std::vector<uint32_t> order = std::move(m.fileOrder);
    std::vector<uint64_t> owners(order.size());
    // The owner handles are moved out of position, which is reset for its real use.
    for (size_t i = 0; i < order.size(); ++i) owners[i] = m.objects[order[i]]->position, m.objects[order[i]]->position = 0;
    // Tables and records first, so that names resolve.
    for (size_t i = 0; i < order.size(); ++i) {
        // The first TABLE naming each table claims it; later duplicates stay unused.
        GenObject* o = m.obj(order[i]);
        if (o->dxfName() == L"TABLE") {
            std::wstring name;
            for (const auto& t : o->body().extras) if (t.code == 2) { name = t.text; break; }
            const int t = tableIndex(name);
            if (t >= 0 && m.tables[t].slot == kNone) m.tables[t].slot = order[i];
        }
    }
    // Tables the file lacks are made ownerless.
    for (size_t i = 0; i < kTableCount; ++i)
        if (m.tables[i].slot == kNone)
            m.tables[i].slot = m.addRaw(L"TABLE", {JdDbTag::str(2, kTableNames[i]), JdDbTag::str(100, L"AcDbSymbolTable"),
                                                   JdDbTag::integ(70, 0, JdRbSlot::Short)}, kNone);
    for (size_t i = 0; i < order.size(); ++i) {
        GenObject* o = m.obj(order[i]);
        const int t = o->isEntity() ? -1 : tableIndex(o->dxfName());
        // Records are filed by name in file order. BLOCK entities and unmodelled objects are
        // passed over, and of two records with one name the first wins.
        if (t < 0 || o->dxfName() == L"BLOCK" || !o->isModelled()) continue;
        const std::wstring name = o->text(2);
        if (name.empty() || m.tables[t].byName.count(foldKey(name))) continue;
        o->position = m.tables[t].records.size();
        m.tables[t].records.push_back(order[i]);
        m.tables[t].byName[foldKey(name)] = order[i];
        if (m.tables[t].slot != kNone) JdDbObjectAccess::setOwner(*o, m.idOf(m.tables[t].slot));
    }
    auto blockRecord = [&](const std::wstring& name) {
        const auto it = m.tables[8].byName.find(foldKey(name));
        return it == m.tables[8].byName.end() ? kNone : it->second;
    };
    // Files without block records: BLOCK names its block; make the record.
    // The two spaces exist before any entity is placed.
    if (blockRecord(L"*Model_Space") == kNone) m.addBlockRecord(L"*Model_Space", kNone);
    if (blockRecord(L"*Paper_Space") == kNone) m.addBlockRecord(L"*Paper_Space", kNone);
    uint32_t currentBlock = kNone;
    uint32_t currentParent = kNone;
    // The second pass places everything else in file order, following BLOCK ... ENDBLK and complex
    // entities.
    for (size_t i = 0; i < order.size(); ++i) {
        const uint32_t slot = order[i];
        GenObject* o = m.obj(slot);
        const std::wstring& type = o->dxfName();
        if (type == L"TABLE" || (!o->isEntity() && tableIndex(type) >= 0)) continue;
        uint32_t owner = m.slotOfHandle(owners[i]);
        // A zero owner handle means no owner.
        if (owners[i] == 0) owner = kNone;
        if (type == L"BLOCK") {
            std::wstring name = o->text(2);
            // $MODEL_SPACE and $PAPER_SPACE, in any case, are taken as the two spaces.
            if (foldKey(name) == L"$model_space") name = L"*Model_Space";
            if (foldKey(name) == L"$paper_space") name = L"*Paper_Space";
            // A BLOCK owned by a block record belongs to it. Otherwise its name finds the record,
            // and one is made when none does.
            uint32_t rec = owner != kNone && m.obj(owner)->dxfName() == L"BLOCK_RECORD" ? owner : blockRecord(name);
            if (rec == kNone) {
                auto r = m.create(L"BLOCK_RECORD");
                r->setField(JdDbTag::str(2, name));
                rec = m.adopt(std::move(r));
                m.obj(rec)->position = m.tables[8].records.size();
                m.tables[8].records.push_back(rec);
                m.tables[8].byName[foldKey(name)] = rec;
                if (m.tables[8].slot != kNone) JdDbObjectAccess::setOwner(*m.obj(rec), m.idOf(m.tables[8].slot));
            }
            // Entities that follow without a block-record owner go to this block until ENDBLK.
            currentBlock = rec;
            m.attach(slot, rec);
            continue;
        }
        if (type == L"ENDBLK") {
            if (currentBlock != kNone) m.attach(slot, currentBlock);
            currentBlock = kNone;
            continue;
        }
        if (o->isEntity()) {
            // Sub-entities attach to the last POLYLINE or attribute-bearing INSERT, and SEQEND
            // closes it.
            if (type == L"VERTEX" || type == L"ATTRIB" || type == L"SEQEND") {
                if (currentParent == kNone) continue;   // a stray sub-entity is left out
                GenObject* p = m.obj(currentParent);
                o->parent = currentParent;
                o->position = p->subs.size();
                p->subs.push_back(slot);
                JdDbObjectAccess::setOwner(*o, m.idOf(currentParent));
                if (type == L"SEQEND") currentParent = kNone;
                continue;
            }
            // An entity without a block-record owner goes to the open block or, outside one, to a
            // space chosen by its 67.
            if (owner == kNone || m.obj(owner)->dxfName() != L"BLOCK_RECORD") {
                owner = currentBlock != kNone ? currentBlock
                                              : blockRecord(o->integer(67) == 1 ? L"*Paper_Space" : L"*Model_Space");
            }
            if (owner != kNone) m.attach(slot, owner);
            // A POLYLINE, or an INSERT with 66 = 1, takes the sub-entities that follow.
            currentParent = (type == L"POLYLINE" || (type == L"INSERT" && o->integer(66) == 1)) ? slot : kNone;
            continue;
        }
        if (owner != kNone) JdDbObjectAccess::setOwner(*o, m.idOf(owner));
        // Dictionary pairs become entries here, as in make; pairs whose handle does not parse are
        // dropped.
        if (type == L"DICTIONARY") {
            JdDbTags keep;
            const JdDbTags ex = o->body().extras;
            for (size_t k = 0; k < ex.size(); ++k) {
                if (ex[k].code == 3 && k + 1 < ex.size() && (ex[k + 1].code == 350 || ex[k + 1].code == 360)) {
                    uint64_t h = 0;
                    if (jddbParseHandle(ex[k + 1].text.c_str(), h)) m.dictSet(slot, ex[k].text, h);
                    ++k;
                } else {
                    keep.push_back(ex[k]);
                }
            }
            o->body().extras = std::move(keep);
            // The first ownerless dictionary becomes the named-objects dictionary.
            if (owner == kNone && m.nod == kNone) m.nod = slot;
        }
    }
    // Whatever a drawing must have and the file lacked.
    auto need = [&](int t, const wchar_t* type, const wchar_t* name) {
        if (!m.hasRecord(t, name)) m.addRecord(t, {JdDbTag::str(0, type), JdDbTag::str(2, name)});
    };
    need(2, L"LAYER", L"0");
    need(1, L"LTYPE", L"ByBlock");
    need(1, L"LTYPE", L"ByLayer");
    need(1, L"LTYPE", L"Continuous");
    need(3, L"STYLE", L"Standard");
    need(7, L"DIMSTYLE", L"Standard");
    need(0, L"VPORT", L"*Active");
    need(6, L"APPID", L"ACAD");
    m.modelSpace = blockRecord(L"*Model_Space");
    if (m.modelSpace == kNone) m.modelSpace = m.addBlockRecord(L"*Model_Space", kNone);
    m.paperSpace = blockRecord(L"*Paper_Space");
    if (m.paperSpace == kNone) m.paperSpace = m.addBlockRecord(L"*Paper_Space", kNone);
    if (m.nod == kNone) m.nod = m.addDictionary(kNone);
    // An ACAD_ key whose handle names nothing gets a new dictionary.
    auto ensureDict = [&](const wchar_t* key) {
        GenObject* n = m.obj(m.nod);
        const auto it = n->box().entryIndex.find(foldKey(key));
        if (it != n->box().entryIndex.end() && m.slotOfHandle(n->box().entries[it->second].handle) != kNone)
            return m.slotOfHandle(n->box().entries[it->second].handle);
        const uint32_t d = m.addDictionary(m.nod);
        m.dictSet(m.nod, key, m.obj(d)->handle());
        return d;
    };
    ensureDict(L"ACAD_GROUP");
    const uint32_t layouts = ensureDict(L"ACAD_LAYOUT");
    // A drawing with no layouts gets the default two.
    if (m.layoutBlocks().empty()) {
        m.addLayout(layouts, L"Model", 0, m.modelSpace);
        m.addLayout(layouts, L"Layout1", 1, m.paperSpace);
    }
    // The walk is rebuilt: the spaces first, then every layout block.
    m.walkBlocks = {m.modelSpace, m.paperSpace};
    m.joinLayoutsToWalk();
    // The seed is the largest of its value, one past the highest handle, and the file's own seed:
    // maxHandle 0x2A0 with file seed 0x100 gives 0x2A1.
    m.seed = std::max({m.seed, m.maxHandle + 1, seed});
    m.loading = false;
    return JdNormal;
}

// --- the document's database --------------------------------------------------------

JdDbDatabase* JdApDocument::database() {
    // Made at first use.
    if (!m_database) m_database = new JdDbDatabase(this);
    return m_database;
}

void JdApDocument::setDatabase(JdDbDatabase* db) {
    // Deleting the old database tells its reactors and unregisters it.
    delete m_database;
    m_database = db;
}

JdDbDatabase* jddbWorkingDatabase() {
    JdApDocument* doc = jdDocManager()->curDocument();
    return doc ? doc->database() : nullptr;
}
