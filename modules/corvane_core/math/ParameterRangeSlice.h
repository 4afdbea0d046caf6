#pragma once

#include <corvane_core/math/Curves.h>
#include <corvane_core/math/Range.h>
#include <corvane_core/text/String.h>

namespace Corvane
{

/**
    One piece of a parameter's normalised span [normalised start, normalised end) with its own value range.

    The last slice of a parameter also holds its normalised end (end included). A normalised value inside the
    slice maps onto the range through the range's curve; the concrete slices give its text.
*/
template <typename T>
class ParameterRangeSlice
{
public:
    ParameterRangeSlice (T normalisedStartValue, T normalisedEndValue, Range<T> const& valueRange,
                         bool includesEnd = false)
        : normalisedStart (normalisedStartValue)
        , normalisedEnd (normalisedEndValue)
        , endIncluded (includesEnd)
        , range (valueRange)
    {
    }

    virtual ~ParameterRangeSlice() = default;

    /** Same normalised span, end flag and range (all seven fields); unit, format and label are not compared.
        Floats are compared with ==, so NaN never matches. */
    virtual bool operator== (ParameterRangeSlice const& other) const
    {
        return normalisedStart == other.normalisedStart && normalisedEnd == other.normalisedEnd &&
               endIncluded == other.endIncluded && range == other.range;
    }

    virtual bool operator!= (ParameterRangeSlice const& other) const { return !operator== (other); }

    /** The text of the value at normalised position v. */
    virtual String getValueAsString (T v) const = 0;

    /** The text with its unit, where the slice has one; the plain text otherwise. */
    virtual String getFullTextValue (T v) const { return getValueAsString (v); }

    /** Whether the slice holds normalised position v: start <= v < end, or v == end with the end included. */
    bool holds (T v) const
    {
        return (normalisedStart <= v && v < normalisedEnd) || (v == normalisedEnd && endIncluded);
    }

    /** The value at normalised position v: its place in the slice, through the curve, onto the range. */
    T getValueFor (T v) const
    {
        const T t = (v - normalisedStart) / (normalisedEnd - normalisedStart);
        return range.getValueFor (t);
    }

    T getNormalisedStart() const { return normalisedStart; }
    T getNormalisedEnd() const { return normalisedEnd; }
    bool isEndIncluded() const { return endIncluded; }
    void setEndIncluded (bool shouldInclude) { endIncluded = shouldInclude; }
    Range<T> const& getRange() const { return range; }

protected:
    T normalisedStart;
    T normalisedEnd;
    bool endIncluded;
    Range<T> range;
};

} // namespace Corvane
