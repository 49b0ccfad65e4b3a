/*
 * Lets a test drive real render textures and then read back what reached the graphics device. The
 * fixture registers the classes, makes its device the global one and installs the fake camera;
 * textures from Make then send their calls to the device overrides, which append them to public
 * vectors. Caps, device pointer, camera hooks and managers are global state, so a scope object
 * restores the caps and TearDown undoes the rest. Objects have to be destroyed there before the
 * globals they call into are taken away.
 */
#pragma once

// A device that records what render textures ask of it (surfaces with their
// arguments, target setups, viewports, projection flips, resolves, grabs),
// the caps render textures read saved and restored around each test, and a
// fixture with the texture classes registered.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Apart from resolves and grabs, which are only logged, the overrides log a call and pass it on to
// the base class, so the textures under test still get surfaces to work with.
class RenderTargetRecordingDevice : public FakeThreadableDevice
{
public:
    // Pairs the handle returned by the base class with the arguments of the create call. A texture
    // of 0 means no texture id; the depth argument of colour surfaces is not kept.
    struct Surface
    {
        RenderSurfaceHandle handle;
        bool color;
        TextureID texture;
        int32_t width, height, samples, format;
        TextureDimension dimension;
        uint32_t flags;
    };
    struct Grab
    {
        RenderSurfaceHandle color, depth;
        int32_t x, y, width, height;
    };

    explicit RenderTargetRecordingDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x)
        : FakeThreadableDevice(renderer)
    {
        // The back buffers come from AllocRenderSurface and not from the create calls below, so
        // the surfaces log starts empty and index 0 is the first surface a texture asked for. The
        // viewport test expects the 640 x 480 set here.
        for (bool color : {true, false})
        {
            RenderSurfaceHandle& surface = color ? m_BackBufferColor : m_BackBufferDepth;
            surface = GfxDevice::AllocRenderSurface(color);
            surface->backBuffer = 1;
            surface->width = 640;
            surface->height = 480;
        }
        activeTargets.color[0] = m_BackBufferColor;
        activeTargets.depth = m_BackBufferDepth;
        activeTargets.colorCount = 1;
    }

    std::vector<Surface> surfaces;
    std::vector<RenderSurfaceHandle> destroyed;
    // Copies taken at the time of the call. They keep the load actions and discard flags even
    // after the surfaces have had theirs reset to 0.
    std::vector<RenderTargetSetup> setups;
    std::vector<RectInt> viewports;
    std::vector<bool> inverts;
    std::vector<RenderSurfaceHandle> resolved;
    std::vector<Grab> grabs;
    std::vector<RenderSurfaceHandle> discarded;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t depth,
                                                 int32_t samples, TextureDimension dimension, int32_t format,
                                                 uint32_t flags) override
    {
        RenderSurfaceHandle surface =
            GfxDevice::CreateRenderColorSurface(texture, width, height, depth, samples, dimension, format, flags);
        surfaces.push_back({surface, true, texture, width, height, samples, format, dimension, flags});
        return surface;
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                 TextureDimension dimension, int32_t format, uint32_t flags) override
    {
        RenderSurfaceHandle surface =
            GfxDevice::CreateRenderDepthSurface(texture, width, height, samples, dimension, format, flags);
        surfaces.push_back({surface, false, texture, width, height, samples, format, dimension, flags});
        return surface;
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        // The base call takes the handle by reference and may change it, so it is copied
        // beforehand. The logged handle then serves for comparing identity, not for reading the
        // surface.
        destroyed.push_back(surface);
        GfxDevice::DestroyRenderSurface(surface);
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        setups.push_back(setup);
        FakeThreadableDevice::SetRenderTargets(setup);
    }
    void SetViewport(const RectInt& rect) override
    {
        viewports.push_back(rect);
        FakeThreadableDevice::SetViewport(rect);
    }
    void SetInvertProjection(bool invert) override
    {
        inverts.push_back(invert);
        GfxDevice::SetInvertProjection(invert);
    }
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle) override { resolved.push_back(source); }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override
    {
        grabs.push_back({color, depth, x, y, width, height});
    }
    void DiscardContents(RenderSurfaceHandle& surface) override
    {
        discarded.push_back(surface);
        FakeThreadableDevice::DiscardContents(surface);
    }
    // The most recent surface of a kind.
    const Surface* Last(bool color) const
    {
        // Walks backwards so that the newest match wins. The pointer leads into the surfaces
        // vector, so it is good only until the next create call or clear. With no surface of the
        // kind the result is null.
        for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it)
            if (it->color == color)
                return &*it;
        return nullptr;
    }
};

