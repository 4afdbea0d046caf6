/*
 * Builds the display text of a number with its unit and, when the text is too long, shortens the
 * number rather than the unit.
 */
#include <corvane_audio/parameters/HostParameterText.h>
#include <corvane_core/text/CLocale.h>

#include <cmath>
#include <cstdio>

namespace Corvane
{

String HostParameterText::format (float value, int decimals, const String& unit, int maximumLength)
{
    // The host shows and parses these texts; they keep their decimal point whatever the process locale.
    const CLocale::Scope cLocale;
    char buffer[512];
    // The cap of 100 decimals keeps even the largest float, 39 digits before the point, inside the
    // buffer. Adding 0.0 turns a negative zero into a plain one, so -0.4 without decimals reads
    // "0", not "-0".
    if (decimals > 0)
        std::snprintf (buffer, sizeof (buffer), "%.*f", decimals > 100 ? 100 : decimals, static_cast<double> (value));
    else if (std::isfinite (value))
        std::snprintf (buffer, sizeof (buffer), "%.0f", std::trunc (static_cast<double> (value)) + 0.0);
    else
        std::snprintf (buffer, sizeof (buffer), "%f", static_cast<double> (value));

    const String number (buffer);
    const String unitText = unit.isNull() ? String::empty : unit;
    const String full = number.concat (" ").concat (unitText);
    if (maximumLength > 0 && full.length() > maximumLength)
    {
        // For "12.34" and "dB" with a maximum of 6, keep is 6 - 1 - 2 = 3 and the result is
        // "12.dB". A unit that uses up the limit leaves no digits but is still written whole.
        long long keep = maximumLength - 1 - unitText.length();
        keep = keep < 0 ? 0 : (keep > number.length() ? number.length() : keep);
        return number.substring (0, keep).concat (unitText);
    }
    return full;
}

} // namespace Corvane
