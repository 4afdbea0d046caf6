/*
 * Holds the single definition behind the header's extern declaration.
 */
#include <ampegsvt/AmpegSVTTriodeModels.h>

namespace CorvaneLib::AmpegSVTTriodeModels
{

TriodeModelSet set;

} // namespace CorvaneLib::AmpegSVTTriodeModels
