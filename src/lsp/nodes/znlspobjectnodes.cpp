// The object value nodes (file, entity name, selection set), their shared
// payloads, printed forms, comparison rules and factories; the comparison
// of function values.
#include "znlspobject.h"

#include <sys/stat.h>

#include <cinttypes>

#include "jdads.h"
#include "jdss.h"
#include "znlsperror.h"
#include "znlspfunction.h"

ZNLSP_IMPLEMENT_CLASS(ZnLspFileNode, LSP_TYPE_FILE, ZnLspObjectNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspEnityNode, LSP_TYPE_ENAME, ZnLspObjectNode)
ZNLSP_IMPLEMENT_CLASS(ZnLspSelectionSetNode, LSP_TYPE_PICKSET, ZnLspObjectNode)

namespace {

// Shared by the isCanExport of all three node kinds, so file, entity-name and selection-set values
// can never be exported. The message is recorded only when an error object is given; the answer is
// false either way.
bool refuseExport(const ZnLspNode* node, ZnLspErrorObjectNode* err) {
    if (err) {
        err->SetMessage(MSG_CROSS_DOCUMENT, node->valueToAcadString(true));
    }
    return false;
}


// Null rule for every name read and write in this file: a null source yields {0, 0}, so factories,
// setters and getters treat "no name" and "empty name" alike.
void copyName(const long* from, long* to) {
    to[0] = from ? from[0] : 0;
    to[1] = from ? from[1] : 0;
}

}  // namespace

// --- Files ----------------------------------------------------------------------

ZnLspFileHandleData::ZnLspFileHandleData(FILE* stream, FileAccessMode mode, ZnLspString name)
    : m_fp(stream), m_mode(stream ? mode : FILE_MODE_CLOSED), m_name(std::move(name)) {}

// Checks run in a fixed order: the mode is checked before the name, and the name before any
// file-system access. So an unknown mode with an empty name returns null without touching the
// disk.
ZnLspFileHandleData* ZnLspFileHandleData::openFile(const ZnLspString& name, FileAccessMode mode) {
    const char* cmode = nullptr;
    switch (mode) {
    case FILE_MODE_READ: cmode = "rb"; break;
    case FILE_MODE_WRITE: cmode = "w"; break;
    case FILE_MODE_APPEND: cmode = "a"; break;
    default: return nullptr;
    }
    if (name.isEmpty()) return nullptr;
    // The name is passed to fopen as given, so relative names resolve against the process's
    // current directory.
    FILE* fp = std::fopen(name.c_str(), cmode);
    if (!fp) return nullptr;
    // A directory opens for reading on this platform but holds no text.
    struct stat st;
    // If fstat itself fails, the check is skipped and the stream is kept.
    if (::fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(fp);
        return nullptr;
    }
    // The payload now owns fp and closes it through closeFile, either when a script closes the
    // file or from OnFreeItem.
    return new ZnLspFileHandleData(fp, mode, name);
}

// Calling this twice is harmless: the second call skips fclose and only sets the state to closed
// again. Because every copy shares the payload, all of them see the file as closed.
void ZnLspFileHandleData::closeFile() {
    if (m_fp) std::fclose(m_fp);
    m_fp = nullptr;
    m_mode = FILE_MODE_CLOSED;
}

ZnLspFileNode::~ZnLspFileNode() {
    if (m_data) m_data->Release();
}

// A closed file and a node without payload print the same text, whatever the value of quoted. With
// quoted, the name is escaped and wrapped in double quotes; otherwise it is appended raw.
void ZnLspFileNode::appendValueText(std::string& out, bool quoted) const {
    if (!isOpen()) {
        out += "#<file internal>";
        return;
    }
    const ZnLspString& name = m_data->fileName();
    out += "#<file ";
    if (quoted) {
        out += '"';
        znToEscString(name.c_str(), name.length(), out);
        out += '"';
    } else {
        out += name.view();
    }
    out += '>';
}

