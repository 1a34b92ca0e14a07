// Host commands that place and change entities: INSERT (-INSERT), ERASE,
// MOVE, COPY, ROTATE, SCALE, MIRROR, EXPLODE and CHPROP. Every change goes
// through the database's change path, so U takes each command back whole.
#include "jdcommandgroups.h"

#include "jdcmdprocessor.h"
#include "jdcmdsupport.h"
#include "jdhostmessages.h"

#include "jdedit.h"
#include "jdeditor.h"
#include "jdstring.h"
#include "jdutil.h"

#include <cmath>
#include <filesystem>

namespace {

using jdhost::Msg;
using jdhost::Xform;
// Angles reach this file as radians; kDeg turns them into the degrees that groups 50 and 51 hold,
// for example kPi / 2 * kDeg = 90.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;

// Fetched again on each call, so code that runs after editor reactors can read the drawing that is
// current at that moment.
JdDbDatabase* db() { return jddbWorkingDatabase(); }

JdDbTag pt(int code, const JdGePoint3d& p) { return JdDbTag::pt(code, p.x, p.y, p.z); }

// The fallback is used only when the tag is missing; a tag that is present but empty gives the
// empty string.
std::wstring textOf(const JdDbTags& tags, int code, const wchar_t* fallback = L"") {
    const JdDbTag* t = jdhost::findTag(tags, code);
    return t ? t->text : fallback;
}
double realOf(const JdDbTags& tags, int code, double fallback = 0.0) {
    const JdDbTag* t = jdhost::findTag(tags, code);
    return t ? t->real : fallback;
}
// A missing tag gives the origin. Block base points and attribute positions rely on this as their
// default.
JdGePoint3d pointOf(const JdDbTags& tags, int code) {
    const JdDbTag* t = jdhost::findTag(tags, code);
    return t ? JdGePoint3d{t->point[0], t->point[1], t->point[2]} : JdGePoint3d{};
}

// --- ERASE --------------------------------------------------------------------------

JdCmdTask cmdErase(JdCmdContext& c) {
    // An empty selection erases nothing and still ends normally. Each erase goes to the database
    // that owns the id.
    const JdCmdAnswer s = co_await c.select();
    for (const JdDbObjectId& id : s.selection) id.db->eraseObject(id, true);
    co_return JdNormal;
}

// --- MOVE, COPY ---------------------------------------------------------------------

JdCmdTask cmdMove(JdCmdContext& c) {
    // With nothing selected the command ends before any prompt is shown.
    const JdCmdAnswer s = co_await c.select();
    if (s.selection.empty()) co_return JdNormal;
    // Enter, or the Displacement keyword, takes the else branch. There, base stays at the origin,
    // so the point typed next is the displacement itself.
    JdCmdAnswer a = co_await c.ask(L"\nSpecify base point or [Displacement] <Displacement>: ", kWantPoint | kWantEnter,
                                   kw(L"Displacement"));
    JdGePoint3d base{}, to{};
    if (a.kind == JdCmdAnswer::Point) {
        base = a.point;
        a = co_await c.askFrom(L"\nSpecify second point or <use first point as displacement>: ",
                               kWantPoint | kWantEnter, base);
        // Enter takes the first point as the displacement: to = 2 * base, so to - base = base. For
        // example, base (3,4,0) gives to (6,8,0), a move by (3,4,0).
        to = a.kind == JdCmdAnswer::Point ? a.point : JdGePoint3d{2 * base.x, 2 * base.y, 2 * base.z};
    } else {
        a = co_await c.ask(L"\nSpecify displacement <0,0,0>: ", kWantPoint | kWantEnter);
        // Enter here leaves `to` at the origin, equal to `base`, so nothing moves.
        if (a.kind == JdCmdAnswer::Point) to = a.point;
    }
    // The move is the vector from base to to; no angle or scale is set.
    Xform x;
    x.base = base;
    x.to = to;
    for (const JdDbObjectId& id : s.selection) jdhost::transformEntity(id, x);
    co_return JdNormal;
}

// COPY places the selection repeatedly until Enter or Exit. Each placement's new ids are kept as
// one group, so Undo can take back exactly the last placement.
JdCmdTask cmdCopy(JdCmdContext& c) {
    const JdCmdAnswer s = co_await c.select();
    if (s.selection.empty()) co_return JdNormal;
    const JdCmdAnswer b = co_await c.ask(L"\nSpecify base point: ", kWantPoint);
    std::vector<std::vector<JdDbObjectId>> copies;
    for (;;) {
        const JdCmdAnswer a = co_await c.askFrom(L"\nSpecify second point or [Exit/Undo] <Exit>: ",
                                                 kWantPoint | kWantEnter, b.point, kw(L"Exit", L"Undo"));
        // Enter and Exit both end the loop. Copies already placed stay.
        if (a.kind == JdCmdAnswer::Enter || (a.kind == JdCmdAnswer::Keyword && a.text == L"Exit")) break;
        // Any other keyword is Undo. It erases the clones of the latest placement and forgets that
        // group. When nothing has been placed yet it does nothing and prompts again.
        if (a.kind == JdCmdAnswer::Keyword) {
            if (!copies.empty()) {
                for (const JdDbObjectId& id : copies.back()) id.db->eraseObject(id, true);
                copies.pop_back();
            }
            continue;
        }
        Xform x;
        x.base = b.point;
        x.to = a.point;
        copies.emplace_back();
        // Each pair maps a source to its clone; only the clone (value) is recorded for Undo.
        for (const JdDbIdPair& p : jdhost::deepClone(s.selection, x)) copies.back().push_back(p.value);
    }
    co_return JdNormal;
}

// --- ROTATE, SCALE, MIRROR ----------------------------------------------------------

// Applies a transform to the selection, or to copies of it.
void apply(const std::vector<JdDbObjectId>& sel, const Xform& x, bool copy) {
    // The result of deepClone is not kept; the originals stay where they are.
    if (copy) {
        jdhost::deepClone(sel, x);
        return;
    }
    for (const JdDbObjectId& id : sel) jdhost::transformEntity(id, x);
}

// The Copy keyword only sets a flag and asks again, so Copy can be given before the angle. Any
// answer other than Copy ends the loop.
JdCmdTask cmdRotate(JdCmdContext& c) {
    const JdCmdAnswer s = co_await c.select();
    if (s.selection.empty()) co_return JdNormal;
    const JdGePoint3d base = (co_await c.ask(L"\nSpecify base point: ", kWantPoint)).point;
    bool copy = false;
    double angle = 0;
    for (;;) {
        const JdCmdAnswer a = co_await c.askFrom(L"\nSpecify rotation angle or [Copy/Reference] <0>: ",
                                                 kWantAngle | kWantEnter, base, kw(L"Copy", L"Reference"));
        if (a.kind == JdCmdAnswer::Keyword && a.text == L"Copy") { copy = true; continue; }
        if (a.kind == JdCmdAnswer::Keyword) {
            // Reference gives the turn as new minus reference. For example, a reference of 30
            // degrees and a new angle of 90 turn the selection by 60 degrees.
            const double from = (co_await c.askFrom(L"\nSpecify the reference angle <0>: ", kWantAngle | kWantEnter, base)).number;
            const double to = (co_await c.askFrom(L"\nSpecify the new angle: ", kWantAngle, base)).number;
            angle = to - from;
        } else {
            // Enter means a zero turn, which still runs the transform.
            angle = a.kind == JdCmdAnswer::Enter ? 0 : a.number;
        }
        break;
    }
    Xform x;
    // base and to are the same point, so the transform pivots on base and does not move it.
    x.base = x.to = base;
    x.angle = angle;
    apply(s.selection, x, copy);
    co_return JdNormal;
}

// SCALE asks again until the factor is positive, except in a script, where the first bad value
// ends the command with an error.
JdCmdTask cmdScale(JdCmdContext& c) {
    const JdCmdAnswer s = co_await c.select();
    if (s.selection.empty()) co_return JdNormal;
    const JdGePoint3d base = (co_await c.ask(L"\nSpecify base point: ", kWantPoint)).point;
    bool copy = false;
    double factor = 1;
    for (;;) {
        const JdCmdAnswer a = co_await c.askFrom(L"\nSpecify scale factor or [Copy/Reference]: ",
                                                 kWantDistance | kWantReal, base, kw(L"Copy", L"Reference"));
        if (a.kind == JdCmdAnswer::Keyword && a.text == L"Copy") { copy = true; continue; }
        if (a.kind == JdCmdAnswer::Keyword) {
            const double from = (co_await c.askFrom(L"\nSpecify reference length <1>: ", kWantDistance | kWantEnter, base)).number;
            const double to = (co_await c.askFrom(L"\nSpecify new length: ", kWantDistance, base)).number;
            // A reference length of zero or less gives factor 0, which the check below rejects.
            // For example, reference 2 and new length 5 give 2.5.
            factor = from > 0 ? to / from : 0;
        } else {
            factor = a.number;
        }
        // Zero and negative factors are both refused.
        if (factor > 0) break;
        jdutPrintf(jdhost::message(Msg::ValueMustBePositive));
        if (c.scripted()) co_return JdError;
    }
    Xform x;
    x.base = x.to = base;
    x.scale = factor;
    apply(s.selection, x, copy);
    co_return JdNormal;
}

// MIRROR reflects about the line through two points. It copies unless the user answers Yes to
// erase the source objects.
JdCmdTask cmdMirror(JdCmdContext& c) {
    const JdCmdAnswer s = co_await c.select();
    if (s.selection.empty()) co_return JdNormal;
    const JdGePoint3d a = (co_await c.ask(L"\nSpecify first point of mirror line: ", kWantPoint)).point;
    JdGePoint3d b;
    for (;;) {
        b = (co_await c.askFrom(L"\nSpecify second point of mirror line: ", kWantPoint, a)).point;
        // Only x and y are compared. Two points that differ only in z are the same point in plan
        // and are refused.
        if (b.x != a.x || b.y != a.y) break;
        jdutPrintf(jdhost::message(Msg::InvalidPoint));
        if (c.scripted()) co_return JdError;
    }
    const JdCmdAnswer e = co_await c.ask(L"\nErase source objects? [Yes/No] <No>: ", kWantEnter, kw(L"Yes", L"No"));
    // Anything but the Yes keyword, Enter included, keeps the source objects.
    const bool erase = e.kind == JdCmdAnswer::Keyword && e.text == L"Yes";
    // Erasing the source is done by mirroring the originals in place rather than by cloning and
    // then erasing.
    apply(s.selection, Xform::mirrorLine(a, b), !erase);
    co_return JdNormal;
}

// --- INSERT -------------------------------------------------------------------------

// The transform of a block reference: block base point to insertion point,
// scaled (by |sx|; the signs of sx and sy reflect) and turned.
Xform insertXform(const JdGePoint3d& blockBase, const JdGePoint3d& at, double sx, double sy, double rotation) {
    // For example, sx = -1 and sy = -1 give mirror false and angle rotation + pi. A half turn
    // negates both axes, as the two negative factors do.
    Xform x;
    x.base = blockBase;
    x.to = at;
    x.scale = std::fabs(sx);
    // Mirror is set when exactly one of sx and sy is negative. A negative sx adds a half turn to
    // the angle, so the two together reflect across the x axis.
    x.mirror = (sx < 0) != (sy < 0);
    x.angle = rotation + (sx < 0 ? kPi : 0.0);
    return x;
}

// Defines block `name` from the model space of a drawing file, as INSERT
// does for a name that is no block of the drawing but names a file (found
// on the support path, ".dxf" added when it has no extension). The
// records its entities use come along when the drawing lacks them. The
// insertion of the file's drawing is told to the editor reactors:
// beginInsert, otherInsert with every object made (file's id -> new id),
// then endInsert, or abortInsert when the definition could not be made.
bool defineBlockFromFile(const std::wstring& typed, std::wstring& name) {
    std::filesystem::path file(typed);
    // For example, "door" becomes "door.dxf". A name that already has an extension is used as
    // typed.
    if (!file.has_extension()) file += L".dxf";
    wchar_t found[4096];
    // When the file is not found or cannot be read, the function returns false before any reactor
    // hears of it. This keeps beginInsert always paired with endInsert or abortInsert.
    if (jdedFindFile(file.wstring().c_str(), found, 4096) != JdNormal) return false;
    JdDbDatabase source;
    if (source.readDwgFile(found) != JdNormal) return false;
    // The block takes the file's stem, so "parts/door.dxf" defines "door". The caller's name
    // changes even when the definition later fails.
    name = file.stem().wstring();
    JdDbDatabase* d = db();
    JdEditor* editor = jdEditor();
    editor->notify([&](JdEditorReactor* r) { r->beginInsert(d, name.c_str(), &source); });
    d = db();   // a reactor may have switched drawings
    JdDbIdMapping map;
    // Records a file-id to new-id pair only when the object was made and both ids are real. The
    // table records copied below are entered this way.
    auto make = [&](JdDbObjectId from, const JdDbTags& tags) {
        JdDbObjectId made;
        const int status = d->makeObject(tags, &made);
        if (status == JdNormal && !from.isNull() && !made.isNull()) map.push_back({from, made});
        return status;
    };
    // Written as a lambda that is called at once, so early returns lead to a single place that
    // sends abortInsert.
    const bool defined = [&] {
        // A block with the stem's name already exists (for example "door.dxf" typed while "door"
        // is defined). Nothing is copied, and the reactors get an empty map.
        if (!d->tableRecord(L"BLOCK_RECORD", name).isNull()) return true;
        // Linetypes, layers and styles from the file are copied only where the drawing has no
        // record of that name. Existing records keep their own settings.
        for (const wchar_t* table : {L"LTYPE", L"LAYER", L"STYLE"})
            for (const JdDbObjectId& id : source.tableRecords(table)) {
                JdDbTags t = jdhost::copyableTags(*source.object(id));
                const JdDbTag* n = jdhost::findTag(t, 2);
                if (n && d->tableRecord(table, n->text).isNull()) make(id, t);
            }
        // BLOCK opens a sequence that ENDBLK closes. The definition's base point is the origin.
        if (d->makeObject({JdDbTag::str(0, L"BLOCK"), JdDbTag::str(2, name), JdDbTag::pt(10, 0, 0, 0),
                           JdDbTag::integ(70, 0, JdRbSlot::Short)}) != JdNormal)
            return false;
        // The definition's entities get their ids when it is complete; they
        // are paired with their sources in order then.
        std::vector<JdDbObjectId> sources;
        for (const JdDbObjectId& id : source.blockEntities(source.modelSpace())) {
            // References to the file's own blocks are left out: only its
            // model-space geometry becomes the definition.
            if (source.object(id)->dxfName() == L"INSERT") continue;
            // An entity that fails to be made is skipped and not recorded. This keeps `sources` in
            // step with what the definition actually receives.
            if (d->makeObject(jdhost::copyableTags(*source.object(id))) != JdNormal) continue;
            sources.push_back(id);
            // Sub-entities follow their parent inside the open sequence. Their results are not
            // checked.
            for (const JdDbObjectId& s : source.subEntities(id)) d->makeObject(jdhost::copyableTags(*source.object(s)));
        }
        // A completed sequence answers JdKeyword. Any other answer discards the half-built
        // definition.
        if (d->makeObject({JdDbTag::str(0, L"ENDBLK")}) != JdKeyword) {
            d->abandonSequence();
            return false;
        }
        const std::vector<JdDbObjectId> made = d->blockEntities(d->tableRecord(L"BLOCK_RECORD", name));
        // Pairs by position and stops at the shorter list. Sub-entities are paired the same way
        // under each parent.
        for (size_t i = 0; i < sources.size() && i < made.size(); ++i) {
            map.push_back({sources[i], made[i]});
            const std::vector<JdDbObjectId> from = source.subEntities(sources[i]), to = d->subEntities(made[i]);
            for (size_t k = 0; k < from.size() && k < to.size(); ++k) map.push_back({from[k], to[k]});
        }
        return true;
    }();
    if (!defined) {
        // abortInsert takes the place of otherInsert and endInsert.
        editor->notify([&](JdEditorReactor* r) { r->abortInsert(d); });
        return false;
    }
    // otherInsert must come before endInsert, while the map and the source drawing are still
    // alive.
    editor->notify([&](JdEditorReactor* r) { r->otherInsert(d, map, &source); });
    editor->notify([&](JdEditorReactor* r) { r->endInsert(d); });
    return true;
}

JdCmdTask cmdInsert(JdCmdContext& c) {
    // The database is taken once, before any prompt.
    JdDbDatabase* d = db();
    std::wstring name;
    for (;;) {
        const JdCmdAnswer a = co_await c.ask(L"\nEnter block name: ", kWantText);
        name = a.text;
        const JdDbObjectId rec = d->tableRecord(L"BLOCK_RECORD", name);
        // Model and paper space are block records but cannot be inserted, so those names fall
        // through to the error message.
        if (!rec.isNull() && rec != d->modelSpace() && rec != d->paperSpace()) break;
        // A file is tried only when no record of that name exists. On success, name becomes the
        // file's stem.
        if (rec.isNull() && defineBlockFromFile(a.text, name)) break;
        // After a failed file lookup the name shown may already be the file's stem.
        jdutPrintf(jdhost::message(Msg::BlockNotFound), name.c_str());
        if (c.scripted()) co_return JdError;
    }
    // Looked up again because name may have changed to the stem of a file just defined.
    const JdDbObjectId rec = d->tableRecord(L"BLOCK_RECORD", name);
    JdGePoint3d base{};
    if (const JdDbObject* begin = d->object(d->blockBegin(rec))) base = pointOf(begin->getTags(), 10);
    const JdGePoint3d at = (co_await c.ask(L"\nSpecify insertion point: ", kWantPoint)).point;
    JdCmdAnswer a = co_await c.askFrom(L"\nEnter X scale factor <1>: ", kWantReal | kWantEnter, at);
    // Enter gives a scale of 1; Enter for Y repeats X, so the default scaling is uniform.
    const double sx = a.kind == JdCmdAnswer::Enter ? 1.0 : a.number;
    a = co_await c.askFrom(L"\nEnter Y scale factor <use X scale factor>: ", kWantReal | kWantEnter, at);
    const double sy = a.kind == JdCmdAnswer::Enter ? sx : a.number;
    // A zero factor ends the command with an error, even when interactive. The user is not asked
    // again.
    if (sx == 0 || sy == 0) {
        jdutPrintf(jdhost::message(Msg::ValueMustBeNonZero));
        co_return JdError;
    }
    a = co_await c.askFrom(L"\nSpecify rotation angle <0>: ", kWantAngle | kWantEnter, at);
    // The rotation is treated as radians: it is multiplied by kDeg for group 50 and added to kPi
    // in insertXform.
    const double rotation = a.kind == JdCmdAnswer::Enter ? 0.0 : a.number;

    // Attributes: one value per attribute definition that is not constant.
    std::vector<JdDbTags> attribs;
    // ATTREQ at zero turns attribute prompts off, and each attribute then takes its definition's
    // default.
    const bool ask = jdhost::varInt(L"ATTREQ", 1) != 0;
    const Xform x = insertXform(base, at, sx, sy, rotation);
    for (const JdDbObjectId& e : d->blockEntities(rec)) {
        const JdDbObject* o = d->object(e);
        if (!o || o->dxfName() != L"ATTDEF") continue;
        const JdDbTags def = o->getTags();
        const JdDbTag* flags = jdhost::findTag(def, 70);
        // Flag bit 2 marks a constant attribute. It gets no ATTRIB; the text comes from the
        // definition.
        if (flags && (flags->integer & 2)) continue;   // constant: shown from the definition
        std::wstring value = textOf(def, 1);
        if (ask) {
            // The prompt is the definition's prompt text, or its tag when that is empty.
            std::wstring prompt = textOf(def, 3);
            if (prompt.empty()) prompt = textOf(def, 2);
            const std::wstring shown = L"\n" + prompt + L" <" + value + L">: ";
            // kWantBlanks lets a value contain spaces. Enter keeps the default shown in angle
            // brackets.
            const JdCmdAnswer v = co_await c.ask(shown.c_str(), kWantText | kWantBlanks | kWantEnter);
            if (v.kind == JdCmdAnswer::Text) value = v.text;
        }
        // The position goes through the insertion transform, and the height is scaled by |sy|. The
        // angle is the definition's plus the insertion's, in degrees: 30 plus a 90-degree
        // insertion gives 120. fmod keeps the sign, so -90 stays -90.
        JdDbTags att{JdDbTag::str(0, L"ATTRIB"), JdDbTag::str(8, textOf(def, 8, L"0")),
                     pt(10, x.point(pointOf(def, 10))), JdDbTag::dbl(40, realOf(def, 40, 1.0) * std::fabs(sy)),
                     JdDbTag::str(1, value), JdDbTag::str(2, textOf(def, 2)),
                     JdDbTag::integ(70, flags ? flags->integer : 0, JdRbSlot::Short),
                     JdDbTag::dbl(50, std::fmod(realOf(def, 50) + rotation * kDeg, 360.0))};
        if (const JdDbTag* st = jdhost::findTag(def, 7)) att.push_back(*st);
        // The alignment point is copied, transformed, only when horizontal justification is not
        // zero.
        if (const JdDbTag* h = jdhost::findTag(def, 72); h && h->integer) {
            att.push_back(*h);
            att.push_back(pt(11, x.point(pointOf(def, 11))));
        }
        if (const JdDbTag* v = jdhost::findTag(def, 74); v && v->integer) att.push_back(JdDbTag::integ(74, v->integer, JdRbSlot::Short));
        attribs.push_back(std::move(att));
    }
    // The z scale (43) copies sx.
    JdDbTags ins{JdDbTag::str(0, L"INSERT"), JdDbTag::str(2, name), pt(10, at), JdDbTag::dbl(41, sx),
                 JdDbTag::dbl(42, sy), JdDbTag::dbl(43, sx), JdDbTag::dbl(50, rotation * kDeg)};
    JdDbObjectId made;
    if (attribs.empty()) {
        made = jdhost::makeEntity(std::move(ins));
    } else {
        // Group 66 marks that attributes follow. makeComplex then writes the insert with its
        // ATTRIBs.
        ins.push_back(JdDbTag::integ(66, 1, JdRbSlot::Short));
        made = jdhost::makeComplex(std::move(ins), attribs);
    }
    // Only a null id from the maker counts as failure.
    co_return made.isNull() ? JdError : JdNormal;
}

// --- EXPLODE ------------------------------------------------------------------------

// A line or arc of a polyline segment with a bulge; its id joins `pieces`.
void segmentEntity(JdDbDatabase* d, const JdGePoint3d& a, const JdGePoint3d& b, double bulge, const JdDbTags& props,
                   std::vector<JdDbObjectId>& pieces) {
    JdDbTags t;
    // A bulge this close to zero is a straight segment.
    if (std::fabs(bulge) < 1e-12) {
        t = {JdDbTag::str(0, L"LINE"), pt(10, a), pt(11, b)};
    } else {
        // The bulge is tan(theta/4). For example, bulge 1 gives theta = pi, a half circle; with a
        // chord of 2, r = 1 and h = 0, so the centre is the chord's midpoint.
        const double theta = 4 * std::atan(bulge);   // signed included angle
        const double chord = std::hypot(b.x - a.x, b.y - a.y);
        const double r = chord / (2 * std::sin(std::fabs(theta) / 2));
        const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        // For |theta| above pi, cos(theta/2) is negative, so the centre moves to the other side of
        // the chord for arcs longer than a half circle.
        const double h = r * std::cos(theta / 2);   // centre distance from the chord, signed by direction
        const double ux = (b.x - a.x) / chord, uy = (b.y - a.y) / chord;
        // The centre lies left of a->b for a counter-clockwise arc.
        const double sgn = theta > 0 ? 1.0 : -1.0;
        // The centre is the midpoint moved h along the left normal (-uy, ux). It takes its z from
        // the start vertex.
        const JdGePoint3d centre{mx - sgn * uy * h, my + sgn * ux * h, a.z};
        double s = std::atan2(a.y - centre.y, a.x - centre.x), e = std::atan2(b.y - centre.y, b.x - centre.x);
        // Arcs run counter-clockwise from start to end angle, so a clockwise segment swaps its
        // ends.
        if (theta < 0) std::swap(s, e);
        // Normalises to [0, 360); for example, -pi/2 becomes 270.
        auto deg = [](double v) { double d = std::fmod(v * kDeg, 360.0); return d < 0 ? d + 360 : d; };
        t = {JdDbTag::str(0, L"ARC"), pt(10, centre), JdDbTag::dbl(40, std::fabs(r)), JdDbTag::dbl(50, deg(s)),
             JdDbTag::dbl(51, deg(e))};
    }
    for (const JdDbTag& p : props) t.push_back(p);
    JdDbObjectId made;
    // A piece that cannot be made is left out silently.
    if (d->makeObject(t, &made) == JdNormal && !made.isNull()) pieces.push_back(made);
}

// The layout the entity lies in ("Model" for model space), so that its
// pieces go there whatever space is current; empty for a block definition.
std::wstring layoutOf(JdDbDatabase* d, const JdDbObject& o) {
    // Model space is recognised directly. Any other owner is asked for its layout, which is empty
    // for a block definition; explodeEntity refuses entities in that case.
    if (o.ownerId() == d->modelSpace()) return L"Model";
    return d->layoutOfBlock(o.ownerId());
}

// The properties an exploded piece keeps from its whole.
JdDbTags commonProps(const JdDbTags& tags) {
    JdDbTags out;
    // Layer 8, colour 62, linetype 6, linetype scale 48, lineweight 370, true colour 420 and the
    // paper-space flag 67.
    for (const JdDbTag& t : tags)
        if (t.code == 8 || t.code == 62 || t.code == 6 || t.code == 48 || t.code == 370 || t.code == 420 || t.code == 67)
            out.push_back(t);
    return out;
}

bool explodePolyline(JdDbObjectId id, const std::wstring& layout, std::vector<JdDbObjectId>& pieces) {
    JdDbDatabase* d = id.db;
    const JdDbObject* o = d->object(id);
    const JdDbTags tags = o->getTags();
    JdDbTags props = commonProps(tags);
    // Group 410 places every piece in the whole's layout.
    props.push_back(JdDbTag::str(410, layout));
    std::vector<std::pair<JdGePoint3d, double>> v;   // vertex and bulge
    // Bit 1 of group 70 marks a closed polyline; a missing group means open.
    const bool closed = (jdhost::findTag(tags, 70) ? jdhost::findTag(tags, 70)->integer : 0) & 1;
    if (o->dxfName() == L"LWPOLYLINE") {
        // Every lightweight vertex takes the single elevation (38) as its z.
        const double z = realOf(tags, 38);
        for (const JdDbTag& t : tags) {
            // A bulge (42) belongs to the vertex read just before it. A bulge before any vertex is
            // ignored.
            if (t.code == 10) v.push_back({{t.point[0], t.point[1], z}, 0.0});
            else if (t.code == 42 && !v.empty()) v.back().second = t.real;
        }
    } else {
        // A heavy polyline's vertices are its VERTEX sub-entities; other sub-entities are passed
        // over.
        for (const JdDbObjectId& s : d->subEntities(id)) {
            const JdDbObject* so = d->object(s);
            if (!so || so->dxfName() != L"VERTEX") continue;
            const JdDbTags st = so->getTags();
            v.push_back({pointOf(st, 10), realOf(st, 42)});
        }
    }
    // With fewer than two vertices nothing is made and the polyline is not erased.
    if (v.size() < 2) return false;
    // Segment i takes the bulge stored on its start vertex.
    for (size_t i = 0; i + 1 < v.size(); ++i) segmentEntity(d, v[i].first, v[i + 1].first, v[i].second, props, pieces);
    // The closing segment runs from the last vertex back to the first, with the last vertex's
    // bulge.
    if (closed) segmentEntity(d, v.back().first, v.front().first, v.back().second, props, pieces);
    return true;
}

bool explodeInsert(JdDbObjectId id, const std::wstring& layout, std::vector<JdDbObjectId>& pieces) {
    JdDbDatabase* d = id.db;
    const JdDbTags tags = d->object(id)->getTags();
    // Missing scale groups count as 1.
    const double sx = realOf(tags, 41, 1.0), sy = realOf(tags, 42, 1.0), sz = realOf(tags, 43, 1.0);
    // Only uniformly scaled references break into the same kinds of
    // entities (a circle scaled unevenly would be an ellipse).
    if (std::fabs(std::fabs(sx) - std::fabs(sy)) > 1e-9 * std::fabs(sx) || std::fabs(std::fabs(sx) - std::fabs(sz)) > 1e-9 * std::fabs(sx))
        return false;
    // A reference to a block name with no record is refused.
    const JdDbObjectId rec = d->tableRecord(L"BLOCK_RECORD", textOf(tags, 2));
    if (rec.isNull()) return false;
    JdGePoint3d base{};
    if (const JdDbObject* begin = d->object(d->blockBegin(rec))) base = pointOf(begin->getTags(), 10);
    // Group 50 holds degrees; dividing by kDeg gives the radians that insertXform expects.
    const Xform x = insertXform(base, pointOf(tags, 10), sx, sy, realOf(tags, 50) / kDeg);
    const std::wstring layer = textOf(tags, 8, L"0");
    const JdDbTag* colour = jdhost::findTag(tags, 62);
    const std::wstring space = jdhost::findTag(tags, 67) && jdhost::findTag(tags, 67)->integer ? L"1" : L"0";
    for (const JdDbObjectId& e : d->blockEntities(rec)) {
        const JdDbObject* o = d->object(e);
        // Attribute definitions are skipped, so they give no pieces.
        if (!o || o->dxfName() == L"ATTDEF") continue;
        JdDbTags t = jdhost::copyableTags(*o);
        jdhost::transformTags(t, x);
        // Pieces on layer 0 take the reference's layer; BYBLOCK colours its colour.
        if (textOf(t, 8, L"0") == L"0") jdhost::setTag(t, JdDbTag::str(8, layer));
        // Colour 0 (BYBLOCK) takes the reference's colour, or 256 (BYLAYER) when the reference has
        // none. A piece with no colour group stays without one.
        if (const JdDbTag* c = jdhost::findTag(t, 62); c && c->integer == 0)
            jdhost::setTag(t, JdDbTag::integ(62, colour ? colour->integer : 256, JdRbSlot::Short));
        jdhost::setTag(t, JdDbTag::integ(67, space == L"1" ? 1 : 0, JdRbSlot::Short));
        jdhost::setTag(t, JdDbTag::str(410, layout));
        // The source's sub-entities are read before the new piece opens its own sequence.
        const std::vector<JdDbObjectId> subs = d->subEntities(e);
        JdDbObjectId made;
        // A piece that fails is skipped along with its sub-entities.
        if (d->makeObject(t, &made) != JdNormal) continue;
        if (!made.isNull()) pieces.push_back(made);
        for (const JdDbObjectId& s : subs) {
            JdDbTags st = jdhost::copyableTags(*d->object(s));
            jdhost::transformTags(st, x);
            // A failed sub-entity abandons the sequence that its parent opened, and the rest of
            // that parent's sub-entities are dropped.
            if (d->makeObject(st) != JdNormal) { d->abandonSequence(); break; }
        }
    }
    // Returns true even when no piece could be made.
    return true;
}

JdCmdTask cmdExplode(JdCmdContext& c) {
    const JdCmdAnswer s = co_await c.select();
    int refused = 0;
    for (const JdDbObjectId& id : s.selection)
        if (!jdhost::explodeEntity(id, true, nullptr)) ++refused;
    if (refused) jdutPrintf(jdhost::message(Msg::CannotExplode), refused);
    co_return JdNormal;
}

// --- CHPROP -------------------------------------------------------------------------

// A colour as typed: a number 0-256, BYLAYER, BYBLOCK or a colour name.
bool colourIndex(const std::wstring& text, int& index) {
    // Index numbers for the names: 256 is BYLAYER and 0 is BYBLOCK.
    static const struct { const wchar_t* name; int index; } kNames[] = {
        {L"BYLAYER", 256}, {L"BYBLOCK", 0}, {L"RED", 1}, {L"YELLOW", 2}, {L"GREEN", 3},
        {L"CYAN", 4}, {L"BLUE", 5}, {L"MAGENTA", 6}, {L"WHITE", 7}};
    // A leading underscore is dropped and the rest is upper-cased, so "_red" matches RED and gives
    // 1.
    JdString up(text.c_str() + (text.rfind(L'_', 0) == 0 ? 1 : 0));
    up.makeUpper();
    for (const auto& n : kNames)
        if (up.str() == n.name) { index = n.index; return true; }
    wchar_t* end = nullptr;
    // Numbers are read from the text as typed. Empty text, trailing characters such as "5x", and
    // values outside 0-256 are refused.
    const long v = std::wcstol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 0 || v > 256) return false;
    index = int(v);
    return true;
}

