// The six amplifier faces: every control where the face's table puts it (at full and half size), bound to
// its parameter, learning MIDI for it; the power controls, channel buttons, indicators, toggles and
// three-way switches; value labels. Headless: the faces are built and driven without a window.
#include "Source/graphics/popups/PopupTestSupport.h"
#include "modules/corvane_gui_basics/WidgetTestSupport.h"

#include "graphics/amps/AmpegSVTComponent.h"
#include "graphics/amps/BassmanComponent.h"
#include "graphics/amps/Plexi1987Component.h"
#include "graphics/amps/SuperReverbComponent.h"
#include "graphics/amps/UberschallComponent.h"
#include "graphics/amps/WizardComponent.h"
#include "graphics/resources/BinaryResources.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/FilmStripMultiStateButton.h>
#include <corvane_gui_basics/FilmStripToggleButton.h>
#include <corvane_gui_basics/KnobListeningValueLabel.h>

#include <functional>
#include <map>
#include <vector>

using namespace PopupTesting;
using Corvane::Testing::left;
using Corvane::Testing::mods;
using Corvane::Testing::mouseAt;

namespace
{
// The kind decides how a test drives and checks a control: a knob is set as a slider and has a
// value label, a toggle is clicked through the message queue, a three-way switch is pressed with
// mouse events, and a power control has no parameter of its own.
enum class Kind
{
    knob,
    toggle,
    threeWay,
    power
};

/** One control as the face shows it: the title it answers to (its parameter's name, or the power
    control's), its parameter (-1: none), centre, scale and strip picture. */
struct Expected
{
    const char* title;
    // Index into the processor's parameter list. The tests branch on its sign, so a control
    // without a parameter must hold a negative number here.
    int parameter;
    Kind kind;
    // Centre in the 1600 x 900 reference space. The tests multiply it by face width / 1600, so x =
    // 562 is expected at 281 on an 800-pixel face.
    int x, y;
    // Applied to one frame of the strip at reference size, before the face's own ratio.
    float scale;
    const char* image;
};

// The pair of buttons that choose an input or channel, at reference points. A parameter of -1
// means the face has none; the titles are then null, so the parameter must be tested before they
// are used.
struct Channel
{
    int parameter;
    const char* highTitle;
    juce::Point<int> high;
    const char* lowTitle;
    juce::Point<int> low;
};

struct Panel
{
    // Also the key under which the pictures are looked up in the catalogue and the binary
    // resources, so it must match the resource group exactly.
    const char* group;
    std::function<std::unique_ptr<BaseAmpComponent> (QRVVelmoraQJAudioApplication&)> make;
    // Reference height of the labels' centres, shared by all knobs of the face. It may lie below
    // the knobs (Amp 1: 662 against 603) or above them (Amp 2: 520 against 610).
    int labelY;
    std::vector<Expected> controls;
    // Compared element by element with the recorded writes, so both order and completeness count.
    // Switches and the channel parameter are left out because the power controls must not touch
    // them.
    std::vector<int> powerOrder; // the knobs the power controls put to 0.5, in order
    Channel channel;
};

// Wraps a face's constructor so that faces of different classes fit in one table. Each call builds
// a new face, owned by the caller, so state does not carry over from one test to the next.
template <class Face>
std::function<std::unique_ptr<BaseAmpComponent> (QRVVelmoraQJAudioApplication&)> maker()
{
    return [] (QRVVelmoraQJAudioApplication& p) { return std::make_unique<Face> (p, "face"); };
}

const std::vector<Panel>& panels()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid in every test. The parameters of the six rows, channels included, run from 24 to 67
    // without a gap, which the power test relies on when it sweeps that range.
    static const std::vector<Panel> all{
        {"Amp 1",
         maker<UberschallComponent>(),
         662,
         {
             {"Power Switch", -1, Kind::power, 372, 603, 0.62f, "ButtonAmp1PowerSwitch.png"},
             {"Power Lamp", -1, Kind::power, 467, 603, 0.62f, "ButtonAmp1PowerLED.png"},
             {"Amp 1 Bass", 26, Kind::knob, 562, 603, 0.62f, "KnobAmp1Bass.png"},
             {"Amp 1 Middle", 27, Kind::knob, 657, 603, 0.62f, "KnobAmp1Middle.png"},
             {"Amp 1 Treble", 28, Kind::knob, 752, 603, 0.62f, "KnobAmp1Treble.png"},
             {"Amp 1 Presence", 29, Kind::knob, 847, 603, 0.62f, "KnobAmp1Presence.png"},
             {"Amp 1 Contour", 24, Kind::knob, 942, 603, 0.62f, "KnobAmp1Contour.png"},
             {"Amp 1 Gain", 25, Kind::knob, 1037, 603, 0.62f, "KnobAmp1Gain.png"},
             {"Amp 1 Master", 30, Kind::knob, 1132, 603, 0.62f, "KnobAmp1Master.png"},
         },
         {26, 27, 28, 29, 24, 25, 30},
         {-1, nullptr, {}, nullptr, {}}},
        {"Amp 2",
         maker<WizardComponent>(),
         520,
         {
             {"Power Switch", -1, Kind::power, 392, 610, 0.6f, "ButtonAmp2Powerswitch.png"},
             {"Power Lamp", -1, Kind::power, 456, 610, 0.6f, "ButtonAmp2PowerLED.png"},
             {"Amp 2 Bass", 33, Kind::knob, 554, 610, 0.6f, "KnobAmp2Bass.png"},
             {"Amp 2 Mids", 34, Kind::knob, 652, 610, 0.6f, "KnobAmp2Mids.png"},
             {"Amp 2 Treble", 35, Kind::knob, 750, 610, 0.6f, "KnobAmp2Treble.png"},
             {"Amp 2 Presence", 36, Kind::knob, 848, 610, 0.6f, "KnobAmp2Presence.png"},
             {"Amp 2 Gain", 32, Kind::knob, 946, 610, 0.6f, "KnobAmp2Gain.png"},
             {"Amp 2 Master", 37, Kind::knob, 1044, 610, 0.6f, "KnobAmp2Master.png"},
         },
         {33, 34, 35, 36, 32, 37},
         {31, "Lead Channel", {1146, 575}, "Clean Channel", {1146, 646}}},
        {"Amp 3",
         maker<Plexi1987Component>(),
         530,
         {
             {"Power Switch", -1, Kind::power, 415, 622, 0.6f, "ButtonAmp3PowerSwitch.png"},
             {"Power Lamp", -1, Kind::power, 475, 622, 0.62f, "ButtonAmp3PowerLED.png"},
             {"Amp 3 Bass", 40, Kind::knob, 568, 622, 0.6667f, "KnobAmp3Bass.png"},
             {"Amp 3 Mids", 41, Kind::knob, 661, 622, 0.6667f, "KnobAmp3Mids.png"},
             {"Amp 3 Treble", 42, Kind::knob, 754, 622, 0.6667f, "KnobAmp3Treble.png"},
             {"Amp 3 Presence", 43, Kind::knob, 847, 622, 0.6667f, "KnobAmp3Presence.png"},
             {"Amp 3 Gain", 39, Kind::knob, 940, 622, 0.6667f, "KnobAmp3Gain.png"},
             {"Amp 3 Master", 44, Kind::knob, 1033, 622, 0.6667f, "KnobAmp3Master.png"},
         },
         {40, 41, 42, 43, 39, 44},
         {38, "Bright Channel", {1127, 590}, "Normal Channel", {1127, 658}}},
        {"Amp 4",
         maker<SuperReverbComponent>(),
         482,
         {
             {"Amp 4 Mode", 45, Kind::toggle, 347, 414, 0.62f, "ButtonAmp4BrightNormal.png"},
             {"Amp 4 Bass", 47, Kind::knob, 477, 412, 0.62f, "KnobAmp4Bass.png"},
             {"Amp 4 Mids", 48, Kind::knob, 607, 412, 0.62f, "KnobAmp4Mids.png"},
             {"Amp 4 Treble", 49, Kind::knob, 737, 412, 0.62f, "KnobAmp4Treble.png"},
             {"Amp 4 Presence", 50, Kind::knob, 867, 412, 0.62f, "KnobAmp4Presence.png"},
             {"Amp 4 Gain", 46, Kind::knob, 997, 412, 0.62f, "KnobAmp4Gain.png"},
             {"Amp 4 Master", 51, Kind::knob, 1127, 412, 0.62f, "KnobAmp4Master.png"},
             {"Power Switch", -1, Kind::power, 1257, 412, 0.62f, "ButtonAmp4Power.png"},
         },
         {47, 48, 49, 50, 46, 51},
         {-1, nullptr, {}, nullptr, {}}},
        {"Amp 5",
         maker<BassmanComponent>(),
         572,
         {
             {"Power Switch", -1, Kind::power, 335, 672, 0.667f, "ButtonAmp5PowerSwitch.png"},
             {"Power Lamp", -1, Kind::power, 398, 672, 0.667f, "ButtonAmp5PowerLED.png"},
             {"Amp 5 Bass", 54, Kind::knob, 502, 672, 0.667f, "KnobAmp5Bass.png"},
             {"Amp 5 Mids", 55, Kind::knob, 621, 672, 0.667f, "KnobAmp5Mids.png"},
             {"Amp 5 Treble", 56, Kind::knob, 740, 672, 0.667f, "KnobAmp5Treble.png"},
             {"Amp 5 Presence", 57, Kind::knob, 859, 672, 0.667f, "KnobAmp5Presence.png"},
             {"Amp 5 Gain", 53, Kind::knob, 978, 672, 0.667f, "KnobAmp5Gain.png"},
             {"Amp 5 Master", 58, Kind::knob, 1097, 672, 0.667f, "KnobAmp5Master.png"},
             {"Amp 5 Mode", 52, Kind::toggle, 1248, 672, 0.667f, "ButtonAmp5BrightNormal.png"},
         },
         {54, 55, 56, 57, 53, 58},
         {-1, nullptr, {}, nullptr, {}}},
        {"Amp 6",
         maker<AmpegSVTComponent>(),
         399,
         {
             {"Amp 6 Volume", 60, Kind::knob, 604, 349, 0.61f, "KnobAmp6Volume.png"},
             {"Amp 6 Treble", 66, Kind::knob, 702, 349, 0.61f, "KnobAmp6Treble.png"},
             {"Amp 6 Midrange", 64, Kind::knob, 800, 349, 0.61f, "KnobAmp6Midrange.png"},
             {"Amp 6 Bass", 63, Kind::knob, 898, 349, 0.61f, "KnobAmp6Bass.png"},
             {"Amp 6 Master V", 67, Kind::knob, 996, 349, 0.61f, "KnobAmp6MasterVol.png"},
             {"Amp 6 Ultra High", 62, Kind::toggle, 703, 243, 0.61f, "ButtonAmp6UltraHigh.png"},
             {"Amp 6 Midrange Mode", 65, Kind::threeWay, 800, 243, 0.61f, "ButtonAmp6123.png"},
             {"Amp 6 Ultra Low", 61, Kind::threeWay, 897, 243, 0.61f, "ButtonAmp6123.png"},
             {"Power Lamp", -1, Kind::power, 1258, 243, 0.61f, "ButtonAmp6PowerLED.png"},
             {"Power Switch", -1, Kind::power, 1269, 342, 0.61f, "ButtonAmp6PowerSwitch.png"},
         },
         {63, 64, 66, 67, 60},
         {59, "Bright Input", {260, 340}, "Normal Input", {337, 340}}},
    };
    return all;
}

