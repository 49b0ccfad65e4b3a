#pragma once

#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Platform/Metal/Metal.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/RunLoop.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/Tests/AssertionReports.h"
#include "Runtime/Platform/iOS/Tests/FakeEngine.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"

#include <gtest/gtest.h>

// A launched application with the shell over the fake engine; Start() runs
// the launch, the first activation and the start it schedules.
class AppControllerTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        Fake() = FakeEngine();
        Fake().Install();
        sys::RunLoop::Main().Reset();
        sys::HeadlessDriver::InstallVirtualClock();
        sys::RegisterDelegateClass("KavelAppController", &KavelAppController::Create);
        CaptureAssertionReports();
        m_App = sys::Application::Create("KavelAppController", {"kavel-player"});
        ASSERT_NE(m_App, nullptr);
        m_Controller = GetAppController();
        ASSERT_NE(m_Controller, nullptr);
    }
    void TearDown() override
    {
        sys::SetAssertionHandler(nullptr);
        sys::Application::Destroy();
        // The controller's state flags are process-wide; the next test launches afresh.
        renderingInited = engineStarted = pausedBeforeResign = skipPresent = didResignActive = startScheduled = false;
        sys::RunLoop::Main().Reset();
        SandboxFixture::TearDown();
    }
    // The shell's own main view and UI creation in place of the fake's.
    void UseShellViews()
    {
        KavelShellInterface& shell = GetKavelShellInterface();
        shell.createKavelView = [](KavelAppController&) -> std::unique_ptr<sys::View>
        { return KavelView::InitFromMainScreen(); };
        shell.createUI = &CreateUI;
    }
    // Launch, first activation and the start it schedules.
    void Start()
    {
        m_Controller->DidFinishLaunching(sys::PlistValue());
        m_Controller->DidBecomeActive();
        sys::RunLoop::Main().RunOnce();
        Fake().calls.clear();
    }

    sys::Application* m_App = nullptr;
    KavelAppController* m_Controller = nullptr;
};

// The same with Metal selected through the shell (system 8.0, a Metal device).
class MetalAppControllerTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        m_Version80 = osVersion80Plus;
        osVersion80Plus = true;
        Fake().graphicsAPIs = {16};
        sys::SetMetalDeviceAvailable(true);
        m_Controller->SelectRenderingAPI();
        ASSERT_EQ(KavelSelectedRenderingAPI(), kRenderingAPIMetal);
    }
    void TearDown() override
    {
        sys::SetMetalDeviceAvailable(false);
        ReleaseDefaultMetalPlatformBinding();
        osVersion80Plus = m_Version80;
        AppControllerTest::TearDown();
    }

    mtl::AutoreleasePool m_Pool;
    bool m_Version80 = false;
};
