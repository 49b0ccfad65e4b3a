// Images over the fake sprite engine: the four mesh builders with their
// edge cases, the radial cut, sizes, stored-data repair and the hit test.
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Tests/LayoutTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIMaskFakes.h"
#include "UIToolkit/Tests/UISpriteFakes.h"
#include "UIToolkit/Tests/UITextFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using uitest::Ui;
using uitest::UiNode;
using uitest::UiSprites;
using uitest::UiSpriteState;

namespace
{
// x, y of every vertex, then u, v of every vertex.
struct Mesh2D
{
    // Vertex i sits at xy[2 * i] and xy[2 * i + 1], so comparing two whole lists also compares the
    // order of the vertices.
    std::vector<float> xy;
    std::vector<float> uv;
    int32_t indices = 0;
    size_t vertices() const { return xy.size() / 2; }
};

// The helpers here are static and keep nothing in the fixture. The fakes, the rebuild queues and
// the shared vertex helper live outside it, so SetUp and TearDown have to bring them back to a
// known state around each test.
class UIImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a
        // half-started engine.
        ASSERT_TRUE(uitest::g_LayoutImagesAtStart);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::StartUiSpriteFakes();
        uitest::StartUiTextFakes(); // the pivot of rect transforms
        uitest::StartUiMaskFakes(); // transforms placed by position
        uitest::ResetUiFakeLog();
        // Made only when no earlier setup has left them in the shared state. The alpha-split test
        // expects get_material to fall back to this very material.
        if (Ui().defaultMaterial == nullptr)
        {
            Ui().defaultMaterial = uitest::UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
            Ui().whiteTexture = uitest::UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
        }
    }
    void TearDown() override
    {
        // Both queues outlive the fixture. Images left in them would be met by the next test's
        // rebuilds.
        uitest::DrainLayoutQueue();
        CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear();
    }

    // An image of the given rectangle under a canvas.
    static Image* MakeImage(float width, float height, Sprite* sprite = nullptr, ImageType type = ImageType::Simple)
    {
        // The image is built without OnEnable. Mesh, size and hit tests call its methods directly,
        // and a test that needs an enabled image enables it itself.
        UiNode* root = uitest::UiMakeRectNode("canvas");
        uitest::UiAddComponent<Canvas>(root, "canvas");
        UiNode* node = uitest::UiMakeRectNode("image", root);
        node->rect[2] = width, node->rect[3] = height;
        uitest::UiAddComponent<CanvasRenderer>(node, "image");
        auto* image = uitest::UiAddComponent<Image>(node, "image");
        // The constructor runs before the two field writes, so whatever defaults it sets cannot
        // replace the sprite and type asked for. The writes go past the setters and their side
        // effects.
        image->ctor();
        image->m_Sprite = sprite;
        image->m_Type = type;
        return image;
    }
    // Runs the mesh builder directly, with no canvas pass, and copies the result out. The vertex
    // helper is shared by all graphics, so the copy must be complete before Clear empties it for
    // the next image.
    static Mesh2D Build(Image* image)
    {
        VertexHelper* vh = Graphic::get_sharedVertexHelper();
        image->OnPopulateMesh(vh);
        Mesh2D mesh;
        for (int32_t i = 0; i < vh->get_currentVertCount(); ++i)
        {
            UIVertex v{};
            vh->PopulateUIVertex(v, i);
            mesh.xy.push_back(v.position.x);
            mesh.xy.push_back(v.position.y);
            mesh.uv.push_back(v.uv0.x);
            mesh.uv.push_back(v.uv0.y);
        }
        // Read before Clear, which would take the count to zero. A quad is two triangles and
        // counts six indices.
        mesh.indices = vh->get_currentIndexCount();
        vh->Clear();
        return mesh;
    }
    // The sorted distinct x positions of a mesh.
    static std::vector<float> Columns(const Mesh2D& m)
    {
        // Steps over the y values and compares floats exactly, so expected columns must be values
        // the builder reaches without rounding. Columns shared by several rows or quads appear
        // once.
        std::vector<float> xs;
        for (size_t i = 0; i < m.xy.size(); i += 2)
            if (std::find(xs.begin(), xs.end(), m.xy[i]) == xs.end())
                xs.push_back(m.xy[i]);
        std::sort(xs.begin(), xs.end());
        return xs;
    }
    // The same border on all four sides, with the inner UV worked out on a 100-pixel scale: a
    // border of 20 gives 0.2 to 0.8. A test that replaces the rect afterwards keeps these UVs.
    static UiSpriteState Bordered(float border)
    {
        UiSpriteState s;
        s.border = Vector4{border, border, border, border};
        s.innerUV = Vector4{border / 100, border / 100, 1 - border / 100, 1 - border / 100};
        return s;
    }
};

