// Stencil masks and rect masks over the fake engine: the stencil materials
// each depth gets, their sharing and release, and clipping and culling of
// the graphics below a rect mask.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "UIToolkit/Core/Masks.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Tests/LayoutTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIMaskFakes.h"
#include "UIToolkit/Tests/UISpriteFakes.h"
#include "UIToolkit/Tests/UITextFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using uitest::Ui;
using uitest::UiMasks;
using uitest::UiNode;

namespace
{
// Receives the new cull state from the listeners of the images made by MakePlaced, in order and
// without the image's name. Tests that compare it therefore use a single image.
std::vector<bool> g_CullEvents;

// Gives the cull delegate a managed target. MakePlaced finds the method by the string "OnCull", so
// that string and the registered name must change together.
struct CullListener : srt::Object
{
    KV_CLASS(CullListener);
    void OnCull(bool culled) { g_CullEvents.push_back(culled); }
};
void CullListener::RegisterClass(srt::ClassBuilder<CullListener>& c)
{
    c.method<&CullListener::OnCull>("OnCull");
}
const srt::ImageRegistration kMaskTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<CullListener>("UiMaskTest", "CullListener"); },
};
const bool g_MaskTestImage = (srt::DeclareImage("UIToolkitMaskTests.dll", kMaskTestImage, 1), true);

class UIMaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_MaskTestImage && uitest::g_LayoutImagesAtStart);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::StartUiSpriteFakes();
        uitest::StartUiTextFakes();
        uitest::StartUiMaskFakes();
        uitest::ResetUiFakeLog();
        g_CullEvents.clear();
        // The fake engine's state outlives the fixture, so these two are created by the first test
        // and reused by later ones.
        if (Ui().defaultMaterial == nullptr)
        {
            Ui().defaultMaterial = uitest::UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
            Ui().whiteTexture = uitest::UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
        }
        // A new base per test keeps shared stencil copies apart: a copy made from another test's
        // base cannot be returned for this one.
        m_Base = static_cast<Material*>(uitest::UiMakeUIMaterial("UI-Base"));
        m_Root = uitest::UiMakeRectNode("canvas");
        uitest::UiAddComponent<Canvas>(m_Root, "canvas");
    }
    // Empties the queues and the clipper registry but leaves the stencil entries alone. A test
    // that creates stencil materials has to call ReleaseAll itself.
    void TearDown() override
    {
        uitest::DrainLayoutQueue();
        CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear();
        // Clippers of this test leave the class-wide registry.
        ElementSet* clippers = ClipperRegistry::get_instance()->m_Clippers;
        clippers->Clear();
    }

    // A node with a renderer and an image; enabled unless asked not to.
    Image* MakeImage(const char* name, UiNode* parent, bool enable = true)
    {
        UiNode* node = uitest::UiMakeRectNode(name, parent);
        // The renderer goes on before the image, because OnEnable below already works with it.
        uitest::UiAddComponent<CanvasRenderer>(node, name);
        auto* image = uitest::UiAddComponent<Image>(node, name, enable);
        // Constructor and OnEnable are called by hand, in the order the engine would use. With
        // enable set to false the caller must later set the enabled flag and call OnEnable, as
        // MakePlaced does.
        image->ctor();
        if (enable)
            image->OnEnable();
        return image;
    }
    static UiNode* NodeOf(srt::Object* o) { return Ui().nodeOf.at(o); }
    static Mask* AddMask(Image* graphic, bool show = true, bool enable = true)
    {
        auto* mask = uitest::UiAddComponent<Mask>(NodeOf(graphic), "mask", enable);
        mask->ctor();
        // Written straight to the field before OnEnable, so the mask is enabled with its final
        // setting and no setter reacts to the change.
        mask->m_ShowMaskGraphic = show;
        if (enable)
            mask->OnEnable();
        return mask;
    }
    // Stencil reference, operation, comparison, read, write and colour masks of a material.
    static std::vector<float> Stencil(Material* m)
    {
        // The order here is the order of the expected vectors below. In {3, 0, 3, 1, 0, 15}, for
        // example, the reference is 3, the read mask 1, the write mask 0 and the colour mask 15.
        std::vector<float> v;
        for (const char* p :
             {"_UIStencilRef", "_UIStencilOp", "_UIStencilFunc", "_UIStencilRead", "_UIStencilWrite", "_UIColorWrite"})
            v.push_back(uitest::UiMaterialValue(m, p));
        return v;
    }
    static int32_t EntryCount() { return StencilMaterial::get_entries()->get_Count(); }
    // Drops the entries without going through Remove, so use counts are not run down. It belongs
    // at the end of a test, when nothing still compares entry counts.
    static void ReleaseAll() { StencilMaterial::get_entries()->Clear(); }

    Material* m_Base = nullptr;
    UiNode* m_Root = nullptr;
};

