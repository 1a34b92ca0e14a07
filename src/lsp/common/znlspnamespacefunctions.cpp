// Namespace and blackboard built-ins: exports and imports between a
// document and its bundles, the document's variables seen from a bundle,
// the process-wide blackboard, propagation and loading into every open
// document, the loaded-bundle queries, the import of host-application
// functions, and the exits of a bundle's evaluation.
//
// "Every open document" is the table of open document environments
// (ZnLspDocEnv::openDocuments), in the order they were opened; the
// document of the calling environment is the active one.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "jdads.h"
#include "jdextapp.h"
#include "jdfile.h"
#include "znlspbuiltin.h"
#include "znlspdocenv.h"
#include "znlspload.h"
#include "znlspvlxmodule.h"
#include "znlspplugin.h"

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

ZnLspDocEnv* docOf(ZnLspEnv& env) { return env.isDocEnv() ? static_cast<ZnLspDocEnv*>(&env) : env.GetDocEnv(); }

// A name argument (string or symbol), upper-cased.
bool argName(ZnLspArgument& args, size_t i, std::string& name, ZnLspErrorObjectNode& err) {
    if (!znArgStrOrSym(args, i, name, err)) return false;
    name = upper(std::move(name));
    return true;
}

// The printed list of the arguments from `from` on ("输入数据非法 " detail).
std::string printedArgs(ZnLspArgument& args, size_t from) {
    ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
    for (size_t i = from; i < args.ArgCount(); ++i) items->AddNode(args.getArgEx(i)->AddRef());
    ZnLspNodeRef list(ZnLspNode::createListNode(items));
    return znPrinted(list.get());
}

// The bundle of a name in the calling environment's document, or null with
// "未找到 LISP 应用程序 " and the name.
ZnLspVlxModulePtr findApplication(ZnLspEnv& env, const std::string& name, ZnLspErrorObjectNode& err) {
    ZnLspDocEnv* doc = docOf(env);
    ZnLspVlxModulePtr m = doc ? doc->findBundle(JdString::fromUtf8(name.c_str(), name.size())) : nullptr;
    if (!m) znFail(err, MSG_APP_NOT_FOUND, name);
    return m;
}

ZnLspNode* exportedNames(const ZnLspEnv* env) {
    if (!env || env->getExportFunctions().empty()) return znNil();
    ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
    for (const auto& [name, number] : env->getExportFunctions()) items->AddNode(znStr(name));
    return ZnLspNode::createListNode(items);
}

// Binds a name in an environment to a copy of a value made for its board.
void bindCopy(ZnLspEnv& target, const std::string& name, const ZnLspNode* value) {
    target.SetSymbolValue(name, value->regainSymbolPtr(target));
}

// --- Exports and imports ----------------------------------------------------------------

// (VL-DOC-EXPORT name): T.
ZnLspNode* fnDocExport(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!argName(args, 0, name, err)) return nullptr;
    env.FunctionExport(name);
    return znT(env);
}

// (VL-DOC-IMPORT [application] function...): nil; imports only into a
// bundle's namespace, from a bundle of its document.
ZnLspNode* fnDocImport(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspVlxModulePtr app;
    size_t first = 0;
    if (args.getArgEx(0)->IsString()) {
        std::string name;
        if (!znArgString(args, 0, name, err)) return nullptr;
        if (!(app = findApplication(env, name, err))) return nullptr;
        first = 1;
    }
    for (size_t i = first; i < args.ArgCount(); ++i)
        if (!args.getArgEx(i)->IsSymbolNode()) return znFail(err, MSG_BAD_INPUT, printedArgs(args, first));
    if (!app || env.isDocEnv()) return znNil();
    if (first == args.ArgCount()) {
        env.FunctionImportAll(app.get());
    } else {
        for (size_t i = first; i < args.ArgCount(); ++i)
            env.FunctionImport(app.get(), static_cast<ZnLspSymbolNode*>(args.getArgEx(i))->SymbolName().view());
    }
    return znNil();
}

