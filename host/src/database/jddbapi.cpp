// The database functions of the engine's entity, table and dictionary
// built-ins: value chains turned into group lists and back (entity names for
// references, handles inside the database), on the working database or the
// database an entity name belongs to.
#include "jddb.h"

#include "jddbdatabase.h"
#include "jdedinput.h"
#include "jdhost.h"
#include "jdutil.h"
#include "jddbobject.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>

using namespace jddb;

namespace {

// Sets ERRNO as the host does for a failed database call.
void setErrno(int code) {
    // ERRNO is written through jdhostSetVarForce as a short. The table functions below set it to
    // 19 for an unknown table name and to 0 otherwise.
    resbuf rb{};
    rb.restype = JdRtShort;
    rb.resval.rint = static_cast<short>(code);
    jdhostSetVarForce(L"ERRNO", &rb);
}

// Upper-case hex digits for binary chunks, indexed by nibble value.
const wchar_t kHex[] = L"0123456789ABCDEF";

// A chain read into tags. False when a reference names no live database
// object (nothing is made from such data).
bool chainToTags(const resbuf* rb, JdDbTags& out) {
    // Each buffer becomes one tag in chain order. The first refusal ends the walk and leaves in
    // out whatever tags were already pushed.
    for (; rb; rb = rb->rbnext) {
        // JdRtDxf0 is how a chain spells group 0, so it is folded to code 0 here.
        const int code = rb->restype == JdRtDxf0 ? 0 : rb->restype;
        JdDbTag t;
        t.code = code;
        // -3 opens the extended data and carries no value.
        if (code == -3) { out.push_back(t); continue; }
        // -1 and -2 pass even when their names resolve to nothing. -1 gets the Name slot and the
        // handle text of the object it names, or empty text when it names none; -2 keeps only its
        // code.
        if (code == -1 || code == -2) {
            const JdDbObjectId id = JdDbDatabase::idOfName(rb->resval.rlname);
            if (code == -1) { t.slot = JdRbSlot::Name; t.text = id.isNull() ? L"" : id.db->object(id)->handleText(); }
            out.push_back(t);
            continue;
        }
        // Only group codes belong in data; a result type (5000 and up) or an
        // unknown negative code makes the chain unusable.
        if (code < -5 || code > 1071) return false;
        // tagSlot chooses which resval member is read. A code with a slot not handled below falls
        // to the default branch and refuses the chain.
        t.slot = tagSlot(code);
        switch (t.slot) {
        case JdRbSlot::String:
        case JdRbSlot::Handle:
            // A null string reads as empty.
            t.text = rb->resval.rstring ? rb->resval.rstring : L"";
            break;
        case JdRbSlot::Real: t.real = rb->resval.rreal; break;
        case JdRbSlot::Short: t.integer = rb->resval.rint; break;
        case JdRbSlot::Long: t.integer = rb->resval.rlong; break;
        case JdRbSlot::Int64: t.integer = rb->resval.mnInt64; break;
        case JdRbSlot::Point:
            for (int k = 0; k < 3; ++k) t.point[k] = rb->resval.rpoint[k];
            break;
        case JdRbSlot::Name: {
            // A reference group that names no object refuses the whole chain. One that does is
            // stored as the object's handle text.
            const JdDbObjectId id = JdDbDatabase::idOfName(rb->resval.rlname);
            JdDbObject* o = id.isNull() ? nullptr : id.db->object(id);
            if (!o) return false;
            t.text = o->handleText();
            break;
        }
        case JdRbSlot::Binary:
            // A negative length, or a non-zero length with no buffer, refuses the chain. A zero
            // length with no buffer gives empty text.
            if (rb->resval.rbinary.clen < 0 || (rb->resval.rbinary.clen > 0 && !rb->resval.rbinary.buf)) return false;
            // Each byte becomes two upper-case hex digits, high nibble first: bytes 0x0A and 0xFF
            // give the text 0AFF.
            for (short i = 0; i < rb->resval.rbinary.clen; ++i) {
                const auto b = static_cast<unsigned char>(rb->resval.rbinary.buf[i]);
                t.text.push_back(kHex[b >> 4]);
                t.text.push_back(kHex[b & 15]);
            }
            break;
        default:
            return false;
        }
        out.push_back(std::move(t));
    }
    return true;
}

// The reverse of chainToTags for one tag: a fresh buffer of the tag's code holding the value in
// its slot. It is null for a reference that does not lead to an object of db.
resbuf* tagToRb(const JdDbDatabase* db, const JdDbTag& t) {
    const int code = t.code;
    resbuf* rb = jdutNewRb(code);
    switch (t.slot) {
    case JdRbSlot::String:
    // A new copy of the text is made with jdutNewString.
    case JdRbSlot::Handle: rb->resval.rstring = jdutNewString(t.text.c_str()); break;
    case JdRbSlot::Real: rb->resval.rreal = t.real; break;
    case JdRbSlot::Short: rb->resval.rint = static_cast<short>(t.integer); break;
    case JdRbSlot::Long: rb->resval.rlong = static_cast<int32_t>(t.integer); break;
    case JdRbSlot::Int64: rb->resval.mnInt64 = t.integer; break;
    case JdRbSlot::Point:
        for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = t.point[k];
        break;
    case JdRbSlot::Name: {
        uint64_t h = 0;
        // Handle text that does not parse, or that names no object of db, gives a null id.
        const JdDbObjectId id = jddbParseHandle(t.text.c_str(), h) ? db->idOfHandle(h) : JdDbObjectId{};
        if (id.isNull()) { jdutRelRb(rb); return nullptr; }   // a null or dangling reference
        db->nameOf(id, rb->resval.rlname);
        break;
    }
    case JdRbSlot::Binary: {
        // Two hex digits make one byte, and the count is capped at 32767 to fit the short length.
        // 0AFF gives 2 bytes, and the odd trailing digit of 0AF is dropped, giving 1 byte.
        const size_t n = std::min<size_t>(t.text.size() / 2, 32767);
        rb->resval.rbinary.clen = static_cast<short>(n);
        // At least one byte is allocated, so even an empty chunk gets a buffer.
        rb->resval.rbinary.buf = static_cast<char*>(std::malloc(n ? n : 1));
        for (size_t i = 0; i < n; ++i)
            rb->resval.rbinary.buf[i] = static_cast<char>(std::wcstol(t.text.substr(2 * i, 2).c_str(), nullptr, 16));
        break;
    }
    // Slots without a case here leave the buffer with only its type set.
    default: break;
    }
    return rb;
}

// The object's data as a chain: -1 first, the owner and references as
// names, extended data only of the applications matching `apps`.
resbuf* objectChain(JdDbDatabase* db, JdDbObjectId id, const resbuf* apps) {
    JdDbObject* o = db->object(id);
    // Erased and unknown objects give no chain.
    if (!o || o->isErased()) return nullptr;
    const JdDbTags tags = o->getTags();
    // The chain starts with -1 holding the object's own entity name.
    resbuf* head = jdutNewRb(-1);
    db->nameOf(id, head->resval.rlname);
    resbuf* tail = head;
    // Null results, such as dangling references, are skipped, so the chain simply lacks those
    // groups.
    auto append = [&](resbuf* rb) { if (rb) { tail->rbnext = rb; tail = rb; } };
    size_t i = 0;
    // Groups are copied up to the -3 marker; i stops on the marker, or at the end when there is
    // none.
    for (; i < tags.size() && tags[i].code != -3; ++i) append(tagToRb(db, tags[i]));
    // Extended data follows only when the object has some and apps was given. A null apps gives
    // the plain entity data.
    if (i < tags.size() && apps) {
        bool opened = false;
        bool take = false;
        for (++i; i < tags.size(); ++i) {
            // Each 1001 starts one application's section and decides afresh whether that section
            // is taken.
            if (tags[i].code == 1001) {
                take = false;
                for (const resbuf* a = apps; a; a = a->rbnext)
                    if (a->restype == JdRtString && a->resval.rstring) {
                        std::wstring pat;
                        // Pattern and application name are both upper-cased before jdutWcMatch, so
                        // case does not matter. Entries of apps that are not strings are ignored.
                        for (const wchar_t* p = a->resval.rstring; *p; ++p) pat.push_back(static_cast<wchar_t>(std::towupper(*p)));
                        std::wstring up;
                        for (wchar_t c : tags[i].text) up.push_back(static_cast<wchar_t>(std::towupper(c)));
                        if (jdutWcMatch(up.c_str(), pat.c_str()) == JdNormal) { take = true; break; }
                    }
                // The -3 marker goes in once, just before the first section taken. When no
                // application matches, the chain has no -3 at all.
                if (take && !opened) { append(jdutNewRb(-3)); opened = true; }
            }
            // The 1001 group itself is part of a taken section.
            if (take) append(tagToRb(db, tags[i]));
        }
    }
    return head;
}

// Only BLOCK, in any case, counts. BLOCK_RECORD does not, although tableIndex treats both names as
// the same table.
bool isBlockTable(const wchar_t* table) {
    std::wstring up;
    for (const wchar_t* p = table; *p; ++p) up.push_back(static_cast<wchar_t>(std::towupper(*p)));
    return up == L"BLOCK";
}

// A symbol-table record as table functions give it: the type and the
// record's own groups, without the name, handle, owner, subclass markers
// and references that its entity data carries. The block table answers
// with the block's BLOCK entity, followed by -2 naming its first entity.
resbuf* tableChain(JdDbDatabase* db, JdDbObjectId rec, bool blockTable) {
    JdDbObject* o = db->object(rec);
    if (!o || o->isErased()) return nullptr;
    // For the block table the record's own data is not used. The tags come from its BLOCK entity,
    // and a record without one gives no chain.
    JdDbTags tags = blockTable ? JdDbTags{} : o->getTags();
    if (blockTable) {
        const JdDbObjectId begin = db->blockBegin(rec);
        if (begin.isNull()) return nullptr;
        tags = db->object(begin)->getTags();
    }
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    // The first buffer appended becomes head; null results are skipped.
    auto append = [&](resbuf* rb) { if (rb) { (tail ? tail->rbnext : head) = rb; tail = rb; } };
    for (size_t i = 0; i < tags.size(); ++i) {
        const JdDbTag& t = tags[i];
        if (t.code == -3) break;
        if (t.code == 102) {   // a 102 group runs to its closing brace
            while (i + 1 < tags.size() && tags[i + 1].code != 102) ++i;
            // The while stops with the closing 102 next. This step lands on it and the loop's own
            // increment passes it, so opener, contents and closer are all left out.
            ++i;
            continue;
        }
        // Also dropped are 5 and 105, 100 subclass markers, 8, and any group with a reference
        // slot.
        if (t.code == 5 || t.code == 105 || t.code == 100 || t.code == 8 || t.slot == JdRbSlot::Name) continue;
        append(tagToRb(db, t));
    }
    if (blockTable) {
        const auto ents = db->blockEntities(rec);
        // Only the first live entity of the block is named, and the -2 goes last, after the BLOCK
        // groups.
        if (!ents.empty()) {
            resbuf* first = jdutNewRb(-2);
            db->nameOf(ents.front(), first->resval.rlname);
            append(first);
        }
    }
    return head;
}

JdDbDatabase* dbOfName(const jds_name name, JdDbObjectId& id) {
    // The database comes from the name's own serial, not from the working database. A name from
    // another open drawing therefore works on that drawing.
    id = JdDbDatabase::idOfName(name);
    return id.db;
}

int nameResult(JdDbDatabase* db, JdDbObjectId id, jds_name result) {
    // A null database or a null id gives JdError and leaves result untouched.
    if (!db || id.isNull()) return JdError;
    db->nameOf(id, result);
    return JdNormal;
}

}  // namespace

