/*
 * Builds and runs an amplifier panel from the table its subclass passes to buildFace. That call
 * copies the table, creates the widgets, binds those that have a parameter and sets the reference
 * size last, because the layout needs the widgets in place. From then on refreshFace brings
 * parameter values to the screen, while clicks on the power controls and channel buttons write
 * parameters. Placed owns its control through `widget`; its `slider`, `button` and `label` are
 * borrowed pointers. Lamp rectangles sit in a locked map shared by all panels, which
 * measureIndicators can fill ahead from another thread.
 */
#include "graphics/amps/BaseAmpComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/resources/BinaryResources.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/FilmStripMultiStateButton.h>
#include <corvane_gui_basics/FilmStripToggleButton.h>

#include <map>
#include <mutex>

namespace
{
/** The knob labels read 0.0 .. 10.0 over the knob's travel. */
Corvane::ParameterTextToValueMapper knobLabelMapper()
{
    return Corvane::ParameterTextToValueMapper (0.0f, 10.0f, Corvane::ScaleType::linear, 1, Corvane::String (""));
}

/** An overlay picture of the whole panel, kept only as the rectangle around its visible pixels (its lamp).
    The rectangle's edges lie on multiples of 8 picture pixels, so that it covers whole screen pixels at
    the window's half, three-quarter and full sizes and is drawn exactly as the whole overlay would be.
    `at` receives the rectangle's top-left corner in reference pixels. */
/** The visible rectangles of indicator overlays measured ahead, by "<group>/<name>". */
struct MeasuredIndicators
{
    // Guards `visible`; held for a lookup or a store, not while a picture is being measured.
    std::mutex mutex;
    std::map<juce::String, juce::Rectangle<int>> visible;
};

MeasuredIndicators& measuredIndicators()
{
    // A function-local static is initialised once even when several threads arrive together.
    static MeasuredIndicators measured;
    return measured;
}

// Looks the rectangle up and measures the overlay on a miss. Measuring runs outside the lock, so
// two threads may both measure one picture; the second store then overwrites the first with the
// same result.
juce::Rectangle<int> visibleBoundsOf (const juce::String& group, const juce::String& picture, const juce::Image& overlay)
{
    auto& measured = measuredIndicators();
    const juce::String key = group + "/" + picture;
    {
        const std::lock_guard<std::mutex> lock (measured.mutex);
        if (const auto found = measured.visible.find (key); found != measured.visible.end())
            return found->second;
    }
    const auto visible = ScreenSizedPicture::findVisibleBounds (overlay);
    const std::lock_guard<std::mutex> lock (measured.mutex);
    measured.visible[key] = visible;
    return visible;
}

// Cuts the lamp out of its overlay, rounding outwards to multiples of 8. Visible pixels from x =
// 1003 to 1050 give 1000 to 1056: 28 reference pixels wide, placed at 500. Eight picture pixels
// are 4 reference pixels, which scale by 1/2, 3/4 and 1 to 2, 3 and 4 whole pixels. The
// intersection stops the rounding from passing the picture's edge. An overlay without visible
// pixels gives a 1 x 1 component with no image.
std::unique_ptr<juce::ImageComponent> makeIndicator (const char* group, const char* picture, juce::Point<int>& at)
{
    const auto overlay = BinaryResources::getImage (group, picture);
    const auto visible = visibleBoundsOf (group, picture, overlay);
    constexpr int step = 8;
    const auto kept = visible.isEmpty()
                          ? juce::Rectangle<int>()
                          : juce::Rectangle<int>::leftTopRightBottom (visible.getX() / step * step, visible.getY() / step * step,
                                                                     (visible.getRight() + step - 1) / step * step,
                                                                     (visible.getBottom() + step - 1) / step * step)
                                .getIntersection (overlay.getBounds());
    auto indicator = std::make_unique<juce::ImageComponent>();
    // The clipped image still refers to the whole overlay's pixels; createCopy leaves the lamp
    // holding just its own rectangle.
    if (! kept.isEmpty())
        indicator->setImage (overlay.getClippedImage (kept).createCopy(), juce::RectanglePlacement::stretchToFit);
    indicator->setInterceptsMouseClicks (false, false);
    // Picture pixels are half reference pixels.
    indicator->setSize (juce::jmax (1, kept.getWidth() / 2), juce::jmax (1, kept.getHeight() / 2));
    // Left and top are multiples of 8, so halving them loses nothing.
    at = kept.getPosition() / 2;
    return indicator;
}

// Zero alpha hides the button but leaves it clickable, which setVisible (false) would not. The
// title remains for accessibility.
std::unique_ptr<juce::TextButton> makeChannelButton (const char* title)
{
    auto button = std::make_unique<juce::TextButton>();
    button->setAlpha (0.0f);
    button->setTitle (title);
    button->setSize (40, 40);
    return button;
}
} // namespace

