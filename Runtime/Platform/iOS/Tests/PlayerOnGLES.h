#pragma once

#include "Classes/KavelAppController.h"
#include "Platform/System/Device.h"
#include "Platform/System/UserDefaults.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Platform/iOS/Tests/StandInGLServices.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerSubsystems.h"

#include <gtest/gtest.h>
#include <string>

// The player as the shell starts it, in this process: the OpenGL ES 3
// device made on the surfaceless display before the graphics phase, then the
// first scene. Stop quits and puts back every process-wide setting as it
// was when the object was made, the simulated device's included.
class PlayerOnGLES
{
public:
    PlayerOnGLES()
        : m_Services(GetGLPlatformServices()), m_ContextLevel(GetGfxContextLevel()),
          m_Device(sys::Device::Current().Settings())
    {
    }

    // withScripts starts the script runtime on the data's "Managed" folder
    // first, as the shell does; it starts once per process.
    void Start(const std::string& data, const std::string& bundle, bool withScripts = false)
    {
        InstallPlayerEngineInterface();
        InstallStandInGLServices();
        GetGLPlatformServices().getSelectedRenderingAPI = &SelectOpenGLES3;
        GetGfxDeviceCreationSlots().getSelectedRenderingAPI = &SelectOpenGLES3;
        InitializeRuntime(0, nullptr);
        m_Started = true;
        if (withScripts)
        {
            const std::string managed = data + "/Managed";
            static const char* const kScriptArguments[] = {"kavel"};
            ASSERT_TRUE(
                GetKavelEngineInterface().startScriptingRuntime(managed.c_str(), managed.c_str(), 1, kScriptArguments));
        }
        ASSERT_TRUE(PlayerInitEngineNoGraphics(data.c_str(), bundle.c_str()));
        // The device reads its threading options from the command line.
        static const char* const kArguments[] = {"kavel"};
        SetupCommandLine(1, kArguments);
        ASSERT_TRUE(GetKavelEngineInterface().initializeGfxDevice());
        ASSERT_NE(GetGfxDevice(), nullptr);
        ASSERT_TRUE(PlayerInitEngineGraphics());
        PlayerLoadFirstLevel();
    }

    void Stop()
    {
        if (!m_Started)
            return;
        m_Started = false;
        EXPECT_TRUE(PlayerQuit());
        GfxDevice* device = GetGfxDevice();
        InstallPlayerGfxDeviceAdapter(nullptr);
        SetGfxDevice(nullptr);
        if (device != nullptr)
            KavelDelete(device, kMemGfxDevice);
        sys::UserDefaults::ResetStandard();
        CleanupRuntime();
        GetPlayerSubsystems() = PlayerSubsystems{};
        GetGfxDeviceCreationSlots() = GfxDeviceCreationSlots();
        GetGLPlatformServices() = m_Services;
        SetGfxContextLevel(m_ContextLevel);
        sys::Device::Current().Configure(m_Device);
    }

    ~PlayerOnGLES() { Stop(); }

private:
    static int32_t SelectOpenGLES3() { return kGfxAPIOpenGLES3; }

    bool m_Started = false;
    GLPlatformServices m_Services;
    int32_t m_ContextLevel;
    sys::DeviceSettings m_Device;
};
