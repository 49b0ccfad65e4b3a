// The map view's per-frame work beside the same engine calls made directly:
// - MainGameController::Update with no key down (the debug build's developer
//   keys and HUD toggle included), beside a loop that makes the same Input and
//   Debug binding calls in the same order;
// - 20 FocusHighlight markers on the UI layer following targets in the world
//   for one frame, beside a loop that reads each target's position, makes the
//   same two camera conversions and writes the marker's position (and a
//   second loop that also makes the follow's reads of the main camera and
//   both layers).
// The engine side is plain in-memory keys, transforms and cameras.
#include "Game/Core/MainGameController.h"
#include "Game/GameImage.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FocusHighlight.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "UIToolkit/UIToolkitImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

struct Vector3f;

namespace
{
using KavelEngine::Vector3;

constexpr int kHudMarkers = 20;
constexpr int kHudUiLayer = 5;
// The polls of one idle frame without a player: the debug test, the two
// Control keys, X, Q, B, the debug test and the back-quote.
constexpr int64_t kHudPollsPerFrame = 8;

int64_t g_HudPolls = 0;
bool HudKeyInt(int32_t)
{
    ++g_HudPolls;
    return false;
}
bool HudDebugBuild()
{
    ++g_HudPolls;
    return true;
}

// Objects: one record each for a game object, its transform and layer.
struct HudNode
{
    Vector3 position{0.0f, 0.0f, 0.0f};
    int32_t layer = 0;
};
HudNode& HudNodeOf(ScriptingObject* object)
{
    return *reinterpret_cast<HudNode*>(kvapi::FromBinding<KavelEngine::Object>(object)->m_NativePtr.value);
}
ScriptingObject* HudSelf(ScriptingObject* component)
{
    return component;
}
void HudGetPosition(ScriptingObject* transform, Vector3f* value)
{
    *reinterpret_cast<Vector3*>(value) = HudNodeOf(transform).position;
}
void HudSetPosition(ScriptingObject* transform, const Vector3f* value)
{
    HudNodeOf(transform).position = *reinterpret_cast<const Vector3*>(value);
}
int32_t HudLayer(ScriptingObject* gameObject)
{
    return HudNodeOf(gameObject).layer;
}
// The main camera: 100 pixels a unit; the UI camera: 10.
KavelEngine::Camera* g_HudMain = nullptr;
ScriptingObject* HudMainCamera()
{
    return kvapi::ToBinding(g_HudMain);
}
void HudWorldToScreen(ScriptingObject*, const Vector3f* point, Vector3f* value)
{
    const auto& p = *reinterpret_cast<const Vector3*>(point);
    *reinterpret_cast<Vector3*>(value) = Vector3{p.x * 100.0f, p.y * 100.0f, p.z};
}
void HudScreenToWorld(ScriptingObject*, const Vector3f* point, Vector3f* value)
{
    const auto& p = *reinterpret_cast<const Vector3*>(point);
    *reinterpret_cast<Vector3*>(value) = Vector3{p.x * 0.1f, p.y * 0.1f, p.z};
}
std::vector<srt::Object*> g_HudRoutines;
ScriptingObject* HudStartCoroutine(ScriptingObject*, ScriptingObject* routine)
{
    g_HudRoutines.push_back(kvapi::FromBinding<srt::Object>(routine));
    return kvapi::ToBinding(srt::ObjectNew(srt::ClassOf<KavelEngine::Coroutine>()));
}
bool HudActive(ScriptingObject*)
{
    return true;
}

// Keeps the benchmark's objects alive across collections.
struct HudRoots : srt::Object
{
    KV_CLASS(HudRoots);
    static inline srt::Array<srt::Object*>* s_Kept = nullptr;
};
} // namespace

void HudRoots::RegisterClass(srt::ClassBuilder<HudRoots>& c)
{
    c.static_field<&HudRoots::s_Kept>("kept");
}

namespace
{
const srt::ImageRegistration kHudBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<HudRoots>("GameBench", "HudRoots"); },
};