TEST_F(UIMaskTest, AnOutermostMaskThatHidesItsGraphicWritesStencilOneWithNoColour)
{
    Image* maskGraphic = MakeImage("mask", m_Root);
    Mask* mask = AddMask(maskGraphic, false);
    // Set by OnEnable in AddMask, before a material has been asked for.
    EXPECT_TRUE(UiMasks().renderers[maskGraphic->get_canvasRenderer()].hasPopInstruction);
    Material* drawn = mask->GetModifiedMaterial(m_Base);
    ASSERT_NE(drawn, m_Base);
    // Colour mask 0 hides the graphic while it still writes the stencil. The alpha clip checked
    // next keeps its transparent pixels out of the mask shape.
    EXPECT_EQ(Stencil(drawn), (std::vector<float>{1, 2, 8, 255, 255, 0}));
    EXPECT_EQ(UiMasks().materials[drawn].keywords.count("KAVEL_UI_CLIP_ALPHA"), 1u);
    EXPECT_EQ(uitest::UiMaterialValue(drawn, "_UIAlphaClipOn"), 1.0f);
    const uitest::UiClipState& r = UiMasks().renderers[maskGraphic->get_canvasRenderer()];
    EXPECT_EQ(r.popMaterialCount, 1);
    auto* pop = static_cast<Material*>(r.popMaterial);
    // The pop material equals the drawn one except for the stencil operation, 1 in place of 2, so
    // it covers the same pixels to take the mask away again.
    EXPECT_EQ(Stencil(pop), (std::vector<float>{1, 1, 8, 255, 255, 0}));
    mask->OnDisable();
    maskGraphic->OnDisable();
    ReleaseAll();
}

// The outer mask owns bit 1 and the inner one bit 2. Content below both compares against 1 + 2 = 3
// with read mask 3 and write mask 0, so it tests both bits and changes neither.
TEST_F(UIMaskTest, NestedMasksGiveEachDepthItsBitsAndPutThemBack)
{
    Image* outer = MakeImage("outer", m_Root);
    AddMask(outer);
    Image* inner = MakeImage("inner", NodeOf(outer));
    Mask* innerMask = AddMask(inner);
    Image* content = MakeImage("content", NodeOf(inner));

    Material* m = content->GetModifiedMaterial(m_Base);
    EXPECT_EQ(Stencil(m), (std::vector<float>{3, 0, 3, 3, 0, 15}));
    EXPECT_EQ(UiMasks().materials[m].keywords.count("KAVEL_UI_CLIP_ALPHA"), 0u);
    Material* innerDrawn = innerMask->GetModifiedMaterial(m_Base);
    // The inner mask reads just the outer bit (1) but writes both (3), so it marks pixels only
    // where the outer mask already did.
    EXPECT_EQ(Stencil(innerDrawn), (std::vector<float>{3, 2, 3, 1, 3, 15}));
    auto* pop = static_cast<Material*>(UiMasks().renderers[inner->get_canvasRenderer()].popMaterial);
    // Popping the inner mask goes back to reference 1, the outer mask's bit, so siblings drawn
    // later are still masked by the outer one.
    EXPECT_EQ(uitest::UiMaterialValue(pop, "_UIStencilRef"), 1.0f);

    // The inner mask's own graphic keeps its base material in its own modifier.
    EXPECT_EQ(inner->GetModifiedMaterial(m_Base), m_Base);
    // Not maskable: no stencil under any mask.
    Image* free = MakeImage("free", NodeOf(inner));
    free->set_maskable(false);
    EXPECT_EQ(free->GetModifiedMaterial(m_Base), m_Base);
    // A disabled mask on the graphic's own object still makes it keep its base.
    Image* ownMask = MakeImage("own", NodeOf(inner));
    AddMask(ownMask, true, false);
    EXPECT_EQ(ownMask->GetModifiedMaterial(m_Base), m_Base);
    ReleaseAll();
}