namespace {
// The shared part of isReadEnable and isWriteEnable.
bool fileEnabled(const ZnLspFileNode* file, bool writing, ZnLspErrorObjectNode* err) {
    const FileAccessMode mode = file->getOpenMode();
    // Closure is tested before direction, so a closed file always gets the closed-stream message
    // and never the wrong-type error.
    if (!file->isOpen()) {
        if (err) {
            err->SetMessage(MSG_STREAM_CLOSED, file->valueToAcadString(true));
        }
        return false;
    }
    const bool ok = writing ? (mode == FILE_MODE_WRITE || mode == FILE_MODE_APPEND) : mode == FILE_MODE_READ;
    if (!ok && err) {
        std::string detail = "FILE ";
        file->appendValueText(detail, true);
        err->SetError(ERR_BAD_ARG_TYPE, detail.c_str());
    }
    return ok;
}
}  // namespace

bool ZnLspFileNode::isReadEnable(ZnLspErrorObjectNode* err) const { return fileEnabled(this, false, err); }
bool ZnLspFileNode::isWriteEnable(ZnLspErrorObjectNode* err) const { return fileEnabled(this, true, err); }

// EQUAL holds for two file values sharing one payload (the same file, open
// or closed), which is what "the same stream" means for a closed file too.
bool ZnLspFileNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    // A comparison against nil is handed to compareWithFalse before any kind-specific rule.
    if (other->IsLspFalse()) return compareWithFalse(kind);
    switch (kind) {
    case CMP_EQ: return this == other;
    case CMP_NE: return this != other;
    case CMP_EQUAL: {
        const ZnLspFileNode* f = asFileNode(other);
        // Two nodes without payload are EQUAL only when they are the same node; a shared null
        // payload does not count.
        return f && (f == this || (m_data && f->m_data == m_data));
    }
    default: return compareOrderingError(this, other, err);
    }
}

// The deep flag is ignored; the clone always shares the payload. AddRef must come first because
// the constructor takes over a reference; otherwise the two destructors would release one
// reference twice.
ZnLspNode* ZnLspFileNode::deepCloneItem(bool) const {
    if (m_data) m_data->AddRef();
    return new ZnLspFileNode(m_data);
}

bool ZnLspFileNode::isCanExport(ZnLspErrorObjectNode* err) const { return refuseExport(this, err); }

ZnLspNode* ZnLspNode::createFileHandleNode(ZnLspFileHandleData* data) { return new ZnLspFileNode(data); }

// --- Entity names ---------------------------------------------------------------

ZnLspEntityData* ZnLspEntityData::CreateZnLspEntityData(const long* name) {
    auto* data = new ZnLspEntityData();
    copyName(name, data->m_entity);
    return data;
}

void ZnLspEntityData::SetEntity(const long* name) {
    if (!isEmpty()) JdAssert("m_entity[0] == __null && m_entity[1] == __null", __FILE__, __LINE__);
    copyName(name, m_entity);
}

ZnLspEnityNode::~ZnLspEnityNode() {
    if (m_data) m_data->Release();
}

void ZnLspEnityNode::getEntityName(long* out) const { copyName(m_data ? m_data->entity() : nullptr, out); }

void ZnLspEnityNode::appendValueText(std::string& out, bool) const {
    // A node without payload prints nothing at all, while a payload holding the empty name prints
    // the label with 0.
    if (!m_data) return;
    char buf[48];
    // Only the low 32 bits of the first word are printed. For example, first word 0x1A2B prints
    // 1a2b; the second word never appears.
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(static_cast<uint64_t>(m_data->entity()[0]) & 0xffffffffu));
    out += "<图元名: ";
    out += buf;
    out += '>';
}

