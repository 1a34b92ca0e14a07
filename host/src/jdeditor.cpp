// The editor object and its reactors (design note in jdeditor.h), and the
// notifications of LISP evaluation at the command line.
#include "jdeditor.h"

#include "jdads.h"
#include "jdapdoc.h"

JdEditor* jdEditor() {
    // Never destroyed: modules may remove their reactors while the process
    // exits. Entered in the system registry where modules look it up.
    static JdEditor* editor = [] {
        auto* e = new JdEditor;
        jdrxSysRegistry()->atPut(L"JdEditor", e);
        return e;
    }();
    return editor;
}

JdEditorReactor::~JdEditorReactor() { jdEditor()->removeReactor(this); }

namespace {
int g_lispDepth = 0;
}  // namespace

void jdedLispWillStart(const wchar_t* text) {
    if (g_lispDepth++ > 0) return;
    std::wstring firstLine = text ? text : L"";
    const size_t br = firstLine.find_first_of(L"\r\n");
    if (br != std::wstring::npos) firstLine.erase(br);
    jdEditor()->notify([&](JdEditorReactor* r) { r->lispWillStart(firstLine.c_str()); });
}

void jdedLispEnded() {
    if (g_lispDepth == 0 || --g_lispDepth > 0) return;
    jdEditor()->notify([](JdEditorReactor* r) { r->lispEnded(); });
}

void jdedLispCancelled() {
    if (g_lispDepth == 0 || --g_lispDepth > 0) return;
    jdEditor()->notify([](JdEditorReactor* r) { r->lispCancelled(); });
}

bool jdedLispActive() { return g_lispDepth > 0; }

namespace {
// Commands running (nested ones count), and the document the outermost
// locked with its lock before.
int g_commandDepth = 0;
JdApDocument* g_lockedDoc = nullptr;
JdApDocLockMode g_lockBefore = kJdNotLocked;

// Forgets the locked document when it closes while its command runs (CLOSE).
struct LockedDocWatch : JdApDocManagerReactor {
    void documentToBeDestroyed(JdApDocument* doc) override {
        if (doc == g_lockedDoc) g_lockedDoc = nullptr;
    }
};
void watchLockedDoc() {
    static auto* watch = [] {   // never destroyed, like the manager
        auto* w = new LockedDocWatch;
        jdDocManager()->addReactor(w);
        return w;
    }();
    (void)watch;
}
}  // namespace

void jdhostCommandWillStart(const wchar_t* name) {
    const wchar_t* cmd = name ? name : L"";
    if (g_commandDepth++ == 0) {
        JdApDocManager* docs = jdDocManager();
        watchLockedDoc();
        g_lockedDoc = docs->curDocument();
        if (g_lockedDoc) {
            g_lockBefore = g_lockedDoc->lockMode();
            docs->setLockMode(g_lockedDoc, kJdWrite, cmd);
        }
    }
    jdEditor()->notify([cmd](JdEditorReactor* r) { r->commandWillStart(cmd); });
}

void jdhostCommandEnded(const wchar_t* name, int status) {
    const wchar_t* cmd = name ? name : L"";
    jdEditor()->notify([cmd, status](JdEditorReactor* r) {
        if (status == JdNormal || status == JdNone) r->commandEnded(cmd);
        else if (status == JdCancel) r->commandCancelled(cmd);
        else r->commandFailed(cmd);
    });
    if (g_commandDepth == 0 || --g_commandDepth > 0) return;
    // The document may have been closed meanwhile (setLockMode ignores it then).
    if (JdApDocument* doc = g_lockedDoc) {
        g_lockedDoc = nullptr;
        jdDocManager()->setLockMode(doc, g_lockBefore, cmd);
    }
}
