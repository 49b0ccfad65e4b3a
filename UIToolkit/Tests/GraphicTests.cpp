// Graphics rebuilt through the shared vertex helper into their canvas
// renderers, the per-canvas graphic registry and the graphic raycaster.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/EventSystem/EventData.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/Tests/LayoutTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Drives graphics, the canvas registry and the raycaster against a fake engine, then compares what
// reached that engine with expected values. Small test components append to g_GraphicCalls as they
// are called, while the fake engine keeps renderer, canvas, camera and coroutine state behind
// Ui(). A typical test builds a node, enables a graphic so that it queues itself, runs the update
// registry once and reads the renderer's record. Ui(), the registry singleton and the call log
// outlive a test, so the fixture drains the queues before and after it, and tests put back the
// global values they change.
struct ScriptRaycastHit;
struct ScriptRaycastHit2D;
struct Vector2f;
struct Vector3f;

using namespace KavelEngine;
using namespace KavelEngine::UI;
using uitest::Ui;
using uitest::UiKeep;
using uitest::UiNode;

namespace
{
// Shared log in call order, with entries such as "modify:first:4" or "legacy:old". The fixture
// empties it before a test; a test that compares two runs has to clear it in between.
std::vector<std::string> g_GraphicCalls;

// Overrides nothing, so the tests see the behaviour of Graphic itself through a class that can be
// registered and attached to a node.
struct TestGraphic : Graphic
{
    KV_CLASS(TestGraphic);
};

// Appends `extra` vertices, or moves every vertex by `shift` in x.
struct TestMeshModifier : MonoBehaviour
{
    KV_CLASS(TestMeshModifier);
    // How many vertices ModifyMesh appends before it shifts. Tests set this or shift and count on
    // the other being zero.
    int32_t extra;
    float shift;
    // Leaves the mesh alone and just records the call, so a legacy rebuild still ends with the
    // four quad vertices.
    void ModifyMeshLegacy(Mesh*) { g_GraphicCalls.push_back("legacy:" + Ui().names[this]); }
    // Logs the count before adding anything. That makes the log show what the previous modifier
    // left: after one with extra = 2, the next logs 6 instead of 4.
    void ModifyMesh(VertexHelper* vh)
    {
        g_GraphicCalls.push_back("modify:" + Ui().names[this] + ":" + std::to_string(vh->get_currentVertCount()));
        // The appended vertices get no triangles; they exist to change the count.
        for (int32_t i = 0; i < extra; ++i)
            vh->AddVert(Vector3{0, 0, 0}, Color32{0, 0, 0, 0}, Vector2{0, 0});
        // The count is read again here, so the vertices just appended are shifted too.
        for (int32_t i = 0; i < vh->get_currentVertCount(); ++i)
        {
            UIVertex v{};
            // The vertex is read into a local, so the shift takes effect in the helper through the
            // SetUIVertex call that follows.
            vh->PopulateUIVertex(v, i);
            v.position.x += shift;
            vh->SetUIVertex(v, i);
        }
    }
};

// Answers its own material, having seen the one it was given.
struct TestMaterialModifier : MonoBehaviour
{
    KV_CLASS(TestMaterialModifier);
    Material* answer;
    // Lets a test check the chain: the first modifier should receive the graphic's material and
    // the second the first one's answer.
    Material* given;
    Material* GetModifiedMaterial(Material* baseMaterial)
    {
        given = baseMaterial;
        return answer;
    }
};

struct TestRaycastFilter : MonoBehaviour
{
    KV_CLASS(TestRaycastFilter);
    bool valid;
    // Ignores both the point and the camera, so the outcome of a raycast depends on the preset
    // flag alone.
    bool IsRaycastLocationValid(Vector2, Camera*)
    {
        g_GraphicCalls.push_back("filter:" + Ui().names[this]);
        return valid;
    }
};

void TestGraphic::RegisterClass(srt::ClassBuilder<TestGraphic>& c)
{
    c.extends<Graphic>();
}
void TestMeshModifier::RegisterClass(srt::ClassBuilder<TestMeshModifier>& c)
{
    // The struct has no virtual methods of its own. The rebuild reaches it through the interface
    // and the methods bound by name here, so both the legacy and the current entry point are
    // listed.
    c.extends<MonoBehaviour>().implements<IMeshModifier>();
    c.method<&TestMeshModifier::ModifyMeshLegacy>("ModifyMeshLegacy");
    c.method<&TestMeshModifier::ModifyMesh>("ModifyMesh");
}
void TestMaterialModifier::RegisterClass(srt::ClassBuilder<TestMaterialModifier>& c)
{
    c.extends<MonoBehaviour>().implements<IMaterialModifier>();
    c.method<&TestMaterialModifier::GetModifiedMaterial>("GetModifiedMaterial");
}
void TestRaycastFilter::RegisterClass(srt::ClassBuilder<TestRaycastFilter>& c)
{
    c.extends<MonoBehaviour>().implements<ICanvasRaycastFilter>();
    c.method<&TestRaycastFilter::IsRaycastLocationValid>("IsRaycastLocationValid");
}

// One image holding all four test classes. A further image would need another entry here and a
// higher count in the DeclareImage call.
const srt::ImageRegistration kGraphicTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<TestGraphic>("UiGraphicTest", "TestGraphic");
        image.add<TestMeshModifier>("UiGraphicTest", "TestMeshModifier");
        image.add<TestMaterialModifier>("UiGraphicTest", "TestMaterialModifier");
        image.add<TestRaycastFilter>("UiGraphicTest", "TestRaycastFilter");
    },
};
// The comma expression runs DeclareImage during static initialisation and then yields true. The
// image is therefore declared before SetUp starts the fake engine, and SetUp's first assertion
// reads the result.
const bool g_GraphicImagesAtStart = (srt::DeclareImage("UIToolkitGraphicTests.dll", kGraphicTestImage, 1), true);

using Calls = std::vector<std::string>;

