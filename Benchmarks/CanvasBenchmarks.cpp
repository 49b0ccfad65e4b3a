// Canvas batching and geometry beside plain single-threaded references in
// the same run, on the Metal stand-in device (its buffers are CPU memory).
//
// - The batch update of one canvas of 10,000 non-overlapping quads in 4
//   materials x 4 textures on 4 workers, with its geometry job waited for
//   (the order built once, the batch flag set before each pass, no renderer
//   dirty), against one thread over plain arrays doing the same steps: the
//   canvas bounds of every quad from its four vertices under its matrix,
//   the same uniform-grid overlap depth with the same bucket size, a
//   std::sort of the same (depth, material, texture, index) keys, then every
//   vertex written transformed into one 60-byte-per-vertex buffer and every
//   index rebased into one 16-bit buffer.
// - The geometry job alone over 40,000 vertices (draw records over the same
//   meshes into a CPU buffer) against a plain loop reading the same mesh
//   channels with the same per-vertex work.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/MetalBenchFixture.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasUpdate.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIInstall.h"
#include "Runtime/UI/UIVertex.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace
{
// Times canvas batching and geometry writing, each beside a single-threaded reference over the
// same quads. The canvas world owns the object model, the job system and the device, and is built
// when a benchmark first asks for it; the batching reference has a world of plain arrays that
// needs none of these. The two geometry rows share draw records that hold references to the canvas
// world's mesh data, so those records must go before that world does. Quad layout, colours and the
// material and texture pattern are repeated in each data set and must be changed together.
constexpr int kBenchQuadsPerRow = 100;
constexpr int kBenchQuads = kBenchQuadsPerRow * kBenchQuadsPerRow;
constexpr float kBenchQuadSize = 8;
// A pitch of 10 with a size of 8 leaves a gap of 2 between neighbours, so no two quads overlap and
// all of them can share depth 0.
constexpr float kBenchQuadPitch = 10;
constexpr int kBenchMaterials = 4;
constexpr int kBenchTextures = 4;
// The canvas's own bucket size: its 100-unit rect times the default 0.1.
constexpr float kBenchCanvasBucket = 10;

// The job system with four workers: it is made while the process may run
// on five processors only.
struct FourWorkers
{
    // The first five processors in the allowed set are picked: from {0, 2, 3, 5, 7, 8} they are 0,
    // 2, 3, 5 and 7. With fewer than five allowed, all of them are taken and the limit has no
    // effect.
    FourWorkers()
    {
        cpu_set_t all;
        sched_getaffinity(0, sizeof(all), &all);
        cpu_set_t five;
        CPU_ZERO(&five);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 5; ++cpu)
            if (CPU_ISSET(cpu, &all))
            {
                CPU_SET(cpu, &five);
                ++taken;
            }
        sched_setaffinity(0, sizeof(five), &five);
        CreateJobSystem();
        // Gives the calling thread its full processor set back, so that the narrowing covers only
        // the creation of the job system.
        sched_setaffinity(0, sizeof(all), &all);
    }
    ~FourWorkers() { DestroyJobSystem(); }
};

// Builds a quad with its origin at one corner and every channel the geometry references read:
// position, normal, tangent, colour and two UV sets. RefWorld repeats these values, so a change
// here must be made there too. The caller owns the mesh.
Mesh* MakeBenchQuad(float size)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
    mesh->ResetToDefaults();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(0, size, 0), Vector3f(size, size, 0),
                                   Vector3f(size, 0, 0)};
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    const Vector4f tangents[4] = {Vector4f(1, 0, 0, -1), Vector4f(1, 0, 0, -1), Vector4f(1, 0, 0, -1),
                                  Vector4f(1, 0, 0, -1)};
    // The corners differ in colour so the tint has real work to do. Corner 3 has red 255, which
    // the geometry rows later look for in the last vertex written.
    const ColorRGBA32 colors[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(200, 100, 50, 255),
                                   ColorRGBA32(10, 20, 30, 128), ColorRGBA32(255, 0, 255, 255)};
    const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetTangents(tangents, 4);
    mesh->SetColors32(colors, 4);
    mesh->SetUv(0, uvs, 2, 4);
    mesh->SetUv(1, uvs, 2, 4);
    mesh->SetIndices(indices, 6, 0, 0, Mesh::kIndices16Bit);
    return mesh;
}

