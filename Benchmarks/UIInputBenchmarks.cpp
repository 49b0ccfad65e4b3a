// One StandaloneInputModule.Process with a press and release over a 20-level
// hierarchy of 200 UI graphics (the pressed graphic at the bottom, its
// handler at the top; every graphic covers the pointer), over the toolkit
// tests' fake engine, beside a reference doing the same raycast and hierarchy
// work directly: GraphicRaycaster.Raycast into a list and its sort,
// ExecuteHierarchy of pointer-down, GetEventHandler for the click, drag and
// select handlers from the hit object, and Execute of pointer-enter on each
// of the 20 objects up the chain. Goal: at most 1.5x (the module's records,
// navigation checks and per-button bookkeeping).
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/UI/Canvas.h"
#include "UIToolkit/EventSystem/EventExecution.h"
#include "UIToolkit/EventSystem/InputModules.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIInputFakes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
namespace KE = KavelEngine;
namespace ES = KavelEngine::EventSystems;
namespace UI = KavelEngine::UI;
using uitest::Ui;
using uitest::UiNode;

constexpr int kLevels = 20;
constexpr int kGraphics = 200;

int64_t g_Clicks = 0;
int64_t g_Downs = 0;

// Press, click and drag handler at the top of the chain.
struct BenchHandler : KE::MonoBehaviour
{
    KV_CLASS(BenchHandler);
    void OnPointerDown(ES::PointerEventData*) { ++g_Downs; }
    void OnPointerUp(ES::PointerEventData*) {}
    void OnPointerClick(ES::PointerEventData*) { ++g_Clicks; }
    void OnDrag(ES::PointerEventData*) {}
    void OnPointerEnter(ES::PointerEventData*) {}
};
void BenchHandler::RegisterClass(srt::ClassBuilder<BenchHandler>& c)
{
    c.extends<KE::MonoBehaviour>()
        .implements<ES::IPointerDownHandler>()
        .implements<ES::IPointerUpHandler>()
        .implements<ES::IPointerClickHandler>()
        .implements<ES::IDragHandler>()
        .implements<ES::IPointerEnterHandler>();
    c.method<&BenchHandler::OnPointerDown>("OnPointerDown");
    c.method<&BenchHandler::OnPointerUp>("OnPointerUp");
    c.method<&BenchHandler::OnPointerClick>("OnPointerClick");
    c.method<&BenchHandler::OnDrag>("OnDrag");
    c.method<&BenchHandler::OnPointerEnter>("OnPointerEnter");
}
const srt::ImageRegistration kBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<BenchHandler>("UiInputBench", "BenchHandler"); },
};
const bool g_BenchImage = (srt::DeclareImage("UIInputBenchmarks.dll", kBenchImage, 1), true);

// Never torn down: the fake engine lives for the process.
struct InputBenchWorld
{
    bool started = false;
    ES::EventSystem* system = nullptr;
    ES::StandaloneInputModule* module = nullptr;
    UI::GraphicRaycaster* raycaster = nullptr;
    std::vector<KE::GameObject*> chain; // top first
    ES::PointerEventData* pointer = nullptr;
    srt::List<ES::RaycastResult>* results = nullptr;

