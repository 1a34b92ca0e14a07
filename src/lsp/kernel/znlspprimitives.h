// Primitive operations of compiled bodies: the commonest built-ins (integer
// arithmetic and comparison, CAR/CDR/CONS, the nil and sign tests) computed
// in the tree itself for the cases that need no general rule.
//
// Why. A compiled call of a built-in evaluates its operands into an
// argument vector (a reference taken per operand and dropped after), checks
// that the head still holds the built-in, and calls the handler through the
// table entry, which reads the vector back and checks the types. For
// (< n 2) or (cdr l) that overhead is several times the work itself.
//
// What a primitive node does. A Call node whose head named one of the
// built-ins below when compiled, with an argument count that the primitive
// covers, gets a routine of its own. It evaluates its operands in order
// (variables and literals are read in place, without a reference, when no
// later operand can run code that might change them), then checks that the
// head symbol still holds the very built-in it named (otherwise: the general
// call path, so rebinding + or a parameter named CAR needs no
// invalidation), then computes the fast case directly. Anything outside the
// fast case goes to the built-in's own handler with an argument vector, so
// every result, message and error code stays the handler's.
//
//   built-in              arguments  fast case (else: the handler)
//   + - *                 2          two integers (64-bit, wrapping)
//   +                     3          three integers, every operand a
//                                    variable or a literal
//   REM                   2          two integers, divisor not 0
//   = /= < > <= >=        2          two integers
//   1+ 1-                 1          an integer (wrapping)
//   ZEROP MINUSP          1          an integer or a real
//   NULL NOT              1          always
//   EQ                    2          two integers; a symbol and the same
//                                    symbol; nil and anything
//   CAR CDR CADR          1          nil or a list (CADR: not a dotted pair)
//   CONS                  2          always
//   NTH                   2          an index from 0 into a list (not
//                                    the dotted tail; past the end of a
//                                    proper list: nil)
//
// In place. The value of (setq v (1+ v)), (+ v k), (+ k v), (- v k),
// (cdr v), (cons e v), with k and e variables or literals, is computed into
// v's own node when v alone holds it (reference count 1; every shared or
// static node, and every literal, is also held elsewhere) and the debugger
// is off: an integer node outside the shared range takes the new value, a
// list view moves (see znlsplist.h). What it saves is the making of the
// new node and the freeing of the old one; per element of the benchmarks
// at n=100000 (instructions, start-up taken out): cons-loop 591 -> 536,
// cdr-walk 881 -> 761, mapcar 863 -> 807. The loops release a body form's
// value before the next form runs, so that they hold none of the
// variables' values meanwhile. (+ v e) and (- v e) with e any expression
// hold v's value across e and take the general way if e assigned v.
//
// Tests. Every node also has a test routine (ZnLspCode::test): its value
// as true or false, without making the value where it need not be. IF,
// COND, WHILE take it: a comparison primitive then makes no T or nil node
// at all, and a variable's test takes no reference.
//
// Cost. Compiling: one look-up of the entry in a table of about twenty
// (at the call's compile). Running a primitive of leaf operands: the
// operand reads, one comparison of the head's definition, the operation;
// no reference traffic beyond the result's. The fallback costs what a
// general call costs.
#pragma once

#include <cstdint>

#include "znlspfunction.h"

struct ZnLspCode;

enum class ZnLspPrim : uint8_t {
    None,
    Add, Sub, Mul, Rem,
    NumEq, NumNe, Lt, Gt, Le, Ge,
    Inc, Dec,
    Zerop, Minusp, Null, Eq,
    Car, Cdr, Cadr, Cons, Nth,
    Add3,
};

// The primitive a built-in's table entry stands for when called with
// `argc` arguments; None for any other entry or count.
ZnLspPrim znPrimitiveFor(const ZnLspBuiltinDef* def, size_t argc);

// Gives a Call node (head, def and kids set) the routines of its primitive;
// false when the call has none.
bool znBindPrimitive(ZnLspCode& code);

// Gives a primitive node that is the value of (setq target ...) the routine
// that does the operation to target's own value when nothing else holds it:
// (1+ v) (1- v) (+ v k) (+ k v) (- v k) (cdr v) (cons e v), the other
// operand a variable or a literal. False for any other shape.
bool znBindInPlace(ZnLspCode& code, const ZnLspSymbolNode* target);