// Runs the group's "Indicator" pictures through visibleBoundsOf for its stored result. The key,
// such as "Amp 2/IndicatorAmp2Lead.png", is the one makeIndicator looks up later, so the names in
// the face tables must match the catalogue's.
void BaseAmpComponent::measureIndicators (const juce::String& group)
{
    for (const auto& entry : ResourceCatalogue::entries)
        if (group == entry.group && juce::String (entry.name).startsWith ("Indicator"))
            visibleBoundsOf (group, entry.name, BinaryResources::getImage (group, entry.name));
}

BaseAmpComponent::BaseAmpComponent (QRVVelmoraQJAudioApplication& p, const juce::String& name)
    : AudioApplicationEditor (p, name)
    , processor (p)
{
}

BaseAmpComponent::~BaseAmpComponent()
{
    // The labels go while their knobs still exist. The `label` pointers in `controls` dangle from
    // here on.
    labels.clear();
}

// Gives null for an index outside the list, including the -1 of unbound controls, so callers must
// test the result. The range check has to come first because getUnchecked makes none.
juce::AudioProcessorParameter* BaseAmpComponent::parameter (int index) const
{
    const auto& parameters = processor.getParameters();
    return index >= 0 && index < parameters.size() ? parameters.getUnchecked (index) : nullptr;
}

void BaseAmpComponent::synchronizeKnobValue (juce::Slider& slider, int parameterIndex) const
{
    const auto* p = parameter (parameterIndex);
    if (p == nullptr)
        return;
    const float value = p->getValue();
    // On a slider running from 0 to 10, a value of 0.25 sets 2.5, and 1.3 counts as 1 and sets 10.
    const double v = value > 0.0f ? (value < 1.0f ? static_cast<double> (value) : 1.0) : 0.0; // NaN gives 0
    slider.setValue (slider.getMinimum() + (slider.getMaximum() - slider.getMinimum()) * v, juce::dontSendNotification);
}

