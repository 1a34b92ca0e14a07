// The screen from LISP: the command line (PROMPT, ALERT), the text and
// graphics screens (TEXTSCR, TEXTPAGE, GRAPHSCR), redrawing (REDRAW), the
// viewport list (VPORTS), transient graphics (GRDRAW, GRVECS, GRTEXT,
// GRCLEAR), menus (MENUCMD, MENUGROUP) and text extents (TEXTBOX). Each
// checks its arguments and makes one host call.
#include <climits>
#include <string>

#include "jddisplay.h"
#include "jdedinput.h"
#include "znlspbuiltin.h"
#include "znlspvaluechain.h"

namespace {

// Buffer of the pending input and menu-group answers.
constexpr int kInputLength = 260;

// The argument's text handed to a host call that takes one string.
ZnLspNode* withText(ZnLspArgument& args, ZnLspErrorObjectNode& err, int (*call)(const wchar_t*)) {
    JdString text;
    if (!znArgWString(args, 0, text, err)) return nullptr;
    call(text.kwszPtr());
    return znNil();
}

// (PROMPT text) / (ALERT text)
ZnLspNode* fnPrompt(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) { return withText(args, err, jdedPrompt); }
ZnLspNode* fnAlert(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) { return withText(args, err, jdedAlert); }

// (TEXTSCR) / (GRAPHSCR) / (TEXTPAGE) / (GRCLEAR)
ZnLspNode* fnTextScr(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    jdedTextScr();
    return znNil();
}
ZnLspNode* fnGraphScr(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) {
    jdedGraphScr();
    return znNil();
}
ZnLspNode* fnNothing(ZnLspArgument&, ZnLspEnv&, ZnLspErrorObjectNode&) { return znNil(); }

// (REDRAW [ename [mode]]): the entity, or the whole drawing without one.
ZnLspNode* fnRedraw(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() == 0) {
        jdedRedraw(nullptr, 0);
        return znNil();
    }
    ZnLspEntityWords ent;
    if (!znArgEntity(args, 0, ent, err, MSG_DETAIL_SS_LENTITYP)) return nullptr;
    long long mode = 0;
    if (args.ArgCount() > 1) {
        const ZnLspNode* m = args.getArgEx(1);
        if (!m->IsInteger() || !m->isFixNump(mode, nullptr)) return znFailType(err, MSG_DETAIL_FIXNUMP, m);
    }
    jdedRedraw(ent, mode < INT_MIN || mode > INT_MAX ? INT_MAX : static_cast<int>(mode));
    return znNil();
}

// (VPORTS): ((number lower-left upper-right) ...), the current one first.
ZnLspNode* fnVports(ZnLspArgument&, ZnLspEnv& env, ZnLspErrorObjectNode&) {
    resbuf* chain = nullptr;
    if (jdedVports(&chain) != JdNormal) return znNil();
    ZnLspChain owned(chain);
    return znRbToList(chain, &env);
}

