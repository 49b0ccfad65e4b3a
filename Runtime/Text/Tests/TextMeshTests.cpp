/*
 * Lays out short strings in a font with fixed metrics, then reads back mesh bounds, vertex counts,
 * cache size and stored fields. The fixture registers the classes, installs a tag manager and
 * fills the one font that the tests share; a helper sets component fields and applies them in one
 * go. Laid-out meshes land in a shared cache, and two tests count its entries to tell whether a
 * layout took place.
 */
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/Textures/Texture/Texture2D.h"

using TextRenderingPrivate::TextMesh;

class TextMeshTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        using TextRenderingPrivate::Font;
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr,
                               &Font::CleanupClass);
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                               &Renderer::PostInitializeClass, &Renderer::CleanupClass);
        RegisterClassCallbacks(MeshRenderer::kClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                               nullptr, &MeshRenderer::CleanupClass);
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TextMesh::kClassID, &TextMesh::RegisterClass, &TextMesh::InitializeClass, nullptr,
                               nullptr);
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        font = Produce<Font>();
        font->m_FontSize = 10;
        font->m_LineSpacing = 10;
        font->m_Ascent = 8;
        font->m_Descent = -2;
        font->m_PixelScale = 1;
        // The quad runs from y 8 down to -2, exactly ascent to descent, and is as wide as the
        // advance, so mesh bounds equal the line box. The range ends at '}': neither the blank nor
        // '~' gets a glyph here, so test texts stay within '!' to '}'.
        for (uint32_t c = '!'; c < '~'; ++c)
            font->AddCharacterInfo(Rectf{0, 0, 1, 1}, Rectf{0, 8, 10, -10}, c, false, 10, 0, 10, 1.0f);
    }
    void TearDown() override
    {
        // The cache is emptied and the context drops its manager before the base class tears down,
        // so neither still refers to this test's objects.
        TextRenderingPrivate::ClearTextMeshCache();
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        GameObjectTest::TearDown();
    }
    // Writes the fields directly instead of through the setters, so the single ApplyToMesh call
    // does the layout once all values are in place.
    TextMesh* MakeText(const char* text, int16_t anchor, int16_t alignment, float characterSize = 1)
    {
        TextMesh* mesh = Produce<TextMesh>();
        mesh->m_Font = font;
        mesh->m_Anchor = anchor;
        mesh->m_Alignment = alignment;
        mesh->m_CharacterSize = characterSize;
        mesh->m_Text = text;
        mesh->ApplyToMesh();
        return mesh;
    }
    TextRenderingPrivate::Font* font = nullptr;
};

// The anchor picks the point of the text block that sits at the origin. Anchor 4 centres the 20 x
// 10 block, giving x -10 to 10 and y -5 to 5; anchor 8 puts its lower right corner there, giving x
// -20 to 0 and y 0 to 10. Size 0.1 scales the block to 2 x 1. With a single line the alignment
// moves nothing, as the second case shows.
TEST_F(TextMeshTest, AnchorAlignmentAndSizePlaceTheText)
{
    struct Case
    {
        int16_t anchor, alignment;
        float size;
        float minX, maxX, minY, maxY;
    };
    // "AA" is 20 pixels wide and one 10-pixel line high; y points up.
    const Case cases[] = {
        {4, 1, 1, -10, 10, -5, 5},
        {0, 2, 1, 0, 20, -10, 0},
        {0, 0, 0.1f, 0, 2, -1, 0},
        {8, 0, 1, -20, 0, 0, 10},
    };
    for (const Case& c : cases)
    {
        TextMesh* text = MakeText("AA", c.anchor, c.alignment, c.size);
        const AABB& b = text->GetOwnMesh()->GetLocalAABB();
        EXPECT_NEAR(b.m_Center.x - b.m_Extent.x, c.minX, 1e-4) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(b.m_Center.x + b.m_Extent.x, c.maxX, 1e-4) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(b.m_Center.y - b.m_Extent.y, c.minY, 1e-4) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(b.m_Center.y + b.m_Extent.y, c.maxY, 1e-4) << c.anchor << "/" << c.alignment;
        // Four vertices per character plus four more: (2 + 1) * 4 = 12.
        EXPECT_EQ(text->GetOwnMesh()->GetVertexCount(), 12u);
    }
}

TEST_F(TextMeshTest, EqualValuesDoNotRebuild)
{
    TextMesh* text = MakeText("AB", 0, 0);
    // Dropping the entry made by MakeText turns the cache size into a rebuild detector: it stays 0
    // while the setters see no change.
    TextRenderingPrivate::ClearTextMeshCache();
    text->SetText("AB");
    text->SetFont(font);
    text->SetAlignment(0);
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 0u);
    // Each real change makes a new cache key and so adds one entry: alignment 2 brings the size to
    // 1, then "ABC" to 2.
    text->SetAlignment(2);
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 1u);
    text->SetText("ABC");
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 2u);
    EXPECT_EQ(text->GetOwnMesh()->GetVertexCount(), 16u);
}

