/*
 * Checks how native objects are tied to their managed wrappers and how native threads attach to
 * the scripting domain. The wrapper tests share a fixture built on the behaviour test support and
 * cover creation, binding, class mapping, destruction, searching and scriptable objects, judged by
 * pointers, recorded logs and reported calls. The thread tests have no fixture and start the
 * runtime themselves where they need it. Attachment belongs to a thread, so they gather results on
 * worker threads and compare them after joining.
 */
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace behaviour_test
{
namespace
{
using Strings = std::vector<std::string>;

class ScriptWrappers : public ScriptBehaviourTest
{
protected:
    // The game object must have a transform, because the pointer is dereferenced directly.
    static Transform& TransformOf(GameObject* gameObject) { return *gameObject->QueryTransform(); }
};

TEST_F(ScriptWrappers, EveryObjectHasOneWrapper)
{
    GameObject* gameObject = MakeGameObject("Player");
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(gameObject);
    ASSERT_NE(wrapper, nullptr);
    // Asking again must give the same managed object. The link is then followed from the wrapper
    // to the native object and from the instance id back to the wrapper.
    EXPECT_EQ(GetOrCreateScriptingWrapper(gameObject), wrapper);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), gameObject);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), gameObject->GetInstanceID());
    EXPECT_EQ(ScriptingWrapperForInstanceID(gameObject->GetInstanceID()), wrapper);
    // Id 0 and a null object stand for no object, so both give null and no wrapper is made.
    EXPECT_EQ(ScriptingWrapperForInstanceID(0), nullptr);
    EXPECT_EQ(GetOrCreateScriptingWrapper(nullptr), nullptr);
    // A script behaviour gets its wrapper from its script, never here.
    auto* bare = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    EXPECT_EQ(GetOrCreateScriptingWrapper(bare), nullptr);
    MonoBehaviour* scripted = AddBehaviour(*gameObject, ClassOf<Recorder>());
    EXPECT_EQ(GetOrCreateScriptingWrapper(scripted), scripted->GetInstance());
}

TEST_F(ScriptWrappers, RacingBindsEndWithOneWrapper)
{
    GameObject* gameObject = MakeGameObject("Shared");
    ScriptingClassPtr klass = ClassOf<scripting_test::GameObjectClass>();
    ScriptingDomainPtr domain = ScriptingGetCurrentDomain();
    ScriptingObjectPtr linked[2] = {};
    ScriptingObjectPtr made[2] = {};
    // Start gate for the race: a thread goes on to bind only once both have made their own wrapper
    // and the count is 2. Without it the first thread could finish before the second had anything
    // to bind.
    std::atomic<int> ready{0};
    auto bind = [&](int i)
    {
        // The thread is attached before it allocates a managed object and detached only after its
        // last use of one.
        ScriptingThreadPtr thread = ScriptingThreadAttach(domain);
        made[i] = ScriptingObjectNew(klass);
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        // The return value is the wrapper that ended up linked, which need not be the one passed
        // in. Each thread writes only its own array elements, so the arrays need no lock and are
        // read after the joins.
        linked[i] = BindScriptingWrapper(made[i], gameObject);
        ScriptingThreadDetach(thread);
    };
    std::thread first(bind, 0);
    std::thread second(bind, 1);
    first.join();
    second.join();
    EXPECT_EQ(linked[0], linked[1]);
    // Either thread may win, so the test accepts both outcomes and works out the loser from the
    // result.
    EXPECT_TRUE(linked[0] == made[0] || linked[0] == made[1]);
    EXPECT_EQ(gameObject->GetManagedWrapper(), linked[0]);
    ScriptingObjectPtr loser = linked[0] == made[0] ? made[1] : made[0];
    // The losing wrapper must hold no native pointer, or two managed objects would both claim the
    // same game object.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(loser), nullptr);
}

