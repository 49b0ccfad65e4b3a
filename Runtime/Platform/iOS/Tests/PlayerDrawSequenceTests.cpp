// The default data's frame is drawn with the same sequence of clears,
// program binds and draws on the OpenGL ES 3 device and on the Metal
// stand-in: the renderer does not change what the engine asks for.
#include "Classes/KavelAppController.h"
#include "Platform/System/Device.h"
#include "Platform/System/UserDefaults.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Platform/iOS/Tests/StandInGLServices.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Shaders/Tests/ProgramRecordingDevice.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// One line per call, with what both renderers share: clear flags, whether a
// program pair is bound, each draw range's topology and counts.
struct DrawSequence
{
    std::vector<std::string> lines;
    bool recording = false;

    void Clear(uint32_t flags)
    {
        if (recording)
            lines.push_back("Clear " + std::to_string(flags));
    }
    void SetShaders(GpuProgram* const* programs)
    {
        if (recording)
            lines.push_back(std::string("SetShaders ") + (programs[kShaderVertex] != nullptr ? "vp" : "-") +
                            (programs[kShaderFragment] != nullptr ? " fp" : " -"));
    }
    void Draw(const DrawRange* ranges, int32_t count)
    {
        if (!recording)
            return;
        std::string line = "Draw";
        for (int32_t i = 0; i < count; ++i)
            line += " (" + std::to_string(ranges[i].topology) + " " + std::to_string(ranges[i].indexCount) + " " +
                    std::to_string(ranges[i].vertexCount) + ")";
        lines.push_back(line);
    }
};

DrawSequence& Sequence()
{
    static DrawSequence sequence;
    return sequence;
}

// Records the shared calls, then passes them on to the device.
template <class Device> class SequenceRecorder : public Device
{
public:
    using Device::Device;
    void Clear(uint32_t flags, const float* color, float depth, int32_t stencil) override
    {
        Sequence().Clear(flags);
        Device::Clear(flags, color, depth, stencil);
    }
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* buffers) override
    {
        Sequence().SetShaders(programs);
        Device::SetShadersThreadable(programs, parameters, buffers);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override
    {
        Sequence().Draw(ranges, rangeCount);
        Device::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }
};

using SequenceDeviceGLES = SequenceRecorder<GfxDeviceGLES>;

// The Metal stand-in: records every call, gives back programs and draws its
// dynamic vertex buffer through DrawBuffers as a back end does.
class SequenceDeviceMetal final : public SequenceRecorder<ProgramRecordingDevice>
{
public:
    SequenceDeviceMetal() : SequenceRecorder<ProgramRecordingDevice>(kGfxRendererMetal) {}
    DynamicVBO* CreateDynamicVBO() override
    {
        return new GenericDynamicVBO(*this, GenericDynamicVBO::kBufferPerChunk, 0, 0);
    }
};

GfxDevice* CreateSequenceGLES(GfxDeviceRenderer)
{
    auto* device = KavelNew<SequenceDeviceGLES>(kMemGfxDevice);
    if (!device->Init(kGLLevelES30))
    {
        KavelDelete(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}
GfxDevice* CreateSequenceMetal()
{
    return KavelNew<SequenceDeviceMetal>(kMemGfxDevice);
}

int32_t g_SelectedAPI = kGfxAPIOpenGLES3;
int32_t SelectedAPI()
{
    return g_SelectedAPI;
}

class PlayerDrawSequenceTest : public SandboxFixture
{
protected:
    // The calls of the frame after the first, on the default data, with the
    // renderer of the API.
    std::vector<std::string> RecordSecondFrame(int32_t api)
    {
        const GLPlatformServices savedServices = GetGLPlatformServices();
        const int32_t savedLevel = GetGfxContextLevel();
        const sys::DeviceSettings savedDevice = sys::Device::Current().Settings();
        g_SelectedAPI = api;
        InstallPlayerEngineInterface();
        InstallStandInGLServices();
        GetGLPlatformServices().getSelectedRenderingAPI = &SelectedAPI;
        GetGfxDeviceCreationSlots().getSelectedRenderingAPI = &SelectedAPI;
        GetGfxDeviceCreationSlots().createGLESDevice = &CreateSequenceGLES;
        GetGfxDeviceCreationSlots().createMetalDevice = &CreateSequenceMetal;
        InitializeRuntime(0, nullptr);
        Sequence() = DrawSequence();
        const std::string data = m_Bundle + "/Data";
        bool started = PlayerInitEngineNoGraphics(data.c_str(), m_Bundle.c_str());
        EXPECT_TRUE(started);
        // On the calling thread: the sequence is the engine's, not the client's.
        static const char* const kArguments[] = {"kavel", "-force-gfx-direct"};
        SetupCommandLine(2, kArguments);
        ReadGfxThreadingOptions();
        started = started && GetKavelEngineInterface().initializeGfxDevice() && GetGfxDevice() != nullptr;
        EXPECT_TRUE(started);
        started = started && PlayerInitEngineGraphics();
        EXPECT_TRUE(started);
        if (started)
        {
            EXPECT_EQ(GetGfxDevice()->GetRenderer(), api == kGfxAPIMetal ? kGfxRendererMetal : kGfxRendererOpenGLES3x);
            PlayerLoadFirstLevel();
            PlayerLoop(true);
            Sequence().recording = true;
            PlayerLoop(true);
            Sequence().recording = false;
        }
        EXPECT_TRUE(PlayerQuit());
        GfxDevice* device = GetGfxDevice();
        InstallPlayerGfxDeviceAdapter(nullptr);
        SetGfxDevice(nullptr);
        if (device != nullptr)
            KavelDelete(device, kMemGfxDevice);
        static const char* const kNoArguments[] = {"kavel"};
        SetupCommandLine(1, kNoArguments);
        ReadGfxThreadingOptions();
        sys::UserDefaults::ResetStandard();
        CleanupRuntime();
        GetPlayerSubsystems() = PlayerSubsystems{};
        GetGfxDeviceCreationSlots() = GfxDeviceCreationSlots();
        GetGLPlatformServices() = savedServices;
        SetGfxContextLevel(savedLevel);
        sys::Device::Current().Configure(savedDevice);
        return Sequence().lines;
    }
};
} // namespace

TEST_F(PlayerDrawSequenceTest, TheDefaultDataDrawsTheSameSequenceOnGLESAndOnTheMetalStandIn)
{
    tools::DataFolderOptions options;
    options.spriteScene = true;
    std::string error;
    ASSERT_TRUE(tools::WriteDataFolder(m_Bundle + "/Data", options, error)) << error;
    const std::vector<std::string> gles = RecordSecondFrame(kGfxAPIOpenGLES3);
    const std::vector<std::string> metal = RecordSecondFrame(kGfxAPIMetal);
    // The camera's clear and the sprite's draw at least.
    ASSERT_FALSE(gles.empty());
    EXPECT_NE(std::find(gles.begin(), gles.end(), "Draw (0 6 4)"), gles.end()) << testing::PrintToString(gles);
    EXPECT_EQ(metal, gles);
}
