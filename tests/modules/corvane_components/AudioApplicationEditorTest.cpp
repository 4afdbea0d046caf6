/*
 * Exercises the editor base class, the resize helper and the standalone play head against a test
 * application. Editors are subclassed so that their idle and resize callbacks count themselves,
 * and passes are driven by direct calls to idle() instead of waiting for the timer. Controls are
 * likewise worked through their callbacks, with the results read back from the current program and
 * the undo history. The layout tests give the helper a parent of known size and compare the
 * resulting pixel bounds.
 */
#include "TestApplication.h"

#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_components/StandaloneBasicAudioPlayHead.h>

#include <support/RepaintRecordingWindow.h>

using namespace Corvane;
using namespace Corvane::Testing;

namespace
{
class CountingEditor : public juce_ext::AudioApplicationEditor
{
public:
    explicit CountingEditor (juce_ext::AudioApplication& app) : AudioApplicationEditor (app, "Counting") {}
    void onIdle() override { ++idles; }
    void onIdleHighestPriority() override { ++urgent; }
    void onResize() override { ++resizes; }
    int idles = 0, urgent = 0, resizes = 0;
};

/** Passes its idle ticks on to its child editors, as views and panels do. */
class ParentEditor : public CountingEditor
{
public:
    using CountingEditor::CountingEditor;
    void onIdle() override
    {
        // The parent counts itself before its children run. The children vector holds plain
        // pointers and owns nothing, so the editors in it must outlive every pass.
        CountingEditor::onIdle();
        for (auto* child : children)
            child->idle (false);
    }
    std::vector<juce_ext::AudioApplicationEditor*> children;
};
} // namespace

TEST (AudioApplicationEditorTest, SliderBindingSendsNormalisedValuesInGestures)
{
    TestApplication app;
    CountingEditor editor (app);
    juce::Slider slider;
    slider.setRange (0.0, 10.0);
    editor.addMakeVisibleAndBind (slider, 2); // "Level", default 0.25
    EXPECT_EQ (slider.getParentComponent(), &editor);
    EXPECT_EQ (slider.getTitle(), "Level");
    // The default of 0.25 on a slider running from 0 to 10 is 2.5 in slider units.
    EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 2.5);

    // These are the functions JUCE calls around a mouse drag. Both value changes fall between
    // them, so they count as one undo action, and the last value, 5 of 10, is stored as 0.5.
    slider.onDragStart();
    slider.setValue (7.5, juce::sendNotificationSync);
    slider.setValue (5.0, juce::sendNotificationSync);
    slider.onDragEnd();
    EXPECT_FLOAT_EQ (app.current().getParameterValue (2), 0.5f);
    EXPECT_EQ (app.getUndoRedoHandler().getNumActions(), 1);

    // The binding has to normalise with the slider's present range: 2 in 2 to 4 is 0, whereas the
    // range at binding time would have given 0.2.
    slider.setRange (2.0, 4.0);
    slider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (app.current().getParameterValue (2), 0.0f);

    juce::Slider unbound;
    // For an index without a parameter the binding leaves the title empty and installs no value
    // callback.
    editor.addMakeVisibleAndBind (unbound, 99);
    EXPECT_TRUE (unbound.getTitle().isEmpty());
    EXPECT_EQ (unbound.onValueChange, nullptr);
}

TEST (AudioApplicationEditorTest, ButtonClickIsOneGesture)
{
    TestApplication app;
    CountingEditor editor (app);
    juce::ToggleButton button;
    editor.addMakeVisibleAndBind (button, 3);
    EXPECT_EQ (button.getTitle(), "Switch");
    // The state is changed silently and onClick() called by hand, so one click yields one
    // callback, which reads a toggle state that is already set. Two clicks then make two undo
    // actions.
    button.setToggleState (true, juce::dontSendNotification);
    button.onClick();
    EXPECT_FLOAT_EQ (app.current().getParameterValue (3), 1.0f);
    button.setToggleState (false, juce::dontSendNotification);
    button.onClick();
    EXPECT_FLOAT_EQ (app.current().getParameterValue (3), 0.0f);
    EXPECT_EQ (app.getUndoRedoHandler().getNumActions(), 2);
}