TEST_F(ScriptWrappers, ManagedClassesMapToEngineClassIDs)
{
    struct Case
    {
        const char* name;
        ScriptingClassPtr klass;
        int32_t classID;
    };
    // A script class maps to the engine class it derives from. Scriptable objects give the
    // MonoBehaviour id as well, since a native MonoBehaviour backs them too. A class outside the
    // engine hierarchy and a null class both give -1.
    const Case cases[] = {
        {"MonoBehaviour", ClassOf<scripting_test::MonoBehaviourClass>(), MonoBehaviour::kClassID},
        {"script behaviour", ClassOf<DerivedRecorder>(), MonoBehaviour::kClassID},
        {"ScriptableObject", ClassOf<ScriptableObjectClass>(), MonoBehaviour::kClassID},
        {"scriptable object", ClassOf<Settings>(), MonoBehaviour::kClassID},
        {"GameObject", ClassOf<scripting_test::GameObjectClass>(), GameObject::kClassID},
        {"Behaviour", ClassOf<scripting_test::Behaviour>(), Behaviour::kClassID},
        {"not an engine object", ClassOf<PlainClass>(), -1},
        {"null", nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetClassIDFromScriptingClass(c.klass), c.classID) << c.name;
}

TEST_F(ScriptWrappers, DestroyWithoutDelayDisablesTheObjectAndItsChildrenFirst)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeGameObject("Child");
    GameObject* grandchild = MakeGameObject("Grandchild");
    TransformOf(child).SetParent(&TransformOf(parent), KeepLocalPose);
    TransformOf(grandchild).SetParent(&TransformOf(child), KeepLocalPose);
    MonoBehaviour* behaviours[] = {AddBehaviour(*parent, ClassOf<Receiver>()),
                                   AddBehaviour(*child, ClassOf<Receiver>()),
                                   AddBehaviour(*grandchild, ClassOf<Receiver>())};
    // The id is kept because the pointer is dangling once the object is destroyed, while a lookup
    // by id then simply gives null.
    const InstanceID parentID = parent->GetInstanceID();
    DestroyObjectFromScripting(parentID, 0.0f);
    // Disabling reaches the object itself and its direct children. The grandchild, two levels
    // down, is still enabled at this point.
    EXPECT_FALSE(behaviours[0]->GetEnabled());
    EXPECT_FALSE(behaviours[1]->GetEnabled());
    EXPECT_TRUE(behaviours[2]->GetEnabled());
    // Even with a delay of 0 the object outlives the call; it goes when the delayed calls run for
    // kRunAfterUpdate.
    ASSERT_NE(::Object::IDToPointer(parentID), nullptr);
    m_Calls->Update(kRunAfterUpdate);
    EXPECT_EQ(::Object::IDToPointer(parentID), nullptr);
    // A delayed destroy leaves the behaviour enabled until it happens.
    GameObject* later = MakeGameObject("Later");
    MonoBehaviour* kept = AddBehaviour(*later, ClassOf<Receiver>());
    DestroyObjectFromScripting(kept->GetInstanceID(), 5.0f);
    EXPECT_TRUE(kept->GetEnabled());
    // Id 0 names no object; the call only has to return without failing.
    DestroyObjectFromScripting(0, 0.0f);
}

TEST_F(ScriptWrappers, FindingObjectsHonoursTheMode)
{
    GameObject* active = MakeGameObject("Active");
    GameObject* inactive = MakeGameObject("Inactive", false);
    MonoBehaviour* onActive = AddBehaviour(*active, ClassOf<Recorder>());
    MonoBehaviour* onInactive = AddBehaviour(*inactive, ClassOf<Recorder>());
    MonoBehaviour* asset = AddBehaviour(*MakeGameObject("Asset"), ClassOf<Recorder>());
    // Persistent objects count as assets, so the scene search leaves this one out although its
    // game object is active.
    asset->SetIsPersistent(true);
    MonoBehaviour* hidden = AddBehaviour(*MakeGameObject("Hidden"), ClassOf<Recorder>());
    hidden->SetHideFlags(4);
    ScriptingObjectPtr settings = CreateScriptableObjectFromType(ScriptingClassGetSystemType(ClassOf<Settings>()), true);
    ASSERT_NE(settings, nullptr);

    auto find = [](ScriptingClassPtr klass, int32_t mode)
    {
        std::vector<::Object*> found;
        ScriptingArrayPtr array = FindAllObjectsOfType(ScriptingClassGetSystemType(klass), mode);
        // A null array is read as no matches, so the helper returns an empty list for it.
        for (uintptr_t i = 0; array != nullptr && i < ScriptingArrayLength(array); ++i)
            found.push_back(ScriptingObjectGetCachedPtr(ScriptingArrayGetElement(array, i)));
        return found;
    };
    // Four Recorder behaviours exist, made in the order onActive, onInactive, asset, hidden. The
    // scene search drops the last three and keeps one; including assets drops only hidden;
    // including hidden keeps all four. The lists are compared in order, so a change in sorting
    // fails the test as well.
    struct Case
    {
        int32_t mode;
        std::vector<::Object*> expected;
    };
    // In ascending instance-id order: run-time ids count down, so the newest comes first.
    const Case cases[] = {{kFindObjectsIncludingAssets, {asset, onInactive, onActive}},
                          {kFindSceneObjects, {onActive}},
                          {kFindAllObjectsIncludingHidden, {hidden, asset, onInactive, onActive}}};
    for (const Case& c : cases)
        EXPECT_EQ(find(ClassOf<Recorder>(), c.mode), c.expected) << c.mode;
    // Scriptable objects have no game object and always count.
    EXPECT_EQ(find(ClassOf<Settings>(), kFindSceneObjects),
              (std::vector<::Object*>{ScriptingObjectGetCachedPtr(settings)}));
}

