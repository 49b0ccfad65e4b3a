/*
 * Runs the camera's setup steps against a device that records instead of drawing, and compares
 * what reached the device, the shader pass context and the hooks with tables of expected values.
 * The fixture builds the global state a camera needs (property names, keywords, pass context,
 * classes, device, capabilities) and takes it down in reverse. The hooks report from one shared
 * state, which tests fill before calling the camera and read as a call log afterwards. Tests
 * change global capabilities freely, relying on SetUp for a known start and on TearDown and the
 * caps scope to put the old values back.
 */
#include "Runtime/Camera/BillboardParams.h"
#include "Runtime/Core/Tests/VectorExpect.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/Tests/CameraHDRRequest.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/Tests/RenderTextureTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records clears with the scissor they ran under.
class SetupRecordingDevice : public RenderTargetRecordingDevice
{
public:
    // The scissor is copied at the moment of the clear because the camera has switched it off
    // again by the time Clear returns, so a test could not read it from the device afterwards.
    struct ClearCall
    {
        uint32_t flags;
        ColorRGBA color;
        float depth;
        int32_t stencil;
        bool scissorOn;
        RectInt scissor;
    };
    std::vector<ClearCall> clears;
    // Counts calls rather than keeping the rectangles, which lets a test show that a skipped clear
    // does not set a scissor either.
    int scissorSets = 0;

    // The color must point to four floats, as it is read whatever the flags say. Nothing is passed
    // on to the base class; the call is just logged.
    void Clear(uint32_t flags, const float* color, float depth, int32_t stencil) override
    {
        clears.push_back(
            {flags, ColorRGBA(color[0], color[1], color[2], color[3]), depth, stencil, scissorEnabled, scissor});
    }
    void SetScissorRect(const RectInt& rect) override
    {
        ++scissorSets;
        // The base still has to see the rectangle, since Clear logs the scissor state inherited
        // from it.
        RenderTargetRecordingDevice::SetScissorRect(rect);
    }
    int32_t GetDefaultHDRRenderTextureFormat() override { return hdrFormat; }
    // Also the index into renderTextureFormatSupported that tests switch off to make HDR
    // unavailable.
    int32_t hdrFormat = 2;
};

// What the hooks of the tests report; reset before each test.
struct HookState
{
    // The answers the hooks give back to the camera. Null textures and a null skybox mean there is
    // none.
    bool afterOpaqueFilters = false;
    RenderTexture* filterTarget = nullptr;
    RenderTexture* firstFilterTarget = nullptr;
    Material* skybox = nullptr;
    // One text entry per hook call, in call order, so tests can check order and arguments with a
    // plain string comparison.
    std::vector<std::string> calls;
};
// The hooks are lambdas without captures and so cannot hold the fixture; they reach their state
// through this function instead.
HookState& Hooks()
{
    static HookState state;
    return state;
}

void InstallTestHooks()
{
    // Assigning a fresh state drops the log and also the texture pointers of the test before,
    // whose objects TearDown has destroyed.
    Hooks() = HookState();
    CameraRenderSetupHooks hooks;
    hooks.hasAfterOpaqueFilters = [](const Camera&) { return Hooks().afterOpaqueFilters; };
    hooks.prepareImageFilters = [](Camera&, bool needs, bool hdr, int32_t aa) {
        // Flags print as 1 or 0, so "prepare 1 0 1" means an intermediate target is needed, HDR is
        // off and there is one sample.
        Hooks().calls.push_back("prepare " + std::to_string(needs) + " " + std::to_string(hdr) + " " +
                                std::to_string(aa));
    };
    hooks.getImageFilterTarget = [](Camera&) { return Hooks().filterTarget; };
    hooks.getFirstImageFilterTarget = [](Camera&) { return Hooks().firstFilterTarget; };
    hooks.blit = [](RenderTexture* source, RenderTexture* destination)
    {
        // The log names roles, not objects: "target" stands for any source that is not null, and
        // "first" for the texture that getFirstImageFilterTarget currently reports.
        Hooks().calls.push_back(std::string("blit ") + (source != nullptr ? "target" : "none") + " " +
                                (destination == Hooks().firstFilterTarget ? "first" : "other"));
    };
    hooks.getSceneSkyboxMaterial = [] { return Hooks().skybox; };
    // The material is not touched, which is what allows a test to pass a pointer that is no real
    // material.
    hooks.drawSkybox = [](Camera&, Material&) { Hooks().calls.push_back("skybox"); };
    hooks.runCameraEvent = [](Camera&, int32_t event, RenderNodeQueue&)
    { Hooks().calls.push_back("event " + std::to_string(event)); };
    SetCameraRenderSetupHooks(&hooks);
}

