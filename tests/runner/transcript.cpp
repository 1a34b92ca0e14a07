// Runs LISP transcripts through the engine interface, as the console does:
// each input is given to evalText and what the command line receives is
// compared with the expected lines written in the transcript. The format is
// described in tests/lisp/README.md.
#include "jdhost.h"
#include "jdhostcommands.h"
#include "jdhostboot.h"
#include "jdstring.h"
#include "znlispengine.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kOpenList = 4116;
constexpr int kOpenString = 4097;

struct Input {
    size_t line = 0;                  // 1-based line of its first line
    std::string text;
    bool checked = false;             // has a "; =>" expectation
    bool evaluated = false;           // marked ";; fas: REASON": never compiled
    std::vector<std::string> expected;
};

// With --compiled, every input is compiled into a module in this folder
// and the module is loaded instead of the text being evaluated.
std::string g_moduleFolder;

struct Totals {
    int passed = 0;
    int failed = 0;
};

// With --record FILE, every input's output (checked or not) is also written
// there, so that two runs (the evaluator's modes) can be compared whole.
// The run's own folders and the addresses in printed values are replaced by
// fixed words, which differ from run to run.
struct Record {
    std::FILE* file = nullptr;
    std::string work, config;
} g_record;

std::string recorded(std::string line) {
    auto replaceAll = [&line](const std::string& what, const char* by) {
        if (what.empty()) return;
        for (size_t at = line.find(what); at != std::string::npos; at = line.find(what, at + std::strlen(by)))
            line.replace(at, what.size(), by);
    };
    replaceAll(g_record.work, "$WORK");
    replaceAll(g_record.config, "$CONFIG");
    for (size_t at = line.find(" @"); at != std::string::npos; at = line.find(" @", at + 2)) {
        size_t e = at + 2;
        while (e < line.size() && std::isxdigit(static_cast<unsigned char>(line[e]))) ++e;
        if (e - at - 2 >= 8) line.replace(at + 2, e - at - 2, "ADDR");
    }
    return line;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string trimRight(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && isBlank(s[e - 1])) --e;
    return s.substr(0, e);
}

std::string trim(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && isBlank(s[b])) ++b;
    return trimRight(s.substr(b));
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string dropOneSpace(const std::string& s) { return !s.empty() && s[0] == ' ' ? s.substr(1) : s; }

std::wstring wide(const std::string& utf8) { return JdString::fromUtf8(utf8.data(), utf8.size()).str(); }

// An expected line with "$FIXTURES" standing for the fixtures folder.
std::string withFixtures(std::string line) {
    static const std::string folder = std::getenv("RAVN_FIXTURES") ? std::getenv("RAVN_FIXTURES") : "";
    for (size_t at = line.find("$FIXTURES"); at != std::string::npos; at = line.find("$FIXTURES", at + folder.size()))
        line.replace(at, 9, folder);
    return line;
}

// Lines with trailing blanks removed; empty lines dropped.
std::vector<std::string> normalise(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = trimRight(text.substr(start, nl - start));
        if (!line.empty()) lines.push_back(std::move(line));
        start = nl + 1;
    }
    return lines;
}

// The text of the first line comment on the last line of an input, found
// by skipping strings (with their backslash escapes) and ";| ... |;" block
// comments from the start of the input; empty when there is none.
std::string lastLineComment(const std::string& text) {
    const size_t lastLine = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    enum { Code, String, Block } state = Code;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
        case Code:
            if (c == '"') {
                state = String;
            } else if (c == ';' && i + 1 < text.size() && text[i + 1] == '|') {
                state = Block;
                ++i;
            } else if (c == ';') {
                const size_t nl = text.find('\n', i);
                if (nl == std::string::npos) return i >= lastLine ? text.substr(i) : std::string();
                i = nl;
            }
            break;
        case String:
            if (c == '\\') ++i;
            else if (c == '"') state = Code;
            break;
        case Block:
            if (c == '|' && i + 1 < text.size() && text[i + 1] == ';') {
                state = Code;
                ++i;
            }
            break;
        }
    }
    return {};
}