resbuf* jddbEntGetX(const jds_name ent, const resbuf* apps) {
    JdDbObjectId id;
    JdDbDatabase* db = dbOfName(ent, id);
    // A name of no registered database gives null.
    return db ? objectChain(db, id, apps) : nullptr;
}

resbuf* jddbEntGet(const jds_name ent) { return jddbEntGetX(ent, nullptr); }

int jddbEntMakeX(const resbuf* ent, jds_name result) {
    JdDbDatabase* db = jddbWorkingDatabase();
    JdDbTags tags;
    // Any refusal before making also drops a complex or block sequence in progress, so the calls
    // that follow start with no open sequence.
    if (!db || !ent || !chainToTags(ent, tags)) {
        if (db) db->abandonSequence();
        return JdRejected;
    }
    JdDbObjectId made;
    const int status = db->makeObject(tags, &made);
    // JdKeyword comes back when an ENDBLK finished a block. The block's name is then handed to the
    // host as pending input.
    if (status == JdKeyword) jdhostSetPendingInput(db->pendingName().c_str());
    if (result) {
        // Calls that only advance a sequence, such as POLYLINE or VERTEX, leave made null, and
        // result is zeroed.
        if (made.isNull()) result[0] = result[1] = 0;
        else db->nameOf(made, result);
    }
    return status;
}

