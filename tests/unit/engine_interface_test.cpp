// The engine interface driven as the host drives it: every slot's success
// and refusal statuses, and an external application defined in this
// program that serves calls, reads arguments, returns values of every kind
// and calls LISP back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jdads.h"
#include "jdapdoc.h"
#include "jdextapp.h"
#include "jdhost.h"
#include "znlspdocenv.h"
#include "znlspexporteng.h"
#include "znlspmem.h"
#include "znlspobject.h"

namespace {

// Set in SetUp to the exported engine singleton. The handlers and dispatch below take no engine
// argument, so they reach the engine only through this pointer.
CZnLispEngine* g_eng = nullptr;

// --- The test application -------------------------------------------------------------

int dispatch(int request);
// The record opened by every definition frame in this file, with a null appId and dispatch as its
// fallback. TearDown removes it after each test. Another record spelled "TESTAPP" is refused while
// this one is registered, so the test expects names to clash regardless of case.
JdExtApp g_testApp = {L"testapp", nullptr, &dispatch};

// Function codes passed to defineFunction. kByDispatch is the only code defined without a handler,
// so calls to it land in dispatch with that code as the request.
enum Code : int { kEcho, kAdd, kRet, kCall, kFail, kCmd, kByDispatch, kNested, kClose };

// Chooses the branch of ret. A kind matching no branch stores no result, and the test expects that
// call to print nil.
std::string g_retKind;               // what kRet returns
// Filled by add up to and including the first argument that is not a short.
std::vector<int> g_argTypes;         // argument types seen by the last call
// Stays -1 until add runs to the end, so a refused add leaves the previous value in place.
int g_codeSeen = -1;
// Never reset between tests, so tests compare it with a count taken beforehand, not with a fixed
// number.
int g_defineRequests = 0;

// Hands the whole argument chain back as the result. The test expects the engine to refuse a
// symbol or a function among the arguments.
int echo() { return g_eng->retVal(g_eng->getArgs()); }

int add() {
    int sum = 0;
    g_argTypes.clear();
    for (const resbuf* rb = g_eng->getArgs(); rb; rb = rb->rbnext) {
        g_argTypes.push_back(rb->restype);
        // Returning JdError before any result is stored is what the engine shows as the request
        // error. For (test-add 1 "x") the types recorded are short, string.
        if (rb->restype != JdRtShort) return JdError;
        sum += rb->resval.rint;
    }
    // Read while serving, this gives the code the name was defined with. Outside a call the same
    // slot returns JdError.
    g_codeSeen = g_eng->getFunctionCode();
    return g_eng->retInt(sum);
}

int ret() {
    // Passed to retName for both the entity name kind and the selection set kind. The test pins
    // the printed form of each.
    const long name[2] = {0x51, 0};
    const std::string& k = g_retKind;
    if (k == "list") {
        // Builds the nested list (1 ("a" . 2.0)). The handler owns the chain it built, so it
        // releases it whatever retList returns.
        resbuf* chain = jdutBuildList(JdRtShort, 1, JdRtListBegin, JdRtString, L"a", JdRtDotted, JdRtReal, 2.0,
                                      JdRtListEnd, 0);
        const int s = g_eng->retList(chain);
        jdutRelRb(chain);
        return s;
    }
    if (k == "val") {
        // Builds the dotted pair (1 . 2). Its open list is never closed by a list end, and retVal
        // is expected to print it as a pair.
        resbuf* chain = jdutBuildList(JdRtListBegin, JdRtShort, 1, JdRtShort, 2, JdRtDotted, 0);
        const int s = g_eng->retVal(chain);
        jdutRelRb(chain);
        return s;
    }
    if (k == "point") return g_eng->retPoint(1, 2, 3);
    if (k == "str") return g_eng->retStr(L"文字");
    if (k == "ename") return g_eng->retName(name, JdRtEntName);
    if (k == "pickset") return g_eng->retName(name, JdRtPickSet);
    if (k == "int") return g_eng->retInt(-70000);
    if (k == "real") return g_eng->retReal(0.5);
    if (k == "t") return g_eng->retT();
    if (k == "nil") return g_eng->retNil();
    if (k == "void") return g_eng->retVoid();
    // Storing a second result replaces the first, so (test-ret) prints 2 for this kind.
    if (k == "twice") {
        g_eng->retInt(1);
        return g_eng->retInt(2);
    }
    return JdNormal;   // nothing stored
}

// Forwards its own arguments to invoke; the first argument names the LISP function. If invoke
// fails, returning JdError turns the LISP error into this call's error, as
// InvokeCallsLispAndErrorsCrossBack expects.
int call() {
    resbuf* result = nullptr;
    if (g_eng->invoke(g_eng->getArgs(), &result) != JdNormal) return JdError;
    const int s = g_eng->retVal(result);
    // Both the result chain from invoke and the copy handed on by retVal are this handler's to
    // release.
    jdutRelRb(result);
    return s;
}

int fail() { return JdError; }

int cmd() {
    jdutPrintf(L"cmd ran\n");
    // retVoid makes the call print nothing, so the output holds only the printf line.
    return g_eng->retVoid();
}

// Defines more while serving: the definition frame sits on the call frame.
int nested() {
    // Opens a definition frame while a call frame is still open. The test expects this to succeed
    // and the new name to be callable afterwards.
    if (g_eng->beginExternalApp(&g_testApp) != JdNormal) return JdError;
    g_eng->defineFunction(L"test-late", kAdd);
    g_eng->endExternalApp();
    return g_eng->retT();
}

// Closes the current drawing in the middle of the evaluation that calls it.
int closeCurrent() {
    // Destroys the drawing whose evaluation is running this call. The test expects the surrounding
    // progn to go on and finish in that drawing's namespace.
    jdDocManager()->destroyDocument(jdDocManager()->curDocument());
    return g_eng->retT();
}

int defineAll();

// A definition request re-registers everything and counts it. kByDispatch returns its own code, so
// (test-dispatch) prints 6. Any other request gets JdError. Names that have a handler set never
// reach here.
int dispatch(int request) {
    if (request == JdExtReqDefine) {
        ++g_defineRequests;
        return defineAll();
    }
    if (request == kByDispatch) return g_eng->retInt(g_eng->getFunctionCode());
    return JdError;
}

int defineAll() {
    // If the frame cannot open, nothing is defined and the failure status goes back to the caller.
    if (g_eng->beginExternalApp(&g_testApp) != JdNormal) return JdError;
    // Nine entries, which is the count listExternalFunctions is expected to report. The c: prefix
    // makes c:testcmd the command TESTCMD.
    const struct { const wchar_t* name; int code; JdExtFunction fn; } defs[] = {
        {L"test-echo", kEcho, &echo}, {L"test-add", kAdd, &add}, {L"test-ret", kRet, &ret},
        {L"test-call", kCall, &call}, {L"test-fail", kFail, &fail}, {L"c:testcmd", kCmd, &cmd},
        {L"test-dispatch", kByDispatch, nullptr}, {L"test-nested", kNested, &nested},
        {L"test-close", kClose, &closeCurrent},
    };
    for (const auto& d : defs) {
        // EXPECT rather than ASSERT keeps the loop going, so one refused name does not hide the
        // rest. The frame is still closed below.
        EXPECT_EQ(g_eng->defineFunction(d.name, d.code), JdNormal);
        // The handler is stored as a void pointer. DefinitionFramesAndTheirRefusals compares the
        // listed address of TEST-ADD with &add.
        if (d.fn) { EXPECT_EQ(g_eng->setFunctionCode(reinterpret_cast<void*>(d.fn), d.code), JdNormal); }
    }
    return g_eng->endExternalApp();
}

// --- Fixture ---------------------------------------------------------------------------

class EngineInterface : public ::testing::Test {
protected:
    // Every printed text goes into out through the sink. The lambda captures this, so the sink is
    // reset in TearDown before the fixture goes away.
    void SetUp() override {
        g_eng = &ZnLspExportEng::instance();
        doc = jdDocManager()->createDocument(L"Engine1.dwg");
        jdhostSetOutputSink([this](const char* text, size_t n) { out.append(text, n); });
    }
    void TearDown() override {
        g_eng->removeExternalApp(&g_testApp);
        ZnLspExportEng::shutdown();
        // Destroys the document at the last index each time, so the index stays valid as the count
        // drops to zero.
        while (jdDocManager()->documentCount() > 0)
            jdDocManager()->destroyDocument(jdDocManager()->documentAt(jdDocManager()->documentCount() - 1));
        jdhostResetOutputSink();
        jdhostResetSysVars();
    }

