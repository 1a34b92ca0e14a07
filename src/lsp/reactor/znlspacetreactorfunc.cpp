// The reactor helpers of the express-tools library: the library's own list
// of the reactors it attached (kept per drawing), the tests and removal of
// reactors, and the making of an editor reactor. They live in the reactor
// layer because they work on reactor values; their rows are in the
// library's miscellaneous table (src/lsp/common), which names these
// handlers by symbol as the master list names the tables of upper layers.
//
// Cost: the per-drawing list is a vector; adding, removing and swapping
// one value is linear in the list (a few reactors per drawing), listing is
// linear. Finding reactors by data is linear in the namespace's reactors.
#include <map>
#include <vector>

#include "znlspbuiltin.h"
#include "znlspreactor.h"

namespace {

// The library's reactor lists, by drawing (null: no drawing open).
std::map<JdApDocument*, std::vector<ZnLspNodeRef>>& idLists() {
    static std::map<JdApDocument*, std::vector<ZnLspNodeRef>> lists;
    return lists;
}

std::vector<ZnLspNodeRef>& currentIds() {
    JdApDocument* doc =
        ZnLspReactorRegistry::currentDocument ? ZnLspReactorRegistry::currentDocument() : nullptr;
    return idLists()[doc];
}

bool sameValue(const ZnLspNode* a, const ZnLspNode* b) {
    ZnLspErrorObjectNode err;
    return a == b || a->Compare(CMP_EQUAL, b, err, 0.0);
}

ZnLspNode* listOf(const std::vector<ZnLspNodeRef>& items) {
    ZnLspNodePtrArray* arr = ZnLspNodePtrArray::alloc_me();
    for (const ZnLspNodeRef& n : items) arr->AddNode(n->AddRef());
    return ZnLspNode::createListNilNode(arr);
}

void dropId(const ZnLspNode* value) {
    auto& ids = currentIds();
    std::erase_if(ids, [&](const ZnLspNodeRef& n) { return sameValue(n.get(), value); });
}

// The reactors an argument names: the reactor itself, or the live reactors
// of the calling namespace whose data is EQUAL to it. Nil names none (an
// unset variable must not reach every reactor without data).
std::vector<ZnLspNodeRef> reactorsNamed(const ZnLspNode* arg, ZnLspEnv& env) {
    std::vector<ZnLspNodeRef> out;
    if (arg->IsNil()) return out;
    if (asReactorNode(arg)) {
        out.push_back(ZnLspNodeRef::share(const_cast<ZnLspNode*>(arg)));
        return out;
    }
    for (ZnLspReactorImp* imp : ZnLspReactorRegistry::reactorsOf(&env, -1)) {
        if (!imp->data() || !sameValue(imp->data().get(), arg)) continue;
        imp->AddRef();   // the new value adopts this reference
        out.emplace_back(new znvlrobjectnode(imp));
    }
    return out;
}

}  // namespace

// Forgets the list of a drawing that closes (null: every list, at unload).
void znAcetReactorIdsForget(JdApDocument* doc, bool all) {
    if (all) idLists().clear();
    else idLists().erase(doc);
}

// (acet-acadreactor-id-add value): records a reactor (or any id the library
// attached) in the current drawing's list, once; returns the list.
ZnLspNode* znAcetFnReactorIdAdd(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    const ZnLspNode* v = args.getArgEx(0);
    auto& ids = currentIds();
    bool there = false;
    for (const ZnLspNodeRef& n : ids) there = there || sameValue(n.get(), v);
    if (!there && !v->IsNil()) ids.push_back(ZnLspNodeRef::share(const_cast<ZnLspNode*>(v)));
    return listOf(ids);
}

// (acet-acadreactor-id-remove value): drops the value from the current
// drawing's list (the reactor itself is left as it is); returns the list.
ZnLspNode* znAcetFnReactorIdRemove(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    dropId(args.getArgEx(0));
    return listOf(currentIds());
}

// (acet-acadreactor-id-remove-all): deactivates every reactor in the current
// drawing's list and empties it; returns the number of entries dropped.
ZnLspNode* znAcetFnReactorIdRemoveAll(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    std::vector<ZnLspNodeRef> ids = std::move(currentIds());
    currentIds().clear();
    for (const ZnLspNodeRef& n : ids)
        if (znvlrobjectnode* r = asReactorNode(n.get())) r->setActive(false);
    return znInt(static_cast<long long>(ids.size()));
}

