// The values of the object model as the engine holds them: an object of the
// drawing's object model (VLA-OBJECT), a variant and a safe array. The
// engine owns the three value kinds (their printing, comparison and type
// names); a host module supplies what an object is through the interface
// below and makes and reads the values through the plug-in API.
//
// Design. An object value holds one counted reference to a ZnLspVlaObject
// the module implements; the engine calls only the operations below, so the
// engine never learns what a drawing object is. Identity is the module's:
// two values are `=`, EQ and EQUAL when sameObject says they wrap the same
// underlying object, whichever wrapper each holds. Variants are immutable
// (a type code and one value); safe arrays are shared and mutable (copies of
// the value and the variants that hold it see the same elements, as element
// writes must be seen through every holder). Costs: element access O(rank),
// fill and conversion to a list O(elements).
#pragma once

#include <cstdint>

// The variant type codes programs pass and read (the vlax-vb... constants).
enum ZnLspVariantType : uint16_t {
    ZNVT_EMPTY = 0,
    ZNVT_NULL = 1,
    ZNVT_I2 = 2,        // 16-bit integer
    ZNVT_I4 = 3,        // 32-bit integer
    ZNVT_R4 = 4,        // single real
    ZNVT_R8 = 5,        // double real
    ZNVT_CY = 6,        // currency
    ZNVT_DATE = 7,
    ZNVT_BSTR = 8,      // string
    ZNVT_DISPATCH = 9,  // object
    ZNVT_ERROR = 10,
    ZNVT_BOOL = 11,
    ZNVT_VARIANT = 12,
    ZNVT_UNKNOWN = 13,
    ZNVT_DECIMAL = 14,
    ZNVT_UI1 = 17,      // byte
    ZNVT_ARRAY = 0x2000,
};

// An object of the object model held by a VLA-OBJECT value. Counted: a
// value holds one reference; the module's objects live while referenced.
class ZnLspVlaObject {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    // The interface name shown in the printed value ("IJdDbLine").
    virtual const char* interfaceName() const = 0;
    // A number that tells objects apart in the printed value.
    virtual uint64_t printKey() const = 0;
    // Whether `other` wraps the same underlying object.
    virtual bool sameObject(const ZnLspVlaObject* other) const = 0;
    // The drawing object it stands for, as an entity name (false for the
    // application, documents and collections): such an object can own
    // reactors.
    virtual bool entityName(long out[2]) const { return false; }

protected:
    virtual ~ZnLspVlaObject() = default;
};
