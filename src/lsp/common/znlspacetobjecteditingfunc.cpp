// Express-tools object editing and settings: the library's own settings in
// the drawing and the user's profile, the stack of saved system-variable
// sets, undo grouping through the host's UNDO command, polyline and hatch
// loop construction, text justification, UCS helpers over the UCS system
// variables and table, table name lists and purging, extended data and the
// general properties of entities.
//
// Everything that reads or changes the drawing goes through the engine's
// CAD built-ins (znlspacetdrawing.h); only the command sends of the undo
// helpers and the system-variable reads of the undo loop call the host's
// command and variable services directly, as COMMAND and GETVAR do.
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "jdads.h"
#include "jdedcommand.h"
#include "jdedit.h"
#include "jdgeometry.h"
#include "jdutil.h"
#include "znlspacetdrawing.h"
#include "znlspmodule.h"

namespace {

using Ref = ZnLspNodeRef;

// --- Small helpers -----------------------------------------------------------------

// A system variable's value through GETVAR (nil when unknown).
Ref getvar(const char* name, ZnLspEnv& env, ZnLspErrorObjectNode& err) { return znAcetInvoke("GETVAR", {name}, env, err); }

// The running commands' names (empty when none or unreadable).
std::wstring cmdNames() {
    JdString names;
    if (!znAcetGetVarString(L"CMDNAMES", names)) return {};
    return names.kwszPtr();
}

// Sends one text to the host's command processor as a whole argument list.
int sendCommandText(const wchar_t* text) {
    resbuf* rb = jdutBuildList(JdRtString, text, 0);
    jdutSetForbidRel(rb, true);
    const int status = jdedLispCmd(rb, true);
    jdutSetForbidRel(rb, false);
    jdutRelRb(rb);
    return status;
}

// The entity name argument i, or a type error.
bool argEname(ZnLspArgument& args, size_t i, ZnLspErrorObjectNode& err) {
    if (znAcetIsEname(args.getArgEx(i))) return true;
    return znFailType(err, TE_ENTITYP, args.getArgEx(i)), false;
}

Ref entget(ZnLspNode* ename, ZnLspEnv& env, ZnLspErrorObjectNode& err) { return znAcetInvoke("ENTGET", {ename}, env, err); }

// An association list with the element of `code` replaced by `element`
// (taken over), or `element` appended when the list has none.
Ref assocPut(const ZnLspNode* alist, long long code, ZnLspNode* element) {
    ZnAcetList out;
    bool done = false;
    if (const ZnLspListNode* l = asList(alist))
        for (size_t i = 0; i < l->length(); ++i) {
            const ZnLspNode* key = znAcetKey(l->item(i));
            long long k;
            if (!done && key && key->IsInteger() && key->isFixNump(k, nullptr) && k == code) {
                out.add(element);
                done = true;
            } else {
                out.add(znAcetShare(l->item(i)));
            }
        }
    if (!done) out.add(element);
    return Ref(out.take());
}

// --- The library's settings -----------------------------------------------------------

constexpr int kVarDwg = 1, kVarProfile = 2, kVarFixed = 4, kVarAll = 7;
constexpr const char* kVarDict = "ACET-VARS";

// The drawing's dictionary of library settings (under the named-objects
// dictionary); made when `create` is set. Empty when absent.
Ref varDictionary(bool create, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref nod = znAcetInvoke("NAMEDOBJDICT", {}, env, err);
    if (!nod) return {};
    Ref entry = znAcetInvoke("DICTSEARCH", {nod, kVarDict}, env, err);
    if (!entry) return {};
    if (Ref name = znAcetGroup(entry.get(), -1); name && znAcetIsEname(name.get())) return name;
    if (!create) return {};
    ZnAcetList data;
    data.add(znAcetPair(0, znStr("DICTIONARY")));
    data.add(znAcetPair(100, znStr("AcDbDictionary")));
    Ref dict = znAcetInvoke("ENTMAKEX", {Ref(data.take())}, env, err);
    if (!dict || !znAcetIsEname(dict.get())) return {};
    if (!znAcetInvoke("DICTADD", {nod, kVarDict, dict}, env, err)) return {};
    return dict;
}

// The printed value a setting is stored as, read back with READ.
Ref readStored(const std::string& text, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (text.empty()) return Ref(znNil());
    return znAcetInvoke("READ", {text}, env, err);
}

std::string profileKey(const std::string& name) { return "ACET-" + name; }
std::string fixedKey(const std::string& name) { return "AppData/ACET/" + name; }

// The stored text of one setting in one place; false when it has none there.
bool storedText(const std::string& name, int place, std::string& text, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref v;
    if (place == kVarDwg) {
        Ref dict = varDictionary(false, env, err);
        if (!dict) return false;
        Ref rec = znAcetInvoke("DICTSEARCH", {dict, name}, env, err);
        if (!rec || rec->IsLspFalse()) return false;
        v = znAcetGroup(rec.get(), 1);
    } else if (place == kVarProfile) {
        v = znAcetInvoke("GETENV", {profileKey(name)}, env, err);
    } else {
        v = znAcetInvoke("GETCFG", {fixedKey(name)}, env, err);
    }
    ZnLspString s;
    if (!v || !v->isStringp(s, nullptr) || s.bytes().empty()) return false;
    text = s.bytes();
    return true;
}

// The value of a setting from the first of the places in `flags` that has
// it (drawing, profile, fixed profile); nil when none has it.
ZnLspNode* readSetting(const std::string& rawName, int flags, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const std::string name = znAcetUpper(rawName);
    for (int place : {kVarDwg, kVarProfile, kVarFixed}) {
        if (!(flags & place)) continue;
        std::string text;
        if (storedText(name, place, text, env, err)) return readStored(text, env, err).release();
        if (!err.IsOk()) return nullptr;
    }
    return znNil();
}

// Stores a setting in every place of `flags`; the value, or null on error.
ZnLspNode* writeSetting(const std::string& rawName, ZnLspNode* value, int flags, ZnLspEnv& env,
                        ZnLspErrorObjectNode& err) {
    const std::string name = znAcetUpper(rawName);
    const std::string text = znPrinted(value, true);
    if (flags & kVarDwg) {
        Ref dict = varDictionary(true, env, err);
        if (!dict) return znAcetNilOrFail(err);
        if (Ref old = znAcetInvoke("DICTREMOVE", {dict, name}, env, err); old && znAcetIsEname(old.get()))
            znAcetInvoke("ENTDEL", {old}, env, err);
        ZnAcetList data;
        data.add(znAcetPair(0, znStr("XRECORD")));
        data.add(znAcetPair(100, znStr("AcDbXrecord")));
        data.add(znAcetPair(1, znStr(text)));
        Ref rec = znAcetInvoke("ENTMAKEX", {Ref(data.take())}, env, err);
        if (!rec || !znAcetIsEname(rec.get()) || !znAcetInvoke("DICTADD", {dict, name, rec}, env, err))
            return znAcetNilOrFail(err);
    }
    if ((flags & kVarProfile) && !znAcetInvoke("SETENV", {profileKey(name), text}, env, err)) return nullptr;
    if ((flags & kVarFixed) && !znAcetInvoke("SETCFG", {fixedKey(name), text}, env, err)) return nullptr;
    return value->AddRef();
}

// The flags argument i (ACET:VARALL when missing or nil).
bool argFlags(ZnLspArgument& args, size_t i, int& flags, ZnLspErrorObjectNode& err) {
    long long f = kVarAll;
    if (!znOptInt(args, i, f, err)) return false;
    flags = int(f & kVarAll);
    return true;
}

// (acet-getvar (list name [flags])): the setting's value from the first
// place of flags (1 drawing, 2 profile, 4 fixed profile; default 7) that
// holds it, else nil.
ZnLspNode* fnGetvar(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(args.getArgEx(0));
    ZnLspString name;
    if (!l || l->length() < 1 || l->isDotted() || !l->item(0)->isStringp(name, nullptr))
        return znFailType(err, TE_LISTP, args.getArgEx(0));
    long long flags = kVarAll;
    if (l->length() > 1 && !l->item(1)->IsLspFalse() && !l->item(1)->isFixNump(flags, &err)) return nullptr;
    return readSetting(name.bytes(), int(flags & kVarAll), env, err);
}

// (acet-setvar (list name value [flags])): stores the value in every place
// of flags (default 7) and returns it.
ZnLspNode* fnSetvar(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(args.getArgEx(0));
    ZnLspString name;
    if (!l || l->length() < 2 || l->isDotted() || !l->item(0)->isStringp(name, nullptr))
        return znFailType(err, TE_LISTP, args.getArgEx(0));
    long long flags = kVarAll;
    if (l->length() > 2 && !l->item(2)->IsLspFalse() && !l->item(2)->isFixNump(flags, &err)) return nullptr;
    return writeSetting(name.bytes(), l->item(1), int(flags & kVarAll), env, err);
}

// (acet-var-getvar name [flags]): as ACET-GETVAR with separate arguments.
ZnLspNode* fnVarGetvar(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    int flags;
    if (!znArgString(args, 0, name, err) || !argFlags(args, 1, flags, err)) return nullptr;
    return readSetting(name, flags, env, err);
}

// (acet-var-setvar name value [flags]): as ACET-SETVAR with separate arguments.
ZnLspNode* fnVarSetvar(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    int flags;
    if (!znArgString(args, 0, name, err) || !argFlags(args, 2, flags, err)) return nullptr;
    return writeSetting(name, args.getArgEx(1), flags, env, err);
}

// (acet-getvar-dwg name), -cprofile, -fixed-profile: the setting from one place, or nil.
template <int Place>
ZnLspNode* fnGetvarAt(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgString(args, 0, name, err)) return nullptr;
    return readSetting(name, Place, env, err);
}

// (acet-setvar-dwg name value), -cprofile, -fixed-profile: stores in one place, returns the value.
template <int Place>
ZnLspNode* fnSetvarAt(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znArgString(args, 0, name, err)) return nullptr;
    return writeSetting(name, args.getArgEx(1), Place, env, err);
}

// (acet-full-dwgname): the drawing's folder and file name as one path string.
ZnLspNode* fnFullDwgName(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref prefix = getvar("DWGPREFIX", env, err), name = getvar("DWGNAME", env, err);
    ZnLspString p, n;
    if (!prefix || !name || !prefix->isStringp(p, nullptr) || !name->isStringp(n, nullptr)) return znNil();
    std::string path = p.bytes();
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return znStr(path + n.bytes());
}

// (acet-set-cmdecho value): sets CMDECHO and returns its previous value.
ZnLspNode* fnSetCmdecho(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long long v;
    if (!znArgInt(args, 0, v, err)) return nullptr;
    Ref old = getvar("CMDECHO", env, err);
    if (!old || !znAcetInvoke("SETVAR", {"CMDECHO", int(v)}, env, err)) return nullptr;
    return old.release();
}

// --- The stack of saved system-variable sets -----------------------------------------

// One array for the process, made on first use; each entry is a list of
// (name . previous-value) pairs, or nil.
ZnLspNodePtrArray*& sysvarStack() {
    static ZnLspNodePtrArray* stack = nullptr;
    if (!stack) stack = ZnLspNodePtrArray::alloc_me();
    return stack;
}

ZnLspNode* stackCopy() {
    ZnLspNodePtrArray* s = sysvarStack();
    if (s->isEmpty()) return znNil();
    return ZnLspNode::createListNode(s->CloneAllNodePtrList());
}

