// A test-only host application module that leaks a LISP value on purpose,
// for the leak detector's test (leak_report.sh). Loaded with
// (arxload "libravnleaktest.so"), it defines (ravn-leaktest-hello) and then
// breaks the engine interface's protocol: it opens a definition frame,
// stores a result on it and never closes it. Nothing in LISP can reach that
// value, and the engine only frees it when it is unloaded: the leak report
// at the end of a run names it and where it was made.
#include "jdads.h"
#include "jdextapp.h"
#include "jdrx.h"
#include "znlispengine.h"

namespace {

int dispatch(int request);

JdExtApp g_app = {L"ravnleaktest", nullptr, &dispatch};

CZnLispEngine* engine() { return static_cast<CZnLispEngine*>(jdrxSysRegistry()->at(ZNLSP_ENGINE_REGISTRY_KEY)); }

int hello() { return engine()->retStr(L"hello from the leak test"); }

int defineFunctions() {
    CZnLispEngine* eng = engine();
    if (!eng || eng->beginExternalApp(&g_app) != JdNormal) return JdError;
    const int status = eng->defineFunction(L"ravn-leaktest-hello", 0);
    eng->setFunctionCode(reinterpret_cast<void*>(&hello), 0);
    eng->endExternalApp();
    return status;
}

// The deliberate leak: a frame left open with a value on it.
void leak() {
    CZnLispEngine* eng = engine();
    if (eng->beginExternalApp(&g_app) != JdNormal) return;
    eng->retStr(L"kept by the leak test module");
}

int dispatch(int request) {
    if (request == JdExtReqDefine) return defineFunctions();
    return JdError;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int jdrxEntryPoint(int message, void* appId) {
    switch (message) {
    case JdRxInitApp:
        g_app.appId = appId;
        if (defineFunctions() != JdNormal) return 1;
        leak();
        return 0;
    case JdRxUnloadApp:
        if (CZnLispEngine* eng = engine()) eng->removeExternalApp(&g_app);
        return 0;
    default: return 0;
    }
}
