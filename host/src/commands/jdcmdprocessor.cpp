// The command processor (design note in jdcmdprocessor.h): starting and
// cancelling commands, reading and checking each value against the
// command's request, the "Select objects:" loop, and the host calls that
// programs and the console use (jdedcommand.h, jdhostcommands.h).
#include "jdcmdprocessor.h"

#include "jdcommandgroups.h"
#include "jdcmdsupport.h"
#include "jdhostmessages.h"

#include "jdcmd.h"
#include "jdedcommand.h"
#include "jdedit.h"
#include "jdeditor.h"
#include "jdedparse.h"
#include "jdhost.h"
#include "jdss.h"
#include "jdstring.h"
#include "jdsysvar.h"
#include "jdutil.h"
#include "jdhost_internal.h"
#include "selection/jdsspool.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <unordered_set>

namespace {

using jdhost::Msg;

// Strips leading and trailing characters that iswspace accepts; a string of only blanks, or an
// empty one, gives the empty string.
std::wstring trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(s[b])) ++b;
    while (e > b && std::iswspace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Upper-cases character by character through the host's own mapping, not the C locale, so keyword
// matching does not depend on the locale.
std::wstring upper(const std::wstring& s) {
    std::wstring u;
    for (wchar_t c : s) u += jdhost::charUpper(c);
    return u;
}

// The keyword of the list that `word` names: the whole keyword, or its
// capital letters ("LType": LT; "ltScale": S) followed by any more of its
// letters; a leading '_' asks for the untranslated keyword, the same here.
// Empty when none matches.
std::wstring matchKeyword(std::wstring word, const std::vector<std::wstring>& keywords) {
    while (!word.empty() && word.front() == L'_') word.erase(0, 1);
    // A word made only of underscores matches no keyword.
    if (word.empty()) return {};
    const std::wstring w = upper(word);
    // Keywords are tried in list order and the first match wins; an exact match of the whole
    // keyword, ignoring case, is tested before abbreviations.
    for (const std::wstring& k : keywords) {
        const std::wstring ku = upper(k);
        if (w == ku) return k;
        // `from` is the start of the keyword's first run of capitals, digits or '?', and `caps` is
        // its end; later capitals count as ordinary letters of the tail.
        size_t from = 0;
        while (from < k.size() && !(std::iswupper(k[from]) || std::iswdigit(k[from]) || k[from] == L'?')) ++from;
        size_t caps = from;
        while (caps < k.size() && (std::iswupper(k[caps]) || std::iswdigit(k[caps]) || k[caps] == L'?')) ++caps;
        // A keyword with no such run can only be matched whole.
        if (from == k.size()) continue;
        const std::wstring tail = ku.substr(from);
        // The word must be at least the capital run and a prefix of the keyword from that run on.
        // For "ltScale" the run is "S" and the tail is "SCALE": "s" and "sca" match, "lts" does
        // not. For "LType", "lt" matches.
        if (w.size() >= caps - from && w.size() <= tail.size() && tail.compare(0, w.size(), w) == 0) return k;
    }
    return {};
}

// Accepts only a complete base-10 integer that fits a long. wcstol skips leading white space, but
// any trailing character is refused.
bool parseInteger(const std::wstring& s, long& out) {
    // Tested first because wcstol on an empty string consumes nothing, leaves `end` on the
    // terminator and would read as 0.
    if (s.empty()) return false;
    wchar_t* end = nullptr;
    // wcstol sets errno only on overflow, so it is cleared first to detect out-of-range text.
    errno = 0;
    const long v = std::wcstol(s.c_str(), &end, 10);
    if (errno || *end) return false;
    out = v;
    return true;
}

// The text a number sent by a program reads as when typed.
std::wstring numberText(double v) {
    // Seventeen significant digits are enough to bring any double back unchanged when the text is
    // parsed again; 2.5 gives "2.5" and 0.1 gives "0.10000000000000001".
    JdString s;
    s.format(L"%.17g", v);
    return s.str();
}

}  // namespace

// One command at a time for the whole process. A command body is a task that runs until it asks
// for a value (m_ctx.m_request) or ends. Values from programs (feed), typed lines (typedLine,
// readOne) and pauses all go through accept, which converts them and resumes the task. Plain
// handlers without a body read their input themselves, through type-ahead when sent by a program.
// m_inBody refuses starts, feeds and cancels while the body or reactors run.
class JdCmdProcessor {
public:
    static JdCmdProcessor& get() {
        // Built on first use, and that first use also installs the system-variable hooks of the
        // constructor.
        static JdCmdProcessor p;
        return p;
    }

    // A plain handler waiting for its values is not active here; the CMDACTIVE and CMDNAMES hooks
    // also check m_plainPending.
    bool active() const { return m_task.valid() && !m_task.done(); }
    const std::wstring& name() const { return m_name; }
    int version() const { return m_version; }
    void setVersion(int v) { m_version = v; }

