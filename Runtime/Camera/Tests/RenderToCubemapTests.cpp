/*
 * Checks that a camera can draw itself into the faces of a cubemap and come out unchanged. The
 * fixture registers the texture classes, sets up the graphics caps and the temporary texture pool,
 * and hands RecordFace to the camera to note its state during each face. One test goes through
 * targets that must be refused before any work starts. The other compares the recorded matrices,
 * view and target with the expected face order, then checks that the camera's own settings and the
 * pool are back as they were.
 */
#include "Runtime/Camera/Tests/CameraRenderTestSupport.h"
#include "Runtime/Camera/Tests/RecordingBlitFixture.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// What the camera looked like while it drew one face.
struct CubeFaceRender
{
    Matrix4x4f worldToCamera;
    float fieldOfView, aspect;
    int32_t renderingPath;
    RenderTexture* target;
};

class RenderToCubemapTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        // The classes are registered ahead of the base SetUp so that they are already known when
        // it runs.
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
        CameraRenderTest::SetUp();
        caps = std::make_unique<FilterCapsScope>();
        GraphicsCaps& graphicsCaps = GetGraphicsCaps();
        // Read after the caps scope was created, so TearDown has to put it back before that scope
        // ends. The caps are shared state and would otherwise affect later tests.
        savedDeferred = graphicsCaps.hasDeferredShading;
        graphicsCaps.hasDeferredShading = true;
        CreateTemporaryRenderTexturePool();
    }
    void TearDown() override
    {
        DestroyTemporaryRenderTexturePool();
        GetGraphicsCaps().hasDeferredShading = savedDeferred;
        caps.reset();
        CameraRenderTest::TearDown();
    }

    // Runs while a face is being drawn. It copies the values because the camera is restored
    // afterwards, and data must point to a vector of CubeFaceRender.
    static void RecordFace(Camera& camera, RenderLoop&, void* data)
    {
        static_cast<std::vector<CubeFaceRender>*>(data)->push_back(
            {camera.GetWorldToCameraMatrix(), camera.GetFov(), camera.GetAspect(), camera.GetRenderingPathSetting(),
             camera.GetTargetTexture()});
    }

    RenderTexture* MakeTarget(int32_t dimension)
    {
        RenderTexture& texture = MakeTexture();
        texture.SetWidth(16);
        texture.SetHeight(16);
        texture.SetDimension(dimension);
        return &texture;
    }
    Cubemap* MakeCubemap(int32_t format, bool readable)
    {
        auto* cubemap = static_cast<Cubemap*>(Object::Produce(Cubemap::kClassID));
        EXPECT_TRUE(cubemap->InitTexture(16, 16, static_cast<TextureFormat>(format), 0, 6, 1, 0));
        cubemap->SetIsReadable(readable);
        return cubemap;
    }

    std::unique_ptr<FilterCapsScope> caps;
    bool savedDeferred = false;
};

