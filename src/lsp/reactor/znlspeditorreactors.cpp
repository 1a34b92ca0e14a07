// The editor-side host-reactor classes: ZnLspEditorReactor and one subclass
// per editor-side reactor type (see znlsphostreactors.h). Each registers
// with the host's editor object (the system registry's "JdEditor") and
// forwards the editor events its type lists, by name, to the reactor value;
// the events of other types are not its business.
#include <cstring>
#include <string>

#include "jdeditor.h"
#include "jdstring.h"
#include "znlspenv.h"
#include "znlsphostreactors.h"
#include "znlsplist.h"

namespace {

// Both attach and detach go through this lookup: the registry entry named "JdEditor" is used when
// it is a JdEditor, since dynamic_cast yields null for a missing entry or another type, and
// jdEditor() is the fallback then.
JdEditor* editorObject() {
    if (auto* e = dynamic_cast<JdEditor*>(jdrxSysRegistry()->at(L"JdEditor"))) return e;
    return jdEditor();
}

// The editor events, in the order of the editor type's table; the other
// types' events are found in it by name.
enum EditorEvent : int {
    // Each enumerator is the index of its name in kEventNames, so both must keep the same order.
    // Here the first 24 enumerators are the editor type's own events. An event is added by putting
    // its enumerator and its name at the same position in both.
    E_BEGINCLOSE, E_BEGINDXFIN, E_ABORTDXFIN, E_DXFINCOMPLETE, E_BEGINDXFOUT, E_ABORTDXFOUT, E_DXFOUTCOMPLETE,
    E_DATABASECONSTRUCTED, E_DATABASETOBEDESTROYED, E_UNKNOWNCOMMAND, E_COMMANDWILLSTART, E_COMMANDENDED,
    E_COMMANDCANCELLED, E_COMMANDFAILED, E_LISPWILLSTART, E_LISPENDED, E_LISPCANCELLED, E_BEGINDWGOPEN,
    E_ENDDWGOPEN, E_DWGFILEOPENED, E_BEGINSAVE, E_SAVECOMPLETE, E_SYSVARWILLCHANGE, E_SYSVARCHANGED,
    // Events of the other editor-side types only.
    E_UNDOSUBCOMMANDAUTO, E_UNDOSUBCOMMANDCONTROL, E_UNDOSUBCOMMANDBEGIN, E_UNDOSUBCOMMANDEND,
    E_UNDOSUBCOMMANDMARK, E_UNDOSUBCOMMANDBACK, E_UNDOSUBCOMMANDNUMBER, E_BEGININSERT, E_BEGININSERTM,
    E_OTHERINSERT, E_ENDINSERT, E_ABORTINSERT, E_BEGINDEEPCLONE, E_BEGINDEEPCLONEXLATION, E_ABORTDEEPCLONE,
    E_ENDDEEPCLONE, E_PICKFIRSTMODIFIED, E_LAYOUTSWITCHED,
    // E_COUNT comes last, so it equals the number of events; it sizes kEventNames and every
    // reactor's m_index.
    E_COUNT
};
// These are the names znReactorEventIndex is asked for, one per enumerator. Since the array has a
// fixed size, a name left out here still compiles and leaves a null pointer at the end.
const char* const kEventNames[E_COUNT] = {
    "BEGINCLOSE", "BEGINDXFIN", "ABORTDXFIN", "DXFINCOMPLETE", "BEGINDXFOUT", "ABORTDXFOUT", "DXFOUTCOMPLETE",
    "DATABASECONSTRUCTED", "DATABASETOBEDESTROYED", "UNKNOWNCOMMAND", "COMMANDWILLSTART", "COMMANDENDED",
    "COMMANDCANCELLED", "COMMANDFAILED", "LISPWILLSTART", "LISPENDED", "LISPCANCELLED", "BEGINDWGOPEN",
    "ENDDWGOPEN", "DWGFILEOPENED", "BEGINSAVE", "SAVECOMPLETE", "SYSVARWILLCHANGE", "SYSVARCHANGED",
    "UNDOSUBCOMMANDAUTO", "UNDOSUBCOMMANDCONTROL", "UNDOSUBCOMMANDBEGIN", "UNDOSUBCOMMANDEND",
    "UNDOSUBCOMMANDMARK", "UNDOSUBCOMMANDBACK", "UNDOSUBCOMMANDNUMBER", "BEGININSERT", "BEGININSERTM",
    "OTHERINSERT", "ENDINSERT", "ABORTINSERT", "BEGINDEEPCLONE", "BEGINDEEPCLONEXLATION", "ABORTDEEPCLONE",
    "ENDDEEPCLONE", "PICKFIRSTMODIFIED", "LAYOUTSWITCHED",
};

// Event values of one string. A null host string becomes an empty string in znEventText.
ZnLspNode* text(const wchar_t* s) { return znEventList({znEventText(s)}); }
// Event values of one number, used for the undo control option and the undo step count.
ZnLspNode* number(long long n) { return znEventList({ZnLspNode::createNumberNode(n)}); }

// (source . made) entity-name pairs of an id mapping.
ZnLspNode* mapping(const JdDbIdMapping& map) {
    // Builds one (source . made) element per id pair; pairs whose key or value has no database are
    // skipped, so a mapping with only such pairs gives an empty inner list.
    ZnLspNodePtrArray* list = ZnLspNodePtrArray::alloc_me();
    for (const JdDbIdPair& p : map) {
        if (!p.key.db || !p.value.db) continue;
        jds_name a, b;
        p.key.db->nameOf(p.key, a);
        p.value.db->nameOf(p.value, b);
        // The dot node in the middle makes the three items one dotted pair of entity names, e.g.
        // (<a> . <b>).
        list->AddNode(znEventList({znEventEntity(a), ZnLspNode::quickCreateDotNode(), znEventEntity(b)}));
    }
    // The list of pairs is wrapped once more, so the callback's values list holds it as its only
    // element.
    return znEventList({ZnLspNode::createListNilNode(list)});
}

// Serves VLR_EDITOR directly and is the base of every other editor-side class. Each object
// registers for all editor notifications, but fires only those its reactor type has an index for.
class ZnLspEditorReactor : public ZnLspHostReactor, public JdEditorReactor {
public:
    explicit ZnLspEditorReactor(znvlrobjectnode* value) : ZnLspHostReactor(value) {
        // Resolves each event's index in this reactor type's table once. The base constructor has
        // already set m_value, so type() can read it here. A negative index marks an event the
        // type lacks.
        for (int e = 0; e < E_COUNT; ++e) m_index[e] = znReactorEventIndex(type(), kEventNames[e]);
    }
    // Attach and detach use the same editor object lookup, so the reactor is removed where it was
    // added.
    void attachToHost() override { editorObject()->addReactor(this); }
    void detachFromHost() override { editorObject()->removeReactor(this); }

protected:
    // Fires the event when the type has it; `make` builds the values only
    // then.
    template <class Make>
    void emit(EditorEvent e, Make make) {
        // make() runs only for an event the type has, so no values are built for dropped events;
        // fire takes over what make() returns.
        if (m_index[e] >= 0) fire(m_index[e], make());
    }
    void emitNil(EditorEvent e) {
        // A null values pointer makes fire pass nil as the values list.
        if (m_index[e] >= 0) fire(m_index[e], nullptr);
    }
    ZnLspNode* truth(bool b) {
        // T is made in the reactor's environment; when the value has none, even true gives nil.
        ZnLspEnv* env = m_value->getEnv();
        return b && env ? ZnLspNode::quickCreateTNode(*env) : ZnLspNode::quickCreateNilNode();
    }

private:
    // The lambdas capture the host's string pointers by value; emit calls them before the override
    // returns, while those strings are still in use by the caller.
    void unknownCommand(const wchar_t* n) override { emit(E_UNKNOWNCOMMAND, [n] { return text(n); }); }
    void commandWillStart(const wchar_t* n) override { emit(E_COMMANDWILLSTART, [n] { return text(n); }); }
    void commandEnded(const wchar_t* n) override { emit(E_COMMANDENDED, [n] { return text(n); }); }
    void commandCancelled(const wchar_t* n) override { emit(E_COMMANDCANCELLED, [n] { return text(n); }); }
    void commandFailed(const wchar_t* n) override { emit(E_COMMANDFAILED, [n] { return text(n); }); }
    void lispWillStart(const wchar_t* line) override { emit(E_LISPWILLSTART, [line] { return text(line); }); }
    void lispEnded() override { emitNil(E_LISPENDED); }
    void lispCancelled() override { emitNil(E_LISPCANCELLED); }
    // The database argument is not passed on; these events carry nil as their values.
    void beginClose(JdDbDatabase*) override { emitNil(E_BEGINCLOSE); }
    void beginDxfIn(JdDbDatabase*) override { emitNil(E_BEGINDXFIN); }
    void abortDxfIn(JdDbDatabase*) override { emitNil(E_ABORTDXFIN); }
    void dxfInComplete(JdDbDatabase*) override { emitNil(E_DXFINCOMPLETE); }
    void beginDxfOut(JdDbDatabase*) override { emitNil(E_BEGINDXFOUT); }
    void abortDxfOut(JdDbDatabase*) override { emitNil(E_ABORTDXFOUT); }
    void dxfOutComplete(JdDbDatabase*) override { emitNil(E_DXFOUTCOMPLETE); }
    void databaseConstructed(JdDbDatabase*) override { emitNil(E_DATABASECONSTRUCTED); }
    void databaseToBeDestroyed(JdDbDatabase*) override { emitNil(E_DATABASETOBEDESTROYED); }
    void beginDwgOpen(const wchar_t* f) override { emit(E_BEGINDWGOPEN, [f] { return text(f); }); }
    // Only the file name is passed on; the database argument is ignored.
    void endDwgOpen(const wchar_t* f, JdDbDatabase*) override { emit(E_ENDDWGOPEN, [f] { return text(f); }); }
    void dwgFileOpened(JdDbDatabase*, const wchar_t* f) override { emit(E_DWGFILEOPENED, [f] { return text(f); }); }
    void beginSave(JdDbDatabase*, const wchar_t* f) override { emit(E_BEGINSAVE, [f] { return text(f); }); }
    void saveComplete(JdDbDatabase*, const wchar_t* f) override { emit(E_SAVECOMPLETE, [f] { return text(f); }); }
    void sysVarWillChange(const wchar_t* v) override { emit(E_SYSVARWILLCHANGE, [v] { return text(v); }); }
    void sysVarChanged(const wchar_t* v, bool ok) override {
        // Values are (name T) when the change succeeded, else (name nil), through truth().
        emit(E_SYSVARCHANGED, [this, v, ok] { return znEventList({znEventText(v), truth(ok)}); });
    }
    void undoSubcommandAuto(bool on) override { emit(E_UNDOSUBCOMMANDAUTO, [this, on] { return znEventList({truth(on)}); }); }
    // The option enumerator is passed on as its integer value.
    void undoSubcommandControl(JdUndoControlOption o) override { emit(E_UNDOSUBCOMMANDCONTROL, [o] { return number(o); }); }
    void undoSubcommandBegin() override { emitNil(E_UNDOSUBCOMMANDBEGIN); }
    void undoSubcommandEnd() override { emitNil(E_UNDOSUBCOMMANDEND); }
    void undoSubcommandMark() override { emitNil(E_UNDOSUBCOMMANDMARK); }
    void undoSubcommandBack() override { emitNil(E_UNDOSUBCOMMANDBACK); }
    void undoSubcommandNumber(int steps) override { emit(E_UNDOSUBCOMMANDNUMBER, [steps] { return number(steps); }); }
    void beginInsert(JdDbDatabase*, const wchar_t* block, JdDbDatabase*) override {
        emit(E_BEGININSERT, [block] { return text(block); });
    }
    // The double* argument is not passed on; the event carries nil.
    void beginInsertM(JdDbDatabase*, const double*, JdDbDatabase*) override { emitNil(E_BEGININSERTM); }
    void otherInsert(JdDbDatabase*, const JdDbIdMapping& map, JdDbDatabase*) override {
        // The mapping is captured by reference; emit calls the lambda before this override
        // returns, so the mapping is still alive.
        emit(E_OTHERINSERT, [&map] { return mapping(map); });
    }
    void endInsert(JdDbDatabase*) override { emitNil(E_ENDINSERT); }
    void abortInsert(JdDbDatabase*) override { emitNil(E_ABORTINSERT); }
    void beginDeepClone(JdDbDatabase*, const JdDbIdMapping&) override { emitNil(E_BEGINDEEPCLONE); }
    void beginDeepCloneXlation(const JdDbIdMapping& map) override {
        emit(E_BEGINDEEPCLONEXLATION, [&map] { return mapping(map); });
    }
    void abortDeepClone(const JdDbIdMapping&) override { emitNil(E_ABORTDEEPCLONE); }
    void endDeepClone(const JdDbIdMapping& map) override { emit(E_ENDDEEPCLONE, [&map] { return mapping(map); }); }
    void pickfirstModified() override { emitNil(E_PICKFIRSTMODIFIED); }
    void layoutSwitched(const wchar_t* name) override { emit(E_LAYOUTSWITCHED, [name] { return text(name); }); }

