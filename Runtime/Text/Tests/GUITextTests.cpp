/*
 * Draws GUI texts through a fake device and checks where they land, which font and material they
 * use, and how they are stored. GUITextTest builds a font whose glyphs are all 10 x 10 pixels, so
 * expected rectangles can be worked out by hand. The device records the view matrices set during a
 * draw; DrawnBounds applies the text's own one to the cached mesh, and the result is compared with
 * what GetScreenRect reports. Setup order matters: classes are registered before the base fixture
 * starts, and TearDown undoes the managers, device and module.
 */
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/Textures/Texture/Texture2D.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;

namespace
{
// Compares exactly, without tolerance, so it suits rectangles whose coordinates should come out
// bit for bit the same. On failure both rectangles are printed.
testing::AssertionResult SameRect(const Rectf& a, const Rectf& b)
{
    if (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.width << ", " << a.height
                                       << ") vs (" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}

// The same size as the fixture's cameraRect, so viewport position (0.5, 0.5) is pixel (320, 240).
class GUITextScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

// Keeps every view matrix set, with the projection at that moment; the
// last is the one put back after the draw.
class GUITextMatrixDevice : public FakeThreadableDevice
{
public:
    // Both vectors grow together, so one index gives a view and the projection that was current
    // when it was set. A projection set after the view would not be seen in that pair. The call to
    // GfxDevice stores the matrix, which the test of restored matrices relies on.
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        views.push_back(matrix);
        projections.push_back(GetProjectionMatrix());
        GfxDevice::SetViewMatrix(matrix);
    }
    std::vector<Matrix4x4f> views, projections;
};

class GUITextTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                               &Behaviour::CleanupClass);
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr,
                               &Font::CleanupClass);
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GUIText::kClassID, &GUIText::RegisterClass, nullptr, nullptr, &GUIText::CleanupClass);
        // Must precede InitScreenManager, which obtains its object through the factory. TearDown
        // releases the manager before it clears the factory.
        SetScreenManagerFactory([]() -> ScreenManager* { return new GUITextScreen; });
        InitScreenManager();
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        // The device goes in before the shared pass context and the text module are created, and
        // TearDown removes the three in the opposite order.
        SetGfxDevice(&device);
        CreateSharedPassContext();
        TextRenderingPrivate::TextRenderingModule::Create();
        font = Produce<Font>();
        // The metrics agree with the glyph quads below: a quad starts at the ascent, 8, and runs
        // 10 down to the descent, -2, so one line is exactly 10 high.
        font->m_FontSize = 10;
        font->m_LineSpacing = 10;
        font->m_Ascent = 8;
        font->m_Descent = -2;
        font->m_PixelScale = 1;
        // Covers '!' to '}'; space and '~' get no glyph. With an advance of 10, a text of n such
        // characters is 10 * n wide, so "AA" measures 20 x 10.
        for (uint32_t c = '!'; c < '~'; ++c)
            font->AddCharacterInfo(Rectf{0, 0, 1, 1}, Rectf{0, 8, 10, -10}, c, false, 10, 0, 10, 1.0f);
        material = Produce<Material>();
        // Used when a text has no material of its own; MakeText sets none, so most texts here draw
        // with this one.
        font->m_DefaultMaterial = material;
    }
    void TearDown() override
    {
        // Module, pass context and device go while the objects still exist; the base class then
        // destroys those, and the screen manager is released last.
        TextRenderingPrivate::TextRenderingModule::Destroy();
        DestroySharedPassContext();
        SetGfxDevice(nullptr);
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        GameObjectTest::TearDown();
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
    }
    // The position is in viewport units, the middle of the camera. Fields not set here keep the
    // defaults of a produced GUIText, so a test that needs a pixel offset or a size sets it
    // afterwards.
    GUIText* MakeText(const char* text, int16_t anchor, int16_t alignment, bool pixelCorrect = true)
    {
        GameObject* gameObject = MakeGameObject("text", {GUIText::kClassID});
        TransformOf(gameObject).SetPosition(Vector3f(0.5f, 0.5f, 0));
        auto* guiText = static_cast<GUIText*>(gameObject->QueryComponentExactClassID(GUIText::kClassID));
        guiText->m_Font = font;
        guiText->m_Text = text;
        guiText->m_Anchor = anchor;
        guiText->m_Alignment = alignment;
        guiText->m_PixelCorrect = pixelCorrect;
        return guiText;
    }
    // The drawn text's bounds under the draw's view matrix (the one before
    // the matrices were put back).
    Rectf DrawnBounds(GUIText& text)
    {
        // A draw sets the text's view and then restores the saved one, so the text's view is
        // second from the end. Earlier draws in the same test do no harm, as the index counts from
        // the back.
        EXPECT_GE(device.views.size(), 2u);
        const Matrix4x4f& view = device.views[device.views.size() - 2];
        const UTF16String chars(text.m_Text.c_str());
        // The arguments have to describe the same mesh the draw used, or the bounds would be those
        // of another text. The fixture's font is passed, not the text's, so this helper is meant
        // for texts made with that font.
        TextRenderingPrivate::CachedTextMesh* entry = TextRenderingPrivate::GetCachedTextMesh(
            chars.text(), chars.length(), font, text.m_Anchor, text.m_Alignment, text.m_RichText, text.m_PixelCorrect,
            text.m_Color, 0, 0, text.m_TabSize, text.m_LineSpacing, 1, 0);
        const AABB& b = entry->mesh->GetLocalAABB();
        const Vector3f lo = view.MultiplyPoint3(b.m_Center - b.m_Extent);
        const Vector3f hi = view.MultiplyPoint3(b.m_Center + b.m_Extent);
        // The view may flip an axis, so the transformed low corner can end up above the high one.
        // Corners at y 245 and 235 still give y 235 and height 10. Two opposite corners are enough
        // as long as the view does not rotate.
        return Rectf{std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::abs(hi.x - lo.x), std::abs(hi.y - lo.y)};
    }

    GUITextMatrixDevice device;
    Font* font = nullptr;
    Material* material = nullptr;
    const Rectf cameraRect{0, 0, 640, 480};
};
} // namespace

