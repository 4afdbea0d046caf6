/*
 * Holds the single definition of the triode set declared extern.
 */
#include <superreverb/SuperReverbTriodeModels.h>

namespace CorvaneLib::SuperReverbTriodeModels
{

TriodeModelSet set;

} // namespace CorvaneLib::SuperReverbTriodeModels
