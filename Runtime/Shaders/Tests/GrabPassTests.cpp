/*
 * Checks how the current render target is copied into textures that shaders read. A fake host
 * supplies cameras and textures, and a recording device notes each copy, so the tests can count
 * copies and see which texture a property sheet ends up with. A named grab is copied once and then
 * shared until the textures are released, while an unnamed one is copied on each use. The last
 * test covers the deferred path, where a map is prepared first and the copy is made when a pass
 * asks for it. Grab textures are remembered outside the fixture, so teardown must reset them.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{
// Render textures and cameras stay opaque to the grab code: the fakes hand out
// addresses of their own records as handles.
struct FakeTexture
{
    GrabTextureInfo info;
    // -1 until the host hands the texture out with a requested format.
    int32_t format = -1;
    std::string name;
    bool created = false, notFlipped = false;
    int32_t filterMode = 0;
};

struct FakeCamera
{
    // For grabs from the screen, the size of this rectangle becomes the size of the grab texture,
    // even where part of it lies off screen.
    RectInt pixelRect = {0, 0, 64, 32};
    bool hdr = false;
    // Null when the camera renders to the screen.
    FakeTexture* target = nullptr;
};

class FakeGrabHost : public GrabPassHost
{
public:
    // The cast is sound only because the handle comes back to this class, which casts it to
    // FakeCamera again; nothing may use it as a real Camera.
    const Camera* GetCurrentCamera() override { return reinterpret_cast<const Camera*>(currentCamera); }
    bool IsCameraHDR(const Camera& camera) override { return Cam(camera).hdr; }
    RectInt GetCameraPixelRect(const Camera& camera) override { return Cam(camera).pixelRect; }
    RenderTexture* GetCameraTargetTexture(const Camera& camera) override { return Handle(Cam(camera).target); }
    RenderTexture* GetActiveRenderTexture() override { return Handle(active); }
    RenderTexture* GetTemporaryTexture(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                       int32_t antiAliasing) override
    {
        // A grab texture is colour only and not multisampled, whatever the target is.
        EXPECT_EQ(depthBits, 0);
        EXPECT_EQ(antiAliasing, 1);
        if (poolEmpty)
            return nullptr;
        // Added before its id is worked out, so the first texture gets 101. Ids thus differ from
        // 0, which BoundTexture uses for "none", and from the 5 that a test binds by hand.
        FakeTexture& texture = textures.emplace_back();
        texture.info = {TextureID(100 + textures.size()),
                        width,
                        height,
                        1.0f / width,
                        1.0f / height,
                        reinterpret_cast<RenderSurfaceHandle>(&texture)};
        if (noColorSurface)
            texture.info.color = nullptr;
        texture.format = format;
        return Handle(&texture);
    }
    // Only noted: the record stays in the deque, so tests can still compare against it after its
    // release.
    void ReleaseTemporaryTexture(RenderTexture* texture) override { released.push_back(&Tex(*texture)); }
    void SetTextureName(RenderTexture& texture, const char* name) override { Tex(texture).name = name; }
    void CreateTexture(RenderTexture& texture) override { Tex(texture).created = true; }
    void SetNotFlipped(RenderTexture& texture) override { Tex(texture).notFlipped = true; }
    void SetFilterMode(RenderTexture& texture, int32_t mode) override { Tex(texture).filterMode = mode; }
    GrabTextureInfo GetTextureInfo(const RenderTexture& texture) override
    {
        return reinterpret_cast<const FakeTexture&>(texture).info;
    }

    static RenderTexture* Handle(FakeTexture* texture) { return reinterpret_cast<RenderTexture*>(texture); }
    static FakeTexture& Tex(RenderTexture& texture) { return reinterpret_cast<FakeTexture&>(texture); }
    static const FakeCamera& Cam(const Camera& camera) { return reinterpret_cast<const FakeCamera&>(camera); }

    FakeCamera* currentCamera = nullptr;
    FakeTexture* active = nullptr;
    bool poolEmpty = false, noColorSurface = false;
    std::deque<FakeTexture> textures; // stable addresses
    std::vector<FakeTexture*> released;
};

class GrabRecordingDevice : public FakeThreadableDevice
{
public:
    struct Grab
    {
        RenderSurfaceHandle color;
        int32_t x, y, width, height;
    };
    // The second surface is not recorded; tests look at the colour surface and the rectangle.
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y, int32_t width,
                               int32_t height) override
    {
        grabs.push_back({color, x, y, width, height});
    }
    std::vector<Grab> grabs;
};

struct GrabPassTest : ::testing::Test
{
    // The registry has to come first, since the tests turn names into ids as soon as their bodies
    // run.
    void SetUp() override
    {
        InitializePropertyNameRegistry();
        SetGrabPassHost(&host);
        SetGfxDevice(&device);
        host.currentCamera = &camera;
    }
    void TearDown() override
    {
        // Done while the host and device are still set, so that nothing grabbed in this test is
        // found by the next one.
        ResetGrabTextures();
        SetGrabPassHost(nullptr);
        SetGfxDevice(nullptr);
        CleanupPropertyNameRegistry();
    }
    static FastPropertyName Name(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }
    // Gives 0 when the sheet has no such property.
    TextureID BoundTexture(const ShaderPropertySheet& sheet, FastPropertyName name) const
    {
        const int32_t offset = sheet.GetTextureValueOffset(name);
        return offset < 0 ? 0 : sheet.GetTextureEntryAt(offset).texID;
    }

    FakeGrabHost host;
    GrabRecordingDevice device;
    FakeCamera camera;
    ShaderPassContext context{kMemShader};
};
} // namespace

TEST_F(GrabPassTest, NamedGrabsCopyOncePerCameraRender)
{
    const FastPropertyName name = Name("_Behind");
    GrabIntoTexture(name, context);
    // Finds the texture of the first call under the same name, so it neither asks for a new one
    // nor copies again.
    GrabIntoTexture(name, context);
    ASSERT_EQ(host.textures.size(), 1u);
    EXPECT_EQ(device.grabs.size(), 1u);
    EXPECT_EQ(BoundTexture(context.m_Properties, name), host.textures[0].info.textureID);
    bool already = false;
    // The last argument reports whether the texture was already there, which tells a caller that
    // no copy is needed.
    EXPECT_EQ(GetGrabTexture(*host.GetCurrentCamera(), name, false, true, already),
              FakeGrabHost::Handle(&host.textures[0]));
    EXPECT_TRUE(already);

    ReleaseGrabTextures();
    EXPECT_EQ(host.released, std::vector<FakeTexture*>{&host.textures[0]});
    // After the release the name is free again, so the same call gets a new texture, makes a
    // second copy and replaces the binding.
    GrabIntoTexture(name, context);
    EXPECT_EQ(host.textures.size(), 2u);
    EXPECT_EQ(device.grabs.size(), 2u);
    EXPECT_EQ(BoundTexture(context.m_Properties, name), host.textures[1].info.textureID);
}

TEST_F(GrabPassTest, UnnamedGrabsCopyEveryTimeAndReturnThePreviousTexture)
{
    // A default-constructed name stands for an unnamed grab, whose texture is bound as
    // _GrabTexture.
    GrabIntoTexture(FastPropertyName(), context);
    EXPECT_TRUE(host.released.empty());
    GrabIntoTexture(FastPropertyName(), context);
    ASSERT_EQ(host.textures.size(), 2u);
    EXPECT_EQ(device.grabs.size(), 2u);
    // The second grab gave back the first texture. The newest one is held until
    // ReleaseGrabTextures, which brings the count to 2.
    EXPECT_EQ(host.released, std::vector<FakeTexture*>{&host.textures[0]});
    EXPECT_EQ(BoundTexture(context.m_Properties, Name("_GrabTexture")), host.textures[1].info.textureID);
    ReleaseGrabTextures();
    EXPECT_EQ(host.released.size(), 2u);
    // Released once only.
    ReleaseGrabTextures();
    EXPECT_EQ(host.released.size(), 2u);
}

TEST_F(GrabPassTest, GrabTexturesMatchTheTargetAndCopyTheClippedRectangle)
{
    struct Case
    {
        const char* what;
        RectInt pixelRect;
        bool hdr;
        bool intoTexture;
        int32_t width, height, format;
        // The part of the source that is copied, which can be smaller than the texture.
        RectInt copied;
    };
    // Clipping shrinks the copy but not the texture. With x at -10 and width 100, the copy starts
    // at 0 and is 90 wide; with y at -4 and height 10, it is 6 high. When a render texture is
    // active, the pixel rectangle is ignored in favour of its full 256x128. HDR only changes the
    // format, from 7 to 9.
    const Case cases[] = {
        {"screen", {8, 4, 64, 32}, false, false, 64, 32, 7, {8, 4, 64, 32}},
        {"hdr", {0, 0, 16, 16}, true, false, 16, 16, 9, {0, 0, 16, 16}},
        {"left of the screen", {-10, 5, 100, 50}, false, false, 100, 50, 7, {0, 5, 90, 50}},
        {"below the screen", {3, -4, 20, 10}, false, false, 20, 10, 7, {3, 0, 20, 6}},
        {"render texture: its full size", {8, 4, 64, 32}, false, true, 256, 128, 7, {0, 0, 256, 128}},
    };
    for (const Case& c : cases)
    {
        // A new device for each case, so grabs[0] is always this case's copy.
        GrabRecordingDevice caseDevice;
        SetGfxDevice(&caseDevice);
        FakeTexture target;
        target.info.width = 256;
        target.info.height = 128;
        camera.pixelRect = c.pixelRect;
        camera.hdr = c.hdr;
        host.active = c.intoTexture ? &target : nullptr;
        GrabIntoTexture(FastPropertyName(), context);
        // An unnamed grab takes a new texture each time, so the last record belongs to this case.
        const FakeTexture& made = host.textures.back();
        EXPECT_EQ(made.info.width, c.width) << c.what;
        EXPECT_EQ(made.info.height, c.height) << c.what;
        EXPECT_EQ(made.format, c.format) << c.what;
        EXPECT_EQ(made.name, "GrabPass Temp") << c.what;
        EXPECT_TRUE(made.created && made.notFlipped) << c.what;
        EXPECT_EQ(made.filterMode, 1) << c.what;
        ASSERT_EQ(caseDevice.grabs.size(), 1u) << c.what;
        const GrabRecordingDevice::Grab& grab = caseDevice.grabs[0];
        EXPECT_EQ(grab.color, made.info.color) << c.what;
        EXPECT_EQ((std::vector<int32_t>{grab.x, grab.y, grab.width, grab.height}),
                  (std::vector<int32_t>{c.copied.x, c.copied.y, c.copied.width, c.copied.height}))
            << c.what;
    }
    // The last caseDevice is gone, so the fixture's device has to be current again.
    SetGfxDevice(&device);
    // Clipped on both sides: cutting the negative part leaves 90x37 at the origin, which is then
    // limited to 64x32.
    const RectInt clipped = ClipGrabRect({-10, -3, 100, 40}, 64, 32);
    EXPECT_EQ((std::vector<int32_t>{clipped.x, clipped.y, clipped.width, clipped.height}),
              (std::vector<int32_t>{0, 0, 64, 32}));
}

TEST_F(GrabPassTest, NothingIsGrabbedWithoutCameraOrTexture)
{
    const FastPropertyName name = Name("_Behind");
    // Bound beforehand to show that a failed grab keeps the old binding and doesn't clear it.
    context.m_Properties.SetTextureByID(name, 5, kTexDim2D);
    host.currentCamera = nullptr;
    GrabIntoTexture(name, context);
    host.currentCamera = &camera;
    host.poolEmpty = true;
    GrabIntoTexture(name, context);
    GrabIntoTexture(FastPropertyName(), context);
    EXPECT_TRUE(device.grabs.empty());
    EXPECT_EQ(BoundTexture(context.m_Properties, name), 5u);
    SetGrabPassHost(nullptr);
    GrabIntoTexture(name, context);
    EXPECT_TRUE(device.grabs.empty());
}

TEST_F(GrabPassTest, GrabMapsPrepareRecordsAndCopyWhenFirstNeeded)
{
    // Preparing binds textures in this global sheet; using the map later binds them in the
    // context's own sheet.
    ShaderPropertySheet global(kMemShader);
    GrabMap map(kMemRenderer);
    Shadeform::Pass* named = Shadeform::Pass::Create(Shadeform::kPassKindGrab);
    named->m_GrabTextureName = Name("_Behind");
    Shadeform::Pass* unnamed = Shadeform::Pass::Create(Shadeform::kPassKindGrab);
    const Camera& cam = *host.GetCurrentCamera();
    FakeTexture target;
    target.info.width = 40;
    target.info.height = 20;
    camera.target = &target;

    // Preparing the same name twice reuses its record, so three calls take two textures. Nothing
    // is copied yet.
    EXPECT_TRUE(PrepareGrabRecord(map, *named, cam, global));
    EXPECT_TRUE(PrepareGrabRecord(map, *named, cam, global));
    EXPECT_TRUE(PrepareGrabRecord(map, *unnamed, cam, global));
    EXPECT_EQ(host.textures.size(), 2u);
    EXPECT_TRUE(device.grabs.empty());
    GrabRecord* namedRecord = map.Find(named->m_GrabTextureName);
    // An unnamed pass is filed under the default grab name, and its flag is what marks it for
    // copying on each use.
    GrabRecord* unnamedRecord = map.Find(GetDefaultGrabTextureName());
    ASSERT_TRUE(namedRecord && unnamedRecord);
    EXPECT_EQ(namedRecord->m_Flags, 0);
    EXPECT_EQ(unnamedRecord->m_Flags, GrabRecord::kUnnamed);
    // The camera renders into a 40x20 texture; the grab texture is 64x32 (the pixel rectangle).
    EXPECT_EQ((std::vector<int32_t>{namedRecord->m_Rect.x, namedRecord->m_Rect.y, namedRecord->m_Rect.width,
                                    namedRecord->m_Rect.height}),
              (std::vector<int32_t>{0, 0, 40, 20}));
    EXPECT_EQ(BoundTexture(global, named->m_GrabTextureName), host.textures[0].info.textureID);
    EXPECT_EQ(BoundTexture(global, GetDefaultGrabTextureName()), host.textures[1].info.textureID);

    for (int i = 0; i < 2; ++i)
    {
        // Only the first round copies the named grab; the second finds it done and just binds it.
        // That makes one named and two unnamed copies, three in all.
        SetGrabTextureFromMap(named->m_GrabTextureName, context, map);
        SetGrabTextureFromMap(FastPropertyName(), context, map);
    }
    // The named grab copied once, the unnamed one each time.
    ASSERT_EQ(device.grabs.size(), 3u);
    EXPECT_EQ(device.grabs[0].color, host.textures[0].info.color);
    EXPECT_EQ(device.grabs[0].width, 40);
    EXPECT_EQ(BoundTexture(context.m_Properties, named->m_GrabTextureName), host.textures[0].info.textureID);
    // No record exists under this name, so the call does nothing.
    SetGrabTextureFromMap(Name("_Unprepared"), context, map);
    EXPECT_EQ(device.grabs.size(), 3u);

    // A named texture grabbed before this map's first use is not grabbed again.
    GrabMap later(kMemRenderer);
    Shadeform::Pass* other = Shadeform::Pass::Create(Shadeform::kPassKindGrab);
    other->m_GrabTextureName = Name("_Early");
    // Makes the fourth copy, outside any map.
    GrabIntoTexture(other->m_GrabTextureName, context);
    EXPECT_TRUE(PrepareGrabRecord(later, *other, cam, global));
    // The flag is set from the start because the texture already has its contents, so the call
    // below binds it and the count stays at 4.
    EXPECT_EQ(later.Find(other->m_GrabTextureName)->m_Flags, GrabRecord::kGrabbed);
    SetGrabTextureFromMap(other->m_GrabTextureName, context, later);
    EXPECT_EQ(device.grabs.size(), 4u);

    // No texture, or one without a colour surface: no record.
    Shadeform::Pass* failing = Shadeform::Pass::Create(Shadeform::kPassKindGrab);
    failing->m_GrabTextureName = Name("_Failing");
    // The host still returns a texture here, but one with nothing to copy into.
    host.noColorSurface = true;
    EXPECT_FALSE(PrepareGrabRecord(later, *failing, cam, global));
    host.poolEmpty = true;
    // A new name, so that a texture remembered for the previous one can't stand in for the empty
    // pool.
    failing->m_GrabTextureName = Name("_Failing2");
    EXPECT_FALSE(PrepareGrabRecord(later, *failing, cam, global));
    EXPECT_EQ(later.Find(failing->m_GrabTextureName), nullptr);
    // Each pass from Pass::Create is given up here with one Release.
    for (Shadeform::Pass* pass : {named, unnamed, other, failing})
        pass->Release();
}
