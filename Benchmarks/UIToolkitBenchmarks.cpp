// The UI toolkit's indexed set beside a native hash map with a vector doing
// the same swap-removal, and event delivery up a ten-level hierarchy beside a
// hand-written walk making the same engine queries (over the toolkit tests'
// fake engine, so both rows pay the same for every query).
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "UIToolkit/Core/IndexedSet.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unordered_map>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::EventSystems;

namespace
{
constexpr int32_t kSetItems = 10000;
constexpr int kLevels = 10;

// Counts handler calls. Both click benchmarks reset it before their loop and compare it with the
// iteration count afterwards.
int64_t g_BenchClicks = 0;

struct BenchClickHandler : MonoBehaviour
{
    KV_CLASS(BenchClickHandler);
    void OnPointerClick(PointerEventData*) { ++g_BenchClicks; }
};
// Serves twice: as the items of the set benchmarks, and as the components a click has to pass over
// in the hierarchy.
struct BenchPlain : MonoBehaviour
{
    KV_CLASS(BenchPlain);
};
void BenchClickHandler::RegisterClass(srt::ClassBuilder<BenchClickHandler>& c)
{
    // The implemented interface is what the class test in the hand-written walk looks for.
    // BenchPlain does not declare it and is passed over.
    c.extends<MonoBehaviour>().implements<IPointerClickHandler>();
    c.method<&BenchClickHandler::OnPointerClick>("OnPointerClick");
}
void BenchPlain::RegisterClass(srt::ClassBuilder<BenchPlain>& c)
{
    c.extends<MonoBehaviour>();
}
const srt::ImageRegistration kBenchImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<BenchClickHandler>("UiBench", "BenchClickHandler");
        image.add<BenchPlain>("UiBench", "BenchPlain");
    },
};
// The comma expression declares the image during static initialisation, before main starts the
// engine, and then yields true. The flag therefore says nothing about whether the declaration
// succeeded.
const bool g_BenchImageAtStart = (srt::DeclareImage("UIToolkitBenchmarks.dll", kBenchImage, 1), true);

// Distinct plain objects, kept alive for the whole run.
std::vector<srt::Object*>& BenchItems()
{
    // Built on the first call, so the engine must already be started. Both set benchmarks then
    // work on the same objects in the same order.
    static std::vector<srt::Object*> items = []
    {
        std::vector<srt::Object*> made;
        for (int32_t i = 0; i < kSetItems; ++i)
            made.push_back(uitest::UiKeep(srt::ObjectNew(srt::ClassOf<BenchPlain>())));
        return made;
    }();
    return items;
}

using BenchSet = UI::Collections::IndexedSet<srt::Object*>;

// Each iteration adds, finds and removes all items, so the set is empty again when the next one
// begins.
void BM_IndexedSetAddContainsRemove(benchmark::State& state)
{
    if (!g_BenchImageAtStart || !uitest::StartUiFakeEngine())
        return state.SkipWithError("runtime did not start");
    std::vector<srt::Object*>& items = BenchItems();
    auto* set = uitest::UiKeep(kvapi::NewObject<BenchSet>());
    set->ctor();
    // One fill grows the storage, as the reference reserves.
    for (srt::Object* item : items)
        set->Add(item);
    set->Clear();
    int64_t found = 0;
    for (auto _ : state)
    {
        for (srt::Object* item : items)
            set->Add(item);
        for (srt::Object* item : items)
            found += set->Contains(item) ? 1 : 0;
        for (srt::Object* item : items)
            set->Remove(item);
    }
    // Checked after the timing: each iteration must find all 10,000 items, and the last must leave
    // nothing behind.
    if (found != int64_t(kSetItems) * int64_t(state.iterations()) || set->get_Count() != 0)
        state.SkipWithError("the set did not hold and drop every item");
    state.SetItemsProcessed(state.iterations() * kSetItems);
}

void BM_ReferenceHashMapAddContainsRemove(benchmark::State& state)
{
    if (!g_BenchImageAtStart || !uitest::StartUiFakeEngine())
        return state.SkipWithError("runtime did not start");
    std::vector<srt::Object*>& items = BenchItems();
    std::unordered_map<const void*, int> index;
    // Reserving avoids rehashing and vector growth inside the timed loop. The map still allocates
    // and frees a node for each entry there.
    index.reserve(kSetItems);
    std::vector<const void*> list;
    list.reserve(kSetItems);
    int64_t found = 0;
    for (auto _ : state)
    {
        for (srt::Object* item : items)
        {
            list.push_back(item);
            // The map holds each item's position in the list, which is the size after the push
            // less one. The items are distinct; for a duplicate, emplace would keep the old
            // position.
            index.emplace(item, static_cast<int>(list.size()) - 1);
        }
        for (srt::Object* item : items)
            found += index.find(item) != index.end() ? 1 : 0;
        // Removal runs in insertion order, so the first half of the items each pull the last one
        // into their place and the second half are then found at the end. With items 0 1 2 3,
        // removing 0 gives 3 1 2, removing 1 gives 3 2, and 2 and 3 are then popped without a
        // move.
        for (srt::Object* item : items)
        {
            auto it = index.find(item);
            // Read before the erase, which invalidates the iterator.
            const int at = it->second;
            index.erase(it);
            const int last = static_cast<int>(list.size()) - 1;
            // The test is needed for correctness too: for the last item, list[at] is the item
            // being removed, and the assignment through index[] would insert its key again.
            if (at != last)
            {
                list[at] = list[last];
                index[list[at]] = at;
            }
            list.pop_back();
        }
    }
    if (found != int64_t(kSetItems) * int64_t(state.iterations()) || !list.empty() || !index.empty())
        state.SkipWithError("the map did not hold and drop every item");
    state.SetItemsProcessed(state.iterations() * kSetItems);
}

