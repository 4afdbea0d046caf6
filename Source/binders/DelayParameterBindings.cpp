#include "DelayParameterBindings.h"

DelayParameterBindings::DelayParameterBindings()
{
    addBinding (5, 0);  // "Delay Status" -> "Status"
    addBinding (6, 1);  // "Delay Delay Time" -> "Delay Time"
    addBinding (7, 2);  // "Delay Delay Tempo" -> "Delay Tempo"
    addBinding (8, 3);  // "Delay BPM Sync" -> "BPM Sync"
    addBinding (9, 4);  // "Delay Feedback" -> "Feedback"
    addBinding (10, 6); // "Delay Mix" -> "Wet Level"
}