// Everything the canvas rows need, set up once and reused by every pass.
struct CanvasBenchWorld
{
    // Wrapped in a struct so that starting and stopping the object model follow member order.
    struct ObjectModel
    {
        ObjectModel()
        {
            StartObjectModel({
                {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
                {UI::CanvasRenderer::kClassID, &UI::CanvasRenderer::RegisterClass, &UI::CanvasRenderer::InitializeClass,
                 nullptr},
                {UI::Canvas::kClassID, &UI::Canvas::RegisterClass, &UI::Canvas::InitializeClass,
                 &UI::Canvas::CleanupClass},
                {UI::RectTransform::kClassID, &UI::RectTransform::RegisterClass, &UI::RectTransform::InitializeClass,
                 &UI::RectTransform::CleanupClass},
                {Material::kClassID, &Material::RegisterClass, nullptr, nullptr},
                {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr},
                {Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr},
            });
        }
        ~ObjectModel() { StopObjectModel(); }
    };
    // These three come first on purpose: they are ready before the constructor body makes any
    // object, and, as members are destroyed in reverse, they outlast everything the destructor
    // body destroys.
    ObjectModel objectModel;
    FourWorkers workers;
    MetalBench metal;
    std::vector<GameObject*> gameObjects;
    UI::Canvas* canvas = nullptr;
    Mesh* mesh = nullptr;
    Material* materials[kBenchMaterials] = {};
    Texture2D* textures[kBenchTextures] = {};

    // Makes an active game object with a RectTransform and one more component of the given class.
    // A null parent makes it the root; otherwise it is linked under the parent with its local pose
    // kept.
    GameObject* MakeUIObject(GameObject* parent, int32_t componentClass)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
        gameObject->AwakeAfterLoad(4);
        gameObject->Activate();
        auto* rect = static_cast<UI::RectTransform*>(Object::Produce(UI::RectTransform::kClassID));
        rect->ResetToDefaults();
        gameObject->AddComponentInternal(rect);
        Object* component = Object::Produce(componentClass);
        component->ResetToDefaults();
        gameObject->AddComponentInternal(static_cast<Component*>(component));
        component->AwakeAfterLoad(4);
        if (parent != nullptr)
            rect->SetParent(parent->QueryTransform(), KeepLocalPose);
        // Recorded in creation order, so a parent is always ahead of its children; the destructor
        // relies on this.
        gameObjects.push_back(gameObject);
        return gameObject;
    }