// Looks at direct children and returns the first whose title matches exactly, hidden or not. Null
// is a normal answer: the power test uses it to recognise the face that has no lamp.
juce::Component* childTitled (juce::Component& parent, const juce::String& title)
{
    for (auto* child : parent.getChildren())
        if (child->getTitle() == title)
            return child;
    return nullptr;
}

// Picks the indicators out by type, in child order and whether or not they are visible. The
// pointers belong to the parent and are valid only as long as it lives.
std::vector<juce::ImageComponent*> indicatorsOf (juce::Component& parent)
{
    std::vector<juce::ImageComponent*> found;
    for (auto* child : parent.getChildren())
        if (auto* image = dynamic_cast<juce::ImageComponent*> (child))
            found.push_back (image);
    return found;
}

/** The indicator that lights the lamp at a reference point: it covers that point and its picture is
    opaque there. */
juce::ImageComponent* indicatorLighting (juce::Component& parent, juce::Point<int> at)
{
    // Width alone gives the ratio, which holds because the faces keep the 16:9 shape of the
    // reference. At width 800 the point (1146, 575) becomes (573, 287.5).
    const double ratio = parent.getWidth() / 1600.0;
    const auto point = (at.toDouble() * ratio).toFloat();
    for (auto* indicator : indicatorsOf (parent))
    {
        const auto& image = indicator->getImage();
        const auto bounds = indicator->getBounds().toFloat();
        // An empty rectangle contains no point, so the divisions below cannot divide by zero. The
        // right and bottom edges are excluded too, which keeps the pixel position inside the
        // picture.
        if (! image.isValid() || ! bounds.contains (point))
            continue;
        // The picture may have another resolution than the area it fills, so the offset is
        // rescaled. With a left edge at 500, a width of 100 and a 200-pixel picture, point 573
        // falls on column 146.
        const int x = static_cast<int> ((point.x - bounds.getX()) * image.getWidth() / bounds.getWidth());
        const int y = static_cast<int> ((point.y - bounds.getY()) * image.getHeight() / bounds.getHeight());
        // Any alpha above zero counts. Visibility is not considered, so a lamp can be found while
        // it is dark and watched as it changes.
        if (image.getPixelAt (x, y).getAlpha() > 0)
            return indicator;
    }
    return nullptr;
}

