/*
 * Builds small scenes for the light-list tests and runs the list jobs over them. Nodes go into the
 * queue and lights into the culled list as a test adds them, with the counts kept in step, and
 * Build then schedules the jobs over both and waits for the result. Light indices in the lists
 * follow the order in which the lights were added.
 */
#pragma once

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ObjectLightLists.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <memory>
#include <vector>

// Culled lights in the five groups and plain nodes (unit boxes, no
// materials, not lightmapped) for the light-list tests. The light data lives
// here, so the records hold no references of their own.
struct ObjectLightListScene
{
    ObjectLightListScene() : queue(kMemTempAlloc) {}
    // Members are destroyed in reverse order, so data goes before lights; emptying the list first
    // leaves no record pointing at freed light data.
    ~ObjectLightListScene() { lights.lights.clear(); }

    // The returned reference lasts until the next AddNode, whose push_back may move the array.
    // extent is half a side, so 0.5 gives a box one unit wide.
    RenderNode& AddNode(const Vector3f& center, float extent = 0.5f)
    {
        RenderNode node{};
        node.worldMatrix.SetTranslate(center);
        node.worldAABB = AABB(center, Vector3f(extent, extent, extent));
        node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(extent, extent, extent));
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
        queue.GetNodeArray().push_back(node);
        queue.SetNodeCounts(static_cast<uint32_t>(queue.GetNodeArray().size()), 0);
        return queue.GetNodeArray().back();
    }

    // group: 0 directional, 1 on-screen spot, 2 on-screen point, 3 off-screen
    // spot, 4 off-screen point. Lights must be added group by group.
    ActiveLight& AddLight(int group, const Vector3f& position, float range, float luminance = 1.0f)
    {
        // Each LightData has its own allocation, so the pointers in earlier records stay good when
        // the vector grows.
        data.push_back(std::make_unique<LightData>());
        LightData& light = *data.back();
        const bool spot = group == 1 || group == 3;
        light.type = group == 0 ? kLightDirectional : spot ? kLightSpot : kLightPoint;
        light.range = range;
        light.spotAngle = 60.0f;
        light.worldMatrix.SetTranslate(position);
        ActiveLight record{};
        record.light = &light;
        record.lightType = light.type;
        record.cullingMask = 0xFFFFFFFFu;
        record.worldPosition = position;
        record.range = range;
        record.luminance = luminance;
        record.fade = 1.0f;
        record.isOnScreen = group < 3;
        record.isOffScreen = group >= 3;
        record.worldBounds = AABB(position, Vector3f(range, range, range));
        lights.lights.push_back(record);
        // The list is read as five consecutive ranges sized by these counts, which is why the
        // groups must be added in order.
        int32_t* counts[5] = {&lights.numDirLights, &lights.numOnScreenSpotLights, &lights.numOnScreenPointLights,
                              &lights.numOffScreenSpotLights, &lights.numOffScreenPointLights};
        ++*counts[group];
        return lights.lights.back();
    }

    void Build(ObjectLightLists& out, int32_t path = 1)
    {
        JobFence fence;
        ScheduleObjectLightListJobs(path, queue, lights, out, fence);
        SyncFence(fence);
    }

    RenderNodeQueue queue;
    ActiveLights lights;
    std::vector<std::unique_ptr<LightData>> data;
};
