/*
 * Drives a TestApplication through its program, bank, metadata and host parameter interface, then
 * through saving and restoring its state. Counters kept by the test application show which hooks
 * ran and how often. The state tests take a block with stateOf, or extend its text, and hand it
 * mostly to a second instance, whose banks, current program, session values and notices tell
 * whether the block was read, refused or ignored. Blocks must end in one NUL that is counted in
 * their size, so the helpers add it explicitly. The timing tests compare two runs in the same
 * process instead of using a fixed limit.
 */
#include "TestApplication.h"

#include <corvane_core/json/JSONParser.h>

#include <support/BestSeconds.h>
#include <support/ShortNames.h>

using namespace Corvane;
using namespace Corvane::Testing;

namespace
{
// GoogleTest takes ownership of the environment, so there is no matching delete. The constant
// exists so that the registration runs during static initialisation, before the tests are started.
const auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
}

TEST (AudioApplicationTest, JuceProgramInterfaceIsOneDefaultProgram)
{
    TestApplication app;
    EXPECT_EQ (app.getNumPrograms(), 1);
    EXPECT_EQ (app.getCurrentProgram(), 0);
    EXPECT_EQ (app.getProgramName (0), "Default");
    // Index 7 lies outside the one program reported and still gets the same name.
    EXPECT_EQ (app.getProgramName (7), "Default");
    // The call with only an index leaves the host's view at program 0. The tests below choose real
    // programs through the overloads with a second argument.
    app.setCurrentProgram (2);
    EXPECT_EQ (app.getCurrentProgram(), 0);
    EXPECT_EQ (app.getName(), "QRV Velmora - Ardmoor");
    EXPECT_TRUE (app.acceptsMidi());
    EXPECT_FALSE (app.producesMidi());
}

TEST (AudioApplicationTest, ProgramAndBankSelection)
{
    TestApplication app;
    EXPECT_EQ (app.current().getName(), String ("Clean"));

    // Program 0 is already current, so without the flag nothing is called. With the flag the same
    // selection is a full reload: one program change and 4 parameters x 2 calls = 8 parameter
    // changes.
    app.setCurrentProgram (0, false);
    EXPECT_EQ (app.programChanges, 0);
    EXPECT_EQ (app.parameterChanges, 0);

    app.setCurrentProgram (0, true);
    EXPECT_EQ (app.programChanges, 1);
    // every parameter reaches the hook twice: through the host parameter's listener, then directly
    EXPECT_EQ (app.parameterChanges, 8);

    // Names are matched without regard to case, so "lead" finds "Lead". An unknown name leaves the
    // current program as it was.
    app.setCurrentProgram (String ("lead"), false);
    EXPECT_EQ (app.current().getName(), String ("Lead"));
    app.setCurrentProgram (String ("nothing"), false);
    EXPECT_EQ (app.current().getName(), String ("Lead"));

    // The forced reload above left counts behind; from here they start at zero and are not reset
    // again, so the later expectations are running totals.
    app.resetCounters();
    app.setCurrentBank (1, false);
    EXPECT_EQ (app.currentBankName(), String ("User"));
    EXPECT_EQ (app.programChanges, 1);
    EXPECT_EQ (app.parameterChanges, 0) << "no reload without the flag";

    app.setCurrentBank (1, true);
    EXPECT_EQ (app.programChanges, 1) << "the same bank does nothing, whatever the flag";

    // The parameter count was still 0 here, so the 8 belongs to this bank change alone: 4
    // parameters, twice each.
    app.setCurrentBank (String ("FACTORY"), true);
    EXPECT_EQ (app.currentBankName(), String ("Factory"));
    EXPECT_EQ (app.parameterChanges, 8);
    EXPECT_EQ (app.current().getName(), String ("Lead")) << "the bank keeps its own current program";
}

TEST (AudioApplicationTest, ProgramMetadataRefusalAndUndo)
{
    TestApplication app;
    EXPECT_FALSE (app.current().isModified());

    // A refusal comes back as a result carrying its message, and it must leave no trace: the
    // program is not marked modified and no undo step appears. The accepted value afterwards does
    // both, which shows the two checks can fail.
    auto refused = app.setMetadataValue ("Colour", Variant ("forbidden"));
    EXPECT_FALSE (refused.isOK());
    EXPECT_EQ (refused.getMessage(), String ("Colour refused"));
    EXPECT_FALSE (app.current().isModified());
    EXPECT_FALSE (app.getUndoRedoHandler().canUndo());

    EXPECT_TRUE (app.setMetadataValue ("Colour", Variant ("blue")).isOK());
    EXPECT_EQ (app.getMetadataValue ("Colour").stringValue(), String ("blue"));
    EXPECT_TRUE (app.current().isModified());
    EXPECT_EQ (app.metadataChanges, 1);
    EXPECT_TRUE (app.getUndoRedoHandler().canUndo());
}

