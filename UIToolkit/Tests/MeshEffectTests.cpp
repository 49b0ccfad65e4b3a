// Raw images (the uv quad, native size, no texture) and the mesh effects:
// shadow limits and dirtying, the tinted copies with the graphic's alpha,
// the outline's five blocks and the position written into uv1.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Binding.h"
#include "UIToolkit/Graphics/MeshEffects.h"
#include "UIToolkit/Graphics/RawImage.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIMaskFakes.h"
#include "UIToolkit/Tests/UISpriteFakes.h"
#include "UIToolkit/Tests/UITextFakes.h"
#include "UIToolkit/Tests/UIValueRecorder.h"

#include <gtest/gtest.h>

#include <vector>

struct Vector2f;

using namespace KavelEngine;
using namespace KavelEngine::UI;
using uitest::Ui;
using uitest::UiNode;
using uitest::UiSprites;

namespace
{
// Vector2f is only declared here, so the result is written through a float pointer as x then y. A
// 256 x 64 texture gives 1/256 and 1/64; the size comes from the entry that MakeTexture stores.
void FakeTexelSize(ScriptingObject* t, Vector2f* out)
{
    const uitest::UiTextureState& s = UiSprites().textures[kvapi::FromBinding(t)];
    reinterpret_cast<float*>(out)[0] = 1.0f / static_cast<float>(s.width);
    reinterpret_cast<float*>(out)[1] = 1.0f / static_cast<float>(s.height);
}

// The engine's stream conversions, over the lists as they stand.
template <class T> srt::List<T>* ListOf(ScriptingObject* o)
{
    return kvapi::FromBinding<srt::List<T>>(o);
}
// Replaces the whole content of the target list. Callers gather their items in a local vector
// first, so a list can be read to its end before it is cleared.
template <class T> void Refill(ScriptingObject* target, const std::vector<T>& items)
{
    srt::List<T>* list = ListOf<T>(target);
    list->Clear();
    for (const T& item : items)
        list->Add(item);
}
// Takes a vertex stream apart into one list per attribute. Entry i of each list belongs to vertex
// i, an alignment FakeCreate relies on when it looks all six up by one index.
void FakeSplit(ScriptingObject* verts, ScriptingObject* positions, ScriptingObject* colors, ScriptingObject* uv0S,
               ScriptingObject* uv1S, ScriptingObject* normals, ScriptingObject* tangents)
{
    srt::List<UIVertex>* source = ListOf<UIVertex>(verts);
    std::vector<Vector3> p, n;
    std::vector<Color32> c;
    std::vector<Vector2> u0, u1;
    std::vector<Vector4> t;
    for (int32_t i = 0; i < source->get_Count(); ++i)
    {
        const UIVertex v = source->get_Item(i);
        p.push_back(v.position), n.push_back(v.normal), c.push_back(v.color);
        u0.push_back(v.uv0), u1.push_back(v.uv1), t.push_back(v.tangent);
    }
    Refill(positions, p), Refill(colors, c), Refill(uv0S, u0), Refill(uv1S, u1), Refill(normals, n);
    Refill(tangents, t);
}
// Numbers the vertices 0, 1, 2 and so on without merging equal ones. A stream of 12 vertices
// therefore comes back as 12 vertices and 12 indices, even where corners coincide.
void FakeSplitIndices(ScriptingObject* verts, ScriptingObject* indices)
{
    std::vector<int32_t> out(static_cast<size_t>(ListOf<UIVertex>(verts)->get_Count()));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int32_t>(i);
    Refill(indices, out);
}
// The reverse of the split: one output vertex per index, so a shared corner is repeated. The
// quad's indices 0 1 2 2 3 0 turn its 4 vertices into a stream of 6.
void FakeCreate(ScriptingObject* verts, ScriptingObject* positions, ScriptingObject* colors, ScriptingObject* uv0S,
                ScriptingObject* uv1S, ScriptingObject* normals, ScriptingObject* tangents, ScriptingObject* indices)
{
    srt::List<int32_t>* index = ListOf<int32_t>(indices);
    std::vector<UIVertex> out;
    for (int32_t k = 0; k < index->get_Count(); ++k)
    {
        const int32_t i = index->get_Item(k);
        UIVertex v{};
        v.position = ListOf<Vector3>(positions)->get_Item(i);
        v.color = ListOf<Color32>(colors)->get_Item(i);
        v.uv0 = ListOf<Vector2>(uv0S)->get_Item(i);
        v.uv1 = ListOf<Vector2>(uv1S)->get_Item(i);
        v.normal = ListOf<Vector3>(normals)->get_Item(i);
        v.tangent = ListOf<Vector4>(tangents)->get_Item(i);
        out.push_back(v);
    }
    Refill(verts, out);
}
// Answers null for any material and any property, so no material in these tests can supply a
// texture in place of the raw image's own.
ScriptingObject* FakeMaterialTexture(ScriptingObject*, int32_t)
{
    return nullptr;
}

class UIMeshEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::StartUiSpriteFakes();
        uitest::StartUiTextFakes();
        uitest::StartUiMaskFakes();
        uitest::ResetUiFakeLog();
        // The static initializer runs the registrations once per process; later tests reuse them,
        // while the calls around it run before every test.
        static const bool fakes = []
        {
            srt::RegisterInternalCall("KavelEngine.Texture::INTERNAL_get_texelSize(KavelEngine.Vector2&)",
                                      &FakeTexelSize);
            srt::RegisterInternalCall("KavelEngine.CanvasRenderer::SplitUIVertexStreamsInternal", &FakeSplit);
            srt::RegisterInternalCall("KavelEngine.CanvasRenderer::SplitIndiciesStreamsInternal", &FakeSplitIndices);
            srt::RegisterInternalCall("KavelEngine.CanvasRenderer::CreateUIVertexStreamInternal", &FakeCreate);
            srt::RegisterInternalCall("KavelEngine.Material::GetTexture(System.Int32)", &FakeMaterialTexture);
            return true;
        }();
        (void)fakes;
        // Created only when no earlier test has left one, since this state outlives a single test.
        if (Ui().defaultMaterial == nullptr)
        {
            Ui().defaultMaterial = uitest::UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
            Ui().whiteTexture = uitest::UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
        }
        uitest::UiRecordedCalls() = 0;
    }
    // The registry is a singleton, so a graphic dirtied by one test would still be queued for
    // rebuilding when the next one starts.
    void TearDown() override { CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear(); }

    // Runs the managed constructor by hand after attaching the component. OnEnable is not called
    // here, so a test that needs it calls it itself.
    template <class T> static T* Add(UiNode* node, const char* name)
    {
        T* component = uitest::UiAddComponent<T>(node, name);
        component->ctor();
        return component;
    }
    // The renderer is attached before the image, under a parent that carries the canvas. Entries 2
    // and 3 of the node's rect are its width and height.
    static RawImage* MakeRaw(float width, float height)
    {
        UiNode* root = uitest::UiMakeRectNode("canvas");
        uitest::UiAddComponent<Canvas>(root, "canvas");
        UiNode* node = uitest::UiMakeRectNode("raw", root);
        node->rect[2] = width, node->rect[3] = height;
        uitest::UiAddComponent<CanvasRenderer>(node, "raw");
        return Add<RawImage>(node, "raw");
    }
    static Texture2D* MakeTexture(int32_t width, int32_t height)
    {
        auto* texture = uitest::UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
        // The size is keyed by the texture object; without this entry FakeTexelSize would have no
        // size to divide by.
        UiSprites().textures[texture] = uitest::UiTextureState{width, height};
        return texture;
    }
    // A helper holding one quad (two triangles) of the given vertex alpha.
    static VertexHelper* Quad(uint8_t alpha = 255)
    {
        auto* vh = uitest::UiKeep(kvapi::NewObject<VertexHelper>());
        vh->ctor();
        // Red is 10 rather than 0, so a copy tinted with a black shadow colour can be told from an
        // original vertex.
        const Color32 c{10, 20, 30, alpha};
        vh->AddVert(Vector3{0, 0, 0}, c, Vector2{0, 0});
        vh->AddVert(Vector3{0, 5, 0}, c, Vector2{0, 1});
        vh->AddVert(Vector3{5, 5, 0}, c, Vector2{1, 1});
        vh->AddVert(Vector3{5, 0, 0}, c, Vector2{1, 0});
        vh->AddTriangle(0, 1, 2);
        vh->AddTriangle(2, 3, 0);
        return vh;
    }
    // Copies the triangle stream out of the helper by value, so a result taken before ModifyMesh
    // can still be compared after the helper has been changed.
    static std::vector<UIVertex> Stream(VertexHelper* vh)
    {
        auto* list = kvapi::NewObject<srt::List<UIVertex>>();
        list->ctor();
        vh->GetUIVertexStream(list);
        std::vector<UIVertex> out;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            out.push_back(list->get_Item(i));
        return out;
    }
};

