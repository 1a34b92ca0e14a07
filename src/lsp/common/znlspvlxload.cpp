// Loading of application bundles: the private unpack directory, the
// project description's bootstrap, the bundle's namespace, the load order
// of its members, and the bootstrap's built-ins SETVLXVAR, SETREQUIREFILE
// and LOADSUBFILE.
//
// Decisions of this loader:
//   - A member that fails to load ends the bundle's load with that member's
//     error; it is not run a second time (its top-level forms, drawing
//     changes included, would run twice). The bundle is then unloaded
//     again, so a corrected bundle can be loaded under the same name.
//   - Load-list and required-file entries name members only: a name that is
//     not a plain member name (a path separator, "..") is skipped, and
//     member files are matched without regard to case.
//   - The unpack directory is private (mode 0700) and removed with the
//     module; a file too short to be a bundle leaves nothing behind.
//   - Required files (text, dialog and other resources) are unpacked with
//     the bundle and found by its file search (VL-GET-RESOURCE, LOAD and
//     FINDFILE from its namespace); nothing loads them by itself.
//   - The protected flag is recorded and changes nothing: the members are
//     this engine's own sources and compiled modules either way.
#include <string>
#include <vector>

#include "cvlxfile.h"
#include "jdfile.h"
#include "znlspbuiltin.h"
#include "znlspdocenv.h"
#include "znlspeval.h"
#include "znlspload.h"
#include "znlspparser.h"
#include "znlspvlxmodule.h"

