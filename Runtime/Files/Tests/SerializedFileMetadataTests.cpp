/*
 * Builds serialized files in memory with SerializedFileBuilder, opens them through the test
 * fixture and compares what the reader reports with what was written. Most tests start from a file
 * that loads and change one field, so a refusal can be traced to that change. A builder's Layout
 * tells where the pieces landed, which lets tests overwrite stored bytes or compute exact limits.
 * Open returns 0 on success, and reader() then gives access to the opened file. Where several
 * causes give the same -1, the fixture's m_Log tells them apart, so loops that check messages
 * clear it for each case.
 */
#include "Runtime/Files/Tests/SerializedFileTestSupport.h"

#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

using tools::SerializedFileBuilder;
using tools::TypeNode;

namespace
{
// Passed to Open to get past the engine version check. Files older than version 7 without trees
// need it in order to load at all.
constexpr uint32_t kBuiltin = kTransferBuiltinResourceFile;
// The node form tree test uses this message to tell a tree that broke a limit from one that merely
// ran out of bytes; both make Open return -1.
const char* const kHeaderInvalid = "Fatal error while reading file. Header is invalid!";

// Yields nine nodes in depth-first order, and tests address them by index: 0 is the root, 1
// m_Value, 2 to 5 the string m_Name with its Array at 3, and 6 to 8 m_Other with its path id at 8.
// Adding or moving a field here shifts those numbers.
TypeNode SmallTree(const char* className)
{
    TypeNode root = tools::Leaf(className, "Base", -1);
    root.Add(tools::Leaf("int", "m_Value", 4));
    root.Add(tools::StringField("m_Name"));
    root.Add(tools::PPtrField("m_Other", "Object"));
    tools::FinishTree(root);
    return root;
}

// A file with two types, three objects, a script type and two externals.
SerializedFileBuilder RichFile(uint32_t version, bool bigEndian, bool trees)
{
    SerializedFileBuilder b;
    // Fields that the chosen version can't store are still set below. The round trip test relies
    // on this to check which default the reader reports for them.
    b.version = version;
    b.bigEndian = bigEndian;
    b.typeTrees = trees;
    // AddType returns the type's position in the builder's table, so Transform is 0 and Material
    // is 1. Version 17 objects refer to their type by this position.
    const size_t transform = b.AddType(4, SmallTree("Transform"));
    const size_t material = b.AddType(21, SmallTree("Material"));
    b.types[material].typeHash.fill(0x21);
    b.AddObject(1, transform, {1, 2, 3, 4});
    // Up to version 16 the script index belongs to the object, so it is set here as well as on the
    // type below. Other objects keep -1.
    b.AddObject(2, material, Bytes(9, 0xEE)).scriptTypeIndex = 0;
    // An object without data must still load, with size 0. Its id does not fit in 16 bits, and it
    // comes last because ids have to ascend.
    b.AddObject(70000, transform, {});
    b.types[material].scriptTypeIndex = 0; // where version 17 keeps it
    b.scriptTypes.push_back({1, 5});
    // File index 1 in a script type means this first external and 2 means the next one; 0 refers
    // to no external.
    b.externals.push_back({"", {1, 2, 3, 4}, 3, "library/first"});
    // The reader reports the last string, "second", as the path name. The leading string is filled
    // in here to show that it does not end up there.
    b.externals.push_back({"dropped", {5, 6, 7, 8}, 0, "second"});
    return b;
}

// Lets a test build straight from a temporary builder and ask for the layout only when it needs
// positions.
Bytes Build(const SerializedFileBuilder& b, SerializedFileBuilder::Layout* layout = nullptr)
{
    return b.Build(layout);
}
} // namespace

