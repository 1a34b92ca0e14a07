// The reactor value, its record, the tables, the registry and the dispatch
// of an event to its callback (see znlspreactor.h).
#include "znlspreactor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "jdrx.h"
#include "jdstring.h"
#include "znlspbuiltin.h"
#include "znlspdocenv.h"
#include "znlspenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlsphostreactors.h"
#include "znlsplist.h"

// Pairs with ZNLSP_DECLARE_CLASS in the class; LSP_TYPE_REACTOR is the same tag the constructors
// pass on and asReactorNode checks before it casts.
ZNLSP_IMPLEMENT_CLASS(znvlrobjectnode, LSP_TYPE_REACTOR, ZnLspObjectNode)

// --- Tables ---------------------------------------------------------------------------

namespace {

// Each table defines one named array of event names. An event's position in its table is its index
// in reactions, OnEvent and getReactions, so reordering a table changes what stored indexes mean.
// For example, kCommand index 2 is "COMMANDENDED".
#define ZN_EVENTS(name, ...) const char* const name[] = {__VA_ARGS__};
// One name may sit in several tables with a different index in each. "BEGINDXFIN" is 0 in kDxf but
// 1 in kEditor, so an index only means something together with its type.
ZN_EVENTS(kAcdb, "OBJECTAPPENDED", "OBJECTUNAPPENDED", "OBJECTREAPPENDED", "OBJECTOPENEDFORMODIFY", "OBJECTMODIFIED",
          "OBJECTERASED", "OBJECTUNERASED")
ZN_EVENTS(kCommand, "UNKNOWNCOMMAND", "COMMANDWILLSTART", "COMMANDENDED", "COMMANDCANCELLED", "COMMANDFAILED")
ZN_EVENTS(kDeepClone, "BEGINDEEPCLONE", "BEGINDEEPCLONEXLATION", "ABORTDEEPCLONE", "ENDDEEPCLONE")
ZN_EVENTS(kDocManager, "DOCUMENTCREATED", "DOCUMENTTOBEDESTROYED", "DOCUMENTLOCKMODEWILLCHANGE",
          "DOCUMENTLOCKMODECHANGEVETOED", "DOCUMENTLOCKMODECHANGED", "DOCUMENTBECAMECURRENT", "DOCUMENTTOBEACTIVATED",
          "DOCUMENTTOBEDEACTIVATED")
ZN_EVENTS(kDwg, "BEGINCLOSE", "DATABASECONSTRUCTED", "DATABASETOBEDESTROYED", "BEGINDWGOPEN", "ENDDWGOPEN",
          "DWGFILEOPENED", "BEGINSAVE", "SAVECOMPLETE")
ZN_EVENTS(kDxf, "BEGINDXFIN", "ABORTDXFIN", "DXFINCOMPLETE", "BEGINDXFOUT", "ABORTDXFOUT", "DXFOUTCOMPLETE")
ZN_EVENTS(kEditor, "BEGINCLOSE", "BEGINDXFIN", "ABORTDXFIN", "DXFINCOMPLETE", "BEGINDXFOUT", "ABORTDXFOUT",
          "DXFOUTCOMPLETE", "DATABASECONSTRUCTED", "DATABASETOBEDESTROYED", "UNKNOWNCOMMAND", "COMMANDWILLSTART",
          "COMMANDENDED", "COMMANDCANCELLED", "COMMANDFAILED", "LISPWILLSTART", "LISPENDED", "LISPCANCELLED",
          "BEGINDWGOPEN", "ENDDWGOPEN", "DWGFILEOPENED", "BEGINSAVE", "SAVECOMPLETE", "SYSVARWILLCHANGE",
          "SYSVARCHANGED")
ZN_EVENTS(kInsert, "BEGININSERT", "BEGININSERTM", "OTHERINSERT", "ENDINSERT", "ABORTINSERT")
ZN_EVENTS(kLinker, "RXAPPLOADED", "RXAPPUNLOADED")
ZN_EVENTS(kLisp, "LISPWILLSTART", "LISPENDED", "LISPCANCELLED")
ZN_EVENTS(kMisc, "PICKFIRSTMODIFIED", "LAYOUTSWITCHED")
ZN_EVENTS(kMouse, "BEGINDOUBLECLICK", "BEGINRIGHTCLICK")
ZN_EVENTS(kObject, "CANCELLED", "COPIED", "ERASED", "UNERASED", "GOODBYE", "OPENEDFORMODIFY", "MODIFIED",
          "SUBOBJMODIFIED", "MODIFYUNDONE", "MODIFIEDXDATA", "UNAPPENDED", "REAPPENDED", "OBJECTCLOSED")
ZN_EVENTS(kSysVar, "SYSVARWILLCHANGE", "SYSVARCHANGED")
ZN_EVENTS(kToolbar, "TOOLBARBITMAPSIZEWILLCHANGE", "TOOLBARBITMAPSIZECHANGED")
ZN_EVENTS(kUndo, "UNDOSUBCOMMANDAUTO", "UNDOSUBCOMMANDCONTROL", "UNDOSUBCOMMANDBEGIN", "UNDOSUBCOMMANDEND",
          "UNDOSUBCOMMANDMARK", "UNDOSUBCOMMANDBACK", "UNDOSUBCOMMANDNUMBER")
ZN_EVENTS(kWblock, "WBLOCKNOTICE", "BEGINWBLOCKPT", "BEGINWBLOCKID", "BEGINWBLOCK", "OTHERWBLOCK", "ABORTWBLOCK",
          "ENDWBLOCK", "BEGINWBLOCKOBJECTS")
ZN_EVENTS(kWindow, "DOCFRAMEMOVEDORRESIZED", "MAINFRAMEMOVEDORRESIZED")
ZN_EVENTS(kXref, "BEGINATTACH", "OTHERATTACH", "ABORTATTACH", "ENDATTACH", "REDIRECTED", "COMANDEERED",
          "BEGINRESTORE", "ABORTRESTORE", "ENDRESTORE", "XREFSUBCOMMANDBINDITEM", "XREFSUBCOMMANDATTACHITEM",
          "XREFSUBCOMMANDOVERLAYITEM", "XREFSUBCOMMANDDETACHITEM", "XREFSUBCOMMANDPATHITEM",
          "XREFSUBCOMMANDRELOADITEM", "XREFSUBCOMMANDUNLOADITEM")
#undef ZN_EVENTS

#define ZN_TYPE(kw, print, events) {kw, print, events, int(sizeof(events) / sizeof(events[0]))}
const ZnLspReactorTypeInfo kTypes[VLR_TYPE_COUNT] = {
    ZN_TYPE(":VLR-ACDB-REACTOR", "AcDb-Reactor", kAcdb),
    ZN_TYPE(":VLR-COMMAND-REACTOR", "Command-Reactor", kCommand),
    ZN_TYPE(":VLR-DEEPCLONE-REACTOR", "DeepClone-Reactor", kDeepClone),
    ZN_TYPE(":VLR-DOCMANAGER-REACTOR", "DocManager-Reactor", kDocManager),
    ZN_TYPE(":VLR-DWG-REACTOR", "DWG-Reactor", kDwg),
    ZN_TYPE(":VLR-DXF-REACTOR", "DXF-Reactor", kDxf),
    ZN_TYPE(":VLR-EDITOR-REACTOR", "Editor-Reactor", kEditor),
    ZN_TYPE(":VLR-INSERT-REACTOR", "Insert-Reactor", kInsert),
    ZN_TYPE(":VLR-LINKER-REACTOR", "Linker-Reactor", kLinker),
    ZN_TYPE(":VLR-LISP-REACTOR", "Lisp-Reactor", kLisp),
    ZN_TYPE(":VLR-MISCELLANEOUS-REACTOR", "Miscellaneous-Reactor", kMisc),
    ZN_TYPE(":VLR-MOUSE-REACTOR", "Mouse-Reactor", kMouse),
    ZN_TYPE(":VLR-OBJECT-REACTOR", "Object-Reactor", kObject),
    ZN_TYPE(":VLR-SYSVAR-REACTOR", "SysVar-Reactor", kSysVar),
    ZN_TYPE(":VLR-TOOLBAR-REACTOR", "Toolbar-Reactor", kToolbar),
    ZN_TYPE(":VLR-UNDO-REACTOR", "Undo-Reactor", kUndo),
    ZN_TYPE(":VLR-WBLOCK-REACTOR", "Wblock-Reactor", kWblock),
    ZN_TYPE(":VLR-WINDOW-REACTOR", "Window-Reactor", kWindow),
    ZN_TYPE(":VLR-XREF-REACTOR", "XREF-Reactor", kXref),
};
#undef ZN_TYPE

// Every name and keyword lookup below goes through this, so matching ignores case. Letters are
// upper-cased by JdString rather than byte by byte.
std::string upper(const char* s) { return JdString::fromUtf8(s).makeUpper().toUtf8(); }

// The registry: live records by creation number.
std::map<uint64_t, ZnLspReactorImp*>* g_reactors = nullptr;
// Pre-incremented in the constructor, so the first record gets 1 and no number is used twice.
// Because the std::map is keyed by it, walking the registry visits records in creation order, and
// reactorsOf and the listing functions rely on that.
uint64_t g_nextSeq = 0;

// The events being dispatched, innermost last: the keyword (held) and the
// reactor's record.
struct RunningEvent {
    // Held so that the borrowed pointer returned by activeEventSymbol stays valid while its entry
    // is on the stack.
    ZnLspNodeRef keyword;
    // Not held here; OnEvent's holdImp keeps the record alive for as long as this entry exists.
    ZnLspReactorImp* imp;
};
// OnEvent pushes an entry before each callback and pops it afterwards. Its size is the nesting
// depth that OnEvent checks against kMaxCallbackDepth and that callbackDepth reports.
std::vector<RunningEvent> g_running;

// init installs this as ZnLspEnv::s_going and shutdown clears it; it sends the end of an
// environment to forgetEnvironment.
void envGoing(ZnLspEnv* env) { ZnLspReactorRegistry::forgetEnvironment(env); }

}  // namespace

