#pragma once

// Power-stage curves for the model tests, made the way the build-time generator makes them: a DC
// operating-point sweep of each push and pull tube in the model's own power-stage circuit, each
// solve starting from the previous one. They stand in when a build carries no generated tables.

#include <framework/ParametricPushPullPentodeCoupledStages.h>
#include <framework/PentodeTube.h>
#include <framework/PushPullPentodeStage.h>
#include <superreverb/PowerStageCurves.h>
#include <superreverb/SuperReverb.h>

#include <vector>

namespace SuperReverbTesting
{

inline const CorvaneLib::PowerStageCurves& sweptPowerStageCurves()
{
    using namespace CorvaneLib;
    struct Tables
    {
        std::vector<double> x;
        std::vector<double> y[PowerStageCurves::numTubes][2][3]; // tube, side, quantity
        PowerStageCurves curves;
    };
    static const Tables tables = [] {
        Tables t;
        for (int i = 0; i <= 900; ++i) // -300 V .. +150 V in 0.5 V steps
            t.x.push_back (-300.0 + 0.5 * i);
        const auto components = SuperReverb::powerStageComponents();
        const PentodeType types[PowerStageCurves::numTubes] = {EL34, SixL6GC, KT88};
        const int n = static_cast<int> (t.x.size());
        std::vector<PentodeStageStatus> points (t.x.size());
        for (int tube = 0; tube < PowerStageCurves::numTubes; ++tube)
        {
            for (int s = 0; s < 2; ++s)
            {
                // The push table comes from the 0.975x tube, the pull table from the 1.025x one.
                PentodeTube device (types[tube], s == 0 ? PentodeTube::pullScale : PentodeTube::pushScale);
                PushPullPentodeStage stage (device.getModel(), s == 0 ? components.push : components.pull, 176400.0);
                stage.sweepDC (t.x.data(), n, points.data());
                for (const auto& p : points)
                {
                    t.y[tube][s][0].push_back (p.ig);
                    t.y[tube][s][1].push_back (p.is);
                    t.y[tube][s][2].push_back (p.vp);
                }
            }
        }
        for (int tube = 0; tube < PowerStageCurves::numTubes; ++tube)
        {
            auto curve = [&] (int s, int q) { return PowerStageCurves::Curve{t.x.data(), t.y[tube][s][q].data(), n}; };
            t.curves.tubes[tube].push = {curve (0, 0), curve (0, 1), curve (0, 2)};
            t.curves.tubes[tube].pull = {curve (1, 0), curve (1, 1), curve (1, 2)};
        }
        return t;
    }();
    return tables.curves;
}

} // namespace SuperReverbTesting
