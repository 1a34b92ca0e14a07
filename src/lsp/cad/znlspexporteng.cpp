// The engine object the host drives LISP through: per-document data, typed
// text, LISP-defined commands, the document start-up, and the external
// applications' side: definitions, call frames, arguments, results, symbol
// access and calls of LISP functions.
#include "znlspexporteng.h"

#include <functional>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "jdads.h"
#include "jdapdoc.h"
#include "jdedit.h"
#include "jdeditor.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlspvaluechain.h"
#include "znlspload.h"
#include "znlspobject.h"
#include "znlspparser.h"
#include "znlsprxfun.h"
#include "znlspvlxmodule.h"
#include "znlsppluginapi.h"
#include "znlspreactor.h"

namespace {

void defineApplications(ZnLspDocEnv* env);

// Per-document data: the document environment of each open drawing, made
// on first use and destroyed with the drawing, and the current one. The
// host's document manager drives it: "became current" switches the current
// environment, "to be destroyed" releases the drawing's environment (its
// bundles and their namespaces with it). An evaluation running in an
// environment holds a reference to it, so a drawing closed from inside its
// own evaluation goes only once that evaluation returns.
class ZnLspDocData : public JdApDocManagerReactor {
public:
    ZnLspDocEnv* envFor(JdApDocument* doc) {
        if (!doc) return nullptr;
        if (doc == m_currentDoc && m_current) return m_current;
        auto it = m_envs.find(doc);
        ZnLspDocEnv* env = nullptr;
        if (it != m_envs.end()) {
            env = it->second;
        } else {
            env = new ZnLspDocEnv();
            env->InitEnv(nullptr);
            m_envs.emplace(doc, env);
            defineApplications(env);
        }
        if (doc == m_currentDoc) m_current = env;
        return env;
    }
    ZnLspDocEnv* current() { return envFor(jdDocManager()->curDocument()); }
    void remove(JdApDocument* doc) {
        if (doc == m_currentDoc) m_current = nullptr;
        auto it = m_envs.find(doc);
        if (it == m_envs.end()) return;
        ZnLspDocEnv* env = it->second;
        m_envs.erase(it);
        env->Release();
    }
    void clear() {
        while (!m_envs.empty()) remove(m_envs.begin()->first);
        m_currentDoc = nullptr;
    }
    // The environment is made when the drawing first uses LISP, not here:
    // switching to a drawing costs nothing until then.
    void documentBecameCurrent(JdApDocument* doc) override {
        m_currentDoc = doc;
        auto it = m_envs.find(doc);
        m_current = it == m_envs.end() ? nullptr : it->second;
        // Persistent reactors changed while another drawing was current.
        znReactorStorePending();
    }
    void documentToBeDestroyed(JdApDocument* doc) override { remove(doc); }
    JdApDocument* documentOf(const ZnLspDocEnv* env) const {
        for (const auto& [doc, e] : m_envs)
            if (e == env) return doc;
        return nullptr;
    }
    void forEachEnv(const std::function<void(ZnLspDocEnv*)>& visit) const {
        for (const auto& [doc, env] : m_envs) visit(env);
    }

private:
    std::unordered_map<JdApDocument*, ZnLspDocEnv*> m_envs;
    JdApDocument* m_currentDoc = nullptr;   // as the document manager last said
    ZnLspDocEnv* m_current = nullptr;       // its environment, once made
};

ZnLspDocData* g_docData = nullptr;

// Removes from a drawing's command map the commands served by one load of
// an application.
void removeCommandsOf(ZnLspDocEnv& env, const ZnLspRxAppPtr& load) {
    std::vector<std::string> names;
    for (const auto& [name, entry] : env.commands()) {
        if (!entry->IsSymbolNode()) continue;
        const ZnLspNode* value = static_cast<ZnLspSymbolNode*>(entry)->value();
        if (value->type() == LSP_TYPE_RXFUN && static_cast<const ZnLspRxFunNode*>(value)->application() == load)
            names.push_back(name);
    }
    for (const std::string& name : names) env.removeCommand(name);
}

// A new drawing asks every registered application to define its functions
// there; the request runs in a frame of the new environment, so that the
// application's definitions land in it.
void defineApplications(ZnLspDocEnv* env) {
    const std::vector<ZnLspRxAppPtr> apps = ZnLspEnv::GetWhiteBoard()->rxApplications();
    for (const ZnLspRxAppPtr& app : apps) {
        const size_t depth = znExtFrames::depth();
        znExtFrames::push(env, app);
        try {
            app->requestDefine();
        } catch (...) {
        }
        znExtFrames::popTo(depth);
    }
}

ZnLspDocData& docData() {
    if (!g_docData) {
        g_docData = new ZnLspDocData();
        jdDocManager()->addReactor(g_docData);
        g_docData->documentBecameCurrent(jdDocManager()->curDocument());
    }
    return *g_docData;
}

bool inList(const std::wstring& name, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* n : names)
        if (JdString(name.c_str()).compareNoCase(n) == 0) return true;
    return false;
}

