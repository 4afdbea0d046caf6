// The two-triode input stage under violent drive: square steps and noise from 5 V to 1e9 V at the
// base and the oversampled rate (recovery at the base rate). Its solve may run out of budget there, but it never runs away: every
// output is finite and within the stage's reach, every node stays where the circuit can take it, a
// non-finite drive leaves the state as it was, and silence afterwards brings it back to its
// operating point.
#include <bassman/Bassman.h>
#include <bassman/BassmanTriodeModels.h>

#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace CorvaneLib;

TEST (BassmanInputStage, ViolentStepsStayFiniteBoundedAndRecover)
{
    Corvane::Testing::ScopedFlushDenormals flush;
    constexpr double supply = 325.0;
    for (float rate : {44100.0f, 176400.0f})
    {
        Bassman model (rate);
        auto& stage = model.getInputStage();
        const auto idle = stage.getResetNodes();
        const double reach = supply * stage.getOutputScale();
        std::mt19937 rng (5);
        std::uniform_real_distribution<double> unit (-1.0, 1.0);
        for (double step : {5.0, 50.0, 300.0, 1e3, 1e5, 1e9})
        {
            for (int n = 0; n < 8000; ++n)
            {
                const double x = n < 4000 ? ((n / 500) % 2 ? step : -step) : step * unit (rng);
                const double y = stage.process (x);
                ASSERT_TRUE (std::isfinite (y)) << rate << " Hz, step " << step;
                ASSERT_LE (std::abs (y), reach * (1 + 1e-12));
                const auto& v = stage.getLastNodes();
                ASSERT_TRUE (v.vk >= 0 && v.vk <= supply);
                ASSERT_TRUE (v.vp1 >= v.vk && v.vp1 <= supply && v.vp2 >= v.vk && v.vp2 <= supply);
                ASSERT_TRUE (std::abs (v.vo1) <= supply && std::abs (v.vo2) <= supply);
                ASSERT_LE (std::abs (v.vg1), std::abs (x) + supply);
            }

            const auto before = stage.getLastNodes();
            EXPECT_TRUE (std::isfinite (stage.process (std::numeric_limits<double>::quiet_NaN())));
            const auto after = stage.getLastNodes();
            EXPECT_EQ (after.vp1, before.vp1);
            EXPECT_EQ (after.vo1, before.vo1);

            // Silence: the cathode capacitor settles within a fraction of a second, the coupling
            // capacitors (1 µF into 1 MΩ, about 1 s) within seconds.
            if (rate > 50000.0f)
                continue;
            for (int n = 0; n < static_cast<int> (rate * 8); ++n)
                stage.process (0.0);
            const auto settled = stage.getLastNodes();
            EXPECT_NEAR (settled.vk, idle.vk, 1e-3) << "step " << step;
            EXPECT_NEAR (settled.vp1, idle.vp1, 0.02) << "step " << step;
            EXPECT_NEAR (settled.vo1, 0.0, 0.2) << "step " << step;
        }
    }
}

// The operating point the stage starts from satisfies Kirchhoff's current law at every node with the
// tube laws themselves: each plate's resistor carries its plate current, the cathode resistor both.
TEST (BassmanInputStage, StartsAtItsDcOperatingPoint)
{
    Bassman model (44100.0f);
    const auto& v = model.getInputStage().getResetNodes();
    const auto& plate = BassmanTriodeModels::set.hdModel.plateCurrentModel;
    const double ip1 = plate.calculatePlateCurrent (v.vg1, v.vk, v.vp1);
    const double ip2 = plate.calculatePlateCurrent (0.0, v.vk, v.vp2);
    EXPECT_NEAR ((325.0 - v.vp1) / 100e3, ip1, 1e-10);
    EXPECT_NEAR ((325.0 - v.vp2) / 100e3, ip2, 1e-10);
    EXPECT_NEAR (v.vk / 820.0, ip1 + ip2, 1e-10);
    EXPECT_NEAR (v.vo1, 0.0, 1e-9);
    EXPECT_NEAR (v.vo2, 0.0, 1e-9);
    EXPECT_GT (ip1, 1e-4); // both triodes conduct: about 1.1 mA each
    EXPECT_GT (v.vp1, 150.0);
    EXPECT_LT (v.vp1, 300.0);
}
