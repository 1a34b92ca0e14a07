// The built-ins' argument API (required and optional forms, the one test for
// a given optional argument) and the message catalogue behind their errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jdhost.h"
#include "znlspbuiltin.h"
#include "znlspdocenv.h"
#include "znlspeval.h"

namespace {

// Each test gets its own document environment: it is set up with InitEnv(nullptr) on construction
// and handed back through Release when the holder leaves scope.
struct EnvHolder {
    ZnLspDocEnv* env = new ZnLspDocEnv();
    EnvHolder() { env->InitEnv(nullptr); }
    ~EnvHolder() { env->Release(); }
};

// Converts engine strings to UTF-8 so that EXPECT_EQ can compare them with the UTF-8 literals
// below.
std::string utf8(const JdString& s) { return s.toUtf8(); }

// An argument vector of values read from one text: "(1 \"a\" nil)".
struct Args {
    ZnLspArgument args;
    Args(ZnLspEnv& env, const char* listText) {
        ZnLspErrorObjectNode err;
        ZnLspStackScope scope;
        // A quote is put before the text, so "(1 nil)" is read as the data '(1 nil) and not called
        // as a function; if the result is not a list, args stays empty.
        ZnLspNodeRef v(ZnLspEngine::EvaluateText(ZnLspString((std::string("'") + listText).c_str()), env, err));
        if (const ZnLspListNode* l = asList(v.get()))
            for (size_t i = 0; i < l->length(); ++i) args.PushArg(l->item(i)->AddRef());
    }
};

TEST(BuiltinArgs, GivenMeansPresentAndNotNil) {
    EnvHolder h;
    Args a(*h.env, "(1 nil \"\" 0)");
    // There are four arguments: nil at 1 counts as not given, but "" at 2 and 0 at 3 do count;
    // indices 4 and 99 lie past the end and so are not given.
    const struct { size_t index; bool given; } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {99, false}};
    for (const auto& c : cases) EXPECT_EQ(c.given, znGiven(a.args, c.index)) << c.index;
}

TEST(BuiltinArgs, OptionalFormsKeepTheDefaultAndStillCheckTheType) {
    EnvHolder h;
    Args a(*h.env, "(7 nil \"x\" 2.5)");
    ZnLspErrorObjectNode err;

    // The sentinel -1 shows that the optional form leaves the output alone when the argument is
    // nil or missing.
    long long n = -1;
    EXPECT_TRUE(znOptInt(a.args, 0, n, err));
    EXPECT_EQ(7, n);
    n = -1;
    EXPECT_TRUE(znOptInt(a.args, 1, n, err));   // nil
    EXPECT_EQ(-1, n);
    EXPECT_TRUE(znOptInt(a.args, 9, n, err));   // missing
    EXPECT_EQ(-1, n);
    EXPECT_TRUE(err.IsOk());

    // Given but of the wrong kind: the type error of the required form.
    EXPECT_FALSE(znOptInt(a.args, 2, n, err));
    // The expected text carries the type detail "fixnump" and the offending value, printed with
    // its quotes.
    EXPECT_EQ("参数类型错误: fixnump: \"x\"", utf8(err.messageText()));
    // The error is cleared so the string checks that follow start from an OK state.
    err.SetOk();

    JdString w(L"default");
    EXPECT_TRUE(znOptWString(a.args, 1, w, err));
    EXPECT_EQ("default", utf8(w));
    EXPECT_TRUE(znOptWString(a.args, 2, w, err));
    EXPECT_EQ("x", utf8(w));

    double d = 0.0;
    // The integer 7 is accepted as a real and widened to 7.0.
    EXPECT_TRUE(znArgReal(a.args, 0, d, err));   // an integer read as a real
    EXPECT_EQ(7.0, d);
    ZnLspNumber num;
    // 2.5 is read as a number whose isInt flag is false.
    EXPECT_TRUE(znArgNumber(a.args, 3, num, err));
    EXPECT_FALSE(num.isInt);
}

