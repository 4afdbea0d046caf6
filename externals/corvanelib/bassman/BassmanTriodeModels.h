#pragma once

#include <framework/TriodeModelSet.h>

namespace CorvaneLib::BassmanTriodeModels
{
/** The Bassman unit's triode models: hdModel for the per-sample solved input stage, compositeModel for
    the gain triode and cathode follower. */
extern TriodeModelSet set;
} // namespace CorvaneLib::BassmanTriodeModels
