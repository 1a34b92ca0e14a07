// The plug-in API's implementation (znlspplugin.h): registrations on the
// ActiveX board, calls of registered functions, values of modules' own
// kinds, and the reactor operations.
//
// A registered function becomes an ordinary built-in node whose table entry
// is made here (one per registration, kept for the life of the process, so
// nodes and compiled calls that point at it stay valid); the entry's family
// number indexes the registration, and the one handler below looks it up,
// refusing registrations withdrawn since ("ADS 请求错误").
#include "znlsppluginapi.h"

#include <deque>
#include <memory>
#include <string>

#include "jddb.h"
#include "jdextapp.h"
#include "znlspactivexnodes.h"
#include "znlspbuiltin.h"
#include "znlspdocenv.h"
#include "znlspeval.h"
#include "znlsphostreactors.h"
#include "znlspplugin.h"
#include "znlspreactor.h"
#include "znlspvlobject.h"
#include "znlspvlxmodule.h"

namespace {

// One registered function or special form. Its position in registrations() is the family number
// stored in its table entry. Clearing `live` makes callRegistered refuse the call. Entries are
// never erased, so positions stay stable.
struct Registration {
    std::string name;
    ZnLspPluginFn fn = nullptr;
    void* data = nullptr;
    const void* owner = nullptr;
    bool live = true;
};

// Never freed: table entries of registrations are pointed at by nodes.
std::deque<Registration>& registrations() {
    // A deque keeps its elements at fixed addresses when it grows at the end. The name text held
    // by a table entry, and the entry address held by a function node, therefore stay valid as
    // more registrations arrive. Both deques are heap objects that are never deleted, so no
    // destructor runs on them at process exit.
    static auto* list = new std::deque<Registration>();
    return *list;
}
std::deque<ZnLspBuiltinDef>& entries() {
    static auto* list = new std::deque<ZnLspBuiltinDef>();
    return *list;
}

// Names pass through JdString's upper-casing, so registration, lookup and apply use one case rule
// for every name.
std::string upper(const char* s) { return JdString::fromUtf8(s).makeUpper().toUtf8(); }

// A module's own kind of value: the node owns the object.
class ZnLspForeignNode : public ZnLspObjectNode {
public:
    // The node takes ownership of the object and deletes it when the node is destroyed.
    explicit ZnLspForeignNode(ZnLspForeignObject* object)
        : ZnLspObjectNode(LSP_TYPE_OBJECT), m_object(object) {}
    ~ZnLspForeignNode() override { delete m_object; }
    ZnLspForeignObject* object() const { return m_object; }
    const char* typeName() const override { return m_object->typeName(); }
    void appendValueText(std::string& out, bool quoted) const override { out += m_object->print(quoted); }
    // Identity decides first. Only CMP_EQUAL also asks the object's equal, and only for a distinct
    // foreign node whose type name matches this one. For example, two nodes wrapping equal objects
    // of one type compare equal under CMP_EQUAL but not under CMP_EQ. Any other node is compared
    // by identity alone before compareByEquality applies the kind.
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const override {
        const ZnLspForeignNode* f = foreignOf(other);
        bool same = f == this;
        if (kind == CMP_EQUAL && f && !same && std::string(f->typeName()) == typeName()) same = m_object->equal(*f->m_object);
        return compareByEquality(kind, same, this, other, err);
    }
    // A deep copy goes through CloneItem like a shallow one, so the owned object is not
    // duplicated.
    ZnLspNode* deepCloneItem(bool) const override { return CloneItem(); }
    // An object that cannot leave its document is refused, with the printed value in the message.
    // A null err gives just false.
    bool isCanExport(ZnLspErrorObjectNode* err) const override {
        if (m_object->canLeaveDocument()) return true;
        if (err) err->SetMessage(MSG_CROSS_DOCUMENT, valueToAcadString(true));
        return false;
    }
    static const ZnLspForeignNode* foreignOf(const ZnLspNode* n);

private:
    ZnLspForeignObject* m_object;
};

// Foreign nodes share the general object type code with nothing else the
// engine makes, but are told apart by their class to be sure.
const ZnLspForeignNode* ZnLspForeignNode::foreignOf(const ZnLspNode* n) {
    // The type code is checked first, and the dynamic_cast then confirms the class. A null node
    // gives null.
    return n && n->type() == LSP_TYPE_OBJECT ? dynamic_cast<const ZnLspForeignNode*>(n) : nullptr;
}

// The drawing object an owner value stands for: a module's foreign object
// or an object of the object model.
bool foreignEntityName(const ZnLspNode* owner, long out[2]) {
    // Turns a VLA object node or a foreign node into a drawing entity name. The object itself
    // supplies the name, and a VLA node holding no object gives false. Every other node gives
    // false. znPluginApiInit installs this function as the engine's owner hook, and addOwner uses
    // it to accept owners.
    if (const ZnLspVlaObjectNode* o = asVlaObjectNode(owner)) return o->object() && o->object()->entityName(out);
    const ZnLspForeignNode* f = ZnLspForeignNode::foreignOf(owner);
    return f && f->object()->entityName(out);
}

// The entry under `key` of a dictionary when it is LISP data (a
// drawing-resident engine object): its name in `out`.
bool ldataEntry(const long dict[2], const char* key, jds_name out) {
    // A null key is searched as empty text. In the returned chain, group -1 carries the entry's
    // name, which is copied to `out` even when the answer is false. Group 0 carries the type,
    // which is compared case-insensitively with the engine's DXF name. Only a matching type makes
    // the answer true, and the chain is released in every case.
    resbuf* entry = jddbDictSearch(dict, JdString::fromUtf8(key ? key : "").c_str(), 0);
    bool ours = false;
    for (const resbuf* rb = entry; rb; rb = rb->rbnext) {
        if (rb->restype == -1) {
            out[0] = rb->resval.rlname[0];
            out[1] = rb->resval.rlname[1];
        } else if (rb->restype == 0 && rb->resval.rstring) {
            ours = JdString(rb->resval.rstring).compareNoCase(ZnLspVlObject::kDxfName) == 0;
        }
    }
    jdutRelRb(entry);
    return ours;
}

class PluginApi;
PluginApi& api();

// One call of a registered function.
class PluginCall final : public ZnLspCall {
public:
    // Built on the stack by callRegistered for a single call, holding references to that call's
    // arguments, environment and error object, so it must not be kept past the call. Every value
    // it hands out is tied to the api that made it.
    PluginCall(const ZnLspPluginApi& a, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, void* data)
        : m_api(a), m_args(args), m_env(env), m_err(err), m_data(data) {}
    ZnLspEnv& env() { return m_env; }
    ZnLspErrorObjectNode& err() { return m_err; }
    ZnLspValue wrap(ZnLspNode* n) const { return ZnLspValue(&m_api, n); }