TEST_F(ScriptWrappers, FindingObjectsOfABadTypeIsReported)
{
    struct Case
    {
        ScriptingObjectPtr type;
        std::string error;
    };
    const Case cases[] = {
        {nullptr, "FindAllObjectsOfType: Invalid Type"},
        {ScriptingClassGetSystemType(ClassOf<PlainClass>()),
         "FindAllObjectsOfType: The type has to be derived from KavelEngine.Object. Type is PlainClass."},
    };
    for (const Case& c : cases)
    {
        scripting_test::LogRecorder log;
        // A bad type gives null rather than an empty array, and exactly one message that tells a
        // null type from one outside the engine hierarchy.
        EXPECT_EQ(FindAllObjectsOfType(c.type, kFindSceneObjects), nullptr);
        EXPECT_EQ(log.Messages(), (Strings{c.error}));
    }
}

TEST_F(ScriptWrappers, ScriptableObjectsAreCreatedByName)
{
    // Creation by name looks for a script, so both classes need one. Recorder has a script but the
    // wrong base class, which leads to a different error than the unknown name.
    MakeScript(ClassOf<Settings>());
    MakeScript(ClassOf<Recorder>());
    struct Case
    {
        const char* name;
        bool created;
        Strings errors;
    };
    const Case cases[] = {
        {"Nothing", false, {"Instance of Nothing couldn't be created because there is no script with that name."}},
        {"Recorder",
         false,
         {"Instance of Recorder couldn't be created. The the script class needs to derive from ScriptableObject."}},
        {"Settings", true, {}},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case keeps the messages of one case out of the next comparison.
        scripting_test::LogRecorder log;
        ScriptingObjectPtr made = CreateScriptableObjectByName(c.name);
        EXPECT_EQ(made != nullptr, c.created) << c.name;
        EXPECT_EQ(log.Messages(), c.errors) << c.name;
    }
    // Only the Settings case reports calls; the rejected Recorder must not have run any of its
    // methods.
    EXPECT_EQ(TakeCalls(), (Strings{"Settings.Awake", "Settings.OnEnable"}));
}

TEST_F(ScriptWrappers, AScriptableObjectMadeWithNewWarnsAndWorks)
{
    // Allocated directly, the wrapper has no native object behind it yet.
    // InitScriptableObjectFromConstructor makes one and links the two, which the checks below
    // follow in both directions.
    ScriptingObjectPtr wrapper = ScriptingObjectNew(ClassOf<Settings>());
    scripting_test::LogRecorder log;
    InitScriptableObjectFromConstructor(wrapper);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Game.Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new "
              "Settings.");
    EXPECT_EQ(entries[0].type, kLogTypeWarning);
    auto* behaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(wrapper));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetInstance(), wrapper);
    EXPECT_EQ(TakeCalls(), (Strings{"Settings.Awake", "Settings.OnEnable"}));
    // A wrapper that already has its object is left alone.
    InitScriptableObjectFromConstructor(wrapper);
    // Still one entry: the second call found the native object and did not warn again.
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(ScriptWrappers, HandleBoundObjectsLiveWhileTheirHandleDoes)
{
    // A zero slot means nothing has been made yet. The first call creates the object and stores
    // its handle here; the second finds the same object through that handle.
    ScriptingGCHandle slot = 0;
    ScriptingObjectPtr made = GetOrCreateHandleBoundObject(&slot, ClassOf<BitStreamClass>());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(slot, 0u);
    EXPECT_EQ(GetOrCreateHandleBoundObject(&slot, ClassOf<BitStreamClass>()), made);
    ScriptingGCHandle* back = nullptr;
    // The first field after the object header holds the address of the slot, so the managed object
    // can find its way back to it. The slot must therefore stay at the same address while the
    // object is in use.
    std::memcpy(&back, reinterpret_cast<char*>(made) + kScriptingObjectHeaderSize, sizeof(back));
    EXPECT_EQ(back, &slot);
    ScriptingGCHandleFree(slot);
}

