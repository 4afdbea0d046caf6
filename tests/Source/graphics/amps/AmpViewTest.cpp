// The amplifier page: which face "Amp Model" shows, the model button and its text, the selector opening
// over the page and the page's layout after it closes. Headless: the page is driven without a window.
#include "Source/graphics/popups/PopupTestSupport.h"
#include "modules/corvane_gui_basics/WidgetTestSupport.h"

#include "graphics/AmpViewComponent.h"
#include "graphics/resources/PluginResourceLoader.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <cmath>

using namespace PopupTesting;

namespace
{
constexpr int ampModel = 20;

class AmpView : public PopupFixture
{
protected:
    void SetUp() override
    {
        PopupFixture::SetUp();
        view = std::make_unique<AmpViewComponent> (app(), "Amp View");
    }
    void TearDown() override
    {
        view.reset();
        PopupFixture::TearDown();
    }
    void set (int index, float v) { processor->getParameters()[index]->setValueNotifyingHost (v); }
    float value (int index) { return processor->getParameters()[index]->getValue(); }
    /** The positions of the faces that are visible. */
    std::vector<int> shownFaces()
    {
        std::vector<int> shown;
        for (int i = 0; i < AmpViewComponent::modelCount; ++i)
            if (view->getPanel (i).isVisible())
                shown.push_back (i);
        return shown;
    }

    /** The positions of the faces already built that meet test (building none). */
    template <typename Test>
    std::vector<int> builtFacesWhere (Test test)
    {
        std::vector<int> faces;
        for (int i = 0; i < AmpViewComponent::modelCount; ++i)
            if (view->isPanelBuilt (i) && test (view->getPanel (i)))
                faces.push_back (i);
        return faces;
    }

    std::unique_ptr<AmpViewComponent> view;
};
} // namespace

TEST_F (AmpView, ShowsTheFaceOfTheSelectedModelAndNamesIt)
{
    struct Case
    {
        float value;
        int model;
    };
    const Case cases[]{
        {0.0f, 0},        {0.1666666f, 0}, {0.1666667f, 1}, // 0.1666667 x 6 rounds up to 1 in single precision
        {1.0f / 6.0f, 1}, {0.5f, 3},       {0.833333f, 4},  {0.8333333f, 5}, // 0.8333333 x 6 rounds to 5
        {0.999f, 5},      {1.0f, 5},                                         // 6 counts as the last model
    };
    for (const auto& c : cases)
    {
        set (ampModel, c.value);
        view->onIdle();
        EXPECT_EQ (shownFaces(), std::vector<int>{c.model}) << c.value;
        EXPECT_EQ (view->getModelButton().getButtonText(), "Amp " + juce::String (c.model + 1)) << c.value;
    }

    // what the writers store, the centre of each sixth in single precision, reads back as its model
    for (int n = 0; n < 6; ++n)
    {
        set (ampModel, (static_cast<float> (n) + 0.5f) / 6.0f);
        view->onIdle();
        EXPECT_EQ (shownFaces(), std::vector<int>{n});
    }

    // values no host parameter holds: truncation toward zero; far outside, or not a number, no model
    EXPECT_EQ (AmpViewComponent::modelIndexFor (-0.1f), 0);
    EXPECT_EQ (AmpViewComponent::modelIndexFor (1.1f), 5);
    EXPECT_EQ (AmpViewComponent::modelIndexFor (1.2f), -1);
    EXPECT_EQ (AmpViewComponent::modelIndexFor (-0.2f), -1);
    EXPECT_EQ (AmpViewComponent::modelIndexFor (std::nanf ("")), -1);
    EXPECT_EQ (AmpViewComponent::modelIndexFor (INFINITY), -1);
}

TEST_F (AmpView, BuildsOnlyTheFacesThatHaveBeenShown)
{
    for (int i = 0; i < AmpViewComponent::modelCount; ++i)
        EXPECT_FALSE (view->isPanelBuilt (i)) << i;
    set (ampModel, 0.5f);
    view->onIdle();
    for (int i = 0; i < AmpViewComponent::modelCount; ++i)
        EXPECT_EQ (view->isPanelBuilt (i), i == 3) << i;
    set (ampModel, 0.0f);
    view->onIdle();
    EXPECT_TRUE (view->isPanelBuilt (0));
    EXPECT_TRUE (view->isPanelBuilt (3)); // kept, hidden
    EXPECT_EQ (shownFaces(), std::vector<int>{0});
}

