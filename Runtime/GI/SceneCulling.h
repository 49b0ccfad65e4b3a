#pragma once

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>

class Object;

// The tests a camera's scene culling and the shadow-caster culling share.
// Each fills an index list from a range of nodes, or compacts one in place,
// and returns the number of nodes kept; none allocates.

// The layer is in the culling mask, there is a renderer, the node is not
// being removed, and it is outside every LOD group or one of its levels is
// shown.
bool IsNodeVisible(const SceneNode& node, const SceneCullingParameters& parameters);
// Spherical: within the layer's distance of the camera (0 means no limit);
// planar: not wholly behind the layer's plane on the view normal; otherwise
// always.
bool IsWithinLayerCullDistance(const AABB& bounds, const SceneNode& node, const CullingParameters& parameters);

// Positions first .. first + count - 1 that pass, written to out.
uint32_t CullNodesByVisibility(uint32_t first, uint32_t count, const SceneNode* nodes,
                               const SceneCullingParameters& parameters, uint32_t* out);
uint32_t CullNodesByVisibilityAndDistance(uint32_t first, uint32_t count, const SceneNode* nodes, const AABB* bounds,
                                          const SceneCullingParameters& parameters, uint32_t* out);
// Keeps the boxes not wholly outside one of the planes (four to a block).
uint32_t CullNodesAgainstPlanes(uint32_t first, uint32_t count, const AABB* bounds, const PlaneBlock4* planes,
                                int32_t paddedPlaneCount, uint32_t* out);
uint32_t CullNodesAgainstPlanes(IndexList& list, const AABB* bounds, const PlaneBlock4* planes,
                                int32_t paddedPlaneCount);
uint32_t CullNodesByLayerDistance(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                                  const CullingParameters& parameters);

// For the spheres (centre, radius) first .. end - 1: sets bit in the sphere's
// state byte when it touches the culling planes, else clears it when
// clearWhenOutside.
void SetSphereVisibilityBits(const CullingParameters& parameters, const Vector4f* spheres, uint32_t first,
                             uint32_t end, uint8_t* states, uint8_t bit, bool clearWhenOutside);

// Culls the five renderer lists of the parameters into visible on jobs of at
// least 256 nodes each, then packs each list's survivors in range order;
// fence completes when all lists are packed.
void ScheduleSceneCulling(JobFence& fence, const SceneCullingParameters& parameters, SceneCullingVisibleSets& visible,
                          const JobFence& dependency);
// The occlusion queries of the static list, when the parameters ask for them.
void ScheduleOcclusionCulling(JobFence& fence, const SceneCullingParameters& parameters,
                              SceneCullingVisibleSets& visible, const JobFence& dependency);

// The scene's settings manager (manager slot 23): required (logged when
// missing) or null when no scene has loaded one.
Object& GetSceneSettings();
Object* GetSceneSettingsIfLoaded();