// "; .. TEXT" alone on a line continues the expected output.
bool continuationLine(const std::string& line, std::string& text) {
    const std::string t = trim(line);
    if (!startsWith(t, ";")) return false;
    const std::string rest = trim(t.substr(1));
    if (!startsWith(rest, "..") || (rest.size() > 2 && rest[2] != ' ')) return false;
    const size_t at = line.find("..");
    text = dropOneSpace(trimRight(line.substr(at + 2)));
    return true;
}

void printBlock(const char* title, const std::vector<std::string>& lines) {
    std::printf("  %s\n", title);
    if (lines.empty()) std::printf("    (nothing)\n");
    for (const auto& l : lines) std::printf("    | %s\n", l.c_str());
}

class TranscriptRun {
public:
    TranscriptRun(const std::string& name, CZnLispEngine* engine, Totals& totals)
        : m_name(name), m_engine(engine), m_totals(totals) {
        jdhostSetOutputSink([this](const char* utf8, size_t length) { m_output.append(utf8, length); });
        // Scripted user input: the prompt goes to the command line, the
        // answer comes from the next ";; stdin:" line.
        jdhostSetInputSource([this](const std::wstring& prompt, std::wstring& line) {
            m_output += JdString(prompt.c_str()).toUtf8();
            if (m_stdin.empty()) return false;
            line = wide(m_stdin.front());
            m_stdin.pop_front();
            return true;
        });
    }
    ~TranscriptRun() {
        jdhostSetInputSource(nullptr);
        jdhostResetOutputSink();
    }

    void run(const std::vector<std::string>& lines) {
        Input input;
        for (size_t i = 0; i < lines.size();) {
            const std::string& line = lines[i];
            if (input.text.empty()) {
                const std::string t = trim(line);
                if (startsWith(t, ";; stdin:")) {
                    m_stdin.push_back(dropOneSpace(line.substr(line.find(":") + 1)));
                    ++i;
                    continue;
                }
                if (startsWith(t, ";; command:")) {
                    runCommandLine(i + 1, trim(line.substr(line.find(":") + 1)));
                    ++i;
                    continue;
                }
                if (startsWith(t, ";; fas:")) {
                    input.evaluated = true;
                    ++i;
                    continue;
                }
                if (t.empty() || t[0] == ';') {
                    ++i;
                    continue;
                }
                input.line = i + 1;
            } else {
                input.text += '\n';
            }
            input.text += line;
            ++i;
            const int status = m_engine->checkText(wide(input.text).c_str());
            if ((status == kOpenList || status == kOpenString) && i < lines.size()) continue;

            const std::string comment = lastLineComment(input.text);
            const size_t marker = comment.find("; =>");
            if (marker != std::string::npos) {
                input.checked = true;
                const std::string first = dropOneSpace(comment.substr(marker + 4));
                input.expected.push_back(first);
            }
            std::string more;
            while (i < lines.size() && continuationLine(lines[i], more)) {
                if (!input.checked) {
                    formatError(i + 1, "\"; ..\" continues no \"; =>\" expectation");
                }
                input.expected.push_back(more);
                ++i;
            }
            runInput(input);
            input = Input{};
        }
    }

private:
    // A command line as the console runs it: the first word names a
    // LISP-defined or host command, the rest answers its prompts. What it
    // prints is not checked; the inputs after it check what it did.
    void runCommandLine(size_t line, const std::string& text) {
        const size_t blank = text.find(' ');
        const std::wstring name = wide(text.substr(0, blank));
        const std::wstring rest = blank == std::string::npos ? std::wstring() : wide(text.substr(blank + 1));
        m_output.clear();
        jdhostSetTypeAhead(rest.data(), rest.size());
        bool known = true;
        if (m_engine->findCommand(name.c_str())) m_engine->execCommand(name.c_str());
        else if (jdhostFindCommand(name.c_str())) jdhostRunCommand(name.c_str());
        else known = false;
        jdhostTakeTypeAhead();
        if (!known) formatError(line, "\";; command:\" names no command");
    }

    void formatError(size_t line, const char* what) {
        std::printf("FAIL %s:%zu: %s\n", m_name.c_str(), line, what);
        ++m_totals.failed;
    }

