/*
 * Follows one cache through lookup, merge and clear, using the fake's creation and destruction
 * counts to see when a declaration is really made or freed.
 */
#include "Runtime/GfxDevice/Tests/FakeVertexDeclarationCache.h"

#include <gtest/gtest.h>

TEST(VertexDeclarationCache, CreatesEachDeclarationOnceAndMergesPendingOnes)
{
    FakeVertexDeclarationCache cache;
    const VertexChannelsDesc key = ChannelsWithDimension(0, 3);
    VertexDeclaration* first = cache.GetVertexDeclaration(key);
    EXPECT_EQ(cache.GetVertexDeclaration(key), first);
    EXPECT_EQ(cache.created.load(), 1);
    EXPECT_EQ(cache.GetPendingCount(), 1u);

    cache.MergePending();
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_EQ(cache.GetMergedCount(), 1u);
    EXPECT_EQ(cache.GetVertexDeclaration(key), first); // found in the main map
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_EQ(cache.created.load(), 1);

    // One byte of one channel's dimension makes another key.
    VertexDeclaration* other = cache.GetVertexDeclaration(ChannelsWithDimension(0, 4));
    EXPECT_NE(other, first);
    EXPECT_NE(cache.GetVertexDeclaration(ChannelsWithDimension(7, 3)), first);
    // Dimension 4 on channel 0 and dimension 3 on channel 7 each added one.
    EXPECT_EQ(cache.created.load(), 3);

    // Clear destroys the merged and the still pending ones.
    cache.Clear();
    // One was merged and two were still pending.
    EXPECT_EQ(cache.destroyed, 3);
    EXPECT_EQ(cache.GetMergedCount(), 0u);
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_NE(cache.GetVertexDeclaration(key), nullptr);
    EXPECT_EQ(cache.created.load(), 4);
    // The cache must be emptied before its destructor runs, and the lookup above refilled it.
    cache.Clear();
}