class UIGraphicTest : public ::testing::Test
{
protected:
    // The engine has to be up before the registry singleton is used. Draining both queues next
    // keeps a graphic or layout left from earlier from being rebuilt in this test's run and adding
    // to its logs.
    void SetUp() override
    {
        ASSERT_TRUE(g_GraphicImagesAtStart);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::ResetUiFakeLog();
        uitest::DrainLayoutQueue();
        DrainGraphics();
        g_GraphicCalls.clear();
        Ui().rendererCalls.clear();
        // The fake engine's state persists between tests, so the default material and white
        // texture are made once and reused. Several tests compare renderer values with these same
        // pointers.
        if (Ui().defaultMaterial == nullptr)
        {
            Ui().defaultMaterial = UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
            Ui().whiteTexture = UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
        }
    }
    // Elements still queued belong to nodes of this test; dropping them keeps them out of the next
    // registry run.
    void TearDown() override
    {
        uitest::DrainLayoutQueue();
        DrainGraphics();
    }
    // Reaches into the registry's member directly so that tests can count the queued graphics
    // without running an update.
    static ElementSet* GraphicQueue() { return CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue; }
    // Empties the queue but leaves the dirty flags on the graphics as they are. A test that needs
    // clean flags as well must reset them itself.
    static void DrainGraphics() { GraphicQueue()->Clear(); }

    // A graphic on its own rect node, with a canvas renderer, enabled.
    static TestGraphic* MakeGraphic(UiNode* node, bool enable = true)
    {
        // The renderer goes on the node before the graphic, because a rebuild without one ends in
        // a null reference. It takes the game object's name, which is where log entries such as
        // "quad:mesh" come from.
        uitest::UiAddComponent<CanvasRenderer>(node, Ui().names[node->gameObject].c_str());
        auto* graphic = uitest::UiAddComponent<TestGraphic>(node, Ui().names[node->gameObject].c_str());
        graphic->ctor();
        // As the derived graphics do; the legacy test turns it back on.
        graphic->set_useLegacyMeshGeneration(false);
        // Passing false lets a test add modifiers or switch the mesh path first, and then call
        // OnEnable itself.
        if (enable)
            graphic->OnEnable();
        return graphic;
    }
    // Returns a reference into the fake engine's table, so tests use it both to set inputs such as
    // cull and depth and to read the uploaded mesh and material.
    static uitest::UiRendererState& RendererOf(Graphic* g) { return Ui().renderers[g->get_canvasRenderer()]; }
    static Canvas* MakeCanvas(UiNode* node, bool enabled = true)
    {
        return uitest::UiAddComponent<Canvas>(node, "canvas", enabled);
    }
    // One full update pass, with the layout stages as well as the graphic ones. Graphics that were
    // queued are out of the queue afterwards.
    static void RunRegistry() { CanvasUpdateRegistry::get_instance()->PerformUpdate(); }
};