    // Compiles the input into a module file; false (with the compiler's
    // output) when it could not be compiled.
    bool compileInput(const Input& input, std::string& modulePath, std::string& message) {
        const std::string source = g_moduleFolder + "/input.lsp";
        modulePath = g_moduleFolder + "/input.fas";
        {
            std::ofstream out(source, std::ios::binary | std::ios::trunc);
            out << input.text << "\n";
            if (!out) {
                message = "cannot write " + source;
                return false;
            }
        }
        std::remove(modulePath.c_str());
        m_output.clear();
        resbuf* result = nullptr;
        const std::wstring call = L"(vlisp-compile 'st \"" + wide(source) + L"\" \"" + wide(modulePath) + L"\")";
        m_engine->evalText(call.c_str(), &result);
        jdutRelRb(result);
        message = m_output;
        m_output.clear();
        return normalise(message) == std::vector<std::string>{"T"} && fs::exists(modulePath);
    }

    void runInput(const Input& input) {
        m_output.clear();
        const size_t assertsBefore = jdhostAssertCount();
        resbuf* result = nullptr;
        bool compiled = false;
        // Text the reader does not take whole has nothing to compile: it is
        // evaluated, as are inputs marked ";; fas:".
        if (!g_moduleFolder.empty() && !input.evaluated && m_engine->checkText(wide(input.text).c_str()) == 0) {
            std::string modulePath, message;
            const bool made = compileInput(input, modulePath, message);
            // Text the reader refuses ("Bad input files") has no module
            // either: the evaluation reports the reader's error.
            if (!made && message.find("Bad input files") != std::string::npos) {
                m_engine->evalText(wide(input.text).c_str(), &result);
            } else if (!made) {
                ++m_totals.failed;
                std::printf("FAIL %s:%zu (not compiled)\n", m_name.c_str(), input.line);
                printBlock("compiler:", normalise(message));
                return;
            } else {
                m_engine->evalText((L"(load \"" + wide(modulePath) + L"\")").c_str(), &result);
                compiled = true;
            }
        } else {
            m_engine->evalText(wide(input.text).c_str(), &result);
        }
        jdutRelRb(result);
        const bool asserted = jdhostAssertCount() != assertsBefore;
        if (g_record.file) {
            std::fprintf(g_record.file, "== %s:%zu%s\n", m_name.c_str(), input.line, asserted ? " (assertion)" : "");
            for (const auto& l : normalise(m_output)) std::fprintf(g_record.file, "%s\n", recorded(l).c_str());
        }
        if (!input.checked && !asserted) return;

        std::vector<std::string> expected;
        for (const auto& l : input.expected)
            for (auto& n : normalise(withFixtures(l))) expected.push_back(std::move(n));
        std::vector<std::string> actual = normalise(m_output);
        // A compiled input comes from a file: its errors also name where in
        // that file they arose, which typed text never does. Those lines
        // are left out of the comparison.
        if (compiled) {
            const std::string where = "; 位置: " + g_moduleFolder + "/input.lsp ";
            std::erase_if(actual, [&where](const std::string& l) { return startsWith(l, where.c_str()); });
        }
        if (!asserted && actual == expected) {
            ++m_totals.passed;
            return;
        }
        ++m_totals.failed;
        std::printf("FAIL %s:%zu%s\n", m_name.c_str(), input.line,
                    asserted ? " (a host assertion failed)" : "");
        std::vector<std::string> inputLines;
        size_t start = 0;
        while (start <= input.text.size()) {
            size_t nl = input.text.find('\n', start);
            if (nl == std::string::npos) nl = input.text.size();
            inputLines.push_back(input.text.substr(start, nl - start));
            start = nl + 1;
        }
        printBlock("input:", inputLines);
        if (input.checked) printBlock("expected:", expected);
        printBlock("actual:", actual);
    }

    std::string m_name;
    CZnLispEngine* m_engine;
    Totals& m_totals;
    std::string m_output;
    std::deque<std::string> m_stdin;
};

bool readLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return true;
}

// The support folders as absolute paths, so that they still hold once the
// runner works in its temporary folder.
std::string absoluteFolders(const std::string& folders) {
    std::string out;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t colon = folders.find(':', start);
        if (colon == std::string::npos) colon = folders.size();
        const std::string folder = folders.substr(start, colon - start);
        if (!folder.empty()) {
            std::error_code ec;
            const fs::path abs = fs::absolute(folder, ec);
            out += (out.empty() ? "" : ":") + (ec ? folder : abs.string());
        }
        start = colon + 1;
    }
    return out;
}

