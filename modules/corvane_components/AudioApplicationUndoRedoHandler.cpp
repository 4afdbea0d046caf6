/*
 * Turns parameter gestures and metadata edits into recorded actions, and puts their values back on
 * undo and redo. A gesture waits in pendingGestures, keyed by parameter index, from its begin call
 * to its end call and reaches recordAction only then; a metadata change is recorded at once. Undo
 * and redo both go through apply and differ only in which stored value they hand it.
 */
#include <corvane_components/AudioApplication.h>

namespace Corvane
{
namespace juce_ext
{

AudioApplication::UndoRedoHandler::UndoRedoHandler (AudioApplication& owner)
    : application (owner), pendingGestures (16, 0.75f)
{
}

AudioApplication::UndoRedoHandler::~UndoRedoHandler() = default;

void AudioApplication::UndoRedoHandler::beginRecordParameterValueChange (int index)
{
    auto* parameter = application.getHostParameter (index);
    const double oldValue = parameter != nullptr ? static_cast<double> (parameter->getValue()) : 0.0;
    // The new value stays 0.0 until endRecordParameterValueChange reads the parameter again and
    // fills it in.
    pendingGestures.put (index, Action (Variant ("Parameter"), Variant (index), Variant (oldValue), Variant (0.0)));
}

void AudioApplication::UndoRedoHandler::endRecordParameterValueChange (int index)
{
    auto* entry = pendingGestures.findEntry (index);
    // An end with no pending begin records nothing.
    if (entry == nullptr)
        return;
    // Works on a copy, so the recorded action does not depend on the entry removed below.
    Action action = entry->value;
    auto* parameter = application.getHostParameter (index);
    action.setParameterNewValue (Variant (parameter != nullptr ? static_cast<double> (parameter->getValue()) : 0.0));
    recordAction (action);
    pendingGestures.removeEntry (index);
}

void AudioApplication::UndoRedoHandler::recordMetadataValueChange (const Variant& key, const Variant& oldValue,
                                                                   const Variant& newValue)
{
    recordAction (Action (Variant ("Metadata"), key, oldValue, newValue));
}

void AudioApplication::UndoRedoHandler::onUndo (const Action& action)
{
    apply (action, action.getParameterOldValue());
}

void AudioApplication::UndoRedoHandler::onRedo (const Action& action)
{
    apply (action, action.getParameterNewValue());
}

void AudioApplication::UndoRedoHandler::apply (const Action& action, const Variant& value)
{
    const Variant& type = action.getType();
    if (! type.isString())
        return;
    if (type.stringValue().equals ("Parameter"))
    {
        const Variant& id = action.getParameterIdentifier();
        if (! id.isNumeric())
            return;
        // The identifier is the index stored by the begin call; if it no longer yields a
        // parameter, the action has no effect.
        if (auto* parameter = application.getHostParameter (id.numericValue<int>()))
            parameter->setValueNotifyingHost (value.numericValue<float>());
    }
    else if (type.stringValue().equals ("Metadata"))
    {
        const Variant& key = action.getParameterIdentifier();
        if (key.isString())
            application.setMetadataValueInternal (key.stringValue(), value);
    }
}

} // namespace juce_ext
} // namespace Corvane
