/*
 * Provides the single definition of the triode set shared program-wide.
 */
#include <plexi1987/Plexi1987TriodeModels.h>

namespace CorvaneLib::Plexi1987TriodeModels
{

TriodeModelSet set;

} // namespace CorvaneLib::Plexi1987TriodeModels
