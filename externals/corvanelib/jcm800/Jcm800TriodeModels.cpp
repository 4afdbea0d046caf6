/*
 * Holds the single definition of the triode model set shared through the header.
 */
#include <jcm800/Jcm800TriodeModels.h>

namespace CorvaneLib::Jcm800TriodeModels
{

TriodeModelSet set;

} // namespace CorvaneLib::Jcm800TriodeModels
