// Host events as reactors see them: each source (the command processor,
// system variables, the drawing's change path with undo, drawing files,
// UNDO, COPY, INSERT, the document manager, host modules, the pick-first
// set, LISP at the command line) fires the right events with the right data
// in order; reactors that remove themselves or others, that are destroyed,
// or that change the drawing while notified do not crash or loop.
#include "jdads.h"
#include "jdapdoc.h"
#include "jddbdatabase.h"
#include "jddocfile.h"
#include "jddocuments.h"
#include "jdcmd.h"
#include "jdedit.h"
#include "jdeditor.h"
#include "jdextapp.h"
#include "jdhost.h"
#include "jdhostboot.h"
#include "jdhostcommands.h"
#include "jdss.h"
#include "jdutil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Maps a null name to the text "(null)" so a handler never builds a std::wstring from a null
// pointer, and a null argument still shows up in the log where a test can compare it.
std::wstring str(const wchar_t* s) { return s ? s : L"(null)"; }

// Every event of the editor and the document manager, as text.
struct EditorLog : JdEditorReactor, JdApDocManagerReactor {
    // Every event in arrival order, never cleared by the class itself; each test clears it where
    // it wants a fresh sequence, or filters it with only().
    std::vector<std::wstring> events;
    void add(const std::wstring& e) { events.push_back(e); }

    void unknownCommand(const wchar_t* c) override { add(L"unknown " + str(c)); }
    void commandWillStart(const wchar_t* c) override { add(L"willStart " + str(c)); }
    void commandEnded(const wchar_t* c) override { add(L"ended " + str(c)); }
    void commandCancelled(const wchar_t* c) override { add(L"cancelled " + str(c)); }
    void commandFailed(const wchar_t* c) override { add(L"failed " + str(c)); }
    void lispWillStart(const wchar_t* t) override { add(L"lispWillStart " + str(t)); }
    void lispEnded() override { add(L"lispEnded"); }
    void lispCancelled() override { add(L"lispCancelled"); }
    void beginClose(JdDbDatabase*) override { add(L"beginClose"); }
    void beginDxfIn(JdDbDatabase*) override { add(L"beginDxfIn"); }
    void abortDxfIn(JdDbDatabase*) override { add(L"abortDxfIn"); }
    void dxfInComplete(JdDbDatabase*) override { add(L"dxfInComplete"); }
    void beginDxfOut(JdDbDatabase*) override { add(L"beginDxfOut"); }
    void abortDxfOut(JdDbDatabase*) override { add(L"abortDxfOut"); }
    void dxfOutComplete(JdDbDatabase*) override { add(L"dxfOutComplete"); }
    void databaseConstructed(JdDbDatabase*) override { add(L"databaseConstructed"); }
    void databaseToBeDestroyed(JdDbDatabase*) override { add(L"databaseToBeDestroyed"); }
    // File names are cut to their last path component, so expectations such as "beginDwgOpen
    // saved.dxf" do not depend on the temporary directory the test writes into.
    void beginDwgOpen(const wchar_t* f) override { add(L"beginDwgOpen " + fs::path(str(f)).filename().wstring()); }
    void endDwgOpen(const wchar_t* f, JdDbDatabase* db) override {
        // A null database is marked with a trailing " null"; the failed open of broken.dxf expects
        // exactly "endDwgOpen broken.dxf null".
        add(L"endDwgOpen " + fs::path(str(f)).filename().wstring() + (db ? L"" : L" null"));
    }
    void dwgFileOpened(JdDbDatabase*, const wchar_t* f) override {
        add(L"dwgFileOpened " + fs::path(str(f)).filename().wstring());
    }
    void beginSave(JdDbDatabase*, const wchar_t* f) override { add(L"beginSave " + fs::path(str(f)).filename().wstring()); }
    void saveComplete(JdDbDatabase*, const wchar_t* f) override {
        add(L"saveComplete " + fs::path(str(f)).filename().wstring());
    }
    void sysVarWillChange(const wchar_t* n) override { add(L"sysVarWillChange " + str(n)); }
    // The success flag is printed as 1 or 0, so a refused write such as PDMODE -7 logs
    // "sysVarChanged PDMODE 0" after its will-change event.
    void sysVarChanged(const wchar_t* n, bool ok) override { add(L"sysVarChanged " + str(n) + (ok ? L" 1" : L" 0")); }
    void undoSubcommandAuto(bool on) override { add(L"undoAuto " + std::to_wstring(on)); }
    void undoSubcommandControl(JdUndoControlOption o) override { add(L"undoControl " + std::to_wstring(o)); }
    void undoSubcommandBegin() override { add(L"undoBegin"); }
    void undoSubcommandEnd() override { add(L"undoEnd"); }
    void undoSubcommandMark() override { add(L"undoMark"); }
    void undoSubcommandBack() override { add(L"undoBack"); }
    void undoSubcommandNumber(int n) override { add(L"undoNumber " + std::to_wstring(n)); }
    void beginInsert(JdDbDatabase*, const wchar_t* b, JdDbDatabase*) override { add(L"beginInsert " + str(b)); }
    void otherInsert(JdDbDatabase*, const JdDbIdMapping& m, JdDbDatabase*) override {
        add(L"otherInsert " + std::to_wstring(m.size()));
    }
    void endInsert(JdDbDatabase*) override { add(L"endInsert"); }
    void abortInsert(JdDbDatabase*) override { add(L"abortInsert"); }
    void beginDeepClone(JdDbDatabase*, const JdDbIdMapping& m) override {
        add(L"beginDeepClone " + std::to_wstring(m.size()));
    }
    void beginDeepCloneXlation(const JdDbIdMapping& m) override {
        add(L"beginDeepCloneXlation " + std::to_wstring(m.size()));
    }
    void abortDeepClone(const JdDbIdMapping&) override { add(L"abortDeepClone"); }
    void endDeepClone(const JdDbIdMapping& m) override { add(L"endDeepClone " + std::to_wstring(m.size())); }
    void pickfirstModified() override { add(L"pickfirstModified"); }
    void layoutSwitched(const wchar_t* l) override { add(L"layoutSwitched " + str(l)); }