TEST_F(UIImageTest, SlicedBordersShrinkInProportionAndFillCentreDropsTheMiddle)
{
    // The two borders want 20 + 20 = 40 units in a width of 20, so both are scaled by 20 / 40 and
    // take 10 each. All nine quads are still emitted, which makes 36 vertices.
    Image* narrow = MakeImage(20, 100, uitest::UiMakeSprite(Bordered(20)), ImageType::Sliced);
    const Mesh2D m = Build(narrow);
    EXPECT_EQ(m.vertices(), 36u);
    EXPECT_EQ(Columns(m), (std::vector<float>{0, 10, 20})); // the middle column has zero width

    Image* wide = MakeImage(100, 100, uitest::UiMakeSprite(Bordered(20)), ImageType::Sliced);
    EXPECT_EQ(Columns(Build(wide)), (std::vector<float>{0, 20, 80, 100}));
    // Dropping the middle leaves eight quads: 8 * 4 = 32 vertices and 8 * 6 = 48 indices.
    wide->set_fillCenter(false);
    const Mesh2D hollow = Build(wide);
    EXPECT_EQ(hollow.vertices(), 32u);
    EXPECT_EQ(hollow.indices, 48);
}

TEST_F(UIImageTest, ASlicedSpriteWithoutBorderDrawsAsSimpleIgnoringPreserveAspect)
{
    UiSpriteState wideSprite;
    wideSprite.rect = Rect{0, 0, 200, 100};
    wideSprite.outerUV = Vector4{0.1f, 0.2f, 0.9f, 0.8f};
    Sprite* sprite = uitest::UiMakeSprite(wideSprite);
    Image* sliced = MakeImage(50, 50, sprite, ImageType::Sliced);
    // Only the sliced image asks for its aspect to be kept. Equal meshes below therefore show that
    // the fallback to the simple quad passes the flag over.
    sliced->m_PreserveAspect = true;
    Image* simple = MakeImage(50, 50, sprite, ImageType::Simple);
    const Mesh2D a = Build(sliced);
    const Mesh2D b = Build(simple);
    EXPECT_EQ(a.xy, b.xy);
    EXPECT_EQ(a.uv, b.uv);
    // The quad order used throughout: lower left, upper left, upper right, lower right.
    EXPECT_EQ(a.xy, (std::vector<float>{0, 0, 0, 50, 50, 50, 50, 0}));
    // The width of 50 allows a height of 25. The 25 units left over are split evenly by the pivot
    // of 0.5, so y runs from 12.5 to 37.5.
    simple->m_PreserveAspect = true; // 2:1 into a square: half the height, centred by the pivot
    EXPECT_EQ(Build(simple).xy, (std::vector<float>{0, 12.5f, 0, 37.5f, 50, 37.5f, 50, 12.5f}));
}

