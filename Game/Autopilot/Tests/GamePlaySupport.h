#pragma once

#include "Classes/KavelView.h"
#include "Classes/ShellOptions.h"
#include "Platform/System/Device.h"
#include "Platform/System/DriverOptions.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/PresentedFrames.h"
#include "Game/Characters/Character.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/SettingsMenu.h"
#include "Game/Menus/TitleMenu.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/ScreenFader.h"
#include "Game/World/WorldMap.h"
#include "Game/Views/PanelAnimator.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/IOSLayerInstall.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tools/GameData/GameData.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The object of that name at or below `root`, or null.
inline GameObject* FindInHierarchy(GameObject& root, const std::string& name)
{
    if (name == root.GetName())
        return &root;
    const Transform& transform = *root.QueryTransform();
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (GameObject* found = FindInHierarchy(transform.GetChild(i).GetGameObject(), name))
            return found;
    return nullptr;
}

// Headless play of the game's data: a sandbox per test (its persistent data
// path and preferences), the data written by the game's data tool, the
// player started in this process, frames stepped with input delivered as the
// event script delivers it. The script runtime starts once per process, so
// each play runs in a fresh copy (ExpectInFreshProcess).
class GamePlay : public SandboxFixture
{
public:
    // Game time follows the frames, 1/60 s each, as the driver's virtual
    // clock does, so that two plays of the same frames agree.
    static double PlayClock() { return static_cast<double>(PlayFrames()) * sys::HeadlessDriver::kFrameSeconds; }
    static int& PlayFrames()
    {
        static int frames = 0;
        return frames;
    }

    // The folder kavel-make-game-data writes, in folder: a copy of the one
    // the build wrote with the tool (which writes the same folder every run);
    // the debug build's from the tool itself. False with a failure when it fails.
    static bool MakeGameData(const std::string& folder, bool debugBuild = false)
    {
        if (debugBuild)
            return RunGameDataTool(folder, true);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!error)
            std::filesystem::copy(KAVEL_GAME_DATA_FOLDER, folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing,
                                  error);
        EXPECT_FALSE(error) << "copying " << KAVEL_GAME_DATA_FOLDER << " to " << folder << ": " << error.message();
        return !error;
    }

    // Runs kavel-make-game-data on folder; false with a failure when it fails.
    static bool RunGameDataTool(const std::string& folder, bool debugBuild = false)
    {
        const std::string command = std::string("'") + KAVEL_MAKE_GAME_DATA + "' '" + folder + "'" +
                                    (debugBuild ? " --debug-build" : "");
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << command;
        return status == 0;
    }

    // No play reads the display's presented frames (a frame is compared as
    // the device reads it back), so the display keeps none and need not
    // read each one back; the end of the play keeps them again as the
    // player does.
    static void KeepNoPresentedFrames() { sys::ConfigurePresentedFrames(0, ""); }
    static void KeepPresentedFramesAgain() { sys::ConfigurePresentedFrames(sys::DriverOptions().keepFrames, ""); }

    // Options as the player's command line gives them: parsed, then the
    // shell's part applied (random seed, date, autopilot, screenshot).
    static void ApplyPlayOptions(std::vector<const char*> arguments)
    {
        arguments.insert(arguments.begin(), "kavel-player");
        sys::DriverOptions options;
        std::string error;
        ASSERT_TRUE(sys::ParseDriverOptions(static_cast<int>(arguments.size()), arguments.data(), options, error))
            << error;
        ApplyShellOptions(options);
    }

