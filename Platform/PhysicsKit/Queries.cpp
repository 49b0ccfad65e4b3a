// Scene and geometry queries. The broad phase is walked with stacks the query
// owns and the exact tests are Bullet's static single-object tests, so
// queries only read the scene and may run on several threads at once.
#include "Platform/PhysicsKit/KitInternal.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>

namespace physx
{
namespace
{
// Hands hits to a callback: the nearest block, touches in the buffer, the
// full buffer to processTouches.
template <class Hit> struct Delivery
{
    // The caller's callback object, held by reference. Its block, touches and nbTouches are
    // written in place, so it must outlive the query.
    PxHitCallback<Hit>& cb;
    // Set once processTouches returns false. From then on add ignores hits, and the raycast and
    // overlap visitors skip the remaining proxies.
    bool stopped = false;

    // Files one hit by type. blockDistance belongs to the caller and holds the distance of the
    // current block, so later touches can be measured against it. Anything that is neither a block
    // nor a touch is dropped, which is how a filter's eNONE discards a hit.
    void add(const Hit& h, PxReal distance, PxQueryHitType::Enum type, PxReal& blockDistance)
    {
        if (stopped)
            return;
        if (type == PxQueryHitType::eBLOCK)
        {
            // hasBlock is tested first because blockDistance starts at the query's full length,
            // not at a real hit. On equal distances the earlier block stays.
            if (!cb.hasBlock || distance < blockDistance)
            {
                cb.block = h;
                cb.hasBlock = true;
                blockDistance = distance;
            }
            return;
        }
        // With no touch buffer the write below would have nowhere to go, so touches are dropped. A
        // touch at exactly the block's distance is still kept: with a block at 5, one at 5 passes
        // and one at 5.1 does not.
        if (type != PxQueryHitType::eTOUCH || cb.maxNbTouches == 0 || (cb.hasBlock && distance > blockDistance))
            return;
        // There is room here on entry, because a buffer that fills up is either emptied at once or
        // ends the delivery through stopped.
        cb.touches[cb.nbTouches++] = h;
        if (cb.nbTouches == cb.maxNbTouches)
        {
            // A true return asks for more hits, so the buffer is reused from the start. On false
            // the count stays as it is, and the caller still sees a full buffer.
            if (cb.processTouches(cb.touches, cb.nbTouches))
                cb.nbTouches = 0;
            else
                stopped = true;
        }
    }

    // Runs once after both trees have been walked. It hands over the partly filled buffer, unless
    // the callback has already stopped the query, and calls finalizeQuery in either case.
    void finish()
    {
        if (!stopped && cb.nbTouches > 0)
            cb.processTouches(cb.touches, cb.nbTouches);
        cb.finalizeQuery();
    }
};

// Calls f for each broad-phase proxy a policy's test reaches.
template <class F> struct LeafVisitor : btDbvt::ICollide
{
    // Keeps a reference to the functor, which therefore has to be a named object that lives
    // through the tree walk, as visit is in both queries.
    explicit LeafVisitor(F& fn) : f(fn) {}
    void Process(const btDbvtNode* leaf) override { f(static_cast<btBroadphaseProxy*>(leaf->data)); }
    F& f;
};

// A stack on the query's own frame, grown on the heap only for deep trees.
struct NodeStack
{
    // The array starts with size 0 and capacity 128 on memory it does not own, so it never frees
    // the buffer. It turns to the heap when a walk asks for more than 128 entries.
    NodeStack() { stack.initializeFromBuffer(buffer, 0, 128); }
    const btDbvtNode* buffer[128];
    btAlignedObjectArray<const btDbvtNode*> stack;
};

bool typeWanted(const PxActorData& a, PxQueryFlags flags)
{
    return (flags & (a.dynamic ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC)) != 0;
}

// Calls f(actor data, actor, shape, shape data) for each query shape of a
// proxy's actor when the query flags take that kind of actor.
template <class F> void forQueryShapes(btBroadphaseProxy* proxy, PxQueryFlags flags, F&& f)
{
    // The proxy's client object is the Bullet collision object, and actorOf leads from there to
    // the kit's data. Objects without an actor are skipped.
    PxActorData* a = actorOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!a || !typeWanted(*a, flags))
        return;
    auto* actor = static_cast<PxRigidActor*>(a->self);
    // One proxy covers the whole actor, so reaching it says nothing about which shape is near.
    // Each shape goes to f for its own exact test.
    for (PxShape* s : a->shapes)
        if (s->impl()->flags & PxShapeFlag::eSCENE_QUERY_SHAPE)
            f(*a, actor, s, *s->impl());
}

// Runs before the exact test, so a shape rejected here costs no geometry work. The filter may
// change hf for this shape. Without the flag or without a callback, each shape counts as a block.
PxQueryHitType::Enum preFilter(const PxQueryFilterData& fd, PxQueryFilterCallback* fc, const PxShape* s,
                               const PxRigidActor* a, PxHitFlags& hf)
{
    if ((fd.flags & PxQueryFlag::ePREFILTER) && fc)
        return fc->preFilter(fd.data, s, a, hf);
    return PxQueryHitType::eBLOCK;
}

// Runs on a finished hit and may replace the type chosen by preFilter, including with eNONE.
// Without the flag or a callback the earlier type stands.
PxQueryHitType::Enum postFilter(const PxQueryFilterData& fd, PxQueryFilterCallback* fc, const PxQueryHit& hit,
                                PxQueryHitType::Enum type)
{
    if ((fd.flags & PxQueryFlag::ePOSTFILTER) && fc)
        return fc->postFilter(fd.data, hit);
    return type;
}

// Whether a point lies inside a convex geometry at a pose.
bool pointInside(const PxGeometry& g, const btTransform& pose, const btVector3& world)
{
    // The point is moved into the geometry's own frame, so the cases below can work with
    // axis-aligned, origin-centred shapes.
    const btVector3 p = pose.invXform(world);
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
        // The comparison is strict, here and in the other cases: a point exactly on the surface
        // counts as outside.
        return std::fabs(p.x()) < h.x && std::fabs(p.y()) < h.y && std::fabs(p.z()) < h.z;
    }
    case PxGeometryType::eSPHERE:
        return p.length() < static_cast<const PxSphereGeometry&>(g).radius;
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(g);
        // The capsule's axis is local X. The point is compared with its nearest point on the core
        // segment: with halfHeight 2 and radius 1, (2.5, 0, 0) clamps to x = 2, lies 0.5 away and
        // is inside.
        const btScalar x = btClamped(p.x(), -c.halfHeight, c.halfHeight);
        return (p - btVector3(x, 0, 0)).length() < c.radius;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const auto& planes = static_cast<const PxConvexMeshGeometry&>(g).convexMesh->impl()->planes;
        // Planes are stored as four floats, normal then offset, with the inside on the negative
        // side. For the plane (1, 0, 0, -1), x = 0.5 gives -0.5 and passes, while x = 1 gives 0
        // and is outside.
        for (size_t i = 0; i + 3 < planes.size(); i += 4)
            if (planes[i] * p.x() + planes[i + 1] * p.y() + planes[i + 2] * p.z() + planes[i + 3] >= 0)
                return false;
        // Without planes no test could fail, so an empty list must not be taken as containing the
        // point.
        return !planes.empty();
    }
    default:
        // Triangle meshes end up here: they are treated as surfaces with no inside, so a ray
        // starting within one still goes through the ray test.
        return false;
    }
}

