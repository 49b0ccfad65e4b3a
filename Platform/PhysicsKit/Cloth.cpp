// Cloth: fabrics cooked from triangle meshes and a small position-based
// solver run with the scene's step.
#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>
#include <cstring>

namespace physx
{
namespace
{
PxReal distanceOf(const PxVec3& a, const PxVec3& b) { return (a - b).magnitude(); }

// Moves two particles towards their rest distance, each by its share of the
// inverse weights.
void satisfy(PxClothParticle* p, const ClothEdge& e, PxReal stiffness, bool stretchOnly, PxReal limit = 1)
{
    PxClothParticle& a = p[e.a];
    PxClothParticle& b = p[e.b];
    const PxReal w = a.invWeight + b.invWeight;
    // Two particles of zero inverse weight are both fixed, and going on would divide by zero.
    if (w <= 0)
        return;
    const PxVec3 d = b.pos - a.pos;
    const PxReal len = d.magnitude();
    // A limit above 1 leaves slack: a rest length of 2 with a limit of 1.1 does not pull until the
    // pair is 2.2 apart.
    const PxReal rest = e.rest * limit;
    if (len <= 1e-9f || (stretchOnly && len <= rest))
        return;
    // With inverse weights 1 and 3, a rest length of 1, a distance of 2 along x and full
    // stiffness, corr is 0.25 along x. Then a moves 0.25 forwards and b 0.75 back, which leaves
    // them exactly 1 apart. A particle with zero inverse weight stays put and the other takes the
    // whole correction.
    const PxVec3 corr = d * ((len - rest) / len * stiffness / w);
    a.pos = a.pos + corr * a.invWeight;
    b.pos = b.pos - corr * b.invWeight;
}

// Pushes a point out of a sphere; true when it moved.
bool outOfSphere(PxVec3& p, const PxVec3& c, PxReal r)
{
    const PxVec3 d = p - c;
    const PxReal len = d.magnitude();
    // A point on the surface counts as outside, so a sphere of zero or negative radius moves
    // nothing.
    if (len >= r)
        return false;
    // At the centre there is no direction to push in, so the point leaves along the positive y
    // axis.
    p = len > 1e-9f ? c + d * (r / len) : c + PxVec3(0, r, 0);
    return true;
}

// The nearest point of a capsule's axis and its radius there.
void capsuleAxis(const PxClothCollisionSphere& s0, const PxClothCollisionSphere& s1, const PxVec3& p, PxVec3& c, PxReal& r)
{
    const PxVec3 axis = s1.pos - s0.pos;
    const PxReal len2 = axis.dot(axis);
    // Clamping keeps the point between the two sphere centres, so the capsule's ends are the
    // spheres themselves. When both centres coincide, t is 0 and the first sphere is used, without
    // a division by zero.
    const PxReal t = len2 > 0 ? std::clamp((p - s0.pos).dot(axis) / len2, 0.0f, 1.0f) : 0;
    c = s0.pos + axis * t;
    // The radius changes evenly along the axis, so the capsule may taper: radii 1 and 3 give 1.5
    // at a t of 0.25.
    r = s0.radius + (s1.radius - s0.radius) * t;
}
} // namespace

// ---------------------------------------------------------------- fabric

PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3& gravityDir, bool)
{
    // A stride of zero means packed PxClothParticle entries, not bare positions. A caller with
    // bare positions has to pass a stride of 12, or the reads would run at the wrong spacing.
    const PxU32 stride = desc.points.stride ? desc.points.stride : PxU32(sizeof(PxClothParticle));
    const bool small = desc.flags & PxMeshFlag::e16_BIT_INDICES;
    const PxU32 triStride = desc.triangles.stride ? desc.triangles.stride : (small ? 6 : 12);
    if (!desc.points.data || desc.points.count == 0 || stride < 12 || !desc.triangles.data || desc.triangles.count == 0 ||
        triStride < (small ? 6u : 12u))
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxClothFabricCreate: the description needs particles and triangles");
        return nullptr;
    }
    const PxU32 n = desc.points.count;
    KitVector<PxVec3> pos(n);
    // Particles count as movable with inverse weight 1 unless invMasses is given or the point
    // stride leaves room for a weight after the position.
    KitVector<PxReal> inv(n, 1.0f);
    for (PxU32 i = 0; i < n; ++i)
    {
        // Copied bytewise because the caller's stride need not keep the floats aligned.
        std::memcpy(&pos[i], static_cast<const uint8_t*>(desc.points.data) + size_t(i) * stride, 12);
        if (desc.invMasses.data)
            std::memcpy(&inv[i],
                        static_cast<const uint8_t*>(desc.invMasses.data) + size_t(i) * (desc.invMasses.stride ? desc.invMasses.stride : 4),
                        4);
        else if (stride >= 16)
            std::memcpy(&inv[i], static_cast<const uint8_t*>(desc.points.data) + size_t(i) * stride + 12, 4);
    }
    KitVector<PxU32> tris;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
        for (int k = 0; k < 3; ++k)
        {
            const uint8_t* at = static_cast<const uint8_t*>(desc.triangles.data) + size_t(t) * triStride;
            PxU32 v = 0;
            if (small)
            {
                uint16_t s;
                std::memcpy(&s, at + 2 * k, 2);
                v = s;
            }
            else
                std::memcpy(&v, at + 4 * k, 4);
            // Checked before the fabric data is allocated, so this return has only local vectors
            // to drop. The indices are later used on pos, and by the solver on the particles,
            // without another check.
            if (v >= n)
            {
                KIT_ERROR(eINVALID_PARAMETER, "PxClothFabricCreate: triangle %u names particle %u of %u", t, v, n);
                return nullptr;
            }
            tris.push_back(v);
        }
    PxClothFabricData* d = kitNew<PxClothFabricData>();
    d->particles = n;
    PxVec3 down = gravityDir;
    const PxReal g = down.magnitude();
    // Zero gravity falls back to the negative y axis. Only the axis matters, since the edge test
    // below takes the absolute value of the dot product.
    down = g > 0 ? down * (1 / g) : PxVec3(0, -1, 0);
    // Each edge once, and for each edge the triangles' opposite corners.
    using EdgeKey = std::pair<PxU32, PxU32>;
    // The key puts the smaller index first, so two triangles that run along an edge in opposite
    // directions meet in one entry. The map is ordered, which gives the constraints an order that
    // depends on the mesh alone; the solver's result depends on that order.
    std::map<EdgeKey, KitVector<PxU32>, std::less<EdgeKey>, KitStdAllocator<std::pair<const EdgeKey, KitVector<PxU32>>>> edges;
    for (size_t t = 0; t + 2 < tris.size(); t += 3)
        for (int k = 0; k < 3; ++k)
        {
            const PxU32 a = tris[t + k], b = tris[t + (k + 1) % 3], c = tris[t + (k + 2) % 3];
            // A triangle that repeats a particle would give an edge from that particle to itself,
            // which can hold no distance.
            if (a != b)
                edges[{std::min(a, b), std::max(a, b)}].push_back(c);
        }
    for (const auto& entry : edges)
    {
        const PxU32 a = entry.first.first, b = entry.first.second;
        const PxVec3 e = pos[b] - pos[a];
        const PxReal len = e.magnitude();
        // Edges at 45 degrees count as horizontal.
        const bool vertical = len > 0 && std::fabs(e.dot(down)) / len > 0.71f;
        d->phases[vertical ? PxClothFabricPhaseType::eVERTICAL : PxClothFabricPhaseType::eHORIZONTAL].push_back({a, b, len});
        // Bending needs exactly two triangles on the edge: a border edge has one opposite corner,
        // and three or more give no single pair. Triangles (0,1,2) and (2,1,3) share the edge 1-2,
        // so particles 0 and 3 are held at their cooked distance, which resists folding.
        if (entry.second.size() == 2 && entry.second[0] != entry.second[1])
        {
            const PxU32 c0 = entry.second[0], c1 = entry.second[1];
            d->phases[PxClothFabricPhaseType::eBENDING].push_back({c0, c1, distanceOf(pos[c0], pos[c1])});
        }
    }
    // Ties each movable particle to its nearest fixed one, judged by the cooked positions and
    // weights. A fabric without fixed particles gets no tethers. The time grows with the square of
    // the particle count, as each movable particle is held against all others.
    for (PxU32 i = 0; i < n; ++i)
    {
        if (inv[i] == 0)
            continue;
        // n is no valid index and stands for no fixed particle found yet.
        PxU32 best = n;
        PxReal bestDistance = 0;
        for (PxU32 j = 0; j < n; ++j)
            if (inv[j] == 0 && (best == n || distanceOf(pos[i], pos[j]) < bestDistance))
            {
                best = j;
                bestDistance = distanceOf(pos[i], pos[j]);
            }
        if (best < n)
            d->tethers.push_back({best, i, bestDistance});
    }
    PxClothFabric* f = kitNew<PxClothFabric>(d);
    // dropFabric starts from the data and needs this link to free the object as well.
    d->self = f;
    return f;
}