TEST_F(UIImageTest, TiledImagesCutTheLastTileAndItsUV)
{
    UiSpriteState plain;
    plain.innerUV = Vector4{0, 0, 1, 1};
    Image* tiled = MakeImage(250, 100, uitest::UiMakeSprite(plain), ImageType::Tiled);
    const Mesh2D m = Build(tiled);
    // 250 units hold two whole tiles of 100 and half of a third, each drawn as its own quad.
    ASSERT_EQ(m.vertices(), 12u);
    EXPECT_EQ(Columns(m), (std::vector<float>{0, 100, 200, 250}));
    // The third quad's top-right corner: its u cut at the midpoint.
    EXPECT_FLOAT_EQ(m.uv[2 * 10], 0.5f);
    // Vertex 10 is the third corner of the quad made of vertices 8 to 11. The row is a full 100
    // high, so v is not cut.
    EXPECT_FLOAT_EQ(m.uv[2 * 10 + 1], 1.0f);

    // Without the centre only the border strips and corners are drawn.
    Image* framed = MakeImage(250, 100, uitest::UiMakeSprite(Bordered(10)), ImageType::Tiled);
    framed->set_fillCenter(false);
    // The third column is only 230 - 2 * 80 = 70 wide, yet it takes a quad of its own in both the
    // top and the bottom strip.
    const Mesh2D f = Build(framed);
    // 80-pixel tiles: 3 columns over 230, 1 row over 80 → 2 side strips, 6 edge strips, 4 corners.
    EXPECT_EQ(f.vertices(), (2u + 6u + 4u) * 4u);
}

TEST_F(UIImageTest, TinyTilesAreScaledUpUntilOneMeshHoldsThem)
{
    UiSpriteState pixel;
    pixel.rect = Rect{0, 0, 1, 1};
    // At one unit a tile this area would need 16 million quads, four vertices each, so the builder
    // has to enlarge the tiles.
    Image* tiled = MakeImage(4000, 4000, uitest::UiMakeSprite(pixel), ImageType::Tiled);
    const Mesh2D m = Build(tiled);
    EXPECT_LT(m.vertices(), 65000u);
    // The lower bound rules out giving up and stretching one quad over everything. A square grid
    // just below the limit is 127 by 127 tiles, or 64516 vertices.
    EXPECT_GT(m.vertices(), 40000u); // still tiled, close to the limit
    // Borders add edge strips and corners to the tiles, and the limit has to hold for the sum of
    // them all.
    UiSpriteState framed = Bordered(0.25f);
    framed.rect = Rect{0, 0, 1, 1};
    Image* bordered = MakeImage(4000, 4000, uitest::UiMakeSprite(framed), ImageType::Tiled);
    EXPECT_LT(Build(bordered).vertices(), 65000u);
}

TEST_F(UIImageTest, FillAmountsAtTheEndsForEveryMethod)
{
    // The reference for a complete fill: at amount 1 each method must give this one quad,
    // positions and UVs alike, and not the pieces a partial radial fill is made of.
    const Mesh2D full = Build(MakeImage(100, 100, uitest::UiMakeSprite(), ImageType::Simple));
    for (int32_t method = 0; method <= 4; ++method)
    {
        Image* image = MakeImage(100, 100, uitest::UiMakeSprite(), ImageType::Filled);
        image->m_FillMethod = static_cast<FillMethod>(method);
        // Small enough to count as empty. The builder gives no vertices at all here, where a plain
        // horizontal fill would still leave a sliver.
        image->m_FillAmount = 0.0005f;
        EXPECT_EQ(Build(image).vertices(), 0u) << method;
        image->m_FillAmount = 1.0f;
        const Mesh2D m = Build(image);
        EXPECT_EQ(m.xy, full.xy) << method;
        EXPECT_EQ(m.uv, full.uv) << method;
    }
    Image* half = MakeImage(100, 100, uitest::UiMakeSprite(), ImageType::Filled);
    half->m_FillMethod = FillMethod::Horizontal;
    half->m_FillAmount = 0.25f;
    // Origin 1 fills a horizontal image from the right, so a quarter of 100 units covers x from 75
    // to 100.
    half->m_FillOrigin = 1;
    EXPECT_EQ(Build(half).xy, (std::vector<float>{75, 0, 75, 100, 100, 100, 100, 0}));
    // Written to the field, so origin 1 stays; set_fillMethod would put it back to 0.
    half->m_FillMethod = FillMethod::Radial360;
    half->m_FillAmount = 0.5f;
    EXPECT_EQ(Build(half).vertices(), 8u); // two whole quarters, two cut away
}

