// The host's command table (see jdhostcommands.h): every group of host
// commands contributes its rows; the index over them is built once.
#include "jdhostcommands.h"

#include "jdhost_internal.h"
#include "jdcommandgroups.h"

#include <string>
#include <unordered_map>

namespace {

// The key under which a name is found: case folded, markers dropped ("_"
// the untranslated name, "." the built-in version, in either order).
std::wstring commandKey(const wchar_t* name) {
    while (*name == L'_' || *name == L'.') ++name;
    std::wstring key;
    for (; *name; ++name) key += jdhost::charFold(*name);
    return key;
}

const std::unordered_map<std::wstring, const JdHostCommand*>& commandIndex() {
    static const auto index = [] {
        std::unordered_map<std::wstring, const JdHostCommand*> map;
        for (const JdHostCommand* group : {jdhost::sessionCommands(), jdhost::fileCommands(), jdhost::documentCommands(),
                                           jdhost::drawCommands(), jdhost::editCommands(), jdhost::tableCommands(),
                                           jdhost::undoCommands(), jdhost::svgCommands()})
            for (const JdHostCommand* c = group; c->name; ++c) map.emplace(commandKey(c->name), c);
        return map;
    }();
    return index;
}

}  // namespace

const JdHostCommand* jdhostFindCommand(const wchar_t* name) {
    if (!name) return nullptr;
    const std::wstring key = commandKey(name);
    if (key.empty()) return nullptr;
    const auto& index = commandIndex();
    const auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}