// (VL-LIST-EXPORTED-FUNCTIONS [application]): the names a bundle, or the
// document, exports.
ZnLspNode* fnListExported(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znGiven(args, 0)) {
        std::string name;
        if (!znArgStrOrSym(args, 0, name, err)) return nullptr;
        ZnLspVlxModulePtr app = findApplication(env, name, err);
        return app ? exportedNames(app->GetModuleEnv()) : nullptr;
    }
    return exportedNames(docOf(env));
}

// --- The document's variables ---------------------------------------------------------------

// (VL-DOC-REF name): the variable's value in the document.
ZnLspNode* fnDocRef(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!argName(args, 0, name, err)) return nullptr;
    ZnLspDocEnv* doc = docOf(env);
    const ZnLspNode* v = doc ? doc->GetSymbolValue(name) : nullptr;
    return v ? v->regainSymbolPtr(env) : znNil();
}

// (VL-DOC-SET name value): sets the document's variable; a symbol value
// becomes the document's symbol of that name (and the result is nil).
ZnLspNode* fnDocSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!argName(args, 0, name, err)) return nullptr;
    ZnLspDocEnv* doc = docOf(env);
    const ZnLspNode* value = args.getArgEx(1);
    if (value->IsSymbolNode() && !value->IsLspFalse()) {
        const std::string target = upper(static_cast<const ZnLspSymbolNode*>(value)->SymbolName().bytes());
        if (doc) doc->SetSymbolValue(name, doc->regainSymbolNode(target));
        return znNil();
    }
    if (doc) bindCopy(*doc, name, value);
    return value->CloneItem();
}

// --- The blackboard ------------------------------------------------------------------------------

// (VL-BB-SET name value): the value, stored on the blackboard.
ZnLspNode* fnBbSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!argName(args, 0, name, err)) return nullptr;
    const ZnLspNode* value = args.getArgEx(1);
    if (!value->isCanExport(&err)) return nullptr;
    ZnLspBoard* board = ZnLspEnv::GetBlackBoard();
    board->SetSymbolValue(name, value->regainSymbolPtr(*board));
    return value->CloneItem();
}

// (VL-BB-REF name): the blackboard's value, also set as the caller's
// variable of that name (nil when the blackboard has none).
ZnLspNode* fnBbRef(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!argName(args, 0, name, err)) return nullptr;
    const ZnLspNode* v = ZnLspEnv::GetBlackBoard()->GetSymbolValue(name);
    if (v) bindCopy(env, name, v);
    else env.SetSymbolValue(name, znNil());
    return env.CopySymbolValue(name);
}

// (VL-PROPAGATE 'symbol): the symbol's value, copied into every open
// document and every separate namespace of theirs, and into the documents
// opened later.
ZnLspNode* fnPropagate(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspSymbolNode* sym = nullptr;
    if (!znArgSymbol(args, 0, sym, err)) return nullptr;
    const std::string name = sym->SymbolName().bytes();
    ZnLspNodeRef value(sym->copyValue());
    if (!value->isCanExport(&err)) return nullptr;
    ZnLspAppEnv* white = ZnLspEnv::GetWhiteBoard();
    white->SetSymbolValue(name, value->regainSymbolPtr(*white));
    // A copy of the table: nothing here opens or closes a document, but the
    // walk must not depend on that.
    const std::map<uint64_t, ZnLspDocEnv*> docs = ZnLspDocEnv::openDocuments();
    for (const auto& [serial, doc] : docs) {
        bindCopy(*doc, name, value.get());
        for (const ZnLspVlxModulePtr& m : doc->bundles())
            if (m->IsSeparateNamespace())
                if (ZnLspEnv* own = m->GetModuleEnv()) bindCopy(*own, name, value.get());
    }
    return value.release();
}