/** Records the parameter writes and gestures that reach the processor, in order. */
class ParameterLog : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        // Kept as one character so that a sequence of events can be compared directly, for example
        // b, v, e for one complete gesture.
        char what; // 'b'egin, 'v'alue, 'e'nd
        int index;
        float value;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({'v', index, value});
    }
    // The base class requires this callback, but general processor changes are not parameter
    // writes and would only blur the record.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({'b', index, 0.0f});
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({'e', index, 0.0f});
    }

    // Returns indices without values and keeps repeats, so comparing the result with a list also
    // catches a parameter that was written twice.
    std::vector<int> writes() const
    {
        std::vector<int> out;
        for (const auto& e : events)
            if (e.what == 'v')
                out.push_back (e.index);
        return out;
    }
    bool anyGesture() const
    {
        for (const auto& e : events)
            if (e.what != 'v')
                return true;
        return false;
    }

    // Filled by the processor's callbacks with no lock, so the writes under test must happen on
    // the test's own thread. The processor keeps a pointer to the log: remove the listener before
    // the log goes out of scope, and put no ASSERT between adding and removing, since it would
    // return early.
    std::vector<Event> events;
};

class AmpPanels : public PopupFixture
{
protected:
    // Reads the normalised value, 0 to 1, straight from the processor, so a check does not depend
    // on what the control displays.
    float value (int index) { return processor->getParameters()[index]->getValue(); }
    // Notifies listeners as a host or MIDI change would, so a log that is already attached records
    // this write as well. Set up the values first and attach the log afterwards.
    void set (int index, float v) { processor->getParameters()[index]->setValueNotifyingHost (v); }
    void click (juce::Component* c)
    {
        // An ASSERT in a helper leaves the helper alone and the calling test goes on, so the check
        // protects just the lines below it.
        ASSERT_NE (c, nullptr);
        // The cast is unchecked: pass nothing but buttons. triggerClick posts a message instead of
        // acting at once, so without the pump that follows the caller would read the parameter
        // before the click had arrived.
        static_cast<juce::Button*> (c)->triggerClick();
        Corvane::Testing::pumpMessages();
    }
    /** Presses and releases the left button on a control's centre. */
    void press (juce::Component& c)
    {
        // The handlers are called directly, past the message queue, so the effect can be checked
        // as soon as this returns. The release carries no held buttons.
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        c.mouseDown (mouseAt (c, centre, mods (left)));
        c.mouseUp (mouseAt (c, centre, mods (0)));
    }
};
} // namespace

