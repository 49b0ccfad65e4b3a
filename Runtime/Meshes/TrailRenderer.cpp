/*
 * Keeps a ring of timed world positions for a moving object and turns it into ribbon strips per
 * camera view. Transform messages just set a mark; the per-frame RefreshSceneRegistration expires
 * old points, records at most one new one, grows the bounds and queues the trail again. The
 * renderer-type callback then hands the visible trails to BuildGeometry, whose jobs write one
 * shared vertex chunk, and FillRenderNode copies the strip record for drawing. The points block is
 * reference counted between renderer and jobs, so recording while a job holds it goes to a copy.
 */
#include "Runtime/Meshes/TrailRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/TrailStrip.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/ScratchArray.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>
#include <new>

KAVEL_IMPLEMENT_CLASS(TrailRenderer)

namespace
{
// Less 16 and divided by the element size, this gives the capacity argument of the scratch arrays
// below: 1984 / 8 = 248 pointers of 8 bytes.
constexpr size_t kStackScratchBytes = 2000;

// One trail of a strip job: what its strip needs, with one reference to
// its points block, which the job gives back.
struct TrailGeometryJobData
{
    const TrailPoints* points;
    uint32_t tail;
    uint32_t positionCount; // point count + 1
    uint32_t vertexOffset;  // bytes into the group's output
    float startWidth;
    float endWidth;
    ColorRGBA32 colors[5];
    Vector3f objectPosition;
};

// A run of consecutive trails written by one geometry job: describing and
// scheduling a job per trail cost the main thread more than building the
// strips. The job function receives the output record, which comes first;
// the trails follow, then room for the positions of the longest trail: the
// trails take their turns in it, so it stays in the cache of the job's thread.
struct TrailGroupJobData
{
    GeometryJobData output;
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    uint32_t trailCount;

    TrailGeometryJobData* Trails() { return reinterpret_cast<TrailGeometryJobData*>(this + 1); }
    // Depends on trailCount, which must be set before the first call.
    Vector3f* Positions() { return reinterpret_cast<Vector3f*>(Trails() + trailCount); }
};

size_t TrailGroupJobDataSize(uint32_t trailCount, uint32_t maxPositionCount)
{
    return sizeof(TrailGroupJobData) + sizeof(TrailGeometryJobData) * trailCount +
           sizeof(Vector3f) * maxPositionCount;
}

// Unrolls the ring into the group's positions, object first, and builds one strip from them. It
// uses the tail and count taken at scheduling, since the main thread may have moved the ring's own
// since.
void BuildTrailGeometry(TrailGroupJobData& group, TrailGeometryJobData& trail)
{
    // From the tail in storage order, written from the last position
    // backwards: the newest point lands at 1, the oldest at the end.
    Vector3f* positions = group.Positions();
    positions[0] = trail.objectPosition;
    const TrailPoints& ring = *trail.points;
    const uint32_t length = ring.GetLength();
    uint32_t at = trail.tail;
    // With length 4, tail 3 and positionCount 4, slots 3, 0 and 1 go to positions 3, 2 and 1.
    for (uint32_t i = trail.positionCount - 1; i >= 1; --i)
    {
        positions[i] = ring.points[at].position;
        at = at + 1 == length ? 0 : at + 1;
    }
    // An inverted box, so that the first point merged into it sets both corners. It is dropped
    // after the call; the renderer's bounds come from RefreshSceneRegistration.
    MinMaxAABB bounds(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    TrailStripParams strip;
    strip.vertices = reinterpret_cast<TrailVertex*>(static_cast<uint8_t*>(group.output.vertexData) + trail.vertexOffset);
    strip.bounds = &bounds;
    std::memcpy(strip.gradientKeys, trail.colors, sizeof(strip.gradientKeys));
    strip.startColor = strip.endColor = ColorRGBA32(0, 0, 0, 0);
    strip.worldToCamera = group.worldToCamera;
    strip.cameraToWorld = group.cameraToWorld;
    strip.startWidth = trail.startWidth;
    strip.endWidth = trail.endWidth;
    strip.useGradient = 1;
    BuildTrailStrip(strip, positions, static_cast<int>(trail.positionCount));
}

// Owns the group it receives: it gives back each trail's points reference, after the strip is
// built, and frees the block even when there was nothing to write to.
void TrailGeometryJob(void* userData)
{
    auto* group = static_cast<TrailGroupJobData*>(userData);
    TrailGeometryJobData* trails = group->Trails();
    for (uint32_t i = 0; i < group->trailCount; ++i)
    {
        // Without a write pointer from the chunk nothing is built.
        if (group->output.vertexData != nullptr)
            BuildTrailGeometry(*group, trails[i]);
        trails[i].points->Release();
    }
    FreeWithLabel(group, kMemTempJobAlloc);
}

// Runs shrink with the trails left to hand out, so that the last ones are
// short and the threads finish close together: each run takes 1 / (2 x
// threads) of what is left, and at least a quarter of an even share or 8
// trails, whichever is fewer, which bounds the number of jobs.
int32_t TrailGroupEnd(int32_t first, int32_t trails, int32_t threads)
{
    // The quarter share, held between 1 and 8: 100 trails on 4 threads give 100 / 16 = 6. The
    // lower limit of 1 makes each run advance, without which the loops over runs would not end.
    const int32_t smallest = std::clamp(trails / (4 * threads), 1, 8);
    const int32_t left = trails - first;
    // Rounded up and cut at the last trail. For 100 trails on 4 threads the runs are 13, 11, 10,
    // 9, 8 and 7 long, then seven of 6.
    return first + std::min(left, std::max(smallest, (left + 2 * threads - 1) / (2 * threads)));
}

// Walks the same runs as BuildGeometry, which sizes its instruction array by the result, so both
// must use the same trails and threads.
int32_t TrailGroupCount(int32_t trails, int32_t threads)
{
    int32_t count = 0;
    for (int32_t first = 0; first < trails; ++count)
        first = TrailGroupEnd(first, trails, threads);
    return count;
}

// Compares exactly, without tolerance: a slightly different view needs its own strip. A
// not-a-number element equals nothing, so such a view is rebuilt on each request.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a.m_Data[i] != b.m_Data[i])
            return false;
    return true;
}

float CurrentGameTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}
} // namespace

