#pragma once

#include <framework/TriodeModelSet.h>

namespace CorvaneLib::SuperReverbTriodeModels
{

/** The Super Reverb unit's triode models; the preamp stages reference set.hdModel and set.hdModelNoCi. */
extern TriodeModelSet set;

} // namespace CorvaneLib::SuperReverbTriodeModels
