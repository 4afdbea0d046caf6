// The binding tables: rows copied from the learn handler, message texts, byte-wise sorting, cell widgets,
// placeholders of unbound features, and edits that go to the handler.
#include "PopupTestSupport.h"

#include "graphics/popups/MidiSettingsSpecialBindingsTableListBox.h"
#include "graphics/popups/MidiSettingsTableListBox.h"

using namespace PopupTesting;
using namespace MidiSettingsTableCommons;
using Special = Corvane::MidiBinding::SpecialParameterId;

namespace
{
// Binds through the handler's import and reads the tables back as plain lists, so a test can
// compare the whole row order in one assertion.
class BindingTables : public PopupFixture
{
protected:
    /** Global bindings of parameters 25, 26, 27 and 28 on CC 7, CC 10 and CC 9 and program 0; 28 is a tap binding. */
    void bindFour()
    {
        // The numbers are chosen to tell text order from numeric order: 7, 9 and 10 sort as 10, 7,
        // 9 when compared as text. Only parameter 25 gets a range other than 0 to 1, which lets
        // the slider and re-learn checks recognise its values.
        const juce::String doc = "{ \"CC\" : [ { \"7\" : \"" + parameterName (25) + "\", \"Min\" : 0.1, \"Max\" : 0.9 },"
                                 " { \"10\" : \"" + parameterName (26) + "\", \"Min\" : 0, \"Max\" : 1 },"
                                 " { \"9\" : \"" + parameterName (28) + "\", \"Min\" : 0, \"Max\" : 1, \"Tap\" : true } ],"
                                 " \"PC\" : [ { \"0\" : \"" + parameterName (27) + "\", \"Min\" : 0, \"Max\" : 1 } ] }";
        importBindings (doc.toRawUTF8(), false);
    }

    // Message texts in the table's current row order.
    static std::vector<juce::String> messages (const MidiBindingsTableBase& t)
    {
        std::vector<juce::String> out;
        for (int i = 0; i < t.getRows().size(); ++i)
            out.push_back (t.getRows()[i].getMessageName());
        return out;
    }

    // Names as stored in the rows, in the table's current order. The " [TAP]" mark is absent here,
    // since it appears only in the cell's text.
    static std::vector<juce::String> names (const MidiBindingsTableBase& t)
    {
        std::vector<juce::String> out;
        for (int i = 0; i < t.getRows().size(); ++i)
            out.push_back (t.getRows()[i].name);
        return out;
    }

    // Column ids start at 1 and rows at 0. The cast gives null when the cell holds another kind of
    // widget, so a non-null result also proves the widget's type.
    template <typename Widget>
    static Widget* cell (MidiBindingsTableBase& t, int column, int row)
    {
        return dynamic_cast<Widget*> (t.getCellComponent (column, row));
    }
};
} // namespace

// Checks the row type and the two comparators on hand-made entries, without a handler or a table.
TEST (MidiTableRows, MessageTextsAndByteWiseOrder)
{
    struct Case
    {
        int type;
        int number;
        const char* text;
    };
    // The number decides first: 128 and above reads "None" whatever the type. Below that the type
    // picks the prefix, which is empty for type 3 and "N.A." for the unknown type 9.
    const Case cases[] = { { 0, 7, "CC # 7" }, { 1, 0, "PC # 0" },   { 1, 127, "PC # 127" }, { 2, 3, "EXP # 3" },
                           { 3, 5, " # 5" },  { 9, 5, "N.A. # 5" }, { 0, 128, "None" },      { 3, 255, "None" } };
    for (const auto& c : cases)
    {
        DataEntry e;
        e.messageType = c.type;
        e.messageNumber = static_cast<std::uint8_t> (c.number);
        EXPECT_EQ (e.getMessageName(), c.text) << c.type << " " << c.number;
    }

    auto entry = [] (const char* name, int type, int number, int target) {
        DataEntry e;
        e.name = name;
        e.messageType = type;
        e.messageNumber = static_cast<std::uint8_t> (number);
        e.target = target;
        return e;
    };
    // This comparator orders the displayed texts, not the numbers: "CC # 10" and "CC # 9" first
    // differ at '1' against '9', so 10 comes first.
    const auto& byMessage = MidiBindingsMidiMessageComparator::getInstance();
    EXPECT_LT (byMessage.compare (entry ("a", 0, 10, 1), entry ("a", 0, 9, 2)), 0);   // CC # 10 before CC # 9
    // Number 255 makes the text "None", and 'N' falls between the 'C' of CC and the 'P' of PC.
    // Unbound rows therefore land between the two groups.
    EXPECT_GT (byMessage.compare (entry ("a", 3, 255, 1), entry ("a", 0, 99, 2)), 0); // None after every CC
    EXPECT_LT (byMessage.compare (entry ("a", 3, 255, 1), entry ("a", 1, 0, 2)), 0);  // and before every PC
    const auto& byName = MidiBindingsParameterNameComparator::getInstance();
    // 'Z' is 0x5A and 'a' is 0x61, so upper case sorts before lower case.
    EXPECT_LT (byName.compare (entry ("Z", 0, 1, 1), entry ("a", 0, 1, 2)), 0); // case-sensitive bytes
    // Equality looks at the target alone: different names with target 4 are equal, while the same
    // name with targets 4 and 5 is not. Ordering and equality thus use different fields.
    EXPECT_TRUE (byName.equals (entry ("x", 0, 1, 4), entry ("y", 1, 2, 4)));  // equal targets
    EXPECT_FALSE (byName.equals (entry ("x", 0, 1, 4), entry ("x", 0, 1, 5)));
}