int jddbEntMake(const resbuf* ent) {
    jds_name ignored{0, 0};
    return jddbEntMakeX(ent, ignored);
}

int jddbEntMod(const resbuf* ent) {
    // The chain must begin with -1 naming the object, and the groups after it are the change.
    // Every failure of modifyObject is reported as JdRejected.
    if (!ent || ent->restype != -1) return JdRejected;
    JdDbObjectId id;
    JdDbDatabase* db = dbOfName(ent->resval.rlname, id);
    JdDbTags tags;
    if (!db || !chainToTags(ent->rbnext, tags)) return JdRejected;
    return db->modifyObject(id, tags) == JdNormal ? JdNormal : JdRejected;
}

int jddbEntDel(const jds_name ent) {
    JdDbObjectId id;
    JdDbDatabase* db = dbOfName(ent, id);
    JdDbObject* o = db ? db->object(id) : nullptr;
    if (!o) return JdError;
    // The flag passed is the opposite of the current state, so the call toggles: a live object is
    // erased and an erased one restored.
    return db->eraseObject(id, !o->isErased()) == JdNormal ? JdNormal : JdError;
}

int jddbEntNext(const jds_name ent, jds_name result) {
    if (!result) return JdError;
    // A null or all-zero name asks for the first entity of the working database. Any other name
    // walks on within its own database.
    if (!ent || (ent[0] == 0 && ent[1] == 0)) {
        JdDbDatabase* db = jddbWorkingDatabase();
        return db ? nameResult(db, db->firstEntity(), result) : JdError;
    }
    JdDbObjectId id;
    JdDbDatabase* db = dbOfName(ent, id);
    return db ? nameResult(db, db->nextEntity(id), result) : JdError;
}

