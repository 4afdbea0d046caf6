/*
 * Ties each control of a pedal to a parameter index and keeps the two in step. addKnob and
 * addSwitch bind a control and append it to the knobs or switches list; onIdle walks both lists
 * and copies host values that differ back into the controls. The lists hold plain pointers, so a
 * registered control must outlive the last idle pass. Placement works in reference coordinates
 * through the resize helper, while the size on screen comes from a scale transform.
 */
#include "graphics/PedalComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/resources/BinaryResources.h"

PedalComponent::PedalComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name, const juce::String& group,
                                const juce::String& facePicture, const juce::String& lampPicture, int statusParameter,
                                const juce::String& footswitchTitle)
    : AudioApplicationEditor (p, name)
    , processor (p)
    , footswitch (commonPicture ("ButtonFootswitch.png"), false, {})
    , lamp (BinaryResources::getImage (group, lampPicture), false, {})
    , face (BinaryResources::getScreenSizedPicture (group, facePicture))
{
    // The face's margins overlap the neighbouring pedals: only the controls take clicks.
    setInterceptsMouseClicks (false, true);
    // Both controls are bound to the same status parameter, but only the footswitch takes part in
    // MIDI learn.
    addSwitch (footswitch, statusParameter, true);
    addSwitch (lamp, statusParameter, false);
    footswitch.setTitle (footswitchTitle);
}

juce::Image PedalComponent::knobStrip()
{
    return commonPicture ("KnobQJPedals.png");
}

juce::Image PedalComponent::commonPicture (const char* name)
{
    return BinaryResources::getImage (name);
}

void PedalComponent::addKnob (FilmStripKnob& knob, int parameter)
{
    BinaryResources::keepStripAtDrawnSize (knob, "Commons", "KnobQJPedals.png");
    knob.setMidiLearn (&processor, MidiLearnRequest::Data::forTarget (parameter));
    addMakeVisibleAndBind (knob, parameter);
    knobs.emplace_back (&knob, parameter);
}

void PedalComponent::addKnob (FilmStripKnob& knob, int parameter, KnobListeningValueLabel& label,
                              const Corvane::ParameterTextToValueMapper& mapper)
{
    // The simpler overload does the binding and listing, so a knob with a label is still listed
    // only once.
    addKnob (knob, parameter);
    addChildComponent (label);
    knob.attachValueLabel (&label, mapper);
}

void PedalComponent::addSwitch (FilmStripToggleButton& button, int parameter, bool learn)
{
    if (learn)
        button.setMidiLearn (&processor, MidiLearnRequest::Data::forTarget (parameter));
    addMakeVisibleAndBind (button, parameter);
    switches.emplace_back (&button, parameter);
}

void PedalComponent::place (juce::Component& control, float scale, int x, int y)
{
    // A transform acts in the parent's coordinates and so moves a control as well as shrinking it;
    // the centring therefore follows it.
    control.setTransform (juce::AffineTransform::scale (scale));
    getResizeHelper()->setCenter (control, x, y);
}

void PedalComponent::placeKnobsAndStatus (juce::Component& left, juce::Component& top, juce::Component& right)
{
    // The middle of the 650-pixel face is x = 325; the outer knobs sit 80 to either side, at 245
    // and 405.
    place (left, controlScale, 245, 325);
    place (top, controlScale, 325, 175);
    place (right, controlScale, 405, 325);
    place (lamp, controlScale, 325, 425);
    place (footswitch, controlScale, 325, 500);
}

float PedalComponent::parameterValue (int index) const
{
    // The index must belong to an existing parameter, because the result is dereferenced at once.
    return processor.getParameters()[index]->getValue();
}

void PedalComponent::writeParameter (int index, float normalisedValue)
{
    writeWithGesture (*processor.getParameters()[index], normalisedValue);
}

void PedalComponent::paint (juce::Graphics& g)
{
    face.draw (g, getLocalBounds().toFloat());
}

void PedalComponent::onIdle()
{
    for (const auto& [knob, index] : knobs)
    {
        const double value = parameterValue (index);
        if (knob->getValue() == value)
            continue;
        // Without a notification the refresh is not mistaken for a user's move and sent back to
        // the parameter.
        knob->setValue (value, juce::dontSendNotification);
        // The value label hears only notified changes: bring its text along unless it is being typed into.
        if (auto* label = static_cast<SliderMidiAware*> (knob)->getValueLabel(); label != nullptr && ! label->isBeingEdited())
            label->sliderValueChanged (knob);
    }
    for (const auto& [button, index] : switches)
    {
        const bool on = parameterValue (index) >= 0.5f;
        if (button->getToggleState() != on)
            button->setToggleState (on, juce::dontSendNotification);
    }
}
