/*
 * Turns mouse gestures on a microphone pointer into changes of four bound host parameters, and
 * moves the pointer to follow those parameters. A press chooses the drag mode and notes the
 * starting values, drag events write through writeSlot, and the release clears the mode. The drag
 * code does not move the pointer itself: the next onIdle reads the parameters back and places,
 * scales and turns it. Dragged and displayed positions both pass through limitToCircle, so what is
 * stored and what is shown agree.
 */
#include "graphics/CabinetMicPositionerComponent.h"

#include "QRVVelmoraQJAudioApplication.h"

#include <corvane_audio/midi/MidiBinding.h>
#include <corvane_core/values/Variant.h>

#include <cmath>

namespace
{
/** A normalised parameter value read back as a coordinate; anything that is not a finite number counts
    as the fallback, so no NaN ever reaches the layout's integer conversion. */
float finiteOr (float value, float fallback)
{
    return std::isfinite (value) ? value : fallback;
}

/** One axis of a dragged position: reference pixels to 0..1 across the square the pointer moves in. */
float axisFromReference (double pixels)
{
    using Pad = CabinetMicPositionerComponent;
    if (!(pixels >= Pad::areaStart)) // also NaN
        return 0.0f;
    if (pixels > Pad::areaStart + Pad::areaSpan)
        return 1.0f;
    // Pixel 200 gives (200 - 40) / 320 = 0.5, the middle, and pixel 120 gives 0.25.
    return static_cast<float> ((pixels - Pad::areaStart) / Pad::areaSpan);
}
} // namespace

CabinetMicPositionerComponent::CabinetMicPositionerComponent (QRVVelmoraQJAudioApplication& application,
                                                              const juce::String& name)
    : Corvane::juce_ext::AudioApplicationEditor (application, name)
    , processor (application)
{
    // The pointer and its children let clicks through, so the pad receives the mouse events itself
    // and tests them with hitsPointer.
    pointer.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (pointer);
    setReferenceSize (referenceSize, referenceSize);
}

CabinetMicPositionerComponent::~CabinetMicPositionerComponent() = default;

void CabinetMicPositionerComponent::registerParameterBinding (int applicationIndex, int slot)
{
    binder.addBinding (applicationIndex, slot);
}

void CabinetMicPositionerComponent::addMicPositionListener (MicPositionListener* listener)
{
    if (listener != nullptr)
        listeners.addIfMissing (listener);
}

void CabinetMicPositionerComponent::removeMicPositionListener (MicPositionListener* listener)
{
    listeners.removeAllOccurences (listener);
}

template <typename Call>
void CabinetMicPositionerComponent::notifyListeners (Call call)
{
    // A copy, so a listener may remove itself (or another) while being told.
    const Corvane::Set<MicPositionListener*> current (listeners);
    // The copy still holds a listener that was removed during this round, so that listener may be
    // called once more and has to stay alive until the round ends.
    for (auto* listener : current)
        (listener->*call) (this);
}

juce::Point<float> CabinetMicPositionerComponent::limitToCircle (juce::Point<float> position)
{
    const float px = finiteOr (position.x, 0.5f);
    const float py = finiteOr (position.y, 0.5f);
    // Maps 0..1 to -1..1, where the playable circle has radius 1 around the origin. The corner (1,
    // 1) lies 1.41 away at 45 degrees and comes back as (0.854, 0.854), since (0.707 + 1) / 2 =
    // 0.854.
    const double x = (px - 0.5) * 2.0;
    const double y = (py - 0.5) * 2.0;
    if (std::sqrt (x * x + y * y) <= 1.0)
        return {px, py};

    double theta = y == 0.0 ? 0.0 : std::atan2 (y, x);
    if (theta < 0.0)
        theta += 2.0 * juce::MathConstants<double>::pi;
    return {static_cast<float> ((std::cos (theta) + 1.0) / 2.0), static_cast<float> ((std::sin (theta) + 1.0) / 2.0)};
}

juce::Point<int> CabinetMicPositionerComponent::referenceCentreFor (juce::Point<float> position)
{
    // The middle, 0.5, lands on 0.5 * 320 + 40 = 200, and the right edge, 1.0, on 360.
    const auto shown = limitToCircle (position);
    // A finite value inside the circle's square (0..1) after limiting, so the truncation is in range.
    return {static_cast<int> (juce::jlimit (0.0f, 1.0f, shown.x) * areaSpan + areaStart),
            static_cast<int> (juce::jlimit (0.0f, 1.0f, shown.y) * areaSpan + areaStart)};
}

