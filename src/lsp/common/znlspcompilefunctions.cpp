// VLISP-COMPILE: compiling a source file into a module (.fas) from LISP.
#include <string>

#include "jdads.h"
#include "jdfile.h"
#include "znfas.h"
#include "znlspbuiltin.h"
#include "znlspenv.h"

namespace {

// A message of the compiler on a line of its own.
void printLine(ZnLspMessageId id, const std::string& detail) {
    const JdString line = JdString(L"\n") + znMessage(id, JdString::fromUtf8(detail.c_str(), detail.size())) +
                          JdString(L"\n");
    jdutPrintText(line.c_str(), line.length());
}

// The source file named: as written, else with ".lsp" added when the name
// has no extension; searched like LOAD's files.
bool findSource(ZnLspEnv& env, const JdString& name, JdString& path) {
    if (env.FindFile(name, path) && !isDir(path.c_str())) return true;
    JdString ext;
    jdutSplitPath(name.c_str(), nullptr, nullptr, &ext);
    return ext.isEmpty() && env.FindFile(name + JdString(L".lsp"), path) && !isDir(path.c_str());
}

// (VLISP-COMPILE mode source [output]): compiles `source` into `output`
// (by default the source's name with the extension ".fas"). The modes 'ST,
// 'LSM and 'LSA (symbols or strings, in any case) all give the same code:
// this compiler has one level. T when the module was written; nil after
// the compiler's message otherwise.
ZnLspNode* fnVlispCompile(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string mode;
    if (!znArgStrOrSym(args, 0, mode, err)) return nullptr;
    JdString source;
    if (!znArgWString(args, 1, source, err)) return nullptr;
    JdString output;
    if (args.ArgCount() > 2 && !args.getArgEx(2)->IsLspFalse() && !znArgWString(args, 2, output, err)) return nullptr;

    std::string upper = mode;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (upper != "ST" && upper != "LSM" && upper != "LSA") {
        printLine(MSG_COMPILE_BAD_MODE, znPrinted(args.getArgEx(0)));
        return znNil();
    }
    JdString path;
    if (!findSource(env, source, path)) {
        printLine(MSG_COMPILE_NO_FILE, source.toUtf8());
        return znNil();
    }
    if (output.isEmpty()) {
        JdString dir, base;
        jdutSplitPath(path.c_str(), &dir, &base, nullptr);
        output = dir + base + JdString(L".fas");
    }
    std::string detail;
    switch (znFasCompileFile(env, path, output, detail)) {
    case FasCompileStatus::Ok: return znT(env);
    case FasCompileStatus::InputMissing: printLine(MSG_COMPILE_NO_FILE, source.toUtf8()); break;
    case FasCompileStatus::BadInput: printLine(MSG_COMPILE_BAD_INPUT, source.toUtf8()); break;
    case FasCompileStatus::Refused: printLine(MSG_COMPILE_REFUSED, detail); break;
    case FasCompileStatus::WriteFailed: printLine(MSG_COMPILE_WRITE, output.toUtf8()); break;
    }
    return znNil();
}

}  // namespace

extern const ZnLspBuiltinDef g_znCompileFunctions[] = {
    ZN_BUILTIN("VLISP-COMPILE", fnVlispCompile, 2, 3),
    ZN_BUILTIN_END,
};
