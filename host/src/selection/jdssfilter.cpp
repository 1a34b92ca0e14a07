// Compiling and testing SSGET filter lists (see jdssfilter.h).
#include "jdssfilter.h"

#include <cmath>
#include <cwctype>
#include <optional>

#include "jdutil.h"

// Relational operators, read once when the filter is compiled.
enum class JdSsOp { Any, Eq, Ne, Lt, Le, Gt, Ge, BitAny, BitAll };

// One node of the compiled tree. Test nodes use the code, operators, slot and value fields; And,
// Or, Xor and Not use only children; XData uses only apps. A fresh node is an And until the
// compiler sets its kind.
struct JdSsFilterNode {
    enum Kind { Test, And, Or, Xor, Not, XData } kind = And;
    int code = 0;
    // Either one operator or three (setOps refuses two); only comparePoint reads ops[1] and
    // ops[2], and only when opCount is 3.
    JdSsOp ops[3] = {JdSsOp::Eq, JdSsOp::Eq, JdSsOp::Eq};  // one operator, or one per coordinate
    int opCount = 1;
    // Set by test for string and handle slots; lets compareText answer "=" and "!=" with a plain
    // case-insensitive comparison instead of the wild-card matcher.
    bool literal = false;  // a text pattern without wild cards: compared as it is
    JdRbSlot slot = JdRbSlot::None;
    std::wstring text;     // upper-cased string or pattern; handle text of a name
    // Every numeric slot (real, short, long, 64-bit) is kept here as a double, so all numeric
    // tests go through compareNumber.
    double real = 0.0;
    double point[3] = {0, 0, 0};
    std::vector<std::wstring> apps;  // XData: upper-cased application patterns
    std::vector<std::unique_ptr<JdSsFilterNode>> children;
};