    size_t argCount() const override { return m_args.ArgCount(); }
    // A missing argument gives an empty value, not nil. A present one is handed over with an added
    // reference.
    ZnLspValue arg(size_t i) const override {
        ZnLspNode* n = m_args.GetArg(i);
        return n ? wrap(n->AddRef()) : ZnLspValue();
    }
    void* data() const override { return m_data; }
    // A null detail is recorded as empty text.
    void fail(int code, const char* detail) override { m_err.SetError(code, detail ? detail : ""); }
    // Without a value to show, a plain bad-argument-type error takes the place of the typed one.
    void failType(int kind, const ZnLspValue& v) override {
        if (v) m_err.SetTypeErr(kind, v.node());
        else m_err.SetError(ERR_BAD_ARG_TYPE);
    }
    void failValue(int code, const ZnLspValue& v) override {
        m_err.SetError(code, v ? v.node()->valueToAcadString(true) : JdString());
    }
    bool failed() const override { return !m_err.IsOk(); }
    // An empty form gives an empty value and sets no error. Otherwise the form is evaluated in the
    // caller's environment, and any error lands in the call's error object.
    ZnLspValue eval(const ZnLspValue& form) override {
        if (!form) return ZnLspValue();
        return wrap(form.node()->eval(m_env, m_err));
    }
    // A symbol or string head is looked up by its upper-cased name in the caller's environment.
    // The symbol stays the head, and its current value becomes the function, so apply of "car"
    // calls the value of CAR. `held` keeps a shared reference to that function for the length of
    // the call. Empty argument values are passed as nil.
    ZnLspValue apply(const ZnLspValue& fn, const std::vector<ZnLspValue>& args) override {
        if (!fn) return ZnLspValue();
        ZnLspNode* f = fn.node();
        ZnLspNode* head = f;
        if (f->IsSymbolNode() || f->IsString()) {
            std::string name = f->IsSymbolNode() ? static_cast<ZnLspSymbolNode*>(f)->SymbolName().c_str() : znPrinted(f, false);
            ZnLspSymbolNode* sym = m_env.intern(upper(name.c_str()));
            head = sym;
            f = sym->value();
        }
        ZnLspNodeRef held = ZnLspNodeRef::share(f);
        ZnLspArgument a;
        for (const ZnLspValue& v : args) a.PushArg(v ? v.node()->AddRef() : ZnLspNode::quickCreateNilNode());
        return wrap(znCallHeadValue(head, f, a, m_env, m_err));
    }
    // A null name is treated as empty text. This holds here and in symbolValue.
    ZnLspValue symbol(const char* name) override { return wrap(m_env.regainSymbolNode(upper(name ? name : ""))); }
    ZnLspValue none() override { return wrap(znNone(m_env)); }
    ZnLspValue symbolValue(const char* name) override { return wrap(m_env.CopySymbolValue(upper(name ? name : ""))); }
    // The text goes in as the argument of %ls, so a percent sign in it is printed literally.
    void print(const char* text) override { jdutPrintf(L"%ls", JdString::fromUtf8(text ? text : "").c_str()); }

private:
    const ZnLspPluginApi& m_api;
    ZnLspArgument& m_args;
    ZnLspEnv& m_env;
    ZnLspErrorObjectNode& m_err;
    void* m_data;
};

// This downcast assumes that the call given to the api is the PluginCall made by callRegistered.
PluginCall& callOf(ZnLspCall& c) { return static_cast<PluginCall&>(c); }

// The one handler of every registered function.
ZnLspNode* callRegistered(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int index);

// Gives null for any value that is not a reactor node. The reactor operations below then answer
// false, -1 or nil, or do nothing.
znvlrobjectnode* reactorOf(const ZnLspValue& v) { return asReactorNode(v.node()); }

class PluginApi final : public ZnLspPluginApi {
public:
    // Both kinds of registration share add. A special form ignores counts: its table entry gets 0
    // and -1 as its limits, and its node is a ZnLspRefParamFunctionNode rather than a
    // ZnLspEvalParamFunctionNode.
    bool registerFunction(const char* name, ZnLspPluginFn fn, int minArgs, int maxArgs, void* data,
                          const void* owner) override {
        return add(name, fn, minArgs, maxArgs, data, owner, false);
    }
    bool registerSpecialForm(const char* name, ZnLspPluginFn fn, void* data, const void* owner) override {
        return add(name, fn, 0, -1, data, owner, true);
    }
    // Each live registration of the owner is marked dead, and its board symbol is rebound to nil,
    // which frees the old value. Table entries stay, so function nodes captured elsewhere still
    // point at a valid entry, and callRegistered refuses them. Keywords and values do not record
    // an owner, so they stay bound.
    void unregisterModule(const void* owner) override {
        for (Registration& r : registrations())
            if (r.owner == owner && r.live) {
                r.live = false;
                ZnLspBoard* board = ZnLspEnv::GetActiveXBoard();
                ZnLspNode* old = board->SwapSymbolValue(r.name, ZnLspNode::quickCreateNilNode());
                ZnLspNode::FreeNodeItem(old);
            }
    }

