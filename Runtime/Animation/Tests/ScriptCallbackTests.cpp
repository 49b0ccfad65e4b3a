/*
 * Registers a small script image of C++-backed classes and checks how playables look up, call and
 * log the callbacks of such classes. The script methods append text to one shared list, g_Calls,
 * so a test compares order and arguments as plain strings; the fixture empties that list before
 * each test. The image must be declared before the runtime starts, so a namespace-scope constant
 * does it during static initialisation and SetUp starts the runtime later. Each test ends by
 * running the pending destroys, after it has handed its playables to DestroyPlayableTree.
 */
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <string>
#include <vector>

using namespace animation_test;

namespace callback_test
{
using namespace srt;

std::vector<std::string> g_Calls;

struct FrameDataValue
{
    KV_CLASS(FrameDataValue);
    uint32_t frameCounter;
    double time;
    double lastTime;
    float timeScale;
};

struct HandleValue
{
    KV_CLASS(HandleValue);
    IntPtr node;
    int32_t version;
};

// OnDestroy sits in a base class on purpose: a lookup that starts at Recorder finds it only by
// climbing to the parent.
struct CallbackBase : srt::Object
{
    KV_CLASS(CallbackBase);
    void OnDestroy() { g_Calls.push_back("OnDestroy"); }
};

struct Recorder : CallbackBase
{
    KV_CLASS(Recorder);
    void PrepareFrame(FrameDataValue frame)
    {
        // std::to_string prints floating-point values with six decimals, so a time of 0.5 is
        // recorded as 0.500000; the expected strings must be written that way.
        g_Calls.push_back("PrepareFrame " + std::to_string(frame.frameCounter) + " " + std::to_string(frame.time) +
                          " " + std::to_string(frame.timeScale));
    }
    void ProcessFrame(FrameDataValue frame, srt::Object* data)
    {
        g_Calls.push_back("ProcessFrame " + std::to_string(frame.frameCounter) + (data ? " data" : " null"));
    }
    void OnSetTime(float time) { g_Calls.push_back("OnSetTime " + std::to_string(time)); }
};

// Raises before it records anything, so a call leaves no entry in g_Calls and shows up only in the
// log.
struct Thrower : srt::Object
{
    KV_CLASS(Thrower);
    void PrepareFrame(FrameDataValue) { RaiseInvalidOperation("boom"); }
};

// Has no callback at all, which is the case the lookup answers with -1.
struct Silent : srt::Object
{
    KV_CLASS(Silent);
};

// Records whether the handle arrives before or after the constructor. Only ctor sets the
// constructed flag, so the test relies on a new object starting with it false.
struct Bound : srt::Object
{
    KV_CLASS(Bound);
    IntPtr node;
    int32_t version;
    bool constructed;
    // The version comes first and the pointer second, the reverse of the order in which the fields
    // are declared.
    void SetHandle(int32_t v, IntPtr n)
    {
        version = v;
        node = n;
        g_Calls.push_back(constructed ? "SetHandle after ctor" : "SetHandle");
    }
    void ctor()
    {
        constructed = true;
        g_Calls.push_back("ctor");
    }
};

void FrameDataValue::RegisterClass(ClassBuilder<FrameDataValue>& c)
{
    // The script name is frameCount although the C++ member is frameCounter; a search by name has
    // to use the registered one.
    c.field<&FrameDataValue::frameCounter>("frameCount");
    c.field<&FrameDataValue::time>("time");
    c.field<&FrameDataValue::lastTime>("lastTime");
    c.field<&FrameDataValue::timeScale>("timeScale");
}
void HandleValue::RegisterClass(ClassBuilder<HandleValue>& c)
{
    c.field<&HandleValue::node>("m_Ptr");
    c.field<&HandleValue::version>("m_Version");
}
void CallbackBase::RegisterClass(ClassBuilder<CallbackBase>& c)
{
    c.method<&CallbackBase::OnDestroy>("OnDestroy");
}
void Recorder::RegisterClass(ClassBuilder<Recorder>& c)
{
    c.extends<CallbackBase>();
    c.method<&Recorder::PrepareFrame>("PrepareFrame");
    c.method<&Recorder::ProcessFrame>("ProcessFrame");
    c.method<&Recorder::OnSetTime>("OnSetTime");
}
void Thrower::RegisterClass(ClassBuilder<Thrower>& c)
{
    c.method<&Thrower::PrepareFrame>("PrepareFrame");
}
void Silent::RegisterClass(ClassBuilder<Silent>&) {}
void Bound::RegisterClass(ClassBuilder<Bound>& c)
{
    c.field<&Bound::node>("node");
    c.field<&Bound::version>("version");
    c.field<&Bound::constructed>("constructed");
    c.method<&Bound::SetHandle>("SetHandle");
    c.constructor<&Bound::ctor>();
}

void RegisterImage(ImageBuilder& image)
{
    image.add<FrameDataValue>("DirectorTest", "FrameData");
    image.add<HandleValue>("DirectorTest", "HandleValue");
    image.add<CallbackBase>("DirectorTest", "CallbackBase");
    image.add<Recorder>("DirectorTest", "Recorder");
    image.add<Thrower>("DirectorTest", "Thrower");
    image.add<Silent>("DirectorTest", "Silent");
    image.add<Bound>("DirectorTest", "Bound");
}
const ImageRegistration kImage[] = {&RegisterImage};
// Declared before the runtime starts.
const bool g_Declared = (DeclareImage("DirectorTest.dll", kImage, 1), true);
} // namespace callback_test

