// The engine object: the implementation of the engine interface.
#pragma once

#include "znlispengine.h"
#include "znlspnode.h"

// Forward declarations are enough here because this header uses these environments only through
// pointers, so their definitions stay out of every file that includes it.
class ZnLspEnv;
class ZnLspDocEnv;

// A value as a host value chain (owned by the caller; null for none).
resbuf* znValueToChain(const ZnLspNode* value);
// The document start-up sequence: start-up files, then S::STARTUP.
void znDocumentStartup(ZnLspDocEnv& env);

class ZnLspExportEng : public CZnLispEngine {
public:
    // The default constructor is private, so this static accessor is the only way to reach the
    // engine, and every caller shares the one object it returns.
    static ZnLspExportEng& instance();
    // Destroys every document environment (module unload).
    static void shutdown();
    // The environment interface operations run in: the top external call
    // frame's, else the current document's.
    ZnLspEnv* currentEnv();
    ZnLspDocEnv* currentDocEnv();

    ZnLspDocEnv* getDocEnv(JdApDocument* doc) override;
    int removeDocData(JdApDocument* doc) override;
    bool findCommand(const wchar_t* name) override;
    int execCommand(const wchar_t* name) override;
    int docStartup() override;
    // An empty wide literal has static storage, so the returned pointer stays valid for as long as
    // the host keeps it.
    const wchar_t* getVersionText() override { return L""; }
    int checkText(const wchar_t* text) override;
    int evalText(const wchar_t* text, resbuf** result) override;
    // From here to setSymbolValue, most inline bodies answer JdError whatever their arguments,
    // without reading them or changing any environment; docNotify and getFunctionCode answer 0 and
    // getArgs answers null instead.
    int listSymbols(resbuf** result, bool all) override { return JdError; }
    int listApplications(resbuf** result) override { return JdError; }
    int listExternalFunctions(resbuf** names, resbuf** addresses) override { return JdError; }
    int beginExternalApp(void* app) override { return JdError; }
    int endExternalApp() override { return JdError; }
    int removeExternalApp(void* app) override { return JdError; }
    const wchar_t* loadedFileAt(int index) override;
    int loadedFileCount() override;
    int docNotify(int value) override { return 0; }
    int defineFunction(const wchar_t* name, int code) override { return JdError; }
    int setFunctionCode(void* value, int code) override { return JdError; }
    int invoke(const resbuf* args, resbuf** result) override { return JdError; }
    int appendPendingText(const wchar_t* text) override;
    // Forwarding keeps invoke2 in step with invoke: whatever invoke answers, including the JdError
    // it returns here, invoke2 answers too, and a later change to invoke carries over without a
    // second edit.
    int invoke2(const resbuf* args, resbuf** result) override { return invoke(args, result); }
    int undefineFunction(const wchar_t* name, int code) override { return JdError; }
    int getFunctionCode() override { return 0; }
    resbuf* getArgs() override { return nullptr; }
    int retList(const resbuf* chain) override { return JdError; }
    int retVal(const resbuf* chain) override { return JdError; }
    int retPoint(double x, double y, double z) override { return JdError; }
    int retStr(const wchar_t* text) override { return JdError; }
    int retName(const long* name, int type) override { return JdError; }
    int retInt(int value) override { return JdError; }
    int retReal(double value) override { return JdError; }
    int retT() override { return JdError; }
    int retNil() override { return JdError; }
    int retVoid() override { return JdError; }
    int getSymbolValue(const wchar_t* name, resbuf** result) override { return JdError; }
    int setSymbolValue(const wchar_t* name, const resbuf* value) override { return JdError; }

private:
    ZnLspExportEng() = default;
    JdString m_scratch;
};
