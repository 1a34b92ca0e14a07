// Shared services of the host's commands (see jdcmdsupport.h).
#include "jdcmdsupport.h"

#include "jdeditor.h"

#include "jdedit.h"
#include "jdss.h"
#include "jdutil.h"
#include "jdhost_internal.h"

#include <cmath>
#include <cwctype>

namespace jdhost {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Holds one record filled by jdedGetVar and frees its text buffer when the record's type uses the
// string slot, so each read below releases a string value on every return path. The type starts as
// JdRtNone so that a record the read never filled frees nothing.
struct Record {
    resbuf rb{};
    Record() { rb.restype = JdRtNone; }
    ~Record() {
        if (jdutRbSlot(rb.restype) == JdRbSlot::String) jdutDelBuffer(rb.resval.rstring);
    }
};

// Folds each character with charFold, so names can be compared without regard to case;
// addCurrentProperties uses it to match "BYLAYER" written in any case.
std::wstring fold(const std::wstring& s) {
    std::wstring f;
    for (wchar_t c : s) f += charFold(c);
    return f;
}

}  // namespace

// --- coordinates -----------------------------------------------------------------

JdGePoint3d toWorld(const double user[3]) {
    // Translates from user (code 1) to world (code 0) coordinates; if jdedTrans fails, the point
    // comes back unchanged.
    resbuf from{}, to{};
    from.restype = to.restype = JdRtShort;
    from.resval.rint = 1;
    to.resval.rint = 0;
    double w[3] = {user[0], user[1], user[2]};
    if (jdedTrans(user, &from, &to, 0, w) != JdNormal) return {user[0], user[1], user[2]};
    return {w[0], w[1], w[2]};
}

// The inverse of toWorld; if the translation fails, the world coordinates are copied to `user`
// unchanged.
void toUser(const JdGePoint3d& world, double user[3]) {
    resbuf from{}, to{};
    from.restype = to.restype = JdRtShort;
    from.resval.rint = 0;
    to.resval.rint = 1;
    const double w[3] = {world.x, world.y, world.z};
    if (jdedTrans(w, &from, &to, 0, user) != JdNormal) {
        user[0] = world.x;
        user[1] = world.y;
        user[2] = world.z;
    }
}

void setLastPoint(const JdGePoint3d& world) {
    resbuf rb{};
    rb.restype = JdRtPoint3d;
    // LASTPOINT is written in user coordinates, so the world point is converted first.
    toUser(world, rb.resval.rpoint);
    jdedSetVar(L"LASTPOINT", &rb);
}

void lastPointUser(double user[3]) {
    Record r;
    // Zeroing first means a missing or non-point LASTPOINT yields the origin, and a 2D value
    // leaves z at 0.
    user[0] = user[1] = user[2] = 0.0;
    if (jdedGetVar(L"LASTPOINT", &r.rb) == JdNormal && (r.rb.restype == JdRtPoint3d || r.rb.restype == JdRtPoint2d))
        for (int k = 0; k < (r.rb.restype == JdRtPoint3d ? 3 : 2); ++k) user[k] = r.rb.resval.rpoint[k];
}

double elevation() { return varReal(L"ELEVATION"); }

// A CMDECHO that cannot be read counts as 1, so echo is on by default.
bool cmdEcho() { return varInt(L"CMDECHO", 1) != 0; }

// --- variables -------------------------------------------------------------------

double varReal(const wchar_t* name, double fallback) {
    Record r;
    if (jdedGetVar(name, &r.rb) != JdNormal) return fallback;
    // Real, angle and orientation values are returned as they are, and short and long values are
    // widened; any other type, such as a point or text, yields the fallback.
    switch (r.rb.restype) {
    case JdRtReal: case JdRtAngle: case JdRtOrient: return r.rb.resval.rreal;
    case JdRtShort: return r.rb.resval.rint;
    case JdRtLong: return r.rb.resval.rlong;
    default: return fallback;
    }
}

int varInt(const wchar_t* name, int fallback) {
    Record r;
    if (jdedGetVar(name, &r.rb) != JdNormal) return fallback;
    // Only integer types are accepted; a real-valued variable yields the fallback rather than a
    // truncated number.
    if (r.rb.restype == JdRtShort) return r.rb.resval.rint;
    if (r.rb.restype == JdRtLong) return r.rb.resval.rlong;
    return fallback;
}

