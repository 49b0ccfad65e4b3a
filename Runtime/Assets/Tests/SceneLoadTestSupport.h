#pragma once

// A small engine for the scene-loading tests and benchmarks: the real game
// object, transform, preload data and build settings classes, probe classes
// that record their wake-ups, a persistent manager over level files written
// into a temporary folder, the preload manager and an initial scene. Test code only.

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>
#include <utility>
#include <vector>

struct SceneProbeAwake
{
    int32_t classID;
    InstanceID instanceID;
    int32_t mode;
};

inline std::vector<SceneProbeAwake>& SceneProbeAwakes()
{
    static std::vector<SceneProbeAwake> awakes;
    return awakes;
}

// An engine class that records its wake-ups and stores no data.
template <int32_t ID, class Base, ClassName Name> class SceneProbe : public Base
{
public:
    using Super = Base;
    static constexpr int32_t kClassID = ID;
    static inline ClassType s_ClassType;

    SceneProbe(MemLabelId label, ObjectCreationMode mode) : Base(label, mode) {}
    int32_t GetClassID() const override { return ID; }
    void AwakeAfterLoad(int32_t mode) override
    {
        Base::AwakeAfterLoad(mode);
        SceneProbeAwakes().push_back({ID, this->GetInstanceID(), mode});
    }
    static void RegisterClass()
    {
        if (Object::GetClassType(Base::kClassID) == nullptr)
            Base::RegisterClass();
        Object::RegisterClassType(ID, s_ClassType, &Base::s_ClassType, Name.value,
                                  static_cast<int32_t>(sizeof(SceneProbe)), &ConstructObjectOfClass<SceneProbe>,
                                  false);
    }
};

using SceneObjectProbe = SceneProbe<260, EditorExtension, "SceneObjectProbe">;
using SceneMeshProbe = SceneProbe<43, NamedObject, "Mesh">;
using SceneRenderSettingsProbe = SceneProbe<104, LevelGameManager, "RenderSettings">;
using SceneInputManagerProbe = SceneProbe<13, GlobalGameManager, "InputManager">;
using ScenePhysicsManagerProbe = SceneProbe<55, GlobalGameManager, "PhysicsManager">;

// The "OnLevelWasLoaded" parameters that reached PlainComponent (which
// handles that message in these tests).
inline std::vector<int32_t>& LevelLoadedMessages()
{
    static std::vector<int32_t> received;
    return received;
}

inline void ReceiveLevelLoaded(Object*, int32_t, MessageData& data)
{
    LevelLoadedMessages().push_back(data.GetInt());
}

// What the script side would be told, one line per call.
inline std::vector<std::string>& SceneScriptCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The game-object tests' way of making a game object as the engine does.
struct SceneGameObjectMaker : GameObjectTest
{
    using GameObjectTest::MakeGameObject;
};

class SceneLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneProbeAwakes().clear();
        SceneScriptCalls().clear();
        LevelLoadedMessages().clear();
        const std::pair<int32_t, ClassCallbackFunction> plain[] = {
            {EditorExtension::kClassID, &EditorExtension::RegisterClass},
            {Component::kClassID, &Component::RegisterClass},
            {Transform::kClassID, &Transform::RegisterClass},
            {NamedObject::kClassID, &NamedObject::RegisterClass},
            {GameManager::kClassID, &GameManager::RegisterClass},
            {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass},
            {LevelGameManager::kClassID, &LevelGameManager::RegisterClass},
            {PreloadData::kClassID, &PreloadData::RegisterClass},
            {BuildSettings::kClassID, &BuildSettings::RegisterClass},
            {SceneObjectProbe::kClassID, &SceneObjectProbe::RegisterClass},
            {SceneMeshProbe::kClassID, &SceneMeshProbe::RegisterClass},
            {SceneRenderSettingsProbe::kClassID, &SceneRenderSettingsProbe::RegisterClass},
            {SceneInputManagerProbe::kClassID, &SceneInputManagerProbe::RegisterClass},
            {ScenePhysicsManagerProbe::kClassID, &ScenePhysicsManagerProbe::RegisterClass},
        };
        for (const auto& c : plain)
            RegisterClassCallbacks(c.first, c.second, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                               &GameObject::CleanupClass);
        RegisterClassCallbacks(PlainComponent::kClassID, &PlainComponent::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        MessageHandler::Initialize();
        GameObject::RegisterMessageHandler(PlainComponent::kClassID, kOnLevelWasLoaded, &ReceiveLevelLoaded,
                                           kMessageParamInt);
        Object::InitializeAllClasses();
        Object::PostInitializeAllClasses();
        MessageHandler::ResolveCallbacks();
        GetManagerContext().InitializeClassIDs();

        CreateFileSystem();
        CreateAsyncReadManager();
        InitPathNamePersistentManager();

        m_BuildSettings = static_cast<BuildSettings*>(
            Object::Produce(BuildSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_BuildSettings->scenes = {"Assets/Start.map", "Maps/Forest/level1.map"};
        m_BuildSettings->levelNames = {m_Folder / "level0", m_Folder / "level1"};
        SetManagerInContext(ManagerContext::kBuildSettings, m_BuildSettings);

        SceneManagerScriptHooks hooks;
        hooks.sceneLoaded = [](int32_t scene, int32_t mode)
        { SceneScriptCalls().push_back(FormatString("loaded %d %d", scene, mode)); };
        hooks.sceneUnloaded = [](int32_t scene) { SceneScriptCalls().push_back(FormatString("unloaded %d", scene)); };
        hooks.activeSceneChanged = [](int32_t previous, int32_t current)
        { SceneScriptCalls().push_back(FormatString("active %d %d", previous, current)); };
        SetSceneManagerScriptHooks(&hooks);

        m_Initial = GetRuntimeSceneManager().CreateInitialScene();
        SceneScriptCalls().clear();
    }

    void TearDown() override
    {
        DestroyPreloadManager();
        SetSceneManagerScriptHooks(nullptr);
        for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerInContext(slot, nullptr);
        DestroyLiveObjects();
        CleanupPersistentManager();
        DestroyFileSystem();
        Object::CleanupAllClasses();
    }

    std::string WriteLevel(const std::string& name, std::vector<std::pair<int64_t, int32_t>> objects)
    {
        return WriteSerializedObjectsFile(m_Folder / name, std::move(objects));
    }

    static bool Alive(InstanceID id) { return Object::FindInIDMap(id) != nullptr; }
    // A level file's ids are computed while it is open, so its objects are
    // found by class.
    static std::vector<InstanceID> LiveIDs(int32_t classID)
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(classID, ids, true);
        return ToVector(ids);
    }
    // Probe wake-ups of one class with one mode, by instance id.
    static std::vector<InstanceID> AwokenIDs(int32_t classID, int32_t mode)
    {
        std::vector<InstanceID> ids;
        for (const SceneProbeAwake& a : SceneProbeAwakes())
            if (a.classID == classID && a.mode == mode)
                ids.push_back(a.instanceID);
        return ids;
    }

    // Probe wake-ups of one class, by instance id.
    static std::vector<InstanceID> AwokenIDs(int32_t classID)
    {
        std::vector<InstanceID> ids;
        for (const SceneProbeAwake& a : SceneProbeAwakes())
            if (a.classID == classID)
                ids.push_back(a.instanceID);
        return ids;
    }

    // A live root game object with a transform and the given components.
    static GameObject* MakeRoot(const char* name, std::vector<int32_t> components = {})
    {
        return SceneGameObjectMaker::MakeGameObject(name, std::move(components));
    }

    // Runs the player-loop step until the operation is done.
    static void PumpUntilDone(AsyncOperation& operation)
    {
        while (!operation.IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
    }
    // Waits, without finishing anything, until the loading step is over.
    static void WaitUntilLoaded(PreloadManagerOperation& operation)
    {
        // The loading thread starts on the first main-thread step.
        GetPreloadManager().UpdatePreloadingSingleStep(0, 0);
        while (operation.GetStatus() == kPreloadOperationQueued)
            Thread::Sleep(0.001);
    }

    RuntimeForTest m_Runtime;
    LogCapture m_Log;
    TempFolder m_Folder;
    BuildSettings* m_BuildSettings = nullptr;
    RuntimeScene* m_Initial = nullptr;
};