// (acet-sysvar-set (list name value ...)): saves the current values of the
// named variables as one set on the stack, then sets the new values; nil or
// a list of fewer than two elements saves a nil set. Returns a list copy of
// the stack. A variable that does not exist is skipped; a value the host
// refuses fails with SETVAR's error, the variables set before it saved (so
// that ACET-SYSVAR-RESTORE undoes exactly what changed).
ZnLspNode* fnSysvarSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(args.getArgEx(0));
    if (!args.getArgEx(0)->IsLspFalse() && (!l || l->isDotted())) return znFailType(err, TE_LISTP, args.getArgEx(0));
    if (!l || l->length() < 2) {
        sysvarStack()->AddNode(znNil());
        return stackCopy();
    }
    ZnAcetList saved;
    bool ok = true;
    for (size_t i = 0; ok && i + 1 < l->length(); i += 2) {
        ZnLspString name;
        if (!l->item(i)->isStringp(name, &err)) {
            ok = false;
            break;
        }
        Ref old = znAcetInvoke("GETVAR", {l->item(i)}, env, err);
        if (!old) {
            ok = false;
            break;
        }
        if (old->IsLspFalse()) continue;
        if (!znAcetInvoke("SETVAR", {l->item(i), l->item(i + 1)}, env, err)) {
            ok = false;
            break;
        }
        saved.add(ZnLspNode::createDotPair(znStr(znAcetUpper(name.bytes())), old.release()));
    }
    sysvarStack()->AddNode(saved.take());
    return ok ? stackCopy() : nullptr;
}

// (acet-sysvar-restore): takes the last set off the stack and gives every
// variable in it its saved value again; returns that set (nil for a nil
// set or an empty stack).
ZnLspNode* fnSysvarRestore(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNodePtrArray* s = sysvarStack();
    if (s->isEmpty()) return znNil();
    Ref set(s->GetItem(s->arrayLength() - 1));
    s->pop_back();
    // Every variable is tried; the first refused one is set once more at the
    // end so that its error is the one reported.
    const ZnLspListNode* refused = nullptr;
    if (const ZnLspListNode* l = asList(set.get()))
        for (size_t i = l->length(); i-- > 0;) {
            const ZnLspListNode* pair = asList(l->item(i));
            if (!pair || pair->length() != 3) continue;
            ZnLspErrorObjectNode one;
            if (!znAcetInvoke("SETVAR", {pair->item(0), pair->item(2)}, env, one) && !refused) refused = pair;
        }
    if (refused && !znAcetInvoke("SETVAR", {refused->item(0), refused->item(2)}, env, err)) return nullptr;
    return set.release();
}

// --- Undo grouping -------------------------------------------------------------------

constexpr int kUndoGroupOpen = 8;

// The loops below re-test the host after every send; a host that accepts a
// send without the effect (no UNDO command appears, the group bit does not
// change) ends them after this many tries instead of holding the
// evaluation forever.
constexpr int kUndoTries = 16;

// Enters the host's UNDO command (unless it is already running) and sends
// one option; the host's reply.
int undoOption(const wchar_t* option) {
    for (int i = 0; jdutWcMatch(cmdNames().c_str(), L"*UNDO*") != JdNormal; ++i) {
        if (i == kUndoTries) return JdError;
        const int status = sendCommandText(L"_.UNDO");
        if (status != JdNormal) return status;
    }
    return sendCommandText(option);
}

// Cancels any running command, then closes every open undo group; the
// result of the cancel (true when no command is active after it).
bool undoEnd() {
    const bool idle = znAcetCmdExit();
    int ctl = 0;
    for (int i = 0; i < kUndoTries && znAcetGetVarInt(L"UNDOCTL", ctl) && (ctl & kUndoGroupOpen); ++i)
        if (undoOption(L"_END") != JdNormal) break;
    return idle;
}

// (acet-undo-end): cancels a running command and closes the open undo
// group; T when no command is active after the cancel, else nil.
ZnLspNode* fnUndoEnd(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) { return znBool(env, undoEnd()); }

// (acet-undo-begin): closes an open undo group, then opens a new one; the
// result of the closing ACET-UNDO-END.
ZnLspNode* fnUndoBegin(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    znAcetCmdExit();
    const bool ended = undoEnd();
    int ctl = 0;
    for (int i = 0; i < kUndoTries && znAcetGetVarInt(L"UNDOCTL", ctl) && !(ctl & kUndoGroupOpen); ++i)
        if (undoOption(L"_BEGIN") != JdNormal) break;
    return znBool(env, ended);
}

// UNDOCTL as ACET-UNDO-INIT found it, for ACET-UNDO-RESTORE (-1: none saved).
int g_undoSaved = -1;

// (acet-undo-init): remembers the undo state, turns undo on when it is off
// and opens an undo group; returns the UNDOCTL value found.
ZnLspNode* fnUndoInit(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    int ctl = 0;
    if (!znAcetGetVarInt(L"UNDOCTL", ctl)) return znNil();
    g_undoSaved = ctl;
    if (!(ctl & 1)) {
        znAcetCmdExit();
        if (undoOption(L"_Control") == JdNormal) sendCommandText(L"_All");
    }
    ZnLspNodeRef(fnUndoBegin(args, env, err));
    return znInt(ctl);
}

// (acet-undo-restore): closes the open group and turns undo off again when
// ACET-UNDO-INIT found it off; T when a saved state was restored.
ZnLspNode* fnUndoRestore(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    undoEnd();
    if (g_undoSaved < 0) return znNil();
    if (!(g_undoSaved & 1) && undoOption(L"_Control") == JdNormal) sendCommandText(L"_None");
    g_undoSaved = -1;
    return znT(env);
}

// --- Polylines ---------------------------------------------------------------------

struct Vertex {
    double p[3] = {0, 0, 0};
    double bulge = 0, sw = 0, ew = 0;
};

// A 2D polyline's vertices (in its own coordinate system), whether it is
// closed, and the groups every entity made from it copies.
struct Pline {
    std::vector<Vertex> v;
    bool closed = false;
    bool is2d = true;
    double elevation = 0;
    double normal[3] = {0, 0, 1};
    Ref elist;
};

// Groups an entity made from another copies: layer, linetype, colour,
// linetype scale, lineweight, thickness, visibility, true colour.
bool isPropertyCode(long long code) {
    return code == 8 || code == 6 || code == 62 || code == 48 || code == 370 || code == 39 || code == 60 || code == 420;
}

// The property elements of an entity list, added to `out`.
void addProperties(ZnAcetList& out, const ZnLspNode* elist) {
    if (const ZnLspListNode* l = asList(elist))
        for (size_t i = 0; i < l->length(); ++i) {
            const ZnLspNode* key = znAcetKey(l->item(i));
            long long code;
            if (key && key->IsInteger() && key->isFixNump(code, nullptr) && isPropertyCode(code)) out.add(znAcetShare(l->item(i)));
        }
}

// Reads a lightweight or 2D/3D heavy polyline; false for anything else.
bool readPline(ZnLspNode* ename, Pline& pl, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    pl.elist = entget(ename, env, err);
    if (!pl.elist || pl.elist->IsLspFalse()) return false;
    const std::string type = znAcetDxfText(pl.elist.get(), 0);
    const long long flags = znAcetDxfInt(pl.elist.get(), 70, 0);
    pl.closed = flags & 1;
    znAcetDxfPoint(pl.elist.get(), 210, pl.normal);
    if (type == "LWPOLYLINE") {
        pl.elevation = znAcetDxfReal(pl.elist.get(), 38, 0);
        const double width = znAcetDxfReal(pl.elist.get(), 43, 0);
        const ZnLspListNode* l = asList(pl.elist.get());
        for (size_t i = 0; i < l->length(); ++i) {
            const ZnLspListNode* e = asList(l->item(i));
            long long code;
            if (!e || !e->item(0)->isFixNump(code, nullptr)) continue;
            if (code == 10) {
                Vertex v;
                Ref pt(e->tailFrom(1));
                znAcetReadPoint(pt.get(), v.p);
                v.p[2] = pl.elevation;
                v.sw = v.ew = width;
                pl.v.push_back(v);
            } else if (!pl.v.empty() && (code == 40 || code == 41 || code == 42) && e->isDotted()) {
                double d = 0;
                e->item(2)->isNumberp(d, nullptr);
                (code == 40 ? pl.v.back().sw : code == 41 ? pl.v.back().ew : pl.v.back().bulge) = d;
            }
        }
        return true;
    }
    if (type != "POLYLINE" || (flags & (16 | 64))) return false;
    pl.is2d = !(flags & 8);
    double origin[3] = {0, 0, 0};
    znAcetDxfPoint(pl.elist.get(), 10, origin);
    pl.elevation = origin[2];
    const double sw = znAcetDxfReal(pl.elist.get(), 40, 0), ew = znAcetDxfReal(pl.elist.get(), 41, 0);
    Ref next = ZnLspNodeRef::share(ename);
    while (true) {
        next = znAcetInvoke("ENTNEXT", {next}, env, err);
        if (!next || next->IsLspFalse()) break;
        Ref ve = entget(next.get(), env, err);
        if (!ve || znAcetDxfText(ve.get(), 0) != "VERTEX") break;
        if (znAcetDxfInt(ve.get(), 70, 0) & 16) continue;   // spline frame point
        Vertex v;
        znAcetDxfPoint(ve.get(), 10, v.p);
        if (pl.is2d) v.p[2] = pl.elevation;
        v.sw = znAcetDxfReal(ve.get(), 40, sw);
        v.ew = znAcetDxfReal(ve.get(), 41, ew);
        v.bulge = znAcetDxfReal(ve.get(), 42, 0);
        pl.v.push_back(v);
    }
    return err.IsOk();
}

// The entity-data list of a lightweight polyline with these vertices,
// copying the properties of `like` (may be null).
Ref lwplineData(const std::vector<Vertex>& v, bool closed, double elevation, const double (&normal)[3],
                const ZnLspNode* like) {
    ZnAcetList d;
    d.add(znAcetPair(0, znStr("LWPOLYLINE")));
    d.add(znAcetPair(100, znStr("AcDbEntity")));
    if (like) addProperties(d, like);
    d.add(znAcetPair(100, znStr("AcDbPolyline")));
    d.add(znAcetPair(90, znInt(static_cast<long long>(v.size()))));
    d.add(znAcetPair(70, znInt(closed ? 1 : 0)));
    d.add(znAcetPair(38, znReal(elevation)));
    for (const Vertex& x : v) {
        ZnAcetList pt;
        pt.add(znInt(10));
        pt.add(znReal(x.p[0]));
        pt.add(znReal(x.p[1]));
        d.add(pt.take());
        d.add(znAcetPair(40, znReal(x.sw)));
        d.add(znAcetPair(41, znReal(x.ew)));
        d.add(znAcetPair(42, znReal(x.bulge)));
    }
    d.add(znAcetPointGroup(210, normal));
    return Ref(d.take());
}

// The arbitrary-axis transform of an object coordinate system: a point in
// the system of normal `n` to world coordinates.
void ocsToWcs(const double (&n)[3], const double (&p)[3], double (&out)[3]) {
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double z[3] = {0, 0, 1};
    if (len > 0) z[0] = n[0] / len, z[1] = n[1] / len, z[2] = n[2] / len;
    double x[3];
    if (std::fabs(z[0]) < 1.0 / 64 && std::fabs(z[1]) < 1.0 / 64) x[0] = z[2], x[1] = 0, x[2] = -z[0];   // Wy x Az
    else x[0] = -z[1], x[1] = z[0], x[2] = 0;                                                              // Wz x Az
    const double xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (double& c : x) c /= xl;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    for (int k = 0; k < 3; ++k) out[k] = p[0] * x[k] + p[1] * y[k] + p[2] * z[k];
}

