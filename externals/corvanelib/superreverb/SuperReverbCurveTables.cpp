#include <superreverb/SuperReverbCurveTables.h>

#if __has_include(<pentode_curves/SuperReverbCurves.h>)
#include <pentode_curves/SuperReverbCurves.h>
#define CORVANE_SUPERREVERB_HAS_CURVES 1
#endif

namespace CorvaneLib
{

const PowerStageCurves* SuperReverbCurveTables::get()
{
#ifdef CORVANE_SUPERREVERB_HAS_CURVES
#define CORVANE_CURVE(tube, curve, side)                                                                       \
    PowerStageCurves::Curve                                                                                    \
    {                                                                                                          \
        CorvaneLib::SuperReverbCurves::tube##_##curve##_##side##_x,                                             \
            CorvaneLib::SuperReverbCurves::tube##_##curve##_##side##_y,                                         \
            CorvaneLib::SuperReverbCurves::tube##_##curve##_##side##_size                                       \
    }
#define CORVANE_SIDE(tube, side)                                                                               \
    PowerStageCurves::Side                                                                                     \
    {                                                                                                          \
        CORVANE_CURVE (tube, grid_current, side), CORVANE_CURVE (tube, screen_current, side),                 \
            CORVANE_CURVE (tube, plate_voltage, side)                                                          \
    }
    static const PowerStageCurves curves{{{CORVANE_SIDE (el34, push), CORVANE_SIDE (el34, pull)},
                                          {CORVANE_SIDE (gc6l6, push), CORVANE_SIDE (gc6l6, pull)},
                                          {CORVANE_SIDE (kt88, push), CORVANE_SIDE (kt88, pull)}}};
#undef CORVANE_SIDE
#undef CORVANE_CURVE
    return &curves;
#else
    return nullptr;
#endif
}

} // namespace CorvaneLib
