/*
 * Turns a mesh into a kit collision mesh, either directly or by way of bytes baked earlier.
 * Extraction checks vertices and indices, merges the sub-meshes into one 16-bit triangle list and
 * welds it; cooking passes the result to the kit's cooker, which writes into a MemoryStream that
 * the physics object then reads back. Failure travels upward as false, null or an empty byte
 * array, and what a failed extraction leaves in its output arrays is incomplete.
 */
#include "Runtime/Physics/CollisionMesh.h"

#include "Runtime/Core/Geometry/TriangleStrip.h"
#include "Runtime/Core/Geometry/VertexWelding.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <cstring>

using namespace physx;

// ---------------------------------------------------------------- MemoryStream

MemoryStream::MemoryStream(const void* buffer, uint32_t length)
    : m_Buffer(static_cast<uint8_t*>(const_cast<void*>(buffer))), m_OwnsBuffer(buffer == nullptr), m_Capacity(length)
{
    // A null buffer is what makes the stream own its memory. With length 0 it starts without an
    // allocation, and the first write makes one.
    if (m_OwnsBuffer)
        m_Buffer = length != 0 ? static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(kMemFile, length, 16)) : nullptr;
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        KAVEL_FREE(kMemFile, m_Buffer);
}

PxU32 MemoryStream::write(const void* source, PxU32 count)
{
    // A borrowed buffer came in as const, so a write is refused by reporting 0 bytes taken.
    if (!m_OwnsBuffer)
        return 0;
    // The buffer also grows when the write would fill it exactly. It gains 4096 bytes for small
    // writes and twice the count for larger ones: from capacity 0, a write of 10 bytes gives 4096
    // and a write of 5000 gives 10000.
    if (m_WrittenLength + count >= m_Capacity)
    {
        const uint32_t growth = count <= 4096 ? 4096 : 2 * count;
        auto* grown = static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(kMemFile, m_Capacity + growth, 16));
        // The old bytes move before their block is freed, and a pointer taken from GetBuffer
        // earlier is stale after such a write.
        if (m_WrittenLength != 0)
            std::memcpy(grown, m_Buffer, m_WrittenLength);
        if (m_Buffer != nullptr)
            KAVEL_FREE(kMemFile, m_Buffer);
        m_Buffer = grown;
        m_Capacity += growth;
    }
    if (count != 0)
        std::memcpy(m_Buffer + m_WrittenLength, source, count);
    m_WrittenLength += count;
    return count;
}

// Reading has its own position, apart from the written length, so a stream just written is read
// from its start without a rewind. Near the end the count is cut: with 10 bytes left, a request
// for 16 copies and returns 10, and the next returns 0.
PxU32 MemoryStream::read(void* destination, PxU32 count)
{
    // The grown tail of an owned stream was never written: it is not data.
    const uint32_t end = m_OwnsBuffer ? m_WrittenLength : m_Capacity;
    const uint32_t available = end > m_ReadPosition ? end - m_ReadPosition : 0;
    const uint32_t n = count < available ? count : available;
    if (n != 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}

// ---------------------------------------------------------------- extraction

namespace
{
const char* CollisionTopologyName(int32_t topology)
{
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    return topology >= 0 && topology <= 5 ? kNames[topology] : "Unknown type";
}

void LogCollisionMeshError(const Mesh& mesh, const std::string& text)
{
    const std::string message = text + " " + GetMeshDescriptionForLog(mesh);
    LogMessage(message.c_str(), 0, "", 0, kLogModeError, mesh.GetInstanceID());
}

bool IsFinitePosition(const Vector3f& p)
{
    const float values[3] = {p.x, p.y, p.z};
    for (float value : values)
    {
        // An exponent with its eight bits all set marks infinity or NaN. 1.0f is 0x3F800000 and
        // passes; infinity is 0x7F800000 and fails. Testing the bits keeps the check working even
        // where the compiler assumes finite math.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        if ((bits & 0x7F800000u) == 0x7F800000u)
            return false;
    }
    return true;
}
} // namespace

std::string GetMeshDescriptionForLog(const Mesh& mesh)
{
    // Meshes record no asset path at run time.
    return std::string("Mesh asset path \"\" Mesh name \"") + mesh.GetName() + "\"";
}

bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    // A damaged mesh can claim vertices its data does not hold (no position
    // channel, or fewer bytes than the count needs): it has none to extract.
    const VertexData& vertexData = mesh.GetSharedMeshData().m_VertexData;
    // The product is taken in 64 bits: 268435456 vertices of 16 bytes would wrap to 0 in 32 bits
    // and pass.
    if (!vertexData.HasChannel(kVertexChannelPosition) ||
        static_cast<uint64_t>(vertexCount) * vertexData.GetVertexSize() > vertexData.GetDataSize())
        return false;
    if (!mesh.IsReadable())
    {
        LogCollisionMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as "
                                    "non-accessible.");
        return false;
    }

    positions.resize_uninitialized(vertexCount);
    mesh.GetVertices(positions.data());
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& p = positions[i];
        if (!IsFinitePosition(p))
        {
            LogCollisionMeshError(mesh, FormatString("Failed extracting collision mesh because vertex at index %i "
                                                     "contains a non-finite value (%f, %f, %f).",
                                                     static_cast<int>(i), p.x, p.y, p.z));
            return false;
        }
    }

    const SharedMeshData& data = mesh.GetSharedMeshData();
    indices.clear();
    for (uint32_t s = 0; s < data.m_SubMeshes.size(); ++s)
    {
        const uint16_t* source = data.GetSubMeshIndexData(s);
        const uint32_t count = data.GetSubMeshIndexCountInBuffer(s);
        if (source == nullptr || count == 0)
        {
            LogCollisionMeshError(mesh, FormatString("Failed getting triangles. Submesh %u has no indices.", s));
            return false;
        }
        const int32_t topology = data.m_SubMeshes[s].topology;
        // Sub-meshes append to one list; start marks where this one begins, so the range check
        // below looks at the new indices only.
        const size_t start = indices.size();
        if (topology == 0)
        {
            indices.resize_uninitialized(start + count);
            std::memcpy(indices.data() + start, source, count * sizeof(uint16_t));
        }
        else if (topology == 1)
        {
            // The array is sized before the strip is unrolled into it, so both calls must work on
            // the same source and count; 4 triangles take 12 indices.
            indices.resize_uninitialized(start + 3 * CountStripTriangles(source, count));
            StripToTriangles(source, count, indices.data() + start);
        }
        else
        {
            std::string text = FormatString("Failed to extract collision data: Submesh %u uses unsupported primitive "
                                            "type \"%s\". Please use either \"%s\" or \"%s\".",
                                            s, CollisionTopologyName(topology), "TriangleStrip", "Triangles");
            if (topology == 2)
                text += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            LogCollisionMeshError(mesh, text);
            return false;
        }
        // Stored meshes may name vertices they do not have; the weld and the
        // kit would read past the positions.
        for (size_t i = start; i < indices.size(); ++i)
        {
            if (indices[i] >= vertexCount)
            {
                LogCollisionMeshError(mesh, FormatString("Failed to extract collision data: Submesh %u has an index "
                                                         "beyond the vertex count.",
                                                         s));
                return false;
            }
        }
    }

    dynamic_array<float> noAttributes(kMemTempAlloc);
    if (vertexCount > kMaxWeldVertices)
    {
        // More vertices than 16-bit indices reach: nothing can be welded.
        remap.clear();
        return true;
    }
    // With no attributes passed, position is all the weld has to compare. The positions may come
    // back fewer than vertexCount, which is why cooking takes its counts from the arrays.
    WeldVertices(positions, noAttributes, indices, remap);
    return true;
}

