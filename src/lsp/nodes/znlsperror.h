// The error object that every evaluation and built-in receives, and the
// catalogue of error codes.
//
// Design note: the error flow.
//
// Why. Nothing in the engine throws: a host that loads us as a plug-in must
// never see an exception. Every evaluation and built-in takes one error
// object by reference; a failure fills it and returns no node (null), and
// every caller tests for null and unwinds. The object therefore carries, at
// once, "did it fail", "what to show" and "how far to unwind".
//
// States (m_state) and what sets them:
//   OK          nothing pending. SetOk, SetError(0).
//   ERROR       a failure with a message: SetError(code[, detail]) (the
//               catalogue's text of the code), SetMessage (error -1, the
//               whole text), SetTypeErr (0x1025 with a kind's detail),
//               SetNilError (an error without message), setThrowAll
//               (code -2, no message: unwinds everything, shows nothing).
//   EXIT_VALUE  EXIT/QUIT and the pop-error built-ins end the evaluation
//               with a value that is not an error (SetExitValue).
//   EXIT_ERROR  an exit that is processed as an error one level up
//               (SetExitError; procError turns it into ERROR).
//   HARD_ERROR  a failure of the host or the machine, shown with its prefix
//               (no path of the engine sets it yet; procError handles it).
//   PASS_VALUE  a value handed through the unwinding as it is (likewise).
// Errors of element calls (MAPCAR and the like) run on a private object
// that is copied into the caller's on failure (operator=), so a caught
// failure never leaves traces in the caller's object.
// code() keeps the last code for callers that branch on it; the message is
// the value (a host-string node), which getValue/messageText read.
//
// Who clears what.
//   - A built-in never clears an error it did not set; it returns null.
//   - Catching built-ins clear: VL-CATCH-ALL-APPLY turns an ERROR into an
//     error-object value and sets the caller's object OK; LOAD with an
//     on-failure value sets it OK and yields that value.
//   - A user function that fails processes its error once at its own level
//     (procError with the error-in-list flag set): a user *ERROR* handler
//     runs there, then the value is dropped (state stays ERROR, so every
//     enclosing evaluation still unwinds but nothing is printed twice).
//   - The end of an evaluation (Show, or the host entry) runs procError once
//     more and prints what it yields through znPrintErrorLine, the only
//     writer of the "; 错误: " line.
//   - The host entry starts every text with a fresh object.
//
// Cost: setting an error allocates the message node (one host string);
// the OK path costs nothing but the null test of each caller.
//
// Invariants: a non-null result comes with the object OK; a null result
// with the object not OK (an interruption is an ERROR too). Every message
// text comes from the catalogue (znlsperrors.def, znlsptypeerrors.def).
#pragma once

#include <initializer_list>
#include <string>

#include "znlspnode.h"

enum ZnLspErrorCode : int {
#define ZN_ERROR(name, code, msg) name = code,
#include "znlsperrors.def"
#undef ZN_ERROR
};

// The catalogue's texts without a code of their own (see znlsperrors.def).
enum ZnLspMessageId : int {
#define ZN_MESSAGE(name, msg) name,
#include "znlsperrors.def"
#undef ZN_MESSAGE
};

// Reader codes under their reader names.
enum : int {
    RD_UNCLOSED_STRING = ERR_QUOTE1,          // 4097
    RD_BAD_DOT_SYNTAX = ERR_EXTRA_CDRS,       // 4114
    RD_MISPLACED_DOT = ERR_BAD_PAIR,          // 4115
    RD_MORE_LPARENS = ERR_UNEXPECTED_LPAREN,  // 4116
    RD_MORE_RPARENS = ERR_UNEXPECTED_RPAREN,  // 4117
    RD_END_OF_TEXT = ERR_END_OF_TEXT,         // 4118
    RD_DOT_POSITION = ERR_INVALID_DOT,        // 4131
};

// The message of a code with its detail; a code without a message gives the
// empty text.
JdString znErrorMessage(int code, const JdString& detail);
// The raw template of a code (null when the code has none).
const char* znErrorTemplate(int code);
// The detail template of a type-error kind (null for an unknown kind).
const char* znTypeErrorTemplate(int kind);
// A catalogue text filled with its detail, as host text and as UTF-8.
JdString znMessage(ZnLspMessageId id, const JdString& detail = JdString());
std::string znMessageUtf8(ZnLspMessageId id, const std::string& detail = std::string());
// A catalogue text whose "%s" places are filled in order with `fields`
// (places beyond the fields stay empty).
JdString znMessage(ZnLspMessageId id, std::initializer_list<JdString> fields);
std::string znMessageUtf8(ZnLspMessageId id, std::initializer_list<std::string> fields);
// Prints the error line "; 错误: <message>" on a line of its own (a line
// break before it, one after) on the command line, followed by the line
// naming where the failing form came from when `where` is not empty: the
// one place those lines are written. Length-counted, so a message holding a
// NUL is shown whole.
void znPrintErrorLine(const JdString& message, const JdString& where = JdString());

