/*
 * Checks the application's look and feel by reading its theme getters, colour ids and fonts, and
 * by painting controls into images and sampling single pixels. The tests share one fixture, which
 * starts JUCE once for the suite and installs the singleton look as the process default, so that
 * fonts and components made without naming a look resolve through it. Drawing is reached in two
 * ways: a component snapshot goes through the component's own paint path, while paint() calls a
 * drawing method directly with chosen arguments. Expected pixels come from the geometry at fixed
 * component sizes, so a changed size means new sample points.
 */
#include "graphics/lookAndFeel/DravelLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using LnF = DravelLookAndFeel;

class DravelLookAndFeelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // JUCE takes a non-null factory as the sign of a standalone application. This one returns
        // null, so the process counts as standalone without an application object ever being made.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        // JUCE's GUI side has to be up before the next line, which stores the default look in
        // JUCE's desktop object.
        initialiser = new juce::ScopedJuceInitialiser_GUI();
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf());
    }
    static void TearDownTestSuite()
    {
        // The default is cleared while JUCE is still running, because deleting the initialiser
        // shuts down the desktop object that holds it.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        delete initialiser;
        initialiser = nullptr;
    }
    // Every call gives the same instance, so a colour changed on it in one test would carry over
    // into the tests that follow. Overrides belong on the component under test.
    static LnF& lnf() { return Corvane::Singleton<DravelLookAndFeel>::getInstance(); }

    /** Paints a drawing call into a transparent image of w x h. */
    template <typename Draw>
    static juce::Image paint (int w, int h, Draw&& draw)
    {
        // The last argument clears the image to transparent, so an alpha of 0 afterwards means
        // that nothing was drawn at that pixel.
        juce::Image img (juce::Image::ARGB, w, h, true);
        juce::Graphics g (img);
        draw (g);
        return img;
    }

    // Channels are compared one by one and alpha is left out; a check on coverage has to read
    // alpha itself. The tolerance absorbs rounding in blending and antialiasing, and callers widen
    // it where a stroke edge or a glyph may cover only part of the pixel.
    static void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString (true);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString (true);
    }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite, so that JUCE
    // is shut down at a known point and not during static destruction.
    static inline juce::ScopedJuceInitialiser_GUI* initialiser = nullptr;
};
} // namespace

TEST_F (DravelLookAndFeelTest, ThemeColoursAndColourIds)
{
    const auto primary = juce::Colour (92, 146, 184), secondary = juce::Colour (60, 67, 72), background = juce::Colour (21, 21, 21);
    EXPECT_EQ (LnF::getThemePrimaryColour(), primary);
    EXPECT_EQ (LnF::getThemeSecondaryColour(), secondary);
    EXPECT_EQ (LnF::getThemeBackgroundColour(), background);
    EXPECT_EQ (LnF::getThemeBackgroundColourBrighter(), juce::Colour (38, 38, 38));
    EXPECT_EQ (LnF::getThemeTextColour(), juce::Colour (255, 255, 255));
    EXPECT_EQ (LnF::getThemeAltColour(), juce::Colour (30, 30, 30));
    // Equal addresses show that the getter hands out a reference to one stored colour, not a new
    // object on each call.
    EXPECT_EQ (&LnF::getThemePrimaryColour(), &LnF::getThemePrimaryColour());

    // brighter (a) moves a channel c to 255 - (255 - c) / (1 + a). For the background's 21 and a =
    // 0.04 that is 255 - 234 / 1.04 = 30; with a = 0.08 it gives the 38 expected of the brighter
    // background above.
    const auto raised = background.brighter (0.04f);
    // Half-opaque primary over the raised grey lands midway between the two: from about (30, 30,
    // 30) and (92, 146, 184) to about (61, 88, 107).
    const auto accent = raised.overlaidWith (primary.withAlpha (0.5f));
    const struct
    {
        int id;
        juce::Colour expected;
    } cases[] = {
        { juce::ResizableWindow::backgroundColourId, background },
        { juce::AlertWindow::backgroundColourId, background },
        { juce::Label::backgroundColourId, juce::Colours::transparentBlack },
        { juce::Label::outlineWhenEditingColourId, secondary },
        { juce::ListBox::backgroundColourId, background.brighter (0.08f) },
        { juce::ComboBox::backgroundColourId, raised },
        { juce::ComboBox::outlineColourId, secondary },
        { juce::ComboBox::buttonColourId, accent },
        { juce::ComboBox::arrowColourId, juce::Colours::white.withAlpha (0.5f) },
        { juce::PopupMenu::highlightedBackgroundColourId, accent },
        { juce::TextButton::buttonOnColourId, accent },
        { juce::ToggleButton::tickDisabledColourId, juce::Colours::white.withAlpha (0.5f) },
        { juce::Slider::thumbColourId, primary },
        { juce::Slider::trackColourId, secondary },
        { juce::TooltipWindow::backgroundColourId, background.brighter (0.2f) },
        { juce::TextEditor::focusedOutlineColourId, primary },
        { juce::CaretComponent::caretColourId, juce::Colours::white },
        { juce::ProgressBar::backgroundColourId, primary },
        { juce::ProgressBar::foregroundColourId, secondary },
    };
    // JUCE writes its colour ids as hexadecimal constants, so a failing id is printed in hex and
    // can be searched for in its headers.
    for (const auto& c : cases)
        EXPECT_EQ (lnf().findColour (c.id), c.expected) << std::hex << c.id;
    EXPECT_EQ (lnf().getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground), juce::Colours::black);
}