TEST_F(SerializedFileTest, HeaderChecks)
{
    // Each case damages one header field of a valid version 17 or version 8 file.
    SerializedFileBuilder::Layout layout17;
    // The damaged fields sit at fixed offsets: metadata size at 0, file size at 4, version at 8,
    // data offset at 12 and, in version 17, the endianness byte at 16. The header is 20 bytes
    // long.
    const Bytes v17 = Build(RichFile(17, false, true), &layout17);
    SerializedFileBuilder::Layout layout8;
    const Bytes v8 = Build(RichFile(8, false, true), &layout8);
    const uint32_t size17 = static_cast<uint32_t>(v17.size());
    const uint32_t size8 = static_cast<uint32_t>(v8.size());
    // The size cases sit right at the limits. A metadata size of size17 - 19 after a 20 byte
    // header ends at size17 + 1, one byte too far. With 0xFFFFFFFE the sum wraps in 32 bits to 18,
    // which would look small enough if it were not computed in a wider type.
    const struct
    {
        const char* what;
        const Bytes* file;
        size_t field;
        uint32_t value;
        // A version that is too new gives 1, not -1, so a caller can tell it from a damaged file.
        int32_t result;
    } cases[] = {
        {"valid", &v17, 8, 17, 0},
        {"version 1", &v17, 8, 1, -1},
        {"too new", &v17, 8, 18, 1},
        {"metadata size all ones", &v17, 0, 0xFFFFFFFF, -1},
        {"metadata larger than the file", &v17, 0, 0xFFFFFFFE, -1},
        {"metadata just past the file", &v17, 0, size17 - 19, -1},
        {"data offset past the file", &v17, 12, size17 + 1, -1},
        {"file longer than the bytes", &v17, 4, size17 + 1, -1},
        {"file size 0", &v17, 4, 0, -1},
        {"file size all ones", &v17, 4, 0xFFFFFFFF, -1},
        {"endianness 2", &v17, 16, 0x02000000, -1},
        {"empty metadata", &v17, 0, 0, -1},
        {"old valid", &v8, 8, 8, 0},
        {"old metadata size 0", &v8, 0, 0, -1},
        {"old metadata larger than the file", &v8, 0, size8 + 1, -1},
        {"old file longer than the bytes", &v8, 4, size8 + 1, -1},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case keeps the damage of one case out of the next.
        Bytes file = *c.file;
        // Header fields are big-endian even though both files were built as little-endian. For the
        // endianness case, 0x02000000 therefore puts the 2 into the byte at 16 and zeros into the
        // three after it.
        tools::StoreBigEndian32(file, c.field, c.value);
        EXPECT_EQ(Open(file), c.result) << c.what;
    }
    // Shorter than a header.
    EXPECT_EQ(Open(Bytes(v17.begin(), v17.begin() + 19)), -1);
    // An old file whose endianness byte is 2.
    Bytes old = v8;
    // In version 8 the endianness byte is the first byte of the metadata, not part of the header,
    // so its position has to come from the layout.
    old[layout8.metadataStart] = 2;
    EXPECT_EQ(Open(old), -1);
}

// Every version and byte order, with and without stored trees, parses back
// to what was written.
TEST_F(SerializedFileTest, RoundTripOfEveryVersion)
{
    // Sixteen versions, two byte orders and trees on or off make 64 files. The version conditions
    // below record from which version a value is stored and what the reader reports before that.
    for (uint32_t version = 2; version <= 17; ++version)
        for (bool bigEndian : {false, true})
            for (bool trees : {false, true})
            {
                SCOPED_TRACE(testing::Message()
                             << "version " << version << (bigEndian ? " big" : " little") << (trees ? " trees" : ""));
                SerializedFileBuilder b = RichFile(version, bigEndian, trees);
                SerializedFileBuilder::Layout layout;
                const Bytes file = b.Build(&layout);
                // Files before 7 store no engine version; only trees or the
                // built-in option let them pass the version check.
                ASSERT_EQ(Open(file, version < 7 ? kBuiltin : 0), 0);
                SerializedFileReader& r = reader();

                EXPECT_EQ(r.GetVersion(), version);
                EXPECT_EQ(r.IsBigEndian(), bigEndian);
                EXPECT_EQ(r.HasTypeTrees(), trees);
                // Before version 8 the reader reports -2 in place of a platform.
                EXPECT_EQ(r.GetTargetPlatform(), version >= 8 ? 9 : -2);
                ASSERT_EQ(r.GetObjects().size(), 3u);
                const int64_t ids[] = {1, 2, 70000};
                const uint32_t sizes[] = {4, 9, 0};
                const int16_t classes[] = {4, 21, 4};
                for (size_t i = 0; i < 3; ++i)
                {
                    const ObjectInfo& info = r.GetObjects()[i];
                    EXPECT_EQ(info.localID, ids[i]);
                    // The expected start comes from the layout because the data's place depends on
                    // the version and on the size of the metadata.
                    EXPECT_EQ(info.byteStart, layout.objectStarts[i]);
                    EXPECT_EQ(info.byteSize, sizes[i]);
                    EXPECT_EQ(info.classID, classes[i]);
                    // From version 17 typeID is a position in the type table, so the three objects
                    // give 0, 1, 0. Earlier it is the class id itself, giving 4, 21, 4.
                    EXPECT_EQ(info.typeID, version >= 17 ? (i == 1 ? 1 : 0) : classes[i]);
                }
                EXPECT_EQ(r.GetObjects()[1].scriptTypeIndex, version >= 11 ? 0 : -1);
                EXPECT_EQ(r.GetObjects()[0].scriptTypeIndex, -1);
                // Before version 11 script types are collected from class 114 objects. This file
                // has none, so the list stays empty.
                EXPECT_EQ(r.GetScriptTypes().size(), version >= 11 ? 1u : 0u);
                if (version >= 11)
                {
                    EXPECT_EQ(r.GetScriptTypes()[0].localSerializedFileIndex, 1);
                    EXPECT_EQ(r.GetScriptTypes()[0].localIdentifierInFile, 5);
                }
                ASSERT_EQ(r.GetExternalCount(), 2u);
                EXPECT_STREQ(r.GetExternal(0).pathName.c_str(), "library/first");
                EXPECT_STREQ(r.GetExternal(1).pathName.c_str(), "second");
                const uint32_t guid[4] = {5, 6, 7, 8};
                const uint32_t none[4] = {0, 0, 0, 0};
                // The guid and the type of an external appear from version 5 on; older files must
                // report zeros, not leftover memory.
                EXPECT_EQ(std::memcmp(r.GetExternal(1).guid, version >= 5 ? guid : none, 16), 0);
                EXPECT_EQ(r.GetExternal(0).type, version >= 5 ? 3 : 0);

                // GetTypeRecord takes the same key as an object's typeID: the table position in
                // version 17 and the class id before it.
                const SerializedType& material = r.GetTypeRecord(version >= 17 ? 1 : 21);
                // Looking at byte 15 rather than the first one also catches a hash that was read
                // only in part.
                EXPECT_EQ(material.typeHash[15], version >= 13 ? 0x21 : 0);
                if (trees)
                {
                    ASSERT_NE(material.tree, nullptr);
                    const TypeTree& t = *material.tree;
                    ASSERT_EQ(t.GetNodeCount(), 9u);
                    EXPECT_STREQ(t.Root().Type(), "Material");
                    EXPECT_STREQ(t.Root().Name(), "Base");
                    // Node 8 is the path id inside m_Other, the last node of the tree. Reaching it
                    // with the right depth and size shows that the nodes before it were parsed in
                    // step.
                    const TypeTreeNode& pathID = t.GetNode(8);
                    EXPECT_EQ(pathID.m_Depth, 2);
                    EXPECT_EQ(pathID.m_ByteSize, 8);
                    // Version 3 alone reports no node index and no flags; even version 2 has both.
                    EXPECT_EQ(pathID.m_Index, version == 3 ? -1 : 8);
                    EXPECT_EQ(pathID.m_MetaFlag, version == 3 ? 0u : 0x1u);
                    EXPECT_EQ(t.GetNode(3).m_IsArray, 1);
                    EXPECT_EQ(t.GetNode(3).m_MetaFlag, version == 3 ? 0u : 0x4001u);
                    EXPECT_STREQ(TypeTreeIterator(&t, 8).Type(), "SInt64");
                    EXPECT_STREQ(TypeTreeIterator(&t, 3).Name(), "Array");
                }
                else
                {
                    EXPECT_EQ(material.tree, nullptr);
                }
            }
}