TEST (AudioApplicationTest, SessionAndNonPersistentMetadata)
{
    TestApplication app;
    EXPECT_TRUE (app.getSessionMetadataValue ("unknown").isNull());
    EXPECT_TRUE (app.getNonPersistentMetadataValue ("unknown").isNull());

    EXPECT_TRUE (app.setSessionMetadataValue ("New Key", Variant (3)).isOK());
    EXPECT_EQ (app.getSessionMetadataValue ("New Key").intValue(), 3);
    // A refused session value is not stored either: reading "Locked" still gives null, as for a
    // key that was never set.
    EXPECT_FALSE (app.setSessionMetadataValue ("Locked", Variant (1)).isOK());
    EXPECT_TRUE (app.getSessionMetadataValue ("Locked").isNull());
    // Session values stay outside the program, so the accepted "New Key" neither marks the program
    // modified nor adds an undo step, unlike program metadata.
    EXPECT_FALSE (app.current().isModified());
    EXPECT_FALSE (app.getUndoRedoHandler().canUndo());

    app.registerNonPersistentMetadata ("Temp", Variant (true));
    EXPECT_TRUE (app.getNonPersistentMetadataValue ("Temp").boolValue());

    EXPECT_FALSE (app.onCustomEventReceived (Event ("Ping")).isOK());
    // The event name follows the message text directly, with no blank between them.
    EXPECT_EQ (app.onCustomEventReceived (Event ("Ping")).getMessage(), String ("Unsupported eventPing"));
}

TEST (AudioApplicationTest, HostParametersFollowThePrototype)
{
    TestApplication app;
    auto& parameters = app.getParameters();
    ASSERT_EQ (parameters.size(), 4);

    auto* gain = dynamic_cast<juce::AudioParameterFloat*> (parameters[0]);
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->paramID, "Gain");
    // AudioParameterFloat overrides getText privately, so the call has to go through the base
    // class. getText expects a normalised value, hence convertTo0to1 first.
    juce::AudioProcessorParameter* gainBase = gain;
    EXPECT_EQ (gainBase->getText (gain->convertTo0to1 (-6.5f), 100), "-6.50 dB");
    // A maximum length of 5 gives the 4 characters "-6dB": the decimals and the blank before the
    // unit are gone, while the unit itself stays.
    EXPECT_EQ (gainBase->getText (gain->convertTo0to1 (-6.5f), 5), "-6dB") << "number and unit cut to L - 1 characters";

    auto* level = dynamic_cast<juce::AudioParameterFloat*> (parameters[2]);
    ASSERT_NE (level, nullptr);
    juce::AudioProcessorParameter* levelBase = level;
    // 6.9 is cut to 6, not rounded to 7. The blank that parts number and unit in the Gain text
    // remains although no unit follows.
    EXPECT_EQ (levelBase->getText (level->convertTo0to1 (6.9f), 100), "6 ") << "integer part and one blank";

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (parameters[1]);
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->choices.size(), 4);
    EXPECT_EQ (mode->getLabel(), "mode");
}

TEST (AudioApplicationTest, ChoiceDefaultIndexFromTheCurrentValue)
{
    struct Case
    {
        float value;
        int expectedIndex;
    };
    // Four choices have the indices 0 to 3. The ends 0.0 and 1.0 must give the first and the last
    // one; 0.5 and 0.74 both give 2, so a value well above the middle does not yet reach index 3.
    for (const Case c : { Case { 1.0f, 3 }, Case { 0.5f, 2 }, Case { 0.0f, 0 }, Case { 0.74f, 2 } })
    {
        TestApplication app (false);
        app.current().setParameterValue (1, c.value);
        TestApplication second (false);
        // registerParameters reads the current program: register a fresh set on a copy of the banks.
        second.getProgramBanks().getDefaultProgramBank()->getDefaultProgram()->setParameterValue (1, c.value);
        juce::AudioProcessor* raw = &second;
        // The new set is appended behind whatever is registered already, so the old count is the
        // offset of its first parameter. The choice is parameter 1 of the prototype and therefore
        // sits at before + 1.
        const int before = raw->getParameters().size();
        second.registerParameters (second.prototype);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (raw->getParameters()[before + 1]);
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->getIndex(), c.expectedIndex) << c.value;
    }
}

