/*
 * Turns a camera into the data that shadow culling needs and finds, for each shadowed light, the
 * renderers that can cast into the shadowed part of the view. Camera state is first flattened into
 * plain values, from which the cull context gets its matrices, planes and optional cull sphere.
 * For each light record, the frustum planes and the light then give a convex volume, and jobs test
 * renderers against it in separate slices of shared index lists before a final step packs the
 * survivors. The context must be prepared before any selection call, because records point to it
 * and jobs read it until their fence is synced.
 */
#include "Runtime/Camera/ShadowCulling.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Core/Geometry/Frustum.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GI/SceneCulling.h"
#include "Runtime/Objects/QualitySettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Stays in place when no cull sphere applies, so every distance counts as inside. Its square,
// 1e30, still fits in a float.
constexpr float kInitialCullSphereRadius = 1e15f;

Plane ToPlane(const FrustumPlane& p)
{
    return Plane(p.x, p.y, p.z, p.w);
}

// A standard projection over the camera's clip planes.
Matrix4x4f MakeStandardProjection(const ShadowCameraValues& camera)
{
    // The orthographic size is half the view's height: size 5 with aspect 2 spans -10 to 10 across
    // and -5 to 5 upwards.
    Matrix4x4f projection;
    if (camera.isOrthographic)
    {
        const float size = camera.orthographicSize;
        const float halfWidth = size * camera.aspect;
        projection.SetOrtho(-halfWidth, halfWidth, -size, size, camera.nearClip, camera.farClip);
    }
    else
        projection.SetPerspective(camera.fieldOfView, camera.aspect, camera.nearClip, camera.farClip);
    return projection;
}

// Whether the far corners lie where the near corners' rays through the
// camera reach the projection's far distance (a standard projection).
bool FarCornersFollowNearCorners(const Vector3f corners[8], const Vector3f& position, float nearPlane, float farPlane)
{
    // A near plane of zero, which GetProjectionNearFar also reports for an unusable projection,
    // gives no ratio to scale by. The negated comparison rejects NaN as well.
    if (!(nearPlane > 0.0f) || !std::isfinite(farPlane / nearPlane))
        return false;
    // With near 0.5 and far 100 the ratio is 200, so a near corner offset (0.2, 0.1, 0.5) from the
    // camera should have its far corner at offset (40, 20, 100).
    const float ratio = farPlane / nearPlane;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        const Vector3f expected = position + (nearCorner - position) * ratio;
        const float edge = SqrMagnitude(farCorner - nearCorner);
        const float miss = SqrMagnitude(farCorner - expected);
        // Both sides are squared lengths, so 0.01 allows a miss of a tenth of the edge between the
        // corners. Written negated so that NaN corners fail.
        if (!(miss <= 0.01f * edge))
            return false;
    }
    return true;
}

bool IsFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}
} // namespace

void GetShadowCameraValues(const Camera& camera, ShadowCameraValues& out)
{
    out.cameraToWorld = camera.GetCameraToWorldMatrix();
    out.worldToCamera = camera.GetWorldToCameraMatrix();
    out.worldToClip = camera.GetWorldToClipMatrix();
    out.projection = camera.GetProjectionMatrix();
    out.cullingMatrix = camera.GetCullingMatrix();
    // Both eyes start with the mono matrix; a caller with real eye matrices has to overwrite them
    // before preparing the context.
    out.stereoWorldToClip[0] = out.worldToClip;
    out.stereoWorldToClip[1] = out.worldToClip;
    out.cullingMask = camera.GetCullingMask();
    out.position = out.cameraToWorld.GetPosition();
    out.isStereo = camera.GetStereoEnabled();
    out.isOrthographic = camera.GetOrthographic();
    out.orthographicSize = camera.GetOrthographicSize();
    const Rectf rect = camera.GetPixelRect();
    out.viewportWidth = rect.width;
    out.viewportHeight = rect.height;
    out.viewportPixelHeight = static_cast<int32_t>(rect.height);
    out.nearClip = camera.GetNear();
    out.farClip = camera.GetFar();
    out.fieldOfView = camera.GetFov();
    out.aspect = camera.GetAspect();
    // Without a quality level there are no shadows and no distance.
    float nearDistance = 0.0f;
    // GetShadowDistances fills two values, but only the first becomes the shadow distance.
    float farDistance = 0.0f;
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    if (quality != nullptr)
        camera.GetShadowDistances(nearDistance, farDistance);
    out.shadowDistance = nearDistance;
    out.shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : kShadowProjectionStableFit;
    std::copy_n(camera.GetLayerCullDistances(), kCullingLayerCount, out.layerCullDistances);
    out.sphericalLayerCulling = camera.GetLayerCullSpherical();
}

