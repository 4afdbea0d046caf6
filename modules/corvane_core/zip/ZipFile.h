#pragma once

#include <corvane_core/containers/OwnedPointersArray.h>
#include <corvane_core/memory/ObjectAllocator.h>
#include <corvane_core/streams/OutputStream.h>
#include <corvane_core/text/String.h>
#include <corvane_core/values/Result.h>
#include <corvane_core/zip/OptionalPointer.h>

#include <cstdint>

namespace Corvane
{
class ZipArchiveReader;

/** A read-only view of a ZIP archive that lies in a block of memory owned by the caller.

    The members are listed once, by the constructor, in central-directory order; a member is
    inflated on request, whole, into any OutputStream, with its CRC-32 checked. The block is read in
    place and must stay valid and unchanged until the archive is destroyed.

    Opening never reports: an archive that cannot be read (not a ZIP, truncated, inconsistent,
    split, ZIP64) simply has no entries. Every extraction failure gives the same result: failure,
    code 0, message "KO", and the stream untouched. One archive is used by one thread at a time.
*/
class ZipFile
{
public:
    /** One member as the central directory describes it. Owned by its archive. */
    class Entry
    {
    public:
        ZipFile* zipFile = nullptr;
        /** The member's index in the central directory: what extractEntryTo takes. */
        std::int32_t index = 0;
        /** The stored name (a path inside the archive), cut to its first 259 bytes. */
        String filename;
        /** The member's comment, cut to its first 255 bytes. */
        String comment;
        std::uint64_t uncompressedSize = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t crc = 0;
        /** 0 stored, 8 deflated, anything else as stored (and not extractable). */
        std::int32_t method = 0;
        /** The DOS date and time, read as local time, in seconds since 1970-01-01. */
        std::int64_t modificationTime = 0;
    };

    /** Opens the archive in the given block of size bytes and lists its members. */
    ZipFile (void* data, unsigned long size);
    virtual ~ZipFile();

    ZipFile (ZipFile const&) = delete;
    ZipFile& operator= (ZipFile const&) = delete;

    int getNumEntries() const;

    /** The entry at that list position; the caller keeps 0 <= position < getNumEntries(). */
    Entry* getEntry (int position) const;

    /** The first entry whose name equals the given one byte for byte (case matters, separators are
        not normalised), or OptionalPointer<Entry>::empty. A null name matches nothing. */
    Entry* getEntry (String const& name) const;

    /** Inflates the member with that archive index and writes it to the stream in one write.
        Returns a copy of the stream's status after that write, or the failure "KO". */
    Result extractEntryTo (int index, OutputStream& stream) const;

private:
    void initInMemory (void* data, unsigned long size);

    String archiveName;
    OwnedPointersArray<Entry, ObjectAllocator> entries;
    ZipArchiveReader* reader = nullptr;
};
} // namespace Corvane
