/*
 * Checks which byte blocks are accepted as saved processor state and what the writer produces. An
 * acceptable block is valid UTF-8 holding a JSON object, directly followed by one NUL that is also
 * its last byte. Reading text applies the same rule, so a refused block yields a null string.
 */
#include <corvane_audio/application/ProcessorStateBlock.h>

#include <gtest/gtest.h>

#include <string>

using Corvane::ProcessorStateBlock;

TEST (ProcessorStateBlockTest, AcceptanceRules)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    using namespace std::string_literals;
    // The s suffix keeps the NULs inside the literals, and size() then counts them. In the UTF-8
    // rows, C3 needs a continuation byte, which A9 is and 28 is not, while E2 82 lacks its third
    // byte.
    const Case cases[] = {
        { "empty", ""s, false },
        { "one byte", "{"s, false },
        { "braces and NUL", "{}\0"s, true },
        { "object and NUL", "{ \"a\" : 1 }\0"s, true },
        { "no NUL", "{ \"a\" : 1 }"s, false },
        { "two NULs at the end", "{}\0\0"s, false },
        { "line break before NUL", "{ \"a\" : 1 }\n\0"s, false },
        { "NUL inside", "{ \"a\0\" : 1 }\0"s, false },
        { "not an object", "[]\0"s, false },
        { "invalid UTF-8", "{ \"\xC3\x28\" : 1 }\0"s, false },
        { "valid UTF-8", "{ \"\xC3\xA9\" : 1 }\0"s, true },
        { "cut sequence", "{ \"\xE2\x82\" }\0"s, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ProcessorStateBlock::isAcceptable (c.bytes.data(), static_cast<long long> (c.bytes.size())), c.accepted)
            << c.what;
        EXPECT_EQ (ProcessorStateBlock::getText (c.bytes.data(), static_cast<long long> (c.bytes.size())).isNull(),
                   ! c.accepted)
            << c.what;
    }
    EXPECT_FALSE (ProcessorStateBlock::isAcceptable (nullptr, 3));
}

TEST (ProcessorStateBlockTest, WrittenBlockIsAcceptedAndCarriesTheSession)
{
    Corvane::Program program ("Live", 2, "Model");
    Corvane::HashMap<Corvane::String, Corvane::Variant> session;
    std::string block = ProcessorStateBlock::write (program, session);
    EXPECT_TRUE (ProcessorStateBlock::isAcceptable (block.data(), static_cast<long long> (block.size())));
    // An empty session map leaves the whole member out.
    EXPECT_EQ (block.find ("Session Metadata"), std::string::npos);

    session.put ("Zoom", Corvane::Variant (2));
    block = ProcessorStateBlock::write (program, session);
    EXPECT_TRUE (ProcessorStateBlock::isAcceptable (block.data(), static_cast<long long> (block.size())));
    // The last brace closes the root object, so the session must be its final member.
    EXPECT_NE (block.find ("\"Session Metadata\" : { \"Zoom\" : 2 } }"), std::string::npos) << block;
}