template <class TransferFunction> void TrailColors::Transfer(TransferFunction& transfer)
{
    static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(colors[i], kNames[i]);
}

TrailRenderer::TrailRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererTrail, label, mode), m_Points(KavelNew<TrailPoints>(label, label)),
      m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
    m_RendererData.flags &= ~(kLightProbeUsageMask | kReflectionProbeUsageMask);
    m_Strip.worldToCamera.SetIdentity();
    m_Strip.worldToClip.SetIdentity();
}

// Gives up the renderer's own reference; jobs still reading the block keep it alive with theirs.
TrailRenderer::~TrailRenderer()
{
    m_Points->Release();
}

void TrailRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageParamInt);
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererTrail].Register(&BuildVisibleTrailGeometry);
}

void TrailRenderer::CleanupClass()
{
    GlobalCallbacks::Get().rendererTypeCallbacks[kRendererTrail].Unregister(&BuildVisibleTrailGeometry);
}

void TrailRenderer::OnTransformChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<TrailRenderer*>(receiver)->TransformChanged();
}

// Sets a mark instead of recording, so several moves between two updates add at most one point, at
// the position RefreshSceneRegistration then finds.
void TrailRenderer::TransformChanged()
{
    Renderer::TransformChanged();
    m_Moved = true;
}

void TrailRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Time = 5.0f;
    m_StartWidth = 1.0f;
    m_EndWidth = 1.0f;
    for (int i = 0; i < 4; ++i)
        m_Colors.colors[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.colors[4] = ColorRGBA32(255, 255, 255, 0);
    m_MinVertexDistance = 0.1f;
    m_Autodestruct = false;
    // The first update records where the object is.
    m_Moved = true;
}

template <class TransferFunction> void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only the renderer part holds references.
    if constexpr (TransferFunction::IsRemapping())
        return;
    else
    {
        transfer.Transfer(m_Time, "m_Time", kMetaScriptField);
        transfer.Transfer(m_StartWidth, "m_StartWidth", kMetaScriptField);
        transfer.Transfer(m_EndWidth, "m_EndWidth", kMetaScriptField);
        transfer.Transfer(m_Colors, "m_Colors", kMetaScriptField);
        TRANSFER(m_MinVertexDistance);
        TRANSFER(m_Autodestruct);
        // Loaded data that switches self-destruction off also disarms it: if it is switched on
        // later, the trail must hold two points again before it can destroy its object.
        if constexpr (TransferFunction::IsReading())
            if (!m_Autodestruct)
                m_EmptiedTrigger = false;
    }
}

KAVEL_IMPLEMENT_SERIALIZE(TrailRenderer)

// ---- Points ----

