// Host runtime: objects held by the system registry and the messages the
// host sends to a module's entry point.
#pragma once

#include <cwchar>
#include <map>
#include <string>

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
