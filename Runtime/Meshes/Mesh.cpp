/*
 * Holds a mesh's CPU data and GPU buffers in two reference-counted records and keeps them in step.
 * Other holders may share either record, so edits to the geometry first unshare it and then work
 * on a private copy. Edits set the dirty bits in m_State; CreateMesh uploads what they name and
 * clears them. Loading runs Transfer, which fills the payload in raw or compressed form and marks
 * everything dirty, and AwakeAfterLoad then converts formats, uploads and drops the CPU data
 * nobody asked to keep. Caches and buffers derived from the skin are rebuilt on demand and must be
 * freed whenever the skin changes.
 */
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/HandleAllocator.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/MeshUpload.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <utility>

KAVEL_IMPLEMENT_CLASS(Mesh)

namespace
{
// Mesh ids: the index part of a handle, unique among loaded meshes.
struct MeshIdAllocator
{
    HandleAllocator ids{kMemDynamicArray};
};
RuntimeStatic<MeshIdAllocator> g_MeshIds(kMemResource, 16, "Meshes", "MeshIds");

// With this transfer flag a compressed mesh travels raw.
constexpr uint32_t kTransferRawMeshPayload = 0x4000;
constexpr int32_t kMeshSerializedVersion = 8;

// Fixed streams of skinned and blend-shape meshes: position, normal and
// tangent, which skinning rewrites, apart from the rest.
constexpr uint32_t kMeshSkinnedStreamMasks[kVertexStreamCount] = {0x83u, 0x7Cu, 0u, 0u};

// Reverses each pair of bytes, so the buffer is treated as 16-bit indices: 01 02 03 04 becomes 02
// 01 04 03. A second call restores the first order, which is why reading and writing share it.
void SwapIndexBytes(dynamic_array<uint8_t>& indices)
{
    // Comparing i + 1 with the size, not i with size - 1, keeps an empty buffer from wrapping
    // around and leaves an odd last byte untouched.
    for (size_t i = 0; i + 1 < indices.size(); i += 2)
        std::swap(indices[i], indices[i + 1]);
}

// Whether the field just transferred was in the data: the converting reader
// leaves fields a stored layout lacks as they were.
template <class TransferFunction> bool LastFieldWasStored(TransferFunction& transfer)
{
    // Only a converting reader has DidReadLastField, so the call has to be compiled out for the
    // other transfer types. The answer concerns the latest Transfer call alone: ask before moving
    // the next field.
    if constexpr (TransferFunction::IsConverting())
        return transfer.DidReadLastField();
    else
        return true;
}

// Layouts up to version 5 kept one array per channel where the vertex data
// is now; the arrays that hold elements become the mesh's channels.
void ReadStoredChannelArrays(ConvertingBinaryReader& transfer, Mesh& mesh)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc);
    dynamic_array<Vector2f> uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    StoredAsVector<dynamic_array<Vector3f>> storedVertices{vertices};
    StoredAsVector<dynamic_array<Vector2f>> storedUv0{uv0};
    StoredAsVector<dynamic_array<Vector2f>> storedUv1{uv1};
    StoredAsVector<dynamic_array<Vector4f>> storedTangents{tangents};
    StoredAsVector<dynamic_array<Vector3f>> storedNormals{normals};
    StoredAsVector<dynamic_array<ColorRGBA32>> storedColors{colors};
    transfer.Transfer(storedVertices, "m_Vertices", kMetaHideInEditor);
    transfer.Transfer(storedUv0, "m_UV", kMetaHideInEditor);
    transfer.Transfer(storedUv1, "m_UV1", kMetaHideInEditor);
    transfer.Transfer(storedTangents, "m_Tangents", kMetaHideInEditor);
    transfer.Transfer(storedNormals, "m_Normals", kMetaHideInEditor);
    transfer.Transfer(storedColors, "m_Colors", kMetaHideInEditor);

    struct StoredChannel
    {
        int32_t channel;
        const void* values;
        size_t count;
    };
    // Ties each stored array to the channel it becomes. The second UV array goes to the channel
    // after kVertexChannelTexCoord0.
    const StoredChannel stored[] = {
        {kVertexChannelPosition, vertices.data(), vertices.size()},
        {kVertexChannelNormal, normals.data(), normals.size()},
        {kVertexChannelTexCoord0, uv0.data(), uv0.size()},
        {kVertexChannelTexCoord0 + 1, uv1.data(), uv1.size()},
        {kVertexChannelTangent, tangents.data(), tangents.size()},
        {kVertexChannelColor, colors.data(), colors.size()},
    };
    // An array without elements adds no bit, so its channel is not created. A mesh stored with
    // positions and normals only gets exactly those two bits.
    uint32_t channels = 0;
    for (const StoredChannel& c : stored)
        if (c.count != 0)
            channels |= 1u << c.channel;
    // The positions set the vertex count. Without positions it is 0, and the copies below then
    // move nothing even if other arrays have elements.
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    uint32_t streams[kVertexStreamCount];
    // The layout depends on whether the mesh has a skin or blend shapes, so both must have been
    // read before this function runs.
    mesh.GetStreamsLayout(streams);
    mesh.ResizeVertices(count, channels, 0, kDefaultChannelFormats, streams);
    // A short array fills the first vertices; the rest keep what resizing left.
    VertexData& data = mesh.GetWritableMeshData().m_VertexData;
    for (const StoredChannel& c : stored)
        CopyPackedVertexChannel(data, c.channel, static_cast<uint8_t*>(const_cast<void*>(c.values)),
                                kDefaultChannelFormats[c.channel],
                                static_cast<uint32_t>(std::min<size_t>(count, c.count)), false);
}
} // namespace

