/*
 * Maps a model index to its texts, picture and parameter value, and maps names and parameter
 * values back to a model. The texts come from one constant table indexed by the enum value, so its
 * rows have to stay in enum order. No state is kept between calls.
 */
#include "graphics/model/Amplifier.h"

#include "graphics/resources/BinaryResources.h"

#include <cmath>

namespace Ardmoor
{
namespace Model
{

namespace
{
struct ModelText
{
    const char* name;
    const char* descriptionBeforeMaker; // ends with the maker, before the © sign
    const char* descriptionBeforeModel; // the model's name, before the ™ sign
};

constexpr ModelText modelTexts[Amplifier::count] = {
    { "Amp 1", "This model is based on a Bogner", " Uberschall" },
    { "Amp 2", "This model is based on a Wizard", " Classic 50" },
    { "Amp 3", "This model is based on a 1974 Marshall", " Super Lead 100" },
    { "Amp 4", "This model is based on a Fender", " Super Reverb" },
    { "Amp 5", "This model is based on a Fender", " Bassman" },
    { "Amp 6", "This model is based on an Ampeg", " SVT 100" },
};

bool isModel (int value)
{
    return value >= 0 && value < Amplifier::count;
}
} // namespace

juce::String Amplifier::getName (int value)
{
    return isModel (value) ? juce::String (modelTexts[value].name) : juce::String();
}

Amplifier::Value Amplifier::fromName (const juce::String& name)
{
    for (int value = 0; value < count; ++value)
        if (name.equalsIgnoreCase (modelTexts[value].name))
            return static_cast<Value> (value);
    return Amp1;
}

juce::String Amplifier::getDescription (int value)
{
    if (! isModel (value))
        return {};
    const auto& text = modelTexts[value];
    // The two signs are added as code points because juce::String expects plain ASCII from a char
    // literal.
    return juce::String (text.descriptionBeforeMaker) + juce::String::charToString (juce::juce_wchar (0x00A9))
           + juce::String (text.descriptionBeforeModel) + juce::String::charToString (juce::juce_wchar (0x2122))
           + " amplifier.";
}

juce::Image Amplifier::getBackgroundImage (int value)
{
    const int model = (value >= 1 && value < count) ? value : 0;
    const auto number = juce::String (model + 1);
    return BinaryResources::getImage ("Amp " + number, "Amp" + number + "Guide.png");
}

Amplifier::Value Amplifier::fromParameterValue (float value)
{
    const float scaled = value * 6.0f;
    // The negated test also catches NaN, which fails every comparison and must not reach the cast
    // to int.
    if (! (scaled >= 1.0f)) // below 1, negative or NaN
        return Amp1;
    if (scaled >= 6.0f)
        return Amp6;
    // Truncation picks the sixth: 0.5 gives 3.0 and so Amp4, while 0.49 gives 2.94 and so Amp3.
    return static_cast<Value> (static_cast<int> (scaled));
}

float Amplifier::toParameterValue (int value)
{
    // The centre keeps rounding away from the borders between models: 3 gives 0.5833, which
    // fromParameterValue scales to 3.5 and turns back into Amp4. The index is not range-checked
    // here.
    return static_cast<float> (value) * 0.16666667f + 0.083333336f;
}

} // namespace Model
} // namespace Ardmoor
