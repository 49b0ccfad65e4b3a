#pragma once

#include "Runtime/Camera/LODParameters.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>

class Camera;
struct QualitySettingsTargets;
struct SceneNode;

constexpr int32_t kMaximumLODLevels = 8;

// Fade settings of a level other than a positive transition width.
constexpr uint32_t kLODFadePercentage = 0x80000000u; // negative zero
constexpr uint32_t kLODFadeAnimated = 0x80000001u;
// Also animates when moving to a more detailed level.
constexpr uint32_t kLODFadeAnimatedBothWays = 0x80000003u;

// The fade setting of a cross-fade transition of the given width.
uint32_t LODFadeWidth(float width);

// One LOD group as selection reads it. Level i is chosen while the metric is
// below levelBounds[i]; at or beyond cullBound the group is culled.
struct LODGroupRecord
{
    Vector3f referencePoint;
    float lowerBound; // level 0's lower end, for its percentage fade
    float cullBound;
    int32_t levelCount; // at most 8
    float levelBounds[kMaximumLODLevels];
    uint32_t fadeSettings[kMaximumLODLevels];
    int32_t forcedLODMask; // non-zero: the active mask whatever the distance
};

// One camera's selection, kept between frames for the animated fades.
struct CameraLODData
{
    const Camera* camera; // identity only
    double lastComputeTime;
    dynamic_array<uint8_t> activeLODMasks;
    dynamic_array<float> lodFades;
};

// The renderers of a LOD group: the instance ids each level draws and the
// renderers linked to the group.
class LODGroup
{
public:
    uint16_t lodGroupIndex = 0;
    int32_t levelCount = 0;
    dynamic_array<InstanceID> levelRenderers[kMaximumLODLevels];
    dynamic_array<InstanceID> renderers;
};

// The LOD group records and, per camera that asked, which level of each
// group is active and with what fade. Main thread only: callers (culling,
// rendering, renderer updates, the quality settings) never overlap.
class LODGroupManager
{
public:
    // Takes a handle of the manager handle allocator; record 0 is reserved.
    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }
    // Also the age after which a camera's data is dropped.
    float GetCrossFadeAnimationDuration() const { return m_CrossFadeAnimationDuration; }

    // The new record's index; 0, logged, when the 16-bit index space is full.
    // Cameras' data grows to the new count at their next computation.
    uint16_t AddLODGroupRecord(const LODGroupRecord& record);
    // Replaces a record (from the next computation on); the reserved record
    // 0 and indices past the last are left alone. Records change only
    // through here and AddLODGroupRecord, which keep the selection's copy of
    // the fields it reads for every group in step.
    void SetLODGroupRecord(uint16_t index, const LODGroupRecord& record);
    const LODGroupRecord& GetLODGroupRecord(uint16_t index) const { return m_GroupRecords[index]; }
    uint32_t GetLODGroupRecordCount() const { return static_cast<uint32_t>(m_GroupRecords.size()); }

    uint32_t GetCameraLODDataCount() const { return static_cast<uint32_t>(m_CameraData.size()); }
    // Null when the camera has none.
    const CameraLODData* FindCameraLODData(const Camera* camera) const;

    // Seconds since start-up unless replaced; null restores it (tests drive
    // the clock by hand).
    using ClockFunction = double (*)();
    void SetClock(ClockFunction clock);

private:
    friend CameraLODResult ComputeCameraLODs(LODGroupManager&, const LODParameters&, const Camera*, float);
    friend void RemoveStaleCameraLODData(LODGroupManager&);
    friend void RemoveCameraLODData(LODGroupManager&, const Camera*);
    friend void ComputeCameraLODGroups(const LODGroupManager&, const LODParameters&, uint8_t*, float*, float);

    void RemoveCameraLODDataAt(size_t index);
    void WriteSelectionStreams(size_t slot, const LODGroupRecord& record);

    // What selection reads of every group, one array per field, slot i for
    // record i + 1: the distance and level pass goes four groups at a time
    // over whole vectors and touches only the level bounds it compares. The
    // records stay whole for the groups that need more (fades, forced masks,
    // culling).
    struct SelectionStreams
    {
        explicit SelectionStreams(MemLabelId label);
        dynamic_array<float> x, y, z, cullBound;
        dynamic_array<float> levelBounds[kMaximumLODLevels];
        // Bit i: level i of the group is settled by the distance alone (a
        // level within the count, no fade setting, no forced mask).
        dynamic_array<uint8_t> plainLevels;
        // The levels compared: past the highest plain level of any group.
        int32_t levelLimit = 0;
    };

    int32_t m_ManagerIndex;
    dynamic_array<LODGroupRecord> m_GroupRecords;
    SelectionStreams m_Streams;
    float m_LODBias;
    int32_t m_MaximumLODLevel;
    float m_CrossFadeAnimationDuration;
    dynamic_array<CameraLODData*> m_CameraData;
    ClockFunction m_Clock;
};

// The process-wide manager; null outside the runtime statics' lifetime.
LODGroupManager* GetLODGroupManager();

// Points the quality settings' LOD slot at the manager.
void FillLODQualitySettingsTargets(QualitySettingsTargets& targets);

// Every manager a camera selects with, by manager index: the process-wide one
// in slot 0, the rest null unless the terrain module (when present and not
// skipped) adds its own.
void CollectLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers, bool skipExtra);

// The camera's selection, computed when more than 1 ms passed since its last
// computation, otherwise the stored one.
CameraLODResult ComputeCameraLODs(LODGroupManager& manager, const LODParameters& parameters, const Camera* camera,
                                  float deltaTime);
// Drops the data of cameras whose last computation is older than the
// cross-fade duration.
void RemoveStaleCameraLODData(LODGroupManager& manager);
// Drops the camera's data (the camera is going away).
void RemoveCameraLODData(LODGroupManager& manager, const Camera* camera);

// Selects a level of every group record from 1 on into the arrays (one entry
// per record); record 0 gets mask 0 and fade 0.
void ComputeCameraLODGroups(const LODGroupManager& manager, const LODParameters& parameters, uint8_t* activeLODMasks,
                            float* lodFades, float deltaTime);

// The fade a renderer of mask rendererMask draws with when its group's
// active mask and fade are activeMask and fade: negative for a percentage
// fade, within (0, 1) away from 0.5 while cross-fading, else 0.
float ComputeLODFade(uint8_t activeMask, float fade, uint32_t rendererMask);
// The fade of a renderer's scene node from the selections of the managers
// (indexed by manager index); 0 outside any group or any selection.
float GetRendererLODFade(const dynamic_array<CameraLODResult>& results, const SceneNode& node);

// The group index and the levels whose lists hold the renderer.
void CalculateRendererLODMask(const LODGroup& group, InstanceID renderer, uint16_t& lodGroupIndex, uint32_t& lodMask);
// Removes the renderer from the group's renderer list (the last entry takes
// its place); nothing when it is not listed.
void RemoveRendererFromLODGroup(LODGroup& group, InstanceID renderer);
