// The per-frame call paths beside plain containers: the Update pass of the
// behaviour manager against a vector of behaviours called in order, and the
// delayed-call manager against a bare time-keyed multimap.
#include "Benchmarks/SystemAllocator.h"
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace
{
// Joins the Update list under its execution order; its Update counts.
class BenchBehaviour : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(BenchBehaviour, Behaviour, 260)

public:
    BenchBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~BenchBehaviour() override { m_Node.RemoveFromList(); }

    void Update() override { ++m_Updates; }

    int32_t m_ExecutionOrder = 0;
    int64_t m_Updates = 0;

protected:
    void RegisterWithManager() override { GetBehaviourManager().AddBehaviour(m_Node, m_ExecutionOrder); }
    void UnregisterFromManager() override { m_Node.RemoveFromList(); }

private:
    BehaviourListNode m_Node{this};
};

KAVEL_IMPLEMENT_CLASS(BenchBehaviour)

constexpr int kBehaviourCount = 10000;

// 10k behaviours on game objects of their own, their execution orders -100,
// 0 and 50 mixed in creation order; beside them, the same behaviours in the
// order a pass calls them.
struct BehaviourScene
{
    std::vector<GameObject*> gameObjects;
    std::vector<Behaviour*> inCallOrder;

    BehaviourScene()
    {
        const int32_t orders[] = {-100, 0, 50};
        std::mt19937 random(7);
        std::vector<BenchBehaviour*> behaviours;
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            GameObject* gameObject = MakeActiveGameObject();
            auto* behaviour = static_cast<BenchBehaviour*>(Object::Produce(BenchBehaviour::kClassID));
            behaviour->m_ExecutionOrder = orders[random() % 3];
            gameObject->AddComponentInternal(behaviour);
            gameObjects.push_back(gameObject);
            behaviours.push_back(behaviour);
        }
        std::stable_sort(behaviours.begin(), behaviours.end(),
                         [](const BenchBehaviour* a, const BenchBehaviour* b)
                         { return a->m_ExecutionOrder < b->m_ExecutionOrder; });
        inCallOrder.assign(behaviours.begin(), behaviours.end());
        // Moves the new behaviours out of the pending lists, as a first pass would.
        GetBehaviourManager().IntegratePendingLists();
    }
    ~BehaviourScene() { DestroyGameObjects(gameObjects); }
};

LazyFixture<BehaviourScene> g_BehaviourScene;

void BM_BehaviourManagerUpdate(benchmark::State& state)
{
    // The last behaviour a pass calls counts its updates.
    auto* last = static_cast<BenchBehaviour*>(g_BehaviourScene.Get().inCallOrder.back());
    const int64_t before = last->m_Updates;
    BaseBehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
    {
        manager.Update();
        benchmark::ClobberMemory();
    }
    if (last->m_Updates - before != int64_t(state.iterations()))
        state.SkipWithError("the passes did not update every behaviour");
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_BehaviourManagerUpdate)->Unit(benchmark::kMicrosecond);

void BM_VectorOfBehavioursVirtualUpdate(benchmark::State& state)
{
    const std::vector<Behaviour*>& behaviours = g_BehaviourScene.Get().inCallOrder;
    for (auto _ : state)
    {
        for (Behaviour* behaviour : behaviours)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_VectorOfBehavioursVirtualUpdate)->Unit(benchmark::kMicrosecond);

// --- Delayed calls ----------------------------------------------------------------

constexpr int kCallCount = 100000;
// A frame of 1/60 s; the calls fall due over the next second.
constexpr double kFrameStep = 1.0 / 60.0;

double g_Now = 0.0;
double BenchClock()
{
    return g_Now;
}

int32_t CountCall(Object*, void* userData)
{
    ++*static_cast<int64_t*>(userData);
    return 1;
}

// The same delays for both sides.
const std::vector<float>& Delays()
{
    static const std::vector<float> delays = []
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> delay(0.0f, 1.0f);
        std::vector<float> result(kCallCount);
        for (float& d : result)
            d = delay(random);
        return result;
    }();
    return delays;
}

// The time and delayed-call managers in their context slots, on a clock the
// benchmark advances, and the target of the calls.
struct CallManagers
{
    TimeManager* time;
    DelayedCallManager* calls;
    Object* target;

    CallManagers()
    {
        TimeManager::SetRealtimeFunction(&BenchClock);
        time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        calls = static_cast<DelayedCallManager*>(Object::Produce(DelayedCallManager::kClassID));
        SetManagerInContext(ManagerContext::kTimeManager, time);
        SetManagerInContext(ManagerContext::kDelayedCallManager, calls);
        target = Object::Produce(EditorExtension::kClassID);
        // Past the first frames, which take no step or the default one.
        for (int i = 0; i < 2; ++i)
            NextFrame();
    }
    ~CallManagers()
    {
        DestroySingleObject(target);
        DestroySingleObject(calls);
        DestroySingleObject(time);
        TimeManager::SetRealtimeFunction(nullptr);
    }

    void NextFrame()
    {
        g_Now += kFrameStep;
        time->Update();
    }
};

LazyFixture<CallManagers> g_CallManagers;

void BM_DelayedCallManagerScheduleAndUpdate(benchmark::State& state)
{
    CallManagers& managers = g_CallManagers.Get();
    const std::vector<float>& delays = Delays();
    const InstanceID target = managers.target->GetInstanceID();
    int64_t ran = 0;
    for (auto _ : state)
    {
        for (float delay : delays)
            managers.calls->CallDelayed(&CountCall, target, &ran, nullptr, kRunAfterUpdate, delay, 0.0f);
        while (managers.calls->GetCallCount() > 0)
        {
            managers.NextFrame();
            managers.calls->Update(kRunAfterUpdate);
        }
        benchmark::DoNotOptimize(ran);
    }
    if (ran != int64_t(state.iterations()) * kCallCount)
        state.SkipWithError("not every delayed call ran");
    state.SetItemsProcessed(state.iterations() * kCallCount);
}
BENCHMARK(BM_DelayedCallManagerScheduleAndUpdate)->Unit(benchmark::kMillisecond);

// The reference keeps what a call needs to run and nothing else.
struct Call
{
    DelayedCallFunction callback;
    Object* target;
    void* userData;
};

void BM_MultimapScheduleAndRun(benchmark::State& state)
{
    Object* target = g_CallManagers.Get().target;
    const std::vector<float>& delays = Delays();
    sys::multimap<double, Call> calls;
    double now = 0.0;
    int64_t ran = 0;
    for (auto _ : state)
    {
        for (float delay : delays)
            calls.emplace(now + static_cast<double>(delay), Call{&CountCall, target, &ran});
        while (!calls.empty())
        {
            now += kFrameStep;
            auto it = calls.begin();
            for (; it != calls.end() && it->first <= now; ++it)
                it->second.callback(it->second.target, it->second.userData);
            calls.erase(calls.begin(), it);
        }
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * kCallCount);
}
BENCHMARK(BM_MultimapScheduleAndRun)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel(
        {{Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
         {BenchBehaviour::kClassID, &BenchBehaviour::RegisterClass, nullptr, nullptr},
         {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
         {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr}});
    const bool ran = RunBenchmarks(argc, argv);
    g_BehaviourScene.Reset();
    g_CallManagers.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
