// The OpenGL ES device made the way the engine makes it: through device
// creation, on the default GL binding.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Player/PlayerServices.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Creates the device through the engine's own entry point and checks which level it gets, whether
// it can draw, how creation fails, and the order in which it shuts down. Tests steer it by
// replacing hooks in the process-wide platform services before or after creation, and the fixture
// puts those hooks and the context level back. Each device is made and deleted inside the test
// body, so its teardown runs while the test's hooks are still in place. Log text is captured for
// the whole test, because some results are visible only there.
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

    // The value is static so that the hook, a lambda without captures, can read it while the test
    // changes it between cases.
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
    // An API of 3 gives level 3.0 with the ES 3 renderer. The value 7 falls through to the highest
    // level, and the ES 2 renderer stays at 2.0 even though the shell asks for 3. The names begin
    // with a space because the log line has two spaces before the bracket.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 3, " <OpenGL ES 3.0>", kGLLevelES30},
        {kGfxRendererOpenGLES3x, 7, " <OpenGL ES 3.1 AEP>", kGLLevelES31AEP}, // not an ES API value
        {kGfxRendererOpenGLES20, 3, " <OpenGL ES 2.0>", kGLLevelES20},
    };
    GetGLPlatformServices().getSelectedRenderingAPI = [] { return s_API; };
    for (const Case& c : cases)
    {
        s_API = c.api;
        // All cases share one capture, so it is emptied to keep an earlier case's level line from
        // matching.
        log.clear();
        GfxDevice* device = CreateRealGfxDevice(c.renderer, 0);
        ASSERT_NE(device, nullptr) << c.levelName;
        EXPECT_TRUE(log.Contains(std::string("Context level ") + c.levelName)) << c.levelName;
        // The device returned to the caller must be the same object that the GL code finds through
        // its global accessor.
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
    // Blue with full alpha reads as 0x0000FFFF, so the pixel is packed with red in the highest
    // byte and alpha in the lowest.
    EXPECT_EQ(ReadDisplayPixel(*GetGLESDevice(), 5, 60), 0x0000FFFFu);
    KavelDelete(device, kMemGfxDevice);
}

TEST_F(GLESDeviceCreation, WithoutAContextNoDeviceIsMade)
{
    // The failure is placed at the first GL step, the master context, so creation has to give up
    // without leaving a registered device behind.
    GetGLPlatformServices().createMasterGLContext = [](int32_t) { return false; };
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererOpenGLES3x, 0), nullptr);
    EXPECT_EQ(GetGLESDevice(), nullptr);

    // The player's start-up sees the failure (and the shell then stops with
    // its start-up message); no device is announced or installed.
    GfxDeviceCreationSlots& slots = GetGfxDeviceCreationSlots();
    // These slots are not among the things the fixture restores, so the test copies them and puts
    // them back itself straight after the call.
    const GfxDeviceCreationSlots savedSlots = slots;
    slots.getSelectedRenderingAPI = [] { return int32_t(kGfxAPIOpenGLES3); };
    EXPECT_FALSE(CreatePlayerGfxDevice());
    slots = savedSlots;
    EXPECT_EQ(GetGLESDevice(), nullptr);
    EXPECT_FALSE(IsGfxDevice());
    // The capture covers both attempts, so neither of them may have announced a device.
    EXPECT_FALSE(log.Contains("OPENGL LOG: Creating OpenGL"));
}

namespace
{
// What the device's teardown does, in the order it does it.
std::vector<std::string>& TeardownEvents()
{
    // The list is static because the hooks that write to it are plain functions with no way to
    // carry a reference.
    static std::vector<std::string> events;
    return events;
}
void RecordTeardown(const char* event)
{
    std::vector<std::string>& events = TeardownEvents();
    // Repeats in a row are merged, so deleting several buffers one after another counts as one
    // step. The same event after a different one is listed again, which still reveals a step that
    // is split or out of order.
    if (events.empty() || events.back() != event)
        events.push_back(event);
}
} // namespace

