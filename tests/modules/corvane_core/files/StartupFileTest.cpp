// A File built during static initialisation, before any default-priority constant of another unit: it
// must already find the path separator and the null file.
#include <corvane_core/files/File.h>

#include <gtest/gtest.h>

namespace
{
__attribute__ ((init_priority (110))) const Corvane::File startupFolder (Corvane::String ("/tmp"));
__attribute__ ((init_priority (110))) const Corvane::File startupChild = startupFolder.getChildFile ("Banks");
} // namespace

TEST (StartupFile, FileConstantsExistBeforeOtherStatics)
{
    EXPECT_EQ (startupChild.getFullPath().toStdString(), "/tmp/Banks");
    EXPECT_EQ (Corvane::File::separatorString.toStdString(), "/");
}
