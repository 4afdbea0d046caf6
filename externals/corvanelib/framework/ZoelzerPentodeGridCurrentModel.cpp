/*
 * Evaluates the control-grid law and its slopes through the triode model's static functions, so a
 * change there alters both devices. Only vg - vk matters; the screen and plate voltages are
 * ignored.
 */
#include <framework/ZoelzerPentodeGridCurrentModel.h>

#include <framework/ZoelzerTriodeGridCurrentModel.h>

namespace CorvaneLib
{

double ZoelzerPentodeGridCurrentModel::calculateGridCurrent (double vg, double vk, double, double) const
{
    return ZoelzerTriodeGridCurrentModel::current (vg - vk, parameters.xi, parameters.gg, parameters.cg,
                                                   parameters.ig0);
}

double ZoelzerPentodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg (double vg, double vk, double,
                                                                              double) const
{
    // The constant ig0 drops out of the slope.
    return ZoelzerTriodeGridCurrentModel::derivative (vg - vk, parameters.xi, parameters.gg, parameters.cg);
}

double ZoelzerPentodeGridCurrentModel::calculateGridCurrent1stDerivativeByVk (double vg, double vk, double,
                                                                              double) const
{
    // The law sees only vg - vk, so raising the cathode acts like lowering the grid.
    return -ZoelzerTriodeGridCurrentModel::derivative (vg - vk, parameters.xi, parameters.gg, parameters.cg);
}

} // namespace CorvaneLib
