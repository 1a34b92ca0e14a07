// Entity names kept in LISP variables across a replaced drawing: the new
// drawing gives its objects the same handles, yet every built-in that takes
// the old name answers nil and the new drawing stays untouched.
#include <gtest/gtest.h>

#include <string>

#include "jdads.h"
#include "jdapdoc.h"
#include "jdhost.h"
#include "znlspexporteng.h"

namespace {

class EntityNames : public ::testing::Test {
protected:
    void SetUp() override {
        eng = &ZnLspExportEng::instance();
        doc = jdDocManager()->createDocument(L"Names.dwg");
        jdhostSetOutputSink([this](const char* text, size_t n) { out.append(text, n); });
    }
    void TearDown() override {
        ZnLspExportEng::shutdown();
        while (jdDocManager()->documentCount() > 0)
            jdDocManager()->destroyDocument(jdDocManager()->documentAt(jdDocManager()->documentCount() - 1));
        jdhostResetOutputSink();
        jdhostResetSysVars();
    }
    // The printed result of a text, as the command line shows it.
    std::string eval(const std::wstring& text) {
        out.clear();
        resbuf* rb = nullptr;
        eng->evalText(text.c_str(), &rb);
        jdutRelRb(rb);
        std::string r = out;
        while (!r.empty() && r.front() == '\n') r.erase(0, 1);
        while (!r.empty() && (r.back() == '\n' || r.back() == ' ')) r.pop_back();
        return r;
    }
    CZnLispEngine* eng = nullptr;
    JdApDocument* doc = nullptr;
    std::string out;
};

TEST_F(EntityNames, StaleNamesOfAReplacedDrawingReachNothing) {
    ASSERT_EQ(eval(L"(progn (regapp \"APP\") (entmake '((0 . \"LINE\") (10 0 0 0) (11 1 1 0))) "
                   L"(setq old (entlast)) (cdr (assoc 5 (entget old))))"),
              "\"21\"");
    doc->setDatabase(nullptr);
    // the same handle in the new drawing
    ASSERT_EQ(eval(L"(progn (regapp \"APP\") (entmake '((0 . \"LINE\") (10 5 5 0) (11 6 6 0))) "
                   L"(cdr (assoc 5 (entget (entlast)))))"),
              "\"21\"");
    const struct {
        const wchar_t* form;
        const char* expect;
    } cases[] = {
        {L"(entget old)", "nil"},
        {L"(entget old '(\"*\"))", "nil"},
        {L"(entdel old)", "nil"},
        {L"(entupd old)", "nil"},
        {L"(entnext old)", "nil"},
        {L"(xdroom old)", "nil"},
        {L"(trans '(1 2 3) old 0)", "nil"},
        {L"(entmod (list (cons -1 old) '(8 . \"STALE\")))", "nil"},
        {L"(entmod (list (cons -1 old) '(-3 (\"APP\" (1000 . \"x\")))))", "nil"},
        {L"(entmakex (list '(0 . \"XRECORD\") '(100 . \"AcDbXrecord\") (cons 340 old)))", "nil"},
        {L"(= old (handent \"21\"))", "nil"},
        {L"(= old old)", "T"},
        // the new drawing's line is as it was made
        {L"(mapcar '(lambda (g) (cdr (assoc g (entget (handent \"21\"))))) '(8 10 -3))", "(\"0\" (5.0 5.0 0.0) nil)"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.form), c.expect) << std::string(c.form, c.form + wcslen(c.form));
}

}  // namespace