    // A keyword is a symbol bound to itself on the board, so it evaluates to its own name. If the
    // board has already been imported, the symbol is pushed into every open document and importing
    // module at once.
    bool registerKeyword(const char* name, const void*) override {
        if (!name || !*name) return false;
        ZnLspBoard* board = ZnLspEnv::GetActiveXBoard();
        const std::string n = upper(name);
        board->SetSymbolValue(n, board->regainSymbolNode(n));
        if (ZnLspEnv::ActiveXLoaded()) importEverywhere(board->FindSymbol(n));
        return true;
    }

    // These are the reference-count hooks for values made through this api.
    void retain(ZnLspNode* node) const override { node->AddRef(); }
    void release(ZnLspNode* node) const override { node->Release(); }

    ZnLspValue nil() const override { return w(znNil()); }
    ZnLspValue t(ZnLspCall& call) const override { return w(znT(callOf(call).env())); }
    ZnLspValue makeInteger(int64_t v) const override { return w(znInt(v)); }
    ZnLspValue makeReal(double v) const override { return w(znReal(v)); }
    ZnLspValue makeString(const char* utf8) const override { return w(znStr(std::string(utf8 ? utf8 : ""))); }
    // Empty item values become nil. A tail that is empty or nil is dropped. A list tail is spliced
    // in item by item, and any other tail is added after a dot. With items (1 2), tail (3 4) gives
    // (1 2 3 4) and tail 5 gives (1 2 . 5). With no items, every tail is dropped.
    ZnLspValue makeList(const std::vector<ZnLspValue>& items, const ZnLspValue& tail) const override {
        ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
        for (const ZnLspValue& v : items) a->AddNode(v ? v.node()->AddRef() : znNil());
        if (tail && !tail.node()->IsLspFalse() && !a->isEmpty()) {
            if (tail.node()->IsList()) {
                const auto* l = static_cast<const ZnLspListNode*>(tail.node());
                for (size_t i = 0; i < l->length(); ++i) a->AddNode(l->item(i)->AddRef());
            } else {
                a->AddNode(ZnLspNode::quickCreateDotNode());
                a->AddNode(tail.node()->AddRef());
            }
        }
        return w(ZnLspNode::createListNilNode(a));
    }
    ZnLspValue makeEntityName(const long name[2]) const override { return w(ZnLspNode::createEntityNameNode(name)); }
    ZnLspValue makeSelectionSet(const long name[2]) const override { return w(ZnLspNode::createPicksetNode(name)); }
    // The new node takes ownership of the object. A null object gives an empty value.
    ZnLspValue makeForeign(ZnLspForeignObject* object) const override {
        return object ? w(new ZnLspForeignNode(object)) : ZnLspValue();
    }

