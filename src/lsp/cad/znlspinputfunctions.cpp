// User-input built-ins: INITGET and the GET functions, the entity picks
// (ENTSEL, NENTSEL, NENTSELP), GRREAD, TABLET and XSTRCASE. Each reads its
// arguments, hands the pending INITGET control to the host, makes one host
// request and maps the host's answer with the one status mapping: a value,
// a typed keyword (as a string), nil for Enter or a refusal, the cancel
// error for Esc.
#include <string>

#include "jdedinput.h"
#include "jdedit.h"
#include "jdeduserinput.h"
#include "znlspbuiltin.h"
#include "znlspvaluechain.h"

namespace {

// The buffer that receives a keyword typed at a request.
constexpr int kKeywordLength = 260;
// ERRNO after Enter at an entity pick.
constexpr int kErrnoNullResponse = 52;

using Chain = ZnLspChain;

// The typed keyword the host holds for a JdKeyword answer, as a string.
ZnLspNode* typedKeyword() {
    wchar_t buffer[kKeywordLength];
    if (jdedGetInput(buffer, kKeywordLength) != JdNormal) return znNil();
    return znStr(JdString(buffer));
}

// The common status mapping; `value` makes the result of a normal answer.
template <class Value>
ZnLspNode* answer(int status, ZnLspErrorObjectNode& err, Value&& value) {
    switch (status) {
    case JdNormal: return value();
    case JdKeyword: return typedKeyword();
    case JdCancel: return znFail(err, ERR_QUIT_CANCEL);
    default: return znNil();
    }
}

// A prompt and a base point given in either order (nil stands for
// neither). An argument of the kind already read is a type error of the
// other kind.
struct PromptAndBase {
    JdString prompt;
    bool hasPrompt = false;
    double base[3] = {0, 0, 0};
    bool hasBase = false;

    const wchar_t* promptText() const { return hasPrompt ? prompt.c_str() : nullptr; }
    const double* basePoint() const { return hasBase ? base : nullptr; }
};

bool readPromptAndBase(const ZnLspArgument& args, PromptAndBase& out, ZnLspErrorObjectNode& err) {
    for (size_t i = 0; i < args.ArgCount(); ++i) {
        const ZnLspNode* n = args.getArgEx(i);
        if (n->IsLspFalse()) continue;
        if (n->IsString() && !out.hasPrompt) {
            if (!n->isStringp(out.prompt, &err)) return false;
            out.hasPrompt = true;
            continue;
        }
        if (out.hasBase) return znFailType(err, TE_STRINGP, n), false;
        int dim = 0;
        if (!n->isPointp(out.base, dim, &err)) return false;
        out.hasBase = true;
    }
    return true;
}

// An optional prompt argument.
bool readPrompt(const ZnLspArgument& args, size_t i, JdString& prompt, bool& has, ZnLspErrorObjectNode& err) {
    has = znGiven(args, i);
    return !has || znArgWString(args, i, prompt, err);
}

ZnLspNode* pointNode(const double p[3]) { return ZnLspNode::create3DPointNode(p); }

// A list of nodes, each reference taken over.
ZnLspNode* listOf(std::initializer_list<ZnLspNode*> items) {
    ZnLspNodePtrArray* array = ZnLspNodePtrArray::alloc_me();
    for (ZnLspNode* n : items) array->AddNode(n);
    return ZnLspNode::createListNode(array);
}

// (INITGET [bits] [keywords]), in either order.
ZnLspNode* fnInitGet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long long bits = 0;
    JdString keywords;
    bool haveBits = false, haveKeywords = false;
    for (size_t i = 0; i < args.ArgCount(); ++i) {
        const ZnLspNode* n = args.getArgEx(i);
        if (n->IsString() && !haveKeywords) {
            if (!n->isStringp(keywords, &err)) return nullptr;
            haveKeywords = true;
        } else if (!haveBits && !n->IsString()) {
            if (!n->isFixNump(bits, &err)) return nullptr;
            haveBits = true;
        } else {
            return znFailType(err, haveKeywords ? TE_FIXNUMP : TE_STRINGP, n);
        }
    }
    env.setInitGetInfo(static_cast<int>(bits), keywords);
    return znNil();
}

