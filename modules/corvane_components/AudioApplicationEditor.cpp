#include <corvane_components/AudioApplicationEditor.h>

namespace Corvane
{
namespace juce_ext
{

AudioApplicationEditor::AudioApplicationEditor (AudioApplication& app, const juce::String& name)
    : juce::AudioProcessorEditor (app), application (app)
{
    setName (name);
}

AudioApplicationEditor::~AudioApplicationEditor()
{
    resizeHelper.reset();
}

void AudioApplicationEditor::addMakeVisibleAndListen (juce::Slider& slider, int zOrder) { addMakeVisibleAndListen (&slider, zOrder); }
void AudioApplicationEditor::addMakeVisibleAndListen (juce::Button& button, int zOrder) { addMakeVisibleAndListen (&button, zOrder); }
void AudioApplicationEditor::addMakeVisibleAndListen (juce::ComboBox& box, int zOrder) { addMakeVisibleAndListen (&box, zOrder); }

void AudioApplicationEditor::addMakeVisibleAndListen (juce::Slider* slider, int zOrder)
{
    addAndMakeVisible (slider, zOrder);
    slider->addListener (this);
}

void AudioApplicationEditor::addMakeVisibleAndListen (juce::Button* button, int zOrder)
{
    addAndMakeVisible (button, zOrder);
    button->addListener (this);
}

void AudioApplicationEditor::addMakeVisibleAndListen (juce::ComboBox* box, int zOrder)
{
    addAndMakeVisible (box, zOrder);
    box->addListener (this);
}

void AudioApplicationEditor::addMakeVisibleAndBind (juce::Slider& slider, int index, int zOrder)
{
    addMakeVisibleAndBind (&slider, index, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndBind (juce::Button& button, int index, int zOrder)
{
    addMakeVisibleAndBind (&button, index, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndBind (juce::Slider* slider, int index, int zOrder)
{
    const auto& parameters = application.getParameters();
    if (index < 0 || index >= parameters.size())
    {
        addAndMakeVisible (slider, zOrder);
        return;
    }
    juce::AudioProcessorParameter* p = parameters.getUnchecked (index);

    const double start = slider->getRange().getStart();
    const double end = slider->getRange().getEnd();
    slider->setDoubleClickReturnValue (true, static_cast<double> (p->getDefaultValue()) * (end - start) + slider->getMinimum(),
                                       juce::ModifierKeys::altModifier);
    addAndMakeVisible (slider, zOrder);

    slider->onDragStart = [p] { p->beginChangeGesture(); };
    slider->onValueChange = [p, slider] {
        const float minimum = static_cast<float> (slider->getMinimum());
        const float maximum = static_cast<float> (slider->getMaximum());
        float n = (static_cast<float> (slider->getValue()) - minimum) / (maximum - minimum);
        n = n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
        p->setValueNotifyingHost (n);
    };
    slider->onDragEnd = [p] { p->endChangeGesture(); };
    slider->setTitle (p->getName (72));
}

void AudioApplicationEditor::addMakeVisibleAndBind (juce::Button* button, int index, int zOrder)
{
    const auto& parameters = application.getParameters();
    addAndMakeVisible (button, zOrder);
    if (index < 0 || index >= parameters.size())
        return;
    juce::AudioProcessorParameter* p = parameters.getUnchecked (index);
    button->onClick = [p, button] { writeWithGesture (*p, button->getToggleState() ? 1.0f : 0.0f); };
    button->setTitle (p->getName (72));
}

void AudioApplicationEditor::writeWithGesture (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void AudioApplicationEditor::setReferenceSize (int width, int height)
{
    if (resizeHelper != nullptr)
        return;
    resizeHelper = std::make_unique<ComponentResizeHelper> (this, width, height);
    setSize (width, height);
}

namespace
{
/** The outermost editor whose unforced tick is running and that found itself showing (message thread). */
const juce::Component* showingPassRoot = nullptr;
} // namespace

bool AudioApplicationEditor::isShowingInPass() const
{
    if (showingPassRoot != nullptr)
        for (const juce::Component* c = this; c != nullptr && c->isVisible(); c = c->getParentComponent())
            if (c == showingPassRoot)
                return true;
    // Outside a pass, or not inside the editor running it: visible the whole way up, and the window not
    // minimised.
    const juce::Component* top = this;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        top = c;
    }
    auto* peer = top->getPeer();
    if (peer == nullptr)
        return false;
    // Whether the window is minimised is a round trip to the window system, and the window system tells
    // JUCE of no change of it that reaches us: the answer is kept for a short while when the window
    // shows (a minimised window runs passes for at most that long), and asked again on every pass while
    // it is minimised (passes come back on the first pass after it is restored).
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (peer != minimisedPeer || windowMinimised || now - minimisedAskedMs >= minimisedRecheckMs || now < minimisedAskedMs)
    {
        windowMinimised = peer->isMinimised();
        minimisedPeer = peer;
        minimisedAskedMs = now;
    }
    return ! windowMinimised;
}

void AudioApplicationEditor::idle (bool force)
{
    const bool showing = force || isShowingInPass();
    if (! showing)
        return;
    // Editors ticked from here on, inside this pass, need not ask the window system again.
    struct PassRoot
    {
        const juce::Component* const outer = showingPassRoot;
        PassRoot (const juce::Component* self, bool forced)
        {
            if (outer == nullptr && ! forced)
                showingPassRoot = self;
        }
        ~PassRoot() { showingPassRoot = outer; }
    } passRoot (this, force);
    onIdleHighestPriority();
    ++idleTickCount;
    if (idleDivider > 0 && idleTickCount % static_cast<std::uint64_t> (idleDivider) == 0)
        onIdle();
}

void AudioApplicationEditor::timerCallback()
{
    if (pacedInterval > 0)
    {
        // The watch over the blank: when it stopped coming (the window went), the timer runs the passes
        // again at their own interval.
        if (juce::Time::getMillisecondCounterHiRes() - lastVBlankMs > vBlankSilenceMs)
            stopPacing();
        return;
    }
    // In a window, the next passes may ride on its vertical blank (the first blank takes them over).
    if (vBlank == nullptr && getPeer() != nullptr)
        vBlank = std::make_unique<juce::VBlankAttachment> (this, [this] { onVBlank(); });
    idle (false);
}

void AudioApplicationEditor::onVBlank()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double blankPeriod = lastVBlankMs > 0.0 ? now - lastVBlankMs : 0.0;
    lastVBlankMs = now;
    if (! isTimerRunning())
        return; // the owner stopped the passes
    if (pacedInterval == 0 || getTimerInterval() != watchIntervalMs)
    {
        // Started, or started anew at another interval: the blank takes the passes over, the timer only
        // watches that the blank keeps coming.
        pacedInterval = getTimerInterval();
        startTimer (watchIntervalMs);
    }
    if (lastPacedPassMs > 0.0 && now - lastPacedPassMs < static_cast<double> (pacedInterval) - 0.5 * blankPeriod)
        return;
    lastPacedPassMs = now;
    idle (false);
}

void AudioApplicationEditor::stopPacing()
{
    startTimer (pacedInterval);
    pacedInterval = 0;
    lastVBlankMs = lastPacedPassMs = 0.0;
}

void AudioApplicationEditor::parentHierarchyChanged()
{
    // Taken out of its window: the timer runs the passes again at once.
    if (pacedInterval > 0 && getPeer() == nullptr)
        stopPacing();
}

void AudioApplicationEditor::visibilityChanged()
{
    if (isVisible())
        onIdle();
    onVisibilityChanged();
}

} // namespace juce_ext
} // namespace Corvane
