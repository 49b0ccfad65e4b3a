#pragma once

// A fixture for drawing meshes on the GL device (Mesa): Mesh objects, the
// test device current on the whole display with culling off, and a program
// of the test's own sources in use.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <cstdlib>
#include <cstring>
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
    // A program that draws each vertex at its x and y in clip space in its
    // colour; m_ColorChannels binds position and colour for it.
    void SetUpWithColorProgram()
    {
        SetUpWithProgram("#version 300 es\nlayout(location = 0) in vec4 position;\n"
                         "layout(location = 1) in vec4 color;\nout vec4 vertexColor;\n"
                         "void main() { vertexColor = color; gl_Position = vec4(position.xy, 0.0, 1.0); }\n",
                         "#version 300 es\nprecision mediump float;\nin vec4 vertexColor;\n"
                         "out vec4 color;\nvoid main() { color = vertexColor; }\n");
        m_ColorChannels.Bind(kVertexChannelPosition, 0);
        m_ColorChannels.Bind(kVertexChannelColor, 1);
    }
    // A quad of two triangles over the four corners with the channels (which
    // hold position); with rgba, every vertex gets that colour.
    Mesh& MakeQuadMesh(const float corners[4][3], uint32_t channels, const uint8_t* rgba = nullptr)
    {
        Mesh& mesh = *Make<Mesh>();
        mesh.ResizeVertices(4, channels, 0, meshes_test::Formats().f, kSingleStreamChannelMasks);
        SharedMeshData& data = mesh.GetWritableMeshData();
        for (uint32_t v = 0; v < 4; ++v)
        {
            std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelPosition, v).data, corners[v], 12);
            if (rgba != nullptr)
                std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelColor, v).data, rgba, 4);
        }
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        data.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices),
                                  reinterpret_cast<const uint8_t*>(indices) + sizeof(indices));
        data.m_SubMeshes[0].indexCount = 6;
        data.m_SubMeshes[0].vertexCount = 4;
        mesh.SetChannelsDirty(channels, true);
        mesh.CreateMesh();
        return mesh;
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
    ShaderChannelBindings m_ColorChannels;
};