void TrailRenderer::MakePointsUnique()
{
    // Copy on write. Jobs get their references from BuildGeometry on the main thread, so a count
    // of 1 cannot rise during this call; it may fall as jobs finish, which at worst costs a
    // needless copy.
    if (m_Points->GetRefCount() <= 1)
        return;
    TrailPoints* copy = KavelNew<TrailPoints>(m_Points->label, *m_Points);
    m_Points->Release();
    m_Points = copy;
}

// Appends the newest point. The live points are the count slots from tail to head, wrapping at the
// end; in an emptied ring tail is one past head, so advancing head lands on it.
void TrailRenderer::RecordPoint(const Vector3f& position, float now)
{
    MakePointsUnique();
    TrailPoints& ring = *m_Points;
    const uint32_t length = ring.GetLength();
    if (ring.count == length)
    {
        // No free slot: grow, with the live points put in order from 0.
        ScratchArray<TrailPoint, (kStackScratchBytes - 16) / sizeof(TrailPoint)> live(ring.count);
        // A full ring of length 3 with tail 1 puts slots 1, 2 and 0 into 0, 1 and 2, and the new
        // point lands at slot 3. Copying in place would overwrite slots not yet read. The first
        // point also comes this way, with length 0.
        uint32_t at = ring.tail;
        for (uint32_t i = 0; i < ring.count; ++i)
        {
            live[i] = ring.points[at];
            at = at + 1 == length ? 0 : at + 1;
        }
        ring.points.resize_uninitialized(length + 1, true);
        std::copy(live.data(), live.data() + ring.count, ring.points.data());
        ring.tail = 0;
        ring.head = ring.count;
    }
    else
        ring.head = ring.head + 1 == length ? 0 : ring.head + 1;
    ++ring.count;
    ring.points[ring.head] = {position, now};
}

// The order of steps matters: expiry comes first, so that a moved trail left without points
// records at any distance, and the self-destruction check comes after recording, to see the final
// count.
void TrailRenderer::RefreshSceneRegistration()
{
    Renderer::RefreshSceneRegistration();
    const float now = CurrentGameTime();

    // Expiry moves only the ring's indices, which jobs never read: each job
    // was given its tail and count.
    TrailPoints& ring = *m_Points;
    const uint32_t length = ring.GetLength();
    // Points lie in recording order, so the walk stops at the first one still alive. With m_Time
    // 5, a point from time 2 is kept at 7 and dropped after it.
    while (ring.count > 0 && now > ring.points[ring.tail].time + m_Time)
    {
        ring.tail = ring.tail + 1 == length ? 0 : ring.tail + 1;
        --ring.count;
    }

    if (m_Moved)
    {
        const GameObject* gameObject = GetGameObjectPtr();
        const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        const TrailPoints& points = *m_Points;
        bool record = true;
        if (points.count > 0)
        {
            const Vector3f d = position - points.points[points.head].position;
            // Measured from the last recorded point, not the last frame, so slow movement adds up
            // until it exceeds the distance. Squares save a root: 0.1 is compared as 0.01.
            record = d.x * d.x + d.y * d.y + d.z * d.z > m_MinVertexDistance * m_MinVertexDistance;
        }
        if (record)
            RecordPoint(position, now);

        // Goes through m_Points again because RecordPoint may have replaced the block that ring
        // and points refer to. A point exists here: an empty ring has just been given one.
        const Vector3f newest = m_Points->points[m_Points->head].position;
        // Half the wider end: widths 1 and 3 pad the point by 1.5 on each axis. The box grows and
        // is not reduced when points expire.
        const float h = std::max(m_StartWidth, m_EndWidth) * 0.5f;
        m_Bounds.m_Min = Vector3f(std::min(m_Bounds.m_Min.x, newest.x - h), std::min(m_Bounds.m_Min.y, newest.y - h),
                                  std::min(m_Bounds.m_Min.z, newest.z - h));
        m_Bounds.m_Max = Vector3f(std::max(m_Bounds.m_Max.x, newest.x + h), std::max(m_Bounds.m_Max.y, newest.y + h),
                                  std::max(m_Bounds.m_Max.z, newest.z + h));
        BoundsChanged();
    }

    // Two points arm the trigger, and it fires once fewer than two are left. A new trail with its
    // single first point is therefore not destroyed at once.
    if (m_Points->count > 1)
        m_EmptiedTrigger = true;
    else if (m_Autodestruct && m_EmptiedTrigger && IsWorldPlaying())
    {
        if (const GameObject* gameObject = GetGameObjectPtr())
            DestroyObjectDelayed(gameObject->GetInstanceID(), -100.0f);
    }

    // A disabled or inactive trail stays out of the list until it returns.
    if (ShouldBeInScene())
        SetPendingRegistration(true);
    m_Moved = false;
}

