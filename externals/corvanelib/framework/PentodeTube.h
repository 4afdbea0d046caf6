#pragma once

#include <framework/KorenPentodePlateCurrentModel.h>
#include <framework/KorenPentodeScreenCurrentModel.h>
#include <framework/PentodeModel.h>
#include <framework/PentodeType.h>
#include <framework/ZoelzerPentodeGridCurrentModel.h>

namespace CorvaneLib
{

/** One power tube of a type, its Koren values scaled (1.025 for the push tube, 0.975 for the pull tube,
    as the two tubes of a real pair differ): owns its plate, screen and grid laws and the composite model. */
class PentodeTube
{
public:
    static constexpr double pushScale = 1.025;
    static constexpr double pullScale = 0.975;

    /** Nominal values of a type (capacitances in farads). */
    struct NominalValues
    {
        double mu, ex, kg1, kg2, kp, kvb, rp, cgk, cgp, cpk;
    };

    static const NominalValues& nominalValues (PentodeType type);

    PentodeTube (PentodeType type, double scale);

    PentodeTube (const PentodeTube&) = delete;
    PentodeTube& operator= (const PentodeTube&) = delete;

    PentodeModel& getModel() { return model; }
    const KorenPentodePlateCurrentModel& getPlateModel() const { return plate; }
    const KorenPentodeScreenCurrentModel& getScreenModel() const { return screen; }
    const ZoelzerPentodeGridCurrentModel& getGridModel() const { return grid; }

private:
    KorenPentodePlateCurrentModel plate;
    KorenPentodeScreenCurrentModel screen;
    ZoelzerPentodeGridCurrentModel grid;
    PentodeModel model;
};

} // namespace CorvaneLib
