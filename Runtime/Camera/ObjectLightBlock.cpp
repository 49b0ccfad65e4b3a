/*
 * Sorts the lights of one object into the block its forward draw reads: a main light, pixel
 * lights, vertex lights, and an SH that takes the remainder. The input list comes sorted by
 * falling importance, so walking it once and filling the slots in order gives the strongest lights
 * the best treatment. Lights near the edge of a group are faded so that a change of order does not
 * show as a jump. Blocks hold pointers into the active light array, which must stay in place while
 * they are in use. The scissor functions stand apart and limit drawing to one light's screen
 * rectangle.
 */
#include "Runtime/Camera/ObjectLightBlock.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"

#include <algorithm>
#include <cstring>

namespace
{
// At most four vertex lights in the forward base pass, eight for vertex-lit objects.
constexpr int32_t kForwardVertexLightLimit = 4;
constexpr int32_t kVertexLitLightLimit = 8;

// The cross-fade weight of list entry i between its neighbours; false where
// it does not apply (the first and last entries, or neighbours of different
// render modes).
bool ObjectLightFade(const ObjectLightEntry* list, int32_t count, int32_t i, float& fade)
{
    // A false return leaves fade untouched. BuildObjectLightBlock relies on this and starts both
    // of its fades at 1.0.
    if (i < 1 || i >= count - 1)
        return false;
    // The weight is the entry's place between its neighbours: importances 5, 3 and 1 give a span
    // of 4 and a weight of 2 / 4.001, about 0.5. It falls to 0 as the entry sinks to the one below
    // it, just where the two would swap places.
    const float span = list[i - 1].importance - list[i + 1].importance;
    // Written as a negated comparison so that a NaN span is refused too.
    if (!(span < 1000.0f))
        return false;
    // The 0.001 keeps the division finite when all three importances are equal; the weight is then
    // 0.
    fade = std::clamp((list[i].importance - list[i + 1].importance) / (span + 0.001f), 0.0f, 1.0f);
    return true;
}
} // namespace

ColorRGBA GetLightSHColor(const LightData& light)
{
    return ColorRGBA(light.color.x * light.intensity, light.color.y * light.intensity,
                     light.color.z * light.intensity, 1.0f);
}

// Directional lights add their full colour. Others are reduced to a direction from the centre of
// the bounds and one attenuation for the whole object, so the result does not vary across its
// surface.
void AddLightToProbe(const AABB& bounds, const LightData& light, SphericalHarmonicsL2& sh, float weight)
{
    ColorRGBA color = GetLightSHColor(light);
    Vector3f direction;
    if (light.type == kLightDirectional)
        direction = -light.worldMatrix.GetAxisZ();
    else
    {
        const Vector3f position = light.worldMatrix.GetPosition();
        const Vector3f toLight = position - bounds.m_Center;
        const float lengthSquared = SqrMagnitude(toLight);
        // A light sitting on the centre has no usable direction; the zero vector avoids dividing
        // by a length near zero.
        direction = lengthSquared > 1e-5f ? toLight / std::sqrt(lengthSquared) : Vector3f(0, 0, 0);
        const float range = light.type == kLightArea ? light.areaSize : light.range;
        const float rangeSquared = range * range;
        const float extentsSquared = SqrMagnitude(bounds.m_Extent);
        // The distance is held to at least the size of the bounds, so a light inside a large
        // object does not count as if it touched all of it.
        const float distanceSquared = std::max(lengthSquared, extentsSquared);
        // At half the range the squared ratio is 0.25, which gives 1 / (1 + 6.25), about 0.14; at
        // the full range 1 / 26 is left, not zero.
        float attenuation = 1.0f / (1.0f + 25.0f * distanceSquared / rangeSquared);
        // An object larger than the light's reach takes only its share.
        if (extentsSquared > rangeSquared)
            attenuation *= rangeSquared / extentsSquared;
        color = ColorRGBA(color.r * attenuation, color.g * attenuation, color.b * attenuation, color.a);
    }
    sh.AddDirectionalLight(direction, ColorRGBA(color.r * weight, color.g * weight, color.b * weight, color.a));
}

