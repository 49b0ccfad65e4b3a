/*
 * Builds objects field by field and checks the two results that come out together, the type tree
 * and the stored bytes. Trees are flattened into text lines, so a whole shape is compared at once.
 * The last test adds finished objects to a file builder and looks at the types they share.
 */
#include "Tools/SerializedFile/FieldWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <gtest/gtest.h>

using namespace tools;

namespace
{
using FieldBytes = std::vector<uint8_t>;

// Depth, type, name, size and flags of every node, depth first.
void FieldDescribe(const TypeNode& n, int depth, std::vector<std::string>& out)
{
    out.push_back(std::to_string(depth) + " " + n.type + " " + n.name + " " + std::to_string(n.byteSize) + " " +
                  std::to_string(n.metaFlags));
    for (const TypeNode& c : n.children)
        FieldDescribe(c, depth + 1, out);
}

std::vector<std::string> FieldLines(const BuiltObject& o)
{
    std::vector<std::string> lines;
    FieldDescribe(o.tree, 0, lines);
    return lines;
}

// The number of names changes only the data, never the tree. Align pads the bool's single byte to
// four.
BuiltObject FieldNames(const std::vector<std::string>& names)
{
    FieldWriter w(7, "Thing", 2);
    w.StringVector("m_Names", names).Bool("m_On", true).Align();
    return w.Finish();
}
} // namespace

TEST(FieldWriter, ContainersDescribeOneElementWhateverTheirCount)
{
    // Size -1 marks content of varying length. Flag 16384 asks for alignment after a node, and
    // 32768 marks a node with such a node below it.
    const std::vector<std::string> shape = {
        "0 Thing Base -1 32768", "1 vector m_Names -1 32768", "2 Array Array -1 32768",
        "3 int size 4 0",        "3 string data -1 32768",    "4 Array Array -1 16385",
        "5 int size 4 1",        "5 char data 1 1",           "1 bool m_On 1 16384",
    };
    const struct
    {
        std::vector<std::string> names;
        FieldBytes data;
    } cases[] = {
        {{}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {{"ab"}, {1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 1, 0, 0, 0}},
        {{"ab", "cdefg"},
         {2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 5, 0, 0, 0, 'c', 'd', 'e', 'f', 'g', 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const BuiltObject o = FieldNames(c.names);
        EXPECT_EQ(o.classID, 7);
        EXPECT_EQ(o.tree.version, 2);
        EXPECT_EQ(FieldLines(o), shape) << c.names.size();
        EXPECT_EQ(o.data, c.data) << c.names.size();
    }
}

TEST(FieldWriter, CompositesSizeTheirFixedChildrenAndAlignmentMarksTheLastField)
{
    FieldWriter w(9, "Thing", 1, true);
    // Align follows End, so it marks the pair and not its last child: 18432 is 16384 plus the
    // 0x800 (2048) passed in. Sizes leave padding out, 6 + 12 = 18, while the data takes 20 bytes.
    w.Begin("Pair", "m_Pair", 0x800).Int("first", -2).UInt16("second", 3).End().Align();
    w.PPtr("m_Ref", "Object", 1, 5);
    const BuiltObject o = w.Finish();
    EXPECT_EQ(FieldLines(o),
              (std::vector<std::string>{"0 Thing Base 18 32768", "1 Pair m_Pair 6 18432", "2 int first 4 0",
                                        "2 UInt16 second 2 0", "1 PPtr<Object> m_Ref 12 0", "2 int m_FileID 4 1",
                                        "2 SInt64 m_PathID 8 1"}));
    EXPECT_EQ(o.data, (FieldBytes{0xFF, 0xFF, 0xFF, 0xFE, 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5}));
}

TEST(FieldWriter, ObjectsOfOneClassShareOneType)
{
    SerializedFileBuilder file;
    AddBuiltObject(file, 1, FieldNames({"a"}));
    AddBuiltObject(file, 2, FieldNames({}));
    FieldWriter other(8, "Other", 1);
    AddBuiltObject(file, 3, other.Int("m_X", 1).Finish());
    ASSERT_EQ(file.types.size(), 2u);
    EXPECT_EQ(file.types[0].classID, 7);
    EXPECT_EQ(file.types[1].classID, 8);
    ASSERT_EQ(file.objects.size(), 3u);
    // Both objects of class 7 use type 0, although their name counts differ.
    EXPECT_EQ(file.objects[1].type, 0u);
    EXPECT_EQ(file.objects[2].type, 1u);
}
