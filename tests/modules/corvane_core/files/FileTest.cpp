/*
 * Checks how text becomes a File and what the File then does on disk: placeholders and special
 * locations, child and parent paths, creating, removing, walking and sorting. The helpers path and
 * text turn results into std::string with a mark for null, so the tables can tell null from empty.
 * Tests that depend on HOME, the working directory or real files build a TemporaryHome first and
 * derive the expected paths from its members. Failures of system calls are compared with strerror
 * of the expected errno value, so the wording follows the system.
 */
#include "TemporaryHome.h"

#include <corvane_core/containers/Array.h>
#include <corvane_core/files/CaseInsensitiveTypeAndNameComparator.h>
#include <corvane_core/files/File.h>
#include <corvane_core/files/FileIterator.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Corvane;
using Corvane::Testing::TemporaryHome;

namespace
{
// A null path prints as "<null path>" and an empty one as "", which lets a table row expect a
// refusal as ordinary text.
std::string path (File const& f)
{
    return f.getFullPath().isNull() ? std::string ("<null path>") : f.getFullPath().toStdString();
}

std::string text (String const& s)
{
    return s.isNull() ? std::string ("<null string>") : s.toStdString();
}

void writeFile (std::string const& name, std::string const& content)
{
    std::ofstream (name, std::ios::binary) << content;
}

// A missing file also reads as "", so a check for an empty file has to be paired with a check that
// it exists.
std::string readFile (std::string const& name)
{
    std::ifstream in (name, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

std::string ownExecutable()
{
    char buffer[8192] = {};
    // readlink writes no terminating zero, so the string is built from the returned length. On
    // failure the result is empty, and the caller asserts against that.
    auto const n = readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);
    return n > 0 ? std::string (buffer, static_cast<std::size_t> (n)) : std::string();
}
} // namespace

TEST (FileTest, NullAndEmptyPaths)
{
    File const none;
    File const empty { String ("") };
    EXPECT_TRUE (none.getFullPath().isNull());
    EXPECT_FALSE (empty.getFullPath().isNull());
    EXPECT_TRUE (empty.getFullPath().isEmpty());
    EXPECT_FALSE (none == empty);
    // Two null paths do not compare equal, so comparing with File::null cannot find a null File;
    // ask getFullPath().isNull() instead.
    EXPECT_FALSE (none == File::null);
    // The name of a null path is the real text "<null>". A null string would have printed as
    // "<null string>".
    EXPECT_EQ (text (none.getFileName (true)), "<null>");
    EXPECT_EQ (text (empty.getFileName (true)), "");
    for (auto const& f : { none, empty })
    {
        EXPECT_FALSE (f.exists());
        EXPECT_FALSE (f.isDirectory());
        EXPECT_FALSE (f.isFile());
        EXPECT_FALSE (f.existsAsDirectory());
    }
    EXPECT_EQ (text (File::separatorString), "/");
}

TEST (FileTest, TextBecomesAnAbsolutePath)
{
    TemporaryHome scratch;
    auto const& h = scratch.home;
    auto const& w = scratch.work;

    // getpwnam returns storage that a later lookup may overwrite, so the folder is copied into a
    // string straight away.
    passwd const* root = getpwnam ("root");
    ASSERT_NE (root, nullptr);
    std::string rootHome = root->pw_dir;
    // The user's home is expected with a slash at its end, before the slash of the text itself:
    // with a home of /root, "~root/Music" becomes "/root//Music".
    if (rootHome.back() != '/')
        rootHome += '/';

    struct Case
    {
        char const* input;
        std::string expected;
    };
    // Placeholders count only at the start, and no separator is added after them, so
    // "${documents}Banks" gives "DocumentsBanks". An unknown or wrongly cased name gives a null
    // path, but one without its closing brace is plain relative text. Leading "./" and "../" are
    // resolved against the working directory, while ".." further in stays, as in "/a//b/../c".
    // Slashes at the end go, except for the root itself. An unknown user after "~" leaves the text
    // as it is, not even made absolute.
    Case const cases[] = {
        { "${documents}", h + "/Documents" },
        { "${documents}/", h + "/Documents" },
        { "${documents}Banks", h + "/DocumentsBanks" },
        { "${documents}/IRs/a.wav", h + "/Documents/IRs/a.wav" },
        { "${home}", h },
        { "~", h },
        { "~/", h },
        { "~/Music/x", h + "/Music/x" },
        { "${music}", h + "/Music" },
        { "${desktop}", h + "/Desktop" },
        { "${videos}", h + "/Videos" },
        { "${pictures}", h + "/Pictures" },
        { "${user_application_data}", h + "/.config" },
        { "${current_working_directory}/a", w + "/a" },
        { "/a/b///", "/a/b" },
        { "/", "/" },
        { "//", "/" },
        { "/a//b/../c", "/a//b/../c" },
        { "x/../y", w + "/x/../y" },
        { "./x", w + "/x" },
        { "../x", scratch.root + "/x" },
        { "${documents", w + "/${documents" },
        { "a/${home}", w + "/a/${home}" },
        { "~root/Music", rootHome + "/Music" },
        { "~no-such-user-here/Music", "~no-such-user-here/Music" },
        { "${nothing}", "<null path>" },
        { "${Documents}", "<null path>" },
        { "${nothing}/x", "<null path>" },
    };
    for (auto const& k : cases)
        EXPECT_EQ (path (File (String (k.input))), k.expected) << k.input;
}

TEST (FileTest, PlaceholderSymbols)
{
    EXPECT_EQ (File::SpecialLocation::fromSymbol (String ("${documents}")), File::SpecialLocation::userDocumentsDirectory);
    EXPECT_EQ (File::SpecialLocation::fromSymbol (String ("${host_application_path}")), 15);
    EXPECT_EQ (File::SpecialLocation::fromSymbol (String ("${DOCUMENTS}")), -1);
    // The whole text must be the symbol: a single slash after it already gives -1.
    EXPECT_EQ (File::SpecialLocation::fromSymbol (String ("${documents}/")), -1);

    TemporaryHome scratch;
    EXPECT_EQ (text (File::replacePathPlaceholders (String ("${home}/a"))), scratch.home + "/a");
    // Only a placeholder at the start is replaced. One further in, or one without its closing
    // brace, comes back unchanged, while an unknown name gives a null string.
    EXPECT_EQ (text (File::replacePathPlaceholders (String ("x${home}"))), "x${home}");
    EXPECT_EQ (text (File::replacePathPlaceholders (String ("${home"))), "${home");
    EXPECT_TRUE (File::replacePathPlaceholders (String ("${bogus}")).isNull());
    EXPECT_EQ (text (File::addTrailingSeparator (String ("/a"))), "/a/");
    EXPECT_EQ (text (File::addTrailingSeparator (String ("/a/"))), "/a/");
}

TEST (FileTest, HomeFallsBackToTheUserDatabase)
{
    TemporaryHome scratch;
    // Has to follow the TemporaryHome, which has noted the old HOME by now and puts it back at the
    // end.
    unsetenv ("HOME");
    passwd const* me = getpwuid (getuid());
    ASSERT_NE (me, nullptr);
    std::string expected = me->pw_dir;
    // The user database may hold a path with slashes at its end, which File drops. Stopping at one
    // character keeps a home of "/" from becoming empty.
    while (expected.size() > 1 && expected.back() == '/')
        expected.pop_back();
    EXPECT_EQ (path (File::getSpecialLocation (File::SpecialLocation::userHomeDirectory)), expected);
}

TEST (FileTest, ChildParentNameAndExtension)
{
    File const ab { String ("/a/b") };
    File const a { String ("/a") };
    struct ChildCase
    {
        File const* base;
        char const* child;
        char const* expected;
    };
    // Leading "./" and "../" steps are taken off one by one: "././../x" on /a/b drops two "./",
    // climbs once and gives /a/x. Climbing stops at the root, so "../../c" on /a is /c. An
    // absolute child replaces the base and an empty one returns it. A lone "." is appended as a
    // name, ".." after the first real name is kept, and placeholders are not replaced here.
    ChildCase const children[] = {
        { &ab, "../../c", "/c" }, { &a, "../../c", "/c" },    { &ab, "./x", "/a/b/x" },
        { &ab, "..", "/a" },      { &ab, "/z/y", "/z/y" },    { &ab, "", "/a/b" },
        { &ab, ".", "/a/b/." },   { &ab, ".hidden", "/a/b/.hidden" }, { &ab, "..x", "/a/b/..x" },
        { &ab, "${home}", "/a/b/${home}" }, { &ab, "c/", "/a/b/c" }, { &ab, "././../x", "/a/x" },
        { &ab, "c/../d", "/a/b/c/../d" },
    };
    for (auto const& k : children)
        EXPECT_EQ (path (k.base->getChildFile (String (k.child))), k.expected) << k.child;

    EXPECT_EQ (path (a.getParentDirectory()), "/");
    // The root is its own parent, so a loop that climbs must stop when the path no longer changes,
    // not wait for an empty one.
    EXPECT_EQ (path (File (String ("/")).getParentDirectory()), "/");
    EXPECT_EQ (path (ab.getParentDirectory()), "/a");

    struct NameCase
    {
        char const* path;
        char const* nameWithout;
        char const* nameWith;
        char const* extension;
        char const* extensionWithDot;
    };
    // The extension starts at the last dot of the last path part, so the dot in "/x.y/z" does not
    // count. ".profile" keeps its full name even without the extension, yet reports "profile" as
    // extension, so joining the two would double it. "a." has an empty extension, but "." when the
    // dot is asked for.
    NameCase const names[] = {
        { "/x/archive.tar.gz", "archive.tar", "archive.tar.gz", "gz", ".gz" },
        { "/x/.profile", ".profile", ".profile", "profile", ".profile" },
        { "/x.y/z", "z", "z", "", "" },
        { "/x/a.", "a", "a.", "", "." },
        { "/", "", "", "", "" },
    };
    for (auto const& k : names)
    {
        File const f { String (k.path) };
        EXPECT_EQ (text (f.getFileName (false)), k.nameWithout) << k.path;
        EXPECT_EQ (text (f.getFileName (true)), k.nameWith) << k.path;
        EXPECT_EQ (text (f.getFileExtension (false)), k.extension) << k.path;
        EXPECT_EQ (text (f.getFileExtension (true)), k.extensionWithDot) << k.path;
    }
    EXPECT_TRUE (File (String ("/x/.profile")).isHidden());
    EXPECT_FALSE (File (String ("/x.y/z")).isHidden());
}

TEST (FileTest, CreatingFilesAndFolders)
{
    TemporaryHome scratch;
    File const base { String (scratch.root.c_str()) };

    auto const nested = base.getChildFile (String ("a/b/c.txt"));
    // create also makes the missing folders a and a/b on the way.
    auto result = nested.create();
    EXPECT_TRUE (result.isOK()) << text (result.getMessage());
    EXPECT_TRUE (nested.existsAsFile());
    EXPECT_TRUE (base.getChildFile (String ("a/b")).existsAsDirectory());
    EXPECT_EQ (readFile (path (nested)), "");

    // Content goes in first, so that a second create which emptied the file would be noticed.
    writeFile (path (nested), "keep me");
    result = nested.create();
    EXPECT_TRUE (result.isOK());
    // A successful result can carry a message too, so callers must decide by isOK and not by
    // whether there is text.
    EXPECT_EQ (text (result.getMessage()), "File already exists");
    EXPECT_EQ (readFile (path (nested)), "keep me");

    result = base.getChildFile (String ("a")).createDirectory();
    EXPECT_TRUE (result.isOK());
    EXPECT_EQ (text (result.getMessage()), "Directory already exists");

    // An ancestor that is a plain file: making it as a folder fails, and mkdir's own message comes back.
    result = nested.getChildFile (String ("d/e")).createDirectory();
    EXPECT_FALSE (result.isOK());
    // The code is 0 although the call failed, so it cannot be used to tell success from failure.
    EXPECT_EQ (result.getCode(), 0);
    EXPECT_EQ (text (result.getMessage()), std::strerror (EEXIST));
    EXPECT_FALSE (nested.getChildFile (String ("d")).exists());
    result = nested.getChildFile (String ("f.txt")).create();
    EXPECT_FALSE (result.isOK());
    EXPECT_EQ (text (result.getMessage()), std::strerror (EEXIST));

    // Blanks around the path are cut off before the folder is made; a path of nothing but blanks
    // is refused.
    result = File::createDirectory (String (("  " + scratch.root + "/spaced  ").c_str()));
    EXPECT_TRUE (result.isOK());
    EXPECT_TRUE (base.getChildFile (String ("spaced")).existsAsDirectory());
    EXPECT_FALSE (File::createDirectory (String ("   ")).isOK());

    EXPECT_EQ (text (File (String ("/")).createDirectory().getMessage()), "Directory already exists");
}

TEST (FileTest, PrivateFilesAndFolders)
{
    TemporaryHome scratch;
    File const base { String (scratch.root.c_str()) };
    auto const folder = base.getChildFile (String ("private/inner"));
    // The mode goes to each folder made on the way, so "private" gets 0700 as well as "inner"; the
    // second stat checks this.
    ASSERT_TRUE (folder.createDirectoryWithMode (0700).isOK());
    auto const secret = folder.getChildFile (String (".ob"));
    ASSERT_TRUE (secret.createWithMode (0600).isOK());

    struct stat info {};
    ASSERT_EQ (stat (path (folder).c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    ASSERT_EQ (stat (path (folder.getParentDirectory()).c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    ASSERT_EQ (stat (path (secret).c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

TEST (FileTest, RemovingReportsWhatHappened)
{
    TemporaryHome scratch;
    File const base { String (scratch.root.c_str()) };

    auto const folder = base.getChildFile (String ("full"));
    auto const inside = folder.getChildFile (String ("x.txt"));
    ASSERT_TRUE (inside.create().isOK());

    // remove does not empty a folder first: a full one is refused with the system's message, and
    // its content stays.
    auto result = folder.remove();
    EXPECT_FALSE (result.isOK());
    EXPECT_EQ (text (result.getMessage()), std::strerror (ENOTEMPTY));
    EXPECT_TRUE (inside.exists());

    EXPECT_TRUE (inside.remove().isOK());
    EXPECT_FALSE (inside.exists());
    EXPECT_TRUE (folder.remove().isOK());
    EXPECT_FALSE (folder.exists());

    // Removing what is already gone counts as success, and so does removing a File with a null
    // path. Callers need no check beforehand, but cannot tell from the result whether anything was
    // deleted.
    result = folder.remove();
    EXPECT_TRUE (result.isOK());
    EXPECT_EQ (text (result.getMessage()), "OK");
    EXPECT_TRUE (File().remove().isOK());

    // A dangling link does not "exist", but removing it really removes it.
    auto const link = base.getChildFile (String ("dangling"));
    ASSERT_EQ (symlink ((scratch.root + "/nowhere").c_str(), path (link).c_str()), 0);
    // exists follows the link and finds no target, so it cannot prove the removal; the lstat below
    // looks at the link itself.
    EXPECT_FALSE (link.exists());
    EXPECT_TRUE (link.remove().isOK());
    struct stat info {};
    EXPECT_NE (lstat (path (link).c_str(), &info), 0);

    // A file that cannot be removed is reported with the system's message (root bypasses the check).
    if (geteuid() != 0)
    {
        auto const locked = base.getChildFile (String ("locked"));
        auto const victim = locked.getChildFile (String ("v.txt"));
        ASSERT_TRUE (victim.create().isOK());
        // Deleting needs write permission on the folder, not on the file, so the folder is what
        // gets locked.
        chmod (path (locked).c_str(), 0500);
        result = victim.remove();
        // Put back before the checks. TemporaryHome deletes the content before its folder, so
        // v.txt could not be removed at the end while its folder stayed at 0500.
        chmod (path (locked).c_str(), 0700);
        EXPECT_FALSE (result.isOK());
        EXPECT_EQ (text (result.getMessage()), std::strerror (EACCES));
        EXPECT_TRUE (victim.exists());
    }
}

TEST (FileTest, WalkingAndSortingAFolder)
{
    TemporaryHome scratch;
    File const base { String (scratch.root.c_str()) };
    auto const folder = base.getChildFile (String ("listing"));
    ASSERT_TRUE (folder.getChildFile (String ("b.bank")).create().isOK());
    ASSERT_TRUE (folder.getChildFile (String ("A.bank")).create().isOK());

    // A set, because the order in which a folder is read is not fixed.
    std::set<std::string> seen;
    Array<File> listing (16);
    {
        auto walk = folder.iterator();
        while (walk.hasNext())
        {
            auto const f = walk.next();
            seen.insert (text (f.getFileName (true)));
            listing.add (f);
        }
        // Calling next after the end is allowed and gives a File with a null path.
        EXPECT_TRUE (walk.next().getFullPath().isNull());
    }
    // The walk also yields "." and "..", so code that descends into folders has to skip them or it
    // would go round in circles.
    EXPECT_EQ (seen, (std::set<std::string> { ".", "..", "A.bank", "b.bank" }));
    EXPECT_EQ (listing.size(), 4);

    auto const& comparator = Singleton<File::CaseInsensitiveTypeAndNameComparator>::getInstance();
    listing.sort (comparator, true);
    // Folders sort before files, which puts "." and ".." first; within a type the names are
    // compared without regard to case.
    EXPECT_EQ (text (listing[0].getFileName (true)), ".");
    EXPECT_EQ (text (listing[1].getFileName (true)), "..");
    EXPECT_EQ (text (listing[2].getFileName (true)), "A.bank");
    EXPECT_EQ (text (listing[3].getFileName (true)), "b.bank");
    // Equality looks at the last name and the type, not at the folder: "/x/ABC" and "/y/abc" count
    // as equal. It is therefore no test for the same file.
    EXPECT_TRUE (comparator.equals (File (String ("/x/ABC")), File (String ("/y/abc"))));
    EXPECT_FALSE (comparator.equals (folder, folder.getChildFile (String ("b.bank"))));

    // A file walks its folder; a missing folder or an empty path walks nothing.
    auto fromFile = folder.getChildFile (String ("A.bank")).iterator();
    EXPECT_TRUE (fromFile.hasNext());
    auto missing = base.getChildFile (String ("gone/deeper")).iterator();
    EXPECT_FALSE (missing.hasNext());
    EXPECT_TRUE (missing.next().getFullPath().isNull());
}

TEST (FileTest, ProgramLocations)
{
    TemporaryHome scratch;
    auto const exe = ownExecutable();
    ASSERT_FALSE (exe.empty());
    EXPECT_EQ (path (File::getSpecialLocation (File::SpecialLocation::currentExecutableFile)), exe);
    EXPECT_EQ (path (File::getSpecialLocation (File::SpecialLocation::invokedExecutableFile)), exe);
    EXPECT_EQ (path (File::getSpecialLocation (File::SpecialLocation::currentApplicationFile)), exe);
    EXPECT_EQ (path (File::getSpecialLocation (File::SpecialLocation::hostApplicationPath)), exe);

    // Two cuts at the last slash: /opt/t/bin/tests gives /opt/t/bin and then /opt/t, so the common
    // data folder would be /opt/t/share.
    auto const exeFolder = exe.substr (0, exe.rfind ('/'));
    auto const prefix = exeFolder.substr (0, exeFolder.rfind ('/'));
    EXPECT_EQ (path (File (String ("${common_application_data}"))), prefix + "/share");
    EXPECT_EQ (path (File::getSpecialLocation (File::SpecialLocation::commonDocumentsDirectory)),
               scratch.home + "/.local/share");
    EXPECT_EQ (path (File::getSpecialLocation (File::SpecialLocation::currentWorkingDirectory)), scratch.work);
    // A number without a location behind it gives a null path, as does none.
    EXPECT_TRUE (File::getSpecialLocation (static_cast<File::SpecialLocation::Value> (16)).getFullPath().isNull());
    EXPECT_TRUE (File::getSpecialLocation (File::SpecialLocation::none).getFullPath().isNull());

    // Asking for this location also creates it: the scratch home starts out empty, yet the folder
    // below .cache, named after the program, exists right after the File is built.
    File const temp { String ("${temp}") };
    EXPECT_EQ (path (temp), scratch.home + "/.cache/" + exe.substr (exe.rfind ('/') + 1));
    EXPECT_TRUE (temp.existsAsDirectory());
}