bool g_compiled = false;

// Runs one transcript in a fresh temporary folder with a freshly loaded
// engine; false when it could not be run at all.
bool runFile(const std::string& name, const std::string& path, Totals& totals) {
    std::vector<std::string> lines;
    if (!readLines(path, lines)) {
        std::printf("FAIL %s: cannot read the transcript: %s\n", name.c_str(), std::strerror(errno));
        return false;
    }
    std::error_code ec;
    const fs::path home = fs::current_path(ec);
    const char* tmp = std::getenv("TMPDIR");
    // Settings files (GETENV, SETCFG, the registry) go to a folder of the
    // transcript's own, outside the working folder it may list.
    std::string config = std::string(tmp && *tmp ? tmp : "/tmp") + "/ravn-settings-XXXXXX";
    if (!mkdtemp(config.data())) {
        std::printf("FAIL %s: cannot make a settings folder: %s\n", name.c_str(), std::strerror(errno));
        return false;
    }
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ravn-transcript-XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
        fs::remove_all(config, ec);
        std::printf("FAIL %s: cannot make a working folder: %s\n", name.c_str(), std::strerror(errno));
        return false;
    }

    std::string modules;
    if (g_compiled) {
        modules = std::string(tmp && *tmp ? tmp : "/tmp") + "/ravn-modules-XXXXXX";
        if (!mkdtemp(modules.data())) {
            std::printf("FAIL %s: cannot make a module folder: %s\n", name.c_str(), std::strerror(errno));
            return false;
        }
        g_moduleFolder = modules;
    }
    bool ran = false;
    g_record.work = pattern;
    g_record.config = config;
    {
        JdHostEngine host;
        std::string error;
        // Output of the drawing's start-up is not part of any input.
        jdhostSetOutputSink([](const char*, size_t) {});
        if (jdhostBootEngine(host, error)) {
            TranscriptRun(name, host.engine, totals).run(lines);
            jdhostSetOutputSink([](const char*, size_t) {});
            jdhostShutdownEngine(host);
            ran = true;
        } else {
            std::printf("FAIL %s: %s\n", name.c_str(), error.c_str());
        }
        jdhostResetOutputSink();
    }

    if (chdir(home.c_str()) != 0) std::perror("lisp_transcript: chdir");
    fs::remove_all(pattern, ec);
    fs::remove_all(config, ec);
    if (!modules.empty()) fs::remove_all(modules, ec);
    g_moduleFolder.clear();
    return ran;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    for (;;) {
        if (argc > first && std::strcmp(argv[first], "--compiled") == 0) {
            g_compiled = true;
            first += 1;
        } else if (argc > first + 1 && std::strcmp(argv[first], "--record") == 0) {
            g_record.file = std::fopen(argv[first + 1], "w");
            if (!g_record.file) {
                std::fprintf(stderr, "lisp_transcript: cannot write %s: %s\n", argv[first + 1], std::strerror(errno));
                return 2;
            }
            first += 2;
        } else {
            break;
        }
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: lisp_transcript [--compiled] [--record FILE] FILE.lsp...\n");
        return 2;
    }
    // Transcripts find their fixtures through the support path; without a
    // setting, the "fixtures" folder beside the (first) transcript is used.
    std::string support;
    if (const char* env = std::getenv("RAVN_SUPPORT"); env && *env) {
        support = absoluteFolders(env);
    } else {
        std::error_code ec;
        support = fs::absolute(fs::path(argv[first]).parent_path() / "fixtures", ec).lexically_normal().string();
    }
    setenv("RAVN_SUPPORT", support.c_str(), 1);
    setenv("RAVN_FIXTURES", support.c_str(), 1);

    Totals totals;
    bool allRan = true;
    for (int i = first; i < argc; ++i) {
        std::error_code ec;
        const fs::path path = fs::absolute(argv[i], ec);
        allRan &= runFile(argv[i], ec ? std::string(argv[i]) : path.string(), totals);
    }
    std::printf("%d passed, %d failed\n", totals.passed, totals.failed);
    if (g_record.file) std::fclose(g_record.file);
    return allRan && totals.failed == 0 ? 0 : 1;
}