    CanvasBenchWorld()
    {
        mesh = MakeBenchQuad(kBenchQuadSize);
        for (Material*& material : materials)
            material = static_cast<Material*>(Object::Produce(Material::kClassID));
        for (Texture2D*& texture : textures)
        {
            texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
            texture->ResetToDefaults();
            texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0);
            texture->Apply(false, false);
        }
        GameObject* root = MakeUIObject(nullptr, UI::Canvas::kClassID);
        canvas = static_cast<UI::Canvas*>(root->QueryComponentExactClassID(UI::Canvas::kClassID));
        for (int i = 0; i < kBenchQuads; ++i)
        {
            GameObject* child = MakeUIObject(root, UI::CanvasRenderer::kClassID);
            // Fills the grid row by row: quad 205 is in column 5 of row 2, at (50, 20).
            child->QueryTransform()->SetLocalPosition(
                Vector3f(float(i % kBenchQuadsPerRow) * kBenchQuadPitch, float(i / kBenchQuadsPerRow) * kBenchQuadPitch, 0));
            auto& renderer =
                *static_cast<UI::CanvasRenderer*>(child->QueryComponentExactClassID(UI::CanvasRenderer::kClassID));
            renderer.SetMesh(mesh);
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(materials[i % kBenchMaterials], 0);
            // The texture advances once per full round of materials, so the 16 pairs repeat every
            // 16 quads: quad 6 gets material 2 and texture 1. Each pair ends up with 625 quads.
            renderer.SetTexture(textures[(i / kBenchMaterials) % kBenchTextures]);
            renderer.SetColor(ColorRGBA(1, 0.5f, 0.25f, 1));
        }
        // The order and every renderer's sync, once.
        UI::UpdateBatches(*canvas);
        // Waits for the geometry of this first pass too, so none of the setup work runs on into
        // the first timed iteration.
        UI::WaitForGeometry(*canvas);
    }
    ~CanvasBenchWorld()
    {
        // The geometry work and then the device must be finished before the objects they may still
        // use are destroyed.
        UI::WaitForGeometry(*canvas);
        metal.device->FinishRendering();
        // Backwards, so the children go before the root canvas; the mesh, materials and textures
        // that the renderers were given follow once no renderer is left.
        for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
            DestroyGameObject(*it);
        DestroySingleObject(mesh);
        for (Material* material : materials)
            DestroySingleObject(material);
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
    }
};

LazyFixture<CanvasBenchWorld> g_CanvasWorld;

void BM_CanvasUpdateBatchesTenThousandQuads(benchmark::State& state)
{
    CanvasBenchWorld& world = g_CanvasWorld.Get();
    UI::Canvas& canvas = *world.canvas;
    for (auto _ : state)
    {
        // Set before every pass, since it is what asks for the rebuild being measured.
        canvas.SetRenderDataFlags(UI::Canvas::kRebuildBatches);
        UI::UpdateBatches(canvas);
        // Inside the timed region, so the row covers the vertex and index writing as well as the
        // batching.
        UI::WaitForGeometry(canvas);
    }
    const UI::CanvasBatchResult* batches = canvas.GetRenderData().FindBatchData();
    // Expects 40,000 vertices and 60,000 indices. With every quad at the same depth, each material
    // and texture pair should form one draw, which makes 16 sub-batches.
    if (batches == nullptr || batches->vertexCount != 4u * kBenchQuads || batches->indexCount != 6u * kBenchQuads)
        state.SkipWithError("the canvas did not batch every quad");
    else if (batches->subBatches.size() != size_t(kBenchMaterials * kBenchTextures))
        state.SkipWithError("the quads did not share their draws");
    state.SetItemsProcessed(state.iterations() * kBenchQuads);
}

// ---- The reference: the same steps over plain arrays on one thread ----

struct RefQuad
{
    // Column-major: the translation is in elements 12 to 14.
    float matrix[16];
    float color[4];
    int32_t material;
    uint32_t texture;
};

// Compared in field order. The index comes last and is unique, so no two keys are equal and the
// sorted order is fully determined.
struct RefKey
{
    int32_t depth;
    int32_t material;
    uint32_t texture;
    int32_t index;
};

// Plain copies of the canvas world's input plus the output buffers, which this struct owns. It
// uses no engine objects, so it can be built and dropped independently of the canvas world.
struct RefWorld
{
    std::vector<RefQuad> quads;
    Vector3f positions[4], normals[4];
    Vector4f tangents[4];
    ColorRGBA32 colors[4];
    Vector2f uv0[4], uv1[4];
    uint16_t indices[6];
    UIVertex* vertexOut = nullptr;
    uint16_t* indexOut = nullptr;

