#pragma once

#include <string>

/** The temporary HOME every test of this binary runs in (made before the first test, so the product's
    folders, fixed at their first use, lie inside it). */
const std::string& testHome();
/** Set in the environment of helper processes a test starts (to the test's HOME): they use it as theirs. */
constexpr const char* sharedHomeVariable = "ARDMOOR_TEST_SHARED_HOME";
/** HOME/Documents/QRV/Velmora/Ardmoor/Banks. */
std::string testBanksFolder();

#include <sys/types.h>
#include <vector>

/** Starts this test binary again as a helper process that runs only the tests filter selects, in this
    test's HOME, with the variables ("NAME=value") added to its environment; its standard output goes to
    outputDescriptor when that is not -1. Everything is prepared before fork(): the child only execs. */
pid_t startHelperProcess (const std::string& filter, const std::vector<std::string>& variables,
                          int outputDescriptor = -1);
