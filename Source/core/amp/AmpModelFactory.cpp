/*
 * Builds the wrapper for each model slot; createAmplifier turns a slot number into one of six
 * create functions, while the overdrive has its own outside that numbering. AmpSimulator runs
 * these calls in parallel tasks, so a create function must not change unguarded shared state.
 */
#include <core/amp/AmpModelFactory.h>

#include <core/amp/AmpegSVT.h>
#include <core/amp/CircuitModelWrapper.h>
#include <core/amp/CorvaneKX450.h>
#include <core/amp/FenderSuperReverb.h>
#include <core/amp/MarshallJCM800.h>
#include <core/amp/MarshallPlexi1987.h>
#include <core/amp/PassThroughModel.h>

namespace Corvane
{

// One line per slot: a slot switches to its circuit model's wrapper here when the model is built.
AudioProcessorLite<double>* AmpModelFactory::createUberschall (float rate) { return new CircuitModelWrapper<PassThroughModel<19>, 19> (rate); }
AudioProcessorLite<double>* AmpModelFactory::createJcm800 (float rate) { return new MarshallJCM800 (rate); }
AudioProcessorLite<double>* AmpModelFactory::createPlexi1987 (float rate) { return new MarshallPlexi1987 (rate); }
AudioProcessorLite<double>* AmpModelFactory::createSuperReverb (float rate) { return new FenderSuperReverb (rate); }
// The two 12s must agree; the block drives rows 1 to 7 of them.
AudioProcessorLite<double>* AmpModelFactory::createBassman (float rate) { return new CircuitModelWrapper<PassThroughModel<12>, 12> (rate); }
AudioProcessorLite<double>* AmpModelFactory::createAmpegSVT (float rate) { return new AmpegSVT (rate); }
AudioProcessorLite<double>* AmpModelFactory::createKX450 (float rate) { return new CorvaneKX450 (rate); }

// AmpSimulator indexes its binding tables, trims and voicings by the same numbers, so reordering
// the cases would send knobs to the wrong model.
AudioProcessorLite<double>* AmpModelFactory::createAmplifier (int number, float rate)
{
    switch (number)
    {
        case 0: return createUberschall (rate);
        case 1: return createJcm800 (rate);
        case 2: return createPlexi1987 (rate);
        case 3: return createSuperReverb (rate);
        case 4: return createBassman (rate);
        case 5: return createAmpegSVT (rate);
        // Number 6 ends here too: the overdrive cannot be reached by number.
        default: return nullptr;
    }
}

} // namespace Corvane
