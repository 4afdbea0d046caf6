#pragma once

#include <corvane_core/files/File.h>
#include <corvane_core/text/String.h>
#include <corvane_core/values/Variant.h>

namespace Corvane
{
/** The bounds every bank file is read within, so that no file in the banks folder (one another program
    made, or one grown by hand) can cost more than some tens of megabytes and a fraction of a second, at
    start or in the preset menu.

    The bounds lie far above any real bank: a preset takes about 2.5 kB in a bank file (the factory banks
    hold about a dozen presets in 30 kB each) and the preset menu addresses 999 presets of a bank by number.
    A file beyond them is refused as it is: it is neither loaded nor ever written over, and the player is
    told which file it is and why. */
class BankFileLimits
{
public:
    static constexpr long long maximumBytes = 8LL * 1024 * 1024;
    static constexpr int maximumPrograms = 2000;

    /** Empty when the file is no larger than maximumBytes (or is no plain file, or is missing: the
        readers' own checks apply then); otherwise why it is refused. Asks before anything is read. */
    static String checkSize (File const& file);

    /** Empty when the bank's parsed JSON holds no more than maximumPrograms entries in "Programs"; otherwise
        why it is refused. */
    static String checkPrograms (Variant const& json);
};
} // namespace Corvane
