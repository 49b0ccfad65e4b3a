// Dynamic fonts beside plain references in one run:
// - caching a text of 500 distinct glyphs of DejaVu Sans at size 32 into an
//   atlas made 2048 x 2048 (so no rebuild happens), on the Metal device over
//   the stand-in (uploads are CPU copies), beside a loop that makes the same
//   FreeType calls per glyph on the same face with the same load flags and
//   copies each bitmap into one CPU buffer: packing, lookup insertion and
//   uploads may cost at most as much as the rasterization (goal: at most 2x);
// - 10,000 render-info lookups in a 2,000-glyph table beside a std::map of
//   the same entries under the same keys (index, size capped at 500, style,
//   scale), copying out the same rectangles and flag (goal: at most 1x).
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/MetalBenchFixture.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace
{
using TextRenderingPrivate::Font;

constexpr int kGlyphs = 500;
constexpr int32_t kGlyphSize = 32;
constexpr uint32_t kAtlasSide = 2048;
constexpr int kTableCodes = 500; // x 2 sizes x 2 styles = 2,000 entries
constexpr int kLookups = 10000;
constexpr const char* kFacePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One lookup of the table rows. They are generated ahead by MakeTable, so the timed loops spend
// nothing on choosing keys and both rows ask the same questions in the same order.
struct Query
{
    uint16_t code;
    int32_t size;
    int32_t style;
};

// The state shared by all rows: the face's bytes, a font with its atlas for the caching rows, and
// a filled table with its queries for the lookup rows. Member order matters: members are built
// from the top and destroyed from the bottom.
struct FontBenchWorld
{
    // As the first member, this starts the object model before anything else in the world exists
    // and stops it after everything else is gone. The world's destructor body, which destroys the
    // objects, therefore still runs with the model up.
    struct ObjectModel
    {
        ObjectModel()
        {
            StartObjectModel(
                {{Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                 {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr},
                 {Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, &Font::CleanupClass}});
        }
        ~ObjectModel() { StopObjectModel(); }
    };
    ObjectModel objectModel;
    MetalBench metal;
    std::vector<char> face;
    // Codes below 0x2000 that the face has glyphs for, from '!' on.
    std::vector<uint16_t> codes;
    Font* font = nullptr;
    Texture2D* atlas = nullptr;
    Font* table = nullptr;
    std::vector<Query> queries;

    FontBenchWorld()
    {
        GetGraphicsCaps().maxTextureSize = 4096;
        // A face file that cannot be opened leaves the vector empty, and FindCodes then finds no
        // codes. The glyph rows notice the wrong code count and report an error; the table rows do
        // not use these bytes.
        std::ifstream in(kFacePath, std::ios::binary);
        face.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FindCodes();

        atlas = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
        font = static_cast<Font*>(Object::Produce(Font::kClassID));
        font->m_ConvertCase = Font::kDynamicConvertCase;
        font->m_FontData = face;
        font->m_FontNames = {"DejaVu Sans"};
        font->m_FontSize = kGlyphSize;
        font->m_Texture = PPtr<Texture>(atlas);
        // The atlas size and the other fields are filled in before AwakeAfterLoad, which stands in
        // for loading a serialized font. BM_CacheFontForText later checks that these sides have
        // not changed.
        font->atlasWidth = font->atlasHeight = kAtlasSide;
        font->AwakeAfterLoad(Font::kAwakeLoadedFromDisk);

        MakeTable();
    }
    ~FontBenchWorld()
    {
        // These are raw pointers, so nothing else in the world frees them. The font goes before
        // the atlas it refers to.
        DestroySingleObject(table);
        DestroySingleObject(font);
        DestroySingleObject(atlas);
    }

    // Uses a FreeType library and face of its own, closed again before returning. Any failure
    // leaves fewer than kGlyphs codes, which the rows test instead of an error result.
    void FindCodes()
    {
        FT_Library library = nullptr;
        FT_Face f = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return;
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(face.data()),
                               static_cast<FT_Long>(face.size()), 0, &f) == 0)
        {
            // Starting at '!' leaves out the space, and 0x7f to 0xa0 are skipped as control codes
            // and the no-break space. An index of 0 means that the face has no glyph for the code.
            // The codes are distinct, so the caching row can expect exactly one entry per code.
            for (uint32_t c = '!'; c < 0x2000 && codes.size() < static_cast<size_t>(kGlyphs); ++c)
                if (!(c >= 0x7f && c <= 0xa0) && FT_Get_Char_Index(f, c) != 0)
                    codes.push_back(static_cast<uint16_t>(c));
            FT_Done_Face(f);
        }
        FT_Done_FreeType(library);
    }

    // The table entries and the lookups, all of them hits.
    void MakeTable()
    {
        table = static_cast<Font*>(Object::Produce(Font::kClassID));
        table->m_ConvertCase = Font::kDynamicConvertCase;
        table->m_FontSize = 16;
        int i = 0;
        for (int c = 0; c < kTableCodes; ++c)
            for (int32_t size : {16, 24})
                for (int32_t style : {0, 1})
                {
                    // Spreads the entries over a grid of 64 columns: entry 130 has column 2 and
                    // row 2, so uv starts at (0.03125, 0.03125). The last entry, 1999, is in row
                    // 31, so all cells stay inside the unit square.
                    const Rectf uv{static_cast<float>(i % 64) / 64.0f, static_cast<float>(i / 64) / 64.0f,
                                   1.0f / 64.0f, -1.0f / 64.0f};
                    const Rectf vert{static_cast<float>(i % 3), static_cast<float>(size - i % 5),
                                     static_cast<float>(size / 2 + i % 7), -static_cast<float>(size)};
                    table->AddCharacterInfo(uv, vert, static_cast<uint32_t>(33 + c), (i % 3) == 0, size, style,
                                            static_cast<float>(size / 2), 1.0f);
                    ++i;
                }
        uint32_t seed = 97;
        for (int q = 0; q < kLookups; ++q)
        {
            // The fixed seed gives every run the same queries. The multiplication wraps modulo
            // 2^32, which is well defined for unsigned values, and the low bits, which repeat
            // soonest in such a generator, are shifted out below.
            seed = seed * 1664525u + 1013904223u;
            const uint32_t pick = seed >> 8;
            // Splits one number into code, size and style. A pick of 1750 gives code 33 + 250 =
            // 283, then 1750 / 500 = 3, odd, so size 24, and 1750 / 1000 = 1, so style 1. The
            // ranges must match the loops above, or lookups would miss.
            queries.push_back({static_cast<uint16_t>(33 + pick % kTableCodes), (pick / kTableCodes) % 2 ? 24 : 16,
                               static_cast<int32_t>((pick / (2 * kTableCodes)) % 2)});
        }
    }
};
LazyFixture<FontBenchWorld> g_World;

