// The module's entry point: on loading it takes the engine's plug-in API
// and registers its functions, the special form vlax-for, the named
// vla-get-X / vla-put-X / vla-X functions of every property and method the
// model knows, and the constants, on the ActiveX board; on unloading it
// withdraws them.
#include <memory>
#include <string>

#include "jdaxlisp.h"
#include "jdrx.h"
#include "znlispengine.h"

namespace {

// The names the named functions carry as their data; kept for the life of
// the process, as calls may still reach them through values held anywhere.
std::vector<std::unique_ptr<std::wstring>>& names() {
    static std::vector<std::unique_ptr<std::wstring>> n;
    return n;
}

const std::wstring* keep(const std::wstring& name) {
    names().push_back(std::make_unique<std::wstring>(name));
    return names().back().get();
}

bool registerAll(ZnLspPluginApi* api, const void* owner) {
    using namespace axl;
    bool ok = true;
    for (const auto* table : {&variantFunctions(), &objectFunctions(), &curveFunctions(), &ldataFunctions()})
        for (const Entry& e : *table) ok &= api->registerFunction(e.name, e.fn, e.min, e.max, nullptr, owner);
    ok &= api->registerSpecialForm("VLAX-FOR", vlaxFor, nullptr, owner);
    // Named functions: (vla-get-Name obj), (vla-put-Name obj value), (vla-Method obj args...).
    for (const std::wstring& p : jdax::allPropertyNames()) {
        void* data = const_cast<std::wstring*>(keep(p));
        ok &= api->registerFunction(("VLA-GET-" + utf8(p)).c_str(), namedGet, 1, 1, data, owner);
        ok &= api->registerFunction(("VLA-PUT-" + utf8(p)).c_str(), namedPut, 2, 2, data, owner);
    }
    for (const std::wstring& m : jdax::allMethodNames()) {
        void* data = const_cast<std::wstring*>(keep(m));
        ok &= api->registerFunction(("VLA-" + utf8(m)).c_str(), namedInvoke, 1, -1, data, owner);
    }
    for (const Constant& k : constants()) ok &= api->registerValue(k.name, api->makeInteger(k.value), owner);
    return ok;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int jdrxEntryPoint(int message, void* appId) {
    switch (message) {
    case JdRxInitApp: {
        auto* engine = static_cast<CZnLispEngine*>(jdrxSysRegistry()->at(ZNLSP_ENGINE_REGISTRY_KEY));
        ZnLspPluginApi* api = engine ? engine->getPluginApi() : nullptr;
        if (!api || api->version() < ZnLspPluginApi::kVersion) return 1;
        axl::api = api;
        axl::owner = appId;
        return registerAll(api, appId) ? 0 : 1;
    }
    case JdRxUnloadApp:
        if (axl::api) axl::api->unregisterModule(axl::owner);
        axl::api = nullptr;
        return 0;
    default: return 0;
    }
}
