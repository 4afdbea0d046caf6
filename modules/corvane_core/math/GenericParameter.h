#pragma once

#include <corvane_core/containers/OwnedPointersArray.h>
#include <corvane_core/containers/PointersArray.h>
#include <corvane_core/math/LabeledParameterRangeSlice.h>
#include <corvane_core/math/NumericParameterRangeSlice.h>
#include <corvane_core/math/ParameterRangeSlice.h>
#include <corvane_core/text/Conversion.h>
#include <corvane_core/text/String.h>

namespace Corvane
{

/**
    A parameter description: a normalised value between 0 and 1, shown through range slices as a value and a
    display text (such as "6.0 dB", or a label such as "OFF"), and user text read back into a normalised value.

    The parameter owns its slices; together they cover normalised 0 to 1 and the last one holds its end. A value
    outside every slice (below 0, above 1, NaN) is shown as the nearest end of the covered span. The current
    value changes through a const operation, so one parameter is not shared between threads.
*/
template <typename T>
class GenericParameter
{
public:
    using Slice = ParameterRangeSlice<T>;

    /** One numeric slice over normalised 0 to 1 (end included) with the range, the unit and the format. */
    GenericParameter (String const& parameterName, T defaultNormalisedValue, Range<T> const& range,
                      String const& unitText, char const* format)
        : name (parameterName)
        , currentValue (defaultNormalisedValue)
        , defaultValue (defaultNormalisedValue)
        , unit (unitText)
    {
        slices.add (new NumericParameterRangeSlice<T> (T (0), T (1), range, unitText, String (format), true));
    }

    /** Takes over the slice objects of the list (the parameter deletes them, the caller must not) and marks the
        last one as holding its end. The unit is empty. */
    GenericParameter (String const& parameterName, T defaultNormalisedValue, PointersArray<Slice> const& sliceList)
        : name (parameterName)
        , currentValue (defaultNormalisedValue)
        , defaultValue (defaultNormalisedValue)
        , unit ("")
    {
        for (int i = 0; i < sliceList.size(); ++i)
            if (sliceList[i] != nullptr)
                slices.add (sliceList[i]);
        if (slices.size() > 0)
            slices[slices.size() - 1]->setEndIncluded (true);
    }

    /** A deep copy, as by assignment. */
    GenericParameter (GenericParameter const& other) { copyFrom (other); }

    /** Copies name, unit and label matching, takes the source's default as both current and default value, and
        deep-copies its numeric and labelled slices (slices of any other kind are not copied). */
    GenericParameter& operator= (GenericParameter const& other)
    {
        if (this != &other)
            copyFrom (other);
        return *this;
    }

    virtual ~GenericParameter() = default;

    virtual T getValue() const { return getValueFor (currentValue); }
    virtual String getValueAsString() const { return getValueAsStringFor (currentValue); }

    /** Slice i's full text for the current value (a labelled slice's label): the choices of a labelled parameter.
        Empty for an index outside the slices. */
    virtual String getIndexedTextValue (int index) const
    {
        if (index < 0 || index >= slices.size())
            return String ("");
        return slices[index]->getFullTextValue (currentValue);
    }

    /** Reads a plain value (not normalised) from text: true when it is a number inside one slice's range. */
    virtual bool getValueFromString (String const& text, T& value) const
    {
        const String prepared = prepareText (text);
        T number;
        if (!readNumber (prepared, number))
            return false;
        if (findSliceHoldingValue (number) < 0)
            return false;
        value = number;
        return true;
    }

    /** Reads text into a normalised value: a label (with label matching) or a number mapped back through its
        slice's reverse curve; numbers below the first slice give 0 and above the last give 1. */
    virtual bool getNormalizedValueFromString (String const& text, T& normalised) const
    {
        const String prepared = prepareText (text);
        if (labelMatching)
        {
            for (int i = 0; i < slices.size(); ++i)
                if (auto* labelled = dynamic_cast<LabeledParameterRangeSlice<T> const*> (slices[i]))
                    if (lowerTrimmed (labelled->getLabel()) == prepared)
                    {
                        normalised = middleOf (*labelled);
                        return true;
                    }
            return false;
        }

        T number;
        if (!readNumber (prepared, number) || slices.size() == 0)
            return false;
        const int index = findSliceHoldingValue (number);
        if (index >= 0)
        {
            const Slice& slice = *slices[index];
            const Range<T>& r = slice.getRange();
            T u;
            if (number >= r.maximum)
                u = T (1);
            else if (number <= r.minimum)
                u = T (0);
            else
                u = Math::Curves::applyReverseCurve ((number - r.minimum) / (r.maximum - r.minimum), r.scaleType,
                                                     r.curveParameter1, r.curveParameter2);
            normalised = slice.getNormalisedStart() + (slice.getNormalisedEnd() - slice.getNormalisedStart()) * u;
            return true;
        }
        if (number < slices[0]->getRange().minimum)
        {
            normalised = T (0);
            return true;
        }
        if (number > slices[slices.size() - 1]->getRange().maximum)
        {
            normalised = T (1);
            return true;
        }
        return false; // a gap between slices or an excluded end
    }