    RefWorld()
    {
        for (int i = 0; i < kBenchQuads; ++i)
        {
            RefQuad q = {};
            q.matrix[0] = q.matrix[5] = q.matrix[10] = q.matrix[15] = 1;
            // The same grid positions and the same material and texture pattern as the canvas's
            // renderers.
            q.matrix[12] = float(i % kBenchQuadsPerRow) * kBenchQuadPitch;
            q.matrix[13] = float(i / kBenchQuadsPerRow) * kBenchQuadPitch;
            q.color[0] = 1, q.color[1] = 0.5f, q.color[2] = 0.25f, q.color[3] = 1;
            q.material = i % kBenchMaterials;
            q.texture = uint32_t((i / kBenchMaterials) % kBenchTextures);
            quads.push_back(q);
        }
        const float s = kBenchQuadSize;
        const Vector3f p[4] = {Vector3f(0, 0, 0), Vector3f(0, s, 0), Vector3f(s, s, 0), Vector3f(s, 0, 0)};
        const ColorRGBA32 c[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(200, 100, 50, 255),
                                  ColorRGBA32(10, 20, 30, 128), ColorRGBA32(255, 0, 255, 255)};
        const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
        const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
        for (int v = 0; v < 4; ++v)
        {
            positions[v] = p[v];
            normals[v] = Vector3f(0, 0, -1);
            tangents[v] = Vector4f(1, 0, 0, -1);
            colors[v] = c[v];
            uv0[v] = uv1[v] = uv[v];
        }
        std::copy(idx, idx + 6, indices);
        // aligned_alloc wants a size that is a multiple of the alignment. 40,000 vertices of 60
        // bytes are 2,400,000 = 64 x 37,500, and 60,000 indices are 120,000 bytes = 64 x 1,875.
        // Check this again when changing the quad count.
        vertexOut = static_cast<UIVertex*>(std::aligned_alloc(64, sizeof(UIVertex) * 4 * kBenchQuads));
        indexOut = static_cast<uint16_t*>(std::aligned_alloc(64, sizeof(uint16_t) * 6 * kBenchQuads));
    }
    ~RefWorld()
    {
        std::free(vertexOut);
        std::free(indexOut);
    }
};

LazyFixture<RefWorld> g_RefWorld;

// Treats the point as having w = 1, so the translation applies: under a matrix that moves by (50,
// 20), corner (8, 8, 0) lands on (58, 28, 0).
inline Vector3f RefPoint(const float* m, const Vector3f& p)
{
    return Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}
