/*
 * Builds small banks of presets, changes, copies, writes or reads them, and compares names, values
 * and the default index with literal expectations. Each test makes its own Fixture, whose
 * descriptor supplies the application name that a read must match; banks are given its address, so
 * the fixture is declared first and outlives them. JSON goes from a bank through the toJSON helper
 * into a Variant tree, then either straight to fromJSON of a second bank or by way of serialised
 * text and the parser. Editing the tree or the text in between produces damaged input.
 */
#include <corvane_audio/programs/ProgramBank.h>

#include <corvane_core/json/JSONParser.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <gtest/gtest.h>
#include <support/BestSeconds.h>

#include <algorithm>
#include <string>
#include <vector>

using Corvane::ApplicationDescriptor;
using Corvane::Array;
using Corvane::NamedVariantSet;
using Corvane::Program;
using Corvane::ProgramBank;
using Corvane::String;
using Corvane::Testing::bestSeconds;
using Corvane::Variant;

namespace
{
struct Fixture
{
    ApplicationDescriptor descriptor { false };
    Fixture()
    {
        descriptor.setName ("Amp Product");
        descriptor.setVendor ("Maker");
        descriptor.setVersionFromString ("2.0.2");
        descriptor.setNumParameters (3);
    }

    Program named (const char* name, float gain = 0.5f) const
    {
        Program p (name, 3, descriptor.getInternalName());
        p.setParameterValue (0, gain);
        return p;
    }

    /** A bank holding the presets of the given names after its own "Default". */
    ProgramBank bank (std::initializer_list<const char*> names) const
    {
        // The new bank already has its own preset at index 0, so the first given name lands at 1:
        // bank ({ "a", "b" }) holds three presets with "b" at 2. Adding with false leaves the
        // default index at 0.
        ProgramBank b ("User", &descriptor);
        for (const char* n : names)
            b.addProgram (named (n), false);
        return b;
    }
};

std::vector<std::string> namesOf (const ProgramBank& bank)
{
    std::vector<std::string> names;
    for (int i = 0; i < bank.size(); ++i)
        names.push_back (bank[i].getName().toStdString());
    return names;
}

// Walks by index rather than looking members up, because the order of writing is itself under
// test.
std::vector<std::string> memberNames (const NamedVariantSet& object)
{
    std::vector<std::string> names;
    for (int i = 0; i < object.size(); ++i)
        names.push_back (object.getNameAt (i).toStdString());
    return names;
}

Variant toJSON (const ProgramBank& bank)
{
    Variant out (Variant::objectType);
    bank.toJSON (out);
    return out;
}

/** The bank JSON of the fixture's application with the given extra members. */
Variant bankJSON (const Fixture& f, const Variant& programs, const Variant& defaultProgram)
{
    // A null argument leaves its member out instead of writing a JSON null, so Variant() stands
    // for a missing member and list ({}) for a present but empty one.
    NamedVariantSet application;
    application.set ("Name", Variant (f.descriptor.getInternalName()));
    NamedVariantSet object;
    object.set ("Name", Variant ("Loaded"));
    object.set ("Application", Variant (application));
    if (! programs.isNull())
        object.set ("Programs", programs);
    if (! defaultProgram.isNull())
        object.set ("Default Program", defaultProgram);
    return Variant (object);
}

Variant programJSON (const Fixture& f, const char* name)
{
    Variant out (Variant::objectType);
    f.named (name).toJSON (out);
    return out;
}

Variant list (std::initializer_list<Variant> entries)
{
    Array<Variant> a;
    for (const auto& e : entries)
        a.insertLast (e);
    return Variant (a);
}
} // namespace

