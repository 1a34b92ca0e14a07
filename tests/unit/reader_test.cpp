// The reader: one table of texts with the forms they read (printed in the
// read-back form) or the error code they give, run through the narrow and the
// wide form; then source positions, and the read-back of printed strings.
#include "znlspboard.h"
#include "znlsperror.h"
#include "znlsplist.h"
#include "znlspnode.h"
#include "znlspparser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Chooses which reader entry point readText drives for a case.
enum class Mode {
    All,          // every top-level form of the text, comments removed first
    Raw,          // one datum straight from the text, as READ does
    Preprocess,   // comment removal and parenthesis balance only
};

// The result of one read: code is the reader's error code (0 when none), and types lists each
// form's type code in order.
struct ReadResult {
    std::string forms;   // printed forms separated by " | "
    int code = 0;
    std::vector<uint32_t> types;
};

// Prints each form in its read-back form and records its type; a null array gives an empty string.
std::string join(ZnLspNodePtrArray* forms, std::vector<uint32_t>& types) {
    std::string out;
    for (size_t i = 0; forms && i < forms->arrayLength(); ++i) {
        if (i) out += " | ";
        out += forms->GetItem(i)->valueToString(true).bytes();
        types.push_back(forms->GetItem(i)->type());
    }
    return out;
}

// Builds the wide text once for the wide paths; forms read before an error are still printed, so
// "(a) \"b" gives "(A)" along with its code.
ReadResult readText(ZnLspBoard& board, const std::string& text, Mode mode, bool wide) {
    ReadResult r;
    JdString w = JdString::fromUtf8(text.data(), text.size());
    if (mode == Mode::Preprocess) {
        ZnLspParser p;
        p.init(board);
        if (wide) {
            std::wstring out;
            // The wide output is turned back into UTF-8, so narrow and wide runs compare against
            // the same expected text.
            p.preprocessW(w.kwszPtr(), w.length(), out, r.code);
            r.forms = JdString(out).toUtf8();
        } else {
            std::string out;
            p.preprocess(text.data(), text.size(), out, r.code);
            r.forms = out;
        }
        return r;
    }
    ZnLspNodePtrArray* forms = nullptr;
    if (mode == Mode::All) {
        r.code = wide ? znReadAllFormsW(board, w.kwszPtr(), w.length(), forms)
                      : znReadAllForms(board, text.data(), text.size(), forms);
    } else {
        ZnLspParser p;
        p.init(board);
        if (wide) p.setTextW(w.kwszPtr(), w.length());
        else p.setText(text.data(), text.size());
        // With false, a stray ')' is an error rather than the close marker, so ")" read this way
        // gives RD_MORE_RPARENS.
        ZnLspNode* node = p.readOne(r.code, false);
        if (node) {
            // The single datum is wrapped in an array, so join and the free below handle every
            // mode alike.
            forms = ZnLspNodePtrArray::alloc_me();
            forms->AddNode(node);
        }
    }
    r.forms = join(forms, r.types);
    ZnLspNodePtrArray::FreeNodesArray(forms);
    return r;
}

// Defaults let most rows give only text and forms; a firstType of 0 skips the type check.
struct Case {
    const char* text;
    const char* forms;          // printed forms read (before the error, if any)
    int code = 0;
    uint32_t firstType = 0;     // type code of the first form (0: not checked)
    Mode mode = Mode::All;
    const char* wideForms = nullptr;   // when the wide form reads differently
};

constexpr uint32_t SHORT = LSP_TYPE_SHORT, LONG = LSP_TYPE_LONG, REAL = LSP_TYPE_REAL, SYM = LSP_TYPE_SYMBOL,
                   STR = LSP_TYPE_STRING, LIST = LSP_TYPE_LIST, NIL = LSP_TYPE_NIL;

