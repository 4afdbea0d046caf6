/*
 * Paints panel artwork with JUCE vector calls: knobs, toggles, lamps, LEDs, footswitches, buttons,
 * captions and line icons. Each control is laid out in fractions of the rectangle it is given and
 * painted back to front: soft shadow, body, metal or coloured cap, pointer or detail, then a
 * glossy highlight. The small helpers at the top supply the shared metal, glow and gloss looks,
 * and the button delegates its symbol to the icon painter. Nothing is remembered between calls,
 * but the last colour, gradient or font set on the Graphics context stays set when a function
 * returns, so callers should set their own before drawing more.
 */
#include "ArtPainter.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// For a radial gradient JUCE takes the distance between the two points as the radius, so the
// second point only has to lie radius away; its direction has no effect.
juce::ColourGradient radial (juce::Colour inner, juce::Point<float> centre, juce::Colour outer, float radius)
{
    return juce::ColourGradient (inner, centre, outer, centre.translated (radius, 0.0f), true);
}

/** A metal disc: diagonal gradient with a bright sweep, the look of turned aluminium under one light. */
void fillMetalDisc (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour base)
{
    // The axis runs corner to corner, so the light comes from the upper left. The stops fall from
    // bright to slightly dark at 0.55 and rise again at 0.7, and that second rise makes the sweep
    // across the metal.
    juce::ColourGradient grad (base.brighter (0.55f), r.getTopLeft(), base.darker (0.6f), r.getBottomRight(), false);
    grad.addColour (0.35, base.brighter (0.25f));
    grad.addColour (0.55, base.darker (0.15f));
    grad.addColour (0.7, base.brighter (0.1f));
    g.setGradientFill (grad);
    g.fillEllipse (r);
    // concentric turning rings
    const auto c = r.getCentre();
    // Ring sizes are fractions of the full disc: 0.25, 0.34 and so on up to 0.97, nine rings in
    // all. The bound of 1.0 keeps them inside the rim.
    for (float k = 0.25f; k < 1.0f; k += 0.09f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.drawEllipse (juce::Rectangle<float> (r.getWidth() * k, r.getHeight() * k).withCentre (c), 0.8f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // The half-pixel inset keeps the one-pixel rim stroke, which is centred on its path, within
    // the rectangle.
    g.drawEllipse (r.reduced (0.5f), 1.0f);
}

// Lays a soft white highlight over a finished shape. It has to be called after the shape is
// filled, because later fills would cover it. The alpha argument is the strength at the centre of
// the highlight.
void specular (juce::Graphics& g, juce::Rectangle<float> r, float alpha)
{
    // The highlight is a flat ellipse 55% as wide and 35% as high as the target, moved left of
    // centre and towards the top. On a 100 by 100 target it is 55 by 35, centred at (38, 27).
    const auto hl = juce::Rectangle<float> (r.getWidth() * 0.55f, r.getHeight() * 0.35f)
                        .withCentre ({ r.getCentreX() - r.getWidth() * 0.12f, r.getY() + r.getHeight() * 0.27f });
    // The gradient radius is half the ellipse width, so the white reaches zero alpha just at the
    // left and right ends.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (alpha), hl.getCentre(),
                                            juce::Colours::white.withAlpha (0.0f), hl.getCentre().translated (hl.getWidth() * 0.5f, 0),
                                            true));
    g.fillEllipse (hl);
}
} // namespace

// Maps a value from 0 to 1 onto a 270 degree sweep in radians, measured clockwise from twelve
// o'clock: 0 gives -135 degrees, 0.5 gives 0 (straight up) and 1 gives +135. Input outside the
// range is clamped, so the pointer stops at either end.
float ArtPainter::knobAngle (float value)
{
    return -0.75f * pi + 1.5f * pi * juce::jlimit (0.0f, 1.0f, value);
}

// Fakes a blur by stacking six faint, progressively smaller copies of the path. The middle is
// covered by all six and turns darkest, while the outer edge is covered by one alone. Call it
// before painting the object itself, since the copies also cover the area under it.
void ArtPainter::drawShadow (juce::Graphics& g, const juce::Path& path, float radius, float alpha, juce::Point<float> offset)
{
    const int steps = 6;
    for (int i = steps; i >= 1; --i)
    {
        // The growth runs from the full radius down to a sixth of it. With a radius of 6 the
        // copies extend 6, 5, 4, 3, 2 and 1 pixels beyond the bounds.
        const float grow = radius * static_cast<float> (i) / steps;
        // Each pass starts from a fresh copy, so the scaling does not compound and the caller's
        // path stays unchanged.
        juce::Path p (path);
        const auto b = p.getBounds();
        // The scale factors below divide by width and height, so a path with no area draws no
        // shadow at all.
        if (b.isEmpty())
            return;
        // Scaling about the centre of the bounds adds the growth on every side: a path 100 wide
        // with a growth of 6 is scaled by 112/100. The offset is applied after the scaling, so it
        // shifts all copies by the same amount.
        p.applyTransform (juce::AffineTransform::scale ((b.getWidth() + 2 * grow) / b.getWidth(),
                                                        (b.getHeight() + 2 * grow) / b.getHeight(), b.getCentreX(),
                                                        b.getCentreY())
                              .translated (offset.x, offset.y));
        // The requested alpha is shared among the layers. An alpha of 0.6 puts 0.1 in each, which
        // builds up to about 0.47 where all six overlap, so the result is somewhat lighter than
        // the argument.
        g.setColour (juce::Colours::black.withAlpha (alpha / steps));
        g.fillPath (p);
    }
}

