/*
 * Shows the tuner panel: a pitch meter, the note name, a mute switch, a sensitivity knob and an
 * editable reference frequency. User input is written to the processor's session metadata by
 * buttonClicked, sliderValueChanged and applyReferenceText. In the other direction, onIdle reads
 * the tuner state and the session values and updates the controls without notification, so the two
 * directions do not feed each other. onResize lays everything out in reference coordinates.
 */
#include "graphics/popups/TunerComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/popups/TunerReadout.h"
#include "graphics/resources/BinaryResources.h"

#include <corvane_core/text/Conversion.h>

namespace
{
using LnF = DravelLookAndFeel;
using Session = ApplicationMetadata::Session;
constexpr float tunerKnobScale = 0.666f;

// Accepts a number stored as integer or as double. Anything else, including a number stored as
// text, counts as 0.
double numberOf (const Corvane::Variant& v)
{
    if (v.isInteger())
        return v.intValue();
    if (v.isDouble())
        return v.doubleValue();
    return 0.0;
}

void styleSmallLabel (juce::Label& label, juce::Justification justification)
{
    label.setJustificationType (justification);
    label.setFont (juce::Font (LnF::Fonts::getDefaultFont()).withHeight (20.0f));
    // These labels are decoration: they are hidden from screen readers, and clicks pass through
    // them to what lies beneath. The controls they caption carry their own titles.
    label.setAccessible (false);
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

TunerComponent::TunerComponent (QRVVelmoraQJAudioApplication& p)
    : BasePopupComponent (p, "TunerView"),
      background (BinaryResources::getScreenSizedPicture ("Commons", "TunerView.png")),
      meter (LnF::getThemePrimaryColour(), 400, "tunerMeter"),
      sensitivityKnob (BinaryResources::getImage ("KnobTuner.png"), 111, false, "sensitivity", true)
{
    BinaryResources::keepStripAtDrawnSize (sensitivityKnob, "Commons", "KnobTuner.png");
    closeButton = addTitleAndCloseButton (title);

    meter.setSize (880, 45);
    meter.setBackgroundColour (juce::Colours::transparentBlack);
    meter.setOutlineColour (juce::Colours::transparentBlack);
    addAndMakeVisible (meter);

    for (auto* label : { &leftScale, &rightScale })
    {
        label->setSize (80, 17);
        styleSmallLabel (*label, label == &leftScale ? juce::Justification::centredLeft : juce::Justification::centredRight);
        addAndMakeVisible (*label);
    }

    noteDisplay.setSize (160, 104);
    noteDisplay.setFont (juce::Font (LnF::Fonts::getLCDFont()).withHeight (40.0f));
    // A starting text; onIdle replaces it with the detected note, or with nothing when there is no
    // pitch.
    noteDisplay.setText (TunerReadout::getNoteName (0), juce::dontSendNotification);
    addAndMakeVisible (noteDisplay);

    muteSwitch = std::make_unique<FilmStripIconButton> (BinaryResources::getImage ("ButtonMute.png"), 0.75f, "mute");
    muteSwitch->setSize (74, 74);
    // The switch flips itself before buttonClicked runs, so the handler there can store the toggle
    // state as it finds it.
    muteSwitch->setClickingTogglesState (true);
    muteSwitch->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    muteSwitch->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    muteSwitch->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    muteSwitch->setTitle ("Mute Audio Output");
    addMakeVisibleAndListen (*muteSwitch);

    sensitivityKnob.setTitle ("Tuner Sensitivity");
    // Set silently and before the listener is added, so that building the panel does not write the
    // session value back.
    sensitivityKnob.setValue (numberOf (p.getSessionMetadataValue (Session::TunerSensitivity)), juce::dontSendNotification);
    addMakeVisibleAndListen (sensitivityKnob);

    // The value label is a hidden child that the knob shows while it is moved.
    addChildComponent (sensitivityValue);
    // The label turns the knob position into a percentage between 50% and 150%. This affects the
    // displayed text; the session keeps the knob's own value.
    sensitivityKnob.attachValueLabel (&sensitivityValue,
                                      Corvane::ParameterTextToValueMapper (50.0f, 150.0f, Corvane::ScaleType::linear, 0, "%"));


    for (auto* caption : { &muteCaption, &sensitivityCaption, &referenceCaption })
    {
        caption->setSize (120, 17);
        styleSmallLabel (*caption, juce::Justification::centred);
        // Must follow styleSmallLabel, which sets a height of 20.
        caption->setFont (caption->getFont().withHeight (16.0f));
        addAndMakeVisible (*caption);
    }

    referenceField.setSize (120, 60);
    referenceField.setJustification (juce::Justification::centred);
    referenceField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    referenceField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    referenceField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    referenceField.setColour (juce::TextEditor::textColourId, LnF::getThemeTextColour());
    // Focusing the field selects its text, so typing replaces the old frequency instead of adding
    // to it.
    referenceField.setSelectAllWhenFocused (true);
    referenceField.setFont (juce::Font (LnF::Fonts::getLCDFont()).withHeight (28.0f));
    referenceField.setText (calibrationText());
    referenceField.setTitle ("Reference frequency");
    // Return is what commits the text. Capturing this is fine because the field is a member and
    // goes when the panel goes.
    referenceField.onReturnKey = [this] { applyReferenceText(); };
    addAndMakeVisible (referenceField);

    setReferenceSize (referenceWidth, referenceHeight);
}

TunerComponent::~TunerComponent() = default;

void TunerComponent::onVisibilityChanged()
{
    if (! isVisible())
    {
        // What was typed without Return goes with the panel.
        referenceField.stopEditing();
        // The panel's face and knob strip are made again, at the drawn size, when it opens next.
        background.releasePixels();
        sensitivityKnob.releaseStripPixels();
    }
    // Called for showing and hiding alike; on hiding, the edit has ended and the pixels are
    // released before the base class acts.
    BasePopupComponent::onVisibilityChanged();
}

juce::String TunerComponent::calibrationText()
{
    const float reference = getProcessor().getTuner().getCalibrationFrequency();
    // Limiting comes before the cast because converting a float outside the int range is
    // undefined. The cast drops the fraction, so 441.7 gives "441".
    return juce::String (static_cast<int> (juce::jlimit (0.0f, 100000.0f, reference)));
}

void TunerComponent::paint (juce::Graphics& g)
{
    // A plain background fills in when the picture could not be drawn, so the panel is never left
    // unpainted.
    if (! background.draw (g, getLocalBounds().toFloat()))
        g.fillAll (LnF::getThemeBackgroundColour());
}

// Refreshes the panel from the tuner and the session. Control values are set without notification;
// otherwise each refresh would count as user input and be written back to the session.
void TunerComponent::onIdle()
{
    auto& processor = getProcessor();
    auto& tuner = processor.getTuner();

    Corvane::GuitarTuner::State state;
    tuner.getCurrentState (state);
    // The meter receives a value even without a pitch; the flag set next decides whether it is
    // shown as a reading.
    meter.setValue (static_cast<float> (tuner.getCurrentPitchSmoothed()));
    // Silence (or a muted input) leaves the detector's stand-in pitch, which names no played note.
    meter.setReadingShown (state.hasPitch);
    noteDisplay.setText (state.hasPitch ? TunerReadout::getNoteName (state.noteClass) : juce::String(),
                         juce::dontSendNotification);

    muteSwitch->setToggleState (tuner.getParameterValue (Corvane::GuitarTuner::muteParameter) >= 0.5f,
                                juce::dontSendNotification);
    sensitivityKnob.setValue (numberOf (processor.getSessionMetadataValue (Session::TunerSensitivity)),
                              juce::dontSendNotification);
    const Corvane::Variant& mute = processor.getSessionMetadataValue (Session::TunerMute);
    // A missing or non-boolean session value shows as not muted.
    muteSwitch->setToggleState (mute.isBoolean() && mute.boolValue(), juce::dontSendNotification);

    // While the user is typing, the field is left alone; otherwise the stored frequency would
    // overwrite a half-typed number.
    if (! referenceField.hasKeyboardFocus (true))
    {
        // The text is made again only when the stored frequency changes.
        const double frequency = numberOf (processor.getSessionMetadataValue (Session::TunerFrequency));
        if (! (frequency == formattedFrequency))
        {
            formattedFrequency = frequency;
            formattedFrequencyText = TunerReadout::formatFrequency (frequency);
        }
        referenceField.setText (formattedFrequencyText);
    }

    const double position = tuner.getCurrentPitchSmoothed();
    // Gives assistive technology the reading in words, since the meter and the note name convey it
    // visually.
    noteDisplay.setDescription (state.hasPitch ? TunerReadout::getAccessibleDescription (position)
                                               : TunerReadout::getNoNoteDescription());
}

void TunerComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const float ratio = static_cast<float> (helper->getRatio());

    // The knob's scaling is removed before the layout and applied again at the end, around its new
    // centre.
    sensitivityKnob.setTransform ({});
    helper->setCenter (title, 500, 24);
    title.setFont (title.getFont().withHeight (24.0f * ratio));
    helper->setCenter (*closeButton, 976, 24);
    helper->setCenter (meter, 500, 121);
    // The scale labels line up with the ends of the meter: it is 880 wide around 500 and spans
    // 60..940, while the 80-wide labels span 60..140 and 860..940.
    helper->setCenter (leftScale, 100, 159);
    helper->setCenter (rightScale, 900, 159);
    helper->setCenter (noteDisplay, 500, 248);
    helper->setCenter (*muteSwitch, 120, 244);
    helper->setCenter (sensitivityKnob, 306, 244);
    // The value label sits 50 units above the knob's centre and keeps its own size instead of
    // taking part in the scaling.
    helper->setCenterPreservingSize (sensitivityValue, 306, 194);
    helper->setCenter (referenceField, 882, 244);
    helper->setCenter (muteCaption, 120, 309);
    helper->setCenter (sensitivityCaption, 306, 309);
    helper->setCenter (referenceCaption, 882, 309);
    for (auto* label : { &leftScale, &rightScale, &muteCaption, &sensitivityCaption, &referenceCaption })
        label->setFont (label->getFont().withHeight (20.0f * ratio));
    const auto c = sensitivityKnob.getBounds().toFloat().getCentre();
    // Scaling about the knob's centre shrinks it to about two thirds without moving it from (306,
    // 244). The centre must be read after setCenter, or the knob would be scaled around its old
    // position.
    sensitivityKnob.setTransform (juce::AffineTransform::scale (tunerKnobScale, tunerKnobScale, c.x, c.y));
}

void TunerComponent::buttonClicked (juce::Button* button)
{
    if (button == muteSwitch.get())
        getProcessor().setSessionMetadataValue (Session::TunerMute, Corvane::Variant (muteSwitch->getToggleState()));
}

void TunerComponent::sliderValueChanged (juce::Slider* slider)
{
    // Stores the knob's value as a double, one of the two number types that numberOf reads back in
    // onIdle.
    if (slider == &sensitivityKnob)
        getProcessor().setSessionMetadataValue (Session::TunerSensitivity,
                                                Corvane::Variant (static_cast<double> (sensitivityKnob.getValue())));
}

void TunerComponent::applyReferenceText()
{
    const juce::String text = referenceField.getText();
    // The pointer refers to the text's own storage, so the local copy must stay alive until the
    // conversion is done.
    const char* bytes = text.toRawUTF8();
    if (Corvane::Characters::Conversion::isNumber (bytes, static_cast<int> (text.getNumBytesAsUTF8())))
    {
        double x = Corvane::Characters::Conversion::toNumber<double> (bytes);
        x = juce::jmin (x, 600.0);
        x = juce::jmax (x, 200.0);
        getProcessor().setSessionMetadataValue (Session::TunerFrequency, Corvane::Variant (x));
    }
    // Rewriting the field from the tuner replaces rejected input as well.
    referenceField.setText (calibrationText());
    // Once the focus is gone, onIdle resumes updating the field from the session.
    referenceField.giveAwayKeyboardFocus();
}
