#pragma once

namespace Corvane
{
namespace ImpulseResponseFunctions
{

/** The n-tap minimum-phase filter whose magnitude at bins 1 .. n/2 is |target| / |reference| (zero gain
    at DC): convolving the reference with it matches the target's magnitude.

    reference and target hold n samples, output receives n samples; n is a power of two (at least 4).
    Where the reference magnitude vanishes the ratio uses a floor of the reference magnitude (one
    millionth of its peak, or 1 for a silent reference), so the filter is always finite. Allocates its
    work memory: set-up time only.
*/
void compensateToMinimumPhase (float* output, const float* reference, const float* target, int n);

} // namespace ImpulseResponseFunctions
} // namespace Corvane
