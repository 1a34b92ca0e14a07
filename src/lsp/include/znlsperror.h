// The error object that every evaluation and built-in receives, and the
// catalogue of error codes.
#pragma once

#include <initializer_list>
#include <string>

#include "znlspnode.h"

enum ZnLspErrorCode : int {
#define ZN_ERROR(name, code, msg) name = code,
#include "znlsperrors.def"
#undef ZN_ERROR
};

// The catalogue's fixed texts, as constants named TXT_*.
#define ZN_ERROR(name, code, msg)
#define ZN_TEXT(name, text) inline constexpr char name[] = text;
#include "znlsperrors.def"
#undef ZN_TEXT
#undef ZN_ERROR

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
// The detail template of a type-error kind (null outside 0..18).
const char* znTypeErrorTemplate(int kind);
// A catalogue text with its "%s" places filled in order by `parts`.
std::string znFillText(const char* text, std::initializer_list<std::string> parts);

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

    // Processes a pending error for display (see the error handling code).
    ZnLspNode* procError(ZnLspEnv& env);
    // Prints "; 错误: <message>" for a pending error.
    void Show(ZnLspEnv* env);

    const char* typeName() const override { return "VL-CATCH-ALL-APPLY-ERROR"; }
    void appendValueText(std::string& out, bool quoted) const override;
    JdString valueToAcadString(bool quoted) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;

private:
    void setValue(ZnLspNode* v) { ZnLspNode* old = m_value; m_value = v; if (old) old->Release(); }

    int m_state = OK;
    int m_code = 0;
    ZnLspNode* m_value = nullptr;
    bool m_exitOrQuit = false;
    bool m_nodeInError = false;
    bool m_errInList = false;
};
