/*
 * Turns a line of points into a ribbon that faces the camera. BuildTrailStrip takes each point
 * into camera space, offsets it to both sides, brings the pair back to world space and colours it,
 * either through SamplePackedGradient or by blending the start and end colours. The two matrices
 * have to be inverses of each other, or the strip leaves its points.
 */
#include "Runtime/Core/Geometry/TrailStrip.h"

#include <cmath>

namespace
{
// fraction runs from 0 to 255 in 256ths: 10 towards 5 at 128 is 10 + (-640 >> 8) = 10 - 3 = 7.
uint8_t BlendByte(uint8_t b0, uint8_t b1, int fraction)
{
    // The shift of a negative product rounds towards minus infinity.
    return static_cast<uint8_t>(b0 + (((static_cast<int>(b1) - static_cast<int>(b0)) * fraction) >> 8));
}
} // namespace

ColorRGBA32 SamplePackedGradient(const ColorRGBA32 keys[5], uint32_t position)
{
    // Position 98304 is 0x18000: key 1, fraction 128, halfway to key 2.
    uint32_t index = position >> 16;
    if (index > 3) // positions past t = 1 stay on the last segment
        index = 3;
    const int fraction = static_cast<int>((position >> 8) & 0xFF);
    const ColorRGBA32& k0 = keys[index];
    const ColorRGBA32& k1 = keys[index + 1];
    return ColorRGBA32(BlendByte(k0.r, k1.r, fraction), BlendByte(k0.g, k1.g, fraction),
                       BlendByte(k0.b, k1.b, fraction), BlendByte(k0.a, k1.a, fraction));
}

int BuildTrailStrip(const TrailStripParams& params, const Vector3f* points, int count)
{
    // Also keeps the division by last below from being 0 / 0.
    if (count < 2)
        return 0;

    const Matrix4x4f& toCamera = params.worldToCamera;
    const Matrix4x4f& toWorld = params.cameraToWorld;
    const float last = static_cast<float>(count - 1);
    Vector3f delta(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / last;
        const Vector3f p = toCamera.MultiplyPoint3(points[i]);
        // The last point keeps the direction of the segment before it.
        if (i + 1 < count)
            delta = p - toCamera.MultiplyPoint3(points[i + 1]);

        // Sideways in the camera's x-y plane, across the segment as seen.
        float sx = p.y * delta.z - p.z * delta.y;
        float sy = p.z * delta.x - p.x * delta.z;
        // sx and sy are x and y of the cross product of p, the line of sight from the camera at
        // the origin, and delta. The length is 0 when the segment is seen end-on, and both
        // vertices then fall on the point.
        const float length = std::sqrt(sx * sx + sy * sy);
        if (length > 0.0f)
        {
            sx /= length;
            sy /= length;
        }
        else
        {
            sx = 0.0f;
            sy = 0.0f;
        }
        const float halfWidth = ((1.0f - t) * params.startWidth + t * params.endWidth) * 0.5f;
        const float ox = halfWidth * sx;
        const float oy = halfWidth * sy;

        ColorRGBA32 color;
        if (params.useGradient)
        {
            // 262143 is 0x3FFFF, so t = 1 lands at the end of segment 3 instead of past it.
            color = SamplePackedGradient(params.gradientKeys, static_cast<uint32_t>(t * 262143.0f));
        }
        else
        {
            const ColorRGBA32& s = params.startColor;
            const ColorRGBA32& e = params.endColor;
            const float u = 1.0f - t;
            color = ColorRGBA32::FromColorRGBA(
                ColorRGBA(u * s.r / 255.0f + t * e.r / 255.0f, u * s.g / 255.0f + t * e.g / 255.0f,
                          u * s.b / 255.0f + t * e.b / 255.0f, u * s.a / 255.0f + t * e.a / 255.0f));
        }

        TrailVertex& first = params.vertices[2 * i];
        TrailVertex& second = params.vertices[2 * i + 1];
        first.position = toWorld.MultiplyPoint3(Vector3f(p.x - ox, p.y - oy, p.z));
        first.color = color;
        first.u = t;
        first.v = 1.0f;
        second.position = toWorld.MultiplyPoint3(Vector3f(p.x + ox, p.y + oy, p.z));
        second.color = color;
        second.u = t;
        second.v = 0.0f;

        params.bounds->Encapsulate(points[i]);
    }
    return 2 * count;
}
