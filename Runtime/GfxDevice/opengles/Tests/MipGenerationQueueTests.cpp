/*
 * Queues render surfaces for mip generation against a recording GL table and a fake device, then
 * checks that processing makes one glGenerateMipmap call for each texture still wanted, in the
 * order added, and leaves the queue empty.
 */
#include "Runtime/GfxDevice/opengles/MipGenerationQueueGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/FakeFramebufferDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

namespace
{
class MipGenerationQueue : public RecordedGLTest
{
};
} // namespace

TEST_F(MipGenerationQueue, ProcessingGeneratesEachQueuedTextureOnceAndForgottenSurfacesNot)
{
    FakeFramebufferDevice device(api);
    device.textures = {{21, 501}, {22, 502}};
    RenderSurfaceGLES flat = MakeTestSurface(21, 8, 8, 3);
    RenderSurfaceGLES cube = MakeTestSurface(22, 8, 8, 3);
    cube.dim = kTexDimCUBE;
    // Shares texture 21 with flat, so forgetting this surface must not cancel flat's own request.
    RenderSurfaceGLES gone = MakeTestSurface(21, 8, 8, 3);

    MipGenerationQueueGLES queue;
    queue.Add(&gone);
    queue.Add(&flat);
    queue.Add(&gone);
    queue.Add(&cube);
    queue.Forget(&gone);
    ResetAndClear();
    queue.Process(api, device);
    EXPECT_EQ(glrec::Calls("glGenerateMipmap"),
              (std::vector<std::string>{glrec::Call("glGenerateMipmap", GL_TEXTURE_2D),
                                        glrec::Call("glGenerateMipmap", GL_TEXTURE_CUBE_MAP)}));
    EXPECT_EQ(glrec::Calls("glBindTexture ").front(), glrec::Call("glBindTexture", GL_TEXTURE_2D, 501));
    EXPECT_TRUE(queue.IsEmpty());

    calls().clear();
    // The first pass used up the entries, so a second one has to stay silent.
    queue.Process(api, device);
    EXPECT_TRUE(glrec::Calls("glGenerateMipmap").empty());
}