// Builds each face once and lays it out twice, so the half-size pass also shows that an existing
// face moves and resizes its children properly.
TEST_F (AmpPanels, EveryControlSitsWhereItsTableSaysAndLearnsItsOwnParameter)
{
    for (const auto& panel : panels())
    {
        auto face = panel.make (app());
        for (const double ratio : {1.0, 0.5})
        {
            face->setSize (static_cast<int> (1600 * ratio), static_cast<int> (900 * ratio));
            for (const auto& c : panel.controls)
            {
                SCOPED_TRACE (juce::String (panel.group) + " " + c.title + " at " + juce::String (ratio));
                auto* control = childTitled (*face, c.title);
                ASSERT_NE (control, nullptr);
                EXPECT_TRUE (control->isVisible());

                // centre and size: the picture's frame (a double-resolution strip) times scale and ratio
                const auto* entry = ResourceCatalogue::find (panel.group, c.image);
                ASSERT_NE (entry, nullptr);
                const auto strip = BinaryResources::getImage (panel.group, c.image);
                ASSERT_TRUE (strip.isValid());
                const double w = strip.getWidth() * c.scale * ratio;
                // Frames are stacked vertically in the strip, so only the height is divided by
                // their number. For the size, a strip 160 pixels wide at scale 0.62 on a half-size
                // face should give 49.6 pixels; the tolerance of 2 absorbs rounding to whole
                // pixels.
                const double h = strip.getHeight() / entry->frames * c.scale * ratio;
                const auto shown = control->getBoundsInParent();
                // A scaled centre can fall between pixels: 467 at half size is 233.5.
                EXPECT_NEAR (shown.toFloat().getCentreX(), c.x * ratio, 1.5);
                EXPECT_NEAR (shown.toFloat().getCentreY(), c.y * ratio, 1.5);
                EXPECT_NEAR (shown.getWidth(), w, 2.0);
                EXPECT_NEAR (shown.getHeight(), h, 2.0);

                auto* learner = dynamic_cast<MidiConfigurableControl*> (control);
                ASSERT_NE (learner, nullptr);
                // Power controls act on several knobs at once, so there is no single parameter to
                // learn. They must have no learn listener and must be momentary, and the parameter
                // checks below do not apply to them.
                if (c.parameter < 0)
                {
                    EXPECT_EQ (learner->getMidiLearnListener(), nullptr);
                    auto* power = dynamic_cast<FilmStripToggleButton*> (control);
                    ASSERT_NE (power, nullptr);
                    EXPECT_TRUE (power->momentary);
                    continue;
                }
                // The cast gives the application's address as a listener, the same base type that
                // the control hands back.
                EXPECT_EQ (learner->getMidiLearnListener(), static_cast<MidiLearnListener*> (&app()));
                EXPECT_EQ (learner->getMidiLearnData().parameterIndex, c.parameter);
                // The learned range must be the whole normalised range, with no stored data and no
                // tap mode on a newly built face.
                EXPECT_EQ (learner->getMidiLearnData().minValue, 0.0f);
                EXPECT_EQ (learner->getMidiLearnData().maxValue, 1.0f);
                EXPECT_TRUE (learner->getMidiLearnData().data.isNull());
                EXPECT_FALSE (learner->getMidiLearnData().tap);

                // the value label: below or above the knob on the face's label row, at its own size
                if (c.kind == Kind::knob)
                {
                    // A label is recognised by the slider it listens to, not by a title, which
                    // ties it to this very knob. It must exist but stay hidden while nobody
                    // touches the knob.
                    KnobListeningValueLabel* label = nullptr;
                    for (auto* child : face->getChildren())
                        if (auto* l = dynamic_cast<KnobListeningValueLabel*> (child);
                            l != nullptr && l->getSlider() == control)
                            label = l;
                    ASSERT_NE (label, nullptr);
                    EXPECT_FALSE (label->isVisible());
                    EXPECT_NEAR (label->getBounds().getCentreX(), c.x * ratio, 1.0);
                    EXPECT_NEAR (label->getBounds().getCentreY(), panel.labelY * ratio, 1.0);
                    // Only the label's centre follows the face. The size is the same at both
                    // ratios, so the expected 48 x 20 is deliberately not multiplied.
                    EXPECT_EQ (label->getWidth(), 48);
                    EXPECT_EQ (label->getHeight(), 20);
                }
            }
        }
    }
}

