#pragma once

#include "api/CancelFlags.h"

#include <juce_core/juce_core.h>

#include <string>

/**
    Reads JSON that comes from outside the program (service answers, token payloads) into a juce::var, strictly
    after RFC 8259 and within fixed bounds, so no answer can exhaust the stack or be read into a wrong value:

    - the root is an object or an array; only white space may follow it;
    - objects and arrays nest at most maxDepth deep;
    - the text must be UTF-8 in its shortest form (no overlong forms, no surrogates, nothing above U+10FFFF);
      strings take the standard escapes, \u sequences with surrogate pairs joined, and
      refuse raw control characters, lone surrogates, \u0000 and empty member names;
    - integers are exact up to 64 bits (an int when it fits, otherwise an int64); an integer beyond 64 bits,
      or a number with a fraction or an exponent, is a double;
    - a text holds at most maxValues values (members, elements and the root counted), an object at most
      maxMembers members, and a text uses at most maxNames distinct member names, so that no answer within
      the transport's size bound keeps a reader busy: member names become juce::Identifiers (a process-wide
      sorted pool, and a linear search in every object), whose cost grows with the square of their number,
      and every value is an object of its own. The service's answers hold a few dozen values.

    A member name given twice keeps its first place and takes the last value. A raised stop flag ends the
    parse within a few thousand values. On failure `out` is void and the result names the first fault.
*/
class ServiceJson
{
public:
    static constexpr int maxDepth = 64;
    static constexpr int maxMembers = 256;
    static constexpr int maxNames = 1024;
    static constexpr int maxValues = 65536;

    static juce::Result parse (const std::string& text, juce::var& out, const CancelFlags& cancel = {});
};
