/*
 * Bounces particles off planes or off physics colliders, and removes particles while queueing what
 * their birth, collision or death should spawn. For plane mode, PreparePlanes builds world-space
 * planes, TransformPlanesToLocal carries them into the simulation space when needed, and Update
 * then finds at most one plane per particle before responding to it. World mode takes the planes
 * from physics queries, which below the high quality setting are limited by a budget and backed by
 * a voxel cache. The response rewrites position, velocity and age in the particle storage and
 * appends collision events, which are sorted so that SendCollisionMessages can notify each object
 * once. Removal swaps the last particle into the gap, so callers carry a running count and resize
 * the storage at the end.
 */
#include "Runtime/Core/Geometry/VoxelHitCache.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Modules/ParticlePhysicsRecords.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Particle motion, sub-emission requests and removal.

void GetParticleWorldMotion(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                            const ParticleStorage& storage, size_t index, Vector3f& position, Vector3f& velocity)
{
    position = Vector3f(storage.positionX[index], storage.positionY[index], storage.positionZ[index]);
    // The motion is the sum of the simulated and the animated velocity; the two are stored apart,
    // and code that writes a velocity back has to take the animated part out again.
    velocity = Vector3f(storage.velocityX[index] + storage.animatedVelocityX[index],
                        storage.velocityY[index] + storage.animatedVelocityY[index],
                        storage.velocityZ[index] + storage.animatedVelocityZ[index]);
    // With moveWithTransform the stored values are local to the system, so the point and the
    // direction each need their own kind of transform; otherwise they are in world space already.
    if (settings.moveWithTransform)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
}

namespace
{
// The count of the first burst slot, drawn as the emission draws burst counts.
int32_t DrawFirstBurst(const EmissionModule& emission, Rand& rand)
{
    // Works in 64 bits so that the difference of two extreme counts can't overflow. The second
    // bound is excluded: 2 and 5 give 2, 3 or 4, while the reversed pair 5 and 2 gives 5, 4 or 3.
    // Equal bounds take no random draw.
    const int64_t m = emission.burstMinCounts[0];
    const int64_t M = emission.burstMaxCounts[0];
    int64_t n = m;
    if (m < M)
        n = m + static_cast<int64_t>(rand.Get() % static_cast<uint64_t>(M - m));
    else if (m > M)
        n = m - static_cast<int64_t>(rand.Get() % static_cast<uint64_t>(m - M));
    return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}
} // namespace

// Turns one particle's birth, collision or death into a spawn request. A birth runs the target's
// emission over the step ending at t1, while the other kinds use just the first burst slot and
// ignore t1, dt and duration. A null target or an empty result queues nothing.
void QueueSubEmission(float* carry, SubEmitterSnapshot& snapshot, const ParticleSystemMainSettings& settings,
                      PlaybackState& state, const ParticleStorage& storage, int32_t kind, int32_t indexInKind,
                      size_t particleIndex, float t1, float dt, float duration)
{
    if (snapshot.target == nullptr)
        return;
    Vector3f position, velocity;
    GetParticleWorldMotion(settings, state, storage, particleIndex, position, velocity);
    // The snapshot's own copy of the target's generator: parents sharing a
    // target run in different jobs.
    Rand& rand = snapshot.emission.random;
    SpawnRequest request{0.0f, 0.0f, position, velocity, kind, indexInKind, 0, 0, 0.0001f, 0.0001f, 0.0f};
    if (kind == kSubEmitterBirth)
    {
        // Carry is two floats that persist between calls for a continuing birth emission: spacing
        // first, then remainder. Without a caller's pair, emission starts from zeros that are
        // dropped on return.
        float local[2] = {0.0f, 0.0f};
        float* c = carry != nullptr ? carry : local;
        const EmissionModule::Counts counts =
            snapshot.emission.Emit(c, rand, velocity, std::max(t1 - dt, 0.0f), t1, dt, duration);
        if (counts.total <= 0)
            return;
        request.spacing = c[0];
        request.carry = c[1];
        request.count = counts.total;
        request.spacedCount = counts.continuous;
        request.stepLength = dt;
        request.emissionTime = t1;
    }
    else
    {
        if (snapshot.emission.m_BurstCount <= 0)
            return;
        request.count = DrawFirstBurst(snapshot.emission, rand);
        if (request.count <= 0)
            return;
    }
    // A full queue drops the request without a report. The check comes last, so any random draw
    // for it has already advanced the generator.
    if (state.spawnQueue.size() >= state.spawnQueueCapacity)
        return;
    state.spawnQueue.push_back(request);
}

