// Environments, boards, the white board, the error object's states and the
// built-in registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "jdhost.h"
#include "znlspboard.h"
#include "znlspdeferredbuiltins.h"
#include "znlspdocenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlspmodule.h"

namespace {

struct EnvHolder {
    ZnLspDocEnv* env = new ZnLspDocEnv();
    EnvHolder() { env->InitEnv(nullptr); }
    ~EnvHolder() { env->Release(); }
};

std::string evalPrinted(ZnLspEnv& env, const char* text, ZnLspErrorObjectNode& err) {
    ZnLspStackScope scope;
    ZnLspNodeRef v(ZnLspEngine::EvaluateText(ZnLspString(text), env, err));
    if (!v) return "<none>";
    return v->valueToString(true).bytes();
}

TEST(Board, InternsOneSymbolPerNameAndSwapsValues) {
    ZnLspBoard* board = new ZnLspBoard();
    ZnLspSymbolNode* a = board->intern("A");
    EXPECT_EQ(a, board->intern("A"));
    EXPECT_EQ(nullptr, board->FindSymbol("a"));   // the board itself does not fold case
    EXPECT_TRUE(a->value()->IsNil());              // an empty cell reads as nil

    EXPECT_EQ(nullptr, board->SwapSymbolValue("B", ZnLspNode::createNumberNode(1)));   // created
    ZnLspNodeRef old(board->SwapSymbolValue("B", ZnLspNode::createNumberNode(2)));
    EXPECT_EQ("1", old->valueToString(false).bytes());
    EXPECT_EQ("2", board->GetSymbolValue("B")->valueToString(false).bytes());
    EXPECT_EQ(board->FindSymbol("B"), board->SwapSymbolValue("B", nullptr));           // reset to nil
    EXPECT_TRUE(board->GetSymbolValue("B")->IsNil());
    EXPECT_EQ(nullptr, board->GetSymbolValue("NOPE"));
    ZnLspNodeRef copy(board->CopySymbolValue("NOPE"));
    EXPECT_TRUE(copy->IsNil());

    // A function stored in its own symbol does not keep the board alive.
    board->SetSymbolValue("SELF", board->regainSymbolNode("SELF"));
    board->Release();
}

TEST(Board, IndexKeepsEveryNameThroughGrowthAndWalksInByteOrder) {
    ZnLspBoard* board = new ZnLspBoard();
    // Enough names to double the index several times; names that share
    // prefixes, differ in length only, or hold UTF-8 bytes.
    std::vector<ZnLspSymbolNode*> made;
    std::vector<std::string> names = {"", "A", "AB", "A.B", "B", "\xE5\xA2\x99", "Z1", "Z10", "Z2",
                                      std::string("A\0", 2), std::string("A\0\0\0\0\0\0\0\0", 9)};
    // Every length up to three words, so each way of reading a name's tail
    // is met; also names that differ only in their last byte.
    for (size_t n = 1; n <= 24; ++n) {
        names.push_back(std::string(n, 'Q'));
        names.push_back(std::string(n - 1, 'Q') + 'R');
    }
    for (int i = 0; i < 5000; ++i) names.push_back("S" + std::to_string(i));
    for (const std::string& n : names) made.push_back(board->intern(n));
    ASSERT_EQ(board->symbolCount(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(board->FindSymbol(names[i]), made[i]) << names[i];
        ASSERT_EQ(board->intern(names[i]), made[i]) << names[i];
        ASSERT_EQ(made[i]->SymbolName().bytes(), names[i]);
    }
    EXPECT_EQ(board->FindSymbol("S5000"), nullptr);
    std::vector<std::string> walked;
    board->forEachSymbol([&](ZnLspSymbolNode* s) { walked.push_back(s->SymbolName().bytes()); });
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());   // byte-wise, as strcmp
    EXPECT_EQ(walked, sorted);
    EXPECT_EQ(walked.back(), "\xE5\xA2\x99");   // bytes above 127 sort last
    board->Release();
}

TEST(Environment, TwoDocumentsHaveDistinctSymbols) {
    EnvHolder d1, d2;
    ZnLspErrorObjectNode err;
    evalPrinted(*d1.env, "(setq x 1)", err);
    evalPrinted(*d2.env, "(setq x 2)", err);
    EXPECT_EQ("1", evalPrinted(*d1.env, "x", err));
    EXPECT_EQ("2", evalPrinted(*d2.env, "x", err));
    EXPECT_NE(d1.env->FindSymbol("X"), d2.env->FindSymbol("X"));
}

TEST(Environment, WhiteBoardValuesReachLaterEnvironments) {
    ZnLspEnv::GetWhiteBoard()->SetSymbolValue("WB-TEST", ZnLspNode::createNumberNode(42));
    EnvHolder later;
    ZnLspErrorObjectNode err;
    EXPECT_EQ("42", evalPrinted(*later.env, "wb-test", err));
    ZnLspEnv::GetWhiteBoard()->SwapSymbolValue("WB-TEST", nullptr);
}

TEST(Environment, EvaluationEntry) {
    EnvHolder h;
    ZnLspErrorObjectNode err;
    EXPECT_EQ("3", evalPrinted(*h.env, "1 2 3", err));
    EXPECT_EQ("1", evalPrinted(*h.env, "(setq a 1) a", err));
    EXPECT_EQ("5", evalPrinted(*h.env, "never-bound 5", err));   // a non-last bare symbol is skipped
    EXPECT_TRUE(err.IsOk());

    ZnLspErrorObjectNode empty;
    EXPECT_EQ("<none>", evalPrinted(*h.env, "", empty));
    EXPECT_TRUE(empty.IsOk());

    ZnLspErrorObjectNode dot;
    evalPrinted(*h.env, "(1 . 2)", dot);
    EXPECT_EQ(ERR_MESSAGE, dot.code());
    EXPECT_EQ(JdString(L"输入中的点位置不正确"), dot.messageText());

    // Balanced text that fails to read is an error, never a success.
    ZnLspErrorObjectNode bad;
    EXPECT_EQ("<none>", evalPrinted(*h.env, "(setq b 1) '(a . b c)", bad));
    EXPECT_EQ(RD_BAD_DOT_SYNTAX, bad.code());
    EXPECT_TRUE(h.env->GetSymbolValue("B") == nullptr || h.env->GetSymbolValue("B")->IsNil());

    // An extra ')' evaluates what was read and reports the code.
    ZnLspErrorObjectNode extra;
    EXPECT_EQ("7", evalPrinted(*h.env, "(setq c 7))", extra));
    EXPECT_EQ(RD_MORE_RPARENS, extra.code());
}

TEST(ErrorObject, States) {
    ZnLspErrorObjectNode e;
    EXPECT_TRUE(e.IsOk());
    e.SetError(ERR_DIVIDE_BY_ZERO);
    EXPECT_EQ(ZnLspErrorObjectNode::ERROR, e.state());
    EXPECT_EQ(JdString(L"除数为零"), e.messageText());
    EXPECT_EQ("#<%catch-all-apply-error%>", e.valueToString(true).bytes());

    e.SetError(ERR_QUIT_EXIT);
    EXPECT_TRUE(e.isExitOrQuitErr());
    e.SetOk();
    EXPECT_FALSE(e.isExitOrQuitErr());

    e.SetError(ERR_BAD_ARG_TYPE, JdString(L"numberp: \"a\""));
    EXPECT_EQ(JdString(L"参数类型错误: numberp: \"a\""), e.messageText());

    e.setCatchError(0x1234);
    EXPECT_EQ(JdString(L"CODE = 0x00001234"), e.messageText());

    e.SetExitValue(ZnLspNode::createNumberNode(3));
    EXPECT_EQ(ZnLspErrorObjectNode::EXIT_VALUE, e.state());
    EXPECT_EQ(JdString(L"#<%error internal%>"), e.valueToAcadString(true));

    ZnLspNodeRef copy(e.deepCloneItem(false));
    EXPECT_EQ(ZnLspErrorObjectNode::EXIT_VALUE, static_cast<ZnLspErrorObjectNode*>(copy.get())->state());

    // A code without a message gives the empty text.
    e.SetError(0x1034);
    EXPECT_TRUE(e.messageText().isEmpty());
    e.SetError(-2);
    EXPECT_EQ(nullptr, e.peekValue());
}

TEST(ErrorObject, ProcessingInADocumentEnvironment) {
    EnvHolder h;
    ZnLspErrorObjectNode e;
    e.SetExitValue(ZnLspNode::createNumberNode(3));
    EXPECT_EQ(nullptr, e.procError(*h.env));   // exit values show nothing in a document
    e.SetError(ERR_TOO_FEW_ARGS);
    ZnLspNodeRef shown(e.procError(*h.env));
    ASSERT_TRUE(shown);
    EXPECT_EQ("参数太少", shown->valueToString(false).bytes());
}

// Every name of every built-in table is bound to a working function in a
// new document environment, and calling each with a few argument shapes
// ends in a value or an error: never a crash, never an assertion.
TEST(Registry, EveryRegisteredNameWorks) {
    jdhostSetInputSource([](const std::wstring&, std::wstring&) { return false; });
    jdhostSetOutputSink([](const char*, size_t) {});
    EnvHolder h;
    size_t asserts = jdhostAssertCount();
    size_t count = 0;
    for (const ZnLspBuiltinDef* const* t = g_znBuiltinTables; *t; ++t) {
        for (const ZnLspBuiltinDef* d = *t; d->name; ++d) {
            ++count;
            ZnLspNode* v = h.env->GetSymbolValue(d->name);
            ASSERT_NE(nullptr, v) << d->name;
            ASSERT_TRUE(v->IsFunctionObject()) << d->name;
            EXPECT_EQ(d->special ? LSP_TYPE_REFPARAMFUN : LSP_TYPE_EVALPARAMFUN, v->type()) << d->name;
            EXPECT_STREQ("SUBR", v->typeName()) << d->name;
            if (d->special) continue;
            auto* fn = static_cast<ZnLspFunctionNode*>(v);
            for (int shape = 0; shape < 4; ++shape) {
                ZnLspStackScope scope;
                ZnLspArgument args;
                if (shape == 1) args.PushArg(ZnLspNode::quickCreateNilNode());
                if (shape == 2) args.PushArg(ZnLspNode::createStringNode("x", 1));
                if (shape == 3) {
                    args.PushArg(ZnLspNode::createNumberNode(1));
                    args.PushArg(ZnLspNode::createNumberNode(2));
                }
                ZnLspErrorObjectNode err;
                ZnLspNodeRef r(fn->Execute(args, *h.env, err));
                EXPECT_TRUE(r || !err.IsOk()) << d->name << " shape " << shape << " gave no value and no error";
            }
        }
    }
    EXPECT_GT(count, 30u);
    EXPECT_EQ(asserts, jdhostAssertCount());
    // The shapes above switched the debugger's process-wide settings on
    // (a text argument is true): off again, so later tests of this process
    // see an engine as it starts.
    for (const char* off : {"RAVN-DEBUG-ON-ERROR", "RAVN-UNBREAK", "RAVN-UNWATCH", "RAVN-LEAK-TRACKING"}) {
        auto* fn = static_cast<ZnLspFunctionNode*>(h.env->GetSymbolValue(off));
        ZnLspArgument args;
        if (std::string_view(off) != "RAVN-UNBREAK" && std::string_view(off) != "RAVN-UNWATCH")
            args.PushArg(ZnLspNode::quickCreateNilNode());
        ZnLspErrorObjectNode err;
        ZnLspNodeRef r(fn->Execute(args, *h.env, err));
        EXPECT_TRUE(r) << off;
    }
    jdhostSetInputSource(nullptr);
    jdhostResetOutputSink();
}

}  // namespace