// (VL-LOAD-COM) and (VL-LOAD-REACTORS): the first call from a document
// imports the ActiveX board, where host modules register their functions,
// into every open document and into each of their separate namespaces that
// asked for it; documents opened later import it as they start. Later calls,
// and a call with its one optional argument, do nothing. No value.
ZnLspNode* fnLoadCom(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    if (args.ArgCount() == 0 && env.isDocEnv() && !ZnLspEnv::ActiveXLoaded()) {
        // The modules that serve the board register their functions as
        // they load; start-up loads none of them.
        jdedDemandLoad(ZNLSP_ACTIVEX_SERVICE);
        const std::map<uint64_t, ZnLspDocEnv*> docs = ZnLspDocEnv::openDocuments();
        for (const auto& [serial, doc] : docs) {
            doc->ImportActiveX();
            for (const ZnLspVlxModulePtr& m : doc->bundles())
                if (m->IsSeparateNamespace() && m->IsImportActiveX())
                    if (ZnLspEnv* own = m->GetModuleEnv()) own->ImportActiveX();
        }
        ZnLspEnv::SetActiveXLoaded();
    }
    return znNone(env);
}

// --- Loading into every document -------------------------------------------------------------------

std::string trimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Loads a path into one document by its extension; null with the error set
// (an extension of no program kind fails with `failText`).
ZnLspNode* loadByKind(ZnLspDocEnv& doc, const JdString& path, const std::string& failText, ZnLspErrorObjectNode& err) {
    JdString ext;
    jdutSplitPath(path.c_str(), nullptr, nullptr, &ext);
    if (ext.compareNoCase(L".FAS") == 0) return znLoadFasFile(doc, path, err);
    if (ext.compareNoCase(L".LSP") == 0 || ext.compareNoCase(L".ILE") == 0) return znLoadLspFile(doc, path, err);
    if (ext.compareNoCase(L".VLX") == 0) return znLoadVlxFile(doc, path, err);
    return znFail(err, MSG_LOAD_ALL_FAILED, failText);
}

// (VL-LOAD-ALL "file"): loads the file into every open document and
// remembers it for the documents opened later; the result is the active
// document's load result.
ZnLspNode* fnLoadAll(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string text;
    if (!znArgString(args, 0, text, err)) return nullptr;
    const std::string failText = znPrinted(args.getArgEx(0));
    const std::string name = trimBlanks(text);
    if (name.empty()) return znFail(err, MSG_LOAD_ALL_FAILED, failText);
    const JdString wide = JdString::fromUtf8(name.c_str(), name.size());
    JdString path;
    bool found = false;
    if (name.find('.') == std::string::npos) {
        for (const wchar_t* ext : {L".lsp", L".ile", L".fas", L".vlx"})
            if ((found = env.FindFile(wide + JdString(ext), path))) break;
    } else {
        found = env.FindFile(wide, path);
    }
    if (!found || isDir(path.c_str())) return znFail(err, MSG_LOAD_ALL_FAILED, failText);
    // Later documents load it from wherever they stand.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path.toUtf8(), ec);
    if (!ec) path = JdString::fromUtf8(absolute.lexically_normal().string().c_str());

    ZnLspDocEnv* active = docOf(env);
    ZnLspNodeRef result;
    bool everyDocument = true;
    const std::map<uint64_t, ZnLspDocEnv*> docs = ZnLspDocEnv::openDocuments();
    for (const auto& [serial, doc] : docs) {
        if (!ZnLspDocEnv::findBySerial(serial)) continue;   // closed by a load meanwhile
        ZnLspErrorObjectNode docErr;
        ZnLspNodeRef value(loadByKind(*doc, path, failText, docErr));
        if (!value) {
            everyDocument = false;
            if (doc == active) err = docErr;
            break;
        }
        if (doc == active) result = std::move(value);
    }
    if (!result) return err.IsOk() ? znFail(err, MSG_LOAD_ALL_FAILED, failText) : nullptr;
    if (everyDocument) ZnLspEnv::GetWhiteBoard()->AppendAutoLoadFileName(path);
    return result.release();
}

