// Program loading: LOAD and its search over bundles, compiled modules and
// source files, the reading of source files (protected ones decoded first),
// the running of commands (an autoloaded command's file loaded first), the
// start-up loading of every drawing, and the small
// host-facing built-ins STARTAPP, INITDIA and G::STARTUP.
#include "znlspload.h"

#include <iconv.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "jdads.h"
#include "jdedit.h"
#include "jdfile.h"
#include "znlsparx.h"
#include "znlspbuiltin.h"
#include "znlspdocenv.h"
#include "znfas.h"
#include "znlspeval.h"
#include "znlspparser.h"
#include "znlspprotect.h"

namespace {

// Autoload entries of the command map: (file kind) with kind 1 for a LISP
// file (AUTOLOAD) and 2 for a host application module (AUTOARXLOAD).
constexpr long long kAutoloadLisp = 1;
constexpr long long kAutoloadArx = 2;

const wchar_t* const kFirstRunFile = L"ravn2022.lsp";
const wchar_t* const kDocumentFile = L"ravndoc.lsp";

ZnLspNode* failLoad(ZnLspErrorObjectNode& err, const JdString& name) {
    return znFail(err, MSG_LOAD_FAILED, name.toUtf8());
}

bool isExtension(const JdString& ext, const wchar_t* wanted) { return ext.compareNoCase(wanted) == 0; }

// The spellings of an extension to try, all in lower case first, then all
// in upper case, then the mixed ones: files keep the case they were written
// with, and extensions are compared without regard to case.
std::vector<JdString> extensionSpellings(const JdString& ext) {
    std::vector<JdString> out;
    auto add = [&out](const JdString& s) {
        for (const JdString& o : out)
            if (o == s) return;
        out.push_back(s);
    };
    JdString lower = ext, upper = ext;
    add(lower.makeLower());
    add(upper.makeUpper());
    std::vector<size_t> letters;
    for (size_t i = 0; i < ext.length(); ++i) {
        const wchar_t c = ext.getAt(i);
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) letters.push_back(i);
    }
    // Every mix for the usual short extensions; longer ones keep the two.
    if (letters.size() <= 4) {
        for (unsigned mask = 1; mask + 1 < (1u << letters.size()); ++mask) {
            JdString s = lower;
            for (size_t b = 0; b < letters.size(); ++b)
                if (mask & (1u << b)) s.setAt(letters[b], wchar_t(s.getAt(letters[b]) - L'a' + L'A'));
            add(s);
        }
    }
    add(ext);
    return out;
}

// A folder is never a program file.
bool findProgramFile(ZnLspEnv& env, const JdString& name, JdString& path) {
    return env.FindFile(name, path) && !isDir(path.c_str());
}

bool findWithExtension(ZnLspEnv& env, const JdString& stem, const JdString& ext, JdString& path) {
    for (const JdString& spelling : extensionSpellings(ext))
        if (findProgramFile(env, stem + spelling, path)) return true;
    return false;
}

// LOAD's search: a name without extension tries the bundle, the compiled
// module and the source file, then the name as written; a name with an
// extension is that file (its extension in any case).
bool findLoadFile(ZnLspEnv& env, const JdString& name, const JdString& ext, JdString& path) {
    if (ext.isEmpty()) {
        for (const wchar_t* kind : {L".VLX", L".FAS", L".LSP"})
            if (findWithExtension(env, name, JdString(kind), path)) return true;
        return findProgramFile(env, name, path);
    }
    if (findProgramFile(env, name, path)) return true;
    return findWithExtension(env, name.left(name.length() - ext.length()), ext, path);
}

