// Bundle modules, separate namespaces and export functions (see
// znlspvlxmodule.h).
#include "znlspvlxmodule.h"

#include <cinttypes>
#include <cstdio>

#include "cvlxfile.h"
#include "jdfile.h"
#include "znlsperror.h"

namespace {

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::vector<ZnLspVlxModule*>& loadingStack() {
    static std::vector<ZnLspVlxModule*> stack;
    return stack;
}

}  // namespace

// --- The module ------------------------------------------------------------------------------

ZnLspVlxModule::ZnLspVlxModule(ZnLspDocEnv& doc, JdString name, JdString path, std::string unpackDir)
    : m_docSerial(doc.serial()), m_unpackDir(std::move(unpackDir)) {
    m_name = std::move(name);
    m_path = std::move(path);
    m_dir = JdString::fromUtf8(m_unpackDir.c_str(), m_unpackDir.size());
}

ZnLspVlxModule::~ZnLspVlxModule() {
    ExitModule();
    znVlxRemoveUnpackDir(m_unpackDir);
}

bool ZnLspVlxModule::InitModule(ZnLspEnv& env) {
    if (!m_separate || m_env) return false;
    env.AddRef();
    m_env = static_cast<ZnLspVlxEnv*>(&env);
    return true;
}

bool ZnLspVlxModule::ExitModule() {
    if (!m_env) return true;
    ZnLspVlxEnv* env = m_env;
    m_env = nullptr;
    env->detachModule();
    env->Release();
    return true;
}

ZnLspDocEnv* ZnLspVlxModule::docEnv() const { return ZnLspDocEnv::findBySerial(m_docSerial); }

ZnLspEnv* ZnLspVlxModule::GetModuleEnv() const {
    if (m_env) return m_env;
    return m_separate ? nullptr : docEnv();
}

void ZnLspVlxModule::setMemberFiles(const std::vector<std::string>& files) {
    m_members.clear();
    for (const std::string& f : files) m_members.emplace(upperAscii(f), f);
}

bool ZnLspVlxModule::FindModuleFileW(const JdString& name, JdString& path) {
    const std::string n = name.toUtf8();
    if (n.find('/') == std::string::npos) {
        auto it = m_members.find(upperAscii(n));
        if (it != m_members.end()) {
            const std::string full = m_unpackDir + it->second;
            path = JdString::fromUtf8(full.c_str(), full.size());
            return true;
        }
    }
    return ZnLspModule::FindModuleFileW(name, path);
}

// --- The separate namespace --------------------------------------------------------------

void ZnLspVlxEnv::InitEnv(ZnLspModule* module) {
    ZnLspEnv::InitEnv(module);
    znRegisterTable(*this, g_znVlxEnvFunctions, module);
}

ZnLspDocEnv* ZnLspVlxEnv::GetDocEnv() {
    ZnLspVlxModule* m = vlxModule();
    return m ? m->docEnv() : nullptr;
}

// --- Bundles being loaded ----------------------------------------------------------------

ZnLspVlxModule* znVlxLoading::innermost() { return loadingStack().empty() ? nullptr : loadingStack().back(); }
void znVlxLoading::push(ZnLspVlxModule* module) { loadingStack().push_back(module); }
void znVlxLoading::pop() {
    if (!loadingStack().empty()) loadingStack().pop_back();
}

// --- Export functions ----------------------------------------------------------------------

ZNLSP_IMPLEMENT_CLASS(ZnLspExportFunctionNode, LSP_TYPE_EXPORTFUN, ZnLspFunctionNode)

ZnLspVlxModulePtr ZnLspExportFunctionNode::module() const {
    ZnLspDocEnv* doc = ZnLspDocEnv::findBySerial(m_docSerial);
    if (!doc) return nullptr;
    ZnLspVlxModulePtr m = doc->findBundle(m_module);
    return m && m->IsSeparateNamespace() && m->GetModuleEnv() ? m : nullptr;
}

void ZnLspExportFunctionNode::appendValueText(std::string& out, bool) const {
    const void* addr = nullptr;
    if (ZnLspVlxModulePtr m = module()) addr = m->GetModuleEnv()->GetSymbolValue(m_name);
    char buf[64];
    std::snprintf(buf, sizeof buf, "#<SUBR @%016" PRIxPTR " nil>", reinterpret_cast<uintptr_t>(addr));
    out += buf;
}

// Runs the bundle's function in the bundle's namespace: the arguments are
// copied into its board, the result back into the caller's. An exit with a
// value (VL-EXIT-WITH-VALUE) ends there with that value; an exit with an
// error (VL-EXIT-WITH-ERROR) becomes the caller's error.
ZnLspNode* ZnLspExportFunctionNode::Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspVlxModulePtr holder = module();   // keeps the bundle for the call
    ZnLspEnv* target = holder ? holder->GetModuleEnv() : nullptr;
    if (!target) {
        err.SetError(ERR_NO_FUNCTION, JdString::fromUtf8(m_name.c_str(), m_name.size()));
        return nullptr;
    }
    const ZnLspRef<ZnLspEnv> keepEnv = ZnLspRef<ZnLspEnv>::share(target);
    ZnLspArgument innerArgs;
    for (size_t i = 0; i < args.ArgCount(); ++i) {
        if (!args.getArgEx(i)->isDocExport(&err)) return nullptr;
        innerArgs.PushArg(args.getArgEx(i)->regainSymbolPtr(*target));
    }
    // The bundle's function runs on an error object of its own, so that its
    // exits are told apart from the caller's state.
    ZnLspErrorObjectNode inner;
    ZnLspNodeRef fn(target->CopySymbolValue(m_name));
    ZnLspNodeRef result;
    if (fn->IsFunctionObject() && !fn->IsLspFalse() && !fn->IsRefParam()) {
        result.reset(static_cast<ZnLspFunctionNode*>(fn.get())->Execute(innerArgs, *target, inner));
    } else {
        inner.SetError(ERR_BAD_FUNCTION, fn->valueToAcadString(true));
        result.reset(inner.procError(*target));
        if (result && !inner.IsOk()) result.reset();
    }
    if (result) return result->regainSymbolPtr(env);
    if (inner.state() == ZnLspErrorObjectNode::EXIT_VALUE) {
        ZnLspNodeRef value(inner.getValue());
        return value->regainSymbolPtr(env);
    }
    // An exit with an error (VL-EXIT-WITH-ERROR), whether or not a function
    // level of the bundle has turned it into an error already, reaches the
    // caller as a plain error with its message; QUIT and EXIT carry their
    // codes and go on unwinding.
    const bool exitError = inner.state() == ZnLspErrorObjectNode::EXIT_ERROR ||
                           (inner.state() == ZnLspErrorObjectNode::ERROR && inner.isExitOrQuitErr() && inner.code() == 0);
    if (exitError) err.SetMessage(inner.messageText());
    else err = inner;
    if (err.IsOk()) err.SetError(ERR_NO_FUNCTION, JdString::fromUtf8(m_name.c_str(), m_name.size()));
    return nullptr;
}
