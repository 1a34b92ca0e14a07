// The express-tools library's miscellaneous, initialisation, auto-loading
// and core-registered built-ins, the progress indication on the command
// line, and the library's global variables.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "jddbdatabase.h"
#include "jddisplay.h"
#include "jdedit.h"
#include "jdgecurves.h"
#include "jdgeometry.h"
#include "jdsettings.h"
#include "jdss.h"
#include "jdutil.h"
#include "znlspacet.h"
#include "znlspmodule.h"

void znAcetSetGlobals(ZnLspEnv& env) {
    wchar_t buf[1024];
    const JdString prodKey(jdrxProductKey(buf, int(sizeof buf / sizeof buf[0])) == JdNormal ? buf : L"");
    const JdString website(jdrxProductWebsite(buf, int(sizeof buf / sizeof buf[0])) == JdNormal ? buf : L"");
    env.SetSymbolValue("ACET:HELPFILE", ZnLspNode::createStringNode("", 0));
    env.SetSymbolValue("ACET:ARX-LIB", znStr(std::string("jdetutil.arx")));
    env.SetSymbolValue("ACET:FAS-LIB", znStr(std::string("jdetutil.fas")));
    env.SetSymbolValue("ACET:PRODKEY", znStr(prodKey));
    env.SetSymbolValue("ACET:WEBSITE", znStr(website));
    env.SetSymbolValue("ACET:VARDWG", znInt(1));
    env.SetSymbolValue("ACET:VARPRO", znInt(2));
    env.SetSymbolValue("ACET:VARFIX", znInt(4));
    env.SetSymbolValue("ACET:VARALL", znInt(7));
    env.SetSymbolValue("ACET:ACETAUTO", znInt(0));
}

// The reactor members of the miscellaneous group work on reactor values and
// live in the reactor layer (znlspacetreactorfunc.cpp), which sits above this
// one: the table names them by symbol, as the master list names the tables
// of upper layers (the engine's archives are linked as a group).
ZnLspNode* znAcetFnReactorIdAdd(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&);
ZnLspNode* znAcetFnReactorIdRemove(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&);
ZnLspNode* znAcetFnReactorIdRemoveAll(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&);
ZnLspNode* znAcetFnReactorIdSwap(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&);
ZnLspNode* znAcetFnReactorIdsGet(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&);
ZnLspNode* znAcetFnReactorExists(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&);
ZnLspNode* znAcetFnReactorRemove(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&);
ZnLspNode* znAcetFnEditorReactorAdd(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&);

namespace {

constexpr double kPi = 3.141592653589793;

// The GACET / SACET names: nil at once, whatever the arguments.
ZnLspNode* fnAcetNil(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return znNil(); }

// The placeholders that end in the error state whose value is nil.
ZnLspNode* fnNotImplementedNil(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    return znAcetNotImplemented(err, true);
}

// A call of a core built-in whose result the caller owns.
ZnLspNodeRef call(const char* name, std::initializer_list<ZnLspNode*> args, ZnLspEnv& env,
                  ZnLspErrorObjectNode& err) {
    return ZnLspNodeRef(znAcetCall(name, args, env, err));
}

ZnLspNodeRef str(const JdString& s) { return ZnLspNodeRef(znStr(s)); }
ZnLspNodeRef str(const char* s) { return ZnLspNodeRef(znStr(std::string(s))); }
ZnLspNodeRef integer(long long v) { return ZnLspNodeRef(znInt(v)); }

// A number argument as a double, its integer-ness kept in `isInt`.
bool numberArg(ZnLspArgument& a, size_t i, double& v, bool& isInt, ZnLspErrorObjectNode& err) {
    if (!znArgReal(a, i, v, err)) return false;
    isInt = a.getArgEx(i)->IsInteger();
    return true;
}

// An angle brought into [0, 2 pi).
double normalAngle(double a) {
    double r = std::fmod(a, 2 * kPi);
    if (r < 0) r += 2 * kPi;
    return r >= 2 * kPi ? 0.0 : r;
}

// --- Arithmetic and angles -------------------------------------------------------

// (acet-dtor degrees): the angle in radians.
ZnLspNode* fnDtor(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double d;
    if (!znArgReal(args, 0, d, err)) return nullptr;
    return znReal(d * kPi / 180.0);
}

// (acet-angle-format angle): the angle brought into [0, 2 pi).
ZnLspNode* fnAngleFormat(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double a;
    if (!znAcetArgAngle(args, 0, a, err)) return nullptr;
    return znReal(normalAngle(a));
}

// (acet-angle-equal angle1 angle2 [fuzz]): T when the two angles name the
// same direction within fuzz radians (default 1e-8), whole turns ignored.
ZnLspNode* fnAngleEqual(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double a, b, fuzz = 1e-8;
    if (!znAcetArgAngle(args, 0, a, err) || !znAcetArgAngle(args, 1, b, err) || !znOptReal(args, 2, fuzz, err))
        return nullptr;
    const double d = normalAngle(a - b);
    return znBool(env, d <= std::fabs(fuzz) || 2 * kPi - d <= std::fabs(fuzz));
}

// (acet-calc-tan angle): the tangent of the angle.
ZnLspNode* fnCalcTan(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double a;
    if (!znAcetArgAngle(args, 0, a, err)) return nullptr;
    if (std::fabs(std::cos(a)) < 1e-15) return znFail(err, ERR_DIVIDE_BY_ZERO);
    return znReal(std::tan(a));
}

// (acet-calc-round number fuzz): the number rounded to the nearest
// multiple of fuzz (an integer when both are integers); fuzz 0 keeps it.
ZnLspNode* fnCalcRound(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double v, fuzz;
    bool vInt, fInt;
    if (!numberArg(args, 0, v, vInt, err) || !numberArg(args, 1, fuzz, fInt, err)) return nullptr;
    if (fuzz == 0) return args.getArgEx(0)->AddRef();
    const double r = std::round(v / fuzz) * fuzz;
    if (vInt && fInt && std::fabs(r) < 9.2e18) return znInt((long long)r);
    return znReal(r);
}

// (acet-calc-bitlist integer): the powers of two whose bits are set in the
// integer, lowest first; nil for 0.
ZnLspNode* fnCalcBitlist(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long v;
    if (!znArgInt(args, 0, v, err)) return nullptr;
    if (v < 0) return znFail(err, ERR_BAD_ARG_VALUE, znMessageUtf8(MSG_NON_NEGATIVE, std::to_string(v)));
    ZnAcetList out;
    for (int bit = 0; bit < 63; ++bit)
        if (v & (1LL << bit)) out.add(znInt(1LL << bit));
    return out.take();
}

// (acet-dxf code elist): the value of the group in an entity data list,
// nil when it has none.
ZnLspNode* fnDxf(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long code;
    const ZnLspListNode* list = nullptr;
    if (!znArgInt(args, 0, code, err) || !znArgList(args, 1, list, err, false)) return nullptr;
    ZnLspNodeRef keep;
    ZnLspNode* v = znAcetDxf(int(code), list, keep);
    return v ? v->AddRef() : znNil();
}

// (acet-bs-strip string): the string without the backslashes and slashes
// at its end (a folder name made fit for appending "\\name").
ZnLspNode* fnBsStrip(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string s;
    if (!znArgString(args, 0, s, err)) return nullptr;
    while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    return znStr(std::move(s));
}

// (ai_rtos number): the number as text in the current units with trailing
// zeros suppressed (DIMZIN 8 for the conversion only).
ZnLspNode* fnAiRtos(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double v;
    if (!znArgReal(args, 0, v, err)) return nullptr;
    ZnLspNodeRef old = call("GETVAR", {str("DIMZIN").get()}, env, err);
    if (!old) return nullptr;
    if (!call("SETVAR", {str("DIMZIN").get(), integer(8).get()}, env, err)) return nullptr;
    ZnLspNodeRef text = call("RTOS", {args.getArgEx(0)}, env, err);
    ZnLspErrorObjectNode restoreErr;
    call("SETVAR", {str("DIMZIN").get(), old.get()}, env, restoreErr);
    return text.release();
}

// --- Messages and the command line ----------------------------------------------

// (acet-alert message): shows the message in an alert; nil.
ZnLspNode* fnAlert(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znAcetCall("ALERT", {args.getArgEx(0)}, env, err);
}

// (acet-acad-refresh): redraws the drawing's views; nil.
ZnLspNode* fnAcadRefresh(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znAcetCall("REDRAW", {}, env, err);
}

// (acet-cmd-exit): cancels the running host command, every level of it;
// T when no command is active afterwards.
ZnLspNode* fnCmdExit(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) { return znBool(env, znAcetCmdExit()); }

// (acet-cmd-check): T when no host command is waiting for input, so that a
// program may start one.
ZnLspNode* fnCmdCheck(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    int active = 0;
    return znBool(env, !znAcetGetVarInt(L"CMDACTIVE", active) || (active & 1) == 0);
}

// The entities named by an entity, a selection set or a list of entities.
bool entitiesOf(const ZnLspNode* v, std::vector<std::array<long, 2>>& out, ZnLspErrorObjectNode& err) {
    long e[2];
    if (v->type() == LSP_TYPE_ENAME && v->isEntityp(e, nullptr)) {
        out.push_back({e[0], e[1]});
        return true;
    }
    if (const ZnLspSelectionSetNode* ss = asPicksetNode(v)) {
        long name[2];
        ss->getPickSet(name);
        out = znAcetSSMembers(name);
        return true;
    }
    const ZnLspListNode* list = asList(v);
    if (!list && !v->IsLspFalse()) return znFailType(err, TE_SELSETP, v), false;
    bool ok = true;
    if (list) list->scan([&](ZnLspNode* item) {
        if (!item->isEntityp(e, &err)) return ok = false;
        out.push_back({e[0], e[1]});
        return true;
    });
    return ok;
}

// (acet-blink-and-show-object entities [times]): highlights the entities
// (an entity, a set or a list of entities) and takes the highlight off
// again, `times` times (default 1); T.
ZnLspNode* fnBlinkAndShow(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::vector<std::array<long, 2>> ents;
    long long times = 1;
    if (!entitiesOf(args.getArgEx(0), ents, err) || !znOptInt(args, 1, times, err)) return nullptr;
    for (long long k = 0; k < std::min(times, 100LL); ++k)
        for (int mode : {3, 4})
            for (const auto& e : ents) jdedRedraw(e.data(), mode);
    return znT(env);
}

// (acet-ss-redraw set mode): redraws every member of the set with the
// REDRAW mode (1 show, 2 hide, 3 highlight, 4 unhighlight); T.
ZnLspNode* fnSsRedraw(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    jds_name ss;
    long long mode = 1;
    if (!znAcetArgSS(args, 0, ss, err) || !znArgInt(args, 1, mode, err)) return nullptr;
    if (mode < -4 || mode > 4 || mode == 0) return znFail(err, ERR_BAD_ARG_VALUE, std::to_string(mode));
    for (const auto& e : znAcetSSMembers(ss)) jdedRedraw(e.data(), int(mode));
    return znT(env);
}

// --- Progress on the command line ------------------------------------------------

// The one progress indication of the session: its label, its end count and
// the last tenth shown (so a loop of a million steps prints ten lines).
struct Progress {
    bool active = false;
    JdString label;
    long long max = 0;
    int shownTenth = -1;
};
Progress& progress() {
    static Progress p;
    return p;
}

void progressShow(long long current) {
    Progress& p = progress();
    if (!p.active || p.max <= 0) return;
    const long long c = std::clamp(current, 0LL, p.max);
    const int tenth = int((long double)c * 10 / (long double)p.max);
    if (tenth == p.shownTenth) return;
    p.shownTenth = tenth;
    std::wstring bar(size_t(tenth), L'#');
    bar.append(size_t(10 - tenth), L'.');
    const JdString line = znMessage(MSG_ACET_PROGRESS, {p.label, JdString(std::move(bar)), JdString(std::to_wstring(tenth * 10) + L'%')});
    jdutPrintf(L"\n%ls", line.kwszPtr());
}

void progressDone() {
    Progress& p = progress();
    if (p.active) jdutPrintf(L"\n");
    p = Progress();
}

// (acet-ui-progress-init label max): starts a progress indication of max
// steps under the label; T.
ZnLspNode* fnProgressInit(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString label;
    long long max;
    if (!znArgWString(args, 0, label, err) || !znArgInt(args, 1, max, err)) return nullptr;
    if (max < 0) return znFail(err, ERR_BAD_ARG_VALUE, znMessageUtf8(MSG_NON_NEGATIVE, std::to_string(max)));
    progressDone();
    Progress& p = progress();
    p.active = true;
    p.label = label;
    p.max = max;
    progressShow(0);
    return znT(env);
}

// (acet-ui-progress-safe current): moves the indication to step `current`
// (clamped to its range); T, or nil when none was started.
ZnLspNode* fnProgressSafe(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long long current;
    if (!znArgInt(args, 0, current, err)) return nullptr;
    if (!progress().active) return znNil();
    progressShow(current);
    return znT(env);
}

// (acet-ui-progress-done): ends the indication; T.
ZnLspNode* fnProgressDone(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    progressDone();
    return znT(env);
}

// (acet-ui-progress [label max] | [current]): the older single entry: a
// label and a count start an indication, a number moves it, no argument
// ends it; T.
ZnLspNode* fnProgress(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() == 0) return fnProgressDone(args, env, err);
    if (args.getArgEx(0)->IsString()) {
        if (args.ArgCount() < 2) return znFail(err, ERR_TOO_FEW_ARGS);
        return fnProgressInit(args, env, err);
    }
    if (args.ArgCount() > 1) return znFail(err, ERR_TOO_MANY_ARGS);
    return fnProgressSafe(args, env, err);
}

