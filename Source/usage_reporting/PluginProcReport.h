#pragma once

#include <cstdint>
#include <string>

/**
    The per-block usage record the processor hands over on the audio thread. It is trivially copyable: the
    account e-mail is an interned text (EmailInterner), so enqueuing copies no string.
*/
struct PluginProcReport
{
    std::int64_t timeMillis = 0;     // ms since 1970-01-01 UTC
    std::uint32_t numSamples = 0;    // per channel
    std::uint32_t sampleRate = 0;    // whole hertz
    std::uint32_t instanceId = 0;
    const std::string* email = nullptr; // interned; null means no account

    const std::string& getEmail() const
    {
        static const std::string none;
        return email != nullptr ? *email : none;
    }
};
