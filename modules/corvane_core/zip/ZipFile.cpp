/*
 * Lists an archive's members as Entry objects at construction and extracts them on demand through
 * a ZipArchiveReader. Extraction goes through a temporary buffer holding the whole member, so the
 * stream receives data only after the reader has accepted it.
 */
#include <corvane_core/zip/ZipFile.h>

#include <corvane_core/zip/ZipArchiveReader.h>

#include <cstdlib>

namespace Corvane
{
namespace
{
Result failed()
{
    return Result (false, String ("KO"), 0);
}
} // namespace

ZipFile::ZipFile (void* data, unsigned long size)
    : archiveName ("IN_MEMORY_FILE")
{
    initInMemory (data, size);
}

ZipFile::~ZipFile()
{
    delete reader;
    reader = nullptr;
}

void ZipFile::initInMemory (void* data, unsigned long size)
{
    delete reader;
    reader = new ZipArchiveReader();
    // On failure the reader is kept but closed, so the list stays empty and extractEntryTo() fails
    // on its isOpen() test.
    if (! reader->openInMemory (data, size))
        return;

    for (std::uint32_t i = 0; i < reader->getNumMembers(); ++i)
    {
        ZipArchiveReader::MemberStat stat;
        if (! reader->getStat (i, stat))
            continue;

        auto* entry = new Entry();
        entry->zipFile = this;
        entry->index = static_cast<std::int32_t> (i);
        entry->filename = String (stat.filename.c_str());
        entry->comment = String (stat.comment.c_str());
        entry->uncompressedSize = stat.uncompressedSize;
        entry->compressedSize = stat.compressedSize;
        entry->crc = stat.crc;
        entry->method = stat.method;
        entry->modificationTime = stat.modificationTime;
        entries.add (entry);
    }
}

int ZipFile::getNumEntries() const
{
    return entries.size();
}

ZipFile::Entry* ZipFile::getEntry (int position) const
{
    return entries[position];
}

ZipFile::Entry* ZipFile::getEntry (String const& name) const
{
    if (name.isNull())
        return OptionalPointer<Entry>::empty;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i]->filename.equals (name))
            return entries[i];
    return OptionalPointer<Entry>::empty;
}

Result ZipFile::extractEntryTo (int index, OutputStream& stream) const
{
    if (reader == nullptr || ! reader->isOpen() || index < 0
        || static_cast<std::uint32_t> (index) >= reader->getNumMembers())
        return failed();

    auto const member = static_cast<std::uint32_t> (index);
    ZipArchiveReader::MemberStat stat;
    // The plausibility test must precede the allocation: a deflated member of 100 bytes can then
    // reserve at most 103264.
    if (! reader->getStat (member, stat) || ! reader->isPlausible (member))
        return failed();

    auto const size = stat.uncompressedSize;
    // Zeroed because extract() succeeds without writing for a directory, even one declaring a
    // size. At least one byte is requested, since calloc may return null for zero, which would
    // look like a failure.
    auto* buffer = static_cast<unsigned char*> (std::calloc (size > 0 ? static_cast<std::size_t> (size) : 1, 1));
    if (buffer == nullptr)
        return failed();

    if (! reader->extract (member, buffer, size))
    {
        std::free (buffer);
        return failed();
    }

    stream.write (static_cast<void const*> (buffer), static_cast<long long> (size));
    std::free (buffer);
    return stream.getStatus();
}
} // namespace Corvane
