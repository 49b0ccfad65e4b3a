/*
 * Builds serialized files of several format versions in memory and compares them with bytes
 * written out by hand, so a moved, missing or reversed field shows at its place. The first tests
 * cover the parts the builder rests on: the common name table, the byte writer and the type tree
 * nodes. The later ones build whole files, and the layout that Build fills in tells them where
 * each table, entry and object starts.
 */
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/CommonNames.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <cstring>

#include <gtest/gtest.h>

using namespace tools;

namespace
{
using Bytes = std::vector<uint8_t>;

// The range has to lie inside the bytes, since nothing here checks it: from + count may be at most
// the size.
Bytes Slice(const Bytes& bytes, size_t from, size_t count)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The terminating zero is copied too, as names are stored with it: "m_X" gives 4 bytes.
Bytes Text(const char* s)
{
    return Bytes(s, s + std::strlen(s) + 1);
}

Bytes Zeros(size_t n)
{
    return Bytes(n, 0);
}

// FinishTree runs after the last child is added because it works out the sizes: the root starts at
// -1 and ends at 4, the size of its one int.
TypeNode OneIntTree(const char* className)
{
    TypeNode root = Leaf(className, "Base", -1);
    root.Add(Leaf("int", "m_X", 4));
    FinishTree(root);
    return root;
}
} // namespace

TEST(CommonNames, OffsetsFollowTheTextsAndEndBeforeTheEmptyString)
{
    uint32_t expected = 0;
    for (const CommonName& n : kCommonNames)
    {
        // The names lie one after another, each with its zero. "AABB" at 0 takes 5 bytes, so the
        // next name starts at 5.
        EXPECT_EQ(n.offset, expected) << n.text;
        expected = n.offset + static_cast<uint32_t>(std::strlen(n.text)) + 1;
    }
    // The last name starts at 1015 and has 26 characters and a zero, which ends the block at 1042.
    EXPECT_EQ(expected, 1042u);
    // -1 is the answer for a text outside the table, and the empty string counts as one.
    const std::pair<const char*, int32_t> spots[] = {{"AABB", 0},     {"int", 222},
                                                     {"SInt64", 814}, {"string", 840},
                                                     {"vector", 981}, {"m_ScriptingClassIdentifier", 1015},
                                                     {"m_X", -1},     {"", -1}};
    for (const auto& [text, offset] : spots)
        EXPECT_EQ(FindCommonNameOffset(text), offset) << text;
}

TEST(ByteWriter, EncodesNumbersStringsAndReferencesInEitherOrder)
{
    ByteWriter le(false);
    // The two numbers take 2 + 4 bytes with no padding between them, so the string's length lies
    // at 6 and its text at 10 to 14. One zero then brings the position to 16; counted from the
    // text alone, it would have taken three.
    le.U16(0x0102).U32(0x03040506).String("abcde").PPtr(0, 0);
    EXPECT_EQ(le.Bytes(), Cat({{0x02, 0x01, 0x06, 0x05, 0x04, 0x03},
                               {0x05, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'},
                               Zeros(1), // padding counts from the writer's start
                               Zeros(12)}));
    ByteWriter be(true);
    be.I64(-2).I16(-3).F32(1.0f);
    EXPECT_EQ(be.Bytes(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFD, 0x3F, 0x80, 0, 0}));
}

TEST(ByteWriter, PatchesWrittenNumbersInItsOwnOrder)
{
    for (const bool bigEndian : {false, true})
    {
        ByteWriter w(bigEndian);
        w.U8(0xAA).U64(0).U32(0);
        // Patch positions are plain byte offsets and need no alignment: the 8-byte number follows
        // the single byte at 1, and the 4-byte one starts at 1 + 8 = 9.
        w.PatchU64(1, 0x0102030405060708ull);
        w.PatchU32(9, 0x0A0B0C0D);
        const Bytes expected = bigEndian ? Bytes{0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 0x0A, 0x0B, 0x0C, 0x0D}
                                         : Bytes{0xAA, 8, 7, 6, 5, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A};
        EXPECT_EQ(w.Bytes(), expected) << bigEndian;
    }
}

