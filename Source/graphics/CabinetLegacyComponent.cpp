/*
 * Shows two cabinet slots side by side and edits them through the processor's host parameters and
 * metadata. Clicks and drags write to the processor; onIdle() then reads the values back and
 * refreshes the controls without notifications, which is also how changes made elsewhere reach the
 * page. Both slots go through the same wiring and layout code and differ by a parameter offset,
 * their metadata keys and a second column of positions. The link flags belong to both slots: while
 * one is on, moving a linked control in one slot writes the other slot's parameter too. The slots
 * have to exist before they are wired, and the pictures are fetched by the first paint.
 */
#include "graphics/CabinetLegacyComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"

#include <core/cabinet/CabSimulator.h>

#include <corvane_core/memory/Singleton.h>
#include <corvane_core/text/JuceStringConversion.h>

#include <cstdlib>

using Corvane::String;
using Corvane::Variant;
using M = ApplicationMetadata;
using CabinetKeys = CabSimulator::Metadata;

namespace
{
// Host parameters of the two slots (slot 2 = slot 1 + slotOffset, except the source).
using P = ApplicationParameters;
constexpr int micX = P::CabMicX, micY = P::CabMicY, micDistance = P::CabMicDistance, micAngle = P::CabMicAngle,
              highPass = P::CabHighPass, lowPass = P::CabLowPass, resonance = P::CabResonance, phase = P::CabPhase,
              level = P::CabLevel, balance = P::Balance;
constexpr int slotOffset = P::Cab2Offset;
// Indexed by knob, like captionTexts, knobTitles and the knobY table in layoutSlot(): a change of
// the knobs' order has to be made in all of them, or a knob moves one parameter under another's
// caption.
constexpr int knobParameter[CabinetLegacyComponent::knobCount] { micDistance, micAngle, highPass, lowPass, resonance };

constexpr float levelMinimum = -18.0f, levelMaximum = 18.0f;
// Opacity of the source not in use. paint() stores this very constant and idleSlot() compares
// against it exactly, so both have to use the same one.
constexpr float dimmed = 0.4f;

const char* const captionTexts[CabinetLegacyComponent::knobCount] { "DISTANCE", "ANGLE", "HPF", "LPF", "RESONANCE" };
const char* const knobTitles[CabinetLegacyComponent::knobCount] { "Microphone Distance", "Microphone Angle",
                                                                  "High Pass Filter", "Low Pass Filter",
                                                                  "Resonance Level" };

// Takes slot 1's index and moves it on for the second slot; a slot other than 0 counts as the
// second. The balance is shared by both slots and must not go through here, and the source has
// sourceParameterOf() instead.
int parameterOf (int slot1Index, int slot)
{
    return slot1Index + (slot == 0 ? 0 : slotOffset);
}

const CabSimulator::CabinetHandler& cabinets()
{
    return Corvane::Singleton<CabSimulator::CabinetHandler>::getInstance();
}

juce::Image commons (const char* name)
{
    return BinaryResources::getImage (name);
}

/** The number after "Cab " of a built-in cabinet identifier; 0 when the text holds no number there. */
int cabinetNumber (const String& identifier)
{
    // The first four characters are skipped and strtol reads up to the first non-digit: "Cab 12"
    // gives 12. A minus sign is accepted too, so callers check both ends of the range.
    const std::string rest = identifier.substring (4).toStdString();
    return static_cast<int> (std::strtol (rest.c_str(), nullptr, 10));
}

juce::Font labelFont()
{
    return juce::Font (DravelLookAndFeel::Fonts::getDefaultFont());
}
} // namespace

//==============================================================================
int CabinetLegacyComponent::sourceParameterOf (int slot)
{
    return slot == 0 ? ApplicationParameters::CabModel : ApplicationParameters::Cab2Model;
}

// These two key methods return CabSimulator's names. The processor stores the values under its own
// names, so a key goes through getAudioProcessorMetadataKey() before it is used to read or write
// metadata.
const Corvane::String& CabinetLegacyComponent::irPathKey (int slot)
{
    return slot == 0 ? CabinetKeys::Cab1IRPath : CabinetKeys::Cab2IRPath;
}

const Corvane::String& CabinetLegacyComponent::cabinetModelKey (int slot)
{
    return slot == 0 ? CabinetKeys::Cab1InternalCabinetModel : CabinetKeys::Cab2InternalCabinetModel;
}