TEST_F(UIImageTest, Radial90KeepsTheQuadOnlyAboveTheThresholdWithoutInversion)
{
    const std::vector<float> full{0, 0, 0, 100, 100, 100, 100, 0};
    struct Row
    {
        float amount;
        int32_t origin;
        bool kept;
    };
    // With a clockwise fill, origins 1 and 3 keep the full quad at 0.9995 while 0 and 2 are still
    // cut there. The threshold is exclusive: 0.999 itself cuts even at origin 1.
    for (Row row : {Row{0.9995f, 1, true}, Row{0.9995f, 3, true}, Row{0.999f, 1, false}, Row{0.9995f, 0, false},
                    Row{0.9995f, 2, false}})
    {
        Image* image = MakeImage(100, 100, uitest::UiMakeSprite(), ImageType::Filled);
        image->m_FillMethod = FillMethod::Radial90;
        image->m_FillClockwise = true;
        image->m_FillOrigin = row.origin;
        image->m_FillAmount = row.amount;
        const Mesh2D m = Build(image);
        // A cut moves corners and does not remove them, so the vertex count is four either way and
        // only the positions tell the cases apart.
        ASSERT_EQ(m.vertices(), 4u);
        // The comparison is exact because a cut this close to full shifts a corner by less than a
        // tenth of a unit.
        EXPECT_EQ(m.xy == full, row.kept) << row.amount << " origin " << row.origin;
    }
}

TEST_F(UIImageTest, RadialCutTableRowByRow)
{
    using Quad = std::vector<float>;
    struct Row
    {
        int32_t corner;
        float cos, sin;
        bool invert;
        Quad want;
    };
    // The cut line starts at the lower left for corner 0 and at the upper left for corner 1. Take
    // corner 1 with cos 1 and sin 0.5: the line runs from (0, 1) to (1, 0.5). Without inversion
    // the lower corners move up to (1, 0.5) and the triangle above remains; inverted, the part
    // below does. Only the ratio counts, so 0.5 and 0.5 reach the opposite corner.
    const Row rows[] = {
        {1, 1.0f, 0.5f, false, {1, 0.5f, 0, 1, 1, 1, 1, 0.5f}}, {1, 1.0f, 0.5f, true, {0, 0, 0, 1, 1, 0.5f, 1, 0}},
        {1, 0.5f, 1.0f, false, {0.5f, 0, 0, 1, 1, 1, 1, 0}},    {1, 0.5f, 1.0f, true, {0, 0, 0, 1, 0.5f, 0, 0.5f, 0}},
        {1, 0.5f, 0.5f, false, {1, 0, 0, 1, 1, 1, 1, 0}},       {1, 0.5f, 0.5f, true, {0, 0, 0, 1, 1, 0, 1, 0}},
        {0, 1.0f, 0.5f, false, {0, 0, 1, 0.5f, 1, 0.5f, 1, 0}}, {0, 1.0f, 0.5f, true, {0, 0, 0, 1, 1, 1, 1, 0.5f}},
        {0, 0.5f, 1.0f, false, {0, 0, 0.5f, 1, 1, 1, 1, 0}},    {0, 0.5f, 1.0f, true, {0, 0, 0, 1, 0.5f, 1, 0.5f, 1}},
        {0, 0.5f, 0.5f, false, {0, 0, 1, 1, 1, 1, 1, 0}},       {0, 0.5f, 0.5f, true, {0, 0, 0, 1, 1, 1, 1, 1}},
    };
    for (const Row& row : rows)
    {
        // RadialCut edits the corners in place, so each row starts from a fresh unit quad.
        Vector3 xy[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        Image::RadialCut(xy, row.cos, row.sin, row.invert, row.corner);
        Quad got;
        for (const Vector3& p : xy)
            got.insert(got.end(), {p.x, p.y});
        EXPECT_EQ(got, row.want) << "corner " << row.corner << " cos " << row.cos << " sin " << row.sin << " invert "
                                 << row.invert;
    }
}

TEST_F(UIImageTest, FillSettersAndStoredDataRepair)
{
    Image* image = MakeImage(100, 100, uitest::UiMakeSprite(), ImageType::Filled);
    image->m_FillMethod = FillMethod::Radial360;
    image->m_FillOrigin = 1;
    // Vertical accepts origin 1 too, as a row below shows. The reset to 0 comes from changing the
    // method, not from a range check.
    image->set_fillMethod(FillMethod::Vertical);
    EXPECT_EQ(image->m_FillOrigin, 0);
    image->set_fillAmount(7.0f);
    EXPECT_EQ(image->m_FillAmount, 1.0f);

    struct Row
    {
        FillMethod method;
        int32_t origin;
        float amount;
        int32_t wantOrigin;
        float wantAmount;
    };
    // An origin outside the method's range goes to 0 and not to the nearest valid one: horizontal
    // 3 and radial-90 4 both give 0. Amounts are clamped instead, -2 to 0 and 2 to 1.
    for (Row row : {Row{FillMethod::Horizontal, 3, 0.5f, 0, 0.5f}, Row{FillMethod::Vertical, 1, -2, 1, 0},
                    Row{FillMethod::Radial360, 3, 2, 3, 1}, Row{FillMethod::Radial90, 4, 0.5f, 0, 0.5f},
                    Row{FillMethod::Radial180, -1, 0.5f, 0, 0.5f}})
    {
        // The fields are filled directly, as loading stored data would, so that OnAfterDeserialize
        // is the only thing that can repair them.
        image->m_FillMethod = row.method;
        image->m_FillOrigin = row.origin;
        image->m_FillAmount = row.amount;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->m_FillOrigin, row.wantOrigin) << static_cast<int>(row.method) << " " << row.origin;
        EXPECT_EQ(image->m_FillAmount, row.wantAmount);
    }
    // The attribute lets data saved under the older field name still load into m_Sprite. Losing it
    // or changing the string would drop the sprite from such data.
    const srt::Field* stored = srt::ClassGetFieldByName(srt::ClassOf<Image>(), "m_Sprite");
    const auto* former = static_cast<Serialization::FormerlySerializedAsAttribute*>(
        srt::FieldGetAttribute(stored, srt::ClassOf<Serialization::FormerlySerializedAsAttribute>()));
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(srt::StringToUTF8(former->oldName), "m_Frame");
}

