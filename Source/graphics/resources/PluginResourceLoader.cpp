#include "graphics/resources/PluginResourceLoader.h"

#include <vector>

#include "graphics/resources/PngDecoder.h"

#include <PluginProperties.h>

#include <corvane_core/memory/Singleton.h>
#include <corvane_core/text/JuceStringConversion.h>
#include <corvane_gui_basics/RunOnThreads.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <malloc.h>
#include <iterator>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace
{
std::uint32_t read16 (const unsigned char* p)
{
    return static_cast<std::uint32_t> (p[0] | (p[1] << 8));
}

std::uint32_t read32 (const unsigned char* p)
{
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) | (static_cast<std::uint32_t> (p[2]) << 16)
           | (static_cast<std::uint32_t> (p[3]) << 24);
}

/** Inflates raw deflate data of exactly `size` bytes into the block; false when the data does not inflate
    to exactly that size. */
bool inflateExactly (const unsigned char* data, std::int64_t length, Corvane::HeapBlock<unsigned char>& block)
{
    z_stream stream {};
    if (inflateInit2 (&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<unsigned char*> (data);
    stream.avail_in = static_cast<uInt> (length);
    stream.next_out = block.getData();
    stream.avail_out = static_cast<uInt> (block.getSize());
    const int result = inflate (&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && static_cast<std::int64_t> (stream.total_out) == block.getSize();
    inflateEnd (&stream);
    return whole;
}

/** A read-only descriptor of a file of the given size, closed when it goes; -1 when the file cannot be
    opened or has another size now (it was replaced since it was mapped). */
class FileDescriptor
{
public:
    FileDescriptor (const juce::File& file, std::int64_t expectedSize)
        : descriptor (open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC))
    {
        struct stat status {};
        if (descriptor >= 0 && (fstat (descriptor, &status) != 0 || status.st_size != expectedSize))
        {
            close (descriptor);
            descriptor = -1;
        }
    }
    ~FileDescriptor()
    {
        if (descriptor >= 0)
            close (descriptor);
    }
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    int get() const { return descriptor; }

private:
    int descriptor;
};
} // namespace

PluginResourceLoader::Archive::Archive (const juce::File& zipFile)
{
    if (! zipFile.existsAsFile())
        return;
    mapping = std::make_unique<juce::MemoryMappedFile> (zipFile, juce::MemoryMappedFile::readOnly);
    const auto* file = static_cast<const unsigned char*> (mapping->getData());
    const auto fileSize = static_cast<std::int64_t> (mapping->getSize());
    if (file == nullptr || fileSize < 22)
        return;
    // Entries that may be the same are compared through a descriptor of their own, open while reading.
    const FileDescriptor descriptor (zipFile, fileSize);
    Comparison comparison;
    comparison.descriptor = descriptor.get();
    // Pages come in only where an entry is read (no read-around, no huge pages), so that letting go of an
    // entry's pages leaves none of them resident.
    madvise (const_cast<unsigned char*> (file), static_cast<size_t> (fileSize), MADV_RANDOM);
    madvise (const_cast<unsigned char*> (file), static_cast<size_t> (fileSize), MADV_NOHUGEPAGE);

    // The end-of-central-directory record: within the last 64 kB + 22 bytes (its comment comes last).
    std::int64_t end = -1;
    for (std::int64_t at = fileSize - 22; at >= 0 && at >= fileSize - 22 - 0xffff; --at)
        if (read32 (file + at) == 0x06054b50)
        {
            end = at;
            break;
        }
    if (end < 0)
        return;
    const std::int64_t count = read16 (file + end + 10);
    std::int64_t at = read32 (file + end + 16);
    const std::int64_t directoryEnd = at + read32 (file + end + 12);
    if (directoryEnd > end)
        return;

    const auto skip = [&zipFile] (const juce::String& name, const juce::String& why) {
        std::cout << "Resources: skipping \"" << name << "\" in " << zipFile.getFullPathName() << ": " << why << std::endl;
    };
    for (std::int64_t i = 0; i < count; ++i)
    {
        if (at + 46 > directoryEnd || read32 (file + at) != 0x02014b50)
            return; // the directory is damaged: the entries read so far stay
        const auto* record = file + at;
        const auto method = read16 (record + 10);
        const auto checksum = read32 (record + 16);
        const std::int64_t packed = read32 (record + 20);
        const std::int64_t declared = read32 (record + 24);
        const std::int64_t nameLength = read16 (record + 28);
        const std::int64_t header = read32 (record + 42);
        const std::int64_t next = at + 46 + nameLength + read16 (record + 30) + read16 (record + 32);
        if (next > directoryEnd)
            return;
        const auto name = juce::String::fromUTF8 (reinterpret_cast<const char*> (record + 46), static_cast<int> (nameLength));
        at = next;

        if (declared > maxEntryBytes)
        {
            skip (name, "declared size " + juce::String (declared) + " is out of range");
            continue;
        }
        if (header + 30 > fileSize || read32 (file + header) != 0x04034b50)
        {
            skip (name, "no local header");
            continue;
        }
        const std::int64_t start = header + 30 + read16 (file + header + 26) + read16 (file + header + 28);
        if (start + packed > fileSize)
        {
            skip (name, "the entry runs past the end of the file");
            continue;
        }
        Bytes bytes;
        bytes.checksum = checksum;
        if (method == 0)
        {
            // Stored: read in place. A declared size other than the stored one means damage.
            if (packed != declared)
            {
                skip (name, "read " + juce::String (packed) + " of " + juce::String (declared) + " bytes");
                continue;
            }
            bytes.data = file + start;
            bytes.size = declared;
        }
        else if (method == 8)
        {
            auto block = std::make_unique<Corvane::HeapBlock<unsigned char>> (declared);
            if (declared > 0 && ! inflateExactly (file + start, packed, *block))
            {
                skip (name, "the entry does not inflate to its declared size");
                continue;
            }
            bytes.data = block->getData();
            bytes.size = declared;
            bytes.inflated = block.get();
            blocks.add (block.release());
        }
        else
        {
            skip (name, "compression method " + juce::String (method) + " is not supported");
            continue;
        }
        addEntry (name, bytes, comparison);
    }
}

void PluginResourceLoader::Archive::addEntry (const juce::String& name, Bytes bytes, Comparison& comparison)
{
    bytes.sharedName = Corvane::juce_ext::fromJuceString (name);
    // An entry with the same bytes as an earlier one (the knobs of a face share one strip) shares its
    // name, so that the picture is decoded and resampled once.
    for (const auto* earlier : entryBytes)
        if (earlier->size == bytes.size && earlier->checksum == bytes.checksum && sameBytes (*earlier, bytes, comparison))
        {
            bytes.sharedName = earlier->sharedName;
            break;
        }
    auto* stored = new Bytes (bytes);
    entryBytes.add (stored);
    // A later entry of the same name replaces the earlier one.
    entries.put (Corvane::juce_ext::fromJuceString (name), stored);
}

bool PluginResourceLoader::Archive::sameBytes (const Bytes& a, const Bytes& b, Comparison& comparison) const
{
    const auto size = static_cast<size_t> (a.size);
    const auto* base = static_cast<const unsigned char*> (mapping->getData());
    if (comparison.descriptor >= 0 && a.inflated == nullptr && b.inflated == nullptr)
    {
        constexpr size_t piece = 64 * 1024;
        comparison.pieces.resize (2 * piece);
        auto* first = comparison.pieces.data();
        auto* second = first + piece;
        const auto readAll = [descriptor = comparison.descriptor] (unsigned char* into, size_t length, off_t from) {
            while (length > 0)
            {
                const auto got = pread (descriptor, into, length, from);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return false;
                into += got;
                length -= static_cast<size_t> (got);
                from += got;
            }
            return true;
        };
        bool readable = true;
        for (size_t done = 0; done < size && readable; done += piece)
        {
            const auto length = std::min (piece, size - done);
            readable = readAll (first, length, static_cast<off_t> (a.data - base) + static_cast<off_t> (done))
                       && readAll (second, length, static_cast<off_t> (b.data - base) + static_cast<off_t> (done));
            if (readable && std::memcmp (first, second, length) != 0)
                return false;
        }
        if (readable)
            return true;
    }
    const bool same = std::memcmp (a.data, b.data, size) == 0;
    releasePages (a);
    releasePages (b);
    return same;
}

const PluginResourceLoader::Archive::Bytes* PluginResourceLoader::Archive::getBinaryFile (const Corvane::String& name) const
{
    return entries.containsKey (name) ? entries.get (name) : nullptr;
}

void PluginResourceLoader::Archive::releasePages (const Bytes& bytes) const
{
    if (bytes.inflated != nullptr || bytes.data == nullptr || bytes.size <= 0)
        return;
    static const auto page = static_cast<std::uintptr_t> (sysconf (_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t> (bytes.data) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t> (bytes.data) + static_cast<std::uintptr_t> (bytes.size) + page - 1) / page * page;
    madvise (reinterpret_cast<void*> (from), to - from, MADV_DONTNEED);
}

PluginResourceLoader::PluginResourceLoader (const juce::File& folderToUse, const juce::String& extensionToUse)
    : folder (folderToUse), extension (extensionToUse)
{
}

PluginResourceLoader& PluginResourceLoader::getInstance()
{
    static PluginResourceLoader instance = [] {
        // Pictures are blocks of megabytes, made and let go all through a run. Blocks of a megabyte and
        // more are mapped from the system one by one and go back to it when freed; otherwise the heap
        // raises its threshold after the first free and keeps their memory after they are gone.
        mallopt (M_MMAP_THRESHOLD, 1024 * 1024);
        // Nor does the top of the heap go back to the system at every free: a paint of the whole window takes
        // and frees clip tables of megabytes, and handing them back and faulting them in again at each paint
        // cost the message thread a third of some paints. The sweeper hands memory back where no one waits.
        mallopt (M_TRIM_THRESHOLD, 64 * 1024 * 1024);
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
    // Freed after the lock is let go: another thread asking for a picture does not wait for it.
    takeUnheld();
}

std::vector<juce::Image> PluginResourceLoader::takeUnheld()
{
    std::vector<juce::Image> unheld;
    const std::lock_guard<std::mutex> lock (mutex);
    for (auto it = decoded.begin(); it != decoded.end();)
    {
        if (it->second.getReferenceCount() <= 1)
        {
            unheld.push_back (std::move (it->second));
            it = decoded.erase (it);
        }
        else
        {
            it = std::next (it);
        }
    }
    return unheld;
}

juce::String PluginResourceLoader::getSharedName (const Corvane::String& group, const Corvane::String& name)
{
    const auto* bytes = getArchive (group).getBinaryFile (name);
    return bytes == nullptr ? juce::String() : group.toJuceString() + "/" + bytes->getSharedName().toJuceString();
}

bool PluginResourceLoader::isDecoded (const Corvane::String& group, const Corvane::String& name)
{
    const juce::String key = getSharedName (group, name);
    const std::lock_guard<std::mutex> lock (mutex);
    return decoded.count (key) != 0;
}

void PluginResourceLoader::releaseUnheldLocked()
{
    for (auto it = decoded.begin(); it != decoded.end();)
        it = it->second.getReferenceCount() <= 1 ? decoded.erase (it) : std::next (it);
}

juce::Image PluginResourceLoader::getImage (const Corvane::String& group, const Corvane::String& name)
{
    const auto& archive = getArchive (group);
    const auto* bytes = archive.getBinaryFile (name);
    if (bytes == nullptr || bytes->getSize() <= 0)
        return {};
    // Decoded once per loader. JUCE's process-wide image cache is keyed by the address of the bytes, which
    // a later loader's archive may reuse: it would hand back a picture of an archive that is gone.
    const juce::String key = group.toJuceString() + "/" + bytes->getSharedName().toJuceString();
    const int niceness = threadNiceness();
    {
        std::unique_lock<std::mutex> lock (mutex);
        // A picture another thread is decoding is waited for, not decoded twice; but not when every thread
        // decoding it runs at a lower priority than this one (a face readied ahead, while the message thread
        // or the decode of the face the player picked asks for it): this one would wait for work the
        // scheduler puts behind its own, and decodes it too instead.
        decodedElsewhere.wait (lock, [&] {
            const auto busy = decoding.find (key);
            return busy == decoding.end() || decoded.count (key) != 0
                   || *std::min_element (busy->second.begin(), busy->second.end()) > niceness;
        });
        auto found = decoded.find (key);
        if (found != decoded.end())
            return found->second;
        // Before decoding another picture, let go of those only this loader still holds: a view that is
        // gone no longer keeps its pictures in memory, and a view that is showing holds its own.
        releaseUnheldLocked();
        decoding[key].push_back (niceness);
    }
    // Decoded outside the lock, so that several threads decode different pictures at once.
    const juce::Image image = PngDecoder::load (bytes->getData(), static_cast<size_t> (bytes->getSize()));
    ++decodeCount;
    if (juce::MessageManager::existsAndIsCurrentThread())
        ++messageThreadDecodeCount;
    // The decoded picture is what is kept: the file's pages it came from need not stay resident.
    archive.releasePages (*bytes);
    const std::lock_guard<std::mutex> lock (mutex);
    auto& decoders = decoding[key];
    decoders.erase (std::find (decoders.begin(), decoders.end(), niceness));
    if (decoders.empty())
        decoding.erase (key);
    decodedElsewhere.notify_all();
    // Decoded twice (at two priorities): the first one kept is everyone's.
    return decoded.emplace (key, image).first->second;
}
