// Particle collisions and particles crossing to scripts beside plain loops in
// the same run: 10,000 particles bouncing off one of two planes through the
// collision module beside a loop doing the same plane test, draws and
// response; GetParticles of 10,000 particles beside a loop transposing the
// same storage arrays into 120-byte records, and SetParticles of 10,000
// records beside a loop doing the transposition back, the lifetime clamp, the largest-size
// scan and a min/max pass over the positions. The reference memory comes from
// the C heap, 64-byte aligned.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t kScripted = 10000;

template <class T> T* CHeapArray(size_t count)
{
    // Rounds the byte count up to a multiple of 64, as aligned_alloc expects: 40 bytes become 64.
    // The memory is uninitialized, no constructors run, and the caller releases it with std::free.
    return static_cast<T*>(std::aligned_alloc(64, (sizeof(T) * count + 63) & ~size_t(63)));
}

// Records of living particles spread over a box, each of its own size.
void FillRecords(ParticleSystemParticle* records)
{
    for (size_t i = 0; i < kScripted; ++i)
    {
        ParticleSystemParticle& r = records[i];
        // Clears the fields that are not set below, such as the animated velocity, the rotation
        // and the emit accumulators, because the memory comes uninitialized from the heap.
        std::memset(&r, 0, sizeof(r));
        const float f = static_cast<float>(i);
        // z grows with the index, so the last record has the largest one. The checks after the
        // loops rely on that.
        r.position = Vector3f(f * 0.01f, -f * 0.02f, f * 0.03f);
        r.velocity = Vector3f(0.0f, 1.0f, 0.0f);
        r.rotationAxis = Vector3f(0.0f, 1.0f, 0.0f);
        // Sizes run from 1 to 13, so the largest-size scan must find 13.
        r.startSize[0] = r.startSize[1] = r.startSize[2] = 1.0f + static_cast<float>(i % 13);
        r.color = ColorRGBA32(255, 128, 64, 255);
        // The product is cut to 32 bits. The multiplier is odd, so different indices give
        // different seeds: 1 gives 2654435761 and 2 gives 1013904226.
        r.randomSeed = static_cast<uint32_t>(i * 2654435761u);
        r.startLifetime = 4.0f;
        // Remaining lifetimes are 1, 2 or 3, always below the start lifetime of 4. The lifetime
        // clamp therefore runs but changes nothing, and the records stay the same from pass to
        // pass.
        r.remainingLifetime = 1.0f + static_cast<float>(i % 3);
    }
}

// Owns the game object with its particle system, and the C heap records. The records outlive the
// first SetParticles call because the benchmarks store them again and compare results with them.
struct ScriptedScene
{
    ParticleSystem* system;
    ParticleSystemParticle* records;
    ScriptedScene() : system(nullptr), records(CHeapArray<ParticleSystemParticle>(kScripted))
    {
        GameObject* gameObject = MakeActiveGameObject();
        system = static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
        // Switched off before the component is attached, since the game object is already active
        // at that point.
        system->GetSettings().playOnAwake = false;
        gameObject->AddComponentInternal(system);
        FillRecords(records);
        system->SetParticles(records, kScripted);
    }
    ~ScriptedScene()
    {
        // The system is destroyed through its game object, not on its own.
        DestroyGameObject(&system->GetGameObject());
        std::free(records);
    }
};
LazyFixture<ScriptedScene> g_Scripted;

void BM_GetParticles(benchmark::State& state)
{
    ScriptedScene& scene = g_Scripted.Get();
    ParticleSystemParticle* out = CHeapArray<ParticleSystemParticle>(kScripted);
    size_t got = 0;
    for (auto _ : state)
    {
        got = scene.system->GetParticles(out, kScripted);
        benchmark::DoNotOptimize(out);
    }
    // Checks both the count and the last record, so a read that stops early is noticed. The exact
    // float comparison works because positions are only copied.
    if (got != kScripted || out[kScripted - 1].position.z != scene.records[kScripted - 1].position.z)
        state.SkipWithError("particles not read");
    std::free(out);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kScripted));
}
BENCHMARK(BM_GetParticles)->Unit(benchmark::kMicrosecond);

