#pragma once

#include <framework/TriodeComponents.h>
#include <framework/TriodeGridCurrentModel.h>
#include <framework/TriodePlateCurrentModel.h>

namespace CorvaneLib
{

/** A composite triode: a grid law, a plate law and the small-signal components. The laws are
    referenced, not owned; the amplifier unit that owns them outlives every stage built on them. */
struct TriodeModel
{
    TriodeGridCurrentModel& gridCurrentModel;
    TriodePlateCurrentModel& plateCurrentModel;
    TriodeComponents components;
};

} // namespace CorvaneLib