// Keeps the nearest ray hit on one shape, with its world normal and triangle index.
struct ShapeRayResult : btCollisionWorld::RayResultCallback
{
    explicit ShapeRayResult(const btMatrix3x3& b) : basis(b) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        if (r.m_hitFraction <= m_closestHitFraction)
        {
            m_closestHitFraction = r.m_hitFraction;
            // Bullet reports some normals in the shape's frame and some in world space; only the
            // former need the rotation.
            normal = normalInWorldSpace ? r.m_hitNormalLocal : basis * r.m_hitNormalLocal;
            // Without shape info there is no triangle, and -1 keeps the caller from filling in
            // faceIndex and the barycentric coordinates.
            triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            // hasHit() tests this pointer, so leaving it unset would make a hit look like a miss.
            m_collisionObject = r.m_collisionObject;
        }
        // The returned fraction is the new limit, which lets Bullet discard farther candidates.
        return m_closestHitFraction;
    }
    btMatrix3x3 basis;
    btVector3 normal{0, 0, 0};
    int triangle = -1;
};

// Finds the weights of the second and third vertex at p, in world space; the first vertex has
// weight 1 - u - v. For a = (0,0,0), b = (2,0,0), c = (0,2,0) and p = (1,0.5,0), den is 16, u =
// 8/16 = 0.5 and v = 4/16 = 0.25.
void barycentric(const PxTriangleMeshData& m, PxU32 tri, const btTransform& pose, const btVector3& p, PxReal& u,
                 PxReal& v)
{
    u = v = 0;
    // Guards the three index reads below; the size_t cast keeps the multiplication from wrapping
    // in 32 bits on 64-bit builds. An index out of range leaves u and v at 0.
    if (size_t(tri) * 3 + 2 >= m.indices.size())
        return;
    const btVector3 a = pose(toBt(m.vertices[m.indices[tri * 3]]));
    const btVector3 b = pose(toBt(m.vertices[m.indices[tri * 3 + 1]]));
    const btVector3 c = pose(toBt(m.vertices[m.indices[tri * 3 + 2]]));
    const btVector3 e0 = b - a, e1 = c - a, ep = p - a;
    const btScalar d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = ep.dot(e0), d21 = ep.dot(e1);
    const btScalar den = d00 * d11 - d01 * d01;
    // A triangle with almost no area has no usable weights, and dividing would blow up, so u and v
    // stay 0.
    if (std::fabs(den) < 1e-20f)
        return;
    u = (d11 * d20 - d01 * d21) / den;
    v = (d00 * d21 - d01 * d20) / den;
}

