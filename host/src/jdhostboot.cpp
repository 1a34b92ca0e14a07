// Start-up and shut-down of the LISP module for the stand-in host's own
// programs: the same sequence a CAD host follows when it loads the module
// and opens a drawing.
#include "jdhostboot.h"

#include "jdapdoc.h"
#include "jdcmd.h"
#include "jddocuments.h"
#include "jdextapp.h"

// The engine interface is owned by the module; the host only calls it.
#include "znlispengine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace {

const char* const kModuleName = "libznlsp.so";

// The project's own host modules, loaded when first needed: the service and
// the module file (found beside the running program).
struct ShippedModule {
    const wchar_t* service;
    const wchar_t* file;
};
const ShippedModule kShippedModules[] = {
    {L"ActiveX", L"libravnvlr.so"},       // the VLR- reactor functions
    {L"ActiveX", L"libravnobjects.so"},   // the object model: VLA- and VLAX- functions
};

// Forgets a module. After a successful start the module stays mapped until
// the process ends, as the host keeps the modules it ran: objects it made
// for the process's lifetime remain reachable (and leak checkers agree).
void unloadModule(JdHostEngine& host, bool unmap = true) {
    if (host.module) {
        jdedCommandStack()->removeModuleCommands(host.moduleBase);
        if (unmap) dlclose(host.module);
    }
    host = JdHostEngine{};
}

}  // namespace

std::string jdhostExecutableDir() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool jdhostBootEngine(JdHostEngine& host, std::string& error, const std::string& modulePath) {
    jdhostShutdownEngine(host);
    std::string path = modulePath;
    if (path.empty()) {
        const std::string dir = jdhostExecutableDir();
        if (dir.empty()) {
            error = "cannot determine the folder of the running program";
            return false;
        }
        path = dir + (dir == "/" ? "" : "/") + kModuleName;
    }
    if (access(path.c_str(), F_OK) != 0) {
        error = "the LISP module " + path + " was not found";
        return false;
    }
    // The module looks the command stack up while it initialises.
    jdedCommandStack();

    dlerror();
    // Lazy binding: the module's calls into other libraries are bound when
    // first made, not all of them at start-up (the module is linked with
    // --no-undefined, so every one of them resolves).
    host.module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!host.module) {
        const char* why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    host.entryPoint = reinterpret_cast<JdRxEntryPointFn>(dlsym(host.module, "jdrxEntryPoint"));
    host.initLspEnv = reinterpret_cast<JdInitLspEnvFn>(dlsym(host.module, "jdInitLspEnv"));
    if (!host.entryPoint || !host.initLspEnv) {
        error = path + " does not export " +
                (host.entryPoint ? "jdInitLspEnv" : "jdrxEntryPoint");
        unloadModule(host);
        return false;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(host.entryPoint), &info)) host.moduleBase = info.dli_fbase;

    host.entryPoint(JdRxInitApp, host.module);
    host.initLspEnv();
    host.engine = static_cast<CZnLispEngine*>(jdrxSysRegistry()->at(ZNLSP_ENGINE_REGISTRY_KEY));
    if (!host.engine) {
        error = path + " did not register its engine";
        host.entryPoint(JdRxUnloadApp, host.module);
        unloadModule(host);
        return false;
    }

    for (const ShippedModule& m : kShippedModules) jdedRegisterDemandLoad(m.service, m.file);

    // The first drawing is opened as every later one: the module hears
    // that it was loaded and its start-up command runs in it.
    jdhostAddDrawingModule(host.entryPoint, host.module);
    std::wstring why;
    host.document = jdhostOpenDocument({}, why);
    if (!host.document) {
        error = "cannot start a new drawing";
        jdhostShutdownEngine(host);
        return false;
    }
    return true;
}

void jdhostShutdownEngine(JdHostEngine& host) {
    if (!host.module) {
        host = JdHostEngine{};
        return;
    }
    // Application modules go first, while the engine they use is still there.
    jdhostUnloadJrxModules();
    JdApDocManager* docs = jdDocManager();
    while (docs->documentCount() > 0) {
        JdApDocument* doc = docs->documentAt(docs->documentCount() - 1);
        if (host.engine) host.engine->removeDocData(doc);
        docs->destroyDocument(doc);
    }
    jdhostRemoveDrawingModule(host.entryPoint);
    host.entryPoint(JdRxUnloadApp, host.module);
    // The engine object lives in the module; the registry must not keep it.
    if (host.engine && jdrxSysRegistry()->at(ZNLSP_ENGINE_REGISTRY_KEY) == host.engine)
        jdrxSysRegistry()->remove(ZNLSP_ENGINE_REGISTRY_KEY);
    unloadModule(host, false);
}
