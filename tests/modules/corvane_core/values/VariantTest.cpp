/*
 * Fixes the behaviour of Variant, NamedVariantSet and Result that callers can observe: equality,
 * type queries, payload ownership, name lookup and the shared constants. makeObject() and
 * makeArray() turn literal lists into payloads, which the tests wrap in Variants, nest, copy and
 * assign. Several checks compare addresses, because whether a payload object is kept or replaced
 * is part of what is tested. One rule runs through the tests: null is not equal to null, neither
 * for variants nor for strings and names.
 */
#include <corvane_core/values/NamedVariantSet.h>
#include <corvane_core/values/Result.h>
#include <corvane_core/values/Variant.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using Corvane::Array;
using Corvane::NamedVariantSet;
using Corvane::String;
using Corvane::Variant;

namespace
{
// Members are set in list order, and that order matters later because objects compare by position.
// A name listed twice would keep its first place and take the last value.
NamedVariantSet makeObject (std::initializer_list<std::pair<char const*, Variant>> members)
{
    NamedVariantSet set;
    for (auto const& m : members)
        set.set (String (m.first), m.second);
    return set;
}

Array<Variant> makeArray (std::initializer_list<Variant> elements)
{
    Array<Variant> a;
    for (auto const& e : elements)
        a.add (e);
    return a;
}
} // namespace

TEST (VariantTest, EqualityQuirks)
{
    struct Case
    {
        char const* name;
        Variant a;
        Variant b;
        bool equal;
    };
    // A null makes a pair unequal at whatever depth it sits: bare, as a null string, or inside an
    // array. Type comes before value, so 1 and 1.0 differ, while 0.0 and -0.0 are equal as in
    // plain double comparison. {a, b} and {b, a} differ although they hold the same pairs.
    const Case cases[] = {
        {"two nulls", Variant(), Variant(), false},
        {"int and double", Variant (1), Variant (1.0), false},
        {"ints", Variant (1), Variant (1), true},
        {"bools", Variant (true), Variant (true), true},
        {"bool differs", Variant (true), Variant (false), false},
        {"nan", Variant (std::nan ("")), Variant (std::nan ("")), false},
        {"signed zeros", Variant (0.0), Variant (-0.0), true},
        {"strings", Variant ("abc"), Variant (String ("abc")), true},
        {"null strings", Variant (Variant::stringType), Variant (Variant::stringType), false},
        {"member order", Variant (makeObject ({{"a", 1}, {"b", 2}})), Variant (makeObject ({{"b", 2}, {"a", 1}})),
         false},
        {"same members", Variant (makeObject ({{"a", 1}, {"b", 2}})), Variant (makeObject ({{"a", 1}, {"b", 2}})),
         true},
        {"empty arrays", Variant (Variant::arrayType), Variant (makeArray ({})), true},
        {"arrays holding null", Variant (makeArray ({Variant()})), Variant (makeArray ({Variant()})), false},
        {"nested arrays", Variant (makeArray ({1, "x", 2.5})), Variant (makeArray ({1, "x", 2.5})), true},
        {"array lengths", Variant (makeArray ({1})), Variant (makeArray ({1, 1})), false},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ (c.a == c.b, c.equal) << c.name;
        // Checked separately so that != stays the exact negation of ==, also for NaN and null.
        EXPECT_EQ (c.a != c.b, !c.equal) << c.name;
    }

    Variant nullString (Variant::stringType);
    EXPECT_TRUE (nullString.isString());
    EXPECT_TRUE (nullString.stringValue().isNull());
    // The same object stands on both sides: a shortcut that compares addresses first would return
    // true here and break the null rule.
    EXPECT_FALSE (nullString == nullString);
    Variant nullElement (makeArray ({Variant()}));
    EXPECT_FALSE (nullElement == nullElement);
    Variant object (makeObject ({{"a", 1}}));
    EXPECT_TRUE (object == object);
}

