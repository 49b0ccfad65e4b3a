// The default data's frame is drawn with the same draws on the OpenGL ES 3
// device and on the Metal device: the renderer does not change what the
// engine asks for, and the built-in shaders' Metal programs are usable.
#include "Classes/KavelAppController.h"
#include "Platform/Metal/Metal.h"
#include "Platform/System/Device.h"
#include "Platform/System/UserDefaults.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Platform/iOS/Tests/StandInGLServices.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
// "Clear" per clear, and "(topology indices vertices)" per draw range.
struct DrawSequence
{
    std::vector<std::string> lines;
    bool recording = false;

    void Clear()
    {
        if (recording)
            lines.push_back("Clear");
    }

    void Draw(const DrawRange* ranges, int32_t count)
    {
        for (int32_t i = 0; i < count && recording; ++i)
            lines.push_back("(" + std::to_string(ranges[i].topology) + " " + std::to_string(ranges[i].indexCount) +
                            " " + std::to_string(ranges[i].vertexCount) + ")");
    }
};

DrawSequence& Sequence()
{
    static DrawSequence sequence;
    return sequence;
}

// Records clears and draws, then passes them on to the device.
class SequenceDeviceGLES final : public GfxDeviceGLES
{
public:
    void Clear(uint32_t flags, const float* color, float depth, int32_t stencil) override
    {
        Sequence().Clear();
        GfxDeviceGLES::Clear(flags, color, depth, stencil);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override
    {
        Sequence().Draw(ranges, rangeCount);
        GfxDeviceGLES::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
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

// The stand-in GPU's draws in the same form: on Metal the engine clears
// with a quad of the internal clear shader; other draws have their primitive
// type taken back to the engine's topology, and for indexed draws the
// distinct vertices the indices reach.
std::vector<std::string> MetalDrawRanges(const std::vector<MTLDrawRecord>& records)
{
    static const int32_t kTopologyOfPrimitive[] = {kPrimitivePoints, kPrimitiveLines, kPrimitiveLineStrip,
                                                   kPrimitiveTriangles, kPrimitiveTriangleStrip};
    std::vector<std::string> ranges;
    for (const MTLDrawRecord& r : records)
    {
        if (MTLObject::label(r.pipeline) == "Hidden/InternalClear")
        {
            ranges.push_back("Clear");
            continue;
        }
        const int32_t topology = r.primitiveType < 5 ? kTopologyOfPrimitive[r.primitiveType] : -1;
        size_t vertices = r.vertexCount;
        if (r.indexed)
        {
            std::set<uint32_t> reached;
            const size_t size = r.indexType == 0 ? 2 : 4;
            const auto* bytes = static_cast<const uint8_t*>(MTLBuffer::contents(r.indexBuffer)) + r.indexBufferOffset;
            const size_t available = (MTLBuffer::length(r.indexBuffer) - r.indexBufferOffset) / size;
            for (size_t i = 0; i < std::min(r.indexCount, available); ++i)
                reached.insert(r.indexType == 0 ? reinterpret_cast<const uint16_t*>(bytes)[i]
                                                : reinterpret_cast<const uint32_t*>(bytes)[i]);
            vertices = reached.size();
        }
        ranges.push_back("(" + std::to_string(topology) + " " + std::to_string(r.indexed ? r.indexCount : 0) + " " +
                         std::to_string(vertices) + ")");
    }
    return ranges;
}

int32_t g_SelectedAPI = kGfxAPIOpenGLES3;
int32_t SelectedAPI()
{
    return g_SelectedAPI;
}

class PlayerDrawSequenceTest : public SandboxFixture
{
protected:
    // The draw ranges of the frame after the first, on the default data,
    // with the renderer of the API, and the log's error lines.
    struct Frame
    {
        std::vector<std::string> draws;
        std::vector<std::string> errors;
    };
    Frame RecordSecondFrame(int32_t api)
    {
        const GLPlatformServices savedServices = GetGLPlatformServices();
        const int32_t savedLevel = GetGfxContextLevel();
        const sys::DeviceSettings savedDevice = sys::Device::Current().Settings();
        const bool metal = api == kGfxAPIMetal;
        Frame frame;
        LogCapture log;
        g_SelectedAPI = api;
        InstallPlayerEngineInterface();
        InstallStandInGLServices();
        GetGLPlatformServices().getSelectedRenderingAPI = &SelectedAPI;
        GetGfxDeviceCreationSlots().getSelectedRenderingAPI = &SelectedAPI;
        GetGfxDeviceCreationSlots().createGLESDevice = &CreateSequenceGLES;
        MTLDevice* gpu = nullptr;
        if (metal)
        {
            gpu = MTLDevice::Create(MTLStandInDeviceConfig());
            DefaultMetalBindingOptions options;
            options.device = gpu;
            InstallDefaultMetalPlatformBinding(options);
        }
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
            EXPECT_EQ(GetGfxDevice()->GetRenderer(), metal ? kGfxRendererMetal : kGfxRendererOpenGLES3x);
            PlayerLoadFirstLevel();
            PlayerLoop(true);
            MTLDevice::ClearDrawRecords(gpu);
            Sequence().recording = true;
            PlayerLoop(true);
            Sequence().recording = false;
            frame.draws = metal ? MetalDrawRanges(MTLDevice::DrawRecords(gpu)) : Sequence().lines;
        }
        EXPECT_TRUE(PlayerQuit());
        GfxDevice* device = GetGfxDevice();
        InstallPlayerGfxDeviceAdapter(nullptr);
        SetGfxDevice(nullptr);
        if (device != nullptr)
            KavelDelete(device, kMemGfxDevice);
        if (metal)
        {
            ReleaseDefaultMetalPlatformBinding();
            MTLObject::release(gpu);
        }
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
        for (const LogCapture::Line& line : log.lines())
            if (line.kind == kConsoleError || line.kind == kConsoleAssert)
                frame.errors.push_back(line.text);
        return frame;
    }
};
} // namespace

TEST_F(PlayerDrawSequenceTest, TheDefaultDataDrawsTheSameOnGLESAndOnTheMetalDevice)
{
    tools::DataFolderOptions options;
    options.spriteScene = true;
    std::string error;
    ASSERT_TRUE(tools::WriteDataFolder(m_Bundle + "/Data", options, error)) << error;
    const Frame gles = RecordSecondFrame(kGfxAPIOpenGLES3);
    const Frame metal = RecordSecondFrame(kGfxAPIMetal);
    // The camera's clear and the sprite's draw at least: 6 indices reaching 4 vertices.
    EXPECT_NE(std::find(gles.draws.begin(), gles.draws.end(), "Clear"), gles.draws.end());
    EXPECT_NE(std::find(gles.draws.begin(), gles.draws.end(), "(0 6 4)"), gles.draws.end())
        << testing::PrintToString(gles.draws);
    EXPECT_EQ(metal.draws, gles.draws);
    // Nothing fails on Metal that does not on GLES: its programs compile and its pipelines are made.
    EXPECT_EQ(metal.errors, gles.errors);
}
