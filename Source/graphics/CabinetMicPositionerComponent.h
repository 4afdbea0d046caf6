#pragma once

#include "graphics/PointerComponent.h"

#include <corvane_audio/parameters/ParameterBinder.h>
#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_core/containers/Set.h>

#include <juce_gui_basics/juce_gui_basics.h>

class QRVVelmoraQJAudioApplication;

/** The microphone position pad of one cabinet slot: a 400 × 400 (reference pixels) area over the speaker
    picture with a microphone pointer on it. A plain drag moves the microphone across the speaker (X, Y),
    a vertical drag with ctrl changes its distance and a vertical drag with the right button turns it
    (angle). The pad writes four host parameters bound to its slots (0 X, 1 Y, 2 distance, 3 angle) and
    shows them again at every idle pass, so presets, undo and MIDI move the pointer too: the parameters are
    the truth, the pad keeps only the state of the current press and what it last showed.

    The pointer's centre moves inside the square 40..360 on both axes; the playable area is the circle
    inscribed in it, and a position outside the circle is shown (and, when dragged, stored) on the circle
    at the same angle from the centre. The pointer is drawn at distance × 0.25 + 0.5 of its size.

    A right click (or a ctrl click) on the pointer that did not turn it opens a menu to MIDI-learn X or Y,
    as a preset or as a global binding. A double click on the pointer puts the microphone back in the
    middle, at distance 0 and angle 0. Message thread only. */
class CabinetMicPositionerComponent : public Corvane::juce_ext::AudioApplicationEditor
{
public:
    /** The pad's parameter slots. */
    enum Slot
    {
        xSlot = 0,
        ySlot = 1,
        distanceSlot = 2,
        angleSlot = 3
    };

    enum class DragMode
    {
        none,
        position,
        distance,
        angle
    };

    /** Told about the changes the pad's own mouse gestures make (not about changes made elsewhere). */
    class MicPositionListener
    {
    public:
        virtual ~MicPositionListener() = default;
        /** After the parameter writes of one drag event or of a double-click reset. */
        virtual void onMicPositionChanged (CabinetMicPositionerComponent* pad) = 0;
        /** A press on the pointer. */
        virtual void onMicDraggingStarted (CabinetMicPositionerComponent* pad) = 0;
        /** Every release, also one whose press missed the pointer. */
        virtual void onMicDraggingEnded (CabinetMicPositionerComponent* pad) = 0;
    };

    static constexpr int referenceSize = 400;
    /** The square the pointer's centre moves in, in reference pixels: areaStart .. areaStart + areaSpan. */
    static constexpr int areaStart = 40;
    static constexpr int areaSpan = 320;
    /** A distance or angle drag over this many reference pixels moves its value over the whole range. */
    static constexpr int dragRange = 80;

    /** Menu ids of the MIDI-learn menu. */
    enum MenuItem
    {
        xPresetLearn = 1,
        xGlobalLearn = 2,
        yPresetLearn = 3,
        yGlobalLearn = 4
    };

    CabinetMicPositionerComponent (QRVVelmoraQJAudioApplication& application, const juce::String& name);
    ~CabinetMicPositionerComponent() override;

    /** Binds host parameter applicationIndex to one of the pad's slots. Bind all four slots before the
        pad is idled or used with the mouse; only the layout copes with a missing X or Y (it uses 0.5). */
    void registerParameterBinding (int applicationIndex, int slot);
    const Corvane::ParameterBinder& getParameterBinder() const { return binder; }

    /** Adds a listener unless it is already there; listeners are not owned. */
    void addMicPositionListener (MicPositionListener* listener);
    void removeMicPositionListener (MicPositionListener* listener);

    /** A normalised position (X, Y) limited to the playable circle: inside it the position itself,
        outside it the circle's point at the same angle from the centre. */
    static juce::Point<float> limitToCircle (juce::Point<float> position);
    /** The pointer's centre for a normalised position, in whole reference pixels (after limitToCircle). */
    static juce::Point<int> referenceCentreFor (juce::Point<float> position);
    /** The scale the pointer is drawn at for a distance 0..1. */
    static float pointerScaleFor (float distance) { return distance * 0.25f + 0.5f; }

    PointerComponent& getPointer() { return pointer; }
    const PointerComponent& getPointer() const { return pointer; }
    DragMode getDragMode() const { return dragMode; }

    /** The pad's MIDI-learn menu: X preset/global, a separator, Y preset/global (texts translated). */
    juce::PopupMenu createMidiLearnMenu() const;
    /** Starts MIDI learn for the chosen item; 0 (dismissed) or an unknown id does nothing. */
    void handleMidiLearnMenuResult (int itemId);

    void paint (juce::Graphics&) override {}
    void onIdle() override;
    void onResize() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

protected:
    /** Shows the MIDI-learn menu asynchronously at the mouse; the chosen id goes to
        handleMidiLearnMenuResult. Tests replace it to see when the menu would open. */
    virtual void showMidiLearnMenu();

private:
    /** The host parameter bound to a slot, or null when the slot is not bound. */
    juce::AudioProcessorParameter* parameterOf (int slot) const;
    /** The slot's normalised value; fallback when the slot is not bound. */
    float readSlot (int slot, float fallback) const;
    /** One complete change gesture of the slot's parameter; nothing when the slot is not bound. */
    void writeSlot (int slot, float value);
    /** Centres the pointer on the (limited) position. */
    void placePointer (juce::Point<float> position);
    /** True when p (pad pixels) lies inside the pointer as drawn, after its scale. */
    bool hitsPointer (juce::Point<float> p) const;
    double ratio() const;

    template <typename Call>
    void notifyListeners (Call call);

    QRVVelmoraQJAudioApplication& processor;
    PointerComponent pointer;
    Corvane::ParameterBinder binder;
    Corvane::Set<MicPositionListener*> listeners;

    DragMode dragMode = DragMode::none;
    bool moved = false;
    float startX = 0.0f;
    float startY = 0.0f;
    float startDistance = 0.0f;
    float startAngle = 0.0f;

    float lastX = -1.0f;
    float lastY = -1.0f;
    float lastDistance = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabinetMicPositionerComponent)
};
