/*
 * Gives freshly emitted particles their starting offset, direction and rotation axis from a shape:
 * a sphere, cone, box, circle, line or mesh. Start picks a point and a direction for each new
 * particle, and FinishParticle turns them into world changes in the storage while keeping the
 * particle's speed. For the mesh types, ResolveMesh caches the mesh and its triangle table, and
 * AcquireMeshData must run before Start and be paired with ReleaseMeshData, because the vertices
 * are read from the held data. The points come from the module's own generator, so the number and
 * order of draws decide what a seed produces. CalculateBounds describes the same shapes as boxes
 * and has to be kept in step with Start.
 */
#include "Runtime/Particles/ShapeModule.h"

#include "Runtime/Core/Geometry/TriangleStrip.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VertexKernels.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshSkin.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemMainSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kTwoPi = 6.2831855f;

// The angle of a draw: a full turn walked backwards.
float AngleOfDraw(float u)
{
    // A draw of 0 gives 2π, 0.25 gives 1.5π and 1 gives 0.
    return kTwoPi * (1.0f - u);
}

// v / |v|, or the zero vector when |v| is 1e-5 or less.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    // The limit avoids dividing by a vanishing length. A NaN length fails the comparison too and
    // gives the zero vector.
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// A point on the unit sphere from c = 1 - 2·u1 and the angle of u2.
Vector3f UnitSpherePoint(float u1, float u2)
{
    // Equal steps of c cut bands of equal area from a sphere, so an even draw covers it evenly. u1
    // = 0 is the +z pole, 0.5 the equator and 1 the -z pole.
    const float c = 1.0f - 2.0f * u1;
    const float theta = AngleOfDraw(u2);
    // Rounding can push 1 - c² slightly below zero near the poles, where the square root would be
    // NaN.
    const float s = std::sqrt(std::max(1.0f - c * c, 0.0f));
    return Vector3f(s * std::cos(theta), s * std::sin(theta), c);
}

// NaN and values below low become low.
float AtLeast(float value, float low)
{
    return value >= low ? value : low;
}

// NaN becomes low.
float Within(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : low;
}
} // namespace

ShapeModule::ShapeModule()
    : ParticleSystemModule(true), type(kShapeCone), radius(1.0f), angle(25.0f), length(5.0f), boxX(1.0f), boxY(1.0f),
      boxZ(1.0f), arc(360.0f), placementMode(kMeshPlacementVertex), m_MeshMaterialIndex(0), m_MeshNormalOffset(0.0f),
      m_UseMeshMaterialIndex(false), m_UseMeshColors(true), randomDirection(false), random(0), m_Owner(nullptr),
      m_MeshUser(nullptr), m_CachedMesh(nullptr), m_MeshCenter(0.0f, 0.0f, 0.0f), m_MeshExtents(0.0f, 0.0f, 0.0f),
      m_Triangles(kMemGeometry), m_TotalArea(0.0f), m_MeshData(nullptr), m_MeshDataHolds(0),
      m_SkinMatrices(kMemTempAlloc), m_BoneWeights(nullptr), m_BonesPerVertex(0), m_SkinnedVertexCount(0)
{
}

ShapeModule::~ShapeModule()
{
    // Frees the data even when a hold was never released, whatever the hold count says.
    if (m_MeshData != nullptr)
        m_MeshData->ReleaseWithLabel(kMemVertexData);
    delete m_MeshUser;
}

// Copies the settings together with the cached mesh, its bounds and its triangle table, so nothing
// has to be rebuilt. The owner, the generator, the held mesh data with its count and the skinning
// data stay this module's own.
ShapeModule& ShapeModule::operator=(const ShapeModule& other)
{
    if (this == &other)
        return *this;
    enabled = other.enabled;
    type = other.type;
    radius = other.radius;
    angle = other.angle;
    length = other.length;
    boxX = other.boxX;
    boxY = other.boxY;
    boxZ = other.boxZ;
    arc = other.arc;
    placementMode = other.placementMode;
    m_Mesh = other.m_Mesh;
    m_MeshRenderer = other.m_MeshRenderer;
    m_SkinnedMeshRenderer = other.m_SkinnedMeshRenderer;
    m_MeshMaterialIndex = other.m_MeshMaterialIndex;
    m_MeshNormalOffset = other.m_MeshNormalOffset;
    m_UseMeshMaterialIndex = other.m_UseMeshMaterialIndex;
    m_UseMeshColors = other.m_UseMeshColors;
    randomDirection = other.randomDirection;
    m_MeshCenter = other.m_MeshCenter;
    m_MeshExtents = other.m_MeshExtents;
    m_Triangles = other.m_Triangles;
    m_TotalArea = other.m_TotalArea;
    m_CachedMesh = other.m_CachedMesh;
    // A cached mesh is only kept while this module hears of its deletion.
    if (m_CachedMesh != nullptr)
        JoinMeshUsers();
    else
        DetachFromMesh();
    return *this;
}

// The owner is set before ResolveMesh because JoinMeshUsers does nothing without one. Anything
// derived from the mesh is rebuilt here rather than loaded.
void ShapeModule::Awake(Object* owner, const ParticleSystemMainSettings& settings)
{
    DetachFromMesh();
    m_Owner = owner;
    ResolveMesh();
    ResetSeed(settings);
}

void ShapeModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    // Starting again from the same seed repeats the same sequence of draws, and so the same
    // placements.
    random.SetSeed(static_cast<uint32_t>(settings.randomSeed));
}

void ShapeModule::CheckConsistency()
{
    // Fifteen values remain, as many as the twelve analytic shapes handled in Start plus the three
    // of IsMeshType.
    type = std::clamp(type, 0, 14);
    placementMode = std::clamp(placementMode, 0, 2);
    // Up to 90 degrees the cosine is not negative, so a cone never points backwards along z.
    angle = Within(angle, 0.0f, 90.0f);
    // The floor keeps sphere and circle points away from the origin as a whole. With a radius of 0
    // the point, which is also the direction, would be zero and the particles would lose their
    // velocity.
    radius = AtLeast(radius, 0.01f);
    length = AtLeast(length, 0.0f);
    boxX = AtLeast(boxX, 0.0f);
    boxY = AtLeast(boxY, 0.0f);
    boxZ = AtLeast(boxZ, 0.0f);
    arc = Within(arc, 0.0f, 360.0f);
    // The upper limit is known only with a mesh; otherwise ResolveMesh clamps the index later. The
    // inner max handles a mesh without sub-meshes, since std::clamp must not get a high bound of
    // -1.
    if (m_CachedMesh != nullptr)
        m_MeshMaterialIndex =
            std::clamp(m_MeshMaterialIndex, 0, std::max(static_cast<int32_t>(m_CachedMesh->GetSubMeshCount()) - 1, 0));
}

bool ShapeModule::IsMeshType() const
{
    return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer;
}

// Can be called repeatedly: the node is created on first need, reused afterwards and deleted by
// the destructor, and it is moved only when it points at another mesh's user list.
void ShapeModule::JoinMeshUsers()
{
    if (m_Owner == nullptr || m_CachedMesh == nullptr)
        return;
    if (m_MeshUser == nullptr)
        m_MeshUser = new UserListNode(*m_Owner);
    if (m_MeshUser->GetTarget() != &m_CachedMesh->GetUsers())
        m_MeshUser->SetTarget(m_CachedMesh->GetUsers());
}

// Only unlinks the node; it stays allocated so that JoinMeshUsers can use it for the next mesh.
void ShapeModule::DetachFromMesh()
{
    if (m_MeshUser != nullptr)
        m_MeshUser->Clear();
}

// The table goes with the mesh because its vertex indices mean nothing for another one. Held mesh
// data is left alone and still needs its ReleaseMeshData.
void ShapeModule::ForgetMesh()
{
    m_CachedMesh = nullptr;
    m_Triangles.clear();
    m_TotalArea = 0.0f;
}

// Data held through m_MeshData stays until the last ReleaseMeshData, but Start sees the null mesh
// and places nothing more.
void ShapeModule::OnMeshDeleted()
{
    ForgetMesh();
    DetachFromMesh();
}

// Chooses the mesh from the source that the type names, then refreshes what depends on it: bounds,
// registration, sub-mesh index and triangle table. Types without a renderer, the analytic ones
// included, use m_Mesh.
void ShapeModule::ResolveMesh()
{
    Mesh* mesh = nullptr;
    AABB bounds = AABB::zero;
    if (type == kShapeMeshRenderer)
    {
        if (MeshRenderer* renderer = m_MeshRenderer)
        {
            mesh = PPtr<Mesh>(renderer->GetSharedMesh()).Dereference();
            // Renderer bounds are in world space, while the bounds of a mesh asset below are
            // local.
            bounds = renderer->GetWorldAABB();
        }
    }
    else if (type == kShapeSkinnedMeshRenderer)
    {
        if (SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer)
        {
            mesh = renderer->GetMesh();
            bounds = renderer->GetWorldAABB();
        }
    }
    else if (Mesh* asset = m_Mesh)
    {
        mesh = asset;
        bounds = asset->GetLocalAABB();
    }
    // Without a mesh the bounds shrink to a point at the origin.
    m_MeshCenter = mesh != nullptr ? bounds.m_Center : Vector3f(0.0f, 0.0f, 0.0f);
    m_MeshExtents = mesh != nullptr ? bounds.m_Extent : Vector3f(0.0f, 0.0f, 0.0f);
    m_CachedMesh = mesh;
    if (mesh == nullptr)
    {
        ForgetMesh();
        DetachFromMesh();
        return;
    }
    JoinMeshUsers();
    m_MeshMaterialIndex =
        std::clamp(m_MeshMaterialIndex, 0, std::max(static_cast<int32_t>(mesh->GetSubMeshCount()) - 1, 0));
    // Comes last because it reads the clamped sub-mesh index. It can drop the mesh again, so
    // m_CachedMesh may be null when this returns.
    BuildTriangleTable();
}

