/*
 * Exercises RenderTexture through its public calls and checks the outcome against the log of the
 * recording device. Many tests are tables whose rows set up a texture, run Create, SetActive or
 * GrabPixels and compare the surfaces, targets or messages that result. Rows share one device and,
 * unless a scope is opened, one set of caps, so tests clear the logs and set again what an earlier
 * row may have changed. Description setters have to come before Create, because a created texture
 * refuses them until it is released.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Textures/Texture/Tests/RenderTextureTestSupport.h"

#include <functional>
#include <string>

namespace
{
using RenderTextureTest = RenderTextureFixture<>;

// Every row takes a texture that would otherwise be accepted and breaks a requirement. Create then
// has to log the reason, return false and leave nothing behind, and a later buffer query must not
// bring a surface into being either.
TEST_F(RenderTextureTest, CreateRefusesWhatTheDeviceCannotMake)
{
    struct Case
    {
        const char* message;
        std::function<void(RenderTexture&, GraphicsCaps&)> setup;
    };
    const Case cases[] = {
        {"RenderTexture.Create failed: width & height must be larger than 0",
         [](RenderTexture& t, GraphicsCaps&) { t.SetWidth(0); }},
        {"RenderTexture.Create failed: cube maps must be power of two and width must match height",
         [](RenderTexture& t, GraphicsCaps&)
         {
             // 256 x 128 has two powers of two, so it is the unequal sides that are refused.
             t.SetDimension(kTexDimCUBE);
             t.SetHeight(128);
         }},
        {"RenderTexture.Create failed: requested size is too large.",
         [](RenderTexture& t, GraphicsCaps& c)
         {
             // 300 is over the limit of 256 and is no power of two, so the size is refused instead
             // of halved as in TooLargePowerOfTwoSizesAreHalvedTogether.
             c.maxRenderTextureSize = 256;
             t.SetWidth(300);
             t.SetHeight(300);
         }},
        {"RenderTexture.Create failed: maxRenderTextureSize(2) is too small",
         [](RenderTexture& t, GraphicsCaps& c)
         {
             // 512 is a power of two and could be halved, but here the limit itself is rejected,
             // so halving does not save the request.
             c.maxRenderTextureSize = 2;
             t.SetWidth(512);
             t.SetHeight(512);
         }},
        {"RenderTexture.Create failed: format unsupported - 5.",
         [](RenderTexture& t, GraphicsCaps& c)
         {
             c.renderTextureFormatSupported[5] = false;
             t.SetColorFormat(5);
         }},
        {"RenderTexture.Create failed: format unsupported for random writes - 5.",
         [](RenderTexture& t, GraphicsCaps& c)
         {
             c.randomWriteFormatSupported[5] = false;
             t.SetColorFormat(5);
             t.SetEnableRandomWrite(true);
         }},
        {"RenderTexture.Create failed: non-power-of-two sizes not supported.",
         [](RenderTexture& t, GraphicsCaps& c)
         {
             c.renderTextureNpotLevel = 0;
             t.SetWidth(100);
         }},
        {"RenderTexture.Create failed: cubemap not supported.",
         [](RenderTexture& t, GraphicsCaps& c)
         {
             c.hasCubemapRenderTextures = false;
             t.SetDimension(kTexDimCUBE);
         }},
        {"RenderTexture.Create failed: cubemap not supported.",
         [](RenderTexture& t, GraphicsCaps&)
         {
             // The caps allow cube maps here; the depth format alone makes the cube unsupported,
             // and the message is the same as for the missing cap.
             t.SetDimension(kTexDimCUBE);
             t.SetColorFormat(kRTFormatDepth);
         }},
        {"RenderTexture.Create failed: volume texture not supported.",
         [](RenderTexture& t, GraphicsCaps& c)
         {
             c.has3DRenderTextures = false;
             t.SetDimension(kTexDim3D);
         }},
        {"RenderTexture.Create failed: 2DArray textures are not supported.",
         [](RenderTexture& t, GraphicsCaps& c)
         {
             c.has2DArrayTextures = false;
             t.SetDimension(kTexDim2DArray);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Opened for each row so that a cap switched off by one row is back before the next.
        RenderTextureCapsScope scope;
        RenderTexture& texture = Make();
        c.setup(texture, GetGraphicsCaps());
        device.surfaces.clear();
        LogCapture log;
        EXPECT_FALSE(texture.Create());
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_FALSE(texture.IsCreated());
        EXPECT_TRUE(device.surfaces.empty());
        EXPECT_EQ(GetRenderTextureColorBuffer(&texture).surface, nullptr);
    }
}

// With the same format marked as unsupported for random writes, Create succeeds on Metal and fails
// on OpenGL ES 2.0.
TEST_F(RenderTextureTest, RandomWriteFormatsAreCheckedOnlyOnOpenGLRenderers)
{
    GetGraphicsCaps().randomWriteFormatSupported[5] = false;
    for (GfxDeviceRenderer renderer : {kGfxRendererMetal, kGfxRendererOpenGLES20})
    {
        // This device lives for one pass of the loop. The texture stays in made for longer, so it
        // is released and the fixture's device is set again before this one goes.
        RenderTargetRecordingDevice other(renderer);
        SetGfxDevice(&other);
        RenderTexture& texture = Make();
        texture.SetColorFormat(5);
        texture.SetEnableRandomWrite(true);
        EXPECT_EQ(texture.Create(), renderer == kGfxRendererMetal);
        texture.Release();
        SetGfxDevice(&device);
    }
}

TEST_F(RenderTextureTest, TooLargePowerOfTwoSizesAreHalvedTogether)
{
    GetGraphicsCaps().maxRenderTextureSize = 256;
    RenderTexture& texture = Make(1024, 1024);
    // 1024 is halved twice, through 512, to meet the limit of 256. The new size is written back to
    // the texture, so GetWidth no longer returns what was asked for.
    ASSERT_TRUE(texture.Create());
    EXPECT_EQ(texture.GetWidth(), 256);
    EXPECT_EQ(texture.GetHeight(), 256);
    EXPECT_EQ(device.Last(true)->width, 256);
}

TEST_F(RenderTextureTest, DepthFormatWithoutDepthBufferGetsSixteenBits)
{
    RenderTexture& texture = Make();
    texture.SetColorFormat(kRTFormatDepth);
    // A depth texture has nothing to store without a depth buffer, so Create raises the format to
    // 16 bits with a warning and goes on.
    texture.SetDepthFormat(kRTDepthNone);
    LogCapture log;
    ASSERT_TRUE(texture.Create());
    EXPECT_TRUE(log.Contains("Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit "
                             "depth buffer.",
                             kConsoleWarning));
    EXPECT_EQ(texture.GetDepthFormat(), kRTDepth16);
}

TEST_F(RenderTextureTest, SamplesFollowTheDeviceMasksWhileTheRequestStays)
{
    GraphicsCaps& c = GetGraphicsCaps();
    // Bits 1, 2 and 4 allow those sample counts. The request for 8 would need bit 8, so Create
    // falls to 4, the highest count these masks allow.
    std::fill(std::begin(c.colourSampleCounts), std::end(c.colourSampleCounts), (1u << 1) | (1u << 2) | (1u << 4));
    RenderTexture& texture = Make();
    texture.SetAntiAliasing(8);
    ASSERT_TRUE(texture.Create());
    EXPECT_EQ(device.Last(true)->samples, 1); // the resolve surface comes last
    // The multisampled colour surface is made first, the resolve surface second and depth last.
    EXPECT_EQ(device.surfaces[0].samples, 4);
    EXPECT_EQ(device.Last(false)->samples, 4);
    // The request is kept as 8 and not overwritten with the 4 in use, unlike the size of a texture
    // that was too large.
    EXPECT_EQ(texture.GetAntiAliasing(), 8);
}

TEST_F(RenderTextureTest, TextureIdsAndSurfaceFlags)
{
    // Names which of the texture's two ids a surface should be created with. kNone means id 0,
    // while kAbsent means that the surface should not exist.
    enum Owner
    {
        kAbsent, // no such surface
        kNone,
        kMain,
        kSecondary
    };
    struct Case
    {
        const char* name;
        int32_t colorFormat, antiAliasing, depthFormat;
        bool autoResolve, depthStencilTextures, noMsaaDepthResolve, sampledDepth;
        // From here on the fields are expectations; those above are input for the texture and the
        // caps.
        Owner color, resolve, depth;
        uint32_t colorFlags, depthFlags;
        bool secondaryUsed;
    };
    // In the row resolved by the engine, 4 samples without an auto-resolving device give three
    // surfaces: colour with id 0 and flags 0x80, resolve with the main id and flags 0x280, and
    // depth with id 0. When the device resolves by itself, the resolve surface drops out and
    // colour carries the main id. Every row asks for mipmaps, yet 0x02 is expected only on
    // single-sampled colour surfaces.
    const Case cases[] = {
        {"plain", 0, 1, 2, false, false, false, false, kMain, kAbsent, kNone, 0x80 | 0x02, 0, false},
        {"depth texture", kRTFormatDepth, 1, 2, false, false, false, false, kNone, kAbsent, kMain, 0x80 | 0x40 | 0x02,
         0, false},
        {"shadow map", kRTFormatShadowmap, 1, 2, false, false, false, false, kNone, kAbsent, kMain, 0x80 | 0x40 | 0x02,
         0x08, false},
        {"msaa depth texture", kRTFormatDepth, 4, 2, false, false, false, false, kNone, kNone, kNone, 0x80 | 0x40, 0,
         false},
        {"msaa resolved by the engine", 0, 4, 2, false, false, false, false, kNone, kMain, kNone, 0x80, 0, false},
        {"msaa resolved by the device", 0, 4, 2, true, false, false, false, kMain, kAbsent, kNone, 0x80, 0, false},
        {"sampled depth-stencil", 0, 1, 2, false, true, false, true, kMain, kAbsent, kSecondary, 0x80 | 0x02, 0x20,
         true},
        {"no msaa depth resolve", 0, 1, 2, false, true, true, false, kMain, kAbsent, kNone, 0x80 | 0x02, 0, false},
        {"no depth buffer", 0, 1, 0, false, true, false, false, kMain, kAbsent, kNone, 0x80 | 0x02, 0x40, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasAutoResolvingMultisample = c.autoResolve;
        caps.hasDepthStencilTextures = c.depthStencilTextures;
        caps.noMsaaDepthResolve = c.noMsaaDepthResolve;
        RenderTexture& texture = Make();
        texture.SetColorFormat(c.colorFormat);
        texture.SetAntiAliasing(c.antiAliasing);
        texture.SetDepthFormat(c.depthFormat);
        texture.SetMipMap(true);
        texture.SetSampledDepth(c.sampledDepth);
        device.surfaces.clear();
        ASSERT_TRUE(texture.Create());
        auto id = [&](Owner owner) {
            return owner == kMain ? texture.GetTextureID() : owner == kSecondary ? texture.GetSecondaryTextureID() : 0;
        };
        // An ASSERT, because the checks below index into the log: colour at 0, the optional
        // resolve surface at 1, depth last.
        ASSERT_EQ(device.surfaces.size(), c.resolve != kAbsent ? 3u : 2u);
        EXPECT_EQ(device.surfaces[0].texture, id(c.color));
        EXPECT_EQ(device.surfaces[0].flags, c.colorFlags);
        if (c.resolve != kAbsent)
        {
            EXPECT_EQ(device.surfaces[1].texture, id(c.resolve));
            EXPECT_EQ(device.surfaces[1].flags, c.colorFlags | 0x200);
            EXPECT_EQ(device.surfaces[1].samples, 1);
        }
        EXPECT_EQ(device.Last(false)->texture, id(c.depth));
        EXPECT_EQ(device.Last(false)->flags, c.depthFlags);
        EXPECT_EQ(texture.IsSecondaryTextureIDUsed(), c.secondaryUsed);
        // The texture must be found by its secondary id only when a surface uses that id;
        // otherwise the lookup has to miss it.
        EXPECT_EQ(Texture::FindTextureByID(texture.GetSecondaryTextureID()) == &texture, c.secondaryUsed);
        EXPECT_EQ(RenderTexture::FindForSurface(texture.GetColorSurface()), &texture);
        EXPECT_EQ(RenderTexture::FindForSurface(texture.GetDepthSurface()), &texture);
        texture.Release();
        EXPECT_EQ(RenderTexture::FindForSurface(device.surfaces[0].handle), nullptr);
    }
}

TEST_F(RenderTextureTest, MemorySizeAndDeviceTotal)
{
    struct Case
    {
        int32_t width, height, colorFormat, depthFormat, dimension, volumeDepth, antiAliasing;
        bool mipMap;
        int64_t bytes;
    };
    // Colour takes 4 bytes per pixel for format 0, 8 for 2, 1 for 16 and 16 for 11; depth adds 4
    // for depth format 2 and 2 for 1. The mipmapped row gives 2048 + 682 + 512 = 3242 bytes: mips
    // add a third of the colour size, rounded down, and nothing for depth. Cube maps count six
    // faces, the volume its 4 slices. With 4 samples both colour and depth are multiplied, and the
    // resolve surface is not counted. A depth texture counts no colour bytes.
    const Case cases[] = {
        {16, 16, 0, 0, kTexDim2D, 1, 1, false, 16 * 16 * 4},
        {16, 16, 0, 2, kTexDim2D, 1, 1, false, 16 * 16 * 8},
        {16, 16, 2, 1, kTexDim2D, 1, 1, true, 16 * 16 * 8 + 16 * 16 * 8 / 3 + 16 * 16 * 2},
        {16, 16, 16, 0, kTexDimCUBE, 1, 1, false, 16 * 16 * 6},
        {8, 8, 11, 0, kTexDim3D, 4, 1, false, 8 * 8 * 16 * 4},
        {16, 16, 0, 2, kTexDim2D, 1, 4, false, 16 * 16 * 8 * 4},
        {16, 16, kRTFormatDepth, 2, kTexDim2D, 1, 1, false, 16 * 16 * 4},
    };
    for (const Case& c : cases)
    {
        RenderTexture& texture = Make(c.width, c.height);
        texture.SetColorFormat(c.colorFormat);
        texture.SetDepthFormat(c.depthFormat);
        texture.SetDimension(c.dimension);
        texture.SetVolumeDepth(c.volumeDepth);
        texture.SetAntiAliasing(c.antiAliasing);
        texture.SetMipMap(c.mipMap);
        EXPECT_EQ(texture.GetMemorySize(), c.bytes) << c.colorFormat << " " << c.dimension;
        const int64_t before = device.GetRenderTextureBytes();
        ASSERT_TRUE(texture.Create());
        // Create has to add exactly the size computed from the description, and Release has to
        // take it off again, or the total would drift as textures come and go.
        EXPECT_EQ(device.GetRenderTextureBytes() - before, c.bytes);
        texture.Release();
        EXPECT_EQ(device.GetRenderTextureBytes(), before);
    }
}

TEST_F(RenderTextureTest, CreatedTexturesRefuseDescriptionChangesUntilReleased)
{
    struct Case
    {
        const char* message;
        std::function<void(RenderTexture&)> change;
        std::function<bool(const RenderTexture&)> changed;
    };
    // Each new value differs from the one Make gives, so a change can be seen. Manual mip
    // generation goes through on the released texture despite its depth buffer, because mipmaps
    // are off there; SetterValidation covers the pair that is refused.
    const Case cases[] = {
        {"Setting width of already created render texture is not supported!", [](RenderTexture& t) { t.SetWidth(64); },
         [](const RenderTexture& t) { return t.GetWidth() == 64; }},
        {"Setting height of already created render texture is not supported!",
         [](RenderTexture& t) { t.SetHeight(64); }, [](const RenderTexture& t) { return t.GetHeight() == 64; }},
        {"Setting color format of already created render texture is not supported!",
         [](RenderTexture& t) { t.SetColorFormat(2); }, [](const RenderTexture& t) { return t.GetColorFormat() == 2; }},
        {"Setting depth format of already created render texture is not supported!",
         [](RenderTexture& t) { t.SetDepthFormat(1); }, [](const RenderTexture& t) { return t.GetDepthFormat() == 1; }},
        {"Setting dimension of already created render texture is not supported!",
         [](RenderTexture& t) { t.SetDimension(kTexDimCUBE); },
         [](const RenderTexture& t) { return t.GetDimension() == kTexDimCUBE; }},
        {"Setting anti-aliasing of already created render texture is not supported!",
         [](RenderTexture& t) { t.SetAntiAliasing(2); },
         [](const RenderTexture& t) { return t.GetAntiAliasing() == 2; }},
        {"Setting mipmap mode of already created render texture is not supported!",
         [](RenderTexture& t) { t.SetMipMap(true); }, [](const RenderTexture& t) { return t.GetMipMap(); }},
        {"Setting mipmap generation of already created render texture is not supported!",
         [](RenderTexture& t) { t.SetGenerateMips(false); },
         [](const RenderTexture& t) { return !t.GetGenerateMips(); }},
        {"Setting VR usage of already created render texture is not supported!",
         [](RenderTexture& t) { t.SetVRUsage(1); }, [](const RenderTexture& t) { return t.GetVRUsage() == 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        RenderTexture& texture = Make();
        ASSERT_TRUE(texture.Create());
        {
            LogCapture log;
            c.change(texture);
            EXPECT_TRUE(log.Contains(c.message));
            EXPECT_FALSE(c.changed(texture));
        }
        texture.Release();
        LogCapture log;
        c.change(texture);
        EXPECT_FALSE(log.Contains(c.message));
        EXPECT_TRUE(c.changed(texture));
    }
}

TEST_F(RenderTextureTest, SetterValidation)
{
    RenderTexture& texture = Make();
    {
        LogCapture log;
        texture.SetAntiAliasing(3);
        EXPECT_TRUE(log.Contains("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
        texture.SetColorFormat(23);
        EXPECT_TRUE(log.Contains("Invalid RenderTextureFormat!"));
        texture.SetDepthFormat(3);
        EXPECT_TRUE(log.Contains("Invalid DepthBufferFormat!"));
        texture.SetDimension(6);
        EXPECT_TRUE(log.Contains("Setting unsupported RenderTexture dimension 6 (only 2D, Cube, 3D, 2DArray are "
                                 "supported)"));
    }
    EXPECT_EQ(texture.GetAntiAliasing(), 1);
    EXPECT_EQ(texture.GetColorFormat(), 0);
    EXPECT_EQ(texture.GetDepthFormat(), 2);
    EXPECT_EQ(texture.GetDimension(), kTexDim2D);

    // The default format is accepted as a request but not stored: it is replaced at once by the
    // device's own choice.
    texture.SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(texture.GetColorFormat(), device.GetDefaultRTFormat());

    // Manual mip generation cannot go with a depth buffer.
    texture.SetMipMap(true);
    LogCapture log;
    texture.SetGenerateMips(false);
    EXPECT_TRUE(
        log.Contains("Mipmapped RenderTextures with manual mip generation can't have depth buffer", kConsoleWarning));
    EXPECT_TRUE(texture.GetGenerateMips());
    texture.SetDepthFormat(0);
    texture.SetGenerateMips(false);
    EXPECT_FALSE(texture.GetGenerateMips());
}

TEST_F(RenderTextureTest, SRGBIsStoredOnlyInLinearSpaceAndNotForDefaultHDR)
{
    struct Case
    {
        int32_t colorSpace, colorFormat;
        bool requested, stored;
    };
    const Case cases[] = {
        {1, 0, true, true},  {1, 0, false, false},
        {0, 0, true, false}, {1, kRTFormatDefaultHDR, true, true}, // the id itself is not the device's HDR format
        {1, 2, true, false},                                       // the device's DefaultHDR format
    };
    for (const Case& c : cases)
    {
        UseColorSpace(c.colorSpace);
        RenderTexture& texture = Make();
        texture.SetColorFormat(c.colorFormat);
        texture.SetSRGB(c.requested);
        EXPECT_EQ(texture.GetSRGB(), c.stored) << c.colorSpace << " " << c.colorFormat;
    }
}

TEST_F(RenderTextureTest, SetActiveBindsTheTextureWithItsRules)
{
    RenderTexture& texture = Make(16, 16);
    texture.SetMipMap(true);
    // No Create is needed, as binding makes the surfaces. A 16 x 16 texture has mip levels 0 to 4
    // (16, 8, 4, 2, 1), so level 5 is brought down to 4 and the viewport is 1 x 1.
    ASSERT_TRUE(RenderTexture::SetActive(&texture, 5));
    ASSERT_EQ(device.setups.size(), 1u);
    EXPECT_EQ(device.setups[0].mipLevel, 4);
    EXPECT_EQ(device.setups[0].color[0], texture.GetColorSurface());
    EXPECT_EQ(device.setups[0].depth, texture.GetDepthSurface());
    EXPECT_EQ(device.viewports.back().width, 1);
    EXPECT_EQ(device.viewports.back().height, 1);
    EXPECT_TRUE(device.inverts.back());
    EXPECT_EQ(RenderTexture::GetActive(), &texture);

    // Pending actions are taken for one binding; flag bits 2 and 3 force "not needed".
    struct Case
    {
        uint32_t flags;
        uint8_t colorLoad, depthLoad, colorStore;
        uint32_t recordFlags;
    };
    // Each row starts with a pending colour load action of 1 and a discard. The not-needed flags
    // replace the load action by 2, for colour in the second row and for depth in the third, while
    // the discard goes through unchanged.
    const Case cases[] = {
        {0, 1, 0, 1, 0},
        {kRTActivateColorNotNeeded, 2, 0, 1, 1},
        {kRTActivateDepthNotNeeded | kRTActivateKeepViewport, 1, 2, 1, 2},
        {kRTActivateResolveAll | kRTActivateDeviceBit4 | kRTActivateResolveNothing, 1, 0, 1, 8 | 0x30},
    };
    for (const Case& c : cases)
    {
        // Set again for each row, because the binding takes the pending actions and resets both
        // fields to 0.
        texture.GetColorSurface()->loadAction = 1;
        texture.GetColorSurface()->discardAfterUse = 1;
        const size_t viewports = device.viewports.size();
        RenderTexture::SetActive(&texture, 0, -1, 0, c.flags);
        const RenderTargetSetup& setup = device.setups.back();
        EXPECT_EQ(setup.colorLoadAction[0], c.colorLoad) << c.flags;
        EXPECT_EQ(setup.depthLoadAction, c.depthLoad) << c.flags;
        EXPECT_EQ(setup.colorDiscard[0], c.colorStore) << c.flags;
        EXPECT_EQ(setup.flags, c.recordFlags) << c.flags;
        EXPECT_EQ(texture.GetColorSurface()->loadAction, 0);
        EXPECT_EQ(texture.GetColorSurface()->discardAfterUse, 0);
        // Binding a texture that is already active is not skipped: it sets the viewport again
        // unless the flag says to keep it.
        EXPECT_EQ(device.viewports.size(), viewports + ((c.flags & kRTActivateKeepViewport) != 0 ? 0 : 1));
    }

    // No invert where clip depth runs from -1, nor for an unflipped texture or the back buffer.
    GetGraphicsCaps().clipDepthMinusOneToOne = true;
    RenderTexture::SetActive(&texture);
    EXPECT_FALSE(device.inverts.back());
    // Put back so that the next false can come only from the flip setting.
    GetGraphicsCaps().clipDepthMinusOneToOne = false;
    texture.SetFlipRendering(false);
    RenderTexture::SetActive(&texture);
    EXPECT_FALSE(device.inverts.back());
    RenderTexture::SetActive(nullptr);
    EXPECT_FALSE(device.inverts.back());
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

TEST_F(RenderTextureTest, BackBufferViewportComesFromTheCameraOrTheTarget)
{
    FakeCurrentCamera::Present() = true;
    // The rect is rounded to whole pixels: 10.4 becomes 10 and 20.6 becomes 21.
    FakeCurrentCamera::Rect() = Rectf(10.4f, 20.6f, 300.0f, 200.0f);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(device.viewports.back().x, 10);
    EXPECT_EQ(device.viewports.back().y, 21);
    EXPECT_EQ(device.viewports.back().width, 300);

    // The camera is still present, but its rect does not apply, so the viewport falls back to the
    // size of the back buffer.
    FakeCurrentCamera::Applies() = false;
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(device.viewports.back().width, 640);
    EXPECT_EQ(device.viewports.back().height, 480);
}

TEST_F(RenderTextureTest, DroppedMultisampledTargetsAreResolved)
{
    RenderTexture& msaa = Make();
    msaa.SetAntiAliasing(4);
    RenderTexture& other = Make();
    struct Case
    {
        RenderTexture* next;
        uint32_t flags;
        size_t resolves;
    };
    // Leaving the multisampled texture resolves it once, and binding it again does not unless
    // kRTActivateResolveAll asks for it. kRTActivateResolveNothing wins when both flags are given.
    const Case cases[] = {
        {&other, 0, 1},
        {&msaa, 0, 0},
        {&msaa, kRTActivateResolveAll, 1},
        {&other, kRTActivateResolveNothing, 0},
        {&other, kRTActivateResolveAll | kRTActivateResolveNothing, 0},
    };
    for (const Case& c : cases)
    {
        RenderTexture::SetActive(&msaa);
        // Binding msaa may itself resolve what was bound before, so the log is cleared in between
        // to count only the second binding.
        device.resolved.clear();
        RenderTexture::SetActive(c.next, 0, -1, 0, c.flags);
        EXPECT_EQ(device.resolved.size(), c.resolves) << c.flags;
        if (!device.resolved.empty())
            EXPECT_EQ(device.resolved[0], msaa.GetColorSurface());
    }
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureBindsTheBackBuffer)
{
    RenderTexture& texture = Make();
    RenderTexture::SetActive(&texture);
    RenderSurfaceHandle color = texture.GetColorSurface();
    LogCapture log;
    texture.Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_FALSE(texture.IsCreated());
    // Colour and depth, one each for a single-sampled texture. The camera hook hears of them in
    // the order in which they are destroyed.
    EXPECT_EQ(device.destroyed.size(), 2u);
    EXPECT_EQ(FakeCurrentCamera::Dropped(), (std::vector<RenderSurfaceHandle>{color, device.destroyed[1]}));

    RenderTexture& second = Make();
    // A released texture can be created again. ReleaseAll then has to cover both the bound texture
    // and the one that is not bound.
    ASSERT_TRUE(texture.Create());
    ASSERT_TRUE(second.Create());
    RenderTexture::SetActive(&second);
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(texture.IsCreated());
    EXPECT_FALSE(second.IsCreated());
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
}

TEST_F(RenderTextureTest, GrabPixelsClampsToTheTexture)
{
    struct Case
    {
        int32_t x, y, width, height;
        int32_t grabX, grabY, grabWidth, grabHeight;
    };
    // A negative offset moves to 0 and the size shrinks by the same amount, so the far edge stays:
    // -10 with width 64 gives 54. An oversized request is cut to the texture's 128 x 64, and the
    // offset of 4 is not taken off.
    const Case cases[] = {
        {0, 0, 64, 64, 0, 0, 64, 64},
        {-10, 0, 64, 64, 0, 0, 54, 64},
        {0, -5, 64, 64, 0, 0, 64, 59},
        {4, 4, 500, 300, 4, 4, 128, 64},
    };
    RenderTexture& texture = Make(128, 64);
    for (const Case& c : cases)
    {
        texture.GrabPixels(c.x, c.y, c.width, c.height);
        const auto& grab = device.grabs.back();
        EXPECT_EQ(grab.color, texture.GetColorSurface());
        EXPECT_EQ(grab.depth, texture.GetDepthSurface());
        EXPECT_EQ((std::vector<int32_t>{grab.x, grab.y, grab.width, grab.height}),
                  (std::vector<int32_t>{c.grabX, c.grabY, c.grabWidth, c.grabHeight}));
    }
    EXPECT_EQ(device.GetGrabCount(), 4);

    // Multisampled: into the resolve surface, or nowhere without one.
    RenderTexture& msaa = Make();
    msaa.SetAntiAliasing(2);
    msaa.GrabPixels(0, 0, 8, 8);
    EXPECT_EQ(device.grabs.back().color, msaa.GetResolvedColorSurface());
    // Set only now, so msaa above was still made with a resolve surface. autoResolved has none and
    // its grab is dropped: 4 rows and one msaa grab make 5.
    GetGraphicsCaps().hasAutoResolvingMultisample = true;
    RenderTexture& autoResolved = Make();
    autoResolved.SetAntiAliasing(2);
    autoResolved.GrabPixels(0, 0, 8, 8);
    EXPECT_EQ(device.grabs.size(), 5u);
}

TEST_F(RenderTextureTest, AwakeRepairsLoadedValues)
{
    auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
    made.push_back(texture);
    const StoredBytes stored = [&]
    {
        RenderTexture& source = Make();
        source.SetWidth(0);
        source.SetHeight(-3);
        return StoreObject(source);
    }();
    // The setters let 0 and -3 into the stored data, and reading leaves them in place; it is
    // AwakeAfterLoad that raises both sides to 1.
    ReadObject(*texture, stored);
    EXPECT_EQ(texture->GetWidth(), 0);
    texture->AwakeAfterLoad(0);
    EXPECT_EQ(texture->GetWidth(), 1);
    EXPECT_EQ(texture->GetHeight(), 1);
    // The source was awakened first, so awakening is what puts a texture at the front of the list.
    EXPECT_EQ(RenderTexture::GetFirstInList(), texture);
}

TEST_F(RenderTextureTest, SerializedLayoutPutsDepthBeforeColour)
{
    RenderTexture& source = Make(64, 32);
    source.SetAntiAliasing(4);
    source.SetDepthFormat(1);
    source.SetColorFormat(2);
    source.SetMipMap(true);
    source.SetGenerateMips(true);
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(source);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree->Root().Children(); child; child = child.Next())
        names.push_back(child.Name());
    // Children ahead of these nine are left open. The order matters because a plain read takes the
    // stored bytes in sequence, without looking at names.
    const std::vector<std::string> tail = {"m_Width",        "m_Height",      "m_AntiAliasing",
                                           "m_DepthFormat",  "m_ColorFormat", "m_MipMap",
                                           "m_GenerateMips", "m_SRGB",        "m_TextureSettings"};
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - tail.size(), names.end()), tail);

    const StoredBytes stored = StoreObject(source);
    const StoredBytes swapped = StoreObject(source, kTransferSwapEndianness);
    // Kind 0 reads native bytes, 1 reads byte-swapped ones and 2 converts through the type tree.
    for (int kind = 0; kind < 3; ++kind)
    {
        auto* copy = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        made.push_back(copy);
        if (kind == 2)
            ReadObjectConverting(*copy, *tree, stored);
        else
            ReadObject(*copy, kind == 0 ? stored : swapped, kind == 0 ? 0 : kTransferSwapEndianness);
        // Width and height differ, as do the depth and colour formats, so two fields read in the
        // wrong order would show.
        EXPECT_EQ(copy->GetWidth(), 64) << kind;
        EXPECT_EQ(copy->GetHeight(), 32) << kind;
        EXPECT_EQ(copy->GetAntiAliasing(), 4) << kind;
        EXPECT_EQ(copy->GetDepthFormat(), 1) << kind;
        EXPECT_EQ(copy->GetColorFormat(), 2) << kind;
        EXPECT_TRUE(copy->GetMipMap()) << kind;
    }
}

TEST_F(RenderTextureTest, BufferQueriesCreateFirst)
{
    EXPECT_EQ(GetRenderTextureColorBuffer(nullptr).instanceID, 0);
    EXPECT_EQ(GetRenderTextureDepthBuffer(nullptr).surface, nullptr);
    RenderTexture& texture = Make();
    // The query creates the texture on demand; the depth query below then finds it already
    // created.
    const RenderBufferRef color = GetRenderTextureColorBuffer(&texture);
    EXPECT_TRUE(texture.IsCreated());
    EXPECT_EQ(color.instanceID, texture.GetInstanceID());
    EXPECT_EQ(color.surface, texture.GetColorSurface());
    EXPECT_EQ(GetRenderTextureDepthBuffer(&texture).surface, texture.GetDepthSurface());
}
} // namespace