TEST(ScriptThreads, AtMostFourNativeThreadsAttach)
{
    ASSERT_TRUE(scripting_test::StartRuntime());
    ScriptingDomainPtr domain = ScriptingGetCurrentDomain();
    // Guards attached and release, which the holders and the main thread share through the
    // condition variable.
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    // One byte per thread: the bits of a std::vector<bool> share words, so
    // threads setting their own entries would race.
    std::vector<char> got(kMaxAttachedScriptingThreads, 0);
    std::vector<std::thread> holders;
    for (int i = 0; i < kMaxAttachedScriptingThreads; ++i)
        holders.emplace_back(
            [&, i]
            {
                got[static_cast<size_t>(i)] = AttachCurrentThreadToScripting(domain) != nullptr;
                // A second attach of the same thread only counts.
                AttachCurrentThreadToScripting(domain);
                std::unique_lock<std::mutex> lock(mutex);
                ++attached;
                changed.notify_all();
                // Each holder stays attached until released, so the table is still full when the
                // fifth thread tries. The predicate also covers a release that was set before the
                // wait began.
                changed.wait(lock, [&] { return release; });
                // Detaching needs no shared test state, so the lock is given up first and the
                // holders can detach side by side.
                lock.unlock();
                // Two attaches need two detaches: the first lowers the count from 2 to 1, the
                // second really detaches the thread.
                DetachCurrentThreadFromScripting();
                DetachCurrentThreadFromScripting();
            });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return attached == kMaxAttachedScriptingThreads; });
    }
    // These start as true, the opposite of what is expected, so a result that was not written
    // cannot pass.
    bool fifthAttached = true;
    bool fifthDetached = true;
    bool fifthScoped = true;
    std::thread fifth(
        [&]
        {
            fifthAttached = AttachCurrentThreadToScripting(domain) != nullptr;
            fifthDetached = DetachCurrentThreadFromScripting();
            // With the table full the scope reports that it is not attached, and its destructor
            // must cope with having nothing to undo.
            ScriptingThreadAttachScope scope(domain);
            fifthScoped = scope.IsAttached();
        });
    // Must come before release is set; otherwise a holder could free its entry and let the fifth
    // thread in.
    fifth.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_EQ(got, std::vector<char>(kMaxAttachedScriptingThreads, 1));
    EXPECT_FALSE(fifthAttached);
    EXPECT_FALSE(fifthDetached);
    EXPECT_FALSE(fifthScoped);
    // The entries are free again.
    std::thread again([&] { fifthAttached = AttachCurrentThreadToScripting(domain) != nullptr && DetachCurrentThreadFromScripting(); });
    again.join();
    // Here the flag holds the combined result of attaching and detaching, so it is true only if
    // both worked.
    EXPECT_TRUE(fifthAttached);
}

TEST(ScriptThreads, AnAttachScopeAttachesOtherThreadsForItsLifetime)
{
    ASSERT_TRUE(scripting_test::StartRuntime());
    ScriptingDomainPtr domain = ScriptingGetCurrentDomain();
    const ScriptingThreadPtr mainThread = ScriptingThreadCurrent();
    {
        // The main thread is attached already, so the end of the scope must leave that attachment
        // in place.
        ScriptingThreadAttachScope scope(domain);
        EXPECT_TRUE(scope.IsAttached());
        EXPECT_EQ(ScriptingThreadCurrent(), mainThread);
    }
    EXPECT_EQ(ScriptingThreadCurrent(), mainThread);
    // Inside, nested scopes share one attachment; after the outer one ends
    // the thread is detached and its table entry is free.
    std::vector<bool> seen;
    std::thread worker(
        [&]
        {
            seen.push_back(ScriptingThreadCurrent() != nullptr);
            {
                ScriptingThreadAttachScope outer(domain);
                {
                    ScriptingThreadAttachScope inner(domain);
                    seen.push_back(inner.IsAttached() && ScriptingThreadCurrent() != nullptr);
                }
                seen.push_back(outer.IsAttached() && ScriptingThreadCurrent() != nullptr);
            }
            seen.push_back(ScriptingThreadCurrent() != nullptr);
            seen.push_back(DetachCurrentThreadFromScripting());
        });
    worker.join();
    // In order: not attached before the scopes, attached in the inner one, still attached after
    // the inner one ended, detached after the outer one, and no attachment left for the explicit
    // detach to undo.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true, false, false}));
}

TEST(ScriptThreads, TheThreadLocalSlotIsPerThread)
{
    int mine = 0;
    int theirs = 0;
    ScriptingThreadLocalSet(&mine);
    // Starts non-null, so the null expected below proves that the other thread really read an
    // empty slot.
    void* seen = &mine;
    std::thread other(
        [&]
        {
            seen = ScriptingThreadLocalGet();
            ScriptingThreadLocalSet(&theirs);
        });
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(ScriptingThreadLocalGet(), &mine);
}
} // namespace
} // namespace behaviour_test