// Removes by overwriting the particle with the last live one and shrinking the caller's count.
// With a count of 5, killing index 1 copies particle 4 into slot 1 and leaves a count of 4;
// killing index 4 copies nothing. The index must be below the count, the caller must look at the
// same index again, and the storage keeps its old size until the caller resizes it.
void ParticleSystem::KillParticle(const ParticleSystemMainSettings& settings, PlaybackState& state,
                                  ParticleStorage& storage, size_t index, size_t& count)
{
    // Death requests read the particle's position and velocity from storage, so they must be
    // queued before the copy below overwrites that slot.
    SubEmitterSnapshot* deaths = state.subEmitters[kSubEmitterDeath];
    for (int32_t d = 0; d < state.subEmitterCounts[kSubEmitterDeath]; ++d)
        QueueSubEmission(nullptr, deaths[d], settings, state, storage, kSubEmitterDeath, d, index, 0.0001f, 0.0001f,
                         1.0f);
    --count;
    if (index != count)
        storage.CopyParticle(index, count);
}

void ParticleSystem::KillParticle(size_t index, size_t& count)
{
    KillParticle(*m_Settings, *m_State, *m_Storage, index, count);
}

// ---------------------------------------------------------------------------
// Events and messages.

void ClearCollisionEvents(ParticleStorage& storage)
{
    storage.collisionEvents.clear();
}

// Puts events for the same object next to each other, which is what lets SendCollisionMessages
// drop repeats by comparing with the previous id alone. Events with equal ids end up in no
// particular order.
void SortCollisionEvents(ParticleStorage& storage)
{
    std::sort(storage.collisionEvents.begin(), storage.collisionEvents.end(),
              [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b)
              { return a.secondInstanceID < b.secondInstanceID; });
}

// Sends one pair of messages per run of equal ids, each side receiving the other game object as
// its argument. Unsorted events would notify the same object several times.
void SendCollisionMessages(ParticleStorage& storage, ParticleSystem& system)
{
    GameObject* own = system.GetGameObjectPtr();
    if (own == nullptr)
        return;
    int32_t last = -1;
    for (const ParticleCollisionEvent& event : storage.collisionEvents)
    {
        if (event.secondInstanceID == last)
            continue;
        // The id may name a game object or a component. Plane collisions store the id of a
        // Transform, so they take the component branch to reach its game object.
        Object* object = Object::IDToPointer(event.secondInstanceID);
        GameObject* other = nullptr;
        if (object != nullptr && object->IsDerivedFrom(GameObject::kClassID))
            other = static_cast<GameObject*>(object);
        else if (object != nullptr && object->IsDerivedFrom(Component::kClassID))
            other = static_cast<Component*>(object)->GetGameObjectPtr();
        // Nothing found: the next event of the same id tries again.
        if (other == nullptr)
            continue;
        last = event.secondInstanceID;
        MessageData toOwn;
        toOwn.SetPointer(other, GameObject::kClassID);
        own->SendMessage(kOnParticleCollision, toOwn);
        MessageData toOther;
        toOther.SetPointer(own, GameObject::kClassID);
        other->SendMessage(kOnParticleCollision, toOther);
        // A handler may have destroyed the system's game object.
        own = system.GetGameObjectPtr();
        if (own == nullptr)
            return;
    }
}