    // Starts the command `typed` names. JdRejected for an unknown one.
    int start(const std::wstring& typed, bool scripted) {
        const std::wstring name = trim(typed);
        if (m_inBody) {
            // A command's own work (a reactor of the drawing, say) cannot
            // start another command inside it.
            jdutPrintf(jdhost::message(Msg::NotAllowedHere), upper(name).c_str());
            return JdRejected;
        }
        // The command table is searched with the name as typed; the bare name, with leading '_'
        // and '.' removed, is what reactors and messages use.
        const JdHostCommand* row = jdhostFindCommand(name.c_str());
        std::wstring bare = name;
        while (!bare.empty() && (bare.front() == L'_' || bare.front() == L'.')) bare.erase(0, 1);
        if (!row) {
            // A module's command runs synchronously between the two reactor calls. Only those
            // calls are guarded by m_inBody, not the run itself, and reactors always hear JdNormal
            // as its status.
            if (jdedCommandStack()->lookupCmd(name.c_str())) {
                // A module's command: it runs to its end here.
                const std::wstring global = upper(bare);
                ++m_inBody;
                jdhostCommandWillStart(global.c_str());
                --m_inBody;
                jdedCommandStack()->runCommand(name.c_str());
                ++m_inBody;
                jdhostCommandEnded(global.c_str(), JdNormal);
                --m_inBody;
                return JdNormal;
            }
            // Reactors hear the bare name, while the message shows the typed name with its
            // prefixes, upper-cased.
            announce([&](JdEditorReactor* r) { r->unknownCommand(upper(bare).c_str()); });
            jdutPrintf(jdhost::message(Msg::UnknownCommand), upper(name).c_str());
            return JdRejected;
        }
        // m_row must be set before beginStep, which reads the row's flags; the undo step is open
        // before reactors hear of the start.
        m_name = upper(bare);
        m_row = row;
        beginStep();
        // Reactors may not start commands meanwhile (see m_inBody).
        ++m_inBody;
        jdhostCommandWillStart(m_name.c_str());
        --m_inBody;
        if (!row->body) {
            // A plain handler reads its own input: typed, it runs at once;
            // sent, it runs when the program's values for it are all there.
            if (!scripted) return runPlain();
            // From a program, feed collects the values into m_plainWords until the last one or an
            // Enter, and then runs the handler.
            m_plainWords.clear();
            m_plainPending = true;
            return JdNormal;
        }
        // Each command starts with a fresh context. run drives the body to its first request, and
        // settle ends it at once if it is already done.
        m_ctx = JdCmdContext();
        m_ctx.m_scripted = scripted;
        m_task = row->body(m_ctx);
        run();
        return settle();
    }

    // One value for the active command (or a command name when none is).
    int feed(const JdCmdInput& in, bool scripted, bool last) {
        // Refused while a body or a reactor runs, as in start.
        if (m_inBody) return JdRejected;   // see start
        if (m_plainPending) {
            // Texts and numbers are joined with single spaces; points, entities and sets add
            // nothing. Example: 2.5 and 3 give "2.5 3".
            if (in.kind == JdCmdInput::Text) {
                if (!m_plainWords.empty()) m_plainWords += L' ';
                m_plainWords += in.text;
            } else if (in.kind == JdCmdInput::Real || in.kind == JdCmdInput::Integer) {
                if (!m_plainWords.empty()) m_plainWords += L' ';
                m_plainWords += in.kind == JdCmdInput::Real ? numberText(in.real) : std::to_wstring(in.integer);
            }
            if (!last && in.kind != JdCmdInput::Enter) return JdNormal;
            // The collected words become the handler's type-ahead for the length of the call; only
            // JdError counts as a refusal, so a cancelled handler still answers JdNormal.
            jdhostSetTypeAhead(m_plainWords.c_str(), m_plainWords.size());
            const int status = runPlain();
            jdhostTakeTypeAhead();
            return status == JdError ? JdRejected : JdNormal;
        }
        if (!active()) {
            // With no command running, an Enter is ignored and anything but text is refused; the
            // text names the command.
            if (in.kind == JdCmdInput::Enter) return JdNormal;
            if (in.kind != JdCmdInput::Text) return JdRejected;
            // "\\" asks the user for the command name; it is started as typed, not as scripted.
            if (in.text == L"\\") {
                std::wstring line;
                if (!jdhost::readLine(L"\nCommand: ", line)) return JdCancel;
                return start(line, false) == JdRejected ? JdRejected : JdNormal;
            }
            return start(in.text, scripted);
        }
        // "\\" while a command runs is a PAUSE: the user supplies this value.
        if (in.kind == JdCmdInput::Text && in.text == L"\\") return pause();
        std::wstring complaint;
        // Unlike typed input, a program's refused value is not asked for again: the complaint is
        // printed and the command is cancelled.
        const int r = accept(in, complaint, scripted);
        if (r == JdNormal) return JdNormal;
        if (!complaint.empty()) jdutPrintf(L"%s", complaint.c_str());
        cancel();
        return JdRejected;
    }

