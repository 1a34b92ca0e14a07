// The layer-state manager: named layer states kept as XRECORDs in the
// "ACAD_LAYERSTATES" dictionary of the LAYER table's extension dictionary,
// exported to and imported from small DXF-tag files (see jddblayerstates.h).
#include "jddblayerstates.h"

#include <cstdlib>
#include <unordered_map>

#include "jddxf.h"
#include "jdedit.h"
#include "jddbobject.h"

using jddb::foldKey;

namespace {

// Key of the states dictionary inside the LAYER table's extension dictionary; statesDictionary
// looks it up there and makes it under this name when asked to create it.
const wchar_t kStatesKey[] = L"ACAD_LAYERSTATES";
// Key of the XRECORD, beside the states dictionary in the same extension dictionary, whose group 1
// holds the name of the state restored last; restoreLayerState writes it, and
// getLastRestoredLayerState and renameLayerState read it.
const wchar_t kLastKey[] = L"RAVN_LASTLAYERSTATE";
// Group 0 text that marks a state record in an exported file; importLayerState skips records whose
// first group differs.
const wchar_t kFileRecord[] = L"LAYERSTATE";

// Every integer group here is built through this helper, which takes the tag slot from the group
// code.
JdDbTag intTag(int code, int64_t v) { return JdDbTag::integ(code, v, jdutRbSlot(code)); }

// Layer-table flags (group 70) a state carries.
constexpr int kLayerFrozen = 1;
// These group 70 bits are mapped to the state's own flag bits in layerOf and back in
// restoreLayerState; other group 70 bits are written back unchanged on restore.
constexpr int kLayerNewViewportFrozen = 2;
constexpr int kLayerLocked = 4;

// The groups of a state after the XRECORD's own, in file order.
void stateTags(const JdDbLayerState& s, JdDbTags& out) {
    // Order matters: parseState attaches groups 90, 62, 6 and 370 to the layer named by the last
    // group 8, so each layer's name must come before its properties.
    out.push_back(intTag(91, s.mask));
    out.push_back(JdDbTag::str(301, s.description));
    out.push_back(intTag(290, s.viewport ? 1 : 0));
    out.push_back(JdDbTag::str(302, s.currentLayer));
    for (const JdDbLayerStateLayer& l : s.layers) {
        out.push_back(JdDbTag::str(8, l.name));
        out.push_back(intTag(90, l.flags));
        out.push_back(intTag(62, l.color));
        out.push_back(JdDbTag::str(6, l.linetype));
        out.push_back(intTag(370, l.lineweight));
    }
}

// Reads the groups of a state (of an XRECORD or an exported record); other
// groups are skipped. False when the data has no mask (not a state).
bool parseState(const JdDbTags& tags, JdDbLayerState& s) {
    // A state without group 91 is refused, so an XRECORD or file record of another kind is not
    // taken for a state.
    bool haveMask = false;
    // Reset right after each push_back, so no pointer into the vector outlives a reallocation.
    JdDbLayerStateLayer* layer = nullptr;
    for (const JdDbTag& t : tags) {
        switch (t.code) {
        // Group 1 is written only in exported records; readLayerState replaces the name with the
        // dictionary key anyway.
        case 1: s.name = t.text; break;
        case 91: s.mask = static_cast<int>(t.integer); haveMask = true; break;
        case 301: s.description = t.text; break;
        case 290: s.viewport = t.integer != 0; break;
        case 302: s.currentLayer = t.text; break;
        case 8:
            // An empty layer name closes the current layer, so its following property groups are
            // dropped until the next named layer.
            if (t.text.empty()) { layer = nullptr; break; }
            s.layers.push_back(JdDbLayerStateLayer{});
            layer = &s.layers.back();
            layer->name = t.text;
            break;
        case 90: if (layer) layer->flags = static_cast<int>(t.integer); break;
        // The colour is kept without sign because stateTags writes it unsigned and records off in
        // group 90 instead.
        case 62: if (layer) layer->color = std::abs(static_cast<int>(t.integer)); break;
        case 6: if (layer) layer->linetype = t.text; break;
        case 370: if (layer) layer->lineweight = static_cast<int>(t.integer); break;
        default: break;
        }
    }
    return haveMask;
}

// A state name must be usable as a dictionary key and in a file record.
bool validName(const std::wstring& name) {
    // Names of 1 to 255 characters with no character below 32 pass: L"Plot" is accepted, while L""
    // and a name holding a tab are refused.
    if (name.empty() || name.size() > 255) return false;
    for (wchar_t c : name)
        if (c < 32) return false;
    return true;
}

inline const JdDbTag* findTag(const JdDbTags& tags, int code) { return jddbtags::find(tags, code); }

// The layer record's properties as a state records them.
JdDbLayerStateLayer layerOf(const JdDbTags& tags) {
    JdDbLayerStateLayer l;
    // Groups 70 and 290 are only gathered during the walk and turned into flags afterwards, so the
    // order of the record's groups does not matter.
    int flags70 = 0;
    bool plot = true;
    for (const JdDbTag& t : tags) {
        switch (t.code) {
        case 2: l.name = t.text; break;
        case 70: flags70 = static_cast<int>(t.integer); break;
        case 62:
            l.color = std::abs(static_cast<int>(t.integer));
            // A negative colour in a layer record means the layer is off: -3 gives colour 3 with
            // kJdLsLayerOff set.
            if (t.integer < 0) l.flags |= kJdLsLayerOff;
            break;
        case 6: l.linetype = t.text; break;
        // Plot starts true, so a record without group 290 counts as plottable.
        case 290: plot = t.integer != 0; break;
        case 370: l.lineweight = static_cast<int>(t.integer); break;
        default: break;
        }
    }
    if (flags70 & kLayerFrozen) l.flags |= kJdLsLayerFrozen;
    if (flags70 & kLayerNewViewportFrozen) l.flags |= kJdLsLayerNewViewportFrozen;
    if (flags70 & kLayerLocked) l.flags |= kJdLsLayerLocked;
    if (!plot) l.flags |= kJdLsLayerNoPlot;
    // A colour of 0 becomes 7.
    if (l.color == 0) l.color = 7;
    return l;
}

// The current layer of the database's document, when it is the working one.
std::wstring currentLayerOf(JdDbDatabase* db) {
    // Only the working database's CLAYER can be queried, so any other database yields an empty
    // name.
    if (db != jddbWorkingDatabase()) return std::wstring();
    // The result buffer is released after the query whatever the query returned.
    resbuf* rb = jdutNewRb(JdRtNone);
    std::wstring name;
    if (jdedGetVar(L"CLAYER", rb) == JdNormal && rb->restype == JdRtString && rb->resval.rstring)
        name = rb->resval.rstring;
    jdutRelRb(rb);
    return name;
}

// Whether two values of the properties in `mask` agree.
bool sameProperties(const JdDbLayerStateLayer& a, const JdDbLayerStateLayer& b, int mask) {
    // A property outside the mask always agrees; inside it the flag bit must match in both. With
    // mask kJdLsColor only, colours 1 and 2 disagree, while an off layer and an on layer of equal
    // colour agree.
    auto bit = [&](int maskBit, int flag) { return !(mask & maskBit) || (a.flags & flag) == (b.flags & flag); };
    return bit(kJdLsOnOff, kJdLsLayerOff) && bit(kJdLsFrozen, kJdLsLayerFrozen) && bit(kJdLsLocked, kJdLsLayerLocked) &&
           bit(kJdLsPlot, kJdLsLayerNoPlot) && bit(kJdLsNewViewportFrozen, kJdLsLayerNewViewportFrozen) &&
           (!(mask & kJdLsColor) || a.color == b.color) &&
           (!(mask & kJdLsLinetype) || foldKey(a.linetype) == foldKey(b.linetype)) &&
           (!(mask & kJdLsLineweight) || a.lineweight == b.lineweight);
}

}  // namespace