// Works in a fixed order: filter the list, choose the main light, share out the rest, set the
// fades, add the probe, then write the block. Vertex-lit objects skip all of the middle and get
// just their first eight lights, with a black SH, no main light and fades of 1.
void BuildObjectLightBlock(ForwardLightData& data, const ObjectLightEntry* entries, int32_t count,
                           const ActiveLights& lights, const RenderNode& node, bool filterMark,
                           const ForwardLightSettings& settings, uint32_t& offset)
{
    const LightmapSnapshot& snapshot = settings.lightmaps;
    const bool usesProbes = UsesLightProbes(node, (snapshot.flags & kSnapshotSecondProbeCondition) != 0,
                                            (snapshot.flags & kSnapshotHasLightProbes) != 0);
    const bool vertexLit = (settings.flags & kForwardLightsVertexLit) != 0;
    const bool lightmapped = (settings.flags & kForwardLightsLightmapped) != 0;

    // Second-pass lights only reach vertex-lit objects.
    dynamic_array<ObjectLightEntry> filtered(kMemTempAlloc);
    // The mark spares the copy for objects without off-screen lights. The filtered array is
    // declared outside this branch because entries points into it until the function ends.
    if (filterMark && !vertexLit)
    {
        filtered.reserve(count);
        for (int32_t i = 0; i < count; ++i)
            if (!lights.lights[entries[i].lightIndex].isOffScreen)
                filtered.push_back(entries[i]);
        entries = filtered.data();
        count = static_cast<int32_t>(filtered.size());
    }
    const ActiveLight* records = lights.lights.data();

    SphericalHarmonicsL2 sh;
    sh.SetZero();
    const ActiveLight* mainLight = nullptr;
    float pixelFade = 1.0f;
    float vertexFade = 1.0f;
    float occlusion = 1.0f;
    dynamic_array<const ActiveLight*> pixel(kMemTempAlloc);
    dynamic_array<const ActiveLight*> vertex(kMemTempAlloc);

    if (vertexLit)
    {
        for (int32_t i = 0; i < std::min(count, kVertexLitLightLimit); ++i)
            vertex.push_back(&records[entries[i].lightIndex]);
    }
    else
    {
        // Masking the layer keeps the shift within 32 bits.
        const uint32_t layerBit = 1u << (node.layer & 31);
        if (lights.hasMainLight && !lights.lights.empty() && (records[0].cullingMask & layerBit) != 0 &&
            records[0].light != nullptr && records[0].light->cookie == nullptr)
            mainLight = &records[0];
        // Probe-lit objects start from black, because a blended probe is added to the SH further
        // down and the ambient probe would come on top of it.
        if (!usesProbes)
            sh = snapshot.ambientProbe;

        // With this flag the list is ignored, but the main light chosen above and the ambient or
        // probe lighting still reach the block.
        if ((settings.flags & kForwardLightsNone) == 0)
        {
            const bool noAdditional = (settings.flags & kForwardLightsNoAdditionalPass) != 0;
            const int32_t pixelLimit = settings.pixelLightCount;
            int32_t fadingPixel = -1;
            for (int32_t i = 0; i < count; ++i)
            {
                const ActiveLight& record = records[entries[i].lightIndex];
                const LightData& light = *record.light;
                const bool excluded = lightmapped && record.bakeState == kLightBakeRealtime;
                if (entries[i].lightIndex == 0 && !excluded && mainLight != nullptr)
                    continue;
                // Without a main light so far, the first suitable directional light of the list
                // takes the place; the sorting makes it the most important one.
                if (mainLight == nullptr && record.renderMode != 2 && record.lightType == kLightDirectional &&
                    !excluded && light.cookie == nullptr)
                {
                    mainLight = &record;
                    continue;
                }
                // Mode 1 lights become pixel lights even past the limit and also use up its slots;
                // mode 2 lights are kept out. With a limit of 2 and a list of one mode 1 light
                // followed by automatic lights A, B and C, the first and A are per pixel while B
                // and C fall through.
                bool perPixel;
                if (record.renderMode == 1)
                    perPixel = !noAdditional;
                else if (record.renderMode == 2)
                    perPixel = false;
                else
                    perPixel = static_cast<int32_t>(pixel.size()) < pixelLimit && !noAdditional;
                if (perPixel)
                {
                    pixel.push_back(&record);
                    // Remembers the light that took the last slot, the one a small change in
                    // importance could push out. Mode 1 lights hold their place regardless, so
                    // they do not fade.
                    if (static_cast<int32_t>(pixel.size()) == pixelLimit && record.renderMode != 1)
                        fadingPixel = i;
                    continue;
                }
                // Lightmapped objects receive neither vertex lights nor lights folded into the SH.
                if (lightmapped)
                    continue;
                // The vertex list holds no directional lights; these, and whatever finds the four
                // slots taken, go to the SH at full weight.
                if (record.lightType == kLightDirectional || vertex.size() >= kForwardVertexLightLimit)
                    AddLightToProbe(node.worldAABB, light, sh, 1.0f);
                else
                    vertex.push_back(&record);
            }

            const int32_t pixelCount = static_cast<int32_t>(pixel.size());
            const int32_t vertexBefore = static_cast<int32_t>(vertex.size());
            bool dropped = false;
            // The fade is computed before the lightmapped test, so a lightmapped object's last
            // pixel light still fades, but nothing takes up the lost part.
            if (fadingPixel >= 0 && ObjectLightFade(entries, count, fadingPixel, pixelFade) && !lightmapped)
            {
                const ActiveLight& record = records[entries[fadingPixel].lightIndex];
                // The SH gains what the pixel light loses: a pixel fade of 0.7 puts 0.3 of the
                // light here.
                if (record.lightType == kLightDirectional)
                    AddLightToProbe(node.worldAABB, *record.light, sh, 1.0f - pixelFade);
                else
                {
                    // Room for the repeated light is made by dropping the last, least important
                    // vertex light, which keeps the list at four.
                    if (vertex.size() >= kForwardVertexLightLimit)
                    {
                        vertex.resize_uninitialized(kForwardVertexLightLimit - 1);
                        dropped = true;
                    }
                    const ActiveLight* repeated = &record;
                    vertex.insert(vertex.begin(), &repeated, &repeated + 1);
                }
            }
            if (!vertex.empty())
            {
                const int32_t j = pixelCount + vertexBefore - 1 - (dropped ? 1 : 0);
                ObjectLightFade(entries, count, j, vertexFade);
            }
        }

        // Has to follow the light loop, which may have chosen the main light: the occlusion is
        // looked up by that light's bake index, or -1 without one.
        if (usesProbes && GetLightProbeUsage(node.flags) == kLightProbeUsageBlendProbes)
        {
            const int32_t bakeIndex = mainLight != nullptr && mainLight->light != nullptr ? mainLight->light->bakeIndex : -1;
            SphericalHarmonicsL2 probe;
            if (node.flags & kSingleLightProbeFlag)
            {
                GetProbeSH(snapshot, node.lightProbeSampling.index, probe);
                occlusion = GetProbeOcclusion(snapshot, node.lightProbeSampling.index, bakeIndex);
            }
            else
            {
                InterpolateProbeSH(snapshot, node.lightProbeSampling, probe);
                occlusion = InterpolateProbeOcclusion(snapshot, node.lightProbeSampling, bakeIndex);
            }
            sh.AddWeighted(probe, 1.0f);
        }
    }

    // The block is sized by the number of lights, so both lists must be final here. Pixel lights
    // are written first and vertex lights after them; the two counts tell a reader where one ends
    // and the other begins.
    const int32_t listed = static_cast<int32_t>(pixel.size() + vertex.size());
    ForwardLightBlock& block = AppendForwardLightBlock(data, listed, offset);
    std::memcpy(block.sh, sh.sh, sizeof(block.sh));
    block.mainLight = mainLight;
    block.additionalLightCount = static_cast<int32_t>(pixel.size());
    block.vertexLightCount = static_cast<int32_t>(vertex.size());
    block.lastAdditionalLightFade = pixelFade;
    block.lastVertexLightFade = vertexFade;
    block.mainLightOcclusion = occlusion;
    const ActiveLight** out = block.GetLights();
    for (const ActiveLight* light : pixel)
        *out++ = light;
    for (const ActiveLight* light : vertex)
        *out++ = light;
}

