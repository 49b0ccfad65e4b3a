#pragma once

// The triangle-mesh asset: a payload shared copy-on-write with the render
// thread and jobs, device buffers rebuilt lazily after edits, blend shapes,
// skin, bounds, collision data and the objects that use the mesh.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Meshes/MeshCollision.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

struct DrawStreams;
class GfxDevice;
struct ColorRGBA;
struct ColorRGBA32;
struct Matrix4x4f;
class SharedMeshData;
class SharedMeshRenderingData;
struct MessageIdentifier;
struct Vector2f;
struct Vector3f;
struct Vector4f;

// What a draw of a mesh binds: index buffer, streams, declaration.
using MeshBuffers = DrawStreams;

// Copies one channel of count vertices between the vertex data and a packed
// array of `format` components, converting where the formats differ.
void CopyPackedVertexChannel(VertexData& data, int32_t channel, uint8_t* packed, ChannelFormat format, uint32_t count,
                             bool intoPacked);

class Mesh : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43)
    KAVEL_DECLARE_SERIALIZE(Mesh)

public:
    // State bits.
    static constexpr uint8_t kVerticesDirty = 1;
    static constexpr uint8_t kIndicesDirty = 2;
    static constexpr uint8_t kBufferModeBit = 4;
    static constexpr uint8_t kBufferHintBit = 8;

    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeAfterLoadThreaded() override;
    bool SkipInDependencyScan() const override { return true; }

    // The payload for reading on this thread.
    const SharedMeshData& GetSharedMeshData() const { return *m_Payload; }
    // A reference for another thread, which releases it
    // (ReleaseWithLabel(kMemVertexData)) when done.
    SharedMeshData* AcquireSharedMeshData() const;
    SharedMeshRenderingData* AcquireSharedMeshRenderingData() const;
    const SharedMeshRenderingData& GetSharedMeshRenderingData() const { return *m_Rendering; }
    // Copies the payload when another holder shares it; every edit calls it first.
    void UnshareMeshData();
    // Gives the mesh a rendering record of its own when another holder shares
    // it: the buffer handles are copied, the buffers are not.
    void UnshareRenderingData();
    // The payload for editing: unshared first.
    SharedMeshData& GetWritableMeshData();

    // Skinned meshes and meshes with blend-shape channels keep position,
    // normal and tangent in stream 0 and the rest in stream 1; others keep
    // their streams 1-3 and put every other channel into stream 0.
    void GetStreamsLayout(uint32_t masks[kVertexStreamCount]) const;
    // Rebuilds the vertex data when the count or the channel set differs or
    // extraChannels is not 0; resizes a non-empty skin with it.
    void ResizeVertices(uint32_t count, uint32_t channels, uint32_t extraChannels,
                        const ChannelFormat formats[kVertexChannelCount],
                        const uint32_t streamMasks[kVertexStreamCount]);
    uint32_t GetVertexCount() const;

    // Empties the geometry, blend shapes and skin; keepVertexLayout keeps the
    // channels (at 0 vertices). Bounds, bind poses and bone name hashes stay.
    void Clear(bool keepVertexLayout);

    // Edits for scripts and engine code (MeshEditing.cpp). Each checks its
    // input, unshares the payload, edits it, marks it dirty and tells the
    // users; a refusal logs an error and leaves the mesh as it was. Null
    // values or a count of 0 remove a channel other than the positions.
    bool SetVertices(const Vector3f* values, uint32_t count);
    bool SetNormals(const Vector3f* values, uint32_t count);
    bool SetTangents(const Vector4f* values, uint32_t count);
    bool SetColors32(const ColorRGBA32* values, uint32_t count);
    bool SetColors(const ColorRGBA* values, uint32_t count);
    // dim floats per vertex into texture coordinate channel uvIndex (0-3).
    bool SetUv(int32_t uvIndex, const float* values, int32_t dim, uint32_t count);
    // Each fills vertex-count elements, converted from the stored format.
    void GetVertices(Vector3f* dest) const;
    void GetColors32(ColorRGBA32* dest) const;
    void GetColors(ColorRGBA* dest) const;
    void GetUv(int32_t uvIndex, float* dest, int32_t dim) const;
    // dim (1-4) floats per vertex of any channel.
    void GetChannelFloats(int32_t channel, float* dest, int32_t dim) const;
    // Rebuilds the channel in the format unless it already has it; values are lost.
    void SetChannelFormat(int32_t channel, uint8_t format, uint8_t dimension);
    void RemoveChannel(int32_t channel);

    enum SetIndicesOptions : uint32_t
    {
        kIndices16Bit = 1,           // values are uint16 (else uint32)
        kIndicesSkipBounds = 2,      // leave the sub-mesh bounds alone
        kIndicesCollisionChanged = 4 // mark the collision data changed
    };
    void GetIndices(uint32_t subMesh, dynamic_array<int32_t>& indices) const;
    bool SetIndices(const void* values, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t options);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);
    uint32_t GetSubMeshCount() const;

    void SetChannelsDirty(uint32_t changedChannels, bool indicesChanged);
    // To every user, with the mesh as the message's data.
    void NotifyUsers(const MessageIdentifier& message);
    UserList& GetUsers() { return m_Users; }

    // Bounds of the positions and every blend shape at full weight, and each
    // sub-mesh's bounds. Callers that change bounds tell the users.
    void RecalculateBounds();
    void RecalculateSubMeshBounds(size_t subMesh);
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // Bounds known to the caller (no recalculation); the caller tells the users.
    void SetLocalAABB(const AABB& aabb) { m_LocalAABB = aabb; }

    // This mesh becomes source's geometry moved by matrix: positions by the
    // matrix, normals by its inverse transpose, tangents by its 3x3 part (w
    // kept), both normalised; other channels, indices, sub-meshes and skin
    // copied. Bind poses and blend shapes stay; the bounds are copied as
    // they are (the caller transforms them).
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // The device upload of the dirty parts.
    void CreateMesh();
    bool IsDirty() const { return (m_State & (kVerticesDirty | kIndicesDirty)) != 0; }
    void SetBufferHint(bool hint);

    // The buffers a draw binds for the wanted channels: this mesh's streams,
    // then additionalStreams' (its channels and format join the
    // declaration), then default streams for wanted channels neither has.
    // Uploads first when dirty and the CPU data is still there. Appending
    // adds only the streams to those already in out. False, out emptied,
    // without uploaded vertices or when more than four streams are needed.
    bool GetMeshBuffers(MeshBuffers& out, uint32_t wantedChannels, const Mesh* additionalStreams = nullptr,
                        bool append = false);

    // Channels in formats the device cannot read (16-bit floats without
    // half-float attributes, bytes without byte attributes) become 32-bit
    // floats, a normal with 3 components; the vertex count and other
    // channels stay.
    void ConvertUnsupportedFormats();

    // The skin for 4, 2 or 1 bones per vertex (BoneInfluence, BoneInfluence2
    // or int32 bone indices), the derived forms built on first use; null for
    // an empty skin or any other count.
    const void* GetBoneWeights(int bonesPerVertex);

    // A device vertex buffer of GetBoneWeights(bonesPerVertex) (32, 16 or 4
    // bytes per vertex), made and filled on first use; null without weights
    // or without a device index buffer after uploading what is pending.
    VertexBuffer* GetBoneWeightBuffer(int bonesPerVertex);

    // Both skin caches, the largest-bone-index cache and the bone-weight buffers.
    void FreeSkinCaches();
    // Every bone index is >= 0 and below boneCount. The largest index is found once.
    bool BoneIndicesBelow(int32_t boneCount);

    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    // One name hash per bone, matching the bind poses; 0 for no root bone name.
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, size_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    MeshCollisionData& GetCollisionData() { return m_CollisionData; }
    // 0 until the mesh has loaded; unique among loaded meshes.
    uint32_t GetMeshID() const { return m_MeshID; }

private:
    // A readable mesh (or one keeping its vertices) uploads pending edits;
    // an unreadable one was uploaded at load and has no CPU data left.
    void UploadIfDirtyAndReadable();
    void ReleaseBoneWeightBuffers();
    // Adds the channel in the format, or rebuilds it when its format differs.
    void EnsureChannel(int32_t channel, ChannelFormat format);
    bool SetChannelValues(int32_t channel, const void* values, uint32_t count, ChannelFormat format);

    SharedMeshData* m_Payload;
    SharedMeshRenderingData* m_Rendering;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_State = kVerticesDirty | kIndicesDirty;
    AABB m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes{kMemGeometry};
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    VertexBuffer* m_BoneWeightBuffers[3] = {}; // 4, 2 and 1 bones per vertex
    MeshCollisionData m_CollisionData;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    UserList m_Users;
};