JdDbLayerStateManager JdDbDatabase::getLayerStateManager() { return JdDbLayerStateManager(this); }

JdDbObjectId JdDbLayerStateManager::statesDictionary(bool create) const {
    // A manager without a database finds no dictionary, so every method that starts here fails.
    if (!m_db) return {};
    const JdDbObjectId ext = m_db->extensionDictionary(m_db->table(L"LAYER"), create);
    if (ext.isNull()) return {};
    const JdDbObjectId dict = m_db->dictionaryEntry(ext, kStatesKey);
    // An existing dictionary is returned as is; a missing one is made only when create is set,
    // otherwise the null id is returned.
    if (!dict.isNull() || !create) return dict;
    JdDbObjectId made;
    if (m_db->makeObject({JdDbTag::str(0, L"DICTIONARY")}, &made) != JdNormal) return {};
    if (m_db->dictionaryAdd(ext, kStatesKey, made) != JdNormal) {
        // The new dictionary is erased again when it cannot be added, so the failure leaves no
        // unowned object behind.
        m_db->eraseObject(made, true);
        return {};
    }
    return made;
}

bool JdDbLayerStateManager::readLayerState(const std::wstring& name, JdDbLayerState& state) const {
    const JdDbObjectId dict = statesDictionary(false);
    if (dict.isNull() || name.empty()) return false;
    const JdDbObjectId id = m_db->dictionaryEntry(dict, name);
    const JdDbObject* o = m_db->object(id);
    // Only a live XRECORD counts as a state; any other object under the name makes the read fail.
    if (!o || o->isErased() || o->dxfName() != L"XRECORD") return false;
    // Reset before parsing because parseState appends layers, which would otherwise mix with the
    // caller's earlier content.
    state = JdDbLayerState{};
    if (!parseState(o->getTags(), state)) return false;
    // The name comes from the dictionary key, not from the data.
    state.name = name;
    return true;
}

