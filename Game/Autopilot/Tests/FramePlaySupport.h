#pragma once

// Plays that draw: the game's data on the player with the OpenGL ES device on
// a square screen of a given side and date, the menu's pictures out of the
// way, and the frame read back as the display shows it.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/World/WorldMap.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "ScriptAPI/Core/GameObject.h"

#include <functional>
#include <string>

class FramePlay : public GamePlay
{
protected:
    // The player started on the game's data, one frame played, the menu hidden.
    void StartOnGLES(PlayerOnGLES& player, int side, const char* date)
    {
        const std::string screen = std::to_string(side) + "x" + std::to_string(side);
        const char* const arguments[] = {"kavel", "-kavel-screen", screen.c_str(), "-kavel-date", date};
        sys::DriverOptions options;
        std::string error;
        ASSERT_TRUE(sys::ParseDriverOptions(5, arguments, options, error)) << error;
        const std::string data = m_Bundle + "/Data";
        ASSERT_TRUE(MakeGameData(data));
        sys::Device::Current().Configure(options.device);
        ApplyShellOptions(options);
        KeepNoPresentedFrames();
        SetApplicationRootFolder(m_Root);
        // As in the player program: cameras on the display take the screen's size.
        InstallScreenManagerIPhone();
        // Game time follows the frames, as in the other plays.
        PlayFrames() = 0;
        TimeManager::SetRealtimeFunction(&PlayClock);
        ASSERT_NO_FATAL_FAILURE(player.Start(data, m_Bundle, true));
        KavelOrientationChanged(side, side, 1);
        ++PlayFrames();
        PlayerLoop(true);
        // The menu's pictures out of the way.
        KavelEngine::Ref<KavelEngine::GameObject> menu =
            KavelEngine::GameObject::Find(srt::StringNew(kvgame::names::kMenuRoot));
        ASSERT_NE(menu, nullptr);
        menu->SetActive(false);
    }

    // The player on the game's data at width x height with a window for
    // touches, from a fixed date and random seed (so the new game's world
    // and notices come the same way every run), then the game scene up to
    // the player's first turn; its controller in m_GameController.
    // `beforeTheScene` runs in the menu scene, before the game scene loads.
    void StartGameSceneOnGLES(PlayerOnGLES& player, int width, int height, const char* date, const char* seed,
                              const std::function<void()>& beforeTheScene = {})
    {
        const std::string screen = std::to_string(width) + "x" + std::to_string(height);
        const char* const arguments[] = {"kavel", "-kavel-screen", screen.c_str(), "-kavel-date", date,
                                         "-kavel-random-seed", seed};
        sys::DriverOptions options;
        std::string error;
        ASSERT_TRUE(sys::ParseDriverOptions(7, arguments, options, error)) << error;
        m_Data = m_Bundle + "/Data";
        ASSERT_TRUE(MakeGameData(m_Data));
        sys::Device::Current().Configure(options.device);
        ApplyShellOptions(options);
        KeepNoPresentedFrames();
        PlayFrames() = 0;
        TimeManager::SetRealtimeFunction(&PlayClock);
        InstallIOSPlatformLayer();
        SetApplicationRootFolder(m_Root);
        InstallScreenManagerIPhone();
        ASSERT_NO_FATAL_FAILURE(player.Start(m_Data, m_Bundle, true));
        KavelOrientationChanged(width, height, 1);
        const sys::Screen& shown = sys::MainScreen();
        m_Window = std::make_unique<sys::Window>(sys::Rect{0.0, 0.0, shown.width, shown.height});
        m_View = KavelView::InitFromMainScreen();
        m_Window->AddSubview(m_View.get());
        m_Window->MakeKeyAndVisible();
        InitializeTouches();
        Step();
        if (beforeTheScene)
            beforeTheScene();
        LoadSceneOperation* load = LoadSceneForScripts("", kvgame::names::kGameSceneIndex, false, true);
        ASSERT_NE(load, nullptr);
        StepUntil(
            []
            {
                const RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
                return scene != nullptr && scene->GetBuildIndex() == kvgame::names::kGameSceneIndex;
            },
            60, "the game scene");
        load->Release();
        m_GameController = kvgame::MainGameController::GetInstance();
        ASSERT_NE(m_GameController, nullptr);
        StepUntil([this] { return m_GameController->GetPhase() == kvgame::GamePhasePlayerTurn; }, 1200,
                  "the player's first turn");
    }

    void StopGameSceneOnGLES(PlayerOnGLES& player)
    {
        ShutdownTouches();
        if (m_View != nullptr)
            m_View->RemoveFromSuperview();
        m_View.reset();
        m_Window.reset();
        StopOnGLES(player);
    }

    kvgame::MainGameController* m_GameController = nullptr;

    // The first character on the player's map other than the player.
    kvgame::Character* CharacterBesideThePlayer()
    {
        kvgame::Character* me = m_GameController != nullptr ? m_GameController->GetPlayerCharacter() : nullptr;
        kvgame::WorldMap* map = me != nullptr ? me->GetWorldMap() : nullptr;
        for (int32_t i = 0; map != nullptr && i < map->GetCharacters()->get_Count(); ++i)
            if (kvgame::Character* c = map->GetCharacters()->get_Item(i); c != me)
                return c;
        return nullptr;
    }

    // The HUD's overlay is drawn after the camera's effects: out of the way.
    static void HideTheHud()
    {
        kvapi::Ref<KavelEngine::GameObject> hud = KavelEngine::GameObject::Find(srt::StringNew(kvgame::names::kHud));
        ASSERT_NE(hud, nullptr);
        hud->SetActive(false);
    }

    static void StopOnGLES(PlayerOnGLES& player)
    {
        player.Stop();
        TimeManager::SetRealtimeFunction(nullptr);
        SetScreenManagerFactory(nullptr);
        sys::ClearPresentedFrames();
        KeepPresentedFramesAgain();
    }

public:
    // The frame as the display shows it: rows from the top, no alpha.
    static gfxtest::RGBAImage ReadFrame(int side) { return ReadFrame(side, side); }
    static gfxtest::RGBAImage ReadFrame(int width, int height)
    {
        Image frame(width, height, kTexFormatRGBA32);
        EXPECT_TRUE(GetGfxDevice()->ReadbackImage(frame, 0, 0, width, height, 0, 0));
        gfxtest::RGBAImage image =
            gfxtest::FromBottomUpRows(frame.GetImageData(), width, height, size_t(frame.GetRowBytes()));
        for (size_t alpha = 3; alpha < image.pixels.size(); alpha += 4)
            image.pixels[alpha] = 255;
        return image;
    }
};