// Notifies first and removes afterwards, so that particles whose age a handler has raised to 100
// or more go in this same call. The count is read after the message for the same reason.
void SendTriggerMessage(ParticleSystem& system, const ParticleSystemMainSettings& settings, PlaybackState& state,
                        ParticleStorage& storage)
{
    if (GameObject* gameObject = system.GetGameObjectPtr())
        gameObject->SendMessage(kOnParticleTrigger);
    size_t count = storage.GetParticleCount();
    // The index advances just for survivors, because a kill puts an untested particle into slot i.
    for (size_t i = 0; i < count;)
    {
        if (storage.age[i] >= 100.0f)
            ParticleSystem::KillParticle(settings, state, storage, i, count);
        else
            ++i;
    }
    storage.Resize(count);
}

void ClearTriggerLists(ParticleStorage& storage)
{
    storage.triggerInside.clear();
    storage.triggerOutside.clear();
    storage.triggerEnter.clear();
    storage.triggerExit.clear();
}

// ---------------------------------------------------------------------------
// The collision module.

CollisionCacheHolder::~CollisionCacheHolder()
{
    delete m_Cache;
}

// Creates the cache on first use, and the holder owns it from then on. Readers use GetIfMade
// instead, so a mere lookup doesn't allocate one.
VoxelHitCache& CollisionCacheHolder::Get()
{
    if (m_Cache == nullptr)
        m_Cache = new VoxelHitCache();
    return *m_Cache;
}

namespace
{
// A world-space plane n·x + d = 0 carried into the space of worldToLocal.
void PlaneToSpace(const Matrix4x4f& worldToLocal, Vector3f& normal, float& distance)
{
    // For a unit normal this is the plane's point nearest the origin. Moving it as a point and the
    // normal as a direction gives the new plane: normal (0,1,0) with distance -2 yields (0,2,0),
    // which a shift of -5 in y takes to (0,-3,0), so the new distance is 3.
    const Vector3f point = normal * -distance;
    Vector3f n = worldToLocal.MultiplyVector3(normal);
    const float length = Magnitude(n);
    // A matrix that shrinks the normal to almost nothing would make the division blow up, so a
    // fixed axis stands in.
    n = length > 1e-5f ? n / length : Vector3f(0.0f, 0.0f, 1.0f);
    normal = n;
    distance = -Dot(n, worldToLocal.MultiplyPoint3(point));
}

// One particle's plane of this update.
struct ParticleCollisionRecord
{
    Vector3f normal;
    // FLT_MAX: no plane.
    float distance;
    // Bit 0: found by a query of this update without the cache; bits 1-31
    // the collider id.
    uint32_t bits;
    int32_t secondID;
};

constexpr uint32_t kFreshQueryBit = 1u;
// Equals ColliderBits(-1), so ColliderOf reads it back as -1, whether or not the fresh bit is
// added.
constexpr uint32_t kNoColliderBits = ~kFreshQueryBit;

inline uint32_t ColliderBits(int32_t id)
{
    // Makes room for the flag in bit 0: id 5 becomes 10, or 11 when fresh, and ColliderOf returns
    // 5 for both. The top bit of the id is shifted out, so an id must fit in 31 signed bits to
    // survive.
    return static_cast<uint32_t>(id) << 1;
}
inline int32_t ColliderOf(uint32_t bits)
{
    // The cast to signed comes before the shift so that the sign is carried down and negative ids
    // come back negative.
    return static_cast<int32_t>(bits) >> 1;
}

// Half of the largest axis, scaled, so a stretched particle is treated as a sphere around its
// longest side: sizes 2, 3 and 1 with a scale of 0.5 give 0.75.
inline float ParticleRadius(const ParticleStorage& storage, size_t i, float radiusScale)
{
    float size = storage.sizeX[i];
    if (storage.has3DSize)
        size = std::max({size, storage.sizeY[i], storage.sizeZ[i]});
    return size * 0.5f * radiusScale;
}

inline Vector3f PositionOf(const ParticleStorage& storage, size_t i)
{
    return Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
}

inline Vector3f MotionOf(const ParticleStorage& storage, size_t i)
{
    return Vector3f(storage.velocityX[i] + storage.animatedVelocityX[i],
                    storage.velocityY[i] + storage.animatedVelocityY[i],
                    storage.velocityZ[i] + storage.animatedVelocityZ[i]);
}

// The cache keeps a world-space plane in its 16 bytes.
VoxelHitData PackPlane(const Vector3f& normal, float distance)
{
    VoxelHitData data;
    const float values[4] = {normal.x, normal.y, normal.z, distance};
    std::memcpy(data.bytes, values, sizeof(values));
    return data;
}

void UnpackPlane(const VoxelHitData& data, Vector3f& normal, float& distance)
{
    float values[4];
    std::memcpy(values, data.bytes, sizeof(values));
    normal = Vector3f(values[0], values[1], values[2]);
    distance = values[3];
}

// Holds the state of one collision update. Record i - m_First belongs to particle i, and the
// particle count must not change between construction and Respond.
class CollisionPass
{
public:
    CollisionPass(CollisionModule& module, const ParticleSystemMainSettings& settings, PlaybackState& state,
                  ParticleStorage& storage, size_t first, float dt)
        : m_Module(module), m_Settings(settings), m_State(state), m_Storage(storage), m_First(first), m_DT(dt),
          m_Local(settings.moveWithTransform), m_Records(kMemTempAlloc)
    {
        // The records start uninitialised, so one of the Detect methods has to set every distance
        // before Respond reads it.
        m_Records.resize_uninitialized(storage.GetParticleCount() - first);
    }

