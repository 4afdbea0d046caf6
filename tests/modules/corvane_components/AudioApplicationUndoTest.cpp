/*
 * Checks what enters the undo history of a TestApplication and what undo and redo apply. Host
 * parameters are moved as a host would move them, with a gesture around the values, and the
 * history is then read through getUndoRedoHandler. A gesture is recorded when it ends, with the
 * value from its beginning as the one to return to, and values applied by undo or redo are not
 * recorded again.
 */
#include "TestApplication.h"

using namespace Corvane;
using namespace Corvane::Testing;

namespace
{
// An empty list gives a gesture without a value, as from a mere click.
void drag (juce::AudioProcessorParameter& p, std::initializer_list<float> values)
{
    p.beginChangeGesture();
    for (float v : values)
        p.setValueNotifyingHost (v);
    p.endChangeGesture();
}
} // namespace

TEST (AudioApplicationUndoTest, OneActionPerGesture)
{
    TestApplication app;
    auto& undo = app.getUndoRedoHandler();
    auto& gain = *app.getParameters()[0];
    const float start = gain.getValue();

    gain.setValueNotifyingHost (0.3f); // no gesture: nothing recorded
    EXPECT_FALSE (undo.canUndo());

    drag (gain, { 0.4f, 0.6f, 0.7f });
    EXPECT_EQ (undo.getNumActions(), 1);
    // Undo returns to 0.3, the value when the gesture began, not to 0.4 or 0.6 passed on the way.
    EXPECT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (gain.getValue(), 0.3f);
    EXPECT_FLOAT_EQ (app.current().getParameterValue (0), 0.3f);
    EXPECT_EQ (undo.getNumActions(), 1) << "applying a value records nothing";
    EXPECT_TRUE (undo.redo());
    EXPECT_FLOAT_EQ (gain.getValue(), 0.7f);
    EXPECT_NE (start, 0.7f);

    drag (gain, {}); // a click that changed nothing still takes one step
    EXPECT_EQ (undo.getNumActions(), 2);
    EXPECT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (gain.getValue(), 0.7f);

    app.parameterGestureChanged (1, false); // an end without a beginning
    EXPECT_EQ (undo.getNumActions(), 2);
}

TEST (AudioApplicationUndoTest, OverlappingGesturesRecordInTheOrderTheyEnd)
{
    TestApplication app;
    auto& undo = app.getUndoRedoHandler();
    auto& gain = *app.getParameters()[0];
    auto& level = *app.getParameters()[2];
    gain.beginChangeGesture();
    level.beginChangeGesture();
    gain.setValueNotifyingHost (0.9f);
    level.setValueNotifyingHost (0.1f);
    level.endChangeGesture();
    gain.endChangeGesture();
    ASSERT_EQ (undo.getNumActions(), 2);
    // Level began second but ended first, so its action (parameter 2) comes before that of Gain
    // (parameter 0).
    EXPECT_EQ (undo.getAction (0).getParameterIdentifier().intValue(), 2);
    EXPECT_EQ (undo.getAction (1).getParameterIdentifier().intValue(), 0);
}

TEST (AudioApplicationUndoTest, MetadataUndoRunsTheInternalSetter)
{
    TestApplication app;
    auto& undo = app.getUndoRedoHandler();
    ASSERT_TRUE (app.setMetadataValue ("Colour", Variant ("blue")).isOK());
    // Clears the count from the first change, so the 1 below belongs to the undo alone.
    app.resetCounters();
    EXPECT_TRUE (undo.undo());
    EXPECT_EQ (app.getMetadataValue ("Colour").stringValue(), String ("red"));
    EXPECT_EQ (app.metadataChanges, 1);
    EXPECT_EQ (undo.getNumActions(), 1);
    EXPECT_TRUE (undo.redo());
    EXPECT_EQ (app.getMetadataValue ("Colour").stringValue(), String ("blue"));
}

TEST (AudioApplicationUndoTest, PresetLoadEmptiesTheHistoryButKeepsPendingGestures)
{
    TestApplication app;
    auto& undo = app.getUndoRedoHandler();
    auto& gain = *app.getParameters()[0];
    drag (gain, { 0.9f });
    app.setMetadataValue ("Colour", Variant ("green"));
    // Two steps were recorded and one is taken back, so there is something to undo and to redo for
    // the load to empty.
    undo.undo();
    ASSERT_TRUE (undo.canUndo());
    ASSERT_TRUE (undo.canRedo());

    gain.beginChangeGesture();
    app.setCurrentProgram (String ("Lead"), false);
    EXPECT_FALSE (undo.canUndo());
    EXPECT_FALSE (undo.canRedo());
    gain.setValueNotifyingHost (0.2f);
    gain.endChangeGesture();
    EXPECT_EQ (undo.getNumActions(), 1) << "the gesture begun before the load lands in the new history";
}
