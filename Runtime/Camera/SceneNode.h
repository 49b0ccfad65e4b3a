#pragma once

#include "Runtime/Core/Geometry/AABB.h"

#include <cstdint>

class BaseRenderer;

// One registered renderer as culling sees it.
struct SceneNode
{
    BaseRenderer* renderer; // null for an empty slot
    int32_t layer;
    int32_t staticIndex; // -1 for a dynamic renderer
    uint16_t lodSystemIndex;
    uint16_t lodGroup;
    uint32_t lodMask; // 0 outside any LOD group
    uint8_t wantsWillRenderObject;
    uint8_t boundsDirty;
    uint8_t pendingRemoval;
};

// Culling output for one scene-node array: positions in that array.
struct IndexList
{
    uint32_t* indices;
    uint32_t count;
    uint32_t capacity;
};

// One of the arrays culling walks: bounds and nodes side by side.
struct SceneNodeArray
{
    const AABB* bounds;
    const SceneNode* nodes;
    uint32_t count;
};

// The five scene-node arrays and visible lists, in this order.
enum VisibleListIndex
{
    kVisibleStatic = 0,
    kVisibleDynamic = 1,
    kVisibleSceneIntermediate = 2,
    kVisibleCameraIntermediate = 3,
    kVisibleTerrain = 4,
    kVisibleListCount = 5,
};
