/*
 * Pins down how the binder keeps two separate maps, forward from application index to block index
 * and reverse back again, with a similar pair of maps for metadata names. One add writes both
 * directions, but later adds and removals can leave the two sides out of step.
 */
#include <corvane_audio/parameters/ParameterBinder.h>

#include <gtest/gtest.h>

using Corvane::ParameterBinder;
using Corvane::String;

TEST (ParameterBinder, ForwardAndReverseMaps)
{
    ParameterBinder b;
    b.addBinding (1, 0);
    EXPECT_EQ (b.getForwardBinding (1), 0);
    EXPECT_EQ (b.getReverseBinding (0), 1);
    EXPECT_FALSE (b.hasForwardBinding (0));
    EXPECT_EQ (b.size(), 1);
    // The second argument is the answer for an unbound index; left out, it is -1.
    EXPECT_EQ (b.getForwardBinding (7, -1), -1);
    EXPECT_EQ (b.getForwardBinding (7), -1);

    // A block index bound twice keeps the last application index in reverse.
    b.addBinding (2, 0);
    // The size counts forward entries: two here, though the reverse map holds the single key 0.
    EXPECT_EQ (b.size(), 2);
    EXPECT_EQ (b.getForwardBinding (1), 0);
    EXPECT_EQ (b.getForwardBinding (2), 0);
    EXPECT_EQ (b.getReverseBinding (0), 2);

    // Removal works on each map independently.
    ParameterBinder r;
    r.addBinding (1, 0);
    // Forward key 1 goes although it was bound to 0, not 5; reverse key 5 does not exist, so 0
    // still leads to 1.
    r.removeBinding (1, 5);
    EXPECT_FALSE (r.hasForwardBinding (1));
    EXPECT_EQ (r.getReverseBinding (0), 1);
    EXPECT_EQ (r.size(), 0);

    // A negative index is its own key.
    r.addBinding (-5, 3);
    r.addBinding (5, 4);
    EXPECT_EQ (r.getForwardBinding (-5), 3);
    EXPECT_EQ (r.getForwardBinding (5), 4);
}

TEST (ParameterBinder, MetadataKeysCompareExactly)
{
    ParameterBinder b;
    b.addMetadataBinding ("InternalCabinet2", "InternalCabinet");
    EXPECT_EQ (b.getMetadataForwardBinding ("InternalCabinet2", "none"), String ("InternalCabinet"));
    EXPECT_EQ (b.getMetadataForwardBinding ("internalcabinet2", "none"), String ("none"));
    EXPECT_EQ (b.getMetadataReverseBinding ("InternalCabinet"), String ("InternalCabinet2"));
    EXPECT_TRUE (b.getMetadataReverseBinding ("Other").isNull());
    EXPECT_EQ (b.sizeOfMetadata(), 1);
    b.removeMetadataBinding ("InternalCabinet2", "InternalCabinet");
    EXPECT_EQ (b.sizeOfMetadata(), 0);
    EXPECT_FALSE (b.hasMetadataReverseBinding ("InternalCabinet"));
}
