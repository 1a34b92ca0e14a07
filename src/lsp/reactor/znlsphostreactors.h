// The host-reactor classes: one object per active reactor, registered with
// the host's event source of its type, that turns each host event into the
// callback's arguments and hands them to the reactor value (OnEvent).
//
// Each object holds a value of its reactor (so an active reactor lives on
// without any variable holding it) and is made and destroyed by the record
// (attach / detach, znlspreactor.h). Arguments of every callback: the
// reactor, then a list of the event's values (nil when it has none); an
// object reactor's callbacks get the owner first. What each event passes is
// tabled in README ("Reactors").
#pragma once

#include "jdads.h"
#include "znlspreactor.h"

class JdDbDatabase;

class ZnLspHostReactor {
public:
    // Takes over the reference to `value`.
    explicit ZnLspHostReactor(znvlrobjectnode* value) : m_value(value) {}
    virtual ~ZnLspHostReactor() = default;
    ZnLspHostReactor(const ZnLspHostReactor&) = delete;
    ZnLspHostReactor& operator=(const ZnLspHostReactor&) = delete;

    virtual void attachToHost() {}
    virtual void detachFromHost() {}
    // The reactor's owners changed (object reactors follow them).
    virtual void ownersChanged() {}

protected:
    // Calls the event's callback with (reactor list) or (owner reactor
    // list); `values` is taken over (null: nil). This object may be gone
    // when it returns (a callback can remove its own reactor).
    void fire(int event, ZnLspNode* values, ZnLspNode* owner = nullptr);
    JdApDocument* document() const { return m_value->imp() ? m_value->imp()->document() : nullptr; }
    int type() const { return m_value->getReactorType(); }

    ZnLspRef<znvlrobjectnode> m_value;
};

// The host object of a reactor value (its type decides the class); the
// editor-side types' classes (znlspeditorreactors.cpp).
ZnLspHostReactor* znMakeHostReactor(znvlrobjectnode* value);
ZnLspHostReactor* znMakeEditorReactor(znvlrobjectnode* value);

// The drawing object an owner that is not an entity name stands for (a
// module's object, set by the plug-in layer); false when none.
extern bool (*znOwnerEntityName)(const ZnLspNode* owner, long out[2]);

// Helpers for building event values.
ZnLspNode* znEventList(std::initializer_list<ZnLspNode*> items);   // takes over the items
ZnLspNode* znEventText(const wchar_t* text);
ZnLspNode* znEventEntity(const jds_name name);