    // Nil is tested before the type switch, so it reports Nil whatever its code. Foreign nodes
    // share LSP_TYPE_OBJECT and are therefore picked out before the switch as well. Codes not
    // listed report Function or Other.
    ZnLspKind kind(const ZnLspValue& v) const override {
        const ZnLspNode* n = v.node();
        if (!n) return ZnLspKind::None;
        if (n->IsLspFalse()) return ZnLspKind::Nil;
        if (ZnLspForeignNode::foreignOf(n)) return ZnLspKind::Foreign;
        switch (n->type()) {
        case LSP_TYPE_SHORT:
        case LSP_TYPE_LONG: return ZnLspKind::Integer;
        case LSP_TYPE_REAL: return ZnLspKind::Real;
        case LSP_TYPE_STRING:
        case LSP_TYPE_CADSTRING: return ZnLspKind::String;
        case LSP_TYPE_SYMBOL: return ZnLspKind::Symbol;
        case LSP_TYPE_LIST: return ZnLspKind::List;
        case LSP_TYPE_ENAME: return ZnLspKind::EntityName;
        case LSP_TYPE_PICKSET: return ZnLspKind::SelectionSet;
        case LSP_TYPE_FILE: return ZnLspKind::File;
        case LSP_TYPE_REACTOR: return ZnLspKind::Reactor;
        case LSP_TYPE_VLAOBJECT: return ZnLspKind::VlaObject;
        case LSP_TYPE_VARIANT: return ZnLspKind::Variant;
        case LSP_TYPE_SAFEARRAY: return ZnLspKind::SafeArray;
        default: return n->IsFunctionObject() ? ZnLspKind::Function : ZnLspKind::Other;
        }
    }
    std::string typeName(const ZnLspValue& v) const override { return v ? v.node()->typeName() : ""; }
    // An empty value, or one that is not a fixnum, gives false and leaves `out` as it was.
    bool integerValue(const ZnLspValue& v, int64_t& out) const override {
        long long x;
        if (!v || !v.node()->isFixNump(x, nullptr)) return false;
        out = x;
        return true;
    }
    bool realValue(const ZnLspValue& v, double& out) const override { return v && v.node()->isNumberp(out, nullptr); }
    // The text is the value's unquoted printed form.
    bool stringValue(const ZnLspValue& v, std::string& out) const override {
        if (!v || !v.node()->IsString()) return false;
        out = znPrinted(v.node(), false);
        return true;
    }
    // Nil reports as "NIL" unless the node is also a list, which is refused.
    bool symbolName(const ZnLspValue& v, std::string& out) const override {
        if (!v) return false;
        if (v.node()->IsSymbolNode()) out = static_cast<ZnLspSymbolNode*>(v.node())->SymbolName().c_str();
        else if (v.node()->IsLspFalse() && !v.node()->IsList()) out = "NIL";
        else return false;
        return true;
    }
    // `out` is cleared first in every case. Nil gives true with no items, and a dotted list or any
    // non-list gives false. Each item is handed over with an added reference.
    bool listItems(const ZnLspValue& v, std::vector<ZnLspValue>& out) const override {
        out.clear();
        if (!v) return false;
        if (v.node()->IsLspFalse()) return true;
        if (!v.node()->IsList()) return false;
        const auto* l = static_cast<const ZnLspListNode*>(v.node());
        if (l->isDotted()) return false;
        for (size_t i = 0; i < l->length(); ++i) out.push_back(w(l->item(i)->AddRef()));
        return true;
    }
    bool entityName(const ZnLspValue& v, long out[2]) const override {
        const ZnLspEnityNode* e = asEntityNode(v.node());
        if (!e) return false;
        e->getEntityName(out);
        return true;
    }
    bool selectionSetName(const ZnLspValue& v, long out[2]) const override {
        const ZnLspSelectionSetNode* s = asPicksetNode(v.node());
        if (!s) return false;
        s->getPickSet(out);
        return true;
    }
    // A file node with no file data gives false.
    bool fileName(const ZnLspValue& v, std::string& out) const override {
        const ZnLspFileNode* f = asFileNode(v.node());
        if (!f || !f->fileData()) return false;
        out = f->fileData()->fileName().c_str();
        return true;
    }
    ZnLspForeignObject* foreign(const ZnLspValue& v) const override {
        const ZnLspForeignNode* f = ZnLspForeignNode::foreignOf(v.node());
        return f ? f->object() : nullptr;
    }
    bool isFunction(const ZnLspValue& v) const override { return v && v.node()->IsFunctionObject(); }
    std::string print(const ZnLspValue& v, bool quoted) const override { return v ? znPrinted(v.node(), quoted) : ""; }
    // Two empty values are equal, and one empty value against a filled one is not. Errors raised
    // by the comparison go into a scratch object and are dropped.
    bool equal(const ZnLspValue& a, const ZnLspValue& b, bool identical) const override {
        if (!a || !b) return !a && !b;
        ZnLspErrorObjectNode scratch;
        return a.node()->Compare(identical ? CMP_EQ : CMP_EQUAL, b.node(), scratch);
    }

