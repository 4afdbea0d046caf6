/*
 * Declares the block's 51 parameters, taking their names from the application's table so that the
 * two cannot drift apart.
 */
#include "AmpSimulatorPassThrough.h"

#include "application/ApplicationParameters.h"

namespace
{
struct AmpRows
{
    PassThroughModule<double>::Row rows[51];
    AmpRows()
    {
        for (int i = 0; i < 51; ++i)
            rows[i] = { ApplicationParameters::table[17 + i].name, 0.0f, 1.0f, 0.5f };
    }
};
}

// The temporary AmpRows lives only until the base constructor returns.
AmpSimulatorPassThrough::AmpSimulatorPassThrough (float sampleRate)
    : PassThroughModule<double> ("Amp Simulator", AmpRows().rows, 51, 1, sampleRate)
{
    reloadProgram();
}
