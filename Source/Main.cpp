/*
 * The stand-alone program's entry point: JUCE's macro starts and runs StandalonePluginWrapper.
 */
#include "StandalonePluginWrapper.h"

START_JUCE_APPLICATION (StandalonePluginWrapper)