// The same arrays of the same storage, transposed by hand into the records
// the storage's kept arrays fill.
void BM_ReferenceTransposeToRecords(benchmark::State& state)
{
    const ParticleStorage& s = g_Scripted.Get().system->GetStorage();
    // The loop below copies what a storage of these kept arrays holds.
    if (s.hasBirthEmitterVelocity || !s.hasAxisOfRotation || s.has3DRotation || s.hasRotationSpeed || s.has3DSize ||
        s.emitAccumulatorCount != 2)
    {
        // SkipWithError does not leave the function, so the return is needed. It comes before the
        // allocation, which leaves nothing to free.
        state.SkipWithError("the storage keeps other arrays");
        return;
    }
    ParticleSystemParticle* out = CHeapArray<ParticleSystemParticle>(kScripted);
    for (auto _ : state)
    {
        for (size_t p = 0; p < kScripted; ++p)
        {
            ParticleSystemParticle& r = out[p];
            r.position = Vector3f(s.positionX[p], s.positionY[p], s.positionZ[p]);
            r.velocity = Vector3f(s.velocityX[p], s.velocityY[p], s.velocityZ[p]);
            r.animatedVelocity = Vector3f(s.animatedVelocityX[p], s.animatedVelocityY[p], s.animatedVelocityZ[p]);
            // The storage was checked above to keep no birth emitter velocity, so the record gets
            // zeros. In the same way only the z rotation is read, and one stored size fills all
            // three axes.
            r.birthEmitterVelocity = Vector3f(0, 0, 0);
            r.rotationAxis = Vector3f(s.axisOfRotationX[p], s.axisOfRotationY[p], s.axisOfRotationZ[p]);
            r.rotation[0] = r.rotation[1] = 0.0f;
            r.rotation[2] = s.rotationZ[p];
            r.startSize[0] = r.startSize[1] = r.startSize[2] = s.sizeX[p];
            r.color = s.color[p];
            r.randomSeed = s.randomSeed[p];
            // Age is a percentage of the lifetime, and the lifetime is stored inverted. Age 75
            // with inverse 0.25 gives (1 - 0.75) / 0.25 = 1 remaining, out of a start lifetime of
            // 4.
            r.remainingLifetime = (1.0f - s.age[p] * 0.01f) / s.invStartLifetime[p];
            r.startLifetime = 1.0f / s.invStartLifetime[p];
            r.emitAccumulator[0] = s.emitAccumulator[0][p];
            r.emitAccumulator[1] = s.emitAccumulator[1][p];
        }
        benchmark::DoNotOptimize(out);
    }
    if (out[kScripted - 1].position.z != g_Scripted.Get().records[kScripted - 1].position.z)
        state.SkipWithError("particles not read");
    std::free(out);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kScripted));
}
BENCHMARK(BM_ReferenceTransposeToRecords)->Unit(benchmark::kMicrosecond);
// bench-target: BM_GetParticles <= 1.3x BM_ReferenceTransposeToRecords

void BM_SetParticles(benchmark::State& state)
{
    ScriptedScene& scene = g_Scripted.Get();
    for (auto _ : state)
    {
        scene.system->SetParticles(scene.records, kScripted);
        // Makes the stored positions count as used after each pass.
        benchmark::DoNotOptimize(scene.system->GetStorage().positionX.data());
    }
    if (scene.system->GetParticleCount() != kScripted)
        state.SkipWithError("particles not stored");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kScripted));
}
BENCHMARK(BM_SetParticles)->Unit(benchmark::kMicrosecond);