// Visits the triangles of a mesh that a world box may touch.
template <class F> void forTriangles(const btBvhTriangleMeshShape* mesh, const btTransform& pose, const btVector3& lo,
                                     const btVector3& hi, F&& f)
{
    struct Callback : btTriangleCallback
    {
        explicit Callback(F& fn) : f(fn) {}
        // The vertices arrive in the mesh's frame, so callers pair each triangle with the mesh's
        // pose.
        void processTriangle(btVector3* t, int, int index) override { f(t, index); }
        F& f;
    } cb(f);
    // The box in the mesh's frame.
    btVector3 llo, lhi;
    // The box is passed as centre and half extents. Under rotation the result is the axis-aligned
    // box around the turned one, so it can admit extra triangles but does not lose any that the
    // world box touches.
    btTransformAabb((lo + hi) * 0.5f, (hi - lo) * 0.5f, 0, pose.inverse(), llo, lhi);
    mesh->processAllTriangles(&cb, llo, lhi);
}

// How deep a convex shape at t0 sits in another shape at t1: depth, the
// direction that pushes it out and the point on the other shape's surface.
bool penetration(const btConvexShape* c0, const btTransform& t0, const btCollisionShape* s1, const btTransform& t1,
                 btScalar& depth, btVector3& normal, btVector3& point)
{
    btGjkEpaSolver2::sResults r;
    if (s1->isConvex())
    {
        if (!btGjkEpaSolver2::Penetration(c0, t0, static_cast<const btConvexShape*>(s1), t1, t1.getOrigin() - t0.getOrigin(), r))
            return false;
        // Bullet gives penetration as a negative distance, so the sign is flipped: -0.2 becomes a
        // depth of 0.2.
        depth = -r.distance;
        normal = r.normal.safeNormalize();
        point = r.witnesses[1];
        return depth > 0;
    }
    if (s1->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
        return false;
    btVector3 lo, hi;
    c0->getAabb(t0, lo, hi);
    bool found = false;
    // Starting at 0 lets the comparison below keep the deepest triangle and ignore mere contact.
    // normal and point are only written when a triangle is found, so they are meaningful only on a
    // true return.
    depth = 0;
    forTriangles(static_cast<const btBvhTriangleMeshShape*>(s1), t1, lo, hi,
                 [&](btVector3* t, int)
                 {
                     btTriangleShape tri(t[0], t[1], t[2]);
                     // A triangle is a bare surface here; Bullet's default margin would thicken it
                     // and inflate the depth.
                     tri.setMargin(0);
                     btGjkEpaSolver2::sResults tr;
                     if (btGjkEpaSolver2::Penetration(c0, t0, &tri, t1, btVector3(0, 1, 0), tr) && -tr.distance > depth)
                     {
                         found = true;
                         depth = -tr.distance;
                         normal = tr.normal.safeNormalize();
                         point = tr.witnesses[1];
                     }
                 });
    return found;
}

// Whether two shapes touch or overlap.
bool intersects(const btConvexShape* c0, const btTransform& t0, const btCollisionShape* s1, const btTransform& t1)
{
    auto convexPair = [&](const btConvexShape* c1, const btTransform& tt1)
    {
        btGjkEpaSolver2::sResults r;
        // The cores are compared without margins, so the margins come off the
        // distance.
        if (!btGjkEpaSolver2::Distance(c0, t0, c1, tt1, tt1.getOrigin() - t0.getOrigin(), r))
            return true;
        // For example, cores 0.03 apart with margins of 0.04 and 0 count as touching, since 0.03
        // <= 0.04. Equality counts as a touch too.
        return r.distance <= c0->getMargin() + c1->getMargin();
    };
    if (s1->isConvex())
        return convexPair(static_cast<const btConvexShape*>(s1), t1);
    if (s1->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
        return false;
    btVector3 lo, hi;
    c0->getAabb(t0, lo, hi);
    bool hit = false;
    forTriangles(static_cast<const btBvhTriangleMeshShape*>(s1), t1, lo, hi,
                 [&](btVector3* t, int)
                 {
                     // The mesh walk cannot be cut short from here, so after the first hit the
                     // remaining triangles are passed over without a distance test.
                     if (hit)
                         return;
                     btTriangleShape tri(t[0], t[1], t[2]);
                     tri.setMargin(0);
                     hit = convexPair(&tri, t1);
                 });
    return hit;
}

// Bullet's closest-hit result extended with the triangle index, which the base class does not
// keep.
struct ShapeConvexResult : btCollisionWorld::ClosestConvexResultCallback
{
    ShapeConvexResult(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {}
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        if (r.m_hitFraction <= m_closestHitFraction)
            triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int triangle = -1;
};
} // namespace

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                      PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    // Cleared before validation, so a rejected call does not leave hits from an earlier query in a
    // reused callback.
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    // The conditions are written as negated comparisons so that NaN fails them. Summing the
    // origin's components checks all three at once, as a NaN or infinity in one of them makes the
    // sum non-finite.
    if (!(distance >= 0) || !std::isfinite(origin.x + origin.y + origin.z) ||
        !(std::fabs(unitDir.magnitude() - 1) < 1e-3f))
    {
        KIT_ERROR(eINVALID_PARAMETER, "raycast: the origin must be finite, the direction of unit length and the distance at least 0");
        return false;
    }
    // Beyond this Bullet's single precision leaves nothing to hit.
    distance = std::min(distance, 1e9f);
    Delivery<PxRaycastHit> out{hitCall};
    PxReal blockDistance = distance;
    const btVector3 from = toBt(origin), dir = toBt(unitDir), to = from + dir * distance;
    const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to an axis would divide by zero, so a huge value stands in. The signs
        // tell the box test which side is met first: direction (0, -1, 0) gives signs 0, 1, 0.
        inverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        signs[i] = inverse[i] < 0;
    }
    auto visit = [&](btBroadphaseProxy* proxy)
    {
        if (out.stopped)
            return;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        forQueryShapes(proxy, filterData.flags, [&](PxActorData& a, PxRigidActor* actor, PxShape* s, const PxShapeData& sd)
        {
            // A fresh copy for each shape, so that a filter's change to the flags does not carry
            // over to the next one.
            PxHitFlags hf = hitFlags;
            PxQueryHitType::Enum type = preFilter(filterData, filterCall, s, actor, hf);
            if (type == PxQueryHitType::eNONE)
                return;
            const btTransform pose = shapeWorldTransform(a, sd);
            PxRaycastHit hit;
            hit.actor = actor;
            hit.shape = s;
            hit.flags = PxHitFlags(hf & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV));
            if (pointInside(sd.geometry.any(), pose, from))
            {
                // A ray that starts inside a solid hits it at once.
                hit.position = origin;
                hit.normal = -unitDir;
                hit.distance = 0;
            }
            else
            {
                ShapeRayResult r(pose.getBasis());
                btCollisionWorld::rayTestSingle(fromT, toT, object, sd.bt, pose, r);
                if (!r.hasHit())
                    return;
                // The direction has unit length, so the fraction scales straight to a distance:
                // 0.25 of a ray of 8 is 2.
                hit.distance = r.m_closestHitFraction * distance;
                hit.position = toPx(from + dir * hit.distance);
                // A zero normal cannot be normalized; the hit then faces back along the ray.
                hit.normal = toPx(r.normal.fuzzyZero() ? -dir : r.normal.normalized());
                if (sd.geometry.getType() == PxGeometryType::eTRIANGLEMESH && r.triangle >= 0)
                {
                    hit.faceIndex = PxU32(r.triangle);
                    barycentric(*sd.geometry.triangleMesh().triangleMesh->impl(), hit.faceIndex, pose,
                                toBt(hit.position), hit.u, hit.v);
                }
            }
            type = postFilter(filterData, filterCall, hit, type);
            out.add(hit, hit.distance, type, blockDistance);
        });
    };
    LeafVisitor<decltype(visit)> visitor(visit);
    NodeStack stack;
    const btVector3 none(0, 0, 0);
    // Bullet's dynamic tree broad phase keeps its proxies in two trees, and both must be walked.
    // An empty one has no root.
    for (const btDbvt& tree : mData->broadphase->m_sets)
        if (tree.m_root)
            tree.rayTestInternal(tree.m_root, from, to, inverse, signs, distance, none, none, stack.stack, visitor);
    out.finish();
    return hitCall.hasAnyHits();
}

