#pragma once

#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/ObjectLightLists.h"
#include "Runtime/Core/Math/Color.h"

struct AABB;
struct ForwardLightSettings;
struct LightData;
struct RenderNode;
struct SphericalHarmonicsL2;

// Appends one object's light block to data: its main light, pixel and vertex
// lights with their fades, the lights folded into its SH and its probe
// lighting and occlusion, from the object's sorted light list. With the
// filter mark a non-vertex-lit object ignores the second-pass lights.
void BuildObjectLightBlock(ForwardLightData& data, const ObjectLightEntry* entries, int32_t count,
                           const ActiveLights& lights, const RenderNode& node, bool filterMark,
                           const ForwardLightSettings& settings, uint32_t& offset);

// The block of a scene's node from the scene's light lists (waited for
// here); a node the lists do not hold gets a block without lights.
void BuildSceneObjectLightBlock(ForwardLightData& data, const SharedRendererScene& scene, uint32_t nodeIndex,
                                const ForwardLightSettings& settings, uint32_t& offset);

// Scissors the device to the light's screen rectangle (of the eye for a
// stereo record) scaled into the viewport, offset by the viewport's corner
// unless the viewport is its own origin. EndLightScissor puts the previous
// rectangle back, or turns the scissor test off.
void SetLightScissor(const ActiveLight& light, const Rectf& viewport, bool viewportRelative, GfxDevice& device,
                     int32_t eye = 0);
void EndLightScissor(bool restore, const RectInt& previous, GfxDevice& device);

// Adds a light to an SH as one directional light seen from the bounds.
void AddLightToProbe(const AABB& bounds, const LightData& light, SphericalHarmonicsL2& sh, float weight);

// The colour a light adds to SH lighting: its linear colour times intensity.
ColorRGBA GetLightSHColor(const LightData& light);