// One list drives the declaring, saving and restoring below, so a cap added here cannot be saved
// and then forgotten on the way back. Array caps are copied separately because plain assignment
// does not copy arrays.
#define KAVEL_RT_CAPS_FIELDS(X)                                                                                        \
    X(hasRenderTextures)                                                                                               \
    X(maxRenderTextureSize)                                                                                            \
    X(hasMultisampledRenderTextures)                                                                                   \
    X(hasAutoResolvingMultisample)                                                                                     \
    X(hasMipmappedRenderTextures)                                                                                      \
    X(has3DTextures)                                                                                                   \
    X(has2DArrayTextures)                                                                                              \
    X(renderTextureNpotLevel)                                                                                          \
    X(hasCubemapRenderTextures)                                                                                        \
    X(has3DRenderTextures)                                                                                             \
    X(hasDepthTextures)                                                                                                \
    X(hasDepthStencilTextures)                                                                                         \
    X(hasShadowMaps)                                                                                                   \
    X(noMsaaDepthResolve)                                                                                              \
    X(noCubemapRenderTextureMips)                                                                                      \
    X(no3DRenderTextureMips)                                                                                           \
    X(clipDepthMinusOneToOne)                                                                                          \
    X(hasHalfFloatFiltering)                                                                                           \
    X(hasFloatFiltering)

// The caps render textures read, saved at construction and put back at
// destruction; the constructor sets a capable device.
struct RenderTextureCapsScope
{
// Each listed cap becomes a member with the same name and type as in GraphicsCaps, which is why
// the save and load macros can write one name on both sides.
#define KAVEL_RT_CAPS_DECLARE(name) decltype(GraphicsCaps::name) name;
    KAVEL_RT_CAPS_FIELDS(KAVEL_RT_CAPS_DECLARE)
#undef KAVEL_RT_CAPS_DECLARE
    bool formats[kRTFormatCount], randomWrite[kRTFormatCount];
    // The memcpy calls use the sizes of these copies, while the fills in the constructor run over
    // the full GraphicsCaps arrays. The lengths have to agree, or part of an array would not be
    // put back.
    uint32_t colour[kRTFormatCount], srgb[kRTFormatCount], depth[kDepthFormatCount];

    // Saves everything before changing anything. Scopes may nest: an inner one saves what the
    // outer one or the test has set, and hands those values back when it ends.
    RenderTextureCapsScope()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
#define KAVEL_RT_CAPS_SAVE(name) name = caps.name;
        KAVEL_RT_CAPS_FIELDS(KAVEL_RT_CAPS_SAVE)
#undef KAVEL_RT_CAPS_SAVE
        std::memcpy(formats, caps.renderTextureFormatSupported, sizeof formats);
        std::memcpy(randomWrite, caps.randomWriteFormatSupported, sizeof randomWrite);
        std::memcpy(colour, caps.colourSampleCounts, sizeof colour);
        std::memcpy(srgb, caps.srgbColourSampleCounts, sizeof srgb);
        std::memcpy(depth, caps.depthSampleCounts, sizeof depth);

        caps.hasRenderTextures = true;
        caps.maxRenderTextureSize = 4096;
        caps.hasMultisampledRenderTextures = true;
        caps.hasAutoResolvingMultisample = false;
        caps.hasMipmappedRenderTextures = true;
        caps.has3DTextures = caps.has3DRenderTextures = caps.has2DArrayTextures = true;
        caps.renderTextureNpotLevel = 2;
        caps.hasCubemapRenderTextures = true;
        caps.hasDepthTextures = caps.hasShadowMaps = true;
        caps.hasDepthStencilTextures = false;
        caps.noMsaaDepthResolve = caps.noCubemapRenderTextureMips = caps.no3DRenderTextureMips = false;
        caps.clipDepthMinusOneToOne = false;
        caps.hasHalfFloatFiltering = caps.hasFloatFiltering = true;
        std::fill(std::begin(caps.renderTextureFormatSupported), std::end(caps.renderTextureFormatSupported), true);
        std::fill(std::begin(caps.randomWriteFormatSupported), std::end(caps.randomWriteFormatSupported), true);
        // Bit n of a mask stands for n samples, so 0xFF has bits 0 to 7 set and lets 1, 2 and 4
        // samples through.
        std::fill(std::begin(caps.colourSampleCounts), std::end(caps.colourSampleCounts), 0xFFu);
        std::fill(std::begin(caps.srgbColourSampleCounts), std::end(caps.srgbColourSampleCounts), 0xFFu);
        std::fill(std::begin(caps.depthSampleCounts), std::end(caps.depthSampleCounts), 0xFFu);
    }
    ~RenderTextureCapsScope()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