// Ten levels under the handler, each with two components that do not handle clicks.
struct BenchChain
{
    uitest::UiNode* leaf = nullptr;
    uitest::UiNode* top = nullptr;
    PointerEventData* data = nullptr;
};
// Makes 11 nodes: the top with the handler and ten below it. A click from the leaf passes 20 plain
// components before it meets the handler. Both click benchmarks share the one chain.
BenchChain& BenchHierarchy()
{
    static BenchChain chain = []
    {
        BenchChain made;
        // Inside the static's initialiser, so it runs once, on the first call, before any node is
        // made.
        uitest::Ui().recordQueries = false;
        made.top = uitest::UiMakeNode("top");
        uitest::UiAddComponent<BenchClickHandler>(made.top, "handler");
        uitest::UiNode* parent = made.top;
        for (int level = 0; level < kLevels; ++level)
        {
            parent = uitest::UiMakeNode("level", parent);
            uitest::UiAddComponent<BenchPlain>(parent, "a");
            uitest::UiAddComponent<BenchPlain>(parent, "b");
        }
        made.leaf = parent;
        made.data = uitest::UiKeep(kvapi::NewObject<PointerEventData>());
        made.data->ctor(nullptr);
        return made;
    }();
    return chain;
}

void BM_ExecuteHierarchyTenLevels(benchmark::State& state)
{
    if (!g_BenchImageAtStart || !uitest::StartUiFakeEngine())
        return state.SkipWithError("runtime did not start");
    BenchChain& chain = BenchHierarchy();
    EventFunction<IPointerClickHandler>* click = ExecuteEvents::get_pointerClickHandler();
    g_BenchClicks = 0;
    GameObject* reached = nullptr;
    for (auto _ : state)
        reached =
            ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(chain.leaf->gameObject, chain.data, click).object();
    // The object reached tells only about the last iteration; the click count covers all of them.
    if (reached != chain.top->gameObject || g_BenchClicks != int64_t(state.iterations()))
        state.SkipWithError("the click did not reach the handler every time");
    state.SetItemsProcessed(state.iterations());
}

void BM_ReferenceHandWrittenWalk(benchmark::State& state)
{
    if (!g_BenchImageAtStart || !uitest::StartUiFakeEngine())
        return state.SkipWithError("runtime did not start");
    BenchChain& chain = BenchHierarchy();
    // One list serves every node and iteration, so the walk does not create a list per level.
    auto* components = uitest::UiKeep(kvapi::NewObject<srt::List<Ref<Component>>>());
    components->ctor();
    const srt::Class* handlerClass = srt::ClassOf<IPointerClickHandler>();
    const srt::Class* behaviourClass = srt::ClassOf<Behaviour>();
    g_BenchClicks = 0;
    GameObject* reached = nullptr;
    for (auto _ : state)
    {
        // Must be reset each time, or the loop condition would end the next walk before its first
        // node.
        reached = nullptr;
        for (Ref<Transform> t = chain.leaf->gameObject->get_transform(); t != nullptr && reached == nullptr;
             t = t->get_parent())
        {
            Ref<GameObject> go = t->get_gameObject();
            // Continue still steps to the parent, so an inactive object is passed over and does
            // not end the walk.
            if (!go->get_activeInHierarchy())
                continue;
            components->Clear();
            go->GetComponents<Component>(components);
            for (int32_t i = 0; i < components->get_Count(); ++i)
            {
                Component* c = components->get_Item(i).object();
                if (!srt::ClassIsSubclassOf(c->klass, handlerClass))
                    continue;
                // Only a Behaviour can be disabled, and the cast is valid only once the class test
                // has passed. A handler of another class gets the event without the enabled test.
                if (srt::ClassIsSubclassOf(c->klass, behaviourClass) &&
                    !static_cast<Behaviour*>(c)->get_isActiveAndEnabled())
                    continue;
                // The inner loop goes on after a hit, so every handler on this object gets the
                // click. The outer condition then stops the walk from going higher.
                IPointerClickHandler::OnPointerClick(c, chain.data);
                reached = go.object();
            }
        }
    }
    if (reached != chain.top->gameObject || g_BenchClicks != int64_t(state.iterations()))
        state.SkipWithError("the click did not reach the handler every time");
    state.SetItemsProcessed(state.iterations());
}
} // namespace

// An iteration here is 30,000 operations on the set, hence microseconds; the click rows do one
// delivery per iteration and keep the default unit.
BENCHMARK(BM_IndexedSetAddContainsRemove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceHashMapAddContainsRemove)->Unit(benchmark::kMicrosecond);
// bench-target: BM_IndexedSetAddContainsRemove <= 3x BM_ReferenceHashMapAddContainsRemove
BENCHMARK(BM_ExecuteHierarchyTenLevels);
BENCHMARK(BM_ReferenceHandWrittenWalk);
// bench-target: BM_ExecuteHierarchyTenLevels <= 2x BM_ReferenceHandWrittenWalk

BENCHMARK_MAIN();
