#pragma once

#include <string>

/**
    Process-wide interned account e-mails: equal texts give the same pointer, which stays valid until the
    process ends, so the audio thread can pass an e-mail by pointer. Interning takes a lock and may allocate;
    call it off the audio thread. The table only grows (one entry per distinct account of a run).
*/
class EmailInterner
{
public:
    static const std::string* intern (const std::string& email);
};
