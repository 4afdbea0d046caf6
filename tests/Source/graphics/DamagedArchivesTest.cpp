// The window with damaged picture archives. A copy of this test program sits beside a resources folder
// like the installed one in which each archive has one member whose first byte is changed (its knob strip,
// where it has one) and another member cut to half its length; a second copy sits beside one in which every
// member of every archive is damaged so. Each copy builds the whole editor, shows every page, amplifier face
// and panel and paints them: it must finish its test, not abort. The application finds its archives beside
// its executable, so each copy is a hard link (or a copy) of this program in a folder of its own.
#include "popups/PopupTestSupport.h"

#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "../TestHome.h"
#include "application/ApplicationParameters.h"
#include "graphics/AmpViewComponent.h"
#include "graphics/FooterComponent.h"
#include "graphics/model/Amplifier.h"
#include "graphics/resources/PluginResourceLoader.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace
{
/** Set in the environment of the copies: only there does the window test run. */
constexpr const char* damagedArchivesRunVariable = "ARDMOOR_DAMAGED_ARCHIVES_RUN";

enum class Damage
{
    firstByte, ///< the member's first byte changed
    truncated  ///< the member cut to half its length
};

juce::MemoryBlock damagedBytes (const juce::MemoryBlock& bytes, Damage damage)
{
    if (damage == Damage::truncated)
        return juce::MemoryBlock (bytes.getData(), bytes.getSize() / 2);
    juce::MemoryBlock changed (bytes);
    if (changed.getSize() > 0)
        changed[0] = static_cast<char> (changed[0] ^ 0x5a);
    return changed;
}

/** How many frames the catalogue gives an entry (1 when it does not list it). */
int catalogueFrames (const juce::String& group, const juce::String& name)
{
    for (const auto& entry : ResourceCatalogue::entries)
        if (group == entry.group && name == entry.name)
            return entry.frames;
    return 1;
}

/** An archive's members in its own order, with their bytes. */
std::vector<std::pair<juce::String, juce::MemoryBlock>> readMembers (const juce::File& archive)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> members;
    juce::ZipFile zip (archive);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        if (in != nullptr)
            in->readIntoMemoryBlock (bytes);
        members.emplace_back (zip.getEntry (i)->filename, bytes);
    }
    return members;
}

/** A folder beside this program with a copy of it and a resources folder, and the members damaged there
    ("<group>", "<name>"). */
struct DamagedFolder
{
    juce::File folder, resources, program, log;
    std::vector<std::pair<juce::String, juce::String>> damaged;
};

/** Writes the archive again with members damaged, and gives their names: every member (the two kinds of
    damage taking turns), or the member with the most frames (a knob's strip, where there is one) with its
    first byte changed and the first other member truncated. */
std::vector<juce::String> writeDamagedArchive (const juce::File& original, const juce::File& target, bool everyMember)
{
    const auto group = original.getFileNameWithoutExtension();
    const auto members = readMembers (original);
    size_t strip = 0;
    for (size_t i = 0; i < members.size(); ++i)
        if (catalogueFrames (group, members[i].first) > catalogueFrames (group, members[strip].first))
            strip = i;
    const size_t cut = strip == 0 ? 1 : 0;

    std::vector<juce::String> damaged;
    juce::ZipFile::Builder builder;
    for (size_t i = 0; i < members.size(); ++i)
    {
        auto bytes = members[i].second;
        if (everyMember || i == strip || i == cut)
        {
            const bool truncate = everyMember ? i % 2 == 1 : i == cut;
            bytes = damagedBytes (bytes, truncate ? Damage::truncated : Damage::firstByte);
            damaged.push_back (members[i].first);
        }
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 0, members[i].first, juce::Time());
    }
    juce::FileOutputStream out (target);
    EXPECT_TRUE (out.openedOk() && builder.writeToStream (out, nullptr)) << target.getFullPathName();
    return damaged;
}

/** The installed resources folder again beside a copy of this program, every archive damaged; the rest
    are links to the installed files. */
DamagedFolder makeDamagedFolder (const juce::File& installed, bool everyMember)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    DamagedFolder made;
    made.folder = self.getParentDirectory().getChildFile ("damaged-archives-" + juce::String (getpid()) + (everyMember ? "-all" : "-one"));
    made.folder.deleteRecursively();
    made.resources = made.folder.getChildFile ("Resources");
    made.program = made.folder.getChildFile (self.getFileName());
    made.log = made.folder.getChildFile ("run.log");
    EXPECT_TRUE (made.resources.createDirectory().wasOk());
    if (link (self.getFullPathName().toRawUTF8(), made.program.getFullPathName().toRawUTF8()) != 0)
    {
        EXPECT_TRUE (self.copyFileTo (made.program) && made.program.setExecutePermission (true));
    }

    for (const auto& item : juce::RangedDirectoryIterator (installed, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = item.getFile();
        const auto target = made.resources.getChildFile (file.getFileName());
        if (file.hasFileExtension ("rsc"))
        {
            for (const auto& name : writeDamagedArchive (file, target, everyMember))
                made.damaged.emplace_back (file.getFileNameWithoutExtension(), name);
        }
        else
        {
            EXPECT_TRUE (file.createSymbolicLink (target, false)) << target.getFullPathName();
        }
    }
    return made;
}

