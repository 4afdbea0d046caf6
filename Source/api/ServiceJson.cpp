/*
 * Builds a juce::var tree from a text by recursive descent. parse first checks the encoding of the
 * whole buffer, then sets up a Reader, whose value method picks object, array, string, literal or
 * number by the next character; object and array call value again for what they contain. Each
 * failing step records a message through fail and returns false, and the callers pass that false
 * straight up, so the first fault ends the parse. The caller's var is filled only once the whole
 * text has been accepted.
 */
#include "api/ServiceJson.h"

#include <corvane_core/crypto/KeyedHash.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace
{
/** UTF-8 in its shortest form (RFC 3629): no overlong form, no surrogate, nothing above U+10FFFF. */
bool isShortestFormUtf8 (const unsigned char* bytes, size_t size) noexcept
{
    // Each turn of the loop consumes one whole character, so i stands where a lead byte is due
    // whenever the condition is tested. The bytes E2 82 AC, for example, take the three-byte case,
    // pass the checks and move i on by 3. An empty text passes.
    size_t i = 0;
    while (i < size)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // The continuation bytes that may follow the lead byte, and the narrower range of the first one.
        size_t continuations = 0;
        unsigned low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            continuations = 2;
            if (lead == 0xe0)
                low = 0xa0; // below: an overlong form
            else if (lead == 0xed)
                high = 0x9f; // above: a surrogate
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            continuations = 3;
            if (lead == 0xf0)
                low = 0x90; // below: an overlong form
            else if (lead == 0xf4)
                high = 0x8f; // above: beyond U+10FFFF
        }
        else
            return false; // a continuation byte, an overlong two-byte lead (C0, C1) or F5 to FF
        // i is below size, so the subtraction cannot wrap. The length test has to come first: it
        // keeps bytes[i + 1] and the loop below inside the buffer. E0 80 80 is refused here,
        // because 80 lies below the A0 set for E0.
        if (size - i - 1 < continuations || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k <= continuations; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
        i += continuations + 1;
    }
    return true;
}

// The cursor and running counts for one text. parse makes a new one per call, because the value
// count and the names apply to the whole text and not to a single object. It points into the
// caller's text and refers to the caller's flags, so both must outlive it. p moves forward only
// and stops at end at the latest.
struct Reader
{
    const char* p;
    const char* end;
    const CancelFlags& cancel;
    const char* fault = nullptr;
    /** The member names met so far, each made a juce::Identifier once; hashed under the process's random key, so
        that an answer cannot choose names that all fall into one bucket. */
    std::unordered_map<std::string, juce::Identifier, Corvane::KeyedHash> names {};
    int valuesRead = 0;
    /** Values left before the stop flags are looked at again. */
    int valuesBeforeCheck = 0;
    static constexpr int valuesBetweenChecks = 1024;

    // Returns false so that a caller can write "return fail (...)". A message already recorded
    // stays, which keeps the fault nearest to its cause.
    bool fail (const char* message)
    {
        if (fault == nullptr)
            fault = message;
        return false;
    }
    void skipWhitespace()
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    // White space is skipped even when the answer is false, so p is left on the next significant
    // character and the caller can try another one there. After the last member, take (',') fails
    // and take ('}') then looks at the same place.
    bool take (char c)
    {
        skipWhitespace();
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }
    // Matches the word's letters only; what follows is left to the caller. In [truex] the word is
    // accepted and the x then fails as a missing ',' or ']'.
    bool literal (const char* word, juce::var value, juce::var& out)
    {
        for (const char* w = word; *w != 0; ++w, ++p)
            if (p == end || *p != *w)
                return fail ("Unknown word");
        out = std::move (value);
        return true;
    }

    // depth is the number of containers around this value. The root is read with 0 and its own
    // object or array gets 1, so 64 nested arrays pass and the 65th is refused.
    bool value (juce::var& out, int depth)
    {
        if (++valuesRead > ServiceJson::maxValues)
            return fail ("Too many values");
        // The counter starts at 0, so the very first value already looks at the flags; with 1024
        // as the refill, the next looks come at values 1026 and 2051.
        if (--valuesBeforeCheck < 0)
        {
            valuesBeforeCheck = valuesBetweenChecks;
            if (cancel.isRaised())
                return fail ("Cancelled");
        }
        skipWhitespace();
        if (p == end)
            return fail ("Unexpected end of text");
        switch (*p)
        {
            case '{': return object (out, depth + 1);
            case '[': return array (out, depth + 1);
            case '"':
            {
                juce::String text;
                if (! string (text))
                    return false;
                out = text;
                return true;
            }
            case 't': return literal ("true", true, out);
            case 'f': return literal ("false", false, out);
            case 'n': return literal ("null", juce::var(), out);
            // Any other character ends up here too, so a stray letter or a ']' after a trailing
            // comma is reported as a bad number.
            default: return number (out);
        }
    }