// The text of a string system variable (empty when it is not one).
std::string readTextVar(const wchar_t* name) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal) return std::string();
    std::string text;
    if (rb.restype == JdRtString && rb.resval.rstring) {
        text = JdString(rb.resval.rstring).toUtf8();
        jdutDelBuffer(rb.resval.rstring);
    }
    return text;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned lo = 0x80, hi = 0xBF;   // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (n - i < len) return false;
        const unsigned c1 = static_cast<unsigned char>(s[i + 1]);
        if (c1 < lo || c1 > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// An iconv conversion descriptor, closed on every path.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Converts the whole text; false when a byte sequence is not in the
    // source code page.
    bool convert(const std::string& in, std::string& out) {
        out.assign(in.size() + in.size() / 2 + 16, '\0');
        char* inp = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        size_t used = 0;
        for (bool flushing = false;;) {
            char* outp = out.data() + used;
            size_t outLeft = out.size() - used;
            const size_t r = flushing ? iconv(m_cd, nullptr, nullptr, &outp, &outLeft)
                                      : iconv(m_cd, &inp, &inLeft, &outp, &outLeft);
            used = size_t(outp - out.data());
            if (r == size_t(-1)) {
                if (errno != E2BIG) return false;
                out.resize(out.size() * 2);
                continue;
            }
            if (flushing) break;
            flushing = true;   // then the shift state of stateful code pages
        }
        out.resize(used);
        return true;
    }

private:
    iconv_t m_cd;
};

// Source text that is not UTF-8 is in the code page named by LSPCODEPAGE
// and is converted; with the setting empty its bytes are kept as they are
// (the lossless reading of text that is not UTF-8). False with the error
// set when the code page is unknown or the text is not in it.
bool decodeSourceText(std::string& content, const JdString& path, ZnLspErrorObjectNode& err) {
    if (isUtf8(content)) return true;
    const std::string codePage = readTextVar(L"LSPCODEPAGE");
    if (codePage.empty()) return true;
    Converter converter("UTF-8", codePage.c_str());
    std::string text;
    if (!converter.ok() || !converter.convert(content, text)) {
        err.SetMessage(znMessage(MSG_SOURCE_CODE_PAGE, {JdString::fromUtf8(codePage.c_str()), path}));
        return false;
    }
    content.swap(text);
    return true;
}

int readIntVar(const wchar_t* name) {
    resbuf rb{};
    if (jdedGetVar(name, &rb) != JdNormal) return 0;
    int v = 0;
    if (rb.restype == JdRtShort) v = rb.resval.rint;
    else if (rb.restype == JdRtLong) v = rb.resval.rlong;
    else if (rb.restype == JdRtString && rb.resval.rstring) jdutDelBuffer(rb.resval.rstring);
    return v;
}

// While a file loads, its folder is searched first (ZnLspEnv::FindFile).
class LoadingFolder {
public:
    LoadingFolder(ZnLspEnv& env, const JdString& path) : m_env(env) { env.pushLoadingFolder(jdutGetFilePath(path.c_str())); }
    ~LoadingFolder() { m_env.popLoadingFolder(); }
    LoadingFolder(const LoadingFolder&) = delete;
    LoadingFolder& operator=(const LoadingFolder&) = delete;

private:
    ZnLspEnv& m_env;
};

JdString fileNameOf(const JdString& path) {
    JdString base, ext;
    jdutSplitPath(path.c_str(), nullptr, &base, &ext);
    return base + ext;
}

// Loads a file as LOAD does and shows an error (start-up loading).
void loadShowingErrors(ZnLspEnv& env, const JdString& name) {
    ZnLspErrorObjectNode err;
    ZnLspNodeRef value(znLoadFile(env, name, err));
    if (!value && !err.IsOk()) err.Show(&env);
}

}  // namespace

// --- Loading ----------------------------------------------------------------------------------

