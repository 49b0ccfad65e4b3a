/*
 * Pins down the serialized form of game objects, components and transforms, byte by byte and as
 * type trees, and checks that reading restores them. The helpers feed raw bytes through the plain,
 * swapped or converting reader and report how much was consumed, while ByteBuilder assembles the
 * expected bytes by hand. The largest test repeats the steps of a load: write, produce, read,
 * remap references, check consistency, wake. The remaining ones cover references resolved on the
 * loading thread, a damaged count and old stored versions.
 */
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/IDCollectorFunctor.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace
{
using ObjectTransfers = GameObjectTest;

// Reads through the plain reader, or the swapped one under 0x200; the bytes consumed.
size_t Read(Object& object, Bytes bytes, uint32_t flags = 0)
{
    // The parameter is a copy, so padding it leaves the caller's bytes alone. The extra byte gives
    // data() something to point at when the input is empty, and it lies outside the range the
    // reader is given.
    bytes.resize(bytes.size() + 1); // a block for an empty object too
    uint8_t* block = bytes.data();
    // The whole input is one block, passed as an array of a single pointer. The length excludes
    // the padding byte, while the block size includes it.
    MemoryCacherReadBlocks blocks(&block, bytes.size() - 1, bytes.size());
    // The swapped reader is a type of its own with its own transfer method, so the flag has to
    // pick the code path as well as being passed on.
    if ((flags & kTransferSwapEndianness) != 0)
    {
        BinaryStreamReaderSwapped reader(flags);
        reader.GetCursor().Begin(blocks, 0, bytes.size() - 1);
        object.TransferReadSwapped(reader);
        return reader.GetCursor().End();
    }
    BinaryStreamReader reader(flags);
    reader.GetCursor().Begin(blocks, 0, bytes.size() - 1);
    object.TransferRead(reader);
    return reader.GetCursor().End();
}

// Reads bytes laid out as the stored tree describes, not as the class writes them today. The tree
// and the bytes must agree, since the converting reader finds its fields through the tree.
size_t ReadConverting(Object& object, const TypeTree& stored, Bytes bytes)
{
    bytes.resize(bytes.size() + 1);
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks blocks(&block, bytes.size() - 1, bytes.size());
    ConvertingBinaryReader reader;
    reader.SetupRead(stored.Root(), 0, bytes.size() - 1, 0, kMemBaseObject).Begin(blocks, 0, bytes.size() - 1);
    object.TransferReadConverting(reader);
    return reader.GetCursor().End();
}

TypeTree TreeOf(Object& object, uint32_t flags = 0)
{
    TypeTree tree;
    // The builder visits the same fields that a write with these flags would, so a tree built for
    // cloning lacks the fields that cloning skips.
    TypeTreeBuilder builder(flags, tree, &object, 0);
    object.TransferBuildTypeTree(builder);
    return tree;
}

// depth, type, name, byte size, meta flags: one string per node.
std::vector<std::string> Shape(const TypeTree& tree)
{
    // Rows follow node order, a parent ahead of its children. A byte size of -1 marks a node
    // without a fixed size, such as a string or a vector, and every node that contains one.
    std::vector<std::string> rows;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        rows.push_back(FormatString("%d %s %s %d %x", n.m_Depth, it.Type(), it.Name(), n.m_ByteSize, n.m_MetaFlag));
    }
    return rows;
}

struct ByteBuilder
{
    // The type of the argument decides the width, so callers name it where it matters:
    // Put<uint16_t>(3) adds two bytes and Put('C') one. Bytes go in native order and without
    // padding; alignment has to be added by hand.
    template <class T> ByteBuilder& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    // A reference takes 12 bytes: the instance id in the 4-byte file id field, followed by an
    // 8-byte path id of zero. Id 0 stands for no object.
    ByteBuilder& Reference(InstanceID id) { return Put<int32_t>(id).Put<int64_t>(0); }
    ByteBuilder& Floats(std::initializer_list<float> values)
    {
        for (float f : values)
            Put(f);
        return *this;
    }
    Bytes bytes;
};

