// System variables of the stand-in host: the table of known variables with
// their kinds, defaults, limits and read-only marks, and jdedGetVar /
// jdedSetVar over it. Names ignore case; a few variables (DATE, CDATE,
// MILLISECS, TDINDWG, ACADPREFIX) are computed when read.
#include "jdedit.h"
#include "jdhost.h"
#include "jdstring.h"

#include "jdhost_internal.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

enum class Kind { Short, Long, Real, String, Point2d, Point3d };

enum Flags : unsigned {
    kReadOnly    = 1,
    kPositive    = 2,    // real: greater than 0
    kNonNegative = 4,    // real: 0 or more
    kNonEmpty    = 8,    // string: not empty
};

struct Value {
    int32_t integer = 0;
    double real = 0.0;
    double point[3] = {0.0, 0.0, 0.0};
    std::wstring text;
};

using Compute = Value (*)();

struct Variable {
    Kind kind = Kind::Short;
    unsigned flags = 0;
    int32_t lo = 1, hi = 0;          // integer range; none when lo > hi
    Compute compute = nullptr;       // dynamic variables
    Value initial;
    Value value;
    bool fixed = false;              // a dynamic variable set by the host
};

// --- computed values ------------------------------------------------------------

struct LocalNow { std::tm tm; double seconds; int millis; };

LocalNow localNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t t = ts.tv_sec;
    LocalNow now{};
    localtime_r(&t, &now.tm);
    now.millis = static_cast<int>(ts.tv_nsec / 1000000);
    now.seconds = static_cast<double>(t) + static_cast<double>(now.tm.tm_gmtoff) + ts.tv_nsec / 1e9;
    return now;
}

// Julian day number plus the fraction of the local day.
double julianNow() { return 2440588.0 + localNow().seconds / 86400.0; }

Value dateValue() { Value v; v.real = julianNow(); return v; }

// YYYYMMDD.HHMMSSmmm
Value cdateValue() {
    const LocalNow now = localNow();
    Value v;
    const double day = (now.tm.tm_year + 1900) * 10000.0 + (now.tm.tm_mon + 1) * 100.0 + now.tm.tm_mday;
    const double time = now.tm.tm_hour * 1e7 + now.tm.tm_min * 1e5 + now.tm.tm_sec * 1e3 + now.millis;
    v.real = day + time / 1e9;
    return v;
}

Value millisecsValue() { Value v; v.integer = static_cast<int32_t>(jdutGetTickCount()); return v; }

Value tdindwgValue() { Value v; v.real = jdutGetTickCount() / 86400000.0; return v; }

std::wstring withSlash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'/') folder += L'/';
    return folder;
}

// The support folders, each ending in '/', separated by ';'.
Value acadprefixValue() {
    std::wstring all = jdhostSupportPath();
    if (const char* env = std::getenv("RAVN_SUPPORT")) {
        if (!all.empty()) all += L':';
        all += JdString::fromUtf8(env).str();
    }
    Value v;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(L':', start);
        if (end == std::wstring::npos) end = all.size();
        if (end > start) {
            if (!v.text.empty()) v.text += L';';
            v.text += withSlash(all.substr(start, end - start));
        }
        start = end + 1;
    }
    return v;
}

std::wstring envText(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return JdString::fromUtf8(v && *v ? v : fallback).str();
}

std::wstring platformText() {
    utsname u{};
    if (uname(&u) != 0) return L"Linux";
    return JdString::fromUtf8(u.sysname).str() + L" " + JdString::fromUtf8(u.machine).str();
}

std::wstring currentFolder() {
    std::string buf(4096, '\0');
    if (!getcwd(buf.data(), buf.size())) return L"/";
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return withSlash(JdString::fromUtf8(buf.c_str()).str());
}

// --- the table ------------------------------------------------------------------

class Table {
public:
    Table() { define(); }

    std::mutex mutex;

    Variable* find(const wchar_t* name) {
        const auto it = m_vars.find(jdhost::asciiUpper(name));
        return it == m_vars.end() ? nullptr : &it->second;
    }

    void resetAll() {
        for (auto& [name, var] : m_vars) { var.value = var.initial; var.fixed = false; }
    }

private:
    std::map<std::wstring, Variable> m_vars;

