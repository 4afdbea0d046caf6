#pragma once

#include <corvane_core/math/ParameterRangeSlice.h>

namespace Corvane
{

/** A slice that shows its value as a number in a printf format (such as "%.1f"), with a unit (such as "dB").
    A value that is exactly zero is shown as "0" whatever the format. */
template <typename T>
class NumericParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    NumericParameterRangeSlice (T normalisedStart, T normalisedEnd, Range<T> const& range, String const& unitText,
                                String const& formatText, bool includesEnd = false)
        : ParameterRangeSlice<T> (normalisedStart, normalisedEnd, range, includesEnd)
        , unit (unitText)
        , format (formatText)
    {
    }

    String getValueAsString (T v) const override
    {
        return String::valueOf (this->getValueFor (v), format.isNull() ? "%f" : format.getCharPointer());
    }

    /** The text, a space and the unit, trimmed of spaces (an empty unit leaves no trailing space). */
    String getFullTextValue (T v) const override
    {
        return (getValueAsString (v) + " " + (unit.isNull() ? String ("") : unit)).trim (L' ');
    }

    String const& getUnit() const { return unit; }
    String const& getFormat() const { return format; }

private:
    String unit;
    String format;
};

} // namespace Corvane
