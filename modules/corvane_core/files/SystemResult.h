#pragma once

#include <corvane_core/values/Result.h>

namespace Corvane
{
/** How the file and stream operations turn a POSIX outcome into a Result (code always 0). */
namespace SystemResult
{
/** -1 gives a failure carrying strerror of the current errno; any other value gives success "OK". */
Result forReturnValue (int returnValue);

/** A failure carrying strerror of the given error number. */
Result forError (int errorNumber);

/** A failure with a fixed message. */
Result failure (char const* message);

/** Success with the given message. */
Result success (char const* message = "OK");

/** Whether the result is the failure forError (errorNumber) gives (its message is the system's text). */
bool isError (Result const& result, int errorNumber);
} // namespace SystemResult
} // namespace Corvane
