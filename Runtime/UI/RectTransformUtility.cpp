/*
 * Tests screen points against a rect transform and snaps points and rectangles to a canvas's pixel
 * grid. The hit test turns the rectangle into four world corners, then either sends the camera's
 * ray at two triangles or runs a 2D quad test. Snapping fills a PixelGrid on the stack for each
 * call; its Set must return true before Snap may be used. Snap carries a point from element space
 * to canvas space, rounds it there and carries it back.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
constexpr float kDeterminantTolerance = 1e-6f;
constexpr float kDivideTolerance = 1e-7f;

// The corners run around the rectangle from minimum x and y by way of maximum y, so array
// neighbours share an edge and 0 to 2 is the diagonal. The triangle split and the edge table both
// rely on this order.
void WorldCorners(RectTransform& rect, Vector3f corners[4])
{
    const Rectf r = rect.GetRect();
    const Vector3f local[4] = {Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0),
                               Vector3f(r.x + r.width, r.y + r.height, 0), Vector3f(r.x + r.width, r.y, 0)};
    for (int i = 0; i < 4; ++i)
        corners[i] = rect.TransformPoint(local[i]);
}

// Moller-Trumbore: a hit inside the triangle at a distance of at least 0.
bool RayHitsTriangle(const CameraRay& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float determinant = Dot(e1, p);
    // A determinant near 0 means the ray runs parallel to the triangle or the triangle has no
    // area, so dividing by it would be meaningless. Taking the absolute value lets a ray hit from
    // either side.
    if (std::fabs(determinant) < kDeterminantTolerance)
        return false;
    const float inverse = 1.0f / determinant;
    const Vector3f t = ray.origin - a;
    const float u = Dot(t, p) * inverse;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(t, e1);
    const float v = Dot(ray.direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    return Dot(e2, q) * inverse >= 0.0f;
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float lengthSquared = Dot(ab, ab);
    // A segment of length 0 keeps t at 0, which gives the distance to a without dividing by 0.
    float t = lengthSquared > 0.0f ? Dot(p - a, ab) / lengthSquared : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector2f d = p - (a + ab * t);
    return std::sqrt(Dot(d, d));
}

bool QuadContainsPoint(const Vector3f corners[4], const Vector2f& p)
{
    const int edges[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    bool inside = false;
    for (const auto& edge : edges)
    {
        const Vector2f a(corners[edge[0]].x, corners[edge[0]].y);
        const Vector2f b(corners[edge[1]].x, corners[edge[1]].y);
        // The first half skips edges with both ends on the same side of p.y, horizontal ones
        // included, so the divisor is not 0. On a square from 0 to 10, the point (5, 5) has only
        // the edge at x = 10 to its right: one flip, inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (inside)
        return true;
    // The parity test alone misses some edge points: (10, 5) on that square fails because 10 < 10
    // is false. A distance of exactly 0 lets them in, with no margin around the edge.
    float nearest = INFINITY;
    for (const auto& edge : edges)
        nearest = std::min(nearest, DistanceToSegment(p, Vector2f(corners[edge[0]].x, corners[edge[0]].y),
                                                      Vector2f(corners[edge[1]].x, corners[edge[1]].y)));
    return nearest == 0.0f;
}

Vector3f MultiplyWithDivide(const Matrix4x4f& m, const Vector3f& p)
{
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    // With w this close to 0 the division has no usable result, so the point falls back to the
    // origin.
    if (std::fabs(out[3]) <= kDivideTolerance)
        return Vector3f(0, 0, 0);
    return Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

// The element's space mapped into the canvas's and back, with the rounding
// offset of the local positions between them.
struct PixelGrid
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    Vector2f offset;
    float scale;
    Vector2f corner;

    // False where nothing is snapped.
    bool Set(Transform* element, Canvas* canvas)
    {
        if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == kWorldSpace)
            return false;
        scale = canvas->GetScaleFactor();
        GameObject* owner = canvas->GetGameObjectPtr();
        RectTransform* space = owner != nullptr ? AsRectTransform(owner->QueryTransform()) : nullptr;
        if (scale == 0.0f || space == nullptr)
            return false;
        toCanvas = space->GetWorldToLocalMatrix() * element->GetLocalToWorldMatrix();
        // An element scaled to 0 on an axis has no inverse; the identity then leaves the snapped
        // point in canvas space.
        if (!toCanvas.InvertGeneral(fromCanvas))
            fromCanvas.SetIdentity();
        offset = Vector2f(0, 0);
        // Sums how far each parent below the canvas lies from a whole pixel; the element's own
        // position is not counted. At scale 2 a local x of 10.3 is 20.6 pixels, rounds to 21 and
        // adds 0.4, or 0.2 after the division by scale. Adding 0.4999 sends an exact half down, so
        // 2.5 becomes 2.
        for (Transform* t = element->GetParent(); t != nullptr && t != space; t = t->GetParent())
        {
            const Vector3f local = t->GetLocalPosition();
            offset.x += std::floor(local.x * scale + 0.4999f) - local.x * scale;
            offset.y += std::floor(local.y * scale + 0.4999f) - local.y * scale;
        }
        offset = offset / scale;
        const Rectf rect = space->GetRect();
        corner = Vector2f(rect.x, rect.y);
        return true;
    }

    Vector2f Snap(const Vector2f& point) const
    {
        const Vector3f q = MultiplyWithDivide(toCanvas, Vector3f(point.x + offset.x, point.y + offset.y, 0));
        // Halves go up here. With scale 2, corner x -50 and q.x 10.3, floor(20.6 + 50 + 0.5) is 71
        // and (-50 + 71) / 2 gives 10.5.
        const Vector3f snapped((corner.x + std::floor(scale * q.x - corner.x + 0.5f)) / scale,
                               (corner.y + std::floor(scale * q.y - corner.y + 0.5f)) / scale, q.z);
        const Vector3f back = MultiplyWithDivide(fromCanvas, snapped);
        return Vector2f(back.x, back.y);
    }
};
} // namespace

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera)
{
    if (rect == nullptr)
        return false;
    Vector3f corners[4];
    WorldCorners(*rect, corners);
    if (camera == nullptr)
        return QuadContainsPoint(corners, screenPoint);
    const CameraRay ray = camera->ScreenPointToRay(screenPoint.x, screenPoint.y);
    return RayHitsTriangle(ray, corners[0], corners[1], corners[2]) ||
           RayHitsTriangle(ray, corners[0], corners[2], corners[3]);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    PixelGrid grid;
    if (!grid.Set(element, canvas))
        return point;
    return grid.Snap(point);
}

Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf(0, 0, 0, 0);
    const Rectf r = rect->GetRect();
    PixelGrid grid;
    if (!grid.Set(rect, canvas))
        return r;
    // Each edge is snapped through its midpoint, and the size is the difference of snapped edges,
    // so it can change. At scale 1 with nothing else shifting the points, x 0.4 and width 10.2
    // give edges 0 and 11, a width of 11.
    const Vector2f left = grid.Snap(Vector2f(r.x, r.y + r.height * 0.5f));
    const Vector2f bottom = grid.Snap(Vector2f(r.x + r.width * 0.5f, r.y));
    const Vector2f right = grid.Snap(Vector2f(r.x + r.width, r.y + r.height * 0.5f));
    const Vector2f top = grid.Snap(Vector2f(r.x + r.width * 0.5f, r.y + r.height));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI
