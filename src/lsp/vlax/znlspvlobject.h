// The drawing-resident engine object: a database object of the engine's own
// class "vlo_VL_x" that keeps, inside a drawing, a module name, a list of
// LISP values and a text, so that they are saved with the drawing and come
// back when it is opened. Persistent reactors keep their data in such
// objects under the named-objects dictionary entry "VL-REACTORS".
//
// Design. The object lives in the host's database as its group list (the
// host keeps types it does not model as read and declares the class in the
// drawing file's CLASSES section); this class is the engine's view of it:
// it turns the three fields into the group list and back, and makes, reads
// and files such objects through the host's database functions.
//
// The group list, after the object's handle and owner:
//   100 "vlo_VL_x"   subclass marker
//   90  -64512       the format's mark (any other value: not ours, refused)
//   91  n            the text's length in characters
//   92  k            the number of values, when there are any or n > 0
//   ... the values, last to first, each as below
//   300 text         when n > 0
//   1   module name  when it is not empty
// A value is one group, or a marker group followed by its parts:
//   40 real; 160 integer (64-bit); 301 string; 302 symbol (its name; T too);
//   340 entity name (a reference to an object of the same drawing);
//   95 m  a proper list of m elements, which follow first to last (95 0 is
//         nil);
//   96    a dotted pair: its car, then its cdr (so (a b . c) is 96 a 96 b c).
// Other values (functions, files, selection sets, reactors, ...) cannot be
// kept in a drawing: filing a list holding one is refused, nothing written.
// Values are kept even when the text is empty (the 92 group then follows a
// 91 of 0), so that no value is lost for want of a text.
//
// Costs: making and reading are O(size of the values and the text); nesting
// deeper than kMaxDepth is refused, so a crafted drawing cannot exhaust the
// stack, and element counts are never trusted for allocation.
#pragma once

#include <vector>

#include "jdads.h"
#include "jdstring.h"
#include "znlspnode.h"

class ZnLspBoard;

class ZnLspVlObject {
public:
    static constexpr const wchar_t* kClassName = L"vlo_VL_x";
    static constexpr const wchar_t* kDxfName = L"VLO - VL - X";
    static constexpr const wchar_t* kAppName = L"VORNE_VL";
    static constexpr int kFormatMark = -64512;
    static constexpr int kMaxDepth = 256;

    // The runtime class, registered with the host while the module is
    // loaded (module initialisation and unload).
    static void registerClass();
    static void unregisterClass();

    const JdString& moduleName() const { return m_module; }
    void setModuleName(const JdString& name) { m_module = name; }
    const JdString& text() const { return m_text; }
    void setText(const JdString& text) { m_text = text; }
    // The values, first to last.
    const std::vector<ZnLspNodeRef>& values() const { return m_values; }
    void setValues(std::vector<ZnLspNodeRef> values) { m_values = std::move(values); }
    // The elements of a list (nil: none) become the values; false, changing
    // nothing, when `list` is not a proper list.
    bool setValuesFromList(const ZnLspNode* list);
    // The values as a new list (nil when there are none).
    ZnLspNode* valuesAsList() const;

    // Whether a value can be kept in a drawing (see the note at the top).
    static bool isStorable(const ZnLspNode* value);

    // The object's group list for the host's database functions, starting
    // with (0 . "VLO - VL - X"); null when a value cannot be stored.
    resbuf* toChain() const;
    // Reads the fields from an object's group list (as the database hands it
    // out: name, type, handle, owner, then the groups above). Symbols are
    // interned in `board`. False, changing nothing, when the list is not one
    // of this class's objects or is damaged.
    bool fromChain(const resbuf* chain, ZnLspBoard& board);

    // Makes the object in the current drawing and files it in dictionary
    // `dict` under `key`: JdNormal with its name in `made`, or JdRejected
    // with nothing left in the drawing file (a value that cannot be stored, a
    // key already taken, a reference to another drawing).
    int append(const jds_name dict, const JdString& key, jds_name made) const;
    // Files this object under `key` in place of the object there (which then
    // belongs to nothing and is not written with the drawing): the new object is made first and the old one taken out only
    // once the new one is in, so that a failure leaves the entry as it was.
    // JdNormal with the new object's name, or JdRejected.
    int replace(const jds_name dict, const JdString& key, jds_name made) const;
    // Takes the object under `key` out of the dictionary (it is no longer
    // written with the drawing): JdNormal, or JdError when there is none.
    static int remove(const jds_name dict, const JdString& key);
    // Reads an object of the drawing; false when it is not one of ours.
    bool load(const jds_name object, ZnLspBoard& board);

    // The dictionary under `key` in the named-objects dictionary ("VL-REACTORS"),
    // made when absent and `create` is set: JdNormal with its name, else
    // JdError.
    static int namedDictionary(const JdString& key, bool create, jds_name result);

private:
    JdString m_module;
    JdString m_text;
    std::vector<ZnLspNodeRef> m_values;
};
