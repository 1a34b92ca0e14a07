// Host commands for the open drawings: DOCLIST lists them (numbered in the
// order they were opened, the current one marked with '*'), DOCSWITCH makes
// one current (by its number or its name), CLOSE closes the current one.
// The host saves nothing on its own: CLOSE drops unsaved changes, as QUIT
// does. Closing the last drawing opens a new empty one, so that the command
// line always has a drawing to work in.
#include "jdcommandgroups.h"

#include "jdads.h"
#include "jdapdoc.h"
#include "jddocuments.h"
#include "jdhost_internal.h"
#include "jdhostmessages.h"
#include "jdstring.h"

#include <cwchar>
#include <string>

namespace {

std::wstring trimmed(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == L' ' || s[b] == L'\t')) ++b;
    while (e > b && (s[e - 1] == L' ' || s[e - 1] == L'\t')) --e;
    std::wstring t = s.substr(b, e - b);
    if (t.size() >= 2 && t.front() == L'"' && t.back() == L'"') t = t.substr(1, t.size() - 2);
    return t;
}

int cmdDocList() {
    JdApDocManager* docs = jdDocManager();
    for (size_t i = 0; i < docs->documentCount(); ++i) {
        JdApDocument* doc = docs->documentAt(i);
        jdutPrintf(L"\n%c %zu  %s", doc == docs->curDocument() ? L'*' : L' ', i + 1,
                   jdhostDocumentTitle(doc).c_str());
    }
    jdutPrintf(L"\n");
    return JdNormal;
}

// A document by its number in DOCLIST, its name (without the folder) or its
// full file name, names compared without regard to case; null when none.
JdApDocument* findDocument(const std::wstring& key) {
    JdApDocManager* docs = jdDocManager();
    wchar_t* end = nullptr;
    const unsigned long n = std::wcstoul(key.c_str(), &end, 10);
    if (!key.empty() && end && *end == 0) return n >= 1 && n <= docs->documentCount() ? docs->documentAt(n - 1) : nullptr;
    for (size_t i = 0; i < docs->documentCount(); ++i) {
        JdApDocument* doc = docs->documentAt(i);
        if (JdString(jdhostDocumentTitle(doc).c_str()).compareNoCase(key.c_str()) == 0 ||
            JdString(doc->fileName()).compareNoCase(key.c_str()) == 0)
            return doc;
    }
    return nullptr;
}

int cmdDocSwitch() {
    std::wstring answer;
    if (!jdhost::readLine(L"\nDrawing to make current (number or name): ", answer)) return JdError;
    answer = trimmed(answer);
    if (answer.empty()) return JdError;
    JdApDocument* doc = findDocument(answer);
    if (!doc) {
        jdutPrintf(jdhost::message(jdhost::Msg::NoOpenDrawing), answer.c_str());
        return JdError;
    }
    jdDocManager()->setCurDocument(doc);
    jdutPrintf(jdhost::message(jdhost::Msg::CurrentDrawing), jdhostDocumentTitle(doc).c_str());
    return JdNormal;
}

int cmdClose() {
    JdApDocument* doc = jdDocManager()->curDocument();
    if (!doc) return JdError;
    const std::wstring title = jdhostDocumentTitle(doc);
    jdhostCloseDocument(doc);
    jdutPrintf(jdhost::message(jdhost::Msg::Closed), title.c_str());
    if (jdDocManager()->documentCount() == 0) {
        std::wstring error;
        if (!jdhostOpenDocument({}, error)) {
            jdutPrintf(jdhost::message(jdhost::Msg::CannotStartNew), error.c_str());
            return JdError;
        }
    }
    if (JdApDocument* now = jdDocManager()->curDocument())
        jdutPrintf(jdhost::message(jdhost::Msg::CurrentDrawing) + 1, jdhostDocumentTitle(now).c_str());
    return JdNormal;
}

const JdHostCommand kDocumentCommands[] = {
    {L"DOCLIST", cmdDocList},
    {L"DOCSWITCH", cmdDocSwitch},
    {L"CLOSE", cmdClose},
    {nullptr, nullptr},
};

}  // namespace

const JdHostCommand* jdhost::documentCommands() { return kDocumentCommands; }
