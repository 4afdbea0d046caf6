/*
 * Creates the model with the wrapper and releases it with the wrapper, behind 12 rows.
 */
#include <core/amp/MarshallPlexi1987.h>

namespace Corvane
{

MarshallPlexi1987::MarshallPlexi1987 (float sampleRate)
    : CircuitModelWrapper<CorvaneLib::Plexi1987, 12> (sampleRate)
{
}

MarshallPlexi1987::~MarshallPlexi1987() = default;

} // namespace Corvane
