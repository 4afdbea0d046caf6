// Draws every picture of the window's image catalogue and writes the ten "<group>.rsc" archives.
//
//   art_generator <output folder> <Inter Regular> <Inter Bold> <Inter Italic>
//
// Pictures are drawn at twice the reference resolution: scenes are described in reference pixels and
// drawn through a scale of 2. Everything random comes from seeded generators, and archive entries carry
// a fixed time stamp, so two runs write the same bytes.

#include "ArtPainter.h"
#include "ArtTextures.h"

#include "graphics/resources/ResourceCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

namespace
{
using KnobKind = ArtPainter::KnobKind;
using KnobStyle = ArtPainter::KnobStyle;

const juce::Colour themePrimary (92, 146, 184);

struct Fonts
{
    juce::Typeface::Ptr regular, bold, italic;
    // The height is in reference pixels, as text is drawn through a Canvas that doubles it.
    juce::Font make (juce::Typeface::Ptr face, float height) const { return juce::Font (face).withHeight (height); }
};
// Written by main before the worker threads start and only read afterwards, which is why the
// drawing code takes no lock. Any change made while the workers run would need one.
Fonts fonts;

// Ends the process with code 1 when the file is unreadable or empty. Falling back to some other
// font would change the printed legends and with them the archives' bytes, so main calls it before
// any drawing starts.
juce::Typeface::Ptr loadTypeface (const char* path)
{
    juce::MemoryBlock data;
    if (! juce::File (path).loadFileAsData (data) || data.getSize() == 0)
    {
        std::cerr << "art_generator: cannot read typeface " << path << std::endl;
        std::exit (1);
    }
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

/** The window's bands, in reference pixels: the header above headerBandBottom and the footer from
    footerBandTop down. The pages' pictures (amplifier faces, cabinets) stay between the two. */
constexpr float headerBandBottom = 86.0f;
// Shared by keepAboveFooter(), the band in background() and the blur limit in cabinet(). The
// accent lines in background() are given as plain numbers, 84 + 2 = 86 and 760, and have to move
// with these two constants.
constexpr float footerBandTop = 760.0f;

/** Keeps what is drawn next on a full-page picture off the footer band (shadows included). */
void keepAboveFooter (juce::Graphics& g)
{
    // Narrows the clip for as long as the current graphics state lasts, so it must be called
    // before the drawing it is to hold back.
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, 1600.0f, footerBandTop).toNearestInt());
}

/** A blank picture of w x h reference pixels (2w x 2h picture pixels) with a Graphics scaled by 2. */
struct Canvas
{
    // Declared before the Graphics that draws into it: members are built in this order and
    // destroyed in reverse, so the Graphics never outlives its picture.
    juce::Image image;
    std::unique_ptr<juce::Graphics> g;
    // Starts fully transparent. A 35 x 55 control becomes a 70 x 110 picture, and all code drawing
    // through g goes on using the reference numbers.
    Canvas (float w, float h) : image (juce::Image::ARGB, juce::roundToInt (2 * w), juce::roundToInt (2 * h), true)
    {
        g = std::make_unique<juce::Graphics> (image);
        g->addTransform (juce::AffineTransform::scale (2.0f));
        // Matters for pictures drawn reduced through this context, such as the knob frames and the
        // face in guide().
        g->setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    }
};

/** Fills a path given in reference pixels with a texture made at picture resolution. */
void fillTextured (juce::Graphics& g, const juce::Path& path, const std::function<juce::Image (int, int)>& make,
                   float opacity = 1.0f)
{
    // Whole reference pixels, so that the texture starts on a picture pixel and is not smeared by
    // a fractional offset.
    const auto b = path.getBounds().getSmallestIntegerContainer();
    // Two texture pixels per reference pixel and two spare ones, so that the far edges stay
    // covered. An area of 1220 x 485 asks for a 2442 x 972 texture.
    const auto tex = make (2 * b.getWidth() + 2, 2 * b.getHeight() + 2);
    // Undoes both the clip to the path and the opacity, so the caller's later drawing is not cut
    // to this shape.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (path);
    g.setOpacity (opacity); // images are drawn with the current colour's alpha
    // The half scale here cancels the Canvas's scale of 2, so each texture pixel lands on one
    // picture pixel and the grain stays sharp.
    g.drawImageTransformed (tex, juce::AffineTransform::scale (0.5f).translated (static_cast<float> (b.getX()),
                                                                               static_cast<float> (b.getY())));
}

/** A film strip: frames stacked vertically, each drawn by a callback into its own w x h area. */
juce::Image strip (float w, float h, int frames, const std::function<void (juce::Graphics&, juce::Rectangle<float>, int)>& draw)
{
    // One tall canvas holds all frames. The readers find a frame by dividing the picture's height
    // by the frame count, so the frames must be equally high and leave no gaps.
    Canvas c (w, h * static_cast<float> (frames));
    for (int i = 0; i < frames; ++i)
    {
        juce::Graphics::ScopedSaveState save (*c.g);
        // The area is in the strip's own coordinates, not from zero: with a height of 55, frame 2
        // covers y 110 to 165. A callback therefore has to place everything relative to it.
        const juce::Rectangle<float> area (0.0f, h * static_cast<float> (i), w, h);
        // Keeps shadows and glows of one frame from spilling into the next, where they would show
        // up as stray marks.
        c.g->reduceClipRegion (area.toNearestInt());
        draw (*c.g, area, i);
    }
    return c.image;
}

// Turns the frame number into a knob position from 0 to 1. Dividing by the count less one makes
// the first frame exactly 0 and the last exactly 1.
juce::Image knobStrip (float size, const KnobStyle& style)
{
    return strip (size, size, ResourceCatalogue::knobFrames, [&] (juce::Graphics& g, juce::Rectangle<float> a, int i) {
        ArtPainter::drawKnob (g, a, static_cast<float> (i) / static_cast<float> (ResourceCatalogue::knobFrames - 1), style);
    });
}

/** Two frames: off (or released) first, on (or pressed) second; reversed when inverted. */
juce::Image twoFrames (float w, float h, bool inverted, const std::function<void (juce::Graphics&, juce::Rectangle<float>, bool)>& draw)
{
    // Comparing with the flag swaps the order without touching the drawing. Not inverted, frames 0
    // and 1 pass false and true; inverted, they pass true and false.
    return strip (w, h, 2, [&] (juce::Graphics& g, juce::Rectangle<float> a, int i) { draw (g, a, (i == 1) != inverted); });
}

juce::Image toggleStrip (bool inverted, juce::Colour plate)
{
    // on = bat up, off = bat down
    return twoFrames (35.0f, 55.0f, inverted, [plate] (juce::Graphics& g, juce::Rectangle<float> a, bool on) {
        // The toggle's position runs from -1, bat up, to 1, bat down, with y growing downwards.
        ArtPainter::drawToggle (g, a, on ? -1.0f : 1.0f, plate);
    });
}

/** A power switch: released shows the amplifier running (bat up), pressed throws the bat down. */
juce::Image powerSwitchStrip (bool inverted, juce::Colour plate)
{
    // The sense is the reverse of toggleStrip(): false gives the bat up. So the running position
    // is frame 0 of a plain strip and frame 1 of an inverted one, which users of the strip have to
    // know when they pick a frame.
    return twoFrames (35.0f, 55.0f, inverted, [plate] (juce::Graphics& g, juce::Rectangle<float> a, bool pressed) {
        ArtPainter::drawToggle (g, a, pressed ? 1.0f : -1.0f, plate);
    });
}

// Follows the power switch's sense: released means running, at full brightness, and pressed dims
// the jewel to 0.45 instead of turning it dark.
juce::Image pilotLampStrip (bool inverted, juce::Colour colour)
{
    return twoFrames (45.0f, 45.0f, inverted, [colour] (juce::Graphics& g, juce::Rectangle<float> a, bool pressed) {
        ArtPainter::drawJewel (g, a, colour, pressed ? 0.45f : 1.0f);
    });
}

juce::Image iconPicture (const juce::String& name, juce::Colour colour)
{
    Canvas c (32.0f, 32.0f);
    ArtPainter::drawIcon (*c.g, { 0.0f, 0.0f, 32.0f, 32.0f }, name, colour);
    return c.image;
}

/** A small square switch face: a dark backing plate with a glyph, grey when off, lit when on. */
juce::Image glyphSwitchStrip (float size, const juce::String& offGlyph, const juce::String& onGlyph, juce::Colour onColour)
{
    // Capturing by reference is fine here because the strip is drawn completely before this
    // function returns. All measures are fractions of the area, so the same face serves sizes such
    // as 24, 32 and 48.
    return twoFrames (size, size, false, [&] (juce::Graphics& g, juce::Rectangle<float> a, bool on) {
        const auto plate = a.reduced (a.getWidth() * 0.06f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2e3034), plate.getTopLeft(), juce::Colour (0xff17181a),
                                                 plate.getBottomLeft(), false));
        g.fillRoundedRectangle (plate, plate.getWidth() * 0.22f);
        g.setColour (on ? onColour.withAlpha (0.8f) : juce::Colour (0xff45484d));
        g.drawRoundedRectangle (plate.reduced (0.5f), plate.getWidth() * 0.22f, 1.0f);
        // The glyph and its colour change together; where both glyph names are the same, as for
        // phase and power, the colour and the rim alone tell the state.
        ArtPainter::drawIcon (g, plate.reduced (plate.getWidth() * 0.18f), on ? onGlyph : offGlyph,
                              on ? onColour : juce::Colour (0xff8d9196));
    });
}