namespace {

// The bootstrap wrapped around the project description: every entry is
// dispatched on its keyword to SETVLXVAR, SETREQUIREFILE or LOADSUBFILE.
const char* const kBootstrapPrefix =
    "(defun setRequireFileList(filelist)(while(setq node (car filelist))(setRequireFile (car node) (cadr node))"
    "(setq filelist (cdr filelist))))(defun setLoadfilelist(filelist)(while(setq node (car filelist))"
    "(LoadSubFile (car node) (cadr node))(setq filelist (cdr filelist))))(defun case_node(node)(setq s (car node))"
    "(cond((= s ':protected) (setVlxVar ':protected (cdr node)))((= s ':active-x) (setVlxVar ':active-x (cdr node)))"
    "((= s ':separate-namespace)(setVlxVar ':separate-namespace (cdr node)))((= s ':ob-directory)"
    "(setVlxVar ':ob-directory (cdr node)))((= s ':separate-namespace)(setVlxVar ':separate-namespace (cdr node)))"
    "((= s ':ob-directory)(setVlxVar ':ob-directory (cdr node)))((= s ':ob-directory)"
    "(setVlxVar ':ob-directory (cdr node)))((= s ':tmp-directory)(setVlxVar ':tmp-directory (cdr node)))"
    "((= s ':optimization)(setVlxVar ':optimization (cdr node)))((= s ':require-file-list)"
    "(setrequirefilelist (cdr node)))((= s ':load-file-list)(setLoadfilelist (cdr node)))(t nil)))(setq prvsource '";
const char* const kBootstrapSuffix = ")(while(setq node (car prvsource))(case_node node)(setq prvsource (cdr prvsource)))";

const char* const kDescriptionFile = "LOAD.prv";

// The bundle a bootstrap built-in works on: the module of a separate
// namespace, else the bundle being loaded.
ZnLspVlxModule* currentBundle(ZnLspEnv& env) {
    if (auto* own = dynamic_cast<ZnLspVlxModule*>(env.getModule())) return own;
    return znVlxLoading::innermost();
}

// Keeps a bundle on the stack of bundles being loaded for a scope.
class LoadingBundle {
public:
    explicit LoadingBundle(ZnLspVlxModule* m) { znVlxLoading::push(m); }
    ~LoadingBundle() { znVlxLoading::pop(); }
    LoadingBundle(const LoadingBundle&) = delete;
    LoadingBundle& operator=(const LoadingBundle&) = delete;
};

// Runs the bootstrap in a scratch environment that has the bootstrap's
// built-ins; the value of its last form, or null with the error set.
ZnLspNode* runBootstrap(const std::string& description, ZnLspErrorObjectNode& err) {
    ZnLspRef<ZnLspEnv> scratch(new ZnLspEnv());
    scratch->InitEnv(nullptr);
    znRegisterTable(*scratch, g_znVlxEnvFunctions, nullptr);
    const std::string text = kBootstrapPrefix + description + kBootstrapSuffix;
    ZnLspNodePtrArray* forms = nullptr;
    const int code = znReadAllForms(*scratch, text.data(), text.size(), forms);
    if (code != 0) {
        ZnLspNodePtrArray::FreeNodesArray(forms);
        err.SetError(code);
        return nullptr;
    }
    ZnLspNode* value = ZnLspEngine::ExecuteLspNode(forms, 0, *scratch, err);
    ZnLspNodePtrArray::FreeNodesArray(forms);
    return value;
}

// The path of a load-list member: the member file of that name (matched
// without regard to case) when the bundle has it, else the path as formed.
JdString memberPath(ZnLspVlxModule& module, const std::string& formed) {
    const size_t slash = formed.rfind('/');
    const std::string file = slash == std::string::npos ? formed : formed.substr(slash + 1);
    JdString found;
    if (module.FindModuleFileW(JdString::fromUtf8(file.c_str(), file.size()), found) &&
        found.toUtf8().compare(0, module.unpackDir().size(), module.unpackDir()) == 0)
        return found;
    return JdString::fromUtf8(formed.c_str(), formed.size());
}

// Loads one member by its kind into the bundle's environment.
ZnLspNode* loadMember(ZnLspEnv& env, ZnLspVlxModule& module, const JdString& path, ZnLspErrorObjectNode& err) {
    JdString ext;
    jdutSplitPath(path.c_str(), nullptr, nullptr, &ext);
    env.pushLoadingFolder(JdString::fromUtf8(module.unpackDir().c_str(), module.unpackDir().size()));
    ZnLspNode* value = ext.compareNoCase(L".FAS") == 0 ? znLoadFasFile(env, path, err) : znLoadLspFile(env, path, err);
    env.popLoadingFolder();
    return value;
}

// Removes a bundle whose load failed from its document; its namespace and
// directory go with it once nothing holds it.
void abandon(ZnLspDocEnv& doc, const ZnLspVlxModulePtr& module) { doc.removeBundle(module.get()); }

std::string keywordExtension(const ZnLspSymbolNode* keyword) {
    const std::string& name = keyword->SymbolName().bytes();
    return name.size() > 1 ? name.substr(1) : std::string();
}

}  // namespace