// The name has to be a builtin one: callers use the result directly as an array index, and a
// failed lookup is reported with the name.
int BuiltinVector(const char* name)
{
    int32_t index = -1;
    EXPECT_TRUE(GetBuiltinVectorIndex(name, index)) << name;
    return index;
}
int BuiltinMatrix(const char* name)
{
    int32_t index = -1;
    EXPECT_TRUE(GetBuiltinMatrixIndex(name, index)) << name;
    return index;
}

// Compares with an absolute tolerance of 1e-5 per element, so it suits matrices with entries of
// moderate size. The element number in a failure follows the storage order of GetPtr.
void ExpectMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.GetPtr()[i], expected.GetPtr()[i], 1e-5f) << what << " element " << i;
}
bool SameRect(const RectInt& a, const RectInt& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class CameraRenderSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before anything below writes to the capabilities. The order of the four values has
        // to match the indices TearDown uses.
        const GraphicsCaps& current = GetGraphicsCaps();
        savedCaps = {current.hasDeferredLighting, current.hasDeferredShading, current.prefersFullClears,
                     current.hdrDeferredShading};
        // Cleaning up first gives an empty registry even if an earlier test in the same process
        // left names in it.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        InitShaderKeywords();
        CreateSharedPassContext();
        // Each row holds the class id and its register, initialize and cleanup callbacks. The rows
        // must be in place before RegisterAllClasses runs. A test that produces an object of a
        // further class needs a row here.
        for (auto [id, function, initialize, cleanup] : std::initializer_list<
                 std::tuple<int32_t, ClassCallbackFunction, ClassCallbackFunction, ClassCallbackFunction>>{
                 {Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr},
                 {RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                  &RenderTexture::CleanupClass},
                 {QualitySettings::kClassID, &QualitySettings::RegisterClass, nullptr, nullptr},
                 {PlayerSettings::kClassID, &PlayerSettings::RegisterClass, nullptr, nullptr}})
            RegisterClassCallbacks(id, function, initialize, nullptr, cleanup);
        Object::RegisterAllClasses();
        SetGfxDevice(&device);
        InstallTestHooks();
        // The common starting point: both deferred paths and every texture format are available,
        // multisampled textures are not. Tests then switch off the one thing they look at.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        caps.hasDeferredLighting = caps.hasDeferredShading = true;
        caps.hasMultisampledRenderTextures = false;
        caps.prefersFullClears = false;
        caps.hdrDeferredShading = true;
        std::fill(std::begin(caps.renderTextureFormatSupported), std::end(caps.renderTextureFormatSupported), true);
    }
    void TearDown() override
    {
        // The managers are also in the list of made objects, so the context lets go of them before
        // the loop below destroys them.
        SetManagerInContext(ManagerContext::kQualitySettings, nullptr);
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        // Undoes UseLinearColorSpace; without this the support function would stay installed for
        // later tests.
        SetSRGBSupportFunction(nullptr);
        // Objects go in reverse order of creation, while the device, the classes and the pass
        // context still exist for their cleanup.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroySingleObject(*it);
        SetCameraRenderSetupHooks(nullptr);
        SetGfxDevice(nullptr);
        Object::CleanupAllClasses();
        DestroySharedPassContext();
        CleanupShaderKeywords();
        CleanupPropertyNameRegistry();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDeferredLighting = savedCaps[0];
        caps.hasDeferredShading = savedCaps[1];
        caps.prefersFullClears = savedCaps[2];
        caps.hdrDeferredShading = savedCaps[3];
    }

    // The fixture keeps ownership: the reference stays valid until TearDown, and tests must not
    // destroy the object themselves. T has to be one of the classes registered in SetUp.
    template <class T> T& Produce()
    {
        auto* object = static_cast<T*>(Object::Produce(T::kClassID));
        made.push_back(object);
        object->ResetToDefaults();
        return *object;
    }
    // A reset camera drawing into the device's back buffer (640 x 480).
    Camera& MakeCamera()
    {
        Camera& camera = Produce<Camera>();
        RenderSurfaceHandle color = device.GetBackBufferColorSurface();
        // The back buffer surfaces are given explicitly, as a camera made here has no window or
        // display to take them from.
        camera.SetTargetBuffers(nullptr, 1, &color, device.GetBackBufferDepthSurface(), nullptr);
        return camera;
    }
    // Sets the size but does not create the surfaces. A test that needs them before the camera
    // renders calls Create itself.
    RenderTexture& MakeTexture(int32_t width, int32_t height)
    {
        RenderTexture& texture = Produce<RenderTexture>();
        texture.SetWidth(width);
        texture.SetHeight(height);
        return texture;
    }
    // Quality settings whose current level has the given antialiasing.
    void SetAntiAliasing(int32_t samples)
    {
        // The settings are made on first use and then reused, so a loop over cases changes one
        // level in place and tests that do not call this run without quality settings.
        if (quality == nullptr)
        {
            quality = &Produce<QualitySettings>();
            SetManagerInContext(ManagerContext::kQualitySettings, quality);
        }
        // The level's fields have no setters; tests write the loaded value.
        const_cast<QualitySetting&>(quality->GetCurrent()).antiAliasing = samples;
    }
    // Made on first use like the quality settings; later calls return the same object, so values
    // written by one case stay until the next writes them.
    PlayerSettings& UsePlayerSettings()
    {
        if (player == nullptr)
        {
            player = &Produce<PlayerSettings>();
            SetManagerInContext(ManagerContext::kPlayerSettings, player);
        }
        return *player;
    }
    void UseLinearColorSpace()
    {
        // Color space 1 is linear. The player setting is paired with a device that reports sRGB
        // support, and the assertion confirms that the two together make it the active space.
        UsePlayerSettings().m_ActiveColorSpace = 1;
        SetSRGBSupportFunction([] { return true; });
        ASSERT_EQ(GetActiveColorSpace(), 1);
    }
    ShaderPassContext& PassContext() { return *GetSharedPassContext(); }

    // These members outlive TearDown, so the device is still there while the objects drawn with it
    // are destroyed.
    RuntimeForTest runtime;
    SetupRecordingDevice device;
    // The render-texture caps, and the others these tests change.
    RenderTextureCapsScope renderTextureCaps;
    // In order: deferred lighting, deferred shading, full clears, HDR in deferred shading.
    std::array<bool, 4> savedCaps{};
    std::vector<Object*> made;
    // Not owned: this and the player pointer refer to objects in the made list and are kept to
    // find them again.
    QualitySettings* quality = nullptr;
    PlayerSettings* player = nullptr;
};