TEST (AudioApplicationTest, ProcessBlockClearsOutputsBeyondTheInputs)
{
    TestApplication app;
    // With one input and two outputs, channel 1 has no input behind it. Both channels are filled
    // with 1.0 beforehand, so a sum of 0 seen during the block proves that channel 1 was cleared
    // before the processing hook, while channel 0 keeps its input.
    app.setPlayConfigDetails (1, 2, 48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 1.0f);
    juce::MidiBuffer midi;
    app.processBlock (buffer, midi);
    EXPECT_EQ (app.blocks, 1);
    EXPECT_EQ (app.lastChannel1Sum, 0.0f);
    EXPECT_EQ (buffer.getSample (0, 10), 1.0f);
}

//==============================================================================
TEST (AudioApplicationStateTest, RoundTripRestoresProgramAndSession)
{
    // The block outlives the application that wrote it, so the restored instance can only draw on
    // the bytes.
    std::vector<char> block;
    {
        TestApplication app;
        app.setCurrentProgram (String ("Lead"), false);
        // This changes the current value of "Lead" without storing it in the bank, which lets the
        // restore below tell the two apart.
        app.getParameters()[0]->setValueNotifyingHost (0.8f);
        app.registerSessionMetadata ("Scale", Variant (1.25));
        block = stateOf (app);
    }
    ASSERT_GE (block.size(), 2u);
    // The layout is text ending in a brace, then a single NUL. Because that NUL is the only one,
    // std::string (block.data()) below sees the whole text.
    EXPECT_EQ (block.back(), '\0');
    EXPECT_EQ (block[block.size() - 2], '}');
    EXPECT_EQ (std::count (block.begin(), block.end(), '\0'), 1);
    EXPECT_NE (std::string (block.data()).find ("\"Session Metadata\" : { \"Scale\" : 1.250000 }"), std::string::npos);

    TestApplication restored;
    // Registered with another value first, so that 1.25 can only come from the block. 1.25 is
    // exact in binary, and the six decimals written lose nothing.
    restored.registerSessionMetadata ("Scale", Variant (1.0));
    restored.setStateInformation (block.data(), static_cast<int> (block.size()));
    EXPECT_EQ (restored.currentBankName(), String ("Factory"));
    EXPECT_EQ (restored.current().getName(), String ("Lead"));
    EXPECT_FLOAT_EQ (restored.current().getParameterValue (0), 0.8f) << "the modified value, not the stored one";
    EXPECT_FLOAT_EQ (restored.hostValue (0), 0.8f);
    EXPECT_DOUBLE_EQ (restored.getSessionMetadataValue ("Scale").doubleValue(), 1.25);
}

TEST (AudioApplicationStateTest, NoSessionMemberWithoutSessionMetadata)
{
    TestApplication app;
    const auto block = stateOf (app);
    EXPECT_EQ (std::string (block.data()).find ("Session Metadata"), std::string::npos);

    // A block without the member means "no statement", not "empty": values registered beforehand
    // must survive such a restore.
    TestApplication other;
    other.registerSessionMetadata ("Keep", Variant (7));
    other.setStateInformation (block.data(), static_cast<int> (block.size()));
    EXPECT_EQ (other.getSessionMetadataValue ("Keep").intValue(), 7);
}

