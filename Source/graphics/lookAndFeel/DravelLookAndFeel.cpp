/*
 * Draws the common JUCE widgets in one dark theme and resolves fonts to typefaces embedded in the
 * program. The constructor maps the theme colours onto JUCE's colour ids, and the drawing methods
 * mostly read them back with findColour, on the component itself where they are given one, so a
 * colour set on a single widget wins over the theme. Pressed fills, the menu edge and the slider
 * thumb's rim take theme colours directly. Buttons, combo boxes, labels and text editors share two
 * geometry helpers, so their corners and outlines match. Typefaces and theme colours are
 * function-local statics, built on first use and kept until the program ends.
 */
#include "graphics/lookAndFeel/DravelLookAndFeel.h"

#include "graphics/lookAndFeel/DravelLookAndFeelDocumentWindowButton.h"

#include <BinaryResourcesFonts.h>

#include <cstdlib>

namespace
{
// Turns font data in memory into a typeface. The static inside runs its lambda on the first call
// only, whichever font that call is for, and later calls go straight to the last line. The first
// call therefore creates its typeface twice: once to start JUCE's font list, once to return it.
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    // JUCE builds its list of installed fonts along with the first typeface of all, even one read from
    // memory, by opening every font file in every font folder: a good part of a second at launch. Every
    // font here resolves to an embedded face (getTypefaceForFont), so that list is started with no folder
    // at all, unless the user chose the folders himself.
    static const bool listStarted = [data, size] {
        // A path already in the environment is left alone: overwriting it and then unsetting it
        // would lose the user's choice for the rest of the process.
        if (std::getenv ("JUCE_FONT_PATH") != nullptr)
            return false;
        // The variable has to be set before the next line, because JUCE reads it while creating
        // the first typeface. A folder that doesn't exist gives it nothing to scan.
        setenv ("JUCE_FONT_PATH", "/nonexistent/ardmoor-embedded-fonts-only", 1);
        // Created only for its side effect on the font list; the reference is dropped when the
        // lambda returns.
        juce::Typeface::Ptr first = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
        // The environment belongs to the whole process, so the variable is removed again at once.
        // Unsetting restores the earlier state exactly, since the check above has shown that it
        // wasn't set.
        unsetenv ("JUCE_FONT_PATH");
        return first != nullptr;
    }();
    juce::ignoreUnused (listStarted);
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

// Builds icon strokes from lines given in a unit square. Each line becomes a closed bar 0.15 units
// thick, so the result can be filled like any other shape and needs no stroke of its own.
juce::Path lineShape (std::initializer_list<juce::Line<float>> lines)
{
    juce::Path p;
    for (const auto& l : lines)
        p.addLineSegment (l, 0.15f);
    return p;
}
} // namespace

// ---- theme -------------------------------------------------------------------------------------------

const juce::Colour& DravelLookAndFeel::getThemePrimaryColour()
{
    // A local static returned by reference: it is built on the first call, so code that runs
    // during static initialisation can ask for it too, and the reference stays valid until exit.
    // The other theme colours work the same way.
    static const juce::Colour c (92, 146, 184);
    return c;
}

const juce::Colour& DravelLookAndFeel::getThemeSecondaryColour()
{
    static const juce::Colour c (60, 67, 72);
    return c;
}

const juce::Colour& DravelLookAndFeel::getThemeBackgroundColour()
{
    static const juce::Colour c (21, 21, 21);
    return c;
}

const juce::Colour& DravelLookAndFeel::getThemeBackgroundColourBrighter()
{
    static const juce::Colour c (38, 38, 38);
    return c;
}

const juce::Colour& DravelLookAndFeel::getThemeTextColour()
{
    static const juce::Colour c (255, 255, 255);
    return c;
}

const juce::Colour& DravelLookAndFeel::getThemeAltColour()
{
    static const juce::Colour c (30, 30, 30);
    return c;
}

// The static keeps one reference for the life of the program, so fonts share this typeface and the
// data is not parsed again on later calls. The other three faces are held the same way.
juce::Typeface::Ptr DravelLookAndFeel::Fonts::getDefaultFont()
{
    static const juce::Typeface::Ptr t = makeTypeface (BinaryResourcesFonts::InterRegular_otf, BinaryResourcesFonts::InterRegular_otfSize);
    return t;
}