// Reads one vertex: a point, or (point [bulge [start-width [end-width]]]).
bool readVertex(const ZnLspNode* item, Vertex& v, ZnLspErrorObjectNode& err) {
    if (znAcetReadPoint(item, v.p)) return true;
    const ZnLspListNode* l = asList(item);
    if (!l || l->isDotted() || !znAcetReadPoint(l->item(0), v.p)) return znFailType(err, TE_POINT, item), false;
    double* fields[3] = {&v.bulge, &v.sw, &v.ew};
    for (size_t i = 1; i < l->length() && i < 4; ++i)
        if (!l->item(i)->isNumberp(*fields[i - 1], &err)) return false;
    if (l->length() < 4) v.ew = v.sw;
    return true;
}

bool readVertices(const ZnLspNode* list, std::vector<Vertex>& out, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(list);
    if (!l || l->isDotted()) return znFailType(err, TE_LISTP, list), false;
    for (size_t i = 0; i < l->length(); ++i) {
        Vertex v;
        if (!readVertex(l->item(i), v, err)) return false;
        out.push_back(v);
    }
    return true;
}

// Adds an entity with ENTMAKE and returns its name (nil when refused).
Ref makeEntity(const Ref& data, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref made = znAcetInvoke("ENTMAKE", {data}, env, err);
    if (!made) return {};
    if (made->IsLspFalse()) return made;
    return znAcetInvoke("ENTLAST", {}, env, err);
}

// A new lightweight polyline with the properties of `like`, or on the
// current layer without one.
Ref makeLwpline(const std::vector<Vertex>& v, bool closed, const ZnLspNode* like, const double (&normal)[3],
                ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref current;
    if (!like) {
        ZnAcetList layer;
        Ref name = getvar("CLAYER", env, err);
        if (!name) return {};
        layer.add(znAcetPair(8, name.release()));
        current = Ref(layer.take());
        like = current.get();
    }
    return makeEntity(lwplineData(v, closed, v.empty() ? 0 : v.front().p[2], normal, like), env, err);
}

const double kWorldZ[3] = {0, 0, 1};

// (acet-lwpline-make vertices [closed]): a new lightweight polyline through
// the vertices (points, or (point bulge start-width end-width)) on the
// current layer; its entity name, or nil when the drawing refuses it.
ZnLspNode* fnLwplineMake(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::vector<Vertex> v;
    if (!readVertices(args.getArgEx(0), v, err)) return nullptr;
    if (v.size() < 2) return znNil();
    return makeLwpline(v, znGiven(args, 1), nullptr, kWorldZ, env, err).release();
}

// (acet-pline-make vertex-lists [closed]): one lightweight polyline per
// vertex list; a selection set of the new polylines, or nil.
ZnLspNode* fnPlineMake(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(args.getArgEx(0));
    if (!l || l->isDotted()) return znFailType(err, TE_LISTP, args.getArgEx(0));
    Ref ss = znAcetInvoke("SSADD", {}, env, err);
    bool any = false;
    for (size_t i = 0; ss && i < l->length(); ++i) {
        std::vector<Vertex> v;
        if (!readVertices(l->item(i), v, err)) return nullptr;
        if (v.size() < 2) continue;
        Ref e = makeLwpline(v, znGiven(args, 1), nullptr, kWorldZ, env, err);
        if (!e) return nullptr;
        if (e->IsLspFalse()) continue;
        if (!znAcetInvoke("SSADD", {e, ss}, env, err)) return nullptr;
        any = true;
    }
    if (!ss) return nullptr;
    return any ? ss.release() : znNil();
}

// (acet-pline-is-2d ename): T for a lightweight polyline or a 2D heavy one.
ZnLspNode* fnPlineIs2d(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argEname(args, 0, err)) return nullptr;
    Pline pl;
    const bool ok = readPline(args.getArgEx(0), pl, env, err);
    if (!err.IsOk()) return nullptr;
    return znBool(env, ok && pl.is2d);
}

// The segments of a polyline: pairs of vertex indices.
std::vector<std::pair<size_t, size_t>> segments(const Pline& pl) {
    std::vector<std::pair<size_t, size_t>> s;
    for (size_t i = 0; i + 1 < pl.v.size(); ++i) s.emplace_back(i, i + 1);
    if (pl.closed && pl.v.size() > 1) s.emplace_back(pl.v.size() - 1, 0);
    return s;
}

// Reads the polyline argument i; false with a type error for anything else.
bool argPline(ZnLspArgument& args, size_t i, Pline& pl, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argEname(args, i, err)) return false;
    if (readPline(args.getArgEx(i), pl, env, err)) return true;
    if (err.IsOk()) znFailType(err, TE_ENTITYP, args.getArgEx(i));
    return false;
}

// (acet-pline-segment-list ename): the polyline's segments as
// ((start end bulge start-width end-width) ...), points in its own
// coordinate system (the closing segment of a closed polyline included).
ZnLspNode* fnPlineSegmentList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Pline pl;
    if (!argPline(args, 0, pl, env, err)) return nullptr;
    ZnAcetList out;
    for (auto [a, b] : segments(pl)) {
        ZnAcetList seg;
        seg.add(znAcetPoint(pl.v[a].p));
        seg.add(znAcetPoint(pl.v[b].p));
        seg.add(znReal(pl.v[a].bulge));
        seg.add(znReal(pl.v[a].sw));
        seg.add(znReal(pl.v[a].ew));
        out.add(seg.take());
    }
    return out.take();
}

// Replaces a polyline by one with these vertices: a lightweight polyline
// is changed in place (ENTMOD keeps its handle and extended data), a heavy
// one is replaced by a lightweight polyline with its properties. The
// resulting entity name.
Ref rewritePline(ZnLspNode* ename, const Pline& pl, const std::vector<Vertex>& v, bool closed, double elevation,
                 ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref data = lwplineData(v, closed, elevation, pl.normal, pl.elist.get());
    if (znAcetDxfText(pl.elist.get(), 0) == "LWPOLYLINE") {
        // Keep the entity's own name and the groups the new list does not set.
        ZnAcetList d;
        d.add(znAcetShare(znAcetAssoc(pl.elist.get(), -1)));
        if (const ZnLspListNode* l = asList(data.get()))
            for (size_t i = 0; i < l->length(); ++i) d.add(znAcetShare(l->item(i)));
        if (const ZnLspNode* x = znAcetAssoc(pl.elist.get(), -3)) d.add(znAcetShare(x));
        Ref full(d.take());
        Ref r = znAcetInvoke("ENTMOD", {full}, env, err);
        if (!r) return {};
        return r->IsLspFalse() ? r : ZnLspNodeRef::share(ename);
    }
    Ref made = makeEntity(data, env, err);
    if (!made || made->IsLspFalse()) return made;
    if (!znAcetInvoke("ENTDEL", {ename}, env, err)) return {};
    return made;
}

// Reads a segment list back into vertices; `closed` is set when the last
// segment ends where the first starts.
bool segmentsToVertices(const ZnLspNode* list, std::vector<Vertex>& v, bool& closed, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(list);
    if (!l || l->isDotted() || l->length() == 0) return znFailType(err, TE_LISTP, list), false;
    Vertex last;
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspListNode* seg = asList(l->item(i));
        Vertex a, b;
        if (!seg || seg->length() < 2 || !znAcetReadPoint(seg->item(0), a.p) || !znAcetReadPoint(seg->item(1), b.p))
            return znFailType(err, TE_LISTP, l->item(i)), false;
        double* fields[3] = {&a.bulge, &a.sw, &a.ew};
        for (size_t k = 2; k < seg->length() && k < 5; ++k)
            if (!seg->item(k)->isNumberp(*fields[k - 2], &err)) return false;
        v.push_back(a);
        last = b;
    }
    const double* first = v.front().p;
    closed = l->length() > 1 && std::fabs(first[0] - last.p[0]) < 1e-10 && std::fabs(first[1] - last.p[1]) < 1e-10;
    if (!closed) v.push_back(last);
    return true;
}

// (acet-pline-segment-list-apply ename segment-list): gives the polyline
// the segments of a list in ACET-PLINE-SEGMENT-LIST's form; the polyline's
// entity name (a new one when a heavy polyline was replaced), nil when the
// drawing refuses the change.
ZnLspNode* fnPlineSegmentListApply(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Pline pl;
    if (!argPline(args, 0, pl, env, err)) return nullptr;
    std::vector<Vertex> v;
    bool closed = false;
    if (!segmentsToVertices(args.getArgEx(1), v, closed, err)) return nullptr;
    return rewritePline(args.getArgEx(0), pl, v, closed, v.front().p[2], env, err).release();
}

// (acet-plines-explode-width-data-get ename): ((start-width end-width) ...)
// for every segment of the polyline.
ZnLspNode* fnPlinesExplodeWidthDataGet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Pline pl;
    if (!argPline(args, 0, pl, env, err)) return nullptr;
    ZnAcetList out;
    for (auto [a, b] : segments(pl)) {
        (void)b;
        ZnAcetList w;
        w.add(znReal(pl.v[a].sw));
        w.add(znReal(pl.v[a].ew));
        out.add(w.take());
    }
    return out.take();
}

// (acet-plines-rebuild-apply-widths ename widths): sets the start and end
// width of each segment from ((start end) ...) (segments past the list
// keep theirs); the polyline's entity name.
ZnLspNode* fnPlinesRebuildApplyWidths(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Pline pl;
    if (!argPline(args, 0, pl, env, err)) return nullptr;
    const ZnLspListNode* w = asList(args.getArgEx(1));
    if (!args.getArgEx(1)->IsLspFalse() && (!w || w->isDotted())) return znFailType(err, TE_LISTP, args.getArgEx(1));
    const auto segs = segments(pl);
    for (size_t i = 0; w && i < w->length() && i < segs.size(); ++i) {
        const ZnLspListNode* pair = asList(w->item(i));
        if (!pair || pair->length() < 2 || !pair->item(0)->isNumberp(pl.v[segs[i].first].sw, &err) ||
            !pair->item(1)->isNumberp(pl.v[segs[i].first].ew, &err))
            return err.IsOk() ? znFailType(err, TE_LISTP, w->item(i)) : nullptr;
    }
    return rewritePline(args.getArgEx(0), pl, pl.v, pl.closed, pl.elevation, env, err).release();
}

// (acet-plines-rebuild-set-elevation ename elevation): moves a 2D polyline
// to the elevation; its entity name.
ZnLspNode* fnPlinesRebuildSetElevation(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Pline pl;
    double z;
    if (!argPline(args, 0, pl, env, err) || !znArgReal(args, 1, z, err)) return nullptr;
    for (Vertex& v : pl.v) v.p[2] = z;
    return rewritePline(args.getArgEx(0), pl, pl.v, pl.closed, z, env, err).release();
}

// The entity data of one segment as a LINE (world points) or an ARC (in
// the polyline's coordinate system), with the polyline's properties.
Ref segmentEntity(const Pline& pl, const Vertex& a, const Vertex& b) {
    ZnAcetList d;
    const bool arc = std::fabs(a.bulge) > 1e-12;
    d.add(znAcetPair(0, znStr(arc ? "ARC" : "LINE")));
    addProperties(d, pl.elist.get());
    if (!arc) {
        double p[3], q[3];
        if (pl.is2d) ocsToWcs(pl.normal, a.p, p), ocsToWcs(pl.normal, b.p, q);
        else std::memcpy(p, a.p, sizeof p), std::memcpy(q, b.p, sizeof q);
        d.add(znAcetPointGroup(10, p));
        d.add(znAcetPointGroup(11, q));
        d.add(znAcetPointGroup(210, pl.normal));
        return Ref(d.take());
    }
    JdGeShape shape;
    jdgeAddBulgeSegment(shape, {a.p[0], a.p[1]}, {b.p[0], b.p[1]}, a.bulge);
    const JdGePrim& prim = shape.front();
    const double c[3] = {prim.c.x, prim.c.y, a.p[2]};
    d.add(znAcetPointGroup(10, c));
    d.add(znAcetPair(40, znReal(prim.r)));
    d.add(znAcetPair(50, znReal(prim.a0)));
    d.add(znAcetPair(51, znReal(prim.a1)));
    d.add(znAcetPointGroup(210, pl.normal));
    return Ref(d.take());
}