TEST_F(CameraRenderSetupTest, RenderingPathFallsBackWhereADeferredPathCannotRun)
{
    struct Case
    {
        int32_t setting, playerPath;
        bool deferredLighting, deferredShading, renderTextures, orthographic, oblique;
        int32_t expected;
    };
    // Path 2 needs deferred lighting and path 3 deferred shading; both also need render textures
    // and a perspective projection that is not oblique, or the camera falls back to 1. Setting -1
    // takes the player's path, and the same fallback applies to it: {-1, 3} without deferred
    // shading gives 1.
    const Case cases[] = {
        {0, 1, true, true, true, false, false, 0},   {1, 1, true, true, true, false, false, 1},
        {2, 1, true, true, true, false, false, 2},   {3, 1, true, true, true, false, false, 3},
        {3, 1, true, false, true, false, false, 1},  {2, 1, false, true, true, false, false, 1},
        {3, 1, true, true, true, true, false, 1},    {2, 1, true, true, false, false, false, 1},
        {3, 1, true, true, true, false, true, 1},    {-1, 3, true, true, true, false, false, 3},
        {-1, 3, true, false, true, false, false, 1}, {-1, 0, true, true, true, false, false, 0},
    };
    for (const Case& c : cases)
    {
        // The row number, counted from 0, labels failures. It relies on c being a reference into
        // the array; a copy would have an unrelated address.
        const std::string what = std::to_string(&c - cases);
        // A new camera per row keeps a projection set for one row from reaching the next.
        Camera& camera = MakeCamera();
        camera.SetRenderingPathSetting(c.setting);
        camera.SetOrthographic(c.orthographic);
        UsePlayerSettings().m_MobileRenderingPath = c.playerPath;
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDeferredLighting = c.deferredLighting;
        caps.hasDeferredShading = c.deferredShading;
        caps.hasRenderTextures = c.renderTextures;
        if (c.oblique)
        {
            Matrix4x4f projection = camera.GetProjectionMatrix();
            // An ordinary perspective matrix has 0 here. Any other value tilts the clip planes,
            // which makes the projection oblique and so turns path 3 into 1.
            projection.Get(2, 0) = 0.25f;
            camera.SetProjectionMatrix(projection);
        }
        EXPECT_EQ(camera.GetRenderingPath(), c.expected) << what;
    }
}

TEST_F(CameraRenderSetupTest, HDRFollowsPathAntiAliasingAndDeviceSupport)
{
    struct Case
    {
        bool requested;
        int32_t path, antiAliasing;
        bool formatSupported, hdrDeferredShading;
        bool expected;
    };
    // Path 1 loses HDR as soon as there is antialiasing, while paths 2 and 3 keep it at 4 samples.
    // Path 3 alone also depends on hdrDeferredShading. A request is needed in every case, and so
    // is a supported format.
    const Case cases[] = {
        {true, 1, 4, true, true, false},  {true, 1, 0, true, true, true},  {true, 1, 0, false, true, false},
        {false, 1, 0, true, true, false}, {true, 2, 4, true, false, true}, {true, 3, 4, true, true, true},
        {true, 3, 0, true, false, false},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(&c - cases);
        Camera& camera = MakeCamera();
        if (c.requested)
            RequestHDR(camera);
        camera.SetRenderingPathSetting(c.path);
        SetAntiAliasing(c.antiAliasing);
        GraphicsCaps& caps = GetGraphicsCaps();
        // Only the entry for the format that the device names as its HDR default is changed; the
        // others stay supported.
        caps.renderTextureFormatSupported[device.hdrFormat] = c.formatSupported;
        caps.hdrDeferredShading = c.hdrDeferredShading;
        EXPECT_EQ(camera.GetUsingHDR(), c.expected) << what;
    }
}