TEST (ProgramBank, NewBankHoldsOneDefaultPreset)
{
    Fixture f;
    ProgramBank bank ("Factory", &f.descriptor);
    ASSERT_EQ (bank.size(), 1);
    EXPECT_EQ (bank[0].getName(), String ("Default"));
    EXPECT_EQ (bank[0].getBankName(), String ("Factory"));
    EXPECT_EQ (bank[0].getBankVersion(), 2020);
    EXPECT_EQ (bank[0].getModel(), String ("Amp Product"));
    EXPECT_EQ (bank[0].getNumParameters(), 3);
    EXPECT_EQ (bank.getDefaultProgramIndex(), 0);
    // Compares addresses: the default preset is the element held by the bank, not a copy.
    EXPECT_EQ (bank.getDefaultProgram(), bank.getProgram (0));
}

// "cRUNCH" meets "Crunch" at index 2, behind "Default" and "Clean", and takes over that slot with
// its own spelling and gain, so the size stays 4.
TEST (ProgramBank, AddReplacesByNameIgnoringCase)
{
    Fixture f;
    auto bank = f.bank ({ "Clean", "Crunch", "Lead" });
    bank.addProgram (f.named ("cRUNCH", 0.9f), true);
    EXPECT_EQ (bank.size(), 4);
    EXPECT_EQ (bank[2].getName(), String ("cRUNCH"));
    EXPECT_EQ (bank[2].getParameterValue (0), 0.9f);
    EXPECT_EQ (bank[2].getBankName(), String ("User"));
    // Passing true makes the added preset the default, also when it replaces one: index 2 here,
    // and 4 once "Solo" is appended.
    EXPECT_EQ (bank.getDefaultProgramIndex(), 2);

    bank.addProgram (f.named ("Solo"), true);
    EXPECT_EQ (bank.getDefaultProgramIndex(), 4);
    EXPECT_EQ (bank.getProgramIndex ("solo"), 4);
    EXPECT_EQ (bank.getProgramIndex (String()), -1);
    EXPECT_FALSE (bank.containsProgram (String()));
}

TEST (ProgramBank, RemovalMovesTheDefaultIndexWithItsPreset)
{
    struct Case
    {
        int defaultIndex, removed, expected;
    };
    // The presets are Default, a, b, c, d, so index 3 is "c". Removing 1 shifts "c" down to 2;
    // removing 4 behind it changes nothing; removing "c" itself moves the default to its
    // predecessor at 2. With index 0 removed there is no predecessor, so the index stays 0 and now
    // means "a".
    for (const auto c : { Case { 0, 0, 0 }, Case { 3, 1, 2 }, Case { 3, 4, 3 }, Case { 3, 3, 2 } })
    {
        Fixture f;
        auto bank = f.bank ({ "a", "b", "c", "d" });
        ASSERT_TRUE (bank.setDefaultProgramIndex (c.defaultIndex));
        EXPECT_TRUE (bank.removeProgram (c.removed));
        EXPECT_EQ (bank.getDefaultProgramIndex(), c.expected) << c.defaultIndex << " " << c.removed;
    }

    // Emptying a bank leaves no default that a later load could overrun.
    Fixture f;
    auto bank = f.bank ({});
    EXPECT_TRUE (bank.removeDefaultProgram());
    EXPECT_EQ (bank.size(), 0);
    EXPECT_EQ (bank.getDefaultProgramIndex(), -1);
    EXPECT_EQ (bank.getDefaultProgram(), nullptr);
    // On an empty bank the removals and setDefaultProgramIndex report false and the pointer
    // getters return null, so callers have to check the pointer before using it.
    EXPECT_FALSE (bank.removeDefaultProgram());
    EXPECT_FALSE (bank.removeProgram (0));
    EXPECT_FALSE (bank.setDefaultProgramIndex (0));
    EXPECT_EQ (bank.getProgram (0), nullptr);
}

// Built from a given preset, the bank starts with "b" instead of "Default". Sorting turns b, A, c
// into A, b, c, and the default index goes from 0 to 1 to stay on "b"; left at 0 it would select
// "A".
TEST (ProgramBank, SortingKeepsTheDefaultPreset)
{
    Fixture f;
    ProgramBank bank ("User", f.named ("b"), &f.descriptor);
    bank.addProgram (f.named ("A"), false);
    bank.addProgram (f.named ("c"), false);
    ASSERT_TRUE (bank.setDefaultProgramIndex (0));
    bank.sortProgramsByName();
    EXPECT_EQ (namesOf (bank), (std::vector<std::string> { "A", "b", "c" }));
    EXPECT_EQ (bank.getDefaultProgramIndex(), 1);
}

