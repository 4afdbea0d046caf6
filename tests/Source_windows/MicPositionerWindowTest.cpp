// The microphone pad on screen, driven through its window's peer as the system delivers mouse input: the
// button flags JUCE keeps on a release decide whether the learn menu opens, so these paths are checked
// with real mouse-input sources rather than synthesized events.
#include "ProcessorWindowFixture.h"
#include "QRVVelmoraQJAudioApplication.h"
#include "TestHome.h"
#include "graphics/CabinetMicPositionerComponent.h"
#include "graphics/CountingMicPad.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Pad = CabinetMicPositionerComponent;

class MicPositionerWindow : public ProcessorWindowFixture
{
protected:
    void SetUp() override
    {
        ProcessorWindowFixture::SetUp();
        pad = std::make_unique<CountingMicPad> (*processor, "CabinetMicPositionerView");
        for (int slot = 0; slot < 4; ++slot)
            pad->registerParameterBinding (82 + slot, slot);
        pad->setSize (300, 300); // the pad at 3/4 scale, as the window opens
        pad->addToDesktop (0);
        pad->setVisible (true);
        settle (100);
    }
    void TearDown() override
    {
        pad->removeFromDesktop();
        pad.reset();
        ProcessorWindowFixture::TearDown();
    }


    /** Press with the mods at from, move through the points, release: every event through the peer. */
    void gesture (juce::Point<float> from, std::vector<juce::Point<float>> through, juce::ModifierKeys mods)
    {
        auto* peer = pad->getPeer();
        ASSERT_NE (peer, nullptr);
        // Each gesture a second after the last, so no press counts as the second click of a double click.
        clock += 1000;
        auto& now = clock;
        const auto send = [&] (juce::Point<float> at, juce::ModifierKeys m)
        {
            // The platform layer sets the keyboard state before it hands an event on; JUCE reads keys from it.
            juce::ModifierKeys::currentModifiers = m;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, m,
                                    juce::MouseInputSource::defaultPressure, 0.0f, now);
            now += 20;
        };
        const auto keysOnly = mods.withoutMouseButtons();
        send (from, keysOnly);
        send (from, mods);
        auto last = from;
        for (auto p : through)
            send (last = p, mods);
        send (last, keysOnly);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        settle (30);
    }

    std::unique_ptr<CountingMicPad> pad;
    juce::int64 clock = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (MicPositionerWindow, ReleasesKeepTheirButtonsSoOnlyAnUnturnedRightClickOpensTheMenu)
{
    using M = juce::ModifierKeys;
    struct Case
    {
        const char* what;
        int mods;
        float dy; // screen pixels; the pad is 3/4 of its reference size, so 30 is 40 reference pixels
        int parameter;
        float expected;
        int menus;
    };
    const Case cases[] = {
        {"right click", M::rightButtonModifier, 0.0f, 85, 0.5f, 1},
        {"right-drag up", M::rightButtonModifier, -30.0f, 85, 1.0f, 0},
        // Released still on the pointer (drawn 53 pixels wide at distance 0.2): the menu opens after a
        // distance drag.
        {"ctrl-drag down", M::leftButtonModifier | M::ctrlModifier, 15.0f, 84, 0.45f, 1},
        {"ctrl-drag off the pointer", M::leftButtonModifier | M::ctrlModifier, 30.0f, 84, 0.7f, 0},
        {"plain click", M::leftButtonModifier, 0.0f, 84, 0.2f, 0},
    };
    for (const auto& c : cases)
    {
        setHost (82, 0.5f);
        setHost (83, 0.5f);
        setHost (84, 0.2f);
        setHost (85, 0.5f);
        pad->idle (true);
        pad->menusShown = 0;
        const auto at = pad->getPointer().getBoundsInParent().getCentre().toFloat();
        std::vector<juce::Point<float>> through;
        if (c.dy != 0.0f)
            through = {at.translated (0, c.dy / 3), at.translated (0, 2 * c.dy / 3), at.translated (0, c.dy)};
        gesture (at, through, juce::ModifierKeys (c.mods));
        EXPECT_NEAR (host (c.parameter), c.expected, 1e-3) << c.what;
        EXPECT_EQ (pad->menusShown, c.menus) << c.what;
        EXPECT_EQ (pad->getDragMode(), Pad::DragMode::none) << c.what;
    }
}
