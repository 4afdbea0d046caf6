#pragma once

#include <corvane_core/text/String.h>

namespace Corvane
{

/** The built-in value-to-text rule of host parameters without a text callback of their own. */
class HostParameterText
{
public:
    /** The number with decimals digits (decimals > 0), or its integer part truncated toward zero, then one
        blank and the unit (the blank also for an empty unit). When maximumLength > 0 and the text is
        longer, the number is cut to maximumLength - 1 - (unit length) characters and followed directly by
        the unit. */
    static String format (float value, int decimals, const String& unit, int maximumLength);
};

} // namespace Corvane
