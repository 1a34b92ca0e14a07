// The host command SVGOUT: the current layout of the drawing written as an
// SVG picture (jdsvg.h). The file name comes from the command's prompt like
// SAVEAS's; a name without an extension gets ".svg".
#include "jdcommandgroups.h"

#include "jdapdoc.h"
#include "jdads.h"
#include "jddbdatabase.h"
#include "jdhost_internal.h"
#include "jdsvg.h"

#include <filesystem>
#include <string>

namespace {

int cmdSvgOut() {
    std::wstring name;
    if (!jdhost::readLine(L"\nPicture file to write: ", name)) return JdError;
    size_t b = 0, e = name.size();
    while (b < e && (name[b] == L' ' || name[b] == L'\t')) ++b;
    while (e > b && (name[e - 1] == L' ' || name[e - 1] == L'\t')) --e;
    name = name.substr(b, e - b);
    if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"') name = name.substr(1, name.size() - 2);
    if (name.empty()) return JdError;
    if (!std::filesystem::path(name).has_extension()) name += L".svg";
    JdApDocument* doc = jdDocManager()->curDocument();
    JdDbDatabase* db = doc ? doc->database() : nullptr;
    std::wstring error = L"no drawing";
    if (!db || jdsvgWriteFile(*db, name, error) != JdNormal) {
        jdutPrintf(L"\nCannot write the picture %s: %s\n", name.c_str(), error.c_str());
        return JdError;
    }
    jdutPrintf(L"\nWrote %s.\n", name.c_str());
    return JdNormal;
}

const JdHostCommand kSvgCommands[] = {
    {L"SVGOUT", cmdSvgOut},
    {nullptr, nullptr},
};

}  // namespace

const JdHostCommand* jdhost::svgCommands() { return kSvgCommands; }
