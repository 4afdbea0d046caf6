#include "graphics/resources/PluginResourceLoader.h"

#include <PluginProperties.h>

#include <corvane_core/memory/Singleton.h>
#include <corvane_core/text/JuceStringConversion.h>

#include <iostream>
#include <iterator>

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

void PluginResourceLoader::releaseUnheld()
{
    const std::lock_guard<std::mutex> lock (mutex);
    releaseUnheldLocked();
}

void PluginResourceLoader::releaseUnheldLocked()
{
    for (auto it = decoded.begin(); it != decoded.end();)
        it = it->second.getReferenceCount() <= 1 ? decoded.erase (it) : std::next (it);
}

juce::Image PluginResourceLoader::getImage (const Corvane::String& group, const Corvane::String& name)
{
    const auto* bytes = getArchive (group).getBinaryFile (name);
    if (bytes == nullptr || bytes->getSize() <= 0)
        return {};
    // Decoded once per loader. JUCE's process-wide image cache is keyed by the address of the bytes, which
    // a later loader's archive may reuse: it would hand back a picture of an archive that is gone.
    const juce::String key = group.toJuceString() + "/" + name.toJuceString();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto found = decoded.find (key);
        if (found != decoded.end())
            return found->second;
        // Before decoding another picture, let go of those only this loader still holds: a view that is
        // gone no longer keeps its pictures in memory, and a view that is showing holds its own.
        releaseUnheldLocked();
    }
    // Decoded outside the lock, so that several threads decode different pictures at once; when two
    // threads decoded the same picture, the first one stored is the one everybody shares.
    const juce::Image image = juce::ImageFileFormat::loadFrom (bytes->getData(), static_cast<size_t> (bytes->getSize()));
    const std::lock_guard<std::mutex> lock (mutex);
    return decoded.emplace (key, image).first->second;
}
