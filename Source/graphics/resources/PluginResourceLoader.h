#pragma once

#include <vector>

#include <corvane_core/containers/HashMap.h>
#include <corvane_core/containers/OwnedPointersArray.h>
#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/text/String.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>

/** Reads the window's pictures from the image archives ("<group>.<extension>" ZIP files of PNG entries
    in one folder).

    An archive is opened at the first request for its group and kept in memory, every entry inflated,
    until the loader goes; a missing or unreadable archive is kept as an empty one, so it is looked for
    once per run. Entry names are matched byte for byte. Safe for any thread: opening runs under the
    loader's mutex, and an opened archive never changes again. */
class PluginResourceLoader
{
public:
    /** One archive held in memory for the life of the loader: entry name -> bytes. The file is mapped
        read-only into memory once; a stored entry's bytes are read in place from that mapping (the system
        keeps them in its file cache and brings them in when read), a deflated entry is inflated once into
        memory of its own. */
    class Archive
    {
    public:
        /** The bytes of one entry. */
        class Bytes
        {
        public:
            const unsigned char* getData() const { return data; }
            std::int64_t getSize() const { return size; }
            /** The name of the archive's first entry with these very bytes: entries whose bytes are the
                same share one decoded picture. */
            const Corvane::String& getSharedName() const { return sharedName; }

        private:
            friend class Archive;
            const unsigned char* data = nullptr;
            std::int64_t size = 0;
            std::uint32_t checksum = 0;
            Corvane::String sharedName;
            Corvane::HeapBlock<unsigned char>* inflated = nullptr; ///< owned by the archive's blocks
        };

        /** Reads every entry of the ZIP file; an absent or damaged file gives no entries. */
        explicit Archive (const juce::File& zipFile);

        /** The bytes of an entry, or nullptr. */
        const Bytes* getBinaryFile (const Corvane::String& name) const;

        int getNumEntries() const { return entryBytes.size(); }

        /** Lets the system drop the resident pages of an entry that lies in the file mapping (they are
            read from the file again if the entry is read again); nothing for an inflated entry. */
        void releasePages (const Bytes& bytes) const;

        /** Largest entry accepted: a declared size above this is taken as damage, never allocated. */
        static constexpr std::int64_t maxEntryBytes = 64 * 1024 * 1024;

    private:
        /** How entries that may be the same are compared while the archive is read: a descriptor of the
            file (-1 if it could not be opened) and room for a piece of each entry. */
        struct Comparison
        {
            int descriptor = -1;
            std::vector<unsigned char> pieces;
        };

        void addEntry (const juce::String& name, Bytes bytes, Comparison& comparison);
        /** Whether two entries of equal size hold the same bytes. Entries that lie in the file mapping are
            read piece by piece through the descriptor (from the system's file cache, without faulting the
            mapping's pages in one by one); without a descriptor, or when a read fails, they are compared
            in memory. */
        bool sameBytes (const Bytes& a, const Bytes& b, Comparison& comparison) const;

        std::unique_ptr<juce::MemoryMappedFile> mapping;
        Corvane::HashMap<Corvane::String, Bytes*> entries;
        Corvane::OwnedPointersArray<Bytes> entryBytes;
        Corvane::OwnedPointersArray<Corvane::HeapBlock<unsigned char>> blocks;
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

    /** The name that identifies an entry's picture among pictures that are the same: "<group>/<name>"
        of the group's first entry with the same bytes (an empty string for a missing entry). */
    juce::String getSharedName (const Corvane::String& group, const Corvane::String& name);

    /** Lets go of the decoded pictures nobody but the loader holds. */
    void releaseUnheld();
    /** Lets go of the decoded pictures nobody but the loader holds and gives them to the caller, who frees
        them (on another thread, say). */
    std::vector<juce::Image> takeUnheld();

    /** Whether the loader keeps the decoded picture of an entry now (someone holds it, or no decode has
        let it go yet). */
    bool isDecoded (const Corvane::String& group, const Corvane::String& name);
    /** How many pictures this loader has decoded so far. */
    int getDecodeCount() const { return decodeCount.load(); }
    /** How many of those the message thread decoded. */
    int getDecodesOnMessageThread() const { return messageThreadDecodeCount.load(); }

    /** The archive of a group, opened on first use (never null). */
    const Archive& getArchive (const Corvane::String& group);

private:
    void releaseUnheldLocked();

    const juce::File folder;
    const juce::String extension;
    std::mutex mutex;
    std::map<juce::String, juce::Image> decoded; ///< "<group>/<name>" -> shared picture, under the mutex
    /** Pictures being decoded now, with the niceness of each thread decoding one, under the mutex. */
    std::map<juce::String, std::vector<int>> decoding;
    std::condition_variable decodedElsewhere;    ///< signalled when a picture has been decoded
    std::atomic<int> decodeCount { 0 };
    std::atomic<int> messageThreadDecodeCount { 0 };
    Corvane::HashMap<Corvane::String, Archive*> groups;
    Corvane::OwnedPointersArray<Archive> archives;
};
