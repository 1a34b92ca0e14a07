// Host commands over the drawing's tables: -LAYER (new, make, set, on, off,
// freeze, thaw, lock, unlock, colour, linetype; names may be lists and wild
// cards), -LINETYPE (load the definitions the host knows, set the current
// linetype) and PURGE (unreferenced layers, linetypes, text styles and
// blocks).
#include "jdcommandgroups.h"

#include "jdcmdprocessor.h"
#include "jdcmdsupport.h"
#include "jdhostmessages.h"

#include "jdstring.h"
#include "jdutil.h"

#include <unordered_set>

namespace {

using jdhost::Msg;

// Each call fetches the working database afresh; the commands below keep the pointer they get at
// their start for the whole of their run.
JdDbDatabase* db() { return jddbWorkingDatabase(); }

// Upper-cases through JdString, so names and wild-card patterns compare without regard to case; it
// is used on both sides of every comparison and for the keys of the reference sets.
std::wstring fold(const std::wstring& s) {
    JdString f(s.c_str());
    f.makeUpper();
    return f.str();
}

// The names of a comma-separated list.
std::vector<std::wstring> splitNames(const std::wstring& text) {
    // Splits on commas and trims only spaces, not tabs, and drops empty items. For example, " A,
    // ,B " gives {"A","B"}, and an empty text gives an empty list.
    std::vector<std::wstring> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(L',', start);
        // With no comma left, npos as the length takes the rest of the text as the last item.
        std::wstring part = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        while (!part.empty() && part.front() == L' ') part.erase(0, 1);
        while (!part.empty() && part.back() == L' ') part.pop_back();
        if (!part.empty()) out.push_back(part);
        if (comma == std::wstring::npos) return out;
        start = comma + 1;
    }
}

// Any one of these characters makes an item a pattern, so a plain name containing '.' is matched
// by wild card rather than looked up directly.
bool hasWildcards(const std::wstring& s) { return s.find_first_of(L"*?#@.~[]`") != std::wstring::npos; }

// Reads the record's group-2 tag, giving an empty string when there is none. The id must name an
// existing object, because the object is dereferenced without a check.
std::wstring recordName(JdDbObjectId id) {
    const JdDbObject* o = id.db->object(id);
    const JdDbTags t = o->getTags();
    const JdDbTag* n = jdhost::findTag(t, 2);
    return n ? n->text : std::wstring();
}

// The records of a table whose names match the list (each item a name or a
// wild-card pattern, matched without regard to case).
std::vector<JdDbObjectId> matching(const wchar_t* table, const std::wstring& list) {
    std::vector<JdDbObjectId> out;
    JdDbDatabase* d = db();
    for (const std::wstring& item : splitNames(list)) {
        // A plain name is looked up directly in the table. A missing name adds nothing and prints
        // nothing, so the caller sees it only as an empty or shorter result.
        if (!hasWildcards(item)) {
            const JdDbObjectId id = d->tableRecord(table, item);
            if (!id.isNull()) out.push_back(id);
            continue;
        }
        // The pattern is folded once, and each record name is folded for each comparison, so both
        // sides are upper case when jdutWcMatch returns JdNormal for a match. An item given twice,
        // or matched by two items such as "A,A*", puts the same id in the result twice.
        const std::wstring pattern = fold(item);
        for (const JdDbObjectId& id : d->tableRecords(table)) {
            if (jdutWcMatch(fold(recordName(id)).c_str(), pattern.c_str()) == JdNormal) out.push_back(id);
        }
    }
    return out;
}

// Returns the integer of the first tag with this code, or the fallback when the record has none;
// for example, a layer with no code 70 reads as flags 0.
int64_t recordInt(JdDbObjectId id, int code, int64_t fallback) {
    const JdDbTags t = id.db->object(id)->getTags();
    const JdDbTag* n = jdhost::findTag(t, code);
    return n ? n->integer : fallback;
}

// Compares the layer's stored name with CLAYER, both folded, so "walls" and "WALLS" count as the
// same layer.
bool isCurrentLayer(JdDbObjectId id) { return fold(recordName(id)) == fold(jdhost::varText(L"CLAYER")); }