TEST_F(ObjectTransfers, GameObjectFormAndTree)
{
    GameObject* cube = MakeGameObject("Cube", {PlainComponent::kClassID});
    cube->SetLayer(5);
    cube->SetTag(3);
    const InstanceID transformID = cube->GetComponentPtrAtIndex(0)->GetInstanceID();
    const InstanceID plainID = cube->GetComponentPtrAtIndex(1)->GetInstanceID();

    ByteBuilder full;
    // The component list is a count followed by pairs of class id and reference: 4 + 2 * (4 + 12)
    // = 36 bytes. The form used for cloning is therefore the same data from offset 36 on.
    full.Put<int32_t>(2).Put<int32_t>(Transform::kClassID).Reference(transformID);
    full.Put<int32_t>(PlainComponent::kClassID).Reference(plainID);
    // Layer, then name length and characters. Four characters end on a 4-byte boundary, so no
    // padding follows them; the tag and the active flag close the form at 51 bytes in total.
    full.Put<uint32_t>(5).Put<int32_t>(4).Put('C').Put('u').Put('b').Put('e');
    full.Put<uint16_t>(3).Put<uint8_t>(1);
    EXPECT_EQ(WriteObject(*cube), full.bytes);
    // Cloning leaves the component list out.
    EXPECT_EQ(WriteObject(*cube, kTransferSkipGameObjectReference), Bytes(full.bytes.begin() + 36, full.bytes.end()));

    const TypeTree tree = TreeOf(*cube);
    // The version is stored on the root node, and the test of old assets below depends on it: data
    // with a smaller number is treated differently.
    EXPECT_EQ(tree.GetNode(0).m_Version, 4);
    const std::vector<std::string> shape = {
        "0 GameObject Base -1 8000",
        "1 vector m_Component -1 10041",
        "2 Array Array -1 10041",
        "3 int size 4 10041",
        "3 pair data 16 10041",
        "4 int first 4 10041",
        "4 PPtr<Component> second 12 10041",
        "5 int m_FileID 4 10041",
        "5 SInt64 m_PathID 8 10041",
        "1 unsigned int m_Layer 4 0",
        "1 string m_Name -1 8000",
        "2 Array Array -1 4001",
        "3 int size 4 1",
        "3 char data 1 1",
        "1 UInt16 m_Tag 2 0",
        "1 bool m_IsActive 1 0",
    };
    EXPECT_EQ(Shape(tree), shape);
    // Rows 1 to 8 describe m_Component, so the cloned shape is the root row followed by everything
    // from m_Layer on.
    std::vector<std::string> cloned = {shape[0]};
    cloned.insert(cloned.end(), shape.begin() + 9, shape.end());
    EXPECT_EQ(Shape(TreeOf(*cube, kTransferSkipGameObjectReference)), cloned);

    // A component's only field is its game object.
    const std::vector<std::string> component = {"0 Component Base 12 0", "1 PPtr<GameObject> m_GameObject 12 10041",
                                                 "2 int m_FileID 4 10041", "2 SInt64 m_PathID 8 10041"};
    EXPECT_EQ(Shape(TreeOf(cube->GetComponentAtIndex(1))), component);
    EXPECT_EQ(WriteObject(cube->GetComponentAtIndex(1)), ByteBuilder().Reference(cube->GetInstanceID()).bytes);
    // The game object reference is all a plain component writes, so skipping it leaves no bytes at
    // all.
    EXPECT_TRUE(WriteObject(cube->GetComponentAtIndex(1), kTransferSkipGameObjectReference).empty());

    // Both directions are strong references: a component reaches its game
    // object and, through it, the other components.
    std::set<InstanceID> reached;
    // The references form a cycle, so this also shows that the walk ends. The component it started
    // from is in the result, being listed by its own game object.
    CollectReferencedObjects(cube->GetComponentAtIndex(1), reached);
    EXPECT_EQ(reached, (std::set<InstanceID>{cube->GetInstanceID(), transformID, plainID}));
}