TEST_F(CameraRenderSetupTest, ClearModesChooseTheBitsAndScissorTheRenderRectangle)
{
    struct Case
    {
        uint32_t mode;
        bool skybox, fullClears, colorOnly;
        bool cleared;
        uint32_t bits;
        bool blackColor;
    };
    // Bit 1 is color, and 6 is depth with stencil. Mode 1 with a skybox leaves color out, unless
    // the device prefers full clears: then 6 becomes 7, in transparent black. Without a skybox it
    // clears to the background like mode 2. A color-only clear keeps just bit 1, so mode 3 goes
    // from 6 to 0 and still reaches the device. Mode 4 makes no call at all.
    const Case cases[] = {
        {1, true, false, false, true, 6, true},   {1, true, true, false, true, 7, true},
        {1, false, false, false, true, 7, false}, {2, true, false, false, true, 7, false},
        {3, false, false, false, true, 6, false}, {4, false, false, false, false, 0, false},
        {2, false, false, true, true, 1, false},  {3, false, false, true, true, 0, false},
    };
    Material* someSkybox = reinterpret_cast<Material*>(&device); // only compared with null
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(&c - cases);
        Camera& camera = MakeCamera();
        camera.SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f));
        camera.SetClearFlags(c.mode);
        camera.SetBackgroundColor(ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f));
        Hooks().skybox = c.skybox ? someSkybox : nullptr;
        GetGraphicsCaps().prefersFullClears = c.fullClears;
        // All rows share one device, so the log and the counter start again for each.
        device.clears.clear();
        device.scissorSets = 0;
        camera.Clear(c.colorOnly);
        EXPECT_EQ(device.scissorSets, c.cleared ? 1 : 0) << what;
        // Holds for skipped clears too: the camera must not leave a scissor on that would cut
        // later drawing.
        EXPECT_FALSE(device.IsScissorEnabled()) << what;
        ASSERT_EQ(device.clears.size(), c.cleared ? 1u : 0u) << what;
        if (!c.cleared)
            continue;
        const SetupRecordingDevice::ClearCall& clear = device.clears[0];
        EXPECT_EQ(clear.flags, c.bits) << what;
        EXPECT_EQ(clear.color, c.blackColor ? ColorRGBA(0, 0, 0, 0) : ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f)) << what;
        EXPECT_EQ(clear.depth, 1.0f) << what;
        EXPECT_EQ(clear.stencil, 0) << what;
        EXPECT_TRUE(clear.scissorOn) << what;
        // The normalized rectangle times 640 x 480: 0.25 * 640 = 160, 0.5 * 480 = 240, 0.5 * 640 =
        // 320 and 0.25 * 480 = 120.
        EXPECT_TRUE(SameRect(clear.scissor, RectInt{160, 240, 320, 120})) << what;
    }
}

TEST_F(CameraRenderSetupTest, LinearColorSpaceClearsWithLinearBackground)
{
    UseLinearColorSpace();
    Camera& camera = MakeCamera();
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBA(1, 0.5f, 0, 1));
    camera.Clear();
    ASSERT_EQ(device.clears.size(), 1u);
    const ColorRGBA& color = device.clears[0].color;
    EXPECT_EQ(color.r, 1.0f);
    // The sRGB curve takes 0.5 to ((0.5 + 0.055) / 1.055)^2.4, about 0.214. The tolerance is tight
    // enough to reject a plain 2.2 power, which gives 0.218. The values 0 and 1 map to themselves
    // and are compared exactly.
    EXPECT_NEAR(color.g, 0.214f, 5e-4f);
    EXPECT_EQ(color.b, 0.0f);
    EXPECT_EQ(color.a, 1.0f);
}