    // Unlike the file events, document events keep the full file name, so the open test compares
    // against file.wstring() rather than the bare file name.
    void documentCreated(JdApDocument* d) override { add(L"documentCreated " + str(d->fileName())); }
    void documentToBeDestroyed(JdApDocument* d) override { add(L"documentToBeDestroyed " + str(d->fileName())); }
    void documentLockModeWillChange(JdApDocument*, JdApDocLockMode from, JdApDocLockMode to, const wchar_t* c) override {
        // Both lock modes are printed as plain integers with the command name; the command test
        // expects the pair "0>8" on entry and "8>0" on exit.
        add(L"lockWillChange " + std::to_wstring(from) + L">" + std::to_wstring(to) + L" " + str(c));
    }
    void documentLockModeChanged(JdApDocument*, JdApDocLockMode, JdApDocLockMode to, const wchar_t*) override {
        add(L"lockChanged " + std::to_wstring(to));
    }
    void documentToBeDeactivated(JdApDocument* d) override { add(L"toBeDeactivated " + str(d->fileName())); }
    void documentToBeActivated(JdApDocument* d) override { add(L"toBeActivated " + str(d->fileName())); }
    void documentBecameCurrent(JdApDocument* d) override { add(L"becameCurrent " + str(d->fileName())); }

    // The events whose text begins with one of `prefixes`, in order.
    std::vector<std::wstring> only(std::initializer_list<const wchar_t*> prefixes) const {
        // Order is kept from events, not from prefixes; the break stops an event that matches two
        // prefixes from being copied twice.
        std::vector<std::wstring> out;
        for (const std::wstring& e : events)
            for (const wchar_t* p : prefixes)
                if (e.rfind(p, 0) == 0) {
                    out.push_back(e);
                    break;
                }
        return out;
    }
};

// The database's and one object's events, as text with the object's type.
struct ChangeLog : JdDbDatabaseReactor, JdDbObjectReactor {
    // Holds database-reactor and object-reactor events together, so one vector shows how the two
    // kinds interleave for a single change.
    std::vector<std::wstring> events;
    JdDbDatabase* db = nullptr;
    std::wstring type(JdDbObjectId id) const {
        // Looks the object up through the database the id carries; an id with no database, or one
        // whose object is gone, yields "?" instead of dereferencing null.
        const JdDbObject* o = id.db ? id.db->object(id) : nullptr;
        return o ? o->dxfName() : L"?";
    }
    void add(const wchar_t* what, JdDbObjectId id) { events.push_back(std::wstring(what) + L" " + type(id)); }

    void objectAppended(JdDbDatabase*, JdDbObjectId id) override { add(L"db:appended", id); }
    void objectUnappended(JdDbDatabase*, JdDbObjectId id) override { add(L"db:unappended", id); }
    void objectOpenedForModify(JdDbDatabase*, JdDbObjectId id) override { add(L"db:openedForModify", id); }
    void objectModified(JdDbDatabase*, JdDbObjectId id) override { add(L"db:modified", id); }
    void objectErased(JdDbDatabase*, JdDbObjectId id, bool e) override { add(e ? L"db:erased" : L"db:unerased", id); }
    void databaseToBeDestroyed(JdDbDatabase*) override { events.push_back(L"db:toBeDestroyed"); }

    void cancelled(JdDbObjectId id) override { add(L"cancelled", id); }
    void copied(JdDbObjectId id, JdDbObjectId copy) override {
        add(L"copied", id);
        // " to new" means the copy's id is non-null and differs from the source; anything else is
        // logged as " to ?", which the COPY test would catch.
        events.back() += copy != id && !copy.isNull() ? L" to new" : L" to ?";
    }
    void erased(JdDbObjectId id, bool e) override { add(e ? L"erased" : L"unerased", id); }
    // Logged without a type, because the object is going away with its database and looking it up
    // could give nothing.
    void goodbye(JdDbObjectId) override { events.push_back(L"goodbye"); }
    void openedForModify(JdDbObjectId id) override { add(L"openedForModify", id); }
    void modified(JdDbObjectId id) override { add(L"modified", id); }
    void subObjModified(JdDbObjectId id, JdDbObjectId sub) override {
        add(L"subObjModified", id);
        // The owner's type comes first, then the changed sub-object's type, giving "subObjModified
        // POLYLINE VERTEX".
        events.back() += L" " + type(sub);
    }
    void modifyUndone(JdDbObjectId id) override { add(L"modifyUndone", id); }
    void modifiedXData(JdDbObjectId id) override { add(L"modifiedXData", id); }
    void unappended(JdDbObjectId id) override { add(L"unappended", id); }
    void objectClosed(JdDbObjectId id) override { add(L"closed", id); }
};

// Short builders for the tag lists makeObject and modifyObject take: S a string tag, P a point tag
// with z fixed at 0.
JdDbTag S(int code, const wchar_t* v) { return JdDbTag::str(code, v); }
JdDbTag P(int code, double x, double y) { return JdDbTag::pt(code, x, y, 0); }
// A tag with group code -3 and nothing else, which in DXF opens extended data; the test follows it
// with the 1001 application name and a 1000 string.
JdDbTag X() {
    JdDbTag t;
    t.code = -3;
    return t;
}

