#pragma once

#include <corvane_core/containers/LinkedList.h>
#include <corvane_core/values/Variant.h>

namespace Corvane
{

/** An unbounded history of changes with a cursor; applying a value is left to the subclass.

    The cursor names the action the next undo reverts (-1: nothing to undo); the actions above it are
    the ones redo re-applies. Recording a new action drops everything that could have been redone. */
class AbstractUndoRedoHandler
{
public:
    /** One recorded change: its type ("Parameter" or "Metadata"), what changed (a parameter index or a
        metadata key) and the values before and after. */
    class Action
    {
    public:
        Action (const Variant& type, const Variant& identifier, const Variant& oldValue, const Variant& newValue)
            : type (type), identifier (identifier), oldValue (oldValue), newValue (newValue)
        {
        }

        const Variant& getType() const { return type; }
        const Variant& getParameterIdentifier() const { return identifier; }
        const Variant& getParameterOldValue() const { return oldValue; }
        const Variant& getParameterNewValue() const { return newValue; }
        void setParameterIdentifier (const Variant& v) { identifier = v; }
        void setParameterOldValue (const Variant& v) { oldValue = v; }
        void setParameterNewValue (const Variant& v) { newValue = v; }

    private:
        Variant type;
        Variant identifier;
        Variant oldValue;
        Variant newValue;
    };

    virtual ~AbstractUndoRedoHandler();

    virtual void recordAction (const Action& action);
    virtual bool canUndo() const { return cursor >= 0; }
    virtual bool canRedo() const { return ! history.isEmpty() && cursor < history.size() - 1; }
    virtual bool undo();
    virtual bool redo();
    virtual void resetHistory();

    int getNumActions() const { return history.size(); }
    int getCursor() const { return cursor; }
    const Action& getAction (int index) const { return history.get (index); }

protected:
    AbstractUndoRedoHandler() = default;

    virtual void onUndo (const Action& action) = 0;
    virtual void onRedo (const Action& action) = 0;

private:
    LinkedList<Action> history;
    int cursor = -1;
};

} // namespace Corvane