// A face shown holds its pictures only at the size they are drawn: painting it again decodes nothing, and
// the full pictures are let go once painted, for the face shown and for a face hidden since.
TEST_F (AmpView, FacesHoldTheirPicturesAtTheDrawnSizeAndPaintWithoutDecoding)
{
    auto& loader = PluginResourceLoader::getInstance();
    const auto paint = [this] { return view->createComponentSnapshot (view->getLocalBounds()); };
    const std::pair<float, const char*> faces[] { { 0.5f, "4" }, { 0.0f, "1" } };
    view->setSize (1200, 675);
    view->setVisible (true);
    for (const auto& [parameter, number] : faces)
    {
        SCOPED_TRACE (number);
        set (ampModel, parameter);
        view->onIdle();
        paint();
        Corvane::Testing::pumpMessages(); // the full pictures are let go soon after the paint
        const int decodes = loader.getDecodeCount();
        for (int i = 0; i < 3; ++i)
            paint();
        EXPECT_EQ (loader.getDecodeCount(), decodes);
        const Corvane::String group ((juce::String ("Amp ") + number).toRawUTF8());
        for (const auto& entry : ResourceCatalogue::entries)
        {
            // Switches are small and kept whole; the model selector holds the guides.
            if (group.equals (Corvane::String (entry.group)) && entry.frames != 2 && entry.frames != 3
                && ! juce::String (entry.name).contains ("Guide"))
            {
                EXPECT_FALSE (loader.isDecoded (group, Corvane::String (entry.name))) << entry.name;
            }
        }
    }
    // the first face, hidden now, still holds no full picture
    for (const char* name : { "AmpSkin4Alt.png", "KnobAmp4Gain.png" })
        EXPECT_FALSE (loader.isDecoded (Corvane::String ("Amp 4"), Corvane::String (name))) << name;
}

// Only the face showing and the one shown before it keep their pictures: a face further back lets them
// go, holds no pixels, and paints exactly as before when it shows again.
TEST_F (AmpView, FacesFurtherBackLetGoOfTheirPicturesAndPaintTheSameWhenShownAgain)
{
    const auto paint = [this] { return view->createComponentSnapshot (view->getLocalBounds()); };
    const auto show = [this, &paint] (int model) {
        set (ampModel, (static_cast<float> (model) + 0.5f) / 6.0f);
        view->onIdle();
        const auto shot = paint();
        Corvane::Testing::pumpMessages();
        return shot;
    };
    const auto holding = [this] { return builtFacesWhere ([] (auto& face) { return face.holdsPictures(); }); };
    using Corvane::Testing::samePixels;
    view->setSize (1200, 675);
    view->setVisible (true);

    const auto first = show (0);
    show (1);
    EXPECT_EQ (holding(), (std::vector<int> { 0, 1 }));
    show (0); // back and forth between two models lets go of nothing
    EXPECT_EQ (holding(), (std::vector<int> { 0, 1 }));
    show (2);
    EXPECT_EQ (holding(), (std::vector<int> { 0, 2 }));
    show (4);
    EXPECT_EQ (holding(), (std::vector<int> { 2, 4 }));
    EXPECT_EQ (view->getPreviousModel(), 2);
    EXPECT_TRUE (view->isPanelBuilt (0)); // its controls stay, only the pictures went

    // shown again, the face is the same to the pixel, and the one two steps back lets go in turn
    EXPECT_TRUE (samePixels (show (0), first));
    EXPECT_EQ (holding(), (std::vector<int> { 0, 4 }));
    EXPECT_EQ (view->getPreviousModel(), 4);
}

// With faces prepared ahead, once the page has painted it readies the faces not showing one after another,
// their pictures decoded on worker threads while the idle passes go on. A change of model then shows the new
// face without decoding anything; a change of page size prepares them again at the new size.
TEST_F (AmpView, FacesPreparedAheadShowWithoutDecoding)
{
    auto& loader = PluginResourceLoader::getInstance();
    const auto paint = [this] { return view->createComponentSnapshot (view->getLocalBounds()); };
    const auto prepareAll = [this] {
        int passesWhileDecoding = 0;
        const auto everyFace = [this] {
            for (int i = 1; i < AmpViewComponent::modelCount; ++i)
                if (! view->isFacePrepared (i))
                    return false;
            return true;
        };
        for (int pass = 0; pass < 20000 && ! everyFace(); ++pass)
        {
            view->onIdle();
            passesWhileDecoding += view->isPreparingFace() ? 1 : 0;
            Corvane::Testing::pumpMessages();
            juce::Thread::sleep (2);
        }
        Corvane::Testing::pumpMessages(); // the full pictures are let go soon after
        return std::make_pair (everyFace(), passesWhileDecoding);
    };
    view->setPreparesFacesAhead (true);
    view->setSize (1200, 675);
    view->setVisible (true);
    set (ampModel, 0.5f / 6.0f);
    view->onIdle();
    view->onIdle();
    EXPECT_FALSE (view->isPreparingFace()); // nothing before the page has painted
    paint();

    const auto [ready, passesWhileDecoding] = prepareAll();
    ASSERT_TRUE (ready);
    // Idle passes went on while the workers decoded: the message thread never waited for them.
    EXPECT_GE (passesWhileDecoding, AmpViewComponent::modelCount - 1);
    const int decodes = loader.getDecodeCount();
    for (const int model : { 3, 5, 1, 4, 2, 0 })
    {
        set (ampModel, (static_cast<float> (model) + 0.5f) / 6.0f);
        view->onIdle();
        paint();
        EXPECT_EQ (loader.getDecodeCount(), decodes) << "model " << model;
        EXPECT_TRUE (view->getPanel (model).holdsPictures()) << model;
    }

    // At another size the faces are readied again, and show without decoding as before.
    view->setSize (1600, 900);
    paint();
    EXPECT_TRUE (prepareAll().first);
    const int decodesAtFullSize = loader.getDecodeCount();
    set (ampModel, 3.5f / 6.0f);
    view->onIdle();
    paint();
    EXPECT_EQ (loader.getDecodeCount(), decodesAtFullSize);
}

