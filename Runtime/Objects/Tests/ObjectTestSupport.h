/*
 * Builds a small object model for tests: class templates that register under fixed ids, a fixture
 * that starts and stops the runtime around each test, and an in-memory persistent store. Callbacks
 * are handed to the registry first, then Object::RegisterAllClasses runs, and after that objects
 * can be produced by class id. Teardown goes the other way: live objects, class registration, and
 * last the runtime, which the fixture holds as a member. The store is reached through a global
 * interface pointer that its constructor sets and its destructor clears, so it matters when one is
 * created and destroyed within a test.
 */
#pragma once

// Stand-ins for the classes and subsystems that the object model serves but
// that are built elsewhere: engine classes under their real ids and names, a
// persistent store and the script wrapper hooks. Test code only.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Gives tests a std::vector, which compares element by element and which gtest can print when a
// check fails.
template <class T> std::vector<T> ToVector(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

// Lets a string literal be a template argument. N is deduced from the literal and includes the
// terminator ("GameObject" gives 11), so value can be used as a C string. The array has to stay
// public: a class with private members is not allowed as the type of a template parameter.
template <size_t N> struct ClassName
{
    constexpr ClassName(const char (&text)[N]) { std::copy_n(text, N, value); }
    char value[N];
};

// An engine class of the given id, base and name, with no state of its own.
template <int32_t ID, class Base, ClassName Name, bool Abstract = false> class TestClass : public Base
{
public:
    using Super = Base;
    static constexpr int32_t kClassID = ID;
    static inline ClassType s_ClassType;

    TestClass(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}
    int32_t GetClassID() const override { return ID; }

    static void RegisterClass()
    {
        if (Object::GetClassType(Base::kClassID) == nullptr)
            Base::RegisterClass();
        Object::RegisterClassType(ID, s_ClassType, &Base::s_ClassType, Name.value,
                                  static_cast<int32_t>(sizeof(TestClass)),
                                  Abstract ? &ProduceNothing : &ConstructObjectOfClass<TestClass>, Abstract);
    }
};

using TestGameObject = TestClass<1, EditorExtension, "GameObject">;
using TestComponent = TestClass<2, EditorExtension, "Component">;
using TestTransform = TestClass<4, TestComponent, "Transform">;
using TestBehaviour = TestClass<8, TestComponent, "Behaviour", true>;
using TestMonoBehaviour = TestClass<114, TestBehaviour, "MonoBehaviour">;
using TestRectTransform = TestClass<224, TestTransform, "RectTransform">;
using TestNamedObject = TestClass<130, EditorExtension, "NamedObject", true>;
using TestPreloadData = TestClass<150, TestNamedObject, "PreloadData">;
using TestTimeManager = TestClass<5, GlobalGameManager, "TimeManager">;
using TestInputManager = TestClass<13, GlobalGameManager, "InputManager">;
using TestGraphicsSettings = TestClass<30, GlobalGameManager, "GraphicsSettings">;
using TestQualitySettings = TestClass<47, GlobalGameManager, "QualitySettings">;
using TestTagManager = TestClass<78, GlobalGameManager, "TagManager">;
using TestPlayerSettings = TestClass<129, GlobalGameManager, "PlayerSettings">;
using TestBuildSettings = TestClass<141, GlobalGameManager, "BuildSettings">;
using TestNetworkManager = TestClass<149, GlobalGameManager, "NetworkManager">;
using TestMasterServerInterface = TestClass<155, GlobalGameManager, "MasterServerInterface">;
using TestRuntimeInitializeOnLoadManager = TestClass<300, GlobalGameManager, "RuntimeInitializeOnLoadManager">;
using TestRenderSettings = TestClass<104, LevelGameManager, "RenderSettings">;

// Hands the register callbacks of the base classes and the stand-ins to the
// registry, in no particular order, as the build's class list does.
inline void RegisterTestClassCallbacks()
{
    const std::pair<int32_t, ClassCallbackFunction> classes[] = {
        {TestTagManager::kClassID, &TestTagManager::RegisterClass},
        {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass},
        {GameManager::kClassID, &GameManager::RegisterClass},
        {TestComponent::kClassID, &TestComponent::RegisterClass},
        {EditorExtension::kClassID, &EditorExtension::RegisterClass},
        {TestBehaviour::kClassID, &TestBehaviour::RegisterClass},
        {TestNamedObject::kClassID, &TestNamedObject::RegisterClass},
        {TestRectTransform::kClassID, &TestRectTransform::RegisterClass},
        {TestTransform::kClassID, &TestTransform::RegisterClass},
        {TestMonoBehaviour::kClassID, &TestMonoBehaviour::RegisterClass},
        {TestGameObject::kClassID, &TestGameObject::RegisterClass},
        {TestPreloadData::kClassID, &TestPreloadData::RegisterClass},
        {LevelGameManager::kClassID, &LevelGameManager::RegisterClass},
        {TestTimeManager::kClassID, &TestTimeManager::RegisterClass},
        {TestInputManager::kClassID, &TestInputManager::RegisterClass},
        {TestGraphicsSettings::kClassID, &TestGraphicsSettings::RegisterClass},
        {TestQualitySettings::kClassID, &TestQualitySettings::RegisterClass},
        {TestRenderSettings::kClassID, &TestRenderSettings::RegisterClass},
        {TestPlayerSettings::kClassID, &TestPlayerSettings::RegisterClass},
        {TestBuildSettings::kClassID, &TestBuildSettings::RegisterClass},
        {TestNetworkManager::kClassID, &TestNetworkManager::RegisterClass},
        {TestMasterServerInterface::kClassID, &TestMasterServerInterface::RegisterClass},
        {TestRuntimeInitializeOnLoadManager::kClassID, &TestRuntimeInitializeOnLoadManager::RegisterClass},
    };
    // Just the register callback is given; the remaining callback slots are null for every class
    // in the list.
    for (const auto& c : classes)
        RegisterClassCallbacks(c.first, c.second, nullptr, nullptr, nullptr);
}

// The runtime start-up that comes before the object model (memory manager,
// runtime statics) for the lifetime of the object; shutdown in reverse.
struct RuntimeForTest
{
    RuntimeForTest()
    {
        // The calling thread is declared the main thread before anything else starts, so tests
        // have to use the object model from the thread that built the fixture.
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        RuntimeStaticRegistry::InitializeAll();
    }
    ~RuntimeForTest()
    {
        RuntimeStaticRegistry::CleanupAll();
        GetMemoryManager().ThreadCleanup();
    }
    // Not copyable, because the destructor of a copy would shut down the same global runtime a
    // second time.
    RuntimeForTest(const RuntimeForTest&) = delete;
    RuntimeForTest& operator=(const RuntimeForTest&) = delete;
};

// Destroys every object a test left in the ID map. Goes by id: an object
// may take others with it when it is destroyed.
inline void DestroyLiveObjects()
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(Object::kClassID, ids);
    // The ids are a snapshot and each is looked up again just before use. If a game object has
    // taken its components with it, their ids find nothing and are skipped, where stored pointers
    // would dangle.
    for (InstanceID id : ids)
        if (Object* object = Object::FindInIDMap(id))
            DestroySingleObject(object);
}