TEST_F (BindingTables, ParameterTableColumnsRowsCellsAndSorting)
{
    bindFour();
    MidiSettingsTableListBox table (app(), true, 860, 280);
    table.setVisible (true); // a hidden list does not rebuild its cells
    EXPECT_EQ (table.getName(), "MidiSettingsTableListBox");
    auto& header = table.getHeader();
    const char* titles[] = { "Parameter", "Message", "Min", "Max", "Action" };
    const float shares[] = { 0.3f, 0.2f, 0.2f, 0.2f, 0.1f };
    ASSERT_EQ (header.getNumColumns (true), 5);
    for (int id = 1; id <= 5; ++id)
    {
        EXPECT_EQ (header.getColumnName (id), titles[id - 1]);
        // Eight pixels are held back from the width and the share is cut to whole pixels: 852 x
        // 0.3 = 255.6 gives 255 for the first column.
        EXPECT_EQ (header.getColumnWidth (id), static_cast<int> ((860 - 8) * shares[id - 1])) << id;
    }
    EXPECT_EQ (header.getSortColumnId(), 0); // no sort mark before a click
    EXPECT_EQ (table.getHeaderHeight(), 24);

    // By name (ascending) at first.
    const auto& prototype = app().getPrototypeProgram();
    // The expected name is the external one, or the parameter's own name where the external one is
    // null or empty.
    std::vector<juce::String> expected;
    for (int i : { 25, 26, 27, 28 })
    {
        const auto& ext = prototype.getParameterExternalName (i);
        expected.push_back ((ext.isNull() || ext.isEmpty() ? prototype.getParameterName (i) : ext).toJuceString());
    }
    // Sorted with strcmp to match the table's byte order; a locale-aware or case-blind comparison
    // could give another sequence.
    std::sort (expected.begin(), expected.end(), [] (const juce::String& a, const juce::String& b) {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    });
    EXPECT_EQ (names (table), expected);

    table.sortOrderChanged (2, true);
    EXPECT_EQ (messages (table), (std::vector<juce::String> { "CC # 10", "CC # 7", "CC # 9", "PC # 0" }));
    table.sortOrderChanged (3, false); // an unsortable column keeps the comparator, takes the direction
    EXPECT_EQ (messages (table), (std::vector<juce::String> { "PC # 0", "CC # 9", "CC # 7", "CC # 10" }));
    // Back to ascending by message, because the cell checks below address rows by position: row 1
    // is CC # 7 and row 2 is CC # 9, the tap binding.
    table.sortOrderChanged (2, true);

    // Cells of the CC 7 row and of the tap row.
    auto* message = cell<MidiBindingActionButton> (table, 2, 1);
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getButtonText(), "CC # 7");
    EXPECT_EQ (message->getTooltip(), "Click to bind a different MIDI message");
    auto* minSlider = cell<MidiValueSlider> (table, 3, 1);
    auto* maxSlider = cell<MidiValueSlider> (table, 4, 1);
    ASSERT_NE (minSlider, nullptr);
    ASSERT_NE (maxSlider, nullptr);
    // The range is stored in single precision and the slider works in double, so 0.1 comes back
    // only approximately.
    EXPECT_NEAR (minSlider->getValue(), 0.1, 1e-6);
    EXPECT_NEAR (maxSlider->getValue(), 0.9, 1e-6);
    EXPECT_EQ (minSlider->getInterval(), 0.01);
    auto* remove = cell<MidiBindingActionButton> (table, 5, 1);
    ASSERT_NE (remove, nullptr);
    EXPECT_EQ (remove->getButtonText(), "Remove");
    EXPECT_TRUE (remove->isEnabled());

    auto* tapName = cell<juce::Label> (table, 1, 2);
    ASSERT_NE (tapName, nullptr);
    EXPECT_TRUE (tapName->getText().endsWith (" [TAP]"));
    // A tap binding shows no editable range: its Min and Max cells are labels instead of sliders.
    for (int column : { 3, 4 })
    {
        auto* dash = cell<juce::Label> (table, column, 2);
        ASSERT_NE (dash, nullptr) << column;
        EXPECT_EQ (dash->getText(), "-");
    }

    // Rows in two shades.
    auto rowColour = [&] (int row) {
        // A tiny image is enough, since the background is one flat colour and a single pixel tells
        // the shade.
        juce::Image image (juce::Image::RGB, 2, 2, true);
        juce::Graphics g (image);
        table.paintRowBackground (g, row, 2, 2, false);
        return image.getPixelAt (1, 1);
    };
    const auto bg = DravelLookAndFeel::getThemeBackgroundColour();
    // Even rows take brightness 0.25 and odd rows 0.3, both derived from the theme's background
    // colour.
    EXPECT_EQ (rowColour (0), bg.withBrightness (0.25f));
    EXPECT_EQ (rowColour (2), bg.withBrightness (0.25f));
    EXPECT_EQ (rowColour (1), bg.withBrightness (0.3f));
}