void GetProjectionNearFar(const Matrix4x4f& projection, bool orthographic, float& nearPlane, float& farPlane)
{
    // Solves the two depth terms of a projection with clip z from -1 to 1. For near 1 and far 3, a
    // perspective matrix has m22 = -2 and m23 = -3, giving -3 / -3 = 1 and -3 / -1 = 3; an
    // orthographic one has -1 and -2, giving -1 / -1 = 1 and -3 / -1 = 3.
    const float m22 = projection.Get(2, 2);
    const float m23 = projection.Get(2, 3);
    if (orthographic)
    {
        nearPlane = (m23 + 1.0f) / m22;
        farPlane = (m23 - 1.0f) / m22;
    }
    else
    {
        nearPlane = m23 / (m22 - 1.0f);
        farPlane = m23 / (m22 + 1.0f);
    }
    // A zero divisor, such as m22 = -1 for an infinite far plane, ends up as 0, which callers
    // treat as no usable distance.
    if (!std::isfinite(nearPlane))
        nearPlane = 0.0f;
    if (!std::isfinite(farPlane))
        farPlane = 0.0f;
}

void ComputeCameraShadowPlanes(const Matrix4x4f& worldToClip, const Vector3f& position, const Vector3f& viewDirection,
                               float nearClip, float shadowDistance, Plane outPlanes[6], float& outViewPlaneDistance)
{
    FrustumPlane extracted[6];
    ExtractProjectionPlanes(worldToClip, extracted);
    // Only the four sides come from the matrix. Near and far are rebuilt below from distances
    // along the view, so the far plane sits at the shadow distance instead of the projection's far
    // plane.
    for (int i = 0; i < 4; ++i)
        outPlanes[i] = ToPlane(extracted[i]);
    // For a camera at z = 10 looking along +z with near 0.5 and shadow distance 50, this is 10;
    // the near plane gets distance -10.5 and the far plane, facing back, 60, so z = 60 lies
    // exactly on it.
    outViewPlaneDistance = Dot(viewDirection, position);
    outPlanes[kShadowPlaneNear] = Plane(viewDirection, -(outViewPlaneDistance + nearClip));
    outPlanes[kShadowPlaneFar] = Plane(-viewDirection, outViewPlaneDistance + shadowDistance);
}

void PrepareShadowCasterCullContext(const ShadowCameraValues& camera, Shader* replacementShader, int32_t replacementTag,
                                    const SceneCullingParameters* scene, ShadowCasterCullContext& out)
{
    // Clears everything first, so fields set only under a condition, such as the stereo matrices
    // of a mono camera, read as zero. This requires the struct to stay plain data.
    std::memset(&out, 0, sizeof(out));
    out.position = camera.position;
    // The camera looks down its negative z axis. Normalizing removes any scale in the matrix, and
    // a collapsed axis gives a zero direction instead of a division by almost nothing.
    const Vector3f forward = -camera.cameraToWorld.GetAxisZ();
    const float length = Magnitude(forward);
    out.viewDirection = length > 1e-5f ? forward / length : Vector3f(0.0f, 0.0f, 0.0f);
    out.cameraToWorld = camera.cameraToWorld;
    out.cullingMatrix = camera.cullingMatrix;
    out.cullingMask = camera.cullingMask;
    out.isStereo = camera.isStereo;
    out.isOrthographic = camera.isOrthographic;
    out.orthographicSize = camera.orthographicSize;
    out.viewportWidth = camera.viewportWidth;
    out.viewportHeight = camera.viewportHeight;
    out.viewportPixelHeight = camera.viewportPixelHeight;
    out.shadowDistance = camera.shadowDistance;
    GetProjectionNearFar(camera.projection, camera.isOrthographic, out.projectionNear, out.projectionFar);
    out.nearClip = camera.nearClip;
    out.farClip = camera.farClip;
    out.fieldOfView = camera.fieldOfView;
    out.aspect = camera.aspect;
    // How far along the ray from the camera to a far corner shadows reach: distance 50 with
    // projection far 200 gives 0.25. ComputeCasterCullPlanes uses it to pull the far corners in.
    out.shadowDistanceFraction = out.projectionFar != 0.0f ? camera.shadowDistance / out.projectionFar : 0.0f;

    out.worldToClip = camera.worldToClip;
    // The test below decides whether the camera's own matrix can be used. A successful inversion
    // also leaves shadowClipToWorld filled, so the standard case needs no further work on it.
    bool standard = out.worldToClip.InvertGeneral(out.shadowClipToWorld);
    if (standard)
    {
        Vector3f corners[8];
        GetFrustumCorners(out.shadowClipToWorld, corners);
        // Orthographic cameras pass here and are judged by the loop below, since their corner rays
        // do not meet at the camera.
        standard = camera.isOrthographic ||
                   FarCornersFollowNearCorners(corners, camera.position, out.projectionNear, out.projectionFar);
        if (camera.isOrthographic)
        {
            // Orthographic rays are parallel: the far corners lie straight behind the near ones.
            const Vector3f depth = out.viewDirection * (out.projectionFar - out.projectionNear);
            for (int i = 0; i < 4 && standard; ++i)
            {
                const float edge = SqrMagnitude(corners[i + 4] - corners[i]);
                standard = SqrMagnitude(corners[i + 4] - (corners[i] + depth)) <= 0.01f * edge;
            }
        }
    }
    if (standard)
        out.shadowWorldToClip = out.worldToClip;
    else
    {
        // An oblique or otherwise unusual projection would give misleading corners and sides, so
        // both the matrix and its inverse are replaced as a pair; they must describe the same
        // frustum.
        out.shadowWorldToClip = MakeStandardProjection(camera) * camera.worldToCamera;
        // If even the replacement cannot be inverted, identity keeps infinities and NaN out of the
        // corner calculations.
        if (!out.shadowWorldToClip.InvertGeneral(out.shadowClipToWorld) || !IsFinite(out.shadowClipToWorld))
            out.shadowClipToWorld.SetIdentity();
    }
    if (camera.isStereo)
    {
        out.stereoMatrices[0] = camera.stereoWorldToClip[0];
        out.stereoMatrices[1] = camera.stereoWorldToClip[1];
    }

    out.shadowProjection = camera.projection;

    // Must follow the choice of shadowWorldToClip and the view direction above, as both feed the
    // planes.
    ComputeCameraShadowPlanes(out.shadowWorldToClip, out.position, out.viewDirection, out.nearClip, out.shadowDistance,
                              out.shadowFrustumPlanes, out.viewPlaneDistance);
    std::copy_n(out.shadowFrustumPlanes, 6, out.frustumPlanes);
    out.shadowFarDistance = out.viewPlaneDistance + out.farClip;

    // ComputeCasterCullSphere leaves the radius alone for close fit, so it needs a defined value
    // going in.
    float radius = kInitialCullSphereRadius;
    out.hasCullSphere = ComputeCasterCullSphere(camera, out.cullSphereCenter, radius);
    out.cullSphereRadius = radius;
    out.cullSphereRadiusSq = radius * radius;

    std::copy_n(camera.layerCullDistances, kCullingLayerCount, out.layerCullDistances);
    out.sphericalLayerCulling = camera.sphericalLayerCulling;
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.scene = scene;
}

