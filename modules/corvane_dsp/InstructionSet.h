#pragma once

namespace Corvane
{

/** Selects the vector code of a DSP template's inner loops. Every choice gives the same results within
    floating-point error; 1 (two-lane double / four-lane float vectors) is the one the system uses. */
enum InstructionSet : int
{
    InstructionSetScalar = 0,
    InstructionSetSSE2 = 1
};

} // namespace Corvane
