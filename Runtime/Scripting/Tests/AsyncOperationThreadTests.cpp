// Scripts poll an operation through its bindings on the main thread while the
// loading thread moves it along.
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

#include <gtest/gtest.h>

#include <atomic>

namespace objbind_test
{
namespace
{
// Reports its progress in steps from the loading thread.
class SteppedLoad : public PreloadManagerOperation
{
public:
    void RunOnLoadingThread() override
    {
        for (int step = 1; step <= 20; ++step)
        {
            SetProgress(step / 20.0f);
            ::Thread::Sleep(0.0005);
        }
    }
};

class AsyncOperationThreadTest : public ObjectBindingTest
{
protected:
    void TearDown() override
    {
        DestroySubstanceSystem();
        DestroyPreloadManager();
        ObjectBindingTest::TearDown();
    }
};
} // namespace

TEST_F(AsyncOperationThreadTest, ScriptsPollAnOperationWhileTheLoadingThreadRunsIt)
{
    // The creation reference is the script object's; the queue takes its own.
    auto* operation = new SteppedLoad();
    // Any object with a handle after its header serves as the script operation.
    Obj holder = ScriptingObjectNew(ClassOf<Pinger>());
    SetPlainHandle(holder, operation);
    GetPreloadManager().AddToQueue(operation);

    auto* isDone = scripting_test::CheckedBinding<bool(Obj)>("KavelEngine.AsyncOperation::get_isDone()");
    auto* progress = scripting_test::CheckedBinding<float(Obj)>("KavelEngine.AsyncOperation::get_progress()");
    auto* getPriority = scripting_test::CheckedBinding<int32_t(Obj)>("KavelEngine.AsyncOperation::get_priority()");
    auto* setPriority =
        scripting_test::CheckedBinding<void(Obj, int32_t)>("KavelEngine.AsyncOperation::set_priority(System.Int32)");
    float last = 0.0f;
    int32_t polls = 0;
    while (!isDone(holder))
    {
        const float now = progress(holder);
        EXPECT_GE(now, last);
        last = now;
        setPriority(holder, polls % 3);
        EXPECT_EQ(getPriority(holder), polls % 3);
        GetPreloadManager().UpdatePreloading();
        ::Thread::Sleep(0.0002);
        ASSERT_LT(++polls, 200000);
    }
    EXPECT_EQ(progress(holder), 1.0f);
    scripting_test::CheckedBinding<void(Obj)>("KavelEngine.AsyncOperation::InternalDestroy()")(holder);
    SetPlainHandle(holder, nullptr);
}

TEST_F(AsyncOperationThreadTest, ResourceLoadsReturnOnceTheSubstanceSystemIsIdle)
{
    const char* const members[] = {"KavelEngine.Resources::Load(System.String,System.Type)",
                                   "KavelEngine.Resources::LoadAll(System.String,System.Type)"};
    for (const char* member : members)
    {
        // A new system is busy until its generation thread takes the first hand-over.
        CreateSubstanceSystem();
        ASSERT_TRUE(IsSubstanceSystemBusy());
        scripting_test::CheckedBinding<Obj(Obj, Obj)>(member)(Str("items"),
                                                              TypeOf<scripting_test::GameObjectClass>());
        EXPECT_FALSE(IsSubstanceSystemBusy()) << member;
        DestroySubstanceSystem();
    }
}
} // namespace objbind_test