namespace {

// Takes its argument by value and upper-cases each character with towupper, so the caller's string
// is untouched.
std::wstring upper(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

// The text must equal a table entry exactly; setOps trims the spaces first. Several spellings map
// to Ne.
bool knownOp(const std::wstring& op, JdSsOp& out) {
    static const std::pair<const wchar_t*, JdSsOp> ops[] = {
        {L"*", JdSsOp::Any}, {L"=", JdSsOp::Eq}, {L"!=", JdSsOp::Ne}, {L"/=", JdSsOp::Ne}, {L"<>", JdSsOp::Ne},
        {L"<", JdSsOp::Lt}, {L"<=", JdSsOp::Le}, {L">", JdSsOp::Gt}, {L">=", JdSsOp::Ge},
        {L"&", JdSsOp::BitAny}, {L"&=", JdSsOp::BitAll}};
    for (const auto& [text, o] : ops)
        if (op == text) {
            out = o;
            return true;
        }
    return false;
}

// Whether a pattern holds none of the wild-card characters.
bool literalPattern(const std::wstring& p) { return p.find_first_of(L"#@.*?~[]`,-") == std::wstring::npos; }

// Splits "op" or "op,op,op" into the node's operators.
bool setOps(JdSsFilterNode& n, const std::wstring& text) {
    // Example: "<, >,=" gives Lt, Gt, Eq with opCount 3; "=,=" parses two and is refused below; an
    // empty part such as "=,,=" fails knownOp.
    JdSsOp parts[3];
    int count = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(L',', start);
        // Checked before a part is read, so a fourth operator is refused before it is parsed.
        if (count == 3) return false;
        std::wstring part = text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        while (!part.empty() && part.front() == L' ') part.erase(part.begin());
        while (!part.empty() && part.back() == L' ') part.pop_back();
        if (!knownOp(part, parts[count])) return false;
        ++count;
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    if (count == 2) return false;
    n.opCount = count;
    for (int i = 0; i < count; ++i) n.ops[i] = parts[i];
    return true;
}

// Walks the chain with one cursor, m_rb, that every nested group call advances; when a call
// returns, the cursor is past everything it consumed.
class Compiler {
public:
    explicit Compiler(const resbuf* rb) : m_rb(rb) {}

    // Reads operands until `close` (empty: the end of the chain).
    bool group(JdSsFilterNode& into, const std::wstring& close) {
        // Running out of records is success only at the top level (close empty), so "<AND" without
        // "AND>" fails.
        while (m_rb) {
            if (m_rb->restype == -4 && m_rb->resval.rstring) {
                const std::wstring op = upper(m_rb->resval.rstring);
                // A closing word that belongs to another group, such as "OR>" inside an AND, falls
                // through to setOps and fails there.
                if (!close.empty() && op == close) {
                    m_rb = m_rb->rbnext;
                    return true;
                }
                // Only '<' followed by a letter opens a group; "<" and "<=" have no letter second
                // and are read as operators.
                if (op.size() > 1 && op[0] == L'<' && std::iswalpha(op[1])) {
                    auto node = std::make_unique<JdSsFilterNode>();
                    const std::wstring word = op.substr(1);
                    if (word == L"AND") node->kind = JdSsFilterNode::And;
                    else if (word == L"OR") node->kind = JdSsFilterNode::Or;
                    else if (word == L"XOR") node->kind = JdSsFilterNode::Xor;
                    else if (word == L"NOT") node->kind = JdSsFilterNode::Not;
                    else return false;
                    m_rb = m_rb->rbnext;
                    if (!group(*node, word + L">")) return false;
                    const size_t n = node->children.size();
                    if (node->kind == JdSsFilterNode::Xor && n != 2) return false;
                    if (node->kind == JdSsFilterNode::Not && n != 1) return false;
                    // An empty AND or OR is malformed too, not just a wrong count for XOR or NOT.
                    if (n == 0) return false;
                    into.children.push_back(std::move(node));
                    continue;
                }
                auto node = std::make_unique<JdSsFilterNode>();
                if (!setOps(*node, op)) return false;
                m_rb = m_rb->rbnext;
                // An operator must be followed by a value record; another -4 or a -3 there is
                // malformed.
                if (!m_rb || m_rb->restype == -4 || m_rb->restype == -3) return false;
                if (!test(*node)) return false;
                into.children.push_back(std::move(node));
                continue;
            }
            if (m_rb->restype == -4) return false;
            // Extended-data test: consumes every following 1001 record as an upper-cased
            // application pattern; at least one is required.
            if (m_rb->restype == -3) {
                auto node = std::make_unique<JdSsFilterNode>();
                node->kind = JdSsFilterNode::XData;
                m_rb = m_rb->rbnext;
                while (m_rb && m_rb->restype == 1001) {
                    node->apps.push_back(upper(m_rb->resval.rstring ? m_rb->resval.rstring : L""));
                    m_rb = m_rb->rbnext;
                }
                if (node->apps.empty()) return false;
                into.children.push_back(std::move(node));
                continue;
            }
            auto node = std::make_unique<JdSsFilterNode>();
            node->ops[0] = JdSsOp::Eq;
            if (!test(*node)) return false;
            into.children.push_back(std::move(node));
        }
        return close.empty();
    }

private:
    // The record under the cursor as a test of its group code.
    bool test(JdSsFilterNode& n) {
        // Consumes exactly one record and fixes the node's slot from its group code; the value is
        // read from the matching union member.
        const resbuf* rb = m_rb;
        m_rb = m_rb->rbnext;
        n.kind = JdSsFilterNode::Test;
        // The type group may come as its result type.
        n.code = rb->restype == JdRtDxf0 ? 0 : rb->restype;
        n.slot = jdutRbSlot(n.code);
        switch (n.slot) {
        case JdRbSlot::String:
        case JdRbSlot::Handle:
            n.text = upper(rb->resval.rstring ? rb->resval.rstring : L"");
            n.literal = literalPattern(n.text);
            break;
        case JdRbSlot::Real: n.real = rb->resval.rreal; break;
        case JdRbSlot::Short: n.real = rb->resval.rint; break;
        case JdRbSlot::Long: n.real = rb->resval.rlong; break;
        case JdRbSlot::Int64: n.real = static_cast<double>(rb->resval.mnInt64); break;
        case JdRbSlot::Point:
            for (int i = 0; i < 3; ++i) n.point[i] = rb->resval.rpoint[i];
            break;
        case JdRbSlot::Name: {
            // An entity name compares as the handle the entity stores.
            JdDbDatabase* db = nullptr;
            // If the name does not resolve to an object, text stays empty and compiling still
            // succeeds; tagMatches then never matches this node.
            const JdDbObjectId id = JdDbDatabase::idOfName(rb->resval.rlname);
            db = id.db;
            if (db && db->object(id)) n.text = db->object(id)->handleText();
            break;
        }
        // A group code with no known slot makes the whole compile fail.
        default: return false;
        }
        return true;
    }
    const resbuf* m_rb;
};

// Tolerance is relative to the target: t = 1000 gives 1e-7, so 1000.00000005 equals it. Bit tests
// round both sides: v = 5, t = 4 passes both; t = 6 passes "&" but fails "&=" since 5 & 6 = 4.
bool compareNumber(JdSsOp op, double v, double t) {
    const double tol = 1e-10 * std::max(1.0, std::fabs(t));
    switch (op) {
    case JdSsOp::Any: return true;
    case JdSsOp::Eq: return std::fabs(v - t) <= tol;
    case JdSsOp::Ne: return std::fabs(v - t) > tol;
    case JdSsOp::Lt: return v < t - tol;
    case JdSsOp::Le: return v <= t + tol;
    case JdSsOp::Gt: return v > t + tol;
    case JdSsOp::Ge: return v >= t - tol;
    case JdSsOp::BitAny:
    case JdSsOp::BitAll: {
        const int64_t iv = static_cast<int64_t>(std::llround(v)), it = static_cast<int64_t>(std::llround(t));
        return op == JdSsOp::BitAny ? (iv & it) != 0 : (iv & it) == it;
    }
    }
    return false;
}

// Case-insensitive equality with an upper-cased text, without a copy.
bool sameUpper(const std::wstring& value, const std::wstring& upperText) {
    if (value.size() != upperText.size()) return false;
    for (size_t i = 0; i < value.size(); ++i)
        if (value[i] != upperText[i] && static_cast<wchar_t>(std::towupper(value[i])) != upperText[i]) return false;
    return true;
}

// Only ops[0] applies. "=" and "!=" on a non-literal pattern go to jdutWcMatch. The ordering
// operators compare the upper-cased strings by character code. "&" and "&=" never match text.
bool compareText(const JdSsFilterNode& n, const std::wstring& value) {
    const JdSsOp op = n.ops[0];
    if (op == JdSsOp::Any) return true;
    if ((op == JdSsOp::Eq || op == JdSsOp::Ne) && n.literal) return sameUpper(value, n.text) == (op == JdSsOp::Eq);
    const std::wstring v = upper(value);
    const std::wstring& pattern = n.text;
    switch (op) {
    case JdSsOp::Eq: return jdutWcMatch(v.c_str(), pattern.c_str()) == JdNormal;
    case JdSsOp::Ne: return jdutWcMatch(v.c_str(), pattern.c_str()) != JdNormal;
    case JdSsOp::Lt: return v < pattern;
    case JdSsOp::Le: return v <= pattern;
    case JdSsOp::Gt: return v > pattern;
    case JdSsOp::Ge: return v >= pattern;
    default: return false;
    }
}

// A tag with dims 2 is tested on x and y only. With three operators each coordinate has its own.
// With one, "!=" is true when any coordinate differs. Any other operator must hold on every
// coordinate: ">" (0,0,0) fails (1,5,0) as 3D but passes it as 2D.
bool comparePoint(const JdSsFilterNode& n, const JdDbTag& tag) {
    const int dims = tag.dims == 2 ? 2 : 3;
    if (n.opCount == 3) {
        for (int i = 0; i < dims; ++i)
            if (!compareNumber(n.ops[i], tag.point[i], n.point[i])) return false;
        return true;
    }
    const JdSsOp op = n.ops[0];
    bool allEqual = true;
    for (int i = 0; i < dims; ++i) allEqual = allEqual && compareNumber(JdSsOp::Eq, tag.point[i], n.point[i]);
    if (op == JdSsOp::Eq) return allEqual;
    if (op == JdSsOp::Ne) return !allEqual;
    for (int i = 0; i < dims; ++i)
        if (!compareNumber(op, tag.point[i], n.point[i])) return false;
    return true;
}

// Dispatches on the stored tag's slot, not the node's. A string-slot node is compared even when
// its pattern is empty. A name node whose entity was not found never matches.
bool tagMatches(const JdSsFilterNode& n, const JdDbTag& tag) {
    switch (tag.slot) {
    case JdRbSlot::String:
    case JdRbSlot::Handle:
    case JdRbSlot::Name: return !n.text.empty() || n.slot == JdRbSlot::String ? compareText(n, tag.text) : false;
    case JdRbSlot::Real: return compareNumber(n.ops[0], tag.real, n.real);
    case JdRbSlot::Short:
    case JdRbSlot::Long:
    case JdRbSlot::Int64: return compareNumber(n.ops[0], static_cast<double>(tag.integer), n.real);
    case JdRbSlot::Point: return comparePoint(n, tag);
    default: return false;
    }
}

// The value a group has when the entity does not store it.
std::optional<JdDbTag> defaultTag(int code, const JdDbDatabase& db, const JdDbObject& obj) {
    switch (code) {
    case -1: return JdDbTag::handle(-1, obj.handleText(), JdRbSlot::Name);
    case 410: {
        if (obj.ownerId() == db.modelSpace()) return JdDbTag::str(410, L"Model");
        std::wstring layout = db.layoutOfBlock(obj.ownerId());
        if (layout.empty()) return std::nullopt;
        return JdDbTag::str(410, std::move(layout));
    }
    case 0: return JdDbTag::str(0, obj.dxfName());
    case 6: return JdDbTag::str(6, L"BYLAYER");
    case 8: return JdDbTag::str(8, L"0");
    case 48: return JdDbTag::dbl(48, 1.0);
    case 62: return JdDbTag::integ(62, 256, JdRbSlot::Short);
    case 67: return JdDbTag::integ(67, obj.ownerId() == db.modelSpace() ? 0 : 1, JdRbSlot::Short);
    case 370: return JdDbTag::integ(370, -1, JdRbSlot::Short);
    default: return std::nullopt;
    }
}

// And and Or stop at the first deciding child. Xor and Not index children directly, relying on the
// counts that group enforces.
bool evaluate(const JdSsFilterNode& n, const JdDbDatabase& db, const JdDbObject& obj, const JdDbTags& tags) {
    switch (n.kind) {
    case JdSsFilterNode::And:
        for (const auto& c : n.children)
            if (!evaluate(*c, db, obj, tags)) return false;
        return true;
    case JdSsFilterNode::Or:
        for (const auto& c : n.children)
            if (evaluate(*c, db, obj, tags)) return true;
        return false;
    case JdSsFilterNode::Xor: return evaluate(*n.children[0], db, obj, tags) != evaluate(*n.children[1], db, obj, tags);
    case JdSsFilterNode::Not: return !evaluate(*n.children[0], db, obj, tags);
    case JdSsFilterNode::XData:
        // True when any of the entity's application names, upper-cased, matches any of the node's
        // patterns.
        for (const JdDbObject::XData& x : obj.xdata()) {
            const std::wstring app = upper(x.app);
            for (const std::wstring& p : n.apps)
                if (jdutWcMatch(app.c_str(), p.c_str()) == JdNormal) return true;
        }
        return false;
    case JdSsFilterNode::Test: {
        // The type is compared against the entity's type name directly, not looked up among the
        // tags.
        if (n.code == 0) return compareText(n, obj.dxfName());
        bool found = false;
        for (const JdDbTag& t : tags) {
            if (t.code != n.code) continue;
            found = true;
            if (tagMatches(n, t)) return true;
        }
        // Stored groups with this code exist but none matched; the default is used only when the
        // code is absent.
        if (found) return false;
        if (auto d = defaultTag(n.code, db, obj)) return tagMatches(n, *d);
        return false;
    }
    }
    return false;
}

// These codes (handle, reactors, owners, extended data) are the groups outside a type's own data.
// XData nodes read obj.xdata() instead of tags and are not counted.
bool readsHeader(const JdSsFilterNode& n) {
    if (n.kind == JdSsFilterNode::Test) {
        const int c = n.code;
        return c == 5 || c == 102 || c == 105 || c == 330 || c == 360 || c >= 1000;
    }
    for (const auto& child : n.children)
        if (readsHeader(*child)) return true;
    return false;
}

}  // namespace

JdSsFilter::JdSsFilter() = default;
JdSsFilter::~JdSsFilter() = default;

// Builds into a fresh root and replaces m_root only on success, so a failed compile keeps the
// previous filter. A null chain compiles to an empty filter.
bool JdSsFilter::compile(const resbuf* chain) {
    auto root = std::make_unique<JdSsFilterNode>();
    root->kind = JdSsFilterNode::And;
    Compiler c(chain);
    if (!c.group(*root, L"")) return false;
    m_root = std::move(root);
    m_header = readsHeader(*m_root);
    return true;
}

// True before any successful compile and for a filter with no records.
bool JdSsFilter::empty() const { return !m_root || m_root->children.empty(); }

// With no root, or a root with no children, every entity matches.
bool JdSsFilter::matches(const JdDbDatabase& db, const JdDbObject& obj, const JdDbTags& tags) const {
    return !m_root || evaluate(*m_root, db, obj, tags);
}