TEST_F(CameraRenderSetupTest, SetupRenderLoadsTheMatricesViewportAndCameraValues)
{
    struct Case
    {
        bool orthographic, invert;
        float nearPlane, farPlane;
    };
    // An orthographic camera may have its near plane at 0: 1 stands in for it in the reciprocals.
    const Case cases[] = {
        {false, false, 0.3f, 1000}, {true, false, 1, 11}, {false, true, 0.01f, 100000}, {true, false, 0, 10}};
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(&c - cases);
        Camera& camera = MakeCamera();
        camera.SetNormalizedViewportRect(Rectf(0.1f, 0, 0.5f, 1));
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        Matrix4x4f view;
        // A view that only translates by (-1, -2, -3) puts the camera at (1, 2, 3), looking down
        // -z. The position and clip plane checks below depend on this.
        view.SetTranslate(Vector3f(-1, -2, -3));
        camera.SetWorldToCameraMatrix(view);
        ShaderPassContext& pass = PassContext();

        camera.SetupRender(pass, kCameraSetupActivateTarget);
        if (c.invert)
        {
            // Activating the target resets the flip; set it and publish again.
            device.SetInvertProjection(true);
            // Without the activate flag the target is not bound again, so the flip set above
            // survives and shows up in the published values.
            camera.SetupRender(pass, 0);
        }
        // 0.1 * 640 = 64 and 0.5 * 640 = 320, at full height.
        EXPECT_TRUE(SameRect(device.GetViewport(), RectInt{64, 0, 320, 480})) << what;
        ASSERT_FALSE(device.setups.empty());
        EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface()) << what;

        const Matrix4x4f& projection = camera.GetProjectionMatrix();
        ExpectMatrix(device.GetProjectionMatrix(), projection, what + " device projection");
        ExpectMatrix(device.GetViewMatrix(), view, what + " device view");

        const BuiltinShaderValues& values = device.GetBuiltinValues();
        ExpectVector4Float(values.vectors[BuiltinVector("_WorldSpaceCameraPos")], Vector4f(1, 2, 3, 0), what);
        // The first component is the sign of the flip, -1 when the projection is inverted.
        ExpectVector4Float(values.vectors[BuiltinVector("_ProjectionParams")],
                     Vector4f(c.invert ? -1.0f : 1.0f, c.nearPlane, c.farPlane, 1.0f / c.farPlane), what);
        // The size is that of the render rectangle, not of the whole 640 x 480 buffer.
        ExpectVector4Float(values.vectors[BuiltinVector("_ScreenParams")],
                     Vector4f(320, 480, 1.0f + 1.0f / 320, 1.0f + 1.0f / 480), what);
        // Worked out in double and rounded once at the end. For the row with near 0 and far 10 the
        // ratio is 10 / 1, which gives (-9, 10, -0.9, 1).
        const double farOverNear = double(c.farPlane) / (c.nearPlane == 0 ? 1.0 : double(c.nearPlane));
        ExpectVector4Float(values.vectors[BuiltinVector("_ZBufferParams")],
                     Vector4f(float(1.0 - farOverNear), float(farOverNear), float((1.0 - farOverNear) / c.farPlane),
                              float(farOverNear / c.farPlane)),
                     what);
        // The test sets no orthographic size, so 5 is the value a reset camera has. Width and
        // height are published for perspective cameras as well; the last component tells the two
        // kinds apart.
        ExpectVector4Float(values.vectors[BuiltinVector("kavel_OrthoParams")],
                     Vector4f(5 * camera.GetAspect(), 5, 0, c.orthographic ? 1.0f : 0.0f), what);

        // This matrix is not among the builtin values, so it is looked up by name in the
        // properties of the pass.
        FastPropertyName reflection;
        reflection.Init("_Reflection");
        int32_t count = 0;
        const void* stored = pass.m_Properties.FindValue(kShaderPropertyMatrix, reflection, count);
        ASSERT_NE(stored, nullptr) << what;
        Matrix4x4f flipY;
        flipY.SetScale(Vector3f(1, -1, 1));
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1, 1, -1));
        ExpectMatrix(*static_cast<const Matrix4x4f*>(stored), flipZ * flipY, what + " reflection");

        // The device's view has the scene at negative z. The published matrix negates z, so points
        // in front of the camera get positive depth.
        const Matrix4x4f worldToCamera = flipZ * view;
        Matrix4x4f cameraToWorld;
        worldToCamera.InvertGeneral(cameraToWorld);
        ExpectMatrix(values.matrices[BuiltinMatrix("kavel_WorldToCamera")], worldToCamera, what);
        ExpectMatrix(values.matrices[BuiltinMatrix("kavel_CameraToWorld")], cameraToWorld, what);
        // Compared with the camera's own projection in the inverted row too: the flip must not
        // leak into this matrix or its inverse.
        ExpectMatrix(values.matrices[BuiltinMatrix("kavel_CameraProjection")], projection, what);
        Matrix4x4f inverse;
        projection.InvertGeneral(inverse);
        ExpectMatrix(values.matrices[BuiltinMatrix("kavel_CameraInvProjection")], inverse, what);
        // The near and far clip planes lie at the camera's clip distances in
        // front of it (a far plane 1e7 near planes away is too coarse in floats).
        if (c.farPlane > 1000)
            continue;
        // The planes are stored one after the other from this index, the near plane at offset 4
        // and the far plane at 5.
        const int planes = BuiltinVector("kavel_CameraWorldClipPlanes0");
        const Vector4f nearPlane = values.vectors[planes + 4];
        const Vector4f farPlane = values.vectors[planes + 5];
        const float d = 1e-3f * c.farPlane;
        // A point straight ahead at the clip distance must satisfy the plane equation. With near 1
        // and far 11 the points are (1, 2, 2) and (1, 2, -8). The tolerance grows with the far
        // plane, here to 0.011.
        EXPECT_NEAR(nearPlane.x * 1 + nearPlane.y * 2 + nearPlane.z * (3 - c.nearPlane) + nearPlane.w, 0, d) << what;
        EXPECT_NEAR(farPlane.x * 1 + farPlane.y * 2 + farPlane.z * (3 - c.farPlane) + farPlane.w, 0, d) << what;
    }
}