// Engine start-up up to class registration; shutdown in reverse.
class ObjectModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestClassCallbacks();
        Object::RegisterAllClasses();
    }
    void TearDown() override
    {
        // Objects go while their classes are still registered: the search works by class id, and
        // cleaning up the classes first would leave objects without type information.
        DestroyLiveObjects();
        Object::CleanupAllClasses();
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the memory
    // manager and the statics outlive every object that the fixture destroys.
    RuntimeForTest m_Runtime;

    template <class T> static T* Make(InstanceID id = 0, ObjectCreationMode mode = kCreateObjectDefault)
    {
        // The cast is unchecked and relies on T being the class registered under T::kClassID. The
        // default id 0 leaves it to Produce to pick one.
        return static_cast<T*>(Object::Produce(T::kClassID, id, kMemBaseObject, mode));
    }
};

// A persistent store over an in-memory table: files hold {local id → class
// id}; even positive ids are handed out by first reference. Records the
// calls the object model makes.
class FakePersistentManager : public IPersistentManager
{
public:
    // Ids start at firstID, so that several stores in one test do not collide.
    explicit FakePersistentManager(InstanceID firstID = 2) : m_NextID(firstID) { SetPersistentManagerInterface(this); }
    // Clears the global pointer and does not put an earlier store back. With two stores alive, the
    // one built last is in use, and destroying either of them leaves none installed.
    ~FakePersistentManager() override { SetPersistentManagerInterface(nullptr); }