class HostEvents : public ::testing::Test {
protected:
    // Reuses the current document if one exists and only creates Events.dwg the first time; every
    // test then starts on a new drawing.
    void SetUp() override {
        JdApDocManager* docs = jdDocManager();
        if (!docs->curDocument()) docs->setCurDocument(docs->createDocument(L"Events.dwg"));
        ASSERT_EQ(jdhostNewDrawing(docs->curDocument()), JdNormal);
        // Anything the host prints is collected in out, so command output does not reach the
        // console.
        jdhostSetOutputSink([this](const char* text, size_t n) { out.append(text, n); });
        // Feeds the queued lines one per prompt; returning false once the queue is empty is how a
        // test makes input run out, which the CIRCLE case expects to end as cancelled.
        jdhostSetInputSource([this](const std::wstring&, std::wstring& line) {
            if (lines.empty()) return false;
            line = lines.front();
            lines.pop_front();
            return true;
        });
        // The log is attached after the new drawing is made, so events from setting up the drawing
        // are not in it.
        jdEditor()->addReactor(&log);
        docs->addReactor(&log);
    }
    void TearDown() override {
        jdEditor()->removeReactor(&log);
        jdDocManager()->removeReactor(&log);
        // Cancels any command still waiting for input, then drops the input source and output
        // sink, whose lambdas capture this fixture and must not outlive it.
        jdhostCancelCommand();
        jdhostSetInputSource(nullptr);
        jdhostResetOutputSink();
    }

    JdDbDatabase* db() { return jddbWorkingDatabase(); }
    // Makes a LINE from (x,0) to (x+1,1); EXPECT rather than ASSERT because a fatal assertion
    // cannot return from a function that returns a value.
    JdDbObjectId line(double x = 0) {
        JdDbObjectId id;
        EXPECT_EQ(db()->makeObject({S(0, L"LINE"), P(10, x, 0), P(11, x + 1, 1)}, &id), JdNormal);
        return id;
    }
    int run(const wchar_t* command, std::vector<std::wstring> typed) {
        // Replaces the queue rather than appending, so lines a previous command left unread cannot
        // feed this one.
        lines.assign(typed.begin(), typed.end());
        return jdhostRunCommand(command);
    }

    EditorLog log;
    std::string out;
    std::deque<std::wstring> lines;
};

// Commands: one row per way a command ends, with the document locked for
// write while it runs and unlocked after.
TEST_F(HostEvents, CommandsTellStartAndEachKindOfEnd) {
    struct Case {
        const wchar_t* typed;
        std::vector<std::wstring> lines;
        std::vector<std::wstring> expected;
    };
    // The empty line ends LINE after two points; CIRCLE gets its centre but no radius; UNDO gets a
    // count of 0; NOSUCH is not a command and should only be reported as unknown.
    const Case cases[] = {
        {L"_.line", {L"0,0", L"1,1", L""}, {L"willStart LINE", L"ended LINE"}},
        {L"CIRCLE", {L"0,0"}, {L"willStart CIRCLE", L"cancelled CIRCLE"}},          // input ran out
        {L"UNDO", {L"0"}, {L"willStart UNDO", L"undoNumber", L"failed UNDO"}},      // refused count
        {L"NOSUCH", {}, {L"unknown NOSUCH"}},
    };
    for (const Case& c : cases) {
        log.events.clear();
        run(c.typed, c.lines);
        // "undoNumber" is kept in the filter so that a number event reaching the log would show up
        // and fail the comparison.
        std::vector<std::wstring> got = log.only({L"willStart", L"ended", L"cancelled", L"failed", L"unknown", L"undoNumber"});
        // UNDO 0 is refused before any subcommand is told.
        std::vector<std::wstring> want = c.expected;
        // The bare "undoNumber" entry only documents the row; it is removed before comparing, so
        // UNDO's expectation becomes {willStart UNDO, failed UNDO}.
        want.erase(std::remove(want.begin(), want.end(), L"undoNumber"), want.end());
        EXPECT_EQ(got, want) << c.typed;
    }
    log.events.clear();
    run(L"POINT", {L"2,2"});
    // The lock is taken before willStart and released after ended, both times naming the command,
    // and the document is left unlocked at the end.
    EXPECT_EQ(log.only({L"lock", L"willStart", L"ended"}),
              (std::vector<std::wstring>{L"lockWillChange 0>8 POINT", L"lockChanged 8", L"willStart POINT",
                                         L"ended POINT", L"lockWillChange 8>0 POINT", L"lockChanged 0"}));
    EXPECT_EQ(jdDocManager()->curDocument()->lockMode(), kJdNotLocked);
}

int g_moduleRuns = 0;
void moduleCommand() { ++g_moduleRuns; }

// A module's command and a command run outside the processor (as the
// console runs a LISP-defined one) are told the same way.
TEST_F(HostEvents, ModuleAndOutsideCommandsAreToldToo) {
    // Registers EVTCMD under group EVT with moduleCommand as its function; it is removed again
    // before the outside-command calls so later tests do not see it.
    ASSERT_EQ(jdedCommandStack()->addCommand(L"EVT", L"EVTCMD", L"EVTCMD", 0, moduleCommand), JdNormal);
    // Typed with an underscore and in lower case, yet the events name it EVTCMD.
    run(L"_evtcmd", {});
    EXPECT_EQ(g_moduleRuns, 1);
    jdedCommandStack()->removeCmd(L"EVT", L"EVTCMD");
    // Called straight, as code outside the command processor would; an end status of JdError is
    // reported as failed, not ended.
    jdhostCommandWillStart(L"C:FOO");
    jdhostCommandEnded(L"C:FOO", JdError);
    EXPECT_EQ(log.only({L"willStart", L"ended", L"failed"}),
              (std::vector<std::wstring>{L"willStart EVTCMD", L"ended EVTCMD", L"willStart C:FOO", L"failed C:FOO"}));
}

