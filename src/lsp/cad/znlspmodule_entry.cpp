// The module's two exported entry points; everything else stays hidden.
#include "jdapdoc.h"
#include "jdcmd.h"
#include "jdrx.h"
#include "znlspenv.h"
#include "znlspexporteng.h"
#include "znlsppluginapi.h"
#include "znlspreactor.h"
#include "znlspvlobject.h"

namespace {
// The internal start-up command: the current document's start-up sequence.
void lspInnerLoadInit() { ZnLspExportEng::instance().docStartup(); }
}  // namespace

// Handles the host's load and unload messages and answers 0 to every message, including ones it
// ignores. On load, the object class, reactor registry, plug-in API and engine globals are set up
// before the start-up command is added. Unload takes the command and the engine's registry entry
// away before it shuts down the engine, registry, plug-in API and globals, and it unregisters the
// class last.
extern "C" __attribute__((visibility("default"))) int jdrxEntryPoint(int message, void*) {
    switch (message) {
    case JdRxInitApp:
        ZnLspVlObject::registerClass();
        ZnLspReactorRegistry::init();
        // The registry asks through these two hooks for the active document and for the document
        // that owns an environment. Both must be set before any reactor can fire.
        ZnLspReactorRegistry::currentDocument = [] { return jdDocManager()->curDocument(); };
        ZnLspReactorRegistry::documentOf = [](ZnLspEnv* env) { return ZnLspExportEng::instance().documentOfEnv(env); };
        znPluginApiInit();
        ZnLspEnv::g_init();
        // The command goes into the empty group; unload removes it by the same group and global
        // name.
        jdedCommandStack()->addCommand(L"", L"_LspInnerLoadInit", L"_LspInnerLoadInit", 0x01801000, lspInnerLoadInit);
        break;
    case JdRxUnloadApp:
        jdedCommandStack()->removeCmd(L"", L"_LspInnerLoadInit");
        jdrxSysRegistry()->remove(ZNLSP_ENGINE_REGISTRY_KEY);
        ZnLspExportEng::shutdown();
        ZnLspReactorRegistry::shutdown();
        znPluginApiExit();
        ZnLspEnv::g_exit();
        ZnLspVlObject::unregisterClass();
        break;
    default:
        break;
    }
    return 0;
}

// Publishes the engine's single instance under the registry key that unload removes again. It
// always answers 1.
extern "C" __attribute__((visibility("default"))) int jdInitLspEnv() {
    jdrxSysRegistry()->atPut(ZNLSP_ENGINE_REGISTRY_KEY, &ZnLspExportEng::instance());
    return 1;
}
