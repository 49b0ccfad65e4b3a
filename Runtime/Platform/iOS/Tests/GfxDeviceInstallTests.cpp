/*
 * Runs the engine interface's graphics start-up against replaceable creation slots and checks
 * which device, if any, results. Each test installs the interface, then sets a command line, reads
 * the threading options and initializes the device in one helper. The command line, slots,
 * interface and current device are global, so TearDown puts all of them back.
 */
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"
#include "Runtime/Player/PlayerSubsystems.h"

#include <gtest/gtest.h>

namespace
{
class GfxDeviceInstallTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The pointer is taken before the global is cleared. The adapter goes first and the device
        // is deleted last, when neither global refers to it any more.
        GfxDevice* device = GetGfxDevice();
        InstallPlayerGfxDeviceAdapter(nullptr);
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
        GetGfxDeviceCreationSlots() = GfxDeviceCreationSlots();
        GetPlayerSubsystems() = PlayerSubsystems{};
        GetKavelEngineInterface() = KavelEngineInterface{};
        SetupCommandLine(1, kNoOptions);
    }

    static bool InitializeThroughEngine(const char* const* arguments, int count)
    {
        // The arguments must be in place before the options are read, and the options are read
        // before the device is made.
        SetupCommandLine(count, arguments);
        const KavelEngineInterface& engine = GetKavelEngineInterface();
        engine.readGfxThreadingOptions();
        return engine.initializeGfxDevice();
    }

    static constexpr const char* kNoOptions[] = {"kavel"};
};
} // namespace

TEST_F(GfxDeviceInstallTest, WithoutABackEndOnlyBatchModeStartsAndWithoutADevice)
{
    InstallPlayerEngineInterface();
    static const char* const batch[] = {"kavel", "-batchmode"};
    EXPECT_TRUE(InitializeThroughEngine(batch, 2));
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetPlayerGfxDevice(), nullptr);
    // The same set-up without -batchmode must fail: a missing device is accepted in batch mode
    // alone.
    EXPECT_FALSE(InitializeThroughEngine(kNoOptions, 1));
    EXPECT_FALSE(IsGfxDevice());
}

TEST_F(GfxDeviceInstallTest, TheShellsAPIPicksTheDeviceHandedToThePlayer)
{
    InstallPlayerEngineInterface();
    GfxDeviceCreationSlots& slots = GetGfxDeviceCreationSlots();
    ASSERT_NE(slots.getSelectedRenderingAPI, nullptr);
    ASSERT_NE(slots.getProcessorCount, nullptr);
    EXPECT_GE(slots.getProcessorCount(), 1);
    // Allocated under kMemGfxDevice, the label TearDown deletes it with.
    slots.createGLESDevice = [](GfxDeviceRenderer renderer) -> GfxDevice*
    { return KavelNew<FakeThreadableDevice>(kMemGfxDevice, renderer); };

    // No API selected (no shell here): renderer 4, which nothing creates.
    EXPECT_FALSE(InitializeThroughEngine(kNoOptions, 1));

    // The failed attempt above left the slots as they were, so this selection is the one change
    // that lets the next attempt succeed.
    slots.getSelectedRenderingAPI = [] { return static_cast<int32_t>(kGfxAPIOpenGLES3); };
    // Batch mode makes the device too, where one can be made.
    static const char* const batch[] = {"kavel", "-batchmode"};
    EXPECT_TRUE(InitializeThroughEngine(batch, 2));
    ASSERT_TRUE(IsGfxDevice());
    EXPECT_EQ(GetGfxDevice()->GetRenderer(), kGfxRendererOpenGLES3x);
    ASSERT_NE(GetPlayerGfxDevice(), nullptr);
    EXPECT_EQ(GetPlayerGfxDevice()->GetRendererType(), kGfxRendererOpenGLES3x);
}
