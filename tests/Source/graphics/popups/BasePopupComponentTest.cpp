// The modal panels dim the editor behind them and block it; the MIDI panel does neither.
#include "PopupTestSupport.h"

#include "graphics/popups/InputLevelListenerComponent.h"
#include "graphics/popups/MidiSettingsComponent.h"
#include "graphics/popups/TunerComponent.h"

using namespace PopupTesting;

namespace
{
class BasePopup : public PopupFixture
{
};

// Runs one modal panel type through its cycle inside a host editor: added hidden, shown, then
// hidden again. After each step it checks the dimmer's parent, the modal state, the blocking of
// the component underneath and one rendered pixel, so both the component tree and the picture must
// agree.
template <typename Panel>
void expectDimsAndBlocks (QRVVelmoraQJAudioApplication& p)
{
    HostEditor editor (p, 1200, 700);
    Panel panel (p);
    panel.setVisible (false);
    editor.footer.addChildComponent (panel);
    panel.setCentrePosition (600, 350);
    SCOPED_TRACE (panel.getName());

    // The second round proves that hiding leaves nothing behind that would stop the dimmer from
    // being attached again.
    for (int round = 0; round < 2; ++round)
    {
        panel.setVisible (true);
        const auto& dimmer = panel.getDimmer();
        ASSERT_EQ (dimmer.getParentComponent(), &editor.footer);
        EXPECT_EQ (dimmer.getBounds(), juce::Rectangle<int> (0, 0, 1200, 700));
        // The dimmer sits directly below the panel in z-order: it covers the footer's other
        // children but not the panel itself.
        EXPECT_EQ (editor.footer.getIndexOfChildComponent (&dimmer) + 1, editor.footer.getIndexOfChildComponent (&panel));
        EXPECT_TRUE (panel.isCurrentlyModal());
        EXPECT_TRUE (editor.underneath.isCurrentlyBlockedByAnotherModalComponent());

        // Half black over the white editor, beside the panel.
        const auto shot = editor.createComponentSnapshot ({ 0, 0, 1200, 700 }, true, 1.0f);
        // Centred on (600, 350), the 798 x 360 input-level panel spans x from 201 to 999, so this
        // corner shows only the dimmed editor. Half black over white gives 255 x 0.5 = 127.5,
        // hence 128 with some room for rounding.
        const auto c = shot.getPixelAt (5, 690);
        EXPECT_NEAR (c.getRed(), 128, 2);
        EXPECT_NEAR (c.getBlue(), 128, 2);

        panel.setVisible (false);
        EXPECT_EQ (dimmer.getParentComponent(), nullptr);
        EXPECT_FALSE (panel.isCurrentlyModal());
        EXPECT_FALSE (editor.underneath.isCurrentlyBlockedByAnotherModalComponent());
        EXPECT_EQ (editor.createComponentSnapshot ({ 0, 0, 10, 700 }, true, 1.0f).getPixelAt (5, 690),
                   juce::Colour (juce::Colours::white));
    }
}
} // namespace

TEST_F (BasePopup, TunerAndInputLevelPanelsDimTheWholeEditorAndAreModalWhileShown)
{
    expectDimsAndBlocks<TunerComponent> (app());
    expectDimsAndBlocks<InputLevelListenerComponent> (app());
}

TEST_F (BasePopup, APanelOutsideAnyEditorIsModalWithoutDimmer)
{
    // A plain component stands in for the editor, so the panel finds nothing to dim.
    juce::Component parent;
    parent.setSize (1200, 700);
    TunerComponent panel (app());
    panel.setVisible (false);
    parent.addChildComponent (panel);
    panel.setVisible (true);
    EXPECT_TRUE (panel.isCurrentlyModal());
    EXPECT_EQ (panel.getDimmer().getParentComponent(), nullptr);
    // The panel is the only child, so no dimmer was slipped in beside it.
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    panel.setVisible (false);
    EXPECT_FALSE (panel.isCurrentlyModal());
}

TEST_F (BasePopup, MidiPanelNeitherDimsNorGoesModalAndReloadsItsTablesWhenShown)
{
    HostEditor editor (app(), 1200, 800);
    MidiSettingsComponent panel (app());
    panel.setVisible (false);
    editor.footer.addChildComponent (panel);

    // Bound while the panel is hidden, so the tables still hold the rows they had before the
    // import.
    importBindings (("{ \"CC\" : [ { \"7\" : \"" + parameterName (25) + "\", \"Min\" : 0, \"Max\" : 1 } ] }").toRawUTF8(),
                    false);
    EXPECT_EQ (panel.getGlobalTable().getNumRows(), 0); // no reload until shown

    panel.setVisible (true);
    EXPECT_FALSE (panel.isCurrentlyModal());
    EXPECT_EQ (panel.getDimmer().getParentComponent(), nullptr);
    EXPECT_FALSE (editor.underneath.isCurrentlyBlockedByAnotherModalComponent());
    ASSERT_EQ (panel.getGlobalTable().getNumRows(), 1);
    EXPECT_EQ (panel.getGlobalTable().getRows()[0].getMessageName(), "CC # 7");
    // No feature is bound here; the four rows are placeholders.
    EXPECT_EQ (panel.getSpecialTable().getNumRows(), 4);
}