    Variable& add(const wchar_t* name, Kind kind, unsigned flags) {
        Variable& v = m_vars[name];
        v.kind = kind;
        v.flags = flags;
        return v;
    }
    void shortVar(const wchar_t* name, int value, int lo = 1, int hi = 0, unsigned flags = 0) {
        Variable& v = add(name, Kind::Short, flags);
        v.initial.integer = value;
        v.lo = lo;
        v.hi = hi;
    }
    void readOnlyShort(const wchar_t* name, int value) { shortVar(name, value, 1, 0, kReadOnly); }
    void realVar(const wchar_t* name, double value, unsigned flags = 0) {
        add(name, Kind::Real, flags).initial.real = value;
    }
    void textVar(const wchar_t* name, std::wstring value, unsigned flags = 0) {
        add(name, Kind::String, flags).initial.text = std::move(value);
    }
    void pointVar(const wchar_t* name, Kind kind, double x, double y, double z, unsigned flags = 0) {
        Variable& v = add(name, kind, flags);
        v.initial.point[0] = x;
        v.initial.point[1] = y;
        v.initial.point[2] = kind == Kind::Point3d ? z : 0.0;
    }
    void dynamicVar(const wchar_t* name, Kind kind, Compute compute) {
        add(name, kind, kReadOnly).compute = compute;
    }