PxU32 PxClothFabric::getNbParticles() const { return mData->particles; }
PxU32 PxClothFabric::getNbConstraints(PxClothFabricPhaseType::Enum type) const
{
    // Phase types start at 1, so 0 and values from eCOUNT up report no constraints.
    return type > 0 && type < PxClothFabricPhaseType::eCOUNT ? PxU32(mData->phases[type].size()) : 0;
}
PxU32 PxClothFabric::getNbTethers() const { return PxU32(mData->tethers.size()); }

namespace
{
// Gives back one reference. Each cloth takes one in createCloth and returns it in kitReleaseCloth,
// so a fabric stays alive while a cloth still counts on it, even after its own release().
void dropFabric(PxClothFabricData* d)
{
    if (--d->refs > 0)
        return;
    // Read first, because the data that holds the pointer is deleted next.
    PxClothFabric* self = d->self;
    kitDelete(d);
    kitDeallocate(self);
}
} // namespace

void PxClothFabric::release() { dropFabric(mData); }

// ---------------------------------------------------------------- cloth

PxCloth* PxPhysics::createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles,
                                PxU16 clothFlags)
{
    // Only null is caught here; the array must hold as many particles as the fabric was cooked
    // with, since its edges index them.
    if (!particles)
    {
        KIT_ERROR(eINVALID_PARAMETER, "createCloth: the particles are missing");
        return nullptr;
    }
    PxActorData* a = kitNew<PxActorData>();
    PxClothData* c = kitNew<PxClothData>();
    a->physics = this;
    a->cloth = c;
    PxCloth* cloth = kitNew<PxCloth>(a, c);
    a->self = cloth;
    c->self = cloth;
    c->fabric = fabric.impl();
    ++c->fabric->refs;
    c->pose = globalPose;
    c->clothFlags = clothFlags;
    c->current.assign(particles, particles + fabric.getNbParticles());
    // The solver takes velocity from the difference between the two arrays, so equal arrays start
    // the cloth at rest.
    c->previous = c->current;
    mData->actors.push_back(cloth);
    return cloth;
}