//==============================================================================
void BaseAmpComponent::buildFace (const Face& f)
{
    // The panel works from its own copy; the text pointers inside still point to the table's
    // string literals.
    face = f;
    const juce::String group (face.group);
    // A face is built when it is shown: its pictures are held from here to its first paint. Where copies are
    // made on workers, the workers fetch them (the shadow, of another group, may need decoding).
    const bool decodeNow = ! ScreenSizedPicture::makesCopiesOnWorkers();
    skin = BinaryResources::getScreenSizedPicture (group, juce::String (face.skin), decodeNow);
    shadow = BinaryResources::getScreenSizedPicture ("Commons", "BackgroundShadow.png", decodeNow);
    auto* listener = static_cast<MidiLearnListener*> (&processor);

    // Added first, so the lamps lie behind the other children. They start hidden, and showChannel
    // lights one of them at the first refresh or channel click.
    if (face.channelParameter >= 0)
    {
        highIndicator = makeIndicator (face.group, face.high.indicator, highIndicatorAt);
        lowIndicator = makeIndicator (face.group, face.low.indicator, lowIndicatorAt);
        addChildComponent (*highIndicator);
        addChildComponent (*lowIndicator);
    }

    controls.resize (face.controls.size());
    for (size_t i = 0; i < face.controls.size(); ++i)
    {
        auto& placed = controls[i];
        // Each kind below sets either `slider` or `button`, and addBoundControl and refreshFace
        // choose their path by which one is set.
        placed.control = face.controls[i];
        const auto strip = BinaryResources::getImage (group, placed.control.image);
        switch (placed.control.kind)
        {
            case Kind::knob:
            {
                auto knob = std::make_unique<FilmStripKnob> (strip, knobFrames, false, juce::String());
                BinaryResources::keepStripAtDrawnSize (*knob, group, placed.control.image);
                // Taken before the move further down, which leaves `knob` empty.
                placed.slider = knob.get();
                knob->setMidiLearn (listener, MidiLearnRequest::Data::forTarget (placed.control.parameter));
                placed.widget = std::move (knob);
                break;
            }
            case Kind::threeWay:
            {
                // Handled as a slider with three frames, so refreshFace sets it through
                // synchronizeKnobValue as it does a knob.
                auto button = std::make_unique<FilmStripMultiStateButton> (strip, 3, false, juce::String());
                placed.slider = button.get();
                button->setMidiLearn (listener, MidiLearnRequest::Data::forTarget (placed.control.parameter));
                placed.widget = std::move (button);
                break;
            }
            case Kind::toggle:
            {
                auto button = std::make_unique<FilmStripToggleButton> (strip, placed.control.inverted, juce::String());
                placed.button = button.get();
                button->setMidiLearn (listener, MidiLearnRequest::Data::forTarget (placed.control.parameter));
                placed.widget = std::move (button);
                break;
            }
            case Kind::powerSwitch:
            case Kind::powerLamp:
            {
                // Power controls have no parameter, so they get no MIDI learn; a click on either
                // the switch or the lamp runs resetKnobs.
                auto button = std::make_unique<FilmStripToggleButton> (strip, placed.control.inverted, juce::String());
                button->momentary = true;
                button->setTitle (placed.control.kind == Kind::powerSwitch ? "Power Switch" : "Power Lamp");
                button->onClick = [this] { resetKnobs(); };
                placed.button = button.get();
                placed.widget = std::move (button);
                break;
            }
        }
    }

    // Controls with parameter -1 are left for the power loop below. The order of adding is also
    // the stacking order, later children lying on top.
    for (auto& placed : controls)
        if (placed.control.parameter >= 0)
            addBoundControl (placed);

    if (face.channelParameter >= 0)
    {
        highButton = makeChannelButton (face.high.title);
        lowButton = makeChannelButton (face.low.title);
        highButton->onClick = [this] { selectChannel (true); };
        lowButton->onClick = [this] { selectChannel (false); };
        addAndMakeVisible (*highButton);
        addAndMakeVisible (*lowButton);
    }

    // Going by kind makes the stacking independent of the table: "Amp 5" lists its switch before
    // its lamp, yet the lamp is added first. A face without a lamp simply adds none.
    for (auto kind : {Kind::powerLamp, Kind::powerSwitch})
        for (auto& placed : controls)
            if (placed.control.kind == kind)
                addAndMakeVisible (*placed.widget);

    for (auto& placed : controls)
        if (placed.control.kind == Kind::knob)
        {
            // The vector may move its unique_ptrs as it grows, but the labels stay where they are,
            // so the `label` pointers remain valid. Added last, the labels appear above the
            // controls.
            labels.push_back (std::make_unique<KnobListeningValueLabel>());
            placed.label = labels.back().get();
            placed.slider->attachValueLabel (placed.label, knobLabelMapper());
            addChildComponent (*placed.label);
        }

    // Must stay last: the layout it starts goes through the widgets, labels and channel parts made
    // above.
    setReferenceSize (referenceWidth, referenceHeight);
}

void BaseAmpComponent::addBoundControl (Placed& placed)
{
    if (placed.slider != nullptr)
        addMakeVisibleAndBind (*placed.slider, placed.control.parameter, -1);
    else
        addMakeVisibleAndBind (*placed.button, placed.control.parameter, -1);
}

// Writes parameters and leaves the widgets alone; refreshFace brings the knobs into line. Switches
// and the channel keep their values, since the tables list knobs alone in powerResetOrder.
void BaseAmpComponent::resetKnobs()
{
    for (int index : face.powerResetOrder)
        if (auto* p = parameter (index))
            p->setValueNotifyingHost (0.5f);
}

// Shows the lamp at once without waiting for the idle pass; which button is enabled changes in
// refreshFace.
void BaseAmpComponent::selectChannel (bool high)
{
    if (auto* p = parameter (face.channelParameter))
        writeWithGesture (*p, high ? 1.0f : 0.0f);
    showChannel (high);
}