std::wstring varText(const wchar_t* name) {
    Record r;
    // Yields an empty string when the variable cannot be read, is not text, or holds a null
    // string, so callers cannot tell these cases from an empty value.
    if (jdedGetVar(name, &r.rb) != JdNormal || r.rb.restype != JdRtString || !r.rb.resval.rstring) return {};
    return r.rb.resval.rstring;
}

namespace {

// A variable's value, kept apart from any record.
struct SavedVar {
    std::wstring name;
    // The record type the value was read with; it selects which of the fields below holds the
    // value and which resbuf field the revert fills.
    int type = JdRtNone;
    double real = 0.0;
    long integer = 0;
    double point[3] = {0, 0, 0};
    std::wstring text;
};

// Notes a variable's present value in the undo log, so that U puts it back
// with the rest of the command's changes.
void noteVariable(const wchar_t* name) {
    JdDbDatabase* db = jddbWorkingDatabase();
    // Nothing is noted when there is no working database or its undo log is not recording, so
    // changes made outside a recorded step are not put back by U.
    if (!db || !db->undoLog().recording()) return;
    Record r;
    if (jdedGetVar(name, &r.rb) != JdNormal) return;
    // The value is copied out of the record because the record frees its string on return; the
    // revert closure shares ownership of the copy, so the copy lives as long as the note does.
    auto saved = std::make_shared<SavedVar>();
    saved->name = name;
    saved->type = r.rb.restype;
    switch (r.rb.restype) {
    case JdRtReal: case JdRtAngle: case JdRtOrient: saved->real = r.rb.resval.rreal; break;
    case JdRtShort: saved->integer = r.rb.resval.rint; break;
    case JdRtLong: saved->integer = r.rb.resval.rlong; break;
    case JdRtPoint2d: case JdRtPoint3d:
        for (int k = 0; k < 3; ++k) saved->point[k] = r.rb.resval.rpoint[k];
        break;
    case JdRtString: saved->text = r.rb.resval.rstring ? r.rb.resval.rstring : L""; break;
    // A variable of any type not listed above is not noted, so U leaves it unchanged.
    default: return;
    }
    JdDbUndoNote note;
    note.kind = JdDbUndoNote::Other;
    note.revert = [saved] {
        resbuf rb{};
        rb.restype = short(saved->type);
        switch (saved->type) {
        case JdRtReal: case JdRtAngle: case JdRtOrient: rb.resval.rreal = saved->real; break;
        case JdRtShort: rb.resval.rint = short(saved->integer); break;
        case JdRtLong: rb.resval.rlong = int32_t(saved->integer); break;
        case JdRtPoint2d: case JdRtPoint3d:
            for (int k = 0; k < 3; ++k) rb.resval.rpoint[k] = saved->point[k];
            break;
        // The text buffer belongs to the saved copy that the closure holds, so the pointer stays
        // valid for the jdedSetVar call.
        default: rb.resval.rstring = const_cast<wchar_t*>(saved->text.c_str()); break;
        }
        jdedSetVar(saved->name.c_str(), &rb);
    };
    db->undoLog().note(std::move(note));
}

}  // namespace

int setVarText(const wchar_t* name, const std::wstring& value) {
    // The note is taken before the write so that it captures the old value; noting after the write
    // would make U restore the new one.
    noteVariable(name);
    resbuf rb{};
    rb.restype = JdRtString;
    rb.resval.rstring = const_cast<wchar_t*>(value.c_str());
    return jdedSetVar(name, &rb);
}

int setVarReal(const wchar_t* name, double value) {
    noteVariable(name);
    resbuf rb{};
    rb.restype = JdRtReal;
    rb.resval.rreal = value;
    return jdedSetVar(name, &rb);
}

int varType(const wchar_t* name) {
    Record r;
    // Yields 0 when the variable cannot be read.
    if (jdedGetVar(name, &r.rb) != JdNormal) return 0;
    return r.rb.restype;
}

int setVarFrom(const wchar_t* name, int type, double number, long integer, const JdGePoint3d& point,
               const std::wstring& text) {
    noteVariable(name);
    resbuf rb{};
    rb.restype = short(type);
    // The type chooses which argument is stored; integers are narrowed to the record's width,
    // points are converted from world to user coordinates, and any other type is written as text.
    switch (type) {
    case JdRtShort: rb.resval.rint = short(integer); break;
    case JdRtLong: rb.resval.rlong = int32_t(integer); break;
    case JdRtReal: case JdRtAngle: case JdRtOrient: rb.resval.rreal = number; break;
    case JdRtPoint2d: case JdRtPoint3d: toUser(point, rb.resval.rpoint); break;
    default: rb.restype = JdRtString; rb.resval.rstring = const_cast<wchar_t*>(text.c_str()); break;
    }
    return jdedSetVar(name, &rb);
}

