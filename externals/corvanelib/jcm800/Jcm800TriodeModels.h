#pragma once

#include <framework/TriodeModelSet.h>

namespace CorvaneLib::Jcm800TriodeModels
{

/** The JCM800 unit's triode laws and composites; filled at program start, read-only afterwards. */
extern TriodeModelSet set;

} // namespace CorvaneLib::Jcm800TriodeModels