namespace
{
// The colour of a sub-mesh's material: "_Color", else "_TintColor", else white.
ColorRGBA32 MaterialColor(const BaseRenderer* renderer, int32_t subMesh)
{
    // White leaves a particle's colour unchanged in the multiplication at the end of PlaceOnMesh.
    const ColorRGBA32 white(255, 255, 255, 255);
    if (renderer == nullptr || subMesh >= renderer->GetMaterialCount())
        return white;
    Material* material = PPtr<Material>(renderer->GetMaterial(subMesh)).Dereference();
    if (material == nullptr)
        return white;
    // The names are looked up once and shared by later calls. Both are initialised together, so
    // testing one index is enough.
    static FastPropertyName color;
    static FastPropertyName tint;
    if (color.index < 0)
    {
        color.Init("_Color");
        tint.Init("_TintColor");
    }
    if (material->HasProperty(color))
        return ColorRGBA32::FromColorRGBA(material->GetColor(color));
    if (material->HasProperty(tint))
        return ColorRGBA32::FromColorRGBA(material->GetColor(tint));
    return white;
}

// The position channel as three floats, or null.
const uint8_t* FloatChannel(const VertexData& vertices, int32_t channel, uint32_t& stride)
{
    // Serves the normals as well as the positions. ReadVector copies three floats per vertex, so
    // other formats and narrower channels are refused; stride is written only on success.
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (!vertices.HasChannel(channel) || info.format != kChannelFormatFloat32 || info.dimension < 3)
        return nullptr;
    const StridedPointer pointer = vertices.GetChannelPointer(channel);
    stride = pointer.stride;
    return pointer.data;
}

Vector3f ReadVector(const uint8_t* base, uint32_t stride, uint32_t index)
{
    // Copying bytes puts no alignment demand on the vertex buffer, and the widened product cannot
    // overflow 32 bits on large meshes.
    Vector3f v;
    std::memcpy(&v, base + static_cast<size_t>(stride) * index, sizeof(v));
    return v;
}
} // namespace

// Lists the usable triangles of the chosen sub-meshes with their area and material colour. The
// table is emptied first, so an early return leaves nothing stale behind.
void ShapeModule::BuildTriangleTable()
{
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    if (m_CachedMesh == nullptr)
        return;
    const SharedMeshData& data = m_CachedMesh->GetSharedMeshData();
    const uint32_t vertexCount = data.GetVertexCount();
    uint32_t stride = 0;
    const uint8_t* positions = FloatChannel(data.m_VertexData, 0, stride);
    const size_t subMeshCount = data.m_SubMeshes.size();
    size_t first = 0;
    size_t end = subMeshCount;
    if (m_UseMeshMaterialIndex)
    {
        // Restricts the loop to one sub-mesh. An index past the end gives an empty range: with 2
        // sub-meshes, index 2 makes first and end both 2.
        first = static_cast<size_t>(std::max(m_MeshMaterialIndex, 0));
        end = std::min(first + 1, subMeshCount);
    }
    // Stays null for the other types or when colours are off, and MaterialColor then answers
    // white.
    const BaseRenderer* renderer = nullptr;
    if (m_UseMeshColors && type == kShapeMeshRenderer)
        renderer = m_MeshRenderer.Dereference();
    // Declared outside the loop so that its memory is reused. indices may point into it, so it
    // must not be resized again before the triangles are read.
    dynamic_array<uint16_t> strip(kMemTempAlloc);
    for (size_t s = first; s < end; ++s)
    {
        const int32_t topology = data.m_SubMeshes[s].topology;
        const uint16_t* indices = data.GetSubMeshIndexData(s);
        uint32_t count = data.GetSubMeshIndexCountInBuffer(s);
        if ((topology != 0 && topology != 1) || indices == nullptr || positions == nullptr)
        {
            // Lines, points and quads cannot be emitted from.
            ForgetMesh();
            // A single unusable sub-mesh rejects the whole mesh, including rows already added from
            // earlier ones.
            return;
        }
        if (topology == 1)
        {
            // Each triangle of the strip becomes three separate indices, so that the loop below
            // can treat strips and lists alike.
            strip.resize_uninitialized(3 * static_cast<size_t>(CountStripTriangles(indices, count)));
            StripToTriangles(indices, count, strip.data());
            indices = strip.data();
            count = static_cast<uint32_t>(strip.size());
        }
        const ColorRGBA32 color = MaterialColor(renderer, static_cast<int32_t>(s));
        // A trailing incomplete triangle is dropped: with 8 indices, t takes only 0 and 3.
        for (uint32_t t = 0; t + 3 <= count; t += 3)
        {
            const uint16_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
            // Indices beyond the vertices (data from files) are left out.
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
                continue;
            // Half the length of the cross product of two edges. Perpendicular edges of 3 and 4
            // give 12 and so an area of 6.
            const Vector3f p0 = ReadVector(positions, stride, a);
            const float area =
                0.5f * Magnitude(Cross(ReadVector(positions, stride, b) - p0, ReadVector(positions, stride, c) - p0));
            m_Triangles.push_back(MeshTriangle{color, area, a, b, c});
            m_TotalArea += area;
        }
    }
    // With the largest triangles first, the running sum in PlaceOnMesh usually reaches its target
    // after few rows. The stable sort keeps equal areas in mesh order, so a seed picks the same
    // rows each time.
    std::stable_sort(m_Triangles.begin(), m_Triangles.end(),
                     [](const MeshTriangle& x, const MeshTriangle& y) { return x.area > y.area; });
}

