// Host events: the editor reactor and the editor object that keeps them,
// and the overview of every reactor interface the host fires.
//
// Why. Programs keep things in step with the drawing (renumber tags when an
// object is copied, log every command, refuse a layer change) by hearing
// host events as they happen. The host fires each event from the one place
// where the thing happens, so a program hears it whichever way it was
// caused (typed, sent by a program, undone). Five interfaces:
//  - JdEditorReactor (here): commands, LISP evaluation at the command line,
//    drawing files (open, save, DXF in and out, close), databases made and
//    destroyed, system variables, UNDO's subcommands, block insertion, deep
//    clone (COPY), the pick-first set and the current layout. Registered
//    with the editor object, which the system registry holds under
//    "JdEditor" (jdEditor() finds it);
//  - JdDbDatabaseReactor (jddbdatabase.h): every object appended,
//    unappended, reappended, opened for modify, modified, erased, unerased,
//    from the database's one change path, undo included;
//  - JdDbObjectReactor (jddbdatabase.h): the same changes seen from one
//    object, attached to its id (JdDbDatabase::addObjectReactor), plus
//    copied, sub-object modified, modify undone, extended data modified,
//    closed, cancelled and goodbye;
//  - JdApDocManagerReactor (jdapdoc.h): documents created, to be destroyed,
//    activated, deactivated, made current, and their lock modes;
//  - JdRxDLinkerReactor (jdrx.h): host modules loaded and unloaded.
// Every event's data comes as C++ arguments (names as wide text, objects as
// ids, databases and documents as pointers valid during the call).
//
// Events with no source in this host (there are no toolbars, windows,
// mouse clicks, external references or WBLOCK): their virtuals exist so that
// reactors of those kinds can be made and registered; they never fire.
//
// Costs. Firing an event is O(reactors registered for it); with none it is
// one test. Registering or removing a reactor is O(1) amortised
// (jdreactorlist.h). An object's own reactors are found per change in O(1)
// (hash on the object's slot, skipped entirely while the database has none).
//
// Invariants.
//  - Re-entrancy: a reactor may add or remove reactors (itself or another),
//    change the drawing, set variables or fire further events while it is
//    being notified. A reactor removed during an event is not called after
//    its removal; one added is called from the next event on. Events fired
//    from inside a reactor nest; the host does not loop on its own (the
//    engine bounds how deep callbacks nest).
//  - Nothing dangles: a reactor's destructor removes it from every source it
//    is registered with (editor, document manager, linker, databases,
//    objects); a database being destroyed tells its database reactors
//    (databaseToBeDestroyed) and each object's reactors (goodbye), then
//    forgets them. Pointers given to a reactor are valid for the call only.
//  - Order: "will" events come before the change, their pair after it, in
//    the order a user sees the steps (commandWillStart, the command's own
//    object and variable events, commandEnded).
//  - Commands may not start from a reactor (the command processor refuses).
#pragma once

#include <string>

#include "jddbdatabase.h"
#include "jdreactorlist.h"
#include "jdrx.h"

class JdApDocument;

// UNDO CONTROL's options, as undoSubcommandControl reports them.
enum JdUndoControlOption : int {
    kJdUndoControlNone = 0,
    kJdUndoControlOne  = 1,
    kJdUndoControlAll  = 2,
};

// Editor-side events. Every virtual is a no-op by default; a reactor
// overrides those it wants.
class JdEditorReactor {
public:
    JdEditorReactor() = default;
    // Removes the reactor from the editor when it is still registered.
    virtual ~JdEditorReactor();
    JdEditorReactor(const JdEditorReactor&) = delete;
    JdEditorReactor& operator=(const JdEditorReactor&) = delete;

    // --- commands (the command processor) ---
    // Names are the command's global name in upper case, without "_" or ".".
    virtual void unknownCommand(const wchar_t* /*cmdName*/) {}
    virtual void commandWillStart(const wchar_t* /*cmdName*/) {}
    virtual void commandEnded(const wchar_t* /*cmdName*/) {}
    virtual void commandCancelled(const wchar_t* /*cmdName*/) {}
    virtual void commandFailed(const wchar_t* /*cmdName*/) {}

    // --- LISP evaluation at the command line (jdedLispWillStart below) ---
    // `firstLine`: the text typed, up to its first line break.
    virtual void lispWillStart(const wchar_t* /*firstLine*/) {}
    virtual void lispEnded() {}
    virtual void lispCancelled() {}

