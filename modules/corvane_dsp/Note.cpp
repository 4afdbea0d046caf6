/*
 * Builds the table of key names once, on the first call, and maps keys to note classes.
 */
#include <corvane_dsp/Note.h>

#include <array>
#include <string>

namespace Corvane
{

const String* Note::getNames()
{
    static const std::array<String, numNotes> names = [] {
        static const char* const letters[12] = { "A", "A", "B", "C", "C", "D", "D", "E", "F", "F", "G", "G" };
        static const bool sharp[12] = { false, true, false, false, true, false, true, false, false, true, false, true };
        std::array<String, numNotes> result;
        int octave = 0;
        for (int i = 0; i < numNotes; ++i)
        {
            // Key 0 is A, so the octave first rises at key 3 (C1); key 87 gives 87 % 12 = 3 and
            // the eighth rise, C8.
            const int cls = i % 12;
            if (cls == Class::C)
                ++octave;
            std::string name = std::string (letters[cls]) + std::to_string (octave) + (sharp[cls] ? "#" : "");
            result[static_cast<size_t> (i)] = String (name.c_str());
        }
        return result;
    }();
    return names.data();
}

int Note::Class::fromNote (Note::Value v)
{
    // Out-of-range keys give 0, the same value as A.
    if (v < 1 || v > 87)
        return 0;
    return v % 12;
}

} // namespace Corvane