// Puts the state into the dictionary under its name: a new XRECORD is made
// first, so a refusal leaves the old one in place.
int JdDbLayerStateManager::writeState(const JdDbLayerState& state) {
    if (!validName(state.name)) return JdError;
    const JdDbObjectId dict = statesDictionary(true);
    if (dict.isNull()) return JdError;
    // Every state XRECORD starts with group 280 set to 1, followed by the groups of stateTags.
    JdDbTags tags{JdDbTag::str(0, L"XRECORD"), intTag(280, 1)};
    stateTags(state, tags);
    JdDbObjectId made;
    // The new record exists before the old one is touched, so if making it fails the old state
    // stays as it was.
    if (m_db->makeObject(tags, &made) != JdNormal) return JdError;
    const JdDbObjectId old = m_db->dictionaryEntry(dict, state.name);
    if (!old.isNull()) {
        // The old entry is removed and erased first, so the add below finds the name free.
        m_db->dictionaryRemove(dict, state.name);
        m_db->eraseObject(old, true);
    }
    if (m_db->dictionaryAdd(dict, state.name, made) != JdNormal) {
        m_db->eraseObject(made, true);
        return JdError;
    }
    return JdNormal;
}

bool JdDbLayerStateManager::currentLayers(std::vector<JdDbLayerStateLayer>& out) const {
    if (!m_db) return false;
    for (JdDbObjectId id : m_db->tableRecords(L"LAYER")) {
        const JdDbObject* o = m_db->object(id);
        // Erased records are skipped; the rest are appended in table order.
        if (o && !o->isErased()) out.push_back(layerOf(o->getTags()));
    }
    return true;
}

bool JdDbLayerStateManager::viewportOk(JdDbObjectId viewport) const {
    // A null viewport means none was given and is accepted.
    if (viewport.isNull()) return true;
    // An id from another database is refused without a look-up in this one.
    const JdDbObject* o = viewport.db == m_db ? m_db->object(viewport) : nullptr;
    return o && !o->isErased() && o->dxfName() == L"VIEWPORT";
}

int JdDbLayerStateManager::saveLayerState(const std::wstring& name, int mask, JdDbObjectId viewport) {
    // Negative masks are refused; bits outside kJdLsAll are dropped below.
    if (!m_db || !validName(name) || mask < 0 || !viewportOk(viewport)) return JdError;
    JdDbLayerState s;
    s.name = name;
    s.mask = mask & kJdLsAll;
    // Only whether a viewport was given is stored, not the viewport id.
    s.viewport = !viewport.isNull();
    s.currentLayer = currentLayerOf(m_db);
    // A state saved again keeps its description.
    JdDbLayerState old;
    // For a new name the read fails and the description stays empty.
    if (readLayerState(name, old)) s.description = old.description;
    // s.layers is empty here and currentLayers appends, so the state holds exactly the live
    // layers.
    if (!currentLayers(s.layers)) return JdError;
    return writeState(s);
}

