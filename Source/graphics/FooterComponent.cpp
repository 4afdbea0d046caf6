/*
 * Runs the strip of module buttons, level knobs, meters and popups along the bottom of the window.
 * User actions write to parameters, metadata or popup visibility, and onIdle reads those sources
 * back and sets the buttons, knobs and meters to match, without notification so that nothing is
 * written twice. Because of this a click handler need not update the highlights itself. The same
 * idle pass switches the tuner on and off with its displays, opens and closes the MIDI learn
 * prompt, and passes idle calls on to the visible popups.
 */
#include "graphics/FooterComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "StandalonePluginHolder.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"

#include <corvane_core/math/LabeledParameterRangeSlice.h>
#include <corvane_core/math/NumericParameterRangeSlice.h>
#include <corvane_gui_basics/AlertManager.h>
#include <corvane_gui_basics/MidiConfigurableControl.h>

using Corvane::Variant;
using M = ApplicationMetadata;

namespace
{
using P = ApplicationParameters;
constexpr int stompsStatus = P::StompsStatus, ampStatus = P::AmpStatus, ampModel = P::AmpModel, cabStatus = P::CabStatus,
              gateThreshold = P::NoiseGateThreshold, outputLevel = P::OutputLevel;
// Listed from left to right; the order has to match captionX in onResize, as both are indexed by
// the same caption number.
const char* const footerCaptionTexts[] { "INPUT", "GATE", "TUNER", "STOMP BOXES", "AMPLIFIER", "CABINET", "MIDI", "OUTPUT" };

// A value that is missing or of another type counts as 0.
float numeric (const Variant& v)
{
    return v.isNumeric() ? v.numericValue<float>() : 0.0f;
}
} // namespace

