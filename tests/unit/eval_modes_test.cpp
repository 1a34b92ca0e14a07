// The compiled bodies against the interpreter: generated programs (random
// well-formed forms over the core built-ins and special forms, with errors,
// *error* handlers, redefinitions and rebound built-ins among them) run once
// interpreted and once compiled, and everything they print must agree; and
// the cases where a compiled tree must notice a change.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "jdhost.h"
#include "znlspcompiled.h"
#include "znlspdocenv.h"
#include "znlspeval.h"

namespace {

// Runs texts one after another in a fresh document, as typed at the command
// line, and returns everything printed (values, errors, PRINC output).
std::string runTexts(const std::vector<std::string>& texts, ZnLspEvalMode mode) {
    znSetEvalMode(mode);
    std::string out;
    jdhostSetOutputSink([&out](const char* utf8, size_t n) { out.append(utf8, n); });
    auto* env = new ZnLspDocEnv();
    env->InitEnv(nullptr);
    for (const std::string& t : texts) {
        out += "> ";
        ZnLspEngine::Execute(ZnLspString(t.c_str()), env, true, true);
    }
    env->Release();
    jdhostResetOutputSink();
    znSetEvalMode(ZnLspEvalMode::Lazy);
    return out;
}

struct ModeGuard {
    ~ModeGuard() { znSetEvalMode(ZnLspEvalMode::Lazy); }
};

// Random programs. Functions F0..Fn call only functions of lower numbers and
// loops are bounded, so every program ends.
class ProgramMaker {
public:
    explicit ProgramMaker(uint32_t seed) : m_rng(seed) {}

    std::vector<std::string> program() {
        std::vector<std::string> texts;
        int functions = 2 + pick(4);
        if (pick(3) == 0) texts.push_back("(defun *error* (msg) (princ (strcat \"[handler \" msg \" a=\" (vl-princ-to-string a) \"]\")) (princ))");
        // g2 is now and then an alist with keys of every kind, atoms and nil
        // among its pairs (the look-ups' cases).
        texts.push_back(pick(2) ? "(setq g1 3 g2 '(1 2 3) g3 \"s\")"
                                : "(setq g1 3 g2 '((a . 1) (\"ab\" . 2) (2.0 . 3) nil 7 (-1 . x) (\"q\\\"t\" 4)) g3 \"s\")");
        // Helpers the calls below may use: a bounded recursion, a function of
        // more parameters and locals than a call binds in place, and one
        // that redefines itself while it runs.
        texts.push_back("(defun R (n) (if (> n 0) (+ 1 (R (1- n))) (list n)))");
        texts.push_back("(defun M (a b c d e / l1 l2 l3 l4 l5) (setq l1 a l5 e) (list a b c d e l1 l5 g1))");
        texts.push_back("(defun S (a) (defun S (a) (list 'second a)) (list 'first a))");
        texts.push_back("(defun P (a b c d e f) (list f e d c b a))");
        texts.push_back("(defun Z () (list g1 'z))");
        // One that binds x and changes it by its own value while the
        // caller's x holds the same node.
        texts.push_back("(defun U (x) (setq x (cdr x)) (setq x (cons 0 x)) (setq x (cdr x)) (list x (setq x 70000) "
                        "(setq x (1+ x)) (setq x (+ x x))))");
        for (m_fn = 0; m_fn < functions; ++m_fn) {
            std::string def = pick(6) == 0 ? "(defun-q F" : "(defun F";
            // Now and then a local shadows a built-in that the body may call.
            def += std::to_string(m_fn) + (pick(10) == 0 ? " (a b / x y i " + pickOf({"car", "+", "<", "cons"}) + ")"
                                                         : " (a b / x y i)");
            int forms = 1 + pick(3);
            for (int k = 0; k < forms; ++k) def += "\n  " + expr(3);
            texts.push_back(def + ")");
            // Now and then a built-in is rebound (not < or 1+: the loops count
            // with them), or a function redefined.
            if (pick(8) == 0)
                texts.push_back("(setq " + pickOf({"car", "abs", "length", "strcat", "+", "-", "cons", "null", "zerop", "eq"}) +
                                " " + pickOf({"cdr", "-", "reverse", "list", ">", "atom", "1-", "'(lambda (p q) (list p q))"}) +
                                ")");
            if (pick(10) == 0 && m_fn > 0)
                texts.push_back("(defun F" + std::to_string(pick(m_fn)) + " (a b) (list 'redefined a b))");
            // Or a built-in's name defined by the program, often before any
            // use of it bound the built-in in this environment.
            if (pick(12) == 0)
                texts.push_back("(defun " + pickOf({"abs", "length", "reverse", "last", "vl-string-trim", "ascii"}) +
                                " (a b) (list 'mine b a))");
            // Or a user function's symbol made a built-in, nil, or a lambda.
            if (pick(12) == 0 && m_fn > 0)
                texts.push_back("(setq F" + std::to_string(pick(m_fn)) + " " +
                                pickOf({"list", "nil", "(lambda (a b) (cons b a))", "'(lambda (a b) (list b))"}) +
                                " g1 g1)");   // (a function's printed form shows its address)
        }
        // Arithmetic on numbers only, so that its results are printed rather
        // than lost to an earlier error.
        m_numeric = true;
        texts.push_back("(defun N (a b) (list " + arith(3) + " " + arith(3) + " " + arith(3) + "))");
        m_numeric = false;
        for (int k = 0; k < 3; ++k) texts.push_back("(N " + arith(0) + " " + arith(0) + ")");
        // Functions of one in-place shape each, called twice (the second
        // call starts from the values the first left).
        for (int k = 0; k < 6; ++k) {
            std::string f = "I" + std::to_string(k);
            texts.push_back("(defun " + f + " (a / x y i) (setq x " + atom() + " y " + atom() + ") " + inPlace(2) + " " +
                            inPlace(2) + ")");
            texts.push_back("(list (" + f + " " + atom() + ") (" + f + " " + atom() + ") g2)");
        }
        for (int k = 0; k < 6; ++k) {
            std::string call = "(F" + std::to_string(pick(functions)) + " " + atom() + " " + atom() + ")";
            if (pick(4) == 0) call = "(vl-catch-all-error-p (vl-catch-all-apply 'F" + std::to_string(pick(functions)) +
                                     " (list " + atom() + " " + atom() + ")))";
            texts.push_back(call);
            texts.push_back("(list g1 g2 g3 a x i)");
        }
        return texts;
    }

private:
    int pick(int n) { return int(m_rng() % uint32_t(n)); }
    std::string pickOf(std::initializer_list<const char*> names) {
        return *(names.begin() + pick(int(names.size())));
    }