// (acet-plines-explode ss): replaces every polyline of the set by lines and
// arcs, one per segment, with the polyline's properties; a selection set
// of the new entities, or nil when there was none.
ZnLspNode* fnPlinesExplode(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspSelectionSetNode* ss;
    if (!znArgPickset(args, 0, ss, err)) return nullptr;
    Ref count = znAcetInvoke("SSLENGTH", {ss}, env, err);
    long long n = 0;
    if (!count || !count->isFixNump(n, nullptr)) return nullptr;
    Ref out = znAcetInvoke("SSADD", {}, env, err);
    if (!out) return nullptr;
    bool any = false;
    for (long long i = 0; i < n; ++i) {
        Ref e = znAcetInvoke("SSNAME", {ss, int(i)}, env, err);
        if (!e) return nullptr;
        Pline pl;
        if (e->IsLspFalse() || !readPline(e.get(), pl, env, err)) {
            if (!err.IsOk()) return nullptr;
            continue;
        }
        for (auto [a, b] : segments(pl)) {
            Ref made = makeEntity(segmentEntity(pl, pl.v[a], pl.v[b]), env, err);
            if (!made) return nullptr;
            if (made->IsLspFalse()) continue;
            if (!znAcetInvoke("SSADD", {made, out}, env, err)) return nullptr;
            any = true;
        }
        if (!znAcetInvoke("ENTDEL", {e}, env, err)) return nullptr;
    }
    return any ? out.release() : znNil();
}

// An angle difference as a sweep in (0, 2 pi] (a full turn for none).
double positiveSweep(double d) {
    constexpr double kTurn = 2 * std::numbers::pi;
    if (!std::isfinite(d)) return kTurn;
    d = std::fmod(d, kTurn);
    if (d <= 1e-12) d += kTurn;
    return d;
}

// One open path of ACET-PLINES-REBUILD: vertices with bulges and the
// entity it came from.
struct Piece {
    std::vector<Vertex> v;
    Ref ename, elist;
    bool used = false;
};

// The piece of a line, an arc (in the world plane) or an open lightweight
// polyline; false for anything else.
bool readPiece(ZnLspNode* ename, Piece& piece, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref data = entget(ename, env, err);
    if (!data || data->IsLspFalse()) return false;
    const std::string type = znAcetDxfText(data.get(), 0);
    double n[3] = {0, 0, 1};
    znAcetDxfPoint(data.get(), 210, n);
    if (std::fabs(n[0]) > 1e-12 || std::fabs(n[1]) > 1e-12 || n[2] <= 0) return false;
    piece.ename = ZnLspNodeRef::share(ename);
    piece.elist = data;
    if (type == "LINE") {
        Vertex a, b;
        znAcetDxfPoint(data.get(), 10, a.p);
        znAcetDxfPoint(data.get(), 11, b.p);
        piece.v = {a, b};
        return true;
    }
    if (type == "ARC") {
        double c[3];
        znAcetDxfPoint(data.get(), 10, c);
        const double r = znAcetDxfReal(data.get(), 40, 0), a0 = znAcetDxfReal(data.get(), 50, 0);
        double a1 = znAcetDxfReal(data.get(), 51, 0);
        a1 = a0 + positiveSweep(a1 - a0);
        Vertex a, b;
        a.p[0] = c[0] + r * std::cos(a0), a.p[1] = c[1] + r * std::sin(a0), a.p[2] = c[2];
        b.p[0] = c[0] + r * std::cos(a1), b.p[1] = c[1] + r * std::sin(a1), b.p[2] = c[2];
        a.bulge = std::tan((a1 - a0) / 4);
        piece.v = {a, b};
        return true;
    }
    if (type == "LWPOLYLINE") {
        Pline pl;
        if (!readPline(ename, pl, env, err) || pl.closed || pl.v.size() < 2) return false;
        piece.v = pl.v;
        piece.v.back().bulge = 0;
        return true;
    }
    return false;
}

// The same path walked the other way.
void reversePath(std::vector<Vertex>& v) {
    const size_t n = v.size();
    std::vector<Vertex> r(n);
    for (size_t k = 0; k < n; ++k) {
        r[k].p[0] = v[n - 1 - k].p[0], r[k].p[1] = v[n - 1 - k].p[1], r[k].p[2] = v[n - 1 - k].p[2];
        if (k + 1 < n) {
            const Vertex& seg = v[n - 2 - k];
            r[k].bulge = -seg.bulge, r[k].sw = seg.ew, r[k].ew = seg.sw;
        }
    }
    v.swap(r);
}

// Ends of pieces by grid cell of the joining distance, so that each join
// looks at a fixed number of cells.
class EndGrid {
public:
    explicit EndGrid(double fuzz) : m_fuzz(fuzz) {}
    void add(const double* p, size_t piece) { m_cells[key(cell(p[0]), cell(p[1]))].push_back(piece); }
    // An unused piece (not `self`) with an end within the distance of p.
    long find(const double* p, const std::vector<Piece>& pieces, size_t self, bool& atStart) const {
        const long long cx = cell(p[0]), cy = cell(p[1]);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = m_cells.find(key(cx + dx, cy + dy));
                if (it == m_cells.end()) continue;
                for (size_t k : it->second) {
                    if (k == self || pieces[k].used) continue;
                    const Vertex& s = pieces[k].v.front();
                    const Vertex& e = pieces[k].v.back();
                    if (near(s.p, p)) return atStart = true, long(k);
                    if (near(e.p, p)) return atStart = false, long(k);
                }
            }
        return -1;
    }
    bool near(const double* a, const double* b) const { return std::hypot(a[0] - b[0], a[1] - b[1]) <= m_fuzz; }

private:
    long long cell(double c) const { return static_cast<long long>(std::floor(c / m_fuzz)); }
    static unsigned long long key(long long x, long long y) {
        return (static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ull) ^ static_cast<unsigned long long>(y);
    }
    double m_fuzz;
    std::unordered_map<unsigned long long, std::vector<size_t>> m_cells;
};

// (acet-plines-rebuild ss [fuzz]): joins the lines, arcs and open
// lightweight polylines of the set whose ends meet (within fuzz, default
// 1e-6) into lightweight polylines, closed where a chain ends at its start,
// and erases the originals; a selection set of the new polylines, or nil.
// Each join looks up the ends in a grid of the fuzz's size: linear in the
// number of entities.
ZnLspNode* fnPlinesRebuild(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspSelectionSetNode* ss;
    double fuzz = 1e-6;
    if (!znArgPickset(args, 0, ss, err) || !znOptReal(args, 1, fuzz, err)) return nullptr;
    if (!(fuzz > 0)) fuzz = 1e-6;
    Ref count = znAcetInvoke("SSLENGTH", {ss}, env, err);
    long long n = 0;
    if (!count || !count->isFixNump(n, nullptr)) return nullptr;
    std::vector<Piece> pieces;
    for (long long i = 0; i < n; ++i) {
        Ref e = znAcetInvoke("SSNAME", {ss, int(i)}, env, err);
        if (!e) return nullptr;
        Piece p;
        if (!e->IsLspFalse() && readPiece(e.get(), p, env, err)) pieces.push_back(std::move(p));
        if (!err.IsOk()) return nullptr;
    }
    EndGrid grid(fuzz);
    for (size_t k = 0; k < pieces.size(); ++k) {
        grid.add(pieces[k].v.front().p, k);
        grid.add(pieces[k].v.back().p, k);
    }
    Ref out = znAcetInvoke("SSADD", {}, env, err);
    if (!out) return nullptr;
    bool any = false;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].used) continue;
        pieces[k].used = true;
        std::vector<Vertex> chain = pieces[k].v;
        std::vector<size_t> members = {k};
        for (int side = 0; side < 2; ++side) {
            while (!grid.near(chain.front().p, chain.back().p) || chain.size() < 3) {
                bool atStart = false;
                const long m = grid.find(chain.back().p, pieces, k, atStart);
                if (m < 0) break;
                pieces[m].used = true;
                members.push_back(size_t(m));
                std::vector<Vertex> next = pieces[m].v;
                if (!atStart) reversePath(next);
                // The joint vertex carries the next piece's first segment.
                chain.back().bulge = next.front().bulge;
                chain.back().sw = next.front().sw, chain.back().ew = next.front().ew;
                chain.insert(chain.end(), next.begin() + 1, next.end());
                chain.back().bulge = 0;
            }
            if (grid.near(chain.front().p, chain.back().p) && chain.size() > 2) break;
            reversePath(chain);   // then grow the other end
        }
        const bool closed = chain.size() > 2 && grid.near(chain.front().p, chain.back().p);
        if (closed) chain.pop_back();
        Ref made = makeLwpline(chain, closed, pieces[k].elist.get(), kWorldZ, env, err);
        if (!made) return nullptr;
        if (made->IsLspFalse()) continue;
        for (size_t m : members)
            if (!znAcetInvoke("ENTDEL", {pieces[m].ename}, env, err)) return nullptr;
        if (!znAcetInvoke("SSADD", {made, out}, env, err)) return nullptr;
        any = true;
    }
    return any ? out.release() : znNil();
}

// --- Hatch loops -------------------------------------------------------------------

// (acet-hatch-loop-make-data-get ename): the boundary-loop groups a hatch
// would hold for a closed polyline ((92 . 3) (72 . has-bulge) (73 . 1)
// (93 . n) (10 x y) [(42 . b)] ...) or a circle (an edge loop of one full
// arc); nil for anything else.
ZnLspNode* fnHatchLoopMakeDataGet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argEname(args, 0, err)) return nullptr;
    Ref data = entget(args.getArgEx(0), env, err);
    if (!data) return nullptr;
    ZnAcetList out;
    if (znAcetDxfText(data.get(), 0) == "CIRCLE") {
        double c[3];
        znAcetDxfPoint(data.get(), 10, c);
        out.add(znAcetPair(92, znInt(1)));
        out.add(znAcetPair(93, znInt(1)));
        out.add(znAcetPair(72, znInt(2)));
        ZnAcetList pt;
        pt.add(znInt(10)), pt.add(znReal(c[0])), pt.add(znReal(c[1]));
        out.add(pt.take());
        out.add(znAcetPair(40, znReal(znAcetDxfReal(data.get(), 40, 0))));
        out.add(znAcetPair(50, znReal(0.0)));
        out.add(znAcetPair(51, znReal(360.0)));
        out.add(znAcetPair(73, znInt(1)));
        return out.take();
    }
    Pline pl;
    if (!readPline(args.getArgEx(0), pl, env, err) || !pl.closed || !pl.is2d) return znAcetNilOrFail(err);
    bool bulges = false;
    for (const Vertex& v : pl.v) bulges = bulges || std::fabs(v.bulge) > 1e-12;
    out.add(znAcetPair(92, znInt(3)));
    out.add(znAcetPair(72, znInt(bulges ? 1 : 0)));
    out.add(znAcetPair(73, znInt(1)));
    out.add(znAcetPair(93, znInt(static_cast<long long>(pl.v.size()))));
    for (const Vertex& v : pl.v) {
        ZnAcetList pt;
        pt.add(znInt(10)), pt.add(znReal(v.p[0])), pt.add(znReal(v.p[1]));
        out.add(pt.take());
        if (bulges) out.add(znAcetPair(42, znReal(v.bulge)));
    }
    return out.take();
}