// Leaves the translation out, as a direction has no position. The caller passes the inverse length
// of the matrix's first column as s, which cancels a uniform scale.
inline Vector3f RefDirection(const float* m, const Vector3f& d, float s)
{
    return Vector3f((m[0] * d.x + m[4] * d.y + m[8] * d.z) * s, (m[1] * d.x + m[5] * d.y + m[9] * d.z) * s,
                    (m[2] * d.x + m[6] * d.y + m[10] * d.z) * s);
}
// Clamps, then rounds to nearest by adding a half before truncating: 0.5 becomes 127.5 + 0.5 =
// 128.
inline uint8_t RefByte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Runs bounds, depth, sort and write in sequence, each stage reading what the one before left in
// the arrays. The arrays are allocated before the timed loop and overwritten on each pass.
void BM_ReferenceCanvasBatchTenThousandQuads(benchmark::State& state)
{
    RefWorld& world = g_RefWorld.Get();
    const size_t n = world.quads.size();
    std::vector<float> rect(n * 4); // min x, min y, max x, max y
    std::vector<RefKey> keys(n);
    struct Item
    {
        int32_t quad;
        int32_t depth;
    };
    std::unordered_map<int64_t, std::vector<Item>> grid;
    for (auto _ : state)
    {
        // Canvas bounds from the four vertices under the matrix.
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (size_t i = 0; i < n; ++i)
        {
            // Starts inverted, so the first corner replaces both limits.
            float mn[2] = {1e30f, 1e30f}, mx[2] = {-1e30f, -1e30f};
            for (int v = 0; v < 4; ++v)
            {
                const Vector3f p = RefPoint(world.quads[i].matrix, world.positions[v]);
                mn[0] = std::min(mn[0], p.x), mn[1] = std::min(mn[1], p.y);
                mx[0] = std::max(mx[0], p.x), mx[1] = std::max(mx[1], p.y);
            }
            rect[i * 4 + 0] = mn[0], rect[i * 4 + 1] = mn[1], rect[i * 4 + 2] = mx[0], rect[i * 4 + 3] = mx[1];
            lo[0] = std::min(lo[0], mn[0]), lo[1] = std::min(lo[1], mn[1]);
            hi[0] = std::max(hi[0], mx[0]), hi[1] = std::max(hi[1], mx[1]);
        }
        // The uniform grid overlap depth, bucket as the canvas's.
        const float extent = std::max(hi[0] - lo[0], hi[1] - lo[1]);
        // The quads span 0 to 99 x 10 + 8 = 998 on both axes, so the candidates are 10,
        // trunc(99.8) = 99, 1 and about 3.9, and the bucket is 99. The last candidate keeps a
        // large canvas to roughly 256 cells a side.
        const float bucket = std::max({kBenchCanvasBucket, std::trunc(0.1f * extent), 1.0f, extent / 256.0f});
        // Depths from the previous pass must not be seen by this one.
        grid.clear();
        for (size_t i = 0; i < n; ++i)
        {
            const float* r = &rect[i * 4];
            // Half-open cell ranges. A quad from x = 290 to 298 gives floor(2.93) = 2 and
            // ceil(3.01) = 4, so it covers cells 2 and 3; one that ends exactly at 198 stops at
            // cell 1.
            const int64_t x0 = int64_t(std::floor(r[0] / bucket)), x1 = int64_t(std::ceil(r[2] / bucket));
            const int64_t y0 = int64_t(std::floor(r[1] / bucket)), y1 = int64_t(std::ceil(r[3] / bucket));
            int32_t depth = 0;
            for (int64_t x = x0; x < x1; ++x)
                for (int64_t y = y0; y < y1; ++y)
                {
                    // The cell's x is in the upper 32 bits of the key and the low 32 bits of y are
                    // below it, so the two coordinates cannot collide.
                    auto found = grid.find((x << 32) ^ (y & 0xffffffff));
                    if (found == grid.end())
                        continue;
                    int32_t deepest = -1;
                    // Tells whether every overlapped item at the deepest level found so far has
                    // this quad's material and texture.
                    bool shares = true;
                    for (const Item& item : found->second)
                    {
                        const float* o = &rect[size_t(item.quad) * 4];
                        // Strict comparisons, so quads that only touch along an edge do not count
                        // as overlapping.
                        if (r[2] > o[0] && r[3] > o[1] && r[0] < o[2] && r[1] < o[3])
                        {
                            // A deeper item makes the earlier comparisons irrelevant, so the flag
                            // starts afresh and the next test judges this item.
                            if (item.depth > deepest)
                                deepest = item.depth, shares = true;
                            if (item.depth == deepest &&
                                (world.quads[size_t(item.quad)].material != world.quads[i].material ||
                                 world.quads[size_t(item.quad)].texture != world.quads[i].texture))
                                shares = false;
                        }
                    }
                    // A quad may stay at the depth of what it covers if they can share a draw, and
                    // otherwise goes one above: over an item at depth 2 with another texture it
                    // gets 3. The largest answer from all its cells wins.
                    if (deepest >= 0)
                        depth = std::max(depth, shares ? deepest : deepest + 1);
                }
            // Entered only after its depth is final, and in every cell it touches. Each quad
            // therefore meets only the quads before it, which keeps the original drawing order
            // where they overlap.
            for (int64_t x = x0; x < x1; ++x)
                for (int64_t y = y0; y < y1; ++y)
                    grid[(x << 32) ^ (y & 0xffffffff)].push_back({int32_t(i), depth});
            keys[i] = {depth, world.quads[i].material, world.quads[i].texture, int32_t(i)};
        }
        std::sort(keys.begin(), keys.end(),
                  [](const RefKey& a, const RefKey& b)
                  {
                      if (a.depth != b.depth)
                          return a.depth < b.depth;
                      if (a.material != b.material)
                          return a.material < b.material;
                      if (a.texture != b.texture)
                          return a.texture < b.texture;
                      return a.index < b.index;
                  });
        // Every vertex transformed, every index rebased on its run.
        uint32_t v = 0, ix = 0, runStart = 0;
        for (size_t k = 0; k < n; ++k)
        {
            // A run ends where the material or texture changes. Depth is not compared, so
            // neighbours at different depths with the same pair stay in one run.
            if (k > 0 && (keys[k].material != keys[k - 1].material || keys[k].texture != keys[k - 1].texture))
                runStart = v;
            const RefQuad& q = world.quads[size_t(keys[k].index)];
            const float* m = q.matrix;
            // Length of the first column, used to keep normals and tangents at unit length under
            // scaling; a column of almost zero length falls back to a factor of 1 instead of
            // dividing by it.
            const float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            const float s = len > 1e-6f ? 1.0f / len : 1.0f;
            for (int j = 0; j < 4; ++j)
            {
                UIVertex& out = world.vertexOut[v + uint32_t(j)];
                out.position = RefPoint(m, world.positions[j]);
                out.normal = RefDirection(m, world.normals[j], s);
                const Vector4f& t = world.tangents[j];
                const Vector3f txyz = RefDirection(m, Vector3f(t.x, t.y, t.z), s);
                out.tangent = Vector4f(txyz.x, txyz.y, txyz.z, t.w);
                out.uv0 = world.uv0[j];
                out.uv1 = world.uv1[j];
                const ColorRGBA32& c = world.colors[j];
                out.color = ColorRGBA32(RefByte(c.r / 255.0f * q.color[0]), RefByte(c.g / 255.0f * q.color[1]),
                                        RefByte(c.b / 255.0f * q.color[2]), RefByte(c.a / 255.0f * q.color[3]));
            }
            // Indices count from the start of the run, which keeps them within 16 bits: each run
            // here has 625 x 4 = 2,500 vertices. At v = 2,504 in the run that starts at 2,500,
            // corner 2 becomes 6.
            for (int j = 0; j < 6; ++j)
                world.indexOut[ix + uint32_t(j)] = uint16_t(v - runStart + world.indices[j]);
            v += 4;
            ix += 6;
        }
        // Exposes both buffers to the optimiser as used, so that together with the clobber below
        // the writes cannot be dropped.
        benchmark::DoNotOptimize(world.vertexOut);
        benchmark::DoNotOptimize(world.indexOut);
        benchmark::ClobberMemory();
    }
    // The last vertex is a corner 3, whose alpha of 255 under a tint alpha of 1 stays 255.
    if (world.vertexOut[4 * kBenchQuads - 1].color.a == 0)
        state.SkipWithError("the reference wrote nothing");
    state.SetItemsProcessed(state.iterations() * kBenchQuads);
}

