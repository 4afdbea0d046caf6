#include <corvane_core/files/SystemResult.h>

#include <cerrno>
#include <cstring>

namespace Corvane
{
namespace SystemResult
{
Result forError (int errorNumber)
{
    // The re-entrant form gives the same text as strerror without sharing a buffer between threads.
    char buffer[256] = {};
    char const* message = strerror_r (errorNumber, buffer, sizeof (buffer));
    return Result (false, String (message != nullptr ? message : "Unknown error"), 0);
}

Result forReturnValue (int returnValue)
{
    if (returnValue == -1)
        return forError (errno);
    return success();
}

Result failure (char const* message)
{
    return Result (false, String (message), 0);
}

Result success (char const* message)
{
    return Result (true, String (message), 0);
}

bool isError (Result const& result, int errorNumber)
{
    return ! result.isOK() && result.getMessage().equals (forError (errorNumber).getMessage());
}
} // namespace SystemResult
} // namespace Corvane