    int reactorTypeCount() const override { return VLR_TYPE_COUNT; }
    // The type number is checked by znReactorType. An unknown type gives null here and a count of
    // 0 in reactorEventCount.
    const char* reactorTypeKeyword(int type) const override {
        const ZnLspReactorTypeInfo* t = znReactorType(type);
        return t ? t->keyword : nullptr;
    }
    int reactorEventCount(int type) const override {
        const ZnLspReactorTypeInfo* t = znReactorType(type);
        return t ? t->eventCount : 0;
    }
    // An event outside 0 to eventCount-1 gives null.
    const char* reactorEventKeyword(int type, int event) const override {
        const ZnLspReactorTypeInfo* t = znReactorType(type);
        if (!t || event < 0 || event >= t->eventCount) return nullptr;
        return t->events[event];
    }
    // The new reactor is tied to the caller's environment, and reactorInCallerDocument later
    // compares against that environment.
    ZnLspValue makeReactor(ZnLspCall& call, int type) const override {
        if (!znReactorType(type)) return ZnLspValue();
        return w(new znvlrobjectnode(type, callOf(call).env()));
    }
    int reactorType(const ZnLspValue& r) const override {
        const znvlrobjectnode* n = reactorOf(r);
        return n ? n->getReactorType() : -1;
    }
    ZnLspValue reactorData(const ZnLspValue& r) const override {
        const znvlrobjectnode* n = reactorOf(r);
        return w(n ? n->getData() : znNil());
    }
    // A persistent reactor refuses data that cannot be stored in the drawing, and the message
    // includes the printed data. Empty data is stored as nil.
    bool setReactorData(ZnLspCall& call, const ZnLspValue& r, const ZnLspValue& data) const override {
        znvlrobjectnode* n = reactorOf(r);
        if (!n) return false;
        if (n->isPersistent() && data && !ZnLspVlObjectStorable(data.node())) {
            callOf(call).err().SetMessage(MSG_REACTOR_NOT_STORABLE, data.node()->valueToAcadString(true));
            return false;
        }
        n->setData(data ? data.node()->AddRef() : znNil());
        return true;
    }
    // An owner is accepted when it is an entity name, or a value that foreignEntityName can
    // resolve to a drawing object. The resolved name is not used here. Anything else is a
    // TE_VLAOBJECT type error.
    bool addOwner(ZnLspCall& call, const ZnLspValue& r, const ZnLspValue& owner) const override {
        znvlrobjectnode* n = reactorOf(r);
        if (!n || !owner) return false;
        long name[2];
        if (!asEntityNode(owner.node()) && !foreignEntityName(owner.node(), name)) {
            callOf(call).err().SetTypeErr(TE_VLAOBJECT, owner.node());
            return false;
        }
        n->addOwner(owner.node()->AddRef());
        return true;
    }
    bool removeOwner(const ZnLspValue& r, const ZnLspValue& owner) const override {
        znvlrobjectnode* n = reactorOf(r);
        return n && owner && n->removeOwner(owner.node());
    }
    ZnLspValue owners(const ZnLspValue& r) const override {
        const znvlrobjectnode* n = reactorOf(r);
        return w(n ? n->getOwners() : znNil());
    }
    // An empty callback is stored as nil.
    void setReaction(const ZnLspValue& r, int event, const ZnLspValue& callback) const override {
        if (znvlrobjectnode* n = reactorOf(r)) n->setReactions(event, callback ? callback.node()->AddRef() : znNil());
    }
    ZnLspValue reaction(const ZnLspValue& r, int event) const override {
        const znvlrobjectnode* n = reactorOf(r);
        return w(n ? n->getReaction(event) : znNil());
    }
    ZnLspValue reactions(ZnLspCall& call, const ZnLspValue& r) const override {
        const znvlrobjectnode* n = reactorOf(r);
        return w(n ? n->getReactions(callOf(call).env()) : znNil());
    }
    void setActive(const ZnLspValue& r, bool active) const override {
        if (znvlrobjectnode* n = reactorOf(r)) n->setActive(active);
    }
    bool isActive(const ZnLspValue& r) const override {
        const znvlrobjectnode* n = reactorOf(r);
        return n && n->isActive();
    }
    void setAllDocuments(const ZnLspValue& r, bool all) const override {
        if (znvlrobjectnode* n = reactorOf(r)) n->setAllDocument(all);
    }
    bool isAllDocuments(const ZnLspValue& r) const override {
        const znvlrobjectnode* n = reactorOf(r);
        return n && n->isAllDocument();
    }
    // A refusal from the reactor is reported through the call's error object.
    bool setPersistent(ZnLspCall& call, const ZnLspValue& r, bool persistent) const override {
        znvlrobjectnode* n = reactorOf(r);
        return n && n->setPersistent(persistent, callOf(call).err());
    }
    bool isPersistent(const ZnLspValue& r) const override {
        const znvlrobjectnode* n = reactorOf(r);
        return n && n->isPersistent();
    }
    ZnLspValue persistentReactors(ZnLspCall& call) const override {
        return w(znvlrobjectnode::getAllPersistent(callOf(call).env()));
    }
    ZnLspValue reactors(ZnLspCall& call, int type) const override {
        return w(znvlrobjectnode::getActiveNode(callOf(call).env(), type));
    }
    // Compares the environment the reactor was made in with the caller's environment, by address.
    bool reactorInCallerDocument(ZnLspCall& call, const ZnLspValue& r) const override {
        const znvlrobjectnode* n = reactorOf(r);
        return n && n->getEnv() == &callOf(call).env();
    }
    ZnLspValue activeEvent(ZnLspCall&) const override { return w(znvlrobjectnode::getActiveEventSymbol()); }