    // --- drawing files and databases ---
    // A document is about to close (its database still whole).
    virtual void beginClose(JdDbDatabase* /*db*/) {}
    // Reading a drawing file: before the read, after a failed read (the
    // database is empty then), after a good one.
    virtual void beginDxfIn(JdDbDatabase* /*db*/) {}
    virtual void abortDxfIn(JdDbDatabase* /*db*/) {}
    virtual void dxfInComplete(JdDbDatabase* /*db*/) {}
    // Writing a drawing file.
    virtual void beginDxfOut(JdDbDatabase* /*db*/) {}
    virtual void abortDxfOut(JdDbDatabase* /*db*/) {}
    virtual void dxfOutComplete(JdDbDatabase* /*db*/) {}
    virtual void databaseConstructed(JdDbDatabase* /*db*/) {}
    virtual void databaseToBeDestroyed(JdDbDatabase* /*db*/) {}
    // Opening a drawing as a document: before anything is read; after it
    // was read (`db` null when the file did not read); dwgFileOpened once
    // the document holds the drawing.
    virtual void beginDwgOpen(const wchar_t* /*fileName*/) {}
    virtual void endDwgOpen(const wchar_t* /*fileName*/, JdDbDatabase* /*db*/) {}
    virtual void dwgFileOpened(JdDbDatabase* /*db*/, const wchar_t* /*fileName*/) {}
    // Saving a drawing: before the file is written, and after it was
    // written (not when the write failed: abortDxfOut tells that).
    virtual void beginSave(JdDbDatabase* /*db*/, const wchar_t* /*fileName*/) {}
    virtual void saveComplete(JdDbDatabase* /*db*/, const wchar_t* /*fileName*/) {}

    // --- system variables (JDEDSETVAR, SETVAR and the commands) ---
    // `varName` in upper case. sysVarChanged tells whether the value was
    // taken (false: refused, the old value stands).
    virtual void sysVarWillChange(const wchar_t* /*varName*/) {}
    virtual void sysVarChanged(const wchar_t* /*varName*/, bool /*success*/) {}

    // --- UNDO's subcommands, each before it takes effect ---
    virtual void undoSubcommandAuto(bool /*on*/) {}
    virtual void undoSubcommandControl(JdUndoControlOption /*option*/) {}
    virtual void undoSubcommandBegin() {}
    virtual void undoSubcommandEnd() {}
    virtual void undoSubcommandMark() {}
    virtual void undoSubcommandBack() {}
    virtual void undoSubcommandNumber(int /*steps*/) {}

    // --- insertion of a block (INSERT) ---
    // beginInsert names the block; beginInsertM is for an insertion given
    // as a transformation (never fired here). otherInsert lists the objects
    // made (source id -> made id), then endInsert, or abortInsert when the
    // insertion was refused.
    virtual void beginInsert(JdDbDatabase* /*to*/, const wchar_t* /*blockName*/, JdDbDatabase* /*from*/) {}
    virtual void beginInsertM(JdDbDatabase* /*to*/, const double* /*xform4x4*/, JdDbDatabase* /*from*/) {}
    virtual void otherInsert(JdDbDatabase* /*to*/, const JdDbIdMapping& /*idMap*/, JdDbDatabase* /*from*/) {}
    virtual void endInsert(JdDbDatabase* /*to*/) {}
    virtual void abortInsert(JdDbDatabase* /*to*/) {}

    // --- deep clone (COPY) ---
    // beginDeepClone with the map still empty; beginDeepCloneXlation once
    // every copy is made (source id -> copy id); endDeepClone after, or
    // abortDeepClone when the copy was given up.
    virtual void beginDeepClone(JdDbDatabase* /*to*/, const JdDbIdMapping& /*idMap*/) {}
    virtual void beginDeepCloneXlation(const JdDbIdMapping& /*idMap*/) {}
    virtual void abortDeepClone(const JdDbIdMapping& /*idMap*/) {}
    virtual void endDeepClone(const JdDbIdMapping& /*idMap*/) {}

    // --- miscellaneous ---
    // The pick-first set changed (made, replaced or cleared).
    virtual void pickfirstModified() {}
    // The current layout changed; `layoutName` as stored ("Model" too).
    virtual void layoutSwitched(const wchar_t* /*layoutName*/) {}

