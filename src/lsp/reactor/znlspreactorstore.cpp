// Persistent reactors: each namespace's persistent reactors kept in its
// drawing under the named-objects dictionary entry "VL-REACTORS", and
// rebuilt when the drawing is opened again.
//
// The entry of a namespace ("$DOC$" for the drawing's own; for a
// separately loaded application "<module>$VLR$NS") is a drawing-resident
// engine object (znlspvlobject.h) whose values are the reactors, each as
// the list
//     (type all-documents data (owner ...) ((event . "CALLBACK") ...))
// with owners as entity names (filed as references to their objects, so
// they follow the objects' handles) and callbacks by name. A reactor whose
// data or callbacks cannot be kept so is refused when it is made
// persistent. The entry is rewritten on every change of a persistent
// reactor of the namespace and removed when none is left.
#include <set>
#include <string>

#include "jdapdoc.h"
#include "jddb.h"
#include "jdstring.h"
#include "znlspbuiltin.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlsphostreactors.h"
#include "znlspreactor.h"
#include "znlspvlobject.h"

namespace {

const wchar_t* const kDictionary = L"VL-REACTORS";

// Namespaces whose entry changed while another drawing was current: the
// drawing functions reach only the current drawing, so they are written
// when theirs is current again.
std::set<ZnLspEnv*>& pending() {
    static auto* set = new std::set<ZnLspEnv*>();
    return *set;
}

JdString entryKey(ZnLspEnv& env) {
    if (env.isDocEnv()) return JdString(L"$DOC$");
    return JdString::fromUtf8((env.getModuleName().toUtf8() + "$VLR$NS").c_str());
}

// An owner as the entity name it stands for; null when it stands for none.
ZnLspNode* ownerAsEntity(const ZnLspNode* owner) {
    if (asEntityNode(owner)) return owner->CloneItem();
    long n[2] = {0, 0};
    if (znOwnerEntityName && znOwnerEntityName(owner, n)) return ZnLspNode::createEntityNameNode(n);
    return nullptr;
}

bool callbackStorable(const ZnLspNode* cb) { return cb->IsSymbolNode() || cb->IsString(); }

std::string callbackName(const ZnLspNode* cb) {
    if (cb->IsSymbolNode()) return static_cast<const ZnLspSymbolNode*>(cb)->SymbolName().c_str();
    return znPrinted(cb, false);
}

// The stored form of one reactor.
ZnLspNode* storedForm(const ZnLspReactorImp& imp) {
    ZnLspNodePtrArray* owners = ZnLspNodePtrArray::alloc_me();
    for (const ZnLspNodeRef& o : imp.owners())
        if (ZnLspNode* e = ownerAsEntity(o.get())) owners->AddNode(e);
    ZnLspNodePtrArray* reactions = ZnLspNodePtrArray::alloc_me();
    for (const auto& [event, cb] : imp.reactions())
        reactions->AddNode(znEventList({znInt(event), ZnLspNode::quickCreateDotNode(), znStr(callbackName(cb.get()))}));
    return znEventList({znInt(imp.type()), znInt(imp.allDocuments() ? 1 : 0),
                        imp.data() ? imp.data()->AddRef() : znNil(), ZnLspNode::createListNilNode(owners),
                        ZnLspNode::createListNilNode(reactions)});
}

}  // namespace

bool znReactorStorable(const ZnLspReactorImp& imp, ZnLspErrorObjectNode& err) {
    if (imp.data() && !ZnLspVlObject::isStorable(imp.data().get())) {
        err.SetMessage(MSG_REACTOR_NOT_STORABLE, imp.data()->valueToAcadString(true));
        return false;
    }
    for (const auto& [event, cb] : imp.reactions())
        if (!callbackStorable(cb.get())) {
            err.SetMessage(MSG_REACTOR_NOT_STORABLE, cb->valueToAcadString(true));
            return false;
        }
    return true;
}

