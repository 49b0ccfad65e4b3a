/*
 * Keeps a fade value per camera and per flare, and draws the visible lens flares as camera-facing
 * quads. Flares live in slots whose index is the handle, and each registered camera has a vector
 * of visibilities that runs parallel to those slots. RenderFlares first updates these values with
 * ray-cast jobs, then packs the elements of the visible flares into blocks that geometry jobs turn
 * into vertices and indices of one dynamic chunk. The chunk is then drawn with one call per run of
 * flares sharing a texture. Flare assets and fog come through a replaceable lighting source.
 */
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Utilities/ScratchArray.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <algorithm>
#include <cmath>

KAVEL_IMPLEMENT_CLASS(FlareLayer)

namespace
{
// Position, colour and the first texture coordinate.
constexpr uint32_t kFlareVertexChannels = (1u << 0) | (1u << 2) | (1u << 3);
StaticVertexFormat g_FlareVertexFormat(kFlareVertexChannels);

// Flares tested by one occlusion job.
constexpr int32_t kOcclusionBatch = 10;
// Quads generated by one geometry job.
constexpr int32_t kQuadBlock = 64;
// 16-bit indices address at most this many quads in one chunk.
constexpr int32_t kMaxQuadsPerChunk = 65536 / 4;

// Stands in while no source is set. It resolves no flare, so nothing is drawn then.
const FlareLightingSource g_DefaultLighting;
// Not owned: the caller of SetFlareLightingSource keeps the source alive until it sets another or
// null.
const FlareLightingSource* g_Lighting = nullptr;
FlareManager* g_FlareManager = nullptr;

// ---- Occlusion and fading ----

struct FlareOcclusionItem
{
    Vector3f viewport;
    // For a directional flare this is the light's forward direction, not a point.
    Vector3f position;
    float fadeSpeed;
    uint32_t ignoredLayers;
    bool directional;
    float* visibility; // this flare's value for the camera; only this job writes it
};

// Allocated uninitialized; UpdateOcclusionAndFading fills the shared fields when it places the
// first item, and only items below count are valid.
struct FlareOcclusionBatch
{
    FlareOcclusionItem items[kOcclusionBatch];
    int32_t count;
    float farClip;
    Vector3f cameraPosition;
    float stepScale; // the frame's delta time, or 1 when the world is not playing
};

// Moves each flare's visibility one step towards 1 when its point is on screen and unobstructed,
// and towards 0 otherwise. Jobs share no writable data, as every item points at a different
// visibility value.
void FlareOcclusionJob(void* data)
{
    const FlareOcclusionBatch& batch = *static_cast<const FlareOcclusionBatch*>(data);
    IRaycast* raycast = GetIRaycast();
    for (int32_t i = 0; i < batch.count; ++i)
    {
        const FlareOcclusionItem& item = batch.items[i];
        const Vector3f& v = item.viewport;
        // The viewport borders count as outside. The far plane limits positional flares only,
        // since a directional one has no real distance.
        float target =
            (item.directional || v.z < batch.farClip) && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1 ? 1.0f : 0.0f;
        // Off-screen flares skip the ray, as their target is already 0. Without a raycast module
        // nothing occludes.
        if (target == 1.0f && raycast != nullptr)
        {
            Ray ray;
            ray.origin = batch.cameraPosition;
            float distance = 10000.0f;
            // The light shines along its forward direction, so the ray towards it runs the
            // opposite way, over the default length of 10000.
            if (item.directional)
                ray.direction = -item.position;
            else
            {
                const Vector3f toFlare = item.position - batch.cameraPosition;
                // The ray ends at the flare, so that colliders behind it do not hide it.
                distance = Magnitude(toFlare);
                // A flare exactly at the camera would divide by zero; any unit direction serves
                // there.
                ray.direction = distance > 0 ? toFlare / distance : Vector3f(0, 0, 1);
            }
            RaycastHit hit;
            if (raycast->Raycast(ray, ~item.ignoredLayers, kQueryTriggerUseGlobal, hit, distance))
                target = 0.0f;
        }
        // Fading out runs at half the speed of fading in. With a fade speed of 3 and a delta time
        // of 0.02 the step is 0.06: visibility rises by 0.06 or falls by 0.03 per update, clamped
        // to 0..1.
        const float step = item.fadeSpeed * batch.stepScale;
        float& visibility = *item.visibility;
        if (target > visibility)
            visibility = std::min(visibility + step, 1.0f);
        else if (target < visibility)
            visibility = std::max(visibility - step * 0.5f, 0.0f);
    }
}

// ---- Quads ----

// A geometry job's elements; the job frees it. The output record comes
// first: the job function receives it as its data.
struct FlareQuadBlock
{
    GeometryJobData output;
    Matrix4x4f cameraToWorld;
    uint32_t firstVertex; // of the block in the chunk, for the indices
    int32_t count;
    bool linear;
    FlareQuadInput items[kQuadBlock];
};

// Writes four vertices and six indices per quad into the memory given in the output record.
// Without that memory it writes nothing but still frees the block, which it owns from scheduling
// on.
void FlareQuadJob(void* data)
{
    auto* block = static_cast<FlareQuadBlock*>(data);
    auto* vertices = static_cast<FlareVertex*>(block->output.vertexData);
    auto* indices = static_cast<uint16_t*>(block->output.indexData);
    if (vertices != nullptr && indices != nullptr)
        for (int32_t i = 0; i < block->count; ++i)
        {
            GenerateFlareQuad(block->items[i], block->cameraToWorld, block->linear, vertices + 4 * i);
            // Indices count from the start of the chunk, not of the block. With firstVertex 256,
            // quad 1 starts at 260 and gives the triangles 260, 261, 262 and 260, 262, 263. The
            // chunk's quad limit keeps the largest index at 65535, so the cast loses nothing.
            const uint16_t first = static_cast<uint16_t>(block->firstVertex + 4 * i);
            const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                      first, uint16_t(first + 2), uint16_t(first + 3)};
            std::copy(quad, quad + 6, indices + 6 * i);
        }
    FreeWithLabel(block, kMemTempJobAlloc);
}