TEST_F(UIImageTest, PreferredAndNativeSizesComeFromTheSprite)
{
    UiSpriteState s = Bordered(10);
    s.rect = Rect{0, 0, 64, 32};
    Image* sliced = MakeImage(100, 100, uitest::UiMakeSprite(s), ImageType::Sliced);
    // A sliced image prefers the sum of its borders, 10 + 10, and ignores the 64 by 32 rect that
    // the simple type uses below.
    EXPECT_EQ(sliced->get_preferredWidth(), 20.0f);
    EXPECT_EQ(sliced->get_preferredHeight(), 20.0f);
    sliced->m_Type = ImageType::Simple;
    EXPECT_EQ(sliced->get_preferredWidth(), 64.0f);
    UiSprites().referencePixelsPerUnit = 50; // two sprite pixels a unit
    EXPECT_EQ(sliced->get_preferredHeight(), 16.0f);
    Image* empty = MakeImage(100, 100);
    // With no sprite there is nothing to prefer, so the width is 0. The flexible width of -1 is
    // the layout system's way of saying that none is set.
    EXPECT_EQ(empty->get_preferredWidth(), 0.0f);
    EXPECT_EQ(empty->get_flexibleWidth(), -1.0f);
}

TEST_F(UIImageTest, DegenerateSpritesNeverGiveNaN)
{
    // No size and no pixels per unit put a zero into the divisions for aspect, tile count and unit
    // conversion.
    UiSpriteState zero;
    zero.rect = Rect{0, 0, 0, 0};
    zero.pixelsPerUnit = 0;
    for (int32_t type = 0; type <= 3; ++type)
    {
        Image* image = MakeImage(40, 40, uitest::UiMakeSprite(zero), static_cast<ImageType>(type));
        // Set for all four types, so that the aspect and the partial fill are worked out wherever
        // a type uses them.
        image->m_PreserveAspect = true;
        image->m_FillAmount = 0.3f;
        const Mesh2D m = Build(image);
        for (float f : m.xy)
            ASSERT_TRUE(std::isfinite(f)) << type;
        for (float f : m.uv)
            ASSERT_TRUE(std::isfinite(f)) << type;
        EXPECT_TRUE(std::isfinite(image->get_preferredWidth())) << type;
    }
}