TEST_F(SerializedFileTest, FileInsideALargerStream)
{
    SerializedFileBuilder::Layout layout;
    const Bytes file = RichFile(17, true, true).Build(&layout);
    // 100 bytes before the file and 50 after it.
    Bytes stream(100 + file.size() + 50, 0xCD);
    // Different filler before and after the file makes a read that starts too early or runs too
    // far see bytes that fit neither the file nor each other.
    std::fill(stream.begin(), stream.begin() + 100, 0xAB);
    std::copy(file.begin(), file.end(), stream.begin() + 100);
    ASSERT_EQ(Open(stream, 0, 100), 0);
    // Object positions stay relative to the file's own start.
    EXPECT_EQ(reader().GetObjects()[1].byteStart, layout.objectStarts[1]);
    // A readable end before the file's end refuses it.
    EXPECT_EQ(Open(stream, 0, 100, 100 + file.size() - 1), -1);
    // The end is counted from the start of the stream, not of the file. It is exclusive: 100 plus
    // the file's size is just enough, and one less is refused.
    EXPECT_EQ(Open(stream, 0, 100, 100 + file.size()), 0);
}

TEST_F(SerializedFileTest, TargetPlatformMustBeNine)
{
    SerializedFileBuilder b = RichFile(17, false, true);
    // The refused number is also the last item of the expected message, so the two must be changed
    // together.
    b.targetPlatform = 5;
    EXPECT_EQ(Open(b), -1);
    EXPECT_TRUE(m_Log.Contains("The file can not be loaded because it was created for another build target that is "
                               "not compatible with this platform.\nPlease make sure to build AssetBundles using the "
                               "build target platform that it is used by.\nFile's Build target is: 5\n"));
}

TEST_F(SerializedFileTest, Version17ClassIdsAre16Bits)
{
    // 65535 is the largest value that fits in 16 unsigned bits and 65536 the first that does not.
    // The message must appear for the second and stay away for the first.
    for (int32_t classID : {65535, 65536})
    {
        m_Log.clear();
        SerializedFileBuilder b;
        b.AddType(classID);
        EXPECT_EQ(Open(b), classID == 65535 ? 0 : -1);
        EXPECT_EQ(m_Log.Contains("Invalid serialized file version. File: \"none\" uses new 32-bit ClassIDs and cannot "
                                 "be loaded with this version anymore."),
                  classID == 65536);
    }
}

