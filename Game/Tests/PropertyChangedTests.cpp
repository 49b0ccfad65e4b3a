/*
 * Drives a combined property-changed delegate through registered script methods and compares the
 * calls they log. Static handlers on a small registered class append text to one shared list, so a
 * test clears that list before it raises anything. The class has to be declared in a test image
 * before the engine starts, because handlers are looked up by method name through its class data.
 */
#include "Game/Tests/GameTestEngine.h"
#include "Game/Views/PropertyChanged.h"
#include "Platform/ScriptRuntime/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// (handler, property, value) of every call, in order.
std::vector<std::string> g_PropertyCalls;

// Unboxes the value as int32_t, so a test has to raise its changes with a boxed int32_t. Power
// with 7 heard by the first handler becomes "first Power=7".
std::string PropertyCallText(const char* who, srt::String* name, srt::Object* value)
{
    return std::string(who) + " " + srt::StringToUTF8(name) + "=" + std::to_string(srt::Unbox<int32_t>(value));
}

struct PropertyListener : srt::Object
{
    KV_CLASS(PropertyListener);
    static void First(srt::String* name, srt::Object* value)
    {
        g_PropertyCalls.push_back(PropertyCallText("first", name, value));
    }
    static void Second(srt::String* name, srt::Object* value)
    {
        g_PropertyCalls.push_back(PropertyCallText("second", name, value));
    }
    static void Raising(srt::String*, srt::Object*) { srt::RaiseInvalidOperation("a view failed"); }
};
} // namespace

void PropertyListener::RegisterClass(srt::ClassBuilder<PropertyListener>& c)
{
    c.method<&PropertyListener::First>("First");
    c.method<&PropertyListener::Second>("Second");
    c.method<&PropertyListener::Raising>("Raising");
}

namespace
{
const srt::ImageRegistration kPropertyTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<PropertyListener>("GameTest", "PropertyListener"); },
};
// The comma expression runs the declaration during static initialisation and then yields true. The
// flag gives the tests something to assert.
const bool g_PropertyTestImage = (srt::DeclareImage("PropertyChangedTests.dll", kPropertyTestImage, 1), true);

// Builds a delegate with a null target, as the handlers are static. The name must be one given in
// RegisterClass, and the lookup asks for two parameters.
kvgame::PropertyChangedHandler* PropertyHandler(const char* method)
{
    return static_cast<kvgame::PropertyChangedHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::PropertyChangedHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<PropertyListener>(), method, 2)));
}

TEST(PropertyChangedTest, HandlersHearEveryChangeInSubscriptionOrder)
{
    ASSERT_TRUE(g_PropertyTestImage);
    ASSERT_TRUE(game_test::StartGameTestEngine());
    g_PropertyCalls.clear();
    // Second is combined ahead of First, so the expected order can only come from subscription and
    // not from names or registration.
    auto* event = static_cast<kvgame::PropertyChangedHandler*>(
        srt::Delegate::Combine(PropertyHandler("Second"), PropertyHandler("First")));
    event->Invoke(srt::StringNew("Power"), srt::Box(int32_t{7}));
    event->Invoke(srt::StringNew("Gold"), srt::Box(int32_t{-2}));
    EXPECT_EQ(g_PropertyCalls,
              (std::vector<std::string>{"second Power=7", "first Power=7", "second Gold=-2", "first Gold=-2"}));
}

// A failing view's exception reaches the model that raised the change, and
// the handlers after it are not called.
TEST(PropertyChangedTest, AHandlersExceptionReachesTheRaiser)
{
    ASSERT_TRUE(game_test::StartGameTestEngine());
    g_PropertyCalls.clear();
    auto* event = static_cast<kvgame::PropertyChangedHandler*>(
        srt::Delegate::Combine(PropertyHandler("Raising"), PropertyHandler("First")));
    EXPECT_THROW(event->Invoke(srt::StringNew("Power"), srt::Box(int32_t{1})), srt::ScriptException);
    EXPECT_TRUE(g_PropertyCalls.empty());
}
} // namespace