// Integers that fit 16 bits read as SHORT and larger ones as LONG (32767 against 32768); past 64
// bits they wrap, so 9223372036854775808 prints negative and 18446744073709551617 gives 1. Symbols
// are upper-cased and a name stops at '.', so "a.b" reads A. In a string, \777 is 511, kept modulo
// 256 as 255: a byte when narrow and the character ÿ when wide.
const Case kCases[] = {
    // Numbers.
    {"(+ 1 2)", "(+ 1 2)", 0, LIST},
    {"-5", "-5", 0, SHORT},
    {"- 5", "- | 5", 0, SYM},
    {"(-)", "(-)"},
    {"+5", "5", 0, SHORT},
    {"+", "+", 0, SYM},
    {"-'a", "- | (QUOTE A)", 0, SYM},
    {"-(1)", "- | (1)", 0, SYM},
    {"-\"s\"", "- | \"s\"", 0, SYM},
    {"007", "7", 0, SHORT},
    {"32767", "32767", 0, SHORT},
    {"32768", "32768", 0, LONG},
    {"-32768", "-32768", 0, SHORT},
    {"-32769", "-32769", 0, LONG},
    {"9223372036854775807", "9223372036854775807", 0, LONG},
    {"9223372036854775808", "-9223372036854775808", 0, LONG},
    {"-9223372036854775808", "-9223372036854775808", 0, LONG},
    {"18446744073709551617", "1", 0, SHORT},
    {"1.0", "1.0", 0, REAL},
    {"1.", "1.0", 0, REAL},
    {"-.5", "-0.5", 0, REAL},
    {"+.5", "0.5", 0, REAL},
    {"1e3", "1000.0", 0, REAL},
    {"-2.5E-3", "-0.0025", 0, REAL},
    {"1.5e+2", "150.0", 0, REAL},
    {"12.50", "12.5", 0, REAL},
    {"1e", "1E", 0, SYM},
    {"-1e", "-1E", 0, SYM},
    {"1.5e", "1", 0, SYM},     // a symbol: its name stops at the '.'
    {"1e+", "1E+", 0, SYM},
    {"1+", "1+", 0, SYM},
    {"2a", "2A", 0, SYM},
    {"1-2", "1-2", 0, SYM},
    {"-a", "-A", 0, SYM},
    {"+.x", "+", 0, SYM},
    {"1.2.3", "1", 0, SYM},
    {"1(2)", "1 | (2)", 0, SHORT},
    {"1\"a\"", "1 | \"a\"", 0, SHORT},
    {"1'a", "1 | (QUOTE A)", 0, SHORT},
    {".5", "", RD_MISPLACED_DOT},
    // Symbols.
    {"abc", "ABC", 0, SYM},
    {"AbC", "ABC", 0, SYM},
    {"a.b", "A", 0, SYM},
    {"foo.bar.baz", "FOO", 0, SYM},
    {"a.", "A", 0, SYM},
    {"größe", "GRößE", 0, SYM},
    {"名字", "名字", 0, SYM},
    {"nil", "nil", 0, NIL},
    {"NiL", "nil", 0, NIL},
    {"t", "T", 0, SYM},
    {"a#b `c ,d |e| @f", "A#B | `C | ,D | |E| | @F", 0, SYM},
    {"a;b\nc", "A | C", 0, SYM},
    {"1;x", "1;X", 0, SYM, Mode::Raw},    // without comment removal ';' is a symbol character
    // Strings and escapes.
    {"\"abc\"", "\"abc\"", 0, STR},
    {"\"a\\\"b\"", "\"a\\\"b\""},
    {"\"a\\\\b\"", "\"a\\\\b\""},
    {"\"\\n\\r\\t\\e\"", "\"\\n\\r\\t\\e\""},
    {"\"\\101\\102\"", "\"AB\""},
    {"\"\\1010\"", "\"A0\""},
    {"\"\\7x\"", "\"\\007x\""},
    {"\"\\777\"", "\"\xff\"", 0, 0, Mode::All, "\"ÿ\""},   // modulo 256: a byte, or a character
    {"\"\\U+0041\"", "\"\\\\U+0041\""},
    {"\"\\u+00e9x\"", "\"\\\\u+00e9x\""},
    {"\"\\U0041\"", "\"U0041\""},
    {"\"\\U+00G1\"", "\"U+00G1\""},
    {"\"\\q\"", "\"q\""},
    {"\"line1\nline2\"", "\"line1\\nline2\""},
    {"\"ü\"", "\"ü\""},
    {"\"a;b\" \"c;|d|;e\"", "\"a;b\" | \"c;|d|;e\""},
    {"\"(\"", "\"(\""},
    {"\"abc", "", RD_UNCLOSED_STRING},
    {"\"abc\\", "", RD_UNCLOSED_STRING},
    {"\"a\\\"", "", RD_UNCLOSED_STRING},
    {"\"\\10", "", RD_UNCLOSED_STRING},
    {"\"\\101", "", RD_UNCLOSED_STRING},
    {"(a) \"b", "(A)", RD_UNCLOSED_STRING},
    {"(\"a)", "", RD_UNCLOSED_STRING},
    // Comments.
    {"", "", 0},
    {"  \r\n\t\f ", "", 0},
    {"; only a note", "", 0},
    {";| block |;", "", 0},
    {";| a\nb\n|;\n;c", "", 0},
    {"1 ; note", "1", 0, SHORT},
    {"1 ;| a\n b ( |; 2", "1 | 2"},
    {"(a ;| x ) |; b)", "(A B)"},
    {"(a ; x )\n b)", "(A B)"},
    {"(a ;| x\n|; . b)", "(A . B)"},
    {";|x||;5", "5"},
    {";|unterminated\n(a)", "", 0},
    // Quotes.
    {"'x", "(QUOTE X)", 0, LIST},
    {"''x", "(QUOTE (QUOTE X))"},
    {"' x", "(QUOTE X)"},
    {"'(1 2)", "(QUOTE (1 2))"},
    {"'nil '()", "(QUOTE nil) | (QUOTE nil)"},
    {"('a 'b)", "((QUOTE A) (QUOTE B))"},
    {"'", "", RD_END_OF_TEXT},
    {"(')", "", RD_MORE_RPARENS},
    {"'", "", RD_END_OF_TEXT, 0, Mode::Raw},
    // Lists and dotted forms.
    {"()", "nil", 0, NIL},
    {"(())", "(nil)"},
    {"(a (b (c)))", "(A (B (C)))"},
    {"(a)(b)", "(A) | (B)"},
    {"a b c", "A | B | C"},
    {"(a . b)", "(A . B)", 0, LIST},
    {"(1 . 2.5)", "(1 . 2.5)"},
    {"(\"a\" . \"b\")", "(\"a\" . \"b\")"},
    {"(a b . c)", "(A B . C)"},
    {"(a .\tb)", "(A . B)"},
    {"(a .\nb)", "(A . B)"},
    {"(a . nil)", "(A)"},
    {"(a . ())", "(A)"},
    {"(a . (b c))", "(A B C)"},
    {"(a . (b . c))", "(A B . C)"},
    {"(a . 'b)", "(A QUOTE B)"},
    {"((a . b) . c)", "((A . B) . C)"},
    {"(. a)", "", RD_MISPLACED_DOT},
    {"( . a)", "", RD_MISPLACED_DOT},
    {".", "", RD_MISPLACED_DOT},
    {"(a . . b)", "", RD_MISPLACED_DOT},
    {"(a '. b)", "", RD_MISPLACED_DOT},
    {"(a .b)", "", RD_BAD_DOT_SYNTAX},
    {"(a .)", "", RD_BAD_DOT_SYNTAX},
    {"(a . )", "", RD_BAD_DOT_SYNTAX},
    {"(a . b c)", "", RD_BAD_DOT_SYNTAX},
    {"(a . b . c)", "", RD_BAD_DOT_SYNTAX},
    {"(x) (a . b c) (y)", "(X)", RD_BAD_DOT_SYNTAX},
    {"(a . b", "", RD_MORE_RPARENS},
    {"(a", "", RD_MORE_RPARENS},
    {"((a)", "", RD_MORE_RPARENS},
    {"(a) (b", "(A)", RD_MORE_RPARENS},
    {")", "", RD_MORE_RPARENS},
    {"a)", "A", RD_MORE_RPARENS},
    {"(a))", "(A)", RD_MORE_RPARENS},
    // The READ path: no comment removal, one datum.
    {"(a b) c", "(A B)", 0, LIST, Mode::Raw},
    {"(a ; x\n b)", "(A B)", 0, LIST, Mode::Raw},
    {"", "", RD_END_OF_TEXT, 0, Mode::Raw},
    {")", "", RD_MORE_RPARENS, 0, Mode::Raw},
    {"(a", "", RD_MORE_RPARENS, 0, Mode::Raw},
    {"(;x\n;y\n. a)", "", RD_DOT_POSITION, 0, Mode::Raw},   // a dot as first element, past two comments
    {"(a . nil)", "(A)", 0, LIST, Mode::Raw},
    // Comment removal and parenthesis balance.
    {"((a)", "((a)", RD_MORE_LPARENS, 0, Mode::Preprocess},
    {"(a))", "(a))", RD_MORE_RPARENS, 0, Mode::Preprocess},
    {"\"(\" (a)", "\"(\" (a)", 0, 0, Mode::Preprocess},
    {"\"\\\"(\" a", "\"\\\"(\" a", 0, 0, Mode::Preprocess},
    {"1 ; (x\n2", "1     \n2", 0, 0, Mode::Preprocess},
    {"1 ;| (\nx |;2", "1     \n    2", 0, 0, Mode::Preprocess},
    {"a ;x\r\nb", "a   \r\nb", 0, 0, Mode::Preprocess},
    {"(\"a;b\") ;c", "(\"a;b\")   ", 0, 0, Mode::Preprocess},
};

