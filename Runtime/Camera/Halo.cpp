#include "Runtime/Camera/Halo.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/Prefetch.h"
#include "Runtime/Core/Utilities/ScratchArray.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <emmintrin.h>

namespace
{
constexpr int32_t kHaloBlock = 64;
// Blocks filled between two announcements of the jobs to the job system: a
// few microseconds of filling, well inside a worker's idle stretch.
constexpr int32_t kAnnounceEvery = 16;

HaloManager* g_HaloManager = nullptr;
InstanceID g_HaloMaterial = 0;

// A geometry job's halos; the job frees it. The output record comes first:
// the job function receives it as its data.
struct HaloBlock
{
    GeometryJobData output;
    Vector3f cameraPosition;
    int32_t count;
    bool linear;
    HaloJobItem items[kHaloBlock];
};

// A drawn halo's position and colour are copied as the first 16 bytes of the
// record, its size and depth as the next 8.
static_assert(offsetof(Halo, position) == 0 && offsetof(Halo, color) == 12 && offsetof(Halo, size) == 16 &&
              sizeof(Halo) >= 20);
static_assert(offsetof(HaloJobItem, position) == 0 && offsetof(HaloJobItem, color) == 12 &&
              offsetof(HaloJobItem, size) == 16 && offsetof(HaloJobItem, z) == 20 && sizeof(HaloJobItem) == 24);

// Halos ahead of the one being generated whose vertex lines are asked for.
constexpr int32_t kHaloPrefetchDistance = 2;

void HaloJob(void* data)
{
    auto* block = static_cast<HaloBlock*>(data);
    // Read once: the vertex writes could otherwise alias the block.
    const Vector3f cameraPosition = block->cameraPosition;
    const bool linear = block->linear;
    const int32_t count = block->count;
    if (auto* vertices = static_cast<FlareVertex*>(block->output.vertexData))
    {
        // Only this job's own vertices are asked for: the next job's may be
        // being written on another thread.
        constexpr size_t kHaloBytes = sizeof(FlareVertex) * kHaloVertexCount;
        PrefetchBytes(vertices, kHaloBytes * static_cast<size_t>(std::min(count, kHaloPrefetchDistance)), true);
        for (int32_t i = 0; i < count; ++i)
        {
            if (i + kHaloPrefetchDistance < count)
                PrefetchBytes(vertices + kHaloVertexCount * (i + kHaloPrefetchDistance), kHaloBytes, true);
            GenerateHaloVertices(block->items[i], cameraPosition, linear, vertices + kHaloVertexCount * i);
        }
    }
    FreeWithLabel(block, kMemTempJobAlloc);
}

// The halo test of the render pass: drawn when fully in front of the camera
// by at least its size and on a layer of the culling mask. Only the depth row
// of the view is needed.
class HaloCull
{
public:
    HaloCull(const Matrix4x4f& worldToCamera, uint32_t cullingMask)
        : m_Row(_mm_setr_ps(worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2), 0.0f)),
          m_Offset(worldToCamera.Get(2, 3)), m_Mask(cullingMask)
    {
    }

    // The camera-space depth of the halo whose first 16 bytes are head
    // (position, colour): the view's z row applied to the position, summed in
    // the row's order as Matrix4x4f::MultiplyPoint3 sums it.
    float Depth(__m128 head) const
    {
        // The colour's lane is cleared first: its bits are no number.
        const __m128 products = _mm_mul_ps(_mm_and_ps(head, PositionLanes()), m_Row);
        __m128 sum = _mm_add_ss(products, _mm_shuffle_ps(products, products, _MM_SHUFFLE(1, 1, 1, 1)));
        sum = _mm_add_ss(sum, _mm_movehl_ps(products, products));
        return _mm_cvtss_f32(sum) + m_Offset;
    }
    bool Drawn(const Halo& halo, float depth) const { return !(depth > -halo.size) && (halo.layers & m_Mask) != 0; }

private:
    static __m128 PositionLanes() { return _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)); }

    __m128 m_Row;
    float m_Offset;
    uint32_t m_Mask;
};

__m128 LoadHaloHead(const Halo& halo)
{
    return _mm_loadu_ps(&halo.position.x);
}

// The first drawn halo of [next, end), or end.
const Halo* FindDrawnHalo(const Halo* next, const Halo* end, const HaloCull& cull)
{
    for (; next != end; ++next)
        if (cull.Drawn(*next, cull.Depth(LoadHaloHead(*next))))
            break;
    return next;
}

