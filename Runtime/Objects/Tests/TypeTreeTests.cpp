/*
 * Checks type trees from their storage up to their generation from live objects. The first tests
 * cover the node layout, the string references and the iterators on small hand-made trees. The
 * building tests then run Transfer functions through a tree builder and compare the flattened
 * result with a table of expected nodes, along with running indices and byte offsets. The last
 * ones compare trees with each other and generate them for registered objects, including a
 * behaviour whose script fields lie in a separate managed instance.
 */
#include "Runtime/Core/Strings/CommonStringBlock.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/Objects/Tests/SerializationTestSupport.h"
#include "Runtime/Serialization/ValueTypeTransfers.h"

#include <cstddef>
#include <cstring>

namespace
{
using TypeTrees = SerializationTest;

// A node as a comparable record.
struct NodeView
{
    int depth;
    std::string type;
    std::string name;
    int32_t size;
    uint32_t flags;
    bool isArray;

    bool operator==(const NodeView& o) const
    {
        return depth == o.depth && type == o.type && name == o.name && size == o.size && flags == o.flags &&
               isArray == o.isArray;
    }
};

// Flattens the tree in node order and resolves the string references to text, so two trees can be
// compared even where their string offsets differ.
std::vector<NodeView> View(const TypeTree& tree)
{
    std::vector<NodeView> nodes;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        nodes.push_back({n.m_Depth, it.Type(), it.Name(), n.m_ByteSize, n.m_MetaFlag, n.m_IsArray != 0});
    }
    return nodes;
}

// The offsets leave no gap: two bytes of version, one of depth, one of array mark, then five
// 4-byte fields, so 4 + 5 * 4 = 24. Reordering or widening a field breaks this layout.
TEST(TypeTreeNodeLayout, IsTwentyFourBytesInFileOrder)
{
    EXPECT_EQ(sizeof(TypeTreeNode), 24u);
    EXPECT_EQ(offsetof(TypeTreeNode, m_Version), 0u);
    EXPECT_EQ(offsetof(TypeTreeNode, m_Depth), 2u);
    EXPECT_EQ(offsetof(TypeTreeNode, m_IsArray), 3u);
    EXPECT_EQ(offsetof(TypeTreeNode, m_TypeStrOffset), 4u);
    EXPECT_EQ(offsetof(TypeTreeNode, m_NameStrOffset), 8u);
    EXPECT_EQ(offsetof(TypeTreeNode, m_ByteSize), 12u);
    EXPECT_EQ(offsetof(TypeTreeNode, m_Index), 16u);
    EXPECT_EQ(offsetof(TypeTreeNode, m_MetaFlag), 20u);
}

TEST(TypeTreeStrings, CommonNamesCarryBit31AndOtherNamesAreStoredOnce)
{
    const RuntimeStaticsScope statics; // the pool of common names
    EXPECT_EQ(kCommonStringBlockSize, 1043u);
    int names = 0;
    // Steps from one text to the next by its length plus the terminator. The bound leaves out the
    // block's last byte, which is the empty text at offset 1042, so that one is not among the 99.
    for (size_t i = 0; i < kCommonStringBlockSize - 1; i += std::strlen(CommonStringBlock + i) + 1)
        ++names;
    EXPECT_EQ(names, 99);

    TypeTree tree;
    struct Case
    {
        const char* text;
        uint32_t reference;
    };
    // A common name's reference is bit 31 plus its offset in the block: "int" lies at 0xDE, which
    // gives 0x800000DE. The same reference must lead back to the text.
    for (const Case& c : {Case{"AABB", 0x80000000u}, Case{"int", 0x800000DEu}, Case{"SInt64", 0x8000032Eu},
                          Case{"string", 0x80000000u | 840}, Case{"vector", 0x80000000u | 981},
                          Case{"m_ScriptingClassIdentifier", 0x80000000u | 1015}, Case{"", 0x80000000u | 1042}})
    {
        EXPECT_EQ(tree.InternString(c.text), c.reference) << c.text;
        EXPECT_STREQ(tree.GetString(c.reference), c.text);
    }
    // The common-name constants point at those texts.
    EXPECT_STREQ(CommonString::unsigned_int, "unsigned int");
    EXPECT_STREQ(CommonString::Vector4f, "Vector4f");
    EXPECT_STREQ(CommonString::TypelessData, "TypelessData");
    EXPECT_STREQ(CommonString::Matrix4x4f, "Matrix4x4f");

    // Names outside the block get plain offsets into the tree's own buffer. "m_Speed" takes 7
    // characters and a terminator, so the next name starts at 8 and the one after it at 16;
    // "Speed" then ends the buffer at 16 + 6 = 22.
    const uint32_t first = tree.InternString("m_Speed");
    const uint32_t second = tree.InternString("m_Other");
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 8u);
    EXPECT_EQ(tree.InternString("m_Speed"), first);
    // A text that is only the tail of a stored name is a name of its own.
    EXPECT_EQ(tree.InternString("Speed"), 16u);
    EXPECT_EQ(tree.StringBuffer().size(), 22u);
}

