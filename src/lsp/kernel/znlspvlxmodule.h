// Loaded application bundles: the bundle's module, its separate namespace,
// and the function values through which a document calls what a bundle
// exports.
//
// Design note: applications beside a document.
//
// Why. A bundle loaded with a separate namespace keeps its globals apart
// from the user's: it gets an environment of its own (ZnLspVlxEnv) whose
// board is never the document's. What it offers the document it exports by
// name; the document then holds an export function (ZnLspExportFunctionNode)
// that finds the application's function at call time, copies the arguments
// into the application's board, runs it there and copies the result back.
// A bundle without a separate namespace loads into the document itself and
// only its module (the record of its options and files) stays beside it.
//
// Ownership. A document environment owns its bundle modules (shared
// pointers, in load order); a module owns its separate environment and its
// private unpack directory, both released when the module goes. A call into
// a bundle holds the module for the duration of the call, so a bundle that
// unloads itself (VL-UNLOAD-VLX from its own code) is destroyed only once
// the call returns. Back references are weak: a module and an export
// function name their document by its serial number and the exporting
// module by name, and resolve both at call time, so neither dangles when the
// document or the bundle has gone (the call then fails with "no function
// definition").
//
// Cost. Finding a bundle by name walks the document's few bundles. An
// export call: one document lookup (hash), one walk of the bundles, one
// symbol lookup, and one copy of the arguments and of the result.
//
// Invariants. A separate environment's module is its bundle module while
// that module lives (the module detaches it when it goes); a module is in at
// most one document's list; a value crossing between a document and a bundle
// is copied with regainSymbolPtr, so neither board holds the other's symbols.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "znlspdocenv.h"
#include "znlspenv.h"
#include "znlspmodule.h"

class ZnLspVlxEnv;

class ZnLspVlxModule : public ZnLspModule {
public:
    // A bundle of a document (named by its base name), loaded from `path`
    // and unpacked into the private directory `unpackDir` (which the module
    // removes when it goes).
    ZnLspVlxModule(ZnLspDocEnv& doc, JdString name, JdString path, std::string unpackDir);
    ~ZnLspVlxModule() override;

    // A separate-namespace module takes the environment as its own.
    bool InitModule(ZnLspEnv& env) override;
    // Releases the own environment (detaching it first).
    bool ExitModule() override;
    // The separate environment, else the document's (null once it is gone).
    ZnLspEnv* GetModuleEnv() const override;
    // A name inside the unpack directory (member files compared without
    // regard to case, as they are named by type), then the host's search.
    bool FindModuleFileW(const JdString& name, JdString& path) override;

    ZnLspDocEnv* docEnv() const;
    const std::string& unpackDir() const { return m_unpackDir; }
    bool isProtected() const { return m_flag3; }
    // The member files in the unpack directory (their file names).
    void setMemberFiles(const std::vector<std::string>& files);

    // Paths gathered by the project description.
    std::vector<std::string> m_requireFiles;
    std::vector<std::string> m_loadFiles;

private:
    uint64_t m_docSerial;
    std::string m_unpackDir;
    ZnLspVlxEnv* m_env = nullptr;                 // counted reference
    std::map<std::string, std::string> m_members;   // upper-cased file name -> file name
};

using ZnLspVlxModulePtr = std::shared_ptr<ZnLspVlxModule>;

// The namespace of a bundle loaded with a separate namespace. Besides the
// kernel it has SETVLXVAR, SETREQUIREFILE and LOADSUBFILE.
class ZnLspVlxEnv : public ZnLspEnv {
public:
    void InitEnv(ZnLspModule* module) override;
    ZnLspDocEnv* GetDocEnv() override;
    ZnLspVlxModule* vlxModule() const { return static_cast<ZnLspVlxModule*>(m_module); }
    void detachModule() { m_module = nullptr; }
};

// The bundle built-ins (SETVLXVAR, SETREQUIREFILE, LOADSUBFILE): registered
// only in a bundle's bootstrap environment and in separate namespaces.
extern const ZnLspBuiltinDef g_znVlxEnvFunctions[];

// The bundles being loaded, innermost last: the bootstrap's built-ins and
// VL-GET-RESOURCE work on the innermost one.
namespace znVlxLoading {
ZnLspVlxModule* innermost();
void push(ZnLspVlxModule* module);
void pop();
}  // namespace znVlxLoading

// A function a bundle exports to its document: calling it runs the
// bundle's function of that name in the bundle's namespace.
class ZnLspExportFunctionNode : public ZnLspFunctionNode {
    ZNLSP_DECLARE_CLASS()
public:
    ZnLspExportFunctionNode(std::string name, uint64_t docSerial, JdString moduleName)
        : ZnLspFunctionNode(LSP_TYPE_EXPORTFUN), m_name(std::move(name)), m_docSerial(docSerial),
          m_module(std::move(moduleName)) {}

    ZnLspNode* Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) override;
    const char* functionRawName() const override { return m_name.c_str(); }
    void appendValueText(std::string& out, bool quoted) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return CloneItem(); }

    const std::string& exportedName() const { return m_name; }
    const JdString& moduleName() const { return m_module; }
    // The exporting bundle while it is loaded in its document, else null.
    ZnLspVlxModulePtr module() const;

private:
    std::string m_name;
    uint64_t m_docSerial;
    JdString m_module;
};