// Returns an empty block, or null when the allocation fails. Until it is scheduled, the block
// belongs to the caller.
FlareQuadBlock* NewQuadBlock(const Matrix4x4f& cameraToWorld, uint32_t firstVertex, bool linear)
{
    auto* block = NewFlareJobBlock<FlareQuadBlock>();
    if (block == nullptr)
        return nullptr;
    block->cameraToWorld = cameraToWorld;
    block->firstVertex = firstVertex;
    block->count = 0;
    block->linear = linear;
    return block;
}

Camera* GetCurrentRenderCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}
} // namespace

// ---- Lighting source ----

bool FlareLightingSource::ResolveFlare(InstanceID, FlareAssetView&) const
{
    return false;
}

float FlareLightingSource::CalcFogFactor(float) const
{
    return 0.0f;
}

void SetFlareLightingSource(const FlareLightingSource* source)
{
    g_Lighting = source;
}

const FlareLightingSource& GetFlareLightingSource()
{
    return g_Lighting != nullptr ? *g_Lighting : g_DefaultLighting;
}

// ---- Manager ----

FlareManager& GetFlareManager()
{
    // Created on first use. GetFlareManagerPtr returns null instead, for callers that must not
    // bring the manager into being.
    if (g_FlareManager == nullptr)
        g_FlareManager = KavelNew<FlareManager>(kMemRenderer);
    return *g_FlareManager;
}

FlareManager* GetFlareManagerPtr()
{
    return g_FlareManager;
}

void CleanupFlareManager()
{
    KavelDelete(g_FlareManager, kMemRenderer);
    // Cleared so that a later GetFlareManager creates a new manager rather than returning the
    // deleted one.
    g_FlareManager = nullptr;
}

FlareManager::~FlareManager() = default;

// Takes the lowest free slot, or appends one. Every camera's visibility vector must stay as long
// as m_Flares, so both paths touch all of them. Starting at 0 makes the new flare fade in instead
// of inheriting the value of the slot's previous user. The rest of the record is filled by
// UpdateFlare.
int32_t FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].used)
        {
            m_Flares[i].used = true;
            for (auto& [camera, values] : m_Visibility)
                values[i] = 0.0f;
            return static_cast<int32_t>(i);
        }
    m_Flares.push_back(FlareRecord());
    for (auto& [camera, values] : m_Visibility)
        values.push_back(0.0f);
    return static_cast<int32_t>(m_Flares.size() - 1);
}

