#pragma once

#include "graphics/ModelSelectorTableListBox.h"

#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_gui_basics/ComboBoxWithClickCallback.h>

class QRVVelmoraQJAudioApplication;

/** The panel in which the player picks one of the six amplifier models: a scrolling grid of model cells
    (guide picture, name, one-line description) closed by a trademark disclaimer cell, over the theme
    background. It does not dim the window behind it.

    The owner keeps it hidden and opens it with open() (visible, modal, keyboard focus taken). Every way
    of leaving it (a model chosen, a click on empty grid space, Escape, a click outside) ends with the
    panel hidden, out of its modal state (result 0) and one change message sent, so the owner listens
    as a juce::ChangeListener. A hidden pop-up list of the model names offers the same choice from the
    keyboard (Right arrow). Message thread only. */
class ModelSelectorComponent : public Corvane::juce_ext::AudioApplicationEditor,
                               public juce::ChangeListener,
                               public juce::ChangeBroadcaster,
                               public juce::KeyListener
{
public:
    static constexpr int referenceWidth = 1600;
    static constexpr int referenceHeight = 840;
    /** The hidden list's item ids are the model value plus this. */
    static constexpr int listItemIdOffset = 1000;
    /** Reference pixels between the keyboard list's right edge and the panel's (room for the scroll bar). */
    static constexpr int keyboardListRightMargin = 70;

    /** columns: the grid's column count (the amp view builds one). */
    ModelSelectorComponent (QRVVelmoraQJAudioApplication& processor, int columns);
    ~ModelSelectorComponent() override;

    /** Shows the panel and makes it modal with the keyboard focus (no callback). */
    void open();
    /** Leaves the modal state with result 0, hides the panel and sends one change message. */
    void close();

    void paint (juce::Graphics&) override;
    void onResize() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void inputAttemptWhenModal() override;

    QRVVelmoraQJAudioApplication& getProcessor() const { return processor; }
    int getColumnCount() const { return columns; }
    ModelSelectorTableListBox& getGrid() { return grid; }
    ComboBoxWithClickCallback& getHiddenList() { return hiddenList; }

private:
    QRVVelmoraQJAudioApplication& processor;
    int columns;
    ComboBoxWithClickCallback hiddenList { "ModelSelectorHiddenList" };
    ModelSelectorTableListBox grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelSelectorComponent)
};
