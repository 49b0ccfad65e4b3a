/*
 * Builds frustum and slice corners, fits bounding spheres, and clips convex polygons for projected
 * bounds and for the box hull. GetFrustumCorners produces eight ring-ordered corners, the order
 * that the slice, sphere and hull functions index by. ClipPolygonAgainstPlane is the shared core:
 * CalculateProjectedBounds runs it once per polygon, and CalculateFrustumBoxHull runs it over all
 * faces for six box planes in turn, feeding each pass's output to the next. Clipped polygons live
 * in fixed-size stack buffers whose capacities are passed to the clipper.
 */
#include "Runtime/Core/Geometry/Frustum.h"

#include "Runtime/Core/Geometry/Intersection.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float kPerspectiveEpsilon = 0.0000001f;
constexpr float kSlabEpsilon = 1e-10f;
constexpr float kSlabFar = 1e30f;

// Each edge emits at most two vertices, so a polygon with a byte-sized vertex
// count never clips to more than this.
constexpr int kMaxClippedPolygonVertices = 2 * 255 + 2;
// The box hull starts from six quadrilaterals and adds one cut polygon per
// plane; these buffers leave room far beyond what convex input produces.
constexpr int kHullMaxPolygons = 16;
constexpr int kHullMaxVertices = 512;
constexpr int kHullMaxCutPoints = 256;

// M·(p, 1) divided by w; (0, 0, 0) when w is too close to zero.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    // MultiplyPoint3 leaves out the bottom matrix row, so w is worked out separately from that
    // row.
    const Vector3f v = m.MultiplyPoint3(p);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= kPerspectiveEpsilon)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return v / w;
}

// Polygons packed back to back: each starts where the counts before it add up to, so after counts
// 4 and 3 the next begins at vertex 7. Nothing is initialized here; both counters must be zeroed
// before use.
struct PolygonSet
{
    Vector3f vertices[kHullMaxVertices];
    int counts[kHullMaxPolygons];
    int polygonCount;
    int vertexCount;
};

// Adds the polygon whose vertices were written at the end of the set.
void CommitPolygon(PolygonSet& set, int count)
{
    // The vertices already lie beyond vertexCount, and only advancing the counters makes them part
    // of the set. A skipped polygon is overwritten by the next one.
    if (count <= 0 || set.polygonCount == kHullMaxPolygons)
        return;
    set.counts[set.polygonCount++] = count;
    set.vertexCount += count;
}

// Where the ray from v along -direction leaves the box, if it meets it.
bool ExitPointAlong(const Vector3f& v, const Vector3f& direction, const MinMaxAABB& box, Vector3f& exit)
{
    // Each axis limits the distances at which the ray is between its two faces, and [tNear, tFar]
    // is the overlap so far. Starting tNear at 0 ignores what lies behind v. For a box from -1 to
    // 1, v at the origin and direction (0, -1, 0), tFar ends at 1 and the exit is (0, 1, 0).
    float tNear = 0.0f;
    float tFar = kSlabFar;
    for (int axis = 2; axis >= 0; --axis)
    {
        const float d = -direction[axis];
        if (std::fabs(d) <= kSlabEpsilon)
        {
            // A ray parallel to these faces never crosses them, so the axis can only reject, and
            // the division by d is avoided.
            if (v[axis] < box.m_Min[axis] || v[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t1 = (box.m_Min[axis] - v[axis]) / d;
        float t2 = (box.m_Max[axis] - v[axis]) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > tNear)
            tNear = t1;
        if (t2 < tFar)
            tFar = t2;
        if (tNear > tFar)
            return false;
    }
    exit = v - direction * tFar;
    return true;
}
} // namespace

void GetFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f out[8])
{
    static const Vector3f kClipCorners[8] = {
        {-1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f},
        {-1.0f, -1.0f, 1.0f},  {1.0f, -1.0f, 1.0f},  {1.0f, 1.0f, 1.0f},  {-1.0f, 1.0f, 1.0f},
    };
    for (int i = 0; i < 8; ++i)
        out[i] = ProjectPoint(clipToWorld, kClipCorners[i]);
}

void GetFrustumSlice(const Vector3f corners[8], Vector3f out[8], float nearFraction, float farFraction)
{
    // Ring order makes corners i and i + 4 the two ends of one edge. On an edge from z = 0 to z =
    // 8, fractions 0.25 and 0.5 give 2 and 4. The local copy lets out be the same array as
    // corners.
    Vector3f slice[8];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f edge = corners[i + 4] - corners[i];
        slice[i] = corners[i] + edge * nearFraction;
        slice[i + 4] = corners[i] + edge * farFraction;
    }
    for (int i = 0; i < 8; ++i)
        out[i] = slice[i];
}

void CalculateSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    // Corners 0 and 3 share a near edge; 5 and 7 are diagonal on the far face. In a frustum
    // symmetric about its axis, a sphere through these four passes through the other corners too.
    const Vector3f p[4] = {corners[0], corners[3], corners[5], corners[7]};

    // The midpoint of the far diagonal is tried first. With half-size 1 at z = 1 and 2 at z = 2,
    // r2 is 8 and the near corners are at squared distance 3, so this sphere is taken.
    Vector3f c = (p[2] + p[3]) * 0.5f;
    float r2 = SqrMagnitude(p[2] - c);
    if (SqrMagnitude(p[0] - c) <= r2 && SqrMagnitude(p[1] - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }
    c = (p[0] + p[1]) * 0.5f;
    r2 = SqrMagnitude(p[0] - c);
    if (SqrMagnitude(p[2] - c) <= r2 && SqrMagnitude(p[3] - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }

    // The sphere through all four points, from the classic determinants.
    Matrix4x4f rows[5];
    // With s the squared length of a point, each point on the sphere satisfies s = 2(cx·x + cy·y +
    // cz·z) + r² - |c|². Four points give a linear system for Cramer's rule: matrices 1 to 3
    // replace one coordinate column by s.
    for (int i = 0; i < 4; ++i)
    {
        const float x = p[i].x;
        const float y = p[i].y;
        const float z = p[i].z;
        const float s = SqrMagnitude(p[i]);
        const float values[5][4] = {{x, y, z, 1.0f}, {s, y, z, 1.0f}, {x, s, z, 1.0f}, {x, y, s, 1.0f}, {s, x, y, z}};
        for (int k = 0; k < 5; ++k)
            for (int col = 0; col < 4; ++col)
                rows[k].Get(i, col) = values[k][col];
    }
    const double a = rows[0].GetDeterminant();
    const double dx = rows[1].GetDeterminant();
    const double dy = rows[2].GetDeterminant();
    const double dz = rows[3].GetDeterminant();
    const double k = rows[4].GetDeterminant();
    // The four points must not lie in one plane, or a is zero. The last matrix has s in the first
    // column instead of the last, which flips its determinant's sign; that is why k / a is
    // subtracted in the radius.
    const double cx = dx * 0.5 / a;
    const double cy = dy * 0.5 / a;
    const double cz = dz * 0.5 / a;
    center = Vector3f(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cz));
    radius = static_cast<float>(std::sqrt(cx * cx + cy * cy + cz * cz - k / a));
}

void GetPyramidCorners(const Matrix4x4f& m, float distance, float cotangent, Vector3f out[5])
{
    // Distance 10 with cotangent 2 gives a half-size of 5; cotangent must not be zero.
    const float h = distance / cotangent;
    out[0] = m.GetPosition();
    out[1] = m.MultiplyPoint3(Vector3f(-h, -h, distance));
    out[2] = m.MultiplyPoint3(Vector3f(h, -h, distance));
    out[3] = m.MultiplyPoint3(Vector3f(h, h, distance));
    out[4] = m.MultiplyPoint3(Vector3f(-h, h, distance));
}

int ClipPolygonAgainstPlane(const Vector3f* in, int count, const Plane& plane, Vector3f* out, int outCapacity,
                            Vector3f* cut, int* cutCount, int cutCapacity)
{
    if (count <= 2)
        return 0;
    int written = 0;
    const auto emit = [&](const Vector3f& v)
    {
        // Vertices beyond the capacity are dropped, so written stays the number actually stored.
        if (written < outCapacity)
            out[written++] = v;
    };
    const auto emitCrossing = [&](const Vector3f& a, const Vector3f& b)
    {
        Vector3f hit;
        if (!IntersectSegmentPlane(a, b, plane, hit))
            return;
        emit(hit);
        // A caller that passes cut must pass cutCount too. The count is not reset here, so
        // crossings from several polygons can be collected together.
        if (cut != nullptr && *cutCount < cutCapacity)
            cut[(*cutCount)++] = hit;
    };

    // Each edge emits its end point if that is inside, preceded by the crossing if the edge
    // changes sides. A triangle A, B, C with only C outside becomes B, crossing BC, crossing CA,
    // A. A vertex exactly on the plane counts as inside.
    bool inside = plane.GetDistanceToPoint(in[0]) >= 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& from = in[i];
        const Vector3f& to = in[i + 1 < count ? i + 1 : 0];
        const bool nextInside = plane.GetDistanceToPoint(to) >= 0.0f;
        if (inside && nextInside)
        {
            emit(to);
        }
        else if (inside)
        {
            emitCrossing(from, to);
        }
        else if (nextInside)
        {
            emitCrossing(from, to);
            emit(to);
        }
        inside = nextInside;
    }
    return written;
}

