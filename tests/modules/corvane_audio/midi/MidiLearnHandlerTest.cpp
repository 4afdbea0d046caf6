/*
 * Exercises MidiLearnHandler from the learning of a message to the bindings file on disk. Bindings
 * enter through JSON import or through a learning loop, which has to be started before a message
 * can be saved, and the resulting tables are mostly compared as text lines such as "P CC 20 Gain",
 * with P for preset and G for global. Persistence is checked by building a second handler on the
 * same file, because the constructor loads it. Each test works in its own temporary folder, so no
 * bindings pass from one test to another.
 */
#include "MidiTestSupport.h"

#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/streams/FileInputStream.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace Corvane;
using namespace Corvane::Testing;

namespace
{
/** A private folder for the global bindings file of one test. */
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the unique name over the six X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/corvane-midi-XXXXXX";
        path = mkdtemp (pattern);
    }
    ~TempFolder()
    {
        // The overload with an error code reports a failed removal there instead of throwing,
        // which a destructor must not let out.
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }
    // Only builds the path and creates nothing, so a test can name a missing file or one inside a
    // subfolder.
    File file (const char* name) const { return File (String ((path + "/" + name).c_str())); }

private:
    std::string path;
};

// Reads the bytes unchanged, without treating them as text, so a backup can be compared with
// content that holds zero bytes or broken text.
std::string readRaw (const File& f)
{
    std::ifstream in (f.getFullPath().getCharPointer(), std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

std::string readFile (const File& f)
{
    FileInputStream in (f);
    return in.readEntireStreamAsString().toStdString();
}

// Special targets travel in the same integer as ordinary parameter indexes. Gain is 0 and Level is
// 1 in these tests, while Tap Tempo shows up as 65540 in the recorded events, so the two kinds do
// not collide.
constexpr int next = MidiBinding::SpecialParameterId::PresetNext;
constexpr int userSelected = MidiBinding::SpecialParameterId::PresetUserSelected;
constexpr int tuner = MidiBinding::SpecialParameterId::TunerShowHide;
constexpr int tapTempo = MidiBinding::SpecialParameterId::TapTempo;
} // namespace

// Each case fills the preset and global tables, learns one binding and compares both tables in
// full. A binding that wrongly survives therefore fails the case just as a missing one does.
TEST (MidiLearnHandlerTest, LearningFollowsTheConflictRules)
{
    struct Case
    {
        const char* what;
        const char* preset;  // preset bindings before (JSON, or null)
        const char* global;  // global bindings before
        MidiBinding::Type::Value scope;
        // Either a parameter index or one of the special ids above.
        int target;
        const char* data;                       // JSON of the binding's data, or null
        // Null means plain learning, where no earlier binding is given up in exchange.
        const MidiMessageReference* replaced;   // the re-learned binding's message
        MidiMessageType::Value type;
        int number;
        std::vector<std::string> expected;
    };
    static const MidiMessageReference cc10 { MidiMessageType::CC, 10 };
    // Traced for the second case: learning Preset - Next on PC 5 in the preset scope drops the
    // preset bindings of that feature on CC 7 and PC 9. It also takes PC 5 away from the global
    // Gain and Tuner bindings. The global Preset - Next on CC 1 stays because it belongs to the
    // other scope, and Level on PC 9 stays because only the feature is exclusive, not its old
    // message.
    const Case cases[] = {
        { "global parameter releases the global special bindings of its message only",
          R"({ "CC" : [ { "20" : "Drive", "Min" : 0, "Max" : 1 } ] })",
          R"({ "CC" : [ { "20" : "Tap Tempo", "Min" : 0, "Max" : 1, "Tap" : true }, { "20" : "Preset - Next", "Min" : 0, "Max" : 1 }, { "20" : "Level", "Min" : 0, "Max" : 1 } ] })",
          MidiBinding::Type::Global, 0, nullptr, nullptr, MidiMessageType::CC, 20,
          { "G CC 20 Gain", "G CC 20 Level", "P CC 20 Drive" } },
        { "preset special takes the global message and is the feature's only binding in its scope",
          R"({ "CC" : [ { "7" : "Preset - Next", "Min" : 0, "Max" : 1 } ], "PC" : [ { "9" : "Preset - Next", "Min" : 0, "Max" : 1 }, { "9" : "Level", "Min" : 0, "Max" : 1 } ] })",
          R"({ "PC" : [ { "5" : "Gain", "Min" : 0, "Max" : 1 }, { "5" : "Tuner - Show/Hide", "Min" : 0, "Max" : 1 } ], "CC" : [ { "1" : "Preset - Next", "Min" : 0, "Max" : 1 } ] })",
          MidiBinding::Type::Preset, next, nullptr, nullptr, MidiMessageType::PC, 5,
          { "G CC 1 Preset - Next", "P PC 5 Preset - Next", "P PC 9 Level" } },
        { "global special: the same in the global scope",
          nullptr,
          R"({ "PC" : [ { "5" : "Gain", "Min" : 0, "Max" : 1 } ], "CC" : [ { "1" : "Preset - Next", "Min" : 0, "Max" : 1 }, { "1" : "Level", "Min" : 0, "Max" : 1 } ] })",
          MidiBinding::Type::Global, next, nullptr, nullptr, MidiMessageType::PC, 5,
          { "G CC 1 Level", "G PC 5 Preset - Next" } },
        { "re-learning with a reference moves the binding",
          R"({ "CC" : [ { "10" : "Gain", "Min" : 0, "Max" : 1 }, { "10" : "Level", "Min" : 0, "Max" : 1 } ] })", nullptr,
          MidiBinding::Type::Preset, 0, nullptr, &cc10, MidiMessageType::CC, 11,
          { "P CC 10 Level", "P CC 11 Gain" } },
        { "without a reference the old message keeps driving the parameter",
          R"({ "CC" : [ { "10" : "Gain", "Min" : 0, "Max" : 1 } ] })", nullptr,
          MidiBinding::Type::Preset, 0, nullptr, nullptr, MidiMessageType::CC, 11,
          { "P CC 10 Gain", "P CC 11 Gain" } },
        { "one chosen preset is reached by one message",
          R"({ "CC" : [ { "3" : "Preset - User selected", "Min" : 0, "Max" : 1, "Data" : { "Bank" : "B", "Preset" : "P" } } ] })", nullptr,
          MidiBinding::Type::Preset, userSelected, R"({ "Bank" : "B", "Preset" : "P" })", nullptr, MidiMessageType::CC, 4,
          { "P CC 4 Preset - User selected" } },
        { "different chosen presets stay side by side",
          R"({ "CC" : [ { "3" : "Preset - User selected", "Min" : 0, "Max" : 1, "Data" : { "Bank" : "B", "Preset" : "Q" } } ] })", nullptr,
          MidiBinding::Type::Preset, userSelected, R"({ "Bank" : "B", "Preset" : "P" })", nullptr, MidiMessageType::CC, 4,
          { "P CC 3 Preset - User selected", "P CC 4 Preset - User selected" } },
    };

    for (const auto& c : cases)
    {
        // A new folder and handler for each case keep the bindings of one case out of the next.
        TempFolder folder;
        MidiLearnHandler handler (bindingPrototype(), folder.file ("bindings.json"), "MIDI Bindings");
        if (c.preset != nullptr)
        {
            // The last argument picks the table: true fills the preset bindings, false the global
            // ones.
            ASSERT_TRUE (handler.importBindingsFromJSON (json (c.preset), true).isOK()) << c.what;
        }
        if (c.global != nullptr)
        {
            ASSERT_TRUE (handler.importBindingsFromJSON (json (c.global), false).isOK()) << c.what;
        }

        const Variant data = c.data != nullptr ? json (c.data) : Variant();
        // The type None and the number -1 are placeholders; the message arrives with
        // saveCurrentLearning, which completes the binding.
        handler.startLearningLoop (MidiBinding (c.scope, c.target, MidiMessageType::None, -1, 0.0f, 1.0f, data, false),
                                   c.replaced);
        // Passing true ends the learning loop with this commit, which the next check confirms. The
        // result holds a value only when a binding was learned.
        ASSERT_TRUE (handler.saveCurrentLearning ({ c.type, static_cast<std::uint8_t> (c.number) }, true).has_value()) << c.what;
        EXPECT_FALSE (handler.isLearning()) << c.what;
        EXPECT_EQ (describe (handler), c.expected) << c.what;
    }
}

TEST (MidiLearnHandlerTest, LearningDetailsAndNotifications)
{
    TempFolder folder;
    MidiLearnHandler handler (bindingPrototype(), folder.file ("bindings.json"), "MIDI Bindings");
    RecordingListener listener;
    handler.attachListener (&listener);
    // The second attachment must not count, or each change would be recorded twice and the event
    // list at the end would not match.
    handler.attachListener (&listener);
    EXPECT_EQ (handler.getNumListeners(), 1);

    EXPECT_FALSE (handler.saveCurrentLearning ({ MidiMessageType::CC, 1 }, true).has_value()) << "not learning";

    // Tap Tempo is always a tap binding.
    handler.startLearningLoop (MidiBinding (MidiBinding::Type::Preset, tapTempo, MidiMessageType::None, -1, 100.0f, 900.0f,
                                            Variant(), false),
                               nullptr);
    const auto learned = handler.saveCurrentLearning ({ MidiMessageType::CC, 64 }, false);
    ASSERT_TRUE (learned.has_value());
    // The binding was armed with tap set to false, so the true here comes from the handler's rule
    // for this target.
    EXPECT_TRUE (learned->tap);
    EXPECT_TRUE (handler.isLearning()) << "without stop the loop stays armed";
    handler.stopLearningLoop();

    // Learning a parameter on a number that already binds it keeps the old values, and still says Added.
    handler.startLearningLoop (MidiBinding (MidiBinding::Type::Preset, 1, MidiMessageType::None, -1, 0.2f, 0.3f, Variant(), false),
                               nullptr);
    handler.saveCurrentLearning ({ MidiMessageType::CC, 7 }, true);
    handler.startLearningLoop (MidiBinding (MidiBinding::Type::Preset, 1, MidiMessageType::None, -1, 0.6f, 0.9f, Variant(), false),
                               nullptr);
    handler.saveCurrentLearning ({ MidiMessageType::CC, 7 }, true);
    // The first round stored 0.2 to 0.3 and the second offered 0.6 to 0.9 for the same parameter
    // and number. Finding 0.2 to 0.3 shows that the second round did not overwrite the values.
    const auto kept = handler.getBinding (MidiBinding::Type::Preset, MidiMessageType::CC, 1, 7);
    ASSERT_TRUE (kept.has_value());
    EXPECT_FLOAT_EQ (kept->minValue, 0.2f);
    EXPECT_FLOAT_EQ (kept->maxValue, 0.3f);
    // An entry reads scope, kind of change, then target; kind 0 is an added binding. The last
    // entry belongs to the round that kept the old values, so a listener cannot take this event as
    // proof that the range changed.
    EXPECT_EQ (listener.events, (std::vector<std::string> { "P0:65540", "P0:1", "P0:1" }));
    EXPECT_FALSE (folder.file ("bindings.json").exists()) << "preset learning writes no file";
}

TEST (MidiLearnHandlerTest, GlobalLearningWritesTheFileOrPostsTheWrite)
{
    TempFolder folder;
    const File file = folder.file ("bindings.json");
    {
        // The inner block ends this handler before the file is read, so the bindings found later
        // can only have come from disk.
        MidiLearnHandler handler (bindingPrototype(), file, "MIDI Bindings");
        handler.startLearningLoop (
            MidiBinding (MidiBinding::Type::Global, tapTempo, MidiMessageType::None, -1, 0.0f, 1.0f, Variant(), false), nullptr);
        handler.saveCurrentLearning ({ MidiMessageType::CC, 64 }, true);
        handler.startLearningLoop (
            MidiBinding (MidiBinding::Type::Global, tuner, MidiMessageType::None, -1, 0.0f, 1.0f, Variant(), false), nullptr);
        handler.saveCurrentLearning ({ MidiMessageType::PC, 3 }, true);
    }
    const std::string text = readFile (file);
    // The search text stops before the number, which leaves the formatting of the range open.
    EXPECT_NE (text.find (R"({ "CC" : [ { "64" : "Tap Tempo", "Min" : )"), std::string::npos) << text;
    // Tap is true in the file although the binding was learned with false, and the CC array comes
    // before the PC array.
    EXPECT_NE (text.find (R"("Data" : null, "Tap" : true } ], "PC" : [ { "3" : "Tuner - Show/Hide", )"), std::string::npos) << text;

    // A new handler loads them back at construction.
    MidiLearnHandler reloaded (bindingPrototype(), file, "MIDI Bindings");
    EXPECT_EQ (describe (reloaded), (std::vector<std::string> { "G CC 64 Tap Tempo", "G PC 3 Tuner - Show/Hide" }));

    // With a scheduler, the commit only asks for the write.
    int requests = 0;
    // Setting a scheduler hands the moment of writing to the caller. Here it only counts requests,
    // so the file stays unchanged until persistGlobalBindings is called.
    reloaded.setGlobalBindingsWriteScheduler ([&] { ++requests; });
    reloaded.startLearningLoop (MidiBinding (MidiBinding::Type::Global, 0, MidiMessageType::None, -1, 0.0f, 1.0f, Variant(), false),
                                nullptr);
    // CC 64 held Tap Tempo. A global parameter releases the global special bindings on its
    // message, so Gain takes the number over.
    reloaded.saveCurrentLearning ({ MidiMessageType::CC, 64 }, true);
    // Only a lower bound is checked, so a commit may ask for the write more than once.
    EXPECT_GE (requests, 1);
    EXPECT_EQ (readFile (file), text) << "the file is left to the scheduled write";
    EXPECT_TRUE (reloaded.persistGlobalBindings().isOK());
    EXPECT_NE (readFile (file).find (R"("64" : "Gain")"), std::string::npos);
}

// A preset binding hides the global ones for its own type and number only: CC 20 plays Gain
// instead of Tap Tempo, while CC 21 still reaches the global Level.
TEST (MidiLearnHandlerTest, PresetBindingsHideGlobalOnesOnTheSameNumber)
{
    TempFolder folder;
    MidiLearnHandler handler (bindingPrototype(), folder.file ("b.json"), "MIDI Bindings");
    handler.importBindingsFromJSON (json (R"({ "CC" : [ { "20" : "Tap Tempo", "Min" : 0, "Max" : 1, "Tap" : true }, { "21" : "Level", "Min" : 0, "Max" : 1 } ] })"), false);
    handler.importBindingsFromJSON (json (R"({ "CC" : [ { "20" : "Gain", "Min" : 0, "Max" : 1 } ] })"), true);

    std::vector<int> seen;
    EXPECT_TRUE (handler.visitBindings (MidiMessageType::CC, 20, [&] (const MidiBinding& b) { seen.push_back (b.parameterIndex); }));
    // Exactly one visit is expected. A second entry would mean that the hidden Tap Tempo was
    // triggered along with Gain.
    EXPECT_EQ (seen, std::vector<int> { 0 });
    EXPECT_TRUE (handler.hasCCBinding (21));
    EXPECT_EQ (handler.getCCBindings (21)[0].parameterIndex, 1);
    EXPECT_FALSE (handler.hasCCBinding (22));
    // CC and PC numbers are separate, so the bindings on CC 20 say nothing about PC 20.
    EXPECT_FALSE (handler.hasPCBinding (20));

    // A preset set emptied by removal no longer hides the global one.
    handler.removePresetBinding (0, { MidiMessageType::CC, 20 });
    // Hiding depends on the bindings present at the time of the lookup, so removing the last
    // preset binding on the number brings Tap Tempo back.
    EXPECT_EQ (handler.getCCBindings (20)[0].parameterIndex, tapTempo);
}

// Gain is bound on both CC 7 and PC 2. The setters take only a parameter index, with no message,
// and the change lands on the CC binding alone.
TEST (MidiLearnHandlerTest, MinMaxChangesTheFirstBindingOnly)
{
    TempFolder folder;
    MidiLearnHandler handler (bindingPrototype(), folder.file ("b.json"), "MIDI Bindings");
    handler.importBindingsFromJSON (json (R"({ "CC" : [ { "7" : "Gain", "Min" : 0, "Max" : 1 } ], "PC" : [ { "2" : "Gain", "Min" : 0, "Max" : 1 } ] })"), true);
    RecordingListener listener;
    handler.attachListener (&listener);
    handler.setPresetBindingMinValue (0, 0.25f);
    handler.setPresetBindingMaxValue (0, 0.75f);
    EXPECT_FLOAT_EQ (handler.getBinding (MidiBinding::Type::Preset, MidiMessageType::CC, 0, 7)->minValue, 0.25f);
    EXPECT_FLOAT_EQ (handler.getBinding (MidiBinding::Type::Preset, MidiMessageType::CC, 0, 7)->maxValue, 0.75f);
    // The PC binding keeps its imported minimum of 0 although the call named the same parameter.
    EXPECT_FLOAT_EQ (handler.getBinding (MidiBinding::Type::Preset, MidiMessageType::PC, 0, 2)->minValue, 0.0f);
    // Kind 1 reports a new minimum and kind 2 a new maximum, both followed by the parameter index.
    EXPECT_EQ (listener.events, (std::vector<std::string> { "P1:0", "P2:0" }));

    handler.setPresetBindingMinValue (2, 0.5f); // not bound: nothing
    EXPECT_EQ (listener.events.size(), 2u);

    // Nothing is bound on PC 3, and the returned binding says so with the index -1. Callers have
    // to check that index before using the result.
    EXPECT_EQ (handler.removePresetBinding (0, { MidiMessageType::PC, 3 }).parameterIndex, -1);
    // A successful removal returns the binding that was taken out, here the one for parameter 0.
    EXPECT_EQ (handler.removePresetBinding (0, { MidiMessageType::PC, 2 }).parameterIndex, 0);
    EXPECT_EQ (listener.events.back(), "P4:0");
}

// Import has two levels of strictness. A document of the wrong shape is refused as a whole with a
// message, while a bad entry inside a valid array is skipped and the import still succeeds.
TEST (MidiLearnHandlerTest, ImportRulesAndMessages)
{
    TempFolder folder;
    MidiLearnHandler handler (bindingPrototype(), folder.file ("b.json"), "MIDI Bindings");

    struct Failure
    {
        const char* document;
        const char* message;
    };
    // A null array counts as absent, so two nulls give the same message as a document with neither
    // key. In the last row the valid empty CC array does not save the document from the bad PC
    // value.
    const Failure failures[] = {
        { R"([ 1 ])", "JSON root is not an Object." },
        { R"({ "X" : 1 })", "JSON does not contain any CC or PC binding" },
        { R"({ "CC" : null, "PC" : null })", "JSON does not contain any CC or PC binding" },
        { R"({ "CC" : 3 })", "CC array not valid." },
        { R"({ "CC" : [ ], "PC" : 4 })", "PC array not valid." },
    };
    // This binding is the witness: each refused document must leave it in place, which shows that
    // nothing is cleared before the shape has been accepted.
    handler.importBindingsFromJSON (json (R"({ "CC" : [ { "1" : "Gain", "Min" : 0, "Max" : 1 } ] })"), true);
    for (const auto& f : failures)
    {
        const Result r = handler.importBindingsFromJSON (json (f.document), true);
        EXPECT_FALSE (r.isOK()) << f.document;
        EXPECT_EQ (r.getMessage(), String (f.message)) << f.document;
        EXPECT_EQ (describe (handler), std::vector<std::string> { "P CC 1 Gain" }) << "kept after " << f.document;
    }

    // Entry rules: skipped entries, limits, first entry wins.
    ASSERT_TRUE (handler
                     .importBindingsFromJSON (json (R"({ "CC" : [
        { "128" : "Gain", "Min" : 0, "Max" : 1 },
        { "-1" : "Gain", "Min" : 0, "Max" : 1 },
        { "x" : "Gain", "Min" : 0, "Max" : 1 },
        { "Min" : 0, "5" : "Gain", "Max" : 1 },
        { "5" : "Gain", "Min" : 0 },
        { "5" : "Gain", "Min" : 0, "Max" : "1" },
        { "5" : "Unknown", "Min" : 0, "Max" : 1 },
        { "6" : "Gain", "Min" : 1.5, "Max" : -2 },
        { "6" : "Gain", "Min" : 0.1, "Max" : 0.2 },
        { "9" : "Tap Tempo", "Min" : 1.5, "Max" : 2100, "Tap" : true } ] })"),
                                             true)
                     .isOK());
    // Two of the ten entries survive. 128 and -1 lie outside 0 to 127, "x" is no number, and one
    // entry has "Min" where the number key must come first. The others lack a maximum, give it as
    // text or name an unknown target. The second entry for CC 6 loses to the first.
    EXPECT_EQ (describe (handler), (std::vector<std::string> { "P CC 6 Gain", "P CC 9 Tap Tempo" }));
    const auto gain = handler.getBinding (MidiBinding::Type::Preset, MidiMessageType::CC, 0, 6);
    // For a parameter each limit is clamped to 0 to 1 on its own, so 1.5 becomes 1 and -2 becomes
    // 0. The minimum may end up above the maximum and is not swapped.
    EXPECT_FLOAT_EQ (gain->minValue, 1.0f);
    EXPECT_FLOAT_EQ (gain->maxValue, 0.0f);
    const auto tap = handler.getBinding (MidiBinding::Type::Preset, MidiMessageType::CC, tapTempo, 9);
    // The range of Tap Tempo is not clamped to 0 to 1: 1.5 and 2100 come through unchanged.
    EXPECT_FLOAT_EQ (tap->minValue, 1.5f);
    EXPECT_FLOAT_EQ (tap->maxValue, 2100.0f);

    // An empty CC array empties the PC map too.
    handler.importBindingsFromJSON (json (R"({ "PC" : [ { "1" : "Gain", "Min" : 0, "Max" : 1 } ] })"), true);
    // An empty array is a valid document that replaces what was there, unlike a missing or null
    // one, which is refused and changes nothing.
    EXPECT_TRUE (handler.importBindingsFromJSON (json (R"({ "CC" : [ ] })"), true).isOK());
    EXPECT_TRUE (describe (handler).empty());
}

