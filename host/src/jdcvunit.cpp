// Unit conversion over the host's built-in unit table. Each unit has a kind,
// a factor to the kind's base unit (metre, square metre, cubic metre,
// radian, kilogram, second, kelvin) and, for temperatures, an offset:
// base = value * factor + offset. Names ignore case and surrounding blanks,
// may be plural ("feet", "inches", "degrees celsius"), and any length may be
// squared or cubed ("square feet", "sq m", "cubic inch", "cu yd", "m^2",
// "cm3").
#include "jdutil.h"

#include <cmath>
#include <cwctype>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Conversion is allowed only between two units of the same kind; a power of a length becomes Area
// or Volume.
enum class Kind { Length, Area, Volume, Angle, Mass, Time, Temperature };

// A resolved unit: base value = value * factor + offset, where the offset is nonzero only for the
// Celsius and Fahrenheit rows.
struct Unit {
    Kind kind;
    double factor;
    double offset = 0.0;
};

constexpr double kPi = 3.14159265358979323846;

// One table row. table() splits its names at '|' and gives every synonym the same kind, factor and
// offset.
struct Entry {
    const char* names;   // '|'-separated synonyms, singular, lower case
    Kind kind;
    double factor;
    double offset;
};

// Fahrenheit's offset makes 32 degf = 32*5/9 + 255.372 = 273.15 K. Rankine shares that factor but
// starts at absolute zero.
const Entry kEntries[] = {
    // Lengths (metres).
    {"meter|metre|m", Kind::Length, 1.0, 0},
    {"millimeter|millimetre|mm", Kind::Length, 1e-3, 0},
    {"centimeter|centimetre|cm", Kind::Length, 1e-2, 0},
    {"decimeter|decimetre|dm", Kind::Length, 1e-1, 0},
    {"dekameter|decameter|dekametre|decametre|dam", Kind::Length, 10.0, 0},
    {"hectometer|hectometre|hm", Kind::Length, 100.0, 0},
    {"kilometer|kilometre|km", Kind::Length, 1000.0, 0},
    {"micron|micrometer|micrometre|um", Kind::Length, 1e-6, 0},
    {"nanometer|nanometre|nm", Kind::Length, 1e-9, 0},
    {"angstrom", Kind::Length, 1e-10, 0},
    {"inch|in", Kind::Length, 0.0254, 0},
    {"foot|ft", Kind::Length, 0.3048, 0},
    {"survey foot|us survey foot", Kind::Length, 1200.0 / 3937.0, 0},
    {"yard|yd", Kind::Length, 0.9144, 0},
    {"mile|mi|statute mile", Kind::Length, 1609.344, 0},
    {"nautical mile|nmi", Kind::Length, 1852.0, 0},
    {"mil|thou", Kind::Length, 2.54e-5, 0},
    {"point|pt", Kind::Length, 0.0254 / 72.0, 0},
    {"pica", Kind::Length, 0.0254 / 6.0, 0},
    {"hand", Kind::Length, 0.1016, 0},
    {"fathom", Kind::Length, 1.8288, 0},
    {"rod|pole|perch", Kind::Length, 5.0292, 0},
    {"chain", Kind::Length, 20.1168, 0},
    {"furlong", Kind::Length, 201.168, 0},
    {"league", Kind::Length, 4828.032, 0},
    {"astronomical unit|au", Kind::Length, 1.495978707e11, 0},
    {"light year|lightyear", Kind::Length, 9.4607304725808e15, 0},
    {"parsec", Kind::Length, 3.0856775814913673e16, 0},
    // Areas (square metres); squares of the lengths are made on demand.
    {"are", Kind::Area, 100.0, 0},
    {"hectare|ha", Kind::Area, 1e4, 0},
    {"acre", Kind::Area, 4046.8564224, 0},
    {"section", Kind::Area, 2589988.110336, 0},
    // Volumes (cubic metres); cubes of the lengths are made on demand.
    {"liter|litre|l", Kind::Volume, 1e-3, 0},
    {"milliliter|millilitre|ml", Kind::Volume, 1e-6, 0},
    {"centiliter|centilitre|cl", Kind::Volume, 1e-5, 0},
    {"deciliter|decilitre|dl", Kind::Volume, 1e-4, 0},
    {"hectoliter|hectolitre|hl", Kind::Volume, 0.1, 0},
    {"gallon|gal|us gallon", Kind::Volume, 3.785411784e-3, 0},
    {"imperial gallon|uk gallon", Kind::Volume, 4.54609e-3, 0},
    {"quart|qt", Kind::Volume, 9.46352946e-4, 0},
    {"pint", Kind::Volume, 4.73176473e-4, 0},
    {"cup", Kind::Volume, 2.365882365e-4, 0},
    {"fluid ounce|fl oz", Kind::Volume, 2.95735295625e-5, 0},
    {"tablespoon|tbsp", Kind::Volume, 1.478676478125e-5, 0},
    {"teaspoon|tsp", Kind::Volume, 4.92892159375e-6, 0},
    {"barrel|bbl", Kind::Volume, 0.158987294928, 0},
    {"bushel", Kind::Volume, 0.03523907016688, 0},
    {"acre foot", Kind::Volume, 1233.48183754752, 0},
    // Angles (radians).
    {"radian|rad", Kind::Angle, 1.0, 0},
    {"degree|deg", Kind::Angle, kPi / 180.0, 0},
    {"grad|gradian|gon|grade", Kind::Angle, kPi / 200.0, 0},
    {"arc minute|arcminute|arcmin", Kind::Angle, kPi / 10800.0, 0},
    {"arc second|arcsecond|arcsec", Kind::Angle, kPi / 648000.0, 0},
    {"circle|revolution|turn|cycle", Kind::Angle, 2.0 * kPi, 0},
    {"quadrant|right angle", Kind::Angle, kPi / 2.0, 0},
    // Masses (kilograms).
    {"kilogram|kg", Kind::Mass, 1.0, 0},
    {"gram|g", Kind::Mass, 1e-3, 0},
    {"milligram|mg", Kind::Mass, 1e-6, 0},
    {"microgram", Kind::Mass, 1e-9, 0},
    {"tonne|metric ton|t", Kind::Mass, 1000.0, 0},
    {"pound|lb|lbm", Kind::Mass, 0.45359237, 0},
    {"ounce|oz", Kind::Mass, 0.028349523125, 0},
    {"grain|gr", Kind::Mass, 6.479891e-5, 0},
    {"stone", Kind::Mass, 6.35029318, 0},
    {"ton|short ton", Kind::Mass, 907.18474, 0},
    {"long ton", Kind::Mass, 1016.0469088, 0},
    {"hundredweight|cwt", Kind::Mass, 45.359237, 0},
    {"slug", Kind::Mass, 14.593902937206364, 0},
    {"carat", Kind::Mass, 2e-4, 0},
    // Times (seconds).
    {"second|sec|s", Kind::Time, 1.0, 0},
    {"millisecond|msec|ms", Kind::Time, 1e-3, 0},
    {"microsecond", Kind::Time, 1e-6, 0},
    {"nanosecond|ns", Kind::Time, 1e-9, 0},
    {"minute|min", Kind::Time, 60.0, 0},
    {"hour|hr|h", Kind::Time, 3600.0, 0},
    {"day", Kind::Time, 86400.0, 0},
    {"week|wk", Kind::Time, 604800.0, 0},
    {"fortnight", Kind::Time, 1209600.0, 0},
    {"month", Kind::Time, 2629800.0, 0},            // a twelfth of the year below
    {"year|yr", Kind::Time, 31557600.0, 0},          // 365.25 days
    {"decade", Kind::Time, 315576000.0, 0},
    {"century", Kind::Time, 3155760000.0, 0},
    {"millennium", Kind::Time, 31557600000.0, 0},
    // Temperatures (kelvins).
    {"kelvin|k|degree kelvin", Kind::Temperature, 1.0, 0},
    {"celsius|centigrade|degree celsius|degree centigrade|degc|c", Kind::Temperature, 1.0, 273.15},
    {"fahrenheit|degree fahrenheit|degf|f", Kind::Temperature, 5.0 / 9.0, 459.67 * 5.0 / 9.0},
    {"rankine|degree rankine|degr|r", Kind::Temperature, 5.0 / 9.0, 0},
};

