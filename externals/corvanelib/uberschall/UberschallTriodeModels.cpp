/*
 * Gives the extern model set its single definition and storage.
 */
#include <uberschall/UberschallTriodeModels.h>

namespace CorvaneLib::UberschallTriodeModels
{
TriodeModelSet set;
} // namespace CorvaneLib::UberschallTriodeModels