// (acet-str-format format arguments...): the format with every %1 ... %9
// replaced by the printed form (unquoted) of that argument; %% is one %.
ZnLspNode* fnStrFormat(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string keep;
    std::string_view fmt;
    if (!znArgBytes(args, 0, keep, fmt, err)) return nullptr;
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 == fmt.size()) {
            out += fmt[i];
            continue;
        }
        const char c = fmt[i + 1];
        if (c == '%') {
            out += '%';
            ++i;
        } else if (c >= '1' && c <= '9') {
            const size_t k = size_t(c - '0');
            if (k < args.ArgCount()) args.getArgEx(k)->appendValueText(out, false);
            ++i;
        } else {
            out += '%';
        }
    }
    return znStr(std::move(out));
}

// --- Loading ---------------------------------------------------------------------

// (acet-lsp-load file): loads the LISP file; its last value, or nil when it
// could not be loaded.
ZnLspNode* fnLspLoad(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znAcetCall("LOAD", {args.getArgEx(0), nullptr}, env, err);
}

// (_acetautoload file): loads the LISP file as LOAD does (failing as it does).
ZnLspNode* fnAutoLoadFile(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znAcetCall("LOAD", {args.getArgEx(0)}, env, err);
}

// (_acetautoarxload module): loads the host module; its path, or nil.
ZnLspNode* fnAutoArxLoad(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znAcetCall("ARXLOAD", {args.getArgEx(0), nullptr}, env, err);
}

// Whether the host module named (by path or base name) is loaded.
bool arxLoaded(const ZnLspNode* name, ZnLspEnv& env) {
    ZnLspErrorObjectNode e;
    JdString want;
    if (!name->isStringp(want, nullptr)) return false;
    ZnLspNodeRef base = call("VL-FILENAME-BASE", {const_cast<ZnLspNode*>(name)}, env, e);
    ZnLspNodeRef loaded = call("ARX", {}, env, e);
    const ZnLspListNode* list = asList(loaded.get());
    if (!base || !list) return false;
    JdString b;
    base->isStringp(b, nullptr);
    bool found = false;
    list->scan([&](ZnLspNode* item) {
        ZnLspNodeRef ib = call("VL-FILENAME-BASE", {item}, env, e);
        JdString s;
        found = ib && ib->isStringp(s, nullptr) && s.compareNoCase(b) == 0;
        return !found;
    });
    return found;
}

// (acet-arx-re-load module): unloads the host module when it is loaded,
// then loads it; its path, or nil when it could not be loaded.
ZnLspNode* fnArxReLoad(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!args.getArgEx(0)->IsString()) return znFailType(err, TE_STRINGP, args.getArgEx(0));
    if (arxLoaded(args.getArgEx(0), env) && !call("ARXUNLOAD", {args.getArgEx(0), nullptr}, env, err))
        return nullptr;
    return znAcetCall("ARXLOAD", {args.getArgEx(0), nullptr}, env, err);
}

// (acet-arxload-or-bust module): makes sure the host module is loaded and
// returns its name; fails with "ARXLOAD 失败" when it cannot be.
ZnLspNode* fnArxLoadOrBust(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!args.getArgEx(0)->IsString()) return znFailType(err, TE_STRINGP, args.getArgEx(0));
    if (arxLoaded(args.getArgEx(0), env)) return args.getArgEx(0)->AddRef();
    ZnLspNodeRef r = call("ARXLOAD", {args.getArgEx(0), nullptr}, env, err);
    if (!r) return nullptr;
    if (r->IsLspFalse()) return znFail(err, MSG_ARXLOAD_FAILED);
    return args.getArgEx(0)->AddRef();
}