// Times CacheFontForText alone. Each pass starts from a reset atlas, since otherwise a second pass
// would find the glyphs of the first already cached.
void BM_CacheFontForText(benchmark::State& state)
{
    FontBenchWorld& world = g_World.Get();
    Font& font = *world.font;
    if (world.codes.size() != static_cast<size_t>(kGlyphs) || world.atlas->GetDataWidth() != kAtlasSide)
    {
        state.SkipWithError("the face or the atlas is missing");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        world.metal.NextFrame();
        // The result is kept and tested after timing resumes, so a failed reset skips the caching
        // and ends the row with an error.
        const bool reset = font.ResetGlyphAtlas();
        state.ResumeTiming();
        const bool cached = reset && font.CacheFontForText(world.codes.data(), kGlyphs, kGlyphSize, 0, nullptr, 1.0f);
        // 500 rectangles show that every distinct code got its entry, and unchanged sides show
        // that the atlas was not resized on the way.
        if (!cached || font.m_CharacterRects.size() != static_cast<size_t>(kGlyphs) || font.atlasWidth != kAtlasSide ||
            font.atlasHeight != kAtlasSide)
        {
            state.SkipWithError("the glyphs were not cached into the atlas as made");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGlyphs);
}

// The rasterization alone of the engine's caching: its share of the row above.
void BM_FontRenderGlyphs(benchmark::State& state)
{
    FontBenchWorld& world = g_World.Get();
    Font& font = *world.font;
    for (auto _ : state)
    {
        int rendered = 0;
        for (uint16_t code : world.codes)
        {
            TextRenderingPrivate::RenderedGlyph glyph;
            const uint8_t* rows = font.RenderGlyph(code, kGlyphSize, 1.0f, 0, glyph);
            benchmark::DoNotOptimize(rows);
            // The condition groups as (rows or advance) ? 1 : 0. A glyph without pixels still
            // counts as rendered if it moves the pen.
            rendered += rows != nullptr || glyph.advance > 0 ? 1 : 0;
        }
        if (rendered != kGlyphs)
        {
            state.SkipWithError("a glyph was not rendered");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGlyphs);
}

// The reference opens its own library and face over the world's bytes before timing, so the loop
// holds only the per-glyph calls and the copies. The bytes must stay in place while the face is
// open, because FreeType does not copy them.
void BM_FreeTypeRenderGlyphsCopy(benchmark::State& state)
{
    FontBenchWorld& world = g_World.Get();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(world.face.data()),
                           static_cast<FT_Long>(world.face.size()), 0, &face) != 0 ||
        world.codes.size() != static_cast<size_t>(kGlyphs))
    {
        state.SkipWithError("the face is missing");
        // Closing the library also closes any face opened from it, so this covers the case where
        // the face opened but the code count was wrong.
        if (library != nullptr)
            FT_Done_FreeType(library);
        return;
    }
    const int32_t flags = TextRenderingPrivate::GetFreeTypeLoadFlags(0);
    // FreeType keeps the render mode in bits 16 to 19 of the load flags: FT_LOAD_TARGET_MONO is
    // 0x20000, which gives 2, FT_RENDER_MODE_MONO.
    const FT_Render_Mode mode = static_cast<FT_Render_Mode>((flags >> 16) & 15);
    sys::Bytes buffer(static_cast<size_t>(kAtlasSide) * kAtlasSide);
    for (auto _ : state)
    {
        size_t at = 0;
        int rendered = 0;
        for (uint16_t code : world.codes)
        {
            // 0x10000 is 1.0 in 16.16 fixed point, so this is the identity matrix.
            FT_Matrix matrix{0x10000, 0, 0, 0x10000};
            FT_Set_Transform(face, &matrix, nullptr);
            // Sizes are in 1/64 point: 32 * 64 = 2048 is 32 points, and at 72 dpi a point is one
            // pixel. The width of 0 means the same as the height.
            FT_Set_Char_Size(face, 0, kGlyphSize * 64, 72, 72);
            const FT_UInt index = FT_Get_Char_Index(face, code);
            // A glyph skipped here or below is not counted, so the total falls short of kGlyphs
            // and the row fails.
            if (index == 0 || FT_Load_Glyph(face, index, flags) != 0)
                continue;
            FT_GlyphSlot slot = face->glyph;
            if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, mode) != 0)
                continue;
            const FT_Bitmap& bitmap = slot->bitmap;
            // Rows are packed end to end, while the source advances by pitch, which can be larger
            // than the width. Copying stops before a row that would run past the buffer.
            for (unsigned y = 0; y < bitmap.rows && at + bitmap.width <= buffer.size(); ++y, at += bitmap.width)
                std::memcpy(buffer.data() + at, bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch,
                            bitmap.width);
            ++rendered;
        }
        benchmark::DoNotOptimize(buffer.data());
        if (rendered != kGlyphs)
        {
            state.SkipWithError("a glyph was not rendered");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGlyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Uses every copied value, so none of the copies can be left out. Entry 0 as MakeTable builds it
// has vert (0, 16, 8, -16), a uv whose width and height cancel, and the flag set: 8 + 1 = 9.
double SumOf(const Rectf& vert, const Rectf& uv, bool flipped)
{
    return static_cast<double>(vert.x) + vert.y + vert.width + vert.height + uv.x + uv.y + uv.width + uv.height +
           (flipped ? 1.0 : 0.0);
}

// The sum every lookup row must reach: the table's own entries in query order.
double ExpectedLookupSum(const FontBenchWorld& world)
{
    double sum = 0;
    for (const Query& q : world.queries)
    {
        const TextRenderingPrivate::CharacterInfo* info = world.table->FindCharacter(q.code, q.size, q.style, 1.0f);
        // Cannot be mistaken for a real sum: each entry MakeTable builds adds up to a positive
        // value.
        if (info == nullptr)
            return -1;
        sum += SumOf(info->vert, info->uv, info->flipped);
    }
    return sum;
}

// Every lookup row's check of its work: the sum of what it copied out.
bool LookupSumMatches(benchmark::State& state, double sum, double expected)
{
    benchmark::DoNotOptimize(sum);
    // Exact comparison of doubles works because every row adds the same values in the same order
    // as ExpectedLookupSum.
    if (sum == expected)
        return true;
    state.SkipWithError("a lookup missed");
    return false;
}

void BM_GetCharacterRenderInfo(benchmark::State& state)
{
    FontBenchWorld& world = g_World.Get();
    Font& font = *world.table;
    const double expected = ExpectedLookupSum(world);
    // Two sizes and two styles per code make 4 * 500 = 2000 entries.
    if (font.GetCharacterLookup().size() != static_cast<size_t>(4 * kTableCodes) || expected < 0)
    {
        state.SkipWithError("the table is not as made");
        return;
    }
    for (auto _ : state)
    {
        double sum = 0;
        for (const Query& q : world.queries)
        {
            Rectf vert, uv;
            bool flipped;
            font.GetCharacterRenderInfo(q.code, q.size, q.style, vert, uv, flipped, 1.0f);
            sum += SumOf(vert, uv, flipped);
        }
        if (!LookupSumMatches(state, sum, expected))
            break;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}

// Orders by index, size, style and scale in turn, so two keys are equal only if all four agree.
struct MapKey
{
    uint32_t index;
    int32_t size;
    int32_t style;
    float scale;
    bool operator<(const MapKey& o) const
    {
        if (index != o.index)
            return index < o.index;
        if (size != o.size)
            return size < o.size;
        if (style != o.style)
            return style < o.style;
        return scale < o.scale;
    }
};
struct MapValue
{
    Rectf vert, uv;
    bool flipped;
};

void BM_StdMapRenderInfo(benchmark::State& state)
{
    FontBenchWorld& world = g_World.Get();
    const Font& font = *world.table;
    const double expected = ExpectedLookupSum(world);
    std::map<MapKey, MapValue, std::less<MapKey>, sys::Allocator<std::pair<const MapKey, MapValue>>> map;
    for (const TextRenderingPrivate::CharacterInfo& info : font.GetCharacterLookup())
        map.emplace(MapKey{info.index, info.size, info.style, info.scale}, MapValue{info.vert, info.uv, info.flipped});
    // emplace ignores a key that is already there, so a full count also shows that the table's
    // keys are distinct.
    if (map.size() != static_cast<size_t>(4 * kTableCodes) || expected < 0)
    {
        state.SkipWithError("the table is not as made");
        return;
    }
    const int32_t fontSize = font.m_FontSize;
    const int32_t asciiStart = font.m_AsciiStartOffset;
    for (auto _ : state)
    {
        double sum = 0;
        for (const Query& q : world.queries)
        {
            // Derives the key from the query on every lookup, as part of the timed work. Size 0
            // would mean the font's own size, here 16, and larger sizes are capped; the queries'
            // 16 and 24 pass through unchanged.
            const MapKey key{static_cast<uint32_t>(static_cast<int32_t>(q.code) - asciiStart),
                             std::min(q.size == 0 ? fontSize : q.size, Font::kMaxFontSize), q.style, 1.0f};
            const auto found = map.find(key);
            // A miss leaves zeros, which add nothing, so the sum falls short and LookupSumMatches
            // ends the row.
            Rectf vert{0, 0, 0, 0}, uv{0, 0, 0, 0};
            bool flipped = false;
            if (found != map.end())
            {
                vert = found->second.vert;
                uv = found->second.uv;
                flipped = found->second.flipped;
            }
            sum += SumOf(vert, uv, flipped);
        }
        if (!LookupSumMatches(state, sum, expected))
            break;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}
} // namespace

BENCHMARK(BM_CacheFontForText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontRenderGlyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeRenderGlyphsCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetCharacterRenderInfo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapRenderInfo)->Unit(benchmark::kMicrosecond);
// bench-target: BM_CacheFontForText <= 2x BM_FreeTypeRenderGlyphsCopy
// bench-target: BM_GetCharacterRenderInfo <= 1x BM_StdMapRenderInfo

int main(int argc, char** argv)
{
    const bool ran = RunBenchmarks(argc, argv);
    // Tears the world down inside main, after the last row has used it, rather than leaving it to
    // static destruction.
    g_World.Reset();
    return ran ? 0 : 1;
}
