// Sprite outlines: tracing and triangulating a 256 x 256 disc with a hole,
// and the tessellator wrapper beside the same contours through raw GLU calls.

#include "Benchmarks/SystemAllocator.h"
#include "Platform/Tessellator/Tessellator.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/SpriteOutlineGenerator.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Width and height of the test image, and through kSide / 2 also the ring's centre, so changing it
// moves the ring but leaves its radii of 70 and 120 as they are.
constexpr int kSide = 256;

// The image is built on the first call and kept in a function-local static, so later calls cost a
// lookup and the data pointer handed to the generator stays valid.
const std::vector<ColorRGBA32>& DiscWithHole()
{
    static const std::vector<ColorRGBA32> pixels = []
    {
        std::vector<ColorRGBA32> p;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                // The half added to x and y measures from the pixel's centre. In row 128, column 8
                // lies about 119.5 from the middle and is opaque, while column 7 lies about 120.5
                // away and is clear, which leaves a transparent margin on every side.
                const float d = std::hypot(x + 0.5f - kSide / 2, y + 0.5f - kSide / 2);
                p.push_back(ColorRGBA32(255, 255, 255, d <= 120 && d >= 70 ? 255 : 0));
            }
        return p;
    }();
    return pixels;
}

void Generate(SpriteOutlineGenerator& g)
{
    // The options sprites use for tight meshes.
    g.GenerateFromPixels(DiscWithHole().data(), kSide, kSide, 0, true, 1, kOutlineSimplifyByArea, -1, 1);
}

// The outlines the wrapper and GLU both triangulate, as x, y pairs.
const std::vector<std::vector<float>>& Contours()
{
    // Traced once and then shared, so both tessellation rows get identical input and neither
    // repeats the tracing in later iterations.
    static const std::vector<std::vector<float>> contours = []
    {
        SpriteOutlineGenerator g;
        g.GenerateFromPixels(DiscWithHole().data(), kSide, kSide, 0, true, 1, kOutlineSimplifyByArea, 0, 1);
        std::vector<std::vector<float>> result;
        for (const OutlineShape& s : g.GetShapes())
        {
            // The reference stays good because nothing else is added to result while this contour
            // is being filled.
            std::vector<float>& c = result.emplace_back();
            for (const OutlineVertex& v : s.vertices)
                c.insert(c.end(), {v.x, v.y});
        }
        return result;
    }();
    return contours;
}

// The generator and both arrays are made afresh in each iteration, so their construction and
// release are part of the measured time.
void BM_GenerateAndTriangulate(benchmark::State& state)
{
    for (auto _ : state)
    {
        SpriteOutlineGenerator g;
        Generate(g);
        dynamic_array<Vector2f> positions(kMemGeometry);
        dynamic_array<uint16_t> indices(kMemGeometry);
        g.Triangulate(positions, indices, true);
        benchmark::DoNotOptimize(indices.data());
        // An empty result would otherwise show up as a very fast run.
        if (indices.empty())
        {
            state.SkipWithError("the outline gave no triangles");
            break;
        }
    }
}
BENCHMARK(BM_GenerateAndTriangulate)->Unit(benchmark::kMillisecond);

void BM_TessellatorWrapper(benchmark::State& state)
{
    for (auto _ : state)
    {
        Tessellator t;
        // The stride is in bytes and the count in points: ten floats are five points, eight bytes
        // apart.
        for (const std::vector<float>& c : Contours())
            t.AddContour(2, c.data(), sizeof(float) * 2, static_cast<int>(c.size() / 2));
        t.Tessellate(kTessWindingNonZero);
        benchmark::DoNotOptimize(t.GetElements());
        if (t.GetElementCount() == 0)
        {
            state.SkipWithError("the tessellation gave no triangles");
            break;
        }
    }
}
BENCHMARK(BM_TessellatorWrapper)->Unit(benchmark::kMicrosecond);

// The reference's memory from the C heap, as the library's own is.
struct RawOutput
{
    // Holds the coordinates of vertices GLU creates while tessellating; corners may point into it,
    // so it must not reallocate during a run.
    sys::vector<double> combined;
    sys::vector<void*> corners;
};
void APIENTRY RawBegin(GLenum, void*) {}
// Does nothing, but having an edge flag callback registered makes GLU emit separate triangles
// instead of fans and strips, so corners fills in threes.
void APIENTRY RawEdgeFlag(GLboolean, void*) {}
// v is the data pointer given to gluTessVertex or produced by RawCombine, and user is the
// RawOutput given to gluTessBeginPolygon.
void APIENTRY RawVertex(void* v, void* user)
{
    static_cast<RawOutput*>(user)->corners.push_back(v);
}
void APIENTRY RawCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user)
{
    RawOutput* o = static_cast<RawOutput*>(user);
    o->combined.insert(o->combined.end(), coords, coords + 3);
    *out = &o->combined.back();
}

void BM_RawGluTessReference(benchmark::State& state)
{
    using Callback = void(APIENTRY*)();
    for (auto _ : state)
    {
        RawOutput out;
        // Room for 1365 combined vertices of three doubles each; growing past it would move the
        // storage that pointers already handed to GLU refer to.
        out.combined.reserve(4096);
        // GLU reads three doubles per vertex. All points are added before the first address is
        // taken, since a later insertion could move them.
        sys::vector<double> points;
        for (const std::vector<float>& c : Contours())
            for (size_t i = 0; i < c.size(); i += 2)
                points.insert(points.end(), {c[i], c[i + 1], 0.0});
        GLUtesselator* tess = gluNewTess();
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        // With the normal given, GLU need not work out the plane from the points.
        gluTessNormal(tess, 0, 0, 1);
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&RawBegin));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&RawEdgeFlag));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&RawVertex));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&RawCombine));
        gluTessBeginPolygon(tess, &out);
        // Runs on across contours without a reset, because points holds them back to back: it
        // advances by three doubles while i advances by two floats.
        size_t at = 0;
        for (const std::vector<float>& c : Contours())
        {
            gluTessBeginContour(tess);
            // The address is passed twice, once as the coordinates and once as the data that comes
            // back in RawVertex.
            for (size_t i = 0; i < c.size(); i += 2, at += 3)
                gluTessVertex(tess, &points[at], &points[at]);
            gluTessEndContour(tess);
        }
        // GLU may hold the contours until this call before it tessellates, so points and out have
        // to live at least this long.
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
        benchmark::DoNotOptimize(out.corners.data());
    }
}
BENCHMARK(BM_RawGluTessReference)->Unit(benchmark::kMicrosecond);
// bench-target: BM_TessellatorWrapper <= 1.2x BM_RawGluTessReference
} // namespace

BENCHMARK_MAIN();