void znReactorStoreEnvironment(ZnLspEnv& env) {
    std::vector<ZnLspReactorImp*> all = ZnLspReactorRegistry::reactorsOf(&env, -1);
    std::vector<ZnLspNodeRef> values;
    for (ZnLspReactorImp* imp : all) {
        if (!imp->persistent()) continue;
        values.emplace_back(storedForm(*imp));
    }
    if (ZnLspReactorRegistry::currentDocument && ZnLspReactorRegistry::documentOf &&
        ZnLspReactorRegistry::currentDocument() != ZnLspReactorRegistry::documentOf(&env)) {
        pending().insert(&env);
        return;
    }
    pending().erase(&env);
    const JdString key = entryKey(env);
    jds_name dict = {0, 0};
    if (values.empty()) {
        if (ZnLspVlObject::namedDictionary(kDictionary, false, dict) == JdNormal) ZnLspVlObject::remove(dict, key);
        return;
    }
    if (ZnLspVlObject::namedDictionary(kDictionary, true, dict) != JdNormal) return;
    ZnLspVlObject object;
    object.setModuleName(env.isDocEnv() ? JdString() : env.getModuleName());
    object.setValues(std::move(values));
    jds_name made = {0, 0};
    object.replace(dict, key, made);
}

void znReactorStorePending() {
    if (pending().empty() || !ZnLspReactorRegistry::currentDocument || !ZnLspReactorRegistry::documentOf) return;
    JdApDocument* current = ZnLspReactorRegistry::currentDocument();
    std::vector<ZnLspEnv*> due;
    for (ZnLspEnv* env : pending())
        if (ZnLspReactorRegistry::documentOf(env) == current) due.push_back(env);
    for (ZnLspEnv* env : due) znReactorStoreEnvironment(*env);
}

void znReactorForgetPending(ZnLspEnv* env) { pending().erase(env); }

int znReactorLoadEnvironment(ZnLspEnv& env) {
    jds_name dict = {0, 0};
    if (ZnLspVlObject::namedDictionary(kDictionary, false, dict) != JdNormal) return 0;
    const JdString key = entryKey(env);
    resbuf* entry = jddbDictSearch(dict, key.c_str(), 0);
    jds_name object = {0, 0};
    bool found = false;
    for (const resbuf* rb = entry; rb; rb = rb->rbnext)
        if (rb->restype == -1) {
            object[0] = rb->resval.rlname[0];
            object[1] = rb->resval.rlname[1];
            found = true;
            break;
        }
    jdutRelRb(entry);
    ZnLspVlObject stored;
    if (!found || !stored.load(object, env)) return 0;
    // Reactors already rebuilt in this namespace are not made twice.
    for (ZnLspReactorImp* imp : ZnLspReactorRegistry::reactorsOf(&env, -1))
        if (imp->persistent()) return 0;
    int count = 0;
    for (const ZnLspNodeRef& v : stored.values()) {
        const ZnLspListNode* l = v->IsList() ? static_cast<const ZnLspListNode*>(v.get()) : nullptr;
        long long type = -1, all = 0;
        if (!l || l->length() != 5 || !l->item(0)->isFixNump(type, nullptr) || !znReactorType(int(type)) ||
            !l->item(1)->isFixNump(all, nullptr))
            continue;
        ZnLspRef<znvlrobjectnode> r(new znvlrobjectnode(int(type), env));
        r->setAllDocument(all != 0);
        if (!l->item(2)->IsLspFalse()) r->setData(l->item(2)->AddRef());
        if (l->item(3)->IsList())
            for (size_t i = 0, n = static_cast<const ZnLspListNode*>(l->item(3))->length(); i < n; ++i)
                r->addOwner(static_cast<const ZnLspListNode*>(l->item(3))->item(i)->AddRef());
        const ZnLspReactorTypeInfo* info = znReactorType(int(type));
        if (l->item(4)->IsList()) {
            const auto* reactions = static_cast<const ZnLspListNode*>(l->item(4));
            for (size_t i = 0; i < reactions->length(); ++i) {
                const ZnLspNode* pair = reactions->item(i);
                if (!pair->IsList()) continue;
                const auto* p = static_cast<const ZnLspListNode*>(pair);
                long long event = -1;
                if (!p->isDotted() || !p->item(0)->isFixNump(event, nullptr) || event < 0 || event >= info->eventCount ||
                    !p->item(2)->IsString())
                    continue;
                r->setReactions(int(event), p->item(2)->AddRef());
            }
        }
        // The callbacks are bound again to this namespace's symbols.
        r->loadSymbol();
        r->imp()->markPersistentLoaded();
        ++count;
    }
    return count;
}