void kitReleaseCloth(PxActorData& a)
{
    // The fabric is reached through the cloth data, so its reference has to go back before that
    // data is deleted.
    dropFabric(a.cloth->fabric);
    kitDelete(a.cloth);
    a.cloth = nullptr;
}

#define CLOTH (mCloth)
PxU32 PxCloth::getNbParticles() const { return PxU32(CLOTH->current.size()); }

// Hands out pointers into the solver's own arrays rather than copies. While the lock is held,
// step() returns without simulating, and a second lock gets null.
PxClothParticleData* PxCloth::lockParticleData()
{
    bool expected = false;
    // Testing and setting in one atomic step keeps two threads from both taking the lock.
    if (!CLOTH->locked.compare_exchange_strong(expected, true))
    {
        KIT_ERROR(eINVALID_OPERATION, "lockParticleData: the particle data is locked already");
        return nullptr;
    }
    CLOTH->lockData.particles = CLOTH->current.data();
    CLOTH->lockData.previousParticles = CLOTH->previous.data();
    return &CLOTH->lockData;
}

// The caller must stop using the pointers after this, because step() may write to the same arrays
// again.
void PxClothParticleData::unlock() { mLock->store(false); }

// A null argument leaves its array as it is. Setting only the current positions also changes the
// velocity: a particle moved from 0 to 1 while its previous position stays 0 carries on by about 1
// in the next substep, before damping. Passing the same array twice moves the cloth and leaves it
// at rest.
void PxCloth::setParticles(const PxClothParticle* current, const PxClothParticle* previous)
{
    if (current)
        std::copy(current, current + CLOTH->current.size(), CLOTH->current.begin());
    if (previous)
        std::copy(previous, previous + CLOTH->previous.size(), CLOTH->previous.begin());
}

