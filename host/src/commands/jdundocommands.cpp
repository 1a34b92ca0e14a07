// Host commands that take changes back or only look: UNDO and U over the
// drawing's undo log (jddbundo.h), ZOOM, REGEN and REDRAW (accepted with
// their options; the host has no screen), and SETVAR.
#include "jdcommandgroups.h"

#include "jdcmdprocessor.h"
#include "jdcmdsupport.h"
#include "jdhostmessages.h"

#include "jdedit.h"
#include "jdeditor.h"
#include "jdstring.h"
#include "jdutil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using jdhost::Msg;

// Fetched anew at each use rather than kept, because the current document, and with it the working
// database, can change between calls. It is null when no document is current, and callers turn
// that into JdError or silence.
JdDbUndoLog* undoLog() {
    JdDbDatabase* db = jddbWorkingDatabase();
    return db ? &db->undoLog() : nullptr;
}

// Takes back `count` steps and says so when nothing or everything went.
void undoSteps(JdDbUndoLog& log, size_t count) {
    // A switched-off log is reported before its step count is looked at, so a disabled log never
    // prints the nothing-to-undo message.
    if (!(log.control() & JdDbUndoLog::kOn)) {
        jdutPrintf(jdhost::message(Msg::UndoDisabled));
        return;
    }
    if (log.stepCount() == 0) {
        jdutPrintf(jdhost::message(Msg::NothingToUndo));
        return;
    }
    // The count may exceed the recorded steps. The message depends only on what is left: when
    // undo(count) empties the log it is printed, and when steps remain nothing is said.
    log.undo(count);
    if (log.stepCount() == 0) jdutPrintf(jdhost::message(Msg::EverythingUndone));
}

// UNDO's subcommands are told to the editor reactors before they act.
// Answers the log anew: a reactor may have changed the current drawing.
template <class F>
JdDbUndoLog* tell(F f) {
    // The reactors hear of the subcommand before the log acts. The log is looked up only after
    // they return, so the caller works on whatever drawing is current then; null means there is
    // none and the caller gives up.
    jdEditor()->notify(f);
    return undoLog();
}

JdCmdTask cmdU(JdCmdContext&) {
    // U is UNDO with the default count of 1 and no prompt. With no drawing it does nothing and
    // still ends normally, unlike UNDO, which ends with JdError.
    if (JdDbUndoLog* log = tell([](JdEditorReactor* r) { r->undoSubcommandNumber(1); })) undoSteps(*log, 1);
    co_return JdNormal;
}

JdCmdTask cmdUndo(JdCmdContext& c) {
    JdDbUndoLog* log = undoLog();
    if (!log) co_return JdError;
    // Enter, a whole number or one of the six keywords comes back. Any other answer matches no
    // branch below and ends the command normally with nothing done.
    const JdCmdAnswer a = co_await c.ask(
        L"\nEnter the number of operations to undo or [Auto/Control/BEgin/End/Mark/Back] <1>: ",
        kWantInteger | kWantEnter, kw(L"Auto", L"Control", L"BEgin", L"End", L"Mark", L"Back"));
    if (!(log = undoLog())) co_return JdError;   // the drawing may have changed while asking
    if (a.kind == JdCmdAnswer::Enter) {
        if (!(log = tell([](JdEditorReactor* r) { r->undoSubcommandNumber(1); }))) co_return JdError;
        undoSteps(*log, 1);
    } else if (a.kind == JdCmdAnswer::Integer) {
        // Zero and negative counts are refused with a message before any reactor hears of them.
        if (a.integer < 1) {
            jdutPrintf(jdhost::message(Msg::ValueMustBePositive));
            co_return JdError;
        }
        // Reactors take an int, so the count they hear is clamped: 5000000000 reaches them as
        // 2147483647, while the log is still asked for the full count.
        const int steps = static_cast<int>(std::min<long>(a.integer, INT32_MAX));
        if (!(log = tell([steps](JdEditorReactor* r) { r->undoSubcommandNumber(steps); }))) co_return JdError;
        undoSteps(*log, size_t(a.integer));
    } else if (a.text == L"BEgin") {
        if (!(log = tell([](JdEditorReactor* r) { r->undoSubcommandBegin(); }))) co_return JdError;
        log->beginGroup();
    } else if (a.text == L"End") {
        if (!(log = tell([](JdEditorReactor* r) { r->undoSubcommandEnd(); }))) co_return JdError;
        log->endGroup();
    } else if (a.text == L"Mark") {
        if (!(log = tell([](JdEditorReactor* r) { r->undoSubcommandMark(); }))) co_return JdError;
        log->mark();
    } else if (a.text == L"Back") {
        // With no mark, Back takes the log back to its start, so the user confirms first. Only the
        // keyword No stops it; Enter or Yes go on.
        if (log->markCount() == 0) {
            const JdCmdAnswer ok = co_await c.ask(L"\nThis will undo everything. OK? <Y>: ", kWantEnter, kw(L"Yes", L"No"));
            if (ok.kind == JdCmdAnswer::Keyword && ok.text == L"No") co_return JdNormal;
        }
        if (!(log = tell([](JdEditorReactor* r) { r->undoSubcommandBack(); }))) co_return JdError;
        // A false answer from undoBack is reported as everything having been undone.
        if (!log->undoBack()) jdutPrintf(jdhost::message(Msg::EverythingUndone));
    } else if (a.text == L"Auto") {
        const JdCmdAnswer on = co_await c.ask(L"\nEnter UNDO Auto mode [ON/OFF] <ON>: ", kWantEnter, kw(L"ON", L"OFF"));
        // Enter and ON both mean on; only the keyword OFF turns Auto off.
        const bool autoOn = !(on.kind == JdCmdAnswer::Keyword && on.text == L"OFF");
        if (!(log = tell([autoOn](JdEditorReactor* r) { r->undoSubcommandAuto(autoOn); }))) co_return JdError;
        log->setAuto(autoOn);
    } else if (a.text == L"Control") {
        const JdCmdAnswer k = co_await c.ask(L"\nEnter an UNDO control option [All/None/One] <All>: ", kWantEnter,
                                            kw(L"All", L"None", L"One"));
        // Enter stands for the default All, so the two lines below see one of three words.
        const std::wstring w = k.kind == JdCmdAnswer::Enter ? L"All" : k.text;
        const JdUndoControlOption option = w == L"None" ? kJdUndoControlNone : w == L"One" ? kJdUndoControlOne : kJdUndoControlAll;
        if (!(log = tell([option](JdEditorReactor* r) { r->undoSubcommandControl(option); }))) co_return JdError;
        // The three options map onto two flags: None gives (false, false), One gives (true, true)
        // and All gives (true, false). Reactors get the enum and the log gets the flags.
        log->setControl(w != L"None", w == L"One");
    }
    co_return JdNormal;
}