// Draws the knob pointing straight up and turns its moving parts by the angle from knobAngle.
// Gradients and the gloss are set in unrotated coordinates, so the light stays still while the
// knob turns.
void ArtPainter::drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float value, const KnobStyle& style)
{
    const float angle = knobAngle (value);
    const auto c = area.getCentre();
    // The shorter side sets the scale, so the knob stays round and centred in an area that is not
    // square.
    const float size = juce::jmin (area.getWidth(), area.getHeight());
    const auto rotate = juce::AffineTransform::rotation (angle, c.x, c.y);

    // Makes a centred square whose side is a fraction of the knob size. The argument is a
    // diameter, whereas the line and path offsets further down are distances from the centre: disc
    // (0.8f) has its edge at 0.4 of the size.
    auto disc = [&] (float fraction) { return juce::Rectangle<float> (size * fraction, size * fraction).withCentre (c); };

    juce::Path outline;
    // The shadow comes from a circle as wide as the knob's base, 0.9 for the skirted kind and 0.8
    // for the others. The chicken head uses that circle too, not its own outline.
    outline.addEllipse (disc (style.kind == KnobKind::skirted ? 0.9f : 0.8f));
    drawShadow (g, outline, size * 0.06f, 0.55f, { size * 0.02f, size * 0.05f });

    switch (style.kind)
    {
        case KnobKind::skirted:
        {
            // skirt with printed scale, turning with the knob
            const auto sk = disc (0.9f);
            g.setGradientFill (juce::ColourGradient (style.skirt.brighter (0.4f), sk.getTopLeft(), style.skirt.darker (0.5f),
                                                     sk.getBottomRight(), false));
            g.fillEllipse (sk);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.drawEllipse (sk.reduced (0.5f), 1.0f);
            for (int n = 0; n <= 10; ++n)
            {
                const float a = -0.75f * pi + 1.5f * pi * static_cast<float> (n) / 10.0f;
                // Two turns are chained: first to the number's own place on the 270 degree scale,
                // then by the knob angle, so the whole scale moves with the skirt.
                const auto t = juce::AffineTransform::rotation (a, c.x, c.y).followedBy (rotate);
                juce::Point<float> p (c.x, c.y - size * 0.39f);
                // Only the anchor point is transformed. The text is drawn in an upright box around
                // it, so the digits travel round the skirt without tilting. At 0.39 of the size
                // they sit between the body edge at 0.3 and the skirt edge at 0.45.
                p.applyTransform (t);
                g.setColour (style.pointer.withAlpha (0.9f));
                g.setFont (juce::Font (size * 0.085f, juce::Font::bold));
                g.drawText (juce::String (n == 0 ? 0 : n), juce::Rectangle<float> (size * 0.14f, size * 0.1f).withCentre (p),
                            juce::Justification::centred);
            }
            const auto body = disc (0.6f);
            g.setGradientFill (juce::ColourGradient (style.body.brighter (0.5f), body.getTopLeft(), style.body.darker (0.6f),
                                                     body.getBottomRight(), false));
            g.fillEllipse (body);
            fillMetalDisc (g, disc (0.4f), style.cap);
            juce::Path line;
            // The pointer runs from 0.44 to 0.2 of the size from the centre, so it crosses the
            // skirt and body and stops at the edge of the metal cap.
            line.addRoundedRectangle (c.x - size * 0.018f, c.y - size * 0.44f, size * 0.036f, size * 0.24f, size * 0.018f);
            g.setColour (style.pointer);
            g.fillPath (line, rotate);
            break;
        }
        case KnobKind::chickenHead:
        {
            juce::Path head;
            // The outline starts at the tip, goes down the right side, round the blunt tail and
            // back up the left side. Left and right control points mirror each other, so a change
            // to one side needs the same change on the other.
            head.startNewSubPath (c.x, c.y - size * 0.45f);
            head.quadraticTo (c.x + size * 0.1f, c.y - size * 0.2f, c.x + size * 0.2f, c.y + size * 0.05f);
            head.quadraticTo (c.x + size * 0.25f, c.y + size * 0.3f, c.x, c.y + size * 0.3f);
            head.quadraticTo (c.x - size * 0.25f, c.y + size * 0.3f, c.x - size * 0.2f, c.y + size * 0.05f);
            head.quadraticTo (c.x - size * 0.1f, c.y - size * 0.2f, c.x, c.y - size * 0.45f);
            head.closeSubPath();
            // The rotation goes into the path before its bounds are taken. The gradient then spans
            // the head as it appears on screen and keeps its bright end at the upper left for
            // every value.
            head.applyTransform (rotate);
            const auto hb = head.getBounds();
            g.setGradientFill (juce::ColourGradient (style.body.brighter (0.6f), hb.getTopLeft(), style.body.darker (0.55f),
                                                     hb.getBottomRight(), false));
            g.fillPath (head);
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.strokePath (head, juce::PathStrokeType (1.2f));
            fillMetalDisc (g, disc (0.26f), style.cap);
            juce::Path line;
            line.addRoundedRectangle (c.x - size * 0.014f, c.y - size * 0.42f, size * 0.028f, size * 0.28f, size * 0.014f);
            g.setColour (style.pointer);
            g.fillPath (line, rotate);
            specular (g, disc (0.5f), 0.25f);
            // Returning here skips the wider highlight after the switch; this shape has already
            // had its own smaller one.
            return;
        }
        // These four kinds share the ridged body and the pointer. They differ in the cap on top,
        // the ridge count and, for the hardware kind, the value ring.
        case KnobKind::capped:
        case KnobKind::bigSilver:
        case KnobKind::pedal:
        case KnobKind::hardware:
        {
            const auto body = disc (0.8f);
            g.setGradientFill (juce::ColourGradient (style.body.brighter (0.45f), body.getTopLeft(), style.body.darker (0.7f),
                                                     body.getBottomRight(), false));
            g.fillEllipse (body);
            // knurled grip: ridges turning with the knob, lit on the upper left
            const int ridges = style.kind == KnobKind::pedal ? 36 : 48;
            for (int i = 0; i < ridges; ++i)
            {
                // The knob angle is part of each ridge's angle, so the ridges turn with the value.
                // Brightness is worked out from that final angle, so the shading stays fixed on
                // screen. With 48 ridges the spacing is 7.5 degrees, with 36 it is 10.
                const float a = angle + 2.0f * pi * static_cast<float> (i) / static_cast<float> (ridges);
                const float lit = 0.5f + 0.5f * std::cos (a + 0.75f * pi); // brightest facing the light
                juce::Path ridge;
                ridge.startNewSubPath (c.x, c.y - size * 0.4f);
                ridge.lineTo (c.x, c.y - size * 0.33f);
                // The lit factor lies between 0 and 1, so a ridge's alpha runs from 0.04 to 0.20
                // and no ridge vanishes completely.
                g.setColour (juce::Colours::white.withAlpha (0.04f + 0.16f * lit));
                g.strokePath (ridge, juce::PathStrokeType (size * 0.012f), juce::AffineTransform::rotation (a, c.x, c.y));
                juce::Path groove;
                groove.startNewSubPath (c.x, c.y - size * 0.4f);
                groove.lineTo (c.x, c.y - size * 0.33f);
                g.setColour (juce::Colours::black.withAlpha (0.35f));
                g.strokePath (groove, juce::PathStrokeType (size * 0.008f),
                              juce::AffineTransform::rotation (a + pi / static_cast<float> (ridges), c.x, c.y));
            }
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.drawEllipse (body.reduced (0.5f), 1.0f);

            if (style.kind == KnobKind::bigSilver)
            {
                // The discs are stacked from large to small and each must be painted after the one
                // it sits on. The largest has a radius of 0.32, just inside the ridges, which end
                // at 0.33, so it leaves them visible.
                fillMetalDisc (g, disc (0.64f), style.cap.darker (0.2f));
                g.setGradientFill (juce::ColourGradient (style.body.brighter (0.35f), disc (0.52f).getTopLeft(),
                                                         style.body.darker (0.5f), disc (0.52f).getBottomRight(), false));
                g.fillEllipse (disc (0.52f));
                fillMetalDisc (g, disc (0.3f), style.cap);
            }
            else if (style.kind == KnobKind::capped)
            {
                fillMetalDisc (g, disc (0.56f), style.cap);
            }
            else
            {
                const auto top = disc (0.62f);
                g.setGradientFill (juce::ColourGradient (style.body.brighter (0.3f), top.getTopLeft(), style.body.darker (0.4f),
                                                         top.getBottomRight(), false));
                g.fillEllipse (top);
            }

            juce::Path line;
            // The pointer starts 0.39 from the centre. A length of 0.2 ends it at 0.19, clear of
            // the big silver knob's inner cap with its radius of 0.15; the other kinds let it run
            // in to 0.13.
            const float len = style.kind == KnobKind::bigSilver ? 0.2f : 0.26f;
            line.addRoundedRectangle (c.x - size * 0.02f, c.y - size * 0.39f, size * 0.04f, size * len, size * 0.02f);
            g.setColour (style.pointer);
            g.fillPath (line, rotate);
            if (style.kind == KnobKind::hardware)
            {
                // value arc around the cap
                juce::Path arc;
                // JUCE arcs count angles clockwise from twelve o'clock, as knobAngle does, so the
                // same angle serves both arc and pointer. At a value of 0.5 the arc runs from -135
                // degrees to the top.
                arc.addCentredArc (c.x, c.y, size * 0.455f, size * 0.455f, 0.0f, -0.75f * pi, angle, true);
                g.setColour (juce::Colours::black.withAlpha (0.5f));
                juce::Path track;
                track.addCentredArc (c.x, c.y, size * 0.455f, size * 0.455f, 0.0f, -0.75f * pi, 0.75f * pi, true);
                // The dark full-length track is stroked first and the coloured value arc over it,
                // so the unfilled part still shows. Radius 0.455 plus half the 0.04 stroke reaches
                // 0.475, which stays inside the square.
                g.strokePath (track, juce::PathStrokeType (size * 0.04f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                g.setColour (style.pointer);
                g.strokePath (arc, juce::PathStrokeType (size * 0.04f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            break;
        }
    }
    // The skirted kind and the four ridged kinds arrive here. The highlight goes on last so that
    // it lies over cap and pointer alike.
    specular (g, disc (0.8f), style.kind == KnobKind::pedal ? 0.18f : 0.28f);
}

// Draws a switch lever at any point of its travel. Position is a signed fraction: 0 points at the
// viewer, positive values lean the lever down the screen and negative ones up. It is not clamped
// here. The fittings scale with the width, the lever's throw with the height.
void ArtPainter::drawToggle (juce::Graphics& g, juce::Rectangle<float> area, float position, juce::Colour plate)
{
    const auto c = area.getCentre();
    const float w = area.getWidth();
    // mounting plate
    const auto plateRect = juce::Rectangle<float> (w * 0.78f, w * 0.78f).withCentre (c);
    juce::Path plPath;
    plPath.addRoundedRectangle (plateRect, w * 0.1f);
    drawShadow (g, plPath, w * 0.04f, 0.4f, { 0.0f, w * 0.03f });
    g.setGradientFill (juce::ColourGradient (plate.brighter (0.4f), plateRect.getTopLeft(), plate.darker (0.4f),
                                             plateRect.getBottomRight(), false));
    g.fillPath (plPath);
    // hex nut
    juce::Path nut;
    // A 30 degree start angle turns the hexagon so that it has flat edges at top and bottom and
    // corners at left and right.
    nut.addPolygon (c, 6, w * 0.3f, pi / 6.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8e8ea), nut.getBounds().getTopLeft(), juce::Colour (0xff55575c),
                                             nut.getBounds().getBottomRight(), false));
    g.fillPath (nut);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (nut, juce::PathStrokeType (1.0f));
    fillMetalDisc (g, juce::Rectangle<float> (w * 0.32f, w * 0.32f).withCentre (c), juce::Colour (0xffb8bbc0));

    // the bat: a tapered cylinder from the bushing to a ball end
    const float reach = area.getHeight() * 0.42f * position;
    const float tipY = c.y + reach;
    const float len = std::abs (reach);
    // Within a pixel of the centre the lever is seen end on, so the shaft is left out and only the
    // ball is drawn.
    if (len > 1.0f)
    {
        juce::Path bat;
        const float baseHalf = w * 0.09f, tipHalf = w * 0.055f;
        bat.startNewSubPath (c.x - baseHalf, c.y);
        bat.lineTo (c.x - tipHalf, tipY);
        bat.lineTo (c.x + tipHalf, tipY);
        bat.lineTo (c.x + baseHalf, c.y);
        bat.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6a6d72), { c.x - baseHalf, c.y }, juce::Colour (0xff3a3c40),
                                                 { c.x + baseHalf, c.y }, false));
        g.fillPath (bat);
        juce::ColourGradient shine (juce::Colour (0xff8c9096), { c.x - baseHalf, c.y }, juce::Colour (0xff2c2e31),
                                    { c.x + baseHalf, c.y }, false);
        // A bright stop left of the middle, with the gradient running straight across the shaft,
        // makes the flat shape look like a round rod.
        shine.addColour (0.35, juce::Colour (0xfff4f5f7));
        g.setGradientFill (shine);
        g.fillPath (bat);
    }
    // The ball is painted after the shaft so that it hides the shaft's blunt end, and its shadow
    // falls on whatever lies beneath.
    const auto ball = juce::Rectangle<float> (w * 0.2f, w * 0.2f).withCentre ({ c.x, tipY });
    juce::Path ballPath;
    ballPath.addEllipse (ball);
    drawShadow (g, ballPath, w * 0.03f, 0.35f, { 0.0f, w * 0.03f });
    g.setGradientFill (radial (juce::Colours::white, ball.getCentre().translated (-w * 0.03f, -w * 0.03f),
                               juce::Colour (0xff5a5d62), w * 0.12f));
    g.fillEllipse (ball);
}

