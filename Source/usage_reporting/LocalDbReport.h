#pragma once

#include "usage_reporting/PluginProcReport.h"

#include <cstdint>
#include <string>

/** One usage row: processed time of one processor instance at one sample rate for one account. */
struct LocalDbReport
{
    enum State : std::int32_t
    {
        open = 1,   // still accumulating
        closed = 2, // ready for upload
    };

    std::int64_t mPrimaryId = 0;
    std::string mUserEmail;
    std::uint32_t mTotalUsec = 0;
    std::uint32_t mSamplerate = 0;
    std::uint32_t mTotalNumSamples = 0;
    std::uint32_t mPluginInstanceId = 0;
    std::int64_t mInitialTstamp = 0;
    std::int64_t mLastCallTstamp = 0;
    std::int32_t mEntryState = open;

    /** Same e-mail, sample rate and instance. */
    bool canAccumulateFromProcReport (const PluginProcReport& report) const
    {
        return mUserEmail == report.getEmail() && mSamplerate == report.sampleRate
               && mPluginInstanceId == report.instanceId;
    }

    /** samples × 1000000 / rate, truncated; 0 at rate 0 or when it does not fit 32 bits. */
    static std::uint32_t microsecondsFor (std::uint32_t samples, std::uint32_t rate)
    {
        if (rate == 0)
            return 0;
        const double usec = static_cast<double> (samples) * 1000000.0 / static_cast<double> (rate);
        return usec < 4294967296.0 ? static_cast<std::uint32_t> (usec) : 0xffffffffu;
    }
};
