// Input that must never crash the engine nor exhaust the C stack: very deep
// nesting in the reader, printing, comparing and freeing; a very large
// source text; NUL bytes, invalid UTF-8 and arbitrary bytes.
#include "znlspboard.h"
#include "znlsperror.h"
#include "znlsplist.h"
#include "znlspnode.h"
#include "znlspparser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define RAVN_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAVN_UNDER_SANITIZER 1
#endif
#endif

namespace {

constexpr size_t kDeep = 100000;

#ifdef RAVN_UNDER_SANITIZER
constexpr size_t kLargeText = 2u << 20;
#else
constexpr size_t kLargeText = 50u << 20;
#endif

// Reads a whole text; the array of forms (possibly null) is returned through
// `forms`.
int readAll(ZnLspBoard& board, const std::string& text, ZnLspNodePtrArray*& forms) {
    return znReadAllForms(board, text.data(), text.size(), forms);
}

TEST(Robustness, HundredThousandOpenParentheses) {
    ZnLspBoard board;
    ZnLspNodePtrArray* forms = nullptr;
    EXPECT_EQ(readAll(board, std::string(kDeep, '('), forms), RD_MORE_RPARENS);
    EXPECT_EQ(forms, nullptr);
    // After a complete form too; and the wide form.
    std::string text = "(a) " + std::string(kDeep, '(') + "b";
    EXPECT_EQ(readAll(board, text, forms), RD_MORE_RPARENS);
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->arrayLength(), 1u);
    ZnLspNodePtrArray::FreeNodesArray(forms);
    std::wstring wide(kDeep, L'(');
    EXPECT_EQ(znReadAllFormsW(board, wide.data(), wide.size(), forms), RD_MORE_RPARENS);
    EXPECT_EQ(forms, nullptr);
}

TEST(Robustness, HundredThousandNestedLists) {
    ZnLspBoard board;
    std::string text = std::string(kDeep, '(') + "x" + std::string(kDeep, ')');
    ZnLspNodePtrArray* forms = nullptr;
    ASSERT_EQ(readAll(board, text, forms), 0);
    ASSERT_EQ(forms->arrayLength(), 1u);
    ZnLspNode* deep = forms->GetItem(0);
    // Printing walks the depth without recursion.
    EXPECT_EQ(deep->valueToString(true).bytes(), text.substr(0, kDeep) + "X" + text.substr(kDeep + 1));
    EXPECT_EQ(deep->valueToAcadString(false).length(), text.size());
    // So does comparing two such values.
    ZnLspNodePtrArray* again = nullptr;
    ASSERT_EQ(readAll(board, text, again), 0);
    ZnLspErrorObjectNode err;
    EXPECT_TRUE(deep->Compare(CMP_EQUAL, again->GetItem(0), err));
    EXPECT_TRUE(err.IsOk());
    ZnLspNodePtrArray::FreeNodesArray(again);
    // And freeing it.
    ZnLspNodePtrArray::FreeNodesArray(forms);
    // Empty lists at the bottom read as nil.
    ASSERT_EQ(readAll(board, std::string(kDeep, '(') + std::string(kDeep, ')'), forms), 0);
    ZnLspNodePtrArray::FreeNodesArray(forms);
}

TEST(Robustness, HundredThousandQuotes) {
    ZnLspBoard board;
    ZnLspNodePtrArray* forms = nullptr;
    ASSERT_EQ(readAll(board, std::string(kDeep, '\'') + "x", forms), 0);
    ASSERT_EQ(forms->arrayLength(), 1u);
    std::string shown = forms->GetItem(0)->valueToString(true).bytes();
    EXPECT_EQ(shown.size(), kDeep * std::string("(QUOTE )").size() + 1);
    EXPECT_EQ(shown.substr(0, 16), "(QUOTE (QUOTE (Q");
    ZnLspNodePtrArray::FreeNodesArray(forms);
    // Quotes without a datum.
    EXPECT_EQ(readAll(board, std::string(kDeep, '\''), forms), RD_END_OF_TEXT);
    EXPECT_EQ(forms, nullptr);
}

TEST(Robustness, MillionDeepListsBuiltWithTheListApi) {
    // A million lists, each holding a symbol and the previous list.
    ZnLspBoard board;
    ZnLspNode* l = ZnLspNode::createListNode(ZnLspNodePtrArray::alloc_me());
    for (int i = 0; i < 1000000; ++i) {
        ZnLspNodePtrArray* a = ZnLspNodePtrArray::alloc_me();
        a->AddNode(ZnLspNode::createSymbolNode(&board, i % 2 ? "a" : "b", 1));
        a->AddNode(l);
        l = ZnLspNode::createListNode(a);
    }
    // Taking the value into another namespace walks the depth without
    // recursion, as does comparing the copy with the original.
    ZnLspErrorObjectNode err;
    EXPECT_TRUE(l->isCanExport(&err));
    ZnLspBoard other;
    ZnLspNode* copy = l->regainSymbolPtr(other);
    EXPECT_EQ(asList(copy)->item(0), other.FindSymbol("A"));   // the last one made
    EXPECT_TRUE(l->Compare(CMP_EQUAL, copy, err));
    EXPECT_TRUE(err.IsOk());
    copy->Release();
    l->Release();
}

