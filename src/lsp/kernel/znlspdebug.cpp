// The debugger: frames, breakpoints, stepping, watches, break on error and
// the nested prompt with its commands. The design is described in
// znlspdebug.h.
#include "znlspdebug.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "jdads.h"
#include "jdedit.h"
#include "znlspbinding.h"
#include "znlspenv.h"
#include "znlsperror.h"
#include "znlspeval.h"
#include "znlsplist.h"
#include "znlspparser.h"

// Bit set of the debugger features in use, rebuilt by updateHooks from the state below. Hook
// callers test a bit here before doing any debugger work, so zero means the debugger costs one
// test per place.
unsigned g_znDebugHooks = 0;

namespace {

// Into stops at every new line, Over at a new line no deeper than where it was asked, Out only
// once the call depth drops below it (see znDebugBeforeForm).
enum class Step { None, Into, Over, Out };
// The way on from the prompt: Continue resumes, ContinueWith replaces a failed form's error by a
// value, Abort ends the evaluation with the silent error -2.
enum class Action { Continue, ContinueWith, Abort };

// `file` is the baseKey form, compared with baseKey(fileBase(file)) when a form starts; `shown`
// keeps the user's text for listing.
struct LineBreak {
    std::string file;   // upper case, without folder
    int line;
    std::string shown;  // as given
};

// `last` is compared by pointer with the symbol's current value on each check, and only a
// different printed text is reported.
struct Watch {
    ZnLspSymbolNode* sym;   // owned reference
    ZnLspNode* last;        // owned: the value last shown
};

// The one debugger state, shared by the prompt and every hook below.
struct State {
    bool onError = false;
    bool tracking = false;
    std::vector<std::string> functionBreaks;   // upper case
    std::vector<LineBreak> lineBreaks;
    std::vector<Watch> watches;
    Step step = Step::None;
    size_t stepDepth = 0;
    // Innermost call frame; frames live in their callers and are chained through `outer`.
    ZnLspDebugFrame* top = nullptr;
    // Where the top level is (no frame): its current form.
    const ZnLspNode* topForm = nullptr;
    int topFile = 0;
    int topLine = 0;
    // A counter, not a flag: while above zero every hook returns at once, so forms typed at the
    // prompt never stop or re-enter it.
    int suspended = 0;           // the prompt is evaluating
    ZnLspNode* offered = nullptr;   // owned: the message of the error last offered
    ZnLspNode* last = nullptr;      // owned: the value of the last form
    // Interned leak site per (function name, file, line), so each place is interned once.
    std::map<std::tuple<std::string, int, int>, int> sites;
};

State& st() {
    // Never deleted, so hooks and frees run during static destruction still find it.
    static State* s = new State();   // outlives the nodes freed at exit
    return *s;
}

// Must follow every change to the fields it reads; otherwise the hook bits and the state disagree
// and a feature stays on or off.
void updateHooks() {
    const State& s = st();
    unsigned h = 0;
    if (s.onError) h |= kZnDebugOnError;
    if (!s.functionBreaks.empty() || !s.lineBreaks.empty()) h |= kZnDebugBreakpoints;
    if (s.step != Step::None) h |= kZnDebugStepping;
    if (!s.watches.empty()) h |= kZnDebugWatches;
    if (s.tracking) h |= kZnDebugTracking;
    g_znDebugHooks = h;
}

std::string upper(std::string s) {
    // The cast to unsigned char keeps bytes above 127 within toupper's domain.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A file name without its folder, upper-cased, for comparing.
std::string baseKey(const std::string& path) {
    // Either separator ends the folder: "lib\sub/foo.lsp" gives "FOO.LSP".
    const size_t slash = path.find_last_of("/\\");
    return upper(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string fileBase(int file) {
    // An unknown file (index 0 or below) has no name; unlike baseKey the case is kept.
    if (file <= 0) return std::string();
    const std::string path = znSourceFileName(file).toUtf8();
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

JdString utf8(const std::string& s) { return JdString::fromUtf8(s.c_str(), s.size()); }
JdString number(long long n) { return utf8(std::to_string(n)); }

void say(ZnLspMessageId id, std::initializer_list<JdString> fields = {}) {
    // Each message is printed as its own line.
    const JdString line = znMessage(id, fields) + JdString(L"\n");
    jdutPrintText(line.c_str(), line.length());
}

// A printed value, cut to a readable length.
JdString shown(const ZnLspNode* n) {
    if (!n) return JdString();
    JdString t = n->valueToAcadString(true);
    constexpr size_t kMax = 200;
    // A 250-character print becomes its first 200 characters and "...".
    if (t.length() > kMax) t = JdString(t.c_str(), kMax) + JdString(L"...");
    return t;
}

JdString position(int file, int line) {
    // When either the file or the line is unknown, the generic no-position message.
    if (file <= 0 || line <= 0) return znMessage(MSG_DBG_NO_POSITION);
    return znMessage(MSG_DBG_POSITION, {utf8(fileBase(file)), number(line)});
}

// "(NAME arg ...)".
JdString callText(const ZnLspDebugFrame& f) {
    // A frame without a name prints as "(" followed by its arguments.
    JdString t = JdString(L"(") + utf8(f.name ? f.name : "");
    if (f.args)
        for (size_t i = 0; i < f.args->ArgCount(); ++i) t += JdString(L" ") + shown(f.args->GetArg(i));
    return t + JdString(L")");
}

// Top level is depth 0, the first call 1; the frame count equals the top's depth.
size_t depthOf(const ZnLspDebugFrame* f) { return f ? f->depth : 0; }

// Records where evaluation is: in the innermost call, or at top level when
// there is none.
void setPlace(State& s, const ZnLspNode* form, int file, int line) {
    // A frame's place is updated in the frame; with no frame the top-level fields take it.
    if (ZnLspDebugFrame* f = s.top) {
        f->form = form;
        f->file = file;
        f->line = line;
    } else {
        s.topForm = form;
        s.topFile = file;
        s.topLine = line;
    }
}

// The site the next nodes are made at: the innermost call and its form.
void updateSite() {
    // Every node made after this call is attributed to the innermost call's name and place.
    State& s = st();
    const ZnLspDebugFrame* f = s.top;
    const std::string name = f && f->name ? f->name : std::string();
    const int file = f ? f->file : s.topFile;
    const int line = f ? f->line : s.topLine;
    auto key = std::make_tuple(name, file, line);
    auto it = s.sites.find(key);
    int site;
    if (it != s.sites.end()) {
        site = it->second;
    } else {
        // Without a function the top-level message names the site, and file:line is added only
        // when both are known, e.g. "FOO BAR.LSP:12".
        std::string text = name.empty() ? znMessage(MSG_LEAK_SITE_TOP).toUtf8() : name;
        if (file > 0 && line > 0) text += " " + fileBase(file) + ":" + std::to_string(line);
        site = znLeakInternSite(text);
        s.sites.emplace(key, site);
    }
    znLeakSetSite(site);
}

// A value with the same pointer is skipped; a new pointer is always taken over (reference added to
// it, old one freed) but reported only when its printed text differs, so an equal copy stays
// silent.
void checkWatches() {
    for (Watch& w : st().watches) {
        ZnLspNode* now = w.sym->value();
        if (now == w.last) continue;
        const JdString before = shown(w.last);
        const JdString after = shown(now);
        ZnLspNode* old = w.last;
        w.last = now->AddRef();
        ZnLspNode::FreeNodeItem(old);
        if (before != after) say(MSG_DBG_WATCH_CHANGED, {utf8(w.sym->SymbolName().c_str()), before, after});
    }
}

// --- The nested prompt -------------------------------------------------------------------

struct Break {
    // The environment of the break, used when the selected frame has none.
    ZnLspEnv& env;
    bool atError;      // an error can be replaced by a value
    bool resumable;    // ... at this place
};

// Reads lines until a command ends the break: plain text is evaluated and printed, words starting
// with a colon are commands. Frames are numbered from 0, the innermost call.
class Prompt {
public:
    explicit Prompt(const Break& b) : m_break(b) {}

    Action run(ZnLspNode*& value);

private:
    // Walks `outer` index times; an index past the outermost call gives null.
    ZnLspDebugFrame* frameAt(size_t index) const {
        ZnLspDebugFrame* f = st().top;
        for (size_t i = 0; f && i < index; ++i) f = f->outer;
        return f;
    }
    size_t frameCount() const { return depthOf(st().top); }
    ZnLspDebugFrame* selected() const { return frameAt(m_selected); }
    // The selected call's environment, else the break's.
    ZnLspEnv& env() const {
        ZnLspDebugFrame* f = selected();
        return f && f->env ? *f->env : m_break.env;
    }
    void showFrame(size_t index, bool mark) const;
    void select(long long index);
    void showLocals() const;
    // Evaluates a text with the selected call's view of the variables: null
    // when it failed (the error shown).
    ZnLspNode* evaluate(const std::string& text, bool print);
    bool command(const std::string& word, const std::string& rest, Action& action, ZnLspNode*& value);

    const Break& m_break;
    size_t m_selected = 0;
};

void Prompt::showFrame(size_t index, bool mark) const {
    const ZnLspDebugFrame* f = frameAt(index);
    if (!f) return;
    // The selected frame is marked "* #", the others "  #".
    say(MSG_DBG_FRAME, {JdString(mark ? L"* #" : L"  #"), number(static_cast<long long>(index)), callText(*f), position(f->file, f->line)});
}

void Prompt::select(long long index) {
    // With three frames only 0 to 2 are accepted; the selection stays as it was otherwise.
    if (index < 0 || size_t(index) >= frameCount()) {
        say(MSG_DBG_NO_FRAME, {number(index)});
        return;
    }
    m_selected = size_t(index);
    showFrame(m_selected, true);
}

// Runs `fn` with the bindings of the calls above the selected one taken
// away, so the selected call sees its own values.
template <class Fn>
void withFrameView(ZnLspDebugFrame* selected, Fn fn) {
    // Frames above the selected one have their saved values swapped back, innermost first, then
    // restored in reverse order. With A binding X and B, called from A, binding X again: undoing B
    // then A shows the outer X; restoring A then B leaves B's X in place.
    std::vector<ZnLspBindingFrame*> undone;
    for (ZnLspDebugFrame* f = st().top; f && f != selected; f = f->outer)
        if (f->bindings) {
            f->bindings->swapSaved(false);
            undone.push_back(f->bindings);
        }
    fn();
    for (auto it = undone.rbegin(); it != undone.rend(); ++it) (*it)->swapSaved(true);
}

void Prompt::showLocals() const {
    ZnLspDebugFrame* f = selected();
    if (!f || !f->bindings || f->bindings->size() == 0) {
        // No frame at all gives the no-frames message; a frame whose bindings are absent or empty
        // gives the no-locals one.
        say(f ? MSG_DBG_NO_LOCALS : MSG_DBG_NO_FRAMES);
        return;
    }
    withFrameView(f, [f] {
        for (size_t i = 0; i < f->bindings->size(); ++i) {
            ZnLspSymbolNode* sym = f->bindings->symbolAt(i);
            say(MSG_DBG_BINDING, {utf8(sym->SymbolName().c_str()), shown(sym->value())});
        }
    });
}

// The result is the caller's to free. An error is printed only when it is a real error with a
// non-nil message, so an abort or a silent error prints nothing.
ZnLspNode* Prompt::evaluate(const std::string& text, bool print) {
    ZnLspNode* result = nullptr;
    ZnLspErrorObjectNode err;
    withFrameView(selected(), [&] {
        // Stack scope kept inside the view so the stack guard is restored before the bindings come
        // back.
        ZnLspStackScope scope;
        result = ZnLspEngine::EvaluateText(ZnLspString(text.c_str()), env(), err);
    });
    if (result) {
        if (print) {
            const JdString line = result->valueToAcadString(true) + JdString(L"\n");
            jdutPrintText(line.c_str(), line.length());
        }
        return result;
    }
    if (err.state() == ZnLspErrorObjectNode::ERROR && err.peekValue() && !err.peekValue()->IsNil())
        say(MSG_DBG_EVAL_ERROR, {err.peekValue()->valueToAcadString(false)});
    return nullptr;
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

bool parseNumber(const std::string& s, long long& n) {
    if (s.empty()) return false;
    // An optional leading minus, then only digits: "", "-" and "+3" are rejected.
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    n = std::stoll(s);
    return true;
}

// "FILE:LINE" → file and line; false when it is a function name.
bool parseFileLine(const std::string& s, std::string& file, int& line) {
    const size_t colon = s.rfind(':');
    long long n;
    if (colon == std::string::npos || colon == 0 || !parseNumber(s.substr(colon + 1), n) || n <= 0) return false;
    file = s.substr(0, colon);
    line = int(n);
    return true;
}

void listBreaks() {
    const State& s = st();
    // The function breaks are listed first, then the line breaks as given.
    if (s.functionBreaks.empty() && s.lineBreaks.empty()) say(MSG_DBG_NONE);
    for (const std::string& f : s.functionBreaks) say(MSG_DBG_ITEM, {utf8(f)});
    for (const LineBreak& b : s.lineBreaks) say(MSG_DBG_ITEM, {utf8(b.shown + ":" + std::to_string(b.line))});
}

// True ends the prompt with `action` (and `value` for :cont with an expression); false keeps
// prompting.
bool Prompt::command(const std::string& word, const std::string& rest, Action& action, ZnLspNode*& value) {
    State& s = st();
    // Default count 1: ":up" alone moves one frame outward.
    long long n = 1;
    if (word == ":help" || word == ":h" || word == ":?") {
        say(MSG_DBG_HELP);
    } else if (word == ":bt" || word == ":where") {
        if (!frameCount()) say(MSG_DBG_NO_FRAMES);
        for (size_t i = 0; i < frameCount(); ++i) showFrame(i, i == m_selected);
    } else if (word == ":up" || word == ":down") {
        // :up moves outward (a higher index), :down inward; select rejects an index out of range.
        if (!rest.empty() && !parseNumber(rest, n)) say(MSG_DBG_BAD_ARGUMENT, {utf8(rest)});
        else select(static_cast<long long>(m_selected) + (word == ":up" ? n : -n));
    } else if (word == ":frame") {
        if (!parseNumber(rest, n)) say(MSG_DBG_BAD_ARGUMENT, {utf8(rest)});
        else select(n);
    } else if (word == ":locals") {
        showLocals();
    } else if (word == ":step" || word == ":next" || word == ":out") {
        // The depth recorded is the selected frame's, so :out with frame #1 selected runs until
        // that call has returned.
        s.step = word == ":step" ? Step::Into : word == ":next" ? Step::Over : Step::Out;
        const ZnLspDebugFrame* f = selected();
        s.stepDepth = depthOf(f);
        updateHooks();
        action = Action::Continue;
        return true;
    } else if (word == ":cont" || word == ":c") {
        if (rest.empty()) {
            action = Action::Continue;
            return true;
        }
        // Only a resumable error can take a value; elsewhere :cont with an expression is refused
        // and the prompt stays.
        if (!m_break.atError || !m_break.resumable) {
            say(MSG_DBG_NO_VALUE_HERE);
            return false;
        }
        // A failed expression has already been reported; the prompt stays.
        if (ZnLspNode* v = evaluate(rest, false)) {
            value = v;
            action = Action::ContinueWith;
            return true;
        }
    } else if (word == ":abort" || word == ":a") {
        action = Action::Abort;
        return true;
    } else if (word == ":break" || word == ":b") {
        std::string file;
        int line;
        if (rest.empty()) listBreaks();
        else if (parseFileLine(rest, file, line)) znDebugAddLineBreak(file, line);
        else znDebugAddFunctionBreak(rest);
    } else if (word == ":delete" || word == ":d") {
        std::string file;
        int line = 0;
        // No argument removes every breakpoint.
        if (rest.empty()) znDebugRemoveBreaks(std::string(), 0);
        else if (parseFileLine(rest, file, line)) znDebugRemoveBreaks(file, line);
        else znDebugRemoveBreaks(rest, 0);
    } else if (word == ":watch" || word == ":w") {
        if (rest.empty()) {
            if (s.watches.empty()) say(MSG_DBG_NONE);
            for (const Watch& w : s.watches) say(MSG_DBG_BINDING, {utf8(w.sym->SymbolName().c_str()), shown(w.sym->value())});
        } else {
            // The symbol is interned, upper-cased, in the selected call's environment.
            znDebugAddWatch(env().intern(upper(rest)));
        }
    } else if (word == ":unwatch") {
        // No argument removes every watch.
        znDebugRemoveWatches(rest.empty() ? nullptr : env().intern(upper(rest)));
    } else {
        say(MSG_DBG_UNKNOWN_COMMAND, {utf8(word)});
    }
    return false;
}

Action Prompt::run(ZnLspNode*& value) {
    State& s = st();
    // The last value, as a variable of the prompt.
    if (s.last) m_break.env.intern("*LAST-VALUE*")->setValue(s.last->AddRef());
    for (;;) {
        ZnLspDebugFrame* f = selected();
        const JdString prompt = znMessage(MSG_DBG_PROMPT, number(static_cast<long long>(depthOf(f))));
        wchar_t buffer[4096];
        buffer[0] = 0;
        // No answer (the input ended or was cancelled): back to the top level.
        if (jdedGetString(1, prompt.c_str(), buffer, int(std::size(buffer))) != JdNormal) return Action::Abort;
        const std::string line = trim(JdString(buffer).toUtf8());
        if (line.empty()) continue;
        if (line[0] != ':') {
            // A form's value is printed, then freed.
            ZnLspNode::FreeNodeItem(evaluate(line, true));
            continue;
        }
        // The command word runs to the first blank or tab; the rest, trimmed, is its argument.
        const size_t blank = line.find_first_of(" \t");
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : trim(line.substr(blank));
        Action action = Action::Continue;
        if (command(word, rest, action, value)) return action;
    }
}

// Why the prompt opened; only Error allows a value in place of the failure.
enum class Reason { Error, Function, Line, Step };

// Opens the prompt for a break; the way on. `value` receives the value of
// a :cont with an expression.
Action openBreak(Reason reason, const JdString& detail, ZnLspEnv& env, bool resumable, ZnLspNode*& value) {
    State& s = st();
    // Stepping is cleared on every break, so a step stops once; :step, :next or :out arms it
    // again.
    s.step = Step::None;
    updateHooks();
    switch (reason) {
    case Reason::Error: say(MSG_DBG_BREAK_ERROR, {detail}); break;
    case Reason::Function: say(MSG_DBG_BREAK_FUNCTION, {detail}); break;
    case Reason::Line: say(MSG_DBG_BREAK_LINE, {detail}); break;
    case Reason::Step: say(MSG_DBG_BREAK_STEP); break;
    }
    const ZnLspDebugFrame* f = s.top;
    const ZnLspNode* form = f ? f->form : s.topForm;
    const int file = f ? f->file : s.topFile;
    const int line = f ? f->line : s.topLine;
    // Inside a call the place is prefixed with the call's name; at top level it is the position
    // alone.
    const JdString where = f ? utf8(f->name ? f->name : "") + JdString(L" ") + position(file, line) : position(file, line);
    if (form) say(MSG_DBG_AT, {where, shown(form)});
    else say(MSG_DBG_AT_PLACE, {where});
    // A step also shows the value of the form just finished.
    if (reason == Reason::Step && s.last) say(MSG_DBG_LAST_VALUE, {shown(s.last)});
    // Keeps the hooks quiet while the prompt evaluates.
    ++s.suspended;
    Break b{env, reason == Reason::Error, resumable};
    Prompt prompt(b);
    Action action = prompt.run(value);
    --s.suspended;
    if (action == Action::Abort) {
        s.step = Step::None;
        updateHooks();
        say(MSG_DBG_ABORTED);
    }
    return action;
}

// The way on from a break that is not at an error: false (the error set to
// the silent abort) when the user aborted.
bool proceed(Action action, ZnLspErrorObjectNode& err, ZnLspNode* value) {
    // A break not at an error has no use for a value, so it is freed here.
    ZnLspNode::FreeNodeItem(value);
    if (action != Action::Abort) return true;
    err.SetError(-2);
    return false;
}

}  // namespace

// --- Frames ----------------------------------------------------------------------------------

void znDebugPushFrame(ZnLspDebugFrame& frame, const char* name, const ZnLspArgument& args, ZnLspEnv& env) {
    // Links the frame as the new innermost call, one deeper than the old top. Its bindings stay
    // null until znDebugEnterBody, and the mark of -1 lies below any position a compiled module
    // gives.
    State& s = st();
    frame.name = name;
    frame.args = &args;
    frame.bindings = nullptr;
    frame.env = &env;
    frame.form = nullptr;
    frame.file = 0;
    frame.line = 0;
    frame.mark = -1;
    frame.outer = s.top;
    frame.depth = depthOf(s.top) + 1;
    s.top = &frame;
    if (g_znDebugHooks & kZnDebugTracking) updateSite();
}

void znDebugPopFrame(ZnLspDebugFrame& frame) {
    State& s = st();
    // Frames pop in order; one found elsewhere (the stack was reset) is left.
    if (s.top == &frame) s.top = frame.outer;
    if (g_znDebugHooks & kZnDebugTracking) updateSite();
}

const ZnLspDebugFrame* znDebugTopFrame() { return st().top; }

// --- Hooks -----------------------------------------------------------------------------------

bool znDebugEnterBody(ZnLspBindingFrame& bindings, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    // Records the call's bindings at its body's start, once per frame, then stops at a function
    // breakpoint (upper-cased name) without a value to resume with.
    State& s = st();
    if (s.suspended) return true;
    ZnLspDebugFrame* f = s.top;
    if (!f || f->bindings) return true;
    f->bindings = &bindings;
    if (!(g_znDebugHooks & kZnDebugBreakpoints) || !f->name) return true;
    const std::string name = upper(f->name);
    if (std::find(s.functionBreaks.begin(), s.functionBreaks.end(), name) == s.functionBreaks.end()) return true;
    ZnLspNode* value = nullptr;
    return proceed(openBreak(Reason::Function, callText(*f), env, false, value), err, value);
}

bool znDebugBeforeForm(const ZnLspNode* form, int file, int line, ZnLspEnv& env, ZnLspErrorObjectNode& err,
                       long insn) {
    // Runs before each form: records the place, updates the leak site and the watches, then
    // decides whether stepping or a line breakpoint stops here.
    State& s = st();
    if (s.suspended) return true;
    ZnLspDebugFrame* f = s.top;
    const int previousLine = f ? f->line : s.topLine;
    // A compiled module reports the start of every source form: it stops
    // only where a new line starts, or where a loop goes round again.
    bool newLine = form || line != previousLine;
    if (f && insn >= 0) {
        newLine = newLine || insn <= f->mark;
        f->mark = insn;
    }
    setPlace(s, form, file, line);
    const unsigned hooks = g_znDebugHooks;
    if (hooks & kZnDebugTracking) updateSite();
    if (hooks & kZnDebugWatches) checkWatches();
    Reason reason = Reason::Step;
    bool stop = false;
    if (hooks & kZnDebugStepping) {
        const size_t depth = depthOf(f);
        switch (s.step) {
        case Step::Into: stop = newLine; break;
        // Over stops once the call has returned (shallower) or at a new line in the same call;
        // deeper calls run through.
        case Step::Over: stop = depth < s.stepDepth || (depth == s.stepDepth && newLine); break;
        case Step::Out: stop = depth < s.stepDepth; break;
        case Step::None: break;
        }
        // At the top level only the forms of a source file are steps (not
        // the host's own texts around them).
        if (!f && (file <= 0 || line <= 0)) stop = false;
    }
    // Line breaks are checked only when stepping did not already stop, and only at a new line of a
    // known line.
    if (!stop && (hooks & kZnDebugBreakpoints) && line > 0 && newLine && !s.lineBreaks.empty()) {
        const std::string key = baseKey(fileBase(file));
        for (const LineBreak& b : s.lineBreaks)
            if (b.line == line && b.file == key) {
                stop = true;
                reason = Reason::Line;
            }
    }
    if (!stop) return true;
    ZnLspNode* value = nullptr;
    return proceed(openBreak(reason, position(file, line), env, false, value), err, value);
}

// Keeps a reference to the last successful value for *LAST-VALUE* and the step display; a failed
// form (null) leaves the old one.
ZnLspNode* znDebugAfterForm(ZnLspNode* value, ZnLspEnv&, ZnLspErrorObjectNode&) {
    State& s = st();
    if (s.suspended) return value;
    if (value) {
        ZnLspNode* old = s.last;
        s.last = value->AddRef();
        ZnLspNode::FreeNodeItem(old);
    }
    if (g_znDebugHooks & kZnDebugWatches) checkWatches();
    return value;
}

ZnLspNode* znDebugOnFailure(const ZnLspNode* form, int file, int line, ZnLspEnv& env, ZnLspErrorObjectNode& err,
                            bool resumable) {
    State& s = st();
    // Does nothing unless break on error is on and the prompt is not evaluating; null leaves the
    // error as it was.
    if (!(g_znDebugHooks & kZnDebugOnError) || s.suspended) return nullptr;
    // Only errors proper: not EXIT or QUIT, a user break or an abort, nor
    // an error that VL-CATCH-ALL-APPLY will catch.
    const ZnLspNode* message = err.peekValue();
    if (err.state() != ZnLspErrorObjectNode::ERROR || !message || err.isExitOrQuitErr() ||
        err.code() == ERR_CANCELLED || env.m_catchDepth > 0)
        return nullptr;
    // The same message object means the error is passing outward through callers after it was
    // offered; holding it keeps its address from being reused by a later error.
    if (message == s.offered) return nullptr;   // offered deeper down already
    ZnLspNode* old = s.offered;
    s.offered = const_cast<ZnLspNode*>(message)->AddRef();   // held: its address is not reused meanwhile
    ZnLspNode::FreeNodeItem(old);
    // A form's own position replaces the given file and line.
    if (form) {
        const ZnLspSrcPos pos = form->getPos(0);
        file = pos.extra;
        line = pos.line;
    }
    setPlace(s, form, file, line);
    ZnLspNode* value = nullptr;
    const JdString text = message->valueToAcadString(false);
    // Continue leaves the error set and returns null; ContinueWith clears it and returns the value
    // for the failed form; Abort turns it into the silent -2.
    switch (openBreak(Reason::Error, text, env, resumable, value)) {
    case Action::Continue: return nullptr;
    case Action::ContinueWith:
        err.SetOk();
        return value;
    case Action::Abort: err.SetError(-2); return nullptr;
    }
    return nullptr;
}

// --- Switches ------------------------------------------------------------------------------

bool znDebugOnError() { return st().onError; }

// Hook bits are rebuilt so the failure hook sees the change at once.
void znDebugSetOnError(bool on) {
    st().onError = on;
    updateHooks();
}

// Stored upper-cased; false when that name already has a break.
bool znDebugAddFunctionBreak(const std::string& name) {
    State& s = st();
    const std::string key = upper(name);
    if (std::find(s.functionBreaks.begin(), s.functionBreaks.end(), key) != s.functionBreaks.end()) return false;
    s.functionBreaks.push_back(key);
    updateHooks();
    return true;
}

// Duplicates are found by base name and line; the given text is kept for listing.
bool znDebugAddLineBreak(const std::string& file, int line) {
    State& s = st();
    const std::string key = baseKey(file);
    for (const LineBreak& b : s.lineBreaks)
        if (b.file == key && b.line == line) return false;
    s.lineBreaks.push_back({key, line, file});
    updateHooks();
    return true;
}

size_t znDebugRemoveBreaks(const std::string& name, int line) {
    State& s = st();
    const size_t before = s.functionBreaks.size() + s.lineBreaks.size();
    if (name.empty() && line == 0) {
        s.functionBreaks.clear();
        s.lineBreaks.clear();
    } else if (line == 0) {
        const std::string key = upper(name);
        s.functionBreaks.erase(std::remove(s.functionBreaks.begin(), s.functionBreaks.end(), key), s.functionBreaks.end());
    } else {
        const std::string key = baseKey(name);
        s.lineBreaks.erase(std::remove_if(s.lineBreaks.begin(), s.lineBreaks.end(),
                                          [&](const LineBreak& b) { return b.file == key && b.line == line; }),
                           s.lineBreaks.end());
    }
    updateHooks();
    return before - s.functionBreaks.size() - s.lineBreaks.size();
}

// The symbol and its current value are both held, so the first check reports only a later change;
// false when already watched.
bool znDebugAddWatch(ZnLspSymbolNode* sym) {
    State& s = st();
    for (const Watch& w : s.watches)
        if (w.sym == sym) return false;
    sym->AddRef();
    s.watches.push_back({sym, sym->value()->AddRef()});
    updateHooks();
    return true;
}

// Walks from the end so an erase never shifts an entry not yet seen; a null symbol removes every
// watch.
size_t znDebugRemoveWatches(const ZnLspSymbolNode* sym) {
    State& s = st();
    size_t removed = 0;
    for (size_t i = s.watches.size(); i-- > 0;) {
        Watch w = s.watches[i];
        if (sym && w.sym != sym) continue;
        s.watches.erase(s.watches.begin() + long(i));
        ZnLspNode::FreeNodeItem(w.last);
        w.sym->Release();
        ++removed;
    }
    updateHooks();
    return removed;
}

void znDebugSetTracking(bool on) {
    st().tracking = on;
    znLeakSetTracking(on);
    updateHooks();
    // The current site is set at once, before any frame is pushed or popped.
    if (on) updateSite();
}

// Acts only at top level (no open frame): drops the last value and ends any stepping left over
// from the evaluation.
void znDebugEndOfEvaluation() {
    State& s = st();
    if (s.top) return;
    ZnLspNode::FreeNodeItem(s.last);
    s.last = nullptr;
    if (s.step == Step::None) return;
    s.step = Step::None;
    updateHooks();
}

// Clears everything. The frame chain is dropped without popping; frames still linked later find
// `top` no longer theirs.
void znDebugReset() {
    State& s = st();
    znDebugRemoveWatches(nullptr);
    s.functionBreaks.clear();
    s.lineBreaks.clear();
    s.step = Step::None;
    s.onError = false;
    s.top = nullptr;
    s.topForm = nullptr;
    ZnLspNode::FreeNodeItem(s.offered);
    ZnLspNode::FreeNodeItem(s.last);
    s.offered = nullptr;
    s.last = nullptr;
    updateHooks();
}