    bool object (juce::var& out, int depth)
    {
        if (depth > ServiceJson::maxDepth)
            return fail ("Nested too deeply");
        ++p;
        // The var takes its reference at once, so every failing return below releases the object
        // together with its members. The raw pointer is usable as long as out holds that
        // reference.
        auto* object = new juce::DynamicObject();
        out = juce::var (object);
        if (take ('}'))
            return true;
        do
        {
            skipWhitespace();
            std::string nameBytes;
            // This also refuses a trailing comma: in {"a":1,} the loop comes round again and finds
            // '}' where a name must start.
            if (p == end || *p != '"')
                return fail ("Expected a member name");
            if (! string (nameBytes))
                return false;
            // juce::Identifier does not allow an empty name, so this must come before one is made.
            if (nameBytes.empty())
                return fail ("Empty member name");
            auto found = names.find (nameBytes);
            if (found == names.end())
            {
                // Tested only for a name not met before, so a text that already uses 1024 names
                // may go on repeating them.
                if (names.size() >= static_cast<size_t> (ServiceJson::maxNames))
                    return fail ("Too many member names");
                const auto text = juce::String::fromUTF8 (nameBytes.data(), static_cast<int> (nameBytes.size()));
                const juce::Identifier name (text);
                found = names.emplace (std::move (nameBytes), name).first;
            }
            if (! take (':'))
                return fail ("Expected ':'");
            juce::var member;
            if (! value (member, depth))
                return false;
            // A name given again keeps its place and takes the new value.
            object->setProperty (found->second, std::move (member));
            // Tested after the member is set, so a repeated name, which adds no property, does not
            // count towards the limit.
            if (object->getProperties().size() > ServiceJson::maxMembers)
                return fail ("Too many members in an object");
        } while (take (','));
        return take ('}') || fail ("Expected ',' or '}'");
    }

    bool array (juce::var& out, int depth)
    {
        if (depth > ServiceJson::maxDepth)
            return fail ("Nested too deeply");
        ++p;
        out = juce::var (juce::Array<juce::var>());
        // Points at the array inside out, so out must not be assigned again while the loop adds
        // elements.
        auto* elements = out.getArray();
        if (take (']'))
            return true;
        do
        {
            juce::var element;
            if (! value (element, depth))
                return false;
            elements->add (element);
        } while (take (','));
        return take (']') || fail ("Expected ',' or ']'");
    }

    // Expects p just after the 'u' and leaves it after the fourth digit. The length is tested once
    // up front, so the loop can read without comparing with end. The digits 00e9 give 0, 0, 14 and
    // then 14 * 16 + 9 = 233.
    bool hex4 (std::uint32_t& code)
    {
        if (end - p < 4)
            return fail ("Short \\u escape");
        code = 0;
        for (int i = 0; i < 4; ++i, ++p)
        {
            const char c = *p;
            const int digit = c >= '0' && c <= '9' ? c - '0'
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return fail ("Bad \\u escape");
            code = code * 16 + static_cast<std::uint32_t> (digit);
        }
        return true;
    }

    bool string (juce::String& out)
    {
        std::string bytes;
        if (! string (bytes))
            return false;
        // The cast to int cannot overflow: parse limits the text to the int range, and decoding an
        // escape never makes it longer.
        out = juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
        return true;
    }

    /** The string's bytes, escapes decoded. */
    bool string (std::string& bytes)
    {
        // Callers have already seen the quote at p, so this step needs no test against end.
        ++p; // the opening quote
        for (;;)
        {
            if (p == end)
                return fail ("Unterminated string");
            const auto c = static_cast<unsigned char> (*p++);
            if (c == '"')
                break;
            if (c < 0x20)
                return fail ("Control character in a string");
            if (c != '\\')
            {
                // Bytes of multi-byte characters are copied one by one without a check, relying on
                // parse having checked the whole text before reading.
                bytes += static_cast<char> (c);
                continue;
            }
            if (p == end)
                return fail ("Unterminated string");
            const char e = *p++;
            switch (e)
            {
                case '"': bytes += '"'; break;
                case '\\': bytes += '\\'; break;
                case '/': bytes += '/'; break;
                case 'b': bytes += '\b'; break;
                case 'f': bytes += '\f'; break;
                case 'n': bytes += '\n'; break;
                case 'r': bytes += '\r'; break;
                case 't': bytes += '\t'; break;
                case 'u':
                {
                    std::uint32_t code = 0;
                    if (! hex4 (code))
                        return false;
                    // A low half may only be read as the second part of a pair below, so one met
                    // here has no partner.
                    if (code >= 0xdc00 && code <= 0xdfff)
                        return fail ("Lone surrogate");
                    if (code >= 0xd800 && code <= 0xdbff)
                    {
                        std::uint32_t low = 0;
                        if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                            return fail ("Lone surrogate");
                        p += 2;
                        if (! hex4 (low))
                            return false;
                        if (low < 0xdc00 || low > 0xdfff)
                            return fail ("Lone surrogate");
                        // Each half carries 10 bits. For D83D DE00 this is 0x10000 + (0x3D << 10)
                        // + 0x200 = 0x1F600; the largest pair gives 0x10FFFF, so appendUtf8 needs
                        // no case beyond four bytes.
                        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    }
                    if (code == 0)
                        return fail ("\\u0000 in a string");
                    appendUtf8 (bytes, code);
                    break;
                }
                default: return fail ("Bad escape");
            }
        }
        return true;
    }

