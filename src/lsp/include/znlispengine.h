// The engine interface the host drives LISP through. The host obtains the
// engine object from its system registry after calling the module's
// exported `jdInitLspEnv`; every operation runs on the host's main thread
// and answers a host status code (5100 normal, -5001 error, -5003 rejected).
#pragma once

#include "jdads.h"
#include "jdrx.h"

class JdApDocument;
class ZnLspDocEnv;
class ZnLspPluginApi;

// Key of the engine object in the host's system registry.
#define ZNLSP_ENGINE_REGISTRY_KEY L"ZnLispEngine"

// The operations of external applications (beginExternalApp to
// setSymbolValue) follow the protocol described in jdextapp.h.
class CZnLispEngine : public JdRxObject {
public:
    ~CZnLispEngine() override = default;

    virtual ZnLspDocEnv* getDocEnv(JdApDocument* doc) = 0;                       // 2
    virtual int removeDocData(JdApDocument* doc) = 0;                            // 3
    virtual bool findCommand(const wchar_t* name) = 0;                           // 4
    virtual int execCommand(const wchar_t* name) = 0;                            // 5
    virtual int docStartup() = 0;                                                // 6
    // The plug-in API for host modules (znlspplugin.h).
    virtual ZnLspPluginApi* getPluginApi() { return nullptr; }                    // 7
    virtual int reserved8() { return 0; }
    virtual int reserved9() { return 0; }
    virtual int reserved10() { return 0; }
    virtual int reserved11() { return 0; }
    virtual int reserved12() { return 0; }
    virtual int reserved13() { return 0; }
    virtual int reserved14() { return 0; }
    virtual int reserved15() { return 0; }
    virtual int reserved16() { return 0; }
    virtual int reserved17() { return 0; }
    virtual int reserved18() { return 0; }
    virtual const wchar_t* getVersionText() = 0;                                 // 19
    virtual int reserved20() { return 0; }
    virtual int reserved21() { return 0; }
    // The reader's pre-processing status for a text: 0, 4116 (an open list
    // or string remains: more input is needed) or 4117; 4097 for an unclosed
    // string.
    virtual int checkText(const wchar_t* text) = 0;                              // 22
    // Evaluates the text in the current environment; the result value goes
    // to `*result` as a value chain (owned by the caller; may be null).
    virtual int evalText(const wchar_t* text, resbuf** result) = 0;              // 23
    virtual int listSymbols(resbuf** result, bool all) = 0;                      // 24
    virtual int listApplications(resbuf** result) = 0;                          // 25
    virtual int listExternalFunctions(resbuf** names, resbuf** addresses) = 0;   // 26
    virtual int beginExternalApp(void* app) = 0;                                 // 27
    virtual int endExternalApp() = 0;                                            // 28
    virtual int removeExternalApp(void* app) = 0;                                // 29
    virtual const wchar_t* loadedFileAt(int index) = 0;                          // 30
    virtual int loadedFileCount() = 0;                                           // 31
    virtual int docNotify(int value) = 0;                                        // 32
    virtual int defineFunction(const wchar_t* name, int code) = 0;               // 33
    virtual int setFunctionCode(void* value, int code) = 0;                      // 34
    virtual int invoke(const resbuf* args, resbuf** result) = 0;                 // 35
    virtual int appendPendingText(const wchar_t* text) = 0;                      // 36
    virtual int invoke2(const resbuf* args, resbuf** result) = 0;                // 37
    virtual int undefineFunction(const wchar_t* name, int code) = 0;             // 38
    virtual int getFunctionCode() = 0;                                           // 39
    virtual resbuf* getArgs() = 0;                                               // 40
    virtual int retList(const resbuf* chain) = 0;                                // 41
    virtual int retVal(const resbuf* chain) = 0;                                 // 42
    virtual int retPoint(double x, double y, double z) = 0;                      // 43
    virtual int retStr(const wchar_t* text) = 0;                                 // 44
    virtual int retName(const long* name, int type) = 0;                         // 45
    virtual int retInt(int value) = 0;                                           // 46
    virtual int retReal(double value) = 0;                                       // 47
    virtual int retT() = 0;                                                      // 48
    virtual int retNil() = 0;                                                    // 49
    virtual int retVoid() = 0;                                                   // 50
    virtual int getSymbolValue(const wchar_t* name, resbuf** result) = 0;        // 51
    virtual int setSymbolValue(const wchar_t* name, const resbuf* value) = 0;    // 52
    // Slots 53 to 76 are reserved.
    virtual int reserved53() { return 0; }
    virtual int reserved54() { return 0; }
    virtual int reserved55() { return 0; }
    virtual int reserved56() { return 0; }
    virtual int reserved57() { return 0; }
    virtual int reserved58() { return 0; }
    virtual int reserved59() { return 0; }
    virtual int reserved60() { return 0; }
    virtual int reserved61() { return 0; }
    virtual int reserved62() { return 0; }
    virtual int reserved63() { return 0; }
    virtual int reserved64() { return 0; }
    virtual int reserved65() { return 0; }
    virtual int reserved66() { return 0; }
    virtual int reserved67() { return 0; }
    virtual int reserved68() { return 0; }
    virtual int reserved69() { return 0; }
    virtual int reserved70() { return 0; }
    virtual int reserved71() { return 0; }
    virtual int reserved72() { return 0; }
    virtual int reserved73() { return 0; }
    virtual int reserved74() { return 0; }
    virtual int reserved75() { return 0; }
    virtual int reserved76() { return 0; }
};
