// Environments, the process-wide boards, document environments and their
// command maps, and the kernel module's registration.
#include "znlspenv.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include "jdads.h"
#include "jdedit.h"
#include "jdeduserinput.h"
#include "jdfile.h"
#include "znlspcompiled.h"
#include "znlspdeferredbuiltins.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlsplist.h"
#include "znlspmodule.h"
#include "znlspvlxmodule.h"

// --- Environments ---------------------------------------------------------------------

namespace {
const volatile std::sig_atomic_t g_noBreak = 0;
}
const volatile std::sig_atomic_t* g_znUserBreakFlag = &g_noBreak;

// Every construction fetches the host's flag pointer again, and the pointer is process-wide, so
// all polls read whatever the latest environment fetched.
ZnLspEnv::ZnLspEnv() { g_znUserBreakFlag = jdedUsrBrkFlag(); }

ZnLspEnv::~ZnLspEnv() { OnFreeItem(); }

// The environment's own references go before the board's symbols do: the
// special forms are unhooked from their symbols while these still exist.
void (*ZnLspEnv::s_going)(ZnLspEnv*) = nullptr;

// The order matters: s_going runs while the environment is still whole, then the queued rubbish is
// released, then the caches that may point into this environment are dropped, and only then are
// the special forms unhooked and the board's own teardown run.
void ZnLspEnv::OnFreeItem() {
    if (s_going) s_going(this);
    envGc();
    // Compiled bodies resolved these special forms; cached list functions may
    // hold this environment's symbols.
    znForgetListFunctions();
    znInvalidateCompiledCode();
    // Each symbol loses its hook before this environment's reference to the function is released,
    // so no symbol is left pointing at a released function.
    for (auto& [sym, fn] : m_refFuns) {
        const_cast<ZnLspSymbolNode*>(static_cast<const ZnLspSymbolNode*>(sym))->setRefFun(nullptr);
        fn->Release();
    }
    m_refFuns.clear();
    ZnLspNode::FreeNodeItem(m_tNode);
    m_tNode = nullptr;
    ZnLspBoard::OnFreeItem();
}

// The kernel is bound first and the white board second, so a white-board value replaces a kernel
// binding of the same name; the module's own InitModule runs last and can replace both.
void ZnLspEnv::InitEnv(ZnLspModule* module) {
    m_module = module;
    ImportKernal();
    ImportAllWhiteBoard();
    // A separate-namespace module that asks for ActiveX gets the board at once; otherwise only a
    // document environment gets it, and only after VL-LOAD-COM has set the process-wide flag.
    if (module && module->IsSeparateNamespace() && module->IsImportActiveX()) ImportActiveX();
    else if (isDocEnv() && ActiveXLoaded()) ImportActiveX();
    if (module) module->InitModule(*this);
}

// The host is asked (and the request consumed) only when its flag is set.
bool ZnLspEnv::IsUserBreak() { return *g_znUserBreakFlag != 0 && jdedUsrBrk() == 1; }

// Only an environment of a separate-namespace module leads anywhere: it asks its module's
// environment, which may be a document or pass the question on. The owner != this test keeps the
// module's own environment from asking itself forever.
ZnLspDocEnv* ZnLspEnv::GetDocEnv() {
    if (m_module && m_module->IsSeparateNamespace()) {
        if (ZnLspEnv* owner = m_module->GetModuleEnv(); owner && owner != this) return owner->GetDocEnv();
    }
    return nullptr;
}

// The per-folder count lets FindFile stop once every distinct folder has been tried. For example,
// the stack A, B, A, A gives the counts {A:3, B:1}.
void ZnLspEnv::pushLoadingFolder(const JdString& folder) {
    m_loadingFolders.push_back(folder);
    ++m_loadingFolderUses[folder];
}

void ZnLspEnv::popLoadingFolder() {
    // A pop with nothing pushed is ignored.
    if (m_loadingFolders.empty()) return;
    auto it = m_loadingFolderUses.find(m_loadingFolders.back());
    // A count that reaches zero is erased, so the map's size is always the number of distinct
    // folders on the stack.
    if (it != m_loadingFolderUses.end() && --it->second <= 0) m_loadingFolderUses.erase(it);
    m_loadingFolders.pop_back();
}