// znReactorType(12) gives the Object-Reactor entry; -1 or VLR_TYPE_COUNT gives null.
const ZnLspReactorTypeInfo* znReactorType(int type) {
    return type >= 0 && type < VLR_TYPE_COUNT ? &kTypes[type] : nullptr;
}

// Trace for VLR_COMMAND and ":vlr-commandEnded": upper-casing gives ":VLR-COMMANDENDED", the
// prefix is stripped to "COMMANDENDED", and the linear scan finds it at index 2. A name of another
// type's table gives -1.
int znReactorEventIndex(int type, const char* name) {
    const ZnLspReactorTypeInfo* t = znReactorType(type);
    if (!t || !name) return -1;
    std::string n = upper(name);
    // rfind starting at position 0 can only match at the start, so this is a prefix test; ":VLR-"
    // elsewhere in the name is kept.
    if (n.rfind(":VLR-", 0) == 0) n.erase(0, 5);
    for (int i = 0; i < t->eventCount; ++i)
        if (n == t->events[i]) return i;
    return -1;
}

// The keyword is compared whole, colon included: ":vlr-lisp-reactor" gives 9, while
// "VLR-LISP-REACTOR" without the colon gives -1.
int znReactorTypeOfKeyword(const char* keyword) {
    if (!keyword) return -1;
    const std::string k = upper(keyword);
    for (int i = 0; i < VLR_TYPE_COUNT; ++i)
        if (k == kTypes[i].keyword) return i;
    return -1;
}

