/*
 * Checks a parameter that stores a normalised position and translates it to and from values and
 * texts through a list of slices. Each slice covers a span of positions and shows either a fixed
 * label or a number mapped through a range with its own curve. Going out, the position picks the
 * slice, which then makes the text; coming in, the text is read as a number or, with label
 * matching on, as a label, and turned back into a position. Copies must own separate but equal
 * slices, and a refused text must leave the caller's output as it was.
 */
#include <corvane_core/math/GenericParameter.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace Corvane;

namespace
{
const Range<float> kDb{-12.0f, 12.0f, ScaleType::linear, 0, 0, true, true};

GenericParameter<float> gain()
{
    return GenericParameter<float> ("Gain", 0.5f, kDb, "dB", "%.1f");
}

// "OFF" over normalised 0 to 0.05, then 1 to 100 ms on a skew-9 curve over the rest.
GenericParameter<float> offThenTime()
{
    // The spans meet at 0.05 without overlapping, and the label slice leaves its end out, so
    // position 0.05 itself already belongs to the time slice.
    PointersArray<ParameterRangeSlice<float>> slices;
    slices.add (new LabeledParameterRangeSlice<float> (0.0f, 0.05f, "OFF"));
    slices.add (new NumericParameterRangeSlice<float> (
        0.05f, 1.0f, Range<float>{1.0f, 100.0f, ScaleType::skewSlowStart, 9, 0, true, true}, "ms", "%.2f"));
    return GenericParameter<float> ("Time", 0.0f, slices);
}
} // namespace

