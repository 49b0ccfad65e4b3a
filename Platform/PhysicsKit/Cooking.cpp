// Cooking into the kit's own format and the meshes read back from it. Cooked
// bytes come from files, so the reader checks every count against the bytes
// that really arrive and every index against the vertex count.
#include "Platform/PhysicsKit/KitInternal.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cstring>

namespace physx
{
namespace
{
// The cooker uses this as the default and the ceiling for vertexLimit, and the reader refuses
// larger hulls, so both sides must change together.
constexpr PxU32 kMaxConvexVertices = 256;
// The largest mesh the reader accepts, far beyond any 16-bit-index mesh.
constexpr PxU32 kMaxMeshVertices = 1u << 24;
// At both ceilings with a full remap table the payload is 201,326,592 + 201,326,592 + 67,108,864 =
// 469,762,048 bytes, which still fits the 32-bit payloadBytes of the header.
constexpr PxU32 kMaxMeshTriangles = 1u << 24;

bool finiteVec(const PxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Copies strided source points into a tightly packed array and stops at the first NaN or infinity.
// On failure the error is already reported and out may be partly filled, so callers just return.
bool gatherPoints(const PxBoundedData& points, KitVector<PxVec3>& out, const char* what)
{
    // A stride of 0 means tightly packed points, 12 bytes apart.
    const PxU32 stride = points.stride ? points.stride : PxU32(sizeof(PxVec3));
    if (!points.data || points.count == 0 || stride < sizeof(PxVec3))
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: the description has no points or a stride below 12", what);
        return false;
    }
    out.resize(points.count);
    for (PxU32 i = 0; i < points.count; ++i)
    {
        // The source stride need not keep floats aligned, hence memcpy. The product is taken in
        // size_t because 32 bits would wrap: 2^24 points at a stride of 256 make 2^32.
        std::memcpy(&out[i], static_cast<const uint8_t*>(points.data) + size_t(i) * stride, sizeof(PxVec3));
        if (!finiteVec(out[i]))
        {
            KIT_ERROR(eINVALID_PARAMETER, "%s: point %u is not finite", what, i);
            return false;
        }
    }
    return true;
}

// An empty array succeeds without touching the stream, so the possibly null data() of an empty
// vector is not passed on. A short write counts as failure.
bool writeAll(PxOutputStream& stream, const void* data, size_t bytes)
{
    return bytes == 0 || stream.write(data, PxU32(bytes)) == bytes;
}

// Dumps the elements as they lie in memory, so T must be plain data and the reader must share its
// layout and byte order.
template <class T> bool writeArray(PxOutputStream& stream, const KitVector<T>& v)
{
    return writeAll(stream, v.data(), v.size() * sizeof(T));
}

// The order is header, vertices, indices, planes, remap, and the reader takes the arrays back in
// that same order. Writing stops at the first short write; what went out before stays in the
// stream.
bool writeCooked(PxOutputStream& stream, PxU32 kind, const KitVector<PxVec3>& vertices, const KitVector<PxU32>& indices,
                 const KitVector<float>& planes, const KitVector<PxU32>& remap)
{
    // Counts are in whole items: three indices to a triangle, four floats to a plane. A
    // tetrahedron has 4 vertices, 12 indices and 4 planes, so its payload is 48 + 48 + 64 = 160
    // bytes. The reader recomputes this sum and refuses a mismatch.
    cooked::Header h{cooked::kMagic,
                     cooked::kVersion,
                     kind,
                     0,
                     PxU32(vertices.size()),
                     PxU32(indices.size() / 3),
                     PxU32(planes.size() / 4),
                     PxU32(remap.size()),
                     PxU32(vertices.size() * 12 + indices.size() * 4 + planes.size() * 4 + remap.size() * 4)};
    return writeAll(stream, &h, sizeof h) && writeArray(stream, vertices) && writeArray(stream, indices) &&
           writeArray(stream, planes) && writeArray(stream, remap);
}
} // namespace

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    // The version must match exactly, and the foundation is compared by address, so an equal copy
    // would not do.
    if (version != PX_PHYSICS_VERSION || &foundation != kitFoundation())
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxCreateCooking: version 0x%08X or the foundation is not the kit's", version);
        return nullptr;
    }
    return kitNew<PxCooking>(foundation, params);
}

