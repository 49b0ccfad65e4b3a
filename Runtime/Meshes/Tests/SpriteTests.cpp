/*
 * Checks what sprites store and read back, the geometry and texture coordinates they build, how
 * that geometry is shared, and the queries on their rectangle. Many tests start with Initialize,
 * which writes the positions and leaves the texture coordinates pending; AwakeAfterLoad then
 * computes them once the sprite has a texture. Two of the serialization tests repeat their work
 * through a plain, a byte-swapped and a converting reader. Expected values are worked out by hand
 * or, for the tight mesh, by running the outline generator directly on the same pixels.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/VectorExpect.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteOutlineGenerator.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Produces sprites by class ID and textures with a chosen opaque shape on top of the texture
// fixture. What it makes goes into the fixture's made list.
class SpriteTest : public Texture2DFixture<FakeThreadableDevice>
{
protected:
    void SetUp() override
    {
        // MakeSprite and the reading tests produce sprites through Object::Produce, which looks
        // the class up by this ID.
        RegisterClassCallbacks(Sprite::kClassID, &Sprite::RegisterClass, nullptr, nullptr, nullptr);
        Texture2DFixture::SetUp();
    }

    // Returns a bare sprite: it has no rectangle, texture or geometry until the test calls
    // Initialize or reads stored data into it.
    Sprite& MakeSprite()
    {
        auto* sprite = static_cast<Sprite*>(Object::Produce(Sprite::kClassID));
        made.push_back(sprite);
        return *sprite;
    }

    // An RGBA32 texture, opaque where inside(x, y), uploaded.
    template <class Inside> Texture2D& MakeTexture(int w, int h, Inside inside)
    {
        Texture2D& texture = Make();
        EXPECT_TRUE(texture.InitTexture(w, h, kTexFormatRGBA32, 0, 1, -1, 0));
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(w) * h);
        // Rows go in from y = 0, so inside(x, y) uses the same pixel coordinates as the sprite
        // rectangles. Transparent pixels stay white and differ in alpha alone.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<size_t>(y) * w + x] = ColorRGBA32(255, 255, 255, inside(x, y) ? 255 : 0);
        EXPECT_TRUE(texture.SetPixels32(0, pixels.data(), static_cast<int>(pixels.size())));
        texture.AwakeAfterLoad(4);
        return texture;
    }
    // Fully opaque variant, for tests in which the shape of the pixels plays no part.
    Texture2D& MakeTexture(int w, int h)
    {
        return MakeTexture(w, h, [](int, int) { return true; });
    }
};

// The overloads let the tests compare two, three and four component vectors by one name. Exact
// equality would fail on values such as 0.32f that come out of a division.
void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    ExpectVector3Near(actual, expected, 1e-6f);
}

void ExpectVector(const Vector2f& actual, const Vector2f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
}

void ExpectVector(const Vector4f& actual, const Vector4f& expected)
{
    ExpectVector4Float(actual, expected, "");
}

// A vertex as the older layout stored it: position and texture coordinate.
struct StoredVersion1Vertex
{
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Version 1 with a uv field is what sets this layout apart from SpriteVertex, which stores
        // version 2 with pos alone. The type name is the same, so the version tells a converting
        // reader which layout it has.
        transfer.SetVersion(1);
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
    Vector3f pos;
    Vector2f uv;
};

// Stored readers: 0 plain, 1 byte-swapped, 2 converting against tree.
constexpr int kReaderCount = 3;
// Way 1 alone changes the written bytes. The converting reader, way 2, reads the same unswapped
// bytes as way 0.
uint32_t WriteFlagsForReader(int way)
{
    return way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
}
// Reads stored into object by the chosen way. The plain and swapped readers must also consume
// exactly the stored size, which catches a field that is read too short or too long; the
// converting reader goes by the tree and has no such check here.
void ReadWithReader(Object& object, const TypeTree& tree, const StoredBytes& stored, int way)
{
    if (way == 2)
        ReadObjectConverting(object, tree, stored);
    else
        EXPECT_EQ(ReadObject(object, stored, WriteFlagsForReader(way)), stored.Size());
}
} // namespace

// Pins the stored layout twice: first the names, types, versions and flags in the type tree, then
// the exact bytes of one sprite. A reordered field or a lost alignment flag fails here before it
// can break stored data.
TEST_F(SpriteTest, TheStoredFormHasItsLayout)
{
    Sprite& sprite = MakeSprite();
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(sprite);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "Sprite");
    ExpectChildFields(root, {{"m_Name", "string"},
                             {"m_Rect", "Rectf"},
                             {"m_Offset", "Vector2f"},
                             {"m_Border", "Vector4f"},
                             {"m_PixelsToUnits", "float"},
                             {"m_Extrude", "unsigned int"},
                             {"m_IsPolygon", "bool"},
                             {"m_RD", "SpriteRenderData"}});
    EXPECT_EQ(FindChild(root, "m_Rect")->m_Version, 2);
    EXPECT_EQ(FindChild(root, "m_Offset")->m_MetaFlag, 0x200000u);
    EXPECT_EQ(FindChild(root, "m_Border")->m_MetaFlag, 0x200000u);
    EXPECT_NE(FindChild(root, "m_IsPolygon")->m_MetaFlag & kMetaAlignAfter, 0u);
    // The alignment flags matter because a one-byte bool and 16-bit indices can end off a
    // four-byte boundary, and the next field starts after the padding.
    EXPECT_NE(FindChild(root, "m_RD")->m_MetaFlag & kMetaAlignAfter, 0u);

    TypeTreeIterator rd = FindChild(root, "m_RD");
    ExpectChildFields(rd, {{"texture", "PPtr<Texture2D>"},
                           {"alphaTexture", "PPtr<Texture2D>"},
                           {"vertices", "vector"},
                           {"indices", "vector"},
                           {"textureRect", "Rectf"},
                           {"textureRectOffset", "Vector2f"},
                           {"settingsRaw", "unsigned int"},
                           {"uvTransform", "Vector4f"}});
    EXPECT_NE(FindChild(rd, "indices")->m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_EQ(FindChild(rd, "textureRectOffset")->m_MetaFlag, 0x200000u);
    EXPECT_EQ(FindChild(rd, "uvTransform")->m_MetaFlag, 0x200000u);
    // An array node holds its element description in a child named data, hence the extra step
    // through Children.
    TypeTreeIterator vertex = FindChild(FindChild(rd, "vertices").Children(), "data");
    EXPECT_STREQ(vertex.Type(), "SpriteVertex");
    EXPECT_EQ(vertex->m_Version, 2);
    // The vertex stores its position and no texture coordinate, so a sprite that was read has to
    // compute the coordinates again.
    ExpectChildFields(vertex, {{"pos", "Vector3f"}});
    EXPECT_STREQ(FindChild(FindChild(rd, "indices").Children(), "data").Type(), "UInt16");

    // rect (0, 0, 64, 32), pivot (0, 0), 100 pixels per unit, no texture.
    sprite.Initialize(nullptr, Rectf(0, 0, 64, 32), Vector2f(0, 0), 2, kSpriteMeshTypeFullRect, Vector4f(1, 2, 3, 4),
                      false, 100);
    // The bytes are written out by hand in field order. The offset is (pivot - 0.5) * size: (0 -
    // 0.5) * 64 = -32 and (0 - 0.5) * 32 = -16.
    tools::ByteWriter expected;
    expected.String("");
    expected.F32(0).F32(0).F32(64).F32(32).F32(-32).F32(-16).F32(1).F32(2).F32(3).F32(4).F32(100).U32(2);
    // One byte for m_IsPolygon, then three bytes of padding.
    expected.U8(0).Align4();
    // Both texture references are null, as Initialize got no texture.
    expected.PPtr(0, 0).PPtr(0, 0);
    // Four vertices in the order top left, top right, bottom left, bottom right, in units: 64
    // pixels / 100 = 0.64 and 32 / 100 = 0.32.
    expected.U32(4).F32(0).F32(0.32f).F32(0).F32(0.64f).F32(0.32f).F32(0);
    expected.F32(0).F32(0).F32(0).F32(0.64f).F32(0).F32(0);
    // Six 16-bit indices take 12 bytes, so this alignment adds nothing; it stands for the flag on
    // the field.
    expected.U32(6).U16(0).U16(1).U16(2).U16(2).U16(1).U16(3).Align4();
    // Texture rectangle, its offset, settingsRaw, then uvTransform as scale and pivot pixel for x
    // and for y: (100, 0, 100, 0).
    expected.F32(0).F32(0).F32(64).F32(32).F32(0).F32(0).U32(0).F32(100).F32(0).F32(100).F32(0);
    EXPECT_EQ(StoreObject(sprite).Bytes(), expected.Bytes());
}

// Stores a sprite, reads it into a fresh one and stores that again: equal bytes mean that no
// stored field was lost or changed on the way.
TEST_F(SpriteTest, TheStoredFormRoundTripsByteExactThroughEveryReader)
{
    Texture2D& texture = MakeTexture(128, 64);
    Sprite& sprite = MakeSprite();
    sprite.SetName("hero");
    sprite.Initialize(&texture, Rectf(3, 5, 40, 20), Vector2f(0.25f, 0.75f), 3, kSpriteMeshTypeFullRect,
                      Vector4f(1, 2, 3, 4), false, 32);
    // Sets settings bits that this Initialize call does not ask for, so that a reader which drops
    // or rebuilds settingsRaw shows up in the byte comparison.
    sprite.GetRenderData().settingsRaw |= 3u | (2u << kSpriteRotationShift);
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(sprite);
    for (int way = 0; way < kReaderCount; ++way)
    {
        SCOPED_TRACE(way);
        const uint32_t flags = WriteFlagsForReader(way);
        const StoredBytes stored = StoreObject(sprite, flags);
        Sprite& copy = MakeSprite();
        ReadWithReader(copy, *tree, stored, way);
        // Texture coordinates are not stored, so a read has to leave them marked for computing.
        EXPECT_TRUE(copy.GetRenderData().IsUVRefreshPending());
        // The copy is stored with the flags of the original; with other flags the byte order would
        // differ even for equal sprites.
        EXPECT_EQ(StoreObject(copy, flags).Bytes(), stored.Bytes());
        EXPECT_EQ(copy.GetRenderData().texture, PPtr<Texture2D>(&texture));
    }
}

// Reads an array of version 1 vertices as SpriteVertex. The texture coordinates in the old data
// must arrive in uv, although the current layout has no such field.
TEST_F(SpriteTest, AVersion1ConvertingReadKeepsTheStoredTextureCoordinates)
{
    dynamic_array<StoredVersion1Vertex> old(kMemTempAlloc);
    old.push_back({Vector3f(1, 2, 3), Vector2f(0.25f, 0.5f)});
    old.push_back({Vector3f(4, 5, 6), Vector2f(0.75f, 1)});
    TypeTree tree;
    {
        // The tree describes the old element type. The converting reader matches fields against it
        // by name instead of assuming the current layout.
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        builder.Transfer(old, "Base");
    }
    const StoredBytes stored([&](BinaryStreamWriter& writer) { writer.Transfer(old, "Base"); });
    dynamic_array<SpriteVertex> read(kMemTempAlloc);
    MemoryCacherReadBlocks blocks = stored.Reader();
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, stored.Size(), 0, kMemDefault);
    // The cursor has to be set on the block range before the transfer and closed with End after
    // it.
    cursor.Begin(blocks, 0, stored.Size());
    reader.Transfer(read, "Base");
    cursor.End();
    ASSERT_EQ(read.size(), 2u);
    ExpectVector(read[1].pos, Vector3f(4, 5, 6));
    ExpectVector(read[0].uv, Vector2f(0.25f, 0.5f));
    // The second element is checked too: a wrong step between old elements, which hold five floats
    // and not three, would show from there on.
    ExpectVector(read[1].uv, Vector2f(0.75f, 1));
}

// Indices that point past the vertices must not survive a read. Both arrays are emptied and a
// message names the sprite, whichever reader is used.
TEST_F(SpriteTest, StoredIndicesBeyondTheVerticesLeaveNoGeometry)
{
    struct Case
    {
        std::vector<uint16_t> indices;
        bool kept;
    };
    // The quad has four vertices, so 3 is the last valid index, 4 the first invalid one and 65535
    // the largest a 16-bit index can hold. An empty index list breaks no rule and keeps the four
    // vertices.
    const Case cases[] = {{{0, 1, 2, 2, 1, 3}, true}, {{0, 1, 4}, false}, {{0, 1, 65535}, false}, {{}, true}};
    for (const Case& c : cases)
    {
        Sprite& sprite = MakeSprite();
        sprite.SetName("broken");
        sprite.Initialize(nullptr, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect,
                          Vector4f(0, 0, 0, 0), false, 100);
        // Written straight into the shared data, past Initialize, so the sprite stores these
        // indices as they are. The check under test runs on the reading side.
        sprite.GetRenderData().GetWritableSharedData().indices.assign(c.indices.data(),
                                                                      c.indices.data() + c.indices.size());
        const std::unique_ptr<TypeTree> tree = BuildObjectTree(sprite);
        for (int way = 0; way < kReaderCount; ++way)
        {
            SCOPED_TRACE(testing::Message() << c.indices.size() << " way " << way);
            const StoredBytes stored = StoreObject(sprite, WriteFlagsForReader(way));
            Sprite& copy = MakeSprite();
            // A new capture for each reader, so a message from an earlier way cannot satisfy the
            // check below.
            LogCapture log;
            ReadWithReader(copy, *tree, stored, way);
            const SharedSpriteRenderData& data = copy.GetRenderData().GetSharedData();
            // It is all or nothing: one bad index also costs the vertices, not just the triangle
            // it belongs to.
            EXPECT_EQ(data.vertices.size(), c.kept ? 4u : 0u);
            EXPECT_EQ(data.indices.size(), c.kept ? c.indices.size() : 0u);
            EXPECT_EQ(log.Contains("Sprite 'broken'"), !c.kept);
        }
    }
}

// Follows one quad from rectangle, pivot and scale to positions, texture coordinates and bounds,
// then initializes the same sprite again with a centred pivot.
TEST_F(SpriteTest, AFullRectQuadFollowsRectPivotAndPixelsPerUnit)
{
    Texture2D& texture = MakeTexture(128, 64);
    Sprite& sprite = MakeSprite();
    sprite.Initialize(&texture, Rectf(0, 0, 64, 32), Vector2f(0, 0), 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0),
                      false, 100);
    ExpectVector(sprite.GetOffset(), Vector2f(-32, -16));
    ExpectVector(sprite.GetRenderData().uvTransform, Vector4f(100, 0, 100, 0));
    // Initialize leaves the texture coordinates pending; this call computes them from uvTransform
    // and the texture's size.
    sprite.AwakeAfterLoad(4);
    // This reference is used again after the second Initialize below. That works because nothing
    // else holds the block, so it is rewritten in place; with another holder the sprite would move
    // to a copy and this would show old values.
    const SharedSpriteRenderData& data = sprite.GetRenderData().GetSharedData();
    const Vector3f positions[4] = {{0, 0.32f, 0}, {0.64f, 0.32f, 0}, {0, 0, 0}, {0.64f, 0, 0}};
    // Each is (position * 100 + 0) / texture size. For vertex 1 that is 0.64 * 100 / 128 = 0.5 and
    // 0.32 * 100 / 64 = 0.5.
    const Vector2f uvs[4] = {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}};
    ASSERT_EQ(data.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ExpectVector(data.vertices[i].pos, positions[i]);
        ExpectVector(data.vertices[i].uv, uvs[i]);
    }
    EXPECT_EQ(std::vector<uint16_t>(data.indices.begin(), data.indices.end()),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_FALSE(sprite.GetRenderData().IsUVRefreshPending());

    const AABB bounds = sprite.GetBounds();
    ExpectVector(bounds.m_Center, Vector3f(0.32f, 0.16f, 0));
    // The quad is flat, yet the box reaches 0.1 to either side in z.
    ExpectVector(bounds.m_Extent, Vector3f(0.32f, 0.16f, 0.1f));
    // The two flags mirror the box in x and in y around the pivot, so the centre changes sign on
    // that axis: 0.32 becomes -0.32.
    ExpectVector(sprite.GetBounds(Vector2f(0, 0), true, false).m_Center, Vector3f(-0.32f, 0.16f, 0));
    ExpectVector(sprite.GetBounds(Vector2f(0, 0), false, true).m_Center, Vector3f(0.32f, -0.16f, 0));

    // A centred pivot puts the quad symmetric around the origin.
    sprite.Initialize(&texture, Rectf(10, 4, 64, 32), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0), false, 100);
    ExpectVector(sprite.GetOffset(), Vector2f(0, 0));
    // The rectangle now starts at (10, 4), but positions are relative to the pivot: half of 64
    // pixels / 100 = 0.32 to either side.
    ExpectVector(data.vertices[0].pos, Vector3f(-0.32f, 0.16f, 0));
    ExpectVector(data.vertices[3].pos, Vector3f(0.32f, -0.16f, 0));
    // New geometry needs new texture coordinates, so the mark cleared by AwakeAfterLoad is set
    // again.
    EXPECT_TRUE(sprite.GetRenderData().IsUVRefreshPending());
}

// Shows when a tight request still yields a quad: a side of 31 pixels is enough, in width or in
// height. A full rectangle request yields a quad at 100 by 100 as well.
TEST_F(SpriteTest, MeshTypeAndSizeChooseTheGeometry)
{
    // An L shape, so a tight mesh cannot come out as a quad.
    Texture2D& texture = MakeTexture(128, 128, [](int x, int y)
                                     { return x >= 40 && y >= 40 && ((x < 60 && y < 70) || (x < 80 && y < 50)); });
    struct Case
    {
        Rectf rect;
        SpriteMeshType type;
        bool quad;
        bool meshBit;
    };
    // Neither of the two narrow rectangles holds an opaque pixel, as the shape starts at (40, 40).
    // Their quads therefore cannot come from tracing.
    const Case cases[] = {
        {Rectf(0, 0, 31, 64), kSpriteMeshTypeTight, true, true},
        {Rectf(0, 0, 64, 31), kSpriteMeshTypeTight, true, true},
        {Rectf(0, 0, 100, 100), kSpriteMeshTypeFullRect, true, false},
        {Rectf(0, 0, 100, 100), kSpriteMeshTypeTight, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.width << "x" << c.rect.height << " type " << c.type);
        Sprite& sprite = MakeSprite();
        sprite.Initialize(&texture, c.rect, Vector2f(0.5f, 0.5f), 0, c.type, Vector4f(0, 0, 0, 0), false, 100);
        const SpriteRenderData& rd = sprite.GetRenderData();
        EXPECT_EQ(rd.GetSharedData().indices.size() == 6 && rd.GetSharedData().vertices.size() == 4, c.quad);
        // The bit records the requested type, not the result: it is set for the narrow tight
        // sprites although they got a quad.
        EXPECT_EQ((rd.settingsRaw & kSpriteMeshTypeBit) != 0, c.meshBit);
        if (c.quad)
        {
            EXPECT_EQ(rd.textureRect.width, c.rect.width);
        }
    }
}

// Compares a tight sprite with the outline generator run by hand on the same pixels, and checks
// how the generator's block coordinates are turned into units, texture rectangle and texture
// coordinates.
TEST_F(SpriteTest, ATightMeshFollowsTheOpaquePixels)
{
    auto inside = [](int x, int y) { return x >= 20 && x < 44 && y >= 10 && y < 50; };
    Texture2D& texture = MakeTexture(128, 64, inside);
    const Rectf rect(8, 2, 48, 60);
    Sprite& sprite = MakeSprite();
    // Set before Initialize to show that the packing bits survive and the mesh type bit is added
    // to them.
    sprite.GetRenderData().settingsRaw = 3;
    sprite.Initialize(&texture, rect, Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0), false, 10);
    const SpriteRenderData& rd = sprite.GetRenderData();
    EXPECT_EQ(rd.settingsRaw, 3u | kSpriteMeshTypeBit);

    // The same block traced directly: the sprite keeps its positions and the
    // reversed index order.
    std::vector<ColorRGBA32> block(48 * 60);
    // Block pixel (0, 0) is texture pixel (8, 2), the rectangle's corner. The opaque area x 20 to
    // 43, y 10 to 49 becomes x 12 to 35, y 8 to 47 in the block.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 48; ++x)
            block[static_cast<size_t>(y) * 48 + x] = ColorRGBA32(255, 255, 255, inside(x + 8, y + 2) ? 255 : 0);
    SpriteOutlineGenerator generator;
    generator.GenerateFromPixels(block.data(), 48, 60, 0, true, 1, kOutlineSimplifyByArea, -1, 1.0f);
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    generator.Triangulate(positions, indices, false);
    Rectf tight;
    ASSERT_TRUE(generator.GetBounds(tight));
    // With no indices the loops below would compare nothing and pass.
    ASSERT_FALSE(indices.empty());

    const SharedSpriteRenderData& data = rd.GetSharedData();
    ASSERT_EQ(data.vertices.size(), positions.size());
    ASSERT_EQ(data.indices.size(), indices.size());
    // The whole list is reversed, which turns the winding of the triangles: 0, 1, 2 becomes 2, 1,
    // 0.
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(data.indices[i], indices[indices.size() - 1 - i]);
    // The pivot is block pixel (24, 30), half of 48 by 60, and the scale is 10 pixels per unit. A
    // corner at (12, 8) would land at (-1.2, -2.2).
    for (size_t i = 0; i < positions.size(); ++i)
        ExpectVector(data.vertices[i].pos, Vector3f((positions[i].x - 24) / 10, (positions[i].y - 30) / 10, 0));
    // The generator's bounds count from the block's corner, so the rectangle's origin is added.
    // The offset below keeps the block-relative value.
    EXPECT_EQ(rd.textureRect.x, tight.x + 8);
    EXPECT_EQ(rd.textureRect.y, tight.y + 2);
    EXPECT_EQ(rd.textureRect.width, tight.width);
    ExpectVector(rd.textureRectOffset, Vector2f(tight.x, tight.y));
    // The pivot in texture pixels is 8 + 24 = 32 in x and 2 + 30 = 32 in y.
    ExpectVector(rd.uvTransform, Vector4f(10, 32, 10, 32));
    // The opaque area lies inside the tight rectangle.
    EXPECT_LE(rd.textureRect.x, 20);
    EXPECT_GE(rd.textureRect.x + rd.textureRect.width, 44);

    // Texture coordinates map every vertex back to its texture pixel.
    sprite.AwakeAfterLoad(4);
    // Scaling by 10 and adding 32 undoes the change to units: block corner (12, 8) gives (20 /
    // 128, 10 / 64).
    for (size_t i = 0; i < positions.size(); ++i)
        ExpectVector(data.vertices[i].uv, Vector2f((positions[i].x + 8) / 128, (positions[i].y + 2) / 64));
}

// A polygon sprite has to be traced, so missing pixel data is logged and leaves no geometry. A
// tight sprite that is not a polygon takes the quad instead and logs nothing.
TEST_F(SpriteTest, OutlineGenerationWithoutReadablePixelsLogsAndKeepsAnEmptyRect)
{
    Texture2D& texture = MakeTexture(64, 64);
    // Drops the pixel data; the texture object itself stays valid and keeps its size.
    texture.ReleaseTextureData();
    Sprite& sprite = MakeSprite();
    LogCapture log;
    sprite.Initialize(&texture, Rectf(4, 6, 40, 40), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeTight,
                      Vector4f(0, 0, 0, 0), true, 100);
    EXPECT_TRUE(log.Contains("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                             "make the texture readable?"));
    const Rectf& tr = sprite.GetRenderData().textureRect;
    EXPECT_EQ(tr.x, 4);
    EXPECT_EQ(tr.y, 6);
    // The origin stays at the rectangle's corner while the size is zero, so an empty result still
    // tells where it was meant to be.
    EXPECT_EQ(tr.width, 0);
    EXPECT_EQ(tr.height, 0);
    EXPECT_TRUE(sprite.GetRenderData().GetSharedData().vertices.empty());
    // The transform is written in spite of the failure: 4 + 0.5 * 40 = 24 and 6 + 0.5 * 40 = 26.
    ExpectVector(sprite.GetRenderData().uvTransform, Vector4f(100, 24, 100, 26));

    // Without pixels a tight request falls back to the quad, silently.
    log.clear();
    sprite.Initialize(&texture, Rectf(4, 6, 40, 40), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeTight,
                      Vector4f(0, 0, 0, 0), false, 100);
    EXPECT_EQ(sprite.GetRenderData().GetSharedData().vertices.size(), 4u);
    EXPECT_TRUE(log.lines().empty());
}

// Walks along the edge of what can be traced. A refused block gives an empty result without a
// message, unlike unreadable pixels.
TEST_F(SpriteTest, PixelBlocksOutsideTheTextureGenerateNothingSilently)
{
    Texture2D& texture = MakeTexture(64, 64);
    // Polygon sprites trace whatever their size; the block may end one pixel
    // past the texture (clamped), not more.
    struct Case
    {
        Rectf rect;
        bool traced;
    };
    // For a texture 64 wide, 30 + 36 = 66 is refused while 30 + 34.5 = 64.5 is clamped and traced.
    // On the low side there is no such slack: even -0.5 is refused, and so is a negative width.
    const Case cases[] = {{Rectf(-1, 0, 40, 40), false},   {Rectf(0, -0.5f, 40, 40), false},
                          {Rectf(30, 0, 36, 40), false},   {Rectf(4, 4, -10, 40), false},
                          {Rectf(30, 0, 34.5f, 40), true}, {Rectf(0, 0, 64, 64), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width);
        Sprite& sprite = MakeSprite();
        LogCapture log;
        sprite.Initialize(&texture, c.rect, Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0), true,
                          100);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(sprite.GetRenderData().GetSharedData().indices.empty(), !c.traced);
        if (!c.traced)
        {
            EXPECT_EQ(sprite.GetRenderData().textureRect.width, 0);
            // A refused block also leaves uvTransform without the scale of 100, whereas the
            // unreadable texture above still gets its full transform.
            ExpectVector(sprite.GetRenderData().uvTransform, Vector4f(1, 0, 1, 0));
        }
    }
}

// Passes an outline instead of having one traced. Its points are relative to the rectangle's
// centre, and what lies outside the rectangle is cut off.
TEST_F(SpriteTest, GivenPolygonOutlinesAreClippedAndTriangulated)
{
    Texture2D& texture = MakeTexture(64, 64);
    Sprite& sprite = MakeSprite();
    // A triangle around the centre of a 32 × 32 rectangle, one corner past it.
    SpriteOutlines outlines = {{Vector2f(-10, -10), Vector2f(30, -10), Vector2f(-10, 10)}};
    // At one pixel per unit the positions can be read as pixels, so the rectangle reaches from -16
    // to 16 around its centre.
    sprite.Initialize(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeTight,
                      Vector4f(0, 0, 0, 0), true, 1, -1, &outlines);
    const SharedSpriteRenderData& data = sprite.GetRenderData().GetSharedData();
    ASSERT_GE(data.indices.size(), 3u);
    for (const SpriteVertex& v : data.vertices)
    {
        // The corner at x = 30 is cut at 16. There the slanted edge is at y = -3, so the triangle
        // becomes a shape with four corners.
        EXPECT_LE(v.pos.x, 16.0f + 1e-4f);
        EXPECT_GE(v.pos.x, -10.0f - 1e-4f);
    }
    // The texture rectangle covers the clipped shape: its left edge is -10 + 16 = 6 and its width
    // 16 - (-10) = 26.
    EXPECT_EQ(sprite.GetRenderData().textureRect.x, 6);
    EXPECT_EQ(sprite.GetRenderData().textureRect.width, 26);
}

// Runs ComputeSpriteUVs alone, without a sprite or texture, to check each rotation value against
// numbers worked out by hand.
TEST_F(SpriteTest, PackingRotationChoosesTheTextureCoordinates)
{
    // Positions (1, 2) on a 100 × 50 texture, uvTransform (10, 30, 10, 20):
    // base (40, 40) → (0.4, 0.8); texture rect edges left 0.1, right 0.6,
    // bottom 0.2, top 0.8.
    struct Case
    {
        uint32_t rotation;
        Vector2f uv;
    };
    // Rotation 1 mirrors u between the edges, 0.1 + 0.6 - 0.4 = 0.3, and 2 mirrors v, 0.2 + 0.8 -
    // 0.8 = 0.2; 3 does both. For 4 the position's x and y trade places: (2 * 10 + 30) / 100 = 0.5
    // and (1 * 10 + 20) / 50 = 0.6. Values 5 and 15 leave the coordinates as they were.
    const Case cases[] = {{0, {0.4f, 0.8f}}, {1, {0.3f, 0.8f}}, {2, {0.4f, 0.2f}}, {3, {0.3f, 0.2f}},
                          {4, {0.5f, 0.6f}}, {5, {-1, -1}},     {15, {-1, -1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
        // The (-1, -1) cannot result from any of the rotations here, so it marks a vertex that was
        // not written.
        vertices.push_back({Vector3f(1, 2, 0), Vector2f(-1, -1)});
        ComputeSpriteUVs(vertices, c.rotation, Vector2f(100, 50), Vector4f(10, 30, 10, 20), Rectf(0, 0, 40, 20),
                         Vector2f(0.5f, 0.5f), Rectf(0, 0, 50, 30), Vector2f(0, 0));
        ExpectVector(vertices[0].uv, c.uv);
    }
}

// The pending mark must outlive an awake call that finds no texture, since the coordinates depend
// on the texture's size.
TEST_F(SpriteTest, UVRefreshWaitsForTheTexture)
{
    Texture2D& texture = MakeTexture(64, 64);
    Sprite& sprite = MakeSprite();
    sprite.Initialize(&texture, Rectf(0, 0, 32, 32), Vector2f(0, 0), 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0),
                      false, 100);
    SpriteRenderData& rd = sprite.GetRenderData();
    rd.texture = PPtr<Texture2D>();
    sprite.AwakeAfterLoad(0);
    EXPECT_TRUE(rd.IsUVRefreshPending());
    rd.texture = PPtr<Texture2D>(&texture);
    sprite.AwakeAfterLoad(0);
    EXPECT_FALSE(rd.IsUVRefreshPending());
    // Vertex 1 is the top right corner, 32 / 64 in both directions. Its value is not zero, so
    // coordinates that were not computed would be noticed.
    ExpectVector(rd.GetSharedData().vertices[1].uv, Vector2f(0.5f, 0.5f));

    // A refresh that is not pending and not forced leaves the values.
    rd.GetWritableSharedData().vertices[1].uv = Vector2f(9, 9);
    sprite.AwakeAfterLoad(0);
    ExpectVector(rd.GetSharedData().vertices[1].uv, Vector2f(9, 9));
    // A static call that gets no sprite passed in, yet this sprite is marked; the next awake
    // overwrites the 9s.
    Sprite::MarkAllForUVRefresh();
    EXPECT_TRUE(rd.IsUVRefreshPending());
    sprite.AwakeAfterLoad(0);
    ExpectVector(rd.GetSharedData().vertices[1].uv, Vector2f(0.5f, 0.5f));
}

// Geometry that something else still holds must not change under it. Initialize has to move the
// sprite to a new block and leave the held one alone.
TEST_F(SpriteTest, WritingGeometryANodeHoldsWritesACopy)
{
    Texture2D& texture = MakeTexture(64, 64);
    Sprite& sprite = MakeSprite();
    sprite.Initialize(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0), false, 100);
    // Takes a reference of its own, so the block now has two holders: the sprite and this test.
    SharedSpriteRenderData* held = sprite.GetRenderData().AcquireSharedData();
    const Vector3f before = held->vertices[0].pos;
    // The larger rectangle changes every corner, so a write into the held block would show in the
    // first vertex.
    sprite.Initialize(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0), false, 100);
    EXPECT_NE(&sprite.GetRenderData().GetSharedData(), held);
    ExpectVector(held->vertices[0].pos, before);
    ExpectVector(sprite.GetRenderData().GetSharedData().vertices[0].pos, Vector3f(-0.32f, 0.32f, 0));
    // The sprite has let go of the old block, which leaves the test as its last owner. It must
    // release the block itself.
    EXPECT_EQ(held->GetRefCount(), 1);
    held->ReleaseWithLabel(kMemSprites);
}

// Create refuses a rectangle that leaves the texture and says so in error. Initialize has no such
// check for a full rectangle sprite.
TEST_F(SpriteTest, CreateChecksTheRectangleAgainstTheTexture)
{
    Texture2D& texture = MakeTexture(64, 32);
    struct Case
    {
        Rectf rect;
        bool made;
    };
    // Edges may touch: 10 + 54 = 64 and 2 + 30 = 32 still fit. One pixel more in either direction,
    // 1 + 64 or 1 + 32, does not.
    const Case cases[] = {{Rectf(0, 0, 64, 32), true},
                          {Rectf(1, 0, 64, 32), false},
                          {Rectf(0, 1, 64, 32), false},
                          {Rectf(10, 2, 54, 30), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y);
        std::string error;
        Sprite* sprite = Sprite::Create(&texture, c.rect, Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                                        Vector4f(0, 0, 0, 0), &error);
        EXPECT_EQ(sprite != nullptr, c.made);
        if (sprite == nullptr)
        {
            // The size is spelled out because both refused cases are 64 by 32. The six decimals
            // are how std::to_string prints a float.
            EXPECT_EQ(error, "Could not create sprite (" + std::to_string(c.rect.x) + ", " + std::to_string(c.rect.y) +
                                 ", 64.000000, 32.000000) from a 64x32 texture.");
            continue;
        }
        // This sprite did not come from MakeSprite, so it has to be added to the list here.
        made.push_back(sprite);
        // Unlike Initialize, Create returns a sprite whose texture coordinates are already
        // computed.
        EXPECT_FALSE(sprite->GetRenderData().IsUVRefreshPending());
        EXPECT_EQ(sprite->GetRenderData().texture, PPtr<Texture2D>(&texture));
    }
    std::string error;
    EXPECT_EQ(Sprite::Create(nullptr, Rectf(0, 0, 1, 1), Vector2f(0, 0), 100, 0, kSpriteMeshTypeFullRect,
                             Vector4f(0, 0, 0, 0), &error),
              nullptr);
    // A null texture also yields null, but without a message, so a caller cannot rely on error to
    // notice the failure.
    EXPECT_TRUE(error.empty());
}

// Checks the queries for bordered drawing. Borders and padding are in the order left, bottom,
// right, top.
TEST_F(SpriteTest, TextureSpaceQueriesAndBorders)
{
    Texture2D& texture = MakeTexture(128, 64);
    Sprite& sprite = MakeSprite();
    sprite.Initialize(&texture, Rectf(16, 8, 32, 16), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect,
                      Vector4f(4, 5, 6, 7), false, 100);
    // The smallest size is the sum of opposite borders: 4 + 6 = 10 and 5 + 7 = 12.
    ExpectVector(sprite.GetMinSize(), Vector2f(10, 12));
    ExpectVector(sprite.GetOuterUV(), Vector4f(16 / 128.0f, 8 / 64.0f, 48 / 128.0f, 24 / 64.0f));
    ExpectVector(sprite.GetPadding(), Vector4f(0, 0, 0, 0));
    // The borders move the outer edges inwards: 16 + 4 = 20, 8 + 5 = 13, 48 - 6 = 42 and 24 - 7 =
    // 17.
    ExpectVector(sprite.GetInnerUV(), Vector4f(20 / 128.0f, 13 / 64.0f, 42 / 128.0f, 17 / 64.0f));

    // A tight rect inside the sprite's rect: padding on each side.
    SpriteRenderData& rd = sprite.GetRenderData();
    rd.textureRect = Rectf(18, 9, 26, 12);
    rd.textureRectOffset = Vector2f(2, 1);
    // Left and bottom are the offset itself. Right is 32 - 2 - 26 = 4 and top is 16 - 1 - 12 = 3.
    ExpectVector(sprite.GetPadding(), Vector4f(2, 1, 4, 3));
    // Same result as before the trim: the borders count from the sprite's full rectangle, not from
    // the trimmed one.
    ExpectVector(sprite.GetInnerUV(), Vector4f(20 / 128.0f, 13 / 64.0f, 42 / 128.0f, 17 / 64.0f));

    rd.texture = PPtr<Texture2D>();
    // Without a texture there is no size to divide by, so both queries answer with the whole unit
    // square.
    ExpectVector(sprite.GetOuterUV(), Vector4f(0, 0, 1, 1));
    ExpectVector(sprite.GetInnerUV(), Vector4f(0, 0, 1, 1));

    // settingsRaw's low bits: packed (bit 0) without the rectangle bit is tight.
    const std::pair<uint32_t, bool> packing[] = {{0, false}, {1, true}, {2, false}, {3, false}, {0x41, true}};
    // The last entry sets a higher bit next to bit 0 to show that other settings do not disturb
    // the answer.
    for (const auto& [bits, tight] : packing)
    {
        rd.settingsRaw = bits;
        EXPECT_EQ(sprite.IsPackedTightly(), tight) << bits;
    }
}