// Prepares what Start reads for the mesh types. Holds are counted and only the first one does the
// work, so nested holds share the skin matrices made from the first worldToLocal.
void ShapeModule::AcquireMeshData(const Matrix4x4f& worldToLocal)
{
    (void)worldToLocal;
    if (!IsMeshType())
        return;
    // The hold counts even when no mesh is found below, so each call for a mesh type needs one
    // ReleaseMeshData regardless of the result.
    if (m_MeshDataHolds++ > 0)
        return;
    if ((type == kShapeMeshRenderer && m_MeshRenderer.Dereference() == nullptr) ||
        (type == kShapeSkinnedMeshRenderer && m_SkinnedMeshRenderer.Dereference() == nullptr))
    {
        // The renderer has gone since the mesh was cached. Clearing the cache makes the
        // ResolveMesh call below run, which also unlinks the user node.
        ForgetMesh();
        m_MeshCenter = m_MeshExtents = Vector3f(0.0f, 0.0f, 0.0f);
    }
    // Tries again at each first hold, so a mesh assigned after Awake is still picked up.
    if (m_CachedMesh == nullptr)
        ResolveMesh();
    if (m_CachedMesh == nullptr)
        return;
    if (type == kShapeSkinnedMeshRenderer)
        BuildSkinningData(worldToLocal);
    m_MeshData = m_CachedMesh->AcquireSharedMeshData();
}

// Collects bone weights and current bone matrices for SkinVertex. Each early return leaves
// m_BoneWeights null, and the vertices are then used as stored in the mesh.
void ShapeModule::BuildSkinningData(const Matrix4x4f& worldToLocal)
{
    FreeSkinningData();
    SkinnedMeshRenderer* renderer = m_SkinnedMeshRenderer;
    if (renderer == nullptr || renderer->GetBoneCount() == 0)
        return;
    // A quality of 0 defers to the global blend weight setting, or to one bone per vertex when no
    // quality settings are loaded.
    int32_t bones = renderer->GetQuality();
    if (bones == 0)
    {
        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        bones = quality != nullptr ? quality->GetCurrent().blendWeights : 1;
    }
    const void* weights = m_CachedMesh->GetBoneWeights(bones);
    if (weights == nullptr)
        return;
    m_SkinMatrices.resize_uninitialized(renderer->GetBoneCount());
    if (!renderer->CalculateSkinMatrices(worldToLocal, m_SkinMatrices.data(),
                                         static_cast<int32_t>(m_SkinMatrices.size())))
    {
        m_SkinMatrices.clear();
        return;
    }
    // Set only after the matrices have succeeded, because a non-null pointer is what tells
    // SkinVertex that the rest is ready.
    m_BoneWeights = weights;
    m_BonesPerVertex = bones;
    m_SkinnedVertexCount = static_cast<uint32_t>(m_CachedMesh->GetSharedMeshData().m_Skin.size());
}

void ShapeModule::FreeSkinningData()
{
    m_SkinMatrices.clear();
    m_BoneWeights = nullptr;
    m_BonesPerVertex = 0;
    m_SkinnedVertexCount = 0;
}

// Blends the matrices of the vertex's bones into one and applies it to position and normal.
// Without skinning data, or for a vertex past the weights, both stay as they are.
void ShapeModule::SkinVertex(uint32_t vertex, Vector3f& position, Vector3f& normal) const
{
    if (m_BoneWeights == nullptr || vertex >= m_SkinnedVertexCount)
        return;
    // These defaults serve the one-bone case, where the data is a bare bone index per vertex and
    // the weight is 1.
    float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int32_t indices[4] = {0, 0, 0, 0};
    if (m_BonesPerVertex == 4)
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(m_BoneWeights)[vertex];
        std::copy(b.weight, b.weight + 4, weights);
        std::copy(b.boneIndex, b.boneIndex + 4, indices);
    }
    else if (m_BonesPerVertex == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(m_BoneWeights)[vertex];
        std::copy(b.weight, b.weight + 2, weights);
        std::copy(b.boneIndex, b.boneIndex + 2, indices);
    }
    else
    {
        indices[0] = static_cast<const int32_t*>(m_BoneWeights)[vertex];
    }
    float m[16] = {};
    const size_t boneCount = m_SkinMatrices.size();
    for (int32_t k = 0; k < std::min(m_BonesPerVertex, 4); ++k)
    {
        // A bone beyond the renderer's bones (data from files) weighs nothing.
        if (indices[k] < 0 || static_cast<size_t>(indices[k]) >= boneCount)
            continue;
        // Weights of 0.75 and 0.25 make each element 0.75 of the first bone's plus 0.25 of the
        // second's.
        const float* bone = m_SkinMatrices[static_cast<size_t>(indices[k])].GetPtr();
        for (int e = 0; e < 16; ++e)
            m[e] += weights[k] * bone[e];
    }
    Matrix4x4f skin;
    std::memcpy(skin.GetPtr(), m, sizeof(m));
    position = skin.MultiplyPoint3(position);
    normal = skin.MultiplyVector3(normal);
}

