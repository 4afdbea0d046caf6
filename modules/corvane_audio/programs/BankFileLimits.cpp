/*
 * Measures a bank file against fixed limits and answers with a message for the player, or with an
 * empty string when there is no objection. The size check needs only the path, while the preset
 * count needs the parsed JSON.
 */
#include <corvane_audio/programs/BankFileLimits.h>

#include <corvane_core/values/NamedVariantSet.h>

#include <sys/stat.h>

namespace Corvane
{
String BankFileLimits::checkSize (File const& file)
{
    struct stat info {};
    // The order matters: info holds real data only once stat has succeeded. Exactly 8388608 bytes
    // still pass.
    if (file.getFullPath().isNullOrEmpty() || stat (file.getFullPath().getCharPointer(), &info) != 0
        || ! S_ISREG (info.st_mode) || info.st_size <= maximumBytes)
        return String::empty;
    return String ("The file is larger than ") + String (static_cast<int> (maximumBytes / (1024 * 1024)), "%i")
           + String (" MB, more than a bank file can be.");
}

String BankFileLimits::checkPrograms (Variant const& json)
{
    if (! json.isObject())
        return String::empty;
    Variant const& programs = json.objectValue().get ("Programs");
    // 2000 entries pass and 2001 are refused; a "Programs" member that is no array is not judged
    // here.
    if (! programs.isArray() || programs.arrayValue().size() <= maximumPrograms)
        return String::empty;
    return String ("The file holds more than ") + String (maximumPrograms, "%i")
           + String (" presets, more than a bank can hold.");
}
} // namespace Corvane
