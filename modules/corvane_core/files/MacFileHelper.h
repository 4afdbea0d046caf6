#pragma once

#include <corvane_core/files/File.h>

namespace Corvane
{
/** Where the running program lives. */
namespace MacFileHelper
{
/** The file of the loaded image that holds this library's code: the shared object when the
    library was loaded as one, else the program itself (/proc/self/exe). The name is read once,
    on the first call; a relative name is resolved against the working directory of the moment. */
File getExecutableFile();
} // namespace MacFileHelper
} // namespace Corvane