// A metal disc lit from the upper left with a slightly tilted slot. All parts scale with r, which
// is the radius, so corners, plates and pedals share it.
void screw (juce::Graphics& g, juce::Point<float> c, float r)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe4e6e9), c.translated (-r, -r), juce::Colour (0xff595c61),
                                             c.translated (r, r), false));
    g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (c));
    g.setColour (juce::Colour (0xff303236));
    juce::Path slot;
    slot.startNewSubPath (c.translated (-r * 0.7f, -r * 0.25f));
    slot.lineTo (c.translated (r * 0.7f, r * 0.25f));
    g.strokePath (slot, juce::PathStrokeType (r * 0.3f));
}

// Prints eleven dots around a knob, one for each tenth of its travel, with larger ones at both
// ends and in the middle.
void tickRing (juce::Graphics& g, juce::Point<float> c, float radius, juce::Colour colour)
{
    for (int n = 0; n <= 10; ++n)
    {
        // Takes the angle from ArtPainter, so the dots follow the same mapping from position to
        // angle that is kept there rather than a second copy of it.
        const float a = ArtPainter::knobAngle (static_cast<float> (n) / 10.0f);
        // Angle 0 points straight up and grows clockwise: sine gives the x offset, and the cosine
        // is subtracted because y runs downwards.
        const juce::Point<float> p (c.x + std::sin (a) * radius, c.y - std::cos (a) * radius);
        g.setColour (colour);
        const float d = (n == 0 || n == 5 || n == 10) ? 3.2f : 2.0f;
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (p));
    }
}

// ----------------------------------------------------------------------------------------------------
// Amplifier faces

struct Legend
{
    const char* text;
    float x, y;
};

// The point is the lamp's centre; its text is printed 48 to the right of it.
struct Lamp
{
    float x, y;
    const char* text;
};

enum class Surface
{
    tolex,
    tweed
};

// Everything that distinguishes one amplifier's face, in reference pixels of the 1600 x 900 page.
// The plain numbers, flags and pointers have no initial values, so whoever builds a look must set
// each one that drawAmpFace() or guide() reads for it.
struct AmpLook
{
    int model;
    const char* badge;
    const char* subtitle;
    Surface surface;
    // The second colour is used by the tweed surface only.
    juce::Colour covering, covering2;
    juce::Rectangle<float> body;
    // An empty rectangle means no cloth, and then drawAmpFace() leaves out the badge as well,
    // since the badge is placed at the cloth's centre.
    juce::Rectangle<float> grille;
    juce::Colour grilleWarp, grilleWeft;
    int grillePitch;
    juce::Rectangle<float> plate;
    juce::Colour plateColour;
    // Chooses between brushed metal and plain enamel for the control plate.
    bool brushed;
    juce::Colour legendColour, badgeColour;
    // The size is that of one frame in the knob strip, before the doubling; the scale is how far
    // the frame is reduced on the face.
    float knobScale, knobSize;
    KnobStyle knob;
    // Filled by knobRow() together with the legends. Tick rings and the knobs of the guide picture
    // are both placed from it.
    std::vector<juce::Point<float>> knobCentres;
    std::vector<Legend> legends;
    // Each lit overlay repeats one of these points, so a lamp that is moved here must be moved in
    // the amplifier's list of indicators too.
    std::vector<Lamp> channelLamps; // unlit lamps printed on the face, lit by the indicator overlays
    juce::Colour lampColour;
    std::vector<juce::Point<float>> jacks;
};

// Paints a complete front from back to front: shadow, covering, trim and corners, cloth with
// badge, control plate, then printing, lamps and jacks. Knobs and switches are left out because
// they are separate strips. It neither clears nor clips the canvas, so callers decide what lies
// beneath and how far the shadow may reach.
void drawAmpFace (juce::Graphics& g, const AmpLook& a)
{
    // Derived from the model so that each face has its own grain that repeats from run to run. The
    // first model uses 1001 for the covering, 1004 for the plate and 1008 for the cloth, so the
    // layers of a face do not share a pattern.
    const auto seed = static_cast<juce::int64> (1000 + a.model);
    juce::Path body;
    body.addRoundedRectangle (a.body, 22.0f);
    ArtPainter::drawShadow (g, body, 18.0f, 0.75f, { 0.0f, 14.0f });

    if (a.surface == Surface::tweed)
        fillTextured (g, body, [&] (int w, int h) { return ArtTextures::tweed (w, h, a.covering, a.covering2, seed); });
    else
        fillTextured (g, body, [&] (int w, int h) { return ArtTextures::tolex (w, h, a.covering, seed); });

    // light from above across the covering, piping around the front
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.09f), a.body.getTopLeft(),
                                             juce::Colours::black.withAlpha (0.25f), a.body.getBottomLeft(), false));
    // A second fill of the same path: the gradient is mostly transparent and only shades the
    // texture beneath, lighter at the top and darker at the bottom.
    g.fillPath (body);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (body, juce::PathStrokeType (2.0f));
    g.setColour (a.surface == Surface::tweed ? juce::Colour (0xff3a2a18) : juce::Colour (0xffb9b2a0).withAlpha (0.6f));
    g.drawRoundedRectangle (a.body.reduced (12.0f), 14.0f, 2.0f);

    // metal corners
    for (auto corner : { a.body.getTopLeft(), a.body.getTopRight(), a.body.getBottomLeft(), a.body.getBottomRight() })
    {
        // Centred on the corner first, then pushed inside the body. For a corner at (190, 250) the
        // square moves from 170 to 210 across to 190 to 230, and from 230 to 270 down to 250 to
        // 290. One expression thus serves all four corners.
        const auto r = juce::Rectangle<float> (40.0f, 40.0f).withCentre (corner).constrainedWithin (a.body);
        juce::Path p;
        p.addRoundedRectangle (r, 10.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8dade), r.getTopLeft(), juce::Colour (0xff4a4c50),
                                                 r.getBottomRight(), false));
        g.fillPath (p);
        screw (g, r.getCentre(), 4.0f);
    }

    // grille cloth, recessed
    if (! a.grille.isEmpty())
    {
        juce::Path grille;
        grille.addRoundedRectangle (a.grille, 8.0f);
        fillTextured (g, grille, [&] (int w, int h) {
            return ArtTextures::grilleCloth (w, h, a.grilleWarp, a.grilleWeft, a.grillePitch, seed + 7);
        });
        // The shade ends 40 below the cloth's upper edge; past that point the gradient stays
        // transparent, so the rest of the cloth keeps its colour.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), a.grille.getTopLeft(),
                                                 juce::Colours::transparentBlack, a.grille.getTopLeft().translated (0, 40.0f), false));
        g.fillPath (grille);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.strokePath (grille, juce::PathStrokeType (3.0f));
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawRoundedRectangle (a.grille.expanded (2.0f), 9.0f, 1.0f);

        // the badge: an invented script with its model line, on a raised plaque
        const auto badgeFont = fonts.make (fonts.italic, 58.0f).boldened();
        // The plaque takes its width from the measured text with 30 to spare on either side, so a
        // longer badge widens it rather than running over the edge.
        const float bw = badgeFont.getStringWidthFloat (a.badge) + 60.0f;
        const auto plaque = juce::Rectangle<float> (bw, 84.0f).withCentre ({ a.grille.getCentreX(), a.grille.getCentreY() });
        ArtPainter::drawShadow (g, [&] { juce::Path p; p.addRoundedRectangle (plaque, 10.0f); return p; }(), 6.0f, 0.6f, { 0, 5 });
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2b2e), plaque.getTopLeft(), juce::Colour (0xff0e0e10),
                                                 plaque.getBottomLeft(), false));
        g.fillRoundedRectangle (plaque, 10.0f);
        g.setColour (a.badgeColour.withAlpha (0.8f));
        g.drawRoundedRectangle (plaque.reduced (3.0f), 8.0f, 1.5f);
        // Badge and subtitle are set 8 above and 27 below the plaque's centre, so they share its
        // height of 84 without touching.
        ArtPainter::drawLegend (g, a.badge, plaque.getCentre().translated (0, -8.0f), badgeFont, a.badgeColour);
        // The subtitles contain a middle dot, which is outside ASCII, so the bytes must be read as
        // UTF-8 to print correctly.
        ArtPainter::drawLegend (g, juce::String::fromUTF8 (a.subtitle), plaque.getCentre().translated (0, 27.0f), fonts.make (fonts.bold, 14.0f),
                                a.badgeColour.withAlpha (0.85f));
    }

    // control plate
    juce::Path plate;
    plate.addRoundedRectangle (a.plate, 6.0f);
    ArtPainter::drawShadow (g, plate, 5.0f, 0.6f, { 0.0f, 4.0f });
    if (a.brushed)
        fillTextured (g, plate, [&] (int w, int h) { return ArtTextures::brushedMetal (w, h, a.plateColour, seed + 3); });
    else
        fillTextured (g, plate, [&] (int w, int h) { return ArtTextures::enamel (w, h, a.plateColour, seed + 3); });
    // The same shading as on the covering, laid over the plate's texture; the thin bright line
    // below it suggests the plate's upper edge catching light.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.18f), a.plate.getTopLeft(),
                                             juce::Colours::black.withAlpha (0.2f), a.plate.getBottomLeft(), false));
    g.fillPath (plate);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine (a.plate.getX() + 6, a.plate.getY() + 1, a.plate.getRight() - 6, a.plate.getY() + 1, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (plate, juce::PathStrokeType (1.5f));
    // Each screw sits 12 in from both edges of its corner, which keeps the 4 radius clear of the
    // plate's rounding.
    for (auto p : { a.plate.getTopLeft().translated (12, 12), a.plate.getTopRight().translated (-12, 12),
                    a.plate.getBottomLeft().translated (12, -12), a.plate.getBottomRight().translated (-12, -12) })
        screw (g, p, 4.0f);

    const float knobRadius = a.knobSize * a.knobScale * 0.5f;
    for (auto c : a.knobCentres)
        tickRing (g, c, knobRadius + 7.0f, a.legendColour.withAlpha (0.85f));

    const auto legendFont = fonts.make (fonts.bold, 13.0f).withExtraKerningFactor (0.12f);
    for (const auto& l : a.legends)
        ArtPainter::drawLegend (g, l.text, { l.x, l.y }, legendFont, a.legendColour);

    for (const auto& lamp : a.channelLamps)
    {
        // Draws the lamp dark. indicator() later draws it lit in a square of the same 26 x 26
        // around the same point, so the overlay covers this one exactly; the two sizes must stay
        // equal.
        ArtPainter::drawLed (g, juce::Rectangle<float> (26.0f, 26.0f).withCentre ({ lamp.x, lamp.y }), a.lampColour, false);
        ArtPainter::drawLegend (g, lamp.text, { lamp.x + 48.0f, lamp.y }, fonts.make (fonts.bold, 11.0f), a.legendColour);
    }
    for (auto j : a.jacks)
    {
        const auto nut = juce::Rectangle<float> (30.0f, 30.0f).withCentre (j);
        juce::Path hex;
        // A six-sided nut with its corners 17 from the centre. The glow of an input's indicator is
        // shaped to peak just outside this.
        hex.addPolygon (j, 6, 17.0f, 0.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe0e2e5), nut.getTopLeft(), juce::Colour (0xff54575b),
                                                 nut.getBottomRight(), false));
        g.fillPath (hex);
        g.setColour (juce::Colour (0xff080808));
        g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (j));
    }
}

