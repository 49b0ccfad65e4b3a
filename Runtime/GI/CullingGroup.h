#pragma once

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/ObjectTypes.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Transform;
struct CullingParameters;

// A sphere's state byte: the visible bit and the distance band below it.
constexpr uint8_t kCullingGroupVisibleBit = 0x80;
constexpr uint8_t kCullingGroupBandMask = 0x7F;

// What script code receives for each changed sphere.
struct CullingGroupStateChange
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupStateChange) == 8);

// One distance band border, squared, once per lane of a four-wide test.
struct CullingGroupThreshold
{
    float lanes[4];
};

// Script code's set of bounding spheres whose visibility and distance band
// one camera's culling keeps up to date.
class CullingGroup
{
public:
    CullingGroup();
    // Leaves the registry when in it and frees both handles.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The spheres stay the caller's; the states start at 0.
    void SetBoundingSpheres(const Vector4f* spheres, uint32_t count);
    // Band borders in ascending order, as plain distances.
    void SetBoundingDistances(const float* distances, uint32_t count);
    // The reference transform's position when it resolves, else the point.
    Vector3f GetReferencePosition() const;

    ScriptingGCHandle managedObject = 0;
    int32_t index = -1;
    InstanceID targetCamera = 0;
    const Vector4f* spheres = nullptr;
    uint32_t sphereCount = 0;
    dynamic_array<uint8_t> states;
    dynamic_array<uint8_t> previousStates;
    Vector3f referencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    PPtr<Transform> referenceTransform;
    dynamic_array<CullingGroupThreshold> bandDistances;
    uint8_t keepBeyondLastBand = 0;
    ScriptingGCHandle callbackHandle = 0;
    // Disposed while events were being sent: destroyed once they are.
    bool disposePending = false;
};

// One job item: a run of one group's spheres.
struct CullingGroupItem
{
    int32_t group;
    uint32_t first;
    uint32_t count;
};

// Every live culling group; made at start-up, destroyed at shutdown.
class CullingGroupRegistry
{
public:
    CullingGroupRegistry();
    ~CullingGroupRegistry();

    void Add(CullingGroup& group);
    // The last group takes the removed one's place.
    void Remove(CullingGroup& group);
    size_t GetGroupCount() const { return m_Groups.size(); }
    CullingGroup* GetGroup(size_t index) const { return m_Groups[index]; }

    // Updates every group's states from this camera's culling on jobs, waits,
    // then sends the events of the groups that target the camera.
    void CullAndNotify(const CullingParameters& parameters, InstanceID cameraInstanceID, const void* occlusionData);
    // Destroys a group (culling label). While events are being sent the group
    // is only marked, gets no further events and is destroyed afterwards.
    void Dispose(CullingGroup* group);

private:
    dynamic_array<CullingGroup*> m_Groups;
    dynamic_array<CullingGroup*> m_PendingDisposals;
    int32_t m_DispatchDepth = 0;
};

// Through the registry when there is one, else at once.
void DisposeCullingGroup(CullingGroup* group);

// Null before start-up and after shutdown.
CullingGroupRegistry* GetCullingGroupRegistry();

// Cuts the groups' spheres into items for jobCount jobs: runs of at most
// ceil(total / jobCount) spheres, group by group.
void SplitCullingGroupItems(const CullingGroup* const* groups, size_t groupCount, int32_t jobCount,
                            dynamic_array<CullingGroupItem>& items);

// The script side's event entry: the group's script object, a batch of
// changes and their number. Installed with the scripting bridge.
using CullingGroupEventFunc = void (*)(ScriptingGCHandle managedObject, const CullingGroupStateChange* events,
                                       int32_t count);
void SetCullingGroupEventFunc(CullingGroupEventFunc function);