// Drives each control the way its kind is used and checks that exactly one write reaches exactly
// its own parameter, which would expose a crossed binding or a write sent twice.
TEST_F (AmpPanels, ControlsWriteTheParameterTheyAreBoundTo)
{
    for (const auto& panel : panels())
    {
        auto face = panel.make (app());
        for (const auto& c : panel.controls)
        {
            if (c.parameter < 0)
                continue;
            SCOPED_TRACE (juce::String (panel.group) + " " + c.title);
            auto* control = childTitled (*face, c.title);
            ASSERT_NE (control, nullptr);
            // A known start that differs from every value written below, so the control has a real
            // change to report. For a three-way switch it is also the middle position.
            set (c.parameter, 0.5f);
            ParameterLog log;
            // A toggle needs one more preparatory write, to zero. Its log is attached after that
            // write, otherwise the preparation would be counted as the control's own.
            if (c.kind != Kind::toggle)
                processor->addListener (&log);
            // The three-way switch is a slider as well, as the idle test's cast shows, so the cast
            // alone would not separate the two; the kind keeps switches out of this branch.
            if (auto* slider = dynamic_cast<juce::Slider*> (control); slider != nullptr && c.kind == Kind::knob)
            {
                // Synchronous notification runs the knob's listeners before the call returns, so
                // the parameter can be read on the next line without pumping messages.
                slider->setValue (0.37, juce::sendNotificationSync);
                EXPECT_FLOAT_EQ (value (c.parameter), 0.37f);
            }
            else if (c.kind == Kind::toggle)
            {
                set (c.parameter, 0.0f);
                // Brings the button to the off state that the parameter now holds, so the click
                // has a known starting point.
                face->onIdle();
                processor->addListener (&log);
                click (control); // off to on
                EXPECT_EQ (value (c.parameter), 1.0f);
            }
            else
            {
                // The switch must first take up 0.5 from the parameter. The press then steps from
                // frame 1 to frame 2, whose value is the centre of the last third: 2.5 / 3 = 5/6.
                face->onIdle();
                press (*control); // the middle position moves on to the last
                EXPECT_FLOAT_EQ (value (c.parameter), 5.0f / 6.0f);
            }
            processor->removeListener (&log);
            EXPECT_EQ (log.writes(), std::vector<int>{c.parameter});
        }
    }
}

// Child order is drawing order, back to front, and the frontmost child gets the mouse first.
// Indicators at the back therefore cannot cover a control, and labels at the end appear above
// everything else.
TEST_F (AmpPanels, ChildrenStackIndicatorsControlsChannelButtonsPowerThenLabels)
{
    AmpegSVTComponent face (app(), "Amp6");
    std::vector<juce::String> order;
    for (auto* child : face.getChildren())
    {
        if (dynamic_cast<juce::ImageComponent*> (child) != nullptr)
            order.push_back ("indicator");
        else if (dynamic_cast<KnobListeningValueLabel*> (child) != nullptr)
            order.push_back (child->isVisible() ? "shown label" : "label");
        else
            order.push_back (child->getTitle());
    }
    const std::vector<juce::String> expected{
        "indicator",
        "indicator",
        "Amp 6 Volume",
        "Amp 6 Treble",
        "Amp 6 Midrange",
        "Amp 6 Bass",
        "Amp 6 Master V",
        "Amp 6 Ultra High",
        "Amp 6 Midrange Mode",
        "Amp 6 Ultra Low",
        "Bright Input",
        "Normal Input",
        "Power Lamp",
        "Power Switch",
        "label",
        "label",
        "label",
        "label",
        "label",
    };
    EXPECT_EQ (order, expected);
}