// ---- The geometry job alone ----

struct GeometryBench
{
    std::vector<UI::CanvasDrawRecord> records;
    UIVertex* vertices = nullptr;
    uint16_t* indices = nullptr;

    explicit GeometryBench(CanvasBenchWorld& world)
    {
        // The reference acquired here is the first record's; the AddRef after the loop accounts
        // for the others.
        SharedMeshData* data = world.mesh->AcquireSharedMeshData();
        const SubMesh& sub = data->m_SubMeshes[0];
        for (int i = 0; i < kBenchQuads; ++i)
        {
            UI::CanvasDrawRecord r;
            r.meshData = data;
            r.firstVertex = sub.firstVertex;
            r.vertexCount = sub.vertexCount;
            r.firstIndexByte = sub.firstByte;
            r.indexCount = sub.indexCount;
            r.matrix.SetIdentity();
            r.matrix.m_Data[12] = float(i % kBenchQuadsPerRow) * kBenchQuadPitch;
            r.matrix.m_Data[13] = float(i / kBenchQuadsPerRow) * kBenchQuadPitch;
            r.color = ColorRGBA(1, 0.5f, 0.25f, 1);
            // Pretends that a sub-batch begins every 4,096 quads, or 16,384 vertices, so rebased
            // indices never exceed 16,383. Quad 5,000 belongs to the one that starts at vertex
            // 16,384.
            r.subBatchFirstVertex = uint32_t(i / 4096) * 4096 * 4;
            r.valid = true;
            records.push_back(r);
        }
        // One acquired reference plus 9,999 more gives each of the 10,000 records its own, which
        // the destructor's release hands back.
        data->AddRef(kBenchQuads - 1);
        vertices = static_cast<UIVertex*>(std::aligned_alloc(64, sizeof(UIVertex) * 4 * kBenchQuads));
        indices = static_cast<uint16_t*>(std::aligned_alloc(64, sizeof(uint16_t) * 6 * kBenchQuads));
    }
    ~GeometryBench()
    {
        UI::ReleaseDrawRecords(records);
        std::free(vertices);
        std::free(indices);
    }
};