juce::Typeface::Ptr DravelLookAndFeel::Fonts::getDefaultFontBold()
{
    static const juce::Typeface::Ptr t = makeTypeface (BinaryResourcesFonts::InterBold_otf, BinaryResourcesFonts::InterBold_otfSize);
    return t;
}

juce::Typeface::Ptr DravelLookAndFeel::Fonts::getDefaultFontItalic()
{
    static const juce::Typeface::Ptr t = makeTypeface (BinaryResourcesFonts::InterItalic_otf, BinaryResourcesFonts::InterItalic_otfSize);
    return t;
}

juce::Typeface::Ptr DravelLookAndFeel::Fonts::getLCDFont()
{
    static const juce::Typeface::Ptr t =
        makeTypeface (BinaryResourcesFonts::DSEG14ClassicRegular_ttf, BinaryResourcesFonts::DSEG14ClassicRegular_ttfSize);
    return t;
}

// Picks a face by testing family first and style second. The order of the tests decides the result
// whenever a font meets more than one of them.
juce::Typeface::Ptr DravelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Every font, whatever family it names, is drawn with an embedded face: the default sans-serif
    // with the regular Inter as before, the LCD family with DSEG, any other with the Inter of its style.
    const auto name = font.getTypefaceName();
    // This returns before any style is looked at, so a bold or italic font that names no family
    // still gets the regular face. Code here that needs true bold builds its font from
    // getDefaultFontBold() instead.
    if (name == juce::Font::getDefaultSansSerifFontName())
        return Fonts::getDefaultFont();
    // The family name is read from the loaded typeface, not written out, so it can't drift from
    // what the embedded file calls itself.
    if (name == Fonts::getLCDFont()->getName())
        return Fonts::getLCDFont();
    // The style name is searched as well as the flags, which catches names such as "SemiBold".
    // Bold is tested before italic, so "Bold Italic" gets the upright bold face; there is no face
    // that is both.
    const auto style = font.getTypefaceStyle();
    if (font.isBold() || style.containsIgnoreCase ("Bold"))
        return Fonts::getDefaultFontBold();
    if (font.isItalic() || style.containsIgnoreCase ("Italic"))
        return Fonts::getDefaultFontItalic();
    return Fonts::getDefaultFont();
}

// ---- construction ------------------------------------------------------------------------------------