    // Takes the first plane in list order that the particle touches, not the nearest. The planes
    // must already be in the same space as the particle positions.
    void DetectPlanes()
    {
        const dynamic_array<ParticleCollisionPlane>& planes = m_State.collisionPlanes;
        const size_t count = m_Storage.GetParticleCount();
        for (size_t i = m_First; i < count; ++i)
        {
            ParticleCollisionRecord& record = m_Records[i - m_First];
            record.distance = FLT_MAX;
            const float r = ParticleRadius(m_Storage, i, m_Module.radiusScale);
            const Vector3f p = PositionOf(m_Storage, i);
            for (const ParticleCollisionPlane& plane : planes)
            {
                // A signed distance, so everything behind the plane counts too. For the plane y =
                // 0 and radius 0.5, heights 0.4 and -10 hit while 0.6 misses.
                if (plane.distance + Dot(plane.normal, p) <= r)
                {
                    record.normal = plane.normal;
                    record.distance = plane.distance;
                    record.bits = ColliderBits(plane.instanceID);
                    record.secondID = plane.instanceID;
                    break;
                }
            }
        }
    }

    // Returns the number of queries made.
    size_t DetectWorld()
    {
        const bool threeD = m_Module.collisionMode != CollisionModule::kMode2D;
        IRaycast* raycast = threeD ? GetIRaycast() : nullptr;
        IPhysics2D* physics2D = threeD ? nullptr : GetIPhysics2D();
        if (raycast == nullptr && physics2D == nullptr)
            return 0;
        const size_t count = m_Storage.GetParticleCount();
        const bool useCache = m_Module.quality != kParticleCollisionHigh;
        size_t windowStart = m_First;
        size_t windowEnd = count;
        if (useCache)
        {
            // The window resumes where the last update stopped and doesn't wrap round. With 100
            // particles, first 0, cursor 90 and budget 30, it covers 90 to 99; Update then stores
            // cursor 120, which is out of range and so restarts at first.
            const size_t cursor = m_State.collisionCursor;
            windowStart = cursor < m_First || cursor >= count ? m_First : cursor;
            const size_t budget = static_cast<size_t>(std::max<int64_t>(m_State.collisionBudget, 0));
            windowEnd = windowStart + std::min(budget, count - windowStart);
        }
        m_WindowStart = windowStart;
        // Cached queries look four voxels ahead along the motion rather than just over the step,
        // so a plane can be stored before particles get to it. Respond discards contacts that fall
        // outside the current step.
        const float reach = 4.0f * m_Module.voxelSize;
        const uint32_t resetBits = useCache ? kNoColliderBits : (kNoColliderBits | kFreshQueryBit);
        const size_t rayCount = windowEnd - windowStart;
        dynamic_array<ParticleRay> rays(kMemTempAlloc);
        rays.resize_uninitialized(rayCount);
        for (size_t i = windowStart; i < windowEnd; ++i)
        {
            const Vector3f p = PositionOf(m_Storage, i);
            // Positions have already been advanced by this step, so its starting point is
            // recovered by going back along the velocity.
            Vector3f start = p - MotionOf(m_Storage, i) * m_DT;
            Vector3f end = p;
            if (useCache)
            {
                const Vector3f move = p - start;
                const float length = Magnitude(move);
                // A motionless particle keeps a zero vector here instead of dividing by zero.
                end = start + (length > 0.0f ? move / length : move) * reach;
            }
            if (m_Local)
            {
                start = m_State.localToWorld.MultiplyPoint3(start);
                end = m_State.localToWorld.MultiplyPoint3(end);
            }
            // Hits come back just for rays that struck something, so each record in the window
            // must first say that there is no plane.
            ResetRecord(i, resetBits);
            rays[i - windowStart] = ParticleRay{static_cast<int32_t>(i - windowStart), start, end,
                                                ParticleRadius(m_Storage, i, m_Module.radiusScale)};
        }
        if (rayCount > 0)
        {
            // At most one hit per ray, whatever the shape limit says.
            dynamic_array<ParticleRayHit> hits(kMemTempAlloc);
            hits.resize_uninitialized(rayCount);
            int32_t written = 0;
            const uint32_t mask = m_Module.collidesWith.m_Bits;
            if (raycast != nullptr)
                written = raycast->SweepParticles(
                    rays, hits.data(), mask, m_Module.quality < kParticleCollisionLow && m_Module.collidesWithDynamic,
                    m_Module.maxCollisionShapes, 0, m_Module.interiorCollisions);
            else
                written = physics2D->CastParticleRays(rays.data(), static_cast<int32_t>(rayCount), hits.data(), mask,
                                                      m_Module.maxCollisionShapes);
            written = std::clamp(written, 0, static_cast<int32_t>(rayCount));
            const uint32_t fresh = useCache ? 0u : kFreshQueryBit;
            for (int32_t h = 0; h < written; ++h)
            {
                const ParticleRayHit& hit = hits[static_cast<size_t>(h)];
                // slotIndex ties a hit to its ray, as hits need not line up with the rays; it is
                // checked because it indexes both the rays and the records.
                if (hit.slotIndex < 0 || static_cast<size_t>(hit.slotIndex) >= rayCount)
                    continue;
                const ParticleRay& ray = rays[static_cast<size_t>(hit.slotIndex)];
                Vector3f normal = hit.normal;
                // The plane through the hit point: a point at (0,2,0) with normal (0,1,0) gives
                // -2.
                float distance = -Dot(hit.point, hit.normal);
                if (useCache)
                    m_Module.cache.Get().Store(ray.start, ray.end - ray.start, PackPlane(normal, distance),
                                               hit.colliderInstanceID, hit.bodyInstanceID, m_Module.voxelSize);
                // Must follow the Store above. The cache holds world-space planes, which stay
                // valid when the system moves, while the record needs the particles' own space.
                if (m_Local)
                    PlaneToSpace(m_State.worldToLocal, normal, distance);
                // Converts from ray slot to record: with first 10, window start 40 and slot 3, the
                // particle is 43 and its record 33.
                ParticleCollisionRecord& record = m_Records[windowStart + static_cast<size_t>(hit.slotIndex) - m_First];
                record.normal = normal;
                record.distance = distance;
                record.bits = ColliderBits(hit.colliderInstanceID) | fresh;
                record.secondID = hit.bodyInstanceID;
            }
        }
        if (useCache)
        {
            // The rest of the range is served by planes found earlier.
            for (size_t i = m_First; i < count; ++i)
            {
                if (i >= windowStart && i < windowEnd)
                    continue;
                ResetRecord(i, kNoColliderBits);
                const Vector3f p = PositionOf(m_Storage, i);
                Vector3f start = p - MotionOf(m_Storage, i) * m_DT;
                Vector3f end = p;
                if (m_Local)
                {
                    start = m_State.localToWorld.MultiplyPoint3(start);
                    end = m_State.localToWorld.MultiplyPoint3(end);
                }
                VoxelHitData data;
                int32_t collider = 0, body = 0;
                VoxelHitCache* cache = m_Module.cache.GetIfMade();
                // Looks up the real step, not the lengthened ray. A miss leaves the record without
                // a plane, so the particle passes through this update with no collision. Planes
                // stored by the window's queries above can already be found here.
                if (cache == nullptr || !cache->Find(start, end - start, data, collider, body, m_Module.voxelSize))
                    continue;
                ParticleCollisionRecord& record = m_Records[i - m_First];
                UnpackPlane(data, record.normal, record.distance);
                if (m_Local)
                    PlaneToSpace(m_State.worldToLocal, record.normal, record.distance);
                record.bits = ColliderBits(collider);
                record.secondID = body;
            }
        }
        return rayCount;
    }