    // One typed line for the active command; a refused one is complained
    // about and asked for again (from a script, it cancels the command).
    int typedLine(const std::wstring& line) {
        if (!active()) return JdRejected;
        const bool wasScripted = m_ctx.m_scripted;
        // A typed line is never treated as scripted, so accept does not echo it and take prints
        // its counts. The flag is put back only while the command still runs.
        m_ctx.m_scripted = false;
        JdCmdInput in;
        std::wstring text = line;
        if (!text.empty() && text.back() == L'\r') text.pop_back();
        // Blanks are kept only when the request asks for them and no corner is awaited. An empty
        // line leaves the input at its default kind.
        if (!((m_ctx.m_request.want & kWantBlanks) && !m_corners)) text = trim(text);
        if (!text.empty()) {
            in.kind = JdCmdInput::Text;
            in.text = text;
        }
        std::wstring complaint;
        const int r = accept(in, complaint, false);
        if (active()) m_ctx.m_scripted = wasScripted;
        if (r == JdNormal) return JdNormal;
        jdutPrintf(L"%s", complaint.empty() ? jdhost::message(Msg::InvalidValue) : complaint.c_str());
        // While input comes from a script a refused line cancels the command; otherwise the caller
        // asks again.
        if (jdhostScriptedInput()) cancel();
        return JdRejected;
    }

    std::wstring currentPrompt() const { return active() ? prompt() : std::wstring(); }

    // Reads values for the active command from the host's input until it ends.
    int serveTyped() {
        // Each value is read as typed. A cancel or the end of input stops the loop with that
        // status; otherwise the status the command ended with is answered.
        while (active()) {
            const bool wasScripted = m_ctx.m_scripted;
            m_ctx.m_scripted = false;
            const int r = readOne();
            if (active()) m_ctx.m_scripted = wasScripted;
            if (r != JdNormal) return r;
        }
        return m_lastStatus;
    }

    void cancel() {
        // Code running inside the body or a reactor cannot cancel the command.
        if (m_inBody) return;
        // A plain handler still collecting values never runs: its undo step is closed and reactors
        // hear JdCancel.
        if (m_plainPending) {
            m_plainPending = false;
            endStep();
            ended(JdCancel);
            return;
        }
        if (!m_task.valid()) return;
        if (!m_task.done()) {
            // The command's own cancel handler is moved out of the context before it is called;
            // finish clears it in any case.
            if (m_ctx.m_onCancel) {
                auto f = std::move(m_ctx.m_onCancel);
                f();
            }
            jdutPrintf(jdhost::message(Msg::Cancel));
        }
        // Also reached for a task that is done but not yet settled; it is finished without the
        // cancel message.
        finish(JdCancel);
    }

private:
    JdCmdProcessor() {
        // Installs get hooks only, so writes to these variables keep the table's checks. UNDOCTL
        // and UNDOMARKS answer JdError without a working database, which lets the table's value
        // stand.
        JdSysVarHook active;
        active.get = [](JdApDocument*, resbuf* rb) {
            rb->restype = JdRtShort;
            // CMDACTIVE is 1 while a body runs or a plain handler waits for values, otherwise 0.
            rb->resval.rint = JdCmdProcessor::get().active() || JdCmdProcessor::get().m_plainPending ? 1 : 0;
            return JdNormal;
        };
        jdhostSetSysVarHook(L"CMDACTIVE", active);
        JdSysVarHook names;
        names.get = [](JdApDocument*, resbuf* rb) {
            const JdCmdProcessor& p = JdCmdProcessor::get();
            rb->restype = JdRtString;
            // CMDNAMES shows the bare upper-cased name in the same cases, otherwise the empty
            // text.
            rb->resval.rstring = jdutNewString(p.active() || p.m_plainPending ? p.m_name.c_str() : L"");
            return JdNormal;
        };
        jdhostSetSysVarHook(L"CMDNAMES", names);
        JdSysVarHook undoctl;
        undoctl.get = [](JdApDocument*, resbuf* rb) {
            JdDbDatabase* db = jddbWorkingDatabase();
            if (!db) return JdError;
            rb->restype = JdRtShort;
            rb->resval.rint = static_cast<short>(db->undoLog().control());
            return JdNormal;
        };
        jdhostSetSysVarHook(L"UNDOCTL", undoctl);
        JdSysVarHook marks;
        marks.get = [](JdApDocument*, resbuf* rb) {
            JdDbDatabase* db = jddbWorkingDatabase();
            if (!db) return JdError;
            rb->restype = JdRtShort;
            rb->resval.rint = static_cast<short>(db->undoLog().markCount());
            return JdNormal;
        };
        jdhostSetSysVarHook(L"UNDOMARKS", marks);
    }

    void beginStep() {
        // m_undoSerial 0 means no step is open: commands flagged kJdCmdNoUndoStep, or no working
        // database.
        m_undoSerial = 0;
        if (m_row->flags & kJdCmdNoUndoStep) return;
        if (JdDbDatabase* db = jddbWorkingDatabase()) {
            db->undoLog().beginCommand();
            // The database's serial is kept so that endStep closes the step only on the database
            // it was opened on.
            m_undoSerial = db->serial();
        }
    }
    void endStep() {
        JdDbDatabase* db = jddbWorkingDatabase();
        // If the working database changed during the command, the step is not closed here; the
        // mark is dropped either way.
        if (m_undoSerial && db && db->serial() == m_undoSerial) db->undoLog().endCommand();
        m_undoSerial = 0;
    }