    // Works like registerKeyword but binds the given value, with an added reference. An empty name
    // or an empty value is refused.
    bool registerValue(const char* name, const ZnLspValue& value, const void*) override {
        if (!name || !*name || !value) return false;
        ZnLspBoard* board = ZnLspEnv::GetActiveXBoard();
        const std::string n = upper(name);
        board->SetSymbolValue(n, value.node()->AddRef());
        if (ZnLspEnv::ActiveXLoaded()) importEverywhere(board->FindSymbol(n));
        return true;
    }
    ZnLspValue makeVlaObject(ZnLspVlaObject* object) const override { return w(new ZnLspVlaObjectNode(object)); }
    bool vlaObject(const ZnLspValue& v, ZnLspVlaObject*& out) const override {
        const ZnLspVlaObjectNode* o = asVlaObjectNode(v.node());
        out = o ? o->object() : nullptr;
        return o != nullptr;
    }
    // Answers true for any VLA object node, whether or not it still held an object.
    bool releaseVlaObject(const ZnLspValue& v) const override {
        ZnLspVlaObjectNode* o = asVlaObjectNode(v.node());
        if (o) o->releaseObject();
        return o != nullptr;
    }
    // An empty value is wrapped as nil.
    ZnLspValue makeVariant(uint16_t type, const ZnLspValue& value) const override {
        return w(new ZnLspVariantNode(type, value ? value.node()->AddRef() : znNil()));
    }
    bool variantValue(const ZnLspValue& v, uint16_t& type, ZnLspValue& value) const override {
        const ZnLspVariantNode* n = asVariantNode(v.node());
        if (!n) return false;
        type = n->variantType();
        value = w(n->value()->AddRef());
        return true;
    }
    // Element counts are multiplied as doubles, so many large dimensions cannot overflow. Each
    // dimension needs hi ≥ lo-1. A zero-length one such as (0,-1) is allowed and makes the total
    // 0. At least one dimension is required, with at most 2^24 elements. For example, (0,9) and
    // (1,4) give 40 elements, while (0,-2) gives -1 and is refused. `init` holds the initial value
    // while the array is built.
    ZnLspValue makeSafeArray(uint16_t elementType, const std::vector<std::pair<long, long>>& bounds,
                             const ZnLspValue& initial) const override {
        constexpr double kMaxElements = double(1 << 24);
        std::vector<ZnLspSafeArrayData::Bound> b;
        double total = 1;
        for (const auto& [lo, hi] : bounds) {
            if (double(hi) - double(lo) + 1 < 0) return ZnLspValue();
            total *= double(hi) - double(lo) + 1;
            b.push_back({lo, hi});
        }
        if (b.empty() || total < 0 || total > kMaxElements) return ZnLspValue();
        ZnLspNodeRef init(initial ? initial.node()->AddRef() : znNil());
        return w(new ZnLspSafeArrayNode(new ZnLspSafeArrayData(elementType, std::move(b), init.get())));
    }
    // Bounds are cleared and then refilled in dimension order as (lower, upper) pairs.
    bool safeArrayInfo(const ZnLspValue& v, uint16_t& elementType, std::vector<std::pair<long, long>>& bounds) const override {
        const ZnLspSafeArrayNode* n = asSafeArrayNode(v.node());
        if (!n) return false;
        elementType = n->data()->elementType();
        bounds.clear();
        for (const auto& b : n->data()->bounds()) bounds.emplace_back(b.lower, b.upper);
        return true;
    }
    // The offset is a flat index, checked against the array's total size.
    ZnLspValue safeArrayElement(const ZnLspValue& v, size_t offset) const override {
        const ZnLspSafeArrayNode* n = asSafeArrayNode(v.node());
        if (!n || offset >= n->data()->size()) return ZnLspValue();
        return w(n->data()->at(offset)->AddRef());
    }
    // An empty value is stored as nil.
    bool setSafeArrayElement(const ZnLspValue& v, size_t offset, const ZnLspValue& value) const override {
        const ZnLspSafeArrayNode* n = asSafeArrayNode(v.node());
        if (!n || offset >= n->data()->size()) return false;
        if (value && znReachesSafeArray(value.node(), n->data())) return false;   // would hold itself
        n->data()->set(offset, value ? value.node()->AddRef() : znNil());
        return true;
    }
    bool reachesArray(const ZnLspValue& value, const ZnLspValue& array) const override {
        const ZnLspSafeArrayNode* n = asSafeArrayNode(array.node());
        return n && value && znReachesSafeArray(value.node(), n->data());
    }

