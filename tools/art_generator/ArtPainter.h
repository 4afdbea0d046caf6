#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing of the window's hardware: knobs, toggle switches, lamps, footswitches, module buttons and line
    icons. Everything is drawn into a given area with light falling from the top left, so film-strip
    frames differ only in what moves (the knob's pointer and grip, a switch's bat, a lamp's glow). */
class ArtPainter
{
public:
    enum class KnobKind
    {
        capped,      ///< dark body, knurled rim, metal cap with a pointer line
        skirted,     ///< numbered skirt turning with the knob
        chickenHead, ///< pointer-shaped body
        bigSilver,   ///< large black knob with a silver ring and cap
        pedal,       ///< small black pedal knob with a white pointer
        hardware     ///< the window's own control knob: graphite with a glowing value arc
    };

    struct KnobStyle
    {
        KnobKind kind = KnobKind::capped;
        juce::Colour body { 0xff1b1b1d };
        juce::Colour cap { 0xffc9ccd1 };
        juce::Colour pointer { 0xfff2f2f2 };
        juce::Colour skirt { 0xff151515 };
    };

    /** Rotation of a knob at value 0..1: 270 degrees, centred on straight up. */
    static float knobAngle (float value);

    static void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float value, const KnobStyle& style);

    /** Bat toggle on a chrome bushing; position -1 up, 0 centre, +1 down. */
    static void drawToggle (juce::Graphics& g, juce::Rectangle<float> area, float position, juce::Colour plate);

    /** Round jewel pilot lamp in a chrome bezel. */
    static void drawJewel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float glow);

    /** Small dome LED in a black bezel. */
    static void drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit);

    /** Chrome stomp footswitch; pressed sits lower and darker. */
    static void drawFootswitch (juce::Graphics& g, juce::Rectangle<float> area, bool pressed);

    /** Rounded hardware button with a glyph; on lights it in the accent colour. */
    static void drawModuleButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& glyph, bool on,
                                  juce::Colour accent);

    /** One line icon by name ("close", "copy", "gear", ...), stroked in a colour. */
    static void drawIcon (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name, juce::Colour colour);

    /** A soft drop shadow under a path (stacked, offset copies). */
    static void drawShadow (juce::Graphics& g, const juce::Path& path, float radius, float alpha, juce::Point<float> offset);

    /** Text centred at a point, in a typeface at a height. */
    static void drawLegend (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, const juce::Font& font,
                            juce::Colour colour);
};