// Each case runs narrow and then wide, on a fresh board each time, so symbols read by one run are
// not carried into the next.
TEST(Reader, TableOfCases) {
    for (const Case& c : kCases) {
        for (bool wide : {false, true}) {
            ZnLspBoard board;
            ReadResult r = readText(board, c.text, c.mode, wide);
            const char* want = wide && c.wideForms ? c.wideForms : c.forms;
            std::string label = std::string(wide ? "wide: " : "narrow: ") + c.text;
            EXPECT_EQ(r.forms, want) << label;
            EXPECT_EQ(r.code, c.code) << label;
            if (c.firstType && c.mode != Mode::Preprocess) {
                // A string read from wide text is a host string, so a STR row expects
                // LSP_TYPE_CADSTRING on the wide run.
                uint32_t type = c.firstType == STR && wide ? LSP_TYPE_CADSTRING : c.firstType;
                EXPECT_TRUE(!r.types.empty() && r.types[0] == type) << label;
            }
        }
    }
}

// Each listed code must be the expected code of at least one row in kCases.
TEST(Reader, TheFailureTableIsCovered) {
    std::vector<int> seen;
    for (const Case& c : kCases) seen.push_back(c.code);
    for (int code : {4097, 4114, 4115, 4116, 4117, 4118, 4131})
        EXPECT_NE(std::find(seen.begin(), seen.end(), code), seen.end()) << code;
}

