// The evaluation entry: reading texts into forms and evaluating them.
#pragma once

#include "znlsplist.h"
#include "znlspnode.h"

class ZnLspEnv;

// Marks the base of the C stack used by an evaluation; the outermost scope
// of a call chain sets it.
class ZnLspStackScope {
public:
    ZnLspStackScope();
    ~ZnLspStackScope();
    ZnLspStackScope(const ZnLspStackScope&) = delete;
    ZnLspStackScope& operator=(const ZnLspStackScope&) = delete;

private:
    bool m_outermost = false;
};

// The lowest stack address an evaluation may reach (null: no limit yet).
extern const char* g_znStackLimit;
// Sets the stack-overflow error; returns true.
bool znStackOverflow(ZnLspErrorObjectNode& err);
// True (with the error set) when the evaluation has used up its C stack.
inline bool znStackExhausted(ZnLspErrorObjectNode& err) {
    char probe;
    const char* here = &probe;
    if (here >= g_znStackLimit) return false;
    return znStackOverflow(err);
}

// Evaluates the elements of a list from `start` on: every element but the
// last only for its effect (atoms and bare symbols there have no effect),
// the last for the result.
ZnLspNode* znExecuteBody(const ZnLspListNode* list, size_t start, ZnLspEnv& env, ZnLspErrorObjectNode& err);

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
};
