// The loot presenter's flights and the fight's count widgets beside the same
// work done directly:
// - one frame of 20 icons in their flight (FocusHighlight::MoveTo toward HUD
//   widgets on another layer), beside a loop making, for the same 20 objects,
//   the same pass of the flight: the widget's place, the layer test and the
//   two camera conversions, the two SmoothSteps, the position write and the
//   read-back the arrival test compares;
// - CountWidgetList::Roll over six rows, beside a loop making the same six
//   Random.Range draws, the same six number-to-text conversions of the class
//   library and the same six marker text writes through the marker's own
//   text operation.
// The engine's random draw is a plain xorshift; the marker stores its text.
// Transforms, layers and cameras are plain in-memory records: the main
// camera shows 100 pixels a unit, the HUD's camera 10; the clock stands
// still 0.1 s into the flights, so each frame of a flight does its whole work.
#include "Game/GameImage.h"
#include "Game/Ui/CountWidget.h"
#include "Game/Ui/FocusHighlight.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

struct Vector3f;

namespace
{
using kvgame::CountWidget;
using kvgame::CountWidgetList;

constexpr int kLootRows = 6;
uint32_t g_LootRandom = 2463534242u;

int32_t LootRandomRange(int32_t min, int32_t max)
{
    g_LootRandom ^= g_LootRandom << 13;
    g_LootRandom ^= g_LootRandom >> 17;
    g_LootRandom ^= g_LootRandom << 5;
    return max <= min ? min : min + static_cast<int32_t>(g_LootRandom % static_cast<uint32_t>(max - min));
}

// ---- The flights' in-memory objects ----

using KavelEngine::Vector3;
constexpr int kFlights = 20;
constexpr int32_t kFlightHudLayer = 5;
constexpr float kFlightNow = 0.1f;

// A game object with its transform: a position, a layer and its writes.
struct FlightNode
{
    Vector3 position{0.0f, 0.0f, 0.0f};
    int32_t layer = 0;
    int64_t writes = 0;
};
FlightNode& FlightNodeOf(ScriptingObject* object)
{
    return *reinterpret_cast<FlightNode*>(kvapi::FromBinding<KavelEngine::Object>(object)->m_NativePtr.value);
}
ScriptingObject* FlightSelf(ScriptingObject* component)
{
    return component;
}
void FlightGetPosition(ScriptingObject* transform, Vector3f* value)
{
    *reinterpret_cast<Vector3*>(value) = FlightNodeOf(transform).position;
}
void FlightSetPosition(ScriptingObject* transform, const Vector3f* value)
{
    FlightNode& node = FlightNodeOf(transform);
    node.position = *reinterpret_cast<const Vector3*>(value);
    ++node.writes;
}
int32_t FlightLayer(ScriptingObject* gameObject)
{
    return FlightNodeOf(gameObject).layer;
}
bool FlightActive(ScriptingObject*)
{
    return true;
}
float g_FlightClock = 0.0f;
float FlightTime()
{
    return g_FlightClock;
}
KavelEngine::Camera* g_FlightMain = nullptr;
ScriptingObject* FlightMainCamera()
{
    return kvapi::ToBinding(g_FlightMain);
}
void FlightWorldToScreen(ScriptingObject*, const Vector3f* point, Vector3f* value)
{
    const auto& p = *reinterpret_cast<const Vector3*>(point);
    *reinterpret_cast<Vector3*>(value) = Vector3{p.x * 100.0f, p.y * 100.0f, p.z};
}
void FlightScreenToWorld(ScriptingObject*, const Vector3f* point, Vector3f* value)
{
    const auto& p = *reinterpret_cast<const Vector3*>(point);
    *reinterpret_cast<Vector3*>(value) = Vector3{p.x * 0.1f, p.y * 0.1f, p.z};
}
std::vector<srt::Object*> g_FlightRoutines;
ScriptingObject* FlightStartCoroutine(ScriptingObject*, ScriptingObject* routine)
{
    g_FlightRoutines.push_back(kvapi::FromBinding<srt::Object>(routine));
    return kvapi::ToBinding(srt::ObjectNew(srt::ClassOf<KavelEngine::Coroutine>()));
}

// The value marker of a row: it keeps the text it was last given.
struct LootMarker : KavelEngine::MonoBehaviour
{
    KV_CLASS(LootMarker);
    srt::String* text;
    int64_t writes;
    void SetText(srt::String* value)
    {
        text = value;
        ++writes;
    }
};

// Keeps the benchmark's list alive across collections.
struct LootRoots : srt::Object
{
    KV_CLASS(LootRoots);
    static inline CountWidgetList* s_List = nullptr;
    static inline srt::Array<srt::Object*>* s_Flights = nullptr;
};
} // namespace

void LootMarker::RegisterClass(srt::ClassBuilder<LootMarker>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&LootMarker::text>("text", srt::Private);
    c.method<&LootMarker::SetText>("SetText");
}

void LootRoots::RegisterClass(srt::ClassBuilder<LootRoots>& c)
{
    c.static_field<&LootRoots::s_List>("list");
    c.static_field<&LootRoots::s_Flights>("flights");
}