// The storage's arrays by hand: the same fields back out of the records,
// with the clamp, the largest size and the position bounds.
void BM_ReferenceTransposeFromRecords(benchmark::State& state)
{
    // Not const, because the clamp below writes into the fixture's shared records.
    ParticleSystemParticle* records = g_Scripted.Get().records;
    enum Field
    {
        // The three position entries must stay first and consecutive, since the bounds pass
        // indexes them as kPX + axis. The last entry counts the arrays.
        kPX, kPY, kPZ, kVX, kVY, kVZ, kAX, kAY, kAZ, kRX, kRY, kRZ, kRot, kSize, kAge, kInv, kAcc0, kAcc1, kFields
    };
    float* arrays[kFields];
    for (float*& a : arrays)
        a = CHeapArray<float>(kScripted);
    uint32_t* colors = CHeapArray<uint32_t>(kScripted);
    uint32_t* seeds = CHeapArray<uint32_t>(kScripted);
    float largest = 0.0f;
    float low[3] = {};
    float high[3] = {};
    for (auto _ : state)
    {
        largest = 0.0f;
        for (size_t i = 0; i < kScripted; ++i)
        {
            ParticleSystemParticle& r = records[i];
            // The clamp has to run before the ages are computed: a remaining lifetime above the
            // start lifetime would give a negative age.
            r.remainingLifetime = std::min(r.remainingLifetime, r.startLifetime);
            largest = std::max({largest, r.startSize[0], r.startSize[1], r.startSize[2]});
        }
        for (size_t p = 0; p < kScripted; ++p)
        {
            const ParticleSystemParticle& r = records[p];
            arrays[kPX][p] = r.position.x;
            arrays[kPY][p] = r.position.y;
            arrays[kPZ][p] = r.position.z;
            arrays[kVX][p] = r.velocity.x;
            arrays[kVY][p] = r.velocity.y;
            arrays[kVZ][p] = r.velocity.z;
            arrays[kAX][p] = r.animatedVelocity.x;
            arrays[kAY][p] = r.animatedVelocity.y;
            arrays[kAZ][p] = r.animatedVelocity.z;
            arrays[kRX][p] = r.rotationAxis.x;
            arrays[kRY][p] = r.rotationAxis.y;
            arrays[kRZ][p] = r.rotationAxis.z;
            arrays[kRot][p] = r.rotation[2];
            arrays[kSize][p] = r.startSize[0];
            // Copies the four colour bytes as they are, without reading the colour through a
            // pointer of another type.
            std::memcpy(&colors[p], &r.color, sizeof(uint32_t));
            seeds[p] = r.randomSeed;
            const float start = r.startLifetime;
            // The inverse of the read above: start 4 and remaining 1 give age 75. A start lifetime
            // of zero takes age 0, which avoids dividing zero by zero.
            arrays[kAge][p] = start == 0.0f ? 0.0f : (start - r.remainingLifetime) / start * 100.0f;
            arrays[kInv][p] = 1.0f / start;
            arrays[kAcc0][p] = r.emitAccumulator[0];
            arrays[kAcc1][p] = r.emitAccumulator[1];
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            // Both bounds start from the first particle, so the scan begins at index 1. This needs
            // at least one particle.
            const float* a = arrays[kPX + axis];
            float lo = a[0];
            float hi = a[0];
            for (size_t p = 1; p < kScripted; ++p)
            {
                lo = std::min(lo, a[p]);
                hi = std::max(hi, a[p]);
            }
            low[axis] = lo;
            high[axis] = hi;
        }
        benchmark::DoNotOptimize(arrays[kPX]);
        // Without this use, the compiler could remove the bounds pass for the axes that nothing
        // reads later.
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
    // 13 is the largest size that FillRecords hands out, and the upper z bound must be the last
    // record's z.
    if (largest != 13.0f || high[2] != records[kScripted - 1].position.z)
        state.SkipWithError("records not stored");
    for (float* a : arrays)
        std::free(a);
    std::free(colors);
    std::free(seeds);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kScripted));
}
BENCHMARK(BM_ReferenceTransposeFromRecords)->Unit(benchmark::kMicrosecond);
// bench-target: BM_SetParticles <= 1.5x BM_ReferenceTransposeFromRecords
} // namespace

