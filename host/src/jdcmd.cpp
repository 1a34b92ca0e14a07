// The host's command stack: commands registered by modules, found by name
// without regard to case, and forgotten when their module goes away.
#include "jdcmd.h"

#include "jdads.h"
#include "jdhost_internal.h"

#include <dlfcn.h>

#include <algorithm>

namespace {

// Compares case-insensitively through jdhost::charFold. When a ends first, b must end too, so
// "line" against "LINEX" is false; a shorter b fails inside the loop at its NUL.
bool sameName(const wchar_t* a, const wchar_t* b) {
    for (; *a; ++a, ++b)
        if (!*b || jdhost::charFold(*a) != jdhost::charFold(*b)) return false;
    return *b == 0;
}

bool sameName(const std::wstring& a, const wchar_t* b) { return sameName(a.c_str(), b); }

// A name without its leading '_' (untranslated name) and '.' (built-in
// version) markers.
const wchar_t* bareName(const wchar_t* name) {
    while (*name == L'_' || *name == L'.') ++name;
    return name;
}

}  // namespace

int JdEdCommandStack::addCommand(const wchar_t* groupName, const wchar_t* globalName,
                                 const wchar_t* localName, int commandFlags,
                                 JdRxFunctionPtr function) {
    if (!globalName || !*globalName || !function) return JdError;
    // Global names must be unique across all groups. They are compared without case but with any
    // leading '_' or '.' markers kept, so "LINE" blocks "line" but not "_LINE".
    for (const Entry& e : m_commands)
        if (sameName(e.global, globalName)) return JdError;
    // A null group is stored as the empty group, and a null or empty local name falls back to the
    // global name, so lookups always have two strings to match.
    m_commands.push_back({groupName ? groupName : L"", globalName,
                          localName && *localName ? localName : globalName, commandFlags,
                          function});
    return JdNormal;
}

int JdEdCommandStack::removeCmd(const wchar_t* groupName, const wchar_t* globalName) {
    if (!globalName) return JdError;
    // A null group means the empty group, so it matches commands added with a null group. Both
    // group and global name must match, and at most one entry can, since addCommand keeps global
    // names unique.
    const std::wstring group = groupName ? groupName : L"";
    const auto it = std::find_if(m_commands.begin(), m_commands.end(), [&](const Entry& e) {
        return sameName(e.group, group.c_str()) && sameName(e.global, globalName);
    });
    if (it == m_commands.end()) return JdError;
    m_commands.erase(it);
    return JdNormal;
}

int JdEdCommandStack::removeGroup(const wchar_t* groupName) {
    const std::wstring group = groupName ? groupName : L"";
    const size_t before = m_commands.size();
    std::erase_if(m_commands, [&](const Entry& e) { return sameName(e.group, group.c_str()); });
    // JdError only when the group had no commands to drop.
    return m_commands.size() == before ? JdError : JdNormal;
}

// Uses the loader's address lookup: a command whose function lies in the
// object loaded at `moduleBase` belongs to that module.
int JdEdCommandStack::removeModuleCommands(const void* moduleBase) {
    if (!moduleBase) return 0;
    const size_t before = m_commands.size();
    std::erase_if(m_commands, [&](const Entry& e) {
        Dl_info info{};
        // An entry whose function address dladdr cannot resolve is kept.
        return dladdr(reinterpret_cast<const void*>(e.fn), &info) != 0 &&
               info.dli_fbase == moduleBase;
    });
    // Returns how many commands were dropped; a null base gives 0.
    return static_cast<int>(before - m_commands.size());
}

JdRxFunctionPtr JdEdCommandStack::lookupCmd(const wchar_t* name) const {
    if (!name) return nullptr;
    const wchar_t* bare = bareName(name);
    if (!*bare) return nullptr;
    // Markers are stripped on both sides, so "_line", ".LINE" and "line" all find a command
    // registered as "LINE" or ".LINE". The first registered match wins.
    for (const Entry& e : m_commands)
        if (sameName(bareName(e.global.c_str()), bare) || sameName(bareName(e.local.c_str()), bare))
            return e.fn;
    return nullptr;
}

std::wstring JdEdCommandStack::otherLanguageName(const wchar_t* name) const {
    if (!name) return {};
    bool global = false;
    // A '_' anywhere among the leading markers asks for the local name of an untranslated name;
    // '.' alone does not.
    for (; *name == L'_' || *name == L'.'; ++name) global = global || *name == L'_';
    if (!*name) return {};
    for (const Entry& e : m_commands) {
        const wchar_t* g = bareName(e.global.c_str());
        const wchar_t* l = bareName(e.local.c_str());
        // With global "LINE" and local "LIGNE", "_line" gives "LIGNE", while "ligne" or "line"
        // gives "_LINE".
        if (global && sameName(g, name)) return l;
        if (!global && (sameName(l, name) || sameName(g, name))) return std::wstring(L"_") + g;
    }
    return {};
}

int jdedGetCName(const wchar_t* name, wchar_t** result) {
    // The result is set to null before the lookup, so a caller sees null whenever JdError comes
    // back for an unknown name.
    if (!result) return JdError;
    *result = nullptr;
    const std::wstring other = jdedCommandStack()->otherLanguageName(name);
    if (other.empty()) return JdError;
    *result = jdutNewString(other.c_str());
    return JdNormal;
}

bool JdEdCommandStack::runCommand(const wchar_t* name) const {
    const JdRxFunctionPtr fn = lookupCmd(name);
    // Returns false without calling anything when no command matches; a found command runs with no
    // arguments.
    if (!fn) return false;
    fn();
    return true;
}

// Created and registered on first use; never destroyed, since modules may
// remove their commands while the process exits.
JdEdCommandStack* jdedCommandStack() {
    static JdEdCommandStack* stack = [] {
        auto* s = new JdEdCommandStack;
        jdrxSysRegistry()->atPut(L"ACRX_REGISTERED_COMMANDS", s);
        return s;
    }();
    return stack;
}