    bool isStorable(const ZnLspValue& v) const override { return v && ZnLspVlObject::isStorable(v.node()); }
    // The value must be storable, or the error carries its printed form. If the key holds this
    // engine's LISP data, that entry is replaced. If the key holds any other entry, the call is
    // refused. If the key is absent, a new entry is appended. Any failed status reports a bad
    // argument naming the key.
    bool ldataPut(ZnLspCall& call, const long dict[2], const char* key, const ZnLspValue& value) const override {
        ZnLspErrorObjectNode& err = callOf(call).err();
        if (!value || !ZnLspVlObject::isStorable(value.node())) {
            err.SetError(ERR_BAD_ARGUMENT, value ? value.node()->valueToAcadString(true) : JdString());
            return false;
        }
        const JdString k = JdString::fromUtf8(key ? key : "");
        ZnLspVlObject obj;
        obj.setValues({ZnLspNodeRef::share(value.node())});
        jds_name old = {0, 0}, made = {0, 0};
        int status;
        if (ldataEntry(dict, key, old)) {
            status = obj.replace(dict, k, made);
        } else if (resbuf* other = jddbDictSearch(dict, k.c_str(), 0)) {
            // The key holds something else (another application's object): kept.
            jdutRelRb(other);
            status = JdRejected;
        } else {
            status = obj.append(dict, k, made);
        }
        if (status != JdNormal) {
            err.SetError(ERR_BAD_ARGUMENT, k);
            return false;
        }
        return true;
    }
    // Gives an empty value, not nil, when the key holds no LISP data or the entry fails to load. A
    // loaded object with no values gives nil. Otherwise the first stored value is returned with an
    // added reference.
    ZnLspValue ldataGet(ZnLspCall& call, const long dict[2], const char* key) const override {
        jds_name entry = {0, 0};
        if (!ldataEntry(dict, key, entry)) return ZnLspValue();
        ZnLspVlObject obj;
        if (!obj.load(entry, callOf(call).env())) return ZnLspValue();
        const auto& values = obj.values();
        return values.empty() ? w(znNil()) : w(values.front().get()->AddRef());
    }
    // Only an entry of this engine's LISP data is removed, and anything else under the key answers
    // false.
    bool ldataDelete(const long dict[2], const char* key) const override {
        jds_name entry = {0, 0};
        return ldataEntry(dict, key, entry) && ZnLspVlObject::remove(dict, JdString::fromUtf8(key ? key : "")) == JdNormal;
    }

private:
    ZnLspValue w(ZnLspNode* n) const { return ZnLspValue(this, n); }
    static bool ZnLspVlObjectStorable(const ZnLspNode* n);

