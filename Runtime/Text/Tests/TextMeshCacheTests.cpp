/*
 * Checks the cache behind GetCachedTextMesh: which requests share an entry, when an unused one is
 * dropped, what mesh it holds and how it maps characters to points and back. Get turns a Request
 * into the long argument list and returns the entry's pointer, so comparing pointers tells a hit
 * from a new entry. The cache lives outside the fixture, so TearDown has to empty it. Age is
 * counted in frames, and NextFrames lets them pass by updating the TimeManager that SetUp
 * installs.
 */
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Text/Tests/TextTestSupport.h"
#include "Runtime/Text/TextMeshCache.h"

using TextRenderingPrivate::CachedTextMesh;

class TextMeshCacheTest : public TextLayoutTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        TextLayoutTest::SetUp();
        // Real time stands still at 1.0, and is set before the manager is reset, so only the
        // number of Update calls tells frames apart.
        TimeManager::SetRealtimeFunction([] { return 1.0; });
        time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        SetManagerInContext(ManagerContext::kTimeManager, time);
        time->ResetTime();
        time->Update();
    }
    void TearDown() override
    {
        // Left-over entries would upset the sizes the next test expects. They go first, while the
        // time manager is still installed.
        TextRenderingPrivate::ClearTextMeshCache();
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        TimeManager::SetRealtimeFunction(nullptr);
        TextLayoutTest::TearDown();
    }
    struct Request
    {
        std::u16string text = u"AA";
        int32_t anchor = 0;
        int32_t alignment = 0;
        ColorRGBA32 color{255, 255, 255, 255};
        int32_t fontSize = 0;
        int32_t fontStyle = 0;
        bool pixelCorrect = false;
        bool richText = true;
    };
    // The length is passed along, so no terminator is relied on. The pointer is good until a purge
    // or a clear drops the entry.
    CachedTextMesh* Get(Font& font, const Request& r)
    {
        return TextRenderingPrivate::GetCachedTextMesh(
            reinterpret_cast<const uint16_t*>(r.text.data()), static_cast<int32_t>(r.text.size()), &font, r.anchor,
            r.alignment, r.richText, r.pixelCorrect, r.color, r.fontSize, 0, 4, 1, 1, r.fontStyle);
    }
    void NextFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            time->Update();
    }
    TimeManager* time = nullptr;
};

TEST_F(TextMeshCacheTest, OneEntryPerDistinctRequest)
{
    Font& font = MakeStaticFont();
    Request red;
    red.color = ColorRGBA32(255, 0, 0, 255);
    CachedTextMesh* white = Get(font, Request{});
    EXPECT_EQ(Get(font, Request{}), white);
    CachedTextMesh* other = Get(font, red);
    EXPECT_NE(other, white);
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 2u);

    // The wildcard anchor finds an entry of any anchor and alignment.
    Request centred;
    centred.anchor = 4;
    centred.alignment = 1;
    CachedTextMesh* middle = Get(font, centred);
    Request any = centred;
    // 9 lies just past the anchors 0 to 8. The white and the centred entry both fit this request;
    // the red one differs in colour.
    any.anchor = 9;
    any.alignment = 2;
    EXPECT_EQ(Get(font, any), white); // the oldest match
    centred.alignment = 2;
    EXPECT_NE(Get(font, centred), middle);

    // Alignment 3 takes the anchor's column.
    Request column;
    // Anchor 5 is in column 5 % 3 = 2, so alignment 3 is stored as 2 and a later request for 2
    // hits the same entry.
    column.anchor = 5;
    column.alignment = 3;
    CachedTextMesh* right = Get(font, column);
    EXPECT_EQ(right->alignment, 2);
    column.alignment = 2;
    EXPECT_EQ(Get(font, column), right);
}

TEST_F(TextMeshCacheTest, PurgeDropsEntriesUnusedForMoreThanFiveFrames)
{
    Font& font = MakeStaticFont();
    Request once, often;
    once.text = u"once";
    often.text = u"often";
    Get(font, once);
    Get(font, often);
    // Round 0 finds "once" exactly 5 frames old and keeps it; in round 1 it is 10 and goes.
    // Fetching "often" before the purge sets its age back to 0.
    for (int round = 0; round < 3; ++round)
    {
        NextFrames(5);
        Get(font, often);
        TextRenderingPrivate::PurgeUnusedTextMeshes();
        EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), round == 0 ? 2u : 1u);
    }
    NextFrames(6);
    TextRenderingPrivate::PurgeUnusedTextMeshes();
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 0u);
}