// --- The record ------------------------------------------------------------------------

ZnLspReactorImp::ZnLspReactorImp(int type, ZnLspEnv& env)
    : m_type(type), m_seq(++g_nextSeq), m_env(&env),
      m_doc(ZnLspReactorRegistry::documentOf ? ZnLspReactorRegistry::documentOf(&env) : nullptr) {
    // Registered while still being built; m_seq is already set by the initialiser list, so the map
    // key is ready. m_doc is resolved only when the documentOf hook is set.
    ZnLspReactorRegistry::add(this);
}

ZnLspReactorImp::~ZnLspReactorImp() = default;

void ZnLspReactorImp::OnFreeItem() {
    // Only an inactive record reaches its end (an active one is held by its
    // host object), but a host object may still be about: drop it.
    if (m_host) {
        // m_host is cleared before the host object is told or deleted, so anything reached from
        // them sees the record as detached.
        ZnLspHostReactor* h = std::exchange(m_host, nullptr);
        h->detachFromHost();
        delete h;
    }
    // Leaving the registry here keeps it listing only live records, so reactorsOf and forEach
    // never hand out a record that is being freed.
    ZnLspReactorRegistry::remove(this);
}

// Does nothing when already attached, without an environment, or not wanted. This keeps the rule
// that a record is attached only when it is active and has an environment.
void ZnLspReactorImp::attach() {
    if (m_host || !m_env || !m_active) return;
    // The host object holds a value of this record: see the note at the top.
    AddRef();
    auto* value = new znvlrobjectnode(this);
    // A null result leaves m_host empty, so active() reads false even though m_active stays true.
    m_host = znMakeHostReactor(value);
    if (!m_host) {
        // Releasing the value gives back the reference taken above, leaving the count as it was
        // before attach.
        value->Release();
        return;
    }
    m_host->attachToHost();
}