TEST (AudioApplicationStateTest, RefusedBlocksFallBackToOneDefaultBank)
{
    TestApplication source;
    auto good = stateOf (source);
    std::string goodText (good.data());

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // goodText was built from a C string and so has no NUL. Its last brace is replaced by a brace
    // and a line break, which makes the line break the last character before the NUL.
    std::string lineBreak = goodText.substr (0, goodText.size() - 1) + "}\n";
    lineBreak.push_back ('\0');
    std::string innerNul = goodText;
    // Writing by index keeps the length, so this text holds a NUL at position 5 as well as the one
    // at its end.
    innerNul[5] = '\0';
    innerNul.push_back ('\0');
    std::string badUtf8 = goodText;
    // 0xC3 opens a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF after it; 0x28 is an
    // opening parenthesis, so the sequence is broken.
    badUtf8.insert (10, "\xC3\x28");
    badUtf8.push_back ('\0');

    // For "no terminating NUL" the size passed leaves out the NUL that std::string keeps behind
    // its data, so the check has to go by the size and must not look past it.
    const Case cases[] = {
        { "empty", std::string() },
        { "one byte", std::string (1, '{') },
        { "no terminating NUL", goodText },
        { "line break before the NUL", lineBreak },
        { "NUL inside", innerNul },
        { "invalid UTF-8", badUtf8 },
    };

    for (const auto& c : cases)
    {
        TestApplication app;
        app.registerSessionMetadata ("Keep", Variant (7));
        // "Lead" in a two-bank setup is chosen first, so that the fall back to one "Default" bank
        // with prototype values is visible as a change. Session values are not part of that fall
        // back and stay at 7.
        app.setCurrentProgram (String ("Lead"), false);
        app.setStateInformation (c.bytes.data(), static_cast<int> (c.bytes.size()));
        auto& banks = app.getProgramBanks();
        ASSERT_EQ (banks.size(), 1) << c.what;
        EXPECT_EQ (app.currentBankName(), String ("Default")) << c.what;
        // The framework's own refresh renames the restored "Default" program and adds it as temporary.
        EXPECT_EQ (banks[0].size(), 2) << c.what;
        EXPECT_EQ (banks[0][0].getName(), String ("Default")) << c.what;
        EXPECT_EQ (app.current().getName(), String ("User Preset 1")) << c.what;
        EXPECT_TRUE (app.current().isTemporary()) << c.what;
        EXPECT_FLOAT_EQ (app.current().getParameterValue (0), app.prototype.getParameterValue (0)) << c.what;
        EXPECT_EQ (app.getSessionMetadataValue ("Keep").intValue(), 7) << c.what;
    }
}

TEST (AudioApplicationStateTest, EmptyObjectPassesTheCheckButChangesNothing)
{
    TestApplication app;
    app.setCurrentProgram (String ("Lead"), false);
    // Unlike the refused blocks above, this one is well formed, so no default bank is built:
    // without members to apply, both banks and the chosen program stay.
    const char block[] = { '{', '}', '\0' };
    app.setStateInformation (block, 3);
    EXPECT_EQ (app.getProgramBanks().size(), 2);
    EXPECT_EQ (app.current().getName(), String ("Lead"));
}

TEST (AudioApplicationStateTest, ProgramOfAMissingBankBecomesTemporaryWithSuffix)
{
    std::vector<char> block;
    {
        TestApplication app;
        // The bank exists only in the application that saves. Its first program is named "Clean"
        // to collide with a name in the application that restores.
        ProgramBank gone ("Gone", app.prototype, &testDescriptor());
        gone[0].setName ("Clean");
        app.getProgramBanks().addProgramBank (gone, false);
        app.setCurrentBank (String ("Gone"), true);
        block = stateOf (app);
    }
    TestApplication app;
    app.current().setName ("Clean");
    ProgramBank* factory = app.getProgramBanks().getDefaultProgramBank();
    // Both "Clean" and "Clean 2" are now taken. The restored "Clean" first becomes "Clean 2", and
    // as that is in use too, the suffix is added to the already extended name: "Clean 2 2".
    Program clean2 = Program::buildFromPrototype ("Clean 2", app.prototype);
    factory->addProgram (clean2, false);
    factory->setDefaultProgramIndex (0);
    app.setStateInformation (block.data(), static_cast<int> (block.size()));
    EXPECT_EQ (app.currentBankName(), String ("Factory"));
    EXPECT_EQ (app.current().getName(), String ("Clean 2 2"));
    EXPECT_TRUE (app.current().isTemporary());
}

