// Admitting a module: its nodes read from the data stream, its entries
// decoded into pre-resolved instructions and verified (see the design note
// in znfas.h) before anything of it runs.
#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

#include "znfas.h"
#include "znfasops.h"
#include "znlspenv.h"
#include "jdfile.h"
#include "znlsplist.h"
#include "znlspparser.h"

namespace {

// The built-in a call's head symbol holds now, when it takes `argc`
// arguments: the call's shortcut (see FasInsn::def).
const ZnLspBuiltinDef* builtinFor(ZnLspSymbolNode* head, size_t argc) {
    // Only a value of type LSP_TYPE_EVALPARAMFUN can give a shortcut; any other value the symbol
    // holds now gives null.
    ZnLspNode* value = head->value();
    if (value->type() != LSP_TYPE_EVALPARAMFUN) return nullptr;
    const ZnLspBuiltinDef* def = static_cast<ZnLspBuiltinFunctionNode*>(value)->def();
    // A def needs fn or magicFn and must accept argc, where a negative maxArgs means no upper
    // bound. With minArgs 1 and maxArgs 2, argc 3 gives null; with maxArgs -1, any argc from 1 up
    // is taken.
    if (!def || (!def->fn && !def->magicFn) || long(argc) < def->minArgs ||
        (def->maxArgs >= 0 && long(argc) > def->maxArgs))
        return nullptr;
    return def;
}

// Builds one CFasData from the two streams. readNodes must run first, since readEntries looks up
// every operand in the node table it fills.
class ModuleReader {
public:
    ModuleReader(ZnLspEnv& env, CFasData& data, std::string& why) : m_env(env), m_data(data), m_why(why) {}

    bool readNodes(const FasStreams& s);
    bool readEntries(const FasStreams& s);

private:
    // Keeps only the first reason. When readNode has set "data stream cut short", the "bad node"
    // that readNodes adds on the way out is dropped, so the innermost cause reaches the caller.
    bool fail(const char* why) {
        if (m_why.empty()) m_why = why;
        return false;
    }
    ZnLspNode* readNode(FasCursor& c, int depth);
    bool readEntry(FasCursor& c, FasEntry& e, size_t entryCount);
    bool decode(const std::string& code, size_t start, size_t length, FasEntry& e, size_t entryCount,
                std::vector<int32_t>& at);
    bool readSites(FasCursor& c, FasEntry& e, const std::vector<int32_t>& at);
    bool verify(FasEntry& e);
    // The node of an index, null unless it exists (and is a symbol when
    // `symbol` is set).
    ZnLspNode* nodeAt(int16_t index, bool symbol) {
        // Negative indexes, -1 among them, and indexes past the table give null, which each caller
        // turns into a bad operand.
        if (index < 0 || size_t(index) >= m_data.nodes.size()) return nullptr;
        ZnLspNode* n = m_data.nodes[size_t(index)];
        if (symbol && !n->IsSymbolNode()) return nullptr;
        return n;
    }