TEST(BuiltinArgs, EachKindRefusesOtherValuesWithItsDetail) {
    EnvHolder h;
    Args a(*h.env, "(5)");
    // Each lambda wraps one reader around a local output variable. The expected texts differ per
    // kind: some put a colon after the detail and some do not. Passing an explicit detail replaces
    // the default one, so symbol gives "symbolp: 5" by default but "symbolp 5" with
    // MSG_DETAIL_SYMBOLP.
    const struct { const char* name; bool (*read)(Args&, ZnLspErrorObjectNode&); const char* message; } cases[] = {
        {"string", [](Args& a, ZnLspErrorObjectNode& e) { std::string v; return znArgString(a.args, 0, v, e); },
         "参数类型错误: stringp 5"},
        {"bytes", [](Args& a, ZnLspErrorObjectNode& e) { std::string k; std::string_view v; return znArgBytes(a.args, 0, k, v, e); },
         "参数类型错误: stringp 5"},
        {"string or symbol", [](Args& a, ZnLspErrorObjectNode& e) { std::string v; return znArgStrOrSym(a.args, 0, v, e); },
         "参数类型错误: (or stringp symbolp): 5"},
        {"symbol", [](Args& a, ZnLspErrorObjectNode& e) { ZnLspSymbolNode* v; return znArgSymbol(a.args, 0, v, e); },
         "参数类型错误: symbolp: 5"},
        {"symbol, own detail", [](Args& a, ZnLspErrorObjectNode& e) { ZnLspSymbolNode* v; return znArgSymbol(a.args, 0, v, e, MSG_DETAIL_SYMBOLP); },
         "参数类型错误: symbolp 5"},
        {"list", [](Args& a, ZnLspErrorObjectNode& e) { const ZnLspListNode* v; return znArgList(a.args, 0, v, e); },
         "参数类型错误: listp 5"},
        {"point", [](Args& a, ZnLspErrorObjectNode& e) { double v[3]; int d; return znArgPoint(a.args, 0, v, d, e); },
         "参数类型错误: 二维/三维点: 5"},
        {"entity", [](Args& a, ZnLspErrorObjectNode& e) { ZnLspEntityWords v; return znArgEntity(a.args, 0, v, e); },
         "参数类型错误: lentityp 5"},
        {"selection set", [](Args& a, ZnLspErrorObjectNode& e) { ZnLspSelectionSetNode* v; return znArgPickset(a.args, 0, v, e); },
         "参数类型错误: lselsetp 5"},
        {"file", [](Args& a, ZnLspErrorObjectNode& e) { ZnLspFileNode* v; return znArgFile(a.args, 0, v, e); },
         "参数类型错误: streamp 5"},
        {"file, own detail", [](Args& a, ZnLspErrorObjectNode& e) { ZnLspFileNode* v; return znArgFile(a.args, 0, v, e, MSG_DETAIL_FILE); },
         "参数类型错误: FILE 5"},
    };
    // A fresh error object for each case makes sure the code and message come from that reader
    // alone.
    for (const auto& c : cases) {
        ZnLspErrorObjectNode err;
        EXPECT_FALSE(c.read(a, err)) << c.name;
        EXPECT_EQ(ERR_BAD_ARG_TYPE, err.code()) << c.name;
        EXPECT_EQ(c.message, utf8(err.messageText())) << c.name;
    }
}

// nil is accepted as a list and gives a null pointer. The dotted pair (1 . 2) is accepted only
// when the last argument is false; by default it is refused.
TEST(BuiltinArgs, ListsTakeNilAsNoListAndRefuseDottedOnesWhenProper) {
    EnvHolder h;
    Args a(*h.env, "(nil (1 2) (1 . 2))");
    ZnLspErrorObjectNode err;
    const ZnLspListNode* l = nullptr;
    EXPECT_TRUE(znArgList(a.args, 0, l, err));
    EXPECT_EQ(nullptr, l);
    EXPECT_TRUE(znArgList(a.args, 1, l, err));
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(2u, l->length());
    EXPECT_TRUE(znArgList(a.args, 2, l, err, false));
    EXPECT_FALSE(znArgList(a.args, 2, l, err));
    EXPECT_EQ("参数类型错误: 列表错误: (1 . 2)", utf8(err.messageText()));
}

TEST(BuiltinArgs, FunctionsResolveFromValuesSymbolsAndLambdaLists) {
    EnvHolder h;
    ZnLspErrorObjectNode setup;
    ZnLspStackScope scope;
    // twice is defined first so that the symbol cases can resolve it; the value of the defun is
    // dropped.
    ZnLspNodeRef(ZnLspEngine::EvaluateText(ZnLspString("(defun twice (x) (* 2 x))"), *h.env, setup));
    // A null message means the argument must resolve to a function object. The failing cases
    // expect different texts for 'if and for an undefined name.
    const struct { const char* args; const char* message; } cases[] = {
        {"(list (function twice))", nullptr},            // a function value
        {"(list 'twice)", nullptr},                       // a quoted symbol
        {"(list '(lambda (x) x))", nullptr},              // a quoted lambda list
        {"(list (lambda (x) x))", nullptr},               // LAMBDA's value
        {"(list 'if)", "排序函数错误: IF"},
        {"(list 5)", "函数错误: 5"},
        {"(list 'nosuchfun)", "函数错误: NOSUCHFUN"},
    };
    for (const auto& c : cases) {
        ZnLspErrorObjectNode err;
        // The texts are evaluated, not quoted, so (function twice) and (lambda ...) become values.
        // Wrapping each one in list keeps a quoted symbol as a symbol at item 0.
        ZnLspNodeRef list(ZnLspEngine::EvaluateText(ZnLspString(c.args), *h.env, err));
        ASSERT_TRUE(list) << c.args;
        ZnLspArgument args;
        args.PushArg(asList(list.get())->item(0)->AddRef());
        ZnLspNodeRef fn;
        // The environment is passed in because symbols and lambda lists have to be resolved
        // against it.
        const bool ok = znArgFunction(args, 0, fn, *h.env, err);
        if (!c.message) {
            EXPECT_TRUE(ok) << c.args;
            EXPECT_TRUE(fn && fn->IsFunctionObject()) << c.args;
        } else {
            EXPECT_FALSE(ok) << c.args;
            EXPECT_EQ(c.message, utf8(err.messageText())) << c.args;
        }
    }
}

