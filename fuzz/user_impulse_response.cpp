// Feeds arbitrary bytes, written as a file, through the user impulse-response loading path of the
// convolver: the change request (header and sample checks), then the loader (read, resampling to the
// host rate, normalisation, kernel hand-over), at the package rate and at another host rate.

#include <models/Sorvan.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
std::string scratchPath()
{
    return "/tmp/corvane_fuzz_user_ir_" + std::to_string (::getpid()) + ".wav";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Corvane::Sorvan atPackageRate ("Convolver1L", 44100.0f);
    static Corvane::Sorvan atOtherRate ("Convolver1R", 48000.0f);
    static const std::string path = scratchPath();

    if (std::FILE* file = std::fopen (path.c_str(), "wb"))
    {
        if (size > 0)
            std::fwrite (data, 1, size, file);
        std::fclose (file);
    }
    const Corvane::Variant value { Corvane::String (path) };
    for (auto* convolver : { &atPackageRate, &atOtherRate })
    {
        const Corvane::Result result = convolver->setMetadataValue ("IRPath0", value);
        if (result.isOK())
        {
            float block[64] = { 1.0f };
            convolver->processMono (block, block, 64);
        }
    }
    std::remove (path.c_str());
    return 0;
}