TEST(TypeNodeShapes, FinishGivesIndicesSizesAndAlignmentFlags)
{
    TypeNode root = Leaf("Thing", "Base", -1);
    root.Add(Leaf("int", "a", 4));
    root.Add(PPtrField("p", "Object"));
    // Copied before the string is added, so this tree has only fixed fields: 4 bytes for the int
    // and 12 for the reference give 16. The string makes the size of the other root -1.
    TypeNode fixedOnly = root;
    root.Add(StringField("s"));
    FinishTree(root);
    FinishTree(fixedOnly);

    EXPECT_EQ(fixedOnly.byteSize, 16);
    EXPECT_EQ(fixedOnly.metaFlags, 0u);
    EXPECT_EQ(root.byteSize, -1);
    EXPECT_EQ(root.metaFlags, kNodeChildAligns);
    // Base, the int, three nodes for the reference and four for the string make 9. Indices run
    // depth first from 0, so the string is 5, its array 6, the array's size 7 and its data 8.
    EXPECT_EQ(CountNodes(root), 9u);
    const TypeNode& array = root.children[2].children[0];
    EXPECT_TRUE(array.isArray);
    EXPECT_EQ(array.metaFlags, 0x1 | kNodeAlignAfter);
    EXPECT_EQ(array.index, 6);
    EXPECT_EQ(array.children[1].index, 8);
}

// A version 17 little-endian file with one type tree and one object, byte by byte.
TEST(SerializedFileBuilder, Version17LittleEndianWithTree)
{
    SerializedFileBuilder b;
    const size_t type = b.AddType(1, OneIntTree("GameObject"));
    b.AddObject(1, type, {0x2A, 0, 0, 0});
    SerializedFileBuilder::Layout layout;
    const Bytes file = b.Build(&layout);

    // The header's numbers are big-endian even in a little-endian file: metadata size 133, file
    // size 164, version 17, data start 160. Metadata ends at 20 + 133 = 153, and seven zeros bring
    // the data to 160.
    const Bytes header = {0, 0, 0, 133, 0, 0, 0, 164, 0, 0, 0, 17, 0, 0, 0, 160, 0, 0, 0, 0};
    // In the two node rows, an offset with its top bit set points into the common names, such as
    // 222 for "int". "m_X" is not among them, so its offset 0 has no such bit and points into the
    // 4 local string bytes.
    const Bytes metadata = Cat({
        Text("5.4.1f1"),
        {9, 0, 0, 0},                // target platform
        {1},                         // type trees present
        {1, 0, 0, 0},                // one type
        {1, 0, 0, 0, 0, 0xFF, 0xFF}, // class 1, not stripped, no script type
        Zeros(16),                   // type hash
        {2, 0, 0, 0, 4, 0, 0, 0},    // two nodes, 4 bytes of strings
        {1, 0, 0, 0, 172, 0, 0, 0x80, 55, 0, 0, 0x80, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 1, 0, 222, 0, 0, 0x80, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        Text("m_X"),
        {1, 0, 0, 0},                         // one object at 100, already aligned
        {1, 0, 0, 0, 0, 0, 0, 0},             // local id
        {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}, // start, size, type index
        {0, 0, 0, 0},                         // script types
        {0, 0, 0, 0},                         // externals
        {0},                                  // final string
    });
    ASSERT_EQ(metadata.size(), 133u);
    EXPECT_EQ(file, Cat({header, metadata, Zeros(7), {0x2A, 0, 0, 0}}));
    EXPECT_EQ(layout.dataOffset, 160u);
    // The tree starts after the 20-byte header, 8 bytes of version text, 4 of platform, 1 of tree
    // flag, 4 of type count and 23 of type fields: 60.
    EXPECT_EQ(layout.treeStarts, std::vector<uint32_t>{60});
    EXPECT_EQ(layout.objectStarts, std::vector<uint32_t>{160});
}

// Before version 9 the data follows the header and the metadata ends the
// file, opened by its endianness byte.
TEST(SerializedFileBuilder, Version8BigEndianKeepsMetadataAtTheEnd)
{
    SerializedFileBuilder b;
    b.version = 8;
    b.bigEndian = true;
    b.typeTrees = false;
    const size_t type = b.AddType(1);
    // AddObject returns the stored object, so fields can still be changed before Build. This index
    // becomes the last two bytes of the object's entry.
    b.AddObject(5, type, {0xAA, 0xBB, 0xCC, 0xDD}).scriptTypeIndex = 3;
    b.externals.push_back({"", {1, 2, 3, 4}, 2, "a"});
    SerializedFileBuilder::Layout layout;
    const Bytes file = b.Build(&layout);

    // The data starts at 24, the first multiple of 8 after the 20-byte header. With 4 bytes of
    // data the metadata starts at 28, and 28 + 73 gives the file size 101.
    const Bytes header = {0, 0, 0, 73, 0, 0, 0, 101, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes metadata = Cat({
        {1},
        Text("5.4.1f1"),
        {0, 0, 0, 9},
        {0, 0, 0, 0}, // no types without trees
        {0, 0, 0, 0}, // skipped word
        {0, 0, 0, 1},
        {0, 0, 0, 5, 0, 0, 0, 24, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0, 3},
        {0, 0, 0, 1},
        {0},
        {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2},
        Text("a"),
        {0},
    });
    ASSERT_EQ(metadata.size(), 73u);
    EXPECT_EQ(file, Cat({header, Zeros(4), {0xAA, 0xBB, 0xCC, 0xDD}, metadata}));
    EXPECT_EQ(layout.metadataStart, 28u);
    EXPECT_EQ(layout.dataOffset, 0u);
    EXPECT_EQ(layout.objectStarts, std::vector<uint32_t>{24});
}

// One type, one object, one script type and one external, without trees:
// the metadata size shows which fields each version stores.
TEST(SerializedFileBuilder, FieldsPresentPerVersion)
{
    // For version 17: text, platform, flag and type count take 17 bytes, the type 23, the object
    // count and entry 24, the script type count and entry 16, the external count and entry 27, and
    // the final string 1. That makes 108.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {2, 35},  {4, 35},  {5, 56},   {6, 57},   {7, 69},   {8, 73},   {9, 72},   {10, 72},
        {11, 84}, {12, 84}, {13, 105}, {14, 112}, {15, 116}, {16, 116}, {17, 108},
    };
    for (const auto& [version, size] : cases)
    {
        SerializedFileBuilder b;
        b.version = version;
        b.typeTrees = false;
        b.AddObject(1, b.AddType(1), {1, 2, 3, 4});
        b.scriptTypes.push_back({0, 7});
        b.externals.push_back({"", {}, 0, "p"});
        SerializedFileBuilder::Layout layout;
        const Bytes file = b.Build(&layout);
        EXPECT_EQ(layout.metadataSize, size) << "version " << version;
        // The header's second word is the file size. It is read as big-endian although these files
        // are little-endian.
        EXPECT_EQ(file.size(), tools::Load32(file, 4, true)) << "version " << version;
    }
}

TEST(SerializedFileBuilder, Version14AlignsLocalIdsFromTheMetadataStart)
{
    SerializedFileBuilder b;
    b.version = 14;
    b.typeTrees = false;
    // The two halves of each id differ, so an id cut to 32 bits or stored with its halves swapped
    // would show.
    b.AddObject(0x100000002, b.AddType(1), {});
    b.scriptTypes.push_back({1, 0x300000004});
    SerializedFileBuilder::Layout layout;
    const Bytes file = b.Build(&layout);

    // Version, platform, flag, count, class id, hash: 37 bytes, count to 41, padding to 44.
    EXPECT_EQ(layout.objectTableStart, 20u + 37u);
    EXPECT_EQ(Slice(file, 20 + 41, 3), Zeros(3));
    EXPECT_EQ(layout.objectEntryStarts, std::vector<uint32_t>{20 + 44});
    EXPECT_EQ(Slice(file, 20 + 44, 8), (Bytes{2, 0, 0, 0, 1, 0, 0, 0}));
    // The entry ends at 68 with the class and script index; the script type
    // count and file index bring it to 76, already aligned.
    EXPECT_EQ(Slice(file, 20 + 68, 16), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}));
}