juce::Image ampSkin (const AmpLook& look)
{
    Canvas c (1600.0f, 900.0f);
    // The body's shadow is moved 14 down and softened, so under a body that ends near y 740 it can
    // reach the footer band. The clip has to be set before the face is drawn.
    keepAboveFooter (*c.g);
    drawAmpFace (*c.g, look);
    return c.image;
}

/** A full-panel overlay lighting one channel lamp (or the ring of one input jack). */
juce::Image indicator (const AmpLook& look, juce::Point<float> at, bool ring)
{
    // The overlay is as large as the whole page and otherwise transparent, so it can be laid over
    // the skin without any position of its own.
    Canvas c (1600.0f, 900.0f);
    auto& g = *c.g;
    if (ring)
    {
        g.setGradientFill (juce::ColourGradient (look.lampColour.withAlpha (0.0f), at, look.lampColour.withAlpha (0.0f),
                                                 at.translated (30.0f, 0), true));
        g.getCurrentFont();
        // The second point fixes the radius at 30. The stops make a soft core that fades out at
        // 0.45, 13.5 from the centre, then a ring brightest at 0.62, 18.6 from the centre and so
        // just outside the nut's 17, and nothing at the rim.
        juce::ColourGradient glow (look.lampColour.withAlpha (0.75f), at, look.lampColour.withAlpha (0.0f), at.translated (30.0f, 0), true);
        glow.addColour (0.45, look.lampColour.withAlpha (0.0f));
        glow.addColour (0.62, look.lampColour.withAlpha (0.9f));
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (60.0f, 60.0f).withCentre (at));
    }
    else
        ArtPainter::drawLed (g, juce::Rectangle<float> (26.0f, 26.0f).withCentre (at), look.lampColour, true);
    return c.image;
}

// Six units short of the 251 where the selector starts the name, so even a face that fills the
// width leaves a gap.
constexpr int guideFaceWidth = 245;

/** The model selector's picture: the face with its knobs, cut to the body and fitted into the left
    245 x 100 of a 320 x 100 picture, against its left edge and centred in height, so that every model's
    picture starts on the same line whatever the face's proportions. The selector draws it at the height
    of its cell, where the model's name starts 251 picture units from the left: a wide face must end
    before it. */
