#include "graphics/resources/PluginResourceLoader.h"

#include <PluginProperties.h>

#include <corvane_core/memory/Singleton.h>
#include <corvane_core/text/JuceStringConversion.h>

#include <iostream>

PluginResourceLoader::Archive::Archive (const juce::File& zipFile)
{
    if (! zipFile.existsAsFile())
        return;

    juce::ZipFile zip (zipFile);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            continue;

        const auto declared = entry->uncompressedSize;
        if (declared < 0 || declared > maxEntryBytes)
        {
            std::cout << "Resources: skipping \"" << entry->filename << "\" in " << zipFile.getFullPathName()
                      << ": declared size " << declared << " is out of range" << std::endl;
            continue;
        }

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
        {
            std::cout << "Resources: skipping \"" << entry->filename << "\" in " << zipFile.getFullPathName()
                      << ": the entry cannot be opened" << std::endl;
            continue;
        }

        auto block = std::make_unique<Bytes> (declared);
        const int wanted = static_cast<int> (declared);
        const int got = wanted > 0 ? in->read (block->getData(), wanted) : 0;
        // A short read, or bytes beyond the declared size, mean the entry is damaged.
        if (got != wanted || ! in->isExhausted())
        {
            std::cout << "Resources: skipping \"" << entry->filename << "\" in " << zipFile.getFullPathName()
                      << ": read " << got << " of " << wanted << " bytes" << std::endl;
            continue;
        }

        auto* stored = block.release();
        blocks.add (stored);
        entries.put (Corvane::juce_ext::fromJuceString (entry->filename), stored);
    }
}

const PluginResourceLoader::Archive::Bytes* PluginResourceLoader::Archive::getBinaryFile (const Corvane::String& name) const
{
    return entries.containsKey (name) ? entries.get (name) : nullptr;
}

PluginResourceLoader::PluginResourceLoader (const juce::File& folderToUse, const juce::String& extensionToUse)
    : folder (folderToUse), extension (extensionToUse)
{
}

PluginResourceLoader& PluginResourceLoader::getInstance()
{
    static PluginResourceLoader instance = [] {
        const auto& properties = Corvane::Singleton<PluginProperties const>::getInstance();
        return PluginResourceLoader (
            juce::File (juce::String::fromUTF8 (properties.getBinaryResourcesFolder().getFullPath().getCharPointer())),
            juce::String::fromUTF8 (properties.getBinaryResourcesExtension().getCharPointer()));
    }();
    return instance;
}

const PluginResourceLoader::Archive& PluginResourceLoader::getArchive (const Corvane::String& group)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (! groups.containsKey (group))
    {
        auto* archive = new Archive (folder.getChildFile (Corvane::juce_ext::toJuceString (group) + "." + extension));
        archives.add (archive);
        groups.put (group, archive);
    }
    return *groups.get (group);
}

juce::Image PluginResourceLoader::getImage (const Corvane::String& group, const Corvane::String& name)
{
    const auto* bytes = getArchive (group).getBinaryFile (name);
    if (bytes == nullptr || bytes->getSize() <= 0)
        return {};
    return juce::ImageCache::getFromMemory (bytes->getData(), static_cast<int> (bytes->getSize()));
}
