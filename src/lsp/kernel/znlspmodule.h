// Modules: units that own built-in functions or, for a separately loaded
// application, an environment. The kernel module registers every built-in
// of the engine into an environment from the built-in tables.
#pragma once

#include "jdstring.h"
#include "znlspfunction.h"

class ZnLspEnv;

class ZnLspModule {
public:
    ZnLspModule() = default;
    virtual ~ZnLspModule() = default;

    virtual bool InitModule(ZnLspEnv& env) { return false; }
    virtual bool ExitModule() { return true; }
    virtual bool IsSeparateNamespace() const { return m_separate; }
    virtual bool IsImportActiveX() const { return m_activeX; }
    virtual bool GetModuleFlag() const { return m_flag3; }
    virtual ZnLspEnv* GetModuleEnv() const { return nullptr; }
    virtual bool FindModuleFile(const ZnLspString& name, ZnLspString& path);
    virtual bool FindModuleFileW(const JdString& name, JdString& path);

    JdString m_name, m_path, m_dir;
    bool m_separate = false, m_activeX = false, m_flag3 = false;
};

// Registers every built-in and special form, then the predefined variables.
class ZnLspKernalModule : public ZnLspModule {
public:
    ZnLspKernalModule() { m_name = L"KERNEL"; }
    bool InitModule(ZnLspEnv& env) override;
};

// Registers one built-in table entry into an environment.
void znRegisterBuiltin(ZnLspEnv& env, const ZnLspBuiltinDef& def, ZnLspModule* module);
// Registers a whole table (closed by an entry with a null name).
void znRegisterTable(ZnLspEnv& env, const ZnLspBuiltinDef* table, ZnLspModule* module);
// The master list of built-in tables, in registration order (null-terminated).
extern const ZnLspBuiltinDef* const g_znBuiltinTables[];
// Binds the express-tools library's global variables (ACET:...); defined
// with that library.
void znAcetSetGlobals(ZnLspEnv& env);

// The pop-error mode built-ins (*PUSH-ERROR-USING-COMMAND*,
// *PUSH-ERROR-USING-STACK*, *POP-ERROR-MODE*): error handling's, registered
// from the express-tools object-editing table.
ZnLspNode* znFnPushErrorMode(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err);
ZnLspNode* znFnPopErrorMode(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err);