// ZOOM: its options are read and ignored (no screen).
JdCmdTask cmdZoom(JdCmdContext& c) {
    const JdCmdAnswer a = co_await c.ask(
        L"\nSpecify corner of window, enter a scale factor (nX or nXP), or\n[All/Center/Extents/Previous/Scale/Window/Object] <real time>: ",
        kWantPoint | kWantReal | kWantText | kWantEnter,
        kw(L"All", L"Center", L"Extents", L"Previous", L"Scale", L"Window", L"Object"));
    // A point answer starts a window whose opposite corner is asked from that point. Reals, text
    // and the keywords All, Extents and Previous need no further input.
    if (a.kind == JdCmdAnswer::Point) {
        co_await c.askFrom(L"\nSpecify opposite corner: ", kWantPoint, a.point);
    } else if (a.kind == JdCmdAnswer::Keyword) {
        if (a.text == L"Window") {
            const JdCmdAnswer p = co_await c.ask(L"\nSpecify first corner: ", kWantPoint);
            co_await c.askFrom(L"\nSpecify opposite corner: ", kWantPoint, p.point);
        } else if (a.text == L"Center") {
            const JdCmdAnswer p = co_await c.ask(L"\nSpecify center point: ", kWantPoint);
            co_await c.askFrom(L"\nEnter magnification or height <current>: ", kWantDistance | kWantText | kWantEnter, p.point);
        } else if (a.text == L"Scale") {
            co_await c.ask(L"\nEnter a scale factor (nX or nXP): ", kWantReal | kWantText);
        } else if (a.text == L"Object") {
            co_await c.select(false);
        }
    }
    co_return JdNormal;
}

// REGEN, REGENALL, REDRAW and REDRAWALL all land here and finish at once.
JdCmdTask cmdNothing(JdCmdContext&) { co_return JdNormal; }

// SETVAR: the value is read as the variable's kind reads it.
JdCmdTask cmdSetvar(JdCmdContext& c) {
    JdCmdAnswer a = co_await c.ask(L"\nEnter variable name: ", kWantText);
    const std::wstring name = a.text;
    const int type = jdhost::varType(name.c_str());
    // varType answers 0 for a name it does not know, which ends SETVAR before any value is asked
    // for.
    if (!type) {
        jdutPrintf(jdhost::message(Msg::VariableUnknown), name.c_str());
        co_return JdError;
    }
    // Enter is always allowed so that an empty answer leaves the variable as it is. The type then
    // adds the one input kind its value is read from, and any type not listed takes text, blanks
    // included.
    unsigned want = kWantEnter;
    switch (type) {
    case JdRtShort: case JdRtLong: want |= kWantInteger; break;
    case JdRtReal: case JdRtAngle: case JdRtOrient: want |= kWantReal; break;
    case JdRtPoint2d: case JdRtPoint3d: want |= kWantPoint; break;
    default: want |= kWantText | kWantBlanks; break;
    }
    JdString prompt;
    prompt.format(L"\nEnter new value for %s: ", name.c_str());
    a = co_await c.ask(prompt.c_str(), want);
    if (a.kind == JdCmdAnswer::Enter) co_return JdNormal;
    // All answer fields are handed over together, and setVarFrom is given the type to pick the one
    // that counts. Any status other than JdNormal is reported as a rejected value.
    const int status = jdhost::setVarFrom(name.c_str(), type, a.number, a.integer, a.point, a.text);
    if (status != JdNormal) {
        jdutPrintf(jdhost::message(Msg::VariableRejected), name.c_str());
        co_return JdError;
    }
    co_return JdNormal;
}

// The list ends with an all-null entry. Only U and UNDO carry kJdCmdNoUndoStep.
const JdHostCommand kUndoCommands[] = {
    {L"U", nullptr, cmdU, kJdCmdNoUndoStep},
    {L"UNDO", nullptr, cmdUndo, kJdCmdNoUndoStep},
    {L"ZOOM", nullptr, cmdZoom},
    {L"REGEN", nullptr, cmdNothing},
    {L"REGENALL", nullptr, cmdNothing},
    {L"REDRAW", nullptr, cmdNothing},
    {L"REDRAWALL", nullptr, cmdNothing},
    {L"SETVAR", nullptr, cmdSetvar},
    {nullptr, nullptr},
};

}  // namespace

// Hands out the file-local table itself.
const JdHostCommand* jdhost::undoCommands() { return kUndoCommands; }