TEST_F(RenderToCubemapTest, RefusedTargetsLogTheReasonAndLeaveTheCameraAlone)
{
    Camera& camera = MakeCamera("cam");
    // The rows cover no target at all, a render texture of the wrong shape, a wrong format, and a
    // right format without read access. Mask 63 requests all six faces, so an empty mask cannot be
    // the cause of a refusal.
    const struct
    {
        Texture* texture;
        const char* message;
    } cases[] = {
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
        {MakeTarget(kTexDim2D), "Render texture must be a cubemap"},
        {MakeCubemap(4, true), "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {MakeCubemap(5, false), "Unable to render to cubemap, make sure it's marked as'Readable'"},
    };
    for (const auto& c : cases)
    {
        logs.clear();
        EXPECT_FALSE(camera.RenderToCubemap(c.texture, 63)) << c.message;
        ASSERT_EQ(logs.lines().size(), 1u) << c.message;
        EXPECT_NE(logs.lines()[0].text.find(c.message), std::string::npos) << logs.lines()[0].text;
        // A free count of zero means the refusal came before a temporary texture was taken, since
        // a used one would have been returned here.
        EXPECT_EQ(GetTemporaryRenderTexturePool()->GetFreeCount(), 0u);
        EXPECT_EQ(camera.GetFov(), 60.0f);
    }
    EXPECT_TRUE(LogOf("loop").empty());
}

TEST_F(RenderToCubemapTest, EachFaceOfTheMaskLooksAlongItsAxisFromTheCameraAndEverythingIsPutBack)
{
    Camera& camera = MakeCamera("cam");
    camera.GetGameObjectPtr()->QueryTransform()->SetPosition(Vector3f(1, 2, 3));
    camera.SetRenderingPathSetting(3);
    RenderTexture* savedTarget = MakeTarget(kTexDim2D);
    camera.SetTargetTexture(savedTarget);
    const Matrix4x4f savedWorldToCamera = camera.GetWorldToCameraMatrix();
    const float savedAspect = camera.GetAspect();

    // Rows of world-to-camera per face.
    const float axes[6][9] = {
        {0, 0, -1, 0, -1, 0, -1, 0, 0}, {0, 0, 1, 0, -1, 0, 1, 0, 0},  {1, 0, 0, 0, 0, 1, 0, -1, 0},
        {1, 0, 0, 0, 0, -1, 0, 1, 0},   {1, 0, 0, 0, -1, 0, 0, 0, -1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1},
    };
    const struct
    {
        bool cubemapTexture;
        // Bit n selects face n: 36 is 4 + 32, faces 2 and 5. Mask 0 succeeds without drawing a
        // face.
        int32_t mask;
    } cases[] = {{false, 63}, {false, 0}, {true, 36}, {true, 63}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + (c.cubemapTexture ? " cubemap" : " render texture"));
        Texture* target = c.cubemapTexture ? static_cast<Texture*>(MakeCubemap(5, true)) : MakeTarget(kTexDimCUBE);
        std::vector<CubeFaceRender> faces;
        device.calls.clear();
        EXPECT_TRUE(camera.RenderToCubemap(target, c.mask, &RecordFace, &faces));

        std::vector<int32_t> expectedFaces;
        for (int32_t face = 0; face < 6; ++face)
            if (c.mask & (1 << face))
                expectedFaces.push_back(face);
        ASSERT_EQ(faces.size(), expectedFaces.size());
        for (size_t i = 0; i < faces.size(); ++i)
        {
            const float* a = axes[expectedFaces[i]];
            const Vector3f position(1, 2, 3);
            for (int row = 0; row < 3; ++row)
            {
                for (int column = 0; column < 3; ++column)
                    EXPECT_EQ(faces[i].worldToCamera.Get(row, column), a[row * 3 + column]) << i;
                // The translation is minus the row times the camera position. For face 0, row 0
                // this is -(0*1 + 0*2 - 1*3) = 3.
                const float along = a[row * 3] * position.x + a[row * 3 + 1] * position.y + a[row * 3 + 2] * position.z;
                EXPECT_FLOAT_EQ(faces[i].worldToCamera.Get(row, 3), -along) << i;
            }
            // Six square views of 90 degrees meet at their edges and cover all directions, so the
            // camera's own 60 degrees cannot be used.
            EXPECT_EQ(faces[i].fieldOfView, 90.0f);
            EXPECT_EQ(faces[i].aspect, 1.0f);
            // The faces use path 1 although the camera is set to 3, and the setting returns to 3
            // afterwards.
            EXPECT_EQ(faces[i].renderingPath, 1);
            ASSERT_NE(faces[i].target, nullptr);
            EXPECT_NE(faces[i].target, savedTarget);
            EXPECT_EQ(faces[i].target->GetWidth(), 16);
        }
        // The temporary texture was taken even for no face, and is back in the pool.
        EXPECT_EQ(GetTemporaryRenderTexturePool()->GetFreeCount(), 1u);
        // The free count is still 1 after the second and later cases, so the same temporary
        // texture is reused and not leaked.
        EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
        EXPECT_EQ(camera.GetRenderingPathSetting(), 3);
        EXPECT_EQ(camera.GetFov(), 60.0f);
        EXPECT_EQ(camera.GetAspect(), savedAspect);
        EXPECT_EQ(camera.GetTargetTexture(), savedTarget);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(camera.GetWorldToCameraMatrix().m_Data[i], savedWorldToCamera.m_Data[i]) << i;
        // The faces are drawn with the user's winding flipped, and only they.
        std::vector<std::string> winding;
        for (const std::string& call : device.calls)
            if (call.rfind("SetBackfaceMode", 0) == 0)
                winding.push_back(call);
        // One pair surrounds the whole run, whatever the number of faces; mask 0 gives the same
        // two calls.
        EXPECT_EQ(winding, (std::vector<std::string>{"SetBackfaceMode 1", "SetBackfaceMode 0"}));
        if (c.cubemapTexture)
            EXPECT_EQ(target->GetStoredColorSpace(), 1);
    }
}
} // namespace
