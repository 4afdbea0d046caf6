#pragma once

#include <corvane_core/text/String.h>

namespace Corvane
{

/**
    The outcome of an operation: a success flag, a code and a message. Success carries "OK" and code 0; a failure
    carries the failing operation's fixed message or the system's error text, which the user interface shows.
*/
class Result
{
public:
    Result (bool success, String const& message, int code)
        : success (success)
        , code (code)
        , message (message)
    {
    }
    Result (Result const&) = default;
    Result& operator= (Result const&) = default;
    ~Result() = default;

    bool isOK() const noexcept { return success; }
    int getCode() const noexcept { return code; }
    String const& getMessage() const noexcept { return message; }

    /** Success, code 0, "OK". */
    static const Result OK;

private:
    bool success;
    int code;
    String message;
};

} // namespace Corvane