    size_t GetWindowStart() const { return m_WindowStart; }

    // Resolves each recorded contact: finds the contact point, reflects the rest of the step and
    // the velocity, then queues sub-emissions, ages the particle, records an event and may kill
    // it.
    void Respond()
    {
        const bool world = m_Module.type == CollisionModule::kTypeWorld;
        const float minSq = m_Module.minKillSpeed * m_Module.minKillSpeed;
        const float maxSq = m_Module.maxKillSpeed * m_Module.maxKillSpeed;
        const float epsilon = 1.0f / 8388608.0f;
        SubEmitterSnapshot* collisions = m_State.subEmitters[kSubEmitterCollision];
        const int32_t collisionCount = m_State.subEmitterCounts[kSubEmitterCollision];
        size_t count = m_Storage.GetParticleCount();
        ParticleStorage& s = m_Storage;
        // Kept in locals: the particle stores could otherwise alias them.
        const float dt = m_DT;
        const float radiusScale = m_Module.radiusScale;
        for (size_t i = m_First; i < count;)
        {
            ParticleCollisionRecord& record = m_Records[i - m_First];
            if (record.distance == FLT_MAX)
            {
                ++i;
                continue;
            }
            const Vector3f n = record.normal;
            const float d = record.distance;
            const Vector3f position = PositionOf(s, i);
            const Vector3f V = MotionOf(s, i);
            const float r = ParticleRadius(s, i, radiusScale);
            Vector3f P;
            if (world)
            {
                const bool fresh = (record.bits & kFreshQueryBit) != 0;
                // The distance moved along the normal in this step, and the divisor for t below,
                // so values near zero are skipped. Planes from the cache also need the particle to
                // approach them, while a fresh hit is accepted in either direction.
                const float h = Dot(n, V) * dt;
                if (std::fabs(h) < epsilon || (h >= 0.0f && !fresh))
                {
                    ++i;
                    continue;
                }
                const Vector3f start = position - V * dt;
                // Solves for the fraction of the step at which the centre is one radius from the
                // plane. For the plane y = 0, radius 0.5, start height 2 and a move of -2, t is
                // 0.75 and the contact height 0.5.
                const float t = -(d + Dot(n, start) - r) / h;
                // A cached plane is unbounded and may have been found by another particle, so the
                // contact has to lie within this step. Written as a negation, the test also
                // rejects NaN.
                if (!fresh && !(t >= 0.0f && t <= 1.0f))
                {
                    ++i;
                    continue;
                }
                P = start + V * (dt * t);
            }
            else
            {
                const float sd = d + Dot(n, position);
                const float g = Dot(n, V);
                if (sd > r || std::fabs(g) < epsilon)
                {
                    ++i;
                    continue;
                }
                // Slides the particle back along its velocity until it is one radius from the
                // plane: at height 0 with radius 0.5 and speed -2, the factor is -0.25 and the
                // height becomes 0.5.
                P = position + V * ((r - sd) / g);
            }
            // Three draws per contact, in this order. Skipped particles draw nothing, so
            // reordering these lines or the tests above changes the results for a given seed.
            const float b = m_Module.m_Bounce.Evaluate(0.0f, m_Module.random.GetFloat());
            const float e = m_Module.m_EnergyLossOnCollision.Evaluate(0.0f, m_Module.random.GetFloat());
            const float k = m_Module.m_Dampen.Evaluate(0.0f, m_Module.random.GetFloat());
            // Mirrors the travel left after contact, scales all of it by 1 - k, then scales the
            // normal part by b. From contact height 0.5 and end height 0, the -0.5 becomes 0.5,
            // then 0.4 with k = 0.2, then 0.2 with b = 0.5, so the particle ends at 0.7. A
            // velocity of -2 likewise becomes 0.8.
            const Vector3f delta = position - P;
            const Vector3f delta1 = (delta - n * (2.0f * Dot(n, delta))) * (1.0f - k);
            const Vector3f newPosition = P + delta1 - n * ((1.0f - b) * Dot(n, delta1));
            const Vector3f V1 = (V - n * (2.0f * Dot(n, V))) * (1.0f - k);
            const Vector3f V2 = V1 - n * ((1.0f - b) * Dot(n, V1));
            s.positionX[i] = newPosition.x;
            s.positionY[i] = newPosition.y;
            s.positionZ[i] = newPosition.z;
            // MotionOf adds the animated velocity, so it is subtracted here to make the total
            // equal V2.
            s.velocityX[i] = V2.x - s.animatedVelocityX[i];
            s.velocityY[i] = V2.y - s.animatedVelocityY[i];
            s.velocityZ[i] = V2.z - s.animatedVelocityZ[i];
            // Queued after the write-back, so what is spawned starts from the bounced position and
            // velocity.
            for (int32_t c = 0; c < collisionCount; ++c)
                QueueSubEmission(nullptr, collisions[c], m_Settings, m_State, s, kSubEmitterCollision, c, i, 0.0001f,
                                 0.0001f, 1.0f);
            // Age is on a scale of 0 to 100, so a loss of 0.25 adds 25.
            s.age[i] += e * 100.0f;
            const int32_t collider = ColliderOf(record.bits);
            if (s.collisionEventsEnabled && collider != 0)
            {
                // Carries the contact point and the velocity before the bounce, converted to world
                // space below when the simulation is local.
                ParticleCollisionEvent event{P, n, V, collider, record.secondID};
                if (m_Local)
                {
                    event.intersection = m_State.localToWorld.MultiplyPoint3(P);
                    event.normal = m_State.localToWorld.MultiplyVector3(n);
                    event.velocity = m_State.localToWorld.MultiplyVector3(V);
                }
                s.collisionEvents.push_back(event);
            }
            // The kill limits apply to the speed at impact, not the speed after the bounce, and
            // are compared squared to avoid a square root.
            const float speedSq = SqrMagnitude(V);
            if (s.age[i] > 100.0f || speedSq < minSq || speedSq > maxSq)
            {
                ParticleSystem::KillParticle(m_Settings, m_State, s, i, count);
                // The last particle now sits in slot i, so its record must move with it; otherwise
                // it would be tested against the dead particle's plane. The loop then repeats i
                // without advancing.
                if (i < count)
                    record = m_Records[count - m_First];
                continue;
            }
            ++i;
        }
        s.Resize(count);
    }

private:
    // Leaves the normal unset, which is harmless because Respond skips a record whose distance is
    // FLT_MAX.
    void ResetRecord(size_t i, uint32_t bits)
    {
        ParticleCollisionRecord& record = m_Records[i - m_First];
        record.distance = FLT_MAX;
        record.bits = bits;
        record.secondID = -1;
    }

