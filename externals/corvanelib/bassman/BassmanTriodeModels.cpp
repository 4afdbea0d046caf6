/*
 * Defines the single triode model set that the header declares extern.
 */
#include <bassman/BassmanTriodeModels.h>

namespace CorvaneLib::BassmanTriodeModels
{
TriodeModelSet set;
} // namespace CorvaneLib::BassmanTriodeModels