    // Filled in by the constructor; m_index[e] is the event's index in this type's table, negative
    // where the type lacks it.
    int m_index[E_COUNT];
};

// One class per editor-side type, as the host's registration knows them.
#define ZN_EDITOR_CLASS(cls) \
    class cls final : public ZnLspEditorReactor { \
    public: \
        using ZnLspEditorReactor::ZnLspEditorReactor; \
    };
// Each subclass only inherits the constructor, so what it fires comes from the value's reactor
// type through m_index, not from the class.
ZN_EDITOR_CLASS(ZnLspCloneReactor)
ZN_EDITOR_CLASS(ZnLspCmdReactor)
ZN_EDITOR_CLASS(ZnLspDwgReactor)
ZN_EDITOR_CLASS(ZnLspDxfReactor)
ZN_EDITOR_CLASS(ZnLspInsReactor)
ZN_EDITOR_CLASS(ZnLspLspReactor)
ZN_EDITOR_CLASS(ZnLspMisReactor)
ZN_EDITOR_CLASS(ZnLspMousReactor)
ZN_EDITOR_CLASS(ZnLspSysVarReactor)
ZN_EDITOR_CLASS(ZnLspTbarReactor)
ZN_EDITOR_CLASS(ZnLspUndoReactor)
ZN_EDITOR_CLASS(ZnLspWblkReactor)
ZN_EDITOR_CLASS(ZnLspWndReactor)
ZN_EDITOR_CLASS(ZnLspXRefReactor)
#undef ZN_EDITOR_CLASS

}  // namespace

