// The editor object and its reactors (design note in jdeditor.h), and the
// notifications of LISP evaluation at the command line.
#include "jdeditor.h"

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
