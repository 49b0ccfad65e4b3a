/*
 * Calls KV_BINDING wrappers against fake engine functions and checks how a wrapper finds its
 * function, what it keeps and what it passes on. A test registers a fake under a name with no
 * parameter list, then calls the wrapper, whose own name carries one. The first successful call
 * fills the wrapper's slot for the rest of the process, so registration has to come before it and
 * the tests use separate method names. Two further tests cover a class's static initializer and
 * first calls made by four threads at once.
 */
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>


using kvapi::ToBinding;
using scriptapi_test::RaisedBy;

namespace
{
int32_t FrameChildCountSeven(ScriptingObject*)
{
    return 7;
}
int32_t FrameChildCountEight(ScriptingObject*)
{
    return 8;
}
int32_t FrameTwice(int32_t value)
{
    return value * 2;
}

int g_FrameNullInstanceCalls = 0;
// Starts as a non-null marker that is never dereferenced, so the later check for null can pass
// only if the fake really ran and stored its argument.
ScriptingObject* g_FrameNullInstanceSeen = reinterpret_cast<ScriptingObject*>(1);
// As the engine side does for a null or destroyed instance.
void FrameRaiseForNullInstance(ScriptingObject* self)
{
    ++g_FrameNullInstanceCalls;
    g_FrameNullInstanceSeen = self;
    if (self == nullptr)
        srt::Raise("System", "NullReferenceException", "");
}

void FrameWritesNothing(ScriptingObject*, Vector3f*) {}

// The wrappers under test; each use of KV_BINDING is one wrapper with its own slot.
int32_t FrameGetChildCount(ScriptingObject* self)
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.FrameTest::get_childCount()")(self);
}
int32_t FrameGetReplaced(ScriptingObject* self)
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.FrameTest::get_replaced()")(self);
}
int32_t FrameMissing(int32_t value)
{
    return KV_BINDING(int32_t(int32_t), "KavelEngine.FrameTest::Missing(System.Int32)")(value);
}
void FrameSetActive(ScriptingObject* self)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.FrameTest::SetActive()")(self);
}
// A value-type property read: the accessor zero-fills the record the engine writes.
KavelEngine::Vector3 FrameGetPosition(ScriptingObject* self)
{
    // FrameWritesNothing leaves the record alone, so whatever is set up here is exactly what the
    // caller gets back.
    KavelEngine::Vector3 value{};
    KV_BINDING(void(ScriptingObject*, Vector3f*), "KavelEngine.FrameTest::INTERNAL_get_position(KavelEngine.Vector3&)")
    (self, &kvapi::ToBindingRecord<Vector3f>(value));
    return value;
}

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime()); }
};
} // namespace

TEST_F(FrameTest, RegisteredNameWithoutArgumentsResolvesTheWrapperThatHasThem)
{
    srt::RegisterInternalCall("KavelEngine.FrameTest::get_childCount", &FrameChildCountSeven);
    EXPECT_EQ(FrameGetChildCount(nullptr), 7);
}

// A failed resolution stores nothing: every call fails the same way until the
// name is registered, and then the wrapper finds it.
TEST_F(FrameTest, UnregisteredNameRaisesMissingMethodOnEveryCallAndStoresNothing)
{
    const std::string expected = "System.MissingMethodException: KavelEngine.FrameTest::Missing(System.Int32)";
    EXPECT_EQ(RaisedBy([] { FrameMissing(1); }), expected);
    EXPECT_EQ(RaisedBy([] { FrameMissing(2); }), expected);
    srt::RegisterInternalCall("KavelEngine.FrameTest::Missing", &FrameTwice);
    // The same wrapper that failed twice now succeeds: 21 * 2 = 42. A remembered failure would
    // raise here instead.
    EXPECT_EQ(FrameMissing(21), 42);
}

TEST_F(FrameTest, ReplacingTheRegistrationAfterTheFirstCallHasNoEffect)
{
    srt::RegisterInternalCall("KavelEngine.FrameTest::get_replaced", &FrameChildCountSeven);
    EXPECT_EQ(FrameGetReplaced(nullptr), 7);
    srt::RegisterInternalCall("KavelEngine.FrameTest::get_replaced", &FrameChildCountEight);
    // Still 7, not 8: the slot filled by the first call is used without looking the name up again.
    EXPECT_EQ(FrameGetReplaced(nullptr), 7);
}

TEST_F(FrameTest, NullInstanceReachesTheEngineFunctionWhichRaises)
{
    srt::RegisterInternalCall("KavelEngine.FrameTest::SetActive", &FrameRaiseForNullInstance);
    // The fake raises with an empty message, so the text ends right after the colon and space.
    EXPECT_EQ(RaisedBy([] { FrameSetActive(nullptr); }), "System.NullReferenceException: ");
    EXPECT_EQ(g_FrameNullInstanceCalls, 1);
    EXPECT_EQ(g_FrameNullInstanceSeen, nullptr);
}

TEST_F(FrameTest, ValueTypeReadThatTheEngineDoesNotWriteReturnsTheZeroRecord)
{
    srt::RegisterInternalCall("KavelEngine.FrameTest::INTERNAL_get_position", &FrameWritesNothing);
    KavelEngine::Vector3 position = FrameGetPosition(nullptr);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
}

namespace
{
struct FrameStaticsOwner
{
    static inline int s_Runs = 0;
    static inline int s_Value = 0;
    static void StaticInitializer()
    {
        ++s_Runs;
        // Differs from the field's initial 0, so a result of -1 shows that the initializer ran
        // before the value was read.
        s_Value = -1;
    }
    static int Value()
    {
        // Must come before the read of s_Value; in the other order the first call would return 0.
        kvapi::RunClassConstructor<FrameStaticsOwner>();
        return s_Value;
    }
};
} // namespace

TEST(FrameStaticsTest, StaticInitializerRunsOnceBeforeTheFirstUse)
{
    // Reads the field directly, without going through Value(), so the check does not itself start
    // the initializer.
    EXPECT_EQ(FrameStaticsOwner::s_Runs, 0);
    EXPECT_EQ(FrameStaticsOwner::Value(), -1);
    // A second run of the initializer would put -1 back over this 5.
    FrameStaticsOwner::s_Value = 5;
    EXPECT_EQ(FrameStaticsOwner::Value(), 5);
    EXPECT_EQ(FrameStaticsOwner::s_Runs, 1);
}

namespace
{
int32_t FrameThreadsWrapper(int32_t value)
{
    return KV_BINDING(int32_t(int32_t), "KavelEngine.FrameTest::Concurrent(System.Int32)")(value);
}
} // namespace

// Threads making a wrapper's first call at once each resolve and store the same function.
TEST(FrameThreadsTest, FirstCallsFromSeveralThreadsAtOnceAllReachTheFunction)
{
    srt::RegisterInternalCall("KavelEngine.FrameTest::Concurrent", &FrameTwice);
    std::atomic<int> ready{0};
    std::atomic<int32_t> sum{0};
    std::vector<std::thread> threads;
    for (int32_t i = 1; i <= 4; ++i)
        threads.emplace_back(
            [&, i]
            {
                ready.fetch_add(1);
                // Spins until all four threads have arrived, so that their first calls overlap
                // instead of running one after another.
                while (ready.load() < 4)
                {
                }
                sum.fetch_add(FrameThreadsWrapper(i));
            });
    for (std::thread& thread : threads)
        thread.join();
    // Each thread adds twice its number: 2 + 4 + 6 + 8 = 20.
    EXPECT_EQ(sum.load(), 20);
}
