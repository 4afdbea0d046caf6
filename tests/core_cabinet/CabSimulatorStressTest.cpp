// The cabinet block builds its engines and convolvers (and, the first time, the cabinet library) on
// several threads at once: blocks built that way, also two at the same time, must give exactly the
// response of one built alone (ThreadSanitizer checks the races).

#include <core/cabinet/CabSimulator.h>

#include <support/BuiltTogether.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
std::vector<float> stereoResponse (CabSimulator& block)
{
    block.setBlockSize (512);
    block.setRoutingMode (Corvane::AudioProcessor::RoutingMode::Stereo);
    block.resetMemory();
    std::vector<float> left (4096, 0.0f), right (4096, 0.0f), outLeft (4096), outRight (4096);
    left[0] = 1.0f;
    right[7] = -0.5f;
    for (int done = 0; done < 4096; done += 512)
        block.processStereo (left.data() + done, right.data() + done, outLeft.data() + done, outRight.data() + done, 512);
    outLeft.insert (outLeft.end(), outRight.begin(), outRight.end());
    return outLeft;
}
} // namespace

TEST (CabSimulatorStress, BlocksBuiltAtTheSameTimeRespondLikeOneBuiltAlone)
{
    const auto together = Corvane::Testing::buildTwoAtOnce<CabSimulator> (44100.0f);
    CabSimulator alone (44100.0f);
    const auto reference = stereoResponse (alone);
    float energy = 0.0f;
    for (float x : reference)
        energy += x * x;
    EXPECT_GT (energy, 1e-6f); // a real response, not silence
    EXPECT_EQ (stereoResponse (*together[0]), reference);
    EXPECT_EQ (stereoResponse (*together[1]), reference);
}