namespace
{
constexpr size_t kColliding = 10000;
constexpr float kStep = 0.02f;
constexpr float kBounce = 0.8f;
constexpr float kDampen = 0.1f;
// With no energy loss a collision adds nothing to the age, so particles don't grow older over
// repeated passes.
constexpr float kEnergyLoss = 0.0f;
constexpr float kParticleSize = 0.1f;

void SetConstantCurve(MinMaxCurve& curve, float value)
{
    // The state and the scalar are set before BuildOptimized, which has to see the final values.
    curve.minMaxState = kMinMaxCurveConstant;
    curve.scalar = value;
    curve.BuildOptimized();
}

// Particle i starts just above the ground (even) or just below the ceiling
// at y = 10 (odd), moving into it: every particle collides in the step.
void StartPosition(size_t i, float& y, float& vy)
{
    const bool ground = (i % 2) == 0;
    // Both starts lie 0.02 from their plane, inside the particle radius of 0.05, so the collision
    // is certain.
    y = ground ? 0.02f : 9.98f;
    // The speed towards the plane varies from 1.0 to about 1.1 with the index.
    vy = ground ? -1.0f - 0.001f * float(i % 100) : 1.0f + 0.001f * float(i % 100);
}

// Two planes facing each other with the particles between them. The fixture owns three game
// objects: one for the system and one for each plane.
struct CollidingScene
{
    ParticleSystem* system;
    GameObject* planes[2];
    CollidingScene()
    {
        GameObject* gameObject = MakeActiveGameObject();
        system = static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
        system->GetSettings().playOnAwake = false;
        system->GetSettings().moveWithTransform = false;
        gameObject->AddComponentInternal(system);
        // The first plane keeps its default pose as the ground. The second is moved to y = 10 and
        // given a half turn about x, which turns its up direction to -y.
        planes[0] = MakeActiveGameObject();
        planes[1] = MakeActiveGameObject();
        // The ceiling faces down.
        planes[1]->QueryTransform()->SetPositionAndRotation(Vector3f(0, 10, 0), Quaternionf(1, 0, 0, 0));
        CollisionModule& collision = system->GetCollisionModule();
        collision.enabled = true;
        collision.planes[0] = PPtr<Transform>(planes[0]->QueryTransform());
        collision.planes[1] = PPtr<Transform>(planes[1]->QueryTransform());
        SetConstantCurve(collision.m_Bounce, kBounce);
        SetConstantCurve(collision.m_Dampen, kDampen);
        SetConstantCurve(collision.m_EnergyLossOnCollision, kEnergyLoss);
        // Called once the planes and curves are set. The destructor pairs it with ReleasePlanes.
        collision.PreparePlanes(system->GetState());
        ParticleStorage& s = system->GetStorage();
        s.Reserve(kColliding);
        s.Resize(kColliding);
        for (size_t i = 0; i < kColliding; ++i)
        {
            // Lays the particles out on a grid of 100 by 100 with a spacing of 0.1: particle 250
            // gets x = 5.0 and z = 0.2.
            s.positionX[i] = float(i % 100) * 0.1f;
            s.positionZ[i] = float(i / 100) * 0.1f;
            s.velocityX[i] = 0.5f;
            s.velocityZ[i] = 0.0f;
            s.animatedVelocityX[i] = s.animatedVelocityY[i] = s.animatedVelocityZ[i] = 0.0f;
            s.sizeX[i] = kParticleSize;
            // Ages are percentages, so each particle is a tenth of the way through a lifetime of 1
            // and far from expiring.
            s.age[i] = 10.0f;
            s.invStartLifetime[i] = 1.0f;
        }
        // Fills y and the y velocity, which the loop above leaves out.
        Rewind();
    }
    ~CollidingScene()
    {
        // The prepared planes are released while the system and the plane objects still exist.
        CollisionModule::ReleasePlanes(system->GetState());
        DestroyGameObject(planes[0]);
        DestroyGameObject(planes[1]);
        DestroyGameObject(&system->GetGameObject());
    }
    // Back to the start: the part of the state that a bounce changes.
    void Rewind()
    {
        ParticleStorage& s = system->GetStorage();
        for (size_t i = 0; i < kColliding; ++i)
            StartPosition(i, s.positionY[i], s.velocityY[i]);
    }
};
LazyFixture<CollidingScene> g_Colliding;

// Every particle left its plane moving away from it.
template <class Y, class V> bool AllBounced(Y y, V vy)
{
    // Even particles must be above the ground and rising, odd ones below the ceiling and falling.
    // Negating the whole condition makes a NaN fail as well. The accessors let the module's
    // storage and the reference arrays share this check.
    for (size_t i = 0; i < kColliding; ++i)
        if ((i % 2 == 0) ? !(vy(i) > 0.0f && y(i) > 0.0f) : !(vy(i) < 0.0f && y(i) < 10.0f))
            return false;
    return true;
}

void BM_CollideWithPlanes(benchmark::State& state)
{
    CollidingScene& scene = g_Colliding.Get();
    ParticleSystem& system = *scene.system;
    for (auto _ : state)
    {
        // Rewinding is part of the measured time. The reference rewinds inside its timed loop too,
        // so the comparison stays even.
        scene.Rewind();
        system.GetCollisionModule().Update(system.GetSettings(), system.GetState(), system.GetStorage(), 0, kStep);
        benchmark::DoNotOptimize(system.GetStorage().velocityY.data());
    }
    ParticleStorage& s = system.GetStorage();
    if (s.GetParticleCount() != kColliding ||
        !AllBounced([&s](size_t i) { return s.positionY[i]; }, [&s](size_t i) { return s.velocityY[i]; }))
        state.SkipWithError("particles did not bounce");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kColliding));
}
BENCHMARK(BM_CollideWithPlanes)->Unit(benchmark::kMicrosecond);