TEST_F(ObjectTransfers, TransformFormAndTree)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeChild("Child", parent);
    Transform& p = TransformOf(parent);
    Transform& c = TransformOf(child);
    // Written values come from the hierarchy, not from a stale serialized copy.
    c.SetLocalPosition(Vector3f(1, 2, 3));
    c.SetLocalScale(Vector3f(4, 5, 6));

    ByteBuilder childBytes;
    childBytes.Reference(child->GetInstanceID());
    // Rotation x, y, z, w comes first, then position, then scale. An unrotated transform therefore
    // starts with 0, 0, 0, 1.
    childBytes.Floats({0, 0, 0, 1, 1, 2, 3, 4, 5, 6});
    // No children, then the father. The whole form takes 12 + 40 + 4 + 12 = 68 bytes, the number
    // the swapped read further down has to consume.
    childBytes.Put<int32_t>(0).Reference(p.GetInstanceID());
    EXPECT_EQ(WriteObject(c), childBytes.bytes);

    ByteBuilder parentBytes;
    // The reference fills bytes 0 to 11 and the ten floats fill bytes 12 to 51, which is the slice
    // compared for cloning.
    parentBytes.Reference(parent->GetInstanceID());
    parentBytes.Floats({0, 0, 0, 1, 0, 0, 0, 1, 1, 1});
    // One child, and a null father because Parent is a root.
    parentBytes.Put<int32_t>(1).Reference(c.GetInstanceID()).Reference(0);
    EXPECT_EQ(WriteObject(p), parentBytes.bytes);
    // Cloning keeps the ten floats only.
    EXPECT_EQ(WriteObject(p, kTransferSkipGameObjectReference),
              Bytes(parentBytes.bytes.begin() + 12, parentBytes.bytes.begin() + 52));

    const std::vector<std::string> shape = {
        "0 Transform Base -1 0",
        "1 PPtr<GameObject> m_GameObject 12 10041",
        "2 int m_FileID 4 10041",
        "2 SInt64 m_PathID 8 10041",
        "1 Quaternionf m_LocalRotation 16 800",
        "2 float x 4 800",
        "2 float y 4 800",
        "2 float z 4 800",
        "2 float w 4 800",
        "1 Vector3f m_LocalPosition 12 800",
        "2 float x 4 800",
        "2 float y 4 800",
        "2 float z 4 800",
        "1 Vector3f m_LocalScale 12 800",
        "2 float x 4 800",
        "2 float y 4 800",
        "2 float z 4 800",
        "1 vector m_Children -1 10041",
        "2 Array Array -1 10041",
        "3 int size 4 10041",
        "3 PPtr<Transform> data 12 10041",
        "4 int m_FileID 4 10041",
        "4 SInt64 m_PathID 8 10041",
        "1 PPtr<Transform> m_Father 12 10001",
        "2 int m_FileID 4 10001",
        "2 SInt64 m_PathID 8 10001",
    };
    EXPECT_EQ(Shape(TreeOf(p)), shape);
    std::vector<std::string> cloned = Shape(TreeOf(p, kTransferSkipGameObjectReference));
    // The root plus 5 rows for the rotation and 4 each for position and scale: 1 + 5 + 4 + 4 = 14.
    ASSERT_EQ(cloned.size(), 14u);
    // With the child list gone every remaining field has a fixed size, so the root reports 10 * 4
    // = 40 bytes where the full form has -1.
    EXPECT_EQ(cloned[0], "0 Transform Base 40 0");
    EXPECT_EQ(std::vector<std::string>(cloned.begin() + 1, cloned.end()),
              std::vector<std::string>(shape.begin() + 4, shape.begin() + 17));

    // Big-endian data reads back to the same transform.
    Transform* copy = Produce<Transform>();
    // Swapping changes the order of bytes within a value but not the layout, so the consumed size
    // equals that of the native form.
    EXPECT_EQ(Read(*copy, WriteObject(c, kTransferSwapEndianness), kTransferSwapEndianness), childBytes.bytes.size());
    // Checked through the serialized copies, because a transform that has been read but not woken
    // has no hierarchy to ask, as the last check here shows.
    EXPECT_EQ(copy->GetSerializedLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetSerializedLocalScale(), Vector3f(4, 5, 6));
    EXPECT_EQ(copy->GetParent(), &p);
    EXPECT_EQ(copy->GetGameObjectPtr(), child);
    EXPECT_EQ(copy->GetHierarchy(), nullptr);
}

