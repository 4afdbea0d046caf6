// Starting programs from the application: the child runs and reports its status, and starting it leaves
// the memory the audio thread writes as it was (a fork would write-protect every page until its next
// write, a page fault each for the audio thread).

#include "utils/DocumentLauncher.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

namespace
{
long pageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

TEST (DocumentLauncher, RunsProgramsAndReportsWhetherTheySucceeded)
{
    const struct
    {
        std::vector<std::string> argv;
        bool ok;
    } cases[] = {
        { { "true" }, true },
        { { "false" }, false },
        { { "/bin/sh", "-c", "test \"$1\" = 'a b;$x'", "sh", "a b;$x" }, true }, // arguments pass untouched
        { { "no-such-program-anywhere" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.argv.empty() ? std::string ("(none)") : c.argv[0]);
        EXPECT_EQ (DocumentLauncher::run (c.argv), c.ok);
    }
}

TEST (DocumentLauncher, StartingAProgramLeavesWrittenMemoryWritable)
{
    constexpr size_t pageSize = 4096, pages = 2048; // 8 MB, as much as the chain's lines and models
    std::vector<char> memory (pages * pageSize, 1);
    for (size_t p = 0; p < pages; ++p)
        memory[p * pageSize] = 2;

    ASSERT_TRUE (DocumentLauncher::run ({ "true" }));

    const long before = pageFaults();
    for (size_t p = 0; p < pages; ++p)
        memory[p * pageSize] = 3;
    EXPECT_LT (pageFaults() - before, 16); // a fork would cost one per page
}

TEST (DocumentLauncher, OpeningADocumentReportsWhetherAnOpenerTookIt)
{
    // PATH holds only an xdg-open of the test's own (or none): no browser of the machine is found either.
    const auto folder = std::filesystem::temp_directory_path() / ("launcher_path_" + std::to_string (getpid()));
    const std::string savedPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    const struct
    {
        const char* opener; // the body of xdg-open, or null for none
        bool opened;
    } cases[] = {
        { "exit 0", true },
        { "exit 3", false }, // xdg-open's answer when it knows no program for the type
        { nullptr, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opener != nullptr ? c.opener : "no opener");
        std::filesystem::remove_all (folder);
        std::filesystem::create_directories (folder);
        if (c.opener != nullptr)
        {
            std::ofstream (folder / "xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
            std::filesystem::permissions (folder / "xdg-open", std::filesystem::perms::owner_all);
        }
        setenv ("PATH", folder.c_str(), 1);
        std::promise<bool> done;
        ASSERT_TRUE (DocumentLauncher::openDocument ("/tmp/guide.pdf", [&done] (bool opened) { done.set_value (opened); }));
        setenv ("PATH", savedPath.c_str(), 1);
        auto answer = done.get_future();
        ASSERT_EQ (answer.wait_for (std::chrono::seconds (10)), std::future_status::ready);
        EXPECT_EQ (answer.get(), c.opened);
    }
    std::filesystem::remove_all (folder);
}
} // namespace