int JdDbLayerStateManager::restoreLayerState(const std::wstring& name, JdDbObjectId viewport, int flags) {
    JdDbLayerState s;
    if (!m_db || !readLayerState(name, s) || !viewportOk(viewport)) return JdError;
    const std::wstring current = foldKey(currentLayerOf(m_db));
    std::unordered_map<std::wstring, const JdDbLayerStateLayer*> named;
    // Pointers into s.layers stay valid because s is not changed after this; of two saved layers
    // with the same folded name, the later one wins.
    for (const JdDbLayerStateLayer& l : s.layers) named[foldKey(l.name)] = &l;

    // Every change is worked out first, then applied: a record the database
    // refuses stops nothing else (a state may name a linetype this drawing
    // lacks, which is left as it is).
    std::vector<std::pair<JdDbObjectId, JdDbTags>> changes;
    for (JdDbObjectId id : m_db->tableRecords(L"LAYER")) {
        const JdDbObject* o = m_db->object(id);
        if (!o || o->isErased()) continue;
        const JdDbTags tags = o->getTags();
        const JdDbLayerStateLayer now = layerOf(tags);
        const JdDbTag* t70 = findTag(tags, 70);
        // The raw group 70 is kept so bits other than frozen, viewport-frozen and locked are
        // written back unchanged.
        int flags70 = t70 ? static_cast<int>(t70->integer) : 0;
        const bool isCurrent = foldKey(now.name) == current;
        JdDbLayerStateLayer want = now;
        const auto it = named.find(foldKey(now.name));
        if (it != named.end()) {
            const JdDbLayerStateLayer& l = *it->second;
            // Each masked property replaces only its own bit: with mask kJdLsFrozen alone and a
            // layer saved frozen, want becomes frozen while on/off and lock stay as they are now.
            auto take = [&](int maskBit, int flag) {
                if (s.mask & maskBit) want.flags = (want.flags & ~flag) | (l.flags & flag);
            };
            take(kJdLsOnOff, kJdLsLayerOff);
            take(kJdLsFrozen, kJdLsLayerFrozen);
            take(kJdLsLocked, kJdLsLayerLocked);
            take(kJdLsPlot, kJdLsLayerNoPlot);
            take(kJdLsNewViewportFrozen, kJdLsLayerNewViewportFrozen);
            if (s.mask & kJdLsColor) want.color = l.color;
            // A linetype is taken only if an LTYPE record of that name exists here; otherwise the
            // layer keeps its own.
            if ((s.mask & kJdLsLinetype) && !m_db->tableRecord(L"LTYPE", l.linetype).isNull())
                want.linetype = l.linetype;
            if (s.mask & kJdLsLineweight) want.lineweight = l.lineweight;
        } else {
            // Layers the state does not name change only when the caller asks, and the two options
            // may be combined.
            if (flags & kJdLsRestoreTurnOffOthers) want.flags |= kJdLsLayerOff;
            if (flags & kJdLsRestoreFreezeOthers) want.flags |= kJdLsLayerFrozen;
        }
        // The current layer is never frozen.
        if (isCurrent) want.flags = (want.flags & ~kJdLsLayerFrozen) | (now.flags & kJdLsLayerFrozen);
        // Layers that already match are skipped, so their records are not modified.
        if (sameProperties(want, now, kJdLsAll)) continue;
        flags70 &= ~(kLayerFrozen | kLayerNewViewportFrozen | kLayerLocked);
        if (want.flags & kJdLsLayerFrozen) flags70 |= kLayerFrozen;
        if (want.flags & kJdLsLayerNewViewportFrozen) flags70 |= kLayerNewViewportFrozen;
        if (want.flags & kJdLsLayerLocked) flags70 |= kLayerLocked;
        // Group 62 is written negative for an off layer, the reverse of layerOf: off with colour 3
        // gives -3.
        JdDbTags change{intTag(70, flags70),
                        intTag(62, (want.flags & kJdLsLayerOff) ? -want.color : want.color),
                        JdDbTag::str(6, want.linetype),
                        intTag(290, (want.flags & kJdLsLayerNoPlot) ? 0 : 1),
                        intTag(370, want.lineweight)};
        changes.emplace_back(id, std::move(change));
    }
    // The results of modifyObject are not checked, so one refused record does not stop the others.
    for (const auto& [id, change] : changes) m_db->modifyObject(id, change);

    // Remember the state restored last, in the drawing beside the states.
    const JdDbObjectId ext = m_db->extensionDictionary(m_db->table(L"LAYER"), true);
    JdDbObjectId last = ext.isNull() ? JdDbObjectId{} : m_db->dictionaryEntry(ext, kLastKey);
    if (!last.isNull()) {
        // An existing record is updated in place; otherwise a new XRECORD is made and added, and
        // erased again if the add fails.
        m_db->modifyObject(last, {JdDbTag::str(1, name)});
    } else if (!ext.isNull() &&
               m_db->makeObject({JdDbTag::str(0, L"XRECORD"), intTag(280, 1), JdDbTag::str(1, name)}, &last) ==
                   JdNormal) {
        if (m_db->dictionaryAdd(ext, kLastKey, last) != JdNormal) m_db->eraseObject(last, true);
    }
    // Success is reported even when some modifications or the last-state record were not stored.
    return JdNormal;
}