// Needs both indicators, which exist only when the face has a channel parameter; both callers run
// only in that case.
void BaseAmpComponent::showChannel (bool high)
{
    highIndicator->setVisible (high);
    lowIndicator->setVisible (!high);
}

//==============================================================================
void BaseAmpComponent::paintFace (juce::Graphics& g)
{
    // JUCE paints children after their parent, so the controls come out over both the plate and
    // its shadow.
    const auto bounds = getLocalBounds().toFloat();
    skin.draw (g, bounds);
    shadow.draw (g, bounds);
}

// The cast picks out the film-strip knobs and passes over other widgets. The method is const, yet
// the action may change the knobs, because a const unique_ptr still gives access to a mutable
// object.
void BaseAmpComponent::forEachKnob (const std::function<void (FilmStripKnob&)>& action) const
{
    for (const auto& placed : controls)
        if (auto* knob = dynamic_cast<FilmStripKnob*> (placed.widget.get()))
            action (*knob);
}

void BaseAmpComponent::releasePictures()
{
    // Strips of toggles and three-way switches are not let go here.
    skin.releasePixels();
    shadow.releasePixels();
    forEachKnob ([] (FilmStripKnob& knob) { knob.releaseStripPixels(); });
}

void BaseAmpComponent::holdPictures()
{
    skin.holdFullPicture();
    shadow.holdFullPicture();
    forEachKnob ([] (FilmStripKnob& knob) { knob.holdFullStrip(); });
}

void BaseAmpComponent::askForPictures()
{
    // The same bounds as in paintFace, so the copies prepared here fit the next paint at this
    // size.
    const auto bounds = getLocalBounds().toFloat();
    const float scale = getApproximateScaleFactorForComponent (this);
    skin.prepare (bounds, scale);
    shadow.prepare (bounds, scale);
    forEachKnob ([] (FilmStripKnob& knob) { knob.prepareStrip(); });
}

bool BaseAmpComponent::holdsPictures() const
{
    // The shadow is not asked, so a face holding nothing but the shadow's pixels answers false.
    bool holds = skin.holdsPixels();
    forEachKnob ([&holds] (FilmStripKnob& knob) { holds = holds || knob.holdsStripPixels(); });
    return holds;
}

void BaseAmpComponent::refreshFace()
{
    // A control whose parameter is missing from refreshOrder is not refreshed here, so a new bound
    // control must be entered in both lists. An index without a control does nothing.
    for (int index : face.refreshOrder)
        for (auto& placed : controls)
        {
            if (placed.control.parameter != index)
                continue;
            if (placed.slider != nullptr)
                synchronizeKnobValue (*placed.slider, index);
            else if (auto* p = parameter (index))
                placed.button->setToggleState (p->getValue() >= 0.5f, juce::dontSendNotification);
        }

    if (face.channelParameter >= 0)
        if (auto* p = parameter (face.channelParameter))
        {
            // Exactly 0.5 counts as high. The active channel's button is disabled, leaving the
            // other one to be clicked.
            const bool high = p->getValue() >= 0.5f;
            highButton->setEnabled (!high);
            lowButton->setEnabled (high);
            showChannel (high);
        }
}

void BaseAmpComponent::layoutFace()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    // A label takes its knob's x and the face's common row for y: on "Amp 1" the knobs are centred
    // at y = 603 and their labels at 662.
    for (auto& placed : controls)
    {
        placed.widget->setTransform (juce::AffineTransform::scale (placed.control.scale));
        helper->setCenter (*placed.widget, placed.control.x, placed.control.y);
        if (placed.label != nullptr)
            helper->setCenterPreservingSize (*placed.label, placed.control.x, face.labelRowY);
    }
    if (face.channelParameter >= 0)
    {
        helper->setCenter (*highButton, face.high.x, face.high.y);
        helper->setCenter (*lowButton, face.low.x, face.low.y);
        // the lamps lie where they lie in the whole overlay (placed by their corner: centring them could
        // put them a pixel off at odd sizes)
        helper->setPosition (*highIndicator, highIndicatorAt.x, highIndicatorAt.y);
        helper->setPosition (*lowIndicator, lowIndicatorAt.x, lowIndicatorAt.y);
    }
}