// Read-only locks the bank's own name and version, so both setters have no effect, while the list
// of presets can still grow.
TEST (ProgramBank, ReadOnlyBankKeepsItsNameButTakesPresets)
{
    Fixture f;
    auto bank = f.bank ({ "a" });
    bank.setReadOnly (true);
    bank.setName ("Other");
    bank.setVersion (1);
    EXPECT_EQ (bank.getName(), String ("User"));
    EXPECT_EQ (bank.getVersion(), 2020);
    bank.addProgram (f.named ("b"), false);
    EXPECT_EQ (bank.size(), 3);

    // Once unlocked, the new name and version have to reach the presets too, since each one keeps
    // its own bank reference and writes it in its JSON attributes.
    bank.setReadOnly (false);
    bank.setName ("Renamed");
    bank.setVersion (2100);
    for (int i = 0; i < bank.size(); ++i)
    {
        EXPECT_EQ (bank[i].getBankName(), String ("Renamed"));
        EXPECT_EQ (bank[i].getBankVersion(), 2100);
    }
}

// The order of members is checked, not just their presence. The first bank has no metadata, so
// "Metadata" is absent rather than empty.
TEST (ProgramBank, JSONMembersInOrder)
{
    Fixture f;
    auto bank = f.bank ({ "Clean" });
    auto json = toJSON (bank);
    EXPECT_EQ (memberNames (json.objectValue()),
               (std::vector<std::string> { "Name", "Application", "Attributes", "Programs", "Default Program" }));

    bank.getMetadata().put ("Author", Variant ("me"));
    json = toJSON (bank);
    const auto& object = json.objectValue();
    EXPECT_EQ (memberNames (object), (std::vector<std::string> { "Name", "Application", "Attributes", "Metadata",
                                                                 "Programs", "Default Program" }));
    EXPECT_EQ (memberNames (object.get ("Application").objectValue()),
               (std::vector<std::string> { "Name", "Vendor", "Version" }));
    EXPECT_EQ (object.get ("Application").objectValue().get ("Version"), Variant ("2.0.2"));
    EXPECT_EQ (memberNames (object.get ("Attributes").objectValue()),
               (std::vector<std::string> { "Read Only", "Version" }));
    EXPECT_EQ (object.get ("Programs").arrayValue().size(), 2);
    EXPECT_EQ (object.get ("Default Program"), Variant (0));
}

TEST (ProgramBank, ReadingWhatTheWriterWroteGivesTheSameBank)
{
    Fixture f;
    auto bank = f.bank ({ "Clean", "Crunch" });
    bank.getMetadata().put ("Author", Variant ("me"));
    bank.addProgram (f.named ("Lead", 0.875f), true);
    bank.setVersion (2019);
    const auto written = toJSON (bank);

    // The reader starts with another name and version, so the values checked below must come from
    // the JSON.
    ProgramBank read ("Default", &f.descriptor);
    ASSERT_TRUE (read.fromJSON (written, nullptr).isOK());
    EXPECT_EQ (read.getName(), String ("User"));
    EXPECT_EQ (read.getVersion(), 2019);
    EXPECT_EQ (namesOf (read), namesOf (bank));
    EXPECT_EQ (read.getDefaultProgramIndex(), 3);
    EXPECT_EQ (read[3].getParameterValue (0), 0.875f);
    EXPECT_EQ (read[3].getBankVersion(), 2019);
    EXPECT_TRUE (read.getMetadata().containsKey ("Author"));
    EXPECT_TRUE (toJSON (read) == written);
}

