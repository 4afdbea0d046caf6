#pragma once

#include <corvane_core/text/String.h>

namespace Corvane
{

/** The 88 piano keys: their names and note classes. */
class Note
{
public:
    /** A key index, 0 ("A0") to 87 ("C8"). */
    using Value = int;

    static constexpr int numNotes = 88;

    /** "A0", "A0#", "B0", "C1", ... "B7", "C8": the letter, the octave number (rising at every C), then the
        sharp sign. One process-wide array, made on first use. */
    static const String* getNames();

    struct Class
    {
        enum Value : int
        {
            A = 0,
            ASharp,
            B,
            C,
            CSharp,
            D,
            DSharp,
            E,
            F,
            FSharp,
            G,
            GSharp
        };

        /** The note class of a key: 0 outside 1 .. 87, otherwise the key index modulo 12. */
        static int fromNote (Note::Value v);
    };
};

} // namespace Corvane
