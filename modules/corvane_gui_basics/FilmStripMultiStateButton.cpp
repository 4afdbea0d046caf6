/*
 * The value holds the state: a release moves it to the next state's centre, and state and frame
 * are both worked out from it.
 */
#include <corvane_gui_basics/FilmStripMultiStateButton.h>

#include <corvane_gui_basics/FilmStripGeometry.h>

FilmStripMultiStateButton::FilmStripMultiStateButton (const juce::Image& strip, int stateCount, bool reversed,
                                                      const juce::String& name, bool boundsOnlyHitTest)
    : FilmStripKnob (strip, stateCount, reversed, name, boundsOnlyHitTest)
{
}

int FilmStripMultiStateButton::getState() const
{
    // Never reversed: reversal changes the frame drawn, not the state's number.
    return FilmStripGeometry::frameForProportion (getValue(), getFrameCount(), false);
}

void FilmStripMultiStateButton::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        FilmStripKnob::mouseDown (e);
}

void FilmStripMultiStateButton::mouseUp (const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (opensConfigurationMenuOnRelease (e))
        return;

    const int n = getFrameCount();
    const int state = getState();
    const int next = state >= n - 1 ? 0 : state + 1;
    // The centre survives truncation: with n = 3, state 1 stores 0.5, and 0.5 × 3 = 1.5 reads back
    // as 1.
    setValue ((next + 0.5) / n, juce::sendNotificationSync);
    juce::Slider::mouseUp (e);
}
