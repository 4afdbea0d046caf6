/*
 * Builds one power tube from a row of nominal values. The constructor looks up the row for the
 * type, multiplies it by the tube's scale and hands the results to the plate, screen and grid laws
 * and to the composite model, which is built on those three laws.
 */
#include <framework/PentodeTube.h>

#include <stdexcept>

namespace CorvaneLib
{

namespace
{
// Koren values per type: mu, ex, kg1, kg2, kp, kvb; then rp (ohms) and cgk, cgp, cpk (pF).
const PentodeTube::NominalValues table[numPentodeTypes] = {
    {11, 1.35, 650, 4200, 60, 24, 4700, 2.3e-12, 2.4e-12, 0.9e-12},
    {8.7, 1.35, 1460, 4500, 48, 12, 4700, 2.3e-12, 2.4e-12, 0.9e-12},
    {8.8, 1.35, 730, 4200, 32, 16, 4700, 2.3e-12, 2.4e-12, 0.9e-12},
    {12.49, 1.487, 1058.5, 4500, 56.64, 19.4, 4700, 16.5e-12, 1e-12, 9e-12},
    {21.29, 1.24, 401.7, 4500, 111.04, 17.9, 4700, 10e-12, 0.6e-12, 5.1e-12},
    {12.67, 1.198, 915, 4500, 38.07, 30.2, 1000, 14e-12, 0.85e-12, 12e-12},
    {8.45, 1.247, 642.5, 4500, 48.92, 20.9, 16000, 15e-12, 10e-12, 1.3e-12},
};

// The grid law is the same for every type.
constexpr double nominalGg = 3.263e-4, nominalCg = 11.99, nominalXi = 1.156, nominalIg0 = 0;
} // namespace

const PentodeTube::NominalValues& PentodeTube::nominalValues (PentodeType type)
{
    // The enum's underlying type is a 32-bit integer, so a cast can carry an index with no row;
    // numPentodeTypes itself is refused too.
    if (type < 0 || type >= numPentodeTypes)
        throw std::out_of_range ("unknown pentode type");
    return table[type];
}

PentodeTube::PentodeTube (PentodeType type, double k)
    : model{grid, screen, plate}
{
    const auto& v = nominalValues (type);
    KorenPentodePlateCurrentModel::Parameters p;
    // A scale of 1.025 turns the first row's mu of 11 into 11.275. The exponent is scaled like the
    // other values.
    p.mu = v.mu * k;
    p.ex = v.ex * k;
    p.kg1 = v.kg1 * k;
    p.kg2 = v.kg2 * k;
    p.kp = v.kp * k;
    p.kvb = v.kvb * k;
    p.vct = 0;
    plate.setParameters (p);
    // The screen law shares mu, ex and kg2 with the plate law, so both must be given the same
    // scaled values.
    screen.setParameters ({v.mu * k, v.ex * k, v.kg2 * k});
    grid.setParameters ({nominalGg * k, nominalCg * k, nominalXi * k, nominalIg0 * k});
    model.rp = v.rp * k;
    model.cgk = v.cgk * k;
    model.cgp = v.cgp * k;
    model.cpk = v.cpk * k;
}

} // namespace CorvaneLib