TEST_F(SerializedFileTest, EngineVersionOfFilesWithoutTrees)
{
    // Without trees the version must match 5.4.1f1 exactly, so a missing digit or a trailing space
    // is refused. Text that ends in a newline and 2 passes whatever stands before it, but "x\n2\n"
    // fails because more follows the 2. Trees, the built-in option or a file without objects let a
    // different version through.
    const struct
    {
        const char* version;
        bool trees;
        uint32_t options;
        bool objects;
        bool loads;
    } cases[] = {
        {"5.4.1f1", false, 0, true, true},     {"5.4.1f2", false, 0, true, false},
        {"5.4.1f", false, 0, true, false},     {"5.4.1f1 ", false, 0, true, false},
        {"anything\n2", false, 0, true, true}, {"\n2", false, 0, true, true},
        {"x\n2\n", false, 0, true, false},     {"x\n3", false, 0, true, false},
        {"5.4.2f1", true, 0, true, true},      {"5.4.2f1", false, kBuiltin, true, true},
        {"5.4.2f1", false, 0, false, true},
    };
    for (const auto& c : cases)
    {
        m_Log.clear();
        SerializedFileBuilder b;
        b.engineVersion = c.version;
        b.typeTrees = c.trees;
        const size_t type = b.AddType(4, SmallTree("Transform"));
        if (c.objects)
            b.AddObject(1, type, {});
        EXPECT_EQ(Open(b, c.options), c.loads ? 0 : -1) << c.version;
        // The actual version is printed as stored, including any newline or trailing space, so the
        // expected text is put together from the case itself.
        const std::string message = std::string("Invalid serialized file version. File: \"none\". Expected version: "
                                                "5.4.1f1. Actual version: ") +
                                    c.version + ".";
        // Checked in both directions: a refusal has to name the version, and a file that loads
        // must not log the message.
        EXPECT_EQ(m_Log.Contains(message), !c.loads) << c.version;
    }
}

TEST_F(SerializedFileTest, ObjectsMustEndInsideTheData)
{
    for (uint32_t version : {17u, 8u})
        for (uint32_t extra : {0u, 1u})
        {
            SerializedFileBuilder b = RichFile(version, false, true);
            // The third object is the last in the data; stretch it to the end and one byte beyond.
            SerializedFileBuilder::Layout layout;
            // A first build only finds out where the third object starts. The stretched size is
            // set afterwards and takes effect in the build that Open makes.
            b.Build(&layout);
            // From version 9 the data runs to the end of the file. In older files the metadata
            // comes after the data, so an object may reach only to where the metadata starts.
            const uint32_t dataEnd = version >= 9 ? static_cast<uint32_t>(b.Build().size()) : layout.metadataStart;
            // With extra 0 the object's start plus size equals dataEnd, which is allowed. With
            // extra 1 it passes the end by a single byte.
            b.objects[2].byteSize = dataEnd - layout.objectStarts[2] + extra;
            EXPECT_EQ(Open(b), extra == 0 ? 0 : -1) << version;
        }
    // An object whose start plus size wraps 32 bits.
    SerializedFileBuilder b = RichFile(17, false, true);
    // 0xFFFFFFF0 plus 0x20 is 0x10 in 32 bits, which would seem to lie well inside the file. The
    // check has to use a wider sum.
    b.objects[0].byteStart = 0xFFFFFFF0u;
    b.objects[0].byteSize = 0x20;
    EXPECT_EQ(Open(b), -1);
}

TEST_F(SerializedFileTest, ScriptHashesByVersion)
{
    // Which types carry a script hash changed with the version: in 16 the negative class id has
    // one and 114 does not, while in 17 it is 114 that has one.
    const struct
    {
        uint32_t version;
        int32_t classID;
        bool hashed;
    } cases[] = {{16, -3, true}, {16, 114, false}, {17, 114, true}, {17, 1, false}};
    for (const auto& c : cases)
    {
        SerializedFileBuilder b;
        b.version = c.version;
        b.AddType(c.classID);
        // The two hashes get different fill bytes so that reading one in place of the other shows
        // up.
        b.types[0].scriptHash.fill(0x5C);
        b.types[0].typeHash.fill(0x7E);
        ASSERT_EQ(Open(b), 0);
        const SerializedType& t = reader().GetTypeRecord(c.version == 17 ? 0 : c.classID);
        EXPECT_EQ(t.scriptHash[0], c.hashed ? 0x5C : 0);
        // The type hash must arrive intact whether or not a script hash is stored with it.
        EXPECT_EQ(t.typeHash[15], 0x7E);
        EXPECT_EQ(t.comparisonState, -1);
    }
}

TEST_F(SerializedFileTest, DamagedBlobTrees)
{
    SerializedFileBuilder::Layout layout;
    const Bytes file = RichFile(17, false, true).Build(&layout);
    // A blob tree begins with its node count, followed at offset 4 by the size of its string
    // buffer. A buffer as large as the whole metadata can't fit, because other metadata already
    // precedes it.
    const struct
    {
        const char* what;
        size_t field;
        uint32_t value;
    } cases[] = {
        // 0x20000000 x 24 wraps to 0 in 32 bits.
        {"node count that wraps", 0, 0x20000000},
        {"node count too large", 0, 0xFFFFFFFF},
        {"string buffer past the end", 4, static_cast<uint32_t>(layout.metadataSize)},
    };
    for (const auto& c : cases)
    {
        Bytes damaged = file;
        // Unlike the header, the metadata uses the file's own byte order, so the value is stored
        // little-endian here.
        tools::Store32(damaged, layout.treeStarts[0] + c.field, c.value, false);
        EXPECT_EQ(Open(damaged), -1) << c.what;
    }
}