// Handles out of range are ignored. Visibility is left alone, so a flare that moves or changes
// colour keeps its current fade.
void FlareManager::UpdateFlare(int32_t handle, InstanceID flare, const Vector3f& position, bool directional,
                               const ColorRGBA& color, uint32_t layers, uint32_t ignoredLayers, float brightness,
                               float fadeSpeed)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Flares.size())
        return;
    FlareRecord& record = m_Flares[static_cast<size_t>(handle)];
    record.flare = flare;
    record.position = position;
    record.directional = directional;
    record.color = color;
    record.layers = layers;
    record.ignoredLayers = ignoredLayers;
    record.brightness = brightness;
    record.fadeSpeed = fadeSpeed;
}

// The slot is only marked free; erasing it would shift the handles of the flares after it.
// Removing twice does no harm.
void FlareManager::RemoveFlare(int32_t handle)
{
    if (handle >= 0 && static_cast<size_t>(handle) < m_Flares.size())
        m_Flares[static_cast<size_t>(handle)].used = false;
}

// Adding a camera again restarts all its fades from 0.
void FlareManager::AddCamera(const Camera& camera)
{
    std::vector<float>& values = m_Visibility[camera.GetInstanceID()];
    values.clear();
    values.resize(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Visibility.erase(camera.GetInstanceID());
}

// Null for a camera that was not added. The values are indexed by flare handle, and free slots
// have one too.
const std::vector<float>* FlareManager::GetVisibility(const Camera& camera) const
{
    const auto found = m_Visibility.find(camera.GetInstanceID());
    return found != m_Visibility.end() ? &found->second : nullptr;
}

// Does nothing for a camera that was not added. It blocks until all jobs have ended, because they
// read the batches and write into the visibility vector through raw pointers.
void FlareManager::UpdateOcclusionAndFading(Camera& camera)
{
    const auto found = m_Visibility.find(camera.GetInstanceID());
    if (found == m_Visibility.end())
        return;
    std::vector<float>& visibility = found->second;
    const Vector3f cameraPosition = camera.GetCameraToWorldMatrix().GetPosition();
    // Outside play the full fade speed applies per update. While playing without a time manager
    // the step is 0 and the fades stand still.
    float stepScale = 1.0f;
    if (IsWorldPlaying())
    {
        const TimeManager* time = GetTimeManagerPtr();
        stepScale = time != nullptr ? time->GetDeltaTime() : 0.0f;
    }

    int32_t usedCount = 0;
    for (const FlareRecord& record : m_Flares)
        usedCount += record.used ? 1 : 0;
    // Rounded up: 23 used flares give (23 + 9) / 10 = 3 batches, holding 10, 10 and 3.
    const int32_t batchCount = (usedCount + kOcclusionBatch - 1) / kOcclusionBatch;
    if (batchCount == 0)
        return;
    dynamic_array<FlareOcclusionBatch> batches(kMemTempAlloc);
    // Sized once, before any job takes the address of a batch.
    batches.resize_uninitialized(static_cast<size_t>(batchCount));
    ScratchArray<JobDescription, 64> jobs(static_cast<size_t>(batchCount));
    int32_t at = 0;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& record = m_Flares[i];
        if (!record.used)
            continue;
        FlareOcclusionBatch& batch = batches[static_cast<size_t>(at / kOcclusionBatch)];
        // The first flare of a batch sets up its shared fields. Here the counter runs over used
        // flares only, so free slots leave no gaps in the batches.
        if (at % kOcclusionBatch == 0)
        {
            batch.count = 0;
            batch.farClip = camera.GetFar();
            batch.cameraPosition = cameraPosition;
            batch.stepScale = stepScale;
        }
        // A directional flare stores the light's forward direction: it sits
        // behind the camera's back along it.
        const Vector3f tested = record.directional ? cameraPosition - record.position : record.position;
        FlareOcclusionItem& item = batch.items[batch.count++];
        item.viewport = camera.WorldToViewportPoint(tested);
        item.position = record.position;
        item.fadeSpeed = record.fadeSpeed;
        item.ignoredLayers = record.ignoredLayers;
        item.directional = record.directional;
        // Indexed by slot, not by the running counter. The vector must not be resized before the
        // fence is synced.
        item.visibility = &visibility[i];
        ++at;
    }
    for (int32_t b = 0; b < batchCount; ++b)
        jobs[static_cast<size_t>(b)] = JobDescription{&FlareOcclusionJob, &batches[static_cast<size_t>(b)]};
    JobFence fence;
    ScheduleDifferentJobs(fence, jobs.data(), batchCount, kJobKickImmediate);
    // Must come before the return, which releases the batches.
    SyncFence(fence);
}

