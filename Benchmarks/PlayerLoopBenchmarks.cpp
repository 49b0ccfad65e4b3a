// One player-loop pass of an empty world with every hook slot empty, beside a
// reference frame that makes the same manager calls around 49 null-checked
// function-pointer calls: the cost of the loop's fixed order and slots.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopHooks.h"

namespace
{
// The time manager and delayed-call manager the loop reads.
struct PlayerLoopBenchManagers
{
    PlayerLoopBenchManagers()
    {
        time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        time->ResetToDefaults();
        time->ResetTime(true);
        calls = static_cast<DelayedCallManager*>(Object::Produce(DelayedCallManager::kClassID));
        SetManagerInContext(ManagerContext::kTimeManager, time);
        SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
    }
    ~PlayerLoopBenchManagers()
    {
        DestroySingleObject(calls);
        DestroySingleObject(time);
    }
    TimeManager* time;
    DelayedCallManager* calls;
};

LazyFixture<PlayerLoopBenchManagers> g_PlayerLoopBenchManagers;

void BM_PlayerLoopPass(benchmark::State& state)
{
    const TimeManager& time = *g_PlayerLoopBenchManagers.Get().time;
    const int32_t framesBefore = time.GetFrameCount();
    for (auto _ : state)
        PlayerLoop(true);
    if (time.GetFrameCount() == framesBefore)
        state.SkipWithError("the passes advanced no frame");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerLoopPass);

// The same manager calls in the loop's order, and the 49 slots as one plain
// null-checked sweep.
void BM_ReferenceFramePass(benchmark::State& state)
{
    PlayerLoopBenchManagers& managers = g_PlayerLoopBenchManagers.Get();
    PlayerLoopHook slots[PlayerLoopHooks::kSlotCount] = {};
    benchmark::DoNotOptimize(slots);
    for (auto _ : state)
    {
        managers.time->Update();
        GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
        GetPreloadManager().UpdatePreloading();
        managers.calls->Update(4);
        while (managers.time->StepFixedTime())
            managers.calls->Update(1);
        GetBehaviourManager().Update();
        managers.calls->Update(2);
        GetLateBehaviourManager().Update();
        managers.calls->Update(2);
        GetUpdateManager().Update();
        managers.calls->Update(32);
        for (PlayerLoopHook hook : slots)
            if (hook != nullptr)
                hook(0);
        GetMemoryManager().FrameMaintenance(false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceFramePass);
// bench-target: BM_PlayerLoopPass <= 2x BM_ReferenceFramePass
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel(
        {{Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
         {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
         {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr}});
    const bool ran = RunBenchmarks(argc, argv);
    g_PlayerLoopBenchManagers.Reset();
    DestroyPreloadManager();
    StopObjectModel();
    return ran ? 0 : 1;
}