void PrepareShadowCasterCullContext(const Camera& camera, Shader* replacementShader, int32_t replacementTag,
                                    const SceneCullingParameters* scene, ShadowCasterCullContext& out)
{
    ShadowCameraValues values;
    GetShadowCameraValues(camera, values);
    PrepareShadowCasterCullContext(values, replacementShader, replacementTag, scene, out);
}

float ComputeCasterCullSphereOffset(bool isOrthographic, float fieldOfView)
{
    if (isOrthographic)
        return 0.4f;
    // Narrow views push the sphere's centre further ahead and wide ones keep it near the camera:
    // 60 degrees gives 0.4 * 2/3, about 0.267, and 180 degrees gives 0.
    const float t = 1.0f - fieldOfView / 180.0f;
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 0.4f;
    return 0.4f * t;
}

// Offset and radius add up to the shadow distance, so the sphere touches that distance straight
// ahead. With a field of view of 90 and distance 100, k is 0.2: the centre lies 20 ahead and the
// radius is 80, reaching 100 forwards and 60 behind. It depends on the camera's position and
// direction but not on the exact corners.
bool ComputeCasterCullSphere(const ShadowCameraValues& camera, Vector3f& outCenter, float& inOutRadius)
{
    if (camera.shadowProjection == kShadowProjectionCloseFit)
        return false;
    const float d = camera.shadowDistance;
    const float k = camera.isOrthographic ? 0.4f : ComputeCasterCullSphereOffset(false, camera.fieldOfView);
    Vector3f forward = -camera.cameraToWorld.GetAxisZ();
    const float length = Magnitude(forward);
    forward = length > 1e-5f ? forward / length : Vector3f(0.0f, 0.0f, 0.0f);
    // A zero forward vector leaves the centre at the camera.
    outCenter = camera.position + forward * (k * d);
    inOutRadius = (1.0f - k) * d;
    return true;
}

bool ComputeCasterCullSphere(const Camera& camera, Vector3f& outCenter, float& inOutRadius)
{
    ShadowCameraValues values;
    GetShadowCameraValues(camera, values);
    return ComputeCasterCullSphere(values, outCenter, inOutRadius);
}

