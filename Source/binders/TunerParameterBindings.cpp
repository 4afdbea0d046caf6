#include "TunerParameterBindings.h"

TunerParameterBindings::TunerParameterBindings()
{
    addBinding (1, 0); // "Tuner Status" -> "Status"
}
