// Host runtime: objects held by the system registry and the messages the
// host sends to a module's entry point.
#pragma once

#include <cwchar>
#include <map>
#include <string>
#include <utility>

#include "jdreactorlist.h"

class JdRxObject {
public:
    virtual ~JdRxObject() = default;
};

// Messages of the module entry point `jdrxEntryPoint`.
enum JdRxMessage : int {
    JdRxInitApp      = 1,
    JdRxUnloadApp    = 2,
    JdRxLoadDwg      = 3,
};

extern "C" {
typedef int (*JdRxEntryPointFn)(int message, void* appId);
typedef int (*JdInitLspEnvFn)();
}

// The system registry: a dictionary of named host objects. Entries are not
// owned by the registry.
class JdRxDictionary {
public:
    JdRxObject* at(const wchar_t* key) const;
    // Stores the object under the key and returns the one it replaces.
    JdRxObject* atPut(const wchar_t* key, JdRxObject* object);
    JdRxObject* remove(const wchar_t* key);

private:
    std::map<std::wstring, JdRxObject*> m_entries;
};
JdRxDictionary* jdrxSysRegistry();

// A runtime class a module registers for database objects of its own. The
// database keeps such objects as their group lists; a drawing file that
// holds one declares the class in its CLASSES section (class name, DXF
// name, application name, proxy flags).
struct JdRxClassDesc {
    std::wstring name;          // the class name ("vlo_VL_x")
    std::wstring parent;        // the class it derives from ("JdDbObject")
    std::wstring dxfName;       // the object type in files, upper case
    std::wstring appName;       // the application that made it
    int proxyFlags = 0;
    bool entity = false;
};
// JdNormal, or JdError when a class of that name or DXF name exists.
int jdrxRegisterClass(const JdRxClassDesc& desc);
// JdNormal, or JdError when there is no class of that name.
int jdrxUnregisterClass(const wchar_t* name);
// The class registered for a DXF name (compared as given); null when none.
const JdRxClassDesc* jdrxClassOfDxfName(const std::wstring& dxfName);

// Host modules loaded and unloaded (jdedJrxLoad, jdedJrxUnload), for
// reactors registered with the dynamic linker (see jdeditor.h for the rules
// every reactor follows). `moduleName` is the module's file path as loaded.
// Every virtual is a no-op by default; a reactor is removed from the linker
// when it is destroyed.
class JdRxDLinkerReactor {
public:
    JdRxDLinkerReactor() = default;
    virtual ~JdRxDLinkerReactor();
    JdRxDLinkerReactor(const JdRxDLinkerReactor&) = delete;
    JdRxDLinkerReactor& operator=(const JdRxDLinkerReactor&) = delete;

    virtual void rxAppWillBeLoaded(const wchar_t* /*moduleName*/) {}
    // After the module's entry point accepted the start message.
    virtual void rxAppLoaded(const wchar_t* /*moduleName*/) {}
    // The module did not load (not found, not a module, or it refused).
    virtual void rxAppLoadAborted(const wchar_t* /*moduleName*/) {}
    virtual void rxAppWillBeUnloaded(const wchar_t* /*moduleName*/) {}
    // After the module was told to unload and closed.
    virtual void rxAppUnloaded(const wchar_t* /*moduleName*/) {}
};

// The dynamic linker: keeps the linker reactors. One per process, never
// destroyed; also in the system registry under "JdRxDynamicLinker".
class JdRxDynamicLinker : public JdRxObject {
public:
    // False when null or already registered.
    bool addReactor(JdRxDLinkerReactor* r) { return m_reactors.add(r); }
    // False when not registered.
    bool removeReactor(JdRxDLinkerReactor* r) { return m_reactors.remove(r); }
    bool hasReactor(JdRxDLinkerReactor* r) const { return m_reactors.contains(r); }
    template <class F>
    void notify(F&& f) { m_reactors.notify(std::forward<F>(f)); }

private:
    JdReactorList<JdRxDLinkerReactor> m_reactors;
};
JdRxDynamicLinker* jdrxDynamicLinker();