Corvane::ParameterTextToValueMapper CabinetLegacyComponent::knobMapper (int knob)
{
    using Corvane::ScaleType;
    // These ranges serve the value labels only. The knobs themselves hold the raw 0..1 parameter
    // value, which onIdle() writes unscaled: a high-pass knob at 0.5 stands for 10 + 390 x 0.5 =
    // 205 Hz.
    switch (knob)
    {
        case distanceKnob: return { 0.0f, 100.0f, ScaleType::linear, 0, "%" };
        case angleKnob: return { 0.0f, 45.0f, ScaleType::linear, 0, "" };
        case highPassKnob: return { 10.0f, 400.0f, ScaleType::linear, 0, "Hz" };
        case lowPassKnob: return { 6.0f, 22.05f, ScaleType::linear, 1, "KHz" };
        default: return { 0.0f, 100.0f, ScaleType::linear, 0, "%" };
    }
}

//==============================================================================
CabinetLegacyComponent::Slot::Slot (QRVVelmoraQJAudioApplication& p, int index)
    : cabinetMenu ("cabinetMenu" + juce::String (index + 1)),
      irMenu ("irMenu" + juce::String (index + 1)),
      previousCabinet (commons ("IconPrev.png"), 0.75f, "previousCabinet" + juce::String (index + 1)),
      nextCabinet (commons ("IconNext.png"), 0.75f, "nextCabinet" + juce::String (index + 1)),
      previousFile (commons ("IconPrev.png"), 0.75f, "previousFile" + juce::String (index + 1)),
      nextFile (commons ("IconNext.png"), 0.75f, "nextFile" + juce::String (index + 1)),
      internalSource (commons ("ButtonPower.png"), 0.75f, "internalSource" + juce::String (index + 1)),
      externalSource (commons ("ButtonPower.png"), 0.75f, "externalSource" + juce::String (index + 1)),
      phase (commons ("ButtonPhase.png"), 0.75f, "phase" + juce::String (index + 1)),
      distanceLink (commons ("ButtonLink.png"), 0.75f, "distanceLink" + juce::String (index + 1)),
      highPassLink (commons ("ButtonLink.png"), 0.75f, "highPassLink" + juce::String (index + 1)),
      lowPassLink (commons ("ButtonLink.png"), 0.75f, "lowPassLink" + juce::String (index + 1)),
      level (juce::Slider::LinearVertical, "level" + juce::String (index + 1)),
      pad (p, "CabinetMicPositionerView"),
      cabinetName ("cabinetName", {}),
      blendShare ("blendShare", {}),
      levelReadout ("levelReadout", {}),
      internalTitle ("internalTitle", "INTERNAL CABINET"),
      externalTitle ("externalTitle", "IMPULSE RESPONSE")
{
    // Looked up once for the slot: juce::Image is a reference-counted handle, so passing it to
    // each knob copies no pixels.
    const juce::Image knob = commons ("KnobDefault.png");
    for (int k = 0; k < knobCount; ++k)
    {
        knobs[static_cast<size_t> (k)] = std::make_unique<FilmStripKnob> (knob, 111, false, juce::String(), true);
        BinaryResources::keepStripAtDrawnSize (*knobs[static_cast<size_t> (k)], "Commons", "KnobDefault.png");
        captions[static_cast<size_t> (k)] = std::make_unique<AutoResizableLabel> ("caption", captionTexts[k]);
    }
}

CabinetLegacyComponent::CabinetLegacyComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : AudioApplicationEditor (p, name),
      processor (p),
      blend (juce::Slider::LinearHorizontal, "blend")
{
    chooserLauncher = makeDefaultFileChooserLauncher();
    // Both slots come before the first buildSlot(), which reaches its slot through getSlot() and
    // leaves callbacks that refer to it.
    slots[0] = std::make_unique<Slot> (p, 0);
    slots[1] = std::make_unique<Slot> (p, 1);

    // The same 0..1 range as the balance parameter, so onIdle() can write the parameter's value
    // straight into it; the level sliders, which run in decibels, need a conversion there.
    blend.setRange (0.0, 1.0);
    blend.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    for (int s = 0; s < 2; ++s)
        buildSlot (s);

    // The impulse-response menus are filled at once; the cabinet menus on their first opening.
    populateIRSelector (0);
    populateIRSelector (1);

    addMakeVisibleAndBind (blend, balance);
    blend.setTitle ("Cabinets Blend");
    blend.setMidiLearn (static_cast<MidiLearnListener*> (&processor), MidiLearnRequest::Data::forTarget (balance));

    setReferenceSize (referenceWidth, referenceHeight);
}

