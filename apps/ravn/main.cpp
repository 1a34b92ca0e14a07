// ravn: the stand-in host's command line. It loads the LISP module found
// beside it, opens one empty drawing and each drawing file named (each a
// document of its own, the last one current), and drives the engine only
// through its interface: text given with -e, LISP files named on the command line, or
// lines typed at the terminal or read from standard input.
#include "answerfile.h"
#include "batch.h"
#include "batchworker.h"
#include "commandline.h"
#include "interrupt.h"
#include "output.h"
#include "pack.h"
#include "protect.h"
#include "session.h"

#include "jdads.h"
#include "jdapdoc.h"
#include "jddocfile.h"
#include "jdextapp.h"
#include "jddocuments.h"
#include "jdhost.h"
#include "jdhostboot.h"
#include "jdsvg.h"
#include "jdstring.h"
#include "znlispengine.h"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: ravn [--support DIR]... [--save OUT.dxf] [--svg OUT.svg] [--input ANSWERS] [--debug]\n"
    "            [--leak-report] [-e TEXT]... [-i]\n"
    "            [FILE.dxf | FILE.lsp | -]...\n"
    "       ravn protect IN.lsp OUT.lsp\n"
    "       ravn compile IN.lsp [OUT.fas]\n"
    "       ravn pack [--source] PROJECT.prv [OUT.vlx]\n"
    "       ravn pack [--source] [--name NAME] [--separate-namespace] [--active-x] [-o OUT.vlx] FILE...\n"
    "       ravn batch PROGRAM.lsp DRAWING.dxf|FOLDER... [options]   (ravn batch --help)\n"
    "  -e TEXT        evaluate TEXT and print what the command line receives\n"
    "  FILE.dxf       open the drawing as a new current document (in turn with\n"
    "                 the others)\n"
    "  FILE.lsp       load the file (as by LOAD)\n"
    "  --save OUT.dxf write the current drawing to OUT.dxf at the end\n"
    "  --svg OUT.svg  draw the current layout of the drawing as a picture at the end\n"
    "  -              load standard input as one file\n"
    "  -i             stay interactive after -e and files\n"
    "  --input ANSWERS answer the input requests (GETPOINT, GETKWORD, ...) of -e\n"
    "                 texts and files from ANSWERS, one line per answer: an empty\n"
    "                 line is Enter, a line holding only ^C is Esc; once the file\n"
    "                 is used up every further request is cancelled\n"
    "  --support DIR  add DIR to the support path (also RAVN_SUPPORT)\n"
    "  --debug        an error stops the program at the failing form and opens\n"
    "                 the debugger's prompt (:help lists its commands); its\n"
    "                 commands are read as input requests are answered\n"
    "  --leak-report  track every LISP value made, and at the end report those\n"
    "                 still alive once every drawing and namespace is gone\n"
    "  protect        write the protected form of IN.lsp to OUT.lsp, enciphered\n"
    "                 with the key in RAVN_PROTECT_KEY (else the default key)\n"
    "  pack           make an application bundle: from a project description, or\n"
    "                 from program files (.lsp, .fas; loaded in the order given)\n"
    "                 and resources (.txt, .dcl); OUT defaults to NAME.vlx; sources\n"
    "                 are compiled on the way unless --source keeps them as source\n"
    "  compile        compile IN.lsp into the module OUT.fas (by default IN with\n"
    "                 the extension .fas), as VLISP-COMPILE does\n";

struct Action {
    enum Kind { Text, File, Drawing } kind;
    std::string text;  // the -e text or the file name, as given (UTF-8)
};

bool isDrawingFile(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dxf";
}

std::wstring wide(const std::string& utf8) { return JdString::fromUtf8(utf8.data(), utf8.size()).str(); }

// Whether the engine has a built-in yet: the symbol's value is its function
// once it exists, nil before. Testing the value runs nothing and fails
// nothing (calling the function to see would go through the engine's whole
// error path at every start). Whatever is echoed is captured, not shown.
bool engineHas(CZnLispEngine* engine, const std::wstring& name) {
    OutputCapture capture;
    EvaluationScope scope;
    resbuf* value = nullptr;
    const bool has = engine->evalText((L"(if " + name + L" T)").c_str(), &value) == JdNormal && value &&
                     value->restype != JdRtNil;
    jdutRelRb(value);
    return has;
}

// Where input requests of -e texts and files are answered from: an --input
// file, else the default (standard input).
JdHostInputSource g_answers;

// --leak-report: the engine reports the values still alive once everything
// is torn down, so the run ends with a full teardown.
bool g_leakReport = false;

// Loads a file as (load "FILE") does; the (princ) keeps the load's value
// from being echoed. Until LOAD exists the file's text is evaluated, and
// until PRINC exists the value is echoed.
struct EngineFeatures {
    bool load = false;
    bool princ = false;
};
EngineFeatures g_features;

// Asked before anything else runs.
void probeEngine(CZnLispEngine* engine) {
    g_features.load = engineHas(engine, L"LOAD");
    g_features.princ = engineHas(engine, L"PRINC");
}

