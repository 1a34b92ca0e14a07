// Environments: a board plus the state of one namespace, the process-wide
// boards, and the evaluation entry.
//
// Design note: namespaces and the boards.
//
// Why. Every open drawing runs its own programs: a variable set in one
// drawing must not be seen in another, and a value that belongs to one
// drawing (an entity name, an open file) must not leak into another. So a
// namespace is a whole symbol table, not a prefix on names.
//
// Boards. A board (ZnLspBoard, znlspboard.h) interns one symbol node per
// name; the symbol node is the variable (its value cell). The reader interns
// into the board of the environment it reads for, so evaluating a symbol is
// a pointer dereference, never a lookup by name.
//
// Environments. An environment (ZnLspEnv) is a board plus the state of one
// namespace: its module, special forms, exports, traced names, loaded files,
// pending input control, pop-error monitoring. The kinds:
//   - ZnLspDocEnv (znlspdocenv.h): one per open drawing, with the drawing's
//     command map (C: functions and autoload entries). The namespace users
//     work in.
//   - an application namespace: a separately loaded application's own
//     environment; GetDocEnv leads from it back to its drawing's.
//   - ZnLspAppEnv: application-wide state; the white board is one.
// Process-wide boards, created on first use and kept until g_exit:
//   - the black board (GetBlackBoard): variables every namespace can read
//     and set by name, shared rather than copied;
//   - the white board (GetWhiteBoard): variables copied into every
//     environment when it is initialised (ImportAllWhiteBoard) or on request
//     (ImportWhiteBoard), plus the application-wide state;
//   - the ActiveX board: functions imported into a drawing on request.
//
// Crossing. A value moves between boards only through regainSymbolPtr, which
// re-interns every symbol inside it in the target board (a list is copied,
// an atom shared); values tied to one drawing refuse with isCanExport.
// Nothing holds a symbol of another board.
//
// Cost. Interning: a cache hit or a map lookup, O(log n) in the board's
// size. Evaluating a symbol: O(1). Initialising an environment copies the
// white board once (O(w log n)); crossing copies the value once.
//
// Invariants. A symbol node belongs to exactly one board and is held there
// under its own name; SetSymbol/ExchangeSymbol require that very node. A
// board resets every cell before releasing its symbols, so cycles through
// values (a function stored in its own symbol) are broken on destruction.
#pragma once

#include <csignal>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "znlspboard.h"
#include "znlspfunction.h"

class ZnLspModule;
class ZnLspAppEnv;
class ZnLspDocEnv;

// The host's pending-break flag (jdedUsrBrkFlag), fetched when the first
// environment is made; before that it points at a flag that is never set.
extern const volatile std::sig_atomic_t* g_znUserBreakFlag;

class ZnLspEnv : public ZnLspBoard {
public:
    ZnLspEnv();
    ~ZnLspEnv() override;

    // Attaches the module, imports the kernel and the white board.
    virtual void InitEnv(ZnLspModule* module);
    virtual bool IsUserBreak();
    // The poll of loops: one load while no break is pending; IsUserBreak
    // (which consumes the request) only once the host's flag is set.
    bool pollUserBreak() { return __builtin_expect(*g_znUserBreakFlag != 0, 0) && IsUserBreak(); }
    virtual bool isDocEnv() const { return false; }
    // The document environment this environment belongs to.
    virtual ZnLspDocEnv* GetDocEnv();

    ZnLspModule* getModule() const { return m_module; }
    JdString getModuleName() const;

    void ImportKernal();
    void ImportAllWhiteBoard();
    void ImportWhiteBoard(std::string_view name);
    void ImportActiveX();
    void importActiveXName(ZnLspSymbolNode* boardSymbol);

    // Special forms: symbol (by identity) -> its function node.
    ZnLspFunctionNode* checkRefFun(const ZnLspNode* symbol) const {
        return symbol && symbol->IsSymbolNode() ? static_cast<const ZnLspSymbolNode*>(symbol)->refFun() : nullptr;
    }
    void registerRefFun(ZnLspSymbolNode* symbol, ZnLspFunctionNode* fn);

    // The cached T node.
    void quickSetTNode();
    ZnLspNode* quickGetTNode() const { return m_tNode; }
    ZnLspSymbolNode* noneSymbol();