const std::unordered_map<std::string, Unit>& table() {
    // Built once on the first call and never freed. emplace keeps the first row should a name
    // repeat.
    static const auto* t = [] {
        auto* m = new std::unordered_map<std::string, Unit>;
        for (const Entry& e : kEntries) {
            std::string_view names(e.names);
            while (!names.empty()) {
                const size_t bar = names.find('|');
                m->emplace(std::string(names.substr(0, bar)), Unit{e.kind, e.factor, e.offset});
                // With no '|' left, the last synonym is the whole remainder and names becomes
                // empty, which ends the loop; "inch|in" yields "inch" then "in".
                names = bar == std::string_view::npos ? std::string_view() : names.substr(bar + 1);
            }
        }
        return m;
    }();
    return *t;
}

// Lower case, '-', '_' and '.' as blanks, blanks collapsed and trimmed.
// Non-ASCII characters keep only the degree sign (as "deg") and the
// superscript digits two and three.
std::string normalize(const wchar_t* name) {
    std::string out;
    for (const wchar_t* p = name; *p; ++p) {
        wchar_t c = *p;
        std::string piece;
        // The degree sign joins the next letter without a blank, so "°C" becomes "degc" and "°F"
        // becomes "degf", and both are listed names.
        if (c == 0x00B0) piece = "deg";
        else if (c == 0x00B2) piece = "2";
        else if (c == 0x00B3) piece = "3";
        else if (c == L'-' || c == L'_' || c == L'.' || c == L'\t') piece = " ";
        else if (c < 0x80) piece = static_cast<char>(c >= L'A' && c <= L'Z' ? c + 32 : c);
        else return std::string();   // no unit name has other characters
        for (char ch : piece) {
            // A blank is dropped at the start or after another blank, so " Square--Feet " becomes
            // "square feet" once the trailing blank is trimmed below.
            if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
            out += ch;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string singular(const std::string& w) {
    // "feet" and "millennia" are irregular. Otherwise "centuries" gives "century", "inches" gives
    // "inch" and "degrees" gives "degree". Words ending "ss" or "us", such as "celsius", are kept,
    // and two-letter words such as "ms" are never cut to "m".
    if (w == "feet") return "foot";
    if (w == "millennia") return "millennium";
    if (w.size() > 4 && w.ends_with("ies")) return w.substr(0, w.size() - 3) + "y";
    if (w.size() > 4 && (w.ends_with("ches") || w.ends_with("shes") || w.ends_with("xes")))
        return w.substr(0, w.size() - 2);
    if (w.size() > 2 && w.back() == 's' && !w.ends_with("ss") && !w.ends_with("us"))
        return w.substr(0, w.size() - 1);
    return w;
}

// Every word made singular.
std::string singularWords(const std::string& name) {
    std::string out;
    size_t start = 0;
    // Looping while start <= size handles the word after the last blank. normalize has already
    // collapsed blanks, so words are separated by exactly one.
    while (start <= name.size()) {
        size_t end = name.find(' ', start);
        if (end == std::string::npos) end = name.size();
        if (!out.empty()) out += ' ';
        out += singular(name.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool lookupSimple(const std::string& name, Unit& u) {
    const auto& t = table();
    auto it = t.find(name);
    // The exact name is tried first, so a listed name is found as written. Only then is every word
    // made singular, e.g. "degrees celsius" to "degree celsius".
    if (it == t.end()) it = t.find(singularWords(name));
    if (it == t.end()) return false;
    u = it->second;
    return true;
}

// A named unit, or a power of a length ("square feet", "cu m", "m^2", "cm3").
bool lookup(const std::string& name, Unit& u) {
    if (name.empty()) return false;
    // A listed name wins over any reading as a power.
    if (lookupSimple(name, u)) return true;
    struct Prefix { const char* text; int power; };
    // Each prefix includes its blank, so a bare "square" or "cubic" matches none of them and fails
    // below with no base.
    static const Prefix kPrefixes[] = {{"square ", 2}, {"sq ", 2}, {"cubic ", 3}, {"cu ", 3}};
    int power = 0;
    std::string base;
    for (const Prefix& p : kPrefixes) {
        if (name.starts_with(p.text)) {
            power = p.power;
            base = name.substr(std::char_traits<char>::length(p.text));
            break;
        }
    }
    if (!power) {
        std::string n = name;
        // The name needs more than one character, so "2" alone is not a power. "m^2" and "m 2"
        // both give base "m", and "cm3" gives "cm".
        if (n.size() > 1 && (n.back() == '2' || n.back() == '3')) {
            power = n.back() - '0';
            n.pop_back();
            if (!n.empty() && n.back() == '^') n.pop_back();
            while (!n.empty() && n.back() == ' ') n.pop_back();
            base = n;
        }
    }
    Unit length;
    // The base must itself be a length, so "square acre" fails because acre is already an area. An
    // empty base, as from "^2", fails in lookupSimple.
    if (!power || !lookupSimple(base, length) || length.kind != Kind::Length) return false;
    // "square feet" gives 0.3048^2 = 0.09290304 square metres per unit, with no offset.
    u = Unit{power == 2 ? Kind::Area : Kind::Volume, std::pow(length.factor, power), 0.0};
    return true;
}

}  // namespace

int jdutCvUnit(double value, const wchar_t* from, const wchar_t* to, double* result) {
    if (!from || !to || !result) return JdError;
    Unit a, b;
    // Each name is normalized before lookup. A null pointer, an unknown name or mixed kinds such
    // as feet to kilograms yields JdError and leaves the result untouched.
    if (!lookup(normalize(from), a) || !lookup(normalize(to), b) || a.kind != b.kind) return JdError;
    // The value goes through the base unit: 212 degf gives 212*5/9 + 255.372 = 373.15 K, then
    // (373.15 - 273.15) / 1 = 100 degc.
    const double v = ((value * a.factor + a.offset) - b.offset) / b.factor;
    // An overflowing or NaN result, such as a huge value times a large factor, is reported as
    // JdError rather than stored.
    if (!std::isfinite(v)) return JdError;
    *result = v;
    return JdNormal;
}