// (acet-autoload file commands): enters the commands (a list of names) to
// load the LISP file when first run, as AUTOLOAD does.
ZnLspNode* fnAutoload(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znAcetCall("AUTOLOAD", {args.getArgEx(0), args.getArgEx(1)}, env, err);
}

// (acet-autoload2 module commands): the same for commands of a host
// module, as AUTOARXLOAD does.
ZnLspNode* fnAutoload2(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znAcetCall("AUTOARXLOAD", {args.getArgEx(0), args.getArgEx(1)}, env, err);
}

// Resolves argument i to a function, loading `file` first when the symbol
// has no function yet.
bool functionLoading(ZnLspArgument& args, size_t fileArg, size_t fnArg, ZnLspNodeRef& fn, ZnLspEnv& env,
                     ZnLspErrorObjectNode& err) {
    ZnLspErrorObjectNode probe;
    if (znArgFunction(args, fnArg, fn, env, probe)) return true;
    if (!call("LOAD", {args.getArgEx(fileArg)}, env, err)) return false;
    return znArgFunction(args, fnArg, fn, env, err);
}

// (acet-autoload-apply file function arguments): applies the function (a
// symbol) to the list of arguments, loading the LISP file first when the
// function is not defined yet; the function's value.
ZnLspNode* fnAutoloadApply(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* list = nullptr;
    if (!znArgList(args, 2, list, err)) return nullptr;
    ZnLspNodeRef fn;
    if (!functionLoading(args, 0, 1, fn, env, err)) return nullptr;
    ZnLspArgument callArgs;
    if (list) list->scan([&](ZnLspNode* item) { callArgs.PushArg(item->AddRef()); return true; });
    return static_cast<ZnLspFunctionNode*>(fn.get())->Execute(callArgs, env, err);
}

// (acet-autoload-exec file command): runs the command function C:command
// (named without its C: prefix), loading the LISP file first when it is
// not defined yet; the command function's value.
ZnLspNode* fnAutoloadExec(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgStrOrSym(args, 1, name, err)) return nullptr;
    for (char& c : name) c = char(std::toupper((unsigned char)c));
    if (name.rfind("C:", 0) != 0) name = "C:" + name;
    ZnLspArgument probe;
    probe.PushArg(args.getArgEx(0)->AddRef());
    probe.PushArg(env.regainSymbolNode(name.c_str()));
    ZnLspNodeRef fn;
    if (!functionLoading(probe, 0, 1, fn, env, err)) return nullptr;
    ZnLspArgument none;
    return static_cast<ZnLspFunctionNode*>(fn.get())->Execute(none, env, err);
}

// (getfileet title default extension flags): the file dialog of GETFILED.
ZnLspNode* fnGetFileEt(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znAcetCall("GETFILED", {args.getArgEx(0), args.getArgEx(1), args.getArgEx(2), args.getArgEx(3)}, env,
                      err);
}

// (findfileet name), (findtrustedfile name), (getfilesupportlang name),
// (acetai_ffile name): the full path of the file found in the current
// folder or on the support path, or nil.
ZnLspNode* fnFindFile(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return znAcetCall("FINDFILE", {args.getArgEx(0)}, env, err);
}

// (acet-disabled-command name): tells on the command line that the command
// is disabled (what a program puts in place of a command it switches off);
// nil.
ZnLspNode* fnDisabledCommand(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgStrOrSym(args, 0, name, err)) return nullptr;
    for (auto& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    jdutPrintf(L"%ls", znMessage(MSG_ACET_COMMAND_DISABLED, JdString::fromUtf8(name.c_str(), name.size())).kwszPtr());
    return znNil();
}

// The express library's list of groups added by ACET-ADDGBINEXPRESS, in the
// order added (names upper-cased, each once).
std::vector<std::string>& expressGroups() {
    static std::vector<std::string> groups;
    return groups;
}

// (acet-addgbinexpress group): adds a group (menu group or tool set name)
// to the express library's list of groups, once; returns the whole list of
// names as strings.
ZnLspNode* fnAddGbInExpress(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgStrOrSym(args, 0, name, err)) return nullptr;
    for (auto& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    auto& groups = expressGroups();
    if (!name.empty() && std::find(groups.begin(), groups.end(), name) == groups.end()) groups.push_back(name);
    ZnAcetList out;
    for (const auto& g : groups) out.add(znStr(g));
    return out.take();
}

// (acet-init-add-lib-dir folder): puts the folder on the host's support
// path (where FINDFILE and LOAD look), once; T when it is on the path
// afterwards, nil when it is not an existing folder.
ZnLspNode* fnInitAddLibDir(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString folder;
    if (!znArgWString(args, 0, folder, err)) return nullptr;
    return znBool(env, jdedAddSupportPath(folder.kwszPtr()) == JdNormal);
}

// (acetai_nofile name): tells on the command line that the file was not
// found; nil.
ZnLspNode* fnNoFile(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    jdutPrintf(L"\n%ls", znMessage(MSG_ACET_FILE_NOT_FOUND, name).kwszPtr());
    return znNil();
}

// --- Initialisation --------------------------------------------------------------

// (acet-init), (acet-init-acetutil-arx), (acet-init-express-installed),
// (acet-init-fas-lib [...]), (acet-init-force-load-arx-lib): the library is
// part of the engine, so it is always loaded and installed: T.
ZnLspNode* fnInitT(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) { return znT(env); }

// (acet-init-exclude-list): the express commands excluded from loading:
// none (nil).
ZnLspNode* fnInitExcludeList(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return znNil(); }

// (acet-init-prodkey): the product's registry key path (a string, empty
// when the host has none).
ZnLspNode* fnInitProdkey(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    wchar_t buf[1024];
    return znStr(JdString(jdrxProductKey(buf, int(sizeof buf / sizeof buf[0])) == JdNormal ? buf : L""));
}

// --- Entity data -----------------------------------------------------------------

ZnLspNodeRef entget(ZnLspNode* ent, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return call("ENTGET", {ent}, env, err);
}

// The text of group `code` in a data list ("" when absent).
JdString groupText(const ZnLspNode* elist, int code) {
    ZnLspNodeRef keep;
    JdString s;
    if (ZnLspNode* v = znAcetDxf(code, elist, keep)) v->isStringp(s, nullptr);
    return s;
}

// Every value of group `code` in a data list, in order (borrowed).
std::vector<ZnLspNode*> groupValues(const ZnLspNode* elist, int code) {
    std::vector<ZnLspNode*> out;
    if (const ZnLspListNode* list = asList(elist)) list->scan([&](ZnLspNode* item) {
        const ZnLspListNode* pair = asList(item);
        long long key;
        if (pair && pair->length() == 3 && pair->item(1)->IsDot() && pair->first()->IsInteger() &&
            pair->first()->isFixNump(key, nullptr) && key == code)
            out.push_back(pair->item(2));
        return true;
    });
    return out;
}

ZnLspNode* pair(int code, ZnLspNode* value) { return ZnLspNode::createDotPair(znInt(code), value); }

// A data list without the groups of `codes` (further references).
ZnAcetList& copyWithout(const ZnLspNode* elist, std::initializer_list<int> codes, ZnAcetList& out) {
    if (const ZnLspListNode* list = asList(elist)) list->scan([&](ZnLspNode* item) {
        const ZnLspListNode* p = asList(item);
        long long key;
        if (p && !p->isEmptyList() && p->first()->IsInteger() && p->first()->isFixNump(key, nullptr))
            for (int c : codes)
                if (key == c) return true;
        out.add(item->AddRef());
        return true;
    });
    return out;
}

// --- Dictionaries ----------------------------------------------------------------

// The dictionary argument i: an entity name, or nil for the drawing's named
// objects dictionary.
ZnLspNodeRef dictArg(ZnLspArgument& args, size_t i, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (znGiven(args, i)) {
        long e[2];
        if (!args.getArgEx(i)->isEntityp(e, &err)) return ZnLspNodeRef();
        return ZnLspNodeRef::share(args.getArgEx(i));
    }
    return call("NAMEDOBJDICT", {}, env, err);
}

// The entry names of a dictionary (its groups 3), in order.
bool dictNames(ZnLspNode* dict, std::vector<ZnLspNode*>& names, ZnLspNodeRef& data, ZnLspEnv& env,
               ZnLspErrorObjectNode& err) {
    data = entget(dict, env, err);
    if (!data) return false;
    names = groupValues(data.get(), 3);
    return true;
}