// Makes a layer with flags 0 (neither frozen nor locked), colour 7 and linetype Continuous. If
// makeObject fails it returns a null id, which the callers test with isNull.
JdDbObjectId newLayer(const std::wstring& name) {
    JdDbTags t{JdDbTag::str(0, L"LAYER"), JdDbTag::str(2, name), JdDbTag::integ(70, 0, JdRbSlot::Short),
               JdDbTag::integ(62, 7, JdRbSlot::Short), JdDbTag::str(6, L"Continuous")};
    JdDbObjectId made;
    if (db()->makeObject(t, &made) != JdNormal) return {};
    return made;
}

// --- -LAYER -------------------------------------------------------------------------

JdCmdTask cmdLayer(JdCmdContext& c) {
    // Keeps offering the option menu until a bare Enter, so one run can apply several options;
    // every option ends with continue and comes back to the menu.
    JdDbDatabase* d = db();
    for (;;) {
        const JdCmdAnswer a = co_await c.ask(
            L"\nEnter an option [Make/Set/New/ON/OFF/Color/Ltype/Freeze/Thaw/LOck/Unlock]: ", kWantEnter,
            kw(L"Make", L"Set", L"New", L"ON", L"OFF", L"Color", L"Ltype", L"Freeze", L"Thaw", L"LOck", L"Unlock"));
        if (a.kind == JdCmdAnswer::Enter) co_return JdNormal;
        const std::wstring k = a.text;
        if (k == L"Make" || k == L"Set") {
            // Make and Set share this path. Make creates the layer when no layer of that name
            // exists, and an existing name simply becomes current; Set only accepts an existing
            // layer.
            const JdCmdAnswer n = co_await c.ask(k == L"Make" ? L"\nEnter name for new layer (becomes the current layer): "
                                                              : L"\nEnter layer name to make current: ",
                                                 kWantText | kWantEnter);
            if (n.kind == JdCmdAnswer::Enter) continue;
            JdDbObjectId id = d->tableRecord(L"LAYER", n.text);
            if (id.isNull() && k == L"Make") id = newLayer(n.text);
            if (id.isNull()) {
                // For Make the InvalidValue text has no %s, so the name passed along is not shown.
                jdutPrintf(jdhost::message(k == L"Make" ? Msg::InvalidValue : Msg::LayerNotFound), n.text.c_str());
                // In a script an error ends the whole command with JdError, while typed input gets
                // the menu again; the same rule recurs in every branch below.
                if (c.scripted()) co_return JdError;
                continue;
            }
            // Bit 1 of code 70 marks a frozen layer, and a frozen layer cannot become current. A
            // layer just made by newLayer has flags 0 and so always passes.
            if (recordInt(id, 70, 0) & 1) {
                jdutPrintf(jdhost::message(Msg::CannotSetFrozen), recordName(id).c_str());
                if (c.scripted()) co_return JdError;
                continue;
            }
            // Stores the record's own spelling of the name rather than the typed text, so CLAYER
            // keeps the case the layer was created with.
            jdhost::setVarText(L"CLAYER", recordName(id));
            continue;
        }
        if (k == L"New") {
            // Names that already exist are skipped without a message. A failed creation reports
            // the error and, when typed, goes on with the rest of the list.
            const JdCmdAnswer n = co_await c.ask(L"\nEnter name list for new layer(s): ", kWantText | kWantBlanks | kWantEnter);
            for (const std::wstring& name : splitNames(n.text)) {
                if (!d->tableRecord(L"LAYER", name).isNull()) continue;
                if (newLayer(name).isNull()) {
                    jdutPrintf(jdhost::message(Msg::InvalidValue));
                    if (c.scripted()) co_return JdError;
                }
            }
            continue;
        }
        // The options that change layers named by a list.
        int colour = 7;
        std::wstring linetype;
        if (k == L"Color") {
            const JdCmdAnswer v = co_await c.ask(L"\nEnter color name or number (1-255): ", kWantInteger | kWantText);
            // A name's position plus one is its colour number: RED is 1 and WHITE is 7. Leading
            // underscores are stripped before comparing, so "_red" gives 1.
            static const wchar_t* const kNames[] = {L"RED", L"YELLOW", L"GREEN", L"CYAN", L"BLUE", L"MAGENTA", L"WHITE"};
            colour = 0;
            std::wstring word = fold(v.text);
            while (!word.empty() && word.front() == L'_') word.erase(0, 1);
            // An integer answer is taken as it stands. An unknown word leaves colour at 0, and 0,
            // 256 and negative numbers are all rejected by the range test below.
            if (v.kind == JdCmdAnswer::Integer) colour = int(v.integer);
            else
                for (int i = 0; i < 7; ++i)
                    if (word == kNames[i]) colour = i + 1;
            if (colour < 1 || colour > 255) {
                jdutPrintf(jdhost::message(Msg::InvalidValue));
                if (c.scripted()) co_return JdError;
                continue;
            }
        } else if (k == L"Ltype") {
            const JdCmdAnswer v = co_await c.ask(L"\nEnter a loaded linetype name: ", kWantText);
            // The linetype must already be in the table (see -LINETYPE Load). The record's stored
            // name, not the typed text, is what gets written to the layers.
            if (d->tableRecord(L"LTYPE", v.text).isNull()) {
                jdutPrintf(jdhost::message(Msg::LinetypeNotFound), v.text.c_str());
                if (c.scripted()) co_return JdError;
                continue;
            }
            linetype = recordName(d->tableRecord(L"LTYPE", v.text));
        }
        JdString prompt;
        // The prompt names the chosen option and offers the current layer as the default.
        prompt.format(L"\nEnter name list of layer(s) to %s <%s>: ", k.c_str(), jdhost::varText(L"CLAYER").c_str());
        const JdCmdAnswer names = co_await c.ask(prompt.c_str(), kWantText | kWantBlanks | kWantEnter);
        // A bare Enter means the current layer. An empty match reports LayerNotFound and returns
        // to the menu without ending a script.
        const std::wstring list = names.kind == JdCmdAnswer::Enter ? jdhost::varText(L"CLAYER") : names.text;
        const std::vector<JdDbObjectId> layers = matching(L"LAYER", list);
        if (layers.empty()) {
            jdutPrintf(jdhost::message(Msg::LayerNotFound), list.c_str());
            continue;
        }
        for (const JdDbObjectId& id : layers) {
            // Flags and colour are read separately for each layer, so each change keeps the other
            // bits and the other sign of that layer.
            const int64_t flags = recordInt(id, 70, 0);
            const int64_t shown = recordInt(id, 62, 7);
            JdDbTags change;
            if (k == L"ON" || k == L"OFF") {
                // A negative colour means the layer is off. ON and OFF keep the magnitude and set
                // the sign: colour 3 turned OFF becomes -3, and -3 turned ON becomes 3. Turning
                // off the current layer only warns and is still applied.
                const int64_t v = shown < 0 ? -shown : shown;
                change.push_back(JdDbTag::integ(62, k == L"ON" ? v : -v, JdRbSlot::Short));
                if (k == L"OFF" && isCurrentLayer(id)) jdutPrintf(jdhost::message(Msg::CurrentLayerOff));
            } else if (k == L"Freeze" || k == L"Thaw") {
                // Freezing the current layer is refused for that layer alone; the other layers in
                // the list are still changed.
                if (k == L"Freeze" && isCurrentLayer(id)) {
                    jdutPrintf(jdhost::message(Msg::CannotFreezeCurrent));
                    continue;
                }
                // Freeze sets bit 1 and Thaw clears it, leaving the other bits alone; for example,
                // flags 5 (frozen and locked) thawed give 4.
                change.push_back(JdDbTag::integ(70, k == L"Freeze" ? (flags | 1) : (flags & ~int64_t(1)), JdRbSlot::Short));
            } else if (k == L"LOck" || k == L"Unlock") {
                change.push_back(JdDbTag::integ(70, k == L"LOck" ? (flags | 4) : (flags & ~int64_t(4)), JdRbSlot::Short));
            } else if (k == L"Color") {
                // A new colour keeps the on/off sign: a layer off at -3 that is given colour 5
                // becomes -5.
                change.push_back(JdDbTag::integ(62, shown < 0 ? -colour : colour, JdRbSlot::Short));
            } else if (k == L"Ltype") {
                change.push_back(JdDbTag::str(6, linetype));
            }
            // Only the changed tag is passed, so every other property of the record stays as it
            // was.
            id.db->modifyObject(id, change);
        }
    }
}