// System variables: a program's write, a refused one, SETVAR, and the
// layout switch a TILEMODE change brings (through CTAB).
TEST_F(HostEvents, SystemVariablesTellTheirChangesAndLayoutSwitches) {
    // Zero-initialised so only the type and the short value are set; the same buffer is reused for
    // every write in this test.
    resbuf rb{};
    rb.restype = JdRtShort;
    rb.resval.rint = 5;
    // The name is written in lower case but reported upper case.
    EXPECT_EQ(jdedSetVar(L"osmode", &rb), JdNormal);
    rb.resval.rint = -7;
    // A value out of range is still announced before the change, then reported with ok false.
    EXPECT_NE(jdedSetVar(L"PDMODE", &rb), JdNormal);   // refused (range)
    // An unknown name returns JdError before any event, so the first comparison holds only OSMODE
    // and PDMODE.
    EXPECT_EQ(jdedSetVar(L"NOSUCHVAR", &rb), JdError);  // not a variable: nothing told
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"sysVarWillChange OSMODE", L"sysVarChanged OSMODE 1",
                                                     L"sysVarWillChange PDMODE", L"sysVarChanged PDMODE 0"}));
    log.events.clear();
    run(L"SETVAR", {L"osmode", L"3"});
    EXPECT_EQ(log.only({L"sys", L"willStart", L"ended"}),
              (std::vector<std::wstring>{L"willStart SETVAR", L"sysVarWillChange OSMODE", L"sysVarChanged OSMODE 1",
                                         L"ended SETVAR"}));
    log.events.clear();
    // TILEMODE 0 switches to the drawing's first layout, and the switch is reported before
    // TILEMODE's own changed event.
    rb.resval.rint = 0;
    ASSERT_EQ(jdedSetVar(L"TILEMODE", &rb), JdNormal);
    const std::vector<std::wstring> layouts = db()->layoutNames();
    ASSERT_FALSE(layouts.empty());
    EXPECT_EQ(log.only({L"layoutSwitched", L"sysVarChanged TILEMODE"}),
              (std::vector<std::wstring>{L"layoutSwitched " + layouts.front(), L"sysVarChanged TILEMODE 1"}));
    log.events.clear();
    rb.resval.rint = 1;
    ASSERT_EQ(jdedSetVar(L"TILEMODE", &rb), JdNormal);
    // Setting it back to 1 switches to the layout named Model.
    EXPECT_EQ(log.only({L"layoutSwitched"}), (std::vector<std::wstring>{L"layoutSwitched Model"}));
}

// The change path: per-object and database events for a modification, one
// with extended data, a refused one, erase and restore, and undo taking
// back a modification and a made object.
TEST_F(HostEvents, TheChangePathTellsObjectAndDatabaseReactors) {
    ChangeLog changes;
    JdDbDatabase* d = db();
    // The application name has to be registered before extended data naming EVTAPP is written; the
    // second modification depends on it.
    ASSERT_EQ(d->registerApp(L"EVTAPP"), JdNormal);
    d->addReactor(&changes);
    const JdDbObjectId id = line();
    // The same ChangeLog watches the database and this one object, so both kinds of event land in
    // one vector in their true order.
    ASSERT_EQ(d->addObjectReactor(id, &changes), JdNormal);
    EXPECT_EQ(d->objectReactors(id), std::vector<JdDbObjectReactor*>{&changes});

    EXPECT_EQ(d->modifyObject(id, {P(11, 5, 5)}), JdNormal);
    EXPECT_EQ(d->modifyObject(id, {X(), S(1001, L"EVTAPP"), S(1000, L"tag")}), JdNormal);
    EXPECT_EQ(d->modifyObject(id, {S(0, L"CIRCLE")}), JdRejected);
    EXPECT_EQ(d->eraseObject(id, true), JdNormal);
    EXPECT_EQ(d->eraseObject(id, false), JdNormal);
    // Each change opens the object for modify at both levels, reports the change, then closes; the
    // extended-data change adds modifiedXData before modified, and the refused change to CIRCLE
    // gives cancelled in place of any modified event.
    const std::vector<std::wstring> expected = {
        L"db:appended LINE",
        L"db:openedForModify LINE", L"openedForModify LINE", L"db:modified LINE", L"modified LINE", L"closed LINE",
        L"db:openedForModify LINE", L"openedForModify LINE", L"db:modified LINE", L"modifiedXData LINE",
        L"modified LINE", L"closed LINE",
        L"db:openedForModify LINE", L"openedForModify LINE", L"cancelled LINE", L"closed LINE",
        L"db:openedForModify LINE", L"openedForModify LINE", L"db:erased LINE", L"erased LINE", L"closed LINE",
        L"db:openedForModify LINE", L"openedForModify LINE", L"db:unerased LINE", L"unerased LINE", L"closed LINE",
    };
    EXPECT_EQ(changes.events, expected);

    // Undo: a modification comes back as "modify undone", a made object
    // goes as "unappended".
    changes.events.clear();
    JdDbUndoLog& undo = d->undoLog();
    // Two undo groups: one modifies id, the next makes another line; undo(2) returns how many
    // groups it took back.
    undo.beginCommand();
    EXPECT_EQ(d->modifyObject(id, {P(10, 3, 3)}), JdNormal);
    undo.endCommand();
    undo.beginCommand();
    const JdDbObjectId other = line(9);
    undo.endCommand();
    changes.events.clear();
    // The newer group goes first: the made line is unappended, which this log sees only through
    // the database events, then id's modification comes back as modifyUndone followed by closed.
    EXPECT_EQ(undo.undo(2), 2u);
    EXPECT_EQ(changes.events, (std::vector<std::wstring>{
                                  L"db:openedForModify LINE", L"db:unappended LINE",
                                  L"db:modified LINE", L"modifyUndone LINE", L"closed LINE"}));
    // The undone line still exists after being unappended, but as an erased object.
    EXPECT_TRUE(d->object(other)->isErased());

    EXPECT_EQ(d->removeObjectReactor(id, &changes), JdNormal);
    // Removing a reactor that is no longer attached, or attaching one to a null id, returns
    // JdError.
    EXPECT_EQ(d->removeObjectReactor(id, &changes), JdError);
    EXPECT_EQ(d->addObjectReactor(JdDbObjectId{}, &changes), JdError);
    d->removeReactor(&changes);
}