    void define() {
        constexpr unsigned RO = kReadOnly;

        // Integers (16-bit).
        shortVar(L"ACADLSPASDOC", 0, 0, 1);
        shortVar(L"ANGDIR", 0, 0, 1);
        shortVar(L"APERTURE", 10, 1, 50);
        shortVar(L"ATTDIA", 0, 0, 1);
        shortVar(L"ATTMODE", 1, 0, 2);
        shortVar(L"ATTREQ", 1, 0, 1);
        shortVar(L"AUNITS", 0, 0, 4);
        shortVar(L"AUPREC", 0, 0, 8);
        shortVar(L"AUTOSNAP", 63, 0, 127);
        shortVar(L"BLIPMODE", 0, 0, 1);
        readOnlyShort(L"BLOCKEDITOR", 0);
        shortVar(L"CELWEIGHT", -1, -3, 211);
        readOnlyShort(L"CMDACTIVE", 0);
        shortVar(L"CMDDIA", 1, 0, 1);
        shortVar(L"CMDECHO", 1, 0, 1);
        shortVar(L"COORDS", 1, 0, 3);
        shortVar(L"CVPORT", 2, 1, 32767);
        readOnlyShort(L"DBMOD", 0);
        shortVar(L"DELOBJ", 1, -3, 3);
        shortVar(L"DIMADEC", 0, -1, 8);
        shortVar(L"DIMASSOC", 2, 0, 2);
        shortVar(L"DIMDEC", 4, 0, 8);
        shortVar(L"DIMZIN", 0, 0, 15);
        shortVar(L"DRAGMODE", 2, 0, 2);
        readOnlyShort(L"DWGTITLED", 0);
        shortVar(L"EDGEMODE", 0, 0, 1);
        shortVar(L"ERRNO", 0);
        shortVar(L"EXPERT", 0, 0, 5);
        shortVar(L"FILEDIA", 1, 0, 1);
        shortVar(L"FILLMODE", 1, 0, 1);
        shortVar(L"GRIDMODE", 0, 0, 1);
        shortVar(L"HIGHLIGHT", 1, 0, 1);
        shortVar(L"INSUNITS", 4, 0, 24);
        shortVar(L"ISOLINES", 4, 0, 2047);
        shortVar(L"LISPINIT", 1, 0, 1);
        shortVar(L"LUNITS", 2, 1, 5);
        shortVar(L"LUPREC", 4, 0, 8);
        shortVar(L"LWDISPLAY", 0, 0, 1);
        shortVar(L"MAXACTVP", 64, 2, 64);
        shortVar(L"MAXSORT", 1000, 0, 32767);
        shortVar(L"MEASUREMENT", 1, 0, 1);
        shortVar(L"MENUECHO", 0, 0, 15);
        shortVar(L"MIRRTEXT", 0, 0, 1);
        shortVar(L"NOMUTT", 0, 0, 1);
        shortVar(L"ORTHOMODE", 0, 0, 1);
        shortVar(L"OSMODE", 4133, 0, 32767);
        shortVar(L"OSNAPCOORD", 2, 0, 2);
        shortVar(L"PDMODE", 0, 0, 100);
        shortVar(L"PEDITACCEPT", 0, 0, 1);
        shortVar(L"PICKADD", 1, 0, 2);
        shortVar(L"PICKAUTO", 1, 0, 3);
        shortVar(L"PICKBOX", 3, 0, 50);
        shortVar(L"PICKFIRST", 1, 0, 1);
        shortVar(L"PICKSTYLE", 1, 0, 3);
        shortVar(L"PLINEGEN", 0, 0, 1);
        shortVar(L"PLINETYPE", 2, 0, 2);
        shortVar(L"POLARMODE", 0, 0, 15);
        shortVar(L"PROJMODE", 1, 0, 2);
        shortVar(L"PSLTSCALE", 1, 0, 1);
        shortVar(L"QAFLAGS", 0);
        shortVar(L"QTEXTMODE", 0, 0, 1);
        shortVar(L"REGENMODE", 1, 0, 1);
        shortVar(L"SAVETIME", 10, 0, 600);
        shortVar(L"SDI", 0, 0, 3);
        shortVar(L"SHORTCUTMENU", 11, 0, 255);
        shortVar(L"SNAPMODE", 0, 0, 1);
        shortVar(L"SPLFRAME", 0, 0, 1);
        shortVar(L"SPLINESEGS", 8);
        shortVar(L"SURFTAB1", 6, 2, 32766);
        shortVar(L"SURFTAB2", 6, 2, 32766);
        shortVar(L"TEXTEVAL", 0, 0, 1);
        shortVar(L"TILEMODE", 1, 0, 1);
        shortVar(L"TRIMMODE", 1, 0, 1);
        shortVar(L"UCSFOLLOW", 0, 0, 1);
        shortVar(L"UCSICON", 3, 0, 3);
        // Bits: 1 undo on, 4 auto grouping, 8 a group is open, 16 zooms
        // and pans combined. The host's UNDO command keeps bit 8.
        readOnlyShort(L"UNDOCTL", 21);
        readOnlyShort(L"UNDOMARKS", 0);
        shortVar(L"UNITMODE", 0, 0, 1);
        shortVar(L"USERI1", 0); shortVar(L"USERI2", 0); shortVar(L"USERI3", 0);
        shortVar(L"USERI4", 0); shortVar(L"USERI5", 0);
        shortVar(L"VISRETAIN", 1, 0, 1);
        readOnlyShort(L"WORLDUCS", 1);
        shortVar(L"ZOOMFACTOR", 60, 3, 100);

        // Integers (32-bit).
        dynamicVar(L"MILLISECS", Kind::Long, millisecsValue);

        // Reals.
        realVar(L"ANGBASE", 0.0);
        realVar(L"CELTSCALE", 1.0, kPositive);
        realVar(L"CHAMFERA", 0.0, kNonNegative);
        realVar(L"CHAMFERB", 0.0, kNonNegative);
        realVar(L"DIMASZ", 2.5, kNonNegative);
        realVar(L"DIMSCALE", 1.0, kNonNegative);
        realVar(L"DIMTXT", 2.5, kPositive);
        realVar(L"ELEVATION", 0.0);
        realVar(L"FILLETRAD", 0.0, kNonNegative);
        realVar(L"HPANG", 0.0);
        realVar(L"HPSCALE", 1.0, kPositive);
        realVar(L"LASTANGLE", 0.0, RO);
        realVar(L"LTSCALE", 1.0, kPositive);
        realVar(L"OFFSETDIST", -1.0);
        realVar(L"PDSIZE", 0.0);
        realVar(L"PLINEWID", 0.0, kNonNegative);
        realVar(L"SNAPANG", 0.0);
        realVar(L"TEXTSIZE", 2.5, kPositive);
        realVar(L"THICKNESS", 0.0);
        realVar(L"TRACEWID", 1.0, kNonNegative);
        realVar(L"USERR1", 0.0); realVar(L"USERR2", 0.0); realVar(L"USERR3", 0.0);
        realVar(L"USERR4", 0.0); realVar(L"USERR5", 0.0);
        realVar(L"VIEWSIZE", 297.0, RO);
        realVar(L"VIEWTWIST", 0.0, RO);
        const double loadDate = julianNow();
        realVar(L"TDCREATE", loadDate, RO);
        realVar(L"TDUPDATE", loadDate, RO);
        dynamicVar(L"CDATE", Kind::Real, cdateValue);
        dynamicVar(L"DATE", Kind::Real, dateValue);
        dynamicVar(L"TDINDWG", Kind::Real, tdindwgValue);

        // Texts.
        dynamicVar(L"ACADPREFIX", Kind::String, acadprefixValue);
        textVar(L"ACADVER", L"22.0", RO);
        textVar(L"CECOLOR", L"BYLAYER", kNonEmpty);
        textVar(L"CELTYPE", L"BYLAYER", kNonEmpty);
        textVar(L"CLAYER", L"0", kNonEmpty);
        textVar(L"CMDNAMES", L"", RO);
        textVar(L"CMLSTYLE", L"Standard", kNonEmpty);
        textVar(L"CTAB", L"Model", kNonEmpty);
        textVar(L"DIMSTYLE", L"ISO-25", RO);
        textVar(L"DWGNAME", L"Drawing1.dwg", RO);
        textVar(L"DWGPREFIX", currentFolder(), RO);
        textVar(L"HPNAME", L"ANSI31");
        textVar(L"INSNAME", L"");
        textVar(L"LASTPROMPT", L"", RO);
        textVar(L"LOCALE", L"CHS", RO);
        textVar(L"LOGINNAME", envText("USER", "user"), RO);
        // The code page (an iconv name such as "GBK" or "CP1252") of LISP
        // source files that are not UTF-8; empty: their bytes are kept.
        textVar(L"LSPCODEPAGE", L"");
        textVar(L"MENUNAME", L"", RO);
        textVar(L"MODEMACRO", L"");
        textVar(L"PLATFORM", platformText(), RO);
        textVar(L"PRODUCT", L"Ravn", RO);
        textVar(L"REFEDITNAME", L"", RO);
        textVar(L"SAVENAME", L"", RO);
        textVar(L"TEMPPREFIX", withSlash(envText("TMPDIR", "/tmp")), RO);
        textVar(L"TEXTSTYLE", L"Standard", kNonEmpty);
        textVar(L"UCSNAME", L"", RO);
        textVar(L"USERS1", L""); textVar(L"USERS2", L""); textVar(L"USERS3", L"");
        textVar(L"USERS4", L""); textVar(L"USERS5", L"");

        // Points.
        pointVar(L"EXTMAX", Kind::Point3d, -1e20, -1e20, -1e20, RO);
        pointVar(L"EXTMIN", Kind::Point3d, 1e20, 1e20, 1e20, RO);
        pointVar(L"GRIDUNIT", Kind::Point2d, 10.0, 10.0, 0.0);
        pointVar(L"INSBASE", Kind::Point3d, 0.0, 0.0, 0.0);
        pointVar(L"LASTPOINT", Kind::Point3d, 0.0, 0.0, 0.0);
        pointVar(L"LIMMAX", Kind::Point2d, 420.0, 297.0, 0.0);
        pointVar(L"LIMMIN", Kind::Point2d, 0.0, 0.0, 0.0);
        pointVar(L"SCREENSIZE", Kind::Point2d, 1024.0, 768.0, 0.0, RO);
        pointVar(L"SNAPBASE", Kind::Point2d, 0.0, 0.0, 0.0);
        pointVar(L"SNAPUNIT", Kind::Point2d, 10.0, 10.0, 0.0);
        pointVar(L"TARGET", Kind::Point3d, 0.0, 0.0, 0.0, RO);
        pointVar(L"UCSORG", Kind::Point3d, 0.0, 0.0, 0.0, RO);
        pointVar(L"UCSXDIR", Kind::Point3d, 1.0, 0.0, 0.0, RO);
        pointVar(L"UCSYDIR", Kind::Point3d, 0.0, 1.0, 0.0, RO);
        pointVar(L"VIEWCTR", Kind::Point3d, 210.0, 148.5, 0.0, RO);
        pointVar(L"VIEWDIR", Kind::Point3d, 0.0, 0.0, 1.0, RO);

        resetAll();
    }
};