// (acet-dict-ename dictionary key): the entity name of the entry `key` of
// the dictionary (nil: the named objects dictionary), or nil.
ZnLspNode* fnDictEname(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef dict = dictArg(args, 0, env, err);
    if (!dict) return nullptr;
    ZnLspNodeRef entry = call("DICTSEARCH", {dict.get(), args.getArgEx(1)}, env, err);
    if (!entry) return nullptr;
    ZnLspNodeRef keep;
    ZnLspNode* e = znAcetDxf(-1, entry.get(), keep);
    return e ? e->AddRef() : znNil();
}

// (acet-dict-name-list dictionary): the entry names of the dictionary (nil:
// the named objects dictionary), in order.
ZnLspNode* fnDictNameList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef dict = dictArg(args, 0, env, err), data;
    std::vector<ZnLspNode*> names;
    if (!dict || !dictNames(dict.get(), names, data, env, err)) return nullptr;
    ZnAcetList out;
    for (ZnLspNode* n : names) out.add(n->AddRef());
    return out.take();
}

// (acet-dict-filter-match dictionary pattern): the entry names of the
// dictionary that match the wild-card pattern (without regard to case).
ZnLspNode* fnDictFilterMatch(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString pattern;
    if (!znArgWString(args, 1, pattern, err)) return nullptr;
    ZnLspNodeRef dict = dictArg(args, 0, env, err), data;
    std::vector<ZnLspNode*> names;
    if (!dict || !dictNames(dict.get(), names, data, env, err)) return nullptr;
    pattern.makeUpper();
    ZnAcetList out;
    for (ZnLspNode* n : names) {
        JdString s;
        if (n->isStringp(s, nullptr) && jdutWcMatch(s.makeUpper().c_str(), pattern.c_str()) == JdNormal)
            out.add(n->AddRef());
    }
    return out.take();
}

// (acet-dict-make name [parent]): the entity name of the dictionary `name`
// in the parent dictionary (default: the named objects dictionary), made
// when there is none; nil when it cannot be made.
ZnLspNode* fnDictMake(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!args.getArgEx(0)->IsString()) return znFailType(err, TE_STRINGP, args.getArgEx(0));
    ZnLspNodeRef parent = dictArg(args, 1, env, err);
    if (!parent) return nullptr;
    ZnLspNodeRef found = call("DICTSEARCH", {parent.get(), args.getArgEx(0)}, env, err);
    if (!found) return nullptr;
    ZnLspNodeRef keep;
    if (ZnLspNode* e = znAcetDxf(-1, found.get(), keep)) return e->AddRef();
    ZnAcetList data;
    data.add(pair(0, znStr(std::string("DICTIONARY"))));
    data.add(pair(100, znStr(std::string("AcDbDictionary"))));
    ZnLspNodeRef elist(data.take());
    ZnLspNodeRef made = call("ENTMAKEX", {elist.get()}, env, err);
    if (!made || made->IsLspFalse()) return made.release();
    ZnLspNodeRef added = call("DICTADD", {parent.get(), args.getArgEx(0), made.get()}, env, err);
    if (added && !added->IsLspFalse()) return made.release();
    // A dictionary no dictionary owns is not left behind.
    ZnLspErrorObjectNode scratch;
    call("ENTDEL", {made.get()}, env, scratch);
    return added ? znNil() : nullptr;
}

// (acet-appid-delete application): removes the application's registration
// (APPID record) when no entity carries extended data of it; T when
// removed, nil otherwise.
ZnLspNode* fnAppidDelete(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString app;
    if (!znArgWString(args, 0, app, err)) return nullptr;
    ZnLspNodeRef table = str("APPID");
    ZnLspNodeRef rec = call("TBLOBJNAME", {table.get(), args.getArgEx(0)}, env, err);
    if (!rec || rec->IsLspFalse()) return rec.release();
    ZnAcetList appList, xdata, filter;
    appList.add(znStr(app));
    xdata.add(znInt(-3));
    xdata.add(appList.take());
    filter.add(xdata.take());
    ZnLspNodeRef f(filter.take());
    ZnLspNodeRef used = call("SSGET", {str("X").get(), f.get()}, env, err);
    if (!used) return nullptr;
    if (!used->IsLspFalse()) return znNil();
    ZnLspNodeRef gone = call("ENTDEL", {rec.get()}, env, err);
    if (!gone) return nullptr;
    return znBool(env, !gone->IsLspFalse());
}

// --- Viewports -------------------------------------------------------------------

// A viewport entity argument and its data.
bool viewportArg(ZnLspArgument& args, size_t i, ZnLspNodeRef& data, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long e[2];
    if (!args.getArgEx(i)->isEntityp(e, &err)) return false;
    data = entget(args.getArgEx(i), env, err);
    if (!data) return false;
    if (groupText(data.get(), 0).compareNoCase(L"VIEWPORT") != 0)
        return znFail(err, ERR_BAD_ARG_VALUE, znPrinted(args.getArgEx(i))), false;
    return true;
}

// The layer names frozen in a viewport's data (its groups 341).
std::vector<JdString> frozenLayers(const ZnLspNode* data, ZnLspEnv& env) {
    std::vector<JdString> out;
    for (ZnLspNode* layer : groupValues(data, 341)) {
        ZnLspErrorObjectNode e;
        ZnLspNodeRef ld = entget(layer, env, e);
        if (ld) out.push_back(groupText(ld.get(), 2));
    }
    return out;
}

// Rewrites a viewport's frozen layers (names of existing layers; others are
// skipped); T when the viewport took them. The drawing replaces a run of
// groups only by another one (ENTMOD keeps groups not given), so a
// viewport's last frozen layers cannot be thawed this way: an empty list is
// then refused (nil) rather than reported done.
ZnLspNode* setFrozenLayers(const ZnLspNode* data, const std::vector<JdString>& names, ZnLspEnv& env,
                           ZnLspErrorObjectNode& err) {
    ZnAcetList out;
    copyWithout(data, {341}, out);
    std::vector<JdString> seen;
    size_t layers = 0;
    auto have341 = [&](const ZnAcetList&) { return layers > 0; };
    ZnLspNodeRef table = str("LAYER");
    for (const JdString& n : names) {
        JdString up = n;
        up.makeUpper();
        if (std::find(seen.begin(), seen.end(), up) != seen.end()) continue;
        seen.push_back(up);
        ZnLspNodeRef rec = call("TBLOBJNAME", {table.get(), str(n).get()}, env, err);
        if (!rec) return nullptr;
        if (!rec->IsLspFalse()) {
            out.add(pair(341, rec.release()));
            ++layers;
        }
    }
    if (!have341(out)) return znBool(env, groupValues(data, 341).empty());
    ZnLspNodeRef elist(out.take());
    ZnLspNodeRef r = call("ENTMOD", {elist.get()}, env, err);
    if (!r) return nullptr;
    return znBool(env, !r->IsLspFalse());
}

// Layer names from a list of strings.
bool namesArg(ZnLspArgument& args, size_t i, std::vector<JdString>& names, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* list = nullptr;
    if (!znArgList(args, i, list, err)) return false;
    bool ok = true;
    if (list) list->scan([&](ZnLspNode* item) {
        JdString s;
        if (!item->isStringp(s, &err)) return ok = false;
        names.push_back(s);
        return true;
    });
    return ok;
}

// (acet-viewport-frozen-layer-list viewport): the names of the layers
// frozen in the viewport.
ZnLspNode* fnViewportFrozenList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef data;
    if (!viewportArg(args, 0, data, env, err)) return nullptr;
    ZnAcetList out;
    for (const JdString& n : frozenLayers(data.get(), env)) out.add(znStr(n));
    return out.take();
}

// (acet-viewport-frozen-layer-list-set viewport names): makes exactly these
// layers frozen in the viewport; T when done.
ZnLspNode* fnViewportFrozenListSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef data;
    std::vector<JdString> names;
    if (!viewportArg(args, 0, data, env, err) || !namesArg(args, 1, names, err)) return nullptr;
    return setFrozenLayers(data.get(), names, env, err);
}

// (acet-viewport-vpfreeze viewport names): freezes these layers in the
// viewport besides those already frozen there; T when done.
ZnLspNode* fnViewportVpfreeze(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef data;
    std::vector<JdString> names;
    if (!viewportArg(args, 0, data, env, err) || !namesArg(args, 1, names, err)) return nullptr;
    std::vector<JdString> all = frozenLayers(data.get(), env);
    all.insert(all.end(), names.begin(), names.end());
    return setFrozenLayers(data.get(), all, env, err);
}

