#pragma once

#include <framework/ShockleyAntiparallelDiodesCurrentModel.h>

namespace CorvaneLib::KX450DiodeModels
{

/** The overdrive's clipping diodes: saturation current 2.228224e-8 A, exponent factor 1/(n·VT) with
    n·VT = 0.0565227586 V, leakage 1.92e-7 S. Its symmetric part is one diode each way, its asymmetric
    part one diode against two in series. Filled at start-up, read-only afterwards. */
extern const ShockleyAntiparallelDiodesCurrentModel shockleyModel;

} // namespace CorvaneLib::KX450DiodeModels
