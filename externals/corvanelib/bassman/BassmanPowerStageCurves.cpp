#include <bassman/BassmanPowerStageCurves.h>

#include <framework/PentodeTube.h>
#include <framework/PushPullPentodeStage.h>

#if __has_include(<pentode_curves/BassmanCurves.h>)
#include <pentode_curves/BassmanCurves.h>
#define BASSMAN_HAS_GENERATED_CURVES 1
#else
#include <vector>
#define BASSMAN_HAS_GENERATED_CURVES 0
#endif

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

#if BASSMAN_HAS_GENERATED_CURVES

namespace
{
template <typename Side>
void loadPair (PushPullPentodeCoupledStages& pair, const Side& push, const Side& pull)
{
    pair.getPushStage().initGridCurrentInterpolator (push.gridX, push.gridY, push.gridN);
    pair.getPullStage().initGridCurrentInterpolator (pull.gridX, pull.gridY, pull.gridN);
    pair.getPushStage().initScreenCurrentInterpolator (push.screenX, push.screenY, push.screenN);
    pair.getPullStage().initScreenCurrentInterpolator (pull.screenX, pull.screenY, pull.screenN);
    pair.getPushStage().initPlateVoltageInterpolator (push.plateX, push.plateY, push.plateN);
    pair.getPullStage().initPlateVoltageInterpolator (pull.plateX, pull.plateY, pull.plateN);
}

struct Side
{
    const double *gridX, *gridY;
    int gridN;
    const double *screenX, *screenY;
    int screenN;
    const double *plateX, *plateY;
    int plateN;
};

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

#else

namespace
{
// Without the build's tables, the same DC operating-point sweep of each power tube is run here, on
// 0.1 V grids: screen current and plate voltage from deep cutoff to the top of the drive range, grid
// current from near its conduction point. The push tables come from the 0.975x tube, the pull tables
// from the 1.025x tube.
struct Range
{
    double low, high;
};

struct TubeRanges
{
    Range pushCurves, pullCurves, pushGrid, pullGrid;
};

void sweep (PushPullPentodeStage& stage, Range range, std::vector<double>& x, std::vector<PentodeStageStatus>& points)
{
    const int n = static_cast<int> ((range.high - range.low) * 10.0 + 0.5) + 1;
    x.resize (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = range.low + 0.1 * i;
    points.resize (x.size());
    stage.sweepDC (x.data(), n, points.data());
}

void loadSide (PushPullPentodeStage& target, PushPullPentodeStage& solver, Range curves, Range grid)
{
    std::vector<double> x, y;
    std::vector<PentodeStageStatus> points;
    sweep (solver, grid, x, points);
    y.resize (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = points[i].ig;
    target.initGridCurrentInterpolator (x.data(), y.data(), static_cast<int> (x.size()));
    sweep (solver, curves, x, points);
    y.resize (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = points[i].is;
    target.initScreenCurrentInterpolator (x.data(), y.data(), static_cast<int> (x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = points[i].vp;
    target.initPlateVoltageInterpolator (x.data(), y.data(), static_cast<int> (x.size()));
}
} // namespace

void BassmanPowerStageCurves::load (ParametricPushPullPentodeCoupledStages& stage)
{
    const auto parts = components();
    const TubeRanges ranges[3] = {
        {{-216, 64}, {-198, 62}, {-2.1, 64}, {-1.9, 62}},
        {{-265, 64}, {-244, 62}, {-2.1, 64}, {-1.9, 62}},
        {{-380, 64}, {-348, 62}, {-2.1, 64}, {-1.9, 62}},
    };
    for (int t = 0; t < 3; ++t)
    {
        const auto type = static_cast<PentodeType> (t);
        PentodeTube pushTube (type, PentodeTube::pullScale), pullTube (type, PentodeTube::pushScale);
        PushPullPentodeStage pushSolver (pushTube.getModel(), parts.push, 44100.0);
        PushPullPentodeStage pullSolver (pullTube.getModel(), parts.pull, 44100.0);
        auto& pair = stage.getStages (type);
        loadSide (pair.getPushStage(), pushSolver, ranges[t].pushCurves, ranges[t].pushGrid);
        loadSide (pair.getPullStage(), pullSolver, ranges[t].pullCurves, ranges[t].pullGrid);
    }
}

#endif

} // namespace CorvaneLib