// (acet-viewport-lock-set viewport lock): locks the viewport's display
// (lock true) or unlocks it; T when done.
ZnLspNode* fnViewportLockSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef data;
    if (!viewportArg(args, 0, data, env, err)) return nullptr;
    long long flags = 0;
    ZnLspNodeRef keep;
    if (ZnLspNode* f = znAcetDxf(90, data.get(), keep)) f->isFixNump(flags, nullptr);
    constexpr long long kLocked = 16384;
    flags = znGiven(args, 1) ? (flags | kLocked) : (flags & ~kLocked);
    ZnAcetList out;
    copyWithout(data.get(), {90}, out);
    out.add(pair(90, znInt(flags)));
    ZnLspNodeRef elist(out.take());
    ZnLspNodeRef r = call("ENTMOD", {elist.get()}, env, err);
    if (!r) return nullptr;
    return znBool(env, !r->IsLspFalse());
}

// The viewport entities of the current layout, in the order of their ids.
bool layoutViewports(std::vector<std::pair<long long, ZnLspNodeRef>>& out, ZnLspEnv& env,
                     ZnLspErrorObjectNode& err) {
    ZnLspNodeRef ctab = call("GETVAR", {str("CTAB").get()}, env, err);
    if (!ctab) return false;
    ZnAcetList filter;
    filter.add(pair(0, znStr(std::string("VIEWPORT"))));
    filter.add(pair(410, ctab.release()));
    ZnLspNodeRef f(filter.take());
    ZnLspNodeRef ss = call("SSGET", {str("X").get(), f.get()}, env, err);
    if (!ss) return false;
    const ZnLspSelectionSetNode* set = asPicksetNode(ss.get());
    if (!set) return true;
    long name[2];
    set->getPickSet(name);
    for (const auto& m : znAcetSSMembers(name)) {
        ZnLspNodeRef e(znAcetEntityNode(m.data()));
        ZnLspNodeRef data = entget(e.get(), env, err);
        if (!data) return false;
        long long id = 0;
        ZnLspNodeRef keep;
        if (ZnLspNode* v = znAcetDxf(69, data.get(), keep)) v->isFixNump(id, nullptr);
        out.emplace_back(id, e);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

// (acet-currentviewport-ename): the viewport entity of the current
// viewport (CVPORT) in the current layout, or nil.
ZnLspNode* fnCurrentViewportEname(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    int cvport = 0;
    if (!znAcetGetVarInt(L"CVPORT", cvport)) return znNil();
    std::vector<std::pair<long long, ZnLspNodeRef>> vps;
    if (!layoutViewports(vps, env, err)) return nullptr;
    for (auto& v : vps)
        if (v.first == cvport) return v.second.release();
    return znNil();
}

// (acet-viewport-next-pickable): the viewport entity that follows the
// current viewport in the current layout (by id, the paper-space viewport 1
// left out, wrapping round), or nil when there is none.
ZnLspNode* fnViewportNextPickable(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    int cvport = 0;
    znAcetGetVarInt(L"CVPORT", cvport);
    std::vector<std::pair<long long, ZnLspNodeRef>> vps;
    if (!layoutViewports(vps, env, err)) return nullptr;
    vps.erase(std::remove_if(vps.begin(), vps.end(), [](const auto& v) { return v.first <= 1; }), vps.end());
    if (vps.empty()) return znNil();
    for (auto& v : vps)
        if (v.first > cvport) return v.second.release();
    return vps.front().second.release();
}

// (acet-alt-viewport): makes the viewport that follows the current one in
// the current layout (as ACET-VIEWPORT-NEXT-PICKABLE finds it) current;
// its id number, or nil when there is no other viewport to go to.
ZnLspNode* fnAltViewport(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef next(fnViewportNextPickable(args, env, err));
    if (!next) return nullptr;
    if (next->IsLspFalse()) return znNil();
    ZnLspNodeRef data = entget(next.get(), env, err);
    if (!data) return nullptr;
    ZnLspNodeRef keep;
    ZnLspNode* id = znAcetDxf(69, data.get(), keep);
    int cvport = 0;
    long long want = 0;
    if (!id || !id->isFixNump(want, nullptr) || (znAcetGetVarInt(L"CVPORT", cvport) && cvport == want))
        return znNil();
    ZnLspErrorObjectNode refused;
    ZnLspNodeRef set = call("SETVAR", {str("CVPORT").get(), id}, env, refused);
    return set ? znInt(want) : znNil();
}

// A point system variable.
bool varPoint(const char* name, double (&p)[3], ZnLspEnv& env) {
    ZnLspErrorObjectNode e;
    ZnLspNodeRef v = call("GETVAR", {str(name).get()}, env, e);
    int dim = 0;
    p[2] = 0.0;
    return v && v->isPointp(p, dim, nullptr);
}

// (bns_truncate_2_view point1 point2): the part of the segment between the
// two points (user coordinates) that lies inside the current view's
// rectangle (VIEWCTR, VIEWSIZE and the shape of SCREENSIZE, turned by
// VIEWTWIST), as a list of its two end points, z following the segment;
// nil when the segment lies wholly outside the view.
ZnLspNode* fnTruncateToView(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double a[3], b[3], ctr[3], screen[3];
    if (!znAcetArgPoint(args, 0, a, err) || !znAcetArgPoint(args, 1, b, err)) return nullptr;
    ZnLspNodeRef size = call("GETVAR", {str("VIEWSIZE").get()}, env, err);
    ZnLspNodeRef twistVar = call("GETVAR", {str("VIEWTWIST").get()}, env, err);
    double height = 0, twist = 0;
    if (!size || !twistVar || !size->isNumberp(height, nullptr) || !varPoint("VIEWCTR", ctr, env) ||
        !varPoint("SCREENSIZE", screen, env) || screen[1] <= 0 || height <= 0)
        return err.IsOk() ? znNil() : nullptr;
    twistVar->isNumberp(twist, nullptr);
    const double hw = height * screen[0] / screen[1] / 2, hh = height / 2;
    // Both ends in the view's own axes, centred on the view.
    const double cs = std::cos(-twist), sn = std::sin(-twist);
    auto local = [&](const double (&p)[3], double& x, double& y) {
        const double dx = p[0] - ctr[0], dy = p[1] - ctr[1];
        x = dx * cs - dy * sn;
        y = dx * sn + dy * cs;
    };
    double x0, y0, x1, y1;
    local(a, x0, y0);
    local(b, x1, y1);
    // Liang-Barsky clipping of the parameter range [t0, t1].
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 + hw, hw - x0, y0 + hh, hh - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0) return znNil();
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return znNil();
    }
    ZnAcetList out;
    for (double t : {t0, t1})
        out.add(znAcetPoint(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t));
    return out.take();
}

// (acet-ucs-cmd arguments): runs the host's UCS command with the list of
// arguments (as VL-CMDF sends them); T when the host took them all, nil
// when it refused them (or has no such command).
ZnLspNode* fnUcsCmd(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* list = nullptr;
    if (!znArgList(args, 0, list, err)) return nullptr;
    ZnLspArgument cmd;
    cmd.PushArg(znStr(std::string("_.UCS")));
    if (list) list->scan([&](ZnLspNode* item) { cmd.PushArg(item->AddRef()); return true; });
    ZnLspNodeRef r(znAcetCallArgs("VL-CMDF", cmd, env, err));
    if (!r) return nullptr;
    if (r->IsLspFalse()) znAcetCmdExit();
    return r.release();
}

// Transforms a point between two TRANS coordinate codes through the DCS.
ZnLspNode* transVia(ZnLspArgument& args, int from, int mid, int to, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double p[3];
    if (!znAcetArgPoint(args, 0, p, err)) return nullptr;
    ZnLspNodeRef pt(znAcetPoint(p));
    ZnLspNodeRef a = call("TRANS", {pt.get(), integer(from).get(), integer(mid).get()}, env, err);
    if (!a) return nullptr;
    return znAcetCall("TRANS", {a.get(), integer(mid).get(), integer(to).get()}, env, err);
}

// (acet-ms-to-ps point): the paper-space point of a point of the current
// model-space viewport's user coordinate system.
ZnLspNode* fnMsToPs(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return transVia(args, 1, 2, 3, env, err);
}

// (acet-ps-to-ms point): the point of the current viewport's user
// coordinate system seen at a paper-space point.
ZnLspNode* fnPsToMs(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    return transVia(args, 3, 2, 1, env, err);
}

// --- Selection sets and tables ---------------------------------------------------

