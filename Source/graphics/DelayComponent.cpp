/*
 * Builds the delay pedal, ties its controls to parameters and converts between normalised values,
 * milliseconds and note value names. The constructor wires everything once, and onIdle then polls
 * the parameters and brings visibility, enabled state and readout text into line with them. Taps
 * and typed text travel the other way: they are converted to a normalised value and handed to
 * writeParameter, and the readouts show the outcome on a later idle pass. The tap clock and tap
 * calculator are static, so all pedals work on the same pair.
 */
#include "graphics/DelayComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"

#include <corvane_core/tempo/TapTempoCalculator.h>

#include <cmath>
#include <locale>
#include <sstream>

using Corvane::ParameterTextToValueMapper;
using Corvane::ScaleType;

namespace
{
// Has to agree with the length of the getDelaySignatures list and with the step constants in
// noteValueTextChanged, which are 1/21 and half of that.
constexpr int signatureCount = 21;
constexpr int delayTimeModuleParameter = 1;

// Starts as an empty function, which tap() takes as the signal to use the calculator's own time
// source.
DelayComponent::Clock& tapClock()
{
    static DelayComponent::Clock clock;
    return clock;
}

// Being a function-local static, it is built on the first tap and keeps its history from then on,
// so taps on two different pedals count towards the same result.
Corvane::TapTempoCalculator& tapCalculator()
{
    // Shared by every delay pedal; the window's own tempo tap keeps its own calculator.
    static Corvane::TapTempoCalculator calculator (DelayComponent::tapHistory, DelayComponent::tapTimeoutMillis, 2.0, 960.0);
    return calculator;
}
} // namespace

DelayComponent::DelayComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : PedalComponent (p, name, "Delay", "PedalDelay.png", "ButtonLEDDelay.png", statusParameter, "Delay Status")
    , timeKnob (knobStrip(), knobFrames, false, {})
    , tempoKnob (knobStrip(), knobFrames, false, {})
    , mixKnob (knobStrip(), knobFrames, false, {})
    , feedbackKnob (knobStrip(), knobFrames, false, {})
    , syncSwitch (BinaryResources::getImage ("Delay", "ButtonDelayBPM.png"), false, {})
    , prePost (commonPicture ("ButtonPrePost.png"), true, {})
{
    const ParameterTextToValueMapper percent (0.0f, 100.0f, ScaleType::linear, 1, "%");
    // The time and tempo knobs get no value label, unlike mix and feedback; the two editable
    // readouts show their values instead.
    addKnob (timeKnob, timeParameter);
    addKnob (tempoKnob, tempoParameter);
    addKnob (mixKnob, mixParameter, mixLabel, percent);
    addKnob (feedbackKnob, feedbackParameter, feedbackLabel, percent);
    addSwitch (syncSwitch, syncParameter, true);
    addSwitch (prePost, positionParameter, true);

    // A learned control is aimed at the delay time itself, flagged as a tap. The limits are fixed
    // here, whereas tap() asks the delay for its range.
    auto tapData = MidiLearnRequest::Data::forTarget (timeParameter);
    tapData.minValue = 1.0f;
    tapData.maxValue = 2000.0f;
    tapData.tap = true;
    tapButton.setMidiLearn (&processor, tapData);
    addMakeVisibleAndListen (tapButton);

    const juce::Font readoutFont (DravelLookAndFeel::Fonts::getDefaultFont());
    for (auto* readout : { &millisecondReadout, &noteValueReadout })
    {
        readout->setFont (readoutFont.withHeight (14.0f), 0.6f);
        readout->setColour (juce::Label::outlineColourId, findColour (juce::ComboBox::outlineColourId));
        readout->setColour (juce::Label::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));
        // A single or double click starts editing, and losing the focus commits the typed text
        // rather than discarding it.
        readout->setEditable (true, true, false);
        readout->setMinimumHorizontalScale (1.0f);
        readout->setJustificationType (juce::Justification::centred);
        // Added hidden: onIdle decides which of the two is shown.
        addChildComponent (*readout);
    }
    millisecondReadout.setTitle ("Delay Time Millisecond Value");
    noteValueReadout.setTitle ("Delay Time Synced Beat Value");
    millisecondReadout.onTextChange = [this] { millisecondTextChanged(); };
    noteValueReadout.onTextChange = [this] { noteValueTextChanged(); };

    caption.setFont (juce::Font (DravelLookAndFeel::Fonts::getDefaultFontItalic()).withHeight (12.0f), 1.0f);
    caption.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    caption.setColour (juce::Label::textColourId, juce::Colour (185, 185, 186));
    caption.setMinimumHorizontalScale (0.6f);
    caption.setJustificationType (juce::Justification::centred);
    // The caption is only a printed legend, so it is kept out of the accessibility tree.
    caption.setAccessible (false);
    // Printed on the sync switch: clicks go through to it.
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    setReferenceSize (referenceSize, referenceSize);
}

