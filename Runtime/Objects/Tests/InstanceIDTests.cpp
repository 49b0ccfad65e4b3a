/*
 * Pins down how objects get their ids, enter and leave the id map, are looked up and are
 * destroyed. A FakePersistentManager, where a test declares one, records the calls that lookups
 * and destruction make to it. The Destruction fixture adds a probe class and scripting hooks that
 * append to one global list of strings, so a test can compare a whole sequence of steps at once.
 * Tests that name the first runtime ids run in a fresh process, since earlier tests would already
 * have moved the counter.
 */
#include "TestSupport/FreshProcess.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <string>
#include <thread>
#include <vector>

namespace
{
using InstanceIDs = ObjectModelTest;

TEST_F(InstanceIDs, RuntimeIdsCountDownFromMinusTwelveAndShareTheSceneHandleCounter)
{
    // The id counter lives as long as the process: its first ids show in a fresh one.
    ExpectInFreshProcess(
        [this]
        {
            {
                Object* first = Make<TestGameObject>();
                Object* second = Make<TestTransform>();
                // Draws from the same counter as the objects, which steps by -2: the handle takes
                // -16 between the second object's -14 and the third's -18.
                const InstanceID sceneHandle = Object::AllocateRuntimeInstanceID();
                Object* third = Make<TestGameObject>();
                EXPECT_EQ(first->GetInstanceID(), -12);
                EXPECT_EQ(second->GetInstanceID(), -14);
                EXPECT_EQ(sceneHandle, -16);
                EXPECT_EQ(third->GetInstanceID(), -18);
                EXPECT_EQ(Object::IDToPointer(-14), second);
                // A scene handle registers nothing.
                EXPECT_EQ(Object::FindInIDMap(-16), nullptr);
                EXPECT_EQ(second->GetClassIDFromFlags(), TestTransform::kClassID);
                EXPECT_STREQ(second->GetClassName(), "Transform");
            }
            TearDown();
        });
}

TEST_F(InstanceIDs, FlagsWordKeepsLabelHideFlagsPersistenceAndClassInTheirBits)
{
    Object* object = Object::Produce(TestTagManager::kClassID, 0, kMemManager);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetMemoryLabel(), kMemManager);

    struct Case
    {
        int32_t hideFlags;
        int32_t stored;
    };
    // Only the low six bits are kept.
    for (const Case& c : {Case{0x15, 0x15}, Case{0x3F, 0x3F}, Case{0x7F, 0x3F}, Case{0x41, 0x01}, Case{0, 0}})
    {
        // 0x7F loses bit 6 and reads back as 0x3F; 0x41 keeps only bit 0 and reads back as 0x01.
        // The mask matters because the hide flags fill bits 14 to 19 of the flags word: a seventh
        // bit would land on bit 20 and mark the object persistent.
        object->SetHideFlags(c.hideFlags);
        EXPECT_EQ(object->GetHideFlags(), c.stored) << c.hideFlags;
    }
    object->SetHideFlags(0x15);
    object->SetIsPersistent(true);
    // The label sits in the lowest bits, hide flags start at bit 14, persistence is bit 20 and the
    // class id starts at bit 21. Without the label the sum is 0x54000 + 0x100000 + 0x9C00000 =
    // 0x9D54000.
    const uint32_t expected = static_cast<uint32_t>(kMemManager) | (0x15u << 14) | (1u << 20) | (78u << 21);
    EXPECT_EQ(object->GetFlags(), expected);
    object->SetIsPersistent(false);
    EXPECT_EQ(object->GetFlags(), expected & ~(1u << 20));
    EXPECT_EQ(object->GetClassIDFromFlags(), 78);
}