TEST_F(UIGraphicTest, TheDefaultQuadReachesTheRendererBeforeItsMaterial)
{
    UiNode* node = uitest::UiMakeRectNode("quad");
    // The rect is x, y, width, height. The corners therefore run from x = -10 to -10 + 30 = 20 and
    // from y = -20 to -20 + 40 = 20.
    node->rect[0] = -10, node->rect[1] = -20, node->rect[2] = 30, node->rect[3] = 40;
    TestGraphic* graphic = MakeGraphic(node);
    graphic->set_color(Color{1.0f, 0.5f, 0.0f, 1.0f});
    RunRegistry();
    const uitest::UiRendererState& r = RendererOf(graphic);
    // Vertices start at the lower left and go by way of the upper left, upper right and lower
    // right. The index list below splits that loop into two triangles sharing the diagonal from 0
    // to 2.
    EXPECT_EQ(r.positions, (std::vector<float>{-10, -20, 0, -10, 20, 0, 20, 20, 0, 20, -20, 0}));
    EXPECT_EQ(r.uv0, (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(r.indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    // Four vertices with four colour bytes each. The green value 0.5 becomes 127.5 and is cut to
    // 127, not rounded up.
    ASSERT_EQ(r.colors.size(), 16u);
    EXPECT_EQ((std::vector<int>{r.colors[0], r.colors[1], r.colors[2], r.colors[3]}),
              (std::vector<int>{255, 127, 0, 255}));
    EXPECT_EQ(r.materialCount, 1);
    EXPECT_EQ(r.material, Ui().defaultMaterial);
    EXPECT_EQ(r.texture, Ui().whiteTexture);
    // The order matters as much as the content: mesh first, then the material count, and only then
    // the material and texture that fill the slot.
    EXPECT_EQ(Ui().rendererCalls, (Calls{"quad:mesh", "quad:materialCount", "quad:material", "quad:texture"}));
    EXPECT_FALSE(graphic->m_VertsDirty || graphic->m_MaterialDirty);
}

TEST_F(UIGraphicTest, RectSizesThatGiveAnEmptyOrADegenerateMesh)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float width;
        size_t vertices;
    };
    // A width of 0 still produces the four vertices, all on one line, while -1 and NaN produce
    // none. NaN compares false with everything, so it falls on the empty side without a check of
    // its own.
    for (Case c : {Case{-1, 0}, Case{0, 4}, Case{nan, 0}, Case{5, 4}})
    {
        UiNode* node = uitest::UiMakeRectNode("sized");
        node->rect[2] = c.width;
        TestGraphic* graphic = MakeGraphic(node);
        RunRegistry();
        // Positions are stored as flat x, y, z triples, so 4 vertices mean 12 floats.
        EXPECT_EQ(RendererOf(graphic).positions.size(), c.vertices * 3) << c.width;
        // The empty mesh is still handed to the renderer, which replaces whatever it showed
        // before.
        EXPECT_EQ(RendererOf(graphic).setMeshCalls, 1) << c.width;
    }
    EXPECT_TRUE(Ui().logged.empty());
}

TEST_F(UIGraphicTest, ColourAndMaterialSettersQueueOnlyOnAChange)
{
    UiNode* node = uitest::UiMakeRectNode("colour");
    TestGraphic* graphic = MakeGraphic(node);
    RunRegistry();
    // White and a null material are what the graphic already has, so neither setter may put it
    // back in the queue.
    graphic->set_color(Color{1, 1, 1, 1});
    graphic->set_material(nullptr);
    EXPECT_EQ(GraphicQueue()->get_Count(), 0);
    // Changing the colour touches vertex data alone, so the material flag has to stay clear.
    graphic->set_color(Color{1, 1, 1, 0.5f});
    EXPECT_EQ(GraphicQueue()->get_Count(), 1);
    EXPECT_TRUE(graphic->m_VertsDirty);
    EXPECT_FALSE(graphic->m_MaterialDirty);
    auto* custom = UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
    graphic->set_material(custom);
    EXPECT_TRUE(graphic->m_MaterialDirty);
    EXPECT_EQ(graphic->get_material(), custom);
    // A destroyed material falls back to the default one.
    custom->m_NativePtr.value = 0;
    EXPECT_EQ(graphic->get_material(), Ui().defaultMaterial);

    // An inactive graphic ignores every mark.
    DrainGraphics();
    // No run has happened since the colour change above, so this flag is still set. It is cleared
    // by hand because the final check could not otherwise tell an ignored mark from the old one.
    graphic->m_VertsDirty = false;
    Ui().enabled[graphic] = false;
    graphic->set_color(Color{0, 0, 0, 1});
    EXPECT_EQ(GraphicQueue()->get_Count(), 0);
    EXPECT_FALSE(graphic->m_VertsDirty);
}

TEST_F(UIGraphicTest, ACulledRendererKeepsBothFlagsForTheNextRebuild)
{
    UiNode* node = uitest::UiMakeRectNode("culled");
    TestGraphic* graphic = MakeGraphic(node);
    // MakeGraphic has already queued the graphic, so the cull flag set here meets a pending
    // rebuild and not a later one.
    RendererOf(graphic).cull = true;
    RunRegistry();
    EXPECT_TRUE(graphic->m_VertsDirty && graphic->m_MaterialDirty);
    EXPECT_TRUE(Ui().rendererCalls.empty());
    RendererOf(graphic).cull = false;
    // The first run took the graphic out of the queue, so something must queue it again. Marking
    // the vertices is enough: the material is uploaded as well because its flag survived the
    // culled run.
    graphic->SetVerticesDirty();
    RunRegistry();
    EXPECT_EQ(Ui().rendererCalls, (Calls{"culled:mesh", "culled:materialCount", "culled:material", "culled:texture"}));
    // Only the stage before rendering does work.
    graphic->SetAllDirty();
    graphic->Rebuild(CanvasUpdateStage::Layout);
    graphic->Rebuild(CanvasUpdateStage::LateBeforeRender);
    EXPECT_TRUE(graphic->m_VertsDirty && graphic->m_MaterialDirty);
}

TEST_F(UIGraphicTest, ModifiersRunInComponentOrderOnEachOthersOutput)
{
    UiNode* node = uitest::UiMakeRectNode("modified");
    // Left disabled so that both kinds of modifier are on the node before OnEnable marks the
    // graphic for its first rebuild.
    TestGraphic* graphic = MakeGraphic(node, false);
    auto* first = uitest::UiAddComponent<TestMeshModifier>(node, "first");
    first->extra = 2;
    auto* second = uitest::UiAddComponent<TestMeshModifier>(node, "second");
    second->shift = 1.0f;
    auto* m1 = UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
    auto* m2 = UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
    auto* matFirst = uitest::UiAddComponent<TestMaterialModifier>(node, "matFirst");
    matFirst->answer = m1;
    auto* matSecond = uitest::UiAddComponent<TestMaterialModifier>(node, "matSecond");
    matSecond->answer = m2;
    graphic->OnEnable();
    RunRegistry();
    // The first modifier sees the plain quad of 4 and adds 2; the second then sees 6. A modifier
    // working on a fresh copy of the quad would log 4 again.
    EXPECT_EQ(g_GraphicCalls, (Calls{"modify:first:4", "modify:second:6"}));
    // Six vertices of three floats. The first x was 0 and moved by the second modifier's shift of
    // 1.
    EXPECT_EQ(RendererOf(graphic).positions.size(), 18u);
    EXPECT_EQ(RendererOf(graphic).positions[0], 1.0f);
    // Materials chain in the same way: the default goes to the first modifier, m1 to the second,
    // and m2 reaches the renderer.
    EXPECT_EQ(matFirst->given, Ui().defaultMaterial);
    EXPECT_EQ(matSecond->given, m1);
    EXPECT_EQ(RendererOf(graphic).material, m2);
}

TEST_F(UIGraphicTest, TooManyVerticesAreLoggedAndKeepThePreviousMesh)
{
    struct Case
    {
        int32_t extra;
        bool fills;
    };
    // The quad brings 4 vertices, so these values make totals of 64999, the largest mesh accepted,
    // and 65000, the smallest refused.
    for (Case c : {Case{64999 - 4, true}, Case{65000 - 4, false}})
    {
        uitest::ResetUiFakeLog();
        Ui().rendererCalls.clear();
        UiNode* node = uitest::UiMakeRectNode("big");
        TestGraphic* graphic = MakeGraphic(node);
        // Builds the plain quad before the modifier exists, so that the refused rebuild has a
        // previous mesh to keep.
        RunRegistry();
        auto* modifier = uitest::UiAddComponent<TestMeshModifier>(node, "grow");
        modifier->extra = c.extra;
        graphic->SetAllDirty();
        // Drops the calls of the first, successful run so that the last check sees just the second
        // one.
        Ui().rendererCalls.clear();
        RunRegistry();
        if (c.fills)
        {
            EXPECT_EQ(RendererOf(graphic).positions.size(), 64999u * 3);
            EXPECT_TRUE(Ui().logged.empty());
            continue;
        }
        ASSERT_EQ(Ui().logged.size(), 1u);
        EXPECT_NE(Ui().logged[0].find("65000"), std::string::npos) << Ui().logged[0];
        EXPECT_EQ(RendererOf(graphic).positions.size(), 12u); // the previous quad
        // The rebuild stops before either flag is cleared and before the material step, so the
        // graphic stays marked and the renderer receives no call at all.
        EXPECT_TRUE(graphic->m_VertsDirty);
        EXPECT_TRUE(graphic->m_MaterialDirty);
        EXPECT_TRUE(Ui().rendererCalls.empty());
    }
}

TEST_F(UIGraphicTest, CrossFadesChangeTheRendererColourOnly)
{
    // An inactive object jumps straight to the end value.
    UiNode* node = uitest::UiMakeRectNode("fade", nullptr, false);
    TestGraphic* graphic = MakeGraphic(node, false);
    const Color start{0.2f, 0.4f, 0.6f, 1.0f};
    struct Case
    {
        const char* what;
        Color target;
        bool useAlpha, useRGB;
        Color expected;
    };
    // Each flag picks which channels are taken from the target. With "rgb only", the target alpha
    // of 0.5 is ignored and the renderer keeps 1; with "alpha only", just that 0.5 is taken.
    const Case cases[] = {
        {"neither flag", {1, 1, 1, 0}, false, false, start},
        {"alpha only", {1, 1, 1, 0.5f}, true, false, {0.2f, 0.4f, 0.6f, 0.5f}},
        {"rgb only", {1, 0, 0, 0.5f}, false, true, {1, 0, 0, 1}},
        {"both", {1, 0, 0, 0.5f}, true, true, {1, 0, 0, 0.5f}},
    };
    for (const Case& c : cases)
    {
        // Points into the renderer's live state. The start colour is written back for every case,
        // since the previous fade has already changed it.
        float* color = RendererOf(graphic).color;
        color[0] = start.r, color[1] = start.g, color[2] = start.b, color[3] = start.a;
        // The half second has no effect here, as the object is inactive and the end value can be
        // read straight after the call.
        graphic->CrossFadeColor(c.target, 0.5f, true, c.useAlpha, c.useRGB);
        EXPECT_EQ((std::vector<float>{color[0], color[1], color[2], color[3]}),
                  (std::vector<float>{c.expected.r, c.expected.g, c.expected.b, c.expected.a}))
            << c.what;
    }
    graphic->CrossFadeAlpha(0.25f, 0.0f, false);
    EXPECT_EQ(RendererOf(graphic).color[3], 0.25f);
    // The fade went to the renderer; the colour that is baked into the vertices keeps its alpha of
    // 1.
    EXPECT_EQ(graphic->get_color().a, 1.0f);

    // On an active object: a fade to the current colour stops the running one
    // and starts none.
    UiNode* live = uitest::UiMakeRectNode("live");
    TestGraphic* running = MakeGraphic(live);
    Ui().unscaledDeltaTime = 0.1f;
    running->CrossFadeColor(Color{0, 0, 0, 1}, 1.0f, true, true, true);
    EXPECT_EQ(Ui().coroutines.size(), 1u);
    // This is a pointer into live state, so the target built on the next line holds the colour the
    // renderer has at that moment, whatever the running fade has done to it.
    const float* now = RendererOf(running).color;
    running->CrossFadeColor(Color{now[0], now[1], now[2], now[3]}, 1.0f, true, true, true);
    EXPECT_TRUE(Ui().coroutines.empty());
    // The delta time belongs to the shared fake engine, so it is set back for the tests that
    // follow.
    Ui().unscaledDeltaTime = 0.0f;
}

TEST_F(UIGraphicTest, CanvasCachingAndTheRegistryFollowTheHooks)
{
    UiNode* root = uitest::UiMakeRectNode("root");
    Canvas* rootCanvas = MakeCanvas(root);
    UiNode* inner = uitest::UiMakeRectNode("inner", root);
    Canvas* innerCanvas = MakeCanvas(inner);
    UiNode* node = uitest::UiMakeRectNode("graphic", inner);
    TestGraphic* graphic = MakeGraphic(node);
    // Two canvases lie above the graphic, and it caches and registers with the closer one.
    EXPECT_EQ(graphic->get_canvas(), innerCanvas);
    EXPECT_EQ(GraphicRegistry::GetGraphicCount(innerCanvas), 1);

    // The nearest enabled canvas wins; with none enabled the cache stays.
    Ui().enabled[innerCanvas] = false;
    // CacheCanvas changes the cached pointer without touching the registry, so the graphic is
    // still registered under the inner canvas at this point.
    graphic->CacheCanvas();
    EXPECT_EQ(graphic->get_canvas(), rootCanvas);
    Ui().enabled[rootCanvas] = false;
    graphic->CacheCanvas();
    EXPECT_EQ(graphic->get_canvas(), rootCanvas);
    // Both must be enabled again before the hooks run, since each hook that looks for a canvas
    // skips disabled ones.
    Ui().enabled[rootCanvas] = Ui().enabled[innerCanvas] = true;

    // The hook finds the inner canvas again, where the graphic is already listed. The count
    // staying at 1 shows that it was not entered twice.
    graphic->OnCanvasHierarchyChanged();
    EXPECT_EQ(GraphicRegistry::GetGraphicCount(innerCanvas), 1);
    // The entry has to go before the parent changes, while the old canvas is still the cached one.
    graphic->OnBeforeTransformParentChanged();
    EXPECT_EQ(GraphicRegistry::GetGraphicCount(innerCanvas), 0);

    // Disabling clears the renderer and marks the layout of its group.
    graphic->OnTransformParentChanged();
    EXPECT_EQ(GraphicRegistry::GetGraphicCount(innerCanvas), 1);
    uitest::UiAddComponent<uitest::GroupSpy>(inner, "group");
    // Adding the group or the earlier hooks may have queued layout work. Draining here means that
    // the single entry counted below comes from OnDisable.
    uitest::DrainLayoutQueue();
    graphic->OnDisable();
    EXPECT_EQ(RendererOf(graphic).clears, 1);
    EXPECT_EQ(uitest::QueuedLayoutCount(), 1);
    EXPECT_EQ(GraphicRegistry::GetGraphicCount(innerCanvas), 0);
}

TEST_F(UIGraphicTest, DimensionChangesMarkOnlyVerticesDuringTheLayoutPass)
{
    UiNode* parent = uitest::UiMakeRectNode("parent");
    uitest::UiAddComponent<uitest::GroupSpy>(parent, "group");
    UiNode* node = uitest::UiMakeRectNode("resized", parent);
    TestGraphic* graphic = MakeGraphic(node);
    RunRegistry();
    CanvasUpdateRegistry* registry = CanvasUpdateRegistry::get_instance();
    // Set by hand to imitate a resize that arrives while layout is being computed, without needing
    // a layout that causes one.
    registry->m_PerformingLayoutUpdate = true;
    graphic->OnRectTransformDimensionsChange();
    registry->m_PerformingLayoutUpdate = false;
    EXPECT_TRUE(graphic->m_VertsDirty);
    // Queuing the parent group from inside the pass would ask for another layout in answer to the
    // one in progress, so just the vertices are marked.
    EXPECT_EQ(uitest::QueuedLayoutCount(), 0);
    // The same call outside the pass is a change from elsewhere, and now the parent group is
    // queued too.
    graphic->OnRectTransformDimensionsChange();
    EXPECT_EQ(uitest::QueuedLayoutCount(), 1);
}

TEST_F(UIGraphicTest, TheLegacyPathFillsTheWorkerMesh)
{
    UiNode* node = uitest::UiMakeRectNode("legacy");
    TestGraphic* graphic = MakeGraphic(node, false);
    uitest::UiAddComponent<TestMeshModifier>(node, "old");
    // Switched before OnEnable so that the very first rebuild already takes the legacy path.
    graphic->set_useLegacyMeshGeneration(true);
    graphic->OnEnable();
    RunRegistry();
    // The modifier offers both entry points, and the flag decides which is called. The absence of
    // a "modify" entry shows that the two are not run together.
    EXPECT_EQ(g_GraphicCalls, (Calls{"legacy:old"}));
    EXPECT_EQ(RendererOf(graphic).positions.size(), 12u);
    graphic->set_useLegacyMeshGeneration(false);
    graphic->SetVerticesDirty();
    g_GraphicCalls.clear();
    RunRegistry();
    // After the switch the modifier gets the vertex helper, which already holds the four quad
    // vertices.
    EXPECT_EQ(g_GraphicCalls, (Calls{"modify:old:4"}));
}

TEST_F(UIGraphicTest, MissingPartsAreLoggedByTheRegistryRun)
{
    // No canvas renderer: the rebuild's null reference is logged, not thrown.
    UiNode* bare = uitest::UiMakeRectNode("bare");
    // Built without MakeGraphic, because that helper would add the canvas renderer this case must
    // lack.
    auto* graphic = uitest::UiAddComponent<TestGraphic>(bare, "bare");
    graphic->ctor();
    graphic->OnEnable();
    EXPECT_NO_THROW(RunRegistry());
    // Once for each of the two graphic stages.
    ASSERT_EQ(Ui().logged.size(), 2u);
    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // prefix.
    EXPECT_EQ(Ui().logged[0].rfind("exception:", 0), 0u) << Ui().logged[0];
    // A destroyed rect transform gives an empty mesh.
    UiNode* node = uitest::UiMakeRectNode("deadRect");
    TestGraphic* dead = MakeGraphic(node);
    // A zero native pointer makes the wrapper count as destroyed. It is restored right after the
    // run, so that later calls on this node find a live transform.
    node->transform->m_NativePtr.value = 0;
    EXPECT_NO_THROW(RunRegistry());
    node->transform->m_NativePtr.value = reinterpret_cast<intptr_t>(uitest::UiNative());
    EXPECT_EQ(RendererOf(dead).setMeshCalls, 1);
    EXPECT_TRUE(RendererOf(dead).positions.empty());
}

TEST_F(UIGraphicTest, TheRegistryHoldsEachGraphicOnceAndKeepsEntries)
{
    UiNode* node = uitest::UiMakeRectNode("registered");
    TestGraphic* graphic = MakeGraphic(node, false);
    // Bare wrappers without nodes are enough, since the registry functions take the canvas as an
    // argument. The third one has no native object, so it counts as destroyed from the start.
    Canvas* canvas = UiKeep(scriptapi_test::NewWrapper<Canvas>(uitest::UiNative()));
    Canvas* unknown = UiKeep(scriptapi_test::NewWrapper<Canvas>(uitest::UiNative()));
    Canvas* destroyed = UiKeep(scriptapi_test::NewWrapper<Canvas>(nullptr));
    GraphicRegistry::RegisterGraphicForCanvas(canvas, graphic);
    GraphicRegistry::RegisterGraphicForCanvas(canvas, graphic);
    EXPECT_EQ(GraphicRegistry::GetGraphicCount(canvas), 1);
    EXPECT_EQ(GraphicRegistry::GetGraphic(canvas, 0), graphic);
    EXPECT_EQ(GraphicRegistry::GetGraphicCount(unknown), 0);
    // A destroyed or null canvas is refused without an exception, and the lookup then answers null
    // because no entry was made.
    GraphicRegistry::RegisterGraphicForCanvas(destroyed, graphic);
    GraphicRegistry::RegisterGraphicForCanvas(nullptr, graphic);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(destroyed), nullptr);
    GraphicRegistry::UnregisterGraphicForCanvas(canvas, graphic);
    // Removing the last graphic leaves an empty set behind, not a missing entry. Callers may thus
    // see null for a canvas that was not registered and a count of 0 for one that was.
    GraphicSet* emptied = GraphicRegistry::GetGraphicsForCanvas(canvas);
    ASSERT_NE(emptied, nullptr);
    EXPECT_EQ(emptied->get_Count(), 0);
    // A canvas destroyed later keeps its entry.
    canvas->m_NativePtr.value = 0;
    GraphicRegistry::UnregisterGraphicForCanvas(canvas, graphic);
    // Getting the same set back shows that the lookup still finds the wrapper after its native
    // side is gone.
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(canvas), emptied);
}