TEST_F(SerializedFileTest, NodeFormTreeLimits)
{
    // A chain of single children: the deepest node at depth 49 loads, at 50 fails.
    for (int deepest : {49, 50})
    {
        m_Log.clear();
        TypeNode root = tools::Leaf("Chain", "Base", 4);
        // Add returns the new child and node moves down to it, so every step makes the tree one
        // level deeper. The root is depth 0, which is why a deepest level of 49 means 50 nodes.
        TypeNode* node = &root;
        for (int depth = 1; depth <= deepest; ++depth)
            node = &node->Add(tools::Leaf("Chain", "link", 4));
        SerializedFileBuilder b;
        // Version 9 stores trees in node form, where each node is followed by its children. The
        // depth limit is tested on that form.
        b.version = 9;
        b.AddType(4, root);
        EXPECT_EQ(Open(b), deepest == 49 ? 0 : -1);
        EXPECT_EQ(m_Log.Contains(kHeaderInvalid), deepest == 50);
        if (deepest == 49)
        {
            EXPECT_EQ(reader().GetTypeRecord(4).tree->GetNodeCount(), 50u);
        }
    }

    // A stated child count above 5000 is refused before any child is read;
    // 5000 children that are not there just run out of bytes.
    for (uint32_t children : {5000u, 5001u})
    {
        m_Log.clear();
        SerializedFileBuilder b;
        b.version = 11;
        b.AddType(4, tools::Leaf("Wide", "Base", 4));
        SerializedFileBuilder::Layout layout;
        Bytes file = b.Build(&layout);
        // Root: "Wide", "Base", then size, index, is-array, version, flags, child count.
        tools::Store32(file, layout.treeStarts[0] + 10 + 20, children, false);
        EXPECT_EQ(Open(file), -1);
        // Both counts fail to open, so only the log shows that 5001 hit the limit while 5000
        // passed it and failed later.
        EXPECT_EQ(m_Log.Contains(kHeaderInvalid), children == 5001);
    }
}

TEST_F(SerializedFileTest, NodeFormRenamesSizedIntegers)
{
    TypeNode root = tools::Leaf("Thing", "Base", 8);
    root.Add(tools::Leaf("SInt32", "a", 4));
    root.Add(tools::Leaf("UInt32", "b", 4));
    // Versions 3 and 11 store trees in node form and version 12 stores a blob, so 11 and 12 stand
    // on either side of the change.
    for (uint32_t version : {3u, 11u, 12u})
    {
        SerializedFileBuilder b;
        b.version = version;
        b.AddType(4, root);
        ASSERT_EQ(Open(b), 0);
        const TypeTree& t = *reader().GetTypeRecord(4).tree;
        // Only the node form renames; blob trees are kept as stored.
        EXPECT_STREQ(TypeTreeIterator(&t, 1).Type(), version == 12 ? "SInt32" : "int");
        EXPECT_STREQ(TypeTreeIterator(&t, 2).Type(), version == 12 ? "UInt32" : "unsigned int");
    }
}

// Indices and counts from the file are checked before they are used.
TEST_F(SerializedFileTest, DamagedTablesAreRefused)
{
    // The indices are the first ones out of range for RichFile. It has two types, so 2 is too
    // high; one script type, so 1 is too high; and two externals, so file index 3 names nothing.
    // Ids must strictly ascend, which rules out both 1 then 0 and 1 then 1.
    const struct
    {
        const char* what;
        // The version picks the place a field is read from: the script index sits on the object in
        // version 16 and on the type in version 17.
        uint32_t version;
        void (*damage)(SerializedFileBuilder&);
    } cases[] = {
        {"type index past the table", 17, [](SerializedFileBuilder& b) { b.objects[0].typeID = 2; }},
        {"negative type index", 17, [](SerializedFileBuilder& b) { b.objects[0].typeID = -1; }},
        {"object script index past the table", 16, [](SerializedFileBuilder& b) { b.objects[1].scriptTypeIndex = 1; }},
        {"type script index past the table", 17, [](SerializedFileBuilder& b) { b.types[1].scriptTypeIndex = 1; }},
        {"script type in a missing file", 17, [](SerializedFileBuilder& b) { b.scriptTypes[0].fileIndex = 3; }},
        {"script type in a negative file", 14, [](SerializedFileBuilder& b) { b.scriptTypes[0].fileIndex = -1; }},
        {"descending ids", 17, [](SerializedFileBuilder& b) { b.objects[1].localID = 0; }},
        {"repeated ids", 12, [](SerializedFileBuilder& b) { b.objects[1].localID = 1; }},
    };
    for (const auto& c : cases)
    {
        SerializedFileBuilder b = RichFile(c.version, false, true);
        // The undamaged file has to load first; otherwise the refusal below could have some other
        // cause.
        ASSERT_EQ(Open(b), 0) << c.what;
        c.damage(b);
        EXPECT_EQ(Open(b), -1) << c.what;
    }
}