TEST (AudioApplicationTest, ReloadAppliesMetadataAnEarlierHookChanged)
{
    // The first metadata hook rewrites the program's other entry; the walk then applies the rewritten value.
    struct Chained : TestApplication
    {
        std::vector<std::pair<std::string, Variant>> seen;
        void onMetadataValueChanged (const String& key, const Variant& value) override
        {
            seen.emplace_back (key.toStdString(), value);
            // The order of the walk is not assumed: whichever key comes first, the other one is
            // rewritten. The size test limits this to the first call, so the second call does not
            // change the first entry in turn.
            if (seen.size() == 1)
                current().setMetadataValue (key.equals ("Colour") ? "MIDI Bindings" : "Colour", Variant ("rewritten"));
        }
    } app;
    app.reloadCurrentProgram();
    // Exactly two calls also show that setting a value on the program itself does not run the
    // hook; otherwise there would be a third.
    ASSERT_EQ (app.seen.size(), 2u);
    EXPECT_TRUE (app.seen[1].second == Variant ("rewritten")) << app.seen[1].first;
}

TEST (AudioApplicationStateTest, ABlockThatDoesNotParseIsToldAndItsFileKeptAsABackup)
{
    // A block that passes the check but is no JSON changes nothing, yet the player hears of it; the file it
    // came from (when the application keeps one) is kept as a numbered backup before it is written again.
    const juce::File folder = juce::File::createTempFile ("state");
    ASSERT_TRUE (folder.createDirectory());
    const juce::File settings = folder.getChildFile ("Ardmoor.settings");
    ASSERT_TRUE (settings.replaceWithText ("<PROPERTIES>damaged</PROPERTIES>"));
    // The first backup name is occupied, so the new backup has to take ".bak.2" and leave this
    // content alone.
    ASSERT_TRUE (folder.getChildFile ("Ardmoor.settings.bak").replaceWithText ("an earlier backup"));
    // The block starts and ends as the check wants, but the stray bracket after the comma makes
    // the parser fail.
    const std::string block = std::string ("{ \"Name\" : \"Lead\", ] }") + '\0';

    for (const bool withFile : { false, true })
    {
        TestApplication app;
        app.setCurrentProgram (String ("Lead"), false);
        if (withFile)
            app.setStateFile (File (String (settings.getFullPathName().toRawUTF8())));
        app.setStateInformation (block.data(), static_cast<int> (block.size()));
        EXPECT_EQ (app.getProgramBanks().size(), 2);
        EXPECT_EQ (app.current().getName(), String ("Lead"));
        const juce::StringArray notices = app.takeFileNotices();
        ASSERT_EQ (notices.size(), 1) << withFile;
        EXPECT_TRUE (notices[0].startsWith ("The saved settings could not be read")) << notices[0];
        // The notice names the backup only when a state file was set; without one there is nothing
        // to keep, and the player is told all the same.
        EXPECT_EQ (notices[0].contains (folder.getChildFile ("Ardmoor.settings.bak.2").getFullPathName()), withFile)
            << notices[0];
    }
    EXPECT_EQ (folder.getChildFile ("Ardmoor.settings.bak.2").loadFileAsString(), "<PROPERTIES>damaged</PROPERTIES>");
    EXPECT_EQ (folder.getChildFile ("Ardmoor.settings.bak").loadFileAsString(), "an earlier backup");
    // Only one of the two rounds had a state file, so just one backup may have been added.
    EXPECT_FALSE (folder.getChildFile ("Ardmoor.settings.bak.3").exists());
    folder.deleteRecursively();
}

namespace
{
/** The block of app's state with more members (text after a comma) before its closing brace. */
std::string stateWith (juce_ext::AudioApplication& app, const std::string& members)
{
    // Reading through data() stops at the NUL, which leaves the closing brace as the last
    // character to remove. The state must have a member already, as the new ones follow a comma.
    std::string text (stateOf (app).data());
    text.pop_back();
    // The NUL is appended as a character. As a string literal it would add nothing and the block
    // would be refused.
    return text + ", " + members + " }" + '\0';
}

/** The number written in 15 binary digits, each a block of two letters: blocks "Aa" and "BB" give names that all
    share one hash of the session map, "Ab" and "Ba" others as long. */
std::string blockName (int number, const char* zero, const char* one)
{
    std::string name;
    // The lowest bit comes first: 5 gives one, zero, one and then twelve zeros, so "BBAaBB"
    // followed by twelve "Aa". Fifteen digits keep the numbers 0 to 32767 distinct, and every name
    // is 30 characters long.
    for (int bit = 0; bit < 15; ++bit)
        name += (number >> bit & 1) != 0 ? one : zero;
    return name;
}

/** Session values 0 .. count - 1, each under the block name of its number. */
std::string sessionOf (int count, const char* zero, const char* one)
{
    std::string members = "\"Session Metadata\" : {";
    for (int i = 0; i < count; ++i)
        members += (i == 0 ? " \"" : ", \"") + blockName (i, zero, one) + "\" : " + std::to_string (i);
    return members + " }";
}

void restore (juce_ext::AudioApplication& app, const std::string& block)
{
    // The size counts the closing NUL, so block must already contain it.
    app.setStateInformation (block.data(), static_cast<int> (block.size()));
}
} // namespace

