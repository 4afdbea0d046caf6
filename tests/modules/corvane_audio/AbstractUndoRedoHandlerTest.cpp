/*
 * Checks the undo history as a list with a cursor: undo and redo move along it and pass the action
 * they cross to a hook, and recording cuts off what was undone. A small subclass logs each hook
 * call, so the test compares the order of the calls as well as the return values.
 */
#include <corvane_audio/undo/AbstractUndoRedoHandler.h>

#include <gtest/gtest.h>

#include <string>

using Corvane::AbstractUndoRedoHandler;
using Corvane::Variant;

namespace
{
/** Records which action values were applied, as "u<new>" / "r<new>". */
class Recorder : public AbstractUndoRedoHandler
{
public:
    // The id travels as the parameter identifier, the one field that differs between actions and
    // the one that the log and history() read back.
    void record (int id) { recordAction (Action (Variant ("Parameter"), Variant (id), Variant (0.0), Variant (1.0))); }
    std::string history() const
    {
        std::string s;
        for (int i = 0; i < getNumActions(); ++i)
            s += std::to_string (getAction (i).getParameterIdentifier().intValue());
        return s;
    }
    std::string applied;

protected:
    void onUndo (const Action& a) override { applied += "u" + std::to_string (a.getParameterIdentifier().intValue()); }
    void onRedo (const Action& a) override { applied += "r" + std::to_string (a.getParameterIdentifier().intValue()); }
};
} // namespace

TEST (AbstractUndoRedoHandlerTest, RecordingAfterUndoDropsTheRedoTail)
{
    Recorder r;
    EXPECT_FALSE (r.undo());
    EXPECT_FALSE (r.redo());
    r.record (1); // A
    r.record (2); // B
    r.record (3); // C
    EXPECT_FALSE (r.redo()) << "nothing to redo right after recording";
    EXPECT_TRUE (r.undo());
    EXPECT_TRUE (r.undo());
    EXPECT_EQ (r.applied, "u3u2");
    EXPECT_TRUE (r.canRedo());
    r.record (4); // D
    EXPECT_EQ (r.history(), "14");
    EXPECT_FALSE (r.canRedo());
    // The cursor is the index of the last applied action, not a count: with actions 1 and 4 both
    // applied it is 1.
    EXPECT_EQ (r.getCursor(), 1);

    EXPECT_TRUE (r.undo());
    EXPECT_TRUE (r.undo());
    EXPECT_FALSE (r.undo());
    EXPECT_TRUE (r.redo());
    EXPECT_TRUE (r.redo());
    EXPECT_FALSE (r.redo());
    EXPECT_EQ (r.applied, "u3u2u4u1r1r4");

    r.resetHistory();
    EXPECT_FALSE (r.canUndo());
    EXPECT_FALSE (r.canRedo());
    EXPECT_EQ (r.getNumActions(), 0);
}