TEST_F (DravelLookAndFeelTest, InterIsTheDefaultFaceAndTheFontGettersUseIt)
{
    EXPECT_EQ (LnF::Fonts::getDefaultFont()->getName(), "Inter");
    EXPECT_EQ (LnF::Fonts::getDefaultFont()->getStyle(), "Regular");
    EXPECT_EQ (LnF::Fonts::getDefaultFontBold()->getStyle(), "Bold");
    EXPECT_EQ (LnF::Fonts::getDefaultFontItalic()->getStyle(), "Italic");
    EXPECT_TRUE (LnF::Fonts::getLCDFont()->getName().startsWith ("DSEG"));
    // The same pointer twice means the face is kept and shared. The resolution checks rely on
    // this, since they compare typeface pointers.
    EXPECT_EQ (LnF::Fonts::getDefaultFont().get(), LnF::Fonts::getDefaultFont().get());

    // a font made by height alone resolves to Inter through the default look and feel
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr().get(), LnF::Fonts::getDefaultFont().get());

    const struct
    {
        juce::Font font;
        juce::String style;
        float height;
    } fonts[] = { { lnf().getAlertWindowTitleFont(), "Bold", 18.0f },
                  { lnf().getAlertWindowMessageFont(), "Regular", 16.0f },
                  { lnf().getAlertWindowFont(), "Regular", 14.0f },
                  { lnf().getPopupMenuFont(), "Regular", 16.0f } };
    for (const auto& f : fonts)
    {
        EXPECT_EQ (f.font.getTypefacePtr()->getName(), "Inter");
        EXPECT_EQ (f.font.getTypefacePtr()->getStyle(), f.style);
        EXPECT_FLOAT_EQ (f.font.getHeight(), f.height);
    }
}