JdCmdTask cmdChprop(JdCmdContext& c) {
    const JdCmdAnswer s = co_await c.select();
    if (s.selection.empty()) co_return JdNormal;
    JdDbDatabase* d = db();
    for (;;) {
        // Only the keywords or Enter are accepted. Enter ends the command; each other answer
        // changes one property and then asks again.
        const JdCmdAnswer a = co_await c.ask(L"\nEnter property to change [Color/LAyer/LType/ltScale/LWeight/Thickness]: ",
                                             kWantEnter, kw(L"Color", L"LAyer", L"LType", L"ltScale", L"LWeight", L"Thickness"));
        if (a.kind == JdCmdAnswer::Enter) break;
        JdDbTag change;
        if (a.text == L"Color") {
            const JdCmdAnswer v = co_await c.ask(L"\nEnter new color <BYLAYER>: ", kWantText | kWantEnter);
            // Enter gives 256, which is BYLAYER.
            int index = 256;
            if (v.kind == JdCmdAnswer::Text && !colourIndex(v.text, index)) {
                jdutPrintf(jdhost::message(Msg::InvalidValue));
                if (c.scripted()) co_return JdError;
                // A bad value returns to the property prompt; the selection is unchanged.
                continue;
            }
            change = JdDbTag::integ(62, index, JdRbSlot::Short);
        } else if (a.text == L"LAyer") {
            const JdCmdAnswer v = co_await c.ask(L"\nEnter new layer name: ", kWantText | kWantEnter);
            // Enter on a layer name changes nothing and returns to the property prompt.
            if (v.kind == JdCmdAnswer::Enter) continue;
            if (d->tableRecord(L"LAYER", v.text).isNull()) {
                jdutPrintf(jdhost::message(Msg::LayerNotFound), v.text.c_str());
                if (c.scripted()) co_return JdError;
                continue;
            }
            change = JdDbTag::str(8, v.text);
        } else if (a.text == L"LType") {
            const JdCmdAnswer v = co_await c.ask(L"\nEnter new linetype name <ByLayer>: ", kWantText | kWantEnter);
            // The name, the ByLayer default included, must be found as a linetype record.
            const std::wstring name = v.kind == JdCmdAnswer::Enter ? L"ByLayer" : v.text;
            if (d->tableRecord(L"LTYPE", name).isNull()) {
                jdutPrintf(jdhost::message(Msg::LinetypeNotFound), name.c_str());
                if (c.scripted()) co_return JdError;
                continue;
            }
            change = JdDbTag::str(6, name);
        } else if (a.text == L"ltScale" || a.text == L"Thickness") {
            const bool scale = a.text == L"ltScale";
            const JdCmdAnswer v = co_await c.ask(scale ? L"\nSpecify new linetype scale: " : L"\nSpecify new thickness: ",
                                                 kWantDistance | kWantReal);
            // !(x > 0) refuses zero and negative values. Thickness takes any value.
            if (scale && !(v.number > 0)) {
                jdutPrintf(jdhost::message(Msg::ValueMustBePositive));
                if (c.scripted()) co_return JdError;
                continue;
            }
            change = JdDbTag::dbl(scale ? 48 : 39, v.number);
        } else {
            const JdCmdAnswer v = co_await c.ask(L"\nEnter new lineweight [BYLAYER/BYBLOCK/Default or millimetres]: ",
                                                 kWantReal, kw(L"BYLAYER", L"BYBLOCK", L"Default"));
            int w;
            // BYLAYER, BYBLOCK and Default map to -1, -2 and -3. Millimetres are stored in
            // hundredths, so 0.25 becomes 25; the range check allows up to 2.11 mm.
            if (v.kind == JdCmdAnswer::Keyword) w = v.text == L"BYLAYER" ? -1 : v.text == L"BYBLOCK" ? -2 : -3;
            else w = int(std::lround(v.number * 100));
            if (w < -3 || w > 211) {
                jdutPrintf(jdhost::message(Msg::InvalidValue));
                if (c.scripted()) co_return JdError;
                continue;
            }
            change = JdDbTag::integ(370, w, JdRbSlot::Short);
        }
        // Every selected entity gets the change, one modify each, so several properties can be
        // changed in one run.
        for (const JdDbObjectId& id : s.selection) {
            if (change.code == 62) {
                // A colour index replaces any true colour.
                JdDbTags t = jdhost::copyableTags(*id.db->object(id));
                JdDbTags out;
                for (const JdDbTag& g : t)
                    if (g.code != 420 && g.code != 430) out.push_back(g);
                jdhost::setTag(out, change);
                id.db->modifyObject(id, out);
            } else {
                // Only the changed tag is passed for the other properties.
                id.db->modifyObject(id, {change});
            }
        }
    }
    co_return JdNormal;
}