TEST_F(InstanceIDs, MapHasItsInitialSizeAndTheJenkinsHash)
{
    EXPECT_EQ(GetInstanceIDMapBucketCount(), 131072u);
    // Reference values of the published six-step integer hash.
    EXPECT_EQ(HashInstanceID(0), 0x6b4ed927u);
    // Lookups would still succeed with a different hash, so only fixed values can reveal a change
    // to it.
    EXPECT_EQ(HashInstanceID(1), 0xb48681b6u);
    EXPECT_EQ(HashInstanceID(-12), 0x8a5e3b9bu);
    EXPECT_EQ(HashInstanceID(123456), 0xedbe1deau);
}

TEST_F(InstanceIDs, BatchRegistrationShrinksAndGrowsTheMapAsOneByOne)
{
    // Registered, then destroyed, so that the next round starts with a shrink
    // due; a round reserved for its batch ends at the size inserts one by one
    // reach, with every object found.
    static constexpr int kObjects = 20000;
    // Runs one cycle of create, register, look up and destroy, and returns the bucket count. The
    // cycles depend on each other, because each starts with the map the previous one left behind.
    auto round = [](bool reserve)
    {
        // The objects carry the even ids 2 to 40000, but this creation mode leaves them out of the
        // map until the locked loop below enters them.
        std::vector<Object*> objects;
        for (int i = 1; i <= kObjects; ++i)
            objects.push_back(Make<TestGameObject>(2 * i, kCreateObjectFromNonMainThread));
        // One lock spans the reservation and all the inserts, so no other thread can change the
        // map between sizing and filling it.
        Object::LockIDMap();
        if (reserve)
            Object::ReserveIDMapLockHeld(objects.size());
        for (Object* object : objects)
            Object::RegisterInstanceIDLockHeld(object);
        Object::UnlockIDMap();
        // Read while all 20000 objects are still mapped; after the destroy loop it would no longer
        // describe the size the inserts reached.
        const size_t buckets = GetInstanceIDMapBucketCount();
        int found = 0;
        for (int i = 1; i <= kObjects; ++i)
            found += Object::IDToPointer(2 * i) == objects[static_cast<size_t>(i - 1)] ? 1 : 0;
        EXPECT_EQ(found, kObjects) << reserve;
        for (Object* object : objects)
            DestroySingleObject(object);
        return buckets;
    };
    // The first round starts with the initial 131072 buckets and stays there. Its destroyed
    // entries make a shrink due, so the second round ends at 65536. The reserved rounds must reach
    // that same size, and the last one repeats the check from the state a reserved round leaves.
    EXPECT_EQ(round(false), 131072u);
    const size_t oneByOne = round(false);
    EXPECT_EQ(oneByOne, 65536u);
    EXPECT_EQ(round(true), oneByOne);
    EXPECT_EQ(round(true), oneByOne);
}

TEST_F(InstanceIDs, LookupAsksThePersistentManagerOnlyForPositiveMisses)
{
    FakePersistentManager persistent;
    persistent.AddObject("globalgamemanagers", 3, TestTagManager::kClassID);
    const InstanceID stored = persistent.InstanceIDForPathAndLocalID("globalgamemanagers", 3);
    const InstanceID unknown = persistent.InstanceIDForPathAndLocalID("globalgamemanagers", 99);
    Object* runtime = Make<TestGameObject>();

    // Zero, a negative miss and a hit are all answered without a load, which the empty call list
    // confirms.
    EXPECT_EQ(Object::IDToPointer(0), nullptr);
    EXPECT_EQ(Object::IDToPointer(-400), nullptr);
    EXPECT_EQ(Object::IDToPointer(runtime->GetInstanceID()), runtime);
    EXPECT_TRUE(persistent.loadCalls.empty());

    // A positive miss makes the manager load the object, which comes back mapped under the
    // requested id and marked persistent.
    Object* loaded = Object::IDToPointer(stored);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), stored);
    EXPECT_TRUE(loaded->IsPersistent());
    EXPECT_EQ(Object::IDToPointer(stored), loaded); // now a hit
    EXPECT_EQ(Object::IDToPointer(unknown), nullptr);
    // The stored id appears once although it was looked up twice, because the second lookup hit
    // the map. The unknown id appears too: its load was tried and gave nothing.
    EXPECT_EQ(persistent.loadCalls, (std::vector<InstanceID>{stored, unknown}));
}