TEST_F(TextMeshCacheTest, MeshOfTheText)
{
    Font& font = MakeStaticFont();
    Request r;
    r.text = u"A<material=2>B</material>";
    CachedTextMesh* entry = Get(font, r);
    ASSERT_NE(entry->mesh, nullptr);
    EXPECT_EQ(entry->mesh->GetHideFlags(), 61);
    // One quad a character, tag characters included, and one for the end: (25 + 1) * 4 = 104.
    EXPECT_EQ(entry->mesh->GetVertexCount(), (r.text.size() + 1) * 4);
    // The highest slot used is 2, so slots 0 to 2 exist: slot 1 stays empty and slot 2 holds the
    // quad of "B".
    ASSERT_EQ(entry->mesh->GetSubMeshCount(), 3u);
    dynamic_array<int32_t> indices;
    entry->mesh->GetIndices(1, indices);
    EXPECT_TRUE(indices.empty());
    entry->mesh->GetIndices(2, indices);
    EXPECT_EQ(indices.size(), 6u);
    EXPECT_FLOAT_EQ(entry->mesh->GetLocalAABB().m_Center.x, 10);
    EXPECT_FLOAT_EQ(entry->mesh->GetLocalAABB().m_Center.y, 6);

    Request longText;
    longText.text = std::u16string(20000, u'A');
    LogCapture log;
    // 16382 characters and the end quad are kept: 16383 * 4 = 65532.
    EXPECT_EQ(Get(font, longText)->mesh->GetVertexCount(), 65532u);
    EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1);

    // Destroying the entries destroys their meshes.
    const InstanceID mesh = entry->mesh->GetInstanceID();
    // The ID is taken beforehand because entry dangles after this call.
    TextRenderingPrivate::ClearTextMeshCache();
    EXPECT_EQ(Object::IDToPointer(mesh), nullptr);
}

TEST_F(TextMeshCacheTest, StaticFontsWarnOnceForSizeAndStyle)
{
    Font& font = MakeStaticFont();
    LogCapture log;
    Request sized;
    sized.fontSize = 20;
    CachedTextMesh* entry = Get(font, sized);
    // The size is replaced by 0 before the lookup, so asking for 20 again finds the entry.
    EXPECT_EQ(Get(font, sized), entry);
    EXPECT_EQ(entry->fontSize, 0);
    Request styled;
    styled.fontStyle = 1;
    EXPECT_EQ(Get(font, styled), entry); // the same key: native size and style
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
    EXPECT_FLOAT_EQ(entry->rect.width, 20);
}

TEST_F(TextMeshCacheTest, OffsetsAndCursors)
{
    Font& font = MakeStaticFont();
    Request r;
    r.text = u"AA\nAA";
    CachedTextMesh* entry = Get(font, r);
    const Rectf rect{0, 0, 100, 50};
    struct OffsetCase
    {
        int32_t anchor;
        bool pixelCorrect;
        float x, y;
    };
    // The text is 24 high.
    for (const OffsetCase c : {OffsetCase{0, false, 0, 0}, OffsetCase{4, false, 50, 13}, OffsetCase{8, false, 100, 26},
                               OffsetCase{7, false, 50, 26}, OffsetCase{12, false, 0, 0}})
    {
        // The anchor's share of the rect, less the text height in y only: anchor 4 gives 100 / 2 =
        // 50 and (50 - 24) / 2 = 13. Anchor 12 is off the grid and gives no offset.
        CachedTextMesh copy = *entry;
        copy.mesh = nullptr;
        copy.anchor = c.anchor;
        const Vector2f offset = copy.GetTextOffset(rect);
        EXPECT_FLOAT_EQ(offset.x, c.x) << c.anchor;
        EXPECT_FLOAT_EQ(offset.y, c.y) << c.anchor;
    }
    CachedTextMesh rounded = *entry;
    rounded.anchor = 4;
    rounded.pixelCorrect = true;
    EXPECT_FLOAT_EQ(rounded.GetTextOffset(Rectf{0, 0, 101, 51}).x, 51);

    struct CursorCase
    {
        int32_t index;
        float x, y;
    };
    // Indices are clamped to 0 and 5. Index 3 is the first character after the line break, so it
    // starts the second line.
    for (const CursorCase c : {CursorCase{-5, 0, 0}, CursorCase{1, 10, 0}, CursorCase{3, 0, 12}, CursorCase{5, 20, 12},
                               CursorCase{99, 20, 12}})
    {
        const Vector2f p = entry->GetCursorPosition(Rectf{5, 7, 100, 50}, c.index);
        EXPECT_FLOAT_EQ(p.x, c.x + 5) << c.index;
        EXPECT_FLOAT_EQ(p.y, c.y + 7) << c.index;
    }

    struct IndexCase
    {
        float x, y;
        int32_t index;
    };
    // The nearer side of a glyph wins: x = 12 is left of the middle, 15, and gives 1, while 16
    // gives 2. Past the first line's end the index stays before the break. A point below the text
    // gives the end, 5, even at x = 5.
    const IndexCase points[] = {{-5, 5, 0},   {100, 5, 2}, {12, 5, 1},  {16, 5, 2}, {-5, 17, 3},
                                {100, 17, 5}, {14, 17, 4}, {5, -30, 0}, {5, 300, 5}};
    for (const IndexCase& c : points)
        EXPECT_EQ(entry->GetCursorIndexAtPosition(Rectf{0, 0, 100, 50}, Vector2f(c.x, c.y)), c.index)
            << c.x << ", " << c.y;
}
