// Compiled modules (.fas): the file format, the compiler that writes it, the
// verifier that admits it and the byte-code interpreter that runs it.
//
// Design note.
//
// Why. Programs are shipped compiled so that the text is not handed out and
// so that loading skips reading. A module is one file made by this
// project's compiler (znFasCompileFile): only such files load; modules made
// by any other tool are refused like any damaged file.
//
// File. Written whole and read whole, in this order:
//   "\r\nFAS4-FILE ; Do not change it!\r\n"          33 bytes
//   "<code length>\r\n<entry count> " "$" code stream "$"
//   "<data length>\r\n<node count> "  "$" data stream
//   N (one byte) and N key bytes, then "$;A11/2/08"
// Both streams are enciphered with a key stream drawn from the key bytes
// stored in the file (N zero bytes: not enciphered). This only keeps the
// code from a casual look: the key is in the file, so it is no secret.
// The key is derived from the plain streams, so that the same source always
// gives the same file.
//
// Data stream: the module's nodes (constants and symbols), each a tagged
// record; symbols are interned by name in the loading environment, nested
// lists are written inside their record (depth at most kFasMaxNesting).
//   0 nil  1 short (i16)  2 integer (i64)  3 64-bit integer (i64)
//   4 real (IEEE bits, u64)  5 string (u32 length, UTF-8)
//   6 host string (u32 length, UTF-8)  7 symbol (u32 length, name)
//   8 list (u32 count, the elements)  9 the dot of a dotted pair
// Code stream: a version byte (2), the node of the source file's name (i16,
// -1: none), then the entries. Entry 0 is the module's top-level code;
// every other entry is a function body. Entry:
//   u32 code length, u16 parameters, u16 locals, u8 loop slots,
//   i16 name node (-1: anonymous), i16 symbol node per parameter and
//   local, the code, then its source sites: u32 count and per site u32
//   start, u32 end (code offsets) and u32 line.
// A site is a form whose failure the evaluator would note as where an error
// arose (a call's argument, a form of a body); when the code fails, the
// innermost site around the failing instruction names the line, and the
// error line is followed by the source's name and that line, as for a
// source file, when the source lies beside the module.
// All numbers are little-endian; node operands are 16-bit signed indexes
// into the module's nodes (so at most 32767 nodes); jump offsets are 32-bit
// signed, relative to the next instruction.
//
// Opcodes (stack effect on the data stack; "-" = no operand):
//   op    name      operands               effect
//   0x01  NIL       -                      push nil
//   0x02  T         -                      push T
//   0x03  GETVAR    i16 symbol             push the symbol's value
//   0x06  SETVAR    i16 symbol             the symbol's cell takes the top (kept)
//   0x0A  POP       -                      drop the top
//   0x0C  DUP       -                      push the top again
//   0x18  DEFUN     i16 symbol             the function on top goes into the
//                                          symbol's cell ("C:" names become
//                                          commands); the top becomes the symbol
//   0x19  EVALNODE  i16 node               push the node evaluated as a form
//                                          (forms that only fail: a bare dot)
//   0x1C  SPECIAL   i16 symbol, i16 list   push the result of the symbol's
//                                          special form called on the list's
//                                          elements, unevaluated
//   0x21  BREAK     -                      poll the user break
//   0x22  JERRLIST  i32                    jump while an error is being handled
//                                          in a list (WHILE's early end)
//   0x23  NOT       -                      top: T when nil, else nil
//   0x24  RPTINIT   u8 slot                pop a count (an integer) into the slot
//   0x25  RPTSTEP   u8 slot, i32           poll; slot <= 0: jump; else count down
//   0x26  FEINIT    u8 slot, i16 symbol,   pop a list; nil: push nil and jump;
//                   i16 form, i32          else bind the symbol, push nil
//   0x27  FENEXT    u8 slot, i16 symbol,   poll; list done: jump; else the
//                   i32                    symbol takes the next element
//   0x28  LIST      u16 n                  pop n values, push their list
//   0x2B  FEEND     u8 slot                drop the list, restore the symbol
//   0x34  CALL      u8 n                   pop a function and n arguments
//                                          (pushed first), push its result
//   0x35  CALLSYM   i16 symbol, u16 n      pop n arguments, call the symbol's
//                                          function, push the result
//   0x3A  FUNCTION  u16 entry              push a new compiled function
//   0x51  CALLN     u16 n                  CALL with a larger count
//   0x57  JMP       i32                    jump
//   0x5C  CONST     i16 node               push the module node
//   0x67  JNIL      i32                    pop; jump when it was nil
//   0x68  JTRUE     i32                    pop; jump when it was not nil
//   0x6A  JNILKEEP  i32                    nil on top: jump, keeping it;
//                                          else pop
// Every other byte up to 0x6A, and every byte above it, is a fault. An
// entry's code ends with exactly one value on the stack: its result.
//
// Verification. Before anything of a module runs, every entry is decoded
// into pre-resolved instructions (FasInsn: node operands become node
// pointers, jump offsets instruction indexes) and checked: each operand
// lies inside the code, each node index names a node of the right kind,
// each jump lands on an instruction, each backward jump lands on an
// instruction that always polls the user break (so no loop can hang the
// host: a pending break ends it at its next pass), the
// stack depth is the same on every path into an instruction, never goes
// below zero and stays within kFasMaxStack, the FOREACH bindings nest, and
// every path ends with one value. A module that fails any check is refused
// whole: nothing of it has run. Cost: linear in the code size.
//
// Running. The interpreter is a switch over the pre-decoded instructions.
// Calls are made as the pre-resolved tree of a source function makes them:
// arguments move into the argument vector's own room, a built-in named when
// the module was loaded (argument count checked then) is called straight
// through its handler while the symbol still holds it, and compiled and
// user functions are called without a virtual dispatch. Once verified, an
// entry's code gets a closing RETURN (so the loop tests no end) and its
// most common sequences are fused into single instructions (znFasFuseCalls);
// neither exists in a file.
// Each run owns its data stack (inline up to a few values), its loop slots
// and the FOREACH bindings; every exit, failure included, releases them and
// restores the bindings. Calls go through the evaluator's function values
// (Execute), so built-ins, user functions and compiled functions mix freely;
// a compiled function binds its parameters and locals dynamically exactly
// as a user function does. Later, a verified entry could equally be
// translated into the evaluator's pre-resolved tree: the instructions map
// one to one onto its nodes (variables, calls, branches, loops).
//
// Invariants. The module data (CFasData) is shared by every function node
// of the module and lives as long as the last of them; it holds the nodes
// and the decoded code, never a function value (no reference cycle).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "znlspfunction.h"
#include "znlspmem.h"

