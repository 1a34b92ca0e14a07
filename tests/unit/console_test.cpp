// The console build/ravn run as a program: what reaches standard output and
// the exit status for -e, files, non-terminal input and its errors.
#include "jdhostboot.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
    Outcome run(const std::vector<std::string>& args, const std::string& input = "",
            const std::string& program = "") {
        std::ofstream(dir_ / "stdin") << input;
        std::string cmd = "cd " + quote(dir_.string()) + " && env -u LANG -u LC_ALL -u LC_CTYPE " +
                          quote(program.empty() ? ravn_ : program);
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

TEST_F(Console, WrongArguments) {
    EXPECT_EQ(run({"--bogus"}).status, 2);
    EXPECT_EQ(run({"-e"}).status, 2);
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

}  // namespace