TEST(TypeTreeStrings, DamagedReferencesGiveTheEmptyName)
{
    TypeTree tree;
    tree.StringBuffer().push_back('a');
    tree.StringBuffer().push_back('b'); // no terminator: a damaged stored buffer
    // These are one past the common block, the largest possible reference, two offsets inside the
    // unterminated text, the buffer's exact end and an offset far beyond it.
    for (uint32_t reference : {0x80000000u | 1043, 0xFFFFFFFFu, 0u, 1u, 2u, 1000u})
        EXPECT_STREQ(tree.GetString(reference), "") << reference;
    // Interning after it still yields a terminated entry.
    const uint32_t offset = tree.InternString("m_New");
    EXPECT_STREQ(tree.GetString(offset), "m_New");
}

TEST(TypeTreeIterators, WalkByDepthAlone)
{
    // The nodes form one flat list from 0 to 6, and depth alone tells how they nest: a is node 1
    // with children 2 and 3, b is node 4, c is node 5 with child 6.
    TreeBuilder b;
    b.Node(0, "Root", "Base", -1)
        .Node(1, "A", "a", -1)
        .Node(2, "int", "a1", 4)
        .Node(2, "int", "a2", 4)
        .Node(1, "int", "b", 4)
        .Node(1, "C", "c", -1)
        .Node(2, "int", "c1", 4);
    const TypeTree& tree = b.tree;
    TypeTreeIterator root = tree.Root();
    TypeTreeIterator a = root.Children();
    EXPECT_STREQ(a.Name(), "a");
    EXPECT_STREQ(a.Children().Next().Name(), "a2");
    EXPECT_TRUE(a.Children().Next().Next().IsNull()); // a's children end where depth falls
    EXPECT_STREQ(a.Next().Name(), "b");
    EXPECT_STREQ(a.Last().Name(), "c");
    // The node after b has the same depth, so b has no children and the result equals a default
    // iterator.
    EXPECT_EQ(a.Next().Children(), TypeTreeIterator());
    // Going back from c1 at depth 2, the nearest node of depth 1 is c. From node 3 it is a.
    EXPECT_STREQ(TypeTreeIterator(&tree, 6).Parent().Name(), "c");
    EXPECT_STREQ(TypeTreeIterator(&tree, 3).Parent().Name(), "a");
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_TRUE(root.Next().IsNull());
    EXPECT_TRUE(TypeTreeIterator().Children().IsNull());
    EXPECT_STREQ(TypeTreeIterator().Name(), "");
}