bool ZnLspEnv::FindFile(const JdString& name, JdString& path) {
    if (name.isEmpty()) return false;
    JdString n = name;
    n.replace(L'\\', L'/');
    // Absolute names, and names starting with '~', skip the loading folders and go straight to the
    // module's or the host's search.
    if (!jdutPathIsAbsolute(n.c_str()) && n.getAt(0) != L'~') {
        // The most recent folder first, each folder once.
        std::vector<const JdString*> tried;
        for (auto it = m_loadingFolders.rbegin();
             it != m_loadingFolders.rend() && tried.size() < m_loadingFolderUses.size(); ++it) {
            const JdString& folder = *it;
            if (std::any_of(tried.begin(), tried.end(), [&folder](const JdString* t) { return *t == folder; }))
                continue;
            tried.push_back(&folder);
            // An empty folder still counts as tried, so it is never probed.
            if (folder.isEmpty()) continue;
            const std::string candidate =
                (std::filesystem::path(folder.toUtf8()) / n.toUtf8()).lexically_normal().string();
            const JdString wide = JdString::fromUtf8(candidate.data(), candidate.size());
            if (jdutIsExistFile(wide.c_str())) {
                path = wide;
                return true;
            }
        }
    }
    // With a module attached, the module's search gives the final answer.
    if (m_module) return m_module->FindModuleFileW(n, path);
    wchar_t found[4096];
    // The host search must both succeed and fill in a non-empty path; it gets a buffer of 4096
    // wide characters.
    if (jdedFindFile(n.c_str(), found, int(sizeof found / sizeof found[0])) != JdNormal || !found[0]) return false;
    path = JdString(found);
    return true;
}

bool ZnLspEnv::FindFile(const ZnLspString& name, ZnLspString& path) {
    JdString wide;
    if (!FindFile(name.ToAcCString(), wide)) return false;
    path = ZnLspString(wide);
    return true;
}

JdString ZnLspEnv::getModuleName() const { return m_module ? m_module->m_name : JdString(); }

void ZnLspEnv::ImportKernal() {
    // The kernel module is a temporary object; its InitModule binds the built-ins into this
    // environment.
    ZnLspKernalModule kernel;
    kernel.InitModule(*this);
}

void ZnLspEnv::ImportAllWhiteBoard() {
    ZnLspAppEnv* white = GetWhiteBoard();
    // The white board would otherwise copy itself into itself.
    if (white == static_cast<ZnLspBoard*>(this)) return;
    white->forEachSymbol([this](ZnLspSymbolNode* sym) {
        // Unbound white-board symbols are skipped. Each value is re-interned into this board
        // through regainSymbolPtr, so no white-board symbol is held here.
        if (!sym->hasValue()) return;
        SetSymbolValue(sym->SymbolName().view(), sym->value()->regainSymbolPtr(*this));
    });
}

void ZnLspEnv::ImportWhiteBoard(std::string_view name) {
    ZnLspNode* v = GetWhiteBoard()->GetSymbolValue(name);
    // A name the white board does not bind is still bound here, to nil, which replaces any earlier
    // local value.
    SetSymbolValue(name, v ? v->regainSymbolPtr(*this) : ZnLspNode::quickCreateNilNode());
}

void ZnLspEnv::ImportActiveX() {
    GetActiveXBoard()->forEachSymbol([this](ZnLspSymbolNode* sym) { importActiveXName(sym); });
}

// Binds one name of the ActiveX board here; a special form also enters the
// special-form map, so that a list form headed by its name calls it.
void ZnLspEnv::importActiveXName(ZnLspSymbolNode* boardSymbol) {
    if (!boardSymbol->hasValue()) return;
    ZnLspNode* value = boardSymbol->value();
    SetSymbolValue(boardSymbol->SymbolName().view(), value->regainSymbolPtr(*this));
    // Only function objects that take their parameters unevaluated become special forms here;
    // other values are only bound.
    if (value->IsFunctionObject() && value->IsRefParam())
        registerRefFun(intern(boardSymbol->SymbolName().view()), static_cast<ZnLspFunctionNode*>(value));
}

