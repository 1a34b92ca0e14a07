// The host's command stack: commands registered by modules, looked up by
// name (without regard to case) when the user types a command.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "jdrx.h"

typedef void (*JdRxFunctionPtr)();

class JdEdCommandStack : public JdRxObject {
public:
    // Registers a command; JdNormal, or JdError when the global name is taken.
    int addCommand(const wchar_t* groupName, const wchar_t* globalName, const wchar_t* localName,
                   int commandFlags, JdRxFunctionPtr function);
    int removeCmd(const wchar_t* groupName, const wchar_t* globalName);
    int removeGroup(const wchar_t* groupName);
    // Removes the commands whose functions lie in the module loaded at
    // `moduleBase` (the host does this when it unloads a module); answers
    // how many were removed.
    int removeModuleCommands(const void* moduleBase);
    // The function of a command (a leading '_' or '.' of the name is
    // ignored); null when there is none.
    JdRxFunctionPtr lookupCmd(const wchar_t* name) const;
    // Runs a command by name; false when there is none.
    bool runCommand(const wchar_t* name) const;
    // The other-language form of a command name (see jdedGetCName); empty
    // when there is no such command.
    std::wstring otherLanguageName(const wchar_t* name) const;

private:
    struct Entry {
        std::wstring group, global, local;
        int flags;
        JdRxFunctionPtr fn;
    };
    std::vector<Entry> m_commands;
};

// The other-language form of a command name: "_NAME" (the untranslated
// global name) gives the command's local name, and a local or global name
// without the underscore gives "_" and the global name; '.' markers are
// ignored. JdNormal with `*result` (free it with jdutDelBuffer), JdError
// for an unknown command.
int jdedGetCName(const wchar_t* name, wchar_t** result);

// The command stack, also registered under "ACRX_REGISTERED_COMMANDS".
JdEdCommandStack* jdedCommandStack();
