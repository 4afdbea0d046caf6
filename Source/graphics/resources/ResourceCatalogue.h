/*
 * A table fixed at compile time pairs each picture's archive group and entry name with its frame
 * count and hit-test flag, and a linear search looks a pair up in it. Callers either walk the
 * table directly or pass both strings to the search, which compares them character by character
 * and hands back a pointer into the table. All data is static constexpr and nothing is ever
 * modified, so there is no set-up order and no locking, and lookups can also run in constant
 * expressions.
 */
#pragma once

#include <array>
#include <cstddef>

/** Every picture the window asks for: its archive group, its entry name, how many frames its strip
    stacks vertically (1 for a still picture) and whether it is a clickable control whose hit test uses
    the picture's alpha.

    Shared by the art generator (which draws exactly these entries) and by the tests that check the
    archives; the views ask for the same names through BinaryResources. Header-only and JUCE-free. */
class ResourceCatalogue
{
public:
    // A plain aggregate: the rows below fill it by position, so reordering or inserting a field
    // changes the meaning of every row.
    struct Entry
    {
        // Must match one of the groups exactly, including the space in "Amp 1", because
        // PluginResourceLoader builds the archive's file name from the group text.
        const char* group;
        const char* name;
        // At least 1 in every row; a strip of n frames has indices 0 to n - 1.
        int frames;
        // Not implied by the frame count: KnobMicrophone.png has 45 frames and is still false.
        bool clickable;
    };

    // Shared by all knob rows except KnobMicrophone.png, so changing it alters what every one of
    // those strips must contain; the last frame index is 110.
    static constexpr int knobFrames = 111;
    static constexpr int microphoneFrames = 45;

    // Nothing ties this list to the table below at compile time: a row with a new group needs its
    // group added here too. The size must equal the number of names, since a larger one would
    // leave null pointers at the end.
    static constexpr std::array<const char*, 10> groups { "Commons", "Amp 1", "Amp 2", "Amp 3", "Amp 4",
                                                           "Amp 5",   "Amp 6", "Reverb", "Delay", "Screamer" };

