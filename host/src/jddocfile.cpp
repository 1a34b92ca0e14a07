// Opening, starting and saving the drawing of a document (see jddocfile.h).
#include "jddocfile.h"

#include "jdapdoc.h"
#include "jddbdatabase.h"
#include "jddxf.h"
#include "jdedit.h"
#include "jdeditor.h"
#include "jdhost.h"
#include "jdsysvar.h"

#include <filesystem>
#include <memory>

namespace {

// The variables that name the document's file: DWGNAME the file name,
// DWGPREFIX its folder with a trailing '/', DWGTITLED 1 once it has one.
void nameDrawing(JdApDocument* doc, const std::wstring& path, bool titled) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path full = path.empty() ? fs::path() : fs::absolute(fs::path(path), ec);
    if (ec) full = fs::path(path);
    if (titled) doc->setFileName(full.wstring());
    const bool current = jdDocManager()->curDocument() == doc;
    if (!current) return;   // the variables below are the current drawing's
    auto setText = [](const wchar_t* name, const std::wstring& value) {
        resbuf rb{};
        rb.restype = JdRtString;
        rb.resval.rstring = const_cast<wchar_t*>(value.c_str());
        jdhostSetVarForce(name, &rb);
    };
    if (!titled && *doc->fileName()) {
        // An untitled drawing is known by the document's name.
        setText(L"DWGNAME", fs::path(doc->fileName()).filename().wstring());
    } else if (titled) {
        setText(L"DWGNAME", full.filename().wstring());
        std::wstring prefix = full.parent_path().wstring();
        if (prefix.empty() || prefix.back() != L'/') prefix += L'/';
        setText(L"DWGPREFIX", prefix);
    }
    resbuf flag{};
    flag.restype = JdRtShort;
    flag.resval.rint = titled ? 1 : 0;
    jdhostSetVarForce(L"DWGTITLED", &flag);
}

}  // namespace

int jdhostOpenDrawing(JdApDocument* doc, const std::wstring& path, std::wstring& error) {
    if (!doc) {
        error = L"there is no drawing to open the file into";
        return JdError;
    }
    auto db = std::make_unique<JdDbDatabase>(doc);
    JdDxfError err;
    if (db->readDwgFile(path, &err) != JdNormal) {
        error = err.text();
        return JdError;
    }
    JdDbDatabase* loaded = db.release();
    doc->setDatabase(loaded);   // the document owns the database from here
    jdhostResetDrawingVars(doc);
    for (const auto& [name, tags] : loaded->fileVariables()) jdhostSetDrawingVar(name.c_str(), tags, doc);
    nameDrawing(doc, path, true);
    doc->clearDbmod();
    return JdNormal;
}

int jdhostNewDrawing(JdApDocument* doc) {
    if (!doc) return JdError;
    doc->setDatabase(new JdDbDatabase(doc));   // the document owns it
    jdhostResetDrawingVars(doc);
    nameDrawing(doc, {}, false);
    doc->clearDbmod();
    return JdNormal;
}

int jdhostSaveDrawing(JdApDocument* doc, const std::wstring& path, std::wstring& error) {
    if (!doc) {
        error = L"there is no drawing to save";
        return JdError;
    }
    // Editor reactors hear beginSave before the write and saveComplete
    // after a good one (a failed write is told as abortDxfOut).
    JdDbDatabase* db = doc->database();
    const bool managed = jdDocManager()->isOpen(doc);
    jdEditor()->notify([&](JdEditorReactor* r) { r->beginSave(db, path.c_str()); });
    if (managed && !jdDocManager()->isOpen(doc)) {
        error = L"the drawing was closed before it was saved";
        return JdError;
    }
    JdDxfError err;
    if (db->writeDxfFile(path, &err) != JdNormal) {
        error = err.text();
        return JdError;
    }
    nameDrawing(doc, path, true);
    doc->clearDbmod();
    jdEditor()->notify([&](JdEditorReactor* r) { r->saveComplete(db, path.c_str()); });
    return JdNormal;
}

bool jdhostDrawingTitled(JdApDocument* doc) {
    if (!doc || jdDocManager()->curDocument() != doc) return false;
    resbuf rb{};
    return jdedGetVar(L"DWGTITLED", &rb) == JdNormal && rb.resval.rint == 1;
}
