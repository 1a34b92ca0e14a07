// Opening and closing documents (see jddocuments.h).
#include "jddocuments.h"

#include "jdads.h"
#include "jdapdoc.h"
#include "jdcmd.h"
#include "jdeditor.h"
#include "jddocfile.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<JdRxEntryPointFn, void*>>& drawingModules() {
    static std::vector<std::pair<JdRxEntryPointFn, void*>> modules;
    return modules;
}

// Untitled drawings are numbered for the process: Drawing1.dwg, Drawing2.dwg ...
std::wstring nextUntitledName() {
    static unsigned counter = 0;
    return L"Drawing" + std::to_wstring(++counter) + L".dwg";
}

// Message JdRxLoadDwg to the modules, then the start-up command a module
// registered for new drawings.
void drawingLoaded() {
    const auto modules = drawingModules();   // a module may leave while told
    for (const auto& [entryPoint, appId] : modules) entryPoint(JdRxLoadDwg, appId);
    jdedCommandStack()->runCommand(L"_LspInnerLoadInit");
}

}  // namespace

void jdhostAddDrawingModule(JdRxEntryPointFn entryPoint, void* appId) {
    auto& modules = drawingModules();
    for (const auto& m : modules)
        if (m.first == entryPoint) return;
    modules.emplace_back(entryPoint, appId);
}

void jdhostRemoveDrawingModule(JdRxEntryPointFn entryPoint) {
    auto& modules = drawingModules();
    modules.erase(std::remove_if(modules.begin(), modules.end(), [entryPoint](const auto& m) { return m.first == entryPoint; }),
                  modules.end());
}

// A drawing file opened is told to the editor reactors: beginDwgOpen before
// anything happens, endDwgOpen once it was read (null database when it did
// not read), dwgFileOpened once the document holds it, before the modules
// and the start-up hear of it.
JdApDocument* jdhostOpenDocument(const std::wstring& path, std::wstring& error) {
    JdApDocManager* docs = jdDocManager();
    JdEditor* editor = jdEditor();
    if (!path.empty()) editor->notify([&](JdEditorReactor* r) { r->beginDwgOpen(path.c_str()); });
    JdApDocument* previous = docs->curDocument();
    JdApDocument* doc = docs->createDocument(path.empty() ? nextUntitledName().c_str() : path.c_str());
    const int status = path.empty() ? jdhostNewDrawing(doc) : jdhostOpenDrawing(doc, path, error);
    if (status != JdNormal) {
        if (path.empty()) error = L"cannot start a new drawing";
        else editor->notify([&](JdEditorReactor* r) { r->endDwgOpen(path.c_str(), nullptr); });
        docs->destroyDocument(doc);
        if (previous) docs->setCurDocument(previous);
        return nullptr;
    }
    if (!path.empty()) {
        JdDbDatabase* db = doc->database();
        editor->notify([&](JdEditorReactor* r) { r->endDwgOpen(path.c_str(), db); });
        // A reactor may have closed it meanwhile.
        if (!docs->isOpen(doc)) return nullptr;
        editor->notify([&](JdEditorReactor* r) { r->dwgFileOpened(db, path.c_str()); });
        if (!docs->isOpen(doc)) return nullptr;
    }
    drawingLoaded();
    return doc;
}

// beginClose reaches the editor reactors while the drawing is still whole.
int jdhostCloseDocument(JdApDocument* doc) {
    JdApDocManager* docs = jdDocManager();
    if (!docs->isOpen(doc)) return JdError;
    JdDbDatabase* db = doc->database();
    jdEditor()->notify([db](JdEditorReactor* r) { r->beginClose(db); });
    docs->destroyDocument(doc);   // does nothing when a reactor closed it already
    return JdNormal;
}

std::wstring jdhostDocumentTitle(const JdApDocument* doc) {
    if (!doc) return {};
    return std::filesystem::path(doc->fileName()).filename().wstring();
}