// A saved state comes from a file anyone can edit or send: its session names may all share one hash of the
// session map, and each one then searched the chain of all earlier ones (32,768 names: seconds). The session map
// takes a bounded number of values; a block bringing more is refused as a whole, told, and its file kept, while one
// within the bound, chosen names or not, is restored whole and written back. The time bound is relative to other
// names in the same run; a busy machine gets three tries.
TEST (AudioApplicationStateTest, SessionNamesAreBoundedWhateverTheirHashes)
{
    // This is the premise of the test: if the hash changed so that these two differed, the crafted
    // names would no longer collide and the time comparison would show nothing.
    ASSERT_EQ (String ("AaBB").hashCode(), String ("BBAa").hashCode());
    TestApplication source;
    const std::string crafted = stateWith (source, sessionOf (1 << 15, "Aa", "BB"));
    const std::string ordinary = stateWith (source, sessionOf (1 << 15, "Ab", "Ba"));

    const auto secondsToRestore = [] (const std::string& block, int tries) {
        // The application is built inside the timed body for both kinds of names, so its cost is
        // on both sides. The inner lambda returns nothing, which ASSERT_EQ requires.
        return bestSeconds (tries, [&block] {
            TestApplication app;
            app.registerSessionMetadata ("Keep", Variant (7));
            app.setCurrentProgram (String ("Lead"), false);
            restore (app, block);
            EXPECT_EQ (app.getSessionMetadataValue ("Keep").intValue(), 7);
            EXPECT_EQ (app.getSessionMetadata().size(), 1) << "nothing of a refused block is taken";
            EXPECT_EQ (app.current().getName(), String ("Lead"));
            const juce::StringArray notices = app.takeFileNotices();
            ASSERT_EQ (notices.size(), 1);
            EXPECT_TRUE (notices[0].startsWith ("The saved settings could not be read (they hold more than 256 "
                                                "session settings)"))
                << notices[0];
        });
    };
    const double ordinarySeconds = secondsToRestore (ordinary, 2);
    const double craftedSeconds = secondsToRestore (crafted, 3);
    // With 0.1 s for the ordinary names the limit is 0.25 s. The fixed part matters for short
    // runs: at 0.01 s it allows 0.07 s instead of 0.02 s.
    EXPECT_LT (craftedSeconds, 2 * ordinarySeconds + 0.05) << "other names: " << ordinarySeconds << " s";

    // At the bound ("Keep" and 255 names sharing one hash) the block is restored whole; one more name is too many.
    struct Case
    {
        int names;
        bool restored;
    };
    const juce::File folder = juce::File::createTempFile ("state");
    ASSERT_TRUE (folder.createDirectory());
    const juce::File settings = folder.getChildFile ("Ardmoor.settings");
    // The registered "Keep" counts towards the bound: 255 names and "Keep" make 256 and pass,
    // while 256 names make 257 and are refused, although the block alone would fit.
    for (const Case c : { Case { juce_ext::AudioApplication::maxSessionMetadataEntries - 1, true },
                          Case { juce_ext::AudioApplication::maxSessionMetadataEntries, false } })
    {
        const std::string block = stateWith (source, sessionOf (c.names, "Aa", "BB"));
        // The state is read from the block in memory; the file matters only as the thing to back
        // up. It gets the same text, without the NUL, so that the backup can be compared with it.
        ASSERT_TRUE (settings.replaceWithText (block.c_str()));
        TestApplication app;
        app.setStateFile (File (String (settings.getFullPathName().toRawUTF8())));
        app.registerSessionMetadata ("Keep", Variant (7));
        restore (app, block);
        EXPECT_EQ (app.getSessionMetadata().size(), c.restored ? c.names + 1 : 1) << c.names;
        const juce::StringArray notices = app.takeFileNotices();
        EXPECT_EQ (notices.isEmpty(), c.restored) << c.names;
        if (! c.restored)
        {
            const juce::File backup = folder.getChildFile ("Ardmoor.settings.bak");
            EXPECT_TRUE (notices.joinIntoString ("").contains (backup.getFullPathName())) << notices[0];
            EXPECT_EQ (backup.loadFileAsString().toStdString(), std::string (block.c_str()));
            continue;
        }
        // All these names share one hash, so finding each with its own number shows that the
        // lookup compares the names themselves.
        for (int i = 0; i < c.names; ++i)
            ASSERT_EQ (app.getSessionMetadataValue (blockName (i, "Aa", "BB").c_str()).intValue(), i);
        // "Keep" is not registered here, so its 7 has to come out of the written block.
        TestApplication again;
        restore (again, std::string (stateOf (app).data()) + '\0');
        EXPECT_EQ (again.getSessionMetadata().size(), c.names + 1) << "written back and read again";
        EXPECT_EQ (again.getSessionMetadataValue ("Keep").intValue(), 7);
        for (auto entry = app.getSessionMetadata().begin(); entry != app.getSessionMetadata().end(); ++entry)
            ASSERT_TRUE (again.getSessionMetadataValue (entry->key) == entry->value) << entry->key.toStdString();
    }
    folder.deleteRecursively();
}