TEST_F(TextMeshTest, OwnMeshIsHiddenAndDiesWithTheComponent)
{
    TextMesh* text = MakeText("A", 0, 0);
    Mesh* mesh = text->GetOwnMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 61);
    // The id is taken first because the mesh pointer must not be used once the component is
    // destroyed.
    const InstanceID id = mesh->GetInstanceID();
    DestroySingleObject(text);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

// A renderer that joins the game object after the text was laid out must receive the text's mesh.
// Its empty material slot takes the font's default material, while a material already set stays.
// The loop runs both cases.
TEST_F(TextMeshTest, ARendererAddedLaterShowsTheText)
{
    // The checks below compare ids only, so no material object has to be made for this one.
    font->m_DefaultMaterial = PPtr<Material>(font->GetInstanceID() + 1000);
    for (const bool filled : {false, true})
    {
        GameObject* gameObject = MakeGameObject("Text");
        auto* text =
            static_cast<TextMesh*>(Object::Produce(TextMesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        text->ResetToDefaults();
        text->m_Font = font;
        text->m_Text = "Hi";
        gameObject->AddComponentInternal(text);
        text->AwakeAfterLoad(4);
        ASSERT_NE(text->GetOwnMesh(), nullptr);
        auto* renderer = Produce<MeshRenderer>();
        renderer->SetMaterialCount(1);
        Texture2D* something = Produce<Texture2D>();
        if (filled)
            renderer->SetMaterial(PPtr<Material>(something->GetInstanceID()), 0);
        gameObject->AddComponentInternal(renderer);
        MessageData data;
        data.SetPointer(renderer, Component::kClassID);
        gameObject->SendMessage(kOnDidAddComponent, data);
        EXPECT_EQ(renderer->GetSharedMesh(), text->GetOwnMesh()->GetInstanceID());
        EXPECT_EQ(renderer->GetMaterial(0),
                  filled ? something->GetInstanceID() : font->m_DefaultMaterial.GetInstanceID());
    }
}

// Checks names and types of the stored fields, then a round trip in both byte orders. The four
// colour channels differ, so swapped channels would show.
TEST_F(TextMeshTest, StoredFormIsVersionThree)
{
    TextMesh* text = MakeText("stored", 4, 1);
    text->m_OffsetZ = 2;
    text->m_TabSize = 8;
    text->m_FontSize = 12;
    text->m_RichText = false;
    text->m_Color = ColorRGBA32(1, 2, 3, 4);
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*text);
    EXPECT_EQ(tree->Root()->m_Version, 3);
    ExpectChildFields(tree->Root(), {{"m_GameObject", "PPtr<GameObject>"},
                                     {"m_Text", "string"},
                                     {"m_OffsetZ", "float"},
                                     {"m_CharacterSize", "float"},
                                     {"m_LineSpacing", "float"},
                                     {"m_Anchor", "SInt16"},
                                     {"m_Alignment", "SInt16"},
                                     {"m_TabSize", "float"},
                                     {"m_FontSize", "int"},
                                     {"m_FontStyle", "int"},
                                     {"m_RichText", "bool"},
                                     {"m_Font", "PPtr<Font>"},
                                     {"m_Color", "ColorRGBA"}});
    for (const uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        const StoredBytes stored = StoreObject(*text, flags);
        TextMesh* copy = Produce<TextMesh>();
        // Reading must consume exactly the bytes written; a field handled on one side only would
        // change the count.
        EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
        EXPECT_EQ(copy->m_Text, "stored");
        EXPECT_EQ(copy->m_OffsetZ, 2);
        EXPECT_EQ(copy->m_Anchor, 4);
        EXPECT_EQ(copy->m_Alignment, 1);
        EXPECT_EQ(copy->m_TabSize, 8);
        EXPECT_EQ(copy->m_FontSize, 12);
        EXPECT_FALSE(copy->m_RichText);
        EXPECT_EQ(copy->m_Font.GetInstanceID(), font->GetInstanceID());
        EXPECT_EQ(copy->m_Color, ColorRGBA32(1, 2, 3, 4));
    }
}

TEST_F(TextMeshTest, RefreshingReappliesEveryTextMesh)
{
    TextMesh* first = MakeText("one", 0, 0);
    TextMesh* second = MakeText("two", 0, 0);
    // The arguments repeat the settings MakeText gave "one", three UTF-16 units long, so this
    // finds the existing entry. A mismatch would add a third entry and fail the size check below.
    TextRenderingPrivate::CachedTextMesh* before =
        TextRenderingPrivate::GetCachedTextMesh(reinterpret_cast<const uint16_t*>(u"one"), 3, font, 0, 0, true, false,
                                                ColorRGBA32(255, 255, 255, 255), 0, 0, 4, 1, 1, 0);
    ASSERT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 2u);
    // The id is saved because the refresh drops the entry and its mesh, so neither pointer may be
    // followed afterwards.
    const InstanceID stale = before->mesh->GetInstanceID();
    TextRenderingPrivate::RefreshAllTextMeshesNow();
    // Cleared, then both texts laid out again into new entries.
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 2u);
    EXPECT_EQ(Object::IDToPointer(stale), nullptr);
    EXPECT_EQ(first->GetOwnMesh()->GetVertexCount(), 16u);
    EXPECT_EQ(second->GetOwnMesh()->GetVertexCount(), 16u);
}