namespace {
TEST(Environment, StringExecuteWithAPrivateEnvironment) {
    std::string out;
    jdhostSetOutputSink([&out](const char* s, size_t n) { out.append(s, n); });
    EXPECT_TRUE(ZnLspEngine::Execute(ZnLspString("(setq q 2) (+ q 3)"), nullptr, true, true));
    EXPECT_EQ("5\n", out);
    out.clear();
    EXPECT_FALSE(ZnLspEngine::Execute(ZnLspString("(car 5)"), nullptr, true, true));
    EXPECT_EQ("\n; 错误: 参数类型错误: consp 5\n", out);
    jdhostResetOutputSink();
}
}  // namespace

// --- Built-ins bound on first look-up ------------------------------------------------

namespace {
ZnLspNode* fnFirst(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return nullptr; }
ZnLspNode* fnSecond(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return nullptr; }

// What a walk of a board shows: each name with its value's kind and, for a
// built-in, the table entry it runs.
std::vector<std::string> walkShown(ZnLspBoard& board) {
    std::vector<std::string> shown;
    board.forEachSymbol([&](ZnLspSymbolNode* s) {
        std::string line = s->SymbolName().bytes() + " " + std::to_string(s->value()->type());
        if (s->value()->IsFunctionObject()) {
            auto* fn = static_cast<ZnLspBuiltinFunctionNode*>(s->value());
            char def[32];
            std::snprintf(def, sizeof def, " %p", static_cast<const void*>(fn->def()));
            line += def;
        }
        shown.push_back(line);
    });
    return shown;
}
}  // namespace