void ComputeShadowFadeValues(float farClip, Vector4f& out, float shadowStrength, float fadeRange, float fadeDistance)
{
    out.x = 1.0f - shadowStrength;
    // Also keeps the scale from being worked out for a zero distance, where start and end could
    // coincide.
    if (fadeDistance > 0.0f)
    {
        out.y = farClip / fadeRange;
        // With range and distance both 50, the fade starts at 40, the scale is 0.1 and the offset
        // -4: distance 40 gives 0 and distance 50 gives 1.
        const float start = fadeDistance - 0.2f * fadeRange;
        out.z = 1.0f / (fadeDistance - start);
        out.w = -start * out.z;
    }
    else
    {
        // A scale of 0 and an offset of 1 make the fade complete at any distance.
        out.y = std::numeric_limits<float>::infinity();
        out.z = 0.0f;
        out.w = 1.0f;
    }
}

void ComputeShadowFadeValues(const Camera& camera, Vector4f& out, float shadowStrength, float fadeRange,
                             float fadeDistance)
{
    ComputeShadowFadeValues(camera.GetFar(), out, shadowStrength, fadeRange, fadeDistance);
}

float ComputeShadowFadeCenterAndType(const ShadowCameraValues& camera, Vector4f& outCenterAndType, float& outDistance,
                                     float& outFadeDistance)
{
    outDistance = camera.shadowDistance;
    outFadeDistance = camera.shadowDistance;
    // Camera position and full shadow distance are the close-fit answer; the sphere call
    // overwrites them only when it returns true.
    Vector3f center = camera.position;
    float radius = camera.shadowDistance;
    const bool sphere = ComputeCasterCullSphere(camera, center, radius);
    if (sphere)
    {
        // The sphere's radius is shorter than the shadow distance whenever its centre lies ahead
        // of the camera, and fading is measured from that centre, so both distances must use the
        // radius.
        outDistance = radius;
        outFadeDistance = radius;
    }
    outCenterAndType = Vector4f(center.x, center.y, center.z, sphere ? 1.0f : 0.0f);
    return outFadeDistance;
}

float ComputeShadowFadeCenterAndType(const Camera& camera, Vector4f& outCenterAndType, float& outDistance,
                                     float& outFadeDistance)
{
    ShadowCameraValues values;
    GetShadowCameraValues(camera, values);
    return ComputeShadowFadeCenterAndType(values, outCenterAndType, outDistance, outFadeDistance);
}

bool IsWithinShadowDistance(const ShadowCasterCullContext& cullData, const AABB& bounds)
{
    if (cullData.hasCullSphere)
    {
        // A cheap accept for boxes whose centre is inside; the others may still reach in with a
        // corner or face.
        if (SqrMagnitude(bounds.m_Center - cullData.cullSphereCenter) < cullData.cullSphereRadiusSq)
            return true;
        const Vector3f& c = cullData.cullSphereCenter;
        return IntersectAABBSphere(bounds, Vector4f(c.x, c.y, c.z, cullData.cullSphereRadius));
    }
    const Plane& far = cullData.shadowFrustumPlanes[kShadowPlaneFar];
    const Vector3f& n = far.normal;
    // Half the box's size along the plane normal. A box whose centre is 3 beyond the far plane but
    // whose reach is 4 gives -3 + 4 = 1 and still counts. Only the far plane is tested, so boxes
    // beside or behind the camera pass too.
    const float reach =
        std::fabs(n.x) * bounds.m_Extent.x + std::fabs(n.y) * bounds.m_Extent.y + std::fabs(n.z) * bounds.m_Extent.z;
    return far.GetDistanceToPoint(bounds.m_Center) + reach >= 0.0f;
}