FooterComponent::FooterComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name, ViewHost& viewHost)
    : AudioApplicationEditor (p, name),
      processor (p),
      host (viewHost),
      inputLevelButton (BinaryResources::getImage ("IconGear.png"), 0.7f, "inputLevelButton"),
      tunerButton (BinaryResources::getImage ("ButtonTunerModule.png"), false, {}, true),
      stompsButton (BinaryResources::getImage ("ButtonStompModule.png"), false, {}, true),
      ampButton (BinaryResources::getImage ("ButtonAmpModule.png"), false, {}, true),
      cabButton (BinaryResources::getImage ("ButtonCabModule.png"), false, {}, true),
      midiButton (BinaryResources::getImage ("ButtonMidiSettingsModule.png"), false, {}, true),
      cabinetLock (BinaryResources::getImage ("ButtonLock.png"), false, {}, true),
      inputKnob (BinaryResources::getImage ("KnobDefault.png"), 111, false, {}, true),
      outputKnob (BinaryResources::getImage ("KnobDefault.png"), 111, false, {}, true),
      gateKnob (BinaryResources::getImage ("KnobDefault.png"), 111, false, {}, true),
      inputLevelPopup (p),
      tunerPopup (p),
      miniTuner (p),
      midiSettingsPopup (p)
{
    // The footer's reference area is the full 1600 by 900, not just the strip, so clicks on its
    // empty parts must fall through to what lies beneath. Its children still receive theirs.
    setInterceptsMouseClicks (false, true);

    const juce::Colour fill = DravelLookAndFeel::getThemePrimaryColour();
    for (auto& meter : meters)
        meter = std::make_unique<VectorVerticalMeter> (fill, fill.withBrightness (0.2f), 48, juce::String());
    for (size_t i = 0; i < captions.size(); ++i)
        captions[i] = std::make_unique<AutoResizableLabel> (juce::String(), footerCaptionTexts[i]);

    auto* listener = static_cast<MidiLearnListener*> (&processor);
    stompsButton.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (stompsStatus));
    ampButton.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (ampStatus));
    cabButton.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (cabStatus));
    gateKnob.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (gateThreshold));
    outputKnob.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (outputLevel));

    for (auto& caption : captions)
    {
        caption->setColour (juce::Label::textColourId, juce::Colours::white);
        caption->setFont (caption->getFont(), 1.0f);
        caption->setJustificationType (juce::Justification::centred);
        caption->setMinimumHorizontalScale (1.0f);
    }

    addMakeVisibleAndListen (stompsButton);
    addMakeVisibleAndListen (ampButton);
    addMakeVisibleAndListen (cabButton);
    addMakeVisibleAndListen (tunerButton);
    tunerButton.setConfigurationMenuItemChecker (MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
    tunerButton.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (0x10003));
    tunerButton.addConfigurationMenuSeparator();
    // The new state has to be stored as well as shown, because onIdle sets the mini tuner's
    // visibility from this session value and would otherwise undo the toggle on its next pass.
    tunerButton.addConfigurationMenuItem ("Toggle Mini Tuner", [this] {
        miniTuner.setVisible (! miniTuner.isVisible());
        processor.setSessionMetadataValue (M::Session::TunerMiniVisibility, Variant (miniTuner.isVisible()));
    });
    addMakeVisibleAndListen (midiButton);
    for (auto& caption : captions)
        addAndMakeVisible (*caption);
    addMakeVisibleAndListen (cabinetLock);
    // The input level is session metadata, not a parameter, so this knob is only listened to:
    // sliderValueChanged stores its value and onIdle reads it back. The output and gate knobs are
    // bound to parameters instead.
    addMakeVisibleAndListen (inputKnob);
    addMakeVisibleAndBind (outputKnob, outputLevel);
    addMakeVisibleAndBind (gateKnob, gateThreshold);

    for (auto* knob : { &inputKnob, &outputKnob, &gateKnob })
        BinaryResources::keepStripAtDrawnSize (*knob, "Commons", "KnobDefault.png");
    inputKnob.attachValueLabel (&inputLabel, inputMapper());
    outputKnob.attachValueLabel (&outputLabel, outputMapper());
    gateKnob.attachValueLabel (&gateLabel, gateMapper());

    addMakeVisibleAndListen (inputLevelButton);
    for (auto* label : { &inputLabel, &outputLabel, &gateLabel })
    {
        label->setSize (valueLabelWidth, label->getHeight()); // "-24.0 dB" whole, shown and typed
        addChildComponent (*label);
    }
    for (auto& meter : meters)
    {
        addAndMakeVisible (*meter);
        meter->setEnabled (false);
        // An opaque component promises to fill its whole area, which spares repainting what is
        // behind the meters each time they move.
        meter->setOpaque (true);
    }
    // The popups are added after the controls so that they lie above them, and start hidden.
    for (auto* popup : std::initializer_list<juce::Component*> { &inputLevelPopup, &tunerPopup, &miniTuner,
                                                                  &midiSettingsPopup })
        addChildComponent (*popup);
    // Popup sizes are set once here; onResize only positions them.
    inputLevelPopup.setSize (InputLevelListenerComponent::referenceWidth, InputLevelListenerComponent::referenceHeight);
    tunerPopup.setSize (TunerComponent::referenceWidth, TunerComponent::referenceHeight);
    miniTuner.setSize (TunerMiniComponent::referenceWidth, TunerMiniComponent::referenceHeight);
    midiSettingsPopup.setSize (MidiSettingsComponent::referenceWidth, MidiSettingsComponent::referenceHeight);

    inputLevelButton.setSize (24, 24);
    inputLevelButton.setTitle ("Input Level Listener View");
    tunerButton.setTitle ("Tuner View");
    stompsButton.setTitle ("Pedals View");
    ampButton.setTitle ("Amplifier View");
    cabButton.setTitle ("Cabinet View");
    midiButton.setTitle ("MIDI Settings View");
    cabinetLock.setTitle ("Cabinet Lock Button");
    inputKnob.setTitle ("Input Level");
    // The controls carry titles of their own, so the captions would only repeat them to a screen
    // reader.
    for (auto& caption : captions)
        caption->setAccessible (false);
    setReferenceSize (1600, 900);
}