TEST_F(UIMaskTest, AMaskWithADisabledGraphicDoesNotCount)
{
    Image* outer = MakeImage("outer", m_Root);
    AddMask(outer);
    Image* off = MakeImage("off", NodeOf(outer));
    AddMask(off);
    // Turns off the graphic and leaves the Mask component enabled. A mask that draws nothing
    // writes no stencil, so the content expects depth one (reference 1, read mask 1), although two
    // masks sit above it.
    Ui().enabled[off] = false;
    Image* content = MakeImage("content", NodeOf(off));
    EXPECT_EQ(Stencil(content->GetModifiedMaterial(m_Base)), (std::vector<float>{1, 0, 3, 1, 0, 15}));
    ReleaseAll();
}

TEST_F(UIMaskTest, GraphicsAtOneDepthShareOneCopyUntilBothLetGo)
{
    Image* outer = MakeImage("outer", m_Root);
    AddMask(outer);
    Image* a = MakeImage("a", NodeOf(outer));
    Image* b = MakeImage("b", NodeOf(outer));
    // Read after the mask is set up, so it counts what was there before the two graphics. It also
    // serves as the index of the next entry, since new entries go to the end.
    const int32_t before = EntryCount();
    Material* ma = a->GetModifiedMaterial(m_Base);
    Material* mb = b->GetModifiedMaterial(m_Base);
    EXPECT_EQ(ma, mb);
    EXPECT_EQ(EntryCount(), before + 1);
    EXPECT_EQ(StencilMaterial::get_entries()->get_Item(before)->count, 2);
    // The use count falls from 2 to 1 here and the copy has to survive, because b still draws with
    // it. The second OnDisable brings it to 0, which destroys the copy and removes its entry.
    a->OnDisable();
    EXPECT_TRUE(UiMasks().destroyed.empty());
    b->OnDisable();
    ASSERT_EQ(UiMasks().destroyed.size(), 1u);
    EXPECT_EQ(UiMasks().destroyed[0], ma);
    EXPECT_EQ(EntryCount(), before);
    ReleaseAll();
}

TEST_F(UIMaskTest, AddRefusesWhatItCannotOrNeedNotCopy)
{
    const int32_t before = EntryCount();
    // Stencil id 0 with keep, always and full colour would change nothing, so the base itself is
    // returned. Neither this case nor the null base counts as an error, so the log stays empty.
    EXPECT_EQ(StencilMaterial::Add(m_Base, 0, StencilOp::Keep, CompareFunction::Always, ColorWriteMask::All), m_Base);
    EXPECT_EQ(StencilMaterial::Add(nullptr, 1, StencilOp::Keep, CompareFunction::Always, ColorWriteMask::All), nullptr);
    EXPECT_EQ(EntryCount(), before);
    EXPECT_TRUE(Ui().logged.empty());

    auto* plain = static_cast<Material*>(uitest::UiMakeUIMaterial("Plain", false));
    // The material made with false lacks the stencil properties, so no copy is possible. The
    // caller gets its own material back, and the message names both the material and the property
    // and carries the material as its context.
    EXPECT_EQ(StencilMaterial::Add(plain, 1, StencilOp::Replace, CompareFunction::Always, ColorWriteMask::All), plain);
    ASSERT_EQ(Ui().logged.size(), 1u);
    EXPECT_NE(Ui().logged[0].find("Plain"), std::string::npos) << Ui().logged[0];
    EXPECT_NE(Ui().logged[0].find("_UIStencilRef"), std::string::npos) << Ui().logged[0];
    EXPECT_EQ(Ui().logContext[0], plain);
    EXPECT_EQ(EntryCount(), before);
    StencilMaterial::Remove(plain); // held by no entry: nothing happens
    StencilMaterial::Remove(nullptr);
    EXPECT_TRUE(UiMasks().destroyed.empty());
}

