// The numeric built-ins, the bitwise functions and the comparison
// predicates. Integer arithmetic is signed 64-bit two's complement that
// wraps on overflow (done in unsigned arithmetic, so no overflow is ever
// undefined); a real anywhere in an arithmetic fold makes the whole fold
// real.
#include <cmath>
#include <cstdint>

#include "znlspbuiltin.h"

namespace {

enum ArithOp { OP_ADD = 0, OP_SUB = 1, OP_MUL = 2, OP_DIV = 3 };

long long wrapAdd(long long a, long long b) { return (long long)((unsigned long long)a + (unsigned long long)b); }
long long wrapSub(long long a, long long b) { return (long long)((unsigned long long)a - (unsigned long long)b); }
long long wrapMul(long long a, long long b) { return (long long)((unsigned long long)a * (unsigned long long)b); }
long long wrapNeg(long long a) { return (long long)(0ULL - (unsigned long long)a); }

// Truncating quotient; the most negative integer divided by -1 wraps to
// itself (no trap).
long long wrapDiv(long long a, long long b) { return b == -1 ? wrapNeg(a) : a / b; }

// 2^63 as a double: the first value past the 64-bit integers.
constexpr double kTwo63 = 9223372036854775808.0;

bool fitsInt64(double d) { return d >= -kTwo63 && d < kTwo63; }


ZnLspNode* copyArg(ZnLspArgument& args, size_t i) { return args.getArgEx(i)->AddRef(); }

// + - * / : the arithmetic fold, selected by `op`.
ZnLspNode* fnArith(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err, int op) {
    size_t n = args.ArgCount();
    if (!n) return znInt(0);
    // Two integers, the common case, without the general fold.
    if (n == 2 && args.getArgEx(0)->IsInteger() && args.getArgEx(1)->IsInteger()) {
        long long a, b;
        args.getArgEx(0)->isFixNump(a, nullptr);
        args.getArgEx(1)->isFixNump(b, nullptr);
        switch (op) {
        case OP_ADD: return znInt(wrapAdd(a, b));
        case OP_SUB: return znInt(wrapSub(a, b));
        case OP_MUL: return znInt(wrapMul(a, b));
        default:
            if (b == 0) return znFail(err, ERR_DIVIDE_BY_ZERO);
            return znInt(wrapDiv(a, b));
        }
    }
    ZnLspNumber first;
    if (!znArgNumber(args, 0, first, err)) return nullptr;
    if (n == 1) {
        if (op == OP_SUB) return first.isInt ? znInt(wrapNeg(first.i)) : znReal(-first.d);
        return copyArg(args, 0);
    }
    // The mode is chosen once, before any operation.
    bool real = !first.isInt;
    for (size_t k = 1; k < n; ++k) {
        ZnLspNumber v;
        if (!znArgNumber(args, k, v, err)) return nullptr;
        if (!v.isInt) real = true;
    }
    if (real) {
        double acc = first.d;
        for (size_t k = 1; k < n; ++k) {
            ZnLspNumber v;
            znArgNumber(args, k, v, err);
            switch (op) {
            case OP_ADD: acc += v.d; break;
            case OP_SUB: acc -= v.d; break;
            case OP_MUL: acc *= v.d; break;
            default:
                if (v.d == 0.0) return znFail(err, ERR_DIVIDE_BY_ZERO);
                acc /= v.d;
            }
        }
        return znReal(acc);
    }
    long long acc = first.i;
    for (size_t k = 1; k < n; ++k) {
        ZnLspNumber v;
        znArgNumber(args, k, v, err);
        switch (op) {
        case OP_ADD: acc = wrapAdd(acc, v.i); break;
        case OP_SUB: acc = wrapSub(acc, v.i); break;
        case OP_MUL: acc = wrapMul(acc, v.i); break;
        default:
            if (v.i == 0) return znFail(err, ERR_DIVIDE_BY_ZERO);
            acc = wrapDiv(acc, v.i);
        }
    }
    return znInt(acc);
}

// 1+ / 1- (magic: the step).
ZnLspNode* fnStep(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err, int step) {
    ZnLspNumber v;
    if (!znArgNumber(args, 0, v, err)) return nullptr;
    if (v.isInt) return znInt(wrapAdd(v.i, step));
    return znReal(v.d + step);
}

ZnLspNode* fnAbs(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspNode* a = args.getArgEx(0);
    switch (a->type()) {
    case LSP_TYPE_REAL: return znReal(std::fabs(static_cast<ZnLspRealNode*>(a)->value()));
    case LSP_TYPE_SHORT: {
        short v = static_cast<ZnLspShortNode*>(a)->value();
        if (v > 0) return a->AddRef();
        // -32768 has no short negation: its true magnitude becomes a long node.
        return ZnLspNode::createNumberNode(-(long long)v);
    }
    case LSP_TYPE_LONG: {
        long long v = static_cast<ZnLspLongNode*>(a)->Int64Value();
        // The full 64-bit magnitude (no 32-bit truncation); the most negative
        // integer has none and wraps to itself.
        return ZnLspNode::createLongNode(v < 0 ? wrapNeg(v) : v);
    }
    default:
        err.SetTypeErr(TE_NUMBERP, a);
        return nullptr;
    }
}

enum MathFn { MATH_SIN, MATH_COS, MATH_EXP };

// SIN / COS / EXP.
ZnLspNode* fnMath(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err, int which) {
    double x;
    if (!znArgReal(args, 0, x, err)) return nullptr;
    switch (which) {
    case MATH_SIN: return znReal(std::sin(x));
    case MATH_COS: return znReal(std::cos(x));
    default: return znReal(std::exp(x));
    }
}

ZnLspNode* fnAtan(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double y;
    if (!znArgReal(args, 0, y, err)) return nullptr;
    if (args.ArgCount() == 1) return znReal(std::atan(y));
    double x;
    if (!znArgReal(args, 1, x, err)) return nullptr;
    return znReal(std::atan2(y, x));
}

ZnLspNode* fnSqrt(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double x;
    if (!znArgReal(args, 0, x, err)) return nullptr;
    if (x < 0.0) {
        // The whole text under error -1, as the domain error of SQRT always was.
        err.SetCodeMessage(ERR_UNDEFINED_FOR_ARG, args.getArgEx(0)->valueToAcadString(true));
        return nullptr;
    }
    return znReal(std::sqrt(x));
}

ZnLspNode* fnLog(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double x;
    if (!znArgReal(args, 0, x, err)) return nullptr;
    if (!(x > 0.0)) return znFail(err, ERR_UNDEFINED_FOR_ARG, znPrinted(args.getArgEx(0)));
    return znReal(std::log(x));
}

// Integer power, exact; false when the result does not fit in 64 bits.
// A negative exponent truncates toward zero (only 1 and -1 give non-zero);
// the caller has refused a zero base with a negative exponent.
bool intPower(long long base, long long exp, long long& out) {
    if (exp < 0) {
        out = base == 1 ? 1 : base == -1 ? ((exp & 1) ? -1 : 1) : 0;
        return true;
    }
    long long acc = 1;
    while (exp) {
        if ((exp & 1) && __builtin_mul_overflow(acc, base, &acc)) return false;
        exp >>= 1;
        if (exp && __builtin_mul_overflow(base, base, &base)) return false;
    }
    out = acc;
    return true;
}

// EXPT: a left fold of powers. While every operand is an integer the powers
// are exact integers; a power the integers cannot hold continues the fold
// in reals, as does any real operand. Zero to a negative power is a
// division by zero.
ZnLspNode* fnExpt(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    if (!args.ArgCount()) return znInt(0);
    ZnLspNumber acc;
    if (!znArgNumber(args, 0, acc, err)) return nullptr;
    for (size_t k = 1; k < args.ArgCount(); ++k) {
        ZnLspNumber v;
        if (!znArgNumber(args, k, v, err)) return nullptr;
        if (acc.d == 0.0 && v.d < 0.0) return znFail(err, ERR_DIVIDE_BY_ZERO);
        long long p;
        if (acc.isInt && v.isInt && intPower(acc.i, v.i, p)) {
            acc.i = p;
            acc.d = double(p);
            continue;
        }
        acc.d = std::pow(acc.d, v.d);
        acc.isInt = false;
    }
    return acc.isInt ? znInt(acc.i) : znReal(acc.d);
}

ZnLspNode* fnFix(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspNode* a = args.getArgEx(0);
    if (a->IsInteger()) return a->AddRef();
    double d;
    if (!a->isNumberp(d, &err)) return nullptr;
    double integral;
    std::modf(d, &integral);
    if (fitsInt64(integral)) return znInt((long long)integral);
    return znReal(integral);
}

ZnLspNode* fnFloat(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double d;
    if (!znArgReal(args, 0, d, err)) return nullptr;
    return znReal(d);
}

ZnLspNode* fnGcd(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long a, b;
    if (!znArgInt(args, 0, a, err) || !znArgInt(args, 1, b, err)) return nullptr;
    if (a < 1) return znFail(err, ERR_BAD_ARGUMENT, znPrinted(args.getArgEx(0)));
    if (b < 1) return znFail(err, ERR_BAD_ARGUMENT, znPrinted(args.getArgEx(1)));
    for (long long r = a % b; r != 0; r = a % b) {
        a = b;
        b = r;
    }
    return znInt(b);
}

// REM: a left fold of remainders whose sign follows the dividend. While
// every operand is an integer the remainder is taken on the integers
// themselves, which equals the remainder of their doubles wherever those
// are exact and stays exact beyond 2^53.
ZnLspNode* fnRem(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    size_t n = args.ArgCount();
    if (!n) return znInt(0);
    ZnLspNumber first;
    if (!znArgNumber(args, 0, first, err)) return nullptr;
    if (n == 1) return copyArg(args, 0);
    bool allInt = first.isInt;
    long long iacc = first.i;
    double acc = first.d;
    for (size_t k = 1; k < n; ++k) {
        ZnLspNumber v;
        if (!znArgNumber(args, k, v, err)) return nullptr;
        if (!v.isInt && allInt) {
            allInt = false;
            acc = double(iacc);
        }
        if (v.d == 0.0) return znFail(err, ERR_DIVIDE_BY_ZERO);
        if (allInt) iacc = v.i == -1 ? 0 : iacc % v.i;   // x rem -1 is 0 (also for the most negative x)
        else acc = std::fmod(acc, v.d);
    }
    return allInt ? znInt(iacc) : znReal(acc);
}

// MAX / MIN (magic: 1 for MAX, 0 for MIN). Arguments are compared as
// doubles; with integers only, the integer chosen is returned exactly.
ZnLspNode* fnMaxMin(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err, int isMax) {
    size_t n = args.ArgCount();
    if (!n) return znInt(0);
    ZnLspNumber best;
    if (!znArgNumber(args, 0, best, err)) return nullptr;
    if (n == 1) return copyArg(args, 0);
    bool anyReal = !best.isInt;
    for (size_t k = 1; k < n; ++k) {
        ZnLspNumber v;
        if (!znArgNumber(args, k, v, err)) return nullptr;
        if (!v.isInt) anyReal = true;
        if (isMax ? v.d > best.d : v.d < best.d) best = v;
    }
    if (anyReal) return znReal(best.d);
    return znInt(best.i);
}

ZnLspNode* fnMinusp(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double d;
    if (!znArgReal(args, 0, d, err)) return nullptr;
    return znBool(env, d < 0.0);
}

ZnLspNode* fnZerop(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double d;
    if (!znArgReal(args, 0, d, err)) return nullptr;
    return znBool(env, d == 0.0);
}

enum BitOp { BIT_AND, BIT_IOR, BIT_LSH };

// LOGAND / LOGIOR / LSH: left folds over integers.
ZnLspNode* fnBitFold(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err, int op) {
    size_t n = args.ArgCount();
    if (!n) return znInt(0);
    long long acc;
    if (!znArgInt(args, 0, acc, err)) return nullptr;
    if (n == 1) return copyArg(args, 0);
    for (size_t k = 1; k < n; ++k) {
        long long v;
        if (!znArgInt(args, k, v, err)) return nullptr;
        switch (op) {
        case BIT_AND: acc &= v; break;
        case BIT_IOR: acc |= v; break;
        default: {
            // A logical shift of the low 32 bits, read back as unsigned.
            uint32_t bits = uint32_t((unsigned long long)acc);
            if (v >= 0) bits <<= (unsigned long long)v % 32;
            else bits >>= (0ULL - (unsigned long long)v) % 32;
            acc = (long long)bits;
        }
        }
    }
    return znInt(acc);
}

ZnLspNode* fnLognot(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long v;
    if (!znArgInt(args, 0, v, err)) return nullptr;
    return znInt(~v);
}

// BOOLE code int...: each bit of the code selects one term of the
// combination (1: a&x, 2: a&~x, 4: ~a&x, 8: ~(a|x)).
ZnLspNode* fnBoole(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    long long code;
    if (!znArgInt(args, 0, code, err)) return nullptr;
    if ((unsigned long long)code > 15)
        return znFail(err, MSG_BOOLE_CODE, znPrinted(args.getArgEx(0)));
    long long acc;
    if (!znArgInt(args, 1, acc, err)) return nullptr;
    if (args.ArgCount() == 2) return copyArg(args, 1);
    for (size_t k = 2; k < args.ArgCount(); ++k) {
        long long x;
        if (!znArgInt(args, k, x, err)) return nullptr;
        long long r = 0;
        if (code & 1) r |= acc & x;
        if (code & 2) r |= acc & ~x;
        if (code & 4) r |= ~acc & x;
        if (code & 8) r |= ~(acc | x);
        acc = r;
    }
    return znInt(acc);
}

// = /= < <= > >= (magic: the comparison selector): every neighbouring pair
// must pass.
// Two integers compare at once; everything else through the node's Compare.
bool compareIntegers(const ZnLspNode* a, const ZnLspNode* b, int kind, bool& result) {
    long long x, y;
    if (!a->IsInteger() || !b->IsInteger()) return false;
    a->isFixNump(x, nullptr);
    b->isFixNump(y, nullptr);
    switch (kind) {
    case CMP_EQ: result = x == y; break;
    case CMP_NE: result = x != y; break;
    case CMP_LT: result = x < y; break;
    case CMP_GT: result = x > y; break;
    case CMP_LE: result = x <= y; break;
    default: result = x >= y; break;
    }
    return true;
}

ZnLspNode* fnCompare(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int kind) {
    size_t n = args.ArgCount();
    for (size_t k = 0; k + 1 < n; ++k) {
        bool ok;
        if (compareIntegers(args.getArgEx(k), args.getArgEx(k + 1), kind, ok)) {
            if (!ok) return znNil();
            continue;
        }
        ok = args.getArgEx(k)->Compare(compare_type(kind), args.getArgEx(k + 1), err, 0.0);
        if (!err.IsOk()) return nullptr;
        if (!ok) return znNil();
    }
    return znT(env);
}

// EQ compares values with `=`, not identities.
ZnLspNode* fnEq(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    bool ok = args.getArgEx(0)->Compare(CMP_EQ, args.getArgEx(1), err, 0.0);
    if (!err.IsOk()) return nullptr;
    return znBool(env, ok);
}

ZnLspNode* fnEqual(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    double fuzz = 0.0;
    if (args.ArgCount() == 3 && !znArgReal(args, 2, fuzz, err)) return nullptr;
    bool ok = args.getArgEx(0)->Compare(CMP_EQUAL, args.getArgEx(1), err, fuzz);
    if (!err.IsOk()) return nullptr;
    return znBool(env, ok);
}

}  // namespace