// The application name is compared with case, unlike preset names. The refusal comes before the
// bank's name and presets are replaced, so the reader keeps "Mine" and its one preset.
TEST (ProgramBank, AnotherProductsBankIsRefused)
{
    Fixture f;
    ApplicationDescriptor other (false);
    other.setName ("amp product"); // differs only in case
    ProgramBank foreign ("Theirs", &other);

    ProgramBank bank ("Mine", &f.descriptor);
    const auto r = bank.fromJSON (toJSON (foreign), nullptr);
    EXPECT_FALSE (r.isOK());
    EXPECT_EQ (r.getMessage(), String ("Application name doesn't match."));
    // The code is 0 although the read failed, so success has to be taken from isOK.
    EXPECT_EQ (r.getCode(), 0);
    EXPECT_EQ (bank.getName(), String ("Mine"));
    EXPECT_EQ (bank.size(), 1);
}

TEST (ProgramBank, ReadingFailures)
{
    Fixture f;
    NamedVariantSet noApplication;
    noApplication.set ("Name", Variant ("B"));
    // Copied while it has only "Name"; the application added below must not appear in
    // noApplication, whose case needs it missing.
    NamedVariantSet badApplicationName = noApplication;
    NamedVariantSet app;
    app.set ("Name", Variant (3));
    badApplicationName.set ("Application", Variant (app));

    struct Case
    {
        Variant json;
        const char* message;
    };
    const Case cases[] = {
        { list ({}), "JSON root is not an Object." },
        { Variant (NamedVariantSet()), "Program Bank Name not valid." },
        { Variant (noApplication), "Application object not present." },
        { Variant (badApplicationName), "Application name not valid." },
    };
    for (const auto& c : cases)
    {
        // A size of 1 after the failure shows that the old presets are not cleared before the
        // input has passed these checks.
        ProgramBank bank ("Mine", &f.descriptor);
        const auto r = bank.fromJSON (c.json, nullptr);
        EXPECT_EQ (r.getMessage(), String (c.message));
        EXPECT_FALSE (r.isOK());
        EXPECT_EQ (bank.size(), 1);
    }

    auto withMembers = [&] (const char* member, const Variant& value) {
        auto json = bankJSON (f, Variant(), Variant());
        NamedVariantSet object = json.objectValue();
        object.set (member, value);
        return Variant (object);
    };
    ProgramBank bank ("Mine", &f.descriptor);
    EXPECT_EQ (bank.fromJSON (withMembers ("Metadata", list ({})), nullptr).getMessage(),
               String ("Metadata object not valid."));
    // "Programs" of the wrong type is an error that keeps the presets, whereas leaving "Programs"
    // out is accepted and empties the bank, as DefaultIndexAfterReading shows.
    EXPECT_EQ (bank.fromJSON (withMembers ("Programs", Variant (NamedVariantSet())), nullptr).getMessage(),
               String ("Error parsing programs array."));
    EXPECT_EQ (bank.size(), 1);
}

TEST (ProgramBank, DefaultIndexAfterReading)
{
    Fixture f;
    // This entry lacks only a name, and the next fails only because its "Parameters" is an object,
    // so each is rejected for a single reason.
    NamedVariantSet noName;
    noName.set ("Parameters", list ({}));
    NamedVariantSet badParameters;
    badParameters.set ("Name", Variant ("Broken"));
    badParameters.set ("Parameters", Variant (NamedVariantSet()));

    const auto two = list ({ programJSON (f, "One"), programJSON (f, "Two") });
    const auto invalidOnly = list ({ Variant (noName), Variant (badParameters), Variant (7) });

    struct Case
    {
        const char* label;
        Variant programs;
        Variant defaultProgram;
        int size;
        int defaultIndex;
    };
    // A bad entry is dropped and the rest still reads: "mixed" keeps one of three. An integer
    // index is clamped to the presets that were read, so with two of them 9 gives 1 and -4 gives
    // 0. A double is not truncated but treated like a missing index, so 1.5 gives 0, not 1. With
    // no presets the index is -1 whatever was stored.
    const Case cases[] = {
        { "empty array", list ({}), Variant (0), 0, -1 },
        { "missing programs", Variant(), Variant (1), 0, -1 },
        { "invalid entries only", invalidOnly, Variant (2), 0, -1 },
        { "mixed", list ({ Variant (noName), programJSON (f, "One"), Variant (badParameters) }), Variant (0), 1, 0 },
        { "double", two, Variant (1.5), 2, 0 },
        { "in range", two, Variant (1), 2, 1 },
        { "beyond the presets", two, Variant (9), 2, 1 },
        { "negative", two, Variant (-4), 2, 0 },
        { "missing", two, Variant(), 2, 0 },
    };
    for (const auto& c : cases)
    {
        ProgramBank bank ("Mine", &f.descriptor);
        const auto r = bank.fromJSON (bankJSON (f, c.programs, c.defaultProgram), nullptr);
        EXPECT_TRUE (r.isOK()) << c.label;
        EXPECT_EQ (bank.size(), c.size) << c.label;
        EXPECT_EQ (bank.getDefaultProgramIndex(), c.defaultIndex) << c.label;
        EXPECT_EQ (bank.getDefaultProgram() == nullptr, c.defaultIndex < 0) << c.label;
    }
}