// The stencil has eight bits and each nested mask takes one. Depths 0 to 7 use the values 1 to
// 128; the ninth mask, at depth 8, would need 256. It falls back to the base material and logs
// against its game object.
TEST_F(UIMaskTest, MasksDeeperThanEightLogAndDrawWithTheirBase)
{
    UiNode* parent = m_Root;
    Mask* deepest = nullptr;
    Image* deepestGraphic = nullptr;
    for (int32_t depth = 0; depth <= 8; ++depth)
    {
        deepestGraphic = MakeImage(("m" + std::to_string(depth)).c_str(), parent);
        deepest = AddMask(deepestGraphic);
        parent = NodeOf(deepestGraphic);
    }
    // Clears what building the chain may have logged, so the single message expected below comes
    // from the deepest mask's own call.
    uitest::ResetUiFakeLog();
    EXPECT_EQ(deepest->GetModifiedMaterial(m_Base), m_Base);
    ASSERT_EQ(Ui().logged.size(), 1u);
    EXPECT_NE(Ui().logged[0].find("depth > 8"), std::string::npos);
    EXPECT_EQ(Ui().logContext[0], deepest->get_gameObject().object());
    ReleaseAll();
}

// ---- Rect masks ----

class UIRectMaskTest : public UIMaskTest
{
protected:
    RectMask2D* MakeRectMask(UiNode* node, bool enable = true)
    {
        auto* mask = uitest::UiAddComponent<RectMask2D>(node, "rectmask", enable);
        mask->ctor();
        if (enable)
            mask->OnEnable();
        return mask;
    }
    UiNode* MakeMaskNode(const char* name, UiNode* parent, float x, float y, float w, float h)
    {
        UiNode* node = uitest::UiMakeRectNode(name, parent);
        // Position and size are set before a mask is put on the node, so its first clipping pass
        // sees the final rectangle.
        node->rect[0] = x, node->rect[1] = y, node->rect[2] = w, node->rect[3] = h;
        return node;
    }
    Image* MakePlaced(UiNode* parent, float x, float y, float w, float h)
    {
        // Created disabled so the rectangle can be set first; OnEnable then registers the image
        // with its parent mask at the right place.
        Image* image = MakeImage("target", parent, false);
        UiNode* node = NodeOf(image);
        node->rect[0] = x, node->rect[1] = y, node->rect[2] = w, node->rect[3] = h;
        Ui().enabled[image] = true;
        image->OnEnable();
        // Attached after OnEnable, so cull changes made while enabling are not recorded and
        // g_CullEvents starts with the test's own clipping passes.
        auto* listener = uitest::UiKeep(kvapi::NewObject<CullListener>());
        image->get_onCullStateChanged()->AddListener(static_cast<EventAction<bool>*>(
            srt::DelegateNew(srt::ClassOf<EventAction<bool>>(), listener,
                             srt::ClassGetMethodByName(srt::ClassOf<CullListener>(), "OnCull", -1))));
        return image;
    }
    static uitest::UiClipState& Clip(Graphic* g) { return UiMasks().renderers[g->get_canvasRenderer()]; }
    // The cull flag is kept with the engine fake's renderers, while the clip rectangle and call
    // count are in the mask fake's; both are looked up by the same canvas renderer.
    static bool Culled(Graphic* g) { return Ui().renderers[g->get_canvasRenderer()].cull; }
};

TEST_F(UIRectMaskTest, GraphicsOutsideAreCulledOnceAndComeBackWithARebuild)
{
    RectMask2D* mask = MakeRectMask(MakeMaskNode("view", m_Root, 0, 0, 100, 100));
    // The target covers x from 500 to 550 and the view ends at 100, so it lies fully outside.
    Image* target = MakePlaced(Ui().nodeOf.at(mask), 500, 0, 50, 50);
    mask->PerformClipping();
    EXPECT_TRUE(Clip(target).clipping);
    EXPECT_EQ(Clip(target).clipRect.width, 100.0f);
    EXPECT_TRUE(Culled(target));
    // The target is still culled, so the second pass must not raise the event again.
    mask->PerformClipping();
    EXPECT_EQ(g_CullEvents, (std::vector<bool>{true}));

    // Cleared so that finding it set afterwards proves the return to view asked for a rebuild;
    // geometry may have gone stale while the graphic was culled.
    target->m_VertsDirty = false;
    NodeOf(target)->rect[0] = 10;
    mask->PerformClipping();
    EXPECT_FALSE(Culled(target));
    EXPECT_EQ(g_CullEvents, (std::vector<bool>{true, false}));
    EXPECT_TRUE(target->m_VertsDirty);

    // Nothing is recomputed for a renderer that has not moved.
    NodeOf(target)->rect[0] = 500;
    // The rectangle is outside again, so a recomputed state would be culled. Staying visible shows
    // that the pass trusts the renderer's moved flag when the clip rectangle is unchanged.
    Clip(target).hasMoved = false;
    mask->PerformClipping();
    EXPECT_FALSE(Culled(target));
}