juce::Image guide (const AmpLook& look, const juce::Image& knob, const std::vector<juce::Point<float>>& extras, const juce::Image& extra)
{
    // Works on a full page first, with the same coordinates as the skin, and reduces the result at
    // the end. The footer clip is not applied here, because the picture is cut to the body anyway.
    Canvas c (1600.0f, 900.0f);
    drawAmpFace (*c.g, look);
    // Drawing the face leaves some translucent colour selected, and images take over its alpha;
    // without this the knobs would come out faint.
    c.g->setOpacity (1.0f);
    // Knob frames are square, so the strip's width is also the height of one frame.
    const int frameH = knob.getWidth();
    // Frame 60, as the gallery shows it. With a 140-pixel frame the slice starts at row 8400.
    const auto frame = knob.getClippedImage ({ 0, frameH * 60, frameH, frameH });
    for (auto k : look.knobCentres)
    {
        const float s = look.knobSize * look.knobScale;
        c.g->drawImage (frame, juce::Rectangle<float> (s, s).withCentre (k));
    }
    if (extra.isValid())
        for (auto e : extras)
        {
            // Takes the upper half of the strip, so the picture handed in has to hold exactly two
            // frames. The same switch picture is put at every given point, whatever the switch
            // there is.
            const auto f = extra.getClippedImage ({ 0, 0, extra.getWidth(), extra.getHeight() / 2 });
            c.g->drawImage (f, juce::Rectangle<float> (f.getWidth() * 0.3f, f.getHeight() * 0.3f).withCentre (e));
        }
    // Leaves 20 around the body for its shadow, then doubles to picture pixels. A body at (190,
    // 250) of 1220 x 485 becomes (170, 230) of 1260 x 525 and then (340, 460) of 2520 x 1050.
    const auto crop = look.body.expanded (20.0f).getSmallestIntegerContainer() * 2;
    // The intersection keeps the cut inside the picture should the margin reach over the page's
    // edge.
    const auto face = c.image.getClippedImage (crop.getIntersection (c.image.getBounds()));
    Canvas out (320.0f, 100.0f);
    out.g->setOpacity (1.0f);
    // Keeps the proportions, so either side may set the limit. A 2520 x 1050 cut is bound by the
    // height and comes out 240 x 100; the wide sixth head, 2720 x 800, is bound by the width and
    // comes out 245 x 72, centred in height.
    out.g->drawImageWithin (face, 0, 0, guideFaceWidth, 100,
                            juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
    return out.image;
}

using Entries = std::vector<std::pair<juce::String, juce::Image>>;

// Every name gets the same juce::Image, whose copies share their pixels. writeArchive() relies on
// that to encode the strip once, so passing separately drawn copies would cost one encoding each.
void addKnobs (Entries& out, const std::vector<const char*>& names, const juce::Image& knob)
{
    for (auto n : names)
        out.push_back ({ n, knob });
}

/** Puts a row of knobs on a face, each with its legend printed at legendY. */
void knobRow (AmpLook& a, float x0, float spacing, float y, float legendY, std::initializer_list<const char*> legends)
{
    // Adds to the lists without clearing them, so other legends may be pushed before or after.
    // With x0 477 and a spacing of 130, six knobs land at 477, 607, 737, 867, 997 and 1127.
    float x = x0;
    for (auto text : legends)
    {
        a.knobCentres.push_back ({ x, y });
        a.legends.push_back ({ text, x, legendY });
        x += spacing;
    }
}

/** What an amplifier group holds besides its face: entry names and how its switches look. */
struct AmpParts
{
    // Built with positional braces in each amplifier function, so the order of the fields matters,
    // and an optional field can only be set by filling in those before it.
    const char* skin;
    std::vector<const char*> knobs;
    const char* powerSwitch;
    // True puts the pressed position first in the strip. It differs between the amplifiers, and
    // whoever draws the switch has to choose the frame accordingly.
    bool powerInverted;
    // Centres at which guide() draws a copy of the power switch; some lists include the places of
    // other toggles.
    std::vector<juce::Point<float>> switchesOnGuide;
    // Null leaves the entry out of the group, as it does for the bright toggle below.
    const char* powerLed = nullptr; // always an inverted strip
    juce::Colour ledColour {};
    const char* brightToggle = nullptr; // always an inverted strip
    std::vector<std::pair<const char*, juce::Point<float>>> lampIndicators {};
    float switchPlateBrighter = 0.0f; // lighter mounting plates for switches on a dark face
};

// Builds what the amplifier groups have in common: skin, guide picture, knobs, switches, lamp and
// indicator overlays. The skin is handed in finished because the sixth amplifier paints a cabinet
// beneath its head, while the guide is always drawn afresh from the look.
Entries ampGroup (const AmpLook& a, const AmpParts& parts, const juce::Image& skin)
{
    // Drawn once and used twice, for the knobs shown in the guide and for each knob entry of the
    // group.
    const auto knob = knobStrip (a.knobSize, a.knob);
    // The plate's own colour lets the switches blend into the face. An amount of 0 leaves it
    // unchanged.
    const auto switchPlate = a.plateColour.brighter (parts.switchPlateBrighter);
    const auto power = powerSwitchStrip (parts.powerInverted, switchPlate);
    const auto model = juce::String (a.model);
    Entries e { { parts.skin, skin }, { "Amp" + model + "Guide.png", guide (a, knob, parts.switchesOnGuide, power) } };
    addKnobs (e, parts.knobs, knob);
    e.push_back ({ parts.powerSwitch, power });
    if (parts.powerLed != nullptr)
        e.push_back ({ parts.powerLed, pilotLampStrip (true, parts.ledColour) });
    if (parts.brightToggle != nullptr)
        e.push_back ({ parts.brightToggle, toggleStrip (true, switchPlate) });
    // Only lamps go through this list; the false asks for a lit lamp rather than a ring. The rings
    // around the sixth amplifier's inputs are added by amp6() itself.
    for (const auto& [name, at] : parts.lampIndicators)
        e.push_back ({ name, indicator (a, at, false) });
    return e;
}

// The common start of the heads covered in tolex. It sets no geometry, plate colours or knobs, so
// each caller has to add those, and it may override what is set here, as amp4() does with the
// brushed plate.
AmpLook tolexHead (int model, const char* subtitle, juce::Colour covering)
{
    AmpLook a;
    a.model = model;
    a.badge = "Ardmoor";
    a.subtitle = subtitle;
    a.surface = Surface::tolex;
    a.covering = covering;
    a.brushed = true;
    return a;
}

// The pattern the other amplifier functions follow: describe the look, print the legends, then
// hand look and part names to ampGroup(). There are no channel lamps on this face, so lampColour
// stays unset and no overlays are listed.
Entries amp1()
{
    auto a = tolexHead (1, "RHYTHM  ·  ONE", juce::Colour (0xff1d1d1f));
    a.body = { 190, 250, 1220, 485 };
    a.grille = { 225, 280, 1150, 225 };
    a.grilleWarp = juce::Colour (0xff2b2c2f);
    a.grilleWeft = juce::Colour (0xff8c8f94);
    a.grillePitch = 5;
    a.plate = { 225, 525, 1150, 190 };
    a.plateColour = juce::Colour (0xff3a3d42);
    a.legendColour = juce::Colour (0xffe9e9ea);
    a.badgeColour = juce::Colour (0xffe98a2e);
    a.knobScale = 0.62f;
    a.knobSize = 70.0f;
    a.knob = { KnobKind::capped, juce::Colour (0xff161617), juce::Colour (0xffc5c8cd), juce::Colour (0xfff0f0f0), {} };
    // First knob, spacing and height are the values the gallery uses for this face: 562 to 1132 in
    // steps of 95, at y 603. The legends are printed above the knobs here, at 544.
    knobRow (a, 562, 95, 603, 544, { "BASS", "MIDDLE", "TREBLE", "PRESENCE", "CONTOUR", "GAIN", "MASTER" });
    // Switch and lamp are not part of the knob row, so their legends are added one by one, over
    // the controls at x 372 and 467.
    a.legends.push_back ({ "POWER", 372, 544 });
    a.legends.push_back ({ "PILOT", 467, 544 });
    return ampGroup (a,
                     { "AmpSkin1.png",
                       { "KnobAmp1Gain.png", "KnobAmp1Bass.png", "KnobAmp1Middle.png", "KnobAmp1Treble.png", "KnobAmp1Presence.png",
                         "KnobAmp1Master.png", "KnobAmp1Contour.png" },
                       "ButtonAmp1PowerSwitch.png", true, { { 372, 603 } }, "ButtonAmp1PowerLED.png", juce::Colour (0xffff7a1a) },
                     ampSkin (a));
}

// A light plate with dark printing, legends below the knobs, and two channel lamps at the right.
Entries amp2()
{
    auto a = tolexHead (2, "RHYTHM  ·  TWO", juce::Colour (0xff19191a));
    a.body = { 200, 250, 1200, 485 };
    a.grille = { 235, 280, 1130, 205 };
    a.grilleWarp = juce::Colour (0xff3a2a24);
    a.grilleWeft = juce::Colour (0xff6e5a4c);
    a.grillePitch = 4;
    a.plate = { 235, 500, 1130, 210 };
    a.plateColour = juce::Colour (0xffb9bcc1);
    a.legendColour = juce::Colour (0xff141414);
    a.badgeColour = juce::Colour (0xffd9d9db);
    a.knobScale = 0.6f;
    a.knobSize = 70.0f;
    a.knob = { KnobKind::capped, juce::Colour (0xff141415), juce::Colour (0xff1e1e20), juce::Colour (0xffffffff), {} };
    knobRow (a, 554, 98, 610, 672, { "BASS", "MIDDLE", "TREBLE", "PRESENCE", "GAIN", "MASTER" });
    a.legends.push_back ({ "POWER", 392, 672 });
    a.legends.push_back ({ "ON", 456, 672 });
    a.legends.push_back ({ "CHANNEL", 1170, 535 });
    // These two centres appear again in the indicator list at the end of the function and must be
    // the same there, or the lit lamp would sit beside the printed one.
    a.channelLamps = { { 1146, 575, "LEAD" }, { 1146, 646, "CLEAN" } };
    a.lampColour = juce::Colour (0xffff3b30);
    return ampGroup (a,
                     { "AmpSkin2.png",
                       { "KnobAmp2Gain.png", "KnobAmp2Bass.png", "KnobAmp2Mids.png", "KnobAmp2Treble.png", "KnobAmp2Presence.png",
                         "KnobAmp2Master.png" },
                       "ButtonAmp2Powerswitch.png", false, { { 392, 610 } }, "ButtonAmp2PowerLED.png", juce::Colour (0xffff3b30), nullptr,
                       { { "IndicatorAmp2Clean.png", { 1146, 646 } }, { "IndicatorAmp2Lead.png", { 1146, 575 } } } },
                     ampSkin (a));
}

// Built like the second amplifier with a gold plate. The overlay named Clean belongs to the lamp
// printed NORMAL, at y 658.
Entries amp3()
{
    auto a = tolexHead (3, "LEAD  ·  ONE", juce::Colour (0xff1b1a19));
    a.body = { 210, 250, 1180, 485 };
    a.grille = { 245, 280, 1110, 230 };
    a.grilleWarp = juce::Colour (0xffb6a27a);
    a.grilleWeft = juce::Colour (0xff3b3126);
    a.grillePitch = 6;
    a.plate = { 245, 535, 1110, 180 };
    a.plateColour = juce::Colour (0xffc9a44c);
    a.legendColour = juce::Colour (0xff17120a);
    a.badgeColour = juce::Colour (0xfff1e6c8);
    a.knobScale = 0.6667f;
    // A smaller strip than its neighbours at a larger scale: 65 x 0.6667 gives 43.3, close to the
    // first amplifier's 70 x 0.62 = 43.4.
    a.knobSize = 65.0f;
    a.knob = { KnobKind::capped, juce::Colour (0xff121212), juce::Colour (0xffd7b45c), juce::Colour (0xff111111), {} };
    knobRow (a, 568, 93, 622, 686, { "BASS", "MIDDLE", "TREBLE", "PRESENCE", "GAIN", "MASTER" });
    a.legends.push_back ({ "POWER", 415, 686 });
    a.legends.push_back ({ "ON", 475, 686 });
    a.legends.push_back ({ "MODE", 1150, 560 });
    a.channelLamps = { { 1127, 590, "BRIGHT" }, { 1127, 658, "NORMAL" } };
    a.lampColour = juce::Colour (0xffffb020);
    return ampGroup (a,
                     { "AmpSkin3.png",
                       { "KnobAmp3Gain.png", "KnobAmp3Bass.png", "KnobAmp3Mids.png", "KnobAmp3Treble.png", "KnobAmp3Presence.png",
                         "KnobAmp3Master.png" },
                       "ButtonAmp3PowerSwitch.png", false, { { 415, 622 } }, "ButtonAmp3PowerLED.png", juce::Colour (0xffff2a1a), nullptr,
                       { { "IndicatorAmp3Bright.png", { 1127, 590 } }, { "IndicatorAmp3Clean.png", { 1127, 658 } } } },
                     ampSkin (a));
}

// The one face with the control plate above the cloth: the plate spans y 300 to 520 and the cloth
// 540 to 700.
Entries amp4()
{
    auto a = tolexHead (4, "CLEAN  ·  ONE", juce::Colour (0xff1a1a1c));
    a.body = { 170, 250, 1260, 485 };
    a.grille = { 205, 540, 1190, 160 };
    a.grilleWarp = juce::Colour (0xff9aa6b2);
    a.grilleWeft = juce::Colour (0xff2f3640);
    a.grillePitch = 4;
    a.plate = { 205, 300, 1190, 220 };
    a.plateColour = juce::Colour (0xff121213);
    // Overrides what tolexHead() set, so this plate gets the enamel texture.
    a.brushed = false;
    a.legendColour = juce::Colour (0xfff2f2f2);
    a.badgeColour = juce::Colour (0xffe8e8ea);
    a.knobScale = 0.62f;
    a.knobSize = 80.0f;
    a.knob = { KnobKind::skirted, juce::Colour (0xff1a1a1a), juce::Colour (0xffd0d3d8), juce::Colour (0xfff4f4f4),
               juce::Colour (0xff141414) };
    knobRow (a, 477, 130, 412, 342, { "BASS", "MIDDLE", "TREBLE", "PRESENCE", "GAIN", "MASTER" });
    a.legends.push_back ({ "BRIGHT", 347, 342 });
    a.legends.push_back ({ "POWER", 1257, 342 });
    // There is no pilot lamp here. The null name and the empty colour hold their places so that
    // the bright toggle can follow, and the last value lightens the switches' mounting plates by
    // 0.3, since on this nearly black plate they could hardly be told apart.
    return ampGroup (a,
                     { "AmpSkin4Alt.png",
                       { "KnobAmp4Gain.png", "KnobAmp4Bass.png", "KnobAmp4Mids.png", "KnobAmp4Treble.png", "KnobAmp4Presence.png",
                         "KnobAmp4Master.png" },
                       "ButtonAmp4Power.png", true, { { 1257, 412 }, { 347, 414 } }, nullptr, {}, "ButtonAmp4BrightNormal.png", {}, 0.3f },
                     ampSkin (a));
}

// Does not start from tolexHead(), as the covering is tweed, so it has to set each shared field
// itself, the second covering colour included.
Entries amp5()
{
    AmpLook a;
    a.model = 5;
    a.badge = "Ardmoor";
    a.subtitle = "CLEAN  ·  TWO";
    a.surface = Surface::tweed;
    a.covering = juce::Colour (0xffdcc38e);
    a.covering2 = juce::Colour (0xff6f4f27);
    // Ends at y 743, lower than the other heads' 735 but still above the footer band at 760.
    a.body = { 180, 225, 1240, 518 };
    a.grille = { 215, 255, 1170, 320 };
    a.grilleWarp = juce::Colour (0xff8a4a28);
    a.grilleWeft = juce::Colour (0xffcfa862);
    a.grillePitch = 5;
    a.plate = { 215, 598, 1170, 130 };
    a.plateColour = juce::Colour (0xffc8ccd1);
    a.brushed = true;
    a.legendColour = juce::Colour (0xff2a1c10);
    a.badgeColour = juce::Colour (0xfff0e2c0);
    a.knobScale = 0.667f;
    a.knobSize = 75.0f;
    a.knob = { KnobKind::chickenHead, juce::Colour (0xffe9dfc8), juce::Colour (0xffc2c5c9), juce::Colour (0xff2a1c10), {} };
    knobRow (a, 502, 119, 672, 716, { "BASS", "MIDDLE", "TREBLE", "PRESENCE", "GAIN", "MASTER" });
    a.legends.push_back ({ "POWER", 335, 716 });
    a.legends.push_back ({ "PILOT", 398, 716 });
    a.legends.push_back ({ "BRIGHT", 1248, 716 });
    // The guide list names two places, the power switch and the bright toggle, and both show the
    // power switch's picture there.
    return ampGroup (a,
                     { "AmpSkin5.png",
                       { "KnobAmp5Gain.png", "KnobAmp5Bass.png", "KnobAmp5Mids.png", "KnobAmp5Treble.png", "KnobAmp5Presence.png",
                         "KnobAmp5Master.png" },
                       "ButtonAmp5PowerSwitch.png", false, { { 335, 672 }, { 1248, 672 } }, "ButtonAmp5PowerLED.png",
                       juce::Colour (0xffff4020), "ButtonAmp5BrightNormal.png" },
                     ampSkin (a));
}

// A wide, low head that stands on its own cabinet. The skin is composed here instead of in
// ampSkin(): cabinet, head, then the badge on the plate.
Entries amp6()
{
    auto a = tolexHead (6, "BASS  ·  HEAD", juce::Colour (0xff18191b));
    a.body = { 140, 120, 1320, 360 };
    // Without a cloth drawAmpFace() paints neither grille nor badge, so the badge is printed
    // separately further down.
    a.grille = {};
    a.plate = { 170, 135, 1260, 330 };
    a.plateColour = juce::Colour (0xff9fb0c2);
    a.legendColour = juce::Colour (0xff0d1117);
    a.badgeColour = juce::Colour (0xffeef2f6);
    a.knobScale = 0.61f;
    a.knobSize = 70.0f;
    a.knob = { KnobKind::bigSilver, juce::Colour (0xff111214), juce::Colour (0xffcdd2d8), juce::Colour (0xffffffff), {} };
    knobRow (a, 604, 98, 349, 291, { "VOLUME", "TREBLE", "MIDRANGE", "BASS", "MASTER" });
    a.legends.push_back ({ "ULTRA HI", 703, 198 });
    a.legends.push_back ({ "MID SHIFT", 800, 198 });
    a.legends.push_back ({ "ULTRA LO", 897, 198 });
    a.legends.push_back ({ "POWER", 1258, 198 });
    a.legends.push_back ({ "ON", 1269, 290 });
    a.legends.push_back ({ "INPUTS", 298, 262 });
    a.legends.push_back ({ "BRIGHT", 260, 296 });
    a.legends.push_back ({ "NORMAL", 337, 296 });
    // The centres of the two input jacks, used again for the ring overlays at the end of the
    // function.
    a.jacks = { { 260, 340 }, { 337, 340 } };
    a.lampColour = juce::Colour (0xff3aa0ff);

    // the head sits on its cabinet: draw the cabinet under the face
    Canvas skin (1600.0f, 900.0f);
    {
        auto& g = *skin.g;
        // Set before the cabinet is drawn, since its shadow falls 12 below a lower edge at 735.
        keepAboveFooter (g);
        // Starts 10 below the head's lower edge at 480 and reaches down to 735.
        const juce::Rectangle<float> cab (170, 490, 1260, 245);
        juce::Path cabPath;
        cabPath.addRoundedRectangle (cab, 18.0f);
        ArtPainter::drawShadow (g, cabPath, 16.0f, 0.7f, { 0, 12 });
        // Same covering colour as the head but a seed of its own, so the grain does not repeat
        // from one box to the other.
        fillTextured (g, cabPath, [] (int w, int h) { return ArtTextures::tolex (w, h, juce::Colour (0xff18191b), 66); });
        juce::Path grille;
        grille.addRoundedRectangle (cab.reduced (30.0f), 8.0f);
        fillTextured (g, grille, [] (int w, int h) {
            return ArtTextures::grilleCloth (w, h, juce::Colour (0xff53585f), juce::Colour (0xff1c1e22), 4, 67);
        });
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.strokePath (grille, juce::PathStrokeType (3.0f));
        // Comes after the cabinet so that the head's shadow falls on it.
        drawAmpFace (g, a);
        // the badge on the head's plate
        ArtPainter::drawLegend (g, a.badge, { 380, 196 }, fonts.make (fonts.italic, 40.0f).boldened(), juce::Colour (0xff0d1117));
        ArtPainter::drawLegend (g, juce::String::fromUTF8 (a.subtitle), { 380, 226 }, fonts.make (fonts.bold, 12.0f), juce::Colour (0xff0d1117));
    }
    // The guide made inside draws the look alone, so it shows the head without the cabinet and
    // without the badge printed above. The ultra-high switch goes through the bright toggle's slot
    // and is therefore an inverted strip.
    auto e = ampGroup (a,
                       { "AmpSkin6.png",
                         { "KnobAmp6Volume.png", "KnobAmp6Bass.png", "KnobAmp6Midrange.png", "KnobAmp6Treble.png", "KnobAmp6MasterVol.png" },
                         "ButtonAmp6PowerSwitch.png", true, { { 1269, 342 }, { 703, 243 }, { 800, 243 }, { 897, 243 } },
                         "ButtonAmp6PowerLED.png", juce::Colour (0xff3aa0ff), "ButtonAmp6UltraHigh.png" },
                       skin.image);
    // Three positions in one strip: frames 0, 1 and 2 pass -1, 0 and 1, that is bat up, halfway
    // and down. The catalogue must list three frames for it.
    e.push_back ({ "ButtonAmp6123.png", strip (35.0f, 55.0f, 3, [&] (juce::Graphics& g, juce::Rectangle<float> r, int i) {
                       ArtPainter::drawToggle (g, r, static_cast<float> (i) - 1.0f, a.plateColour);
                   }) });
    e.push_back ({ "IndicatorAmp6Bright.png", indicator (a, { 260, 340 }, true) });
    e.push_back ({ "IndicatorAmp6Normal.png", indicator (a, { 337, 340 }, true) });
    return e;
}

// ----------------------------------------------------------------------------------------------------
// Pedals (650 x 650 reference frame; the body leaves room around it where neighbours overlap)

struct PedalLook
{
    // Printed in the pedal's own paint, lightened, on a band filled with the ink colour, so the
    // title looks cut out of the band.
    const char* title;
    juce::Colour paint, ink;
    // Legends of the three knobs, named by their place in the triangle.
    const char* left;
    const char* top;
    const char* right;
    // Prints PRE and POST around the middle of the face, where the small toggle goes.
    bool prePost;
    juce::int64 seed;
};

// Draws the bare pedal: enamel body, printing and tick rings. Knobs, lamp, footswitch and toggles
// are separate strips placed on top by whoever shows the pedal.
juce::Image pedalFace (const PedalLook& p)
{
    Canvas c (650.0f, 650.0f);
    auto& g = *c.g;
    // Spans x 115 to 535, so its middle is 325, the middle of the 650 wide frame. The empty
    // margins leave room for the shadow and let neighbouring frames overlap.
    const juce::Rectangle<float> body (115, 12, 420, 616);
    juce::Path path;
    path.addRoundedRectangle (body, 30.0f);
    ArtPainter::drawShadow (g, path, 14.0f, 0.75f, { 0, 10 });
    // The enamel's grain comes from the pedal's own seed, so each pedal keeps its pattern from run
    // to run.
    fillTextured (g, path, [&] (int w, int h) { return ArtTextures::enamel (w, h, p.paint, p.seed); });
    // rounded edges: light on the upper rim, darker lower rim
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), body.getTopLeft(),
                                             juce::Colours::black.withAlpha (0.3f), body.getBottomLeft(), false));
    g.fillPath (path);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawRoundedRectangle (body.reduced (2.0f), 28.0f, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
    for (auto s : { body.getTopLeft().translated (18, 18), body.getTopRight().translated (-18, 18),
                    body.getBottomLeft().translated (18, -18), body.getBottomRight().translated (-18, -18) })
        screw (g, s, 6.0f);

    // a printed panel frame around the controls
    g.setColour (p.ink.withAlpha (0.55f));
    g.drawRoundedRectangle (juce::Rectangle<float> (150, 95, 350, 310), 16.0f, 2.0f);

    const auto legendFont = fonts.make (fonts.bold, 15.0f).withExtraKerningFactor (0.1f);
    // The three centres are the ones the gallery puts its knobs on. It draws the 84-pixel knob
    // frame at 0.75, 63 wide, so a ring of 39 leaves 7.5 between the frame and the dots.
    tickRing (g, { 245, 325 }, 39.0f, p.ink.withAlpha (0.85f));
    tickRing (g, { 325, 175 }, 39.0f, p.ink.withAlpha (0.85f));
    tickRing (g, { 405, 325 }, 39.0f, p.ink.withAlpha (0.85f));
    ArtPainter::drawLegend (g, p.left, { 245, 378 }, legendFont, p.ink);
    ArtPainter::drawLegend (g, p.top, { 325, 226 }, legendFont, p.ink);
    ArtPainter::drawLegend (g, p.right, { 405, 378 }, legendFont, p.ink);
    if (p.prePost)
    {
        // PRE stands above the switch and POST below it, matching a toggle that points up for pre.
        ArtPainter::drawLegend (g, "PRE", { 325, 276 }, fonts.make (fonts.bold, 12.0f), p.ink);
        ArtPainter::drawLegend (g, "POST", { 325, 376 }, fonts.make (fonts.bold, 12.0f), p.ink);
    }

    // title band under the footswitch
    const juce::Rectangle<float> band (140, 566, 370, 44);
    g.setColour (p.ink);
    g.fillRoundedRectangle (band, 8.0f);
    // Measured against the band rather than the page, so the title follows if the band is moved.
    ArtPainter::drawLegend (g, p.title, band.getCentre(), fonts.make (fonts.italic, 30.0f).boldened().withExtraKerningFactor (0.08f),
                            p.paint.brighter (0.2f));
    return c.image;
}

