/*
 * Defines the clipping diodes' one shared model.
 */
#include <kx450/KX450DiodeModels.h>

namespace CorvaneLib::KX450DiodeModels
{

// Without the header's extern declaration, const would make this file-local.
const ShockleyAntiparallelDiodesCurrentModel shockleyModel (2.228224e-8, 17.691988579516337, 1.92e-7);

} // namespace CorvaneLib::KX450DiodeModels
