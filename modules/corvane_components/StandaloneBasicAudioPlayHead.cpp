/*
 * Answers position queries with a fresh PositionInfo in which just the current tempo is set.
 */
#include <corvane_components/StandaloneBasicAudioPlayHead.h>

namespace Corvane
{
namespace juce_ext
{

juce::Optional<juce::AudioPlayHead::PositionInfo> StandaloneBasicAudioPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (getTempo());
    return info;
}

} // namespace juce_ext
} // namespace Corvane