// (GETINT [prompt]).
ZnLspNode* fnGetInt(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString prompt;
    bool has = false;
    if (!readPrompt(args, 0, prompt, has, err)) return nullptr;
    env.innerInitGet();
    int value = 0;
    const int status = jdedGetInt(has ? prompt.c_str() : nullptr, &value);
    return answer(status, err, [&] { return ZnLspNode::createShortNode(static_cast<short>(value)); });
}

// (GETREAL [prompt]).
ZnLspNode* fnGetReal(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString prompt;
    bool has = false;
    if (!readPrompt(args, 0, prompt, has, err)) return nullptr;
    env.innerInitGet();
    double value = 0;
    const int status = jdedGetReal(has ? prompt.c_str() : nullptr, &value);
    return answer(status, err, [&] { return znReal(value); });
}

// (GETSTRING [allow-blanks] [prompt]): a lone string is the prompt.
ZnLspNode* fnGetString(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    int cronly = 0;
    JdString prompt;
    bool has = false;
    if (args.ArgCount() == 2) {
        cronly = args.getArgEx(0)->IsLspFalse() ? 0 : 1;
        if (!readPrompt(args, 1, prompt, has, err)) return nullptr;
    } else if (args.ArgCount() == 1) {
        if (args.getArgEx(0)->IsString()) {
            if (!readPrompt(args, 0, prompt, has, err)) return nullptr;
        } else {
            cronly = args.getArgEx(0)->IsLspFalse() ? 0 : 1;
        }
    }
    env.innerInitGet();
    wchar_t* text = nullptr;
    const int status = jdedGetFullStringEx(cronly, has ? prompt.c_str() : nullptr, &text);
    ZnLspNode* result = answer(status, err, [&] { return znStr(JdString(text)); });
    jdutDelBuffer(text);
    return result;
}

// (GETKWORD [prompt]).
ZnLspNode* fnGetKword(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString prompt;
    bool has = false;
    if (!readPrompt(args, 0, prompt, has, err)) return nullptr;
    env.innerInitGet();
    const int status = jdedGetKword(has ? prompt.c_str() : nullptr);
    // A keyword is the only value this request has.
    return answer(status, err, [] { return typedKeyword(); });
}

// (GETPOINT [base] [prompt]), in either order.
ZnLspNode* fnGetPoint(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    PromptAndBase pb;
    if (!readPromptAndBase(args, pb, err)) return nullptr;
    env.innerInitGet();
    double p[3] = {0, 0, 0};
    const int status = jdedGetPoint(pb.basePoint(), pb.promptText(), p);
    return answer(status, err, [&] { return pointNode(p); });
}

// (GETCORNER base [prompt]): the base point is required.
ZnLspNode* fnGetCorner(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    PromptAndBase pb;
    if (!readPromptAndBase(args, pb, err)) return nullptr;
    if (!pb.hasBase) return znFail(err, ERR_NEED_BASE_POINT);
    env.innerInitGet();
    double p[3] = {0, 0, 0};
    const int status = jdedGetCorner(pb.basePoint(), pb.promptText(), p);
    return answer(status, err, [&] { return pointNode(p); });
}

// GETDIST, GETANGLE and GETORIENT: ([base] [prompt]) to a real.
template <int (*Request)(const double*, const wchar_t*, double*)>
ZnLspNode* fnGetMeasure(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    PromptAndBase pb;
    if (!readPromptAndBase(args, pb, err)) return nullptr;
    env.innerInitGet();
    double value = 0;
    const int status = Request(pb.basePoint(), pb.promptText(), &value);
    return answer(status, err, [&] { return znReal(value); });
}

// (GETFILED title default extension flags).
ZnLspNode* fnGetFileD(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString title, def, ext;
    long long flags = 0;
    if (!znArgWString(args, 0, title, err) || !znArgWString(args, 1, def, err) || !znArgWString(args, 2, ext, err) ||
        !znArgInt(args, 3, flags, err))
        return nullptr;
    env.innerInitGet();
    resbuf* raw = nullptr;
    const int status = jdedGetFileD(title.c_str(), def.str().empty() ? nullptr : def.c_str(), ext.c_str(),
                                    static_cast<int>(flags), &raw);
    Chain chain(raw);
    // A file name or nil: Esc, like closing the file dialog, is no error.
    if (status != JdNormal || !chain || chain->restype != JdRtString || !chain->resval.rstring) return znNil();
    return znStr(JdString(chain->resval.rstring));
}