bool HudStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        srt::DeclareImage("GameHudBenchmarks.dll", kHudBenchImage, 1);
        srt::RegisterInternalCall("KavelEngine.Input::GetKeyInt", &HudKeyInt);
        srt::RegisterInternalCall("KavelEngine.Input::GetKeyDownInt", &HudKeyInt);
        srt::RegisterInternalCall("KavelEngine.Debug::get_isDebugBuild", &HudDebugBuild);
        srt::RegisterInternalCall("KavelEngine.Component::get_transform", &HudSelf);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &HudSelf);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &HudGetPosition);
        srt::RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position", &HudSetPosition);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_layer", &HudLayer);
        srt::RegisterInternalCall("KavelEngine.GameObject::get_activeInHierarchy", &HudActive);
        srt::RegisterInternalCall("KavelEngine.Camera::get_main", &HudMainCamera);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &HudWorldToScreen);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &HudScreenToWorld);
        srt::RegisterInternalCall("KavelEngine.MonoBehaviour::StartCoroutine_Auto", &HudStartCoroutine);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

int64_t g_HudAlive = 1; // the native side of wrappers that need none of their own

template <class T> T* HudWrapper(const void* native)
{
    auto* object = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    object->m_NativePtr.value = reinterpret_cast<intptr_t>(native);
    return object;
}

kvgame::MainGameController* HudController()
{
    static kvgame::MainGameController* controller = nullptr;
    if (controller == nullptr)
    {
        controller = HudWrapper<kvgame::MainGameController>(&g_HudAlive);
        controller->dialogManager = HudWrapper<kvgame::DialogManager>(&g_HudAlive);
        controller->phase = kvgame::GamePhasePlayerTurn;
        HudRoots::s_Kept = srt::Array<srt::Object*>::New(2 + 3 * kHudMarkers);
        (*HudRoots::s_Kept)[0] = controller;
    }
    return controller;
}