namespace
{
// The axis and sign of each camera plane in clip space: -x, +x, -y, +y, -z, +z.
constexpr int kPlaneAxis[6] = {0, 0, 1, 1, 2, 2};
// Both tables are indexed by ShadowFrustumPlane. Near lies at clip z -1 and far at +1, which
// ComputeCasterCullPlanes relies on to tell near corners from far ones.
constexpr float kPlaneSign[6] = {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};

// The clip-space point through clipToWorld; w near zero counts as zero.
Vector3f ClipToWorld(const Matrix4x4f& clipToWorld, const Vector3f& clip)
{
    const float x = clipToWorld.Get(0, 0) * clip.x + clipToWorld.Get(0, 1) * clip.y + clipToWorld.Get(0, 2) * clip.z +
                    clipToWorld.Get(0, 3);
    const float y = clipToWorld.Get(1, 0) * clip.x + clipToWorld.Get(1, 1) * clip.y + clipToWorld.Get(1, 2) * clip.z +
                    clipToWorld.Get(1, 3);
    const float z = clipToWorld.Get(2, 0) * clip.x + clipToWorld.Get(2, 1) * clip.y + clipToWorld.Get(2, 2) * clip.z +
                    clipToWorld.Get(2, 3);
    const float w = clipToWorld.Get(3, 0) * clip.x + clipToWorld.Get(3, 1) * clip.y + clipToWorld.Get(3, 2) * clip.z +
                    clipToWorld.Get(3, 3);
    // Avoids dividing by almost zero for a point at infinity; the world origin is returned in its
    // place.
    if (std::fabs(w) < 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(x / w, y / w, z / w);
}

// The two clip-space corners of the edge shared by planes a and b.
void GetEdgeCorners(int a, int b, Vector3f& first, Vector3f& second)
{
    // The axes 0, 1 and 2 add up to 3, so this finds the one neither plane fixes. Left and top
    // leave axis 2 and give (-1, 1, -1) and (-1, 1, 1). The planes must lie on different axes:
    // left with right would give index 3.
    int free = 3 - kPlaneAxis[a] - kPlaneAxis[b];
    Vector3f p(0.0f, 0.0f, 0.0f);
    p[kPlaneAxis[a]] = kPlaneSign[a];
    p[kPlaneAxis[b]] = kPlaneSign[b];
    first = p;
    second = p;
    first[free] = -1.0f;
    second[free] = 1.0f;
}

// How the light stands to one camera plane. An edge between a facing and a non-facing plane is on
// the frustum's silhouette as seen from the light.
struct PlaneState
{
    bool facing;
    // The light's position is within 0.01 of the plane, too close to tell its side reliably; never
    // set for directional lights.
    bool degenerate;
};
} // namespace

// Builds the volume in two passes: camera planes that also bound the casters, then one new plane
// through each silhouette edge and the light. lightVector is the direction of travel for a
// directional light and the position for others. outPlanes needs room for kMaxCasterCullPlanes
// entries; planes beyond that are dropped, which only lets more casters through.
int32_t ComputeCasterCullPlanes(bool isOrthographic, const Plane cameraPlanes[6], const Matrix4x4f& clipToWorld,
                                const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                                Plane* outPlanes, uint32_t skipMask, float nearFraction, float farFraction)
{
    const bool directional = lightType == kLightDirectional;
    int32_t count = 0;
    PlaneState states[6];
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = cameraPlanes[i];
        bool keep;
        states[i].degenerate = false;
        if (directional)
        {
            // Normals face inwards, so a negative product means light leaves through this plane
            // and nothing beyond it can shadow the view. For light going straight down, the bottom
            // plane with normal (0, 1, 0) gives -1 and stays, while the top plane gives 1 and
            // goes, as casters above still matter.
            states[i].facing = Dot(plane.normal, lightVector) < 0.0f;
            keep = states[i].facing;
        }
        else
        {
            // Signed distance of the light from the plane. With the light on the inner side, both
            // light and frustum lie behind the plane, so every useful caster does too.
            const float s = plane.distance + Dot(plane.normal, lightVector);
            keep = s > -0.01f;
            states[i].facing = keep;
            states[i].degenerate = std::fabs(s) < 0.01f;
            // A light just outside moves the plane out until it passes through the light: s =
            // -0.004 raises the distance by 0.004.
            if (keep && s < 0.0f)
                plane.distance -= s;
        }
        const bool skipped = (skipMask & (1u << i)) != 0;
        if (keep && !skipped && count < kMaxCasterCullPlanes)
            outPlanes[count++] = plane;
    }

    // Pairs of planes meeting in an edge: the sides in turn, then near and far against each side.
    int pairs[12][2];
    int pairCount = 0;
    // This order makes each side share an edge with the next; left and right, or bottom and top,
    // never meet.
    const int ring[4] = {kShadowPlaneLeft, kShadowPlaneBottom, kShadowPlaneRight, kShadowPlaneTop};
    for (int i = 0; i < 4; ++i)
    {
        pairs[pairCount][0] = ring[i];
        pairs[pairCount++][1] = ring[(i + 1) % 4];
    }
    // The cap goes first in its pairs because the skip test below looks only at the first plane,
    // so skipping near or far also drops its silhouettes.
    for (int cap = kShadowPlaneNear; cap <= kShadowPlaneFar; ++cap)
        for (int side : ring)
        {
            pairs[pairCount][0] = cap;
            pairs[pairCount++][1] = side;
        }

