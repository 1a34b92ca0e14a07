// Typed input for the console (see session.h). The terminal is read through
// the editline library with our own character reader, which waits with the
// interrupt signals unblocked so that Ctrl-C abandons the line at once.
#include "session.h"

#include "commandline.h"
#include "interrupt.h"
#include "output.h"

#include "jdads.h"
#include "jdhost.h"
#include "jdhostcommands.h"
#include "jdstring.h"

#include <histedit.h>
#include <langinfo.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int kHistorySize = 1000;

std::wstring g_prompt;
bool g_lineInterrupted = false;

wchar_t* currentPrompt(EditLine*) { return g_prompt.data(); }

// Reads one character from the terminal as UTF-8, independent of the C
// locale; a malformed sequence gives U+FFFD. Answers 1, 0 at end of input,
// -1 (errno EINTR) when Ctrl-C abandoned the line.
int readTerminalChar(EditLine* el, wchar_t* out) {
    unsigned char bytes[4];
    size_t have = 0, need = 1;
    for (;;) {
        if (takeResize()) el_resize(el);
        if (takeReadInterrupt()) {
            g_lineInterrupted = true;
            errno = EINTR;
            return -1;
        }
        const int ready = waitForInput(STDIN_FILENO);
        if (ready < 0) return -1;
        if (ready == 0) continue;
        unsigned char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return -1;
        }
        if (n == 0) return 0;
        if (have == 0) {
            need = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (need == 0) {
                *out = 0xFFFD;
                return 1;
            }
        } else if ((c & 0xC0) != 0x80) {
            *out = 0xFFFD;
            return 1;
        }
        bytes[have++] = c;
        if (have < need) continue;
        if (need == 1) {
            *out = bytes[0];
        } else {
            wchar_t ch = bytes[0] & (0x7F >> need);
            for (size_t i = 1; i < need; ++i) ch = (ch << 6) | (bytes[i] & 0x3F);
            *out = ch;
        }
        return 1;
    }
}

// Editline shows wide text through the C library, which needs a UTF-8
// character type; answers whether one could be set.
bool useUtf8CharacterType() {
    auto isUtf8 = [] {
        const char* cs = nl_langinfo(CODESET);
        return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
    };
    if (std::setlocale(LC_CTYPE, "") && isUtf8()) return true;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") && isUtf8()) return true;
    std::setlocale(LC_CTYPE, "C");
    return false;
}

std::string historyPath() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home) return {};
    std::string path = home;
    if (path.back() != '/') path += '/';
    return path + ".ravn_history";
}

bool isBlankLine(const std::wstring& s) {
    return s.find_first_not_of(L" \t\r\n\f\v") == std::wstring::npos;
}

struct Terminal {
    EditLine* el = nullptr;
    HistoryW* history = nullptr;
    std::string historyFile;
    bool utf8 = false;

    // Reads a line after showing `prompt`; false at Ctrl-D, or Ctrl-C
    // (`interrupted` set).
    bool readLine(const std::wstring& prompt, std::wstring& line, bool& interrupted) {
        consoleEndLine();
        g_prompt = prompt;
        g_lineInterrupted = false;
        int count = 0;
        const wchar_t* got;
        {
            ReadScope scope;
            got = el_wgets(el, &count);
        }
        interrupted = !got && g_lineInterrupted;
        if (!got || count <= 0) {
            std::fputs(interrupted ? "^C\n" : "\n", stdout);
            std::fflush(stdout);
            consoleSkipNextLeadingNewline();
            return false;
        }
        line.assign(got, static_cast<size_t>(count));
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
        consoleSkipNextLeadingNewline();
        return true;
    }

    void remember(const std::wstring& line) {
        if (isBlankLine(line)) return;
        HistEventW ev;
        history_w(history, &ev, H_ENTER, line.c_str());
        if (!historyFile.empty()) history_w(history, &ev, H_SAVE, historyFile.c_str());
    }
};

}  // namespace

void runInteractive(CommandLine& commandLine, bool showBanner) {
    Terminal term;
    term.utf8 = useUtf8CharacterType();
    term.el = el_init("ravn", stdin, stdout, stderr);
    if (!term.el) {
        runPiped(commandLine);
        return;
    }
    term.history = history_winit();
    HistEventW ev;
    history_w(term.history, &ev, H_SETSIZE, kHistorySize);
    history_w(term.history, &ev, H_SETUNIQUE, 1);
    term.historyFile = historyPath();
    if (!term.historyFile.empty()) history_w(term.history, &ev, H_LOAD, term.historyFile.c_str());
    el_wset(term.el, EL_EDITOR, L"emacs");
    el_wset(term.el, EL_SIGNAL, 0);
    el_wset(term.el, EL_PROMPT, currentPrompt);
    el_wset(term.el, EL_HIST, history_w, term.history);
    el_wset(term.el, EL_GETCFN, readTerminalChar);
    el_source(term.el, nullptr);

    // Input the engine asks for (GETSTRING and friends) is typed at the
    // same terminal; the part of its prompt before the last line break is
    // ordinary output.
    jdhostSetInputSource([&term](const std::wstring& prompt, std::wstring& line) {
        const size_t nl = prompt.rfind(L'\n');
        if (nl != std::wstring::npos) jdutPrintf(L"%s", prompt.substr(0, nl + 1).c_str());
        bool interrupted = false;
        return term.readLine(nl == std::wstring::npos ? prompt : prompt.substr(nl + 1), line, interrupted);
    });

    if (showBanner) {
        std::fputs(term.utf8 ? "ravn LISP 命令行。输入 LISP 表达式或命令名，Ctrl-D 退出。\n"
                             : "ravn LISP console. Type LISP text or a command name; Ctrl-D leaves.\n",
                   stdout);
        std::fflush(stdout);
    }
    for (;;) {
        const int open = commandLine.openStatus();
        std::wstring prompt = open == 0 ? (term.utf8 ? L"命令: " : L"ravn> ")
                                        : (open == 4097 ? L"\"_> " : L"(_> ");
        // A command left waiting by a LISP program shows its own prompt.
        if (open == 0 && jdhostCommandActive()) {
            prompt = jdhostCommandPrompt();
            const size_t nl = prompt.rfind(L'\n');
            if (nl != std::wstring::npos) prompt.erase(0, nl + 1);
        }
        std::wstring line;
        bool interrupted = false;
        if (!term.readLine(prompt, line, interrupted)) {
            if (interrupted) {
                commandLine.discard();
                continue;
            }
            break;
        }
        term.remember(line);
        commandLine.feed(line);
        if (commandLine.leaving()) break;
    }
    jdhostSetInputSource(nullptr);
    el_end(term.el);
    history_wend(term.history);
}

void runPiped(CommandLine& commandLine) {
    // Piped lines are a script: a command cancels on a value it cannot use.
    jdhostSetScriptedInput(true);
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while (!commandLine.leaving() && (n = getline(&buf, &cap, stdin)) >= 0) {
        size_t len = static_cast<size_t>(n);
        while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) --len;
        commandLine.feed(JdString::fromUtf8(buf, len).str());
    }
    std::free(buf);
    commandLine.finish();
}