// Undoes one AcquireMeshData; only the last release frees anything. A call without a hold is
// ignored, which keeps the count from dropping below zero.
void ShapeModule::ReleaseMeshData()
{
    if (m_MeshDataHolds == 0 || --m_MeshDataHolds > 0)
        return;
    // Null when the first hold found no mesh.
    if (m_MeshData != nullptr)
        m_MeshData->ReleaseWithLabel(kMemVertexData);
    m_MeshData = nullptr;
    FreeSkinningData();
}

// Picks a point on the mesh by placement mode, hands it to FinishParticle with the normal as
// direction, then tints the particle. Needs held mesh data and a non-empty table, which Start
// checks; an empty one would make the modulo below divide by zero.
void ShapeModule::PlaceOnMesh(ParticleStorage& storage, size_t i, const Vector3f& shapeScale,
                              const Matrix4x4f& shapeMatrix, bool wantRotationAxes)
{
    const VertexData& vertices = m_MeshData->m_VertexData;
    uint32_t positionStride = 0;
    uint32_t normalStride = 0;
    const uint8_t* positions = FloatChannel(vertices, 0, positionStride);
    const uint8_t* normals = FloatChannel(vertices, 1, normalStride);
    const ChannelInfo& colorInfo = vertices.GetChannel(2);
    // colorAt copies four bytes per vertex, so only four-component 8-bit colours are taken.
    // Otherwise the triangle's material colour is used.
    const bool hasColors = m_UseMeshColors && vertices.HasChannel(2) && colorInfo.format == kChannelFormatUNorm8 &&
                           colorInfo.dimension == 4;
    const StridedPointer colors = hasColors ? vertices.GetChannelPointer(2) : StridedPointer{};
    const uint32_t vertexCount = vertices.GetVertexCount();
    // A mesh without normals gives zero directions, so its particles end up without velocity
    // unless randomDirection is set.
    auto normalAt = [&](uint32_t v)
    { return normals != nullptr ? ReadVector(normals, normalStride, v) : Vector3f(0.0f, 0.0f, 0.0f); };
    auto colorAt = [&](uint32_t v)
    {
        ColorRGBA32 c;
        std::memcpy(&c, colors.data + static_cast<size_t>(colors.stride) * v, sizeof(c));
        return c;
    };
    Vector3f p;
    Vector3f n;
    ColorRGBA32 color;
    const size_t triangleCount = m_Triangles.size();
    if (placementMode == kMeshPlacementVertex)
    {
        // One draw selects both triangle and corner: k = 7 is corner 1 of row 2. Areas play no
        // part, and a vertex shared by several triangles comes up more often.
        const uint32_t k = static_cast<uint32_t>(random.Get() % (3 * triangleCount));
        const MeshTriangle& triangle = m_Triangles[k / 3];
        const uint16_t corners[3] = {triangle.index0, triangle.index1, triangle.index2};
        const uint16_t v = corners[k % 3];
        // The table was built earlier, so its indices are checked again against the data held now.
        // A particle that fails keeps its position, velocity and colour.
        if (v >= vertexCount)
            return;
        p = ReadVector(positions, positionStride, v);
        n = normalAt(v);
        SkinVertex(v, p, n);
        color = hasColors ? colorAt(v) : triangle.color;
    }
    else
    {
        // Picks a row with a chance proportional to its area. With areas 6, 3 and 1, a draw of
        // 0.25 gives t = 7.5; the sums run 6, 9, so row 1 is taken.
        const float t = m_TotalArea * (1.0f - Draw());
        // Rounding can leave the final sum just below t, since the total was added up in another
        // order. The largest triangle is then used.
        size_t row = 0;
        float sum = 0.0f;
        for (size_t r = 0; r < triangleCount; ++r)
        {
            sum += m_Triangles[r].area;
            if (t <= sum)
            {
                row = r;
                break;
            }
        }
        const MeshTriangle& triangle = m_Triangles[row];
        float a = Draw();
        float b = Draw();
        // Two draws cover a square; folding its far half back keeps the points even over the
        // triangle. a = 0.8 and b = 0.6 become 0.2 and 0.4, leaving c = 0.4.
        if (a + b > 1.0f)
        {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        float c = 1.0f - a - b;
        // The dropped corner's weight is shared equally by the other two, so the weights still add
        // up to 1: from 0.2, 0.4, 0.4, dropping b gives 0.4, 0, 0.6.
        if (placementMode == kMeshPlacementEdge)
        {
            // On the edge from the first or the second corner to the third.
            if ((random.Get() & 1u) != 0)
            {
                a += b / 2.0f;
                c += b / 2.0f;
                b = 0.0f;
            }
            else
            {
                b += a / 2.0f;
                c += a / 2.0f;
                a = 0.0f;
            }
        }
        const uint16_t i0 = triangle.index0, i1 = triangle.index1, i2 = triangle.index2;
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            return;
        Vector3f corners[3] = {ReadVector(positions, positionStride, i0), ReadVector(positions, positionStride, i1),
                               ReadVector(positions, positionStride, i2)};
        Vector3f normalsAt[3] = {normalAt(i0), normalAt(i1), normalAt(i2)};
        const uint16_t ids[3] = {i0, i1, i2};
        // Corners are skinned before blending, because each one has its own bones.
        for (int k = 0; k < 3; ++k)
            SkinVertex(ids[k], corners[k], normalsAt[k]);
        p = corners[0] * a + corners[1] * b + corners[2] * c;
        n = normalsAt[0] * a + normalsAt[1] * b + normalsAt[2] * c;
        if (hasColors)
        {
            const ColorRGBA c0 = colorAt(i0).ToColorRGBA();
            const ColorRGBA c1 = colorAt(i1).ToColorRGBA();
            const ColorRGBA c2 = colorAt(i2).ToColorRGBA();
            color =
                ColorRGBA32::FromColorRGBA(ColorRGBA(c0.r * a + c1.r * b + c2.r * c, c0.g * a + c1.g * b + c2.g * c,
                                                     c0.b * a + c1.b * b + c2.b * c, c0.a * a + c1.a * b + c2.a * c));
        }
        else
        {
            color = triangle.color;
        }
    }
    // Applied before FinishParticle, so the offset is scaled and rotated together with the shape.
    p += n * m_MeshNormalOffset;
    FinishParticle(storage, i, p, n, randomDirection, shapeScale, shapeMatrix, wantRotationAxes);
    // Multiplies the tint into the colour already there. Adding 1 before the shift makes 255 an
    // exact identity: 200 stays 200, while a tint of 128 gives 200 · 129 >> 8 = 100.
    ColorRGBA32& particle = storage.color[i];
    particle.r = static_cast<uint8_t>((particle.r * (color.r + 1)) >> 8);
    particle.g = static_cast<uint8_t>((particle.g * (color.g + 1)) >> 8);
    particle.b = static_cast<uint8_t>((particle.b * (color.b + 1)) >> 8);
    particle.a = static_cast<uint8_t>((particle.a * (color.a + 1)) >> 8);
}

// Takes a point p and a direction d in shape space. The position is added to the stored one,
// whereas the velocity is replaced: its old length is kept as the speed and only the direction is
// new.
void ShapeModule::FinishParticle(ParticleStorage& storage, size_t i, Vector3f p, Vector3f d, bool useRandomDirection,
                                 const Vector3f& shapeScale, const Matrix4x4f& shapeMatrix, bool wantRotationAxes)
{
    // The two draws are made only when needed, so switching this on also shifts every later draw
    // of the sequence.
    if (useRandomDirection)
    {
        const float u1 = Draw();
        const float u2 = Draw();
        d = UnitSpherePoint(u1, u2);
    }
    // Callers may pass directions of any length. A zero direction stays zero and stops the
    // particle.
    d = NormalizeOrZero(d);
    const Vector3f offset =
        shapeMatrix.MultiplyVector3(Vector3f(p.x * shapeScale.x, p.y * shapeScale.y, p.z * shapeScale.z));
    storage.positionX[i] += offset.x;
    storage.positionY[i] += offset.y;
    storage.positionZ[i] += offset.z;
    const float speed = Magnitude(Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]));
    const Vector3f velocity = shapeMatrix.MultiplyVector3(d) * speed;
    storage.velocityX[i] = velocity.x;
    storage.velocityY[i] = velocity.y;
    storage.velocityZ[i] = velocity.z;
    if (wantRotationAxes && storage.hasAxisOfRotation)
    {
        // At right angles to d within the xy plane. When d lies within about 6 degrees of z this
        // vector is too short, so the offset is tried instead, and after that the y axis.
        Vector3f axis(-d.y, d.x, 0.0f);
        if (SqrMagnitude(axis) <= 0.01f)
            axis = Vector3f(-offset.y, offset.x, 0.0f);
        axis = SqrMagnitude(axis) > 0.01f ? Normalize(axis) : Vector3f(0.0f, 1.0f, 0.0f);
        storage.axisOfRotationX[i] = axis.x;
        storage.axisOfRotationY[i] = axis.y;
        storage.axisOfRotationZ[i] = axis.z;
    }
}