// With pictures copied on workers (as in the stand-alone window), neither painting the page nor readying
// the other faces resamples anything on the message thread, and a change of model then shows the new face
// from the copies made ahead, decoding nothing.
TEST_F (AmpView, FacesPreparedOnWorkersResampleNothingOnTheMessageThread)
{
    auto& loader = PluginResourceLoader::getInstance();
    const auto paint = [this] { return view->createComponentSnapshot (view->getLocalBounds()); };
    ScreenSizedPicture::makeCopiesOnWorkers (2, [] {});
    const int madeHere = ScreenSizedPicture::getCopiesMadeOnMessageThread();
    view->setPreparesFacesAhead (true);
    view->setSize (1200, 675);
    view->setVisible (true);
    set (ampModel, 0.5f / 6.0f);
    view->onIdle();
    paint();
    const auto everyFace = [this] {
        for (int i = 1; i < AmpViewComponent::modelCount; ++i)
            if (! view->isFacePrepared (i))
                return false;
        return true;
    };
    for (int pass = 0; pass < 20000 && ! everyFace(); ++pass)
    {
        view->onIdle();
        Corvane::Testing::pumpMessages();
        juce::Thread::sleep (2);
    }
    ASSERT_TRUE (everyFace());
    Corvane::Testing::pumpMessages();
    const int decodes = loader.getDecodeCount();
    for (const int model : { 3, 5, 1, 4, 2 })
    {
        set (ampModel, (static_cast<float> (model) + 0.5f) / 6.0f);
        view->onIdle();
        paint();
        EXPECT_EQ (loader.getDecodeCount(), decodes) << "model " << model;
        EXPECT_TRUE (view->getPanel (model).holdsPictures()) << model;
    }
    EXPECT_EQ (ScreenSizedPicture::getCopiesMadeOnMessageThread(), madeHere);
    ScreenSizedPicture::makeCopiesOnWorkers (0);
}

// With pictures copied on workers, a face picked before it was readied is not decoded on the message thread:
// the page shows no face (the window's background) while a worker decodes it, then the face shows, its copies
// made on the workers. Of two faces picked one after the other, the last one shows.
TEST_F (AmpView, AFacePickedBeforeItIsReadyIsDecodedOnAWorkerAndShowsOnceDecoded)
{
    auto& loader = PluginResourceLoader::getInstance();
    const auto paint = [this] { return view->createComponentSnapshot (view->getLocalBounds()); };
    const auto visibleFaces = [this] { return builtFacesWhere ([] (auto& face) { return face.isVisible(); }); };
    const auto pick = [this] (int model) {
        set (ampModel, (static_cast<float> (model) + 0.5f) / 6.0f);
        view->onIdle();
    };
    ScreenSizedPicture::makeCopiesOnWorkers (2, [] {});
    view->setSize (1200, 675);
    view->setVisible (true);
    pick (0);
    paint();
    const int decodedHere = loader.getDecodesOnMessageThread();
    const int madeHere = ScreenSizedPicture::getCopiesMadeOnMessageThread();

    pick (4);
    EXPECT_FALSE (view->isPanelBuilt (4));
    EXPECT_TRUE (visibleFaces().empty());
    EXPECT_EQ (view->getModelButton().getButtonText(), "Amp 5");
    paint();
    pick (2);
    for (int pass = 0; pass < 20000 && ! view->isPanelBuilt (2); ++pass)
    {
        juce::Thread::sleep (2);
        view->onIdle();
    }
    ASSERT_TRUE (view->isPanelBuilt (2));
    EXPECT_EQ (visibleFaces(), std::vector<int> { 2 });
    paint(); // asks the workers for the face's copies
    for (int pass = 0; pass < 20000 && ScreenSizedPicture::getCopiesInTheMaking() > 0; ++pass)
    {
        Corvane::Testing::pumpMessages();
        juce::Thread::sleep (2);
    }
    paint();
    EXPECT_TRUE (view->getPanel (2).holdsPictures());
    EXPECT_EQ (loader.getDecodesOnMessageThread(), decodedHere);
    EXPECT_EQ (ScreenSizedPicture::getCopiesMadeOnMessageThread(), madeHere);
    ScreenSizedPicture::makeCopiesOnWorkers (0);
}