    // Describes file content and nothing more: no object is made and no instance id is handed out
    // until the entry is referenced. Adding the same local id again replaces its class.
    void AddObject(const std::string& path, int64_t localID, int32_t classID) { m_Files[path][localID] = classID; }

    // Resolves in two steps, from instance id to path and local id and from there to the class to
    // produce. The call is recorded before the lookups, so failed loads appear in loadCalls too.
    Object* LoadObject(InstanceID id) override
    {
        loadCalls.push_back(id);
        auto it = m_Entries.find(id);
        if (it == m_Entries.end())
            return nullptr;
        // An id may be known while its file or local id is not, because ids are handed out without
        // looking at the files. Such a load returns null.
        auto file = m_Files.find(it->second.first);
        if (file == m_Files.end() || file->second.count(it->second.second) == 0)
            return nullptr;
        // Produced under the requested id, so references that hold this id find the object. It is
        // marked persistent afterwards, as an object that comes from a file.
        Object* object = Object::Produce(file->second[it->second.second], id, kMemBaseObject, kCreateObjectDefault);
        if (object != nullptr)
            object->SetIsPersistent(true);
        return object;
    }
    Object* FindLoadedOnLoadingThread(InstanceID) override { return nullptr; }
    Object* FindOrCreateOnLoadingThread(InstanceID id) override
    {
        // Records the request and finds nothing; a test that needs results overrides this and
        // calls it for the record.
        createOnLoadingThreadCalls.push_back(id);
        return nullptr;
    }
    // True once an id has been handed out, whether or not the file holds such an object. A true
    // answer can thus be followed by a failed load.
    bool IsObjectAvailable(InstanceID id) override { return m_Entries.count(id) != 0; }
    void MakeObjectUnpersistent(InstanceID id, int32_t mode) override
    {
        // Recorded even if the object is not loaded. The entry for the id stays in the table, so
        // the same id can be loaded again later.
        unpersistCalls.emplace_back(id, mode);
        if (Object* object = Object::FindInIDMap(id))
            object->SetIsPersistent(false);
    }
    InstanceID SerializedReferenceToInstanceID(const SerializedReference&) override { return 0; }
    SerializedReference InstanceIDToSerializedReference(InstanceID) override { return SerializedReference{}; }
    InstanceID InstanceIDForPathAndLocalID(const char* path, int64_t localID) override
    {
        // A linear search for an earlier reference keeps ids stable: asking again for the same
        // path and local id returns the same id.
        for (const auto& entry : m_Entries)
            if (entry.second.first == path && entry.second.second == localID)
                return entry.first;
        // With the default start the first two references get 2 and 4. The step of 2 keeps ids
        // even, provided that firstID is even.
        const InstanceID id = m_NextID;
        m_NextID += 2;
        m_Entries[id] = {path, localID};
        return id;
    }
    void LoadObjects(const InstanceID* ids, int32_t count) override
    {
        // The batch is recorded whole, and ids without a live object then go through LoadObject,
        // which adds them to loadCalls as well. An id repeated in the batch is loaded once if its
        // first load succeeded.
        loadObjectsCalls.emplace_back(ids, ids + count);
        for (int32_t i = 0; i < count; ++i)
            if (Object::FindInIDMap(ids[i]) == nullptr)
                LoadObject(ids[i]);
    }
    int32_t LoadFileCompletely(const char* path) override
    {
        // Loads nothing; it notes the path and returns whatever the test has put in
        // loadFileResult.
        loadFileCalls.push_back(path);
        return loadFileResult;
    }

    std::vector<InstanceID> loadCalls;
    std::vector<InstanceID> createOnLoadingThreadCalls;
    std::vector<std::pair<InstanceID, int32_t>> unpersistCalls;
    std::vector<std::vector<InstanceID>> loadObjectsCalls;
    std::vector<std::string> loadFileCalls;
    int32_t loadFileResult = 0;

private:
    // Path, then local id, to class id: the content of the files.
    std::map<std::string, std::map<int64_t, int32_t>> m_Files;
    // Instance id to path and local id, filled on first reference and never shortened.
    std::map<InstanceID, std::pair<std::string, int64_t>> m_Entries;
    InstanceID m_NextID;
};