TEST(SerializedFileBuilder, ScriptHashesOnlyForScriptTypes)
{
    // Version 16 keys script types by negative ids; 17 marks them with class 114.
    const struct
    {
        uint32_t version;
        int32_t classID;
        bool hashed;
    } cases[] = {{16, -3, true}, {16, 114, false}, {17, 114, true}, {17, -3, false}};
    for (const auto& c : cases)
    {
        SerializedFileBuilder b;
        b.version = c.version;
        b.typeTrees = false;
        b.AddType(c.classID);
        // Different fill bytes tell the two hashes apart, so the first byte after the type's
        // fields shows which one was written first.
        b.types[0].scriptHash.fill(0x55);
        b.types[0].typeHash.fill(0x77);
        SerializedFileBuilder::Layout layout;
        const Bytes file = b.Build(&layout);
        // Skips the tree flag and type count (5 bytes) and the class id (4). Version 17 has 3
        // more, the stripped flag and the script type index.
        const size_t hashAt = layout.typeTableStart + 5 + 4 + (c.version == 17 ? 3 : 0);
        EXPECT_EQ(file[hashAt], c.hashed ? 0x55 : 0x77) << c.version << " " << c.classID;
        // A script type stores its script hash and then its type hash, 32 bytes together; other
        // types store only the 16-byte type hash.
        EXPECT_EQ(layout.objectTableStart - hashAt, c.hashed ? 32u : 16u);
    }
}

