// The batch worker: one drawing in a fresh process (see batchworker.h).
#include "batchworker.h"

#include "answerfile.h"
#include "commandline.h"
#include "fdio.h"
#include "interrupt.h"
#include "json.h"
#include "sha256.h"

#include "jdads.h"
#include "jdapdoc.h"
#include "jddbdatabase.h"
#include "jddocfile.h"
#include "jddocuments.h"
#include "jdextapp.h"
#include "jdhost.h"
#include "jdhostboot.h"
#include "jdstring.h"
#include "znlispengine.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

#define ZN_MESSAGE(name, msg) constexpr const char* name = msg;
#include "znlsperrors.def"
#undef ZN_MESSAGE

// Printed text kept for the report; a program printing more is cut there
// (the count of bytes left out is noted) so one chatty drawing cannot
// swell the worker or the report.
constexpr size_t kMaxOutput = size_t(1) << 20;

std::wstring wide(const std::string& utf8) { return JdString::fromUtf8(utf8.data(), utf8.size()).str(); }
std::string narrow(const std::wstring& w) { return JdString(w.c_str()).toUtf8(); }

// The command line's output of one run, with where each write began: the
// engine writes a value's echo, and its error report, as writes of their own.
struct Capture {
    std::string text;
    std::vector<size_t> starts;
    size_t dropped = 0;

    void write(const char* utf8, size_t length) {
        if (text.size() >= kMaxOutput) {
            dropped += length;
            return;
        }
        starts.push_back(text.size());
        const size_t keep = std::min(length, kMaxOutput - text.size());
        text.append(utf8, keep);
        dropped += length - keep;
    }
    size_t mark() const { return text.size(); }
};

// The text before a "%s" of a catalogue format.
std::string prefixOf(const char* format) {
    const std::string f(format);
    return f.substr(0, f.find("%s"));
}

// What an evaluation printed, split into the program's own output, the
// echoed value and the error report (message, file, line).
struct Split {
    std::string output, value, message, file;
    long line = 0;
    bool hasValue = false, hasError = false;
};

// Splits the output written since `from`. `echoed`: the evaluation ended
// normally with a value, whose echo is then the last write ("\n" value "\n").
Split splitOutput(const Capture& c, size_t from, bool echoed, bool failed) {
    Split s;
    size_t end = c.text.size();
    if (echoed && !c.starts.empty() && c.starts.back() >= from && c.dropped == 0) {
        const size_t start = c.starts.back();
        std::string echo = c.text.substr(start);
        if (echo.size() >= 2 && echo.front() == '\n' && echo.back() == '\n') {
            s.value = echo.substr(1, echo.size() - 2);
            s.hasValue = true;
            end = start;
        }
    }
    if (failed) {
        const std::string lead = "\n" + prefixOf(MSG_ERROR_LINE);
        const size_t at = c.text.rfind(lead, end);
        if (at != std::string::npos && at >= from) {
            s.hasError = true;
            const size_t msgBegin = at + lead.size();
            size_t msgEnd = c.text.find('\n', msgBegin);
            if (msgEnd == std::string::npos) msgEnd = c.text.size();
            s.message = c.text.substr(msgBegin, msgEnd - msgBegin);
            // "; 位置: FILE 第 N 行" on the next line, when the engine knows it.
            const std::string where = MSG_ERROR_WHERE;
            const std::string wherePrefix = prefixOf(MSG_ERROR_WHERE);
            const size_t between = where.find("%s", wherePrefix.size() + 2);
            const std::string mid = where.substr(wherePrefix.size() + 2, between - wherePrefix.size() - 2);
            const std::string tail = where.substr(between + 2);
            if (msgEnd < c.text.size() && c.text.compare(msgEnd + 1, wherePrefix.size(), wherePrefix) == 0) {
                const size_t b = msgEnd + 1 + wherePrefix.size();
                size_t e = c.text.find('\n', b);
                if (e == std::string::npos) e = c.text.size();
                const std::string rest = c.text.substr(b, e - b);
                const size_t m = rest.rfind(mid);
                if (m != std::string::npos && rest.size() >= tail.size() &&
                    rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0) {
                    s.file = rest.substr(0, m);
                    s.line = std::strtol(rest.c_str() + m + mid.size(), nullptr, 10);
                }
            }
            end = at;
            // The engine starts its report with an empty line of its own.
            if (end > from && c.text[end - 1] == '\n' && !c.starts.empty() &&
                std::find(c.starts.begin(), c.starts.end(), end - 1) != c.starts.end())
                --end;
        }
    }
    s.output = c.text.substr(from, end - from);
    return s;
}