// A node without payload, or whose payload holds the empty name, is the
// empty entity name: it compares equal to nil and to other empty names.
bool ZnLspEnityNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    long mine[2];
    getEntityName(mine);
    const bool empty = mine[0] == 0 && mine[1] == 0;
    // An empty name behaves like nil. Against nil, EQ, LE and EQUAL are true only when this name
    // is empty, NE and GT only when it is not, GE is always true and LT always false.
    if (other->IsLspFalse()) {
        switch (kind) {
        case CMP_EQ:
        case CMP_LE:
        case CMP_EQUAL: return empty;
        case CMP_NE:
        case CMP_GT: return !empty;
        case CMP_GE: return true;
        case CMP_LT: return false;
        }
    }
    const ZnLspEnityNode* e = asEntityNode(other);
    // Against a non-entity value, only equality tests answer; any ordering test goes to
    // compareOrderingError.
    if (!e) {
        switch (kind) {
        case CMP_EQ:
        case CMP_EQUAL: return false;
        case CMP_NE: return true;
        default: return compareOrderingError(this, other, err);
        }
    }
    long theirs[2];
    e->getEntityName(theirs);
    // Names are compared word by word, so two separate payloads holding the same two words are
    // both EQ and EQUAL.
    const bool same = mine[0] == theirs[0] && mine[1] == theirs[1];
    switch (kind) {
    case CMP_EQ:
    case CMP_EQUAL: return same;
    case CMP_NE: return !same;
    default: return compareOrderingError(this, other, err);
    }
}

ZnLspNode* ZnLspEnityNode::deepCloneItem(bool) const {
    if (m_data) m_data->AddRef();
    return new ZnLspEnityNode(m_data);
}

bool ZnLspEnityNode::isCanExport(ZnLspErrorObjectNode* err) const { return refuseExport(this, err); }

ZnLspNode* ZnLspNode::createEntityNameNode() { return new ZnLspEnityNode(nullptr); }

// The new payload's single reference passes straight to the node, so no AddRef is needed here.
ZnLspNode* ZnLspNode::createEntityNameNode(const long* name) {
    return new ZnLspEnityNode(ZnLspEntityData::CreateZnLspEntityData(name));
}

// A null node gives a node without payload; otherwise the new node shares the given node's payload
// through the overload below.
ZnLspNode* ZnLspNode::createEntityNameNode(const ZnLspEnityNode* node) {
    return createEntityNameNode(node ? node->entityData() : nullptr);
}

// AddRef because the node takes over one reference while the caller keeps its own.
ZnLspNode* ZnLspNode::createEntityNameNode(ZnLspEntityData* data) {
    if (data) data->AddRef();
    return new ZnLspEnityNode(data);
}

namespace {
// Read-only stand-in for the name of an entity node without payload.
long g_emptyName[2] = {0, 0};
}  // namespace

// The returned pointer points into the payload, so it stays valid only while that payload lives.
bool ZnLspNode::isEntityp(long*& name, ZnLspErrorObjectNode* err) const {
    const ZnLspEnityNode* e = asEntityNode(this);
    if (!e) {
        if (err) err->SetTypeErr(TE_ENTITYP, this);
        return false;
    }
    // Reset on each call so that writes made through an earlier returned pointer do not carry over
    // to the next caller.
    g_emptyName[0] = g_emptyName[1] = 0;
    name = e->entityData() ? const_cast<long*>(e->entityData()->entity()) : g_emptyName;
    return true;
}

// Unlike the pointer overload, this one copies both words, so the result does not depend on the
// payload's lifetime.
bool ZnLspNode::isEntityp(long (&name)[2], ZnLspErrorObjectNode* err) const {
    const ZnLspEnityNode* e = asEntityNode(this);
    if (!e) {
        if (err) err->SetTypeErr(TE_ENTITYP, this);
        return false;
    }
    e->getEntityName(name);
    return true;
}

// --- Selection sets ---------------------------------------------------------------

ZnLspSelectionSetData* ZnLspSelectionSetData::CreateZnLspSelectionSetData(const long* name) {
    auto* data = new ZnLspSelectionSetData();
    copyName(name, data->m_pickset);
    return data;
}

void ZnLspSelectionSetData::SetPickSet(const long* name) {
    if (!isEmpty()) JdAssert("(m_pickset[0] == 0 && m_pickset[1] == 0)", __FILE__, __LINE__);
    copyName(name, m_pickset);
}

