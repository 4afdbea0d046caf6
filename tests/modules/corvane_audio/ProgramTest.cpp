/*
 * Exercises a single preset: what it writes to JSON, what it takes from JSON and how far a failed
 * read gets, and how values, defaults, the modified state and the read-only lock affect each
 * other. Input for fromJSON is either another program's output or an object put together by
 * PresetJSON, parameterList and entry. Reading matches parameters and metadata by name against
 * those already registered, so a program has to be set up before it reads. A successful read turns
 * the values it took into defaults and clears the modified state.
 */
#include <corvane_audio/programs/Program.h>

#include <corvane_core/values/NamedVariantSet.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Corvane::Array;
using Corvane::NamedVariantSet;
using Corvane::Program;
using Corvane::String;
using Corvane::Variant;

namespace
{
/** A four-parameter program "Crunch" with two metadata records, the way an application builds one. */
Program makeProgram()
{
    // The four defaults differ and are exact in binary, so a mix-up of parameters shows and
    // comparisons between float and double hold. Registering also makes each default the current
    // value and leaves the program unmodified.
    Program p ("Crunch", 4, "Amp");
    // The bounds are 0 and 1; a stored value outside them is held at the nearer one when read.
    const Corvane::Range<float> unit { 0.0f, 1.0f, Corvane::ScaleType::linear, 0.0f, 0.0f, true, true };
    p.registerParameter (0, "Gain", 0.25f, unit);
    p.registerParameter (1, "Bass", 0.5f, unit);
    p.registerParameter (2, "Treble", 0.75f, unit);
    p.registerParameter (3, "Hidden", 0.125f, unit);
    p.registerMetadata ("IRPath", Variant ("cab.wav"));
    p.registerMetadata ("Routing", Variant ("Mono"));
    return p;
}

std::vector<std::string> memberNames (const NamedVariantSet& object)
{
    std::vector<std::string> names;
    for (int i = 0; i < object.size(); ++i)
        names.push_back (object.getNameAt (i).toStdString());
    return names;
}

Variant toJSON (const Program& p)
{
    Variant out (Variant::objectType);
    p.toJSON (out);
    return out;
}

/** A JSON preset built member by member. */
struct PresetJSON
{
    NamedVariantSet object;
    // Returns the object itself for chaining. On a temporary the reference lasts until the end of
    // the full expression, so the chain has to be copied or turned into a Variant within it, as
    // the callers below do.
    PresetJSON& with (const char* name, const Variant& value)
    {
        object.set (name, value);
        return *this;
    }
    Variant variant() const { return Variant (object); }
};

Variant parameterList (std::initializer_list<Variant> entries)
{
    Array<Variant> list;
    for (const auto& e : entries)
        list.insertLast (e);
    return Variant (list);
}

// Makes the one-member object { name : value }, the form in which each parameter is stored.
Variant entry (const char* name, const Variant& value)
{
    NamedVariantSet e;
    e.set (name, value);
    return Variant (e);
}
} // namespace

TEST (Program, JSONMembersInOrder)
{
    auto p = makeProgram();
    // Hiding the last parameter leaves the positions of the others as they are: the array has 3
    // entries for 4 parameters, and Treble is still entry 2.
    p.setParameterFlags (3, Program::Flags::notSaved);
    p.setBankReference ("Factory", 2020);

    const auto json = toJSON (p);
    ASSERT_TRUE (json.isObject());
    const auto& object = json.objectValue();
    EXPECT_EQ (memberNames (object),
               (std::vector<std::string> { "Model", "Name", "Attributes", "Parameters", "Metadata" }));
    EXPECT_EQ (object.get ("Model"), Variant ("Amp"));
    EXPECT_EQ (memberNames (object.get ("Attributes").objectValue()),
               (std::vector<std::string> { "Read Only", "Copyable", "Bank", "Version" }));
    EXPECT_EQ (object.get ("Attributes").objectValue().get ("Version"), Variant (2020));

    // The not-saved parameter is left out; values are doubles.
    const auto& parameters = object.get ("Parameters").arrayValue();
    ASSERT_EQ (parameters.size(), 3);
    EXPECT_EQ (parameters[0].objectValue().getNameAt (0), String ("Gain"));
    EXPECT_EQ (parameters[0].objectValue().getVariantAt (0), Variant (0.25));
    EXPECT_EQ (parameters[2].objectValue().getNameAt (0), String ("Treble"));

    EXPECT_EQ (object.get ("Metadata").objectValue().size(), 2);
}

