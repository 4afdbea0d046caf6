#include "graphics/resources/BinaryResources.h"

#include "graphics/resources/PluginResourceLoader.h"

#include <corvane_core/text/JuceStringConversion.h>

namespace BinaryResources
{
juce::Image getImage (const juce::String& name)
{
    return getImage ("Commons", name);
}

juce::Image getImage (const juce::String& group, const juce::String& name)
{
    return PluginResourceLoader::getInstance().getImage (Corvane::juce_ext::fromJuceString (group),
                                                         Corvane::juce_ext::fromJuceString (name));
}

std::unique_ptr<juce::Drawable> getDrawableImage (const juce::String& name)
{
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (getImage (name));
    return drawable;
}

const juce::AffineTransform& getImageTransform()
{
    static const juce::AffineTransform halfScale = juce::AffineTransform::scale (0.5f);
    return halfScale;
}
} // namespace BinaryResources
