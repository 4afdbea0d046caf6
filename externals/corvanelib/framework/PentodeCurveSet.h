#pragma once

#include <framework/PentodeType.h>

namespace CorvaneLib
{

class ParametricPushPullPentodeCoupledStages;

/** The generated curve tables of one power-tube type, compiled into the program: grid current, screen
    current and plate voltage over the grid voltage, for the push and the pull tube. */
struct PentodeCurveSet
{
    /** One table: n points (x[i], y[i]). */
    struct Curve
    {
        const double* x;
        const double* y;
        int n;
    };

    PentodeType type;
    Curve gridPush, gridPull, screenPush, screenPull, platePush, platePull;

    /** Gives the push and the pull stage of this type their three curves, which read the tables in place
        (the tables outlive every model). Throws std::invalid_argument for a table a curve cannot fit. */
    void loadInto (ParametricPushPullPentodeCoupledStages& stage) const;
};

} // namespace CorvaneLib

/** One generated table of a model's curve namespace: ns::<tube>_<curve>_<side>_x, _y and _size. */
#define CORVANELIB_PENTODE_CURVE(ns, tube, curve, side)                                                          \
    CorvaneLib::PentodeCurveSet::Curve                                                                           \
    {                                                                                                            \
        ns::tube##_##curve##_##side##_x, ns::tube##_##curve##_##side##_y, ns::tube##_##curve##_##side##_size     \
    }

/** The PentodeCurveSet of one tube of a model's curve namespace (e.g. Jcm800Curves, el34). */
#define CORVANELIB_PENTODE_CURVE_SET(pentodeType, ns, tube)                                                      \
    CorvaneLib::PentodeCurveSet                                                                                  \
    {                                                                                                            \
        pentodeType, CORVANELIB_PENTODE_CURVE (ns, tube, grid_current, push),                                    \
            CORVANELIB_PENTODE_CURVE (ns, tube, grid_current, pull),                                             \
            CORVANELIB_PENTODE_CURVE (ns, tube, screen_current, push),                                           \
            CORVANELIB_PENTODE_CURVE (ns, tube, screen_current, pull),                                           \
            CORVANELIB_PENTODE_CURVE (ns, tube, plate_voltage, push),                                            \
            CORVANELIB_PENTODE_CURVE (ns, tube, plate_voltage, pull)                                             \
    }

/** The curve sets of the three tube types a model's curve namespace holds (el34, gc6l6, kt88). */
#define CORVANELIB_PENTODE_CURVE_SETS(ns)                                                                        \
    {                                                                                                            \
        CORVANELIB_PENTODE_CURVE_SET (CorvaneLib::EL34, ns, el34),                                               \
            CORVANELIB_PENTODE_CURVE_SET (CorvaneLib::SixL6GC, ns, gc6l6),                                       \
            CORVANELIB_PENTODE_CURVE_SET (CorvaneLib::KT88, ns, kt88)                                            \
    }
