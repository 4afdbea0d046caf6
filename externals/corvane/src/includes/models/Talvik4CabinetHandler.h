#pragma once

#include <corvane_core/audio/AudioFile.h>
#include <corvane_core/text/String.h>
#include <corvane_core/values/Result.h>
#include <corvane_core/zip/ZipFile.h>
#include <models/RadialIR4DCabinetProcessor.h>

#include <memory>
#include <vector>

namespace Corvane
{

/** Reads the cabinet package (a ZIP of "Config.json" and the grid's WAV files) from memory once and
    exposes the grid of impulse responses with the outcome of loading. The handler owns the decoded
    samples the grid points into, so it must outlive every engine built on the grid.

    Entries are named "P_Z" zz "_X" s rr "_W" ww ".wav": z index, side letter ("C" centre, "L" left,
    "R" right), radial index, w index. A centre file serves both sides.
*/
class Talvik4CabinetHandler
{
public:
    using IRHandler = RadialIR4DCabinetProcessor::IRHandler;

    explicit Talvik4CabinetHandler (const ZipFile& archive);
    virtual ~Talvik4CabinetHandler();

    Talvik4CabinetHandler (const Talvik4CabinetHandler&) = delete;
    Talvik4CabinetHandler& operator= (const Talvik4CabinetHandler&) = delete;

    /** Loads the package; on failure the result names the cause and the grid may be absent or partial. */
    Result initialize (const ZipFile& archive);

    /** Decodes an entry name into its four grid indices (by character position). */
    static void resolveIndexes (const String& name, int& radial, int& side, int& z, int& w);

    const Result& getResult() const { return result; }
    /** The grid, or null when "Config.json" could not be read. */
    const IRHandler* getIRHandler() const { return irHandler.get(); }

private:
    std::vector<std::unique_ptr<AudioFile>> audioFiles;
    Result result;
    std::unique_ptr<IRHandler> irHandler;
};

} // namespace Corvane
