// The object model's LISP side: the functions the module registers on the
// ActiveX board through the plug-in API, and what they share — reading
// object and name arguments, turning LISP values into the model's values
// and back, and reporting errors with the catalogue's codes.
//
// Values cross in two styles. The VLA functions (vla-get-X, vla-X,
// vlax-get-property, vlax-invoke-method) answer as programs of the object
// model expect: booleans as :vlax-true / :vlax-false, points and lists of
// coordinates as variants holding safe arrays of reals, several objects as
// a variant holding a safe array of objects. The list-style functions
// (vlax-get, vlax-put, vlax-invoke) answer plain LISP: numbers for
// booleans (-1 / 0), lists for points and arrays. Arguments are taken in
// either form by the list-style functions; the VLA functions refuse a plain
// list where a variant is wanted (0x1104), as programs are used to.
#pragma once

#include <string>
#include <vector>

#include "jdaxmodel.h"
#include "znlspplugin.h"

namespace axl {

// The engine's plug-in API, set when the module starts.
extern ZnLspPluginApi* api;
// The owner of every registration (the module's application id).
extern const void* owner;

std::string utf8(const std::wstring& s);
std::wstring wide(const std::string& s);

// Sets the call's error from a model status and answers an empty handle.
ZnLspValue fail(ZnLspCall& c, const JdAxStatus& s);
ZnLspValue failCode(ZnLspCall& c, int code, const std::wstring& detail = L"");

// Argument i as a live object of the model: a released value fails with
// 0x110A, a value of another kind with the VLA-OBJECT type error, an erased
// object (when `alive` is asked for) with the server error.
JdAxObject* objectArg(ZnLspCall& c, size_t i, bool alive = true);
// The object id of argument `i`, given as an entity name or an object of the
// model; anything else fails with type error `typeError`.
bool objectIdArg(ZnLspCall& c, size_t i, int typeError, JdDbObjectId& id);
// A property or method name: a symbol or a string.
bool nameArg(ZnLspCall& c, size_t i, std::wstring& out);

// A LISP value as a value of the model (false, error 0x1104 set, when it
// has none); `lists`: plain lists pass as points or arrays.
bool toAx(ZnLspCall& c, const ZnLspValue& v, JdAxValue& out, bool lists);
// A model value as LISP (`lists`: the list style, see the note above).
ZnLspValue fromAx(ZnLspCall& c, const JdAxValue& v, bool lists);
// An object value (nil for an empty reference).
ZnLspValue objectValue(const JdAxRef& o);
// A variant holding a one-dimensional safe array of reals.
ZnLspValue realsVariant(const std::vector<double>& reals);
// Sets a variable of the caller's namespace (the symbol given as a value).
bool setSymbol(ZnLspCall& c, const ZnLspValue& sym, const ZnLspValue& value);

// The document holding a drawing object (null when its drawing is closed).
JdApDocument* documentOf(JdDbDatabase* db);

// Each file's registrations (name, handler, min, max args).
struct Entry {
    const char* name;
    ZnLspPluginFn fn;
    int min, max;
};
const std::vector<Entry>& variantFunctions();
const std::vector<Entry>& objectFunctions();
const std::vector<Entry>& curveFunctions();
const std::vector<Entry>& ldataFunctions();
// The special form vlax-for and the named vla-get-X / vla-put-X / vla-X
// functions are registered by objectsmodule.cpp.
ZnLspValue vlaxFor(ZnLspCall& c);
ZnLspValue namedGet(ZnLspCall& c);
ZnLspValue namedPut(ZnLspCall& c);
ZnLspValue namedInvoke(ZnLspCall& c);
// The constants of variant types and of the model's enumerations.
struct Constant {
    const char* name;
    int value;
};
const std::vector<Constant>& constants();

}  // namespace axl