// Maps the ids of the written objects to their copies.
class CopyIDs : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        // Every visited reference leaves its meta flags here, so the test can check afterwards
        // what kinds of reference the remap went through.
        flags.push_back(metaFlags);
        auto it = map.find(id);
        // Ids without an entry pass through unchanged. That covers the null father of the root as
        // well as targets outside the copied set.
        return it != map.end() ? it->second : id;
    }
    std::map<InstanceID, InstanceID> map;
    std::vector<uint32_t> flags;
};

TEST_F(ObjectTransfers, WrittenObjectsReadBackIntoAWorkingHierarchy)
{
    GameObject* root = MakeGameObject("Root", {PlainComponent::kClassID});
    GameObject* a = MakeChild("A", root);
    GameObject* b = MakeChild("B", root);
    GameObject* a1 = MakeChild("A1", a, {PlainComponent::kClassID});
    root->SetLayer(7);
    // One inactive object, so that a copy which merely keeps the default active state does not
    // pass.
    b->SetActive(false);
    TransformOf(root).SetLocalPosition(Vector3f(10, 0, 0));
    TransformOf(root).SetLocalScale(Vector3f(2, 2, 2));
    TransformOf(a).SetLocalPosition(Vector3f(0, 1, 0));
    // A unit quaternion, since 0.36 + 0.64 = 1, so normalizing it would not change the values
    // compared later.
    TransformOf(a1).SetLocalRotation(Quaternionf(0, 0, 0.6f, 0.8f));
    TransformOf(a1).SetLocalPosition(Vector3f(0, 0, 3));

    // Every object written, and a copy of each made by its class.
    std::vector<Object*> originals;
    // Each game object is followed by its components. The vectors originals, written and copies
    // run in parallel, and the index ties an object to its bytes and its copy.
    for (GameObject* go : {root, a, b, a1})
    {
        originals.push_back(go);
        for (int32_t i = 0; i < go->GetComponentCount(); ++i)
            originals.push_back(go->GetComponentPtrAtIndex(i));
    }
    CopyIDs ids;
    std::vector<Object*> copies;
    std::vector<Bytes> written;
    for (Object* original : originals)
    {
        written.push_back(WriteObject(*original));
        // The copy gets an id of its own, and the pair of ids goes into the map. The map has to be
        // complete before the remap starts, because references point forwards as well as backwards
        // in the list.
        copies.push_back(Object::Produce(original->GetClassID(), 0, kMemBaseObject, kCreateObjectDefault));
        ids.map[original->GetInstanceID()] = copies.back()->GetInstanceID();
    }
    // Read, point the references at the copies, repair, wake: as a load does.
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(Read(*copies[i], written[i]), written[i].size());
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&ids);
    // Up to here the copies still refer to the originals, whose ids were in the bytes. Waking them
    // without this step would tie the copies into the source tree.
    for (Object* copy : copies)
        copy->TransferRemapPointers(remap);
    // 0x10001 is the flag that the transform tree above shows for m_Father; other references have
    // to carry the game object reference flags.
    for (uint32_t flags : ids.flags)
        EXPECT_TRUE(flags == kMetaGameObjectReference || flags == 0x10001) << std::hex << flags;
    // Capture starts ahead of the consistency check, so a repair message counts as a failure as
    // well as one logged on waking.
    LogCapture log;
    for (Object* copy : copies)
        copy->CheckConsistency();
    // A separate loop, so that no copy wakes until all of them have been checked and their links
    // are settled.
    for (Object* copy : copies)
        copy->AwakeAfterLoad(0);
    EXPECT_TRUE(log.lines().empty());

    auto copyOf = [&](Object* original)
    {
        for (size_t i = 0; i < originals.size(); ++i)
            if (originals[i] == original)
                return copies[i];
        // The cast is needed because a lambda with several returns must deduce one type, and a
        // bare nullptr differs from Object*.
        return static_cast<Object*>(nullptr);
    };
    for (GameObject* original : {root, a, b, a1})
    {
        GameObject* copy = static_cast<GameObject*>(copyOf(original));
        SCOPED_TRACE(original->GetName());
        EXPECT_STREQ(copy->GetName(), original->GetName());
        EXPECT_EQ(copy->GetLayer(), original->GetLayer());
        EXPECT_EQ(copy->IsSelfActive(), original->IsSelfActive());
        // Asserted before the loop, which uses the copy's count to index the original.
        ASSERT_EQ(copy->GetComponentCount(), original->GetComponentCount());
        for (int32_t i = 0; i < copy->GetComponentCount(); ++i)
        {
            EXPECT_EQ(copy->GetComponentPtrAtIndex(i), copyOf(original->GetComponentPtrAtIndex(i)));
            EXPECT_EQ(copy->GetComponentClassIDAtIndex(i), original->GetComponentClassIDAtIndex(i));
            EXPECT_EQ(copy->GetComponentAtIndex(i).GetGameObjectPtr(), copy);
        }
        Transform& copyTransform = TransformOf(copy);
        // World poses depend on the whole chain of parents. For A1, Root at (10, 0, 0) with scale
        // 2 and A at (0, 1, 0) turn the local (0, 0, 3) into (10, 2, 6), so a wrong link anywhere
        // shows up here.
        EXPECT_TRUE(Near(copyTransform.GetPosition(), TransformOf(original).GetPosition()));
        EXPECT_TRUE(SameRotation(copyTransform.GetRotation(), TransformOf(original).GetRotation()));
    }
    Transform& copiedRoot = TransformOf(static_cast<GameObject*>(copyOf(root)));
    EXPECT_EQ(ChildNames(copiedRoot), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(copiedRoot.GetParent(), nullptr);
    // One block for the copied tree, its root in slot 0, and a place among the scene's roots.
    ExpectConsistentHierarchy(copiedRoot);
    EXPECT_TRUE(copiedRoot.IsInSceneRootList());
    EXPECT_EQ(copiedRoot.GetScene(), m_Scene);
    EXPECT_FALSE(TransformOf(static_cast<GameObject*>(copyOf(a1))).IsInSceneRootList());
}

