// The bokeh depth of field through the threaded device client, whose render
// thread replays the commands on a GL device with compute (Mesa): the append
// pass, the counter copy and the indirect sprite draw give the frames the
// directly driven device gives (the same checks as the direct device's test).

#include "Game/ImageEffects/Tests/EffectGLESFixture.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace effects_test
{
namespace
{
class EffectClientGLES : public EffectGLESTest
{
protected:
    static void SetUpTestSuite()
    {
        setenv("LP_NUM_THREADS", "0", 0);
        InstallTestDisplay();
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        if (m_Client != nullptr)
        {
            // The fixture destroys what it made on its recording device:
            // textures the client holds surfaces for go here, through it.
            for (auto it = made.begin(); it != made.end();)
            {
                if (dynamic_cast<::Texture*>(*it) == nullptr)
                {
                    ++it;
                    continue;
                }
                DestroySingleObject(*it);
                it = made.erase(it);
            }
            DestroyTemporaryRenderTexturePool();
            CreateTemporaryRenderTexturePool();
        }
        EffectGLESTest::TearDown();
        if (m_Client != nullptr)
        {
            m_Client->FinishRendering();
            KavelDelete(m_Client, kMemGfxDevice);
            m_Client = nullptr;
            GetGfxDeviceCreationSlots() = m_SavedSlots;
            SetGfxThreadingMode(kGfxThreadingModeNone);
            GetGLCaps() = m_SavedCaps;
        }
        SetGfxContextLevel(kGLLevelNone);
        GetGraphicsCaps().hasComputeShaders = m_SavedCompute;
    }

    void CheckFrames();

    GfxDeviceClient* m_Client = nullptr;
    GfxDeviceCreationSlots m_SavedSlots;
    GraphicsCapsGL m_SavedCaps;
    bool m_SavedCompute = GetGraphicsCaps().hasComputeShaders;
};

// In a process of its own: a GL context made on the render thread stays with
// that thread's end, and later tests that remake the display would leave it
// unreachable.
TEST_F(EffectClientGLES, TheComputeBokehFramesThroughTheRenderThreadAreTheDirectDevicesFrames)
{
    ExpectInFreshProcess([this] { CheckFrames(); }, [this] { TearDown(); });
}

void EffectClientGLES::CheckFrames()
{
    m_SavedCaps = GetGLCaps();
    m_SavedSlots = GetGfxDeviceCreationSlots();
    GetGfxDeviceCreationSlots().createGLESDevice = &CreateComputeTestDeviceGLESForClient;
    m_Client = static_cast<GfxDeviceClient*>(CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
    ASSERT_NE(m_Client, nullptr) << "no GLES 3 context on the surfaceless display";
    SetGfxDevice(m_Client);
    SetGfxContextLevel(kGLLevelES30);
    ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders) << "the context offers no compute shaders";
    UseEngineCopyShader(LoadEffectShader(kEngineCopyShader));
    ExpectComputeBokehFrames();
}
} // namespace
} // namespace effects_test