void PxCooking::release() { kitDelete(this); }

// Builds the hull, turns its faces into one plane and a triangle fan apiece, and writes only at
// the end. A failure before that leaves the stream untouched.
bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream)
{
    KitVector<PxVec3> points;
    if (!gatherPoints(desc.points, points, "cookConvexMesh"))
        return false;
    // A vertexLimit of 0 gives 256, 64 stays 64, and 1000 is cut to 256.
    const PxU32 limit = std::min<PxU32>(desc.vertexLimit ? desc.vertexLimit : kMaxConvexVertices, kMaxConvexVertices);
    btConvexHullComputer hull;
    // The stride is in bytes, and the two zeros ask for no shrinking, so the hull keeps its full
    // size. gatherPoints has refused empty input, so points[0] exists.
    hull.compute(&points[0].x, int(sizeof(PxVec3)), int(points.size()), 0, 0);
    // The smallest solid is a tetrahedron, with four vertices and four faces. Flat or collinear
    // points fall short of that.
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
    {
        KIT_ERROR(eINVALID_PARAMETER, "cookConvexMesh: the points span no volume");
        return false;
    }
    // A hull over the limit is refused, not simplified; the caller has to pass fewer points or a
    // higher limit.
    if (PxU32(hull.vertices.size()) > limit)
    {
        KIT_ERROR(eINVALID_PARAMETER, "cookConvexMesh: the hull has %d vertices, more than the limit of %u",
                  hull.vertices.size(), limit);
        return false;
    }
    // The hull's own vertex order is kept, because the edge walk below uses getSourceVertex() as
    // an index into this array.
    KitVector<PxVec3> vertices;
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back(toPx(hull.vertices[i]));
    // The average of the corners lies inside a convex solid, which makes it a reference point for
    // telling the inner side of a face from the outer.
    btVector3 centre(0, 0, 0);
    for (const PxVec3& v : vertices)
        centre += toBt(v);
    centre /= btScalar(vertices.size());
    KitVector<PxU32> indices;
    KitVector<float> planes;
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        // The face's polygon, counter-clockwise seen from outside, as a fan.
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        KitVector<PxU32> polygon;
        const btConvexHullComputer::Edge* e = first;
        // The first edge is stored before the comparison, since the walk ends on returning to it.
        // The size test ends a ring that fails to close: no face has more corners than the hull
        // has vertices.
        do
        {
            polygon.push_back(PxU32(e->getSourceVertex()));
            e = e->getNextEdgeOfFace();
        } while (e != first && polygon.size() <= vertices.size());
        // Newell's method sums over all the edges, so collinear corners or a slightly bent face
        // still give a good normal. Its length is twice the area: the unit square (0,0), (1,0),
        // (1,1), (0,1) at z = 0 gives (0, 0, 2).
        btVector3 normal(0, 0, 0);
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const btVector3 a = toBt(vertices[polygon[i]]), b = toBt(vertices[polygon[(i + 1) % polygon.size()]]);
            normal += btVector3((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()),
                                (a.x() - b.x()) * (a.y() + b.y()));
        }
        // A face without area has no direction to normalize, so it adds neither a plane nor
        // triangles.
        if (normal.length2() <= 0)
            continue;
        normal.normalize();
        // The plane is n·x + d = 0, with d averaged over the corners to spread rounding. Four
        // corners at x = 2 with normal (1, 0, 0) sum to -8, so d = -2.
        btScalar d = 0;
        for (PxU32 v : polygon)
            d -= normal.dot(toBt(vertices[v]));
        d /= btScalar(polygon.size());
        // Planes face outwards: the centre lies behind each.
        if (normal.dot(centre) + d > 0)
        {
            // Negating both n and d keeps the same plane and swaps its sides. With the centre at
            // the origin, (-1, 0, 0) and d = 2 gives 2 > 0 and becomes (1, 0, 0) and -2. The ring
            // is reversed too, so that the winding still agrees with the normal.
            normal = -normal;
            d = -d;
            std::reverse(polygon.begin(), polygon.end());
        }
        planes.insert(planes.end(), {normal.x(), normal.y(), normal.z(), d});
        // A polygon of n corners gives n - 2 triangles around its first corner: a quad becomes (0,
        // 1, 2) and (0, 2, 3).
        for (size_t i = 1; i + 1 < polygon.size(); ++i)
            indices.insert(indices.end(), {polygon[0], polygon[i], polygon[i + 1]});
    }
    if (!writeCooked(stream, cooked::kConvex, vertices, indices, planes, KitVector<PxU32>()))
    {
        KIT_ERROR(eINVALID_OPERATION, "cookConvexMesh: the stream took fewer bytes than written");
        return false;
    }
    return true;
}