TEST (MidiLearnHandlerTest, GlobalFileMessages)
{
    TempFolder folder;
    MidiLearnHandler handler (bindingPrototype(), folder.file ("b.json"), "MIDI Bindings");

    const File missing = folder.file ("missing.json");
    EXPECT_EQ (handler.importGlobalBindingsFromFile (missing).getMessage(), String ("File does not exist: ") + missing.getFullPath());

    // No global bindings: the file holds an empty object, which does not read back.
    ASSERT_TRUE (handler.persistGlobalBindings().isOK());
    // The saved file is valid JSON but has neither a CC nor a PC array, which is why importing it
    // again ends in an error.
    EXPECT_EQ (readFile (folder.file ("b.json")), JSONSerializer::serialize (Variant (Variant::objectType)).toStdString());
    EXPECT_EQ (handler.importGlobalBindingsFromFile (folder.file ("b.json")).getMessage(),
               String ("The selected file doesn't contain valid MIDI bindings data"));

    // Folders cannot be created under /proc, so this write fails for root as well.
    const File blocked = File ("/proc/corvane-no-such-dir/b.json");
    const Result exported = handler.exportGlobalBindingsToFile (blocked);
    EXPECT_FALSE (exported.isOK());
    EXPECT_EQ (exported.getMessage(), String ("Error writing file: ") + blocked.getFullPath()
                                          + "\nCheck your user permission for the selected folder and the available drive space.");

    // Export and import go through the same JSON form.
    handler.importBindingsFromJSON (json (R"({ "CC" : [ { "3" : "Level", "Min" : 0.25, "Max" : 0.5, "Data" : null } ] })"), false);
    const File exportedFile = folder.file ("export.json");
    ASSERT_TRUE (handler.exportGlobalBindingsToFile (exportedFile).isOK());
    // The exported file serves as the new handler's own global file and is loaded in the
    // constructor, without an import call.
    MidiLearnHandler other (bindingPrototype(), exportedFile, "MIDI Bindings");
    EXPECT_EQ (describe (other), std::vector<std::string> { "G CC 3 Level" });
    EXPECT_FLOAT_EQ (other.getBinding (MidiBinding::Type::Global, MidiMessageType::CC, 1, 3)->maxValue, 0.5f);

    // A file naming a target this application lacks is refused whole; the bindings stay as they were.
    const char* foreign[] = {
        R"({ "CC" : [ { "4" : "Level", "Min" : 0, "Max" : 1 }, { "5" : "Flanger Rate", "Min" : 0, "Max" : 1 } ] })",
        R"({ "PC" : [ { "2" : "Preset - Random", "Min" : 0, "Max" : 1 } ] })",
    };
    // Importing a file by hand is stricter than importing JSON directly, where an unknown target
    // is only skipped. Level on CC 4 is valid in the first document, yet it must not appear
    // because the entry beside it is unknown.
    for (const char* document : foreign)
    {
        const File file = folder.file ("foreign.json");
        ASSERT_TRUE (FileReplacer::replaceWithText (file, String (document)).isOK());
        EXPECT_EQ (other.importGlobalBindingsFromFile (file).getMessage(),
                   String ("The selected file doesn't contain valid MIDI bindings data")) << document;
        EXPECT_EQ (describe (other), std::vector<std::string> { "G CC 3 Level" }) << document;
    }
}