    virtual String getFullTextValue() const { return getFullTextValueFor (currentValue); }

    virtual void setNormalizedValue (T v) const { currentValue = v; }

    virtual T getValueFor (T v) const
    {
        const Slice* slice = sliceFor (v);
        return slice != nullptr ? slice->getValueFor (clampToSlice (*slice, v)) : T (0);
    }

    virtual String getValueAsStringFor (T v) const
    {
        const Slice* slice = sliceFor (v);
        return slice != nullptr ? slice->getValueAsString (clampToSlice (*slice, v)) : String ("");
    }

    virtual String getFullTextValueFor (T v) const
    {
        const Slice* slice = sliceFor (v);
        return slice != nullptr ? slice->getFullTextValue (clampToSlice (*slice, v)) : String ("");
    }

    String const& getName() const { return name; }
    String const& getUnit() const { return unit; }
    T getNormalizedValue() const { return currentValue; }
    T getDefaultValue() const { return defaultValue; }
    int getNumSlices() const { return slices.size(); }
    Slice const* getSlice (int index) const { return slices[index]; }

    /** With label matching, text is read as one of the labelled slices' labels only. */
    bool isLabelMatching() const { return labelMatching; }
    void setLabelMatching (bool shouldMatchLabels) { labelMatching = shouldMatchLabels; }

private:
    String name;
    mutable T currentValue = T (0);
    T defaultValue = T (0);
    String unit;
    OwnedPointersArray<Slice> slices;
    bool labelMatching = false;

    void copyFrom (GenericParameter const& other)
    {
        name = other.name;
        unit = other.unit;
        labelMatching = other.labelMatching;
        currentValue = other.defaultValue;
        defaultValue = other.defaultValue;
        slices.clear();
        for (int i = 0; i < other.slices.size(); ++i)
        {
            const Slice* s = other.slices[i];
            if (auto* numeric = dynamic_cast<NumericParameterRangeSlice<T> const*> (s))
                slices.add (new NumericParameterRangeSlice<T> (*numeric));
            else if (auto* labelled = dynamic_cast<LabeledParameterRangeSlice<T> const*> (s))
                slices.add (new LabeledParameterRangeSlice<T> (*labelled));
        }
    }

    static String lowerTrimmed (String const& text)
    {
        if (text.isNull())
            return String ("");
        return text.trim (L' ').toLowerCase();
    }

    // Trimmed and lower-cased; a trailing unit is cut before its first occurrence and the rest trimmed again.
    String prepareText (String const& text) const
    {
        String prepared = lowerTrimmed (text);
        const String lowerUnit = lowerTrimmed (unit);
        if (!lowerUnit.isEmpty() && prepared.endsWith (lowerUnit))
            prepared = prepared.substring (0, prepared.indexOf (lowerUnit)).trim (L' ');
        return prepared;
    }

    static bool readNumber (String const& text, T& number)
    {
        if (text.isNullOrEmpty() || !Characters::Conversion::isNumber (text.getCharPointer()))
            return false;
        number = Characters::Conversion::toNumber<T> (text.getCharPointer());
        return true;
    }

    int findSliceHoldingValue (T number) const
    {
        for (int i = 0; i < slices.size(); ++i)
            if (slices[i]->getRange().contains (number))
                return i;
        return -1;
    }

    static T middleOf (Slice const& slice)
    {
        return slice.getNormalisedStart() + (slice.getNormalisedEnd() - slice.getNormalisedStart()) * T (0.5);
    }

    // The slice holding v; outside every slice, the first or the last (see clampToSlice).
    Slice const* sliceFor (T v) const
    {
        if (slices.size() == 0)
            return nullptr;
        for (int i = 0; i < slices.size(); ++i)
            if (slices[i]->holds (v))
                return slices[i];
        return v < slices[0]->getNormalisedStart() ? slices[0] : slices[slices.size() - 1];
    }

    static T clampToSlice (Slice const& slice, T v)
    {
        if (slice.holds (v))
            return v;
        return v < slice.getNormalisedStart() ? slice.getNormalisedStart() : slice.getNormalisedEnd();
    }
};

} // namespace Corvane
