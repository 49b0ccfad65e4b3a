// The registry's graphic pass rebuilding 1,000 default quads whose colour
// changes every iteration, beside a loop making the same mesh and canvas
// renderer calls directly; and the graphic raycaster over 1,000 graphics of
// one canvas beside a loop making the same depth, target and rectangle
// queries. Both rows of a pair run over the toolkit tests' fake engine, so
// they pay the same for every engine call.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/EventSystem/EventData.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;

namespace
{
// Both the size of the scene and the item count reported per iteration, so items per second reads
// as graphics per second in all four rows.
constexpr int32_t kBenchGraphics = 1000;

// Overrides nothing, so the mesh built and the raycast answers given are those of Graphic itself.
struct BenchQuadGraphic : Graphic
{
    KV_CLASS(BenchQuadGraphic);
};
void BenchQuadGraphic::RegisterClass(srt::ClassBuilder<BenchQuadGraphic>& c)
{
    c.extends<Graphic>();
}
const srt::ImageRegistration kGraphicBenchImage[] = {
    [](srt::ImageBuilder& image) { image.add<BenchQuadGraphic>("UiGraphicBench", "BenchQuadGraphic"); },
};
// The comma expression runs DeclareImage during static initialization, ahead of main, and then
// yields true. The flag tells that the declaration has run, not what it returned.
const bool g_GraphicBenchImageAtStart = (srt::DeclareImage("UIGraphicBenchmarks.dll", kGraphicBenchImage, 1), true);

struct BenchScene
{
    Canvas* canvas = nullptr;
    std::vector<BenchQuadGraphic*> graphics;
};

// 1,000 graphics under one canvas; `hits` of them cover the point (50, 50),
// the others lie to its right.
BenchScene MakeBenchScene(int32_t hits)
{
    BenchScene scene;
    // The default material and white texture belong to the fake engine, not to one scene. Google
    // Benchmark may call a benchmark function several times while it settles the iteration count,
    // so later scenes find them set and share them.
    if (uitest::Ui().defaultMaterial == nullptr)
    {
        uitest::Ui().defaultMaterial = uitest::UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
        uitest::Ui().whiteTexture = uitest::UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
    }
    uitest::UiNode* root = uitest::UiMakeRectNode("benchCanvas");
    scene.canvas = uitest::UiAddComponent<Canvas>(root, "benchCanvas");
    for (int32_t i = 0; i < kBenchGraphics; ++i)
    {
        uitest::UiNode* node = uitest::UiMakeRectNode("quad", root);
        // With hits = 5, graphics 0 to 4 start at x = 0 and graphics 5 to 999 at x = 200, which is
        // past the point's x of 50.
        node->rect[0] = i < hits ? 0.0f : 200.0f;
        uitest::UiAddComponent<CanvasRenderer>(node, "quad");
        auto* graphic = uitest::UiAddComponent<BenchQuadGraphic>(node, "quad");
        graphic->ctor();
        // Switched off before the graphic is enabled and before the first PerformUpdate below, so
        // no mesh of the scene comes from the legacy path.
        graphic->set_useLegacyMeshGeneration(false);
        graphic->OnEnable();
        // Each graphic gets its own depth from 0 to 999. None is left at -1, the value at which
        // the reference raycast loop skips a graphic.
        uitest::Ui().renderers[graphic->get_canvasRenderer()].depth = i;
        scene.graphics.push_back(graphic);
    }
    // Works off the rebuilds queued while the graphics were enabled, so that setup stays out of
    // the timed loops and out of the counts the mesh benchmarks take afterwards.
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    return scene;
}

// The sum includes meshes set during setup, so a caller reads it before and after its loop and
// compares the difference: 3 iterations must add 3,000.
int64_t BenchMeshCalls(const BenchScene& scene)
{
    int64_t calls = 0;
    for (BenchQuadGraphic* graphic : scene.graphics)
        calls += uitest::Ui().renderers[graphic->get_canvasRenderer()].setMeshCalls;
    return calls;
}

void BM_GraphicPassRebuildsChangedQuads(benchmark::State& state)
{
    if (!g_GraphicBenchImageAtStart || !uitest::StartUiFakeEngine())
        return state.SkipWithError("runtime did not start");
    // Switched off before the scene is built, and in all four benchmarks alike, so it weighs the
    // same on both rows of a pair.
    uitest::Ui().recordQueries = false;
    BenchScene scene = MakeBenchScene(0);
    const int64_t before = BenchMeshCalls(scene);
    int64_t iterations = 0;
    for (auto _ : state)
    {
        // Iteration 0 uses 0.75, iteration 1 uses 0.25, iteration 2 uses 0.75 again. No colour
        // equals the one before it, so each set_color is a real change.
        const float shade = (iterations & 1) != 0 ? 0.25f : 0.75f;
        for (BenchQuadGraphic* graphic : scene.graphics)
            graphic->set_color(Color{shade, shade, shade, 1.0f});
        // set_color only requests the rebuild and this call carries it out, so both belong inside
        // the timed loop.
        CanvasUpdateRegistry::get_instance()->PerformUpdate();
        ++iterations;
    }
    // The match must be exact: a skipped rebuild and a doubled one both turn the row into an
    // error. The counters are read after the loop, where reading them costs no measured time.
    if (BenchMeshCalls(scene) - before != iterations * kBenchGraphics)
        state.SkipWithError("not every graphic was rebuilt every iteration");
    state.SetItemsProcessed(state.iterations() * kBenchGraphics);
}

// The same calls per graphic, on one mesh each, with the quad's streams
// written straight into reused lists.
void BM_GraphicPassReferenceDirectCalls(benchmark::State& state)
{
    if (!g_GraphicBenchImageAtStart || !uitest::StartUiFakeEngine())
        return state.SkipWithError("runtime did not start");
    uitest::Ui().recordQueries = false;
    BenchScene scene = MakeBenchScene(0);
    std::vector<Mesh*> meshes;
    std::vector<CanvasRenderer*> renderers;
    for (BenchQuadGraphic* graphic : scene.graphics)
    {
        auto* mesh = uitest::UiKeep(kvapi::NewObject<Mesh>());
        mesh->ctor();
        meshes.push_back(mesh);
        // Looked up once here so that the timed loop holds the engine calls without the component
        // lookup. The material and texture below are fetched ahead for the same reason.
        renderers.push_back(graphic->get_canvasRenderer());
    }
    // Allocation and construction are separate steps, so the lambda runs ctor before a list is
    // used. Its auto parameter lets it serve all five element types.
    auto list = [](auto* made)
    {
        made->ctor();
        return uitest::UiKeep(made);
    };
    auto* positions = list(kvapi::NewObject<srt::List<Vector3>>());
    auto* colors = list(kvapi::NewObject<srt::List<Color32>>());
    auto* uv0 = list(kvapi::NewObject<srt::List<Vector2>>());
    auto* uv1 = list(kvapi::NewObject<srt::List<Vector2>>());
    auto* normals = list(kvapi::NewObject<srt::List<Vector3>>());
    auto* tangents = list(kvapi::NewObject<srt::List<Vector4>>());
    auto* indices = list(kvapi::NewObject<srt::List<int32_t>>());
    Material* material = Graphic::get_defaultGraphicMaterial();
    Texture* texture =
        uitest::Ui().whiteTexture != nullptr ? static_cast<Texture*>(uitest::Ui().whiteTexture) : nullptr;
    const int64_t before = BenchMeshCalls(scene);
    int64_t iterations = 0;
    for (auto _ : state)
    {
        // The byte counterparts of the other row's shades, cut to whole numbers: 0.25 * 255 =
        // 63.75 gives 63, and 0.75 * 255 = 191.25 gives 191.
        const uint8_t shade = (iterations & 1) != 0 ? 63 : 191;
        for (size_t g = 0; g < meshes.size(); ++g)
        {
            // The lists are shared by all the quads. Without clearing, the second quad would hand
            // over 8 vertices and 12 indices instead of 4 and 6.
            positions->Clear(), colors->Clear(), uv0->Clear(), uv1->Clear();
            normals->Clear(), tangents->Clear(), indices->Clear();
            const float corners[4][2] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
            for (int v = 0; v < 4; ++v)
            {
                positions->Add(Vector3{corners[v][0], corners[v][1], 0.0f});
                colors->Add(Color32{shade, shade, shade, 255});
                uv0->Add(Vector2{corners[v][0] / 100.0f, corners[v][1] / 100.0f});
                uv1->Add(Vector2{0.0f, 0.0f});
                normals->Add(Vector3{0.0f, 0.0f, -1.0f});
                tangents->Add(Vector4{1.0f, 0.0f, 0.0f, -1.0f});
            }
            // Two triangles that share the diagonal from corner 0 to corner 2. Both run the same
            // way round: (0,0), (0,100), (100,100), then (100,100), (100,0), (0,0).
            for (int32_t index : {0, 1, 2, 2, 3, 0})
                indices->Add(index);
            Mesh* mesh = meshes[g];
            // Vertices go in ahead of the triangles, whose indices 0 to 3 refer to them.
            mesh->SetVertices(positions);
            mesh->SetColors(colors);
            mesh->SetUVs(0, uv0);
            mesh->SetUVs(1, uv1);
            mesh->SetNormals(normals);
            mesh->SetTangents(tangents);
            mesh->SetTriangles(indices, 0);
            mesh->RecalculateBounds();
            renderers[g]->SetMesh(mesh);
            // The slot count is set before SetMaterial fills slot 0.
            renderers[g]->set_materialCount(1);
            renderers[g]->SetMaterial(material, 0);
            renderers[g]->SetTexture(texture);
        }
        ++iterations;
    }
    if (BenchMeshCalls(scene) - before != iterations * kBenchGraphics)
        state.SkipWithError("not every renderer got its mesh every iteration");
    state.SetItemsProcessed(state.iterations() * kBenchGraphics);
}

void BM_GraphicRaycasterOverOneCanvas(benchmark::State& state)
{
    if (!g_GraphicBenchImageAtStart || !uitest::StartUiFakeEngine())
        return state.SkipWithError("runtime did not start");
    uitest::Ui().recordQueries = false;
    BenchScene scene = MakeBenchScene(5);
    // The raycaster goes on the canvas's own node, the one whose graphics it has to search. The at
    // lookup throws if the canvas has no node, where operator[] would insert an empty entry.
    uitest::UiNode* casterNode = uitest::Ui().nodeOf.at(scene.canvas);
    auto* raycaster = uitest::UiAddComponent<GraphicRaycaster>(casterNode, "raycaster");
    raycaster->ctor();
    auto* pointer = uitest::UiKeep(kvapi::NewObject<EventSystems::PointerEventData>());
    pointer->position = Vector2{50, 50};
    auto* results = uitest::UiKeep(kvapi::NewObject<srt::List<EventSystems::RaycastResult>>());
    results->ctor();
    bool allFound = true;
    for (auto _ : state)
    {
        results->Clear();
        raycaster->Raycast(pointer, results);
        // A single wrong count latches the flag to false for the rest of the run. The error is
        // then raised once, after the loop.
        allFound = allFound && results->get_Count() == 5;
    }
    if (!allFound)
        state.SkipWithError("the raycaster did not find the five graphics under the pointer");
    state.SetItemsProcessed(state.iterations() * kBenchGraphics);
}

void BM_GraphicRaycasterReferenceLoop(benchmark::State& state)
{
    if (!g_GraphicBenchImageAtStart || !uitest::StartUiFakeEngine())
        return state.SkipWithError("runtime did not start");
    uitest::Ui().recordQueries = false;
    BenchScene scene = MakeBenchScene(5);
    auto* hits = uitest::UiKeep(kvapi::NewObject<GraphicList>());
    hits->ctor();
    const Vector2 point{50, 50};
    bool allFound = true;
    for (auto _ : state)
    {
        // Without this the second iteration would end with 10 hits and fail the count of 5.
        hits->Clear();
        // The registry is asked by canvas, so graphics of scenes built by earlier calls, which
        // hang under other canvases, are not visited.
        const int32_t count = GraphicRegistry::GetGraphicCount(scene.canvas);
        for (int32_t i = 0; i < count; ++i)
        {
            Graphic* graphic = GraphicRegistry::GetGraphic(scene.canvas, i);
            // The two cheap tests come first and the rectangle test runs only for graphics that
            // pass both.
            if (graphic->get_depth() == -1 || !graphic->get_raycastTarget())
                continue;
            if (RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), point, nullptr))
                hits->Add(graphic);
        }
        allFound = allFound && hits->get_Count() == 5;
    }
    if (!allFound)
        state.SkipWithError("the loop did not find the five graphics under the pointer");
    state.SetItemsProcessed(state.iterations() * kBenchGraphics);
}

BENCHMARK(BM_GraphicPassRebuildsChangedQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GraphicPassReferenceDirectCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GraphicRaycasterOverOneCanvas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GraphicRaycasterReferenceLoop)->Unit(benchmark::kMicrosecond);
// bench-target: BM_GraphicPassRebuildsChangedQuads <= 2x BM_GraphicPassReferenceDirectCalls
// bench-target: BM_GraphicRaycasterOverOneCanvas <= 1.3x BM_GraphicRaycasterReferenceLoop
} // namespace

BENCHMARK_MAIN();