// Does nothing when not attached, so repeated or unneeded calls are harmless.
void ZnLspReactorImp::detach() {
    if (!m_host) return;
    ZnLspHostReactor* h = std::exchange(m_host, nullptr);
    h->detachFromHost();
    delete h;   // drops its value: may free this record (the caller holds one)
}

// --- The value -------------------------------------------------------------------------

znvlrobjectnode::znvlrobjectnode(int type, ZnLspEnv& env) : ZnLspObjectNode(LSP_TYPE_REACTOR), m_imp(new ZnLspReactorImp(type, env)) {
    // The value owns the new record's first reference, which its destructor releases. attach then
    // gives the host object its own value, so an active reactor outlives this one.
    m_imp->attach();
}

// The caller must already have added a reference for imp, since the destructor releases one;
// attach, reactorList and deepCloneItem all AddRef before calling.
znvlrobjectnode::znvlrobjectnode(ZnLspReactorImp* imp) : ZnLspObjectNode(LSP_TYPE_REACTOR), m_imp(imp) {}

znvlrobjectnode::~znvlrobjectnode() {
    if (m_imp) m_imp->Release();
}

// -1 for a value without a record.
int znvlrobjectnode::getReactorType() const { return m_imp ? m_imp->m_type : -1; }

ZnLspNode* znvlrobjectnode::getData() const {
    // AddRef hands back a new reference; unset data reads as nil.
    return m_imp && m_imp->m_data ? m_imp->m_data->AddRef() : quickCreateNilNode();
}

void znvlrobjectnode::setData(ZnLspNode* data) {
    if (!m_imp) {
        // Ownership of data was taken over and nothing will keep it, so it is freed here.
        FreeNodeItem(data);
        return;
    }
    // reset takes over the passed reference and drops the old data.
    m_imp->m_data.reset(data);
    // Every change to a persistent reactor rewrites its environment's stored entry at once.
    if (m_imp->m_persistent && m_imp->m_env) znReactorStoreEnvironment(*m_imp->m_env);
}

bool znvlrobjectnode::addOwner(ZnLspNode* owner) {
    // Wrapping the owner at once means its reference is dropped on every early return.
    ZnLspNodeRef held(owner);
    if (!m_imp) return false;
    ZnLspErrorObjectNode scratch;
    // Duplicates are found with an equality Compare rather than pointer identity, so an equal
    // owner is refused; the scan is linear.
    for (const ZnLspNodeRef& o : m_imp->m_owners)
        if (o->Compare(CMP_EQUAL, owner, scratch)) return false;
    m_imp->m_owners.push_back(std::move(held));
    // Only an attached reactor has a host object to tell about the new owner list.
    if (m_imp->m_host) m_imp->m_host->ownersChanged();
    if (m_imp->m_persistent && m_imp->m_env) znReactorStoreEnvironment(*m_imp->m_env);
    return true;
}

// Removes the first equal owner; since addOwner refuses duplicates, there is at most one.
bool znvlrobjectnode::removeOwner(const ZnLspNode* owner) {
    if (!m_imp) return false;
    ZnLspErrorObjectNode scratch;
    auto& v = m_imp->m_owners;
    auto it = std::find_if(v.begin(), v.end(), [&](const ZnLspNodeRef& o) { return o->Compare(CMP_EQUAL, owner, scratch); });
    if (it == v.end()) return false;
    v.erase(it);
    if (m_imp->m_host) m_imp->m_host->ownersChanged();
    if (m_imp->m_persistent && m_imp->m_env) znReactorStoreEnvironment(*m_imp->m_env);
    return true;
}

// Builds a fresh list holding new references, so callers may change it without touching the
// record.
ZnLspNode* znvlrobjectnode::getOwners() const {
    if (!m_imp || m_imp->m_owners.empty()) return quickCreateNilNode();
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    for (const ZnLspNodeRef& o : m_imp->m_owners) a->AddNode(o->AddRef());
    return createListNode(a);
}