void ZnLspSelectionSetData::OnFreeItem() {
    // The host set is freed only for a non-empty name. Zeroing afterwards makes isEmpty true, so
    // the set is never freed twice.
    if (!isEmpty()) jdedSSFree(m_pickset);
    m_pickset[0] = m_pickset[1] = 0;
}

ZnLspSelectionSetNode::~ZnLspSelectionSetNode() {
    if (m_data) m_data->Release();
}

void ZnLspSelectionSetNode::getPickSet(long* out) const { copyName(m_data ? m_data->pickset() : nullptr, out); }

void ZnLspSelectionSetNode::SetPickSet(const long* name) {
    long next[2];
    copyName(name, next);
    // Example: a node holding {5, 0} given {5, 0} keeps its payload. Given {6, 0}, it drops its
    // reference and makes a new payload, while other nodes sharing the old payload keep {5, 0}.
    if (m_data && m_data->pickset()[0] == next[0] && m_data->pickset()[1] == next[1]) return;
    if (m_data) m_data->Release();
    // A null name still creates a payload, holding {0, 0}, rather than leaving m_data null.
    m_data = ZnLspSelectionSetData::CreateZnLspSelectionSetData(next);
}

void ZnLspSelectionSetNode::appendValueText(std::string& out, bool) const {
    char buf[48];
    // Unlike entity names, the first word is printed in full as 64-bit hex, and a node without
    // payload prints 0.
    std::snprintf(buf, sizeof buf, "%" PRIx64, static_cast<uint64_t>(m_data ? m_data->ssName() : 0));
    out += "<Selection set: ";
    out += buf;
    out += '>';
}

bool ZnLspSelectionSetNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    if (other->IsLspFalse()) return compareWithFalse(kind);
    const ZnLspSelectionSetNode* s = asPicksetNode(other);
    switch (kind) {
    // EQ means sharing one payload. Two payload-less nodes are EQ only when they are the same
    // node.
    case CMP_EQ: return s ? s->m_data == m_data && (m_data || s == this) : false;
    case CMP_NE: return s ? !(s->m_data == m_data && (m_data || s == this)) : true;
    // EQUAL compares names, not payloads. So separate payloads with the same name are EQUAL but
    // not EQ, and a payload-less node is EQUAL to one holding {0, 0}.
    case CMP_EQUAL: {
        if (!s) return false;
        long a[2], b[2];
        getPickSet(a);
        s->getPickSet(b);
        return a[0] == b[0] && a[1] == b[1];
    }
    default: return compareOrderingError(this, other, err);
    }
}

// As with files, the clone shares the payload and AddRef precedes the constructor that takes over
// the reference.
ZnLspNode* ZnLspSelectionSetNode::deepCloneItem(bool) const {
    if (m_data) m_data->AddRef();
    return new ZnLspSelectionSetNode(m_data);
}

bool ZnLspSelectionSetNode::isCanExport(ZnLspErrorObjectNode* err) const { return refuseExport(this, err); }

ZnLspNode* ZnLspNode::createPicksetNode() { return new ZnLspSelectionSetNode(nullptr); }

ZnLspNode* ZnLspNode::createPicksetNode(const long* name) {
    return new ZnLspSelectionSetNode(ZnLspSelectionSetData::CreateZnLspSelectionSetData(name));
}

ZnLspNode* ZnLspNode::createPicksetNode(const ZnLspSelectionSetNode* node) {
    return createPicksetNode(node ? node->picksetData() : nullptr);
}

// AddRef because the node takes over one reference while the caller keeps its own.
ZnLspNode* ZnLspNode::createPicksetNode(ZnLspSelectionSetData* data) {
    if (data) data->AddRef();
    return new ZnLspSelectionSetNode(data);
}

// --- Function values ---------------------------------------------------------------------
// A function value is equal only to itself (calling one is the kernel's).

bool ZnLspFunctionNode::Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double) const {
    // Only identity is passed to compareByEquality, so two separately built function values never
    // count as equal.
    return compareByEquality(kind, this == other, this, other, err);
}
