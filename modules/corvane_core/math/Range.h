#pragma once

#include <corvane_core/math/Curves.h>
#include <corvane_core/math/ScaleType.h>

namespace Corvane
{

/**
    A value range with its scale curve: normalised 0 maps to the minimum, 1 to the maximum, along the curve.

    The two inclusion flags say whether a value equal to the minimum or the maximum belongs to the range when
    a text is matched against it. Fields in this order, so a range is written as an aggregate:
    { minimum, maximum, scaleType, curve factor, second curve value, minimum included, maximum included }.
*/
template <typename T>
struct Range
{
    T minimum;
    T maximum;
    ScaleType scaleType;
    T curveParameter1; // skew factor (types 1-4), knee position (5-6), step count (7)
    T curveParameter2; // knee value (types 5-6)
    bool minimumIncluded;
    bool maximumIncluded;

    /** minimum + curve (normalised) * (maximum - minimum). */
    T getValueFor (T normalised) const
    {
        const T c = Math::Curves::applyCurve (normalised, scaleType, curveParameter1, curveParameter2);
        return minimum + c * (maximum - minimum);
    }

    /** The normalised position of a value: the reverse curve of its place in the range, 0 and 1 at and beyond
        the ends. */
    T getNormalizedFor (T value) const
    {
        if (value >= maximum)
            return T (1);
        if (value <= minimum)
            return T (0);
        return Math::Curves::applyReverseCurve ((value - minimum) / (maximum - minimum), scaleType, curveParameter1,
                                                curveParameter2);
    }

    /** Whether a value lies in the range, each end counted according to its inclusion flag. */
    bool contains (T value) const
    {
        if (value == minimum && minimumIncluded)
            return true;
        if (value == maximum && maximumIncluded)
            return true;
        return minimum < value && value < maximum;
    }

    bool operator== (const Range& other) const
    {
        return minimum == other.minimum && maximum == other.maximum && scaleType == other.scaleType &&
               curveParameter1 == other.curveParameter1 && curveParameter2 == other.curveParameter2 &&
               minimumIncluded == other.minimumIncluded && maximumIncluded == other.maximumIncluded;
    }

    bool operator!= (const Range& other) const { return !operator== (other); }
};

} // namespace Corvane