    int runPlain() {
        // Cleared first so that the handler, and reactors of its end, see no pending command. A
        // row with no handler counts as JdError.
        m_plainPending = false;
        const int status = m_row->handler ? m_row->handler() : JdError;
        endStep();
        m_lastStatus = status;
        ended(status);
        return status;
    }

    // The command's end for reactors: ended, cancelled or failed by its
    // status. No command may start from them.
    void ended(int status) {
        // Raised so that reactors cannot start a command from inside the end notice.
        ++m_inBody;
        jdhostCommandEnded(m_name.c_str(), status);
        --m_inBody;
    }

    // Fires an editor event with commands refused meanwhile.
    template <class F>
    void announce(F f) {
        ++m_inBody;
        jdEditor()->notify(f);
        --m_inBody;
    }

    // After the command ran: either it waits for a value or it is done.
    int settle() {
        // A status other than JdCancel, errors included, answers JdNormal; the real status is kept
        // in m_lastStatus by finish.
        if (m_task.done()) {
            const int status = m_task.status();
            finish(status);
            return status == JdCancel ? JdCancel : JdNormal;
        }
        return JdNormal;
    }

    void finish(int status) {
        // The cancel handler and the selection state are dropped before the undo step closes, and
        // reactors hear of the end last.
        m_task.reset();
        m_ctx.m_onCancel = nullptr;
        clearSelection();
        endStep();
        m_lastStatus = status;
        ended(status);
    }

    void resume(const JdCmdAnswer& a) {
        // The answer is stored before the body resumes, since the body reads it from the shared
        // context; settle's result is not needed because finish records the status.
        m_ctx.m_answer = a;
        m_ctx.m_waiting = false;
        run();
        settle();
    }

    // Runs the command's body up to its next request or its end.
    void run() {
        // While the body runs, start, feed and cancel refuse to act.
        ++m_inBody;
        m_task.resume();
        --m_inBody;
    }

    // The prompt of the value asked for now.
    std::wstring prompt() const {
        // During a Window or Crossing selection, the corner prompts replace the command's own
        // prompt.
        if (m_corners == 1) return L"\nSpecify first corner: ";
        if (m_corners == 2) return L"\nSpecify opposite corner: ";
        return m_ctx.m_request.prompt;
    }

    // PAUSE: one value from the user, as typed.
    int pause() {
        // The value is read as typed even inside a script; the scripted flag returns afterwards if
        // the command still runs.
        const bool wasScripted = m_ctx.m_scripted;
        m_ctx.m_scripted = false;
        const int r = readOne();
        if (active()) m_ctx.m_scripted = wasScripted;
        return r;
    }

    // Reads one typed value and offers it; a refused one is asked for again
    // (from a script, it cancels the command).
    int readOne() {
        for (;;) {
            std::wstring line;
            // A failed read, at the end of input or on a cancel, cancels the command.
            if (!jdhost::readLine(prompt(), line)) {
                cancel();
                return JdCancel;
            }
            JdCmdInput in;
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            // Only a trailing carriage return is dropped when blanks are wanted, so "a b " reaches
            // the command unchanged.
            const std::wstring text = (m_ctx.m_request.want & kWantBlanks) && !m_corners ? line : trim(line);
            if (!text.empty()) {
                in.kind = JdCmdInput::Text;
                in.text = text;
            }
            std::wstring complaint;
            if (accept(in, complaint, false) == JdNormal) return JdNormal;
            jdutPrintf(L"%s", complaint.empty() ? jdhost::message(Msg::InvalidValue) : complaint.c_str());
            if (jdhostScriptedInput()) {
                cancel();
                return JdCancel;
            }
        }
    }

    // Checks a value against the request and resumes the command with it.
    int accept(const JdCmdInput& in, std::wstring& complaint, bool scripted) {
        // Only a program's values are echoed, and only when the host's command echo is on.
        if (scripted && jdhost::cmdEcho()) echo(in);
        // Selection requests skip conversion: each value adds to or ends the selection.
        if (m_ctx.m_request.want & kWantSelection) return selectInput(in, complaint);
        JdCmdAnswer a;
        if (!convert(in, m_ctx.m_request, a, complaint)) return JdRejected;
        // An accepted point becomes the last point, which later relative input starts from.
        if (a.kind == JdCmdAnswer::Point) jdhost::setLastPoint(a.point);
        resume(a);
        return JdNormal;
    }