class ZnLspErrorObjectNode : public ZnLspObjectNode {
    ZNLSP_DECLARE_CLASS()
public:
    enum State : int { OK = 0, ERROR = 1, EXIT_ERROR = 2, EXIT_VALUE = 3, HARD_ERROR = 4, PASS_VALUE = 5 };

    explicit ZnLspErrorObjectNode(int code = 0) : ZnLspObjectNode(LSP_TYPE_ERROROBJECT) { if (code) SetError(code); }
    ~ZnLspErrorObjectNode() override;

    bool IsOk() const { return m_state == OK; }
    int state() const { return m_state; }
    void SetOk();
    void SetError(int code);
    void SetError(int code, const JdString& detail);
    void SetError(int code, const char* detailUtf8) { SetError(code, JdString::fromUtf8(detailUtf8)); }
    // Error -1 with the whole message text.
    void SetMessage(const JdString& text) { SetError(ERR_MESSAGE, text); }
    void SetMessage(const std::string& utf8) { SetError(ERR_MESSAGE, JdString::fromUtf8(utf8.c_str(), utf8.size())); }
    // Error -1 with a catalogue message filled with its detail.
    void SetMessage(ZnLspMessageId id, const JdString& detail = JdString()) { SetError(ERR_MESSAGE, znMessage(id, detail)); }
    // Error -1 whose whole text is the message of a code (the code itself is
    // not stored).
    void SetCodeMessage(int code, const JdString& detail = JdString()) { SetError(ERR_MESSAGE, znErrorMessage(code, detail)); }
    // Type error of a kind, the detail filled with the node's quoted printed form.
    void SetTypeErr(int kind, const ZnLspNode* node);
    void setCatchError(int code);
    void SetNilError();
    void SetExitValue(ZnLspNode* node);   // takes over the reference
    void SetExitError(ZnLspNode* node);   // takes over the reference
    void setThrowAll();
    void copyErrStatus(const ZnLspErrorObjectNode& other);
    ZnLspErrorObjectNode& operator=(const ZnLspErrorObjectNode& other);

    bool isExitOrQuitErr() const { return m_exitOrQuit; }
    bool isNodeInError() const { return m_nodeInError; }
    void setNodeInError(bool b) { m_nodeInError = b; }
    bool isProcErrInList() const { return m_errInList; }
    void setPorcErrorInList(bool b) { m_errInList = b; }
    // The error code last set (0 when OK); kept for tests and callers that
    // branch on the code.
    int code() const { return m_code; }

    // New reference to the value (nil when none).
    ZnLspNode* getValue() const;
    const ZnLspNode* peekValue() const { return m_value; }
    // The message text (empty when the value is not a message).
    JdString messageText() const;
    static JdString getErrorString(int code, const JdString& detail) { return znErrorMessage(code, detail); }

    // Where the error arose: the first failing form (innermost, as the
    // error unwinds) that was read from a source file is kept until SetOk.
    void noteFailedForm(const ZnLspNode* form) {
        if (m_whereFile == 0 && m_state == ERROR) noteFormPosition(form);
    }
    // Notes a place in a source file directly (a reader's fault), unless a
    // place is noted already.
    void noteWhere(int sourceFile, int line) {
        if (m_whereFile == 0 && sourceFile > 0 && line > 0) {
            m_whereFile = sourceFile;
            m_whereLine = line;
        }
    }

    // The line naming that form's file and line, or the empty text; the
    // processing of a pending error for display; the "; 错误: <message>"
    // line of a pending error. They need the reader's file names and an
    // environment (the *error* handler), so the kernel's error processing
    // defines them.
    JdString whereText() const;
    ZnLspNode* procError(ZnLspEnv& env);
    void Show(ZnLspEnv* env);

    const char* typeName() const override { return "VL-CATCH-ALL-APPLY-ERROR"; }
    void appendValueText(std::string& out, bool quoted) const override;
    JdString valueToAcadString(bool quoted) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;

private:
    void setValue(ZnLspNode* v) { ZnLspNode* old = m_value; m_value = v; if (old) old->Release(); }
    void noteFormPosition(const ZnLspNode* form);

    int m_state = OK;
    int m_code = 0;
    ZnLspNode* m_value = nullptr;
    bool m_exitOrQuit = false;
    bool m_nodeInError = false;
    bool m_errInList = false;
    int m_whereFile = 0;   // source file number (0: not noted)
    int m_whereLine = 0;
};