void znvlrobjectnode::setReactions(int event, ZnLspNode* callback) {
    ZnLspNodeRef held(callback);
    if (!m_imp) return;
    auto& v = m_imp->m_reactions;
    auto it = std::find_if(v.begin(), v.end(), [event](const auto& p) { return p.first == event; });
    // A nil callback removes the event's pair, or does nothing if the event has none.
    if (::IsLspFalse(callback)) {
        if (it != v.end()) v.erase(it);
    } else if (it != v.end()) {
        // Replacing in place keeps the pair's position, so getReactions lists events in the order
        // they were first set.
        it->second = std::move(held);
    } else {
        v.emplace_back(event, std::move(held));
    }
    if (m_imp->m_persistent && m_imp->m_env) znReactorStoreEnvironment(*m_imp->m_env);
}

// setReactions keeps at most one pair per event, so the first match is the only one.
ZnLspNode* znvlrobjectnode::getReaction(int event) const {
    if (m_imp)
        for (const auto& [e, cb] : m_imp->m_reactions)
            if (e == event) return cb->AddRef();
    return quickCreateNilNode();
}

ZnLspNode* znvlrobjectnode::getReactions(ZnLspEnv& env) const {
    if (!m_imp || m_imp->m_reactions.empty()) return quickCreateNilNode();
    const ZnLspReactorTypeInfo* t = znReactorType(m_imp->m_type);
    ZnLspNodePtrArray* list = ZnLspNodePtrArray::alloc_me();
    for (const auto& [e, cb] : m_imp->m_reactions) {
        ZnLspNodePtrArray* pair = ZnLspNodePtrArray::alloc_me();
        // The keyword is rebuilt from the table: event 2 of a command reactor gives
        // :VLR-COMMANDENDED, interned in env.
        pair->AddNode(env.regainSymbolNode(std::string(":VLR-") + t->events[e]));
        // The dot between keyword and callback makes each element a dotted pair,
        // (:VLR-COMMANDENDED . callback).
        pair->AddNode(quickCreateDotNode());
        pair->AddNode(cb->AddRef());
        list->AddNode(createListNode(pair));
    }
    return createListNode(list);
}

void znvlrobjectnode::setActive(bool active) {
    if (!m_imp) return;
    // detach may drop the host's value and, with it, the last reference to the record; this hold
    // keeps m_imp valid until the function returns.
    const auto hold = ZnLspRef<ZnLspReactorImp>::share(m_imp);
    // m_active records the wish; whether attach succeeds is shown by active().
    m_imp->m_active = active;
    if (active) m_imp->attach();
    else m_imp->detach();
}

// Reports attachment, not the wish: a reactor without an environment, or one whose host object
// could not be made, reads false.
bool znvlrobjectnode::isActive() const { return m_imp && m_imp->active(); }

void znvlrobjectnode::setAllDocument(bool all) {
    if (!m_imp) return;
    m_imp->m_allDocs = all;
    if (m_imp->m_persistent && m_imp->m_env) znReactorStoreEnvironment(*m_imp->m_env);
}

bool znvlrobjectnode::isAllDocument() const { return m_imp && m_imp->m_allDocs; }

bool znvlrobjectnode::setPersistent(bool persistent, ZnLspErrorObjectNode& err) {
    if (!m_imp || !m_imp->m_env) return false;
    // No change means no store rewrite.
    if (persistent == m_imp->m_persistent) return true;
    // Only switching on is checked; switching off always succeeds.
    if (persistent && !znReactorStorable(*m_imp, err)) return false;
    m_imp->m_persistent = persistent;
    // Rewritten in both directions; switching off takes the reactor out of the entry.
    znReactorStoreEnvironment(*m_imp->m_env);
    return true;
}

bool znvlrobjectnode::isPersistent() const { return m_imp && m_imp->m_persistent; }

ZnLspEnv* znvlrobjectnode::getEnv() const { return m_imp ? m_imp->m_env : nullptr; }

void znvlrobjectnode::setEnv(ZnLspEnv* env) {
    if (!m_imp || env == m_imp->m_env) return;
    // Same hold as in setActive: detach can drop the last other reference.
    const auto hold = ZnLspRef<ZnLspReactorImp>::share(m_imp);
    m_imp->detach();
    m_imp->m_env = env;
    // The drawing is taken from the new environment. With a null env the following attach does
    // nothing, but m_active is unchanged, so moving to an environment later attaches the reactor
    // again.
    m_imp->m_doc = env && ZnLspReactorRegistry::documentOf ? ZnLspReactorRegistry::documentOf(env) : nullptr;
    m_imp->attach();
}