TEST_F(InstanceIDs, ThreadSafeAndLoadingThreadLookups)
{
    FakePersistentManager persistent;
    Object* object = Make<TestGameObject>();
    const InstanceID id = object->GetInstanceID();

    EXPECT_EQ(Object::IDToPointerThreadSafe(id, 1), object);
    EXPECT_EQ(Object::IDToPointerThreadSafe(id, 0), object);
    EXPECT_EQ(Object::IDToPointerThreadSafe(0, 1), nullptr);
    // A locked miss never starts a load.
    EXPECT_EQ(Object::IDToPointerThreadSafe(40, 1), nullptr);
    EXPECT_TRUE(persistent.loadCalls.empty());

    EXPECT_EQ(Object::ResolveReadReference(id, false), object);
    // With true, a miss goes to the manager's loading-thread creation instead of a normal load.
    // The answer is still null here, and loadCalls stays empty.
    EXPECT_EQ(Object::ResolveReadReference(40, true), nullptr);
    EXPECT_EQ(persistent.createOnLoadingThreadCalls, std::vector<InstanceID>{40});
    EXPECT_TRUE(persistent.loadCalls.empty());

    EXPECT_TRUE(Object::IsObjectAvailable(id));
    EXPECT_FALSE(Object::IsObjectAvailable(-1000));
    const InstanceID known = persistent.InstanceIDForPathAndLocalID("file", 1);
    // An id the manager has handed out counts as available although its object is not in memory.
    EXPECT_TRUE(Object::IsObjectAvailable(known));

    InstanceID ids[] = {id, -1000, known, 0};
    // Only ids whose object is in memory become 0. The known id is available but not loaded, so it
    // stays, and so does -1000.
    Object::ClearLoadedInstanceIDs(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], -1000);
    EXPECT_EQ(ids[2], known);
}

TEST_F(InstanceIDs, InsertingAnIdThatIsMappedKeepsTheFirstObject)
{
    Object* first = Make<TestGameObject>(100);
    // The second object is still produced and carries id 100, so two objects share the id while
    // the map leads to the first. Removal therefore has to compare the object and not just the id.
    Object* second = Make<TestTransform>(100);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetInstanceID(), 100);
    EXPECT_EQ(Object::IDToPointer(100), first);
    // Destroying the one that was not entered leaves the first mapped.
    DestroySingleObject(second);
    EXPECT_EQ(Object::IDToPointer(100), first);
    DestroySingleObject(first);
    // FindInIDMap looks at the map alone; IDToPointer would treat this positive miss as a reason
    // to ask the persistent manager.
    EXPECT_EQ(Object::FindInIDMap(100), nullptr);
}

TEST_F(InstanceIDs, ReservedMapKeysAreRefused)
{
    LogCapture log;
    for (InstanceID reserved : {-1, -2})
    {
        // Refusal concerns the map only: the object is still produced, and as it cannot be found
        // by id, the test has to destroy it through this pointer.
        Object* object = Make<TestGameObject>(reserved);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(Object::FindInIDMap(reserved), nullptr);
        DestroySingleObject(object);
    }
    EXPECT_EQ(log.Count("it is reserved by the instance id map"), 2);
}

