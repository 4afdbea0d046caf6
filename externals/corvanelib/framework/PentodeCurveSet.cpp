/*
 * Hands one tube type's six tables to its push and pull stages without copying them, so the arrays
 * must stay alive and unchanged while those stages use them. Idle states are not computed here and
 * have to be set afterwards.
 */
#include <framework/PentodeCurveSet.h>

#include <framework/ParametricPushPullPentodeCoupledStages.h>

namespace CorvaneLib
{

void PentodeCurveSet::loadInto (ParametricPushPullPentodeCoupledStages& stage) const
{
    constexpr auto inPlace = RegressionModel::Storage::reference;
    auto& push = stage.getStages (type).getPushStage();
    auto& pull = stage.getStages (type).getPullStage();
    push.initGridCurrentInterpolator (gridPush.x, gridPush.y, gridPush.n, inPlace);
    pull.initGridCurrentInterpolator (gridPull.x, gridPull.y, gridPull.n, inPlace);
    push.initScreenCurrentInterpolator (screenPush.x, screenPush.y, screenPush.n, inPlace);
    pull.initScreenCurrentInterpolator (screenPull.x, screenPull.y, screenPull.n, inPlace);
    // Plate curves come last because they make the type ready.
    push.initPlateVoltageInterpolator (platePush.x, platePush.y, platePush.n, inPlace);
    pull.initPlateVoltageInterpolator (platePull.x, platePull.y, platePull.n, inPlace);
}

} // namespace CorvaneLib
