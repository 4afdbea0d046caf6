#pragma once

#include <juce_core/juce_core.h>

/** Makes a folder for files that hold secrets: missing parents are made as usual, the folder itself is made
    readable by its owner only (0700). An existing folder is left as it is. Returns whether it exists. */
bool ensurePrivateFolder (const juce::File& folder);