// Every catalogue text holds no format directive but "%s": the texts are
// filled by substitution, never by printf. Error codes fill one detail.
TEST(Catalogue, TextsHoldNoDirectiveButDetails) {
    // Each entry of the .def file expands into one row here; only ZN_ERROR rows are marked as
    // error codes.
    const struct { const char* name; const char* text; bool code; } texts[] = {
#define ZN_ERROR(name, code, msg) {#name, msg, true},
#define ZN_MESSAGE(name, msg) {#name, msg, false},
#include "znlsperrors.def"
#undef ZN_ERROR
#undef ZN_MESSAGE
    };
    for (const auto& t : texts) {
        int details = 0;
        // Each '%' must be followed by 's'. For "%%" the first '%' fails because the next
        // character is '%', and the second is then checked on its own.
        for (const char* p = std::strchr(t.text, '%'); p; p = std::strchr(p + 1, '%')) {
            EXPECT_EQ('s', p[1]) << t.name;
            ++details;
        }
        // A text tied to an error code may take at most one detail.
        if (t.code) {
            EXPECT_LE(details, 1) << t.name;
        }
    }
}

TEST(Catalogue, MessagesAreStoredUnderMinusOneAndFilled) {
    ZnLspErrorObjectNode err;
    err.SetMessage(MSG_UNKNOWN_OPEN_MODE, JdString(L"\"q\""));
    EXPECT_EQ(ERR_MESSAGE, err.code());
    EXPECT_EQ("未知的开放模式: \"q\"", utf8(err.messageText()));
    err.SetCodeMessage(ERR_UNDEFINED_FOR_ARG, JdString(L"-1"));
    EXPECT_EQ(ERR_MESSAGE, err.code());
    EXPECT_EQ("没有为参数定义函数: -1", utf8(err.messageText()));
    EXPECT_EQ("非负: -3", znMessageUtf8(MSG_NON_NEGATIVE, "-3"));
    // A text that has no "%s" drops the detail it is given.
    EXPECT_EQ("VLX文件格式错误", znMessageUtf8(MSG_VLX_FORMAT, "ignored"));
    // An id outside the catalogue gives an empty text.
    EXPECT_EQ("", utf8(znMessage(ZnLspMessageId(-1))));
    // Several details are filled in order; missing ones stay empty.
    EXPECT_EQ("; 位置: a.lsp 第 3 行", utf8(znMessage(MSG_ERROR_WHERE, {JdString(L"a.lsp"), JdString(L"3")})));
    // Only one detail is given here, so the second slot becomes empty, which leaves two spaces
    // together.
    EXPECT_EQ("; 位置: a.lsp 第  行", znMessageUtf8(MSG_ERROR_WHERE, {std::string("a.lsp")}));
}

TEST(Catalogue, TheErrorLineIsPrintedByOneFunction) {
    std::string out;
    // The sink collects host output into out; it is reset before the check so that nothing else
    // gets appended.
    jdhostSetOutputSink([&](const char* text, size_t n) { out.append(text, n); });
    znPrintErrorLine(JdString(L"除数为零"));
    jdhostResetOutputSink();
    EXPECT_EQ("\n; 错误: 除数为零\n", out);
    out.clear();
    jdhostSetOutputSink([&](const char* text, size_t n) { out.append(text, n); });
    // The explicit length 3 keeps the embedded NUL inside the message.
    znPrintErrorLine(JdString(L"a\0b", 3), JdString(L"; 位置: x 第 1 行"));
    jdhostResetOutputSink();
    // Using sizeof minus one drops only the terminator, so the NUL in the middle stays part of the
    // expected string.
    const char expected[] = "\n; 错误: a\0b\n; 位置: x 第 1 行\n";
    EXPECT_EQ(std::string(expected, sizeof expected - 1), out);
}

}  // namespace
