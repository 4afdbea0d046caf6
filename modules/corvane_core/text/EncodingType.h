#pragma once

namespace Corvane
{

/** Selects the code-unit form of the character templates: UTF-8 (char units) or UTF-32 (wchar_t units). */
enum EncodingType
{
    UTF8 = 0,
    UTF32 = 2
};

} // namespace Corvane