ZnLspNode* znLoadFile(ZnLspEnv& env, const JdString& name, ZnLspErrorObjectNode& err) {
    JdString base, ext;
    jdutSplitPath(name.c_str(), nullptr, &base, &ext);
    // Later drawings do not load the per-process start-up file "ravn" again
    // unless ACADLSPASDOC says so.
    if (!env.getFileLoaded() && !ZnLspEnv::GetWhiteBoard()->getFirstRun() && base.compareNoCase(L"ravn") == 0 &&
        (isExtension(ext, L".lsp") || isExtension(ext, L".ile")) && readIntVar(L"ACADLSPASDOC") == 0)
        return znNil();

    JdString path;
    if (!findLoadFile(env, name, ext, path)) return failLoad(err, name);
    JdString foundExt;
    jdutSplitPath(path.c_str(), nullptr, nullptr, &foundExt);
    ZnLspNodeRef value;
    {
        LoadingFolder folder(env, path);
        if (isExtension(foundExt, L".VLX")) value.reset(znLoadVlxFile(env, path, err));
        else if (isExtension(foundExt, L".FAS")) value.reset(znLoadFasFile(env, path, err));
        else value.reset(znLoadLspFile(env, path, err));
    }
    if (!value) return err.IsOk() ? failLoad(err, name) : nullptr;
    env.addLoadedFilePath(path);
    return value.release();
}

ZnLspNode* znLoadLspFile(ZnLspEnv& env, const JdString& path, ZnLspErrorObjectNode& err) {
    std::string content;
    bool tooLarge = false;
    if (!jdutReadContentFromFile(path.c_str(), content, &tooLarge)) {
        // A wait for the file (a pipe without a writer) ended by Ctrl-C.
        if (env.IsUserBreak()) return znFail(err, ERR_CANCELLED);
        if (tooLarge) return znFail(err, MSG_LOAD_TOO_LARGE, path.toUtf8());
        // The text of the type error, as a whole message (error -1).
        err.SetCodeMessage(ERR_BAD_ARG_TYPE, znMessage(MSG_INPUT_STREAM_NIL));
        return nullptr;
    }
    // A protected file is decoded whole before anything of it is read.
    if (znIsProtectedSource(content)) {
        std::string text;
        const ZnProtectStatus status = znProtectDecode(content, text, znProtectKey());
        if (status != ZnProtectStatus::Ok)
            return znFail(err, ERR_MESSAGE, std::string(znProtectStatusText(status)) + ": " + fileNameOf(path).toUtf8());
        content.swap(text);
    }
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
    if (!decodeSourceText(content, path, err)) return nullptr;

    ZnLspNodePtrArray* forms = nullptr;
    const int fileNumber = znSourceFileNumber(path);
    int faultLine = 0;
    const int code = znReadAllForms(env, content.data(), content.size(), forms, fileNumber, &faultLine);
    // Unbalanced parentheses do not prevent the forms read from running;
    // the load then fails with the reader's code, since the file was not
    // read whole (unless its forms failed first).
    if (code != 0 && code != RD_MORE_LPARENS && code != RD_MORE_RPARENS) {
        ZnLspNodePtrArray::FreeNodesArray(forms);
        err.SetError(code);
        return nullptr;
    }
    ZnLspNode* value = ZnLspEngine::ExecuteLspNode(forms, 0, env, err);
    ZnLspNodePtrArray::FreeNodesArray(forms);
    if (value && code != 0) {
        value->Release();
        err.SetError(code);
        err.noteWhere(fileNumber, faultLine);
        return nullptr;
    }
    return value;
}

// A compiled module that cannot be read, or is not one, yields null with the
// error OK, so that LOAD fails as for a missing file ("LOAD 失败: " and the
// name as written); a damaged one has shown its fault line first.
ZnLspNode* znLoadFasFile(ZnLspEnv& env, const JdString& path, ZnLspErrorObjectNode& err) {
    return Fas_Jet_Execute_LoadFas(nullptr, env, path, err);
}

namespace {

// Loads the file of an autoload entry of the document's command map (a host
// module that is loaded already is not loaded again); whether the command is
// then defined is the caller's to check.
bool znAutoloadCommandFile(ZnLspDocEnv& env, const ZnLspNode* entry, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(entry);
    JdString file;
    long long kind = 0;
    if (!l || l->length() != 2 || !l->item(0)->isStringp(file, nullptr) || !l->item(1)->isFixNump(kind, nullptr)) {
        znFail(err, MSG_LOAD_FAILED, znPrinted(entry));
        return false;
    }
    if (kind == kAutoloadArx) return znArxLoaded(file) || znArxLoad(file, err);
    ZnLspNodeRef value(znLoadFile(env, file, err));
    return bool(value);
}

}  // namespace