    InputBenchWorld()
    {
        uitest::RegisterFakeInput();
        started = g_BenchImage && uitest::StartUiFakeEngine();
        if (!started)
            return;
        Ui().recordQueries = false;
        Ui().defaultMaterial = uitest::UiKeep(scriptapi_test::NewWrapper<KE::Material>(uitest::UiNative()));
        Ui().whiteTexture = uitest::UiKeep(scriptapi_test::NewWrapper<KE::Texture2D>(uitest::UiNative()));
        UiNode* systemNode = uitest::UiMakeNode("system");
        system = uitest::UiAddComponent<ES::EventSystem>(systemNode, "system");
        system->ctor();
        system->OnEnable();
        module = uitest::UiAddComponent<ES::StandaloneInputModule>(systemNode, "module");
        module->ctor();
        module->OnEnable();

        UiNode* canvasNode = uitest::UiMakeRectNode("canvas");
        auto* canvas = uitest::UiAddComponent<KE::Canvas>(canvasNode, "canvas");
        Ui().canvases[canvas] = uitest::UiCanvasState{};
        raycaster = uitest::UiAddComponent<UI::GraphicRaycaster>(canvasNode, "raycaster");
        raycaster->ctor();
        raycaster->OnEnable();

        // Each level: one graphic on the chain and nine leaves beside it; deeper draws later.
        int depth = 0;
        UiNode* parent = canvasNode;
        for (int level = 0; level < kLevels; ++level)
        {
            UiNode* node = MakeGraphic("level", parent, depth++);
            srt::Object* levelRenderer = bottomRenderer;
            chain.push_back(node->gameObject);
            if (level == 0)
                uitest::UiAddComponent<BenchHandler>(node, "handler");
            for (int leaf = 0; leaf < kGraphics / kLevels - 1; ++leaf)
                MakeGraphic("leaf", node, depth++);
            parent = node;
            bottomRenderer = levelRenderer;
        }
        // The pressed graphic at the bottom draws in front of everything.
        Ui().renderers[bottomRenderer].depth = depth + 1;

        pointer = uitest::UiKeep(kvapi::NewObject<ES::PointerEventData>());
        pointer->ctor(system);
        pointer->position = KE::Vector2{10, 10};
        results = uitest::UiKeep(kvapi::NewObject<srt::List<ES::RaycastResult>>());
        results->ctor();
        uitest::g_In.mouse[0] = 10;
        uitest::g_In.mouse[1] = 10;
    }
    srt::Object* bottomRenderer = nullptr;
    UiNode* MakeGraphic(const char* name, UiNode* parent, int depth)
    {
        UiNode* node = uitest::UiMakeRectNode(name, parent);
        auto* renderer = uitest::UiAddComponent<KE::CanvasRenderer>(node, name);
        Ui().renderers[renderer].depth = depth;
        auto* image = uitest::UiAddComponent<UI::Image>(node, name);
        image->ctor();
        image->OnEnable();
        bottomRenderer = renderer;
        return node;
    }
};
InputBenchWorld& World()
{
    static InputBenchWorld* world = new InputBenchWorld();
    return *world;
}

void BM_InputModuleProcessPress(benchmark::State& state)
{
    InputBenchWorld& world = World();
    if (!world.started)
        return state.SkipWithError("the fake engine did not start");
    const int64_t before = g_Clicks;
    for (auto _ : state)
    {
        uitest::g_In.down = {0};
        uitest::g_In.up = {0};
        world.module->UpdateModule();
        world.module->Process();
    }
    uitest::g_In.NextFrame();
    if (g_Clicks - before != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the module did not click once per frame");
}

void BM_InputModuleReference(benchmark::State& state)
{
    InputBenchWorld& world = World();
    if (!world.started)
        return state.SkipWithError("the fake engine did not start");
    const int64_t before = g_Downs;
    for (auto _ : state)
    {
        world.results->Clear();
        world.raycaster->Raycast(world.pointer, world.results);
        world.results->Sort(&ES::EventSystem::RaycastComparer);
        KE::GameObject* hit = world.results->get_Item(0).m_GameObject.object();
        ES::ExecuteEvents::ExecuteHierarchy(hit, world.pointer, ES::ExecuteEvents::get_pointerDownHandler());
        benchmark::DoNotOptimize(ES::ExecuteEvents::GetEventHandler<ES::IPointerClickHandler>(hit));
        benchmark::DoNotOptimize(ES::ExecuteEvents::GetEventHandler<ES::IDragHandler>(hit));
        benchmark::DoNotOptimize(ES::ExecuteEvents::GetEventHandler<ES::ISelectHandler>(hit));
        for (KE::GameObject* object : world.chain)
            ES::ExecuteEvents::Execute(object, world.pointer, ES::ExecuteEvents::get_pointerEnterHandler());
    }
    if (g_Downs - before != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the reference did not press once per iteration");
}
} // namespace

BENCHMARK(BM_InputModuleProcessPress);
BENCHMARK(BM_InputModuleReference);
// bench-target: BM_InputModuleProcessPress <= 1.5x BM_InputModuleReference
BENCHMARK_MAIN();
