// The engine object: the implementation of the engine interface.
#pragma once

#include "znlispengine.h"
#include "znlspnode.h"

class ZnLspEnv;
class ZnLspDocEnv;

class ZnLspExportEng : public CZnLispEngine {
public:
    static ZnLspExportEng& instance();
    // Destroys every document environment (module unload).
    static void shutdown();
    // The environment interface operations run in: the top external call
    // frame's, else the current document's.
    ZnLspEnv* currentEnv();
    ZnLspDocEnv* currentDocEnv();

    // The drawing an environment belongs to (null when its drawing is gone).
    JdApDocument* documentOfEnv(ZnLspEnv* env);

    ZnLspPluginApi* getPluginApi() override;
    ZnLspDocEnv* getDocEnv(JdApDocument* doc) override;
    int removeDocData(JdApDocument* doc) override;
    bool findCommand(const wchar_t* name) override;
    int execCommand(const wchar_t* name) override;
    int docStartup() override;
    const wchar_t* getVersionText() override { return L""; }
    int checkText(const wchar_t* text) override;
    int evalText(const wchar_t* text, resbuf** result) override;
    int listSymbols(resbuf** result, bool all) override;
    int listApplications(resbuf** result) override;
    int listExternalFunctions(resbuf** names, resbuf** addresses) override;
    int beginExternalApp(void* app) override;
    int endExternalApp() override;
    int removeExternalApp(void* app) override;
    const wchar_t* loadedFileAt(int index) override;
    int loadedFileCount() override;
    int docNotify(int value) override { return 0; }
    int defineFunction(const wchar_t* name, int code) override;
    int setFunctionCode(void* value, int code) override;
    int invoke(const resbuf* args, resbuf** result) override;
    int appendPendingText(const wchar_t* text) override;
    int invoke2(const resbuf* args, resbuf** result) override { return invoke(args, result); }
    int undefineFunction(const wchar_t* name, int code) override;
    int getFunctionCode() override;
    resbuf* getArgs() override;
    int retList(const resbuf* chain) override;
    int retVal(const resbuf* chain) override;
    int retPoint(double x, double y, double z) override;
    int retStr(const wchar_t* text) override;
    int retName(const long* name, int type) override;
    int retInt(int value) override;
    int retReal(double value) override;
    int retT() override;
    int retNil() override;
    int retVoid() override;
    int getSymbolValue(const wchar_t* name, resbuf** result) override;
    int setSymbolValue(const wchar_t* name, const resbuf* value) override;

private:
    ZnLspExportEng() = default;
    // Stores a result on the innermost external call frame (taking over
    // the reference): JdNormal, or JdError when no frame exists.
    int setResult(ZnLspNode* value);
    JdString m_scratch;
};