TEST_F(UIMeshEffectTest, ARawImageDrawsItsUvRectAndSizesToIt)
{
    RawImage* raw = MakeRaw(40, 20);
    VertexHelper* vh = Graphic::get_sharedVertexHelper();
    // The white texture is static state shared by all graphics. It is kept here and put back at
    // the end, because the test replaces it and later clears it.
    const Ref<Texture2D> white = Graphic::s_WhiteTexture;
    Graphic::s_WhiteTexture = static_cast<Texture2D*>(Ui().whiteTexture);
    raw->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_currentVertCount(), 4) << "without a texture the white one is drawn";
    Texture2D* texture = MakeTexture(256, 64);
    raw->set_texture(texture);
    raw->set_uvRect(Rect{0.5f, 0.0f, 0.5f, 1.0f});
    raw->OnPopulateMesh(vh);
    ASSERT_EQ(vh->get_currentVertCount(), 4);
    ASSERT_EQ(vh->get_currentIndexCount(), 6);
    // Each row is x, y, u, v, going round from the lower left corner by way of the upper left. The
    // uv rect starts at 0.5 and is 0.5 wide, so u runs from 0.5 to 1 while v covers 0 to 1.
    const float expected[4][4] = {{0, 0, 0.5f, 0}, {0, 20, 0.5f, 1}, {40, 20, 1, 1}, {40, 0, 1, 0}};
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v{};
        vh->PopulateUIVertex(v, i);
        EXPECT_EQ(v.position.x, expected[i][0]) << i;
        EXPECT_EQ(v.position.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v.uv0.x, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v.uv0.y, expected[i][3]) << i;
    }
    // The native size is the texture size times the uv rect's share: 256 * 0.5 = 128 wide and 64 *
    // 1 = 64 high. The anchors have to coincide for sizeDelta to be the size itself, hence the
    // anchor check after it.
    raw->SetNativeSize();
    UiNode* node = Ui().nodeOf.at(raw);
    EXPECT_EQ(node->sizeDelta[0], 128.0f);
    EXPECT_EQ(node->sizeDelta[1], 64.0f);
    EXPECT_EQ(node->anchorMax[0], node->anchorMin[0]);
    // No main texture at all: nothing is drawn.
    raw->m_Texture = nullptr;
    Graphic::s_WhiteTexture = nullptr;
    raw->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_currentVertCount(), 0);
    Graphic::s_WhiteTexture = white;
}