TEST (VariantTest, TypesAndValues)
{
    EXPECT_EQ (Variant().getType(), Variant::nullType);
    EXPECT_EQ (Variant (true).getType(), Variant::booleanType);
    EXPECT_EQ (Variant (3).getType(), Variant::integerType);
    EXPECT_EQ (Variant (2.5).getType(), Variant::doubleType);
    EXPECT_EQ (Variant ("s").getType(), Variant::stringType);
    EXPECT_TRUE (Variant (3).isNumeric());
    EXPECT_TRUE (Variant (2.5).isNumeric());
    EXPECT_FALSE (Variant ("3").isNumeric());

    EXPECT_EQ (Variant (3).numericValue<double>(), 3.0);
    EXPECT_EQ (Variant (2.5).numericValue<double>(), 2.5);
    EXPECT_EQ (Variant (2.5).numericValue<float>(), 2.5f);
    // Only integers and doubles convert: true gives 0.0 and not 1.0, and the text "3" is not
    // parsed.
    EXPECT_EQ (Variant (true).numericValue<double>(), 0.0);
    EXPECT_EQ (Variant ("3").numericValue<double>(), 0.0);

    // A Variant built from a type alone holds a usable default payload, so the accessors below
    // work without a prior assignment.
    Variant empties[] = {Variant (Variant::booleanType), Variant (Variant::integerType), Variant (Variant::doubleType),
                         Variant (Variant::objectType), Variant (Variant::arrayType)};
    EXPECT_FALSE (empties[0].boolValue());
    EXPECT_EQ (empties[1].intValue(), 0);
    EXPECT_EQ (empties[2].doubleValue(), 0.0);
    EXPECT_EQ (empties[3].objectValue().size(), 0);
    EXPECT_EQ (empties[4].arrayValue().size(), 0);
    // An array made from its type alone already has room for 16 elements while its size is 0.
    EXPECT_EQ (empties[4].arrayValue().getCapacity(), 16);

    // The all-zero pattern is the null variant (arrays rely on it).
    alignas (Variant) unsigned char zeros[sizeof (Variant)] = {};
    EXPECT_TRUE (reinterpret_cast<Variant const*> (zeros)->isNull());

    String text = Variant ("abc");
    EXPECT_STREQ (text.getCharPointer(), "abc");
}

TEST (VariantTest, AssignmentsKeepOrReplaceThePayload)
{
    Variant v (1);
    v = 2.5;
    EXPECT_TRUE (v.isDouble());
    v = "text";
    EXPECT_TRUE (v.isString());
    // Remembers the address of the payload, since equal text alone could not show whether the
    // string object was reused.
    String const* owned = &v.stringValue();
    v = String ("other");
    EXPECT_EQ (&v.stringValue(), owned); // a string variant keeps its string object
    EXPECT_STREQ (v.stringValue().getCharPointer(), "other");
    v = true;
    EXPECT_TRUE (v.isBoolean() && v.boolValue());

    NamedVariantSet set = makeObject ({{"a", 1}, {"b", "x"}});
    v = set;
    ASSERT_TRUE (v.isObject());
    NamedVariantSet const* ownedSet = &v.objectValue();
    v = makeObject ({{"c", 3}});
    EXPECT_EQ (&v.objectValue(), ownedSet);
    EXPECT_EQ (v.objectValue().size(), 1);
    // The source is a reference to v's own set. Clearing the target before copying would lose
    // member "c" and leave a size of 0.
    v = v.objectValue(); // the very same set: nothing happens
    EXPECT_EQ (v.objectValue().size(), 1);
    // Self-assignment of the whole variant, which must also leave "c" in place.
    Variant& alias = v;
    v = alias;
    EXPECT_EQ (v.objectValue().getNameAt (0).toStdString(), "c");

    // A copy is deep: changing the copy leaves the original alone.
    Variant original (makeObject ({{"list", Variant (makeArray ({1, 2}))}}));
    Variant copy (original);
    // Replaces a two-element list by a one-element list in the copy. The original still reports 2,
    // so the nested array was copied too and not shared.
    copy.objectValue().set (String ("list"), Variant (makeArray ({3})));
    EXPECT_EQ (original.objectValue().get (String ("list")).arrayValue().size(), 2);

    // Assigning a value held inside the same variant copies it before releasing the old payload.
    Variant nested (makeObject ({{"inner", Variant (makeObject ({{"x", 7}}))}}));
    nested = nested.objectValue().get (String ("inner"));
    ASSERT_TRUE (nested.isObject());
    EXPECT_EQ (nested.objectValue().get (String ("x")).intValue(), 7);
    Variant list (makeArray ({Variant (makeArray ({1, 2, 3}))}));
    // The same hazard with arrays: the source lives inside the outer array that is being replaced.
    // The outer array has one element and the inner one three, so a size of 3 shows that the inner
    // one arrived.
    list = list.arrayValue()[0].arrayValue();
    EXPECT_EQ (list.arrayValue().size(), 3);
}

