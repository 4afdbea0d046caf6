#pragma once

#include <corvane_core/text/String.h>
#include <corvane_core/values/Variant.h>

namespace Corvane
{

/** An application-defined event: a text naming it and an optional payload. */
class Event
{
public:
    Event() = default;
    explicit Event (const String& text, const Variant* payload = nullptr);

    const String& getText() const { return text; }
    const Variant& getPayload() const { return payload; }

private:
    String text;
    Variant payload;
};

} // namespace Corvane