    std::string var() { return pickOf({"a", "b", "x", "y", "g1", "g2", "g3", "i"}); }

    std::string atom() {
        switch (pick(10)) {
        case 0: return std::to_string(pick(7) - 2);
        case 1: return std::to_string(pick(40000)) + "0";   // beyond 16 bits now and then
        case 7: return pickOf({"32767", "32768", "-32768", "-32769", "2147483647", "-2147483648"});
        case 2: return pickOf({"1.5", "-0.25", "2.0"});
        case 3: return pickOf({"\"ab\"", "\"\"", "\"x y\""});
        case 4: return pickOf({"nil", "t", "'sym"});
        case 5: return pickOf({"'(1 2 3)", "'(4 . 5)", "'((1 . \"a\") (2 . \"b\"))", "'()"});
        case 8:   // the edges of the shared small integers and of the 64-bit range
            if (pick(2)) return var();
            return pickOf({"32767", "-32768", "32768", "-32769", "9223372036854775807", "-9223372036854775807", "0.0"});
        default: return var();
        }
    }

    std::string call(int depth) {
        static const char* const unary[] = {"car", "cdr", "1+", "1-", "abs", "null", "not", "atom", "listp",
                                            "numberp", "length", "reverse", "type", "itoa", "minusp", "zerop",
                                            "vl-princ-to-string", "cadr", "last", "float"};
        static const char* const binary[] = {"+", "-", "*", "/", "<", ">", "=", "/=", "<=", ">=", "cons", "eq",
                                             "equal", "assoc", "member", "nth", "rem", "max", "min", "strcat",
                                             "append", "list", "subst"};
        switch (pick(9)) {
        case 0: return std::string("(") + unary[pick(20)] + " " + expr(depth - 1) + ")";
        case 7: return arith(depth);
        case 6:   // an operand that changes the variable read before it
            return std::string("(") + binary[pick(23)] + " " + pickOf({"x", "a"}) + " (setq " + pickOf({"x", "a"}) + " " +
                   expr(depth - 1) + "))";
        case 1: return "(" + pickOf({"+", "list", "strcat", "max", "and", "or", "progn"}) + ")";
        case 2: return std::string("(") + binary[pick(23)] + " " + expr(depth - 1) + " " + expr(depth - 1) + " " +
                       (pick(3) == 0 ? expr(depth - 1) : "") + ")";
        case 3:
            if (m_fn > 0) return "(F" + std::to_string(pick(m_fn)) + " " + expr(depth - 1) + " " + expr(depth - 1) + ")";
            return "(princ " + expr(depth - 1) + ")";
        case 4: return "(mapcar '(lambda (e) " + expr(depth - 1) + ") " + expr(depth - 1) + ")";
        case 5: return userCall(depth);
        default: return std::string("(") + binary[pick(23)] + " " + expr(depth - 1) + " " + expr(depth - 1) + ")";
        }
    }