    for (int p = 0; p < pairCount && count < kMaxCasterCullPlanes; ++p)
    {
        const int a = pairs[p][0];
        const int b = pairs[p][1];
        // Two facing or two non-facing planes have no silhouette between them. Next to a
        // degenerate plane the new plane would rest on an unreliable side test.
        if (states[a].facing == states[b].facing || states[a].degenerate || states[b].degenerate ||
            (skipMask & (1u << a)) != 0)
            continue;
        Vector3f clipFirst;
        Vector3f clipSecond;
        GetEdgeCorners(a, b, clipFirst, clipSecond);
        Vector3f first = ClipToWorld(clipToWorld, clipFirst);
        Vector3f second = ClipToWorld(clipToWorld, clipSecond);
        // Slides corners along their rays from the camera: a fraction of 0.25 brings a far corner
        // from depth 200 to 50. Orthographic rays do not meet at the camera, so scaling there
        // would pull corners off the side planes.
        if (!isOrthographic)
        {
            first = cameraPosition + (first - cameraPosition) * (clipFirst.z < 0.0f ? nearFraction : farFraction);
            second = cameraPosition + (second - cameraPosition) * (clipSecond.z < 0.0f ? nearFraction : farFraction);
        }
        Vector3f normal;
        if (directional)
        {
            const Vector3f edge = second - first;
            const float edgeLength = Magnitude(edge);
            if (!(edgeLength > 0.0f))
                continue;
            // With the edge scaled to unit length and a unit light direction, the cross product's
            // length is the sine of their angle. Below 0.001 the edge runs along the light and
            // spans no plane with it.
            const Vector3f cross = Cross(edge / edgeLength, lightVector);
            const float crossLength = Magnitude(cross);
            if (crossLength < 0.001f)
                continue;
            normal = cross / crossLength;
        }
        else
        {
            // The plane holds the edge and the light's position; a zero cross product means all
            // three points are in line.
            const Vector3f cross = Cross(second - first, lightVector - first);
            const float crossLength = Magnitude(cross);
            if (!(crossLength > 0.0f))
                continue;
            normal = cross / crossLength;
        }
        // The cross product's sign depends on the corner order. The sum of the two inward normals
        // points into the frustum, so it settles which way to face.
        if (Dot(normal, cameraPlanes[a].normal + cameraPlanes[b].normal) < 0.0f)
            normal = -normal;
        // Solves normal . first + distance = 0, which puts the edge on the plane.
        outPlanes[count++] = Plane(normal, -Dot(normal, first));
    }
    return count;
}

CameraShadowCulling::CameraShadowCulling() : records(kMemTempJobAlloc)
{
    // Leaves the scene pointer null, which the selection functions read as not set yet.
    std::memset(&cullData, 0, sizeof(cullData));
}

CameraShadowCulling::~CameraShadowCulling()
{
    Clear();
}

void CameraShadowCulling::Clear()
{
    for (ShadowLightCullRecord* record : records)
    {
        // Jobs write into the lists and use the record itself, so they must finish before either
        // is freed.
        SyncFence(record->fence);
        FreeIndexLists(record->casters.lists);
        KavelDelete(record, kMemTempJobAlloc);
    }
    records.clear();
}

// Keeps the light's address, so the LightData must outlive the record. Records are allocated
// singly and the array holds pointers, so the returned reference stays valid as more are added,
// until Clear.
ShadowLightCullRecord& CameraShadowCulling::AddRecord(const LightData& light, int32_t activeLightIndex)
{
    auto* record = KavelNew<ShadowLightCullRecord>(kMemTempJobAlloc);
    record->light = &light;
    record->activeLightIndex = activeLightIndex;
    record->cullData = &cullData;
    records.push_back(record);
    return *record;
}

bool PassesShadowCasterTest(const ShadowLightCullRecord& record, const SceneNode& node, const AABB& bounds)
{
    if (node.renderer == nullptr)
        return false;
    const RendererData& data = node.renderer->GetRendererData();
    if (GetShadowCastingMode(data.flags) == 0)
        return false;
    if (record.excludeLightmapped && data.lightmapIndex != kLightmapIndexNotLightmapped)
        return false;
    // Masking keeps the shift below within 32 bits.
    const uint32_t layer = static_cast<uint32_t>(node.layer) & 31u;
    if ((record.parameters.cullingMask & (1u << layer)) == 0)
        return false;
    const ShadowCasterCullContext& cull = *record.cullData;
    const float d = cull.layerCullDistances[layer];
    // A distance of 0 means the layer has no limit of its own.
    if (d != 0.0f)
    {
        // The spherical test measures to the box centre and ignores its size, unlike the planar
        // test below.
        if (cull.sphericalLayerCulling)
            return SqrMagnitude(bounds.m_Center - cull.position) <= d * d;
        const Vector3f& v = cull.viewDirection;
        // The box's smallest coordinate along the view. With the view plane at 10 and a limit of
        // 30, a box centred at 45 with reach 6 starts at 39, within 40, and is kept.
        const float nearest =
            Dot(v, bounds.m_Center) - (std::fabs(v.x) * bounds.m_Extent.x + std::fabs(v.y) * bounds.m_Extent.y +
                                       std::fabs(v.z) * bounds.m_Extent.z);
        return nearest <= cull.viewPlaneDistance + d;
    }
    return true;
}