TEST_F(GUITextTest, PixelCorrectTextIsCentredOnItsAnchorPoint)
{
    // "AA": 20 x 10 pixels.
    GUIText* text = MakeText("AA", 4, 1);
    // Three unusual, mutually different matrices, so that leaving any of them unrestored shows in
    // the byte comparison below.
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(2, 3, 4));
    projection.SetOrtho(-1, 2, -3, 4, -5, 6);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view); // resets the world matrix
    device.SetWorldMatrix(world);
    // Forgets the SetViewMatrix call made just above; otherwise the count would be 4 and not the 3
    // of the draw itself.
    device.views.clear();
    device.projections.clear();
    text->RenderGUIElement(cameraRect);
    ASSERT_EQ(device.views.size(), 3u); // the pixel matrix's identity, the text's, the saved one
    const Rectf drawn = DrawnBounds(*text);
    // Anchor 4 puts the middle of the text on the point: 320 - 10 to 320 + 10 across and 240 - 5
    // to 240 + 5 up, so the rectangle is (310, 235, 20, 10).
    EXPECT_FLOAT_EQ(drawn.x + drawn.width / 2, 320);
    EXPECT_FLOAT_EQ(drawn.y + drawn.height / 2, 240);
    EXPECT_FLOAT_EQ(drawn.width, 20);
    EXPECT_FLOAT_EQ(drawn.height, 10);
    // The projection maps the camera's pixels.
    EXPECT_NEAR(device.projections[device.projections.size() - 2].MultiplyPoint3(Vector3f(640, 480, 0)).x, 1, 1e-5);
    // The matrices are back exactly.
    EXPECT_EQ(std::memcmp(&device.GetWorldMatrix(), &world, sizeof world), 0);
    EXPECT_EQ(std::memcmp(&device.GetViewMatrix(), &view, sizeof view), 0);
    EXPECT_EQ(std::memcmp(&device.GetProjectionMatrix(), &projection, sizeof projection), 0);

    const Rectf screen = text->GetScreenRect(cameraRect);
    EXPECT_TRUE(SameRect(screen, drawn));
    EXPECT_TRUE(text->HitTest(Vector2f(320, 240), cameraRect));
    // The right edge, 310 + 20 = 330, is already outside.
    EXPECT_FALSE(text->HitTest(Vector2f(330, 240), cameraRect));
}

TEST_F(GUITextTest, AnchorsAndAlignmentsPlaceTheLeftEdge)
{
    struct Case
    {
        int16_t anchor, alignment;
        float x, y; // the drawn rectangle's lower left
    };
    // The text is 20 x 10 at pixel (320, 240); pixel offset (3, -2).
    const Case cases[] = {
        {0, 0, 323, 228}, {0, 2, 323, 228}, {2, 1, 303, 228}, {8, 0, 303, 238}, {6, 2, 323, 238}, {4, 0, 313, 233},
    };
    for (const Case& c : cases)
    {
        GUIText* text = MakeText("AA", c.anchor, c.alignment);
        text->m_PixelOffset = Vector2f(3, -2);
        text->RenderGUIElement(cameraRect);
        const Rectf drawn = DrawnBounds(*text);
        EXPECT_FLOAT_EQ(drawn.x, c.x) << c.anchor << "/" << c.alignment;
        EXPECT_FLOAT_EQ(drawn.y, c.y) << c.anchor << "/" << c.alignment;
        // GetScreenRect works the rectangle out without drawing and must agree exactly with the
        // drawn one, offset included.
        EXPECT_TRUE(SameRect(text->GetScreenRect(cameraRect), drawn)) << c.anchor << "/" << c.alignment;
    }
}

