#pragma once

#include <corvane_core/math/ParameterRangeSlice.h>

namespace Corvane
{

/** A slice that shows a fixed label (such as "OFF") whatever its value. Without a range of its own it holds
    no number when text is parsed (an empty range with both ends excluded). */
template <typename T>
class LabeledParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    LabeledParameterRangeSlice (T normalisedStart, T normalisedEnd, String const& labelText,
                                Range<T> const& range = {T (0), T (0), ScaleType::linear, T (0), T (0), false, false},
                                bool includesEnd = false)
        : ParameterRangeSlice<T> (normalisedStart, normalisedEnd, range, includesEnd)
        , label (labelText)
    {
    }

    String getValueAsString (T) const override { return label; }

    String const& getLabel() const { return label; }

private:
    String label;
};

} // namespace Corvane