TEST_F(CameraRenderSetupTest, KeywordsFollowHDRAndColorSpace)
{
    ShaderPassContext& pass = PassContext();
    const int32_t hdr = GetOrCreateShaderKeyword("KAVEL_HDR_ON");
    const int32_t gamma = GetOrCreateShaderKeyword("KAVEL_COLORSPACE_GAMMA");
    Camera& camera = MakeCamera();
    RequestHDR(camera);
    camera.SetupRender(pass, 0);
    EXPECT_TRUE(pass.m_Keywords.IsEnabled(hdr));
    EXPECT_TRUE(pass.m_Keywords.IsEnabled(gamma));
    // The same camera and pass are used again with both conditions reversed, so the setup has to
    // switch the keywords off and not merely leave them unset.
    GetGraphicsCaps().renderTextureFormatSupported[device.hdrFormat] = false;
    UseLinearColorSpace();
    camera.SetupRender(pass, 0);
    EXPECT_FALSE(pass.m_Keywords.IsEnabled(hdr));
    EXPECT_FALSE(pass.m_Keywords.IsEnabled(gamma));
}

// Through the installed slot each render sets the billboard frame from the
// camera's position and the quality level's face-camera setting.
TEST_F(CameraRenderSetupTest, RendersSetTheBillboardFrame)
{
    InstallBillboardSlots();
    // Called for its side effect of making the quality settings, which the loop below reads
    // through the quality pointer.
    SetAntiAliasing(0);
    ShaderPassContext& pass = PassContext();
    const int32_t faceCamera = GetOrCreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS");
    Camera& camera = MakeCamera();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(-1, -2, -3));
    camera.SetWorldToCameraMatrix(view);
    // True comes first, so the second round shows that the keyword is also cleared.
    for (bool face : {true, false})
    {
        const_cast<QualitySetting&>(quality->GetCurrent()).billboardsFaceCameraPosition = face;
        camera.SetupRender(pass, 0);
        EXPECT_EQ(face, pass.m_Keywords.IsEnabled(faceCamera));
        const Vector4f params = device.GetBuiltinValues().vectors[kBuiltinVectorBillboardCameraParams];
        // The fourth component is replaced by 0 and so is not checked.
        ExpectVector4Float(Vector4f(params.x, params.y, params.z, 0), Vector4f(1, 2, 3, 0), "camera position");
    }
}

