// Culling groups on fake engine functions: the engine's batches reach the
// handler record by record, and the finalizer releases only what Dispose
// did not.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Rendering/CullingGroup.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;

namespace
{
// The fake engine functions and the handlers append to this one log, so a test checks which calls
// happened, in what order and with what values by comparing a list of strings. Events go from Send
// through SendEvents to the handler methods, and disposal goes from the group's own methods to the
// fakes registered for the suite. SetUp empties the log before each test, and a test with two
// phases clears it again in between.
std::vector<std::string> g_CullingApiCalls;

void CullingApiDispose(ScriptingObject* self)
{
    g_CullingApiCalls.push_back("Dispose");
    // The function receives the base pointer, so the cast is needed to reach nativeGroup, which
    // the fake sets to 0 as a sign that nothing is left to release.
    reinterpret_cast<CullingGroup*>(self)->nativeGroup.value = 0;
}
void CullingApiFinalizerFailure(ScriptingObject* self)
{
    g_CullingApiCalls.push_back("FinalizerFailure");
    // With the pointer back at 0, the second Finalize in the finalizer test is expected to log
    // nothing.
    reinterpret_cast<CullingGroup*>(self)->nativeGroup.value = 0;
}

struct CullingApiHandlers : srt::Object
{
    KV_CLASS(CullingApiHandlers);
    // The handlers are static and get no target, so Clearing finds the group through this pointer,
    // which SetUp renews for each test.
    static inline CullingGroup* s_Group = nullptr;
    static void Note(const char* name, CullingStateEvent e)
    {
        // The record {4, 1, 2} sent to First is logged as "first(4,1,2)".
        g_CullingApiCalls.push_back(std::string(name) + "(" + std::to_string(e.index) + "," +
                                    std::to_string(e.previousState) + "," + std::to_string(e.currentState) + ")");
    }
    static void First(CullingStateEvent e) { Note("first", e); }
    static void Second(CullingStateEvent e) { Note("second", e); }
    static void Clearing(CullingStateEvent e)
    {
        Note("clearing", e);
        // This empties the handler while SendEvents is still inside its batch, so the next record
        // has nothing to call.
        s_Group->stateChangeHandler = nullptr;
    }
};
void CullingApiHandlers::RegisterClass(srt::ClassBuilder<CullingApiHandlers>& c)
{
    c.method<&CullingApiHandlers::First>("First");
    c.method<&CullingApiHandlers::Second>("Second");
    c.method<&CullingApiHandlers::Clearing>("Clearing");
}
const srt::ImageRegistration kCullingApiImage[] = {
    [](srt::ImageBuilder& image) { image.add<CullingApiHandlers>("CullingTest", "Handlers"); },
};
// The comma expression declares the image during static initialization and then yields true, which
// SetUp checks before it uses the image's classes.
const bool g_CullingApiImageAtStart = (srt::DeclareImage("ScriptAPICullingTests.dll", kCullingApiImage, 1), true);

CullingGroup::StateChangeHandler* CullingApiHandler(const char* method)
{
    // The delegate has a null target because the handler methods are static. The name must be one
    // that RegisterClass gave to a method.
    return static_cast<CullingGroup::StateChangeHandler*>(
        srt::DelegateNew(srt::ClassOf<CullingGroup::StateChangeHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<CullingApiHandlers>(), method, -1)));
}

class CullingGroupApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // This runs once, before the first SetUp, so the fakes are registered by the time a test
        // disposes or finalizes a group.
        srt::RegisterInternalCall("KavelEngine.CullingGroup::Dispose", &CullingApiDispose);
        srt::RegisterInternalCall("KavelEngine.CullingGroup::FinalizerFailure", &CullingApiFinalizerFailure);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        ASSERT_TRUE(g_CullingApiImageAtStart);
        g_CullingApiCalls.clear();
        // No constructor is called here, and the first test relies on the new group having no
        // handler.
        m_Group = static_cast<CullingGroup*>(srt::ObjectNew(srt::ClassOf<CullingGroup>()));
        CullingApiHandlers::s_Group = m_Group;
    }
    static std::string Send(CullingGroup* group, const std::vector<CullingStateEvent>& events, int32_t count)
    {
        // The result is the text of the raised exception, or an empty string if there was none.
        // The engine side gets a bare pointer into the vector and a separate count, so a test can
        // pass 0 or -2 along with real records.
        return scriptapi_test::RaisedBy(
            [&] { CullingGroup::SendEvents(group, srt::IntPtr{reinterpret_cast<intptr_t>(events.data())}, count); });
    }
    CullingGroup* m_Group = nullptr;
};
} // namespace

// A batch goes to the handler record by record, in order, to every part of a
// combined handler; an empty handler or a count of 0 or less calls nothing.
TEST_F(CullingGroupApiTest, EventsReachTheHandlerOneRecordAtATime)
{
    // The states 128 and 130 do not fit a signed byte: read as one, 130 would be logged as -126.
    const std::vector<CullingStateEvent> events = {{0, 0, 128}, {4, 1, 2}, {9, 130, 3}};
    EXPECT_EQ(Send(m_Group, events, 3), "");
    EXPECT_TRUE(g_CullingApiCalls.empty());

    m_Group->stateChangeHandler = static_cast<CullingGroup::StateChangeHandler*>(
        srt::Delegate::Combine(CullingApiHandler("First"), CullingApiHandler("Second")));
    // The handler is set by now, so the count alone must stop these calls.
    for (int32_t count : {0, -2})
        EXPECT_EQ(Send(m_Group, events, count), "");
    EXPECT_TRUE(g_CullingApiCalls.empty());

    EXPECT_EQ(Send(m_Group, events, 3), "");
    EXPECT_EQ(g_CullingApiCalls,
              (std::vector<std::string>{"first(0,0,128)", "second(0,0,128)", "first(4,1,2)", "second(4,1,2)",
                                        "first(9,130,3)", "second(9,130,3)"}));
}

// No group, or a handler cleared by one of its own calls, ends the dispatch
// with a null-reference exception.
TEST_F(CullingGroupApiTest, AMissingGroupOrAHandlerClearedMidBatchRaisesNullReference)
{
    const std::vector<CullingStateEvent> events = {{1, 0, 128}, {2, 0, 128}};
    // The first 30 characters are the exception's type name and its colon, so the wording of the
    // message is not compared.
    EXPECT_EQ(Send(nullptr, events, 2).substr(0, 30), "System.NullReferenceException:");

    m_Group->stateChangeHandler = CullingApiHandler("Clearing");
    EXPECT_EQ(Send(m_Group, events, 2).substr(0, 30), "System.NullReferenceException:");
    // Only record 1 is logged. A handler that is empty from the start is accepted quietly, but one
    // that becomes empty between records raises.
    EXPECT_EQ(g_CullingApiCalls, std::vector<std::string>{"clearing(1,0,128)"});
}

// A disposed group's finalizer does nothing; one never disposed reports its
// failure, which releases the engine group.
TEST_F(CullingGroupApiTest, TheFinalizerReleasesOnlyAGroupNeverDisposed)
{
    // The fakes only overwrite this value and do not follow it as a pointer, so a nonzero number
    // is enough.
    m_Group->nativeGroup.value = 0x1000;
    m_Group->Dispose();
    m_Group->Finalize();
    EXPECT_EQ(g_CullingApiCalls, std::vector<std::string>{"Dispose"});

    g_CullingApiCalls.clear();
    m_Group->nativeGroup.value = 0x2000;
    m_Group->Finalize();
    m_Group->Finalize();
    EXPECT_EQ(g_CullingApiCalls, std::vector<std::string>{"FinalizerFailure"});
}