// ---- The raycaster --------------------------------------------------------------------------

class UIGraphicRaycasterTest : public UIGraphicTest
{
protected:
    void SetUp() override
    {
        // The base set-up starts the engine and must come first, since everything below creates
        // objects in it.
        UIGraphicTest::SetUp();
        canvasNode = uitest::UiMakeRectNode("canvasNode");
        canvas = MakeCanvas(canvasNode);
        // Gives the canvas a default state, so that render mode, sorting order and the override
        // flag start from known values.
        Ui().canvases[canvas] = uitest::UiCanvasState{};
        raycaster = uitest::UiAddComponent<GraphicRaycaster>(canvasNode, "raycaster");
        raycaster->ctor();
        pointer = UiKeep(kvapi::NewObject<EventSystems::PointerEventData>());
        results = UiKeep(kvapi::NewObject<srt::List<EventSystems::RaycastResult>>());
        results->ctor();
    }
    // Makes a graphic covering 0 to 100 on both axes, so the point (50, 50) is inside and (150,
    // 50) outside. It sits under the fixture's canvas unless a parent is given.
    TestGraphic* Hit(const char* name, int32_t depth, UiNode* parent = nullptr)
    {
        UiNode* node = uitest::UiMakeRectNode(name, parent != nullptr ? parent : canvasNode);
        node->rect[0] = node->rect[1] = 0;
        node->rect[2] = node->rect[3] = 100;
        TestGraphic* graphic = MakeGraphic(node);
        RendererOf(graphic).depth = depth;
        return graphic;
    }
    // Clears the list first because Raycast appends to it. Names come back in result order, which
    // lets a test check order and content in one comparison; the list itself stays filled for
    // checks on distance.
    std::vector<std::string> Cast(float x, float y)
    {
        pointer->position = Vector2{x, y};
        results->Clear();
        raycaster->Raycast(pointer, results);
        std::vector<std::string> names;
        for (int32_t i = 0; i < results->get_Count(); ++i)
            names.push_back(Ui().names[results->get_Item(i).m_GameObject.object()]);
        return names;
    }
    UiNode* canvasNode = nullptr;
    Canvas* canvas = nullptr;
    GraphicRaycaster* raycaster = nullptr;
    EventSystems::PointerEventData* pointer = nullptr;
    srt::List<EventSystems::RaycastResult>* results = nullptr;
};