TEST_F(CameraRenderSetupTest, TargetChoiceAndRenderRectangle)
{
    RenderTexture& target = MakeTexture(256, 128);
    RenderTexture& intermediate = MakeTexture(64, 32);
    RenderTexture& other = MakeTexture(16, 16);
    struct Case
    {
        bool targetTexture, afterOpaque;
        uint32_t clearMode, flags;
        RenderTexture* expectedTarget;
        bool blit;
        RectInt viewport;
    };
    const uint32_t activate = kCameraSetupActivateTarget;
    const Case cases[] = {
        // The back buffer: no filter needs an intermediate.
        {false, false, 2, activate, nullptr, false, {320, 0, 320, 480}},
        // An after-opaque filter draws into its intermediate, which is cleared: no copy.
        {false, true, 2, activate, &intermediate, false, {0, 0, 64, 32}},
        // A target texture that is not cleared hands its image to the intermediate.
        {true, true, 4, activate, &intermediate, true, {0, 0, 64, 32}},
        {true, true, 3, activate | kCameraSetupKeepIntermediateContents, &intermediate, false, {0, 0, 64, 32}},
        {true, true, 1, activate, &intermediate, false, {0, 0, 64, 32}},
        // Without filters the target texture itself, viewport at the pixel rectangle.
        {true, false, 4, activate, &target, false, {128, 0, 128, 128}},
        // 0x20 takes the filters' current target.
        {true, true, 4, activate | kCameraSetupUseImageFilterTarget, &other, false, {0, 0, 16, 16}},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(&c - cases);
        Camera& camera = MakeCamera();
        if (c.targetTexture)
            camera.SetTargetTexture(&target);
        // The width reaches past the right edge and is cut there: half of 640 gives x 320 and
        // width 320, half of the 256 wide target gives 128 and 128. Intermediate textures ignore
        // this rectangle and are used whole.
        camera.SetNormalizedViewportRect(Rectf(0.5f, 0, 1, 1));
        camera.SetClearFlags(c.clearMode);
        Hooks().afterOpaqueFilters = c.afterOpaque;
        Hooks().firstFilterTarget = c.afterOpaque ? &intermediate : nullptr;
        // Offered in every row, so a camera that took it without the flag for the filters' target
        // would fail the target check.
        Hooks().filterTarget = &other;
        Hooks().calls.clear();
        camera.SetupRender(PassContext(), c.flags);
        EXPECT_EQ(camera.GetCurrentTargetTexture(), c.expectedTarget) << what;
        EXPECT_EQ(Hooks().calls.size(), c.blit ? 1u : 0u) << what;
        if (c.blit && !Hooks().calls.empty())
            EXPECT_EQ(Hooks().calls[0], "blit target first") << what;
        const RectInt& viewport = device.GetViewport();
        EXPECT_TRUE(SameRect(viewport, c.viewport))
            << what << ": " << viewport.x << " " << viewport.y << " " << viewport.width << " " << viewport.height;
        // Read after SetupRender because the test never creates the textures itself; the surfaces
        // come into being when the target is activated.
        const RenderSurfaceHandle expectedColor =
            c.expectedTarget != nullptr ? c.expectedTarget->GetColorSurface() : device.GetBackBufferColorSurface();
        EXPECT_EQ(device.GetActiveRenderColorSurface(0), expectedColor) << what;
        // The camera lives on until TearDown, so its link to the shared target is dropped before
        // the next row.
        camera.SetTargetTexture(nullptr);
    }
    // No texture may still be active when TearDown destroys them.
    RenderTexture::SetActive(nullptr);
}

TEST_F(CameraRenderSetupTest, PrepareIsCalledOnlyWhenAsked)
{
    Camera& camera = MakeCamera();
    camera.SetRenderingPathSetting(3);
    camera.SetupRender(PassContext(), 0);
    EXPECT_TRUE(Hooks().calls.empty());
    camera.SetupRender(PassContext(), kCameraSetupPrepareImageFilters);
    ASSERT_EQ(Hooks().calls.size(), 1u);
    // Path 3 needs an intermediate target, HDR was not requested, and the sample count is 1.
    EXPECT_EQ(Hooks().calls[0], "prepare 1 0 1");
}

TEST_F(CameraRenderSetupTest, SkyboxIsDrawnBetweenItsEventsOnlyForSkyboxClears)
{
    Material* someSkybox = reinterpret_cast<Material*>(&device); // handed through untouched
    struct Case
    {
        uint32_t mode;
        bool skybox;
        bool drawn;
    };
    // Mode 1 without a material, and mode 2 with one, must leave the log empty: the events are
    // skipped together with the drawing.
    for (const Case& c : {Case{1, true, true}, Case{1, false, false}, Case{2, true, false}})
    {
        Camera& camera = MakeCamera();
        camera.SetClearFlags(c.mode);
        Hooks().skybox = c.skybox ? someSkybox : nullptr;
        Hooks().calls.clear();
        camera.RenderSkybox();
        const std::vector<std::string> expected =
            c.drawn ? std::vector<std::string>{"event 14", "skybox", "event 15"} : std::vector<std::string>{};
        EXPECT_EQ(Hooks().calls, expected) << c.mode << " " << c.skybox;
    }
}
TEST_F(CameraRenderSetupTest, IntermediateTargetPredicates)
{
    struct Case
    {
        int32_t path;
        bool multisampledTextures;
        int32_t antiAliasing;
        bool afterOpaque, targetTexture, ownSurface;
        uint32_t clearMode;
        bool needs;
        int32_t intermediateAntiAliasing;
        bool backBuffer;
    };
    // Deferred paths 2 and 3 need an intermediate target, with one sample. Rows 6 and 7 differ
    // only in multisampled texture support: with it the after-opaque filter works from the back
    // buffer, without it an intermediate is needed. Rows 8 and 9 differ the same way: the
    // intermediate takes the target's 4 samples or falls to 1. Without filters, clear modes 3 and
    // 4 use the back buffer, while modes 1 and 2 do not.
    const Case cases[] = {
        {1, false, 0, false, false, false, 1, false, 1, false}, {1, false, 0, false, false, false, 2, false, 1, false},
        {1, false, 0, false, false, false, 3, false, 1, true},  {1, false, 0, false, false, false, 4, false, 1, true},
        {3, false, 0, false, false, false, 4, true, 1, false},  {2, true, 0, false, true, false, 4, true, 1, false},
        {1, true, 4, true, false, false, 2, false, 1, true},    {1, false, 4, true, false, false, 2, true, 1, false},
        {1, true, 0, false, true, false, 4, false, 4, false},   {1, false, 0, false, true, false, 4, false, 1, false},
        {1, false, 0, false, false, true, 4, false, 1, false},
    };
    RenderTexture& target = MakeTexture(64, 64);
    target.SetAntiAliasing(4);
    // A surface with nothing but a size is enough, since the test asks questions and does not
    // render. It is simply not the back buffer, which is why row 10 differs from row 3.
    RenderSurface own{};
    own.width = own.height = 32;
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(&c - cases);
        Camera& camera = MakeCamera();
        camera.SetRenderingPathSetting(c.path);
        camera.SetClearFlags(c.clearMode);
        if (c.targetTexture)
            camera.SetTargetTexture(&target);
        if (c.ownSurface)
        {
            RenderSurface* color = &own;
            camera.SetTargetBuffers(nullptr, 1, &color, nullptr, nullptr);
        }
        GetGraphicsCaps().hasMultisampledRenderTextures = c.multisampledTextures;
        SetAntiAliasing(c.antiAliasing);
        Hooks().afterOpaqueFilters = c.afterOpaque;
        EXPECT_EQ(camera.NeedsIntermediateTarget(), c.needs) << what;
        EXPECT_EQ(camera.GetIntermediateAntiAliasing(), c.intermediateAntiAliasing) << what;
        // Takes the expected answer, not the camera's, so a wrong NeedsIntermediateTarget does not
        // fail this check as well.
        EXPECT_EQ(camera.UsesBackBufferForImageEffects(c.needs), c.backBuffer) << what;
        camera.SetTargetTexture(nullptr);
    }
}