DravelLookAndFeel::DravelLookAndFeel()
{
    // Gives the base class the same face that getTypefaceForFont returns for the default family,
    // so both agree on it.
    setDefaultSansSerifTypeface (Fonts::getDefaultFont());
    // Changes the scheme in place. Going through setColourScheme would make JUCE reassign its
    // colour ids from the scheme; this touches only code that reads the scheme directly.
    getCurrentColourScheme().setUIColour (ColourScheme::UIColour::widgetBackground, juce::Colours::black);

    const auto primary = getThemePrimaryColour();
    const auto secondary = getThemeSecondaryColour();
    const auto background = getThemeBackgroundColour();
    const auto text = getThemeTextColour();
    // A shade just above the background for controls that sit on it: each channel goes from 21 to
    // about 30, since 255 - 234 / 1.04 = 30.
    const auto raised = background.brighter (0.04f);
    // Half primary over the raised shade, flattened to one opaque colour of about (61, 88, 107).
    // It marks switched-on buttons and the highlighted menu row.
    const auto accent = raised.overlaidWith (primary.withAlpha (0.5f));

    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::AlertWindow::backgroundColourId, background);
    setColour (juce::AlertWindow::textColourId, text);
    // Transparent, so the background that drawLabel fills stays invisible unless a label sets its
    // own colour.
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, text);
    setColour (juce::Label::outlineWhenEditingColourId, secondary);
    setColour (juce::ListBox::backgroundColourId, background.brighter (0.08f));
    setColour (juce::ListBox::textColourId, text);
    setColour (juce::ListBox::outlineColourId, text);
    setColour (juce::ComboBox::backgroundColourId, raised);
    // drawButtonBackground uses this id for text buttons too, so a change here alters their
    // outlines as well.
    setColour (juce::ComboBox::outlineColourId, secondary);
    setColour (juce::ComboBox::buttonColourId, accent);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::arrowColourId, text.withAlpha (0.5f));
    setColour (juce::PopupMenu::backgroundColourId, raised);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, text);
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::TextButton::buttonColourId, raised);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, text);
    setColour (juce::ToggleButton::tickDisabledColourId, text.withAlpha (0.5f));
    // The background and the track share one colour, so a slider shows its value by the thumb
    // alone unless it sets its own track colour.
    setColour (juce::Slider::backgroundColourId, secondary);
    setColour (juce::Slider::trackColourId, secondary);
    setColour (juce::Slider::thumbColourId, primary);
    setColour (juce::Slider::textBoxOutlineColourId, secondary);
    setColour (juce::Slider::textBoxBackgroundColourId, background);
    setColour (juce::Slider::textBoxHighlightColourId, primary);
    setColour (juce::Slider::textBoxTextColourId, text);
    setColour (juce::TooltipWindow::backgroundColourId, background.brighter (0.2f));
    setColour (juce::TooltipWindow::textColourId, text);
    setColour (juce::TooltipWindow::outlineColourId, text);
    setColour (juce::TextEditor::backgroundColourId, raised);
    setColour (juce::TextEditor::highlightColourId, primary);
    setColour (juce::TextEditor::focusedOutlineColourId, primary);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::highlightedTextColourId, text);
    setColour (juce::TextEditor::outlineColourId, secondary);
    setColour (juce::CaretComponent::caretColourId, text);
    setColour (juce::ScrollBar::thumbColourId, secondary);
    setColour (juce::ProgressBar::backgroundColourId, primary);
    setColour (juce::ProgressBar::foregroundColourId, secondary);
}

DravelLookAndFeel::~DravelLookAndFeel() = default;

// ---- shared geometry ---------------------------------------------------------------------------------

float DravelLookAndFeel::getSoftRadius (const juce::Component& component)
{
    // Taking the shorter side makes the corners suit wide and tall components alike. A 120 x 25
    // component gives min(60, 12) = 12, so the radius is 4.8, well short of a full half-circle
    // end.
    return 0.4f * static_cast<float> (juce::jmin (component.getWidth() / 2, component.getHeight() / 2));
}

juce::Rectangle<float> DravelLookAndFeel::getInsetRectangle (const juce::Component& component)
{
    // A one-pixel stroke is centred on its path, so the half-pixel offset makes it cover whole
    // pixels and keeps it inside the component. For 100 x 30 the right edge lies at 99.5 and the
    // stroke fills 99 to 100. The clamp keeps an empty component from giving a negative size.
    return { 0.5f, 0.5f, juce::jmax (0.0f, static_cast<float> (component.getWidth()) - 1.0f),
             juce::jmax (0.0f, static_cast<float> (component.getHeight()) - 1.0f) };
}

// ---- text buttons ------------------------------------------------------------------------------------

void DravelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Only the presence of the property counts, not its value: setting it to false still rounds
    // fully. A 100 x 30 button then has a radius of 15, giving half-circle ends, instead of 6.
    const float radius = button.getProperties().contains ("l&f_fully_rounded")
                             ? static_cast<float> (juce::jmin (button.getWidth() / 2, button.getHeight() / 2))
                             : getSoftRadius (button);

    // The toggle state picks the base colour. Being pressed replaces it altogether, so an on and
    // an off button look alike while held down; hovering only lightens it, and is ignored during a
    // press.
    auto fill = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    if (shouldDrawButtonAsDown)
        fill = getThemePrimaryColour().brighter (0.4f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.2f);

    const auto r = getInsetRectangle (button);
    // TextButton has no outline id of its own, so the combo box's is borrowed and the two kinds of
    // control match.
    const auto outline = button.findColour (juce::ComboBox::outlineColourId);
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();

    if (left || right)
    {
        juce::Path path;
        // The four flags are top left, top right, bottom left and bottom right. A connected side
        // gets square corners so that neighbouring buttons meet without a notch; a button joined
        // on its left keeps only its right corners round.
        path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, ! left, ! right, ! left, ! right);
        g.setColour (fill);
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.setColour (fill);
        g.fillRoundedRectangle (r, radius);
        g.setColour (outline);
        g.drawRoundedRectangle (r, radius, 1.0f);
    }
}

void DravelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The style is an optional property holding JUCE's font style flags; a button without it gets
    // 0, which is plain.
    const int style = static_cast<int> (button.getProperties().getWithDefault ("l&f_font_style", 0));
    // Text takes 60% of the button's height up to a limit of 16: a button 20 high gets 12, and
    // from 27 upwards the size no longer grows.
    const float height = juce::jmin (0.6f * static_cast<float> (button.getHeight()), 16.0f);

    // The style flags pick the embedded face (bold, italic) so the font never falls back to a system lookup.
    auto face = style == juce::Font::bold ? Fonts::getDefaultFontBold()
                                          : ((style & juce::Font::italic) != 0 ? Fonts::getDefaultFontItalic() : Fonts::getDefaultFont());
    juce::Font font (face);
    font.setHeight (height);
    font.setUnderline ((style & juce::Font::underlined) != 0);
    g.setFont (font);

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    // A disabled button fades its text only; the background is drawn as for an enabled one.
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    // The side margin follows the shorter side but never exceeds 0.6 of the text height. For a 100
    // x 30 button that is min(7, 10) = 7, leaving 86 for the text, with a margin of 4 above and
    // below.
    const int sideIndent = juce::jmin (juce::jmin (button.getWidth(), button.getHeight()) / 4, juce::roundToInt (0.6f * height));
    const int textWidth = button.getWidth() - 2 * sideIndent;

    // The side margin is at most a quarter of the width, so this skips only a button that has no
    // width at all.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), sideIndent, yIndent, textWidth, button.getHeight() - 2 * yIndent,
                          juce::Justification::centred, 2);
}

// ---- alerts ------------------------------------------------------------------------------------------

juce::AlertWindow* DravelLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    // The base class builds the window and its buttons. The caller gets the window as a raw
    // pointer and takes over its ownership.
    auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                      associatedComponent);
    // Ties the window to this object, so it is drawn in this style even where another look and
    // feel is the default.
    window->setLookAndFeel (this);
    return window;
}

void DravelLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The two-pixel stroke is centred on the window's edge, so its outer half falls outside. The
    // fill below, inset by one pixel, must come afterwards: it covers what lies within and leaves
    // a border one pixel wide.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), 8.0f, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), 8.0f);

    // The icon stands whole in the strip the text leaves at the left, level with the text and above the
    // fields and buttons, which start below the text.
    constexpr int reservedWidth = 80, textTop = 30;
    const int textBottom = 16 + 24 + static_cast<int> (textLayout.getHeight()); // where the window lays out its fields
    // The icon spans from the top of the text to 4 pixels above its end, or above the button strip
    // if that comes first, within 24 to 56. In a window tall enough, text 36 high ends at 76,
    // giving 76 - 30 - 4 = 42; text 10 high would give 16 and is raised to 24; text 60 high would
    // give 66 and is cut to 56.
    const int iconSize = juce::jlimit (24, 56, juce::jmin (textBottom, bounds.getBottom() - getAlertWindowButtonHeight() - 20)
                                                   - textTop - 4);
    // Centres the icon in the 80-pixel strip: at size 42 it starts 19 pixels in from the inner
    // edge.
    const juce::Rectangle<int> iconRect (bounds.getX() + (reservedWidth - iconSize) / 2, textTop, iconSize, iconSize);
    const float s = static_cast<float> (iconSize);
    const float x = static_cast<float> (iconRect.getX()), y = static_cast<float> (iconRect.getY());
    juce::ignoreUnused (textArea);

    // Without an icon this stays 0 and the text starts at the window's inner edge instead of past
    // the strip.
    int reserved = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        juce::String character;
        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            juce::Path triangle;
            triangle.addTriangle (x + 0.5f * s, y, x + s, y + s, x, y + s);
            icon = triangle.createPathWithRoundedCorners (5.0f);
            character = "!";
        }
        else
        {
            icon.addEllipse (iconRect.toFloat());
            // Whatever is neither a warning nor information gets the question mark.
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font (0.9f * s, juce::Font::bold), character, x, y, s, s, juce::Justification::centred, 1);
        // Adds the character's outline to the same path as the shape around it, which the winding
        // rule below depends on.
        glyphs.createPath (icon);
        // With the even-odd rule, an area inside both outlines counts as outside. The character is
        // thus cut out of the shape and shows the window's background, with no second colour
        // needed.
        icon.setUsingNonZeroWinding (false);
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId).brighter (0.15f));
        g.fillPath (icon);
        reserved = reservedWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The layout arrives already wrapped, so this only places it. Its top, 30, has to stay equal
    // to textTop above, or the icon is no longer level with the text.
    textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + reserved, 30, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

