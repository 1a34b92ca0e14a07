// The undo log of a drawing database: what U and UNDO take back.
//
// Why. Every change of a drawing passes through the database's one change
// path (make, modify, erase, restore); the log notes each change as it
// passes, so undoing is replaying the notes backwards. No copy of the
// drawing is ever taken: a made object or an erase costs one note (kind and
// slot, a few bytes), a modification keeps the object's data as it was
// before (its sparse fields and extended data only). Memory is therefore
// bounded by what the recorded changes hold.
//
// Steps. Notes are grouped into steps, the units U takes back: one per host
// command (commands started while another step is open join it), one per
// UNDO BEGIN ... END group, and for changes made outside any command (a
// LISP program's ENTMAKE at the command line) one step of consecutive loose
// changes, closed by the next command. A mark (UNDO MARK) is an empty step
// that UNDO BACK stops at.
//
// Costs: recording O(1) amortised (plus the copy of a modified object's
// data); undoing a step O(notes in it) plus the restore of each object;
// UNDOCTL and the step count O(1).
//
// Invariants: the notes of a step are contiguous and in the order the
// changes happened; undoing never records (the log is paused meanwhile);
// a log that is off (UNDO CONTROL NONE) holds nothing; with CONTROL ONE at
// most the last step is kept. Loading a drawing file empties the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class JdDbDatabase;
struct JdDbObjectSnapshot;   // a modified object's previous data (database's own)

// One change as the log keeps it. A change outside the database that a
// command makes with it (a current layer it sets) comes as `revert`, which
// puts the old state back.
struct JdDbUndoNote {
    enum Kind : uint8_t { Made, Modified, Erased, Restored, Other } kind = Made;
    uint32_t slot = 0;
    std::shared_ptr<const JdDbObjectSnapshot> before;   // Modified only
    std::function<void()> revert;                       // Other only
};

class JdDbUndoLog {
public:
    // UNDOCTL bits.
    enum Control : int { kOn = 1, kOne = 2, kAuto = 4, kGroup = 8, kZoomCombined = 16, kLayerCombined = 32 };

    explicit JdDbUndoLog(JdDbDatabase* db) : m_db(db) {}
    JdDbUndoLog(const JdDbUndoLog&) = delete;
    JdDbUndoLog& operator=(const JdDbUndoLog&) = delete;

    // --- recording (called by the database's change path) ---
    bool recording() const { return (m_control & kOn) && m_paused == 0; }
    void note(JdDbUndoNote n);

    // --- steps ---
    // A command starts and ends: the outermost one opens a step (closing
    // any loose one); nested ones join the step that is open.
    void beginCommand();
    void endCommand();
    // UNDO BEGIN / END. A BEGIN while a group is open ends that group first.
    void beginGroup();
    void endGroup();
    bool groupOpen() const { return m_groupOpen; }
    // UNDO MARK.
    void mark();
    size_t markCount() const;
    // Takes back the last `count` steps (marks are passed over and removed);
    // answers how many steps with changes were undone. An open group is
    // closed first.
    size_t undo(size_t count);
    // UNDO BACK: takes back every step after the last mark and removes the
    // mark; answers false when there was no mark (then everything was
    // undone).
    bool undoBack();
    // Number of steps kept (marks included).
    size_t stepCount() const { return m_steps.size(); }
    // Drops every step.
    void clear();

    // --- control (UNDO CONTROL / AUTO) ---
    int control() const { return m_control | (m_groupOpen ? kGroup : 0); }
    // ALL: on; NONE: off (the log is emptied); ONE: a single step is kept.
    void setControl(bool on, bool one);
    void setAuto(bool on);

private:
    struct Step {
        size_t first = 0;      // index of its first note
        bool mark = false;
        bool loose = false;    // changes made outside any command
    };
    void openStep(bool loose);
    void closeLoose();
    void undoLastStep();

    JdDbDatabase* m_db;
    std::vector<JdDbUndoNote> m_notes;
    std::vector<Step> m_steps;
    int m_control = kOn | kAuto | kZoomCombined;
    int m_depth = 0;            // commands running
    bool m_groupOpen = false;
    bool m_stepOpen = false;    // the last step still takes notes
    int m_paused = 0;
};
