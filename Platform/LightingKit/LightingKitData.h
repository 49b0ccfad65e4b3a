#pragma once

// The lighting kit's precomputed data: the objects its readers make from
// blobs, their delete routines, and the per-system material buffers built
// from them.
//
// Blob layout (little-endian): u32 magic 0xAD105174, u32 version, u32 block
// count, then per block {u32 tag, u32 length, length bytes}. Versions: input
// workspace 16, cluster albedo material data 12, system core 37, probe-set
// core 30. Blocks (each must appear once; unknown tags are skipped):
//   input workspace     tag 1: GUID, u32 point count, u32 cluster count
//                       tag 2: per point 3 f32 position, 3 f32 normal, u32 cluster
//   cluster albedo data tag 1: u32 cluster count, then per cluster the
//                       instance GUID, u32 texel count and that many u32
//                       texel indices (y * width + x of the level-1 albedo)
//   system core         tag 1: GUID, u32 output width, u32 output height,
//                       u32 albedo width, u32 albedo height (level 1)
//                       tag 2: per output texel the s32 point index or -1
//   probe-set core      tag 1: GUID, u32 probe count
// Visibility data: u32 byte length, then one sky-visibility byte per point.
//
// A reader returns null for a blob it does not accept. A wrong magic reports
// "<Reader> failed : invalid data format"; a stream that fails, or a blob
// whose blocks contradict themselves, reports "<Reader> failed : corrupt
// data" (not for the cluster albedo data); a wrong version reports nothing.
// The section masks select optional sections; these blobs have none, so
// every mask reads everything.

#include "Platform/LightingKit/GeoBase.h"

#include <mutex>

namespace Enlighten
{
using Geo::GeoGuid;
using Geo::s32;
using Geo::u32;
using Geo::u64;
using Geo::u8;

const u32 kBlobMagic = 0xAD105174u;
const u32 kInputWorkspaceVersion = 16;
const u32 kClusterAlbedoMaterialVersion = 12;
const u32 kRadSystemCoreVersion = 37;
const u32 kRadProbeSetCoreVersion = 30;
const u32 kBlockHeader = 1;
const u32 kBlockPoints = 2;
const u32 kBlockTexelPoints = 2;

struct InputSamplePoint
{
    float m_Position[3];
    float m_Normal[3];
    u32 m_ClusterIndex;
};

struct InputWorkspace
{
    GeoGuid m_SystemId;
    u32 m_PointCount;
    u32 m_ClusterCount;
    InputSamplePoint* m_Points;
};

struct VisibilityData
{
    u32 m_Length;
    u8* m_Bytes;
};

struct ClusterMaterialEntry
{
    GeoGuid m_InstanceId;
    u32 m_FirstTexel;
    u32 m_TexelCount;
};

struct ClusterAlbedoWorkspaceMaterialData
{
    u32 m_ClusterCount;
    u32 m_TexelIndexCount;
    ClusterMaterialEntry* m_Clusters;
    u32* m_TexelIndices;
};

struct RadSystemCore
{
    GeoGuid m_SystemId; // first in memory: the engine takes it as the system's GUID
    s32 m_OutputWidth;
    s32 m_OutputHeight;
    s32 m_AlbedoWidth;
    s32 m_AlbedoHeight;
    s32* m_TexelPoints;
};

struct RadProbeSetCore
{
    GeoGuid m_ProbeSetId; // first in memory
    u32 m_ProbeCount;
};

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, u32 sectionMask);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, u32 sectionMask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, u32 sectionMask);
VisibilityData* ReadVisibilityData(Geo::IGeoStream& stream);

void DeleteInputWorkspace(InputWorkspace* workspace);
void DeleteClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data);
void DeleteRadSystemCore(RadSystemCore* core);
void DeleteRadProbeSetCore(RadProbeSetCore* core);
void DeleteVisibilityData(VisibilityData* data);

// Level 0: the output size; level 1: the albedo size. False otherwise.
bool GetTextureSize(const RadSystemCore* core, s32 level, s32& width, s32& height);

// ---- Material buffers ----------------------------------------------------
//
// Each buffer lives in memory its caller allocates with the size routine and
// frees after its last use; the create routine builds it there.

// Per-cluster albedo and emission (linear r, g, b, a) the solver reads. The
// engine writes them on its thread while the solver reads them on its own,
// hence the lock.
struct ClusterColourBuffer
{
    std::mutex m_Lock;
    u32 m_ClusterCount;
    float* m_Values;
};
struct AlbedoBuffer : ClusterColourBuffer
{
};
struct EmissiveBuffer : ClusterColourBuffer
{
};

// The engine-side working state: per cluster the averaged albedo and
// emission, and the clusters whose emission is set as a colour.
struct DynamicMaterialWorkspace
{
    u32 m_ClusterCount;
    float* m_Albedo;
    float* m_Emission;
    float* m_DynamicColour;
    u8* m_IsDynamic;
};

// Texels handed in: 4 bytes each, rows of m_RowPitch bytes.
struct TextureParameters
{
    const void* m_Texels;
    s32 m_Width;
    s32 m_Height;
    s32 m_RowPitch;
};

// Texel format of the textures handed in: 8-bit red, green, blue, alpha.
const s32 kTextureFormatRGBA8 = 1;

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* data, void* memory);
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);

// Copies the workspace's clusters into the buffer the solver reads.
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data, AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data, EmissiveBuffer* buffer);

// Albedo of a cluster = the mean of rgb / 255 over its texels (alpha
// ignored). Emission of a cluster = the mean of rgb / 255 × (a / 255 ×
// fixedPointMaximum) over its texels, or its colour when it was set dynamic.
// Both go to the workspace and the buffer. False when the sizes disagree or
// a texel index lies outside the texture.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                       const TextureParameters& texture, s32 format, AlbedoBuffer* buffer);
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         const TextureParameters& texture, s32 format, EmissiveBuffer* buffer,
                                         float fixedPointMaximum);

// Scratch memory for the instance look-ups below.
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data);
// Marks the clusters of an instance as emitting a set colour (mesh and
// material GUIDs of all one bits match any). False when no cluster matches.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         GeoGuid instanceId, GeoGuid meshId, GeoGuid materialId, void* lookupMemory);
// Sets the colour (linear r, g, b, a) of an instance's dynamic clusters.
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                               GeoGuid instanceId, GeoGuid meshId, GeoGuid materialId, const float colour[4],
                               void* lookupMemory);

// ---- Debug points --------------------------------------------------------

struct InputWorkspaceDebugPoint
{
    float m_Position[4];
    float m_Normal[4];
    s32 m_PointIndex;
    u32 m_ClusterIndex;
};

struct InputWorkspaceLitDebugPoint
{
    float m_Colour[4];
};

// The copy of a system's input lighting (CopyInputLightingBufferInfo): per
// point the linear E + D + M of the last solve (see LightingKit.h), alpha 1.
// Freed with Geo::GeoFree.
struct InputLightingBuffer
{
    u32 m_PointCount;
    float* m_Values;
};

s32 GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, s32 index);
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, s32 index,
                                    const void* inputLighting);
} // namespace Enlighten
