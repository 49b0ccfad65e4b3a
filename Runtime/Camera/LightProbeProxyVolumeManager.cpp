/*
 * Keeps the list of proxy volumes and, once per frame, brings each one's box, grid and coefficient
 * texture up to date and writes a record for it. Update() calls UpdateVolume(), which decides from
 * the refresh mode and from changes in bounds or resolution whether the coefficients are computed
 * again. That work is split into jobs that write straight into a texture's pixel memory, and the
 * calling thread waits for them before the upload. A volume's place in the list is also its
 * record's place, which is what FindVolumeIndex() hands out. The manager is reached through one
 * global pointer and a render manager hook.
 */
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"

#include "Runtime/Camera/CameraJobs.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int32_t kCellsPerJob = 64;
constexpr float kMinContributingExtentSq = 1.1920929e-7f;
constexpr int32_t kTextureHideFlags = 61;
constexpr int32_t kTextureAwakeFromCode = 4;
constexpr const char* kCoefficientTextureName = "LPPV_SHCoefficients";

LightProbeProxyVolumeManager* g_ProxyVolumeManager = nullptr;

bool UsesProxyVolume(const BaseRenderer& renderer)
{
    return GetLightProbeUsage(renderer.GetFlags()) == kLightProbeUsageProxyVolume;
}

// The id is looked up at each use instead of keeping a pointer, so a texture destroyed elsewhere
// shows up as null here. The cast relies on the ids stored in a volume coming from
// CreateProxyVolumeTexture().
Texture3D* FindTexture(InstanceID id)
{
    return id != 0 ? static_cast<Texture3D*>(Object::IDToPointer(id)) : nullptr;
}

// Clearing the id, even when the object is already gone, is what lets EnsureCoefficientTextures()
// see the slot as empty.
void DestroyTexture(InstanceID& id)
{
    if (Texture3D* texture = FindTexture(id))
        DestroySingleObject(texture);
    id = 0;
}

// Compares exactly, with no tolerance, so the smallest movement counts as a change. A NaN on
// either side makes the boxes differ, which the NaN start value of worldBounds relies on.
bool SameBounds(const AABB& a, const AABB& b)
{
    return a.m_Center.x == b.m_Center.x && a.m_Center.y == b.m_Center.y && a.m_Center.z == b.m_Center.z &&
           a.m_Extent.x == b.m_Extent.x && a.m_Extent.y == b.m_Extent.y && a.m_Extent.z == b.m_Extent.z;
}

// Where the volume's box space lies in the world: local space for the
// automatic local box, world space for the world box, local space moved by
// the origin for a custom box.
Matrix4x4f VolumeToWorld(const LightProbeProxyVolumeSettings& settings, const Matrix4x4f& localToWorld)
{
    Matrix4x4f m;
    if (settings.boundingBoxMode == kProxyVolumeBoundsAutomaticWorld)
        return m.SetIdentity();
    m = localToWorld;
    if (settings.boundingBoxMode == kProxyVolumeBoundsCustom)
        m.Translate(settings.customBoxOrigin);
    return m;
}

// Grows total by the renderer's world box (through worldToBox when given)
// when the renderer uses a proxy volume and its box is not empty.
bool AddContributingRenderer(BaseRenderer& renderer, const Matrix4x4f* worldToBox, MinMaxAABB& total)
{
    if (!UsesProxyVolume(renderer))
        return false;
    // The world box is read just below, so a pending change has to be applied first.
    renderer.RefreshBoundsIfDirty();
    AABB box = renderer.GetRendererData().worldAABB;
    const Vector3f& e = box.m_Extent;
    // Tests the squared length of the whole extent vector, so a flat box with one long side still
    // counts. The negated form also rejects NaN extents, which would otherwise spread into total.
    if (!(e.x * e.x + e.y * e.y + e.z * e.z > kMinContributingExtentSq))
        return false;
    // The box is both source and result, so the source is passed as a temporary copy.
    if (worldToBox != nullptr)
        TransformAABBCorners(AABB(box), *worldToBox, box);
    total.Encapsulate(box.m_Center - box.m_Extent);
    total.Encapsulate(box.m_Center + box.m_Extent);
    return true;
}