// --- entities --------------------------------------------------------------------

const JdDbTag* findTag(const JdDbTags& tags, int code) { return jddbtags::find(tags, code); }

void setTag(JdDbTags& tags, const JdDbTag& tag) {
    // Replaces the first tag with the same code, or appends the tag when none has that code, so at
    // most one tag per code is added this way.
    for (JdDbTag& t : tags)
        if (t.code == tag.code) { t = tag; return; }
    tags.push_back(tag);
}

namespace {

// The current properties a new entity takes unless its data names them.
void addCurrentProperties(JdDbTags& tags) {
    // The layer comes from CLAYER, or "0" when CLAYER is empty or cannot be read.
    if (!findTag(tags, 8)) tags.push_back(JdDbTag::str(8, varText(L"CLAYER").empty() ? L"0" : varText(L"CLAYER")));
    // An existing color tag of either kind (62 or 420) means no color is added. Otherwise BYBLOCK
    // becomes 62 = 0, "RGB:r,g,b" becomes a packed 420 (RGB:255,128,0 gives 0xFF8000, which is
    // 16744448), and any other text except BYLAYER is read as a color number; a malformed RGB
    // string adds nothing.
    if (!findTag(tags, 62) && !findTag(tags, 420)) {
        const std::wstring c = varText(L"CECOLOR");
        if (c == L"BYBLOCK") tags.push_back(JdDbTag::integ(62, 0, JdRbSlot::Short));
        else if (c.rfind(L"RGB:", 0) == 0) {
            int r = 0, g = 0, b = 0;
            if (std::swscanf(c.c_str() + 4, L"%d,%d,%d", &r, &g, &b) == 3)
                tags.push_back(JdDbTag::integ(420, (r << 16) | (g << 8) | b, JdRbSlot::Long));
        } else if (!c.empty() && c != L"BYLAYER") {
            tags.push_back(JdDbTag::integ(62, std::wcstol(c.c_str(), nullptr, 10), JdRbSlot::Short));
        }
    }
    if (!findTag(tags, 6)) {
        const std::wstring lt = varText(L"CELTYPE");
        if (!lt.empty() && fold(lt) != L"bylayer") tags.push_back(JdDbTag::str(6, lt));
    }
    if (!findTag(tags, 48)) {
        const double s = varReal(L"CELTSCALE", 1.0);
        // A linetype scale is added only when it differs from 1 and is positive, so zero and
        // negative values are ignored.
        if (s != 1.0 && s > 0) tags.push_back(JdDbTag::dbl(48, s));
    }
    if (!findTag(tags, 370)) {
        const int w = varInt(L"CELWEIGHT", -1);
        if (w != -1) tags.push_back(JdDbTag::integ(370, w, JdRbSlot::Short));
    }
    if (!findTag(tags, 39)) {
        const double t = varReal(L"THICKNESS", 0.0);
        // The type is read from the first tag; the callers reject empty tag lists before this is
        // called.
        const std::wstring& type = tags.front().text;
        if (t != 0.0 && (type == L"LINE" || type == L"CIRCLE" || type == L"ARC" || type == L"POINT" ||
                         type == L"LWPOLYLINE" || type == L"TEXT"))
            tags.push_back(JdDbTag::dbl(39, t));
    }
}

}  // namespace

JdDbObjectId makeEntity(JdDbTags tags) {
    JdDbDatabase* db = jddbWorkingDatabase();
    // A null id means there was no working database, the tag list was empty, or the object could
    // not be made.
    if (!db || tags.empty()) return {};
    addCurrentProperties(tags);
    JdDbObjectId made;
    if (db->makeObject(tags, &made) != JdNormal) return {};
    return made;
}

// Makes the parent, then each sub-entity, then a closing SEQEND, and returns the SEQEND's id.
// Sub-entities and the SEQEND take the parent's layer unless they name their own; `layer` points
// into `parent`, which is not changed after this point, so the pointer stays valid.
JdDbObjectId makeComplex(JdDbTags parent, const std::vector<JdDbTags>& subs) {
    JdDbDatabase* db = jddbWorkingDatabase();
    if (!db || parent.empty()) return {};
    addCurrentProperties(parent);
    const JdDbTag* layer = findTag(parent, 8);
    if (db->makeObject(parent) != JdNormal) return {};
    for (JdDbTags s : subs) {
        if (layer && !findTag(s, 8)) s.push_back(*layer);
        if (db->makeObject(s) != JdNormal) {
            // A failed sub-entity or SEQEND abandons the sequence already begun; a parent that
            // fails returns before any sequence exists.
            db->abandonSequence();
            return {};
        }
    }
    JdDbTags end{JdDbTag::str(0, L"SEQEND")};
    if (layer) end.push_back(*layer);
    JdDbObjectId made;
    if (db->makeObject(end, &made) != JdNormal) {
        db->abandonSequence();
        return {};
    }
    return made;
}

