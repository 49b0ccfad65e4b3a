/*
 * Checks the player's platform queries, the plug-in registry and the table of animatable
 * properties by calling them directly, without a running loop. Device events go through the
 * engine's callback list and then through the registered plug-ins, and both write to one shared
 * list so that their order can be compared. The property tests register a getter and setter under
 * a name, bind a curve to that name and then read and write through the bound curve. Plug-ins and
 * callbacks are global, so the fixture removes them after each test.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/PlayerServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_ServiceCalls;

void RecordDeviceCallback(int32_t eventType)
{
    g_ServiceCalls.push_back("callback " + std::to_string(eventType));
}
// Writes the device pointer as a decimal number, so the test can check that each plug-in gets the
// very pointer that was passed in.
void RecordPluginDeviceEvent(void* device, int32_t deviceType, int32_t eventType)
{
    g_ServiceCalls.push_back("plugin " + std::to_string(reinterpret_cast<intptr_t>(device)) + " " +
                             std::to_string(deviceType) + " " + std::to_string(eventType));
}
// The 77 shows that the function was really reached with the caller's output pointer; the 3 is the
// result the caller should hand back.
int32_t ThreeAudioDefinitions(void* output)
{
    *static_cast<int32_t*>(output) = 77;
    return 3;
}

class PlayerServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ServiceCalls.clear();
        GlobalCallbacks::Get().gfxDeviceEvent.Register(&RecordDeviceCallback);
    }
    void TearDown() override
    {
        // Without this, the next SetUp would register the callback while the old registration is
        // still there.
        GlobalCallbacks::Get().gfxDeviceEvent.Unregister(&RecordDeviceCallback);
        UnregisterAllNativePlugins();
    }
};

TEST_F(PlayerServices, PlatformFactsAndLanguageCodes)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_TRUE(PlatformHasSensorA());
    EXPECT_TRUE(PlatformHasSensorB());
    // Covers both ends of the known codes, 0 and 39, and values outside them. An unknown or
    // negative number gives an empty string, not a null pointer.
    const struct
    {
        int32_t language;
        const char* code;
    } cases[] = {{0, "af"}, {10, "en"}, {31, "hr"}, {39, "vi"}, {40, ""}, {42, ""}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetLanguageCode(c.language), c.code) << c.language;
}

// The engine's device-event list runs before the plug-ins; only an
// initialize event changes the remembered device type.
TEST_F(PlayerServices, DeviceEventsReachTheCallbacksThenEachPlugin)
{
    NotifyPluginsOfDeviceEvent(nullptr, 11, kGfxDeviceEventInitialize);
    EXPECT_EQ(g_ServiceCalls, std::vector<std::string>{"callback 0"});
    EXPECT_EQ(GetLastGfxDeviceType(), 11);

    g_ServiceCalls.clear();
    NativePlugin withDevice;
    withDevice.deviceEvent = &RecordPluginDeviceEvent;
    // The same plug-in is registered twice with an empty one between them. The empty one has no
    // event function and is passed over, and the duplicate is kept, so the event arrives twice.
    RegisterNativePlugin(withDevice);
    RegisterNativePlugin(NativePlugin{});
    RegisterNativePlugin(withDevice);
    int device = 0;
    NotifyPluginsOfDeviceEvent(&device, 16, kGfxDeviceEventShutdown);
    const std::string plugin = "plugin " + std::to_string(reinterpret_cast<intptr_t>(&device)) + " 16 1";
    EXPECT_EQ(g_ServiceCalls, (std::vector<std::string>{"callback 1", plugin, plugin}));
    // The shutdown event carried type 16, yet the remembered type is still the 11 from the
    // initialize event.
    EXPECT_EQ(GetLastGfxDeviceType(), 11);
}

TEST_F(PlayerServices, AudioDefinitionsComeFromPluginsThatHaveThem)
{
    EXPECT_EQ(GetAudioPluginCount(), 0);
    int32_t output = 0;
    EXPECT_EQ(GetAudioPluginDefinitions(0, &output), 0);

    NativePlugin audio;
    audio.audioDefinitions = &ThreeAudioDefinitions;
    RegisterNativePlugin(NativePlugin{});
    RegisterNativePlugin(audio);
    // Counts all registered plug-ins, also the one without audio definitions. The index is
    // therefore the place in registration order: 0 gives no definitions and leaves `output` alone,
    // 1 reaches the audio plug-in, and 2 and -1 are out of range and give 0.
    ASSERT_EQ(GetAudioPluginCount(), 2);
    EXPECT_EQ(GetAudioPluginDefinitions(0, &output), 0);
    EXPECT_EQ(output, 0);
    EXPECT_EQ(GetAudioPluginDefinitions(1, &output), 3);
    EXPECT_EQ(output, 77);
    EXPECT_EQ(GetAudioPluginDefinitions(2, &output), 0);
    EXPECT_EQ(GetAudioPluginDefinitions(-1, &output), 0);
}

// Used with WriteNothing where a test needs just two function addresses to store and compare.
float ReadNothing(Object&, const BoundCurve&)
{
    return 0.0f;
}
void WriteNothing(Object&, float) {}

// A receive-shadows switch on a stand-in target, by address.
std::vector<std::string> g_PropertyCalls;
const Object* g_PropertyTarget = nullptr;
// Compares addresses only, which is enough to show that the binding hands on the bound target
// unchanged.
const char* TargetName(const Object& target)
{
    return &target == g_PropertyTarget ? "target" : "other";
}
float ReadShadows(Object& target, const BoundCurve&)
{
    g_PropertyCalls.push_back(std::string("get ") + TargetName(target));
    return 1.0f;
}
void WriteShadows(Object& target, float value)
{
    g_PropertyCalls.push_back(std::string("set ") + TargetName(target) + " " + std::to_string(value));
}

// Names are stored as their zlib CRC-32, in registration order; the table
// holds 16 and refuses the next one with an error, unchanged.
TEST_F(PlayerServices, GenericPropertyBindingStoresSixteenPropertiesByNameHash)
{
    GenericPropertyBinding binding;
    ASSERT_TRUE(binding.Register("m_ReceiveShadows", 100001, &ReadNothing, &WriteNothing));
    EXPECT_EQ(binding.GetCount(), 1);
    EXPECT_EQ(binding.GetNameHash(0), 0x976279FFu);
    EXPECT_EQ(binding.GetTypeID(0), 100001);
    EXPECT_EQ(binding.GetGetter(0), &ReadNothing);
    EXPECT_EQ(binding.GetSetter(0), &WriteNothing);

    // Starts at 1 because one property is already in the table; p1 to p15 fill the remaining
    // places.
    for (int32_t i = 1; i < GenericPropertyBinding::kMaxProperties; ++i)
        ASSERT_TRUE(binding.Register(("p" + std::to_string(i)).c_str(), 100002, &ReadNothing, &WriteNothing));
    LogCapture log;
    EXPECT_FALSE(binding.Register("m_Extra", 100002, &ReadNothing, &WriteNothing));
    EXPECT_EQ(binding.GetCount(), GenericPropertyBinding::kMaxProperties);
    EXPECT_TRUE(log.Contains("m_Extra", kConsoleError));
    EXPECT_EQ(binding.GetNameHash(0), 0x976279FFu);
}

// Float curves on a registered name bind to the name's hash; BindValue turns
// that into the property's index and answers its type; everything else is
// refused with -1 or false.
TEST_F(PlayerServices, GenericPropertyBindingBindsRegisteredNamesOnFloatCurves)
{
    GenericPropertyBinding binding;
    alignas(16) unsigned char storage[32] = {};
    Object& target = *reinterpret_cast<Object*>(storage);
    g_PropertyTarget = &target;
    BoundCurve bound;
    EXPECT_EQ(binding.BindValue(target, GenericBinding{}, bound), -1);

    // Registered first so that the property under test gets index 1. An index of 0 could not be
    // told from a field that was never set.
    ASSERT_TRUE(binding.Register("m_Other", 100002, &ReadNothing, &WriteNothing));
    ASSERT_TRUE(binding.Register("m_ReceiveShadows", 100001, &ReadShadows, &WriteShadows));
    GenericBinding generic;
    // Three refusals that must leave `generic` untouched: a reference curve, a name that differs
    // in the case of one letter, and a null name.
    EXPECT_FALSE(binding.GenerateBinding("m_ReceiveShadows", true, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_receiveShadows", false, generic));
    EXPECT_FALSE(binding.GenerateBinding(nullptr, false, generic));
    EXPECT_EQ(generic.attribute, 0u);
    ASSERT_TRUE(binding.GenerateBinding("m_ReceiveShadows", false, generic));
    EXPECT_EQ(generic.attribute, 0x976279FFu);

    // The same hash is refused once the binding is marked as a reference curve, so BindValue
    // checks the kind of curve as well as the name.
    GenericBinding reference = generic;
    reference.isPPtrCurve = true;
    EXPECT_EQ(binding.BindValue(target, reference, bound), -1);
    ASSERT_EQ(binding.BindValue(target, generic, bound), 100001);
    EXPECT_EQ(bound.boundAttribute, 1u);

    g_PropertyCalls.clear();
    bound.targetObject = &target;
    EXPECT_EQ(binding.GetFloatValue(bound), 1.0f);
    binding.SetFloatValue(bound, 0.5f);
    // std::to_string prints a float with six decimals, hence 0.500000.
    EXPECT_EQ(g_PropertyCalls, (std::vector<std::string>{"get target", "set target 0.500000"}));
    EXPECT_EQ(binding.GetPPtrValue(bound), 0);
}
} // namespace
