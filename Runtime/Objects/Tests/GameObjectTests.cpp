/*
 * Tests game objects in three suites: layers, tags, queries and component handling; activation
 * through a chain of parents; and the repair of component lists as a load leaves them. A test
 * usually builds its objects, throws away the deliveries this caused with Take(), makes one change
 * and then compares deliveries, active lists and state. The repair tests fill the component list
 * by hand instead of adding components the normal way, call CheckConsistency, and look at the
 * resulting list and at the log. Expected deliveries are compared in order, so they also fix the
 * order of the calls.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <algorithm>

namespace
{
using Names = std::vector<std::string>;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class GameObjects : public GameObjectTest
{
};

// Tries both ends of the range, 0 and 31, the first value beyond it, a negative one and a large
// one.
TEST_F(GameObjects, LayersOutsideZeroToThirtyOneAreRefused)
{
    struct Case
    {
        int32_t layer;
        uint32_t stored;
        bool refused;
    };
    const Case cases[] = {{31, 31, false}, {0, 0, false}, {32, 7, true}, {-1, 7, true}, {1000, 7, true}};
    GameObject* gameObject = MakeGameObject("Layered", {RecordingComponent::kClassID});
    for (const Case& c : cases)
    {
        // Starting from 7 makes a refusal visible: the stored layer must still be 7 afterwards.
        gameObject->SetLayer(7);
        // Drops the message that setting layer 7 may have sent, so the count below belongs to the
        // tested call.
        Take();
        // Made anew for each case, so an error logged for an earlier case is not counted again.
        LogCapture log;
        gameObject->SetLayer(c.layer);
        EXPECT_EQ(gameObject->GetLayer(), c.stored) << c.layer;
        EXPECT_EQ(log.Contains("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                               kConsoleError),
                  c.refused)
            << c.layer;
        // A refused layer must not be announced; an accepted one is announced once to the single
        // recorder.
        EXPECT_EQ(Take("OnLayersChanged").size(), c.refused ? 0u : 1u) << c.layer;
    }
}

// An active game object is in one of two lists, depending on whether its tag is 0. A change
// between the two appends it at the tail of the other list.
TEST_F(GameObjects, TagChangesMoveActiveGameObjectsToTheTailOfTheMatchingList)
{
    GameObject* first = MakeGameObject("First", {RecordingComponent::kClassID});
    GameObject* second = MakeGameObject("Second");
    GameObject* inactive = MakeGameObject("Inactive", {}, false);
    EXPECT_EQ(ActiveListNames(kUntaggedActiveGameObjects), (Names{"First", "Second"}));
    EXPECT_EQ(ActiveListNames(kTaggedActiveGameObjects), Names{});

    first->SetTag(5);
    // The tag is stored, as the check further down shows, but an inactive game object joins
    // neither list.
    inactive->SetTag(5);
    EXPECT_EQ(ActiveListNames(kTaggedActiveGameObjects), Names{"First"});
    EXPECT_EQ(ActiveListNames(kUntaggedActiveGameObjects), Names{"Second"});
    // First has the only recorder, so the single entry is its own. A tag change is announced with
    // the same message as a layer change.
    EXPECT_EQ(Take("OnLayersChanged"), (std::vector<Delivery>{{"OnLayersChanged", "First", 0}}));

    second->SetTag(6);
    // Second arrived later and stands behind First.
    EXPECT_EQ(ActiveListNames(kTaggedActiveGameObjects), (Names{"First", "Second"}));
    first->SetTag(0);
    EXPECT_EQ(ActiveListNames(kTaggedActiveGameObjects), Names{"Second"});
    EXPECT_EQ(ActiveListNames(kUntaggedActiveGameObjects), Names{"First"});
    EXPECT_EQ(inactive->GetTag(), 5);
    EXPECT_FALSE(inactive->IsInActiveList());

    // A destroyed game object leaves its list.
    DestroySingleObject(second);
    EXPECT_EQ(ActiveListNames(kTaggedActiveGameObjects), Names{});
}

TEST_F(GameObjects, QueriesReturnTheFirstMatchInListOrder)
{
    // The entries are 0 the rect transform, 1 plain, 2 recording, 3 plain.
    GameObject* gameObject =
        MakeGameObject("Queried", {PlainComponent::kClassID, RecordingComponent::kClassID, PlainComponent::kClassID},
                       true, FakeRectTransform::kClassID);
    Component* firstPlain = gameObject->GetComponentPtrAtIndex(1);
    EXPECT_EQ(gameObject->QueryComponentExactClassID(PlainComponent::kClassID), firstPlain);
    // Entry 0 has a class derived from Transform, which the exact query does not accept but the
    // derived query below does.
    EXPECT_EQ(gameObject->QueryComponentExactClassID(Transform::kClassID), nullptr);
    EXPECT_EQ(gameObject->QueryComponentDerivedFrom(Transform::kClassID), gameObject->GetComponentPtrAtIndex(0));
    EXPECT_EQ(gameObject->QueryComponentDerivedFrom(Component::kClassID), gameObject->GetComponentPtrAtIndex(0));
    // GameObject is not a base of the components, so nothing matches.
    EXPECT_EQ(gameObject->QueryComponentDerivedFrom(GameObject::kClassID), nullptr);
    EXPECT_EQ(gameObject->QueryTransform(), static_cast<Transform*>(gameObject->GetComponentPtrAtIndex(0)));
    // The transform counts as well: one transform, two plain components and one recorder make 4.
    EXPECT_EQ(gameObject->CountComponentsDerivedFrom(Component::kClassID), 4);
    EXPECT_EQ(gameObject->CountComponentsDerivedFrom(PlainComponent::kClassID), 2);
    EXPECT_EQ(gameObject->GetComponentIndex(gameObject->GetComponentPtrAtIndex(3)), 3);
    EXPECT_EQ(gameObject->GetComponentIndex(nullptr), -1);
}

// Runs once with an active and once with an inactive game object, since the awake mode is what
// differs between them.
TEST_F(GameObjects, AddedComponentsTakeTheHideFlagsAndWakeByActiveState)
{
    for (bool active : {true, false})
    {
        GameObject* gameObject = MakeGameObject(active ? "Active" : "Inactive", {}, active);
        gameObject->SetHideFlags(3);
        Take();
        RecordingComponent* component = Produce<RecordingComponent>();
        gameObject->AddComponentInternal(component);
        EXPECT_EQ(&component->GetGameObject(), gameObject);
        EXPECT_EQ(component->GetHideFlags(), 3);
        EXPECT_EQ(gameObject->GetComponentClassIDAtIndex(1), RecordingComponent::kClassID);
        // The newcomer is woken in both cases, with mode 8 below an active game object and mode 0
        // below an inactive one.
        EXPECT_EQ(Take("Awake"), (std::vector<Delivery>{{"Awake", gameObject->GetName(), active ? 8 : 0}}));

        // The flags are not just copied when a component is added; a later change reaches the
        // components too, the transform included.
        gameObject->SetHideFlags(9);
        EXPECT_EQ(component->GetHideFlags(), 9);
        EXPECT_EQ(TransformOf(gameObject).GetHideFlags(), 9);
    }
}

// Removes one of two recorders and then the other, so the message mask must survive the first step
// and empty with the second.
TEST_F(GameObjects, RemovingAComponentDetachesItAnnouncesItAndUpdatesTheMask)
{
    GameObject* gameObject = MakeGameObject("Holder", {RecordingComponent::kClassID, RecordingComponent::kClassID});
    Transform& transform = TransformOf(gameObject);
    EXPECT_EQ(gameObject->GetSupportedMessages(), kTransformChangedMessageMask);
    // The transform block holds its own note of who wants changes, which has to follow the game
    // object's mask.
    EXPECT_TRUE(transform.GetHierarchy()->HasChangeInterest(0));

    Component* removed = gameObject->GetComponentPtrAtIndex(2);
    gameObject->RemoveComponentAtIndex(2);
    // Removal detaches the component but does not destroy it, so it can still be read here.
    EXPECT_EQ(removed->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    const std::vector<Delivery> removals = Take("OnDidRemoveComponent");
    // The removed component has already left the list when the message goes out, and does not hear
    // of its own removal.
    ASSERT_EQ(removals.size(), 1u); // to the remaining recorder only
    // The message carries the component pointer, and the recorder kept its low 32 bits, so the
    // expected value is cut the same way.
    EXPECT_EQ(removals[0].value, static_cast<int32_t>(reinterpret_cast<uintptr_t>(removed)));
    // The recorder at entry 1 still handles the change message.
    EXPECT_TRUE(transform.GetHierarchy()->HasChangeInterest(0));

    gameObject->RemoveComponentAtIndex(1);
    EXPECT_EQ(gameObject->GetSupportedMessages(), 0u);
    EXPECT_FALSE(transform.GetHierarchy()->HasChangeInterest(0));
    gameObject->RemoveComponentAtIndex(5); // out of range: nothing
    EXPECT_EQ(gameObject->GetComponentCount(), 1);
}

TEST_F(GameObjects, DestructionStartKeepsTheMaskEmpty)
{
    GameObject* gameObject = MakeGameObject("Doomed", {RecordingComponent::kClassID});
    // From here on the mask stays at 0, even when a component that handles messages is added.
    gameObject->WillDestroyGameObject();
    EXPECT_TRUE(gameObject->IsDestroying());
    gameObject->AddComponentInternal(Produce<RecordingComponent>());
    EXPECT_EQ(gameObject->GetSupportedMessages(), 0u);
}

// The entries are 0 the transform, 1 a recorder, 2 plain, 3 a recorder. The first recorder removes
// the second while the layer message is being sent, so the second must not receive it.
TEST_F(GameObjects, SendingReachesComponentsStillPresentWhenAHandlerRemovesOne)
{
    GameObject* gameObject = MakeGameObject(
        "Senders", {RecordingComponent::kClassID, PlainComponent::kClassID, RecordingComponent::kClassID});
    RecordingComponent::s_Hook = [gameObject](RecordingComponent& self, const std::string& what)
    {
        // The test on the name is needed because the removal sends OnDidRemoveComponent to the
        // same recorder, which runs this hook again.
        if (what == "OnLayersChanged" && gameObject->GetComponentIndex(&self) == 1)
            gameObject->RemoveComponentAtIndex(3);
    };
    gameObject->SetLayer(2);
    EXPECT_EQ(Take("OnLayersChanged").size(), 1u);
    // The recorder at entry 1 is still there, so the message is still handled. No component here
    // registered for the quit message below.
    EXPECT_TRUE(gameObject->WillHandleMessage(kOnLayersChanged));
    EXPECT_FALSE(gameObject->WillHandleMessage(kOnApplicationQuit));
}

TEST_F(GameObjects, NamesAndCloneSettings)
{
    // Made inactive, so that the copied active flag can be told from that of an active source.
    GameObject* source = MakeGameObject("Source", {}, false);
    source->SetLayer(4);
    source->SetTag(20001);
    GameObject* target = Produce<GameObject>();
    GameObject::CopySettingsForClone(*source, *target);
    EXPECT_STREQ(target->GetName(), "Source");
    EXPECT_EQ(target->GetLayer(), 4u);
    EXPECT_EQ(target->GetTag(), 20001);
    EXPECT_FALSE(target->IsSelfActive());

    // A null name is accepted and stored as an empty one.
    target->SetName(nullptr);
    EXPECT_STREQ(target->GetName(), "");
    target->ResetToDefaults();
    EXPECT_EQ(target->GetLayer(), 0u);
    EXPECT_EQ(target->GetTag(), 0);
}

// --- Activation -----------------------------------------------------------

class Activation : public GameObjectTest
{
protected:
    // Builds a chain of three, each with a recorder, and drops the deliveries of the building so
    // that tests start from an empty list.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        root = MakeGameObject("Root", {RecordingComponent::kClassID});
        child = MakeChild("Child", root, {RecordingComponent::kClassID});
        grandchild = MakeChild("Grandchild", child, {RecordingComponent::kClassID});
        Take();
    }

    GameObject* root = nullptr;
    GameObject* child = nullptr;
    GameObject* grandchild = nullptr;
};

// The deepest game object is reported first and the one that was switched off last, so children go
// while their parents have not yet been told.
TEST_F(Activation, DeactivationRunsBottomUpAndLeavesTheActiveList)
{
    root->SetActive(false);
    EXPECT_EQ(Take("Deactivate"), (std::vector<Delivery>{{"Deactivate", "Grandchild", kNormalDeactivate},
                                                         {"Deactivate", "Child", kNormalDeactivate},
                                                         {"Deactivate", "Root", kNormalDeactivate}}));
    EXPECT_EQ(ActiveListNames(kUntaggedActiveGameObjects), Names{});
    EXPECT_FALSE(grandchild->IsActiveInHierarchy());
    // Switching off the root changes the root's own flag. The grandchild is inactive through its
    // parent but keeps its own flag.
    EXPECT_TRUE(grandchild->IsSelfActive());

    // Already inactive: only the flag changes.
    root->Deactivate(kWillDestroyGameObjectDeactivate);
    EXPECT_TRUE(Take().empty());
}

// Waking must wait until the walk has activated the whole tree. The hook looks at the root and the
// grandchild during each awake; if waking took place during the walk, the grandchild would wake
// before the root was in its list.
TEST_F(Activation, AwakeningRunsFromTheQueueAfterTheWholeWalk)
{
    root->SetActive(false);
    Take();
    std::vector<bool> allActiveAtAwake;
    // Captures locals by reference, which is fine as TearDown clears the hook before it destroys
    // the objects.
    RecordingComponent::s_Hook = [&](RecordingComponent&, const std::string& what)
    {
        if (what == "Awake")
            allActiveAtAwake.push_back(root->IsInActiveList() && grandchild->IsInActiveList());
    };
    root->SetActive(true);
    EXPECT_EQ(Take("Awake"),
              (std::vector<Delivery>{{"Awake", "Grandchild", 8}, {"Awake", "Child", 8}, {"Awake", "Root", 8}}));
    EXPECT_EQ(allActiveAtAwake, (std::vector<bool>{true, true, true}));
    // Game objects join the list on the way up, hence the deepest first.
    EXPECT_EQ(ActiveListNames(kUntaggedActiveGameObjects), (Names{"Grandchild", "Child", "Root"}));
}

// Wakes in reverse, to show that the installed waker decides the order.
std::vector<AwakeQueueEntry> g_QueuedEntries;
// Has the signature SetAwakeQueueRunner takes. It is a plain function and cannot capture anything,
// so the entries are copied to a global for the test to read.
void RecordAndWakeInReverse(const AwakeQueueEntry* entries, size_t count, int32_t mode)
{
    g_QueuedEntries.assign(entries, entries + count);
    // Counts down with an unsigned index: for a count of 6 it visits 5 to 0, and for 0 it does not
    // enter the loop.
    for (size_t i = count; i-- > 0;)
        Object::IDToPointer(entries[i].instanceID)->AwakeAfterLoad(mode);
}

TEST_F(Activation, TheInstalledWakerOrdersTheQueue)
{
    root->SetActive(false);
    Take();
    // Installed after the deactivation and before the activation under test. TearDown takes it out
    // again.
    SetAwakeQueueRunner(&RecordAndWakeInReverse);
    root->SetActive(true);
    ASSERT_EQ(g_QueuedEntries.size(), 6u); // a transform and a recorder per game object
    // The queue follows the walk: the grandchild's components first, in list order with the
    // transform ahead of the recorder.
    EXPECT_EQ(g_QueuedEntries[0].instanceID, TransformOf(grandchild).GetInstanceID());
    EXPECT_EQ(g_QueuedEntries[0].classID, Transform::kClassID);
    EXPECT_EQ(g_QueuedEntries[1].classID, RecordingComponent::kClassID);
    // Reversed by the waker, so the root comes first. The transforms are woken too but record
    // nothing.
    EXPECT_EQ(Take("Awake"),
              (std::vector<Delivery>{{"Awake", "Root", 8}, {"Awake", "Child", 8}, {"Awake", "Grandchild", 8}}));
}

// Being active takes the own flag and the flags of the parents together.
TEST_F(Activation, NothingWakesUnderAnInactiveParent)
{
    child->SetActive(false);
    grandchild->SetActive(false);
    Take();
    // Changes the own flag and nothing more, since Child is still off.
    grandchild->SetActive(true);
    EXPECT_TRUE(grandchild->IsSelfActive());
    EXPECT_FALSE(grandchild->IsActiveInHierarchy());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(ActiveListNames(kUntaggedActiveGameObjects), Names{"Root"});

    child->SetActive(true);
    // Switching on Child wakes the grandchild too, because its own flag was set again in the
    // meantime.
    EXPECT_EQ(Take("Awake"), (std::vector<Delivery>{{"Awake", "Grandchild", 8}, {"Awake", "Child", 8}}));
}

TEST_F(Activation, APersistentGameObjectIsNeverActive)
{
    GameObject* asset = MakeGameObject("Asset", {RecordingComponent::kClassID}, false);
    // The flag can be set on a persistent object, but it neither becomes active in the hierarchy,
    // nor wakes, nor enters a list.
    asset->SetIsPersistent(true);
    Take();
    asset->SetActive(true);
    EXPECT_TRUE(asset->IsSelfActive());
    EXPECT_FALSE(asset->IsActiveInHierarchy());
    EXPECT_TRUE(Take("Awake").empty());
    EXPECT_FALSE(asset->IsInActiveList());
}

TEST_F(Activation, ReenteringFromACallbackIsRefused)
{
    LogCapture log;
    // Child tries to switch itself on from inside its own deactivation, which is part of the
    // root's.
    RecordingComponent::s_Hook = [&](RecordingComponent& self, const std::string& what)
    {
        if (what == "Deactivate" && &self.GetGameObject() == child)
            child->SetActive(true);
    };
    root->SetActive(false);
    // The attempt is refused with one message, and the running deactivation goes on to its end.
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1);
    EXPECT_TRUE(Take("Awake").empty());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    // The mark of a change in progress must be gone again, or later changes would be refused as
    // well.
    EXPECT_FALSE(child->IsActivating());
}

// Moving under an inactive parent deactivates the moved subtree, and moving back wakes it. Both
// own flags stay on throughout; just the state of the parents differs.
TEST_F(Activation, ReparentingRefreshesTheActiveState)
{
    GameObject* inactiveRoot = MakeGameObject("Off", {RecordingComponent::kClassID});
    inactiveRoot->SetActive(false);
    Take();
    TransformOf(child).SetParent(&TransformOf(inactiveRoot));
    EXPECT_EQ(Take("Deactivate"), (std::vector<Delivery>{{"Deactivate", "Grandchild", 0}, {"Deactivate", "Child", 0}}));
    TransformOf(child).SetParent(&TransformOf(root));
    EXPECT_EQ(Take("Awake"), (std::vector<Delivery>{{"Awake", "Grandchild", 8}, {"Awake", "Child", 8}}));
}

// --- Load-time repair -----------------------------------------------------

class Repair : public GameObjectTest
{
protected:
    // A game object as a read leaves it: the list filled, each component
    // pointing back, nothing awake.
    GameObject* Loaded(const char* name, const std::vector<Component*>& components)
    {
        // Avoids AddComponentInternal on purpose, since that would wake the components and hand
        // down flags. A null component becomes an entry with class id 0.
        GameObject* gameObject = Produce<GameObject>();
        gameObject->SetName(name);
        for (Component* component : components)
        {
            gameObject->GetComponentContainer().push_back(
                ComponentPair{component != nullptr ? component->GetClassIDFromFlags() : 0, component});
            if (component != nullptr)
                component->SetGameObjectInternal(gameObject);
        }
        return gameObject;
    }

    // Reads the ids stored in the entries, not those of the components, so it also shows whether a
    // stale id was corrected.
    static std::vector<int32_t> ClassIDs(const GameObject* gameObject)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
            ids.push_back(gameObject->GetComponentClassIDAtIndex(i));
        return ids;
    }

    // A member, so it captures from before SetUp on. The tests that count the lines therefore also
    // expect nothing else to be logged.
    LogCapture log;
};

// The plain component is listed three times. The first entry stays and the other two are removed
// with a message each, which leaves the transform and one plain component.
TEST_F(Repair, DuplicateEntriesKeepTheFirst)
{
    Transform* transform = Produce<Transform>();
    PlainComponent* plain = Produce<PlainComponent>();
    GameObject* gameObject = Loaded("Dup", {transform, plain, plain, plain});
    gameObject->CheckConsistency();
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(log.Count("Object GameObject (named 'Dup') has multiple entries of the same PlainComponent component. "
                        "Removing it!"),
              2);
}

TEST_F(Repair, UnloadableComponentsAreDropped)
{
    FakePersistentManager persistent;
    // Read on the loading thread but not available any more.
    Component* lost = static_cast<Component*>(
        Object::Produce(PlainComponent::kClassID, 1000, kMemBaseObject, kCreateObjectFromNonMainThread));
    GameObject* first = Loaded("Partial", {Produce<Transform>(), lost});
    // An entry without a component whose class id is not registered here, in contrast to the
    // PlainComponent entry below.
    first->GetComponentContainer().push_back(ComponentPair{17, nullptr});
    GameObject* second = Loaded("Missing", {Produce<Transform>()});
    second->GetComponentContainer().push_back(ComponentPair{PlainComponent::kClassID, nullptr});
    first->CheckConsistency();
    second->CheckConsistency();

    EXPECT_EQ(ClassIDs(first), std::vector<int32_t>{Transform::kClassID});
    EXPECT_EQ(ClassIDs(second), std::vector<int32_t>{Transform::kClassID});
    // One message per game object: one for the component that is not available, one for the empty
    // entry.
    EXPECT_EQ(log.Count("Component PlainComponent could not be loaded when loading game object. Cleaning up!"), 2);
    EXPECT_EQ(log.lines().size(), 2u); // class 17 goes silently
    // The repair dropped the entry but not the object, which still has to be freed by the test.
    Object::DeleteUnregisteredObject(lost);
}

TEST_F(Repair, ComponentsOfOtherGameObjectsAreDroppedAndBrokenOwnersFixed)
{
    GameObject* other = MakeGameObject("Other", {PlainComponent::kClassID});
    Component* foreign = other->GetComponentPtrAtIndex(1);
    Transform* transform = Produce<Transform>();
    PlainComponent* orphan = Produce<PlainComponent>();
    // The orphan ends up at entry 1 and the foreign component, added next, at entry 2. They look
    // alike in the list and differ in the owner they point to.
    GameObject* gameObject = Loaded("Owner", {transform, orphan});
    gameObject->GetComponentContainer().push_back(ComponentPair{PlainComponent::kClassID, foreign});
    // Without an owner, the orphan is claimed by the game object that lists it. The foreign one
    // has another owner and is dropped instead.
    orphan->SetGameObjectInternal(nullptr);
    // A stale class id is corrected from the component.
    gameObject->GetComponentContainer()[1].classID = RecordingComponent::kClassID;

    gameObject->CheckConsistency();
    EXPECT_EQ(ClassIDs(gameObject), (std::vector<int32_t>{Transform::kClassID, PlainComponent::kClassID}));
    EXPECT_EQ(&orphan->GetGameObject(), gameObject);
    EXPECT_TRUE(log.Contains("Component (PlainComponent) has a broken GameObject reference. Fixing!", kConsoleError));
    EXPECT_TRUE(log.Contains("Failed to load component (PlainComponent)! Removing it!", kConsoleError));
    // The dropped component is marked through its hide flags, and its true owner keeps it.
    EXPECT_EQ(foreign->GetHideFlags(), 61);
    EXPECT_EQ(&foreign->GetGameObject(), other);
}

TEST_F(Repair, AMissingTransformIsAddedAtEntryZero)
{
    // Lists a plain component and no transform, so the new one must push it from entry 0 to entry
    // 1.
    GameObject* gameObject = Loaded("Bare", {Produce<PlainComponent>()});
    gameObject->CheckConsistency();
    EXPECT_EQ(ClassIDs(gameObject), (std::vector<int32_t>{Transform::kClassID, PlainComponent::kClassID}));
    EXPECT_EQ(log.Count("Transform component could not be found on game object. Adding one!"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
}

// The transform moves from entry 2 to entry 0 while the others keep their order, and nothing is
// logged.
TEST_F(Repair, TheTransformMovesToEntryZero)
{
    Transform* transform = Produce<Transform>();
    GameObject* gameObject = Loaded("Late", {Produce<PlainComponent>(), Produce<RecordingComponent>(), transform});
    gameObject->CheckConsistency();
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), transform);
    EXPECT_EQ(ClassIDs(gameObject),
              (std::vector<int32_t>{Transform::kClassID, PlainComponent::kClassID, RecordingComponent::kClassID}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Repair, ASecondTransformIsMergedIntoTheFirst)
{
    GameObject* child = MakeGameObject("Child");
    Transform* first = Produce<Transform>();
    Transform* second = Produce<Transform>();
    // The link is set by hand on both sides, as a read would leave it, so no hierarchy is built
    // for the second transform by a normal SetParent.
    second->GetChildrenInternal().push_back(&TransformOf(child));
    TransformOf(child).SetParentInternal(second);
    GameObject* gameObject = Loaded("Twice", {first, second});

    gameObject->CheckConsistency();
    EXPECT_EQ(ClassIDs(gameObject), std::vector<int32_t>{Transform::kClassID});
    EXPECT_EQ(gameObject->QueryTransform(), first);
    // The second transform's child must move to the one that is kept, or it would point to a
    // removed parent.
    EXPECT_EQ(TransformOf(child).GetParent(), first);
    EXPECT_EQ(log.Count("GameObject has multiple Transform components! Merged into single one."), 1);
    ExpectConsistentHierarchy(*first);
}

// The entries before the repair are 0 the plain transform, 1 a plain component and 2 the rect
// transform. The rect transform wins although it comes last, and takes over entry 0, the parent,
// the children and the pose.
TEST_F(Repair, ARectTransformReplacesAPlainTransformAndKeepsTheChildren)
{
    GameObject* gameObject = MakeGameObject("Panel", {PlainComponent::kClassID});
    GameObject* label = MakeChild("Label", gameObject);
    GameObject* parent = MakeGameObject("Canvas");
    TransformOf(gameObject).SetParent(&TransformOf(parent));
    TransformOf(gameObject).SetLocalPosition(Vector3f(3.0f, 4.0f, 5.0f));

    FakeRectTransform* rect = Produce<FakeRectTransform>();
    gameObject->GetComponentContainer().push_back(ComponentPair{FakeRectTransform::kClassID, rect});
    rect->SetGameObjectInternal(gameObject);
    gameObject->CheckConsistency();

    EXPECT_EQ(ClassIDs(gameObject), (std::vector<int32_t>{FakeRectTransform::kClassID, PlainComponent::kClassID}));
    EXPECT_EQ(gameObject->QueryTransform(), rect);
    EXPECT_EQ(TransformOf(label).GetParent(), rect);
    EXPECT_EQ(rect->GetParent(), &TransformOf(parent));
    // One name and not two: the new transform takes the old one's place under the parent.
    EXPECT_EQ(ChildNames(TransformOf(parent)), Names{"Panel"});
    EXPECT_TRUE(Near(rect->GetLocalPosition(), Vector3f(3.0f, 4.0f, 5.0f)));
    // x and y of the local position (3, 4, 5) also reach the rect transform through its position
    // hook.
    EXPECT_EQ(rect->positionX, 3.0f);
    EXPECT_EQ(rect->positionY, 4.0f);
    EXPECT_EQ(log.Count("GameObject has multiple Transform components! Merged into single one."), 1);
    ExpectConsistentHierarchy(TransformOf(parent));
}

// Here the rect transform already stands first, so it is kept in place, but the pose still comes
// from the plain transform that is removed.
TEST_F(Repair, AKeptRectTransformTakesTheOtherTransformsPose)
{
    FakeRectTransform* rect = Produce<FakeRectTransform>();
    Transform* plain = Produce<Transform>();
    plain->SetSerializedLocalTRS(Vector3f(1, 2, 3), Quaternionf::Identity(), Vector3f(2, 2, 2));
    GameObject* gameObject = Loaded("Panel", {rect, plain});
    gameObject->CheckConsistency();
    EXPECT_EQ(ClassIDs(gameObject), std::vector<int32_t>{FakeRectTransform::kClassID});
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(rect->positionX, 1.0f);
    EXPECT_EQ(rect->positionY, 2.0f);
}

// The same double transform as in a scene object, but persistent: the check reports it and leaves
// both entries.
TEST_F(Repair, APrefabKeepsItsTransforms)
{
    GameObject* gameObject = Loaded("Prefab", {Produce<Transform>(), Produce<Transform>()});
    gameObject->SetIsPersistent(true);
    gameObject->CheckConsistency();
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(log.Count("Prefab has multiple Transform components! Removing them automatically would not be safe."), 1);
    // Called directly with these arguments, it removes the second transform even here, and still
    // returns false.
    EXPECT_TRUE(gameObject->EnsureUniqueTransform(false, true) == false);
    EXPECT_EQ(gameObject->GetComponentCount(), 1);
}
} // namespace
