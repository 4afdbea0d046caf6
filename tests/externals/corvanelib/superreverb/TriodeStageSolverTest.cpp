// The per-sample triode stage's Newton solver against the full 4 x 4 reference on both preamp stages of
// the model, from clean to far overdriven, at 44.1 and 176.4 kHz.

#include "ReferenceTriodeStage.h"

#include <framework/HDFullyBypassedCathodeTriodeStage.h>
#include <superreverb/SuperReverbTriodeModels.h>
#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace SuperReverbTesting;

TEST (TriodeStageSolver, SameSamplesAsTheFullSystemSolve)
{
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto& set = CorvaneLib::SuperReverbTriodeModels::set;
    struct Stage
    {
        CorvaneLib::TriodeModel* model;
        double rg, rk, rl, cc;
    };
    const Stage stages[] = {{&set.hdModel, 68e3, 1500.0, 100e3, 1e-6}, {&set.hdModelNoCi, 120e3, 820.0, 440e3, 47e-9}};
    for (const auto& s : stages)
        for (double fs : {44100.0, 176400.0})
            for (double peak : {0.05, 1.0, 8.0, 60.0})
            {
                CorvaneLib::HDFullyBypassedCathodeTriodeStage stage (*s.model, fs, 410.0, s.rg, 100e3, s.rk, s.rl, 25e-6,
                                                                     s.cc);
                ReferenceTriodeStage reference (*s.model, fs, 410.0, s.rg, 100e3, s.rk, s.rl, 25e-6, s.cc);
                double largest = 0.0, worst = 0.0;
                const int n = static_cast<int> (fs / 5);
                for (int i = 0; i < n; ++i)
                {
                    // A chord with a hard attack: steps of many volts between samples at the high levels.
                    const double t = i / fs;
                    const double x = peak * std::exp (-3.0 * t) *
                                     (std::sin (2 * M_PI * 110.0 * t) + 0.5 * std::sin (2 * M_PI * 1650.0 * t));
                    const double y = stage.process (x);
                    const double r = reference.process (x) * stage.getOutputScale();
                    largest = std::max (largest, std::abs (r));
                    worst = std::max (worst, std::abs (y - r));
                }
                EXPECT_LE (worst, 1e-9 * largest) << "rg " << s.rg << " fs " << fs << " peak " << peak;
            }
}
