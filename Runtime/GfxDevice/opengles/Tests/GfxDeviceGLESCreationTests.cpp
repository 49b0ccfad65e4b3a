// The OpenGL ES device made the way the engine makes it: through device
// creation, on the default GL binding.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"

#include <gtest/gtest.h>

namespace
{
class GLESDeviceCreation : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallTestDisplay(false);
        m_Saved = GetGLPlatformServices();
        m_SavedLevel = GetGfxContextLevel();
    }
    void TearDown() override
    {
        GetGLPlatformServices() = m_Saved;
        SetGfxContextLevel(m_SavedLevel);
    }

    static inline int32_t s_API = 0;
    GLPlatformServices m_Saved;
    int32_t m_SavedLevel = 0;
    LogCapture log;
};
} // namespace

TEST_F(GLESDeviceCreation, TheRendererAndTheShellsAPIPickTheLevel)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int32_t api;
        const char* levelName;
        int32_t level;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 3, " <OpenGL ES 3.0>", kGLLevelES30},
        {kGfxRendererOpenGLES3x, 7, " <OpenGL ES 3.1 AEP>", kGLLevelES31AEP}, // not an ES API value
        {kGfxRendererOpenGLES20, 3, " <OpenGL ES 2.0>", kGLLevelES20},
    };
    GetGLPlatformServices().getSelectedRenderingAPI = [] { return s_API; };
    for (const Case& c : cases)
    {
        s_API = c.api;
        log.clear();
        GfxDevice* device = CreateRealGfxDevice(c.renderer, 0);
        ASSERT_NE(device, nullptr) << c.levelName;
        EXPECT_TRUE(log.Contains(std::string("Context level ") + c.levelName)) << c.levelName;
        EXPECT_EQ(GetGLESDevice(), device);
        // The process-wide level decides which GLSL program types load.
        EXPECT_EQ(device->GetDeviceLevel(), c.level) << c.levelName;
        EXPECT_EQ(GetGfxContextLevel(), c.level) << c.levelName;
        KavelDelete(device, kMemGfxDevice);
    }
}

TEST_F(GLESDeviceCreation, TheCreatedDeviceClearsTheDisplay)
{
    GetGLPlatformServices().getSelectedRenderingAPI = [] { return int32_t(kGfxAPIOpenGLES3); };
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES3x, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    device->SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
    const float blue[4] = {0, 0, 1, 1};
    device->Clear(kGfxClearAll, blue, 1.0f, 0);
    EXPECT_EQ(ReadDisplayPixel(*GetGLESDevice(), 5, 60), 0x0000FFFFu);
    KavelDelete(device, kMemGfxDevice);
}

TEST_F(GLESDeviceCreation, WithoutAContextNoDeviceIsMade)
{
    GetGLPlatformServices().createMasterGLContext = [](int32_t) { return false; };
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererOpenGLES3x, 0), nullptr);
    EXPECT_EQ(GetGLESDevice(), nullptr);
}