// String callbacks become symbols of the reactor's environment: "myCallback" becomes the symbol
// MYCALLBACK. Symbols and function values are left as they are.
void znvlrobjectnode::loadSymbol() {
    if (!m_imp || !m_imp->m_env) return;
    for (auto& [event, cb] : m_imp->m_reactions) {
        if (!cb->IsString()) continue;
        const std::string name = upper(znPrinted(cb.get(), false).c_str());
        cb.reset(m_imp->m_env->regainSymbolNode(name));
    }
}

namespace {
ZnLspNode* reactorList(ZnLspEnv& env, int type, bool persistentOnly) {
    ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
    for (ZnLspReactorImp* imp : ZnLspReactorRegistry::reactorsOf(&env, type)) {
        // A persistent reactor is listed whether or not it is attached; otherwise only attached
        // reactors are listed.
        if (persistentOnly ? !imp->persistent() : !imp->active()) continue;
        // A reference for the new value, which its destructor releases.
        imp->AddRef();
        a->AddNode(new znvlrobjectnode(imp));
    }
    return ZnLspNode::createListNilNode(a);
}
}  // namespace

// Type -1 means every type.
ZnLspNode* znvlrobjectnode::getAllPersistent(ZnLspEnv& env) { return reactorList(env, -1, true); }

ZnLspNode* znvlrobjectnode::getActiveNode(ZnLspEnv& env, int type) { return reactorList(env, type, false); }

void znvlrobjectnode::setActiveFalse(ZnLspEnv& env, int type) {
    std::vector<ZnLspReactorImp*> all = ZnLspReactorRegistry::reactorsOf(&env, type);
    // Every record is held before any detach, so one freed on the way can neither invalidate a
    // pointer in `all` nor change the map while it is used.
    for (ZnLspReactorImp* imp : all) imp->AddRef();
    for (ZnLspReactorImp* imp : all) {
        // Clearing the wish keeps a later setEnv from attaching the reactor again.
        imp->m_active = false;
        imp->detach();
    }
    // This may free records that only the host objects were holding.
    for (ZnLspReactorImp* imp : all) imp->Release();
}

ZnLspNode* znvlrobjectnode::getActiveEventSymbol() {
    // Borrowed from the running stack; AddRef below turns it into a new reference.
    ZnLspNode* k = ZnLspReactorRegistry::activeEventSymbol();
    return k ? k->AddRef() : quickCreateNilNode();
}

// Prints, for example, #<VLR-Object-Reactor>; a value without a record prints <VLR nil>.
void znvlrobjectnode::appendValueText(std::string& out, bool) const {
    const ZnLspReactorTypeInfo* t = m_imp ? znReactorType(m_imp->m_type) : nullptr;
    if (!t) {
        out += "<VLR nil>";
        return;
    }
    out += "#<VLR-";
    out += t->printName;
    out += '>';
}

bool znvlrobjectnode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    const znvlrobjectnode* r = asReactorNode(other);
    // Two values are the same when they are one object or share a record, so copies of a reactor
    // are EQ and EQUAL.
    const bool same = r && (r == this || (m_imp && r->m_imp == m_imp));
    return compareByEquality(kind, same, this, other, err);
}

// Cloning shares the record instead of copying it; the AddRef belongs to the new value.
ZnLspNode* znvlrobjectnode::deepCloneItem(bool) const {
    if (m_imp) m_imp->AddRef();
    return new znvlrobjectnode(m_imp);
}

// Always refuses; the cross-document message is set only when an error object is passed.
bool znvlrobjectnode::isCanExport(ZnLspErrorObjectNode* err) const {
    if (err) err->SetMessage(MSG_CROSS_DOCUMENT, valueToAcadString(true));
    return false;
}

// --- Dispatch ------------------------------------------------------------------------------