void BM_ControllerIdleUpdate(benchmark::State& state)
{
    if (!HudStart())
        return state.SkipWithError("the runtime did not start");
    kvgame::MainGameController* controller = HudController();
    const int64_t before = g_HudPolls;
    for (auto _ : state)
        controller->Update();
    if (g_HudPolls - before != kHudPollsPerFrame * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the controller did not make every poll");
}

void BM_ReferenceIdleUpdate(benchmark::State& state)
{
    if (!HudStart())
        return state.SkipWithError("the runtime did not start");
    const int64_t before = g_HudPolls;
    using KavelEngine::Input;
    for (auto _ : state)
    {
        bool any = false;
        if (KavelEngine::Debug::get_isDebugBuild())
            any |= Input::GetKeyInt(306) || Input::GetKeyInt(305);
        for (const int32_t key : {120, 113, 98})
            any |= Input::GetKeyDownInt(key);
        if (KavelEngine::Debug::get_isDebugBuild())
            any |= Input::GetKeyDownInt(96);
        benchmark::DoNotOptimize(any);
    }
    if (g_HudPolls - before != kHudPollsPerFrame * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the reference did not make every poll");
}

struct HudMarkers
{
    std::vector<HudNode> markerNodes = std::vector<HudNode>(kHudMarkers);
    std::vector<HudNode> targetNodes = std::vector<HudNode>(kHudMarkers);
    std::vector<kvgame::FocusHighlight*> markers;
    std::vector<KavelEngine::Transform*> targets;
    std::vector<srt::ScriptIterator*> follows;
    KavelEngine::Camera* ui = nullptr;
};
HudMarkers& HudMakeMarkers()
{
    static HudMarkers made;
    if (!made.markers.empty())
        return made;
    HudController();
    g_HudMain = HudWrapper<KavelEngine::Camera>(&g_HudAlive);
    made.ui = HudWrapper<KavelEngine::Camera>(&g_HudAlive);
    (*HudRoots::s_Kept)[1] = g_HudMain;
    for (int i = 0; i < kHudMarkers; ++i)
    {
        made.markerNodes[i].layer = kHudUiLayer;
        made.targetNodes[i].position = Vector3{static_cast<float>(i), 1.0f, 0.0f};
        auto* marker = HudWrapper<kvgame::FocusHighlight>(&made.markerNodes[i]);
        marker->offset = KavelEngine::Vector2{0.0f, 0.25f};
        marker->uiCamera = made.ui;
        auto* target = HudWrapper<KavelEngine::Transform>(&made.targetNodes[i]);
        made.markers.push_back(marker);
        made.targets.push_back(target);
        (*HudRoots::s_Kept)[2 + 3 * i] = marker;
        (*HudRoots::s_Kept)[3 + 3 * i] = target;
        g_HudRoutines.clear();
        (void)marker->FollowTarget(target);
        made.follows.push_back(static_cast<srt::ScriptIterator*>(g_HudRoutines.at(0)));
        (*HudRoots::s_Kept)[4 + 3 * i] = g_HudRoutines.at(0);
    }
    return made;
}

// Each marker sits at its target's point through both cameras: x / 10 on the HUD.
bool HudMarkersPlaced(const HudMarkers& made, float shift)
{
    for (int i = 0; i < kHudMarkers; ++i)
        if (made.markerNodes[i].position.x != (static_cast<float>(i) + shift) * 10.0f)
            return false;
    return true;
}

// Frames of the 20 markers: each moves the targets (half a unit to and fro),
// then `frame` places the markers; afterwards every marker must sit at its
// target's point.
template <class Frame> void HudMarkerFrames(benchmark::State& state, const char* fault, Frame frame)
{
    if (!HudStart())
        return state.SkipWithError("the runtime did not start");
    HudMarkers& made = HudMakeMarkers();
    float shift = 0.0f;
    for (auto _ : state)
    {
        shift = shift == 0.0f ? 0.5f : 0.0f;
        for (int i = 0; i < kHudMarkers; ++i)
            made.targetNodes[i].position.x = static_cast<float>(i) + shift;
        frame(made);
    }
    if (!HudMarkersPlaced(made, shift))
        state.SkipWithError(fault);
    state.SetItemsProcessed(state.iterations() * kHudMarkers);
}

void BM_FocusMarkersFollow(benchmark::State& state)
{
    HudMarkerFrames(state, "the markers did not follow their targets",
                    [](HudMarkers& made)
                    {
                        for (srt::ScriptIterator* follow : made.follows)
                            follow->MoveNext();
                    });
}

void BM_ReferenceMarkersFollow(benchmark::State& state)
{
    HudMarkerFrames(state, "the reference did not place the markers",
                    [](HudMarkers& made)
                    {
                        for (int i = 0; i < kHudMarkers; ++i)
                        {
                            const Vector3 at = made.targets[i]->get_position();
                            const Vector3 screen = g_HudMain->WorldToScreenPoint(Vector3{at.x, at.y + 0.25f, 0.0f});
                            const Vector3 canvas = made.ui->ScreenToWorldPoint(screen);
                            made.markers[i]->get_transform()->set_position(Vector3{canvas.x, canvas.y, 0.0f});
                        }
                    });
}

// The same loop with the reads the follow makes besides: the main camera
// and both layers, each frame.
void BM_ReferenceMarkersFollowWithReads(benchmark::State& state)
{
    HudMarkerFrames(state, "the reference did not place the markers",
                    [](HudMarkers& made)
                    {
                        for (int i = 0; i < kHudMarkers; ++i)
                        {
                            KavelEngine::Transform* target = made.targets[i];
                            kvgame::FocusHighlight* marker = made.markers[i];
                            const Vector3 at = target->get_position();
                            Vector3 point{at.x, at.y + 0.25f, 0.0f};
                            if (target->get_gameObject()->get_layer() != marker->get_gameObject()->get_layer())
                                point = made.ui->ScreenToWorldPoint(
                                    KavelEngine::Camera::get_main()->WorldToScreenPoint(point));
                            marker->get_transform()->set_position(Vector3{point.x, point.y, 0.0f});
                        }
                    });
}
} // namespace

BENCHMARK(BM_ControllerIdleUpdate);
BENCHMARK(BM_ReferenceIdleUpdate);
// bench-target: BM_ControllerIdleUpdate <= 1.2x BM_ReferenceIdleUpdate
BENCHMARK(BM_FocusMarkersFollow);
BENCHMARK(BM_ReferenceMarkersFollow);
BENCHMARK(BM_ReferenceMarkersFollowWithReads);
// bench-target: BM_FocusMarkersFollow <= 1.3x BM_ReferenceMarkersFollow
BENCHMARK_MAIN();
