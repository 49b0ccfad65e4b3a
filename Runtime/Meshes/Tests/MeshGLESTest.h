#pragma once

// A fixture for drawing meshes on the GL device (Mesa): Mesh objects, the
// test device current on the whole display with culling off, and a program
// of the test's own sources in use.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

class MeshGLESTest : public ObjectModelTest, protected TestDeviceGLESOwner
{
protected:
    static void SetUpTestSuite()
    {
        // The rasteriser draws on the calling thread: the thread-local blocks
        // its worker threads leave behind in this program stop LeakSanitizer's
        // scan at exit.
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
    }
    void SetUpWithProgram(const char* vertexSource, const char* fragmentSource)
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        ObjectModelTest::SetUp();
        ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        SetGfxDevice(device.get());
        device->SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
        RasterStateDesc raster;
        raster.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(raster));
        m_Program = UseTestProgram(*device, vertexSource, fragmentSource);
        ASSERT_NE(m_Program, 0u);
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown(); // the meshes delete their buffers on the device
        if (device != nullptr && m_Program != 0)
            device->GetApi().DeleteProgram(m_Program);
        SetGfxDevice(nullptr);
        DestroyTestDevice();
    }

    LogCapture m_Log; // keeps the start-up's console lines off the test output
    uint32_t m_Program = 0;
};
