#pragma once

#include <framework/TriodeModelSet.h>

namespace CorvaneLib::AmpegSVTTriodeModels
{

/** The triode models every bass amplifier model shares; its stages use `set.compositeModel`. Built
    during static initialisation, never written afterwards. */
extern TriodeModelSet set;

} // namespace CorvaneLib::AmpegSVTTriodeModels
