// The console build/ravn run as a program: what reaches standard output and
// the exit status for -e, files, non-terminal input and its errors.
#include "jdhostboot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        ravn_ = jdhostExecutableDir() + "/ravn";
        if (!fs::exists(ravn_)) GTEST_SKIP() << "the console is not built";
        dir_ = fs::temp_directory_path() / ("ravn-console-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Runs the console in the scratch folder with `input` on standard input
    // and no locale at all.
    // `shellPrefix` runs before the console in the same shell (a ulimit).
    Outcome run(const std::vector<std::string>& args, const std::string& input = "",
            const std::string& program = "", const std::string& shellPrefix = "") {
        std::ofstream(dir_ / "stdin") << input;
        std::string cmd = "cd " + quote(dir_.string()) + " && " + shellPrefix +
                          "env -u LANG -u LC_ALL -u LC_CTYPE " + quote(program.empty() ? ravn_ : program);
        for (const auto& a : args) cmd += " " + quote(a);
        cmd += " <stdin >stdout 2>stderr";
        Outcome r;
        const int rc = std::system(cmd.c_str());
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = slurp(dir_ / "stdout");
        r.err = slurp(dir_ / "stderr");
        return r;
    }

    std::string ravn_;
    fs::path dir_;
};

TEST_F(Console, EvalPrintsOnlyTheCommandLineAndAnswersTheStatus) {
    Outcome ok = run({"-e", "(setq s \"中文\")"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "\n\"中文\"\n");
    EXPECT_EQ(ok.err, "");

    Outcome bad = run({"-e", "(quote)"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("; 错误: "), std::string::npos) << bad.out;

    // the text goes to the engine unchanged, whatever it starts with
    Outcome word = run({"-e", "nothere"});
    EXPECT_EQ(word.status, 0);
    EXPECT_EQ(word.out, "\nnil\n");
}

// The console gives LISP a large stack: deep recursion works, runaway
// recursion still ends in the engine's error.
TEST_F(Console, DeepRecursionHasRoomAndRunawayRecursionStops) {
    Outcome deep = run({"-e", "(defun deep (n) (if (> n 0) (1+ (deep (1- n))) 0)) (deep 100000)"});
    EXPECT_EQ(deep.status, 0);
    EXPECT_EQ(deep.out, "\n100000\n");
    Outcome runaway = run({"-e", "(defun runaway (n) (runaway (1+ n))) (runaway 0)"});
    EXPECT_EQ(runaway.status, 1);
    EXPECT_NE(runaway.out.find("堆栈溢出"), std::string::npos) << runaway.out;
}

TEST_F(Console, PipedInputIsTypedLinesWithoutPromptOrBanner) {
    Outcome r = run({}, "(setq a\n   7)\n\n!a\n(defun c:hi () (setq w 42))\nHi\n!w\nnothere again\n");
    EXPECT_EQ(r.status, 1);  // an unknown command failed
    EXPECT_EQ(r.out.find("命令: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ravn"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n7\n\n7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n42\n"), std::string::npos) << r.out;
    // a blank ends the command name; the rest is typed input of its own
    EXPECT_NE(r.out.find("未知命令“NOTHERE”。按 F1 查看帮助。\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("未知命令“AGAIN”。按 F1 查看帮助。\n"), std::string::npos) << r.out;

    EXPECT_EQ(run({}, "(setq a 1)\n").status, 0);
}

// Text holding a NUL reaches the output whole, and a NUL typed in a piped
// line does not swallow the lines after it.
TEST_F(Console, NulInTextIsKeptOnEveryPath) {
    const std::string nul("\0", 1);
    Outcome r = run({}, "(setq s \"a" + nul + "b\")\n(strlen s)\n(princ s)\n(list \"x\\000y\" 1)\n"
                        "(setq f (open \"out.txt\" \"w\")) (write-line s f) (close f)\n"
                        "(setq after 1)\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n\"a\\000b\"\n"), std::string::npos) << r.out;   // the typed NUL is in the string
    EXPECT_NE(r.out.find("\n3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("a" + nul + "b\n\"a\\000b\"\n"), std::string::npos) << r.out;   // PRINC writes it raw
    EXPECT_NE(r.out.find("(\"x\\000y\" 1)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n1\n"), std::string::npos) << r.out;   // the last line ran
    EXPECT_EQ(slurp(dir_ / "out.txt"), "a" + nul + "b\n");
}

TEST_F(Console, FilesLoadAndFailuresSetTheStatus) {
    std::ofstream(dir_ / "good.lsp") << "(setq g 1)\n(setq h 2)\n";
    Outcome good = run({"good.lsp", "-i"}, "!h\n");
    EXPECT_EQ(good.status, 0);
    EXPECT_NE(good.out.find("\n2\n"), std::string::npos) << good.out;

    Outcome missing = run({"good.lsp", "missing.lsp"});
    EXPECT_EQ(missing.status, 1);
}

// The console ends without tearing the engine down: what programs wrote to
// files they left open still reaches the files, and the status stays.
TEST_F(Console, FilesLeftOpenAreCompleteWhenTheProcessEnds) {
    Outcome r = run({"-e", "(setq f (open \"left.txt\" \"w\")) (repeat 3000 (write-line \"0123456789\" f)) (princ \"end\")"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("end"), std::string::npos) << r.out;
    const std::string text = slurp(dir_ / "left.txt");
    EXPECT_EQ(text.size(), 3000u * 11u);
    EXPECT_EQ(text.substr(text.size() - 11), "0123456789\n");

    Outcome bad = run({"-e", "(setq f (open \"bad.txt\" \"w\")) (write-line \"x\" f) (car 1)"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(slurp(dir_ / "bad.txt"), "x\n");
}

TEST_F(Console, ProtectWritesAFileThatLoads) {
    std::ofstream(dir_ / "plain.lsp") << "(setq secret-name 1)\n(setq h (+ secret-name 41))\n";
    Outcome made = run({"protect", "plain.lsp", "p.lsp"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "");
    const std::string bytes = slurp(dir_ / "p.lsp");
    EXPECT_EQ(bytes.rfind("RAVN PROTECTED LISP file\r\n\x1a", 0), 0u);
    EXPECT_EQ(bytes.find("secret-name"), std::string::npos);
    Outcome loaded = run({"-e", "(load \"p.lsp\")"});
    EXPECT_EQ(loaded.status, 0);
    EXPECT_EQ(loaded.out, "\n42\n");

    Outcome again = run({"protect", "p.lsp", "q.lsp"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already protected"), std::string::npos) << again.err;
    EXPECT_EQ(run({"protect", "missing.lsp", "q.lsp"}).status, 1);
    EXPECT_FALSE(fs::exists(dir_ / "q.lsp"));
    EXPECT_EQ(run({"protect", "plain.lsp"}).status, 2);
}

TEST_F(Console, PackMakesLoadableBundlesAndRefusesWhatCannotBeAMember) {
    std::ofstream(dir_ / "main.lsp") << "(setq packed (vl-get-resource \"note\"))\n";
    std::ofstream(dir_ / "note.txt") << "hi";
    Outcome made = run({"pack", "--name", "app", "main.lsp", "note.txt"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(run({"-e", "(load \"app\")"}).out, "\n\"hi\"\n");

    std::ofstream(dir_ / "evil.prv") << "((:load-file-list (:lsp \"../main\")))";
    std::ofstream(dir_ / "missing.prv") << "((:load-file-list (:lsp \"absent\")))";
    std::ofstream(dir_ / "unbalanced.prv") << "((:load-file-list (:lsp \"main\"))";
    std::ofstream(dir_ / "data.bin") << "x";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"pack", "evil.prv", "out.vlx"}, 1, "not a plain file name"},
        {{"pack", "missing.prv", "out.vlx"}, 1, "no file absent.LSP"},
        {{"pack", "unbalanced.prv", "out.vlx"}, 1, "unbalanced"},
        {{"pack", "-o", "out.vlx", "data.bin"}, 1, "not a program"},
        {{"pack", "-o", "out.vlx", "main.lsp", "main.lsp"}, 1, "a second member"},
        {{"pack", "--bogus", "main.lsp"}, 2, "unknown option"},
        {{"pack"}, 2, "no input files"},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.vlx")) << c.args[1];
    }
}

TEST_F(Console, WrongArguments) {
    EXPECT_EQ(run({"--bogus"}).status, 2);
    EXPECT_EQ(run({"-e"}).status, 2);
}

// Whether the library `name` is loaded into this process.
bool loadedHere(const std::string& name) {
    struct Search {
        std::string name;
        bool found = false;
    } search{name};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.size() >= s->name.size() && path.compare(path.size() - s->name.size(), s->name.size(), s->name) == 0)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// Start-up loads what every session needs and nothing else: the host
// modules and the compression library wait for their first use, and the C++
// runtime comes with the host library (when it carries it, as it does for
// these tests, the tests' own process shows).
TEST_F(Console, StartUpLoadsOnlyWhatEverySessionUses) {
    std::ofstream(dir_ / "empty.lsp") << "";
    Outcome r = run({"empty.lsp"}, "", "", "LD_DEBUG=files ");
    ASSERT_EQ(r.status, 0) << r.err;
    // the loader's report is there: the engine module is in it
    ASSERT_NE(r.err.find("libznlsp.so"), std::string::npos) << r.err;
    std::vector<std::string> unused = {"libz.so", "libravnvlr.so", "libravnobjects.so"};
    if (!loadedHere("libstdc++.so.6")) unused.push_back("libstdc++.so");
    for (const std::string& name : unused) EXPECT_EQ(r.err.find("file=" + name), std::string::npos) << name;
    for (const std::string& name : unused) EXPECT_EQ(r.err.find("/" + name), std::string::npos) << name;

    // a protected file, read, brings the compression library in
    std::ofstream(dir_ / "p.lsp") << "(princ \"ok\")";
    ASSERT_EQ(run({"protect", "p.lsp", "p.prv"}).status, 0);
    Outcome p = run({"p.prv"}, "", "", "LD_DEBUG=files ");
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find("ok"), std::string::npos) << p.out;
    EXPECT_NE(p.err.find("libz.so"), std::string::npos);
}

TEST_F(Console, MissingModuleIsReported) {
    // a copy of the console in a folder without the module (the host
    // library is still found beside it)
    fs::copy_file(ravn_, dir_ / "ravn");
    fs::create_symlink(jdhostExecutableDir() + "/libravnhost.so", dir_ / "libravnhost.so");
    Outcome r = run({"-e", "1"}, "", (dir_ / "ravn").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("libznlsp.so was not found"), std::string::npos) << r.err;
}

// A line of many command words is walked once: 20,000 words run within a
// memory limit that a copy of the rest of the line per word would exceed by
// far (gigabytes).
TEST_F(Console, ManyCommandWordsOnOneLineTakeLinearMemory) {
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit;  // the sanitizer's shadow memory ignores address-space limits
#else
    const std::string limit = "ulimit -v 1500000 && ";
#endif
    auto words = [](const std::string& w) {
        std::string line;
        for (int i = 0; i < 20000; ++i) line += w + " ";
        return line + "\n";
    };
    Outcome unknown = run({}, words("nosuchcmd") + "(princ \"end\")\n", "", limit);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.out.find("未知命令“NOSUCHCMD”"), std::string::npos);
    EXPECT_NE(unknown.out.find("end"), std::string::npos) << unknown.err;

    Outcome defined = run({}, "(setq n 0)\n(defun c:w () (setq n (1+ n)) (princ))\n" + words("w") + "!n\n", "", limit);
    EXPECT_EQ(defined.status, 0) << defined.err;
    EXPECT_NE(defined.out.find("\n20000\n"), std::string::npos) << defined.err;
}

// Bad paths never abort the console nor touch anything but the output, and
// the output is replaced only by a complete file.
TEST_F(Console, ProtectRefusesBadPathsAndLeavesThemAlone) {
    std::ofstream(dir_ / "a.lsp") << "(setq a 1)\n";
    const std::string source = slurp(dir_ / "a.lsp");
    fs::create_directory(dir_ / "folder");
    std::ofstream(dir_ / "target.txt") << "keep";
    fs::create_symlink("target.txt", dir_ / "link.lsp");
    fs::create_hard_link(dir_ / "a.lsp", dir_ / "same.lsp");
    {
        // larger than a protected file may hold, without using the disk
        std::ofstream(dir_ / "huge.lsp");
        fs::resize_file(dir_ / "huge.lsp", (std::uintmax_t(256) << 20) + 1);
    }
    struct Case {
        std::string in, out, message;
    } cases[] = {
        {"folder", "x.lsp", "not a regular file"},
        {"/dev/zero", "x.lsp", "not a regular file"},
        {"huge.lsp", "x.lsp", "too large"},
        {"missing.lsp", "x.lsp", "No such file"},
        {"a.lsp", "a.lsp", "input file itself"},
        {"a.lsp", "same.lsp", "input file itself"},
        {"a.lsp", "folder", "not a regular file"},
        {"a.lsp", "link.lsp", "not a regular file"},
        {"a.lsp", "no/such/folder/x.lsp", "No such file"},
    };
    for (const Case& c : cases) {
        Outcome r = run({"protect", c.in, c.out});
        EXPECT_EQ(r.status, 1) << c.in << " -> " << c.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.in << " -> " << c.out << ": " << r.err;
    }
    EXPECT_EQ(slurp(dir_ / "a.lsp"), source);
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.lsp"));
    EXPECT_EQ(slurp(dir_ / "target.txt"), "keep");
    EXPECT_FALSE(fs::exists(dir_ / "x.lsp"));

    // an existing regular output is replaced whole, and no temporary stays
    std::ofstream(dir_ / "out.lsp") << "old";
    EXPECT_EQ(run({"protect", "a.lsp", "out.lsp"}).status, 0);
    EXPECT_EQ(slurp(dir_ / "out.lsp").rfind("RAVN PROTECTED LISP file", 0), 0u);
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find("out.lsp."), std::string::npos) << e.path();
}

TEST_F(Console, CompileWritesAModuleThatLoads) {
    std::ofstream(dir_ / "prog.lsp") << "(defun twice (x) (* x 2))\n(twice 21)\n";
    Outcome made = run({"compile", "prog.lsp"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(slurp(dir_ / "prog.fas").rfind("\r\nFAS4-FILE ; Do not change it!\r\n", 0), 0u);
    EXPECT_EQ(run({"-e", "(load \"prog.fas\")"}).out, "\n42\n");
    EXPECT_EQ(run({"compile", "prog.lsp", "other.fas"}).status, 0);
    EXPECT_TRUE(fs::exists(dir_ / "other.fas"));

    std::ofstream(dir_ / "bad.lsp") << "(defun broken (\n";
    Outcome bad = run({"compile", "bad.lsp", "bad.fas"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Bad input files"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(dir_ / "bad.fas"));
    Outcome missing = run({"compile", "missing.lsp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("*** ERROR 找不到文件"), std::string::npos) << missing.err;
    EXPECT_EQ(run({"compile"}).status, 2);
}

TEST_F(Console, QuitAndExitLeaveUnlessAProgramDefinesThem) {
    for (const char* word : {"QUIT", "exit", "_Quit", "nothere quit"}) {
        Outcome r = run({}, std::string("(setq a 1)\n") + word + " more words\n(princ \"after\")\n");
        EXPECT_EQ(r.out.find("after"), std::string::npos) << word << ": " << r.out;
        EXPECT_EQ(r.out.find("MORE"), std::string::npos) << word << ": " << r.out;
    }
    EXPECT_EQ(run({}, "quit\n").status, 0);
    Outcome own = run({}, "(defun c:exit () (princ \"mine\") (princ))\nexit\n(princ \"after\")\n");
    EXPECT_NE(own.out.find("mine"), std::string::npos) << own.out;
    EXPECT_NE(own.out.find("after"), std::string::npos) << own.out;
}

// "-" loads standard input as one file: only what the program prints shows,
// and input requests get no answers from it.
TEST_F(Console, DashLoadsStandardInputAsOneFile) {
    Outcome r = run({"-"}, "(defun f ()\n  42)\n(setq x 1)\n(princ (f))\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "42\n");

    Outcome asks = run({"-"}, "(setq s (read-line))\nanswer\n(princ \"not reached\")\n");
    EXPECT_EQ(asks.status, 1);
    EXPECT_NE(asks.out.find("函数被取消"), std::string::npos) << asks.out;
    EXPECT_EQ(asks.out.find("not reached"), std::string::npos) << asks.out;
}

// Piped input interleaves commands and answers as a user types them; words
// after a command's name answer its prompts first; when the input ends
// while a request waits, the request is cancelled.
TEST_F(Console, PipedAnswersFollowTheirRequests) {
    Outcome r = run({}, "(defun c:tri (/ p k) (setq p (getpoint \"Point: \"))\n"
                        "  (initget 1 \"Yes No\") (setq k (getkword \"Ok? \")) (setq result (list p k)) (princ))\n"
                        "tri\n1,2\n\nmaybe\nn\n!result\n"
                        "tri 3,4 y\n!result\n"
                        "(getint \"last: \")\n");
    EXPECT_EQ(r.status, 1) << r.out;  // the last request was cancelled
    EXPECT_NE(r.out.find("((1.0 2.0 0.0) \"No\")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Invalid option keyword."), std::string::npos) << r.out;  // Enter and "maybe" refused
    EXPECT_NE(r.out.find("((3.0 4.0 0.0) \"Yes\")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("last: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; 错误: 函数被取消"), std::string::npos) << r.out;
}

// --input answers -e texts and files line by line: an empty line is Enter,
// "^C" is Esc for its request only, and once the file is used up every
// request is cancelled. Standard input is left to the program.
TEST_F(Console, InputFileAnswersTextsAndFiles) {
    std::ofstream(dir_ / "answers.txt") << "5\n\n^C\n7\n2,3\n";
    std::ofstream(dir_ / "ask.lsp") << "(setq p (getpoint \"P: \"))\n";
    Outcome r = run({"--input", "answers.txt", "-e", "(getint \"A: \")", "-e", "(getint \"B: \")", "-e",
                     "(getint \"C: \")", "-e", "(getint \"D: \")", "ask.lsp", "-e", "p", "-e", "(getint \"E: \")"});
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char* want : {"A: 5\n\n5\n", "B: \n\nnil\n", "C: ^C\n", "D: 7\n\n7\n", "P: 2,3\n",
                             "(2.0 3.0 0.0)"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    const size_t cancelled = r.out.find("函数被取消");
    EXPECT_LT(cancelled, r.out.find("D: 7")) << r.out;
    EXPECT_NE(r.out.find("函数被取消", r.out.find("(2.0 3.0 0.0)")), std::string::npos) << r.out;

    // The answers reach a program read from standard input too.
    std::ofstream(dir_ / "one.txt") << "9\n";
    Outcome dash = run({"--input", "one.txt", "-"}, "(princ (getint))\n");
    EXPECT_EQ(dash.status, 0) << dash.out;
    EXPECT_NE(dash.out.find("9"), std::string::npos) << dash.out;

    Outcome missing = run({"--input", "no-such-file.txt", "-e", "1"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no-such-file.txt"), std::string::npos) << missing.err;
}

// Lines end where they should: the shell's prompt and an error line never
// continue a line the program left open.
TEST_F(Console, OutputLinesEndBeforeTheShellPromptAndErrorLines) {
    std::ofstream(dir_ / "hi.lsp") << "(princ \"hi\")\n";
    EXPECT_EQ(run({"hi.lsp"}).out, "hi\n");
    EXPECT_EQ(run({}, "(princ \"piped\")\n").out.back(), '\n');

    for (const char* input : {"(defun c:x () (princ \"abc\") (car 5))\nx\n",
                              "(defun c:x () (princ \"abc\") (setq c:x nil))\nx\nx\n",
                              "(defun c:x () (princ \"abc\") (setq c:x 5))\nx\nx\n",
                              "(princ \"abc\")\n(car 5)\n"}) {
        const std::string out = run({}, input).out;
        EXPECT_EQ(out.find("abc; "), std::string::npos) << input << out;
        EXPECT_NE(out.find("\n; 错误: "), std::string::npos) << input << out;
    }
}

// A process of the console run directly (not through a shell), optionally
// on a pseudo-terminal, so that signals reach it and its waits can be seen.
class Child {
public:
    Child(const std::string& ravn, const fs::path& dir, const std::vector<std::string>& args, bool terminal) {
        int slave = -1;
        if (terminal) {
            master_ = posix_openpt(O_RDWR | O_NOCTTY);
            if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
            slave = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        }
        pid_ = fork();
        if (pid_ == 0) {
            if (terminal) {
                setsid();
                ::close(master_);
                ::ioctl(slave, TIOCSCTTY, 0);
                dup2(slave, 0);
                dup2(slave, 1);
                dup2(slave, 2);
            } else {
                const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(out, 1);
                dup2(out, 2);
            }
            if (chdir(dir.c_str()) != 0) _exit(127);
            setenv("HOME", dir.c_str(), 1);  // the history file stays in the scratch folder
            setenv("TERM", "dumb", 1);
            std::vector<char*> argv{const_cast<char*>(ravn.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ravn.c_str(), argv.data());
            _exit(127);
        }
        if (slave >= 0) ::close(slave);
    }
    ~Child() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    // Collects terminal output until it holds `text` (false after 10 s).
    bool waitFor(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (out_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[4096];
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n <= 0) return false;
                out_.append(buf, size_t(n));
            }
        }
        return true;
    }
    void type(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

    // Waits until one of the console's threads sleeps in `syscall` (the
    // kernel's number of it, as /proc shows) for several samples in a row:
    // a wait, not one of the brief calls of the start-up.
    bool waitInSyscall(long syscall) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int seen = 0;
        while (std::chrono::steady_clock::now() < until && seen < 5) {
            bool waiting = false;
            std::error_code ec;
            for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
                long n = -1;
                std::ifstream(task.path() / "syscall") >> n;
                std::string stat;
                std::getline(std::ifstream(task.path() / "stat"), stat);
                const size_t paren = stat.rfind(')');
                waiting = waiting || (n == syscall && paren != std::string::npos && stat.compare(paren, 4, ") S ") == 0);
            }
            seen = waiting ? seen + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return seen >= 5;
    }
    void interrupt() { ::kill(pid_, SIGINT); }

    // The exit status once the process ends (-1 when it is still running
    // after 10 s, or died by a signal).
    int finish() {
        for (int i = 0; i < 1000 && status_ < 0; ++i) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_ >= 1000 ? -1 : status_;
    }
    const std::string& output() const { return out_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    std::string out_;
};

#if defined(__x86_64__)
constexpr long kSysRead = 0, kSysOpenat = 257, kSysPpoll = 271;
#elif defined(__aarch64__)
constexpr long kSysRead = 63, kSysOpenat = 56, kSysPpoll = 73;
#endif

#if defined(__x86_64__) || defined(__aarch64__)
// Ctrl-C at the prompt drops what was typed and gives a fresh prompt at
// once; Ctrl-C while the program waits for a typed line cancels the request.
// Neither swallows the next key.
TEST_F(Console, CtrlCAtThePromptAndAtAnInputRequest) {
    Child c(ravn_, dir_, {}, true);
    ASSERT_TRUE(c.waitFor("Ctrl-D")) << c.output();
    c.type("(+ 1");
    ASSERT_TRUE(c.waitFor("(+ 1")) << c.output();
    ASSERT_TRUE(c.waitInSyscall(kSysPpoll));
    c.interrupt();
    ASSERT_TRUE(c.waitFor("^C")) << c.output();
    c.type("(+ 2 3)\r");
    ASSERT_TRUE(c.waitFor("\n5")) << c.output();

    c.type("(progn (princ \"ready\") (read-line))\r");
    ASSERT_TRUE(c.waitFor("ready")) << c.output();
    ASSERT_TRUE(c.waitInSyscall(kSysPpoll));
    c.interrupt();
    ASSERT_TRUE(c.waitFor("函数被取消")) << c.output();
    c.type("(* 6 7)\r");
    ASSERT_TRUE(c.waitFor("\n42")) << c.output();
    EXPECT_EQ(c.output().find("未知命令"), std::string::npos) << c.output();
    c.type("quit\r");
    EXPECT_EQ(c.finish(), 0) << c.output();
}

// One Ctrl-C ends a wait for a pipe: for a writer to appear, and for the
// data of a writer that sends nothing.
TEST_F(Console, CtrlCInterruptsAWaitForAPipe) {
    ASSERT_EQ(mkfifo((dir_ / "pipe.lsp").c_str(), 0600), 0);
    struct Case {
        std::string text;
        bool writer;  // a writer holds the pipe open: the wait is for data
    } cases[] = {
        {"(load \"pipe.lsp\")", false},
        {"(load \"pipe.lsp\" \"on failure\")", false},
        {"(open \"pipe.lsp\" \"r\")", false},
        {"(load \"pipe.lsp\")", true},
        {"(read-line (open \"pipe.lsp\" \"r\"))", true},
    };
    for (const Case& k : cases) {
        Child c(ravn_, dir_, {"-e", k.text}, false);
        int writer = -1;
        if (k.writer) {
            // the console opens the pipe for reading; this end then opens at once
            for (int i = 0; i < 1000 && writer < 0; ++i) {
                writer = ::open((dir_ / "pipe.lsp").c_str(), O_WRONLY | O_NONBLOCK);
                if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_GE(writer, 0) << k.text;
        }
        ASSERT_TRUE(c.waitInSyscall(k.writer ? kSysRead : kSysOpenat)) << k.text;
        c.interrupt();
        EXPECT_EQ(c.finish(), 1) << k.text;
        EXPECT_NE(slurp(dir_ / "stdout").find("函数被取消"), std::string::npos) << k.text << ": " << slurp(dir_ / "stdout");
        if (writer >= 0) ::close(writer);
    }
}
#endif


// A drawing named on the command line opens as the current one before the
// programs after it run; --save writes the current drawing at the end; a
// drawing that does not open stops the run before anything could change or
// overwrite it.
TEST_F(Console, DrawingArgumentsAndSave) {
    std::ofstream(dir_ / "plan.dxf")
        << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$CLAYER\n8\nWALLS\n0\nENDSEC\n"
           "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWALLS\n70\n0\n62\n3\n0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWALLS\n10\n0\n20\n0\n30\n0\n11\n4\n21\n5\n31\n0\n0\nENDSEC\n0\nEOF\n";
    Outcome r = run({"plan.dxf", "-e", "(list (getvar \"DWGNAME\") (getvar \"CLAYER\") (getvar \"DBMOD\"))",
                     "--save", "out.dxf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(\"plan.dxf\" \"WALLS\" 0)"), std::string::npos) << r.out;
    const std::string saved = slurp(dir_ / "out.dxf");
    EXPECT_NE(saved.find("AC1027"), std::string::npos);
    EXPECT_NE(saved.find("WALLS"), std::string::npos);
    EXPECT_NE(saved.find("LINE"), std::string::npos);

    std::ofstream(dir_ / "bad.dxf") << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n";
    Outcome bad = run({"bad.dxf", "-e", "(princ \"ran\")", "--save", "bad_out.dxf"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.dxf, line 8"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out.find("ran"), std::string::npos) << bad.out;
    EXPECT_FALSE(fs::exists(dir_ / "bad_out.dxf"));

    // Without a drawing argument the console starts on a new drawing.
    EXPECT_NE(run({"-e", "(getvar \"DWGNAME\")"}).out.find("\"Drawing1.dwg\""), std::string::npos);

    // Each drawing argument adds a document with a namespace of its own;
    // --save writes the one current at the end.
    Outcome two = run({"plan.dxf", "-e", "(setq mine 1)", "out.dxf", "-e", "(list (getvar \"DWGNAME\") mine)", "-i",
                       "--save", "last.dxf"},
                      "DOCLIST\nDOCSWITCH plan.dxf\n(list (getvar \"DWGNAME\") mine)\n");
    EXPECT_EQ(two.status, 0) << two.err;
    const auto at = [&](const std::string& what, size_t from = 0) { return two.out.find(what, from); };
    const size_t other = at("(\"out.dxf\" nil)");
    const size_t listed = at("  1  Drawing1.dwg\n  2  plan.dxf\n* 3  out.dxf", other);
    EXPECT_NE(at("(\"plan.dxf\" 1)", listed), std::string::npos) << two.out;
    EXPECT_TRUE(fs::exists(dir_ / "last.dxf"));
}

// The file commands take their file name from the rest of the line or the
// next line; NEW and OPEN add a document (a failed open none: the drawing
// before stays current); QSAVE keeps the file's name.
TEST_F(Console, FileCommands) {
    Outcome r = run({}, "SAVEAS first\n(getvar \"DWGNAME\")\n"
                        "NEW (getvar \"DWGNAME\")\n"
                        "OPEN\nfirst.dxf\n(list (getvar \"DWGNAME\") (getvar \"DBMOD\"))\n"
                        "OPEN missing.dxf\n(getvar \"DWGNAME\")\n"
                        "QSAVE\nsave second.dxf\n(getvar \"DWGNAME\")\n");
    EXPECT_EQ(r.status, 1) << r.out;   // the failed OPEN
    const auto at = [&](const std::string& what, size_t from = 0) { return r.out.find(what, from); };
    const size_t saved = at("\"first.dxf\"");
    const size_t renewed = at("\"Drawing2.dwg\"", saved);
    const size_t opened = at("(\"first.dxf\" 0)", renewed);
    const size_t failed = at("missing.dxf", opened);
    const size_t kept = at("\"first.dxf\"", failed);
    const size_t second = at("\"second.dxf\"", kept);
    EXPECT_NE(second, std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir_ / "first.dxf"));
    EXPECT_TRUE(fs::exists(dir_ / "second.dxf"));
}

// Commands typed at the console: LINE with its points and Enter draws
// lines; a bad point cancels a command fed by piped lines (a script); a
// command a LISP program left waiting takes the lines typed next.
TEST_F(Console, TypedCommandsDrawAndContinueWhatLispLeftActive) {
    Outcome r = run({}, "LINE\n0,0\n10,0\n10,10\n\n"
                        "(command \"_.CIRCLE\" '(5 5))\n3\n"
                        "(mapcar '(lambda (e) (cdr (assoc 0 (entget e)))) (list (entnext) (entnext (entnext)) (entlast)))\n"
                        "(cdr (assoc 40 (entget (entlast))))\n"
                        "CIRCLE 1,1 2 (getvar \"CMDACTIVE\")\n"
                        "LINE\n0,0\nnowhere\n(getvar \"CMDACTIVE\")\n");
    EXPECT_EQ(r.status, 1) << r.out;   // the cancelled LINE
    EXPECT_NE(r.out.find("(\"LINE\" \"LINE\" \"CIRCLE\")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n3.0\n"), std::string::npos) << r.out;
    // type-ahead words answer the prompts; LISP text after them runs as LISP
    EXPECT_NE(r.out.find("Specify radius of circle or [Diameter]: 2\n\n0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Invalid point.\n*Cancel*\n\n0\n"), std::string::npos) << r.out;
}

}  // namespace