// Draws the flares of the current render camera, in slot order. Nothing is drawn without the
// material, device, pass context or a registered camera.
void FlareManager::RenderFlares(const Matrix4x4f& worldToCamera)
{
    Material* material = GetBuiltinShaderMaterial(kBuiltinShaderLensFlare, 1, m_Material);
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    const int32_t subShader = material->GetShader()->GetActiveSubShaderIndex();
    Camera* camera = GetCurrentRenderCamera();
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* passContext = GetSharedPassContext();
    if (camera == nullptr || device == nullptr || passContext == nullptr)
        return;

    // Runs before the values are read, so that this draw uses the current fades.
    UpdateOcclusionAndFading(*camera);
    const auto found = m_Visibility.find(camera->GetInstanceID());
    if (found == m_Visibility.end())
        return;
    const std::vector<float>& visibility = found->second;
    Matrix4x4f cameraToWorld;
    if (!worldToCamera.InvertGeneral(cameraToWorld))
        cameraToWorld.SetIdentity();
    const FlareLightingSource& lighting = GetFlareLightingSource();
    const bool linear = GetActiveColorSpace() == 1;

    // One entry per flare in the order its quads enter the chunk; the draw loop derives its index
    // offsets from these counts.
    struct DrawnFlare
    {
        Texture* texture;
        int32_t quads;
    };
    dynamic_array<DrawnFlare> drawn(kMemTempAlloc);
    dynamic_array<GeometryJobInstruction> instructions(kMemTempAlloc);
    FlareQuadBlock* block = nullptr;
    int32_t totalQuads = 0;
    // Turns the open block into an instruction with four vertices and six indices per quad.
    // Dropping the pointer makes the next element open a new block.
    const auto closeBlock = [&]
    {
        if (block == nullptr)
            return;
        GeometryJobInstruction instruction;
        instruction.output = &block->output;
        instruction.vertexStride = sizeof(FlareVertex);
        instruction.vertexCount = 4u * static_cast<uint32_t>(block->count);
        instruction.indexCount = 6u * static_cast<uint32_t>(block->count);
        instructions.push_back(instruction);
        block = nullptr;
    };
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& record = m_Flares[i];
        FlareAssetView asset;
        if (!record.used || visibility[i] <= 0.0f || !lighting.ResolveFlare(record.flare, asset) ||
            asset.texture == nullptr || asset.elementCount <= 0)
            continue;
        // The quads of one chunk share 16-bit indices.
        if (totalQuads + asset.elementCount > kMaxQuadsPerChunk)
            break;
        // A directional flare is put twice the near distance from the camera, against the light's
        // direction: with a near plane of 0.3 the direction is scaled by -0.6. It is transformed
        // as a vector, so the camera's position has no influence. The quad size grows with depth,
        // so this distance does not affect the apparent size.
        const Vector3f p = record.directional
                               ? worldToCamera.MultiplyVector3(record.position * (-2.0f * camera->GetNear()))
                               : worldToCamera.MultiplyPoint3(record.position);
        float brightness = visibility[i] * record.brightness;
        // A fog factor of 0 keeps the full brightness, and 1 removes the flare's light.
        if (asset.useFog)
            brightness *= 1.0f - lighting.CalcFogFactor(p.z);
        // Insets the texture rectangles so that filtering does not pick up texels of the
        // neighbouring image.
        const Vector2f halfTexel(asset.texture->GetTexelSizeX() * 0.5f, asset.texture->GetTexelSizeY() * 0.5f);
        // A flare that would take the block past its size starts the next;
        // one with more elements than a block holds fills several.
        if (block != nullptr && block->count + asset.elementCount > kQuadBlock)
            closeBlock();
        for (int32_t e = 0; e < asset.elementCount; ++e)
        {
            if (block != nullptr && block->count == kQuadBlock)
                closeBlock();
            if (block == nullptr)
            {
                // Uses totalQuads before this element is counted, which is the index of the
                // block's first quad in the chunk.
                block = NewQuadBlock(cameraToWorld, 4u * static_cast<uint32_t>(totalQuads), linear);
                if (block == nullptr)
                    break;
            }
            block->items[block->count++] =
                FlareQuadInput{asset.elements[e], brightness, record.color, asset.textureLayout, p, halfTexel};
            ++totalQuads;
        }
        // Out of memory: the flare is not recorded as drawn. Any of its quads in earlier blocks
        // lie behind those of the recorded flares, so the draw offsets remain right.
        if (block == nullptr)
            break;
        drawn.push_back({asset.texture, asset.elementCount});
    }
    // The last block is usually only partly full and is still open here.
    closeBlock();
    if (instructions.empty())
        return;

    const DynamicVBOChunkHandle chunk = ScheduleFlareGeometryJobs(
        *device, &FlareQuadJob, instructions.data(), static_cast<int32_t>(instructions.size()), kPrimitiveTriangles);
    if (chunk.vbPtr == nullptr)
        return;

    // The vertices are already in world space, so the world matrix must not move them again.
    const Matrix4x4f savedWorld = SetIdentityWorldMatrix(*device);
    const FastPropertyName flareTexture = DeferredPropertyName("_FlareTexture");
    uint32_t firstQuad = 0;
    // The inner loop advances the index. For textures A, A, B with 3, 2 and 4 quads, the first
    // draw takes 30 indices from byte 0 and the second 24 indices from byte 5 * 6 * 2 = 60.
    for (size_t i = 0; i < drawn.size();)
    {
        // Consecutive flares of one texture draw together.
        Texture* texture = drawn[i].texture;
        uint32_t quads = 0;
        for (; i < drawn.size() && drawn[i].texture == texture; ++i)
            quads += static_cast<uint32_t>(drawn[i].quads);
        // Set before SetPass, which receives the pass context holding the texture.
        passContext->m_Properties.SetTexture(flareTexture, texture);
        const ShaderChannelBindings* channels = material->SetPass(0, *passContext, subShader);
        if (channels != nullptr)
        {
            const DynamicVBODrawRange range{sizeof(FlareVertex), 0, 4u * static_cast<uint32_t>(totalQuads),
                                            firstQuad * 6u * static_cast<uint32_t>(sizeof(uint16_t)), quads * 6u};
            DrawFlareChunk(*device, chunk, *channels, &range);
        }
        // Advances even when the pass could not be set, or the later draws would read the wrong
        // quads.
        firstQuad += quads;
    }
    device->SetWorldMatrix(savedWorld);
}