// Both records exist from construction on, so the other methods use them without a null check.
Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Payload(KavelNew<SharedMeshData>(kMemVertexData)),
      m_Rendering(KavelNew<SharedMeshRenderingData>(kMemVertexData)), m_Users(*this, label)
{
}

// Gives up this mesh's references only; a record another holder acquired lives on until that
// holder releases it.
Mesh::~Mesh()
{
    m_CollisionData.Release();
    if (m_Payload != nullptr)
        m_Payload->ReleaseWithLabel(kMemVertexData);
    if (m_Rendering != nullptr)
        m_Rendering->ReleaseWithLabel(kMemVertexData);
}

// Adds a reference that the caller must release. While it is held, UnshareMeshData sees a count
// above one and moves the mesh to a copy, so geometry edits made through it do not reach the
// caller's record.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_Payload->AddRef();
    return m_Payload;
}

// Works like AcquireSharedMeshData for the record of device buffers: CreateMesh unshares it before
// uploading, so the caller keeps the handles it acquired.
SharedMeshRenderingData* Mesh::AcquireSharedMeshRenderingData() const
{
    m_Rendering->AddRef();
    return m_Rendering;
}

namespace
{
// Replaces a record other holders share by makeCopy's copy and drops this
// holder's reference to the old one.
template <class Record, class MakeCopy> void UnshareRecord(Record*& record, MakeCopy makeCopy)
{
    // A count of one means this mesh is the sole holder and may write in place. References into
    // the record then stay valid across the call; otherwise they point into the old record and
    // must be fetched again.
    if (record->GetRefCount() == 1)
        return;
    Record* copy = makeCopy(*record);
    // The release comes after the copy because it may drop the last reference to the record the
    // copy reads from.
    record->ReleaseWithLabel(kMemVertexData);
    record = copy;
}
} // namespace

void Mesh::UnshareMeshData()
{
    UnshareRecord(m_Payload,
                  [](const SharedMeshData& shared) { return KavelNew<SharedMeshData>(kMemVertexData, shared); });
}

// The new record receives the buffer handles of the old one, not new buffers, so right after the
// call both records name the same device buffers.
void Mesh::UnshareRenderingData()
{
    UnshareRecord(m_Rendering,
                  [](const SharedMeshRenderingData& shared)
                  {
                      SharedMeshRenderingData* copy = KavelNew<SharedMeshRenderingData>(kMemVertexData);
                      copy->CopyBufferHandles(shared);
                      return copy;
                  });
}