JdDbTags copyableTags(const JdDbObject& o) {
    JdDbTags out;
    const JdDbTags all = o.getTags();
    bool inGroup = false;
    // Drops every 102 group opened by a "{" tag, along with the 102 tags themselves, and drops
    // codes -1, 5, 330 and 360, which identify the object and its links to owners in DXF. What
    // remains can describe a new object.
    for (const JdDbTag& t : all) {
        if (t.code == 102) {
            inGroup = !t.text.empty() && t.text.front() == L'{';
            continue;
        }
        if (inGroup || t.code == -1 || t.code == 5 || t.code == 330 || t.code == 360) continue;
        out.push_back(t);
    }
    return out;
}

JdDbObjectId pickEntity(const JdGePoint3d& world) {
    double user[3];
    toUser(world, user);
    jds_name ss = {0, 0};
    // Selects at the point in user coordinates and takes the first entity of the set. The set is
    // freed whether or not a name was read, and the id is null when nothing was found.
    if (jdedSSGet(nullptr, user, nullptr, nullptr, ss) != JdNormal) return {};
    jds_name e = {0, 0};
    JdDbObjectId id;
    if (jdedSSName(ss, 0, e) == JdNormal) id = JdDbDatabase::idOfName(e);
    jdedSSFree(ss);
    return id;
}

bool onLockedLayer(JdDbObjectId id) {
    const JdDbObject* o = id.isNull() ? nullptr : id.db->object(id);
    if (!o) return false;
    // An entity with no group 8 is treated as being on layer "0".
    std::wstring layer = L"0";
    for (const JdDbTag& t : o->getTags())
        if (t.code == 8) { layer = t.text; break; }
    const JdDbObject* rec = id.db->object(id.db->tableRecord(L"LAYER", layer));
    if (!rec) return false;
    for (const JdDbTag& t : rec->getTags())
        if (t.code == 70) return (t.integer & 4) != 0;
    return false;
}

// --- transforms --------------------------------------------------------------------

JdGePoint3d Xform::vector(const JdGePoint3d& v) const {
    // Reflects about x first (negating y), then turns by `angle` and scales; z is only scaled. For
    // example, v = (1,0) with angle π/2 and scale 2 gives (0,2).
    const double y = mirror ? -v.y : v.y;
    const double c = std::cos(angle), s = std::sin(angle);
    return {scale * (c * v.x - s * y), scale * (s * v.x + c * y), scale * v.z};
}

JdGePoint3d Xform::point(const JdGePoint3d& p) const {
    // Works relative to `base` and lands relative to `to`: with base (1,1), to (5,5), angle 0 and
    // scale 1, the point (2,3) becomes (6,7).
    const JdGePoint3d d = vector({p.x - base.x, p.y - base.y, p.z - base.z});
    return {to.x + d.x, to.y + d.y, to.z + d.z};
}

// A reflection reverses the sense of a direction before the turn is added, which matches how
// vector() treats y.
double Xform::direction(double a) const { return (mirror ? -a : a) + angle; }

Xform Xform::mirrorLine(const JdGePoint3d& a, const JdGePoint3d& b) {
    // Reflecting about a line through `a` at angle t is: turn by -t, reflect
    // about x, turn by t; as "reflect first, then turn": turn by 2t.
    Xform x;
    x.base = a;
    x.to = a;
    x.mirror = true;
    // For a mirror line at 45°, the angle is π/2: the vector (1,0) keeps y = 0 under the
    // reflection, then turns to (0,1), which is its reflection about y = x.
    x.angle = 2.0 * std::atan2(b.y - a.y, b.x - a.x);
    return x;
}