TEST (GenericParameter, ValueTexts)
{
    auto p = gain();
    struct Case
    {
        float v;
        float value;
        const char *text, *full;
    };
    // The range is 24 dB wide, so 0.75 gives -12 + 0.75 * 24 = 6. The middle gives exactly zero,
    // which is written as a bare 0 and not as 0.0.
    const Case cases[] = {
        {0.75f, 6.0f, "6.0", "6.0 dB"},   {0.5f, 0.0f, "0", "0 dB"},         {0.0f, -12.0f, "-12.0", "-12.0 dB"},
        {1.0f, 12.0f, "12.0", "12.0 dB"}, {0.25f, -6.0f, "-6.0", "-6.0 dB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.v);
        EXPECT_FLOAT_EQ (p.getValueFor (c.v), c.value);
        EXPECT_EQ (p.getValueAsStringFor (c.v), String (c.text));
        EXPECT_EQ (p.getFullTextValueFor (c.v), String (c.full));
        // Once the position is stored, the getters without an argument must agree with those that
        // were just given the same position.
        p.setNormalizedValue (c.v);
        EXPECT_EQ (p.getFullTextValue(), String (c.full));
        EXPECT_EQ (p.getValueAsString(), String (c.text));
        EXPECT_FLOAT_EQ (p.getValue(), c.value);
    }

    // A value that is exactly zero shows as 0 even with two decimals; no unit leaves no trailing space.
    GenericParameter<float> plain ("Mix", 0.5f, kDb, "", "%.2f");
    EXPECT_EQ (plain.getFullTextValueFor (0.5f), String ("0"));
    EXPECT_EQ (plain.getFullTextValueFor (1.0f), String ("12.00"));
}

TEST (GenericParameter, SlicesAndLabels)
{
    auto p = offThenTime();
    EXPECT_EQ (p.getValueAsStringFor (0.0f), String ("OFF"));
    EXPECT_EQ (p.getFullTextValueFor (0.04f), String ("OFF"));
    EXPECT_EQ (p.getFullTextValueFor (0.05f), String ("1.00 ms"));
    EXPECT_EQ (p.getFullTextValueFor (1.0f), String ("100.00 ms")); // the last slice holds its end
    // Middle of the time slice: skew 9 gives 0.1 of the range.
    EXPECT_NEAR (p.getValueFor (0.525f), 1.0f + 0.1f * 99.0f, 1e-4f);

    // Position 0.525 is (0.525 - 0.05) / 0.95 = 0.5 of the time slice, which the curve turns into
    // 0.1, so the value is 1 + 9.9 = 10.90 ms. An index past the last slice gives an empty text.
    p.setNormalizedValue (0.525f);
    EXPECT_EQ (p.getIndexedTextValue (0), String ("OFF"));
    EXPECT_EQ (p.getIndexedTextValue (1), String ("10.90 ms"));
    EXPECT_EQ (p.getIndexedTextValue (2), String (""));

    // Outside the covered span the nearest end is shown.
    EXPECT_EQ (p.getFullTextValueFor (-0.5f), String ("OFF"));
    EXPECT_EQ (p.getFullTextValueFor (1.5f), String ("100.00 ms"));
    // NaN lies in no span, and it ends up at the last slice's end like a position above 1.
    EXPECT_EQ (p.getFullTextValueFor (NAN), String ("100.00 ms"));
}

TEST (GenericParameter, ReadsText)
{
    auto p = gain();
    struct Case
    {
        const char* text;
        bool valueOk;
        float value;
        bool normalisedOk;
        float normalised;
    };
    // The two readers differ on numbers outside the range: the value reader refuses them, while
    // the normalised reader limits them to the nearest end. Both refuse text that is no number or
    // has something after the unit. "1e0" is 1 dB, at (1 + 12) / 24 of the range.
    const Case cases[] = {
        {"6", true, 6.0f, true, 0.75f},
        {"  6 DB  ", true, 6.0f, true, 0.75f}, // case and blanks do not matter
        {"-6dB", true, -6.0f, true, 0.25f},
        {"12", true, 12.0f, true, 1.0f}, // maximum included
        {"-12 dB", true, -12.0f, true, 0.0f},
        {"20 dB", false, 0, true, 1.0f}, // above the range: normalised 1, no value
        {"-30", false, 0, true, 0.0f},
        {"1e0", true, 1.0f, true, 13.0f / 24.0f},
        {"six", false, 0, false, 0},
        {"6 dB extra", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"dB", false, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // No case expects -99, so finding it afterwards shows that a refused text wrote nothing to
        // the output.
        float value = -99.0f, normalised = -99.0f;
        EXPECT_EQ (p.getValueFromString (c.text, value), c.valueOk);
        EXPECT_FLOAT_EQ (value, c.valueOk ? c.value : -99.0f);
        EXPECT_EQ (p.getNormalizedValueFromString (c.text, normalised), c.normalisedOk);
        EXPECT_NEAR (normalised, c.normalisedOk ? c.normalised : -99.0f, 1e-6f);
    }

    // A curved range maps back through its reverse curve; round trip text -> normalised -> text.
    GenericParameter<float> delay ("Delay", 0.0f, Range<float>{0, 20, ScaleType::skewSlowStart, 9, 0, true, true}, "ms",
                                   "%.1f");
    float n = 0;
    ASSERT_TRUE (delay.getNormalizedValueFromString ("2 ms", n));
    // 2 of 20 ms is 0.1 of the range, and the reverse of the skew-9 curve takes 0.1 back to 0.5.
    EXPECT_NEAR (n, 0.5f, 1e-6f);
    EXPECT_EQ (delay.getFullTextValueFor (n), String ("2.0 ms"));
}

TEST (GenericParameter, ExcludedEndsAndGaps)
{
    // The first slice holds values from 0 up to but not including 10, the second those above 20 up
    // to and including 30. Numbers from 10 to 20 therefore belong to neither and are refused, not
    // moved to the nearest end as numbers beyond the whole range are.
    PointersArray<ParameterRangeSlice<float>> slices;
    slices.add (new NumericParameterRangeSlice<float> (
        0.0f, 0.5f, Range<float>{0, 10, ScaleType::linear, 0, 0, true, false}, "", "%.0f"));
    slices.add (new NumericParameterRangeSlice<float> (
        0.5f, 1.0f, Range<float>{20, 30, ScaleType::linear, 0, 0, false, true}, "", "%.0f"));
    GenericParameter<float> p ("Split", 0.0f, slices);
    float v = -1, n = -1;
    EXPECT_FALSE (p.getValueFromString ("10", v)); // excluded maximum of the first, not in the second
    EXPECT_FALSE (p.getNormalizedValueFromString ("15", n));
    EXPECT_FALSE (p.getNormalizedValueFromString ("20", n));
    EXPECT_EQ (n, -1.0f);
    EXPECT_TRUE (p.getNormalizedValueFromString ("25", n));
    // 25 is the middle of the second range, so it lands in the middle of that slice's span: 0.5 +
    // 0.5 * 0.5.
    EXPECT_FLOAT_EQ (n, 0.75f);
    EXPECT_TRUE (p.getNormalizedValueFromString ("0", n));
    EXPECT_FLOAT_EQ (n, 0.0f);
    // Neither slice was built with its end included; the parameter does that for its last slice,
    // so that position 1 is covered.
    EXPECT_TRUE (p.getSlice (1)->isEndIncluded());
    EXPECT_FALSE (p.getSlice (0)->isEndIncluded());
}

TEST (GenericParameter, LabelMatching)
{
    auto p = offThenTime();
    float n = -1;
    EXPECT_FALSE (p.getNormalizedValueFromString ("off", n)); // not a number, no label matching
    p.setLabelMatching (true);
    EXPECT_TRUE (p.getNormalizedValueFromString ("off", n));
    // A label has no single position, so reading it gives the middle of its span, here 0 to 0.05.
    EXPECT_FLOAT_EQ (n, 0.025f);
    EXPECT_TRUE (p.getNormalizedValueFromString ("  OFF ", n));
    // The match above left 0.025 in n, so it is reset to show that the next refusal leaves it
    // alone.
    n = -1;
    EXPECT_FALSE (p.getNormalizedValueFromString ("10", n)); // with label matching only labels are read
    EXPECT_EQ (n, -1.0f);
}

TEST (GenericParameter, AssignmentDeepCopiesSlices)
{
    auto source = offThenTime();
    source.setLabelMatching (true);
    source.setNormalizedValue (0.9f);
    auto target = gain();
    target.setNormalizedValue (0.2f);
    target = source;
    EXPECT_EQ (target.getName(), String ("Time"));
    EXPECT_FLOAT_EQ (target.getNormalizedValue(), 0.0f); // the source's default, not its current value
    EXPECT_TRUE (target.isLabelMatching());
    ASSERT_EQ (target.getNumSlices(), 2);
    // Different addresses with equal contents: the target has slices of its own, so neither
    // parameter depends on the other's lifetime.
    EXPECT_NE (target.getSlice (0), source.getSlice (0));
    EXPECT_TRUE (*target.getSlice (0) == *source.getSlice (0));
    EXPECT_TRUE (*target.getSlice (1) == *source.getSlice (1));
    EXPECT_FALSE (*target.getSlice (0) != *source.getSlice (0));
    EXPECT_EQ (target.getFullTextValueFor (0.02f), String ("OFF"));
    EXPECT_EQ (target.getFullTextValueFor (1.0f), String ("100.00 ms"));

    GenericParameter<float> copy (target);
    EXPECT_EQ (copy.getFullTextValueFor (1.0f), String ("100.00 ms"));
    const auto& alias = target;
    target = alias; // assigning to itself changes nothing
    // An assignment that cleared its slices before copying them would leave none here.
    EXPECT_EQ (target.getNumSlices(), 2);
}

TEST (ParameterRangeSlice, EqualityComparesSpanEndAndRange)
{
    const Range<float> r{0, 1, ScaleType::knee, 0.5f, 0.1f, true, true};
    NumericParameterRangeSlice<float> a (0.0f, 0.5f, r, "dB", "%.1f");
    NumericParameterRangeSlice<float> sameButUnit (0.0f, 0.5f, r, "ms", "%.3f");
    // Compared with a below, this shows that equality ignores the kind of slice, its label, its
    // unit and its number format. Only the span, the included end and the range count.
    LabeledParameterRangeSlice<float> labelled (0.0f, 0.5f, "X", r);
    NumericParameterRangeSlice<float> otherEnd (0.0f, 0.6f, r, "dB", "%.1f");
    NumericParameterRangeSlice<float> included (0.0f, 0.5f, r, "dB", "%.1f", true);
    Range<float> r2 = r;
    r2.curveParameter2 = 0.2f;
    NumericParameterRangeSlice<float> otherCurve (0.0f, 0.5f, r2, "dB", "%.1f");
    Range<float> nan = r;
    nan.minimum = NAN;
    NumericParameterRangeSlice<float> withNan (0.0f, 0.5f, nan, "dB", "%.1f");

    EXPECT_TRUE (a == sameButUnit);
    EXPECT_TRUE (a == labelled);
    EXPECT_TRUE (a != otherEnd);
    EXPECT_TRUE (a != included);
    EXPECT_TRUE (a != otherCurve);
    // NaN is unequal to itself, so a slice holding one is too: the range is compared number by
    // number, with no shortcut for the same object.
    EXPECT_FALSE (withNan == withNan);
}