// A cursor over the groups of an entity list.
struct Groups {
    const ZnLspListNode* l;
    size_t i = 0;
    bool code(long long& c) const {
        const ZnLspNode* k = l && i < l->length() ? znAcetKey(l->item(i)) : nullptr;
        return k && k->isFixNump(c, nullptr);
    }
    bool at(long long c) const {
        long long k;
        return code(k) && k == c;
    }
    double real() const {
        const ZnLspListNode* e = asList(l->item(i));
        double d = 0;
        if (e && e->isDotted()) e->item(2)->isNumberp(d, nullptr);
        return d;
    }
    long long integer() const { return static_cast<long long>(real()); }
    void point(double (&p)[3]) const {
        p[0] = p[1] = p[2] = 0;
        const ZnLspListNode* e = asList(l->item(i));
        for (size_t k = 1; e && k < e->length() && k < 4; ++k) e->item(k)->isNumberp(p[k - 1], nullptr);
    }
    // Moves to the next element whose code is `c`; false at the end.
    bool seek(long long c) {
        while (l && i < l->length() && !at(c)) ++i;
        return l && i < l->length();
    }
};

// Adds the vertices of one edge (line or arc) of a hatch edge loop.
void addEdge(Groups& g, std::vector<Vertex>& v) {
    long long type = 0;
    if (!g.seek(72)) return;
    type = g.integer();
    ++g.i;
    if (type == 1) {
        Vertex a, b;
        if (g.seek(10)) g.point(a.p), ++g.i;
        if (g.seek(11)) g.point(b.p), ++g.i;
        if (v.empty() || std::hypot(v.back().p[0] - a.p[0], v.back().p[1] - a.p[1]) > 1e-9) v.push_back(a);
        v.push_back(b);
        return;
    }
    if (type == 2) {
        double c[3];
        g.seek(10), g.point(c), ++g.i;
        g.seek(40);
        const double r = g.real();
        ++g.i;
        g.seek(50);
        double a0 = g.real() * std::numbers::pi / 180;
        ++g.i;
        g.seek(51);
        double a1 = g.real() * std::numbers::pi / 180;
        ++g.i;
        g.seek(73);
        const bool ccw = g.integer() != 0;
        ++g.i;
        if (!ccw) a0 = -a0, a1 = -a1;
        const double sweep = ccw ? positiveSweep(a1 - a0) : -positiveSweep(a0 - a1);
        // A full circle is two half arcs.
        const int parts = std::fabs(sweep) > std::numbers::pi ? 2 : 1;
        for (int k = 0; k <= parts; ++k) {
            const double t = a0 + sweep * k / parts;
            Vertex p;
            p.p[0] = c[0] + r * std::cos(t), p.p[1] = c[1] + r * std::sin(t);
            if (k == 0 && !v.empty() && std::hypot(v.back().p[0] - p.p[0], v.back().p[1] - p.p[1]) <= 1e-9) {
                v.back().bulge = std::tan(sweep / parts / 4);
                continue;
            }
            if (k < parts) p.bulge = std::tan(sweep / parts / 4);
            v.push_back(p);
        }
    }
}

// (acet-hatch-loop-make hatch-ename): one closed lightweight polyline per
// boundary loop of the hatch (polyline loops and loops of line and arc
// edges; loops holding ellipse or spline edges are left out); a selection
// set of the new polylines, or nil.
ZnLspNode* fnHatchLoopMake(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argEname(args, 0, err)) return nullptr;
    Ref data = entget(args.getArgEx(0), env, err);
    if (!data) return nullptr;
    if (znAcetDxfText(data.get(), 0) != "HATCH") return znFailType(err, TE_ENTITYP, args.getArgEx(0));
    double normal[3] = {0, 0, 1};
    znAcetDxfPoint(data.get(), 210, normal);
    double origin[3] = {0, 0, 0};
    znAcetDxfPoint(data.get(), 10, origin);
    Groups g{asList(data.get())};
    if (!g.seek(91)) return znNil();
    const long long loops = g.integer();
    ++g.i;
    Ref out = znAcetInvoke("SSADD", {}, env, err);
    if (!out) return nullptr;
    bool any = false;
    for (long long k = 0; k < loops && g.seek(92); ++k) {
        const long long flags = g.integer();
        ++g.i;
        std::vector<Vertex> v;
        bool usable = true;
        if (flags & 2) {
            g.seek(72);
            const bool bulges = g.integer() != 0;
            g.seek(93);
            const long long n = g.integer();
            ++g.i;
            for (long long j = 0; j < n && g.seek(10); ++j) {
                Vertex p;
                g.point(p.p);
                ++g.i;
                if (bulges && g.at(42)) p.bulge = g.real(), ++g.i;
                v.push_back(p);
            }
        } else {
            g.seek(93);
            const long long edges = g.integer();
            ++g.i;
            for (long long j = 0; j < edges; ++j) {
                Groups peek = g;
                if (!peek.seek(72)) break;
                const long long type = peek.integer();
                if (type != 1 && type != 2) {
                    usable = false;
                    break;
                }
                addEdge(g, v);
            }
            if (v.size() > 2 && std::hypot(v.front().p[0] - v.back().p[0], v.front().p[1] - v.back().p[1]) <= 1e-9) {
                v.pop_back();
            }
        }
        if (!usable || v.size() < 2) continue;
        for (Vertex& p : v) p.p[2] = origin[2];
        Ref made = makeLwpline(v, true, data.get(), normal, env, err);
        if (!made) return nullptr;
        if (made->IsLspFalse()) continue;
        if (!znAcetInvoke("SSADD", {made, out}, env, err)) return nullptr;
        any = true;
    }
    return any ? out.release() : znNil();
}

// (acet-hatch-loopedge-make edge-data): a LINE ((72 . 1) (10 x y) (11 x y))
// or an ARC ((72 . 2) (10 x y) (40 . r) (50 . start°) (51 . end°) (73 . ccw))
// made from one hatch edge on the current layer; its entity name, or nil.
ZnLspNode* fnHatchLoopEdgeMake(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspNode* edge = args.getArgEx(0);
    if (!asList(edge)) return znFailType(err, TE_LISTP, edge);
    const long long type = znAcetDxfInt(edge, 72, 0);
    ZnAcetList d;
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    znAcetDxfPoint(edge, 10, a);
    if (type == 1) {
        znAcetDxfPoint(edge, 11, b);
        d.add(znAcetPair(0, znStr("LINE")));
        d.add(znAcetPointGroup(10, a));
        d.add(znAcetPointGroup(11, b));
    } else if (type == 2) {
        double s = znAcetDxfReal(edge, 50, 0), e = znAcetDxfReal(edge, 51, 360);
        if (!znAcetDxfInt(edge, 73, 1)) std::swap(s, e), s = -s, e = -e;
        d.add(znAcetPair(0, znStr(std::fabs(e - s) >= 360 ? "CIRCLE" : "ARC")));
        d.add(znAcetPointGroup(10, a));
        d.add(znAcetPair(40, znReal(znAcetDxfReal(edge, 40, 0))));
        if (std::fabs(e - s) < 360) {
            d.add(znAcetPair(50, znReal(s * std::numbers::pi / 180)));
            d.add(znAcetPair(51, znReal(e * std::numbers::pi / 180)));
        }
    } else {
        return znNil();
    }
    Ref layer = getvar("CLAYER", env, err);
    if (!layer) return nullptr;
    d.add(znAcetPair(8, layer.release()));
    return makeEntity(Ref(d.take()), env, err).release();
}

// --- Other editing helpers ------------------------------------------------------------

// (acet-spinner): shows the next frame of a turning bar on the command
// line, for long loops; T.
ZnLspNode* fnSpinner(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    static unsigned frame = 0;
    static const wchar_t* const kFrames[] = {L"|", L"/", L"-", L"\\"};
    jdutPrintf(znMessage(MSG_ACET_SPINNER).kwszPtr(), kFrames[frame++ % 4]);
    return znT(env);
}

// (acet-go-to-express-page): the host has no browser: prints the library's
// web address (ACET:WEBSITE) on the command line and returns it (nil when
// it is not set).
ZnLspNode* fnGoToExpressPage(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref sym = znAcetInvoke("READ", {"ACET:WEBSITE"}, env, err);
    if (!sym) return nullptr;
    Ref url(sym->eval(env, err));
    if (!url) return nullptr;
    JdString text;
    if (!url->isStringp(text, nullptr)) return znNil();
    jdutPrintf(L"%s", znMessage(MSG_ACET_WEBSITE, text).kwszPtr());
    return url.release();
}

// The entity names of a selection set or a list of entity names (others skipped).
bool entityNames(const ZnLspNode* v, std::vector<Ref>& out, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (v->IsLspFalse()) return true;
    if (const ZnLspListNode* l = asList(v)) {
        for (size_t i = 0; i < l->length(); ++i)
            if (znAcetIsEname(l->item(i))) out.push_back(ZnLspNodeRef::share(l->item(i)));
        return true;
    }
    if (znAcetIsEname(v)) {
        out.push_back(ZnLspNodeRef::share(const_cast<ZnLspNode*>(v)));
        return true;
    }
    if (!asPicksetNode(const_cast<ZnLspNode*>(v))) return znFailType(err, TE_SELSETP, v), false;
    Ref count = znAcetInvoke("SSLENGTH", {const_cast<ZnLspNode*>(v)}, env, err);
    long long n = 0;
    if (!count || !count->isFixNump(n, nullptr)) return false;
    for (long long i = 0; i < n; ++i) {
        Ref e = znAcetInvoke("SSNAME", {const_cast<ZnLspNode*>(v), int(i)}, env, err);
        if (!e) return false;
        if (!e->IsLspFalse()) out.push_back(e);
    }
    return true;
}

// (acet-group-make-anon ss-or-list [description]): an unnamed group (added
// to the drawing's group dictionary as "*An") of the entities; the group's
// entity name, or nil when there is no entity.
ZnLspNode* fnGroupMakeAnon(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::vector<Ref> names;
    std::string desc;
    if (!entityNames(args.getArgEx(0), names, env, err) || !znOptString(args, 1, desc, err)) return nullptr;
    if (names.empty()) return znNil();
    Ref nod = znAcetInvoke("NAMEDOBJDICT", {}, env, err);
    if (!nod) return nullptr;
    Ref entry = znAcetInvoke("DICTSEARCH", {nod, "ACAD_GROUP"}, env, err);
    if (!entry) return nullptr;
    Ref dict = znAcetGroup(entry.get(), -1);
    if (!dict) {
        ZnAcetList d;
        d.add(znAcetPair(0, znStr("DICTIONARY")));
        d.add(znAcetPair(100, znStr("AcDbDictionary")));
        dict = znAcetInvoke("ENTMAKEX", {Ref(d.take())}, env, err);
        if (!dict || dict->IsLspFalse() || !znAcetInvoke("DICTADD", {nod, "ACAD_GROUP", dict}, env, err))
            return znAcetNilOrFail(err);
    }
    ZnAcetList g;
    g.add(znAcetPair(0, znStr("GROUP")));
    g.add(znAcetPair(100, znStr("AcDbGroup")));
    g.add(znAcetPair(300, znStr(desc)));
    g.add(znAcetPair(70, znInt(1)));
    g.add(znAcetPair(71, znInt(1)));
    for (const Ref& e : names) g.add(znAcetPair(340, e.get()->AddRef()));
    Ref group = znAcetInvoke("ENTMAKEX", {Ref(g.take())}, env, err);
    if (!group || group->IsLspFalse()) return group.release();
    // The search starts after the last name this process gave, so that
    // making many groups does not test the same names again and again.
    static long long lastGiven = 0;
    for (long long n = lastGiven + 1;; ++n) {
        const std::string name = "*A" + std::to_string(n);
        Ref hit = znAcetInvoke("DICTSEARCH", {dict, name}, env, err);
        if (!hit) return nullptr;
        if (hit->IsLspFalse()) {
            if (!znAcetInvoke("DICTADD", {dict, name, group}, env, err)) return nullptr;
            lastGiven = n;
            return group.release();
        }
    }
}