void znvlrobjectnode::OnEvent(int event, ZnLspArgument& args) {
    // A local copy, held below before anything can run.
    ZnLspReactorImp* imp = m_imp;
    if (!imp || !imp->m_env) return;
    const ZnLspReactorTypeInfo* t = znReactorType(imp->m_type);
    // Events outside the type's table are ignored.
    if (!t || event < 0 || event >= t->eventCount) return;
    ZnLspNode* callback = nullptr;
    for (const auto& [e, cb] : imp->m_reactions)
        if (e == event) callback = cb.get();
    if (!callback) return;
    // When the currentDocument hook is unset, the all-documents test is skipped and the reactor
    // fires in any drawing.
    if (!imp->m_allDocs && ZnLspReactorRegistry::currentDocument &&
        ZnLspReactorRegistry::currentDocument() != imp->m_doc)
        return;
    // Never again into a callback that is running this very event.
    if (std::find(imp->m_running.begin(), imp->m_running.end(), event) != imp->m_running.end()) return;

    // Everything the call may drop meanwhile is held: the record (a callback
    // may remove its own reactor), its environment, the callback.
    const auto holdImp = ZnLspRef<ZnLspReactorImp>::share(imp);
    // The callback may end the environment (for example, by closing its drawing); the hold keeps
    // env valid until the call returns.
    const auto holdEnv = ZnLspRef<ZnLspEnv>::share(imp->m_env);
    const ZnLspNodeRef holdCallback = ZnLspNodeRef::share(callback);
    ZnLspEnv& env = *imp->m_env;
    // For example ":VLR-OBJECTMODIFIED", pushed onto the running stack below.
    const std::string keyword = std::string(":VLR-") + t->events[event];

    // A fresh error object keeps the callback's failure apart from the error state of the
    // interrupted evaluation.
    ZnLspRef<ZnLspErrorObjectNode> err(new ZnLspErrorObjectNode());
    // With kMaxCallbackDepth 8, an event that arrives while 8 callbacks already nest is dropped
    // with the message.
    if (int(g_running.size()) >= ZnLspReactorRegistry::kMaxCallbackDepth) {
        err->SetMessage(MSG_REACTOR_TOO_DEEP, JdString::fromUtf8(keyword.c_str()));
        err->Show(&env);
        return;
    }

    // The function: a name (string or symbol, upper-cased, looked up in the
    // reactor's namespace) or a function value.
    ZnLspNodeRef fn;
    // When the callback is a name, the symbol itself is passed on as the call's head.
    ZnLspSymbolNode* head = nullptr;
    if (callback->IsSymbolNode() || callback->IsString()) {
        std::string name;
        if (callback->IsSymbolNode()) name = static_cast<ZnLspSymbolNode*>(callback)->SymbolName().c_str();
        else name = znPrinted(callback, false);
        head = env.FindSymbol(upper(name.c_str()));
        // A symbol that is unbound or bound to a non-function leaves fn empty, which leads to
        // ERR_NO_FUNCTION below.
        if (head && head->value()->IsFunctionObject()) fn = ZnLspNodeRef::share(head->value());
    } else if (callback->IsFunctionObject() || (callback->IsList() && !callback->IsLspFalse())) {
        // Evaluated directly; there is no symbol head.
        fn = ZnLspNodeRef::share(callback);
    }
    // The error names the callback as it prints.
    if (!fn) {
        err->SetError(ERR_NO_FUNCTION, callback->valueToAcadString(true));
        err->Show(&env);
        return;
    }

    // Both stacks are pushed just before the call and popped right after it, so the recursion
    // guard and the depth both cover exactly the callback's run.
    imp->m_running.push_back(event);
    g_running.push_back({ZnLspNodeRef(env.regainSymbolNode(keyword)), imp});
    ZnLspNodeRef result(znCallHeadValue(head ? static_cast<ZnLspNode*>(head) : fn.get(), fn.get(), args, env, *err));
    g_running.pop_back();
    // Erases one occurrence of the event, the one pushed above.
    imp->m_running.erase(std::find(imp->m_running.begin(), imp->m_running.end(), event));
    // Shown only after both stacks are restored.
    if (!err->IsOk()) err->Show(&env);
}

// --- The registry ----------------------------------------------------------------------------

std::function<JdApDocument*()> ZnLspReactorRegistry::currentDocument;
// Empty until the cad layer sets them; every use checks first, and shutdown clears them.
std::function<JdApDocument*(ZnLspEnv*)> ZnLspReactorRegistry::documentOf;

namespace {
// The runtime classes of the four host-reactor kinds, as the host knows them.
const struct {
    // The registered class name.
    const wchar_t* name;
    // The host class it derives from.
    const wchar_t* parent;
} kHostClasses[] = {
    {L"ZnLspDatabaseReactor", L"JdDbDatabaseReactor"},
    {L"ZnLspDLinkerReactor", L"JdRxDLinkerReactor"},
    {L"ZnLspEditorReactor", L"JdEditorReactor"},
    {L"ZnLspObjectReactor", L"JdDbObjectReactor"},
};
}  // namespace

