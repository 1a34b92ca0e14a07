// System variables of the stand-in host: the one table of known variables
// with their kinds, defaults, ranges, read-only marks and the group codes of
// those the drawing file stores; jdedGetVar / jdedSetVar over it, the
// drawing-file access and the owners' hooks of jdsysvar.h. Names ignore
// case; a few variables (DATE, CDATE, MILLISECS, TDINDWG, ACADPREFIX, DBMOD)
// are computed when read.
//
// Storage: a session variable keeps its value in its table entry; a
// document variable (every variable the drawing file stores, and a few more
// such as DWGNAME and CTAB) has a slot in a per-document vector of values
// (one vector per open document, made from the defaults on first use and
// dropped when the document manager destroys the document). Lookup by name
// is O(1) (a hashed index); reading or writing a value is O(1) after it.
#include "jdedit.h"
#include "jdapdoc.h"
#include "jdhost.h"
#include "jdstring.h"
#include "jdsysvar.h"
#include "jdeditor.h"

#include "jddbdatabase.h"

#include "jdhost_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

enum class Kind { Short, Long, Real, String, Point2d, Point3d };

enum Flags : unsigned {
    kReadOnly    = 1,
    kPositive    = 2,    // real: greater than 0
    kNonNegative = 4,    // real: 0 or more
    kNonEmpty    = 8,    // string: not empty
    kDocument    = 16,   // one value per document (those with a group code are in the file)
};

// Who sets a value: a program (read-only marks and ranges apply), the host
// itself (neither applies) or a drawing file being read (ranges apply).
enum class Writer { Program, Host, File };

int setVar(const wchar_t* name, const resbuf* value, Writer writer, JdApDocument* doc);
// Bumped by every change of a stored value (jdhostSysVarGeneration).
std::atomic<uint64_t> g_generation{1};
void changed() { g_generation.fetch_add(1, std::memory_order_relaxed); }
std::wstring documentText(const wchar_t* name, JdApDocument* doc);
void setShortAsHost(const wchar_t* name, int value, JdApDocument* doc);
void setTextAsHost(const wchar_t* name, const std::wstring& value, JdApDocument* doc);

struct Value {
    int32_t integer = 0;
    double real = 0.0;
    double point[3] = {0.0, 0.0, 0.0};
    std::wstring text;
};

using Compute = Value (*)();
// Checks (and may normalise) a text value; false refuses it.
using TextCheck = bool (*)(std::wstring&);

struct Variable {
    Kind kind = Kind::Short;
    unsigned flags = 0;
    int32_t lo = 1, hi = 0;          // integer range; none when lo > hi
    Compute compute = nullptr;       // dynamic variables
    Compute fresh = nullptr;         // the default of each new document, when not fixed
    TextCheck check = nullptr;
    short dxf = 0;                   // group code in the drawing file
    size_t slot = 0;                 // index among the drawing variables
    Value initial;
    Value value;                     // session variables
    bool fixed = false;              // a dynamic variable set by the host
    // The owners' hooks, on the heap for the few variables that have one
    // (they are large and most variables have none).
    struct Hooks {
        JdSysVarHook hook;
        JdSysVarHook own;            // the table's own (HANDSEED's from the database)
    };
    std::unique_ptr<Hooks> hooks;

    // Installs the table's own hook, active until an owner installs another.
    void ownHook(JdSysVarHook h) {
        hooks = std::make_unique<Hooks>();
        hooks->own = std::move(h);
        hooks->hook = hooks->own;
    }
};

// The current entity colour: BYLAYER, BYBLOCK, an index 1..255 or
// "RGB:r,g,b"; stored in upper case.
bool colorText(std::wstring& text) {
    std::wstring t = jdhost::asciiUpper(text.c_str());
    if (t == L"BYLAYER" || t == L"BYBLOCK") { text = t; return true; }
    auto number = [](const std::wstring& s, size_t& pos, int max) {
        size_t start = pos;
        int n = 0;
        while (pos < s.size() && pos - start < 3 && s[pos] >= L'0' && s[pos] <= L'9') n = n * 10 + (s[pos++] - L'0');
        return pos > start && n <= max ? n : -1;
    };
    size_t pos = 0;
    if (t.rfind(L"RGB:", 0) == 0) {
        pos = 4;
        for (int k = 0; k < 3; ++k) {
            if (number(t, pos, 255) < 0) return false;
            if (k < 2 && (pos >= t.size() || t[pos++] != L',')) return false;
        }
        if (pos != t.size()) return false;
        text = t;
        return true;
    }
    const int index = number(t, pos, 255);
    if (index < 1 || pos != t.size()) return false;
    text = std::to_wstring(index);
    return true;
}