int clampInt(long long v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// (GRDRAW from to colour [highlight])
ZnLspNode* fnGrDraw(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    double from[3], to[3];
    int dim = 0;
    long long colour = 0, highlight = 0;
    if (!znArgPoint(args, 0, from, dim, err) || !znArgPoint(args, 1, to, dim, err) || !znArgInt(args, 2, colour, err))
        return nullptr;
    if (args.ArgCount() > 3 && !znArgInt(args, 3, highlight, err)) return nullptr;
    jdedGrDraw(from, to, clampInt(colour), clampInt(highlight));
    return znNil();
}

// A GRVECS transformation: four rows of four numbers.
bool readMatrix(const ZnLspNode* n, double (&m)[4][4], ZnLspErrorObjectNode& err) {
    const ZnLspListNode* rows = n->IsList() ? static_cast<const ZnLspListNode*>(n) : nullptr;
    bool good = rows && rows->length() == 4 && !rows->isDotted();
    for (size_t r = 0; good && r < 4; ++r) {
        const ZnLspNode* row = rows->item(r);
        const ZnLspListNode* cells = row->IsList() ? static_cast<const ZnLspListNode*>(row) : nullptr;
        good = cells && cells->length() == 4 && !cells->isDotted();
        for (size_t c = 0; good && c < 4; ++c) good = cells->item(c)->isNumberp(m[r][c], nullptr);
    }
    if (!good) znFailType(err, MSG_DETAIL_MATRIX, n);
    return good;
}

// (GRVECS vectors [matrix]): colours and point pairs, sent as one chain.
ZnLspNode* fnGrVecs(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspNode* arg = args.getArgEx(0);
    const ZnLspListNode* list = nullptr;
    if (!arg->IsLspFalse()) {
        if (!arg->IsList()) return znFailType(err, TE_CONSP, arg);
        list = static_cast<const ZnLspListNode*>(arg);
    }
    double matrix[4][4];
    const bool haveMatrix = znGiven(args, 1);
    if (haveMatrix && !readMatrix(args.getArgEx(1), matrix, err)) return nullptr;

    resbuf head{};
    resbuf* tail = &head;
    ZnLspChain owned;
    size_t points = 0;
    const size_t n = list ? list->length() : 0;
    const bool dotted = list && list->isDotted();
    for (size_t i = 0; i < (dotted ? n - 2 : n); ++i) {
        const ZnLspNode* item = list->item(i);
        resbuf* rb = nullptr;
        long long colour;
        double pt[3];
        int dim = 0;
        if (item->IsInteger() && item->isFixNump(colour, nullptr)) {
            rb = jdutNewRb(JdRtShort);
            rb->resval.rint = static_cast<short>(colour < SHRT_MIN ? SHRT_MIN : colour > SHRT_MAX ? SHRT_MAX : colour);
        } else if (item->isPointp(pt, dim, nullptr)) {
            rb = jdutNewRb(JdRtPoint3d);
            for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = pt[k];
            ++points;
        } else {
            return znFailType(err, TE_POINT, item);
        }
        tail->rbnext = rb;
        tail = rb;
        if (!owned) owned.reset(head.rbnext);
    }
    if (dotted) return znFail(err, MSG_GRVECS_BAD_TAIL, znPrinted(list->lastItem()));
    if (points % 2) return znFail(err, MSG_GRVECS_ODD_POINTS);
    jdedGrVecs(owned.get(), haveMatrix ? matrix : nullptr);
    return znNil();
}

// (GRTEXT [box text [highlight]]): the text when the host shows it.
ZnLspNode* fnGrText(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    if (args.ArgCount() == 0) {
        jdedGrText(-3, nullptr, 0);
        return znNil();
    }
    if (args.ArgCount() == 1) return znFail(err, ERR_TOO_FEW_ARGS);
    long long box = 0, highlight = 0;
    JdString text;
    if (!znArgInt(args, 0, box, err) || !znArgWString(args, 1, text, err)) return nullptr;
    if (args.ArgCount() > 2 && !znArgInt(args, 2, highlight, err)) return nullptr;
    if (jdedGrText(clampInt(box), text.kwszPtr(), clampInt(highlight)) != JdNormal || box < -2) return znNil();
    return args.getArgEx(1)->AddRef();
}

// (MENUCMD request): the pending input the request left, else nil.
ZnLspNode* fnMenuCmd(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString request;
    if (!znArgWString(args, 0, request, err)) return nullptr;
    if (jdedMenuCmd(request.kwszPtr()) != JdNormal) return znNil();
    wchar_t buffer[kInputLength];
    if (jdedGetInput(buffer, kInputLength) != JdNormal) return znNil();
    return znStr(JdString(buffer));
}

// (MENUGROUP name): the name when the group is loaded, else nil.
ZnLspNode* fnMenuGroup(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString name;
    if (!znArgWString(args, 0, name, err)) return nullptr;
    wchar_t buffer[kInputLength];
    if (jdedIsMenuGroupLoaded(name.kwszPtr(), buffer, kInputLength) != JdNormal) return znNil();
    return znStr(JdString(buffer));
}

// (TEXTBOX entity-list): ((x1 y1 z1) (x2 y2 z2)) relative to the insertion point.
ZnLspNode* fnTextBox(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    const ZnLspNode* arg = args.getArgEx(0);
    if (arg->IsLspFalse()) return znFail(err, ERR_EMPTY_ENTGET);
    ZnLspChain chain(znEntListToRb(arg, err));
    if (!chain) return err.IsOk() ? znFail(err, ERR_EMPTY_ENTGET) : nullptr;
    double ll[3], ur[3];
    if (jdedTextBox(chain.get(), ll, ur) != JdNormal) return znNil();
    ZnLspNodePtrArray* corners = ZnLspNodePtrArray::alloc_me();
    corners->AddNode(ZnLspNode::create3DPointNode(ll));
    corners->AddNode(ZnLspNode::create3DPointNode(ur));
    return ZnLspNode::createListNode(corners);
}

}  // namespace

extern const ZnLspBuiltinDef g_znDisplayFunctions[] = {
    ZN_BUILTIN("PROMPT", fnPrompt, 1, 1),
    ZN_BUILTIN("ALERT", fnAlert, 1, 1),
    ZN_BUILTIN("TEXTSCR", fnTextScr, 0, 0),
    ZN_BUILTIN("TEXTPAGE", fnNothing, 0, 0),
    ZN_BUILTIN("GRAPHSCR", fnGraphScr, 0, 0),
    ZN_BUILTIN("REDRAW", fnRedraw, 0, 2),
    ZN_BUILTIN("VPORTS", fnVports, 0, 0),
    ZN_BUILTIN("GRDRAW", fnGrDraw, 3, 4),
    ZN_BUILTIN("GRVECS", fnGrVecs, 1, 2),
    ZN_BUILTIN("GRTEXT", fnGrText, 0, 3),
    ZN_BUILTIN("GRCLEAR", fnNothing, 0, 0),
    ZN_BUILTIN("MENUCMD", fnMenuCmd, 1, 1),
    ZN_BUILTIN("MENUGROUP", fnMenuGroup, 1, 1),
    ZN_BUILTIN("TEXTBOX", fnTextBox, 1, 1),
    ZN_BUILTIN_END,
};
