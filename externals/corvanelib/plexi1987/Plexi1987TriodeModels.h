#pragma once

#include <framework/TriodeModelSet.h>

namespace CorvaneLib::Plexi1987TriodeModels
{

/** The two-channel amplifier's triode set: hdModel for both input stages, compositeModel for the
    driver and its cathode follower. Filled at start-up; stages keep references into it. */
extern TriodeModelSet set;

} // namespace CorvaneLib::Plexi1987TriodeModels