int jddbEntLast(jds_name result) {
    JdDbDatabase* db = jddbWorkingDatabase();
    return db && result ? nameResult(db, db->lastEntity(), result) : JdError;
}

int jddbEntUpd(const jds_name ent) {
    JdDbObjectId id;
    JdDbDatabase* db = dbOfName(ent, id);
    JdDbObject* o = db ? db->object(id) : nullptr;
    // Only checks that the name denotes a live entity and returns a status.
    return o && !o->isErased() && o->isEntity() ? JdNormal : JdError;
}

int jddbHandEnt(const wchar_t* handle, jds_name result) {
    JdDbDatabase* db = jddbWorkingDatabase();
    uint64_t h = 0;
    // Handle text must parse as hex; an unknown handle then gives JdError from nameResult.
    if (!db || !result || !jddbParseHandle(handle, h)) return JdError;
    return nameResult(db, db->idOfHandle(h), result);
}

int jddbRegApp(const wchar_t* appname) {
    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db || !appname) return JdError;
    return db->registerApp(appname);
}

// Room is 16383, the same limit the database enforces, minus the object's current extended-data
// size: an object using 100 leaves 16283.
int jddbXdRoom(const jds_name ent, long* result) {
    JdDbObjectId id;
    JdDbDatabase* db = dbOfName(ent, id);
    JdDbObject* o = db ? db->object(id) : nullptr;
    if (!o || !result) return JdError;
    *result = 16383 - o->xdataSize();
    return JdNormal;
}

// Defined with the database; it sums the sizes of whole application sections.
long jddbXDataSizeOf(const std::vector<JdDbObject::XData>& xdata);

int jddbXdSize(const resbuf* xdata, long* result) {
    // The chain must begin with -3, and the sections are read from the buffers after it.
    if (!xdata || !result || xdata->restype != -3) return JdError;
    JdDbTags tags;
    if (!chainToTags(xdata->rbnext, tags)) return JdError;
    std::vector<JdDbObject::XData> x;
    for (const auto& t : tags) {
        // Each 1001 opens a section. A group before any 1001, or one with a code below 1000, makes
        // the data invalid.
        if (t.code == 1001) x.push_back({t.text, {}});
        else if (x.empty() || t.code < 1000) return JdError;
        else x.back().items.push_back(t);
    }
    *result = jddbXDataSizeOf(x);
    return JdNormal;
}

// --- tables ---

resbuf* jddbTblSearch(const wchar_t* table, const wchar_t* name, int setnext) {
    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db || !table || !name) return nullptr;
    // An unknown table sets ERRNO to 19. A known table sets it to 0 even when the record is
    // missing.
    if (!JdDbDatabase::isTableName(table)) { setErrno(19); return nullptr; }
    setErrno(0);
    const JdDbObjectId id = db->tableRecord(table, name);
    if (id.isNull()) return nullptr;
    // With setnext, TBLNEXT goes on from the record after this one.
    if (setnext) db->tableCursor(table) = db->tableRecordIndex(id) + 1;
    return tableChain(db, id, isBlockTable(table));
}

