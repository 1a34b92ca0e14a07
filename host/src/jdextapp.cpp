// Host application modules: loading and unloading with the dynamic loader,
// the list of loaded modules, and calls into them on the engine's behalf.
#include "jdextapp.h"

#include "jdcmd.h"
#include "jdedit.h"
#include "jdhost_internal.h"
#include "jdhostboot.h"
#include "jdrx.h"
#include "jdstring.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct LoadedModule {
    std::string path;           // canonical path
    std::wstring fileName;      // the path's last part
    void* handle = nullptr;
    const void* base = nullptr; // load address, for the command stack
    JdRxEntryPointFn entryPoint = nullptr;
    int busy = 0;               // calls in progress
};

// Never destroyed: modules may still be unloaded while the process exits.
std::vector<LoadedModule>& modules() {
    static auto* list = new std::vector<LoadedModule>();
    return *list;
}

LoadedModule* findByHandle(const void* handle) {
    for (LoadedModule& m : modules())
        if (m.handle == handle) return &m;
    return nullptr;
}

bool sameNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (jdhost::charFold(a[i]) != jdhost::charFold(b[i])) return false;
    return true;
}

std::wstring withoutExtension(const std::wstring& fileName) {
    const size_t dot = fileName.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

bool hasExtension(const std::wstring& name) {
    const size_t slash = name.find_last_of(L"/\\");
    const size_t dot = name.rfind(L'.');
    return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash + 1);
}

// The file of a module name: the host's file search, then the host
// program's folder; each also with ".so" added to a name without extension.
bool resolveModule(const std::wstring& name, std::string& path) {
    std::vector<std::wstring> candidates{name};
    if (!hasExtension(name)) candidates.push_back(name + L".so");
    wchar_t found[PATH_MAX];
    for (const std::wstring& c : candidates) {
        if (jdedFindFile(c.c_str(), found, PATH_MAX) == JdNormal) {
            path = JdString(found).toUtf8();
            return true;
        }
    }
    const std::string exeDir = jdhostExecutableDir();
    if (exeDir.empty() || name.find_first_of(L"/\\") != std::wstring::npos) return false;
    for (const std::wstring& c : candidates) {
        std::error_code ec;
        const fs::path p = fs::path(exeDir) / JdString(c.c_str()).toUtf8();
        if (fs::is_regular_file(p, ec)) {
            path = p.string();
            return true;
        }
    }
    return false;
}

void closeModule(const LoadedModule& m) {
    jdedCommandStack()->removeModuleCommands(m.base);
    dlclose(m.handle);
}

// Tells the module to unload and closes it; linker reactors hear of it
// before and after. A reactor may unload it first (then nothing is left
// to do) but the list is walked anew either way.
void unloadModule(const LoadedModule& m) {
    const std::wstring shown = JdString::fromUtf8(m.path.c_str()).str();
    JdRxDynamicLinker* linker = jdrxDynamicLinker();
    linker->notify([&](JdRxDLinkerReactor* r) { r->rxAppWillBeUnloaded(shown.c_str()); });
    if (!findByHandle(m.handle)) return;
    m.entryPoint(JdRxUnloadApp, m.handle);
    std::erase_if(modules(), [&m](const LoadedModule& x) { return x.handle == m.handle; });
    closeModule(m);
    linker->notify([&](JdRxDLinkerReactor* r) { r->rxAppUnloaded(shown.c_str()); });
}

// Marks a module busy for the duration of a call into it.
class BusyScope {
public:
    explicit BusyScope(void* appId) : m_id(appId) { if (LoadedModule* m = findByHandle(appId)) ++m->busy; }
    ~BusyScope() { if (LoadedModule* m = findByHandle(m_id)) --m->busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    void* m_id;
};

bool callable(void* appId) { return appId == nullptr || findByHandle(appId) != nullptr; }

}  // namespace