TEST_F(InstanceIDs, CreationModesDecideWhoRegisters)
{
    // Checks the first runtime ids: see above.
    ExpectInFreshProcess(
        [this]
        {
            {
                // Loading thread: the id is kept, the map is left to the persistent manager.
                Object* loaded = Make<TestGameObject>(42, kCreateObjectFromNonMainThread);
                EXPECT_EQ(loaded->GetInstanceID(), 42);
                EXPECT_EQ(loaded->GetClassIDFromFlags(), TestGameObject::kClassID);
                EXPECT_EQ(Object::FindInIDMap(42), nullptr);
                Object::LockIDMap();
                Object::RegisterInstanceIDLockHeld(loaded);
                Object::UnlockIDMap();
                EXPECT_EQ(Object::FindInIDMap(42), loaded);

                // Cloning holds the lock around all of its productions.
                Object::LockIDMap();
                // This mode enters the object into the map itself while relying on the lock the
                // caller holds. Id 0 draws the next runtime id, -12, whereas the explicit 44 below
                // is used as given.
                Object* cloneA = Make<TestGameObject>(0, kCreateObjectDefaultNoLock);
                Object* cloneB = Make<TestTransform>(44, kCreateObjectDefaultNoLock);
                Object::UnlockIDMap();
                EXPECT_EQ(cloneA->GetInstanceID(), -12);
                EXPECT_EQ(Object::FindInIDMap(-12), cloneA);
                EXPECT_EQ(Object::FindInIDMap(44), cloneB);

                // Abstract classes and unknown ids produce nothing and draw no id.
                EXPECT_EQ(Object::Produce(GlobalGameManager::kClassID), nullptr);
                EXPECT_EQ(Object::Produce(0), nullptr);
                EXPECT_EQ(Object::Produce(77), nullptr);
                // -14 directly follows -12, so neither the three refused calls nor the explicit
                // ids 42 and 44 took anything from the counter.
                EXPECT_EQ(Make<TestGameObject>()->GetInstanceID(), -14);
            }
            TearDown();
        });
}

TEST_F(InstanceIDs, TypedReferencesReadNullForAnotherClass)
{
    Object* transform = Make<TestTransform>();
    const PPtr<TestComponent> asComponent(transform->GetInstanceID());
    const PPtr<TestGameObject> asGameObject(transform->GetInstanceID());
    const PPtr<Object> asObject(transform->GetInstanceID());
    EXPECT_EQ(static_cast<Object*>(asComponent), transform);
    // The id is mapped, but its object is no game object, so the reference reads null rather than
    // giving out a pointer of the wrong type.
    EXPECT_EQ(static_cast<Object*>(asGameObject), nullptr);
    EXPECT_EQ(static_cast<Object*>(asObject), transform);
    EXPECT_EQ(static_cast<Object*>(PPtr<TestComponent>()), nullptr);
    EXPECT_EQ(PPtr<TestComponent>(static_cast<TestComponent*>(transform)).GetInstanceID(), transform->GetInstanceID());
}

// --- Event callbacks and destruction ---------------------------------------

std::vector<std::string> g_Events;

// Logs its cleanup and its destructor to g_Events, so that tests can place both among the
// callbacks and hook calls of a destruction.
class ProbeObject : public EditorExtension
{
public:
    static constexpr int32_t kClassID = 250;
    static inline ClassType s_ClassType;
    ProbeObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~ProbeObject() override { g_Events.push_back("destructor"); }
    int32_t GetClassID() const override { return kClassID; }
    // Records whether the probed id is still mapped and whether the object still knows its own id.
    // It asks FindInIDMap because IDToPointer could start loading the very object that is being
    // destroyed.
    void CleanupBeforeDestroy() override
    {
        g_Events.push_back(std::string("cleanup") + (Object::FindInIDMap(m_ProbedID) ? " mapped" : " unmapped") +
                           (GetInstanceID() != 0 ? " with id" : " without id"));
    }
    static void RegisterClass()
    {
        Object::RegisterClassType(kClassID, s_ClassType, &EditorExtension::s_ClassType, "Probe",
                                  static_cast<int32_t>(sizeof(ProbeObject)), &ConstructObjectOfClass<ProbeObject>,
                                  false);
    }
    // Filled in by MakeProbe after production, since a runtime id is not known before then.
    InstanceID m_ProbedID = 0;
};