// Sets up one slot's looks, parameter bindings, callbacks and spoken titles; positions are left to
// layoutSlot(). It adds listeners and child components, so it is meant to run once for each slot.
void CabinetLegacyComponent::buildSlot (int s)
{
    Slot& slot = getSlot (s);
    const juce::String number (s + 1);
    const auto justification = s == 0 ? juce::Justification::centredLeft : juce::Justification::centredRight;
    auto* listener = static_cast<MidiLearnListener*> (&processor);

    // Labels: the default face at ratio x height; the read-outs let clicks through to what lies below.
    const std::pair<AutoResizableLabel*, float> labels[] { { &slot.cabinetName, 0.5f },  { &slot.blendShare, 0.5f },
                                                           { &slot.levelReadout, 0.25f }, { &slot.internalTitle, 1.0f },
                                                           { &slot.externalTitle, 1.0f } };
    for (const auto& [label, ratio] : labels)
    {
        label->setFont (labelFont(), ratio);
        label->setMinimumHorizontalScale (1.0f);
        label->setJustificationType (juce::Justification::centred);
    }
    for (auto& caption : slot.captions)
    {
        caption->setFont (labelFont(), 1.0f);
        caption->setMinimumHorizontalScale (1.0f);
        caption->setJustificationType (juce::Justification::centred);
    }
    // The loop above centred the titles along with the other labels, so this has to follow it.
    // Slot 1's titles start at their left edge and slot 2's end at their right edge, both towards
    // the outside of the page.
    slot.internalTitle.setJustificationType (justification);
    slot.externalTitle.setJustificationType (justification);
    // These labels lie over controls. The cabinet name covers most of its menu, and slot 1's blend
    // share spans 580 to 652 in reference pixels while the blend slider begins at 640; a label
    // taking clicks would block that part of the control.
    for (auto* label : { &slot.cabinetName, &slot.blendShare, &slot.levelReadout })
        label->setInterceptsMouseClicks (false, false);

    slot.level.setRange (levelMinimum, levelMaximum, 0.1);
    slot.level.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The level read-out is added later and would otherwise be drawn over the slider: in reference
    // pixels it reaches from 229 down to 301, while the slider starts at 284.
    slot.level.setAlwaysOnTop (true);
    addMakeVisibleAndBind (slot.level, parameterOf (level, s));
    addMakeVisibleAndBind (slot.phase, parameterOf (phase, s));

    slot.missingFileWarning.setImage (commons ("IconWarning.png"));
    addChildComponent (slot.missingFileWarning);

    // The pad edits the same distance and angle parameters as the two knobs, so either control
    // moves the other through the parameter. The horizontal and vertical positions have no knob
    // here.
    slot.pad.registerParameterBinding (parameterOf (micX, s), CabinetMicPositionerComponent::xSlot);
    slot.pad.registerParameterBinding (parameterOf (micY, s), CabinetMicPositionerComponent::ySlot);
    slot.pad.registerParameterBinding (parameterOf (micDistance, s), CabinetMicPositionerComponent::distanceSlot);
    slot.pad.registerParameterBinding (parameterOf (micAngle, s), CabinetMicPositionerComponent::angleSlot);

    slot.cabinetMenu.addListener (this);
    slot.irMenu.addListener (this);
    // The menu's own text is made invisible because the cabinetName label on top shows the choice,
    // with the display name that idleSlot() appends. The impulse-response menu has no such label
    // and keeps its text.
    slot.cabinetMenu.setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    slot.cabinetMenu.setTextWhenNothingSelected ("Select a cabinet...");
    slot.irMenu.setTextWhenNothingSelected ("No external IR Selected");

    // A component added later lies in front of those added before it, so the order matters where
    // two overlap: cabinetName has to come after cabinetMenu, or the menu's background would hide
    // the name.
    for (juce::Component* c : { static_cast<juce::Component*> (&slot.cabinetMenu), static_cast<juce::Component*> (&slot.irMenu),
                                static_cast<juce::Component*> (&slot.previousCabinet), static_cast<juce::Component*> (&slot.nextCabinet),
                                static_cast<juce::Component*> (&slot.previousFile), static_cast<juce::Component*> (&slot.nextFile),
                                static_cast<juce::Component*> (&slot.internalSource), static_cast<juce::Component*> (&slot.externalSource),
                                static_cast<juce::Component*> (&slot.distanceLink), static_cast<juce::Component*> (&slot.highPassLink),
                                static_cast<juce::Component*> (&slot.lowPassLink), static_cast<juce::Component*> (&slot.cabinetName),
                                static_cast<juce::Component*> (&slot.blendShare), static_cast<juce::Component*> (&slot.levelReadout),
                                static_cast<juce::Component*> (&slot.internalTitle), static_cast<juce::Component*> (&slot.externalTitle),
                                static_cast<juce::Component*> (&slot.pad) })
        addAndMakeVisible (c);
    for (auto& caption : slot.captions)
        addAndMakeVisible (*caption);

    for (int k = 0; k < knobCount; ++k)
    {
        FilmStripKnob& knob = *slot.knobs[static_cast<size_t> (k)];
        addMakeVisibleAndBind (knob, parameterOf (knobParameter[k], s));
        // The label remains the slot's own object and the knob is given its address. It is added
        // without being made visible, so it does not show just because the page was built.
        knob.attachValueLabel (&slot.valueLabels[static_cast<size_t> (k)], knobMapper (k));
        addChildComponent (slot.valueLabels[static_cast<size_t> (k)]);
        knob.setTitle ("Cabinet " + number + " " + knobTitles[k]);
        knob.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (parameterOf (knobParameter[k], s)));
    }
    // Only the knobs that have a link button are listened to. Angle and resonance have no partner
    // to follow them, and sliderValueChanged() holds no row for them.
    for (int k : { distanceKnob, highPassKnob, lowPassKnob })
        slot.knobs[static_cast<size_t> (k)]->addListener (this);
    slot.pad.addMicPositionListener (this);

    // Buttons act through their click callbacks.
    slot.previousCabinet.onClick = [this, s] { stepCabinet (s, -1); };
    // The slot number is captured by value, since s is gone by the time a button is clicked.
    slot.nextCabinet.onClick = [this, s] { stepCabinet (s, 1); };
    slot.previousFile.onClick = [this, s] { stepUserFile (s, -1); };
    slot.nextFile.onClick = [this, s] { stepUserFile (s, 1); };
    slot.cabinetMenu.setClickCallback ([this] { populateCabinetSelectors(); });
    slot.irMenu.setClickCallback ([this, s] { populateIRSelector (s); });
    slot.internalSource.onClick = [this, s] { setSource (s, false); };
    slot.externalSource.onClick = [this, s] { setSource (s, true); };
    // Capturing slot by reference refers to the Slot object itself, not to the local name; it is
    // held through a unique_ptr, so its address stays the same after this method returns. Both
    // slots' link buttons write one shared flag, and the next idle pass brings the other slot's
    // button into line.
    slot.distanceLink.onClick = [this, &slot] { setLink (M::CabsLinkDistance, slot.distanceLink.getToggleState()); };
    slot.highPassLink.onClick = [this, &slot] { setLink (M::CabsLinkHPF, slot.highPassLink.getToggleState()); };
    slot.lowPassLink.onClick = [this, &slot] { setLink (M::CabsLinkLPF, slot.lowPassLink.getToggleState()); };

    slot.level.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (parameterOf (level, s)));
    slot.phase.setMidiLearn (listener, MidiLearnRequest::Data::forTarget (parameterOf (phase, s)));

    slot.internalSource.setTitle ("Internal Cabinet " + number + " Model");
    slot.externalSource.setTitle ("External Cabinet " + number + " Impulse Response");
    slot.previousCabinet.setTitle ("Internal Cabinet " + number + " Previous Microphone");
    slot.nextCabinet.setTitle ("Internal Cabinet " + number + " Next Microphone");
    slot.previousFile.setTitle ("External Cabinet " + number + " Previous Impulse Response");
    slot.nextFile.setTitle ("External Cabinet " + number + " Next Impulse Response");
    slot.phase.setTitle ("Cabinet " + number + " Phase Switch");
    slot.distanceLink.setTitle ("Cabinet " + number + " Link Distance");
    slot.highPassLink.setTitle ("Cabinet " + number + " Link High Pass Filter");
    slot.lowPassLink.setTitle ("Cabinet " + number + " Link Low pass Filter");
    slot.level.setTitle ("Cabinet " + number + " Output Level");
    // Assistive tools skip these: the knobs and source switches carry full titles of their own,
    // set above, which the drawn captions would only repeat.
    for (juce::Component* c : { static_cast<juce::Component*> (&slot.internalTitle),
                                static_cast<juce::Component*> (&slot.externalTitle), static_cast<juce::Component*> (&slot.pad) })
        c->setAccessible (false);
    for (auto& caption : slot.captions)
        caption->setAccessible (false);
}