// --- Loaded bundles ----------------------------------------------------------------------------------

// (VL-VLX-LOADED-P name): T when a bundle of that name is loaded with a
// separate namespace.
ZnLspNode* fnVlxLoadedP(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgStrOrSym(args, 0, name, err)) return nullptr;
    ZnLspDocEnv* doc = docOf(env);
    ZnLspVlxModulePtr m = doc ? doc->findBundle(JdString::fromUtf8(name.c_str(), name.size())) : nullptr;
    return znBool(env, m && m->IsSeparateNamespace());
}

// (VL-LIST-LOADED-VLX): the names of the bundles with a separate namespace,
// as symbols, in load order.
ZnLspNode* fnListLoadedVlx(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    ZnLspDocEnv* doc = docOf(env);
    if (!doc) return znNil();
    ZnLspNodePtrArray* items = nullptr;
    for (const ZnLspVlxModulePtr& m : doc->bundles()) {
        if (!m->IsSeparateNamespace()) continue;
        if (!items) items = ZnLspNodePtrArray::alloc_me();
        items->AddNode(env.regainSymbolNode(upper(m->m_name.toUtf8())));
    }
    return items ? ZnLspNode::createListNode(items) : znNil();
}

// (VL-UNLOAD-VLX name): T when a bundle with a separate namespace was
// unloaded (its namespace and unpack directory go with it), nil for a
// bundle loaded into the document itself.
ZnLspNode* fnUnloadVlx(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgStrOrSym(args, 0, name, err)) return nullptr;
    ZnLspVlxModulePtr m = findApplication(env, name, err);
    if (!m) return nullptr;
    if (!m->IsSeparateNamespace()) return znNil();
    docOf(env)->removeBundle(m.get());
    return znT(env);
}

// (VL-GET-RESOURCE name): the text of the resource NAME.txt of the bundle
// being loaded, nil when no bundle is being loaded or it has none.
ZnLspNode* fnGetResource(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgStrOrSym(args, 0, name, err)) return nullptr;
    ZnLspVlxModule* m = znVlxLoading::innermost();
    if (!m) return znNil();
    const std::string file = name + ".txt";
    JdString path;
    if (!m->FindModuleFileW(JdString::fromUtf8(file.c_str(), file.size()), path)) return znNil();
    std::string text;
    if (!jdutReadContentFromFile(path.c_str(), text)) return znNil();
    return znStr(std::move(text));
}

// --- Host-application functions ------------------------------------------------------------------

// Binds in `env` every host-application function of the document.
void importRxFunctions(ZnLspEnv& env, ZnLspDocEnv& doc) {
    std::vector<std::pair<std::string, ZnLspNode*>> found;
    doc.forEachSymbol([&found](ZnLspSymbolNode* sym) {
        if (sym->hasValue() && sym->value()->type() == LSP_TYPE_RXFUN)
            found.emplace_back(sym->SymbolName().bytes(), sym->value());
    });
    for (const auto& [name, value] : found) env.SetSymbolValue(name, value->CloneItem());
}

// Whether the host has a module of that name loaded (its file name, with
// or without extension, compared without regard to case).
bool hostModuleLoaded(const JdString& name) {
    resbuf* chain = jdedJrxLoaded();
    bool found = false;
    for (const resbuf* rb = chain; rb && !found; rb = rb->rbnext) {
        if (rb->restype != JdRtString || !rb->resval.rstring) continue;
        const JdString entry(rb->resval.rstring);
        found = entry.compareNoCase(name) == 0 || jdutGetFileNoExtName(entry.c_str()).compareNoCase(name) == 0;
    }
    if (chain) jdutRelRb(chain);
    return found;
}