TEST (NamedVariantSetTest, OrderAndLookups)
{
    NamedVariantSet set;
    set.set (String ("a"), 1);
    set.set (String ("b"), 2);
    // Setting "a" again replaces its value in place: the size stays 2 and "a" keeps index 0, now
    // with 3.
    set.set (String ("a"), 3);
    ASSERT_EQ (set.size(), 2);
    EXPECT_EQ (set.getNameAt (0).toStdString(), "a");
    EXPECT_EQ (set.getVariantAt (0).intValue(), 3);
    EXPECT_EQ (set.getNameAt (1).toStdString(), "b");
    EXPECT_TRUE (set.get (String ("missing")).isNull());
    // A miss returns a reference to the shared null constant, so its address can be compared.
    EXPECT_EQ (&set.get (String ("missing")), &Variant::null);
    EXPECT_FALSE (set.contains (String()));
    EXPECT_FALSE (set.contains (String ("A")));
    set.set (String(), 5);
    set.set (String(), 6);
    EXPECT_EQ (set.size(), 4); // a null name never matches, so it is appended every time
    // Two entries with a null name now exist, holding 5 and 6, yet neither can be reached by name.
    EXPECT_TRUE (set.get (String()).isNull());

    Corvane::NamedVariant named (String ("n"), Variant (1));
    EXPECT_TRUE (named == Corvane::NamedVariant (String ("n"), Variant (1)));
    // Equal values do not help here: two null names do not match, so the pairs differ.
    EXPECT_FALSE (Corvane::NamedVariant (String(), Variant (1)) == Corvane::NamedVariant (String(), Variant (1)));
}

namespace
{
// Ordinary static objects of the program may already copy the library's constants.
const String emptyAtStartUp = String::empty;
// Copied during static initialisation, whose order across source files the language leaves open.
// If the library's constant were not ready by then, the copy would hold unset data, which the test
// below would show in its message.
const Corvane::Result okAtStartUp = Corvane::Result::OK;
const Variant nullAtStartUp = Variant::null;
} // namespace

TEST (ResultTest, ConstantsAndCopies)
{
    EXPECT_TRUE (Corvane::Result::OK.isOK());
    EXPECT_EQ (Corvane::Result::OK.getCode(), 0);
    EXPECT_STREQ (Corvane::Result::OK.getMessage().getCharPointer(), "OK");
    Corvane::Result failure (false, String ("No such file or directory"), 0);
    Corvane::Result copy = failure;
    EXPECT_FALSE (copy.isOK());
    EXPECT_STREQ (copy.getMessage().getCharPointer(), "No such file or directory");
    // Assignment must replace the failure flag as well as the message.
    copy = Corvane::Result::OK;
    EXPECT_TRUE (copy.isOK());
    EXPECT_TRUE (Variant::null.isNull());
    EXPECT_TRUE (String::null.isNull());
    // Empty and null are separate states: String::empty has no text but is not null.
    EXPECT_TRUE (String::empty.isEmpty() && !String::empty.isNull());
    EXPECT_FALSE (emptyAtStartUp.isNull());
    EXPECT_STREQ (okAtStartUp.getMessage().getCharPointer(), "OK");
    EXPECT_TRUE (nullAtStartUp.isNull());
}
