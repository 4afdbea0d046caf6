#pragma once

#include <framework/CorvaneTriodePlateCurrentModel.h>
#include <framework/KorenTriodePlateCurrentModel.h>
#include <framework/QuadraticToLinearTriodeGridCurrentModel.h>
#include <framework/TriodeModel.h>
#include <framework/ZoelzerTriodeGridCurrentModel.h>

namespace CorvaneLib
{

/** The triode model set every amplifier unit carries (12AX7-class values): the device laws, the two
    component sets and the three composites that stages reference. One definition; each unit holds its
    own instance for the whole run, and stages keep references into it.

    - compositeModel = Zoelzer grid + Koren plate + components (the curve-based stages);
    - hdModel = quadratic-to-linear grid + in-house plate + components (the per-sample stages);
    - hdModelNoCi = the same with 1 fF inter-electrode capacitances. */
struct TriodeModelSet
{
    TriodeModelSet() = default;
    TriodeModelSet (const TriodeModelSet&) = delete;
    TriodeModelSet& operator= (const TriodeModelSet&) = delete;

    TriodeComponents components{62500, 2.3e-12, 2.4e-12, 9e-13};
    TriodeComponents componentsNoCi{62500, 1e-15, 1e-15, 1e-15};
    KorenTriodePlateCurrentModel korenPlateCurrentModel{94.08, 1.4, 1770, 630, 216, 0.424};
    /** Carried with the set; no composite refers to it and no stage reads it. */
    double cohenPlateCurrentModel[7] = {100.0, 1.277, 1335.0, 578.2, 50.0, 0.378, 18.8};
    ZoelzerTriodeGridCurrentModel zoelzerGridCurrentModel{{1.156, 3.263e-4, 11.99, 0.0}};
    /** Carried with the set; no composite refers to it and no stage reads it. */
    double cohenGridCurrentModel[5] = {17.32, 21238.8, 163757.0, 1.444, -0.2227};
    CorvaneTriodePlateCurrentModel corvaneTriodePlateCurrentModel{{89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16}};
    QuadraticToLinearTriodeGridCurrentModel quadraticToLinearTriodeGridCurrentModel{2.152147111422227e-4, 0, 0, 5.0};
    TriodeModel compositeModel{zoelzerGridCurrentModel, korenPlateCurrentModel, components};
    TriodeModel hdModel{quadraticToLinearTriodeGridCurrentModel, corvaneTriodePlateCurrentModel, components};
    TriodeModel hdModelNoCi{quadraticToLinearTriodeGridCurrentModel, corvaneTriodePlateCurrentModel, componentsNoCi};
};

} // namespace CorvaneLib