TEST (Program, NullModelAndMetadataMembers)
{
    // An empty model is written as a null member, whereas "Metadata" is left out altogether when
    // nothing is registered.
    Program bare ("Bare", 1, String());
    const auto json = toJSON (bare);
    EXPECT_TRUE (json.objectValue().get ("Model").isNull());
    EXPECT_TRUE (json.objectValue().contains ("Model"));
    EXPECT_FALSE (json.objectValue().contains ("Metadata"));

    // Metadata that is registered but hidden gives a present, empty object; the member is dropped
    // only when there are no records.
    bare.registerMetadata ("Secret", Variant (1));
    bare.setMetadataFlags ("Secret", Program::Flags::notSaved);
    const auto withHidden = toJSON (bare);
    ASSERT_TRUE (withHidden.objectValue().get ("Metadata").isObject());
    EXPECT_EQ (withHidden.objectValue().get ("Metadata").objectValue().size(), 0);

    // Reading null "Model" back keeps the reader's model.
    auto reader = makeProgram();
    ASSERT_TRUE (reader.fromJSON (json, nullptr).isOK());
    EXPECT_EQ (reader.getModel(), String ("Amp"));
}

TEST (Program, RoundTripMakesStoredValuesTheDefaults)
{
    auto p = makeProgram();
    p.setParameterValue (0, 0.9f);
    p.setMetadataValue ("IRPath", Variant ("other.wav"));
    // The flag is set on the writer alone, so Hidden is missing from the JSON although the reader
    // would accept it.
    p.setParameterFlags (3, Program::Flags::notSaved);
    const auto json = toJSON (p);

    auto q = makeProgram();
    // Makes the reader modified before it reads. The read clears that state even though this 0.6
    // still differs from its default of 0.125.
    q.setParameterValue (3, 0.6f);
    ASSERT_TRUE (q.fromJSON (json, nullptr).isOK());
    EXPECT_FALSE (q.isModified());
    EXPECT_EQ (q.getName(), String ("Crunch"));
    EXPECT_EQ (q.getParameterValue (0), 0.9f);
    EXPECT_EQ (q.getParameterDefaultValue (0), 0.9f);
    EXPECT_EQ (q.getMetadataValue ("IRPath"), Variant ("other.wav"));
    EXPECT_EQ (q.getMetadata ("IRPath").defaultValue, Variant ("other.wav"));
    // The parameter that was not saved keeps the reader's value and default.
    EXPECT_EQ (q.getParameterValue (3), 0.6f);
    EXPECT_EQ (q.getParameterDefaultValue (3), 0.125f);

    // The reset has to return to the 0.9 that was read, not to the 0.25 given at registration.
    q.setParameterValue (0, 0.1f);
    q.resetParametersToDefaultValue (false);
    EXPECT_EQ (q.getParameterValue (0), 0.9f);
}