namespace
{
// Job body for one range. Each job writes only its own slice of the shared list and its own range
// entry, so the jobs need no locks.
void CullCasterRange(void* userData, unsigned index)
{
    ShadowLightCullRecord& record = *static_cast<ShadowLightCullRecord*>(userData);
    ShadowLightCullRecord::Range& range = record.ranges[index];
    const SceneCullingParameters& p = record.parameters;
    const SceneNodeArray& array = p.renderers[range.list];
    // The slice begins at the same offset as its nodes, so ranges that do not overlap in the scene
    // do not overlap in the output either.
    IndexList slice = {record.casters.lists[range.list].indices + range.start, 0, range.count};
    slice.count = CullNodesAgainstPlanes(range.start, range.count, array.bounds, p.optimizedPlanes,
                                         p.optimizedPlaneCount, slice.indices);
    const LightData& light = *record.light;
    FrustumPlane spotPlanes[6];
    if (light.type == kLightSpot)
        ExtractProjectionPlanes(record.spotFrustum, spotPlanes);
    const Vector3f lightPosition = light.worldMatrix.GetPosition();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < slice.count; ++i)
    {
        const uint32_t n = slice.indices[i];
        const SceneNode& node = array.nodes[n];
        const AABB& bounds = array.bounds[n];
        if (!IsNodeVisible(node, p) || !PassesShadowCasterTest(record, node, bounds))
            continue;
        if (light.type == kLightSpot)
        {
            Plane planes[6];
            for (int k = 0; k < 6; ++k)
                planes[k] = ToPlane(spotPlanes[k]);
            // The world box is tested first because it needs no new planes; only survivors pay for
            // the tighter test.
            if (!IntersectAABBFrustumFull(bounds, planes))
                continue;
            const RendererData& data = node.renderer->GetRendererData();
            FrustumPlane local[6];
            // Including the renderer's matrix gives the planes in its local space, where the local
            // box fits closely. A rotated object's world box is larger and can touch the cone's
            // frustum when the object does not.
            ExtractProjectionPlanes(record.spotFrustum * data.worldMatrix, local);
            for (int k = 0; k < 6; ++k)
                planes[k] = ToPlane(local[k]);
            if (!IntersectAABBFrustumFull(data.localAABB, planes))
                continue;
        }
        else if (light.type == kLightPoint)
        {
            if (!IntersectAABBSphere(bounds, Vector4f(lightPosition.x, lightPosition.y, lightPosition.z, light.range)))
                continue;
        }
        // Filters in place: kept never passes i, so no index is overwritten before it is read.
        slice.indices[kept++] = n;
    }
    slice.count = kept;
    if (light.type == kLightDirectional && p.customCull != nullptr)
        p.customCull(array.nodes, array.bounds, slice, p.customCullUserData);
    // The callback can change the count, so it is capped at the range's size to keep the combine
    // step from reading into the next range.
    range.written = std::min(slice.count, range.count);
}

// Packs each range's survivors behind those of the ranges before it.
void CombineCasterRanges(void* userData)
{
    // Relies on the list counts starting at zero and on ranges being stored in rising order, so
    // data only moves towards the front. With 100 survivors in a range at 0 and 50 in one at 4096,
    // the latter move to 100 and the count becomes 150.
    ShadowLightCullRecord& record = *static_cast<ShadowLightCullRecord*>(userData);
    for (int32_t r = 0; r < record.rangeCount; ++r)
    {
        const ShadowLightCullRecord::Range& range = record.ranges[r];
        IndexList& list = record.casters.lists[range.list];
        // Source and destination may overlap, hence memmove; a range already in place is not
        // copied.
        if (list.count != range.start)
            std::memmove(list.indices + list.count, list.indices + range.start, range.written * sizeof(uint32_t));
        list.count += range.written;
    }
}

