/*
 * Checks that InstallGLPlatformServices fills the OpenGL ES service slots, the device creation
 * slot and the shell's display steps. The tables are global, so the test copies them first, runs
 * the installation on an emptied service table, inspects the result and puts the copies back at
 * the end.
 */
#include "Classes/KavelAppController.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

#include <gtest/gtest.h>

TEST(GLServicesInstall, TheShellFillsEveryServiceTheDeviceCalls)
{
    GLPlatformServices& services = GetGLPlatformServices();
    const GLPlatformServices saved = services;
    const GfxDeviceCreationSlots savedSlots = GetGfxDeviceCreationSlots();
    const KavelShellInterface savedShell = GetKavelShellInterface();
    // Starting from an empty table means that a filled slot below was filled by this installation
    // and not by earlier code.
    services = GLPlatformServices();
    InstallGLPlatformServices();
    // The OpenGL ES device is what the player creates.
    EXPECT_EQ(GetGfxDeviceCreationSlots().createGLESDevice, &CreateGfxDeviceGLES);
    EXPECT_EQ(services.getSelectedRenderingAPI, &KavelSelectedRenderingAPI);
    // The configured model's generation, not the binding's fallback of 17.
    ASSERT_NE(services.getIOSDeviceGeneration, nullptr);
    EXPECT_EQ(services.getIOSDeviceGeneration(), GetDeviceGeneration());
    // Rules out a configured model whose own generation is 17; the comparison above could not then
    // tell the real answer from the fallback.
    EXPECT_NE(services.getIOSDeviceGeneration(), 17);
    // The slots have different signatures, so they are compared as plain pointers. They are only
    // checked for being set and are not called.
    for (const void* slot : {reinterpret_cast<const void*>(services.createMasterGLContext),
                             reinterpret_cast<const void*>(services.makeMainGLContextCurrent),
                             reinterpret_cast<const void*>(services.clearCurrentGLContext),
                             reinterpret_cast<const void*>(services.getCurrentGLContextHandle),
                             reinterpret_cast<const void*>(services.getDisplayFramebuffer),
                             reinterpret_cast<const void*>(services.getDisplaySize),
                             reinterpret_cast<const void*>(services.presentGLFrame)})
        EXPECT_NE(slot, nullptr);
    // The shell's main view, display manager, rebuild check and present.
    const KavelShellInterface& shell = GetKavelShellInterface();
    EXPECT_NE(shell.createKavelView, nullptr);
    EXPECT_NE(shell.createDisplayManager, nullptr);
    EXPECT_NE(shell.recreateGLESSurfaceIfNeeded, nullptr);
    EXPECT_NE(shell.presentDisplays, nullptr);
    GetKavelShellInterface() = savedShell;
    services = saved;
    GetGfxDeviceCreationSlots() = savedSlots;
}
