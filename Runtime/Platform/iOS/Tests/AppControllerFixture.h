#pragma once

#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/RunLoop.h"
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
