/*
 * Asks the dynamic linker, then the kernel, for the path of the loaded image containing this code,
 * caches that name and resolves it to a File on each call.
 */
#include <corvane_core/files/MacFileHelper.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace Corvane
{
namespace MacFileHelper
{
namespace
{
String readImageName()
{
    Dl_info info {};
    link_map* map = nullptr;
    if (dladdr1 (reinterpret_cast<void*> (&getExecutableFile), &info, reinterpret_cast<void**> (&map),
                 RTLD_DL_LINKMAP)
            != 0
        && map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0')
        return String (map->l_name);

    // The main program has no name in its link map: ask the kernel.
    std::vector<char> buffer (8192, '\0');
    // readlink adds no terminator; the zero-filled buffer and the one byte held back keep the text
    // terminated, even when a long path is cut.
    auto const n = readlink ("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n > 0)
        return String (buffer.data());
    if (info.dli_fname != nullptr)
        return String (info.dli_fname);
    return String::empty;
}
} // namespace

File getExecutableFile()
{
    static String const name = readImageName();
    return File::getSpecialLocation (File::SpecialLocation::currentWorkingDirectory).getChildFile (name);
}
} // namespace MacFileHelper
} // namespace Corvane
