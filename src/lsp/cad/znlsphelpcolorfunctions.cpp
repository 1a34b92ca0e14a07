// Help and colour choice from LISP: HELP, ACAD_HELPDLG, SETFUNHELP, and the
// colour choosers ACAD_COLORDLG, ACAD_TRUECOLORDLG, ACAD_TRUECOLORCLI. The
// choosers answer bad arguments as the host's dialogs do: a line on the
// command line and nil, not a LISP error.
#include "jdhelpcolor.h"
#include "znlspbuiltin.h"

namespace {

constexpr int kByLayer = 256;

// An optional text argument: nil or absent is none (null).
bool optText(ZnLspArgument& args, size_t i, JdString& text, const wchar_t*& out, ZnLspErrorObjectNode& err) {
    out = nullptr;
    if (!znGiven(args, i)) return true;
    if (!znArgWString(args, i, text, err)) return false;
    out = text.kwszPtr();
    return true;
}

ZnLspNode* help(ZnLspArgument& args, ZnLspErrorObjectNode& err) {
    JdString file, topic, command;
    const wchar_t *f, *t, *c;
    if (!optText(args, 0, file, f, err) || !optText(args, 1, topic, t, err) || !optText(args, 2, command, c, err))
        return nullptr;
    if (jdedHelp(f, t, c) != JdNormal) return znNil();
    return znStr(t ? topic : JdString());
}

// (HELP [file [topic [command]]]) / (ACAD_HELPDLG file topic): the topic.
ZnLspNode* fnHelp(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) { return help(args, err); }
ZnLspNode* fnHelpDlg(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString text;
    for (size_t i = 0; i < 2; ++i)
        if (!znArgWString(args, i, text, err)) return nullptr;
    return help(args, err);
}

// (SETFUNHELP name [file [topic [command]]]): the name once remembered.
ZnLspNode* fnSetFunHelp(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name, file, topic, command;
    const wchar_t *f, *t, *c;
    if (!znArgWString(args, 0, name, err) || !optText(args, 1, file, f, err) || !optText(args, 2, topic, t, err) ||
        !optText(args, 3, command, c, err))
        return nullptr;
    if (jdedSetFunHelp(name.kwszPtr(), f, t, c) != JdNormal) return znNil();
    return args.getArgEx(0)->AddRef();
}

ZnLspNode* badArguments() {
    jdutPrintf(L"%s", znMessage(MSG_APP_ARG_ERROR).kwszPtr());
    return znNil();
}

// Whether ByLayer and ByBlock may be chosen: yes unless the flag is given as nil.
bool allowBy(const ZnLspArgument& args, size_t i) { return args.ArgCount() <= i || !args.getArgEx(i)->IsLspFalse(); }

// Reads one (code . value) colour pair into `c`.
bool colourPair(const ZnLspNode* n, JdColorChoice& c, bool& haveIndex, bool& haveRgb) {
    const ZnLspListNode* l = n->IsList() ? static_cast<const ZnLspListNode*>(n) : nullptr;
    if (!l || !l->isDotted() || l->length() != 3) return false;
    long long code, value;
    if (!l->item(0)->isFixNump(code, nullptr)) return false;
    const ZnLspNode* v = l->item(2);
    if (code == 430) return v->IsString();  // a colour book's colour: its 420 carries the colour
    if (!v->IsInteger() || !v->isFixNump(value, nullptr)) return false;
    if (code == 62 && value >= 0 && value <= kByLayer) {
        c.index = static_cast<int>(value);
        haveIndex = true;
        return true;
    }
    if (code == 420 && value >= 0 && value <= 0xFFFFFF) {
        c.rgb = static_cast<int32_t>(value);
        haveRgb = true;
        return true;
    }
    return false;
}

// A colour as a pair or a list of pairs (62, 420, 430).
bool colourArgument(const ZnLspNode* n, JdColorChoice& c) {
    const ZnLspListNode* l = n->IsList() ? static_cast<const ZnLspListNode*>(n) : nullptr;
    if (!l || l->length() == 0) return false;
    bool haveIndex = false, haveRgb = false;
    if (l->isDotted()) {
        if (!colourPair(n, c, haveIndex, haveRgb)) return false;
    } else {
        for (size_t i = 0; i < l->length(); ++i)
            if (!colourPair(l->item(i), c, haveIndex, haveRgb)) return false;
    }
    if (haveRgb && !haveIndex) c.index = jdutNearestColorIndex(c.rgb);
    return haveIndex || haveRgb;
}

ZnLspNode* colourResult(const JdColorChoice& c) {
    ZnLspNodePtrArray* pairs = ZnLspNodePtrArray::alloc_me();
    pairs->AddNode(ZnLspNode::createDotPair(znInt(62), znInt(c.index)));
    if (c.rgb >= 0) pairs->AddNode(ZnLspNode::createDotPair(znInt(420), znInt(c.rgb)));
    return ZnLspNode::createListNode(pairs);
}

// (ACAD_COLORDLG index [allow-by]): the chosen index, nil when cancelled.
ZnLspNode* fnColorDlg(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    const ZnLspNode* n = args.getArgEx(0);
    long long index;
    if (!n->IsInteger() || !n->isFixNump(index, nullptr) || index < 0 || index > kByLayer) return badArguments();
    int colour = static_cast<int>(index);
    if (jdedSetColorDialog(&colour, allowBy(args, 1) ? 1 : 0, kByLayer) != JdNormal) return znNil();
    return znInt(colour);
}

// (ACAD_TRUECOLORDLG colour [allow-by [bylayer-colour]])
ZnLspNode* fnTrueColorDlg(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    JdColorChoice colour, layer;
    if (!colourArgument(args.getArgEx(0), colour)) return badArguments();
    const bool haveLayer = znGiven(args, 2);
    if (haveLayer && !colourArgument(args.getArgEx(2), layer)) return badArguments();
    if (jdedSetColorDialogTrueColor(&colour, allowBy(args, 1) ? 1 : 0, haveLayer ? &layer : nullptr) != JdNormal)
        return znNil();
    return colourResult(colour);
}

// (ACAD_TRUECOLORCLI colour [allow-by [prompt]])
ZnLspNode* fnTrueColorCli(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode&) {
    JdColorChoice colour;
    if (!colourArgument(args.getArgEx(0), colour)) return badArguments();
    JdString prompt;
    if (znGiven(args, 2) && !args.getArgEx(2)->isStringp(prompt, nullptr)) return badArguments();
    if (jdedSetColorPrompt(znGiven(args, 2) ? prompt.kwszPtr() : nullptr, &colour, allowBy(args, 1) ? 1 : 0) !=
        JdNormal)
        return znNil();
    return colourResult(colour);
}

}  // namespace

extern const ZnLspBuiltinDef g_znHelpColorFunctions[] = {
    ZN_BUILTIN("HELP", fnHelp, 0, 3),
    ZN_BUILTIN("ACAD_HELPDLG", fnHelpDlg, 2, 2),
    ZN_BUILTIN("SETFUNHELP", fnSetFunHelp, 1, 4),
    ZN_BUILTIN("ACAD_COLORDLG", fnColorDlg, 1, 2),
    ZN_BUILTIN("ACAD_TRUECOLORDLG", fnTrueColorDlg, 1, 3),
    ZN_BUILTIN("ACAD_TRUECOLORCLI", fnTrueColorCli, 1, 3),
    ZN_BUILTIN_END,
};