TEST_F(SerializedFileTest, CountsLargerThanTheMetadataAreRefused)
{
    for (uint32_t version : {17u, 11u, 5u})
    {
        SerializedFileBuilder::Layout layout;
        const Bytes file = RichFile(version, false, false).Build(&layout);
        // From version 13 one byte stands before the type count, so the count starts one byte into
        // the table.
        const size_t typeCountAt = layout.typeTableStart + (version >= 13 ? 1 : 0);
        const size_t objectCountAt = layout.objectTableStart;
        for (size_t at : {typeCountAt, objectCountAt, static_cast<size_t>(layout.externalsStart)})
            for (uint32_t count : {0x7FFFFFFFu, 0x80000000u, 0x10000u})
            {
                Bytes damaged = file;
                tools::Store32(damaged, at, count, false);
                // The files have no trees, and without the built-in option version 5 would be
                // refused for its engine version, proving nothing about the counts.
                EXPECT_EQ(Open(damaged, kBuiltin), -1) << version << " at " << at << " count " << count;
            }
    }
}

TEST_F(SerializedFileTest, ChangedClassIdsArePatched)
{
    // Each pair holds the class id in the file and the one the reader must report. The last pair,
    // 240, checks that an id which needs no change keeps its value.
    const std::pair<int32_t, int16_t> renamed[] = {{241, 240}, {243, 273}, {245, 272}, {1012, 1011}, {240, 240}};
    SerializedFileBuilder b;
    for (size_t i = 0; i < std::size(renamed); ++i)
        b.AddObject(static_cast<int64_t>(i + 1), b.AddType(renamed[i].first), {});
    ASSERT_EQ(Open(b), 0);
    for (size_t i = 0; i < std::size(renamed); ++i)
        EXPECT_EQ(reader().GetClassID(static_cast<int64_t>(i + 1)), renamed[i].second) << renamed[i].first;
}

TEST_F(SerializedFileTest, BuiltinScriptBehaviourBecomesClass218)
{
    // A class 114 object turns into 218 only if its script has id 12000 in an external that is the
    // built-in resource file, known either by its path or by the guid 0, 0, 14, 0. The last three
    // cases each miss one condition: the guid, the script id, or the reference to an external.
    const struct
    {
        const char* path;
        std::array<uint32_t, 4> guid;
        int32_t fileIndex;
        int64_t scriptID;
        int16_t classID;
    } cases[] = {
        {"library/kavel default resources", {}, 1, 12000, 218},
        {"elsewhere", {0, 0, 14, 0}, 1, 12000, 218},
        {"elsewhere", {0, 0, 14, 1}, 1, 12000, 114},
        {"library/kavel default resources", {}, 1, 12001, 114},
        {"library/kavel default resources", {}, 0, 12000, 114},
    };
    // Both byte orders are tried because the guid is compared as numbers, which must come out the
    // same whichever way they are stored.
    for (bool bigEndian : {false, true})
        for (const auto& c : cases)
        {
            SerializedFileBuilder b;
            b.bigEndian = bigEndian;
            b.typeTrees = false;
            const size_t type = b.AddType(114);
            b.types[type].scriptTypeIndex = 0;
            b.AddObject(1, type, {});
            b.scriptTypes.push_back({c.fileIndex, c.scriptID});
            b.externals.push_back({"", c.guid, 0, c.path});
            ASSERT_EQ(Open(b), 0);
            int32_t classID = 0;
            LocalSerializedObjectIdentifier script = {};
            ASSERT_TRUE(reader().GetObjectInfo(1, &classID, &script, nullptr));
            EXPECT_EQ(classID, c.classID) << c.path << " " << c.scriptID;
            // An object changed to 218 also loses its script reference and reports file index -1,
            // while one left at 114 keeps the reference as stored.
            EXPECT_EQ(script.localSerializedFileIndex, c.classID == 218 ? -1 : c.fileIndex);
        }
}

namespace
{
// A behaviour as old files store it: 32-bit path ids, m_Script after an
// aligned byte.
TypeNode OldBehaviourTree(bool stringBeforeScript)
{
    // An old object reference is two 32-bit numbers, 8 bytes in all; SmallTree's references have a
    // 64-bit path id instead.
    auto oldPPtr = [](const char* name, const char* className)
    {
        TypeNode p = tools::Leaf(std::string("PPtr<") + className + ">", name, 8);
        p.Add(tools::Leaf("int", "m_FileID", 4));
        p.Add(tools::Leaf("int", "m_PathID", 4));
        return p;
    };
    TypeNode root = tools::Leaf("MonoBehaviour", "Base", -1);
    root.Add(oldPPtr("m_GameObject", "GameObject"));
    // The alignment flag matters for finding m_Script. m_GameObject takes bytes 0 to 7 and
    // m_Enabled byte 8, then alignment moves on to 12, so m_Script covers bytes 12 to 19.
    root.Add(tools::Leaf("UInt8", "m_Enabled", 1, tools::kNodeAlignAfter));
    // A string has no fixed size, so with one in front the position of m_Script no longer follows
    // from the tree alone. m_Title comes after m_Script and does no harm.
    if (stringBeforeScript)
        root.Add(tools::StringField("m_Name"));
    root.Add(oldPPtr("m_Script", "MonoScript"));
    root.Add(tools::StringField("m_Title"));
    tools::FinishTree(root);
    return root;
}

// Writes the bytes that OldBehaviourTree(false) describes, and must be changed along with it. The
// byte order has to be that of the file which will hold the object.
Bytes OldBehaviourData(bool bigEndian, int32_t fileID, int32_t pathID)
{
    tools::ByteWriter w(bigEndian);
    w.I32(0).I32(0).U8(1).Align4().I32(fileID).I32(pathID).String("title");
    return w.Take();
}
} // namespace