bool loadFile(CommandLine& commandLine, const std::string& file) {
    const bool hasLoad = g_features.load;
    const bool hasPrinc = g_features.princ;
    std::wstring text;
    if (file == "-") {
        // Standard input is the program: nothing it holds may be taken as an
        // answer to an input request, which therefore gets none (unless
        // answers come from an --input file).
        if (!g_answers) jdhostSetInputSource([](const std::wstring&, std::wstring&) { return false; });
        text = L"(load \"/dev/stdin\")";
    } else if (hasLoad) {
        text = L"(load " + lispStringLiteral(wide(file)) + L")";
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "ravn: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
            return false;
        }
        text = L"(progn\n" + wide(std::string(std::istreambuf_iterator<char>(in), {})) + L"\n)";
    }
    if (hasPrinc) text = L"(progn " + text + L" (princ))";
    const bool loaded = commandLine.evaluate(text) == JdNormal;
    if (file == "-") jdhostSetInputSource(g_answers);
    return loaded;
}

}  // namespace

namespace {
int consoleMain(int argc, char** argv);

// `ravn compile IN [OUT]`: VLISP-COMPILE in a fresh engine. The compiler's
// messages go to standard error; the exit status is 0 when the module was
// written.
int compileFile(const std::string& in, const std::string& out) {
    std::error_code ec;
    const std::string source = std::filesystem::absolute(in, ec).string();
    std::string target;
    if (!out.empty()) target = std::filesystem::absolute(out, ec).string();
    JdHostEngine host;
    std::string error;
    bool booted;
    {
        OutputCapture startup;
        booted = jdhostBootEngine(host, error);
    }
    if (!booted) {
        std::fprintf(stderr, "ravn: %s\n", error.c_str());
        return 1;
    }
    std::wstring call = L"(vlisp-compile 'st " + lispStringLiteral(wide(source));
    if (!target.empty()) call += L" " + lispStringLiteral(wide(target));
    call += L")";
    std::string said;
    {
        OutputCapture capture;
        CommandLine commandLine(host.engine);
        commandLine.evaluate(call);
        said = capture.text();
    }
    jdhostShutdownEngine(host);
    size_t b = said.find_first_not_of("\r\n ");
    size_t e = said.find_last_not_of("\r\n ");
    said = b == std::string::npos ? std::string() : said.substr(b, e - b + 1);
    if (said == "T") return 0;
    if (said.size() >= 4 && said.compare(said.size() - 3, 3, "nil") == 0) {
        said.resize(said.size() - 3);
        said.resize(said.find_last_not_of("\r\n ") + 1);
    }
    std::fprintf(stderr, "ravn: %s\n", said.c_str());
    return 1;
}
void endProcess(JdHostEngine& host, int status);
}  // namespace

// The console's session runs on a thread of its own with a large stack (the
// host's one LISP thread): deeply recursive LISP programs get room before
// the engine's stack guard stops them. Only the address range is reserved;
// pages are used as the stack grows.
int main(int argc, char** argv) {
    struct Session {
        int argc;
        char** argv;
        int status;
    } session{argc, argv, 0};
    // Ctrl-C must reach the session's thread, which waits for input and
    // evaluates: the main thread only waits for it, with the signals
    // blocked; the session's thread unblocks them for itself.
    sigset_t signals, old;
    interruptSignals(signals);
    pthread_sigmask(SIG_BLOCK, &signals, &old);
    // The session's thread is the process's one thread that allocates: it
    // takes its memory from the main heap, grown in large steps, instead of
    // a heap of its own set up at start-up and grown a page at a time.
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attr;
    pthread_t thread;
    bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, size_t(512) << 20) == 0 &&
                   pthread_create(
                       &thread, &attr,
                       [](void* p) -> void* {
                           sigset_t signals;
                           interruptSignals(signals);
                           pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
                           auto* s = static_cast<Session*>(p);
                           s->status = consoleMain(s->argc, s->argv);
                           return nullptr;
                       },
                       &session) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return consoleMain(argc, argv);
    }
    pthread_join(thread, nullptr);
    return session.status;
}