// ---- Flare layer ----

void FlareLayer::RegisterWithManager()
{
    if (Camera* camera = GetGameObjectPtr() != nullptr
                             ? static_cast<Camera*>(GetGameObjectPtr()->QueryComponentExactClassID(Camera::kClassID))
                             : nullptr)
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::UnregisterFromManager()
{
    // Asks for the existing manager, so that unregistering after the cleanup does not create a new
    // one.
    FlareManager* manager = GetFlareManagerPtr();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr)
        return;
    if (auto* camera = static_cast<Camera*>(gameObject->QueryComponentExactClassID(Camera::kClassID)))
        manager->RemoveCamera(*camera);
}

// ---- Quad generator ----

StaticVertexFormat& GetFlareVertexFormat()
{
    return g_FlareVertexFormat;
}

// Returns the previous matrix, which the caller must set again after drawing.
Matrix4x4f SetIdentityWorldMatrix(GfxDevice& device)
{
    const Matrix4x4f saved = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity);
    return saved;
}

// Gives all instructions one job id, schedules them into a single chunk and returns after their
// writes have ended. The caller must check the chunk's vbPtr before drawing.
DynamicVBOChunkHandle ScheduleFlareGeometryJobs(GfxDevice& device, GeometryJobFunc function,
                                                GeometryJobInstruction* jobs, int32_t count, GfxPrimitiveType topology)
{
    GeometryJobTable& table = device.GetGeometryJobTable();
    const uint32_t jobId = table.GetJobIds().Allocate();
    // The id must be in every instruction before scheduling, as it is what ties them to the one
    // fence and to EndGeometryJob.
    for (int32_t i = 0; i < count; ++i)
        jobs[i].jobId = jobId;
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(function, jobs, count, topology, &chunk);
    // Where the jobs run on this thread's device, wait for them helping
    // rather than asleep in the device's end of the jobs.
    const uint32_t slot = jobId & HandleAllocator::kIndexMask;
    if (slot < table.GetSlotCount())
    {
        // Waits on a copy of the fence, leaving the table's own for the device to finish with.
        JobFence written = table.GetSlot(slot).fence;
        SyncFence(written);
    }
    // The chunk is drawn from only once its writes are ended.
    device.EndGeometryJob(jobId);
    return chunk;
}

