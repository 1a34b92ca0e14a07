// Host documents: the open drawings, the current one, and notifications of
// their creation and destruction.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "jdrx.h"

class JdDbDatabase;

class JdApDocument {
public:
    explicit JdApDocument(const wchar_t* fileName);
    virtual ~JdApDocument();
    JdApDocument(const JdApDocument&) = delete;             // owns its database
    JdApDocument& operator=(const JdApDocument&) = delete;
    const wchar_t* fileName() const { return m_fileName.c_str(); }
    // Text queued to run at the command line after the current command.
    std::wstring& pendingText() { return m_pending; }
    // The document's modification counter.
    int pushDbmod();
    int popDbmod();
    int dbmod() const { return m_dbmod; }
    // Counts one change of the drawing (its database or its variables);
    // clearDbmod marks it saved.
    void noteChange() { ++m_dbmod; }
    void clearDbmod() { m_dbmod = 0; }
    // The file the drawing was opened from or last saved to (set by the
    // host's file commands).
    void setFileName(const std::wstring& name) { m_fileName = name; }
    // The document's drawing database, made on first use.
    JdDbDatabase* database();
    // Replaces the drawing (the document takes ownership; null: a new one).
    void setDatabase(JdDbDatabase* db);
    // Whether reference editing is active in the document.
    bool isRefEditActive() const { return m_refEdit; }
    void setRefEditActive(bool b) { m_refEdit = b; }

private:
    std::wstring m_fileName;
    std::wstring m_pending;
    std::vector<int> m_dbmodStack;
    int m_dbmod = 0;
    bool m_refEdit = false;
    JdDbDatabase* m_database = nullptr;   // owned
};

class JdApDocManagerReactor {
public:
    virtual ~JdApDocManagerReactor() = default;
    virtual void documentCreated(JdApDocument*) {}
    virtual void documentToBeDestroyed(JdApDocument*) {}
    virtual void documentBecameCurrent(JdApDocument*) {}
};

class JdApDocManager {
public:
    JdApDocument* curDocument() const { return m_current; }
    JdApDocument* mdiActiveDocument() const { return m_current; }
    size_t documentCount() const { return m_docs.size(); }
    JdApDocument* documentAt(size_t i) const { return i < m_docs.size() ? m_docs[i] : nullptr; }
    // Opens a new (empty) drawing and makes it current.
    JdApDocument* createDocument(const wchar_t* fileName);
    // Notifies the reactors, then destroys the document.
    void destroyDocument(JdApDocument* doc);
    void setCurDocument(JdApDocument* doc);
    void addReactor(JdApDocManagerReactor* r);
    void removeReactor(JdApDocManagerReactor* r);

private:
    std::vector<JdApDocument*> m_docs;
    std::vector<JdApDocManagerReactor*> m_reactors;
    JdApDocument* m_current = nullptr;
};
JdApDocManager* jdDocManager();