SharedMeshData& Mesh::GetWritableMeshData()
{
    UnshareMeshData();
    return *m_Payload;
}

// Yields the channel mask of each stream for a resize that should keep the current arrangement, or
// the fixed one when skinning or blend shapes rewrite vertices.
void Mesh::GetStreamsLayout(uint32_t masks[kVertexStreamCount]) const
{
    if (!m_Payload->m_Skin.empty() || !m_Shapes.channels.empty())
    {
        std::copy(kMeshSkinnedStreamMasks, kMeshSkinnedStreamMasks + kVertexStreamCount, masks);
        return;
    }
    m_Payload->m_VertexData.GetStreamChannelMasks(masks);
    // Stream 0 takes every channel the other streams do not claim, present or not, so a channel
    // added later has a stream too. With masks of 0x0C, 0 and 0 for streams 1 to 3, stream 0 gets
    // 0xF3.
    masks[0] = 0xFFu & ~(masks[1] | masks[2] | masks[3]);
}

uint32_t Mesh::GetVertexCount() const
{
    return m_Payload->GetVertexCount();
}

// Changes vertex count, channels and formats together. The caller passes the channels to have
// afterwards in channels, and in extraChannels those that must be processed even though count and
// mask stay the same.
void Mesh::ResizeVertices(uint32_t count, uint32_t channels, uint32_t extraChannels,
                          const ChannelFormat formats[kVertexChannelCount],
                          const uint32_t streamMasks[kVertexStreamCount])
{
    const VertexData& current = m_Payload->m_VertexData;
    // Formats and stream masks are not compared here, so a change of format alone is ignored
    // unless extraChannels names the channels concerned.
    if (count == current.GetVertexCount() && channels == current.GetChannelMask() && extraChannels == 0)
        return;
    UnshareMeshData();
    // Fetched after unsharing, since current may still refer to the record the mesh has just let
    // go.
    VertexData& data = m_Payload->m_VertexData;
    const uint32_t present = data.GetChannelMask();
    // The third argument holds the channels present now that the caller no longer lists: with 0x0B
    // present and 0x03 wanted it is 0x08.
    data.Resize(count, channels | extraChannels, present & ~channels, streamMasks, formats);
    // The skin has one entry per vertex and has to follow the count; added vertices get a default
    // BoneInfluence. An empty skin stays empty, as filling it would turn the mesh into a skinned
    // one.
    if (!m_Payload->m_Skin.empty())
        m_Payload->m_Skin.resize_initialized(count, BoneInfluence());
    m_State |= kVerticesDirty;
}

// Empties the geometry but leaves one default submesh. With keepVertexLayout the channels, formats
// and streams survive at zero vertices; otherwise the vertex data is replaced by an empty one.
void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    SharedMeshData& data = *m_Payload;
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    data.m_IndexBuffer = dynamic_array<uint8_t>(kMemVertexData);

    // Read before the vertex data is emptied, because SetChannelsDirty at the end needs the
    // channels that were there.
    const uint32_t previousChannels = data.m_VertexData.GetChannelMask();
    if (data.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            ChannelFormat formats[kVertexChannelCount];
            uint32_t streams[kVertexStreamCount];
            data.m_VertexData.GetChannelFormats(formats);
            data.m_VertexData.GetStreamChannelMasks(streams);
            ResizeVertices(0, previousChannels, 0, formats, streams);
        }
        else
        {
            VertexData empty;
            data.m_VertexData.Swap(empty);
            m_State |= kVerticesDirty;
        }
    }

    data.m_Skin = dynamic_array<BoneInfluence>(kMemGeometry);
    FreeSkinCaches();
    SetChannelsDirty(previousChannels, true);
}

