// Text layout beside plain references in one run, on a warm dynamic DejaVu
// Sans at size 16:
// - Prepare and Layout of a 2,000-character paragraph wrapped at 400 pixels,
//   beside a loop that asks the font the same render info and advance per
//   character and writes four placed vertices and six indices into the same
//   output, without wrapping or alignment (goal: at most 2.5x);
// - a cache hit of that paragraph beside the miss that lays it out and builds
//   its mesh (goal: the hit at least 50x faster).
#include "Benchmarks/DejaVuFontSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/MetalBenchFixture.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using TextRenderingPrivate::Font;

// The reference loop numbers four vertices per character with 16-bit indices. 2,000 characters
// reach index 7,999; beyond 16,384 characters the indices would wrap.
constexpr int32_t kLength = 2000;
constexpr int32_t kSize = 16;
constexpr float kWrapWidth = 400;

// State shared by the four rows: one font with its atlas, one paragraph and one vertex buffer. The
// object model is declared first, so it is constructed before the font is made and destroyed after
// the destructor body has released the font and atlas.
struct TextBenchWorld
{
    TextObjectModel objectModel;
    MetalBench metal;
    Font* font = nullptr;
    Texture2D* atlas = nullptr;
    std::vector<uint16_t> text;
    std::vector<UIVertex> output;

    TextBenchWorld()
    {
        // Set before the font is made, so that the font and its atlas are created under this
        // texture size limit.
        GetGraphicsCaps().maxTextureSize = 4096;
        font = MakeBenchDejaVuFont(kSize, atlas);

        // Words of 2 to 9 letters between blanks.
        uint32_t seed = 11;
        // The seed is fixed, so every run lays out the same paragraph. Both the inner loop and the
        // blank test the length again, which makes the text stop at exactly 2,000 characters even
        // in the middle of a word.
        while (static_cast<int32_t>(text.size()) < kLength)
        {
            seed = seed * 1664525u + 1013904223u;
            // The remainder is 0 to 7, so a word has 2 to 9 letters. A remainder of 5, for
            // example, gives 7 letters.
            const int letters = 2 + static_cast<int>((seed >> 10) % 8);
            for (int i = 0; i < letters && static_cast<int32_t>(text.size()) < kLength; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                text.push_back(static_cast<uint16_t>('a' + (seed >> 12) % 26));
            }
            if (static_cast<int32_t>(text.size()) < kLength)
                text.push_back(' ');
        }
        // Allocated once at the capacity the generator asks for. The reference loop writes into
        // the same buffer, so neither row pays for growing it.
        output.assign(static_cast<size_t>(TextRenderingPrivate::TextVertexCapacity(kLength)), UIVertex{});
        // Brings the paragraph's characters into the font before any row is timed, with the size,
        // style and scale that the reference loop uses later. Otherwise the first row to run would
        // also pay for rasterizing glyphs.
        font->CacheFontForText(text.data(), kLength, kSize, 0, nullptr, 1.0f);
    }
    ~TextBenchWorld()
    {
        // The cache is emptied while the font its entries were requested with still exists; the
        // font and the atlas go afterwards.
        TextRenderingPrivate::ClearTextMeshCache();
        DestroySingleObject(font);
        DestroySingleObject(atlas);
    }
};
LazyFixture<TextBenchWorld> g_World;

// The rest of the settings keep their defaults. Size and wrap width are the constants that Request
// also passes, so the layout and cache rows work on the same paragraph shape.
TextRenderingPrivate::TextLayoutSettings Settings()
{
    TextRenderingPrivate::TextLayoutSettings s;
    s.fontSize = kSize;
    s.maxWidth = kWrapWidth;
    s.pixelSnap = true;
    return s;
}