// (acet-point-flat point [from to]): the point translated from one
// coordinate system to another (as TRANS takes them), with z set to 0.
ZnLspNode* fnPointFlat(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double p[3];
    int dim;
    if (!znArgPoint(args, 0, p, dim, err)) return nullptr;
    if (args.ArgCount() >= 3) {
        Ref t = znAcetInvoke("TRANS", {args.getArgEx(0), args.getArgEx(1), args.getArgEx(2)}, env, err);
        if (!t) return nullptr;
        znAcetReadPoint(t.get(), p);
    } else if (args.ArgCount() == 2) {
        return znFail(err, ERR_TOO_FEW_ARGS);
    }
    return ZnLspNode::createListNodePnt3D(p[0], p[1], 0.0);
}

// (acet-pref-supportpath-list): the folders of the support path, in order, as strings.
ZnLspNode* fnPrefSupportpathList(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref v = getvar("ACADPREFIX", env, err);
    ZnLspString s;
    if (!v || !v->isStringp(s, nullptr)) return v ? znNil() : nullptr;
    ZnAcetList out;
    const std::string& all = s.bytes();
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        if (end > start) out.add(znStr(all.substr(start, end - start)));
        start = end + 1;
    }
    return out.take();
}

// (acet-pspace-viewport-ename): the entity name of the paper-space viewport
// that is current (CVPORT) when a layout is current, else nil.
ZnLspNode* fnPspaceViewportEname(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref tile = getvar("TILEMODE", env, err), cv = getvar("CVPORT", env, err);
    long long tm = 1, id = 0;
    if (!tile || !cv) return nullptr;
    if (!tile->isFixNump(tm, nullptr) || tm != 0 || !cv->isFixNump(id, nullptr)) return znNil();
    ZnAcetList filter;
    filter.add(znAcetPair(0, znStr("VIEWPORT")));
    filter.add(znAcetPair(69, znInt(id)));
    Ref ss = znAcetInvoke("SSGET", {"_X", Ref(filter.take())}, env, err);
    if (!ss || ss->IsLspFalse()) return ss.release();
    return znAcetInvoke("SSNAME", {ss, 0}, env, err).release();
}

// (acet-r12-dxf-convert elist): the entity list without the groups R12
// drawings do not know: subclass markers (100), handles (5), owners and
// reactors (330, 360, 102 sections).
ZnLspNode* fnR12DxfConvert(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(args.getArgEx(0));
    if (!l || l->isDotted()) return args.getArgEx(0)->IsLspFalse() ? znNil() : znFailType(err, TE_LISTP, args.getArgEx(0));
    ZnAcetList out;
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspNode* k = znAcetKey(l->item(i));
        long long code = 0;
        if (k && k->isFixNump(code, nullptr) && (code == 100 || code == 5 || code == 330 || code == 360 || code == 102))
            continue;
        out.add(znAcetShare(l->item(i)));
    }
    return out.take();
}

// (acet-rtod radians): the angle in degrees.
ZnLspNode* fnRtod(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double a;
    if (!znArgReal(args, 0, a, err)) return nullptr;
    return znReal(a * 180.0 / std::numbers::pi);
}

// (acet-safe-command cancel-first echo values): runs a list of command
// values (as VL-CMDF takes them) with CMDECHO set from `echo`, first
// cancelling a running command when `cancel-first` is true; CMDECHO is
// restored afterwards. T when the host took every value.
ZnLspNode* fnSafeCommand(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(args.getArgEx(2));
    if (!args.getArgEx(2)->IsLspFalse() && (!l || l->isDotted())) return znFailType(err, TE_LISTP, args.getArgEx(2));
    if (znGiven(args, 0)) znAcetCmdExit();
    Ref old = getvar("CMDECHO", env, err);
    if (!old) return nullptr;
    if (!znAcetInvoke("SETVAR", {"CMDECHO", znGiven(args, 1) ? 1 : 0}, env, err)) return nullptr;
    ZnLspArgument values;
    for (size_t i = 0; l && i < l->length(); ++i) values.PushArg(l->item(i)->AddRef());
    Ref done = znAcetCallArgs("VL-CMDF", values, env, err);
    if (!old->IsLspFalse()) {
        ZnLspErrorObjectNode restore;
        znAcetInvoke("SETVAR", {"CMDECHO", old}, env, restore);
    }
    return done.release();
}

// --- Tables ------------------------------------------------------------------------

// Every record's entity list of a symbol table, in table order.
bool tableRecords(const std::string& table, std::vector<Ref>& out, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    for (Ref rec = znAcetInvoke("TBLNEXT", {table, ZnLspNodeRef(znT(env))}, env, err); rec && !rec->IsLspFalse();
         rec = znAcetInvoke("TBLNEXT", {table}, env, err))
        out.push_back(rec);
    return err.IsOk();
}

// (acet-table-name-list table) or (acet-table-name-list (list table flags)):
// the names of the table's records in table order; with flags, records
// whose group 70 has any of those bits (1 frozen, 4 locked, 16
// xref-dependent ...) are left out.
ZnLspNode* fnTableNameList(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string table;
    long long flags = 0;
    const ZnLspNode* a = args.getArgEx(0);
    if (const ZnLspListNode* l = asList(a)) {
        ZnLspString t;
        if (l->length() < 1 || l->isDotted()) return znFailType(err, TE_LISTP, a);
        if (!l->item(0)->isStringp(t, &err)) return nullptr;
        table = t.bytes();
        if (l->length() > 1 && !l->item(1)->isFixNump(flags, &err)) return nullptr;
    } else if (!znArgString(args, 0, table, err)) {
        return nullptr;
    }
    std::vector<Ref> records;
    if (!tableRecords(table, records, env, err)) return nullptr;
    ZnAcetList out;
    for (const Ref& r : records)
        if (!(znAcetDxfInt(r.get(), 70, 0) & flags)) out.add(znStr(znAcetDxfText(r.get(), 2)));
    return out.take();
}

// (acet-table-purge table name [verify]): purges the unreferenced records
// of a LAYER, LTYPE, STYLE or BLOCK table whose names match `name` (a
// wild-card pattern) through the host's PURGE command, asking for each
// one when `verify` is true; the list of the names purged (nil when none,
// or for another table).
ZnLspNode* fnTablePurge(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string table, pattern;
    if (!znArgString(args, 0, table, err) || !znArgString(args, 1, pattern, err)) return nullptr;
    const std::string t = znAcetUpper(table);
    const char* kind = t == "LAYER" ? "_LAyers" : t == "LTYPE" ? "_LTypes" : t == "STYLE" ? "_STyles" : t == "BLOCK" ? "_Blocks" : nullptr;
    if (!kind) return znNil();
    std::vector<Ref> before;
    if (!tableRecords(t, before, env, err)) return nullptr;
    znAcetCmdExit();
    ZnLspArgument values;
    values.PushArg(znStr("_.-PURGE"));
    values.PushArg(znStr(kind));
    values.PushArg(znStr(pattern));
    values.PushArg(znStr(znGiven(args, 2) ? "_Y" : "_N"));
    Ref done = znAcetCallArgs("VL-CMDF", values, env, err);
    if (!done) return nullptr;
    ZnAcetList purged;
    for (const Ref& r : before) {
        Ref name = znAcetGroup(r.get(), 2);
        if (!name) continue;
        Ref still = znAcetInvoke("TBLSEARCH", {t, name}, env, err);
        if (!still) return nullptr;
        if (still->IsLspFalse()) purged.add(name.release());
    }
    return purged.take();
}

// (acet-temp-segment from to [color]): draws a temporary vector (GRDRAW,
// highlighted) between two points; nil.
ZnLspNode* fnTempSegment(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double p[3];
    int dim;
    long long color = -1;
    if (!znArgPoint(args, 0, p, dim, err) || !znArgPoint(args, 1, p, dim, err) || !znOptInt(args, 2, color, err))
        return nullptr;
    if (!znAcetInvoke("GRDRAW", {args.getArgEx(0), args.getArgEx(1), int(color), 1}, env, err)) return nullptr;
    return znNil();
}

// --- Text justification ---------------------------------------------------------------

struct Just {
    const char* keyword;
    int h, v;   // TEXT groups 72 and 73
    int attach; // MTEXT group 71 (0: none)
};
const Just kJusts[] = {
    {"Left", 0, 0, 0},   {"Center", 1, 0, 0},  {"Right", 2, 0, 0},   {"Aligned", 3, 0, 0},
    {"Middle", 4, 0, 0}, {"Fit", 5, 0, 0},     {"TL", 0, 3, 1},      {"TC", 1, 3, 2},
    {"TR", 2, 3, 3},     {"ML", 0, 2, 4},      {"MC", 1, 2, 5},      {"MR", 2, 2, 6},
    {"BL", 0, 1, 7},     {"BC", 1, 1, 8},      {"BR", 2, 1, 9},
};

const Just* justByKeyword(const std::string& k) {
    const std::string u = znAcetUpper(k);
    for (const Just& j : kJusts)
        if (znAcetUpper(j.keyword) == u || (u == "START" && j.h == 0 && j.v == 0)) return &j;
    return nullptr;
}

// (acet-tjust-keyword elist-or-ename): the justification keyword of a TEXT,
// ATTRIB, ATTDEF or MTEXT ("Left", "Center", ..., "TL" ... "BR"); nil for
// other entities.
ZnLspNode* fnTjustKeyword(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref data = znAcetIsEname(args.getArgEx(0)) ? entget(args.getArgEx(0), env, err) : ZnLspNodeRef::share(args.getArgEx(0));
    if (!data) return nullptr;
    if (!asList(data.get())) return znFailType(err, TE_LISTP, args.getArgEx(0));
    const std::string type = znAcetDxfText(data.get(), 0);
    if (type == "MTEXT") {
        const long long a = znAcetDxfInt(data.get(), 71, 1);
        for (const Just& j : kJusts)
            if (j.attach == a) return znStr(j.keyword);
        return znNil();
    }
    if (type != "TEXT" && type != "ATTRIB" && type != "ATTDEF") return znNil();
    const long long h = znAcetDxfInt(data.get(), 72, 0);
    const long long v = znAcetDxfInt(data.get(), type == "TEXT" ? 73 : 74, 0);
    for (const Just& j : kJusts)
        if (j.h == h && j.v == v) return znStr(j.keyword);
    return znNil();
}

// (acet-tjust-group-codes keyword): the TEXT groups of a justification
// keyword, ((72 . h) (73 . v)); nil for an unknown keyword.
ZnLspNode* fnTjustGroupCodes(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    std::string k;
    if (!znArgString(args, 0, k, err)) return nullptr;
    const Just* j = justByKeyword(k);
    if (!j) return znNil();
    ZnAcetList out;
    out.add(znAcetPair(72, znInt(j->h)));
    out.add(znAcetPair(73, znInt(j->v)));
    return out.take();
}

