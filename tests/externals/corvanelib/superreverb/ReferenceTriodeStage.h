#pragma once

// Reference for the per-sample triode stage: the same node equations and trapezoidal companions,
// every Newton step solved as the full 4 x 4 system by Gaussian elimination with partial pivoting.
// The stage's own solver must give the same samples (tests) and is timed against it (benchmarks).

#include <framework/LinearSystem.h>
#include <framework/TriodeModel.h>

#include <cmath>

namespace SuperReverbTesting
{

class ReferenceTriodeStage
{
public:
    ReferenceTriodeStage (CorvaneLib::TriodeModel& m, double fs, double supply, double rg, double rp, double rk,
                          double rl, double ck, double cc)
        : model (m), twoFs (2.0 * fs), supply (supply), gRg (1.0 / rg), gRp (1.0 / rp), gRk (1.0 / rk), gRl (1.0 / rl),
          gGP (twoFs * m.components.cgp), gK (twoFs * ck), gC (twoFs * cc)
    {
    }

    double process (double x)
    {
        double v[4] = {2.0 * last[0] - before[0], 2.0 * last[1] - before[1], 2.0 * last[2] - before[2],
                       2.0 * last[3] - before[3]}; // vg, vp, vk, vo
        const double lastGP = last[0] - last[1], lastC = last[1] - last[3];
        for (int step = 0; step < 100; ++step)
        {
            double ig, gg, gk, gp, ip, pg, pk, pp;
            model.gridCurrentModel.calculateGridCurrentAndDerivatives (v[0], v[2], v[1], ig, gg, gk, gp);
            model.plateCurrentModel.calculatePlateCurrentAndDerivatives (v[0], v[2], v[1], ip, pg, pk, pp);
            const double iGP = gGP * ((v[0] - v[1]) - lastGP) - hGP;
            const double iC = gC * ((v[1] - v[3]) - lastC) - hC;
            const double iK = gK * (v[2] - last[2]) - hK;
            double F[4] = {(x - v[0]) * gRg - ig - iGP, (supply - v[1]) * gRp - ip + iGP - iC, iC - v[3] * gRl,
                           ip + ig - v[2] * gRk - iK};
            double J[4][4] = {{-gRg - gg - gGP, -gp + gGP, -gk, 0.0},
                              {-pg + gGP, -gRp - pp - gGP - gC, -pk, gC},
                              {0.0, gC, 0.0, -gC - gRl},
                              {pg + gg, pp + gp, pk + gk - gRk - gK, 0.0}};
            double dx[4];
            if (! CorvaneLib::LinearSystem<4>::solve (J, F, dx))
                break;
            bool small = true;
            for (int k = 0; k < 4; ++k)
            {
                v[k] -= dx[k];
                small = small && std::abs (dx[k]) <= 1e-6;
            }
            if (small)
                break;
        }
        hGP = gGP * ((v[0] - v[1]) - lastGP) - hGP;
        hK = gK * (v[2] - last[2]) - hK;
        hC = gC * ((v[1] - v[3]) - lastC) - hC;
        for (int k = 0; k < 4; ++k)
        {
            before[k] = last[k];
            last[k] = v[k];
        }
        return v[3];
    }

    /** Starts from given node voltages (grid, plate, cathode, output) with empty companions. */
    void setNodes (double vg, double vp, double vk, double vo)
    {
        last[0] = before[0] = vg;
        last[1] = before[1] = vp;
        last[2] = before[2] = vk;
        last[3] = before[3] = vo;
        hGP = hK = hC = 0.0;
    }

private:
    CorvaneLib::TriodeModel& model;
    double twoFs, supply, gRg, gRp, gRk, gRl, gGP, gK, gC;
    double last[4] = {0, 300, 2, 0}, before[4] = {0, 300, 2, 0};
    double hGP = 0, hK = 0, hC = 0;
};

} // namespace SuperReverbTesting
