// The framebuffer cache against a recording GL table.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeFramebufferDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

namespace
{
// Not zero on purpose of the checks: a binding that fell back to the default framebuffer can be
// told from the 0 that the GLApi reports when nothing is bound.
constexpr uint32_t kDefaultFramebuffer = 7;

// Runs a cache over a fake device and the recorded GL table, so a test can check both the GL calls
// that went out and the order of the requests to the device.
class FramebufferCache : public RecordedGLTest
{
protected:
    void SetUp() override
    {
        RecordedGLTest::SetUp();
        // Hands out generated names, which the tests need to tell one framebuffer from another.
        api.glGenFramebuffers = &glrec::GenNames;
        GetGLCaps().framebufferBindTarget = GL_FRAMEBUFFER;
        // Texture ids map to GL names that look different, so an attachment of texture 1 shows in
        // the log as 501.
        device.textures = {{1, 501}, {2, 502}, {3, 503}};
        cache.SetDefaultFramebuffer(kDefaultFramebuffer);
        // Comes last, so that the counts in a test do not include calls made while setting up.
        ResetAndClear();
    }
    int CountCalls(const std::string& prefix) { return static_cast<int>(glrec::Calls(prefix).size()); }

    // Declared before the cache, which is built over it: members are constructed in this order and
    // destroyed in reverse, so the device outlives the cache.
    FakeFramebufferDevice device{api};
    FramebufferCacheGLES cache{api, device};
    RenderSurfaceGLES color = MakeTestSurface(1, 64, 32, 3);
    RenderSurfaceGLES other = MakeTestSurface(2, 16, 16, 3);
};
} // namespace