// Never destroyed, so that variables stay readable during process exit.
Table& table() {
    static auto* t = new Table;
    return *t;
}

// --- reading and writing -----------------------------------------------------------

short resultType(Kind kind) {
    switch (kind) {
    case Kind::Short: return JdRtShort;
    case Kind::Long: return JdRtLong;
    case Kind::Real: return JdRtReal;
    case Kind::String: return JdRtString;
    case Kind::Point2d: return JdRtPoint2d;
    case Kind::Point3d: return JdRtPoint3d;
    }
    return JdRtNone;
}

// An integer carried by a record of an integer result type.
bool integerOf(const resbuf* rb, long long& out) {
    switch (rb->restype) {
    case JdRtShort: out = rb->resval.rint; return true;
    case JdRtLong: out = rb->resval.rlong; return true;
    case JdRtInt64: out = rb->resval.mnInt64; return true;
    default: return false;
    }
}

// Converts the record to the variable's kind and checks the limits (unless
// `force`); JdNormal with `out` filled, or JdRejected.
int convert(const Variable& var, const resbuf* rb, bool force, Value& out) {
    switch (var.kind) {
    case Kind::Short:
    case Kind::Long: {
        long long v;
        if (!integerOf(rb, v)) return JdRejected;
        const long long lo = var.kind == Kind::Short ? -32768 : INT32_MIN;
        const long long hi = var.kind == Kind::Short ? 32767 : INT32_MAX;
        if (v < lo || v > hi) return JdRejected;
        if (!force && var.lo <= var.hi && (v < var.lo || v > var.hi)) return JdRejected;
        out.integer = static_cast<int32_t>(v);
        return JdNormal;
    }
    case Kind::Real: {
        double v;
        long long i;
        if (rb->restype == JdRtReal || rb->restype == JdRtAngle || rb->restype == JdRtOrient) v = rb->resval.rreal;
        else if (integerOf(rb, i)) v = static_cast<double>(i);
        else return JdRejected;
        if (!std::isfinite(v)) return JdRejected;
        if (!force && (var.flags & kPositive) && !(v > 0.0)) return JdRejected;
        if (!force && (var.flags & kNonNegative) && v < 0.0) return JdRejected;
        out.real = v;
        return JdNormal;
    }
    case Kind::String:
        if (rb->restype != JdRtString) return JdRejected;
        out.text = rb->resval.rstring ? rb->resval.rstring : L"";
        if (!force && (var.flags & kNonEmpty) && out.text.empty()) return JdRejected;
        return JdNormal;
    case Kind::Point2d:
    case Kind::Point3d:
        if (rb->restype != JdRtPoint2d && rb->restype != JdRtPoint3d) return JdRejected;
        for (int k = 0; k < 3; ++k) {
            const bool used = k < 2 || (var.kind == Kind::Point3d && rb->restype == JdRtPoint3d);
            out.point[k] = used ? rb->resval.rpoint[k] : 0.0;
            if (!std::isfinite(out.point[k])) return JdRejected;
        }
        return JdNormal;
    }
    return JdRejected;
}

