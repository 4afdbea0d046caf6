/*
 * Copies the payload when one is given; a null pointer leaves it default-constructed.
 */
#include <corvane_audio/application/Event.h>

namespace Corvane
{

Event::Event (const String& t, const Variant* p) : text (t)
{
    if (p != nullptr)
        payload = *p;
}

} // namespace Corvane
