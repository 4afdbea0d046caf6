/*
 * Turns a program and its session metadata into a NUL-terminated JSON block, and checks and
 * unwraps such blocks on the way back. Parsing the extracted text is left to the caller.
 */
#include <corvane_audio/application/ProcessorStateBlock.h>

#include <corvane_core/json/JSONSerializer.h>
#include <corvane_core/text/Encoding.h>
#include <corvane_core/values/NamedVariantSet.h>

#include <climits>

namespace Corvane
{

Variant ProcessorStateBlock::buildObject (const Program& program, const HashMap<String, Variant>& sessionMetadata)
{
    Variant object (Variant::objectType);
    program.toJSON (object);
    // With an empty map the member is left out altogether, so readers must cope with its absence.
    if (! sessionMetadata.isEmpty())
    {
        NamedVariantSet session;
        for (auto& entry : sessionMetadata)
            session.set (entry.key, entry.value);
        object.objectValue().set ("Session Metadata", Variant (session));
    }
    return object;
}

std::string ProcessorStateBlock::write (const Program& program, const HashMap<String, Variant>& sessionMetadata)
{
    const String text = JSONSerializer::serialize (buildObject (program, sessionMetadata));
    // A std::string must not be built from a null pointer, so a null text is replaced by an empty
    // literal.
    std::string bytes (text.getCharPointer() != nullptr ? text.getCharPointer() : "",
                       static_cast<size_t> (text.getSizeInBytes (false)));
    bytes.push_back ('\0');
    return bytes;
}

bool ProcessorStateBlock::isAcceptable (const void* data, long long size) noexcept
{
    // The lower limit keeps the size - 2 index in range, and the upper one keeps the later cast to
    // int exact.
    if (data == nullptr || size < 2 || size > INT_MAX)
        return false;
    const auto* bytes = static_cast<const char*> (data);
    // These cheap end checks come before the full scan. "{" and "}" must be different bytes, so
    // the shortest block to pass is "{}" plus NUL, 3 bytes.
    if (bytes[0] != '{' || bytes[size - 1] != 0 || bytes[size - 2] != '}')
        return false;
    return Encoding::isValid (bytes, static_cast<int> (size), true);
}

String ProcessorStateBlock::getText (const void* data, long long size)
{
    if (! isAcceptable (data, size))
        return String();
    return String::parseRawData (static_cast<const char*> (data), 0, size - 1);
}

} // namespace Corvane