// --- -LINETYPE ----------------------------------------------------------------------

// The linetypes the host can load without a definition file: the usual
// drafting conventions (long dash, hidden, centre and phantom lines and the
// dotted forms), as dash lengths in drawing units at linetype scale 1
// (positive: a dash, negative: a gap, zero: a dot).
struct LinetypeDef {
    const wchar_t* name;
    const wchar_t* description;
    std::initializer_list<double> pattern;
};
// Each pattern lists its dash lengths in order. Names are upper case so that they compare with the
// folded patterns typed at Load.
const LinetypeDef kLinetypes[] = {
    {L"DASHED", L"Dashed __ __ __ __ __ __ __ __ __ __ __ __ __ _", {0.5, -0.25}},
    {L"DASHED2", L"Dashed (.5x) _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _", {0.25, -0.125}},
    {L"HIDDEN", L"Hidden __ __ __ __ __ __ __ __ __ __ __ __ __ __", {0.25, -0.125}},
    {L"HIDDEN2", L"Hidden (.5x) _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _", {0.125, -0.0625}},
    {L"CENTER", L"Center ____ _ ____ _ ____ _ ____ _ ____ _ ____", {1.25, -0.25, 0.25, -0.25}},
    {L"CENTER2", L"Center (.5x) ___ _ ___ _ ___ _ ___ _ ___ _ ___", {0.75, -0.125, 0.125, -0.125}},
    {L"PHANTOM", L"Phantom ______  __  __  ______  __  __  ______", {1.25, -0.25, 0.25, -0.25, 0.25, -0.25}},
    {L"DOT", L"Dot . . . . . . . . . . . . . . . . . . . . . . . .", {0.0, -0.25}},
    {L"DASHDOT", L"Dash dot __ . __ . __ . __ . __ . __ . __ . __", {0.5, -0.25, 0.0, -0.25}},
    {L"BORDER", L"Border __ __ . __ __ . __ __ . __ __ . __ __ .", {0.5, -0.25, 0.5, -0.25, 0.0, -0.25}},
    {L"DIVIDE", L"Divide ____ . . ____ . . ____ . . ____ . . ____", {0.5, -0.25, 0.0, -0.25, 0.0, -0.25}},
};