// The same test against the first plane within the radius, the same three
// draws per collision from an xorshift generator and the same reflection,
// over arrays of the C heap.
void BM_ReferencePlaneResponse(benchmark::State& state)
{
    enum Field
    {
        kPX, kPY, kPZ, kVX, kVY, kVZ, kAX, kAY, kAZ, kSize, kAge, kFields
    };
    float* a[kFields];
    for (float*& array : a)
        array = CHeapArray<float>(kColliding);
    for (size_t i = 0; i < kColliding; ++i)
    {
        a[kPX][i] = float(i % 100) * 0.1f;
        a[kPZ][i] = float(i / 100) * 0.1f;
        a[kVX][i] = 0.5f;
        a[kVZ][i] = 0.0f;
        a[kAX][i] = a[kAY][i] = a[kAZ][i] = 0.0f;
        a[kSize][i] = kParticleSize;
        a[kAge][i] = 10.0f;
    }
    // A plane as a unit normal and an offset; the signed distance of a point is d + n·p. For the
    // ceiling, y = 9.98 gives 10 - 9.98 = 0.02.
    struct PlaneRecord
    {
        float nx, ny, nz, d;
    } const planes[2] = {{0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 10.0f}};
    Rand rand(7);
    // A squared speed can't be below zero, so the lower limit never kills; the upper one is far
    // above the speeds used here.
    const float minSq = 0.0f;
    const float maxSq = 10000.0f * 10000.0f;
    size_t kills = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kColliding; ++i)
            StartPosition(i, a[kPY][i], a[kVY][i]);
        for (size_t i = 0; i < kColliding; ++i)
        {
            const float px = a[kPX][i], py = a[kPY][i], pz = a[kPZ][i];
            const float r = a[kSize][i] * 0.5f;
            const PlaneRecord* hit = nullptr;
            // The first plane within the radius wins, even if a later one is closer. A point
            // behind a plane has a negative distance and counts as a hit too.
            for (const PlaneRecord& plane : planes)
                if (plane.d + plane.nx * px + plane.ny * py + plane.nz * pz <= r)
                {
                    hit = &plane;
                    break;
                }
            if (hit == nullptr)
                continue;
            const float vx = a[kVX][i] + a[kAX][i], vy = a[kVY][i] + a[kAY][i], vz = a[kVZ][i] + a[kAZ][i];
            const float sd = hit->d + hit->nx * px + hit->ny * py + hit->nz * pz;
            const float g = hit->nx * vx + hit->ny * vy + hit->nz * vz;
            // Movement almost parallel to the plane has no usable contact time, and the division
            // below would blow up.
            if (std::fabs(g) < 1.0f / 8388608.0f)
                continue;
            // Time to the moment of contact, negative when the particle is already too deep. With
            // distance 0.02, radius 0.05 and speed -1 it is 0.03 / -1 = -0.03, which puts the
            // contact at y = 0.02 + 0.03 = 0.05.
            const float f = (r - sd) / g;
            const float cx = px + vx * f, cy = py + vy * f, cz = pz + vz * f;
            // The drawn values are dropped: the curves are constant here, and only the cost of the
            // draws is wanted.
            rand.Get();
            rand.Get();
            rand.Get();
            const float b = kBounce, e = kEnergyLoss, k = kDampen;
            // Reflects the path beyond the contact point. For the same particle dy is -0.03;
            // reflected and dampened it becomes 0.9 * 0.03 = 0.027, and the bounce takes off a
            // fifth of that, which leaves y = 0.05 + 0.027 - 0.0054 = 0.0716.
            float dx = px - cx, dy = py - cy, dz = pz - cz;
            float nd = hit->nx * dx + hit->ny * dy + hit->nz * dz;
            dx = (1 - k) * (dx - 2 * nd * hit->nx);
            dy = (1 - k) * (dy - 2 * nd * hit->ny);
            dz = (1 - k) * (dz - 2 * nd * hit->nz);
            nd = (1 - b) * (hit->nx * dx + hit->ny * dy + hit->nz * dz);
            a[kPX][i] = cx + dx - nd * hit->nx;
            a[kPY][i] = cy + dy - nd * hit->ny;
            a[kPZ][i] = cz + dz - nd * hit->nz;
            // The velocity gets the same response: dampening scales all of it, bounce only the
            // part along the normal. A fall at -1 becomes 0.9 * 0.8 = 0.72 upwards.
            const float nv = hit->nx * vx + hit->ny * vy + hit->nz * vz;
            float wx = (1 - k) * (vx - 2 * nv * hit->nx);
            float wy = (1 - k) * (vy - 2 * nv * hit->ny);
            float wz = (1 - k) * (vz - 2 * nv * hit->nz);
            const float nw = (1 - b) * (hit->nx * wx + hit->ny * wy + hit->nz * wz);
            // The animated velocity was added in before the collision, so it is taken out again
            // and only the particle's own velocity is stored.
            a[kVX][i] = wx - nw * hit->nx - a[kAX][i];
            a[kVY][i] = wy - nw * hit->ny - a[kAY][i];
            a[kVZ][i] = wz - nw * hit->nz - a[kAZ][i];
            a[kAge][i] += e * 100.0f;
            // Uses the speed before the bounce, not the one just stored.
            const float speedSq = vx * vx + vy * vy + vz * vz;
            // Kills are counted but no particle is removed, so the arrays keep their size. The
            // check below expects none.
            kills += (a[kAge][i] > 100.0f || speedSq < minSq || speedSq > maxSq) ? 1 : 0;
        }
        benchmark::DoNotOptimize(a[kVY]);
        // Keeps the generator's state in use, so the unused draws are not optimized away.
        benchmark::DoNotOptimize(rand.state);
    }
    if (kills != 0 || !AllBounced([&a](size_t i) { return a[kPY][i]; }, [&a](size_t i) { return a[kVY][i]; }))
        state.SkipWithError("particles did not bounce");
    for (float* array : a)
        std::free(array);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kColliding));
}
BENCHMARK(BM_ReferencePlaneResponse)->Unit(benchmark::kMicrosecond);
// bench-target: BM_CollideWithPlanes <= 1.5x BM_ReferencePlaneResponse
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({{ParticleSystem::kClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
                       &ParticleSystem::CleanupClass}});
    const bool ran = RunBenchmarks(argc, argv);
    ParticleSystem::SyncJobs(true);
    // The fixtures' destructors destroy engine objects, so they must run before the object model
    // stops.
    g_Scripted.Reset();
    g_Colliding.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