TEST_F(UIGraphicRaycasterTest, OverlappingGraphicsComeFrontMostFirst)
{
    Hit("back", 1);
    Hit("front", 3);
    // A depth of -1 is passed over, whereas 0 is accepted in the later tests. The graphic below
    // has the highest depth of all and is left out because it is no raycast target.
    Hit("noDepth", -1);
    TestGraphic* off = Hit("notTarget", 5);
    off->set_raycastTarget(false);
    EventSystems::RaycastResult earlier{};
    // An entry already in the list must survive. The new hits follow it and take their index from
    // their place in the whole list, hence 1 and 2 and not 0 and 1.
    results->Add(earlier);
    pointer->position = Vector2{50, 50};
    raycaster->Raycast(pointer, results);
    ASSERT_EQ(results->get_Count(), 3);
    EXPECT_EQ(Ui().names[results->get_Item(1).m_GameObject.object()], "front");
    EXPECT_EQ(Ui().names[results->get_Item(2).m_GameObject.object()], "back");
    EXPECT_EQ(results->get_Item(1).index, 1.0f);
    EXPECT_EQ(results->get_Item(2).index, 2.0f);
    EXPECT_EQ(results->get_Item(1).depth, 3);
    EXPECT_EQ(results->get_Item(1).distance, 0.0f);
    EXPECT_EQ(results->get_Item(1).module, raycaster);
    EXPECT_EQ(Cast(150, 50), (std::vector<std::string>{}));
}

