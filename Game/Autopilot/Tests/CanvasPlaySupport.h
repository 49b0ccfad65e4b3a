#pragma once

// Plays of UI content: the player on the OpenGL ES device (so frames can be
// read back) with the screen manager of the player program, whose canvases
// fit the screen in pixels, and a key window the driver's touches reach.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Player/ScreenManager.h"

#include <functional>
#include <string>

class CanvasPlay : public GamePlay
{
protected:
    // `writeData` fills m_Data; false stops the play.
    void StartCanvasPlay(const std::function<bool(const std::string& folder)>& writeData)
    {
        m_Data = m_Bundle + "/Data";
        if (!writeData(m_Data))
            return;
        PlayFrames() = 0;
        TimeManager::SetRealtimeFunction(&PlayClock);
        InstallIOSPlatformLayer();
        SetApplicationRootFolder(m_Root);
        InstallScreenManagerIPhone();
        KeepNoPresentedFrames();
        ASSERT_NO_FATAL_FAILURE(m_Player.Start(m_Data, m_Bundle, true));
        const sys::Screen& screen = sys::MainScreen();
        KavelOrientationChanged(static_cast<int>(screen.width * screen.scale),
                                static_cast<int>(screen.height * screen.scale), 1);
        m_Window = std::make_unique<sys::Window>(sys::Rect{0.0, 0.0, screen.width, screen.height});
        m_View = KavelView::InitFromMainScreen();
        m_Window->AddSubview(m_View.get());
        m_Window->MakeKeyAndVisible();
        InitializeTouches();
    }

    void StopCanvasPlay()
    {
        ShutdownTouches();
        m_Player.Stop();
        KeepPresentedFramesAgain();
        TimeManager::SetRealtimeFunction(nullptr);
        m_View->RemoveFromSuperview();
        m_View.reset();
        m_Window.reset();
        SetScreenManagerFactory(nullptr);
    }

    PlayerOnGLES m_Player;
};
