// Compiled modules: the file's framing, modules the verifier must refuse
// (crafted code, every truncation and altered bytes of a real module), and
// LOAD's handling of module files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "jdedit.h"
#include "jdhost.h"
#include "znfas.h"
#include "znfasops.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlspparser.h"

namespace {

namespace fs = std::filesystem;

// Owns one document environment for a test, initialised with no argument and given back through
// Release, not delete, when the holder goes out of scope.
struct EnvHolder {
    ZnLspDocEnv* env = new ZnLspDocEnv();
    EnvHolder() { env->InitEnv(nullptr); }
    ~EnvHolder() { env->Release(); }
};

// Reads every form of the text and compiles them into module bytes. A read error or a refusal
// fails the calling test, with the refusal text streamed after it, and the bytes are still
// returned. The forms are freed once compiled.
std::string compileText(ZnLspEnv& env, const char* text) {
    ZnLspNodePtrArray* forms = nullptr;
    EXPECT_EQ(0, znReadAllForms(env, text, std::strlen(text), forms));
    std::string bytes, refused;
    EXPECT_TRUE(znFasCompileForms(env, forms, bytes, refused)) << refused;
    ZnLspNodePtrArray::FreeNodesArray(forms);
    return bytes;
}

// Loads and runs a module's top-level code: the printed value, or why it
// was refused.
std::string run(ZnLspEnv& env, const std::string& bytes) {
    // The refusal reason is kept so that tests can match results by prefix: "refused: ...",
    // "error: ..." or a printed value.
    std::string why;
    CFasData* data = znFasLoadModule(bytes, env, why);
    if (!data) return "refused: " + why;
    // Entry 0 is the module's top-level code. The function node is made from data before the test
    // drops its own reference with Release, and execution then goes through top.fasData().
    ZnLspFasFunctionNode top(data, 0);
    data->Release();
    ZnLspStackScope scope;
    ZnLspErrorObjectNode err;
    ZnLspArgument none;
    // Runs the top-level entry with no arguments; a null value means the run failed and err holds
    // the message.
    ZnLspNodeRef v(Fas_Jet_Execute_fun(top.fasData(), 0, none, env, err));
    if (!v) return "error: " + err.messageText().toUtf8();
    // valueToString(true) gives the printed form, so a string result comes back quoted, as the
    // checks on "\"hidden text\"" expect.
    return v->valueToString(true).bytes();
}

TEST(FasFile, FramingAndEnciphering) {
    EnvHolder h;
    const std::string bytes = compileText(*h.env, "(setq secret-name \"hidden text\")");
    // The first 33 bytes must be the framing line, carriage returns and line feeds included.
    ASSERT_EQ(0u, bytes.compare(0, 33, "\r\nFAS4-FILE ; Do not change it!\r\n"));
    // The last 10 bytes are a fixed trailer.
    EXPECT_EQ("$;A11/2/08", bytes.substr(bytes.size() - 10));
    EXPECT_EQ(std::string::npos, bytes.find("hidden text"));   // enciphered
    // Compiling the same source twice must give byte-identical files, so the enciphered output
    // cannot depend on anything random.
    EXPECT_EQ(bytes, compileText(*h.env, "(setq secret-name \"hidden text\")"));   // same source, same file
    EXPECT_EQ("\"hidden text\"", run(*h.env, bytes));

    // Written plain: N zero key bytes, and the text shows.
    FasStreams streams;
    std::string why;
    // Splits the enciphered file back into its streams, then writes them again with plain set to
    // true.
    ASSERT_TRUE(znFasReadFile(bytes, streams, why)) << why;
    const std::string plain = znFasWriteFile(streams, true);
    EXPECT_NE(std::string::npos, plain.find("hidden text"));
    // Offset size-26 with length 16 covers the 16 bytes that end exactly where the 10-byte trailer
    // begins.
    EXPECT_EQ(std::string(16, '\0'), plain.substr(plain.size() - 26, 16));
    EXPECT_EQ("\"hidden text\"", run(*h.env, plain));
}

// Forms the compiler cannot take are refused, named by their printed form.
TEST(FasCompiler, RefusesWhatItCannotCompile) {
    EnvHolder h;
    // Like compileText, but the compiler must refuse the forms; returns the refusal text.
    auto refusal = [&h](const std::string& text) {
        ZnLspNodePtrArray* forms = nullptr;
        EXPECT_EQ(0, znReadAllForms(*h.env, text.data(), text.size(), forms));
        std::string bytes, refused;
        EXPECT_FALSE(znFasCompileForms(*h.env, forms, bytes, refused));
        ZnLspNodePtrArray::FreeNodesArray(forms);
        return refused;
    };
    std::string nested;
    // 2100 nested PROGN forms, deep enough that the compiler refuses them.
    for (int i = 0; i < 2100; ++i) nested += "(progn ";
    nested += std::string(2100, ')');
    // The refusal starts with the printed form of the outermost form.
    EXPECT_EQ(0u, refusal(nested).rfind("(PROGN (PROGN", 0));
    // The refusal is bounded at 203 bytes, so a huge form is named only by a shortened print.
    EXPECT_LE(refusal(nested).size(), 203u);
    std::string wide = "(setq many (list";
    // The loop runs kFasMaxNodes+1 times, so the list gets one more string than the node bound
    // allows.
    for (int i = 0; i <= kFasMaxNodes; ++i) wide += " \"s\"";
    wide += "))";
    EXPECT_EQ(0u, refusal(wide).rfind("(LIST \"s\" \"s\"", 0));
}

// Declared ahead so that the interpreter tests above their definitions can craft modules.
std::string craft(const std::string& code, const std::vector<std::string>& nodes, int slots = 0,
                  const std::vector<std::string>& more = {});
std::string bytesOf(std::initializer_list<int> b);
extern const std::string kSymbolX;

// Every loop of compiled code, and its recursion, polls the user break.
TEST(FasInterpreter, UserBreakEndsEveryLoop) {
    EnvHolder h;
    const char* loops[] = {
        "(while t)",
        "(repeat 1000000000 nil)",
        "(setq l '(1 2 3)) (while t (foreach x l x))",
        "(defun spin (n) (spin (1+ n))) (spin 0)",
    };
    // Each loop would never end by itself; only the break requested below can end it.
    for (const char* text : loops) {
        const std::string bytes = compileText(*h.env, text);
        // Polls until no break is pending, so each case starts with exactly the one break
        // requested on the next line.
        while (jdedUsrBrk()) {}
        jdhostRequestUserBreak();
        // Every loop kind must end with the same cancellation error, which proves it polled the
        // break.
        EXPECT_EQ("error: 函数被取消", run(*h.env, bytes)) << text;
    }
}

// A crafted loop whose FOREACH step has no list to walk still polls: the
// pending break ends it.
TEST(FasInterpreter, CraftedLoopStillPolls) {
    EnvHolder h;
    const std::string code = bytesOf({FAS_NIL, FAS_JTRUE, 13, 0, 0, 0, FAS_FENEXT, 0, 0, 0, 0, 0, 0, 0,
                                      FAS_JMP, 0xF3, 0xFF, 0xFF, 0xFF, FAS_NIL});
    while (jdedUsrBrk()) {}
    jdhostRequestUserBreak();
    // One loop slot is given, and symbol X is node 0, so the verifier accepts the code and only
    // the pending break can end it.
    EXPECT_EQ("error: 函数被取消", run(*h.env, craft(code, {kSymbolX}, 1)));
}

// A plain module of one top-level entry with the given code and nodes
// (each node record written as given), and optional further entries.
std::string craft(const std::string& code, const std::vector<std::string>& nodes, int slots,
                  const std::vector<std::string>& more) {
    // Builds the plain streams directly: the code stream starts with the version byte and a 0xFFFF
    // marker for no source name.
    FasStreams s;
    fasPut8(s.code, kFasCodeVersion);
    fasPut16(s.code, 0xFFFF);   // no source name
    // Each entry record is the code length, two 16-bit zero fields, the loop slot count, a 0xFFFF
    // field, the code itself and a zero count of source sites.
    auto entry = [&s](const std::string& c, int loopSlots) {
        fasPut32(s.code, uint32_t(c.size()));
        fasPut16(s.code, 0);
        fasPut16(s.code, 0);
        fasPut8(s.code, unsigned(loopSlots));
        fasPut16(s.code, 0xFFFF);
        s.code += c;
        fasPut32(s.code, 0);    // no source sites
    };
    // Only the top-level entry gets loop slots; every further entry gets zero.
    entry(code, slots);
    for (const std::string& c : more) entry(c, 0);
    // Node records go into the data stream exactly as given, so malformed records reach the loader
    // unchanged.
    for (const std::string& n : nodes) s.data += n;
    s.entryCount = uint32_t(1 + more.size());
    s.nodeCount = uint32_t(nodes.size());
    // Written plain, as in the framing test, so the crafted bytes are not enciphered.
    return znFasWriteFile(s, true);
}

// Keeps only the low byte of each value, so -1 and 0xFF both give the byte 0xFF.
std::string bytesOf(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += char(v & 0xFF);
    return s;
}

// A symbol node named X, used by cases that need a symbol at node 0.
const std::string kSymbolX = bytesOf({FAS_TAG_SYMBOL, 1, 0, 0, 0, 'X'});
// A short integer node of value 5; the "one constant" case prints it as 5.
const std::string kInt5 = bytesOf({FAS_TAG_SHORT, 5, 0});

TEST(FasVerifier, CraftedCode) {
    struct Case {
        const char* what;
        std::string code;
        std::vector<std::string> nodes;
        int slots;
        const char* result;   // the value, or the start of "refused: ..."
    };
    const Case cases[] = {
        {"one constant", bytesOf({FAS_CONST, 0, 0}), {kInt5}, 0, "5"},
        {"empty code", "", {}, 0, "refused: code does not end"},
        {"two values left", bytesOf({FAS_NIL, FAS_NIL}), {}, 0, "refused: code does not end"},
        {"stack underflow", bytesOf({FAS_POP, FAS_NIL}), {}, 0, "refused: stack below"},
        {"call without its arguments", bytesOf({FAS_CALLSYM, 0, 0, 3, 0}), {kSymbolX}, 0, "refused: stack below"},
        {"unknown opcode", bytesOf({0x6B}), {}, 0, "refused: unknown opcode"},
        {"opcode without handler", bytesOf({0x00}), {}, 0, "refused: unknown opcode"},
        {"operand cut short", bytesOf({FAS_CONST, 0}), {kInt5}, 0, "refused: instruction cut short"},
        {"node index past the nodes", bytesOf({FAS_CONST, 1, 0}), {kInt5}, 0, "refused: bad node operand"},
        {"negative node index", bytesOf({FAS_CONST, 0xFF, 0xFF}), {kInt5}, 0, "refused: bad node operand"},
        {"variable that is no symbol", bytesOf({FAS_GETVAR, 0, 0}), {kInt5}, 0, "refused: bad symbol operand"},
        {"jump past the end", bytesOf({FAS_NIL, FAS_JMP, 9, 0, 0, 0}), {}, 0, "refused: jump outside"},
        {"jump into an operand", bytesOf({FAS_JMP, 0xFD, 0xFF, 0xFF, 0xFF, FAS_NIL}), {}, 0,
         "refused: jump outside"},
        {"loop without a poll", bytesOf({FAS_NIL, FAS_JMP, 0xFB, 0xFF, 0xFF, 0xFF}), {}, 0,
         "refused: loop that never polls"},
        {"polled loop with growing stack",
         bytesOf({FAS_BREAK, FAS_NIL, FAS_JMP, 0xF9, 0xFF, 0xFF, 0xFF}), {}, 0, "refused: stack depths differ"},
        {"paths meeting at different depths",
         bytesOf({FAS_NIL, FAS_JNIL, 1, 0, 0, 0, FAS_NIL, FAS_NIL}), {}, 0, "refused: stack depths differ"},
        {"FOREACH end without its start", bytesOf({FAS_NIL, FAS_FEEND, 0}), {}, 1, "refused: FOREACH end"},
        {"loop slot past the slots", bytesOf({FAS_CONST, 0, 0, FAS_RPTINIT, 1, FAS_NIL}), {kInt5}, 1,
         "refused: bad loop slot"},
        {"function entry past the entries", bytesOf({FAS_FUNCTION, 1, 0}), {}, 0, "refused: bad function entry"},
        {"special form that is none", bytesOf({FAS_SPECIAL, 0, 0, 1, 0}), {kSymbolX, kInt5}, 0,
         "refused: not a special form"},
        {"list count past the data", bytesOf({FAS_NIL}), {bytesOf({FAS_TAG_LIST, 0xFF, 0xFF, 0xFF, 0x7F})}, 0,
         "refused: list count"},
        {"misplaced dot", bytesOf({FAS_NIL}),
         {bytesOf({FAS_TAG_LIST, 2, 0, 0, 0, FAS_TAG_DOT, FAS_TAG_SHORT, 1, 0})}, 0, "refused: misplaced dot"},
        {"unknown node tag", bytesOf({FAS_NIL}), {bytesOf({42})}, 0, "refused: unknown node tag"},
    };
    EnvHolder h;
    // Each case becomes a one-entry module; rfind(result, 0) == 0 checks that the outcome starts
    // with the expected text.
    for (const Case& c : cases) {
        const std::string got = run(*h.env, craft(c.code, c.nodes, c.slots));
        EXPECT_EQ(0u, got.rfind(c.result, 0)) << c.what << ": " << got;
    }

    // The stack may not grow past its bound.
    std::string deep(kFasMaxStack + 1, char(FAS_NIL));
    deep += bytesOf({FAS_LIST, 0xFF, 0xFF, FAS_LIST, 2, 0});
    // The kFasMaxStack+1 pushes go one past the bound, and the verifier must refuse the module by
    // depth.
    EXPECT_EQ(0u, run(*h.env, craft(deep, {})).rfind("refused: stack too deep", 0));
}

// A module of a few functions and loops, damaged every way a file can be
// cut or altered: refused or still verified, never a crash.
TEST(FasVerifier, EveryTruncationAndAlteredByte) {
    EnvHolder h;
    const std::string good = compileText(*h.env,
                                         "(defun f (a / b) (setq b (* a 2)) (foreach e '(1 (2 . 3)) (setq b (list b e))) b)"
                                         "(repeat 2 (while nil)) (cond ((f 1) 'x) (t 'y))");
    // (f 1) is non-nil, so COND yields 'x, printed upper-case.
    EXPECT_EQ("X", run(*h.env, good));
    // Every strict prefix, from empty up to one byte short, must be refused.
    for (size_t n = 0; n < good.size(); ++n) {
        std::string why;
        CFasData* data = znFasLoadModule(good.substr(0, n), *h.env, why);
        EXPECT_EQ(nullptr, data) << "cut at " << n;
        // A module that wrongly loads is still released, so the loop records the failure without
        // leaking.
        if (data) data->Release();
    }
    // Altered bytes of the plain form reach the code and data directly.
    FasStreams streams;
    std::string why;
    // The plain form is used so that altered bytes are not scrambled by deciphering before they
    // reach the code and data.
    ASSERT_TRUE(znFasReadFile(good, streams, why));
    const std::string plain = znFasWriteFile(streams, true);
    size_t refused = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        // Each byte is altered twice: +1 and +0x80, which flips the top bit with wraparound.
        for (int delta : {1, 0x80}) {
            std::string bad = plain;
            bad[i] = char(bad[i] + delta);
            CFasData* data = znFasLoadModule(bad, *h.env, why);
            // Either outcome is allowed here, as long as loading does not crash; a loaded module
            // is released.
            if (data) data->Release();
            else ++refused;
        }
    }
    // There are 2 × size attempts, so more than size refusals means more than half of the altered
    // files were refused.
    EXPECT_GT(refused, plain.size());
}

