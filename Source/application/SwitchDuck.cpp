#include "SwitchDuck.h"

#include <algorithm>
#include <cmath>

void SwitchDuck::setLengths (double downSeconds, double upSeconds, double rate)
{
    downStep = 1.0 / std::max (1.0, downSeconds * rate);
    upStep = 1.0 / std::max (1.0, upSeconds * rate);
}

bool SwitchDuck::apply (bool changeWaits, float* a, float* b, int n)
{
    falling = falling || changeWaits;
    if (! falling && position >= 1.0)
        return false;
    if (changeWaits && position <= 0.0)
    {
        std::fill (a, a + n, 0.0f);
        if (b != nullptr)
            std::fill (b, b + n, 0.0f);
        return true;
    }
    for (int i = 0; i < n; ++i)
    {
        // Once falling it reaches silence: turned back up on the way down, the gain would bend where
        // its slope is steepest.
        if (falling && position > 0.0)
            position = std::max (0.0, position - downStep);
        else if (! changeWaits)
        {
            falling = false;
            position = std::min (1.0, position + upStep);
        }
        // Zero slope and zero curvature at both ends: a raised cosine's jump in curvature where it leaves
        // full gain reads above 4 kHz on a clean model's note, whose own treble lies near -110 dBFS.
        const auto g = static_cast<float> (position - std::sin (2.0 * M_PI * position) / (2.0 * M_PI));
        a[i] *= g;
        if (b != nullptr)
            b[i] *= g;
    }
    return changeWaits && position <= 0.0;
}