#define KAVEL_RT_CAPS_LOAD(name) caps.name = name;
        KAVEL_RT_CAPS_FIELDS(KAVEL_RT_CAPS_LOAD)
#undef KAVEL_RT_CAPS_LOAD
        std::memcpy(caps.renderTextureFormatSupported, formats, sizeof formats);
        std::memcpy(caps.randomWriteFormatSupported, randomWrite, sizeof randomWrite);
        std::memcpy(caps.colourSampleCounts, colour, sizeof colour);
        std::memcpy(caps.srgbColourSampleCounts, srgb, sizeof srgb);
        std::memcpy(caps.depthSampleCounts, depth, sizeof depth);
    }
};

// The current camera the render-texture hooks report to tests.
struct FakeCurrentCamera
{
    // The hooks installed below capture nothing, so what they report lives in function-local
    // statics. Those outlast a test, which is why Install resets them.
    static bool& Present()
    {
        static bool present = false;
        return present;
    }
    static bool& Applies()
    {
        static bool applies = true;
        return applies;
    }
    static Rectf& Rect()
    {
        static Rectf rect{0, 0, 800, 600};
        return rect;
    }
    static std::vector<RenderSurfaceHandle>& Dropped()
    {
        static std::vector<RenderSurfaceHandle> dropped;
        return dropped;
    }
    static void Install()
    {
        Present() = false;
        Applies() = true;
        Rect() = Rectf(0, 0, 800, 600);
        Dropped().clear();
        RenderTextureCameraHooks hooks;
        hooks.getCurrentCameraRect = [](Rectf& rect, bool& applies)
        {
            // Both outputs are filled whether or not a camera is present; the return value alone
            // says if there is one.
            rect = Rect();
            applies = Applies();
            return Present();
        };
        hooks.dropCameraTargets = [](RenderTexture*, RenderSurfaceHandle surface)
        {
            // Null surfaces are left out, so a test can compare the list directly with the
            // surfaces that existed.
            if (surface != nullptr)
                Dropped().push_back(surface);
        };
        SetRenderTextureCameraHooks(&hooks);
    }
};

template <class Device = RenderTargetRecordingDevice> class RenderTextureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass,
                               &PlayerSettings::InitializeClass, &PlayerSettings::PostInitializeClass, nullptr);
        RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                               nullptr, &RenderTexture::CleanupClass);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        SetGfxDevice(&device);
        FakeCurrentCamera::Install();
    }
    void TearDown() override
    {
        // Textures go first, while the device and the camera hooks are still in place, since
        // releasing a texture calls into both. An object a test produces itself has to be pushed
        // to made to be destroyed here.
        for (Object* object : made)
            DestroySingleObject(object);
        SetRenderTextureCameraHooks(nullptr);
        // The context lets go of the settings before the object is destroyed, so it is not left
        // pointing at a dead one.
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        SetSRGBSupportFunction(nullptr);
        if (settings != nullptr)
            DestroySingleObject(settings);
        // The device is a member and dies with the fixture, so the global pointer is cleared while
        // it is still valid. Class clean-up comes last, when the objects are gone.
        SetGfxDevice(nullptr);
        Object::CleanupAllClasses();
    }
    // Gives a texture with defaults and a size but makes no surfaces, so a test can still change
    // the description before Create. The fixture owns the object. The default 256 x 256 is square
    // and a power of two, which also suits cube maps.
    RenderTexture& Make(int32_t width = 256, int32_t height = 256)
    {
        auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        texture->ResetToDefaults();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeAfterLoad(4);
        made.push_back(texture);
        return *texture;
    }

    // Player settings in the given colour space (1 linear) on an sRGB-capable device.
    void UseColorSpace(int32_t space)
    {
        if (settings == nullptr)
        {
            settings = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
            settings->ResetToDefaults();
            SetManagerInContext(ManagerContext::kPlayerSettings, settings);
            SetSRGBSupportFunction([] { return true; });
        }
        settings->m_ActiveColorSpace = space;
        // A failed ASSERT here leaves this helper but not the calling test.
        ASSERT_EQ(GetActiveColorSpace(), space);
    }

    // Members are built from top to bottom and destroyed in reverse. The caps are thus already set
    // when the device is constructed and are put back only after it is gone, with the runtime
    // outliving both.
    RuntimeForTest runtime;
    PlayerSettings* settings = nullptr;
    RenderTextureCapsScope caps;
    Device device;
    std::vector<Object*> made;
};