// Copies the triangles that have area and keeps the vertex array whole, so indices need no
// renumbering even when some vertices end up unused.
bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream)
{
    KitVector<PxVec3> vertices;
    if (!gatherPoints(desc.points, vertices, "cookTriangleMesh"))
        return false;
    const bool small = desc.flags & PxMeshFlag::e16_BIT_INDICES;
    const PxU32 indexBytes = small ? 2 : 4;
    // Zero again means tightly packed: 6 bytes a triangle with 16-bit indices, 12 with 32-bit
    // ones.
    const PxU32 stride = desc.triangles.stride ? desc.triangles.stride : 3 * indexBytes;
    if (!desc.triangles.data || desc.triangles.count == 0 || stride < 3 * indexBytes ||
        desc.triangles.count > kMaxMeshTriangles || desc.points.count > kMaxMeshVertices)
    {
        KIT_ERROR(eINVALID_PARAMETER, "cookTriangleMesh: the description has no triangles, too many, or a short stride");
        return false;
    }
    KitVector<PxU32> indices, remap;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        const uint8_t* p = static_cast<const uint8_t*>(desc.triangles.data) + size_t(t) * stride;
        PxU32 tri[3];
        for (int k = 0; k < 3; ++k)
        {
            if (small)
            {
                uint16_t v;
                std::memcpy(&v, p + k * 2, 2);
                tri[k] = v;
            }
            else
                std::memcpy(&tri[k], p + k * 4, 4);
            // This has to come before the area test below, which uses the indices to fetch
            // vertices.
            if (tri[k] >= vertices.size())
            {
                KIT_ERROR(eINVALID_PARAMETER, "cookTriangleMesh: triangle %u names vertex %u of %zu", t, tri[k],
                          vertices.size());
                return false;
            }
        }
        // Swapping two corners reverses the winding and with it the normal; the area is the same
        // either way.
        if (desc.flags & PxMeshFlag::eFLIPNORMALS)
            std::swap(tri[1], tri[2]);
        const btVector3 a = toBt(vertices[tri[0]]), b = toBt(vertices[tri[1]]), c = toBt(vertices[tri[2]]);
        // Triangles without area have no surface to hit; the remap table
        // keeps the source index of every triangle kept.
        if ((b - a).cross(c - a).length2() <= 0)
            continue;
        indices.insert(indices.end(), {tri[0], tri[1], tri[2]});
        // If triangle 1 of 0, 1 and 2 has no area, the table becomes {0, 2}. It rises strictly,
        // which createTriangleMesh checks.
        remap.push_back(t);
    }
    if (indices.empty())
    {
        KIT_ERROR(eINVALID_PARAMETER, "cookTriangleMesh: every triangle is degenerate");
        return false;
    }
    // Without the table the reader numbers the kept triangles from 0, so in the case of {0, 2} the
    // second triangle is reported as 1.
    if (mParams.suppressTriangleMeshRemapTable)
        remap.clear();
    if (!writeCooked(stream, cooked::kTriangles, vertices, indices, KitVector<float>(), remap))
    {
        KIT_ERROR(eINVALID_OPERATION, "cookTriangleMesh: the stream took fewer bytes than written");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading

namespace
{
// Reads the header and the payload it announces. The buffer grows only as
// bytes arrive, so a lying header costs no more memory than the stream holds.
bool readCooked(PxInputStream& stream, PxU32 kind, cooked::Header& h, KitVector<uint8_t>& payload, const char* what)
{
    if (stream.read(&h, sizeof h) != sizeof h)
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: the cooked data is shorter than its header", what);
        return false;
    }
    // The kind check keeps a triangle mesh from being read as a hull and the other way round.
    if (h.magic != cooked::kMagic || h.version != cooked::kVersion || h.kind != kind || h.flags != 0)
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: the data is not a cooked mesh of this kind and version", what);
        return false;
    }
    // The sum is 64-bit because 32 bits would wrap: 2^30 planes of 16 bytes make 2^34, which would
    // look like 0. This equality is also what lets take() copy without bounds checks of its own.
    const uint64_t expected = uint64_t(h.vertexCount) * 12 + uint64_t(h.triangleCount) * 12 + uint64_t(h.planeCount) * 16 +
                              uint64_t(h.remapCount) * 4;
    if (expected != h.payloadBytes)
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: the cooked counts do not add up to the payload size", what);
        return false;
    }
    constexpr size_t kChunk = 64 * 1024;
    while (payload.size() < h.payloadBytes)
    {
        const size_t have = payload.size();
        // A payload of 150,000 bytes arrives as 65,536, 65,536 and 18,928. A short read is taken
        // as the end of the data and is not retried.
        const size_t want = std::min<size_t>(kChunk, h.payloadBytes - have);
        payload.resize(have + want);
        if (stream.read(payload.data() + have, PxU32(want)) != want)
        {
            KIT_ERROR(eINVALID_PARAMETER, "%s: the cooked data ends before its payload", what);
            return false;
        }
    }
    return true;
}

