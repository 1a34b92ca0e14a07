// The type predicates, the symbol built-ins (TYPE, SET, VL-SYMBOL-NAME,
// VL-SYMBOL-VALUE, ATOMS-FAMILY) and the printing built-ins PRINC, PRIN1,
// PRINT and TERPRI. Printing goes to the host's command line, or to an open
// file given as second argument.
#include <cstdio>
#include <string>

#include "jdads.h"
#include "znlspbuiltin.h"
#include "znlspobject.h"

namespace {

// NULL / NOT value
ZnLspNode* fnNull(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    return znBool(env, args.getArgEx(0)->IsLspFalse());
}

// ATOM value: nil only for a non-empty list.
ZnLspNode* fnAtom(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    const ZnLspNode* v = args.getArgEx(0);
    return znBool(env, !(v->IsList() && !v->IsLspFalse()));
}

// NUMBERP value
ZnLspNode* fnNumberp(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    return znBool(env, args.getArgEx(0)->IsNumber());
}

// VL-SYMBOLP value
ZnLspNode* fnVlSymbolp(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    return znBool(env, args.getArgEx(0)->IsSymbolNode());
}

// BOUNDP value: whether a symbol's value is not nil.
ZnLspNode* fnBoundp(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspNode* v = args.getArgEx(0);
    if (!v->IsSymbolNode()) return znNil();
    ZnLspNodeRef value(v->eval(env, err));
    if (!value) return nullptr;
    return znBool(env, !value->IsLspFalse());
}

// VL-SYMBOL-VALUE symbol
ZnLspNode* fnVlSymbolValue(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspSymbolNode* s;
    if (!znArgSymbol(args, 0, s, err, MSG_DETAIL_SYMBOLP)) return nullptr;
    return s->eval(env, err);
}

// VL-SYMBOL-NAME symbol
ZnLspNode* fnVlSymbolName(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    ZnLspSymbolNode* s;
    if (!znArgSymbol(args, 0, s, err, MSG_DETAIL_SYMBOLP)) return nullptr;
    return ZnLspNode::createStringNode(s->SymbolName());
}

// TYPE value: the symbol naming the value's type; nil for a false value.
ZnLspNode* fnType(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    const ZnLspNode* v = args.getArgEx(0);
    if (v->IsLspFalse()) return znNil();
    return env.regainSymbolNode(v->typeName());
}

// SET symbol value
ZnLspNode* fnSet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    ZnLspSymbolNode* symbol;
    if (!znArgSymbol(args, 0, symbol, err)) return nullptr;
    const ZnLspString& name = symbol->SymbolName();
    ZnLspNode* value = args.getArgEx(1);
    if (env.FindSymbol(name.view()) == symbol) env.SetSymbol(symbol, value->CloneItem());
    else env.SetSymbolValue(name.view(), value->CloneItem());
    return value->CloneItem();
}

// One ATOMS-FAMILY entry: the symbol itself or its name.
ZnLspNode* familyEntry(ZnLspSymbolNode* s, bool names) {
    return names ? ZnLspNode::createStringNode(s->SymbolName()) : s->AddRef();
}

// ATOMS-FAMILY format [names]: format 0 answers symbols, any other (not
// negative) their names. Without names, every symbol of the environment;
// with names, each that exists with a value, or nil.
ZnLspNode* fnAtomsFamily(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long long format;
    if (!znArgInt(args, 0, format, err)) return nullptr;
    if (format < 0) return znFail(err, MSG_INVALID_ARGUMENT, std::to_string(format));
    const bool names = format > 0;
    if (args.ArgCount() < 2) {
        ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
        // The none symbol (empty name) is an internal marker, not an atom.
        env.forEachSymbol([&](ZnLspSymbolNode* s) {
            if (!s->SymbolName().isEmpty()) items->AddNode(familyEntry(s, names));
        });
        return ZnLspNode::createListNilNode(items);
    }
    const ZnLspNode* list = args.getArgEx(1);
    if (!list->isListNilp(&err)) return nullptr;
    ZnLspNodePtrArray* items = ZnLspNodePtrArray::alloc_me();
    const ZnLspListNode* l = asList(list);
    const size_t n = l ? l->length() : 0;
    for (size_t i = 0; i < n; ++i) {
        const ZnLspNode* e = l->item(i);
        ZnLspString text;
        if (!e->isStringp(text, nullptr)) {
            ZnLspNodePtrArray::FreeNodesArray(items);
            return znFail(err, MSG_EXPECTED_STRING, znPrinted(e));
        }
        // Symbol names are upper case in ASCII only, as the reader folds them.
        std::string key = text.bytes();
        for (char& c : key)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        ZnLspSymbolNode* s = env.FindSymbol(key);
        items->AddNode(s && s->hasValue() && !s->value()->IsLspFalse() ? familyEntry(s, names) : znNil());
    }
    return ZnLspNode::createListNilNode(items);
}