// Entities as ENTNEXT walks them (model space, then paper space, with
// their sub-entities).
long long countEntities(JdApDocument* doc) {
    if (!doc || !doc->database()) return 0;
    const JdDbDatabase* db = doc->database();
    long long n = 0;
    for (JdDbObjectId id = db->firstEntity(); !id.isNull(); id = db->nextEntity(id)) ++n;
    return n;
}

JsonObject errorObject(const std::string& stage, const std::string& message, const std::string& file, long line) {
    JsonObject e;
    e.str("stage", stage).str("message", message);
    if (file.empty()) e.null("file");
    else e.str("file", file);
    if (line > 0) e.integer("line", line);
    else e.null("line");
    return e;
}

// "FILE, line N: why" as the drawing reader reports it: the line, if any.
long lineOfOpenError(const std::string& text) {
    const size_t at = text.rfind(", line ");
    return at == std::string::npos ? 0 : std::strtol(text.c_str() + at + 7, nullptr, 10);
}

}  // namespace

std::vector<std::string> batchWorkerArguments(const BatchWorkerOptions& o) {
    std::vector<std::string> a{kBatchWorkerFlag, "--drawing", o.drawing, "--program", o.program};
    if (!o.saveTo.empty()) a.insert(a.end(), {"--save-to", o.saveTo});
    if (!o.command.empty()) a.insert(a.end(), {"--command", o.command});
    if (!o.answers.empty()) a.insert(a.end(), {"--input", o.answers});
    for (const auto& dir : o.support) a.insert(a.end(), {"--support", dir});
    if (o.noStartup) a.push_back("--no-startup");
    if (!o.programHash.empty()) a.insert(a.end(), {"--program-hash", o.programHash});
    return a;
}