// Records what the next upload must send and tells the users of the mesh. It uploads nothing
// itself.
void Mesh::SetChannelsDirty(uint32_t changedChannels, bool indicesChanged)
{
    if (changedChannels != 0)
        m_State |= kVerticesDirty;
    if (indicesChanged)
        m_State |= kIndicesDirty;
    // Collision shapes depend on positions and triangles alone, so a change to normals or colours
    // does not invalidate them.
    if ((changedChannels & (1u << kVertexChannelPosition)) != 0 || indicesChanged)
        m_CollisionData.MarkDirty();
    // Sent after the flags are set, so a listener that asks for the buffers at once can trigger
    // the upload.
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::NotifyUsers(const MessageIdentifier& message)
{
    MessageData data;
    data.SetPointer(this, kClassID);
    m_Users.SendMessage(message, data);
}

// Refreshes the mesh bounds, which take the blend shapes into account, and then those of each
// submesh. The submesh bounds live in the shared payload, hence the unsharing.
void Mesh::RecalculateBounds()
{
    UnshareMeshData();
    m_LocalAABB = CalculateMeshBounds(*m_Payload, m_Shapes);
    for (size_t i = 0; i < m_Payload->m_SubMeshes.size(); ++i)
        m_Payload->m_SubMeshes[i].localAABB = CalculateSubMeshBounds(*m_Payload, i);
}

// Leaves the bounds of the whole mesh as they are. The index is not checked and must be below the
// submesh count.
void Mesh::RecalculateSubMeshBounds(size_t subMesh)
{
    UnshareMeshData();
    m_Payload->m_SubMeshes[subMesh].localAABB = CalculateSubMeshBounds(*m_Payload, subMesh);
}

namespace
{
// Applies transform to the first three floats of a 32-bit float channel of
// at least minDimension components; other formats are left as copied.
template <class Transform>
void TransformMeshChannel(VertexData& data, int channel, uint8_t minDimension, Transform transform)
{
    const ChannelInfo& info = data.GetChannel(channel);
    if (!data.HasChannel(channel) || info.format != kChannelFormatFloat32 || info.dimension < minDimension)
        return;
    for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
    {
        // Only three floats are rewritten, so a fourth component, such as the w of a tangent,
        // keeps its copied value.
        float* value = reinterpret_cast<float*>(data.GetChannelPointer(channel, v).data);
        const Vector3f moved = transform(Vector3f(value[0], value[1], value[2]));
        value[0] = moved.x;
        value[1] = moved.y;
        value[2] = moved.z;
    }
}
} // namespace

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    const SharedMeshData& from = *source.m_Payload;
    SharedMeshData& to = *m_Payload;
    // Builds a separate copy of the source vertices and swaps it in; the previous vertex data ends
    // up in the local and is freed with it.
    VertexData copy(from.m_VertexData, from.m_VertexData.GetChannelMask());
    to.m_VertexData.Swap(copy);

    const Matrix3x3f linear(matrix);
    Matrix3x3f normalMatrix(matrix);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With scale (2,
    // 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0) and the tangent (1, -1, 0) becomes (2, -1,
    // 0); their dot product is still 0. The matrix must be invertible.
    normalMatrix.InvertTranspose();
    TransformMeshChannel(to.m_VertexData, kVertexChannelPosition, 3,
                         [&](const Vector3f& p) { return matrix.MultiplyPoint3(p); });
    TransformMeshChannel(to.m_VertexData, kVertexChannelNormal, 3,
                         [&](const Vector3f& n) { return Normalize(normalMatrix.MultiplyVector3(n)); });
    TransformMeshChannel(to.m_VertexData, kVertexChannelTangent, 3,
                         [&](const Vector3f& t) { return Normalize(linear.MultiplyVector3(t)); });

    to.m_IndexBuffer = from.m_IndexBuffer;
    to.m_SubMeshes = from.m_SubMeshes;
    to.m_Skin = from.m_Skin;
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionData.MarkDirty();
    SetChannelsDirty(to.m_VertexData.GetChannelMask(), true);
    FreeSkinCaches();
}

// Uploads the parts marked dirty from the CPU payload. Without a device it returns with the flags
// still set, so a later call can do the work.
void Mesh::CreateMesh()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    MeshUploadRequest request;
    request.vertices = (m_State & kVerticesDirty) != 0;
    request.indices = (m_State & kIndicesDirty) != 0;
    request.bufferMode = (m_State & kBufferModeBit) != 0 ? 1 : 0;
    request.bufferHint = (m_State & kBufferHintBit) != 0 ? 1 : 0;
    request.name = GetName();
    // The upload writes into the rendering record, which must not change under another holder.
    UnshareRenderingData();
    UploadMeshBuffers(*device, *m_Payload, *m_Rendering, request);
    m_State &= static_cast<uint8_t>(~(kVerticesDirty | kIndicesDirty));
    // The bone weight buffers are dropped with each upload; GetBoneWeightBuffer creates them again
    // when asked.
    ReleaseBoneWeightBuffers();
}