// Frame 0 is dark and frame 1 lit, not inverted as the amplifiers' pilot lamps are.
juce::Image pedalLed (juce::Colour colour)
{
    return twoFrames (22.0f, 22.0f, false, [colour] (juce::Graphics& g, juce::Rectangle<float> a, bool on) {
        ArtPainter::drawLed (g, a, colour, on);
    });
}

Entries screamer()
{
    // The false leaves out the PRE and POST legends: this pedal has no such switch.
    return { { "PedalScreamerB.png", pedalFace ({ "OVERDRIVE", juce::Colour (0xff2f8a4a), juce::Colour (0xfff3f1e4), "DRIVE",
                                                  "LEVEL", "TONE", false, 301 }) },
             { "ButtonLEDScreamer.png", pedalLed (juce::Colour (0xffff2a20)) } };
}

Entries delay()
{
    Entries e { { "PedalDelay.png", pedalFace ({ "DELAY", juce::Colour (0xff2b4a6f), juce::Colour (0xffe8eef5), "TIME", "MIX",
                                                 "FEEDBACK", true, 302 }) },
                { "ButtonLEDDelay.png", pedalLed (juce::Colour (0xff38b6ff)) } };
    // sync switch: a small rocker whose caption is printed by the pedal; the lamp sits at its right end
    e.push_back ({ "ButtonDelayBPM.png", twoFrames (80.0f, 20.0f, false, [] (juce::Graphics& g, juce::Rectangle<float> a, bool on) {
                       const auto r = a.reduced (1.0f);
                       g.setGradientFill (juce::ColourGradient (juce::Colour (0xff24272b), r.getTopLeft(), juce::Colour (0xff0f1012),
                                                                r.getBottomLeft(), false));
                       g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
                       g.setColour (juce::Colour (0xff5a6068));
                       g.drawRoundedRectangle (r.reduced (0.5f), r.getHeight() * 0.5f, 1.0f);
                       // The lamp's square is as high as the rocker, and its centre lies 0.6 of
                       // that height in from the right end. On the 78 x 18 rocker this is 10.8 in,
                       // at x 68.2 of the frame.
                       ArtPainter::drawLed (g, juce::Rectangle<float> (r.getHeight(), r.getHeight())
                                                   .withCentre ({ r.getRight() - r.getHeight() * 0.6f, r.getCentreY() }),
                                            juce::Colour (0xff38b6ff), on);
                   }) });
    return e;
}