CabinetLegacyComponent::~CabinetLegacyComponent()
{
    // The alert may have closed and gone already, in which case the pointer reads null; one still
    // open is ended with result 0 before the page goes.
    if (auto* alert = errorAlert.getComponent(); alert != nullptr && alert->isCurrentlyModal())
        alert->exitModalState (0);
    // Released here in the body, while the other members still exist, rather than at its turn in
    // their destruction.
    chooser.reset();
}

//==============================================================================
juce::AudioProcessorParameter* CabinetLegacyComponent::parameter (int index) const
{
    const auto& parameters = processor.getParameters();
    // getUnchecked() does no bounds check of its own, so the range is tested first. An index
    // outside the list gives null, which callers have to test for.
    return index >= 0 && index < parameters.size() ? parameters.getUnchecked (index) : nullptr;
}

float CabinetLegacyComponent::parameterValue (int index) const
{
    auto* p = parameter (index);
    // A missing parameter reads as 0, the low end of its range: for a source that means the
    // internal cabinet, for the balance 100% of slot 1.
    return p != nullptr ? p->getValue() : 0.0f;
}

String CabinetLegacyComponent::metadataText (const String& key) const
{
    const Variant& value = processor.getMetadataValue (key);
    // A value of another type is not converted; it gives the fallback text, so callers always get
    // a string.
    return value.isString() ? value.stringValue() : String ("");
}

