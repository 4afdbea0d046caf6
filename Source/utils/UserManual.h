#pragma once

#include <juce_core/juce_core.h>

/** Keeps the user's copy of the manual (in the product's documents folder, where the editor opens it) in
    step with the one installed with the program. */
class UserManual
{
public:
    /** Copies `installed` to `userCopy` when the copy is missing, differs in size or is older than the
        installed file (a newer version of the program), creating its folder. Returns whether `userCopy`
        exists afterwards: an existing copy is kept when nothing is installed or the copy cannot be made. */
    static bool refresh (const juce::File& installed, const juce::File& userCopy);
};
