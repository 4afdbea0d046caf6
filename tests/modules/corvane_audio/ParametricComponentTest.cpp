/*
 * Exercises a component that holds a fixed number of indexed parameters with normalised values,
 * plus metadata records found by key. The tests follow a value from registration through the
 * setters, range conversion, reset and copying. Parameter slots are created by the constructor and
 * registration only fills them in, whereas metadata entries come into being when registered.
 * Failed setters report false instead of throwing, and a subclass that logs setter calls shows
 * which operations pass through the virtual functions.
 */
#include <corvane_audio/parameters/ParametricComponent.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Corvane::ParametricComponent;
using Corvane::Range;
using Corvane::ScaleType;
using Corvane::String;
using Corvane::Variant;
using Descriptor = ParametricComponent::Parameter::Descriptor;

namespace
{
/** Records every value that reaches the virtual setters. */
class Recorder : public ParametricComponent
{
public:
    using ParametricComponent::ParametricComponent;
    std::vector<std::string> calls;

    bool setParameterValue (int index, float value) override
    {
        // The call is logged before the base class judges it, so a refused index would be recorded
        // too.
        calls.push_back ("p" + std::to_string (index));
        return ParametricComponent::setParameterValue (index, value);
    }
    using ParametricComponent::setParameterValue;

    bool setMetadataValue (const String& key, const Variant& value) override
    {
        calls.push_back ("m " + key.toStdString());
        return ParametricComponent::setMetadataValue (key, value);
    }
};

// Linear over a span of 40, so a normalised n stands for -20 + 40 * n: 0.25 is -10, 0.5 is 0 and
// 0.75 is 10.
const Range<float> gainRange { -20.0f, 20.0f, ScaleType::linear, 0.0f, 0.0f, true, true };
} // namespace