// The user data must be a null-terminated string, as it becomes the label of the entry: "c" with
// kind 2 gives "c kind 2 with id". A null pointer must not be registered with this callback.
void RecordEvent(void* userData, Object* sender, int32_t kind)
{
    g_Events.push_back(std::string(static_cast<const char*>(userData)) + " kind " + std::to_string(kind) +
                       (sender->GetInstanceID() != 0 ? " with id" : " without id"));
}

// Removes the node it was called from, found by the same function and user data, while the walk
// over the callbacks is still under way.
void RemoveSelf(void* userData, Object* sender, int32_t kind)
{
    RecordEvent(userData, sender, kind);
    Object::RemoveEventCallback(*sender, &RemoveSelf, userData);
}

// Returns the same non-null address on every call, so tests can compare it. The memory is never
// read as a wrapper, because the fixture's hooks ignore that argument.
ScriptingObjectPtr FakeWrapper()
{
    static char wrapperMemory[32];
    return reinterpret_cast<ScriptingObjectPtr>(wrapperMemory);
}

class Destruction : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        g_Events.clear();
        ProbeObject::RegisterClass();
        ObjectScriptingHooks hooks;
        hooks.gcHandleNew = [](ScriptingObjectPtr) -> ScriptingGCHandle
        {
            g_Events.push_back("handle new");
            // A recognisable handle: "handle free 77" in the log shows that the handle given out
            // here is the one released.
            return 77;
        };
        hooks.gcHandleFree = [](ScriptingGCHandle handle)
        { g_Events.push_back("handle free " + std::to_string(handle)); };
        hooks.setCachedPtr = [](ScriptingObjectPtr, Object* object)
        { g_Events.push_back(object ? "cached pointer set" : "cached pointer cleared"); };
        SetObjectScriptingHooks(&hooks);
    }
    void TearDown() override
    {
        // Probes are registered after the class table is built, so the
        // fixture's sweep by class does not see them.
        for (InstanceID id : m_Probes)
            if (Object* probe = Object::FindInIDMap(id))
                DestroySingleObject(probe);
        // The hooks go after the leftover probes, whose destruction may still have to release a
        // wrapper handle through them.
        SetObjectScriptingHooks(nullptr);
        ObjectModelTest::TearDown();
    }

    // Id 0 draws a runtime id; any other value is used as given. The resulting id is read back
    // from the object, so both cases are probed and remembered alike.
    ProbeObject* MakeProbe(InstanceID id = 0)
    {
        ProbeObject* probe = static_cast<ProbeObject*>(Object::Produce(ProbeObject::kClassID, id));
        probe->m_ProbedID = probe->GetInstanceID();
        m_Probes.push_back(probe->GetInstanceID());
        return probe;
    }

    // Holds ids rather than pointers because tests destroy most probes themselves: an id that is
    // gone is simply not found at tear-down, while a stale pointer could not be recognised.
    std::vector<InstanceID> m_Probes;
};

TEST_F(Destruction, RunsTheEngineOrder)
{
    FakePersistentManager persistent;
    ProbeObject* probe = MakeProbe(24);
    probe->SetIsPersistent(true);
    char a[] = "a", b[] = "b", c[] = "c";
    Object::AddEventCallback(*probe, &RecordEvent, a);
    Object::AddEventCallback(*probe, &RecordEvent, b);
    Object::AddEventCallback(*probe, &RecordEvent, c);
    probe->SetManagedWrapper(FakeWrapper());
    EXPECT_EQ(probe->GetManagedWrapperHandle(), 77u);
    // Drops the "handle new" entry from attaching the wrapper, so the list holds destruction steps
    // only.
    g_Events.clear();

    DestroySingleObject(probe);

    // Callbacks run newest first, while the sender still has its id. By the time of cleanup the id
    // has left the map, though the object still knows it. The wrapper's cached pointer is cleared
    // before its handle is freed, and the destructor comes last.
    const std::vector<std::string> expected = {
        "c kind 2 with id",       "b kind 2 with id", "a kind 2 with id", "cleanup unmapped with id",
        "cached pointer cleared", "handle free 77",   "destructor",
    };
    EXPECT_EQ(g_Events, expected);
    EXPECT_EQ(persistent.unpersistCalls, (std::vector<std::pair<InstanceID, int32_t>>{{24, kDestroyFromFile}}));
    EXPECT_EQ(Object::IDToPointer(24), nullptr);
    // Null must be accepted; the check is that the call returns.
    DestroySingleObject(nullptr);
}