// (acet-ss-union (list set ...)): a new set of every entity of the sets
// (nil entries skipped), each once, in order of first appearance; nil when
// there is none.
ZnLspNode* fnSsUnion(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* list = nullptr;
    if (!znArgList(args, 0, list, err)) return nullptr;
    if (!list) return znNil();
    std::vector<std::array<long, 2>> sets;
    bool ok = true;
    list->scan([&](ZnLspNode* item) {
        if (item->IsLspFalse()) return true;
        const ZnLspSelectionSetNode* ss = asPicksetNode(item);
        if (!ss) return znFailType(err, TE_SELSETP, item), ok = false;
        long n[2];
        ss->getPickSet(n);
        sets.push_back({n[0], n[1]});
        return true;
    });
    if (!ok) return nullptr;
    jds_name out = {0, 0};
    bool made = false;
    for (const auto& s : sets)
        for (const auto& m : znAcetSSMembers(s.data())) {
            if (!made) {
                if (jdedSSAdd(m.data(), nullptr, out) != JdNormal) continue;
                made = true;
            } else if (jdedSSMemb(m.data(), out) != JdNormal) {
                jdedSSAdd(m.data(), out, out);
            }
        }
    return made ? znAcetSSNode(out) : znNil();
}

// The members of a set kept by a test, as a new set (nil when none is).
template <class Keep>
ZnLspNode* filterSet(const jds_name ss, ZnLspEnv& env, ZnLspErrorObjectNode& err, Keep keep) {
    jds_name out = {0, 0};
    bool made = false;
    for (const auto& m : znAcetSSMembers(ss)) {
        ZnLspNodeRef e(znAcetEntityNode(m.data()));
        ZnLspNodeRef data = entget(e.get(), env, err);
        if (!data) return nullptr;
        if (data->IsLspFalse() || !keep(data.get())) continue;
        if (!made) made = jdedSSAdd(m.data(), nullptr, out) == JdNormal;
        else jdedSSAdd(m.data(), out, out);
    }
    return made ? znAcetSSNode(out) : znNil();
}

// (bns_annotation_ss set): a new set of the members that are annotation
// (texts, dimensions, leaders, tolerances, attribute definitions), or nil.
ZnLspNode* fnAnnotationSs(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    jds_name ss;
    if (!znAcetArgSS(args, 0, ss, err)) return nullptr;
    return filterSet(ss, env, err, [](const ZnLspNode* data) {
        const JdString type = groupText(data, 0);
        for (const wchar_t* t : {L"TEXT", L"MTEXT", L"DIMENSION", L"LEADER", L"MULTILEADER", L"TOLERANCE", L"ATTDEF"})
            if (type.compareNoCase(t) == 0) return true;
        return false;
    });
}

// (bns_ss_mod set flags [report]): a new set of the members kept by the
// flags (1: not on a locked layer, 2: in the current space), or nil; with
// report true, the number of members left out is printed.
ZnLspNode* fnSsMod(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    jds_name ss;
    long long flags;
    if (!znAcetArgSS(args, 0, ss, err) || !znArgInt(args, 1, flags, err)) return nullptr;
    int tilemode = 1, cvport = 2;
    znAcetGetVarInt(L"TILEMODE", tilemode);
    znAcetGetVarInt(L"CVPORT", cvport);
    const long long paper = (tilemode == 0 && cvport == 1) ? 1 : 0;
    ZnLspNodeRef layerTable = str("LAYER");
    size_t dropped = 0;
    bool failed = false;
    ZnLspNodeRef kept(filterSet(ss, env, err, [&](const ZnLspNode* data) {
        bool keep = true;
        if (flags & 1) {
            ZnLspNodeRef rec = call("TBLSEARCH", {layerTable.get(), str(groupText(data, 8)).get()}, env, err);
            if (!rec) failed = true;
            long long lf = 0;
            ZnLspNodeRef k;
            if (rec)
                if (ZnLspNode* v = znAcetDxf(70, rec.get(), k)) v->isFixNump(lf, nullptr);
            keep = (lf & 4) == 0;
        }
        if (keep && (flags & 2)) {
            long long space = 0;
            ZnLspNodeRef k;
            if (ZnLspNode* v = znAcetDxf(67, data, k)) v->isFixNump(space, nullptr);
            keep = space == paper;
        }
        if (!keep) ++dropped;
        return keep;
    }));
    if (failed || !kept) return nullptr;
    if (znGiven(args, 2) && dropped)
        jdutPrintf(L"\n%ls", znMessage(MSG_ACET_SS_FILTERED, JdString(std::to_wstring(dropped))).kwszPtr());
    return kept.release();
}

// Whether every pair of `filter` is found EQUAL in `data`.
bool matchesAll(const ZnLspNode* data, const ZnLspListNode* filter) {
    bool all = true;
    const ZnLspListNode* d = asList(data);
    if (filter) filter->scan([&](ZnLspNode* want) {
        bool found = false;
        if (d) d->scan([&](ZnLspNode* have) {
            ZnLspErrorObjectNode scratch;
            found = have->Compare(CMP_EQUAL, want, scratch, 0.0);
            return !found;
        });
        all = found;
        return all;
    });
    return all;
}

// Names of the records of a table whose data hold every pair of the filter.
ZnLspNode* tableMatch(const char* table, ZnLspNode* tableArg, const ZnLspListNode* filter, ZnLspEnv& env,
                      ZnLspErrorObjectNode& err) {
    ZnLspNodeRef t = tableArg ? ZnLspNodeRef::share(tableArg) : str(table);
    ZnAcetList out;
    ZnLspNodeRef rewind(znT(env));
    ZnLspNodeRef rec = call("TBLNEXT", {t.get(), rewind.get()}, env, err);
    while (rec && !rec->IsLspFalse()) {
        if (matchesAll(rec.get(), filter)) out.add(znStr(groupText(rec.get(), 2)));
        rec = call("TBLNEXT", {t.get()}, env, err);
    }
    if (!rec) return nullptr;
    return out.take();
}

// (bns_tbl_match table filter): the names of the table's records whose
// data hold every group of the filter (a data list).
ZnLspNode* fnTblMatch(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* filter = nullptr;
    if (!args.getArgEx(0)->IsString()) return znFailType(err, TE_STRINGP, args.getArgEx(0));
    if (!znArgList(args, 1, filter, err)) return nullptr;
    return tableMatch(nullptr, args.getArgEx(0), filter, env, err);
}

// (bns_blktbl_match filter): the same over the block table.
ZnLspNode* fnBlktblMatch(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* filter = nullptr;
    if (!znArgList(args, 0, filter, err)) return nullptr;
    return tableMatch("BLOCK", nullptr, filter, env, err);
}

// (acet-laytrans mapping [set]): moves the entities of the set (default:
// every entity of the drawing) on a layer named by a car of the mapping (a
// list of (from . to) name pairs, without regard to case) to its cdr
// layer, made when missing; the number of entities moved.
ZnLspNode* fnLaytrans(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* mapping = nullptr;
    if (!znArgList(args, 0, mapping, err)) return nullptr;
    std::unordered_map<std::wstring, ZnLspNode*> map;
    bool ok = true;
    if (mapping) mapping->scan([&](ZnLspNode* item) {
        const ZnLspListNode* p = asList(item);
        JdString from, to;
        if (!p || p->length() != 3 || !p->item(1)->IsDot() || !p->first()->isStringp(from, nullptr) ||
            !p->item(2)->isStringp(to, nullptr))
            return znFailType(err, MSG_DETAIL_VALUE, item), ok = false;
        map.emplace(from.makeUpper().str(), p->item(2));
        return true;
    });
    if (!ok) return nullptr;
    std::vector<std::array<long, 2>> ents;
    ZnLspNodeRef all;
    if (znGiven(args, 1)) {
        jds_name ss;
        if (!znAcetArgSS(args, 1, ss, err)) return nullptr;
        ents = znAcetSSMembers(ss);
    } else {
        all = call("SSGET", {str("X").get()}, env, err);
        if (!all) return nullptr;
        if (const ZnLspSelectionSetNode* set = asPicksetNode(all.get())) {
            long n[2];
            set->getPickSet(n);
            ents = znAcetSSMembers(n);
        }
    }
    long long moved = 0;
    for (const auto& m : ents) {
        ZnLspNodeRef e(znAcetEntityNode(m.data()));
        ZnLspNodeRef data = entget(e.get(), env, err);
        if (!data) return nullptr;
        JdString layer = groupText(data.get(), 8);
        layer.makeUpper();
        auto hit = map.find(layer.str());
        if (hit == map.end()) continue;
        ZnAcetList out;
        copyWithout(data.get(), {8}, out);
        out.add(pair(8, hit->second->AddRef()));
        ZnLspNodeRef elist(out.take());
        ZnLspNodeRef r = call("ENTMOD", {elist.get()}, env, err);
        if (!r) return nullptr;
        if (!r->IsLspFalse()) ++moved;
    }
    return znInt(moved);
}