TEST_F (DravelLookAndFeelTest, EveryFontResolvesToAnEmbeddedFace)
{
    // These four smart pointers keep the faces alive while the table below holds them as raw
    // pointers.
    const auto regular = LnF::Fonts::getDefaultFont(), bold = LnF::Fonts::getDefaultFontBold(),
               italic = LnF::Fonts::getDefaultFontItalic(), lcd = LnF::Fonts::getLCDFont();
    // The cases cover fonts made from a face, by family name and by height alone. Changing only
    // the height keeps the face; changing the style picks the matching Inter face. A generic or
    // foreign family name falls back to Inter but keeps its style, so bold serif gives Inter Bold,
    // whatever fonts the machine has installed.
    const struct
    {
        juce::Font font;
        juce::Typeface* expected;
    } cases[] = {
        { juce::Font (14.0f), regular.get() },
        { juce::Font (14.0f, juce::Font::bold), regular.get() }, // the default face, as JUCE's own look does
        { juce::Font (bold).withHeight (20.0f), bold.get() },
        { juce::Font (bold).withStyle (juce::Font::plain), regular.get() },
        { juce::Font (regular).withStyle (juce::Font::bold), bold.get() },
        { juce::Font (regular).withStyle (juce::Font::italic), italic.get() },
        { juce::Font ("Inter", "Italic", 12.0f), italic.get() },
        { juce::Font (lcd).withHeight (30.0f), lcd.get() },
        { juce::Font (lcd->getName(), 30.0f, juce::Font::plain), lcd.get() },
        { juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain), regular.get() },
        { juce::Font (juce::Font::getDefaultSerifFontName(), 12.0f, juce::Font::bold), bold.get() },
        { juce::Font ("DejaVu Sans", 12.0f, juce::Font::plain), regular.get() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.font.getTypefacePtr().get(), c.expected)
            << c.font.getTypefaceName() << " " << c.font.getTypefaceStyle() << " -> "
            << c.font.getTypefacePtr()->getName() << " " << c.font.getTypefacePtr()->getStyle();
}

TEST_F (DravelLookAndFeelTest, TextButtonCornersAndPressedColour)
{
    // 40 x 20: soft radius 4; fully rounded radius 10 (the property's presence alone counts)
    juce::TextButton soft, round;
    soft.setSize (40, 20);
    round.setSize (40, 20);
    // The value is deliberately false: the button must still come out fully rounded.
    round.getProperties().set ("l&f_fully_rounded", false);
    EXPECT_FLOAT_EQ (LnF::getSoftRadius (soft), 4.0f);

    const auto softImage = soft.createComponentSnapshot (soft.getLocalBounds());
    const auto roundImage = round.createComponentSnapshot (round.getLocalBounds());
    const auto fill = LnF::getThemeBackgroundColour().brighter (0.04f);
    // (1, 2) lies inside a corner of radius 4 and outside one of radius 10
    EXPECT_GT (softImage.getPixelAt (1, 2).getAlpha(), 200);
    // Measured from the component's edges, the pixel's centre (1.5, 2.5) is about 11.3 from (10,
    // 10), the centre of a radius 10 corner, hence outside it. From (4, 4), the centre of a radius
    // 4 corner, it is only about 2.9 away.
    EXPECT_LT (roundImage.getPixelAt (1, 2).getAlpha(), 40);
    expectColourNear (roundImage.getPixelAt (20, 10), fill, 8);

    // Called directly with highlighted false and down true. The red passed as background must not
    // show: a pressed button takes its fill from the theme's primary colour, here about (138, 177,
    // 204).
    const auto pressed = paint (40, 20, [&] (juce::Graphics& g) {
        lnf().drawButtonBackground (g, soft, juce::Colours::red, false, true);
    });
    expectColourNear (pressed.getPixelAt (20, 10), LnF::getThemePrimaryColour().brighter (0.4f));

    // No colour is set on the button itself, so findColour below falls through to the look's
    // accent.
    soft.setToggleState (true, juce::dontSendNotification);
    const auto toggled = soft.createComponentSnapshot (soft.getLocalBounds());
    expectColourNear (toggled.getPixelAt (20, 10), soft.findColour (juce::TextButton::buttonOnColourId), 4);
}

