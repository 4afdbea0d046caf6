/*
 * Sets up the rate, components and blocker; solving the idle point is left to derived classes.
 */
#include <framework/BaseCoupledStages.h>

namespace CorvaneLib
{

BaseCoupledStages::BaseCoupledStages (TriodeModel& m, const CoupledStagesComponents& c, double fs)
    : model (m)
    , sampleRate (fs)
    , samplePeriod (1.0 / fs)
    , components (c)
{
    blocker.setCutoff (10.0);
    blocker.setSampleRate (fs);
}

} // namespace CorvaneLib
