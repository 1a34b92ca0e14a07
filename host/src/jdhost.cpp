// The stand-in host's console state: where command-line output goes, where
// line input comes from, pending user breaks, the support-path setting and
// the count of failed assertions.
#include "jdhost.h"

#include "jdedit.h"
#include "jdhost_internal.h"
#include "jdstring.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace {

// Never destroyed, so that output during process exit still works.
struct ConsoleState {
    std::mutex mutex;
    JdHostOutputSink sink;            // empty: standard output
    JdHostInputSource source;         // empty: standard input
    std::wstring supportPath;
    std::wstring_view typeAhead;   // the rest of the command's line
    size_t typeAheadTaken = 0;
};
ConsoleState& state() {
    static auto* s = new ConsoleState;
    return *s;
}
volatile std::sig_atomic_t g_userBreak = 0;
std::atomic<bool> g_scriptedInput{false};
std::atomic<size_t> g_assertCount{0};

void writeStdout(const char* utf8, size_t length) {
    std::fwrite(utf8, 1, length, stdout);
    std::fflush(stdout);
}

// The default input: the prompt goes to the output sink, the line comes
// from standard input (UTF-8, line end removed).
bool readStdin(const std::wstring& prompt, std::wstring& line) {
    if (!prompt.empty()) jdhost::writeOutput(JdString(prompt).toUtf8());
    std::string bytes;
    bool any = false;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        any = true;
        if (c == '\n') break;
        bytes += static_cast<char>(c);
    }
    if (!any) return false;
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = JdString::fromUtf8(bytes.data(), bytes.size()).str();
    return true;
}

}  // namespace

void jdhostSetOutputSink(JdHostOutputSink sink) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sink = std::move(sink);
}

void jdhostResetOutputSink() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sink = nullptr;
}

void jdhostSetInputSource(JdHostInputSource source) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().source = std::move(source);
}

void jdhostSetTypeAhead(const wchar_t* text, size_t length) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().typeAhead = text ? std::wstring_view(text, length) : std::wstring_view();
    state().typeAheadTaken = 0;
}

size_t jdhostTakeTypeAhead() {
    std::lock_guard<std::mutex> lock(state().mutex);
    const size_t taken = state().typeAheadTaken;
    state().typeAhead = {};
    state().typeAheadTaken = 0;
    return taken;
}

void jdhostRequestUserBreak() { g_userBreak = 1; }

void jdhostSetScriptedInput(bool scripted) { g_scriptedInput = scripted; }
bool jdhostScriptedInput() { return g_scriptedInput; }

void jdhostSetSupportPath(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().supportPath = path;
}

std::wstring jdhostSupportPath() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().supportPath;
}

size_t jdhostAssertCount() { return g_assertCount.load(); }

namespace jdhost {

// The sink is called outside the lock so that it may itself print.
void writeOutput(const std::string& utf8) {
    JdHostOutputSink sink;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        sink = state().sink;
    }
    if (sink) sink(utf8.data(), utf8.size());
    else writeStdout(utf8.data(), utf8.size());
}

bool readLine(const std::wstring& prompt, std::wstring& line) {
    JdHostInputSource source;
    line.clear();
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // The next word typed ahead, if any.
        const std::wstring_view rest = state().typeAhead;
        size_t p = state().typeAheadTaken;
        auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == L'\v'; };
        while (p < rest.size() && blank(rest[p])) ++p;
        if (p < rest.size() && rest[p] != L'(' && rest[p] != L'!') {
            size_t q = p;
            while (q < rest.size() && !blank(rest[q])) ++q;
            line.assign(rest.substr(p, q - p));
            state().typeAheadTaken = q;
        }
        source = state().source;
    }
    if (!line.empty()) {
        writeOutput(JdString(prompt + line + L"\n").toUtf8());
        return true;
    }
    return source ? source(prompt, line) : readStdin(prompt, line);
}

int consumeUserBreak() {
    if (!g_userBreak) return 0;
    g_userBreak = 0;
    return 1;
}

void noteAssert() { ++g_assertCount; }

}  // namespace jdhost

const volatile std::sig_atomic_t* jdedUsrBrkFlag() { return &g_userBreak; }
