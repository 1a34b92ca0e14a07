// Filter lists of SSGET: compiled once from the entity-data chain, then
// tested against each entity's stored groups.
//
// A filter is a tree: plain records test one group code ("=" by default;
// strings as case-insensitive wild cards), a -4 relational operator applies
// to the record after it ("*" "=" "!=" "/=" "<>" "<" "<=" ">" ">=" "&" "&=",
// and for points three operators separated by commas, one per coordinate),
// -4 "<AND" ... "AND>", "<OR" ... "OR>", "<XOR" ... "XOR>" (exactly two
// operands) and "<NOT" ... "NOT>" (exactly one) nest to any depth, and -3
// followed by 1001 names asks for extended data of a matching application.
// The top level is an implied AND. A group an entity does not store is
// tested at its default: colour 256 (BYLAYER), linetype "BYLAYER", space by
// the owner (0 model, 1 paper), line weight -1 (BYLAYER), linetype scale 1,
// layout "Model" for model space. Cost per entity: O(records x the entity's
// groups).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "jdads.h"
#include "jddbdatabase.h"

struct JdSsFilterNode;

class JdSsFilter {
public:
    JdSsFilter();
    ~JdSsFilter();
    // False when the chain is malformed (unbalanced groups, an operator
    // without an operand, an unknown operator).
    bool compile(const resbuf* chain);
    bool empty() const;
    bool matches(const JdDbDatabase& db, const JdDbObject& obj, const JdDbTags& tags) const;
    // Whether a test reads groups outside the type's own (handle, owner,
    // reactors, extended data records): then `tags` must be the full list,
    // else the type's own groups (JdDbObject::appendDataTags) are enough.
    bool needsHeader() const { return m_header; }

private:
    std::unique_ptr<JdSsFilterNode> m_root;
    bool m_header = false;
};
