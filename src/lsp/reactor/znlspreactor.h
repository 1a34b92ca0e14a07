// Reactors: the LISP value that attaches callbacks to host events, the
// shared record behind it, the type and event tables, the registry of live
// reactors, and the dispatch of one event to its callback.
//
// Design note.
//
// Why. Programs keep drawings in step by reacting to what happens: a
// command ends, an object is modified, a variable changes. A reactor value
// names the events it wants and the LISP function to call for each; the
// host fires events through host-reactor objects (znlsphostreactors.h),
// which build the event's argument list and call OnEvent here.
//
// Records. A reactor value (znvlrobjectnode) points to a shared record
// (ZnLspReactorImp); copies of the value share it, EQ and EQUAL compare the
// record. The record keeps its type, data, owners, reactions, flags, the
// environment it belongs to and that environment's drawing. While it is
// active a host-reactor object holds a value of it, so an active reactor
// lives and fires even when no variable holds it (as users expect); a
// deactivated one lives as long as some value refers to it.
//
// Environments. A record does not hold its environment: when an
// environment goes (its drawing closed, its application unloaded), every
// reactor of it is deactivated and forgets it first (ZnLspEnv's going
// hook), so a reactor never calls into a freed namespace.
//
// Dispatch (OnEvent). No callback: nothing. A reactor without the
// all-documents flag fires only while its drawing is current. The callback
// (a name, or a function) runs with a fresh error object in the reactor's
// environment, with the event keyword on the active-event stack; its
// failure is shown and never reaches the host nor the interrupted
// evaluation. Safety: an event is never dispatched to a reactor that is
// already running that very event (a callback that sets a variable inside a
// variable reactor is not called again for its own change), and callbacks
// nest at most kMaxCallbackDepth deep; beyond that the event is dropped with
// a clear message.
//
// Cost. Creating a reactor: O(log n) in the registry. An event: O(number of
// reactors attached to that host event) plus the callback. Listing the
// reactors of a namespace: O(n). Persistence rewrites a namespace's entry,
// O(its persistent reactors), on each change of a persistent reactor.
//
// Invariants. The registry lists exactly the live records, in creation
// order. A record is attached to a host object iff it is active and has an
// environment. Everything runs on the host's main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "znlspnode.h"

class ZnLspEnv;
class ZnLspDocEnv;
class ZnLspArgument;
class ZnLspReactorImp;
class ZnLspHostReactor;
class JdApDocument;

// The reactor types and their events, in the order of the engine's tables.
enum ZnLspReactorTypeIndex : int {
    VLR_ACDB = 0, VLR_COMMAND, VLR_DEEPCLONE, VLR_DOCMANAGER, VLR_DWG, VLR_DXF, VLR_EDITOR, VLR_INSERT,
    VLR_LINKER, VLR_LISP, VLR_MISCELLANEOUS, VLR_MOUSE, VLR_OBJECT, VLR_SYSVAR, VLR_TOOLBAR, VLR_UNDO,
    VLR_WBLOCK, VLR_WINDOW, VLR_XREF,
    VLR_TYPE_COUNT
};

struct ZnLspReactorTypeInfo {
    const char* keyword;       // ":VLR-OBJECT-REACTOR"
    const char* printName;     // "Object-Reactor"
    const char* const* events; // event names without ":VLR-", index order
    int eventCount;
};
// Null outside 0..VLR_TYPE_COUNT-1.
const ZnLspReactorTypeInfo* znReactorType(int type);
// The event index of a name (":VLR-X" or "X", any case) in a type; -1.
int znReactorEventIndex(int type, const char* name);
// The type of a keyword (":VLR-OBJECT-REACTOR"); -1.
int znReactorTypeOfKeyword(const char* keyword);

// The reactor value.
class znvlrobjectnode : public ZnLspObjectNode {
    ZNLSP_DECLARE_CLASS()
public:
    // A new record of the type in the environment (active).
    znvlrobjectnode(int type, ZnLspEnv& env);
    // Shares an existing record (null: a value without record).
    explicit znvlrobjectnode(ZnLspReactorImp* imp);
    ~znvlrobjectnode() override;

    ZnLspReactorImp* imp() const { return m_imp; }
    int getReactorType() const;
    // New references; nil when unset.
    ZnLspNode* getData() const;
    void setData(ZnLspNode* data);   // takes over the reference
    bool addOwner(ZnLspNode* owner); // takes over; false when already there
    bool removeOwner(const ZnLspNode* owner);
    ZnLspNode* getOwners() const;
    // One pair; a nil callback removes the event's reaction.
    void setReactions(int event, ZnLspNode* callback);   // takes over
    ZnLspNode* getReaction(int event) const;
    // ((event-keyword . callback) ...), keywords interned in `env`.
    ZnLspNode* getReactions(ZnLspEnv& env) const;
    void setActive(bool active);
    bool isActive() const;
    void setAllDocument(bool all);
    bool isAllDocument() const;
    // False with the error set when the reactor cannot be stored.
    bool setPersistent(bool persistent, ZnLspErrorObjectNode& err);
    bool isPersistent() const;
    ZnLspEnv* getEnv() const;
    // Moves the reactor to another namespace (null: none; it is detached
    // then).
    void setEnv(ZnLspEnv* env);
    // Binds callbacks given by name to the symbols of the reactor's
    // namespace (after it was rebuilt from a drawing).
    void loadSymbol();

