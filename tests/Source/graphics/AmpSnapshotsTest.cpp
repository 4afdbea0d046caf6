// Pictures of the amplifier page as the player sees it in the window at its opening size: each of the six
// faces, and the model selector open over the page. Written to <build>/snapshots/amp-view-*.png
// (scripts/amp-screenshots.sh copies them into docs/amp). Each is checked for what makes it readable.
#include "popups/PopupTestSupport.h"

#include "graphics/AmpViewComponent.h"
#include "graphics/model/Amplifier.h"

#include <vector>

using namespace PopupTesting;
using Amplifier = Ardmoor::Model::Amplifier;

namespace
{
class AmpSnapshots : public PopupFixture
{
};
} // namespace

TEST_F (AmpSnapshots, EveryFaceAndTheOpenSelector)
{
    AmpViewComponent view (app(), "Amp View");
    view.setSize (1200, 675);
    view.setVisible (true);
    const auto bg = DravelLookAndFeel::getThemeBackgroundColour();
    for (int model = 0; model < Amplifier::count; ++model)
    {
        app().getParameters()[20]->setValueNotifyingHost (Amplifier::toParameterValue (model));
        view.idle (true);
        ASSERT_TRUE (view.getPanel (model).isVisible()) << model;
        EXPECT_EQ (view.getModelButton().getButtonText(), Amplifier::getName (model));
        const auto shot = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        saveSnapshot (shot, "amp-view-" + juce::String (model + 1));
        // The faces end above the footer band: the smallest (Amp 6's head on its cabinet) inks about 188000
        // of the 810000 pixels.
        EXPECT_GT (inkPixels (shot, juce::Colours::black), 150000) << "the face's skin covers the page, model " << model;

        // The model button sits above the face, on nothing but the page's background: the face alone
        // (button hidden) has no solid pixel where the button is drawn.
        auto& button = view.getModelButton();
        button.setVisible (false);
        const auto face = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        button.setVisible (true);
        int solid = 0;
        for (int y = button.getY(); y < button.getBottom(); ++y)
            for (int x = button.getX(); x < button.getRight(); ++x)
                solid += face.getPixelAt (x, y).getAlpha() == 255 ? 1 : 0;
        EXPECT_EQ (solid, 0) << "the model button covers the face of model " << model;
    }

    // The guide pictures of the selector start on one line: the first solid column of each is the same.
    std::vector<int> firstColumns;
    for (int model = 0; model < Amplifier::count; ++model)
    {
        const auto guide = Amplifier::getBackgroundImage (model);
        ASSERT_TRUE (guide.isValid()) << model;
        int first = guide.getWidth();
        for (int x = 0; x < guide.getWidth() && first == guide.getWidth(); ++x)
            for (int y = 0; y < guide.getHeight(); ++y)
                if (guide.getPixelAt (x, y).getAlpha() > 128)
                {
                    first = x;
                    break;
                }
        firstColumns.push_back (first);
    }
    for (int model = 1; model < Amplifier::count; ++model)
        EXPECT_NEAR (firstColumns[size_t (model)], firstColumns[0], 1) << "the guide picture of model " << model;

    auto& selector = view.getSelector();
    selector.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    const auto shot = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    saveSnapshot (shot, "amp-view-selector");
    const auto area = selector.getBounds().reduced (4).withTrimmedBottom (40).constrainedWithin (view.getLocalBounds());
    EXPECT_GT (inkPixels (shot.getClippedImage (area), bg), 5000) << "pictures and text over the selector's fill";
    EXPECT_EQ (shot.getPixelAt (area.getRight() - 2, area.getBottom() - 2), bg) << "the selector's own fill";
}
