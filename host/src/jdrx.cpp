// The system registry: the host's dictionary of named runtime objects.
#include "jdrx.h"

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
