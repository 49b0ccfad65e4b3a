/*
 * Checks that cloning copies a game object's whole subtree or a lone asset, and that references,
 * names, hide flags, poses and wake calls come out as expected. The fixture hands over its class
 * callbacks and then runs the base set-up, and the tests build small scenes from its helpers. The
 * usual pattern is to build a source, count the live objects, clone, then compare names, instance
 * ids and the count. Counting live objects catches stray copies that no pointer in the test would
 * show. The last test splits the work in two: InstantiateObject fills a queue, and the copies wake
 * when AwakeInstantiatedObjects runs that queue.
 */
#include "Runtime/Objects/ObjectCloning.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/SerializedTestClasses.h"

#include <algorithm>

// A component whose class has no factory output: its clone cannot be made.
class UnclonableComponent : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 255;
    static inline ClassType s_ClassType;

    UnclonableComponent(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // Registered as a concrete class (the last argument is false) but with ProduceNothing as
        // its factory. It can therefore sit on a game object like other components, while
        // producing one by class id yields nothing.
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "UnclonableComponent",
                                  static_cast<int32_t>(sizeof(UnclonableComponent)), &ProduceNothing, false);
    }
};

class ObjectCloningTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // Both sets of callbacks go in ahead of the base set-up, the same order ObjectModelTest
        // keeps between handing over callbacks and registering the classes.
        RegisterSerializedTestClassCallbacks();
        RegisterClassCallbacks(UnclonableComponent::kClassID, &UnclonableComponent::RegisterClass, nullptr, nullptr,
                               nullptr);
        GameObjectTest::SetUp();
    }

    static ReferencingComponent& ReferencerOf(GameObject* gameObject)
    {
        // The query result is dereferenced unchecked, so the game object must carry a component of
        // exactly this class; a derived class does not count.
        return *static_cast<ReferencingComponent*>(
            gameObject->QueryComponentExactClassID(ReferencingComponent::kClassID));
    }

    // Counts by the root class id, so game objects, components and assets weigh the same. Tests
    // compare two readings instead of expecting an absolute number, because the fixture may own
    // objects too.
    static size_t LiveObjectCount()
    {
        dynamic_array<Object*> alive(kMemTempAlloc);
        Object::FindObjectsOfType(Object::kClassID, alive);
        return alive.size();
    }

    static std::vector<std::string> RootNames(RuntimeScene& scene)
    {
        // The names keep the order in which the scene hands out its roots, so comparisons against
        // a list check the order as well as the membership.
        dynamic_array<Transform*> roots(kMemTempAlloc);
        scene.CollectRootTransforms(roots);
        std::vector<std::string> names;
        for (Transform* root : roots)
            names.push_back(root->GetName());
        return names;
    }
};

TEST_F(ObjectCloningTest, AHierarchyIsCopiedWithInnerReferencesPointingAtTheCopies)
{
    CloneableAsset* asset = static_cast<CloneableAsset*>(Object::Produce(CloneableAsset::kClassID));
    GameObject* outside = MakeGameObject("Outside");
    GameObject* root = MakeGameObject("Root", {ReferencingComponent::kClassID});
    GameObject* child = MakeChild("Child", root, {ReferencingComponent::kClassID});
    GameObject* grandchild = MakeChild("Grandchild", child, {ReferencingComponent::kClassID});
    MakeChild("Second", root);
    TransformOf(child).SetLocalPosition(Vector3f(1, 2, 3));
    // The three references cover the distinct cases: a target inside the copied tree, an asset,
    // and a game object outside the tree. Only the first may be redirected to a copy.
    ReferencerOf(root).m_Target = grandchild;
    ReferencerOf(root).m_Value = 7;
    ReferencerOf(child).m_Target = asset;
    ReferencerOf(grandchild).m_Target = outside;
    // Taken after the whole source is built, so the difference later is due to the clone alone.
    const size_t before = LiveObjectCount();

    GameObject* clone = static_cast<GameObject*>(CloneObject(*root));

    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, root);
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");
    // Four game objects with a transform each make 4 * 2 = 8 objects, and the three
    // ReferencingComponents bring the total to 11. The asset and Outside are referenced but must
    // not be copied, or the count would be higher.
    EXPECT_EQ(LiveObjectCount(), before + 4 * 2 + 3);
    Transform& cloneRoot = TransformOf(clone);
    // The children keep their plain names and their order; the "(Clone)" suffix goes to the root
    // of the copy alone.
    EXPECT_EQ(ChildNames(cloneRoot), (std::vector<std::string>{"Child", "Second"}));
    ExpectConsistentHierarchy(cloneRoot);
    GameObject* cloneChild = &cloneRoot.GetChild(0).GetGameObject();
    GameObject* cloneGrandchild = &cloneRoot.GetChild(0).GetChild(0).GetGameObject();
    EXPECT_NE(cloneChild, child);
    EXPECT_TRUE(Near(TransformOf(cloneChild).GetLocalPosition(), Vector3f(1, 2, 3)));
    EXPECT_EQ(ReferencerOf(clone).m_Value, 7);
    // Ids are compared here, so a reference still aimed at the source grandchild fails even though
    // that object has the same name and content.
    EXPECT_EQ(ReferencerOf(clone).m_Target.GetInstanceID(), cloneGrandchild->GetInstanceID());
    EXPECT_EQ(ReferencerOf(cloneChild).m_Target.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(ReferencerOf(cloneGrandchild).m_Target.GetInstanceID(), outside->GetInstanceID());
    EXPECT_EQ(&ReferencerOf(cloneChild).GetGameObject(), cloneChild);
    EXPECT_EQ(RootNames(*m_Scene), (std::vector<std::string>{"Outside", "Root", "Root(Clone)"}));
    // The source is untouched.
    EXPECT_EQ(ReferencerOf(root).m_Target.GetInstanceID(), grandchild->GetInstanceID());
    ExpectConsistentHierarchy(TransformOf(root));

    // The suffix is appended to whatever name the source has, so a clone of a clone carries it
    // twice.
    GameObject* second = static_cast<GameObject*>(CloneObject(*clone));
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Root(Clone)(Clone)");
}