void CalculateProjectedBounds(const Vector3f* vertices, const uint8_t* polygonVertexCounts, int polygonCount,
                              const Plane& clipPlane, const Matrix4x4f& projection, MinMaxAABB& bounds)
{
    // One polygon at a time through a buffer that holds any clipped polygon,
    // so no input size can overrun it.
    Vector3f clipped[kMaxClippedPolygonVertices];
    const Vector3f* polygon = vertices;
    for (int i = 0; i < polygonCount; ++i)
    {
        const int count = polygonVertexCounts[i];
        const int kept = ClipPolygonAgainstPlane(polygon, count, clipPlane, clipped, kMaxClippedPolygonVertices);
        for (int k = 0; k < kept; ++k)
            bounds.Encapsulate(ProjectPoint(projection, clipped[k]));
        // Advances by the input count, not by kept, so a polygon clipped away entirely is still
        // stepped over.
        polygon += count;
    }
    // z is not limited. Bounds wholly off to one side come out inverted: x from 2 to 3 becomes min
    // 2, max 1.
    if (bounds.m_Min.x < -1.0f)
        bounds.m_Min.x = -1.0f;
    if (bounds.m_Min.y < -1.0f)
        bounds.m_Min.y = -1.0f;
    if (bounds.m_Max.x > 1.0f)
        bounds.m_Max.x = 1.0f;
    if (bounds.m_Max.y > 1.0f)
        bounds.m_Max.y = 1.0f;
}

void CalculateFrustumBoxHull(const Vector3f frustumCorners[8], const Vector3f& direction, const MinMaxAABB& box,
                             dynamic_array<Vector3f>& out)
{
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    // The normals point into the box, so a non-negative distance means inside: the first plane
    // measures y - m_Min.y.
    const Plane planes[6] = {
        Plane(0.0f, 1.0f, 0.0f, -box.m_Min.y), Plane(0.0f, -1.0f, 0.0f, box.m_Max.y),
        Plane(1.0f, 0.0f, 0.0f, -box.m_Min.x), Plane(-1.0f, 0.0f, 0.0f, box.m_Max.x),
        Plane(0.0f, 0.0f, 1.0f, -box.m_Min.z), Plane(0.0f, 0.0f, -1.0f, box.m_Max.z),
    };

    // Clipping can add vertices, so a pass cannot work in place; it reads one set and writes the
    // other.
    PolygonSet sets[2];
    PolygonSet* source = &sets[0];
    PolygonSet* target = &sets[1];
    source->polygonCount = 0;
    source->vertexCount = 0;
    for (const auto& face : kFaces)
    {
        for (int k = 0; k < 4; ++k)
            source->vertices[source->vertexCount + k] = frustumCorners[face[k]];
        CommitPolygon(*source, 4);
    }

    Vector3f cut[kHullMaxCutPoints];
    for (int p = 0; p < 6; ++p)
    {
        target->polygonCount = 0;
        target->vertexCount = 0;
        int cutCount = 0;
        const Vector3f* polygon = source->vertices;
        for (int i = 0; i < source->polygonCount; ++i)
        {
            const int kept =
                ClipPolygonAgainstPlane(polygon, source->counts[i], planes[p], target->vertices + target->vertexCount,
                                        kHullMaxVertices - target->vertexCount, cut, &cutCount, kHullMaxCutPoints);
            CommitPolygon(*target, kept);
            polygon += source->counts[i];
        }
        // The cut points close the clipped volume on this plane.
        if (p < 5 && cutCount > 0)
        {
            // The added polygon lets later planes clip the new face as well. The last plane needs
            // none, since nothing is clipped after it and its crossings are already among the
            // vertices of the clipped faces.
            const int room = kHullMaxVertices - target->vertexCount;
            const int count = cutCount < room ? cutCount : room;
            for (int k = 0; k < count; ++k)
                target->vertices[target->vertexCount + k] = cut[k];
            CommitPolygon(*target, count);
        }
        // After the final swap, source holds the finished result.
        std::swap(source, target);
    }

    if (source->polygonCount == 0)
        return;
    // Worst case is one exit point per vertex. Corners shared by several faces are appended once
    // for each: a frustum wholly inside the box has 6 × 4 = 24 vertices and so adds up to 48
    // points.
    out.reserve(out.size() + 2 * static_cast<size_t>(source->vertexCount));
    for (int i = 0; i < source->vertexCount; ++i)
    {
        const Vector3f& v = source->vertices[i];
        out.push_back(v);
        Vector3f exit;
        if (ExitPointAlong(v, direction, box, exit))
            out.push_back(exit);
    }
}
