// Typed input for the console (see session.h). The terminal is read through
// the editline library with our own character reader, which waits with the
// interrupt signals unblocked so that Ctrl-C abandons the line at once. The
// library is loaded when a terminal session starts: programs run from files
// or pipes never pay for loading it (and the libraries it needs).
#include "session.h"

#include "commandline.h"
#include "interrupt.h"
#include "output.h"

#include "jdads.h"
#include "jdhost.h"
#include "jdhostcommands.h"
#include "jdstring.h"

#include <dlfcn.h>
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

// The editline functions the console calls, found in the library loaded on
// first use; all null when it cannot be loaded.
struct EditLib {
    decltype(&el_init) init = nullptr;
    decltype(&el_end) end = nullptr;
    decltype(&el_wgets) wgets = nullptr;
    decltype(&el_wset) wset = nullptr;
    decltype(&el_source) source = nullptr;
    decltype(&el_resize) resize = nullptr;
    decltype(&history_winit) historyInit = nullptr;
    decltype(&history_wend) historyEnd = nullptr;
    decltype(&history_w) history = nullptr;

    bool load() {
        if (init) return true;
        void* lib = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        bool ok = bind(lib, "el_init", init) & bind(lib, "el_end", end) & bind(lib, "el_wgets", wgets) &
                  bind(lib, "el_wset", wset) & bind(lib, "el_source", source) & bind(lib, "el_resize", resize) &
                  bind(lib, "history_winit", historyInit) & bind(lib, "history_wend", historyEnd) &
                  bind(lib, "history_w", history);
        if (!ok) {
            *this = EditLib{};
            dlclose(lib);
        }
        return ok;
    }

private:
    template <class F>
    static bool bind(void* lib, const char* name, F& fn) {
        fn = reinterpret_cast<F>(dlsym(lib, name));
        return fn != nullptr;
    }
};
EditLib g_edit;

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
        if (takeResize()) g_edit.resize(el);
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
            got = g_edit.wgets(el, &count);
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
        g_edit.history(history, &ev, H_ENTER, line.c_str());
        if (!historyFile.empty()) g_edit.history(history, &ev, H_SAVE, historyFile.c_str());
    }
};

}  // namespace

void runInteractive(CommandLine& commandLine, bool showBanner) {
    Terminal term;
    term.utf8 = useUtf8CharacterType();
    term.el = g_edit.load() ? g_edit.init("ravn", stdin, stdout, stderr) : nullptr;
    if (!term.el) {
        runPiped(commandLine);
        return;
    }
    term.history = g_edit.historyInit();
    HistEventW ev;
    g_edit.history(term.history, &ev, H_SETSIZE, kHistorySize);
    g_edit.history(term.history, &ev, H_SETUNIQUE, 1);
    term.historyFile = historyPath();
    if (!term.historyFile.empty()) g_edit.history(term.history, &ev, H_LOAD, term.historyFile.c_str());
    g_edit.wset(term.el, EL_EDITOR, L"emacs");
    g_edit.wset(term.el, EL_SIGNAL, 0);
    g_edit.wset(term.el, EL_PROMPT, currentPrompt);
    g_edit.wset(term.el, EL_HIST, g_edit.history, term.history);
    g_edit.wset(term.el, EL_GETCFN, readTerminalChar);
    g_edit.source(term.el, nullptr);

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
    g_edit.end(term.el);
    g_edit.historyEnd(term.history);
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