TEST_F(UIMeshEffectTest, TheSettersDirtyTheGraphicAsTheirComparisonsSay)
{
    RawImage* raw = MakeRaw(10, 10);
    raw->RegisterDirtyVerticesCallback(uitest::UiCallRecorder());
    Texture2D* texture = MakeTexture(8, 8);
    raw->set_texture(texture);
    raw->set_texture(texture);
    // This equals the rect the image starts with, so the single recorded call comes from the first
    // set_texture.
    raw->set_uvRect(Rect{0, 0, 1, 1});
    EXPECT_EQ(uitest::UiRecordedCalls(), 1) << "the same texture and the same rect change nothing";

    Shadow* shadow = Add<Shadow>(Ui().nodeOf.at(raw), "raw");
    // Counts from zero again, so that whatever adding the shadow may have caused is left out of
    // the numbers below.
    uitest::UiRecordedCalls() = 0;
    // Each axis is limited to 600 either way, so 700 becomes 600 and -800 becomes -600. Setting
    // the limited value again compares equal and does not dirty, which leaves the count at 1.
    shadow->set_effectDistance(Vector2{700, -800});
    EXPECT_EQ(shadow->get_effectDistance().x, 600.0f);
    EXPECT_EQ(shadow->get_effectDistance().y, -600.0f);
    shadow->set_effectDistance(Vector2{600, -600});
    EXPECT_EQ(uitest::UiRecordedCalls(), 1);
    shadow->set_effectColor(Color{1, 0, 0, 1});
    shadow->set_effectColor(Color{1, 0, 0, 1});
    // Three sets after the first recorded call make 4, although the second colour repeats the
    // first and the flag is not compared either.
    shadow->set_useGraphicAlpha(true);
    EXPECT_EQ(uitest::UiRecordedCalls(), 4) << "colour and alpha flag dirty on every set";
    shadow->OnDisable();
    EXPECT_EQ(uitest::UiRecordedCalls(), 5);
    // Without a graphic on the object the setters and hooks do nothing.
    Shadow* alone = Add<Shadow>(uitest::UiMakeRectNode("alone"), "alone");
    alone->set_effectColor(Color{0, 0, 0, 1});
    alone->OnEnable();
    EXPECT_EQ(uitest::UiRecordedCalls(), 5);
}