// A handle: 1 to 16 hexadecimal digits, stored in upper case.
bool handleText(std::wstring& text) {
    if (text.empty() || text.size() > 16) return false;
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'f') c = wchar_t(c - 32);
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'))) return false;
    }
    return true;
}

Value dbmodValue() {
    Value v;
    if (const JdApDocument* doc = jdDocManager()->curDocument()) v.integer = doc->dbmod();
    return v;
}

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

// Name order without a library call per comparison (the names are short).
constexpr bool nameLess(std::wstring_view a, std::wstring_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    return a.size() < b.size();
}

// FNV-1a over the characters of a variable name.
uint32_t nameHash(std::wstring_view name) {
    uint32_t h = 2166136261u;
    for (wchar_t c : name) h = (h ^ static_cast<uint32_t>(c)) * 16777619u;
    return h;
}

// The variables the drawing file stores, with their group codes, in name
// order (the order the file writes them in).
struct StoredVar { const wchar_t* name; short code; };
constexpr StoredVar kStored[] = {
    {L"ANGBASE", 50}, {L"ANGDIR", 70}, {L"ATTMODE", 70}, {L"AUNITS", 70}, {L"AUPREC", 70}, {L"CECOLOR", 62},
    {L"CELTSCALE", 40}, {L"CELTYPE", 6}, {L"CELWEIGHT", 370}, {L"CEPSNTYPE", 380}, {L"CHAMFERA", 40},
    {L"CHAMFERB", 40}, {L"CHAMFERC", 40}, {L"CHAMFERD", 40}, {L"CLAYER", 8}, {L"CMLJUST", 70},
    {L"CMLSCALE", 40}, {L"CMLSTYLE", 2}, {L"DIMADEC", 70}, {L"DIMASSOC", 280}, {L"DIMASZ", 40},
    {L"DIMATFIT", 70}, {L"DIMAUNIT", 70}, {L"DIMBLK", 1}, {L"DIMCEN", 40}, {L"DIMCLRD", 70},
    {L"DIMCLRE", 70}, {L"DIMCLRT", 70}, {L"DIMDEC", 70}, {L"DIMDLI", 40}, {L"DIMDSEP", 70}, {L"DIMEXE", 40},
    {L"DIMEXO", 40}, {L"DIMGAP", 40}, {L"DIMJUST", 70}, {L"DIMLDRBLK", 1}, {L"DIMLFAC", 40},
    {L"DIMLUNIT", 70}, {L"DIMLWD", 371}, {L"DIMLWE", 372}, {L"DIMPOST", 1}, {L"DIMRND", 40},
    {L"DIMSCALE", 40}, {L"DIMSE1", 70}, {L"DIMSE2", 70}, {L"DIMSTYLE", 2}, {L"DIMTAD", 70}, {L"DIMTFAC", 40},
    {L"DIMTIH", 70}, {L"DIMTIX", 70}, {L"DIMTMOVE", 70}, {L"DIMTOFL", 70}, {L"DIMTOH", 70}, {L"DIMTXSTY", 7},
    {L"DIMTXT", 40}, {L"DIMZIN", 70}, {L"DWGCODEPAGE", 3}, {L"ELEVATION", 40}, {L"EXTMAX", 10},
    {L"EXTMIN", 10}, {L"EXTNAMES", 290}, {L"FILLETRAD", 40}, {L"FILLMODE", 70}, {L"HANDSEED", 5},
    {L"HYPERLINKBASE", 1}, {L"INDEXCTL", 280}, {L"INSBASE", 10}, {L"INSUNITS", 70}, {L"LIMCHECK", 70},
    {L"LIMMAX", 10}, {L"LIMMIN", 10}, {L"LTSCALE", 40}, {L"LUNITS", 70}, {L"LUPREC", 70},
    {L"LWDISPLAY", 290}, {L"MAXACTVP", 70}, {L"MEASUREMENT", 70}, {L"MIRRTEXT", 70}, {L"ORTHOMODE", 70},
    {L"PDMODE", 70}, {L"PDSIZE", 40}, {L"PLINEGEN", 70}, {L"PLINEWID", 40}, {L"PROXYSHOW", 70},
    {L"PSLTSCALE", 70}, {L"PSTYLEMODE", 290}, {L"QTEXTMODE", 70}, {L"REGENMODE", 70}, {L"SHADEDGE", 70},
    {L"SKETCHINC", 40}, {L"SORTENTS", 280}, {L"SPLFRAME", 70}, {L"SPLINESEGS", 70}, {L"SPLINETYPE", 70},
    {L"SURFTAB1", 70}, {L"SURFTAB2", 70}, {L"TDCREATE", 40}, {L"TDUPDATE", 40}, {L"TEXTSIZE", 40},
    {L"TEXTSTYLE", 7}, {L"THICKNESS", 40}, {L"TILEMODE", 70}, {L"TRACEWID", 40}, {L"TREEDEPTH", 70},
    {L"UCSNAME", 2}, {L"UCSORG", 10}, {L"UCSXDIR", 10}, {L"UCSYDIR", 10}, {L"UNITMODE", 70}, {L"USERI1", 70},
    {L"USERI2", 70}, {L"USERI3", 70}, {L"USERI4", 70}, {L"USERI5", 70}, {L"USERR1", 40}, {L"USERR2", 40},
    {L"USERR3", 40}, {L"USERR4", 40}, {L"USERR5", 40}, {L"VISRETAIN", 70}, {L"WORLDVIEW", 70},
    {L"XEDIT", 290},
};