// Has the PRE and POST printing of the delay but no extra switch, so face and lamp are all it
// holds.
Entries reverb()
{
    return { { "PedalReverb.png", pedalFace ({ "REVERB", juce::Colour (0xff6e2a3c), juce::Colour (0xfff5e9ec), "MIX", "TIME",
                                               "PRE-DELAY", true, 303 }) },
             { "ButtonLEDReverb.png", pedalLed (juce::Colour (0xffffb13a)) } };
}

// ----------------------------------------------------------------------------------------------------
// Commons

juce::Image background()
{
    Canvas c (1600.0f, 900.0f);
    auto& g = *c.g;
    juce::Path all;
    all.addRectangle (0, 0, 1600, 900);
    // One sheet of metal for the whole page, 3202 x 1802 texture pixels, from a fixed seed.
    fillTextured (g, all, [] (int w, int h) { return ArtTextures::brushedMetal (w, h, juce::Colour (0xff1a1b1d), 11); });
    // Clear at the centre and 60 percent black at the corners, as 0x99 is 153 of 255.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), { 800, 450 }, juce::Colour (0x99000000), { 0, 0 }, true));
    g.fillRect (0, 0, 1600, 900);
    // header band (preset bar) and footer band (module buttons and meters)
    for (auto band : { juce::Rectangle<float> (0, 0, 1600, headerBandBottom),
                       juce::Rectangle<float> (0, footerBandTop, 1600, 900 - footerBandTop) })
    {
        // The bands are filled after the vignette, so they keep an even tone out to the page's
        // edges.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2c2f), band.getTopLeft(), juce::Colour (0xff151617),
                                                 band.getBottomLeft(), false));
        g.fillRect (band);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawLine (0, band.getY() + 0.5f, 1600, band.getY() + 0.5f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawLine (0, band.getBottom() - 0.5f, 1600, band.getBottom() - 0.5f, 1.0f);
    }
    // Two accent lines of 2 in the theme colour: the first ends where the header does, at 86, and
    // the second starts with the footer at 760. They come last so that the bands do not cover
    // them.
    g.setColour (themePrimary.withAlpha (0.6f));
    g.fillRect (0.0f, 84.0f, 1600.0f, 2.0f);
    g.fillRect (0.0f, 760.0f, 1600.0f, 2.0f);
    return c.image;
}

// A transparent page that only darkens, to be laid over other pictures. It is kept apart from the
// background so that the caller can choose what the shade falls on.
juce::Image backgroundShadow()
{
    Canvas c (1600.0f, 900.0f);
    auto& g = *c.g;
    juce::ColourGradient vignette (juce::Colour (0x00000000), { 800, 430 }, juce::Colour (0xb0000000), { 0, 0 }, true);
    // Holds the middle completely clear. The corner is about 908 from the centre, so shading
    // begins some 500 out and rises to 69 percent black.
    vignette.addColour (0.55, juce::Colour (0x00000000));
    g.setGradientFill (vignette);
    g.fillRect (0, 0, 1600, 900);
    // A soft shadow below the header, from 31 percent at y 86 down to nothing at 146, as if the
    // header stood out from the page.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x50000000), { 0, 86 }, juce::Colour (0x00000000), { 0, 146 }, false));
    g.fillRect (0, 86, 1600, 60);
    return c.image;
}