namespace {

JdGePoint3d tagPoint(const JdDbTag& t) { return {t.point[0], t.point[1], t.point[2]}; }
void putPoint(JdDbTag& t, const JdGePoint3d& p) {
    t.point[0] = p.x;
    t.point[1] = p.y;
    t.point[2] = p.z;
}

double normDeg(double d) {
    // std::fmod keeps the sign of its argument, so a negative remainder is moved up into [0, 360);
    // for example, -90 becomes 270.
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360.0;
    return d;
}

double normRad(double r) {
    r = std::fmod(r, 2 * kPi);
    if (r < 0) r += 2 * kPi;
    return r;
}

bool isOneOf(const std::wstring& type, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* n : names)
        if (type == n) return true;
    return false;
}

}  // namespace

bool transformTags(JdDbTags& tags, const Xform& x) {
    // A list with no type tag gives an empty type, which matches none of the special cases below.
    const JdDbTag* typeTag = findTag(tags, 0);
    const std::wstring type = typeTag ? typeTag->text : L"";
    // Planar types other than these are held in world coordinates here; the
    // commands work in the plan (normal 0,0,1), where object and world
    // coordinates agree.
    const bool directionAt11 = isOneOf(type, {L"XLINE", L"RAY", L"MTEXT"});
    const bool vectorAt11 = type == L"ELLIPSE";
    const bool textLike = isOneOf(type, {L"TEXT", L"ATTDEF", L"ATTRIB", L"SHAPE"});
    const double deg = 180.0 / kPi;

    if (type == L"INSERT" && x.mirror) {
        // A reflected block reference: its Y scale changes sign.
        for (JdDbTag& t : tags)
            if (t.code == 42) t.real = -t.real;
        // A block reference with no Y scale has an implicit scale of 1, so the reflected reference
        // gets an explicit -1.
        if (!findTag(tags, 42)) tags.push_back(JdDbTag::dbl(42, -1.0));
    }
    double arcStart = 0, arcEnd = 0;
    bool haveArc = false;
    for (JdDbTag& t : tags) {
        const int c = t.code;
        if (t.slot == JdRbSlot::Point && c >= 10 && c <= 18) {
            // Direction vectors are turned and then brought back to unit length, since scaling
            // would otherwise change their length; a zero vector is kept as it is.
            if ((c == 11 && directionAt11)) {
                JdGePoint3d v = x.vector(tagPoint(t));
                const double l = std::hypot(v.x, v.y, v.z);
                if (l > 0) v = {v.x / l, v.y / l, v.z / l};
                putPoint(t, v);
            } else if (c == 11 && vectorAt11) {
                putPoint(t, x.vector(tagPoint(t)));
            } else if ((c == 12 || c == 13) && type == L"SPLINE") {
                JdGePoint3d v = x.vector(tagPoint(t));
                putPoint(t, v);
            } else {
                // A point the data holds in two coordinates keeps its z.
                JdGePoint3d q = x.point(tagPoint(t));
                if (t.dims == 2) q.z = t.point[2];
                putPoint(t, q);
            }
            continue;
        }
        if (t.slot != JdRbSlot::Real) continue;
        // Lengths that are sizes, such as radii, text heights, widths and block scales, follow the
        // scale factor; angles and bulges are handled below.
        if (c == 40 && isOneOf(type, {L"CIRCLE", L"ARC", L"TEXT", L"ATTDEF", L"ATTRIB", L"MTEXT", L"SHAPE"}))
            t.real *= x.scale;
        else if ((c == 40 || c == 41 || c == 43) && type == L"LWPOLYLINE")
            t.real *= x.scale;
        else if ((c == 40 || c == 41) && type == L"VERTEX")
            t.real *= x.scale;
        else if ((c == 41 || c == 42 || c == 43) && type == L"INSERT")
            t.real *= x.scale;
        else if (c == 42 && (type == L"LWPOLYLINE" || type == L"VERTEX") && x.mirror)
            t.real = -t.real;
        else if (c == 50 && (textLike || type == L"INSERT"))
            t.real = normDeg(x.direction(t.real / deg) * deg);
        else if (c == 50 && type == L"MTEXT")
            t.real = normRad(x.direction(t.real));
        else if (c == 50 && type == L"ARC") { arcStart = t.real; haveArc = true; }
        else if (c == 51 && type == L"ARC") { arcEnd = t.real; haveArc = true; }
    }
    if (haveArc) {
        double s = x.direction(arcStart / deg) * deg, e = x.direction(arcEnd / deg) * deg;
        // For an arc from 0° to 90° reflected about the x axis (angle 0), the directions are 0 and
        // -90; after the swap the arc runs from 270° to 0°, the reflected quarter, still
        // counterclockwise.
        if (x.mirror) std::swap(s, e);
        for (JdDbTag& t : tags) {
            if (t.code == 50) t.real = normDeg(s);
            if (t.code == 51) t.real = normDeg(e);
        }
    }
    if (type == L"ELLIPSE" && x.mirror) {
        // A reflection maps the parameter range [t0, t1] to [-t1, -t0]; when the groups are
        // absent, the range defaults to the full turn 0 to 2π.
        double t0 = 0, t1 = 2 * kPi;
        if (const JdDbTag* a = findTag(tags, 41)) t0 = a->real;
        if (const JdDbTag* b = findTag(tags, 42)) t1 = b->real;
        for (JdDbTag& t : tags) {
            if (t.code == 41) t.real = normRad(-t1);
            if (t.code == 42) t.real = normRad(-t0);
        }
    }
    if (textLike && x.mirror) {
        // Text stays readable: it is placed where the reflection puts it and
        // turned, not written backwards.
        for (JdDbTag& t : tags)
            if (t.code == 50) t.real = normDeg(t.real + 180.0);
    }
    return true;
}

