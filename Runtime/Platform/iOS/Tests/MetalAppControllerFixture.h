/*
 * Extends the application fixture so that tests start with Metal selected. The version flag, the
 * API list and the device must be in place before SelectRenderingAPI, which reads them to choose;
 * teardown withdraws the device and restores the flag before the base fixture shuts down.
 */
#pragma once

#include "Platform/Metal/Metal.h"
#include "Platform/System/MetalFramework.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/Tests/AppControllerFixture.h"

// A launched application that selected Metal (the stand-in device).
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