// Maps each editor-side reactor type to its class; the value's reference goes to the new object.
ZnLspHostReactor* znMakeEditorReactor(znvlrobjectnode* value) {
    switch (value->getReactorType()) {
    case VLR_COMMAND: return new ZnLspCmdReactor(value);
    case VLR_DEEPCLONE: return new ZnLspCloneReactor(value);
    case VLR_DWG: return new ZnLspDwgReactor(value);
    case VLR_DXF: return new ZnLspDxfReactor(value);
    case VLR_EDITOR: return new ZnLspEditorReactor(value);
    case VLR_INSERT: return new ZnLspInsReactor(value);
    case VLR_LISP: return new ZnLspLspReactor(value);
    case VLR_MISCELLANEOUS: return new ZnLspMisReactor(value);
    case VLR_MOUSE: return new ZnLspMousReactor(value);
    case VLR_SYSVAR: return new ZnLspSysVarReactor(value);
    case VLR_TOOLBAR: return new ZnLspTbarReactor(value);
    case VLR_UNDO: return new ZnLspUndoReactor(value);
    case VLR_WBLOCK: return new ZnLspWblkReactor(value);
    case VLR_WINDOW: return new ZnLspWndReactor(value);
    case VLR_XREF: return new ZnLspXRefReactor(value);
    // Any type without an editor-side class gives nullptr, which znMakeHostReactor passes on as
    // its default.
    default: return nullptr;
    }
}