protected:
    // The tool's folder in the bundle (or `content`'s, written here), then
    // the player on it up to scene 0.
    void StartGame(const gamedata::GameContent* content = nullptr)
    {
        m_Data = m_Bundle + "/Data";
        std::string error;
        if (content != nullptr ? !gamedata::WriteGameDataFolder(m_Data, *content, error) : !MakeGameData(m_Data))
        {
            EXPECT_EQ(error, "");
            return;
        }
        m_Start = std::chrono::steady_clock::now();
        PlayFrames() = 0;
        TimeManager::SetRealtimeFunction(&PlayClock);
        // The platform layer's input handlers, which the driver's events reach.
        InstallIOSPlatformLayer();
        // The sandbox's folders are the player's: saved games go to its Documents.
        SetApplicationRootFolder(m_Root);
        StartPlayerOnScriptData(m_Bundle, m_Data);
        // As the player's shell does, the engine learns the main screen's
        // pixel size at once, so cameras and canvases never see a size of 0.
        const sys::Screen& screen = sys::MainScreen();
        KavelOrientationChanged(static_cast<int32_t>(screen.width * screen.scale + 0.5),
                                static_cast<int32_t>(screen.height * screen.scale + 0.5), 1);
        // A key window with the engine's view, which the driver's touches reach.
        m_Window = std::make_unique<sys::Window>(sys::Rect{0.0, 0.0, screen.width, screen.height});
        m_View = KavelView::InitFromMainScreen();
        m_Window->AddSubview(m_View.get());
        m_Window->MakeKeyAndVisible();
        InitializeTouches();
    }

    // A monster copied from the character prefab, awake and started, then
    // put on the tile of its map; null without the prefab.
    kvgame::Character* MonsterOnTile(kvgame::MapTile* tile)
    {
        kvapi::Ref<KavelEngine::Object> prefab =
            KavelEngine::Resources::Load(srt::StringNew(kvgame::names::kCharacterPrefabPath));
        if (prefab == nullptr || tile == nullptr)
            return nullptr;
        auto* copy = static_cast<KavelEngine::GameObject*>(KavelEngine::Object::Instantiate(prefab.object()).object());
        auto* monster = static_cast<kvgame::Character*>(copy->GetComponent<kvgame::Character>().object());
        if (monster == nullptr)
            return nullptr;
        Step();
        monster->get_transform()->SetParent(tile->GetWorldMap()->get_transform().object(), true);
        tile->AddOccupant(monster, true, true);
        monster->SetMonster(true);
        return monster;
    }

    // The game scene loaded straight with the tutorial switched on, from one
    // seed and one date with loads of fixed frames, so every run plays the
    // same tutorial (an unseeded run met another fight each time); returns
    // once the game scene is the active one.
    void LoadTheTutorialScene()
    {
        ApplyPlayOptions({"-kavel-random-seed", "1", "-kavel-date", "2023-06-01"});
        m_LoadsBeforeFrames = true;
        StartGame();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        Step();
        kvgame::DebugOptions* options = kvgame::DebugOptions::GetInstance();
        ASSERT_NE(options, nullptr);
        options->tutorialActive = true;
        LoadSceneOperation* load = LoadSceneForScripts("", kvgame::names::kGameSceneIndex, false, true);
        ASSERT_NE(load, nullptr);
        StepUntil([] { return ActiveBuildIndex() == kvgame::names::kGameSceneIndex; }, 60, "the game scene");
        load->Release();
    }

    // The game scene loaded straight, up to the player's first turn; its controller.
    kvgame::MainGameController* EnterGameScene(const gamedata::GameContent* content = nullptr)
    {
        StartGame(content);
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        LoadSceneOperation* load = LoadSceneForScripts("", kvgame::names::kGameSceneIndex, false, true);
        EXPECT_NE(load, nullptr);
        if (load == nullptr)
            return nullptr;
        StepUntil(
            []
            {
                kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
                return game != nullptr && game->CanPlayerAct();
            },
            1800, "the player's first turn");
        load->Release();
        return kvgame::MainGameController::GetInstance();
    }

    // Queues event-script lines; each is delivered after its frame, as a run delivers it.
    void Script(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(sys::ParseDriverEventScript(text, m_Events, error)) << error;
    }

    static constexpr int kLoadingFrameCap = 200000;

    // One frame; true when a load was in flight when it began.
    bool StepCountingLoads(const std::function<void(int frame)>& before = {})
    {
        const bool loading = GetPreloadManager().IsLoadingOrQueued();
        Step(before);
        return loading;
    }

    // With `m_LoadsBeforeFrames` set, a frame first finishes the first load
    // in flight (its scene wakes up, and the frame's player loop starts it).
    // Left to the loading thread, a load's frames (and with them the game's
    // clock at every later frame) depend on the machine's load, and timed
    // waits that draw random numbers then draw in another order: two plays
    // of one seed part. Off, a play sees the frames of a load as a player
    // does (a scene that leaves at once is seen for a frame).
    bool m_LoadsBeforeFrames = false;

    // One frame: `before` sees the state the frame starts with, then the
    // player loop runs, then the frame's due events are delivered.
    void Step(const std::function<void(int frame)>& before = {})
    {
        ++m_Frame;
        PlayFrames() = m_Frame;
        for (PreloadManager& loads = GetPreloadManager(); m_LoadsBeforeFrames && loads.IsLoadingOrQueued() &&
                                                          !loads.UpdatePreloadingSingleStep(kPreloadStepSynchronous, INT32_MAX);)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (before)
            before(m_Frame);
        // The shell's frame: the touches of the frame, then the player loop.
        KavelUpdateInput();
        PlayerLoop(true);
        for (size_t i = 0; i < m_Events.size();)
        {
            if (m_Events[i].frame <= m_Frame)
            {
                EXPECT_TRUE(sys::HeadlessDriver::DeliverInputEvent(m_Events[i])) << "not an input event";
                m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
                ++i;
        }
    }

    // Steps until the predicate holds; a failure when it still does not
    // after `limit` frames. Returns whether it came to hold.
    // Frames during which the loading thread has work do not count towards
    // the limit (a loaded machine may need many), up to a cap for a load
    // that never ends.
    bool StepUntil(const std::function<bool()>& holds, int limit, const char* what)
    {
        for (int counted = 0, frames = 0; counted < limit && frames < limit + kLoadingFrameCap; ++frames)
        {
            if (holds())
                return true;
            counted += StepCountingLoads() ? 0 : 1;
        }
        if (holds())
            return true;
        ADD_FAILURE() << what << " not within " << limit << " frames";
        return false;
    }

    template <class T> static T* FindComponent(const std::string& objectName)
    {
        GameObject* object = FindLiveGameObject(objectName);
        return object != nullptr ? static_cast<T*>(object->QueryComponentDerivedFrom(T::kClassID)) : nullptr;
    }

    // The script of class T (or derived from it) on the live object of that
    // name, at or below `under` when given (panels share child names).
    template <class T> static T* ScriptOn(const std::string& objectName, GameObject* under = nullptr)
    {
        GameObject* object = under != nullptr ? FindInHierarchy(*under, objectName) : FindLiveGameObject(objectName);
        if (object == nullptr)
            return nullptr;
        for (int32_t i = 0; i < object->GetComponentCount(); ++i)
            if (object->GetComponentClassIDAtIndex(i) == MonoBehaviour::kClassID)
            {
                auto* behaviour = static_cast<MonoBehaviour*>(object->GetComponentPtrAtIndex(i));
                if (srt::ClassIsSubclassOf(behaviour->GetScriptClass(), srt::ClassOf<T>()))
                    return reinterpret_cast<T*>(behaviour->GetInstance());
            }
        return nullptr;
    }

    // The build index of the active scene; -1 without one.
    static int ActiveBuildIndex()
    {
        const RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
        return scene != nullptr ? scene->GetBuildIndex() : -1;
    }

    static InputManager& Input() { return GetInputManager(); }

    // The title scene's settings menu, as its title menu holds it; null with
    // a failure when the scene lacks either.
    static kvgame::SettingsMenu* TitleSettingsMenu()
    {
        kvapi::Ref<KavelEngine::GameObject> titleObject =
            KavelEngine::GameObject::Find(srt::StringNew(kvgame::names::kTitleMenuObject));
        EXPECT_NE(titleObject, nullptr);
        kvapi::Ref<kvgame::TitleMenu> title =
            titleObject != nullptr ? titleObject->GetComponent<kvgame::TitleMenu>() : nullptr;
        EXPECT_NE(title, nullptr);
        kvgame::SettingsMenu* settings = title != nullptr ? title->settingsPanel : nullptr;
        EXPECT_NE(kvapi::Ref<kvgame::SettingsMenu>(settings), nullptr);
        return kvapi::Ref<kvgame::SettingsMenu>(settings) != nullptr ? settings : nullptr;
    }

    // A second of frames, in which the routines a play started run out: a
    // routine still waiting when the player quits is reported as a leak.
    void SettleBeforeTheQuit()
    {
        for (int i = 0; i < 60; ++i)
            Step();
    }

    // The play's frames and time, printed so a slow build shows its cost.
    void Finish()
    {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - m_Start;
        std::printf("play: %d frames in %.2f s\n", m_Frame, took.count());
        RunOutHudRoutines();
        ShutdownTouches();
        EXPECT_TRUE(PlayerQuit());
        TimeManager::SetRealtimeFunction(nullptr);
        if (m_View != nullptr)
            m_View->RemoveFromSuperview();
        m_View.reset();
        m_Window.reset();
    }

    // A routine still running at the quit is left unfreed: the opening's
    // fade and the HUD panels' slides run out first.
    void RunOutHudRoutines()
    {
        const auto busy = []
        {
            dynamic_array<Object*> behaviours;
            Object::FindObjectsOfType(MonoBehaviour::kClassID, behaviours);
            for (Object* object : behaviours)
            {
                auto* behaviour = static_cast<MonoBehaviour*>(object);
                const ScriptingClassPtr klass = behaviour->GetScriptClass();
                auto* instance = behaviour->GetInstance();
                if (instance == nullptr)
                    continue;
                if (srt::ClassIsSubclassOf(klass, srt::ClassOf<kvgame::ScreenFader>()) &&
                    reinterpret_cast<kvgame::ScreenFader*>(instance)->fadeRoutine != nullptr)
                    return true;
                if (srt::ClassIsSubclassOf(klass, srt::ClassOf<kvgame::PanelAnimator>()) &&
                    reinterpret_cast<kvgame::PanelAnimator*>(instance)->slide != nullptr)
                    return true;
            }
            return false;
        };
        for (int frame = 0; frame < 120 && busy(); ++frame)
            Step();
    }

    std::unique_ptr<sys::Window> m_Window;
    std::unique_ptr<KavelView> m_View;
    std::string m_Data;
    std::vector<sys::DriverEvent> m_Events;
    int m_Frame = 0;
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
};