TEST_F (DravelLookAndFeelTest, TextButtonFontStyleProperty)
{
    auto render = [] (juce::var style) {
        juce::TextButton b ("Tap");
        b.setSize (80, 24);
        // A void style leaves the property unset, which is not the same as setting it to 0; the
        // comparison of plain with render (0) shows that both draw alike.
        if (! style.isVoid())
            b.getProperties().set ("l&f_font_style", style);
        return b.createComponentSnapshot (b.getLocalBounds());
    };
    // Pixels must match exactly, with no tolerance. The loops run over the size of the first
    // image, which suits images rendered at the same 80 x 24.
    auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto plain = render ({});
    EXPECT_TRUE (same (plain, render (0)));
    EXPECT_FALSE (same (plain, render (1))); // bold face
    EXPECT_FALSE (same (plain, render (2))); // italic
    EXPECT_FALSE (same (render (1), render (2)));
}

TEST_F (DravelLookAndFeelTest, ComboBoxArrowPassesThroughItsThreePoints)
{
    juce::ComboBox box;
    box.setSize (100, 30);
    const auto img = box.createComponentSnapshot (box.getLocalBounds());
    // Half-opaque white over the grey of about 30 gives about 142 per channel, a brightness near
    // 0.56. The sampled pixels may be partly covered by the stroke, hence the lower bound of 0.3
    // and the tolerance of 40.
    const auto arrow = LnF::getThemeBackgroundColour().brighter (0.04f).overlaidWith (juce::Colours::white.withAlpha (0.5f));
    // the chevron (77.5, 12) -> (85, 18) -> (92.5, 12), stroked 2 wide
    for (auto p : { juce::Point<int> (85, 17), juce::Point<int> (81, 15), juce::Point<int> (89, 15) })
        EXPECT_GT (img.getPixelAt (p.x, p.y).getBrightness(), 0.3f) << p.toString();
    expectColourNear (img.getPixelAt (85, 17), arrow, 40);
    // Above the chevron, below its tip and left of its left end. Only the box fill shows there,
    // about 30 / 255 = 0.12, well under the limit.
    for (auto p : { juce::Point<int> (85, 10), juce::Point<int> (85, 22), juce::Point<int> (70, 15) })
        EXPECT_LT (img.getPixelAt (p.x, p.y).getBrightness(), 0.2f) << p.toString();
}