// The plan shape of an entity argument of the working drawing.
bool entityShape(ZnLspArgument& args, size_t i, JdGeShape& shape, ZnLspErrorObjectNode& err) {
    long e[2];
    if (!args.getArgEx(i)->isEntityp(e, &err)) return false;
    const JdDbDatabase* db = jddbWorkingDatabase();
    const JdDbObjectId id = JdDbDatabase::idOfName(e);
    return db && !id.isNull() && jdgeEntityShape(*db, id, shape);
}

// (acet-ent-geomextents entity): the plan extents of the entity as
// ((xmin ymin 0.0) (xmax ymax 0.0)), or nil when it has none.
ZnLspNode* fnEntGeomExtents(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdGeShape shape;
    if (!entityShape(args, 0, shape, err)) return err.IsOk() ? znNil() : nullptr;
    JdGePoint2d lo, hi;
    if (!jdgeShapeBox(shape, lo, hi)) return znNil();
    ZnAcetList out;
    out.add(znAcetPoint(lo.x, lo.y, 0.0));
    out.add(znAcetPoint(hi.x, hi.y, 0.0));
    return out.take();
}

// (acet-ent-curvepoints entity [arc-segments]): points along the plan
// shape of the entity in order: the ends of its segments, and each arc cut
// into arc-segments pieces (default 16, at most 1024); nil when it has no
// shape.
ZnLspNode* fnEntCurvePoints(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long pieces = 16;
    if (!znOptInt(args, 1, pieces, err)) return nullptr;
    if (pieces < 1 || pieces > 1024) return znFail(err, ERR_BAD_ARG_VALUE, std::to_string(pieces));
    JdGeShape shape;
    if (!entityShape(args, 0, shape, err)) return err.IsOk() ? znNil() : nullptr;
    ZnAcetList out;
    bool have = false;
    JdGePoint2d last;
    auto add = [&](JdGePoint2d p) {
        if (have && std::fabs(p.x - last.x) < 1e-12 && std::fabs(p.y - last.y) < 1e-12) return;
        out.add(znAcetPoint(p.x, p.y, 0.0));
        last = p;
        have = true;
    };
    for (const JdGePrim& prim : shape) {
        if (prim.kind == JdGePrim::Point) {
            add(prim.p0);
        } else if (prim.kind == JdGePrim::Segment) {
            add(prim.p0);
            add(prim.p1);
        } else {
            for (long long k = 0; k <= pieces; ++k) {
                const double a = prim.a0 + (prim.a1 - prim.a0) * double(k) / double(pieces);
                add({prim.c.x + prim.r * std::cos(a), prim.c.y + prim.r * std::sin(a)});
            }
        }
    }
    return out.take();
}

// Whether associative dimensions follow their objects (ACDIMENABLEUPDATE).
bool g_dimUpdate = true;

// (acdimenableupdate flag): turns the update of associative dimensions on
// (flag true) or off; the previous setting (T or nil). The drawing keeps
// dimensions as drawn here, so only the setting is kept for programs that
// save and restore it.
ZnLspNode* fnDimEnableUpdate(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    const bool old = g_dimUpdate;
    g_dimUpdate = znGiven(args, 0);
    return znBool(env, old);
}

// Appends the data of an entity (and of the sub-entities of a complex one,
// up to its SEQEND) to `out` for copying: names, handles and owners dropped.
bool copyData(ZnLspNode* ent, std::vector<ZnLspNodeRef>& out, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodeRef data = entget(ent, env, err);
    if (!data) return false;
    if (data->IsLspFalse()) return true;
    ZnAcetList copy;
    copyWithout(data.get(), {-1, 5, 330, 410, 67}, copy);
    out.emplace_back(copy.take());
    long long follows = 0;
    ZnLspNodeRef keep;
    if (ZnLspNode* f = znAcetDxf(66, data.get(), keep)) f->isFixNump(follows, nullptr);
    if (follows != 1) return true;
    ZnLspNodeRef sub = ZnLspNodeRef::share(ent);
    for (;;) {
        sub = call("ENTNEXT", {sub.get()}, env, err);
        if (!sub) return false;
        if (sub->IsLspFalse()) return true;
        ZnLspNodeRef sd = entget(sub.get(), env, err);
        if (!sd) return false;
        ZnAcetList sc;
        copyWithout(sd.get(), {-1, 5, 330, 410, 67}, sc);
        out.emplace_back(sc.take());
        if (groupText(sd.get(), 0).compareNoCase(L"SEQEND") == 0) return true;
    }
}

// (acet-block-make-anon entities [base-point]): defines an anonymous block
// holding copies of the entities (an entity, a set or a list of entities)
// with the base point (default the origin); the block's name, or nil when
// it could not be made.
ZnLspNode* fnBlockMakeAnon(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::vector<std::array<long, 2>> ents;
    double base[3] = {0, 0, 0};
    if (!entitiesOf(args.getArgEx(0), ents, err)) return nullptr;
    if (znGiven(args, 1) && !znAcetArgPoint(args, 1, base, err)) return nullptr;
    std::vector<ZnLspNodeRef> datas;
    for (const auto& m : ents) {
        ZnLspNodeRef e(znAcetEntityNode(m.data()));
        if (!copyData(e.get(), datas, env, err)) return nullptr;
    }
    ZnAcetList head;
    head.add(pair(0, znStr(std::string("BLOCK"))));
    head.add(pair(2, znStr(std::string("*U"))));
    head.add(pair(70, znInt(1)));
    ZnAcetList basePoint;
    basePoint.add(znInt(10));
    for (double c : base) basePoint.add(znReal(c));
    head.add(basePoint.take());
    ZnLspNodeRef headList(head.take());
    ZnLspNodeRef r = call("ENTMAKE", {headList.get()}, env, err);
    if (!r) return nullptr;
    if (r->IsLspFalse()) return znNil();
    // An entity the block refuses is left out; the definition goes on.
    for (const ZnLspNodeRef& d : datas)
        if (!call("ENTMAKE", {d.get()}, env, err)) return nullptr;
    ZnAcetList end;
    end.add(pair(0, znStr(std::string("ENDBLK"))));
    ZnLspNodeRef endList(end.take());
    ZnLspNodeRef name = call("ENTMAKE", {endList.get()}, env, err);
    if (!name) return nullptr;
    return name->IsString() ? name.release() : znNil();
}

}  // namespace