TEST_F(GLESDeviceCreation, TeardownReturnsToTheMainContextFirstAndReleasesThePlatformBlitLast)
{
    GetGLPlatformServices().getSelectedRenderingAPI = [] { return int32_t(kGfxAPIOpenGLES3); };
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES3x, 0);
    ASSERT_NE(device, nullptr);
    // The sampler step below depends on sampler objects, so the test stops here if the context
    // lacks them.
    ASSERT_TRUE(GetGLCaps().hasSamplerObjects);
    TeardownEvents().clear();

    GLPlatformServices& services = GetGLPlatformServices();
    // The original hooks are kept in statics that the lambdas can reach. They must be read before
    // the hooks are replaced, or each wrapper would call itself without end.
    static void (*s_MakeMainCurrent)() = nullptr;
    static void (*s_ReleaseBlit)() = nullptr;
    s_MakeMainCurrent = services.makeMainGLContextCurrent;
    s_ReleaseBlit = services.releasePlatformBlitProgram;
    services.makeMainGLContextCurrent = []
    {
        RecordTeardown("main context current");
        if (s_MakeMainCurrent != nullptr)
            s_MakeMainCurrent();
    };
    services.releasePlatformBlitProgram = []
    {
        RecordTeardown("platform blit released");
        if (s_ReleaseBlit != nullptr)
            s_ReleaseBlit();
    };
    // Other device events reach this callback too, and they are left out so that the list holds
    // shutdown steps alone.
    const PluginDeviceEventCallback onEvent = [](int32_t event)
    {
        if (event == kGfxDeviceEventShutdown)
            RecordTeardown("plugins told");
    };
    RegisterDeviceEventCallback(onEvent);

    // A pooled buffer and a unit sampler, as drawing leaves them.
    GLApi& api = GetGLESDevice()->GetApi();
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    // The buffer is returned to the pool and not deleted, which leaves the teardown something to
    // delete.
    pool.ReleaseBuffer(pool.GetBuffer(64, 0, true));
    // The sampler is placed in the unit table directly, so the device owns it at shutdown without
    // a draw having been made.
    GetGLESDevice()->GetUnitTextures().samplers[0] = api.CreateSampler(1, 1, 0);
    static decltype(api.glDeleteBuffers) s_DeleteBuffers;
    static decltype(api.glDeleteSamplers) s_DeleteSamplers;
    s_DeleteBuffers = api.glDeleteBuffers;
    s_DeleteSamplers = api.glDeleteSamplers;
    // The deletes are wrapped in the device's own function table after creation, so the calls
    // still reach GL and just the teardown is recorded.
    api.glDeleteBuffers = [](GLsizei n, const GLuint* names)
    {
        RecordTeardown("buffers deleted");
        s_DeleteBuffers(n, names);
    };
    api.glDeleteSamplers = [](GLsizei n, const GLuint* names)
    {
        RecordTeardown("samplers deleted");
        s_DeleteSamplers(n, names);
    };

    KavelDelete(device, kMemGfxDevice);
    // The callback stays registered until the device is gone, since it has to hear the shutdown
    // event. It is then removed so that later devices do not call it.
    UnregisterDeviceEventCallback(onEvent);
    // The main context has to be current before anything is deleted, and plugins are told while
    // the device's GL objects still exist.
    EXPECT_EQ(TeardownEvents(), (std::vector<std::string>{"main context current", "plugins told", "buffers deleted",
                                                          "samplers deleted", "platform blit released"}));
}

TEST_F(GLESDeviceCreation, ASurfaceReleasedInOneContextLeavesAnotherWhenItBecomesCurrent)
{
    GetGLPlatformServices().getSelectedRenderingAPI = [] { return int32_t(kGfxAPIOpenGLES3); };
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES3x, 0);
    ASSERT_NE(device, nullptr);
    GfxDeviceGLES& gles = *GetGLESDevice();
    GLApi& api = gles.GetApi();
    // A second context handle; on the test display both share one GL context.
    void* const second = reinterpret_cast<void*>(0x5000);
    void* const main = reinterpret_cast<void*>(GLContextRegistry::kMainContext);
    // The query goes straight to GL, so it tells whether the framebuffer object really exists and
    // does not depend on the device's own records.
    const auto isFramebuffer = reinterpret_cast<decltype(&::glIsFramebuffer)>(GetGLProcAddress("glIsFramebuffer"));
    ASSERT_NE(isFramebuffer, nullptr);

    RenderSurfaceHandle surface =
        device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    device->SetActiveContext(second);
    RenderTargetSetup setup;
    setup.color[0] = surface;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    const float red[4] = {1, 0, 0, 1};
    // The clear puts the render target to use. GL reports a name as a framebuffer only once it has
    // been bound, so the assertion below needs this step.
    device->Clear(kGfxClearColor, red, 1.0f, 0);
    const uint32_t framebuffer = gles.GetFramebuffers().GetActiveFramebuffer();
    ASSERT_TRUE(isFramebuffer(framebuffer));

    device->SetActiveContext(main);
    // Framebuffer objects are not shared between contexts. Deleting the name while the main
    // context is current could hit an unrelated object there, so the deletion is held back.
    device->DestroyRenderSurface(surface);
    EXPECT_TRUE(isFramebuffer(framebuffer)) << "another context's framebuffer waits for its context";
    // Making the second context current is what carries out the waiting deletion.
    device->SetActiveContext(second);
    EXPECT_FALSE(isFramebuffer(framebuffer));
    // The deleted framebuffer was the active one in this context, so the record must fall back to
    // the default and not keep a dead name.
    EXPECT_EQ(gles.GetFramebuffers().GetActiveFramebuffer(), gles.GetFramebuffers().GetDefaultFramebuffer());

    device->SetActiveContext(main);
    // This capture starts after the switches, so it holds just what the error check itself
    // reports.
    LogCapture errors;
    CheckGLError(api, "purge in another context", __FILE__, __LINE__);
    EXPECT_TRUE(errors.lines().empty());
    KavelDelete(device, kMemGfxDevice);
}