TEST (ProgramBank, CopiesCarryTheirOwnPresets)
{
    Fixture f;
    auto bank = f.bank ({ "a", "b" });
    ProgramBank copy (bank);
    // If both banks shared their presets, this write would show through in the copy, which has to
    // keep the 0.5 from named().
    bank.getProgram (1)->setParameterValue (0, 0.1f);
    EXPECT_EQ (copy[1].getParameterValue (0), 0.5f);

    ProgramBank assigned ("X", &f.descriptor);
    assigned = bank;
    EXPECT_EQ (namesOf (assigned), namesOf (bank));
    // Equality ignores the case of the bank name and also the presets: assigned holds Default, a
    // and b, the other bank just Default. Compare the names, as above, when content matters.
    EXPECT_TRUE (assigned == ProgramBank ("USER", &f.descriptor));
}

TEST (ProgramBank, BankFileTextIsOneLineInMemberOrder)
{
    Fixture f;
    // Set before the bank is built, since its first preset takes its parameter count from the
    // descriptor. One parameter keeps the expected text short.
    f.descriptor.setNumParameters (1);
    ProgramBank bank ("User", &f.descriptor);

    const String text = Corvane::JSONSerializer::serialize (toJSON (bank));
    // Integers are written bare and doubles with six decimals, so a value of 0.5 becomes 0.500000.
    // The spacing is compared too.
    EXPECT_EQ (text.toStdString(),
               "{ \"Name\" : \"User\", "
               "\"Application\" : { \"Name\" : \"Amp Product\", \"Vendor\" : \"Maker\", \"Version\" : \"2.0.2\" }, "
               "\"Attributes\" : { \"Read Only\" : false, \"Version\" : 2020 }, "
               "\"Programs\" : [ { \"Model\" : \"Amp Product\", \"Name\" : \"Default\", "
               "\"Attributes\" : { \"Read Only\" : false, \"Copyable\" : true, \"Bank\" : \"User\", \"Version\" : 2020 }, "
               "\"Parameters\" : [ { \"Parameter 0\" : 0.500000 } ] } ], "
               "\"Default Program\" : 0 }");
}