bool CabinetLegacyComponent::metadataFlag (const String& key) const
{
    const Variant& value = processor.getMetadataValue (key);
    // Only a stored boolean counts: a number 1 or the text "true" reads as off. Writers therefore
    // have to store a bool, as setLink() does.
    return value.isBoolean() && value.boolValue();
}

String CabinetLegacyComponent::getAudioProcessorMetadataKey (const String& key) const
{
    // Translates a key of CabSimulator into the processor's key for the same value. A key outside
    // this list gives the fallback at the end, so a new piece of cabinet metadata needs a line
    // here before the page can read or write it.
    if (key == CabinetKeys::Cab1IRPath)
        return M::Cab1IRPath;
    if (key == CabinetKeys::Cab1InternalCabinetModel)
        return M::Cab1InternalCabinetModel;
    if (key == CabinetKeys::AmpLock)
        return M::AmpCabinetLocked;
    if (key == CabinetKeys::Cab2IRPath)
        return M::Cab2IRPath;
    if (key == CabinetKeys::Cab2InternalCabinetModel)
        return M::Cab2InternalCabinetModel;
    return String ("");
}

//==============================================================================
void CabinetLegacyComponent::paint (juce::Graphics& g)
{
    // The page's pictures are decoded when it is first painted, not when the window opens on another page.
    if (! picturesLoaded)
    {
        leftPicture = BinaryResources::getScreenSizedPicture ("Commons", "CabMesa2001LeftBlur2.png");
        rightPicture = BinaryResources::getScreenSizedPicture ("Commons", "CabMesa2001RightBlur2.png");
        shadowPicture = BinaryResources::getScreenSizedPicture ("Commons", "BackgroundShadow.png");
        // Set whether or not the pictures were found, so a missing one is not looked up again at
        // each paint; the loop below tests for that case instead.
        picturesLoaded = true;
    }
    ScreenSizedPicture* pictures[2] { &leftPicture, &rightPicture };
    for (int s = 0; s < 2; ++s)
    {
        // The opacity is applied while drawing, so the shared picture itself is never changed.
        pictureAlpha[static_cast<size_t> (s)] = parameterValue (sourceParameterOf (s)) < 0.5f ? 1.0f : dimmed;
        // The opacity is stored before this test on purpose. idleSlot() asks for a repaint as long
        // as the stored value differs from the source's state, so leaving it stale for a missing
        // picture would repaint on every idle pass.
        if (! pictures[s]->isValid())
            continue;
        g.setOpacity (pictureAlpha[static_cast<size_t> (s)]);
        pictures[s]->draw (g, getLocalBounds().toFloat());
    }
    // The opacity stays set on the graphics context, so without this the shadow would be drawn at
    // slot 2's opacity, 0.4 while that slot plays its impulse response.
    g.setOpacity (1.0f);
    shadowPicture.draw (g, getLocalBounds().toFloat());
}

void CabinetLegacyComponent::onResize()
{
    auto* helper = getResizeHelper();
    // Without a helper there is no scale to place anything with. layoutSlot() uses the helper
    // untested and relies on this check.
    if (helper == nullptr)
        return;
    helper->setCenter (blend, referenceWidth / 2, 160, 320, 36);
    for (int s = 0; s < 2; ++s)
        layoutSlot (s);
}