TEST_F(SerializedFileTest, OldFilesTakeScriptTypesFromTheObjects)
{
    // These versions have no script type table that the reader can take over, so it builds one by
    // reading m_Script from each class 114 object through the type's tree.
    for (uint32_t version : {10u, 9u, 5u})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << version << (bigEndian ? " big" : " little"));
            SerializedFileBuilder b;
            b.version = version;
            b.bigEndian = bigEndian;
            const size_t behaviour = b.AddType(114, OldBehaviourTree(false));
            b.AddObject(1, behaviour, OldBehaviourData(bigEndian, 1, 77));
            b.AddObject(2, b.AddType(4, SmallTree("Transform")), {});
            b.AddObject(3, behaviour, OldBehaviourData(bigEndian, 1, 12000));
            b.AddObject(4, behaviour, OldBehaviourData(bigEndian, 1, 77));
            b.externals.push_back({"", {}, 0, "library/kavel default resources"});
            ASSERT_EQ(Open(b, version < 7 ? kBuiltin : 0), 0);

            const SerializedFileReader& r = reader();
            // Three behaviours give only two entries, in order of first use: objects 1 and 4 share
            // script 77 and so share index 0.
            ASSERT_EQ(r.GetScriptTypes().size(), 2u);
            EXPECT_EQ(r.GetScriptTypes()[0], (LocalSerializedObjectIdentifier{1, 77}));
            // This entry stays in the table although the object that brought it in ends up as
            // class 218 with script index -1.
            EXPECT_EQ(r.GetScriptTypes()[1], (LocalSerializedObjectIdentifier{1, 12000}));
            EXPECT_EQ(r.GetObjects()[0].scriptTypeIndex, 0);
            EXPECT_EQ(r.GetObjects()[1].scriptTypeIndex, -1);
            EXPECT_EQ(r.GetObjects()[3].scriptTypeIndex, 0);
            // The built-in script's behaviour is patched after extraction.
            EXPECT_EQ(r.GetObjects()[2].classID, 218);
            EXPECT_EQ(r.GetObjects()[2].scriptTypeIndex, -1);
        }
}

TEST_F(SerializedFileTest, ScriptExtractionFailures)
{
    const struct
    {
        const char* what;
        bool trees;
        bool stringBeforeScript;
        // m_Script ends at byte 20, so an object of 20 bytes is just long enough and one of 19
        // cuts off the last byte of the path id.
        size_t dataSize;
    } cases[] = {
        {"no tree", false, false, 32},
        {"string before m_Script", true, true, 32},
        {"object shorter than its m_Script", true, false, 19},
        {"object ending with m_Script", true, false, 20},
    };
    for (const auto& c : cases)
    {
        m_Log.clear();
        SerializedFileBuilder b;
        b.version = 10;
        b.typeTrees = c.trees;
        Bytes data = OldBehaviourData(false, 0, 5);
        data.resize(c.dataSize);
        b.AddObject(1, b.AddType(114, OldBehaviourTree(c.stringBeforeScript)), data);
        // Only the last case has a tree, no string in front and enough bytes.
        const bool loads = c.dataSize == 20 && c.trees && !c.stringBeforeScript;
        EXPECT_EQ(Open(b), loads ? 0 : -1) << c.what;
        EXPECT_EQ(m_Log.Contains("Script extraction failure"), !loads) << c.what;
    }
}

