// What the editor's 30 Hz idle pass repaints while the player changes nothing and sound goes through:
// the level meters and the tuner displays, and nothing else, on every view and with each pop-up open.
// The editor sits in a window whose peer records every repaint request (no display needed); each
// recorded area is put down to the smallest showing component that holds it.
#include <support/EditorIdleRig.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeinfo>

using Editor = QRVVelmoraQJAudioApplicationEditor;

namespace
{
class EditorIdleRepaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        rig = std::make_unique<Corvane::Testing::EditorIdleRig>();
    }

    void TearDown() override
    {
        rig.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        initialiser.reset();
    }

    /** Repaint requests of n idle passes after a settling second, by the component asking ("tuner: "
        before the parts of a tuner display). */
    std::map<std::string, int> repaintsOver (int n)
    {
        rig->passes (30);
        rig->window.clear();
        rig->passes (n);
        std::map<std::string, int> owners;
        for (const auto& area : rig->window.getAreas())
        {
            juce::Component* owner = rig->window.findOwner (area);
            const bool inTuner = dynamic_cast<TunerComponent*> (owner) != nullptr
                                 || dynamic_cast<TunerMiniComponent*> (owner) != nullptr
                                 || owner->findParentComponentOfClass<TunerComponent>() != nullptr
                                 || owner->findParentComponentOfClass<TunerMiniComponent>() != nullptr;
            ++owners[(inTuner ? "tuner: " : "") + juce::String (typeid (*owner).name()).toStdString() + " '"
                     + owner->getName().toStdString() + "'"];
        }
        return owners;
    }

    /** The owners that are neither a level meter nor part of a tuner display. */
    static std::string unexpected (const std::map<std::string, int>& owners)
    {
        std::string list;
        for (const auto& [owner, count] : owners)
            if (owner.rfind ("tuner: ", 0) != 0 && owner.find ("VectorVerticalMeter") == std::string::npos)
                list += owner + " x" + std::to_string (count) + "; ";
        return list;
    }

    static int count (const std::map<std::string, int>& owners, const std::string& part)
    {
        int n = 0;
        for (const auto& [owner, c] : owners)
            if (owner.find (part) != std::string::npos)
                n += c;
        return n;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    std::unique_ptr<Corvane::Testing::EditorIdleRig> rig;
};
} // namespace

TEST_F (EditorIdleRepaint, OnEveryViewOnlyTheMetersRepaint)
{
    for (auto view : { Editor::View::Stomps, Editor::View::Amp, Editor::View::Cab })
    {
        rig->editor->setActiveView (view);
        const auto owners = repaintsOver (90);
        EXPECT_EQ (unexpected (owners), "") << "view " << view;
        EXPECT_GT (count (owners, "VectorVerticalMeter"), 0) << "view " << view << ": the meters did not move";
    }
}

TEST_F (EditorIdleRepaint, WithAPopupOpenOnlyTheMetersAndTheTunerRepaint)
{
    const struct
    {
        const char* button;
        bool tunerMoves;
    } popups[] { { "Tuner View", true }, { "Input Level Listener View", false }, { "MIDI Settings View", false } };
    auto& footer = rig->editor->getFooter();
    for (const auto& popup : popups)
    {
        auto* button = rig->footerButton (popup.button);
        ASSERT_NE (button, nullptr) << popup.button;
        footer.buttonClicked (button);
        const auto owners = repaintsOver (90);
        EXPECT_EQ (unexpected (owners), "") << popup.button;
        EXPECT_GT (count (owners, "VectorVerticalMeter"), 0) << popup.button << ": the meters did not move";
        if (popup.tunerMoves)
        {
            EXPECT_GT (count (owners, "tuner: "), 0) << "the tuner did not move";
        }
        footer.buttonClicked (button);
    }

    rig->processor.setSessionMetadataValue (ApplicationMetadata::Session::TunerMiniVisibility, Corvane::Variant (true));
    const auto owners = repaintsOver (90);
    EXPECT_EQ (unexpected (owners), "") << "mini tuner";
    EXPECT_GT (count (owners, "tuner: "), 0) << "the mini tuner did not move";
}
