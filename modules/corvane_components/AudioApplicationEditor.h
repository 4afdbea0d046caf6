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
    idle() from its own onIdle(). Message thread only. */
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

    void timerCallback() override { idle (false); }

    /** One idle tick: skipped while not showing unless forced; the highest-priority pass every tick,
        onIdle every idleDivider-th tick. The window's own state (mapped, not minimised) is a question to
        the window system: it is asked once per pass, by the outermost editor whose tick runs; an editor
        ticked from inside that pass is showing when it and its parents up to that editor are visible. */
    void idle (bool force);

    void resized() override { onResize(); }
    void visibilityChanged() override;

    std::uint64_t getIdleTickCount() const { return idleTickCount; }

private:
    bool isShowingInPass() const;

    AudioApplication& application;
    std::unique_ptr<ComponentResizeHelper> resizeHelper;
    int idleDivider = 1;
    std::uint64_t idleTickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioApplicationEditor)
};

} // namespace juce_ext
} // namespace Corvane
