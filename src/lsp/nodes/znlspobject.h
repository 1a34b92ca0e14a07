// Object values that stand for resources outside the engine: an open file,
// an entity name of the drawing and a selection set. Each node points to a
// shared, reference-counted payload; copies of the value share the payload,
// and the payload releases the resource when the last copy goes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "znlspnode.h"

// --- Files ----------------------------------------------------------------------

// Open state of a file payload.
enum FileAccessMode : int32_t {
    FILE_MODE_NONE = -1,    // never opened (or a node without payload)
    FILE_MODE_CLOSED = 0,
    FILE_MODE_READ = 1,     // "rb"
    FILE_MODE_WRITE = 2,    // "w"
    FILE_MODE_APPEND = 3,   // "a"
};

class ZnLspFileHandleData : public ZnLspShareMemoryObject {
public:
    // Opens `name` (UTF-8) in the given mode; null for an unknown mode, an
    // empty name, a directory or a failing fopen. The result is counted once.
    static ZnLspFileHandleData* openFile(const ZnLspString& name, FileAccessMode mode);
    // Takes over an open stream (used by tests and by callers that opened
    // the stream themselves).
    ZnLspFileHandleData(FILE* stream, FileAccessMode mode, ZnLspString name);

    FILE* GetFileHandle() const { return m_fp; }
    FileAccessMode getOpenMode() const { return m_mode; }
    const ZnLspString& fileName() const { return m_name; }
    // Closes the stream when open; the state becomes closed for every copy.
    void closeFile();

protected:
    ~ZnLspFileHandleData() override = default;
    void OnFreeItem() override { closeFile(); }

private:
    FILE* m_fp = nullptr;
    FileAccessMode m_mode = FILE_MODE_NONE;
    ZnLspString m_name;
};

class ZnLspFileNode : public ZnLspObjectNode {
    ZNLSP_DECLARE_CLASS()
public:
    // Takes over one reference of `data` (may be null).
    explicit ZnLspFileNode(ZnLspFileHandleData* data) : ZnLspObjectNode(LSP_TYPE_FILE), m_data(data) {}
    ~ZnLspFileNode() override;

    ZnLspFileHandleData* fileData() const { return m_data; }
    // The stream, or null when closed or without payload.
    FILE* GetFileHandle() const { return m_data ? m_data->GetFileHandle() : nullptr; }
    // The payload's state; FILE_MODE_NONE without payload.
    FileAccessMode getOpenMode() const { return m_data ? m_data->getOpenMode() : FILE_MODE_NONE; }
    void closeFile() { if (m_data) m_data->closeFile(); }
    bool isOpen() const { return GetFileHandle() != nullptr; }

    // Whether the file may be read (state 1) / written (state 2 or 3). A
    // file open the other way records error 4133 "FILE <printed form>"; a
    // closed one error -1 "字符流已关闭: <printed form>". Without an error
    // object they only answer false.
    bool isReadEnable(ZnLspErrorObjectNode* err) const;
    bool isWriteEnable(ZnLspErrorObjectNode* err) const;

    const char* typeName() const override { return "FILE"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;
    bool isCanExport(ZnLspErrorObjectNode* err) const override;

private:
    ZnLspFileHandleData* m_data;
};

// --- Entity names ---------------------------------------------------------------

class ZnLspEntityData : public ZnLspShareMemoryObject {
public:
    // A payload holding `name` (two words; null gives the empty name).
    static ZnLspEntityData* CreateZnLspEntityData(const long* name);
    // Sets the name of an empty payload (asserts when it already has one,
    // and sets it anyway).
    void SetEntity(const long* name);
    const long* entity() const { return m_entity; }
    bool isEmpty() const { return m_entity[0] == 0 && m_entity[1] == 0; }

protected:
    ~ZnLspEntityData() override = default;
    void OnFreeItem() override { m_entity[0] = m_entity[1] = 0; }

private:
    long m_entity[2] = {0, 0};
};

class ZnLspEnityNode : public ZnLspObjectNode {
    ZNLSP_DECLARE_CLASS()
public:
    // Takes over one reference of `data` (may be null: an empty name).
    explicit ZnLspEnityNode(ZnLspEntityData* data) : ZnLspObjectNode(LSP_TYPE_ENAME), m_data(data) {}
    ~ZnLspEnityNode() override;

    ZnLspEntityData* entityData() const { return m_data; }
    // The two-word name; both words 0 without payload.
    void getEntityName(long* out) const;

    const char* typeName() const override { return "ENAME"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;
    bool isCanExport(ZnLspErrorObjectNode* err) const override;

private:
    ZnLspEntityData* m_data;
};

// --- Selection sets ---------------------------------------------------------------

class ZnLspSelectionSetData : public ZnLspShareMemoryObject {
public:
    static ZnLspSelectionSetData* CreateZnLspSelectionSetData(const long* name);
    // Sets the name of an empty payload (asserts otherwise, and sets it).
    void SetPickSet(const long* name);
    const long* pickset() const { return m_pickset; }
    long ssName() const { return m_pickset[0]; }
    bool isEmpty() const { return m_pickset[0] == 0 && m_pickset[1] == 0; }

protected:
    ~ZnLspSelectionSetData() override = default;
    // Frees the host selection set when the payload holds one.
    void OnFreeItem() override;

private:
    long m_pickset[2] = {0, 0};
};

class ZnLspSelectionSetNode : public ZnLspObjectNode {
    ZNLSP_DECLARE_CLASS()
public:
    // Takes over one reference of `data` (may be null).
    explicit ZnLspSelectionSetNode(ZnLspSelectionSetData* data) : ZnLspObjectNode(LSP_TYPE_PICKSET), m_data(data) {}
    ~ZnLspSelectionSetNode() override;

    ZnLspSelectionSetData* picksetData() const { return m_data; }
    // The two-word name; both words 0 without payload.
    void getPickSet(long* out) const;
    // Nothing when the payload already holds `name`; otherwise the old
    // payload reference is released and a new payload made.
    void SetPickSet(const long* name);

    const char* typeName() const override { return "PICKSET"; }
    void appendValueText(std::string& out, bool quoted) const override;
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;
    ZnLspNode* deepCloneItem(bool deep) const override;
    bool isCanExport(ZnLspErrorObjectNode* err) const override;

private:
    ZnLspSelectionSetData* m_data;
};

// Typed views of a node (null when the node is of another kind).
inline ZnLspFileNode* asFileNode(const ZnLspNode* n) {
    return n && n->type() == LSP_TYPE_FILE ? static_cast<ZnLspFileNode*>(const_cast<ZnLspNode*>(n)) : nullptr;
}
inline ZnLspEnityNode* asEntityNode(const ZnLspNode* n) {
    return n && n->type() == LSP_TYPE_ENAME ? static_cast<ZnLspEnityNode*>(const_cast<ZnLspNode*>(n)) : nullptr;
}
inline ZnLspSelectionSetNode* asPicksetNode(const ZnLspNode* n) {
    return n && n->type() == LSP_TYPE_PICKSET ? static_cast<ZnLspSelectionSetNode*>(const_cast<ZnLspNode*>(n)) : nullptr;
}
