/*
 * Drives texture ids, render surfaces and default vertex buffers through a fake device and checks
 * the records it hands out against the platform calls it logs. A surface handle points to a
 * description that is created with an id, may be copied into a back buffer record or an alias, and
 * is nulled when destroyed. Texture ids and the native texture map are shared between devices, and
 * destroying a surface waits on the global engine device, so some tests need a fresh process or a
 * scoped global device. Logs are cleared between steps so that each check sees just the calls of
 * its own step.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A device that logs the fence wait its surfaces' destruction asks for.
class FenceLoggingDevice : public FakeThreadableDevice
{
public:
    void WaitForPendingJobFences() override
    {
        // Logging comes first, then the base device's own wait runs, so the override observes the
        // call without replacing its effect.
        log.push_back("WaitForPendingJobFences");
        GfxDevice::WaitForPendingJobFences();
    }
};

struct GlobalDeviceScope
{
    // Does not own the device. Declare the scope after the device it points to: locals are
    // destroyed in reverse order, so the global pointer is null again before the device goes away.
    explicit GlobalDeviceScope(GfxDevice* device) { SetGfxDevice(device); }
    ~GlobalDeviceScope() { SetGfxDevice(nullptr); }
};
} // namespace

TEST(GfxDeviceTextures, TextureIdsStartAtElevenAndAreSharedByAllDevices)
{
    // The id counter belongs to the process, so ids taken by earlier tests would shift the
    // expected 11.
    ExpectInFreshProcess(
        []
        {
            FakeThreadableDevice first;
            FakeThreadableDevice second;
            EXPECT_EQ(first.CreateTextureID(), 11u);
            EXPECT_EQ(second.CreateTextureID(), 12u);
            first.FreeTextureID(12);
            EXPECT_EQ(first.CreateTextureID(), 13u); // freed ids are not reused
        });
}

TEST(GfxDeviceTextures, NativeTexturesAreRegisteredByIdInTheMap)
{
    FakeThreadableDevice device;
    const TextureID id = device.CreateTextureID();
    device.RegisterNativeTexture(id, 0x1234, kTexDim2D);
    // Registering an id again overwrites its entry, so the lookup below finds 0x5678 and not
    // 0x1234.
    device.RegisterNativeTexture(id, 0x5678, kTexDim2D); // replaces
    TextureIdMap* map = GetTextureIdMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->find(id)->second, 0x5678);

    // The map's reserved keys hold nothing; unknown ids are ignored.
    device.RegisterNativeTexture(kTextureIdMapEmptyKey, 1, kTexDim2D);
    device.RegisterNativeTexture(kTextureIdMapDeletedKey, 1, kTexDim2D);
    device.UnregisterNativeTexture(kTextureIdMapEmptyKey);
    device.UnregisterNativeTexture(id + 1000);
    EXPECT_EQ(map->count(kTextureIdMapEmptyKey), 0u);

    // The map outlives this device, so the entry has to be taken out explicitly.
    device.UnregisterNativeTexture(id);
    EXPECT_EQ(map->count(id), 0u);
}

TEST(GfxDeviceSurfaces, CreatedSurfacesAreDescribedAndMarkedWhenThePlatformFails)
{
    // Creation returns a usable handle in both rounds; a platform failure is reported through the
    // surface's flags and not by a null handle.
    for (const bool succeeds : {true, false})
    {
        FakeThreadableDevice device;
        device.platformSurfacesSucceed = succeeds;
        RenderSurfaceHandle color = device.CreateRenderColorSurface(21, 64, 32, 3, 4, kTexDim3D, 7, 0x100);
        RenderSurfaceHandle depth = device.CreateRenderDepthSurface(22, 64, 32, 4, kTexDim2D, 2, 0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);

        // The failure bit is combined with the caller's flags: the color surface ends up with
        // 0x100 plus the bit, the depth surface with the bit alone.
        const uint32_t failed = succeeds ? 0u : kSurfaceNoPlatformObject;
        EXPECT_EQ(color->textureID, 21u);
        EXPECT_EQ(color->width, 64);
        EXPECT_EQ(color->height, 32);
        EXPECT_EQ(color->depth, 3);
        EXPECT_EQ(color->samples, 4);
        EXPECT_EQ(color->dim, kTexDim3D);
        EXPECT_EQ(color->flags, 0x100u | failed);
        EXPECT_EQ(color->colorSurface, 1);
        EXPECT_EQ(color->backBuffer, 0);
        // The depth call takes no slice count, so the record is given 1.
        EXPECT_EQ(depth->depth, 1);
        EXPECT_EQ(depth->colorSurface, 0);
        EXPECT_EQ(depth->flags, failed);
        EXPECT_EQ(device.log,
                  (std::vector<std::string>{"CreateColorRenderSurfacePlatform", "CreateDepthRenderSurfacePlatform"}));
        // Destroying takes the handle by reference and nulls it, also for a surface whose platform
        // object could not be created.
        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
        EXPECT_EQ(color, nullptr);
        EXPECT_EQ(depth, nullptr);
    }
}

TEST(GfxDeviceSurfaces, DestroyWaitsForTheEngineDevicesFencesAndSparesBackBuffers)
{
    FenceLoggingDevice engineDevice;
    FakeThreadableDevice device;
    // Two devices are used to tell the roles apart: the fence wait goes to the global device, the
    // platform destruction to the device that was asked.
    GlobalDeviceScope scope(&engineDevice);

    RenderSurfaceHandle surface = device.CreateRenderColorSurface(5, 8, 8, 1, 1, kTexDim2D, 0, 0);
    // Drops the entry of the creation, so that the log below holds the destruction alone.
    device.ClearLog();
    device.DestroyRenderSurface(surface);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(engineDevice.log, (std::vector<std::string>{"WaitForPendingJobFences"}));
    EXPECT_EQ(device.log, (std::vector<std::string>{"DestroyRenderSurfacePlatform"}));

    RenderSurfaceHandle source = device.CreateRenderColorSurface(6, 8, 8, 1, 1, kTexDim2D, 0, 0);
    // A null depth surface is accepted here.
    device.SetBackBufferColorDepthSurface(source, nullptr);
    RenderSurfaceHandle backBuffer = device.GetBackBufferColorSurface();
    engineDevice.ClearLog();
    device.ClearLog();
    // The back buffer record belongs to the device. Destroying it is a no-op: the handle is not
    // nulled, no fence is waited for and no platform call is made. A null handle behaves the same
    // way.
    device.DestroyRenderSurface(backBuffer);
    RenderSurfaceHandle none = nullptr;
    device.DestroyRenderSurface(none);
    EXPECT_EQ(backBuffer, device.GetBackBufferColorSurface());
    EXPECT_TRUE(engineDevice.log.empty());
    EXPECT_TRUE(device.log.empty());
    // The surface the record was copied from is an ordinary one and still has to be destroyed.
    device.DestroyRenderSurface(source);
}

TEST(GfxDeviceSurfaces, BackBufferRecordsCopyTheDescriptionsAndAreMarked)
{
    FakeThreadableDevice device;
    RenderSurfaceHandle color = device.CreateRenderColorSurface(30, 640, 480, 1, 2, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(31, 640, 480, 2, kTexDim2D, 2, 0);
    device.SetBackBufferColorDepthSurface(color, depth);

    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    RenderSurfaceHandle backDepth = device.GetBackBufferDepthSurface();
    ASSERT_NE(backColor, nullptr);
    ASSERT_NE(backDepth, nullptr);
    EXPECT_NE(backColor, color); // a copy in the device's own record
    EXPECT_EQ(backColor->textureID, 30u);
    EXPECT_EQ(backColor->width, 640);
    EXPECT_EQ(backColor->samples, 2);
    EXPECT_EQ(backColor->backBuffer, 1);
    EXPECT_EQ(backDepth->textureID, 31u);
    EXPECT_EQ(backDepth->colorSurface, 0);
    EXPECT_EQ(backDepth->backBuffer, 1);
    // Only the copies carry the back buffer mark. The source stays unmarked, which keeps it
    // destroyable below.
    EXPECT_EQ(color->backBuffer, 0);

    // A later call refills the same records.
    color->width = 320;
    device.SetBackBufferColorDepthSurface(color, depth);
    // The record's address stays the same across calls, so a handle fetched earlier remains valid
    // and shows the new width.
    EXPECT_EQ(device.GetBackBufferColorSurface(), backColor);
    EXPECT_EQ(backColor->width, 320);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
}

TEST(GfxDeviceSurfaces, AliasingGivesACopyUnderANewIdSharingThePlatformTexture)
{
    FakeThreadableDevice device;
    RenderSurfaceHandle source = device.CreateRenderColorSurface(40, 16, 16, 1, 1, kTexDim2D, 0, 0);
    device.ClearLog();
    RenderSurfaceHandle alias = device.AliasRenderSurface(source, 41);
    ASSERT_NE(alias, nullptr);
    EXPECT_NE(alias, source);
    EXPECT_EQ(alias->textureID, 41u);
    EXPECT_EQ(alias->width, 16);
    EXPECT_EQ(alias->colorSurface, 1);
    EXPECT_EQ(source->textureID, 40u);
    // The platform hook is logged with 40, the id of the source, although the new record already
    // goes by 41.
    EXPECT_EQ(device.log, (std::vector<std::string>{"AliasRenderSurfacePlatform 40"}));
    // Without a source there is nothing to alias, and the result is null.
    EXPECT_EQ(device.AliasRenderSurface(nullptr, 42), nullptr);
    device.CopyRenderSurfaceDescription(nullptr, source); // null surfaces are ignored
    device.CopyRenderSurfaceDescription(alias, nullptr);
    EXPECT_EQ(alias->textureID, 41u);
    // Alias and source are separate records, so each needs its own destruction.
    device.DestroyRenderSurface(alias);
    device.DestroyRenderSurface(source);
}

TEST(GfxDeviceSurfaces, CurrentTargetSizeAndRenderTargetLimits)
{
    FakeThreadableDevice device;
    // With no render target set, the size is reported as zero.
    EXPECT_EQ(device.GetCurrentTargetWidth(), 0);
    RenderSurfaceHandle color = device.CreateRenderColorSurface(50, 96, 48, 1, 1, kTexDim2D, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    // The current size is then taken from this color surface: 96 by 48.
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    EXPECT_EQ(device.GetCurrentTargetWidth(), 96);
    EXPECT_EQ(device.GetCurrentTargetHeight(), 48);
    device.DestroyRenderSurface(color);

    const int32_t maximum = GetGraphicsCaps().maxRenderTextureSize;
    // The limit is inclusive and applies to width and height separately: maximum by maximum
    // passes, while one more in either direction fails.
    EXPECT_TRUE(device.IsRenderTargetConfigValid(maximum, maximum, 0, 0));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(maximum + 1, 1, 0, 0));
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(1, maximum + 1, 0, 0));

    const GfxDevice::SparseTileSize tile = device.CreateSparseTexture(51, 256, 256, 4, 1, 0);
    // This device answers with a 1 by 1 tile whatever texture size is asked for here.
    EXPECT_EQ(tile.width, 1);
    EXPECT_EQ(tile.height, 1);
    EXPECT_EQ(device.GetDefaultRTFormat(), 0);
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), 2);
}

TEST(GfxDeviceBuffers, DefaultVertexBuffersGrowToPowersOfTwo)
{
    FakeThreadableDevice device;
    uint32_t stride = 0;
    // Three vertices are rounded up to four, and at 8 bytes each the buffer takes 32 bytes. The
    // stride pointer is optional; the later calls leave it out.
    VertexBuffer* white = device.GetDefaultVertexBuffer(0, 3, &stride);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(stride, 8u);
    EXPECT_EQ(white->size, 32u);
    EXPECT_EQ(white->usageMode, 0);
    EXPECT_EQ(white->secondMode, 1);
    ASSERT_EQ(device.bufferUploads.size(), 1u);
    for (size_t v = 0; v < 4; ++v)
        EXPECT_EQ(
            std::vector<uint8_t>(device.bufferUploads[0].begin() + v * 8, device.bufferUploads[0].begin() + v * 8 + 8),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    // The fourth vertex already fits, so the same buffer comes back without another upload.
    EXPECT_EQ(device.GetDefaultVertexBuffer(0, 4), white);
    EXPECT_EQ(device.Count("UpdateBuffer"), 1);
    // Five vertices round up to eight, or 64 bytes. The buffer object is kept and refilled, so
    // pointers to it survive the growth.
    EXPECT_EQ(device.GetDefaultVertexBuffer(0, 5), white);
    EXPECT_EQ(white->size, 64u);
    EXPECT_EQ(device.Count("UpdateBuffer"), 2);

    // Asking for zero vertices still yields room for one.
    VertexBuffer* normals = device.GetDefaultVertexBuffer(1, 0);
    ASSERT_NE(normals, nullptr);
    EXPECT_NE(normals, white);
    EXPECT_EQ(normals->size, 8u);
    EXPECT_EQ(device.bufferUploads.back(), (std::vector<uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));
    // Growing the first buffer did not create another; the two creations are one for each kind.
    EXPECT_EQ(device.Count("CreateVertexBuffer"), 2);
    // There is no default buffer for kind 2, and the answer is null.
    EXPECT_EQ(device.GetDefaultVertexBuffer(2, 1), nullptr);

    device.ReleaseImmediateAndDefaultBuffers();
    const GfxBufferListNode& list = device.GetBufferList(kGfxBufferVertex);
    // The list is circular with a fixed head, so a head that points to itself means that both
    // buffers were unlinked.
    EXPECT_EQ(list.next, &list);
}