    // A null or empty name, or a null function, is refused before anything is stored. The
    // registration and its table entry are appended together, so the third registration gets index
    // 2, which its entry carries as its family number. Registering a name again rebinds the board
    // symbol to the new node, while the older registration stays live.
    bool add(const char* name, ZnLspPluginFn fn, int minArgs, int maxArgs, void* data, const void* owner, bool special) {
        if (!name || !*name || !fn) return false;
        Registration& r = registrations().emplace_back();
        r.name = upper(name);
        r.fn = fn;
        r.data = data;
        r.owner = owner;
        const int index = int(registrations().size() - 1);
        entries().push_back({r.name.c_str(), nullptr, &callRegistered, short(special ? 0 : minArgs),
                             short(special ? -1 : maxArgs), index, special});
        const ZnLspBuiltinDef* def = &entries().back();
        ZnLspFunctionNode* node = special ? static_cast<ZnLspFunctionNode*>(new ZnLspRefParamFunctionNode(def, nullptr))
                                          : static_cast<ZnLspFunctionNode*>(new ZnLspEvalParamFunctionNode(def, nullptr));
        ZnLspBoard* board = ZnLspEnv::GetActiveXBoard();
        board->SetSymbolValue(r.name, node);
        // Drawings that imported the board already get the name too.
        if (ZnLspEnv::ActiveXLoaded()) importEverywhere(board->FindSymbol(r.name));
        return true;
    }
    // Puts the symbol into each open document and into each module of that document that has a
    // separate namespace, imports the board and has an environment of its own.
    static void importEverywhere(ZnLspSymbolNode* sym) {
        for (const auto& [serial, doc] : ZnLspDocEnv::openDocuments()) {
            doc->importActiveXName(sym);
            for (const auto& m : doc->bundles())
                if (m->IsSeparateNamespace() && m->IsImportActiveX())
                    if (ZnLspEnv* own = m->GetModuleEnv()) own->importActiveXName(sym);
        }
    }
};

// Refuses an index out of range or a withdrawn registration. An empty result with no error set
// becomes the ADS request error. A result returned alongside an error is dropped. Otherwise
// release() hands the node to the engine.
ZnLspNode* callRegistered(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int index) {
    const std::deque<Registration>& regs = registrations();
    if (index < 0 || size_t(index) >= regs.size() || !regs[size_t(index)].live) {
        err.SetMessage(MSG_ADS_REQUEST);
        return nullptr;
    }
    const Registration& r = regs[size_t(index)];
    PluginCall call(api(), args, env, err, r.data);
    ZnLspValue result = r.fn(call);
    if (!result) {
        if (err.IsOk()) err.SetMessage(MSG_ADS_REQUEST);
        return nullptr;
    }
    if (!err.IsOk()) return nullptr;
    return result.release();
}

// This is the one api instance, built on first use. Every value and call in this file is tied to
// it.
PluginApi& api() {
    static PluginApi instance;
    return instance;
}

}  // namespace

bool PluginApi::ZnLspVlObjectStorable(const ZnLspNode* n) { return ZnLspVlObject::isStorable(n); }

ZnLspPluginApi* znPluginApi() { return &api(); }

// Exit clears the owner hook and marks every registration dead, so function nodes that outlive it
// are refused by callRegistered.
void znPluginApiInit() { znOwnerEntityName = &foreignEntityName; }

void znPluginApiExit() {
    znOwnerEntityName = nullptr;
    for (Registration& r : registrations()) r.live = false;
}
