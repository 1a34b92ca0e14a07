// Callable values and the argument vector through which every built-in
// receives its arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "znlspnode.h"

class ZnLspModule;
class ZnLspNodePtrArray;
class ZnLspCompiledFunction;

// The argument vector. Elements are owned references; the first few live in
// the vector itself so that a call allocates nothing.
class ZnLspArgument {
public:
    ZnLspArgument() = default;
    // A vector that borrows the elements of an array (the forms of a special
    // form's call, which the form holds for the call): no reference is taken.
    // Any change to the vector first takes references of its own.
    ZnLspArgument(ZnLspNode* const* borrowed, size_t n)
        : m_items(const_cast<ZnLspNode**>(borrowed)), m_count(n), m_cap(n), m_borrowed(true) {}
    ZnLspArgument(const ZnLspArgument&) = delete;
    ZnLspArgument& operator=(const ZnLspArgument&) = delete;
    // Inline with PushArg: every call of a function builds and drops one.
    ~ZnLspArgument() {
        if (m_borrowed) return;
        while (m_count) ZnLspNode::FreeNodeItem(m_items[--m_count]);
        if (m_items != m_inline) znlsp_pool::deallocate(m_items, m_cap * sizeof(ZnLspNode*));
    }

    size_t ArgCount() const { return m_count; }
    // Borrowed element i, null at or past the count.
    ZnLspNode* GetArg(size_t i) const { return i < m_count ? m_items[i] : nullptr; }
    ZnLspNode* GetFirstArg() const { return GetArg(0); }
    ZnLspNode* getArgEx(size_t i) const { return m_items[i]; }
    // The elements in order (ArgCount() of them), borrowed.
    ZnLspNode* const* data() const { return m_items; }
    // Appends (takes over the reference) to a vector of its own that still
    // has room in itself (fewer than kInline elements): no test, no growth.
    void pushInPlace(ZnLspNode* node) { m_inline[m_count++] = node; }
    static constexpr size_t kInPlace = 6;
    // Appends (takes over the reference).
    void PushArg(ZnLspNode* node) {
        if (m_borrowed) ownElements();
        if (m_count == m_cap) grow(m_count + 1);
        m_items[m_count++] = node;
    }
    // Stores at i (takes over the reference; the previous element is
    // released).
    void SetArg(size_t i, ZnLspNode* node);
    void setArgEx(size_t i, ZnLspNode* node) { SetArg(i, node); }
    // Sizes the vector (new places hold null; dropped places are released).
    void resize_args(size_t n);
    void resizeArgsEx(size_t n) { resize_args(n); }
    // Appends further references to the elements of a list from `start` on,
    // without evaluating them.
    void SetArgNode(const ZnLspNode* list, size_t start);
    // Removes element i (releasing it).
    void DicardArg(size_t i);
    // Hands element i over to the caller (the place becomes null).
    ZnLspNode* TakeArg(size_t i);
    // A new array of further references to elements first..last (-1: to the
    // end).
    ZnLspNodePtrArray* Convert2ListNode(long first, long last) const;
    // Releases every element.
    void clear();

    // 0x1027 below `min`, 0x1022 above `max` (unless -1); stores the count.
    bool checkParamNum(long min, long max, long& count, ZnLspErrorObjectNode& err) const;
    bool checkParamNum(long min, long max, ZnLspErrorObjectNode& err) const { long c; return checkParamNum(min, max, c, err); }

private:
    void grow(size_t need);
    void ownElements();
    static constexpr size_t kInline = kInPlace;
    ZnLspNode* m_inline[kInline];
    ZnLspNode** m_items = m_inline;
    size_t m_count = 0;
    size_t m_cap = kInline;
    bool m_borrowed = false;
};

// Base of callable values.
class ZnLspFunctionNode : public ZnLspObjectNode {
    ZNLSP_DECLARE_CLASS()
public:
    bool IsFunctionObject() const override { return true; }
    const char* typeName() const override { return "SUBR"; }
    virtual ZnLspNode* Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) = 0;
    virtual ZnLspModule* GetModule() const { return nullptr; }
    // The name the function was defined with.
    virtual const char* functionRawName() const { return ""; }
    bool Compare(compare_type kind, const ZnLspNode* other, ZnLspErrorObjectNode& err, double fuzz) const override;

protected:
    explicit ZnLspFunctionNode(uint32_t type) : ZnLspObjectNode(type) {}
};

// Handler of a built-in: arguments, environment, error object -> a new
// value, or null with the error set. A family handler also receives the
// "magic" number of its table entry (which member of the family is called).
typedef ZnLspNode* (*ZnLspBuiltinFn)(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err);
typedef ZnLspNode* (*ZnLspMagicFn)(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int magic);