TEST_F(UIMeshEffectTest, AShadowTintsOffsetCopiesBehindTheOriginals)
{
    RawImage* raw = MakeRaw(10, 10);
    Shadow* shadow = Add<Shadow>(Ui().nodeOf.at(raw), "raw");
    shadow->set_effectColor(Color{0, 0, 0, 128.0f / 255.0f});
    shadow->set_effectDistance(Vector2{2, -3});
    struct Row
    {
        uint8_t vertexAlpha;
        bool useGraphicAlpha;
        uint8_t shadowAlpha;
    };
    // With the graphic's alpha in use the shadow's 128 is scaled by the vertex alpha: 128 * 100 /
    // 255 is 50.2 and is stored as 50, and a vertex alpha of 0 hides the shadow. Without it the
    // shadow keeps 128 even over an invisible vertex.
    for (const Row row : {Row{255, true, 128}, Row{0, true, 0}, Row{100, true, 50}, Row{0, false, 128}})
    {
        shadow->set_useGraphicAlpha(row.useGraphicAlpha);
        VertexHelper* vh = Quad(row.vertexAlpha);
        const std::vector<UIVertex> before = Stream(vh);
        shadow->ModifyMesh(vh);
        const std::vector<UIVertex> after = Stream(vh);
        // The 6 stream vertices double to 12. The shadow copies take 0 to 5 and the originals 6 to
        // 11, so the originals are drawn later and cover the shadow.
        ASSERT_EQ(after.size(), 12u);
        EXPECT_EQ(after[0].color.a, row.shadowAlpha) << int(row.vertexAlpha);
        EXPECT_EQ(after[0].color.r, 0);
        EXPECT_EQ(after[0].position.x, before[0].position.x + 2);
        EXPECT_EQ(after[0].position.y, before[0].position.y - 3);
        EXPECT_EQ(after[6].color.a, row.vertexAlpha) << "the original follows unchanged";
        EXPECT_EQ(after[6].position.x, before[0].position.x);
    }
}

