/*
 * Moves a cursor through one linear list of actions; recording first cuts the tail above the
 * cursor, and the subclass's hooks apply the values.
 */
#include <corvane_audio/undo/AbstractUndoRedoHandler.h>

namespace Corvane
{

AbstractUndoRedoHandler::~AbstractUndoRedoHandler() = default;

void AbstractUndoRedoHandler::recordAction (const Action& action)
{
    // With five actions and the cursor at 2, entries 4 and 3 go and the new action becomes entry
    // 3.
    while (history.size() - 1 > cursor)
        history.remove (history.size() - 1);
    history.add (action);
    cursor = history.size() - 1;
}

bool AbstractUndoRedoHandler::undo()
{
    if (! canUndo())
        return false;
    const Action action = history.get (cursor);
    --cursor;
    onUndo (action);
    return true;
}

bool AbstractUndoRedoHandler::redo()
{
    if (! canRedo())
        return false;
    ++cursor;
    const Action action = history.get (cursor);
    onRedo (action);
    return true;
}

void AbstractUndoRedoHandler::resetHistory()
{
    history.clear();
    cursor = -1;
}

} // namespace Corvane