bool PxScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    GeometryShape query(geometry);
    // convex() is null for geometry that cannot act as a query volume, such as a triangle mesh.
    if (!query.convex())
    {
        KIT_ERROR(eINVALID_PARAMETER, "overlap: the query geometry must be a valid box, sphere, capsule or convex mesh");
        return false;
    }
    const btTransform queryPose = toBt(pose);
    btVector3 lo, hi;
    query.shape()->getAabb(queryPose, lo, hi);
    Delivery<PxOverlapHit> out{hitCall};
    // Overlaps have no distance, so each hit is added with 0. The first block therefore stays, and
    // touches found after it still pass because 0 > 0 is false.
    PxReal blockDistance = 0;
    auto visit = [&](btBroadphaseProxy* proxy)
    {
        if (out.stopped)
            return;
        forQueryShapes(proxy, filterData.flags, [&](PxActorData& a, PxRigidActor* actor, PxShape* s, const PxShapeData& sd)
        {
            const btTransform shapePose = shapeWorldTransform(a, sd);
            btVector3 slo, shi;
            sd.bt->getAabb(shapePose, slo, shi);
            // The proxy's bounds may enclose several shapes. This cheap check drops the distant
            // ones before the filter callback and the exact test run.
            if (!TestAabbAgainstAabb2(lo, hi, slo, shi))
                return;
            PxHitFlags hf = 0;
            PxQueryHitType::Enum type = preFilter(filterData, filterCall, s, actor, hf);
            // The filter's answer is checked first, so the costly intersection test is skipped for
            // rejected shapes.
            if (type == PxQueryHitType::eNONE || !intersects(query.convex(), queryPose, sd.bt, shapePose))
                return;
            PxOverlapHit hit;
            hit.actor = actor;
            hit.shape = s;
            type = postFilter(filterData, filterCall, hit, type);
            out.add(hit, 0, type, blockDistance);
        });
    };
    LeafVisitor<decltype(visit)> visitor(visit);
    NodeStack stack;
    const btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    for (const btDbvt& tree : mData->broadphase->m_sets)
        if (tree.m_root)
            tree.collideTVNoStackAlloc(tree.m_root, volume, stack.stack, visitor);
    out.finish();
    return hitCall.hasAnyHits();
}

