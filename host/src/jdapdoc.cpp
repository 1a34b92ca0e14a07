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

// Calls `event` on every reactor. The list is copied first and a reactor
// removed by an earlier one is skipped, so that reactors may remove
// themselves or others while they are being called.
template <typename Event>
static void notifyReactors(const std::vector<JdApDocManagerReactor*>& live, Event event) {
    const auto reactors = live;
    for (JdApDocManagerReactor* r : reactors)
        if (std::find(live.begin(), live.end(), r) != live.end()) event(r);
}

JdApDocument* JdApDocManager::createDocument(const wchar_t* fileName) {
    auto* doc = new JdApDocument(fileName);
    m_docs.push_back(doc);
    notifyReactors(m_reactors, [doc](JdApDocManagerReactor* r) { r->documentCreated(doc); });
    setCurDocument(doc);
    return doc;
}

// When the current document goes, the most recently opened remaining one
// becomes current.
void JdApDocManager::destroyDocument(JdApDocument* doc) {
    if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end()) return;
    notifyReactors(m_reactors, [doc](JdApDocManagerReactor* r) { r->documentToBeDestroyed(doc); });
    const auto it = std::find(m_docs.begin(), m_docs.end(), doc);
    if (it == m_docs.end()) return;  // a reactor destroyed it already
    m_docs.erase(it);
    const bool wasCurrent = m_current == doc;
    if (wasCurrent) m_current = nullptr;
    delete doc;
    if (wasCurrent && !m_docs.empty()) setCurDocument(m_docs.back());
}

void JdApDocManager::setCurDocument(JdApDocument* doc) {
    if (!doc || doc == m_current) return;
    if (std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end()) return;
    m_current = doc;
    notifyReactors(m_reactors, [doc](JdApDocManagerReactor* r) { r->documentBecameCurrent(doc); });
}

void JdApDocManager::addReactor(JdApDocManagerReactor* r) {
    if (r && std::find(m_reactors.begin(), m_reactors.end(), r) == m_reactors.end())
        m_reactors.push_back(r);
}

void JdApDocManager::removeReactor(JdApDocManagerReactor* r) {
    m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), r), m_reactors.end());
}

// Never destroyed: modules may unregister their reactors while the process
// exits.
JdApDocManager* jdDocManager() {
    static auto* manager = new JdApDocManager;
    return manager;
}
