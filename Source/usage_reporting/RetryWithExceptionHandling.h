#pragma once

#include "usage_reporting/UsageLog.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

/**
    Runs operation up to `attempts` times (-1: without limit) until one attempt returns without throwing.
    Every attempt that throws a standard exception prints
    "Exception in runWithRetriesAndExceptionHandling (<name>): <text>" (through UsageLog, which holds back
    a line repeated too often) and then sleeps delayMs when positive.
    When every attempt failed (at once for 0 attempts), or `abandon` is set between attempts, throws
    std::runtime_error("runWithRetriesAndExceptionHandling (<name>) failed").
*/
template <typename Operation>
auto runWithRetriesAndExceptionHandling (Operation&& operation, int attempts, int delayMs, const std::string& name,
                                         const std::atomic<bool>* abandon = nullptr) -> decltype (operation())
{
    for (int attempt = 0; attempts < 0 || attempt < attempts; ++attempt)
    {
        if (attempt > 0 && abandon != nullptr && abandon->load())
            break;
        try
        {
            return operation();
        }
        catch (const std::exception& e)
        {
            UsageLog::print ("Exception in runWithRetriesAndExceptionHandling (" + name + "): " + e.what());
            if (delayMs > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        }
    }
    throw std::runtime_error ("runWithRetriesAndExceptionHandling (" + name + ") failed");
}
