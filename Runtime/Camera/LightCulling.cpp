/*
 * Keeps the registry of lights and, for a camera, turns it into the list of active lights with
 * screen rectangles, fades and shadow flags. CullLights gathers the lights that pass the filter,
 * appends the directional ones with the main light first, then tests the spheres of spots and
 * points in jobs that fill records in scratch memory. The main thread waits for those jobs,
 * appends their records block by block and takes the light references, which the jobs leave alone.
 * A record's lightIndex ties it to the gathered arrays, whose spheres move into the results at the
 * end. The light manager and the shadow culling are global pointers set from outside; without a
 * shadow culling a default object answers.
 */
#include "Runtime/Camera/LightCulling.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraJobs.h"
#include "Runtime/Camera/LightHelpers.h"
#include "Runtime/Core/Geometry/Frustum.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

namespace
{
LightManager* g_LightManager = nullptr;
}

// The weights add up to 1, so a white light of intensity 2 gives 2, while a pure red one of
// intensity 1 gives 0.3.
float GetLightLuminance(const LightData& light)
{
    return light.intensity * (0.3f * light.color.x + 0.59f * light.color.y + 0.11f * light.color.z);
}

// The bake index decides before the mode does: with index -1 a light is realtime whatever its
// mode, with index 3 it is mixed in mode 1 and baked in the others. Area lights count as baked
// even without an index.
int32_t GetLightBakeState(const LightData& light)
{
    if (light.type == kLightArea)
        return kLightBakeBaked;
    if (light.bakeIndex < 0)
        return kLightBakeRealtime;
    return light.lightmappingMode == 1 ? kLightBakeMixed : kLightBakeBaked;
}

void LightListNode::RemoveFromList()
{
    // A null next pointer marks a node that is in no list, so removing twice is harmless and the
    // count drops once.
    if (m_Next == nullptr)
        return;
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
    if (m_Manager != nullptr)
        --m_Manager->m_Count;
    m_Manager = nullptr;
}

LightManager::LightManager()
{
    // The list is a ring through the head, so linking and unlinking need no special case for the
    // first or last node. An empty list is a head that points to itself.
    m_Head.m_Prev = m_Head.m_Next = &m_Head;
}

LightManager::~LightManager()
{
    // Lights still linked outlive the registry; leave them unlinked.
    while (m_Head.m_Next != &m_Head)
        m_Head.m_Next->RemoveFromList();
    // The head's own links must go too: they point at itself, and null is what RemoveFromList
    // takes as unlinked.
    m_Head.m_Prev = m_Head.m_Next = nullptr;
}

void LightManager::AddLight(LightListNode& node)
{
    // Unlinking first lets a light that is already registered, here or with another manager, be
    // added again: it moves to the end and the count stays right.
    node.RemoveFromList();
    node.m_Prev = m_Head.m_Prev;
    node.m_Next = &m_Head;
    m_Head.m_Prev->m_Next = &node;
    m_Head.m_Prev = &node;
    node.m_Manager = this;
    ++m_Count;
}

void SetLightManager(LightManager* manager)
{
    // Just the pointer is kept and nothing here deletes the manager, so whoever sets it must put
    // null back before the manager goes.
    g_LightManager = manager;
}

LightManager* GetLightManager()
{
    return g_LightManager;
}

// ---- Shadow culling seam ----

namespace
{
const LightShadowCulling g_NoShadowCulling;
const LightShadowCulling* g_ShadowCulling = nullptr;
} // namespace

void SetLightShadowCulling(const LightShadowCulling* shadowCulling)
{
    // The object is not copied and must outlive its use here. Null brings back the default object.
    g_ShadowCulling = shadowCulling;
}

const LightShadowCulling& GetLightShadowCulling()
{
    return g_ShadowCulling != nullptr ? *g_ShadowCulling : g_NoShadowCulling;
}

void MakeLightCullingCamera(const Camera& camera, const CullingParameters& parameters, LightCullingCamera& out)
{
    out.position = parameters.position;
    // The near plane faces along the view.
    out.forward = parameters.cullingPlaneCount > 4 ? parameters.cullingPlanes[4].normal
                                                   : -Normalize(camera.GetCameraToWorldMatrix().GetAxisZ());
    out.nearDistance = camera.GetNear();
    out.farDistance = camera.GetFar();
    out.worldToClip[0] = parameters.worldToClipMatrix;
    out.worldToClip[1] = parameters.worldToClipMatrix;
    out.stereo = camera.GetStereoEnabled();
    // Without quality settings there is no shadow distance.
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    // The far value is needed for the call but not used afterwards.
    float shadowFar = 0.0f;
    out.shadowDistance = 0.0f;
    if (quality != nullptr)
        camera.GetShadowDistances(out.shadowDistance, shadowFar);
    // With a shadow distance of 0 this is false for any near distance of 0 or more, so missing
    // quality settings also turn off shadows for spots and points.
    out.shadowsEnabled = out.shadowDistance > out.nearDistance;
    out.allowShadows = quality != nullptr && quality->GetCurrent().shadows != 0;
}