// Drives the table's callbacks directly and checks the outcome in the handler. The steps build on
// each other: the drags set the range that re-learning must keep, and the removal shifts the rows
// that later clicks address.
TEST_F (BindingTables, RangeEditsRemoveAndRelearnGoToTheHandler)
{
    bindFour();
    MidiSettingsTableListBox table (app(), true, 860, 280);
    table.setVisible (true); // a hidden list does not rebuild its cells
    table.sortOrderChanged (2, true); // CC # 10, CC # 7, CC # 9, PC # 0
    // Asks the handler rather than the table's copied rows, so a pass means the edit really
    // arrived. The result is empty when no such binding exists; dereference it only where one is
    // expected.
    auto binding = [&] (int target, int number, Corvane::MidiMessageType::Value type = Corvane::MidiMessageType::CC) {
        return handler().getBinding (Corvane::MidiBinding::Type::Global, type, target, static_cast<std::uint8_t> (number));
    };

    // A drag writes once, at its end.
    auto* minSlider = cell<MidiValueSlider> (table, 3, 1);
    ASSERT_NE (minSlider, nullptr);
    // Even with a synchronous notification, a value change alone leaves the stored minimum at 0.1;
    // only the end of the drag writes it.
    minSlider->setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (binding (25, 7)->minValue, 0.1f);
    table.sliderDragEnded (minSlider);
    EXPECT_FLOAT_EQ (binding (25, 7)->minValue, 0.25f);
    auto* maxSlider = cell<MidiValueSlider> (table, 4, 1);
    // Set silently, so the write can only come from the drag's end reading the slider's current
    // value.
    maxSlider->setValue (0.5, juce::dontSendNotification);
    table.sliderDragEnded (maxSlider);
    EXPECT_FLOAT_EQ (binding (25, 7)->maxValue, 0.5f);

    // Remove.
    table.buttonClicked (cell<MidiBindingActionButton> (table, 5, 0));
    // Row 0 was CC # 10, which belongs to parameter 26.
    EXPECT_FALSE (binding (26, 10).has_value());
    // The remaining rows move up by one: CC # 7 is now row 0 and PC # 0 is row 2, the positions
    // used from here on.
    EXPECT_EQ (messages (table), (std::vector<juce::String> { "CC # 7", "CC # 9", "PC # 0" }));

    // The message button re-learns the binding's message, keeping its range.
    table.buttonClicked (cell<MidiBindingActionButton> (table, 2, 0));
    ASSERT_TRUE (handler().isLearning());
    const auto learning = handler().getCurrentLearning();
    EXPECT_EQ (learning.parameterIndex, 25);
    EXPECT_EQ (learning.type, Corvane::MidiBinding::Type::Global);
    // These are the values the two drags stored, not the imported 0.1 and 0.9.
    EXPECT_FLOAT_EQ (learning.minValue, 0.25f);
    EXPECT_FLOAT_EQ (learning.maxValue, 0.5f);
    // Learning must be off before the stale click below, or the check that it starts none would
    // fail for the wrong reason.
    app().disableMidiLearn();

    // A binding that vanished after the last reload: the click only reloads.
    auto* stale = cell<MidiBindingActionButton> (table, 2, 2); // PC # 0
    ASSERT_NE (stale, nullptr);
    Corvane::MidiMessageReference pc0;
    pc0.messageType = Corvane::MidiMessageType::PC;
    pc0.messageNumber = 0;
    // Removed behind the table's back: its rows are copies, so the PC # 0 row and its button stay
    // until the next reload.
    handler().removeGlobalBinding (27, pc0);
    table.buttonClicked (stale);
    EXPECT_FALSE (handler().isLearning());
    EXPECT_EQ (messages (table), (std::vector<juce::String> { "CC # 7", "CC # 9" }));
}

