/*
 * Converts between normalised values and display text, first with a mapper built from one numeric
 * range, then with one built from slices that each cover part of 0 to 1. The slice case also
 * settles ownership of the slice pointers.
 */
#include <corvane_audio/parameters/ParameterTextToValueMapper.h>

#include <gtest/gtest.h>

using Corvane::LabeledParameterRangeSlice;
using Corvane::NumericParameterRangeSlice;
using Corvane::ParameterRangeSlice;
using Corvane::ParameterTextToValueMapper;
using Corvane::PointersArray;
using Corvane::Range;
using Corvane::ScaleType;
using Corvane::String;

TEST (ParameterTextToValueMapper, NumericMapperFormatsWithItsDecimals)
{
    // Normalised 0.75 gives -12 + 0.75 * 24 = 6, and the text "6 dB" goes back as (6 + 12) / 24 =
    // 0.75.
    ParameterTextToValueMapper gain (-12.0f, 12.0f, ScaleType::linear, 1, "dB");
    EXPECT_EQ (gain.getValueAsStringFor (0.75f), String ("6.0"));
    EXPECT_EQ (gain.getFullTextValueFor (0.75f), String ("6.0 dB"));
    EXPECT_FLOAT_EQ (gain.getValue(), 0.0f); // normalised 0.5

    ParameterTextToValueMapper whole (0.0f, 100.0f, ScaleType::linear, 0, "%");
    EXPECT_EQ (whole.getValueAsStringFor (0.333f), String ("33"));

    float normalised = -1.0f;
    EXPECT_TRUE (gain.getNormalizedValueFromString ("6 dB", normalised));
    EXPECT_FLOAT_EQ (normalised, 0.75f);
}

TEST (ParameterTextToValueMapper, SliceMapperCopiesTheSlices)
{
    PointersArray<ParameterRangeSlice<float>> slices;
    slices.add (new LabeledParameterRangeSlice<float> (0.0f, 0.5f, "OFF"));
    slices.add (new NumericParameterRangeSlice<float> (
        0.5f, 1.0f, Range<float> { 1.0f, 10.0f, ScaleType::linear, 0, 0, true, true }, "x", "%.0f", false));

    {
        // The inner scope destroys the mapper before the slices are used again; had it deleted
        // them, the read below would touch freed memory.
        ParameterTextToValueMapper mapper (slices);
        EXPECT_EQ (mapper.getFullTextValueFor (0.25f), String ("OFF"));
        EXPECT_EQ (mapper.getFullTextValueFor (1.0f), String ("10 x"));
    }
    // The caller still owns its slices.
    EXPECT_EQ (slices[0]->getValueAsString (0.1f), String ("OFF"));
    for (int i = 0; i < slices.size(); ++i)
        delete slices[i];
}