// Handles only the particles from first to the end of the storage; earlier ones are not touched.
// For the mesh types AcquireMeshData must have been called.
void ShapeModule::Start(const ParticleSystemMainSettings& settings, const PlaybackState& state,
                        ParticleStorage& storage, const Matrix4x4f& shapeMatrix, size_t first, bool wantRotationAxes)
{
    (void)settings;
    const size_t count = storage.GetParticleCount();
    const Vector3f& scale = state.shapeScale;
    const float R = radius;
    // Degrees to radians: the default 25 becomes about 0.436.
    const float alpha = angle / 360.0f * kTwoPi;
    const float sinAlpha = std::sin(alpha);
    const float cosAlpha = std::cos(alpha);
    const float L = length;
    const float arcRadians = arc / 360.0f * kTwoPi;
    auto finish = [&](size_t i, const Vector3f& p, const Vector3f& d, bool random_)
    { FinishParticle(storage, i, p, d, random_, scale, shapeMatrix, wantRotationAxes); };
    // A disc point: its angle and, for the area-uniform radius, √(1 − u).
    auto discDirection = [&](float theta, float r)
    { return Vector3f(sinAlpha * r * std::cos(theta), sinAlpha * r * std::sin(theta), cosAlpha); };
    auto rimPoint = [](float theta)
    {
        const Vector3f c = NormalizeOrZero(Vector3f(std::cos(theta), std::sin(theta), 0.0f));
        return c;
    };
    for (size_t i = first; i < count; ++i)
    {
        switch (type)
        {
        case kShapeSphere:
        case kShapeHemisphere:
        {
            // Each draw gets its own statement because C++ does not fix the order in which call
            // arguments are evaluated, and a seed has to give the same points everywhere.
            const float u1 = Draw();
            const float u2 = Draw();
            const float u3 = Draw();
            // The cube root fills the volume evenly, since volume grows with the cube of the
            // radius: u3 = 0.125 lands at half the radius.
            Vector3f p = UnitSpherePoint(u1, u2) * (R * std::pow(u3, 0.33333334f));
            // Mirrors the lower half upwards instead of drawing again, so the number of draws
            // stays fixed.
            if (type == kShapeHemisphere)
                p.z = std::fabs(p.z);
            finish(i, p, p, randomDirection);
            break;
        }
        case kShapeSphereShell:
        case kShapeHemisphereShell:
        {
            const float u1 = Draw();
            const float u2 = Draw();
            Vector3f p = UnitSpherePoint(u1, u2) * R;
            if (type == kShapeHemisphereShell)
                p.z = std::fabs(p.z);
            finish(i, p, p, randomDirection);
            break;
        }
        case kShapeCone:
        {
            const float theta = AngleOfDraw(Draw());
            // The square root spreads points evenly over the disc: a draw of 0.75 gives half the
            // radius.
            const float r = std::sqrt(1.0f - Draw());
            const Vector3f p(R * r * std::cos(theta), R * r * std::sin(theta), 0.0f);
            Vector3f d;
            if (randomDirection)
            {
                // A random cone direction comes from a second disc point and so stays inside the
                // cone. That is why false is passed to finish, which would otherwise replace it
                // with a direction on the whole sphere.
                const float theta2 = AngleOfDraw(Draw());
                const float r2 = std::sqrt(1.0f - Draw());
                d = discDirection(theta2, r2);
            }
            else
            {
                // Using the same disc point makes the particles fan out: straight along z in the
                // centre and tilted by the full angle at the rim.
                d = discDirection(theta, r);
            }
            finish(i, p, d, false);
            break;
        }
        case kShapeConeShell:
        {
            const Vector3f c = rimPoint(AngleOfDraw(Draw()));
            Vector3f d;
            if (randomDirection)
            {
                const float theta2 = AngleOfDraw(Draw());
                const float r2 = std::sqrt(1.0f - Draw());
                d = discDirection(theta2, r2);
            }
            else
            {
                d = Vector3f(sinAlpha * c.x, sinAlpha * c.y, cosAlpha);
            }
            finish(i, c * R, d, false);
            break;
        }
        case kShapeBox:
        {
            const float u1 = Draw();
            const float u2 = Draw();
            const float u3 = Draw();
            // Each axis runs from plus half to minus half the size: boxX = 2 and u1 = 0.25 give
            // 0.75 - 0.25 = 0.5.
            const Vector3f p(boxX / 2.0f * (1.0f - u1) - boxX / 2.0f * u1, boxY / 2.0f * (1.0f - u2) - boxY / 2.0f * u2,
                             boxZ / 2.0f * (1.0f - u3) - boxZ / 2.0f * u3);
            finish(i, p, Vector3f(0.0f, 0.0f, 1.0f), randomDirection);
            break;
        }
        case kShapeConeVolume:
        {
            const float theta = AngleOfDraw(Draw());
            const float r = std::sqrt(1.0f - Draw());
            const float u3 = Draw();
            const Vector3f d = discDirection(theta, r);
            Vector3f p(R * r * std::cos(theta), R * r * std::sin(theta), 0.0f);
            // Moves the base point along its own direction, so length is measured along the slant
            // and not along z.
            p += NormalizeOrZero(d) * (L * u3);
            finish(i, p, d, randomDirection);
            break;
        }
        case kShapeConeVolumeShell:
        {
            const Vector3f c = rimPoint(AngleOfDraw(Draw()));
            const float u2 = Draw();
            const Vector3f d(sinAlpha * c.x, sinAlpha * c.y, cosAlpha);
            const Vector3f p = c * R + NormalizeOrZero(d) * (L * u2);
            finish(i, p, d, randomDirection);
            break;
        }
        case kShapeCircle:
        {
            // Angles run between 0 and the arc: with an arc of 90 degrees, a draw of 0.5 gives 45.
            const float theta = arcRadians * (1.0f - Draw());
            const float u2 = Draw();
            // The radius is linear in the draw, without the square root of the cones, so particles
            // are denser towards the centre.
            const float rho = 1e-5f * u2 + R * (1.0f - u2);
            const Vector3f p(rho * std::cos(theta), rho * std::sin(theta), 0.0f);
            finish(i, p, p, randomDirection);
            break;
        }
        case kShapeCircleEdge:
        {
            const float theta = arcRadians * (1.0f - Draw());
            const Vector3f p(R * std::cos(theta), R * std::sin(theta), 0.0f);
            finish(i, p, p, randomDirection);
            break;
        }
        case kShapeLine:
        {
            // The radius is half the line's length: x runs from +R at a draw of 0 to -R at 1.
            const float u1 = Draw();
            finish(i, Vector3f(R * (1.0f - u1) - R * u1, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), randomDirection);
            break;
        }
        default:
            // The mesh types: without mesh data the particles keep the
            // emitter origin and forward velocity.
            if (m_CachedMesh == nullptr || m_MeshData == nullptr || m_Triangles.empty())
                return;
            PlaceOnMesh(storage, i, scale, shapeMatrix, wantRotationAxes);
            break;
        }
    }
}