int readShortVar(const wchar_t* name) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal) return 0;
    int v = 0;
    if (rb.restype == JdRtShort) v = rb.resval.rint;
    else if (rb.restype == JdRtLong) v = rb.resval.rlong;
    if (rb.restype == JdRtString && rb.resval.rstring) jdutDelBuffer(rb.resval.rstring);
    return v;
}

}  // namespace

ZnLspExportEng& ZnLspExportEng::instance() {
    static ZnLspExportEng engine;
    return engine;
}

void ZnLspExportEng::shutdown() {
    // Frames a misbehaving application left open hold environments.
    znExtFrames::popTo(0);
    if (g_docData) {
        g_docData->clear();
        jdDocManager()->removeReactor(g_docData);
        delete g_docData;
        g_docData = nullptr;
    }
}

ZnLspEnv* ZnLspExportEng::currentEnv() {
    if (ZnLspExtFrame* frame = znExtFrames::top(); frame && frame->env) return frame->env;
    return currentDocEnv();
}

ZnLspDocEnv* ZnLspExportEng::currentDocEnv() { return docData().current(); }

ZnLspDocEnv* ZnLspExportEng::getDocEnv(JdApDocument* doc) { return docData().envFor(doc); }

JdApDocument* ZnLspExportEng::documentOfEnv(ZnLspEnv* env) {
    ZnLspDocEnv* doc = env ? env->GetDocEnv() : nullptr;
    return doc ? docData().documentOf(doc) : nullptr;
}

ZnLspPluginApi* ZnLspExportEng::getPluginApi() { return znPluginApi(); }

int ZnLspExportEng::removeDocData(JdApDocument* doc) {
    docData().remove(doc);
    return JdNormal;
}

bool ZnLspExportEng::findCommand(const wchar_t* name) {
    ZnLspDocEnv* env = currentDocEnv();
    if (!env || !name) return false;
    JdString upper(name);
    upper.makeUpper();
    return env->findCommandEntry(upper.toUtf8()) != nullptr;
}

int ZnLspExportEng::execCommand(const wchar_t* name) {
    ZnLspDocEnv* env = currentDocEnv();
    if (!env || !name) return JdError;
    JdString upper(name);
    upper.makeUpper();
    std::wstring n = upper.str();
    if (readShortVar(L"BLOCKEDITOR") == 1 &&
        inList(n, {L"3DARRAY", L"AI_PSPACE", L"ATTREDEF", L"AT", L"EDGE", L"LOCKUP", L"MVSETUP"})) {
        jdutPrintf(L"%s", znMessage(MSG_BLOCK_EDITOR_CMD, upper).kwszPtr());
        return JdRejected;
    }
    JdApDocument* doc = jdDocManager()->curDocument();
    if (doc && doc->isRefEditActive() && inList(n, {L"LOCKUP"})) {
        jdutPrintf(L"%s", znMessage(MSG_REFEDIT_CMD, upper).kwszPtr());
        return JdRejected;
    }
    const auto hold = ZnLspRef<ZnLspDocEnv>::share(env);   // the drawing may close meanwhile
    try {
        return znRunCommand(*env, upper.toUtf8());
    } catch (const std::bad_alloc&) {
        znPrintErrorLine(znMessage(MSG_OUT_OF_MEMORY));
        return JdError;
    }
}