TEST_F(UIGraphicRaycasterTest, ScreenEdgesAndPriorities)
{
    UiNode* wide = uitest::UiMakeRectNode("wide", canvasNode);
    // Far larger than the screen, so every miss below is due to the screen bounds and not to the
    // rect.
    wide->rect[2] = 2000, wide->rect[3] = 2000;
    TestGraphic* graphic = MakeGraphic(wide);
    RendererOf(graphic).depth = 0;
    // The far corner itself still counts as on screen, while half a unit further right does not.
    EXPECT_EQ(Cast(800, 600), (std::vector<std::string>{"wide"}));
    EXPECT_EQ(Cast(800.5f, 10), (std::vector<std::string>{}));
    EXPECT_EQ(Cast(-1, 10), (std::vector<std::string>{}));
    // NaN is neither below 0 nor above the width, so it has to be rejected by a check that passes
    // only for values in range.
    EXPECT_EQ(Cast(std::nanf(""), 10), (std::vector<std::string>{}));
    Ui().canvases[canvas].sortingOrder = 7;
    EXPECT_EQ(raycaster->get_sortOrderPriority(), 7);
    // The sorting order is still 7, but outside the overlay mode it no longer sets the priority
    // and both getters answer the lowest integer.
    Ui().canvases[canvas].renderMode = 2;
    EXPECT_EQ(raycaster->get_sortOrderPriority(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(raycaster->get_renderOrderPriority(), std::numeric_limits<int32_t>::min());
}

TEST_F(UIGraphicRaycasterTest, GroupsAndFiltersVetoHitsUpToAnOverrideSortingCanvas)
{
    struct Case
    {
        const char* what;
        bool outerBlocks, innerBlocks, innerIgnoresParents, overrideSorting, filterValid;
        bool hit;
    };
    // The walk goes from the leaf to inner and then outer. In the fourth case inner ignores its
    // parents, so outer's refusal is not counted; in the fifth the nested canvas ends the walk at
    // inner before outer is reached.
    const Case cases[] = {
        {"all block", true, true, false, false, true, true},
        {"inner blocks nothing", true, false, false, false, true, false},
        {"outer blocks nothing", false, true, false, false, true, false},
        {"inner ignores the outer group", false, true, true, false, true, true},
        {"override sorting stops the walk", false, true, false, true, true, true},
        {"a filter on the stopping object is still asked", false, true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        UiNode* outer = uitest::UiMakeRectNode("outer", canvasNode);
        auto* outerGroup = uitest::UiAddComponent<CanvasGroup>(outer, "outerGroup");
        Ui().groups[outerGroup] = uitest::UiGroupState{c.outerBlocks, false};
        UiNode* inner = uitest::UiMakeRectNode("inner", outer);
        auto* nested = uitest::UiAddComponent<Canvas>(inner, "nested");
        // The nested canvas shares its object with the inner group and the filter. Stopping there
        // must still let the components of that object have their say, which the last case checks.
        Ui().canvases[nested].overrideSorting = c.overrideSorting;
        auto* innerGroup = uitest::UiAddComponent<CanvasGroup>(inner, "innerGroup");
        Ui().groups[innerGroup] = uitest::UiGroupState{c.innerBlocks, c.innerIgnoresParents};
        uitest::UiAddComponent<TestRaycastFilter>(inner, "filter")->valid = c.filterValid;
        UiNode* leaf = uitest::UiMakeRectNode("leaf", inner);
        TestGraphic* graphic = MakeGraphic(leaf);
        // Asks the graphic directly, without the raycaster, so neither depth nor the rect plays a
        // part in the answer.
        EXPECT_EQ(graphic->Raycast(Vector2{1, 1}, nullptr), c.hit) << c.what;
    }
}

TEST_F(UIGraphicRaycasterTest, ReversedGraphicsAreIgnored)
{
    struct Case
    {
        const char* what;
        float rotation[4];
        bool ignore;
        bool hit;
    };
    // The rotations are quaternions in x, y, z, w order. A turn of 60 degrees about y is sin 30 =
    // 0.5 and cos 30 = sqrt(0.75); its forward vector has a dot of 0.5 with the view direction and
    // passes. At 180 degrees the dot is -1.
    const Case cases[] = {
        {"facing", {0, 0, 0, 1}, true, true},
        {"turned 180", {0, 1, 0, 0}, true, false},
        // Forward goes to exactly (1, 0, 0): a dot of 0 is not above 0.
        {"turned exactly 90", {0.5f, 0.5f, 0.5f, 0.5f}, true, false},
        {"turned 60", {0, 0.5f, 0, std::sqrt(0.75f)}, true, true},
        {"turned 180, not ignored", {0, 1, 0, 0}, false, true},
    };
    for (const Case& c : cases)
    {
        UiNode* node = uitest::UiMakeRectNode("turned", canvasNode);
        std::copy(c.rotation, c.rotation + 4, node->rotation);
        TestGraphic* graphic = MakeGraphic(node);
        RendererOf(graphic).depth = 0;
        raycaster->set_ignoreReversedGraphics(c.ignore);
        EXPECT_EQ(Cast(50, 50).size(), c.hit ? 1u : 0u) << c.what;
        // Takes the graphic off the canvas, since it would otherwise still be there to be hit in
        // the next case.
        graphic->OnDisable();
    }
}

TEST_F(UIGraphicRaycasterTest, ThroughACameraHitsCarryTheirDistanceAndThoseBehindAreDropped)
{
    UiNode* eye = uitest::UiMakeRectNode("eye");
    Ui().worldCamera = uitest::UiAddComponent<Camera>(eye, "eye");
    Ui().canvases[canvas].renderMode = 2;
    struct Placed
    {
        const char* name;
        float z;
        int32_t depth;
    };
    // The one behind has the highest depth, so it would come first if depth alone decided. Its z
    // of -2 lies behind the camera at 0 and drops it.
    for (Placed p : {Placed{"near", 3, 2}, Placed{"far", 7, 1}, Placed{"behind", -2, 3}})
    {
        TestGraphic* graphic = Hit(p.name, p.depth);
        uitest::Ui().nodeOf.at(graphic)->position[2] = p.z;
    }
    EXPECT_EQ(raycaster->get_eventCamera(), Ui().worldCamera);
    EXPECT_EQ(Cast(50, 50), (std::vector<std::string>{"near", "far"}));
    // The camera looks along z from 0, so the distance of a hit at the centre of these tests
    // equals the z of its graphic.
    EXPECT_EQ(results->get_Item(0).distance, 3.0f);
    EXPECT_EQ(results->get_Item(1).distance, 7.0f);
    // Outside the camera's view nothing is cast.
    EXPECT_EQ(Cast(900, 50), (std::vector<std::string>{}));
    // The camera is global state of the fake engine; leaving it set would carry it over into later
    // tests.
    Ui().worldCamera = nullptr;
}

// Colliders in front of a camera's canvas block the graphics behind them:
// a 3D hit at 5 keeps the graphic at 3 and drops the one at 7; a 2D hit's
// fraction of the ray's length (far minus near clip plane) replaces the 3D
// distance with both; the casts take the ray, that length and the mask, and
// an overlay canvas casts nothing.
struct BlockingCast
{
    // The first three lines are what the casts record; the hit flags and distances after them are
    // what a test wants answered.
    int calls3D = 0, calls2D = 0;
    float length = 0.0f;
    int32_t mask = 0;
    bool hit3D = false, hit2D = false;
    float distance3D = 0.0f, fraction2D = 0.0f;
};
// The fakes are plain functions registered by name and can hold no state, so the test and the
// casts exchange values here. It is reset for each case.
BlockingCast g_Blocking;
// Writes the distance even for a miss and leaves the verdict to the return value. A case with
// hit3D false therefore shows that a distance of 5 alone does not block.
bool FakeRaycast3D(const Vector3f*, const Vector3f*, ScriptRaycastHit* hit, float length, int32_t mask, int32_t)
{
    ++g_Blocking.calls3D;
    g_Blocking.length = length;
    g_Blocking.mask = mask;
    reinterpret_cast<RaycastHit*>(hit)->m_Distance = g_Blocking.distance3D;
    return g_Blocking.hit3D;
}
// Reports a miss twice over, with a null collider and a count of 0, while the fraction is filled
// in either way.
int32_t FakeRaycast2D(const Vector2f*, const Vector2f*, float length, int32_t mask, float, float,
                      ScriptRaycastHit2D* hit)
{
    ++g_Blocking.calls2D;
    g_Blocking.length = length;
    g_Blocking.mask = mask;
    auto* record = reinterpret_cast<RaycastHit2D*>(hit);
    record->m_Fraction = g_Blocking.fraction2D;
    // Any live component stands in for the collider.
    record->m_Collider = Ref<Collider2D>(g_Blocking.hit2D ? reinterpret_cast<Collider2D*>(Ui().worldCamera) : nullptr);
    return g_Blocking.hit2D ? 1 : 0;
}

TEST_F(UIGraphicRaycasterTest, CollidersInFrontBlockTheGraphicsBehindThem)
{
    srt::RegisterInternalCall("KavelEngine.Physics::INTERNAL_CALL_Internal_Raycast", &FakeRaycast3D);
    srt::RegisterInternalCall("KavelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &FakeRaycast2D);
    UiNode* eye = uitest::UiMakeRectNode("eye");
    Ui().worldCamera = uitest::UiAddComponent<Camera>(eye, "eye");
    // Near and far clip planes; the ray is 21 - 1 = 20 long, the length checked below and the
    // scale for 2D fractions.
    Ui().cameraClip[Ui().worldCamera] = {1.0f, 21.0f};
    Ui().canvases[canvas].renderMode = 2;
    for (auto [name, z] : {std::pair<const char*, float>{"near", 3}, {"far", 7}})
        uitest::Ui().nodeOf.at(Hit(name, 1))->position[2] = z;
    const struct
    {
        BlockingObjects blocking;
        bool hit3D, hit2D;
        std::vector<std::string> hits;
        int calls3D, calls2D;
    } cases[] = {
        {BlockingObjects::None, true, true, {"near", "far"}, 0, 0},
        {BlockingObjects::ThreeD, true, true, {"near"}, 1, 0},
        {BlockingObjects::ThreeD, false, true, {"near", "far"}, 1, 0},
        // 0.2 of 20 is 4: the 2D blocker alone stands in front of the far graphic.
        {BlockingObjects::TwoD, true, true, {"near"}, 0, 1},
        // With both, the 2D blocker at 10 replaces the 3D one at 5.
        {BlockingObjects::All, true, true, {"near", "far"}, 1, 1},
        {BlockingObjects::All, true, false, {"near"}, 1, 1},
    };
    for (const auto& c : cases)
    {
        g_Blocking = BlockingCast{};
        g_Blocking.hit3D = c.hit3D;
        g_Blocking.hit2D = c.hit2D;
        g_Blocking.distance3D = 5.0f;
        // With 0.5 the 2D blocker stands at 0.5 * 20 = 10, behind both graphics at 3 and 7. With
        // 0.2 it stands at 4, between them.
        g_Blocking.fraction2D = c.blocking == BlockingObjects::All ? 0.5f : 0.2f;
        raycaster->set_blockingObjects(c.blocking);
        // An arbitrary mask that differs from the default of -1, so finding it in the record shows
        // that it was passed on.
        raycaster->m_BlockingMask = 0x30;
        EXPECT_EQ(Cast(50, 50), c.hits) << int(c.blocking) << " " << c.hit3D << c.hit2D;
        EXPECT_EQ(g_Blocking.calls3D, c.calls3D);
        EXPECT_EQ(g_Blocking.calls2D, c.calls2D);
        // Length and mask are written by the casts, so they hold no meaning for the case that
        // makes none.
        if (c.calls3D + c.calls2D > 0)
        {
            EXPECT_EQ(g_Blocking.length, 20.0f);
            EXPECT_EQ(g_Blocking.mask, 0x30);
        }
    }
    // An overlay canvas casts nothing and its hits lie at distance 0.
    Ui().canvases[canvas].renderMode = 0;
    g_Blocking = BlockingCast{};
    raycaster->set_blockingObjects(BlockingObjects::All);
    EXPECT_EQ(Cast(50, 50).size(), 2u);
    EXPECT_EQ(g_Blocking.calls3D + g_Blocking.calls2D, 0);
    EXPECT_EQ(results->get_Item(0).distance, 0.0f);
    Ui().worldCamera = nullptr;
}

// Data stored before a field was renamed is matched through an attribute that carries the old
// name, so a lost or misspelt one would drop the stored value. The end of the test also pins the
// defaults of a newly constructed raycaster.
TEST_F(UIGraphicRaycasterTest, StoredFormerNamesLoad)
{
    struct Case
    {
        const srt::Class* klass;
        const char* field;
        const char* former;
    };
    for (Case c : {Case{srt::ClassOf<GraphicRaycaster>(), "m_IgnoreReversedGraphics", "ignoreReversedGraphics"},
                   Case{srt::ClassOf<GraphicRaycaster>(), "m_BlockingObjects", "blockingObjects"},
                   Case{srt::ClassOf<Graphic>(), "m_Material", "m_Mat"}})
    {
        const srt::Field* stored = srt::ClassGetFieldByName(c.klass, c.field);
        ASSERT_NE(stored, nullptr) << c.field;
        const auto* former = static_cast<Serialization::FormerlySerializedAsAttribute*>(
            srt::FieldGetAttribute(stored, srt::ClassOf<Serialization::FormerlySerializedAsAttribute>()));
        ASSERT_NE(former, nullptr) << c.field;
        EXPECT_EQ(srt::StringToUTF8(former->oldName), c.former);
    }
    EXPECT_TRUE(raycaster->get_ignoreReversedGraphics());
    EXPECT_EQ(raycaster->get_blockingObjects(), BlockingObjects::None);
    // All bits are set, so by default the mask leaves out no layer.
    EXPECT_EQ(raycaster->m_BlockingMask, -1);
}
} // namespace
