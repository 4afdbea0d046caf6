#pragma once

#include <corvane_audio/programs/Program.h>

#include <corvane_core/containers/HashMap.h>

#include <string>

namespace Corvane
{

/** The processor state block: the current program's JSON object, followed by the session metadata
    under "Session Metadata" when there is any, written as UTF-8 text and terminated by exactly one NUL
    byte. There is no header, length or version of the block's own.

    The reading side only decides whether a block is taken as JSON and extracts its text; what the
    application does with it (or with a refused block) is up to the application. */
class ProcessorStateBlock
{
public:
    /** The JSON object of the block: the program's members, then "Session Metadata" (session map order)
        when the map is not empty. */
    static Variant buildObject (const Program& program, const HashMap<String, Variant>& sessionMetadata);

    /** The block's bytes: the serialised object's UTF-8 text and one NUL. */
    static std::string write (const Program& program, const HashMap<String, Variant>& sessionMetadata);

    /** True when the block is taken as JSON: at least 2 bytes, "{" first, NUL last, "}" before it, and
        valid UTF-8 with no other NUL. */
    static bool isAcceptable (const void* data, long long size) noexcept;

    /** The text of an acceptable block (the bytes before the NUL); a null string for any other block. */
    static String getText (const void* data, long long size);
};

} // namespace Corvane