// Creates the map if absent (add also does), installs the environment hook, and registers each
// host class with the upper-cased name as its DXF name, e.g. ZNLSPOBJECTREACTOR.
void ZnLspReactorRegistry::init() {
    if (!g_reactors) g_reactors = new std::map<uint64_t, ZnLspReactorImp*>();
    ZnLspEnv::s_going = &envGoing;
    for (const auto& c : kHostClasses) {
        JdRxClassDesc desc;
        desc.name = c.name;
        desc.parent = c.parent;
        desc.dxfName = JdString(c.name).makeUpper().str();
        desc.appName = L"VORNE_VL";
        jdrxRegisterClass(desc);
    }
}

void ZnLspReactorRegistry::shutdown() {
    // The per-drawing lists of every drawing are forgotten before any reactor is touched.
    znAcetReactorIdsForget(nullptr, true);
    if (!g_reactors) return;
    // Detaching drops the host objects' values; records still held by
    // values elsewhere stay (without host objects) until those go.
    std::vector<ZnLspReactorImp*> all;
    // Snapshot first: detach can free records, and freed records erase themselves from the map.
    for (auto& [seq, imp] : *g_reactors) all.push_back(imp);
    for (ZnLspReactorImp* imp : all) imp->AddRef();
    for (ZnLspReactorImp* imp : all) {
        // Clearing the environment first means the records that stay alive can never be attached
        // again.
        imp->m_env = nullptr;
        imp->detach();
    }
    for (ZnLspReactorImp* imp : all) imp->Release();
    // The map is deleted only when it is empty; records still held elsewhere keep it and later
    // remove themselves from it.
    if (g_reactors->empty()) {
        delete g_reactors;
        g_reactors = nullptr;
    }
    ZnLspEnv::s_going = nullptr;
    // Unregistered by the same names init registered.
    for (const auto& c : kHostClasses) jdrxUnregisterClass(c.name);
    currentDocument = nullptr;
    documentOf = nullptr;
}

// Creates the map lazily, so a record made before init or after shutdown is still registered.
void ZnLspReactorRegistry::add(ZnLspReactorImp* imp) {
    if (!g_reactors) g_reactors = new std::map<uint64_t, ZnLspReactorImp*>();
    g_reactors->emplace(imp->m_seq, imp);
}

// Tolerates a map that was already deleted.
void ZnLspReactorRegistry::remove(ZnLspReactorImp* imp) {
    if (!g_reactors) return;
    g_reactors->erase(imp->m_seq);
}

// A linear walk over every record, in creation order.
std::vector<ZnLspReactorImp*> ZnLspReactorRegistry::reactorsOf(const ZnLspEnv* env, int type) {
    std::vector<ZnLspReactorImp*> out;
    if (!g_reactors) return out;
    for (auto& [seq, imp] : *g_reactors)
        if (imp->m_env == env && (type < 0 || imp->m_type == type)) out.push_back(imp);
    return out;
}

void ZnLspReactorRegistry::forEach(const std::function<void(ZnLspReactorImp*)>& visit) {
    if (!g_reactors) return;
    std::vector<ZnLspReactorImp*> all;
    // Snapshot, so a visit that creates or frees records does not disturb the walk over the map.
    for (auto& [seq, imp] : *g_reactors) all.push_back(imp);
    for (ZnLspReactorImp* imp : all) visit(imp);
}

void ZnLspReactorRegistry::forgetEnvironment(ZnLspEnv* env) {
    znReactorForgetPending(env);
    // The drawing's own namespace goes only when the drawing closes.
    if (dynamic_cast<ZnLspDocEnv*>(env) && documentOf) znAcetReactorIdsForget(documentOf(env), false);
    if (!g_reactors || g_reactors->empty()) return;
    // Taken as a snapshot and held, as in setActiveFalse, because detaching can free records.
    std::vector<ZnLspReactorImp*> mine = reactorsOf(env, -1);
    for (ZnLspReactorImp* imp : mine) imp->AddRef();
    for (ZnLspReactorImp* imp : mine) {
        // Cleared before detach so that nothing attaches to the ending environment again.
        imp->m_env = nullptr;
        imp->detach();
    }
    for (ZnLspReactorImp* imp : mine) imp->Release();
}

// Borrowed; valid while the innermost entry stays on the stack.
ZnLspNode* ZnLspReactorRegistry::activeEventSymbol() { return g_running.empty() ? nullptr : g_running.back().keyword.get(); }

// Zero outside every callback.
int ZnLspReactorRegistry::callbackDepth() { return int(g_running.size()); }