// The owner of a vertex hears of the vertex's change.
TEST_F(HostEvents, AnOwnerHearsOfItsSubObjectsChanges) {
    JdDbDatabase* d = db();
    // A POLYLINE, two VERTEX records and SEQEND make one complex entity; lastEntity is taken to be
    // the polyline and subEntities lists its vertices, first vertex first.
    ASSERT_EQ(d->makeObject({S(0, L"POLYLINE"), JdDbTag::integ(70, 8, JdRbSlot::Short)}), JdNormal);
    ASSERT_EQ(d->makeObject({S(0, L"VERTEX"), JdDbTag::pt(10, 0, 0, 0), JdDbTag::integ(70, 32, JdRbSlot::Short)}), JdNormal);
    ASSERT_EQ(d->makeObject({S(0, L"VERTEX"), JdDbTag::pt(10, 1, 1, 1), JdDbTag::integ(70, 32, JdRbSlot::Short)}), JdNormal);
    ASSERT_EQ(d->makeObject({S(0, L"SEQEND")}), JdNormal);
    const JdDbObjectId pl = d->lastEntity();
    const JdDbObjectId vertex = d->subEntities(pl).front();
    ChangeLog changes;
    ASSERT_EQ(d->addObjectReactor(pl, &changes), JdNormal);
    EXPECT_EQ(d->modifyObject(vertex, {JdDbTag::pt(10, 4, 4, 4)}), JdNormal);
    // Only the owner is watched, and moving the vertex reaches it as a single subObjModified
    // event.
    EXPECT_EQ(changes.events, std::vector<std::wstring>{L"subObjModified POLYLINE VERTEX"});
}

// Reactors that change the drawing while notified: changing another object
// is fine, changing the object being told of is refused (no endless
// recursion), and a reactor making an object on every append stops at the
// nesting limit instead of looping.
struct Meddler : JdDbDatabaseReactor {
    JdDbDatabase* db = nullptr;
    JdDbObjectId target;
    int modifiedCalls = 0, appendedCalls = 0;
    // Statuses of the nested modifyObject calls, kept as ints so the test can compare them with
    // JdRejected and JdNormal afterwards.
    int sameObjectStatus = 0, otherObjectStatus = 0;
    bool multiply = false;
    void objectModified(JdDbDatabase*, JdDbObjectId id) override {
        ++modifiedCalls;
        // Tries to change the object being reported; the test expects JdRejected, which is what
        // stops this handler from recursing without end.
        sameObjectStatus = db->modifyObject(id, {P(11, 7, 7)});
        // Changing a different object from inside the event succeeds, and that change raises its
        // own nested objectModified.
        if (id != target) otherObjectStatus = db->modifyObject(target, {P(11, 8, 8)});
    }
    void objectAppended(JdDbDatabase*, JdDbObjectId) override {
        ++appendedCalls;
        // While multiply is set, each append makes a POINT, whose append calls this again; only
        // the database's nesting limit ends the chain.
        if (multiply) db->makeObject({S(0, L"POINT"), P(10, appendedCalls, 0)});
    }
};

TEST_F(HostEvents, ReactorsThatChangeTheDrawingDoNotLoop) {
    JdDbDatabase* d = db();
    const JdDbObjectId a = line(), b = line(5);
    Meddler m;
    m.db = d;
    m.target = b;
    d->addReactor(&m);
    EXPECT_EQ(d->modifyObject(a, {P(10, 1, 2)}), JdNormal);
    EXPECT_EQ(m.sameObjectStatus, JdRejected);   // a is being told of: refused
    EXPECT_EQ(m.otherObjectStatus, JdNormal);     // b was changed from a's event
    // Two calls: a's event, then b's nested event, in which b's own re-change was refused and a
    // third call never happened.
    EXPECT_EQ(m.modifiedCalls, 2);                // a, then b (whose own re-change was refused)

    m.multiply = true;
    m.appendedCalls = 0;
    line(20);
    EXPECT_GT(m.appendedCalls, 1);
    // More than one call shows the nesting happened; at most 40 shows it was cut off.
    EXPECT_LE(m.appendedCalls, 40);               // bounded by the nesting limit
    d->removeReactor(&m);
}

