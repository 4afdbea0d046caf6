#pragma once

#include <framework/IIRFilter.h>

namespace CorvaneLib
{

/** A circuit filter whose coefficients follow M normalised knob positions (0..1, all 0.5 at start).

    Every circuit class supplies onParameterValueChange(): fill the analog arrays from its component
    values and `parameters`, then call updateDigitalCoefficients(). Its constructor calls it once.
*/
template <typename SampleType, int N, int M, template <typename> class Structure = TDFII,
          ZTransformMethod Method = Bilinear>
class ParametricIIRFilter : public IIRFilter<SampleType, N, Structure, Method>
{
    static_assert (M >= 1, "a parametric filter has at least one parameter");

public:
    static constexpr int numParameters = M;

    explicit ParametricIIRFilter (float rate)
        : IIRFilter<SampleType, N, Structure, Method> (rate)
    {
        for (auto& p : parameters)
            p = 0.5f;
    }

    /** Stores a knob position (index 0..M-1, unchecked). With update, the hook sees the old value
        still stored, then the value is stored and the coefficients recomputed. */
    virtual void setParameter (int index, float value, bool update)
    {
        if (update)
        {
            onParameterValueChange (index, value);
            parameters[index] = value;
            onParameterValueChange();
        }
        else
        {
            parameters[index] = value;
        }
    }

    /** Recomputes the coefficients from `parameters`. */
    virtual void onParameterValueChange() = 0;

    /** Called before a parameter is stored with update; empty by default. */
    virtual void onParameterValueChange (int index, float value) {}

    float getParameter (int index) const { return parameters[index]; }

protected:
    float parameters[M];
};

} // namespace CorvaneLib