// ---- Gathering ----

GatheredLights::GatheredLights()
    : directional(kMemTempJobAlloc), spotAndPoint(kMemTempJobAlloc), spheres(kMemTempJobAlloc),
      shadowed(kMemTempJobAlloc)
{
}

namespace
{
// Tells whether a light takes part in culling at all. The cheap field tests come first and
// IsLightRenderable last.
inline bool PassesLightFilter(const LightData& light, uint32_t cullingMask)
{
    if (light.type == kLightArea)
        return false;
    // A light with a bake index is left out unless its mode is 1: mixed lights still need culling,
    // fully baked ones do not.
    if (light.bakeIndex >= 0 && light.lightmappingMode != 1)
        return false;
    if ((light.cullingMask & cullingMask) == 0)
        return false;
    // Written as a negated comparison so that a NaN intensity is rejected as well.
    if (!(light.intensity >= 0.001f))
        return false;
    return IsLightRenderable(light);
}

inline LightBoundingSphere BoundingSphereOf(const LightData& light)
{
    // The sphere is centred on the light's position, for a spot too, so a spot's radius is its
    // range scaled by the light's own factor. With range 10 and factor 1.5 the radius is 15.
    float radius = light.range;
    if (light.type == kLightSpot)
        radius = light.range * light.spotSphereFactor;
    else if (light.type == kLightArea)
        radius = light.areaSize;
    return {light.worldMatrix.GetPosition(), radius};
}
} // namespace

bool LightPassesFilter(const LightData& light, uint32_t cullingMask)
{
    return PassesLightFilter(light, cullingMask);
}

LightBoundingSphere CalculateLightBoundingSphere(const LightData& light)
{
    return BoundingSphereOf(light);
}

void GatherLights(const LightManager& manager, uint32_t cullingMask, GatheredLights& out)
{
    // Room for every registered light first, so that the walk, which runs
    // on the main thread before any job can start, only stores.
    const size_t room = static_cast<size_t>(manager.GetLightCount());
    // New entries go behind those already in the output. One start serves spotAndPoint, spheres
    // and shadowed, so these three must have equal sizes on entry.
    const size_t directionalStart = out.directional.size();
    const size_t spotAndPointStart = out.spotAndPoint.size();
    out.directional.resize_uninitialized(directionalStart + room);
    out.spotAndPoint.resize_uninitialized(spotAndPointStart + room);
    out.spheres.resize_uninitialized(spotAndPointStart + room);
    out.shadowed.resize_uninitialized(spotAndPointStart + room);
    // The write pointers are not checked against the room, so the manager's count must not be
    // smaller than the number of nodes the walk visits.
    LightData** directional = out.directional.data() + directionalStart;
    LightData** spotAndPoint = out.spotAndPoint.data() + spotAndPointStart;
    LightBoundingSphere* spheres = out.spheres.data() + spotAndPointStart;
    int32_t* shadowed = out.shadowed.data() + spotAndPointStart;
    for (const LightListNode* node = manager.First(); node != nullptr; node = manager.Next(*node))
    {
        LightData* light = node->GetData();
        if (light == nullptr || !PassesLightFilter(*light, cullingMask))
            continue;
        switch (light->type)
        {
        case kLightDirectional:
            *directional++ = light;
            break;
        // The three arrays advance together, which lets one index name the light, its sphere and
        // its shadow flag from here on.
        case kLightSpot:
        case kLightPoint:
            *spotAndPoint++ = light;
            *spheres++ = BoundingSphereOf(*light);
            *shadowed++ = light->shadowType != 0 ? 1 : 0;
            break;
        default:
            LogMessage("Unsupported light type", 0, __FILE__, __LINE__, kLogModeError, light->instanceID);
            break;
        }
    }
    // The pointers now stand behind the last stored entry, so their distance from the data is the
    // final size and the unused room is cut off. With 10 registered lights and 4 spots or points
    // stored, the arrays shrink from 10 to 4.
    const size_t spotAndPointCount = static_cast<size_t>(spotAndPoint - out.spotAndPoint.data());
    out.directional.resize_uninitialized(static_cast<size_t>(directional - out.directional.data()));
    out.spotAndPoint.resize_uninitialized(spotAndPointCount);
    out.spheres.resize_uninitialized(spotAndPointCount);
    out.shadowed.resize_uninitialized(spotAndPointCount);
}

// ---- Main light ----