TEST_F(Destruction, RuntimeObjectIsGoneForGood)
{
    FakePersistentManager persistent;
    ProbeObject* probe = MakeProbe();
    const InstanceID id = probe->GetInstanceID();
    DestroySingleObject(probe);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_TRUE(persistent.unpersistCalls.empty()); // never persistent
    EXPECT_TRUE(persistent.loadCalls.empty());      // a negative miss never loads
}

TEST_F(Destruction, RemoveDropsOneMatchingNode)
{
    ProbeObject* probe = MakeProbe();
    char a[] = "a", b[] = "b";
    Object::AddEventCallback(*probe, &RecordEvent, a);
    Object::AddEventCallback(*probe, &RecordEvent, b);
    // The same function and user data are added twice, so the list reads a, b, a from newest to
    // oldest.
    Object::AddEventCallback(*probe, &RecordEvent, a);
    Object::RemoveEventCallback(*probe, &RecordEvent, a);
    EXPECT_TRUE(Object::HasEventCallback(*probe, &RecordEvent, a));
    Object::RemoveEventCallback(*probe, &RecordEvent, nullptr); // no match: nothing changes
    // A match needs both parts: b is registered, but with RecordEvent, so its node stays.
    Object::RemoveEventCallback(*probe, &RemoveSelf, b);
    Object::InvokeEventCallbacks(*probe, kObjectEventBecameVisible);
    // b comes before a, which shows that the removal took the newer of the two a nodes; dropping
    // the older one would have given a, then b.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"b kind 0 with id", "a kind 0 with id"}));

    Object::RemoveEventCallback(*probe, &RecordEvent, a);
    Object::RemoveEventCallback(*probe, &RecordEvent, b);
    EXPECT_FALSE(Object::HasEventCallback(*probe, &RecordEvent, a));
    EXPECT_EQ(probe->GetEventCallbacks(), nullptr);
}

TEST_F(Destruction, ACallbackMayRemoveItsOwnNodeWhileCalled)
{
    ProbeObject* probe = MakeProbe();
    char a[] = "a", b[] = "b";
    Object::AddEventCallback(*probe, &RecordEvent, a);
    Object::AddEventCallback(*probe, &RemoveSelf, b);
    // The callback for b is newest and runs first, removing its own node. The walk must still
    // reach a, so it cannot depend on the node just called. The second walk finds a alone.
    Object::InvokeEventCallbacks(*probe, kObjectEventBecameInvisible);
    Object::InvokeEventCallbacks(*probe, kObjectEventBecameVisible);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"b kind 1 with id", "a kind 1 with id", "a kind 0 with id"}));
}

TEST_F(Destruction, ByInstanceIdForgetsWithoutRecordingInTheFile)
{
    FakePersistentManager persistent;
    ProbeObject* probe = MakeProbe(30);
    probe->SetIsPersistent(true);
    g_Events.clear();
    // Runs the same cleanup and destructor, but passes kDontDestroyFromFile to the manager where
    // DestroySingleObject passes kDestroyFromFile.
    DestroyObjectByInstanceID(30);
    DestroyObjectByInstanceID(32); // not in memory: only the persistent manager hears of it
    EXPECT_EQ(g_Events, (std::vector<std::string>{"cleanup unmapped with id", "destructor"}));
    EXPECT_EQ(persistent.unpersistCalls,
              (std::vector<std::pair<InstanceID, int32_t>>{{30, kDontDestroyFromFile}, {32, kDontDestroyFromFile}}));
    EXPECT_EQ(Object::FindInIDMap(30), nullptr);
}