class ZnLspEnv;

constexpr int kFasMaxNodes = 32767;
constexpr size_t kFasMaxStack = 65535;
constexpr int kFasMaxNesting = 1000;
constexpr size_t kFasMaxFileBytes = size_t(256) << 20;

// One pre-decoded instruction.
struct FasInsn {
    uint8_t op = 0;
    uint8_t slot = 0;        // loop slot; CALLVARS: the first argument's own opcode
    uint16_t count = 0;      // argument count, list length, entry index;
                             // CALLVARS: 1 when it takes the JNIL after the call
    int32_t target = 0;      // instruction index of a jump; CALLVARS: after the call
    ZnLspNode* node = nullptr;    // borrowed from the module's nodes
    ZnLspNode* node2 = nullptr;
    // CALLSYM: the built-in the symbol named when the module was loaded, if
    // it accepts this many arguments (the run compares it with the symbol's
    // current value; null: no shortcut).
    const ZnLspBuiltinDef* def = nullptr;
};

// A form of the source: instructions [start, end) and its line.
struct FasSite {
    uint32_t start = 0;
    uint32_t end = 0;
    int32_t line = 0;
};

// One verified entry of a module.
struct FasEntry {
    std::vector<FasInsn> code;
    std::vector<FasSite> sites;               // by start, enclosing sites first
    std::vector<ZnLspSymbolNode*> bindings;   // parameters, then locals (borrowed)
    size_t paramCount = 0;
    size_t loopSlots = 0;
    size_t maxStack = 0;
    ZnLspString name;                         // "-lambda-" when anonymous
};