TEST (AudioApplicationEditorTest, IdlePassesAndReferenceSize)
{
    TestApplication app;
    CountingEditor editor (app);
    editor.setVisible (false);
    editor.idles = 0;

    editor.timerCallback(); // not showing: skipped
    EXPECT_EQ (editor.urgent, 0);
    // Passing true forces the pass even though the editor is hidden.
    editor.idle (true);
    EXPECT_EQ (editor.urgent, 1);
    EXPECT_EQ (editor.idles, 1);

    editor.setVisible (true); // shown again: refreshed at once
    EXPECT_EQ (editor.idles, 2);

    EXPECT_EQ (editor.getResizeHelper(), nullptr);
    editor.setReferenceSize (800, 400);
    ASSERT_NE (editor.getResizeHelper(), nullptr);
    EXPECT_EQ (editor.getWidth(), 800);
    EXPECT_GT (editor.resizes, 0);
    // The first reference size stays in force: a second call changes neither the helper's
    // reference width nor the editor's own.
    editor.setReferenceSize (100, 100);
    EXPECT_EQ (editor.getResizeHelper()->getReferenceWidth(), 800);
    EXPECT_EQ (editor.getWidth(), 800);
}

TEST (AudioApplicationEditorTest, APassAsksTheWindowOnceAndSkipsHiddenChildren)
{
    TestApplication app;
    ParentEditor root (app), view (app);
    CountingEditor shownPanel (app), hiddenPanel (app), hiddenChildOfHidden (app);
    ParentEditor hiddenView (app);
    root.setSize (400, 300);
    root.addAndMakeVisible (view);
    // addChildComponent() leaves the child invisible. hiddenChildOfHidden is itself visible, but
    // its parent's pass is skipped, so it is not reached.
    root.addChildComponent (hiddenView);
    view.addAndMakeVisible (shownPanel);
    view.addChildComponent (hiddenPanel);
    hiddenView.addAndMakeVisible (hiddenChildOfHidden);
    root.children = { &view, &hiddenView };
    view.children = { &shownPanel, &hiddenPanel };
    hiddenView.children = { &hiddenChildOfHidden };
    // Declared after the editors, so the window is destroyed before the components it shows.
    RepaintRecordingWindow window;
    window.open (root);
    // Becoming visible can already run an idle pass, so the counters are cleared once the whole
    // tree is on screen.
    for (auto* e : std::initializer_list<CountingEditor*> { &root, &view, &shownPanel, &hiddenPanel, &hiddenView, &hiddenChildOfHidden })
        e->idles = e->urgent = 0;

    // An answer from the window is reused for minimisedRecheckMs; the extra 20 ms make sure that
    // it has expired.
    const auto waitForRecheck = [] { juce::Thread::sleep (juce_ext::AudioApplicationEditor::minimisedRecheckMs + 20); };
    waitForRecheck();
    int queries = window.getMinimisedQueries();
    // Returns the queries made since the previous call and moves the mark, so each call covers
    // just the passes run after the last one.
    const auto asked = [&] {
        const int now = window.getMinimisedQueries(), since = now - queries;
        queries = now;
        return since;
    };
    root.idle (false);
    EXPECT_EQ (asked(), 1) << "one question to the window per pass";
    EXPECT_EQ (view.idles, 1);
    EXPECT_EQ (shownPanel.idles, 1);
    EXPECT_EQ (hiddenPanel.urgent + hiddenView.urgent + hiddenChildOfHidden.urgent, 0);
    root.idle (false);
    EXPECT_EQ (asked(), 0) << "the window showed a moment ago";
    EXPECT_EQ (view.idles, 2);

    // Minimised: noticed within the recheck time, then the pass is skipped and the window asked on every
    // pass; forced, the parent runs but its children ask the window themselves.
    window.setMinimisedState (true);
    waitForRecheck();
    root.idle (false);
    EXPECT_EQ (root.urgent, 2);
    root.idle (false);
    EXPECT_EQ (root.urgent, 2);
    // Two skipped passes, two questions: a minimised answer is not reused the way a showing one
    // is.
    EXPECT_EQ (asked(), 2);
    root.idle (true);
    EXPECT_EQ (root.urgent, 3);
    // The forced flag stops at root, because ParentEditor hands idle (false) to its children. The
    // view therefore asks, finds the window minimised and stays at 2.
    EXPECT_EQ (view.urgent, 2);

    // Restored: the next pass runs. Outside any pass a child asks the whole way up.
    window.setMinimisedState (false);
    root.idle (false);
    EXPECT_EQ (root.urgent, 4);
    shownPanel.idle (false);
    // Two passes before minimising, one after restoring and this direct call make 4.
    EXPECT_EQ (shownPanel.urgent, 4);
    window.removeFromDesktop();
    shownPanel.idle (false);
    EXPECT_EQ (shownPanel.urgent, 4) << "no window, no pass";
}