void ZnLspEnv::registerRefFun(ZnLspSymbolNode* symbol, ZnLspFunctionNode* fn) {
    // The new function gets its reference before the old one is released, so registering the same
    // function again never drops its count to zero.
    auto it = m_refFuns.find(symbol);
    fn->AddRef();
    if (it != m_refFuns.end()) {
        it->second->Release();
        it->second = fn;
    } else {
        m_refFuns.emplace(symbol, fn);
    }
    symbol->setRefFun(fn);
    // Compiled bodies resolved special forms when they were compiled, so any registration makes
    // them stale.
    znInvalidateCompiledCode();
}

void ZnLspEnv::quickSetTNode() {
    ZnLspNode::FreeNodeItem(m_tNode);
    m_tNode = regainSymbolNode("T");
}

// The none value is the symbol interned under the empty name.
ZnLspSymbolNode* ZnLspEnv::noneSymbol() { return intern(""); }

namespace {
// A single counter is shared by all environments, so export numbers are unique across the process.
long g_exportCounter = 0;

// Only a to z are changed; other bytes, including non-ASCII UTF-8, pass through unchanged. For
// example, "c:go" becomes "C:GO".
std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}
}  // namespace

// A separate namespace's export also binds the name in its document to an
// export function, through which the document calls it.
long ZnLspEnv::FunctionExport(std::string_view name) {
    std::string key = upperAscii(name);
    auto it = m_exports.find(key);
    // A new name takes the next number, and a name held at -1 is renumbered; any other existing
    // entry keeps its number. For example, with the counter at 4, exporting "c:go" stores "C:GO"
    // as 5, and exporting it again returns 5.
    if (it == m_exports.end()) it = m_exports.emplace(key, ++g_exportCounter).first;
    else if (it->second == -1) it->second = ++g_exportCounter;
    // Only a module's own non-document environment publishes into its drawing. The export function
    // names the document by serial and the module by name, holding neither.
    if (!isDocEnv() && m_module && m_module->IsSeparateNamespace()) {
        if (ZnLspDocEnv* doc = GetDocEnv())
            doc->SetSymbolValue(key, new ZnLspExportFunctionNode(key, doc->serial(), m_module->m_name));
    }
    return it->second;
}

void ZnLspEnv::FunctionImport(ZnLspModule* module, std::string_view name) {
    if (!module || !module->IsSeparateNamespace()) return;
    ZnLspEnv* own = module->GetModuleEnv();
    ZnLspDocEnv* doc = GetDocEnv();
    if (!own || !doc) return;
    const std::string key = upperAscii(name);
    // A name the module never exported binds nothing. The binding records the document's serial
    // even when the importing environment is not the document itself.
    if (own->m_exports.count(key) == 0) return;
    SetSymbolValue(key, new ZnLspExportFunctionNode(key, doc->serial(), module->m_name));
}

void ZnLspEnv::FunctionImportAll(ZnLspModule* module) {
    if (!module || !module->IsSeparateNamespace()) return;
    ZnLspEnv* own = module->GetModuleEnv();
    if (!own) return;
    // A copy: importing into the module's own environment must not disturb
    // the walk.
    const std::map<std::string, long> names = own->m_exports;
    for (const auto& [key, number] : names) FunctionImport(module, key);
}

// Returns the removed number, or -1 for a name not exported; the flag is not used.
long ZnLspEnv::FunctionUnexport(std::string_view name, bool) {
    auto it = m_exports.find(upperAscii(name));
    if (it == m_exports.end()) return -1;
    long n = it->second;
    m_exports.erase(it);
    return n;
}

int ZnLspEnv::addRubbishNode(ZnLspNode* node) {
    // A null node is refused with -1; any other node is kept until envGc releases it.
    if (!node) return -1;
    m_rubbish.push_back(node);
    return 0;
}

// Releases each queued node once and returns how many there were.
size_t ZnLspEnv::envGc() {
    size_t n = m_rubbish.size();
    for (ZnLspNode* r : m_rubbish) r->Release();
    m_rubbish.clear();
    return n;
}