// Ends a prompt that is still modal before its window is destroyed with the footer. The prompt's
// callback holds a SafePointer and does nothing if it runs after the footer has gone.
FooterComponent::~FooterComponent()
{
    if (midiLearnWindow != nullptr && midiLearnWindow->isCurrentlyModal())
        midiLearnWindow->exitModalState (0);
}

//==============================================================================
Corvane::ParameterTextToValueMapper FooterComponent::inputMapper()
{
    return Corvane::ParameterTextToValueMapper (-12.0f, 12.0f, Corvane::ScaleType::linear, 1, "dB");
}

Corvane::ParameterTextToValueMapper FooterComponent::outputMapper()
{
    // Linear and symmetrical, so the middle of the knob is 0 dB and three quarters of the way is
    // +12 dB.
    return Corvane::ParameterTextToValueMapper (-24.0f, 24.0f, Corvane::ScaleType::linear, 1, "dB");
}

Corvane::ParameterTextToValueMapper FooterComponent::gateMapper()
{
    // Two slices meet at 1e-9: a fully closed knob reads "OFF", and everything above runs linearly
    // from -92 to 0 dB, so 0.5 reads about -46 dB.
    Corvane::PointersArray<Corvane::ParameterRangeSlice<float>> slices;
    Corvane::LabeledParameterRangeSlice<float> off (0.0f, 1e-9f, "OFF");
    Corvane::NumericParameterRangeSlice<float> on (
        1e-9f, 1.0f, Corvane::Range<float> { -92.0f, 0.0f, Corvane::ScaleType::linear, 0.0f, 0.0f, true, true }, "dB",
        "%.1f", true);
    slices.add (&off);
    slices.add (&on);
    return Corvane::ParameterTextToValueMapper (slices);
}

float FooterComponent::meterLevel (float peak)
{
    if (! (peak > 0.0f))
        return 0.0f; // silence, and anything that is not a number
    const float v = peak < 1.0f ? peak : 1.0f;
    return 9.0f * v / (8.0f * v + 1.0f);
}

//==============================================================================
void FooterComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const auto& half = BinaryResources::getImageTransform();
    for (juce::Component* c : { static_cast<juce::Component*> (&tunerButton), static_cast<juce::Component*> (&stompsButton),
                                static_cast<juce::Component*> (&ampButton), static_cast<juce::Component*> (&cabButton),
                                static_cast<juce::Component*> (&midiButton), static_cast<juce::Component*> (&cabinetLock),
                                static_cast<juce::Component*> (&inputKnob), static_cast<juce::Component*> (&outputKnob) })
        c->setTransform (half);
    // The gate knob uses the same picture as the other two but its own scale, so it is left out of
    // the loop above.
    gateKnob.setTransform (juce::AffineTransform::scale (0.36f));

    // The default size is given only while the width is still 0, so later resizes keep the size a
    // caption already has. The meters below follow the same rule.
    for (auto& caption : captions)
        if (caption->getWidth() == 0)
            caption->setSize (120, 16);
    for (auto& meter : meters)
        if (meter->getWidth() == 0)
            meter->setSize (8, 112);

    const int w = 1600;
    helper->setCenter (inputLevelButton, 230, 808);
    helper->setCenter (tunerButton, 530, 830);
    // The mini tuner takes the place of the tuner button and, having been added later, lies over
    // it when shown.
    helper->setCenter (miniTuner, 530, 830);
    helper->setCenter (stompsButton, 710, 830);
    helper->setCenter (ampButton, 890, 830);
    helper->setCenter (cabButton, 1070, 830);
    helper->setCenter (cabinetLock, 1120, 808);
    helper->setCenter (midiButton, 1250, 830);
    helper->setCenter (inputKnob, 170, 830);
    helper->setCenter (gateKnob, 350, 830);
    helper->setCenter (outputKnob, 1430, 830);
    const int captionX[] { 170, 350, 530, 710, 890, 1070, 1250, 1430 };
    for (size_t i = 0; i < captions.size(); ++i)
        helper->setCenter (*captions[i], captionX[i], 880);
    // Meters 0 and 1 are input left and right, 2 and 3 output left and right, the order in which
    // onIdle feeds them. The output pair mirrors the input pair, the same distances from the
    // opposite edge.
    helper->setCenter (*meters[0], 40, 830);
    helper->setCenter (*meters[1], 51, 830);
    helper->setCenter (*meters[2], w - 51, 830);
    helper->setCenter (*meters[3], w - 40, 830);
    helper->setCenterPreservingSize (inputLabel, 170, 766);
    helper->setCenterPreservingSize (outputLabel, 1430, 766);
    helper->setCenterPreservingSize (gateLabel, 350, 766);
    // The mini tuner is missing from this list on purpose of its place: it was positioned with the
    // strip above, while these three open in the centre of the window.
    for (auto* popup : std::initializer_list<juce::Component*> { &inputLevelPopup, &tunerPopup, &midiSettingsPopup })
        helper->setCenter (*popup, 800, 450);
}