    CollisionModule& m_Module;
    const ParticleSystemMainSettings& m_Settings;
    PlaybackState& m_State;
    ParticleStorage& m_Storage;
    size_t m_First;
    float m_DT;
    bool m_Local;
    size_t m_WindowStart = 0;
    dynamic_array<ParticleCollisionRecord> m_Records;
};
} // namespace

void CollisionModule::PreparePlanes(PlaybackState& state) const
{
    // Cleared before the type test, so a module in world mode doesn't keep planes from an earlier
    // setting.
    state.collisionPlanes.clear();
    if (type != kTypePlanes)
        return;
    for (const PPtr<Transform>& slot : planes)
    {
        // Loaded transforms only: the id map is read, nothing is loaded.
        const Transform* transform = PPtr<Transform>::Cast(Object::FindInIDMap(slot.GetInstanceID()));
        if (transform == nullptr)
            continue;
        // The plane's normal is the transform's up direction: an identity rotation gives (0,1,0),
        // and a position of (0,3,0) then gives distance -3.
        const Quaternionf q = transform->GetRotation();
        // The rotation applied to the up axis.
        Vector3f n(2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                   2.0f * (q.y * q.z + q.w * q.x));
        float d = -Dot(n, transform->GetPosition());
        const float length = Magnitude(n);
        // A quaternion that isn't exactly unit length gives a normal that isn't either. Dividing
        // both parts by the same length keeps the plane in place and makes the distance comparable
        // with a radius.
        if (length > 0.0f)
        {
            n = n / length;
            d = d / length;
        }
        state.collisionPlanes.push_back(ParticleCollisionPlane{n, d, transform->GetInstanceID()});
    }
}