int32_t FindMainLight(const LightData* const* lights, int32_t count)
{
    // Starting below zero lets a light with score 0 still win. The result stays -1 when the list
    // is empty or holds just lights marked not important.
    int32_t best = -1;
    float bestScore = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const LightData& light = *lights[i];
        if (light.renderMode == kLightRenderModeNotImportant)
            continue;
        // A light with shadows counts sixteenfold: at luminance 0.1 it scores 1.6 and beats a
        // light without shadows at 1.5. Equal scores keep the earlier light, as the comparison is
        // strict.
        const float score = GetLightLuminance(light) * (light.shadowType != 0 ? 16.0f : 1.0f);
        if (score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// Collects the directional lights of the registry, unfiltered on request, and lets FindMainLight
// choose. No reference is taken on the returned light; null means none qualified.
const LightData* FindGlobalMainLight(const LightManager& manager, bool filtered)
{
    dynamic_array<const LightData*> directional(kMemTempAlloc);
    for (const LightListNode* node = manager.First(); node != nullptr; node = manager.Next(*node))
    {
        const LightData* light = node->GetData();
        // The full mask lets a light through for any culling mask that is not zero, since no
        // camera narrows the choice here.
        if (light != nullptr && light->type == kLightDirectional &&
            (!filtered || LightPassesFilter(*light, 0xFFFFFFFFu)))
            directional.push_back(light);
    }
    const int32_t main = FindMainLight(directional.data(), static_cast<int32_t>(directional.size()));
    return main >= 0 ? directional[static_cast<size_t>(main)] : nullptr;
}

// ---- Screen rectangles ----

namespace
{
// A point light's box needs the full room, 6 quads with 24 vertices; a spot uses 5 polygons with
// 16. Add does not check, so a shape with more faces needs larger limits.
constexpr int kMaxLightPolygons = 6;
constexpr int kMaxLightPolygonVertices = 24;
// A convex polygon clipped by one plane gains at most one vertex.
constexpr int kMaxClippedLightPolygonVertices = 8;

// A light's hull as convex polygons, stored one after another. The counts tell where one polygon
// ends and the next begins.
struct LightVolume
{
    Vector3f vertices[kMaxLightPolygonVertices];
    uint8_t counts[kMaxLightPolygons];
    int polygonCount = 0;
    int vertexCount = 0;

    void Add(std::initializer_list<Vector3f> polygon)
    {
        for (const Vector3f& v : polygon)
            vertices[vertexCount++] = v;
        counts[polygonCount++] = static_cast<uint8_t>(polygon.size());
    }
};

// What the screen rects read of a light. The jobs read these copies rather
// than the lights, whose reference counts the main thread changes next.
struct LightShape
{
    Matrix4x4f worldMatrix;
    int32_t type;
    float range;
    float spotConeFactor;
    float size; // the range, or the area size for area lights
};

LightShape GetLightShape(const LightData& light)
{
    return {light.worldMatrix, light.type, light.range, light.spotConeFactor,
            light.type == kLightArea ? light.areaSize : light.range};
}

// The spot's apex and the four corners of its base square.
void GetSpotConePoints(const LightShape& light, Vector3f out[5])
{
    // The axes are normalised so that a scaled transform does not stretch the cone; its size comes
    // from the range and the cone factor alone. Range 10 with factor 2 gives a half width of 5, so
    // a base square of 10 by 10.
    const Matrix4x4f& m = light.worldMatrix;
    const Vector3f position = m.GetPosition();
    const Vector3f right = Normalize(m.GetAxisX());
    const Vector3f up = Normalize(m.GetAxisY());
    const Vector3f forward = Normalize(m.GetAxisZ());
    const float half = light.range / light.spotConeFactor;
    const Vector3f base = position + forward * light.range;
    out[0] = position;
    out[1] = base - right * half - up * half;
    out[2] = base + right * half - up * half;
    out[3] = base + right * half + up * half;
    out[4] = base - right * half + up * half;
}

// Point lights become the box around their sphere, spots a pyramid. Other types leave the volume
// without polygons, which ends as an invalid rectangle.
void BuildLightVolume(const LightShape& light, LightVolume& volume)
{
    if (light.type == kLightPoint)
    {
        const Vector3f c = light.worldMatrix.GetPosition();
        const float r = light.range;
        Vector3f p[8];
        // The bits of the index choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. With
        // centre 0 and range 2, corner 5 is (2, -2, 2). The faces below rely on this numbering.
        for (int i = 0; i < 8; ++i)
            p[i] = c + Vector3f((i & 1) != 0 ? r : -r, (i & 2) != 0 ? r : -r, (i & 4) != 0 ? r : -r);
        volume.Add({p[0], p[2], p[3], p[1]});
        volume.Add({p[4], p[5], p[7], p[6]});
        volume.Add({p[0], p[1], p[5], p[4]});
        volume.Add({p[2], p[6], p[7], p[3]});
        volume.Add({p[0], p[4], p[6], p[2]});
        volume.Add({p[1], p[3], p[7], p[5]});
    }
    else if (light.type == kLightSpot)
    {
        Vector3f p[5];
        GetSpotConePoints(light, p);
        volume.Add({p[1], p[2], p[3], p[4]});
        // One triangle per side from the apex; the modulo closes the ring, so the last one uses
        // corners 4 and 1.
        for (int i = 0; i < 4; ++i)
            volume.Add({p[0], p[1 + i], p[1 + (i + 1) % 4]});
    }
}
void CalculateShapeScreenRect(const LightShape& light, const LightCullingCamera& camera, LightScreenRect* rects)
{
    LightVolume volume;
    BuildLightVolume(light, volume);

    // Just beyond the near plane, by a margin that grows with the light's
    // size and the plane's distance term, so clipped points stay in front.
    const float nearTerm = -(Dot(camera.forward, camera.position) + camera.nearDistance);
    const Plane nearPlane(camera.forward, nearTerm - 1e-4f * (light.size + std::fabs(nearTerm)));

    // Without stereo just the first rectangle is written; a caller that reads the second must set
    // it beforehand.
    const int eyes = camera.stereo ? 2 : 1;
    for (int eye = 0; eye < eyes; ++eye)
    {
        const Matrix4x4f& m = camera.worldToClip[eye];
        // The bounds start inverted, so a volume clipped away entirely leaves the minimum above
        // the maximum and fails the validity test below.
        float minX = std::numeric_limits<float>::infinity(), minY = minX;
        float maxX = -minX, maxY = -minX;
        const Vector3f* polygon = volume.vertices;
        for (int i = 0; i < volume.polygonCount; ++i)
        {
            Vector3f clipped[kMaxClippedLightPolygonVertices];
            const int kept =
                ClipPolygonAgainstPlane(polygon, volume.counts[i], nearPlane, clipped, kMaxClippedLightPolygonVertices);
            for (int k = 0; k < kept; ++k)
            {
                const Vector3f& p = clipped[k];
                const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
                // Skips points whose divisor is about zero, as their projection would be huge or
                // infinite; the negated form skips NaN too.
                if (!(std::fabs(w) > 1e-7f))
                    continue;
                const Vector3f v = m.MultiplyPoint3(p);
                minX = std::min(minX, v.x / w);
                maxX = std::max(maxX, v.x / w);
                minY = std::min(minY, v.y / w);
                maxY = std::max(maxY, v.y / w);
            }
            // Steps by the unclipped count, because the clipped points live in their own array.
            polygon += volume.counts[i];
        }
        LightScreenRect& out = rects[eye];
        // Valid means an area above zero, not that it lies on the screen: the rectangle is not
        // clamped. Clip range -1 to 1 maps to 0 to 1, so x from -0.5 to 0.5 gives start 0.25 and
        // width 0.5, and x from -3 to 1 gives start -1 and width 2.
        out.valid = minX < maxX && minY < maxY;
        out.rect = out.valid
                       ? Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f)
                       : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

} // namespace

void CalculateLightScreenRect(const LightData& light, const LightCullingCamera& camera, LightScreenRect* rects)
{
    CalculateShapeScreenRect(GetLightShape(light), camera, rects);
}

TextureBindingInfo MakeTextureBindingInfo(const Texture* texture, int32_t mode)
{
    // A null texture yields this cleared binding, so callers may pass a light's cookie without
    // testing it.
    TextureBindingInfo info = {};
    if (texture == nullptr)
        return info;
    if (mode == 1)
    {
        info.textureID = texture->GetTextureID();
        info.width = static_cast<float>(texture->GetGpuWidth());
        info.height = static_cast<float>(texture->GetGpuHeight());
    }
    else
    {
        info.textureID = texture->GetOriginalSizeTextureID();
        info.width = static_cast<float>(texture->GetDataWidth());
        info.height = static_cast<float>(texture->GetDataHeight());
    }
    info.dimension = texture->GetDimension();
    info.texelSizeX = texture->GetTexelSizeX();
    info.texelSizeY = texture->GetTexelSizeY();
    // Decode values for linear are asked for when the active colour space is 1 and the texture's
    // stored colour space is not 0; both must hold.
    const bool linear = GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
    info.hdrDecode = GetTextureDecodeValues(texture->GetUsageMode(), linear);
    return info;
}

// ---- Active lights ----

namespace
{
// Writes every field of an active light: what it copies from its light, and
// zero or the defaults for the rest, the cookie binding too. Field by field,
// as clearing the whole record first costs more than the rest of it. Takes
// no reference.
void FillActiveLight(ActiveLight& out, LightData& light)
{
    // A new field of ActiveLight needs its own line here: the jobs' records start as uninitialised
    // memory, and a missed field would carry whatever was there.
    const Rectf noRect(0.0f, 0.0f, 0.0f, 0.0f);
    out.light = &light;
    out.shadowMapSlot = -1;
    out.castsShadows = false;
    out.isOnScreen = false;
    out.bakeState = GetLightBakeState(light);
    out.cullingMask = light.cullingMask;
    out.intersectsNear = false;
    out.intersectsFar = false;
    out.worldBounds = AABB::zero;
    out.screenRects[0] = noRect;
    out.screenRects[1] = noRect;
    out.stereo = false;
    out.lightFlags = light.lightFlags;
    out.cookie = TextureBindingInfo{};
    out.renderMode = light.renderMode;
    out.lightType = light.type;
    // Stays -1 for directional lights; the culling jobs replace it with the light's index in the
    // gathered arrays.
    out.lightIndex = -1;
    out.worldPosition = light.worldMatrix.GetPosition();
    out.range = light.type == kLightArea ? light.areaSize : light.range;
    out.luminance = GetLightLuminance(light);
    out.isOffScreen = false;
    out.fade = 1.0f;
    out.shadowType = light.shadowType;
}

void AddDirectionalLights(const GatheredLights& gathered, const LightCullingCamera& camera, ActiveLights& active)
{
    const int32_t count = static_cast<int32_t>(gathered.directional.size());
    const int32_t main = FindMainLight(gathered.directional.data(), count);
    active.hasMainLight = main >= 0;
    const float infinity = std::numeric_limits<float>::infinity();
    // The extra pass at -1 emits the main light. With 4 lights and main light 2 the order is 2, 0,
    // 1, 3; without a main light the pass is skipped and the order is 0 to 3.
    for (int32_t i = -1; i < count; ++i)
    {
        // The main light first, then the others in registry order.
        if ((i == -1 && main < 0) || (i >= 0 && i == main))
            continue;
        LightData& light = *gathered.directional[static_cast<size_t>(i == -1 ? main : i)];
        ActiveLight& out = active.lights.push_back({});
        FillActiveLight(out, light);
        // The record keeps a plain pointer, so the reference is taken here, on the main thread.
        light.AddRef();
        out.cookie = MakeTextureBindingInfo(light.cookie, 1);
        out.castsShadows = true;
        out.isOnScreen = true;
        // A directional light reaches everywhere: infinite extents, the whole screen as its
        // rectangle, and no plane tests.
        out.worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(infinity, infinity, infinity));
        out.screenRects[0] = out.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        out.stereo = camera.stereo;
        if (light.shadowType != 0)
            active.anyLightCastsShadows = true;
    }
    active.numDirLights = count;
}

float DepthAlong(const LightCullingCamera& camera, const Vector3f& p)
{
    // Negative for points behind the camera. It is a distance only because the forward vector has
    // length 1.
    return Dot(p - camera.position, camera.forward);
}

void MarkOffScreen(ActiveLight& light)
{
    // Changes the flags and rectangles but not the record's place: it stays in the run it was
    // counted for.
    light.isOnScreen = false;
    light.isOffScreen = true;
    light.screenRects[0] = light.screenRects[1] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

// Bounds, plane flags and shadows-here from the camera alone; the shadow
// culling sphere is applied afterwards by FinishSpotOrPointLight.
void SetupSpotOrPointLight(const LightCullingCamera& camera, const LightBoundingSphere& sphere, ActiveLight& out)
{
    const LightData& light = *out.light;
    const float radius = sphere.radius;
    // Reads the position, bake state and light pointer from the record, so FillActiveLight must
    // have run before.
    const float z = DepthAlong(camera, out.worldPosition);
    // The limits move slightly inwards, so a light that just about touches a plane counts as
    // crossing it: near 0.3 becomes 0.3003, far 1000 becomes 999.
    const float nearLimit = camera.nearDistance * 1.001f;
    const float farLimit = camera.farDistance * 0.999f;
    float nearest = z - radius;
    if (light.type == kLightSpot)
    {
        Vector3f points[5];
        GetSpotConePoints(GetLightShape(light), points);
        MinMaxAABB box(points[0], points[0]);
        float minDepth = DepthAlong(camera, points[0]);
        float maxDepth = minDepth;
        for (int i = 1; i < 5; ++i)
        {
            box.Encapsulate(points[i]);
            const float depth = DepthAlong(camera, points[i]);
            minDepth = std::min(minDepth, depth);
            maxDepth = std::max(maxDepth, depth);
        }
        out.worldBounds = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
        out.intersectsNear = minDepth <= nearLimit;
        out.intersectsFar = maxDepth >= farLimit;
        // Both values are lower bounds of the spot's depth, so the larger one is the tighter. At
        // depth 10 with radius 12 the sphere gives -2, but a cone pointing away from the camera
        // starts at 10.
        nearest = std::max(minDepth, z - radius);
        if (nearest > camera.farDistance)
            MarkOffScreen(out);
    }
    else
    {
        out.worldBounds = AABB(sphere.center, Vector3f(radius, radius, radius));
        // The radius is widened for the plane flags. At depth 10 with radius 8 the sphere starts
        // at 2, yet 10 - 10.16 is below the near limit and the light counts as crossing.
        out.intersectsNear = z - 1.27f * radius <= nearLimit;
        out.intersectsFar = z + 1.27f * radius >= farLimit;
    }

    // Says whether the light is within reach of shadows for this camera; its own shadow type is
    // not looked at.
    out.castsShadows = !(nearest >= camera.shadowDistance) && camera.shadowsEnabled;
    // A mixed light out of shadow reach is taken off screen, while a realtime one stays visible
    // without shadows.
    if (out.bakeState == kLightBakeMixed && !out.castsShadows)
        MarkOffScreen(out);
}

// ---- Sphere culling jobs ----

constexpr int32_t kMinLightSpheresPerJob = 16;

// The runs of spot and point records, in the order of the active lights. A
// visible light whose rectangle clipped to nothing only fades in from off
// screen: it follows the near lights of its type.
enum LightRecordBlock
{
    // The order matters: near and clipped lights of a type are neighbours, so the two off-screen
    // counts each cover one unbroken run of records.
    kOnScreenSpots,
    kOnScreenPoints,
    kNearSpots,
    kClippedSpots,
    kNearPoints,
    kClippedPoints,
    kLightRecordBlockCount
};

bool HasValidRect(const LightScreenRect* rects, bool stereo)
{
    return rects[0].valid || (stereo && rects[1].valid);
}

// Called once to count and once to place a record. Both calls must agree, or records would spill
// into a neighbouring block, so nothing it reads may change between the passes.
LightRecordBlock VisibleLightBlock(const LightData& light, const LightScreenRect* rects, bool stereo)
{
    const bool valid = HasValidRect(rects, stereo);
    if (light.type == kLightSpot)
        return valid ? kOnScreenSpots : kClippedSpots;
    return valid ? kOnScreenPoints : kClippedPoints;
}

// Each range tests its spheres and then fills its lights' records while
// their data is still in the core's cache: in its own slice of a scratch
// array, from the range's start, block after block. The main thread then
// only appends the runs in record order.
struct LightSphereCullJob
{
    // The arrays use job-temporary memory because worker jobs write them.
    LightSphereCullJob()
        : records(kMemTempJobAlloc), visible(kMemTempJobAlloc), nearIndices(kMemTempJobAlloc),
          nearFades(kMemTempJobAlloc), rects(kMemTempJobAlloc)
    {
    }

    // Borrowed pointers; they hold because the scheduling function waits for the jobs before it
    // returns.
    const GatheredLights* lights;
    const Plane* planes;
    int32_t planeCount;
    const LightCullingCamera* camera;
    // Each range writes its entries from its start.
    dynamic_array<ActiveLight> records;
    dynamic_array<int32_t> visible;
    dynamic_array<int32_t> nearIndices;
    dynamic_array<float> nearFades;
    dynamic_array<LightScreenRect> rects; // two per visible entry
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount;
    int32_t blockCounts[kMaxJobRanges][kLightRecordBlockCount];
};

// Where each block of a range's records starts in its slice.
void GetRangeBlockStarts(const LightSphereCullJob& job, int32_t range, size_t* starts)
{
    // A running sum from the range's start: start 16 with counts 2, 0, 1, 3, 0, 0 gives 16, 18,
    // 18, 19, 22, 22. A light falls into at most one block, so the blocks fit the range's slice.
    size_t next = job.ranges[range].start;
    for (int32_t b = 0; b < kLightRecordBlockCount; ++b)
    {
        starts[b] = next;
        next += static_cast<size_t>(job.blockCounts[range][b]);
    }
}

// Works in two passes: the first tests and counts, the second places the records, since a block's
// start is known once the blocks before it are counted. It writes just its own range's entries, so
// ranges need no locking.
void CullLightSphereRange(void* userData, unsigned index)
{
    LightSphereCullJob& job = *static_cast<LightSphereCullJob*>(userData);
    const LightCullingCamera& camera = *job.camera;
    const size_t start = job.ranges[index].start;
    const size_t end = start + job.ranges[index].count;
    int32_t* blocks = job.blockCounts[index];
    std::fill(blocks, blocks + kLightRecordBlockCount, 0);
    size_t visibleEnd = start;
    size_t nearEnd = start;
    for (size_t k = start; k < end; ++k)
    {
        const LightBoundingSphere& sphere = job.lights->spheres[k];
        // With radius 4, a distance of 3 is visible, 5 is near, and 8 or more is dropped.
        const float d = DistanceToNearestOutsidePlane(sphere.center, job.planes, job.planeCount);
        if (d < sphere.radius)
        {
            const size_t slot = visibleEnd++;
            job.visible[slot] = static_cast<int32_t>(k);
            LightScreenRect* rects = &job.rects[slot * 2];
            // Both are set because the calculation writes just the first one without stereo, and
            // the copy of a visible light's rectangles must not read leftovers.
            rects[0] = rects[1] = {Rectf(0.0f, 0.0f, 0.0f, 0.0f), false};
            const LightData& light = *job.lights->spotAndPoint[k];
            CalculateLightScreenRect(light, camera, rects);
            ++blocks[VisibleLightBlock(light, rects, camera.stereo)];
        }
        else if (d < 2.0f * sphere.radius)
        {
            const size_t slot = nearEnd++;
            job.nearIndices[slot] = static_cast<int32_t>(k);
            // Falls from 1 where the sphere touches the plane to 0 one radius further out: radius
            // 4 at distance 5 gives 0.75. The radius cannot be 0 here, as no distance is both at
            // least 0 and below 0.
            job.nearFades[slot] = 1.0f - (d - sphere.radius) / sphere.radius;
            ++blocks[job.lights->spotAndPoint[k]->type == kLightSpot ? kNearSpots : kNearPoints];
        }
    }

    size_t next[kLightRecordBlockCount];
    GetRangeBlockStarts(job, static_cast<int32_t>(index), next);
    for (size_t slot = start; slot < visibleEnd; ++slot)
    {
        const int32_t k = job.visible[slot];
        LightData& light = *job.lights->spotAndPoint[static_cast<size_t>(k)];
        const LightScreenRect* rects = &job.rects[slot * 2];
        ActiveLight& out = job.records[next[VisibleLightBlock(light, rects, camera.stereo)]++];
        FillActiveLight(out, light);
        out.lightIndex = k;
        if (HasValidRect(rects, camera.stereo))
        {
            out.isOnScreen = true;
            out.screenRects[0] = rects[0].rect;
            out.screenRects[1] = camera.stereo ? rects[1].rect : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
            out.stereo = camera.stereo;
        }
        else
        {
            out.isOffScreen = true;
        }
        // Comes after the flags and rectangles are set, because it may mark the light off screen
        // and would otherwise be overwritten.
        SetupSpotOrPointLight(camera, job.lights->spheres[static_cast<size_t>(k)], out);
    }
    for (size_t slot = start; slot < nearEnd; ++slot)
    {
        const int32_t k = job.nearIndices[slot];
        LightData& light = *job.lights->spotAndPoint[static_cast<size_t>(k)];
        ActiveLight& out = job.records[next[light.type == kLightSpot ? kNearSpots : kNearPoints]++];
        FillActiveLight(out, light);
        out.lightIndex = k;
        out.isOffScreen = true;
        // Must follow FillActiveLight, which sets the fade to 1.
        out.fade = job.nearFades[slot];
        SetupSpotOrPointLight(camera, job.lights->spheres[static_cast<size_t>(k)], out);
    }
}

// The camera's shadow culling sphere, asked for once the first light casts
// shadows here.
struct ShadowSphereQuery
{
    // Kept apart from the answer, so that a camera without a sphere is not asked again for the
    // next light.
    bool asked = false;
    bool hasSphere = false;
    Vector4f sphere = {};
};

// On the main thread, for a record just appended: takes the reference, binds
// the cookie and applies the shadow culling sphere.
void FinishSpotOrPointLight(const GatheredLights& gathered, const CullResults& results, ShadowSphereQuery& query,
                            ActiveLight& out)
{
    const LightData& light = *out.light;
    // Taken before the early returns below, so a record without shadows holds its reference too.
    light.AddRef();
    if (light.cookie != nullptr)
        out.cookie = MakeTextureBindingInfo(light.cookie, 1);
    if (!out.castsShadows)
        return;
    const LightShadowCulling& shadows = GetLightShadowCulling();
    if (!query.asked)
    {
        query.hasSphere = shadows.GetShadowCullingSphere(results, query.sphere);
        query.asked = true;
    }
    // Without a sphere the flag from the depth test stands, and visible casters are not asked for.
    if (!query.hasSphere)
        return;
    const LightBoundingSphere& sphere = gathered.spheres[static_cast<size_t>(out.lightIndex)];
    const Vector3f toLight = sphere.center - Vector3f(query.sphere.x, query.sphere.y, query.sphere.z);
    // The spheres must touch: a distance of 9 passes with radii 4 and 6. The caster query runs
    // just for lights that pass this test.
    out.castsShadows = Magnitude(toLight) <= sphere.radius + query.sphere.w &&
                       shadows.LightHasVisibleCasters(results, out.worldBounds);
    // The same rule as in the setup, applied again because the flag may have been cleared just
    // now.
    if (out.bakeState == kLightBakeMixed && !out.castsShadows)
        MarkOffScreen(out);
}

// Culls the spot and point lights' spheres and appends their records to the
// active lights, counted per kind.
void AddSpotAndPointLights(const GatheredLights& gathered, const LightCullingCamera& camera,
                           const CullingParameters& parameters, CullResults& results)
{
    const size_t count = gathered.spheres.size();
    if (count == 0)
        return;
    LightSphereCullJob job;
    job.lights = &gathered;
    job.planes = parameters.cullingPlanes;
    job.planeCount = parameters.cullingPlaneCount;
    job.camera = &camera;
    // One entry per light, two for rectangles, is enough for any outcome: a range writes no more
    // entries than it has lights.
    job.records.resize_uninitialized(count);
    job.visible.resize_uninitialized(count);
    job.nearIndices.resize_uninitialized(count);
    job.nearFades.resize_uninitialized(count);
    job.rects.resize_uninitialized(count * 2);
    job.rangeCount = SplitIntoJobRanges(job.ranges, count, kMinLightSpheresPerJob);
    ScheduleCameraJobForEach(results.lightsFence, CullLightSphereRange, &job, job.rangeCount, nullptr, JobFence());
    // The job data lives on this stack frame and is read right below, so the wait can't be moved
    // or dropped.
    SyncFence(results.lightsFence);

    ActiveLights& active = results.activeLights;
    int32_t totals[kLightRecordBlockCount] = {};
    size_t blockStarts[kMaxJobRanges][kLightRecordBlockCount];
    for (int32_t r = 0; r < job.rangeCount; ++r)
        GetRangeBlockStarts(job, r, blockStarts[r]);
    ShadowSphereQuery query;
    // Blocks outside, ranges inside: if range 0 has 2 on-screen spots and range 1 has 1, all 3
    // come before the first point light. The grouping therefore does not depend on how the lights
    // were split.
    for (int32_t b = 0; b < kLightRecordBlockCount; ++b)
    {
        for (int32_t r = 0; r < job.rangeCount; ++r)
        {
            const size_t run = static_cast<size_t>(job.blockCounts[r][b]);
            const size_t first = active.lights.size();
            // CullLights reserved room for all gathered lights, so growing the array here stays
            // within that capacity.
            active.lights.resize_uninitialized(first + run);
            std::copy_n(job.records.data() + blockStarts[r][b], run, active.lights.data() + first);
            for (size_t i = first; i < first + run; ++i)
                FinishSpotOrPointLight(gathered, results, query, active.lights[i]);
            totals[b] += static_cast<int32_t>(run);
        }
    }
    // The counts come from the blocks, so lights marked off screen afterwards are still counted
    // where they were placed.
    active.numOnScreenSpotLights = totals[kOnScreenSpots];
    active.numOnScreenPointLights = totals[kOnScreenPoints];
    active.numOffScreenSpotLights = totals[kNearSpots] + totals[kClippedSpots];
    active.numOffScreenPointLights = totals[kNearPoints] + totals[kClippedPoints];
}
} // namespace

void CullLights(const LightCullingCamera& camera, const CullingParameters& parameters, CullResults& results)
{
    ActiveLights& active = results.activeLights;
    // Cleared before the early return, so a scene without lights does not keep the previous
    // result.
    active.Clear();
    const LightManager* manager = GetLightManager();
    const int32_t lightCount = manager != nullptr ? manager->GetLightCount() : 0;
    if (lightCount == 0)
        return;

    GatheredLights gathered;
    GatherLights(*manager, parameters.cullingMask, gathered);
    active.lights.reserve(gathered.directional.size() + gathered.spotAndPoint.size());
    AddDirectionalLights(gathered, camera, active);
    AssignShadowCastingLights(active.lights, results.shadowCastingLights, 0, active.numDirLights);

    AddSpotAndPointLights(gathered, camera, parameters, results);
    // Moved once nothing reads the gathered spheres any more; a record's lightIndex now points
    // into this array.
    active.boundingSpheres = std::move(gathered.spheres);

    if (camera.allowShadows)
    {
        // Remembers where the spot and point entries begin. If directional lights took 2 entries,
        // this is 2, and shadow casters are culled from there on.
        const int32_t first = static_cast<int32_t>(results.shadowCastingLights.size());
        AssignShadowCastingLights(active.lights, results.shadowCastingLights, active.numDirLights,
                                  static_cast<int32_t>(active.lights.size()));
        GetLightShadowCulling().CullShadowCasters(results, first);
    }
}

void CullLights(const Camera& camera, const CullingParameters& parameters, CullResults& results)
{
    const LightManager* manager = GetLightManager();
    // Skips building the culling camera when there is nothing to cull, but still empties the
    // results.
    if (manager == nullptr || manager->First() == nullptr)
    {
        results.activeLights.Clear();
        return;
    }
    LightCullingCamera lightCamera;
    MakeLightCullingCamera(camera, parameters, lightCamera);
    CullLights(lightCamera, parameters, results);
}