void ZnLspEnv::innerInitGet() {
    jdedInitGet(m_initGetFlags, m_initGetKeywords.c_str());
    m_initGetFlags = 0;
    m_initGetKeywords.clear();
}

bool ZnLspEnv::isOriginErrorHandle() {
    ZnLspNode* v = GetSymbolValue("*ERROR*");
    // An unbound *ERROR*, or one bound to any other value, counts as a replaced handler.
    return v && v->type() == LSP_TYPE_EVALPARAMFUN && static_cast<ZnLspEvalParamFunctionNode*>(v)->isOriginErrorFun();
}

// --- Process-wide boards ------------------------------------------------------------------

namespace {
ZnLspBoard* g_blackBoard = nullptr;
ZnLspAppEnv* g_whiteBoard = nullptr;
ZnLspBoard* g_activeXBoard = nullptr;
// Set by the first VL-LOAD-COM: documents opened later import the board too.
bool g_activeXLoaded = false;
}  // namespace

// The boards are created lazily here and live until g_exit releases them.
ZnLspBoard* ZnLspEnv::GetBlackBoard() {
    if (!g_blackBoard) g_blackBoard = new ZnLspBoard();
    return g_blackBoard;
}

ZnLspAppEnv* ZnLspEnv::GetWhiteBoard() {
    if (!g_whiteBoard) g_whiteBoard = new ZnLspAppEnv();
    return g_whiteBoard;
}

bool ZnLspEnv::ActiveXLoaded() { return g_activeXLoaded; }
void ZnLspEnv::SetActiveXLoaded() { g_activeXLoaded = true; }

ZnLspBoard* ZnLspEnv::GetActiveXBoard() {
    if (!g_activeXBoard) g_activeXBoard = new ZnLspBoard();
    return g_activeXBoard;
}

// Only the white board is made eagerly; the black and ActiveX boards wait for first use.
void ZnLspEnv::g_init() {
    ZnLspNode::initStatics();
    GetWhiteBoard();
}

void ZnLspEnv::g_exit() {
    // Cached list functions may hold symbols of these boards, so they are forgotten before the
    // boards are released. The pointers and the flag are reset, so a later g_init starts over.
    znForgetListFunctions();
    if (g_blackBoard) g_blackBoard->Release();
    if (g_whiteBoard) g_whiteBoard->Release();
    if (g_activeXBoard) g_activeXBoard->Release();
    g_blackBoard = nullptr;
    g_whiteBoard = nullptr;
    g_activeXBoard = nullptr;
    g_activeXLoaded = false;
}

bool ZnLspAppEnv::AppendAutoLoadFileName(const JdString& path) {
    // The extension runs from the last dot and is upper-cased, so "x.lsp" is accepted. A path
    // without a dot fails, and "a.b/c" yields ".B/C" and fails.
    long dot = path.findRev(L'.');
    if (dot < 0) return false;
    JdString ext = path.substr(size_t(dot));
    ext.makeUpper();
    if (ext != JdString(L".FAS") && ext != JdString(L".LSP") && ext != JdString(L".ILE") && ext != JdString(L".VLX"))
        return false;
    // A path already listed is not appended again, but the call still returns true.
    if (std::find(m_autoLoad.begin(), m_autoLoad.end(), path) == m_autoLoad.end()) m_autoLoad.push_back(path);
    return true;
}

// --- Document environments ----------------------------------------------------------------

namespace {
// The counter only grows, so a closed document's serial is never given to another document.
uint64_t g_docSerial = 0;
std::map<uint64_t, ZnLspDocEnv*>& documentTable() {
    static std::map<uint64_t, ZnLspDocEnv*> table;
    return table;
}
}  // namespace

// Each document is listed from construction on, under a fresh serial.
ZnLspDocEnv::ZnLspDocEnv() : m_serial(++g_docSerial) { documentTable().emplace(m_serial, this); }