double CabinetMicPositionerComponent::ratio() const
{
    const auto* helper = getResizeHelper();
    const double r = helper != nullptr ? helper->getRatio() : 1.0;
    // mouseDrag divides by this value, so zero, a negative number and NaN all become 1.
    return r > 0.0 ? r : 1.0;
}

juce::AudioProcessorParameter* CabinetMicPositionerComponent::parameterOf (int slot) const
{
    // An unbound slot yields -1, which the range check below turns into null just like an index
    // past the end of the parameter list.
    const int index = binder.getReverseBinding (slot, -1);
    const auto& parameters = processor.getParameters();
    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index] : nullptr;
}

float CabinetMicPositionerComponent::readSlot (int slot, float fallback) const
{
    const auto* parameter = parameterOf (slot);
    return parameter != nullptr ? finiteOr (parameter->getValue(), fallback) : fallback;
}

void CabinetMicPositionerComponent::writeSlot (int slot, float value)
{
    auto* parameter = parameterOf (slot);
    if (parameter == nullptr)
        return;
    writeWithGesture (*parameter, juce::jlimit (0.0f, 1.0f, value));
}

void CabinetMicPositionerComponent::placePointer (juce::Point<float> position)
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const auto centre = referenceCentreFor (position);
    helper->setCenter (pointer, centre.x, centre.y);
}

bool CabinetMicPositionerComponent::hitsPointer (juce::Point<float> p) const
{
    // The bounds in the parent include the pointer's transform, so the area that can be hit
    // shrinks and grows with the distance.
    return pointer.getBoundsInParent().toFloat().contains (p);
}

void CabinetMicPositionerComponent::onResize()
{
    placePointer ({readSlot (xSlot, 0.5f), readSlot (ySlot, 0.5f)});
}

void CabinetMicPositionerComponent::onIdle()
{
    const juce::Point<float> position{readSlot (xSlot, 0.5f), readSlot (ySlot, 0.5f)};
    const float distance = juce::jlimit (0.0f, 1.0f, readSlot (distanceSlot, 0.0f));

    // lastDistance starts at -1, outside 0..1, so the first pass always sets the scale. readSlot
    // lets no NaN through, which would differ from itself and repeat this work at every pass.
    if (distance != lastDistance)
    {
        pointer.setTransform (juce::AffineTransform::scale (pointerScaleFor (distance)));
        // The scale works from the origin and not from the pointer's centre, so the pointer has to
        // be placed again even if X and Y did not change.
        placePointer (position);
        lastDistance = distance;
    }

    const auto shown = limitToCircle (position);
    // The limited position is compared, so a parameter change that ends on the same point of the
    // circle moves nothing.
    if (shown.x != lastX || shown.y != lastY)
    {
        placePointer (position);
        lastX = shown.x;
        lastY = shown.y;
    }

    pointer.getKnob().setValue (readSlot (angleSlot, 0.0f), juce::dontSendNotification);
}

void CabinetMicPositionerComponent::mouseDown (const juce::MouseEvent& e)
{
    // A press beside the pointer leaves the mode at none, and mouseDrag then ignores the whole
    // gesture.
    if (!hitsPointer (e.position))
        return;

    notifyListeners (&MicPositionListener::onMicDraggingStarted);

    const auto& mods = e.mods;
    if (mods.isLeftButtonDown())
    {
        // Left alone moves the microphone, left with ctrl changes the distance, and left with ctrl
        // and the right button turns it.
        if (!mods.isCtrlDown())
            dragMode = DragMode::position;
        else
            dragMode = mods.isRightButtonDown() ? DragMode::angle : DragMode::distance;
    }
    else if (mods.isRightButtonDown())
    {
        dragMode = DragMode::angle;
    }

    startX = readSlot (xSlot, 0.5f);
    startY = readSlot (ySlot, 0.5f);
    // Distance and angle drags add their whole offset to these values and not to the last written
    // one, so rounding does not build up during a drag.
    startDistance = readSlot (distanceSlot, 0.0f);
    startAngle = readSlot (angleSlot, 0.0f);
}

void CabinetMicPositionerComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == DragMode::none)
        return;

    const double r = ratio();

    if (dragMode == DragMode::position)
    {
        const auto at = e.position;
        // Dividing by the ratio leads back to reference pixels: at ratio 2 the mouse at 400 is
        // pixel 200, or 0.5. The pointer's centre goes to the mouse, wherever on the pointer the
        // press was.
        const auto limited = limitToCircle ({axisFromReference (at.x / r), axisFromReference (at.y / r)});
        writeSlot (xSlot, limited.x);
        writeSlot (ySlot, limited.y);
    }
    else
    {
        // Vertical drag since the press, downwards positive, as a share of the drag range.
        const double range = dragRange * r;
        // At ratio 1, 20 pixels down give 20 / 80 = 0.25, so a distance of 0.5 becomes 0.75; at
        // ratio 2 the same change takes 40 pixels.
        const double d = juce::jlimit (-range, range, static_cast<double> (e.getDistanceFromDragStartY())) / range;
        if (dragMode == DragMode::distance)
        {
            writeSlot (distanceSlot, static_cast<float> (juce::jlimit (0.0, 1.0, startDistance + d)));
        }
        else
        {
            // The sign is reversed here: dragging up raises the angle, dragging down lowers it.
            writeSlot (angleSlot, static_cast<float> (juce::jlimit (0.0, 1.0, startAngle - d)));
            // Tells mouseUp that this right-button press was a turn, so its release does not open
            // the menu.
            moved = true;
        }
    }

    notifyListeners (&MicPositionListener::onMicPositionChanged);
}

void CabinetMicPositionerComponent::mouseUp (const juce::MouseEvent& e)
{
    // In JUCE the modifiers of a mouseUp still include the button being released, which is why the
    // right button can be tested here.
    if (!moved && hitsPointer (e.position) && (e.mods.isRightButtonDown() || e.mods.isCtrlDown()))
        showMidiLearnMenu();

    // Cleared before the listeners are told, so they read DragMode::none from getDragMode.
    dragMode = DragMode::none;
    moved = false;

    notifyListeners (&MicPositionListener::onMicDraggingEnded);
}

void CabinetMicPositionerComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!hitsPointer (e.position))
        return;

    writeSlot (xSlot, 0.5f);
    writeSlot (ySlot, 0.5f);
    writeSlot (distanceSlot, 0.0f);
    writeSlot (angleSlot, 0.0f);
    // Listeners hear of the reset once, after all four writes, and not once per parameter.
    notifyListeners (&MicPositionListener::onMicPositionChanged);
}

juce::PopupMenu CabinetMicPositionerComponent::createMidiLearnMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (xPresetLearn, TRANS ("X Position MIDI Learn - Preset"));
    menu.addItem (xGlobalLearn, TRANS ("X Position MIDI Learn - Global"));
    menu.addSeparator();
    menu.addItem (yPresetLearn, TRANS ("Y Position MIDI Learn - Preset"));
    menu.addItem (yGlobalLearn, TRANS ("Y Position MIDI Learn - Global"));
    return menu;
}

void CabinetMicPositionerComponent::handleMidiLearnMenuResult (int itemId)
{
    using Type = Corvane::MidiBinding::Type;
    int slot = -1;
    auto type = Type::Preset;
    switch (itemId)
    {
        case xPresetLearn:
            slot = xSlot;
            break;
        case xGlobalLearn:
            slot = xSlot;
            type = Type::Global;
            break;
        case yPresetLearn:
            slot = ySlot;
            break;
        case yGlobalLearn:
            slot = ySlot;
            type = Type::Global;
            break;
        default:
            return;
    }
    // MIDI learn needs the index of a host parameter, which an unbound slot does not have.
    if (!binder.hasReverseBinding (slot))
        return;
    processor.enableMidiLearn (type, binder.getReverseBinding (slot), 0.0f, 1.0f, Corvane::Variant::null, false,
                               nullptr);
}

void CabinetMicPositionerComponent::showMidiLearnMenu()
{
    // The menu answers asynchronously, possibly after the pad has been deleted.
    juce::Component::SafePointer<CabinetMicPositionerComponent> self (this);
    createMidiLearnMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                         [self] (int result)
                                         {
                                             if (self != nullptr)
                                                 self->handleMidiLearnMenuResult (result);
                                         });
}