// INSERT and -INSERT run the same command. A null name ends the table.
const JdHostCommand kEditCommands[] = {
    {L"INSERT", nullptr, cmdInsert},
    {L"-INSERT", nullptr, cmdInsert},
    {L"ERASE", nullptr, cmdErase},
    {L"MOVE", nullptr, cmdMove},
    {L"COPY", nullptr, cmdCopy},
    {L"ROTATE", nullptr, cmdRotate},
    {L"SCALE", nullptr, cmdScale},
    {L"MIRROR", nullptr, cmdMirror},
    {L"EXPLODE", nullptr, cmdExplode},
    {L"CHPROP", nullptr, cmdChprop},
    {nullptr, nullptr},
};

}  // namespace

const JdHostCommand* jdhost::editCommands() { return kEditCommands; }

// Returns false when the id has no database, no object, or an erased object.
bool jdhost::explodeEntity(JdDbObjectId id, bool eraseWhole, std::vector<JdDbObjectId>* pieces) {
    JdDbDatabase* d = id.db;
    const JdDbObject* o = d ? d->object(id) : nullptr;
    if (!o || o->isErased()) return false;
    const std::wstring layout = layoutOf(d, *o);
    // Entities inside a block definition have no layout and are refused.
    if (layout.empty()) return false;
    const std::wstring type = o->dxfName();
    std::vector<JdDbObjectId> made;
    bool done = false;
    // Only block references and both kinds of polyline explode; any other type gives false.
    if (type == L"INSERT") done = explodeInsert(id, layout, made);
    else if (type == L"LWPOLYLINE" || type == L"POLYLINE") done = explodePolyline(id, layout, made);
    if (!done) return false;
    // The whole is erased only after its pieces exist. If erasing fails the result is false and
    // `pieces` is left untouched.
    if (eraseWhole && d->eraseObject(id, true) != JdNormal) return false;
    // The caller's list is optional and is filled only on success.
    if (pieces) *pieces = std::move(made);
    return true;
}