    void echo(const JdCmdInput& in) {
        std::wstring v;
        // The echo is the prompt followed by the value: nothing for an Enter, the pick point for
        // an entity pick, and nothing for a selection set.
        switch (in.kind) {
        case JdCmdInput::Enter: break;
        case JdCmdInput::Text: v = in.text; break;
        case JdCmdInput::Real: v = numberText(in.real); break;
        case JdCmdInput::Integer: v = std::to_wstring(in.integer); break;
        case JdCmdInput::Point:
        case JdCmdInput::EntitySelection: {
            JdString s;
            s.format(L"%.16g,%.16g,%.16g", in.point[0], in.point[1], in.point[2]);
            v = s.str();
            break;
        }
        default: break;
        }
        jdutPrintf(L"%s%s\n", prompt().c_str(), v.c_str());
    }

    // The value as the request's kinds read it (see JdCmdWant).
    static bool convert(const JdCmdInput& in, const JdCmdRequest& req, JdCmdAnswer& a, std::wstring& complaint) {
        const unsigned want = req.want;
        // A program's number is turned into the text it would be typed as and read again; 3.0
        // becomes "3", which an integer request then takes as 3.
        switch (in.kind) {
        case JdCmdInput::Enter:
            if (want & kWantEnter) { a.kind = JdCmdAnswer::Enter; return true; }
            complaint = jdhost::message(want & kWantPoint ? Msg::InvalidPoint : Msg::InvalidValue);
            return false;
        case JdCmdInput::Real:
        case JdCmdInput::Integer: {
            JdCmdInput t;
            t.kind = JdCmdInput::Text;
            t.text = in.kind == JdCmdInput::Real ? numberText(in.real) : std::to_wstring(in.integer);
            return convert(t, req, a, complaint);
        }
        case JdCmdInput::Point:
            // Points come in user coordinates and are converted to world coordinates before they
            // are checked.
            return fromPoint(jdhost::toWorld(in.point), req, a, complaint);
        case JdCmdInput::Entity:
        case JdCmdInput::EntitySelection: {
            if (!(want & kWantEntity)) {
                // An entity pick where only a point is wanted gives its pick point.
                if (in.kind == JdCmdInput::EntitySelection && (want & kWantPoint))
                    return fromPoint(jdhost::toWorld(in.point), req, a, complaint);
                complaint = jdhost::message(Msg::InvalidValue);
                return false;
            }
            const JdDbObjectId id = JdDbDatabase::idOfName(in.name);
            // The entity must still exist, not be erased and be an entity, not another object.
            const JdDbObject* o = id.isNull() ? nullptr : id.db->object(id);
            if (!o || o->isErased() || !o->isEntity()) {
                complaint = jdhost::message(Msg::InvalidEntity);
                return false;
            }
            a.kind = JdCmdAnswer::Entity;
            a.entity = id;
            if (in.kind == JdCmdInput::EntitySelection) a.point = jdhost::toWorld(in.point);
            return true;
        }
        case JdCmdInput::SelectionSet:
            complaint = jdhost::message(Msg::InvalidValue);
            return false;
        case JdCmdInput::Text:
            break;
        }
        // Text is tried in a fixed order: keyword, integer, real, distance, angle, point, then
        // free text; the first reading that succeeds wins.
        const std::wstring& s = in.text;
        if (!req.keywords.empty()) {
            const std::wstring k = matchKeyword(s, req.keywords);
            if (!k.empty()) {
                a.kind = JdCmdAnswer::Keyword;
                a.text = k;
                return true;
            }
        }
        if (want & kWantInteger) {
            long v;
            if (parseInteger(s, v)) { a.kind = JdCmdAnswer::Integer; a.integer = v; a.number = double(v); return true; }
        }
        // Reals and distances are both parsed as distances, so "1'6" reads as a real number too.
        if (want & kWantReal) {
            double v;
            if (jdedParseDistance(s.c_str(), &v) == JdNormal) { a.kind = JdCmdAnswer::Real; a.number = v; return true; }
        }
        if (want & kWantDistance) {
            double v;
            if (jdedParseDistance(s.c_str(), &v) == JdNormal) { a.kind = JdCmdAnswer::Distance; a.number = v; return true; }
        }
        if (want & kWantAngle) {
            double v;
            if (jdedParseAngle(s.c_str(), &v) == JdNormal) { a.kind = JdCmdAnswer::Angle; a.number = v; return true; }
        }
        if (want & (kWantPoint | kWantDistance | kWantAngle | kWantEntity)) {
            double last[3], p[3];
            // The last point, in user coordinates, is the base for relative input such as "@1,0".
            jdhost::lastPointUser(last);
            if (jdedParsePoint(s.c_str(), last, p) == JdNormal)
                return fromPoint(jdhost::toWorld(p), req, a, complaint);
        }
        if (want & kWantText) { a.kind = JdCmdAnswer::Text; a.text = s; return true; }
        // The complaint names what the request mainly wanted: a keyword when nothing else is
        // possible, then a point, an integer, or a number.
        if (!req.keywords.empty() && !(want & (kWantPoint | kWantDistance | kWantAngle | kWantReal | kWantInteger)))
            complaint = jdhost::message(Msg::InvalidKeyword);
        else if (want & kWantPoint) complaint = jdhost::message(Msg::InvalidPoint);
        else if (want & kWantInteger) complaint = jdhost::message(Msg::InvalidInteger);
        else complaint = jdhost::message(Msg::InvalidNumber);
        return false;
    }