TEST_F(GUITextTest, WithoutPixelCorrectAFontPixelIsAFiftiethOfTheViewport)
{
    // Positions and sizes are now in viewport units, at 0.05 per font pixel: 20 x 10 becomes 1.0 x
    // 0.5. The comparisons allow a tolerance because 0.05 has no exact float form.
    GUIText* text = MakeText("AA", 0, 0, false);
    text->RenderGUIElement(cameraRect);
    const Rectf drawn = DrawnBounds(*text);
    EXPECT_NEAR(drawn.width, 20 * 0.05f, 1e-5);
    EXPECT_NEAR(drawn.height, 10 * 0.05f, 1e-5);
    EXPECT_NEAR(drawn.x, 0.5f, 1e-5);
    EXPECT_NEAR(drawn.y + drawn.height, 0.5f, 1e-5); // anchor 0: the top left at the position
    // The viewport-unit projection.
    EXPECT_NEAR(device.projections[device.projections.size() - 2].MultiplyPoint3(Vector3f(1, 1, 0)).y, 1, 1e-5);
    // The screen rectangle is back in pixels: x is 0.5 * 640 = 320, the width 1.0 * 640 = 640 and
    // the height 0.5 * 480 = 240. It reaches x = 960, beyond the camera, so it is evidently not
    // clipped.
    const Rectf screen = text->GetScreenRect(cameraRect);
    EXPECT_NEAR(screen.x, 320, 1e-3);
    EXPECT_NEAR(screen.width, 640, 1e-3);
    EXPECT_NEAR(screen.y, 240 - 0.5f * 480, 1e-3);
    EXPECT_NEAR(screen.height, 240, 1e-3);
}

TEST_F(GUITextTest, EmptyTextsAndTextsWithoutTheModuleDrawNothing)
{
    GUIText* text = MakeText("", 4, 1);
    // The text must be found empty before any matrix is set and before a mesh is asked for, which
    // is why both the recorded views and the mesh cache stay empty.
    text->RenderGUIElement(cameraRect);
    EXPECT_TRUE(device.views.empty());
    EXPECT_TRUE(SameRect(text->GetScreenRect(cameraRect), (Rectf{0, 0, 0, 0})));
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 0u);

    // A text that would draw, so that the missing module is what stops it.
    text->m_Text = "AA";
    TextRenderingPrivate::TextRenderingModule::Destroy();
    text->RenderGUIElement(cameraRect);
    EXPECT_TRUE(device.views.empty());
    EXPECT_TRUE(SameRect(text->GetScreenRect(cameraRect), (Rectf{0, 0, 0, 0})));
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 0u);
    // Created again because TearDown destroys the module.
    TextRenderingPrivate::TextRenderingModule::Create();
}