void CabinetLegacyComponent::layoutSlot (int s)
{
    auto* helper = getResizeHelper();
    Slot& slot = getSlot (s);
    const bool left = s == 0;
    const int w = referenceWidth;

    struct Place
    {
        juce::Component* c;
        int width, height, x1, x2, y;
    };
    // Centres in reference pixels, x1 for slot 1 and x2 for slot 2. The columns are mirrored as a
    // whole, but the step buttons keep their reading order: from the left, slot 1 has switch,
    // previous, next (101, 141, 181) and slot 2 has previous, next, switch (1418, 1458, 1498).
    const Place places[] {
        { &slot.internalSource, 36, 36, 101, 1498, 160 },
        { &slot.previousCabinet, 36, 36, 141, 1418, 160 },
        { &slot.nextCabinet, 36, 36, 181, 1458, 160 },
        { &slot.cabinetMenu, 360, 36, 383, 1216, 160 },
        { &slot.cabinetName, 330, 36, 368, 1201, 160 },
        { &slot.blendShare, 72, 36, w / 2 - 184, w / 2 + 184, 160 },
        { &slot.internalTitle, 480, 18, w / 4 - 80, 3 * (w / 4) + 80, 198 },
        { &slot.levelReadout, 72, 72, 101, w - 101, 265 },
        { &slot.distanceLink, 36, 36, 262, 1341, 309 },
        { &slot.captions[distanceKnob].operator*(), 480, 18, 202, 1401, 344 },
        { &slot.captions[angleKnob].operator*(), 480, 18, 202, 1401, 424 },
        { &slot.level, 72, 320, 101, w - 101, 444 },
        { &slot.highPassLink, 36, 36, 262, 1341, 469 },
        { &slot.captions[highPassKnob].operator*(), 480, 18, 202, 1401, 504 },
        { &slot.lowPassLink, 36, 36, 262, 1341, 549 },
        { &slot.captions[lowPassKnob].operator*(), 480, 18, 202, 1401, 584 },
        { &slot.phase, 36, 36, 101, 1498, 629 },
        { &slot.captions[resonanceKnob].operator*(), 480, 18, 202, 1401, 664 },
        { &slot.externalTitle, 480, 18, w / 4 - 80, 3 * (w / 4) + 80, 700 },
        { &slot.missingFileWarning, 32, 32, 61, 1538, 740 },
        { &slot.externalSource, 36, 36, 101, 1498, 740 },
        { &slot.previousFile, 36, 36, 141, 1418, 740 },
        { &slot.nextFile, 36, 36, 181, 1458, 740 },
        { &slot.irMenu, 360, 36, 383, 1216, 740 },
    };
    // At their reference sizes scaled (buttons otherwise keep their picture's size).
    for (const auto& place : places)
        helper->setCenter (*place.c, left ? place.x1 : place.x2, place.y, place.width, place.height);

    // One height for each knob, tied to the table above: a caption sits 35 below its knob (309 and
    // 344, 629 and 664) and a link button shares its knob's height (309, 469, 549). Moving a row
    // means changing both places.
    const int knobY[knobCount] { 309, 389, 469, 549, 629 };
    for (int k = 0; k < knobCount; ++k)
    {
        FilmStripKnob& knob = *slot.knobs[static_cast<size_t> (k)];
        // The knob is shrunk by a transform and not by its bounds, which is why the call below
        // gives a centre but no size, unlike those for the other controls.
        knob.setTransform (juce::AffineTransform::scale (0.33f));
        helper->setCenter (knob, left ? 202 : 1401, knobY[k]);
        helper->setCenterPreservingSize (slot.valueLabels[static_cast<size_t> (k)], left ? 266 : 1337, knobY[k]);
    }
    helper->setCenter (slot.pad, left ? 582 : 1018, 506);
}

//==============================================================================
void CabinetLegacyComponent::onIdle()
{
    // The refresh sends no notifications throughout. A linked knob that notified from here would
    // reach sliderValueChanged() and write the partner's parameter, so a value merely being
    // displayed would change another one.
    blend.setValue (parameterValue (balance), juce::dontSendNotification);
    for (int s = 0; s < 2; ++s)
    {
        Slot& slot = getSlot (s);
        const float v = juce::jlimit (0.0f, 1.0f, parameterValue (parameterOf (level, s)));
        // The slider runs in decibels and the parameter from 0 to 1: a value of 0.75 puts the
        // slider at -18 + 36 x 0.75 = 9 dB.
        slot.level.setValue (slot.level.getMinimum() + (slot.level.getMaximum() - slot.level.getMinimum()) * v,
                             juce::dontSendNotification);
        slot.phase.setToggleState (parameterValue (parameterOf (phase, s)) >= 0.5f, juce::dontSendNotification);
    }

    // The knobs in the order distance, angle, resonance, high-pass, low-pass of slot 1, then slot 2.
    for (int s = 0; s < 2; ++s)
        for (int k : { distanceKnob, angleKnob, resonanceKnob, highPassKnob, lowPassKnob })
            getSlot (s).knobs[static_cast<size_t> (k)]->setValue (parameterValue (parameterOf (knobParameter[k], s)),
                                                                   juce::dontSendNotification);

    // Read once for the whole pass and given to both slots, so their link buttons agree.
    const bool linkDistance = metadataFlag (M::CabsLinkDistance);
    const bool linkHighPass = metadataFlag (M::CabsLinkHPF);
    const bool linkLowPass = metadataFlag (M::CabsLinkLPF);
    for (int s = 0; s < 2; ++s)
        idleSlot (s, linkDistance, linkHighPass, linkLowPass);

    const float b = parameterValue (balance);
    // The fraction is cut off, not rounded, and slot 1's share is taken from the same whole
    // number, so the two add up to 100: a balance of 0.555 shows 45% and 55%.
    const int n = static_cast<int> (juce::jlimit (0.0f, 1.0f, b) * 100.0f);
    getSlot (0).blendShare.setText (juce::String (100 - n) + "%", juce::dontSendNotification);
    getSlot (1).blendShare.setText (juce::String (n) + "%", juce::dontSendNotification);

    for (int s = 0; s < 2; ++s)
    {
        Slot& slot = getSlot (s);
        const float v = juce::jlimit (0.0f, 1.0f, parameterValue (parameterOf (level, s)));
        if (! (v == slot.levelShown)) // the text is made again only when the level moved
        {
            slot.levelShown = v;
            juce::String decibels (levelMinimum + (levelMaximum - levelMinimum) * v, 1);
            // A level just under the middle rounds to a negative zero: 0.4999 gives -0.0036 dB,
            // which prints as "-0.0". The sign is dropped so the read-out does not flicker between
            // two spellings of zero.
            if (decibels == "-0.0")
                decibels = "0.0";
            slot.levelReadout.setText (decibels + "\ndB", juce::dontSendNotification);
        }
        slot.pad.idle (false);
        followStoredPath (s);
    }
}