    // --- never fired by this host (no toolbars, windows, mouse, xrefs or
    // WBLOCK); present so that such reactors can be registered ---
    virtual void toolbarBitmapSizeWillChange(bool /*large*/) {}
    virtual void toolbarBitmapSizeChanged(bool /*large*/) {}
    virtual void docFrameMovedOrResized(long /*window*/, bool /*moved*/) {}
    virtual void mainFrameMovedOrResized(long /*window*/, bool /*moved*/) {}
    virtual void beginDoubleClick(const JdGePoint3d& /*clickPoint*/) {}
    virtual void beginRightClick(const JdGePoint3d& /*clickPoint*/) {}
    virtual void beginAttach(JdDbDatabase* /*to*/, const wchar_t* /*fileName*/, JdDbDatabase* /*from*/) {}
    virtual void otherAttach(JdDbDatabase* /*to*/, JdDbDatabase* /*from*/) {}
    virtual void abortAttach(JdDbDatabase* /*from*/) {}
    virtual void endAttach(JdDbDatabase* /*to*/) {}
    virtual void redirected(JdDbObjectId /*newId*/, JdDbObjectId /*oldId*/) {}
    virtual void comandeered(JdDbDatabase* /*to*/, JdDbObjectId /*id*/, JdDbDatabase* /*from*/) {}
    virtual void beginRestore(JdDbDatabase* /*to*/, const wchar_t* /*blockName*/, JdDbDatabase* /*from*/) {}
    virtual void abortRestore(JdDbDatabase* /*to*/) {}
    virtual void endRestore(JdDbDatabase* /*to*/) {}
    virtual void xrefSubcommandBindItem(JdDbDatabase* /*db*/, JdDbObjectId /*blockId*/) {}
    virtual void xrefSubcommandAttachItem(JdDbDatabase* /*db*/, const wchar_t* /*path*/) {}
    virtual void xrefSubcommandOverlayItem(JdDbDatabase* /*db*/, const wchar_t* /*path*/) {}
    virtual void xrefSubcommandDetachItem(JdDbDatabase* /*db*/, JdDbObjectId /*blockId*/) {}
    virtual void xrefSubcommandPathItem(JdDbDatabase* /*db*/, JdDbObjectId /*blockId*/, const wchar_t* /*newPath*/) {}
    virtual void xrefSubcommandReloadItem(JdDbDatabase* /*db*/, JdDbObjectId /*blockId*/) {}
    virtual void xrefSubcommandUnloadItem(JdDbDatabase* /*db*/, JdDbObjectId /*blockId*/) {}
    virtual void wblockNotice(JdDbDatabase* /*db*/) {}
    virtual void beginWblockPt(JdDbDatabase* /*to*/, JdDbDatabase* /*from*/, const JdGePoint3d& /*insertionPoint*/) {}
    virtual void beginWblockId(JdDbDatabase* /*to*/, JdDbDatabase* /*from*/, JdDbObjectId /*blockId*/) {}
    virtual void beginWblock(JdDbDatabase* /*to*/, JdDbDatabase* /*from*/) {}
    virtual void otherWblock(JdDbDatabase* /*to*/, const JdDbIdMapping& /*idMap*/, JdDbDatabase* /*from*/) {}
    virtual void abortWblock(JdDbDatabase* /*to*/) {}
    virtual void endWblock(JdDbDatabase* /*to*/) {}
    virtual void beginWblockObjects(JdDbDatabase* /*from*/, const JdDbIdMapping& /*idMap*/) {}
};

// The host's editor object: the editor reactors of the session. One per
// process, held by the system registry under "JdEditor" and never destroyed
// (modules may remove reactors while the process exits).
class JdEditor : public JdRxObject {
public:
    // False when null or already registered.
    bool addReactor(JdEditorReactor* r) { return m_reactors.add(r); }
    // False when not registered.
    bool removeReactor(JdEditorReactor* r) { return m_reactors.remove(r); }
    bool hasReactor(JdEditorReactor* r) const { return m_reactors.contains(r); }
    bool hasReactors() const { return !m_reactors.empty(); }
    // Calls `f(reactor)` for every registered reactor (see jdreactorlist.h).
    template <class F>
    void notify(F&& f) { m_reactors.notify(std::forward<F>(f)); }

private:
    JdReactorList<JdEditorReactor> m_reactors;
};

// The editor object (made and entered in the system registry on first use).
JdEditor* jdEditor();

// LISP evaluation at the command line. Whoever evaluates text the user
// typed at the command line (the LISP engine's evaluate operation of its
// engine interface, or the console) calls jdedLispWillStart with the text
// before evaluating it, then exactly one of jdedLispEnded (the evaluation
// finished, with or without a LISP error) or jdedLispCancelled (the user
// cancelled or the evaluation was aborted). Calls nest (a command run from
// LISP that evaluates LISP again): only the outermost pair fires events, so
// reactors see one start and one end per command-line evaluation. An end
// without a start is ignored.
void jdedLispWillStart(const wchar_t* text);
void jdedLispEnded();
void jdedLispCancelled();
// Whether a command-line LISP evaluation is running.
bool jdedLispActive();

// Command events. The host's command processor fires them for its own
// commands and the modules' (jdedCommandStack); whoever runs a command
// outside it (the console running a LISP-defined command through the
// engine) calls jdhostCommandWillStart before and jdhostCommandEnded after.
// `name`: the command's name in upper case without "_" or ".". The
// document is locked for write while the outermost command runs
// (documentLockModeWillChange/Changed). `status` picks the event: JdNormal
// or JdNone commandEnded, JdCancel commandCancelled, anything else
// commandFailed.
void jdhostCommandWillStart(const wchar_t* name);
void jdhostCommandEnded(const wchar_t* name, int status);
