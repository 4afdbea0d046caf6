#pragma once

#include <juce_graphics/juce_graphics.h>

/** Surface textures drawn pixel by pixel from a seeded generator (so every run gives the same bytes):
    tolex grain, brushed metal, grille cloth weave, tweed, and a soft vignette. Each returns an opaque
    image of the requested size, to be drawn through a clip path. */
class ArtTextures
{
public:
    /** Leather-like grain: base colour with fine random speckle and soft blotches. */
    static juce::Image tolex (int w, int h, juce::Colour base, juce::int64 seed);
    /** Horizontal brushed metal: streaks along x with slow brightness drift. */
    static juce::Image brushedMetal (int w, int h, juce::Colour base, juce::int64 seed);
    /** Woven grille cloth: two thread colours crossing every `pitch` pixels. */
    static juce::Image grilleCloth (int w, int h, juce::Colour warp, juce::Colour weft, int pitch, juce::int64 seed);
    /** Diagonal twill (tweed) weave. */
    static juce::Image tweed (int w, int h, juce::Colour light, juce::Colour dark, juce::int64 seed);
    /** Fine enamel speckle for pedal paint. */
    static juce::Image enamel (int w, int h, juce::Colour base, juce::int64 seed);
};