// Catches a path that changed without the menu, such as one from a preset. It runs on each idle
// pass, so the comparison with the listed path comes first and keeps the file check and the load
// request out of ordinary passes.
void CabinetLegacyComponent::followStoredPath (int s)
{
    const String stored = metadataText (getAudioProcessorMetadataKey (irPathKey (s)));
    const juce::String path = stored.toJuceString();
    if (path == listedPath[static_cast<size_t> (s)])
        return;
    populateIRSelector (s);
    // A missing file shows the warning only; one that is there but cannot play is reported at once.
    const FileCheck check = checkImpulseResponseFile (path);
    // The stored path is requested again as if newly chosen, and the processor's answer tells
    // whether the file can play. The left side of the && keeps a missing or unusable file from
    // being requested at all.
    const bool playable = check == FileCheck::usable
                          && processor.onMetadataValueChangeRequested (getAudioProcessorMetadataKey (irPathKey (s)),
                                                                       Variant (stored))
                                 .isOK();
    // While an alert is open no second one is raised.
    if (check != FileCheck::missing && ! playable && getErrorAlert() == nullptr)
        showIRLoadingErrorAlert (s);
}

void CabinetLegacyComponent::idleSlot (int s, bool linkDistance, bool linkHighPass, bool linkLowPass)
{
    Slot& slot = getSlot (s);
    const String identifier = metadataText (getAudioProcessorMetadataKey (cabinetModelKey (s)));
    const auto& table = cabinets().getBuiltInIrs();
    juce::String name = identifier.toJuceString();
    // The table is asked before the entry is fetched; an identifier it does not know is shown as
    // it stands, without a display name.
    if (table.containsKey (identifier))
        name << " - " << table.get (identifier)->getDisplayName().toJuceString();
    slot.cabinetName.setText (name, juce::dontSendNotification);

    const bool external = parameterValue (sourceParameterOf (s)) >= 0.5f;
    // Exact comparison works here because both sides are one of two constants, 1 or dimmed, and
    // are not computed. paint() then stores the new value, which ends the repaint requests.
    if ((external ? dimmed : 1.0f) != pictureAlpha[static_cast<size_t> (s)])
        repaint(); // the source changed elsewhere (MIDI, preset, undo): the cabinet picture follows
    slot.internalSource.setToggleState (! external, juce::dontSendNotification);
    // The two switches act as a pair: only the unlit one takes clicks, so a click can select the
    // other source but cannot switch both off.
    slot.internalSource.setInterceptsMouseClicks (external, false);
    slot.externalSource.setToggleState (external, juce::dontSendNotification);
    slot.externalSource.setInterceptsMouseClicks (! external, false);

    // Opacity is all that changes: the controls of the source not in use stay enabled and can be
    // set in advance. The filters, resonance, level and phase are in neither list and look the
    // same under both sources.
    const float internalAlpha = external ? dimmed : 1.0f;
    const float externalAlpha = external ? 1.0f : dimmed;
    for (juce::Component* c : { static_cast<juce::Component*> (&slot.cabinetMenu), static_cast<juce::Component*> (&slot.cabinetName),
                                static_cast<juce::Component*> (&slot.previousCabinet), static_cast<juce::Component*> (&slot.nextCabinet),
                                static_cast<juce::Component*> (slot.knobs[distanceKnob].get()),
                                static_cast<juce::Component*> (slot.knobs[angleKnob].get()),
                                static_cast<juce::Component*> (&slot.internalTitle), static_cast<juce::Component*> (&slot.pad) })
        c->setAlpha (internalAlpha);
    for (juce::Component* c : { static_cast<juce::Component*> (&slot.irMenu), static_cast<juce::Component*> (&slot.previousFile),
                                static_cast<juce::Component*> (&slot.nextFile), static_cast<juce::Component*> (&slot.externalTitle) })
        c->setAlpha (externalAlpha);

    slot.distanceLink.setToggleState (linkDistance, juce::dontSendNotification);
    slot.highPassLink.setToggleState (linkHighPass, juce::dontSendNotification);
    slot.lowPassLink.setToggleState (linkLowPass, juce::dontSendNotification);
}

