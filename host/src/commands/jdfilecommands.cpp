// Host commands for the drawing's file: OPEN, NEW, SAVE, SAVEAS and QSAVE.
// OPEN and NEW add a document (jddocuments.h) that becomes current.
// A file name comes from the command's prompt: the next word typed on the
// command's line, else the next input line. A name without an extension
// gets ".dxf", the host's drawing file.
#include "jdcommandgroups.h"

#include "jdapdoc.h"
#include "jdads.h"
#include "jddocfile.h"
#include "jddocuments.h"
#include "jdhost_internal.h"

#include <filesystem>
#include <string>

namespace {

// Asks for a file name; false when none was given (end of input or an
// empty answer cancels the command).
bool askFileName(const wchar_t* prompt, std::wstring& name) {
    if (!jdhost::readLine(prompt, name)) return false;
    size_t b = 0, e = name.size();
    while (b < e && (name[b] == L' ' || name[b] == L'\t')) ++b;
    while (e > b && (name[e - 1] == L' ' || name[e - 1] == L'\t')) --e;
    name = name.substr(b, e - b);
    if (name.size() >= 2 && name.front() == L'"' && name.back() == L'"') name = name.substr(1, name.size() - 2);
    if (name.empty()) return false;
    if (!std::filesystem::path(name).has_extension()) name += L".dxf";
    return true;
}

JdApDocument* current() { return jdDocManager()->curDocument(); }

int fail(const std::wstring& what, const std::wstring& error) {
    jdutPrintf(L"\n%s: %s\n", what.c_str(), error.c_str());
    return JdError;
}

int cmdOpen() {
    std::wstring name;
    if (!askFileName(L"\nDrawing file to open: ", name)) return JdError;
    std::wstring error;
    if (!jdhostOpenDocument(name, error)) return fail(L"Cannot open the drawing", error);
    jdutPrintf(L"\nOpened %s.\n", name.c_str());
    return JdNormal;
}

int cmdNew() {
    std::wstring error;
    return jdhostOpenDocument({}, error) ? JdNormal : fail(L"Cannot start a new drawing", error);
}

int saveTo(const std::wstring& name) {
    std::wstring error;
    if (jdhostSaveDrawing(current(), name, error) != JdNormal) return fail(L"Cannot save the drawing", error);
    jdutPrintf(L"\nSaved %s.\n", name.c_str());
    return JdNormal;
}

int cmdSaveAs() {
    std::wstring name;
    if (!askFileName(L"\nSave drawing as: ", name)) return JdError;
    return saveTo(name);
}

// QSAVE keeps the file the drawing came from; an untitled drawing is asked
// for a name as by SAVEAS.
int cmdQSave() {
    JdApDocument* doc = current();
    if (doc && jdhostDrawingTitled(doc)) return saveTo(doc->fileName());
    return cmdSaveAs();
}

const JdHostCommand kFileCommands[] = {
    {L"OPEN", cmdOpen},
    {L"NEW", cmdNew},
    {L"SAVE", cmdSaveAs},
    {L"SAVEAS", cmdSaveAs},
    {L"QSAVE", cmdQSave},
    {nullptr, nullptr},
};

}  // namespace

const JdHostCommand* jdhost::fileCommands() { return kFileCommands; }
