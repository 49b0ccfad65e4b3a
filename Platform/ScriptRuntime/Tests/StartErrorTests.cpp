/*
 * Declares an image with two faulty classes and checks that the start fails, that its error text
 * names both faults and that the runtime stays stopped.
 */
#include "Platform/ScriptRuntime/Corlib.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

using namespace srt;

namespace
{
struct Unregistered : Object
{
    int32_t x;
};

struct Broken : Object
{
    KV_CLASS(Broken);
    // Unregistered is a valid C++ type, but no image adds it, so the field's type cannot be
    // resolved when the runtime starts.
    Unregistered* other;
    int32_t value;
};
void Broken::RegisterClass(ClassBuilder<Broken>& c)
{
    c.field<&Broken::other>("other");
    c.field<&Broken::value>("value");
}

struct NotDisposable : Object
{
    KV_CLASS(NotDisposable);
};
void NotDisposable::RegisterClass(ClassBuilder<NotDisposable>& c)
{
    // Promises the interface without registering a Dispose method.
    c.implements<IDisposable>();
}

void RegisterBroken(ImageBuilder& image)
{
    image.add<Broken>("Bad", "Broken");
    image.add<NotDisposable>("Bad", "NotDisposable");
}

TEST(ScriptRuntimeStart, ReportsEveryRegistrationErrorAndRefusesToRun)
{
    // The runtime starts once per process; the other tests of this program start it too.
    ExpectInFreshProcess(
        []
        {
            const ImageRegistration list[] = {&RegisterBroken};
            DeclareImage("Bad.dll", list, 1);
            EXPECT_FALSE(Start("test"));
            EXPECT_FALSE(IsRunning());
            // Both messages are searched for in one text, so the first error must not end the
            // checking.
            const std::string& error = StartError();
            EXPECT_NE(error.find("Bad.Broken: field other has a type that no image registered"), std::string::npos)
                << error;
            EXPECT_NE(error.find("Bad.NotDisposable does not implement System.IDisposable.Dispose"), std::string::npos)
                << error;
            // A failed start is final: a second attempt in the same process fails too.
            EXPECT_FALSE(Start("again"));
        });
}
} // namespace