// --- LOAD of module files -----------------------------------------------------------------------

class FasLoading : public ::testing::Test {
protected:
    // A per-process temporary directory, emptied and then created, becomes the support path that
    // LOAD searches. Printed output is collected in out.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ravn-fas-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        savedSupport = jdhostSupportPath();
        jdhostSetSupportPath(JdString::fromUtf8(dir.string().c_str()).str());
        jdhostSetOutputSink([this](const char* text, size_t n) { out.append(text, n); });
    }
    // Undoes SetUp in reverse: output sink first, then the saved support path, then the directory.
    void TearDown() override {
        jdhostResetOutputSink();
        jdhostSetSupportPath(savedSupport);
        fs::remove_all(dir);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // Evaluates text as typed: the error message if evaluation failed, otherwise the printed
    // value.
    std::string eval(const char* text) {
        ZnLspStackScope scope;
        ZnLspErrorObjectNode err;
        ZnLspNodeRef v(ZnLspEngine::EvaluateText(ZnLspString(text), *h.env, err));
        if (!err.IsOk()) return "error: " + err.messageText().toUtf8();
        return v->valueToString(true).bytes();
    }

    // Built before SetUp runs, so eval always has an initialised environment.
    EnvHolder h;
    fs::path dir;
    std::wstring savedSupport;
    std::string out;
};