// Made on first use, over the canvas world's mesh; goes before that world.
GeometryBench* g_GeometryBench = nullptr;

// Asking for the canvas world here also builds it when a filter runs only the geometry rows.
GeometryBench& TheGeometryBench()
{
    if (g_GeometryBench == nullptr)
        g_GeometryBench = new GeometryBench(g_CanvasWorld.Get());
    return *g_GeometryBench;
}

void BM_CanvasWriteGeometryFortyThousandVertices(benchmark::State& state)
{
    GeometryBench& bench = TheGeometryBench();
    for (auto _ : state)
    {
        // The records and their references come from the batch job; only
        // the writing and the release are the geometry job's.
        state.PauseTiming();
        auto* job = new UI::CanvasGeometryJobData();
        job->draws = bench.records;
        // The job gives up one reference per draw when it releases its records, so each copy takes
        // its own first; the references held by the bench's records stay untouched and the next
        // iteration can copy them again.
        for (UI::CanvasDrawRecord& r : job->draws)
            r.meshData->AddRef();
        // The job only borrows these buffers; the bench frees them.
        job->output.vertexData = bench.vertices;
        job->output.vertexSize = sizeof(UIVertex) * 4 * kBenchQuads;
        job->output.indexData = bench.indices;
        job->output.indexSize = sizeof(uint16_t) * 6 * kBenchQuads;
        state.ResumeTiming();
        // Called directly, so the writing runs on this thread as the reference's does.
        UI::WriteGeometry(job);
        benchmark::ClobberMemory();
    }
    // The last vertex is a corner 3 with red 255 under a tint of 1, and index 6 opens the second
    // quad: vertex 4 in a sub-batch that starts at 0, so 4.
    if (bench.vertices[4 * kBenchQuads - 1].color.r != 255 || bench.indices[6] != 4)
        state.SkipWithError("the geometry was not written");
    state.SetItemsProcessed(state.iterations() * 4 * kBenchQuads);
}