TEST_F(UIImageTest, HitTestThresholdsAndUnreadableTextures)
{
    Image* bare = MakeImage(100, 100);
    struct Row
    {
        float threshold;
        bool hit;
    };
    // Without a sprite there is no alpha to sample. A threshold of 0 or less accepts, one above 1
    // can never be met and refuses, and one in between accepts.
    for (Row row : {Row{0.0f, true}, Row{-1.0f, true}, Row{1.5f, false}, Row{0.5f, true}})
    {
        bare->m_AlphaHitTestMinimumThreshold = row.threshold;
        EXPECT_EQ(bare->IsRaycastLocationValid(Vector2{10, 10}, nullptr), row.hit) << row.threshold;
    }
    // The last row left the threshold at 0.5, and the old accessor reads 1 - 0.5.
    EXPECT_FLOAT_EQ(bare->get_eventAlphaThreshold(), 0.5f);
    // The inverted accessor is marked deprecated.
    for (const char* accessor : {"get_eventAlphaThreshold", "set_eventAlphaThreshold"})
    {
        // The lookup goes by name and parameter count: none for the getter, one for the setter.
        const srt::Method* method =
            srt::ClassGetMethodByName(srt::ClassOf<Image>(), accessor, accessor[0] == 'g' ? 0 : 1);
        ASSERT_NE(method, nullptr) << accessor;
        EXPECT_TRUE(srt::MethodHasAttribute(method, srt::ClassOf<kvapi::ObsoleteAttribute>())) << accessor;
    }

    Sprite* sprite = uitest::UiMakeSprite();
    Image* image = MakeImage(100, 100, sprite);
    image->m_AlphaHitTestMinimumThreshold = 0.5f;
    srt::Object* texture = UiSprites().sprites[sprite].texture;
    UiSprites().textures[texture].alpha = 0.25f;
    EXPECT_FALSE(image->IsRaycastLocationValid(Vector2{-25, -15}, nullptr));
    EXPECT_FLOAT_EQ(UiSprites().lastSample.x, 0.25f); // measured from the lower-left corner, pivot 0.5
    EXPECT_FLOAT_EQ(UiSprites().lastSample.y, 0.35f);
    UiSprites().textures[texture].alpha = 0.75f;
    EXPECT_TRUE(image->IsRaycastLocationValid(Vector2{-25, -15}, nullptr));

    // A texture that cannot be sampled counts as hit, so the image keeps taking clicks and the
    // problem shows up in the log instead.
    UiSprites().textures[texture].readable = false;
    EXPECT_TRUE(image->IsRaycastLocationValid(Vector2{-25, -15}, nullptr));
    ASSERT_EQ(Ui().logged.size(), 1u);
    EXPECT_NE(Ui().logged[0].find("Texture 'atlas' is not readable."), std::string::npos) << Ui().logged[0];
    EXPECT_NE(Ui().logged[0].find("sprite packing off"), std::string::npos);
    EXPECT_EQ(Ui().logContext[0], image);
}

TEST_F(UIImageTest, AlphaSplitSpritesUseTheETC1MaterialAndAlphaTexture)
{
    UiSpriteState split;
    split.alphaTexture = uitest::UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
    Image* image = MakeImage(100, 100, uitest::UiMakeSprite(split));
    // MakeImage does not enable the image, so this test does, and pairs it with OnDisable at the
    // end.
    image->OnEnable();
    image->UpdateMaterial();
    EXPECT_EQ(UiSprites().alphaTextureOf[image->get_canvasRenderer()], split.alphaTexture);
    EXPECT_EQ(image->get_material(), UiSprites().etc1Material);
    // The renderer keeps the alpha texture it was last given, so UpdateMaterial has to clear it
    // when the sprite is gone.
    image->m_Sprite = nullptr;
    image->UpdateMaterial();
    EXPECT_EQ(UiSprites().alphaTextureOf[image->get_canvasRenderer()], nullptr);
    EXPECT_EQ(image->get_material(), Ui().defaultMaterial);
    image->OnDisable();
}
} // namespace