TEST_F(SerializedFileTest, ObjectQueries)
{
    // GetObjectsWithFactory depends on the registered classes, so they are set up before the
    // queries and cleaned up after them.
    RegisterTestClassCallbacks();
    Object::RegisterAllClasses();
    SerializedFileBuilder b;
    b.typeTrees = false;
    const size_t transform = b.AddType(4);
    // 326 is the last class id the 327 bit set can hold and 327 the first it can't, so the object
    // of class 327 must be left out without an access past the end.
    const size_t unknown = b.AddType(326);
    const size_t beyond = b.AddType(327);
    const size_t abstract = b.AddType(TestBehaviour::kClassID);
    // Ids are signed and ascend from -5 to 0x100000000, which checks both a negative id and one
    // that needs more than 32 bits.
    b.AddObject(-5, transform, {});
    b.AddObject(1, abstract, {});
    b.AddObject(3, unknown, {});
    b.AddObject(8, beyond, {});
    b.AddObject(0x100000000, transform, {});
    ASSERT_EQ(Open(b), 0);
    const SerializedFileReader& r = reader();

    EXPECT_EQ(r.GetHighestID(), 0x100000000);
    EXPECT_TRUE(r.IsAvailable(8));
    EXPECT_FALSE(r.IsAvailable(7));
    EXPECT_EQ(r.GetClassID(-5), 4);
    const std::bitset<kClassIDsInFileCount> classes = r.GetClassIDsInFile();
    EXPECT_EQ(classes.size(), 327u);
    // The two Transform objects share one bit and class 327 has none, which leaves 4, 8 and 326.
    // The 8 here is TestBehaviour's class id, not the object with local id 8.
    EXPECT_EQ(classes.count(), 3u);
    EXPECT_TRUE(classes.test(4) && classes.test(8) && classes.test(326));

    dynamic_array<int64_t> produced(kMemTempAlloc);
    r.GetObjectsWithFactory(produced);
    // Only the two Transform objects can be produced. The abstract class and the two unregistered
    // ones are left out, and the ids keep the file's order.
    EXPECT_EQ(ToVector(produced), (std::vector<int64_t>{-5, 0x100000000}));

    int32_t classID = 0;
    // The outputs start with values that differ from the expected ones, so a field the call failed
    // to write would be noticed.
    LocalSerializedObjectIdentifier script = {7, 7};
    MemLabelId label = kMemDefault;
    EXPECT_FALSE(r.GetObjectInfo(9, &classID, &script, &label));
    ASSERT_TRUE(r.GetObjectInfo(3, &classID, &script, &label));
    EXPECT_EQ(classID, 326);
    // An object without a script reports file index -1 and id 0, and a class that isn't registered
    // falls back to the kMemBaseObject label.
    EXPECT_EQ(script, (LocalSerializedObjectIdentifier{-1, 0}));
    EXPECT_EQ(label, kMemBaseObject);
    Object::CleanupAllClasses();

    SerializedFileBuilder empty;
    ASSERT_EQ(Open(empty), 0);
    EXPECT_EQ(reader().GetHighestID(), 0);
}

TEST_F(SerializedFileTest, ObjectLookUpsInAnyOrderAndFromSeveralThreadsAgree)
{
    // Local ids 1, 4, 7, ...: every look-up between them finds nothing.
    SerializedFileBuilder b;
    b.typeTrees = false;
    const size_t transform = b.AddType(4);
    const size_t material = b.AddType(21);
    constexpr int64_t kObjects = 300;
    for (int64_t i = 0; i < kObjects; ++i)
        b.AddObject(3 * i + 1, i % 2 == 0 ? transform : material, {});
    ASSERT_EQ(Open(b), 0);
    const SerializedFileReader& r = reader();
    // Works out the answer without the reader. Id 3 * i + 1 divided by 3 gives i, and even i means
    // class 4: id 4 gives 1 and so class 21, id 7 gives 2 and so class 4. Ids that are negative,
    // between objects or past the last one give -1.
    const auto expected = [](int64_t id) { return id % 3 == 1 && id > 0 && id < 3 * kObjects ? (id / 3 % 2 == 0 ? 4 : 21) : -1; };
    // Returns the number of wrong answers instead of using test macros, so the threads below can
    // run it and leave the judging to the main thread.
    const auto check = [&r, &expected](const std::vector<int64_t>& ids)
    {
        int wrong = 0;
        for (int64_t id : ids)
        {
            const int32_t classID = r.IsAvailable(id) ? r.GetClassID(id) : -1;
            wrong += classID != expected(id) ? 1 : 0;
        }
        return wrong;
    };
    std::vector<int64_t> ascending, descending, strided, repeated;
    for (int64_t id = -2; id < 3 * kObjects + 3; ++id)
        ascending.push_back(id);
    descending.assign(ascending.rbegin(), ascending.rend());
    // 37 and 905 share no factor, so this jumps through 900 different ids between -2 and 902
    // without repeating one, starting -2, 35, 72.
    for (int64_t i = 0; i < 3 * kObjects; ++i)
        strided.push_back(i * 37 % (3 * kObjects + 5) - 2);
    // Asks for each id twice and then for the one three further on, which for an existing object
    // is its next neighbour.
    for (int64_t id : ascending)
        repeated.insert(repeated.end(), {id, id, id + 3});
    const std::vector<int64_t>* orders[] = {&ascending, &descending, &strided, &repeated};
    for (const std::vector<int64_t>* ids : orders)
        EXPECT_EQ(check(*ids), 0);

    // Each thread adds to its own element, so the counters need no lock. They may be read only
    // after the joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while threads are running. The rest is
    // captured by reference and outlives the threads, which are joined before the test ends.
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                wrong[t] += check(*orders[t]);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(SerializedFileTest, ReleasedFromTwoThreads)
{
    ASSERT_EQ(Open(RichFile(17, false, true)), 0);
    // One reference per thread besides the test's own.
    SerializedFileReader* shared = KavelNew<SerializedFileReader>(kMemSerialization);
    // Holds the bytes behind the reader's cache, so it is a local that lasts until both threads
    // are joined.
    SerializedFileBytes file(RichFile(17, false, true).Build());
    ASSERT_EQ(shared->InitializeRead(file.NewCache(), 0, SIZE_MAX, 0), 0);
    // Creation gave one reference and this adds the second. Each thread gives one back, in either
    // order, and whichever comes last frees the reader, so shared must not be used once the
    // threads have started.
    shared->AddRef();
    std::thread a([shared] { shared->Release(); });
    std::thread b([shared] { shared->Release(); });
    a.join();
    b.join();
}