//==============================================================================
void FooterComponent::flipParameter (int index)
{
    auto* parameter = processor.getParameters()[index];
    // Anything from 0.5 up counts as on, as in onIdle, and becomes exactly 0; anything lower
    // becomes exactly 1. The host is told, so it can follow the change.
    parameter->setValueNotifyingHost (parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
}

// Picks the cabinet that goes with the current amplifier model and sets it for both cabinet slots.
// The model value is cut into six steps numbered from 1: 0 gives "Cab 1" and 0.5 gives 3, then
// "Cab 4". A value of exactly 1 already gives 6 and must not be raised, or it would name a seventh
// cabinet.
void FooterComponent::updateLockedCabinet()
{
    const float model = processor.getParameters()[ampModel]->getValue();
    int n = static_cast<int> (juce::jlimit (0.0f, 1.0f, model) * 6.0f);
    if (n < 6)
        ++n;
    const Variant cabinet (Corvane::String ("Cab ") + Corvane::String (n, "%i"));
    processor.setMetadataValue (M::Cab1InternalCabinetModel, cabinet);
    processor.setMetadataValue (M::Cab2InternalCabinetModel, cabinet);
}

// Changes only the popup. The tuner's status, the button highlight and the mini tuner follow on
// the next idle pass.
void FooterComponent::changeTunerVisibility()
{
    tunerPopup.setVisible (! tunerPopup.isVisible());
}

// The three module buttons do two jobs: the first click brings up the module's view, and a click
// while that view is already shown switches the module on or off. The view is read once at the
// start, so a click that changes the view cannot also flip the status.
void FooterComponent::buttonClicked (juce::Button* button)
{
    const int view = host.getShownView();
    if (button == &stompsButton)
    {
        if (view != 0)
        {
            host.showView (0);
            repaint();
        }
        else
            flipParameter (stompsStatus);
    }
    else if (button == &ampButton)
    {
        if (view != 1)
        {
            host.showView (1);
            // With the lock on, opening the amplifier view brings the cabinets back in line with
            // the current model.
            const Variant& locked = processor.getMetadataValue (M::AmpCabinetLocked);
            if (locked.isBoolean() && locked.boolValue())
                updateLockedCabinet();
            repaint();
        }
        else
            flipParameter (ampStatus);
    }
    else if (button == &cabButton)
    {
        if (view != 2)
        {
            host.showView (2);
            repaint();
        }
        else
            flipParameter (cabStatus);
    }
    else if (button == &inputLevelButton)
        inputLevelPopup.setVisible (! inputLevelPopup.isVisible());
    else if (button == &tunerButton)
        changeTunerVisibility();
    else if (button == &midiButton)
        midiSettingsPopup.setVisible (! midiSettingsPopup.isVisible());
    else if (button == &cabinetLock)
    {
        // The button's state is stored at once, because onIdle sets the button from this metadata
        // and would otherwise turn it back. Locking also applies the matching cabinet straight
        // away; unlocking leaves the cabinets as they are.
        processor.setMetadataValue (M::AmpCabinetLocked, Variant (cabinetLock.getToggleState()));
        if (cabinetLock.getToggleState())
            updateLockedCabinet();
    }
}

// Handles only the input knob, the one knob here that is not bound to a parameter.
void FooterComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &inputKnob)
        processor.setSessionMetadataValue (M::Session::InputLevel, Variant (inputKnob.getValue()));
}

