// The modal panels in a real window (runs under Xvfb; skipped without a display): a click on the dimmed
// editor does not reach the control beneath, and the close button (Escape is its shortcut) hides the panel
// and ends its modal state.
#include "PopupTestSupport.h"

#include "graphics/popups/InputLevelListenerComponent.h"
#include "graphics/popups/TunerComponent.h"

using namespace PopupTesting;

namespace
{
class PopupWindow : public PopupFixture
{
protected:
    static void click (juce::Component& window, juce::Point<float> at)
    {
        auto* peer = window.getPeer();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                                juce::MouseInputSource::defaultPressure, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, now + 20);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    template <typename Panel>
    void checkInWindow()
    {
        HostEditor editor (app(), 1000, 600);
        Panel panel (app());
        panel.setVisible (false);
        editor.footer.addChildComponent (panel);
        panel.setCentrePosition (500, 300);
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        ASSERT_NE (editor.getPeer(), nullptr);
        int clicks = 0;
        editor.underneath.onClick = [&] { ++clicks; };
        const auto beneath = editor.underneath.getBounds().getCentre().toFloat();

        panel.setVisible (true);
        ASSERT_TRUE (panel.isCurrentlyModal());
        click (editor, beneath);
        EXPECT_EQ (clicks, 0) << "a click through the dimmer";

        // Escape is the close button's shortcut (JUCE fires shortcuts from the real key state, which only a
        // real keyboard sets); the button itself is clicked with the mouse.
        auto& close = panel.getCloseButton();
        EXPECT_TRUE (close.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
        click (editor, editor.getLocalPoint (&close, close.getLocalBounds().getCentre()).toFloat());
        EXPECT_FALSE (panel.isVisible());
        EXPECT_FALSE (panel.isCurrentlyModal());
        EXPECT_EQ (panel.getDimmer().getParentComponent(), nullptr);

        click (editor, beneath);
        EXPECT_EQ (clicks, 1) << "the editor takes clicks again";
        editor.removeFromDesktop();
    }
};
} // namespace

TEST_F (PopupWindow, DimmedEditorIgnoresClicksAndTheCloseButtonHidesThePanel)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display: runs under Xvfb";
    checkInWindow<TunerComponent>();
    checkInWindow<InputLevelListenerComponent>();
}