TEST_F(FasLoading, SearchOrderAndDamagedFiles) {
    write("prog.lsp", "(setq kind 'source)");
    write("prog.src", "(setq kind 'compiled)");
    // Compiles prog.src into prog.fas; vlisp-compile answers T on success.
    EXPECT_EQ("T", eval(("(vlisp-compile 'lsa \"prog.src\" \"" + (dir / "prog.fas").string() + "\")").c_str()));
    EXPECT_EQ("COMPILED", eval("(load \"prog\")"));   // .fas before .lsp
    write("prog.vlx", "not a bundle, only some text");
    // A .vlx file is tried before the .fas, and its bad format is the load's error.
    EXPECT_EQ("error: VLX文件格式错误", eval("(load \"prog\")"));   // .vlx before .fas
    // Removed so that the following loads reach the .fas again.
    fs::remove(dir / "prog.vlx");

    // Damaged: the fault line, then LOAD's failure; the on-failure value
    // answers it like any failed load.
    std::string bytes;
    {
        std::ifstream in(dir / "prog.fas", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Keeps only the first half of the module, which the loader must take for a damaged file.
    write("prog.fas", bytes.substr(0, bytes.size() / 2));
    // Cleared so that the search for the fault line sees only this load's output.
    out.clear();
    EXPECT_EQ("error: LOAD 失败: prog", eval("(load \"prog\")"));
    EXPECT_NE(std::string::npos, out.find("*********ERRROR:FAS 文件已损坏或不是本系统编译的: prog.fas"));
    // With an on-failure value, LOAD returns 7 instead of failing.
    EXPECT_EQ("7", eval("(load \"prog.fas\" 7)"));
    // Errors of a module name the line of the source that failed, as the
    // source's own errors do.
    // The second fails in a call that the loader runs as one instruction
    // together with its argument pushes and the test after it.
    struct {
        const char* text;
        const char* message;
        // The source line the error must be reported at, counting from 1.
        int line;
    } const failing[] = {
        {"(defun f (v)\n  (list 1\n        (car v)))\n(f 5)\n", "参数类型错误: consp 5", 3},
        {"(defun g (l / s)\n  (setq s 0)\n  (while l\n    (if (< (car l) 0) (setq s (1+ s)))\n"
         "    (setq l (cdr l)))\n  s)\n(g '(1 a))\n",
         "用于比较的参数类型不正确: A 0", 3},
    };
    // Each source is compiled, then loaded through EvaluateText directly, because eval() drops the
    // location text that err's whereText gives.
    for (const auto& c : failing) {
        SCOPED_TRACE(c.text);
        write("lines.src", c.text);
        EXPECT_EQ("T", eval(("(vlisp-compile 'st \"lines.src\" \"" + (dir / "lines.fas").string() + "\")").c_str()));
        ZnLspStackScope scope;
        ZnLspErrorObjectNode err;
        ZnLspNodeRef v(ZnLspEngine::EvaluateText(ZnLspString("(load \"lines.fas\")"), *h.env, err));
        EXPECT_EQ(c.message, err.messageText().toUtf8());
        // The location names the .src file that was compiled, not the .fas, and the failing line.
        EXPECT_EQ("; 位置: " + (dir / "lines.src").string() + " 第 " + std::to_string(c.line) + " 行",
                  err.whereText().toUtf8());
    }
    // A .fas file holding plain text is not a module: LOAD fails, but without the damaged-module
    // fault line.
    write("other.fas", "(setq kind 'text)");   // not a module: no fault line
    out.clear();
    EXPECT_EQ("error: LOAD 失败: other.fas", eval("(load \"other.fas\")"));
    EXPECT_EQ(std::string::npos, out.find("ERRROR"));
}

}  // namespace
