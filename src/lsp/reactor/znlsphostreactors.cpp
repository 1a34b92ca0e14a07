// The host-reactor classes (see znlsphostreactors.h).
#include "znlsphostreactors.h"

#include <algorithm>

#include "jdapdoc.h"
#include "jddbdatabase.h"
#include "jdrx.h"
#include "jdstring.h"
#include "znlspfunction.h"
#include "znlsplist.h"
#include "znlspobject.h"

// An empty initializer list gives a list node built from an empty array.
ZnLspNode* znEventList(std::initializer_list<ZnLspNode*> items) {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    for (ZnLspNode* n : items) a->AddNode(n);
    return ZnLspNode::createListNilNode(a);
}

// A null string becomes an empty string; the wide text is converted to UTF-8 for the string node.
ZnLspNode* znEventText(const wchar_t* text) { return ZnLspNode::createStringNode(JdString(text ? text : L"").toUtf8()); }

ZnLspNode* znEventEntity(const jds_name name) { return ZnLspNode::createEntityNameNode(name); }

void ZnLspHostReactor::fire(int event, ZnLspNode* values, ZnLspNode* owner) {
    // Both references are taken over here, so they are released even on paths that never hand them
    // to args; null values become nil.
    ZnLspNodeRef list(values ? values : ZnLspNode::quickCreateNilNode());
    ZnLspNodeRef ownerRef(owner);
    // The value is held here: the callback may remove the reactor and with
    // it this object.
    const ZnLspRef<znvlrobjectnode> value = m_value;
    ZnLspArgument args;
    // Argument order is owner (only when given, as object reactors do), then the reactor, then the
    // values list; each release hands its reference to args.
    if (ownerRef) args.PushArg(ownerRef.release());
    args.PushArg(value->CloneItem());
    args.PushArg(list.release());
    // Nothing after this call touches a member, since OnEvent may have destroyed this object.
    value->OnEvent(event, args);
}

namespace {

// Database events of the reactor's drawing, from its one change path.
class ZnLspDatabaseReactor : public ZnLspHostReactor, public JdDbDatabaseReactor {
public:
    using ZnLspHostReactor::ZnLspHostReactor;
    void attachToHost() override {
        JdApDocument* doc = document();
        // Attaches only to the database of a document the manager reports open; otherwise m_db
        // stays null and nothing is attached.
        m_db = doc && jdDocManager()->isOpen(doc) ? doc->database() : nullptr;
        if (m_db) m_db->addReactor(this);
    }
    void detachFromHost() override {
        if (m_db) m_db->removeReactor(this);
        // Reset so a second detach, or one after databaseToBeDestroyed, calls nothing.
        m_db = nullptr;
    }

private:
    ZnLspNode* entity(JdDbDatabase* db, JdDbObjectId id) {
        jds_name name;
        db->nameOf(id, name);
        return znEventList({znEventEntity(name)});
    }
    // The numbers are indexes into the reactor type's event table; objectErased fires 5 on erase
    // and 6 on unerase.
    void objectAppended(JdDbDatabase* db, JdDbObjectId id) override { fire(0, entity(db, id)); }
    void objectUnappended(JdDbDatabase* db, JdDbObjectId id) override { fire(1, entity(db, id)); }
    void objectReappended(JdDbDatabase* db, JdDbObjectId id) override { fire(2, entity(db, id)); }
    void objectOpenedForModify(JdDbDatabase* db, JdDbObjectId id) override { fire(3, entity(db, id)); }
    void objectModified(JdDbDatabase* db, JdDbObjectId id) override { fire(4, entity(db, id)); }
    void objectErased(JdDbDatabase* db, JdDbObjectId id, bool erased) override { fire(erased ? 5 : 6, entity(db, id)); }
    // The host drops this reactor from the database after telling it.
    void databaseToBeDestroyed(JdDbDatabase* db) override {
        // Clearing m_db keeps detachFromHost from calling removeReactor on a database that is
        // going away.
        if (db == m_db) m_db = nullptr;
    }