// (acet-tjust ss keyword): gives every TEXT, ATTDEF and MTEXT of the set the
// justification, keeping each text where it stands (its alignment point
// becomes the old insertion point); the number of entities changed.
ZnLspNode* fnTjust(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::vector<Ref> names;
    std::string k;
    if (!entityNames(args.getArgEx(0), names, env, err) || !znArgString(args, 1, k, err)) return nullptr;
    const Just* j = justByKeyword(k);
    if (!j) return znFail(err, ERR_BAD_ARG_VALUE, znPrinted(args.getArgEx(1)));
    long long changed = 0;
    for (const Ref& e : names) {
        Ref data = entget(e.get(), env, err);
        if (!data) return nullptr;
        const std::string type = znAcetDxfText(data.get(), 0);
        Ref next;
        if (type == "MTEXT") {
            if (!j->attach) continue;
            next = assocPut(data.get(), 71, znAcetPair(71, znInt(j->attach)));
        } else if (type == "TEXT" || type == "ATTDEF" || type == "ATTRIB") {
            double at[3];
            const long long oldH = znAcetDxfInt(data.get(), 72, 0);
            const long long oldV = znAcetDxfInt(data.get(), type == "TEXT" ? 73 : 74, 0);
            if (!znAcetDxfPoint(data.get(), (oldH || oldV) ? 11 : 10, at)) znAcetDxfPoint(data.get(), 10, at);
            next = assocPut(data.get(), 72, znAcetPair(72, znInt(j->h)));
            next = assocPut(next.get(), type == "TEXT" ? 73 : 74, znAcetPair(type == "TEXT" ? 73 : 74, znInt(j->v)));
            next = assocPut(next.get(), 10, znAcetPointGroup(10, at));
            next = assocPut(next.get(), 11, znAcetPointGroup(11, at));
        } else {
            continue;
        }
        Ref r = znAcetInvoke("ENTMOD", {next}, env, err);
        if (!r) return nullptr;
        if (!r->IsLspFalse()) ++changed;
    }
    return znInt(changed);
}

// --- UCS -----------------------------------------------------------------------------

// The current UCS as (origin x-direction y-direction).
Ref currentUcs(ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnAcetList out;
    for (const char* name : {"UCSORG", "UCSXDIR", "UCSYDIR"}) {
        Ref v = getvar(name, env, err);
        if (!v) return {};
        out.add(v.release());
    }
    return Ref(out.take());
}

// (acet-ucs-get [name]): the current UCS, or the named UCS of the UCS
// table, as (origin x-direction y-direction); nil for an unknown name.
ZnLspNode* fnUcsGet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string name;
    if (!znOptString(args, 0, name, err)) return nullptr;
    if (name.empty()) return currentUcs(env, err).release();
    Ref rec = znAcetInvoke("TBLSEARCH", {"UCS", name}, env, err);
    if (!rec || rec->IsLspFalse()) return rec.release();
    ZnAcetList out;
    for (int code : {10, 11, 12}) {
        double p[3] = {0, 0, 0};
        znAcetDxfPoint(rec.get(), code, p);
        out.add(znAcetPoint(p));
    }
    return out.take();
}

// Sets the current UCS from (origin x-direction y-direction) through the
// UCS system variables; false when the host refuses.
bool setUcs(const double (&o)[3], const double (&x)[3], const double (&y)[3]) {
    for (auto [name, p] : {std::pair{L"UCSORG", &o}, std::pair{L"UCSXDIR", &x}, std::pair{L"UCSYDIR", &y}}) {
        resbuf rb{};
        rb.restype = JdRtPoint3d;
        std::memcpy(rb.resval.rpoint, *p, sizeof(double) * 3);
        if (jdedSetVar(name, &rb) != JdNormal) return false;
    }
    return true;
}

// Whether (origin x y) is the current UCS already (nothing to change).
bool isCurrentUcs(const double (&o)[3], const double (&x)[3], const double (&y)[3], ZnLspEnv& env) {
    ZnLspErrorObjectNode scratch;
    Ref cur = currentUcs(env, scratch);
    const ZnLspListNode* l = cur ? asList(cur.get()) : nullptr;
    if (!l || l->length() != 3) return false;
    const double* want[3] = {o, x, y};
    for (size_t i = 0; i < 3; ++i) {
        double p[3];
        if (!znAcetReadPoint(l->item(i), p)) return false;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(p[k] - want[i][k]) > 1e-10) return false;
    }
    return true;
}

bool readUcs(const ZnLspNode* v, double (&o)[3], double (&x)[3], double (&y)[3], ZnLspErrorObjectNode& err) {
    const ZnLspListNode* l = asList(v);
    if (!l || l->length() != 3 || !znAcetReadPoint(l->item(0), o) || !znAcetReadPoint(l->item(1), x) ||
        !znAcetReadPoint(l->item(2), y))
        return znFailType(err, TE_LISTP, v), false;
    return true;
}

// The UCS whose Z axis is `z` (x by the arbitrary-axis rule), set at `o`
// (true at once when it is the current one).
bool setUcsZ(const double (&o)[3], const double (&z)[3], ZnLspEnv& env) {
    const double ux[3] = {1, 0, 0}, uy[3] = {0, 1, 0};
    double x[3], y[3];
    ocsToWcs(z, ux, x);
    ocsToWcs(z, uy, y);
    return isCurrentUcs(o, x, y, env) || setUcs(o, x, y);
}

// (acet-ucs-set ucs): makes (origin x-direction y-direction) the current
// UCS; T, or nil when the host refuses to change it.
ZnLspNode* fnUcsSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double o[3], x[3], y[3];
    if (!readUcs(args.getArgEx(0), o, x, y, err)) return nullptr;
    return znBool(env, isCurrentUcs(o, x, y, env) || setUcs(o, x, y));
}

// (acet-ucs-set-z z-axis [origin]): makes the UCS with that Z axis (its X
// axis by the arbitrary-axis rule) current, at the origin or the current
// one; T, or nil when the host refuses.
ZnLspNode* fnUcsSetZ(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double z[3], o[3] = {0, 0, 0};
    int dim;
    if (!znArgPoint(args, 0, z, dim, err) || !znOptPoint(args, 1, o, dim, err)) return nullptr;
    if (std::fabs(z[0]) + std::fabs(z[1]) + std::fabs(z[2]) < 1e-12) return znFail(err, ERR_BAD_ARG_VALUE, znPrinted(args.getArgEx(0)));
    if (!znGiven(args, 1)) {
        Ref org = getvar("UCSORG", env, err);
        if (!org) return nullptr;
        znAcetReadPoint(org.get(), o);
    }
    return znBool(env, setUcsZ(o, z, env));
}

// (acet-ucs-to-object ename): makes the object's coordinate system (its
// normal, at its first point) the current UCS; T, or nil when the host
// refuses.
ZnLspNode* fnUcsToObject(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argEname(args, 0, err)) return nullptr;
    Ref data = entget(args.getArgEx(0), env, err);
    if (!data) return nullptr;
    double z[3] = {0, 0, 1}, p[3] = {0, 0, 0}, o[3];
    znAcetDxfPoint(data.get(), 210, z);
    znAcetDxfPoint(data.get(), 10, p);
    const std::string type = znAcetDxfText(data.get(), 0);
    if (type == "LINE" || type == "POINT" || type == "3DFACE") std::memcpy(o, p, sizeof o);
    else ocsToWcs(z, p, o);
    return znBool(env, setUcsZ(o, z, env));
}

// (acet-ucs-capture-viewports): the UCS of the viewports as
// ((viewport-number origin x-direction y-direction) ...); the host keeps one
// UCS, the current viewport's.
ZnLspNode* fnUcsCaptureViewports(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    Ref cv = getvar("CVPORT", env, err);
    Ref ucs = currentUcs(env, err);
    if (!cv || !ucs) return nullptr;
    ZnAcetList entry;
    entry.add(cv.release());
    if (const ZnLspListNode* l = asList(ucs.get()))
        for (size_t i = 0; i < l->length(); ++i) entry.add(znAcetShare(l->item(i)));
    ZnAcetList out;
    out.add(entry.take());
    return out.take();
}

// (acet-util-ver): the library's version number.
ZnLspNode* fnUtilVer(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return znReal(1.0); }

// --- Extended data and general properties -----------------------------------------------

// (acet-xdata-get ename app): the extended data the application attached
// to the entity, as ((1000 . "text") (1040 . 1.0) ...); nil when none.
ZnLspNode* fnXdataGet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string app;
    if (!argEname(args, 0, err) || !znArgString(args, 1, app, err)) return nullptr;
    ZnAcetList apps;
    apps.add(znStr(app));
    Ref data = znAcetInvoke("ENTGET", {args.getArgEx(0), Ref(apps.take())}, env, err);
    if (!data) return nullptr;
    const ZnLspListNode* x = asList(znAcetAssoc(data.get(), -3));
    if (!x) return znNil();
    for (size_t i = 1; i < x->length(); ++i) {
        const ZnLspListNode* one = asList(x->item(i));
        ZnLspString name;
        if (one && one->length() && one->item(0)->isStringp(name, nullptr) && znAcetUpper(name.bytes()) == znAcetUpper(app))
            return one->tailFrom(1);
    }
    return znNil();
}

// (acet-xdata-set ename app data): registers the application and replaces
// its extended data on the entity by data ((1000 . "text") ...), or removes
// it when data is nil; T, or nil when the drawing refuses the change.
ZnLspNode* fnXdataSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::string app;
    if (!argEname(args, 0, err) || !znArgString(args, 1, app, err)) return nullptr;
    const ZnLspListNode* items = asList(args.getArgEx(2));
    if (!args.getArgEx(2)->IsLspFalse() && (!items || items->isDotted())) return znFailType(err, TE_LISTP, args.getArgEx(2));
    if (!znAcetInvoke("REGAPP", {app}, env, err)) return nullptr;
    ZnAcetList one;
    one.add(znStr(app));
    for (size_t i = 0; items && i < items->length(); ++i) one.add(znAcetShare(items->item(i)));
    ZnAcetList x;
    x.add(znInt(-3));
    x.add(one.take());
    ZnAcetList mod;
    mod.add(znAcetPair(-1, args.getArgEx(0)->AddRef()));
    mod.add(x.take());
    Ref r = znAcetInvoke("ENTMOD", {Ref(mod.take())}, env, err);
    if (!r) return nullptr;
    return znBool(env, !r->IsLspFalse());
}

// The general properties, in order, with the value an entity list leaves
// out when it holds the default.
struct Prop {
    int code;
    const char* text;
    double real;
};
const Prop kProps[] = {{8, nullptr, 0}, {62, nullptr, 256}, {6, "BYLAYER", 0}, {48, nullptr, 1.0}, {370, nullptr, -1}, {39, nullptr, 0.0}};

ZnLspNode* propValue(const ZnLspNode* data, const Prop& p) {
    if (Ref v = znAcetGroup(data, p.code)) return v.release();
    if (p.code == 8) return znStr("0");
    if (p.text) return znStr(p.text);
    if (p.code == 62 || p.code == 370) return znInt(static_cast<long long>(p.real));
    return znReal(p.real);
}

// (acet-general-props-get ename): (layer color linetype ltscale lineweight
// thickness) of the entity, defaults filled in.
ZnLspNode* fnGeneralPropsGet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argEname(args, 0, err)) return nullptr;
    Ref data = entget(args.getArgEx(0), env, err);
    if (!data) return nullptr;
    ZnAcetList out;
    for (const Prop& p : kProps) out.add(propValue(data.get(), p));
    return out.take();
}

