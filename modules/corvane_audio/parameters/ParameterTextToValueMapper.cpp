/*
 * Sets up a generic parameter that converts between values and texts, either from one range with a
 * unit and a number format or from a list of existing slices. All the work happens while the
 * arguments for the base constructor are prepared; the conversions themselves are inherited.
 */
#include <corvane_audio/parameters/ParameterTextToValueMapper.h>

#include <corvane_audio/parameters/ParametricComponent.h>

namespace Corvane
{

namespace
{
const char* const mapperName = "ParameterTextToValueMapper";

// Two decimals give "%.2f".
String formatFor (int decimals)
{
    return String ("%.") + decimals + "f";
}
} // namespace

// The descriptor is built only for its range, so that the curve values for the scale type come
// from the same place as those of ordinary parameters. The format text is a temporary that lives
// until the base constructor returns.
ParameterTextToValueMapper::ParameterTextToValueMapper (float min, float max, ScaleType scaleType, int decimals,
                                                        const String& unit)
    : GenericParameter<float> (mapperName, 0.5f,
                               ParametricComponent::Parameter::Descriptor::Builder::continuous (min, max, scaleType,
                                                                                                unit, decimals)
                                   .range,
                               unit, formatFor (decimals).getCharPointer())
{
}

ParameterTextToValueMapper::ParameterTextToValueMapper (const PointersArray<ParameterRangeSlice<float>>& slices)
    : GenericParameter<float> (mapperName, 0.5f, copySlices (slices))
{
}

ParameterTextToValueMapper::~ParameterTextToValueMapper() = default;

// Static because it runs before the base class is constructed.
PointersArray<ParameterRangeSlice<float>>
ParameterTextToValueMapper::copySlices (const PointersArray<ParameterRangeSlice<float>>& slices)
{
    PointersArray<ParameterRangeSlice<float>> copies;
    for (int i = 0; i < slices.size(); ++i)
    {
        // Copying needs the concrete type, hence the casts. A null entry or a slice of another
        // kind matches neither cast and is left out, so the result can be shorter than the input;
        // the order is kept.
        if (const auto* numeric = dynamic_cast<const NumericParameterRangeSlice<float>*> (slices[i]))
            copies.add (new NumericParameterRangeSlice<float> (*numeric));
        else if (const auto* labeled = dynamic_cast<const LabeledParameterRangeSlice<float>*> (slices[i]))
            copies.add (new LabeledParameterRangeSlice<float> (*labeled));
    }
    return copies;
}

} // namespace Corvane
