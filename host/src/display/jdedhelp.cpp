// Help without a viewer: a request prints the help file (as found on the
// support path) and the topic; command functions' help is kept in a table
// for their F1 key, one entry per function name for the whole session.
#include <cwctype>
#include <map>
#include <string>

#include "jddisplaymessages.h"
#include "jdedit.h"
#include "jdhelpcolor.h"

namespace {

struct FunHelp {
    std::wstring file, topic, command;
};

std::map<std::wstring, FunHelp>& funHelp() {
    static std::map<std::wstring, FunHelp> table;
    return table;
}

std::wstring upper(const wchar_t* s) {
    std::wstring out;
    for (; s && *s; ++s) out += static_cast<wchar_t>(std::towupper(*s));
    return out;
}

}  // namespace

int jdedHelp(const wchar_t* file, const wchar_t* topic, const wchar_t* command) {
    const std::wstring name = file && *file ? file : jddisplay::kDefaultHelpFile;
    wchar_t found[4096];
    if (jdedFindFile(name.c_str(), found, 4096) == JdNormal) jdutPrintf(jddisplay::kHelpFile, found);
    else jdutPrintf(jddisplay::kHelpFileMissing, name.c_str());
    if (topic && *topic) jdutPrintf(jddisplay::kHelpTopic, topic);
    if (command && *command) jdutPrintf(jddisplay::kHelpCommand, command);
    jdutPrintf(jddisplay::kHelpEnd);
    return JdNormal;
}

int jdedSetFunHelp(const wchar_t* function, const wchar_t* file, const wchar_t* topic, const wchar_t* command) {
    if (!function || !*function) return JdError;
    funHelp()[upper(function)] = {file && *file ? file : jddisplay::kDefaultHelpFile, topic ? topic : L"",
                                  command ? command : L""};
    return JdNormal;
}

int jdhostFunHelp(const wchar_t* function, const wchar_t** file, const wchar_t** topic, const wchar_t** command) {
    const auto it = funHelp().find(upper(function));
    if (it == funHelp().end()) return JdError;
    if (file) *file = it->second.file.c_str();
    if (topic) *topic = it->second.topic.c_str();
    if (command) *command = it->second.command.c_str();
    return JdNormal;
}
