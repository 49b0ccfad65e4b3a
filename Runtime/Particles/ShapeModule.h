#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

#include <cstdint>

class Mesh;
class MeshRenderer;
class SkinnedMeshRenderer;
class ParticleStorage;
class SharedMeshData;
class UserListNode;
struct ParticleSystemMainSettings;
struct PlaybackState;

enum ShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
    kShapeCircle = 10,
    kShapeCircleEdge = 11,
    kShapeLine = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
};

enum MeshPlacement : int32_t
{
    kMeshPlacementVertex = 0,
    kMeshPlacementEdge = 1,
    kMeshPlacementTriangle = 2,
};

// One triangle of the emitting mesh, with the colour of its sub-mesh.
struct MeshTriangle
{
    ColorRGBA32 color;
    float area;
    uint16_t index0, index1, index2;
};

// Where a new particle is born and in which direction it starts to move.
class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule();
    ~ShapeModule() override;
    // Copies the settings, the resolved mesh with its bounds and the
    // triangle table; the generator, the owner and the owner's membership in
    // a mesh's user list stay this module's own.
    ShapeModule& operator=(const ShapeModule& other);
    ShapeModule(const ShapeModule&) = delete;

    // Places the particles [first, storage count) just emitted.
    void Start(const ParticleSystemMainSettings& settings, const PlaybackState& state, ParticleStorage& storage,
               const Matrix4x4f& shapeMatrix, size_t first, bool wantRotationAxes);
    // The shape's extent and the travel of its particles over d0 and d1.
    void CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& shapeScale, float d0,
                         float d1) const;
    void CheckConsistency();
    // owner receives the mesh's change and delete messages.
    void Awake(Object* owner, const ParticleSystemMainSettings& settings);
    void ResetSeed(const ParticleSystemMainSettings& settings);

    // One particle's offset p and direction d in shape space, finished into
    // simulation space.
    void FinishParticle(ParticleStorage& storage, size_t index, Vector3f p, Vector3f d, bool randomDirection_,
                        const Vector3f& shapeScale, const Matrix4x4f& shapeMatrix, bool wantRotationAxes);

    // The mesh the shape emits from (main thread).
    void ResolveMesh();
    void BuildTriangleTable();
    void OnMeshDeleted();
    void DetachFromMesh();
    // The mesh's shared data for one frame's jobs; every acquisition is
    // matched by one release and the data go with the last.
    void AcquireMeshData(const Matrix4x4f& worldToLocal);
    void ReleaseMeshData();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const SharedMeshData* GetHeldMeshData() const { return m_MeshData; }
    const dynamic_array<MeshTriangle>& GetTriangles() const { return m_Triangles; }
    float GetTotalArea() const { return m_TotalArea; }

    // The bounds box of the emitting mesh; the zero box without one.
    const Vector3f& GetMeshBoundsCenter() const { return m_MeshCenter; }
    const Vector3f& GetMeshBoundsExtents() const { return m_MeshExtents; }

    static const char* GetTypeString() { return "ShapeModule"; }
    static constexpr bool kMightContainReferences = true;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int32_t type;
    float radius;
    float angle;
    float length;
    float boxX;
    float boxY;
    float boxZ;
    float arc;
    int32_t placementMode;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    bool randomDirection;
    Rand random;

private:
    float Draw() { return random.GetFloat(); }
    bool IsMeshType() const;
    // Drops the cached mesh and its table, leaving the user list.
    void ForgetMesh();
    void JoinMeshUsers();
    void BuildSkinningData(const Matrix4x4f& worldToLocal);
    void FreeSkinningData();
    // A vertex's position and normal in the skinned pose.
    void SkinVertex(uint32_t vertex, Vector3f& position, Vector3f& normal) const;
    // One particle on the held mesh data.
    void PlaceOnMesh(ParticleStorage& storage, size_t index, const Vector3f& shapeScale, const Matrix4x4f& shapeMatrix,
                     bool wantRotationAxes);

    Object* m_Owner;
    UserListNode* m_MeshUser;
    Mesh* m_CachedMesh;
    Vector3f m_MeshCenter;
    Vector3f m_MeshExtents;
    dynamic_array<MeshTriangle> m_Triangles;
    float m_TotalArea;
    SharedMeshData* m_MeshData;
    int32_t m_MeshDataHolds;
    // The skinned pose of this frame: one matrix per bone and the mesh's
    // weights for m_BonesPerVertex bones; none outside a frame.
    dynamic_array<Matrix4x4f> m_SkinMatrices;
    const void* m_BoneWeights;
    int32_t m_BonesPerVertex;
    uint32_t m_SkinnedVertexCount;
};