int JdDbLayerStateManager::deleteLayerState(const std::wstring& name) {
    const JdDbObjectId dict = statesDictionary(false);
    // hasLayerState requires a live state XRECORD, so an entry of another kind under the name
    // cannot be deleted here.
    if (dict.isNull() || !hasLayerState(name)) return JdError;
    const JdDbObjectId id = m_db->dictionaryEntry(dict, name);
    // The object is erased only after its removal from the dictionary succeeded.
    if (m_db->dictionaryRemove(dict, name) != JdNormal) return JdError;
    m_db->eraseObject(id, true);
    return JdNormal;
}

int JdDbLayerStateManager::renameLayerState(const std::wstring& oldName, const std::wstring& newName) {
    const JdDbObjectId dict = statesDictionary(false);
    if (dict.isNull() || !validName(newName) || !hasLayerState(oldName)) return JdError;
    // Another state of the new name is not replaced; a change of case is a rename.
    if (foldKey(oldName) != foldKey(newName) && !m_db->dictionaryEntry(dict, newName).isNull()) return JdError;
    // Worked out before the rename, because getLastRestoredLayerState returns a name only while a
    // state of that name exists.
    const bool wasLast = foldKey(getLastRestoredLayerState()) == foldKey(oldName);
    if (m_db->dictionaryRename(dict, oldName, newName) != JdNormal) return JdError;
    if (wasLast) {
        const JdDbObjectId ext = m_db->extensionDictionary(m_db->table(L"LAYER"), false);
        // The last-state record exists here, since wasLast needed it to name oldName.
        m_db->modifyObject(m_db->dictionaryEntry(ext, kLastKey), {JdDbTag::str(1, newName)});
    }
    return JdNormal;
}

bool JdDbLayerStateManager::hasLayerState(const std::wstring& name) const {
    JdDbLayerState s;
    // A name counts as existing only when it reads as a state: a live XRECORD with a mask group.
    return readLayerState(name, s);
}

int JdDbLayerStateManager::exportLayerState(const std::wstring& name, const std::wstring& path) {
    JdDbLayerState s;
    if (path.empty() || !readLayerState(name, s)) return JdError;
    JdDxfDocument doc;
    JdDxfSection section;
    section.kind = JdDxfSectionKind::Objects;
    section.name = L"OBJECTS";
    // Group 1 carries the name in the file, and parseState reads it back on import.
    JdDbTags record{JdDbTag::str(0, kFileRecord), JdDbTag::str(1, s.name)};
    stateTags(s, record);
    section.records.push_back(std::move(record));
    doc.sections.push_back(std::move(section));
    JdDxfError error;
    // The file holds one OBJECTS section with a single state record.
    return jdDxfWriteFile(doc, path, error) ? JdNormal : JdError;
}

int JdDbLayerStateManager::importLayerState(const std::wstring& path) {
    JdDxfDocument doc;
    JdDxfError error;
    if (!m_db || path.empty() || !jdDxfReadFile(path, doc, error)) return JdError;
    const JdDxfSection* objects = doc.section(L"OBJECTS");
    if (!objects) return JdError;
    for (const JdDbTags& record : objects->records) {
        // The loop returns at the first record with the marker, so any later state records are
        // ignored.
        if (record.empty() || record.front().text != kFileRecord) continue;
        JdDbLayerState s;
        // An import never replaces an existing state of the same name; that case fails.
        if (!parseState(record, s) || !validName(s.name) || hasLayerState(s.name)) return JdError;
        return writeState(s);
    }
    return JdError;
}

int JdDbLayerStateManager::importLayerStateFromDb(const std::wstring& name, JdDbDatabase* source) {
    if (!m_db || !source || source == m_db) return JdError;
    JdDbLayerState s;
    // The state keeps its source name, and the call fails when that name is already taken here.
    if (!source->getLayerStateManager().readLayerState(name, s) || hasLayerState(name)) return JdError;
    return writeState(s);
}

