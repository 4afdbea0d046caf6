// Fuzzes the in-memory ZIP reader: opening, listing, looking up by name and extracting every member.

#include <corvane_core/streams/MemoryOutputStream.h>
#include <corvane_core/zip/ZipFile.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (std::uint8_t const* data, std::size_t size)
{
    // The archive is read in place; give it a private copy as the cabinet package would be.
    std::vector<unsigned char> block (data, data + size);
    Corvane::ZipFile zip (block.data(), static_cast<unsigned long> (block.size()));

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        auto* entry = zip.getEntry (i);
        if (zip.getEntry (entry->filename) == nullptr)
            __builtin_trap(); // every listed name must be found again

        Corvane::HeapBlock<unsigned char, Corvane::StandardAllocator> out;
        Corvane::MemoryOutputStream stream (out);
        auto const result = zip.extractEntryTo (entry->index, stream);
        if (result.isOK() && static_cast<std::uint64_t> (out.getSize()) != entry->uncompressedSize)
            __builtin_trap(); // a success always delivers the whole member
        if (! result.isOK() && out.getSize() != 0)
            __builtin_trap(); // a failure never touches the stream
    }

    Corvane::HeapBlock<unsigned char, Corvane::StandardAllocator> out;
    Corvane::MemoryOutputStream stream (out);
    zip.extractEntryTo (-1, stream);
    zip.extractEntryTo (zip.getNumEntries(), stream);
    return 0;
}
