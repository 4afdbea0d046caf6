#pragma once

#include <juce_core/juce_core.h>

/** Makes a folder for files that hold secrets: missing parents are made as usual, the folder itself is made
    readable by its owner only (0700). An existing folder of this user that others may enter or read is
    tightened to 0700; one of another user, or a symbolic link, is left as it is. Returns whether it exists. */
bool ensurePrivateFolder (const juce::File& folder);

/** Gives an existing regular file of this user the mode 0600 when it has any other bits (a symbolic link is
    not followed). Returns whether the file is now private; false also when it does not exist. */
bool makeFilePrivate (const juce::File& file);