// If the mesh is neither readable nor keeps its vertices, AwakeAfterLoad may have freed them, and
// an upload would then replace good buffers with empty data.
void Mesh::UploadIfDirtyAndReadable()
{
    if ((m_IsReadable || m_KeepVertices) && IsDirty())
        CreateMesh();
}

// Uploads pending changes first, so the streams are assembled from current buffers. Without
// additionalStreams both of its records are passed as null.
bool Mesh::GetMeshBuffers(MeshBuffers& out, uint32_t wantedChannels, const Mesh* additionalStreams, bool append)
{
    UploadIfDirtyAndReadable();
    return AssembleMeshStreams(
        *m_Payload, *m_Rendering, additionalStreams != nullptr ? additionalStreams->m_Payload : nullptr,
        additionalStreams != nullptr ? additionalStreams->m_Rendering : nullptr, wantedChannels, append, out);
}

// Rewrites channels whose format the device cannot read as 32-bit floats. It has to run before the
// upload; the resize marks the vertices dirty.
void Mesh::ConvertUnsupportedFormats()
{
    const VertexData& data = m_Payload->m_VertexData;
    const GraphicsCaps& caps = GetGraphicsCaps();
    ChannelFormat formats[kVertexChannelCount];
    data.GetChannelFormats(formats);
    uint32_t converted = 0;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (!data.HasChannel(channel))
            continue;
        const uint8_t format = formats[channel].format;
        if ((format == kChannelFormatFloat16 && !caps.hasHalfVertexAttributes) ||
            (format == kChannelFormatSNorm8 && !caps.hasVertexFormat3))
        {
            formats[channel].format = kChannelFormatFloat32;
            // A converted normal is cut to three components: one stored as four SNorm8 values
            // becomes three floats.
            if (channel == kVertexChannelNormal)
                formats[channel].dimension = 3;
            converted |= 1u << channel;
        }
    }
    if (converted == 0)
        return;
    uint32_t streams[kVertexStreamCount];
    GetStreamsLayout(streams);
    // Count and channel mask are unchanged, so it is the converted mask that takes ResizeVertices
    // past its early return.
    ResizeVertices(data.GetVertexCount(), data.GetChannelMask(), converted, formats, streams);
}

// Takes effect at the next CreateMesh. It sets no dirty flag, so it causes no upload by itself.
void Mesh::SetBufferHint(bool hint)
{
    m_State = hint ? (m_State | kBufferHintBit) : (m_State & ~kBufferHintBit);
}

// Returns the skin itself for four bones, or a reduced form built on first use for two or one. The
// pointer belongs to the mesh and lasts until the skin changes or FreeSkinCaches runs. An empty
// skin or another bone count gives null.
const void* Mesh::GetBoneWeights(int bonesPerVertex)
{
    SharedMeshData& data = *m_Payload;
    const size_t count = data.m_Skin.size();
    if (count == 0)
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return data.m_Skin.data();
    // A cache of another length was built from an earlier skin.
    case 2:
        if (data.m_TwoBoneWeights.size() != count)
        {
            data.m_TwoBoneWeights.resize_uninitialized(count);
            BuildTwoBoneWeights(data.m_Skin.data(), count, data.m_TwoBoneWeights.data());
        }
        return data.m_TwoBoneWeights.data();
    case 1:
        if (data.m_OneBoneIndices.size() != count)
        {
            data.m_OneBoneIndices.resize_uninitialized(count);
            BuildOneBoneIndices(data.m_Skin.data(), count, data.m_OneBoneIndices.data());
        }
        return data.m_OneBoneIndices.data();
    default:
        return nullptr;
    }
}