    // A point given where the request wants a point, a distance or an angle
    // from its base point, or an entity picked there.
    static bool fromPoint(const JdGePoint3d& p, const JdCmdRequest& req, JdCmdAnswer& a, std::wstring& complaint) {
        // A wanted point takes precedence; only without one does the point measure from the base
        // or pick an entity.
        if (req.want & kWantPoint) {
            a.kind = JdCmdAnswer::Point;
            a.point = p;
            return true;
        }
        if (req.hasBase && (req.want & kWantDistance)) {
            a.kind = JdCmdAnswer::Distance;
            // The full 3D distance to the base; from base (0,0,0), the point (3,4,0) gives 5.
            a.number = std::hypot(p.x - req.base.x, p.y - req.base.y, p.z - req.base.z);
            a.point = p;
            return true;
        }
        if (req.hasBase && (req.want & kWantAngle)) {
            a.kind = JdCmdAnswer::Angle;
            // The angle in the world XY plane from +X, ignoring z, in (-π, π]; (3,4,0) from the
            // origin gives about 0.927 radians.
            a.number = std::atan2(p.y - req.base.y, p.x - req.base.x);
            a.point = p;
            return true;
        }
        // Without a base point, distance and angle requests get here and the point picks an
        // entity, if entities are wanted.
        if (req.want & kWantEntity) {
            const JdDbObjectId id = jdhost::pickEntity(p);
            if (!id.isNull()) {
                a.kind = JdCmdAnswer::Entity;
                a.entity = id;
                a.point = p;
                return true;
            }
            complaint = jdhost::message(Msg::InvalidEntity);
            return false;
        }
        complaint = jdhost::message(Msg::InvalidValue);
        return false;
    }

    // --- "Select objects:" ---

    void clearSelection() {
        // Also ends remove mode and any corner input, so the next selection starts in add mode.
        m_selected.clear();
        m_selectedSet.clear();
        m_removing = false;
        m_corners = 0;
    }

    // The members in the order they were first selected: those still in the
    // set, each once (one removed and added again keeps its later place).
    std::vector<JdDbObjectId> selected() const {
        std::vector<JdDbObjectId> out;
        std::unordered_set<uint64_t> seen;
        // The list is walked backwards so that an id's last entry fixes its place. After adding A
        // and B, removing A and adding A, the list holds A, B, A and the answer is B, A.
        for (auto it = m_selected.rbegin(); it != m_selected.rend(); ++it)
            if (m_selectedSet.count(key(*it)) && seen.insert(key(*it)).second) out.push_back(*it);
        std::reverse(out.begin(), out.end());
        return out;
    }

    // The database serial fills the high 32 bits and the slot the low bits, so equal slots in two
    // databases differ; a null database counts as 0.
    static uint64_t key(JdDbObjectId id) { return (uint64_t(id.db ? id.db->serial() : 0) << 32) | id.slot; }

    // Adds (or in remove mode removes) the members of a host set.
    void takeSet(const jds_name ss) {
        const JdSsSet* set = jdssFind(ss);
        // A set that is not found adds nothing and prints no count.
        if (!set) return;
        std::vector<JdDbObjectId> ids;
        set->forEach([&](const JdSsMember& m) { ids.push_back(JdDbDatabase::idOfName(m.name)); });
        take(ids);
    }

    void take(const std::vector<JdDbObjectId>& ids) {
        int found = 0, locked = 0;
        for (const JdDbObjectId& id : ids) {
            const JdDbObject* o = id.isNull() ? nullptr : id.db->object(id);
            // Missing, erased and non-entity ids are not counted as found.
            if (!o || o->isErased() || !o->isEntity()) continue;
            ++found;
            if (m_removing) {
                // Removed from the set only; the order list is cleaned once,
                // when the selection ends (see selected()).
                m_selectedSet.erase(key(id));
                continue;
            }
            // For commands that edit, entities on locked layers are left out and counted. Three
            // ids with one erased and one locked give 2 found, 1 locked, 1 added.
            if (m_ctx.m_editable && jdhost::onLockedLayer(id)) { ++locked; continue; }
            if (m_selectedSet.insert(key(id)).second) m_selected.push_back(id);
        }
        // Counts are printed for typed input, and for a program's input only with echo on.
        if (!m_ctx.m_scripted || jdhost::cmdEcho()) {
            jdutPrintf(jdhost::message(Msg::Found), found);
            if (locked) jdutPrintf(jdhost::message(Msg::OnLockedLayer), locked);
        }
    }

    // Selects with a host mode and takes what it found.
    bool ssget(const wchar_t* mode, const void* p1, const void* p2) {
        jds_name ss = {0, 0};
        // A selection that fails, or finds nothing, still takes an empty list, so "0 found" is
        // reported.
        if (jdedSSGet(mode, p1, p2, nullptr, ss) != JdNormal) {
            take({});
            return true;
        }
        takeSet(ss);
        jdedSSFree(ss);
        return true;
    }