// A small structure to describe: fields with flags, arrays, alignment.
struct Described
{
    static const char* GetTypeString() { return "Described"; }
    int32_t a = 0;
    std::vector<uint8_t> bytes;
    PPtr<Object> ref;
    int32_t twice = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The second flag is given on purpose: the expected node keeps 0x40 and loses 0x8000.
        transfer.Transfer(a, "a", kMetaStrongReference | kMetaChildAligns);
        transfer.Transfer(bytes, "bytes", kMetaUnindexed);
        // Applies to the field transferred just before, so bytes gains 0x4000 while its children
        // do not.
        transfer.Align();
        transfer.Transfer(ref, "ref", kMetaStrongReference);
        // Transferring the same member again under the same name gives a second node; the two are
        // not merged.
        transfer.Transfer(twice, "twice");
        transfer.Transfer(twice, "twice");
    }
};

TEST(TypeTreeBuilding, ShapesFlagsIndicesAndOffsets)
{
    Described value;
    const TypeTree tree = BuildValueTree(value);
    // The root has size -1 because it holds a vector of variable length, and 0x8000 because a
    // child aligns. Flags pass down from a field to its children: 0x1000 from bytes to its array,
    // count and element, and 0x40 from ref to both of its parts, which add 0x1.
    const std::vector<NodeView> expected = {
        {0, "Described", "Base", -1, 0x8000, false},
        // Given flags are stored, but 0x8000 is never inherited or kept.
        {1, "int", "a", 4, 0x40, false},
        {1, "vector", "bytes", -1, 0x1000 | 0x4000, false},
        {2, "Array", "Array", -1, 0x1000, true},
        {3, "int", "size", 4, 0x1000, false},
        {3, "UInt8", "data", 1, 0x1000, false},
        {1, "PPtr<Object>", "ref", 12, 0x40, false},
        {2, "int", "m_FileID", 4, 0x41, false},
        {2, "SInt64", "m_PathID", 8, 0x41, false},
        {1, "int", "twice", 4, 0, false},
        {1, "int", "twice", 4, 0, false},
    };
    EXPECT_EQ(View(tree), expected) << DescribeTree(tree);

    // Running indices in transfer order; byte offsets for fields inside the value.
    std::vector<int32_t> indices;
    for (const TypeTreeNode& n : tree.Nodes())
        indices.push_back(n.m_Index);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(tree.GetByteOffset(0), 0u);
    EXPECT_EQ(tree.GetByteOffset(1), offsetof(Described, a));
    EXPECT_EQ(tree.GetByteOffset(2), offsetof(Described, bytes));
    EXPECT_EQ(tree.GetByteOffset(4), TypeTreeNode::kNoByteOffset); // the count is a local
    EXPECT_EQ(tree.GetByteOffset(6), offsetof(Described, ref));
    // Node 10 is the second "twice", which still points at the one member.
    EXPECT_EQ(tree.GetByteOffset(10), offsetof(Described, twice));
    // An index past the last node is answered the same way as a node without an offset.
    EXPECT_EQ(tree.GetByteOffset(500), TypeTreeNode::kNoByteOffset);

    // With 0x20 the unindexed nodes get -1 and are not counted.
    const TypeTree omitted = BuildValueTree(value, kTransferOmitFlaggedIndices);
    indices.clear();
    for (const TypeTreeNode& n : omitted.Nodes())
        indices.push_back(n.m_Index);
    // Nodes 2 to 5 are bytes and everything below it, so ref takes index 2 where it had 6 before.
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, -1, -1, -1, -1, 2, 3, 4, 5, 6}));
}

struct EndsWithString
{
    static const char* GetTypeString() { return "EndsWithString"; }
    int32_t value = 0;
    std::string text;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

struct AlignsFirst
{
    static const char* GetTypeString() { return "AlignsFirst"; }
    bool flag = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Align(); // nothing transferred yet: no effect
        transfer.Transfer(flag, "flag");
        transfer.SetVersion(3);
    }
};

