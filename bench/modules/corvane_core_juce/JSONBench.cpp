// Reading and writing a bank-sized document (128 presets of 92 parameters each, with metadata) with the core's
// JSON reader and writer, next to juce::JSON on the very same text in the same run.

#include <corvane_core/json/JSONMemberIndex.h>
#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Corvane::NamedVariantSet;
using Corvane::String;
using Corvane::Variant;

namespace
{
String name (std::string const& text)
{
    return String (text);
}

Variant makeParameter (int preset, int index)
{
    NamedVariantSet p;
    p.set (name ("id"), Variant (index));
    p.set (name ("name"), Variant (String (("Parameter " + std::to_string (index)).c_str())));
    p.set (name ("value"), Variant (((preset * 92 + index) % 1000) / 999.0));
    p.set (name ("default"), Variant (0.5));
    p.set (name ("locked"), Variant ((index % 7) == 0));
    p.set (name ("unit"), Variant (index % 3 == 0 ? "dB" : (index % 3 == 1 ? "Hz" : "%")));
    return Variant (p);
}

Variant makePreset (int preset)
{
    NamedVariantSet meta;
    meta.set (name ("author"), Variant ("Factory"));
    meta.set (name ("created"), Variant ("2026-01-01T12:00:00"));
    meta.set (name ("comment"), Variant ("Warm \"vintage\" tone with a touch of C:\\drive"));
    Variant tags (Variant::arrayType);
    for (char const* t : {"clean", "crunch", "lead", "bass"})
        tags.arrayValue().add (Variant (t));
    meta.set (name ("tags"), tags);
    meta.set (name ("rating"), Variant (preset % 5));

    Variant parameters (Variant::arrayType);
    for (int i = 0; i < 92; ++i)
        parameters.arrayValue().add (makeParameter (preset, i));

    NamedVariantSet p;
    p.set (name ("name"), Variant (String (("Preset " + std::to_string (preset)).c_str())));
    p.set (name ("program"), Variant (preset));
    p.set (name ("model"), Variant ("Model " + std::to_string (preset % 6)));
    p.set (name ("metadata"), Variant (meta));
    p.set (name ("parameters"), parameters);
    return Variant (p);
}

Variant const& bank()
{
    static const Variant document = []
    {
        NamedVariantSet root;
        root.set (name ("Version"), Variant (2020));
        root.set (name ("Name"), Variant ("Factory Bank"));
        Variant presets (Variant::arrayType);
        for (int i = 0; i < 128; ++i)
            presets.arrayValue().add (makePreset (i));
        root.set (name ("Presets"), presets);
        return Variant (root);
    }();
    return document;
}

String const& bankText()
{
    static const String text = Corvane::JSONSerializer::serialize (bank());
    return text;
}

void reportSize (benchmark::State& state)
{
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * bankText().getSizeInBytes (false));
}

void BM_CorvaneJSONParse (benchmark::State& state)
{
    String const& text = bankText();
    for (auto _ : state)
    {
        Variant out;
        auto r = Corvane::JSONParser::parse (text, out);
        benchmark::DoNotOptimize (r);
        benchmark::DoNotOptimize (out);
    }
    reportSize (state);
}

void BM_JuceJSONParse (benchmark::State& state)
{
    const juce::String text = juce::String::fromUTF8 (bankText().getCharPointer());
    for (auto _ : state)
    {
        juce::var out;
        auto r = juce::JSON::parse (text, out);
        benchmark::DoNotOptimize (r);
        benchmark::DoNotOptimize (out);
    }
    reportSize (state);
}

void BM_CorvaneJSONWrite (benchmark::State& state)
{
    Variant const& document = bank();
    for (auto _ : state)
    {
        String text = Corvane::JSONSerializer::serialize (document);
        benchmark::DoNotOptimize (text);
    }
    reportSize (state);
}

void BM_JuceJSONWrite (benchmark::State& state)
{
    const juce::var document = juce::JSON::parse (juce::String::fromUTF8 (bankText().getCharPointer()));
    for (auto _ : state)
    {
        juce::String text = juce::JSON::toString (document, true);
        benchmark::DoNotOptimize (text);
    }
    reportSize (state);
}

/** A short distinct name for a number: its digits of base 91 in the printable characters other than the double
    quote and the backslash. */