// Copies count elements from offset at and moves at past them. It relies on readCooked having
// matched the counts to the payload, and on calls in the order the arrays were written.
template <class T> void take(const KitVector<uint8_t>& payload, size_t& at, KitVector<T>& out, size_t count)
{
    out.resize(count);
    if (count)
        std::memcpy(out.data(), payload.data() + at, count * sizeof(T));
    at += count * sizeof(T);
}

// The bound keeps squared lengths inside float range: 1e18 squared is 1e36, below the maximum of
// about 3.4e38. A finite vector whose magnitude overflows to infinity fails the comparison as
// well.
bool validVertices(const KitVector<PxVec3>& v)
{
    return std::all_of(v.begin(), v.end(), [](const PxVec3& p) { return finiteVec(p) && p.magnitude() < 1e18f; });
}

bool validIndices(const KitVector<PxU32>& indices, size_t vertexCount)
{
    return std::all_of(indices.begin(), indices.end(), [&](PxU32 i) { return i < vertexCount; });
}

// The vertices and triangles every cooked mesh starts with; whether they are
// finite and in range.
template <class Mesh> bool takeSurface(const KitVector<uint8_t>& payload, const cooked::Header& h, size_t& at, Mesh& m)
{
    // Both arrays are taken before anything is judged, so at points past the surface even when the
    // result is false.
    take(payload, at, m.vertices, h.vertexCount);
    take(payload, at, m.indices, size_t(h.triangleCount) * 3);
    return validVertices(m.vertices) && validIndices(m.indices, m.vertices.size());
}
} // namespace