VertexBuffer* Mesh::GetBoneWeightBuffer(int bonesPerVertex)
{
    const void* weights = GetBoneWeights(bonesPerVertex);
    if (weights == nullptr)
        return nullptr;
    // Must come before a buffer is created below, since CreateMesh releases all bone weight
    // buffers.
    UploadIfDirtyAndReadable();
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || m_Rendering->GetIndexBuffer() == nullptr)
        return nullptr;
    // Maps 4, 2 and 1 bones to slots 0, 1 and 2; GetBoneWeights has already turned down other
    // counts.
    const int slot = bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : 2;
    // A reference to the member, so the buffer created below is kept for later calls.
    VertexBuffer*& buffer = m_BoneWeightBuffers[slot];
    if (buffer == nullptr)
    {
        constexpr size_t kBytesPerVertex[3] = {sizeof(BoneInfluence), sizeof(BoneInfluence2), sizeof(int32_t)};
        buffer = device->CreateVertexBuffer();
        // The caches may be freed before the device reads: the data is copied.
        device->UpdateBuffer(buffer, 0, 0, kBytesPerVertex[slot] * m_Payload->m_Skin.size(), weights, 0);
    }
    return buffer;
}

// Without a device the handles are only forgotten. Clearing them makes a repeated call harmless.
void Mesh::ReleaseBoneWeightBuffers()
{
    for (VertexBuffer*& buffer : m_BoneWeightBuffers)
    {
        if (buffer == nullptr)
            continue;
        if (GfxDevice* device = GetGfxDevice())
            device->DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

// Call this after each change to the skin. GetBoneWeights compares only lengths, so a new skin of
// the same length would otherwise be served with the old weights.
void Mesh::FreeSkinCaches()
{
    m_Payload->FreeSkinCaches();
    m_MaxBoneIndex = kLargestBoneIndexUnknown;
    ReleaseBoneWeightBuffers();
}

// Tells whether the skin can index an array of boneCount bones. With a largest index of 23 it is
// true for 24 bones and false for 23; a negative largest index gives false. The search runs once
// and is remembered until FreeSkinCaches.
bool Mesh::BoneIndicesBelow(int32_t boneCount)
{
    if (m_MaxBoneIndex == kLargestBoneIndexUnknown)
        m_MaxBoneIndex = FindLargestBoneIndex(m_Payload->m_Skin.data(), m_Payload->m_Skin.size());
    return m_MaxBoneIndex >= 0 && m_MaxBoneIndex < boneCount;
}

void Mesh::AwakeAfterLoadThreaded()
{
    Super::AwakeAfterLoadThreaded();
    m_CollisionData.Cook(*this, m_MeshUsageFlags);
}

// The order matters: formats are converted before the upload so the device gets ones it can read,
// and CPU data is freed only after the upload has read it.
void Mesh::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    FreeSkinCaches();
    ConvertUnsupportedFormats();
    if (IsDirty())
        CreateMesh();
    // Skinning reads the CPU data: skinned meshes keep it.
    if (!m_IsReadable && m_Payload->m_Skin.empty())
    {
        // Holders that acquired the payload keep their vertices and indices; only this mesh's own
        // copy loses them.
        UnshareMeshData();
        if (!m_KeepVertices)
            m_Payload->m_VertexData.Deallocate();
        if (!m_KeepIndices)
            m_Payload->m_IndexBuffer = dynamic_array<uint8_t>(kMemVertexData);
    }
    // Zero means no id yet, so a mesh that is awakened again keeps the one it has.
    if (m_MeshID == 0 && g_MeshIds.Get() != nullptr)
        m_MeshID = g_MeshIds->ids.AllocateIndex();
}

// Users are told first, while the buffers and collision data still exist, and only then is the
// user list cleared.
void Mesh::CleanupBeforeDestroy()
{
    NotifyUsers(kOnDidModifyMeshDelete);
    m_Users.Clear();
    m_CollisionData.Release();
    // The buffers go with the mesh; a holder's record keeps only stale handles.
    UnshareRenderingData();
    m_Rendering->ReleaseBuffers();
    ReleaseBoneWeightBuffers();
    // With the buffers gone, everything counts as not uploaded.
    m_State |= kVerticesDirty | kIndicesDirty;
    if (m_MeshID != 0 && g_MeshIds.Get() != nullptr)
        g_MeshIds->ids.Free(m_MeshID);
    // Resetting the id keeps a second cleanup from freeing it twice.
    m_MeshID = 0;
    Super::CleanupBeforeDestroy();
}

// One function serves reading, writing and remapping, so the order of Transfer calls is the stored
// layout. Moving, adding or removing a call changes that layout.
template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kMeshSerializedVersion);
    if constexpr (TransferFunction::IsRemapping())
        return; // a mesh holds no object references
    else
    {
        // Unsharing here lets data and the references bound to its fields stay valid: later
        // unshare calls find a single holder and keep the record.
        UnshareMeshData();
        SharedMeshData& data = *m_Payload;
        StoredAsVector<dynamic_array<SubMesh>> subMeshes{data.m_SubMeshes};
        StoredAsVector<dynamic_array<Matrix4x4f>> bindPose{data.m_BindPose};
        StoredAsVector<dynamic_array<uint32_t>> boneNameHashes{m_BoneNameHashes};
        transfer.Transfer(subMeshes, "m_SubMeshes", kMetaHideInEditor);
        transfer.Transfer(m_Shapes, "m_Shapes", kMetaHideInEditor);
        transfer.Transfer(bindPose, "m_BindPose", kMetaHideInEditor);
        transfer.Transfer(boneNameHashes, "m_BoneNameHashes", kMetaHideInEditor);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMetaHideInEditor);
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMetaHideInEditor);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kMetaHideInEditor);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMetaHideInEditor);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMetaHideInEditor);
        transfer.Align();

        // Levels without a settings row are stored raw.
        MeshCompressionSettings settings{};
        const bool compressible = GetMeshCompressionSettings(m_MeshCompression, settings);
        // Chooses between two forms of the payload: raw fills the plain index, skin and vertex
        // fields, otherwise m_CompressedMesh carries it.
        const bool raw = !compressible || (transfer.GetFlags() & kTransferRawMeshPayload) != 0;
        // Both forms are always transferred to keep the layout fixed. For a compressed mesh the
        // plain fields go through these empty members, and the mesh's own arrays are not touched.
        DecompressedMesh unused;
        dynamic_array<uint8_t>& indexBuffer = raw ? data.m_IndexBuffer : unused.indexBuffer;
        dynamic_array<BoneInfluence>& skin = raw ? data.m_Skin : unused.skin;
        VertexData& vertexData = raw ? data.m_VertexData : unused.vertexData;
        // Index and vertex bytes are stored in the file's byte order: a
        // swapped write writes swapped copies, a swapped read swaps after.
        const bool swapPayload = transfer.ConvertEndianess() && TransferFunction::IsWriting();
        dynamic_array<uint8_t> swappedIndices(kMemTempAlloc);
        VertexData swappedVertices;
        if (swapPayload)
        {
            // Works on copies because the mesh stays in use after writing and its memory must keep
            // the native byte order.
            swappedIndices = indexBuffer;
            SwapIndexBytes(swappedIndices);
            VertexData copy(vertexData, vertexData.GetChannelMask());
            swappedVertices.Swap(copy);
            swappedVertices.SwapByteOrder();
        }
        StoredAsVector<dynamic_array<uint8_t>> storedIndices{swapPayload ? swappedIndices : indexBuffer};
        StoredAsVector<dynamic_array<BoneInfluence>> storedSkin{skin};
        transfer.Transfer(storedIndices, "m_IndexBuffer", kMetaHideInEditor);
        const bool indicesStored = LastFieldWasStored(transfer);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            if (transfer.ConvertEndianess() && indicesStored)
                SwapIndexBytes(indexBuffer);
        transfer.Transfer(storedSkin, "m_Skin", kMetaHideInEditor);
        transfer.Transfer(swapPayload ? swappedVertices : vertexData, "m_VertexData", kMetaHideInEditor);
        const bool verticesStored = LastFieldWasStored(transfer);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            if (transfer.ConvertEndianess() && verticesStored)
                vertexData.SwapByteOrder();
        // Runs after the shapes and the skin were read, as both decide the stream layout the
        // channels are placed in.
        if constexpr (TransferFunction::IsConverting())
            if (raw && transfer.IsStoredVersionAtMost(5))
                ReadStoredChannelArrays(transfer, *this);

        CompressedMesh compressed;
        if constexpr (TransferFunction::IsWriting())
            if (!raw)
                CompressMesh(compressed,
                             MeshPayloadView{&data.m_VertexData, data.m_IndexBuffer.data(), data.m_IndexBuffer.size(),
                                             data.m_Skin.data(), data.m_Skin.size()},
                             settings);
        transfer.Transfer(compressed, "m_CompressedMesh", kMetaHideInEditor);
        const bool compressedStored = LastFieldWasStored(transfer);
        if constexpr (TransferFunction::IsReading())
        {
            // A layout without the compressed form leaves the payload as it was.
            if (!raw && compressedStored)
            {
                uint32_t streams[kVertexStreamCount];
                GetStreamsLayout(streams);
                DecompressedMesh rebuilt;
                // The payload is replaced only when decompression succeeds; on failure it stays as
                // it was.
                if (DecompressMesh(compressed, streams, rebuilt))
                {
                    data.m_VertexData.Swap(rebuilt.vertexData);
                    data.m_IndexBuffer = std::move(rebuilt.indexBuffer);
                    data.m_Skin = std::move(rebuilt.skin);
                }
            }
            // Done once the index buffer is final, for raw and compressed meshes alike, so that
            // submesh ranges stay within it.
            data.ClampSubMeshesToIndexBuffer();
            // The skin read replaces the one the caches were built from.
            FreeSkinCaches();
        }

        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMetaHideInEditor);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMetaHideInEditor);

        // Baked collision meshes go to the physics module; none are written.
        dynamic_array<uint8_t> bakedConvex(kMemTempAlloc);
        dynamic_array<uint8_t> bakedTriangles(kMemTempAlloc);
        StoredAsVector<dynamic_array<uint8_t>> storedConvex{bakedConvex};
        StoredAsVector<dynamic_array<uint8_t>> storedTriangles{bakedTriangles};
        transfer.Transfer(storedConvex, "m_BakedConvexCollisionMesh", kMetaHideInEditor);
        transfer.Align();
        transfer.Transfer(storedTriangles, "m_BakedTriangleCollisionMesh", kMetaHideInEditor);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            // A baked mesh is used only if physics is present, the data is not empty and no
            // collision mesh of that kind is set already.
            IPhysics* physics = GetIPhysics();
            if (physics != nullptr && !bakedConvex.empty() && m_CollisionData.GetConvexMesh() == nullptr)
                m_CollisionData.SetConvexMesh(
                    physics->CreateCollisionMeshFromBytes(kPhysicsMeshConvex, bakedConvex.data(), bakedConvex.size()));
            if (physics != nullptr && !bakedTriangles.empty() && m_CollisionData.GetTriangleMesh() == nullptr)
                m_CollisionData.SetTriangleMesh(physics->CreateCollisionMeshFromBytes(
                    kPhysicsMeshTriangles, bakedTriangles.data(), bakedTriangles.size()));
            // Whatever was read still has to reach the device; AwakeAfterLoad sees these flags and
            // uploads.
            m_State |= kVerticesDirty | kIndicesDirty;
        }
    }
}

KAVEL_IMPLEMENT_SERIALIZE(Mesh)
