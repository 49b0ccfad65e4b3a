/*
 * Builds cameras through the object system and checks their defaults, repair of odd settings,
 * pixel rectangles, matrices, point conversions, stored bytes and reaction to released targets.
 * The fixture registers the classes, gives each camera a colour surface of a chosen size, and
 * destroys what it produced before the class tables are cleaned up. Tests then set values through
 * the setters and compare the derived results with numbers worked out by hand, often from a table
 * of cases. The storage tests write a camera, or a small stand-alone struct in an older layout,
 * and read it back into a fresh camera. The tests that touch global device state put it back
 * themselves.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Objects go into made and surfaces into surfaces. Cameras and textures come back as references
// that stay usable until TearDown, so a test must not destroy them itself.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both classes get their callbacks before RegisterAllClasses runs, because Produce in the
        // helpers below looks classes up by id and needs them registered by then.
        for (auto [id, function] : std::initializer_list<std::pair<int32_t, ClassCallbackFunction>>{
                 {Camera::kClassID, &Camera::RegisterClass}, {RenderTexture::kClassID, &RenderTexture::RegisterClass}})
            RegisterClassCallbacks(id, function, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
    }
    void TearDown() override
    {
        // Objects are destroyed while their classes are still registered; CleanupAllClasses has to
        // come last.
        for (Object* object : made)
            DestroySingleObject(object);
        Object::CleanupAllClasses();
    }

    // A reset camera rendering into a surface of the given size.
    Camera& Make(int32_t width = 200, int32_t height = 100)
    {
        // Produce does not stand in for a reset: ResetToDefaults is called explicitly before the
        // camera is used, and the tests for default values rely on it.
        auto* camera = static_cast<Camera*>(Object::Produce(Camera::kClassID));
        made.push_back(camera);
        camera->ResetToDefaults();
        surfaces.push_back(std::make_unique<RenderSurface>());
        surfaces.back()->width = width;
        surfaces.back()->height = height;
        RenderSurface* color = surfaces.back().get();
        // The buffers are passed as an array, so the address of one local pointer serves as an
        // array of one. There is no target texture and no depth surface, which leaves the colour
        // surface to decide the camera's size.
        camera->SetTargetBuffers(nullptr, 1, &color, nullptr, nullptr);
        return *camera;
    }
    // Gives a texture with a size but does not call Create on it. The caller gets a reference; the
    // fixture destroys the object.
    RenderTexture& MakeTexture(int32_t width, int32_t height)
    {
        auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        made.push_back(texture);
        texture->ResetToDefaults();
        texture->SetWidth(width);
        texture->SetHeight(height);
        return *texture;
    }

    RuntimeForTest m_Runtime;
    std::vector<Object*> made;
    // Held by unique_ptr so that a surface keeps its address when the vector grows. Cameras made
    // earlier still point at theirs.
    std::vector<std::unique_ptr<RenderSurface>> surfaces;
};

// Older stored forms: the orthographic flag under its old name and a
// version-1 layer mask.
struct CameraStoredMaskV1
{
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The current mask is version 2, as the layout test checks. Storing version 1 is what
        // makes the reader run its upgrade.
        transfer.SetVersion(1);
        transfer.Transfer(bits, "m_Bits");
    }
    uint32_t bits;
};

// Has just the two fields whose stored form differs. The type string and field names are what the
// converting reader sees, so they must stay exactly as written.
struct CameraStoredOld
{
    static const char* GetTypeString() { return "Camera"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(orthographic, "is ortho graphic");
        // The flag takes one byte; aligning puts the mask at offset 4 instead of 1.
        transfer.Align();
        transfer.Transfer(mask, "m_CullingMask");
    }
    bool orthographic;
    CameraStoredMaskV1 mask;
};

// Compares component by component, so a failure tells which one is off. An epsilon of 0 asks for
// exact equality, which the fall-back results use.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float epsilon, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, epsilon) << what;
    EXPECT_NEAR(actual.y, expected.y, epsilon) << what;
    EXPECT_NEAR(actual.z, expected.z, epsilon) << what;
}

TEST_F(CameraTest, ResetValuesAndRepairOnLoad)
{
    Camera& camera = Make();
    EXPECT_EQ(camera.GetClearFlags(), 1u);
    EXPECT_EQ(camera.GetBackgroundColor(), ColorRGBA(49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 0));
    EXPECT_EQ(camera.GetNear(), 0.3f);
    EXPECT_EQ(camera.GetFar(), 1000.0f);
    EXPECT_EQ(camera.GetFov(), 60.0f);
    EXPECT_EQ(camera.GetOrthographicSize(), 5.0f);
    EXPECT_EQ(camera.GetDepth(), 0.0f);
    EXPECT_EQ(camera.GetRenderingPathSetting(), -1);
    EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera.GetTargetEye(), 3);
    EXPECT_TRUE(camera.GetOcclusionCulling());
    EXPECT_FALSE(camera.GetHDRSetting());
    const Rectf& rect = camera.GetNormalizedViewportRect();
    // Copying the four numbers into vectors compares them in one step and prints all of them on a
    // mismatch.
    EXPECT_EQ(std::vector<float>({rect.x, rect.y, rect.width, rect.height}), std::vector<float>({0, 0, 1, 1}));

    // Values ending in In go through the setters; those ending in Out are expected after
    // CheckConsistency.
    struct Case
    {
        bool orthographic;
        float nearIn, farIn;
        int32_t pathIn;
        float nearOut, farOut;
        int32_t pathOut;
    };
    // A perspective camera needs a near plane of at least 0.01, an orthographic one may keep 0 or
    // less. Far is raised to near + 0.01 when it is not beyond near: -3 and -10 give -2.99. The
    // path is clamped to -1..3, so 7 becomes 3 and -5 becomes -1.
    const Case cases[] = {
        {false, 0, 0, 7, 0.01f, 0.02f, 3},
        {true, 0, 0, -5, 0, 0.01f, -1},
        {false, 0.5f, 2, 2, 0.5f, 2, 2},
        {true, -3, -10, 0, -3, -2.99f, 0},
    };
    // One camera serves all rows. That works because each row sets every value it later checks.
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearIn);
        camera.SetFar(c.farIn);
        camera.SetRenderingPathSetting(c.pathIn);
        // The setters keep what they are given, even a near plane of 0; the repair happens here.
        camera.CheckConsistency();
        EXPECT_FLOAT_EQ(camera.GetNear(), c.nearOut) << c.nearIn;
        EXPECT_FLOAT_EQ(camera.GetFar(), c.farOut) << c.farIn;
        EXPECT_EQ(camera.GetRenderingPathSetting(), c.pathOut) << c.pathIn;
    }
}

TEST_F(CameraTest, PixelRectAndValidity)
{
    // The viewport is in fractions of the target, the expected rectangle in pixels.
    struct Case
    {
        int32_t width, height;
        Rectf viewport;
        Rectf pixels;
        bool valid;
    };
    // The rectangle is cut to the target. In the first row the corner at 0.5 lands on 128, 64, and
    // a full-size viewport from there keeps just 128 x 64. In the second, -0.25 to 0.25 is cut to
    // 0 to 0.25, so 25 pixels remain. A height of 0.0001 pixel counts as empty, while 0.1 pixel
    // still renders.
    const Case cases[] = {
        {256, 128, {0.5f, 0.5f, 1, 1}, {128, 64, 128, 64}, true},
        {100, 100, {-0.25f, 0, 0.5f, 1}, {0, 0, 25, 100}, true},
        {100, 100, {1, 0, 0.5f, 1}, {100, 0, 0, 100}, false},
        {100, 100, {0, 0, 1, 1e-6f}, {0, 0, 100, 0}, false},
        {100, 100, {-1, 0, 1, 1}, {0, 0, 0, 100}, false},
        {100, 100, {0, 0.999f, 1, 1}, {0, 99.9f, 100, 0.1f}, true},
        // Damaged files: NaN gives an empty rectangle that does not render.
        {100, 100, {0, 0, 1, std::nanf("")}, {0, 0, 100, 0}, false},
        {100, 100, {std::nanf(""), 0, 1, 1}, {0, 0, 0, 100}, false},
    };
    for (const Case& c : cases)
    {
        // The size is fixed when the camera is made, so each row needs its own.
        Camera& camera = Make(c.width, c.height);
        camera.SetNormalizedViewportRect(c.viewport);
        const Rectf r = camera.GetPixelRect();
        EXPECT_NEAR(r.x, c.pixels.x, 1e-4f) << c.viewport.x;
        EXPECT_NEAR(r.y, c.pixels.y, 1e-4f) << c.viewport.y;
        EXPECT_NEAR(r.width, c.pixels.width, 1e-4f) << c.viewport.x;
        EXPECT_NEAR(r.height, c.pixels.height, 1e-4f) << c.viewport.y;
        EXPECT_EQ(camera.IsValidToRender(), c.valid) << c.viewport.x << " " << c.viewport.y;
    }

    // A target texture's size wins over the colour surfaces.
    Camera& camera = Make(10, 10);
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1, 1));
    // The texture is set after the viewport, yet the rectangle follows it: half of 256 x 128 is
    // 128 x 64, with aspect 2. The 10 x 10 surface would have given 5 x 5.
    RenderTexture& texture = MakeTexture(256, 128);
    camera.SetTargetTexture(&texture);
    const Rectf r = camera.GetPixelRect();
    EXPECT_EQ(std::vector<float>({r.x, r.y, r.width, r.height}), std::vector<float>({128, 64, 128, 64}));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 2.0f);

    // Clip planes and sizes that cannot render.
    struct Setting
    {
        bool orthographic;
        float nearPlane, farPlane, fov, size;
        bool valid;
    };
    // Perspective needs near above 0, far different from near, and a non-zero field of view.
    // Orthographic accepts near 0 or -1 and does not look at the field of view, but its size must
    // not be almost 0. A size of -1 passes, so the magnitude counts and not the sign.
    const Setting settings[] = {
        {false, 0.3f, 1000, 60, 5, true}, {false, 0, 10, 60, 5, false}, {false, 1, 1, 60, 5, false},
        {false, 0.3f, 10, 0, 5, false},   {true, 0, 10, 60, 5, true},   {true, -1, 10, 0, 1e-7f, false},
        {true, -1, 10, 0, -1, true},
    };
    for (const Setting& s : settings)
    {
        // A default camera with the full 200 x 100 target has a valid rectangle, so the result
        // depends on the settings alone.
        Camera& c = Make();
        c.SetOrthographic(s.orthographic);
        c.SetNear(s.nearPlane);
        c.SetFar(s.farPlane);
        c.SetFov(s.fov);
        c.SetOrthographicSize(s.size);
        EXPECT_EQ(c.IsValidToRender(), s.valid) << s.orthographic << " " << s.nearPlane << " " << s.fov;
    }
}

// Follows one camera through a chain of changes; each block starts from the state the block before
// it left behind.
TEST_F(CameraTest, ExplicitValuesStayUntilReset)
{
    Camera& camera = Make(200, 100);
    EXPECT_FLOAT_EQ(camera.GetAspect(), 2.0f);

    // An implicit aspect follows the viewport; an explicit one stays.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    // Half of 200 pixels by 100 pixels is square.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
    camera.SetAspect(2.0f);
    // Kept as a copy, so that it can be compared after the viewport changes.
    const Matrix4x4f before = camera.GetProjectionMatrix();
    // The viewport is now 50 x 100. An implicit aspect would fall to 0.5, which is what
    // ResetAspect brings back below.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.25f, 1));
    EXPECT_TRUE(CompareApproximately(camera.GetProjectionMatrix(), before, 0));
    Matrix4x4f expected;
    expected.SetPerspective(60, 2, 0.3f, 1000);
    EXPECT_TRUE(CompareApproximately(before, expected, 0));
    camera.ResetAspect();
    EXPECT_FLOAT_EQ(camera.GetAspect(), 0.5f);
    expected.SetPerspective(60, 0.5f, 0.3f, 1000);
    EXPECT_TRUE(CompareApproximately(camera.GetProjectionMatrix(), expected, 0));

    // An oblique projection keeps the last non-oblique one.
    Matrix4x4f plain;
    plain.SetPerspective(45, 1, 2, 50);
    camera.SetProjectionMatrix(plain);
    // With an explicit projection the planes are worked out from the matrix, 2 and 50, and not
    // from the stored 0.3 and 1000. Far gets a wider tolerance because recovering it divides by a
    // small difference.
    EXPECT_FLOAT_EQ(camera.GetProjectionNear(), 2.0f);
    EXPECT_NEAR(camera.GetProjectionFar(), 50.0f, 1e-4f);
    Matrix4x4f oblique = plain;
    // A non-zero entry in row 2, column 0 makes clip depth depend on x, which is what tilts the
    // near plane.
    oblique.Get(2, 0) = 0.25f;
    camera.SetProjectionMatrix(oblique);
    Matrix4x4f nonOblique;
    camera.GetNonObliqueProjectionWithNear(nonOblique, 2.0f);
    // Field of view and aspect come from the plain matrix and near from the argument. Far is the
    // camera's stored 1000, not the plain matrix's 50.
    expected.SetPerspective(45, 1, 2, 1000);
    EXPECT_TRUE(CompareApproximately(nonOblique, expected, 1e-4f));
    // The skewed matrix gives the stored planes.
    EXPECT_FLOAT_EQ(camera.GetProjectionNear(), 0.3f);
    // This camera has no transform, so its view matrix is just a mirror in z: world +z becomes
    // camera space -z.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    EXPECT_TRUE(CompareApproximately(camera.GetWorldToClipMatrix(), oblique * flip, 0));

    // Orthographic matrices give their planes too.
    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, -4, 9);
    camera.SetProjectionMatrix(ortho);
    // A near plane behind the camera is legal here and must come back with its sign.
    EXPECT_NEAR(camera.GetProjectionNear(), -4.0f, 1e-5f);
    EXPECT_NEAR(camera.GetProjectionFar(), 9.0f, 1e-5f);

    // Save, change, restore.
    const Camera::SavedMatrices saved = camera.SaveMatrices();
    camera.ResetProjectionMatrix();
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(1, 2, 3));
    // Projection and view are both changed, so the restore has to bring back both for the last
    // comparison to hold.
    camera.SetWorldToCameraMatrix(moved);
    EXPECT_FALSE(CompareApproximately(camera.GetWorldToClipMatrix(), ortho * flip, 0));
    camera.RestoreMatrices(saved);
    EXPECT_TRUE(CompareApproximately(camera.GetWorldToClipMatrix(), ortho * flip, 0));
    // The save also covers whether the projection was set explicitly. ResetProjectionMatrix had
    // made it implicit again.
    EXPECT_FALSE(camera.IsImplicitProjectionMatrix());
}

TEST_F(CameraTest, PointConversions)
{
    // Perspective, 90 degrees, 200 x 100; without a transform the camera looks
    // along +z (camera space looks down its -z).
    Camera& camera = Make(200, 100);
    // At 90 degrees the half height of the view equals the distance. With aspect 2 the half width
    // is twice the distance, which keeps the numbers below simple.
    camera.SetFov(90);
    camera.SetNear(1);
    camera.SetFar(100);
    struct Case
    {
        Vector3f world;
        Vector3f screen;
    };
    // Screen z is the distance along the view direction. At distance 10 the view reaches 20
    // sideways and 10 up, so (20, 10) is the top right corner, 200, 100. For x = 5, a quarter of
    // the half width, the pixel is 100 + 25 = 125.
    const Case cases[] = {
        {{0, 0, 10}, {100, 50, 10}},
        {{20, 10, 10}, {200, 100, 10}},
        {{-10, -5, 5}, {0, 0, 5}},
        {{5, 0, 10}, {125, 50, 10}},
    };
    for (const Case& c : cases)
    {
        // Starts out false, so the check fails if the call does not write it. The camera-plane
        // case below starts from true for the same reason.
        bool ok = false;
        ExpectNear(camera.WorldToScreenPoint(c.world, &ok), c.screen, 1e-3f, "world to screen");
        EXPECT_TRUE(ok);
        ExpectNear(camera.ScreenToWorldPoint(c.screen), c.world, 1e-3f, "screen to world");
        // Viewport points share the screen point's z; x and y are divided by the target's size.
        const Vector3f viewport(c.screen.x / 200, c.screen.y / 100, c.screen.z);
        ExpectNear(camera.WorldToViewportPoint(c.world), viewport, 1e-5f, "world to viewport");
        ExpectNear(camera.ScreenToViewportPoint(c.screen), viewport, 1e-5f, "screen to viewport");
        ExpectNear(camera.ViewportToWorldPoint(viewport), c.world, 1e-3f, "viewport to world");
    }

    // A point in the camera's plane has no projection.
    bool ok = true;
    // At z = 0 the clip w is 0 and there is nothing to divide by. The result is then an exact zero
    // vector, and the flag reports the failure.
    ExpectNear(camera.WorldToScreenPoint(Vector3f(3, 1, 0), &ok), Vector3f(0, 0, 0), 0, "camera plane");
    EXPECT_FALSE(ok);

    // Perspective rays go through the point from the near plane.
    const CameraRay ray = camera.ScreenPointToRay(200, 50);
    // Pixel 200, 50 is the middle of the right edge. On the near plane at distance 1 that is x =
    // 2, y = 0.
    ExpectNear(ray.origin, Vector3f(2, 0, 1), 1e-4f, "ray origin");
    ExpectNear(ray.direction, Normalize(Vector3f(2, 0, 1)), 1e-4f, "ray direction");
    // At distance 100 the half width is 200.
    EXPECT_NEAR(camera.GetFarPlaneWorldWidth(), 400.0f, 0.05f);

    // A projection that cannot be inverted gives the fall-back ray.
    Matrix4x4f zero;
    // A matrix of zeros has no inverse, so the ray falls back to the camera's position and its
    // forward direction.
    for (float& v : zero.m_Data)
        v = 0;
    camera.SetProjectionMatrix(zero);
    const CameraRay fallback = camera.ScreenPointToRay(10, 10);
    ExpectNear(fallback.origin, Vector3f(0, 0, 0), 0, "fallback origin");
    ExpectNear(fallback.direction, Vector3f(0, 0, 1), 0, "fallback direction");

    // Orthographic rays are parallel.
    camera.ResetProjectionMatrix();
    // The projection had to be reset first, since the explicit zero matrix would otherwise stay in
    // use.
    camera.SetOrthographic(true);
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {200.0f, 100.0f}, {37.0f, 81.0f}})
    {
        const CameraRay r = camera.ScreenPointToRay(x, y);
        ExpectNear(r.direction, Vector3f(0, 0, 1), 1e-6f, "orthographic direction");
        // The default size of 5 is the half height, so the half width is 10. Pixel 37, 81 gives
        // (0.37 - 1) * 10 = -6.3 and (1.62 - 1) * 5 = 3.1. The origin lies on the near plane at z
        // = 1.
        ExpectNear(r.origin, Vector3f((x / 100 - 1) * 10, (y / 50 - 1) * 5, 1), 1e-4f, "orthographic origin");
    }

    // Viewport to camera space: the centre at the near plane lies on the axis.
    camera.SetOrthographic(false);
    // The z given back is the positive distance, although the view matrix maps points ahead of the
    // camera to negative z.
    ExpectNear(camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 1)), Vector3f(0, 0, 1), 1e-5f, "centre");
}

TEST_F(CameraTest, SameTargetTextureChangesNothing)
{
    Camera& camera = Make(64, 32);
    RenderTexture& texture = MakeTexture(256, 128);
    camera.SetTargetTexture(&texture);
    EXPECT_EQ(camera.GetTargetTexture(), &texture);
    RenderSurface other{};
    RenderSurface* color = &other;
    // The texture is already the target, so the call returns with nothing taken: the count stays 1
    // and the depth buffer is still the texture's own.
    camera.SetTargetBuffers(&texture, 2, &color, &other, nullptr);
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 1);
    EXPECT_EQ(camera.GetTargetDepthBuffer(), texture.GetDepthSurface());
    // Without a texture, changed buffers are taken.
    camera.SetTargetTexture(nullptr);
    // With the texture cleared first, the same surfaces are accepted.
    camera.SetTargetBuffers(nullptr, 1, &color, &other, nullptr);
    EXPECT_EQ(camera.GetTargetColorBuffer(0), &other);
    EXPECT_EQ(camera.GetTargetDepthBuffer(), &other);
}

TEST_F(CameraTest, TheStoredFormHasItsLayout)
{
    Camera& camera = Make();
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(camera);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "Camera");
    EXPECT_EQ(root->m_Version, 2);
    // Order matters as much as names and types, because the plain readers take fields from the
    // stream in sequence.
    ExpectChildFields(root, {
                                {"m_GameObject", "PPtr<GameObject>"},
                                {"m_Enabled", "UInt8"},
                                {"m_ClearFlags", "unsigned int"},
                                {"m_BackGroundColor", "ColorRGBA"},
                                {"m_NormalizedViewPortRect", "Rectf"},
                                {"near clip plane", "float"},
                                {"far clip plane", "float"},
                                {"field of view", "float"},
                                {"orthographic", "bool"},
                                {"orthographic size", "float"},
                                {"m_Depth", "float"},
                                {"m_CullingMask", "BitField"},
                                {"m_RenderingPath", "int"},
                                {"m_TargetTexture", "PPtr<RenderTexture>"},
                                {"m_TargetDisplay", "int"},
                                {"m_TargetEye", "int"},
                                {"m_HDR", "bool"},
                                {"m_OcclusionCulling", "bool"},
                                {"m_StereoConvergence", "float"},
                                {"m_StereoSeparation", "float"},
                                {"m_StereoMirrorMode", "bool"},
                            });
    EXPECT_NE(FindChild(root, "field of view")->m_MetaFlag & 0x800u, 0u);
    EXPECT_NE(FindChild(root, "m_BackGroundColor")->m_MetaFlag & 0x200000u, 0u);
    // The flag is one byte followed by a float and needs padding. The last field has nothing after
    // it and must not be padded, so the stream ends on its single byte.
    EXPECT_NE(FindChild(root, "orthographic")->m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_EQ(FindChild(root, "m_StereoMirrorMode")->m_MetaFlag & kMetaAlignAfter, 0u);
    TypeTreeIterator mask = FindChild(root, "m_CullingMask");
    EXPECT_EQ(mask->m_Version, 2);
    EXPECT_STREQ(mask.Children().Name(), "m_Bits");
    // Compared with the whole mask, since both bits must be set; a test against zero would pass
    // with just one.
    EXPECT_EQ(mask.Children()->m_MetaFlag & 0x400001u, 0x400001u);

    // The bytes after the Behaviour part (reference, flag, padding).
    camera.SetCullingMask(0x12345678);
    // Built by hand, independently of the camera's own transfer code. The mask has four different
    // bytes, so swapped or shifted bytes would show.
    tools::ByteWriter expected;
    expected.PPtr(0, 0).U8(1).Align4();
    expected.U32(1).F32(49 / 255.0f).F32(77 / 255.0f).F32(121 / 255.0f).F32(0);
    expected.F32(0).F32(0).F32(1).F32(1).F32(0.3f).F32(1000).F32(60).U8(0).Align4();
    // The two flags after the eye value are stored side by side and padded once, after the second.
    expected.F32(5).F32(0).U32(0x12345678).I32(-1).PPtr(0, 0).I32(0).I32(3).U8(0).U8(1).Align4();
    expected.F32(10).F32(0.022f).U8(0);
    EXPECT_EQ(StoreObject(camera).Bytes(), expected.Bytes());
}

TEST_F(CameraTest, TheStoredFormRoundTripsThroughEveryReader)
{
    Camera& camera = Make();
    // Each value set here differs from its default, so a field the reader skipped would show up in
    // the copy.
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1));
    camera.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    camera.SetNear(2);
    camera.SetFar(30);
    camera.SetFov(45);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7);
    camera.SetCullingMask(0x20);
    camera.SetRenderingPathSetting(3);
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(camera);
    // Way 0 reads the bytes directly, way 1 with swapped endianness, and way 2 goes through the
    // type tree and matches fields by their description.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        // The same flags go to writer and reader; a mismatch would scramble every number wider
        // than a byte.
        const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
        const StoredBytes stored = StoreObject(camera, flags);
        Camera& copy = Make();
        // The direct readers also report how much they consumed. It must be the full size, which
        // catches a field read too short or too long.
        if (way == 2)
            ReadObjectConverting(copy, *tree, stored);
        else
            EXPECT_EQ(ReadObject(copy, stored, flags), stored.Size());
        EXPECT_EQ(copy.GetClearFlags(), 2u);
        EXPECT_EQ(copy.GetBackgroundColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 1));
        EXPECT_EQ(copy.GetNormalizedViewportRect().height, 0.4f);
        EXPECT_EQ(copy.GetNear(), 2.0f);
        EXPECT_EQ(copy.GetFar(), 30.0f);
        EXPECT_EQ(copy.GetFov(), 45.0f);
        EXPECT_TRUE(copy.GetOrthographic());
        EXPECT_EQ(copy.GetOrthographicSize(), 7.0f);
        // A current-version mask is not widened.
        EXPECT_EQ(copy.GetCullingMask(), 0x20u);
        EXPECT_EQ(copy.GetRenderingPathSetting(), 3);
        EXPECT_EQ(copy.GetTargetEye(), 3);
    }
}

TEST_F(CameraTest, OlderStoredFormsAreUpgraded)
{
    // In a version 1 mask, bit 0x20 stands in for the upper 16 bits: 0x20 becomes 0x20 |
    // 0xFFFF0000 = 0xFFFF0020. Without that bit, as in 0x10, the mask is unchanged.
    for (auto [bits, expected] : {std::pair{0x20u, 0xFFFF0020u}, {0x10u, 0x10u}})
    {
        CameraStoredOld old{true, {bits}};
        const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(old, "Base"); });
        TypeTree tree;
        // The tree is built from the same struct that wrote the bytes, so the two agree on the
        // layout.
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        builder.Transfer(old, "Base");
        // A fresh camera is not orthographic and has a full mask, so both checks below depend on
        // the stored values.
        Camera& camera = Make();
        ReadObjectConverting(camera, tree, bytes);
        EXPECT_TRUE(camera.GetOrthographic());
        EXPECT_EQ(camera.GetCullingMask(), expected) << bits;
    }
}

TEST_F(CameraTest, DepthTextureModeAndReleasedTargets)
{
    Camera& camera = Make();
    {
        LogCapture log;
        // Bit 4 requires bit 1: 4 becomes 5 and 6 becomes 7, each with one message. 5 already has
        // both and 2 has neither, so they are stored as given, silently.
        for (auto [mode, stored] : {std::pair{4, 5}, {6, 7}, {5, 5}, {2, 2}})
        {
            // Cleared for each mode, so the count belongs to one call.
            log.clear();
            camera.SetDepthTextureMode(mode);
            EXPECT_EQ(camera.GetDepthTextureMode(), stored) << mode;
            EXPECT_EQ(log.Count("Motion vectors require depth texture. Adding this flag to depthTexureMode"),
                      (mode & 5) == 4 ? 1 : 0)
                << mode;
        }
    }

    // The target texture goes: back to the back buffer, with an error.
    RenderTexture& texture = MakeTexture(32, 32);
    RenderTexture& other = MakeTexture(32, 32);
    camera.SetTargetTexture(&texture);
    {
        LogCapture log;
        // Releasing a texture that is not the target must do nothing. Both calls share one
        // capture, so the single error counted below also shows that this one logged none.
        camera.CheckReleasedTargetTexture(&other);
        EXPECT_EQ(camera.GetTargetTexture(), &texture);
        camera.CheckReleasedTargetTexture(&texture);
        EXPECT_EQ(camera.GetTargetTexture(), nullptr);
        EXPECT_EQ(log.Count("Releasing render texture that is set as Camera.targetTexture!"), 1);
    }

    // Surfaces set directly: dropped with an error when one is released.
    RenderSurface colors[2]{}, depth{}, unrelated{};
    RenderSurface* list[2] = {&colors[0], &colors[1]};
    const char* kBuffersError =
        "Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!";
    struct Case
    {
        RenderSurface* released;
        bool dropped;
    };
    for (const Case& c : {Case{&unrelated, false}, Case{&colors[1], true}, Case{&depth, true}})
    {
        // Set again for each row, because a dropped row leaves the camera without these surfaces.
        // The capture starts afterwards and sees messages from the release alone.
        camera.SetTargetBuffers(nullptr, 2, list, &depth, nullptr);
        LogCapture log;
        camera.CheckReleasedRenderBuffers(c.released, nullptr);
        // Dropping does not leave zero colour buffers but one null entry, which is the state for
        // the back buffer. One released surface drops the whole set, depth included.
        EXPECT_EQ(camera.GetTargetColorBufferCount(), c.dropped ? 1 : 2);
        EXPECT_EQ(camera.GetTargetColorBuffer(0), c.dropped ? nullptr : &colors[0]);
        EXPECT_EQ(camera.GetTargetDepthBuffer(), c.dropped ? nullptr : &depth);
        EXPECT_EQ(log.Count(kBuffersError), c.dropped ? 1 : 0);
    }
}

TEST_F(CameraTest, PreviousViewProjectionUsesTheDeviceConvention)
{
    Camera& camera = Make(100, 100);
    camera.SetFov(90);
    camera.SetNear(1);
    camera.SetFar(11);
    FakeThreadableDevice device;
    SetGfxDevice(&device);
    // A reference to the global setting, changed per case below. The old value is kept and put
    // back at the end.
    bool& glConvention = GetGraphicsCaps().clipDepthMinusOneToOne;
    const bool saved = glConvention;
    // A point on the near plane, up and right: clip (0.5, 0.5, -1) x w 1.
    const Vector3f point(0.5f, 0.5f, 1);
    struct Case
    {
        bool glConvention;
        float y, z;
    };
    // With the -1 to 1 depth range the near plane maps to -1 and y keeps its sign. Otherwise the
    // near plane maps to 0 and y is flipped to -0.5.
    for (const Case& c : {Case{true, 0.5f, -1}, Case{false, -0.5f, 0}})
    {
        glConvention = c.glConvention;
        // The matrix is worked out during this call, so the convention has to be set before it.
        camera.UpdatePreviousViewProjectionMatrix();
        const Matrix4x4f& m = camera.GetPreviousViewProjectionMatrix();
        const Vector3f clip = m.MultiplyPoint3(point);
        // MultiplyPoint3 leaves out the division by w, so w is computed here from the last row.
        // Its x and y entries are 0 for this projection; with z = 1, w is 1.
        const float w = m.Get(3, 2) * point.z + m.Get(3, 3);
        EXPECT_NEAR(clip.x / w, 0.5f, 1e-5f) << c.glConvention;
        EXPECT_NEAR(clip.y / w, c.y, 1e-5f) << c.glConvention;
        EXPECT_NEAR(clip.z / w, c.z, 1e-5f) << c.glConvention;
    }
    glConvention = saved;
    // The device lives on this stack frame and must be unregistered before the function returns.
    // The checks above are EXPECTs, which do not leave early, so this line is reached even when
    // they fail.
    SetGfxDevice(nullptr);
}
} // namespace
