// A sample host application module. Loaded with (arxload "libravnsample.so"),
// it defines these LISP functions through the engine interface (the protocol
// is described in jdextapp.h):
//   (ravn-sample-add n ...)        the sum of its numbers
//   (ravn-sample-echo x)           x itself, of any kind (several: their list)
//   (ravn-sample-kinds)            a list holding a value of every kind
//   (ravn-sample-kinds "real")     one value, returned through the ret...
//                                  operation of that kind (int real str point
//                                  ename pickset t nil void list)
//   (ravn-sample-call "fn" a ...)  calls the LISP function fn with the
//                                  arguments and returns its value
//   (ravn-sample-get "sym")        the value of a LISP variable
//   (ravn-sample-set "sym" v)      sets a LISP variable, returns T
//   (ravn-sample-fail)             fails: "ADS 请求错误"
//   (ravn-sample-code)             its own function code, served by the
//                                  dispatcher instead of a handler
//   command RAVNSAMPLE             prints a line
#include "jdads.h"
#include "jdextapp.h"
#include "jdrx.h"
#include "znlispengine.h"

#include <cstdint>
#include <cwchar>

namespace {

int dispatch(int request);

JdExtApp g_app = {L"ravnsample", nullptr, &dispatch};

enum Code : int { kAdd, kEcho, kKinds, kCall, kGet, kSet, kFail, kCode, kCommand };

CZnLispEngine* engine() { return static_cast<CZnLispEngine*>(jdrxSysRegistry()->at(ZNLSP_ENGINE_REGISTRY_KEY)); }

// (ravn-sample-add n ...): integers stay integers while the sum fits the
// engine's integer; a real argument, or a sum that would not fit, gives a
// real. Every step is checked: overflowing a signed integer is undefined.
int add() {
    CZnLispEngine* eng = engine();
    int64_t whole = 0;
    double real = 0.0;
    bool isReal = false;
    for (const resbuf* rb = eng->getArgs(); rb; rb = rb->rbnext) {
        int64_t n;
        switch (rb->restype) {
        case JdRtShort: n = rb->resval.rint; break;
        case JdRtLong: n = rb->resval.rlong; break;
        case JdRtInt64: n = rb->resval.mnInt64; break;
        case JdRtReal:
            real += rb->resval.rreal;
            isReal = true;
            continue;
        default: return JdError;
        }
        int64_t sum;
        if (isReal) {
            real += double(n);
        } else if (__builtin_add_overflow(whole, n, &sum)) {
            // From here on the sum is carried as a real.
            real = double(whole) + double(n);
            whole = 0;
            isReal = true;
        } else {
            whole = sum;
        }
    }
    if (isReal) return eng->retReal(real + double(whole));
    if (whole >= INT32_MIN && whole <= INT32_MAX) return eng->retInt(int(whole));
    return eng->retReal(double(whole));
}

int echo() {
    CZnLispEngine* eng = engine();
    const resbuf* args = eng->getArgs();
    return args ? eng->retVal(args) : eng->retVoid();
}

// One value of every kind, as a list.
int allKinds() {
    const double pt3[3] = {1.0, 2.0, 3.0};
    const double pt2[2] = {4.5, 5.5};
    const long ename[2] = {0x1234, 0};
    resbuf* chain = jdutBuildList(JdRtShort, 7, JdRtLong, 100000, JdRtInt64, int64_t(5000000000LL),
                                  JdRtReal, 2.5, JdRtString, L"文字 \"q\"", JdRtPoint3d, pt3, JdRtPoint2d, pt2,
                                  JdRtEntName, ename, JdRtNil, JdRtT,
                                  JdRtListBegin, JdRtShort, 1, JdRtDotted, JdRtString, L"pair", JdRtListEnd,
                                  JdRtListBegin, JdRtListEnd, 0);
    const int status = engine()->retList(chain);
    jdutRelRb(chain);
    return status;
}

// (ravn-sample-kinds "kind"): one value through its own ret... operation.
int oneKind(const wchar_t* kind) {
    CZnLispEngine* eng = engine();
    const long name[2] = {0x2a, 0};
    if (!std::wcscmp(kind, L"int")) return eng->retInt(-42);
    if (!std::wcscmp(kind, L"real")) return eng->retReal(0.25);
    if (!std::wcscmp(kind, L"str")) return eng->retStr(L"from the module");
    if (!std::wcscmp(kind, L"point")) return eng->retPoint(1.0, -2.0, 3.5);
    if (!std::wcscmp(kind, L"ename")) return eng->retName(name, JdRtEntName);
    if (!std::wcscmp(kind, L"pickset")) return eng->retName(name, JdRtPickSet);
    if (!std::wcscmp(kind, L"t")) return eng->retT();
    if (!std::wcscmp(kind, L"nil")) return eng->retNil();
    if (!std::wcscmp(kind, L"void")) return eng->retVoid();
    if (!std::wcscmp(kind, L"list")) return allKinds();
    return JdError;
}

int kinds() {
    const resbuf* args = engine()->getArgs();
    if (!args) return allKinds();
    if (args->restype != JdRtString || args->rbnext) return JdError;
    return oneKind(args->resval.rstring);
}

// (ravn-sample-call "fn" args...): the arguments are already the chain that
// invoke expects. A failing call fails this one with the LISP error.
int call() {
    CZnLispEngine* eng = engine();
    resbuf* result = nullptr;
    if (eng->invoke(eng->getArgs(), &result) != JdNormal) return JdError;
    const int status = eng->retVal(result);
    jdutRelRb(result);
    return status;
}

int get() {
    CZnLispEngine* eng = engine();
    const resbuf* args = eng->getArgs();
    if (!args || args->restype != JdRtString || args->rbnext) return JdError;
    resbuf* value = nullptr;
    if (eng->getSymbolValue(args->resval.rstring, &value) != JdNormal) return JdError;
    const int status = value ? eng->retVal(value) : eng->retNil();
    jdutRelRb(value);
    return status;
}

int set() {
    CZnLispEngine* eng = engine();
    const resbuf* args = eng->getArgs();
    if (!args || args->restype != JdRtString || !args->rbnext) return JdError;
    if (eng->setSymbolValue(args->resval.rstring, args->rbnext) != JdNormal) return JdError;
    return eng->retT();
}

int fail() { return JdError; }

int command() {
    jdutPrintf(L"ravn sample command\n");
    return engine()->retVoid();
}

struct Definition {
    const wchar_t* name;
    int code;
    JdExtFunction handler;   // null: served by the dispatcher
};
const Definition kDefinitions[] = {
    {L"ravn-sample-add", kAdd, &add},     {L"ravn-sample-echo", kEcho, &echo},
    {L"ravn-sample-kinds", kKinds, &kinds}, {L"ravn-sample-call", kCall, &call},
    {L"ravn-sample-get", kGet, &get},     {L"ravn-sample-set", kSet, &set},
    {L"ravn-sample-fail", kFail, &fail},  {L"ravn-sample-code", kCode, nullptr},
    {L"c:ravnsample", kCommand, &command},
};

// Defines every function in the current drawing.
int defineFunctions() {
    CZnLispEngine* eng = engine();
    if (!eng || eng->beginExternalApp(&g_app) != JdNormal) return JdError;
    int status = JdNormal;
    for (const Definition& d : kDefinitions) {
        if (eng->defineFunction(d.name, d.code) != JdNormal) status = JdError;
        if (d.handler) eng->setFunctionCode(reinterpret_cast<void*>(d.handler), d.code);
    }
    eng->endExternalApp();
    return status;
}

int dispatch(int request) {
    if (request == JdExtReqDefine) return defineFunctions();
    if (request == kCode) return engine()->retInt(engine()->getFunctionCode());
    return JdError;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int jdrxEntryPoint(int message, void* appId) {
    switch (message) {
    case JdRxInitApp:
        g_app.appId = appId;
        // Without the LISP engine the module has nothing to offer.
        if (defineFunctions() == JdNormal) return 0;
        if (CZnLispEngine* eng = engine()) eng->removeExternalApp(&g_app);
        return 1;
    case JdRxUnloadApp:
        if (CZnLispEngine* eng = engine()) eng->removeExternalApp(&g_app);
        return 0;
    default:
        return 0;
    }
}