    // The printed result of a text, as the command line shows it.
    std::string eval(const wchar_t* text, int* status = nullptr) {
        // Cleared first so that out holds only what this evaluation prints.
        out.clear();
        resbuf* rb = nullptr;
        const int s = g_eng->evalText(text, &rb);
        // The chain form of the value is discarded; the test compares only the printed text.
        jdutRelRb(rb);
        if (status) *status = s;
        std::string r = out;
        while (!r.empty() && (r.front() == '\n')) r.erase(0, 1);
        while (!r.empty() && (r.back() == '\n')) r.pop_back();
        return r;
    }

    JdApDocument* doc = nullptr;
    std::string out;
};

// Flattens a chain to its restype codes, so a whole list shape can be checked in one comparison.
std::vector<int> types(const resbuf* rb) {
    std::vector<int> t;
    for (; rb; rb = rb->rbnext) t.push_back(rb->restype);
    return t;
}

// --- Documents, text and commands -----------------------------------------------------

TEST_F(EngineInterface, DocumentEnvironments) {
    ZnLspDocEnv* e1 = g_eng->getDocEnv(doc);
    ASSERT_NE(e1, nullptr);
    // Asking twice for the same document gives the same environment, and a null document gives
    // null.
    EXPECT_EQ(g_eng->getDocEnv(doc), e1);
    EXPECT_EQ(g_eng->getDocEnv(nullptr), nullptr);
    JdApDocument* doc2 = jdDocManager()->createDocument(L"Engine2.dwg");
    EXPECT_NE(g_eng->getDocEnv(doc2), e1);
    // createDocument makes doc2 current, so doc is made current again before the evaluations that
    // follow.
    EXPECT_EQ(g_eng->removeDocData(doc2), JdNormal);
    jdDocManager()->setCurDocument(doc);
    eval(L"(setq x 1)");
    EXPECT_EQ(eval(L"x"), "1");
    // Removing the current document's data leaves the next evaluation with a fresh namespace, so x
    // is unbound.
    EXPECT_EQ(g_eng->removeDocData(doc), JdNormal);
    EXPECT_EQ(eval(L"x"), "nil");   // a fresh namespace
}

// The document manager drives the engine: the current drawing's namespace
// follows "became current", a destroyed drawing's namespace goes with it
// (also when the drawing is closed from inside its own evaluation, which
// then finishes in it), and the namespaces stay apart.
TEST_F(EngineInterface, DocumentSwitchAndCloseFollowTheManager) {
    JdApDocManager* docs = jdDocManager();
    eval(L"(setq x 1)");
    JdApDocument* doc2 = docs->createDocument(L"Engine2.dwg");
    // The new drawing became current on creation, and its namespace does not see doc's x.
    EXPECT_EQ(eval(L"x"), "nil");
    eval(L"(setq x 2)");
    docs->setCurDocument(doc);
    EXPECT_EQ(eval(L"x"), "1");
    EXPECT_EQ(ZnLspExportEng::instance().currentDocEnv(), g_eng->getDocEnv(doc));
    docs->setCurDocument(doc2);
    EXPECT_EQ(eval(L"x"), "2");

    // Closing the current drawing: the one opened before it is current.
    docs->destroyDocument(doc2);
    // With doc2 gone, doc is current again and still holds x = 1.
    EXPECT_EQ(eval(L"x"), "1");
    EXPECT_EQ(ZnLspExportEng::instance().currentDocEnv(), g_eng->getDocEnv(doc));

    ASSERT_EQ(defineAll(), JdNormal);
    JdApDocument* doc3 = docs->createDocument(L"Engine3.dwg");
    // doc3 is current when test-close destroys it in the middle of the progn. y is set to 5 and
    // then to 6 in doc3's namespace, which goes away with doc3, so doc then reads y as nil.
    EXPECT_EQ(eval(L"(progn (setq y 5) (test-close) (setq y (1+ y)))"), "6");
    EXPECT_EQ(docs->curDocument(), doc);
    EXPECT_EQ(eval(L"(list x y)"), "(1 nil)");
    (void)doc3;
}

TEST_F(EngineInterface, EvalTextAndCheckText) {
    int status = 0;
    resbuf* rb = nullptr;
    EXPECT_EQ(g_eng->evalText(L"(+ 1 2)", &rb), JdNormal);
    ASSERT_EQ(types(rb), std::vector<int>{JdRtShort});
    EXPECT_EQ(rb->resval.rint, 3);
    jdutRelRb(rb);
    // A text holding only a comment yields a null chain with a normal status.
    EXPECT_EQ(g_eng->evalText(L"  ; nothing", &rb), JdNormal);
    EXPECT_EQ(rb, nullptr);
    EXPECT_EQ(g_eng->evalText(L"'foo", &rb), JdNormal);   // printed, but no chain form
    EXPECT_EQ(rb, nullptr);
    // The error line reaches the output, and the status comes back as JdError.
    EXPECT_EQ(eval(L"(car 5)", &status), "; 错误: 参数类型错误: consp 5");
    EXPECT_EQ(status, JdError);
    EXPECT_EQ(g_eng->checkText(L"(+ 1 2)"), 0);
    // Each kind of defect gets its own nonzero code, and the test pins the exact values: an
    // unclosed list, an extra closing parenthesis and an unclosed string.
    EXPECT_EQ(g_eng->checkText(L"(+ 1"), 4116);
    EXPECT_EQ(g_eng->checkText(L"1)"), 4117);
    EXPECT_EQ(g_eng->checkText(L"\"abc"), 4097);
    EXPECT_STREQ(g_eng->getVersionText(), L"");
    // MEM reports the pool's figures, not a fixed text.
    const std::string mem = eval(L"(mem)");
    EXPECT_EQ(mem.rfind("Segments: ", 0), 0u) << mem;
    EXPECT_EQ(mem.find('"'), std::string::npos) << mem;
    // The zero-total check runs only when the pool is active; in passthrough mode the figures are
    // not checked.
    if (!znlsp_pool::passthrough()) {
        EXPECT_EQ(mem.find("total: 0 "), std::string::npos) << mem;
    }
}

TEST_F(EngineInterface, CommandsAndTheirRefusals) {
    eval(L"(defun c:hello () (setq ran (1+ ran)) (princ \"hi\") (princ))");
    eval(L"(defun c:edge () (setq ran 100))");
    eval(L"(setq ran 0)");
    // The command is found by its name without the c: prefix.
    EXPECT_TRUE(g_eng->findCommand(L"hello"));
    EXPECT_FALSE(g_eng->findCommand(L"nosuch"));
    out.clear();
    EXPECT_EQ(g_eng->execCommand(L"hello"), JdNormal);
    // The final (princ) prints nothing, so out is exactly "hi" with no newline.
    EXPECT_EQ(out, "hi");
    EXPECT_EQ(g_eng->execCommand(L"nosuch"), JdError);

    resbuf on{};
    on.restype = JdRtShort;
    on.resval.rint = 1;
    // With BLOCKEDITOR forced on, edge is refused with the message below while hello still runs.
    // ran therefore goes from 1 to 2; edge running would have set it to 100.
    ASSERT_EQ(jdhostSetVarForce(L"BLOCKEDITOR", &on), JdNormal);
    out.clear();
    EXPECT_EQ(g_eng->execCommand(L"edge"), JdRejected);
    EXPECT_EQ(out, "** EDGE command not allowed in block editor. **");
    EXPECT_EQ(g_eng->execCommand(L"hello"), JdNormal);
    EXPECT_EQ(eval(L"ran"), "2");
    jdhostResetSysVars();

    doc->setRefEditActive(true);
    eval(L"(defun c:lockup () 1)");
    out.clear();
    // The lookup ignores case, so LockUp finds c:lockup, and the refusal message shows the name in
    // upper case.
    EXPECT_EQ(g_eng->execCommand(L"LockUp"), JdRejected);
    EXPECT_EQ(out, "** LOCKUP command not allowed during reference editing **");
    doc->setRefEditActive(false);
}

// A program never sees itself as an active command: GETVAR clears the LISP
// bit of CMDACTIVE and keeps the others.
TEST_F(EngineInterface, GetVarHidesTheLispBitOfCmdActive) {
    resbuf active{};
    active.restype = JdRtShort;
    // 1 | 32 | 4 is 37. The getvar result of 5 is 37 with bit 32 cleared, which is the bit GETVAR
    // hides.
    active.resval.rint = 1 | 32 | 4;
    ASSERT_EQ(jdhostSetVarForce(L"CMDACTIVE", &active), JdNormal);
    EXPECT_EQ(eval(L"(getvar \"cmdactive\")"), "5");
    EXPECT_EQ(eval(L"(getvar 'CMDACTIVE)"), "5");
    jdhostResetSysVars();
}

TEST_F(EngineInterface, StartupFilesPendingTextAndReservedSlots) {
    eval(L"(defun s::startup () (setq started t))");
    // docStartup runs the namespace's s::startup function.
    EXPECT_EQ(g_eng->docStartup(), JdNormal);
    EXPECT_EQ(eval(L"started"), "T");

    g_eng->getDocEnv(doc)->addLoadedFilePath(JdString(L"/tmp/a.lsp"));
    EXPECT_EQ(g_eng->loadedFileCount(), 1);
    EXPECT_STREQ(g_eng->loadedFileAt(0), L"/tmp/a.lsp");

    doc->pendingText().clear();
    EXPECT_EQ(g_eng->appendPendingText(L"(a)"), JdNormal);
    EXPECT_EQ(g_eng->appendPendingText(L"(b)"), JdNormal);
    // Each appended piece is preceded by one space, so two appends give " (a) (b)".
    EXPECT_EQ(doc->pendingText(), L" (a) (b)");
    EXPECT_EQ(g_eng->appendPendingText(nullptr), JdError);

    // The notification slot and the reserved slots return 0.
    EXPECT_EQ(g_eng->docNotify(3), 0);
    EXPECT_NE(g_eng->getPluginApi(), nullptr);
    EXPECT_EQ(g_eng->reserved21(), 0);
    EXPECT_EQ(g_eng->reserved53(), 0);
    EXPECT_EQ(g_eng->reserved76(), 0);
}

TEST_F(EngineInterface, ListingSymbolsAndApplications) {
    eval(L"(setq zz-number 5 zz-list '(1 2))");
    resbuf* rb = nullptr;
    auto has = [](const resbuf* r, const wchar_t* name) {
        for (; r; r = r->rbnext)
            if (r->restype == JdRtString && !std::wcscmp(r->resval.rstring, name)) return true;
        return false;
    };
    // With true, built-in names such as CAR come back along with user symbols. Names come back in
    // upper case.
    ASSERT_EQ(g_eng->listSymbols(&rb, true), JdNormal);
    EXPECT_TRUE(has(rb, L"CAR"));
    EXPECT_TRUE(has(rb, L"ZZ-LIST"));
    EXPECT_TRUE(has(rb, L"ZZ-NUMBER"));
    jdutRelRb(rb);
    // With false, CAR and ZZ-LIST are absent and ZZ-NUMBER is present.
    ASSERT_EQ(g_eng->listSymbols(&rb, false), JdNormal);
    EXPECT_FALSE(has(rb, L"CAR"));
    EXPECT_FALSE(has(rb, L"ZZ-LIST"));
    EXPECT_TRUE(has(rb, L"ZZ-NUMBER"));
    jdutRelRb(rb);
    EXPECT_EQ(g_eng->listSymbols(nullptr, true), JdError);

    EXPECT_EQ(g_eng->listApplications(&rb), JdNormal);
    // No application has been registered in this test, so the list is a null chain with a normal
    // status.
    EXPECT_EQ(rb, nullptr);
    jdDocManager()->destroyDocument(doc);   // no drawing is open now
    doc = nullptr;
    // With no open drawing, both listings are refused.
    EXPECT_EQ(g_eng->listApplications(&rb), JdError);
    EXPECT_EQ(g_eng->listSymbols(&rb, true), JdError);
}

// --- External applications --------------------------------------------------------------

TEST_F(EngineInterface, DefinitionFramesAndTheirRefusals) {
    // Defining, setting a code or closing a frame without an open frame is refused.
    EXPECT_EQ(g_eng->defineFunction(L"test-x", 1), JdError);     // no frame
    EXPECT_EQ(g_eng->setFunctionCode(reinterpret_cast<void*>(&fail), 1), JdError);
    EXPECT_EQ(g_eng->endExternalApp(), JdError);
    EXPECT_EQ(g_eng->beginExternalApp(nullptr), JdError);
    ASSERT_EQ(defineAll(), JdNormal);

    JdExtApp impostor = {L"TESTAPP", nullptr, &dispatch};         // the name is taken
    // Only another record under the same name is refused here. g_testApp itself reopens at the
    // next step.
    EXPECT_EQ(g_eng->beginExternalApp(&impostor), JdError);
    JdExtApp unnamed = {L"", nullptr, &dispatch};
    EXPECT_EQ(g_eng->beginExternalApp(&unnamed), JdError);

    ASSERT_EQ(g_eng->beginExternalApp(&g_testApp), JdNormal);
    // Within a frame, an empty name, the name nil and a negative code are each refused. The frame
    // still closes normally, and a second close finds no frame.
    EXPECT_EQ(g_eng->defineFunction(L"", 1), JdError);
    EXPECT_EQ(g_eng->defineFunction(L"nil", 1), JdError);
    EXPECT_EQ(g_eng->defineFunction(L"test-neg", -1), JdError);
    EXPECT_EQ(g_eng->endExternalApp(), JdNormal);
    EXPECT_EQ(g_eng->endExternalApp(), JdError);

    EXPECT_EQ(eval(L"(type test-add)"), "SUBR");
    const std::string printed = eval(L"test-add");
    EXPECT_EQ(printed.rfind("#<SUBR @", 0), 0u);
    // The printed form of an external function carries the tag <EXRXSUBR>.
    EXPECT_NE(printed.find(" <EXRXSUBR>>"), std::string::npos);
    EXPECT_TRUE(g_eng->findCommand(L"TESTCMD"));

    resbuf* names = nullptr;
    resbuf* addresses = nullptr;
    ASSERT_EQ(g_eng->listExternalFunctions(&names, &addresses), JdNormal);
    EXPECT_EQ(types(names).size(), 9u);
    EXPECT_EQ(types(addresses).size(), 9u);
    // Walks the two chains in step, so each name is paired with its address; the names are listed
    // in upper case.
    for (const resbuf *n = names, *a = addresses; n && a; n = n->rbnext, a = a->rbnext)
        if (!std::wcscmp(n->resval.rstring, L"TEST-ADD")) { EXPECT_EQ(a->resval.mnLongPtr, reinterpret_cast<int64_t>(&add)); }
    jdutRelRb(names);
    jdutRelRb(addresses);
    EXPECT_EQ(g_eng->listExternalFunctions(nullptr, &addresses), JdError);
}

TEST_F(EngineInterface, CallsReadArgumentsAndReturnEveryKind) {
    ASSERT_EQ(defineAll(), JdNormal);
    EXPECT_EQ(eval(L"(test-add 1 2 3)"), "6");
    EXPECT_EQ(g_argTypes, (std::vector<int>{JdRtShort, JdRtShort, JdRtShort}));
    EXPECT_EQ(g_codeSeen, kAdd);
    // add refuses the string argument, and the engine turns that into the request error line.
    EXPECT_EQ(eval(L"(test-add 1 \"x\")"), "; 错误: ADS 请求错误");
    EXPECT_EQ(eval(L"(test-dispatch)"), std::to_string(kByDispatch));

    // Pairs each kind in ret with its expected printed text. "void" prints nothing, and "none"
    // stores no result and prints nil.
    const struct { const char* kind; const char* printed; } kinds[] = {
        {"list", "(1 (\"a\" . 2.0))"}, {"val", "(1 . 2)"}, {"point", "(1.0 2.0 3.0)"}, {"str", "\"文字\""},
        {"ename", "<图元名: 51>"}, {"pickset", "<Selection set: 51>"}, {"int", "-70000"}, {"real", "0.5"},
        {"t", "T"}, {"nil", "nil"}, {"void", ""}, {"twice", "2"}, {"none", "nil"},
    };
    for (const auto& k : kinds) {
        g_retKind = k.kind;
        EXPECT_EQ(eval(L"(test-ret)"), k.printed) << k.kind;
    }

    // Echo: the value crosses twice and comes back the same.
    for (const wchar_t* text : {L"(test-echo '(1 \"a\" (2 . 3) ((0 . \"LINE\") (10 1.0 2.0 3.0)) nil T 2.5))",
                                L"(test-echo 5000000000)", L"(test-echo '(1 2 . 3))", L"(test-echo \"\")"}) {
        std::wstring expr(text);
        // Drops the 11 characters of "(test-echo " and the closing parenthesis. For (test-echo "")
        // of length 14, substr(11, 2) leaves "". Echoing and evaluating the inner text directly
        // must print the same.
        const std::wstring inner = expr.substr(11, expr.size() - 12);
        EXPECT_EQ(eval(text), eval(inner.c_str())) << JdString(text).toUtf8();
    }
    // A symbol or a function value among the arguments is refused with the data type error.
    EXPECT_EQ(eval(L"(test-echo 'sym)"), "; 错误: 无效的数据类型或数据溢出: SYM");
    EXPECT_EQ(eval(L"(test-echo car)").rfind("; 错误: 无效的数据类型或数据溢出: #<SUBR @", 0), 0u);
}

TEST_F(EngineInterface, ResultOperationsNeedAFrame) {
    const long name[2] = {1, 0};
    // With no call being served, every result operation is refused, getArgs gives null and
    // getFunctionCode gives JdError.
    EXPECT_EQ(g_eng->retList(nullptr), JdError);
    EXPECT_EQ(g_eng->retVal(nullptr), JdError);
    EXPECT_EQ(g_eng->retPoint(0, 0, 0), JdError);
    EXPECT_EQ(g_eng->retStr(L"x"), JdError);
    EXPECT_EQ(g_eng->retName(name, JdRtEntName), JdError);
    EXPECT_EQ(g_eng->retInt(1), JdError);
    EXPECT_EQ(g_eng->retReal(1), JdError);
    EXPECT_EQ(g_eng->retT(), JdError);
    EXPECT_EQ(g_eng->retNil(), JdError);
    EXPECT_EQ(g_eng->retVoid(), JdError);
    EXPECT_EQ(g_eng->getArgs(), nullptr);
    EXPECT_EQ(g_eng->getFunctionCode(), JdError);
}

TEST_F(EngineInterface, InvokeCallsLispAndErrorsCrossBack) {
    ASSERT_EQ(defineAll(), JdNormal);
    eval(L"(defun twice (x) (* 2 x))");
    resbuf* result = nullptr;
    // The head string names the LISP function and the rest are its arguments, so twice of 21 gives
    // 42.
    resbuf* args = jdutBuildList(JdRtString, L"twice", JdRtShort, 21, 0);
    EXPECT_EQ(g_eng->invoke(args, &result), JdNormal);
    ASSERT_EQ(types(result), std::vector<int>{JdRtShort});
    EXPECT_EQ(result->resval.rint, 42);
    jdutRelRb(result);
    EXPECT_EQ(g_eng->invoke2(args, &result), JdNormal);
    jdutRelRb(result);
    // A null result pointer or a null argument chain gives JdRejected rather than JdError.
    EXPECT_EQ(g_eng->invoke(args, nullptr), JdRejected);
    EXPECT_EQ(g_eng->invoke(nullptr, &result), JdRejected);
    jdutRelRb(args);

    resbuf* notName = jdutBuildList(JdRtShort, 1, 0);
    // A head that is not a string, or a name with no function, gives JdError.
    EXPECT_EQ(g_eng->invoke(notName, &result), JdError);
    jdutRelRb(notName);
    resbuf* missing = jdutBuildList(JdRtString, L"no-such-function", 0);
    EXPECT_EQ(g_eng->invoke(missing, &result), JdError);
    jdutRelRb(missing);
    // A head with group code 300 is also accepted as the function name, and (list 1 "a") comes
    // back framed by list begin and list end.
    resbuf* group300 = jdutBuildList(300, L"list", JdRtShort, 1, JdRtString, L"a", 0);
    EXPECT_EQ(g_eng->invoke(group300, &result), JdNormal);
    EXPECT_EQ(types(result), (std::vector<int>{JdRtListBegin, JdRtShort, JdRtString, JdRtListEnd}));
    jdutRelRb(result);
    jdutRelRb(group300);

    // Outside a call a failing function shows its error.
    out.clear();
    resbuf* bad = jdutBuildList(JdRtString, L"car", JdRtShort, 5, 0);
    // Outside a call, the error is printed with its newlines and result stays null.
    EXPECT_EQ(g_eng->invoke(bad, &result), JdError);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(out, "\n; 错误: 参数类型错误: consp 5\n");
    jdutRelRb(bad);

    // Inside a call the LISP error becomes the call's error.
    EXPECT_EQ(eval(L"(test-call \"twice\" 4)"), "8");
    EXPECT_EQ(eval(L"(test-call \"car\" 5)"), "; 错误: 参数类型错误: consp 5");
    // invoke reaches an external function too, so test-call runs test-add and prints 3.
    EXPECT_EQ(eval(L"(test-call \"test-add\" 1 2)"), "3");   // an external function through invoke
    EXPECT_EQ(eval(L"(test-fail)"), "; 错误: ADS 请求错误");
    // The request error from a failing handler can be caught like any LISP error.
    EXPECT_EQ(eval(L"(vl-catch-all-error-message (vl-catch-all-apply 'test-fail nil))"), "\"ADS 请求错误\"");
}

TEST_F(EngineInterface, SymbolValues) {
    ASSERT_EQ(defineAll(), JdNormal);
    eval(L"(setq v1 '(1 \"a\" (2 . 3)) v2 'foo)");
    resbuf* rb = nullptr;
    ASSERT_EQ(g_eng->getSymbolValue(L"v1", &rb), JdNormal);
    EXPECT_EQ(types(rb), (std::vector<int>{JdRtListBegin, JdRtShort, JdRtString, JdRtListBegin, JdRtShort,
                                           JdRtShort, JdRtDotted, JdRtListEnd}));
    // What getSymbolValue gives, setSymbolValue takes back.
    EXPECT_EQ(g_eng->setSymbolValue(L"v3", rb), JdNormal);
    jdutRelRb(rb);
    EXPECT_EQ(eval(L"v3"), "(1 \"a\" (2 . 3))");
    // An unbound symbol gives a normal status and a null chain. A symbol-valued v2, an empty name
    // and a null out pointer are each refused.
    EXPECT_EQ(g_eng->getSymbolValue(L"unset-symbol", &rb), JdNormal);
    EXPECT_EQ(rb, nullptr);
    EXPECT_EQ(g_eng->getSymbolValue(L"v2", &rb), JdError);
    EXPECT_EQ(g_eng->getSymbolValue(L"", &rb), JdError);
    EXPECT_EQ(g_eng->getSymbolValue(L"v1", nullptr), JdError);

    resbuf* one = jdutBuildList(JdRtReal, 1.5, 0);
    EXPECT_EQ(g_eng->setSymbolValue(L"v4", one), JdNormal);
    EXPECT_EQ(eval(L"v4"), "1.5");
    EXPECT_EQ(g_eng->setSymbolValue(L"", one), JdError);
    EXPECT_EQ(g_eng->setSymbolValue(L"v4", nullptr), JdError);
    jdutRelRb(one);
    resbuf* two = jdutBuildList(JdRtShort, 1, JdRtShort, 2, 0);
    // Two records not framed as a list are refused.
    EXPECT_EQ(g_eng->setSymbolValue(L"v4", two), JdError);   // more than one record, no list
    jdutRelRb(two);

    out.clear();
    resbuf* open = jdutBuildList(JdRtListBegin, JdRtLong, 7, 0);
    // An unbalanced chain still returns JdNormal, but it prints an error and leaves v4 at 1.5, as
    // the check after the next case shows.
    EXPECT_EQ(g_eng->setSymbolValue(L"v4", open), JdNormal);
    jdutRelRb(open);
    EXPECT_EQ(out, "\n; 错误: unclosed :LB in reslist: (\"v4\" :LB 7)\n");
    resbuf* extra = jdutBuildList(JdRtListBegin, JdRtString, L"s", JdRtListEnd, JdRtListEnd, 0);
    out.clear();
    EXPECT_EQ(g_eng->setSymbolValue(L"v4", extra), JdNormal);
    jdutRelRb(extra);
    EXPECT_EQ(out, "\n; 错误: extra :LE element in reslist: (\"v4\" :LB \"s\" :LE :LE)\n");
    EXPECT_EQ(eval(L"v4"), "1.5");   // unchanged
}

TEST_F(EngineInterface, UndefineAndRemove) {
    ASSERT_EQ(defineAll(), JdNormal);
    EXPECT_EQ(g_eng->undefineFunction(L"test-add", kAdd), JdNormal);
    // Undefining leaves the symbol unbound, so it prints nil.
    EXPECT_EQ(eval(L"test-add"), "nil");
    EXPECT_EQ(g_eng->undefineFunction(L"c:testcmd", kCmd), JdNormal);
    EXPECT_FALSE(g_eng->findCommand(L"testcmd"));
    EXPECT_EQ(g_eng->undefineFunction(L"never-defined-name", 1), JdError);
    EXPECT_EQ(g_eng->undefineFunction(nullptr, 1), JdError);

    // Only the two undefined names went away; the application and its other functions still serve.
    EXPECT_EQ(eval(L"(test-echo 1)"), "1");
    ASSERT_EQ(defineAll(), JdNormal);
    EXPECT_TRUE(g_eng->findCommand(L"testcmd"));
    // kept holds the function value itself, not the name, and is used after the application is
    // gone.
    eval(L"(setq kept test-dispatch)");
    EXPECT_EQ(g_eng->removeExternalApp(&g_testApp), JdNormal);
    EXPECT_EQ(g_eng->removeExternalApp(nullptr), JdError);
    // The function values stay, but reach no application any more; the
    // commands are gone.
    EXPECT_EQ(eval(L"(test-echo 1)"), "; 错误: ADS 请求错误");
    // The value remains, but its printed address is now @0.
    EXPECT_EQ(eval(L"test-echo"), "#<SUBR @0 <EXRXSUBR>>");
    EXPECT_FALSE(g_eng->findCommand(L"testcmd"));

    // Another application under the same name serves the same codes: the
    // values of the removed one still reach nothing, its own values work.
    JdExtApp successor = {L"TESTAPP", nullptr, &dispatch};
    // Once the old record is removed, a new record with the same name is accepted. Values taken
    // from the old one, such as kept and test-dispatch, stay dead.
    ASSERT_EQ(g_eng->beginExternalApp(&successor), JdNormal);
    EXPECT_EQ(g_eng->defineFunction(L"test-successor", kByDispatch), JdNormal);
    EXPECT_EQ(g_eng->endExternalApp(), JdNormal);
    EXPECT_EQ(eval(L"(kept)"), "; 错误: ADS 请求错误");
    EXPECT_EQ(eval(L"(test-dispatch)"), "; 错误: ADS 请求错误");
    EXPECT_EQ(eval(L"(test-successor)"), std::to_string(kByDispatch));
    EXPECT_EQ(g_eng->removeExternalApp(&successor), JdNormal);

    // The same record from another load of its module starts afresh too.
    JdExtApp reloaded = {L"TESTAPP3", reinterpret_cast<void*>(1), &dispatch};
    ASSERT_EQ(g_eng->beginExternalApp(&reloaded), JdNormal);
    EXPECT_EQ(g_eng->defineFunction(L"test-first-load", kByDispatch), JdNormal);
    EXPECT_EQ(g_eng->endExternalApp(), JdNormal);
    // A changed appId marks another load of the same record. The function defined under appId 1
    // stops answering, although the name is the same.
    reloaded.appId = reinterpret_cast<void*>(2);
    ASSERT_EQ(g_eng->beginExternalApp(&reloaded), JdNormal);
    EXPECT_EQ(g_eng->endExternalApp(), JdNormal);
    EXPECT_EQ(eval(L"(test-first-load)"), "; 错误: ADS 请求错误");
    EXPECT_EQ(g_eng->removeExternalApp(&reloaded), JdNormal);
}

TEST_F(EngineInterface, CommandsOfApplicationsAndNestedDefinitions) {
    ASSERT_EQ(defineAll(), JdNormal);
    out.clear();
    // A command of an application runs through execCommand, and its printed line is the only
    // output.
    EXPECT_EQ(g_eng->execCommand(L"testcmd"), JdNormal);
    EXPECT_EQ(out, "cmd ran\n");
    EXPECT_EQ(eval(L"(test-nested)"), "T");
    // test-late got no setFunctionCode of its own. The test expects it to run add, the handler
    // already set for code kAdd in this application, so 2 + 3 gives 5.
    EXPECT_EQ(eval(L"(test-late 2 3)"), "5");
}

TEST_F(EngineInterface, NewDrawingsAskApplicationsToDefineTheirFunctions) {
    ASSERT_EQ(defineAll(), JdNormal);
    const int before = g_defineRequests;
    JdApDocument* doc2 = jdDocManager()->createDocument(L"Engine2.dwg");
    // The definition request is counted once, by the first use of the new current drawing.
    EXPECT_EQ(eval(L"(test-add 20 22)"), "42");   // first use of the new drawing
    EXPECT_EQ(g_defineRequests, before + 1);
    // The request lands in the new drawing even when it is not current.
    JdApDocument* doc3 = jdDocManager()->createDocument(L"Engine3.dwg");
    jdDocManager()->setCurDocument(doc2);
    ZnLspDocEnv* env3 = g_eng->getDocEnv(doc3);
    ASSERT_NE(env3, nullptr);
    // doc3 was never current, yet by the time its environment is read it already holds TEST-ADD as
    // an external function.
    ZnLspNode* fn = env3->GetSymbolValue("TEST-ADD");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->type(), LSP_TYPE_RXFUN);
}

}  // namespace