TEST(Reader, NarrowMakesEngineStringsAndWideMakesHostStrings) {
    ZnLspBoard board;
    ZnLspNodePtrArray* forms = nullptr;
    // 9 is the length of "\"a\" (\"b\")": three for "a", one space and five for ("b"); the wide
    // text is the same 9 characters.
    ASSERT_EQ(znReadAllForms(board, "\"a\" (\"b\")", 9, forms), 0);
    EXPECT_EQ(forms->GetItem(0)->type(), LSP_TYPE_STRING);
    // The string inside the list is checked as well, so the narrow or wide choice reaches nested
    // forms.
    EXPECT_EQ(asList(forms->GetItem(1))->item(0)->type(), LSP_TYPE_STRING);
    ZnLspNodePtrArray::FreeNodesArray(forms);
    ASSERT_EQ(znReadAllFormsW(board, L"\"a\" (\"b\")", 9, forms), 0);
    EXPECT_EQ(forms->GetItem(0)->type(), LSP_TYPE_CADSTRING);
    EXPECT_EQ(asList(forms->GetItem(1))->item(0)->type(), LSP_TYPE_CADSTRING);
    ZnLspNodePtrArray::FreeNodesArray(forms);
    // Symbols are interned in the board they are read for.
    ASSERT_EQ(znReadAllForms(board, "foo foo", 7, forms), 0);
    // Both reads of foo give the same node, and the board's lookup of FOO returns that node, so
    // symbols are interned per board.
    EXPECT_EQ(forms->GetItem(0), forms->GetItem(1));
    EXPECT_EQ(forms->GetItem(0), board.FindSymbol("FOO"));
    ZnLspNodePtrArray::FreeNodesArray(forms);
    // No form: no array.
    forms = reinterpret_cast<ZnLspNodePtrArray*>(1);
    EXPECT_EQ(znReadAllForms(board, "; x", 3, forms), 0);
    EXPECT_EQ(forms, nullptr);
}

