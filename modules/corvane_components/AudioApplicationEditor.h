#pragma once

#include <corvane_components/AudioApplication.h>
#include <corvane_components/ComponentResizeHelper.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Corvane
{
namespace juce_ext
{

/** The base of every window, view and panel of the interface: an editor on the application that binds
    sliders and buttons to host parameters (with change gestures, so the undo history sees one action
    per drag or click), adds controls and listens to them in one call, turns its timer into idle passes
    (the views poll the application; the processor sends no change notifications) and lays its children
    out against a reference size.

    The timer is not started here: the owner starts it, or a parent editor drives a child by calling its
    idle() from its own onIdle(). Message thread only.

    While the editor is in a window, its passes ride on the window's vertical blank, which the window
    runs anyway to put repaints on screen: from the first blank after the timer started, a pass runs on
    the first blank at least the timer's interval (less half a blank period) after the last one, and the
    timer only looks once a second that the blank still comes. One timer wake-up then serves both
    the screen and the pass instead of each waking the message thread on its own. When the editor
    leaves its window, or the blank stops, the timer runs the passes again at their interval; starting
    the timer anew while the blank paces the passes changes their interval, stopping it stops them. */
class AudioApplicationEditor : public juce::AudioProcessorEditor,
                               public juce::Slider::Listener,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener,
                               public juce::Timer
{
public:
    AudioApplicationEditor (AudioApplication& application, const juce::String& name);
    ~AudioApplicationEditor() override;

    AudioApplication& getApplication() const { return application; }
    /** Writes a host parameter as one user action: inside its own change gesture, so the host and the undo
        history see one step. */
    static void writeWithGesture (juce::AudioProcessorParameter& parameter, float normalisedValue);
    ComponentResizeHelper* getResizeHelper() const { return resizeHelper.get(); }

    virtual void onSampleRateChange (float) {}
    virtual void onBlockSizeChange (int) {}

    virtual void addMakeVisibleAndListen (juce::Slider& slider, int zOrder = -1);
    virtual void addMakeVisibleAndListen (juce::Button& button, int zOrder = -1);
    virtual void addMakeVisibleAndListen (juce::ComboBox& comboBox, int zOrder = -1);
    virtual void addMakeVisibleAndListen (juce::Slider* slider, int zOrder = -1);
    virtual void addMakeVisibleAndListen (juce::Button* button, int zOrder = -1);
    virtual void addMakeVisibleAndListen (juce::ComboBox* comboBox, int zOrder = -1);

    /** Binds the control to the host parameter at parameterIndex; an index outside the host parameters
        leaves it unbound (it is still added). */
    virtual void addMakeVisibleAndBind (juce::Slider& slider, int parameterIndex, int zOrder = -1);
    virtual void addMakeVisibleAndBind (juce::Button& button, int parameterIndex, int zOrder = -1);
    virtual void addMakeVisibleAndBind (juce::Slider* slider, int parameterIndex, int zOrder = -1);
    virtual void addMakeVisibleAndBind (juce::Button* button, int parameterIndex, int zOrder = -1);

    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}

    /** The first call creates the resize helper with this reference size and sizes the editor to it;
        later calls do nothing. */
    virtual void setReferenceSize (int width, int height);

    virtual void onIdle() {}
    virtual void onIdleHighestPriority() {}
    virtual void onResize() {}
    virtual void onVisibilityChanged() {}

    void timerCallback() override;

    /** One idle tick: skipped while not showing unless forced; the highest-priority pass every tick,
        onIdle every idleDivider-th tick. The window's own state (not minimised) is a question to the
        window system: the outermost editor whose tick runs asks it, at most once per pass, and while the
        window shows at most every minimisedRecheckMs (a minimised window asks on every pass); an editor
        ticked from inside that pass is showing when it and its parents up to that editor are visible. */
    void idle (bool force);

    void resized() override { onResize(); }
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    std::uint64_t getIdleTickCount() const { return idleTickCount; }

    /** True while the window's vertical blank, not the timer, runs this editor's passes. */
    bool arePassesPacedByVBlank() const { return pacedInterval > 0; }
    /** The passes' interval: the timer's, or while the blank paces them, the one they had on the timer. */
    int getIdleInterval() const { return pacedInterval > 0 ? pacedInterval : getTimerInterval(); }

    /** How long the window system's answer that the window is not minimised is trusted (milliseconds). */
    static constexpr int minimisedRecheckMs = 250;

private:
    bool isShowingInPass() const;
    void onVBlank();
    void stopPacing();

    AudioApplication& application;
    std::unique_ptr<ComponentResizeHelper> resizeHelper;
    int idleDivider = 1;
    std::uint64_t idleTickCount = 0;
    // Pacing by the vertical blank: the timer's interval (0 before the first blank), when the last blank
    // and the last paced pass came (milliseconds, high resolution; 0 before the first).
    static constexpr int watchIntervalMs = 1000, vBlankSilenceMs = 100;
    int pacedInterval = 0;
    double lastVBlankMs = 0.0, lastPacedPassMs = 0.0;
    std::unique_ptr<juce::VBlankAttachment> vBlank;

    // The window's minimised state as last asked, of which window and when (high-resolution milliseconds).
    mutable bool windowMinimised = false;
    mutable const juce::ComponentPeer* minimisedPeer = nullptr;
    mutable double minimisedAskedMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioApplicationEditor)
};

} // namespace juce_ext
} // namespace Corvane