// ENTSEL's and the nested picks' answer for a status other than a pick:
// after Enter (ERRNO 52) the pending empty input is consumed.
ZnLspNode* pickRefused(int status, ZnLspErrorObjectNode& err) {
    if (status == JdError) {
        resbuf rb{};
        if (jdedGetVar(L"ERRNO", &rb) == JdNormal && rb.restype == JdRtShort && rb.resval.rint == kErrnoNullResponse) {
            wchar_t buffer[kKeywordLength];
            jdedGetInput(buffer, kKeywordLength);
        }
        return znNil();
    }
    return answer(status, err, [] { return znNil(); });
}

// (ENTSEL [prompt]) to (entity point).
ZnLspNode* fnEntSel(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString prompt;
    bool has = false;
    if (!readPrompt(args, 0, prompt, has, err)) return nullptr;
    env.innerInitGet();
    jds_name name = {0, 0};
    double p[3] = {0, 0, 0};
    const int status = jdedEntSel(has ? prompt.c_str() : nullptr, name, p);
    if (status != JdNormal) return pickRefused(status, err);
    return listOf({ZnLspNode::createEntityNameNode(name), pointNode(p)});
}

// The answer of a nested pick: (entity point), or with a container chain
// (entity point transform containers).
ZnLspNode* nestedAnswer(const jds_name name, const double p[3], const double xform[4][3], resbuf* raw) {
    Chain containers(raw);
    if (!containers) return listOf({ZnLspNode::createEntityNameNode(name), pointNode(p)});
    ZnLspNodePtrArray* rows = ZnLspNodePtrArray::alloc_me();
    for (int k = 0; k < 4; ++k) rows->AddNode(pointNode(xform[k]));
    ZnLspNodePtrArray* refs = ZnLspNodePtrArray::alloc_me();
    for (const resbuf* rb = containers.get(); rb; rb = rb->rbnext)
        if (rb->restype == JdRtEntName) refs->AddNode(ZnLspNode::createEntityNameNode(rb->resval.rlname));
    return listOf({ZnLspNode::createEntityNameNode(name), pointNode(p), ZnLspNode::createListNode(rows),
                   ZnLspNode::createListNode(refs)});
}

// (NENTSEL [prompt]).
ZnLspNode* fnNEntSel(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    JdString prompt;
    bool has = false;
    if (!readPrompt(args, 0, prompt, has, err)) return nullptr;
    env.innerInitGet();
    jds_name name = {0, 0};
    double p[3] = {0, 0, 0}, xform[4][3] = {};
    resbuf* containers = nullptr;
    const int status = jdedNEntSel(has ? prompt.c_str() : nullptr, name, p, xform, &containers);
    if (status != JdNormal) return pickRefused(status, err);
    return nestedAnswer(name, p, xform, containers);
}

// (NENTSELP [prompt] [point]): with a point nothing is asked.
ZnLspNode* fnNEntSelP(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    PromptAndBase pb;
    if (!readPromptAndBase(args, pb, err)) return nullptr;
    env.innerInitGet();
    jds_name name = {0, 0};
    double p[3] = {pb.base[0], pb.base[1], pb.base[2]}, xform[4][3] = {};
    resbuf* containers = nullptr;
    const int status = jdedNEntSelP(pb.promptText(), name, p, pb.hasBase ? 1 : 0, xform, &containers);
    if (status != JdNormal) return pickRefused(status, err);
    return nestedAnswer(name, p, xform, containers);
}

// (GRREAD [track [all-keys [cursor-type]]]) to (type value) or (type).
ZnLspNode* fnGrRead(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long long allKeys = 0, cursor = 0;
    const bool track = znGiven(args, 0);
    if (!znOptInt(args, 1, allKeys, err) || !znOptInt(args, 2, cursor, err)) return nullptr;
    env.innerInitGet();
    const int flags = (track ? 1 : 0) | static_cast<int>((allKeys & 0xFF) << 8) | static_cast<int>((cursor & 0xFF) << 16);
    int type = 0;
    resbuf record{};
    const int status = jdedGrRead(flags, &type, &record);
    return answer(status, err, [&]() -> ZnLspNode* {
        ZnLspNode* kind = znInt(type);
        switch (record.restype) {
        case JdRtShort: return listOf({kind, znInt(record.resval.rint)});
        case JdRtLong: return listOf({kind, znInt(record.resval.rlong)});
        case JdRtPoint3d: return listOf({kind, pointNode(record.resval.rpoint)});
        default: return listOf({kind});
        }
    });
}

