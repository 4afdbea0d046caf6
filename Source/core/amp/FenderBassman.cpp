/*
 * Sets up twelve rows and one model, which the base frees on destruction.
 */
#include <core/amp/FenderBassman.h>

namespace Corvane
{

FenderBassman::FenderBassman (float sampleRate)
    : CircuitModelWrapper<CorvaneLib::Bassman, 12> (sampleRate)
{
}

FenderBassman::~FenderBassman() = default;

} // namespace Corvane