// The bundles go first: their namespaces are released while the document's
// board still stands.
ZnLspDocEnv::~ZnLspDocEnv() {
    // The document leaves the table first, so findBySerial returns null for it while it is being
    // torn down.
    documentTable().erase(m_serial);
    while (!m_bundles.empty()) {
        // The bundles are dropped from the end, newest first; each module goes when `last` leaves
        // scope, unless someone else still holds it.
        std::shared_ptr<ZnLspVlxModule> last = std::move(m_bundles.back());
        m_bundles.pop_back();
    }
    // The command map owns one reference per entry.
    for (auto& [name, entry] : m_commands) entry->Release();
    m_commands.clear();
}

const std::map<uint64_t, ZnLspDocEnv*>& ZnLspDocEnv::openDocuments() { return documentTable(); }

ZnLspDocEnv* ZnLspDocEnv::findBySerial(uint64_t serial) {
    auto it = documentTable().find(serial);
    return it == documentTable().end() ? nullptr : it->second;
}

std::shared_ptr<ZnLspVlxModule> ZnLspDocEnv::findBundle(const JdString& name) const {
    for (const auto& m : m_bundles)
        if (m->m_name.compareNoCase(name.c_str()) == 0) return m;
    return nullptr;
}

void ZnLspDocEnv::addBundle(std::shared_ptr<ZnLspVlxModule> module) { m_bundles.push_back(std::move(module)); }

// What the bundle exported to this document goes with it: the export
// functions that lead to it, and the commands they serve.
void ZnLspDocEnv::removeBundle(const ZnLspVlxModule* module) {
    auto it = std::find_if(m_bundles.begin(), m_bundles.end(), [module](const auto& m) { return m.get() == module; });
    if (it == m_bundles.end()) return;
    // Only a separate-namespace module with its own environment has exports to withdraw.
    if (const ZnLspEnv* own = module->IsSeparateNamespace() ? module->GetModuleEnv() : nullptr) {
        for (const auto& [name, number] : own->getExportFunctions()) {
            const ZnLspNode* v = GetSymbolValue(name);
            // Only names still bound here to this module's export function are cleared; a name
            // since rebound to anything else is kept.
            if (!v || v->type() != LSP_TYPE_EXPORTFUN ||
                static_cast<const ZnLspExportFunctionNode*>(v)->moduleName().compareNoCase(module->m_name) != 0)
                continue;
            SetSymbolValue(name, ZnLspNode::quickCreateNilNode());
            // For a "C:" export, the command is removed only if its entry is that very symbol. For
            // example, exporting "C:DRAW" removes the command "DRAW" only when the entry is the
            // symbol "C:DRAW".
            if (name.size() > 2 && name.compare(0, 2, "C:") == 0) {
                const ZnLspNode* entry = findCommandEntry(name.substr(2));
                if (entry && entry->IsSymbolNode() && static_cast<const ZnLspSymbolNode*>(entry)->SymbolName().view() == name)
                    removeCommand(name.substr(2));
            }
        }
    }
    // The module is moved out before the erase, so its possible last release happens after it has
    // left the list, when `gone` leaves scope.
    std::shared_ptr<ZnLspVlxModule> gone = std::move(*it);
    m_bundles.erase(it);
}

// The map takes over the caller's reference to the entry; a replaced entry is released.
void ZnLspDocEnv::setCommand(const std::string& name, ZnLspNode* entry) {
    auto it = m_commands.find(name);
    if (it != m_commands.end()) {
        it->second->Release();
        it->second = entry;
    } else {
        m_commands.emplace(name, entry);
    }
}

void ZnLspDocEnv::removeCommand(const std::string& name) {
    auto it = m_commands.find(name);
    // Removing an unknown name does nothing.
    if (it == m_commands.end()) return;
    it->second->Release();
    m_commands.erase(it);
}

ZnLspNode* ZnLspDocEnv::findCommandEntry(const std::string& name) const {
    auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second;
}

// --- Modules ---------------------------------------------------------------------------------

bool ZnLspModule::FindModuleFile(const ZnLspString& name, ZnLspString& path) {
    JdString wide;
    if (!FindModuleFileW(name.ToAcCString(), wide)) return false;
    path = ZnLspString(wide);
    return true;
}

