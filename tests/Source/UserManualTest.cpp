/*
 * Runs the refresh of the user's manual over a table of starting situations, each in a folder tree
 * of its own. Every case checks the returned flag, the text of the copy where one is expected, and
 * that nothing else lies beside it.
 */
#include "utils/UserManual.h"

#include <gtest/gtest.h>

namespace
{
struct Folders
{
    // Must stay the first member, since the two paths below are built from it. It only supplies an
    // unused name; the constructor makes a folder of that name.
    juce::TemporaryFile root;
    juce::File installed = root.getFile().getChildFile ("share/Resources/Manual/Guide.pdf");
    juce::File copy = root.getFile().getChildFile ("Documents/Product/Manual/Guide.pdf");

    Folders() { root.getFile().createDirectory(); }
    // The tree has to be emptied here, because TemporaryFile's own deletion does not remove a
    // folder with content.
    ~Folders() { root.getFile().deleteRecursively(); }

    static void write (const juce::File& f, const juce::String& text, juce::int64 ageSeconds)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        // Set after the text, as writing would move the time back to now.
        f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds ((double) ageSeconds));
    }
};
} // namespace

TEST (UserManual, TheUsersCopyFollowsTheInstalledManual)
{
    // Ages are seconds before now, so the smaller number is the newer file. Two rows isolate one
    // criterion each: "%PDF-new" and "%PDF-old" both have 8 bytes, so only the age (10 against 50)
    // calls for a replacement, while the damaged copy is newer than the manual (50 against 100)
    // and only its size, 3 bytes against 11, gives it away.
    const struct
    {
        const char* what;
        const char* installed; // nullptr: nothing installed
        int installedAge;
        const char* copy; // nullptr: no copy yet
        int copyAge;
        bool exists;
        const char* copyAfter;
    } cases[] = {
        { "first opening: copied, folders made", "%PDF-manual", 100, nullptr, 0, true, "%PDF-manual" },
        { "copy up to date: kept", "%PDF-manual", 100, "%PDF-manual", 50, true, "%PDF-manual" },
        { "a newer program: replaced", "%PDF-manual-2", 10, "%PDF-manual", 50, true, "%PDF-manual-2" },
        { "same size, older copy: replaced", "%PDF-new", 10, "%PDF-old", 50, true, "%PDF-new" },
        { "a damaged copy of another size: replaced", "%PDF-manual", 100, "%PD", 50, true, "%PDF-manual" },
        { "nothing installed, a copy: kept", nullptr, 0, "%PDF-manual", 50, true, "%PDF-manual" },
        { "nothing installed, no copy", nullptr, 0, nullptr, 0, false, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Folders f;
        if (c.installed != nullptr)
            Folders::write (f.installed, c.installed, c.installedAge);
        if (c.copy != nullptr)
            Folders::write (f.copy, c.copy, c.copyAge);
        // The result says whether a copy is there afterwards, not whether one was made: an
        // up-to-date copy also gives true.
        EXPECT_EQ (UserManual::refresh (f.installed, f.copy), c.exists);
        if (c.copyAfter != nullptr)
        {
            EXPECT_EQ (f.copy.loadFileAsString(), juce::String (c.copyAfter));
        }
        EXPECT_EQ (f.copy.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), c.exists ? 1 : 0)
            << "no temporary file is left";
    }
}