int ZnLspExportEng::docStartup() {
    ZnLspDocEnv* env = currentDocEnv();
    if (!env) return JdError;
    const auto hold = ZnLspRef<ZnLspDocEnv>::share(env);   // the drawing may close meanwhile
    try {
        // The drawing's persistent reactors first, so that they hear what
        // the start-up files do.
        znReactorLoadEnvironment(*env);
        znDocumentStartup(*env);
    } catch (const std::bad_alloc&) {
        znPrintErrorLine(znMessage(MSG_OUT_OF_MEMORY));
        return JdError;
    }
    return JdNormal;
}

int ZnLspExportEng::checkText(const wchar_t* text) {
    if (!text) return 0;
    ZnLspBoard scratch;
    ZnLspParser parser;
    parser.init(scratch);
    std::wstring out;
    int err = 0;
    return parser.preprocessW(text, wcslen(text), out, err);
}

int ZnLspExportEng::evalText(const wchar_t* text, resbuf** result) {
    if (result) *result = nullptr;
    ZnLspEnv* env = currentEnv();
    if (!env || !text) return JdNormal;
    const auto hold = ZnLspRef<ZnLspEnv>::share(env);   // the drawing may close meanwhile
    ZnLspStackScope scope;
    // What the command line shows: the value, or the error line after an
    // empty line.
    JdString shown, errorMessage, where;
    bool failed = false;
    bool cancelled = false;
    int status = JdNormal;
    // Typed text is a command-line evaluation: the host tells its reactors
    // (only the outermost of nested evaluations counts).
    jdedLispWillStart(text);
    try {
        ZnLspErrorObjectNode err;
        ZnLspNodeRef value(ZnLspEngine::EvaluateText(ZnLspString(JdString(text)), *env, err));
        if (value) {
            if (!value->IsNoneNode()) shown = value->valueToAcadString(true);
            if (result) *result = znValueToRb(value.get());
        }
        if (!err.IsOk()) {
            status = JdError;
            cancelled = err.code() == ERR_CANCELLED || err.code() == ERR_QUIT_CANCEL || err.code() == -2;
            shown.clear();
            ZnLspNodeRef errorValue(err.procError(*env));
            if (errorValue && !errorValue->IsNil() && !errorValue->IsNoneNode()) {
                failed = true;
                errorMessage = errorValue->valueToAcadString(false);
                where = err.whereText();
            }
        }
        env->initTraceStatus();
    } catch (const std::bad_alloc&) {
        status = JdError;
        failed = true;
        cancelled = true;
        errorMessage = znMessage(MSG_OUT_OF_MEMORY);
    }
    if (failed) {
        jdutPrintf(L"\n");
        znPrintErrorLine(errorMessage, where);
    } else if (!shown.isEmpty()) {
        const JdString line = JdString(L"\n") + shown + JdString(L"\n");
        jdutPrintText(line.c_str(), line.length());
    }
    if (cancelled) jdedLispCancelled();
    else jdedLispEnded();
    return status;
}

int ZnLspExportEng::loadedFileCount() {
    ZnLspEnv* env = currentEnv();
    return env ? int(env->getLoadedFileCount()) : 0;
}

const wchar_t* ZnLspExportEng::loadedFileAt(int index) {
    ZnLspEnv* env = currentEnv();
    if (!env || index < 0) return nullptr;
    m_scratch = env->getLoadedFileAt(size_t(index));
    return m_scratch.kwszPtr();
}

int ZnLspExportEng::appendPendingText(const wchar_t* text) {
    JdApDocument* doc = jdDocManager()->curDocument();
    if (!doc || !text) return JdError;
    doc->pendingText() += L" ";
    doc->pendingText() += text;
    return JdNormal;
}

// --- External applications ----------------------------------------------------------------

