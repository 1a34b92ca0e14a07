// Host commands for the drawing's file: OPEN, NEW, SAVE, SAVEAS and QSAVE.
// A file name comes from the command's prompt (typed, or sent by a program). OPEN and NEW add
// a document (jddocuments.h) that becomes current. A name without an extension
// gets ".dxf", the host's drawing file.
#include "jdcommandgroups.h"

#include "jdcmdprocessor.h"
#include "jdhostmessages.h"

#include "jdapdoc.h"
#include "jdads.h"
#include "jddocfile.h"
#include "jddocuments.h"
#include "jdhost_internal.h"

#include <filesystem>
#include <string>

namespace {

// The file name of an answer; false when none was given (an empty answer
// ends the command).
bool fileName(const JdCmdAnswer& a, std::wstring& name) {
    if (a.kind != JdCmdAnswer::Text) return false;
    name = a.text;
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

int fail(jdhost::Msg what, const std::wstring& error) {
    jdutPrintf(jdhost::message(what), error.c_str());
    return JdError;
}

JdCmdTask cmdOpen(JdCmdContext& c) {
    std::wstring name;
    if (!fileName(co_await c.ask(L"\nDrawing file to open: ", kWantText | kWantBlanks | kWantEnter), name))
        co_return JdError;
    std::wstring error;
    if (!jdhostOpenDocument(name, error)) co_return fail(jdhost::Msg::CannotOpen, error);
    jdutPrintf(jdhost::message(jdhost::Msg::Opened), name.c_str());
    co_return JdNormal;
}

JdCmdTask cmdNew(JdCmdContext&) {
    std::wstring error;
    co_return jdhostOpenDocument({}, error) ? JdNormal : fail(jdhost::Msg::CannotStartNew, error);
}

int saveTo(const std::wstring& name) {
    std::wstring error;
    if (jdhostSaveDrawing(current(), name, error) != JdNormal) return fail(jdhost::Msg::CannotSave, error);
    jdutPrintf(jdhost::message(jdhost::Msg::Saved), name.c_str());
    return JdNormal;
}

JdCmdTask cmdSaveAs(JdCmdContext& c) {
    std::wstring name;
    if (!fileName(co_await c.ask(L"\nSave drawing as: ", kWantText | kWantBlanks | kWantEnter), name))
        co_return JdError;
    co_return saveTo(name);
}

// QSAVE keeps the file the drawing came from; an untitled drawing is asked
// for a name as by SAVEAS.
JdCmdTask cmdQSave(JdCmdContext& c) {
    JdApDocument* doc = current();
    if (doc && jdhostDrawingTitled(doc)) co_return saveTo(doc->fileName());
    std::wstring name;
    if (!fileName(co_await c.ask(L"\nSave drawing as: ", kWantText | kWantBlanks | kWantEnter), name))
        co_return JdError;
    co_return saveTo(name);
}

const JdHostCommand kFileCommands[] = {
    {L"OPEN", nullptr, cmdOpen, kJdCmdNoUndoStep},
    {L"NEW", nullptr, cmdNew, kJdCmdNoUndoStep},
    {L"SAVE", nullptr, cmdSaveAs},
    {L"SAVEAS", nullptr, cmdSaveAs},
    {L"QSAVE", nullptr, cmdQSave},
    {nullptr, nullptr},
};

}  // namespace

const JdHostCommand* jdhost::fileCommands() { return kFileCommands; }