// A block with very many members beside the preset's: each was looked for among all earlier ones while the
// preset was gathered (32,768 members: seconds). Now they take about as long as as many members inside one
// member, which the reader's own index places; the preset is read either way.
TEST (AudioApplicationStateTest, ManyTopLevelMembersRestoreInLinearTime)
{
    TestApplication source;
    source.setCurrentProgram (String ("Lead"), false);
    // The same text is used twice, once beside the preset's members and once inside a single
    // member, so both blocks cost about the same to parse. Comparing each of 32,768 names with all
    // earlier ones would take about 537 million comparisons.
    std::string members;
    for (int i = 0; i < 1 << 15; ++i)
        members += (i == 0 ? "\"" : ", \"") + shortName (static_cast<std::uint64_t> (i)) + "\" : " + std::to_string (i % 10);
    const std::string wide = stateWith (source, members);
    const std::string nested = stateWith (source, "\"Extra\" : { " + members + " }");

    const auto secondsToRestore = [] (const std::string& block) {
        return bestSeconds (3, [&block] {
            TestApplication app;
            restore (app, block);
            EXPECT_EQ (app.current().getName(), String ("Lead"));
            // Unknown members are passed over without a notice, and the preset among them is still
            // found.
            EXPECT_TRUE (app.takeFileNotices().isEmpty());
        });
    };
    const double nestedSeconds = secondsToRestore (nested);
    const double wideSeconds = secondsToRestore (wide);
    EXPECT_LT (wideSeconds, 2 * nestedSeconds + 0.05) << "inside one member: " << nestedSeconds << " s";
}

// A block beyond the size bound is refused before it is read, told, and changes nothing; one at the bound is read.
TEST (AudioApplicationStateTest, BlocksBeyondTheSizeBoundAreRefused)
{
    TestApplication source;
    source.setCurrentProgram (String ("Lead"), false);
    // With empty padding this is the size of everything else, including the NUL. Subtracting it
    // from the wanted size gives the number of characters to fill in, so the blocks have exactly
    // maxStateBytes and one byte more.
    const std::string small = stateWith (source, "\"Padding\" : \"\"");
    for (const int extra : { 0, 1 })
    {
        const auto padding = static_cast<size_t> (juce_ext::AudioApplication::maxStateBytes + extra) - small.size();
        const std::string block = stateWith (source, "\"Padding\" : \"" + std::string (padding, 'x') + "\"");
        ASSERT_EQ (block.size(), static_cast<size_t> (juce_ext::AudioApplication::maxStateBytes + extra));
        TestApplication app;
        restore (app, block);
        const juce::StringArray notices = app.takeFileNotices();
        // The source saved "Lead" while a new application starts on "Clean", so the name tells
        // whether the block was read. The number of notices equals extra: none at the bound, one
        // beyond it.
        EXPECT_EQ (app.current().getName(), String (extra == 0 ? "Lead" : "Clean")) << extra;
        ASSERT_EQ (notices.size(), extra) << extra;
        if (extra > 0)
            EXPECT_TRUE (notices[0].startsWith ("The saved settings could not be read (they are larger than 8 MB)"))
                << notices[0];
    }
}
