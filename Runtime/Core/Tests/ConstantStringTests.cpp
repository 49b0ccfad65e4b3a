/*
 * ConstantString holds either a pointer into a static block of common names or a pointer to a
 * reference-counted heap block, and these tests check which one a text gets. They first check the
 * block and its lookup, then the hash, and then creation, copying, assignment and release. Heap
 * counts and labels are read directly from the bytes in front of the text. Tests that rely on the
 * pool of common names keep a RuntimeStaticsScope alive while they run.
 */
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/CommonStringBlock.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The count lies 8 bytes before the text and the label 4 bytes before it. Call this only when
// IsHeapString() is true: in front of a common name lie the bytes of the block, not a header. The
// memcpy avoids reading the character buffer through a pointer of another type.
uint32_t HeapCount(const ConstantString& s)
{
    uint32_t count;
    std::memcpy(&count, s.c_str() - 8, sizeof(count));
    return count;
}
MemLabelId HeapLabel(const ConstantString& s)
{
    MemLabelId label;
    std::memcpy(&label, s.c_str() - 4, sizeof(label));
    return label;
}
} // namespace

TEST(CommonStringBlock, HoldsNinetyNineNamesAtTheirFileOffsets)
{
    const RuntimeStaticsScope statics; // the pool of common names
    int names = 0;
    // The loop stops one byte short, so the terminator that ends the whole block is checked below
    // but not counted as a name.
    for (size_t i = 0; i + 1 < kCommonStringBlockSize; ++i)
        names += CommonStringBlock[i] == '\0';
    EXPECT_EQ(names, kCommonStringCount);
    EXPECT_EQ(CommonStringBlock[kCommonStringBlockSize - 1], '\0');

    struct Case
    {
        size_t offset;
        const char* name;
    };
    // An offset is the previous offset plus the name and its terminator: "AABB" takes 4 + 1 bytes,
    // so the next name starts at 5, and the 26 letters at 1015 put the empty string at 1042.
    const Case cases[] = {{0, "AABB"},
                          {5, "AnimationClip"},
                          {183, "Generic Mono"},
                          {222, "int"},
                          {231, "long long"},
                          {814, "SInt64"},
                          {840, "string"},
                          {947, "unsigned long long"},
                          {981, "vector"},
                          {1015, "m_ScriptingClassIdentifier"},
                          {1042, ""}};
    for (const Case& c : cases)
    {
        EXPECT_STREQ(CommonStringBlock + c.offset, c.name) << c.offset;
        // The lookup finds every name at its offset, from a copy in another buffer.
        const std::string copy(c.name);
        EXPECT_EQ(FindCommonString(copy.c_str()), CommonStringBlock + c.offset) << c.name;
    }
    EXPECT_EQ(FindCommonString(nullptr), nullptr);
    EXPECT_EQ(FindCommonString("Animation"), nullptr);
    EXPECT_EQ(FindCommonString("aabb"), nullptr);
    // The address alone decides here: the text at this place is "ABB", which is no common name,
    // yet the pointer comes back unchanged.
    EXPECT_EQ(FindCommonString(CommonStringBlock + 1), CommonStringBlock + 1); // already in the block
}

TEST(ConstantString, PoolHashIsElfHashOverSignedCharacters)
{
    struct Case
    {
        const char* text;
        uint32_t hash;
    };
    // Each step shifts the hash left by 4 and adds the character: 0x41 becomes 0x410, plus 0x42
    // gives 0x452. For -23 the sum is 0xFFFFFFE9; its top nibble, moved down to 0xF0 and xored in,
    // gives 0xFFFFFF19, and clearing that nibble leaves 0x0FFFFF19.
    const Case cases[] = {
        {"", 0u},
        {"A", 0x41u},
        {"AB", 0x452u},
        // Past 28 bits the top nibble folds back in.
        {"abcdefgh", 0x089abaa8u},
        // 0xE9 counts as -23.
        {"\xE9", 0x0FFFFF19u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstantStringHash(c.text), c.hash) << c.text;
}

TEST(ConstantString, CommonNamesPointIntoTheBlock)
{
    const RuntimeStaticsScope statics; // the pool of common names
    // A separate copy of the text shows that the lookup goes by content and not by the address of
    // the literal.
    char buffer[] = "AnimationClip";
    ConstantString a("AnimationClip", kMemString);
    ConstantString b(buffer, kMemString);
    EXPECT_EQ(a.c_str(), CommonStringBlock + 5);
    EXPECT_EQ(b.c_str(), a.c_str());
    EXPECT_FALSE(a.IsHeapString());

    ConstantString empty("", kMemString);
    EXPECT_EQ(empty.c_str(), CommonStringBlock + kCommonStringEmptyOffset);
    // A default-constructed string holds a null pointer, which is not the same as the empty string
    // in the block.
    ConstantString made;
    EXPECT_EQ(made.c_str(), nullptr);
    made.CreateEmpty();
    EXPECT_EQ(made.c_str(), empty.c_str());
}

TEST(ConstantString, OtherTextsShareOneCountedHeapBlock)
{
    const RuntimeStaticsScope statics; // the pool of common names
    ConstantString a("NotACommonName", kMemBaseObject);
    ASSERT_TRUE(a.IsHeapString());
    EXPECT_STREQ(a.c_str(), "NotACommonName");
    EXPECT_EQ(HeapCount(a), 1u);
    EXPECT_EQ(HeapLabel(a), kMemBaseObject);

    {
        // The scope ends the lives of b and c, and each destructor has to give back its own
        // reference to bring the count from 3 to 1.
        ConstantString b;
        b.Assign(a);
        EXPECT_EQ(b.c_str(), a.c_str());
        EXPECT_EQ(HeapCount(a), 2u);
        ConstantString c(b);
        EXPECT_EQ(HeapCount(a), 3u);
    }
    EXPECT_EQ(HeapCount(a), 1u);

    // Only common names are pooled: the same text again is another block.
    ConstantString d("NotACommonName", kMemBaseObject);
    EXPECT_NE(d.c_str(), a.c_str());

    // Re-creating releases the old value; self-assignment keeps it.
    a = a;
    EXPECT_EQ(HeapCount(a), 1u);
    // From here on a points into the block, so HeapCount must not be used on it any more.
    a.Create("int", kMemString);
    EXPECT_EQ(a.c_str(), CommonStringBlock + 222);
}

TEST(ConstantString, NullTextIsReportedAndGivesTheEmptyString)
{
    LogCapture capture;
    ConstantString s("something", kMemString);
    s.Create(nullptr, kMemString);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_FALSE(s.IsHeapString());
    EXPECT_TRUE(capture.Contains("null text", kConsoleError));
}

TEST(ConstantString, CopiesAcrossThreadsKeepTheCount)
{
    const ConstantString shared("SharedAcrossThreads", kMemString);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&shared]
            {
                // Each round takes two references and drops both, so the eight threads make 16000
                // increments and as many decrements. A single lost update would leave a final
                // count other than 1.
                for (int i = 0; i < 1000; ++i)
                {
                    ConstantString copy(shared);
                    ConstantString second;
                    second = copy;
                }
            });
    }
    // HeapCount reads with a plain memcpy, so all threads must have finished before the count is
    // checked.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(HeapCount(shared), 1u);
}
