/*
 * Binds 51 consecutive parameters by shifting their index down by 17.
 */
#include "AmpSimParameterBindings.h"

AmpSimParameterBindings::AmpSimParameterBindings()
{
    for (int applicationIndex = 17; applicationIndex <= 67; ++applicationIndex)
        addBinding (applicationIndex, applicationIndex - 17);
}
