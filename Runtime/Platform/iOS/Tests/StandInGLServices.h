#pragma once

#include "Classes/KavelAppController.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/GfxDevice/opengles/GLDefaultPlatformBinding.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

// The GL services for a player run in a test without the shell's window and
// display manager: the surfaceless binding's display, with the shell's API
// choice and device generation, a pending screenshot taken at the present and
// callbackPresent: told of it.
inline void InstallStandInGLServices()
{
    GLPlatformServices& services = GetGLPlatformServices();
    services.getSelectedRenderingAPI = &KavelSelectedRenderingAPI;
    services.getIOSDeviceGeneration = &GetDeviceGeneration;
    DefaultGLBindingOptions options;
    options.reportFramePresent = [](const GfxDeviceStats&)
    {
        if (IsMainThread() && KavelIsScreenshotPending())
            KavelCaptureScreenshot();
        KavelNotifyPresent(nullptr);
    };
    InstallDefaultGLPlatformBinding(options);
}
