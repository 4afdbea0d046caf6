#include "graphics/ModelSelectorComponent.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "graphics/lookAndFeel/DravelLookAndFeel.h"

ModelSelectorComponent::ModelSelectorComponent (QRVVelmoraQJAudioApplication& p, int columnCount)
    : Corvane::juce_ext::AudioApplicationEditor (p, "ModelSelectorView"),
      processor (p),
      columns (juce::jmax (1, columnCount)),
      grid (p, columns)
{
    // Registered before the panel has a parent, so it hears the keys that reach the panel or its children.
    addKeyListener (this);
    setWantsKeyboardFocus (true);
    // It fills its bounds with the theme colour: what lies under it (the page and its face) is not painted
    // while it shows.
    setOpaque (true);

    // Its height is the height of the list's items: rows a finger or a glance can pick.
    hiddenList.setSize (400, 48);
    hiddenList.setClickCallback ([this]
    {
        using Amplifier = Ardmoor::Model::Amplifier;
        hiddenList.clear (juce::dontSendNotification);
        for (int value = 0; value < Amplifier::count; ++value)
        {
            const auto name = Amplifier::getName (value);
            hiddenList.addItem (name, Amplifier::fromName (name) + listItemIdOffset);
        }
    });
    hiddenList.addListener (this);
    addChildComponent (hiddenList);

    grid.addChangeListener (this);
    addAndMakeVisible (grid);

    setReferenceSize (referenceWidth * columns, referenceHeight);
}

ModelSelectorComponent::~ModelSelectorComponent()
{
    grid.removeChangeListener (this);
    hiddenList.removeListener (this);
    removeKeyListener (this);
}

void ModelSelectorComponent::open()
{
    setVisible (true);
    enterModalState (true, nullptr, false);
}

void ModelSelectorComponent::close()
{
    exitModalState (0);
    setVisible (false);
    sendChangeMessage();
}

void ModelSelectorComponent::paint (juce::Graphics& g)
{
    g.fillAll (DravelLookAndFeel::getThemeBackgroundColour());
}

void ModelSelectorComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const int width = helper->getReferenceWidth();
    const int height = helper->getReferenceHeight();
    // The keyboard list drops from here over the empty right-hand end of the first rows, clear of the
    // models' pictures, names and descriptions and left of the scroll bar.
    helper->setCenter (hiddenList, width - keyboardListRightMargin - 200, 50);
    helper->setCenter (grid, width / 2, height / 2 - 110);
}

void ModelSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &grid)
        close();
}

void ModelSelectorComponent::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox != &hiddenList)
        return;
    const int value = hiddenList.getSelectedId() - listItemIdOffset;
    if (value < 0 || value >= Ardmoor::Model::Amplifier::count)
        return;
    grid.applyModel (value);
    inputAttemptWhenModal();
}

bool ModelSelectorComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress::rightKey)
    {
        hiddenList.showPopup();
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        inputAttemptWhenModal();
        return true;
    }
    return false;
}

void ModelSelectorComponent::inputAttemptWhenModal()
{
    close();
}
