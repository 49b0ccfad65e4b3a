#pragma once

// The display manager over the shell on OpenGL ES 3: the application
// controller with the selected API, presented frames kept, and a main view
// that outlives the display manager.
#include "Classes/DisplayManager.h"
#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Platform/System/Application.h"
#include "Platform/System/Device.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/AssertionReports.h"
#include "Runtime/Platform/iOS/Tests/FakeEngine.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

// A screen the driver connects, with the window, view and surface that the
// first size query makes; null when the display manager has no connection.
inline DisplayConnection* ConnectScreenWithSurface(const sys::Screen& screen)
{
    sys::Screen* connected = &sys::ConnectScreen(screen);
    int32_t width = 0;
    int32_t height = 0;
    DisplayManagerGetRenderingSize(connected, width, height);
    return DisplayManager::Instance().display(connected);
}

// The display manager over the shell: the main display's surface on a
// context sharing the selected one, its rebuilds and a requested resolution.
// A plain class, so that fixtures of other worlds can stand on it too.
class GLESDisplayShell
{
protected:
    void StartShell()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        m_ScreenState = GetIOSScreenState();
        Fake() = FakeEngine();
        Fake().Install();
        Fake().graphicsAPIs = {11};
        osVersion70Plus = true;
        sys::RegisterDelegateClass("KavelAppController", &KavelAppController::Create);
        CaptureAssertionReports();
        ASSERT_NE(sys::Application::Create("KavelAppController", {"kavel-player"}), nullptr);
        GetAppController()->SelectRenderingAPI();
        ASSERT_EQ(KavelSelectedRenderingAPI(), 3);
        sys::ConfigurePresentedFrames(1, "");
        sys::ClearPresentedFrames();
    }

    void StopShell()
    {
        EndDevice();
        DisplayManager::Destroy();
        sys::EAGLContext::ClearCurrent();
        sys::SetAssertionHandler(nullptr);
        sys::Application::Destroy();
        osVersion70Plus = false;
        renderingInited = false;
        GetIOSPlatformServices().getRenderingResolution = nullptr;
        // The rebuilds told the screen manager their sizes.
        GetIOSScreenState() = m_ScreenState;
        supportsDiscard = supportsMSAA = supportsPackedDepthStencil = false;
        sys::ClearPresentedFrames();
    }

    // A view that outlives the display manager, whose surface holds its layer.
    KavelView& MakeView(const sys::Rect& frame, double scale)
    {
        m_View = std::make_unique<KavelView>(frame, scale);
        return *m_View;
    }

    // The OpenGL ES device over the display manager's services, directly or
    // behind a client whose render thread owns it (the player never chooses
    // that for OpenGL ES; the display code must stand it all the same).
    GfxDevice* StartDevice(bool behindRenderThread)
    {
        m_SavedServices = GetGLPlatformServices();
        m_SavedShell = GetKavelShellInterface();
        InstallGLPlatformServices();
        m_Device = behindRenderThread ? CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded)
                                      : CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        if (m_Device == nullptr)
            return nullptr;
        SetGfxDevice(m_Device);
        SetGfxThreadingMode(behindRenderThread ? kGfxThreadingModeThreaded : kGfxThreadingModeNone);
        InitRenderingGLES();
        return m_Device;
    }

    // The display lets go of its engine surfaces while the device is there.
    void EndDevice()
    {
        if (m_Device == nullptr)
            return;
        DisplayManager::Destroy();
        SetGfxDevice(nullptr);
        KavelDelete(m_Device, kMemGfxDevice);
        m_Device = nullptr;
        SetGfxThreadingMode(kGfxThreadingModeNone);
        GetGLPlatformServices() = m_SavedServices;
        GetKavelShellInterface() = m_SavedShell;
    }

    IOSScreenState m_ScreenState;
    std::unique_ptr<KavelView> m_View;
    GfxDevice* m_Device = nullptr;
    GLPlatformServices m_SavedServices;
    KavelShellInterface m_SavedShell;
};

// The shell alone.
class DisplayManagerTest : public ::testing::Test, protected GLESDisplayShell
{
protected:
    void SetUp() override { StartShell(); }
    void TearDown() override { StopShell(); }
};