TEST (Program, ReadingRules)
{
    struct Case
    {
        const char* label;
        PresetJSON json;
        const char* message; // null: success
    };

    // Apart from Gain, each entry is unusable in its own way: a string value, no member, not an
    // object, an unregistered name. Such entries are skipped and the read still succeeds.
    const auto goodParameters = parameterList ({ entry ("Gain", Variant (1)), entry ("Bass", Variant ("loud")),
                                                 Variant (NamedVariantSet()), Variant (3),
                                                 entry ("Unknown", Variant (0.3)) });
    // If the second member counted, Gain would become 0.0 instead of staying at 0.25.
    NamedVariantSet twoMembers;
    twoMembers.set ("Treble", Variant (0.5));
    twoMembers.set ("Gain", Variant (0.0));

    NamedVariantSet attributes;
    attributes.set ("Read Only", Variant ("true"));
    attributes.set ("Bank", Variant ("User"));

    std::vector<Case> cases;
    cases.push_back ({ "root", PresetJSON(), nullptr });
    // The model is valid here to show that the name is checked before the model is taken.
    cases.push_back ({ "name number", PresetJSON().with ("Name", Variant (5)).with ("Model", Variant ("X")),
                       "Program Name not valid." });
    // Together with the next case this fixes the order of a read: check the name, take model and
    // attributes, check and apply the parameters, then check the metadata. What was applied before
    // a failure stays, so a failed read can leave the program partly changed.
    cases.push_back ({ "parameters object",
                       PresetJSON()
                           .with ("Name", Variant ("N"))
                           .with ("Model", Variant ("Taken"))
                           .with ("Attributes", Variant (attributes))
                           .with ("Parameters", Variant (NamedVariantSet())),
                       "Parameters array not valid." });
    cases.push_back ({ "metadata array",
                       PresetJSON()
                           .with ("Name", Variant ("N"))
                           .with ("Parameters", parameterList ({ entry ("Gain", Variant (0.5)) }))
                           .with ("Metadata", parameterList ({})),
                       "Metadata object not valid." });
    cases.push_back ({ "good",
                       PresetJSON()
                           .with ("Name", Variant ("Read"))
                           .with ("Attributes", Variant (attributes))
                           .with ("Parameters", goodParameters),
                       "OK" });
    cases.push_back ({ "two members",
                       PresetJSON()
                           .with ("Name", Variant ("Two"))
                           .with ("Parameters", parameterList ({ Variant (twoMembers) })),
                       "OK" });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto p = makeProgram();
        // Marks the program modified and moves Bass off its default of 0.5, so it shows whether a
        // read clears the state and whether the skipped string leaves 0.6 alone.
        p.setParameterValue (1, 0.6f);
        // The label "root" swaps in an array, and its null message selects the root error below.
        const Variant json = std::string (c.label) == "root" ? Variant (parameterList ({})) : c.json.variant();
        const auto r = p.fromJSON (json, nullptr);
        const std::string expected = c.message != nullptr ? c.message : "JSON root is not an Object.";
        EXPECT_EQ (r.getMessage().toStdString(), expected);
        EXPECT_EQ (r.isOK(), expected == "OK");
        // The code is 0 for success and failure alike, so the message and isOK have to tell them
        // apart.
        EXPECT_EQ (r.getCode(), 0);

        const std::string label = c.label;
        if (label == "name number")
        {
            EXPECT_EQ (p.getModel(), String ("Amp")); // nothing changed
        }
        if (label == "parameters object")
        {
            EXPECT_EQ (p.getModel(), String ("Taken")); // model and attributes were taken
            EXPECT_FALSE (p.isReadOnly());
            EXPECT_EQ (p.getBankName(), String ("User"));
            EXPECT_EQ (p.getName(), String ("Crunch")); // the name was not
        }
        if (label == "metadata array")
        {
            EXPECT_EQ (p.getParameterValue (0), 0.5f); // parameters stay applied
            EXPECT_TRUE (p.isModified());              // and modified is untouched
        }
        if (label == "good")
        {
            EXPECT_EQ (p.getName(), String ("Read"));
            EXPECT_EQ (p.getParameterValue (0), 1.0f);    // the integer 1
            EXPECT_EQ (p.getParameterValue (1), 0.6f);    // a string value is skipped
            EXPECT_FALSE (p.isReadOnly());                // "true" as a string is not a boolean
            EXPECT_TRUE (p.isCopyable());                 // missing "Copyable"
            EXPECT_EQ (p.getBankVersion(), 0);            // missing "Version"
            EXPECT_EQ (p.getParameterIndex ("Unknown"), -1);
            EXPECT_FALSE (p.isModified());
        }
        if (label == "two members")
        {
            EXPECT_EQ (p.getParameterValue (2), 0.5f);  // the first member counts
            EXPECT_EQ (p.getParameterValue (0), 0.25f); // the second does not
        }
    }
}