TEST(Reader, CloseParenthesisMarkerForTheListReader) {
    ZnLspBoard board;
    ZnLspParser p;
    p.init(board);
    p.setText(" ) x", 4);
    int err = -1;
    // With true, the ')' yields the close marker with no error, and the next read goes on at x.
    EXPECT_EQ(p.readOne(err, true), ZnLspNode::RPAREN);
    EXPECT_EQ(err, 0);
    ZnLspNodeRef x(p.readOne(err, false));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->valueToString(true).bytes(), "X");
}

// --- positions --------------------------------------------------------------------

struct Pos {
    // Lines count from 1 and columns from 0; an atom's end is one past its last character.
    int line, start, end;
};
// which 0 is the node's own position and 1 is its enclosing list's; extra is always expected to be
// 0.
void expectPos(const ZnLspNode* n, int which, Pos want, const std::string& what) {
    ZnLspSrcPos p = n->getPos(which);
    EXPECT_EQ(p.line, want.line) << what;
    EXPECT_EQ(p.startCol, want.start) << what;
    EXPECT_EQ(p.endCol, want.end) << what;
    EXPECT_EQ(p.extra, 0) << what;
}

TEST(Reader, PositionsOfAtomsAndLists) {
    ZnLspBoard board;
    // A list's end column is that of its closing parenthesis: outer spans 0 to 15 with ')' at 15,
    // while the atom 22 spans 4 to 6.
    const std::string text = "(1 (22 \"s\") 3.5)\n  \"t\" 42\r\n;| c\n |; 7 '8";
    ZnLspNodePtrArray* forms = nullptr;
    ASSERT_EQ(znReadAllForms(board, text.data(), text.size(), forms), 0);
    ASSERT_EQ(forms->arrayLength(), 5u);
    const ZnLspListNode* outer = asList(forms->GetItem(0));
    const ZnLspListNode* inner = asList(outer->item(1));
    expectPos(outer, 0, {1, 0, 15}, "outer list");
    expectPos(outer->item(0), 0, {1, 1, 2}, "1");
    expectPos(inner, 0, {1, 3, 10}, "inner list");
    expectPos(inner->item(0), 0, {1, 4, 6}, "22");
    expectPos(inner->item(1), 0, {1, 7, 10}, "\"s\"");
    expectPos(outer->item(2), 0, {1, 12, 15}, "3.5");
    // The second record of an element is its enclosing list's position.
    expectPos(outer->item(0), 1, {1, 0, 15}, "1 in outer");
    expectPos(inner, 1, {1, 0, 15}, "inner in outer");
    expectPos(inner->item(0), 1, {1, 3, 10}, "22 in inner");
    expectPos(forms->GetItem(1), 0, {2, 2, 5}, "\"t\"");
    expectPos(forms->GetItem(2), 0, {2, 6, 8}, "42");
    // A block comment across lines keeps the line count.
    expectPos(forms->GetItem(3), 0, {4, 4, 5}, "7");
    // A quote form and its elements take the quoted datum's position.
    const ZnLspListNode* quote = asList(forms->GetItem(4));
    // The quote form starts at 8, column 7, not at the quote mark in column 6.
    expectPos(quote, 0, {4, 7, 8}, "'8");
    expectPos(quote->item(1), 0, {4, 7, 8}, "8");
    // A top-level form has line -1 in its second record.
    EXPECT_EQ(forms->GetItem(0)->getPos(1).line, -1);   // a top-level form has no enclosing list
    ZnLspNodePtrArray::FreeNodesArray(forms);
}