enum PrintKind { PRINT_PRINC = 0, PRINT_PRIN1 = 1, PRINT_PRINT = 2 };

// PRINC / PRIN1 / PRINT [value [file]]: one routine; PRINC prints without
// quoting, PRINT puts a newline before and a blank after. The result is the
// value itself.
ZnLspNode* fnPrint(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err, int kind) {
    const bool quoted = kind != PRINT_PRINC;
    if (args.ArgCount() == 0) {
        if (kind == PRINT_PRINT) jdutPrintf(L"\n");
        return znNone(env);
    }
    const ZnLspNode* value = args.getArgEx(0);
    if (args.ArgCount() == 2) {
        ZnLspFileNode* file;
        if (!znArgFile(args, 1, file, err, MSG_DETAIL_FILE)) return nullptr;
        if (!file->isWriteEnable(&err)) return nullptr;
        FILE* fp = file->GetFileHandle();
        const std::string text = znPrinted(value, quoted);
        if (kind == PRINT_PRINT) std::fputc('\n', fp);
        std::fwrite(text.data(), 1, text.size(), fp);
        if (kind == PRINT_PRINT) std::fputc(' ', fp);
        std::fflush(fp);
        return args.TakeArg(0);
    }
    JdString text = value->valueToAcadString(quoted);
    if (!(kind == PRINT_PRINC && !text.isEmpty() && text.getAt(text.length() - 1) == L'\r')) {
        if (kind == PRINT_PRINT) text = JdString(L"\n") + text + JdString(L" ");
        jdutPrintText(text.c_str(), text.length());
    }
    return args.TakeArg(0);
}

// TERPRI
ZnLspNode* fnTerpri(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    jdutPrintf(L"\n");
    return znNil();
}

}  // namespace

extern const ZnLspBuiltinDef g_znSymbolFunctions[] = {
    ZN_BUILTIN("NULL", fnNull, 1, 1),
    ZN_BUILTIN("NOT", fnNull, 1, 1),
    ZN_BUILTIN("ATOM", fnAtom, 1, 1),
    ZN_BUILTIN("NUMBERP", fnNumberp, 1, 1),
    ZN_BUILTIN("BOUNDP", fnBoundp, 1, 1),
    ZN_BUILTIN("VL-SYMBOLP", fnVlSymbolp, 1, 1),
    ZN_BUILTIN("VL-SYMBOL-VALUE", fnVlSymbolValue, 1, 1),
    ZN_BUILTIN("VL-SYMBOL-NAME", fnVlSymbolName, 1, 1),
    ZN_BUILTIN("TYPE", fnType, 1, 1),
    ZN_BUILTIN("SET", fnSet, 2, 2),
    ZN_BUILTIN("ATOMS-FAMILY", fnAtomsFamily, 1, 2),
    ZN_BUILTIN_MAGIC("PRINC", fnPrint, 0, 2, PRINT_PRINC),
    ZN_BUILTIN_MAGIC("PRIN1", fnPrint, 0, 2, PRINT_PRIN1),
    ZN_BUILTIN_MAGIC("PRINT", fnPrint, 0, 2, PRINT_PRINT),
    ZN_BUILTIN("TERPRI", fnTerpri, 0, 0),
    ZN_BUILTIN_END,
};