// ---------------------------------------------------------------- cooking

bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int32_t options,
                       PxOutputStream& stream)
{
    PxCooking* cooking = GetPhysicsKitObjects().cooking;
    if (cooking == nullptr)
        return false;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    if (!ExtractCollisionMeshData(mesh, positions, indices, remap))
        return false;
    if (options != 0)
    {
        for (Vector3f& p : positions)
            p = transform.MultiplyPoint3(p);
    }

    if (convex)
    {
        // The kit computes the hull from the points alone, so the triangle list and the flip
        // option play no part here. Extraction still went over the indices, so a mesh with a bad
        // sub-mesh is refused for convex use too.
        PxConvexMeshDesc desc;
        desc.points.count = static_cast<PxU32>(positions.size());
        desc.points.stride = sizeof(Vector3f);
        desc.points.data = positions.data();
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream);
    }
    // The descriptor only points at the local arrays, which live until the cook call has returned.
    // A triangle is three 16-bit indices, 6 bytes, so 36 indices make 12 triangles; without the
    // 16-bit flag the kit would read them as 32-bit values.
    PxTriangleMeshDesc desc;
    desc.points.count = static_cast<PxU32>(positions.size());
    desc.points.stride = sizeof(Vector3f);
    desc.points.data = positions.data();
    desc.triangles.count = static_cast<PxU32>(indices.size() / 3);
    desc.triangles.stride = 3 * sizeof(uint16_t);
    desc.triangles.data = indices.data();
    desc.flags = (options & kCollisionCookFlipNormals) != 0
                     ? static_cast<PxU16>(PxMeshFlag::e16_BIT_INDICES | PxMeshFlag::eFLIPNORMALS)
                     : static_cast<PxU16>(PxMeshFlag::e16_BIT_INDICES);
    desc.materialIndices = nullptr;
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

void* CreateCollisionMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int32_t options)
{
    PxPhysics* physics = GetPhysicsKitObjects().physics;
    if (physics == nullptr)
        return nullptr;
    // One owning stream serves both ends: the cooker fills it, then the kit reads it. The kit
    // builds its mesh during the create call, so the stream may die on return.
    MemoryStream stream(nullptr, 0);
    if (!CookCollisionMesh(mesh, convex, transform, options, stream))
        return nullptr;
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

void BakeCollisionMesh(const Mesh& mesh, bool convex, uint32_t targetPlatform, dynamic_array<uint8_t>& bytes)
{
    PxCooking* cooking = GetPhysicsKitObjects().cooking;
    bytes.clear();
    if (cooking == nullptr)
        return;
    // The cooker is shared, so its parameters are put back on success and failure alike. A return
    // added between the two setParams calls would leave later cooks aimed at targetPlatform.
    const PxCookingParams saved = cooking->getParams();
    PxCookingParams forTarget = saved;
    forTarget.targetPlatform = targetPlatform;
    cooking->setParams(forTarget);
    MemoryStream stream(nullptr, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Options 0 leaves the positions untransformed; the identity only fills the parameter. The
    // bytes are copied out because the stream frees its buffer when the function ends.
    if (CookCollisionMesh(mesh, convex, identity, 0, stream))
        bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetWrittenLength());
    else
        bytes = dynamic_array<uint8_t>(bytes.get_memory_label());
    cooking->setParams(saved);
}

void* CreateCollisionMeshFromBytes(bool convex, const void* bytes, uint32_t length)
{
    PxPhysics* physics = GetPhysicsKitObjects().physics;
    if (physics == nullptr || bytes == nullptr)
        return nullptr;
    // This stream borrows the bytes and does not free them, so the caller must keep them alive
    // during the call. The convex argument has to match the one they were baked with.
    MemoryStream stream(bytes, length);
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}