// Each power control is tried from fresh values, so the lamp's run does not depend on what the
// switch did just before it.
TEST_F (AmpPanels, PowerControlsPutTheKnobsToTheMiddleInTheirOrderAndLeaveTheRest)
{
    for (const auto& panel : panels())
    {
        auto face = panel.make (app());
        for (const char* power : {"Power Switch", "Power Lamp"})
        {
            auto* control = childTitled (*face, power);
            if (control == nullptr)
            {
                EXPECT_STREQ (panel.group, "Amp 4"); // the one face with a switch and no lamp
                continue;
            }
            SCOPED_TRACE (juce::String (panel.group) + " " + power);
            // Covers the parameters of all six amplifiers, not just this face's, so a write that
            // strays to a neighbour is noticed. 0.9 is neither the reset value nor the channel's
            // value, so the three outcomes can be told apart.
            for (int i = 24; i <= 67; ++i)
                set (i, 0.9f);
            if (panel.channel.parameter >= 0)
                set (panel.channel.parameter, 1.0f);
            // Lets the face show the new values first. Without this pass its knobs could still
            // stand where the previous click left them, at 0.5.
            face->onIdle();

            ParameterLog log;
            processor->addListener (&log);
            click (control);
            processor->removeListener (&log);

            EXPECT_EQ (log.writes(), panel.powerOrder);
            // The reset writes bare values with no gesture around them, unlike the channel
            // buttons, which wrap their write in one.
            EXPECT_FALSE (log.anyGesture());
            for (int i = 24; i <= 67; ++i)
            {
                // For Amp 2, index 33 is in the list and must read 0.5, index 31 is the channel
                // and must keep 1.0, and index 38 belongs to another amplifier and must keep 0.9.
                // Exact comparison is right because untouched values come back unchanged.
                const bool reset =
                    std::find (panel.powerOrder.begin(), panel.powerOrder.end(), i) != panel.powerOrder.end();
                const float expected = reset ? 0.5f : (i == panel.channel.parameter ? 1.0f : 0.9f);
                EXPECT_EQ (value (i), expected) << i;
            }
            if (panel.channel.parameter >= 0)
            {
                // The channel's lamp must still be lit after the reset and another pass. The
                // lookup uses the size the face was built with, since this test does not set one.
                face->onIdle();
                EXPECT_TRUE (indicatorLighting (*face, panel.channel.high)->isVisible());
            }
        }
    }
}

// Follows one face through its whole cycle: both lamps dark after construction, the high channel
// set from outside, a click on the low button, then outside changes on either side of the
// threshold. Each step starts from the state the one before it left.
TEST_F (AmpPanels, ChannelButtonsWriteInOneGestureAndSwapTheirIndicators)
{
    for (const auto& panel : panels())
    {
        if (panel.channel.parameter < 0)
            continue;
        SCOPED_TRACE (panel.group);
        auto face = panel.make (app());
        face->setSize (800, 450);
        // The cast keeps null as null, so the assertions below still catch a missing title.
        auto* high = static_cast<juce::Button*> (childTitled (*face, panel.channel.highTitle));
        auto* low = static_cast<juce::Button*> (childTitled (*face, panel.channel.lowTitle));
        ASSERT_NE (high, nullptr);
        ASSERT_NE (low, nullptr);
        auto* highLamp = indicatorLighting (*face, panel.channel.high);
        auto* lowLamp = indicatorLighting (*face, panel.channel.low);
        ASSERT_NE (highLamp, nullptr);
        ASSERT_NE (lowLamp, nullptr);
        // If one picture covered both points, the swap checked later would mean nothing.
        ASSERT_NE (highLamp, lowLamp);

        // invisible, clickable 40 x 40 buttons that scale with the face; indicators cover the whole face
        EXPECT_EQ (high->getAlpha(), 0.0f);
        for (const auto& [button, at] :
             {std::pair<juce::Button*, juce::Point<int>>{high, panel.channel.high}, {low, panel.channel.low}})
        {
            EXPECT_EQ (button->getWidth(), 20);
            EXPECT_EQ (button->getHeight(), 20);
            EXPECT_NEAR (button->getBounds().getCentreX(), at.x * 0.5, 1.0);
            EXPECT_NEAR (button->getBounds().getCentreY(), at.y * 0.5, 1.0);
        }
        // Each lamp keeps only its part of the overlay, on whole pixels at half and three-quarter size
        // (1200 x 675: an odd height), where it lies in the whole overlay.
        std::map<int, std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> lampBounds;
        // 9/16 of both widths is a whole number, 450 and 675, so the two layouts have exactly the
        // same proportions and differ by the factor 3/2.
        for (const int width : {800, 1200})
        {
            face->setSize (width, width * 9 / 16);
            lampBounds[width] = { highLamp->getBounds(), lowLamp->getBounds() };
            EXPECT_TRUE (face->getLocalBounds().contains (highLamp->getBounds()));
            EXPECT_TRUE (face->getLocalBounds().contains (lowLamp->getBounds()));
            // Narrower than a quarter of the face: under 200 pixels at width 800.
            EXPECT_LT (highLamp->getWidth() * 4, width); // a lamp, not the whole panel
        }
        // Multiplying before dividing matters in integer arithmetic: 290 * 3 / 2 is 435, while 3 /
        // 2 on its own would be 1. The exact comparison below allows no rounding drift in position
        // or size.
        const auto threeHalves = [] (juce::Rectangle<int> r) {
            return juce::Rectangle<int> (r.getX() * 3 / 2, r.getY() * 3 / 2, r.getWidth() * 3 / 2, r.getHeight() * 3 / 2);
        };
        EXPECT_EQ (lampBounds[1200].first, threeHalves (lampBounds[800].first));
        EXPECT_EQ (lampBounds[1200].second, threeHalves (lampBounds[800].second));
        // Neither lamp is lit before the first idle pass, because until then the face has not
        // shown the channel parameter.
        EXPECT_FALSE (highLamp->isVisible());
        EXPECT_FALSE (lowLamp->isVisible());

        set (panel.channel.parameter, 1.0f);
        face->onIdle();
        // The button of the active channel is disabled and the other stays enabled, so a click can
        // only ask for a change.
        EXPECT_FALSE (high->isEnabled());
        EXPECT_TRUE (low->isEnabled());
        EXPECT_TRUE (highLamp->isVisible());
        EXPECT_FALSE (lowLamp->isVisible());

        ParameterLog log;
        processor->addListener (&log);
        click (low);
        processor->removeListener (&log);
        // Must be an ASSERT, since the entries are indexed right after it. Begin, one value, end
        // lets a host treat the click as a single edit.
        ASSERT_EQ (log.events.size(), 3u);
        EXPECT_EQ (log.events[0].what, 'b');
        EXPECT_EQ (log.events[1].what, 'v');
        EXPECT_EQ (log.events[1].value, 0.0f);
        EXPECT_EQ (log.events[2].what, 'e');
        for (const auto& e : log.events)
            EXPECT_EQ (e.index, panel.channel.parameter);
        // the indicators follow the click at once; the buttons at the next pass
        EXPECT_FALSE (highLamp->isVisible());
        EXPECT_TRUE (lowLamp->isVisible());
        EXPECT_TRUE (low->isEnabled());
        face->onIdle();
        EXPECT_FALSE (low->isEnabled());
        EXPECT_TRUE (high->isEnabled());

        // a change from elsewhere (preset, MIDI, undo) shows at the next pass; 0.5 is the high channel
        set (panel.channel.parameter, 0.5f);
        face->onIdle();
        EXPECT_TRUE (highLamp->isVisible());
        EXPECT_FALSE (lowLamp->isVisible());
        set (panel.channel.parameter, 0.4999f);
        face->onIdle();
        EXPECT_FALSE (highLamp->isVisible());
        EXPECT_TRUE (lowLamp->isVisible());
    }
}

