// The system registry: the host's dictionary of named runtime objects;
// the runtime classes modules register for their database objects.
#include "jdrx.h"

#include "jdads.h"

#include <vector>

JdRxObject* JdRxDictionary::at(const wchar_t* key) const {
    if (!key) return nullptr;
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second;
}

JdRxObject* JdRxDictionary::atPut(const wchar_t* key, JdRxObject* object) {
    if (!key) return nullptr;
    JdRxObject*& slot = m_entries[key];
    JdRxObject* previous = slot;
    slot = object;
    if (!object) m_entries.erase(key);
    return previous;
}

JdRxObject* JdRxDictionary::remove(const wchar_t* key) {
    if (!key) return nullptr;
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return nullptr;
    JdRxObject* previous = it->second;
    m_entries.erase(it);
    return previous;
}

// Never destroyed: modules may look services up while the process exits.
JdRxDictionary* jdrxSysRegistry() {
    static auto* registry = new JdRxDictionary;
    return registry;
}

namespace {
// A few classes at most: looked up by a walk.
std::vector<JdRxClassDesc>& classes() {
    static std::vector<JdRxClassDesc> list;
    return list;
}
}  // namespace

int jdrxRegisterClass(const JdRxClassDesc& desc) {
    if (desc.name.empty() || desc.dxfName.empty()) return JdError;
    for (const JdRxClassDesc& c : classes())
        if (c.name == desc.name || c.dxfName == desc.dxfName) return JdError;
    classes().push_back(desc);
    return JdNormal;
}

int jdrxUnregisterClass(const wchar_t* name) {
    auto& list = classes();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (name && it->name == name) {
            list.erase(it);
            return JdNormal;
        }
    return JdError;
}

const JdRxClassDesc* jdrxClassOfDxfName(const std::wstring& dxfName) {
    for (const JdRxClassDesc& c : classes())
        if (c.dxfName == dxfName) return &c;
    return nullptr;
}

JdRxDynamicLinker* jdrxDynamicLinker() {
    // Never destroyed, like the registry that holds it.
    static JdRxDynamicLinker* linker = [] {
        auto* l = new JdRxDynamicLinker;
        jdrxSysRegistry()->atPut(L"JdRxDynamicLinker", l);
        return l;
    }();
    return linker;
}

JdRxDLinkerReactor::~JdRxDLinkerReactor() { jdrxDynamicLinker()->removeReactor(this); }
