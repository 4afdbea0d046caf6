#pragma once

#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_gui_basics/KnobListeningValueLabel.h>
#include <corvane_gui_basics/ScreenSizedPicture.h>
#include <corvane_gui_basics/SliderMidiAware.h>

#include <functional>
#include <memory>
#include <vector>

class FilmStripKnob;
class QRVVelmoraQJAudioApplication;

/** The face of one amplifier model: its front plate (skin) with the knobs, switches and buttons of that
    amplifier, each tied to one application parameter, under the window's common shadow.

    A panel describes its face as a table (Face) and builds it once in its constructor; from then on it
    reads every value from the processor at the idle pass (only while showing) and writes every change
    straight into the host parameters:
    - knobs (film strips of 111 frames) with a value label 0.0 .. 10.0 shown while dragged or wheeled;
    - toggles (two-frame strips) writing 1.0 or 0.0 per click;
    - three-way switches cycling 1/6 -> 1/2 -> 5/6 per click;
    - the power switch and lamp, momentary buttons that put the panel's knobs back to 0.5;
    - two invisible channel buttons writing 1.0 or 0.0 to a channel parameter, each lighting its
      indicator, a full-panel overlay picture.
    Bound controls offer "MIDI Learn - Preset" and "MIDI Learn - Global" for their parameter.

    Every position is given in reference pixels of the 1600 x 900 panel; controls scale with the panel and
    carry their own scale transform. Message thread only. */
class BaseAmpComponent : public Corvane::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int referenceWidth = 1600;
    static constexpr int referenceHeight = 900;
    static constexpr int knobFrames = 111;

    BaseAmpComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);
    ~BaseAmpComponent() override;

    /** Finds where the channel lamps of a group's faces lie in their overlays, for faces built later (any
        thread; a face built before measures them itself). */
    static void measureIndicators (const juce::String& group);

    /** Sets the slider from host parameter parameterIndex (clamped to 0..1), mapped linearly onto the
        slider's own range, without notification: nothing is written back and no gesture starts. */
    void synchronizeKnobValue (juce::Slider& slider, int parameterIndex) const;

    /** Lets go of the face's screen-sized pictures (front plate, shadow, knob strips) while it is hidden;
        its controls and their values stay. The next paint makes the pictures again. */
    void releasePictures();
    /** Fetches the full pictures of a face whose pictures were let go, so that its next paint only
        resamples them (decode the face's group first to have them decoded on several threads). */
    void holdPictures();
    /** Whether the face holds the pixels of its front plate or of any knob strip. */
    bool holdsPictures() const;
    /** Gets the copies of the front plate, shadow and knob strips at the sizes the face is drawn at now,
        without drawing it (on workers while pictures are copied there). */
    void askForPictures();

protected:
    enum class Kind
    {
        knob,
        toggle,
        threeWay,
        powerSwitch,
        powerLamp
    };

    /** One control of the face: its kind, strip picture, bound parameter (-1 for the power controls),
        centre in reference pixels, scale, and whether its two-frame strip is in the reverse order. */
    struct Control
    {
        Kind kind;
        const char* image;
        int parameter;
        int x, y;
        float scale;
        bool inverted;
    };

    /** One of the two channel buttons: its accessible title, centre and indicator picture. */
    struct ChannelButton
    {
        const char* title;
        int x, y;
        const char* indicator;
    };

    /** The face of a panel. Bound controls are added (and bound) in the order of `controls`; the power
        controls after them, the lamp below the switch. */
    struct Face
    {
        const char* group;
        const char* skin;
        std::vector<Control> controls;
        int labelRowY;
        /** The bound parameters in the order the idle pass refreshes them. */
        std::vector<int> refreshOrder;
        /** The knob parameters the power controls put back to 0.5, in this order. */
        std::vector<int> powerResetOrder;
        /** The channel parameter, or -1 for none; `high` writes 1.0, `low` writes 0.0. */
        int channelParameter = -1;
        ChannelButton high{};
        ChannelButton low{};
    };

    /** Builds every widget of the face and ends with the panel's reference size (the first layout). */
    void buildFace (const Face& face);

    /** The skin stretched over the panel, then the common shadow, each from its copy at the drawn size. */
    void paintFace (juce::Graphics& g);
    /** Controls, then the channel buttons and indicators, from the processor's parameters. */
    void refreshFace();
    /** Places every child for the current size. */
    void layoutFace();

    QRVVelmoraQJAudioApplication& processor;

private:
    struct Placed
    {
        Control control;
        std::unique_ptr<juce::Component> widget;
        SliderMidiAware* slider = nullptr;
        juce::Button* button = nullptr;
        KnobListeningValueLabel* label = nullptr;
    };

    juce::AudioProcessorParameter* parameter (int index) const;
    /** Runs the action on every knob of the face. */
    void forEachKnob (const std::function<void (FilmStripKnob&)>& action) const;
    void addBoundControl (Placed& placed);
    void addPowerControl (Placed& placed);
    void resetKnobs();
    void selectChannel (bool high);
    void showChannel (bool high);

    Face face;
    ScreenSizedPicture skin;   ///< the face's front plate, held at the size it is drawn
    ScreenSizedPicture shadow; ///< the window's common shadow over it
    std::vector<Placed> controls;
    std::unique_ptr<juce::ImageComponent> highIndicator, lowIndicator; ///< the channels' lamps
    juce::Point<int> highIndicatorAt, lowIndicatorAt;                 ///< their corners, reference pixels
    std::unique_ptr<juce::TextButton> highButton, lowButton;
    // Labels listen to their knobs: declared last, so they go first.
    std::vector<std::unique_ptr<KnobListeningValueLabel>> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseAmpComponent)
};