    // Exports: upper-cased name -> process-wide sequence number.
    long FunctionExport(std::string_view name);
    long FunctionUnexport(std::string_view name, bool flag);
    // Binds a name that a separate-namespace module exports (or every name
    // it exports) in this environment to an export function; names the
    // module does not export, and modules without a namespace of their own,
    // are ignored.
    void FunctionImport(ZnLspModule* module, std::string_view name);
    void FunctionImportAll(ZnLspModule* module);
    const std::map<std::string, long>& getExportFunctions() const { return m_exports; }

    // Traced names.
    void traceSymbol(std::string_view name) { m_traced.insert(std::string(name)); }
    void untraceSymbol(std::string_view name) { m_traced.erase(std::string(name)); }
    bool isTraced(std::string_view name) const { return m_traced.count(std::string(name)) != 0; }

    // Nesting depth of list evaluation.
    void enterListNode() { ++m_listDepth; }
    void leaveListNode() { --m_listDepth; }
    void initTraceStatus() { m_listDepth = 0; }
    int listDepth() const { return m_listDepth; }

    // Loaded files.
    void addLoadedFilePath(const JdString& path) { m_loadedFiles.push_back(path); }
    size_t getLoadedFileCount() const { return m_loadedFiles.size(); }
    JdString getLoadedFileAt(size_t i) const { return i < m_loadedFiles.size() ? m_loadedFiles[i] : JdString(); }
    void setFileLoaded(bool b) { m_fileLoaded = b; }
    bool getFileLoaded() const { return m_fileLoaded; }

    // File search: the folders of the files being loaded into this
    // environment (the innermost first), then the module's own search (the
    // host's file search for an environment without a module).
    bool FindFile(const JdString& name, JdString& path);
    bool FindFile(const ZnLspString& name, ZnLspString& path);
    // The loader keeps the folders of the files it is loading here. A search
    // tries each distinct folder once, so a deep chain of loads from a few
    // folders does not make every search longer.
    void pushLoadingFolder(const JdString& folder);
    void popLoadingFolder();

    // Nodes kept until envGc.
    int addRubbishNode(ZnLspNode* node);
    size_t envGc();

    // Pending INITGET control.
    void setInitGetInfo(int flags, const JdString& keywords) { m_initGetFlags = flags; m_initGetKeywords = keywords; }
    // Hands the pending control to the host for the request about to be
    // made, and clears it here: it governs that one request.
    void innerInitGet();

    bool isNodeInError() const { return m_nodeInError; }
    void setNodeInError(bool b) { m_nodeInError = b; }

    // Pop-error monitoring.
    bool hasPopError() const { return m_popError; }
    bool isInMonitorPopError() const { return m_monitorPopError; }
    void startMonitorPopError() { m_monitorPopError = true; m_popError = false; }
    void clearPopError() { m_monitorPopError = false; m_popError = false; }
    void recordPopError() { m_popError = true; m_monitorPopError = false; }

    // Whether *ERROR* still holds the built-in handler.
    bool isOriginErrorHandle();

    // Process-wide boards.
    static ZnLspBoard* GetBlackBoard();
    static ZnLspAppEnv* GetWhiteBoard();
    static ZnLspBoard* GetActiveXBoard();
    // Whether VL-LOAD-COM has imported the ActiveX board into the documents.
    static bool ActiveXLoaded();
    static void SetActiveXLoaded();
    static void g_init();
    static void g_exit();
    // Told first when an environment goes (the reactor layer detaches the
    // environment's reactors there).
    static void (*s_going)(ZnLspEnv*);

    // Depth of VL-CATCH-ALL-APPLY calls in progress: errors inside them are
    // caught, not handed to a user *error* handler.
    int m_catchDepth = 0;

protected:
    void OnFreeItem() override;

    ZnLspModule* m_module = nullptr;
    std::unordered_map<const ZnLspNode*, ZnLspFunctionNode*> m_refFuns;
    ZnLspNode* m_tNode = nullptr;
    std::map<std::string, long> m_exports;
    std::set<std::string> m_traced;
    int m_listDepth = 0;
    std::vector<JdString> m_loadedFiles;
    bool m_fileLoaded = false;
    std::vector<JdString> m_loadingFolders;
    std::map<JdString, int> m_loadingFolderUses;   // loads in progress per folder
    std::vector<ZnLspNode*> m_rubbish;
    int m_initGetFlags = 0;
    JdString m_initGetKeywords;
    bool m_nodeInError = false;
    bool m_popError = false;
    bool m_monitorPopError = false;
};

// A "C:" function's symbol (DEFUN of the source, or a compiled module's
// definition) entered as a command of the environment's document; other
// names are left alone.
void znRegisterLispCommand(ZnLspEnv& env, ZnLspSymbolNode* sym);
