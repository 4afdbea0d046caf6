#pragma once

#include <corvane_core/containers/AbstractComparator.h>
#include <corvane_core/files/File.h>
#include <corvane_core/memory/Singleton.h>

namespace Corvane
{
/** The order of folder listings: existing folders before existing files, each group by name
    (with extension) ignoring case. Paths that do not exist are ordered by name only.
    Use the one instance, Singleton<File::CaseInsensitiveTypeAndNameComparator>::getInstance(). */
class File::CaseInsensitiveTypeAndNameComparator : public AbstractComparator<File>,
                                                   public Singleton<File::CaseInsensitiveTypeAndNameComparator>
{
public:
    int compare (File const& a, File const& b) const override;
    bool equals (File const& a, File const& b) const override;
};
} // namespace Corvane