// Loads one known definition; false when the host knows none of that name.
bool loadLinetype(const LinetypeDef& def) {
    JdDbDatabase* d = db();
    double total = 0;
    // The pattern length is the sum of the absolute dash lengths; for CENTER that is
    // 1.25+0.25+0.25+0.25 = 2.0.
    for (double v : def.pattern) total += v < 0 ? -v : v;
    // Code 73 holds the number of dashes, and each dash is followed by a 74 of 0 in the loop
    // below.
    JdDbTags t{JdDbTag::str(0, L"LTYPE"), JdDbTag::str(2, def.name), JdDbTag::integ(70, 0, JdRbSlot::Short),
               JdDbTag::str(3, def.description), JdDbTag::integ(72, 65, JdRbSlot::Short),
               JdDbTag::integ(73, long(def.pattern.size()), JdRbSlot::Short), JdDbTag::dbl(40, total)};
    for (double v : def.pattern) {
        t.push_back(JdDbTag::dbl(49, v));
        t.push_back(JdDbTag::integ(74, 0, JdRbSlot::Short));
    }
    const JdDbObjectId existing = d->tableRecord(L"LTYPE", def.name);
    // When the linetype already exists, the tags from the fourth on are applied, skipping the
    // type, name and flags (0, 2 and 70). This keeps the record's name and flags and replaces its
    // description and pattern. The function returns whether the database accepted the change.
    if (!existing.isNull()) return d->modifyObject(existing, JdDbTags(t.begin() + 3, t.end())) == JdNormal;
    return d->makeObject(t) == JdNormal;
}