//==============================================================================
void DelayComponent::setTapClock (Clock clock)
{
    tapClock() = std::move (clock);
}

// Cuts 0 to 1 into 21 equal steps and truncates: 0.5 gives 10.5 and so index 10. The result stays
// within 0 to 20 for every input, which lets callers index the list directly.
int DelayComponent::signatureIndex (float normalisedTempo)
{
    if (! (normalisedTempo > 0.0f)) // also NaN
        return 0;
    if (normalisedTempo >= 1.0f)
        return signatureCount - 1;
    const int index = static_cast<int> (normalisedTempo * static_cast<float> (signatureCount));
    return index < signatureCount ? index : signatureCount - 1;
}

// With a range of 1 to 2000, 500 ms gives 499 / 1999, about 0.25. The two early returns also cover
// the odd cases: NaN ends up as 0, and a range of zero width never reaches the division.
float DelayComponent::normalisedDelayTime (double millis, float minimum, float maximum)
{
    if (millis >= maximum)
        return 1.0f;
    if (! (millis > minimum)) // at or below the minimum
        return 0.0f;
    return static_cast<float> ((millis - minimum) / (static_cast<double> (maximum) - minimum));
}

bool DelayComponent::parseDelayTime (const juce::String& text, double& millis)
{
    std::istringstream in (text.toStdString());
    // The classic locale fixes the decimal separator as a point, whatever the global locale is.
    in.imbue (std::locale::classic());
    double value = 0.0;
    // The peek demands that the number ends the text, so "350" is accepted while "350 ms" is
    // refused. On failure millis keeps the caller's value.
    if (! (in >> value) || in.peek() != std::char_traits<char>::eof() || ! std::isfinite (value))
        return false;
    millis = value;
    return true;
}

//==============================================================================
juce::String DelayComponent::currentTimeText()
{
    const double millis = processor.getDelay (0).getParameterValueInRange (delayTimeModuleParameter);
    // Truncated (350.7 ms shows 350), but the single-precision road through the normalised parameter lands
    // some whole times a hair below themselves (501 comes back as 500.99997): a thousandth short counts.
    const double whole = std::isfinite (millis) ? std::trunc (juce::jlimit (-1.0e9, 1.0e9, millis) + 1.0e-3) : 0.0;
    return juce::String (static_cast<long long> (whole)) + " ms";
}

juce::String DelayComponent::currentSignatureText() const
{
    return QRVVelmoraQJAudioApplication::getDelaySignatures()[signatureIndex (parameterValue (tempoParameter))];
}

void DelayComponent::buttonClicked (juce::Button* button)
{
    if (button == &tapButton)
        tap();
}

void DelayComponent::tap()
{
    auto& calculator = tapCalculator();
    const auto& clock = tapClock();
    // Until the calculator has a usable rate for this tap, the delay time is left alone.
    if (! calculator.tapAsync (clock ? clock() : Corvane::TapTempoCalculator::currentTimeMillis()))
        return;
    const auto& range = processor.getDelay (0).getParameterRange (delayTimeModuleParameter);
    writeParameter (timeParameter, normalisedDelayTime (calculator.getTapRateMillis(), range.minimum, range.maximum));
}

