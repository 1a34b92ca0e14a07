// The property tables of the object kinds: what each named property reads
// from the object's groups and which groups a write changes (through the
// database's change path, as ENTMOD does). Angles are radians here, as
// programs of the object model expect, though the drawing keeps degrees for
// arcs, text and block references.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "jdapdoc.h"
#include "jddb.h"
#include "jdaxmodel.h"
#include "jdaxsupport.h"
#include "jdedit.h"

using namespace jdax;

namespace {

constexpr double kPi = 3.14159265358979323846;

using Table = std::unordered_map<std::wstring, Property>;

// --- readers and writers of one group ---------------------------------------------

Property realGroup(int code, double fallback = 0.0, bool positive = false) {
    // The getter never fails: it passes the group code and `fallback` to jddbtags::real and wraps
    // the result as a real, so LINETYPESCALE on an entity with no group 48 reads as 1.0.
    return {[=](const JdAxObject& o, JdAxValue& v) {
                v = JdAxValue::real(jddbtags::real(tagsOf(o), code, fallback));
                return JdAxStatus{};
            },
            [=](JdAxObject& o, const JdAxValue& v) {
                double d;
                // A non-real value, NaN or an infinity is refused, and so is zero or a negative
                // when `positive` is set; for example, setting RADIUS to 0 returns badValue before
                // modify is reached.
                if (!v.asReal(d) || !std::isfinite(d) || (positive && d <= 0)) return badValue(L"");
                // The write is a single real group under the same code, sent through modify rather
                // than by editing the tags directly.
                return modify(o, {JdDbTag::dbl(code, d)});
            }};
}

Property angleGroup(int code) {
    return {[=](const JdAxObject& o, JdAxValue& v) {
                // Stored degrees are converted on read, so a stored 180 reads as kPi (about
                // 3.1416) and 90 reads as about 1.5708.
                v = JdAxValue::real(jddbtags::real(tagsOf(o), code) * kPi / 180.0);
                return JdAxStatus{};
            },
            [=](JdAxObject& o, const JdAxValue& v) {
                double d;
                if (!v.asReal(d) || !std::isfinite(d)) return badValue(L"");
                // The value is converted back to degrees before storing, so kPi/2 from a program
                // is stored as 90. Only finiteness is checked, so 7.0 radians is stored as about
                // 401.07 degrees, not reduced to one turn.
                return modify(o, {JdDbTag::dbl(code, d * 180.0 / kPi)});
            }};
}

Property pointGroup(int code) {
    return {[=](const JdAxObject& o, JdAxValue& v) {
                // The tags are copied into a local first because `p` points into them; the point
                // must be read while `t` is alive.
                const JdDbTags t = tagsOf(o);
                const JdDbTag* p = jddbtags::find(t, code);
                // A missing group reads as the origin rather than as an error.
                v = p ? JdAxValue::point(p->point[0], p->point[1], p->point[2]) : JdAxValue::point(0, 0, 0);
                return JdAxStatus{};
            },
            [=](JdAxObject& o, const JdAxValue& v) {
                double p[3];
                // A value that asPoint cannot turn into three coordinates is refused; otherwise
                // all three are written as one point group.
                if (!v.asPoint(p)) return badValue(L"");
                return modify(o, {JdDbTag::pt(code, p[0], p[1], p[2])});
            }};
}

Property textGroup(int code, const wchar_t* fallback = L"", bool nonEmpty = false) {
    return {[=](const JdAxObject& o, JdAxValue& v) {
                const JdDbTags t = tagsOf(o);
                const JdDbTag* p = jddbtags::find(t, code);
                // An absent group reads as `fallback`; for example, STYLENAME on text without
                // group 7 reads "Standard".
                v = JdAxValue::string(p ? p->text : fallback);
                return JdAxStatus{};
            },
            [=](JdAxObject& o, const JdAxValue& v) {
                std::wstring s;
                // With `nonEmpty` set, the empty string is refused, so LINETYPE cannot be blanked
                // while TEXTSTRING can be emptied.
                if (!v.asString(s) || (nonEmpty && s.empty())) return badValue(L"");
                return modify(o, {JdDbTag::str(code, s)});
            }};
}

Property intGroup(int code, long fallback = 0) {
    return {[=](const JdAxObject& o, JdAxValue& v) {
                // The fallback depends on the table: LINEWEIGHT reads -1 on an entity without
                // group 370 but -3 on a layer.
                v = JdAxValue::integer(jddbtags::integer(tagsOf(o), code, fallback));
                return JdAxStatus{};
            },
            [=](JdAxObject& o, const JdAxValue& v) {
                int64_t i;
                if (!v.asInt(i)) return badValue(L"");
                // Any integer asInt accepts is written with no range check, in the slot slotOf
                // derives from the code.
                return modify(o, {JdDbTag::integ(code, i, slotOf(code))});
            }};
}

// A bit of a flag group as a boolean (`inverted`: the bit set means false).
Property flagBit(int code, long bit, bool inverted = false) {
    return {[=](const JdAxObject& o, JdAxValue& v) {
                // For VISIBLE, which is flagBit(60, 1, true), a group 60 of 1 gives set=true, and
                // true != true is false, so the entity reads as invisible; a value of 0 reads as
                // visible.
                const bool set = (jddbtags::integer(tagsOf(o), code) & bit) != 0;
                v = JdAxValue::boolean(set != inverted);
                return JdAxStatus{};
            },
            [=](JdAxObject& o, const JdAxValue& v) {
                bool b;
                if (!v.asBool(b)) return badValue(L"");
                // The current flags are read first so that the other bits survive. For example,
                // layer flags 5 with FREEZE set to false give 5 & ~1 = 4, and the lock bit is
                // kept.
                long flags = jddbtags::integer(tagsOf(o), code);
                // The bit is set exactly when the requested boolean differs from `inverted`, which
                // mirrors the getter's test.
                flags = (b != inverted) ? (flags | bit) : (flags & ~bit);
                return modify(o, {JdDbTag::integ(code, flags, slotOf(code))});
            }};
}

// The setter is left null, which marks a property with no write path.
Property readOnly(Getter g) { return {std::move(g), nullptr}; }

// --- shared by every object ------------------------------------------------------

const Table& objectTable() {
    // The table is a function-local static, built once on the first call and then shared by every
    // lookup.
    static const Table t = {
        {L"HANDLE", readOnly([](const JdAxObject& o, JdAxValue& v) {
             JdDbObject* d = o.dbObject();
             // An object with no database object answers as though the property were unknown, not
             // with an empty handle.
             if (!d) return unknownName(L"Handle");
             v = JdAxValue::string(d->handleText());
             return JdAxStatus{};
         })},
        {L"OBJECTNAME", readOnly([](const JdAxObject& o, JdAxValue& v) {
             v = JdAxValue::string(subclassMarker(o));
             return JdAxStatus{};
         })},
        {L"OBJECTID", readOnly([](const JdAxObject& o, JdAxValue& v) {
             // The id comes from o.id() directly, so it needs no database object, unlike HANDLE
             // and OWNERID.
             v = JdAxValue::integer(objectIdOf(o.id()));
             return JdAxStatus{};
         })},
        {L"OWNERID", readOnly([](const JdAxObject& o, JdAxValue& v) {
             JdDbObject* d = o.dbObject();
             // Without a database object the owner reads as 0 instead of failing.
             v = JdAxValue::integer(d ? objectIdOf(d->ownerId()) : 0);
             return JdAxStatus{};
         })},
        {L"HASEXTENSIONDICTIONARY", readOnly([](const JdAxObject& o, JdAxValue& v) {
             JdDbObject* d = o.dbObject();
             // This is true only when there is a database object and its extension dictionary id
             // is nonzero.
             v = JdAxValue::boolean(d && d->extensionDictionary() != 0);
             return JdAxStatus{};
         })},
        {L"APPLICATION", readOnly([](const JdAxObject&, JdAxValue& v) {
             // The object `o` is ignored, and the document and application tables reuse this
             // entry. findProperty also reaches it for any kind by name.
             v = JdAxValue::object(JdAxObject::application());
             return JdAxStatus{};
         })},
        {L"DOCUMENT", readOnly([](const JdAxObject& o, JdAxValue& v) {
             v = JdAxValue::object(JdAxObject::document(o.doc()));
             return JdAxStatus{};
         })},
    };
    return t;
}

// --- entities ----------------------------------------------------------------------

const Table& entityTable() {
    // These are the properties common to every entity. findProperty consults this table after the
    // entity's own type table, so a type entry of the same name would win.
    static const Table t = {
        {L"LAYER", {[](const JdAxObject& o, JdAxValue& v) {
                        const JdDbTags tags = tagsOf(o);
                        const JdDbTag* p = jddbtags::find(tags, 8);
                        // An entity without group 8 reads as layer "0".
                        v = JdAxValue::string(p ? p->text : L"0");
                        return JdAxStatus{};
                    },
                    [](JdAxObject& o, const JdAxValue& v) {
                        std::wstring s;
                        // A value that is not a string is refused before the layer lookup.
                        if (!v.asString(s)) return badValue(L"");
                        // The layer must exist: a program naming a missing one is told so.
                        if (o.db()->tableRecord(L"LAYER", s).isNull()) return badValue(s);
                        return modify(o, {JdDbTag::str(8, s)});
                    }}},
        {L"COLOR", {[](const JdAxObject& o, JdAxValue& v) {
                        // A missing group 62 reads as 256.
                        v = JdAxValue::integer(jddbtags::integer(tagsOf(o), 62, 256));
                        return JdAxStatus{};
                    },
                    [](JdAxObject& o, const JdAxValue& v) {
                        int64_t c;
                        // Only 0 through 256 are accepted, so 7 is stored and 257 or -1 is
                        // refused.
                        if (!v.asInt(c) || c < 0 || c > 256) return badValue(L"");
                        // The color is written in the Short slot explicitly instead of through
                        // slotOf.
                        return modify(o, {JdDbTag::integ(62, c, JdRbSlot::Short)});
                    }}},
        {L"LINETYPE", textGroup(6, L"ByLayer", true)},
        {L"LINETYPESCALE", realGroup(48, 1.0, true)},
        {L"LINEWEIGHT", intGroup(370, -1)},
        {L"VISIBLE", flagBit(60, 1, true)},
        {L"THICKNESS", realGroup(39)},
    };
    return t;
}

// The result is the 3D distance between groups 10 and 11, or 0 if either is missing. For example,
// (0,0,0) to (3,4,0) gives 5.
double lineLength(const JdDbTags& t) {
    const JdDbTag* a = jddbtags::find(t, 10);
    const JdDbTag* b = jddbtags::find(t, 11);
    if (!a || !b) return 0.0;
    return std::hypot(b->point[0] - a->point[0], b->point[1] - a->point[1], b->point[2] - a->point[2]);
}

// This wraps a pure function of the object and its tags into a read-only property, fetching the
// tags once per read.
Property computed(std::function<JdAxValue(const JdAxObject&, const JdDbTags&)> f) {
    return readOnly([f](const JdAxObject& o, JdAxValue& v) {
        v = f(o, tagsOf(o));
        return JdAxStatus{};
    });
}

// The end points of an arc from its centre, radius and angles.
JdAxValue arcPoint(const JdDbTags& t, int angleCode) {
    const JdDbTag* c = jddbtags::find(t, 10);
    const double r = jddbtags::real(t, 40);
    // Group 40 is the radius and the angle group holds degrees. For example, centre (1,1,0),
    // radius 2 and 90 degrees give about (1,3,0). Z is copied from the centre, and group 210 is
    // not applied.
    const double a = jddbtags::real(t, angleCode) * kPi / 180.0;
    return c ? JdAxValue::point(c->point[0] + r * std::cos(a), c->point[1] + r * std::sin(a), c->point[2])
             : JdAxValue::point(0, 0, 0);
}

// The tables are keyed by the entity's DXF name; an entity kind not listed gets only the entity
// and object properties.
const std::unordered_map<std::wstring, Table>& typeTables() {
    static const std::unordered_map<std::wstring, Table> tables = {
        {L"LINE", {
            {L"STARTPOINT", pointGroup(10)}, {L"ENDPOINT", pointGroup(11)}, {L"NORMAL", pointGroup(210)},
            {L"LENGTH", computed([](const JdAxObject&, const JdDbTags& t) { return JdAxValue::real(lineLength(t)); })},
            {L"ANGLE", computed([](const JdAxObject&, const JdDbTags& t) {
                 const JdDbTag* a = jddbtags::find(t, 10);
                 const JdDbTag* b = jddbtags::find(t, 11);
                 // atan2 uses only X and Y and returns a value in (-π, π]. A line missing either
                 // end reads 0.
                 double ang = a && b ? std::atan2(b->point[1] - a->point[1], b->point[0] - a->point[0]) : 0.0;
                 // Negative results are shifted into [0, 2π). For example, (0,0) to (0,-1) gives
                 // -π/2, which becomes about 4.712.
                 if (ang < 0) ang += 2 * kPi;
                 return JdAxValue::real(ang);
             })},
            {L"DELTA", computed([](const JdAxObject&, const JdDbTags& t) {
                 const JdDbTag* a = jddbtags::find(t, 10);
                 const JdDbTag* b = jddbtags::find(t, 11);
                 // DELTA is end minus start, and the origin when either point is missing.
                 if (!a || !b) return JdAxValue::point(0, 0, 0);
                 return JdAxValue::point(b->point[0] - a->point[0], b->point[1] - a->point[1], b->point[2] - a->point[2]);
             })},
        }},
        {L"CIRCLE", {
            {L"CENTER", pointGroup(10)}, {L"RADIUS", realGroup(40, 0.0, true)}, {L"NORMAL", pointGroup(210)},
            {L"DIAMETER", computed([](const JdAxObject&, const JdDbTags& t) { return JdAxValue::real(2 * jddbtags::real(t, 40)); })},
            {L"CIRCUMFERENCE", computed([](const JdAxObject&, const JdDbTags& t) { return JdAxValue::real(2 * kPi * jddbtags::real(t, 40)); })},
            {L"AREA", computed([](const JdAxObject&, const JdDbTags& t) { double r = jddbtags::real(t, 40); return JdAxValue::real(kPi * r * r); })},
        }},
        {L"ARC", {
            {L"CENTER", pointGroup(10)}, {L"RADIUS", realGroup(40, 0.0, true)}, {L"NORMAL", pointGroup(210)},
            {L"STARTANGLE", angleGroup(50)}, {L"ENDANGLE", angleGroup(51)},
            {L"STARTPOINT", computed([](const JdAxObject&, const JdDbTags& t) { return arcPoint(t, 50); })},
            {L"ENDPOINT", computed([](const JdAxObject&, const JdDbTags& t) { return arcPoint(t, 51); })},
            {L"TOTALANGLE", computed([](const JdAxObject&, const JdDbTags& t) {
                 // arcSweep receives the stored degree values of groups 50 and 51 unconverted;
                 // ARCLENGTH and AREA below use the same call.
                 return JdAxValue::real(arcSweep(jddbtags::real(t, 50), jddbtags::real(t, 51)));
             })},
            {L"ARCLENGTH", computed([](const JdAxObject&, const JdDbTags& t) {
                 // The arc length is the radius times the value arcSweep returns for the same two
                 // angles.
                 return JdAxValue::real(jddbtags::real(t, 40) * arcSweep(jddbtags::real(t, 50), jddbtags::real(t, 51)));
             })},
            {L"AREA", computed([](const JdAxObject&, const JdDbTags& t) {
                 const double r = jddbtags::real(t, 40), s = arcSweep(jddbtags::real(t, 50), jddbtags::real(t, 51));
                 // This is the segment area between chord and arc, ½r²(s − sin s). For example,
                 // r=1 and s=π give about 1.5708, half the circle.
                 return JdAxValue::real(0.5 * r * r * (s - std::sin(s)));
             })},
        }},
        {L"POINT", {{L"COORDINATES", pointGroup(10)}, {L"NORMAL", pointGroup(210)}}},
        {L"TEXT", {
            {L"TEXTSTRING", textGroup(1)}, {L"HEIGHT", realGroup(40, 0.0, true)}, {L"INSERTIONPOINT", pointGroup(10)},
            {L"TEXTALIGNMENTPOINT", pointGroup(11)}, {L"ROTATION", angleGroup(50)}, {L"STYLENAME", textGroup(7, L"Standard", true)},
            {L"SCALEFACTOR", realGroup(41, 1.0, true)}, {L"OBLIQUEANGLE", angleGroup(51)}, {L"NORMAL", pointGroup(210)},
        }},
        {L"MTEXT", {
            {L"TEXTSTRING", textGroup(1)}, {L"HEIGHT", realGroup(40, 0.0, true)}, {L"INSERTIONPOINT", pointGroup(10)},
            {L"WIDTH", realGroup(41)}, {L"STYLENAME", textGroup(7, L"Standard", true)}, {L"NORMAL", pointGroup(210)},
            {L"ROTATION", realGroup(50)},
        }},
        {L"ATTRIB", {
            {L"TAGSTRING", textGroup(2, L"", true)}, {L"TEXTSTRING", textGroup(1)}, {L"HEIGHT", realGroup(40, 0.0, true)},
            {L"INSERTIONPOINT", pointGroup(10)}, {L"ROTATION", angleGroup(50)}, {L"STYLENAME", textGroup(7, L"Standard", true)},
        }},
        {L"ATTDEF", {
            {L"TAGSTRING", textGroup(2, L"", true)}, {L"TEXTSTRING", textGroup(1)}, {L"PROMPTSTRING", textGroup(3)},
            {L"HEIGHT", realGroup(40, 0.0, true)}, {L"INSERTIONPOINT", pointGroup(10)}, {L"ROTATION", angleGroup(50)},
        }},
        {L"INSERT", {
            {L"NAME", textGroup(2, L"", true)},
            {L"EFFECTIVENAME", computed([](const JdAxObject&, const JdDbTags& t) {
                 // This reads the same group 2 as NAME but is read-only.
                 const JdDbTag* p = jddbtags::find(t, 2);
                 return JdAxValue::string(p ? p->text : L"");
             })},
            {L"INSERTIONPOINT", pointGroup(10)}, {L"ROTATION", angleGroup(50)},
            {L"XSCALEFACTOR", realGroup(41, 1.0)}, {L"YSCALEFACTOR", realGroup(42, 1.0)}, {L"ZSCALEFACTOR", realGroup(43, 1.0)},
            {L"NORMAL", pointGroup(210)},
            {L"HASATTRIBUTES", computed([](const JdAxObject&, const JdDbTags& t) {
                 // Any nonzero group 66 counts as having attributes, and an absent group counts as
                 // none.
                 return JdAxValue::boolean(jddbtags::integer(t, 66) != 0);
             })},
            {L"ISDYNAMICBLOCK", computed([](const JdAxObject&, const JdDbTags&) { return JdAxValue::boolean(false); })},
        }},
        {L"LWPOLYLINE", {
            {L"COORDINATES", {[](const JdAxObject& o, JdAxValue& v) {
                                  // The LWPOLYLINE table passes 2 where the POLYLINE table passes
                                  // 3 to the same two helpers, for both read and write.
                                  v = JdAxValue::coords(polylineCoordinates(o, 2));
                                  return JdAxStatus{};
                              },
                              [](JdAxObject& o, const JdAxValue& v) { return setPolylineCoordinates(o, v, 2); }}},
            {L"CLOSED", flagBit(70, 1)}, {L"CONSTANTWIDTH", realGroup(43)}, {L"ELEVATION", realGroup(38)},
            {L"NORMAL", pointGroup(210)},
            {L"LENGTH", computed([](const JdAxObject& o, const JdDbTags&) { return JdAxValue::real(curveLength(o)); })},
            {L"AREA", computed([](const JdAxObject& o, const JdDbTags&) { return JdAxValue::real(curveArea(o)); })},
        }},
        {L"POLYLINE", {
            {L"COORDINATES", {[](const JdAxObject& o, JdAxValue& v) {
                                  // This is the same pair of helpers as for LWPOLYLINE, called
                                  // with 3.
                                  v = JdAxValue::coords(polylineCoordinates(o, 3));
                                  return JdAxStatus{};
                              },
                              [](JdAxObject& o, const JdAxValue& v) { return setPolylineCoordinates(o, v, 3); }}},
            {L"CLOSED", flagBit(70, 1)}, {L"NORMAL", pointGroup(210)},
            {L"LENGTH", computed([](const JdAxObject& o, const JdDbTags&) { return JdAxValue::real(curveLength(o)); })},
            {L"AREA", computed([](const JdAxObject& o, const JdDbTags&) { return JdAxValue::real(curveArea(o)); })},
        }},
        {L"ELLIPSE", {
            {L"CENTER", pointGroup(10)}, {L"MAJORAXIS", pointGroup(11)}, {L"RADIUSRATIO", realGroup(40, 1.0, true)},
            {L"STARTPARAMETER", realGroup(41)}, {L"ENDPARAMETER", realGroup(42, 2 * kPi)}, {L"NORMAL", pointGroup(210)},
            {L"LENGTH", computed([](const JdAxObject& o, const JdDbTags&) { return JdAxValue::real(curveLength(o)); })},
            {L"AREA", computed([](const JdAxObject& o, const JdDbTags&) { return JdAxValue::real(curveArea(o)); })},
        }},
        {L"SPLINE", {
            {L"DEGREE", computed([](const JdAxObject&, const JdDbTags& t) { return JdAxValue::integer(jddbtags::integer(t, 71, 3)); })},
            {L"NUMBEROFCONTROLPOINTS", computed([](const JdAxObject&, const JdDbTags& t) { return JdAxValue::integer(jddbtags::integer(t, 73)); })},
            {L"NUMBEROFFITPOINTS", computed([](const JdAxObject&, const JdDbTags& t) { return JdAxValue::integer(jddbtags::integer(t, 74)); })},
            {L"CLOSED", computed([](const JdAxObject&, const JdDbTags& t) { return JdAxValue::boolean(jddbtags::integer(t, 70) & 1); })},
            {L"AREA", computed([](const JdAxObject& o, const JdDbTags&) { return JdAxValue::real(curveArea(o)); })},
        }},
    };
    return tables;
}

// The result is nullptr for entity kinds with no entry; findProperty then falls through to the
// entity and object tables.
const Table* typeTable(const std::wstring& type) {
    auto it = typeTables().find(type);
    return it == typeTables().end() ? nullptr : &it->second;
}

// --- records --------------------------------------------------------------------

const Table& layerTable() {
    static const Table t = {
        {L"NAME", textGroup(2, L"", true)},
        {L"COLOR", {[](const JdAxObject& o, JdAxValue& v) {
                        // On a layer, the sign of group 62 carries on/off, so the color reads as
                        // its magnitude: -5 reads as 5, and a missing group reads as 7.
                        v = JdAxValue::integer(std::labs(jddbtags::integer(tagsOf(o), 62, 7)));
                        return JdAxStatus{};
                    },
                    [](JdAxObject& o, const JdAxValue& v) {
                        int64_t c;
                        // Layer colors must lie in 1 through 255, unlike entities, which also
                        // allow 0 and 256.
                        if (!v.asInt(c) || c < 1 || c > 255) return badValue(L"");
                        // The off state is kept across the write: a layer stored as -5 that is
                        // given color 3 becomes -3 and stays off.
                        const bool off = jddbtags::integer(tagsOf(o), 62, 7) < 0;
                        return modify(o, {JdDbTag::integ(62, off ? -c : c, JdRbSlot::Short)});
                    }}},
        {L"LAYERON", {[](const JdAxObject& o, JdAxValue& v) {
                          // The layer is on when group 62 is zero or positive, and a missing group
                          // counts as 7, which is on.
                          v = JdAxValue::boolean(jddbtags::integer(tagsOf(o), 62, 7) >= 0);
                          return JdAxStatus{};
                      },
                      [](JdAxObject& o, const JdAxValue& v) {
                          bool on;
                          if (!v.asBool(on)) return badValue(L"");
                          // Only the sign changes: 5 set off becomes -5, and set on again becomes
                          // 5.
                          const long c = std::labs(jddbtags::integer(tagsOf(o), 62, 7));
                          return modify(o, {JdDbTag::integ(62, on ? c : -c, JdRbSlot::Short)});
                      }}},
        {L"FREEZE", flagBit(70, 1)},
        {L"LOCK", flagBit(70, 4)},
        {L"LINETYPE", textGroup(6, L"Continuous", true)},
        {L"LINEWEIGHT", intGroup(370, -3)},
        {L"PLOTTABLE", {[](const JdAxObject& o, JdAxValue& v) {
                            // A missing group 290 reads as 1, so the layer is plottable.
                            v = JdAxValue::boolean(jddbtags::integer(tagsOf(o), 290, 1) != 0);
                            return JdAxStatus{};
                        },
                        [](JdAxObject& o, const JdAxValue& v) {
                            bool b;
                            if (!v.asBool(b)) return badValue(L"");
                            // The boolean is written as 1 or 0 in the Short slot.
                            return modify(o, {JdDbTag::integ(290, b ? 1 : 0, JdRbSlot::Short)});
                        }}},
    };
    return t;
}

const Table& recordTable() {
    // This is the fallback for record kinds other than LAYER, LTYPE and STYLE, which offer only
    // NAME.
    static const Table t = {{L"NAME", textGroup(2, L"", true)}};
    return t;
}

const Table& linetypeTable() {
    static const Table t = {{L"NAME", textGroup(2, L"", true)}, {L"DESCRIPTION", textGroup(3)}};
    return t;
}

const Table& styleTable() {
    // WIDTH must be positive, while HEIGHT takes any finite value, including 0.
    static const Table t = {
        {L"NAME", textGroup(2, L"", true)}, {L"HEIGHT", realGroup(40)}, {L"WIDTH", realGroup(41, 1.0, true)},
        {L"FONTFILE", textGroup(3)}, {L"OBLIQUEANGLE", angleGroup(50)},
    };
    return t;
}

// --- collections, blocks, documents, the application ------------------------------------

Property countOf() {
    return readOnly([](const JdAxObject& o, JdAxValue& v) {
        // The count is the size of o.items() at the time of the read.
        v = JdAxValue::integer(static_cast<int64_t>(o.items().size()));
        return JdAxStatus{};
    });
}

Property collectionOf(JdAxKind kind) {
    return readOnly([kind](const JdAxObject& o, JdAxValue& v) {
        // This hands out the collection of `kind` that belongs to the same document as `o`.
        v = JdAxValue::object(JdAxObject::collection(kind, o.doc()));
        return JdAxStatus{};
    });
}

const Table& collectionTable() {
    // tableFor's default branch uses this for every kind it does not name.
    static const Table t = {{L"COUNT", countOf()}};
    return t;
}

const Table& blockTable() {
    static const Table t = {
        {L"COUNT", countOf()},
        {L"NAME", {[](const JdAxObject& o, JdAxValue& v) {
                       // The name is read through textOf on group 2 rather than through a fallback
                       // string.
                       v = JdAxValue::string(jdax::textOf(tagsOf(o), 2));
                       return JdAxStatus{};
                   },
                   [](JdAxObject& o, const JdAxValue& v) {
                       std::wstring s;
                       // Empty names are refused; any other string is written as group 2.
                       if (!v.asString(s) || s.empty()) return badValue(L"");
                       return modify(o, {JdDbTag::str(2, s)});
                   }}},
        {L"ISXREF", computed([](const JdAxObject& o, const JdDbTags&) {
             // Group 70 of the block's begin object is tested for bit 4, so flags 4 or 12 read
             // true. A missing begin object reads false.
             JdDbObjectId begin = o.db()->blockBegin(o.id());
             JdDbObject* b = o.db()->object(begin);
             return JdAxValue::boolean(b && (jddbtags::integer(b->getTags(), 70) & 4));
         })},
        {L"ISLAYOUT", computed([](const JdAxObject& o, const JdDbTags&) {
             // A block is a layout when layoutOfBlock gives it a name or it is the model-space
             // block.
             return JdAxValue::boolean(!o.db()->layoutOfBlock(o.id()).empty() || o.id() == o.db()->modelSpace());
         })},
        {L"ORIGIN", computed([](const JdAxObject& o, const JdDbTags&) {
             // The origin comes from group 10 of the begin object, not the block's own tags, and
             // is the origin when either is missing.
             JdDbObject* b = o.db()->object(o.db()->blockBegin(o.id()));
             const JdDbTags bt = b ? b->getTags() : JdDbTags{};
             const JdDbTag* p = jddbtags::find(bt, 10);
             return p ? JdAxValue::point(p->point[0], p->point[1], p->point[2]) : JdAxValue::point(0, 0, 0);
         })},
    };
    return t;
}

// Renames a paper-space layout: its key in the layouts dictionary and the
// name its own data holds (the group 1 after its AcDbLayout marker) change
// together through the change path, and CTAB follows when it is current.
// Model space keeps its name; a name in use or not valid is refused.
JdAxStatus renameLayout(JdAxObject& o, const JdAxValue& v) {
    // A name is refused if it is empty, longer than 255 characters, rejected by jddbSNValid, or
    // contains any of the listed characters. badValue then carries the rejected name.
    std::wstring name;
    if (!v.asString(name) || name.empty() || name.size() > 255 || !jddbSNValid(name.c_str(), 1) ||
        name.find_first_of(L"<>/\\\":;?*|,=`") != std::wstring::npos)
        return badValue(name);
    JdDbDatabase* db = o.db();
    const std::wstring old = dictionaryKeyOf(o);
    // Both names are compared upper-cased, so renaming model space, or renaming a layout to
    // "model", is refused.
    if (upper(old) == L"MODEL" || upper(name) == L"MODEL") return refused(L"Name");
    // An identical name succeeds without a change. The comparison is case-sensitive, so "Layout1"
    // to "LAYOUT1" goes ahead.
    if (old == name) return JdAxStatus{};
    const JdDbObjectId dict = db->dictionaryEntry(db->namedObjectsDictionary(), L"ACAD_LAYOUT");
    const JdDbObjectId clash = db->dictionaryEntry(dict, name);
    // A missing layouts dictionary, or a key already held by a different object, is refused. A
    // clash with this layout itself is allowed.
    if (dict.isNull() || (!clash.isNull() && clash != o.id())) return badValue(name);
    // The data groups again, the layout's name replaced.
    JdDbTags data;
    // Without a database object, `data` stays empty, so `named` stays false and the rename is
    // refused below.
    if (JdDbObject* d = o.dbObject()) d->appendDataTags(data);
    bool inLayout = false, named = false;
    // Each group 100 switches `inLayout`, and only the first group 1 after the AcDbLayout marker
    // is replaced, which leaves the earlier page-setup name alone.
    for (JdDbTag& t : data) {
        if (t.code == 100) inLayout = t.text == L"AcDbLayout";
        else if (inLayout && t.code == 1 && !named) { t.text = name; named = true; }
    }
    if (!named) return refused(L"Name");
    // The check must happen before the rename, while CTAB still holds the old name, and it applies
    // only to the working database.
    const bool current = upper(varText(L"CTAB")) == upper(old) && db == jddbWorkingDatabase();
    // The dictionary key is renamed first. If the data write then fails, the key is renamed back
    // so the key and the stored name never disagree.
    if (db->dictionaryRename(dict, old, name) != JdNormal) return refused(L"Name");
    if (db->modifyObject(o.id(), data) != JdNormal) {
        db->dictionaryRename(dict, name, old);
        return refused(L"Name");
    }
    // CTAB is updated only after both changes have succeeded.
    if (current) setVarText(L"CTAB", name);
    return JdAxStatus{};
}

// A layout's name is its key in the layouts dictionary (the layout's own
// groups hold a page-setup name under the same group code before it).
const Table& layoutTable() {
    static const Table t = {
        {L"NAME", {[](const JdAxObject& o, JdAxValue& v) {
                       // The name is read from the dictionary key, not from group 1.
                       v = JdAxValue::string(dictionaryKeyOf(o));
                       return JdAxStatus{};
                   },
                   [](JdAxObject& o, const JdAxValue& v) { return renameLayout(o, v); }}},
        {L"TABORDER", readOnly([](const JdAxObject& o, JdAxValue& v) {
             // The tab order is read from group 71 and has no setter.
             v = JdAxValue::integer(jddbtags::integer(tagsOf(o), 71));
             return JdAxStatus{};
         })},
        {L"BLOCK", computed([](const JdAxObject& o, const JdDbTags&) {
             // The block is looked up by the layout's key name through layoutBlock.
             return JdAxValue::object(JdAxObject::ofId(o.doc(), o.db()->layoutBlock(dictionaryKeyOf(o))));
         })},
    };
    return t;
}

const Table& dictionaryTable() {
    static const Table t = {
        {L"COUNT", countOf()},
        {L"NAME", computed([](const JdAxObject& o, const JdDbTags&) { return JdAxValue::string(dictionaryKeyOf(o)); })},
    };
    return t;
}

const Table& groupTable() {
    static const Table t = {
        {L"COUNT", countOf()},
        {L"NAME", computed([](const JdAxObject& o, const JdDbTags&) { return JdAxValue::string(dictionaryKeyOf(o)); })},
        {L"DESCRIPTION", textGroup(300)},
    };
    return t;
}

const Table& documentTable() {
    static const Table t = {
        {L"NAME", readOnly([](const JdAxObject& o, JdAxValue& v) {
             // NAME and FULLNAME come from documentTitle and documentPath, and neither can be
             // written.
             v = JdAxValue::string(documentTitle(o.doc()));
             return JdAxStatus{};
         })},
        {L"FULLNAME", readOnly([](const JdAxObject& o, JdAxValue& v) {
             v = JdAxValue::string(documentPath(o.doc()));
             return JdAxStatus{};
         })},
        {L"PATH", readOnly([](const JdAxObject& o, JdAxValue& v) {
             std::wstring p = documentPath(o.doc());
             // Only '/' is searched, so "/d/plan.dwg" gives "/d" and a path with no '/' gives "".
             const size_t slash = p.find_last_of(L'/');
             v = JdAxValue::string(slash == std::wstring::npos ? std::wstring() : p.substr(0, slash));
             return JdAxStatus{};
         })},
        {L"SAVED", readOnly([](const JdAxObject& o, JdAxValue& v) {
             // The document counts as saved exactly when dbmod() is 0.
             v = JdAxValue::boolean(o.doc()->dbmod() == 0);
             return JdAxStatus{};
         })},
        {L"ACTIVELAYER", {[](const JdAxObject& o, JdAxValue& v) {
                              JdDbDatabase* db = o.doc()->database();
                              // The active layer is the record named by CLAYER in this document's
                              // database.
                              v = JdAxValue::object(JdAxObject::ofId(o.doc(), db->tableRecord(L"LAYER", varText(L"CLAYER"))));
                              return JdAxStatus{};
                          },
                          [](JdAxObject& o, const JdAxValue& v) {
                              JdAxObject* layer = v.asObject();
                              // Only a LAYER object from this document's database is accepted.
                              // Anything else, including a null object, gets
                              // badValue("ActiveLayer").
                              if (!layer || layer->dxfName() != L"LAYER" || layer->db() != o.doc()->database())
                                  return badValue(L"ActiveLayer");
                              // The name is copied from group 2 of the layer into CLAYER, and
                              // setVarText's status is returned.
                              return setVarText(L"CLAYER", jdax::textOf(tagsOf(*layer), 2));
                          }}},
        {L"ACTIVELAYOUT", readOnly([](const JdAxObject& o, JdAxValue& v) {
             JdDbDatabase* db = o.doc()->database();
             std::wstring tab = varText(L"CTAB");
             // An empty CTAB is treated as "Model".
             JdDbObjectId block = db->layoutBlock(tab.empty() ? L"Model" : tab);
             v = JdAxValue::object(layoutObjectOf(o.doc(), block));
             return JdAxStatus{};
         })},
        {L"ACTIVESPACE", readOnly([](const JdAxObject& o, JdAxValue& v) {
             std::wstring tab = varText(L"CTAB");
             // The value is 1 for model space, when CTAB is empty or reads MODEL in any case, and
             // 0 otherwise.
             v = JdAxValue::integer(tab.empty() || upper(tab) == L"MODEL" ? 1 : 0);
             return JdAxStatus{};
         })},
        {L"MODELSPACE", readOnly([](const JdAxObject& o, JdAxValue& v) {
             // MODELSPACE and PAPERSPACE hand back the database's two space blocks as objects.
             v = JdAxValue::object(JdAxObject::ofId(o.doc(), o.doc()->database()->modelSpace()));
             return JdAxStatus{};
         })},
        {L"PAPERSPACE", readOnly([](const JdAxObject& o, JdAxValue& v) {
             v = JdAxValue::object(JdAxObject::ofId(o.doc(), o.doc()->database()->paperSpace()));
             return JdAxStatus{};
         })},
        {L"BLOCKS", collectionOf(JdAxKind::Blocks)},
        {L"LAYERS", collectionOf(JdAxKind::Layers)},
        {L"LINETYPES", collectionOf(JdAxKind::Linetypes)},
        {L"TEXTSTYLES", collectionOf(JdAxKind::TextStyles)},
        {L"DIMSTYLES", collectionOf(JdAxKind::DimStyles)},
        {L"DICTIONARIES", collectionOf(JdAxKind::Dictionaries)},
        {L"GROUPS", collectionOf(JdAxKind::Groups)},
        {L"LAYOUTS", collectionOf(JdAxKind::Layouts)},
        {L"APPLICATION", objectTable().at(L"APPLICATION")},
    };
    return t;
}

const Table& applicationTable() {
    static const Table t = {
        {L"ACTIVEDOCUMENT", readOnly([](const JdAxObject&, JdAxValue& v) {
             JdApDocManager* m = jdDocManager();
             // With no document manager, or no current document, the read is refused rather than
             // returning a null object.
             JdApDocument* d = m ? m->curDocument() : nullptr;
             if (!d) return refused(L"ActiveDocument");
             v = JdAxValue::object(JdAxObject::document(d));
             return JdAxStatus{};
         })},
        {L"DOCUMENTS", readOnly([](const JdAxObject&, JdAxValue& v) {
             v = JdAxValue::object(JdAxObject::documents());
             return JdAxStatus{};
         })},
        {L"NAME", readOnly([](const JdAxObject&, JdAxValue& v) {
             // The name is a fixed string that does not depend on any document.
             v = JdAxValue::string(L"Ravn");
             return JdAxStatus{};
         })},
        {L"VERSION", readOnly([](const JdAxObject&, JdAxValue& v) {
             // VERSION reports the ACADVER variable as text.
             v = JdAxValue::string(varText(L"ACADVER"));
             return JdAxStatus{};
         })},
        {L"APPLICATION", objectTable().at(L"APPLICATION")},
    };
    return t;
}

const Table* tableFor(const JdAxObject& o) {
    // Tables are chosen by kind. Entities go by DXF name and may get none, records fall back to
    // recordTable, and objects get a table only when they are GROUP.
    switch (o.kind()) {
    case JdAxKind::Application: return &applicationTable();
    case JdAxKind::Document: return &documentTable();
    case JdAxKind::Block: return &blockTable();
    case JdAxKind::Layout: return &layoutTable();
    case JdAxKind::Dictionary: return &dictionaryTable();
    case JdAxKind::Entity: return typeTable(o.dxfName());
    case JdAxKind::Record: {
        const std::wstring t = o.dxfName();
        if (t == L"LAYER") return &layerTable();
        if (t == L"LTYPE") return &linetypeTable();
        if (t == L"STYLE") return &styleTable();
        return &recordTable();
    }
    case JdAxKind::Object: return o.dxfName() == L"GROUP" ? &groupTable() : nullptr;
    default: return &collectionTable();   // the collections
    }
}

bool hasDatabaseObject(const JdAxObject& o) {
    // These are the kinds backed by a database object; only they get objectTable in propertyNames
    // and findProperty. The application, documents and collections do not.
    return o.kind() == JdAxKind::Entity || o.kind() == JdAxKind::Record || o.kind() == JdAxKind::Block ||
           o.kind() == JdAxKind::Layout || o.kind() == JdAxKind::Dictionary || o.kind() == JdAxKind::Object;
}

}  // namespace

