/*
 * Checks how a camera's shadow-map cache keeps maps by ID, hands them to a later render of the
 * same light and returns them to the temporary texture pool, and what the screen-space shadow mask
 * does without its shader. A map is taken from the pool, stored in the cache, found again, and
 * given back when the cache is cleared. The pool's in-use and free counts show who holds a map at
 * each step. The cache is destroyed before the pool its maps come from.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraShadowMapCache.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/ShadowShaderState.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/Tests/ShadowTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Tests/RenderTextureTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Everything but the map and the cascade count is zero; the tests use the count as a mark to tell
// records apart.
CachedShadowMap MakeRecord(RenderTexture* map, int32_t cascades)
{
    CachedShadowMap record = {};
    record.shadowMap = map;
    record.cascadeCount = cascades;
    return record;
}
} // namespace

TEST(CameraShadowMapCache, InsertKeepsTheFirstRecordOfAnId)
{
    CameraShadowMapCache* cache = CameraShadowMapCache::Create();
    EXPECT_EQ(CameraShadowMapCache::Find(cache, 7), nullptr);
    CameraShadowMapCache::Insert(cache, MakeRecord(nullptr, 2), 7);
    // Same ID with another cascade count: the lookup below must still give 2, not 4, and the count
    // of records must stay at 1.
    CameraShadowMapCache::Insert(cache, MakeRecord(nullptr, 4), 7);
    ASSERT_NE(CameraShadowMapCache::Find(cache, 7), nullptr);
    EXPECT_EQ(CameraShadowMapCache::Find(cache, 7)->cascadeCount, 2);
    EXPECT_EQ(CameraShadowMapCache::GetCount(cache), 1);
    // Records without maps release nothing and still go.
    CameraShadowMapCache::Clear(cache);
    EXPECT_EQ(CameraShadowMapCache::GetCount(cache), 0);
    EXPECT_EQ(CameraShadowMapCache::Find(cache, 7), nullptr);
    CameraShadowMapCache::Destroy(cache);
    // Destroying a null cache is allowed and does nothing the test has to undo.
    CameraShadowMapCache::Destroy(nullptr);
}

class CameraShadowMapCachePoolTest : public RenderTextureFixture<>
{
protected:
    void SetUp() override
    {
        // Registered before the base set-up because the last test produces a Camera by class ID.
        // No message handlers are set up, as no test here sends camera messages.
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr, nullptr);
        RenderTextureFixture::SetUp();
    }
};

TEST_F(CameraShadowMapCachePoolTest, ClearReturnsEveryMapToThePoolAndStaysUsable)
{
    CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    CameraShadowMapCache* cache = CameraShadowMapCache::Create();
    // Out of numeric order, so the test does not lean on IDs arriving sorted.
    const int32_t ids[] = {30, 10, 20};
    for (int32_t id : ids)
    {
        RenderTexture* map = pool.Get(64, 64, 1, 0, 0, 0, 0, 1);
        ASSERT_NE(map, nullptr);
        CameraShadowMapCache::Insert(cache, MakeRecord(map, 1), id);
    }
    // A record without a map sits among the others: clearing has to pass over it, and it adds
    // nothing to the three maps in use.
    CameraShadowMapCache::Insert(cache, MakeRecord(nullptr, 1), 40);
    EXPECT_EQ(pool.GetInUseCount(), 3u);
    CameraShadowMapCache::Clear(cache);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    // The maps are kept by the pool as free textures, not destroyed.
    EXPECT_EQ(pool.GetFreeCount(), 3u);
    // ID 10 was used before the clear; storing it again shows that the emptied cache still takes
    // records.
    CameraShadowMapCache::Insert(cache, MakeRecord(nullptr, 1), 10);
    EXPECT_NE(CameraShadowMapCache::Find(cache, 10), nullptr);
    CameraShadowMapCache::Destroy(cache);
    DestroyTemporaryRenderTexturePool();
}

// The second render of a light in one camera render (a stereo camera's
// second eye) finds the first one's map: stored once, never given back by
// the light's release, given back by the cache's clear.
TEST_F(CameraShadowMapCachePoolTest, ASecondRenderReusesTheFirstRendersMap)
{
    CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    LightData* light = KavelNew<LightData>(kMemRenderer);
    light->instanceID = 42;
    ActiveLight active = {};
    active.light = light;
    ShadowCasterCullContext cull;
    PrepareShadowCasterCullContext(MakeShadowTestCamera(), nullptr, -1, nullptr, cull);
    const ShadowingForwardLightingSource source;
    CameraShadowMapCache* cache = CameraShadowMapCache::Create();

    // First eye: a map rendered from a job's results.
    ShadowedLight first = MakeShadowedLight(&active);
    auto* header = KavelNew<ShadowMapJobHeader>(kMemTempJobAlloc, *light, cull);
    header->cascadeCount = 2;
    // A scale of 2 puts 2 in element (0, 0), which the second eye looks for to know it got this
    // matrix.
    header->worldToShadow[0].SetScale(Vector3f(2, 2, 2));
    first.casters = header;
    first.shadowMapTexture = pool.Get(64, 64, 1, 0, 0, 0, 0, 1);
    ASSERT_NE(first.shadowMapTexture, nullptr);
    first.shadowMap = source.GetTextureBinding(first.shadowMapTexture);
    EXPECT_FALSE(source.FindCachedShadow(cache, first));
    source.StoreCachedShadow(cache, first);
    // Storing the same light twice must leave one record, or the map could be given back twice.
    source.StoreCachedShadow(cache, first);
    EXPECT_EQ(CameraShadowMapCache::GetCount(cache), 1);
    source.ReleaseShadowedLight(first);
    // The light's release leaves the map in use, since the cache now holds it.
    EXPECT_EQ(pool.GetInUseCount(), 1u);

    // Second eye: the cache answers with the same map and matrix.
    ShadowedLight second = MakeShadowedLight(&active);
    ASSERT_TRUE(source.FindCachedShadow(cache, second));
    EXPECT_EQ(second.shadowMap.textureID, first.shadowMap.textureID);
    EXPECT_EQ(second.worldToShadow.Get(0, 0), 2.0f);
    // Read before the clear below, which drops the record.
    EXPECT_EQ(static_cast<const CachedShadowMap*>(second.cachedShadow)->cascadeCount, 2);
    source.ReleaseShadowedLight(second);
    EXPECT_EQ(pool.GetInUseCount(), 1u);

    // Only now does the map go back: the count falls from 1 to 0.
    CameraShadowMapCache::Clear(cache);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    CameraShadowMapCache::Destroy(cache);
    light->ReleaseWithLabel(kMemRenderer);
    DestroyTemporaryRenderTexturePool();
}

// Without the graphics settings' screen-space shadow shader: one warning per
// process, no mask, and the map goes back to the pool unless the camera keeps it.
TEST_F(CameraShadowMapCachePoolTest, NoScreenSpaceShadowShaderWarnsOnceAndGivesNoMask)
{
    CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    // The warning is given once per process, so an earlier test might have used it up; emptying
    // the set makes the count below independent of test order.
    ClearLogMessageOnceSet();
    LogCapture log;
    auto* camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
    ASSERT_NE(camera, nullptr);
    LightData light;
    ShaderPassContext passContext(kMemTempAlloc);
    // Both calls lack the shader, so together they also show that the second one does not warn
    // again.
    for (bool keep : {true, false})
    {
        RenderTexture* map = pool.Get(64, 64, 1, 0, 0, 0, 0, 1);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(DrawScreenSpaceShadowMask(*camera, light, map, 1, 1, keep, passContext), nullptr);
        // Kept: still handed out; else back in the pool.
        EXPECT_EQ(pool.GetInUseCount(), keep ? 1u : 0u) << keep;
        // A kept map is the caller's to give back. In the other case the call has already returned
        // it, and a second release would be one too many.
        if (keep)
            pool.Release(map);
    }
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    int warnings = 0;
    // Searches inside each line, so any text around the message does not matter.
    for (const LogCapture::Line& line : log.lines())
        warnings += line.text.find("Screenspace cascaded shadow map support is disabled in graphics settings") !=
                            std::string::npos
                        ? 1
                        : 0;
    EXPECT_EQ(warnings, 1);
    DestroySingleObject(camera);
    DestroyTemporaryRenderTexturePool();
}
