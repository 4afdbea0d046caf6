/*
 * Puts runs and results into words for the printed table, such as "Sine, 48000 Hz"; a result's
 * line is built around its run's description.
 */
#include "ClickRows.h"

#include <cstdio>

const char* nameOf (ClickSignal signal)
{
    switch (signal)
    {
        case ClickSignal::sine: return "Sine";
        case ClickSignal::guitar: return "Guitar";
        case ClickSignal::bass: return "Bass";
    }
    return "?";
}

std::string ClickRun::describe() const
{
    return std::string (nameOf (signal)) + ", " + std::to_string (int (rate)) + " Hz"
           + (cabinetOnWorker ? ", cabinet on its worker" : "");
}

std::string ClickResult::describe() const
{
    char figure[32];
    // The plus flag shows the sign of a rise as well as of a fall: 3.01 becomes "+3.0 dB".
    std::snprintf (figure, sizeof (figure), "%+.1f dB", riseDb);
    return row + ": " + move + " | " + run + " | " + (channel == 0 ? "left" : "right") + ": " + figure
           + (exception.empty() ? "" : " (accepted: " + exception + ")");
}
