/*
 * Checks script threads started with ThreadStart: their attachment, name and argument, the report
 * of an exception that leaves one, and concurrent first lookups of a virtual slot. Workers hand
 * their findings to the test through the globals g_Seen and g_Unhandled, which carry no lock; the
 * test reads them after ThreadJoin, when the worker has finished.
 */
#include "Platform/ScriptRuntime/Tests/TestImage.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace srt;

namespace
{
class ScriptThreads : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::StartTestRuntime()); }
    // Removes the handler that one test installs, so that a later test does not report into
    // g_Unhandled.
    void TearDown() override { SetUnhandledExceptionHandler(nullptr); }
};

struct Seen
{
    bool attached = false;
    std::string osName;
    std::string text;
    int32_t count = 0;
};
// A global because the thread entry is a lambda without captures and its one argument is already
// taken by the list.
Seen g_Seen;

std::string g_Unhandled;

void Remember(Object* exception)
{
    g_Unhandled = ClassGetFullName(exception->klass) + ": " + ExceptionGetMessage(exception) + "\n" +
                  ExceptionGetStackTrace(exception);
}

TEST_F(ScriptThreads, StartedThreadsRunAttachedWithTheirArgument)
{
    g_Seen = Seen{};
    auto* list = static_cast<ArrayList*>(ObjectNew(ClassOf<ArrayList>()));
    list->ctor();
    list->Add(StringNew("only the thread's argument holds this"));
    ScriptThread* t = ThreadStart(
        [](Object* argument)
        {
            g_Seen.attached = ThreadCurrent() != nullptr;
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            g_Seen.osName = name;
            GCCollect(); // the argument is on this thread's stack now
            auto* items = static_cast<ArrayList*>(argument);
            // Allocates a thousand boxes after the collection, so a list or string freed too early
            // would likely be overwritten and show in the checks below.
            for (int32_t i = 0; i < 1000; ++i)
                items->Add(Box(i));
            g_Seen.text = StringToUTF8(static_cast<String*>(items->get_Item(0)));
            g_Seen.count = items->get_Count();
        },
        list, "Script worker \xc3\xa9\xc3\xa9");
    ASSERT_NE(t, nullptr);
    // Drops this function's own pointer, so that the worker's argument is what should keep the
    // list alive.
    list = nullptr;
    EXPECT_STREQ(ThreadGetName(t), "Script worker \xc3\xa9\xc3\xa9");
    ThreadJoin(t);
    EXPECT_TRUE(g_Seen.attached);
    EXPECT_EQ(g_Seen.osName, "Script worker "); // 15 bytes would split the first 'é'
    EXPECT_EQ(g_Seen.text, "only the thread's argument holds this");
    EXPECT_EQ(g_Seen.count, 1001);
    EXPECT_EQ(ThreadStart(nullptr, nullptr, "no entry"), nullptr);
}

TEST_F(ScriptThreads, AnEscapingExceptionIsReportedWithTheThreadsOwnFrames)
{
    g_Unhandled.clear();
    SetUnhandledExceptionHandler(&Remember);
    // A frame of the main thread that must not show in the worker's trace.
    ShadowFrame mainFrame(ClassGetMethodByName(ClassOf<test::Enemy>(), "GetHp", 0));
    auto* boss = static_cast<test::Boss*>(ObjectNew(ClassOf<test::Boss>()));
    ScriptThread* t =
        ThreadStart([](Object* argument) { static_cast<test::Boss*>(argument)->OnHit(-1); }, boss, "raiser");
    ASSERT_NE(t, nullptr);
    ThreadJoin(t);
    EXPECT_EQ(g_Unhandled, "System.ArgumentException: negative damage\n  at Game.Boss.OnHit (System.Int32)\n");

    // A native exception is caught at the thread's base as well.
    g_Unhandled.clear();
    t = ThreadStart([](Object*) { throw std::runtime_error("native"); }, nullptr, "native");
    ThreadJoin(t);
    EXPECT_EQ(g_Unhandled.rfind("System.Exception: native\n", 0), 0u) << g_Unhandled;
    // mainFrame is still in scope, and neither worker has added to or removed from this thread's
    // trace.
    EXPECT_EQ(CurrentStackTrace(), "  at Game.Enemy.GetHp ()\n");
}
TEST_F(ScriptThreads, FirstDispatchesOnManyThreadsAgreeOnTheSlot)
{
    const int32_t expected = VirtualSlot(ClassOf<test::Enemy>(), "OnHit");
    ASSERT_GE(expected, 0);
    constexpr size_t kThreads = 8;
    for (int round = 0; round < 20; ++round)
    {
        // A dispatcher's slot before its first call, looked up by all at once.
        detail::CachedSlot slot;
        // Holds the threads back until all are created, so their lookups overlap as far as
        // possible.
        std::atomic<bool> go{false};
        std::vector<int32_t> seen(kThreads, -1);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    while (!go.load())
                        std::this_thread::yield();
                    // Each thread writes its own element of a vector sized beforehand, so the
                    // writes need no lock; the joins come before the read.
                    seen[t] = slot.Get<test::Enemy>("OnHit");
                });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(seen, std::vector<int32_t>(kThreads, expected)) << "round " << round;
    }
}
} // namespace
