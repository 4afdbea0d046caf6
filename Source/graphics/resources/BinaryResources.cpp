#include "graphics/resources/BinaryResources.h"

#include "graphics/resources/PluginResourceLoader.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <corvane_core/text/JuceStringConversion.h>

#include <algorithm>
#include <malloc.h>
#include <atomic>
#include <thread>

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

std::vector<juce::Image> decodeGroup (const juce::String& group)
{
    std::vector<const char*> names;
    for (const auto& entry : ResourceCatalogue::entries)
        if (group == entry.group)
            names.push_back (entry.name);
    std::vector<juce::Image> images (names.size());
    std::atomic<size_t> next { 0 };
    const auto work = [&] {
        for (size_t i = next++; i < names.size(); i = next++)
            images[i] = getImage (group, names[i]);
    };
    const size_t threads = std::min<size_t> (names.size(), std::clamp (std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back (work);
    work();
    for (auto& helper : helpers)
        helper.join();
    // The decoders' scratch memory went back to the helpers' heaps: hand it back to the system.
    malloc_trim (0);
    return images;
}

namespace
{
/** After a holder let go of a full picture: the loader lets go of its copy too, soon (the holder may still
    have it on its stack), and the freed pixels go back to the system. */
void releaseSoon()
{
    static std::atomic<bool> pending { false };
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || pending.exchange (true))
        return;
    juce::MessageManager::callAsync ([] {
        pending = false;
        PluginResourceLoader::getInstance().releaseUnheld();
        ScreenSizedPicture::releaseUnusedCopies();
        malloc_trim (0);
    });
}

ScreenSizedPicture::Fetch fetcher (const juce::String& group, const juce::String& name)
{
    return [group, name] { return getImage (group, name); };
}
} // namespace

ScreenSizedPicture getScreenSizedPicture (const juce::String& group, const juce::String& name)
{
    return ScreenSizedPicture (group + "/" + name, fetcher (group, name), releaseSoon);
}

void keepStripAtDrawnSize (FilmStripKnob& knob, const juce::String& group, const juce::String& name)
{
    knob.setStripSource (group + "/" + name, fetcher (group, name), releaseSoon);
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