/** A speaker cabinet seen from the front, its speaker centred where the microphone pad sits. The cabinet
    ends above the row of the impulse-response boxes (from y 722), its corner caps clear of them. */
juce::Image cabinet (float speakerX, juce::Colour cloth, juce::Colour cloth2, juce::int64 seed)
{
    Canvas c (1600.0f, 900.0f);
    auto& g = *c.g;
    keepAboveFooter (g);
    const juce::Point<float> centre (speakerX, 506.0f);
    // From y 200 to 714, 8 above the boxes that start at 722, and 210 to either side of the
    // speaker.
    const auto body = juce::Rectangle<float> (speakerX - 210.0f, 200.0f, 420.0f, 514.0f);
    juce::Path bodyPath;
    bodyPath.addRoundedRectangle (body, 16.0f);
    ArtPainter::drawShadow (g, bodyPath, 20.0f, 0.8f, { 0, 14 });
    fillTextured (g, bodyPath, [&] (int w, int h) { return ArtTextures::tolex (w, h, juce::Colour (0xff1b1b1c), seed); });
    juce::Path grille;
    // An inset of 22 leaves the cloth 376 wide, so half of it is 188. The dark rim around the
    // speaker, 180 + 8, just fits.
    grille.addRoundedRectangle (body.reduced (22.0f), 8.0f);
    fillTextured (g, grille, [&] (int w, int h) { return ArtTextures::grilleCloth (w, h, cloth, cloth2, 4, seed + 1); });

    // the speaker seen through the cloth: basket, surround, cone, dust cap
    const float r = 180.0f; // within the cloth
    // Every part of the speaker is a circle around the same centre, so a radius is all that tells
    // them apart. They are filled from the largest to the smallest, each covering the middle of
    // the one before.
    auto circle = [&] (float rad) { return juce::Rectangle<float> (2 * rad, 2 * rad).withCentre (centre); };
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (circle (r + 8));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8d9197), circle (r).getTopLeft(), juce::Colour (0xff2b2d30),
                                             circle (r).getBottomRight(), false));
    g.fillEllipse (circle (r));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3835), centre.translated (-r * 0.3f, -r * 0.3f),
                                             juce::Colour (0xff121110), centre.translated (r, r), true));
    g.fillEllipse (circle (r - 10));
    for (int ring = 0; ring < 7; ++ring)
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        // The radii fall from 156 by 18 a time to 48, so the innermost ring stays just outside the
        // dust cap's 46.
        g.drawEllipse (circle (r - 24 - 18.0f * static_cast<float> (ring)), 2.0f);
    }
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6a6660), centre.translated (-20, -24), juce::Colour (0xff151412),
                                             centre.translated (40, 40), true));
    g.fillEllipse (circle (46));
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawEllipse (circle (46), 2.0f);
    // the cloth over it all, half transparent
    {
        // Uses the same colours, pitch and seed as the cloth beneath the speaker, so the threads
        // of both layers line up. With another seed the weave would jump at the speaker's edge.
        fillTextured (g, grille, [&] (int w, int h) { return ArtTextures::grilleCloth (w, h, cloth, cloth2, 4, seed + 1); }, 0.35f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (grille, juce::PathStrokeType (3.0f));
    for (auto corner : { body.getTopLeft(), body.getTopRight(), body.getBottomLeft(), body.getBottomRight() })
    {
        // Pushed inside the body like the amplifiers' corners, so the caps do not reach below 714.
        const auto cr = juce::Rectangle<float> (36.0f, 36.0f).withCentre (corner).constrainedWithin (body);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8dade), cr.getTopLeft(), juce::Colour (0xff4a4c50),
                                                 cr.getBottomRight(), false));
        g.fillRoundedRectangle (cr, 8.0f);
    }
    // soften it slightly: the cabinets sit behind the editor's controls
    juce::ImageConvolutionKernel blur (5);
    blur.createGaussianBlur (1.6f);
    // The kernel works on picture pixels and ignores the Graphics clip, so the limit at the footer
    // is applied again here, as 2 x 760 = 1520. For the speaker at 582 the area is (684, 340) of
    // 960 x 1148, ending at 1488.
    const auto area = (body.expanded (30.0f).getSmallestIntegerContainer() * 2)
                          .getIntersection (c.image.getBounds().withBottom (juce::roundToInt (2 * footerBandTop)));
    // Ends the drawing before the pixels are read and rewritten. The reference g refers to this
    // object, so nothing may be drawn through it from here on.
    c.g.reset();
    blur.applyToImage (c.image, c.image, area);
    return c.image;
}

// The tuner's fixed backdrop: a panel with two sunken windows and a printed scale. The moving
// parts are left to whoever draws over it.
juce::Image tunerView()
{
    Canvas c (1000.0f, 331.0f);
    auto& g = *c.g;
    const juce::Rectangle<float> panel (0, 0, 1000, 331);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff26282b), panel.getTopLeft(), juce::Colour (0xff111213),
                                             panel.getBottomLeft(), false));
    g.fillRoundedRectangle (panel, 12.0f);
    g.setColour (juce::Colour (0xff3c4348));
    g.drawRoundedRectangle (panel.reduced (1.0f), 12.0f, 2.0f);
    // Fakes depth with a dark fill, a black rim and a faint light line just under the lower edge.
    auto recess = [&] (juce::Rectangle<float> r) {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff07090b), r.getTopLeft(), juce::Colour (0xff111820),
                                                 r.getBottomLeft(), false));
        g.fillRoundedRectangle (r, 8.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (r, 8.0f, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawLine (r.getX() + 8, r.getBottom() + 1, r.getRight() - 8, r.getBottom() + 1, 1.0f);
    };
    // Centred at y 121 with a height of 70, so its upper edge lies at 86, the line on which the
    // scale's marks stand.
    recess (juce::Rectangle<float> (910, 70).withCentre ({ 500, 121 }));
    recess (juce::Rectangle<float> (190, 110).withCentre ({ 500, 248 }));
    // Twenty-one marks in steps of 5, 4.4 apart per unit, so the scale runs from x 280 to 720 with
    // zero at 500.
    for (int i = -50; i <= 50; i += 5)
    {
        const float x = 500.0f + 4.4f * static_cast<float> (i);
        // Zero gets the tallest mark, 14, multiples of 25 get 10 and the rest 6. The remainder of
        // a negative multiple is 0 as well, so both sides match.
        const float h = i == 0 ? 14.0f : (i % 25 == 0 ? 10.0f : 6.0f);
        g.setColour (i == 0 ? themePrimary : juce::Colour (0xff7d858c));
        g.fillRect (x - 1.0f, 86.0f - h, 2.0f, h);
    }
    return c.image;
}

juce::Image microphoneStrip()
{
    // a microphone seen from above: the grille head at the centre, the body trailing away; the frame
    // turns it from -60 to +60 degrees
    return strip (64.0f, 64.0f, ResourceCatalogue::microphoneFrames, [] (juce::Graphics& g, juce::Rectangle<float> a, int i) {
        // Spreads the frames evenly over the range with both ends included, so with an odd count
        // the middle frame stands straight.
        const float angle = juce::jmap (static_cast<float> (i), 0.0f, static_cast<float> (ResourceCatalogue::microphoneFrames - 1),
                                        -juce::MathConstants<float>::pi / 3.0f, juce::MathConstants<float>::pi / 3.0f);
        const auto c = a.getCentre();
        // Turns about the head's centre, so the head stays at one point in all frames and marks
        // where the microphone is.
        const auto t = juce::AffineTransform::rotation (angle, c.x, c.y);
        juce::Path body;
        // Unturned, the body hangs down from the centre. A positive angle turns clockwise on the
        // screen and swings it to the left.
        body.addRoundedRectangle (c.x - 7.0f, c.y, 14.0f, 30.0f, 5.0f);
        body.applyTransform (t);
        ArtPainter::drawShadow (g, body, 2.0f, 0.45f, { 0, 3 });
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9aa0a8), body.getBounds().getTopLeft(), juce::Colour (0xff2c2f33),
                                                 body.getBounds().getBottomRight(), false));
        g.fillPath (body);
        // Drawn after the body and not rotated: it covers the body's upper end, and its lighting
        // and mesh stay the same from frame to frame.
        const auto head = juce::Rectangle<float> (26.0f, 26.0f).withCentre (c);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe3e6ea), head.getTopLeft(), juce::Colour (0xff3b3e42),
                                                 head.getBottomRight(), false));
        g.fillEllipse (head);
        g.setColour (juce::Colour (0xff25272a));
        for (float k = -9.0f; k <= 9.0f; k += 3.0f)
        {
            g.drawLine (c.x + k, c.y - 11.0f, c.x + k, c.y + 11.0f, 0.7f);
            g.drawLine (c.x - 11.0f, c.y + k, c.x + 11.0f, c.y + k, 0.7f);
        }
        g.setColour (themePrimary);
        g.drawEllipse (head.reduced (0.5f), 2.0f);
    });
}