TEST_F(GUITextTest, FontsAndMaterialsFallBack)
{
    GUIText* text = MakeText("A", 0, 0);
    Font* usedFont = nullptr;
    Material* usedMaterial = nullptr;
    ASSERT_TRUE(text->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(usedFont, font);
    EXPECT_EQ(usedMaterial, material); // the font's own
    Material* own = Produce<Material>();
    text->m_Material = own;
    ASSERT_TRUE(text->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(usedMaterial, own);

    // No built-in font: reported once, as a plain message, and nothing is drawn.
    LogCapture log;
    // Clears the text's font, so each call from here on has to look for the built-in one. Five
    // calls fail to find it, two of them indirectly through drawing and measuring, and the log
    // still holds a single message.
    text->m_Font = PPtr<Font>();
    EXPECT_FALSE(text->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_FALSE(text->GetFontAndMaterial(usedFont, usedMaterial));
    text->RenderGUIElement(cameraRect);
    EXPECT_TRUE(SameRect(text->GetScreenRect(cameraRect), (Rectf{0, 0, 0, 0})));
    EXPECT_EQ(text->GetFont(), nullptr);
    EXPECT_EQ(log.Count("Couldn't load default font!"), 1);
    EXPECT_TRUE(log.Contains("Couldn't load default font!", kConsoleLog));
}

TEST_F(GUITextTest, ABuiltinFontWithoutMaterialIsReportedOnce)
{
    FakePersistentManager persistent;
    InitializeBuiltinResources();
    const InstanceID arialID = GetBuiltinResourceManager().GetResourceInstanceID(Font::kClassID, "Arial.ttf");
    ASSERT_NE(arialID, 0);
    // Takes the id under which the built-in font is looked up, but gets no default material. The
    // font is therefore found and the material search is what fails.
    auto* arial = static_cast<Font*>(Object::Produce(Font::kClassID, arialID, kMemBaseObject, kCreateObjectDefault));
    GUIText* text = MakeText("A", 0, 0);
    text->m_Font = PPtr<Font>();
    EXPECT_EQ(text->GetFont(), arial);
    LogCapture log;
    Font* usedFont = nullptr;
    Material* usedMaterial = nullptr;
    EXPECT_FALSE(text->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_FALSE(text->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(log.Count("Couldn't load default font material!"), 1);
    // Shows that the failure is put down to the material and not to the font.
    EXPECT_EQ(log.Count("Couldn't load default font!"), 0);
    // Objects first, then the built-in resources, while the local persistent manager is still
    // alive.
    DestroyLiveObjects();
    DestroyBuiltinResources();
}

TEST_F(GUITextTest, StoredFormIsVersionThree)
{
    GUIText* text = MakeText("stored", 4, 1);
    // Sets the fields through which the round trip is checked; the anchor, alignment and text come
    // from MakeText, and the font from the fixture.
    text->m_PixelOffset = Vector2f(1.5f, -2);
    text->m_TabSize = 8;
    text->m_FontSize = 12;
    text->m_FontStyle = 1;
    text->m_Material = material;
    text->m_PixelCorrect = false;
    text->m_RichText = false;
    text->m_Color = ColorRGBA32(1, 2, 3, 4);
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*text);
    EXPECT_EQ(tree->Root()->m_Version, 3);
    // Names, types and order are all part of the stored form: changing one of them changes what
    // existing data is read against, and should come with a decision about the version.
    ExpectChildFields(tree->Root(), {{"m_GameObject", "PPtr<GameObject>"},
                                     {"m_Enabled", "UInt8"},
                                     {"m_Text", "string"},
                                     {"m_Anchor", "SInt16"},
                                     {"m_Alignment", "SInt16"},
                                     {"m_PixelOffset", "Vector2f"},
                                     {"m_LineSpacing", "float"},
                                     {"m_TabSize", "float"},
                                     {"m_Font", "PPtr<Font>"},
                                     {"m_Material", "PPtr<Material>"},
                                     {"m_FontSize", "int"},
                                     {"m_FontStyle", "int"},
                                     {"m_Color", "ColorRGBA"},
                                     {"m_PixelCorrect", "bool"},
                                     {"m_RichText", "bool"}});
    for (const char* name : {"m_Text", "m_Anchor", "m_Alignment"})
        EXPECT_EQ(FindChild(tree->Root(), name)->m_MetaFlag & 0x800, 0x800u) << name;
    // The counterpart to the loop above: marking every field with the flag would fail here.
    EXPECT_EQ(FindChild(tree->Root(), "m_LineSpacing")->m_MetaFlag & 0x800, 0u);
    // Runs once in native and once in swapped byte order. Writer and reader must get the same
    // flags, since the bytes alone do not tell which order was used.
    for (const uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        const StoredBytes stored = StoreObject(*text, flags);
        GUIText* copy = Produce<GUIText>();
        // Reading must consume exactly what was written; a field missed on one side would make the
        // sizes differ even if the values checked below happened to match.
        EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
        EXPECT_EQ(copy->m_Text, "stored");
        EXPECT_EQ(copy->m_Anchor, 4);
        EXPECT_EQ(copy->m_Alignment, 1);
        EXPECT_EQ(copy->m_PixelOffset, Vector2f(1.5f, -2));
        EXPECT_EQ(copy->m_TabSize, 8);
        EXPECT_EQ(copy->m_FontSize, 12);
        EXPECT_EQ(copy->m_FontStyle, 1);
        // References are stored as ids, so the copy must point to the same font and material
        // objects, not to duplicates.
        EXPECT_EQ(copy->m_Font.GetInstanceID(), font->GetInstanceID());
        EXPECT_EQ(copy->m_Material.GetInstanceID(), material->GetInstanceID());
        EXPECT_FALSE(copy->m_PixelCorrect);
        EXPECT_FALSE(copy->m_RichText);
        EXPECT_EQ(copy->m_Color, ColorRGBA32(1, 2, 3, 4));
    }
}