// --- Commands -----------------------------------------------------------------------------

// Runs a command of the map. An autoload entry loads its file first; the
// command must then be defined by a function, and every way in which it is
// not (the entry still waiting, replaced by another autoload entry, or gone)
// ends in the one message "no function definition: C:NAME".
int znRunCommand(ZnLspDocEnv& env, const std::string& name) {
    auto noDefinition = [&name]() {
        znPrintErrorLine(znErrorMessage(ERR_NO_FUNCTION, JdString::fromUtf8(("C:" + name).c_str())));
        return JdError;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        ZnLspNodeRef entry = ZnLspNodeRef::share(env.findCommandEntry(name));
        if (!entry) return attempt == 0 ? JdError : noDefinition();
        if (entry->IsSymbolNode()) {
            auto* sym = static_cast<ZnLspSymbolNode*>(entry.get());
            ZnLspNodeRef fn = ZnLspNodeRef::share(sym->value());
            if (fn->IsLspFalse()) {
                znPrintErrorLine(znErrorMessage(ERR_NO_FUNCTION, sym->SymbolName().ToAcCString()));
                return JdError;
            }
            if (!fn->IsFunctionObject() || fn->IsRefParam()) {
                znPrintErrorLine(znErrorMessage(ERR_BAD_FUNCTION, fn->valueToAcadString(true)));
                return JdError;
            }
            ZnLspStackScope scope;
            ZnLspErrorObjectNode err;
            ZnLspArgument args;
            ZnLspNodeRef result(static_cast<ZnLspFunctionNode*>(fn.get())->Execute(args, env, err));
            if (result && !result->IsNoneNode()) {
                const JdString shown = result->valueToAcadString(true) + JdString(L"\n");
                jdutPrintText(shown.c_str(), shown.length());
            }
            if (!err.IsOk()) {
                err.Show(&env);
                return JdError;
            }
            return JdNormal;
        }
        if (attempt > 0) return noDefinition();
        // An autoload entry: load the file, then run the command again.
        ZnLspErrorObjectNode err;
        if (!znAutoloadCommandFile(env, entry.get(), err)) {
            if (!err.IsOk()) err.Show(&env);
            return JdError;
        }
    }
    return JdError;
}

// --- Start-up ---------------------------------------------------------------------------------

void znAutoLoadLspFile(ZnLspEnv& env) {
    ZnLspAppEnv* whiteBoard = ZnLspEnv::GetWhiteBoard();
    JdString path;
    // Both start-up files are optional: only one that exists is loaded.
    if (whiteBoard->getFirstRun() && env.FindFile(JdString(kFirstRunFile), path)) loadShowingErrors(env, path);
    if (env.FindFile(JdString(kDocumentFile), path)) loadShowingErrors(env, path);
    const std::vector<JdString> files = whiteBoard->autoLoadFiles();
    for (const JdString& file : files) loadShowingErrors(env, file);
}

// The document start-up ("_LspInnerLoadInit" and docStartup): the start-up
// loading, then S::STARTUP when it is defined.
void znDocumentStartup(ZnLspDocEnv& env) {
    znAutoLoadLspFile(env);
    ZnLspEnv::GetWhiteBoard()->setFirstRun(false);
    env.setFileLoaded(true);
    ZnLspNode* fn = env.GetSymbolValue("S::STARTUP");
    if (!fn || !fn->IsFunctionObject() || fn->IsLspFalse() || fn->IsRefParam()) return;
    ZnLspStackScope scope;
    ZnLspErrorObjectNode err;
    ZnLspArgument args;
    ZnLspNodeRef keep = ZnLspNodeRef::share(fn);
    ZnLspNode::FreeNodeItem(static_cast<ZnLspFunctionNode*>(fn)->Execute(args, env, err));
    if (!err.IsOk()) err.Show(&env);
}