// A null range is passed on as zero ranges.
void DrawFlareChunk(GfxDevice& device, const DynamicVBOChunkHandle& chunk, const ShaderChannelBindings& channels,
                    const DynamicVBODrawRange* range)
{
    VertexFormat* format = g_FlareVertexFormat.GetVertexFormat();
    device.GetDynamicVBO().DrawChunk(chunk, channels, kFlareVertexChannels,
                                     format != nullptr ? format->GetVertexDeclaration(channels.channelMask) : nullptr,
                                     range, range != nullptr ? 1 : 0);
}

// Writes u0, v0, u1, v1 of an image, with v counted from the top of the texture. Layout 0 has one
// wide image above a 2 x 2 group, layout 1 has one wide, two medium and then small images, and
// layouts from 2 up are grids of layout - 1 cells per side.
void GetFlareImageRect(int32_t layout, int32_t image, const Vector2f& half, float rect[4])
{
    float u0, v0, u1, v1;
    if (layout == 0)
    {
        if (image == 0)
            u0 = half.x, u1 = 1 - half.x, v0 = half.y, v1 = 0.5f - half.y;
        else
        {
            // Image 3 gives column 0, row 1: u from 0 to 0.5 and v from 0.75 to 1, before the
            // inset.
            const int32_t column = (image - 1) % 2, row = (image - 1) / 2;
            u0 = column * 0.5f + half.x, u1 = (column + 1) * 0.5f - half.x;
            v0 = 0.5f + row * 0.25f + half.y, v1 = 0.5f + (row + 1) * 0.25f - half.y;
        }
    }
    else if (layout == 1)
    {
        if (image == 0)
            u0 = 0, u1 = 1 - half.x, v0 = 0, v1 = 0.5f - half.y;
        else if (image == 1)
            u0 = 0, u1 = 0.5f - half.x, v0 = 0.5f, v1 = 0.75f - half.y;
        else if (image == 2)
            u0 = 0, u1 = 0.5f - half.x, v0 = 0.75f, v1 = 1 - half.y;
        else
        {
            // Image 4 gives column 1, row 0: u from 0.75 to 1 and v from 0.5 to 0.625, before the
            // inset.
            const int32_t column = (image - 3) % 2, row = (image - 3) / 2;
            u0 = 0.5f + column * 0.25f + half.x, u1 = 0.5f + (column + 1) * 0.25f - half.x;
            v0 = 0.5f + row * 0.125f + half.y, v1 = 0.5f + (row + 1) * 0.125f - half.y;
        }
    }
    else
    {
        // Layout 5 is a 4 x 4 grid; its image 6 lies in column 2, row 1.
        const int32_t n = layout - 1;
        const int32_t column = image % n, row = image / n;
        const float cell = 1.0f / static_cast<float>(n);
        u0 = column * cell + half.x, u1 = (column + 1) * cell - half.x;
        v0 = row * cell + half.y, v1 = (row + 1) * cell - half.y;
    }
    rect[0] = u0, rect[1] = v0, rect[2] = u1, rect[3] = v1;
}

ColorRGBA32 GammaToLinearColor32(ColorRGBA32 color)
{
    const ColorRGBA c = color.ToColorRGBA();
    ColorRGBA32 out = ColorRGBA32::FromColorRGBA(
        ColorRGBA(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a));
    // Alpha is not a gamma-encoded value, so the original byte is kept.
    out.a = color.a;
    return out;
}

