#pragma once

#include <corvane_core/containers/Array.h>
#include <corvane_core/text/String.h>

#include <cstdint>

namespace Corvane
{

class NamedVariantSet;

/**
    A tagged value: null, boolean, 32-bit integer, double, string, object of named values or array of variants.
    It is the in-memory form of every JSON document and the type of every metadata value.

    A variant owns its string, object or array and copies deeply (string texts are shared, being immutable). The
    value accessors do not look at the tag: test the type first; only numericValue() converts.

    The all-zero byte pattern is the null variant, and a variant survives being moved byte-wise, so variants
    live in the dynamic arrays.
*/
class Variant
{
public:
    enum Type : std::int32_t
    {
        nullType = 0,
        booleanType = 1,
        integerType = 2,
        doubleType = 3,
        stringType = 4,
        objectType = 5,
        arrayType = 6
    };

    Variant() noexcept { payload.word = 0; }
    Variant (bool value) noexcept;
    Variant (int value) noexcept;
    Variant (double value) noexcept;
    Variant (char const* text);
    Variant (String const& text);
    Variant (NamedVariantSet const& object);
    explicit Variant (Array<Variant> const& array);

    /** A variant of that type with an empty value: false, 0, 0.0, a null string, an empty set or array. */
    explicit Variant (Type type);

    Variant (Variant const& other);
    Variant (Variant&& other) noexcept;
    ~Variant();

    /** Releases the owned string, set or array; the tag stays until a new value is set. */
    void deleteData() noexcept;

    Variant& operator= (Variant const& other);
    Variant& operator= (Variant&& other) noexcept;
    Variant& operator= (bool value);
    Variant& operator= (int value);
    Variant& operator= (double value);
    Variant& operator= (String text);
    Variant& operator= (char const* text);
    Variant& operator= (NamedVariantSet const& object);
    Variant& operator= (Array<Variant> const& array);

    /** Exchanges type and value with another variant (no copying). */
    void swapWith (Variant& other) noexcept;

    Type getType() const noexcept { return type; }
    bool isNull() const noexcept { return type == nullType; }
    bool isBoolean() const noexcept { return type == booleanType; }
    bool isInteger() const noexcept { return type == integerType; }
    bool isDouble() const noexcept { return type == doubleType; }
    bool isString() const noexcept { return type == stringType; }
    bool isObject() const noexcept { return type == objectType; }
    bool isArray() const noexcept { return type == arrayType; }
    bool isNumeric() const noexcept { return type == integerType || type == doubleType; }

    bool boolValue() const noexcept { return payload.boolean; }
    explicit operator bool() const noexcept { return payload.boolean; }
    int intValue() const noexcept { return payload.integer; }
    double doubleValue() const noexcept { return payload.floating; }
    String const& stringValue() const noexcept { return *payload.string; }
    String& stringValue() noexcept { return *payload.string; }
    NamedVariantSet const& objectValue() const noexcept { return *payload.object; }
    NamedVariantSet& objectValue() noexcept { return *payload.object; }
    Array<Variant> const& arrayValue() const noexcept { return *payload.array; }
    Array<Variant>& arrayValue() noexcept { return *payload.array; }

    operator String() const { return *payload.string; }
    operator NamedVariantSet() const;

    /** An integer or double converted to T; 0 for every other type. */
    template <typename T>
    T numericValue() const noexcept
    {
        if (type == integerType)
            return static_cast<T> (payload.integer);
        if (type == doubleType)
            return static_cast<T> (payload.floating);
        return T (0);
    }

    /**
        Equality: same type and equal values. A null variant, a null string and an array holding a null element
        equal nothing (not even themselves); doubles compare as doubles (NaN never, 0.0 == -0.0); objects compare
        member by member in order.
    */
    bool operator== (Variant const& other) const;
    bool operator!= (Variant const& other) const { return !operator== (other); }

    static const Variant null;

private:
    Type type = nullType;
    union Payload
    {
        bool boolean;
        int integer;
        double floating;
        String* string;
        NamedVariantSet* object;
        Array<Variant>* array;
        std::uint64_t word;
    } payload;

    void copyFrom (Variant const& other);
    /** Frees what a string, object or array held and takes scalarType, unless it already is the type. */
    void becomeScalar (Type scalarType) noexcept;
};

} // namespace Corvane