TEST(SerializedFileBuilder, ObjectsAreAlignedAndTableEntriesCanBeReplaced)
{
    SerializedFileBuilder b;
    b.version = 9;
    b.bigEndian = true;
    b.typeTrees = false;
    const size_t type = b.AddType(4);
    b.AddObject(1, type, {1, 2, 3});
    SerializedFileBuilder::Object& second = b.AddObject(2, type, {4, 5});
    // Replaces the size in the table entry only. The object's data is still the two bytes given
    // above.
    second.byteSize = 0x100;
    second.typeID = 77;
    SerializedFileBuilder::Layout layout;
    const Bytes file = b.Build(&layout);

    ASSERT_EQ(layout.objectStarts.size(), 2u);
    // Three bytes are padded to the next multiple of 8. The last object gets no padding, so the
    // file ends right after its two bytes.
    EXPECT_EQ(layout.objectStarts[1], layout.objectStarts[0] + 8);
    EXPECT_EQ(file.size(), layout.objectStarts[1] + 2u);
    EXPECT_EQ(Slice(file, layout.objectStarts[0], 3), (Bytes{1, 2, 3}));
    // Second entry: id, start 8, size 0x100, type 77, class 4, script index -1.
    EXPECT_EQ(Slice(file, layout.objectEntryStarts[1], 20),
              (Bytes{0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 1, 0, 0, 0, 0, 77, 0, 4, 0xFF, 0xFF}));
    EXPECT_EQ(layout.dataOffset % 16, 0u);
}

TEST(SerializedFileBuilder, TreeBlobReversesNodeFieldsInBigEndianFiles)
{
    TypeNode root = Leaf("Custom", "Base", -1);
    root.Add(Leaf("Custom", "m_Y", 2)).version = 3;
    FinishTree(root);
    const Bytes blob = SerializedFileBuilder::BuildTreeBlob(root, true);
    // "Custom" is stored once and both nodes use offset 0. "m_Y" follows at 7, which makes 7 + 4 =
    // 11 string bytes. "Base" comes from the common block at 55 and takes no local space.
    EXPECT_EQ(blob, Cat({{0, 0, 0, 2, 0, 0, 0, 11},
                         {0, 1, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 55, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0},
                         {0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0},
                         Text("Custom"),
                         Text("m_Y")}));
    // Without the common block every name goes to the local buffer.
    const Bytes local = SerializedFileBuilder::BuildTreeBlob(root, false, false);
    // The local buffer now holds "Custom", "Base" and "m_Y": 7 + 5 + 4 = 16 bytes.
    EXPECT_EQ(Slice(local, 4, 4), (Bytes{16, 0, 0, 0}));
    EXPECT_EQ(Slice(local, 8 + 8, 4), (Bytes{7, 0, 0, 0})); // "Base" after "Custom"
}

TEST(SerializedFileBuilder, TreeNodeFormPerVersion)
{
    TypeNode root = Leaf("T", "Base", 4);
    // Indices and flags are set by hand and FinishTree is not called, so the expected words below
    // are exactly the values given here. That is also how an int can carry the array flag.
    root.index = 0;
    root.metaFlags = 0x4000;
    TypeNode& child = root.Add(Leaf("int", "x", 4));
    child.index = 1;
    child.isArray = true;
    child.version = 2;

    const Bytes rootNames = Cat({Text("T"), Text("Base")});
    const Bytes childNames = Cat({Text("int"), Text("x")});
    // Version 2 has one extra word after the size; version 3 stores only
    // is-array and version.
    EXPECT_EQ(SerializedFileBuilder::BuildTreeNodes(root, 11, false),
              Cat({rootNames,
                   {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x40, 0, 0, 1, 0, 0, 0},
                   childNames,
                   {4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(SerializedFileBuilder::BuildTreeNodes(root, 3, true),
              Cat({rootNames,
                   {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1},
                   childNames,
                   {0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0}}));
    // Six words as in version 11 and the extra one make 7 * 4 = 28 bytes for each of the two
    // nodes, besides the names.
    EXPECT_EQ(SerializedFileBuilder::BuildTreeNodes(root, 2, false).size(),
              2 * 28 + rootNames.size() + childNames.size());
}

TEST(SerializedFileBuilder, OldTypeTablesStoreTreesForEveryTypeOrNone)
{
    for (bool trees : {false, true})
    {
        SerializedFileBuilder b;
        b.version = 11;
        b.typeTrees = trees;
        b.AddType(1, OneIntTree("GameObject"));
        SerializedFileBuilder::Layout layout;
        const Bytes file = b.Build(&layout);
        // Without trees the table is a count of 0, even though a type was added.
        EXPECT_EQ(tools::Load32(file, layout.typeTableStart, false), trees ? 1u : 0u);
        EXPECT_EQ(layout.treeStarts.size(), trees ? 1u : 0u);
        if (trees)
        {
            // The tree follows the 4-byte count and the 4-byte class id, and it opens with the
            // root's type and name as plain text.
            EXPECT_EQ(layout.treeStarts[0], layout.typeTableStart + 8);
            EXPECT_EQ(Slice(file, layout.treeStarts[0], 16), Cat({Text("GameObject"), Text("Base")}));
        }
    }
}