resbuf* jddbTblNext(const wchar_t* table, int rewind) {
    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db || !table) return nullptr;
    if (!JdDbDatabase::isTableName(table)) { setErrno(19); return nullptr; }
    setErrno(0);
    // The cursor is kept per table in the database, so successive calls continue where the last
    // one stopped until rewind resets it.
    size_t& cursor = db->tableCursor(table);
    if (rewind) cursor = 0;
    const bool blocks = isBlockTable(table);
    for (JdDbObjectId id = db->tableRecordAt(table, cursor); !id.isNull(); id = db->tableRecordAt(table, cursor)) {
        // The cursor moves on before the record is tried, so skipped spaces and erased records,
        // for which tableChain gives null, are passed over.
        ++cursor;
        // The two spaces are not block definitions.
        if (blocks && (id == db->modelSpace() || id == db->paperSpace())) continue;
        if (resbuf* rb = tableChain(db, id, blocks)) return rb;
    }
    return nullptr;
}

int jddbTblObjName(const wchar_t* table, const wchar_t* name, jds_name result) {
    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db || !table || !name || !result) return JdError;
    if (!JdDbDatabase::isTableName(table)) { setErrno(19); return JdError; }
    setErrno(0);
    return nameResult(db, db->tableRecord(table, name), result);
}

int jddbSNValid(const wchar_t* name, int pipetest) {
    // Null and empty names are refused.
    if (!name || !*name) return JdRejected;
    size_t n = 0;
    for (const wchar_t* p = name; *p; ++p, ++n) {
        // Control characters and the listed punctuation are refused, and the pipe character only
        // when pipetest is non-zero. Names over 255 characters are refused after the scan.
        if (*p < 32 || std::wcschr(L"<>/\\\":;?*,=`", *p)) return JdRejected;
        if (*p == L'|' && pipetest) return JdRejected;
    }
    return n <= 255 ? JdNormal : JdRejected;
}

// --- dictionaries ---

int jddbNamedObjDict(jds_name result) {
    JdDbDatabase* db = jddbWorkingDatabase();
    return db && result ? nameResult(db, db->namedObjectsDictionary(), result) : JdError;
}

resbuf* jddbDictSearch(const jds_name dict, const wchar_t* key, int setnext) {
    JdDbObjectId id;
    JdDbDatabase* db = dbOfName(dict, id);
    if (!db || !key) return nullptr;
    const JdDbObjectId e = db->dictionaryEntry(id, key);
    if (e.isNull()) return nullptr;
    // dictionaryEntryIndex gives the entry's position, so DICTNEXT goes on after it.
    if (setnext) db->dictionaryCursor(id) = db->dictionaryEntryIndex(id, key) + 1;
    return objectChain(db, e, nullptr);
}

resbuf* jddbDictNext(const jds_name dict, int rewind) {
    JdDbObjectId id;
    JdDbDatabase* db = dbOfName(dict, id);
    if (!db) return nullptr;
    size_t& cursor = db->dictionaryCursor(id);
    if (rewind) cursor = 0;
    // dictionaryEntryAt moves the cursor past the entry it returns. Entries whose object is erased
    // give no chain and are passed over.
    for (JdDbObjectId e = db->dictionaryEntryAt(id, cursor); !e.isNull(); e = db->dictionaryEntryAt(id, cursor))
        if (resbuf* rb = objectChain(db, e, nullptr)) return rb;
    return nullptr;
}

int jddbDictAdd(const jds_name dict, const wchar_t* key, const jds_name object) {
    JdDbObjectId d, o;
    JdDbDatabase* db = dbOfName(dict, d);
    // The object must live in the same database as the dictionary.
    if (!db || !key || dbOfName(object, o) != db) return JdError;
    return db->dictionaryAdd(d, key, o) == JdNormal ? JdNormal : JdError;
}

int jddbDictRemove(const jds_name dict, const wchar_t* key) {
    JdDbObjectId d;
    JdDbDatabase* db = dbOfName(dict, d);
    if (!db || !key) return JdError;
    return db->dictionaryRemove(d, key) == JdNormal ? JdNormal : JdError;
}

int jddbDictRename(const jds_name dict, const wchar_t* oldKey, const wchar_t* newKey) {
    JdDbObjectId d;
    JdDbDatabase* db = dbOfName(dict, d);
    if (!db || !oldKey || !newKey) return JdError;
    return db->dictionaryRename(d, oldKey, newKey) == JdNormal ? JdNormal : JdError;
}

resbuf* jddbLayoutList() {
    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db) return nullptr;
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    // layoutNames leaves out Model and gives the rest in tab order; each name becomes one string
    // buffer.
    for (const auto& name : db->layoutNames()) {
        resbuf* rb = jdutNewRb(JdRtString);
        rb->resval.rstring = jdutNewString(name.c_str());
        (tail ? tail->rbnext : head) = rb;
        tail = rb;
    }
    return head;
}
