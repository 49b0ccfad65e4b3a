/*
 * Checks the behaviour a graphics device inherits from its base, using a fake device that records
 * the operations reaching it in a string log. A test builds the fake on its stack, drives it
 * directly or through the player adapter, then compares the log and the getters with what it
 * expects. Plugin events need a device installed with SetGfxDevice, while the player tests need
 * InstallPlayerGfxDeviceAdapter to run first. Those installations and the plugin registration are
 * process-wide, so the fixture undoes them after each of its tests.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The list lives in a function because RecordingPluginEvent is passed as a plain function pointer
// and has no object to write to. It outlasts a test, so TearDown empties it.
std::vector<std::string>& PluginCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void RecordingPluginEvent(int32_t eventId)
{
    PluginCalls().push_back("plugin " + std::to_string(eventId));
}

class GfxDeviceFrameTest : public ::testing::Test
{
protected:
    // Runs after the test body has returned, when its stack devices are already destroyed. The
    // global pointers must therefore be reset here, or the next test would start with a dangling
    // device.
    void TearDown() override
    {
        UnregisterPluginRenderEvent(&RecordingPluginEvent);
        InstallPlayerGfxDeviceAdapter(nullptr);
        SetGfxDevice(nullptr);
        PluginCalls().clear();
    }
};
} // namespace

TEST(GfxDeviceCompute, ComputeBufferIdsStartAtOne)
{
    // The ids come from one counter shared by devices: the second device gets 2, not 1. Any buffer
    // id created earlier in the same process would shift both numbers, hence the separate process.
    ExpectInFreshProcess(
        []
        {
            FakeThreadableDevice first;
            FakeThreadableDevice second;
            EXPECT_EQ(first.CreateComputeBufferID(), 1u);
            EXPECT_EQ(second.CreateComputeBufferID(), 2u);
        });
}

TEST_F(GfxDeviceFrameTest, PluginEventsAreBracketedOnTheRealDevice)
{
    FakeThreadableDevice device;
    // No device installed: nothing runs, registered or not.
    RegisterPluginRenderEvent(&RecordingPluginEvent);
    device.IssuePluginEvent(1);
    EXPECT_TRUE(PluginCalls().empty());
    UnregisterPluginRenderEvent(&RecordingPluginEvent);

    SetGfxDevice(&device);
    // A device is installed now but no callback is registered, so not even the begin marker is
    // logged.
    device.IssuePluginEvent(2);
    EXPECT_EQ(device.Count("BeginPluginEvent"), 0);

    RegisterPluginRenderEvent(&RecordingPluginEvent);
    // Drops entries from the earlier steps so that front() and back() below describe event 3
    // alone.
    device.ClearLog();
    device.IssuePluginEvent(3);
    EXPECT_EQ(PluginCalls(), (std::vector<std::string>{"plugin 3"}));
    EXPECT_EQ(device.Count("BeginPluginEvent"), 1);
    EXPECT_EQ(device.Count("EndPluginEvent"), 1);
    EXPECT_EQ(device.log.front(), "BeginPluginEvent");
    // State invalidation comes last, after the callback and the end marker, because a plugin may
    // have changed native state behind the device's back.
    EXPECT_EQ(device.log.back(), "InvalidateState");

    device.ClearLog();
    device.IssuePluginEventAndData(&RecordingPluginEvent, 9);
    // A null callback is skipped together with its brackets: two calls were made since the log was
    // cleared, yet the counts below stay at 1.
    device.IssuePluginEventAndData(nullptr, 10);
    EXPECT_EQ(PluginCalls().back(), "plugin 9");
    EXPECT_EQ(device.Count("BeginPluginEvent"), 1);
    EXPECT_EQ(device.Count("EndPluginEvent"), 1);
}

TEST_F(GfxDeviceFrameTest, BaseAnswers)
{
    FakeThreadableDevice device;
    device.PresentFrame(nullptr);
    EXPECT_EQ(device.log, (std::vector<std::string>{"PresentFrameNoArgs"}));
    EXPECT_EQ(device.GetFrameStamp(), 0u);
    EXPECT_EQ(device.QueryZeroValue(), 0u);
    EXPECT_TRUE(device.QueryEnabledFlag());
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_FALSE(device.NeedsPendingJobFenceWait());
    EXPECT_FALSE(device.HasRandomWriteTargets());
    EXPECT_EQ(device.InsertCPUFence(), 0u);
    EXPECT_EQ(device.SetActiveDisplay(1), 0);
    EXPECT_EQ(device.CreateComputeProgram(nullptr, 0), nullptr);
    // The handle is only compared, never dereferenced, so any distinctive non-null value will do.
    RenderSurfaceHandle surface = reinterpret_cast<RenderSurfaceHandle>(0x40);
    EXPECT_EQ(device.GetRealRenderSurface(surface), surface);
    EXPECT_EQ(device.CreateIndexBuffer() != nullptr, true); // the fake's own
}

TEST_F(GfxDeviceFrameTest, DynamicVBOIsMadeOnFirstUseAndTakesSixteenBitFrames)
{
    FakeThreadableDevice device;
    // Frame numbers are cut to 16 bits: 70000 - 65536 = 4464 is what the buffer receives. This
    // call also creates the buffer, and the later calls reuse it, so one creation is logged.
    device.AdvanceDynamicVBOFrame(70000);
    device.AdvanceDynamicVBOFrame(3);
    ASSERT_NE(device.dynamicVBO, nullptr);
    EXPECT_EQ(&device.GetDynamicVBO(), device.dynamicVBO);
    EXPECT_EQ(device.Count("CreateDynamicVBO"), 1);
    EXPECT_EQ(device.dynamicVBO->frames, (std::vector<uint16_t>{70000 & 0xFFFF, 3}));
}

TEST_F(GfxDeviceFrameTest, CopyStateFromCopiesTheListedStateOnly)
{
    FakeThreadableDevice source;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -4));
    source.SetViewMatrix(view);
    source.SetWorldMatrix(world);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.1f, 100.0f);
    source.SetProjectionMatrix(projection);
    source.SetInvertProjection(true);
    // Marks single slots inside the builtin arrays, so the byte comparison below fails if only the
    // matrices are copied.
    source.GetBuiltinValues().vectors[100].z = 9.0f;
    source.GetBuiltinValues().textures[3].textureID = 77;
    source.SetInsideFrameForTest(true);
    source.SetCubemapFaceForTest(2, 5);
    source.SetBackfaceMode(true);
    source.SetForceCullMode(kCullOff);
    source.SetGlobalDepthBias(1.0f, 2.0f);
    // Not part of the copy.
    source.SetStencilRefBits(0x40);
    // These values are non-zero so that a target still reading 0 proves they were left out of the
    // copy.
    source.SetDeviceSetting(5);
    source.SetPassStencilRef(6);
    source.AddSetPassCall();

    // The renderer type belongs to the target itself and must survive the copy.
    FakeThreadableDevice target(kGfxRendererMetal);
    target.CopyStateFrom(source);
    EXPECT_EQ(std::memcmp(&target.GetBuiltinValues(), &source.GetBuiltinValues(), sizeof(BuiltinShaderValues)), 0);
    EXPECT_EQ(std::memcmp(&target.GetWorldMatrix(), &world, sizeof(world)), 0);
    EXPECT_EQ(std::memcmp(&target.GetProjectionMatrix(), &projection, sizeof(projection)), 0);
    EXPECT_EQ(target.GetTransformDirtyFlags(), source.GetTransformDirtyFlags());
    EXPECT_EQ(std::memcmp(&target.GetWorldViewMatrix(), &source.GetWorldViewMatrix(), sizeof(Matrix4x4f)), 0);
    EXPECT_TRUE(target.IsInsideFrame());
    EXPECT_EQ(target.GetCubemapFace(), 2);
    EXPECT_EQ(target.GetDepthSlice(), 5);
    EXPECT_TRUE(target.GetInvertProjection());
    EXPECT_TRUE(target.GetBackfaceMode());
    EXPECT_EQ(target.GetForceCullMode(), kCullOff);
    EXPECT_EQ(target.GetGlobalDepthBias(), 1.0f);
    EXPECT_EQ(target.GetGlobalSlopeDepthBias(), 2.0f);

    EXPECT_EQ(target.GetStencilRefBits(), 0);
    EXPECT_EQ(target.GetDeviceSetting(), 0);
    EXPECT_EQ(target.GetPassStencilRef(), 0);
    EXPECT_EQ(target.GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(target.GetFrameStats().draw.setPassCalls, 0);
    EXPECT_TRUE(target.log.empty()); // no operation of the target ran
}

TEST_F(GfxDeviceFrameTest, ExecuteAsyncRunsEachScratchThenReleasesIt)
{
    struct Scratch : GfxDeviceAsyncCommand::ArgScratch
    {
        void ReleaseScratch() override
        {
            Calls().push_back("release " + std::to_string(index));
            ArgScratch::ReleaseScratch();
        }
        int index = 0;
        // A local class cannot have static data members, so the shared call list is a static
        // inside a function.
        static std::vector<std::string>& Calls()
        {
            static std::vector<std::string> calls;
            return calls;
        }
    };
    FakeThreadableDevice device;
    Scratch scratches[2];
    scratches[0].index = 0;
    scratches[1].index = 1;
    GfxDeviceAsyncCommand::ArgScratch* list[] = {&scratches[0], &scratches[1]};
    GfxDeviceAsyncCommand::Arg argument;
    // Statics can be used by the lambda without a capture, which keeps it convertible to a plain
    // function pointer.
    static const GfxDeviceAsyncCommand::Arg* seenArgument = nullptr;
    static GfxDevice* seenDevice = nullptr;
    seenArgument = nullptr;
    seenDevice = nullptr;
    device.ExecuteAsync(
        2,
        [](GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg)
        {
            Scratch::Calls().push_back("run " + std::to_string(static_cast<Scratch*>(scratch)->index));
            seenArgument = arg;
            // The test never fills in the scratch's device, so a match below shows that
            // ExecuteAsync set it before running the job.
            seenDevice = scratch->device;
        },
        list, &argument, JobFence());
    // Each scratch is released before the next one runs; running both and then releasing both
    // would fail here.
    EXPECT_EQ(Scratch::Calls(), (std::vector<std::string>{"run 0", "release 0", "run 1", "release 1"}));
    EXPECT_EQ(seenArgument, &argument);
    EXPECT_EQ(seenDevice, &device);
    EXPECT_EQ(device.Count("InvalidateState"), 2);
}

TEST_F(GfxDeviceFrameTest, SharedReleasesDropOneReference)
{
    FakeThreadableDevice device;
    auto* meshData = KavelNew<ThreadSharedObject>(kMemVertexData);
    // The count goes from 1 to 2 here, so the first release leaves 1 and the object can still be
    // read.
    meshData->AddRef();
    device.ReleaseSharedMeshData(meshData);
    EXPECT_EQ(meshData->GetRefCount(), 1);
    device.ReleaseSharedMeshData(meshData); // the last one frees it with its label
    device.ReleaseSharedTextureData(nullptr);
    // The only reference is handed to the device, so the context must not be touched after the
    // release.
    auto* context = KavelNew<GfxDeviceAsyncCommand::Arg>(kMemTempJobAlloc);
    device.ReleaseThreadSharedObject(context);
}

TEST_F(GfxDeviceFrameTest, PlayerAdapterForwardsToTheDevice)
{
    FakeThreadableDevice device(kGfxRendererMetal);
    InstallPlayerGfxDeviceAdapter(&device);
    PlayerGfxDevice* player = GetPlayerGfxDevice();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetPresentTiming(), 1);
    EXPECT_EQ(player->GetRendererType(), kGfxRendererMetal);

    const struct
    {
        std::function<void()> call;
        // The exact log expected from the call. FinishSubmittedWork is the one that reaches the
        // device's FinishRendering, while the player's own FinishRendering reaches nothing. The
        // dynamic buffer row logs a creation only because it is the first use on this device.
        std::vector<std::string> reaches;
    } cases[] = {
        {[player] { player->BeginFrame(); }, {"BeginFrame"}},
        {[player] { player->EndFrame(); }, {"EndFrame"}},
        {[player] { player->PresentFrame(); }, {"PresentFrameNoArgs"}},
        {[player] { player->FinishSubmittedWork(); }, {"FinishRendering"}},
        {[player] { player->SetSRGBWrite(true); }, {"SetSRGBWrite"}},
        {[player] { EXPECT_TRUE(player->IsValidState()); }, {"IsValidState"}},
        {[player] { EXPECT_TRUE(player->HandleInvalidState()); }, {"HandleInvalidState"}},
        {[player] { player->DynamicVertexBufferFrameEnd(4); }, {"CreateDynamicVBO"}},
        {[player] { player->FinishRendering(); }, {}},
    };
    for (const auto& c : cases)
    {
        // Clearing per row makes the comparison exact, so an extra device call fails as well as a
        // missing one.
        device.ClearLog();
        c.call();
        EXPECT_EQ(device.log, c.reaches);
    }
    // Relies on the SetSRGBWrite(true) row having run in the loop above.
    EXPECT_TRUE(player->GetSRGBWrite());
    EXPECT_FALSE(player->HandlesPendingFences());
    player->SetInvertProjection(true);
    EXPECT_TRUE(device.GetInvertProjection());
    player->ResetFrameStats();
    player->BeginFrameStats();
    EXPECT_TRUE(device.GetFrameStats().timing.inFrame);
}

TEST_F(GfxDeviceFrameTest, PlayerSkipsTheFrameOfAnInvalidDevice)
{
    FakeThreadableDevice device;
    device.validState = false;
    // Makes the recovery attempt fail too, so the player has to give up on the frame.
    device.recovers = false;
    InstallPlayerGfxDeviceAdapter(&device);
    // Must exist before the render call in order to catch its message.
    LogCapture log;
    RenderAllDisplays(true);
    EXPECT_TRUE(log.Contains("Skipped rendering frame because GfxDevice is in invalid state (device lost)"));
    // Recovery is tried once, and its failure stops the player before BeginFrame.
    EXPECT_EQ(device.Count("HandleInvalidState"), 1);
    EXPECT_EQ(device.Count("BeginFrame"), 0);
}
