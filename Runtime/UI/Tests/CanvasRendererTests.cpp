/*
 * Checks how a renderer's changes reach its canvas. A setter marks dirty bits and puts the
 * renderer in the canvas manager's dirty set; SyncToCanvas copies the marked state into the
 * renderer's element in the canvas's render data and raises canvas flags when batches must be
 * built again. Most tests play that frame step by hand through the fixture's Sync, while the later
 * ones run RebuildOrder and UpdateBatches on whole canvases. Logged messages go to a static list
 * that is emptied before a test looks at it. The last test needs no canvas and covers joining and
 * splitting vertex streams.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasUpdate.h"
#include "Runtime/UI/Tests/UITestSupport.h"
#include "Runtime/UI/UIVertexStreams.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace ui_test;
using UI::Canvas;
using UI::CanvasRenderElement;
using UI::CanvasRenderer;
using UI::CanvasRendererSlot;

namespace
{
struct LoggedMessage
{
    std::string text;
    LogType type;
};

// A static inside a function, because the log callback is a free function and has no fixture to
// write to. The list outlives a test, so SetUp empties it.
std::vector<LoggedMessage>& Logged()
{
    static std::vector<LoggedMessage> logged;
    return logged;
}

void RecordLog(const std::string& message, const std::string&, LogType type, bool)
{
    Logged().push_back({message, type});
}

class CanvasRendererTest : public UITest
{
protected:
    // The list is emptied after the base set-up, so messages from that step are not counted.
    void SetUp() override
    {
        UITest::SetUp();
        Logged().clear();
        GlobalCallbacks::Get().logMessage.Register(&RecordLog);
    }
    void TearDown() override
    {
        // Unregistered before the base tears down, so messages from the teardown are not recorded.
        GlobalCallbacks::Get().logMessage.Unregister(&RecordLog);
        UITest::TearDown();
    }
    void RegisterMoreClasses() override
    {
        // MakeMesh and MakeMaterial produce objects of these two classes by class ID.
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
    }

    // A canvas root with one renderer child, attached and synced clean.
    struct Scene
    {
        // Plain pointers to live objects. After DestroyLiveObjects they dangle, which is why the
        // looping tests make a new scene in each round.
        GameObject* root;
        GameObject* child;
        Canvas* canvas;
        CanvasRenderer* renderer;
    };
    // With attach false the renderer has no slot on the canvas yet, and its depth reads -1.
    Scene MakeScene(bool attach = true)
    {
        Scene scene;
        scene.root = MakeObject("root", {Canvas::kClassID});
        scene.child = MakeChild("graphic", scene.root, {CanvasRenderer::kClassID});
        scene.canvas = &Get<Canvas>(scene.root);
        scene.renderer = &Get<CanvasRenderer>(scene.child);
        if (attach)
        {
            scene.renderer->AttachToCanvas(scene.canvas, false);
            Sync(scene);
        }
        return scene;
    }
    // As the canvas syncs its dirty set once a frame.
    static void Sync(Scene& scene)
    {
        // The order matters: syncing can itself raise flags on the canvas, so they are cleared
        // last. Cleared first, a rebuild flag would be left over and a later check would blame the
        // wrong step.
        scene.renderer->SyncToCanvas();
        UI::GetCanvasManagerPtr()->UnmarkRendererDirty(scene.canvas, scene.renderer);
        scene.canvas->ClearRenderDataFlags();
    }
    // Finds the element through the main slot, so the renderer must be attached. GetSlot(true)
    // would be the slot of the pop instruction. The reference points into the elements array, so
    // the tests fetch it anew after a step instead of keeping it.
    static CanvasRenderElement& MainElement(const Scene& scene)
    {
        return scene.canvas->GetRenderData().elements[static_cast<size_t>(scene.renderer->GetSlot(false).elementIndex)];
    }
    static bool IsInDirtySet(Canvas* canvas, CanvasRenderer* renderer)
    {
        // No set for the canvas counts the same as a set without this renderer.
        const auto* dirty = UI::GetCanvasManagerPtr()->GetDirtyRenderers(canvas);
        return dirty != nullptr && dirty->count(renderer) != 0;
    }

    // A quad mesh with the given number of sub-meshes, each the same two triangles.
    static Mesh* MakeMesh(uint32_t subMeshes, const char* name = "quad")
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        mesh->SetName(name);
        const Vector3f corners[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        mesh->SetVertices(corners, 4);
        // The sub-meshes must exist before the loop fills them by index.
        mesh->SetSubMeshCount(subMeshes, false);
        const uint16_t indices[] = {0, 1, 2, 2, 3, 0};
        // All sub-meshes use the same four vertices, yet a renderer counts those per sub-mesh: two
        // of them make 8 vertices and 12 indices.
        for (uint32_t i = 0; i < subMeshes; ++i)
            mesh->SetIndices(indices, 6, i, 0, Mesh::kIndices16Bit);
        // The bounds must match the corners, because tests expect the canvas bounds to end at 10
        // for a quad at the origin.
        mesh->RecalculateBounds();
        return mesh;
    }
    static Material* MakeMaterial() { return static_cast<Material*>(Object::Produce(Material::kClassID)); }
};

TEST_F(CanvasRendererTest, OutOfRangeMaterialIndicesAreRefusedAndNegativeCountsCountAsZero)
{
    Scene scene = MakeScene();
    CanvasRenderer& renderer = *scene.renderer;
    Material* material = MakeMaterial();
    struct Case
    {
        bool pop;
        int32_t count;
        int32_t index;
    };
    // Both ends of the range are tried: the index equal to the count, and -1. The last case does
    // it on an empty pop list.
    for (const Case& c : {Case{false, 2, 2}, Case{false, 2, -1}, Case{true, 1, 1}, Case{true, 0, -1}})
    {
        SCOPED_TRACE(testing::Message() << "pop " << c.pop << " count " << c.count << " index " << c.index);
        c.pop ? renderer.SetPopMaterialCount(c.count) : renderer.SetMaterialCount(c.count);
        // Changing the count marks bits of its own. They are synced away here, so the zero mask
        // checked below shows that the refused call marked nothing.
        Sync(scene);
        Logged().clear();
        c.pop ? renderer.SetPopMaterial(material, c.index) : renderer.SetMaterial(material, c.index);
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_EQ(Logged()[0].text, "Failed setting material. Index is out of bounds.");
        EXPECT_EQ(Logged()[0].type, kLogTypeError);
        EXPECT_EQ(renderer.GetDirtyMask(), 0);
        EXPECT_EQ(c.pop ? renderer.GetPopMaterialCount() : renderer.GetMaterialCount(), c.count);
        // The refused material must not have landed in a valid place either.
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_EQ(c.pop ? renderer.GetPopMaterial(i) : renderer.GetMaterial(i), nullptr);
    }
    renderer.SetMaterialCount(-1);
    renderer.SetPopMaterialCount(-1);
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
    EXPECT_EQ(renderer.GetPopMaterialCount(), 0);
}

// Which bits each setter marks, from a clean renderer; an unchanged value
// marks nothing except for the colour.
TEST_F(CanvasRendererTest, SettersMarkOnlyWhatChanged)
{
    const float texel[4] = {0.5f, 0.25f, 2, 4};
    struct Case
    {
        const char* name;
        // Brings the renderer to the state the case starts from; its marks are synced away before
        // act runs. Null means a new renderer will do.
        std::function<void(CanvasRenderer&)> prepare;
        std::function<void(CanvasRenderer&)> act;
        uint16_t expected;
    };
    // Each mask that is not zero contains 0x800, the batch bit, beside the bits of the change. A
    // colour gives 0x800 + 0x040 = 0x840, a mesh 0x800 + 0x020 + 0x004 + 0x001 = 0x825. Clear
    // joins the mesh, colour and texture bits and adds 0x400, which makes 0xc6d.
    const Case cases[] = {
        {"colour, equal", nullptr, [](CanvasRenderer& r) { r.SetColor(ColorRGBA(1, 1, 1, 1)); }, 0x840},
        {"texture, new", nullptr, [&](CanvasRenderer& r) { r.SetTextureData(7, texel, false); }, 0x808},
        {"texture, same id", [&](CanvasRenderer& r) { r.SetTextureData(7, texel, false); },
         [&](CanvasRenderer& r) { r.SetTextureData(7, texel, false); }, 0},
        {"texture, same id, other texel size", [&](CanvasRenderer& r) { r.SetTextureData(7, texel, false); },
         [](CanvasRenderer& r)
         {
             // The texel size takes no part in the comparison: with the same id and alpha setting,
             // new sizes alone mark nothing.
             const float other[4] = {1, 1, 1, 1};
             r.SetTextureData(7, other, false);
         },
         0},
        {"texture, alpha only now", [&](CanvasRenderer& r) { r.SetTextureData(7, texel, false); },
         [&](CanvasRenderer& r) { r.SetTextureData(7, texel, true); }, 0x808},
        {"alpha texture, same", [](CanvasRenderer& r) { r.SetAlphaTextureID(3); },
         [](CanvasRenderer& r) { r.SetAlphaTextureID(3); }, 0},
        {"clipping on", nullptr, [](CanvasRenderer& r) { r.EnableRectClipping(Rectf(0, 0, 5, 5)); }, 0x810},
        {"clipping, same rect", [](CanvasRenderer& r) { r.EnableRectClipping(Rectf(0, 0, 5, 5)); },
         [](CanvasRenderer& r) { r.EnableRectClipping(Rectf(0, 0, 5, 5)); }, 0},
        {"clipping off while off", nullptr, [](CanvasRenderer& r) { r.DisableRectClipping(); }, 0},
        {"material count", nullptr, [](CanvasRenderer& r) { r.SetMaterialCount(2); }, 0x808},
        {"material count, same", [](CanvasRenderer& r) { r.SetMaterialCount(2); },
         [](CanvasRenderer& r) { r.SetMaterialCount(2); }, 0},
        {"cull", nullptr, [](CanvasRenderer& r) { r.SetCull(true); }, 0xa00},
        {"cull, same", nullptr, [](CanvasRenderer& r) { r.SetCull(false); }, 0},
        {"mesh", nullptr, [](CanvasRenderer& r) { r.SetMesh(nullptr); }, 0x825},
        {"clear", nullptr, [](CanvasRenderer& r) { r.Clear(); }, 0xc6d},
        {"pop instruction", nullptr, [](CanvasRenderer& r) { r.SetHasPopInstruction(true); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new scene for each case, since a value left by an earlier one would decide whether the
        // setter sees a change.
        Scene scene = MakeScene();
        if (c.prepare)
            c.prepare(*scene.renderer);
        Sync(scene);
        ASSERT_FALSE(IsInDirtySet(scene.canvas, scene.renderer));
        c.act(*scene.renderer);
        EXPECT_EQ(scene.renderer->GetDirtyMask(), c.expected);
        // A renderer is in the canvas's dirty set exactly when its mask is not zero. If the two
        // drifted apart, a change could wait without being synced.
        EXPECT_EQ(IsInDirtySet(scene.canvas, scene.renderer), c.expected != 0);
        DestroyLiveObjects();
    }
}

// Each dirty bit moves its own element field, and only some bits ask for a
// new batch build without the batch bit.
TEST_F(CanvasRendererTest, SyncCopiesEachDirtyBitIntoTheElement)
{
    struct Case
    {
        // The bits to sync, the change that gives them something to copy, a test of the element,
        // and whether the sync must ask for new batches.
        uint16_t bits;
        std::function<void(Scene&)> change;
        std::function<bool(const CanvasRenderElement&)> changed;
        bool rebuildsBatches;
    };
    // A move and a new clip rectangle update the element without asking for batches. Colour, cull,
    // texture, group alpha and mesh do ask for them, even though the batch bit is not set.
    const Case cases[] = {
        {0x002, [](Scene& s) { Rect(s.child).SetLocalPosition(Vector3f(3, 0, 0)); },
         [](const CanvasRenderElement& e) { return e.matrix.Get(0, 3) == 3.0f; }, false},
        {0x040, [](Scene& s) { s.renderer->SetColor(ColorRGBA(1, 0, 0, 1)); },
         [](const CanvasRenderElement& e) { return e.color.g == 0.0f; }, true},
        {0x010, [](Scene& s) { s.renderer->EnableRectClipping(Rectf(1, 2, 3, 4)); },
         [](const CanvasRenderElement& e) { return e.clipping && e.clipRect.y == 2.0f; }, false},
        {0x200, [](Scene& s) { s.renderer->SetCull(true); }, [](const CanvasRenderElement& e) { return e.cull; }, true},
        {0x008, [](Scene& s) { s.renderer->SetAlphaTextureID(9); },
         [](const CanvasRenderElement& e) { return e.alphaTextureID == 9; }, true},
        {0x080,
         [](Scene& s)
         {
             // The group goes on the renderer's own object, so its 0.5 is the whole group alpha.
             GameObject* group = s.child;
             Object* component = Object::Produce(UI::CanvasGroup::kClassID);
             component->ResetToDefaults();
             group->AddComponentInternal(static_cast<Component*>(component));
             static_cast<UI::CanvasGroup*>(component)->SetAlphaInternal(0.5f);
         },
         [](const CanvasRenderElement& e) { return e.groupAlpha == 0.5f; }, true},
        {0x025, [](Scene& s) { s.renderer->SetMesh(MakeMesh(1)); },
         [](const CanvasRenderElement& e)
         {
             // The quad spans 10 units and has two triangles, hence a maximum x of 10 and 6
             // indices.
             return e.meshData != nullptr && e.subMeshes[0].indexCount == 6 && e.canvasBounds.m_Max.x == 10.0f &&
                    e.flat && e.rectA.z == -10.0f;
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.bits);
        Scene scene = MakeScene();
        c.change(scene);
        // Exactly the step's bits, without the batch bit the setters add.
        scene.renderer->SetDirtyMaskInternal(c.bits);
        // The element must still hold the old value here; otherwise the check after the sync would
        // prove nothing.
        ASSERT_FALSE(c.changed(MainElement(scene)));
        scene.renderer->SyncToCanvas();
        EXPECT_TRUE(c.changed(MainElement(scene)));
        EXPECT_EQ((scene.canvas->GetRenderDataFlags() & Canvas::kRebuildBatches) != 0, c.rebuildsBatches);
        EXPECT_EQ(scene.renderer->GetDirtyMask(), 0);
        DestroyLiveObjects();
    }
}
TEST_F(CanvasRendererTest, InactiveRenderersSyncOnlyAfterClear)
{
    Scene scene = MakeScene();
    scene.child->Deactivate(kNormalDeactivate);
    // The mask is set by hand, so there is certainly something waiting when the sync is tried.
    scene.renderer->SetDirtyMaskInternal(0x840);
    scene.renderer->SetColor(ColorRGBA(0, 0, 1, 1));
    scene.renderer->SyncToCanvas();
    // The sync of an inactive renderer leaves the bits in place, and the element keeps its white,
    // whose red is 1. The blue would have made it 0.
    EXPECT_EQ(scene.renderer->GetDirtyMask(), 0x840);
    EXPECT_EQ(MainElement(scene).color.r, 1.0f);
    // Clear is the exception: its sync goes through while the object is inactive, so the element
    // gives up its mesh. Red still reads 1, so the blue set before does not show up now either.
    scene.renderer->Clear();
    scene.renderer->SyncToCanvas();
    EXPECT_EQ(scene.renderer->GetDirtyMask(), 0);
    EXPECT_EQ(MainElement(scene).color.r, 1.0f);
    EXPECT_EQ(MainElement(scene).meshData, nullptr);
}

TEST_F(CanvasRendererTest, DepthMovementAndGeometryCountsFollowTheSlotsAndTheMesh)
{
    Scene scene = MakeScene(false);
    CanvasRenderer& renderer = *scene.renderer;
    // Without a slot on a canvas the depth is -1.
    EXPECT_EQ(renderer.GetAbsoluteDepth(), -1);
    renderer.AttachToCanvas(scene.canvas, false);
    // Written straight into the slot to show that the getter reads it from there; normally the
    // order rebuild hands out depths.
    renderer.GetSlot(false).absoluteDepth = 4;
    EXPECT_EQ(renderer.GetAbsoluteDepth(), 4);
    Sync(scene);
    EXPECT_FALSE(renderer.GetHasMoved());

    Mesh* mesh = MakeMesh(2);
    renderer.SetMesh(mesh);
    // A new mesh counts as movement until the next sync.
    EXPECT_TRUE(renderer.GetHasMoved());
    Sync(scene);
    EXPECT_FALSE(renderer.GetHasMoved());
    // Two sub-meshes of 4 vertices and 6 indices each.
    EXPECT_EQ(renderer.GetVertexCount(), 8);
    EXPECT_EQ(renderer.GetIndexCount(), 12);
    EXPECT_EQ(scene.canvas->GetRenderData().indexCount, 12);

    // A pop instruction doubles the share, culling removes it.
    renderer.SetHasPopInstruction(true);
    // Setting the pop instruction marks no dirty bit, so a sync would have nothing to do and the
    // recount is called directly.
    renderer.RecountGeometry();
    // 12 indices drawn twice make 24. The canvas total goes from 8 vertices to 16, not 24, because
    // the renderer's old share is replaced and not added to.
    EXPECT_EQ(renderer.GetIndexCount(), 24);
    EXPECT_EQ(scene.canvas->GetRenderData().vertexCount, 16);
    renderer.SetCull(true);
    Sync(scene);
    // Culling takes the whole share out of the canvas totals, the doubled part included.
    EXPECT_EQ(scene.canvas->GetRenderData().vertexCount, 0);
    EXPECT_EQ(scene.canvas->GetRenderData().indexCount, 0);

    renderer.DetachFromCanvas(false);
    EXPECT_EQ(renderer.GetAbsoluteDepth(), -1);
    // The slot's place is set to null and stays in the array until the order is rebuilt.
    EXPECT_EQ(scene.canvas->GetRenderData().slots[0], nullptr);
    // Compared with the full mask, because detaching must raise every bit of kRebuildAll and not
    // just one of them.
    EXPECT_EQ(scene.canvas->GetRenderDataFlags() & Canvas::kRebuildAll, Canvas::kRebuildAll);
}

TEST_F(CanvasRendererTest, AMeshOfNineSubMeshesWarnsAndDrawsEight)
{
    Scene scene = MakeScene();
    Mesh* mesh = MakeMesh(9, "nine");
    // One material per sub-mesh, so that a lack of materials cannot be the reason for the eight
    // draws.
    scene.renderer->SetMaterialCount(9);
    Logged().clear();
    scene.renderer->SetMesh(mesh);
    // The warning comes at once from SetMesh, not later from the sync.
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].text, "Mesh 'nine' has more than the 8 submeshes. Extra submeshes will be ignored.");
    EXPECT_EQ(Logged()[0].type, kLogTypeWarning);
    Sync(scene);
    EXPECT_EQ(MainElement(scene).drawCount, 8);
    // The ninth sub-mesh is missing from the geometry count as well: 48 indices and not 54.
    EXPECT_EQ(scene.renderer->GetIndexCount(), 8 * 6);
}

TEST_F(CanvasRendererTest, AnAncestorMoveOnACanvasThatIsNotPixelPerfectOnlyMovesTheElement)
{
    struct Case
    {
        bool pixelPerfect;
        // The pixel perfect case differs by 0x800 alone, the batch bit: 0x013 becomes 0x813.
        uint16_t expected;
    };
    for (const Case& c : {Case{false, 0x013}, Case{true, 0x813}})
    {
        SCOPED_TRACE(c.pixelPerfect);
        Scene scene = MakeScene();
        GameObject* holder = MakeChild("holder", scene.root);
        // The holder puts an extra level between canvas and renderer, so the canvas's move has to
        // pass through it.
        scene.child->QueryTransform()->SetParent(holder->QueryTransform(), KeepLocalPose);
        scene.canvas->SetRenderModeInternal(UI::kScreenSpaceOverlay);
        scene.canvas->SetPixelPerfectInternal(c.pixelPerfect, false);
        // The new parent, render mode and pixel perfect setting can leave marks too; they are
        // synced away so that the mask below comes from the move.
        Sync(scene);
        Take();
        // The canvas moves: its renderers see an ancestor change.
        Rect(scene.root).SetLocalPosition(Vector3f(5, 0, 0));
        EXPECT_EQ(scene.renderer->GetDirtyMask(), c.expected);
        // Emptied once more, so the flag checked below can come only from the sync.
        scene.canvas->ClearRenderDataFlags();
        scene.renderer->SyncToCanvas();
        EXPECT_EQ((scene.canvas->GetRenderDataFlags() & Canvas::kRebuildBatches) != 0, c.pixelPerfect);
        // Without a new check the next ancestor move is an ordinary move.
        Rect(scene.root).SetLocalPosition(Vector3f(6, 0, 0));
        DestroyLiveObjects();
    }
}

TEST_F(CanvasRendererTest, AReparentIntoAnotherCanvasMovesTheRendererBetweenDirtySets)
{
    Scene scene = MakeScene();
    GameObject* otherRoot = MakeObject("other", {Canvas::kClassID});
    Canvas* other = &Get<Canvas>(otherRoot);
    // Gives the renderer a pending change, so that there is a dirty entry to move from one canvas
    // to the other.
    scene.renderer->SetColor(ColorRGBA(0, 1, 0, 1));
    ASSERT_TRUE(IsInDirtySet(scene.canvas, scene.renderer));
    // A new canvas may start with flags raised. They are cleared so that the order flag checked
    // below is the work of the reparent.
    other->ClearRenderDataFlags();
    scene.child->QueryTransform()->SetParent(otherRoot->QueryTransform(), KeepLocalPose);
    EXPECT_FALSE(IsInDirtySet(scene.canvas, scene.renderer));
    EXPECT_EQ(scene.renderer->GetCanvas(), other);
    // Both canvases must rebuild their order: one gains a renderer, the other loses one.
    EXPECT_NE(other->GetRenderDataFlags() & Canvas::kRebuildOrder, 0);
    EXPECT_NE(scene.canvas->GetRenderDataFlags() & Canvas::kRebuildOrder, 0);
    // Done by hand here, in place of an order rebuild.
    scene.renderer->DetachFromCanvas(false);
    scene.renderer->AttachToCanvas(other, false);
    // The colour change was not synced before the move, so it must now wait in the new canvas's
    // set. If it were dropped there, the new colour would not reach the element.
    EXPECT_TRUE(IsInDirtySet(other, scene.renderer));
    EXPECT_FALSE(IsInDirtySet(scene.canvas, scene.renderer));

    // A canvas that goes leaves no slot pointing at it.
    DestroyObjectImmediate(other);
    EXPECT_FALSE(scene.renderer->GetSlot(false).IsAttached());
    EXPECT_EQ(scene.renderer->GetCanvas(), nullptr);
}

// root: A, B (pop, with child C), a holder with nested canvas N and its
// renderer D, then E: elements A, B, C, B's pop, N's placeholder, E; depths
// run through N in order.
TEST_F(CanvasRendererTest, TheOrderRebuildAttachesInHierarchyOrderAndNumbersThroughNestedCanvases)
{
    GameObject* root = MakeObject("root", {Canvas::kClassID});
    Canvas& canvas = Get<Canvas>(root);
    // Adds an object with a renderer below the given parent. The order of these calls is the
    // sibling order that the rebuild follows.
    auto graphic = [&](const char* name, GameObject* parent)
    {
        GameObject* child = MakeChild(name, parent, {CanvasRenderer::kClassID});
        return &Get<CanvasRenderer>(child);
    };
    CanvasRenderer* a = graphic("A", root);
    CanvasRenderer* b = graphic("B", root);
    // Set before the rebuild, because the pop instruction takes a second element, placed after B's
    // children.
    b->SetHasPopInstruction(true);
    CanvasRenderer* c = graphic("C", b->GetGameObjectPtr());
    GameObject* holder = MakeChild("holder", root, {Canvas::kClassID});
    Canvas& nested = Get<Canvas>(holder);
    CanvasRenderer* d = graphic("D", holder);
    CanvasRenderer* e = graphic("E", root);
    // The numbering through N depends on it being known as a child canvas.
    ASSERT_EQ(nested.GetParentCanvas(), &canvas);

    // Both canvases are rebuilt before the depths are read: D is attached to N, so its slot
    // belongs to N's data and not to the outer canvas's.
    RebuildOrder(canvas);
    RebuildOrder(nested);
    const UI::CanvasRenderData& data = canvas.GetRenderData();
    // D is not among the six elements; N's placeholder stands in for it.
    ASSERT_EQ(data.elements.size(), 6u);
    EXPECT_TRUE(data.elements[4].nestedPlaceholder);
    EXPECT_EQ(nested.GetNestedOrderIndex(), 0.0f);
    // Index 4 is left out of the list because the placeholder holds it, so E comes at 5.
    const std::vector<std::pair<CanvasRendererSlot*, int32_t>> slots = {{&a->GetSlot(false), 0},
                                                                        {&b->GetSlot(false), 1},
                                                                        {&c->GetSlot(false), 2},
                                                                        {&b->GetSlot(true), 3},
                                                                        {&e->GetSlot(false), 5}};
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i].first->elementIndex, slots[i].second) << i;
    // Depths count drawn things across both canvases. D takes 4, at the point where the
    // placeholder stands, and E goes on with 5.
    const std::vector<int32_t> depths = {a->GetAbsoluteDepth(),          b->GetAbsoluteDepth(), c->GetAbsoluteDepth(),
                                         b->GetSlot(true).absoluteDepth, d->GetAbsoluteDepth(), e->GetAbsoluteDepth()};
    EXPECT_EQ(depths, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // The rebuilt order uses up its own flag but leaves the batches to be built.
    EXPECT_EQ(canvas.GetRenderDataFlags() & Canvas::kRebuildAll, Canvas::kRebuildBatches);
}

// Two quads of one material and texture, side by side, make one draw; the
// order is rebuilt and the renderers synced by the frame's update.
TEST_F(CanvasRendererTest, TheFrameUpdateTurnsRenderersIntoDraws)
{
    GameObject* root = MakeObject("root", {Canvas::kClassID});
    Canvas& canvas = Get<Canvas>(root);
    Material* material = MakeMaterial();
    Mesh* mesh = MakeMesh(1);
    std::vector<CanvasRenderer*> renderers;
    for (int i = 0; i < 2; ++i)
    {
        GameObject* child = MakeChild("quad", root, {CanvasRenderer::kClassID});
        // The quads are 10 wide and start at 0 and 20. They do not overlap, and together they end
        // at 30, the maximum x expected below.
        Rect(child).SetLocalPosition(Vector3f(static_cast<float>(i) * 20, 0, 0));
        CanvasRenderer& r = Get<CanvasRenderer>(child);
        r.SetMesh(mesh);
        r.SetMaterialCount(1);
        r.SetMaterial(material, 0);
        renderers.push_back(&r);
    }
    // Adding the children is not relied on to raise the flag. UpdateBatches then handles order,
    // sync and batches in one call.
    canvas.SetRenderDataFlags(Canvas::kRebuildOrder);
    UpdateBatches(canvas);
    const UI::CanvasBatchResult* result = canvas.GetRenderData().FindBatchData();
    ASSERT_NE(result, nullptr);
    // Same mesh, material and state, so both quads fit in one sub-batch of 2 x 4 vertices and 2 x
    // 6 indices.
    ASSERT_EQ(result->subBatches.size(), 1u);
    EXPECT_EQ(result->vertexCount, 8u);
    EXPECT_EQ(result->indexCount, 12u);
    EXPECT_EQ(result->bounds.m_Max.x, 30.0f);
    EXPECT_EQ(canvas.GetRenderDataFlags() & Canvas::kRebuildAll, 0);

    // A renderer of colour alpha 0 and a culled one draw nothing.
    renderers[0]->SetColor(ColorRGBA(1, 1, 1, 0));
    renderers[1]->SetCull(true);
    // The changes reach the batches through the dirty set; the order flag is not raised a second
    // time.
    UpdateBatches(canvas);
    // The batch data still exists when nothing is drawn; its list of sub-batches is empty.
    EXPECT_TRUE(canvas.GetRenderData().FindBatchData()->subBatches.empty());
}

// Joining writes one whole vertex for each index, so shared corners are repeated; splitting takes
// such vertices apart into one array per channel. The test also fixes the byte layout of the
// vertex.
TEST(UIVertexStreams, JoiningBuildsOneVertexPerIndexAndSplittingInverts)
{
    // 12 + 12 + 4 + 8 + 8 + 16 bytes, with no padding between or after the fields.
    EXPECT_EQ(sizeof(UIVertex), 60u);
    const size_t offsets[] = {offsetof(UIVertex, position), offsetof(UIVertex, normal), offsetof(UIVertex, color),
                              offsetof(UIVertex, uv0),      offsetof(UIVertex, uv1),    offsetof(UIVertex, tangent)};
    const size_t expected[] = {0, 12, 24, 28, 36, 44};
    EXPECT_TRUE(std::equal(std::begin(offsets), std::end(offsets), std::begin(expected)));

    Vector3f positions[4], normals[4];
    ColorRGBA32 colors[4];
    Vector2f uv0[4], uv1[4];
    Vector4f tangents[4];
    for (int i = 0; i < 4; ++i)
    {
        // Each channel carries the vertex number in one of its components, so a value taken from
        // the wrong vertex shows up.
        const float f = static_cast<float>(i);
        positions[i] = Vector3f(f, 0, 0);
        normals[i] = Vector3f(0, f, 0);
        colors[i] = ColorRGBA32(static_cast<uint8_t>(i), 0, 0, 255);
        uv0[i] = Vector2f(f, 1);
        uv1[i] = Vector2f(1, f);
        tangents[i] = Vector4f(0, 0, f, 1);
    }
    // The streams are listed in another order than the vertex's fields: here the normals come
    // after both uv sets.
    const UIVertexStreams in{positions, colors, uv0, uv1, normals, tangents};
    const int32_t quad[] = {0, 1, 2, 2, 3, 0};
    // The join is not told how many vertices there are, so the range has to be checked before it.
    ASSERT_TRUE(UIVertexStreamIndicesInRange(quad, 6, 4));
    UIVertex joined[6];
    CreateUIVertexStream(in, quad, 6, joined);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(joined[i].position.x, static_cast<float>(quad[i]));
        EXPECT_EQ(joined[i].normal.y, static_cast<float>(quad[i]));
        EXPECT_EQ(joined[i].color.r, quad[i]);
        EXPECT_EQ(joined[i].uv1.y, static_cast<float>(quad[i]));
        EXPECT_EQ(joined[i].tangent.z, static_cast<float>(quad[i]));
    }
    // With 4 vertices the valid indices are 0 to 3. Both a 7 and a -1 must be refused.
    const int32_t outside[] = {0, 1, 7};
    const int32_t negative[] = {0, -1, 2};
    EXPECT_FALSE(UIVertexStreamIndicesInRange(outside, 3, 4));
    EXPECT_FALSE(UIVertexStreamIndicesInRange(negative, 3, 4));

    Vector3f p[6], n[6];
    ColorRGBA32 c[6];
    Vector2f a[6], b[6];
    Vector4f t[6];
    // Gives back six entries, not the four of the input: corners 0 and 2 come out twice, and entry
    // i equals the input at quad[i].
    SplitUIVertexStreams(joined, 6, UIVertexStreams{p, c, a, b, n, t});
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(p[i].x, positions[quad[i]].x);
        EXPECT_EQ(c[i].r, colors[quad[i]].r);
        EXPECT_EQ(a[i].x, uv0[quad[i]].x);
        EXPECT_EQ(t[i].z, tangents[quad[i]].z);
    }
}
} // namespace