TEST_F (DravelLookAndFeelTest, LinearSliderTrackAndThumbSizes)
{
    // Three times the height does not give three times the track or thumb, so one case could not
    // stand for the other.
    const struct
    {
        int w, h;
        float track;
        int thumb;
    } cases[] = { { 200, 10, 2.5f, 8 }, { 200, 30, 6.0f, 12 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setSize (c.w, c.h);
        // Despite the method's name, the pixel checks below treat this value as the full width of
        // the disc.
        EXPECT_EQ (lnf().getSliderThumbRadius (slider), c.thumb);

        const float cy = 0.5f * static_cast<float> (c.h);
        const auto img = paint (c.w, c.h, [&] (juce::Graphics& g) {
            lnf().drawLinearSlider (g, 0, 0, c.w, c.h, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider);
        });
        // thumb: a disc of diameter t in the thumb colour, centred on the position
        const int row = static_cast<int> (cy);
        expectColourNear (img.getPixelAt (100, row), LnF::getThemePrimaryColour(), 6);
        // Two pixels either side of the thumb's edge. With a thumb of 8 the edge is at x = 104:
        // 102 still has the thumb colour and 106 the track's. With 12 the samples are 104 and 108.
        expectColourNear (img.getPixelAt (100 + c.thumb / 2 - 2, row), LnF::getThemePrimaryColour(), 6);
        expectColourNear (img.getPixelAt (100 + c.thumb / 2 + 2, row), LnF::getThemeSecondaryColour(), 6);
        // track: stroked track width around the centre line
        expectColourNear (img.getPixelAt (160, static_cast<int> (cy)), LnF::getThemeSecondaryColour(), 6);
        // Just below the track. At height 10 it spans 3.75 to 6.25 and row 7 is read; at height 30
        // it spans 12 to 18 and row 19 is read.
        EXPECT_EQ (img.getPixelAt (160, static_cast<int> (cy + c.track / 2.0f + 1.5f)).getAlpha(), 0);
    }
}

TEST_F (DravelLookAndFeelTest, DialogIconsStandWholeBesideTheText)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "an alert window lays itself out on a display: run under Xvfb";
    // The dialogs as the editor builds them: the bank name question with its field, and an error box.
    const struct
    {
        const char* title;
        const char* message;
        juce::MessageBoxIconType icon;
        bool field;
    } dialogs[] = {
        { "Create new Bank", "Enter the new Bank name:", juce::MessageBoxIconType::QuestionIcon, true },
        { "Error", "A Bank named 'Live' already exists, please remove it and try again or choose another name.",
          juce::MessageBoxIconType::WarningIcon, false },
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.title);
        juce::AlertWindow alert (d.title, d.message, d.icon);
        // The text takes its place in the layout but draws nothing: what is drawn besides the outline and
        // the background is the icon.
        alert.setColour (juce::AlertWindow::textColourId, juce::Colours::transparentBlack);
        alert.sendLookAndFeelChange(); // lays the text out again in that colour
        if (d.field)
            alert.addTextEditor ("BankName", "My Bank", {}, false);
        alert.addButton ("OK", 1);
        const auto image = alert.createComponentSnapshot (alert.getLocalBounds());
        const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);

        // The rows above the field and the buttons (drawn in the picture too), within the outline and its
        // rounded corners.
        int controlsTop = alert.getHeight();
        // The topmost button or text field marks where the controls begin; other children are
        // passed over.
        for (auto* child : alert.getChildren())
            if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::TextEditor*> (child) != nullptr)
                controlsTop = juce::jmin (controlsTop, child->getY());
        const auto inside = alert.getLocalBounds().reduced (8).withBottom (controlsTop);
        juce::Rectangle<int> icon;
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Summing the three channel differences and ignoring totals up to 6 keeps slight
                // blending noise from stretching the icon's box.
                if (std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                        + std::abs (c.getBlue() - background.getBlue()) > 6)
                    icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });
            }
        ASSERT_FALSE (icon.isEmpty()) << "no icon drawn";
        // The scan sees nothing beyond `inside`, so an icon cut off by that area would have a box
        // touching its border. The strict comparisons below therefore ask for at least one clear
        // row or column at the left, top and bottom.
        EXPECT_GE (juce::jmin (icon.getWidth(), icon.getHeight()), 24) << icon.toString();
        // Whole: clear of the window's edges rather than cut by them, in the strip left of the text, and
        // ending above the field and the buttons.
        EXPECT_GT (icon.getX(), inside.getX()) << icon.toString();
        EXPECT_GT (icon.getY(), inside.getY()) << icon.toString();
        EXPECT_LE (icon.getRight(), 80) << icon.toString();
        EXPECT_LT (icon.getBottom(), inside.getBottom()) << icon.toString();
    }
}

TEST_F (DravelLookAndFeelTest, TitleBarButtonsAreWhiteGlyphsOnBlack)
{
    const struct
    {
        int type;
        const char* name;
    } cases[] = { { juce::DocumentWindow::closeButton, "close" },
                  { juce::DocumentWindow::minimiseButton, "minimise" },
                  { juce::DocumentWindow::maximiseButton, "maximise" } };
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Button> button (lnf().createDocumentWindowButton (c.type));
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getName(), c.name);
        // The call is qualified with Component because JUCE's resizable windows redeclare these
        // methods in debug builds to warn against adding children directly.
        window.Component::addAndMakeVisible (*button);
        button->setSize (40, 30);
        const auto img = button->createComponentSnapshot (button->getLocalBounds());
        expectColourNear (img.getPixelAt (1, 1), juce::Colours::black);
        expectColourNear (img.getPixelAt (20, 15), juce::Colours::white, 30); // every glyph crosses the centre
        window.Component::removeChildComponent (button.get());
    }
    // JUCE's button types are bit flags, and 3 is minimise and maximise together. It names no
    // single button, so nothing is created.
    EXPECT_EQ (lnf().createDocumentWindowButton (3), nullptr);
}