namespace {
int consoleMain(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "protect") == 0) {
        if (argc != 4) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return protectFile(argv[2], argv[3]);
    }
    if (argc >= 2 && std::strcmp(argv[1], "compile") == 0) {
        if (argc != 3 && argc != 4) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return compileFile(argv[2], argc == 4 ? argv[3] : "");
    }

    if (argc >= 2 && std::strcmp(argv[1], "pack") == 0) return packMain(argc - 2, argv + 2, compileFile);
    if (argc >= 2 && std::strcmp(argv[1], "batch") == 0) return batchMain(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], kBatchWorkerFlag) == 0) return batchWorkerMain(argc, argv);

    std::vector<Action> actions;
    std::vector<std::string> support;
    bool stayInteractive = false;
    bool debugOnError = false;
    std::string saveTo, svgTo;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-e" || arg == "--support" || arg == "--save" || arg == "--svg" || arg == "--input") && i + 1 >= argc) {
            std::fprintf(stderr, "ravn: %s needs an argument\n%s", arg.c_str(), kUsage);
            return 2;
        }
        if (arg == "-e") {
            actions.push_back({Action::Text, argv[++i]});
        } else if (arg == "--save") {
            saveTo = argv[++i];
        } else if (arg == "--input") {
            auto in = std::make_shared<std::ifstream>(argv[++i], std::ios::binary);
            if (!*in) {
                std::fprintf(stderr, "ravn: cannot read %s: %s\n", argv[i], std::strerror(errno));
                return 2;
            }
            g_answers = answerFile(in);
        } else if (arg == "--svg") {
            svgTo = argv[++i];
        } else if (arg == "--support") {
            std::error_code ec;
            const auto dir = std::filesystem::absolute(argv[++i], ec);
            support.push_back(ec ? std::string(argv[i]) : dir.string());
        } else if (arg == "-i") {
            stayInteractive = true;
        } else if (arg == "--debug") {
            debugOnError = true;
        } else if (arg == "--leak-report") {
            g_leakReport = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "ravn: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            actions.push_back({isDrawingFile(arg) ? Action::Drawing : Action::File, arg});
        }
    }

    std::string path;
    for (const auto& dir : support) path += (path.empty() ? "" : ":") + dir;
    jdhostSetSupportPath(wide(path));
    consoleOutputToStdout();
    installInterruptHandlers();

    JdHostEngine host;
    std::string error;
    bool booted;
    {
        EvaluationScope startup;  // the drawing's start-up may run LISP
        booted = jdhostBootEngine(host, error);
    }
    if (!booted) {
        std::fprintf(stderr, "ravn: %s\n", error.c_str());
        return 1;
    }

    CommandLine commandLine(host.engine);
    probeEngine(host.engine);
    // The switches are the engine's own built-ins; their values are not shown.
    if (debugOnError || g_leakReport) {
        OutputCapture quiet;
        if (debugOnError) commandLine.evaluate(L"(ravn-debug-on-error T)");
        if (g_leakReport) commandLine.evaluate(L"(ravn-leak-tracking T)");
    }
    jdhostSetInputSource(g_answers);
    bool failed = false;
    // A drawing that does not open stops the run: programs meant for it
    // must not change, or --save write over, the drawing left in its place.
    bool drawingFailed = false;
    bool programs = false;
    for (const Action& a : actions) {
        if (a.kind == Action::Drawing) {
            std::wstring error;
            bool opened;
            {
                EvaluationScope startup;  // the drawing's start-up may run LISP
                opened = jdhostOpenDocument(wide(a.text), error) != nullptr;
            }
            if (!opened) {
                std::fprintf(stderr, "ravn: cannot open the drawing %s\n", JdString(error.c_str()).toUtf8().c_str());
                drawingFailed = true;
                break;
            }
            continue;
        }
        programs = true;
        if (a.kind == Action::File) failed |= !loadFile(commandLine, a.text);
        else failed |= commandLine.evaluate(wide(a.text)) != JdNormal;
    }

    // The session after them reads its answers as it reads its lines.
    jdhostSetInputSource(nullptr);
    int status = failed || drawingFailed ? 1 : 0;
    if (!drawingFailed && (!programs || stayInteractive)) {
        CommandLine session(host.engine);
        if (isatty(STDIN_FILENO)) {
            runInteractive(session, true);
        } else {
            runPiped(session);
            if (!programs) status = session.anyFailed() ? 1 : 0;
        }
    }
    if (!drawingFailed && !saveTo.empty()) {
        std::wstring error;
        if (jdhostSaveDrawing(jdDocManager()->curDocument(), wide(saveTo), error) != JdNormal) {
            std::fprintf(stderr, "ravn: cannot save the drawing %s\n", JdString(error.c_str()).toUtf8().c_str());
            status = 1;
        }
    }
    if (!drawingFailed && !svgTo.empty()) {
        std::wstring error = L"no drawing";
        JdApDocument* doc = jdDocManager()->curDocument();
        if (!doc || jdsvgWriteFile(*doc->database(), wide(svgTo), error) != JdNormal) {
            std::fprintf(stderr, "ravn: cannot write the picture %s: %s\n", svgTo.c_str(), JdString(error.c_str()).toUtf8().c_str());
            status = 1;
        }
    }
    // The shell's prompt comes next: it must not follow a loaded file's
    // last output on the same line.
    consoleEndLine();
    endProcess(host, status);
    return status;
}

// Ends the console's process. Application modules get their unload message
// and every open stream (the console's output, files the programs left
// open) is flushed; the drawings are not closed nor the LISP module
// unloaded: the process ends anyway, and the system takes its memory back at
// once where a teardown would free every value one by one. Builds with the
// address sanitizer tear everything down, so that the leak checker sees
// every object freed.
void endProcess(JdHostEngine& host, int status) {
#if defined(__SANITIZE_ADDRESS__)
    jdhostShutdownEngine(host);
    std::fflush(nullptr);
    (void)status;
#else
    if (g_leakReport) {
        jdhostShutdownEngine(host);
        std::fflush(nullptr);
        std::_Exit(status);
    }
    jdhostUnloadJrxModules();
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}
}  // namespace