TEST (Program, UnknownNamesReachTheHandlerAndAreNeverAdded)
{
    struct Handler : Program::BackwardCompatibilityHandler
    {
        // Mutable because the callbacks are const but have to record their calls.
        mutable std::vector<std::string> seen;
        void onParameterNotFound (Program&, const Program::Parameter& p) const override
        {
            // The float is widened and printed with six decimals, so 0.5 gives "p Drive=0.500000".
            seen.push_back ("p " + p.name.toStdString() + "=" + String (static_cast<double> (p.value), "%f").toStdString());
        }
        void onMetadataNotFound (Program&, const Program::Metadata& m) const override
        {
            seen.push_back ("m " + m.name.toStdString());
        }
    } handler;

    NamedVariantSet metadata;
    // "Legacy" is unknown and "Routing" is registered, so just the first may reach the handler,
    // and only after the unknown parameter, since parameters are read before metadata.
    metadata.set ("Legacy", Variant (1));
    metadata.set ("Routing", Variant ("Stereo"));
    const auto json = PresetJSON()
                          .with ("Name", Variant ("Old"))
                          .with ("Parameters", parameterList ({ entry ("Drive", Variant (0.5)) }))
                          .with ("Metadata", Variant (metadata))
                          .variant();

    auto p = makeProgram();
    ASSERT_TRUE (p.fromJSON (json, &handler).isOK());
    EXPECT_EQ (handler.seen, (std::vector<std::string> { "p Drive=0.500000", "m Legacy" }));
    EXPECT_FALSE (p.containsMetadata ("Legacy"));
    EXPECT_EQ (p.getMetadataValue ("Routing"), Variant ("Stereo"));

    auto q = makeProgram();
    // Without a handler the unknown names are dropped and the read still succeeds.
    ASSERT_TRUE (q.fromJSON (json, nullptr).isOK());
    EXPECT_FALSE (q.containsMetadata ("Legacy"));
}

TEST (Program, NonFiniteValuesAreRefusedAtTheBoundary)
{
    // The setters refuse a non-finite value by returning false and leave the value, the default
    // and the modified state alone, whereas reading a number that is too large holds it at the
    // edge.
    auto p = makeProgram();
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        EXPECT_FALSE (p.setParameterValue (0, bad));
        EXPECT_FALSE (p.setParameterDefaultValue (0, bad));
    }
    EXPECT_EQ (p.getParameterValue (0), 0.25f);
    EXPECT_EQ (p.getParameterDefaultValue (0), 0.25f);
    EXPECT_FALSE (p.isModified());

    // A stored number beyond the float range never becomes an infinity: it is held at the range's edge, as any
    // other stored value outside it.
    const auto json = PresetJSON()
                          .with ("Name", Variant ("Huge"))
                          .with ("Parameters", parameterList ({ entry ("Gain", Variant (1.0e300)),
                                                                entry ("Bass", Variant (0.125)) }))
                          .variant();
    // Bass follows the huge number in the list and shows that the read goes on with the next
    // entry.
    ASSERT_TRUE (p.fromJSON (json, nullptr).isOK());
    EXPECT_EQ (p.getParameterValue (0), 1.0f);
    EXPECT_EQ (p.getParameterValue (1), 0.125f);
}