TEST (ParametricComponent, ConstructionNamesAndDefaults)
{
    ParametricComponent c (3, 0.25f);
    ASSERT_EQ (c.getNumParameters(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Generated names count from zero, so three parameters end at "Parameter 2".
        EXPECT_EQ (c.getParameterName (i), String ("Parameter ") + String (std::to_string (i)));
        EXPECT_EQ (c.getParameterValue (i), 0.25f);
        EXPECT_EQ (c.getParameterDefaultValue (i), 0.25f);
        const auto& d = c.getParameterDescriptor (i);
        EXPECT_EQ (d.range.minimum, 0.0f);
        EXPECT_EQ (d.range.maximum, 1.0f);
        EXPECT_EQ (d.kind, 1);
        EXPECT_EQ (d.decimals, 2);
        EXPECT_EQ (d.flags, 0u);
        EXPECT_EQ (d.externalName, c.getParameterName (i));
        EXPECT_EQ (d.versionHint, 1);
    }
    EXPECT_EQ (c.getMetadata().size(), 0);
    // A zero or negative count gives an empty component, not an error.
    EXPECT_EQ (ParametricComponent (0, 0.5f).getNumParameters(), 0);
    EXPECT_EQ (ParametricComponent (-3, 0.5f).getNumParameters(), 0);
}

TEST (ParametricComponent, RegistrationKeepsIndicesAndCount)
{
    ParametricComponent c (3, 0.25f);
    // Index 3 is one past the last slot. Registration never grows the component, so the name is
    // not stored anywhere.
    c.registerParameter (3, "Beyond", 0.1f, gainRange);
    EXPECT_EQ (c.getNumParameters(), 3);
    EXPECT_EQ (c.getParameterIndex ("Beyond"), -1);

    // Registering sets the current value and the default together. With no external name given,
    // the parameter name serves as one.
    c.registerParameter (0, "Gain", 0.75f, gainRange, "", true, 3);
    EXPECT_EQ (c.getNumParameters(), 3);
    EXPECT_EQ (c.getParameterName (0), String ("Gain"));
    EXPECT_EQ (c.getParameterValue (0), 0.75f);
    EXPECT_EQ (c.getParameterDefaultValue (0), 0.75f);
    EXPECT_EQ (c.getParameterExternalName (0), String ("Gain"));
    EXPECT_TRUE (c.getParameterDescriptor (0).meta);
    EXPECT_EQ (c.getParameterDescriptor (0).versionHint, 3);
    EXPECT_EQ (c.getParameterName (1), String ("Parameter 1"));

    c.registerParameter (1, "Level", 0.5f, Descriptor::Builder::continuous (0, 100, ScaleType::linear, "%", 1),
                         "Output Level");
    EXPECT_EQ (c.getParameterExternalName (1), String ("Output Level"));
    EXPECT_EQ (c.getParameterDescriptor (1).unit, String ("%"));

    // Names compare exactly.
    EXPECT_EQ (c.getParameterIndex ("gain"), -1);
    EXPECT_EQ (c.getParameterIndex ("Gain"), 0);
}

TEST (ParametricComponent, OutOfRangeIndexChangesNothingAndSaysSo)
{
    ParametricComponent c (2, 0.5f);
    for (int index : { -1, 2, 1000 })
    {
        EXPECT_FALSE (c.setParameterValue (index, 0.1f));
        EXPECT_FALSE (c.setParameterDefaultValue (index, 0.1f));
        EXPECT_FALSE (c.setParameterValueInRange (index, 0.1f));
        EXPECT_FALSE (c.setParameterFlags (index, 4));
        EXPECT_FALSE (c.setParameterRange (index, gainRange));
        // Reading a bad index gives 0, which is also a legal value, so callers cannot detect the
        // failure from it.
        EXPECT_EQ (c.getParameterValue (index), 0.0f);
    }
    EXPECT_FALSE (c.setParameterValue ("Nope", 0.1f));
    EXPECT_FALSE (c.setMetadataValue ("Nope", Variant (1)));
    EXPECT_TRUE (c.getMetadataValue ("Nope").isNull());
    // Both values still being 0.5 shows that no bad index was clamped or wrapped onto a real slot.
    EXPECT_EQ (c.getParameterValue (0), 0.5f);
    EXPECT_EQ (c.getParameterValue (1), 0.5f);
}

TEST (ParametricComponent, FlagsAccumulate)
{
    ParametricComponent c (1, 0.5f);
    c.setParameterFlags (0, 2);
    // Flags are added to those already set, whether addressed by index or by name, so 2 and then 4
    // reads back as 6. Passing a smaller value does not clear anything.
    c.setParameterFlags ("Parameter 0", 4);
    EXPECT_EQ (c.getParameterFlags (0), 6u);

    c.registerMetadata ("Key", Variant (1));
    c.setMetadataFlags ("Key", 2);
    c.setMetadataFlags ("Key", 4);
    EXPECT_EQ (c.getMetadata ("Key").flags, 6u);
}

TEST (ParametricComponent, MetadataRegistrationReplacesTheWholeRecord)
{
    ParametricComponent c (1, 0.5f);
    c.registerMetadata ("Key", Variant (1));
    // The flags and the value are both moved off their initial state first, so anything left over
    // from the old record would show after the second registration.
    c.setMetadataFlags ("Key", 4);
    c.setMetadataValue ("Key", Variant (5));
    c.registerMetadata ("Key", Variant ("second"));
    const auto& m = c.getMetadata ("Key");
    EXPECT_EQ (m.value, Variant ("second"));
    EXPECT_EQ (m.defaultValue, Variant ("second"));
    EXPECT_EQ (m.flags, 0u);
    EXPECT_EQ (c.getMetadata().size(), 1);
}

TEST (ParametricComponent, ValueInRangeClipsAndReversesTheCurve)
{
    ParametricComponent c (1, 0.5f);
    c.setParameterRange (0, gainRange);
    struct Case
    {
        float x, stored;
    };
    // The stored value is (x + 20) / 40 after clipping x to the range: 10 gives 30 / 40 = 0.75,
    // while 35 is cut to 20 and gives 1.
    for (const auto k : { Case { 20.0f, 1.0f }, Case { 35.0f, 1.0f }, Case { -20.0f, 0.0f }, Case { -50.0f, 0.0f },
                          Case { 0.0f, 0.5f }, Case { 10.0f, 0.75f } })
    {
        c.setParameterValueInRange (0, k.x);
        EXPECT_FLOAT_EQ (c.getParameterValue (0), k.stored) << k.x;
    }

    // A degenerate range answers 1 at its single point: the maximum is tested first.
    c.setParameterRange (0, Range<float> { 3.0f, 3.0f, ScaleType::linear, 0.0f, 0.0f, true, true });
    // A plain (x - minimum) / (maximum - minimum) would be 0 / 0 here, so the end points have to
    // be settled before the curve is applied.
    c.setParameterValueInRange (0, 3.0f);
    EXPECT_EQ (c.getParameterValue (0), 1.0f);

    c.setParameterRange (0, gainRange);
    c.setParameterDefaultValue (0, 0.25f);
    // The default is stored normalised and converted on reading: -20 + 0.25 * 40 = -10.
    EXPECT_FLOAT_EQ (c.getParameterDefaultValueInRange (0), -10.0f);
}

TEST (ParametricComponent, BuilderCurveValuesFollowTheScaleType)
{
    struct Case
    {
        int type;
        float factor, second;
    };
    for (const auto k : { Case { 0, 0, 0 }, Case { 1, 9, 0 }, Case { 2, 9, 0 }, Case { 4, 9, 0 },
                          Case { 5, 0.5f, 0.1f }, Case { 6, 0.5f, 0.1f }, Case { 7, 0, 0 } })
    {
        // Casting from plain numbers ties the test to the numeric values of ScaleType as well as
        // to the curve constants, so renumbering the enum would fail here.
        const auto d = Descriptor::Builder::continuous (0, 100, static_cast<ScaleType> (k.type), "%", 1);
        EXPECT_EQ (d.range.curveParameter1, k.factor) << k.type;
        EXPECT_EQ (d.range.curveParameter2, k.second) << k.type;
        EXPECT_TRUE (d.range.minimumIncluded && d.range.maximumIncluded);
        EXPECT_EQ (d.decimals, 1);
        EXPECT_EQ (d.kind, 1);
    }
}

TEST (ParametricComponent, ResetToDefaultsNotifiesParametersBeforeMetadata)
{
    Recorder c (3, 0.5f);
    c.registerMetadata ("A", Variant (1));
    c.registerMetadata ("B", Variant (2));
    // The qualified calls bypass the recording overrides, so the log is still empty when the reset
    // starts.
    c.ParametricComponent::setParameterValue (1, 0.9f);
    c.ParametricComponent::setMetadataValue ("A", Variant (7));

    // Without notification the values are restored directly and neither virtual setter runs.
    c.resetParametersToDefaultValue (false);
    EXPECT_TRUE (c.calls.empty());
    EXPECT_EQ (c.getParameterValue (1), 0.5f);
    EXPECT_EQ (c.getMetadataValue ("A"), Variant (1));

    c.resetParametersToDefaultValue (true);
    // Three parameters and two metadata entries make five calls. Entries already at their default
    // are announced as well, since the silent reset above has restored them all.
    ASSERT_EQ (c.calls.size(), 5u);
    EXPECT_EQ (c.calls[0], "p0");
    EXPECT_EQ (c.calls[1], "p1");
    EXPECT_EQ (c.calls[2], "p2");
    // Only the prefix is compared, so the order of the two metadata keys is left open.
    EXPECT_EQ (c.calls[3].substr (0, 2), "m ");
    EXPECT_EQ (c.calls[4].substr (0, 2), "m ");
}

TEST (ParametricComponent, CopiesAreDeep)
{
    ParametricComponent a (2, 0.5f);
    a.registerParameter (0, "Gain", 0.3f, gainRange);
    auto descriptor = Descriptor::Builder::continuous (0, 1, ScaleType::linear, "", 0);
    // The function truncates v * 10, so 0.4 becomes "4". Calling it through the copy shows that
    // descriptors carry their callbacks along.
    descriptor.valueToText = [] (float v, int) { return String (std::to_string (static_cast<int> (v * 10))); };
    a.registerParameter (1, "Mix", 0.4f, descriptor);
    a.registerMetadata ("Key", Variant ("x"));

    ParametricComponent b (a);
    // The source is changed after copying; shared storage would let 0.9 and "y" show up in the
    // copy.
    a.setParameterValue (0, 0.9f);
    a.setMetadataValue ("Key", Variant ("y"));
    EXPECT_EQ (b.getParameterValue (0), 0.3f);
    EXPECT_EQ (b.getMetadataValue ("Key"), Variant ("x"));
    ASSERT_TRUE (static_cast<bool> (b.getParameterDescriptor (1).valueToText));
    EXPECT_EQ (b.getParameterDescriptor (1).valueToText (0.4f, 8), String ("4"));

    // The target starts with more parameters than the source, so a count of 2 proves that
    // assignment replaces the old slots instead of merging into them.
    ParametricComponent c (5, 0.1f);
    c = b;
    EXPECT_EQ (c.getNumParameters(), 2);
    EXPECT_EQ (c.getParameterName (0), String ("Gain"));
    const auto& alias = c;
    // Self-assignment must keep the contents; clearing the target before copying would empty the
    // source as well.
    c = alias;
    EXPECT_EQ (c.getNumParameters(), 2);
}