std::string shortName (std::uint64_t number)
{
    std::string memberName;
    for (std::uint64_t n = number; memberName.empty() || n > 0; n /= 91)
    {
        const char c = static_cast<char> ('#' + n % 91);
        memberName += c >= '\\' ? static_cast<char> (c + 1) : c;
    }
    return memberName;
}

/** One object of `members` members with distinct short names (about 8 bytes a member: 130,000 fill 1 MB). Crafted
    names are the short names whose standard-library hash (unkeyed, the same in every process) falls on the first
    64th of a table of 262,144 slots and of every smaller power of two: what someone who wants a reader indexing
    by that hash to search long runs would write. */
std::string const& wideObjectText (int members, bool crafted = false)
{
    static std::map<std::pair<int, bool>, std::string> texts;
    std::string& text = texts[{members, crafted}];
    if (text.empty())
    {
        text = "{";
        std::uint64_t candidate = 0;
        for (int i = 0; i < members; ++i)
        {
            std::string memberName = shortName (candidate++);
            while (crafted && (std::hash<std::string_view>() (memberName) & (262144 - 1)) >= 262144 / 64)
                memberName = shortName (candidate++);
            text += (i > 0 ? ",\"" : "\"") + memberName + "\":" + std::to_string (i % 10);
        }
        text += "}";
    }
    return text;
}

/** Reads the wide object of `range (0)` members, with crafted names or not, counting members. */
void parseWideObject (benchmark::State& state, bool crafted)
{
    const String text (wideObjectText (static_cast<int> (state.range (0)), crafted));
    for (auto _ : state)
    {
        Variant out;
        auto r = Corvane::JSONParser::parse (text, out);
        benchmark::DoNotOptimize (r);
        benchmark::DoNotOptimize (out);
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * state.range (0));
}

/** Reading an object of many members: time in proportion to the count. */
void BM_CorvaneJSONParseWideObject (benchmark::State& state)
{
    parseWideObject (state, false);
}

/** The same with names crafted against an unkeyed hash: as fast as ordinary names, not growing with the square. */
void BM_CorvaneJSONParseWideObjectCraftedNames (benchmark::State& state)
{
    parseWideObject (state, true);
}

/** The member index alone under a key known to the writer of the names (as if it had leaked): `range (1)` 1 sets
    names that all fall on the first 64th of its table, which move the index to its ordered set; 0 sets as many
    ordinary names, which stay in the table. */
void BM_CorvaneJSONMemberIndexKnownKey (benchmark::State& state)
{
    const Corvane::KeyedHash hash (Corvane::KeyedHash::Key { 0x0123456789abcdefull, 0xfedcba9876543210ull });
    const auto count = static_cast<size_t> (state.range (0));
    std::vector<String> names;
    for (std::uint64_t candidate = 0; names.size() < count; ++candidate)
    {
        const std::string memberName = shortName (candidate);
        if (state.range (1) == 0 || (hash (memberName) & (262144 - 1)) < 262144 / 64)
            names.push_back (String (memberName.c_str()));
    }
    for (auto _ : state)
    {
        Corvane::JSONMemberIndex index (hash);
        NamedVariantSet members;
        for (auto const& memberName : names)
        {
            Variant value (1);
            index.set (members, memberName, value);
        }
        benchmark::DoNotOptimize (members);
        state.counters["ordered"] = index.isOrdered() ? 1 : 0;
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * state.range (0));
}

/** The same with juce::JSON, whose objects search every earlier name (kept to sizes it reads in a second). */
void BM_JuceJSONParseWideObject (benchmark::State& state)
{
    const juce::String text (wideObjectText (static_cast<int> (state.range (0))));
    for (auto _ : state)
    {
        juce::var out;
        auto r = juce::JSON::parse (text, out);
        benchmark::DoNotOptimize (r);
        benchmark::DoNotOptimize (out);
    }
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * state.range (0));
}
} // namespace

BENCHMARK (BM_CorvaneJSONParse)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_JuceJSONParse)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CorvaneJSONWrite)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_JuceJSONWrite)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CorvaneJSONParseWideObject)->Arg (1024)->Arg (16384)->Arg (131072)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CorvaneJSONParseWideObjectCraftedNames)
    ->Arg (1024)
    ->Arg (16384)
    ->Arg (131072)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CorvaneJSONMemberIndexKnownKey)->Args ({131072, 0})->Args ({131072, 1})->Unit (benchmark::kMillisecond);
BENCHMARK (BM_JuceJSONParseWideObject)->Arg (1024)->Arg (16384)->Unit (benchmark::kMillisecond);
