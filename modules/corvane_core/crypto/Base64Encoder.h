#pragma once

#include <string>
#include <string_view>

namespace Corvane
{

/**
    Base64 decoding (RFC 4648), standard and URL-safe alphabets.

    Service tokens carry their payload in the URL-safe alphabet, so '-' and '_' decode as '+' and '/' do.
*/
class Base64Encoder
{
public:
    /**
        Decodes Base64 text into bytes.

        An "=" counts as a zero value wherever it stands; one or two of them at the end shorten the result by one
        byte each. Throws std::runtime_error when the length is not a multiple of 4 ("Base64::decode input data
        size is not a multiple of 4") and when the text holds a character outside both alphabets ("Base64::decode
        input data holds a character outside the alphabet"), before producing anything.
    */
    static std::string decode (std::string_view text);
};

} // namespace Corvane