TEST (MidiLearnHandlerTest, PresetBindingsGoIntoTheProgram)
{
    TempFolder folder;
    MidiLearnHandler handler (bindingPrototype(), folder.file ("b.json"), "MIDI Bindings");
    handler.importBindingsFromJSON (json (R"({ "PC" : [ { "4" : "Drive", "Min" : 0, "Max" : 1 } ] })"), true);
    Program program = bindingPrototype();
    ASSERT_TRUE (handler.copyPresetBindingsIntoProgram (program));
    // The exact text is compared, so a change in key order or number format fails here. Data and
    // Tap are written with null and false although the imported entry left them out.
    EXPECT_EQ (JSONSerializer::serialize (program.getMetadataValue ("MIDI Bindings")),
               String (R"({ "PC" : [ { "4" : "Drive", "Min" : 0, "Max" : 1.000000, "Data" : null, "Tap" : false } ] })"));
    Program without ("Other", 3, "Model");
    // No bindings metadata was set up on this program, and the copy reports that with false.
    EXPECT_FALSE (handler.copyPresetBindingsIntoProgram (without));

    handler.clearPresetBindings();
    EXPECT_TRUE (describe (handler).empty());
}

// The global file at start: what can be read is kept, the player is told what was not, and the file is
// kept as a numbered backup before the first write over it; one that cannot be opened is never written over.
TEST (MidiLearnHandlerTest, AGlobalFileLoadedInPartIsBackedUpBeforeItIsWrittenOver)
{
    // Holds three bindings of which only Flanger Rate is unknown, hence the "1 of 3" expected in
    // the notice.
    const char* twoOfThree = R"({ "CC" : [ { "3" : "Level", "Min" : 0, "Max" : 1 }, { "5" : "Flanger Rate", "Min" : 0, "Max" : 1 } ], )"
                             R"("PC" : [ { "2" : "Tuner - Show/Hide", "Min" : 0, "Max" : 1 } ] })";
    // The cut falls inside the second entry, right after its number key. The Level entry before it
    // is complete, but nothing is kept because the document as a whole no longer parses.
    const std::string truncated = std::string (twoOfThree).substr (0, 60);
    // The length is passed because the bytes include a zero; without it the string would end after
    // five of the eight.
    const std::string randomBytes ("\x93\x01\xff{\x7f\x00\xc3(", 8);
    struct Case
    {
        const char* what;
        std::string content;
        std::vector<std::string> kept;
        const char* notice; ///< the start of the notice
    };
    const Case cases[] = {
        { "one unknown target", twoOfThree, { "G CC 3 Level", "G PC 2 Tuner - Show/Hide" }, "1 of 3 global MIDI bindings could not be read" },
        { "truncated", truncated, {}, "The global MIDI bindings file is damaged" },
        { "random bytes", randomBytes, {}, "The global MIDI bindings file is damaged" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        // The backup name is this name with .bak added, and a further backup would end in .bak.2.
        const File file = folder.file ("Bindings.dvmb");
        ASSERT_TRUE (FileReplacer::replaceWithData (file, c.content.data(), static_cast<long long> (c.content.size())).isOK());
        MidiLearnHandler handler (bindingPrototype(), file, "MIDI Bindings");
        EXPECT_EQ (describe (handler), c.kept);
        const std::string notice = handler.getGlobalBindingsNotice().toStdString();
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix. The path that the notice must also contain is checked on its own.
        EXPECT_EQ (notice.rfind (c.notice, 0), 0u) << notice;
        EXPECT_NE (notice.find (file.getFullPath().toStdString()), std::string::npos) << notice;

        // Learning one binding: the old file goes to the backup first, the kept bindings stay in the file.
        handler.startLearningLoop (MidiBinding (MidiBinding::Type::Global, tapTempo, MidiMessageType::None, -1, 0.0f, 1.0f, Variant(), false),
                                   nullptr);
        // Committing a global binding writes the file at once because no scheduler is set, and
        // this first write is what triggers the backup.
        handler.saveCurrentLearning ({ MidiMessageType::CC, 64 }, true);
        // The backup has to match the old file byte for byte, damaged content included, so that a
        // player can still recover it.
        EXPECT_EQ (readRaw (folder.file ("Bindings.dvmb.bak")), c.content);
        MidiLearnHandler reloaded (bindingPrototype(), file, "MIDI Bindings");
        // The rewritten file holds only readable bindings, so the next start has nothing to
        // report.
        EXPECT_TRUE (reloaded.getGlobalBindingsNotice().isNullOrEmpty());
        // CC 64 is used by none of the kept bindings, so Tap Tempo adds exactly one: three in the
        // first case and one in each damaged case.
        EXPECT_EQ (describe (reloaded).size(), c.kept.size() + 1);
        // Later writes make no further backups.
        ASSERT_TRUE (handler.persistGlobalBindings().isOK());
        EXPECT_FALSE (folder.file ("Bindings.dvmb.bak.2").exists());
    }

    // A file that cannot be opened (a FIFO here; no permission for a user other than root) stays as it is.
    TempFolder folder;
    const File file = folder.file ("Bindings.dvmb");
    // A FIFO exists as a path but is not a regular file, so the case does not depend on
    // permissions that root would bypass.
    ASSERT_EQ (mkfifo (file.getFullPath().getCharPointer(), 0644), 0);
    MidiLearnHandler handler (bindingPrototype(), file, "MIDI Bindings");
    EXPECT_NE (handler.getGlobalBindingsNotice().toStdString().find ("cannot be read"), std::string::npos);
    handler.startLearningLoop (MidiBinding (MidiBinding::Type::Global, tapTempo, MidiMessageType::None, -1, 0.0f, 1.0f, Variant(), false),
                               nullptr);
    handler.saveCurrentLearning ({ MidiMessageType::CC, 64 }, true);
    // The learned binding cannot reach the disk: saving reports an error instead of replacing a
    // file whose content was never read.
    EXPECT_FALSE (handler.persistGlobalBindings().isOK());
    struct stat info {};
    // lstat looks at the path itself. Finding a FIFO there shows that no new file was moved over
    // it.
    ASSERT_EQ (lstat (file.getFullPath().getCharPointer(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}

// An import goes live only once it is in the global file: when that write fails, the bindings in use, in
// the tables and on disk stay the old ones.
TEST (MidiLearnHandlerTest, AnImportThatCannotBeSavedChangesNothing)
{
    TempFolder folder;
    const File source = folder.file ("import.json");
    ASSERT_TRUE (FileReplacer::replaceWithText (source, String (R"({ "CC" : [ { "7" : "Level", "Min" : 0, "Max" : 1 } ] })")).isOK());

    const File blocked = folder.file ("blocked/Bindings.dvmb");
    // A plain file takes the name that the target path needs as a folder, so the folder cannot be
    // made and the save has to fail, for root too.
    ASSERT_TRUE (FileReplacer::replaceWithText (folder.file ("blocked"), String ("a file where the folder belongs")).isOK());
    MidiLearnHandler handler (bindingPrototype(), blocked, "MIDI Bindings");
    // Fills the live global table directly, so there is an old binding that the failed import
    // could lose.
    handler.importBindingsFromJSON (json (R"({ "CC" : [ { "3" : "Level", "Min" : 0, "Max" : 1 } ] })"), false);
    EXPECT_FALSE (handler.importAndSaveGlobalBindings (source).isOK());
    // CC 3 instead of CC 7 shows that the new bindings were not put to use before the write had
    // succeeded.
    EXPECT_EQ (describe (handler), std::vector<std::string> { "G CC 3 Level" });

    const File good = folder.file ("Bindings.dvmb");
    MidiLearnHandler saving (bindingPrototype(), good, "MIDI Bindings");
    // The same source file is accepted once the target can be written, so the failure above came
    // from the save and not from the document.
    ASSERT_TRUE (saving.importAndSaveGlobalBindings (source).isOK());
    EXPECT_EQ (describe (saving), std::vector<std::string> { "G CC 7 Level" });
    MidiLearnHandler reloaded (bindingPrototype(), good, "MIDI Bindings");
    // Reading the file again with a new handler shows that the import reached the disk as well as
    // the table.
    EXPECT_EQ (describe (reloaded), std::vector<std::string> { "G CC 7 Level" });
}