// Horizontally 0 to 100 meets 50 to 150, giving 50 to 100; vertically 0 to 100 meets 20 to 50,
// giving 20 to 50. As x, y, width and height that is {50, 20, 50, 30}.
TEST_F(UIRectMaskTest, NestedMasksClipToTheirIntersection)
{
    UiNode* outerNode = MakeMaskNode("outer", m_Root, 0, 0, 100, 100);
    MakeRectMask(outerNode);
    UiNode* innerNode = MakeMaskNode("inner", outerNode, 50, 20, 100, 30);
    RectMask2D* inner = MakeRectMask(innerNode);
    Image* target = MakePlaced(innerNode, 60, 25, 10, 10);
    inner->PerformClipping();
    const Rect r = Clip(target).clipRect;
    EXPECT_EQ((std::vector<float>{r.x, r.y, r.width, r.height}), (std::vector<float>{50, 20, 50, 30}));
    EXPECT_FALSE(Culled(target));

    innerNode->rect[0] = 300; // disjoint from the outer mask
    inner->m_ShouldRecalculateClipRects = true;
    inner->PerformClipping();
    // With no common area there is no rectangle to clip to, so clipping is switched off and
    // culling alone hides the target.
    EXPECT_FALSE(Clip(target).clipping);
    EXPECT_TRUE(Culled(target));
}

TEST_F(UIRectMaskTest, OwnObjectAndOverrideSortingCanvasesAreNotClipped)
{
    UiNode* view = MakeMaskNode("view", m_Root, 0, 0, 100, 100);
    RectMask2D* outer = MakeRectMask(view);
    // A rect mask on the graphic's own object passes it to the next one up.
    Image* selfMasked = MakeImage("self", view, false);
    RectMask2D* own = MakeRectMask(NodeOf(selfMasked));
    // Enabled after its own mask exists, so the parent search in OnEnable meets that mask first
    // and has to step past it.
    Ui().enabled[selfMasked] = true;
    selfMasked->OnEnable();
    EXPECT_EQ(selfMasked->m_ParentMask.object(), outer);
    EXPECT_NE(selfMasked->m_ParentMask.object(), own);

    UiNode* sorted = uitest::UiMakeRectNode("sorted", view);
    Canvas* nested = uitest::UiAddComponent<Canvas>(sorted, "nested");
    // Set before the image is made, because the image looks for its parent mask while it is being
    // enabled. A canvas with its own sorting ends that search, so the outer mask is not found.
    Ui().canvases[nested].overrideSorting = true;
    Image* under = MakeImage("under", sorted);
    EXPECT_EQ(under->m_ParentMask.object(), nullptr);
    Ui().canvases[nested].overrideSorting = false;
    // Changing the canvas flag does not update the graphic by itself; this repeats the search,
    // which now passes through to the outer mask.
    under->RecalculateClipping();
    EXPECT_EQ(under->m_ParentMask.object(), outer);
}

TEST_F(UIRectMaskTest, DisablingTheMaskOrClearingMaskableLetsGraphicsGo)
{
    UiNode* view = MakeMaskNode("view", m_Root, 0, 0, 100, 100);
    RectMask2D* mask = MakeRectMask(view);
    Image* target = MakePlaced(view, 500, 0, 10, 10);
    Image* other = MakePlaced(view, 10, 10, 10, 10);
    mask->PerformClipping();
    ASSERT_TRUE(Culled(target));

    other->set_maskable(false);
    EXPECT_EQ(other->m_ParentMask.object(), mask); // until the next parent update
    other->RecalculateClipping();
    EXPECT_EQ(other->m_ParentMask.object(), nullptr);
    EXPECT_FALSE(Clip(other).clipping);

    // The flag goes off before OnDisable, so graphics that search for a parent mask during that
    // call no longer find this one.
    Ui().enabled[mask] = false;
    mask->OnDisable();
    EXPECT_FALSE(Clip(target).clipping);
    // The target still lies outside the view, but with no mask left to hide it the cull flag must
    // be cleared, or it would stay invisible.
    EXPECT_FALSE(Culled(target));
    EXPECT_EQ(target->m_ParentMask.object(), nullptr);
    EXPECT_EQ(mask->m_ClipTargets->get_Count(), 0);
}