TEST_F (AmpPanels, ThreeWaySwitchAndToggleFollowAndCycle)
{
    AmpegSVTComponent face (app(), "Amp6");
    auto* midrange = dynamic_cast<FilmStripMultiStateButton*> (childTitled (face, "Amp 6 Midrange Mode"));
    auto* ultraHigh = dynamic_cast<FilmStripToggleButton*> (childTitled (face, "Amp 6 Ultra High"));
    ASSERT_NE (midrange, nullptr);
    ASSERT_NE (ultraHigh, nullptr);

    // 0.4 is not the centre of a position but lies in the middle third (1/3 to 2/3), so the switch
    // must show frame 1.
    set (65, 0.4f); // as MIDI leaves it
    face.onIdle();
    EXPECT_EQ (midrange->getCurrentFrameIndex(), 1);
    // A press writes the centre of the next third, (frame + 0.5) / 3, and wraps after the last.
    // Starting from frame 1 this gives 5/6, then 1/6, 1/2 and 5/6 again; the uneven 0.4 is gone
    // after the first press.
    const float cycle[]{5.0f / 6.0f, 1.0f / 6.0f, 0.5f, 5.0f / 6.0f};
    const int frames[]{2, 0, 1, 2};
    for (int i = 0; i < 4; ++i)
    {
        press (*midrange);
        EXPECT_FLOAT_EQ (value (65), cycle[i]) << i;
        EXPECT_EQ (midrange->getCurrentFrameIndex(), frames[i]) << i;
    }

    // The toggle switches on at exactly 0.5. On and off alternate in the list, so from the second
    // entry on each pass has to change the button and cannot succeed by leaving it alone.
    const std::pair<float, bool> states[]{{0.5f, true}, {0.4999f, false}, {1.0f, true}, {0.0f, false}};
    for (const auto& [v, on] : states)
    {
        set (62, v);
        face.onIdle();
        EXPECT_EQ (ultraHigh->getToggleState(), on) << v;
    }
    // The last state above was off, so the first click turns it on and the second off, with no
    // idle pass called in between.
    click (ultraHigh);
    EXPECT_EQ (value (62), 1.0f);
    click (ultraHigh);
    EXPECT_EQ (value (62), 0.0f);
}

