/*
 * Checks how plugin interfaces are looked up by identifier and how device events reach registered
 * callbacks. The listeners append "name:event" to the shared g_Events, so one comparison covers
 * who was called, with what and in which order. That list outlives a test, so it has to be cleared
 * before a sequence is compared.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/Player/PlayerServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PluginInterfaceTestCases
{
// Global because the listeners are plain functions, and those without user data have nowhere else
// to put their result.
std::vector<std::string> g_Events;
// Each N yields a separate function with its own address, so listeners can be registered and
// removed independently.
template <int N> void Listener(int32_t eventType)
{
    g_Events.push_back(std::to_string(N) + ":" + std::to_string(eventType));
}
// The user data must be a null-terminated string, as it is read as the listener's name.
void ListenerWithData(const void* userData, int32_t eventType)
{
    g_Events.push_back(std::string(static_cast<const char*>(userData)) + ":" + std::to_string(eventType));
}
} // namespace PluginInterfaceTestCases
using namespace PluginInterfaceTestCases;

TEST(PluginInterfaceRegistry, FindsInterfacesByTheirWholeIdentifierAndKeepsTheFirst)
{
    RuntimeStaticsScope statics;
    PluginInterfaceRegistry& registry = *GetPluginInterfaceRegistry();
    const PluginInterfaceGUID graphicsGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
    void* graphics = registry.GetInterface(graphicsGUID);
    ASSERT_NE(graphics, nullptr);

    int first = 0, second = 0;
    const PluginInterfaceGUID mine = {5, 7};
    registry.RegisterInterface(mine, &first);
    // A second registration under a taken identifier must not replace the first; the next line
    // tries the same on the built-in interface.
    registry.RegisterInterface(mine, &second);
    registry.RegisterInterface(graphicsGUID, &second);
    // The near misses {5, 8} and {6, 7} each differ from {5, 7} in one half, so a lookup comparing
    // only one half would be caught.
    const struct
    {
        PluginInterfaceGUID guid;
        void* expected;
    } cases[] = {
        {mine, &first},
        {graphicsGUID, graphics},
        {{5, 8}, nullptr},
        {{6, 7}, nullptr},
        {{graphicsGUID.high, graphicsGUID.low + 1}, nullptr},
        {{0, 0}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registry.GetInterface(c.guid), c.expected) << std::hex << c.guid.high << " " << c.guid.low;
}

TEST(PluginInterfaceRegistry, TheGraphicsInterfaceAnswersTheRendererAndManagesDeviceEventCallbacks)
{
    RuntimeStaticsScope statics;
    auto& graphics = *static_cast<PluginGraphicsInterface*>(
        GetPluginInterfaceRegistry()->GetInterface(kPluginGraphicsInterfaceGUID));
    CallbackArray<int32_t>& events = GlobalCallbacks::Get().gfxDeviceEvent;
    // Other callbacks may be registered already, so the later counts are taken relative to this
    // one.
    const uint32_t existing = events.GetNumRegistered();
    g_Events.clear();

    NotifyPluginsOfDeviceEvent(nullptr, kGfxRendererMetal, kGfxDeviceEventInitialize);
    EXPECT_EQ(graphics.GetRenderer(), kGfxRendererMetal);
    // A shutdown event names another renderer here, yet the answer stays Metal: only the
    // initialize event updates it.
    NotifyPluginsOfDeviceEvent(nullptr, kGfxRendererOpenGLES3x, kGfxDeviceEventShutdown);
    EXPECT_EQ(graphics.GetRenderer(), kGfxRendererMetal);

    graphics.RegisterDeviceEventCallback(&Listener<1>);
    RegisterDeviceEventCallback(&ListenerWithData, "data");
    graphics.RegisterDeviceEventCallback(&Listener<3>);
    graphics.UnregisterDeviceEventCallback(&Listener<2>); // not registered: nothing changes
    NotifyPluginsOfDeviceEvent(nullptr, kGfxRendererOpenGLES3x, kGfxDeviceEventInitialize);
    EXPECT_EQ(graphics.GetRenderer(), kGfxRendererOpenGLES3x);
    // Joins after the initialize event, while listener 3 leaves before the shutdown, so each of
    // them appears once in the expected list and the other two appear twice.
    RegisterDeviceEventCallback(&Listener<4>);
    graphics.UnregisterDeviceEventCallback(&Listener<3>);
    NotifyPluginsOfDeviceEvent(nullptr, kGfxRendererOpenGLES3x, kGfxDeviceEventShutdown);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"1:0", "data:0", "3:0", "1:1", "data:1", "4:1"}));

    // Up to 64 entries: the next is refused with the message.
    graphics.UnregisterDeviceEventCallback(&Listener<1>);
    // This listener takes user data, so its signature differs from the one the plugin interface
    // accepts and it is removed from the array directly.
    events.Unregister(&ListenerWithData);
    graphics.UnregisterDeviceEventCallback(&Listener<4>);
    ASSERT_EQ(events.GetNumRegistered(), existing);
    // The same function is registered repeatedly: duplicates are not merged, and each takes a slot
    // of its own.
    for (uint32_t i = existing; i < CallbackArrayBase::kMaxCallback; ++i)
        graphics.RegisterDeviceEventCallback(&Listener<5>);
    LogCapture log;
    graphics.RegisterDeviceEventCallback(&Listener<6>);
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(events.GetNumRegistered(), CallbackArrayBase::kMaxCallback);
    g_Events.clear();
    NotifyPluginsOfDeviceEvent(nullptr, kGfxRendererOpenGLES3x, kGfxDeviceEventShutdown);
    // Each duplicate is called once per event, and the callbacks present before the test do not
    // write to g_Events.
    EXPECT_EQ(g_Events.size(), size_t(CallbackArrayBase::kMaxCallback - existing));
    // Each call has to remove an entry for this loop to end; it brings the array back to its
    // earlier count.
    while (events.GetNumRegistered() > existing)
        graphics.UnregisterDeviceEventCallback(&Listener<5>);
}