void ScheduleLightCasterCulling(ShadowLightCullRecord& record, const SceneCullingParameters& scene,
                                const ShadowCasterCullContext& cullData, uint32_t cullingMask)
{
    // A record can be scheduled again, and earlier jobs may still be writing to the lists freed
    // next.
    SyncFence(record.fence);
    FreeIndexLists(record.casters.lists);
    record.parameters = scene;
    record.cullData = &cullData;
    const LightData& light = *record.light;
    const bool directional = light.type == kLightDirectional;
    const Vector3f position = light.worldMatrix.GetPosition();
    const Vector3f forward = Normalize(light.worldMatrix.GetAxisZ());
    // The plane builder needs the direction of travel here; the stored vector is turned to point
    // back towards a directional light once the planes are done.
    record.lightVector = directional ? forward : position;
    Plane planes[kMaxCasterCullPlanes];
    const int32_t planeCount = ComputeCasterCullPlanes(
        cullData.isOrthographic, cullData.shadowFrustumPlanes, cullData.shadowClipToWorld, cullData.position,
        light.type, record.lightVector, planes, 0u, 1.0f, cullData.shadowDistanceFraction);
    // Detail levels follow the viewing camera, not the light, so casters are chosen by the same
    // view the shadows are seen in.
    LODParameters lod = scene.lodParameters;
    lod.isOrthographic = cullData.isOrthographic;
    lod.cameraPosition = cullData.position;
    lod.fieldOfView = cullData.fieldOfView;
    lod.orthoSize = cullData.orthographicSize;
    lod.cameraPixelHeight = cullData.viewportPixelHeight;
    record.parameters.Init(cullData.isOrthographic, lod, cullingMask, planes, planeCount);
    if (directional)
        record.lightVector = -forward;
    // Leaves out lightmapped renderers only when the light is a baked mixed one and the scene asks
    // for it; area lights never do so.
    record.excludeLightmapped = light.type != kLightArea && light.bakeIndex >= 0 &&
                                GetLightBakeState(light) == kLightBakeMixed && scene.excludeLightmappedShadowCasters;
    if (light.type == kLightSpot)
    {
        Matrix4x4f projection;
        const float halfAngle = 0.5f * light.spotAngle * 3.14159265358979f / 180.0f;
        const float tangent = std::tan(halfAngle);
        // Takes the cotangent of the half angle: 90 degrees gives tan 45 = 1 and so 1. A zero
        // angle uses a very large value instead of dividing by zero, and the minimum range keeps
        // far beyond near.
        projection.SetPerspectiveCotan(tangent > 0.0f ? 1.0f / tangent : 1e6f, 0.0001f, std::max(light.range, 0.0002f));
        Matrix4x4f flip;
        // The light shines along its positive z axis while the projection looks down negative z,
        // so z is mirrored between the two transforms.
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f worldToLocal;
        if (!light.worldMatrix.InvertGeneral(worldToLocal))
            worldToLocal.SetIdentity();
        record.spotFrustum = projection * flip * worldToLocal;
    }

    AllocateIndexLists(scene.renderers, record.casters.lists);
    record.rangeCount = 0;
    for (int32_t list = 0; list < kVisibleListCount; ++list)
    {
        const uint32_t count = scene.renderers[list].count;
        if (count == 0 || scene.renderers[list].nodes == nullptr)
            continue;
        JobRange ranges[kMaxJobRanges];
        // record.ranges has 16 slots per visible list, so one list must never split into more than
        // that.
        const int32_t n = SplitIntoJobRanges(ranges, count, kMinShadowCastersPerJob);
        for (int32_t r = 0; r < n; ++r)
            record.ranges[record.rangeCount++] = {list, static_cast<uint32_t>(ranges[r].start),
                                                  static_cast<uint32_t>(ranges[r].count), 0};
    }
    if (record.rangeCount == 0)
        return;
    // Jobs keep the record's address, so it must stay alive and unchanged until the fence is
    // synced, as Clear does.
    ScheduleJobForEach(record.fence, CullCasterRange, &record, record.rangeCount, CombineCasterRanges,
                       kJobKickImmediate);
}
} // namespace

void SelectDirectionalShadowCasters(int32_t count, const SceneCullingParameters& scene, CameraShadowCulling& context)
{
    if (count <= 0 || !scene.castShadows)
        return;
    // Remembers the scene for SelectLocalLightShadowCasters, which has no scene parameter. Only
    // the pointer is kept, so the scene parameters must outlive that later call.
    if (context.cullData.scene == nullptr)
        context.cullData.scene = &scene;
    count = std::min(count, static_cast<int32_t>(context.records.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        ShadowLightCullRecord& record = *context.records[static_cast<size_t>(i)];
        ScheduleLightCasterCulling(record, scene, context.cullData, record.light->cullingMask & scene.cullingMask);
    }
}

void SelectLocalLightShadowCasters(int32_t first, int32_t end, CameraShadowCulling& context)
{
    // Set by preparing the context or by an earlier directional selection; without it no local
    // light is culled.
    const SceneCullingParameters* scene = context.cullData.scene;
    if (scene == nullptr)
        return;
    end = std::min(end, static_cast<int32_t>(context.records.size()));
    // Both ends are clamped to the existing records, so an empty or reversed range schedules
    // nothing.
    for (int32_t i = std::max(first, 0); i < end; ++i)
    {
        ShadowLightCullRecord& record = *context.records[static_cast<size_t>(i)];
        ScheduleLightCasterCulling(record, *scene, context.cullData,
                                   record.light->cullingMask & context.cullData.cullingMask);
    }
}