namespace
{
const srt::ImageRegistration kLootBenchImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<LootMarker>("GameBench", "LootMarker");
        image.add<LootRoots>("GameBench", "LootRoots");
    },
};

bool LootStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameLootBenchmarks.dll", kLootBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Random::RandomRangeInt", &LootRandomRange);
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &FlightSelf);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &FlightSelf);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &FlightGetPosition);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position", &FlightSetPosition);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_layer", &FlightLayer);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_activeInHierarchy", &FlightActive);
        srt::RegisterInternalCall("KavelEngine.Time::get_time", &FlightTime);
        srt::RegisterInternalCall("KavelEngine.Camera::get_main", &FlightMainCamera);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &FlightWorldToScreen);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &FlightScreenToWorld);
        srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StartCoroutine_Auto", &FlightStartCoroutine);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

int64_t g_LootAlive = 1; // the native side of wrappers that need none of their own

template <class T> T* LootWrapper()
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(&g_LootAlive);
    return object;
}

// Six rows of ranges 1-3, 2-5, 0-9, 4-4, 1-6 and 3-8.
CountWidgetList* LootMakeList()
{
    if (LootRoots::s_List != nullptr)
        return LootRoots::s_List;
    static const int32_t ranges[kLootRows][2] = {{1, 3}, {2, 5}, {0, 9}, {4, 4}, {1, 6}, {3, 8}};
    auto* list = LootWrapper<CountWidgetList>();
    list->Awake();
    for (const auto& range : ranges)
    {
        auto* widget = LootWrapper<CountWidget>();
        widget->SetMarker(LootWrapper<LootMarker>());
        widget->count = range[0];
        widget->maximum = range[1];
        list->GetWidgets()->Add(widget);
    }
    LootRoots::s_List = list;
    return list;
}

int64_t LootWrites(CountWidgetList* list)
{
    int64_t writes = 0;
    for (int32_t i = 0; i < list->GetWidgets()->get_Count(); ++i)
        writes += static_cast<LootMarker*>(list->GetWidgets()->get_Item(i)->GetMarker())->writes;
    return writes;
}

// Every iteration wrote all six rows, and each sum is at least the six lower ends.
void LootCheck(benchmark::State& state, CountWidgetList* list, int64_t before, int64_t sum)
{
    if (LootWrites(list) - before != static_cast<int64_t>(state.iterations()) * kLootRows ||
        sum < static_cast<int64_t>(state.iterations()) * 11)
        state.SkipWithError("the rows were not all rolled and shown");
    state.SetItemsProcessed(state.iterations() * kLootRows);
}

void BM_CountWidgetListRoll(benchmark::State& state)
{
    if (!LootStart())
        return state.SkipWithError("the runtime did not start");
    CountWidgetList* list = LootMakeList();
    const int64_t before = LootWrites(list);
    int64_t sum = 0;
    for (auto _ : state)
        sum += list->Roll();
    benchmark::DoNotOptimize(sum);
    LootCheck(state, list, before, sum);
}

