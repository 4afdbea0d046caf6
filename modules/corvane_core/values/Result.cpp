#include <corvane_core/values/Result.h>

namespace Corvane
{

// Process-wide constant, made after the shared strings and before any ordinary static object of the program.
__attribute__ ((init_priority (104))) const Result Result::OK (true, String ("OK"), 0);

} // namespace Corvane