// (acet-acadreactor-id-swap old new): puts new in the place of old in the
// current drawing's list; T when old was there, else nil (nothing changes).
ZnLspNode* znAcetFnReactorIdSwap(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    const ZnLspNode* from = args.getArgEx(0);
    ZnLspNode* to = args.getArgEx(1);
    auto& ids = currentIds();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!sameValue(ids[i].get(), from)) continue;
        ids[i] = ZnLspNodeRef::share(to);
        // The new value may have been in the list already: keep it once.
        std::vector<ZnLspNodeRef> kept;
        for (size_t k = 0; k < ids.size(); ++k)
            if (k == i || !sameValue(ids[k].get(), to)) kept.push_back(std::move(ids[k]));
        ids = std::move(kept);
        return znT(env);
    }
    return znNil();
}

// (acet-acadreactor-ids-get): the current drawing's list (nil when empty).
ZnLspNode* znAcetFnReactorIdsGet(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    return listOf(currentIds());
}

// (acet-reactor-exists reactor-or-data): for a reactor value, T while it is
// active (attached to its events); for any other value, the first active
// reactor of the calling namespace whose data is EQUAL to it; else nil.
ZnLspNode* znAcetFnReactorExists(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    const ZnLspNode* arg = args.getArgEx(0);
    if (const znvlrobjectnode* r = asReactorNode(arg)) return znBool(env, r->isActive());
    for (ZnLspNodeRef& n : reactorsNamed(arg, env))
        if (asReactorNode(n.get())->isActive()) return n.release();
    return znNil();
}

// (acet-reactor-remove reactor-or-data): deactivates the reactor, or every
// reactor of the calling namespace whose data is EQUAL to the value, and
// drops them from the library's list; T when one was active, else nil.
ZnLspNode* znAcetFnReactorRemove(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    bool removed = false;
    for (ZnLspNodeRef& n : reactorsNamed(args.getArgEx(0), env)) {
        znvlrobjectnode* r = asReactorNode(n.get());
        removed = removed || r->isActive();
        r->setActive(false);
        dropId(r);
    }
    return znBool(env, removed);
}

// (acet-editor-reactor-add data reactions): a new active editor reactor of
// the calling namespace with the data and the reactions, a list of
// (event . callback) pairs as VLR-EDITOR-REACTOR takes them; it is recorded
// in the library's list. Returns the reactor.
ZnLspNode* znAcetFnEditorReactorAdd(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspNode* reactions = args.getArgEx(1);
    std::vector<std::pair<int, const ZnLspNode*>> pending;
    if (!reactions->IsNil()) {
        const ZnLspListNode* list = asList(reactions);
        if (!list || list->isDotted()) return znFailType(err, TE_LISTP, reactions);
        for (size_t i = 0; i < list->length(); ++i) {
            const ZnLspListNode* pair = asList(list->item(i));
            if (!pair || pair->length() < 2) return znFailType(err, TE_CONSP, list->item(i));
            const ZnLspNode* event = pair->item(0);
            const ZnLspNode* fn = pair->isDotted() ? pair->item(2) : pair->item(1);
            if (!pair->isDotted() && pair->length() != 2) return znFailType(err, TE_CONSP, list->item(i));
            const int e = event->IsSymbolNode() ? znReactorEventIndex(VLR_EDITOR, znPrinted(event, false).c_str()) : -1;
            if (e < 0) return znFail(err, ERR_BAD_REACTION, znPrinted(event));
            if (!(fn->IsSymbolNode() || fn->type() == LSP_TYPE_STRING || fn->IsList() || fn->IsFunctionObject()))
                return znFail(err, ERR_BAD_REACTOR_FUN, znPrinted(fn));
            pending.emplace_back(e, fn);
        }
    }
    ZnLspNodeRef made(new znvlrobjectnode(VLR_EDITOR, env));
    znvlrobjectnode* r = asReactorNode(made.get());
    r->setData(args.getArgEx(0)->AddRef());
    for (auto& [e, fn] : pending) r->setReactions(e, const_cast<ZnLspNode*>(fn)->AddRef());
    currentIds().push_back(made);
    return made.release();
}