    // Picks the shortest form by the size of the code and stores six bits in each following byte.
    // 0x20AC falls in the third case and becomes E2 82 AC.
    static void appendUtf8 (std::string& bytes, std::uint32_t code)
    {
        if (code < 0x80)
            bytes += static_cast<char> (code);
        else if (code < 0x800)
        {
            bytes += static_cast<char> (0xc0 | (code >> 6));
            bytes += static_cast<char> (0x80 | (code & 0x3f));
        }
        else if (code < 0x10000)
        {
            bytes += static_cast<char> (0xe0 | (code >> 12));
            bytes += static_cast<char> (0x80 | ((code >> 6) & 0x3f));
            bytes += static_cast<char> (0x80 | (code & 0x3f));
        }
        else
        {
            bytes += static_cast<char> (0xf0 | (code >> 18));
            bytes += static_cast<char> (0x80 | ((code >> 12) & 0x3f));
            bytes += static_cast<char> (0x80 | ((code >> 6) & 0x3f));
            bytes += static_cast<char> (0x80 | (code & 0x3f));
        }
    }

    bool number (juce::var& out)
    {
        // The grammar is checked by hand first and start to p then converted, since
        // std::from_chars alone would accept forms such as 01.
        const char* start = p;
        const auto digits = [this] {
            const char* from = p;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
            return p - from;
        };
        if (p != end && *p == '-')
            ++p;
        const char* integerStart = p;
        const auto integerDigits = digits();
        // A zero may stand alone or before a fraction or exponent, so 0 and 0.5 pass while 01
        // fails. A lone '-' fails for want of digits.
        if (integerDigits == 0 || (*integerStart == '0' && integerDigits > 1))
            return fail ("Bad number");
        bool integral = true;
        if (p != end && *p == '.')
        {
            ++p;
            integral = false;
            if (digits() == 0)
                return fail ("Bad number");
        }
        if (p != end && (*p == 'e' || *p == 'E'))
        {
            ++p;
            integral = false;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            if (digits() == 0)
                return fail ("Bad number");
        }
        if (integral)
        {
            std::int64_t whole = 0;
            // An integer beyond 64 bits makes this call fail, and control falls through to the
            // conversion to double: 9223372036854775807 is still whole, 9223372036854775808 is
            // not.
            if (std::from_chars (start, p, whole).ec == std::errc())
            {
                if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
                    out = static_cast<int> (whole);
                else
                    out = static_cast<juce::int64> (whole);
                return true;
            }
        }
        double real = 0;
        // A value such as 1e400 fails the parse here instead of becoming infinity.
        if (std::from_chars (start, p, real).ec != std::errc())
            return fail ("Number out of range");
        out = real;
        return true;
    }
};
} // namespace

juce::Result ServiceJson::parse (const std::string& text, juce::var& out, const CancelFlags& cancel)
{
    out = juce::var();
    // A zero byte is UTF-8, but the reader refuses it wherever it stands.
    if (text.size() > static_cast<size_t> (std::numeric_limits<int>::max())
        || ! isShortestFormUtf8 (reinterpret_cast<const unsigned char*> (text.data()), text.size()))
        return juce::Result::fail ("Not UTF-8 text");
    // The braces fill p, end and cancel in the order they are declared, so those three fields must
    // stay first and in that order.
    Reader reader { text.data(), text.data() + text.size(), cancel };
    reader.skipWhitespace();
    juce::var value;
    bool ok = false;
    // value would accept a bare number or string, so the root's kind has to be tested here. An
    // empty text and one that starts with a byte order mark are refused by the same test.
    if (reader.p != reader.end && (*reader.p == '{' || *reader.p == '['))
        ok = reader.value (value, 0);
    else
        reader.fail ("The text is not a JSON object or array");
    if (ok)
    {
        reader.skipWhitespace();
        ok = reader.p == reader.end || reader.fail ("Text after the JSON value");
    }
    if (! ok)
        return juce::Result::fail (reader.fault != nullptr ? reader.fault : "Not JSON");
    out = std::move (value);
    return juce::Result::ok();
}