TEST_F(ObjectCloningTest, CloningAComponentCopiesItsGameObjectsSubtree)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeChild("Child", root, {ReferencingComponent::kClassID});
    MakeChild("Leaf", child);
    // Root is the parent of the copied object and thus lies outside the subtree. The reference to
    // it must survive unchanged, as the last check of this test confirms.
    ReferencerOf(child).m_Target = root;

    // The source is a component, and the result is the matching component of the copy, not its
    // game object. The class id is asserted before the result is cast.
    Object* clone = CloneObject(ReferencerOf(child));

    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassIDFromFlags(), ReferencingComponent::kClassID);
    GameObject& cloneObject = static_cast<Component*>(clone)->GetGameObject();
    EXPECT_STREQ(cloneObject.GetName(), "Child(Clone)");
    // No parent was passed, so the copy stands at the top of the scene although its source sits
    // below Root.
    EXPECT_EQ(TransformOf(&cloneObject).GetParent(), nullptr);
    EXPECT_EQ(ChildNames(TransformOf(&cloneObject)), (std::vector<std::string>{"Leaf"}));
    EXPECT_EQ(static_cast<ReferencingComponent*>(clone)->m_Target.GetInstanceID(), root->GetInstanceID());
}

TEST_F(ObjectCloningTest, AnAssetIsCopiedAloneWithItsState)
{
    CloneableAsset* asset = static_cast<CloneableAsset*>(Object::Produce(CloneableAsset::kClassID));
    asset->SetName("Material");
    asset->m_Value = 99;
    // A nonzero flag on the source gives the zero expected on the clone a meaning; with the
    // default value the check could pass by accident.
    asset->SetHideFlags(1);
    const size_t before = LiveObjectCount();

    Object* clone = CloneObject(*asset);

    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassIDFromFlags(), CloneableAsset::kClassID);
    // An asset has no components or children to bring along, so exactly one object is added.
    EXPECT_EQ(LiveObjectCount(), before + 1);
    EXPECT_STREQ(clone->GetName(), "Material(Clone)");
    EXPECT_EQ(static_cast<CloneableAsset*>(clone)->m_Value, 99);
    EXPECT_EQ(clone->GetHideFlags(), 0);
}

TEST_F(ObjectCloningTest, ClonesKeepNoHideFlags)
{
    GameObject* root = MakeGameObject("Hidden", {ReferencingComponent::kClassID});
    MakeChild("Child", root);
    root->SetHideFlags(5);

    GameObject* clone = static_cast<GameObject*>(CloneObject(*root));

    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetHideFlags(), 0);
    // The flags are read on the copy's components too, since they are separate objects with flags
    // of their own.
    for (int32_t i = 0; i < clone->GetComponentCount(); ++i)
        EXPECT_EQ(clone->GetComponentPtrAtIndex(i)->GetHideFlags(), 0);
}

