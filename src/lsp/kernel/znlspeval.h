// The evaluation entry: reading texts into forms and evaluating them.
#pragma once

#include "znlspdebug.h"
#include "znlsplist.h"
#include "znlspnode.h"
#include "znlspstackguard.h"

class ZnLspEnv;

// Evaluates the elements of a list from `start` on: every element but the
// last only for its effect (atoms and bare symbols there have no effect),
// the last for the result.
ZnLspNode* znExecuteBody(const ZnLspListNode* list, size_t start, ZnLspEnv& env, ZnLspErrorObjectNode& err);

// Calls the value of a form's head with its evaluated arguments: special
// forms are refused, nil is "no function definition", any other value that
// is not a function is "函数错误". `fn` is borrowed (the caller holds it).
ZnLspNode* znCallHeadValue(const ZnLspNode* head, ZnLspNode* fn, ZnLspArgument& args, ZnLspEnv& env,
                           ZnLspErrorObjectNode& err);

// Evaluates one form of a body (a function's, PROGN's, a loop's): where the
// debugger steps.
inline ZnLspNode* znEvalStep(ZnLspNode* form, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    if (__builtin_expect(g_znDebugHooks != 0, 0))
        return znDebugRunForm(form, env, err, [&] { return form->eval(env, err); });
    return form->eval(env, err);
}

class ZnLspEngine {
public:
    // Reads every top-level form of a text (see znReadAllForms).
    static int LexicalAnalysis(const ZnLspString& text, ZnLspEnv& env, ZnLspNodePtrArray*& forms);
    static int LexicalAnalysisW(const JdString& text, ZnLspEnv& env, ZnLspNodePtrArray*& forms);
    // Evaluates the forms of an array from `start` on; the last one's value
    // is the result. No array: OK and nil.
    static ZnLspNode* ExecuteLspNode(ZnLspNodePtrArray* array, size_t start, ZnLspEnv& env, ZnLspErrorObjectNode& err);
    // Reads and evaluates a text. Texts that fail to read evaluate nothing;
    // texts with unbalanced parentheses evaluate what could be read and then
    // report the reader's code.
    static ZnLspNode* EvaluateText(const ZnLspString& text, ZnLspEnv& env, ZnLspErrorObjectNode& err);
    // Evaluates a text, printing the value ("%s\n" of its quoted form) when
    // `print` is set and showing a remaining error when `showError` is set.
    // Without an environment a private one (kernel only) serves the one
    // call. Returns true when no error remains.
    static bool Execute(const ZnLspString& text, ZnLspEnv* env, bool print, bool showError);
};