// Hands out the id 1000 + path id for file-local references and records the
// loading-thread lookups, which find the object of that id.
class LocalReferenceStore : public FakePersistentManager
{
public:
    InstanceID SerializedReferenceToInstanceID(const SerializedReference& reference) override
    {
        // Path id 7 becomes 1007, while path id 0 stays the null reference. The file id plays no
        // part.
        return reference.pathID == 0 ? 0 : 1000 + static_cast<InstanceID>(reference.pathID);
    }
    Object* FindOrCreateOnLoadingThread(InstanceID id) override
    {
        // Called for its record of the id; the null it returns is dropped in favour of the lookup
        // in objects.
        FakePersistentManager::FindOrCreateOnLoadingThread(id);
        return objects[id];
    }
    std::map<InstanceID, Object*> objects;
};

TEST_F(ObjectTransfers, LoadingThreadReadsResolveWithoutLoading)
{
    LocalReferenceStore store;
    GameObject* owner = MakeGameObject("Owner");
    Transform* target = &TransformOf(owner);
    // 1007 is not the transform's own instance id but the id the store derives from local id 7, so
    // the target can be found through the store's lookup and not by its real id.
    store.objects[1007] = target;

    struct Case
    {
        uint32_t flags;
        bool expectLookup;
    };
    // The same bytes are read with and without the loading-thread flag. With it the store is asked
    // once and its object used; without it there is no lookup, and the component pointer stays
    // null.
    for (const Case& c : {Case{kTransferFileLocalReferences | kTransferOnLoadingThread, true},
                          Case{kTransferFileLocalReferences, false}})
    {
        SCOPED_TRACE(c.flags);
        // Emptied for each case, so the count checked below belongs to one read.
        store.createOnLoadingThreadCalls.clear();
        // Local id 7 names the transform; elsewhere its id is stored as is.
        ByteBuilder bytes;
        bytes.Put<int32_t>(1).Put<int32_t>(Transform::kClassID).Put<int32_t>(0).Put<int64_t>(7);
        // The one-character name is followed by three zero bytes that bring the data back to a
        // 4-byte boundary. Without them the tag and the active flag would be read from the wrong
        // place.
        bytes.Put<uint32_t>(0).Put<int32_t>(1).Put('G').Put<uint8_t>(0).Put<uint16_t>(0);
        bytes.Put<uint16_t>(0).Put<uint8_t>(1);
        GameObject* read = Produce<GameObject>();
        Read(*read, bytes.bytes, c.flags);
        ASSERT_EQ(read->GetComponentCount(), 1);
        EXPECT_EQ(read->GetComponentPtrAtIndex(0), c.expectLookup ? target : nullptr);
        EXPECT_EQ(store.createOnLoadingThreadCalls.size(), c.expectLookup ? 1u : 0u);
        // The listed transform belongs to Owner, so the read object must not go on holding it when
        // objects are destroyed.
        read->GetComponentContainer().clear();
    }

    // A stored count that cannot fit is refused before anything is allocated.
    ByteBuilder huge;
    // Claims 0x7FFFFFFF components but supplies the 16 bytes of a single pair, so the count cannot
    // match the data that is left.
    huge.Put<int32_t>(0x7FFFFFFF).Put<int32_t>(4).Put<int32_t>(0).Put<int64_t>(0);
    LogCapture log;
    GameObject* damaged = Produce<GameObject>();
    Read(*damaged, huge.bytes);
    EXPECT_EQ(damaged->GetComponentCount(), 0);
    // Exactly one message: the damage is reported once and the list stays empty.
    EXPECT_EQ(log.Count("is corrupted!"), 1);
}

