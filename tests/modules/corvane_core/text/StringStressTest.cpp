#include <corvane_core/text/CharPointer.h>
#include <corvane_core/text/String.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using Corvane::String;

// Strings are handed between the audio thread and the message thread by copying: the shared buffer's reference
// count must survive copies made and dropped on several threads at once, and the last one must free it.
TEST (StringStressTest, CopiesAcrossThreadsShareAndReleaseTheBuffer)
{
    const String shared ("preset name \xE2\x82\xAC shared between threads");
    constexpr int numThreads = 4;
    constexpr int rounds = 20000;
    std::atomic<bool> go{false};
    std::atomic<int> mismatches{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&]
            {
                while (!go.load())
                    std::this_thread::yield();
                std::vector<String> held;
                held.reserve (16);
                for (int i = 0; i < rounds; ++i)
                {
                    held.push_back (shared);
                    String copy (held.back());
                    if (copy.getBuffer() != shared.getBuffer() || copy.length() != shared.length())
                        mismatches.fetch_add (1);
                    if (held.size() == 16)
                        held.clear();
                }
            });
    go.store (true);
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_EQ (shared.getBuffer()->getReferenceCount(), 1);
    EXPECT_EQ (std::strcmp (shared.getCharPointer(), "preset name \xE2\x82\xAC shared between threads"), 0);
}