// (TABLET 0) reads the calibration; (TABLET 1 row1 row2 row3 [direction])
// sets it. A non-point row is a type error naming its position (counted
// from 1, the code being the first argument).
ZnLspNode* fnTablet(ZnLspArgument& args, ZnLspEnv& env, ZnLspErrorObjectNode& err) {
    long long code = 0;
    if (!znArgInt(args, 0, code, err)) return nullptr;
    Chain request(jdutNewRb(JdRtShort));
    if (!request) return znNil();
    request->resval.rint = static_cast<short>(code);
    if (code == 1) {
        if (args.ArgCount() < 4) return znFail(err, ERR_TOO_FEW_ARGS);
        if (args.ArgCount() > 5) return znFail(err, ERR_TOO_MANY_ARGS);
        resbuf* tail = request.get();
        for (size_t i = 1; i < args.ArgCount(); ++i) {
            double p[3] = {0, 0, 0};
            int dim = 0;
            if (!args.getArgEx(i)->isPointp(p, dim, nullptr))
                return znFail(err, ERR_BAD_ARG_TYPE, std::to_string(i + 1));
            resbuf* rb = jdutNewRb(JdRtPoint3d);
            if (!rb) return znNil();
            for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = p[k];
            tail->rbnext = rb;
            tail = rb;
        }
    } else if (args.ArgCount() > 1) {
        return znFail(err, ERR_TOO_MANY_ARGS);
    }
    resbuf* raw = nullptr;
    const int status = jdedTablet(request.get(), &raw);
    Chain reply(raw);
    if (status != JdNormal || !reply) return znNil();
    return znRbToList(reply.get(), &env);
}

// (XSTRCASE string).
ZnLspNode* fnXStrCase(ZnLspArgument& args, ZnLspEnv&, ZnLspErrorObjectNode& err) {
    JdString text;
    if (!znArgWString(args, 0, text, err)) return nullptr;
    wchar_t* upper = nullptr;
    if (jddbXStrCase(text.c_str(), &upper) != JdNormal) return znNil();
    ZnLspNode* result = znStr(JdString(upper));
    jdutDelBuffer(upper);
    return result;
}

}  // namespace

extern const ZnLspBuiltinDef g_znInputFunctions[] = {
    ZN_BUILTIN("INITGET", fnInitGet, 0, 2),
    ZN_BUILTIN("GETINT", fnGetInt, 0, 1),
    ZN_BUILTIN("GETREAL", fnGetReal, 0, 1),
    ZN_BUILTIN("GETSTRING", fnGetString, 0, 2),
    ZN_BUILTIN("GETKWORD", fnGetKword, 0, 1),
    ZN_BUILTIN("GETPOINT", fnGetPoint, 0, 2),
    ZN_BUILTIN("GETCORNER", fnGetCorner, 0, 2),
    ZN_BUILTIN("GETDIST", (fnGetMeasure<jdedGetDist>), 0, 2),
    ZN_BUILTIN("GETANGLE", (fnGetMeasure<jdedGetAngle>), 0, 2),
    ZN_BUILTIN("GETORIENT", (fnGetMeasure<jdedGetOrient>), 0, 2),
    ZN_BUILTIN("GETFILED", fnGetFileD, 4, 4),
    ZN_BUILTIN("ENTSEL", fnEntSel, 0, 1),
    ZN_BUILTIN("NENTSEL", fnNEntSel, 0, 1),
    ZN_BUILTIN("NENTSELP", fnNEntSelP, 0, 2),
    ZN_BUILTIN("GRREAD", fnGrRead, 0, 3),
    ZN_BUILTIN("TABLET", fnTablet, 1, 5),
    ZN_BUILTIN("XSTRCASE", fnXStrCase, 1, 1),
    ZN_BUILTIN_END,
};