namespace
{
ScriptingClassPtr TestClass(const char* name)
{
    return ScriptingClassFromName(ScriptingImageOpen("DirectorTest.dll"), "DirectorTest", name);
}

class ScriptCallbackTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        // The constant is true once its initialiser has called DeclareImage. A failed assertion
        // here makes googletest skip the test body, so no test runs without the runtime.
        ASSERT_TRUE(callback_test::g_Declared && StartScriptRuntime());
        callback_test::g_Calls.clear();
    }
};

TEST_F(ScriptCallbackTest, CallbackIndicesAreCachedPerClass)
{
    ScriptingClassPtr silent = TestClass("Silent");
    ScriptingClassPtr recorder = TestClass("Recorder");
    ASSERT_NE(silent, nullptr);
    ASSERT_NE(recorder, nullptr);
    // The exact numbers need a cache that is empty when the test starts: Recorder gets 1, Thrower
    // 2, and asking for Recorder again still gives 1 instead of a new 3. Silent takes no number,
    // or Recorder would not be first.
    EXPECT_EQ(LookUpScriptCallbacks(silent), -1);
    EXPECT_EQ(LookUpScriptCallbacks(recorder), 1);
    EXPECT_EQ(LookUpScriptCallbacks(TestClass("Thrower")), 2);
    EXPECT_EQ(LookUpScriptCallbacks(recorder), 1);
    // Indices count from 1, so Recorder's index 1 is element 0 of the records.
    const ScriptCallbackRecord& record = GetDirectorManager().GetCallbackCache().records[0];
    EXPECT_NE(record.methods[ScriptCallbackRecord::kPrepareFrame], nullptr);
    EXPECT_EQ(record.methods[ScriptCallbackRecord::kOnSetPlayState], nullptr);
    // Found in the base class.
    EXPECT_NE(record.methods[ScriptCallbackRecord::kOnDestroy], nullptr);

    Playable* plain = New<Playable>();
    Playable* scripted = KavelNew<Playable>(kMemDirector, silent, 0u);
    // A playable without a script class does not report that it has no callbacks; only one whose
    // class was looked up and found empty does.
    EXPECT_FALSE(plain->HasNoScriptCallbacks());
    EXPECT_TRUE(scripted->HasNoScriptCallbacks());
    EXPECT_EQ(scripted->GetScriptClass(), silent);
    EXPECT_TRUE(scripted->IsOfClass(silent));
    EXPECT_FALSE(scripted->IsOfClass(recorder));
    DestroyPlayableTree(plain);
    DestroyPlayableTree(scripted);
    GetDirectorManager().ProcessPendingDestroys();
}