    int selectInput(const JdCmdInput& in, std::wstring& complaint) {
        // The two corners of W and C.
        if (m_corners) {
            double p[3];
            if (in.kind == JdCmdInput::Point || in.kind == JdCmdInput::EntitySelection) {
                for (int k = 0; k < 3; ++k) p[k] = in.point[k];
            } else if (in.kind == JdCmdInput::Text) {
                double last[3];
                jdhost::lastPointUser(last);
                if (jdedParsePoint(in.text.c_str(), last, p) != JdNormal) {
                    complaint = jdhost::message(Msg::InvalidPoint);
                    return JdRejected;
                }
            } else {
                complaint = jdhost::message(Msg::InvalidPoint);
                return JdRejected;
            }
            if (m_corners == 1) {
                for (int k = 0; k < 3; ++k) m_corner[k] = p[k];
                m_corners = 2;
                return JdNormal;
            }
            // Reset before ssget, so the next value is a selection value again; m_window picks W
            // or C.
            m_corners = 0;
            ssget(m_window ? L"W" : L"C", m_corner, p);
            return JdNormal;
        }
        switch (in.kind) {
        case JdCmdInput::Enter: {
            JdCmdAnswer a;
            a.kind = JdCmdAnswer::Selection;
            a.selection = selected();
            // What a command selected is the previous selection from now on.
            if (!a.selection.empty()) {
                JdSsSet& prev = jdssPrevious();
                prev = JdSsSet();
                for (const JdDbObjectId& id : a.selection) {
                    JdSsMember m;
                    id.db->nameOf(id, m.name);
                    prev.add(m);
                }
            }
            // Cleared before the body resumes, so the next "Select objects:" starts empty.
            clearSelection();
            resume(a);
            return JdNormal;
        }
        case JdCmdInput::Entity:
        case JdCmdInput::EntitySelection:
            // A picked entity is taken by name; take silently leaves out one that is gone.
            take({JdDbDatabase::idOfName(in.name)});
            return JdNormal;
        case JdCmdInput::SelectionSet:
            takeSet(in.name);
            return JdNormal;
        case JdCmdInput::Point:
            // A mode of null with one point picks at that point.
            ssget(nullptr, in.point, nullptr);
            return JdNormal;
        case JdCmdInput::Real:
        case JdCmdInput::Integer:
            complaint = jdhost::message(Msg::InvalidValue);
            return JdRejected;
        case JdCmdInput::Text:
            break;
        }
        // "ALL" needs all three letters, since its capital run is "ALL"; so "a" means Add and "al"
        // matches nothing.
        static const std::vector<std::wstring> kModes = {L"Window", L"Last", L"Crossing", L"ALL", L"Previous",
                                                        L"Remove", L"Add"};
        const std::wstring k = matchKeyword(in.text, kModes);
        if (k == L"Window" || k == L"Crossing") {
            m_window = k == L"Window";
            m_corners = 1;
            return JdNormal;
        }
        if (k == L"Last") return ssget(L"L", nullptr, nullptr), JdNormal;
        if (k == L"Previous") return ssget(L"P", nullptr, nullptr), JdNormal;
        if (k == L"ALL") return ssget(L"A", nullptr, nullptr), JdNormal;
        if (k == L"Remove" || k == L"Add") {
            // The mode holds for every later value until changed or the selection ends.
            m_removing = k == L"Remove";
            return JdNormal;
        }
        // Any other text is tried as a point to pick at.
        double last[3], p[3];
        jdhost::lastPointUser(last);
        if (jdedParsePoint(in.text.c_str(), last, p) == JdNormal) {
            ssget(nullptr, p, nullptr);
            return JdNormal;
        }
        complaint = jdhost::message(Msg::InvalidValue);
        return JdRejected;
    }

    JdCmdTask m_task;
    // Shared with the running body: its request, the answer, the scripted flag, its cancel handler
    // and whether it edits.
    JdCmdContext m_ctx;
    const JdHostCommand* m_row = nullptr;
    std::wstring m_name;
    long m_undoSerial = 0;
    // The status of the last command that ended, as serveTyped answers it.
    int m_lastStatus = JdNormal;
    // Kept to 8 bits by jdedInitCommandVersion.
    int m_version = 1;
    bool m_plainPending = false;
    // A counter, not a flag, because guarded sections nest; non-zero while a body or reactors run.
    int m_inBody = 0;
    std::wstring m_plainWords;
    // Selection in progress.
    std::vector<JdDbObjectId> m_selected;
    std::unordered_set<uint64_t> m_selectedSet;
    bool m_removing = false;
    int m_corners = 0;          // 1, 2: waiting for the first / opposite corner
    // True for Window, false for Crossing.
    bool m_window = true;
    // The first corner as given, in user coordinates; it is not passed through toWorld.
    double m_corner[3] = {0, 0, 0};
};