TEST(TypeTreeBuilding, FixedShapesOfStringsTypelessDataAndStreamingInfo)
{
    EndsWithString value;
    const TypeTree strings = BuildValueTree(value);
    // No Align call is made here. The string's own array carries 0x4000, and the nodes above it,
    // text and the root, show 0x8000 for that.
    const std::vector<NodeView> expected = {
        {0, "EndsWithString", "Base", -1, 0x8000, false},
        {1, "int", "value", 4, 0, false},
        {1, "string", "text", -1, 0x8000, false},
        {2, "Array", "Array", -1, 0x4001, true},
        {3, "int", "size", 4, 0x1, false},
        {3, "char", "data", 1, 0x1, false},
    };
    EXPECT_EQ(View(strings), expected) << DescribeTree(strings);

    AlignsFirst aligns;
    const TypeTree first = BuildValueTree(aligns);
    // Had the leading Align marked anything, a flag would show here. The version goes to the root
    // although it is set after the field was transferred, and the field itself stays at version 1.
    EXPECT_EQ(first.GetNode(0).m_MetaFlag, 0u);
    EXPECT_EQ(first.GetNode(0).m_ByteSize, 1);
    EXPECT_EQ(first.GetNode(0).m_Version, 3);
    EXPECT_EQ(first.GetNode(1).m_Version, 1);

    TypeTree tree;
    // The builder is driven by hand here, without an object. What is transferred between
    // BeginTransfer and EndTransfer becomes a child of the Holder root.
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.BeginTransfer("Base", "Holder", nullptr, 0);
    // Typeless data carries the array mark on its own node, with the count and the element
    // directly below. A string instead has a separate Array node in between.
    builder.TransferTypelessData("m_Data", 0);
    StreamingInfo info;
    builder.TransferStreamingInfo("m_StreamData", info);
    builder.EndTransfer();
    const std::vector<NodeView> shapes = {
        {0, "Holder", "Base", -1, 0x8000, false},
        {1, "TypelessData", "m_Data", -1, 0x4000, true},
        {2, "int", "size", 4, 0, false},
        {2, "UInt8", "data", 1, 0, false},
        {1, "StreamingInfo", "m_StreamData", -1, 0x8000, false},
        {2, "unsigned int", "offset", 4, 0, false},
        {2, "unsigned int", "size", 4, 0, false},
        {2, "string", "path", -1, 0x8000, false},
        {3, "Array", "Array", -1, 0x4001, true},
        {4, "int", "size", 4, 0x1, false},
        {4, "char", "data", 1, 0x1, false},
    };
    EXPECT_EQ(View(tree), shapes) << DescribeTree(tree);
}

struct ValueTypes
{
    static const char* GetTypeString() { return "ValueTypes"; }
    ColorRGBA color{0, 0, 0, 0};
    ColorRGBA32 bytes{0, 0, 0, 0};
    Matrix4x4f matrix{};
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color, "color");
        transfer.Transfer(bytes, "bytes");
        transfer.Transfer(matrix, "matrix");
    }
};

TEST(TypeTreeBuilding, ValueTypesDescribeThemselves)
{
    ValueTypes value;
    const TypeTree tree = BuildValueTree(value);
    const std::vector<NodeView> nodes = View(tree);
    // The root, a colour with four channels, a packed colour with one word, and a matrix with
    // sixteen elements make 25 nodes. The fixed indices below follow from this: the packed colour
    // is at 1 + 5 = 6, the matrix at 8, and row 1 of the matrix starts at 9 + 4 = 13.
    ASSERT_EQ(nodes.size(), 1u + 5 + 2 + 17);
    EXPECT_EQ(nodes[1], (NodeView{1, "ColorRGBA", "color", 16, 0x200000, false}));
    EXPECT_EQ(nodes[2], (NodeView{2, "float", "r", 4, 0x200001, false}));
    // Both colour types share the name "ColorRGBA". The packed one is told apart by its size of 4,
    // its version 2 and its single child.
    EXPECT_EQ(nodes[6], (NodeView{1, "ColorRGBA", "bytes", 4, 0, false}));
    EXPECT_EQ(tree.GetNode(6).m_Version, 2);
    EXPECT_EQ(nodes[7], (NodeView{2, "unsigned int", "rgba", 4, 0x1, false}));
    EXPECT_EQ(nodes[8], (NodeView{1, "Matrix4x4f", "matrix", 64, 0, false}));
    EXPECT_EQ(nodes[9].name, "e00");
    EXPECT_EQ(nodes[10].name, "e01");
    EXPECT_EQ(nodes[13].name, "e10");
    EXPECT_EQ(nodes[24].name, "e33");
    // Row by row over a column-major matrix: e01 is element (0, 1) at index 4.
    EXPECT_EQ(tree.GetByteOffset(10), offsetof(ValueTypes, matrix) + 4 * sizeof(float));
}