// Gathers the pictures used on several pages. Each name must exist in the resource catalogue with
// a matching frame count, which the worker in main checks before the archive is written.
Entries commons()
{
    Entries e;
    e.push_back ({ "Background.png", background() });
    e.push_back ({ "BackgroundShadow.png", backgroundShadow() });
    // One style for the default and the tuner knob. Their strips are drawn separately, so they are
    // also encoded separately.
    const KnobStyle hardware { KnobKind::hardware, juce::Colour (0xff2a2c30), juce::Colour (0xff8e949b), themePrimary, {} };
    e.push_back ({ "KnobDefault.png", knobStrip (60.0f, hardware) });
    e.push_back ({ "KnobQJPedals.png", knobStrip (42.0f, { KnobKind::pedal, juce::Colour (0xff141414), {}, juce::Colour (0xfff6f6f6), {} }) });
    e.push_back ({ "KnobTuner.png", knobStrip (60.0f, hardware) });
    e.push_back ({ "KnobMicrophone.png", microphoneStrip() });
    // Captures the glyph by value for the inner drawing, and returns a plain strip with the
    // released state first.
    auto module = [&] (const char* glyph) {
        return twoFrames (70.0f, 48.0f, false, [glyph] (juce::Graphics& g, juce::Rectangle<float> a, bool on) {
            ArtPainter::drawModuleButton (g, a, glyph, on, themePrimary);
        });
    };
    e.push_back ({ "ButtonStompModule.png", module ("stomp") });
    e.push_back ({ "ButtonAmpModule.png", module ("amp") });
    e.push_back ({ "ButtonCabModule.png", module ("cab") });
    e.push_back ({ "ButtonTunerModule.png", module ("tuner") });
    e.push_back ({ "ButtonMidiSettingsModule.png", module ("midi") });
    // A closed lock stands for on, so the second frame is the locked one.
    e.push_back ({ "ButtonLock.png", glyphSwitchStrip (24.0f, "lockOpen", "lockClosed", themePrimary) });
    e.push_back ({ "ButtonLink.png", glyphSwitchStrip (32.0f, "linkOff", "linkOn", themePrimary) });
    e.push_back ({ "ButtonPhase.png", glyphSwitchStrip (32.0f, "phase", "phase", themePrimary) });
    e.push_back ({ "ButtonPower.png", glyphSwitchStrip (32.0f, "power", "power", themePrimary) });
    // On means muted, hence the warning red in place of the theme colour.
    e.push_back ({ "ButtonMute.png", glyphSwitchStrip (48.0f, "speaker", "speakerMuted", juce::Colour (0xffe0483e)) });
    e.push_back ({ "ButtonFootswitch.png", twoFrames (70.0f, 70.0f, false, [] (juce::Graphics& g, juce::Rectangle<float> a, bool on) {
                       ArtPainter::drawFootswitch (g, a, on);
                   }) });
    // pre/post: inverted strip, so its first frame is "post" (bat down) and its second "pre" (bat up)
    e.push_back ({ "ButtonPrePost.png", strip (32.0f, 48.0f, 2, [] (juce::Graphics& g, juce::Rectangle<float> a, int i) {
                       ArtPainter::drawToggle (g, a, i == 0 ? 1.0f : -1.0f, juce::Colour (0xff2a2c30));
                   }) });
    const juce::Colour iconColour (0xffe6e8ea);
    const std::pair<const char*, const char*> icons[] = {
        { "IconClose.png", "close" },   { "IconCopy.png", "copy" },     { "IconDelete.png", "delete" }, { "IconGear.png", "gear" },
        { "IconInfo.png", "info" },     { "IconNew.png", "new" },       { "IconNext.png", "next" },     { "IconPaste.png", "paste" },
        { "IconPrev.png", "prev" },     { "IconRename.png", "rename" }, { "IconResize.png", "resize" }, { "IconRevert.png", "revert" },
        { "IconSave.png", "save" },     { "IconSaveCopy.png", "savecopy" }, { "IconWarning.png", "warning" },
    };
    for (const auto& [file, glyph] : icons)
        e.push_back ({ file, iconPicture (glyph, iconColour) });
    e.push_back ({ "IconRefreshYellow.png", iconPicture ("refresh", juce::Colour (0xfff2c230)) });
    // The two speakers stand 218 to either side of the page's middle at 800. With bodies 420 wide
    // this leaves 16 between the cabinets.
    e.push_back ({ "CabMesa2001LeftBlur2.png", cabinet (582.0f, juce::Colour (0xff3a3d42), juce::Colour (0xff121315), 501) });
    e.push_back ({ "CabMesa2001RightBlur2.png", cabinet (1018.0f, juce::Colour (0xff4b3a2c), juce::Colour (0xff18120d), 502) });
    e.push_back ({ "TunerView.png", tunerView() });
    return e;
}

// Encodes the group's pictures, collects them in a zip builder and writes the archive beside its
// final place first. Returns false as soon as one step fails, which leaves an earlier archive of
// that name untouched unless the final move had begun.
bool writeArchive (const juce::File& file, const Entries& entries)
{
    juce::ZipFile::Builder builder;
    // One stamp for all entries, so the archive does not depend on when it is made. JUCE counts
    // months from 0, and the final false reads the values as UTC.
    const juce::Time stamp (2024, 0, 1, 12, 0, 0, 0, false);
    std::map<const void*, juce::MemoryBlock> encoded; // knobs of one amplifier share one strip: encode it once
    for (const auto& [name, image] : entries)
    {
        // The address of the shared pixels serves as the key. It identifies a picture because
        // entries keeps all images alive during the loop, so no address can be used again for
        // another one.
        auto& png = encoded[image.getPixelData()];
        if (png.isEmpty())
        {
            // Its scope ends before the block is used: the stream sets the block to its final size
            // when it is destroyed.
            juce::MemoryOutputStream out (png, false);
            juce::PNGImageFormat format;
            if (! format.writeImageToStream (image, out))
                return false;
        }
        // Stored without compression, level 0, because PNG data is already deflated. The builder
        // takes ownership of the stream, and the true gives each stream a copy of its own,
        // independent of the map.
        builder.addEntry (new juce::MemoryInputStream (png, true), 0, name, stamp);
    }
    // In the same folder, so the last step is a rename rather than a copy, and a failed write
    // never leaves half an archive under the real name.
    const auto temp = file.getSiblingFile (file.getFileName() + ".part");
    // An output stream would append to a leftover from an interrupted run.
    temp.deleteFile();
    {
        // The inner scope closes the file before it is moved.
        juce::FileOutputStream out (temp);
        if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return false;
    }
    return temp.moveFileTo (file);
}
} // namespace

// Loads the fonts, then lets two threads draw, check and write the groups. Returns 0 when all went
// well, 1 when a font, a picture or an archive failed, and 2 for a wrong argument count.
int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: art_generator <output folder> <Inter Regular> <Inter Bold> <Inter Italic>" << std::endl;
        return 2;
    }
    const juce::File outDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    outDir.createDirectory();
    // All three faces must be in place before the threads start, as drawing reads them without a
    // lock.
    fonts.regular = loadTypeface (argv[2]);
    fonts.bold = loadTypeface (argv[3]);
    fonts.italic = loadTypeface (argv[4]);
    // Keeps JUCE from squeezing text sideways to make it fit, so the legends keep their letter
    // shapes.
    juce::Font::setDefaultMinimumHorizontalScaleFactor (1.0f);

    // The name is both the archive's file name and the group looked up in the catalogue, so it
    // must match the catalogue's spelling, the space included.
    const std::vector<std::pair<const char*, std::function<Entries()>>> groups {
        { "Commons", commons }, { "Amp 1", amp1 }, { "Amp 2", amp2 },   { "Amp 3", amp3 },  { "Amp 4", amp4 },
        { "Amp 5", amp5 },      { "Amp 6", amp6 }, { "Reverb", reverb }, { "Delay", delay }, { "Screamer", screamer },
    };

    // One element per group, so the workers never write to the same one. It holds int because a
    // vector of bool packs its elements together, and writing neighbours from two threads would
    // then be a race.
    std::vector<int> failures (groups.size(), 0);
    std::atomic<size_t> next { 0 };
    auto worker = [&] {
        // Each increment hands out an index exactly once, so no group is drawn twice and a thread
        // that finishes early takes the next one. A thread stops when its index reaches the number
        // of groups.
        for (size_t i = next++; i < groups.size(); i = next++)
        {
            const auto& [group, draw] = groups[i];
            auto entries = draw();
            for (const auto& [name, image] : entries)
            {
                const auto* known = ResourceCatalogue::find (group, name.toRawUTF8());
                // The null test comes first because the last test reads the entry. The height must
                // divide evenly, as readers cut strips by integer division: a three-position
                // switch is 330 pixels high and gives 110 for each frame.
                if (known == nullptr || ! image.isValid() || image.getHeight() % known->frames != 0)
                {
                    std::cerr << "art_generator: bad picture " << group << "/" << name << std::endl;
                    // Carries on, so one run reports all bad pictures. The archive is still
                    // written, and the failure shows in the exit code.
                    failures[i] = 1;
                }
            }
            if (! writeArchive (outDir.getChildFile (juce::String (group) + ".rsc"), entries))
            {
                std::cerr << "art_generator: cannot write " << group << ".rsc" << std::endl;
                failures[i] = 1;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) // the machine is shared with the rest of the build
        threads.emplace_back (worker);
    // Has to finish before the failures are read, and also before groups, next and the worker
    // itself, which the threads use by reference, go out of scope.
    for (auto& t : threads)
        t.join();
    for (auto f : failures)
        if (f != 0)
            return 1;
    return 0;
}