    // Integer arithmetic and comparisons, mostly on numbers, near the edges
    // where the results change representation or wrap.
    std::string arith(int depth) {
        if (depth <= 0 || pick(3) == 0) {
            switch (pick(4)) {
            case 0: return pickOf({"32767", "-32768", "32768", "-32769", "9223372036854775807", "-9223372036854775807",
                                   "4611686018427387904", "65536", "0", "-1", "1"});
            case 1: return std::to_string(pick(200000) - 100000);
            case 2: return pickOf({"0.0", "1.5", "-2.5"});
            default: return m_numeric ? pickOf({"a", "b"}) : var();
            }
        }
        if (pick(4) == 0)
            return "(" + pickOf({"1+", "1-", "zerop", "minusp", "abs"}) + " " + arith(depth - 1) + ")";
        if (pick(6) == 0) return "(+ " + arith(0) + " " + arith(0) + " " + arith(0) + ")";
        return "(" + pickOf({"+", "-", "*", "rem", "<", ">", "<=", ">=", "=", "/=", "eq"}) + " " + arith(depth - 1) +
               " " + arith(depth - 1) + ")";
    }

    // Calls of user functions, direct and through the built-ins that call a
    // function per element: wrong argument counts, heads rebound to
    // built-ins or to nothing, failures caught inside a loop of calls.
    std::string userCall(int depth) {
        std::string f = m_fn > 0 ? "F" + std::to_string(pick(m_fn)) : "M";
        switch (pick(13)) {
        case 0: return "(R " + std::to_string(pick(6)) + ")";
        case 1: return "(R (min 6 " + expr(depth - 1) + "))";
        case 2: return "(M " + expr(depth - 1) + " 2 3 4 " + expr(depth - 1) + ")";
        case 3: return "(" + f + " " + expr(depth - 1) + ")";   // too few
        case 4: return "(" + f + " 1 2 " + expr(depth - 1) + ")";   // too many
        case 5: return "(S " + expr(depth - 1) + ")";
        case 6: return "(mapcar '" + f + " " + expr(depth - 1) + " " + expr(depth - 1) + ")";
        case 7: return "(mapcar '(lambda (p q) (vl-catch-all-apply '" + f + " (list p q))) '(1 2 3) " +
                       expr(depth - 1) + ")";
        case 8: return "(vl-sort " + expr(depth - 1) + " '(lambda (p q) " +
                       pickOf({"(< p q)", "(> (car p) q)", "(R 2)", "(F-undefined p)"}) + "))";
        case 9: return "(apply '" + f + " " + pickOf({"'(1 2)", "'(1)", "(list g1 g2)", "nil"}) + ")";
        case 10: return "(vl-remove-if '(lambda (p) " + expr(depth - 1) + ") " + expr(depth - 1) + ")";
        case 11: return "(P 1 2 3 " + expr(depth - 1) + " 5 " + expr(depth - 1) + ")";
        default: return "(" + pickOf({"R", "M", "S", "Z", "P"}) + ")";
        }
    }