// The recorded box is already in world space, so x from -1 to 3 gives centre 1 and extent 2
// directly, and the local box is derived backwards through the inverse matrix.
void TrailRenderer::UpdateWorldBounds()
{
    RendererData& data = m_RendererData;
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform != nullptr)
        data.worldMatrix = transform->GetLocalToWorldMatrix();
    else
        data.worldMatrix.SetIdentity();
    data.transformType = 0;
    data.worldAABB = AABB((m_Bounds.m_Min + m_Bounds.m_Max) * 0.5f, (m_Bounds.m_Max - m_Bounds.m_Min) * 0.5f);
    Matrix4x4f inverse;
    // A matrix without an inverse, such as one with zero scale, leaves the local box equal to the
    // world box.
    if (!data.worldMatrix.InvertAffine(inverse))
        inverse.SetIdentity();
    TransformAABBCorners(data.worldAABB, inverse, data.localAABB);
}

// ---- Strips ----

void TrailRenderer::BuildGeometry(TrailRenderer* const* trails, int32_t count, const Matrix4x4f& worldToCamera,
                                  const Matrix4x4f& worldToClip, uint32_t cullingMask)
{
    if (count <= 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();

    // The trails that need a strip for this view.
    ScratchArray<TrailRenderer*, (kStackScratchBytes - 16) / sizeof(TrailRenderer*)> built(static_cast<size_t>(count));
    int32_t builtCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        TrailRenderer& trail = *trails[i];
        const StripRecord& strip = trail.m_Strip;
        // The chunk handle is part of the test because matching matrices mean nothing once the
        // chunk is gone. A repeated request for the same view costs just these comparisons.
        if (IsChunkHandleValid(vbo, strip.chunk) && strip.cullingMask == cullingMask &&
            SameMatrix(strip.worldToCamera, worldToCamera) && SameMatrix(strip.worldToClip, worldToClip))
            continue;
        if (trail.m_Points->count == 0)
            continue;
        built[static_cast<size_t>(builtCount++)] = &trail;
    }
    if (builtCount == 0)
        return;

    Matrix4x4f cameraToWorld;
    if (!worldToCamera.InvertAffine(cameraToWorld))
        cameraToWorld.SetIdentity();
    const int32_t threads = GetJobWorkerCount() + 1;
    const int32_t groupCount = TrailGroupCount(builtCount, threads);
    ScratchArray<GeometryJobInstruction, (kStackScratchBytes - 16) / sizeof(GeometryJobInstruction)> instructions(
        static_cast<size_t>(groupCount));
    int32_t jobCount = 0;
    // Bytes from the start of the chunk to the current group. The offsets rely on the
    // instructions' vertices lying back to back in array order.
    uint32_t vertexOffset = 0;
    const uint32_t jobId = device.GetGeometryJobTable().GetJobIds().Allocate();
    for (int32_t g = 0, first = 0; g < groupCount; ++g)
    {
        // Consecutive runs, so that the strips lie in the chunk in trail order.
        const int32_t end = TrailGroupEnd(first, builtCount, threads);
        uint32_t positions = 0, longest = 0;
        for (int32_t i = first; i < end; ++i)
        {
            // One more than the points, for the object's present position, with two vertices each:
            // 3 points give 4 positions and 8 vertices.
            const uint32_t trailPositions = built[static_cast<size_t>(i)]->m_Points->count + 1;
            positions += trailPositions;
            longest = std::max(longest, trailPositions);
        }
        const uint32_t trailCount = static_cast<uint32_t>(end - first);
        auto* group = static_cast<TrailGroupJobData*>(
            MallocWithLabel(TrailGroupJobDataSize(trailCount, longest), 16, kMemTempJobAlloc,
                            kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (group == nullptr)
        {
            // These trails keep their old strip records and get none this time.
            for (int32_t i = first; i < end; ++i)
                built[static_cast<size_t>(i)] = nullptr;
            // The run adds no instruction and no bytes, so the offsets of later runs stay right.
            first = end;
            continue;
        }
        new (group) TrailGroupJobData();
        group->worldToCamera = worldToCamera;
        group->cameraToWorld = cameraToWorld;
        group->trailCount = trailCount;
        TrailGeometryJobData* entries = group->Trails();
        uint32_t groupBytes = 0;
        for (int32_t i = first; i < end; ++i)
        {
            TrailRenderer& trail = *built[static_cast<size_t>(i)];
            const TrailPoints* points = trail.m_Points;
            // Must precede scheduling: from here on RecordPoint sees a shared block and works on a
            // copy while the job reads this one.
            points->AddRef();
            // Needed before the matrix is read, as a dirty renderer would give an outdated object
            // position.
            trail.RefreshBoundsIfDirty();
            const float* m = trail.m_RendererData.worldMatrix.m_Data;
            TrailGeometryJobData& entry = entries[i - first];
            entry.points = points;
            entry.tail = points->tail;
            entry.positionCount = points->count + 1;
            entry.vertexOffset = groupBytes;
            entry.startWidth = trail.m_StartWidth;
            entry.endWidth = trail.m_EndWidth;
            std::memcpy(entry.colors, trail.m_Colors.colors, sizeof(entry.colors));
            entry.objectPosition = Vector3f(m[12], m[13], m[14]);
            groupBytes += 2 * kTrailVertexStride * entry.positionCount;

            // Group offset in the chunk plus trail offset in the group. If the first group holds
            // trails of 3 and 5 points, the second strip starts after 8 vertices and the next
            // group after 20.
            trail.m_Strip.vertexOffset = vertexOffset + entry.vertexOffset;
        }
        GeometryJobInstruction& instruction = instructions[static_cast<size_t>(jobCount)];
        instruction = GeometryJobInstruction();
        instruction.jobId = jobId;
        // The job finds its write pointer in this record, so the group must stay in place until
        // the job frees it.
        instruction.output = &group->output;
        instruction.vertexStride = kTrailVertexStride;
        instruction.vertexCount = 2 * positions;
        ++jobCount;
        vertexOffset += groupBytes;
        first = end;
    }
    if (jobCount == 0)
    {
        // No group could be allocated, so no job will use the id and it goes back here.
        device.GetGeometryJobTable().GetJobIds().Free(jobId);
        return;
    }
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(&TrailGeometryJob, instructions.data(), jobCount, kPrimitiveTriangleStrip,
                                          &chunk);
    // The rest of the records while the workers wake up; the jobs do not
    // read them.
    for (int32_t i = 0; i < builtCount; ++i)
        if (TrailRenderer* trail = built[static_cast<size_t>(i)])
        {
            StripRecord& strip = trail->m_Strip;
            strip.chunk = chunk;
            strip.worldToCamera = worldToCamera;
            strip.worldToClip = worldToClip;
            strip.cullingMask = cullingMask;
        }
    // The chunk is drawn from only once its writes are ended.
    device.EndGeometryJob(jobId);
}

void BuildVisibleTrailGeometry(BaseRenderer** renderers, int32_t count, Camera& camera, const void* worldToCamera)
{
    // A light's casters pass the light here: the camera's own call builds the geometry.
    if (IsInvokingShadowCasterCallbacks())
        return;
    // Only trails are listed under their type.
    ScratchArray<TrailRenderer*, (kStackScratchBytes - 16) / sizeof(TrailRenderer*)> trails(
        static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        trails[static_cast<size_t>(i)] = static_cast<TrailRenderer*>(static_cast<Renderer*>(renderers[i]));
    TrailRenderer::BuildGeometry(trails.data(), count, *static_cast<const Matrix4x4f*>(worldToCamera),
                                 camera.GetWorldToClipMatrix(), camera.GetCullingMask());
}

int32_t TrailRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item)
{
    if (m_Points->count == 0)
        return -1;
    const int32_t index = FillRenderNodeCommon(queue, item);
    if (index == -1)
        return -1;
    auto* data =
        static_cast<TrailNodeData*>(AllocateFromScratch(*item.scratch, static_cast<int32_t>(sizeof(TrailNodeData))));
    // The node is already in the queue, so it must be given back rather than left without draw
    // data.
    if (data == nullptr)
    {
        ReleaseRenderNode(queue, static_cast<uint32_t>(index));
        return -1;
    }
    *data = TrailNodeData{m_Strip.chunk,       m_Strip.chunkValue,  m_Strip.vertexOffset,   m_Strip.worldToCamera,
                          m_Strip.worldToClip, m_Strip.cullingMask, 2 * m_Points->count + 2};
    // The data is a copy of the strip record, so building this trail for another view leaves the
    // node unchanged. Its last field counts two vertices per point and two for the object: 5
    // points give 12.
    RenderNode& node = queue.GetNode(static_cast<uint32_t>(index));
    node.customData = data;
    node.drawCallback = &DrawTrailNode;
    node.alternativeDrawCallback = nullptr;
    node.batchDrawCallback = &DrawTrailNodeBatch;
    node.cleanupCallback = nullptr;
    node.drawFlags = 1;
    return index;
}
