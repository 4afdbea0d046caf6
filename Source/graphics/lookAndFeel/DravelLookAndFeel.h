#pragma once

#include <corvane_core/memory/Singleton.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The one look and feel of the whole window: the theme colours, the typefaces built into the
    executable, the framework colour ids mapped onto the theme, and the drawing of text buttons, alert
    boxes, text-editor outlines, pop-up menus, combo boxes, labels, linear sliders, tooltips, table
    headers and title-bar buttons. Everything else is drawn as LookAndFeel_V4 draws it.

    One process-wide instance: Corvane::Singleton<DravelLookAndFeel>::getInstance(). */
class DravelLookAndFeel : public juce::LookAndFeel_V4, public Corvane::Singleton<DravelLookAndFeel>
{
public:
    DravelLookAndFeel();
    ~DravelLookAndFeel() override;

    static const juce::Colour& getThemePrimaryColour();
    static const juce::Colour& getThemeSecondaryColour();
    static const juce::Colour& getThemeBackgroundColour();
    static const juce::Colour& getThemeBackgroundColourBrighter();
    static const juce::Colour& getThemeTextColour();
    static const juce::Colour& getThemeAltColour();

    /** The typefaces built into the executable, each made once on first use. */
    class Fonts
    {
    public:
        static juce::Typeface::Ptr getDefaultFont();
        static juce::Typeface::Ptr getDefaultFontBold();
        static juce::Typeface::Ptr getDefaultFontItalic();
        /** The LCD-style display face of the tuner read-outs (it has no '#': draw sharps with Inter). */
        static juce::Typeface::Ptr getLCDFont();
    };

    /** Always one of the embedded typefaces, so that no font ever needs the fonts installed here. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** 0.4 x min(width / 2, height / 2), the halves rounded toward zero. */
    static float getSoftRadius (const juce::Component& component);
    /** Local bounds moved by 0.5 and shrunk by 1, clamped at 0. */
    static juce::Rectangle<float> getInsetRectangle (const juce::Component& component);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    /** In the box's own text colour at half opacity, so a box that hides its text hides this one too. */
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    juce::Button* createDocumentWindowButton (int buttonType) override;

    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;
};