    // Assignments of a variable by its own value (updated in place when
    // nothing else holds the value): from values at the edges (shared and
    // unshared integers, proper and dotted lists, atoms), with the value
    // also held elsewhere now and then.
    std::string inPlace(int depth) {
        std::string v = pickOf({"x", "y", "a", "g2"});
        std::string start;
        switch (pick(6)) {
        case 0: start = pickOf({"32765", "-32770", "70000", "9223372036854775806", "-9223372036854775807"}); break;
        case 1: start = pickOf({"(list 1 2 3)", "(cons 1 (cons 2 3))", "(cons 1 2)", "(list 7)", "(vl-list* 1 2 3)"}); break;
        case 2: start = "(+ 100000 " + arith(1) + ")"; break;
        case 3: start = expr(depth - 1); break;
        default: start = "";   // the value it has
        }
        std::string k = pick(2) ? atom() : expr(depth - 1);
        std::string step;
        switch (pick(8)) {
        case 0: step = "(setq " + v + " (cdr " + v + "))"; break;
        // (Not a list onto itself: a list that holds its own storage is a
        // reference cycle, a fault of the list storage of its own.)
        case 1:
            step = "(setq " + v + " (cons " + pickOf({"1", "70000", "\"s\"", "nil", "'(1 2)", "'(4 . 5)"}) + " " + v + "))";
            break;
        case 2: step = "(setq " + v + " (1+ " + v + "))"; break;
        case 3: step = "(setq " + v + " (1- " + v + "))"; break;
        case 4: step = "(setq " + v + " (+ " + v + " " + k + "))"; break;
        case 5: step = "(setq " + v + " (+ " + k + " " + v + "))"; break;
        case 6: step = "(setq " + v + " (- " + v + " " + k + "))"; break;
        default: step = "(setq " + v + " (+ " + v + " (setq " + v + " " + atom() + ")))"; break;
        }
        std::string s = "(progn";
        if (!start.empty()) s += " (setq " + v + " " + start + ")";
        switch (pick(5)) {
        case 0: {   // another variable holds the value too
            std::string w = v == "y" ? "i" : "y";
            s += " (setq " + w + " " + v + ") " + step + " (list " + w + " " + v + " (eq " + w + " " + v + "))";
            break;
        }
        case 1: s += " (list " + v + " " + step + " " + v + ")"; break;
        case 2: s += " (repeat " + std::to_string(1 + pick(4)) + " " + step + ") " + v; break;
        case 3: s += " (U " + v + ") " + step; break;
        default: s += " " + step + " " + step; break;
        }
        return s + ")";
    }

    std::string body(int depth) {
        std::string s;
        int n = 1 + pick(2);
        for (int k = 0; k < n; ++k) s += " " + expr(depth);
        return s;
    }

    std::string expr(int depth) {
        if (depth <= 0 || pick(4) == 0) return atom();
        switch (pick(17)) {
        case 16: return inPlace(depth);
        case 0: return "(if " + expr(depth - 1) + " " + expr(depth - 1) + (pick(2) ? " " + expr(depth - 1) : "") + ")";
        case 1: return "(cond (" + expr(depth - 1) + body(depth - 1) + ") (" + expr(depth - 1) + ") (t" +
                       body(depth - 1) + "))";
        case 2: {
            // One, two or three variables (each count has its own routine),
            // now and then the same one twice.
            std::string s = "(setq";
            for (int k = 0, n = 1 + pick(3); k < n; ++k)
                s += " " + pickOf({"x", "y", "g1", "g2", "a"}) + " " + expr(depth - 1);
            return s + ")";
        }
        case 3:
            if (pick(3) == 0) return "(repeat (min 3 " + expr(depth - 1) + ")" + body(depth - 1) + ")";
            return "(repeat " + std::to_string(pick(4)) + body(depth - 1) + ")";
        case 4: return "(foreach e " + expr(depth - 1) + body(depth - 1) + ")";
        case 5: return "(progn" + body(depth - 1) + ")";
        case 6: return "(and " + expr(depth - 1) + " " + expr(depth - 1) + ")";
        case 7: return "(or " + expr(depth - 1) + " " + expr(depth - 1) + ")";
        case 8: {
            // Each loop counts with a variable of its own, so no inner form resets it.
            std::string i = "i" + std::to_string(m_fn) + "-" + std::to_string(++m_loops);
            if (pick(3) == 0)   // a walk down a value of any kind, tested as a variable
                return "(progn (setq " + i + " " + expr(depth - 1) + ") (while " + i + body(depth - 1) + " (setq " + i +
                       " (cdr " + i + "))))";
            return "(progn (setq " + i + " 0) (while (< " + i + " " + std::to_string(pick(4)) + ")" + body(depth - 1) +
                   " (setq " + i + " (1+ " + i + "))))";
        }
        case 9: return "(quote " + atom() + ")";
        case 10: return pickOf({"(if 1 2 3 4)", "(setq 5 1)", "(cond 5)", "(foreach 5 nil)", "(repeat 2.0)",
                                "(car 1 2)", "(undefined-fn 1)", "(/ 1 0)", "(exit)"});
        default: return call(depth);
        }
    }

