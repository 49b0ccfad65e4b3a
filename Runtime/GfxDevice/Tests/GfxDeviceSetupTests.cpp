/*
 * Drives the choice, creation and teardown of the global graphics device with fake back ends, so
 * no real graphics API is needed. The fakes sit in the creation slots and append to a shared log,
 * which the tests compare to see what was created and in which order. The selected API and the
 * processor count are globals read by the slots, and the threading option comes from a command
 * line; these must be set before InitializeGfxDevice runs. Device, adapter, threading mode and
 * slots are process-wide, so the fixture resets them after its tests.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSubsystems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The slot callbacks and global callbacks capture nothing, so they reach the log through this
// function. SetUp clears it, as it lives as long as the process.
std::vector<std::string>& CreationLog()
{
    static std::vector<std::string> log;
    return log;
}

// Read when the slot is called, not when it is installed, so a test may change it at any point
// before creating a device.
int32_t g_SelectedAPI = 0;
int32_t g_Processors = 1;

// Allocated under kMemGfxDevice; whoever deletes the device has to pass the same label.
GfxDevice* MakeFake(GfxDeviceRenderer renderer)
{
    return KavelNew<FakeThreadableDevice>(kMemGfxDevice, renderer);
}

void InstallFakeSlots()
{
    GfxDeviceCreationSlots& slots = GetGfxDeviceCreationSlots();
    slots.createGLESDevice = [](GfxDeviceRenderer renderer)
    {
        CreationLog().push_back("gles " + std::to_string(renderer));
        return MakeFake(renderer);
    };
    slots.createMetalDevice = []
    {
        CreationLog().push_back("metal");
        return MakeFake(kGfxRendererMetal);
    };
    // Logs renderer then flags, so "client 16 1" is renderer 16 with flags 1. It returns a plain
    // fake with no real device behind it, which is why GetRealGfxDevice falls back to the client
    // in these tests.
    slots.createThreadedClient = [](GfxDeviceRenderer renderer, uint32_t flags)
    {
        CreationLog().push_back("client " + std::to_string(renderer) + " " + std::to_string(flags));
        return MakeFake(renderer);
    };
    slots.createTextureLookupMap = [] { CreationLog().push_back("textureLookupMap"); };
    slots.setBackBufferActive = [] { CreationLog().push_back("backBufferActive"); };
    slots.getSelectedRenderingAPI = [] { return g_SelectedAPI; };
    slots.getProcessorCount = [] { return g_Processors; };
}

// Logs whether a global device exists at the moment the callback fires, which places the callback
// before or after installation.
void RecordBeforeDevice()
{
    CreationLog().push_back(std::string("before device: ") + (IsGfxDevice() ? "set" : "none"));
}

void RecordCapsReady()
{
    CreationLog().push_back(std::string("caps ready: ") + (IsGfxDevice() ? "set" : "none"));
}

class GfxDeviceSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreationLog().clear();
        g_SelectedAPI = 0;
        g_Processors = 1;
        InstallFakeSlots();
        // An empty command line drops threading options left by an earlier test.
        UseCommandLine({});
    }
    void TearDown() override
    {
        // Fetched before the global is cleared, since it is the only pointer left to the device.
        // The adapter goes first because it sits over that device. Tests that delete their own
        // device must clear the global beforehand, or it would be deleted twice here.
        GfxDevice* device = GetGfxDevice();
        InstallPlayerGfxDeviceAdapter(nullptr);
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
        SetGfxThreadingMode(kGfxThreadingModeNone);
        GetGfxDeviceCreationSlots() = GfxDeviceCreationSlots();
        UseCommandLine({});
    }

    // The command line must outlive its use: kept in the fixture.
    void UseCommandLine(std::vector<std::string> options)
    {
        m_Arguments = std::move(options);
        // Stands in for the program name that comes first in an argument vector.
        m_Arguments.insert(m_Arguments.begin(), "kavel");
        // Pointers are gathered only once m_Arguments has its final contents: the insert above
        // moves strings, which can invalidate what c_str() returned earlier.
        m_ArgumentPointers.clear();
        for (const std::string& argument : m_Arguments)
            m_ArgumentPointers.push_back(argument.c_str());
        SetupCommandLine(static_cast<int>(m_ArgumentPointers.size()), m_ArgumentPointers.data());
        // The threading option is stored apart from the command line, so it has to be read again
        // whenever the line changes.
        ReadGfxThreadingOptions();
    }

    std::vector<std::string> m_Arguments;
    // Points into m_Arguments and is valid only until that vector is changed.
    std::vector<const char*> m_ArgumentPointers;
};
} // namespace

TEST(GfxDeviceCreation, ThreadingChoice)
{
    // The rules behind the rows: without an option, Metal is threaded only when there are several
    // processors and the run is interactive. An explicit mt or st overrides both conditions, and
    // direct removes the client. GLES stays direct even with mt, and an API with no known renderer
    // ends as the null renderer, also direct.
    const struct
    {
        const char* what;
        int32_t option;
        int32_t processors;
        bool interactive;
        int32_t api;
        GfxThreadingMode mode;
        bool direct;
        GfxDeviceRenderer renderer;
    } cases[] = {
        {"Metal, one processor", kGfxThreadingOptionNone, 1, true, kGfxAPIMetal, kGfxThreadingModeNonThreaded, false,
         kGfxRendererMetal},
        {"Metal, several processors", kGfxThreadingOptionNone, 4, true, kGfxAPIMetal, kGfxThreadingModeThreaded, false,
         kGfxRendererMetal},
        {"mt on one processor", kGfxThreadingOptionMT, 1, true, kGfxAPIMetal, kGfxThreadingModeThreaded, false,
         kGfxRendererMetal},
        {"st on several", kGfxThreadingOptionST, 4, true, kGfxAPIMetal, kGfxThreadingModeNonThreaded, false,
         kGfxRendererMetal},
        {"direct on Metal", kGfxThreadingOptionDirect, 4, true, kGfxAPIMetal, kGfxThreadingModeNone, true,
         kGfxRendererMetal},
        {"batch mode", kGfxThreadingOptionNone, 4, false, kGfxAPIMetal, kGfxThreadingModeNonThreaded, false,
         kGfxRendererMetal},
        {"mt in batch mode", kGfxThreadingOptionMT, 4, false, kGfxAPIMetal, kGfxThreadingModeThreaded, false,
         kGfxRendererMetal},
        {"GLES 3", kGfxThreadingOptionNone, 4, true, kGfxAPIOpenGLES3, kGfxThreadingModeNone, true,
         kGfxRendererOpenGLES3x},
        {"GLES 3 with mt", kGfxThreadingOptionMT, 1, true, kGfxAPIOpenGLES3, kGfxThreadingModeNone, true,
         kGfxRendererOpenGLES3x},
        {"GLES 2", kGfxThreadingOptionNone, 1, true, kGfxAPIOpenGLES2, kGfxThreadingModeNone, true,
         kGfxRendererOpenGLES20},
        {"API 5", kGfxThreadingOptionNone, 4, true, 5, kGfxThreadingModeNone, true, kGfxRendererNull},
        {"no API", kGfxThreadingOptionNone, 4, true, 0, kGfxThreadingModeNone, true, kGfxRendererNull},
    };
    for (const auto& c : cases)
    {
        const GfxDeviceCreationChoice choice = ChooseGfxDeviceCreation(c.option, c.processors, c.interactive, c.api);
        EXPECT_EQ(choice.ExpectedThreadingMode(), c.mode) << c.what;
        EXPECT_EQ((choice.flags & kGfxCreateDirect) != 0, c.direct) << c.what;
        EXPECT_EQ(choice.renderer, c.renderer) << c.what;
    }
    for (const int32_t renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererOpenGLCore})
        EXPECT_FALSE(CanRendererRunBehindClient(renderer)) << renderer;
    EXPECT_TRUE(CanRendererRunBehindClient(kGfxRendererMetal));
    // Values outside the renderer range are answered with false, so callers may pass an unchecked
    // number.
    EXPECT_FALSE(CanRendererRunBehindClient(-1));
    EXPECT_FALSE(CanRendererRunBehindClient(40));
}

TEST_F(GfxDeviceSetupTest, ThreadingOptionsAreReadInTheirOrder)
{
    // Direct beats mt, and st beats mt when both are given. Case is ignored, but the leading dash
    // is required.
    const struct
    {
        std::vector<std::string> arguments;
        int32_t option;
    } cases[] = {
        {{}, kGfxThreadingOptionNone},
        {{"-force-gfx-mt"}, kGfxThreadingOptionMT},
        {{"-force-gfx-st"}, kGfxThreadingOptionST},
        {{"-force-gfx-direct"}, kGfxThreadingOptionDirect},
        {{"-force-gfx-mt", "-force-gfx-direct"}, kGfxThreadingOptionDirect},
        {{"-force-gfx-mt", "-force-gfx-st"}, kGfxThreadingOptionST},
        {{"-FORCE-GFX-ST"}, kGfxThreadingOptionST},
        {{"force-gfx-mt"}, kGfxThreadingOptionNone},
    };
    for (const auto& c : cases)
    {
        UseCommandLine(c.arguments);
        EXPECT_EQ(GetGfxThreadingOption(), c.option) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

TEST_F(GfxDeviceSetupTest, DirectDeviceIsInstalledForTheEngineAndTheShaderWarmUp)
{
    // GLES with mt and eight processors: conditions that would make Metal threaded, yet the device
    // must still be direct.
    g_SelectedAPI = kGfxAPIOpenGLES3;
    g_Processors = 8;
    UseCommandLine({"-force-gfx-mt"});
    GlobalCallbacks::Get().initializingGraphicsDevice.Register(&RecordBeforeDevice);
    GlobalCallbacks::Get().graphicsCapsReady.Register(&RecordCapsReady);
    GfxDevice* device = InitializeGfxDevice(0);
    // Unregistered before the first assertion, because a failing ASSERT leaves the test at once
    // and would leave the callbacks in place for later tests.
    GlobalCallbacks::Get().initializingGraphicsDevice.Unregister(&RecordBeforeDevice);
    GlobalCallbacks::Get().graphicsCapsReady.Unregister(&RecordCapsReady);

    ASSERT_NE(device, nullptr);
    // The order is the contract: the first callback sees no device, the second already finds it
    // installed, and the lookup map and back buffer steps follow.
    EXPECT_EQ(CreationLog(), (std::vector<std::string>{"before device: none", "gles 11", "caps ready: set",
                                                       "textureLookupMap", "backBufferActive"}));
    EXPECT_EQ(GetGfxDevice(), device);
    EXPECT_EQ(GetUncheckedGfxDevice(), device);
    // With no separate real device set, the real device is the global one.
    EXPECT_EQ(GetRealGfxDevice(), device);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNone);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    ASSERT_NE(GetShaderWarmUpDevice(), nullptr);
    EXPECT_EQ(GetShaderWarmUpDevice()->GetRenderer(), kGfxRendererOpenGLES3x);

    TextureIdMap* map = GetTextureIdMap();
    ASSERT_NE(map, nullptr);
    // Two key values are reserved to mark empty and deleted buckets, so neither can be used as a
    // texture id.
    EXPECT_EQ(map->empty_key(), kTextureIdMapEmptyKey);
    EXPECT_EQ(map->deleted_key(), kTextureIdMapDeletedKey);
    EXPECT_EQ(map->bucket_count(), kTextureIdMapStartBuckets);
}

TEST_F(GfxDeviceSetupTest, MetalRunsBehindTheClientUnlessForcedDirect)
{
    // The last row gives direct before mt, showing that direct wins whatever the order of the
    // options.
    const struct
    {
        std::vector<std::string> arguments;
        int32_t processors;
        std::vector<std::string> created;
        int32_t mode;
        const char* printed;
    } cases[] = {
        {{}, 1, {"client 16 0"}, kGfxThreadingModeNonThreaded, "GfxDevice: creating device client; threaded=0"},
        {{}, 4, {"client 16 1"}, kGfxThreadingModeThreaded, "GfxDevice: creating device client; threaded=1"},
        {{"-force-gfx-direct"}, 4, {"metal"}, kGfxThreadingModeNone, nullptr},
        {{"-force-gfx-direct", "-force-gfx-mt"}, 1, {"metal"}, kGfxThreadingModeNone, nullptr},
    };
    g_SelectedAPI = kGfxAPIMetal;
    // These two slots are optional: creation skips them when null, which leaves just the creation
    // line in the log.
    GetGfxDeviceCreationSlots().createTextureLookupMap = nullptr;
    GetGfxDeviceCreationSlots().setBackBufferActive = nullptr;
    for (const auto& c : cases)
    {
        UseCommandLine(c.arguments);
        g_Processors = c.processors;
        CreationLog().clear();
        // A new capture for each case, so a message printed by an earlier one cannot satisfy the
        // checks.
        LogCapture log;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(CreationLog(), c.created);
        EXPECT_EQ(GetGfxThreadingMode(), c.mode);
        EXPECT_EQ(GetRealGfxDevice(), device); // no real device behind a client here
        EXPECT_EQ(log.Contains("GfxDevice: creating device client"), c.printed != nullptr);
        if (c.printed != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.printed));
        }
        // The global is cleared before the delete so that it never points at a freed device, and
        // the mode is reset so the next case starts from none.
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
        SetGfxThreadingMode(kGfxThreadingModeNone);
    }
}

TEST_F(GfxDeviceSetupTest, NoDeviceWhenNothingCanBeMade)
{
    const struct
    {
        const char* what;
        int32_t api;
        bool withClient;
    } cases[] = {{"unknown API", 5, true}, {"no API", 0, true}, {"Metal without a client", kGfxAPIMetal, false}};
    // The case without a client has to come last, since the slot it clears is not put back inside
    // the loop.
    for (const auto& c : cases)
    {
        g_SelectedAPI = c.api;
        if (!c.withClient)
            GetGfxDeviceCreationSlots().createThreadedClient = nullptr;
        CreationLog().clear();
        LogCapture log;
        EXPECT_EQ(InitializeGfxDevice(0), nullptr) << c.what;
        EXPECT_FALSE(IsGfxDevice()) << c.what;
        EXPECT_EQ(GetShaderWarmUpDevice(), nullptr) << c.what;
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNone) << c.what;
        // For Metal this also shows that a missing client does not fall back to the direct Metal
        // slot, which is still installed.
        EXPECT_TRUE(CreationLog().empty()) << c.what;
        // The player path fails the same way and leaves no adapter behind.
        EXPECT_FALSE(CreatePlayerGfxDevice()) << c.what;
        EXPECT_EQ(GetPlayerGfxDevice(), nullptr) << c.what;
    }
    // The null renderer has no back end, even while the fake slots are installed.
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererNull, 0), nullptr);
    // With empty slots, even a renderer that worked before yields no device.
    GetGfxDeviceCreationSlots() = GfxDeviceCreationSlots();
    EXPECT_FALSE(HasRealGfxDeviceBackEnd());
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererOpenGLES3x, 0), nullptr);
}

TEST_F(GfxDeviceSetupTest, PlayerGetsAnAdapterOverTheNewDevice)
{
    g_SelectedAPI = kGfxAPIOpenGLES2;
    EXPECT_TRUE(HasRealGfxDeviceBackEnd());
    // This call creates the global device as well as the adapter, so InitializeGfxDevice is not
    // called first.
    ASSERT_TRUE(CreatePlayerGfxDevice());
    PlayerGfxDevice* player = GetPlayerGfxDevice();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetRendererType(), kGfxRendererOpenGLES20);
    EXPECT_EQ(player->GetPresentTiming(), 1);
    // Started through the adapter and checked on the global device, which shows that the call is
    // passed on.
    player->BeginFrame();
    EXPECT_TRUE(GetGfxDevice()->IsInsideFrame());
}

TEST_F(GfxDeviceSetupTest, RealDeviceOwnership)
{
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner()); // no real device
    // Lives on the stack, so the global must be cleared before the test ends; TearDown would
    // otherwise try to delete it.
    FakeThreadableDevice client;
    SetGfxDevice(&client);
    GfxDevice* real = MakeFake(kGfxRendererMetal);
    // From here the real device is released by DestroyRealGfxDevice, not by this test. The global
    // device stays the client.
    SetRealGfxDevice(real);
    EXPECT_EQ(GetRealGfxDevice(), real);
    EXPECT_EQ(GetUncheckedRealGfxDevice(), real);
    EXPECT_EQ(GetGfxDevice(), &client);
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    DestroyRealGfxDevice();
    // Once the real device is gone, the getter falls back to the client.
    EXPECT_EQ(GetRealGfxDevice(), &client);
    DestroyRealGfxDevice(); // nothing set: nothing happens
    SetGfxDevice(nullptr);
}

TEST_F(GfxDeviceSetupTest, ForceGfxJobsTurnsThePlayersGraphicsJobsOn)
{
    RuntimeForTest runtime;
    // The class has to be known before RegisterAllClasses runs, and registered before Produce can
    // make an instance.
    RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass,
                           &PlayerSettings::PostInitializeClass, nullptr);
    Object::RegisterAllClasses();
    auto* settings = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
    settings->ResetToDefaults();
    SetManagerInContext(ManagerContext::kPlayerSettings, settings);
    g_SelectedAPI = kGfxAPIOpenGLES3;

    for (const bool given : {false, true})
    {
        // Reset in each round, so a true value afterwards can only come from the option.
        settings->graphicsJobs = false;
        UseCommandLine(given ? std::vector<std::string>{"-force-gfx-jobs"} : std::vector<std::string>{});
        GfxDevice* device = InitializeGfxDevice(0);
        EXPECT_EQ(settings->graphicsJobs, given);
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
    }

    // Taken out of the context before it is destroyed, so the context is not left with a dangling
    // pointer. Classes are cleaned up last, after their object is gone.
    SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
    DestroySingleObject(settings);
    Object::CleanupAllClasses();
}
