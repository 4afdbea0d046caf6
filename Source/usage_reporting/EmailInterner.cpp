/*
 * Looks up or inserts the text in one mutex-guarded set and returns the stored string's lasting
 * address.
 */
#include "usage_reporting/EmailInterner.h"

#include <mutex>
#include <set>

const std::string* EmailInterner::intern (const std::string& email)
{
    static std::mutex mutex;
    static auto* table = new std::set<std::string>(); // node-based, never freed: addresses stay valid
    const std::lock_guard<std::mutex> lock (mutex);
    return &*table->insert (email).first;
}