    std::mt19937 m_rng;
    int m_fn = 0;
    int m_loops = 0;
    bool m_numeric = false;
};

// The definitions go to a source file that the program loads, so that an
// error's location line (file and line of the failing form) is compared too.
std::vector<std::string> loadingDefinitions(const std::vector<std::string>& texts, const std::string& path) {
    std::ofstream file(path, std::ios::trunc);
    std::vector<std::string> out;
    for (const std::string& t : texts) {
        if (t.rfind("(defun", 0) == 0 || t.rfind("(setq", 0) == 0) file << t << "\n";
        else out.push_back(t);
    }
    out.insert(out.begin(), "(load \"" + path + "\")");
    return out;
}

TEST(EvalModes, GeneratedProgramsPrintTheSameInterpretedAndCompiled) {
    ModeGuard guard;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ravn-eval-modes-" + std::to_string(::getpid()) + ".lsp")).string();
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        std::vector<std::string> texts = loadingDefinitions(ProgramMaker(seed).program(), path);
        std::string interpreted = runTexts(texts, ZnLspEvalMode::Interpret);
        std::string compiled = runTexts(texts, ZnLspEvalMode::Eager);
        if (interpreted != compiled) {
            std::string program;
            for (const std::string& t : texts) program += t + "\n";
            std::ifstream file(path);
            std::string definitions((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            ADD_FAILURE() << "seed " << seed << "\n" << definitions << program << "\n--- interpreted:\n"
                          << interpreted << "\n--- compiled:\n" << compiled;
            break;
        }
    }
    std::filesystem::remove(path);
}

// What a tree resolved changes after it was built: the next call sees it.
TEST(EvalModes, CompiledBodiesFollowChanges) {
    ModeGuard guard;
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        const char* lastPrinted;
    };
    const Case cases[] = {
        {"a built-in rebound after compiling",
         {"(defun f (l) (car l))", "(f '(1 2))", "(setq car cdr)", "(f '(1 2))"}, "(2)"},
        {"a parameter named like a built-in shadows it for the call",
         {"(defun g (x) (list x))", "(defun f (list) (g list))", "(f 5)", "(f 6)"}, "; 错误: 函数错误: 6"},
        {"a built-in defined by the program before its first use",
         {"(defun vl-string-left-trim (a b) (list b a))", "(defun f () (vl-string-left-trim 1 2))", "(f)", "(f)"},
         "(2 1)"},
        {"a callee redefined between calls",
         {"(defun h () 1)", "(defun f () (h))", "(f)", "(defun h () 2)", "(f)"}, "2"},
        {"a DEFUN-Q function edited through its list",
         {"(defun-q f (a) (* a 2))", "(f 3)", "(f 3)",
          "(defun-q-list-set 'f (subst '(* a 10) '(* a 2) (defun-q-list-ref 'f)))", "(f 3)"}, "30"},
        {"a quoted lambda given to MAPCAR again after its list changed",
         {"(setq fn '(lambda (e) (+ e 1)))", "(mapcar fn '(1 2 3))", "(setq fn (list 'lambda '(e) '(+ e 100)))",
          "(mapcar fn '(1 2 3))"}, "(101 102 103)"},
        {"a function redefining itself while it runs finishes its old body",
         {"(defun f () (defun f () 'new) 'old)", "(f)", "(f)"}, "NEW"},
        {"a user *error* sees the failing call's locals",
         {"(defun *error* (m) (princ (list m a)))", "(defun f (a) (car a))", "(f 7)"},
         "(参数类型错误: consp 7 7)"},
        {"... also when the failing function was called from a compiled body",
         {"(defun *error* (m) (princ (list m a)))", "(defun g (a) (car a))", "(defun f (a) (g (1+ a)))", "(f 7)"},
         "(参数类型错误: consp 8 8)"},
        {"a call with too few arguments binds none of them",
         {"(defun *error* (m) (princ (list m a)))", "(defun g (a b) a)", "(defun f (a) (g 1))", "(f 7)"},
         "(参数太少 7)"},
        {"... also for a list function",
         {"(defun *error* (m) (princ (list m a)))", "(defun-q g (a b) a)", "(defun f (a) (g 1))", "(f 7)"},
         "(参数太少 7)"},
        {"a function redefined by its callee finishes its running body",
         {"(defun g () (defun f (x) 'new) 1)", "(defun f (x) (g) (list x 'old))", "(defun h () (f 1))", "(h)"},
         "(1 OLD)"},
        {"... and the next call runs the new one",
         {"(defun g () (defun f (x) 'new) 1)", "(defun f (x) (g) (list x 'old))", "(defun h () (f 1))", "(h)", "(h)"},
         "NEW"},
        {"a callee's symbol set to a built-in after its caller was compiled",
         {"(defun g (x) (list x))", "(defun f (x) (g x))", "(f '(5 6))", "(setq g car)", "(f '(5 6))"}, "5"},
        {"more parameters and locals than a call binds in place",
         {"(defun m (a b c d e f g h i j / k l) (setq l j) (list a j k l))", "(defun n () (m 1 2 3 4 5 6 7 8 9 10))",
          "(n)", "(list a j l)"},
         "(nil nil nil)"},
        {"MAPCAR goes on after a failure caught inside an element's call",
         {"(defun f (p) (vl-catch-all-error-p (vl-catch-all-apply 'car (list p))))", "(mapcar 'f '(1 (2) 3 (4)))"},
         "(T nil T nil)"},
        {"MAPCAR keeps the function it was given when the function redefines itself",
         {"(defun f (e) (defun f (e) 'new) (* e 10))", "(mapcar 'f '(1 2 3))"}, "(10 20 30)"},
        {"VL-SORT with a lambda, and a failing one",
         {"(vl-sort '(3 1 2 5 4) '(lambda (a b) (< a b)))",
          "(vl-catch-all-error-p (vl-catch-all-apply 'vl-sort (list '(3 1 2) '(lambda (a b) (car a)))))",
          "(vl-sort '(3 1 2 5 4) '(lambda (a b) (> a b)))"},
         "(5 4 3 2 1)"},
    };
    for (ZnLspEvalMode mode : {ZnLspEvalMode::Eager, ZnLspEvalMode::Lazy}) {
        for (const Case& c : cases) {
            std::string out = runTexts(c.texts, mode);
            std::string last = out;
            while (!last.empty() && (last.back() == '\n' || last.back() == ' ')) last.pop_back();
            last = last.substr(last.find_last_of('\n') + 1);
            if (last.rfind("> ", 0) == 0) last = last.substr(2);
            EXPECT_EQ(last, c.lastPrinted) << c.what << " (mode " << int(mode) << ")\n" << out;
            EXPECT_EQ(runTexts(c.texts, ZnLspEvalMode::Interpret), out) << c.what;
        }
    }
}

// The user break stops a compiled loop and a compiled recursion (which has
// no loop to poll it) as it stops the interpreter, and the stack guard ends
// a runaway recursion with its message.
TEST(EvalModes, CompiledBodiesStopOnBreakAndDeepRecursion) {
    ModeGuard guard;
    const std::string cancelled = "; 错误: 函数被取消";
    for (ZnLspEvalMode mode : {ZnLspEvalMode::Interpret, ZnLspEvalMode::Eager}) {
        znSetEvalMode(mode);
        for (const char* spin : {"(defun spin () (while t nil))", "(defun spin () (repeat 100000000 nil))",
                                 "(defun spin (/ n) (setq n 0) (spin))",
                                 // A short loop: only its own poll sees the break.
                                 "(defun spin (/ l) (foreach e '(1 2 3) (setq l e)) l)"}) {
            std::string out;
            jdhostSetOutputSink([&out](const char* utf8, size_t n) { out.append(utf8, n); });
            auto* env = new ZnLspDocEnv();
            env->InitEnv(nullptr);
            ZnLspEngine::Execute(ZnLspString(spin), env, false, true);
            jdhostRequestUserBreak();
            ZnLspEngine::Execute(ZnLspString("(spin)"), env, true, true);
            env->Release();
            jdhostResetOutputSink();
            EXPECT_NE(out.find(cancelled), std::string::npos) << spin << " (mode " << int(mode) << "): " << out;
        }
        std::string out = runTexts({"(defun deep (n) (1+ (deep n)))", "(deep 1)"}, mode);
        EXPECT_NE(out.find("; 错误: 堆栈溢出"), std::string::npos) << out;
    }
}

}  // namespace
