// Starting programs from the application: the child runs and reports its status, and starting it leaves
// the memory the audio thread writes as it was (a fork would write-protect every page until its next
// write, a page fault each for the audio thread).

#include "utils/DocumentLauncher.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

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
} // namespace