    // The size must be kept equal to the number of rows. Too small does not compile, but too large
    // compiles and leaves trailing rows with null strings, which find() would dereference on any
    // lookup that reaches them. The outer braces are for std::array, the inner ones for the array
    // it wraps.
    static constexpr std::array<Entry, 113> entries { {
        // Commons
        { "Commons", "Background.png", 1, false },
        { "Commons", "BackgroundShadow.png", 1, false },
        { "Commons", "KnobDefault.png", knobFrames, true },
        { "Commons", "KnobQJPedals.png", knobFrames, true },
        { "Commons", "KnobTuner.png", knobFrames, true },
        { "Commons", "KnobMicrophone.png", microphoneFrames, false },
        { "Commons", "ButtonStompModule.png", 2, true },
        { "Commons", "ButtonAmpModule.png", 2, true },
        { "Commons", "ButtonCabModule.png", 2, true },
        { "Commons", "ButtonTunerModule.png", 2, true },
        { "Commons", "ButtonMidiSettingsModule.png", 2, true },
        { "Commons", "ButtonLock.png", 2, true },
        { "Commons", "ButtonLink.png", 2, true },
        { "Commons", "ButtonPhase.png", 2, true },
        { "Commons", "ButtonPower.png", 2, true },
        { "Commons", "ButtonMute.png", 2, true },
        { "Commons", "ButtonFootswitch.png", 2, true },
        { "Commons", "ButtonPrePost.png", 2, true },
        { "Commons", "IconClose.png", 1, false },
        { "Commons", "IconCopy.png", 1, false },
        { "Commons", "IconDelete.png", 1, false },
        { "Commons", "IconGear.png", 1, false },
        { "Commons", "IconInfo.png", 1, false },
        { "Commons", "IconNew.png", 1, false },
        { "Commons", "IconNext.png", 1, false },
        { "Commons", "IconPaste.png", 1, false },
        { "Commons", "IconPrev.png", 1, false },
        { "Commons", "IconRefreshYellow.png", 1, false },
        { "Commons", "IconRename.png", 1, false },
        { "Commons", "IconResize.png", 1, false },
        { "Commons", "IconRevert.png", 1, false },
        { "Commons", "IconSave.png", 1, false },
        { "Commons", "IconSaveCopy.png", 1, false },
        { "Commons", "IconWarning.png", 1, false },
        { "Commons", "CabMesa2001LeftBlur2.png", 1, false },
        { "Commons", "CabMesa2001RightBlur2.png", 1, false },
        { "Commons", "TunerView.png", 1, false },
        // Amp 1
        { "Amp 1", "AmpSkin1.png", 1, false },
        { "Amp 1", "Amp1Guide.png", 1, false },
        { "Amp 1", "KnobAmp1Gain.png", knobFrames, true },
        { "Amp 1", "KnobAmp1Bass.png", knobFrames, true },
        { "Amp 1", "KnobAmp1Middle.png", knobFrames, true },
        { "Amp 1", "KnobAmp1Treble.png", knobFrames, true },
        { "Amp 1", "KnobAmp1Presence.png", knobFrames, true },
        { "Amp 1", "KnobAmp1Master.png", knobFrames, true },
        { "Amp 1", "KnobAmp1Contour.png", knobFrames, true },
        { "Amp 1", "ButtonAmp1PowerSwitch.png", 2, true },
        { "Amp 1", "ButtonAmp1PowerLED.png", 2, true },
        // Amp 2
        { "Amp 2", "AmpSkin2.png", 1, false },
        { "Amp 2", "Amp2Guide.png", 1, false },
        { "Amp 2", "KnobAmp2Gain.png", knobFrames, true },
        { "Amp 2", "KnobAmp2Bass.png", knobFrames, true },
        { "Amp 2", "KnobAmp2Mids.png", knobFrames, true },
        { "Amp 2", "KnobAmp2Treble.png", knobFrames, true },
        { "Amp 2", "KnobAmp2Presence.png", knobFrames, true },
        { "Amp 2", "KnobAmp2Master.png", knobFrames, true },
        { "Amp 2", "ButtonAmp2Powerswitch.png", 2, true },
        { "Amp 2", "ButtonAmp2PowerLED.png", 2, true },
        { "Amp 2", "IndicatorAmp2Clean.png", 1, false },
        { "Amp 2", "IndicatorAmp2Lead.png", 1, false },
        // Amp 3
        { "Amp 3", "AmpSkin3.png", 1, false },
        { "Amp 3", "Amp3Guide.png", 1, false },
        { "Amp 3", "KnobAmp3Gain.png", knobFrames, true },
        { "Amp 3", "KnobAmp3Bass.png", knobFrames, true },
        { "Amp 3", "KnobAmp3Mids.png", knobFrames, true },
        { "Amp 3", "KnobAmp3Treble.png", knobFrames, true },
        { "Amp 3", "KnobAmp3Presence.png", knobFrames, true },
        { "Amp 3", "KnobAmp3Master.png", knobFrames, true },
        { "Amp 3", "ButtonAmp3PowerSwitch.png", 2, true },
        { "Amp 3", "ButtonAmp3PowerLED.png", 2, true },
        { "Amp 3", "IndicatorAmp3Bright.png", 1, false },
        { "Amp 3", "IndicatorAmp3Clean.png", 1, false },
        // Amp 4
        { "Amp 4", "AmpSkin4Alt.png", 1, false },
        { "Amp 4", "Amp4Guide.png", 1, false },
        { "Amp 4", "KnobAmp4Gain.png", knobFrames, true },
        { "Amp 4", "KnobAmp4Bass.png", knobFrames, true },
        { "Amp 4", "KnobAmp4Mids.png", knobFrames, true },
        { "Amp 4", "KnobAmp4Treble.png", knobFrames, true },
        { "Amp 4", "KnobAmp4Presence.png", knobFrames, true },
        { "Amp 4", "KnobAmp4Master.png", knobFrames, true },
        { "Amp 4", "ButtonAmp4BrightNormal.png", 2, true },
        { "Amp 4", "ButtonAmp4Power.png", 2, true },
        // Amp 5
        { "Amp 5", "AmpSkin5.png", 1, false },
        { "Amp 5", "Amp5Guide.png", 1, false },
        { "Amp 5", "KnobAmp5Gain.png", knobFrames, true },
        { "Amp 5", "KnobAmp5Bass.png", knobFrames, true },
        { "Amp 5", "KnobAmp5Mids.png", knobFrames, true },
        { "Amp 5", "KnobAmp5Treble.png", knobFrames, true },
        { "Amp 5", "KnobAmp5Presence.png", knobFrames, true },
        { "Amp 5", "KnobAmp5Master.png", knobFrames, true },
        { "Amp 5", "ButtonAmp5BrightNormal.png", 2, true },
        { "Amp 5", "ButtonAmp5PowerSwitch.png", 2, true },
        { "Amp 5", "ButtonAmp5PowerLED.png", 2, true },
        // Amp 6
        { "Amp 6", "AmpSkin6.png", 1, false },
        { "Amp 6", "Amp6Guide.png", 1, false },
        { "Amp 6", "KnobAmp6Volume.png", knobFrames, true },
        { "Amp 6", "KnobAmp6Bass.png", knobFrames, true },
        { "Amp 6", "KnobAmp6Midrange.png", knobFrames, true },
        { "Amp 6", "KnobAmp6Treble.png", knobFrames, true },
        { "Amp 6", "KnobAmp6MasterVol.png", knobFrames, true },
        { "Amp 6", "ButtonAmp6123.png", 3, true },
        { "Amp 6", "ButtonAmp6UltraHigh.png", 2, true },
        { "Amp 6", "ButtonAmp6PowerSwitch.png", 2, true },
        { "Amp 6", "ButtonAmp6PowerLED.png", 2, true },
        { "Amp 6", "IndicatorAmp6Bright.png", 1, false },
        { "Amp 6", "IndicatorAmp6Normal.png", 1, false },
        // Pedals
        { "Reverb", "PedalReverb.png", 1, false },
        { "Reverb", "ButtonLEDReverb.png", 2, true },
        { "Delay", "PedalDelay.png", 1, false },
        { "Delay", "ButtonLEDDelay.png", 2, true },
        { "Delay", "ButtonDelayBPM.png", 2, true },
        { "Screamer", "PedalScreamerB.png", 1, false },
        { "Screamer", "ButtonLEDScreamer.png", 2, true },
    } };

    /** The catalogue entry of (group, name), or nullptr. */
    static constexpr const Entry* find (const char* group, const char* name)
    {
        // Both strings have to match, and the first matching row wins. Neither argument may be
        // null. Case counts: "ButtonAmp1PowerSwitch.png" has a capital S, while Amp 2's entry is
        // spelled "ButtonAmp2Powerswitch.png".
        for (const auto& e : entries)
            if (same (e.group, group) && same (e.name, name))
                return &e;
        return nullptr;
    }

private:
    // Compares contents, because == on two const char* would compare addresses, and equal literals
    // need not share one.
    static constexpr bool same (const char* a, const char* b)
    {
        // Testing the end of a alone is enough: if b ends first, its zero differs from a's
        // character and the loop stops, so neither string is read past its terminator.
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }
        // Equal here only when both strings ended together. "Amp 1" and "Amp 2" stop at '1'
        // against '2', and "Amp" against "Amp 1" stops at zero against a space; both give false.
        return *a == *b;
    }
};