TEST_F(ObjectCloningTest, UnderAParentTheWorldPoseIsKeptWhenAsked)
{
    GameObject* source = MakeGameObject("Source");
    GameObject* sourceParent = MakeGameObject("SourceParent");
    // The source's parent scales by 2 and the source by (1, 1.5, 0.5), which makes a world scale
    // of (2, 3, 1). Under the target parent, scaled by 0.5, the clone needs a local scale of (4,
    // 6, 2) to match. Both parent scales are uniform, so no shear arises that a plain scale could
    // not express.
    TransformOf(sourceParent)
        .SetLocalPositionRotationScale(Vector3f(5, -2, 1), EulerToQuaternion(Vector3f(0.2f, 0.7f, 0)),
                                       Vector3f(2, 2, 2));
    // Parented first and posed afterwards, so the values set next are local to SourceParent and
    // differ from the world pose.
    TransformOf(source).SetParent(&TransformOf(sourceParent), KeepLocalPose);
    TransformOf(source).SetLocalPositionRotationScale(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0, 0.1f)),
                                                      Vector3f(1, 1.5f, 0.5f));
    GameObject* parent = MakeGameObject("Parent", {RecordingComponent::kClassID});
    TransformOf(parent).SetLocalPositionRotationScale(Vector3f(-3, 4, 0), EulerToQuaternion(Vector3f(0, 0.4f, -1.1f)),
                                                      Vector3f(0.5f, 0.5f, 0.5f));
    // Takes out the messages of the set-up, so the lists compared in the loop hold what the
    // cloning itself sends.
    Take();

    for (bool keepWorldPose : {true, false})
    {
        GameObject* clone =
            static_cast<GameObject*>(CloneObjectWithParent(*source, &TransformOf(parent), keepWorldPose));
        ASSERT_NE(clone, nullptr);
        Transform& cloneTransform = TransformOf(clone);
        EXPECT_EQ(cloneTransform.GetParent(), &TransformOf(parent));
        if (keepWorldPose)
        {
            EXPECT_TRUE(Near(cloneTransform.GetPosition(), TransformOf(source).GetPosition(), 1e-4f));
            EXPECT_TRUE(SameRotation(cloneTransform.GetRotation(), TransformOf(source).GetRotation(), 1e-4f));
            EXPECT_TRUE(Near(cloneTransform.GetWorldScaleLossy(), TransformOf(source).GetWorldScaleLossy(), 1e-4f));
        }
        else
        {
            // Without the world pose the local values are carried over as they are, so the copy
            // ends up elsewhere in the world.
            EXPECT_TRUE(Near(cloneTransform.GetLocalPosition(), Vector3f(1, 2, 3)));
        }
        // One message to the parent per clone: a second one would mean that the copy was attached
        // in more than one step visible to the parent.
        EXPECT_EQ(Take("OnTransformChildrenChanged"),
                  (std::vector<Delivery>{{"OnTransformChildrenChanged", "Parent", 0}}));
    }
    EXPECT_EQ(TransformOf(parent).GetChildrenCount(), 2);
    ExpectConsistentHierarchy(TransformOf(parent));
}

TEST_F(ObjectCloningTest, CloningAtAPoseSetsTheWorldPositionAndRotation)
{
    GameObject* source = MakeGameObject("Source");
    GameObject* parent = MakeGameObject("Parent");
    TransformOf(parent).SetLocalPositionRotationScale(Vector3f(1, 1, 1), EulerToQuaternion(Vector3f(0, 1.0f, 0)),
                                                      Vector3f(3, 3, 3));
    const Vector3f position(4, 5, 6);
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0, 0, 0.5f));

    // The cast gives both entries the type Transform*, without which the braced list has no common
    // type to deduce. The null entry selects the call without a parent.
    for (Transform* under : {static_cast<Transform*>(nullptr), &TransformOf(parent)})
    {
        Object* clone = under == nullptr ? CloneObjectAt(*source, position, rotation)
                                         : CloneObjectAtWithParent(*source, under, position, rotation);
        ASSERT_NE(clone, nullptr);
        Transform& cloneTransform = TransformOf(static_cast<GameObject*>(clone));
        EXPECT_EQ(cloneTransform.GetParent(), under);
        // The same world pose is expected in both passes. Under the parent, which is moved, turned
        // and scaled by 3, storing the given position as a local one would fail here.
        EXPECT_TRUE(Near(cloneTransform.GetPosition(), position, 1e-4f));
        EXPECT_TRUE(SameRotation(cloneTransform.GetRotation(), rotation, 1e-4f));
    }
}