// Encloses the start points and the places reached by travelling d0 or d1 along the shape's
// directions. low and high bound the points, dLow and dHigh the components of the unit directions.
// A new shape in Start needs its case here as well.
void ShapeModule::CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& shapeScale, float d0,
                                  float d1) const
{
    const float R = radius;
    const float alpha = angle / 360.0f * kTwoPi;
    const float sinAlpha = std::sin(alpha);
    Vector3f low(-R, -R, -R);
    Vector3f high(R, R, R);
    Vector3f dLow(-1.0f, -1.0f, -1.0f);
    Vector3f dHigh(1.0f, 1.0f, 1.0f);
    switch (type)
    {
    case kShapeSphere:
    case kShapeSphereShell:
        break;
    case kShapeHemisphere:
    case kShapeHemisphereShell:
        low.z = 0.0f;
        dLow.z = 0.0f;
        break;
    case kShapeCone:
    case kShapeConeShell:
        // The base disc is flat, so only the directions give these cones any height.
        low.z = high.z = 0.0f;
        dLow = Vector3f(-sinAlpha, -sinAlpha, 0.0f);
        dHigh = Vector3f(sinAlpha, sinAlpha, 1.0f);
        break;
    case kShapeBox:
        high = Vector3f(boxX / 2.0f, boxY / 2.0f, boxZ / 2.0f);
        low = high * -1.0f;
        dLow = Vector3f(0.0f, 0.0f, 0.0f);
        dHigh = Vector3f(0.0f, 0.0f, 1.0f);
        break;
    case kShapeConeVolume:
    case kShapeConeVolumeShell:
    {
        // The slant pushes the rim outwards: radius 1, length 5 and angle 25 give e = 1 + 5 ·
        // 0.423 = 3.11, with a height of 5 · 0.906 = 4.53.
        const float e = R + length * sinAlpha;
        low = Vector3f(-e, -e, 0.0f);
        high = Vector3f(e, e, length * std::cos(alpha));
        dLow = Vector3f(-sinAlpha, -sinAlpha, 0.0f);
        dHigh = Vector3f(sinAlpha, sinAlpha, 1.0f);
        break;
    }
    case kShapeCircle:
    case kShapeCircleEdge:
        // Gives the flat circle some thickness, so that its box is not empty along z.
        low.z = -0.1f;
        high.z = 0.1f;
        break;
    case kShapeLine:
        low.y = low.z = -0.1f;
        high.y = high.z = 0.1f;
        dLow = Vector3f(0.0f, 0.0f, 0.0f);
        dHigh = Vector3f(0.0f, 1.0f, 0.0f);
        break;
    default:
        // Uses the bounds stored by ResolveMesh, which are zero when there is no mesh. The
        // directions stay at the full range because normals can point anywhere.
        low = m_MeshCenter - m_MeshExtents;
        high = m_MeshCenter + m_MeshExtents;
        break;
    }
    low = Vector3f(low.x * shapeScale.x, low.y * shapeScale.y, low.z * shapeScale.z);
    high = Vector3f(high.x * shapeScale.x, high.y * shapeScale.y, high.z * shapeScale.z);
    // The two flat cones are left out because their random directions stay inside the cone. For
    // the rest any direction can occur, so only the size of the distances matters, not their sign.
    if (randomDirection && type != kShapeCone && type != kShapeConeShell)
    {
        dLow = Vector3f(-1.0f, -1.0f, -1.0f);
        dHigh = Vector3f(1.0f, 1.0f, 1.0f);
        d0 = std::fabs(d0);
        d1 = std::fabs(d1);
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // A negative d0 swaps the two: directions from -0.4 to 0.4 with d0 = -2 give a = 0.8 and b
        // = -0.8. That is why both take part in the minimum and the maximum.
        const float a = dLow[axis] * d0;
        const float b = dHigh[axis] * d0;
        boundsMin[axis] = std::min({low[axis], low[axis] + dLow[axis] * d1, a, b});
        boundsMax[axis] = std::max({high[axis], high[axis] + dHigh[axis] * d1, a, b});
    }
}

// Carries the settings only; the owner, the cached mesh, its bounds and its table are set up again
// by Awake.
template <class TransferFunction> void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(radius, "radius");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxX, "boxX");
    transfer.Transfer(boxY, "boxY");
    transfer.Transfer(boxZ, "boxZ");
    transfer.Transfer(arc, "arc");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(randomDirection, "randomDirection");
    // Restores alignment after the run of bool fields.
    transfer.Align();
    // Compiled only for transfers that can convert older data, and run after the fields are read
    // because it tests type and overrides randomDirection.
    if constexpr (TransferFunction::IsConverting())
    {
        // Older cones always started in random directions.
        if (transfer.IsStoredVersionAtMost(1) && type == kShapeCone)
            randomDirection = true;
    }
}
KAVEL_INSTANTIATE_TRANSFER(ShapeModule)