// The main object must be found and modified for the result to be true. Its sub-entities other
// than SEQEND are then transformed too, and a failure on one of them is not reported.
bool transformEntity(JdDbObjectId id, const Xform& x) {
    JdDbObject* o = id.isNull() ? nullptr : id.db->object(id);
    if (!o) return false;
    JdDbTags tags = copyableTags(*o);
    if (!transformTags(tags, x) || id.db->modifyObject(id, tags) != JdNormal) return false;
    for (JdDbObjectId s : id.db->subEntities(id)) {
        JdDbObject* so = id.db->object(s);
        if (!so || so->dxfName() == L"SEQEND") continue;
        JdDbTags st = copyableTags(*so);
        transformTags(st, x);
        id.db->modifyObject(s, st);
    }
    return true;
}

JdDbObjectId copyEntity(JdDbObjectId id, const Xform& x) {
    JdDbObject* o = id.isNull() ? nullptr : id.db->object(id);
    if (!o) return {};
    JdDbTags tags = copyableTags(*o);
    if (!transformTags(tags, x)) return {};
    JdDbDatabase* db = id.db;
    const std::vector<JdDbObjectId> subs = db->subEntities(id);
    JdDbObjectId made;
    // A plain entity is made in one step. An entity with sub-entities is made as a sequence: the
    // parent first, then every sub-entity (SEQEND included), and the id returned is the one made
    // last.
    if (subs.empty()) {
        if (db->makeObject(tags, &made) != JdNormal) return {};
        return made;
    }
    if (db->makeObject(tags) != JdNormal) return {};
    for (JdDbObjectId s : subs) {
        const JdDbObject* so = db->object(s);
        JdDbTags st = copyableTags(*so);
        transformTags(st, x);
        if (db->makeObject(st, &made) != JdNormal) {
            db->abandonSequence();
            return {};
        }
    }
    return made;
}

// One deep clone: the editor reactors hear it begin with an empty map, the
// translation once every copy is made, then its end (abort when nothing
// could be copied); each source's own reactors hear that it was copied.
JdDbIdMapping deepClone(const std::vector<JdDbObjectId>& ids, const Xform& x) {
    JdDbIdMapping map;
    // The target database is the one holding the first id; an empty list returns an empty map and
    // no reactor hears anything.
    JdDbDatabase* to = ids.empty() ? nullptr : ids.front().db;
    if (!to) return map;
    JdEditor* editor = jdEditor();
    // The map is passed by reference, so reactors that keep it see the pairs added later.
    editor->notify([&](JdEditorReactor* r) { r->beginDeepClone(to, map); });
    for (const JdDbObjectId& id : ids) {
        const JdDbObject* o = id.db->object(id);
        if (!o || o->isErased()) continue;   // a reactor may have erased it meanwhile
        const JdDbObjectId made = copyEntity(id, x);
        if (!made.isNull()) map.push_back({id, made});
    }
    if (map.empty()) {
        editor->notify([&](JdEditorReactor* r) { r->abortDeepClone(map); });
        return map;
    }
    editor->notify([&](JdEditorReactor* r) { r->beginDeepCloneXlation(map); });
    // Each source's own database tells that source's reactors that it was copied, before the
    // clone's end is announced.
    for (const JdDbIdPair& p : map) p.key.db->notifyCopied(p.key, p.value);
    editor->notify([&](JdEditorReactor* r) { r->endDeepClone(map); });
    return map;
}

}  // namespace jdhost
