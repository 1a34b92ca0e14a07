// External applications: host modules that add LISP functions, how the host
// loads them, and how they meet the LISP engine.
//
// Loading. A host module is a shared library that exports
//     extern "C" int jdrxEntryPoint(int message, void* appId);
// jdedJrxLoad opens it and sends message 1 (JdRxInitApp) with the module's id
// (the loader's handle); an answer other than 0 refuses the load and the
// module is closed again. jdedJrxUnload sends message 2 (JdRxUnloadApp), drops
// the module's commands and closes it. LISP reaches these as ARXLOAD,
// ARXUNLOAD and ARX.
//
// Defining LISP functions. The module describes itself with one JdExtApp
// record of static storage. It finds the engine in the system registry,
//     auto* eng = static_cast<CZnLispEngine*>(jdrxSysRegistry()->at(ZNLSP_ENGINE_REGISTRY_KEY));
// (znlispengine.h), and defines its functions in the current drawing:
//     eng->beginExternalApp(&app);          // registers the application, opens a definition frame
//     eng->defineFunction(L"my-fun", 1);    // LISP name -> function code; "C:NAME" also makes a command
//     eng->setFunctionCode(reinterpret_cast<void*>(&myFun), 1);   // optional handler of its own
//     eng->endExternalApp();                // closes the frame
// Every drawing opened later asks again: the engine calls app.dispatch with
// JdExtReqDefine, and the module repeats the sequence above. Before it goes
// (message 2) the module calls eng->removeExternalApp(&app) when the engine is
// still registered; functions of a removed application fail with
// "ADS 请求错误" instead of reaching the module.
//
// Serving a call. When LISP calls my-fun the engine converts the arguments to
// a value chain, opens a call frame and calls the handler registered for the
// code, or else app.dispatch(code), through jdExtAppCall / jdExtAppDispatch
// (which refuse a module that is no longer loaded). Inside the call:
//     const resbuf* args = eng->getArgs();   // the engine's: never released by the module
//     int code = eng->getFunctionCode();     // the code being served
//     eng->retInt(42);  // or retReal, retStr, retPoint, retName, retT, retNil,
//                       // retVoid, retList(chain), retVal(chain); the last call wins
//     return JdNormal;
// A call that stores no result yields nil. Answering anything but JdNormal
// fails the LISP call: with the error of a LISP function that failed inside
// the call (through invoke), else with "ADS 请求错误".
//
// Calling LISP. eng->invoke(chain, &result): the chain's first record names
// the function (5005), the others are its arguments; the result chain is the
// caller's to release (jdutRelRb). The status is JdError when the function
// is missing or fails.
//
// Value chains (the engine's conversions):
//  - getArgs and invoke results write each value as records: nil 5019, T
//    5021, short 5003, integer 5010 (5031 beyond 32 bits), real 5001, string
//    5005, entity name 5006, selection set 5007, a list of two or three
//    numbers as one point 5002 / 5009, a list that is an entity-data element
//    such as (8 . "0") as one record of that group code, any other list as
//    5016 items... 5017, a dotted one as 5016 items... 5018 (5018 taking the
//    place of 5017).
//  - retVal reads one value back (group-code records as (code . value));
//    retList reads a list of values. Both, and invoke, also take a dotted
//    list written 5016 a ... 5018 z 5017: a chain is read in the one of the
//    two forms in which its list markers balance.
#pragma once

#include "jdads.h"

// A host module's description of itself as a LISP application. The engine
// keeps a copy of the name and the pointers; the record identifies the
// application in beginExternalApp and removeExternalApp.
struct JdExtApp {
    const wchar_t* name;            // unique among the loaded applications
    void* appId;                    // the id jdrxEntryPoint received; null: the host program itself
    int (*dispatch)(int request);   // a function code to serve, or a JdExtRequest; JdNormal / JdError
};

// Requests sent to a dispatcher besides function codes (which are >= 0).
enum JdExtRequest : int {
    JdExtReqDefine = -1,   // define your functions in the current drawing
};

// A handler registered with setFunctionCode.
typedef int (*JdExtFunction)();

// Loads a host module. A name without folder is searched in the current
// folder, the support path and the host program's folder, also with ".so"
// added when it has no extension. JdNormal; JdError when it is not found,
// cannot be opened, has no entry point, refuses message 1 or is loaded
// already.
int jdedJrxLoad(const wchar_t* path);
// Unloads a module named by its path, its file name, or its file name
// without extension (file names compared without regard to case). JdError
// when none is loaded under that name or it is serving a call.
int jdedJrxUnload(const wchar_t* name);
// The file names of the loaded modules in load order, as 5005 records
// (null when there is none); the caller releases the chain.
resbuf* jdedJrxLoaded();

// Calls into an application on the engine's behalf while marking its module
// busy (it cannot be unloaded meanwhile). JdError without calling when the
// module `appId` is no longer loaded or the pointer is null; otherwise the
// callee's answer.
int jdExtAppCall(void* appId, JdExtFunction handler);
int jdExtAppDispatch(void* appId, int (*dispatch)(int), int request);

// Demand loading. The host program names the modules that serve a service
// (the LISP engine's "ActiveX" board, say) without loading them; the first
// client that needs the service asks for it and every module registered for
// it that is not loaded yet is loaded then, in registration order. Such a
// module stays mapped for the life of the process even when unloaded (values
// it made may outlive it). Registering a path twice keeps one entry.
void jdedRegisterDemandLoad(const wchar_t* service, const wchar_t* path);
// JdNormal when every module of the service is loaded (a service without
// modules too); JdError when one failed to load (the others are loaded).
int jdedDemandLoad(const wchar_t* service);

// For the stand-in host's own programs: unloads every module that
// jdedJrxLoad loaded, last first (done before the LISP module goes).
void jdhostUnloadJrxModules();