// A number outside the delay's range is not refused: it is written as 0 or 1, and onIdle then
// replaces the typed text with the time really in use.
void DelayComponent::millisecondTextChanged()
{
    double millis = 0.0;
    if (! parseDelayTime (millisecondReadout.getText(), millis))
    {
        // Sent without notification, so restoring the text does not call this handler again.
        millisecondReadout.setText (currentTimeText(), juce::dontSendNotification);
        return;
    }
    const auto& range = processor.getDelay (0).getParameterRange (delayTimeModuleParameter);
    writeParameter (timeParameter, normalisedDelayTime (millis, range.minimum, range.maximum));
}

// Matches the typed text against the list without regard to case. It writes the middle of the
// step, not its edge, so rounding cannot tip it into a neighbour: entry 20 gives about 0.976,
// which signatureIndex turns into 20.5 and back into 20.
void DelayComponent::noteValueTextChanged()
{
    const juce::String typed = noteValueReadout.getText();
    const auto& signatures = QRVVelmoraQJAudioApplication::getDelaySignatures();
    for (int k = 0; k < signatures.size(); ++k)
        if (typed.equalsIgnoreCase (signatures[k]))
        {
            // the centre of the k-th of 21 steps
            writeParameter (tempoParameter, static_cast<float> (k) * 0.04761905f + 0.023809524f);
            return;
        }
    noteValueReadout.setText (currentSignatureText(), juce::dontSendNotification);
}

//==============================================================================
void DelayComponent::onIdle()
{
    PedalComponent::onIdle();

    const bool sync = parameterValue (syncParameter) >= 0.5f;
    // Touches the component only on a real change, since this runs on every idle pass.
    const auto show = [] (juce::Component& c, bool visible) {
        if (c.isVisible() != visible)
            c.setVisible (visible);
    };
    show (timeKnob, ! sync);
    show (millisecondReadout, ! sync);
    show (tempoKnob, sync);
    show (noteValueReadout, sync);
    // Tapping sets a time in milliseconds, which the pedal does not show while it follows the
    // tempo, so the button is enabled only with sync off.
    if (tapButton.isEnabled() == sync)
        tapButton.setEnabled (! sync);

    const auto refresh = [] (juce::Label& readout, const juce::String& text) {
        // Leaves a readout alone while the user types, otherwise the next idle pass would
        // overwrite the unfinished entry.
        if (readout.isBeingEdited())
            return;
        if (readout.getText() != text)
            readout.setText (text, juce::dontSendNotification);
        if (readout.getDescription() != text)
            readout.setDescription (text);
    };
    refresh (millisecondReadout, currentTimeText());
    refresh (noteValueReadout, currentSignatureText());
}

void DelayComponent::onResize()
{
    placeKnobsAndStatus (timeKnob, mixKnob, feedbackKnob);
    place (tempoKnob, controlScale, 245, 325);
    place (syncSwitch, controlScale, 413, 140);
    place (prePost, prePostScale, 325, 325);

    for (auto* c : { static_cast<juce::Component*> (&tapButton), static_cast<juce::Component*> (&millisecondReadout),
                     static_cast<juce::Component*> (&noteValueReadout) })
        c->setSize (98, 34);
    caption.setSize (65, 15);

    auto* helper = getResizeHelper();
    helper->setCenter (tapButton, 244, 40);
    // Both readouts share one spot, which works because onIdle never leaves the two visible
    // together.
    helper->setCenter (millisecondReadout, 406, 40);
    helper->setCenter (noteValueReadout, 406, 40);
    helper->setCenter (caption, 400, 141);
    helper->setCenterPreservingSize (mixLabel, 250, 145);
    helper->setCenterPreservingSize (feedbackLabel, 406, 261);
}
