/*
 * Builds serialized files in memory, reads single objects from them and checks the values, the
 * choice between plain and converting reads, the transfer flags and the log text. A test pairs a
 * type tree with matching data, opens the file, makes an empty object and passes it to ReadObject.
 * CurrentTree, CurrentData and StoredThing::Transfer describe the same layout three times, so a
 * field added, removed or moved in one must change in the other two, and in ExpectCurrentValues.
 * Each Open puts a new reader in front, and reader() refers to that one.
 */
#include "Runtime/Files/Tests/SerializedFileTestSupport.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"

#include <string>
#include <vector>

using tools::SerializedFileBuilder;
using tools::TypeNode;

namespace
{
// A class with a value, a string, a list and a reference; its reset gives
// m_Scale 2 so that fields missing from stored data can be told apart.
class StoredThing : public Object
{
    KAVEL_DECLARE_OBJECT_CLASS(StoredThing, Object, 240)
    KAVEL_DECLARE_SERIALIZE(StoredThing)

public:
    StoredThing(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    // Three values tell where m_Scale came from: 0 is the initializer before any reset, 2 the
    // reset, and 0.5 what CurrentData stores.
    void ResetToDefaults() override { m_Scale = 2.0f; }

    int32_t m_Value = 0;
    std::string m_Name;
    std::vector<int32_t> m_List;
    PPtr<Object> m_Other;
    float m_Scale = 0.0f;
    // The flags of the last read.
    uint32_t m_ReadFlags = 0;
};

// The order of the TRANSFER lines is the order in which a plain read takes bytes, as nothing in
// the data names a field. With CurrentData, m_Value is at offset 0, m_Name at 4, m_List at 16,
// m_Other at 32 and m_Scale at 44, which makes 48 bytes.
template <class T> void StoredThing::Transfer(T& transfer)
{
    // The statement is dropped at compile time for transfers that do not read, so those need no
    // GetFlags, and they leave m_ReadFlags as it was.
    if constexpr (T::IsReading())
        m_ReadFlags = transfer.GetFlags();
    TRANSFER(m_Value);
    TRANSFER(m_Name);
    TRANSFER(m_List);
    TRANSFER(m_Other);
    TRANSFER(m_Scale);
}

KAVEL_IMPLEMENT_CLASS(StoredThing)
KAVEL_IMPLEMENT_SERIALIZE(StoredThing)

// References resolve to 1000 x file id + path id.
class ReferencePersistentManager : public FakePersistentManager
{
public:
    InstanceID SerializedReferenceToInstanceID(const SerializedReference& r) override
    {
        // Both halves of the reference stay visible in the sum: file id 1 and path id 5 give 1005,
        // while swapped halves would give 5001.
        return static_cast<InstanceID>(r.fileID * 1000 + r.pathID);
    }
};

// The tree the running code builds for StoredThing, written out by hand.
TypeNode CurrentTree()
{
    // The tree is returned by value, so a test can alter its copy. Raising children[0].version,
    // the version of m_Value, makes the trees differ while the same bytes remain readable.
    TypeNode root = tools::Leaf("StoredThing", "Base", -1);
    root.Add(tools::Leaf("int", "m_Value", 4));
    root.Add(tools::StringField("m_Name"));
    root.Add(tools::VectorField("m_List", tools::Leaf("int", "data", 4)));
    root.Add(tools::PPtrField("m_Other", "Object"));
    root.Add(tools::Leaf("float", "m_Scale", 4));
    tools::FinishTree(root);
    return root;
}

Bytes CurrentData(bool bigEndian, int32_t value = 7, const char* name = "abcde")
{
    tools::ByteWriter w(bigEndian);
    // The string takes 4 bytes of length, 5 characters and 3 bytes of padding, so the default name
    // also checks alignment: without the padding step the list count would be read from the wrong
    // place. The list takes 4 + 12 bytes and the reference 12.
    w.I32(value).String(name).I32(3).I32(10).I32(-20).I32(30).PPtr(1, 5).F32(0.5f);
    return w.Take();
}

class SerializedObjectReadTest : public SerializedFileTest
{
protected:
    SerializedObjectReadTest()
    {
        // The callbacks are in place before RegisterAllClasses runs, and the classes before Fresh
        // asks Produce for a StoredThing by its class id.
        RegisterTestClassCallbacks();
        RegisterClassCallbacks(StoredThing::kClassID, &StoredThing::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
    }
    ~SerializedObjectReadTest() override
    {
        // The fixture owns these objects through m_Objects and deletes them before their classes
        // are cleaned up. The readers live longer: the base destructor releases them after this
        // body.
        for (Object* o : m_Objects)
            Object::DeleteUnregisteredObject(o);
        Object::CleanupAllClasses();
    }

    StoredThing& Fresh()
    {
        // Made as the loading thread makes them: outside the id map.
        const InstanceID id = 2 * static_cast<InstanceID>(m_Objects.size() + 1);
        // The size before the push gives the id: 2 for the first object, 4 for the second.
        m_Objects.push_back(Object::Produce(StoredThing::kClassID, id, kMemBaseObject, kCreateObjectFromNonMainThread));
        // The vector holds pointers, so this reference stays good when later calls make the vector
        // grow.
        return static_cast<StoredThing&>(*m_Objects.back());
    }

    // Reads local id 1 into a fresh object; whether the converting reader ran.
    bool Read(StoredThing& object, int64_t localID = 1)
    {
        // Both outputs start at values the read has to replace: true, and a pointer of 1 that is
        // neither null nor a tree. A false result or a null tree therefore proves that ReadObject
        // wrote it.
        bool converted = true;
        const TypeTree* stored = reinterpret_cast<const TypeTree*>(1);
        reader().ReadObject(localID, 1, true, &stored, &converted, object);
        m_StoredTree = stored;
        return converted;
    }

    static SerializedFileBuilder File(uint32_t version, bool bigEndian, bool trees, TypeNode tree, Bytes data)
    {
        SerializedFileBuilder b;
        b.version = version;
        b.bigEndian = bigEndian;
        b.typeTrees = trees;
        // The result of AddType ties the object to its type, so the type is added first, inside
        // the call. Tree and data arrive by value and are moved on, which lets a caller reuse its
        // own tree in a loop.
        b.AddObject(1, b.AddType(StoredThing::kClassID, std::move(tree)), std::move(data));
        return b;
    }

    // Reading m_Other turns the stored reference into an instance id through this manager.
    ReferencePersistentManager m_PersistentManager;
    std::vector<Object*> m_Objects;
    // Not owned here: it is the tree in the reader's type record, or null for a file without
    // trees.
    const TypeTree* m_StoredTree = nullptr;
};

void ExpectCurrentValues(const StoredThing& o, int32_t value = 7, const char* name = "abcde")
{
    EXPECT_EQ(o.m_Value, value);
    EXPECT_EQ(o.m_Name, name);
    EXPECT_EQ(o.m_List, (std::vector<int32_t>{10, -20, 30}));
    EXPECT_EQ(o.m_Other.GetInstanceID(), 1005);
    EXPECT_EQ(o.m_Scale, 0.5f);
}
} // namespace

// The generated tree of the class is the hand-written one: files that store
// it read with the plain readers after the first comparison.
TEST_F(SerializedObjectReadTest, EqualTreesReadPlainInEitherByteOrder)
{
    for (bool bigEndian : {false, true})
    {
        ASSERT_EQ(Open(File(16, bigEndian, true, CurrentTree(), CurrentData(bigEndian))), 0);
        StoredThing& first = Fresh();
        EXPECT_FALSE(Read(first));
        ExpectCurrentValues(first);
        // Version 16 looks up type records by class id. State 0 means the trees were compared and
        // found equal, 1 that they differ, and -1 that no comparison was made.
        EXPECT_EQ(reader().GetTypeRecord(StoredThing::kClassID).comparisonState, 0);
        EXPECT_EQ(m_StoredTree, reader().GetTypeRecord(StoredThing::kClassID).tree);
        EXPECT_TRUE(first.IsPersistent());
        EXPECT_EQ(first.GetHideFlags(), 0);
    }
    // A plain read that ends short of or beyond the stored size is logged, so an empty log also
    // shows that the reads took exactly 48 bytes.
    EXPECT_TRUE(m_Log.lines().empty());
}

TEST_F(SerializedObjectReadTest, FilesWithoutTreesReadPlain)
{
    for (bool bigEndian : {false, true})
    {
        // With no tree in the file there is nothing to compare, so the data must already have the
        // layout of the running code.
        ASSERT_EQ(Open(File(17, bigEndian, false, CurrentTree(), CurrentData(bigEndian))), 0);
        StoredThing& o = Fresh();
        EXPECT_FALSE(Read(o));
        ExpectCurrentValues(o);
        EXPECT_EQ(m_StoredTree, nullptr);
        // Version 17 looks up records by table index, and the only type has index 0.
        EXPECT_EQ(reader().GetTypeRecord(0).comparisonState, -1);
    }
}

// A stored tree that differs (an extra field, a narrower value, no m_Scale)
// is read by name through the converting reader.
TEST_F(SerializedObjectReadTest, DifferentTreesReadConverting)
{
    TypeNode old = tools::Leaf("StoredThing", "Base", -1);
    old.Add(tools::Leaf("int", "m_Removed", 4));
    old.Add(tools::Leaf("SInt16", "m_Value", 2));
    old.Add(tools::StringField("m_Name"));
    old.Add(tools::VectorField("m_List", tools::Leaf("int", "data", 4)));
    old.Add(tools::PPtrField("m_Other", "Object"));
    tools::FinishTree(old);
    for (bool bigEndian : {false, true})
    {
        // The string ends at 12, a multiple of 4: no padding.
        tools::ByteWriter w(bigEndian);
        // The sizes are 4 + 2 + 6 + 16 + 12 = 40. The 99 belongs to m_Removed and must end up
        // nowhere; a read by position would put it in m_Value. The -3 checks that widening from 16
        // to 32 bits keeps the sign.
        w.I32(99).I16(-3).String("xy").I32(3).I32(10).I32(-20).I32(30).PPtr(1, 5);
        ASSERT_EQ(w.Size(), 40u);
        ASSERT_EQ(Open(File(16, bigEndian, true, old, w.Take())), 0);
        StoredThing& o = Fresh();
        EXPECT_TRUE(Read(o));
        EXPECT_EQ(o.m_Value, -3);
        EXPECT_EQ(o.m_Name, "xy");
        EXPECT_EQ(o.m_List, (std::vector<int32_t>{10, -20, 30}));
        EXPECT_EQ(o.m_Other.GetInstanceID(), 1005);
        EXPECT_EQ(o.m_Scale, 2.0f); // from the reset
        EXPECT_EQ(reader().GetTypeRecord(StoredThing::kClassID).comparisonState, 1);
    }
    EXPECT_TRUE(m_Log.lines().empty());
}

// Version 17 keys types by table index: its types are compared by the class
// of their objects, so equal trees read plain there too, whatever index the
// type has; script behaviour types are never compared.
TEST_F(SerializedObjectReadTest, Version17TypesAreComparedByClass)
{
    TypeNode different = CurrentTree();
    different.children[0].version = 2;
    const struct
    {
        const char* what;
        TypeNode tree;
        int leadingTypes; // types listed before the object's, so its index is not 0
        bool converted;
        int32_t state;
    } cases[] = {
        {"equal tree", CurrentTree(), 0, false, 0},
        {"equal tree at index 2", CurrentTree(), 2, false, 0},
        {"different tree", different, 0, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SerializedFileBuilder b;
        b.version = 17;
        // These types have no objects and only push the type of StoredThing to a later index. With
        // leadingTypes 2 they take indices 0 and 1, and the record checked below is number 2.
        for (int i = 0; i < c.leadingTypes; ++i)
        {
            TypeNode other = tools::Leaf("Other", "Base", 4);
            tools::FinishTree(other);
            b.AddType(1000 + i, other);
        }
        b.AddObject(1, b.AddType(StoredThing::kClassID, c.tree), CurrentData(false));
        ASSERT_EQ(Open(b), 0);
        StoredThing& o = Fresh();
        EXPECT_EQ(Read(o), c.converted);
        ExpectCurrentValues(o);
        EXPECT_EQ(reader().GetTypeRecord(c.leadingTypes).comparisonState, c.state);
    }

    // A script behaviour's layout follows its script: read through its tree.
    SerializedFileBuilder b;
    b.version = 17;
    TypeNode behaviourTree = tools::Leaf("MonoBehaviour", "Base", -1);
    behaviourTree.Add(tools::Leaf("int", "m_Value", 4));
    tools::FinishTree(behaviourTree);
    b.AddObject(1, b.AddType(TestMonoBehaviour::kClassID, behaviourTree), Bytes(4, 0));
    ASSERT_EQ(Open(b), 0);
    Object* behaviour = Object::Produce(TestMonoBehaviour::kClassID, 2, kMemBaseObject, kCreateObjectFromNonMainThread);
    // The destructor deletes what is in this list, so an object made without Fresh has to be added
    // by hand.
    m_Objects.push_back(behaviour);
    bool converted = false;
    reader().ReadObject(1, 1, true, nullptr, &converted, *behaviour);
    EXPECT_TRUE(converted);
    // The read converted although the state is still -1: the converting reader was chosen without
    // a comparison.
    EXPECT_EQ(reader().GetTypeRecord(0).comparisonState, -1);
}

TEST_F(SerializedObjectReadTest, SizeMismatches)
{
    const Bytes full = CurrentData(false);
    // The text stops at the first number, and each message starts again at "Read", so the two
    // pieces can be searched for separately.
    const std::string builtin = "Mismatched serialization in the builtin class 'StoredThing'. (Read ";
    const struct
    {
        const char* what;
        bool trees;
        bool sameTree;
        int extraBytes; // stored beyond (positive) or short of (negative) what the code reads
        const char* message;
        bool corrupted;
    } cases[] = {
        {"plain, all read", false, true, 0, nullptr, false},
        {"plain, bytes left over", false, true, 4, "Read 48 bytes but expected 52 bytes)", false},
        {"plain, read past the object", false, true, -4, "Read 48 bytes but expected 44 bytes)", true},
        {"converting, bytes left over", true, false, 4, nullptr, false},
        {"converting, read past the object", true, false, -4, "Read 48 bytes but expected 44 bytes)", true},
    };
    for (const auto& c : cases)
    {
        // Otherwise a text logged for an earlier row could satisfy a later one.
        m_Log.clear();
        Bytes data = full;
        // A positive count appends zero bytes, 48 + 4 = 52. A negative one cuts the end off, 48 -
        // 4 = 44, which removes exactly m_Scale.
        data.resize(data.size() + c.extraBytes);
        TypeNode tree = CurrentTree();
        if (!c.sameTree)
            tree.children[0].version = 2;
        // Small blocks, so that the object spans several as larger objects
        // do, and another object after it.
        SerializedFileBuilder b = File(16, false, c.trees, tree, data);
        // In the rows with a short object, the four bytes read too many still lie inside the file
        // because of this one.
        b.AddObject(2, 0, Bytes(16, 0));
        ASSERT_EQ(Open(b.Build(), 0, 0, SIZE_MAX, 16), 0) << c.what;
        StoredThing& o = Fresh();
        Read(o);
        // This also covers the silent rows: without an expected message the text must be absent.
        EXPECT_EQ(m_Log.Contains(builtin), c.message != nullptr) << c.what;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(m_Log.Contains(c.message)) << c.what;
        }
        // The object keeps what was read.
        EXPECT_EQ(o.m_Value, 7) << c.what;
        EXPECT_EQ(m_Log.Contains("is corrupted! Remove it and launch kavel again!"), c.corrupted) << c.what;
    }
}

TEST_F(SerializedObjectReadTest, BuiltinResourceObjectsAreHidden)
{
    // The option is an argument of the opening, not part of the file. The same file opened without
    // it leaves the hide flags at 0, as EqualTreesReadPlainInEitherByteOrder checks.
    ASSERT_EQ(Open(File(16, false, true, CurrentTree(), CurrentData(false)).Build(), kTransferBuiltinResourceFile), 0);
    StoredThing& o = Fresh();
    Read(o);
    EXPECT_EQ(o.GetHideFlags(), 0x3F);
    ExpectCurrentValues(o);
}

TEST_F(SerializedObjectReadTest, UnknownLocalIdReadsNothing)
{
    ASSERT_EQ(Open(File(16, false, true, CurrentTree(), CurrentData(false))), 0);
    StoredThing& o = Fresh();
    // Starts true, so the false below shows that ReadObject writes this output even when it finds
    // no object.
    bool converted = true;
    reader().ReadObject(2, 1, true, nullptr, &converted, o);
    EXPECT_FALSE(converted);
    EXPECT_EQ(o.m_Value, 0);
    // A read that finds its object makes it persistent; this one leaves the object as Produce made
    // it.
    EXPECT_FALSE(o.IsPersistent());
}

TEST_F(SerializedObjectReadTest, ScriptBehaviourMismatchText)
{
    // A behaviour whose script reads nothing of its 8 stored bytes.
    SerializedFileBuilder b;
    b.version = 16;
    b.typeTrees = false;
    b.AddObject(1, b.AddType(-1), Bytes(8, 0));
    ASSERT_EQ(Open(b), 0);
    Object* behaviour = Object::Produce(TestMonoBehaviour::kClassID, 2, kMemBaseObject, kCreateObjectFromNonMainThread);
    m_Objects.push_back(behaviour);
    reader().ReadObject(1, 1, true, nullptr, nullptr, *behaviour);
    EXPECT_TRUE(m_Log.Contains("A script behaviour (script unknown or not yet loaded) has a different serialization "
                               "layout when loading. (Read 0 bytes but expected 8 bytes)\nDid you #ifdef "
                               "KAVEL_EDITOR a section of your serialized properties in any of your scripts?"));
}

TEST_F(SerializedObjectReadTest, StoredTreeWithoutNodes)
{
    // A root-only tree whose node count is patched to 0: its node becomes the strings.
    SerializedFileBuilder b = File(16, false, true, tools::Leaf("Object", "Base", -1), CurrentData(false));
    SerializedFileBuilder::Layout layout;
    Bytes file = b.Build(&layout);
    // A tree starts with two 32-bit counts, nodes first and string bytes second. With 0 nodes and
    // 24 string bytes, the 24 bytes of the single node are taken as strings, so everything after
    // them keeps its place.
    tools::Store32(file, layout.treeStarts[0], 0, false);
    tools::Store32(file, layout.treeStarts[0] + 4, 24, false);
    ASSERT_EQ(Open(file), 0);
    StoredThing& o = Fresh();
    // A tree without nodes counts as different, so the converting reader runs, finds no field by
    // name and leaves the stored 7 unread.
    EXPECT_TRUE(Read(o));
    EXPECT_EQ(o.m_Value, 0);
}

TEST_F(SerializedObjectReadTest, TransferFlagsOfEachRead)
{
    // Each row has 0x101. Big-endian data adds 0x200, loading mode 1 adds 0x800000, and the
    // options given to Open are carried over; a different tree changes nothing. So a big-endian
    // file in mode 1 gives 0x101 + 0x200 + 0x800000 = 0x800301.
    const struct
    {
        bool bigEndian;
        bool differentTree;
        uint32_t options;
        int32_t loadingMode;
        uint32_t flags;
    } cases[] = {
        {false, false, 0, 1, 0x800101},
        {true, false, 0, 1, 0x800301},
        {false, true, 0, 1, 0x800101},
        {true, true, 0, 1, 0x800301},
        {false, false, 0, 0, 0x101},
        {false, false, kTransferBuiltinResourceFile, 1, 0x1800101},
        {false, false, 0x40000000, 0, 0x40000101},
    };
    for (const auto& c : cases)
    {
        TypeNode tree = CurrentTree();
        if (c.differentTree)
            tree.children[0].version = 2;
        ASSERT_EQ(Open(File(16, c.bigEndian, true, tree, CurrentData(c.bigEndian)).Build(), c.options), 0);
        StoredThing& o = Fresh();
        bool converted = false;
        // Called directly because Read fixes the loading mode at 1.
        reader().ReadObject(1, c.loadingMode, true, nullptr, &converted, o);
        EXPECT_EQ(converted, c.differentTree);
        EXPECT_EQ(o.m_ReadFlags, c.flags) << std::hex << c.flags;
    }
}