TEST_F(ObjectTransfers, OldAssetGameObjectsReadAsActive)
{
    struct Case
    {
        int16_t storedVersion;
        bool persistent;
        bool expectActive;
    };
    // The bytes always say inactive. Persistent objects stored as version 2 or 3 read as active
    // all the same; a non-persistent one, or one stored as version 4, keeps the stored value.
    for (const Case& c : {Case{3, true, true}, Case{2, true, true}, Case{3, false, false}, Case{4, true, false}})
    {
        // Folds both inputs into one number for the failure message: 31, 21, 30 and 41.
        SCOPED_TRACE(c.storedVersion * 10 + c.persistent);
        // An old form: no component list, an int layer and no tag.
        TypeTree stored;
        // The tree is written by hand with no object behind it. The locals passed to Transfer
        // supply the types of the fields, and their values do not reach the bytes.
        TypeTreeBuilder builder(0, stored, nullptr, 0);
        builder.BeginTransfer("Base", "GameObject", nullptr, 0);
        builder.SetVersion(c.storedVersion);
        // Signed on purpose, where the class now has an unsigned layer, so the read has to match
        // the field across a change of type.
        int32_t layer = 0;
        builder.Transfer(layer, "m_Layer");
        std::string name;
        builder.Transfer(name, "m_Name");
        bool active = false;
        builder.Transfer(active, "m_IsActive");
        builder.EndTransfer();
        ByteBuilder bytes;
        // Layer 9, name length 3 with its characters, one zero byte of padding up to offset 12,
        // then the inactive flag.
        bytes.Put<int32_t>(9).Put<int32_t>(3).Put('O').Put('l').Put('d').Put<uint8_t>(0).Put<uint8_t>(0);

        GameObject* read = Produce<GameObject>();
        // The stored form has no tag, so the 6 set here must still be there after the read: a
        // missing field leaves the member as it was.
        read->SetTag(6);
        // Set before the read, because the persistent state decides whether the stored active flag
        // is honoured.
        read->SetIsPersistent(c.persistent);
        ReadConverting(*read, stored, bytes.bytes);
        EXPECT_EQ(read->GetLayer(), 9u);
        EXPECT_STREQ(read->GetName(), "Old");
        EXPECT_EQ(read->GetTag(), 6);
        EXPECT_EQ(read->IsSelfActive(), c.expectActive);
        // The flag was needed for the read alone and is taken off again before the object is
        // destroyed.
        read->SetIsPersistent(false);
    }
}
} // namespace