//==============================================================================
void FooterComponent::onIdle()
{
    auto& parameters = processor.getParameters();
    const auto status = [&parameters] (int i) { return parameters[i]->getValue() >= 0.5f; };
    // The position in this table doubles as the view number compared with getShownView below, so
    // the order must stay stomps, amplifier, cabinet, as in buttonClicked.
    const std::pair<juce::Button*, int> modules[] { { &stompsButton, stompsStatus }, { &ampButton, ampStatus },
                                                    { &cabButton, cabStatus } };
    const int view = host.getShownView();
    for (int i = 0; i < 3; ++i)
    {
        auto& [button, index] = modules[i];
        // Brightness tells whether the module is on, and the toggle state tells whether its view
        // is shown; the two are independent.
        const float alpha = status (index) ? 1.0f : 0.4f;
        if (button->getAlpha() != alpha)
            button->setAlpha (alpha);
        if (button->getToggleState() != (view == i))
            button->setToggleState (view == i, juce::dontSendNotification);
    }

    const Variant& locked = processor.getMetadataValue (M::AmpCabinetLocked);
    // A lock value that is missing or not a boolean counts as unlocked.
    const bool isLocked = locked.isBoolean() && locked.boolValue();
    if (cabinetLock.getToggleState() != isLocked)
        cabinetLock.setToggleState (isLocked, juce::dontSendNotification);

    // Silent on purpose: a notification from the input knob would reach sliderValueChanged and
    // write the value just read back into the session.
    const auto setKnob = [] (juce::Slider& knob, double value) {
        if (knob.getValue() != value)
            knob.setValue (value, juce::dontSendNotification);
    };
    setKnob (inputKnob, numeric (processor.getSessionMetadataValue (M::Session::InputLevel)));
    setKnob (outputKnob, parameters[outputLevel]->getValue());
    setKnob (gateKnob, parameters[gateThreshold]->getValue());

    // Only the input meters are divided by this factor before the curve is applied; the output
    // meters are used as read.
    const float scale = QRVVelmoraQJAudioApplication::inputMeterScalingFactor;
    meters[0]->setValue (meterLevel (processor.getInputMeterLeft().getMemory() / scale));
    meters[1]->setValue (meterLevel (processor.getInputMeterRight().getMemory() / scale));
    meters[2]->setValue (meterLevel (processor.getOutputMeterLeft().getMemory()));
    meters[3]->setValue (meterLevel (processor.getOutputMeterRight().getMemory()));

    auto& tuner = processor.getTuner();
    // The tuner is kept on only while the popup or the mini tuner is visible. Its parameter is
    // written only when the two disagree, not on every pass.
    const bool tunerShown = tunerPopup.isVisible() || miniTuner.isVisible();
    const bool tunerOn = tuner.getParameterValue (ChainTuner::statusParameter) >= 0.5f;
    if (tunerOn && ! tunerShown)
        tuner.setParameterValue (ChainTuner::statusParameter, 0.0f);
    else if (! tunerOn && tunerShown)
        tuner.setParameterValue (ChainTuner::statusParameter, 1.0f);

    // When the session asks for muting, the sound is muted while the full tuner is open and
    // released when it closes; the mini tuner alone does not mute. Without that setting this pass
    // leaves the mute parameter alone.
    const Variant& mute = processor.getSessionMetadataValue (M::Session::TunerMute);
    if (mute.isBoolean() && mute.boolValue())
    {
        const float wanted = tunerPopup.isVisible() ? 1.0f : 0.0f;
        if (tuner.getParameterValue (ChainTuner::muteParameter) != wanted)
            tuner.setParameterValue (ChainTuner::muteParameter, wanted);
    }

    // The highlight follows the popup's real visibility, so it is also right when a popup was
    // closed by something other than its button.
    const std::pair<juce::Button*, juce::Component*> toggles[] {
        { &inputLevelButton, &inputLevelPopup }, { &tunerButton, &tunerPopup }, { &midiButton, &midiSettingsPopup }
    };
    for (const auto& [button, popup] : toggles)
        if (button->getToggleState() != popup->isVisible())
            button->setToggleState (popup->isVisible(), juce::dontSendNotification);

    // The full tuner takes precedence over the mini one. The stored wish is not changed, so the
    // mini tuner returns once the popup closes.
    const Variant& mini = processor.getSessionMetadataValue (M::Session::TunerMiniVisibility);
    const bool miniWanted = ! tunerPopup.isVisible() && mini.isBoolean() && mini.boolValue();
    if (miniTuner.isVisible() != miniWanted)
        miniTuner.setVisible (miniWanted);

    auto* handler = processor.getMidiLearnHandler();
    const bool learning = handler != nullptr && handler->isLearning();
    // Both tests are needed to open the prompt once per learn: a window that has left its modal
    // state stays visible until its callback hides it, and must not be reopened in between.
    if (learning && (midiLearnWindow == nullptr || (! midiLearnWindow->isCurrentlyModal() && ! midiLearnWindow->isVisible())))
    {
        if (midiLearnWindow == nullptr)
        {
            midiLearnWindow = std::make_unique<MidiLearnAlertWindow>();
            midiLearnWindow->setAlwaysOnTop (true);
        }
        // Without an open MIDI input no control can answer: the prompt says so.
        const auto* holder = StandalonePluginHolder::getCurrent();
        // Without a standalone holder this cannot be checked here, so an input is taken to be
        // open.
        midiLearnWindow->setInputOpen (holder == nullptr || holder->isAnyMidiInputOpen());
        // Inside the window, like the other alerts: the window's keys (Escape) reach it, where a window of
        // its own would not get the keyboard from the window manager.
        auto* host = AlertManager::getTopLevelAudioProcessorEditor (this);
        // This local host hides the ViewHost member of the same name for the rest of the block.
        if (host == nullptr)
            host = getTopLevelComponent();
        if (midiLearnWindow->getParentComponent() != host)
            host->addChildComponent (*midiLearnWindow);
        midiLearnWindow->setCentrePosition (host->getLocalBounds().getCentre());
        // The callback runs later, when the prompt is dismissed, and the footer may be gone by
        // then.
        juce::Component::SafePointer<FooterComponent> self (this);
        // Entering the modal state also makes the window visible and gives it the keyboard. The
        // final false keeps JUCE from deleting it on dismissal, as midiLearnWindow owns it and
        // reuses it for the next learn.
        midiLearnWindow->enterModalState (true, juce::ModalCallbackFunction::create ([self] (int) {
            if (self == nullptr)
                return;
            // Dismissing the prompt also cancels the learn; otherwise the next idle pass would
            // find it still active and open the prompt again.
            self->processor.disableMidiLearn();
            self->midiLearnWindow->setVisible (false);
        }), false);
    }
    else if (! learning && midiLearnWindow != nullptr && midiLearnWindow->isCurrentlyModal())
        midiLearnWindow->exitModalState (0);
    // A learn that ended may have added a binding: an open MIDI panel shows it.
    if (wasLearning && ! learning && midiSettingsPopup.isVisible())
        midiSettingsPopup.refreshContent();
    // Updated only after the test above, so the end of a learn is noticed on exactly one pass.
    wasLearning = learning;

    // Hidden popups get no idle call from here.
    for (auto* popup : std::initializer_list<Corvane::juce_ext::AudioApplicationEditor*> {
             &inputLevelPopup, &tunerPopup, &miniTuner, &midiSettingsPopup })
        if (popup->isVisible())
            popup->idle (false);
}