juce::Font DravelLookAndFeel::getAlertWindowTitleFont()
{
    // Built on the typeface itself: asking for a bold font by style alone would resolve to the
    // regular face in getTypefaceForFont.
    return juce::Font (Fonts::getDefaultFontBold()).withHeight (18.0f);
}

juce::Font DravelLookAndFeel::getAlertWindowMessageFont()
{
    return juce::Font (Fonts::getDefaultFont()).withHeight (16.0f);
}

juce::Font DravelLookAndFeel::getAlertWindowFont()
{
    return juce::Font (Fonts::getDefaultFont()).withHeight (14.0f);
}

// ---- text editors ------------------------------------------------------------------------------------

void DravelLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // Editors placed directly in an alert window, and disabled ones, get no outline. An editor
    // without a parent passes the test, since the cast of a null pointer gives null.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    // Focus held by a child of the editor counts too. A read-only editor keeps the plain outline
    // even when focused, as it can't take typing.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (getInsetRectangle (editor), getSoftRadius (editor), 1.0f);
}

// ---- pop-up menus ------------------------------------------------------------------------------------

void DravelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    // An edge in the theme's secondary colour sets a menu off from the equally dark panels it opens over.
    g.setColour (getThemeSecondaryColour());
    g.drawRect (0, 0, width, height, 1);
}

void DravelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                           const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves a one-pixel line in the middle of the row: at a height of 9, 4 pixels are removed
        // above it and 4 remain below.
        r.removeFromTop (juce::roundToInt (static_cast<float> (r.getHeight()) * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto textColour = textColourToUse == nullptr ? findColour (juce::PopupMenu::textColourId) : *textColourToUse;
    auto r = area.reduced (1);

    // An inactive item never lights up under the mouse. On a highlighted row the theme's text
    // colour replaces the item's own. The colour set last here also serves the tick, the arrow,
    // the name and the shortcut below, so nothing in between may change it.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Keeps the text at no more than 1/1.3 of the row. A row 22 high leaves 20 after the inset, so
    // the limit is about 15.4 and the 16-pixel menu font is shrunk to it.
    const auto maxFontHeight = static_cast<float> (r.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The column is taken off every item, even one with neither icon nor tick, so that plain and
    // ticked names start at the same place. An icon adds a gap of half a column more.
    auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
    // An icon takes precedence: an item with both an icon and a tick shows only the icon. Large
    // icons are shrunk to the column, but small ones are not enlarged.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // Trims a fifth of the column from each side and scales the tick with its proportions
        // kept.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0).toFloat(), true));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Taking the arrow's width off the row before the name is drawn stops long names from
        // running under it. The size follows the full menu font, even where a low row has shrunk
        // the text.
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowH)).getX());
        const auto halfH = static_cast<float> (r.getCentreY());
        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto f2 = font;
        // The shortcut is smaller and slightly condensed. It shares the name's rectangle, aligned
        // to the other side, so no width is set aside for it.
        f2.setHeight (f2.getHeight() * 0.75f);
        f2.setHorizontalScale (0.95f);
        g.setFont (f2);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void DravelLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    // the menu font made bold: the embedded bold face, so no system lookup is needed
    g.setFont (juce::Font (Fonts::getDefaultFontBold()).withHeight (16.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The text sits at the bottom of the upper 80% of the row, so a header 30 high leaves 6 pixels
    // between its name and the first item below.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, static_cast<int> (static_cast<float> (area.getHeight()) * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

juce::Font DravelLookAndFeel::getPopupMenuFont()
{
    // JUCE measures menu items with this font as well, so a change here alters the size of menus
    // and not only their text. The section header sets the same height separately.
    return juce::Font (Fonts::getDefaultFont()).withHeight (16.0f);
}

// ---- combo boxes -------------------------------------------------------------------------------------

void DravelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                      juce::ComboBox& box)
{
    const float radius = getSoftRadius (box);
    auto fill = box.findColour (juce::ComboBox::backgroundColourId);
    if (isButtonDown)
        fill = getThemePrimaryColour().brighter (0.4f);
    else if (box.isMouseOver (true))
        fill = fill.brighter (0.2f);

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), radius);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (getInsetRectangle (box), radius, 1.0f);

    const float w = static_cast<float> (width), h = static_cast<float> (height);
    // The arrow lives in a square at the right end, as wide as the box is high, whatever button
    // area JUCE passes in. For a 150 x 30 box it runs from (127.5, 12) down to (135, 18) and up to
    // (142.5, 12).
    const float left = w - h;
    juce::Path arrow;
    arrow.startNewSubPath (left + 0.25f * h, 0.4f * h);
    arrow.lineTo (left + static_cast<float> (height / 2), 0.6f * h);
    arrow.lineTo (left + 0.75f * h, 0.4f * h);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.5f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

void DravelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Equal margins of 20 on both sides keep centred text in the middle of the whole box, even
    // though the arrow stands only on the right.
    label.setBounds (20, 1, box.getWidth() - 40, box.getHeight() - 2);
    label.setFont (juce::Font (Fonts::getDefaultFont()).withHeight (0.5f * static_cast<float> (box.getHeight())));
    label.setJustificationType (juce::Justification::centred);
}

void DravelLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    g.setColour (box.findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.5f));
    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      juce::jmax (1, static_cast<int> (static_cast<float> (area.getHeight()) / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

// ---- labels ------------------------------------------------------------------------------------------

void DravelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto inset = getInsetRectangle (label);
    const float radius = getSoftRadius (label);
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (inset, radius);

    juce::Colour outline;
    // While a label is being edited its text is left to the editor lying over it; drawing it here
    // too would show it twice. The background and outline are drawn in both states.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, static_cast<int> (static_cast<float> (textArea.getHeight()) / font.getHeight())),
                          label.getMinimumHorizontalScale());
        outline = label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha);
    }
    else
    {
        outline = label.findColour (juce::Label::outlineWhenEditingColourId);
    }

    g.setColour (outline);
    g.drawRoundedRectangle (inset, radius, 1.0f);
}

// ---- linear sliders ----------------------------------------------------------------------------------

int DravelLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const int across = slider.isHorizontal() ? slider.getHeight() : slider.getWidth();
    // drawLinearSlider uses this value as the thumb's full diameter, in spite of the name. It is
    // 85% of the slider's thickness up to 12: a horizontal slider 10 high gets 8, one 30 high gets
    // 12.
    return juce::jmin (12, static_cast<int> (0.85f * static_cast<float> (across)));
}

void DravelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // Bars and sliders with two or three values go to the base class; the code below handles one
    // thumb on one track.
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue())
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const bool horizontal = slider.isHorizontal();
    const float fx = static_cast<float> (x), fy = static_cast<float> (y);
    const float fw = static_cast<float> (width), fh = static_cast<float> (height);
    // A quarter of the thickness, at most 6: 5 for a horizontal slider 20 high, and 6 from 24
    // upwards.
    const float trackWidth = juce::jmin (6.0f, horizontal ? 0.25f * fh : 0.25f * fw);

    // A vertical track starts at the bottom, as y grows downwards, so the value part rises from
    // there to the thumb.
    const juce::Point<float> start = horizontal ? juce::Point<float> (fx, fy + 0.5f * fh) : juce::Point<float> (fx + 0.5f * fw, fy + fh);
    const juce::Point<float> end = horizontal ? juce::Point<float> (fx + fw, start.y) : juce::Point<float> (start.x, fy);
    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path background;
    background.startNewSubPath (start);
    background.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (background, stroke);

    // sliderPos is already a pixel position along the track, not a proportion, so it is used
    // unscaled.
    const juce::Point<float> thumb = horizontal ? juce::Point<float> (sliderPos, fy + 0.5f * fh) : juce::Point<float> (fx + 0.5f * fw, sliderPos);
    juce::Path value;
    value.startNewSubPath (start);
    value.lineTo (thumb);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (value, stroke);

    const float t = static_cast<float> (getSliderThumbRadius (slider));
    // The thumb is drawn last, so it hides the rounded end of the value part beneath it.
    const auto thumbRect = juce::Rectangle<float> (t, t).withCentre (thumb);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (thumbRect);
    g.setColour (getThemeTextColour());
    g.drawEllipse (thumbRect, 0.1f * t);
}

