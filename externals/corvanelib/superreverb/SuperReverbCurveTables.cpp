/*
 * Gathers the power-tube curve arrays into one PowerStageCurves object that points at them without
 * copying. Macros paste the array names together, and the object is built on the first call and
 * shared by later ones.
 */
#include <superreverb/SuperReverbCurveTables.h>

#include <pentode_curves/SuperReverbCurves.h>

namespace CorvaneLib
{

const PowerStageCurves& SuperReverbCurveTables::get()
{
// For example, (gc6l6, grid_current, push) yields gc6l6_grid_current_push_x, _y and _size.
#define CORVANE_CURVE(tube, curve, side)                                                                       \
    PowerStageCurves::Curve                                                                                    \
    {                                                                                                          \
        SuperReverbCurves::tube##_##curve##_##side##_x, SuperReverbCurves::tube##_##curve##_##side##_y,         \
            SuperReverbCurves::tube##_##curve##_##side##_size                                                   \
    }
#define CORVANE_SIDE(tube, side)                                                                               \
    PowerStageCurves::Side                                                                                     \
    {                                                                                                          \
        CORVANE_CURVE (tube, grid_current, side), CORVANE_CURVE (tube, screen_current, side),                 \
            CORVANE_CURVE (tube, plate_voltage, side)                                                          \
    }
    // Filled by position: tubes must keep the order of curveTypes in SuperReverb.cpp, push before
    // pull, or curves load into the wrong stage.
    static const PowerStageCurves curves{{{CORVANE_SIDE (el34, push), CORVANE_SIDE (el34, pull)},
                                          {CORVANE_SIDE (gc6l6, push), CORVANE_SIDE (gc6l6, pull)},
                                          {CORVANE_SIDE (kt88, push), CORVANE_SIDE (kt88, pull)}}};
#undef CORVANE_SIDE
#undef CORVANE_CURVE
    // SuperReverb::loadCurves compares this address to choose reading in place over copying, so it
    // must stay the same object.
    return curves;
}

} // namespace CorvaneLib