// (VL-ARX-IMPORT [application | 'function]): imports host-application
// functions of the document into a bundle's namespace.
ZnLspNode* fnArxImport(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspDocEnv* doc = docOf(env);
    if (args.ArgCount() == 0) {
        if (env.isDocEnv() || !doc) return znNil();
        importRxFunctions(env, *doc);
        return znT(env);
    }
    const ZnLspNode* first = args.getArgEx(0);
    if (first->IsString()) {
        JdString name;
        if (!znArgWString(args, 0, name, err)) return nullptr;
        if (!hostModuleLoaded(name)) return znFail(err, MSG_ARX_NOT_FOUND, name.toUtf8());
        if (env.isDocEnv() || !doc) return znNil();
        importRxFunctions(env, *doc);
        return znT(env);
    }
    if (first->IsSymbolNode() && !first->IsLspFalse()) {
        if (env.isDocEnv() || !doc) return znNil();
        const std::string name = static_cast<const ZnLspSymbolNode*>(first)->SymbolName().bytes();
        const ZnLspNode* v = doc->GetSymbolValue(name);
        if (!v || v->type() != LSP_TYPE_RXFUN) return znNil();
        env.SetSymbolValue(name, v->CloneItem());
        return znT(env);
    }
    return znFail(err, MSG_BAD_INPUT, printedArgs(args, 0));
}

// --- Leaving a bundle's evaluation -------------------------------------------------------------

// (VL-EXIT-WITH-ERROR "message"): ends the bundle's evaluation; the
// document's caller receives the message as its error. In a document it is
// an error with that message.
ZnLspNode* fnExitWithError(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString message;
    if (!znArgWString(args, 0, message, err)) return nullptr;
    if (env.isDocEnv()) err.SetMessage(message);
    else err.SetExitError(ZnLspNode::createCADStringNode(message));
    return nullptr;
}

// (VL-EXIT-WITH-VALUE value): ends the bundle's evaluation; the document's
// caller receives the value. In a document it is the value.
ZnLspNode* fnExitWithValue(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNode* value = args.getArgEx(0);
    if (env.isDocEnv()) return value->AddRef();
    if (!value->isDocExport(&err)) return nullptr;
    err.SetExitValue(value->AddRef());
    return nullptr;
}

}  // namespace

extern const ZnLspBuiltinDef g_znNamespaceFunctions[] = {
    ZN_BUILTIN("VL-DOC-EXPORT", fnDocExport, 1, 1),
    ZN_BUILTIN("VL-DOC-IMPORT", fnDocImport, 1, -1),
    ZN_BUILTIN("VL-DOC-REF", fnDocRef, 1, 1),
    ZN_BUILTIN("VL-DOC-SET", fnDocSet, 2, 2),
    ZN_BUILTIN("VL-LIST-EXPORTED-FUNCTIONS", fnListExported, 0, 1),
    ZN_BUILTIN("VL-BB-REF", fnBbRef, 1, 1),
    ZN_BUILTIN("VL-BB-SET", fnBbSet, 2, 2),
    ZN_BUILTIN("VL-PROPAGATE", fnPropagate, 1, 1),
    ZN_BUILTIN("VL-LOAD-ALL", fnLoadAll, 1, 1),
    ZN_BUILTIN("VL-VLX-LOADED-P", fnVlxLoadedP, 1, 1),
    ZN_BUILTIN("VL-LIST-LOADED-VLX", fnListLoadedVlx, 0, 0),
    ZN_BUILTIN("VL-UNLOAD-VLX", fnUnloadVlx, 1, 1),
    ZN_BUILTIN("VL-GET-RESOURCE", fnGetResource, 1, 1),
    ZN_BUILTIN("VL-ARX-IMPORT", fnArxImport, 0, -1),
    ZN_BUILTIN("VL-EXIT-WITH-ERROR", fnExitWithError, 1, 1),
    ZN_BUILTIN("VL-EXIT-WITH-VALUE", fnExitWithValue, 1, 1),
    ZN_BUILTIN("VL-LOAD-COM", fnLoadCom, 0, 1),
    ZN_BUILTIN("VL-LOAD-REACTORS", fnLoadCom, 0, 1),
    ZN_BUILTIN_END,
};
