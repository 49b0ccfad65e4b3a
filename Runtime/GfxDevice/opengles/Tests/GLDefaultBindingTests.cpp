// The GL services on the surfaceless stand-in: the main context, its display
// framebuffer and the present that turns the display's rows top to bottom.

#include "Platform/System/GLESContext.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/Tests/DisplayContext.h"

#include <gtest/gtest.h>

namespace
{
// Counts calls of the report callback given to MakeDisplayContextCurrent. A test that checks it
// sets it to 0 first, because it is not reset between tests.
int g_Reports = 0;

// Runs each test on a real 8 by 4 display context, with the platform services saved before the
// context is made and restored afterwards.
class DefaultGLBinding : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before anything can fail: when the assertion below stops SetUp, googletest skips
        // the test body but still runs TearDown, which needs this copy.
        m_Saved = GetGLPlatformServices();
        ASSERT_TRUE(MakeDisplayContextCurrent(8, 4, [](const GfxDeviceStats&) { ++g_Reports; }))
            << "no GLES 3 context on the surfaceless display";
        // Loaded after the context is current, because GL can answer queries such as the extension
        // list only then.
        LoadGLFunctionTable(gl, kGLLevelES30);
        sys::ConfigurePresentedFrames(1, "");
        // Starts from an empty list, so the frame counts in the tests are those of their own
        // presents.
        sys::ClearPresentedFrames();
    }
    void TearDown() override
    {
        // Has to run before the saved table is copied back, since it goes through the services
        // installed for this test.
        services().clearCurrentGLContext();
        GetGLPlatformServices() = m_Saved;
        sys::ConfigurePresentedFrames(0, "");
        sys::ClearPresentedFrames();
    }
    static GLPlatformServices& services() { return GetGLPlatformServices(); }

    GLApi gl;

private:
    GLPlatformServices m_Saved;
};
} // namespace

TEST_F(DefaultGLBinding, MainContextHasACompleteDisplayOnlyWhileCurrent)
{
    const uintptr_t handle = services().getCurrentGLContextHandle();
    EXPECT_NE(handle, 0u);
    const uint32_t display = services().getDisplayFramebuffer();
    // A surfaceless context has no window framebuffer behind name 0, so the display must be a
    // framebuffer object with a name of its own.
    ASSERT_NE(display, 0u);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, display);
    EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint depthBits = 0;
    GLint stencilBits = 0;
    gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                             &depthBits);
    gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                             GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // Asking again for the same version keeps the context and its display.
    EXPECT_TRUE(services().createMasterGLContext(3));
    EXPECT_EQ(services().getCurrentGLContextHandle(), handle);
    EXPECT_EQ(services().getDisplayFramebuffer(), display);

    // Without a current context both the handle and the display read 0. Making the main context
    // current brings back the same handle, so clearing did not destroy it.
    services().clearCurrentGLContext();
    EXPECT_EQ(services().getCurrentGLContextHandle(), 0u);
    EXPECT_EQ(services().getDisplayFramebuffer(), 0u);
    services().makeMainGLContextCurrent();
    EXPECT_EQ(services().getCurrentGLContextHandle(), handle);
    EXPECT_EQ(services().getIOSDeviceGeneration(), 17);
}

TEST_F(DefaultGLBinding, PresentReportsAndShowsTheDisplayTopRowFirst)
{
    const uint32_t display = services().getDisplayFramebuffer();
    ASSERT_NE(display, 0u);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, display);
    gl.glViewport(0, 0, 8, 4);
    gl.glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    // glClear ignores the viewport but obeys the scissor, so this one fills all four rows with
    // blue.
    gl.glClear(GL_COLOR_BUFFER_BIT);
    // GL's top row is its last: paint it red.
    gl.glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom: with a height of 4, y = 3 is the top row.
    gl.glScissor(0, 3, 8, 1);
    gl.glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    // Switched off again because a scissor left on would also cut later clears and framebuffer
    // blits.
    gl.glDisable(GL_SCISSOR_TEST);

    // Bindings the device caches survive the present.
    GLuint pack = 0;
    gl.glGenBuffers(1, &pack);
    // The buffer stays bound through the present. Its name is not 0, so a present that left the
    // binding at 0 would be noticed.
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, pack);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);

    g_Reports = 0;
    services().presentGLFrame();
    EXPECT_EQ(g_Reports, 1);
    // No binding can be -1, so a query that writes nothing fails the checks.
    GLint readBinding = -1;
    GLint packBinding = -1;
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    gl.glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBinding);
    EXPECT_EQ(readBinding, 0);
    EXPECT_EQ(packBinding, static_cast<GLint>(pack));
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.glDeleteBuffers(1, &pack);

    const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
    ASSERT_EQ(frames.size(), 1u);
    const sys::PresentedFrame& frame = frames.front();
    ASSERT_EQ(frame.width, 8);
    ASSERT_EQ(frame.height, 4);
    struct Case
    {
        int row;
        uint8_t red, blue;
    };
    // Image row 0 is GL's y = 3 and must be red; rows 1 and 3 are y = 2 and y = 0 and must be
    // blue. An image left unflipped would have its red in row 3.
    for (const Case& c : {Case{0, 255, 0}, Case{1, 0, 255}, Case{3, 0, 255}})
    {
        // Four bytes per pixel and eight pixels per row, read at column 5: row 3 starts at byte
        // 96, so its pixel is at 96 + 20 = 116 of 128.
        const uint8_t* pixel = &frame.rgba[static_cast<size_t>(c.row) * 8 * 4 + 5 * 4];
        EXPECT_EQ(pixel[0], c.red) << "row " << c.row;
        EXPECT_EQ(pixel[2], c.blue) << "row " << c.row;
        EXPECT_EQ(pixel[3], 255) << "row " << c.row;
    }
}

TEST_F(DefaultGLBinding, NoPresentWithoutTheMainContextCurrent)
{
    // The main context still exists here but is not current, and that alone must keep the present
    // from adding a frame.
    services().clearCurrentGLContext();
    services().presentGLFrame();
    EXPECT_EQ(sys::PresentedFrameCount(), 0);
}

TEST_F(DefaultGLBinding, AnotherVersionReplacesTheMainContextAndStillPresents)
{
    const uintptr_t es3 = services().getCurrentGLContextHandle();
    // Asking for version 2 while the version 3 context is current gives a different handle, unlike
    // the repeated request for version 3. The table loaded for ES 3.0 is still used; the calls
    // made through it below exist in ES 2.0 as well.
    ASSERT_TRUE(services().createMasterGLContext(2));
    EXPECT_NE(services().getCurrentGLContextHandle(), es3);
    const uint32_t display = services().getDisplayFramebuffer();
    ASSERT_NE(display, 0u);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, display);
    gl.glViewport(0, 0, 8, 4);
    gl.glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);

    services().presentGLFrame();
    GLint binding = -1;
    // ES 2.0 has one framebuffer binding and no separate read binding, hence a different query
    // from the one in the present test above.
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
    ASSERT_EQ(frames.size(), 1u);
    // The whole display was cleared to green, so the first pixel is enough and row order plays no
    // part.
    EXPECT_EQ(frames.front().rgba[1], 255);
    EXPECT_EQ(frames.front().rgba[0], 0);
    // Ends with a version 3 main context again, the version the fixture loads its table for.
    ASSERT_TRUE(services().createMasterGLContext(3));
}