TEST(TypeTreeComparison, ComparesSizeVersionNamesAndAlignmentOnly)
{
    // Builds the same three-node tree each time and applies one change to it, so a difference
    // found below can come only from that change.
    auto make = [](auto change)
    {
        TreeBuilder b;
        b.Node(0, "Thing", "Base", 8).Node(1, "int", "a", 4, 0x40).Node(1, "float", "b", 4);
        b.tree.GetNode(1).m_Index = 1;
        change(b.tree);
        return b.tree;
    };
    const TypeTree reference = make([](TypeTree&) {});
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, which lets the table hold
        // them.
        void (*change)(TypeTree&);
        bool same;
    };
    const Case cases[] = {
        {"identical", [](TypeTree&) {}, true},
        {"array mark", [](TypeTree& t) { t.GetNode(1).m_IsArray = 1; }, true},
        {"index", [](TypeTree& t) { t.GetNode(1).m_Index = 7; }, true},
        {"other flags", [](TypeTree& t) { t.GetNode(1).m_MetaFlag = 0x8001; }, true},
        {"size", [](TypeTree& t) { t.GetNode(2).m_ByteSize = 8; }, false},
        {"version", [](TypeTree& t) { t.GetNode(0).m_Version = 2; }, false},
        {"align after", [](TypeTree& t) { t.GetNode(2).m_MetaFlag |= 0x4000; }, false},
        {"field name", [](TypeTree& t) { t.SetFieldName(2, "c"); }, false},
        {"type name", [](TypeTree& t) { t.SetTypeName(2, "double"); }, false},
        {"extra child", [](TypeTree& t) { t.SetTypeName(t.AddChild(0), "int"); }, false},
        {"deeper child", [](TypeTree& t) { t.SetTypeName(t.AddChild(2), "int"); }, false},
    };
    for (const Case& c : cases)
    {
        TypeTree changed = make(c.change);
        // Asked in both directions, since a comparison that walks only one tree's nodes would miss
        // an extra child in the other.
        EXPECT_EQ(IsSameTypeTree(reference, changed), c.same) << c.what;
        EXPECT_EQ(IsSameTypeTree(changed, reference), c.same) << c.what;
    }
    // Names compare as text when one side lies outside the common block.
    TypeTree local = make([](TypeTree&) {});
    // InternString would return the common reference for "int", so the text is appended by hand
    // and the node pointed at it. The reference then lacks bit 31 while the name reads the same.
    local.GetNode(1).m_TypeStrOffset = static_cast<uint32_t>(local.StringBuffer().size());
    for (char ch : std::string("int"))
        local.StringBuffer().push_back(ch);
    local.StringBuffer().push_back('\0');
    EXPECT_TRUE(IsSameTypeTree(reference, local));
}