// Converts in place, so it must run once after each PreparePlanes; a second call would apply the
// matrix twice.
void CollisionModule::TransformPlanesToLocal(const ParticleSystemMainSettings& settings, PlaybackState& state)
{
    if (!settings.moveWithTransform)
        return;
    for (ParticleCollisionPlane& plane : state.collisionPlanes)
        PlaneToSpace(state.worldToLocal, plane.normal, plane.distance);
}

void CollisionModule::ReleasePlanes(PlaybackState& state)
{
    // Assigns a new empty array rather than clearing, so the old contents and their storage are
    // let go together.
    state.collisionPlanes = dynamic_array<ParticleCollisionPlane>(kMemTempAlloc);
}

void CollisionModule::Update(const ParticleSystemMainSettings& settings, PlaybackState& state, ParticleStorage& storage,
                             size_t first, float dt)
{
    // Also protects the pass, whose record count is the particle count minus first and would wrap
    // round below zero.
    if (first >= storage.GetParticleCount())
        return;
    storage.SetCollisionEventsEnabled(collisionMessages);
    CollisionPass pass(*this, settings, state, storage, first, dt);
    bool tested = false;
    if (type == kTypePlanes)
    {
        pass.DetectPlanes();
        tested = true;
    }
    else
    {
        const bool threeD = collisionMode != kMode2D;
        if ((threeD && GetIRaycast() != nullptr) || (!threeD && GetIPhysics2D() != nullptr))
        {
            const size_t queries = pass.DetectWorld();
            const int64_t budget = std::max<int64_t>(state.collisionBudget, 0);
            // Uses the budget from before the reduction below, which is the size the window was
            // given. With no budget left the cursor stays put, and the next update resumes there.
            state.collisionCursor = pass.GetWindowStart() + static_cast<size_t>(budget);
            state.collisionBudget = std::max<int64_t>(state.collisionBudget - static_cast<int64_t>(queries), 0);
            tested = true;
        }
    }
    // Without a physics interface no record has been filled in, so Respond must not run.
    if (!tested)
        return;
    pass.Respond();
    if (storage.collisionEventsEnabled)
        SortCollisionEvents(storage);
}
