#include "Runtime/Camera/CameraShadowMapCache.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Tests/RenderTextureTestSupport.h"

#include <gtest/gtest.h>

namespace
{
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
    CameraShadowMapCache::Insert(cache, MakeRecord(nullptr, 4), 7);
    ASSERT_NE(CameraShadowMapCache::Find(cache, 7), nullptr);
    EXPECT_EQ(CameraShadowMapCache::Find(cache, 7)->cascadeCount, 2);
    EXPECT_EQ(CameraShadowMapCache::GetCount(cache), 1);
    // Records without maps release nothing and still go.
    CameraShadowMapCache::Clear(cache);
    EXPECT_EQ(CameraShadowMapCache::GetCount(cache), 0);
    EXPECT_EQ(CameraShadowMapCache::Find(cache, 7), nullptr);
    CameraShadowMapCache::Destroy(cache);
    CameraShadowMapCache::Destroy(nullptr);
}

class CameraShadowMapCachePoolTest : public RenderTextureFixture<>
{
};

TEST_F(CameraShadowMapCachePoolTest, ClearReturnsEveryMapToThePoolAndStaysUsable)
{
    CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    CameraShadowMapCache* cache = CameraShadowMapCache::Create();
    const int32_t ids[] = {30, 10, 20};
    for (int32_t id : ids)
    {
        RenderTexture* map = pool.Get(64, 64, 1, 0, 0, 0, 0, 1);
        ASSERT_NE(map, nullptr);
        CameraShadowMapCache::Insert(cache, MakeRecord(map, 1), id);
    }
    CameraShadowMapCache::Insert(cache, MakeRecord(nullptr, 1), 40);
    EXPECT_EQ(pool.GetInUseCount(), 3u);
    CameraShadowMapCache::Clear(cache);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 3u);
    CameraShadowMapCache::Insert(cache, MakeRecord(nullptr, 1), 10);
    EXPECT_NE(CameraShadowMapCache::Find(cache, 10), nullptr);
    CameraShadowMapCache::Destroy(cache);
    DestroyTemporaryRenderTexturePool();
}
