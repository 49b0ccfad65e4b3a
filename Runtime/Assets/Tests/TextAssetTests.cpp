/*
 * Checks how a text asset keeps its contents, down to the stored layout. The tests fill an asset
 * through its setters, then compare its type tree, its getters or its stored bytes with expected
 * values. Contents with zero bytes recur because the asset must treat them as data, not as an end.
 */
#include "Runtime/Assets/Tests/AssetsTestSupport.h"

#include <gtest/gtest.h>

using TextAssetTest = AssetClassTest;

TEST_F(TextAssetTest, StoresContentsAndPathAsStringsAfterTheName)
{
    TextAsset* asset = Make<TextAsset>();
    EXPECT_EQ(TextAsset::kClassID, 49);
    EXPECT_STREQ(Object::ClassIDToString(49), "TextAsset");

    const auto tree = BuildObjectTree(*asset);
    // Each row gives depth, type, name, byte size (-1 when variable), flags in hex and version.
    // The flag 4000000 on m_Script also appears on its children, so its Array shows 4004001 where
    // the one under m_Name shows 4001.
    const std::vector<std::string> expected = {
        "0 TextAsset Base -1 0 v1",    "1 string m_Name -1 1 v1",  "2 Array Array -1 4001 v1",
        "3 int size 4 1 v1",           "3 char data 1 1 v1",       "1 string m_Script -1 4000001 v1",
        "2 Array Array -1 4004001 v1", "3 int size 4 4000001 v1",  "3 char data 1 4000001 v1",
        "1 string m_PathName -1 1 v1", "2 Array Array -1 4001 v1", "3 int size 4 1 v1",
        "3 char data 1 1 v1",
    };
    EXPECT_EQ(DescribeAssetTree(*tree), expected);
}

TEST_F(TextAssetTest, TextEndsAtTheFirstZeroByteWhileBytesKeepEverything)
{
    TextAsset* asset = Make<TextAsset>();
    // The explicit length keeps the bytes after the zero; without it the string would be just
    // "ab".
    const std::string contents("ab\0cd", 5);
    asset->SetScript(contents);
    EXPECT_EQ(asset->GetScriptText(), "ab");
    EXPECT_EQ(asset->GetScript(), contents);
    EXPECT_TRUE(asset->GetOwnText().empty());
}

TEST_F(TextAssetTest, RoundTripKeepsZeroBytesAndOddLengths)
{
    // Lengths 0, 1, 3 and 14 need 0, 3, 1 and 2 padding bytes, which covers every remainder of
    // four.
    const std::string cases[] = {std::string(), std::string("x"), std::string("\0\0\0", 3),
                                 std::string("line1\nline\0two", 14)};
    for (const uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
        for (const std::string& contents : cases)
        {
            SCOPED_TRACE(testing::Message() << "length " << contents.size() << " flags " << flags);
            TextAsset* source = Make<TextAsset>();
            source->SetName("notes");
            source->SetScript(contents);
            source->SetPathName("Assets/notes.txt");
            const StoredBytes stored = StoreObject(*source, flags);

            TextAsset* copy = Make<TextAsset>();
            // The count read must equal the stored size, so padding that is skipped wrongly shows
            // up even at the end.
            EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
            EXPECT_STREQ(copy->GetName(), "notes");
            EXPECT_EQ(copy->GetScript(), contents);
            EXPECT_EQ(copy->GetPathName(), "Assets/notes.txt");
        }
}

TEST_F(TextAssetTest, WritesNameContentsAndPathEachPaddedToFour)
{
    TextAsset* asset = Make<TextAsset>();
    asset->SetName("ab");
    asset->SetScript(std::string("x\0y", 3));
    asset->SetPathName("p");
    // Each string takes a four-byte length, its data and padding: 4+2+2, 4+3+1 and 4+1+3, 24 bytes
    // in all.
    tools::ByteWriter expected(false);
    expected.String("ab").String(std::string_view("x\0y", 3)).String("p");
    EXPECT_EQ(StoreObject(*asset).Bytes(), expected.Take());
}
