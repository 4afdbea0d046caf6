/*
 * Checks how the image and text buttons choose their face, size, hit area and pressed state. The
 * toggle button is read back through the red level of a painted pixel, which stands for the frame
 * number, while the icon buttons are compared with plain coloured images. State is mostly set
 * directly or through a mouse handler; only the click sent with triggerClick() needs the message
 * loop to turn before its result can be read. The label test at the end checks that a font height
 * given as a ratio is worked out again on each of its resizes.
 */
#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/AutoResizableLabel.h>
#include <corvane_gui_basics/FilmStripIconButton.h>
#include <corvane_gui_basics/FilmStripToggleButton.h>
#include <corvane_gui_basics/IconButton.h>
#include <corvane_gui_basics/MultiIconButton.h>
#include <corvane_gui_basics/TextButtonMidiAware.h>

#include <gtest/gtest.h>

using namespace Corvane::Testing;

namespace
{
// makeStrip gives frame f the red level f, so the red of an opaque pixel is the frame number. The
// point must avoid the transparent corner.
int frameShownAt (juce::Component& c, int x, int y)
{
    return paintOf (c).getPixelAt (x, y).getRed();
}

juce::Image plain (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (FilmStripToggleButton, ShownFrameFollowsStateInvertedFlagAndMomentaryPress)
{
    struct Case
    {
        bool inverted, momentary, toggled, down;
        int frame;
    };
    // Without momentary the frame is toggled XOR inverted: toggled and inverted together give 0.
    // With momentary the toggle state is ignored and only the press counts, so a toggled button at
    // rest shows 0 and a held one shows 1.
    const Case cases[] = {
        { false, false, false, false, 0 }, { false, false, true, false, 1 }, { true, false, false, false, 1 },
        { true, false, true, false, 0 },   { false, true, true, false, 0 },  { false, true, false, true, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.inverted << c.momentary << c.toggled << c.down);
        // The strip holds two 16 x 8 frames; the button must take the size of one frame, not of
        // the whole strip.
        FilmStripToggleButton button (makeStrip (16, 8, 2, true), c.inverted, "toggle");
        button.momentary = c.momentary;
        EXPECT_EQ (button.getWidth(), 16);
        EXPECT_EQ (button.getHeight(), 8);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setState (c.down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        EXPECT_EQ (frameShownAt (button, 8, 4), c.frame);
        EXPECT_FALSE (button.hitTest (1, 1)) << "transparent corner";
        EXPECT_TRUE (button.hitTest (8, 4));
    }

    // Without a picture there is no frame to take a size from or to hit, so the button stays empty
    // rather than failing.
    FilmStripToggleButton missing (juce::Image(), false, "toggle");
    EXPECT_EQ (missing.getWidth(), 0);
    EXPECT_FALSE (missing.hitTest (0, 0));
}

TEST (ConfigurableButtons, RightButtonAloneNeverPressesTheButton)
{
    struct Case
    {
        int flags;
        bool pressed;
    };
    for (const auto& c : { Case { right, false }, Case { right | shift, true }, Case { left, true } })
    {
        SCOPED_TRACE (c.flags);
        RecordingMidiLearnListener listener;
        TextButtonMidiAware button ("button");
        button.setMidiLearn (&listener, {});
        button.setSize (50, 20);
        // A juce::Button goes down only while it is visible, and a component starts out hidden;
        // without this line the rows that expect a press would fail.
        button.setVisible (true);
        button.mouseDown (mouseAt (button, { 5.0f, 5.0f }, mods (c.flags)));
        EXPECT_EQ (button.getState() == juce::Button::buttonDown, c.pressed);
    }
}

TEST (IconButtons, SizesFacesAndIgnoredSettings)
{
    const auto off = plain (30, 10, juce::Colours::red), on = plain (30, 10, juce::Colours::blue);
    // Two 30 x 10 frames stacked vertically, the off face on top as frame 0 and the on face below
    // it. The inner scope ends the drawing before the strip is used.
    juce::Image strip (juce::Image::ARGB, 30, 20, true);
    {
        juce::Graphics g (strip);
        g.drawImageAt (off, 0, 0);
        g.drawImageAt (on, 0, 10);
    }

    FilmStripIconButton stripButton (strip, 1.0f, "link");
    EXPECT_EQ (stripButton.getBounds(), juce::Rectangle<int> (0, 0, 30, 10));
    EXPECT_EQ (stripButton.getButtonText(), "");
    EXPECT_EQ (paintOf (stripButton).getPixelAt (15, 5), juce::Colours::red);
    // triggerClick() only posts the click, so the toggle state changes once the message loop has
    // run.
    stripButton.triggerClick();
    pumpMessagesUntil ([&] { return stripButton.getToggleState(); });
    EXPECT_TRUE (stripButton.getToggleState()) << "clicks toggle";
    EXPECT_EQ (paintOf (stripButton).getPixelAt (15, 5), juce::Colours::blue);

    // At factor 0.5 the 12 x 6 icon is drawn 6 x 3 and centred, covering x from 3 to 9: x = 6 is
    // inside it and x = 1 outside, while the button keeps the full icon size.
    IconButton icon (plain (12, 6, juce::Colours::red), 0.5f, "close");
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (0, 0, 12, 6));
    const auto face = paintOf (icon);
    EXPECT_EQ (face.getPixelAt (6, 3), juce::Colours::red) << "centre of the half-size icon";
    EXPECT_NE (face.getPixelAt (1, 3), juce::Colours::red) << "outside the half-size icon";

    MultiIconButton multi (1.0f, "lock");
    multi.addIcon (plain (10, 10, juce::Colours::red));
    multi.addIcon (plain (20, 20, juce::Colours::blue));
    // The first icon sets the size; the larger second one must not change it.
    EXPECT_EQ (multi.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_EQ (multi.getActiveIcon(), 0);
    // Index 5 with two icons and a negative scale are both ignored, leaving the earlier values in
    // place.
    multi.setActiveIcon (5);
    multi.setIconScalingFactor (-1.0f);
    EXPECT_EQ (multi.getActiveIcon(), 0);
    EXPECT_EQ (multi.getIconScalingFactor(), 1.0f);
    multi.setActiveIcon (1);
    EXPECT_EQ (paintOf (multi).getPixelAt (5, 5), juce::Colours::blue);
}

TEST (AutoResizableLabel, FontHeightFollowsTheLabelHeight)
{
    AutoResizableLabel label ("caption", "BPM SYNC");
    label.setSize (100, 40);
    // The ratio overrides the font's own height of 12: 0.5 x 40 = 20, and after the resize 0.5 x
    // 60 = 30.
    label.setFont (juce::Font (12.0f), 0.5f);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 20.0f);
    label.setSize (100, 60);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 30.0f);
}
