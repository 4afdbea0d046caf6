#pragma once

#include <framework/TriodeModelSet.h>

namespace CorvaneLib::UberschallTriodeModels
{
/** The amplifier unit's own triode model set; every triode stage of the model references its
    compositeModel. Filled during static initialisation, never written afterwards. */
extern TriodeModelSet set;
} // namespace CorvaneLib::UberschallTriodeModels
