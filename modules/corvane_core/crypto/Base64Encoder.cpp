/*
 * Decodes Base64 text in two passes: the first rejects bad input as a whole, the second turns each
 * group of four characters into up to three bytes. Both read one table that is built at compile
 * time.
 */
#include <corvane_core/crypto/Base64Encoder.h>

#include <array>
#include <stdexcept>

namespace Corvane
{

namespace
{
// One above the largest six-bit value, 63, so it cannot be mistaken for a decoded character.
constexpr unsigned char kInvalid = 64;

constexpr std::array<unsigned char, 256> makeDecodingTable()
{
    std::array<unsigned char, 256> table{};
    for (auto& entry : table)
        entry = kInvalid;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Stops at 64 so that the terminating zero of the array gets no entry.
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char> (alphabet[i])] = i;
    table[static_cast<unsigned char> ('-')] = 62; // URL-safe alphabet
    table[static_cast<unsigned char> ('_')] = 63;
    return table;
}
} // namespace

std::string Base64Encoder::decode (std::string_view text)
{
    static constexpr std::array<unsigned char, 256> kDecodingTable = makeDecodingTable();

    const std::size_t length = text.size();
    if (length % 4 != 0)
        throw std::runtime_error ("Base64::decode input data size is not a multiple of 4");
    // Must come before the reads of the last two characters below.
    if (length == 0)
        return {};

    for (char c : text)
        if (c != '=' && kDecodingTable[static_cast<unsigned char> (c)] == kInvalid)
            throw std::runtime_error ("Base64::decode input data holds a character outside the alphabet");

    std::size_t outLength = length / 4 * 3;
    if (text[length - 1] == '=')
        --outLength;
    if (text[length - 2] == '=')
        --outLength;

    std::string out (outLength, '\0');
    std::size_t written = 0;
    auto value = [&] (char c) -> unsigned long
    { return c == '=' ? 0ul : kDecodingTable[static_cast<unsigned char> (c)]; };

    for (std::size_t i = 0; i < length && written < outLength; i += 4)
    {
        // "TWE=" gives 19, 22, 4 and 0, joined to 0x4D6100. The result length is 2, so 'M' and 'a'
        // are written and the last byte is dropped.
        const unsigned long triple =
            (value (text[i]) << 18) | (value (text[i + 1]) << 12) | (value (text[i + 2]) << 6) | value (text[i + 3]);
        for (int shift = 16; shift >= 0 && written < outLength; shift -= 8)
            out[written++] = static_cast<char> ((triple >> shift) & 0xFF);
    }
    return out;
}

} // namespace Corvane
