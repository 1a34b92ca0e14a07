// Conversions between LISP values and the host's value chains (`resbuf`), in
// the two dialects the host speaks:
//  - value chains, typed by result-type codes (5000..5031): arguments and
//    results of host calls, external functions and the engine interface;
//  - entity-data chains, typed by DXF group codes: entity and table-record
//    data, filter lists; each record is one association-list element
//    (code . value) or (code x y z).
// Every chain a conversion returns belongs to the caller (jdutRelRb).
//
// A dotted list travels in one of two forms: 5016 a ... 5018 z 5017 (the
// dot between car and cdr) or 5016 a ... z 5018 (5018 in place of the
// closing 5017, as values are written). A chain that contains dots balances
// its markers in at most one of the two forms, and every reader reads it in
// that form; a chain that balances in neither is read with the dot between
// (value dialect) or closing (result-type variant).
//
// The code is the CAD environment's conversion code (znlspcadenvironment.cpp).
#pragma once

#include <memory>

#include "jdads.h"
#include "jdstring.h"
#include "znlspnode.h"

// Owns a chain received from the host or from a conversion (jdutRelRb).
struct ZnLspChainRelease {
    void operator()(resbuf* rb) const { jdutRelRb(rb); }
};
using ZnLspChain = std::unique_ptr<resbuf, ZnLspChainRelease>;

class ZnLspArgument;
class ZnLspEnv;

// --- Value dialect ----------------------------------------------------------------

// A chain as a list of its values; nil for an empty chain or result. `env`
// interns T and the none value; without one, the innermost external call's
// environment or the current document's is used.
ZnLspNode* znRbToList(const resbuf* chain, ZnLspEnv* env = nullptr);

// One value as a chain; null when the value has no chain form (a symbol
// other than T, a function, a file, ...). A dotted list is written as
// 5016 a ... z 5018.
resbuf* znValueToRb(const ZnLspNode* value);

// The arguments from `first` on as one chain, protected from release with
// jdutSetForbidRel; release it with znReleaseProtectedRb. Null when there is
// no argument, or when one has no chain form (its index then goes to
// `failedIndex`, which is -1 otherwise).
resbuf* znArgsToRb(const ZnLspArgument& args, size_t first, long* failedIndex = nullptr);
// Lifts the protection of a chain and releases it (null is accepted).
void znReleaseProtectedRb(resbuf* chain);

// --- Entity dialect ---------------------------------------------------------------

// An entity or table-record chain as an association list (nil when empty).
// Binary chunks are dropped; a lightweight polyline's group 10 has two
// coordinates; extended data ends the list as (-3 ("APP" item ...) ...).
ZnLspNode* znEntRbToList(const resbuf* chain, ZnLspEnv* env = nullptr);
// The same, also reading result-type records as the value dialect does;
// 5016 opens a nested list (dropped when it is empty and `dropNil` is set),
// 5017 closes it and 5018 closes it as a dotted list.
ZnLspNode* znRtRbToList(const resbuf* chain, ZnLspEnv* env = nullptr, bool dropNil = false);
// znRtRbToList, giving the element itself when the result has exactly one.
ZnLspNode* znRtRbToValue(const resbuf* chain, ZnLspEnv* env = nullptr, bool dropNil = false);

// A whole association list as an entity-data chain; the extended-data
// element, wherever it stands, ends the chain. A value that is not a list
// is error 4161, a bad element error 4162 (each with the printed value);
// nothing is returned then.
resbuf* znEntListToRb(const ZnLspNode* list, ZnLspErrorObjectNode& err);
// One element (code . value), (code x y [z]) or (-3 ...) as records; error
// 4162 when it is not a valid element.
resbuf* znEntElementToRb(const ZnLspNode* element, ZnLspErrorObjectNode& err);

// --- Checks -----------------------------------------------------------------------

// Counts the list markers of a chain that starts with 5016: false when the
// 5016 count matches neither the 5017 count nor (with dots) the 5017 and
// 5018 counts together, with the message ("unclosed :LB in reslist:
// ..." or "extra :LE element in reslist: ...") naming `symbolName` and
// showing the chain.
bool znCheckListMarkers(const resbuf* chain, const JdString& symbolName, JdString& message);
// A chain's records in the form of those messages: :LB, :LE, :DOTE, points
// "(%.1f %.1f %.1f)", reals "%.1f", integers, names, quoted strings.
JdString znPrintChain(const resbuf* chain);
