/*
 * Culls lights through a Camera object instead of calling CullLights directly, then checks the
 * resulting active light list, the cookie binding and the reference counts. A second test builds
 * texture bindings on their own, with and without a texture, to show where each mode takes its
 * size from.
 */
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Tests/CameraRenderTestSupport.h"
#include "Runtime/Camera/Tests/LightCullingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using CameraLightCullingTest = CameraRenderTest;

TEST_F(CameraLightCullingTest, ACameraCullsTheRegisteredLightsOfItsLayersWithItsView)
{
    Camera& camera = MakeCamera("cam");
    camera.SetCullingMask(0x1u);
    RenderTexture& cookie = MakeTexture();
    TestLightRegistry registry;
    // This camera looks along +z, whereas TestLightCamera looks down -z, so the signs of the
    // positions are swapped here.
    LightData& ahead = registry.Add(kLightPoint, Vector3f(0, 0, 10));
    ahead.cookie = &cookie;
    registry.Add(kLightPoint, Vector3f(0, 0, -10));                      // behind the camera
    registry.Add(kLightDirectional, Vector3f(0, 0, 0)).cullingMask = 2u; // another layer

    CullResults results;
    camera.Cull(results, false);
    const ActiveLights& active = results.activeLights;
    ASSERT_EQ(active.lights.size(), 1u);
    EXPECT_EQ(active.numDirLights, 0);
    EXPECT_EQ(active.numOnScreenPointLights, 1);
    const ActiveLight& light = active.lights[0];
    EXPECT_EQ(light.light, &ahead);
    EXPECT_TRUE(light.isOnScreen);
    // Mode 1: the texture's own id and GPU size.
    EXPECT_EQ(light.cookie.textureID, cookie.GetTextureID());
    EXPECT_EQ(light.cookie.dimension, cookie.GetDimension());
    EXPECT_EQ(light.cookie.width, static_cast<float>(cookie.GetGpuWidth()));
    EXPECT_EQ(light.cookie.height, static_cast<float>(cookie.GetGpuHeight()));

    // The shared scene keeps its own reference on the lights.
    SharedRendererScene& scene = results.GetOrCreateSharedRendererScene();
    EXPECT_EQ(scene.lights.numOnScreenPointLights, 1);
    // The three holders are the registry, the active lights in the cull results and the copy in
    // the shared scene.
    EXPECT_EQ(ahead.GetRefCount(), 3);
}

TEST_F(CameraLightCullingTest, WithoutATextureTheBindingIsZero)
{
    const TextureBindingInfo none = MakeTextureBindingInfo(nullptr, 1);
    EXPECT_EQ(none.textureID, 0u);
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.hdrDecode.x, 0.0f);
    RenderTexture& texture = MakeTexture();
    // Mode 0 takes the texture's data size, where mode 1 takes its GPU size.
    const TextureBindingInfo data = MakeTextureBindingInfo(&texture, 0);
    EXPECT_EQ(data.width, static_cast<float>(texture.GetDataWidth()));
    EXPECT_EQ(data.texelSizeX, texture.GetTexelSizeX());
}
} // namespace