// (acet-general-props-get-pairs ename): the same as ((8 . layer) (62 .
// color) (6 . linetype) (48 . ltscale) (370 . lineweight) (39 . thickness)).
ZnLspNode* fnGeneralPropsGetPairs(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argEname(args, 0, err)) return nullptr;
    Ref data = entget(args.getArgEx(0), env, err);
    if (!data) return nullptr;
    ZnAcetList out;
    for (const Prop& p : kProps) out.add(znAcetPair(p.code, propValue(data.get(), p)));
    return out.take();
}

// Applies (code . value) pairs of general properties to an entity with
// ENTMOD; T, or nil when the drawing refuses.
ZnLspNode* applyProps(ZnLspNode* ename, const std::vector<std::pair<int, ZnLspNode*>>& props, ZnLspEnv& env,
                      ZnLspErrorObjectNode& err) {
    Ref data = entget(ename, env, err);
    if (!data) return nullptr;
    if (data->IsLspFalse()) return znNil();
    for (auto [code, value] : props) data = assocPut(data.get(), code, znAcetPair(code, value->AddRef()));
    Ref r = znAcetInvoke("ENTMOD", {data}, env, err);
    if (!r) return nullptr;
    return znBool(env, !r->IsLspFalse());
}

// (acet-general-props-set ename props): sets the properties of a list in
// ACET-GENERAL-PROPS-GET's order (nil elements and missing ones keep
// theirs); T, or nil when the drawing refuses.
ZnLspNode* fnGeneralPropsSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argEname(args, 0, err)) return nullptr;
    const ZnLspListNode* l = asList(args.getArgEx(1));
    if (!l || l->isDotted()) return znFailType(err, TE_LISTP, args.getArgEx(1));
    std::vector<std::pair<int, ZnLspNode*>> props;
    for (size_t i = 0; i < l->length() && i < std::size(kProps); ++i)
        if (!l->item(i)->IsLspFalse()) props.emplace_back(kProps[i].code, l->item(i));
    return applyProps(args.getArgEx(0), props, env, err);
}

// (acet-general-props-set-pairs ename pairs): sets the general properties
// given as (code . value) pairs (other codes are ignored); T, or nil when
// the drawing refuses.
ZnLspNode* fnGeneralPropsSetPairs(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (!argEname(args, 0, err)) return nullptr;
    const ZnLspListNode* l = asList(args.getArgEx(1));
    if (!l || l->isDotted()) return znFailType(err, TE_LISTP, args.getArgEx(1));
    std::vector<std::pair<int, ZnLspNode*>> props;
    for (size_t i = 0; i < l->length(); ++i) {
        const ZnLspListNode* pair = asList(l->item(i));
        long long code;
        if (!pair || !pair->isDotted() || pair->length() != 3 || !pair->item(0)->isFixNump(code, nullptr)) continue;
        for (const Prop& p : kProps)
            if (p.code == code) props.emplace_back(int(code), pair->item(2));
    }
    return applyProps(args.getArgEx(0), props, env, err);
}

// (acet-explode ss-or-ename): explodes the entities through the host's
// EXPLODE command; a selection set of the entities it made, or nil.
ZnLspNode* fnExplode(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    std::vector<Ref> names;
    if (!entityNames(args.getArgEx(0), names, env, err)) return nullptr;
    if (names.empty()) return znNil();
    Ref last = znAcetInvoke("ENTLAST", {}, env, err);
    if (!last) return nullptr;
    znAcetCmdExit();
    ZnLspArgument values;
    values.PushArg(znStr("_.EXPLODE"));
    for (const Ref& e : names) values.PushArg(e.get()->AddRef());
    values.PushArg(znStr(""));
    Ref done = znAcetCallArgs("VL-CMDF", values, env, err);
    if (!done) return nullptr;
    Ref out = znAcetInvoke("SSADD", {}, env, err);
    if (!out) return nullptr;
    bool any = false;
    Ref next = last->IsLspFalse() ? znAcetInvoke("ENTNEXT", {}, env, err) : znAcetInvoke("ENTNEXT", {last}, env, err);
    for (; next && !next->IsLspFalse(); next = znAcetInvoke("ENTNEXT", {next}, env, err)) {
        if (!znAcetInvoke("SSADD", {next, out}, env, err)) return nullptr;
        any = true;
    }
    if (!next) return nullptr;
    return any ? out.release() : znNil();
}

}  // namespace

extern const ZnLspBuiltinDef g_znAcetObjectEditingFunctions[] = {
    ZN_BUILTIN("ACET-FULL-DWGNAME", fnFullDwgName, 0, 0),
    ZN_BUILTIN("ACET-GETVAR", fnGetvar, 1, 1),
    ZN_BUILTIN("ACET-GETVAR-CPROFILE", fnGetvarAt<kVarProfile>, 1, 1),
    ZN_BUILTIN("ACET-GETVAR-DWG", fnGetvarAt<kVarDwg>, 1, 1),
    ZN_BUILTIN("ACET-GETVAR-FIXED-PROFILE", fnGetvarAt<kVarFixed>, 1, 1),
    ZN_BUILTIN("ACET-SET-CMDECHO", fnSetCmdecho, 1, 1),
    ZN_BUILTIN("ACET-SETVAR", fnSetvar, 1, 1),
    ZN_BUILTIN("ACET-SETVAR-CPROFILE", fnSetvarAt<kVarProfile>, 2, 2),
    ZN_BUILTIN("ACET-SETVAR-DWG", fnSetvarAt<kVarDwg>, 2, 2),
    ZN_BUILTIN("ACET-SETVAR-FIXED-PROFILE", fnSetvarAt<kVarFixed>, 2, 2),
    ZN_BUILTIN("ACET-VAR-GETVAR", fnVarGetvar, 1, 2),
    ZN_BUILTIN("ACET-VAR-SETVAR", fnVarSetvar, 2, 3),
    ZN_BUILTIN("ACET-SYSVAR-RESTORE", fnSysvarRestore, 0, 0),
    ZN_BUILTIN("ACET-SYSVAR-SET", fnSysvarSet, 1, 1),
    ZN_BUILTIN("ACET-PLINE-IS-2D", fnPlineIs2d, 1, 1),
    ZN_BUILTIN("ACET-PLINE-MAKE", fnPlineMake, 1, 2),
    ZN_BUILTIN("ACET-PLINE-SEGMENT-LIST", fnPlineSegmentList, 1, 1),
    ZN_BUILTIN("ACET-PLINE-SEGMENT-LIST-APPLY", fnPlineSegmentListApply, 2, 2),
    ZN_BUILTIN("ACET-PLINES-EXPLODE", fnPlinesExplode, 1, 1),
    ZN_BUILTIN("ACET-PLINES-EXPLODE-WIDTH-DATA-GET", fnPlinesExplodeWidthDataGet, 1, 1),
    ZN_BUILTIN("ACET-PLINES-REBUILD", fnPlinesRebuild, 1, 2),
    ZN_BUILTIN("ACET-PLINES-REBUILD-APPLY-WIDTHS", fnPlinesRebuildApplyWidths, 2, 2),
    ZN_BUILTIN("ACET-PLINES-REBUILD-SET-ELEVATION", fnPlinesRebuildSetElevation, 2, 2),
    ZN_BUILTIN("ACET-SPINNER", fnSpinner, 0, 0),
    ZN_BUILTIN("ACET-LWPLINE-MAKE", fnLwplineMake, 1, 2),
    ZN_BUILTIN("ACET-GO-TO-EXPRESS-PAGE", fnGoToExpressPage, 0, 0),
    ZN_BUILTIN("ACET-GROUP-MAKE-ANON", fnGroupMakeAnon, 1, 2),
    ZN_BUILTIN("ACET-HATCH-LOOP-MAKE", fnHatchLoopMake, 1, 1),
    ZN_BUILTIN("ACET-HATCH-LOOP-MAKE-DATA-GET", fnHatchLoopMakeDataGet, 1, 1),
    ZN_BUILTIN("ACET-HATCH-LOOPEDGE-MAKE", fnHatchLoopEdgeMake, 1, 1),
    ZN_BUILTIN("ACET-POINT-FLAT", fnPointFlat, 1, 3),
    ZN_BUILTIN("ACET-PREF-SUPPORTPATH-LIST", fnPrefSupportpathList, 0, 0),
    ZN_BUILTIN("ACET-PSPACE-VIEWPORT-ENAME", fnPspaceViewportEname, 0, 0),
    ZN_BUILTIN("ACET-R12-DXF-CONVERT", fnR12DxfConvert, 1, 1),
    ZN_BUILTIN("ACET-RTOD", fnRtod, 1, 1),
    ZN_BUILTIN("ACET-SAFE-COMMAND", fnSafeCommand, 3, 3),
    ZN_BUILTIN("ACET-TABLE-NAME-LIST", fnTableNameList, 1, 1),
    ZN_BUILTIN("ACET-TABLE-PURGE", fnTablePurge, 2, 3),
    ZN_BUILTIN("ACET-TEMP-SEGMENT", fnTempSegment, 2, 3),
    ZN_BUILTIN("ACET-TJUST", fnTjust, 2, 2),
    ZN_BUILTIN("ACET-TJUST-GROUP-CODES", fnTjustGroupCodes, 1, 1),
    ZN_BUILTIN("ACET-TJUST-KEYWORD", fnTjustKeyword, 1, 1),
    ZN_BUILTIN("ACET-UCS-CAPTURE-VIEWPORTS", fnUcsCaptureViewports, 0, 0),
    ZN_BUILTIN("ACET-UCS-GET", fnUcsGet, 0, 1),
    ZN_BUILTIN("ACET-UCS-RESTORE-VIEWPORTS", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-UCS-SET", fnUcsSet, 1, 1),
    ZN_BUILTIN("ACET-UCS-SET-Z", fnUcsSetZ, 1, 2),
    ZN_BUILTIN("ACET-UCS-TO-OBJECT", fnUcsToObject, 1, 1),
    ZN_BUILTIN("ACET-UNDO-BEGIN", fnUndoBegin, 0, 0),
    ZN_BUILTIN("ACET-UNDO-END", fnUndoEnd, 0, 0),
    ZN_BUILTIN("ACET-UNDO-INIT", fnUndoInit, 0, 0),
    ZN_BUILTIN("ACET-UNDO-RESTORE", fnUndoRestore, 0, 0),
    ZN_BUILTIN("*PUSH-ERROR-USING-COMMAND*", znFnPushErrorMode, 0, 0),
    ZN_BUILTIN("*PUSH-ERROR-USING-STACK*", znFnPushErrorMode, 0, 0),
    ZN_BUILTIN("*POP-ERROR-MODE*", znFnPopErrorMode, 0, -1),
    ZN_BUILTIN("ACET-UTIL-VER", fnUtilVer, 0, 0),
    ZN_BUILTIN("ACET-XDATA-GET", fnXdataGet, 2, 2),
    ZN_BUILTIN("ACET-XDATA-SET", fnXdataSet, 3, 3),
    ZN_BUILTIN("ACET-XREF-CPROJECT-PATH", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-GENERAL-PROPS-GET", fnGeneralPropsGet, 1, 1),
    ZN_BUILTIN("ACET-GENERAL-PROPS-GET-PAIRS", fnGeneralPropsGetPairs, 1, 1),
    ZN_BUILTIN("ACET-GENERAL-PROPS-SET", fnGeneralPropsSet, 2, 2),
    ZN_BUILTIN("ACET-GENERAL-PROPS-SET-PAIRS", fnGeneralPropsSetPairs, 2, 2),
    ZN_BUILTIN("ACET-UCS-SACET-Z", znAcetFnNotImplemented, 0, -1),
    ZN_BUILTIN("ACET-EXPLODE", fnExplode, 1, 1),
    ZN_BUILTIN_END,
};
