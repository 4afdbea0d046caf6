#include "StandalonePluginWrapper.h"

namespace
{
const char* const productName = "QRV Velmora - Ardmoor";

/** The main window; the application core fills it. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow()
        : juce::DocumentWindow (productName,
                                juce::Colour (21, 21, 21),
                                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        auto* content = new juce::Component();
        content->setSize (1000, 640);
        setContentOwned (content, true);
        setResizable (false, false);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};
} // namespace

const juce::String StandalonePluginWrapper::getApplicationName()
{
    return productName;
}

const juce::String StandalonePluginWrapper::getApplicationVersion()
{
    return "2.0.2";
}

void StandalonePluginWrapper::initialise (const juce::String&)
{
    mainWindow = std::make_unique<MainWindow>();
}

void StandalonePluginWrapper::shutdown()
{
    mainWindow.reset();
}

void StandalonePluginWrapper::systemRequestedQuit()
{
    quit();
}