// One entry of a built-in table: every source file of built-ins ends with a
// table of these, closed by an entry with a null name. The argument count
// is checked once, before the handler runs: fewer than `minArgs` is
// "参数太少", more than `maxArgs` (unless -1) is "参数太多".
struct ZnLspBuiltinDef {
    const char* name;
    ZnLspBuiltinFn fn;
    ZnLspMagicFn magicFn;
    short minArgs;
    short maxArgs;
    int magic;
    bool special;   // receives its argument forms unevaluated
};
#define ZN_BUILTIN(name, fn, minArgs, maxArgs) {name, fn, nullptr, minArgs, maxArgs, 0, false}
#define ZN_BUILTIN_MAGIC(name, fn, minArgs, maxArgs, magic) {name, nullptr, fn, minArgs, maxArgs, magic, false}
#define ZN_SPECIAL_FORM(name, fn) {name, fn, nullptr, 0, -1, 0, true}
#define ZN_BUILTIN_END {nullptr, nullptr, nullptr, 0, 0, 0, false}

// A built-in, registered from a table entry.
class ZnLspBuiltinFunctionNode : public ZnLspFunctionNode {
public:
    ZnLspBuiltinFunctionNode(uint32_t type, const ZnLspBuiltinDef* def, ZnLspModule* module)
        : ZnLspFunctionNode(type), m_def(def), m_module(module) {}
    const ZnLspBuiltinDef* def() const { return m_def; }
    ZnLspNode* Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) override;
    ZnLspModule* GetModule() const override { return m_module; }
    const char* functionRawName() const override { return m_def ? m_def->name : ""; }
    void appendValueText(std::string& out, bool quoted) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return CloneItem(); }

private:
    const ZnLspBuiltinDef* m_def;
    ZnLspModule* m_module;
};

// A special form: receives its argument forms unevaluated.
class ZnLspRefParamFunctionNode : public ZnLspBuiltinFunctionNode {
    ZNLSP_DECLARE_CLASS()
public:
    ZnLspRefParamFunctionNode(const ZnLspBuiltinDef* def, ZnLspModule* module)
        : ZnLspBuiltinFunctionNode(LSP_TYPE_REFPARAMFUN, def, module) {}
    bool IsRefParam() const override { return true; }
};

// A built-in function: receives evaluated arguments.
class ZnLspEvalParamFunctionNode : public ZnLspBuiltinFunctionNode {
    ZNLSP_DECLARE_CLASS()
public:
    ZnLspEvalParamFunctionNode(const ZnLspBuiltinDef* def, ZnLspModule* module)
        : ZnLspBuiltinFunctionNode(LSP_TYPE_EVALPARAMFUN, def, module) {}
    // Whether this is the built-in *ERROR* handler.
    bool isOriginErrorFun() const;
};

// How a function list binds: its parameter symbols, then its local symbols
// (each once), worked out once from the parameter list. A list that the
// general rules would refuse (a non-symbol, a second "/", a local named T)
// has no valid plan: such calls take the general path, which reports the
// error.
struct ZnLspBindingPlan {
    std::vector<ZnLspSymbolNode*> symbols;   // borrowed from the function list
    size_t paramCount = 0;
    bool valid = false;
    bool build(const ZnLspNode* params);
};

// A user function: the function list (parameter list, then body) and a name.
class ZnLspDefunNode : public ZnLspFunctionNode {
    ZNLSP_DECLARE_CLASS()
public:
    // Takes over the reference to the function list.
    ZnLspDefunNode(ZnLspNode* functionList, ZnLspString name)
        : ZnLspFunctionNode(LSP_TYPE_DEFUN), m_list(functionList), m_name(std::move(name)),
          m_anonymous(m_name == ZnLspString("-lambda-")) {}
    ~ZnLspDefunNode() override;
    ZnLspNode* Execute(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) override;
    const char* functionRawName() const override { return m_name.c_str(); }
    const ZnLspNode* functionList() const { return m_list; }
    // The compiled body last made for this function (null: none yet); the
    // caller checks that it is ready before running it.
    ZnLspCompiledFunction* code() const { return m_code; }
    void appendValueText(std::string& out, bool quoted) const override;
    ZnLspNode* deepCloneItem(bool deep) const override { return CloneItem(); }
    ZnLspNode* regainSymbolPtr(ZnLspBoard& board) const override;

private:
    ZnLspNode* m_list;
    ZnLspString m_name;
    ZnLspBindingPlan m_plan;
    bool m_planBuilt = false;
    // The compiled body (kernel), and the calls counted before compiling.
    ZnLspCompiledFunction* m_code = nullptr;
    uint32_t m_calls = 0;
    bool m_anonymous;   // made by LAMBDA
};

// Executes a function list (parameter list, then body) with the binding
// rules of user functions.
ZnLspNode* znDoListFunction(const ZnLspNode* functionList, ZnLspArgument& args, ZnLspEnv& env,
                            ZnLspErrorObjectNode& err, const ZnLspBindingPlan* plan = nullptr);
// Calls any function value with evaluated arguments (special forms refused
// with "无法应用特殊格式: ").
ZnLspNode* znApplyFunction(ZnLspNode* fn, ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err,
                           const char* nameForError = nullptr);
