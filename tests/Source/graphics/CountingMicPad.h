#pragma once

#include "graphics/CabinetMicPositionerComponent.h"

/** The microphone pad with its learn menu replaced by a counter, so tests see when the menu would open. */
class CountingMicPad : public CabinetMicPositionerComponent
{
public:
    using CabinetMicPositionerComponent::CabinetMicPositionerComponent;
    int menusShown = 0;

protected:
    void showMidiLearnMenu() override { ++menusShown; }
};