/** Starts the copy's window test in a HOME of its own, its output into its log. */
pid_t startCopy (const DamagedFolder& made)
{
    const auto home = made.folder.getChildFile ("home");
    home.createDirectory();
    // env(1) adds the copy's variables to this environment.
    std::string tool = "/usr/bin/env", run = std::string (damagedArchivesRunVariable) + "=1",
                sharedHome = std::string (sharedHomeVariable) + "=" + home.getFullPathName().toStdString(),
                program = made.program.getFullPathName().toStdString(), filter = "--gtest_filter=DamagedArchivesWindow.*";
    std::vector<char*> arguments { tool.data(), run.data(), sharedHome.data(), program.data(), filter.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, made.log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t child = -1;
    const int failed = posix_spawn (&child, tool.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return failed == 0 ? child : -1;
}

juce::String describeExit (int status)
{
    if (WIFSIGNALED (status))
        return "killed by signal " + juce::String (WTERMSIG (status)) + " (" + juce::String (strsignal (WTERMSIG (status))) + ")";
    return "exit code " + juce::String (WEXITSTATUS (status));
}
} // namespace

TEST (DamagedArchives, TheWindowOpensAndPaintsWithDamagedMembersInEveryArchive)
{
    if (std::getenv (damagedArchivesRunVariable) != nullptr)
        GTEST_SKIP() << "a copy runs only the window test";
    const auto installed = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Resources");
    const auto archives = installed.findChildFiles (juce::File::findFiles, false, "*.rsc");
    ASSERT_EQ (archives.size(), static_cast<int> (ResourceCatalogue::groups.size())) << installed.getFullPathName();

    std::vector<DamagedFolder> rows;
    for (const bool everyMember : { false, true })
    {
        rows.push_back (makeDamagedFolder (installed, everyMember));
        const auto& row = rows.back();
        // The damage is real: the loader gives no picture for a damaged member, and still those of the others.
        PluginResourceLoader loader (row.resources, "rsc");
        for (const auto& archive : archives)
        {
            const auto group = archive.getFileNameWithoutExtension();
            int damaged = 0, intact = 0;
            for (const auto& entry : ResourceCatalogue::entries)
            {
                if (group != entry.group)
                    continue;
                const bool isDamaged = std::find (row.damaged.begin(), row.damaged.end(), std::make_pair (group, juce::String (entry.name)))
                                       != row.damaged.end();
                EXPECT_NE (loader.getImage (Corvane::String (entry.group), Corvane::String (entry.name)).isValid(), isDamaged)
                    << group << "/" << entry.name;
                ++(isDamaged ? damaged : intact);
            }
            EXPECT_EQ (damaged, everyMember ? damaged + intact : 2) << group;
        }
    }

    // Both copies at once: each builds a processor and the whole window.
    std::vector<pid_t> running;
    for (const auto& row : rows)
        running.push_back (startCopy (row));
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto& row = rows[r];
        ASSERT_GT (running[r], 0) << row.program.getFullPathName();
        int status = 0;
        ASSERT_EQ (waitpid (running[r], &status, 0), running[r]);
        juce::String damaged;
        for (const auto& [group, name] : row.damaged)
            damaged += (damaged.isEmpty() ? juce::String() : juce::String (", ")) + group + "/" + name;
        const auto output = row.log.loadFileAsString();
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0 && output.contains ("[  PASSED  ] 1 test"))
            << describeExit (status) << " with " << (damaged.length() > 300 ? damaged.substring (0, 300) + "..." : damaged)
            << " damaged:\n" << output.fromLastOccurrenceOf ("[ RUN      ]", true, false);
    }
    if (! HasFailure())
        for (const auto& row : rows)
            row.folder.deleteRecursively();
}

namespace
{
class DamagedArchivesWindow : public PopupTesting::PopupFixture
{
};
} // namespace

TEST_F (DamagedArchivesWindow, EveryPageFaceAndPanelIsBuiltAndPainted)
{
    if (std::getenv (damagedArchivesRunVariable) == nullptr)
        GTEST_SKIP() << "runs in the copies beside damaged archives";
    using Editor = QRVVelmoraQJAudioApplicationEditor;
    using Amplifier = Ardmoor::Model::Amplifier;
    Editor editor (app());
    const auto paint = [] (juce::Component& c) {
        for (int waited = 0; waited < 5000 && ScreenSizedPicture::getCopiesInTheMaking() > 0; waited += 5)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        const auto shot = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (shot.getBounds(), c.getLocalBounds()) << c.getName();
    };
    // The pictures' screen-sized copies made on the message thread, then, at another size, on workers (as in
    // the stand-alone window).
    for (const int workers : { 0, 2 })
    {
        ScreenSizedPicture::makeCopiesOnWorkers (workers);
        editor.setSize (workers == 0 ? 800 : 1200, workers == 0 ? 450 : 675);
        for (const auto view : { Editor::View::Amp, Editor::View::Stomps, Editor::View::Cab })
        {
            editor.setActiveView (view);
            editor.onIdle();
            paint (editor);
            paint (editor);
        }
        editor.setActiveView (Editor::View::Amp);
        for (int model = 0; model < Amplifier::count; ++model)
        {
            app().getParameters()[ApplicationParameters::AmpModel]->setValueNotifyingHost (Amplifier::toParameterValue (model));
            editor.getAmpView().idle (true);
            paint (editor);
            paint (editor);
        }
        auto& selector = editor.getAmpView().getSelector();
        auto& tuner = editor.getFooter().getTunerPopup();
        for (auto* panel : { static_cast<juce::Component*> (&selector), &tuner })
        {
            panel->setVisible (true);
            paint (*panel);
            paint (*panel);
            panel->setVisible (false);
        }
    }
    ScreenSizedPicture::makeCopiesOnWorkers (0);
    // The full pictures let go after a paint are swept on the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
