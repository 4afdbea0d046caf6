#pragma once

#include <corvane_core/math/GenericParameter.h>

namespace Corvane
{

/** Maps between normalised values, values in range units and texts for a control's value label. A
    generic parameter named "ParameterTextToValueMapper" with normalised value 0.5; every conversion is
    the generic parameter's own. */
class ParameterTextToValueMapper : public GenericParameter<float>
{
public:
    /** One numeric slice over min..max with the scale type's curve values, the unit and the format
        "%.<decimals>f". */
    ParameterTextToValueMapper (float min, float max, ScaleType scaleType, int decimals, const String& unit);

    /** Over copies of the given numeric and labelled slices; the caller keeps its own. */
    explicit ParameterTextToValueMapper (const PointersArray<ParameterRangeSlice<float>>& slices);

    ~ParameterTextToValueMapper() override;

private:
    static PointersArray<ParameterRangeSlice<float>> copySlices (const PointersArray<ParameterRangeSlice<float>>& slices);
};

} // namespace Corvane
