/*
 * Exercises the pool that lends out temporary render textures: matching requests to free textures,
 * ageing, refusing textures it did not lend, and destroying everything at once. A texture counts
 * as in use from Get until Release, then as free until a matching Get takes it again or
 * GarbageCollect destroys it for its age. GarbageCollect also advances the frame counter that ages
 * are measured by, so the number and position of those calls decide the results.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Tests/RenderTextureTestSupport.h"

#include <string>

// From the scene loading's header, whose queue types clash with other tests
// built in the same unit.
void SetSceneLoadCompletionHook(void (*hook)());

namespace
{
class TemporaryPoolTest : public RenderTextureFixture<>
{
protected:
    void SetUp() override
    {
        RenderTextureFixture::SetUp();
        CreateTemporaryRenderTexturePool();
        pool = GetTemporaryRenderTexturePool();
    }
    void TearDown() override
    {
        DestroyTemporaryRenderTexturePool();
        RenderTextureFixture::TearDown();
    }
    // The argument order differs from the pool's own Get, which takes format before flags. Depth
    // is fixed, so it never separates two requests made through this helper.
    RenderTexture* Get(int32_t width, int32_t height, uint32_t flags = 0, int32_t antiAliasing = 1, int32_t format = 0,
                       int32_t readWrite = kRTReadWriteDefault)
    {
        return pool->Get(width, height, kRTDepth24Stencil, format, flags, readWrite, 0, antiAliasing);
    }
    // Looks the object up by ID because a pointer to a destroyed texture must not be read; tests
    // save the ID before anything can destroy the texture.
    static bool Alive(InstanceID id) { return Object::IDToPointer(id) != nullptr; }

    TemporaryRenderTexturePool* pool = nullptr;
};

TEST_F(TemporaryPoolTest, ReturnedTexturesAreReusedForTheSameRequest)
{
    RenderTexture* first = Get(256, 256);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_EQ(first->GetHideFlags(), 61);
    EXPECT_TRUE(first->IsCreated());
    pool->Release(first);
    EXPECT_EQ(pool->GetFreeCount(), 1u);
    EXPECT_EQ(Get(256, 256), first);
    EXPECT_EQ(pool->GetFreeCount(), 0u);
    pool->Release(first);

    // The first texture is free again here, so getting another one shows that antialiasing is part
    // of the match. The name says 2 on the third request because it numbers textures made, not
    // requests served.
    RenderTexture* other = Get(256, 256, 0, 2);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_STREQ(other->GetName(), "TempBuffer 2 256x256");
    EXPECT_EQ(other->GetAntiAliasing(), 2);
    EXPECT_EQ(pool->GetInUseCount(), 1u);
}

TEST_F(TemporaryPoolTest, FreeTexturesDieAfterFifteenFrames)
{
    pool->GarbageCollect(15);
    pool->GarbageCollect(15);
    const int32_t released = pool->GetFrameCounter();
    RenderTexture* texture = Get(64, 64);
    const InstanceID id = texture->GetInstanceID();
    pool->Release(texture);
    // With a release at frame 2, the texture must outlive the fifteen collections that bring the
    // counter to 17 and die in the sixteenth.
    while (pool->GetFrameCounter() < released + 15)
    {
        pool->GarbageCollect(15);
        ASSERT_TRUE(Alive(id)) << pool->GetFrameCounter();
    }
    pool->GarbageCollect(15);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(pool->GetFreeCount(), 0u);

    // A collection with age 0, as after a scene load, takes every free one.
    RenderTexture* a = Get(64, 64);
    RenderTexture* b = Get(32, 32);
    RenderTexture* kept = Get(16, 16);
    const InstanceID ids[] = {a->GetInstanceID(), b->GetInstanceID()};
    pool->Release(a);
    pool->Release(b);
    // Age 0 reaches even textures released in the current frame; kept survives because it is in
    // use.
    pool->GarbageCollect(0);
    EXPECT_FALSE(Alive(ids[0]));
    EXPECT_FALSE(Alive(ids[1]));
    EXPECT_TRUE(Alive(kept->GetInstanceID()));
}

TEST_F(TemporaryPoolTest, FreeTexturesKeepTheirAgesWhenOthersAreTakenOrCollected)
{
    RenderTexture* a = Get(64, 64);
    RenderTexture* b = Get(32, 32);
    RenderTexture* c = Get(16, 16);
    RenderTexture* d = Get(8, 8);
    const InstanceID ids[] = {a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID(), d->GetInstanceID()};
    // Counting from frame F here, a is released at F, c and d at F+1, b (for the second time) and
    // fresh at F+3. With a limit of 15, a dies in the collection that starts at F+15, c at F+16, b
    // and fresh at F+18.
    pool->Release(a);
    pool->GarbageCollect(15);
    pool->Release(b);
    pool->Release(c);
    pool->Release(d);
    pool->GarbageCollect(15);
    // Taken from the middle of the free ones, then returned a frame later.
    EXPECT_EQ(Get(32, 32), b);
    pool->GarbageCollect(15);
    pool->Release(b);
    // A free texture destroyed from outside is passed over, never handed out.
    DestroySingleObject(d);
    RenderTexture* fresh = Get(8, 8);
    ASSERT_NE(fresh, nullptr);
    const InstanceID freshID = fresh->GetInstanceID();
    EXPECT_NE(freshID, ids[3]);
    pool->Release(fresh);
    // The five are a, b, c, fresh and the entry of d, which stays counted until its age runs out
    // although its object is gone.
    EXPECT_EQ(pool->GetFreeCount(), 5u);

    // a was released a frame before c, c two frames before b.
    while (Alive(ids[0]))
        pool->GarbageCollect(15);
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_TRUE(Alive(ids[2]));
    pool->GarbageCollect(15);
    EXPECT_FALSE(Alive(ids[2]));
    // b was first released in the same frame as c, so outliving it shows that the second release
    // restarted its age.
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_EQ(pool->GetFreeCount(), 2u); // b and fresh; the destroyed one went with c
    pool->GarbageCollect(15);
    EXPECT_TRUE(Alive(ids[1]));
    pool->GarbageCollect(15);
    EXPECT_FALSE(Alive(ids[1]));
    EXPECT_FALSE(Alive(freshID));
    EXPECT_EQ(pool->GetFreeCount() + pool->GetInUseCount(), 0u);
}

TEST_F(TemporaryPoolTest, AHandedOutTextureDestroyedElsewhereStaysAnEntryUntilDestroyAll)
{
    RenderTexture* texture = Get(64, 64);
    const InstanceID id = texture->GetInstanceID();
    DestroySingleObject(texture);
    EXPECT_EQ(pool->GetInUseCount(), 1u);
    RenderTexture* fresh = Get(64, 64);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->GetInstanceID(), id);
    // Twenty collections are more than a free texture survives, so the counts below show that
    // entries in use do not age, whether their object still lives or not.
    for (int i = 0; i < 20; ++i)
        pool->GarbageCollect(15);
    EXPECT_EQ(pool->GetInUseCount(), 2u);
    EXPECT_EQ(pool->GetFreeCount(), 0u);
    const InstanceID freshID = fresh->GetInstanceID();
    pool->DestroyAll();
    EXPECT_FALSE(Alive(freshID));
    EXPECT_EQ(pool->GetFreeCount() + pool->GetInUseCount(), 0u);
}

TEST_F(TemporaryPoolTest, TexturesOfAnotherPoolAreNotTakenBackHere)
{
    LogCapture log;
    RenderTexture* kept = nullptr;
    InstanceID keptID = 0;
    {
        TemporaryRenderTexturePool other;
        RenderTexture* texture = other.Get(64, 64, kRTDepth24Stencil, 0, 0, kRTReadWriteDefault, 0, 1);
        ASSERT_NE(texture, nullptr);
        // The refusal must leave the texture with its owner: the later Release on other still
        // works and makes its free count 1.
        pool->Release(texture);
        EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1);
        EXPECT_EQ(pool->GetFreeCount(), 0u);
        other.Release(texture);
        EXPECT_EQ(other.GetFreeCount(), 1u);
        // Nor is the other's free texture handed out here.
        EXPECT_NE(Get(64, 64), texture);
        other.DestroyAll();
        // A pool that goes without DestroyAll leaves its textures, in no pool.
        kept = other.Get(32, 32, kRTDepth24Stencil, 0, 0, kRTReadWriteDefault, 0, 1);
        ASSERT_NE(kept, nullptr);
        keptID = kept->GetInstanceID();
    }
    ASSERT_TRUE(Alive(keptID));
    // The link to the pool entry has to be cleared when the pool goes, or the Release below would
    // follow it into a dead pool.
    EXPECT_EQ(kept->GetTemporaryPoolEntry(), nullptr);
    pool->Release(kept);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 2);
    DestroySingleObject(kept);
    EXPECT_FALSE(Alive(keptID));
}

TEST_F(TemporaryPoolTest, CameraRelativeSizes)
{
    struct Case
    {
        bool camera;
        int32_t width, height;
        int32_t expectedWidth, expectedHeight; // 0: null
    };
    // The camera is 800 by 600. A side of 0 means the full camera side and a negative one divides
    // it: -2 gives 800 / 2 = 400, -3 gives 600 / 3 = 200. In the second case the 256 is dropped,
    // since one side that is not positive makes both relative. Without a camera such a request
    // returns null.
    const Case cases[] = {
        {true, -2, 0, 400, 600},
        {true, 256, 0, 800, 600},
        {true, 0, -3, 800, 200},
        {false, -2, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        FakeCurrentCamera::Present() = c.camera;
        RenderTexture* texture = Get(c.width, c.height);
        if (c.expectedWidth == 0)
        {
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), c.expectedWidth);
        EXPECT_EQ(texture->GetHeight(), c.expectedHeight);
    }
}

TEST_F(TemporaryPoolTest, InvalidRequestsReturnNullSilently)
{
    // With a camera present, the 0 by 0 cube below cannot fail merely for want of one.
    FakeCurrentCamera::Present() = true;
    struct Case
    {
        int32_t width, height;
        uint32_t flags;
        int32_t antiAliasing;
    };
    // In order: antialiasing 3, a cube with unequal sides, a cube side that is not a power of two,
    // a cube sized from the camera, and antialiasing 0.
    const Case cases[] = {
        {256, 256, 0, 3}, {128, 64, kTempRTCube, 1}, {96, 96, kTempRTCube, 1}, {0, 0, kTempRTCube, 1}, {256, 256, 0, 0},
    };
    LogCapture log;
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.width, c.height, c.flags, c.antiAliasing), nullptr) << c.width << "x" << c.height;
    EXPECT_TRUE(log.lines().empty());
    RenderTexture* cube = Get(128, 128, kTempRTCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCUBE);
}

TEST_F(TemporaryPoolTest, ReleasingWhatThePoolDidNotHandOutIsLogged)
{
    RenderTexture& direct = Make();
    RenderTexture* pooled = Get(64, 64);
    LogCapture log;
    pool->Release(nullptr);
    EXPECT_TRUE(log.lines().empty());
    pool->Release(&direct);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1);
    pool->Release(pooled);
    // A second Release is treated like that of a foreign texture: it is logged and adds no second
    // free entry, which could hand one texture to two callers.
    pool->Release(pooled);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 2);
    EXPECT_EQ(pool->GetFreeCount(), 1u);
}

TEST_F(TemporaryPoolTest, ReadWriteDecidesSRGBExceptForDefaultHDR)
{
    UseColorSpace(1);
    struct Case
    {
        int32_t format;
        bool separate;
    };
    for (const Case& c : {Case{0, true}, Case{kRTFormatDefaultHDR, false}})
    {
        RenderTexture* byDefault = Get(64, 64, 0, 1, c.format, kRTReadWriteDefault);
        // Released before the second request so that the pool can return it if both settings
        // match. For format 0 the default is sRGB, so the linear request needs another texture;
        // for kRTFormatDefaultHDR it is not, and the same texture comes back.
        pool->Release(byDefault);
        RenderTexture* linear = Get(64, 64, 0, 1, c.format, kRTReadWriteLinear);
        EXPECT_EQ(linear != byDefault, c.separate) << c.format;
        EXPECT_EQ(byDefault->GetSRGB(), c.separate) << c.format;
        pool->Release(linear);
    }
}

TEST_F(TemporaryPoolTest, ReuseResetsSamplerSettingsAndDiscardsDeferredContents)
{
    RenderTexture* texture = Get(64, 64);
    texture->SetFilterMode(kTexFilterTrilinear);
    texture->SetWrapMode(kTexWrapRepeat);
    pool->Release(texture);
    // The texture was made without kTempRTDeferredCreation and is still found, so this flag is not
    // part of the match.
    ASSERT_EQ(Get(64, 64, kTempRTDeferredCreation), texture);
    const GLTextureSettings& settings = texture->GetSettings();
    EXPECT_EQ(settings.m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(settings.m_WrapMode, kTexWrapClamp);
    EXPECT_EQ(settings.m_Aniso, 0);
    EXPECT_EQ(device.discarded,
              (std::vector<RenderSurfaceHandle>{texture->GetColorSurface(), texture->GetDepthSurface()}));
    EXPECT_LT(texture->GetTexelSizeY(), 0.0f);

    // A new texture with deferred creation waits for its first use.
    RenderTexture* deferred = Get(32, 32, kTempRTDeferredCreation);
    EXPECT_FALSE(deferred->IsCreated());
}

TEST_F(TemporaryPoolTest, DestroyAllTakesHandedOutAndFreeTextures)
{
    const InstanceID out = Get(64, 64)->GetInstanceID();
    RenderTexture* freed = Get(32, 32);
    const InstanceID free = freed->GetInstanceID();
    pool->Release(freed);
    pool->DestroyAll();
    EXPECT_FALSE(Alive(out));
    EXPECT_FALSE(Alive(free));
    EXPECT_EQ(pool->GetFreeCount() + pool->GetInUseCount(), 0u);
}

TEST_F(TemporaryPoolTest, ScriptRequestsMapDepthBitsAndDeferCreation)
{
    // Bits of 0 or less give format 0, 1 to 16 give 1, and 17 and 24 give 2.
    const std::pair<int32_t, int32_t> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {16, 1}, {17, 2}, {24, 2}};
    for (const auto& [bits, format] : cases)
    {
        RenderTexture* texture = GetTemporaryForScript(64, 64, bits, 0, kRTReadWriteDefault, 1);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDepthFormat(), format) << bits;
        EXPECT_FALSE(texture->IsCreated());
        ReleaseTemporaryForScript(texture);
    }
}

TEST_F(TemporaryPoolTest, InstalledSlotsReachThePool)
{
    const PlayerSubsystems saved = GetPlayerSubsystems();
    const uint32_t registered = GlobalCallbacks::Get().initializedEngineGraphics.GetNumRegistered();
    InstallRenderTextureSlots();
    // Installing twice must register the graphics callback only once, which the check for
    // registered + 1 below confirms.
    InstallRenderTextureSlots();
    RenderTexture* texture = Get(64, 64);
    const InstanceID id = texture->GetInstanceID();
    pool->Release(texture);
    // One collection more than the sixteen that end a texture released just before.
    for (int i = 0; i < 17; ++i)
        GetPlayerSubsystems().releaseUnusedTemporaries(15);
    EXPECT_FALSE(Alive(id));
    // Another target is made active first, so the back buffer check cannot pass unless the slot
    // does its work.
    RenderTexture::SetActive(Get(16, 16));
    GetGfxDeviceCreationSlots().setBackBufferActive();
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    GetPlayerSubsystems() = saved;
    GetGfxDeviceCreationSlots().setBackBufferActive = nullptr;
    EXPECT_EQ(GlobalCallbacks::Get().initializedEngineGraphics.GetNumRegistered(), registered + 1);
    SetSceneLoadCompletionHook(nullptr);
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&BuiltinTextures::Initialize);
}
} // namespace
