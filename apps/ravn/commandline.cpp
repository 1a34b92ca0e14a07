// The console's command line (see commandline.h).
#include "commandline.h"

#include "interrupt.h"

#include "jdapdoc.h"
#include "jdcmd.h"
#include "jdeditor.h"
#include "jdhost.h"
#include "jdhostcommands.h"
#include "jdstring.h"
#include "znlispengine.h"

#include <cwctype>

namespace {

constexpr int kOpenList = 4116;
constexpr int kOpenString = 4097;
// Rounds of queued drawing text run after one input, against text that
// keeps queueing more of itself.
constexpr int kPendingRounds = 100;

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == L'\v'; }

std::wstring trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The engine takes text that ends at a NUL: a NUL typed in a line is
// handed over as the escape \000, which inside a string reads back as the
// NUL itself, so the rest of the line (and the lines after it) still count.
std::wstring escapeNuls(const std::wstring& line) {
    std::wstring out;
    out.reserve(line.size() + 8);
    for (wchar_t c : line) {
        if (c == L'\0') out += L"\\000";
        else out += c;
    }
    return out;
}

}  // namespace

std::wstring lispStringLiteral(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        switch (c) {
        case L'"': out += L"\\\""; break;
        case L'\\': out += L"\\\\"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        case L'\t': out += L"\\t"; break;
        default: out += c;
        }
    }
    out += L'"';
    return out;
}

void CommandLine::feed(const std::wstring& line) {
    if (leaving()) return;
    if (line.find(L'\0') != std::wstring::npos) {
        feed(escapeNuls(line));
        return;
    }
    if (m_open.empty()) {
        // A command a LISP program left active takes the lines typed next as
        // its values; LISP text still runs (and may continue it by COMMAND).
        const std::wstring text = trim(line);
        if (jdhostCommandActive() && (text.empty() || (text[0] != L'(' && text[0] != L'!'))) {
            EvaluationScope scope;
            jdhostCommandInput(line.c_str());
            runPendingText();
            return;
        }
        dispatch(line);
        return;
    }
    m_open += L'\n';
    m_open += line;
    checkOpenText();
}

void CommandLine::finish() {
    if (m_open.empty() || leaving()) return;
    std::wstring text;
    text.swap(m_open);
    evaluate(text);
}

int CommandLine::evaluate(const std::wstring& text) {
    int status;
    {
        EvaluationScope scope;
        resbuf* result = nullptr;
        status = m_engine->evalText(text.c_str(), &result);
        jdutRelRb(result);
    }
    if (status != JdNormal) m_failed = true;
    runPendingText();
    return status;
}

// Walks the line once: every command word runs in turn, and LISP text or a
// "!name" ends the walk. Only the piece in hand is copied, so a line of
// many words costs time and memory in proportion to its length.
void CommandLine::dispatch(const std::wstring& line) {
    size_t pos = 0;
    for (;;) {
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        if (pos == line.size()) return;
        if (line[pos] == L'(') {
            m_open = trim(line.substr(pos));
            checkOpenText();
            return;
        }
        if (line[pos] == L'!') {
            const std::wstring name = trim(line.substr(pos + 1));
            if (!name.empty()) evaluate(name);
            return;
        }
        size_t end = pos;
        while (end < line.size() && !isBlank(line[end])) ++end;
        // The rest of the line is typed ahead for the command's prompts;
        // what they did not take goes on as the next commands.
        jdhostSetTypeAhead(line.data() + end, line.size() - end);
        runCommand(line.substr(pos, end - pos));
        const size_t taken = jdhostTakeTypeAhead();
        runPendingText();
        if (leaving()) return;
        pos = end + taken;
    }
}

// Evaluates the open text once the reader no longer asks for more lines.
void CommandLine::checkOpenText() {
    const int status = m_engine->checkText(m_open.c_str());
    if (status == kOpenList || status == kOpenString) {
        m_openStatus = status;
        return;
    }
    std::wstring text;
    text.swap(m_open);
    evaluate(text);
}

// A LISP-defined command first, then the commands modules registered, then
// the host's own; anything else gets the host's unknown-command answer.
void CommandLine::runCommand(const std::wstring& name) {
    if (m_engine->findCommand(name.c_str())) {
        EvaluationScope scope;
        // The host's command reactors hear of it as of any command.
        std::wstring global = name;
        while (!global.empty() && (global.front() == L'_' || global.front() == L'.')) global.erase(0, 1);
        for (wchar_t& c : global) c = static_cast<wchar_t>(std::towupper(c));
        jdhostCommandWillStart(global.c_str());
        const int status = m_engine->execCommand(name.c_str());
        jdhostCommandEnded(global.c_str(), status);
        if (status != JdNormal) m_failed = true;
    } else if (jdedCommandStack()->lookupCmd(name.c_str())) {
        EvaluationScope scope;
        jdedCommandStack()->runCommand(name.c_str());
    } else {
        // The host's own commands, and its answer to an unknown name.
        EvaluationScope scope;
        if (jdhostRunCommand(name.c_str()) != JdNormal) m_failed = true;
    }
}

// Text queued by the drawing (for example by an application through the
// engine) runs as typed input once the current input is done.
void CommandLine::runPendingText() {
    if (m_runningPending) return;
    m_runningPending = true;
    for (int round = 0; round < kPendingRounds; ++round) {
        JdApDocument* doc = jdDocManager()->curDocument();
        if (!doc || doc->pendingText().empty()) break;
        std::wstring text;
        text.swap(doc->pendingText());
        size_t start = 0;
        while (start <= text.size()) {
            size_t nl = text.find(L'\n', start);
            if (nl == std::wstring::npos) nl = text.size();
            feed(text.substr(start, nl - start));
            start = nl + 1;
        }
    }
    m_runningPending = false;
}

bool CommandLine::leaving() const { return jdhostQuitRequested(); }