TEST (ProgramBank, TextRoundTripGivesTheSameBank)
{
    Fixture f;
    Program prototype = f.named ("Default");
    // Reading does not add metadata names that a preset has not registered, so "Routing" has to be
    // in the prototype given to both the writing and the reading bank.
    prototype.registerMetadata ("Routing", Variant ("Mono"));

    ProgramBank bank ("User", prototype, &f.descriptor);
    for (const char* name : { "Clean", "Crunch \"quoted\"", "Lead" })
        bank.addProgram (Program::buildFromPrototype (name, prototype), false);
    bank.getProgram (1)->setMetadataValue ("Routing", Variant ("Stereo"));
    // 0.1f is about 0.1000000015 as a double but is written as 0.100000, so the round trip is
    // compared as text rather than as Variant trees.
    bank.getProgram (3)->setParameterValue (0, 0.1f);
    bank.getMetadata().put ("Author", Variant ("me"));
    ASSERT_TRUE (bank.setDefaultProgramIndex (3));
    const String text = Corvane::JSONSerializer::serialize (toJSON (bank));

    Variant parsed;
    ASSERT_TRUE (Corvane::JSONParser::parse (text, parsed).isOK());
    ProgramBank read ("Default", prototype, &f.descriptor);
    ASSERT_TRUE (read.fromJSON (parsed, nullptr).isOK());
    EXPECT_EQ (Corvane::JSONSerializer::serialize (toJSON (read)), text);
    EXPECT_EQ (namesOf (read), namesOf (bank));
    EXPECT_EQ (read[1].getMetadataValue ("Routing"), Variant ("Stereo"));
    EXPECT_EQ (read.getDefaultProgramIndex(), 3);
}

// A bank file's metadata names come from anyone: 32,768 names made of blocks "Aa" and "BB", which all share one
// hash, read into the bank's map about as fast as as many other names of that length, and the bank writes them
// back in about the time the JSON writer takes over the document. Reading searched the one chain of all earlier
// names for each name (5 s), writing searched all earlier names whatever their hashes (1 to 2 s). The bounds are
// relative to readings in the same run, with room for a machine busy with other tests (each reading is the best
// of three; a loaded sanitizer run once wrote in 1.3 times twice the writer's time).
TEST (ProgramBank, ManyMetadataNamesReadAndWriteInLinearTime)
{
    Fixture f;
    const auto bankWithMetadata = [&f] (char const* zero, char const* one) {
        NamedVariantSet metadata;
        for (int i = 0; i < 1 << 15; ++i)
        {
            std::string name;
            // Bit b of i picks block b, lowest bit first, so i = 5 gives "BBAaBB" followed by
            // twelve "Aa" in the crafted set. Fifteen bits make 32,768 different names of 30
            // characters, so no name is appended twice.
            for (int bit = 0; bit < 15; ++bit)
                name += (i >> bit & 1) != 0 ? one : zero;
            Variant value (i);
            metadata.appendMoving (String (name.c_str()), value);
        }
        Variant json = bankJSON (f, Variant(), Variant());
        json.objectValue().set ("Metadata", Variant (metadata));
        return json;
    };
    const Variant crafted = bankWithMetadata ("Aa", "BB"), ordinary = bankWithMetadata ("Ab", "Ba");
    // Confirms the premise: if these hashes differed, the crafted names would not meet in one
    // chain and the timing would prove nothing.
    ASSERT_EQ (String ("AaBB").hashCode(), String ("BBAa").hashCode());

    const auto read = [&f] (Variant const& json) {
        ProgramBank bank ("Default", &f.descriptor);
        EXPECT_TRUE (bank.fromJSON (json, nullptr).isOK());
        return bank;
    };
    const double ordinarySeconds = bestSeconds (3, [&] { read (ordinary); });
    const double craftedSeconds = bestSeconds (3, [&] { read (crafted); });
    // The constant keeps very short readings from failing on noise: an ordinary reading of 0.05 s
    // allows 0.45 s.
    EXPECT_LT (craftedSeconds, 4 * ordinarySeconds + 0.25) << "other names: " << ordinarySeconds << " s";

    const ProgramBank bank = read (crafted);
    ASSERT_EQ (bank.getMetadata().size(), 1 << 15);
    Variant written;
    const double serializingSeconds = bestSeconds (3, [&] { Corvane::JSONSerializer::serialize (crafted); });
    const double writingSeconds = bestSeconds (3, [&] { written = toJSON (bank); });
    EXPECT_LT (writingSeconds, 4 * serializingSeconds + 0.25) << "the JSON writer: " << serializingSeconds << " s";
    // Taken after the last timed run, because each run assigns written anew.
    const auto& metadata = written.objectValue().get ("Metadata").objectValue();
    ASSERT_EQ (metadata.size(), 1 << 15);
    // The iterator moves alongside the index; the size checks above, both against 1 << 15, keep it
    // from passing the map's end.
    auto entry = bank.getMetadata().begin();
    for (int i = 0; i < metadata.size(); ++i, ++entry)
        ASSERT_TRUE (metadata.getNameAt (i).equals (entry->key)) << "in the map's order, member " << i;
}