JdCmdTask cmdLinetype(JdCmdContext& c) {
    JdDbDatabase* d = db();
    for (;;) {
        const JdCmdAnswer a = co_await c.ask(L"\nEnter an option [Load/Set]: ", kWantEnter, kw(L"Load", L"Set"));
        if (a.kind == JdCmdAnswer::Enter) co_return JdNormal;
        if (a.text == L"Load") {
            const JdCmdAnswer n = co_await c.ask(L"\nEnter linetype(s) to load: ", kWantText | kWantBlanks | kWantEnter);
            if (n.kind == JdCmdAnswer::Enter) continue;
            // The definition file asked for next is not read: the host's own
            // definitions stand for it.
            co_await c.ask(L"\nEnter name of linetype file <built-in>: ", kWantText | kWantBlanks | kWantEnter);
            // Each item is folded and matched as a wild card against the known names: "DASH*"
            // loads DASHED, DASHED2 and DASHDOT, while "HIDDEN" loads only HIDDEN.
            for (const std::wstring& item : splitNames(n.text)) {
                bool any = false;
                const std::wstring pattern = fold(item);
                for (const LinetypeDef& def : kLinetypes) {
                    if (jdutWcMatch(def.name, pattern.c_str()) != JdNormal) continue;
                    any = true;
                    // A definition whose load fails prints nothing, and the item still counts as
                    // known.
                    if (loadLinetype(def)) jdutPrintf(jdhost::message(Msg::LinetypeLoaded), def.name);
                }
                // Only an item that matches no known name is reported, and only a script stops on
                // it.
                if (!any) {
                    jdutPrintf(jdhost::message(Msg::LinetypeUnknown), item.c_str());
                    if (c.scripted()) co_return JdError;
                }
            }
            continue;
        }
        JdString prompt;
        prompt.format(L"\nSpecify linetype name or [?] <%s>: ", jdhost::varText(L"CELTYPE").c_str());
        const JdCmdAnswer n = co_await c.ask(prompt.c_str(), kWantText | kWantEnter);
        if (n.kind == JdCmdAnswer::Enter) continue;
        const std::wstring k = fold(n.text);
        // ByLayer and ByBlock are written in a fixed spelling without any table lookup; every
        // other name must already be loaded.
        if (k == L"BYLAYER" || k == L"BYBLOCK") {
            jdhost::setVarText(L"CELTYPE", k == L"BYLAYER" ? L"ByLayer" : L"ByBlock");
            continue;
        }
        const JdDbObjectId id = d->tableRecord(L"LTYPE", n.text);
        if (id.isNull()) {
            jdutPrintf(jdhost::message(Msg::LinetypeNotFound), n.text.c_str());
            if (c.scripted()) co_return JdError;
            continue;
        }
        // Like -LAYER Set, stores the record's own spelling of the name.
        jdhost::setVarText(L"CELTYPE", recordName(id));
    }
}

// --- PURGE --------------------------------------------------------------------------

// Names each kind of record is referred to by, from one walk over every
// object of the drawing (entities of every block included).
struct References {
    // All the names here are folded, so membership ignores case.
    std::unordered_set<std::wstring> layers, linetypes, styles, blocks;
};

References collectReferences(JdDbDatabase* d) {
    References r;
    for (const JdDbObjectId& id : d->allObjects()) {
        const JdDbObject* o = d->object(id);
        if (!o || o->isErased()) continue;
        const std::wstring& type = o->dxfName();
        // For the table records themselves, codes 8 and 7 are not counted as references. Code 6 is
        // counted from every object, so a linetype named by a layer record stays in use.
        const bool record = type == L"LAYER" || type == L"LTYPE" || type == L"STYLE" || type == L"BLOCK_RECORD";
        for (const JdDbTag& t : o->getTags()) {
            // Only string tags can carry names; numeric tags that share these codes are skipped.
            if (t.slot != JdRbSlot::String) continue;
            if (t.code == 8 && !record) r.layers.insert(fold(t.text));
            else if (t.code == 6) r.linetypes.insert(fold(t.text));
            else if (t.code == 7 && !record) r.styles.insert(fold(t.text));
            else if (t.code == 3 && type == L"DIMSTYLE") r.styles.insert(fold(t.text));
            else if (t.code == 2 && (type == L"INSERT" || type == L"DIMENSION")) r.blocks.insert(fold(t.text));
        }
    }
    // Names that are kept even when nothing refers to them: the current layer, layer 0, DEFPOINTS,
    // the current linetype, the current text style and STANDARD.
    r.layers.insert(fold(jdhost::varText(L"CLAYER")));
    r.layers.insert(L"0");
    r.layers.insert(L"DEFPOINTS");
    r.linetypes.insert(fold(jdhost::varText(L"CELTYPE")));
    r.styles.insert(fold(jdhost::varText(L"TEXTSTYLE")));
    r.styles.insert(L"STANDARD");
    return r;
}