// The axes are the columns of a rotation that looks from the point to the eye.
void GetBillboardAxes(const Vector3f& point, const Vector3f& eye, Vector3f& right, Vector3f& up, Vector3f* forward)
{
    Matrix3x3f rotation;
    // Looking straight up or down leaves no rotation around the y axis as up vector, so the x axis
    // takes over.
    if (!LookRotationToMatrix(eye - point, Vector3f(0, 1, 0), rotation))
        LookRotationToMatrix(eye - point, Vector3f(1, 0, 0), rotation);
    right = Vector3f(rotation.Get(0, 0), rotation.Get(1, 0), rotation.Get(2, 0));
    up = Vector3f(rotation.Get(0, 1), rotation.Get(1, 1), rotation.Get(2, 1));
    if (forward != nullptr)
        *forward = Vector3f(rotation.Get(0, 2), rotation.Get(1, 2), rotation.Get(2, 2));
}

// Places one element on the line from the flare through the screen centre and writes its four
// corners in world space.
void GenerateFlareQuad(const FlareQuadInput& input, const Matrix4x4f& cameraToWorld, bool linear, FlareVertex* out)
{
    const Vector3f& p = input.cameraSpacePosition;
    const FlareElement& element = input.element;
    float dx = p.x, dy = p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A flare at the screen centre has no direction; x is used rather than dividing by almost
    // zero.
    if (length <= 1e-5f)
        dx = 1, dy = 0;
    else
        dx /= length, dy /= length;

    float rect[4];
    GetFlareImageRect(input.textureLayout, element.imageIndex, input.halfTexel, rect);

    // Scaling by depth cancels the perspective, so an element keeps its size on screen: size 10 at
    // depth 5 gives a half extent of 0.5.
    float s = element.size * p.z * 0.01f;
    if (element.zoom)
        s *= input.brightness;
    // Unrotated, both values are s and the corners lie at plus and minus s on each axis. Rotated,
    // a corner points along the flare's direction: for direction (1, 0) and s = 1 the corners are
    // (-1.4, 0), (0, -1.4), (1.4, 0) and (0, 1.4). The factor is close to the square root of 2,
    // which keeps the square about the same size.
    const float ax = element.rotate ? 1.4f * s * dx : s;
    const float ay = element.rotate ? 1.4f * s * dy : s;

    const float k = LinearToGammaSpace(input.brightness);
    ColorRGBA color = element.color;
    // Only elements tinted by the light can opt out of fading; the others are always scaled by
    // brightness.
    if (element.useLightColor)
    {
        const float scale = element.fade ? k : 1.0f;
        color = ColorRGBA(color.r * input.flareColor.r * scale, color.g * input.flareColor.g * scale,
                          color.b * input.flareColor.b * scale, color.a * input.flareColor.a * scale);
    }
    else
        color = ColorRGBA(color.r * k, color.g * k, color.b * k, color.a * k);
    ColorRGBA32 packed = ColorRGBA32::FromColorRGBA(color);
    if (linear)
        packed = GammaToLinearColor32(packed);

    // Position 0 is the flare itself, 1 the screen centre and 2 the mirrored point. For a flare at
    // (4, 2), position 0.5 gives (2, 1) and position 2 gives (-4, -2), at unchanged depth.
    const float t = element.position;
    const Vector3f centre = cameraToWorld.MultiplyPoint3(Vector3f((1 - t) * p.x, (1 - t) * p.y, p.z));
    Vector3f right, up;
    GetBillboardAxes(centre, cameraToWorld.GetPosition(), right, up, nullptr);
    // The corners run around the quad, as the index pattern 0, 1, 2 and 0, 2, 3 requires. V is
    // flipped because the rectangle counts it from the top.
    out[0] = {centre - right * ax - up * ay, packed, Vector2f(rect[0], 1 - rect[1])};
    out[1] = {centre + right * ay - up * ax, packed, Vector2f(rect[2], 1 - rect[1])};
    out[2] = {centre + right * ax + up * ay, packed, Vector2f(rect[2], 1 - rect[3])};
    out[3] = {centre - right * ay + up * ax, packed, Vector2f(rect[0], 1 - rect[3])};
}