int JdDbLayerStateManager::addLayerStateLayers(const std::wstring& name, const std::vector<std::wstring>& layers,
                                               int mask) {
    JdDbLayerState s;
    if (!m_db || !readLayerState(name, s) || layers.empty()) return JdError;
    // Indexed by folded name so a listed layer replaces its saved entry, whatever its case,
    // instead of being added twice.
    std::unordered_map<std::wstring, size_t> at;
    for (size_t i = 0; i < s.layers.size(); ++i) at[foldKey(s.layers[i].name)] = i;
    for (const std::wstring& layer : layers) {
        const JdDbObject* o = m_db->object(m_db->tableRecord(L"LAYER", layer));
        // Any listed name that is not a live layer fails the whole call before anything is
        // written.
        if (!o || o->isErased()) return JdError;
        JdDbLayerStateLayer l = layerOf(o->getTags());
        const auto it = at.find(foldKey(l.name));
        if (it != at.end()) {
            // The replaced entry takes the layer's present properties and its name as the record
            // spells it now.
            s.layers[it->second] = std::move(l);
        } else {
            at[foldKey(l.name)] = s.layers.size();
            s.layers.push_back(std::move(l));
        }
    }
    // A negative mask keeps the state's mask; any other is clipped to kJdLsAll.
    if (mask >= 0) s.mask = mask & kJdLsAll;
    return writeState(s);
}

int JdDbLayerStateManager::removeLayerStateLayers(const std::wstring& name, const std::vector<std::wstring>& layers) {
    JdDbLayerState s;
    if (!readLayerState(name, s) || layers.empty()) return JdError;
    std::unordered_map<std::wstring, bool> drop;
    for (const std::wstring& l : layers) drop[foldKey(l)] = true;
    std::vector<JdDbLayerStateLayer> kept;
    for (JdDbLayerStateLayer& l : s.layers)
        if (!drop.count(foldKey(l.name))) kept.push_back(std::move(l));
    // When nothing is dropped the call fails without writing.
    if (kept.size() == s.layers.size()) return JdError;
    s.layers = std::move(kept);
    return writeState(s);
}

int JdDbLayerStateManager::getLayerStateLayers(const std::wstring& name, std::vector<std::wstring>& layers) const {
    JdDbLayerState s;
    if (!readLayerState(name, s)) return JdError;
    // Cleared only after the state was found, so a failure leaves the caller's list as it was.
    layers.clear();
    for (const JdDbLayerStateLayer& l : s.layers) layers.push_back(l.name);
    return JdNormal;
}

std::vector<std::wstring> JdDbLayerStateManager::getLayerStateNames(bool includeXref) const {
    std::vector<std::wstring> names;
    const JdDbObjectId dict = statesDictionary(false);
    if (dict.isNull()) return names;
    for (const auto& [key, id] : m_db->dictionaryEntries(dict)) {
        const JdDbObject* o = m_db->object(id);
        if (!o || o->isErased() || o->dxfName() != L"XRECORD") continue;
        // Names holding a vertical bar are left out unless includeXref is set.
        if (!includeXref && key.find(L'|') != std::wstring::npos) continue;
        names.push_back(key);
    }
    return names;
}

std::wstring JdDbLayerStateManager::getLastRestoredLayerState() const {
    if (!m_db) return std::wstring();
    const JdDbObjectId ext = m_db->extensionDictionary(m_db->table(L"LAYER"), false);
    // A missing extension dictionary or last-state record yields an empty name.
    const JdDbObject* o = ext.isNull() ? nullptr : m_db->object(m_db->dictionaryEntry(ext, kLastKey));
    if (!o || o->isErased()) return std::wstring();
    const JdDbTags tags = o->getTags();
    const JdDbTag* t = findTag(tags, 1);
    // A state deleted since is no longer the last restored one.
    return t && hasLayerState(t->text) ? t->text : std::wstring();
}

int JdDbLayerStateManager::compareLayerStateToDb(const std::wstring& name, JdDbObjectId viewport) const {
    JdDbLayerState s;
    if (!m_db || !readLayerState(name, s) || !viewportOk(viewport)) return JdError;
    for (const JdDbLayerStateLayer& l : s.layers) {
        const JdDbObject* o = m_db->object(m_db->tableRecord(L"LAYER", l.name));
        // Every saved layer must exist live and agree on the masked properties; drawing layers the
        // state does not name are not compared, and the viewport is only checked for validity.
        if (!o || o->isErased() || !sameProperties(l, layerOf(o->getTags()), s.mask)) return JdError;
    }
    return JdNormal;
}