namespace {

// One value of a chain: the records of one argument (an entity selection
// is four records). Advances `rb` past it; false for records no value has.
bool readValue(const resbuf*& rb, JdCmdInput& in) {
    // Each case fills `in` and falls through to the single advance at the end, except the list
    // case, which advances by itself.
    switch (rb->restype) {
    case JdRtNone:
    case JdRtVoid:
        in.kind = JdCmdInput::Enter;
        break;
    case JdRtString:
        in.text = rb->resval.rstring ? rb->resval.rstring : L"";
        // A null or empty string is an Enter.
        in.kind = in.text.empty() ? JdCmdInput::Enter : JdCmdInput::Text;
        break;
    case JdRtReal:
    case JdRtAngle:
    case JdRtOrient:
        in.kind = JdCmdInput::Real;
        in.real = rb->resval.rreal;
        break;
    case JdRtShort:
        in.kind = JdCmdInput::Integer;
        in.integer = rb->resval.rint;
        break;
    case JdRtLong:
        in.kind = JdCmdInput::Integer;
        in.integer = rb->resval.rlong;
        break;
    case JdRtPoint2d:
    case JdRtPoint3d:
        in.kind = JdCmdInput::Point;
        in.point[0] = rb->resval.rpoint[0];
        in.point[1] = rb->resval.rpoint[1];
        // A 2D point takes the current elevation as its z.
        in.point[2] = rb->restype == JdRtPoint3d ? rb->resval.rpoint[2] : jdhost::elevation();
        break;
    case JdRtEntName:
        in.kind = JdCmdInput::Entity;
        in.name[0] = rb->resval.rlname[0];
        in.name[1] = rb->resval.rlname[1];
        break;
    case JdRtPickSet:
        in.kind = JdCmdInput::SelectionSet;
        in.name[0] = rb->resval.rlname[0];
        in.name[1] = rb->resval.rlname[1];
        break;
    case JdRtListBegin: {
        // Only the exact form (entity name, point) is an entity selection; the four records from
        // the list's start to its end are consumed together.
        const resbuf* e = rb->rbnext;
        const resbuf* p = e ? e->rbnext : nullptr;
        const resbuf* end = p ? p->rbnext : nullptr;
        if (!e || e->restype != JdRtEntName || !p || (p->restype != JdRtPoint3d && p->restype != JdRtPoint2d) ||
            !end || end->restype != JdRtListEnd)
            return false;
        in.kind = JdCmdInput::EntitySelection;
        in.name[0] = e->resval.rlname[0];
        in.name[1] = e->resval.rlname[1];
        in.point[0] = p->resval.rpoint[0];
        in.point[1] = p->resval.rpoint[1];
        in.point[2] = p->restype == JdRtPoint3d ? p->resval.rpoint[2] : jdhost::elevation();
        rb = end->rbnext;
        return true;
    }
    default:
        return false;
    }
    rb = rb->rbnext;
    return true;
}

// Feeds every value of a chain; stops at the first refused one.
int feedChain(const resbuf* chain, bool lastCall) {
    JdCmdProcessor& p = JdCmdProcessor::get();
    for (const resbuf* rb = chain; rb;) {
        JdCmdInput in;
        // A record that is no value cancels the running command, so it does not wait for values
        // that will not come.
        if (!readValue(rb, in)) {
            p.cancel();
            return JdRejected;
        }
        // Only the final value of the final call counts as last, which is what runs a waiting
        // plain handler.
        const int status = p.feed(in, true, lastCall && !rb);
        if (status != JdNormal) return status;
    }
    return JdNormal;
}

}  // namespace

int jdedLispCmd(const resbuf* value, bool last) {
    // A null chain is refused; `last` tells whether more calls will follow.
    if (!value) return JdRejected;
    return feedChain(value, last);
}

int jdedCmdS(const resbuf* values) {
    // A null chain cancels the running command and succeeds.
    if (!values) {
        JdCmdProcessor::get().cancel();
        return JdNormal;
    }
    return feedChain(values, true);
}

int jdedInitCommandVersion(int version) {
    // Only the low 8 bits are kept: 0x102 sets version 2.
    JdCmdProcessor::get().setVersion(version & 0xFF);
    return JdNormal;
}

int jdhostCommandVersion() { return JdCmdProcessor::get().version(); }

int jdhostRunCommand(const wchar_t* name) {
    JdCmdProcessor& p = JdCmdProcessor::get();
    // A running command is cancelled first. A plain handler runs inside start, so serveTyped then
    // answers its status at once.
    if (p.active()) p.cancel();
    const int status = p.start(name ? name : L"", false);
    if (status != JdNormal) return status;
    return p.serveTyped();
}

bool jdhostCommandActive() { return JdCmdProcessor::get().active(); }

// A null line counts as an empty one.
int jdhostCommandInput(const wchar_t* line) { return JdCmdProcessor::get().typedLine(line ? line : L""); }

std::wstring jdhostCommandPrompt() { return JdCmdProcessor::get().currentPrompt(); }

// Without a running command there is nothing to serve.
int jdhostContinueCommand() { return JdCmdProcessor::get().active() ? JdCmdProcessor::get().serveTyped() : JdNormal; }

void jdhostCancelCommand() { JdCmdProcessor::get().cancel(); }