// Copies drawn halos, with their depth, from next (a drawn one) on until the
// block is full or the halos end; next moves past the last halo looked at.
// Answers the number copied. Apart from the calls around it, so that the view
// row stays in registers.
__attribute__((noinline)) int32_t CopyDrawnHalos(const Halo*& next, const Halo* end, const HaloCull& cull,
                                                 HaloJobItem* items)
{
    const HaloCull local = cull;
    HaloJobItem* out = items;
    HaloJobItem* const full = items + kHaloBlock;
    const Halo* halo = next;
    for (; halo != end && out != full; ++halo)
    {
        const __m128 head = LoadHaloHead(*halo);
        const float depth = local.Depth(head);
        if (!local.Drawn(*halo, depth))
            continue;
        // Position and colour as they are, then size and depth.
        _mm_storeu_ps(&out->position.x, head);
        _mm_storel_pi(reinterpret_cast<__m64*>(&out->size), _mm_unpacklo_ps(_mm_set_ss(halo->size), _mm_set_ss(depth)));
        ++out;
    }
    next = halo;
    return static_cast<int32_t>(out - items);
}

std::vector<Halo>::iterator FindHalo(std::vector<Halo>& halos, int32_t handle)
{
    return std::find_if(halos.begin(), halos.end(), [handle](const Halo& halo) { return halo.handle == handle; });
}

bool HasEnabledFlareLayer(const Camera& camera)
{
    const GameObject* gameObject = camera.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    const auto* layer = static_cast<const FlareLayer*>(gameObject->QueryComponentExactClassID(FlareLayer::kClassID));
    return layer != nullptr && layer->GetEnabled();
}
} // namespace

// ---- Manager ----

HaloManager* GetHaloManager()
{
    return g_HaloManager;
}

void CreateHaloManager()
{
    if (g_HaloManager == nullptr)
        g_HaloManager = KavelNew<HaloManager>(kMemDefault);
}

void DestroyHaloManager()
{
    KavelDelete(g_HaloManager, kMemDefault);
    g_HaloManager = nullptr;
}

void InstallHaloAndFlareHooks()
{
    RenderModuleHooks hooks = GetRenderModuleHooks();
    if (hooks.renderHalos == nullptr)
        hooks.renderHalos =
            [](Camera&, CullResults& results, ShaderPassContext& passContext, const Matrix4x4f& worldToCamera)
        {
            if (HaloManager* manager = GetHaloManager())
                manager->Render(results, passContext, worldToCamera);
        };
    if (hooks.renderFlares == nullptr)
        hooks.renderFlares = [](Camera& camera, const Matrix4x4f& worldToCamera)
        {
            if (HasEnabledFlareLayer(camera))
                GetFlareManager().RenderFlares(worldToCamera);
        };
    SetRenderModuleHooks(&hooks);
}

int32_t HaloManager::AddHalo()
{
    Halo halo;
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, uint32_t layers, float size)
{
    const auto found = FindHalo(m_Halos, handle);
    if (found == m_Halos.end())
        return;
    found->position = position;
    found->color = color;
    found->layers = layers;
    found->size = size;
}

void HaloManager::DeleteHalo(int32_t handle)
{
    const auto found = FindHalo(m_Halos, handle);
    if (found != m_Halos.end())
        m_Halos.erase(found);
}

void HaloManager::Render(CullResults& results, ShaderPassContext& passContext, const Matrix4x4f& worldToCamera)
{
    if (m_Halos.empty() || results.replacementShader != nullptr)
        return;
    Material* material = GetBuiltinShaderMaterial(kBuiltinShaderLightHalo, 1, g_HaloMaterial);
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    const int32_t subShader = material->GetShader()->GetActiveSubShaderIndex();
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevice();
    if (camera == nullptr || device == nullptr)
        return;
    const DynamicVBOChunkHandle chunk =
        WriteGeometry(*device, worldToCamera, camera->GetCullingMask(), GetActiveColorSpace() == 1);
    if (chunk.vbPtr == nullptr)
        return;

    const Matrix4x4f savedWorld = SetIdentityWorldMatrix(*device);
    // The whole chunk as one strip.
    if (const ShaderChannelBindings* channels = material->SetPass(0, passContext, subShader))
        DrawFlareChunk(*device, chunk, *channels, nullptr);
    device->SetWorldMatrix(savedWorld);
}

DynamicVBOChunkHandle HaloManager::WriteGeometry(GfxDevice& device, const Matrix4x4f& worldToCamera,
                                                 uint32_t cullingMask, bool linear) const
{
    Matrix4x4f cameraToWorld;
    if (!worldToCamera.InvertGeneral(cameraToWorld))
        cameraToWorld.SetIdentity();
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const size_t blockCapacity = (m_Halos.size() + kHaloBlock - 1) / kHaloBlock;
    ScratchArray<GeometryJobInstruction, 24> instructions(blockCapacity);
    int32_t jobCount = 0;
    const HaloCull cull(worldToCamera, cullingMask);
    const Halo* next = m_Halos.data();
    const Halo* const end = next + m_Halos.size();
    // A block is opened by the next drawn halo only.
    while ((next = FindDrawnHalo(next, end, cull)) != end)
    {
        // The workers wake, or stay awake, while the blocks are filled, so
        // that the jobs start as soon as they are scheduled. Announced are
        // the blocks known so far: no more workers are woken than the jobs
        // would wake.
        if (jobCount % kAnnounceEvery == 0)
            AnnounceJobs(jobCount + 1);
        HaloBlock* block = NewFlareJobBlock<HaloBlock>();
        if (block == nullptr)
            break;
        PrefetchBytes(block, sizeof(HaloBlock), true);
        block->cameraPosition = cameraPosition;
        block->linear = linear;
        block->count = CopyDrawnHalos(next, end, cull, block->items);
        GeometryJobInstruction& instruction = instructions[static_cast<size_t>(jobCount++)];
        instruction = GeometryJobInstruction();
        instruction.output = &block->output;
        instruction.vertexStride = sizeof(FlareVertex);
        instruction.vertexCount = static_cast<uint32_t>(kHaloVertexCount * block->count);
    }
    if (jobCount == 0)
        return DynamicVBOChunkHandle();
    return ScheduleFlareGeometryJobs(device, &HaloJob, instructions.data(), jobCount, kPrimitiveTriangleStrip);
}