// Follows the feature table from no bindings at all, through learning from a placeholder, to
// imported bindings that replace or add rows, and ends with the content texts and the preset
// scope.
TEST_F (BindingTables, FeatureTablePlaceholdersContentAndLearning)
{
    MidiSettingsSpecialBindingsTableListBox table (app(), true, 860, 280);
    table.setVisible (true);
    EXPECT_EQ (table.getName(), "MidiSettingsSpecialBindingsTableListBox");
    const char* titles[] = { "Feature", "Message", "Content", "Action" };
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ (table.getHeader().getColumnName (id), titles[id - 1]);
    EXPECT_EQ (table.getHeader().getColumnWidth (3), static_cast<int> ((860 - 8) * 0.4f));

    EXPECT_EQ (names (table), (std::vector<juce::String> { "Preset - Next", "Preset - Previous", "Tap Tempo", "Tuner - Show/Hide" }));
    // A placeholder has no message, so each of the four reads "None".
    EXPECT_EQ (messages (table), (std::vector<juce::String> (4, "None")));
    for (int row = 0; row < 4; ++row)
    {
        auto* remove = cell<MidiBindingActionButton> (table, 4, row);
        ASSERT_NE (remove, nullptr);
        // There is nothing to remove on a placeholder, so its button is disabled and drawn at half
        // opacity.
        EXPECT_FALSE (remove->isEnabled());
        EXPECT_NEAR (remove->getAlpha(), 0.5f, 0.01f);
        EXPECT_EQ (cell<juce::Label> (table, 3, row)->getText(), " -");
    }

    // The message button of a placeholder learns that feature.
    table.buttonClicked (cell<MidiBindingActionButton> (table, 2, 3));
    ASSERT_TRUE (handler().isLearning());
    // Row 3 is "Tuner - Show/Hide". The placeholder carries its feature's id, so learning can
    // start without an existing binding.
    EXPECT_EQ (handler().getCurrentLearning().parameterIndex, Special::TunerShowHide);
    app().disableMidiLearn();

    // A bound chosen preset gets a row showing its bank and preset; the preset scope has no placeholders.
    importBindings (R"({ "PC" : [ { "3" : "Preset - User selected", "Min" : 0, "Max" : 1,
                                    "Data" : { "Bank" : "Live", "Preset" : "Lead" } },
                                  { "4" : "Preset - Next", "Min" : 0, "Max" : 1 } ] })",
                    false);
    // The import changes the handler only; the table has to copy its rows again before they show.
    table.refreshContent();
    // Two bindings were imported but only one row is new: "Preset - Next" takes the place of its
    // placeholder, while "Preset - User selected" had none. That makes 4 + 1 = 5 rows.
    EXPECT_EQ (names (table),
               (std::vector<juce::String> { "Preset - Next", "Preset - Previous", "Preset - User selected", "Tap Tempo",
                                            "Tuner - Show/Hide" }));
    EXPECT_EQ (cell<juce::Label> (table, 3, 2)->getText(), "Live : Lead");
    EXPECT_EQ (cell<MidiBindingActionButton> (table, 2, 2)->getButtonText(), "PC # 3");
    EXPECT_TRUE (cell<MidiBindingActionButton> (table, 4, 2)->isEnabled());

    struct Content
    {
        const char* data;
        const char* text;
    };
    // Both bank and preset must be present as strings in an object. A number, a missing key or an
    // array falls back to the same " -" that an unbound feature shows.
    const Content contents[] = { { R"({ "Bank" : "B", "Preset" : "P" })", "B : P" },
                                 { R"({ "Bank" : "B", "Preset" : 3 })", " -" },
                                 { R"({ "Bank" : "B" })", " -" },
                                 { R"([ "B", "P" ])", " -" } };
    for (const auto& c : contents)
    {
        Corvane::Variant v;
        // Parsing must succeed first, or a mistyped sample could pass as one of the " -" cases.
        ASSERT_TRUE (Corvane::JSONParser::parse (Corvane::String (c.data), v).isOK());
        EXPECT_EQ (MidiSettingsSpecialBindingsTableListBox::getContentText (v), c.text) << c.data;
    }

    // The global bindings imported above do not appear in this scope either, so the table is empty
    // rather than holding four or five rows.
    MidiSettingsSpecialBindingsTableListBox presetScope (app(), false, 860, 280);
    EXPECT_EQ (presetScope.getNumRows(), 0);
}