// The ends are inverted so that the first point encapsulated becomes both minimum and maximum.
// Averaging these values in ToCenterExtents() would give NaN, so callers make sure something was
// added first.
MinMaxAABB EmptyProxyVolumeBounds()
{
    return MinMaxAABB(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
}

AABB ToCenterExtents(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

// The bounds of the hierarchy's renderers that use a proxy volume, in world
// space or in the space worldToBox leads to; false when none contributes.
bool ContributingBounds(const dynamic_array<BaseRenderer*>& renderers, const Matrix4x4f* worldToBox, AABB& out)
{
    MinMaxAABB total = EmptyProxyVolumeBounds();
    bool any = false;
    for (BaseRenderer* renderer : renderers)
        any |= AddContributingRenderer(*renderer, worldToBox, total);
    if (any)
        out = ToCenterExtents(total);
    return any;
}

// The automatic local box: from the volume's hierarchy where the host gives
// it, else from its renderer list.
AABB AutomaticLocalBounds(const LightProbeProxyVolumeHost& host, const dynamic_array<BaseRenderer*>& renderers,
                          const Matrix4x4f& localToWorld)
{
    // A matrix without an inverse, as with a zero scale on one axis, falls back to identity, and
    // the box is then measured in world axes.
    Matrix4x4f worldToLocal;
    if (!localToWorld.InvertAffine(worldToLocal))
        worldToLocal.SetIdentity();
    if (const Transform* root = host.GetHierarchyRoot())
    {
        MinMaxAABB bounds = EmptyProxyVolumeBounds();
        AccumulateLocalRendererBounds(worldToLocal, *root, bounds);
        // No test for an empty result is needed on this path: AccumulateLocalRendererBounds() puts
        // in the default box itself before it returns.
        return ToCenterExtents(bounds);
    }
    AABB bounds;
    if (!ContributingBounds(renderers, &worldToLocal, bounds))
        bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    return bounds;
}

// The automatic world box, or the unit cube around the object's position
// when no renderer contributes.
AABB AutomaticWorldBounds(const dynamic_array<BaseRenderer*>& renderers, const Matrix4x4f& localToWorld)
{
    AABB bounds;
    if (!ContributingBounds(renderers, nullptr, bounds))
    {
        // Elements 12 to 14 hold the translation of the column-major matrix, the object's world
        // position.
        const float* m = localToWorld.m_Data;
        bounds = AABB(Vector3f(m[12], m[13], m[14]), Vector3f(0.5f, 0.5f, 0.5f));
    }
    return bounds;
}

// The first renderer in the list that uses a proxy volume lends its probe hint as the starting
// point for the tetrahedron search; -1 means there is no such renderer. It must run while
// m_Renderers still holds the list of the volume being computed.
int32_t StartTetrahedron(const dynamic_array<BaseRenderer*>& renderers)
{
    for (BaseRenderer* renderer : renderers)
        if (UsesProxyVolume(*renderer))
            return renderer->GetRendererData().lightProbeHint;
    return -1;
}

// What every coefficient job reads; on its own cache lines, as it lives on
// the stack of a thread that runs jobs too.
struct alignas(64) ProxyTexelContext
{
    LightmapSnapshot snapshot;
    AABB samplingBox;
    int32_t resolution[3];
    Matrix4x4f cellToWorld;
    bool argbFloatTexture;
    float* texels; // four floats each
};

// One job's cells: a run in cell order, with the search hint it starts from.
struct ProxyTexelJob
{
    const ProxyTexelContext* context;
    int32_t firstCell;
    int32_t cellCount;
    int32_t hint;
};

// Walks one run of cells: finds the tetrahedron around each cell's world position, interpolates
// the probes there and packs one texel per colour channel. Each cell owns its own texels, so jobs
// can write into the shared buffer without locking.
void ProxyTexelJobFunc(void* userData, unsigned index)
{
    // Neighbouring records share cache lines and run on other threads at
    // the same time: the record is only read, the running hint kept here.
    const ProxyTexelJob job = static_cast<const ProxyTexelJob*>(userData)[index];
    const ProxyTexelContext& c = *job.context;
    const int32_t rx = c.resolution[0], ry = c.resolution[1];
    int32_t hint = job.hint;
    for (int32_t cell = job.firstCell; cell < job.firstCell + job.cellCount; ++cell)
    {
        // x runs fastest, then y, then z. In a 4 x 2 x 2 grid cell 13 is x = 1, y = 1, z = 1; its
        // row starts at texel 48, so red goes to texel 49, green to 53 and blue to 57.
        const int32_t x = cell % rx, y = cell / rx % ry, z = cell / (rx * ry);
        const Vector3f position =
            c.cellToWorld.MultiplyPoint3(ProxyVolumeCellPosition(c.samplingBox, c.resolution, x, y, z));
        const LightProbeSampling sampling = FindProbeTetrahedron(c.snapshot, position, hint);
        // The next cell is usually the x neighbour, so its search starts from the tetrahedron just
        // found.
        hint = sampling.index;
        SphericalHarmonicsL2 sh;
        InterpolateProbeSH(c.snapshot, sampling, sh);
        // A row holds red, green and blue runs of rx texels, then rx unused.
        const size_t red = (size_t(z) * ry + y) * 4 * rx + x;
        for (int channel = 0; channel < SphericalHarmonicsL2::kColorChannels; ++channel)
            PackProxyVolumeTexel(&sh.sh[channel * SphericalHarmonicsL2::kCoefficientCount], c.argbFloatTexture,
                                 c.texels + 4 * (red + size_t(channel) * rx));
    }
}

void UpdateLightProbeProxyVolumesHook()
{
    if (g_ProxyVolumeManager != nullptr)
        g_ProxyVolumeManager->Update();
}
} // namespace

// Requires pixels to be aligned for float and to hold 4 * x * y * z texels of four floats, the
// size CreateProxyVolumeTexture() gives. The snapshot is taken once, so all jobs of a volume read
// the same one.
void ComputeProxyVolumeTexels(const AABB& samplingBox, const int32_t resolution[3], const Matrix4x4f& cellToWorld,
                              int32_t startTetrahedron, bool argbFloatTexture, uint8_t* pixels)
{
    ProxyTexelContext context;
    TakeLightmapSnapshot(context.snapshot);
    context.samplingBox = samplingBox;
    std::copy(resolution, resolution + 3, context.resolution);
    context.cellToWorld = cellToWorld;
    context.argbFloatTexture = argbFloatTexture;
    context.texels = reinterpret_cast<float*>(pixels);

    const int32_t cells = resolution[0] * resolution[1] * resolution[2];
    // Rounds up so that a partial run gets its own job: 100 cells give 2 jobs, of 64 and 36 cells.
    // The largest grid, 32 on each axis, has 32768 cells and gives 512 jobs.
    const int32_t jobCount = (cells + kCellsPerJob - 1) / kCellsPerJob;
    dynamic_array<ProxyTexelJob> jobs(kMemTempJobAlloc);
    // The storage may start uninitialised because the loop below writes every entry before
    // scheduling.
    jobs.resize_uninitialized(static_cast<size_t>(jobCount));
    for (int32_t i = 0; i < jobCount; ++i)
        jobs[i] = {&context, i * kCellsPerJob, std::min(kCellsPerJob, cells - i * kCellsPerJob), startTetrahedron};
    JobFence fence;
    ScheduleCameraJobForEach(fence, &ProxyTexelJobFunc, jobs.data(), jobCount, nullptr, JobFence());
    // The texels are uploaded, and the job list freed, only once all are written.
    SyncFence(fence);
}

// Recurses through the children with one shared box, taking an object's own renderers before those
// below it. A missing or inactive object ends the descent, but the default-box step at the end
// still runs for it.
void AccumulateLocalRendererBounds(const Matrix4x4f& worldToVolume, const Transform& transform, MinMaxAABB& bounds)
{
    const GameObject* object = transform.GetGameObjectPtr();
    if (object != nullptr && object->IsActiveInHierarchy())
    {
        for (int32_t i = 0; i < object->GetComponentCount(); ++i)
        {
            Component* component = object->GetComponentPtrAtIndex(i);
            if (component->IsDerivedFrom(Renderer::kClassID))
                AddContributingRenderer(*static_cast<Renderer*>(component), &worldToVolume, bounds);
        }
        for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
            AccumulateLocalRendererBounds(worldToVolume, transform.GetChild(i), bounds);
    }
    // At every level, as the recursion goes: a subtree without renderers
    // visited first already adds the default box.
    const Vector3f inf(INFINITY, INFINITY, INFINITY);
    // The order of children matters. Under a root without renderers, take child A with none and
    // child B with a box from 2 to 3 on each axis: visiting A first gives -0.5 to 3, visiting B
    // first gives 2 to 3.
    if (bounds.m_Min == inf || bounds.m_Max == -inf)
    {
        bounds.Encapsulate(Vector3f(-0.5f, -0.5f, -0.5f));
        bounds.Encapsulate(Vector3f(0.5f, 0.5f, 0.5f));
    }
}

// Appends to out without clearing it, which UpdateVolume() does for its own list. Unlike
// AccumulateLocalRendererBounds(), it does not look at whether objects are active, nor whether
// renderers use a proxy volume; ContributingBounds() and StartTetrahedron() filter by usage later.
void CollectHierarchyRenderers(const GameObject& root, dynamic_array<BaseRenderer*>& out)
{
    for (int32_t i = 0; i < root.GetComponentCount(); ++i)
    {
        Component* component = root.GetComponentPtrAtIndex(i);
        if (component->IsDerivedFrom(Renderer::kClassID))
            out.push_back(static_cast<Renderer*>(component));
    }
    const Transform* transform = root.QueryTransform();
    if (transform == nullptr)
        return;
    // A child transform without a game object is passed over together with everything below it.
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (const GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectHierarchyRenderers(*child, out);
}

Texture3D* CreateProxyVolumeTexture(const int32_t resolution[3], const char* name)
{
    auto* texture = static_cast<Texture3D*>(Object::Produce(Texture3D::kClassID));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    // The width is four times the x resolution: one run of texels for each colour channel and one
    // left unused, matching the row layout written by ProxyTexelJobFunc().
    if (!texture->InitTexture(4 * resolution[0], resolution[1], resolution[2], kTexFormatARGBFloat, false))
    {
        // The object exists already when the size is refused, so it is destroyed here instead of
        // being left without an owner.
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    texture->SetHideFlags(kTextureHideFlags);
    texture->SetFilterMode(1);
    texture->SetAnisoLevel(0);
    texture->SetWrapMode(1);
    // Comes after the name, flags and sampling settings, so that they are in place when the
    // texture wakes.
    texture->AwakeAfterLoad(kTextureAwakeFromCode);
    return texture;
}

// The records are held by pointer because the header only declares ProxyVolumeData. The probe
// callback gets this object as its user data, so the manager must stay at one address while
// registered.
LightProbeProxyVolumeManager::LightProbeProxyVolumeManager()
    : m_Volumes(kMemRenderer), m_Records(KavelNew<dynamic_array<ProxyVolumeData>>(kMemRenderer, kMemRenderer)),
      m_Renderers(kMemRenderer)
{
    GlobalCallbacks::Get().probeDataChanged.Register(&OnProbesChanged, this);
}

// Unregisters first, so that a probe change can't call into a manager being torn down. Each
// RemoveVolume() call then takes one entry off the list, which ends the loop, and the textures go
// with the volumes.
LightProbeProxyVolumeManager::~LightProbeProxyVolumeManager()
{
    GlobalCallbacks::Get().probeDataChanged.Unregister(&OnProbesChanged);
    while (!m_Volumes.empty())
        RemoveVolume(*m_Volumes.back()->host);
    KavelDelete(m_Records, kMemRenderer);
}

void LightProbeProxyVolumeManager::OnProbesChanged(const void* manager)
{
    // The callback signature passes user data as const; the cast is valid because the constructor
    // registered a non-const object.
    const_cast<LightProbeProxyVolumeManager*>(static_cast<const LightProbeProxyVolumeManager*>(manager))
        ->MarkAutomaticVolumesDirty();
}

// Adding a listed host again does nothing. RemoveVolume() stops at the first match, so a duplicate
// would stay behind with a pointer to a host that may be gone.
void LightProbeProxyVolumeManager::AddVolume(LightProbeProxyVolumeHost& host)
{
    if (FindVolume(host) != nullptr)
        return;
    auto* volume = KavelNew<LightProbeProxyVolumeState>(kMemRenderer);
    volume->host = &host;
    m_Volumes.push_back(volume);
}

void LightProbeProxyVolumeManager::RemoveVolume(LightProbeProxyVolumeHost& host)
{
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        LightProbeProxyVolumeState* volume = m_Volumes[i];
        if (volume->host != &host)
            continue;
        DestroyTexture(volume->textures[0]);
        DestroyTexture(volume->textures[1]);
        // erase() keeps the order of the rest and moves later volumes down one place; Update()
        // hands out their new indices and rebuilds the records.
        m_Volumes.erase(m_Volumes.begin() + static_cast<std::ptrdiff_t>(i));
        KavelDelete(volume, kMemRenderer);
        return;
    }
}

LightProbeProxyVolumeState* LightProbeProxyVolumeManager::FindVolume(const LightProbeProxyVolumeHost& host)
{
    for (LightProbeProxyVolumeState* volume : m_Volumes)
        if (volume->host == &host)
            return volume;
    return nullptr;
}

void LightProbeProxyVolumeManager::RequestUpdate(LightProbeProxyVolumeHost& host)
{
    if (LightProbeProxyVolumeState* volume = FindVolume(host))
        volume->dirty = true;
}

// Skips the other modes: mode 1 recomputes in each update anyway, and the rest wait for
// RequestUpdate().
void LightProbeProxyVolumeManager::MarkAutomaticVolumesDirty()
{
    for (LightProbeProxyVolumeState* volume : m_Volumes)
        if (volume->host->GetSettings().refreshMode == 0)
            volume->dirty = true;
}

// Rebuilds all records from scratch. Unsupported frames still refresh bounds and resolution in
// UpdateVolume(), but compute no coefficients.
void LightProbeProxyVolumeManager::Update()
{
    m_Records->clear();
    LightProbeDataView probes;
    const LightingSceneSource& lighting = GetLightingSceneSource();
    // The order matters: probeCount is read only after GetLightProbeData() has reported success.
    // The result holds until the next update and also gates FindVolumeIndex().
    m_Supported = lighting.HasLightProbes() && lighting.GetLightProbeData(probes) && probes.probeCount > 0 &&
                  IsProxyVolumeSupported(GetGraphicsCaps());
    m_Records->reserve(m_Volumes.size());
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        LightProbeProxyVolumeState& volume = *m_Volumes[i];
        volume.index = static_cast<int32_t>(i);
        // Runs before the record is filled, because it can change the bounds and resolution and
        // switch which texture is current.
        UpdateVolume(volume);

        ProxyVolumeData record;
        // A volume without a texture still adds this zeroed record, so that record i keeps
        // belonging to volume i.
        std::memset(&record, 0, sizeof record);
        if (const Texture3D* texture = FindTexture(volume.textures[volume.current]))
        {
            const LightProbeProxyVolumeSettings& settings = volume.host->GetSettings();
            // The same sampling box that ComputeVolumeCoefficients() places its cells in, so the
            // record's box and the texture's cells describe the same region.
            const AABB box = ComputeProxyVolumeSamplingBox(volume.bounds, volume.resolution, settings.probePositionMode);
            record.texture = texture->GetTextureID();
            record.parameter = texture->GetTexelSizeX();
            record.boundsCenter = box.m_Center;
            record.boundsExtents = box.m_Extent;
            if (!volume.host->GetLocalToWorld().InvertAffine(record.worldToObject))
                record.worldToObject.SetIdentity();
            if (settings.boundingBoxMode == kProxyVolumeBoundsCustom)
            {
                // Undoes VolumeToWorld(): that one moves by the origin and then goes to world
                // space, so here the world is taken to local space first and the origin subtracted
                // after. Swapping the factors would apply the offset in world units.
                Matrix4x4f move;
                move.SetTranslate(-settings.customBoxOrigin);
                record.worldToObject = move * record.worldToObject;
            }
            // 1 for the local and custom boxes, whose centre and extents are given in the space
            // worldToObject leads to; 0 for the world box.
            record.flags = settings.boundingBoxMode != kProxyVolumeBoundsAutomaticWorld ? 1 : 0;
        }
        m_Records->push_back(record);
    }
}

// Works in a fixed order: bounds, then the resolution derived from them, then textures of that
// resolution, then their contents. m_Renderers is scratch shared by all volumes; it is filled here
// and read again by StartTetrahedron() at the end, so nothing in between may refill it.
void LightProbeProxyVolumeManager::UpdateVolume(LightProbeProxyVolumeState& volume)
{
    LightProbeProxyVolumeHost& host = *volume.host;
    LightProbeProxyVolumeSettings& settings = host.GetSettings();
    const Matrix4x4f localToWorld = host.GetLocalToWorld();
    const bool automaticRefresh = settings.refreshMode == 0;
    m_Renderers.clear();
    host.GetHierarchyRenderers(m_Renderers);

    // Bounds.
    if (settings.boundingBoxMode == kProxyVolumeBoundsCustom)
    {
        const Vector3f& size = settings.customBoxSize;
        // All three sides must be infinite. The values are written into the host's own settings,
        // so later updates find a finite size and keep it.
        if (std::isinf(size.x) && std::isinf(size.y) && std::isinf(size.z))
        {
            const AABB automatic = AutomaticLocalBounds(host, m_Renderers, localToWorld);
            settings.customBoxSize = automatic.m_Extent * 2.0f;
            settings.customBoxOrigin = automatic.m_Center;
        }
        // Centred on zero because the origin is applied by VolumeToWorld(). An automatic box from
        // -1 to 3 on x gives size 4 and origin 1, and here extent 2 around 0.
        volume.bounds = AABB(Vector3f(0, 0, 0), settings.customBoxSize * 0.5f);
    }
    else
        volume.bounds = settings.boundingBoxMode == kProxyVolumeBoundsAutomaticWorld
                            ? AutomaticWorldBounds(m_Renderers, localToWorld)
                            : AutomaticLocalBounds(host, m_Renderers, localToWorld);
    const Matrix4x4f volumeToWorld = VolumeToWorld(settings, localToWorld);
    AABB worldBounds;
    TransformAABBCorners(volume.bounds, volumeToWorld, worldBounds);
    // Compared in world space, so moving, turning or scaling the object counts as a change even
    // when the local box stays the same.
    if (automaticRefresh && !SameBounds(worldBounds, volume.worldBounds))
        volume.dirty = true;
    volume.worldBounds = worldBounds;

    // Resolution.
    Vector3f boxSize = volume.bounds.m_Extent * 2.0f;
    // The world box is already in world units; scaling it again would count the scale twice. The
    // absolute value keeps sizes positive for mirrored objects: extent 1 at scale -3 gives 6,
    // which at density 1 becomes 8 cells.
    if (settings.boundingBoxMode != kProxyVolumeBoundsAutomaticWorld)
    {
        const Vector3f scale = host.GetWorldScale();
        boxSize = Vector3f(boxSize.x * std::fabs(scale.x), boxSize.y * std::fabs(scale.y),
                           boxSize.z * std::fabs(scale.z));
    }
    int32_t resolution[3];
    ComputeProxyVolumeResolution(settings, boxSize, resolution);
    if (automaticRefresh && !std::equal(resolution, resolution + 3, volume.resolution))
        volume.dirty = true;
    std::copy(resolution, resolution + 3, volume.resolution);

    // Coefficients.
    if (!m_Supported || !(settings.refreshMode == 1 || volume.dirty))
        return;
    // Must come before the computation, which writes as many texels as the resolution asks for and
    // doesn't check the buffer's size.
    EnsureCoefficientTextures(volume, resolution);
    ComputeVolumeCoefficients(volume);
    volume.dirty = false;
}

void LightProbeProxyVolumeManager::EnsureCoefficientTextures(LightProbeProxyVolumeState& volume,
                                                             const int32_t resolution[3])
{
    // Taken by reference, since both the destroy and the create step write the slot. When creation
    // fails the id stays 0, and the next call tries again.
    for (InstanceID& id : volume.textures)
    {
        const Texture3D* texture = FindTexture(id);
        if (texture != nullptr && (texture->GetDataWidth() != 4 * resolution[0] ||
                                   texture->GetDataHeight() != resolution[1] || texture->GetDepth() != resolution[2]))
            DestroyTexture(id);
        if (FindTexture(id) == nullptr)
        {
            Texture3D* made = CreateProxyVolumeTexture(resolution, kCoefficientTextureName);
            id = made != nullptr ? made->GetInstanceID() : 0;
        }
    }
}

void LightProbeProxyVolumeManager::ComputeVolumeCoefficients(LightProbeProxyVolumeState& volume)
{
    // The texture the previous frame's draws used stays as it was.
    volume.current ^= 1;
    Texture3D* texture = FindTexture(volume.textures[volume.current]);
    if (texture == nullptr || texture->GetWritablePixelData() == nullptr)
        return;
    const LightProbeProxyVolumeSettings& settings = volume.host->GetSettings();
    const AABB box = ComputeProxyVolumeSamplingBox(volume.bounds, volume.resolution, settings.probePositionMode);
    ComputeProxyVolumeTexels(box, volume.resolution, VolumeToWorld(settings, volume.host->GetLocalToWorld()),
                             StartTetrahedron(m_Renderers),
                             GetGraphicsCaps().textureFormatSupported[kTexFormatARGBFloat],
                             texture->GetWritablePixelData());
    // Uploads the pixels; the jobs have finished by now because ComputeProxyVolumeTexels() waits
    // for its fence.
    texture->Apply(false, false);
}

int16_t LightProbeProxyVolumeManager::FindVolumeIndexOnObject(InstanceID gameObject) const
{
    if (gameObject == 0)
        return -1;
    for (const LightProbeProxyVolumeState* volume : m_Volumes)
        if (volume->host->GetGameObjectID() == gameObject)
            return volume->index <= std::numeric_limits<int16_t>::max() ? static_cast<int16_t>(volume->index) : -1;
    return -1;
}

int16_t LightProbeProxyVolumeManager::FindVolumeIndex(const BaseRenderer& renderer) const
{
    if (!m_Supported)
        return -1;
    // Only renderer types up to this limit are components with a game object, so the cast to
    // Renderer depends on this test. Other types go straight to the override.
    if (renderer.GetRendererType() <= kLastRendererComponentType)
    {
        const GameObject* gameObject = static_cast<const Renderer&>(renderer).GetGameObjectPtr();
        const int16_t own = FindVolumeIndexOnObject(gameObject != nullptr ? gameObject->GetInstanceID() : 0);
        if (own != -1)
            return own;
    }
    return FindVolumeIndexOnObject(renderer.GetRendererData().lightProbeVolumeOverride);
}

// A second call changes nothing. The current hooks are copied, one entry replaced and the whole
// set written back, so the other hooks keep their values.
void CreateLightProbeProxyVolumeManager()
{
    if (g_ProxyVolumeManager != nullptr)
        return;
    g_ProxyVolumeManager = KavelNew<LightProbeProxyVolumeManager>(kMemRenderer);
    RenderModuleHooks hooks = GetRenderModuleHooks();
    hooks.updateLightProbeProxyVolumes = &UpdateLightProbeProxyVolumesHook;
    SetRenderModuleHooks(&hooks);
}

// Takes the hook out before deleting the manager, and only when the slot still holds this file's
// function, so that a hook set by someone else stays in place. Calling it without a manager does
// nothing.
void DestroyLightProbeProxyVolumeManager()
{
    if (g_ProxyVolumeManager == nullptr)
        return;
    RenderModuleHooks hooks = GetRenderModuleHooks();
    if (hooks.updateLightProbeProxyVolumes == &UpdateLightProbeProxyVolumesHook)
    {
        hooks.updateLightProbeProxyVolumes = nullptr;
        SetRenderModuleHooks(&hooks);
    }
    KavelDelete(g_ProxyVolumeManager, kMemRenderer);
    g_ProxyVolumeManager = nullptr;
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManagerPtr()
{
    return g_ProxyVolumeManager;
}