TEST(DeferredBuiltins, LaterEntryWinsAndSpecialFormNamesStayEager) {
    static const ZnLspBuiltinDef first[] = {
        ZN_BUILTIN("TWICE", fnFirst, 0, 0), ZN_SPECIAL_FORM("MIXED", fnFirst), ZN_BUILTIN("ONCE", fnFirst, 0, 0),
        ZN_SPECIAL_FORM("FORM", fnFirst), ZN_BUILTIN_END};
    static const ZnLspBuiltinDef second[] = {
        ZN_BUILTIN("TWICE", fnSecond, 0, 0), ZN_BUILTIN("MIXED", fnSecond, 1, 1), ZN_BUILTIN_END};
    static const ZnLspBuiltinDef* const tables[] = {first, second, nullptr};
    const ZnLspDeferredBuiltins deferred(tables);
    auto find = [&](std::string_view n) { return deferred.find(n, ZnLspBoard::hashName(n)); };
    EXPECT_EQ(&second[0], find("TWICE"));
    EXPECT_EQ(&first[2], find("ONCE"));
    EXPECT_EQ(nullptr, find("MIXED"));   // registered eagerly, in table order
    EXPECT_EQ(nullptr, find("FORM"));
    EXPECT_EQ(nullptr, find("ONC"));
    EXPECT_EQ(nullptr, find("twice"));
    const std::vector<const ZnLspBuiltinDef*> eager = {&first[1], &first[3], &second[1]};
    EXPECT_EQ(eager, deferred.eager());
}