bool ZnLspModule::FindModuleFileW(const JdString& name, JdString& path) {
    wchar_t buf[4096];
    // The module's search is the host's file search, with a buffer of 4096 wide characters.
    if (jdedFindFile(name.kwszPtr(), buf, int(sizeof buf / sizeof buf[0])) != JdNormal) return false;
    path = JdString(buf);
    return true;
}

void znRegisterBuiltin(ZnLspEnv& env, const ZnLspBuiltinDef& def, ZnLspModule* module) {
    ZnLspSymbolNode* sym = env.intern(def.name);
    // A special form ends with two holders, the symbol (through AddRef) and the special-form table
    // (through registerRefFun), and the creation reference is dropped. An ordinary built-in is
    // owned by its symbol alone.
    if (def.special) {
        auto* fn = new ZnLspRefParamFunctionNode(&def, module);
        sym->setValue(fn->AddRef());
        env.registerRefFun(sym, fn);
        fn->Release();
    } else {
        sym->setValue(new ZnLspEvalParamFunctionNode(&def, module));
    }
}

void znRegisterTable(ZnLspEnv& env, const ZnLspBuiltinDef* table, ZnLspModule* module) {
    // The table ends at the first entry whose name is null.
    for (const ZnLspBuiltinDef* d = table; d->name; ++d) znRegisterBuiltin(env, *d, module);
}

namespace {
void setVar(ZnLspEnv& env, const char* name, ZnLspNode* value) { env.SetSymbolValue(name, value); }
}  // namespace

bool ZnLspKernalModule::InitModule(ZnLspEnv& env) {
    // The module object lives only for this registration: the function
    // nodes keep no module pointer that could dangle. Special forms are
    // registered now; the other built-ins bind on first look-up.
    static const ZnLspDeferredBuiltins deferred(g_znBuiltinTables);
    env.deferBuiltins(&deferred);
    for (const ZnLspBuiltinDef* d : deferred.eager()) znRegisterBuiltin(env, *d, nullptr);

    // The empty name is bound to its own symbol, which is the none value.
    setVar(env, "", env.noneSymbol()->AddRef());
    setVar(env, "T", env.regainSymbolNode("T"));
    // T is bound to itself first, so that the cache is taken from the bound symbol.
    env.quickSetTNode();
    setVar(env, "PI", ZnLspNode::createRealNode(3.141592653589793));
    // These keywords, like those below, evaluate to themselves.
    for (const char* kw : {":VLAX-TRUE", ":VLAX-FALSE", ":VLAX-NULL"}) setVar(env, kw, env.regainSymbolNode(kw));
    // PAUSE is the one-character string holding a backslash.
    setVar(env, "PAUSE", ZnLspNode::createStringNode("\\", 1));
    setVar(env, "JDRX_CMD_MODAL", ZnLspNode::createShortNode(0));
    setVar(env, "ACRX_CMD_REDRAW", ZnLspNode::createShortNode(4));
    setVar(env, "ACRX_CMD_TRANSPARENT", ZnLspNode::createShortNode(1));
    setVar(env, "ACRX_CMD_USEPICKSET", ZnLspNode::createShortNode(2));
    for (const char* kw : {":PROG-ID", ":TLB-FILENAME", ":METHODS-PREFIX", ":PROPERTIES-PREFIX", ":CONSTANTS-PREFIX"})
        setVar(env, kw, env.regainSymbolNode(kw));
    znAcetSetGlobals(env);
    return true;
}

// --- T and the none value of an environment ---------------------------------------------

ZnLspNode* ZnLspNode::createTNode(ZnLspEnv& env) { return env.regainSymbolNode("T"); }

ZnLspNode* ZnLspNode::quickCreateTNode(ZnLspEnv& env) {
    // Returns the cached T with a new reference; before the cache is set it regains the symbol
    // instead.
    if (ZnLspNode* t = env.quickGetTNode()) return t->AddRef();
    return env.regainSymbolNode("T");
}

ZnLspNode* ZnLspNode::createNoneNode(ZnLspEnv& env) { return env.noneSymbol()->AddRef(); }