void BuildSceneObjectLightBlock(ForwardLightData& data, const SharedRendererScene& scene, uint32_t nodeIndex,
                                const ForwardLightSettings& settings, uint32_t& offset)
{
    // The list jobs resize and fill these arrays, so even the node count may not be read before
    // the wait.
    SyncFenceNoClear(scene.objectLightsFence);
    const ObjectLightLists& lists = scene.objectLights;
    const bool listed = nodeIndex < lists.GetNodeCount();
    BuildObjectLightBlock(data, listed ? lists.GetLights(nodeIndex) : nullptr,
                          listed ? lists.GetLightCount(nodeIndex) : 0, scene.lights, scene.queue.GetNode(nodeIndex),
                          listed && lists.HasFilterMark(nodeIndex), settings, offset);
}

void SetLightScissor(const ActiveLight& light, const Rectf& viewport, bool viewportRelative, GfxDevice& device,
                     int32_t eye)
{
    // The rectangle is in fractions of the viewport: x 0.25 and width 0.5 in a viewport 800 wide
    // at x 100 give a scissor from 300, 400 wide. The second rectangle is read just for eye 1 of a
    // stereo light.
    const Rectf& r = light.screenRects[light.stereo && eye == 1 ? 1 : 0];
    Rectf scissor(r.x * viewport.width, r.y * viewport.height, r.width * viewport.width, r.height * viewport.height);
    if (!viewportRelative)
    {
        scissor.x += viewport.x;
        scissor.y += viewport.y;
    }
    device.SetScissorRect(RoundToRectInt(scissor));
}

void EndLightScissor(bool restore, const RectInt& previous, GfxDevice& device)
{
    RestoreLightScissor(restore, previous, device);
}