// Checks run from outside in: framing and sizes, then counts, then contents. Only data that passes
// them all reaches Bullet; otherwise the result is null.
PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    const char* what = "createConvexMesh";
    cooked::Header h;
    KitVector<uint8_t> payload;
    if (!readCooked(stream, cooked::kConvex, h, payload, what))
        return nullptr;
    // A closed hull of V vertices has at most 2V - 4 triangles, and a face gives one plane and at
    // least one triangle. A cube has 8 vertices, 12 triangles and 6 planes. The limits also bound
    // the plane test below to 512 planes by 256 vertices.
    if (h.vertexCount < 4 || h.vertexCount > kMaxConvexVertices || h.triangleCount < 4 || h.planeCount < 4 ||
        h.remapCount != 0 || h.triangleCount > 2 * h.vertexCount || h.planeCount > h.triangleCount)
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: the cooked counts are not those of a hull", what);
        return nullptr;
    }
    PxConvexMeshData* d = kitNew<PxConvexMeshData>();
    if (!d)
        return nullptr;
    size_t at = 0;
    // A bad surface does not return here; ok carries the verdict down to the one place that
    // reports it and frees d.
    bool ok = takeSurface(payload, h, at, *d);
    take(payload, at, d->planes, size_t(h.planeCount) * 4);
    // Every plane is of unit length and has the whole hull behind it.
    btScalar size = 0;
    for (const PxVec3& v : d->vertices)
        size = std::max(size, v.magnitude());
    for (size_t i = 0; ok && i < d->planes.size(); i += 4)
    {
        const PxVec3 n(d->planes[i], d->planes[i + 1], d->planes[i + 2]);
        const float dist = d->planes[i + 3];
        ok = finiteVec(n) && std::isfinite(dist) && std::fabs(n.magnitude() - 1) < 1e-3f;
        // Planes are averaged over their corners, so a corner may stick out slightly. The
        // tolerance grows with the hull: at 100 units from the origin it is 0.001 * 101 = 0.101.
        for (size_t v = 0; ok && v < d->vertices.size(); ++v)
            ok = n.dot(d->vertices[v]) + dist <= 1e-3f * (1 + size);
    }
    if (!ok)
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: the cooked hull is damaged (a vertex, index or plane is out of range)", what);
        kitDelete(d);
        return nullptr;
    }
    d->shape = new btConvexHullShape(&d->vertices[0].x, int(d->vertices.size()), int(sizeof(PxVec3)));
    // A thin margin: the hull's own faces are the surface.
    d->shape->setMargin(0.001f * mData->scale.length);
    PxConvexMesh* m = kitNew<PxConvexMesh>(d);
    // The back pointer lets dropConvex free the public object when the last reference goes through
    // a geometry and only the data is at hand.
    d->self = m;
    return m;
}

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    const char* what = "createTriangleMesh";
    cooked::Header h;
    KitVector<uint8_t> payload;
    if (!readCooked(stream, cooked::kTriangles, h, payload, what))
        return nullptr;
    // The remap table is either absent or has one entry per triangle; a partial table is refused.
    if (h.vertexCount < 3 || h.vertexCount > kMaxMeshVertices || h.triangleCount == 0 ||
        h.triangleCount > kMaxMeshTriangles || h.planeCount != 0 || (h.remapCount != 0 && h.remapCount != h.triangleCount))
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: the cooked counts are not those of a triangle mesh", what);
        return nullptr;
    }
    PxTriangleMeshData* d = kitNew<PxTriangleMeshData>();
    if (!d)
        return nullptr;
    size_t at = 0;
    bool ok = takeSurface(payload, h, at, *d);
    take(payload, at, d->remap, h.remapCount);
    // The cooker keeps the triangles in order, so the remap table rises.
    for (size_t i = 1; ok && i < d->remap.size(); ++i)
        ok = d->remap[i] > d->remap[i - 1];
    if (!ok)
    {
        KIT_ERROR(eINVALID_PARAMETER, "%s: the cooked mesh is damaged (a vertex, index or remap entry is out of range)", what);
        kitDelete(d);
        return nullptr;
    }
    // An absent table becomes the identity, so getTrianglesRemap() has an entry for every triangle
    // in either case.
    if (d->remap.empty())
        for (PxU32 i = 0; i < h.triangleCount; ++i)
            d->remap.push_back(i);
    // Bullet keeps these pointers and does not copy the arrays. The vertices and indices in d must
    // not be resized or freed while the array and the shape exist.
    btIndexedMesh part;
    part.m_numTriangles = int(h.triangleCount);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(PxU32);
    part.m_numVertices = int(h.vertexCount);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(d->vertices.data());
    part.m_vertexStride = sizeof(PxVec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    d->array = new btTriangleIndexVertexArray();
    d->array->addIndexedMesh(part, PHY_INTEGER);
    // The last argument builds the bounding tree at once, so the array must be complete by now.
    d->shape = new btBvhTriangleMeshShape(d->array, true, true);
    PxTriangleMesh* m = kitNew<PxTriangleMesh>(d);
    d->self = m;
    return m;
}