TEST_F(ScriptCallbackTest, CallbacksReceiveTheirArgumentsAndFailuresAreLogged)
{
    Playable* node = KavelNew<Playable>(kMemDirector, TestClass("Recorder"), 0u);
    Playable* thrower = KavelNew<Playable>(kMemDirector, TestClass("Thrower"), 0u);
    // Makes the thrower an input of node, so the single pass from node reaches both and destroying
    // node's tree covers both.
    ConnectPlayables(thrower, node, 0, -1);
    FrameData frame;
    frame.frameCounter = 7;
    frame.time = 0.5;
    frame.timeScale = 2.0f;
    LogCollector log;
    PlayableTraversal visitor;
    PreparePlayableTree(visitor, frame, node, nullptr, 0);
    EXPECT_FALSE(visitor.noScriptCallbacks);
    node->ProcessFrame(0, frame, nullptr, nullptr);
    node->SetTime(1.25);
    DestroyPlayableTree(node);
    GetDirectorManager().ProcessPendingDestroys();
    // Thrower declares no OnDestroy and fails in PrepareFrame, so all four entries come from the
    // Recorder node. The list is compared after the pending destroys have run, when OnDestroy has
    // surely been recorded.
    EXPECT_EQ(callback_test::g_Calls,
              (std::vector<std::string>{"PrepareFrame 7 0.500000 2.000000", "ProcessFrame 7 null",
                                        "OnSetTime 1.250000", "OnDestroy"}));
    // The thrower's failure is logged once (this image has no trace utility
    // to render its text) and the pass went on.
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(ScriptCallbackTest, ProcessFrameLooksCallbacksUpOnFirstUse)
{
    ScriptingObjectPtr object = ScriptingObjectNew(TestClass("Recorder"));
    Playable* node = New<Playable>();
    // A node given an object later, as a subclass may do: still index 0.
    EXPECT_EQ(node->GetCallbackIndex(), 0);
    // The class argument is null here, so the callbacks can only be found through the object's own
    // class.
    Playable* withObject = KavelNew<Playable>(kMemDirector, nullptr, object, 0u);
    // Compared with 0 and not with a fixed number, since the index depends on how many classes
    // were cached before.
    EXPECT_GT(withObject->GetCallbackIndex(), 0);
    node->ProcessFrame(0, FrameData{}, nullptr, nullptr);
    // With neither a class nor an object there is nothing to look up, so the index stays 0 and
    // does not turn into -1.
    EXPECT_EQ(node->GetCallbackIndex(), 0);
    DestroyPlayableTree(node);
    DestroyPlayableTree(withObject);
    GetDirectorManager().ProcessPendingDestroys();
}

TEST_F(ScriptCallbackTest, CastsBindValueTypesAndClassesToTheHandle)
{
    ScriptingClassPtr bound = TestClass("Bound");
    Playable* node = KavelNew<Playable>(kMemDirector, bound, 0u);
    // Drops whatever was recorded while the playable was created, leaving only the calls made by
    // the cast.
    callback_test::g_Calls.clear();
    ScriptingObjectPtr object = CastPlayableToScriptObject(node, bound);
    ASSERT_NE(object, nullptr);
    const PlayableHandle handle = GetPlayableHandle(node);
    auto* managed = reinterpret_cast<callback_test::Bound*>(object);
    EXPECT_EQ(managed->node.value, reinterpret_cast<intptr_t>(handle.node));
    EXPECT_EQ(managed->version, static_cast<int32_t>(handle.version));
    // The handle is set before the constructor runs, so a script constructor can already use it.
    EXPECT_EQ(callback_test::g_Calls, (std::vector<std::string>{"SetHandle", "ctor"}));
    // The node was created for Bound, so a cast to an unrelated class gives null.
    EXPECT_EQ(CastPlayableToScriptObject(node, TestClass("Silent")), nullptr);
    DestroyPlayableTree(node);

    ScriptingClassPtr valueClass = TestClass("HandleValue");
    Playable* valueNode = KavelNew<Playable>(kMemDirector, valueClass, 0u);
    ScriptingObjectPtr boxed = CastPlayableToScriptObject(valueNode, valueClass);
    ASSERT_NE(boxed, nullptr);
    // A value type comes back boxed, so its fields are reached by unboxing; Bound is a class and
    // could be read straight through the object pointer.
    const auto* fields = static_cast<const callback_test::HandleValue*>(ScriptingObjectUnbox(boxed));
    const PlayableHandle valueHandle = GetPlayableHandle(valueNode);
    EXPECT_EQ(fields->node.value, reinterpret_cast<intptr_t>(valueHandle.node));
    EXPECT_EQ(fields->version, static_cast<int32_t>(valueHandle.version));
    DestroyPlayableTree(valueNode);
    GetDirectorManager().ProcessPendingDestroys();
}
} // namespace
