// The shadows of a spot light and of a stereo camera on the GL device.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/ShadowsGLESFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Both eyes see through the camera's own matrices; at the end of each eye
// the test's check runs.
class ShadowsGLESStereoDevice : public StereoRenderDevice
{
public:
    explicit ShadowsGLESStereoDevice(Camera& camera) : m_Camera(camera) {}
    void BeginStereoRendering(bool combined) override { combinedCulling = combined; }
    void GetCombinedMatrices(Matrix4x4f& view, Matrix4x4f& projection) override { GetEyeMatrices(0, view, projection); }
    void GetEyeMatrices(int32_t, Matrix4x4f& view, Matrix4x4f& projection) override
    {
        view = m_View;
        projection = m_Projection;
    }
    void BeginEye(int32_t) override {}
    void EndEye(int32_t eye) override { endEye(eye); }
    void EndStereoRendering() override {}
    void TakeCameraMatrices()
    {
        m_View = m_Camera.GetWorldToCameraMatrix();
        m_Projection = m_Camera.GetProjectionMatrix();
    }

    std::function<void(int32_t)> endEye;
    bool combinedCulling = false;

private:
    Camera& m_Camera;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
} // namespace

TEST_F(ShadowsGLES, ASpotLightsCasterDarkensThePlaneInsideItsShadow)
{
    MakeSpotScene();
    ASSERT_FALSE(HasFatalFailure());
    RenderCamera(kRenderingPathForward);
    ASSERT_FALSE(HasFatalFailure());
    ExpectSpotShadow("mono");
}

// A stereo camera draws the light's map for its first eye and takes it from
// its cache for the second: at the end of each eye the cache holds the one
// map, both eyes show the shadow, and the map is back once both are done.
TEST_F(ShadowsGLES, AStereoCameraRendersTheLightsMapOnceForBothEyes)
{
    MakeSpotScene();
    ASSERT_FALSE(HasFatalFailure());
    MakeCamera(kRenderingPathForward);
    ASSERT_FALSE(HasFatalFailure());
    ShadowsGLESStereoDevice stereo(*camera);
    stereo.TakeCameraMatrices();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    std::vector<uint64_t> inUse;
    stereo.endEye = [&](int32_t eye)
    {
        inUse.push_back(pool.GetInUseCount());
        ExpectSpotShadow(eye == 0 ? "eye 0" : "eye 1");
    };
    RenderModuleHooks hooks = GetRenderModuleHooks();
    const RenderModuleHooks saved = hooks;
    hooks.stereoDevice = &stereo;
    SetRenderModuleHooks(&hooks);
    EXPECT_FALSE(camera->GetStereoEnabled()) << "a camera with a target texture, outside its stereo render";

    camera->SetTargetEye(3);
    RenderManager::PrepareForRendering();
    gles.device->BeginFrame();
    camera->StereoRender(kCameraSetupActivateTarget);
    gles.device->EndFrame();
    SetRenderModuleHooks(&saved);

    EXPECT_TRUE(stereo.combinedCulling);
    EXPECT_EQ(inUse, (std::vector<uint64_t>{1, 1}));
    EXPECT_EQ(pool.GetInUseCount(), 0u);
}