int batchWorkerMain(int argc, char** argv) {
    BatchWorkerOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--no-startup") o.noStartup = true;
        else if (arg == "--drawing" && hasValue) o.drawing = argv[++i];
        else if (arg == "--program" && hasValue) o.program = argv[++i];
        else if (arg == "--save-to" && hasValue) o.saveTo = argv[++i];
        else if (arg == "--command" && hasValue) o.command = argv[++i];
        else if (arg == "--input" && hasValue) o.answers = argv[++i];
        else if (arg == "--support" && hasValue) o.support.push_back(argv[++i]);
        else if (arg == "--program-hash" && hasValue) o.programHash = argv[++i];
        else {
            std::fprintf(stderr, "ravn: worker: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (o.drawing.empty() || o.program.empty()) {
        std::fprintf(stderr, "ravn: worker: --drawing and --program are needed\n");
        return 2;
    }

    // The result line is the only thing on standard output: anything else
    // that writes there (a stray printf) goes to /dev/null instead.
    std::fflush(stdout);
    const int resultFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (resultFd < 0 || devNull < 0 || ::dup2(devNull, STDOUT_FILENO) < 0) return 3;
    ::close(devNull);

    const auto started = std::chrono::steady_clock::now();
    Capture capture;
    jdhostSetOutputSink([&capture](const char* utf8, size_t length) { capture.write(utf8, length); });

    JsonObject line;
    line.str("file", o.drawing);
    std::string status = "ok";
    JsonObject error;
    bool hasError = false;
    std::string output, value, inputHash, outputHash;
    bool hasValue = false, saved = false;
    long long before = -1, after = -1;
    auto fail = [&](const std::string& stage, const std::string& message, const std::string& file, long ln) {
        status = "error";
        hasError = true;
        error = errorObject(stage, message, file, ln);
    };

    std::string path;
    for (const auto& dir : o.support) path += (path.empty() ? "" : ":") + dir;
    jdhostSetSupportPath(wide(path));
    // The empty drawing the engine boots with runs no start-up: the drawing
    // of the batch is the session's first, and gets the whole start-up
    // (ravn2022.lsp too) in its own namespace, where the program runs.
    jdhostSetStartup(JdHostStartup::None);
    std::shared_ptr<std::ifstream> answers;
    if (!o.answers.empty()) answers = std::make_shared<std::ifstream>(o.answers, std::ios::binary);

    JdHostEngine host;
    std::string bootError;
    bool booted = false;
    JdApDocument* doc = nullptr;
    if (!sha256File(o.drawing, inputHash)) {
        fail("open", std::string("cannot read the drawing: ") + std::strerror(errno), o.drawing, 0);
    } else if (!o.answers.empty() && !*answers) {
        fail("input", std::string("cannot read the answers file: ") + std::strerror(errno), o.answers, 0);
    } else {
        {
            EvaluationScope scope;
            booted = jdhostBootEngine(host, bootError);
        }
        if (!booted) fail("start", bootError, "", 0);
    }
    if (booted) {
        // Start-up files only from the support path: the worker runs in the
        // runner's folder, which may well be a folder of drawings.
        jdhostSetStartup(o.noStartup ? JdHostStartup::None : JdHostStartup::SupportPathOnly);
        std::wstring openError;
        {
            EvaluationScope scope;
            doc = jdhostOpenDocument(wide(o.drawing), openError);
        }
        if (!doc) {
            const std::string text = narrow(openError);
            fail("open", text, o.drawing, lineOfOpenError(text));
        }
    }
    size_t programFrom = capture.mark();
    if (doc) {
        before = countEntities(doc);
        // Input requests are answered from the --input file, else cancelled:
        // nobody is there to type.
        if (answers) jdhostSetInputSource(answerFile(answers));
        else jdhostSetInputSource([](const std::wstring&, std::wstring&) { return false; });
        jdhostSetScriptedInput(true);

        CommandLine commandLine(host.engine);
        programFrom = capture.mark();
        resbuf* result = nullptr;
        int evalStatus;
        {
            EvaluationScope scope;
            evalStatus = host.engine->evalText((L"(load " + lispStringLiteral(wide(o.program)) + L")").c_str(), &result);
        }
        const bool echoed = evalStatus == JdNormal && result && result->restype != JdRtNone;
        jdutRelRb(result);
        Split s = splitOutput(capture, programFrom, echoed, evalStatus != JdNormal);
        if (evalStatus != JdNormal) {
            fail("program", s.hasError ? s.message : "the program failed", s.file, s.line);
        } else if (s.hasValue) {
            value = s.value;
            hasValue = true;
        }
        std::string printed = s.output;
        if (!hasError && !o.command.empty()) {
            const size_t from = capture.mark();
            commandLine.feed(wide(o.command));
            commandLine.finish();
            Split c = splitOutput(capture, from, false, commandLine.anyFailed());
            printed += c.output;
            if (commandLine.anyFailed()) {
                // Without an error of the engine, the host said why (an
                // unknown command, a refusal) on the last line it printed.
                std::string why = c.message;
                if (!c.hasError) {
                    std::string text = c.output;
                    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
                    why = text.substr(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
                    if (why.empty()) why = "the command " + o.command + " failed";
                }
                fail("command", why, c.file, c.line);
            }
        }
        output = printed + (capture.dropped ? "\n[" + std::to_string(capture.dropped) + " bytes more]" : "");
        JdApDocument* current = jdDocManager()->curDocument();
        if (current != doc) {
            // The program closed or switched the drawing: the one the batch
            // opened is what is counted and saved, if it is still open.
            bool open = false;
            for (size_t i = 0; i < jdDocManager()->documentCount(); ++i) open |= jdDocManager()->documentAt(i) == doc;
            if (!open && !hasError) fail("program", "the program closed the drawing", "", 0);
        }
        if (!hasError) {
            after = countEntities(doc);
            // In place, an unchanged drawing is not rewritten; into an
            // output folder every drawing is written, so the folder is whole.
            const bool write = !o.saveTo.empty() && (o.saveTo != o.drawing || doc->dbmod() != 0);
            if (write) {
                std::wstring saveError;
                if (jdhostSaveDrawing(doc, wide(o.saveTo), saveError) != JdNormal) {
                    fail("save", narrow(saveError), o.saveTo, 0);
                } else {
                    saved = true;
                    sha256File(o.saveTo, outputHash);
                }
            }
        }
    } else {
        output = capture.text.substr(0, programFrom);
    }

    line.str("status", status).str("output", output);
    if (hasValue) line.str("value", value);
    else line.null("value");
    if (hasError) line.object("error", error);
    else line.null("error");
    line.num("seconds", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (before >= 0) line.integer("entities_before", before);
    else line.null("entities_before");
    if (after >= 0) line.integer("entities_after", after);
    else line.null("entities_after");
    line.boolean("saved", saved);
    if (saved) line.str("saved_to", o.saveTo);
    else line.null("saved_to");
    line.str("program_hash", o.programHash);
    if (inputHash.empty()) line.null("input_hash");
    else line.str("input_hash", inputHash);
    if (outputHash.empty()) line.null("output_hash");
    else line.str("output_hash", outputHash);
    const bool written = writeAll(resultFd, line.text() + "\n");
    ::close(resultFd);

    // As the console ends: modules told, streams flushed, no teardown of
    // every value (builds with the address sanitizer tear down fully).
#if defined(__SANITIZE_ADDRESS__)
    if (booted) jdhostShutdownEngine(host);
    std::fflush(nullptr);
#else
    if (booted) jdhostUnloadJrxModules();
    std::fflush(nullptr);
    std::_Exit(written ? 0 : 3);
#endif
    return written ? 0 : 3;
}