// ---- Vertex generator ----

void GenerateHaloVertices(const HaloJobItem& halo, const Vector3f& cameraPosition, bool linear, FlareVertex* out)
{
    ColorRGBA32 color = halo.color;
    if (halo.z > -2.0f * halo.size)
    {
        // Fades in over the size in front of the camera: f runs from 1 to 256.
        const float q = -255.0f * halo.z / halo.size - 255.0f + 0.5f;
        const uint32_t f = static_cast<uint32_t>(std::clamp(std::floor(q) + 1.0f, 0.0f, 256.0f));
        color = ColorRGBA32(static_cast<uint8_t>(color.r * f / 256), static_cast<uint8_t>(color.g * f / 256),
                            static_cast<uint8_t>(color.b * f / 256), static_cast<uint8_t>(color.a * f / 256));
    }
    if (linear)
        color = GammaToLinearColor32(color);

    Vector3f right, up, forward;
    GetBillboardAxes(halo.position, cameraPosition, right, up, &forward);
    const float s = halo.size;
    const Vector3f& p = halo.position;
    const FlareVertex c{p - forward * (0.333f * s), color, Vector2f(0.5f, 0.5f)};
    const FlareVertex rim[8] = {
        {p - right * s, color, Vector2f(0, 0.5f)}, {p - right * s - up * s, color, Vector2f(0, 0)},
        {p - up * s, color, Vector2f(0.5f, 0)},    {p + right * s - up * s, color, Vector2f(1, 0)},
        {p + right * s, color, Vector2f(1, 0.5f)}, {p + right * s + up * s, color, Vector2f(1, 1)},
        {p + up * s, color, Vector2f(0.5f, 1)},    {p - right * s + up * s, color, Vector2f(0, 1)},
    };
    // Eight triangles fanned around the centre; the doubled centre at both
    // ends joins consecutive halos with degenerate triangles.
    int32_t at = 0;
    out[at++] = c;
    for (int32_t i = 0; i <= 8; ++i)
    {
        out[at++] = c;
        out[at++] = rim[i % 8];
    }
    out[at++] = c;
    out[at++] = c;
}

// ---- Light hooks ----

void SetupLightHalo(LightHaloFlareState& light)
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    if (!light.drawHalo || !light.activeAndEnabled)
    {
        if (light.haloHandle != 0)
        {
            manager->DeleteHalo(light.haloHandle);
            light.haloHandle = 0;
        }
        return;
    }
    if (light.haloHandle == 0)
        light.haloHandle = manager->AddHalo();
    if (light.haloHandle == 0)
        return;
    const float strength = GetFlareLightingSource().GetHaloStrength();
    const float scale = light.intensity * LinearToGammaSpace(strength);
    const ColorRGBA& c = light.color;
    const ColorRGBA32 color = ColorRGBA32::FromColorRGBA(ColorRGBA(c.r * scale, c.g * scale, c.b * scale, c.a * scale));
    const float size =
        light.type == kLightArea ? strength * std::max(light.areaSize.x, light.areaSize.y) : strength * light.range;
    manager->UpdateHalo(light.haloHandle, light.position, color, 1u << (light.layer & 31), size);
}

void SetupLightFlare(LightHaloFlareState& light)
{
    const FlareLightingSource& lighting = GetFlareLightingSource();
    FlareAssetView asset;
    if (light.flare == 0 || !lighting.ResolveFlare(light.flare, asset) || !light.activeAndEnabled)
    {
        if (light.flareHandle != -1)
        {
            if (FlareManager* manager = GetFlareManagerPtr())
                manager->RemoveFlare(light.flareHandle);
            light.flareHandle = -1;
        }
        return;
    }
    FlareManager& manager = GetFlareManager();
    if (light.flareHandle == -1)
        light.flareHandle = manager.AddFlare();
    const bool directional = light.type == kLightDirectional;
    const ColorRGBA& c = light.color;
    const float i = light.intensity;
    manager.UpdateFlare(light.flareHandle, light.flare, directional ? light.direction : light.position, directional,
                        ColorRGBA(c.r * i, c.g * i, c.b * i, c.a * i), 1u << (light.layer & 31), 6u,
                        lighting.GetFlareStrength(), lighting.GetFlareFadeSpeed());
}
