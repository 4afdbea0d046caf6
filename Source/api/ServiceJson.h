#pragma once

#include <juce_core/juce_core.h>

#include <string>

/**
    Reads JSON that comes from outside the program (service answers, token payloads) into a juce::var, strictly
    after RFC 8259 and within fixed bounds, so no answer can exhaust the stack or be read into a wrong value:

    - the root is an object or an array; only white space may follow it;
    - objects and arrays nest at most maxDepth deep;
    - the text must be UTF-8; strings take the standard escapes, \u sequences with surrogate pairs joined, and
      refuse raw control characters, lone surrogates, \u0000 and empty member names;
    - integers are exact up to 64 bits (an int when it fits, otherwise an int64); an integer beyond 64 bits,
      or a number with a fraction or an exponent, is a double.

    On failure `out` is void and the result names the first fault.
*/
class ServiceJson
{
public:
    static constexpr int maxDepth = 64;

    static juce::Result parse (const std::string& text, juce::var& out);
};