PxU32 PxConvexMesh::getNbVertices() const { return PxU32(mData->vertices.size()); }
const PxVec3* PxConvexMesh::getVertices() const { return mData->vertices.data(); }
// Counts hull faces, not fan triangles: 6 for a cube, not 12.
PxU32 PxConvexMesh::getNbPolygons() const { return PxU32(mData->planes.size() / 4); }
PxU32 PxTriangleMesh::getNbVertices() const { return PxU32(mData->vertices.size()); }
const PxVec3* PxTriangleMesh::getVertices() const { return mData->vertices.data(); }
PxU32 PxTriangleMesh::getNbTriangles() const { return PxU32(mData->indices.size() / 3); }
const PxU32* PxTriangleMesh::getTriangles() const { return mData->indices.data(); }
// Entry t is the index triangle t had in the cooker's input, or t itself when the table was
// suppressed.
const PxU32* PxTriangleMesh::getTrianglesRemap() const { return mData->remap.data(); }

namespace
{
// Gives up one reference and tears everything down with the last. Both release() and
// kitReleaseMesh() end here.
void dropConvex(PxConvexMeshData* d)
{
    if (--d->refs > 0)
        return;
    delete d->shape;
    // Read before d is freed, since d holds the only pointer to the public object here.
    PxConvexMesh* self = d->self;
    kitDelete(d);
    kitDeallocate(self);
}

void dropTriangles(PxTriangleMeshData* d)
{
    if (--d->refs > 0)
        return;
    // The shape uses the array, and the array points into the vectors of d, so they go in the
    // order shape, array, data.
    delete d->shape;
    delete d->array;
    PxTriangleMesh* self = d->self;
    kitDelete(d);
    kitDeallocate(self);
}
} // namespace

// A mesh stays while shapes use it.
void PxConvexMesh::release() { dropConvex(mData); }
void PxTriangleMesh::release() { dropTriangles(mData); }

// Adds a reference for a geometry that uses a mesh and does nothing for other types. Each call
// needs a matching kitReleaseMesh, or the mesh is not freed.
void kitRetain(const PxGeometry& g)
{
    if (g.getType() == PxGeometryType::eCONVEXMESH)
        ++static_cast<const PxConvexMeshGeometry&>(g).convexMesh->impl()->refs;
    else if (g.getType() == PxGeometryType::eTRIANGLEMESH)
        ++static_cast<const PxTriangleMeshGeometry&>(g).triangleMesh->impl()->refs;
}

void kitReleaseMesh(const PxGeometry& g)
{
    if (g.getType() == PxGeometryType::eCONVEXMESH)
        dropConvex(static_cast<const PxConvexMeshGeometry&>(g).convexMesh->impl());
    else if (g.getType() == PxGeometryType::eTRIANGLEMESH)
        dropTriangles(static_cast<const PxTriangleMeshGeometry&>(g).triangleMesh->impl());
}

} // namespace physx