PxTransform PxCloth::getGlobalPose() const { return CLOTH->pose; }
// Moves the frame at once and drops a pending target. Particles are stored relative to the frame,
// so they jump along with it and gain no velocity.
void PxCloth::setGlobalPose(const PxTransform& pose)
{
    CLOTH->pose = pose;
    CLOTH->hasTarget = false;
}
// Nothing moves until the next step(), which carries the frame there over its substeps and then
// clears the target.
void PxCloth::setTargetPose(const PxTransform& pose)
{
    CLOTH->target = pose;
    CLOTH->hasTarget = true;
}

PxBounds3 PxCloth::getWorldBounds() const
{
    PxBounds3 b;
    bool first = true;
    for (const PxClothParticle& p : CLOTH->current)
    {
        const PxVec3 w = CLOTH->pose.transform(p.pos);
        // The first particle seeds both corners, so the box does not stretch to include whatever
        // the default bounds hold. A cloth without particles returns those default bounds.
        if (first)
            b.minimum = b.maximum = w;
        b.minimum = PxVec3(std::min(b.minimum.x, w.x), std::min(b.minimum.y, w.y), std::min(b.minimum.z, w.z));
        b.maximum = PxVec3(std::max(b.maximum.x, w.x), std::max(b.maximum.y, w.y), std::max(b.maximum.z, w.z));
        first = false;
    }
    return b;
}

void PxCloth::setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config)
{
    if (type > 0 && type < PxClothFabricPhaseType::eCOUNT)
        CLOTH->stretch[type] = config;
}
PxClothStretchConfig PxCloth::getStretchConfig(PxClothFabricPhaseType::Enum type) const
{
    return type > 0 && type < PxClothFabricPhaseType::eCOUNT ? CLOTH->stretch[type] : PxClothStretchConfig();
}
void PxCloth::setTetherConfig(const PxClothTetherConfig& config) { CLOTH->tether = config; }
PxClothTetherConfig PxCloth::getTetherConfig() const { return CLOTH->tether; }
void PxCloth::setClothFlag(PxClothFlag::Enum flag, bool value)
{
    CLOTH->clothFlags = value ? PxU16(CLOTH->clothFlags | flag) : PxU16(CLOTH->clothFlags & ~flag);
}
PxU16 PxCloth::getClothFlags() const { return CLOTH->clothFlags; }
void PxCloth::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    CLOTH->actorFlags = value ? PxU8(CLOTH->actorFlags | flag) : PxU8(CLOTH->actorFlags & ~flag);
}
PxU8 PxCloth::getActorFlags() const { return CLOTH->actorFlags; }
void PxCloth::setDampingCoefficient(const PxVec3& d) { CLOTH->damping = d; }
PxVec3 PxCloth::getDampingCoefficient() const { return CLOTH->damping; }
void PxCloth::setExternalAcceleration(const PxVec3& a) { CLOTH->acceleration = a; }
PxVec3 PxCloth::getExternalAcceleration() const { return CLOTH->acceleration; }
void PxCloth::setFrictionCoefficient(PxReal f) { CLOTH->friction = f; }
PxReal PxCloth::getFrictionCoefficient() const { return CLOTH->friction; }
void PxCloth::setCollisionMassScale(PxReal s) { CLOTH->collisionMassScale = s; }
PxReal PxCloth::getCollisionMassScale() const { return CLOTH->collisionMassScale; }
// Kept at 1 or more, so that zero or negative input cannot reach the substep count in step().
void PxCloth::setSolverFrequency(PxReal hz) { CLOTH->solverFrequency = std::max<PxReal>(1, hz); }
PxReal PxCloth::getSolverFrequency() const { return CLOTH->solverFrequency; }
void PxCloth::setSleepLinearVelocity(PxReal v) { CLOTH->sleepVelocity = v; }
PxReal PxCloth::getSleepLinearVelocity() const { return CLOTH->sleepVelocity; }