//==============================================================================
void CabinetLegacyComponent::setSource (int s, bool external)
{
    // The source is a host parameter read with 0.5 as the border, here as in paint() and
    // idleSlot(); a different border in one place would let the picture and the switches disagree.
    auto* p = parameter (sourceParameterOf (s));
    if (p == nullptr)
        return;
    // A lit switch takes no clicks; should one arrive anyway it changes nothing and records no undo step.
    if ((p->getValue() >= 0.5f) != external)
        writeWithGesture (*p, external ? 1.0f : 0.0f);
    repaint();
}

void CabinetLegacyComponent::setLink (const String& key, bool on)
{
    // Only the flag changes. The two slots keep their different values until a linked control is
    // next moved, and its value then goes to the partner.
    processor.setMetadataValue (key, Variant (on));
    repaint();
}

void CabinetLegacyComponent::stepCabinet (int s, int direction)
{
    const int count = cabinets().getBuiltInIrs().size();
    const int n = cabinetNumber (metadataText (getAudioProcessorMetadataKey (cabinetModelKey (s))));
    int next;
    // Cabinets are numbered from 1 to count and stepping wraps round. With 8 in the table, next
    // goes 3 to 4 and 8 to 1, and previous goes 3 to 2 and 1 to 8. Text without a number reads as
    // 0 and leads to 1 or 8.
    if (direction > 0)
        next = n >= 0 && n < count ? n + 1 : 1;
    else
        next = n >= 2 && n <= count ? n - 1 : count; // a number beyond the table starts again from the last
    // The choice is stored as text, "Cab 4" for number 4, the same form cabinetNumber() reads at
    // the next step. The label is not touched here; idleSlot() renews it from the metadata.
    processor.setMetadataValue (getAudioProcessorMetadataKey (cabinetModelKey (s)),
                                Variant (String ("Cab ") + String (next, "%i")));
    // This flag is not kept per slot: stepping the cabinet of either one clears it.
    processor.setMetadataValue (getAudioProcessorMetadataKey (CabinetKeys::AmpLock), Variant (false));
    repaint();
}

// Passes a linked knob's move to the same knob of the other slot. The partner knob is then
// refreshed silently by onIdle(), so that refresh does not send the value back.
void CabinetLegacyComponent::sliderValueChanged (juce::Slider* slider)
{
    struct Link
    {
        int slot, knob;
        const String* key;
        int partner;
    };
    // One row for each linked knob in each direction: rows of slot 0 name the second slot's
    // parameter, rows of slot 1 the first slot's. Making another knob linkable takes two rows here
    // and a listener in buildSlot().
    const Link links[] {
        { 0, distanceKnob, &M::CabsLinkDistance, parameterOf (micDistance, 1) },
        { 0, highPassKnob, &M::CabsLinkHPF, parameterOf (highPass, 1) },
        { 0, lowPassKnob, &M::CabsLinkLPF, parameterOf (lowPass, 1) },
        { 1, distanceKnob, &M::CabsLinkDistance, micDistance },
        { 1, highPassKnob, &M::CabsLinkHPF, highPass },
        { 1, lowPassKnob, &M::CabsLinkLPF, lowPass },
    };
    for (const auto& link : links)
    {
        if (slider != getSlot (link.slot).knobs[static_cast<size_t> (link.knob)].get())
            continue;
        // The knob's value is already in the parameter's 0..1 range and is copied as it is: a
        // high-pass knob moved to 0.5 sets the partner to 0.5, whatever it held before.
        if (metadataFlag (*link.key))
            if (auto* p = parameter (link.partner))
                p->setValueNotifyingHost (static_cast<float> (slider->getValue()));
        // A knob appears in one row only, so the search ends here whether or not its link is on.
        return;
    }
}

void CabinetLegacyComponent::onMicPositionChanged (CabinetMicPositionerComponent* pad)
{
    // The pad changes the distance parameter itself, and the knob follows without a notification
    // in onIdle(), so the distance link has to be applied here as well as in sliderValueChanged().
    // Position and angle are not linked.
    if (! metadataFlag (M::CabsLinkDistance))
        return;
    // The pad's address tells which slot was dragged; a pad of neither slot gives -1 and changes
    // nothing.
    const int from = pad == &getSlot (0).pad ? micDistance : pad == &getSlot (1).pad ? parameterOf (micDistance, 1) : -1;
    if (from < 0)
        return;
    const int to = from == micDistance ? parameterOf (micDistance, 1) : micDistance;
    // The distance is read from the parameter and not from the pad, so the pad has to have written
    // it before it calls its listeners.
    if (auto* p = parameter (to))
        p->setValueNotifyingHost (parameterValue (from));
}

void CabinetLegacyComponent::onMicDraggingStarted (CabinetMicPositionerComponent*)
{
    repaint();
}

void CabinetLegacyComponent::onMicDraggingEnded (CabinetMicPositionerComponent*)
{
    repaint();
}
