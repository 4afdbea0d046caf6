#pragma once

#include <corvane_core/containers/HashMap.h>
#include <corvane_core/containers/OwnedPointersArray.h>
#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/text/String.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <mutex>

/** Reads the window's pictures from the image archives ("<group>.<extension>" ZIP files of PNG entries
    in one folder).

    An archive is opened at the first request for its group and kept in memory, every entry inflated,
    until the loader goes; a missing or unreadable archive is kept as an empty one, so it is looked for
    once per run. Entry names are matched byte for byte. Safe for any thread: opening runs under the
    loader's mutex, and an opened archive never changes again. */
class PluginResourceLoader
{
public:
    /** One archive held wholly in memory: entry name -> bytes. */
    class Archive
    {
    public:
        using Bytes = Corvane::HeapBlock<unsigned char>;

        /** Reads every entry of the ZIP file; an absent or damaged file gives no entries. */
        explicit Archive (const juce::File& zipFile);

        /** The bytes of an entry, or nullptr. */
        const Bytes* getBinaryFile (const Corvane::String& name) const;

        int getNumEntries() const { return blocks.size(); }

        /** Largest entry accepted: a declared size above this is taken as damage, never allocated. */
        static constexpr std::int64_t maxEntryBytes = 64 * 1024 * 1024;

    private:
        Corvane::HashMap<Corvane::String, Bytes*> entries;
        Corvane::OwnedPointersArray<Bytes> blocks;
    };

    /** A loader over archives "<folder>/<group>.<extension>". */
    PluginResourceLoader (const juce::File& folder, const juce::String& extension);

    /** The process-wide loader over the product's resources folder. */
    static PluginResourceLoader& getInstance();

    /** The decoded picture of an entry; an invalid image when the archive or entry is missing.

        Pictures are shared: while anyone holds one, asking again gives the same pixels without decoding.
        A picture nobody else holds is dropped when another one is decoded, so whoever paints a picture
        holds it (asking on every paint could decode it again). */
    juce::Image getImage (const Corvane::String& group, const Corvane::String& name);

    /** Lets go of the decoded pictures nobody but the loader holds. */
    void releaseUnheld();

    /** The archive of a group, opened on first use (never null). */
    const Archive& getArchive (const Corvane::String& group);

private:
    void releaseUnheldLocked();

    const juce::File folder;
    const juce::String extension;
    std::mutex mutex;
    std::map<juce::String, juce::Image> decoded; ///< "<group>/<name>" -> shared picture, under the mutex
    Corvane::HashMap<Corvane::String, Archive*> groups;
    Corvane::OwnedPointersArray<Archive> archives;
};