void BM_TextPrepareLayout(benchmark::State& state)
{
    TextBenchWorld& world = g_World.Get();
    for (auto _ : state)
    {
        // A new generator is built in each iteration, so its construction and destruction are part
        // of the measured time.
        TextRenderingPrivate::TextMeshGenerator generator(world.text.data(), kLength, *world.font, Settings(),
                                                          world.output.data(),
                                                          static_cast<int32_t>(world.output.size()));
        generator.Prepare();
        const bool fits = generator.Layout();
        // A full layout has one quad more than the text has characters: 2,001 times 4 is 8,004
        // vertices. Asking for at least ten lines proves that wrapping took place, since an
        // unwrapped paragraph would be far cheaper.
        if (!fits || generator.GetVertexCount() != (kLength + 1) * 4 || generator.GetLines().size() < 10)
        {
            state.SkipWithError("the paragraph was not laid out into wrapped lines");
            break;
        }
        benchmark::DoNotOptimize(world.output.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLength);
}

void BM_TextReferenceLoop(benchmark::State& state)
{
    TextBenchWorld& world = g_World.Get();
    Font& font = *world.font;
    // The reserve covers all 12,000 indices and clear keeps the capacity, so the timed loop does
    // not allocate for them.
    std::vector<uint16_t, sys::Allocator<uint16_t>> indices;
    indices.reserve(static_cast<size_t>(kLength) * 6);
    for (auto _ : state)
    {
        indices.clear();
        float x = 0;
        int drawn = 0;
        for (int32_t i = 0; i < kLength; ++i)
        {
            Rectf vert, uv;
            bool flipped = false;
            const uint16_t c = world.text[i];
            font.GetCharacterRenderInfo(c, kSize, 0, vert, uv, flipped, 1.0f);
            const float advance = font.GetCharacterAdvance(c, kSize, 0, 1.0f);
            UIVertex* v = world.output.data() + static_cast<size_t>(i) * 4;
            // The pen position is added to the glyph's rectangle and y is negated. With x at 20
            // and a rectangle of x 1, y -10, width 8 and height 12, left is 21, right 29, top 10
            // and bottom -2.
            const float left = x + vert.x, right = left + vert.width, top = -vert.y, bottom = -(vert.y + vert.height);
            v[0].position = Vector3f(left, top, 0);
            v[1].position = Vector3f(right, top, 0);
            v[2].position = Vector3f(right, bottom, 0);
            v[3].position = Vector3f(left, bottom, 0);
            // Corners run top left, top right, bottom right, bottom left. The top corners take the
            // larger v coordinate, to match the negated y above.
            v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
            v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
            v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
            v[3].uv0 = Vector2f(uv.x, uv.y);
            const uint16_t b = static_cast<uint16_t>(i * 4);
            // Two triangles that share the diagonal from corner 0 to corner 2. For the second
            // character b is 4, which gives 5, 6, 4 and 6, 7, 4.
            indices.insert(indices.end(), {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                           static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b});
            x += advance;
            // Counts characters that move the pen. Blanks must count too, so a character without
            // font data shows up as a total below 2,000.
            drawn += advance > 0 ? 1 : 0;
        }
        if (drawn != kLength || indices.size() != static_cast<size_t>(kLength) * 6)
        {
            state.SkipWithError("a character had no advance");
            break;
        }
        benchmark::DoNotOptimize(world.output.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLength);
}

// Both cache rows go through this one call, so their arguments are identical. A difference in any
// of them could turn the expected hit into a miss.
TextRenderingPrivate::CachedTextMesh* Request(TextBenchWorld& world)
{
    return TextRenderingPrivate::GetCachedTextMesh(world.text.data(), kLength, world.font, 0, 0, false, true,
                                                   ColorRGBA32(255, 255, 255, 255), kSize, kWrapWidth, 4, 1, 1, 0);
}

void BM_TextCacheHit(benchmark::State& state)
{
    TextBenchWorld& world = g_World.Get();
    TextRenderingPrivate::ClearTextMeshCache();
    // This first request fills the emptied cache outside the timed loop, so the loop measures
    // lookups only.
    TextRenderingPrivate::CachedTextMesh* first = Request(world);
    for (auto _ : state)
    {
        TextRenderingPrivate::CachedTextMesh* entry = Request(world);
        // A hit must return the very same entry. The null test matters because two failed requests
        // would also compare equal.
        if (entry != first || first == nullptr)
        {
            state.SkipWithError("the request did not find its entry");
            break;
        }
    }
}

void BM_TextCacheMiss(benchmark::State& state)
{
    TextBenchWorld& world = g_World.Get();
    for (auto _ : state)
    {
        // Emptying the cache is left out of the time, so the row counts the lookup, the layout and
        // the mesh, but not the release of the previous entry.
        state.PauseTiming();
        TextRenderingPrivate::ClearTextMeshCache();
        state.ResumeTiming();
        TextRenderingPrivate::CachedTextMesh* entry = Request(world);
        if (entry == nullptr || entry->mesh->GetVertexCount() != static_cast<uint32_t>(kLength + 1) * 4)
        {
            state.SkipWithError("the paragraph's mesh was not built");
            break;
        }
    }
}
} // namespace

BENCHMARK(BM_TextPrepareLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextReferenceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextCacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextCacheMiss)->Unit(benchmark::kMicrosecond);
// bench-target: BM_TextPrepareLayout <= 2.5x BM_TextReferenceLoop
// bench-target: BM_TextCacheHit >= 50x BM_TextCacheMiss

int main(int argc, char** argv)
{
    const bool ran = RunBenchmarks(argc, argv);
    // The world is released before main returns and not during the destruction of globals. The
    // result is stored first because it decides the exit code.
    g_World.Reset();
    return ran ? 0 : 1;
}
