/*
 * Checks the transform tree of game objects from reparenting and sibling order to repair of
 * damaged links and lookup by path. Every test starts from the small tree that SetUp builds,
 * changes it through one or more transforms, and then compares up to three views of the result:
 * the parent and child links, the slots of the hierarchy block that a tree shares, and the
 * messages that recording components received. Take returns the messages since its last call and
 * empties the record, so a test calls it before the step whose messages it wants to see alone.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>

namespace
{
using Names = std::vector<std::string>;

// Only the objects marked as recorders can show up in an expected message list. A2 and B have
// none, so their absence from such a list says nothing about whether they were notified.
class Transforms : public GameObjectTest
{
protected:
    // Root
    //   A [recorder]
    //     A1 [recorder]
    //     A2
    //   B
    // Other [recorder]
    void SetUp() override
    {
        GameObjectTest::SetUp();
        root = MakeGameObject("Root", {RecordingComponent::kClassID});
        a = MakeChild("A", root, {RecordingComponent::kClassID});
        a1 = MakeChild("A1", a, {RecordingComponent::kClassID});
        a2 = MakeChild("A2", a);
        b = MakeChild("B", root);
        other = MakeGameObject("Other", {RecordingComponent::kClassID});
        // Building the tree may itself send messages. Dropping them here lets a test compare Take
        // with the full list that its own calls cause.
        Take();
    }

    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* a1 = nullptr;
    GameObject* a2 = nullptr;
    GameObject* b = nullptr;
    GameObject* other = nullptr;
};

TEST_F(Transforms, ATreeSharesOneBlockInPreOrder)
{
    Transform& rootTransform = TransformOf(root);
    ExpectConsistentHierarchy(rootTransform);
    // Pre-order puts a father before its children and keeps each subtree in one unbroken run: A,
    // A1 and A2 follow each other before B begins. Moving a subtree can therefore be done by
    // relinking one run.
    EXPECT_EQ(SlotOrder(*rootTransform.GetHierarchy()), (Names{"Root", "A", "A1", "A2", "B"}));
    EXPECT_EQ(TransformOf(a2).GetHierarchy(), rootTransform.GetHierarchy());
    EXPECT_EQ(&TransformOf(a1).GetRoot(), &rootTransform);
    EXPECT_EQ(TransformOf(a1).GetDepth(), 2);
    EXPECT_TRUE(TransformOf(a1).IsChildOf(TransformOf(a)));
    // A transform counts as a child of itself, so a caller that needs a true descendant must rule
    // out equality first.
    EXPECT_TRUE(TransformOf(a1).IsChildOf(TransformOf(a1)));
    EXPECT_FALSE(TransformOf(a).IsChildOf(TransformOf(a1)));
    EXPECT_EQ(rootTransform.CountSubtree(), 5);
    EXPECT_EQ(TransformOf(a1).CalculatePath(nullptr), "Root/A/A1");
    // The transform passed in is left out of the path, which is why the path of Root relative to
    // itself is empty. With null the path starts at the topmost name.
    EXPECT_EQ(TransformOf(a1).CalculatePath(&rootTransform), "A/A1");
    EXPECT_EQ(rootTransform.CalculatePath(&rootTransform), "");
}

TEST_F(Transforms, RefusedReparentingChangesNothing)
{
    Transform& aTransform = TransformOf(a);
    struct Case
    {
        const char* name;
        Transform* newFather;
        bool result;
    };
    // Asking for the father it already has is a success without work: it returns true but sends
    // nothing. The other two cases would close a loop in the tree and return false.
    const Case cases[] = {
        {"same father", &TransformOf(root), true},
        {"itself", &aTransform, false},
        {"a child", &TransformOf(a1), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(aTransform.SetParent(c.newFather), c.result) << c.name;
        EXPECT_TRUE(Take().empty()) << c.name;
        EXPECT_EQ(aTransform.GetParent(), &TransformOf(root)) << c.name;
    }
    ExpectConsistentHierarchy(TransformOf(root));

    // Once its game object has been told that it will be destroyed, Other is refused both as a new
    // father and as the transform to be moved.
    other->WillDestroyGameObject();
    EXPECT_FALSE(aTransform.SetParent(&TransformOf(other)));
    EXPECT_FALSE(TransformOf(other).SetParent(&aTransform));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(ChildNames(TransformOf(root)), (Names{"A", "B"}));
}

// Switching A off reaches the recorder on A1 while A is still in the middle of its change. The
// hook uses that moment to try to move A2, another child of A, out of the list of children being
// worked on.
TEST_F(Transforms, ReparentingIsRefusedWhileAFatherActivates)
{
    LogCapture log;
    // Starts false and is set only inside the hook, so the later check fails both when the move is
    // allowed and when the hook never runs.
    bool refused = false;
    RecordingComponent::s_Hook = [&](RecordingComponent& self, const std::string& what)
    {
        if (what == "Deactivate" && &self.GetGameObject() == a1)
            refused = !TransformOf(a2).SetParent(&TransformOf(other));
    };
    a->SetActive(false);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(
        log.Contains("Cannot change GameObject hierarchy while activating or deactivating the parent.", kConsoleError));
    EXPECT_EQ(TransformOf(a2).GetParent(), &TransformOf(a));
}

TEST_F(Transforms, ReparentingAnnouncesInOrder)
{
    // A2 moves along with A but has no recorder, so it is missing from the list below.
    TransformOf(a).SetParent(&TransformOf(other));
    // The order is part of the contract. The whole moved subtree hears of the move before it
    // happens, father first, then gets the change masks, then the parent change; the old father
    // and the new one are told last, in that order. The mask of the descendant A1 is that of A
    // with the bits 0x11 set as well: 0x4B | 0x11 = 0x5B.
    const std::vector<Delivery> expected = {
        {"OnBeforeTransformParentChanged", "A", 0}, {"OnBeforeTransformParentChanged", "A1", 0},
        {"OnTransformChanged", "A", 0x4B},          {"OnTransformChanged", "A1", 0x5B},
        {"OnTransformParentChanged", "A", 0},       {"OnTransformParentChanged", "A1", 0},
        {"OnTransformChildrenChanged", "Root", 0},  {"OnTransformChildrenChanged", "Other", 0},
    };
    EXPECT_EQ(Take(), expected);
}

TEST_F(Transforms, MovingWithinOneTreeRelinksTheRun)
{
    Transform& rootTransform = TransformOf(root);
    // Taken before the moves, because a move inside one tree needs no new slots and must leave the
    // capacity as it was.
    const uint32_t capacity = rootTransform.GetHierarchy()->capacity;
    ASSERT_TRUE(TransformOf(a1).SetParent(&TransformOf(b)));
    // A1 leaves its place after A and goes behind B, its new father, which was the last of the
    // run.
    EXPECT_EQ(SlotOrder(*rootTransform.GetHierarchy()), (Names{"Root", "A", "A2", "B", "A1"}));
    ExpectConsistentHierarchy(rootTransform);
    ASSERT_TRUE(TransformOf(b).SetParent(&TransformOf(a2)));
    // The order is the same as before although the tree is not: B with A1 already followed A2
    // directly, so only the father and the sizes change, not the sequence.
    EXPECT_EQ(SlotOrder(*rootTransform.GetHierarchy()), (Names{"Root", "A", "A2", "B", "A1"}));
    ASSERT_TRUE(TransformOf(b).SetParent(&rootTransform));
    ExpectConsistentHierarchy(rootTransform);
    EXPECT_EQ(rootTransform.GetHierarchy()->capacity, capacity);
}

TEST_F(Transforms, DetachedSubtreesGetAnExactBlockAndFreedSlotsAreReused)
{
    Transform& rootTransform = TransformOf(root);
    // Rebuilt, the tree has a block of exactly its size.
    rootTransform.DissolveHierarchy();
    EXPECT_EQ(TransformOf(a1).GetHierarchy(), nullptr);
    rootTransform.BuildHierarchy();
    // Kept so that the later comparisons can tell whether the tree still lives in this very block
    // or was moved to a new one.
    TransformHierarchy* rootBlock = rootTransform.GetHierarchy();
    EXPECT_EQ(rootBlock->capacity, 5u);
    EXPECT_EQ(rootBlock->firstFree, -1);

    ASSERT_TRUE(TransformOf(a).SetParent(nullptr));
    Transform& aTransform = TransformOf(a);
    EXPECT_NE(aTransform.GetHierarchy(), rootBlock);
    // A takes A1 and A2 along, so three slots are enough, and as the new root it sits in slot 0 of
    // its own block.
    EXPECT_EQ(aTransform.GetHierarchy()->capacity, 3u);
    EXPECT_EQ(aTransform.GetHierarchyIndex(), 0u);
    ExpectConsistentHierarchy(aTransform);
    ExpectConsistentHierarchy(rootTransform);
    // Of the five transforms only Root and B remain, 5 - 3 = 2. The old block is not shrunk: the
    // slots of A's run go to its free list, whose head is now slot 1, where A was. A head of -1
    // means that no slot is free.
    EXPECT_EQ(rootBlock->subtreeSizes[0], 2u);
    EXPECT_EQ(rootBlock->firstFree, 1);

    // The three freed slots take the tree back without growing.
    ASSERT_TRUE(aTransform.SetParent(&TransformOf(b)));
    EXPECT_EQ(rootTransform.GetHierarchy(), rootBlock);
    EXPECT_EQ(rootBlock->capacity, 5u);
    EXPECT_EQ(rootBlock->firstFree, -1);
    // The order follows the links and not the slot numbers: A's run fills the gap that it left in
    // the block but now comes after B, its father.
    EXPECT_EQ(SlotOrder(*rootBlock), (Names{"Root", "B", "A", "A1", "A2"}));
    ExpectConsistentHierarchy(rootTransform);
}

TEST_F(Transforms, AttachingBeyondTheCapacityDoublesTheNeed)
{
    Transform& otherTransform = TransformOf(other);
    // A transform without children starts with a block for itself alone, so attaching anything to
    // it has to grow the block.
    EXPECT_EQ(otherTransform.GetHierarchy()->capacity, 1u);
    ASSERT_TRUE(TransformOf(a).SetParent(&otherTransform));
    // used 1 + 3 moved: 2 × 4.
    EXPECT_EQ(otherTransform.GetHierarchy()->capacity, 8u);
    ExpectConsistentHierarchy(otherTransform);
    ExpectConsistentHierarchy(TransformOf(root));

    // A whole tree joins another: its root's block is given up.
    ASSERT_TRUE(TransformOf(root).SetParent(&TransformOf(a2)));
    EXPECT_EQ(TransformOf(root).GetHierarchy(), otherTransform.GetHierarchy());
    // Four slots are in use and Root brings only itself and B, since A has already left it. 4 + 2
    // = 6 fits into 8, so nothing grows.
    EXPECT_EQ(otherTransform.GetHierarchy()->capacity, 8u);
    EXPECT_EQ(SlotOrder(*otherTransform.GetHierarchy()), (Names{"Other", "A", "A1", "A2", "Root", "B"}));
    ExpectConsistentHierarchy(otherTransform);
}

TEST_F(Transforms, SiblingIndexOutOfRangeMeansLast)
{
    Transform& rootTransform = TransformOf(root);
    MakeChild("C", root);
    Take();
    struct Case
    {
        GameObject* moved;
        int32_t index;
        Names order;
    };
    // The cases build on each other, starting from A, B, C and ending there again. The index
    // counts positions after the moved child has been taken out: in the last case A, C, B without
    // B is A, C, and inserting at 1 gives A, B, C. Both -1 and 99 put the child at the end.
    const Case cases[] = {
        {a, -1, {"B", "C", "A"}},
        {b, 99, {"C", "A", "B"}},
        {a, 0, {"A", "C", "B"}},
        {b, 1, {"A", "B", "C"}},
    };
    for (const Case& k : cases)
    {
        TransformOf(k.moved).SetSiblingIndex(k.index);
        EXPECT_EQ(ChildNames(rootTransform), k.order) << k.index;
        ExpectConsistentHierarchy(rootTransform);
    }
    // A1 and A2 have travelled with A through all the moves, so the run of A is still whole.
    EXPECT_EQ(SlotOrder(*rootTransform.GetHierarchy()), (Names{"Root", "A", "A1", "A2", "B", "C"}));

    // The moves in the loop were recorded too; they are dropped so that the next list shows a
    // single move.
    Take();
    TransformOf(a).SetSiblingIndex(2);
    // A sibling move changes no father, so no parent messages are sent and only the one father
    // hears that its children changed. A1 again gets the mask of A with 0x11 added: 0x100 | 0x11 =
    // 0x111.
    EXPECT_EQ(Take(), (std::vector<Delivery>{{"OnTransformChanged", "A", 0x100},
                                             {"OnTransformChanged", "A1", 0x111},
                                             {"OnTransformChildrenChanged", "Root", 0}}));
    TransformOf(a).SetSiblingIndex(2);    // already there
    TransformOf(root).SetSiblingIndex(0); // no father
    EXPECT_TRUE(Take().empty());
}

TEST_F(Transforms, RemovingFromTheParentFreesTheSlots)
{
    Transform& rootTransform = TransformOf(root);
    const uint32_t capacity = rootTransform.GetHierarchy()->capacity;
    // Unlike SetParent with null, this tells only the old father. The recorders on A and A1 hear
    // nothing.
    TransformOf(a).RemoveFromParent();
    EXPECT_EQ(ChildNames(rootTransform), Names{"B"});
    EXPECT_EQ(rootTransform.GetHierarchy()->subtreeSizes[0], 2u);
    EXPECT_EQ(SlotOrder(*rootTransform.GetHierarchy()), (Names{"Root", "B"}));
    EXPECT_EQ(Take(), (std::vector<Delivery>{{"OnTransformChildrenChanged", "Root", 0}}));

    GameObject* c = MakeChild("C", root);
    // The new child needs one slot, and three have just been freed, so the block keeps its
    // capacity.
    EXPECT_EQ(rootTransform.GetHierarchy()->capacity, capacity);
    EXPECT_EQ(TransformOf(c).GetParent(), &rootTransform);
    ExpectConsistentHierarchy(rootTransform);
}

TEST_F(Transforms, WorldPoseIsKeptOrNotByMode)
{
    Transform& otherTransform = TransformOf(other);
    // A father that is moved, turned by a quarter and scaled makes the two modes give clearly
    // different results. The scale is the same on all axes, so turning a child below it causes no
    // skew and the world scale can be kept.
    otherTransform.SetLocalPositionRotationScale(
        Vector3f(10.0f, 0.0f, 0.0f), EulerToQuaternion(Vector3f(0.0f, 0.0f, 1.5707964f)), Vector3f(2.0f, 2.0f, 2.0f));
    Transform& a1Transform = TransformOf(a1);
    a1Transform.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // Both are read before the move, since afterwards they are computed through the new father.
    const Vector3f worldPosition = a1Transform.GetPosition();
    const Quaternionf worldRotation = a1Transform.GetRotation();

    ASSERT_TRUE(a1Transform.SetParent(&otherTransform, KeepWorldPose));
    EXPECT_TRUE(Near(a1Transform.GetPosition(), worldPosition));
    EXPECT_TRUE(SameRotation(a1Transform.GetRotation(), worldRotation));
    EXPECT_TRUE(Near(a1Transform.GetWorldScaleLossy(), Vector3f(1.0f, 1.0f, 1.0f)));
    // The new father doubles everything, so a world scale of 1 needs a local scale of 1 / 2 = 0.5.
    EXPECT_TRUE(Near(a1Transform.GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f)));

    ASSERT_TRUE(a1Transform.SetParent(nullptr, KeepLocalPose));
    // Without a father the local pose is the world pose. The scale stays 0.5, so A1 now really is
    // half as large in the world.
    EXPECT_TRUE(Near(a1Transform.GetPosition(), a1Transform.GetLocalPosition()));
    EXPECT_TRUE(Near(a1Transform.GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f)));
}

TEST_F(Transforms, RectTransformsSaveAndRestoreAroundAWorldPoseMove)
{
    GameObject* panel = MakeGameObject("Panel", {}, true, FakeRectTransform::kClassID);
    FakeRectTransform& rect = static_cast<FakeRectTransform&>(TransformOf(panel));
    ASSERT_TRUE(rect.SetParent(&TransformOf(other), KeepWorldPose));
    // The pair of hooks brackets a move that keeps the world pose. The second move below keeps the
    // local pose and must add no calls, so the count stays at 2.
    EXPECT_EQ(rect.hookCalls, (Names{"save", "restore"}));
    ASSERT_TRUE(rect.SetParent(&TransformOf(root), KeepLocalPose));
    EXPECT_EQ(rect.hookCalls.size(), 2u);
}

TEST_F(Transforms, RootsJoinAndLeaveSceneRootLists)
{
    RuntimeScene* second = GetRuntimeSceneManager().CreateScene("Assets/Second.scene", "Second", 1);
    dynamic_array<Transform*> roots(kMemTempAlloc);
    m_Scene->CollectRootTransforms(roots);
    // The list holds the roots in the order in which they joined the scene, and none of their
    // children.
    EXPECT_EQ(ToVector(roots), (std::vector<Transform*>{&TransformOf(root), &TransformOf(other)}));
    // A transform below the root belongs to the scene of its root, though it is in no list itself.
    EXPECT_EQ(TransformOf(a1).GetScene(), m_Scene);
    EXPECT_FALSE(TransformOf(a).IsInSceneRootList());

    // A root that gets a father leaves its list; a detached transform joins its old root's scene.
    RemoveTransformFromSceneRoots(TransformOf(root));
    // Root is put into the second scene by hand, so that the scene that A joins on leaving it can
    // be told from m_Scene, where all the objects were made.
    AddTransformToSceneRoots(*second, TransformOf(root));
    ASSERT_TRUE(TransformOf(a).SetParent(nullptr));
    EXPECT_EQ(TransformOf(a).GetScene(), second);
    EXPECT_EQ(TransformOf(a1).GetScene(), second);
    ASSERT_TRUE(TransformOf(other).SetParent(&TransformOf(a)));
    EXPECT_FALSE(TransformOf(other).IsInSceneRootList());
    roots.clear();
    m_Scene->CollectRootTransforms(roots);
    // Root went to the second scene and Other now has a father, so nothing is left in the first.
    EXPECT_TRUE(roots.empty());
    roots.clear();
    second->CollectRootTransforms(roots);
    EXPECT_EQ(ToVector(roots), (std::vector<Transform*>{&TransformOf(root), &TransformOf(a)}));

    // An asset never joins a scene.
    GameObject* asset = MakeGameObject("Asset", {}, false);
    EXPECT_TRUE(TransformOf(asset).IsInSceneRootList());
    // Being a root, it is in a list at first. A father takes it out, then it is marked persistent,
    // and only then is it detached: that is the moment when any other transform would join a scene
    // again.
    TransformOf(asset).SetParent(&TransformOf(b));
    TransformOf(asset).SetIsPersistent(true);
    TransformOf(asset).SetParent(nullptr);
    EXPECT_FALSE(TransformOf(asset).IsInSceneRootList());

    // Destroying a root, or its scene, unlinks it.
    DestroySingleObject(&TransformOf(root));
    roots.clear();
    second->CollectRootTransforms(roots);
    // A stopped being a child of Root above, so destroying Root leaves it in the list.
    EXPECT_EQ(ToVector(roots), std::vector<Transform*>{&TransformOf(a)});
    EXPECT_TRUE(GetRuntimeSceneManager().DestroyScene(second));
    // The scene does not take its transforms with it: A lives on, with no scene and in no list.
    EXPECT_EQ(TransformOf(a).GetScene(), nullptr);
    EXPECT_FALSE(TransformOf(a).IsInSceneRootList());
}

// While a scene is pushed as loading, new roots join it instead of the active scene. Popping it
// marks it as loaded but does not make it active, so the object made afterwards goes to m_Scene.
TEST_F(Transforms, NewRootsGoToTheSceneBeingLoaded)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    RuntimeScene* loading = manager.CreateScene("Assets/Loading.scene", "Loading", 2);
    manager.PushLoadingScene(loading);
    GameObject* loaded = MakeGameObject("Loaded");
    EXPECT_EQ(TransformOf(loaded).GetScene(), loading);
    manager.PopLoadingScene();
    EXPECT_EQ(loading->GetLoadState(), kSceneLoaded);
    EXPECT_EQ(manager.GetActiveScene(), m_Scene);
    EXPECT_EQ(TransformOf(MakeGameObject("Later")).GetScene(), m_Scene);
}

TEST_F(Transforms, ClonedTransformsAreLinkedThroughTheSlotMap)
{
    // Reorder first, so that the source slots are not in ascending order.
    TransformOf(b).SetSiblingIndex(0);
    const TransformHierarchy& source = *TransformOf(root).GetHierarchy();
    // Five slots are exactly the size of the copied tree, so the copy fills positions 0 to 4.
    TransformHierarchy* target = TransformHierarchy::Create(5);
    int32_t first, last;
    TransformHierarchy::CopySubtreeToFresh(source, 0, *target, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);

    std::vector<Transform*> sources;
    // Indexed by source slot, so it is as long as the source's capacity and not its count: a used
    // slot can have any number below that. Slots outside the copied tree stay -1.
    std::vector<int32_t> slotMap(source.capacity, -1);
    int32_t s = 0;
    // d counts up through the fresh block while s follows the source's links, so both visit the
    // tree in pre-order: Root, B, A, A1, A2 become 0 to 4.
    for (int32_t d = 0; d < 5; ++d, s = source.nextIndices[s])
    {
        sources.push_back(source.transforms[s]);
        slotMap[static_cast<size_t>(s)] = d;
        target->transforms[d] = Produce<Transform>();
        // A father comes before its children in pre-order, so its entry in the map is already
        // filled when a child looks it up. The root has no father and keeps -1.
        target->parentIndices[d] =
            source.parentIndices[s] >= 0 ? slotMap[static_cast<size_t>(source.parentIndices[s])] : -1;
    }
    // Needs the transforms and fathers that the loop has just filled in, and the map to turn the
    // children of the source objects into clones.
    TransformHierarchy::LinkClonedTransforms(*target, sources.data(), slotMap.data(), 0);

    Transform& clone = *target->transforms[0];
    EXPECT_EQ(clone.GetParent(), nullptr);
    ASSERT_EQ(clone.GetChildrenCount(), 2);
    Transform& cloneB = clone.GetChild(0);
    Transform& cloneA = clone.GetChild(1);
    EXPECT_EQ(&cloneB, target->transforms[1]);
    EXPECT_EQ(cloneA.GetChildrenCount(), 2);
    EXPECT_EQ(cloneA.GetChild(1).GetParent(), &cloneA);
    EXPECT_EQ(cloneA.GetChild(1).GetHierarchy(), target);
    // The second child of A is A2, the last in pre-order, so it has slot 4.
    EXPECT_EQ(cloneA.GetChild(1).GetHierarchyIndex(), 4u);
    EXPECT_EQ(cloneB.GetChildrenCount(), 0);
}

// --- Load-time repair -----------------------------------------------------

TEST_F(Transforms, ConsistencyRepairsTheSerializedValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        Vector3f expectedPosition;
        Quaternionf expectedRotation;
        Vector3f expectedScale;
    };
    // A component that is not finite becomes 0 on its own, leaving its neighbours alone. The
    // rotation is then brought to length 1: without its NaN the fourth case is (0, 0, 3, 4) with
    // length 5, which gives 0.6 and 0.8. A rotation of zero or nearly zero length, as in the
    // second and last cases, has no usable direction and becomes the identity.
    const Case cases[] = {
        {{nan, 1, -inf}, {0, 0, 0, 1}, {inf, 1, 1}, {0, 1, 0}, {0, 0, 0, 1}, {0, 1, 1}},
        {{0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
        {{0, 0, 0}, {0, 0, 0, 2}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
        {{0, 0, 0}, {nan, 0, 3, 4}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0.6f, 0.8f}, {1, 1, 1}},
        {{0, 0, 0}, {1e-6f, 0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        Transform* transform = Produce<Transform>();
        transform->SetSerializedLocalTRS(c.position, c.rotation, c.scale);
        transform->CheckConsistency();
        EXPECT_EQ(transform->GetSerializedLocalPosition(), c.expectedPosition);
        EXPECT_TRUE(SameRotation(transform->GetSerializedLocalRotation(), c.expectedRotation));
        EXPECT_EQ(transform->GetSerializedLocalScale(), c.expectedScale);
    }
}

TEST_F(Transforms, ConsistencyRepairsTheChildren)
{
    Transform* father = Produce<Transform>();
    Transform* good = Produce<Transform>();
    Transform* foreign = Produce<Transform>();
    Transform* tripled = Produce<Transform>();
    Transform* unlisted = Produce<Transform>();
    // This sets only the child's side of the link. The father's list is filled separately, which
    // allows the two sides to disagree here as they can in damaged data.
    good->SetParentInternal(father);
    tripled->SetParentInternal(father);
    foreign->SetParentInternal(good);
    unlisted->SetParentInternal(father);
    Transform::TransformComList& children = father->GetChildrenInternal();
    // One entry of each kind: good is right, null stands for a child that did not load, foreign
    // has good as its father, and tripled is in the list three times.
    for (Transform* child : {good, tripled, static_cast<Transform*>(nullptr), foreign, tripled, tripled})
        children.push_back(child);

    LogCapture log;
    father->CheckConsistency();
    // The father cannot know of a child missing from its list, so the child's own check adds it at
    // the end.
    unlisted->CheckConsistency();
    // The first entry of tripled is kept and the two extra ones go, with a single message for
    // both.
    EXPECT_EQ(ToVector(children), (std::vector<Transform*>{good, tripled, unlisted}));
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                        "links from parent"),
              1);
}

// Damaged data can make a transform its own ancestor; every walk up the
// hierarchy would then go round for ever. A transform whose father chain
// loops becomes a root when it is checked (before its component repair can
// wake it): the first of the loop that is checked, and one below the loop
// checked before it. The checks of the others (run for every loaded object)
// drop the stale child entries.
TEST_F(Transforms, ConsistencyBreaksAParentLoop)
{
    // Length 1 is a transform that is its own father, the smallest loop possible.
    for (const int length : {1, 2, 3})
    {
        std::vector<Transform*> loop;
        for (int i = 0; i < length; ++i)
            loop.push_back(Produce<Transform>());
        for (int i = 0; i < length; ++i)
        {
            // The remainder closes the ring: with length 3 the fathers run 0 to 1, 1 to 2 and 2
            // back to 0.
            Transform* father = loop[static_cast<size_t>((i + 1) % length)];
            loop[static_cast<size_t>(i)]->SetParentInternal(father);
            father->GetChildrenInternal().push_back(loop[static_cast<size_t>(i)]);
        }
        // Hangs from the loop without being part of it: a walk up from here goes round for ever
        // but never comes back to its start, so it needs a test of its own.
        Transform* below = Produce<Transform>();
        below->SetParentInternal(loop[0]);
        loop[0]->GetChildrenInternal().push_back(below);

        LogCapture log;
        below->CheckConsistency();
        // Making loop[0] a root opens the ring, so the later ones find an ordinary chain and log
        // nothing. They still have to be checked, because the father of loop[0] keeps it in its
        // list until then.
        for (Transform* t : loop)
            t->CheckConsistency();
        EXPECT_EQ(log.Count("CheckConsistency: Transform parent chain loops back to it; made a root"), 1) << length;
        EXPECT_EQ(log.Count("CheckConsistency: Transform parent chain loops above it; made a root"), 1) << length;
        EXPECT_EQ(loop[0]->GetParent(), nullptr) << length;
        EXPECT_EQ(below->GetParent(), nullptr);
        for (Transform* t : loop)
        {
            int steps = 0;
            // The bound on steps makes a loop that is left over fail the test instead of hanging
            // it. A sound chain visits at most length transforms.
            for (const Transform* up = t; up != nullptr && steps <= length; up = up->GetParent())
                ++steps;
            EXPECT_LE(steps, length) << "no loop is left";
            for (Transform* child : t->GetChildrenInternal())
                EXPECT_EQ(child->GetParent(), t) << length;
        }
    }
}

// --- Lookup by path -------------------------------------------------------

TEST_F(Transforms, RelativeLookup)
{
    // Cubes is made before Cube and begins with the same letters, so a lookup that compared only
    // the start of a name would return the wrong one.
    GameObject* cubes = MakeGameObject("Cubes");
    MakeChild("x", cubes);
    GameObject* cube = MakeGameObject("Cube");
    GameObject* twin = MakeChild("A", root); // a second child named A, after B
    MakeChild("Deep", twin);
    Transform& rootTransform = TransformOf(root);
    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // Two dots go to the father only as a whole name, so "..x" is looked up as a child. A slash at
    // the end changes nothing, while one at the start of what is left begins again from the top:
    // in "A//Cubes" the rest after "A/" is "/Cubes", which is absolute.
    const Case cases[] = {
        {&rootTransform, "", &rootTransform},
        {&rootTransform, "A/A1", &TransformOf(a1)},
        {&rootTransform, "A/", &TransformOf(a)},
        {&rootTransform, "A/Deep", &TransformOf(twin).GetChild(0)}, // the first A has no Deep: try the next A
        {&rootTransform, "..", nullptr},
        {&rootTransform, "../x", nullptr},
        {&TransformOf(a1), "..", &TransformOf(a)},
        {&TransformOf(a1), "../../B", &TransformOf(b)},
        {&TransformOf(a1), "../A2", &TransformOf(a2)},
        {&TransformOf(a1), "..x", nullptr},
        {&rootTransform, "A/Missing", nullptr},
        {&TransformOf(cube), "/Cubes/x", &TransformOf(cubes).GetChild(0)},
        {&rootTransform, "A//Cubes", &TransformOf(cubes)},
        {&rootTransform, "/Cube", &TransformOf(cube)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->Find(c.path), c.expected) << c.path;
}

TEST_F(Transforms, LookupNestingStopsBeyondTwoThousand)
{
    std::string path;
    // Each pair goes down to A and back, so the path ends where it began after 2 × 1000 = 2000
    // names.
    for (int i = 0; i < 1000; ++i)
        path += i == 0 ? "A/.." : "/A/..";
    EXPECT_EQ(TransformOf(root).Find(path.c_str()), &TransformOf(root));
    path += "/A";
    // A does exist, so it is the 2001st name alone that makes the lookup fail.
    EXPECT_EQ(TransformOf(root).Find(path.c_str()), nullptr);
    // A short lookup works again afterwards: the refusal leaves no count behind.
    EXPECT_EQ(TransformOf(root).Find("A"), &TransformOf(a));
}

TEST_F(Transforms, AbsoluteLookupWalksTaggedThenUntaggedActiveGameObjects)
{
    GameObject* cubes = MakeGameObject("Cubes");
    GameObject* x = MakeChild("x", cubes);
    GameObject* cube = MakeGameObject("Cube");
    GameObject* taggedTwin = MakeGameObject("Root");
    // The tag puts this later Root ahead of the first one in the search.
    taggedTwin->SetTag(7);
    MakeChild("Only", taggedTwin);

    EXPECT_EQ(FindTransformByAbsolutePath("Cube"), &TransformOf(cube));
    EXPECT_EQ(FindTransformByAbsolutePath("Cubes/x"), &TransformOf(x));
    // Two roots match, and the tagged one wins although it was made last.
    EXPECT_EQ(FindTransformByAbsolutePath("Root"), &TransformOf(taggedTwin));
    EXPECT_EQ(FindTransformByAbsolutePath("Root/A"), &TransformOf(a)); // the tagged Root has no A
    EXPECT_EQ(FindTransformByAbsolutePath("/A1"), nullptr);            // active, but not a root
    // Without a slash in front the first name may be that of any active game object, not only of a
    // root.
    EXPECT_EQ(FindTransformByAbsolutePath("A1"), &TransformOf(a1));
    EXPECT_EQ(FindTransformByAbsolutePath("/"), nullptr);
    EXPECT_EQ(FindTransformByAbsolutePath(""), nullptr);

    // Below the root only active children count, and only at the first level.
    x->SetActive(false);
    EXPECT_EQ(FindTransformByAbsolutePath("Cubes/x"), nullptr);
    // The relative lookup does not look at whether a child is active, so it still finds x.
    EXPECT_EQ(TransformOf(cubes).Find("x"), &TransformOf(x));
    a1->SetActive(false);
    EXPECT_EQ(FindTransformByAbsolutePath("Root/A/A1"), &TransformOf(a1));
}
} // namespace