// Draws a faceted lamp whose brightness follows glow continuously. The halo goes down first, so
// the metal bezel covers its middle and only the outer part shows around the rim.
void ArtPainter::drawJewel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float glow)
{
    const auto c = area.getCentre();
    const float s = juce::jmin (area.getWidth(), area.getHeight());
    if (glow > 0.0f)
    {
        g.setGradientFill (radial (colour.withAlpha (0.55f * glow), c, colour.withAlpha (0.0f), s * 0.5f));
        g.fillEllipse (juce::Rectangle<float> (s, s).withCentre (c));
    }
    const auto bezel = juce::Rectangle<float> (s * 0.72f, s * 0.72f).withCentre (c);
    fillMetalDisc (g, bezel, juce::Colour (0xffc0c3c8));
    const auto jewel = juce::Rectangle<float> (s * 0.5f, s * 0.5f).withCentre (c);
    // Glow moves both ends of the jewel's gradient. At 0 the centre is the plain colour and the
    // rim uses a darkening of 2.2; at 1 the centre is 55% white and the rim darkening drops to
    // 0.6.
    const auto lit = colour.interpolatedWith (juce::Colours::white, 0.55f * glow);
    const auto dark = colour.darker (2.2f - 1.6f * glow);
    g.setGradientFill (radial (lit, c, dark, s * 0.25f));
    g.fillEllipse (jewel);
    // facets
    for (int i = 0; i < 8; ++i)
    {
        juce::Path facet;
        const float a = 2.0f * pi * static_cast<float> (i) / 8.0f;
        facet.startNewSubPath (c);
        // Sine for x and minus cosine for y measure the angle clockwise from the top, so the first
        // line points straight up and the rest follow at 45 degree steps. Each ends at 0.25 of the
        // size, the edge of the jewel.
        facet.lineTo (c.x + std::sin (a) * s * 0.25f, c.y - std::cos (a) * s * 0.25f);
        // Alternate lines get alpha 0.12 and 0.22, which makes neighbouring facets look cut at
        // different angles.
        g.setColour (juce::Colours::white.withAlpha (0.12f + 0.1f * (i % 2)));
        g.strokePath (facet, juce::PathStrokeType (1.0f));
    }
    specular (g, jewel, 0.55f);
}