TEST_F(Destruction, ManagedWrapperAttachAndDetach)
{
    ProbeObject* probe = MakeProbe();
    probe->SetManagedWrapper(nullptr); // nothing attached: nothing happens
    probe->SetManagedWrapper(FakeWrapper());
    probe->SetManagedWrapper(FakeWrapper()); // the first handle must not stay pinned
    EXPECT_EQ(probe->GetManagedWrapper(), FakeWrapper());
    probe->SetManagedWrapper(nullptr);
    EXPECT_EQ(probe->GetManagedWrapper(), nullptr);
    EXPECT_EQ(probe->GetManagedWrapperHandle(), 0u);
    // The second attach frees the old handle before taking a new one and leaves the cached pointer
    // alone. Only the detach clears the pointer, again before freeing the handle. The initial null
    // call leaves no entry.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"handle new", "handle free 77", "handle new",
                                                  "cached pointer cleared", "handle free 77"}));
}

TEST_F(InstanceIDs, FindObjectsOfTypeSortsRuntimeIdsBeforePersistentOnes)
{
    Object* persistentA = Make<TestGameObject>(8);
    Object* runtimeA = Make<TestGameObject>();
    Object* persistentB = Make<TestGameObject>(4);
    Object* runtimeB = Make<TestGameObject>();
    Object* transform = Make<TestTransform>();
    Make<TestTagManager>();

    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(TestGameObject::kClassID, found, true);
    // Plain ascending order by id: the counter runs downwards, so the later runtimeB has the lower
    // id and comes first, followed by 4 and 8.
    EXPECT_EQ(ToVector(found), (std::vector<Object*>{runtimeB, runtimeA, persistentB, persistentA}));

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(TestComponent::kClassID, ids, true);
    // Asking for a base class also finds derived ones: the transform is returned as a component.
    EXPECT_EQ(ToVector(ids), std::vector<InstanceID>{transform->GetInstanceID()});

    found.clear();
    Object::FindObjectsOfType(EditorExtension::kClassID, found, false);
    // Four game objects and the transform; the tag manager is not an EditorExtension. This search
    // is unsorted, so only the count is compared.
    EXPECT_EQ(found.size(), 5u);
}

TEST_F(InstanceIDs, ChangesOffTheMainThreadAreReportedUnlessIntegrating)
{
    LogCapture log;
    Object* made = nullptr;
    // Joining at once makes it valid to read the pointer afterwards. The change is reported but
    // not refused: an object still comes back.
    std::thread([&] { made = Make<TestGameObject>(); }).join();
    EXPECT_TRUE(log.Contains("off the main thread", kConsoleAssert));
    ASSERT_NE(made, nullptr);

    log.clear();
    Object* loaded = Make<TestGameObject>(60, kCreateObjectFromNonMainThread);
    std::thread(
        [&]
        {
            // Registration between these two calls counts as integration, so it leaves no report
            // although it runs off the main thread.
            Object::BeginIDMapIntegration();
            Object::RegisterInstanceID(loaded);
            Object::EndIDMapIntegration();
        })
        .join();
    DestroySingleObject(made);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(Object::FindInIDMap(60), loaded);
}

// Uses no fixture, so neither the map nor the class table exists, as the bucket count of 0 shows.
// If other tests ran earlier in the same process, their tear-down must have removed both.
TEST(InstanceIDsBeforeStartUp, LookupsAnswerNullAndRegistrationIsRefused)
{
    LogCapture log;
    EXPECT_EQ(Object::IDToPointer(-12), nullptr);
    EXPECT_EQ(GetInstanceIDMapBucketCount(), 0u);
    EXPECT_EQ(Object::Produce(1), nullptr); // nothing registered yet
}
} // namespace