    JdDbDatabase* m_db = nullptr;
};

// The events of the reactor's owners, attached to each owner's object.
class ZnLspObjectReactor : public ZnLspHostReactor, public JdDbObjectReactor {
public:
    using ZnLspHostReactor::ZnLspHostReactor;
    void attachToHost() override {
        ZnLspReactorImp* imp = m_value->imp();
        if (!imp) return;
        // Owners whose name cannot be resolved are skipped; only objects where adding succeeded
        // (JdNormal) go into m_ids, so detach removes exactly those.
        for (const ZnLspNodeRef& o : imp->owners()) {
            long n[2] = {0, 0};
            if (!nameOf(o.get(), n)) continue;
            const JdDbObjectId id = JdDbDatabase::idOfName(n);
            if (id.db && id.db->addObjectReactor(id, this) == JdNormal) m_ids.push_back(id);
        }
    }
    void detachFromHost() override {
        for (const JdDbObjectId& id : m_ids) id.db->removeObjectReactor(id, this);
        m_ids.clear();
    }
    void ownersChanged() override {
        // Re-attaching from scratch makes m_ids follow the current owner list, dropping objects of
        // removed owners.
        detachFromHost();
        attachToHost();
    }

private:
    static bool nameOf(const ZnLspNode* owner, long n[2]) {
        // An entity-name owner gives its name directly; any other owner needs the plug-in hook and
        // resolves to nothing when the hook is unset.
        if (const ZnLspEnityNode* e = asEntityNode(owner)) {
            e->getEntityName(n);
            return true;
        }
        return znOwnerEntityName && znOwnerEntityName(owner, n);
    }
    // The owner value that stands for the object (a new reference), or null.
    ZnLspNode* ownerOf(JdDbObjectId id) {
        ZnLspReactorImp* imp = m_value->imp();
        if (!imp || !id.db) return nullptr;
        jds_name name;
        id.db->nameOf(id, name);
        for (const ZnLspNodeRef& o : imp->owners()) {
            long n[2] = {0, 0};
            // Both words of the name must match; the first matching owner is returned with an
            // added reference, which fire takes over.
            if (nameOf(o.get(), n) && n[0] == name[0] && n[1] == name[1]) return o->AddRef();
        }
        return nullptr;
    }
    void fireFor(int event, JdDbObjectId id, ZnLspNode* values = nullptr) {
        // Held so the values are released when no owner matches the object; then no callback runs.
        ZnLspNodeRef held(values);
        if (ZnLspNode* owner = ownerOf(id)) fire(event, held.release(), owner);
    }
    ZnLspNode* entity(JdDbObjectId id) {
        jds_name name;
        id.db->nameOf(id, name);
        return znEventList({znEventEntity(name)});
    }
    // The numbers index the object reactor type's event table; erased fires 2 on erase and 3 on
    // unerase.
    void cancelled(JdDbObjectId id) override { fireFor(0, id); }
    void copied(JdDbObjectId id, JdDbObjectId copy) override { fireFor(1, id, entity(copy)); }
    void erased(JdDbObjectId id, bool erased) override { fireFor(erased ? 2 : 3, id); }
    void goodbye(JdDbObjectId id) override {
        // The host detaches this reactor from the object after; forgotten
        // first, as the callback may remove the reactor and this object.
        std::erase_if(m_ids, [&id](const JdDbObjectId& x) { return x.db == id.db && x.slot == id.slot; });
        fireFor(4, id);
    }
    void openedForModify(JdDbObjectId id) override { fireFor(5, id); }
    void modified(JdDbObjectId id) override { fireFor(6, id); }
    void subObjModified(JdDbObjectId id, JdDbObjectId sub) override { fireFor(7, id, entity(sub)); }
    void modifyUndone(JdDbObjectId id) override { fireFor(8, id); }
    void modifiedXData(JdDbObjectId id) override { fireFor(9, id); }
    void unappended(JdDbObjectId id) override { fireFor(10, id); }
    void reappended(JdDbObjectId id) override { fireFor(11, id); }
    void objectClosed(JdDbObjectId id) override { fireFor(12, id); }

    std::vector<JdDbObjectId> m_ids;   // where attached
};

// Events of every open document: the document's file name.
class ZnLspDocManagerReactor : public ZnLspHostReactor, public JdApDocManagerReactor {
public:
    using ZnLspHostReactor::ZnLspHostReactor;
    void attachToHost() override { jdDocManager()->addReactor(this); }
    void detachFromHost() override { jdDocManager()->removeReactor(this); }

private:
    // A null file name becomes an empty string through znEventText.
    static ZnLspNode* name(JdApDocument* doc) { return znEventList({znEventText(doc->fileName())}); }
    void documentCreated(JdApDocument* doc) override { fire(0, name(doc)); }
    void documentToBeDestroyed(JdApDocument* doc) override { fire(1, name(doc)); }
    // The lock modes are not passed on; the values are (file-name command).
    void documentLockModeWillChange(JdApDocument* doc, JdApDocLockMode, JdApDocLockMode, const wchar_t* cmd) override {
        fire(2, znEventList({znEventText(doc->fileName()), znEventText(cmd)}));
    }
    void documentLockModeChangeVetoed(JdApDocument* doc, const wchar_t* cmd) override {
        fire(3, znEventList({znEventText(doc->fileName()), znEventText(cmd)}));
    }
    void documentLockModeChanged(JdApDocument* doc, JdApDocLockMode, JdApDocLockMode, const wchar_t* cmd) override {
        fire(4, znEventList({znEventText(doc->fileName()), znEventText(cmd)}));
    }
    void documentBecameCurrent(JdApDocument* doc) override { fire(5, name(doc)); }
    void documentToBeActivated(JdApDocument* doc) override { fire(6, name(doc)); }
    void documentToBeDeactivated(JdApDocument* doc) override { fire(7, name(doc)); }
};

// Host modules loaded and unloaded: the module's name.
class ZnLspDLinkerReactor : public ZnLspHostReactor, public JdRxDLinkerReactor {
public:
    using ZnLspHostReactor::ZnLspHostReactor;
    void attachToHost() override { jdrxDynamicLinker()->addReactor(this); }
    void detachFromHost() override { jdrxDynamicLinker()->removeReactor(this); }

private:
    void rxAppLoaded(const wchar_t* module) override { fire(0, znEventList({znEventText(module)})); }
    void rxAppUnloaded(const wchar_t* module) override { fire(1, znEventList({znEventText(module)})); }
};

}  // namespace

// Starts null; nameOf checks it before calling, so until a plug-in sets it, only entity-name
// owners resolve.
bool (*znOwnerEntityName)(const ZnLspNode* owner, long out[2]) = nullptr;

ZnLspHostReactor* znMakeHostReactor(znvlrobjectnode* value) {
    switch (value->getReactorType()) {
    // Four types have classes here; every other type goes to znMakeEditorReactor, which gives
    // nullptr for a type it does not know.
    case VLR_ACDB: return new ZnLspDatabaseReactor(value);
    case VLR_OBJECT: return new ZnLspObjectReactor(value);
    case VLR_DOCMANAGER: return new ZnLspDocManagerReactor(value);
    case VLR_LINKER: return new ZnLspDLinkerReactor(value);
    default: return znMakeEditorReactor(value);
    }
}