void BM_ReferenceRoll(benchmark::State& state)
{
    if (!LootStart())
        return state.SkipWithError("the runtime did not start");
    CountWidgetList* list = LootMakeList();
    const int64_t before = LootWrites(list);
    int64_t sum = 0;
    for (auto _ : state)
    {
        kvgame::CountWidgetItems* widgets = list->GetWidgets();
        for (int32_t i = 0; i < widgets->get_Count(); ++i)
        {
            CountWidget* widget = widgets->get_Item(i);
            const int32_t value = KavelEngine::Random::Range(widget->count, widget->maximum + 1);
            static_cast<LootMarker*>(widget->marker)->SetText(srt::NumberToString(value));
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    LootCheck(state, list, before, sum);
}

// Twenty icons on the HUD's layer, each flying from the origin toward its
// widget at (i, 1) in the world's layer, their first frame (which only
// starts) run at time 0; the clock then stands at 0.1 s: t = 0.4 of each.
struct LootFlights
{
    std::vector<FlightNode> icons = std::vector<FlightNode>(kFlights);
    std::vector<FlightNode> widgets = std::vector<FlightNode>(kFlights);
    std::vector<kvgame::FocusHighlight*> markers;
    std::vector<KavelEngine::Transform*> targets;
    std::vector<srt::ScriptIterator*> flights;
    KavelEngine::Camera* ui = nullptr;
};
LootFlights& LootMakeFlights()
{
    static LootFlights made;
    if (!made.markers.empty())
        return made;
    LootRoots::s_Flights = srt::Array<srt::Object*>::New(2 + 3 * kFlights);
    g_FlightMain = LootWrapper<KavelEngine::Camera>();
    made.ui = LootWrapper<KavelEngine::Camera>();
    (*LootRoots::s_Flights)[0] = g_FlightMain;
    (*LootRoots::s_Flights)[1] = made.ui;
    for (int i = 0; i < kFlights; ++i)
    {
        made.icons[i].layer = kFlightHudLayer;
        made.widgets[i].position = Vector3{static_cast<float>(i), 1.0f, 0.0f};
        auto* marker = static_cast<kvgame::FocusHighlight*>(srt::ObjectNew(srt::ClassOf<kvgame::FocusHighlight>()));
        marker->m_NativePtr.value = reinterpret_cast<intptr_t>(&made.icons[i]);
        marker->uiCamera = made.ui;
        auto* target = static_cast<KavelEngine::Transform*>(srt::ObjectNew(srt::ClassOf<KavelEngine::Transform>()));
        target->m_NativePtr.value = reinterpret_cast<intptr_t>(&made.widgets[i]);
        g_FlightRoutines.clear();
        (void)marker->MoveTo(target, 0.0f, 1.0f);
        auto* flight = static_cast<srt::ScriptIterator*>(g_FlightRoutines.at(0));
        made.markers.push_back(marker);
        made.targets.push_back(target);
        made.flights.push_back(flight);
        (*LootRoots::s_Flights)[2 + 3 * i] = marker;
        (*LootRoots::s_Flights)[3 + 3 * i] = target;
        (*LootRoots::s_Flights)[4 + 3 * i] = flight;
    }
    // The flights' first frames, which take their start and move nothing.
    g_FlightClock = 0.0f;
    for (srt::ScriptIterator* flight : made.flights)
        flight->MoveNext();
    g_FlightClock = kFlightNow;
    return made;
}

// The point 0.4 of the way (smoothed) from the origin to widget i's place on
// the HUD, (i, 2) x 10.
bool LootFlightsPlaced(const LootFlights& made)
{
    const float eased = KavelEngine::Mathf::SmoothStep(0.0f, 1.0f, 0.4f);
    for (int i = 0; i < kFlights; ++i)
    {
        const Vector3& at = made.icons[i].position;
        if (std::abs(at.x - eased * static_cast<float>(i) * 10.0f) > 1e-3f || std::abs(at.y - eased * 20.0f) > 1e-3f)
            return false;
    }
    return true;
}

int64_t LootFlightWrites(const LootFlights& made)
{
    int64_t writes = 0;
    for (const FlightNode& icon : made.icons)
        writes += icon.writes;
    return writes;
}

// Every frame wrote every icon's place once, and the icons stand where the
// flight puts them at t = 0.4.
void LootFlightCheck(benchmark::State& state, const LootFlights& made, int64_t before)
{
    if (LootFlightWrites(made) - before != static_cast<int64_t>(state.iterations()) * kFlights ||
        !LootFlightsPlaced(made))
        state.SkipWithError("the icons did not all fly");
    state.SetItemsProcessed(state.iterations() * kFlights);
}

void BM_LootFlightsFrame(benchmark::State& state)
{
    if (!LootStart())
        return state.SkipWithError("the runtime did not start");
    LootFlights& made = LootMakeFlights();
    const int64_t before = LootFlightWrites(made);
    for (auto _ : state)
        for (srt::ScriptIterator* flight : made.flights)
            flight->MoveNext();
    LootFlightCheck(state, made, before);
}

void BM_ReferenceFlightsFrame(benchmark::State& state)
{
    if (!LootStart())
        return state.SkipWithError("the runtime did not start");
    LootFlights& made = LootMakeFlights();
    const int64_t before = LootFlightWrites(made);
    const float t = kFlightNow * kvgame::FocusHighlight::kTimeScale;
    int64_t arrived = 0;
    for (auto _ : state)
        for (int i = 0; i < kFlights; ++i)
        {
            KavelEngine::Transform* target = made.targets[i];
            kvgame::FocusHighlight* marker = made.markers[i];
            const Vector3 at = target->get_position();
            Vector3 destination{at.x, at.y + 1.0f, 0.0f};
            if (target->get_gameObject()->get_layer() != marker->get_gameObject()->get_layer())
                destination =
                    made.ui->ScreenToWorldPoint(KavelEngine::Camera::get_main()->WorldToScreenPoint(destination));
            KavelEngine::Transform* own = marker->get_transform().object();
            own->set_position(Vector3{KavelEngine::Mathf::SmoothStep(0.0f, destination.x, t),
                                      KavelEngine::Mathf::SmoothStep(0.0f, destination.y, t), 0.0f});
            const Vector3 here = own->get_position();
            const float dx = here.x - destination.x;
            const float dy = here.y - destination.y;
            arrived += dx * dx + dy * dy <= 0.001f ? 1 : 0;
        }
    benchmark::DoNotOptimize(arrived);
    LootFlightCheck(state, made, before);
}
} // namespace

BENCHMARK(BM_LootFlightsFrame);
BENCHMARK(BM_ReferenceFlightsFrame);
// bench-target: BM_LootFlightsFrame <= 1.3x BM_ReferenceFlightsFrame
BENCHMARK(BM_CountWidgetListRoll);
BENCHMARK(BM_ReferenceRoll);
// bench-target: BM_CountWidgetListRoll <= 1.2x BM_ReferenceRoll
BENCHMARK_MAIN();