// Unlike the jewel this lamp is either on or off. The halo appears only when lit, and the black
// socket is painted over it, leaving a ring of light outside the socket.
void ArtPainter::drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit)
{
    const auto c = area.getCentre();
    const float s = juce::jmin (area.getWidth(), area.getHeight());
    if (lit)
    {
        g.setGradientFill (radial (colour.withAlpha (0.7f), c, colour.withAlpha (0.0f), s * 0.5f));
        g.fillEllipse (juce::Rectangle<float> (s, s).withCentre (c));
    }
    g.setColour (juce::Colour (0xff101010));
    g.fillEllipse (juce::Rectangle<float> (s * 0.56f, s * 0.56f).withCentre (c));
    const auto dome = juce::Rectangle<float> (s * 0.42f, s * 0.42f).withCentre (c);
    // When lit, the dome runs from a whitened centre to the full colour; when unlit, both ends are
    // darkened versions of the same colour, so the hue can still be made out. The radius of 0.21
    // matches the dome's edge.
    g.setGradientFill (radial (lit ? colour.interpolatedWith (juce::Colours::white, 0.6f) : colour.darker (1.6f), c,
                               lit ? colour : colour.darker (3.0f), s * 0.21f));
    g.fillEllipse (dome);
    specular (g, dome, 0.5f);
}