constexpr bool storedAscending() {
    for (size_t i = 1; i < std::size(kStored); ++i)
        if (!nameLess(kStored[i - 1].name, kStored[i].name)) return false;
    return true;
}
static_assert(storedAscending(), "the stored variables must stay sorted by name");

class Table : public JdApDocManagerReactor {
public:
    Table() {
        define();
        jdDocManager()->addReactor(this);
    }

    // Recursive: hooks run under the lock and may read other variables.
    std::recursive_mutex mutex;

    // Folds the name's case into a buffer on the stack: reading a variable
    // allocates nothing.
    Variable* find(const wchar_t* name) {
        if (!name) return nullptr;
        if (*name == L'$') ++name;
        wchar_t key[kLongestName];
        size_t n = 0;
        for (; name[n]; ++n) {
            if (n == kLongestName) return nullptr;
            key[n] = (name[n] >= L'a' && name[n] <= L'z') ? wchar_t(name[n] - 32) : name[n];
        }
        return findUpper(std::wstring_view(key, n));
    }

    // `name` already in upper case (the definitions' own names).
    Variable* findUpper(std::wstring_view name) {
        if (m_vars.empty()) return nullptr;
        const size_t mask = m_vars.size() - 1;
        for (size_t i = nameHash(name) & mask; m_vars[i].second; i = (i + 1) & mask)
            if (m_vars[i].first == name) return m_vars[i].second;
        return nullptr;
    }

    void resetAll() {
        // A drawing variable's value lives in its document's slots only.
        for (auto& [name, var] : m_store) {
            if (!(var.flags & kDocument)) var.value = var.initial;
            var.fixed = false;
        }
        m_drawings.clear();
        changed();
    }

    // The value slot of `var` for `doc` (drawing variables) or the session.
    Value& valueOf(Variable& var, JdApDocument* doc) {
        if (!(var.flags & kDocument)) return var.value;
        std::vector<Value>& values = m_drawings[doc];
        if (values.empty()) {
            values.reserve(m_documentVars.size());
            for (const Variable* v : m_documentVars) values.push_back(v->fresh ? v->fresh() : v->initial);
        }
        return values[var.slot];
    }

    void resetDrawing(JdApDocument* doc) {
        m_drawings.erase(doc);
        changed();
    }

    const std::vector<std::pair<std::wstring_view, Variable*>>& drawingVars() const { return m_drawingVars; }

    void documentToBeDestroyed(JdApDocument* doc) override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        m_drawings.erase(doc);
        changed();
    }

