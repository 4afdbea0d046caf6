#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The mid-control network: a 50 kΩ linear mids pot with a series L–C branch from its wiper, the branch
    chosen by the three-position mid-range switch (0.8 H / 1 µF, 0.3 H / 150 nF, 0.1 H / 33 nF). Flat with
    the pot in the middle, a peak or a dip of about 19 / 17 dB at the ends.

    Parameters: 0 the mids pot, 1 the mid-range switch (a value on no position removes the branch).
    Each array is A(s)·(1 + L·C·s²) + C·s·M(s): A is the branch-free part, M the pot-dependent one. */
class AmpegSVTMidControlChannel1 : public ParametricIIRFilter<double, 4, 2, TDFII>
{
public:
    explicit AmpegSVTMidControlChannel1 (float sampleRate);

    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;

    /** Switch position for a value: 0, 1 or 2, or -1 (no branch) for NaN and values outside. */
    static int rangePosition (float value);
};

} // namespace CorvaneLib