// Reactors leaving while notified: one removes itself and a later one; one
// destroys itself; the removed are not called after removal, and a reactor
// added meanwhile hears only the next event.
struct Leaver : JdEditorReactor {
    std::vector<std::wstring>* calls = nullptr;
    std::wstring name;
    JdEditorReactor* removeOther = nullptr;
    JdEditorReactor* addOther = nullptr;
    bool removeSelf = false, deleteSelf = false;
    // Records its name first, then does whichever removal, addition or self-deletion it was set up
    // for, all while the editor is still walking its reactor list.
    void pickfirstModified() override {
        calls->push_back(name);
        if (removeOther) jdEditor()->removeReactor(removeOther);
        if (addOther) jdEditor()->addReactor(addOther);
        if (removeSelf) jdEditor()->removeReactor(this);
        // Nothing may touch a member after this line; the test relies on the destructor taking the
        // reactor off the editor.
        if (deleteSelf) delete this;   // its destructor leaves the editor
    }
};

TEST_F(HostEvents, ReactorsMayLeaveOrJoinWhileNotified) {
    std::vector<std::wstring> calls;
    Leaver first, second, third, late;
    // Heap-allocated because it deletes itself from inside the event.
    auto* doomed = new Leaver;
    for (auto [r, n] : {std::pair<Leaver*, const wchar_t*>{&first, L"first"}, {&second, L"second"}, {doomed, L"doomed"},
                        {&third, L"third"}, {&late, L"late"}}) {
        r->calls = &calls;
        r->name = n;
    }
    first.removeSelf = true;
    // first takes off third, which comes later in the list, adds late, and removes itself, all
    // during a single event.
    first.removeOther = &third;
    first.addOther = &late;
    doomed->deleteSelf = true;
    jdEditor()->addReactor(&first);
    jdEditor()->addReactor(&second);
    jdEditor()->addReactor(doomed);
    jdEditor()->addReactor(&third);
    // Zeroed so the selection set name is defined even if jdedSSGet fails before filling it.
    jds_name ss{0, 0};
    line();
    // "L" selects the last entity, the line just made, which then becomes the pick-first set and
    // raises pickfirstModified.
    ASSERT_EQ(jdedSSGet(L"L", nullptr, nullptr, nullptr, ss), JdNormal);
    ASSERT_EQ(jdedSSSetFirst(nullptr, ss), JdNormal);
    // third is never called because it was removed before its turn, and late is not called because
    // it joined during this event.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"first", L"second", L"doomed"}));
    calls.clear();
    ASSERT_EQ(jdedSSSetFirst(nullptr, nullptr), JdNormal);
    // Clearing the set raises a second event: only second and late remain, since first removed
    // itself, doomed is deleted and third was taken off.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"second", L"late"}));
    // Clearing an already empty set raises nothing, so calls stays at two entries.
    ASSERT_EQ(jdedSSSetFirst(nullptr, nullptr), JdNormal);   // empty stays empty: no event
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(log.only({L"pickfirst"}), std::vector<std::wstring>(2, L"pickfirstModified"));
    EXPECT_FALSE(jdEditor()->hasReactor(&first));
    // second and late are still attached and live on the stack, so they must come off before the
    // test returns.
    jdEditor()->removeReactor(&second);
    jdEditor()->removeReactor(&late);
    jdedSSFree(ss);
}

// A reactor destroyed while still attached is detached everywhere, and a
// database going tells its reactors and says goodbye to each watched object.
TEST_F(HostEvents, NothingDanglesWhenReactorsOrDatabasesGo) {
    JdDbDatabase* d = db();
    const JdDbObjectId id = line();
    {
        // Destroyed at the closing brace while still attached to the database and to the object.
        ChangeLog shortLived;
        d->addReactor(&shortLived);
        ASSERT_EQ(d->addObjectReactor(id, &shortLived), JdNormal);
    }
    EXPECT_TRUE(d->objectReactors(id).empty());
    // If the destroyed reactor were still listed, this change would call into freed memory.
    EXPECT_EQ(d->modifyObject(id, {P(10, 4, 4)}), JdNormal);   // nobody left to call

    ChangeLog changes;
    {
        // A separate database on the stack; leaving the block destroys it, which tells its
        // reactors and sends goodbye for the watched point.
        JdDbDatabase scratch;
        JdDbObjectId made;
        ASSERT_EQ(scratch.makeObject({S(0, L"POINT"), P(10, 0, 0)}, &made), JdNormal);
        scratch.addReactor(&changes);
        ASSERT_EQ(scratch.addObjectReactor(made, &changes), JdNormal);
    }
    EXPECT_EQ(changes.events, (std::vector<std::wstring>{L"db:toBeDestroyed", L"goodbye"}));
    // The log was not cleared in this test, so the two database events are those of the scratch
    // database, which editor reactors hear about as well.
    EXPECT_EQ(log.only({L"database"}), (std::vector<std::wstring>{L"databaseConstructed", L"databaseToBeDestroyed"}));
}