// The first pass hands out the rectangle and the second, with nothing changed, does not. When the
// second image joins, both receive it, giving counts 2 and 1; the narrower view then brings the
// second image to 2.
TEST_F(UIRectMaskTest, TheRectangleIsHandedOutWhenItChangesOrATargetJoins)
{
    UiNode* view = MakeMaskNode("view", m_Root, 0, 0, 100, 100);
    RectMask2D* mask = MakeRectMask(view);
    Image* first = MakePlaced(view, 10, 10, 10, 10);
    mask->PerformClipping();
    mask->PerformClipping();
    EXPECT_EQ(Clip(first).clipCalls, 1);
    Image* second = MakePlaced(view, 20, 20, 10, 10);
    mask->PerformClipping();
    EXPECT_EQ(Clip(first).clipCalls, 2);
    EXPECT_EQ(Clip(second).clipCalls, 1);
    view->rect[2] = 80;
    mask->PerformClipping();
    EXPECT_EQ(Clip(second).clipCalls, 2);
    EXPECT_EQ(Clip(second).clipRect.width, 80.0f);
}

// In the first row the left edge is max(0, 10) = 10 and the right edge min(10, 15) = 10, so the
// width is 0 but the position and height 5 are kept. In the third row the left edge 11 lies past
// the right edge 10, and the result is the zero rectangle.
TEST(UIClippingOverlap, TouchingRectanglesMeetInAZeroWidthRectangle)
{
    struct Row
    {
        Rect a, b;
        std::vector<float> want;
    };
    const Row rows[] = {
        {{0, 0, 10, 10}, {10, 2, 5, 5}, {10, 2, 0, 5}},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}},
    };
    for (const Row& row : rows)
    {
        const Rect r = Clipping::OverlapRect(row.a, row.b);
        EXPECT_EQ((std::vector<float>{r.x, r.y, r.width, r.height}), row.want);
    }
}
} // namespace

namespace
{
// Uses no fixture, so it starts the engine itself before reading class attributes. The two mask
// types must require a RectTransform, while Image and Text must not carry the attribute on lookup.
TEST(UIComponentAnnotations, MenuPathsAndTheRectTransformMasksNeed)
{
    ASSERT_TRUE(uitest::StartUiFakeEngine());
    struct Row
    {
        const srt::Class* klass;
        const char* menu;
        bool needsRect;
    };
    for (Row row : {Row{srt::ClassOf<Image>(), "UI/Image", false}, Row{srt::ClassOf<Text>(), "UI/Text", false},
                    Row{srt::ClassOf<Mask>(), "UI/Mask", true}, Row{srt::ClassOf<RectMask2D>(), "UI/Rect Mask 2D", true}})
    {
        auto* menu = static_cast<ComponentMenuPathAttribute*>(
            srt::ClassGetAttribute(row.klass, srt::ClassOf<ComponentMenuPathAttribute>()));
        ASSERT_NE(menu, nullptr) << row.menu;
        EXPECT_EQ(srt::StringToUTF8(menu->m_MenuPath), row.menu);
        auto* required = static_cast<RequiredComponentAttribute*>(
            srt::ClassGetAttribute(row.klass, srt::ClassOf<RequiredComponentAttribute>()));
        // A mismatch here does not stop the test, so the type check below needs its own null test.
        // m_Type0 holds a system type and is mapped back to a class before it is compared.
        EXPECT_EQ(required != nullptr, row.needsRect) << row.menu;
        if (required != nullptr)
            EXPECT_EQ(srt::ClassFromSystemType(required->m_Type0), srt::ClassOf<RectTransform>());
    }
}
} // namespace