    ZnLspEnv& m_env;
    CFasData& m_data;
    std::string& m_why;
};

// A list may hold a dot only as the next-to-last of three or more
// elements, with an atom after it: the shapes the reader makes.
bool wellFormedList(const ZnLspNodePtrArray* a) {
    const size_t n = a->arrayLength();
    for (size_t i = 0; i < n; ++i) {
        if (!a->GetItem(i)->IsDot()) continue;
        // Items a, dot, b pass (n 3, dot at 1). Dot, b fails because n is 2. A, dot, b, c fails
        // because the dot is not at n - 2.
        if (n < 3 || i != n - 2) return false;
        const ZnLspNode* cdr = a->GetItem(n - 1);
        // So (a . (b)) and (a . nil) are refused.
        if (cdr->IsList() || cdr->IsNil() || cdr->IsDot()) return false;
    }
    return true;
}

ZnLspNode* ModuleReader::readNode(FasCursor& c, int depth) {
    // Bounds the recursion through nested lists, so a deeply nested stream fails instead of
    // recursing without limit.
    if (depth > kFasMaxNesting) {
        fail("lists nested too deeply");
        return nullptr;
    }
    const uint8_t tag = c.u8();
    if (!c.ok()) {
        fail("data stream cut short");
        return nullptr;
    }
    switch (tag) {
    case FAS_TAG_NIL: return ZnLspNode::quickCreateNilNode();
    case FAS_TAG_SHORT: {
        const int16_t v = c.i16();
        // The numeric cases give null on a short read without a reason of their own, so the
        // caller's "bad node" is reported.
        return c.ok() ? ZnLspNode::createShortNode(v) : nullptr;
    }
    case FAS_TAG_LONG: {
        const uint64_t v = c.u64();
        // LONG and INT64 both take eight bytes as a signed value, so eight 0xFF bytes read as -1.
        return c.ok() ? ZnLspNode::createLongNode(static_cast<long long>(v)) : nullptr;
    }
    case FAS_TAG_INT64: {
        const uint64_t v = c.u64();
        return c.ok() ? ZnLspNode::createInt64Node(static_cast<long long>(v)) : nullptr;
    }
    case FAS_TAG_REAL: {
        const uint64_t v = c.u64();
        // The eight bytes are the double's bit pattern, not an integer converted to a double.
        return c.ok() ? ZnLspNode::createRealNode(std::bit_cast<double>(v)) : nullptr;
    }
    case FAS_TAG_STRING:
    case FAS_TAG_CADSTRING:
    case FAS_TAG_SYMBOL: {
        // Strings, CAD strings and symbols share a 32-bit length followed by that many bytes;
        // bytes refuses a length past the end before copying.
        const uint32_t n = c.u32();
        std::string text;
        if (!c.ok() || !c.bytes(n, text)) {
            fail("data stream cut short");
            return nullptr;
        }
        if (tag == FAS_TAG_STRING) return ZnLspNode::createStringNode(std::move(text));
        if (tag == FAS_TAG_CADSTRING) return ZnLspNode::createCADStringNode(JdString::fromUtf8(text.data(), text.size()));
        if (text.empty()) {
            fail("symbol without a name");
            return nullptr;
        }
        return m_env.regainSymbolNode(text);
    }
    case FAS_TAG_LIST: {
        const uint32_t n = c.u32();
        // Every element takes at least one byte: a count past the bytes
        // left is damage, not a reason to allocate.
        if (!c.ok() || n > c.left()) {
            fail("list count past the data");
            return nullptr;
        }
        // Freed on each failure below, since no list node owns the array yet.
        ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
        for (uint32_t i = 0; i < n; ++i) {
            ZnLspNode* e = readNode(c, depth + 1);
            if (!e) {
                ZnLspNodePtrArray::FreeNodesArray(items);
                return nullptr;
            }
            items->AddNode(e);
        }
        // Checked only once all elements are read, because the rule depends on the dot's place
        // relative to the list's end.
        if (!wellFormedList(items)) {
            ZnLspNodePtrArray::FreeNodesArray(items);
            fail("misplaced dot in a list");
            return nullptr;
        }
        return ZnLspNode::createListNode(items);
    }
    case FAS_TAG_DOT: return ZnLspNode::quickCreateDotNode();
    default: fail("unknown node tag"); return nullptr;
    }
}

bool ModuleReader::readNodes(const FasStreams& s) {
    // Each node takes at least its tag byte, so a count above the data's size cannot be right;
    // refusing it keeps reserve from allocating for an invented count.
    if (s.nodeCount > uint32_t(kFasMaxNodes) || s.nodeCount > s.data.size()) return fail("too many nodes");
    FasCursor c(s.data);
    m_data.nodes.reserve(s.nodeCount);
    for (uint32_t i = 0; i < s.nodeCount; ++i) {
        ZnLspNode* n = readNode(c, 0);
        if (!n) return fail("bad node");
        m_data.nodes.push_back(n);
    }
    // Bytes after the last counted node are refused, not ignored.
    if (!c.atEnd()) return fail("data stream longer than its nodes");
    return true;
}

bool ModuleReader::readEntries(const FasStreams& s) {
    FasCursor c(s.code);
    // A failed read gives 0, which is not kFasCodeVersion, so an empty code stream also fails
    // here.
    if (c.u8() != kFasCodeVersion || !c.ok()) return fail("unknown code version");
    const int16_t source = c.i16();
    if (!c.ok()) return fail("code stream cut short");
    // -1 means no source is named; any other index must be a string node.
    if (source != -1) {
        ZnLspNode* n = nodeAt(source, false);
        if (!n || n->type() != LSP_TYPE_STRING) return fail("bad source name");
        m_data.sourceName = JdString::fromUtf8(static_cast<ZnLspStringNode*>(n)->text().c_str(),
                                               static_cast<ZnLspStringNode*>(n)->text().length());
    }
    // Entry 0 is the top-level code, so at least one entry is needed. 65535 is the most that
    // FUNCTION's 16-bit operand can index, and each entry's header takes code-stream bytes.
    if (s.entryCount == 0 || s.entryCount > 65535 || s.entryCount > s.code.size()) return fail("bad entry count");
    m_data.entries.resize(s.entryCount);
    for (uint32_t i = 0; i < s.entryCount; ++i) {
        // Each header holds a 32-bit code length, 16-bit parameter and local counts, an 8-bit loop
        // slot count and a 16-bit name index. The params + locals symbol indexes follow it.
        const size_t codeLength = c.u32();
        const size_t params = c.u16();
        const size_t locals = c.u16();
        const size_t slots = c.u8();
        const int16_t name = c.i16();
        if (!c.ok()) return fail("entry header cut short");
        FasEntry& e = m_data.entries[i];
        e.paramCount = params;
        e.loopSlots = slots;
        if (name == -1) {
            e.name = ZnLspString("-lambda-");
        } else {
            ZnLspNode* n = nodeAt(name, false);
            if (!n || !(n->IsSymbolNode() || n->type() == LSP_TYPE_STRING)) return fail("bad function name");
            e.name = n->IsSymbolNode() ? static_cast<ZnLspSymbolNode*>(n)->SymbolName()
                                       : static_cast<ZnLspStringNode*>(n)->text();
        }
        if (i == 0 && (params || locals)) return fail("top-level code with parameters");
        std::set<ZnLspSymbolNode*> seen;
        // Bindings hold the parameters first and then the locals, in stream order; a symbol bound
        // twice in one entry is refused.
        for (size_t k = 0; k < params + locals; ++k) {
            ZnLspNode* sym = nodeAt(c.i16(), true);
            if (!c.ok() || !sym) return fail("bad parameter");
            auto* s = static_cast<ZnLspSymbolNode*>(sym);
            if (!seen.insert(s).second) return fail("parameter bound twice");
            e.bindings.push_back(s);
        }
        if (codeLength > c.left()) return fail("code cut short");
        std::vector<int32_t> at;
        // decode reads these bytes with its own cursor, and the outer cursor skips past them only
        // afterwards. A failure there has already set the reason.
        if (!decode(s.code, c.pos(), codeLength, e, s.entryCount, at)) return false;
        c.skip(codeLength);
        // The site table follows each entry's code; its offsets go through the at table that
        // decode filled.
        if (!readSites(c, e, at) || !verify(e)) return false;
        // verify has judged the code without this RETURN, treating index n as the exit, and the
        // fusing below relies on it being last.
        e.code.push_back(FasInsn{});   // FAS_RETURN; jumps to the end land on it
        znFasFuseCalls(e);
    }
    if (!c.atEnd()) return fail("code stream longer than its entries");
    return true;
}

// The sites of an entry, from code offsets to instruction indexes; sorted
// by start, an enclosing site before the sites inside it.
bool ModuleReader::readSites(FasCursor& c, FasEntry& e, const std::vector<int32_t>& at) {
    // Each site is three 32-bit values, twelve bytes, so a count above left() / 12 cannot fit and
    // is refused before reserve.
    const uint32_t n = c.u32();
    if (!c.ok() || n > c.left() / 12) return fail("bad source sites");
    e.sites.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t start = c.u32(), end = c.u32(), line = c.u32();
        // Since at has length + 1 entries, end may be the code's end offset. Both ends must be
        // instruction starts, and line must fit an int32_t.
        if (!c.ok() || start >= end || end >= at.size() || at[start] < 0 || at[end] < 0 || line < 1 ||
            line > 0x7FFFFFFF)
            return fail("bad source site");
        e.sites.push_back({uint32_t(at[start]), uint32_t(at[end]), int32_t(line)});
    }
    // Sites [2, 5) and [2, 9) sort as [2, 9) first, the enclosing one before the one inside it.
    std::sort(e.sites.begin(), e.sites.end(), [](const FasSite& a, const FasSite& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    return true;
}

bool ModuleReader::decode(const std::string& code, size_t start, size_t length, FasEntry& e, size_t entryCount,
                          std::vector<int32_t>& at) {
    // The end bound keeps operands from reading into the site table or the next entry.
    FasCursor c(code, start, start + length);
    // Instruction index of each byte offset (-1: inside an instruction).
    at.assign(length + 1, -1);
    std::vector<int64_t> jumpTo;   // byte offset of each instruction's jump target
    std::vector<bool> isJump;
    while (!c.atEnd()) {
        const size_t offset = c.pos() - start;
        // Set before the operands are read, so only an instruction's first byte maps to its index;
        // its operand bytes stay -1.
        at[offset] = int32_t(e.code.size());
        FasInsn in;
        in.op = c.u8();
        // rel counts from the next instruction's offset. A JMP at offset 4 takes five bytes, so
        // next is 9 and rel -9 lands on offset 0.
        int32_t rel = 0;
        bool jumps = false;
        switch (in.op) {
        case FAS_NIL: case FAS_T: case FAS_POP: case FAS_DUP: case FAS_BREAK: case FAS_NOT: break;
        case FAS_GETVAR: case FAS_SETVAR: case FAS_DEFUN:
            if (!(in.node = nodeAt(c.i16(), true))) return fail("bad symbol operand");
            break;
        case FAS_EVALNODE: case FAS_CONST:
            if (!(in.node = nodeAt(c.i16(), false))) return fail("bad node operand");
            break;
        case FAS_SPECIAL: {
            in.node = nodeAt(c.i16(), true);
            in.node2 = nodeAt(c.i16(), false);
            // The symbol must have refFun set; node2 must be a list or nil.
            if (!in.node || !static_cast<ZnLspSymbolNode*>(in.node)->refFun()) return fail("not a special form");
            if (!in.node2 || !(in.node2->IsList() || in.node2->IsNil())) return fail("bad special form arguments");
            break;
        }
        case FAS_JERRLIST: case FAS_JMP: case FAS_JNIL: case FAS_JTRUE: case FAS_JNILKEEP:
            rel = c.i32();
            jumps = true;
            break;
        case FAS_RPTINIT: case FAS_FEEND:
            in.slot = c.u8();
            break;
        case FAS_RPTSTEP:
            in.slot = c.u8();
            rel = c.i32();
            jumps = true;
            break;
        case FAS_FEINIT:
            in.slot = c.u8();
            if (!(in.node = nodeAt(c.i16(), true)) || !(in.node2 = nodeAt(c.i16(), false)))
                return fail("bad FOREACH operand");
            rel = c.i32();
            jumps = true;
            break;
        case FAS_FENEXT:
            in.slot = c.u8();
            if (!(in.node = nodeAt(c.i16(), true))) return fail("bad FOREACH operand");
            rel = c.i32();
            jumps = true;
            break;
        case FAS_LIST: case FAS_CALLN: in.count = c.u16(); break;
        case FAS_CALL: in.count = c.u8(); break;
        case FAS_CALLSYM:
            if (!(in.node = nodeAt(c.i16(), true))) return fail("bad symbol operand");
            in.count = c.u16();
            // Resolved once, here, from the symbol's value at load time and the call's count; null
            // when no built-in fits.
            in.def = builtinFor(static_cast<ZnLspSymbolNode*>(in.node), in.count);
            break;
        case FAS_FUNCTION:
            in.count = c.u16();
            // The operand is an entry index; 0 is refused because entry 0 is the top-level code.
            if (in.count == 0 || in.count >= entryCount) return fail("bad function entry");
            break;
        default: return fail("unknown opcode");
        }
        // A cut read yields 0, which nodeAt may accept as index 0, so this single check after the
        // operands is what catches a cut instruction.
        if (!c.ok()) return fail("instruction cut short");
        if ((in.op == FAS_RPTINIT || in.op == FAS_RPTSTEP || in.op == FAS_FEINIT || in.op == FAS_FENEXT ||
             in.op == FAS_FEEND) && in.slot >= e.loopSlots)
            return fail("bad loop slot");
        const int64_t next = int64_t(c.pos() - start);
        // Pushed for every instruction, jump or not, so jumpTo and isJump stay indexed like
        // e.code.
        jumpTo.push_back(next + rel);
        isJump.push_back(jumps);
        e.code.push_back(in);
    }
    // The end offset maps to the instruction count, the index readEntries gives the appended
    // RETURN.
    at[length] = int32_t(e.code.size());
    for (size_t i = 0; i < e.code.size(); ++i) {
        if (!isJump[i]) continue;
        const int64_t t = jumpTo[i];
        // A target inside operand bytes has at -1 and is refused, as is one below 0 or past the
        // end.
        if (t < 0 || t > int64_t(length) || at[size_t(t)] < 0) return fail("jump outside the instructions");
        e.code[i].target = at[size_t(t)];
    }
    return true;
}

// A backward jump must land on one of these three, so every loop passes a point that checks the
// user break.
bool pollsBreak(uint8_t op) { return op == FAS_BREAK || op == FAS_RPTSTEP || op == FAS_FENEXT; }

// The stack and FOREACH-binding depths along every path (see znfas.h).
bool ModuleReader::verify(FasEntry& e) {
    const size_t n = e.code.size();
    struct State {
        // -1 marks an instruction no path has reached yet.
        int64_t stack = -1;
        int64_t binds = 0;
    };
    // Index n, one past the last instruction, stands for the end of the code and collects the
    // state of each path that reaches it.
    std::vector<State> state(n + 1);
    std::vector<size_t> work;
    size_t maxStack = 0;
    // The first arrival sets an instruction's state and queues it; any later arrival must bring
    // the same depths, so each instruction is processed once. Index n is never queued.
    auto reach = [&](size_t from, size_t to, int64_t stack, int64_t binds) -> bool {
        if (stack < 0 || binds < 0) return fail("stack below its bottom");
        if (size_t(stack) > kFasMaxStack) return fail("stack too deep");
        // to <= from includes a jump to itself; the end index n is exempt.
        if (to <= from && to < n && !pollsBreak(e.code[to].op)) return fail("loop that never polls the user break");
        State& s = state[to];
        if (s.stack < 0) {
            s = {stack, binds};
            if (size_t(stack) > maxStack) maxStack = size_t(stack);
            if (to < n) work.push_back(to);
            return true;
        }
        if (s.stack != stack || s.binds != binds) return fail("stack depths differ where paths meet");
        return true;
    };
    state[0] = {0, 0};
    if (n > 0) work.push_back(0);
    while (!work.empty()) {
        const size_t i = work.back();
        work.pop_back();
        const FasInsn& in = e.code[i];
        const int64_t d = state[i].stack, b = state[i].binds;
        auto need = [&](int64_t k) { return d >= k ? true : fail("stack below its bottom"); };
        const size_t next = i + 1, target = size_t(in.target);
        bool ok = true;
        switch (in.op) {
        case FAS_NIL: case FAS_T: case FAS_GETVAR: case FAS_EVALNODE: case FAS_SPECIAL: case FAS_CONST:
        case FAS_FUNCTION:
            ok = reach(i, next, d + 1, b);
            break;
        case FAS_DUP: ok = need(1) && reach(i, next, d + 1, b); break;
        case FAS_SETVAR: case FAS_DEFUN: case FAS_NOT: ok = need(1) && reach(i, next, d, b); break;
        case FAS_POP: case FAS_RPTINIT: ok = need(1) && reach(i, next, d - 1, b); break;
        case FAS_BREAK: ok = reach(i, next, d, b); break;
        case FAS_JERRLIST: case FAS_RPTSTEP: case FAS_FENEXT:
            ok = reach(i, next, d, b) && reach(i, target, d, b);
            break;
        // The fall-through opens one FOREACH binding, while the jump skips the loop with the
        // binding count unchanged; the stack depth is the same on both.
        case FAS_FEINIT: ok = need(1) && reach(i, next, d, b + 1) && reach(i, target, d, b); break;
        case FAS_FEEND: ok = b >= 1 ? reach(i, next, d, b - 1) : fail("FOREACH end without its start"); break;
        case FAS_LIST: ok = need(in.count) && reach(i, next, d - in.count + 1, b); break;
        // These need count + 1 values and leave d - count: count 2 at depth 3 leaves depth 1.
        case FAS_CALL: case FAS_CALLN: ok = need(int64_t(in.count) + 1) && reach(i, next, d - in.count, b); break;
        // Count values become one, so a count of 0 pushes one.
        case FAS_CALLSYM: ok = need(in.count) && reach(i, next, d - in.count + 1, b); break;
        case FAS_JMP: ok = reach(i, target, d, b); break;
        case FAS_JNIL: case FAS_JTRUE: ok = need(1) && reach(i, next, d - 1, b) && reach(i, target, d - 1, b); break;
        // The tested value is dropped on the fall-through only; the jump keeps it.
        case FAS_JNILKEEP: ok = need(1) && reach(i, next, d - 1, b) && reach(i, target, d, b); break;
        default: ok = fail("unknown opcode"); break;
        }
        if (!ok) return false;
    }
    // An unreached end keeps stack -1 and fails here. Empty code fails too, since the end then has
    // depth 0.
    if (state[n].stack != 1 || state[n].binds != 0) return fail("code does not end with one value");
    e.maxStack = maxStack;
    return true;
}

}  // namespace

// Frees each node of the table; the data owns them.
CFasData::~CFasData() {
    for (ZnLspNode* n : nodes) ZnLspNode::FreeNodeItem(n);
}

CFasData* znFasLoadModule(const std::string& bytes, ZnLspEnv& env, std::string& why, const JdString& path) {
    FasStreams streams;
    if (!znFasReadFile(bytes, streams, why)) return nullptr;
    CFasData* data = new CFasData();
    ModuleReader reader(env, *data, why);
    if (!reader.readNodes(streams) || !reader.readEntries(streams)) {
        // On failure the partly filled data is released, and why holds the first reason.
        data->Release();
        return nullptr;
    }
    // Errors name the line of the source when the source lies beside the
    // module (a module shipped alone, or a bundle's member, names none).
    if (!data->sourceName.isEmpty() && !path.isEmpty()) {
        // The module path as jdutGetFilePath gives it, joined to sourceName; sourceFile is set
        // only when that file exists.
        const JdString source = jdutGetFilePath(path.c_str()) + data->sourceName;
        if (jdutIsRegularFile(source.c_str())) data->sourceFile = znSourceFileNumber(source);
    }
    return data;
}

// Runs on verified code ending in the RETURN that readEntries appends, so a CALLSYM is never last
// and c + 1 below always exists.
void znFasFuseCalls(FasEntry& e) {
    const size_t n = e.code.size();
    // A jump must not land inside a fused pair or a fused call, where it would enter mid-way.
    std::vector<bool> target(n + 1, false);
    for (const FasInsn& in : e.code) {
        switch (in.op) {
        case FAS_JERRLIST: case FAS_RPTSTEP: case FAS_FEINIT: case FAS_FENEXT: case FAS_JMP: case FAS_JNIL:
        case FAS_JTRUE: case FAS_JNILKEEP: target[size_t(in.target)] = true; break;
        default: break;
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        FasInsn& in = e.code[i];
        const uint8_t next = e.code[i + 1].op;
        if (target[i + 1]) continue;
        // Only the first instruction's op changes; the second stays in place.
        if (in.op == FAS_SETVAR && next == FAS_POP) in.op = FAS_SETVARPOP;
        else if (in.op == FAS_GETVAR && next == FAS_JNIL) in.op = FAS_GETVARJNIL;
    }
    for (size_t c = 0; c < n; ++c) {
        const FasInsn& call = e.code[c];
        const size_t k = call.count;
        // k > c would put the first argument before index 0; a k of 0 or above kInPlace is left
        // alone.
        if (call.op != FAS_CALLSYM || k == 0 || k > ZnLspArgument::kInPlace || k > c) continue;
        const size_t first = c - k;
        bool plain = true;
        for (size_t i = first; i < c && plain; ++i) {
            const uint8_t op = e.code[i].op;
            // Only the first argument may be a jump target, since a jump there still enters before
            // the whole sequence.
            plain = (op == FAS_GETVAR || op == FAS_CONST) && (i == first || !target[i]);
        }
        if (!plain || target[c]) continue;
        FasInsn& f = e.code[first];
        f.slot = f.op;   // the first argument's own instruction
        f.op = FAS_CALLVARS;
        // Here target is the index after the CALLSYM, not a jump. For GETVAR a, CONST 5, CALLSYM f
        // 2 at indexes 3 to 5, index 3 becomes CALLVARS with slot GETVAR and target 6; its count
        // becomes a 0-or-1 flag.
        f.target = int32_t(c + 1);
        // A JNIL right after (no jump landing on it) tests the result in place.
        f.count = e.code[c + 1].op == FAS_JNIL && !target[c + 1];
    }
}
