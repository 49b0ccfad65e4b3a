// Shutting down ends the runtime for the whole process, so each test runs in a
// fresh copy of the test program.
#include "Platform/ScriptRuntime/Tests/TestImage.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <thread>

using namespace srt;

namespace
{
__attribute__((noinline)) void DropFinalizables()
{
    for (int i = 0; i < 16; ++i)
    {
        auto* f = static_cast<test::Finalizable*>(ObjectNew(ClassOf<test::Finalizable>()));
        f->id = i;
    }
    volatile char clobber[16384];
    for (size_t i = 0; i < sizeof clobber; ++i)
        clobber[i] = 0;
}

TEST(ScriptRuntimeShutdown, RunsTheLastFinalizersThenRefusesNewWork)
{
    ExpectInFreshProcess(
        []
        {
            ASSERT_TRUE(test::StartTestRuntime());
            test::Finalizable::s_Finalized = 0;
            DropFinalizables();

            // Only the main thread stops the runtime.
            std::thread other([] { Shutdown(); });
            other.join();
            ASSERT_TRUE(IsRunning());

            Shutdown();
            EXPECT_FALSE(IsRunning());
#ifndef KAVEL_SANITIZER_TSAN // collection is off under ThreadSanitizer
            EXPECT_GE(test::Finalizable::s_Finalized, 14);
#endif

            const Method* getHp = ClassGetMethodByName(ClassOf<test::Enemy>(), "GetHp", 0);
            Object* exception = nullptr;
            EXPECT_EQ(MethodInvoke(getHp, ObjectNew(ClassOf<test::Enemy>()), nullptr, &exception, false), nullptr);
            ASSERT_NE(exception, nullptr);
            EXPECT_EQ(exception->klass, ClassOf<InvalidOperationException>());
            EXPECT_EQ(ThreadStart([](Object*) {}, nullptr, "late"), nullptr);
            Thread* attached = reinterpret_cast<Thread*>(1);
            std::thread late([&attached] { attached = ThreadAttach(GetDomain()); });
            late.join();
            EXPECT_EQ(attached, nullptr);
            EXPECT_FALSE(Start("again"));
            Shutdown(); // a second stop does nothing
        });
}

// A call prepared while the runtime ran is refused afterwards, as MethodInvoke
// refuses it: the invoker itself checks.
TEST(ScriptRuntimeShutdown, PreparedCallsAreRefusedAfterShutdown)
{
    ExpectInFreshProcess(
        []
        {
            ASSERT_TRUE(test::StartTestRuntime());
            Object* enemy = ObjectNew(ClassOf<test::Enemy>());
            const PreparedCall prepared = PrepareCall(ClassGetMethodByName(ClassOf<test::Enemy>(), "GetHp", 0), enemy);
            ASSERT_NE(prepared.invoker, nullptr);
            ASSERT_NE(prepared.receiverCall, nullptr);
            Shutdown();
            Object* exception = nullptr;
            EXPECT_EQ(prepared.invoker(prepared.method, ObjectNew(ClassOf<test::Enemy>()), nullptr, &exception, false),
                      nullptr);
            ASSERT_NE(exception, nullptr);
            EXPECT_EQ(exception->klass, ClassOf<InvalidOperationException>());
            // The update lists' shape of the call gives the refusal as its exception.
            auto* refusal = static_cast<Object*>(prepared.receiverCall(prepared.method, enemy));
            ASSERT_NE(refusal, nullptr);
            EXPECT_EQ(refusal->klass, ClassOf<InvalidOperationException>());
        });
}
} // namespace