// Lookup is exact against upper-case keys, and the first hit wins in this order: the kind's table,
// then the entity table, then the object table.
const Property* jdax::findProperty(const JdAxObject& o, const std::wstring& name) {
    if (const Table* t = tableFor(o)) {
        auto it = t->find(name);
        if (it != t->end()) return &it->second;
    }
    if (o.kind() == JdAxKind::Entity) {
        auto it = entityTable().find(name);
        if (it != entityTable().end()) return &it->second;
    }
    // APPLICATION passes for any kind, so a collection resolves it through objectTable even though
    // collectionTable lacks it.
    if (hasDatabaseObject(o) || name == L"APPLICATION") {
        auto it = objectTable().find(name);
        if (it != objectTable().end()) return &it->second;
    }
    return nullptr;
}

std::vector<std::wstring> jdax::propertyNames(const JdAxObject& o) {
    // This gathers the keys of the same tables findProperty searches, though the order of
    // gathering does not matter.
    std::vector<std::wstring> out;
    auto add = [&](const Table& t) {
        for (const auto& [k, p] : t) out.push_back(k);
    };
    if (hasDatabaseObject(o)) add(objectTable());
    if (o.kind() == JdAxKind::Entity) add(entityTable());
    if (const Table* t = tableFor(o)) add(*t);
    // The keys come out of unordered maps, so sorting gives a stable order, and unique drops names
    // shared by two tables.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// This lists every key of every table, including each entity type table, once.
std::vector<std::wstring> jdax::allPropertyNames() {
    std::vector<std::wstring> out;
    auto add = [&](const Table& t) {
        for (const auto& [k, p] : t) out.push_back(k);
    };
    for (const Table* t : {&objectTable(), &entityTable(), &layerTable(), &recordTable(), &linetypeTable(), &styleTable(),
                           &collectionTable(), &blockTable(), &layoutTable(), &dictionaryTable(), &groupTable(),
                           &documentTable(), &applicationTable()})
        add(*t);
    // Type tables repeat names such as NORMAL, CENTER and AREA, which the dedup below reduces to
    // one entry each.
    for (const auto& [type, t] : typeTables()) add(t);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}
