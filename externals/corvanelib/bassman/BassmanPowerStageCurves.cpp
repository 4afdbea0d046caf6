#include <bassman/BassmanPowerStageCurves.h>


#include <pentode_curves/BassmanCurves.h>

namespace CorvaneLib
{

PushPullPentodeCoupledStagesComponents BassmanPowerStageCurves::components()
{
    PentodeStageComponents side;
    side.plateSupplyVoltage = 432;
    side.screenSupplyVoltage = 430;
    side.gridResistance = 100;
    side.screenResistance = 470;
    side.plateResistance = 2200;
    side.cathodeResistance = 1;
    side.loadResistance = 1e50;
    side.cathodeLoadResistance = 1e50;
    side.millerCapacitance = 0;
    return {side, side};
}

namespace
{
// One tube's three curves (x, y, point count each), as the generated tables give them.
struct Side
{
    const double *gridX, *gridY;
    int gridN;
    const double *screenX, *screenY;
    int screenN;
    const double *plateX, *plateY;
    int plateN;
};

void loadPair (PushPullPentodeCoupledStages& pair, const Side& push, const Side& pull)
{
    constexpr auto inPlace = RegressionModel::Storage::reference; // generated tables, compiled into the program
    pair.getPushStage().initGridCurrentInterpolator (push.gridX, push.gridY, push.gridN, inPlace);
    pair.getPullStage().initGridCurrentInterpolator (pull.gridX, pull.gridY, pull.gridN, inPlace);
    pair.getPushStage().initScreenCurrentInterpolator (push.screenX, push.screenY, push.screenN, inPlace);
    pair.getPullStage().initScreenCurrentInterpolator (pull.screenX, pull.screenY, pull.screenN, inPlace);
    pair.getPushStage().initPlateVoltageInterpolator (push.plateX, push.plateY, push.plateN, inPlace);
    pair.getPullStage().initPlateVoltageInterpolator (pull.plateX, pull.plateY, pull.plateN, inPlace);
}

#define BASSMAN_SIDE(tube, side)                                                                                 \
    Side                                                                                                         \
    {                                                                                                            \
        BassmanCurves::tube##_grid_current_##side##_x, BassmanCurves::tube##_grid_current_##side##_y,            \
            BassmanCurves::tube##_grid_current_##side##_size, BassmanCurves::tube##_screen_current_##side##_x,   \
            BassmanCurves::tube##_screen_current_##side##_y, BassmanCurves::tube##_screen_current_##side##_size, \
            BassmanCurves::tube##_plate_voltage_##side##_x, BassmanCurves::tube##_plate_voltage_##side##_y,      \
            BassmanCurves::tube##_plate_voltage_##side##_size                                                    \
    }
} // namespace

void BassmanPowerStageCurves::load (ParametricPushPullPentodeCoupledStages& stage)
{
    loadPair (stage.getStages (EL34), BASSMAN_SIDE (el34, push), BASSMAN_SIDE (el34, pull));
    loadPair (stage.getStages (SixL6GC), BASSMAN_SIDE (gc6l6, push), BASSMAN_SIDE (gc6l6, pull));
    loadPair (stage.getStages (KT88), BASSMAN_SIDE (kt88, push), BASSMAN_SIDE (kt88, pull));
}

#undef BASSMAN_SIDE

} // namespace CorvaneLib