private:
    // The variables in the order defined (names are literals), and their
    // index by name (open addressing, at most half full), made once all are
    // defined: two allocations for the table instead of a tree node and a
    // name per variable, and a lookup hashes the name once.
    static constexpr size_t kLongestName = 32;
    std::vector<std::pair<std::wstring_view, Variable>> m_store;
    std::vector<std::pair<std::wstring_view, Variable*>> m_vars;
    std::vector<std::pair<std::wstring_view, Variable*>> m_drawingVars;   // in the file, in name order
    std::vector<Variable*> m_documentVars;                            // by slot
    std::map<const JdApDocument*, std::vector<Value>> m_drawings;    // null: no document

    // `name` must outlive the table (a literal). The reference holds until
    // the next variable is added: the store may grow.
    Variable& add(const wchar_t* name, Kind kind, unsigned flags) {
        Variable& v = m_store.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple()).second;
        v.kind = kind;
        v.flags = flags;
        return v;
    }
    Variable& shortVar(const wchar_t* name, int value, int lo = 1, int hi = 0, unsigned flags = 0) {
        Variable& v = add(name, Kind::Short, flags);
        v.initial.integer = value;
        v.lo = lo;
        v.hi = hi;
        return v;
    }
    void readOnlyShort(const wchar_t* name, int value) { shortVar(name, value, 1, 0, kReadOnly); }
    Variable& realVar(const wchar_t* name, double value, unsigned flags = 0) {
        Variable& v = add(name, Kind::Real, flags);
        v.initial.real = value;
        return v;
    }
    Variable& textVar(const wchar_t* name, std::wstring value, unsigned flags = 0) {
        Variable& v = add(name, Kind::String, flags);
        v.initial.text = std::move(value);
        return v;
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

    // The index over the defined variables (a name defined twice is a
    // fault of the definitions: the first stays).
    void index() {
        size_t size = 16;
        while (size < 2 * m_store.size()) size *= 2;
        m_vars.assign(size, {});
        for (auto& [name, var] : m_store) {
            JD_ASSERT(name.size() <= kLongestName);
            size_t i = nameHash(name) & (size - 1);
            while (m_vars[i].second && m_vars[i].first != name) i = (i + 1) & (size - 1);
            JD_ASSERT(!m_vars[i].second);
            if (!m_vars[i].second) m_vars[i] = {name, &var};
        }
    }

    void define() {
        constexpr unsigned RO = kReadOnly;
        m_store.reserve(256);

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
        shortVar(L"DELOBJ", 1, -3, 3);
        shortVar(L"DIMADEC", 0, -1, 8);
        shortVar(L"DIMASSOC", 2, 0, 2);
        shortVar(L"DIMDEC", 4, 0, 8);
        shortVar(L"DIMZIN", 0, 0, 15);
        shortVar(L"DIMATFIT", 3, 0, 3);
        shortVar(L"DIMAUNIT", 0, 0, 4);
        shortVar(L"DIMCLRD", 0, 0, 256);
        shortVar(L"DIMCLRE", 0, 0, 256);
        shortVar(L"DIMCLRT", 0, 0, 256);
        shortVar(L"DIMDSEP", 44, 0, 255);      // the decimal separator's character code
        shortVar(L"DIMJUST", 0, 0, 4);
        shortVar(L"DIMLUNIT", 2, 1, 6);
        shortVar(L"DIMLWD", -2, -3, 211);
        shortVar(L"DIMLWE", -2, -3, 211);
        shortVar(L"DIMSE1", 0, 0, 1);
        shortVar(L"DIMSE2", 0, 0, 1);
        shortVar(L"DIMTAD", 1, 0, 4);
        shortVar(L"DIMTIH", 0, 0, 1);
        shortVar(L"DIMTIX", 0, 0, 1);
        shortVar(L"DIMTOFL", 1, 0, 1);
        shortVar(L"DIMTMOVE", 0, 0, 2);
        shortVar(L"DIMTOH", 0, 0, 1);
        shortVar(L"CEPSNTYPE", 0, 0, 3);
        shortVar(L"CMLJUST", 0, 0, 2);
        shortVar(L"EXTNAMES", 1, 0, 1);
        shortVar(L"GRIPS", 2, 0, 2);
        shortVar(L"INDEXCTL", 0, 0, 3);
        shortVar(L"LIMCHECK", 0, 0, 1);
        shortVar(L"LWUNITS", 1, 0, 1);
        shortVar(L"MEASUREINIT", 1, 0, 1);
        shortVar(L"PROXYSHOW", 1, 0, 2);
        readOnlyShort(L"PSTYLEMODE", 1);
        shortVar(L"SHADEDGE", 3, 0, 3);
        shortVar(L"SORTENTS", 127, 0, 127);
        shortVar(L"SPLINETYPE", 6, 5, 6);
        shortVar(L"TEXTFILL", 1, 0, 1);
        shortVar(L"TREEDEPTH", 3020, -32767, 32767);
        shortVar(L"WORLDVIEW", 1, 0, 1);
        shortVar(L"XEDIT", 1, 0, 1);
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
        // TILEMODE 1 is model space ("Model"); 0 goes to the first layout
        // unless a layout is already current.
        Variable& tile = shortVar(L"TILEMODE", 1, 0, 1);
        JdSysVarHook tileHook;
        tileHook.set = [](JdApDocument* doc, const resbuf* value, bool fromFile) {
            if (fromFile || !doc) return static_cast<int>(JdNormal);
            if (value->resval.rint == 1) {
                setTextAsHost(L"CTAB", L"Model", doc);
                setShortAsHost(L"CVPORT", 2, doc);
                return static_cast<int>(JdNormal);
            }
            JdDbDatabase* db = doc->database();
            if (db->layoutName(documentText(L"CTAB", doc)) == L"Model") {
                const std::vector<std::wstring> layouts = db->layoutNames();
                if (layouts.empty()) return static_cast<int>(JdRejected);
                setTextAsHost(L"CTAB", layouts.front(), doc);
            }
            setShortAsHost(L"CVPORT", 1, doc);
            return static_cast<int>(JdNormal);
        };
        tile.ownHook(std::move(tileHook));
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
        // The number of changes to the current drawing (JdApDocument).
        dynamicVar(L"DBMOD", Kind::Long, dbmodValue);

        // Reals.
        realVar(L"ANGBASE", 0.0);
        realVar(L"CELTSCALE", 1.0, kPositive);
        realVar(L"CHAMFERA", 0.0, kNonNegative);
        realVar(L"CHAMFERB", 0.0, kNonNegative);
        realVar(L"CHAMFERC", 0.0, kNonNegative);
        realVar(L"CHAMFERD", 0.0);
        realVar(L"CMLSCALE", 1.0);
        realVar(L"DIMCEN", 2.5);
        realVar(L"DIMDLI", 3.75, kNonNegative);
        realVar(L"DIMEXE", 1.25, kNonNegative);
        realVar(L"DIMEXO", 0.625, kNonNegative);
        realVar(L"DIMGAP", 0.625);
        realVar(L"DIMLFAC", 1.0);
        realVar(L"DIMRND", 0.0, kNonNegative);
        realVar(L"DIMTFAC", 1.0, kPositive);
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
        realVar(L"SKETCHINC", 1.0, kPositive);
        realVar(L"PLINEWID", 0.0, kNonNegative);
        realVar(L"SNAPANG", 0.0);
        realVar(L"TEXTSIZE", 2.5, kPositive);
        realVar(L"THICKNESS", 0.0);
        realVar(L"TRACEWID", 1.0, kNonNegative);
        realVar(L"USERR1", 0.0); realVar(L"USERR2", 0.0); realVar(L"USERR3", 0.0);
        realVar(L"USERR4", 0.0); realVar(L"USERR5", 0.0);
        realVar(L"VIEWSIZE", 297.0, RO);
        realVar(L"VIEWTWIST", 0.0, RO);
        // A new drawing is made and last saved now.
        const double loadDate = julianNow();
        realVar(L"TDCREATE", loadDate, RO).fresh = dateValue;
        realVar(L"TDUPDATE", loadDate, RO).fresh = dateValue;
        dynamicVar(L"CDATE", Kind::Real, cdateValue);
        dynamicVar(L"DATE", Kind::Real, dateValue);
        dynamicVar(L"TDINDWG", Kind::Real, tdindwgValue);

        // Texts.
        dynamicVar(L"ACADPREFIX", Kind::String, acadprefixValue);
        textVar(L"ACADVER", L"22.0", RO);
        textVar(L"CECOLOR", L"BYLAYER", kNonEmpty).check = colorText;
        textVar(L"CELTYPE", L"BYLAYER", kNonEmpty);
        textVar(L"CLAYER", L"0", kNonEmpty);
        textVar(L"CMDNAMES", L"", RO);
        textVar(L"CMLSTYLE", L"Standard", kNonEmpty);
        // The current layout: "Model" or a paper-space layout of the
        // drawing. Choosing one chooses its space as well: a layout turns
        // TILEMODE off with the sheet's own viewport current (CVPORT 1),
        // "Model" turns TILEMODE on with the model viewport (CVPORT 2).
        Variable& ctab = textVar(L"CTAB", L"Model", kNonEmpty);
        JdSysVarHook ctabHook;
        ctabHook.set = [](JdApDocument* doc, const resbuf* value, bool fromFile) {
            if (fromFile || !doc || !value->resval.rstring) return static_cast<int>(JdNormal);
            const std::wstring name = doc->database()->layoutName(value->resval.rstring);
            if (name.empty()) return static_cast<int>(JdRejected);
            const bool model = name == L"Model";
            setShortAsHost(L"TILEMODE", model ? 1 : 0, doc);
            setShortAsHost(L"CVPORT", model ? 2 : 1, doc);
            return static_cast<int>(JdNormal);
        };
        ctab.ownHook(std::move(ctabHook));
        textVar(L"DIMSTYLE", L"ISO-25", RO);
        textVar(L"DIMBLK", L"");
        textVar(L"DIMLDRBLK", L"");
        textVar(L"DIMPOST", L"");
        textVar(L"DIMTXSTY", L"Standard", kNonEmpty);
        textVar(L"DWGCODEPAGE", L"ANSI_1252", RO);
        textVar(L"DWGNAME", L"Drawing1.dwg", RO);
        // The next handle of the drawing, in hexadecimal; the drawing
        // database supplies it through its hook.
        Variable& seed = textVar(L"HANDSEED", L"1", RO);
        seed.check = handleText;
        JdSysVarHook seedHook;
        seedHook.get = [](JdApDocument* doc, resbuf* value) {
            if (!doc) return JdError;
            wchar_t text[24];
            swprintf(text, 24, L"%llX", static_cast<unsigned long long>(doc->database()->handseed()));
            value->restype = JdRtString;
            value->resval.rstring = jdutNewString(text);
            return JdNormal;
        };
        seed.ownHook(std::move(seedHook));
        textVar(L"HYPERLINKBASE", L"");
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
        index();

        m_drawingVars.reserve(std::size(kStored));
        for (const StoredVar& st : kStored) {
            Variable* var = findUpper(st.name);
            JD_ASSERT(var);
            if (!var) continue;
            var->flags |= kDocument;
            var->dxf = st.code;
            m_drawingVars.push_back({st.name, var});
        }
        // Variables of the document that the file does not store: its name
        // and folder, the current layout and viewport's view, undo state.
        for (const wchar_t* name : {L"CTAB", L"CVPORT", L"DWGNAME", L"DWGPREFIX", L"DWGTITLED", L"GRIDMODE",
                                    L"GRIDUNIT", L"LASTPOINT", L"REFEDITNAME", L"SAVENAME", L"SNAPANG",
                                    L"SNAPBASE", L"SNAPMODE", L"SNAPUNIT", L"TARGET", L"UNDOCTL", L"UNDOMARKS",
                                    L"VIEWCTR", L"VIEWDIR", L"VIEWSIZE", L"VIEWTWIST"}) {
            Variable* var = findUpper(name);
            JD_ASSERT(var);
            if (var) var->flags |= kDocument;
        }
        m_documentVars.reserve(m_store.size());
        for (auto& [name, var] : m_store) {
            if (!(var.flags & kDocument)) continue;
            var.slot = m_documentVars.size();
            m_documentVars.push_back(&var);
        }
        resetAll();
    }
};

