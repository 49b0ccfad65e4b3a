#pragma once

// The records of the particle geometry jobs: the vertex of a billboard
// corner, the per-camera settings a job completes and reads, the copy of the
// renderer's settings, the mesh plan and the per-particle render arrays.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <cstddef>
#include <cstdint>

class BaseRenderer;
class Camera;
class Mesh;
class SharedMeshData;
class StaticVertexFormat;
class VertexFormat;

enum ParticleRenderMode : uint16_t
{
    kParticleFacingBillboard = 0,
    kParticleStretchedBillboard = 1,
    kParticleHorizontalBillboard = 2,
    kParticleVerticalBillboard = 3,
    kParticleMeshParticles = 4,
};

enum ParticleSortMode : uint16_t
{
    kParticleSortUnsorted = 0,
    kParticleSortFarthestFirst = 1,
    kParticleSortOldestDrawnLast = 2,
    kParticleSortYoungestDrawnLast = 3,
};

// One billboard corner: position, bent normal, colour, the current tile's
// texture coordinate and, in the tangent, the next tile's coordinate, the
// blend between the tiles and the particle's rotation angle.
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
    float nextU, nextV, blend, rotation;
};
static_assert(sizeof(ParticleVertex) == 52, "billboard vertices are 52 bytes");

// Position, normal, colour, texture coordinate 0 and tangent.
constexpr uint32_t kParticleVertexChannels = 143;
constexpr uint32_t kParticleVertexStride = 52;
// The angle added to a flat billboard's rotation: one step below the float
// nearest to pi / 4 (bits 0x3F490FDA).
constexpr float kBillboardQuarterTurn = 0.78539813f;
// Quads per draw range: 4 x 16384 vertices is the reach of 16-bit indices.
constexpr uint32_t kMaxParticlesPerChunk = 16384;
constexpr int32_t kMaxParticleMeshes = 4;
constexpr int32_t kMaxParticleMeshBatches = 8;

// The particle vertex format, made once when the runtime statics start.
StaticVertexFormat& GetParticleVertexFormat();

// The per-camera constants of one renderer's geometry.
struct ParticleGeometrySettings
{
    Matrix4x4f viewMatrix;
    Matrix4x4f cameraToWorld;
    Matrix4x4f simulationToWorld;
    Matrix4x4f viewFromSimulation;
    Matrix4x4f systemRotation;
    Vector3f cameraVelocity;
    // Bits 0-13 tile columns, 14-27 tile rows, 28-31 animated texture sets.
    uint32_t sheetLayout;
    float depthRow[4];
    float minSizeSlope, maxSizeSlope, minSizeOffset, maxSizeOffset;
    float frameCount;
    float tileWidth, tileHeight;
    Vector3f axisRight, axisUp;
    float normalBend;
    Vector3f normalBase;
    Vector3f emitterScale;
    bool uniformRotation;
    bool localSimulation;
};

// The renderer's settings as a geometry job reads them.
struct ParticleRendererSettings
{
    uint16_t m_RenderMode;
    uint16_t m_SortMode;
    float m_MinParticleSize;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
    int32_t m_RenderAlignment;
    Vector3f m_Pivot;
    float maxMeshExtent;
    Mesh* usedMeshes[kMaxParticleMeshes];
};

// One mesh of a mesh plan; the job holds a counted reference on its data.
struct ParticleMeshSource
{
    uint8_t uvDimensions[4];
    int32_t indexCount;
    const uint16_t* indices;
    SharedMeshData* data;
};

// The vertex layout and batches of mesh particles.
struct ParticleMeshPlan
{
    uint16_t meshCount;
    uint16_t vertexStride;
    uint16_t uvSetCount;
    uint16_t batchCount;
    int32_t maxMeshVertexCount;
    uint8_t normalTangentMask;
    int32_t channelMask;
    VertexDeclaration* vertexDeclaration;
    int32_t batchEndParticle[kMaxParticleMeshBatches];
    int32_t batchVertexCount[kMaxParticleMeshBatches];
    int32_t batchIndexCount[kMaxParticleMeshBatches];
    ParticleMeshSource meshes[kMaxParticleMeshes];
    // The layout the writers follow: each texture set's generated dimension
    // and the format the draw takes its declarations from.
    uint8_t uvLayoutDimensions[4];
    VertexFormat* vertexFormat;
};

// Per-particle colours, sizes and texture-sheet frames of one job, in one
// block for the count rounded up to 4.
struct ParticleRenderArrays
{
    ColorRGBA32* colors = nullptr;
    float* sizeX = nullptr;
    float* sizeY = nullptr;
    float* sizeZ = nullptr;
    float* frames = nullptr;
    size_t count = 0;

    // False when the block cannot be had (the arrays stay empty).
    bool Allocate(size_t n, bool withFrames, bool with3DSizes);
    void Free();
};

// Fills the arrays from the storage's start values, then lets the enabled
// render-time modules change the copies; the storage is left as it is.
void EvaluateParticleRenderModules(const ParticleRenderParts& parts, const ParticleStorage& storage,
                                   ParticleRenderArrays& arrays);

// Four vertices per particle at output for modes 0-3; other modes write nothing.
void GenerateBillboardVertices(const ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                               const ParticleStorage& storage, const ParticleRenderArrays& arrays,
                               ParticleVertex* output);

// The mesh a particle draws: with several meshes the first k with
// k / n <= r <= (k + 1) / n for the particle's own draw r, else 0.
int32_t ChooseParticleMesh(uint32_t randomSeed, int32_t meshCount);

// Mesh particles into the mapped ranges; never more vertices or indices
// than were mapped.
void GenerateMeshParticles(const ParticleGeometrySettings& settings, const ParticleRendererSettings& renderer,
                           const ParticleMeshPlan& plan, const ParticleStorage& storage,
                           const ParticleRenderArrays& arrays, uint8_t* vertices, uint32_t vertexBytes,
                           uint16_t* indices, uint32_t indexCount);

// One scheduled renderer (or the shared quad index list, which has no
// storage). The device fills output; the job frees the record.
struct ParticleGeometryJobData
{
    GeometryJobData output;
    ParticleGeometrySettings settings;
    ParticleMeshPlan meshPlan;
    ParticleRenderArrays renderArrays;
    ParticleRendererSettings rendererSettings;
    // The storage (a counted reference) and the render-side modules.
    ParticleRenderParts parts;
    bool hasStorage;
    // Sorted on the main thread before the mesh plan was made.
    bool sorted;
};

void ParticleGeometryJob(void* jobData);

// The render-loop callback: a camera's visible particle renderers become
// geometry jobs before it draws them.
void PrepareParticleGeometry(BaseRenderer** renderers, int32_t count, Camera& camera, const void* worldToCamera);

// The world width of the camera's view at its far clip distance.
float FarClipWorldWidth(const Camera& camera);