TEST(Robustness, LargeSourceText) {
    // Many small forms of the usual kinds, comments and strings included.
    const std::string unit =
        "(defun f (x / y) ; a note\n"
        "  (setq y (+ x 1.5 -2))\n"
        "  (princ \"text \\\"q\\\" \\n\") ;| block |; 'y)\n";
    const size_t formsPerUnit = 1;
    std::string text;
    text.reserve(kLargeText + unit.size());
    size_t units = 0;
    while (text.size() < kLargeText) {
        text += unit;
        ++units;
    }
    ZnLspBoard board;
    ZnLspNodePtrArray* forms = nullptr;
    ASSERT_EQ(readAll(board, text, forms), 0);
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->arrayLength(), units * formsPerUnit);
    EXPECT_EQ(forms->GetItem(units - 1)->valueToString(true).bytes(),
              "(DEFUN F (X / Y) (SETQ Y (+ X 1.5 -2)) (PRINC \"text \\\"q\\\" \\n\") (QUOTE Y))");
    ZnLspNodePtrArray::FreeNodesArray(forms);
}

// A small deterministic generator (the same inputs on every run).
struct Rng {
    uint64_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s);
    }
};

// Reads a text in both forms and prints every form read: a value or a reader
// error, never a crash.
void readAnything(const std::string& bytes) {
    ZnLspBoard board;
    ZnLspNodePtrArray* forms = nullptr;
    int code = znReadAllForms(board, bytes.data(), bytes.size(), forms);
    EXPECT_TRUE(code == 0 || (code >= 4097 && code <= 4131)) << code;
    for (size_t i = 0; forms && i < forms->arrayLength(); ++i) {
        forms->GetItem(i)->valueToString(true);
        forms->GetItem(i)->valueToAcadString(false);
    }
    ZnLspNodePtrArray::FreeNodesArray(forms);
    JdString wide = JdString::fromUtf8(bytes.data(), bytes.size());
    code = znReadAllFormsW(board, wide.kwszPtr(), wide.length(), forms);
    EXPECT_TRUE(code == 0 || (code >= 4097 && code <= 4131)) << code;
    for (size_t i = 0; forms && i < forms->arrayLength(); ++i) forms->GetItem(i)->valueToString(true);
    ZnLspNodePtrArray::FreeNodesArray(forms);
}

TEST(Robustness, NulBytesAndInvalidUtf8) {
    const std::string texts[] = {
        std::string("\0", 1),
        std::string("(a\0b)", 5),
        std::string("\"x\0y\" \0 ; \0\n\0", 13),
        std::string("(\"\\0\" . \0)", 10),
        "\xff\xfe\xfd",
        "(\xc3 \x80\xbf \"\xed\xa0\x80\" \xf4\x90\x80\x80)",
        "\"\xc3\"",
        "\xe4\xbd",
        "(a . \xff)",
        ";| \xff |; \xc0\xaf",
    };
    for (const std::string& t : texts) readAnything(t);

    // Arbitrary bytes, weighted towards the reader's special characters.
    const char special[] = "()'\".;|\\ \n\r\t0123456789eE+-aZ\0\xff\xc3\x80";
    Rng rng{0x9e3779b97f4a7c15ULL};
    for (int n = 0; n < 3000; ++n) {
        std::string t(rng.next() % 64, '\0');
        for (char& c : t) c = rng.next() % 4 ? special[rng.next() % (sizeof special - 1)] : char(rng.next());
        readAnything(t);
        if (HasFailure()) {
            ADD_FAILURE() << "input #" << n;
            break;
        }
    }
}

TEST(Robustness, WideTextWithCharactersOutsideUnicode) {
    // Host text may hold any wchar_t: surrogates, values above U+10FFFF, and
    // values that look like ASCII in their low byte.
    const wchar_t values[] = {0xD800, 0xDFFF, 0x110000, 0x7FFFFFFF, 0x128, 0x100 + L'(', 0x1F600, 0};
    for (wchar_t v : values) {
        for (const std::wstring& t : {std::wstring(1, v), L"(a" + std::wstring(1, v) + L"b \"" +
                                                              std::wstring(1, v) + L"\" . " + std::wstring(1, v) + L")"}) {
            ZnLspBoard board;
            ZnLspNodePtrArray* forms = nullptr;
            int code = znReadAllFormsW(board, t.data(), t.size(), forms);
            EXPECT_TRUE(code == 0 || (code >= 4097 && code <= 4131)) << code;
            for (size_t i = 0; forms && i < forms->arrayLength(); ++i) {
                forms->GetItem(i)->valueToString(true);
                forms->GetItem(i)->valueToAcadString(true);
            }
            ZnLspNodePtrArray::FreeNodesArray(forms);
        }
    }
}

}  // namespace