// Takes one constraint per particle, in particle order, and null removes them all. The solver
// pairs entry i with particle i, so a shorter array would be read past its end.
void PxCloth::setMotionConstraints(const PxClothParticleMotionConstraint* c)
{
    if (c)
        CLOTH->motion.assign(c, c + CLOTH->current.size());
    else
        CLOTH->motion.clear();
}
PxU32 PxCloth::getNbMotionConstraints() const { return PxU32(CLOTH->motion.size()); }
void PxCloth::setSeparationConstraints(const PxClothParticleSeparationConstraint* c)
{
    if (c)
        CLOTH->separation.assign(c, c + CLOTH->current.size());
    else
        CLOTH->separation.clear();
}
PxU32 PxCloth::getNbSeparationConstraints() const { return PxU32(CLOTH->separation.size()); }
void PxCloth::setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count)
{
    CLOTH->spheres.assign(spheres, spheres + count);
    // Capsules between spheres that are gone go too.
    KitVector<PxU32> kept;
    // Capsules are stored as a flat list of sphere index pairs. Going from four spheres to two
    // keeps the pair (0,1) and drops (1,3); without this the solver would index past the spheres.
    // Kept pairs refer to whatever spheres now have those indices.
    for (size_t i = 0; i + 1 < CLOTH->capsules.size(); i += 2)
        if (CLOTH->capsules[i] < count && CLOTH->capsules[i + 1] < count)
            kept.insert(kept.end(), {CLOTH->capsules[i], CLOTH->capsules[i + 1]});
    CLOTH->capsules.swap(kept);
}
PxU32 PxCloth::getNbCollisionSpheres() const { return PxU32(CLOTH->spheres.size()); }
void PxCloth::addCollisionCapsule(PxU32 first, PxU32 second)
{
    // Spheres must be set before the capsules that join them. The solver relies on this check and
    // indexes the spheres directly.
    if (first >= CLOTH->spheres.size() || second >= CLOTH->spheres.size())
    {
        KIT_ERROR(eINVALID_PARAMETER, "addCollisionCapsule: spheres %u and %u are not both set", first, second);
        return;
    }
    CLOTH->capsules.insert(CLOTH->capsules.end(), {first, second});
}
PxU32 PxCloth::getNbCollisionCapsules() const { return PxU32(CLOTH->capsules.size() / 2); }

// Each virtual particle takes four indices: three particles and then one entry of the weights. For
// example, {4, 5, 6, 0} lies at the blend of particles 4, 5 and 6 by weights[0].
void PxCloth::setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights, const PxVec3* weights)
{
    const PxU32 n = PxU32(CLOTH->current.size());
    // All indices are checked before anything is stored, so a refused call leaves the earlier
    // virtual particles in place.
    for (PxU32 i = 0; i < numParticles * 4; ++i)
        if ((i % 4 < 3 && indices[i] >= n) || (i % 4 == 3 && indices[i] >= numWeights))
        {
            KIT_ERROR(eINVALID_PARAMETER, "setVirtualParticles: virtual particle %u names a particle or weight out of range", i / 4);
            return;
        }
    CLOTH->virtualIndices.assign(indices, indices + numParticles * 4);
    CLOTH->virtualWeights.assign(weights, weights + numWeights);
}
PxU32 PxCloth::getNbVirtualParticles() const { return PxU32(CLOTH->virtualIndices.size() / 4); }
#undef CLOTH

// ---------------------------------------------------------------- solver