JdCmdTask cmdPurge(JdCmdContext& c) {
    // Passes no Enter flag, so a keyword must be chosen.
    JdCmdAnswer a = co_await c.ask(L"\nEnter type of unused objects to purge [Blocks/LAyers/LTypes/STyles/All]: ", 0,
                                   kw(L"Blocks", L"LAyers", L"LTypes", L"STyles", L"All"));
    const std::wstring kind = a.text;
    a = co_await c.ask(L"\nEnter name(s) to purge <*>: ", kWantText | kWantBlanks | kWantEnter);
    // A bare Enter selects every name through the pattern "*".
    const std::wstring names = a.kind == JdCmdAnswer::Enter ? L"*" : a.text;
    a = co_await c.ask(L"\nVerify each name to be purged? [Yes/No] <Y>: ", kWantEnter, kw(L"Yes", L"No"));
    // Only an explicit No turns verification off; Enter keeps the default Yes.
    const bool verify = !(a.kind == JdCmdAnswer::Keyword && a.text == L"No");
    JdDbDatabase* d = db();
    struct Kind {
        const wchar_t* key;
        const wchar_t* table;
        const wchar_t* label;
    };
    // Each key must match a keyword offered in the first prompt, because the chosen kind is
    // compared with it as text.
    static const Kind kKinds[] = {{L"Blocks", L"BLOCK_RECORD", L"block"}, {L"LAyers", L"LAYER", L"layer"},
                                  {L"LTypes", L"LTYPE", L"linetype"}, {L"STyles", L"STYLE", L"style"}};
    int purged = 0;
    // Purging a block can leave what it used unreferenced: All repeats
    // until a round purges nothing.
    for (bool again = true; again;) {
        again = false;
        // References are gathered again at the start of each round, so a block erased in the last
        // round no longer holds on to its layers, linetypes or styles.
        const References refs = collectReferences(d);
        for (const Kind& k : kKinds) {
            if (kind != L"All" && kind != k.key) continue;
            const std::wstring table = k.table;
            const std::unordered_set<std::wstring>& used = table == L"BLOCK_RECORD" ? refs.blocks
                                                           : table == L"LAYER"      ? refs.layers
                                                           : table == L"LTYPE"      ? refs.linetypes
                                                                                    : refs.styles;
            // Candidates are found anew in each round with the same name list, so records erased
            // earlier are looked at again only if the table still returns them.
            for (const JdDbObjectId& id : matching(k.table, names)) {
                const std::wstring name = recordName(id);
                const std::wstring key = fold(name);
                if (used.count(key) || id == d->modelSpace() || id == d->paperSpace()) continue;
                // BYLAYER, BYBLOCK and CONTINUOUS are never purged. A name starting with '*' is
                // skipped in every table except BLOCK_RECORD, the only table whose name starts
                // with 'B'.
                if (key == L"BYLAYER" || key == L"BYBLOCK" || key == L"CONTINUOUS" || (!key.empty() && key[0] == L'*' && k.table[0] != L'B'))
                    continue;
                // A block whose name begins with *MODEL_SPACE or *PAPER_SPACE is kept; other block
                // names starting with '*' may be purged.
                if (k.table[0] == L'B' && (key.rfind(L"*MODEL_SPACE", 0) == 0 || key.rfind(L"*PAPER_SPACE", 0) == 0)) continue;
                if (verify) {
                    // Here the default is No, so only an explicit Yes purges the record.
                    std::wstring prompt = std::wstring(L"\nPurge ") + k.label + L" \"" + name + L"\"? <N>: ";
                    const JdCmdAnswer y = co_await c.ask(prompt.c_str(), kWantEnter, kw(L"Yes", L"No"));
                    if (!(y.kind == JdCmdAnswer::Keyword && y.text == L"Yes")) continue;
                }
                // A block's entities are erased before its record.
                if (k.table[0] == L'B')
                    for (const JdDbObjectId& e : d->blockEntities(id)) d->eraseObject(e, true);
                if (d->eraseObject(id, true) == JdNormal) {
                    jdutPrintf(jdhost::message(Msg::Purged), k.label, name.c_str());
                    ++purged;
                    // A further round runs only for All without verification, so when each name is
                    // asked about, the command makes a single pass.
                    again = kind == L"All" && !verify;
                }
            }
        }
    }
    if (!purged) jdutPrintf(jdhost::message(Msg::NothingPurged));
    co_return JdNormal;
}

// Each command has a dashed and a plain name bound to the same coroutine. The middle slot is empty
// and the third holds the task, and the all-null entry ends the list.
const JdHostCommand kTableCommands[] = {
    {L"-LAYER", nullptr, cmdLayer},
    {L"LAYER", nullptr, cmdLayer},
    {L"-LINETYPE", nullptr, cmdLinetype},
    {L"LINETYPE", nullptr, cmdLinetype},
    {L"PURGE", nullptr, cmdPurge},
    {L"-PURGE", nullptr, cmdPurge},
    {nullptr, nullptr},
};

}  // namespace

// Returns the start of the null-terminated command list defined above.
const JdHostCommand* jdhost::tableCommands() { return kTableCommands; }
