// The object model over a drawing: property reads and writes per object
// kind checked against the entity's own groups (what ENTGET shows), writes
// going through the change path (undo takes them back), identity, the
// collections, methods that add and edit entities, and the error cases.
#include "jdapdoc.h"
#include "jdaxmodel.h"
#include "jddb.h"
#include "jddbdatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Angles go to the object model in radians, while the entity groups store degrees, so kPi / 2
// written as a rotation is checked as 90 in the rows below.
constexpr double kPi = 3.14159265358979323846;

// Each test gets a new document with its database and a model-space object; TearDown clears ms
// before destroying the document, so the fixture holds no reference into a destroyed document.
class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override {
        doc = jdDocManager()->createDocument(L"Model1.dwg");
        db = doc->database();
        ms = JdAxObject::ofId(doc, db->modelSpace());
    }
    void TearDown() override {
        ms = JdAxRef();
        jdDocManager()->destroyDocument(doc);
    }
    // Invokes an Add method on model space; a failing call is reported with the method name, but
    // the test goes on, and the result is a null reference unless the call returned an Object, in
    // which case it is the first object.
    JdAxRef add(const std::wstring& method, std::vector<JdAxValue> args) {
        JdAxValue r;
        JdAxStatus s = ms->invoke(method, args, r);
        EXPECT_TRUE(s.ok()) << std::string(method.begin(), method.end());
        return r.kind == JdAxValue::Object ? r.objs[0] : JdAxRef();
    }
    // Reads the raw groups of the database object behind a model object, the view that written
    // properties are checked against.
    JdDbTags tags(const JdAxRef& o) { return db->object(o->id())->getTags(); }
    JdApDocument* doc = nullptr;
    JdDbDatabase* db = nullptr;
    JdAxRef ms;
};

// Builds a point value; z defaults to 0, so two-argument calls give points in the XY plane.
JdAxValue pt(double x, double y, double z = 0) { return JdAxValue::point(x, y, z); }

// One row of the write-and-check table; groupValue is compared only for non-string groups, and for
// a point only its x is compared.
struct PropCase {
    const char* prop;
    JdAxValue written;
    int group;            // the group that holds it (0: not checked)
    double groupValue;    // as stored (degrees for angles)
};