TEST_F(CameraRenderSetupTest, ApplyRenderTargetBindsTheTargetBuffers)
{
    RenderTexture& first = MakeTexture(128, 64);
    RenderTexture& second = MakeTexture(128, 64);
    RenderTexture& depthOwner = MakeTexture(128, 64);
    for (RenderTexture* texture : {&first, &second, &depthOwner})
        ASSERT_TRUE(texture->Create());
    Camera& camera = MakeCamera();
    // Read after Create, as the textures have no surfaces before it.
    RenderSurface* colors[] = {first.GetColorSurface(), second.GetColorSurface()};
    RenderTexture* owners[] = {&first, &second};
    // Depth comes from a third texture, which shows that the camera binds the surface it was given
    // and not the depth of the first color texture.
    camera.SetTargetBuffers(nullptr, 2, colors, depthOwner.GetDepthSurface(), owners);
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 0.5f));

    // The result is false when target buffers are bound and true, further down, when the back
    // buffer is.
    EXPECT_FALSE(camera.ApplyRenderTarget());
    const RenderTargetSetup& setup = device.setups.back();
    EXPECT_EQ(setup.colorCount, 2);
    EXPECT_EQ(setup.color[0], first.GetColorSurface());
    EXPECT_EQ(setup.color[1], second.GetColorSurface());
    EXPECT_EQ(setup.depth, depthOwner.GetDepthSurface());
    EXPECT_EQ(setup.cubemapFace, -1);
    EXPECT_EQ(camera.GetCurrentTargetTexture(), &first);
    // The first target buffer's texture is not an intermediate one.
    const Rectf rect = camera.GetRenderRectangle();
    // Half of 128 x 64. Had the texture counted as an intermediate, the rectangle would be the
    // full size.
    EXPECT_EQ(rect.width, 64.0f);
    EXPECT_EQ(rect.height, 32.0f);

    // No target buffers: the back buffer, and nothing current.
    RenderSurface* none = nullptr;
    // A single null color surface is how a camera is told that it has no target buffers.
    camera.SetTargetBuffers(nullptr, 1, &none, nullptr, nullptr);
    camera.SetCurrentTargetTexture(nullptr);
    EXPECT_TRUE(camera.ApplyRenderTarget());
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(device.setups.back().depth, device.GetBackBufferDepthSurface());
    EXPECT_EQ(camera.GetCurrentTargetTexture(), nullptr);
    RenderTexture::SetActive(nullptr);
}

TEST_F(CameraRenderSetupTest, WithoutRenderTexturesTheTargetTextureFallsBackToTheBackBuffer)
{
    RenderTexture& target = MakeTexture(64, 64);
    Camera& camera = MakeCamera();
    camera.SetTargetTexture(&target);
    // Switched off after the texture is set, so the camera still has a target texture and must
    // pass it over, without creating it, when it binds.
    GetGraphicsCaps().hasRenderTextures = false;
    camera.SetupRender(PassContext(), kCameraSetupActivateTarget);
    EXPECT_FALSE(target.IsCreated());
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    camera.SetTargetTexture(nullptr);
}
} // namespace
