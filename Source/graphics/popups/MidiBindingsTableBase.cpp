/*
 * Provides the common part of a MIDI bindings table for either the global or the preset scope,
 * chosen once at construction. The table is its own model: a refresh has loadData read the
 * bindings from the MIDI learn handler, then updates the list. Sorting choices are kept as a
 * comparator and a direction, which sortRows applies. Cell buttons report back to the table as
 * their listener, and learning and removal go to the scope the table was built for.
 */
#include "graphics/popups/MidiBindingsTableBase.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"

using namespace MidiSettingsTableCommons;
using LnF = DravelLookAndFeel;

MidiBindingsTableBase::MidiBindingsTableBase (QRVVelmoraQJAudioApplication& p, bool isGlobalScope,
                                              const juce::String& name, int referenceWidth, int referenceHeight)
    : juce::TableListBox (name, nullptr),
      processor (p),
      global (isGlobalScope),
      comparator (&MidiBindingsParameterNameComparator::getInstance())
{
    setModel (this);
    setHeaderHeight (24);
    auto& header = getHeader();
    header.setColour (juce::TableHeaderComponent::backgroundColourId, LnF::getThemeBackgroundColour().withBrightness (0.2f));
    header.setColour (juce::TableHeaderComponent::textColourId, LnF::getThemeTextColour());
    header.setColour (juce::TableHeaderComponent::highlightColourId, LnF::getThemePrimaryColour());
    setColour (juce::ListBox::backgroundColourId, LnF::getThemeBackgroundColour());
    setSize (referenceWidth, referenceHeight);
}

MidiBindingsTableBase::~MidiBindingsTableBase()
{
    // The base class outlives this part of the object during destruction, so it must not keep a
    // pointer to it as its model.
    setModel (nullptr);
}

Corvane::MidiBinding::Type::Value MidiBindingsTableBase::getBindingType() const
{
    return global ? Corvane::MidiBinding::Type::Global : Corvane::MidiBinding::Type::Preset;
}

MidiBindingsTableBase::DataEntry MidiBindingsTableBase::makeRow (const Corvane::MidiBinding& b)
{
    DataEntry entry;
    entry.target = b.parameterIndex;
    // Any type other than PC is treated as CC, so a row holds one of these two.
    entry.messageType = b.messageType == Corvane::MidiMessageType::PC ? Corvane::MidiMessageType::PC
                                                                       : Corvane::MidiMessageType::CC;
    // Clamping before the narrowing cast keeps 300 at 255, where the cast alone would wrap it to
    // 44.
    entry.messageNumber = static_cast<std::uint8_t> (juce::jlimit (0, 255, static_cast<int> (b.messageNumber)));
    entry.minValue = b.minValue;
    entry.maxValue = b.maxValue;
    entry.data = b.data;
    entry.tap = b.tap;
    return entry;
}

// Shares are stored in the order of the calls, and resized matches them to columns by position.
// The flags leave out dragging and resizing, so the user cannot change that order or the widths.
void MidiBindingsTableBase::addColumn (int id, const juce::String& title, int width, int minimumWidth, bool sortable,
                                       float share)
{
    const int flags = juce::TableHeaderComponent::visible | (sortable ? juce::TableHeaderComponent::sortable : 0);
    getHeader().addColumn (title, id, width, minimumWidth, -1, flags);
    columnShares.add (share);
    // The share replaces the width passed in: a table 408 wide with a share of 0.25 gives (408 -
    // 8) x 0.25 = 100 pixels.
    getHeader().setColumnWidth (id, static_cast<int> (static_cast<float> (getWidth() - 8) * share));
}

// Without a handler the present rows stay, and the list is still updated and repainted.
void MidiBindingsTableBase::refreshContent()
{
    if (auto* handler = processor.getMidiLearnHandler())
        loadData (*handler);
    updateContent();
    repaint();
}

void MidiBindingsTableBase::sortRows()
{
    rows.sort (*comparator, ascending);
}

// Columns other than 1 and 2 keep the current comparator but still take the new direction. The
// rows are reloaded, not sorted in place here.
void MidiBindingsTableBase::sortOrderChanged (int columnId, bool forwards)
{
    if (columnId == 1)
        comparator = &MidiBindingsParameterNameComparator::getInstance();
    else if (columnId == 2)
        comparator = &MidiBindingsMidiMessageComparator::getInstance();
    ascending = forwards;
    refreshContent();
}

void MidiBindingsTableBase::paintRowBackground (juce::Graphics& g, int row, int, int, bool)
{
    g.fillAll (LnF::getThemeBackgroundColour().withBrightness (row % 2 == 0 ? 0.25f : 0.3f));
}

void MidiBindingsTableBase::resized()
{
    juce::TableListBox::resized();
    auto& header = getHeader();
    // Both limits are needed because a resize can come before the columns exist, as with the
    // setSize call in the constructor.
    for (int i = 0; i < header.getNumColumns (false) && i < columnShares.size(); ++i)
        header.setColumnWidth (header.getColumnIdOfIndex (i, false),
                               static_cast<int> (static_cast<float> (getWidth() - 8) * columnShares[i]));
}

void MidiBindingsTableBase::visibilityChanged()
{
    juce::TableListBox::visibilityChanged();
    // Reloading on show picks up bindings that changed while the table was hidden.
    if (isVisible())
        refreshContent();
}

juce::Component* MidiBindingsTableBase::makeTextCell (const juce::String& text) const
{
    auto* label = new juce::Label ({}, text);
    label->setColour (juce::Label::textColourId, LnF::getThemeTextColour());
    // Clicks pass through the label, so they reach the table row beneath it.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

juce::Component* MidiBindingsTableBase::makeMessageButton (int row)
{
    auto* button = new MidiBindingActionButton (row, rows[row], MidiBindingActionButton::bindDifferentMessage);
    button->setTooltip ("Click to bind a different MIDI message");
    button->addListener (this);
    return button;
}

juce::Component* MidiBindingsTableBase::makeRemoveButton (int row)
{
    auto* button = new MidiBindingActionButton (row, rows[row], MidiBindingActionButton::remove);
    // A row without a message has nothing to remove, so its button is dimmed and disabled but
    // still fills the cell.
    if (! rows[row].hasMessage())
    {
        button->setEnabled (false);
        button->setAlpha (0.5f);
    }
    button->addListener (this);
    return button;
}

void MidiBindingsTableBase::startLearning (int target, float minValue, float maxValue, const Corvane::Variant& data,
                                           bool tap, const Corvane::MidiMessageReference& replaced)
{
    // The scope comes from the table itself, so callers cannot start learning for the wrong one.
    processor.enableMidiLearn (getBindingType(), target, minValue, maxValue, data, tap, &replaced);
}

// The binding is identified by the target and reference the button carries, not by its row number,
// which can change when the rows are sorted. The rows themselves are not changed here; they follow
// at the next refreshContent.
void MidiBindingsTableBase::removeBinding (const MidiBindingActionButton& button)
{
    auto* handler = processor.getMidiLearnHandler();
    if (handler == nullptr)
        return;
    if (global)
        handler->removeGlobalBinding (button.target, button.reference);
    else
        handler->removePresetBinding (button.target, button.reference);
}