// Never destroyed, so that variables stay readable during process exit.
Table& table() {
    static auto* t = new Table;
    return *t;
}

JdApDocument* currentDocument() { return jdDocManager()->curDocument(); }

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

// Converts the record to the variable's kind and, unless the host writes,
// checks the range; JdNormal with `out` filled, or JdRejected.
int convert(const Variable& var, const resbuf* rb, Writer writer, Value& out) {
    const bool checked = writer != Writer::Host;
    switch (var.kind) {
    case Kind::Short:
    case Kind::Long: {
        long long v;
        if (!integerOf(rb, v)) return JdRejected;
        const long long lo = var.kind == Kind::Short ? -32768 : INT32_MIN;
        const long long hi = var.kind == Kind::Short ? 32767 : INT32_MAX;
        if (v < lo || v > hi) return JdRejected;
        if (checked && var.lo <= var.hi && (v < var.lo || v > var.hi)) return JdRejected;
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
        if (checked && (var.flags & kPositive) && !(v > 0.0)) return JdRejected;
        if (checked && (var.flags & kNonNegative) && v < 0.0) return JdRejected;
        out.real = v;
        return JdNormal;
    }
    case Kind::String:
        if (rb->restype != JdRtString) return JdRejected;
        out.text = rb->resval.rstring ? rb->resval.rstring : L"";
        if (checked && (var.flags & kNonEmpty) && out.text.empty()) return JdRejected;
        if (checked && var.check && !var.check(out.text)) return JdRejected;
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

// Fills a record of the variable's kind (strings are host copies).
void fillRecord(Kind kind, const Value& v, resbuf* result) {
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
}

// The value a variable has now: its owner's, a computed one or the stored
// one. Called with the table locked.
Value currentValue(Table& t, Variable& var, JdApDocument* doc) {
    if (var.hooks && var.hooks->hook.get) {
        resbuf* rb = jdutNewRb(JdRtNone);
        Value v;
        const bool supplied = var.hooks->hook.get(doc, rb) == JdNormal && convert(var, rb, Writer::Host, v) == JdNormal;
        jdutRelRb(rb);
        if (supplied) return v;
    }
    if (var.compute && !var.fixed) return var.compute();
    return t.valueOf(var, doc);
}

// Stores a value (setVar without the reactors' events).
int storeVar(const wchar_t* name, const resbuf* value, Writer writer, JdApDocument* doc) {
    if (!name) return JdError;
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    Variable* var = t.find(name);
    if (!var) return JdError;
    if (!value) return JdRejected;
    if (writer == Writer::Program && (var->flags & kReadOnly)) return JdRejected;
    if (writer == Writer::Host && value->restype == JdRtNone) {
        t.valueOf(*var, doc) = var->initial;
        var->fixed = false;
        changed();
        return JdNormal;
    }
    Value v;
    const int status = convert(*var, value, writer, v);
    if (status != JdNormal) return status;
    if (writer != Writer::Host && var->hooks && var->hooks->hook.set) {
        resbuf* rb = jdutNewRb(JdRtNone);
        fillRecord(var->kind, v, rb);
        const int verdict = var->hooks->hook.set(doc, rb, writer == Writer::File);
        jdutRelRb(rb);
        if (verdict != JdNormal) return JdRejected;
    }
    t.valueOf(*var, doc) = std::move(v);
    changed();
    if (var->compute) var->fixed = true;
    if (writer == Writer::Program && var->dxf && doc) doc->noteChange();
    return JdNormal;
}

// A program's or the host's write of an existing variable is told to the
// editor reactors (will change, then changed with whether it was taken),
// outside the table's lock so that they may read and set variables; a
// change of the current layout (CTAB) is told as a layout switch too.
// Drawing files and resets to the default are not told.
int setVar(const wchar_t* name, const resbuf* value, Writer writer, JdApDocument* doc) {
    if (writer == Writer::File || !value || (writer == Writer::Host && value->restype == JdRtNone) ||
        !jdEditor()->hasReactors())
        return storeVar(name, value, writer, doc);
    std::wstring canonical;
    {
        Table& t = table();
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        if (t.find(name)) canonical = jdhost::asciiUpper(*name == L'$' ? name + 1 : name);
    }
    if (canonical.empty()) return storeVar(name, value, writer, doc);
    const bool layout = canonical == L"CTAB";
    const std::wstring before = layout ? documentText(L"CTAB", doc) : std::wstring();
    jdEditor()->notify([&](JdEditorReactor* r) { r->sysVarWillChange(canonical.c_str()); });
    const int status = storeVar(name, value, writer, doc);
    jdEditor()->notify([&](JdEditorReactor* r) { r->sysVarChanged(canonical.c_str(), status == JdNormal); });
    if (layout && status == JdNormal) {
        const std::wstring after = documentText(L"CTAB", doc);
        if (after != before) jdEditor()->notify([&](JdEditorReactor* r) { r->layoutSwitched(after.c_str()); });
    }
    return status;
}

std::wstring documentText(const wchar_t* name, JdApDocument* doc) {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    Variable* var = t.find(name);
    return var ? currentValue(t, *var, doc).text : std::wstring();
}

void setShortAsHost(const wchar_t* name, int value, JdApDocument* doc) {
    resbuf rb{};
    rb.restype = JdRtShort;
    rb.resval.rint = static_cast<short>(value);
    setVar(name, &rb, Writer::Host, doc);
}

void setTextAsHost(const wchar_t* name, const std::wstring& value, JdApDocument* doc) {
    resbuf rb{};
    rb.restype = JdRtString;
    rb.resval.rstring = const_cast<wchar_t*>(value.c_str());  // read, not kept: setVar copies it
    setVar(name, &rb, Writer::Host, doc);
}

// --- drawing-file form -------------------------------------------------------------

// The colour index of a CECOLOR text (256 by layer, 0 by block) and, for a
// true colour, its 24-bit value.
int colorIndex(const std::wstring& text, long& rgb) {
    rgb = -1;
    if (text == L"BYLAYER") return 256;
    if (text == L"BYBLOCK") return 0;
    if (text.rfind(L"RGB:", 0) == 0) {
        int r = 0, g = 0, b = 0;
        if (std::swscanf(text.c_str() + 4, L"%d,%d,%d", &r, &g, &b) == 3) rgb = (r << 16) | (g << 8) | b;
        return 256;
    }
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

JdDbTags tagsOf(const Variable& var, const Value& v) {
    JdDbTags tags;
    switch (var.kind) {
    case Kind::Short:
    case Kind::Long:
        tags.push_back(JdDbTag::integ(var.dxf, v.integer, jdutRbSlot(var.dxf)));
        break;
    case Kind::Real: tags.push_back(JdDbTag::dbl(var.dxf, v.real)); break;
    case Kind::String:
        if (var.dxf == 62) {
            long rgb;
            tags.push_back(JdDbTag::integ(62, colorIndex(v.text, rgb), JdRbSlot::Short));
            if (rgb >= 0) tags.push_back(JdDbTag::integ(420, rgb, JdRbSlot::Long));
        } else if (var.dxf == 5) {
            tags.push_back(JdDbTag::handle(5, v.text));
        } else {
            tags.push_back(JdDbTag::str(var.dxf, v.text));
        }
        break;
    case Kind::Point2d: tags.push_back(JdDbTag::pt(var.dxf, v.point[0], v.point[1], 0.0, 2)); break;
    case Kind::Point3d: tags.push_back(JdDbTag::pt(var.dxf, v.point[0], v.point[1], v.point[2], 3)); break;
    }
    return tags;
}

const JdDbTag* tagWithCode(const JdDbTags& tags, int code) {
    for (const JdDbTag& tag : tags)
        if (tag.code == code) return &tag;
    return nullptr;
}

// The record a drawing file's tags stand for; false when they hold no
// value of the variable's group code.
bool recordOf(const Variable& var, const JdDbTags& tags, resbuf* rb) {
    const JdDbTag* tag = tagWithCode(tags, var.dxf);
    if (!tag) return false;
    if (var.kind == Kind::String && var.dxf == 62) {
        // A colour: the true colour when one is given, else the index.
        std::wstring text;
        if (const JdDbTag* rgb = tagWithCode(tags, 420); rgb && rgb->integer >= 0 && rgb->integer <= 0xFFFFFF)
            text = L"RGB:" + std::to_wstring((rgb->integer >> 16) & 255) + L"," +
                   std::to_wstring((rgb->integer >> 8) & 255) + L"," + std::to_wstring(rgb->integer & 255);
        else if (tag->integer == 256) text = L"BYLAYER";
        else if (tag->integer == 0) text = L"BYBLOCK";
        else text = std::to_wstring(tag->integer);
        rb->restype = JdRtString;
        rb->resval.rstring = jdutNewString(text.c_str());
        return true;
    }
    switch (tag->slot) {
    case JdRbSlot::Short:
    case JdRbSlot::Long:
    case JdRbSlot::Int64:
        rb->restype = JdRtInt64;
        rb->resval.mnInt64 = tag->integer;
        return true;
    case JdRbSlot::Real:
        rb->restype = JdRtReal;
        rb->resval.rreal = tag->real;
        return true;
    case JdRbSlot::Point:
        rb->restype = tag->dims == 2 ? JdRtPoint2d : JdRtPoint3d;
        for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = tag->point[k];
        return true;
    case JdRbSlot::String:
    case JdRbSlot::Handle:
    case JdRbSlot::Name:
        rb->restype = JdRtString;
        rb->resval.rstring = jdutNewString(tag->text.c_str());
        return true;
    default:
        return false;
    }
}

}  // namespace

int jdedGetVar(const wchar_t* name, resbuf* result) {
    if (!name || !result) return JdError;
    Table& t = table();
    Value v;
    Kind kind;
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        Variable* var = t.find(name);
        if (!var) return JdError;
        kind = var->kind;
        v = currentValue(t, *var, currentDocument());
    }
    fillRecord(kind, v, result);
    return JdNormal;
}

int jdedSetVar(const wchar_t* name, const resbuf* value) {
    return setVar(name, value, Writer::Program, currentDocument());
}

int jdhostSetVarForce(const wchar_t* name, const resbuf* value) {
    return setVar(name, value, Writer::Host, currentDocument());
}

uint64_t jdhostSysVarGeneration() { return g_generation.load(std::memory_order_relaxed); }

void jdhostResetSysVars() {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    t.resetAll();
}

std::vector<JdDrawingVar> jdhostDrawingVars(JdApDocument* doc) {
    if (!doc) doc = currentDocument();
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    std::vector<JdDrawingVar> out;
    out.reserve(t.drawingVars().size());
    for (const auto& [name, var] : t.drawingVars())
        out.push_back({std::wstring(L"$").append(name), tagsOf(*var, currentValue(t, *var, doc))});
    return out;
}

int jdhostSetDrawingVar(const wchar_t* name, const JdDbTags& tags, JdApDocument* doc) {
    if (!doc) doc = currentDocument();
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    const Variable* var = t.find(name);
    if (!var || !var->dxf) return JdError;
    resbuf* rb = jdutNewRb(JdRtNone);
    const int status = recordOf(*var, tags, rb) ? setVar(name, rb, Writer::File, doc) : JdRejected;
    jdutRelRb(rb);
    return status;
}

void jdhostResetDrawingVars(JdApDocument* doc) {
    if (!doc) doc = currentDocument();
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    t.resetDrawing(doc);
}

int jdhostSetSysVarHook(const wchar_t* name, JdSysVarHook hook) {
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    Variable* var = t.find(name);
    if (!var) return JdError;
    if (hook.get || hook.set) {
        if (!var->hooks) var->hooks = std::make_unique<Variable::Hooks>();
        var->hooks->hook = std::move(hook);
    } else if (var->hooks) {
        var->hooks->hook = var->hooks->own;
    }
    return JdNormal;
}