extern const ZnLspBuiltinDef g_znOperatorFunctions[] = {
    ZN_BUILTIN_MAGIC("+", fnArith, 0, -1, OP_ADD),
    ZN_BUILTIN_MAGIC("-", fnArith, 0, -1, OP_SUB),
    ZN_BUILTIN_MAGIC("*", fnArith, 0, -1, OP_MUL),
    ZN_BUILTIN_MAGIC("/", fnArith, 0, -1, OP_DIV),
    ZN_BUILTIN_MAGIC("1+", fnStep, 1, 1, 1),
    ZN_BUILTIN_MAGIC("1-", fnStep, 1, 1, -1),
    ZN_BUILTIN("ABS", fnAbs, 1, 1),
    ZN_BUILTIN("ATAN", fnAtan, 1, 2),
    ZN_BUILTIN_MAGIC("COS", fnMath, 1, 1, MATH_COS),
    ZN_BUILTIN_MAGIC("SIN", fnMath, 1, 1, MATH_SIN),
    ZN_BUILTIN("SQRT", fnSqrt, 1, 1),
    ZN_BUILTIN_MAGIC("EXP", fnMath, 1, 1, MATH_EXP),
    ZN_BUILTIN("EXPT", fnExpt, 0, -1),
    ZN_BUILTIN("LOG", fnLog, 1, 1),
    ZN_BUILTIN("FIX", fnFix, 1, 1),
    ZN_BUILTIN("FLOAT", fnFloat, 1, 1),
    ZN_BUILTIN("GCD", fnGcd, 2, 2),
    ZN_BUILTIN("REM", fnRem, 0, -1),
    ZN_BUILTIN_MAGIC("MAX", fnMaxMin, 0, -1, 1),
    ZN_BUILTIN_MAGIC("MIN", fnMaxMin, 0, -1, 0),
    ZN_BUILTIN("MINUSP", fnMinusp, 1, 1),
    ZN_BUILTIN("ZEROP", fnZerop, 1, 1),
    ZN_BUILTIN_MAGIC("LOGAND", fnBitFold, 0, -1, BIT_AND),
    ZN_BUILTIN_MAGIC("LOGIOR", fnBitFold, 0, -1, BIT_IOR),
    ZN_BUILTIN_MAGIC("LSH", fnBitFold, 0, -1, BIT_LSH),
    ZN_BUILTIN("~", fnLognot, 1, 1),
    ZN_BUILTIN("BOOLE", fnBoole, 2, -1),
    ZN_BUILTIN_MAGIC("=", fnCompare, 1, -1, CMP_EQ),
    ZN_BUILTIN_MAGIC("/=", fnCompare, 1, -1, CMP_NE),
    ZN_BUILTIN_MAGIC("<", fnCompare, 1, -1, CMP_LT),
    ZN_BUILTIN_MAGIC("<=", fnCompare, 1, -1, CMP_LE),
    ZN_BUILTIN_MAGIC(">", fnCompare, 1, -1, CMP_GT),
    ZN_BUILTIN_MAGIC(">=", fnCompare, 1, -1, CMP_GE),
    ZN_BUILTIN("EQ", fnEq, 2, 2),
    ZN_BUILTIN("EQUAL", fnEqual, 2, 3),
    ZN_BUILTIN_END,
};