// The nut and metal collar look the same in both states. The pressed state is shown by the cap
// alone, through its size, height, tone, shadow and gloss.
void ArtPainter::drawFootswitch (juce::Graphics& g, juce::Rectangle<float> area, bool pressed)
{
    const auto c = area.getCentre();
    const float s = juce::jmin (area.getWidth(), area.getHeight());
    juce::Path nut;
    nut.addPolygon (c, 6, s * 0.46f, pi / 6.0f);
    drawShadow (g, nut, s * 0.03f, 0.5f, { 0.0f, s * 0.03f });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffdcdde0), nut.getBounds().getTopLeft(), juce::Colour (0xff505256),
                                             nut.getBounds().getBottomRight(), false));
    g.fillPath (nut);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (nut, juce::PathStrokeType (1.2f));
    fillMetalDisc (g, juce::Rectangle<float> (s * 0.7f, s * 0.7f).withCentre (c), juce::Colour (0xff9fa3a9));
    // the plunger cap: lower and smaller when pressed
    const float capSize = pressed ? 0.46f : 0.54f;
    // With a size of 100 the released cap is 54 wide and sits 1.5 above the centre; pressed, it is
    // 46 wide and 2 below.
    const auto cap = juce::Rectangle<float> (s * capSize, s * capSize).withCentre (c.translated (0.0f, pressed ? s * 0.02f : -s * 0.015f));
    juce::Path capPath;
    capPath.addEllipse (cap);
    // A pressed cap gets no shadow, which makes it look level with the collar.
    if (! pressed)
        drawShadow (g, capPath, s * 0.03f, 0.5f, { 0.0f, s * 0.03f });
    const auto base = pressed ? juce::Colour (0xff8d9096) : juce::Colour (0xffd5d8dc);
    g.setGradientFill (radial (base.brighter (0.6f), cap.getCentre().translated (-s * 0.06f, -s * 0.08f), base.darker (0.7f),
                               s * capSize * 0.6f));
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawEllipse (cap, 1.0f);
    specular (g, cap, pressed ? 0.2f : 0.6f);
}

void ArtPainter::drawModuleButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& glyph, bool on,
                                   juce::Colour accent)
{
    // The inset leaves room for the shadow and border around the button. It is 6% of the height on
    // all four sides, so the margin stays even on a wide button.
    const auto r = area.reduced (area.getHeight() * 0.06f);
    juce::Path body;
    body.addRoundedRectangle (r, r.getHeight() * 0.18f);
    drawShadow (g, body, r.getHeight() * 0.05f, 0.6f, { 0.0f, r.getHeight() * 0.04f });
    const auto top = on ? juce::Colour (0xff2c3238) : juce::Colour (0xff2a2a2c);
    g.setGradientFill (juce::ColourGradient (top.brighter (0.25f), r.getTopLeft(), top.darker (0.5f), r.getBottomLeft(), false));
    g.fillPath (body);
    g.setColour (on ? accent : juce::Colour (0xff4a4d52));
    g.strokePath (body, juce::PathStrokeType (on ? 2.5f : 1.5f));
    if (on)
    {
        // lit strip under the glyph
        const auto strip = juce::Rectangle<float> (r.getWidth() * 0.5f, r.getHeight() * 0.06f)
                               .withCentre ({ r.getCentreX(), r.getBottom() - r.getHeight() * 0.14f });
        g.setGradientFill (radial (accent.brighter (0.4f), strip.getCentre(), accent.withAlpha (0.0f), strip.getWidth() * 0.6f));
        // The painted bar is the strip widened by a tenth on each side, 1.2 times its width, and
        // three times as high. The gradient radius of 0.6 strip widths is half of that, so the
        // glow fades out right at the ends.
        g.fillRoundedRectangle (strip.expanded (strip.getWidth() * 0.1f, strip.getHeight()), strip.getHeight());
    }
    // The symbol box is raised by 5% of the height, so its lower edge is at 0.75 of the button
    // while the glow begins at 0.77. Enlarging either one makes them overlap.
    const auto glyphArea = juce::Rectangle<float> (r.getHeight() * 0.6f, r.getHeight() * 0.6f)
                               .withCentre ({ r.getCentreX(), r.getCentreY() - r.getHeight() * 0.05f });
    // The glyph string is an icon name, not text to print. A name that drawIcon does not match
    // leaves the button without a symbol.
    drawIcon (g, glyphArea, glyph, on ? accent.brighter (0.3f) : juce::Colour (0xff9a9ea4));
}

void ArtPainter::drawLegend (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, const juce::Font& font,
                             juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (font);
    // One font height of extra width gives the text some slack beyond its measured length. The
    // last argument of drawText turns ellipsis shortening off.
    const float w = font.getStringWidthFloat (text) + font.getHeight();
    g.drawText (text, juce::Rectangle<float> (w, font.getHeight() * 1.4f).withCentre (centre), juce::Justification::centred, false);
}