TEST_F(ObjectModel, EntityPropertiesReadAndWriteTheirGroups) {
    // The line (0,0)-(3,4) gives Length 5, the arc of radius 1 from 0 to pi/2 ends at (0,1), and
    // the circle of radius 2 has area 4 pi.
    JdAxRef line = add(L"AddLine", {pt(0, 0), pt(3, 4)});
    JdAxRef circle = add(L"AddCircle", {pt(1, 1), JdAxValue::real(2)});
    JdAxRef arc = add(L"AddArc", {pt(0, 0), JdAxValue::real(1), JdAxValue::real(0), JdAxValue::real(kPi / 2)});
    JdAxRef text = add(L"AddText", {JdAxValue::string(L"hi"), pt(5, 5), JdAxValue::real(2.5)});
    ASSERT_TRUE(line && circle && arc && text);

    JdAxValue v;
    ASSERT_TRUE(line->getProperty(L"Length", v).ok());
    EXPECT_DOUBLE_EQ(v.r, 5);
    ASSERT_TRUE(arc->getProperty(L"EndPoint", v).ok());
    // Near rather than equal, because cos(pi/2) is not exactly 0 in floating point.
    EXPECT_NEAR(v.reals[0], 0, 1e-12);
    EXPECT_NEAR(v.reals[1], 1, 1e-12);
    ASSERT_TRUE(circle->getProperty(L"area", v).ok());   // names ignore case
    EXPECT_NEAR(v.r, 4 * kPi, 1e-12);

    struct Row {
        JdAxRef obj;
        PropCase c;
    };
    // Makes the layer WALLS first, so the Layer row writes an existing layer name; a missing one
    // is refused further down.
    db->makeObject({JdDbTag::str(0, L"LAYER"), JdDbTag::str(2, L"WALLS"), JdDbTag::integ(70, 0, JdRbSlot::Short),
                    JdDbTag::integ(62, 1, JdRbSlot::Short)});
    const Row rows[] = {
        {line, {"Layer", JdAxValue::string(L"WALLS"), 8, 0}},
        {line, {"Color", JdAxValue::integer(3), 62, 3}},
        {line, {"Lineweight", JdAxValue::integer(50), 370, 50}},
        {line, {"StartPoint", pt(1, 2, 3), 10, 1}},
        {circle, {"Radius", JdAxValue::real(4.5), 40, 4.5}},
        {circle, {"Center", pt(7, 8), 10, 7}},
        {arc, {"StartAngle", JdAxValue::real(kPi), 50, 180}},
        {text, {"Height", JdAxValue::integer(3), 40, 3}},   // an integer where a real is wanted
        {text, {"Rotation", JdAxValue::real(kPi / 2), 50, 90}},
        {text, {"TextString", JdAxValue::string(L"changed"), 1, 0}},
    };
    // Each row writes a property, finds the group that holds it, compares the stored value, and
    // then reads the property back.
    for (const Row& r : rows) {
        const std::wstring name(r.c.prop, r.c.prop + strlen(r.c.prop));
        ASSERT_TRUE(r.obj->putProperty(name, r.c.written).ok()) << r.c.prop;
        const JdDbTags t = tags(r.obj);
        // Takes the first group with that code, so StartPoint and Center are checked through the x
        // of group 10 (1 and 7).
        const JdDbTag* g = jddbtags::find(t, r.c.group);
        ASSERT_TRUE(g) << r.c.prop;
        if (g->slot == JdRbSlot::String) EXPECT_EQ(g->text, r.c.written.s) << r.c.prop;
        else if (g->slot == JdRbSlot::Point) EXPECT_DOUBLE_EQ(g->point[0], r.c.groupValue) << r.c.prop;
        else EXPECT_NEAR(jddbtags::real(t, r.c.group), r.c.groupValue, 1e-9) << r.c.prop;
        // And it reads back as written.
        JdAxValue back;
        ASSERT_TRUE(r.obj->getProperty(name, back).ok()) << r.c.prop;
        // Only real results are compared; Height, written as integer 3, is turned into 3.0 by
        // asReal, while strings, points and integers skip this check.
        if (back.kind == JdAxValue::Real) {
            double w;
            ASSERT_TRUE(r.c.written.asReal(w));
            EXPECT_NEAR(back.r, w, 1e-12) << r.c.prop;
        }
    }

    // Bad values are refused and change nothing.
    EXPECT_EQ(circle->putProperty(L"Radius", JdAxValue::real(-1)).code, 0x1100);
    EXPECT_EQ(line->putProperty(L"Layer", JdAxValue::string(L"NO SUCH")).code, 0x1100);
    EXPECT_EQ(line->putProperty(L"Color", JdAxValue::string(L"red")).code, 0x1100);
    EXPECT_EQ(line->putProperty(L"Length", JdAxValue::real(1)).code, 0x1100);   // read-only
    EXPECT_EQ(line->getProperty(L"NoSuchThing", v).code, 0x1100);
    // Radius is still 4.5 from its row, so the refused negative write left the circle unchanged.
    ASSERT_TRUE(circle->getProperty(L"Radius", v).ok());
    EXPECT_DOUBLE_EQ(v.r, 4.5);
}

// The name must equal the last group 100 in the entity's tags; the loop overwrites last on each
// marker, so the final one wins.
TEST_F(ObjectModel, ObjectNameIsTheSubclassMarker) {
    JdAxRef line = add(L"AddLine", {pt(0, 0), pt(1, 0)});
    JdAxValue v;
    ASSERT_TRUE(line->getProperty(L"ObjectName", v).ok());
    std::wstring last;
    for (const JdDbTag& t : tags(line))
        if (t.code == 100) last = t.text;
    EXPECT_EQ(v.s, last);
    EXPECT_FALSE(v.s.empty());
}

TEST_F(ObjectModel, LayersAndIdentity) {
    JdAxRef docObj = JdAxObject::document(doc);
    JdAxValue layers;
    ASSERT_TRUE(docObj->getProperty(L"Layers", layers).ok());
    JdAxValue n0;
    ASSERT_TRUE(layers.asObject()->getProperty(L"Count", n0).ok());
    JdAxValue made, again;
    // Added as "Doors" and fetched as "DOORS", so the collection's name lookup ignores case.
    ASSERT_TRUE(layers.asObject()->invoke(L"Add", {JdAxValue::string(L"Doors")}, made).ok());
    ASSERT_TRUE(layers.asObject()->invoke(L"Item", {JdAxValue::string(L"DOORS")}, again).ok());
    EXPECT_TRUE(made.asObject()->sameObject(again.asObject()));   // two handles, one layer
    JdAxValue n1;
    layers.asObject()->getProperty(L"Count", n1);
    EXPECT_EQ(n1.i, n0.i + 1);

    JdAxObject* layer = made.asObject();
    // Turning the layer off is kept as a negative colour, so Color 5 written afterwards is stored
    // as -5, and Lock sets bit 4 of group 70.
    ASSERT_TRUE(layer->putProperty(L"LayerOn", JdAxValue::boolean(false)).ok());
    ASSERT_TRUE(layer->putProperty(L"Color", JdAxValue::integer(5)).ok());
    ASSERT_TRUE(layer->putProperty(L"Lock", JdAxValue::boolean(true)).ok());
    const JdDbTags t = db->object(layer->id())->getTags();
    EXPECT_EQ(jddbtags::integer(t, 62), -5);   // off: a negative colour
    // Masking tests only the lock bit, since other flag bits may also be set.
    EXPECT_EQ(jddbtags::integer(t, 70) & 4, 4);
    JdAxValue on;
    layer->getProperty(L"LayerOn", on);
    EXPECT_FALSE(on.b);

    // Every member of the collection, in the table's order.
    std::vector<JdAxRef> all = layers.asObject()->items();
    // items() returns as many entries as Count, and the newest layer is last in the table's order.
    ASSERT_EQ(int64_t(all.size()), n1.i);
    EXPECT_TRUE(all.back()->sameObject(layer));
    JdAxValue bad;
    EXPECT_EQ(layers.asObject()->invoke(L"Item", {JdAxValue::integer(999)}, bad).code, 0x1100);
}