void PxClothData::step(PxReal dt, const PxVec3& worldGravity)
{
    if (locked.load() || current.empty())
        return;
    // Rounds up, so a substep is not longer than the solver frequency asks for: a frequency of 100
    // and a dt of 0.025 give 2.5, hence 3 substeps. The lower bound of 1 keeps the division below
    // valid.
    const int iterations = std::max(1, int(std::ceil(solverFrequency * dt)));
    const PxReal h = dt / PxReal(iterations);
    const PxTransform start = pose, end = hasTarget ? target : pose;
    const PxVec3 gravity = (actorFlags & PxActorFlag::eDISABLE_GRAVITY) ? PxVec3() : worldGravity;
    for (int it = 0; it < iterations; ++it)
    {
        // The frame moves to its target over the step; particles follow it.
        const PxReal t = PxReal(it + 1) / PxReal(iterations);
        const PxVec3 framePos = start.p + (end.p - start.p) * t;
        // The position is blended over the substeps, while the rotation changes on the last one,
        // where t is exactly 1.
        pose = PxTransform(framePos, t >= 1 ? end.q : start.q);
        // Particles live in the cloth's frame, so world gravity is turned into it. The external
        // acceleration is added unturned and is therefore read in the cloth's own axes.
        const PxVec3 accel = pose.q.getConjugate().rotate(gravity) + acceleration;
        for (size_t i = 0; i < current.size(); ++i)
        {
            PxClothParticle& p = current[i];
            const PxVec3 now = p.pos;
            if (p.invWeight > 0)
            {
                // Velocity is not stored: it is the move made since the previous substep, so
                // whatever the constraints and collisions do to a position also changes the speed.
                // Damping is the share lost per substep, so 0.1 over ten substeps leaves about
                // 0.35 of the speed, and a higher solver frequency damps more.
                const PxVec3 v = now - previous[i].pos;
                p.pos = now + PxVec3(v.x * (1 - damping.x), v.y * (1 - damping.y), v.z * (1 - damping.z)) + accel * (h * h);
            }
            // Written for fixed particles as well, so that one made movable later does not start
            // with a stale velocity.
            previous[i].pos = now;
            previous[i].invWeight = p.invWeight;
        }
        // Each correction works on positions that earlier ones have already changed, so the order
        // matters. What runs later has the last word: tethers come after the edges, then motion
        // limits, separation and finally collision.
        for (int phase = 1; phase < PxClothFabricPhaseType::eCOUNT; ++phase)
            for (const ClothEdge& e : fabric->phases[phase])
                satisfy(current.data(), e, std::clamp(stretch[phase].stiffness, 0.0f, 1.0f), false);
        // Tethers act only when stretched past their limit, so cloth may fold back towards its
        // fixed particles freely.
        if (tether.stiffness > 0)
            for (const ClothEdge& e : fabric->tethers)
                satisfy(current.data(), e, std::clamp(tether.stiffness, 0.0f, 1.0f), true, tether.stretchLimit);
        // Keeps each movable particle inside its own sphere. A radius of zero pins it to the
        // sphere's centre.
        for (size_t i = 0; i < motion.size(); ++i)
        {
            PxClothParticle& p = current[i];
            const PxVec3 d = p.pos - motion[i].pos;
            const PxReal len = d.magnitude();
            if (p.invWeight > 0 && len > motion[i].radius)
                p.pos = motion[i].radius > 0 && len > 0 ? motion[i].pos + d * (motion[i].radius / len) : motion[i].pos;
        }
        for (size_t i = 0; i < separation.size(); ++i)
            if (current[i].invWeight > 0)
                outOfSphere(current[i].pos, separation[i].pos, separation[i].radius);
        // Collision shapes push particles out, and virtual particles spread
        // their push over their three particles.
        auto collide = [&](PxVec3& p)
        {
            bool moved = false;
            // outOfSphere stands to the left of the || so that it runs for each shape, even after
            // an earlier one has moved the point.
            for (const PxClothCollisionSphere& s : spheres)
                moved = outOfSphere(p, s.pos, s.radius) || moved;
            for (size_t c = 0; c + 1 < capsules.size(); c += 2)
            {
                PxVec3 centre;
                PxReal r;
                capsuleAxis(spheres[capsules[c]], spheres[capsules[c + 1]], p, centre, r);
                moved = outOfSphere(p, centre, r) || moved;
            }
            return moved;
        };
        for (PxClothParticle& p : current)
            if (p.invWeight > 0)
                collide(p.pos);
        for (size_t v = 0; v + 3 < virtualIndices.size(); v += 4)
        {
            const PxVec3& w = virtualWeights[virtualIndices[v + 3]];
            PxClothParticle* q[3] = {&current[virtualIndices[v]], &current[virtualIndices[v + 1]], &current[virtualIndices[v + 2]]};
            // A virtual particle has no state of its own; its place is worked out from its three
            // particles as they are after their own collisions.
            const PxVec3 before = q[0]->pos * w.x + q[1]->pos * w.y + q[2]->pos * w.z;
            PxVec3 after = before;
            if (!collide(after))
                continue;
            // Dividing by the sum of the squared weights makes the blended point move by the full
            // push. With weights (0.5, 0.5, 0) the sum is 0.5, so the push doubles, the first two
            // particles each move by one whole push, and their blend does too. A fixed particle
            // drops its share, so the point then moves less.
            const PxReal norm = w.x * w.x + w.y * w.y + w.z * w.z;
            const PxVec3 push = (after - before) * (norm > 0 ? 1 / norm : 0);
            const PxReal ws[3] = {w.x, w.y, w.z};
            for (int k = 0; k < 3; ++k)
                if (q[k]->invWeight > 0)
                    q[k]->pos = q[k]->pos + push * ws[k];
        }
    }
    // Ends on the exact target, free of rounding from the blend.
    pose = end;
    hasTarget = false;
}

} // namespace physx