int setVar(const wchar_t* name, const resbuf* value, bool force) {
    if (!name) return JdError;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    Variable* var = t.find(name);
    if (!var) return JdError;
    if (!value) return JdRejected;
    if (!force && (var->flags & kReadOnly)) return JdRejected;
    if (force && value->restype == JdRtNone) {
        var->value = var->initial;
        var->fixed = false;
        return JdNormal;
    }
    Value v;
    const int status = convert(*var, value, force, v);
    if (status != JdNormal) return status;
    var->value = std::move(v);
    if (var->compute) var->fixed = true;
    return JdNormal;
}

}  // namespace

int jdedGetVar(const wchar_t* name, resbuf* result) {
    if (!name || !result) return JdError;
    Table& t = table();
    Value v;
    Kind kind;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        const Variable* var = t.find(name);
        if (!var) return JdError;
        kind = var->kind;
        v = (var->compute && !var->fixed) ? var->compute() : var->value;
    }
    result->restype = resultType(kind);
    switch (kind) {
    case Kind::Short: result->resval.rint = static_cast<short>(v.integer); break;
    case Kind::Long: result->resval.rlong = v.integer; break;
    case Kind::Real: result->resval.rreal = v.real; break;
    case Kind::String: result->resval.rstring = jdutNewString(v.text.c_str()); break;
    case Kind::Point2d:
    case Kind::Point3d:
        for (int k = 0; k < 3; ++k) result->resval.rpoint[k] = v.point[k];
        break;
    }
    return JdNormal;
}

int jdedSetVar(const wchar_t* name, const resbuf* value) { return setVar(name, value, false); }

int jdhostSetVarForce(const wchar_t* name, const resbuf* value) { return setVar(name, value, true); }

void jdhostResetSysVars() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.resetAll();
}