// Names and values come from files anyone can edit: a name of megabytes is cut (menus list it, it becomes
// a file name), and a value outside the normalised range is held at its edge.
TEST (ProgramBank, ReadingBoundsNamesAndValues)
{
    Fixture f;
    auto bank = f.bank ({ "Clean" });
    bank[1].setParameterValue (0, 0.25f);
    auto written = toJSON (bank);
    const std::string huge (10 * 1024 * 1024, 'n');
    written.objectValue().set ("Name", Variant (String (huge.c_str())));
    auto text = Corvane::JSONSerializer::serialize (written).toStdString();
    // Just the first match is replaced. The value is written as 0.250000, so putting 2 in place of
    // 0.25 leaves 20000, far above the range.
    for (const auto& [from, to] : { std::pair<std::string, std::string> { "0.25", "2" }, { "\"Clean\"", ("\"" + huge + "\"") } })
        text.replace (text.find (from), from.size(), to);

    Variant parsed;
    ASSERT_TRUE (Corvane::JSONParser::parse (String (text.c_str()), parsed).isOK());
    ProgramBank read ("Default", &f.descriptor);
    ASSERT_TRUE (read.fromJSON (parsed, nullptr).isOK());
    EXPECT_EQ (read.getName().length(), Program::maxStoredNameLength);
    EXPECT_EQ (read[1].getName().length(), Program::maxStoredNameLength);
    EXPECT_EQ (read[1].getParameterValue (0), 1.0f);
    EXPECT_EQ (read[1].getParameterDefaultValue (0), 1.0f);
}

// A number beyond the range of a double in one preset (a damaged or hand-edited file) leaves the bank readable:
// that value is held at the edge of the normalised range and every other preset reads as written.
TEST (ProgramBank, AValueBeyondTheDoubleRangeIsHeldAtItsEdge)
{
    Fixture f;
    auto bank = f.bank ({ "Clean", "Crunch", "Lead" });
    // Three different values, none of them the 0.5 of "Default", let the text search hit the
    // intended preset.
    bank[1].setParameterValue (0, 0.25f);
    bank[2].setParameterValue (0, 0.375f);
    bank[3].setParameterValue (0, 0.625f);
    auto text = Corvane::JSONSerializer::serialize (toJSON (bank)).toStdString();
    using Replacement = std::pair<std::string, std::string>;
    for (const auto& [from, to] : { Replacement { "0.250000", "1e999" }, Replacement { "0.375000", "-1e999" } })
    {
        // Without a match, replace would throw std::out_of_range; the assertion stops first and
        // prints the value.
        ASSERT_NE (text.find (from), std::string::npos) << from;
        text.replace (text.find (from), from.size(), to);
    }

    Variant parsed;
    ASSERT_TRUE (Corvane::JSONParser::parse (String (text.c_str()), parsed).isOK());
    ProgramBank read ("Default", &f.descriptor);
    ASSERT_TRUE (read.fromJSON (parsed, nullptr).isOK());
    EXPECT_EQ (namesOf (read), namesOf (bank));
    EXPECT_EQ (read[1].getParameterValue (0), 1.0f);
    EXPECT_EQ (read[2].getParameterValue (0), 0.0f);
    EXPECT_EQ (read[3].getParameterValue (0), 0.625f);
    EXPECT_EQ (read[0].getParameterValue (0), bank[0].getParameterValue (0));
    // What is written back is the held value.
    EXPECT_NE (Corvane::JSONSerializer::serialize (toJSON (read)).toStdString().find ("1.000000"), std::string::npos);
}
