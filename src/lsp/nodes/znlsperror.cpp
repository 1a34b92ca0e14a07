// The error object: codes, messages and type errors. What happens to a
// pending error at the end of an evaluation is the kernel's (error
// processing).
#include "znlsperror.h"

#include <cstring>
#include <iterator>
#include <string>

#include "jdads.h"
#include "znlsplist.h"

namespace {
// One entry per ZN_ERROR line of the catalogue, pairing a code with its text.
struct CatalogueEntry {
    int code;
    const char* text;
};
const CatalogueEntry kCatalogue[] = {
#define ZN_ERROR(name, code, msg) {code, msg},
#include "znlsperrors.def"
#undef ZN_ERROR
};
// Indexed by kind: the kinds are numbered densely from 0.
const char* const kTypeTemplates[] = {
#define ZN_TYPE_ERROR(name, kind, tpl) tpl,
#include "znlsptypeerrors.def"
#undef ZN_TYPE_ERROR
};
// Each type-error kind must index inside the template table, checked at compile time.
#define ZN_TYPE_ERROR(name, kind, tpl) static_assert(kind >= 0 && kind < int(std::size(kTypeTemplates)));
#include "znlsptypeerrors.def"
#undef ZN_TYPE_ERROR
// Indexed by ZnLspMessageId, whose values follow the ZN_MESSAGE lines in the same order.
const char* const kMessages[] = {
#define ZN_MESSAGE(name, msg) msg,
#include "znlsperrors.def"
#undef ZN_MESSAGE
};
}  // namespace

// Linear search; the first entry with the code wins.
const char* znErrorTemplate(int code) {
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
    // Only the first "%s" is replaced; any later one stays in the text as written.
    const char* p = std::strstr(tpl, "%s");
    if (!p) return JdString::fromUtf8(tpl);
    out = JdString::fromUtf8(tpl, size_t(p - tpl));
    out += detail;
    out += JdString::fromUtf8(p + 2);
    return out;
}

JdString znErrorMessage(int code, const JdString& detail) {
    const char* tpl = znErrorTemplate(code);
    if (!tpl) return JdString();
    return fillTemplate(tpl, detail);
}

JdString znMessage(ZnLspMessageId id, const JdString& detail) {
    if (id < 0 || id >= int(std::size(kMessages))) return JdString();
    return fillTemplate(kMessages[id], detail);
}

std::string znMessageUtf8(ZnLspMessageId id, const std::string& detail) {
    return znMessageUtf8(id, {detail});
}

// Each "%s" takes the next field; extra fields are ignored and missing ones leave the place empty:
// "a %s b %s" with {"x"} gives "a x b ".
JdString znMessage(ZnLspMessageId id, std::initializer_list<JdString> fields) {
    if (id < 0 || id >= int(std::size(kMessages))) return JdString();
    const char* tpl = kMessages[id];
    JdString out;
    auto field = fields.begin();
    for (const char* p; (p = std::strstr(tpl, "%s")) != nullptr; tpl = p + 2) {
        out += JdString::fromUtf8(tpl, size_t(p - tpl));
        if (field != fields.end()) out += *field++;
    }
    out += JdString::fromUtf8(tpl);
    return out;
}

std::string znMessageUtf8(ZnLspMessageId id, std::initializer_list<std::string> fields) {
    if (id < 0 || id >= int(std::size(kMessages))) return std::string();
    const char* tpl = kMessages[id];
    std::string out;
    auto field = fields.begin();
    for (const char* p; (p = std::strstr(tpl, "%s")) != nullptr; tpl = p + 2) {
        out.append(tpl, p);
        if (field != fields.end()) out += *field++;
    }
    out += tpl;
    return out;
}

// The error line starts with a line break, as every result line does: the
// program may have left its output in the middle of a line.
void znPrintErrorLine(const JdString& message, const JdString& where) {
    JdString text = JdString(L"\n") + znMessage(MSG_ERROR_LINE, message) + JdString(L"\n");
    if (!where.isEmpty()) text += where + JdString(L"\n");
    jdutPrintText(text.c_str(), text.length());
}

ZnLspErrorObjectNode::~ZnLspErrorObjectNode() {
    if (m_value) m_value->Release();
}

// Clears the exit flag and the noted place too, but leaves the node-in-error and error-in-list
// flags as they are.
void ZnLspErrorObjectNode::SetOk() {
    setValue(nullptr);
    m_state = OK;
    m_code = 0;
    m_exitOrQuit = false;
    m_whereFile = 0;
    m_whereLine = 0;
}

// Only a position with a positive file number and a line of at least 1 is kept.
void ZnLspErrorObjectNode::noteFormPosition(const ZnLspNode* form) {
    const ZnLspSrcPos pos = form->getPos(0);
    if (pos.extra <= 0 || pos.line < 1) return;
    m_whereFile = pos.extra;
    m_whereLine = pos.line;
}

// Code 0 clears the state and message but keeps the exit flag and the noted place; -2 unwinds
// everything without a message.
void ZnLspErrorObjectNode::SetError(int code) {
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
    // A code missing from the catalogue still leaves ERROR with an empty message string.
    setValue(ZnLspNode::createCADStringNode(znErrorMessage(code, detail)));
}

void ZnLspErrorObjectNode::setThrowAll() {
    setValue(nullptr);
    m_state = ERROR;
    m_code = -2;
}

void ZnLspErrorObjectNode::SetTypeErr(int kind, const ZnLspNode* node) {
    // A null node sets nothing, so the object's state is left unchanged; an unknown kind gives an
    // empty detail.
    if (!node) return;
    const char* tpl = znTypeErrorTemplate(kind);
    JdString detail = tpl ? fillTemplate(tpl, node->valueToAcadString(true)) : JdString();
    SetError(ERR_BAD_ARG_TYPE, detail);
}

void ZnLspErrorObjectNode::setCatchError(int code) {
    JdString text;
    // The code is shown in hex, eight digits: 4133 prints as "CODE = 0x00001025".
    text.format(L"CODE = 0x%08x", code);
    m_state = ERROR;
    m_code = code;
    setValue(ZnLspNode::createCADStringNode(text));
}

void ZnLspErrorObjectNode::SetNilError() {
    m_state = ERROR;
    // m_code keeps whatever it held before.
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
    // The copy takes its own reference to the value, so both objects can release theirs.
    setValue(other.m_value ? other.m_value->AddRef() : nullptr);
    copyErrStatus(other);
    m_whereFile = other.m_whereFile;
    m_whereLine = other.m_whereLine;
    return *this;
}

ZnLspNode* ZnLspErrorObjectNode::getValue() const {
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
    // Only the ERROR state prints as the catch-all error; any other state prints as the internal
    // form.
    return JdString(m_state == ERROR ? L"#<%catch-all-apply-error%>" : L"#<%error internal%>");
}

ZnLspNode* ZnLspErrorObjectNode::deepCloneItem(bool) const {
    // The clone gets state, code, value, flags and place through operator=.
    auto* copy = new ZnLspErrorObjectNode();
    *copy = *this;
    return copy;
}