// A board that defers the kernel's built-ins shows, to every look-up, walk
// and count, exactly what registering them all at once gave; whether some
// names were looked up first makes no difference.
TEST(DeferredBuiltins, BoardShowsWhatEagerRegistrationGave) {
    ZnLspEnv* eager = new ZnLspEnv();
    for (const ZnLspBuiltinDef* const* t = g_znBuiltinTables; *t; ++t) znRegisterTable(*eager, *t, nullptr);
    const std::vector<std::string> expected = walkShown(*eager);
    const size_t expectedCount = eager->symbolCount();

    static const ZnLspDeferredBuiltins deferred(g_znBuiltinTables);
    for (int lookFirst = 0; lookFirst < 3; ++lookFirst) {
        ZnLspEnv* env = new ZnLspEnv();
        env->deferBuiltins(&deferred);
        for (const ZnLspBuiltinDef* d : deferred.eager()) znRegisterBuiltin(*env, *d, nullptr);
        if (lookFirst == 1) {
            ASSERT_NE(nullptr, env->FindSymbol("VL-STRING-SUBST"));
            EXPECT_EQ(env->FindSymbol("VL-STRING-SUBST"), env->intern("VL-STRING-SUBST"));
            EXPECT_EQ(nullptr, env->FindSymbol("NOT-A-BUILT-IN"));
        }
        if (lookFirst == 2) {
            EXPECT_STREQ("CAR", static_cast<ZnLspFunctionNode*>(env->GetSymbolValue("CAR"))->functionRawName());
            EXPECT_EQ(expectedCount, env->symbolCount());
        }
        EXPECT_EQ(expected, walkShown(*env)) << lookFirst;
        EXPECT_EQ(expectedCount, env->symbolCount());
        env->Release();
    }
    eager->Release();
}

// A built-in redefined before its first use stays redefined; importing the
// kernel again restores it (as registration always did) and leaves the
// program's own names alone.
TEST(DeferredBuiltins, RedefinitionBeforeFirstUseAndReimport) {
    EnvHolder h;
    ZnLspErrorObjectNode err;
    EXPECT_EQ("\"ab\"", evalPrinted(*h.env, "(strcat \"a\" \"b\")", err));
    EXPECT_EQ("NTH-TWICE", evalPrinted(*h.env, "(defun nth-twice (x) (list x x))", err));
    evalPrinted(*h.env, "(defun vl-string-search (a b) 'mine)", err);
    EXPECT_EQ("MINE", evalPrinted(*h.env, "(vl-string-search \"a\" \"b\")", err));
    h.env->ImportKernal();
    EXPECT_EQ("0", evalPrinted(*h.env, "(vl-string-search \"a\" \"ab\")", err));
    EXPECT_EQ("(1 1)", evalPrinted(*h.env, "(nth-twice 1)", err));
    EXPECT_TRUE(err.IsOk());
}
