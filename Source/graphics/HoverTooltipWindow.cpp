#include "graphics/HoverTooltipWindow.h"

HoverTooltipWindow::HoverTooltipWindow (juce::Component& areaToWatch, int millisecondsBeforeTipAppears)
    : area (areaToWatch), delay (millisecondsBeforeTipAppears)
{
    area.addMouseListener (this, true);
}

HoverTooltipWindow::~HoverTooltipWindow()
{
    area.removeMouseListener (this);
}

void HoverTooltipWindow::open()
{
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&area, delay);
}

void HoverTooltipWindow::mouseExit (const juce::MouseEvent&)
{
    // Moving from one child to another leaves one and enters the next: the mouse is then still over
    // the area (the component under it is already the one entered).
    if (! area.isMouseOver (true))
        window.reset();
}