TEST (Program, ModifiedTrackingAndReadOnlyRules)
{
    auto p = makeProgram();
    p.setParameterValue (0, 0.25f); // the current value
    EXPECT_FALSE (p.isModified());
    p.setParameterValue ("Gain", 0.3f);
    EXPECT_TRUE (p.isModified());

    // A copy takes the current values but starts unmodified, even from a modified source.
    Program copy (p);
    EXPECT_FALSE (copy.isModified());
    EXPECT_EQ (copy.getParameterValue (0), 0.3f);

    // The lock covers the name and the defaults but not the current value.
    p.setReadOnly (true);
    p.setName ("Renamed");
    EXPECT_EQ (p.getName(), String ("Crunch"));
    EXPECT_FALSE (p.setParameterDefaultValue (0, 0.7f));
    EXPECT_EQ (p.getParameterDefaultValue (0), 0.25f);
    EXPECT_TRUE (p.setParameterValue (0, 0.8f)); // read-only programs take value changes
    p.setCurrentParametersAsDefaultValue();      // nothing on a read-only program
    EXPECT_EQ (p.getParameterDefaultValue (0), 0.25f);
    EXPECT_TRUE (p.isModified());

    // Two null metadata values count as unequal: storing null over null marks the program.
    Program q ("Q", 1, "M");
    q.registerMetadata ("Empty", Variant());
    q.setMetadataValue ("Empty", Variant());
    EXPECT_TRUE (q.isModified());
}

TEST (Program, BuildFromPrototype)
{
    auto prototype = makeProgram();
    // The current 0.6 differs from the registered default of 0.25, which shows that the new preset
    // takes the prototype's current values as its defaults.
    prototype.setParameterValue (0, 0.6f);
    prototype.setMetadataValue ("Routing", Variant ("Stereo"));
    // All three flags are set to the opposite of what the new preset must have, so an inherited
    // one would be noticed.
    prototype.setReadOnly (true);
    prototype.setCopyable (false);
    prototype.setTemporary (true);

    const auto p = Program::buildFromPrototypeForBank ("Fresh", prototype, "User", 7);
    EXPECT_EQ (p.getName(), String ("Fresh"));
    EXPECT_FALSE (p.isReadOnly());
    EXPECT_TRUE (p.isCopyable());
    EXPECT_FALSE (p.isTemporary());
    EXPECT_FALSE (p.isModified());
    EXPECT_EQ (p.getParameterDefaultValue (0), 0.6f);
    EXPECT_EQ (p.getMetadata ("Routing").defaultValue, Variant ("Stereo"));
    EXPECT_EQ (p.getBankName(), String ("User"));
    EXPECT_EQ (p.getBankVersion(), 7);
}

TEST (Program, CopySettingsByNameAndKey)
{
    auto target = makeProgram();
    Program source ("S", 2, "Other");
    const Corvane::Range<float> unit { 0.0f, 1.0f, Corvane::ScaleType::linear, 0.0f, 0.0f, true, true };
    // Treble is index 0 here and index 2 in the target, so a copy by position would land in Gain
    // instead.
    source.registerParameter (0, "Treble", 0.1f, unit);
    source.registerParameter (1, "Presence", 0.2f, unit);
    source.registerMetadata ("Routing", Variant ("Stereo"));
    source.registerMetadata ("Extra", Variant (1));

    // Only names known to both sides are copied: "Presence" and "Extra" are not created in the
    // target. Its name stays, and the changed values count as a modification.
    target.copySettingsFrom (source);
    EXPECT_EQ (target.getParameterValue (2), 0.1f);
    EXPECT_EQ (target.getParameterIndex ("Presence"), -1);
    EXPECT_EQ (target.getMetadataValue ("Routing"), Variant ("Stereo"));
    EXPECT_FALSE (target.containsMetadata ("Extra"));
    EXPECT_EQ (target.getName(), String ("Crunch"));
    EXPECT_TRUE (target.isModified());
}