TEST_F (AmpView, FacesInModelOrderCoverThePageAtEverySize)
{
    const char* names[]{"RhythmAmp1", "RhythmAmp2", "LeadAmp1", "CleanAmp1", "CleanAmp2", "Amp6"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (view->getPanel (i).getName(), names[i]);
    EXPECT_EQ (view->getName(), "Amp View");
    EXPECT_TRUE (shownFaces().empty()); // until the first idle pass
    EXPECT_FALSE (view->getSelector().isVisible());
    EXPECT_TRUE (view->getModelButton().isAlwaysOnTop());
    EXPECT_TRUE (view->getSelector().isAlwaysOnTop());

    const auto selectorSize = juce::Point<int> (1600, 840);
    for (const double ratio : {1.0, 0.75, 0.5})
    {
        view->setSize (static_cast<int> (1600 * ratio), static_cast<int> (900 * ratio));
        SCOPED_TRACE (ratio);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (view->getPanel (i).getBounds(), view->getLocalBounds());
        const auto button = view->getModelButton().getBounds();
        EXPECT_NEAR (button.getWidth(), 260 * ratio, 0.5);
        EXPECT_NEAR (button.getHeight(), 36 * ratio, 0.5);
        EXPECT_NEAR (button.getCentreX(), 800 * ratio, 1.0);
        EXPECT_NEAR (button.getCentreY(), 165 * ratio, 1.0);
        const auto selector = view->getSelector().getBounds();
        EXPECT_NEAR (selector.getWidth(), selectorSize.x * ratio, 0.5);
        EXPECT_NEAR (selector.getHeight(), selectorSize.y * ratio, 0.5);
        EXPECT_NEAR (selector.getCentreX(), 800 * ratio, 1.0);
        EXPECT_NEAR (selector.getCentreY(), 550 * ratio, 1.0);
    }
}

TEST_F (AmpView, ModelButtonOpensTheSelectorWhichPicksTheFaceAtTheNextPass)
{
    set (ampModel, 0.0f);
    view->onIdle();
    set (47, 0.3f); // "Amp 4 Bass", changed while its face is hidden
    auto& bass = *dynamic_cast<juce::Slider*> (
        [&]
        {
            for (auto* c : view->getPanel (3).getChildren())
                if (c->getTitle() == "Amp 4 Bass")
                    return c;
            return static_cast<juce::Component*> (nullptr);
        }());

    view->getModelButton().triggerClick();
    Corvane::Testing::pumpMessages();
    auto& selector = view->getSelector();
    EXPECT_TRUE (selector.isVisible());
    EXPECT_TRUE (selector.isCurrentlyModal (false));

    // choosing "Amp 4": the selector writes the parameter and closes; the page follows at its next pass
    selector.getGrid().setAndLoadAmpModel ("Amp 4");
    EXPECT_FLOAT_EQ (value (ampModel), 0.58333331f);
    selector.close();
    Corvane::Testing::pumpMessages();
    EXPECT_FALSE (selector.isVisible());
    EXPECT_FALSE (selector.isCurrentlyModal (false));
    EXPECT_EQ (shownFaces(), std::vector<int>{0});
    view->onIdle();
    EXPECT_EQ (shownFaces(), std::vector<int>{3});
    EXPECT_EQ (view->getModelButton().getButtonText(), "Amp 4");
    EXPECT_DOUBLE_EQ (bass.getValue(), static_cast<double> (0.3f)); // shown as soon as the face showed
}

TEST_F (AmpView, ClosingTheSelectorLaysThePageOutAgainAndOtherMessagesDoNot)
{
    set (ampModel, 0.25f);
    view->onIdle();
    const auto home = view->getModelButton().getBounds();
    juce::ChangeBroadcaster other;

    view->getModelButton().setTopLeftPosition (0, 0);
    view->changeListenerCallback (&other);
    EXPECT_EQ (view->getModelButton().getPosition(), juce::Point<int> (0, 0));

    view->getModelButton().triggerClick();
    Corvane::Testing::pumpMessages();
    view->getSelector().inputAttemptWhenModal(); // Escape or a click outside
    Corvane::Testing::pumpMessages();
    EXPECT_EQ (view->getModelButton().getBounds(), home);
    EXPECT_FLOAT_EQ (value (ampModel), 0.25f);
    view->onIdle();
    EXPECT_EQ (shownFaces(), std::vector<int>{1});
}