TEST(Reader, ColumnsCountBytesNarrowAndCharactersWide) {
    ZnLspBoard board;
    const std::string text = "(\"ü\" 1)";
    ZnLspNodePtrArray* forms = nullptr;
    ASSERT_EQ(znReadAllForms(board, text.data(), text.size(), forms), 0);
    // ü takes two bytes in UTF-8, so the narrow string spans 1 to 5; the wide read counts it as
    // one character, giving 1 to 4.
    expectPos(asList(forms->GetItem(0))->item(0), 0, {1, 1, 5}, "narrow string");
    expectPos(asList(forms->GetItem(0))->item(1), 0, {1, 6, 7}, "narrow 1");
    expectPos(forms->GetItem(0), 0, {1, 0, 7}, "narrow list");
    ZnLspNodePtrArray::FreeNodesArray(forms);
    ASSERT_EQ(znReadAllFormsW(board, L"(\"ü\" 1)", 7, forms), 0);
    expectPos(asList(forms->GetItem(0))->item(0), 0, {1, 1, 4}, "wide string");
    expectPos(asList(forms->GetItem(0))->item(1), 0, {1, 5, 6}, "wide 1");
    expectPos(forms->GetItem(0), 0, {1, 0, 6}, "wide list");
    ZnLspNodePtrArray::FreeNodesArray(forms);
}

TEST(Reader, LineEnds) {
    const struct { const char* text; int line, col; } cases[] = {
        {"1\n2", 2, 0}, {"1\r\n2", 2, 0}, {"1\n\n\n  2", 4, 2}, {"1\r2", 1, 2},
        {"\"a\nb\" 2", 2, 3}, {"1 ; x\n2", 2, 0}, {";| \n\n |; 2", 3, 4},
    };
    for (const auto& c : cases) {
        ZnLspBoard board;
        ZnLspNodePtrArray* forms = nullptr;
        ASSERT_EQ(znReadAllForms(board, c.text, std::strlen(c.text), forms), 0) << c.text;
        // Only the last form's position is checked.
        ZnLspNode* last = forms->GetItem(forms->arrayLength() - 1);
        EXPECT_EQ(last->getPos(0).line, c.line) << c.text;
        EXPECT_EQ(last->getPos(0).startCol, c.col) << c.text;
        ZnLspNodePtrArray::FreeNodesArray(forms);
    }
}

// --- printed strings read back ----------------------------------------------------

TEST(Reader, QuotedStringsReadBackUnchanged) {
    // Every string is printed in its read-back form and read again, and must give back exactly the
    // same bytes.
    std::string all;
    for (int c = 1; c < 128; ++c) all += char(c);
    // The cases cover ASCII codes 1 to 127, escape characters, UTF-8, a literal backslash-U text
    // and an embedded NUL, which needs the explicit length of 3.
    const std::string texts[] = {all, "\"\\\n\t\r\x1b", "ü名字", "\\U+0041", std::string("a\0b", 3)};
    for (const std::string& s : texts) {
        ZnLspBoard board;
        ZnLspNodeRef node(ZnLspNode::createStringNode(s.data(), s.size()));
        std::string shown = node->valueToString(true).bytes();
        ZnLspNodePtrArray* forms = nullptr;
        ASSERT_EQ(znReadAllForms(board, shown.data(), shown.size(), forms), 0) << shown;
        ASSERT_EQ(forms->arrayLength(), 1u);
        std::string back = znStringBytes(forms->GetItem(0));
        EXPECT_EQ(back, s) << shown;
        ZnLspNodePtrArray::FreeNodesArray(forms);
    }
}

}  // namespace