// A clone that cannot be produced ends the operation with nothing left behind.
TEST_F(ObjectCloningTest, AFailedProductionLeavesNoPartialClone)
{
    GameObject* root = MakeGameObject("Root", {ReferencingComponent::kClassID});
    GameObject* child = MakeChild("Child", root);
    // Built directly and given an id by hand, because the registered factory of this class returns
    // nothing. The same gap is what makes the clone fail later.
    Object* unclonable =
        Object::AssignNewInstanceID(ConstructObjectOfClass<UnclonableComponent>(kMemBaseObject, kCreateObjectDefault));
    child->AddComponentInternal(static_cast<Component*>(unclonable));
    // The unclonable component is already attached and counted, so an equal count afterwards means
    // that every copy made before the failure is gone.
    const size_t before = LiveObjectCount();
    TempRemapTable table(kMemTempAlloc);

    EXPECT_EQ(CloneObject(*root), nullptr);
    // Root serves as its own target parent here. A leftover from this call would show up among
    // Root's children, while one from the parentless call would show up among the scene's roots;
    // both lists are checked below.
    EXPECT_EQ(CloneObjectImpl(*root, &TransformOf(root), table), nullptr);

    EXPECT_EQ(LiveObjectCount(), before);
    // The table must come back empty too, since entries left in it would name copies that no
    // longer exist.
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(ChildNames(TransformOf(root)), (std::vector<std::string>{"Child"}));
    ExpectConsistentHierarchy(TransformOf(root));
    EXPECT_EQ(RootNames(*m_Scene), (std::vector<std::string>{"Root"}));
}

// A caller sets the clones up before anything of them wakes; from a
// component, the component's game object is posed.
TEST_F(ObjectCloningTest, InstantiationHoldsTheAwakeCallsUntilTheQueueRuns)
{
    GameObject* root = MakeGameObject("Root", {RecordingComponent::kClassID});
    GameObject* child = MakeChild("Child", root, {RecordingComponent::kClassID});
    TransformOf(child).SetLocalPositionRotationScale(Vector3f(0, 1, 0), Quaternionf::Identity(), Vector3f(1, 1, 1));
    root->SetHideFlags(5);
    const Vector3f position(4, 5, 6);
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0, 0, 0.5f));

    // The same expectations hold for the game object and for its component at index 1, which is
    // the recording one because the transform takes index 0.
    for (Object* source : {static_cast<Object*>(root), static_cast<Object*>(root->GetComponentPtrAtIndex(1))})
    {
        Take();
        // A new queue for each pass, so that the copies of the first pass are not woken again in
        // the second.
        TempRemapTable queue(kMemTempAlloc);
        Object* clone = InstantiateObject(*source, position, rotation, queue);

        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetClassIDFromFlags(), source->GetClassIDFromFlags());
        // A component result leads to the copied root through its game object, so the pose and
        // name checks are shared by both passes.
        GameObject* cloneRoot = clone->IsDerivedFrom(GameObject::kClassID)
                                    ? static_cast<GameObject*>(clone)
                                    : static_cast<Component*>(clone)->GetGameObjectPtr();
        EXPECT_STREQ(cloneRoot->GetName(), "Root(Clone)");
        EXPECT_EQ(TransformOf(cloneRoot).GetParent(), nullptr);
        EXPECT_TRUE(Near(TransformOf(cloneRoot).GetPosition(), position, 1e-4f));
        EXPECT_TRUE(SameRotation(TransformOf(cloneRoot).GetRotation(), rotation, 1e-4f));
        EXPECT_EQ(ChildNames(TransformOf(cloneRoot)), (std::vector<std::string>{"Child"}));
        // The copies are complete and posed at this point, yet nothing has been told to wake.
        EXPECT_EQ(Take("Awake"), (std::vector<Delivery>{}));

        AwakeInstantiatedObjects(queue);

        // Each clone once.
        std::vector<Delivery> awakes = Take("Awake");
        // Sorted by name because the order of waking between parent and child is not part of the
        // expectation: "Child" sorts ahead of "Root(Clone)".
        std::sort(awakes.begin(), awakes.end(),
                  [](const Delivery& a, const Delivery& b) { return a.gameObject < b.gameObject; });
        EXPECT_EQ(awakes, (std::vector<Delivery>{{"Awake", "Child", 4}, {"Awake", "Root(Clone)", 4}}));
        EXPECT_EQ(cloneRoot->GetHideFlags(), 0);
    }
}
