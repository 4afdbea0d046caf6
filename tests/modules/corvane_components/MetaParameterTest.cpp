/*
 * Checks that wrapping a JUCE parameter in MetaParameter changes only its answer to
 * isMetaParameter: the constructor arguments still reach the wrapped float or choice type, and its
 * own accessors keep working.
 */
#include <corvane_components/parameters/MetaParameter.h>

#include <gtest/gtest.h>

using Corvane::ParametricComponent;

TEST (MetaParameter, ReportsItselfAsMetaAndKeepsTheHostParameter)
{
    ParametricComponent::MetaParameter<juce::AudioParameterFloat> level ("level", "Level", 0.0f, 1.0f, 0.25f);
    EXPECT_TRUE (level.isMetaParameter());
    EXPECT_FLOAT_EQ (level.get(), 0.25f);

    ParametricComponent::MetaParameter<juce::AudioParameterChoice> routing ("routing", "Routing",
                                                                            juce::StringArray { "Mono", "Stereo" }, 1);
    EXPECT_TRUE (routing.isMetaParameter());
    EXPECT_EQ (routing.getCurrentChoiceName(), juce::String ("Stereo"));

    // The control case: the unwrapped JUCE type answers false, so the true above comes from the
    // wrapper.
    juce::AudioParameterFloat plain ("plain", "Plain", 0.0f, 1.0f, 0.5f);
    EXPECT_FALSE (plain.isMetaParameter());
}
