// The engine object the host drives LISP through: per-document data, typed
// text, LISP-defined commands and the document start-up.
#include "znlspexporteng.h"

#include <new>
#include <unordered_map>

#include "jdads.h"
#include "jdapdoc.h"
#include "jdedit.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlspparser.h"

namespace {

// Per-document data: the document environment of each open drawing, made
// on first use and destroyed with the drawing.
class ZnLspDocData : public JdApDocManagerReactor {
public:
    ZnLspDocEnv* envFor(JdApDocument* doc) {
        if (!doc) return nullptr;
        auto it = m_envs.find(doc);
        if (it != m_envs.end()) return it->second;
        auto* env = new ZnLspDocEnv();
        env->InitEnv(nullptr);
        m_envs.emplace(doc, env);
        return env;
    }
    void remove(JdApDocument* doc) {
        auto it = m_envs.find(doc);
        if (it == m_envs.end()) return;
        ZnLspDocEnv* env = it->second;
        m_envs.erase(it);
        env->Release();
    }
    void clear() {
        while (!m_envs.empty()) remove(m_envs.begin()->first);
    }
    void documentToBeDestroyed(JdApDocument* doc) override { remove(doc); }

private:
    std::unordered_map<JdApDocument*, ZnLspDocEnv*> m_envs;
};

ZnLspDocData* g_docData = nullptr;

ZnLspDocData& docData() {
    if (!g_docData) {
        g_docData = new ZnLspDocData();
        jdDocManager()->addReactor(g_docData);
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
    if (g_docData) {
        g_docData->clear();
        jdDocManager()->removeReactor(g_docData);
        delete g_docData;
        g_docData = nullptr;
    }
}

ZnLspEnv* ZnLspExportEng::currentEnv() { return docData().envFor(jdDocManager()->curDocument()); }

ZnLspDocEnv* ZnLspExportEng::currentDocEnv() { return docData().envFor(jdDocManager()->curDocument()); }

ZnLspDocEnv* ZnLspExportEng::getDocEnv(JdApDocument* doc) { return docData().envFor(doc); }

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
        jdutPrintf(L"** %s command not allowed in block editor. **", upper.kwszPtr());
        return JdRejected;
    }
    JdApDocument* doc = jdDocManager()->curDocument();
    if (doc && doc->isRefEditActive() && inList(n, {L"LOCKUP"})) {
        jdutPrintf(L"** %s command not allowed during reference editing **", upper.kwszPtr());
        return JdRejected;
    }
    try {
        return env->runCommand(upper.toUtf8());
    } catch (const std::bad_alloc&) {
        jdutPrintf(L"; 错误: %s\n", L"内存不足");
        return JdError;
    }
}

int ZnLspExportEng::docStartup() {
    ZnLspDocEnv* env = currentDocEnv();
    if (!env) return JdError;
    znDocumentStartup(*env);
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
    ZnLspStackScope scope;
    JdString shown;
    int status = JdNormal;
    try {
        ZnLspErrorObjectNode err;
        ZnLspNodeRef value(ZnLspEngine::EvaluateText(ZnLspString(JdString(text)), *env, err));
        if (value && !value->IsNoneNode()) {
            shown = value->valueToAcadString(true);
            if (result) *result = znValueToChain(value.get());
        }
        if (!err.IsOk()) {
            status = JdError;
            shown.clear();
            ZnLspNodeRef errorValue(err.procError(*env));
            if (errorValue && !errorValue->IsNil() && !errorValue->IsNoneNode())
                shown.format(L"\n%s%s", L"; 错误: ", errorValue->valueToAcadString(false).kwszPtr());
        }
        env->initTraceStatus();
    } catch (const std::bad_alloc&) {
        status = JdError;
        shown = JdString(L"\n; 错误: 内存不足");
    }
    if (!shown.isEmpty()) jdutPrintf(L"\n%s\n", shown.kwszPtr());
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

// Results cross to the host as value chains once that conversion exists;
// until then they cross as nothing.
resbuf* znValueToChain(const ZnLspNode*) { return nullptr; }

// The document's start-up loading comes with program loading; until then
// only S::STARTUP runs.
void znDocumentStartup(ZnLspDocEnv& env) {
    ZnLspNode* fn = env.GetSymbolValue("S::STARTUP");
    if (!fn || !fn->IsFunctionObject() || fn->IsLspFalse() || fn->IsRefParam()) return;
    ZnLspStackScope scope;
    ZnLspErrorObjectNode err;
    ZnLspArgument args;
    ZnLspNodeRef keep = ZnLspNodeRef::share(fn);
    ZnLspNode::FreeNodeItem(static_cast<ZnLspFunctionNode*>(fn)->Execute(args, env, err));
    if (!err.IsOk()) err.Show(&env);
}