// Guards against a feedback loop: if showing a value also wrote it back, every display refresh
// would count as an edit of the parameter.
TEST_F (AmpPanels, IdlePassShowsTheParametersAndWritesNothingBack)
{
    for (const auto& panel : panels())
    {
        auto face = panel.make (app());
        std::vector<std::pair<juce::Slider*, int>> sliders;
        // Knobs and three-way switches are the kinds that are sliders, so their displayed value
        // can be read as a number. The casts are not checked until the final loop.
        for (const auto& c : panel.controls)
            if (c.kind == Kind::knob || c.kind == Kind::threeWay)
                sliders.push_back ({dynamic_cast<juce::Slider*> (childTitled (*face, c.title)), c.parameter});
        // Every control gets its own value, 0.05, 0.15 and so on, so two swapped controls would
        // show up. On Amp 6 the last switch gets 0.65 and must hold that, not the 0.5 at the
        // centre of its position.
        for (size_t i = 0; i < sliders.size(); ++i)
            set (sliders[i].second, 0.05f + 0.1f * static_cast<float> (i));

        ParameterLog log;
        processor->addListener (&log);
        face->onIdle();
        processor->removeListener (&log);
        // Checks all events, so a gesture without a value would fail here too.
        EXPECT_TRUE (log.events.empty()) << panel.group;
        for (size_t i = 0; i < sliders.size(); ++i)
        {
            ASSERT_NE (sliders[i].first, nullptr);
            EXPECT_FLOAT_EQ (static_cast<float> (sliders[i].first->getValue()), 0.05f + 0.1f * static_cast<float> (i))
                << panel.group << " " << sliders[i].second;
        }
    }
}

// Covers the label's life during a drag: hidden, shown on press, updated on movement, hidden on
// release.
TEST_F (AmpPanels, KnobLabelAppearsWhileDraggedAndReadsZeroToTen)
{
    WizardComponent face (app(), "RhythmAmp2");
    auto* knob = dynamic_cast<FilmStripKnob*> (childTitled (face, "Amp 2 Gain"));
    ASSERT_NE (knob, nullptr);
    auto* label = knob->getValueLabel();
    ASSERT_NE (label, nullptr);
    set (32, 0.5f);
    // The knob has to stand at 0.5 before the press, because the drag is measured from its current
    // value.
    face.onIdle();
    EXPECT_FALSE (label->isVisible());

    ParameterLog log;
    processor->addListener (&log);
    const auto centre = knob->getLocalBounds().getCentre().toFloat();
    knob->mouseDown (mouseAt (*knob, centre, mods (left)));
    EXPECT_TRUE (label->isVisible());
    // Up is negative y. 50 / 250 adds 0.2 to 0.5, and the label shows ten times the value: 7.0.
    knob->mouseDrag (mouseAt (*knob, centre.translated (0.0f, -50.0f), mods (left), 1, centre)); // 50 of 250 px up
    EXPECT_EQ (label->getText(), "7.0");
    knob->mouseUp (mouseAt (*knob, centre.translated (0.0f, -50.0f), mods (0), 1, centre));
    processor->removeListener (&log);
    EXPECT_FALSE (label->isVisible());
    EXPECT_NEAR (value (32), 0.7f, 1e-6f);
    // The number of value writes during a drag is left open; what counts is that the gesture opens
    // before the first and closes after the last.
    ASSERT_GE (log.events.size(), 3u);
    EXPECT_EQ (log.events.front().what, 'b');
    EXPECT_EQ (log.events.back().what, 'e');

    // a value set elsewhere reads right as soon as the label shows
    const std::pair<float, const char*> texts[]{{0.0f, "0"}, {0.123f, "1.2"}, {1.0f, "10.0"}}; // zero reads "0"
    for (const auto& [v, text] : texts)
    {
        set (32, v);
        // Moves the knob to the new value before the press, since the label shows what the knob
        // holds.
        face.onIdle();
        knob->mouseDown (mouseAt (*knob, centre, mods (left)));
        EXPECT_EQ (label->getText(), text) << v;
        knob->mouseUp (mouseAt (*knob, centre, mods (0)));
        // A press and release without movement must leave the parameter exactly as it was, so the
        // comparison has no tolerance.
        EXPECT_EQ (value (32), v);
    }
}

// Paints into an image and counts opaque pixels, so a missing or empty skin fails without a stored
// reference picture.
TEST_F (AmpPanels, EveryFaceDrawsItsSkin)
{
    for (const auto& panel : panels())
    {
        auto face = panel.make (app());
        face->setSize (1200, 675); // the window's first size
        face->onIdle();
        const auto image = Corvane::Testing::paintOf (*face);
        // every amplifier covers the middle of its face and at least a third of it
        EXPECT_EQ (image.getPixelAt (600, 337).getAlpha(), 255) << panel.group;
        // Opened once for the whole scan; calling getPixelAt for each of the 810,000 pixels would
        // open the pixel data anew every time.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int opaque = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                opaque += pixels.getPixelColour (x, y).getAlpha() == 255 ? 1 : 0;
        // The limit works out at 270,000 fully opaque pixels; partly transparent ones are not
        // counted.
        EXPECT_GT (opaque, 1200 * 675 / 3) << panel.group;
    }
}