// Drawing files: open (and a failed open), save, close.
TEST_F(HostEvents, DrawingFilesTellOpenSaveAndClose) {
    // The process id in the directory name keeps runs in parallel from writing into each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("ravn-events-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "saved.dxf";
    std::wstring error;
    // An empty path opens a new document rather than reading a file.
    JdApDocument* doc = jdhostOpenDocument(L"", error);
    ASSERT_NE(doc, nullptr);
    log.events.clear();
    ASSERT_EQ(jdhostSaveDrawing(doc, file.wstring(), error), JdNormal) << error;
    // DWGNAME changes inside the save, after the DXF output finishes and before saveComplete.
    EXPECT_EQ(log.only({L"beginSave", L"beginDxfOut", L"dxfOutComplete", L"saveComplete", L"sysVarChanged DWGNAME"}),
              (std::vector<std::wstring>{L"beginSave saved.dxf", L"beginDxfOut", L"dxfOutComplete",
                                         L"sysVarChanged DWGNAME 1", L"saveComplete saved.dxf"}));
    log.events.clear();
    // Read before closing, because the document is destroyed by jdhostCloseDocument.
    const std::wstring docName = doc->fileName();
    ASSERT_EQ(jdhostCloseDocument(doc), JdNormal);
    EXPECT_EQ(log.only({L"beginClose", L"documentToBeDestroyed", L"databaseToBeDestroyed"}),
              (std::vector<std::wstring>{L"beginClose", L"documentToBeDestroyed " + docName, L"databaseToBeDestroyed"}));

    log.events.clear();
    JdApDocument* opened = jdhostOpenDocument(file.wstring(), error);
    ASSERT_NE(opened, nullptr) << error;
    // The document is created and made current before the file is read, and endDwgOpen and
    // dwgFileOpened come only after the DXF input completes.
    EXPECT_EQ(log.only({L"beginDwgOpen", L"documentCreated", L"becameCurrent", L"beginDxfIn", L"dxfInComplete",
                        L"endDwgOpen", L"dwgFileOpened"}),
              (std::vector<std::wstring>{L"beginDwgOpen saved.dxf", L"documentCreated " + file.wstring(),
                                         L"becameCurrent " + file.wstring(), L"beginDxfIn", L"dxfInComplete",
                                         L"endDwgOpen saved.dxf", L"dwgFileOpened saved.dxf"}));
    ASSERT_EQ(jdhostCloseDocument(opened), JdNormal);

    // The LINE's group 10 value is not a number, so reading this file fails partway through.
    std::ofstream(dir / "broken.dxf") << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n";
    log.events.clear();
    EXPECT_EQ(jdhostOpenDocument((dir / "broken.dxf").wstring(), error), nullptr);
    // dwgFileOpened is in the filter but not in the expectation, so a failed open must not report
    // it.
    EXPECT_EQ(log.only({L"beginDwgOpen", L"beginDxfIn", L"abortDxfIn", L"endDwgOpen", L"dwgFileOpened"}),
              (std::vector<std::wstring>{L"beginDwgOpen broken.dxf", L"beginDxfIn", L"abortDxfIn",
                                         L"endDwgOpen broken.dxf null"}));
    fs::remove_all(dir);
}

// Switching documents: deactivated, activated, current.
TEST_F(HostEvents, SwitchingDocumentsTellsDeactivationAndActivation) {
    JdApDocManager* docs = jdDocManager();
    JdApDocument* before = docs->curDocument();
    // Creating the document makes it current, which gives the first three events; setCurDocument
    // then switches back for the last three.
    JdApDocument* other = docs->createDocument(L"Other.dwg");
    docs->setCurDocument(before);
    EXPECT_EQ(log.only({L"toBe", L"becameCurrent"}),
              (std::vector<std::wstring>{L"toBeDeactivated " + str(before->fileName()), L"toBeActivated Other.dwg",
                                         L"becameCurrent Other.dwg", L"toBeDeactivated Other.dwg",
                                         L"toBeActivated " + str(before->fileName()),
                                         L"becameCurrent " + str(before->fileName())}));
    docs->destroyDocument(other);
}

// UNDO's subcommands, one row each, told before they act.
TEST_F(HostEvents, UndoSubcommandsAreTold) {
    struct Case {
        std::vector<std::wstring> lines;
        const wchar_t* expected;
    };
    // Keywords are matched regardless of case; Back takes a confirming Yes; a bare Enter counts as
    // the number 1; Control One and All print as 1 and 2.
    const Case cases[] = {
        {{L"BEgin"}, L"undoBegin"},   {{L"End"}, L"undoEnd"},          {{L"Mark"}, L"undoMark"},
        {{L"Back", L"Yes"}, L"undoBack"}, {{L"Auto", L"OFF"}, L"undoAuto 0"}, {{L"Control", L"One"}, L"undoControl 1"},
        {{L"Control", L"All"}, L"undoControl 2"}, {{L"3"}, L"undoNumber 3"}, {{L""}, L"undoNumber 1"},
    };
    for (const Case& c : cases) {
        log.events.clear();
        run(L"UNDO", c.lines);
        EXPECT_EQ(log.only({L"undo"}), std::vector<std::wstring>{c.expected}) << c.expected;
    }
    log.events.clear();
    // U is reported the same way as UNDO with a count of 1.
    run(L"U", {});
    EXPECT_EQ(log.only({L"undo"}), std::vector<std::wstring>{L"undoNumber 1"});
}

// COPY is a deep clone: begin with an empty map, the translation and the
// end with one pair per copy, and the source's reactors hear "copied".
TEST_F(HostEvents, CopyIsADeepCloneAndTheSourceHearsItWasCopied) {
    const JdDbObjectId a = line(), b = line(3);
    ChangeLog changes;
    ASSERT_EQ(db()->addObjectReactor(a, &changes), JdNormal);
    log.events.clear();
    // ALL selects both lines, the empty line ends selection, then base point, second point, and an
    // empty line to finish.
    run(L"COPY", {L"ALL", L"", L"0,0", L"10,0", L""});
    // The prefix "beginDeepClone" also matches "beginDeepCloneXlation", so the translation event
    // is kept: the map is empty at the start and holds one pair per copied line at the translation
    // and at the end.
    EXPECT_EQ(log.only({L"beginDeepClone", L"endDeepClone", L"abortDeepClone"}),
              (std::vector<std::wstring>{L"beginDeepClone 0", L"beginDeepCloneXlation 2", L"endDeepClone 2"}));
    // Only a has the object reactor, so exactly one copied event is expected even though b is
    // copied too.
    EXPECT_EQ(changes.events, std::vector<std::wstring>{L"copied LINE to new"});
    (void)b;
}