extern const ZnLspBuiltinDef g_znAcetMiscFunctions[] = {
    ZN_BUILTIN("ACET-ACAD-REFRESH", fnAcadRefresh, 0, 0),
    ZN_BUILTIN("ACET-ACADREACTOR-ID-ADD", znAcetFnReactorIdAdd, 1, 1),
    ZN_BUILTIN("ACET-ACADREACTOR-ID-REMOVE", znAcetFnReactorIdRemove, 1, 1),
    ZN_BUILTIN("ACET-ACADREACTOR-ID-REMOVE-ALL", znAcetFnReactorIdRemoveAll, 0, 0),
    ZN_BUILTIN("ACET-ACADREACTOR-ID-SWAP", znAcetFnReactorIdSwap, 2, 2),
    ZN_BUILTIN("ACET-ACADREACTOR-IDS-GET", znAcetFnReactorIdsGet, 0, 0),
    ZN_BUILTIN("ACET-ADDGBINEXPRESS", fnAddGbInExpress, 1, 1),
    ZN_BUILTIN("ACET-ALERT", fnAlert, 1, 1),
    ZN_BUILTIN("ACET-ALT-VIEWPORT", fnAltViewport, 0, 0),
    ZN_BUILTIN("ACET-ANGLE-EQUAL", fnAngleEqual, 2, 3),
    ZN_BUILTIN("ACET-ANGLE-FORMAT", fnAngleFormat, 1, 1),
    ZN_BUILTIN("ACET-APPID-DELETE", fnAppidDelete, 1, 1),
    ZN_BUILTIN("ACET-ARX-RE-LOAD", fnArxReLoad, 1, 1),
    ZN_BUILTIN("ACET-ARXLOAD-OR-BUST", fnArxLoadOrBust, 1, 1),
    ZN_BUILTIN("ACET-AUTOLOAD", fnAutoload, 2, 2),
    ZN_BUILTIN("ACET-AUTOLOAD-APPLY", fnAutoloadApply, 3, 3),
    ZN_BUILTIN("ACET-AUTOLOAD-EXEC", fnAutoloadExec, 2, 2),
    ZN_BUILTIN("ACET-AUTOLOAD2", fnAutoload2, 2, 2),
    ZN_BUILTIN("ACET-LSP-LOAD", fnLspLoad, 1, 1),
    ZN_BUILTIN("ACET-BLINK-AND-SHOW-OBJECT", fnBlinkAndShow, 1, 2),
    ZN_BUILTIN("ACET-BLOCK-MAKE-ANON", fnBlockMakeAnon, 1, 2),
    ZN_BUILTIN("ACET-BS-STRIP", fnBsStrip, 1, 1),
    ZN_BUILTIN("ACET-CALC-BITLIST", fnCalcBitlist, 1, 1),
    ZN_BUILTIN("ACET-CALC-ROUND", fnCalcRound, 2, 2),
    ZN_BUILTIN("ACET-CALC-TAN", fnCalcTan, 1, 1),
    ZN_BUILTIN("ACET-CMD-CHECK", fnCmdCheck, 0, 0),
    ZN_BUILTIN("ACET-CMD-EXIT", fnCmdExit, 0, 0),
    ZN_BUILTIN("ACET-DICT-ENAME", fnDictEname, 2, 2),
    ZN_BUILTIN("ACET-DICT-FILTER-MATCH", fnDictFilterMatch, 2, 2),
    ZN_BUILTIN("ACET-DICT-MAKE", fnDictMake, 1, 2),
    ZN_BUILTIN("ACET-DICT-NAME-LIST", fnDictNameList, 1, 1),
    ZN_BUILTIN("ACET-DISABLED-COMMAND", fnDisabledCommand, 1, 1),
    ZN_BUILTIN("ACET-DTOR", fnDtor, 1, 1),
    ZN_BUILTIN("ACET-DXF", fnDxf, 2, 2),
    ZN_BUILTIN("ACET-VIEWPORT-FROZEN-LAYER-LIST", fnViewportFrozenList, 1, 1),
    ZN_BUILTIN("ACET-VIEWPORT-FROZEN-LAYER-LIST-SET", fnViewportFrozenListSet, 2, 2),
    ZN_BUILTIN("ACET-VIEWPORT-VPFREEZE", fnViewportVpfreeze, 2, 2),
    ZN_BUILTIN("ACET-MENU-LOAD", fnNotImplementedNil, 0, -1),
    ZN_BUILTIN("ACET-MENU-LOAD2", fnNotImplementedNil, 0, -1),
    ZN_BUILTIN("ACET-RE-MAKE", znAcetFnReMake, 1, 2),
    ZN_BUILTIN("ACET-REACTOR-EXISTS", znAcetFnReactorExists, 1, 1),
    ZN_BUILTIN("ACET-REACTOR-REMOVE", znAcetFnReactorRemove, 1, 1),
    ZN_BUILTIN("ACET-EDITOR-REACTOR-ADD", znAcetFnEditorReactorAdd, 2, 2),
    ZN_BUILTIN("ACET-GENERAL-PROPS-GACET-PAIRS", fnAcetNil, 0, -1),
    ZN_BUILTIN("ACET-GENERAL-PROPS-SACET-PAIRS", fnAcetNil, 0, -1),
    ZN_BUILTIN("ACET-INIT-GACET-LIB-DIR", fnAcetNil, 0, -1),
    ZN_BUILTIN("ACET-PLINES-REBUILD-SACET-ELEVATION", fnAcetNil, 0, -1),
    ZN_BUILTIN("ACET-SACET-CMDECHO", fnAcetNil, 0, -1),
    ZN_BUILTIN("_ACETAUTOARXLOAD", fnAutoArxLoad, 1, 1),
    ZN_BUILTIN("_ACETAUTOLOAD", fnAutoLoadFile, 1, 1),
    ZN_BUILTIN("_ACETAUTOQLOAD", fnLspLoad, 1, 1),
    ZN_BUILTIN("GETFILEET", fnGetFileEt, 4, 4),
    ZN_BUILTIN("FINDTRUSTEDFILE", fnFindFile, 1, 1),
    ZN_BUILTIN("FINDFILEET", fnFindFile, 1, 1),
    ZN_BUILTIN("GETFILESUPPORTLANG", fnFindFile, 1, 1),
    ZN_BUILTIN("AI_RTOS", fnAiRtos, 1, 1),
    ZN_BUILTIN("BNS_TRUNCATE_2_VIEW", fnTruncateToView, 2, 2),
    ZN_BUILTIN("BNS_TBL_MATCH", fnTblMatch, 2, 2),
    ZN_BUILTIN("BNS_BLKTBL_MATCH", fnBlktblMatch, 1, 1),
    ZN_BUILTIN("BNS_SS_MOD", fnSsMod, 2, 3),
    ZN_BUILTIN("BNS_ANNOTATION_SS", fnAnnotationSs, 1, 1),
    // Beyond the catalogue: the progress indication programs call.
    ZN_BUILTIN("ACET-UI-PROGRESS", fnProgress, 0, 2),
    ZN_BUILTIN("ACET-UI-PROGRESS-INIT", fnProgressInit, 2, 2),
    ZN_BUILTIN("ACET-UI-PROGRESS-SAFE", fnProgressSafe, 1, 1),
    ZN_BUILTIN("ACET-UI-PROGRESS-DONE", fnProgressDone, 0, 0),
    ZN_BUILTIN_END,
};

extern const ZnLspBuiltinDef g_znAcetInitFunctions[] = {
    ZN_BUILTIN("ACET-INIT", fnInitT, 0, 0),
    ZN_BUILTIN("ACET-INIT-ACETUTIL-ARX", fnInitT, 0, 0),
    ZN_BUILTIN("ACET-INIT-ADD-LIB-DIR", fnInitAddLibDir, 1, 1),
    ZN_BUILTIN("ACET-INIT-EXCLUDE-LIST", fnInitExcludeList, 0, 0),
    ZN_BUILTIN("ACET-INIT-EXPRESS-INSTALLED", fnInitT, 0, 0),
    ZN_BUILTIN("ACET-INIT-FAS-LIB", fnInitT, 0, 1),
    ZN_BUILTIN("ACET-INIT-FORCE-LOAD-ARX-LIB", fnInitT, 0, 0),
    ZN_BUILTIN("ACET-INIT-PLACEMENU", fnNotImplementedNil, 0, -1),
    ZN_BUILTIN("ACET-INIT-PRODKEY", fnInitProdkey, 0, 0),
    ZN_BUILTIN("ACET-INIT-GET-UPDATE", fnNotImplementedNil, 0, -1),
    ZN_BUILTIN_END,
};

extern const ZnLspBuiltinDef g_znAcetAutoloadFunctions[] = {
    ZN_BUILTIN("ACETAI_FFILE", fnFindFile, 1, 1),
    ZN_BUILTIN("ACETAI_NOFILE", fnNoFile, 1, 1),
    ZN_BUILTIN("ACETAUTOARXACEDLOAD", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACETAUTOARXLOAD", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACETAUTOLOAD", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACETAUTONATIVELOAD", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN_END,
};

extern const ZnLspBuiltinDef g_znAcetCoreFunctions[] = {
    ZN_BUILTIN("ACET-SS-REDRAW", fnSsRedraw, 2, 2),
    ZN_BUILTIN("ACET-SS-UNION", fnSsUnion, 1, 1),
    ZN_BUILTIN("ACET-STR-FORMAT", fnStrFormat, 1, -1),
    ZN_BUILTIN("ACET-MS-TO-PS", fnMsToPs, 1, 1),
    ZN_BUILTIN("ACET-PS-TO-MS", fnPsToMs, 1, 1),
    ZN_BUILTIN("ACET-LAYTRANS", fnLaytrans, 1, 2),
    ZN_BUILTIN("ACET-VIEWPORT-NEXT-PICKABLE", fnViewportNextPickable, 0, 0),
    ZN_BUILTIN("ACET-CURRENTVIEWPORT-ENAME", fnCurrentViewportEname, 0, 0),
    ZN_BUILTIN("ACET-VIEWPORT-LOCK-SET", fnViewportLockSet, 2, 2),
    ZN_BUILTIN("ACET-UCS-CMD", fnUcsCmd, 1, 1),
    ZN_BUILTIN("ACET-ENT-GEOMEXTENTS", fnEntGeomExtents, 1, 1),
    ZN_BUILTIN("ACET-ENT-CURVEPOINTS", fnEntCurvePoints, 1, 2),
    ZN_BUILTIN("ACDIMENABLEUPDATE", fnDimEnableUpdate, 1, 1),
    ZN_BUILTIN_END,
};