// --- Built-ins --------------------------------------------------------------------------------

namespace {

// (LOAD name [on-failure [third]]): the value of the file's last form; on
// failure the on-failure value when one was given.
ZnLspNode* fnLoad(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    ZnLspNode* value = znLoadFile(env, name, err);
    if (value) return value;
    // The on-failure value answers a failure, never the user's break.
    if (args.ArgCount() > 1 && err.code() != ERR_CANCELLED) {
        err.SetOk();
        return args.getArgEx(1)->AddRef();
    }
    return nullptr;
}

// (AUTOLOAD file commands) and (AUTOARXLOAD file commands): enters an
// autoload entry under every command name; nothing is entered unless all
// names are strings.
ZnLspNode* fnAutoload(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int magic) {
    std::string file;
    if (!znArgString(args, 0, file, err)) return nullptr;
    const ZnLspNode* commands = args.getArgEx(1);
    std::vector<std::string> names;
    if (!commands->IsNil()) {
        if (!commands->isListp(true, &err)) return nullptr;
        const ZnLspListNode* l = asList(commands);
        names.reserve(l->length());
        for (size_t i = 0; i < l->length(); ++i) {
            JdString command;
            if (!l->item(i)->isStringp(command, &err)) return nullptr;
            names.push_back(command.makeUpper().toUtf8());
        }
    }
    ZnLspDocEnv* doc = env.isDocEnv() ? static_cast<ZnLspDocEnv*>(&env) : env.GetDocEnv();
    if (!doc) return znNil();
    for (const std::string& name : names) {
        ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
        items->AddNode(znStr(file));
        items->AddNode(znInt(magic));
        doc->setCommand(name, ZnLspNode::createListNode(items));
    }
    return znNil();
}

// (STARTAPP application [arguments]): T when the host started the program.
ZnLspNode* fnStartApp(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString application, arguments;
    if (!znArgWString(args, 0, application, err)) return nullptr;
    if (args.ArgCount() > 1 && !znArgWString(args, 1, arguments, err)) return nullptr;
    return znBool(env, jdedStartApp(application.c_str(), arguments.c_str()) > 0);
}

// (INITDIA [flag]): the next user-input function shows its dialog unless
// the flag is nil or 0.
ZnLspNode* fnInitDia(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    for (size_t i = 0; i < args.ArgCount(); ++i)
        if (!args.getArgEx(i)->isValidNode(&err)) return nullptr;
    bool dialog = true;
    if (args.ArgCount() > 0) {
        const ZnLspNode* flag = args.getArgEx(0);
        long long v = 1;
        dialog = !(flag->IsNil() || (flag->IsInteger() && flag->isFixNump(v, nullptr) && v == 0));
    }
    jdedInitDialog(dialog ? 1 : 0);
    return znNil();
}

// (G::STARTUP): the start-up loading for the calling environment.
ZnLspNode* fnStartup(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    znAutoLoadLspFile(env);
    ZnLspEnv::GetWhiteBoard()->setFirstRun(false);
    env.setFileLoaded(true);
    return znNone(env);
}

}  // namespace

extern const ZnLspBuiltinDef g_znLoadFunctions[] = {
    ZN_BUILTIN("LOAD", fnLoad, 1, 3),
    ZN_BUILTIN_MAGIC("AUTOLOAD", fnAutoload, 2, 2, kAutoloadLisp),
    ZN_BUILTIN_MAGIC("AUTOARXLOAD", fnAutoload, 2, 2, kAutoloadArx),
    ZN_BUILTIN("STARTAPP", fnStartApp, 1, 2),
    ZN_BUILTIN("INITDIA", fnInitDia, 0, -1),
    ZN_BUILTIN("G::STARTUP", fnStartup, 0, 0),
    ZN_BUILTIN_END,
};
