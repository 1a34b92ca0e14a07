// Host documents: the open drawings, the current one, and notifications of
// their creation and destruction.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "jdreactorlist.h"
#include "jdrx.h"

class JdDbDatabase;

// A document's lock: what the running work may do to it. A command locks
// its document for write while it runs (the command processor); nothing
// else locks here.
enum JdApDocLockMode : int {
    kJdNotLocked     = 0,
    kJdRead          = 0x04,
    kJdWrite         = 0x08,
};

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
    // The document's lock (JdApDocManager::setLockMode changes it).
    JdApDocLockMode lockMode() const { return m_lock; }

private:
    std::wstring m_fileName;
    std::wstring m_pending;
    std::vector<int> m_dbmodStack;
    int m_dbmod = 0;
    bool m_refEdit = false;
    JdApDocLockMode m_lock = kJdNotLocked;
    friend class JdApDocManager;
    JdDbDatabase* m_database = nullptr;   // owned
};

// Events of the open documents (see jdeditor.h for the rules every reactor
// follows). Every virtual is a no-op by default. A reactor is removed from
// the document manager when it is destroyed.
class JdApDocManagerReactor {
public:
    JdApDocManagerReactor() = default;
    virtual ~JdApDocManagerReactor();
    JdApDocManagerReactor(const JdApDocManagerReactor&) = delete;
    JdApDocManagerReactor& operator=(const JdApDocManagerReactor&) = delete;

    virtual void documentCreated(JdApDocument*) {}
    virtual void documentToBeDestroyed(JdApDocument*) {}
    // A lock change for the command `globalCmdName` (upper case). `myCurrent`
    // and `myNew` are the document's lock before and after.
    virtual void documentLockModeWillChange(JdApDocument*, JdApDocLockMode /*myCurrent*/, JdApDocLockMode /*myNew*/,
                                            const wchar_t* /*globalCmdName*/) {}
    // A lock change was refused (never here: nothing refuses a lock).
    virtual void documentLockModeChangeVetoed(JdApDocument*, const wchar_t* /*globalCmdName*/) {}
    virtual void documentLockModeChanged(JdApDocument*, JdApDocLockMode /*myPrevious*/, JdApDocLockMode /*myCurrent*/,
                                         const wchar_t* /*globalCmdName*/) {}
    // Switching documents: the current one is deactivated, the new one
    // activated, then it became current.
    virtual void documentToBeDeactivated(JdApDocument*) {}
    virtual void documentToBeActivated(JdApDocument*) {}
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
    // Changes a document's lock for the command `globalCmdName`, telling the
    // reactors before and after; no events when the lock stays the same.
    void setLockMode(JdApDocument* doc, JdApDocLockMode mode, const wchar_t* globalCmdName);
    // Whether `doc` is an open document (O(documents)).
    bool isOpen(const JdApDocument* doc) const;

private:
    std::vector<JdApDocument*> m_docs;
    JdReactorList<JdApDocManagerReactor> m_reactors;
    JdApDocument* m_current = nullptr;
};
JdApDocManager* jdDocManager();
