// The undo log's steps, groups and marks (design note in jddbundo.h); the
// reversal of each note is the database's own (JdDbDatabase::undoNote).
#include "jddbundo.h"

#include "jddbdatabase.h"

// Keeps a flat list of undo notes in m_notes, and a list of steps in m_steps that each record the
// note index where they begin, so a step owns every note from its start to the next step's start.
// A step is either loose (opened by a note outside any command), a command or group step, or a
// mark that holds no notes. Nested commands and commands inside a group add to the one open step.
// Undo pops steps from the back and hands their notes, newest first, to the database's undoNote.
void JdDbUndoLog::note(JdDbUndoNote n) {
    if (!recording()) return;
    if (!m_stepOpen) openStep(true);
    m_notes.push_back(std::move(n));
}

void JdDbUndoLog::openStep(bool loose) {
    // In single-step mode each new step first discards the whole log, so at most one step is kept.
    if (m_control & kOne) {
        m_steps.clear();
        m_notes.clear();
    }
    m_steps.push_back({m_notes.size(), false, loose});
    m_stepOpen = true;
}

// Loose changes end where a command or group begins.
void JdDbUndoLog::closeLoose() {
    if (m_stepOpen && !m_steps.empty() && m_steps.back().loose) m_stepOpen = false;
}

void JdDbUndoLog::beginCommand() {
    // m_depth rises even on an early return, so endCommand's matching decrement keeps the count
    // paired, and only the outermost command closes the step.
    if (m_depth++ > 0 || m_groupOpen || !(m_control & kOn)) return;
    closeLoose();
    openStep(false);
}

void JdDbUndoLog::endCommand() {
    if (m_depth == 0) return;
    if (--m_depth == 0 && !m_groupOpen) m_stepOpen = false;
}

void JdDbUndoLog::beginGroup() {
    if (!(m_control & kOn) || (m_control & kOne)) return;
    if (m_groupOpen) endGroup();
    closeLoose();
    openStep(false);
    m_groupOpen = true;
}

void JdDbUndoLog::endGroup() {
    if (!m_groupOpen) return;
    m_groupOpen = false;
    m_stepOpen = false;
}

void JdDbUndoLog::mark() {
    if (!(m_control & kOn) || (m_control & kOne) || m_groupOpen) return;
    closeLoose();
    m_steps.push_back({m_notes.size(), true, false});
    m_stepOpen = false;
}

size_t JdDbUndoLog::markCount() const {
    size_t n = 0;
    for (const Step& s : m_steps) n += s.mark ? 1 : 0;
    return n;
}

// Needs a non-empty m_steps, which both callers check. If step.first is 3 and there are 5 notes,
// note 4 and then note 3 are undone.
void JdDbUndoLog::undoLastStep() {
    const Step step = m_steps.back();
    m_steps.pop_back();
    ++m_paused;
    while (m_notes.size() > step.first) {
        const JdDbUndoNote n = std::move(m_notes.back());
        m_notes.pop_back();
        m_db->undoNote(n);
    }
    --m_paused;
    m_stepOpen = false;
}

size_t JdDbUndoLog::undo(size_t count) {
    endGroup();
    m_stepOpen = false;
    size_t undone = 0;
    while (undone < count && !m_steps.empty()) {
        // Marks do not count toward count; they are only dropped on the way past.
        if (m_steps.back().mark) {
            m_steps.pop_back();
            continue;
        }
        undoLastStep();
        ++undone;
    }
    return undone;
}

bool JdDbUndoLog::undoBack() {
    endGroup();
    m_stepOpen = false;
    while (!m_steps.empty()) {
        // Stops at the newest mark and removes it; returns false when the log was emptied without
        // finding one.
        if (m_steps.back().mark) {
            m_steps.pop_back();
            return true;
        }
        undoLastStep();
    }
    return false;
}

void JdDbUndoLog::clear() {
    m_steps.clear();
    m_notes.clear();
    m_stepOpen = false;
    m_groupOpen = false;
}

void JdDbUndoLog::setControl(bool on, bool one) {
    // Turning the log off also clears it.
    m_control &= ~(kOn | kOne);
    if (!on) {
        clear();
        return;
    }
    m_control |= kOn | (one ? kOne : 0);
    if (one) {
        m_groupOpen = false;
        // Only the last step stays.
        if (m_steps.size() > 1) {
            const Step last = m_steps.back();
            // The kept step's notes move to the front, so its start index becomes 0.
            m_notes.erase(m_notes.begin(), m_notes.begin() + static_cast<std::ptrdiff_t>(last.first));
            m_steps.assign(1, {0, last.mark, last.loose});
        }
    }
}

void JdDbUndoLog::setAuto(bool on) {
    if (on) m_control |= kAuto;
    else m_control &= ~kAuto;
}
