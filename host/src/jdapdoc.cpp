// Host documents: the document manager keeps the open drawings, the current
// one, and tells its reactors when a drawing is created, made current or
// about to be destroyed.
#include "jdapdoc.h"

#include "jdads.h"
#include "jddbdatabase.h"

#include <algorithm>

JdApDocument::JdApDocument(const wchar_t* fileName) : m_fileName(fileName ? fileName : L"") {}

JdApDocument::~JdApDocument() { delete m_database; }

// Saves the modification counter; popDbmod brings the saved value back.
int JdApDocument::pushDbmod() {
    m_dbmodStack.push_back(m_dbmod);
    return JdNormal;
}

int JdApDocument::popDbmod() {
    if (m_dbmodStack.empty()) return JdError;
    m_dbmod = m_dbmodStack.back();
    m_dbmodStack.pop_back();
    return JdNormal;
}

JdApDocManagerReactor::~JdApDocManagerReactor() { jdDocManager()->removeReactor(this); }

bool JdApDocManager::isOpen(const JdApDocument* doc) const {
    return doc && std::find(m_docs.begin(), m_docs.end(), doc) != m_docs.end();
}

JdApDocument* JdApDocManager::createDocument(const wchar_t* fileName) {
    auto* doc = new JdApDocument(fileName);
    m_docs.push_back(doc);
    m_reactors.notify([doc](JdApDocManagerReactor* r) { r->documentCreated(doc); });
    setCurDocument(doc);
    return doc;
}

// When the current document goes, the most recently opened remaining one
// becomes current.
void JdApDocManager::destroyDocument(JdApDocument* doc) {
    if (!isOpen(doc)) return;
    m_reactors.notify([doc](JdApDocManagerReactor* r) { r->documentToBeDestroyed(doc); });
    const auto it = std::find(m_docs.begin(), m_docs.end(), doc);
    if (it == m_docs.end()) return;  // a reactor destroyed it already
    m_docs.erase(it);
    const bool wasCurrent = m_current == doc;
    if (wasCurrent) m_current = nullptr;
    delete doc;
    if (wasCurrent && !m_docs.empty()) setCurDocument(m_docs.back());
}

void JdApDocManager::setCurDocument(JdApDocument* doc) {
    if (!doc || doc == m_current || !isOpen(doc)) return;
    if (JdApDocument* old = m_current)
        m_reactors.notify([old](JdApDocManagerReactor* r) { r->documentToBeDeactivated(old); });
    // A reactor may have closed the document meanwhile.
    if (!isOpen(doc)) return;
    m_reactors.notify([doc](JdApDocManagerReactor* r) { r->documentToBeActivated(doc); });
    if (!isOpen(doc)) return;
    m_current = doc;
    m_reactors.notify([doc](JdApDocManagerReactor* r) { r->documentBecameCurrent(doc); });
}

void JdApDocManager::setLockMode(JdApDocument* doc, JdApDocLockMode mode, const wchar_t* globalCmdName) {
    if (!isOpen(doc) || doc->m_lock == mode) return;
    const JdApDocLockMode before = doc->m_lock;
    const wchar_t* name = globalCmdName ? globalCmdName : L"";
    m_reactors.notify([&](JdApDocManagerReactor* r) { r->documentLockModeWillChange(doc, before, mode, name); });
    if (!isOpen(doc)) return;
    doc->m_lock = mode;
    m_reactors.notify([&](JdApDocManagerReactor* r) { r->documentLockModeChanged(doc, before, mode, name); });
}

void JdApDocManager::addReactor(JdApDocManagerReactor* r) { m_reactors.add(r); }

void JdApDocManager::removeReactor(JdApDocManagerReactor* r) { m_reactors.remove(r); }

// Never destroyed: modules may unregister their reactors while the process
// exits.
JdApDocManager* jdDocManager() {
    static auto* manager = new JdApDocManager;
    return manager;
}