// INSERT of a drawing file: the file is read, then the insertion is told
// with the objects it made.
TEST_F(HostEvents, InsertingADrawingFileIsTold) {
    const fs::path dir = fs::temp_directory_path() / ("ravn-insert-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        // The part database is written and destroyed before INSERT reads its file back.
        JdDbDatabase part;
        ASSERT_EQ(part.makeObject({S(0, L"LINE"), P(10, 0, 0), P(11, 1, 0)}), JdNormal);
        ASSERT_EQ(part.makeObject({S(0, L"CIRCLE"), P(10, 0, 0), JdDbTag::dbl(40, 1)}), JdNormal);
        ASSERT_EQ(part.writeDxfFile((dir / "part.dxf").wstring()), JdNormal);
    }
    log.events.clear();
    // The path is given without the .dxf extension and the block is reported as part; the three
    // empty lines accept the remaining defaults.
    EXPECT_EQ(run(L"INSERT", {(dir / "part").wstring(), L"0,0", L"", L"", L""}), JdNormal);
    // The prefix "dxfIn" catches dxfInComplete, so the file read and the insertion appear in one
    // sequence of five.
    const std::vector<std::wstring> got = log.only({L"beginInsert", L"otherInsert", L"endInsert", L"abortInsert", L"beginDxfIn", L"dxfIn"});
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], L"beginDxfIn");
    EXPECT_EQ(got[1], L"dxfInComplete");
    EXPECT_EQ(got[2], L"beginInsert part");
    EXPECT_EQ(got[3].rfind(L"otherInsert ", 0), 0u);
    // substr(12) skips the twelve characters of "otherInsert " to reach the mapping size.
    EXPECT_GE(std::stoi(got[3].substr(12)), 2);   // the line and the circle at least (and their layer)
    EXPECT_EQ(got[4], L"endInsert");
    fs::remove_all(dir);
}

// LISP at the command line: only the outermost pair is told; the text up to
// its first line break; an end without a start is ignored.
TEST_F(HostEvents, LispEvaluationIsToldOncePerCommandLine) {
    // An end with no start is ignored, so no lispEnded is logged here.
    jdedLispEnded();
    // Only the text up to the first line break is reported, as "(setq a 1)".
    jdedLispWillStart(L"(setq a 1)\n(princ a)");
    EXPECT_TRUE(jdedLispActive());
    // A nested start and its end raise nothing; the second end closes the outer evaluation.
    jdedLispWillStart(L"(nested)");
    jdedLispEnded();
    jdedLispEnded();
    EXPECT_FALSE(jdedLispActive());
    jdedLispWillStart(L"(getpoint)");
    jdedLispCancelled();
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"lispWillStart (setq a 1)", L"lispEnded",
                                                     L"lispWillStart (getpoint)", L"lispCancelled"}));
}

// Host modules: a load that fails is told as aborted; a real module as
// loaded and unloaded.
struct LinkerLog : JdRxDLinkerReactor {
    std::vector<std::wstring> events;
    void rxAppWillBeLoaded(const wchar_t* n) override { events.push_back(L"willLoad " + fs::path(n).filename().wstring()); }
    void rxAppLoaded(const wchar_t* n) override { events.push_back(L"loaded " + fs::path(n).filename().wstring()); }
    void rxAppLoadAborted(const wchar_t* n) override { events.push_back(L"aborted " + fs::path(n).filename().wstring()); }
    void rxAppWillBeUnloaded(const wchar_t* n) override {
        events.push_back(L"willUnload " + fs::path(n).filename().wstring());
    }
    void rxAppUnloaded(const wchar_t* n) override { events.push_back(L"unloaded " + fs::path(n).filename().wstring()); }
};

TEST_F(HostEvents, ModuleLoadsAndUnloadsAreTold) {
    LinkerLog linker;
    jdrxDynamicLinker()->addReactor(&linker);
    // The system registry returns the same linker and editor objects the accessor functions give.
    EXPECT_EQ(jdrxSysRegistry()->at(L"JdRxDynamicLinker"), jdrxDynamicLinker());
    EXPECT_EQ(jdrxSysRegistry()->at(L"JdEditor"), jdEditor());
    const fs::path dir = fs::temp_directory_path() / ("ravn-linker-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // A file that is not a shared library, so loading it is announced and then aborted.
    std::ofstream(dir / "junk.so") << "not a library";
    EXPECT_EQ(jdedJrxLoad((dir / "junk.so").wstring().c_str()), JdError);
    EXPECT_EQ(linker.events, (std::vector<std::wstring>{L"willLoad junk.so", L"aborted junk.so"}));
    linker.events.clear();
    const fs::path probe = fs::path(jdhostExecutableDir()) / "liblinker_probe.so";
    ASSERT_EQ(jdedJrxLoad(probe.wstring().c_str()), JdNormal);
    // Unloaded by module name, without the directory or extension, yet the events give the
    // library's file name.
    EXPECT_EQ(jdedJrxUnload(L"liblinker_probe"), JdNormal);
    EXPECT_EQ(linker.events, (std::vector<std::wstring>{L"willLoad liblinker_probe.so", L"loaded liblinker_probe.so",
                                                        L"willUnload liblinker_probe.so", L"unloaded liblinker_probe.so"}));
    fs::remove_all(dir);
}

}  // namespace