TEST_F(TypeTrees, GenerateTypeTreeDescribesARegisteredObject)
{
    TestSerialized* object = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    TypeTree tree;
    // Leaves a name in the buffer that generation has to clear; the buffer sizes compared at the
    // end would otherwise differ.
    tree.InternString("stale");
    GenerateTypeTree(*object, tree, 0);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "TestSerialized");
    EXPECT_EQ(tree.Root()->m_ByteSize, -1);
    EXPECT_EQ(tree.Root()->m_MetaFlag & kMetaChildAligns, kMetaChildAligns);
    EXPECT_EQ(tree.GetByteOffset(0), 0u);

    TypeTreeIterator name;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), "m_Name") == 0)
            name = child;
    ASSERT_FALSE(name.IsNull());
    // The expected offset is measured on the live object, as the distance from its start to the
    // member.
    EXPECT_EQ(name.GetByteOffset(), static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(&object->m_Name) -
                                                          reinterpret_cast<const uint8_t*>(object)));
    // The byte after m_Byte aligns (0x4000 on m_Byte).
    TypeTreeIterator byte = tree.Root().Children().Next().Next();
    EXPECT_STREQ(byte.Name(), "m_Byte");
    EXPECT_EQ(byte->m_MetaFlag, kMetaAlignAfter);

    TypeTree again;
    // The comparison flag must not alter anything that IsSameTypeTree looks at.
    GenerateTypeTree(*object, again, kTransferTypeTreeForComparison);
    EXPECT_TRUE(IsSameTypeTree(tree, again));
    EXPECT_EQ(tree.StringBuffer().size(), again.StringBuffer().size()); // the stale name is gone
}

size_t FakeScriptInstanceSize(void*)
{
    return 64;
}

size_t ScriptInstanceOfTestBehaviour(void*)
{
    return 32;
}

TEST_F(TypeTrees, ABehavioursScriptFieldsAreOffsetsIntoItsManagedInstance)
{
    TestScriptBehaviour* behaviour = static_cast<TestScriptBehaviour*>(Object::Produce(TestScriptBehaviour::kClassID));
    ASSERT_NE(behaviour, nullptr);
    // This buffer plays the managed instance. Its 32 bytes match what
    // ScriptInstanceOfTestBehaviour reports.
    uint8_t managed[32] = {};
    behaviour->m_Instance = managed;
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree);
    // Without the script runtime's size query the instance is unknown.
    EXPECT_STREQ(TypeTreeIterator(&tree, 2).Name(), "m_Speed");
    EXPECT_EQ(tree.GetByteOffset(2), TypeTreeNode::kNoByteOffset);

    behaviour->SetManagedWrapper(reinterpret_cast<ScriptingObjectPtr>(managed));
    // The size gives the builder the range of addresses that counts as the script instance; the
    // wrapper set above gives its start.
    SetScriptInstanceSizeFunction(&ScriptInstanceOfTestBehaviour);
    GenerateTypeTree(*behaviour, tree);
    // The size function is global and the wrapper points into this stack frame, so both are reset
    // before the test ends.
    SetScriptInstanceSizeFunction(nullptr);
    behaviour->SetManagedWrapper(nullptr);
    // m_Speed lies 8 bytes into the managed buffer, and bit 31 says that the offset counts from
    // there. m_Enabled is a member of the native object, so its offset has no such bit.
    EXPECT_EQ(tree.GetByteOffset(2), 0x80000000u | 8);
    EXPECT_EQ(tree.GetByteOffset(1), static_cast<uint32_t>(reinterpret_cast<uint8_t*>(&behaviour->m_Enabled) -
                                                           reinterpret_cast<uint8_t*>(behaviour)));
}

TEST(TypeTreeBuilding, ScriptInstanceFieldsRecordOffsetsWithBit31)
{
    uint8_t object[32];
    uint8_t script[64];
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, object, sizeof(object));
    builder.SetScriptingObject(script, FakeScriptInstanceSize(script));
    int32_t onStack = 0;
    builder.BeginTransfer("Base", "MonoBehaviour", object, 0);
    // One field for each outcome: 8 lies within the 32 bytes of the object, 20 within the 64 bytes
    // of the script instance, and the local variable within neither, so it gets no offset.
    builder.Transfer(*reinterpret_cast<int32_t*>(object + 8), "native");
    builder.Transfer(*reinterpret_cast<int32_t*>(script + 20), "managed");
    builder.Transfer(onStack, "local");
    builder.EndTransfer();
    EXPECT_EQ(tree.GetByteOffset(1), 8u);
    EXPECT_EQ(tree.GetByteOffset(2), 0x80000000u | 20);
    EXPECT_EQ(tree.GetByteOffset(3), TypeTreeNode::kNoByteOffset);
}
} // namespace