// Builds an icon on a unit grid inside a centred square. Simple icons collect their lines in p and
// fall through to the shared stroke at the end; icons that need fills, other colours or rotation
// paint themselves and return. Names are matched exactly, and an unknown one leaves p empty, so
// nothing is drawn.
void ArtPainter::drawIcon (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name, juce::Colour colour)
{
    const float s = juce::jmin (area.getWidth(), area.getHeight());
    const auto r = juce::Rectangle<float> (s, s).withCentre (area.getCentre());
    const float sw = s * 0.085f;
    const juce::PathStrokeType stroke (sw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // Turns grid coordinates into pixels: (0, 0) is the square's top left corner and (1, 1) its
    // bottom right, with y growing downwards.
    auto P = [&] (float fx, float fy) { return juce::Point<float> (r.getX() + fx * s, r.getY() + fy * s); };
    // Appends the points as a new subpath, so several separate strokes can share one path. With
    // close set, the last point is joined back to the first.
    auto line = [&] (juce::Path& p, std::initializer_list<juce::Point<float>> pts, bool close = false) {
        bool first = true;
        for (auto pt : pts)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        if (close)
            p.closeSubPath();
    };
    auto sheet = [&] (juce::Path& p, float x, float y, float w, float h) {
        p.addRoundedRectangle (r.getX() + x * s, r.getY() + y * s, w * s, h * s, s * 0.06f);
    };

    juce::Path p;
    bool fill = false;
    g.setColour (colour);

    if (name == "close")
    {
        line (p, { P (0.25f, 0.25f), P (0.75f, 0.75f) });
        line (p, { P (0.75f, 0.25f), P (0.25f, 0.75f) });
    }
    else if (name == "copy")
    {
        // Both sheets are only outlined, so the rear one shows through the front one where they
        // overlap.
        sheet (p, 0.18f, 0.14f, 0.46f, 0.56f);
        sheet (p, 0.36f, 0.3f, 0.46f, 0.56f);
    }
    else if (name == "paste")
    {
        sheet (p, 0.2f, 0.18f, 0.6f, 0.7f);
        p.addRoundedRectangle (r.getX() + 0.36f * s, r.getY() + 0.1f * s, 0.28f * s, 0.14f * s, s * 0.04f);
        line (p, { P (0.34f, 0.48f), P (0.66f, 0.48f) });
        line (p, { P (0.34f, 0.64f), P (0.58f, 0.64f) });
    }
    else if (name == "delete")
    {
        line (p, { P (0.2f, 0.26f), P (0.8f, 0.26f) });
        line (p, { P (0.4f, 0.26f), P (0.42f, 0.14f), P (0.58f, 0.14f), P (0.6f, 0.26f) });
        line (p, { P (0.27f, 0.26f), P (0.32f, 0.86f), P (0.68f, 0.86f), P (0.73f, 0.26f) });
        line (p, { P (0.43f, 0.4f), P (0.44f, 0.74f) });
        line (p, { P (0.57f, 0.4f), P (0.56f, 0.74f) });
    }
    else if (name == "gear")
    {
        const auto c = r.getCentre();
        juce::Path teeth;
        for (int i = 0; i < 8; ++i)
            teeth.addRoundedRectangle (c.x - s * 0.07f, c.y - s * 0.42f, s * 0.14f, s * 0.2f, s * 0.03f);
        for (int i = 0; i < 8; ++i)
        {
            juce::Path t;
            t.addRoundedRectangle (c.x - s * 0.075f, c.y - s * 0.43f, s * 0.15f, s * 0.2f, s * 0.03f);
            // One tooth is drawn at the top and repeated at 45 degree steps. It reaches from 0.43
            // in to 0.23 of the size, under the ring's outer radius of 0.31, so no gap opens
            // between them.
            g.fillPath (t, juce::AffineTransform::rotation (static_cast<float> (i) * pi / 4.0f, c.x, c.y));
        }
        juce::Path ring;
        ring.addEllipse (juce::Rectangle<float> (s * 0.62f, s * 0.62f).withCentre (c));
        ring.addEllipse (juce::Rectangle<float> (s * 0.26f, s * 0.26f).withCentre (c));
        // Even-odd filling turns the inner ellipse into a hole. With non-zero winding, two
        // ellipses drawn in the same direction would fill solid.
        ring.setUsingNonZeroWinding (false);
        g.fillPath (ring);
        return;
    }
    else if (name == "info")
    {
        p.addEllipse (r.reduced (s * 0.12f));
        line (p, { P (0.5f, 0.46f), P (0.5f, 0.7f) });
        // The dot has to be filled, so it is painted at once, while circle and stem wait in p for
        // the shared stroke.
        g.fillEllipse (juce::Rectangle<float> (sw * 1.3f, sw * 1.3f).withCentre (P (0.5f, 0.32f)));
    }
    else if (name == "new")
    {
        line (p, { P (0.24f, 0.12f), P (0.58f, 0.12f), P (0.76f, 0.3f), P (0.76f, 0.88f), P (0.24f, 0.88f) }, true);
        line (p, { P (0.5f, 0.42f), P (0.5f, 0.72f) });
        line (p, { P (0.35f, 0.57f), P (0.65f, 0.57f) });
    }
    else if (name == "next")
        line (p, { P (0.38f, 0.2f), P (0.66f, 0.5f), P (0.38f, 0.8f) });
    else if (name == "prev")
        line (p, { P (0.62f, 0.2f), P (0.34f, 0.5f), P (0.62f, 0.8f) });
    else if (name == "refresh" || name == "revert")
    {
        const auto c = r.getCentre();
        const bool ccw = name == "revert";
        // Negating both angles mirrors the arc. One icon sweeps clockwise from 54 to 315 degrees,
        // the other covers the same span anticlockwise.
        p.addCentredArc (c.x, c.y, s * 0.3f, s * 0.3f, 0.0f, ccw ? -0.3f * pi : 0.3f * pi, ccw ? -1.75f * pi : 1.75f * pi, true);
        g.strokePath (p, stroke);
        juce::Path head;
        const auto tip = ccw ? P (0.36f, 0.14f) : P (0.64f, 0.14f);
        head.addTriangle (tip.translated (ccw ? -s * 0.14f : s * 0.14f, s * 0.0f), tip.translated (0, -s * 0.1f),
                          tip.translated (0, s * 0.12f));
        g.fillPath (head);
        return;
    }
    else if (name == "rename")
    {
        juce::Path pencil;
        pencil.addRoundedRectangle (r.getCentreX() - s * 0.08f, r.getY() + s * 0.1f, s * 0.16f, s * 0.56f, s * 0.03f);
        line (pencil, { P (0.42f, 0.66f), P (0.5f, 0.84f), P (0.58f, 0.66f) });
        // The pencil is built upright and tilted 45 degrees only as it is stroked. The baseline
        // goes into p instead, so it stays level.
        g.strokePath (pencil, stroke, juce::AffineTransform::rotation (pi / 4.0f, r.getCentreX(), r.getCentreY()));
        line (p, { P (0.2f, 0.88f), P (0.8f, 0.88f) });
    }
    else if (name == "resize")
    {
        line (p, { P (0.22f, 0.78f), P (0.78f, 0.22f) });
        line (p, { P (0.5f, 0.22f), P (0.78f, 0.22f), P (0.78f, 0.5f) });
        line (p, { P (0.22f, 0.5f), P (0.22f, 0.78f), P (0.5f, 0.78f) });
    }
    else if (name == "save" || name == "savecopy")
    {
        line (p, { P (0.16f, 0.16f), P (0.7f, 0.16f), P (0.84f, 0.3f), P (0.84f, 0.84f), P (0.16f, 0.84f) }, true);
        p.addRectangle (r.getX() + 0.3f * s, r.getY() + 0.16f * s, 0.34f * s, 0.2f * s);
        p.addRoundedRectangle (r.getX() + 0.3f * s, r.getY() + 0.54f * s, 0.4f * s, 0.3f * s, s * 0.02f);
        if (name == "savecopy")
        {
            // Scaling about the top left corner shrinks the disk to 82% and frees the lower right,
            // where the filled badge with its dark plus sign goes.
            g.strokePath (p, stroke, juce::AffineTransform::scale (0.82f, 0.82f, r.getX(), r.getY()));
            p.clear();
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (s * 0.42f, s * 0.42f).withCentre (P (0.76f, 0.76f)));
            g.setColour (juce::Colours::black.withAlpha (0.85f));
            juce::Path plus;
            line (plus, { P (0.76f, 0.63f), P (0.76f, 0.89f) });
            line (plus, { P (0.63f, 0.76f), P (0.89f, 0.76f) });
            g.strokePath (plus, juce::PathStrokeType (sw * 0.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            return;
        }
    }
    else if (name == "warning")
    {
        juce::Path tri;
        tri.addTriangle (P (0.5f, 0.08f), P (0.94f, 0.88f), P (0.06f, 0.88f));
        tri = tri.createPathWithRoundedCorners (s * 0.08f);
        // This icon uses fixed amber and near-black and ignores the colour argument. The triangle
        // must be filled before the mark, or it would cover it.
        g.setColour (juce::Colour (0xfff2b320));
        g.fillPath (tri);
        g.setColour (juce::Colour (0xff1a1a1a));
        juce::Path mark;
        line (mark, { P (0.5f, 0.36f), P (0.5f, 0.6f) });
        g.strokePath (mark, juce::PathStrokeType (s * 0.09f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.fillEllipse (juce::Rectangle<float> (s * 0.1f, s * 0.1f).withCentre (P (0.5f, 0.74f)));
        return;
    }
    else if (name == "lockClosed" || name == "lockOpen")
    {
        p.addRoundedRectangle (r.getX() + 0.22f * s, r.getY() + 0.44f * s, 0.56f * s, 0.42f * s, s * 0.06f);
        g.fillPath (p);
        // The body is already filled, so the path is emptied before the shackle goes in; otherwise
        // the final stroke would outline the body as well.
        p.clear();
        if (name == "lockClosed")
            p.addCentredArc (r.getCentreX(), r.getY() + 0.38f * s, s * 0.18f, s * 0.2f, 0.0f, -0.5f * pi, 0.5f * pi, true);
        else
            p.addCentredArc (r.getCentreX() + s * 0.22f, r.getY() + 0.3f * s, s * 0.18f, s * 0.2f, 0.0f, -0.5f * pi, 0.35f * pi, true);
        line (p, { P (0.32f, 0.38f), P (0.32f, 0.46f) });
        if (name == "lockClosed")
            line (p, { P (0.68f, 0.38f), P (0.68f, 0.46f) });
    }
    else if (name == "linkOn" || name == "linkOff")
    {
        const bool on = name == "linkOn";
        juce::Path a, b;
        a.addRoundedRectangle (r.getX() + 0.08f * s, r.getY() + 0.36f * s, 0.46f * s, 0.28f * s, 0.14f * s);
        // Joined, the second link starts at 0.46 and overlaps the first, which ends at 0.54, by
        // 0.08. Separated, it starts at 0.54, so the two outlines only meet. Both are then tilted
        // by the same 45 degrees.
        b.addRoundedRectangle (r.getX() + (on ? 0.46f : 0.54f) * s, r.getY() + 0.36f * s, 0.46f * s, 0.28f * s, 0.14f * s);
        const auto tilt = juce::AffineTransform::rotation (-pi / 4.0f, r.getCentreX(), r.getCentreY());
        g.strokePath (a, stroke, tilt);
        g.strokePath (b, stroke, tilt);
        if (! on)
        {
            juce::Path gap;
            line (gap, { P (0.5f, 0.12f), P (0.5f, 0.24f) });
            line (gap, { P (0.5f, 0.76f), P (0.5f, 0.88f) });
            g.strokePath (gap, stroke);
        }
        return;
    }
    else if (name == "phase")
    {
        p.addEllipse (r.reduced (s * 0.22f));
        line (p, { P (0.24f, 0.84f), P (0.76f, 0.16f) });
    }
    else if (name == "power")
    {
        // The arc runs from 36 to 324 degrees, which leaves a 72 degree opening centred at the top
        // for the vertical bar.
        p.addCentredArc (r.getCentreX(), r.getCentreY() + s * 0.04f, s * 0.3f, s * 0.3f, 0.0f, 0.2f * pi, 1.8f * pi, true);
        line (p, { P (0.5f, 0.12f), P (0.5f, 0.48f) });
    }
    else if (name == "speaker" || name == "speakerMuted")
    {
        juce::Path cone;
        line (cone, { P (0.12f, 0.38f), P (0.28f, 0.38f), P (0.5f, 0.18f), P (0.5f, 0.82f), P (0.28f, 0.62f), P (0.12f, 0.62f) }, true);
        g.fillPath (cone);
        if (name == "speakerMuted")
        {
            // The colour changes only after the cone is filled, so the cone keeps the requested
            // colour and the shared stroke draws just the cross in red.
            g.setColour (juce::Colour (0xffe0483e));
            line (p, { P (0.62f, 0.36f), P (0.88f, 0.64f) });
            line (p, { P (0.88f, 0.36f), P (0.62f, 0.64f) });
        }
        else
        {
            // Ninety degrees is three o'clock, so arcs from about 36 to 144 degrees bulge to the
            // right, away from the cone.
            p.addCentredArc (r.getX() + 0.5f * s, r.getCentreY(), s * 0.16f, s * 0.16f, 0.0f, 0.2f * pi, 0.8f * pi, true);
            p.addCentredArc (r.getX() + 0.5f * s, r.getCentreY(), s * 0.3f, s * 0.3f, 0.0f, 0.22f * pi, 0.78f * pi, true);
        }
    }
    else if (name == "stomp")
    {
        p.addRoundedRectangle (r.getX() + 0.24f * s, r.getY() + 0.08f * s, 0.52f * s, 0.84f * s, s * 0.08f);
        g.strokePath (p, stroke);
        g.fillEllipse (juce::Rectangle<float> (s * 0.14f, s * 0.14f).withCentre (P (0.38f, 0.26f)));
        g.fillEllipse (juce::Rectangle<float> (s * 0.14f, s * 0.14f).withCentre (P (0.62f, 0.26f)));
        g.fillEllipse (juce::Rectangle<float> (s * 0.22f, s * 0.22f).withCentre (P (0.5f, 0.7f)));
        // The outline has already been stroked here. Falling through would stroke it a second
        // time, which would show as heavier edges with a translucent colour.
        return;
    }
    else if (name == "amp")
    {
        p.addRoundedRectangle (r.getX() + 0.06f * s, r.getY() + 0.2f * s, 0.88f * s, 0.6f * s, s * 0.06f);
        line (p, { P (0.06f, 0.4f), P (0.94f, 0.4f) });
        g.strokePath (p, stroke);
        for (int i = 0; i < 4; ++i)
            g.fillEllipse (juce::Rectangle<float> (s * 0.08f, s * 0.08f).withCentre (P (0.26f + 0.16f * static_cast<float> (i), 0.3f)));
        return;
    }
    else if (name == "cab")
    {
        p.addRoundedRectangle (r.getX() + 0.12f * s, r.getY() + 0.08f * s, 0.76f * s, 0.84f * s, s * 0.06f);
        p.addEllipse (juce::Rectangle<float> (s * 0.5f, s * 0.5f).withCentre (P (0.5f, 0.5f)));
        g.strokePath (p, stroke);
        g.fillEllipse (juce::Rectangle<float> (s * 0.16f, s * 0.16f).withCentre (P (0.5f, 0.5f)));
        return;
    }
    else if (name == "tuner")
    {
        p.addCentredArc (r.getCentreX(), r.getY() + 0.72f * s, s * 0.4f, s * 0.4f, 0.0f, -0.4f * pi, 0.4f * pi, true);
        // The needle runs from the pivot at (0.5, 0.72) to (0.62, 0.34), a length of about 0.4, so
        // its tip just meets the arc of that radius.
        line (p, { P (0.5f, 0.72f), P (0.62f, 0.34f) });
        g.strokePath (p, stroke);
        g.fillEllipse (juce::Rectangle<float> (s * 0.14f, s * 0.14f).withCentre (P (0.5f, 0.72f)));
        return;
    }
    else if (name == "midi")
    {
        p.addEllipse (r.reduced (s * 0.1f));
        g.strokePath (p, stroke);
        for (int i = 0; i < 5; ++i)
        {
            // Five angles from 0 to 180 degrees place the pins on a flattened arch: the first at
            // (0.26, 0.56), the third at the top at (0.5, 0.38) and the last at (0.74, 0.56).
            const float a = pi * (0.0f + 0.25f * static_cast<float> (i));
            g.fillEllipse (juce::Rectangle<float> (s * 0.1f, s * 0.1f)
                               .withCentre ({ r.getCentreX() - std::cos (a) * s * 0.24f, r.getCentreY() - std::sin (a) * s * 0.18f + s * 0.06f }));
        }
        g.fillRoundedRectangle (juce::Rectangle<float> (s * 0.16f, s * 0.07f).withCentre (P (0.5f, 0.82f)), s * 0.02f);
        return;
    }

    if (fill)
        g.fillPath (p);
    else
        g.strokePath (p, stroke);
}