TEST_F(UIMeshEffectTest, AnOutlineAddsFourBlocksAndKeepsTheInputLast)
{
    RawImage* raw = MakeRaw(10, 10);
    Outline* outline = Add<Outline>(Ui().nodeOf.at(raw), "raw");
    outline->set_effectDistance(Vector2{1, 2});
    VertexHelper* vh = Quad();
    const std::vector<UIVertex> input = Stream(vh);
    ASSERT_EQ(input.size(), 6u);
    outline->ModifyMesh(vh);
    const std::vector<UIVertex> out = Stream(vh);
    ASSERT_EQ(out.size(), 30u);
    // One row per block, in the order the copies are laid down: both signs of x with both signs of
    // y, for a distance of (1, 2).
    const float offsets[4][2] = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
    // A block is one stream of 6 vertices, so the copies start at 0, 6, 12 and 18 and the input
    // itself at 24, which makes 30 in all.
    for (int32_t block = 0; block < 4; ++block)
    {
        EXPECT_EQ(out[block * 6].position.x, input[0].position.x + offsets[block][0]) << block;
        EXPECT_EQ(out[block * 6].position.y, input[0].position.y + offsets[block][1]) << block;
    }
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(out[24 + i].position.x, input[i].position.x);
        EXPECT_EQ(out[24 + i].position.y, input[i].position.y);
        EXPECT_EQ(out[24 + i].color.a, input[i].color.a);
    }
    // A disabled effect leaves the vertices as they are.
    Ui().enabled[outline] = false;
    VertexHelper* untouched = Quad();
    outline->ModifyMesh(untouched);
    // Still 4 shared vertices: the helper was not even sent through the stream, which would have
    // left at least 6.
    EXPECT_EQ(untouched->get_currentVertCount(), 4);
}

TEST_F(UIMeshEffectTest, PositionAsUv1CopiesPositionsAndLeavesAnEmptyHelperAlone)
{
    RawImage* raw = MakeRaw(10, 10);
    PositionAsUV1* effect = Add<PositionAsUV1>(Ui().nodeOf.at(raw), "raw");
    // A helper without vertices must pass through unharmed, as there is no vertex to read or write
    // back.
    auto* empty = uitest::UiKeep(kvapi::NewObject<VertexHelper>());
    empty->ctor();
    effect->ModifyMesh(empty);
    EXPECT_EQ(empty->get_currentVertCount(), 0);
    VertexHelper* vh = Quad();
    effect->ModifyMesh(vh);
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v{};
        vh->PopulateUIVertex(v, i);
        EXPECT_EQ(v.uv1.x, v.position.x);
        EXPECT_EQ(v.uv1.y, v.position.y);
    }
    // Through the graphic's rebuild: the effect runs after the quad is built.
    raw->set_texture(MakeTexture(4, 4));
    // The new texture has dirtied the vertices, so this pass builds the quad and then runs the
    // effect on it. Twelve floats are x, y and z of four vertices: the effect rewrites them in
    // place and adds none.
    raw->Rebuild(CanvasUpdateStage::BeforeRender);
    const uitest::UiRendererState& drawn = Ui().renderers[raw->get_canvasRenderer()];
    ASSERT_EQ(drawn.positions.size(), 12u);
}

TEST_F(UIMeshEffectTest, StoredFormerTextureNameLoads)
{
    // Looks the attribute up through the runtime's reflection, the way stored data would be
    // matched: a value saved under the old name is meant to land in m_Texture.
    const srt::Field* stored = srt::ClassGetFieldByName(srt::ClassOf<RawImage>(), "m_Texture");
    ASSERT_NE(stored, nullptr);
    const auto* former = static_cast<Serialization::FormerlySerializedAsAttribute*>(
        srt::FieldGetAttribute(stored, srt::ClassOf<Serialization::FormerlySerializedAsAttribute>()));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(srt::StringToUTF8(former->oldName), "m_Tex");
    RawImage* raw = MakeRaw(10, 10);
    EXPECT_FALSE(raw->get_useLegacyMeshGeneration());
    EXPECT_EQ(raw->get_uvRect().width, 1.0f);
}
} // namespace