// Reads the same mesh data's channels with the same layout and does the same
// per-vertex work into the same kind of buffer.
void BM_ReferenceWriteGeometryFortyThousandVertices(benchmark::State& state)
{
    GeometryBench& bench = TheGeometryBench();
    for (auto _ : state)
    {
        uint32_t v = 0, ix = 0;
        for (const UI::CanvasDrawRecord& r : bench.records)
        {
            const VertexData& data = r.meshData->m_VertexData;
            // Channel pointers start at the record's first vertex, so j counts from 0 within the
            // record.
            const StridedPointer pos = data.GetChannelPointer(kVertexChannelPosition, r.firstVertex);
            const StridedPointer nrm = data.GetChannelPointer(kVertexChannelNormal, r.firstVertex);
            const StridedPointer col = data.GetChannelPointer(kVertexChannelColor, r.firstVertex);
            const StridedPointer tx0 = data.GetChannelPointer(kVertexChannelTexCoord0, r.firstVertex);
            const StridedPointer tx1 = data.GetChannelPointer(kVertexChannelTexCoord0 + 1, r.firstVertex);
            const StridedPointer tan = data.GetChannelPointer(kVertexChannelTangent, r.firstVertex);
            const float* m = r.matrix.m_Data;
            const float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            const float s = len > 1e-6f ? 1.0f / len : 1.0f;
            for (uint32_t j = 0; j < r.vertexCount; ++j)
            {
                UIVertex& out = bench.vertices[v + j];
                out.position = RefPoint(m, *reinterpret_cast<const Vector3f*>(pos.data + j * pos.stride));
                out.normal = RefDirection(m, *reinterpret_cast<const Vector3f*>(nrm.data + j * nrm.stride), s);
                const Vector4f t = *reinterpret_cast<const Vector4f*>(tan.data + j * tan.stride);
                const Vector3f txyz = RefDirection(m, Vector3f(t.x, t.y, t.z), s);
                out.tangent = Vector4f(txyz.x, txyz.y, txyz.z, t.w);
                out.uv0 = *reinterpret_cast<const Vector2f*>(tx0.data + j * tx0.stride);
                out.uv1 = *reinterpret_cast<const Vector2f*>(tx1.data + j * tx1.stride);
                // Mesh colours are read as four bytes in the order red, green, blue, alpha.
                const uint8_t* c = col.data + j * col.stride;
                out.color = ColorRGBA32(RefByte(c[0] / 255.0f * r.color.r), RefByte(c[1] / 255.0f * r.color.g),
                                        RefByte(c[2] / 255.0f * r.color.b), RefByte(c[3] / 255.0f * r.color.a));
            }
            // The record keeps a byte offset; half of it is the position in 16-bit indices.
            const uint16_t* source = r.meshData->GetIndices() + r.firstIndexByte / 2;
            // Takes the index back to the record's own vertices, then moves it to where they sit
            // in the sub-batch. Quad 5,000 has v = 20,000, so its source index 2 becomes 20,000 -
            // 16,384 + 2 = 3,618.
            for (uint32_t j = 0; j < r.indexCount; ++j)
                bench.indices[ix + j] = uint16_t(v - r.subBatchFirstVertex + source[j] - r.firstVertex);
            v += r.vertexCount;
            ix += r.indexCount;
        }
        benchmark::ClobberMemory();
    }
    if (bench.vertices[4 * kBenchQuads - 1].color.r != 255 || bench.indices[6] != 4)
        state.SkipWithError("the geometry was not written");
    state.SetItemsProcessed(state.iterations() * 4 * kBenchQuads);
}

// Wall-clock time, because the batch update spends part of its work on worker threads that this
// thread's CPU time would not show. The reference uses the same clock so the ratio holds; the
// geometry pair runs on one thread and keeps the default.
BENCHMARK(BM_CanvasUpdateBatchesTenThousandQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceCanvasBatchTenThousandQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasWriteGeometryFortyThousandVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceWriteGeometryFortyThousandVertices)->Unit(benchmark::kMicrosecond);
// bench-target: BM_CanvasUpdateBatchesTenThousandQuads <= 1.5x BM_ReferenceCanvasBatchTenThousandQuads
// bench-target: BM_CanvasWriteGeometryFortyThousandVertices <= 1.2x BM_ReferenceWriteGeometryFortyThousandVertices
} // namespace

// The object model is not started here, as the canvas world does that when first used.
int main(int argc, char** argv)
{
    const bool ran = RunBenchmarks(argc, argv);
    // Has to come before the canvas world is reset, since the records still hold references to its
    // mesh data. Deleting a null pointer is fine when no geometry row ran.
    delete g_GeometryBench;
    g_CanvasWorld.Reset();
    g_RefWorld.Reset();
    return ran ? 0 : 1;
}