    // The reactors of a namespace: the persistent ones; the active ones of a
    // type (-1: every type). setActiveFalse deactivates those.
    static ZnLspNode* getAllPersistent(ZnLspEnv& env);
    static ZnLspNode* getActiveNode(ZnLspEnv& env, int type);
    static void setActiveFalse(ZnLspEnv& env, int type);
    // The keyword of the event whose callback runs (a new reference; nil).
    static ZnLspNode* getActiveEventSymbol();

    // Runs the event's callback (see the note at the top); `args` holds the
    // callback's arguments.
    void OnEvent(int event, ZnLspArgument& args);

    const char* typeName() const override { return "VLR"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;
    bool isCanExport(ZnLspErrorObjectNode* err) const override;
    // The same reactor (it belongs to one namespace and never crosses).
    ZnLspNode* regainSymbolPtr(ZnLspBoard&) const override { return CloneItem(); }

private:
    ZnLspReactorImp* m_imp;
};

inline znvlrobjectnode* asReactorNode(const ZnLspNode* n) {
    return n && n->type() == LSP_TYPE_REACTOR ? static_cast<znvlrobjectnode*>(const_cast<ZnLspNode*>(n)) : nullptr;
}

// The shared record.
class ZnLspReactorImp : public ZnLspShareMemoryObject {
public:
    ZnLspReactorImp(int type, ZnLspEnv& env);

    int type() const { return m_type; }
    uint64_t sequence() const { return m_seq; }
    ZnLspEnv* env() const { return m_env; }
    JdApDocument* document() const { return m_doc; }
    const ZnLspNodeRef& data() const { return m_data; }
    const std::vector<ZnLspNodeRef>& owners() const { return m_owners; }
    const std::vector<std::pair<int, ZnLspNodeRef>>& reactions() const { return m_reactions; }
    bool active() const { return m_host != nullptr; }
    bool wantsActive() const { return m_active; }
    bool allDocuments() const { return m_allDocs; }
    bool persistent() const { return m_persistent; }
    // A reactor rebuilt from its drawing is persistent already.
    void markPersistentLoaded() { m_persistent = true; }

private:
    friend class znvlrobjectnode;
    friend class ZnLspReactorRegistry;
    ~ZnLspReactorImp() override;
    void OnFreeItem() override;
    // Attaches to / detaches from the host (the host object holds a value).
    void attach();
    void detach();

    int m_type;
    uint64_t m_seq;
    ZnLspEnv* m_env;            // not held: see "Environments" above
    JdApDocument* m_doc;
    ZnLspNodeRef m_data;
    std::vector<ZnLspNodeRef> m_owners;
    std::vector<std::pair<int, ZnLspNodeRef>> m_reactions;
    bool m_active = true;       // wanted; attached only with an environment
    bool m_allDocs = false;
    bool m_persistent = false;
    ZnLspHostReactor* m_host = nullptr;
    std::vector<int> m_running; // events whose callback is running
};

// The process-wide registry of live records, the active-event stack and the
// engine's hooks into the cad layer.
class ZnLspReactorRegistry {
public:
    static constexpr int kMaxCallbackDepth = 8;

    // Module initialisation and unload.
    static void init();
    static void shutdown();

    // The records of an environment of a type (-1: every type), creation
    // order.
    static std::vector<ZnLspReactorImp*> reactorsOf(const ZnLspEnv* env, int type);
    static void forEach(const std::function<void(ZnLspReactorImp*)>& visit);
    // An environment is going: its reactors are deactivated and forget it.
    static void forgetEnvironment(ZnLspEnv* env);

    // The keyword of the innermost running event (borrowed), or null.
    static ZnLspNode* activeEventSymbol();
    // Depth of callbacks running now (COMMAND refuses to run inside one).
    static int callbackDepth();

    // Set by the cad layer: the current drawing's document and the drawing
    // of an environment.
    static std::function<JdApDocument*()> currentDocument;
    static std::function<JdApDocument*(ZnLspEnv*)> documentOf;

private:
    friend class ZnLspReactorImp;
    friend class znvlrobjectnode;
    static void add(ZnLspReactorImp* imp);
    static void remove(ZnLspReactorImp* imp);
};

// Persistence (znlspreactorstore.cpp): the entry of an environment in the
// drawing's "VL-REACTORS" dictionary.
// Whether the reactor's data, owners and callbacks can be stored; sets the
// error when not.
bool znReactorStorable(const ZnLspReactorImp& imp, ZnLspErrorObjectNode& err);
// Rewrites the environment's entry from its persistent reactors (removing
// it when there are none).
void znReactorStoreEnvironment(ZnLspEnv& env);
// Writes the entries that changed while another drawing was current, for
// the namespaces of the current drawing (called when a drawing becomes
// current); forgets a namespace that goes.
void znReactorStorePending();
void znReactorForgetPending(ZnLspEnv* env);
// Rebuilds the persistent reactors stored for the environment in the
// current drawing, callbacks bound to the environment's symbols; the
// number rebuilt.
int znReactorLoadEnvironment(ZnLspEnv& env);

// The express-tools library's list of the reactors it attached, per drawing
// (znlspacetreactorfunc.cpp): forgets a closing drawing's list, or every
// list when `all` (at unload).
void znAcetReactorIdsForget(JdApDocument* doc, bool all);