ZnLspNode* znLoadVlxFile(ZnLspEnv& env, const JdString& path, ZnLspErrorObjectNode& err) {
    ZnLspDocEnv* doc = env.isDocEnv() ? static_cast<ZnLspDocEnv*>(&env) : env.GetDocEnv();
    if (!doc) return znFail(err, MSG_VLX_FORMAT);
    JdString base;
    jdutSplitPath(path.c_str(), nullptr, &base, nullptr);
    if (doc->findBundle(base)) return znFail(err, MSG_VLX_LOADED, base.toUtf8());

    CVlxFile container;
    const CVlxFile::Status status = container.readFile(path.toUtf8());
    // A file too short to be a bundle loads as nothing, without a message.
    if (status == CVlxFile::Status::TooShort) return znNil();
    if (status != CVlxFile::Status::Ok) return znFail(err, MSG_VLX_FORMAT);
    const std::string dir = znVlxMakeUnpackDir(getTempPath());
    if (dir.empty()) return znFail(err, MSG_DISK_FULL);
    auto module = std::make_shared<ZnLspVlxModule>(*doc, base, path, dir);
    if (!container.writeMembers(dir)) return znFail(err, MSG_VLX_FORMAT);
    std::vector<std::string> files;
    for (size_t i = 0; i < container.members().size(); ++i) files.push_back(container.memberFileName(i));
    module->setMemberFiles(files);

    std::string description;
    if (!jdutReadContentFromFile(JdString::fromUtf8((dir + kDescriptionFile).c_str()).c_str(), description) ||
        description.empty())
        return znFail(err, MSG_VLX_FORMAT);

    LoadingBundle loading(module.get());
    {
        ZnLspNodeRef booted(runBootstrap(description, err));
        if (!booted) return err.IsOk() ? znFail(err, MSG_VLX_FORMAT) : nullptr;
    }
    if (module->IsSeparateNamespace()) {
        ZnLspRef<ZnLspEnv> own(new ZnLspVlxEnv());
        own->InitEnv(module.get());
    }
    doc->addBundle(module);

    ZnLspEnv* target = module->GetModuleEnv();
    ZnLspNodeRef result(znNil());
    for (const std::string& formed : std::vector<std::string>(module->m_loadFiles)) {
        ZnLspErrorObjectNode memberErr;
        ZnLspNodeRef value(loadMember(*target, *module, memberPath(*module, formed), memberErr));
        if (!value || !memberErr.IsOk()) {
            abandon(*doc, module);
            if (memberErr.IsOk()) return znFail(err, MSG_VLX_FORMAT);
            err = memberErr;
            return nullptr;
        }
        result = std::move(value);
    }
    // A value of the bundle's namespace is copied for the loading one.
    return target == &env ? result.release() : result->regainSymbolPtr(env);
}

// --- The bootstrap's built-ins ----------------------------------------------------------------

namespace {

// (SETVLXVAR keyword value): sets the bundle's option of that name unless
// the value is nil or empty; the directory and optimisation options and
// any other keyword are accepted and ignored.
ZnLspNode* fnSetVlxVar(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspNode* key = args.getArgEx(0);
    if (!key->IsSymbolNode()) return znNone(env);
    ZnLspVlxModule* module = currentBundle(env);
    if (!module) return znNil();
    const std::string& name = static_cast<const ZnLspSymbolNode*>(key)->SymbolName().bytes();
    const ZnLspNode* v = args.getArgEx(1);
    const bool on = !v->IsLspFalse() && !(v->IsList() && asList(v)->isEmptyList());
    if (name == ":ACTIVE-X") module->m_activeX = on;
    else if (name == ":SEPARATE-NAMESPACE") module->m_separate = on;
    else if (name == ":PROTECTED") module->m_flag3 = on;
    return znNil();
}

// (SETREQUIREFILE keyword name) and (LOADSUBFILE keyword name): append the
// member's path to the required-file list or to the load list. A keyword
// that is not a symbol, a name that is not a string or not a plain member
// name are skipped.
ZnLspNode* fnMemberList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int load) {
    const ZnLspNode* key = args.getArgEx(0);
    std::string name;
    if (!key->IsSymbolNode() || !args.getArgEx(1)->IsString()) return znNone(env);
    if (!znArgString(args, 1, name, err)) return nullptr;
    ZnLspVlxModule* module = currentBundle(env);
    if (!module) return znNil();
    if (!CVlxFile::isSafeMemberName(name)) return znNone(env);
    if (load)
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    std::string path = module->unpackDir();
    if (!path.empty() && path.back() != '/') path += '/';
    path += name + "." + keywordExtension(static_cast<const ZnLspSymbolNode*>(key));
    (load ? module->m_loadFiles : module->m_requireFiles).push_back(std::move(path));
    return znNil();
}

}  // namespace

extern const ZnLspBuiltinDef g_znVlxEnvFunctions[] = {
    ZN_BUILTIN("SETVLXVAR", fnSetVlxVar, 2, 2),
    ZN_BUILTIN_MAGIC("SETREQUIREFILE", fnMemberList, 2, 2, 0),
    ZN_BUILTIN_MAGIC("LOADSUBFILE", fnMemberList, 2, 2, 1),
    ZN_BUILTIN_END,
};
