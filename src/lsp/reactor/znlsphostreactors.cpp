// The host-reactor classes (see znlsphostreactors.h).
#include "znlsphostreactors.h"

#include <algorithm>

#include "jdapdoc.h"
#include "jddbdatabase.h"
#include "jdstring.h"
#include "znlspfunction.h"
#include "znlsplist.h"
#include "znlspobject.h"

ZnLspNode* znEventList(std::initializer_list<ZnLspNode*> items) {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    for (ZnLspNode* n : items) a->AddNode(n);
    return ZnLspNode::createListNilNode(a);
}

ZnLspNode* znEventText(const wchar_t* text) { return ZnLspNode::createStringNode(JdString(text ? text : L"").toUtf8()); }

ZnLspNode* znEventEntity(const jds_name name) { return ZnLspNode::createEntityNameNode(name); }

void ZnLspHostReactor::fire(int event, ZnLspNode* values, ZnLspNode* owner) {
    ZnLspNodeRef list(values ? values : ZnLspNode::quickCreateNilNode());
    ZnLspNodeRef ownerRef(owner);
    // The value is held here: the callback may remove the reactor and with
    // it this object.
    const ZnLspRef<znvlrobjectnode> value = m_value;
    ZnLspArgument args;
    if (ownerRef) args.PushArg(ownerRef.release());
    args.PushArg(value->CloneItem());
    args.PushArg(list.release());
    value->OnEvent(event, args);
}

namespace {

bool documentOpen(const JdApDocument* doc) {
    JdApDocManager* m = jdDocManager();
    for (size_t i = 0; i < m->documentCount(); ++i)
        if (m->documentAt(i) == doc) return true;
    return false;
}

// Database events of the reactor's drawing, from its one change path.
class ZnLspDatabaseReactor : public ZnLspHostReactor, public JdDbDatabaseReactor {
public:
    using ZnLspHostReactor::ZnLspHostReactor;
    void attachToHost() override {
        JdApDocument* doc = document();
        if (!doc) return;
        m_db = doc->database();
        if (m_db) m_db->addReactor(this);
    }
    void detachFromHost() override {
        JdApDocument* doc = document();
        if (m_db && doc && documentOpen(doc) && doc->database() == m_db) m_db->removeReactor(this);
        m_db = nullptr;
    }

protected:
    jds_name m_name{};
    ZnLspNode* entity(JdDbDatabase* db, JdDbObjectId id) {
        db->nameOf(id, m_name);
        return znEventEntity(m_name);
    }
    JdDbDatabase* m_db = nullptr;

private:
    void objectAppended(JdDbDatabase* db, JdDbObjectId id) override { fire(0, znEventList({entity(db, id)})); }
    void objectModified(JdDbDatabase* db, JdDbObjectId id) override { fire(4, znEventList({entity(db, id)})); }
    void objectErased(JdDbDatabase* db, JdDbObjectId id, bool erased) override {
        fire(erased ? 5 : 6, znEventList({entity(db, id)}));
    }
};

// Per-object events of the reactor's owners.
class ZnLspObjectReactor : public ZnLspDatabaseReactor {
public:
    using ZnLspDatabaseReactor::ZnLspDatabaseReactor;

private:
    // The owner value that stands for the object, or null.
    ZnLspNode* ownerOf(JdDbDatabase* db, JdDbObjectId id) {
        ZnLspReactorImp* imp = m_value->imp();
        if (!imp) return nullptr;
        db->nameOf(id, m_name);
        for (const ZnLspNodeRef& o : imp->owners()) {
            long n[2] = {0, 0};
            if (const ZnLspEnityNode* e = asEntityNode(o.get())) e->getEntityName(n);
            else if (!znOwnerEntityName || !znOwnerEntityName(o.get(), n)) continue;
            if (n[0] == m_name[0] && n[1] == m_name[1]) return o->AddRef();
        }
        return nullptr;
    }
    void objectAppended(JdDbDatabase*, JdDbObjectId) override {}
    void objectModified(JdDbDatabase* db, JdDbObjectId id) override {
        if (ZnLspNode* owner = ownerOf(db, id)) fire(6, nullptr, owner);   // :VLR-MODIFIED
    }
    void objectErased(JdDbDatabase* db, JdDbObjectId id, bool erased) override {
        if (ZnLspNode* owner = ownerOf(db, id)) fire(erased ? 2 : 3, nullptr, owner);   // :VLR-ERASED / UNERASED
    }
};

// Document events of every drawing.
class ZnLspDocManagerReactor : public ZnLspHostReactor, public JdApDocManagerReactor {
public:
    using ZnLspHostReactor::ZnLspHostReactor;
    void attachToHost() override { jdDocManager()->addReactor(this); }
    void detachFromHost() override { jdDocManager()->removeReactor(this); }

private:
    void documentCreated(JdApDocument* doc) override { fire(0, znEventList({znEventText(doc->fileName())})); }
    void documentToBeDestroyed(JdApDocument* doc) override { fire(1, znEventList({znEventText(doc->fileName())})); }
    void documentBecameCurrent(JdApDocument* doc) override { fire(5, znEventList({znEventText(doc->fileName())})); }
};

}  // namespace

bool (*znOwnerEntityName)(const ZnLspNode* owner, long out[2]) = nullptr;

ZnLspHostReactor* znMakeHostReactor(znvlrobjectnode* value) {
    switch (value->getReactorType()) {
    case VLR_ACDB: return new ZnLspDatabaseReactor(value);
    case VLR_OBJECT: return new ZnLspObjectReactor(value);
    case VLR_DOCMANAGER: return new ZnLspDocManagerReactor(value);
    default: return znMakeEditorReactor(value);
    }
}