int jdedJrxLoad(const wchar_t* path) {
    if (!path || !*path) return JdError;
    std::string file;
    if (!resolveModule(path, file)) return JdError;
    std::error_code ec;
    const fs::path canonical = fs::canonical(file, ec);
    if (!ec) file = canonical.string();
    for (const LoadedModule& m : modules())
        if (m.path == file) return JdError;

    // A library the process holds already (the LISP module itself, the host
    // library) is not an application to start again.
    if (void* mapped = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(mapped);
        return JdError;
    }
    // The module may register commands while it initialises.
    jdedCommandStack();
    // Linker reactors hear of the load before and after (or its abort).
    const std::wstring shown = JdString::fromUtf8(file.c_str()).str();
    JdRxDynamicLinker* linker = jdrxDynamicLinker();
    linker->notify([&](JdRxDLinkerReactor* r) { r->rxAppWillBeLoaded(shown.c_str()); });
    const auto aborted = [&] {
        linker->notify([&](JdRxDLinkerReactor* r) { r->rxAppLoadAborted(shown.c_str()); });
        return JdError;
    };
    for (const LoadedModule& m : modules())   // a reactor may have loaded it
        if (m.path == file) return aborted();
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return aborted();
    auto entryPoint = reinterpret_cast<JdRxEntryPointFn>(dlsym(handle, "jdrxEntryPoint"));
    if (!entryPoint || findByHandle(handle)) {
        // No entry point, or the loader handed back a module that is loaded
        // under another name already.
        dlclose(handle);
        return aborted();
    }
    LoadedModule m;
    m.path = file;
    m.fileName = JdString::fromUtf8(fs::path(file).filename().string().c_str()).str();
    m.handle = handle;
    m.entryPoint = entryPoint;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(entryPoint), &info)) m.base = info.dli_fbase;
    modules().push_back(m);
    if (entryPoint(JdRxInitApp, handle) != 0) {
        std::erase_if(modules(), [handle](const LoadedModule& x) { return x.handle == handle; });
        closeModule(m);
        return aborted();
    }
    linker->notify([&](JdRxDLinkerReactor* r) { r->rxAppLoaded(shown.c_str()); });
    return JdNormal;
}

int jdedJrxUnload(const wchar_t* name) {
    if (!name || !*name) return JdError;
    const std::wstring wanted(name);
    const std::string wantedPath = JdString(name).toUtf8();
    auto& list = modules();
    for (size_t i = 0; i < list.size(); ++i) {
        const LoadedModule& m = list[i];
        const bool match = m.path == wantedPath || sameNoCase(m.fileName, wanted) ||
                           sameNoCase(withoutExtension(m.fileName), wanted) ||
                           sameNoCase(m.fileName, wanted + L".so");
        if (!match) continue;
        if (m.busy > 0) return JdError;
        const LoadedModule copy = m;
        unloadModule(copy);
        return JdNormal;
    }
    return JdError;
}

resbuf* jdedJrxLoaded() {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const LoadedModule& m : modules()) {
        resbuf* rb = jdutBuildList(JdRtString, m.fileName.c_str(), 0);
        if (!rb) continue;
        if (tail) tail->rbnext = rb;
        else head = rb;
        tail = rb;
    }
    return head;
}

int jdExtAppCall(void* appId, JdExtFunction handler) {
    if (!handler || !callable(appId)) return JdError;
    BusyScope busy(appId);
    return handler();
}

int jdExtAppDispatch(void* appId, int (*dispatch)(int), int request) {
    if (!dispatch || !callable(appId)) return JdError;
    BusyScope busy(appId);
    return dispatch(request);
}

namespace {
struct DemandEntry {
    std::wstring service;
    std::wstring path;
};
std::vector<DemandEntry>& demandList() {
    static auto* list = new std::vector<DemandEntry>();
    return *list;
}
}  // namespace

void jdedRegisterDemandLoad(const wchar_t* service, const wchar_t* path) {
    if (!service || !path || !*path) return;
    for (const DemandEntry& e : demandList())
        if (e.service == service && e.path == path) return;
    demandList().push_back({service, path});
}

int jdedDemandLoad(const wchar_t* service) {
    if (!service) return JdError;
    int status = JdNormal;
    const std::vector<DemandEntry> entries = demandList();   // a module may register more
    for (const DemandEntry& e : entries) {
        if (e.service != service) continue;
        std::string file;
        if (!resolveModule(e.path, file)) {
            status = JdError;
            continue;
        }
        std::error_code ec;
        const fs::path canonical = fs::canonical(file, ec);
        if (!ec) file = canonical.string();
        bool loaded = false;
        for (const LoadedModule& m : modules()) loaded = loaded || m.path == file;
        if (loaded) continue;
        if (jdedJrxLoad(JdString::fromUtf8(file.c_str()).c_str()) != JdNormal) {
            status = JdError;
            continue;
        }
        // Pinned: the loader keeps the code mapped after any dlclose.
        if (void* pin = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(pin);
    }
    return status;
}

void jdhostUnloadJrxModules() {
    auto& list = modules();
    while (!list.empty()) {
        const LoadedModule m = list.back();
        unloadModule(m);
    }
}