// The mip level is part of what identifies a framebuffer. The third request repeats the first and
// is answered from the cache, which leaves two attachment calls for three requests.
TEST_F(FramebufferCache, OneFramebufferPerAttachmentSetAndMipLevel)
{
    RenderTargetSetupGLES level0 = RenderTargetSetupGLES::Single(&color, nullptr);
    RenderTargetSetupGLES level1 = level0;
    level1.mipLevel = 1;
    const uint32_t first = cache.GetFramebuffer(level0);
    const uint32_t second = cache.GetFramebuffer(level1);
    EXPECT_NE(first, second);
    EXPECT_EQ(cache.GetFramebuffer(level0), first);
    EXPECT_EQ(CountCalls("glFramebufferTexture2D"), 2);
    EXPECT_EQ(glrec::Calls("glFramebufferTexture2D")[1],
              glrec::Call("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 501, 1));
    // The default framebuffer plus the two made here.
    EXPECT_EQ(cache.GetFramebufferCount(), 3u);
    // Creation leaves the draw binding as it was.
    EXPECT_EQ(api.GetFramebufferBinding(0), 0u);
}

TEST_F(FramebufferCache, PendingSetupReachesGLWhenThePassStarts)
{
    // Both framebuffers are made before the log is cleared, so creating them, which also binds,
    // cannot disturb the counts below.
    cache.GetFramebufferForColor(&color);
    cache.GetFramebufferForColor(&other);
    calls().clear();
    // SetRenderTargets and SetViewport only note what is wanted. PrepareRenderPass sends it to GL,
    // so changes made between passes cost no GL calls.
    cache.SetRenderTargets(RenderTargetSetupGLES::Single(&color, nullptr));
    cache.SetViewport(1, 2, 30, 20);
    EXPECT_EQ(CountCalls("glViewport"), 0);
    EXPECT_EQ(CountCalls("glBindFramebuffer"), 0);
    cache.PrepareRenderPass();
    EXPECT_EQ(glrec::Calls("glViewport"), std::vector<std::string>{glrec::Call("glViewport", 1, 2, 30, 20)});
    // No scissor was asked for, so it covers the whole 64 by 32 target, and does not follow the
    // smaller viewport.
    EXPECT_EQ(glrec::Calls("glScissor"), std::vector<std::string>{glrec::Call("glScissor", 0, 0, 64, 32)});
    EXPECT_EQ(api.GetFramebufferBinding(0), cache.GetActiveFramebuffer());

    // Once active, a viewport goes out at once, and an equal one not at all.
    calls().clear();
    cache.SetViewport(0, 0, 8, 8);
    cache.SetViewport(0, 0, 8, 8);
    EXPECT_EQ(glrec::Calls("glViewport"), std::vector<std::string>{glrec::Call("glViewport", 0, 0, 8, 8)});
    // Switching back and forth between cached setups binds without creating.
    calls().clear();
    cache.SetRenderTargets(RenderTargetSetupGLES::Single(&other, nullptr));
    cache.PrepareRenderPass();
    cache.SetRenderTargets(RenderTargetSetupGLES::Single(&color, nullptr));
    cache.PrepareRenderPass();
    EXPECT_EQ(CountCalls("glFramebufferTexture2D"), 0);
    // One bind for each switch; two switches give two.
    EXPECT_EQ(CountCalls("glBindFramebuffer"), 2);
}

TEST_F(FramebufferCache, ReadBindWithoutSeparateTargetsMovesTheDrawBinding)
{
    // The recorder's capabilities have no multisample resolve: one target for both.
    api.BindFramebuffer(1, 42);
    EXPECT_EQ(api.GetFramebufferBinding(0), 42u);
    EXPECT_EQ(api.GetFramebufferBinding(1), 42u);
    EXPECT_EQ(glrec::Calls("glBindFramebuffer"),
              std::vector<std::string>{glrec::Call("glBindFramebuffer", GL_FRAMEBUFFER, 42)});
}

// The surface is in use in two ways: through the cache's own setup, or through a bind made
// directly on the GLApi that the cache's setup does not know of. Both must end on the default
// framebuffer, but only the first logs the warning.
TEST_F(FramebufferCache, ReleasingABoundSurfaceFallsBackToTheDefault)
{
    struct Case
    {
        const char* name;
        bool pending;
    } cases[] = {{"surface in the pending setup", true}, {"surface only bound", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a surface of its own, because the release at the end of the case
        // destroys it.
        RenderSurfaceGLES surface = MakeTestSurface(3, 8, 8, 3);
        const uint32_t framebuffer = cache.GetFramebufferForColor(&surface);
        if (c.pending)
        {
            cache.SetRenderTargets(RenderTargetSetupGLES::Single(&surface, nullptr));
            cache.PrepareRenderPass();
        }
        else
            api.BindFramebuffer(0, framebuffer);
        ASSERT_EQ(api.GetFramebufferBinding(0), framebuffer);
        calls().clear();
        device.events.clear();
        LogCapture log;
        cache.ReleaseSurface(&surface, nullptr);
        // GL itself goes back to framebuffer 0 when a bound framebuffer is deleted. The default
        // here is 7, so the cache has to bind it explicitly.
        EXPECT_EQ(api.GetFramebufferBinding(0), kDefaultFramebuffer);
        EXPECT_EQ(glrec::Calls("glDeleteFramebuffers").size(), 1u);
        EXPECT_EQ(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."),
                  c.pending);
        // The device is told to forget the surface before its objects are destroyed; the other way
        // round it could still refer to objects that are gone.
        EXPECT_EQ(device.events.front(), "forget");
        EXPECT_EQ(device.events.back(), "destroy");
        // A further pass shows that the released surface has also left the setup, not just the GL
        // binding.
        cache.PrepareRenderPass();
        EXPECT_EQ(cache.GetActiveFramebuffer(), kDefaultFramebuffer);
    }
}

// GL framebuffer objects belong to a single context, so a cache cannot delete those of another.
// The release queues the surface there, and the other cache deletes its framebuffer once its
// context is current.
TEST_F(FramebufferCache, PurgesReachOtherContextsWhenTheyBecomeCurrent)
{
    // The second cache stands for another context. It has its own device and framebuffers but logs
    // to the same table, so the delete counts below add up over both caches.
    FakeFramebufferDevice otherDevice{api};
    otherDevice.textures = device.textures;
    FramebufferCacheGLES second{api, otherDevice};
    second.SetDefaultFramebuffer(kDefaultFramebuffer);
    second.GetFramebufferForColor(&color);
    cache.GetFramebufferForColor(&color);

    // Passes the purge on to the one other cache, in place of a walk over all other contexts.
    struct Others : SurfacePurgeQueueGLES
    {
        FramebufferCacheGLES* cache;
        void QueueSurfacePurgeInOthers(RenderSurfaceGLES* surface) override { cache->QueueSurfacePurge(surface); }
    } others;
    others.cache = &second;
    calls().clear();
    cache.ReleaseSurface(&color, &others);
    EXPECT_EQ(CountCalls("glDeleteFramebuffers"), 1);
    // The default framebuffer and the one for the surface: the purge is queued but has not run.
    EXPECT_EQ(second.GetFramebufferCount(), 2u);
    second.OnContextCurrent();
    EXPECT_EQ(CountCalls("glDeleteFramebuffers"), 2);
    EXPECT_EQ(second.GetFramebufferCount(), 1u);
}

// A load marked as don't-care lets the old contents go. Which workaround flag is set decides
// whether the pass starts with a clear, an invalidate or nothing.
TEST_F(FramebufferCache, DontCareLoadsInvalidateOrClearByWorkaround)
{
    struct Case
    {
        const char* name;
        bool adreno, tileClear;
        int invalidates;
        std::vector<std::string> events;
    } cases[] = {
        {"tile-based clear", false, true, 0, {"clear 7"}},
        {"invalidate at pass start", true, false, 1, {}},
        {"neither", false, false, 0, {}},
    };
    // The same size as the colour surface, since both are attached to one framebuffer.
    RenderSurfaceGLES depth = MakeTestSurface(2, 64, 32, 3, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGLCaps().adrenoFramebufferWorkaround = c.adreno;
        GetGLCaps().powerVRorMaliFramebufferWorkaround = c.tileClear;
        // Stays true in all cases, so the last one shows that support for invalidating does not by
        // itself cause an invalidate.
        GetGLCaps().hasInvalidateFramebuffer = true;
        // Set again for each case, because preparing a pass turns both actions back to keep.
        color.loadAction = depth.loadAction = kSurfaceLoadDontCare;
        cache.SetRenderTargets(RenderTargetSetupGLES::Single(&color, &depth));
        calls().clear();
        device.events.clear();
        cache.PrepareRenderPass();
        EXPECT_EQ(CountCalls("glInvalidateFramebuffer"), c.invalidates);
        EXPECT_EQ(device.events, c.events);
        // The loads are used up.
        EXPECT_EQ(color.loadAction, kSurfaceLoadKeep);
        EXPECT_EQ(depth.loadAction, kSurfaceLoadKeep);
    }
}

// A plain GL resolve of a multisampled source cannot change its size. A scaled one therefore needs
// the scaled resolve filter, or a resolve at 16 by 16 followed by a linear blit from 16 to 32
// wide. At equal size nearest is enough.
TEST_F(FramebufferCache, BlitFilterFollowsSizeAndSamples)
{
    struct Case
    {
        const char* name;
        int32_t samples, width;
        bool scaledResolve;
        std::vector<std::string> blits;
    } cases[] = {
        {"equal from multisampled",
         4,
         16,
         false,
         {glrec::Call("glBlitFramebuffer", 0, 0, 16, 16, 0, 0, 16, 16, GL_COLOR_BUFFER_BIT, GL_NEAREST)}},
        {"scaled single-sampled",
         1,
         32,
         false,
         {glrec::Call("glBlitFramebuffer", 0, 0, 16, 16, 0, 0, 32, 16, GL_COLOR_BUFFER_BIT, GL_LINEAR)}},
        {"scaled multisampled, scaled resolve",
         4,
         32,
         true,
         {glrec::Call("glBlitFramebuffer", 0, 0, 16, 16, 0, 0, 32, 16, GL_COLOR_BUFFER_BIT,
                      GL_SCALED_RESOLVE_FASTEST_EXT)}},
        {"scaled multisampled in two steps",
         4,
         32,
         false,
         {glrec::Call("glBlitFramebuffer", 0, 0, 16, 16, 0, 0, 16, 16, GL_COLOR_BUFFER_BIT, GL_NEAREST),
          glrec::Call("glBlitFramebuffer", 0, 0, 16, 16, 0, 0, 32, 16, GL_COLOR_BUFFER_BIT, GL_LINEAR)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The blit learns the source's sample count by asking GL, so the recorder's answer decides
        // which path a case takes.
        glrec::S().integers[GL_SAMPLES] = c.samples;
        GetGLCaps().hasMultisampleBlitScaled = c.scaledResolve;
        calls().clear();
        api.BlitFramebuffer(10, 3, 11, 12, 0, 0, 16, 16, 0, 0, c.width, 16, 0);
        EXPECT_EQ(glrec::Calls("glBlitFramebuffer"), c.blits);
        // The blit binds framebuffers of its own and has to leave the draw binding as it found it.
        EXPECT_EQ(api.GetFramebufferBinding(0), 0u);
    }
}