TEST_F(ObjectModel, EditingMethodsAndErasedObjects) {
    JdAxRef line = add(L"AddLine", {pt(0, 0), pt(1, 0)});
    JdAxValue r;
    // Move shifts the line to (10,0)-(11,0); a quarter turn about (10,0) then takes the end (11,0)
    // to (10,1).
    ASSERT_TRUE(line->invoke(L"Move", {pt(0, 0), pt(10, 0)}, r).ok());
    ASSERT_TRUE(line->invoke(L"Rotate", {pt(10, 0), JdAxValue::real(kPi / 2)}, r).ok());
    JdAxValue end;
    line->getProperty(L"EndPoint", end);
    EXPECT_NEAR(end.reals[0], 10, 1e-12);
    EXPECT_NEAR(end.reals[1], 1, 1e-12);
    JdAxValue copy;
    ASSERT_TRUE(line->invoke(L"Copy", {}, copy).ok());
    EXPECT_FALSE(copy.asObject()->sameObject(line.get()));
    std::vector<JdAxValue> outs;
    // GetBoundingBox fills two out values, passed in as empty values; the second has y 1, the top
    // of the rotated line's span from 0 to 1.
    ASSERT_TRUE(line->invoke(L"GetBoundingBox", {JdAxValue(), JdAxValue()}, r, &outs).ok());
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_NEAR(outs[1].reals[1], 1, 1e-12);

    // The open polyline through (0,0), (4,0) and (4,3) is 4 + 3 = 7 long; closing it adds the
    // 5-long segment back to the start, giving 12.
    JdAxRef poly = add(L"AddLightWeightPolyline", {JdAxValue::coords({0, 0, 4, 0, 4, 3})});
    JdAxValue len;
    ASSERT_TRUE(poly->getProperty(L"Length", len).ok());
    EXPECT_NEAR(len.r, 7, 1e-12);
    ASSERT_TRUE(poly->putProperty(L"Closed", JdAxValue::boolean(true)).ok());
    poly->getProperty(L"Length", len);
    EXPECT_NEAR(len.r, 12, 1e-12);

    // The model-space collection holds what was added.
    EXPECT_EQ(ms->items().size(), 3u);
    // Delete runs inside one command, so undo(1) takes back exactly that step.
    db->undoLog().beginCommand();
    ASSERT_TRUE(line->invoke(L"Delete", {}, r).ok());
    db->undoLog().endCommand();
    // The erased reference stays usable as a value, but property reads and methods on it are
    // refused.
    EXPECT_TRUE(line->erased());
    JdAxValue v;
    EXPECT_EQ(line->getProperty(L"Layer", v).code, 0x1100);
    EXPECT_EQ(line->invoke(L"Move", {pt(0, 0), pt(1, 1)}, r).code, 0x1100);
    // Model space held the line, its copy and the polyline, and now holds two.
    EXPECT_EQ(ms->items().size(), 2u);
    // Undo of the step that erased it brings it back.
    db->undoLog().undo(1);
    EXPECT_FALSE(line->erased());
}

// A reference into a destroyed document reports erased, refuses reads and lists no items.
TEST_F(ObjectModel, ClosedDocumentIsNotTouched) {
    JdApDocument* other = jdDocManager()->createDocument(L"Model2.dwg");
    JdAxRef otherMs = JdAxObject::ofId(other, other->database()->modelSpace());
    jdDocManager()->destroyDocument(other);
    EXPECT_TRUE(otherMs->erased());
    JdAxValue v;
    EXPECT_EQ(otherMs->getProperty(L"Count", v).code, 0x1100);
    EXPECT_TRUE(otherMs->items().empty());
    // Makes the fixture's document current again after the second document was created and
    // destroyed.
    jdDocManager()->setCurDocument(doc);
}

}  // namespace