// ---- tooltips ----------------------------------------------------------------------------------------

void DravelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (13.0f, juce::Font::bold), findColour (juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    // Wraps at 400 pixels at most and evens out the lines, so a long tip doesn't end in a single
    // stray word.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    layout.draw (g, bounds);
}

// ---- title-bar buttons -------------------------------------------------------------------------------

juce::Button* DravelLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Makes a new button for the one type asked for; the caller owns it. Close and minimise pass
    // the same shape twice, while maximise passes a different second one.
    const auto white = juce::Colours::white;
    const auto primary = getThemePrimaryColour();

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        // The two diagonals of the unit square, forming a cross.
        auto shape = lineShape ({ { 0.0f, 0.0f, 1.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 1.0f } });
        return new DravelLookAndFeelDocumentWindowButton ("close", white, primary, shape, shape);
    }
    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        auto shape = lineShape ({ { 0.0f, 0.5f, 1.0f, 0.5f } });
        return new DravelLookAndFeelDocumentWindowButton ("minimise", white, primary, shape, shape);
    }
    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        auto shape = lineShape ({ { 0.5f, 0.0f, 0.5f, 1.0f }, { 0.0f, 0.5f, 1.0f, 0.5f } });
        juce::Path outline;
        // Traces two overlapping windows: an open line round the rear one, broken off at 45 where
        // the front one begins, then the front square from 45 to 145.
        outline.startNewSubPath (45.0f, 100.0f);
        outline.lineTo (0.0f, 100.0f);
        outline.lineTo (0.0f, 0.0f);
        outline.lineTo (100.0f, 0.0f);
        outline.lineTo (100.0f, 45.0f);
        outline.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        juce::Path toggled;
        // Turns the outline into a fillable shape, as lineShape does. This drawing is on a scale
        // of 100 where lineShape uses 1, so its stroke is 30 against 0.15.
        juce::PathStrokeType (30.0f).createStrokedPath (toggled, outline);
        return new DravelLookAndFeelDocumentWindowButton ("maximise", white, primary, shape, toggled);
    }
    // Any other type gives no button, so a caller has to expect null.
    return nullptr;
}

// ---- table headers -----------------------------------------------------------------------------------

void DravelLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                               int, int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);
    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    // Leaves 4 pixels free at each side; a column narrower than 8 gets an empty area instead of a
    // negative width.
    juce::Rectangle<int> area (4, 0, juce::jmax (0, width - 8), height);

    if ((columnFlags & (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        juce::Path sortArrow;
        // With y growing downwards, the tip at -0.8 points up for a forward sort and the one at
        // 0.8 points down for a backward sort. The scaling below brings the negative coordinates
        // into place.
        sortArrow.addTriangle (0.0f, 0.0f, 0.5f, (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0 ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.setColour (juce::Colour (0x99000000));
        // The arrow's space is taken from the text area first, so the name can't run into it. In a
        // header 28 high and 100 wide it takes 14 of the 92 pixels, leaving 78 for the name, and
        // the 2-pixel inset makes the space 10 wide.
        const auto arrowArea = area.removeFromRight (juce::jmin (area.getWidth(), height / 2)).reduced (2).toFloat();
        g.fillPath (sortArrow, sortArrow.getTransformToScaleToFit (arrowArea, true));
    }

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (juce::Font (0.75f * static_cast<float> (height), juce::Font::bold));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}
