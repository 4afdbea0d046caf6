#pragma once

#include <framework/ParametricPushPullPentodeCoupledStages.h>

#include <vector>

namespace Plexi1987Testing
{

/** Makes sure the selected power pair has plate-voltage curves: when the build carries no generated
    tables, each tube type's push and pull curves are swept here from the power stage's own DC solve
    (0.1 V grid steps over the range the amplifier can reach), as the table generator does. */
inline void ensurePowerCurves (CorvaneLib::ParametricPushPullPentodeCoupledStages& power)
{
    using namespace CorvaneLib;
    for (PentodeType type : {EL34, SixL6GC, KT88})
    {
        if (power.hasCurves (type))
            continue;
        auto& pair = power.getStages (type);
        for (auto* side : {&static_cast<BaseUnbypassedCathodePentodeStage&> (pair.getPushStage()),
                           &static_cast<BaseUnbypassedCathodePentodeStage&> (pair.getPullStage())})
        {
            const int n = 5001;
            std::vector<double> x (n), y (n);
            std::vector<PentodeStageStatus> s (n);
            for (int i = 0; i < n; ++i)
                x[size_t (i)] = -250.0 + 0.1 * i;
            // Solve outward from the idle point so each solve starts next to its answer.
            const int idle = 2050; // -45 V
            side->sweepDC (x.data() + idle, n - idle, s.data() + idle);
            std::vector<double> down (x.rend() - idle - 1, x.rend());
            std::vector<PentodeStageStatus> downStatus (down.size());
            side->sweepDC (down.data(), int (down.size()), downStatus.data());
            for (size_t k = 0; k < down.size(); ++k)
                s[size_t (idle) - k] = downStatus[k];
            for (int i = 0; i < n; ++i)
                y[size_t (i)] = s[size_t (i)].vp;
            side->initPlateVoltageInterpolator (x.data(), y.data(), n);
        }
        power.setIdleStateFromSettings (type);
    }
}

} // namespace Plexi1987Testing