bool PxGeometryQuery::sweep(const PxVec3& unitDir, PxReal distance, const PxGeometry& geom0, const PxTransform& pose0,
                            const PxGeometry& geom1, const PxTransform& pose1, PxSweepHit& hit, PxHitFlags hitFlags)
{
    hit = PxSweepHit();
    GeometryShape moving(geom0), target(geom1);
    // Only the moving shape has to be convex; the target may also be a triangle mesh. The negated
    // comparisons reject NaN as well.
    if (!moving.convex() || !target.shape() || !(distance >= 0) || !(std::fabs(unitDir.magnitude() - 1) < 1e-3f))
    {
        KIT_ERROR(eINVALID_PARAMETER, "sweep: a convex geometry, a valid target, a unit direction and a distance of at least 0 are needed");
        return false;
    }
    const btTransform t0 = toBt(pose0), t1 = toBt(pose1);
    // With eMTD, a starting overlap is reported as the way out of it. If the shapes do not
    // overlap, the ordinary sweep below still runs.
    if (hitFlags & PxHitFlag::eMTD)
    {
        btScalar depth;
        btVector3 normal, point;
        if (penetration(moving.convex(), t0, target.shape(), t1, depth, normal, point))
        {
            hit.flags = PxHitFlag::eMTD | PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
            // The negative sign marks an overlap: a depth of 0.2 gives -0.2, and moving the shape
            // by 0.2 along the normal separates the two.
            hit.distance = -depth;
            hit.normal = toPx(normal);
            hit.position = toPx(point);
            return true;
        }
    }
    btTransform end = t0;
    // Only the origin moves; the rotation copied from t0 stays the same throughout the sweep.
    end.setOrigin(t0.getOrigin() + toBt(unitDir) * distance);
    // A temporary holder, needed because Bullet's single-object test takes a collision object. It
    // is in no world and does not own the shape, which belongs to target.
    btCollisionObject object;
    object.setCollisionShape(target.shape());
    object.setWorldTransform(t1);
    ShapeConvexResult r(t0.getOrigin(), end.getOrigin());
    btCollisionWorld::objectQuerySingle(moving.convex(), t0, end, &object, target.shape(), t1, r, 0);
    if (!r.hasHit())
        return false;
    hit.flags = PxHitFlags(hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE));
    hit.distance = r.m_closestHitFraction * distance;
    hit.position = toPx(r.m_hitPointWorld);
    // As in raycast, a zero normal is replaced by the direction opposite to the motion.
    hit.normal = toPx(r.m_hitNormalWorld.fuzzyZero() ? -toBt(unitDir) : r.m_hitNormalWorld.normalized());
    if (geom1.getType() == PxGeometryType::eTRIANGLEMESH && r.triangle >= 0)
        hit.faceIndex = PxU32(r.triangle);
    return true;
}

} // namespace physx