// The data of one loaded module, shared by its function nodes.
class CFasData : public ZnLspShareMemoryObject {
public:
    CFasData() = default;
    ~CFasData() override;
    CFasData(const CFasData&) = delete;
    CFasData& operator=(const CFasData&) = delete;

    std::vector<ZnLspNode*> nodes;   // owned references
    std::vector<FasEntry> entries;
    JdString sourceName;             // the source's file name (empty: none)
    int sourceFile = 0;              // its number for error positions (0: none)
};

// A function compiled into a module: the module and the entry of its body.
class ZnLspFasFunctionNode : public ZnLspFunctionNode {
    ZNLSP_DECLARE_CLASS()
public:
    // Takes a reference to the module.
    ZnLspFasFunctionNode(CFasData* data, size_t entry);
    ~ZnLspFasFunctionNode() override;
    ZnLspNode* Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) override;
    const char* functionRawName() const override;
    void appendValueText(std::string& out, bool quoted) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return CloneItem(); }
    CFasData* fasData() const { return m_data; }
    size_t entry() const { return m_entry; }

private:
    CFasData* m_data;
    size_t m_entry;
};

// Fuses, in a verified entry, each call of a symbol whose arguments are all
// pushed straight before it by GETVAR or CONST (no jump landing inside)
// into one instruction at the first push: it gathers the arguments and
// makes the call, then goes on after the call (or, when a JNIL follows
// that no jump lands on, takes that JNIL too). The instructions it covers
// stay in place, unreached, so instruction indexes (jumps, source sites)
// keep their meaning. Likewise a SETVAR and the POP after it, and a GETVAR
// and the JNIL after it, become one instruction. Linear in the code size.
void znFasFuseCalls(FasEntry& e);

// --- The file ------------------------------------------------------------------------------

// The two plain streams of a module and their counts.
struct FasStreams {
    std::string code;
    std::string data;
    uint32_t entryCount = 0;
    uint32_t nodeCount = 0;
};

// The file's bytes for two plain streams (enciphered unless `plain`).
std::string znFasWriteFile(const FasStreams& streams, bool plain = false);
// Whether the bytes start as a module file (the token in the first line).
bool znFasLooksLikeModule(const std::string& bytes);
// Takes a file apart into its plain streams; false with `why` set when the
// framing is damaged.
bool znFasReadFile(const std::string& bytes, FasStreams& streams, std::string& why);

// Builds and verifies a module from a file's bytes: its nodes interned in
// `board`'s environment. Null with `why` set when the file is damaged.
// `path` (the module's own, when known) places the source beside it.
CFasData* znFasLoadModule(const std::string& bytes, ZnLspEnv& env, std::string& why,
                          const JdString& path = JdString());

// --- Entry points ------------------------------------------------------------------------

// Loads and runs a module file: the value of its last top-level form, or
// null (error set when the module's code failed; OK when the file could not
// be read or was not a module, after the fault line for a damaged one).
ZnLspNode* Fas_Jet_Execute_LoadFas(ZnLspArgument* args, ZnLspEnv& env, const JdString& path,
                                   ZnLspErrorObjectNode& err);
// Runs one entry of a module with its arguments (bound as the entry's
// parameters): its value, or null with the error set.
ZnLspNode* Fas_Jet_Execute_fun(CFasData* data, size_t entry, ZnLspArgument& args, ZnLspEnv& env,
                               ZnLspErrorObjectNode& err);

// Compiles the forms of a source text into a module file's bytes. False
// with `refused` holding the printed form that cannot be compiled when one
// cannot. `sourceName` is the source's file name (without its folder) for
// the positions of errors; forms read with a source-file number keep their
// lines.
bool znFasCompileForms(ZnLspEnv& env, ZnLspNodePtrArray* forms, std::string& fileBytes, std::string& refused,
                       const std::string& sourceName = std::string());

// The outcome of compiling a file.
enum class FasCompileStatus { Ok, InputMissing, BadInput, Refused, WriteFailed };
// Compiles the source file `in` (plain or protected text) into the module
// file `out`, written whole to a temporary file beside it and renamed over
// it. `detail` receives the refused form or the reason of a failure.
FasCompileStatus znFasCompileFile(ZnLspEnv& env, const JdString& in, const JdString& out, std::string& detail);