TEST (ComponentResizeHelperTest, LayoutFollowsTheWidthRatio)
{
    juce::Component parent;
    parent.setSize (1000, 600);
    juce_ext::ComponentResizeHelper helper (&parent, 1000, 600);
    juce::Component child;
    child.setSize (40, 20);

    parent.setSize (1500, 900);
    helper.setPosition (child, 100, 50);
    // 1500 / 1000 gives a scale of 1.5, so position 100, 50 becomes 150, 75 and size 40 x 20
    // becomes 60 x 30.
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (150, 75, 60, 30));
    parent.setSize (1000, 600);
    helper.setPosition (child, 100, 50);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (100, 50, 40, 20)) << "derived from the first size";

    // At a scale of 1.001, 999 becomes 999.999. setPosition() is expected to drop the fraction and
    // give 999, while setCenter() ends on the nearest pixel, 1000.
    parent.setSize (1001, 600);
    helper.setPosition (child, 999, 0);
    EXPECT_EQ (child.getX(), 999);
    helper.setCenter (child, 999, 0);
    EXPECT_EQ (child.getBounds().getCentreX(), 1000);

    // Only the width drives the scale.
    parent.setSize (1000, 600);
    helper.setCenter (child, 500, 300);
    const auto before = child.getBounds();
    parent.setSize (1000, 1200);
    helper.setCenter (child, 500, 300);
    EXPECT_EQ (child.getBounds(), before);

    juce::Component other;
    other.setSize (10, 10);
    helper.centerInParent (other, 0, 0);
    // The parent is 1200 high at this point, yet y is 300: the centre comes from the reference
    // height of 600 times the width ratio, not from the parent's real height.
    EXPECT_EQ (other.getBounds().getCentre(), juce::Point<int> (500, 300));
    parent.setSize (2000, 600);
    helper.setCenterPreservingSize (other, 10, 10);
    // At scale 2 the centre moves to 20, 20 while the size stays 10 x 10, which puts the corner at
    // 15, 15.
    EXPECT_EQ (other.getBounds(), juce::Rectangle<int> (15, 15, 10, 10));

    juce::Label label;
    helper.resizeLabelFont (label, 12.0f);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 24.0f);
}

// Each change of a showing control's bounds asks the window system whether the window is minimised (a round
// trip to the server): a layout changes a control's bounds once, not a size and then a place.
TEST (ComponentResizeHelperTest, PlacesACentredControlWithOneChangeOfBounds)
{
    struct CountedChanges : public juce::ComponentListener
    {
        // Setting a size and then a place would arrive here as two calls, which is how the count
        // tells the two approaches apart.
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++changes; }
        int changes = 0;
    } button;
    juce::Component parent;
    parent.setSize (1000, 600);
    juce_ext::ComponentResizeHelper helper (&parent, 1000, 600);
    juce::Component control;
    control.setBounds (0, 0, 64, 64); // its picture's size, not the one it is laid out at
    control.addComponentListener (&button);

    // At width 1500 the centre 100, 50 becomes 150, 75 and the size 60 x 30, so the top left
    // corner is 120, 60.
    const struct
    {
        int parentWidth;
        juce::Rectangle<int> bounds;
    } layouts[] { { 1000, { 80, 40, 40, 20 } }, { 1500, { 120, 60, 60, 30 } }, { 500, { 40, 20, 20, 10 } } };
    for (const auto& layout : layouts)
    {
        parent.setSize (layout.parentWidth, 600);
        button.changes = 0;
        helper.setCenter (control, 100, 50, 40, 20);
        EXPECT_EQ (control.getBounds(), layout.bounds) << layout.parentWidth;
        EXPECT_EQ (button.changes, 1) << layout.parentWidth;
        helper.setCenter (control, 100, 50, 40, 20);
        EXPECT_EQ (button.changes, 1) << "the same layout again changes nothing";
    }
    parent.setSize (1000, 600);
    button.changes = 0;
    // No size is passed here, and the control is still 20 x 10 from the layout at width 500; the
    // recorded 40 x 20 has to be used instead.
    helper.setCenter (control, 200, 100);
    EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (180, 90, 40, 20)) << "the size recorded at the first layout";
    EXPECT_EQ (button.changes, 1);
}

TEST (StandaloneBasicAudioPlayHeadTest, ReportsOnlyTheTempo)
{
    auto& head = juce_ext::StandaloneBasicAudioPlayHead::getInstance();
    auto position = head.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getBpm(), head.getTempo());
    EXPECT_FALSE (position->getTimeSignature().hasValue());
    EXPECT_FALSE (position->getIsPlaying());

    TestApplication app;
    EXPECT_EQ (app.getPositionInfo().bpm, 0.0) << "nothing read before the first block";
    app.setPlayHead (&head);
    head.setTempo (93.5);
    const auto& info = app.updateAndGetCurrentPositionInfo();
    EXPECT_DOUBLE_EQ (info.bpm, 93.5);
    // The play head supplies no time signature, so the application is expected to fill in 4/4.
    EXPECT_EQ (info.timeSigNumerator, 4);
    EXPECT_EQ (info.timeSigDenominator, 4);
    // The play head is one shared instance, so the tempo set above would otherwise carry over into
    // later tests.
    head.setTempo (120.0);
}
