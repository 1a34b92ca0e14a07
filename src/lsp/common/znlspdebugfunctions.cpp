// The built-ins that switch the debugger and the node leak detector:
//   (ravn-debug-on-error [flag])      break on error: on with a non-nil flag,
//                                     off with nil; T when on afterwards
//   (ravn-break 'FN)                  breakpoint on entry to FN
//   (ravn-break "FILE" LINE)          breakpoint at a source line
//   (ravn-unbreak ['FN | "FILE" LINE]) removes them (all without arguments):
//                                     the number removed
//   (ravn-watch 'SYM)                 prints SYM whenever it changes
//   (ravn-unwatch ['SYM])             stops watching (all without argument)
//   (ravn-leak-tracking [flag])       records every node made from now on
//   (ravn-leaks)                      prints the live tracked nodes by type
//                                     and allocation site: their number
#include "jdads.h"
#include "znlspbuiltin.h"
#include "znlspdebug.h"
#include "znlspleaks.h"

namespace {

ZnLspNode* fnDebugOnError(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    if (args.ArgCount() == 1) znDebugSetOnError(!args.getArgEx(0)->IsLspFalse());
    return znBool(env, znDebugOnError());
}

// A breakpoint's place: a function symbol (or name) or a file and a line.
bool breakPlace(ZnLspArgument& args, std::string& name, int& line, ZnLspErrorObjectNode& err) {
    line = 0;
    if (args.ArgCount() < 2) return znArgStrOrSym(args, 0, name, err);
    long long n;
    if (!znArgString(args, 0, name, err) || !znArgInt(args, 1, n, err)) return false;
    if (n <= 0 || n > 0x7fffffff) {
        znFail(err, ERR_BAD_ARG_VALUE, znPrinted(args.getArgEx(1)));
        return false;
    }
    line = int(n);
    return true;
}

ZnLspNode* fnBreak(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    int line;
    if (!breakPlace(args, name, line, err)) return nullptr;
    if (line) znDebugAddLineBreak(name, line);
    else znDebugAddFunctionBreak(name);
    return znT(env);
}

ZnLspNode* fnUnbreak(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string name;
    int line = 0;
    if (args.ArgCount() && !breakPlace(args, name, line, err)) return nullptr;
    return znInt((long long)znDebugRemoveBreaks(name, line));
}

ZnLspNode* fnWatch(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspSymbolNode* sym;
    if (!znArgSymbol(args, 0, sym, err)) return nullptr;
    znDebugAddWatch(sym);
    return znT(env);
}

ZnLspNode* fnUnwatch(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspSymbolNode* sym = nullptr;
    if (args.ArgCount() && !znArgSymbol(args, 0, sym, err)) return nullptr;
    return znInt((long long)znDebugRemoveWatches(sym));
}

ZnLspNode* fnLeakTracking(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    if (args.ArgCount() == 1) znDebugSetTracking(!args.getArgEx(0)->IsLspFalse());
    return znBool(env, g_znNodeTracking);
}

ZnLspNode* fnLeaks(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    if (!g_znNodeTracking) {
        const JdString line = znMessage(MSG_LEAK_OFF) + JdString(L"\n");
        jdutPrintText(line.c_str(), line.length());
        return znNil();
    }
    ZnLspLeakCounts byType, bySite;
    // Counted before printing: the printing makes nodes of its own.
    const size_t total = znLeakCounts(byType, bySite);
    znLeakPrintCounts();
    return znInt((long long)total);
}

}  // namespace

extern const ZnLspBuiltinDef g_znDebugFunctions[] = {
    ZN_BUILTIN("RAVN-DEBUG-ON-ERROR", fnDebugOnError, 0, 1),
    ZN_BUILTIN("RAVN-BREAK", fnBreak, 1, 2),
    ZN_BUILTIN("RAVN-UNBREAK", fnUnbreak, 0, 2),
    ZN_BUILTIN("RAVN-WATCH", fnWatch, 1, 1),
    ZN_BUILTIN("RAVN-UNWATCH", fnUnwatch, 0, 1),
    ZN_BUILTIN("RAVN-LEAK-TRACKING", fnLeakTracking, 0, 1),
    ZN_BUILTIN("RAVN-LEAKS", fnLeaks, 0, 0),
    ZN_BUILTIN_END,
};
