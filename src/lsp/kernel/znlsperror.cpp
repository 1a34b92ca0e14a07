// The error object: codes, messages, type errors, and the processing of a
// pending error for display.
#include "znlsperror.h"

#include <cstring>

#include "jdads.h"
#include "znlspenv.h"
#include "znlsplist.h"

namespace {
struct CatalogueEntry {
    int code;
    const char* text;
};
// One entry per ZN_ERROR line of the definition file, in file order.
const CatalogueEntry kCatalogue[] = {
#define ZN_ERROR(name, code, msg) {code, msg},
#include "znlsperrors.def"
#undef ZN_ERROR
};
// Indexed by kind, in the order of the definition file.
const char* const kTypeTemplates[] = {
#define ZN_TYPE_ERROR(kind, tpl) tpl,
#include "znlsptypeerrors.def"
#undef ZN_TYPE_ERROR
};
}  // namespace

const char* znErrorTemplate(int code) {
    // A linear scan in which the first entry with the code wins; an unknown code yields null.
    for (const auto& e : kCatalogue)
        if (e.code == code) return e.text;
    return nullptr;
}

const char* znTypeErrorTemplate(int kind) {
    if (kind < 0 || kind >= int(sizeof kTypeTemplates / sizeof kTypeTemplates[0])) return nullptr;
    return kTypeTemplates[kind];
}

// Fills the one "%s" of a template with the detail.
static JdString fillTemplate(const char* tpl, const JdString& detail) {
    JdString out;
    // Only the first "%s" is replaced, and a template without one is returned as it stands. For
    // example, "bad %s" with "x" gives "bad x".
    const char* p = std::strstr(tpl, "%s");
    if (!p) return JdString::fromUtf8(tpl);
    out = JdString::fromUtf8(tpl, size_t(p - tpl));
    out += detail;
    out += JdString::fromUtf8(p + 2);
    return out;
}

std::string znFillText(const char* text, std::initializer_list<std::string> parts) {
    std::string out;
    auto part = parts.begin();
    // Each "%s" takes the next part. Once the parts run out, further "%s" are copied literally,
    // and extra parts are ignored. For example, "%s=%s" with {"a"} gives "a=%s".
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && part != parts.end()) {
            out += *part++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

JdString znErrorMessage(int code, const JdString& detail) {
    const char* tpl = znErrorTemplate(code);
    // An unknown code gives an empty message, not a template.
    if (!tpl) return JdString();
    return fillTemplate(tpl, detail);
}

ZnLspErrorObjectNode::~ZnLspErrorObjectNode() {
    if (m_value) m_value->Release();
}

void ZnLspErrorObjectNode::SetOk() {
    setValue(nullptr);
    m_state = OK;
    m_code = 0;
    m_exitOrQuit = false;
}

void ZnLspErrorObjectNode::SetError(int code) {
    // Code 0 clears the error like SetOk, but keeps the exit-or-quit flag. Code -2 becomes the
    // throw-all state, with no message.
    if (code == 0) {
        setValue(nullptr);
        m_state = OK;
        m_code = 0;
        return;
    }
    if (code == -2) {
        setThrowAll();
        return;
    }
    if (code == ERR_QUIT_CANCEL || code == ERR_QUIT_EXIT) m_exitOrQuit = true;
    SetError(code, JdString());
}

void ZnLspErrorObjectNode::SetError(int code, const JdString& detail) {
    if (code == ERR_QUIT_CANCEL || code == ERR_QUIT_EXIT) m_exitOrQuit = true;
    m_state = ERROR;
    m_code = code;
    setValue(ZnLspNode::createCADStringNode(znErrorMessage(code, detail)));
}

void ZnLspErrorObjectNode::setThrowAll() {
    setValue(nullptr);
    m_state = ERROR;
    m_code = -2;
}

void ZnLspErrorObjectNode::SetTypeErr(int kind, const ZnLspNode* node) {
    // A null node leaves the error state untouched.
    if (!node) return;
    const char* tpl = znTypeErrorTemplate(kind);
    JdString detail = tpl ? fillTemplate(tpl, node->valueToAcadString(true)) : JdString();
    SetError(ERR_BAD_ARG_TYPE, detail);
}

void ZnLspErrorObjectNode::setCatchError(int code) {
    JdString text;
    // The code is shown as eight hexadecimal digits, for example "CODE = 0x0000002a".
    text.format(L"CODE = 0x%08x", code);
    m_state = ERROR;
    m_code = code;
    setValue(ZnLspNode::createCADStringNode(text));
}

void ZnLspErrorObjectNode::SetNilError() {
    // The code is left as it was; only the state and the value change.
    m_state = ERROR;
    setValue(ZnLspNode::quickCreateNilNode());
}

void ZnLspErrorObjectNode::SetExitValue(ZnLspNode* node) {
    JD_ASSERT(node);
    m_state = EXIT_VALUE;
    m_exitOrQuit = true;
    setValue(node);
}

void ZnLspErrorObjectNode::SetExitError(ZnLspNode* node) {
    JD_ASSERT(node);
    m_state = EXIT_ERROR;
    m_exitOrQuit = true;
    setValue(node);
}

void ZnLspErrorObjectNode::copyErrStatus(const ZnLspErrorObjectNode& other) {
    m_exitOrQuit = other.m_exitOrQuit;
    m_nodeInError = other.m_nodeInError;
    m_errInList = other.m_errInList;
}

ZnLspErrorObjectNode& ZnLspErrorObjectNode::operator=(const ZnLspErrorObjectNode& other) {
    if (this == &other) return *this;
    m_state = other.m_state;
    m_code = other.m_code;
    // The value is shared through a new reference, not copied.
    setValue(other.m_value ? other.m_value->AddRef() : nullptr);
    copyErrStatus(other);
    return *this;
}

ZnLspNode* ZnLspErrorObjectNode::getValue() const {
    // The caller gets its own reference, and nil when no value is held.
    return m_value ? m_value->AddRef() : ZnLspNode::quickCreateNilNode();
}

JdString ZnLspErrorObjectNode::messageText() const {
    if (!m_value || !m_value->IsString()) return JdString();
    JdString s;
    m_value->isStringp(s, nullptr);
    return s;
}

void ZnLspErrorObjectNode::appendValueText(std::string& out, bool) const {
    out += "#<%catch-all-apply-error%>";
}

JdString ZnLspErrorObjectNode::valueToAcadString(bool) const {
    return JdString(m_state == ERROR ? L"#<%catch-all-apply-error%>" : L"#<%error internal%>");
}

ZnLspNode* ZnLspErrorObjectNode::deepCloneItem(bool) const {
    auto* copy = new ZnLspErrorObjectNode();
    *copy = *this;
    return copy;
}

// The error line starts with a line break, as every result line does: the
// program may have left its output in the middle of a line.
void ZnLspErrorObjectNode::Show(ZnLspEnv* env) {
    // With an environment, procError decides what is shown, and a nil or none result prints
    // nothing. Without one, only an ERROR state with a non-nil value is printed.
    if (env) {
        ZnLspNodeRef shown(procError(*env));
        if (shown && !shown->IsNil() && !shown->IsNoneNode())
            jdutPrintf(L"\n; 错误: %s\n", shown->valueToAcadString(false).kwszPtr());
        return;
    }
    if (m_state == ERROR && m_value && !m_value->IsNil())
        jdutPrintf(L"\n; 错误: %s\n", m_value->valueToAcadString(false).kwszPtr());
}
