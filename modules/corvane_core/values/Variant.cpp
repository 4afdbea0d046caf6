/*
 * Implements a tagged union whose tag decides whether the payload word is a plain number or an
 * owning pointer. Copies go through copyFrom(), which allocates a new string, set or array, while
 * moves and swaps only exchange the tag and the word. Assignments finish the new value before they
 * free the old one, because the source may be part of the old tree. Sets and arrays hold variants
 * themselves, so copying, freeing and comparing recurse through the whole tree.
 */
#include <corvane_core/values/NamedVariantSet.h>
#include <corvane_core/values/Variant.h>

#include <utility>

namespace Corvane
{

// Process-wide constant, made before any ordinary static object of the program.
__attribute__ ((init_priority (101))) const Variant Variant::null;

Variant::Variant (bool value) noexcept
    : type (booleanType)
{
    // The bool fills only part of the union; clearing the word first gives the remaining bytes a
    // defined value, since copies and swaps carry the whole word.
    payload.word = 0;
    payload.boolean = value;
}

Variant::Variant (int value) noexcept
    : type (integerType)
{
    payload.word = 0;
    payload.integer = value;
}

Variant::Variant (double value) noexcept
    : type (doubleType)
{
    payload.floating = value;
}

Variant::Variant (char const* text)
    : type (stringType)
{
    payload.string = new String (text);
}

Variant::Variant (String const& text)
    : type (stringType)
{
    payload.string = new String (text);
}

Variant::Variant (NamedVariantSet const& object)
    : type (objectType)
{
    payload.object = new NamedVariantSet (object);
}

Variant::Variant (Array<Variant> const& array)
    : type (arrayType)
{
    payload.array = new Array<Variant> (array);
}

// The switch allocates for the three owning types, so their accessors have something to refer to;
// for the others the zero word already reads as false, 0 or 0.0.
Variant::Variant (Type t)
    : type (t)
{
    payload.word = 0;
    switch (t)
    {
        case stringType:
            payload.string = new String();
            break;
        case objectType:
            payload.object = new NamedVariantSet();
            break;
        case arrayType:
            payload.array = new Array<Variant> (16);
            break;
        default:
            break;
    }
}

Variant::Variant (Variant const& other)
    : type (other.type)
{
    payload.word = 0;
    copyFrom (other);
}

Variant::Variant (Variant&& other) noexcept
    : type (other.type)
{
    payload.word = other.payload.word;
    // The pointer now belongs to this variant; resetting the source to null keeps its destructor
    // from freeing it a second time.
    other.type = nullType;
    other.payload.word = 0;
}

Variant::~Variant()
{
    deleteData();
}

// Overwrites the payload without freeing it, so it may only be used on a variant that owns nothing
// yet, as in the copy constructor.
void Variant::copyFrom (Variant const& other)
{
    type = other.type;
    switch (other.type)
    {
        case stringType:
            payload.string = new String (*other.payload.string);
            break;
        case objectType:
            payload.object = new NamedVariantSet (*other.payload.object);
            break;
        case arrayType:
            payload.array = new Array<Variant> (*other.payload.array);
            break;
        default:
            payload.word = other.payload.word;
            break;
    }
}

void Variant::deleteData() noexcept
{
    switch (type)
    {
        case stringType:
            delete payload.string;
            break;
        case objectType:
            delete payload.object;
            break;
        case arrayType:
            delete payload.array;
            break;
        default:
            break;
    }
    // With the word cleared, a second call, such as the one from the destructor, deletes a null
    // pointer, which does nothing.
    payload.word = 0;
}

void Variant::swapWith (Variant& other) noexcept
{
    std::swap (type, other.type);
    std::swap (payload.word, other.payload.word);
}

Variant& Variant::operator= (Variant const& other)
{
    if (this != &other)
    {
        // Copy first: the source may live inside this variant's own tree.
        Variant copy (other);
        // The old value moves into the local copy and is freed when that goes out of scope.
        swapWith (copy);
    }
    return *this;
}

Variant& Variant::operator= (Variant&& other) noexcept
{
    if (this != &other)
    {
        // Taking the source out first allows it to be a descendant of this variant: it is already
        // detached when the old tree is freed with taken.
        Variant taken (std::move (other));
        swapWith (taken);
    }
    return *this;
}

void Variant::becomeScalar (Type scalarType) noexcept
{
    // An equal type means a scalar is being replaced by a scalar, as callers pass only boolean,
    // integer or double, so there is nothing to free.
    if (type != scalarType)
    {
        deleteData();
        type = scalarType;
    }
}

Variant& Variant::operator= (bool value)
{
    becomeScalar (booleanType);
    payload.word = 0;
    payload.boolean = value;
    return *this;
}

Variant& Variant::operator= (int value)
{
    becomeScalar (integerType);
    payload.word = 0;
    payload.integer = value;
    return *this;
}

Variant& Variant::operator= (double value)
{
    becomeScalar (doubleType);
    payload.floating = value;
    return *this;
}

Variant& Variant::operator= (String text)
{
    if (type == stringType)
    {
        *payload.string = std::move (text);
        return *this;
    }
    // The allocation comes before deleteData(), so if it throws, the variant still has its old
    // value.
    auto* fresh = new String (std::move (text));
    deleteData();
    type = stringType;
    payload.string = fresh;
    return *this;
}

Variant& Variant::operator= (char const* text)
{
    return operator= (String (text));
}

Variant& Variant::operator= (NamedVariantSet const& object)
{
    if (type == objectType)
    {
        if (payload.object != &object)
        {
            // The argument may sit deeper in this variant's own tree, so it is copied before the
            // old members go. Swapping the arrays keeps the set object at its address, and the old
            // members are freed with copy.
            NamedVariantSet copy (object);
            payload.object->getProperties().swapWith (copy.getProperties());
        }
        return *this;
    }
    // When this variant is an array and object belongs to one of its elements, freeing first would
    // destroy the source before it was copied.
    auto* fresh = new NamedVariantSet (object);
    deleteData();
    type = objectType;
    payload.object = fresh;
    return *this;
}

Variant& Variant::operator= (Array<Variant> const& array)
{
    if (type == arrayType)
    {
        if (payload.array != &array)
        {
            Array<Variant> copy (array);
            *payload.array = copy;
        }
        return *this;
    }
    // Copied before the old value is freed, since the array may belong to a member of the object
    // held here.
    auto* fresh = new Array<Variant> (array);
    deleteData();
    type = arrayType;
    payload.array = fresh;
    return *this;
}

Variant::operator NamedVariantSet() const
{
    return *payload.object;
}

bool Variant::operator== (Variant const& other) const
{
    // Checking one side for null is enough, as the types are equal by then.
    if (type != other.type || other.type == nullType)
        return false;
    switch (type)
    {
        case booleanType:
            return payload.boolean == other.payload.boolean;
        case integerType:
            return payload.integer == other.payload.integer;
        case doubleType:
            return payload.floating == other.payload.floating;
        case stringType:
            return payload.string->equals (*other.payload.string);
        case objectType:
        {
            // A set compared with itself is equal even if it holds a null value, which the member
            // loop would reject.
            if (payload.object == other.payload.object)
                return true;
            auto const& a = payload.object->getProperties();
            auto const& b = other.payload.object->getProperties();
            if (a.size() != b.size())
                return false;
            // Members are compared by position, so a:1, b:2 differs from b:2, a:1.
            for (int i = 0; i < a.size(); ++i)
                if (!(a[i] == b[i]))
                    return false;
            return true;
        }
        case arrayType:
        {
            auto const& a = *payload.array;
            auto const& b = *other.payload.array;
            if (a.size() != b.size())
                return false;
            // There is no shortcut for the same array here: one null element makes an array
            // unequal to itself.
            for (int i = 0; i < a.size(); ++i)
                if (!(a[i] == b[i]))
                    return false;
            return true;
        }
        default:
            return false;
    }
}

} // namespace Corvane