namespace {

// Names cross to symbols as the reader makes them: ASCII letters upper-cased.
std::string symbolNameOf(const wchar_t* name) {
    std::string s = JdString(name).toUtf8();
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

bool isCommandName(const std::string& name) { return name.size() > 2 && name[0] == 'C' && name[1] == ':'; }

// A chain under construction from single records.
struct RecordList {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    void add(resbuf* rb) {
        if (!rb) return;
        if (tail) tail->rbnext = rb;
        else head = rb;
        tail = rb;
    }
};

resbuf* textRecord(const std::string& utf8) {
    return jdutBuildList(JdRtString, JdString::fromUtf8(utf8.data(), utf8.size()).kwszPtr(), 0);
}

ZnLspEnv& frameEnv(ZnLspExtFrame* frame) {
    if (frame->env) return *frame->env;
    if (ZnLspEnv* env = ZnLspExportEng::instance().currentDocEnv()) return *env;
    return *ZnLspEnv::GetWhiteBoard();
}

}  // namespace

int ZnLspExportEng::listSymbols(resbuf** result, bool all) {
    if (!result) return JdError;
    *result = nullptr;
    ZnLspDocEnv* env = currentDocEnv();
    if (!env) return JdError;
    RecordList list;
    env->forEachSymbol([&](ZnLspSymbolNode* sym) {
        if (sym->SymbolName().isEmpty()) return;
        if (!all && sym->hasValue() && !sym->value()->IsValueNode()) return;
        list.add(textRecord(sym->SymbolName().bytes()));
    });
    *result = list.head;
    return JdNormal;
}

// The document holds no separately loaded application until application
// bundles can be loaded; the list is empty then.
// The bundles loaded into the current drawing, in load order.
int ZnLspExportEng::listApplications(resbuf** result) {
    if (!result) return JdError;
    *result = nullptr;
    ZnLspDocEnv* doc = currentDocEnv();
    if (!doc) return JdError;
    RecordList list;
    for (const auto& module : doc->bundles()) list.add(textRecord(module->m_name.toUtf8()));
    *result = list.head;
    return JdNormal;
}

int ZnLspExportEng::listExternalFunctions(resbuf** names, resbuf** addresses) {
    if (!names || !addresses) return JdError;
    *names = *addresses = nullptr;
    ZnLspEnv* env = currentEnv();
    if (!env) return JdError;
    RecordList nameList, addressList;
    env->forEachSymbol([&](ZnLspSymbolNode* sym) {
        if (!sym->hasValue() || sym->value()->type() != LSP_TYPE_RXFUN) return;
        nameList.add(textRecord(sym->SymbolName().bytes()));
        resbuf* rb = jdutNewRb(JdRtLongPtr);
        rb->resval.mnLongPtr = static_cast<int64_t>(
            reinterpret_cast<uintptr_t>(static_cast<ZnLspRxFunNode*>(sym->value())->entryAddress()));
        addressList.add(rb);
    });
    *names = nameList.head;
    *addresses = addressList.head;
    return JdNormal;
}

int ZnLspExportEng::beginExternalApp(void* app) {
    const auto* record = static_cast<const JdExtApp*>(app);
    if (!record) return JdError;
    // The environment first: making a drawing's environment asks the
    // applications registered so far to define their functions there.
    ZnLspEnv* env = currentEnv();
    ZnLspRxAppPtr registered = ZnLspEnv::GetWhiteBoard()->RegArxApplication(record);
    if (!registered) return JdError;
    znExtFrames::push(env, registered);
    return JdNormal;
}

int ZnLspExportEng::endExternalApp() {
    ZnLspExtFrame* frame = znExtFrames::top();
    // A call frame belongs to the call: only a definition frame is closed.
    if (!frame || frame->hasCode) return JdError;
    znExtFrames::popTo(znExtFrames::depth() - 1);
    return JdNormal;
}

// The application's function values stay where they are bound but reach
// nothing any more; its commands leave every drawing's command map.
int ZnLspExportEng::removeExternalApp(void* app) {
    if (!app) return JdError;
    ZnLspRxAppPtr load = ZnLspEnv::GetWhiteBoard()->FindArxApplication(app);
    if (!load) return JdNormal;
    if (g_docData) g_docData->forEachEnv([&load](ZnLspDocEnv* env) { removeCommandsOf(*env, load); });
    ZnLspEnv::GetWhiteBoard()->RemoveArxApplication(app);
    return JdNormal;
}

int ZnLspExportEng::defineFunction(const wchar_t* name, int code) {
    ZnLspExtFrame* frame = znExtFrames::top();
    if (!frame || !frame->env || !frame->app || !name || !*name || code < 0) return JdError;
    const std::string upper = symbolNameOf(name);
    if (upper == "NIL") return JdError;
    ZnLspSymbolNode* sym = frame->env->intern(upper);
    sym->setValue(ZnLspRxFunNode::CreateRxFunNode(frame->app, code));
    frame->app->addCode(code);
    if (isCommandName(upper)) {
        if (ZnLspDocEnv* doc = frame->env->isDocEnv() ? static_cast<ZnLspDocEnv*>(frame->env) : frame->env->GetDocEnv())
            doc->setCommand(upper.substr(2), doc == frame->env ? sym->AddRef() : doc->regainSymbolNode(upper));
    }
    return JdNormal;
}

int ZnLspExportEng::setFunctionCode(void* value, int code) {
    ZnLspExtFrame* frame = znExtFrames::top();
    if (!frame || !frame->app || code < 0) return JdError;
    frame->app->setHandler(code, reinterpret_cast<JdExtFunction>(value));
    return JdNormal;
}

int ZnLspExportEng::undefineFunction(const wchar_t* name, int code) {
    ZnLspEnv* env = currentEnv();
    if (!env || !name || !*name) return JdError;
    const std::string upper = symbolNameOf(name);
    ZnLspSymbolNode* sym = env->FindSymbol(upper);
    if (!sym) return JdError;
    ZnLspExtFrame* frame = znExtFrames::top();
    ZnLspRxAppPtr app = frame ? frame->app : nullptr;
    if (!app && sym->hasValue() && sym->value()->type() == LSP_TYPE_RXFUN)
        app = ZnLspEnv::GetWhiteBoard()->GetRxApplication(static_cast<ZnLspRxFunNode*>(sym->value())->appName());
    sym->setValue(ZnLspNode::quickCreateNilNode());
    if (app) app->removeCode(code);
    if (isCommandName(upper))
        if (ZnLspDocEnv* doc = env->isDocEnv() ? static_cast<ZnLspDocEnv*>(env) : env->GetDocEnv())
            doc->removeCommand(upper.substr(2));
    return JdNormal;
}

int ZnLspExportEng::getFunctionCode() {
    ZnLspExtFrame* frame = znExtFrames::top();
    return frame && frame->hasCode ? frame->code : JdError;
}

resbuf* ZnLspExportEng::getArgs() {
    ZnLspExtFrame* frame = znExtFrames::top();
    return frame && frame->hasCode ? frame->argChain : nullptr;
}

int ZnLspExportEng::invoke(const resbuf* args, resbuf** result) {
    if (!args || !result) return JdRejected;
    *result = nullptr;
    if ((args->restype != JdRtString && args->restype != 300) || !args->resval.rstring) return JdError;
    ZnLspEnv* env = currentEnv();
    if (!env) return JdError;
    const auto hold = ZnLspRef<ZnLspEnv>::share(env);   // the drawing may close meanwhile
    try {
        ZnLspNodeRef fn = ZnLspNodeRef::share(env->GetSymbolValue(symbolNameOf(args->resval.rstring)));
        if (!fn || !fn->IsFunctionObject() || fn->IsLspFalse() || fn->IsRefParam()) return JdError;
        ZnLspStackScope scope;
        ZnLspNodeRef argList(znRbToList(args->rbnext, env));
        const ZnLspListNode* l = asList(argList.get());
        if (l && l->isDotted()) return JdError;
        ZnLspArgument argv;
        argv.SetArgNode(argList.get(), 0);
        ZnLspErrorObjectNode err;
        ZnLspNodeRef value(static_cast<ZnLspFunctionNode*>(fn.get())->Execute(argv, *env, err));
        if (!value) {
            // Inside a call the error waits on the call's frame: when the
            // application then fails the call, the LISP error is the one
            // reported. Outside, it is shown as evaluation shows errors.
            ZnLspExtFrame* frame = znExtFrames::top();
            if (frame && frame->hasCode) {
                if (frame->failure) frame->failure->Release();
                frame->failure = static_cast<ZnLspErrorObjectNode*>(err.deepCloneItem(false));
            } else {
                err.Show(env);
            }
            return JdError;
        }
        *result = znValueToRb(value.get());
        return *result ? JdNormal : JdError;
    } catch (const std::bad_alloc&) {
        jdutRelRb(*result);
        *result = nullptr;
        return JdError;
    }
}

int ZnLspExportEng::setResult(ZnLspNode* value) {
    ZnLspExtFrame* frame = znExtFrames::top();
    if (!frame) {
        ZnLspNode::FreeNodeItem(value);
        return JdError;
    }
    frame->setResult(value);
    return JdNormal;
}

int ZnLspExportEng::retList(const resbuf* chain) {
    ZnLspExtFrame* frame = znExtFrames::top();
    return frame ? setResult(znRbToList(chain, &frameEnv(frame))) : JdError;
}

int ZnLspExportEng::retVal(const resbuf* chain) {
    ZnLspExtFrame* frame = znExtFrames::top();
    return frame ? setResult(znRtRbToValue(chain, &frameEnv(frame))) : JdError;
}

int ZnLspExportEng::retPoint(double x, double y, double z) {
    return znExtFrames::top() ? setResult(ZnLspNode::createListNodePnt3D(x, y, z)) : JdError;
}

int ZnLspExportEng::retStr(const wchar_t* text) {
    return znExtFrames::top() ? setResult(ZnLspNode::createCADStringNode(JdString(text))) : JdError;
}

int ZnLspExportEng::retName(const long* name, int type) {
    if (!name || !znExtFrames::top()) return JdError;
    return setResult(type == JdRtPickSet ? ZnLspNode::createPicksetNode(name) : ZnLspNode::createEntityNameNode(name));
}

int ZnLspExportEng::retInt(int value) {
    return znExtFrames::top() ? setResult(ZnLspNode::createNumberNode(value)) : JdError;
}

int ZnLspExportEng::retReal(double value) {
    return znExtFrames::top() ? setResult(ZnLspNode::createRealNode(value)) : JdError;
}

int ZnLspExportEng::retT() {
    ZnLspExtFrame* frame = znExtFrames::top();
    return frame ? setResult(ZnLspNode::quickCreateTNode(frameEnv(frame))) : JdError;
}

int ZnLspExportEng::retNil() {
    return znExtFrames::top() ? setResult(ZnLspNode::quickCreateNilNode()) : JdError;
}

int ZnLspExportEng::retVoid() {
    ZnLspExtFrame* frame = znExtFrames::top();
    return frame ? setResult(ZnLspNode::createNoneNode(frameEnv(frame))) : JdError;
}

int ZnLspExportEng::getSymbolValue(const wchar_t* name, resbuf** result) {
    if (!name || !*name || !result) return JdError;
    *result = nullptr;
    ZnLspEnv* env = currentEnv();
    if (!env) return JdError;
    const ZnLspNode* value = env->GetSymbolValue(symbolNameOf(name));
    if (!value || value->IsLspFalse()) return JdNormal;
    *result = znValueToRb(value);
    return *result ? JdNormal : JdError;
}

int ZnLspExportEng::setSymbolValue(const wchar_t* name, const resbuf* value) {
    if (!name || !*name || !value) return JdError;
    if (value->rbnext && value->restype != JdRtListBegin) return JdError;
    ZnLspEnv* env = currentEnv();
    if (!env) return JdError;
    const std::string upper = symbolNameOf(name);
    if (upper == "NIL") return JdError;
    if (value->restype == JdRtListBegin) {
        JdString message;
        if (!znCheckListMarkers(value, JdString(name), message)) {
            ZnLspErrorObjectNode err;
            err.SetMessage(message);
            err.Show(env);
            return JdNormal;
        }
    }
    env->SetSymbolValue(upper, znRtRbToValue(value, env));
    return JdNormal;
}
