/*
 * Turns serialized lighting data into in-memory objects and keeps the per-cluster albedo and
 * emission that feed the solver. Each tagged-blob reader opens the stream through one shared
 * helper, checks its blocks against their declared counts and only then allocates a single block
 * for header and arrays. Material colours go in two stages: texels are averaged per cluster into a
 * workspace, and the workspace is then copied into a colour buffer under that buffer's lock.
 * Workspaces and buffers are built in memory the caller supplies, so the matching size function
 * has to be asked first. The debug getters at the end copy out single sample points.
 */
#include "Platform/LightingKit/LightingKitData.h"
#include "Platform/LightingKit/KitStreamRead.h"

#include <cstring>
#include <string>
#include <vector>

namespace Enlighten
{
namespace
{
using Geo::BlockReader;
using Geo::GeoBytes;

// Kept apart because callers report them differently: a wrong magic is reported under the reader's
// name, a wrong version fails silently, and corruption is reported only by readers that ask for
// it.
enum class KitBlobStatus
{
    kOk,
    kBadMagic,
    kBadVersion,
    kCorrupt,
};

struct KitBlobBlock
{
    u32 tag;
    GeoBytes bytes;
};
using KitBlobBlocks = std::vector<KitBlobBlock, Geo::GeoStlAllocator<KitBlobBlock>>;

// Layout: magic, version, block count, then for each block a tag, a byte length and that many
// bytes. Magic and version are checked before the count is read, so a foreign or differently
// versioned stream is turned away before any block is loaded. After a failure the list may still
// hold the blocks read so far.
KitBlobStatus ReadKitBlob(Geo::IGeoStream& stream, u32 version, KitBlobBlocks& blocks)
{
    u32 magic = 0, blobVersion = 0, count = 0;
    if (!Geo::ReadStreamU32(stream, magic))
        return KitBlobStatus::kCorrupt;
    if (magic != kBlobMagic)
        return KitBlobStatus::kBadMagic;
    if (!Geo::ReadStreamU32(stream, blobVersion))
        return KitBlobStatus::kCorrupt;
    if (blobVersion != version)
        return KitBlobStatus::kBadVersion;
    if (!Geo::ReadStreamU32(stream, count))
        return KitBlobStatus::kCorrupt;
    // The block list grows with blocks that really arrive.
    for (u32 i = 0; i < count; ++i)
    {
        KitBlobBlock block;
        u32 length = 0;
        if (!Geo::ReadStreamU32(stream, block.tag) || !Geo::ReadStreamU32(stream, length) ||
            !Geo::ReadStreamBytes(stream, length, block.bytes))
            return KitBlobStatus::kCorrupt;
        blocks.push_back(std::move(block));
    }
    // The stream's own state decides last, so an error it has latched while the reads seemed to
    // succeed still counts as corruption.
    return stream.IsOk() ? KitBlobStatus::kOk : KitBlobStatus::kCorrupt;
}

// The one block with this tag, or null when it is missing or repeated.
const GeoBytes* FindKitBlock(const KitBlobBlocks& blocks, u32 tag)
{
    const GeoBytes* found = nullptr;
    for (const KitBlobBlock& b : blocks)
    {
        if (b.tag != tag)
            continue;
        if (found != nullptr)
            return nullptr;
        found = &b.bytes;
    }
    return found;
}

// The reader's name leads the message, for example "ReadRadSystemCore failed : corrupt data".
void ReportKitReadFailure(const char* reader, const char* what)
{
    const std::string message = std::string(reader) + " failed : " + what;
    Geo::ReportError(message.c_str());
}

// One reader's blob: reads it, hands out its blocks and reports failures
// under the reader's name.
class KitBlobRead
{
public:
    KitBlobRead(const char* reader, bool reportCorrupt) : m_Reader(reader), m_ReportCorrupt(reportCorrupt) {}

    bool Open(Geo::IGeoStream& stream, u32 version)
    {
        switch (ReadKitBlob(stream, version, m_Blocks))
        {
        case KitBlobStatus::kOk:
            return true;
        case KitBlobStatus::kBadMagic:
            ReportKitReadFailure(m_Reader, "invalid data format");
            return false;
        case KitBlobStatus::kBadVersion:
            return false;
        case KitBlobStatus::kCorrupt:
            Corrupt();
            return false;
        }
        return false;
    }
    // The block with this tag; a missing or repeated one is corrupt.
    const GeoBytes* Block(u32 tag)
    {
        const GeoBytes* block = FindKitBlock(m_Blocks, tag);
        if (block == nullptr)
            Corrupt();
        return block;
    }
    // Returns a null pointer constant so that a reader of any result type can report and leave in
    // one statement, as in return blob.Corrupt().
    std::nullptr_t Corrupt()
    {
        if (m_ReportCorrupt)
            ReportKitReadFailure(m_Reader, "corrupt data");
        return nullptr;
    }

private:
    const char* m_Reader;
    // False silences only the "corrupt data" message; a wrong magic is still reported.
    bool m_ReportCorrupt;
    // Owns the bytes that Block hands out, so those pointers must not outlive this object.
    KitBlobBlocks m_Blocks;
};

// Rounds up to a multiple of 16: 0 stays 0, 1 and 16 give 16, 17 gives 32.
size_t AlignKitSize(size_t n)
{
    return (n + 15) & ~size_t(15);
}

// One allocation holding a header and its arrays; sizes are checked by the
// callers against blocks already in memory, so they cannot overflow.
template <class T> T* AllocateKitObject(size_t arrayBytes, u8*& arrays)
{
    // The header is padded to a multiple of 16, so the arrays behind it start at a 16-byte offset
    // from the allocation. The same rounded size has to be used here, in the fill and in the array
    // pointer.
    u8* memory = static_cast<u8*>(Geo::GeoAlloc(AlignKitSize(sizeof(T)) + arrayBytes));
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, AlignKitSize(sizeof(T)) + arrayBytes);
    arrays = memory + AlignKitSize(sizeof(T));
    // Constructed after the zero fill, so member initialisers of T are not wiped. Only the header
    // is constructed; the array elements start as plain zero bytes.
    return new (memory) T();
}

bool IsFiniteKitValue(float v)
{
    // NaN fails the comparison with itself, and both infinities fail the range test. The limit
    // lies just under the largest float, so the few finite values beyond 3.4e38 are refused too.
    return v == v && v <= 3.4e38f && v >= -3.4e38f;
}
} // namespace

// The unnamed second argument is ignored; the accepted version is the constant passed to Open.
// Null means the blob was refused or memory ran out, and the latter is not reported as corruption.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, u32)
{
    KitBlobRead blob("ReadInputWorkspace", true);
    const GeoBytes* header = nullptr;
    const GeoBytes* points = nullptr;
    if (!blob.Open(stream, kInputWorkspaceVersion) || !(header = blob.Block(kBlockHeader)) || !(points = blob.Block(kBlockPoints)))
        return nullptr;
    GeoGuid id;
    u32 pointCount = 0, clusterCount = 0;
    BlockReader h(header->data(), header->size());
    // A stored point takes 28 bytes: three position floats, three normal floats and a 32-bit
    // cluster index, so 2 points need exactly 56. The product is taken in 64 bits so that a huge
    // count cannot wrap round to match a small block. Passing this test also ties the allocation
    // below to data already in memory.
    if (!h.Guid(id) || !h.U32(pointCount) || !h.U32(clusterCount) || points->size() != u64(pointCount) * 28)
        return blob.Corrupt();
    u8* arrays = nullptr;
    InputWorkspace* ws = AllocateKitObject<InputWorkspace>(size_t(pointCount) * sizeof(InputSamplePoint), arrays);
    if (ws == nullptr)
        return nullptr;
    ws->m_SystemId = id;
    ws->m_PointCount = pointCount;
    ws->m_ClusterCount = clusterCount;
    ws->m_Points = reinterpret_cast<InputSamplePoint*>(arrays);
    BlockReader p(points->data(), points->size());
    for (u32 i = 0; i < pointCount; ++i)
    {
        InputSamplePoint& s = ws->m_Points[i];
        // Once false it short-circuits the remaining reads of this point, and the point is judged
        // once at the end.
        bool ok = true;
        for (float& v : s.m_Position)
            ok = ok && p.F32(v) && IsFiniteKitValue(v);
        for (float& v : s.m_Normal)
            ok = ok && p.F32(v) && IsFiniteKitValue(v);
        // Every stored index is below the cluster count, so per-cluster arrays of that size can be
        // indexed with it directly. With zero clusters only a workspace of zero points passes.
        ok = ok && p.U32(s.m_ClusterIndex) && s.m_ClusterIndex < clusterCount;
        if (!ok)
        {
            // The half-filled workspace belongs to nobody else yet, so it has to be freed before
            // leaving.
            DeleteInputWorkspace(ws);
            return blob.Corrupt();
        }
    }
    return ws;
}

// Reads the block twice: the first pass validates it and adds up the texels to size the
// allocation, the second fills the arrays. Apart from a wrong magic, failures return null without
// a message.
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream)
{
    KitBlobRead blob("ReadClusterAlbedoWorkspaceMaterialData", false);
    const GeoBytes* block = nullptr;
    if (!blob.Open(stream, kClusterAlbedoMaterialVersion) || !(block = blob.Block(kBlockHeader)))
        return nullptr;
    // First pass: counts, each bounded by the bytes of the block.
    BlockReader r(block->data(), block->size());
    u32 clusterCount = 0;
    // 20 bytes is the smallest cluster record, a 16-byte GUID and a 4-byte texel count, so a count
    // the block could not hold is refused before the loop.
    if (!r.U32(clusterCount) || !r.Holds(clusterCount, 20))
        return nullptr;
    u64 texelTotal = 0;
    for (u32 c = 0; c < clusterCount; ++c)
    {
        GeoGuid g;
        u32 n = 0;
        if (!r.Guid(g) || !r.U32(n) || !r.Holds(n, 4))
            return nullptr;
        for (u32 i = 0; i < n; ++i)
        {
            u32 skip;
            r.U32(skip);
        }
        texelTotal += n;
    }
    // Bytes left over after the last cluster mean that the counts and the block disagree, so the
    // whole block is refused.
    if (!r.AtEnd())
        return nullptr;
    u8* arrays = nullptr;
    // Rounded up so that the texel indices, which follow the cluster entries in the same
    // allocation, also start at a 16-byte offset.
    const size_t clusterBytes = AlignKitSize(size_t(clusterCount) * sizeof(ClusterMaterialEntry));
    ClusterAlbedoWorkspaceMaterialData* data =
        AllocateKitObject<ClusterAlbedoWorkspaceMaterialData>(clusterBytes + size_t(texelTotal) * 4, arrays);
    if (data == nullptr)
        return nullptr;
    data->m_ClusterCount = clusterCount;
    // The narrowing loses nothing: each index took 4 bytes of a block whose length is itself a
    // 32-bit number.
    data->m_TexelIndexCount = u32(texelTotal);
    data->m_Clusters = reinterpret_cast<ClusterMaterialEntry*>(arrays);
    data->m_TexelIndices = reinterpret_cast<u32*>(arrays + clusterBytes);
    // The second pass ignores the read results because the same bytes were read in the same order
    // by the first. Any change to the record layout has to be made in both passes.
    BlockReader f(block->data(), block->size());
    u32 skipCount;
    f.U32(skipCount);
    u32 next = 0;
    for (u32 c = 0; c < clusterCount; ++c)
    {
        ClusterMaterialEntry& e = data->m_Clusters[c];
        f.Guid(e.m_InstanceId);
        f.U32(e.m_TexelCount);
        // All clusters share one index array and each entry marks its slice. With texel counts 3
        // and 2, the first cluster starts at 0, the second at 3, and next ends at 5.
        e.m_FirstTexel = next;
        for (u32 i = 0; i < e.m_TexelCount; ++i)
            f.U32(data->m_TexelIndices[next++]);
    }
    return data;
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, u32)
{
    KitBlobRead blob("ReadRadSystemCore", true);
    const GeoBytes* header = nullptr;
    const GeoBytes* texels = nullptr;
    if (!blob.Open(stream, kRadSystemCoreVersion) || !(header = blob.Block(kBlockHeader)) ||
        !(texels = blob.Block(kBlockTexelPoints)))
        return nullptr;
    GeoGuid id;
    u32 w = 0, h = 0, aw = 0, ah = 0;
    BlockReader hr(header->data(), header->size());
    // The limit of 0x7fffffff lets each dimension fit the signed fields below. It also keeps width
    // × height × 4 under 2^64, so the comparison with the block size cannot wrap. A 4 × 2 output
    // needs exactly 32 bytes, one 32-bit point index per texel.
    if (!hr.Guid(id) || !hr.U32(w) || !hr.U32(h) || !hr.U32(aw) || !hr.U32(ah) || w > 0x7fffffffu ||
        h > 0x7fffffffu || aw > 0x7fffffffu || ah > 0x7fffffffu || u64(w) * h * 4 != texels->size())
        return blob.Corrupt();
    u8* arrays = nullptr;
    RadSystemCore* core = AllocateKitObject<RadSystemCore>(texels->size(), arrays);
    if (core == nullptr)
        return nullptr;
    core->m_SystemId = id;
    core->m_OutputWidth = s32(w);
    core->m_OutputHeight = s32(h);
    core->m_AlbedoWidth = s32(aw);
    core->m_AlbedoHeight = s32(ah);
    core->m_TexelPoints = reinterpret_cast<s32*>(arrays);
    BlockReader tr(texels->data(), texels->size());
    for (u64 i = 0; i < u64(w) * h; ++i)
    {
        tr.S32(core->m_TexelPoints[i]);
        // -1 marks a texel without a sample point; anything lower is corrupt. There is no upper
        // check, as nothing read here tells how many points the system has.
        if (core->m_TexelPoints[i] < -1)
        {
            DeleteRadSystemCore(core);
            return blob.Corrupt();
        }
    }
    return core;
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, u32)
{
    KitBlobRead blob("ReadRadProbeSetCore", true);
    const GeoBytes* header = nullptr;
    if (!blob.Open(stream, kRadProbeSetCoreVersion) || !(header = blob.Block(kBlockHeader)))
        return nullptr;
    GeoGuid id;
    u32 count = 0;
    BlockReader r(header->data(), header->size());
    // The count has to fit a signed 32-bit integer, the type in which probe sets keep their probe
    // count.
    if (!r.Guid(id) || !r.U32(count) || count > 0x7fffffffu)
        return blob.Corrupt();
    u8* arrays = nullptr;
    RadProbeSetCore* core = AllocateKitObject<RadProbeSetCore>(0, arrays);
    if (core == nullptr)
        return nullptr;
    core->m_ProbeSetId = id;
    core->m_ProbeCount = count;
    return core;
}

// Unlike the other readers this one expects no magic, version or tags, just a length and that many
// bytes. Every failure returns null without a message.
VisibilityData* ReadVisibilityData(Geo::IGeoStream& stream)
{
    u32 length = 0;
    GeoBytes bytes;
    if (!Geo::ReadStreamU32(stream, length) || !Geo::ReadStreamBytes(stream, length, bytes) || !stream.IsOk())
        return nullptr;
    u8* arrays = nullptr;
    VisibilityData* data = AllocateKitObject<VisibilityData>(length, arrays);
    if (data == nullptr)
        return nullptr;
    data->m_Length = length;
    data->m_Bytes = arrays;
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (length > 0)
        std::memcpy(arrays, bytes.data(), length);
    return data;
}

// The arrays live in the same allocation as the header, so this one delete gives back everything
// and array pointers taken from the object die with it. The same holds for the delete functions
// below.
void DeleteInputWorkspace(InputWorkspace* workspace)
{
    Geo::GeoDelete(workspace);
}

void DeleteClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data)
{
    Geo::GeoDelete(data);
}

void DeleteRadSystemCore(RadSystemCore* core)
{
    Geo::GeoDelete(core);
}

void DeleteRadProbeSetCore(RadProbeSetCore* core)
{
    Geo::GeoDelete(core);
}

void DeleteVisibilityData(VisibilityData* data)
{
    Geo::GeoDelete(data);
}

// The level picks a texture, not a mip: 0 is the output texture and 1 the albedo texture. On
// false, width and height are left as they were.
bool GetTextureSize(const RadSystemCore* core, s32 level, s32& width, s32& height)
{
    if (core == nullptr || (level != 0 && level != 1))
        return false;
    width = level == 0 ? core->m_OutputWidth : core->m_AlbedoWidth;
    height = level == 0 ? core->m_OutputHeight : core->m_AlbedoHeight;
    return true;
}

// ---- Material buffers ----------------------------------------------------

namespace
{
// Header plus four floats (16 bytes) per cluster; 0 for a null workspace. The creation function
// below relies on the same layout.
size_t KitColourBufferSize(const InputWorkspace* workspace)
{
    return workspace ? AlignKitSize(sizeof(ClusterColourBuffer)) + size_t(workspace->m_ClusterCount) * 16 : 0;
}

template <class T> T* CreateKitColourBuffer(const InputWorkspace* workspace, void* memory)
{
    if (workspace == nullptr || memory == nullptr)
        return nullptr;
    // Built in place, so the memory stays the caller's and must hold at least the calculated size.
    // The values start at zero, which is black until the first copy.
    T* buffer = new (memory) T();
    buffer->m_ClusterCount = workspace->m_ClusterCount;
    buffer->m_Values = reinterpret_cast<float*>(static_cast<u8*>(memory) + AlignKitSize(sizeof(ClusterColourBuffer)));
    std::memset(buffer->m_Values, 0, size_t(buffer->m_ClusterCount) * 16);
    return buffer;
}

bool CopyClustersToKitBuffer(const float* source, u32 clusterCount, ClusterColourBuffer* buffer)
{
    if (buffer == nullptr || buffer->m_ClusterCount != clusterCount)
        return false;
    // The lock covers the whole copy, so code that reads under the same lock never sees a mixture
    // of old and new clusters.
    std::lock_guard<std::mutex> lock(buffer->m_Lock);
    std::memcpy(buffer->m_Values, source, size_t(clusterCount) * 16);
    return true;
}

// The gate for both texture averages. The pitch may exceed width × 4 for padded rows but not fall
// below it. A texture with a zero dimension passes here, and the averaging then fails at the first
// texel index it meets.
bool KitMaterialInputsMatch(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                            const TextureParameters& texture, s32 format)
{
    return workspace != nullptr && data != nullptr && workspace->m_ClusterCount == data->m_ClusterCount &&
           format == kTextureFormatRGBA8 && texture.m_Texels != nullptr && texture.m_Width >= 0 &&
           texture.m_Height >= 0 && texture.m_RowPitch >= texture.m_Width * 4;
}

// The mean over a cluster's texels of rgb / 255, scaled per texel by
// scale(alpha); false when a texel lies outside the texture.
template <class Scale>
bool AverageKitClusterTexels(const ClusterAlbedoWorkspaceMaterialData* data, const TextureParameters& texture, u32 cluster,
                             Scale scale, float out[4])
{
    const ClusterMaterialEntry& e = data->m_Clusters[cluster];
    double sum[3] = {0, 0, 0};
    const u8* base = static_cast<const u8*>(texture.m_Texels);
    // Indices count texels row by row without padding. In a texture 4 wide with a pitch of 32,
    // index 6 is row 1, column 2, at byte 1 × 32 + 2 × 4 = 40. The range check comes before the
    // division, so a width of 0 never reaches it.
    const u64 texelCount = u64(texture.m_Width) * u64(texture.m_Height);
    for (u32 i = 0; i < e.m_TexelCount; ++i)
    {
        const u32 index = data->m_TexelIndices[e.m_FirstTexel + i];
        if (index >= texelCount)
            return false;
        const u8* t = base + size_t(index / u32(texture.m_Width)) * size_t(texture.m_RowPitch) +
                      size_t(index % u32(texture.m_Width)) * 4;
        const double s = scale(t[3]);
        for (int c = 0; c < 3; ++c)
            sum[c] += t[c] / 255.0 * s;
    }
    // A cluster without texels becomes black instead of dividing by zero.
    for (int c = 0; c < 3; ++c)
        out[c] = e.m_TexelCount ? float(sum[c] / e.m_TexelCount) : 0.0f;
    out[3] = 1.0f;
    return true;
}

bool KitClusterMatchesInstance(const ClusterMaterialEntry& e, GeoGuid instanceId)
{
    return e.m_InstanceId == instanceId;
}
} // namespace

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data)
{
    if (data == nullptr)
        return 0;
    // The 48 bytes per cluster are three arrays of four floats: albedo, emission and dynamic
    // colour. One flag byte per cluster follows, rounded up, so 3 clusters need 144 + 16 = 160
    // bytes after the header.
    return AlignKitSize(sizeof(DynamicMaterialWorkspace)) + size_t(data->m_ClusterCount) * 48 +
           AlignKitSize(data->m_ClusterCount);
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* data, void* memory)
{
    if (data == nullptr || memory == nullptr)
        return nullptr;
    // Zeroing before the construction makes all colours black and leaves no cluster dynamic. It
    // writes the full calculated size, so the caller's memory must be at least that large.
    std::memset(memory, 0, CalcDynamicMaterialWorkspaceSize(data));
    DynamicMaterialWorkspace* ws = new (memory) DynamicMaterialWorkspace();
    u8* p = static_cast<u8*>(memory) + AlignKitSize(sizeof(DynamicMaterialWorkspace));
    const size_t n = data->m_ClusterCount;
    ws->m_ClusterCount = data->m_ClusterCount;
    ws->m_Albedo = reinterpret_cast<float*>(p);
    ws->m_Emission = reinterpret_cast<float*>(p + n * 16);
    ws->m_DynamicColour = reinterpret_cast<float*>(p + n * 32);
    // The byte flags come last because they need no alignment, while the float arrays before them
    // keep 16-byte offsets.
    ws->m_IsDynamic = p + n * 48;
    return ws;
}

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    return KitColourBufferSize(workspace);
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    return CreateKitColourBuffer<AlbedoBuffer>(workspace, memory);
}

size_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return KitColourBufferSize(workspace);
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    return CreateKitColourBuffer<EmissiveBuffer>(workspace, memory);
}

// Copies the averages the workspace already holds, without reading a texture. The material data
// serves only to confirm that the cluster counts agree.
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data, AlbedoBuffer* buffer)
{
    if (workspace == nullptr || data == nullptr || workspace->m_ClusterCount != data->m_ClusterCount)
        return false;
    return CopyClustersToKitBuffer(workspace->m_Albedo, workspace->m_ClusterCount, buffer);
}

bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data, EmissiveBuffer* buffer)
{
    if (workspace == nullptr || data == nullptr || workspace->m_ClusterCount != data->m_ClusterCount)
        return false;
    return CopyClustersToKitBuffer(workspace->m_Emission, workspace->m_ClusterCount, buffer);
}

bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                       const TextureParameters& texture, s32 format, AlbedoBuffer* buffer)
{
    if (!KitMaterialInputsMatch(workspace, data, texture, format))
        return false;
    // The averages land in the workspace first. If a texel index lies outside the texture the
    // function leaves before the copy, so the buffer keeps its old values although earlier
    // clusters in the workspace have changed.
    for (u32 c = 0; c < data->m_ClusterCount; ++c)
        if (!AverageKitClusterTexels(data, texture, c, [](u8) { return 1.0; }, workspace->m_Albedo + c * 4))
            return false;
    return CopyClustersToKitBuffer(workspace->m_Albedo, workspace->m_ClusterCount, buffer);
}

bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         const TextureParameters& texture, s32 format, EmissiveBuffer* buffer,
                                         float fixedPointMaximum)
{
    if (!KitMaterialInputsMatch(workspace, data, texture, format))
        return false;
    const double maximum = fixedPointMaximum;
    for (u32 c = 0; c < data->m_ClusterCount; ++c)
    {
        float* out = workspace->m_Emission + c * 4;
        if (workspace->m_IsDynamic[c])
            std::memcpy(out, workspace->m_DynamicColour + c * 4, 16);
        else if (!AverageKitClusterTexels(data, texture, c, [maximum](u8 a) { return a / 255.0 * maximum; }, out))
            return false;
    }
    return CopyClustersToKitBuffer(workspace->m_Emission, workspace->m_ClusterCount, buffer);
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data)
{
    // One 32-bit index per cluster plus one spare, rounded up, so even zero clusters ask for 16
    // bytes; 3 clusters need 16 and 4 need 32.
    return data ? AlignKitSize(size_t(data->m_ClusterCount) * 4 + 4) : 0;
}

namespace
{
// Lists the clusters of an instance in the lookup memory; returns how many.
u32 FindKitInstanceClusters(const ClusterAlbedoWorkspaceMaterialData* data, GeoGuid instanceId, void* lookupMemory)
{
    // The caller's memory is used as a scratch list and overwritten on each call. It must have
    // room for every cluster, since all of them may belong to one instance.
    u32* list = static_cast<u32*>(lookupMemory);
    u32 n = 0;
    for (u32 c = 0; c < data->m_ClusterCount; ++c)
        if (KitClusterMatchesInstance(data->m_Clusters[c], instanceId))
            list[n++] = c;
    return n;
}
} // namespace

// Clusters are chosen by the instance GUID alone; the two unnamed GUIDs are ignored. The flags
// stay set, as no function here clears them short of creating the workspace again. False also
// means that no cluster belongs to the instance.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         GeoGuid instanceId, GeoGuid, GeoGuid, void* lookupMemory)
{
    if (workspace == nullptr || data == nullptr || lookupMemory == nullptr || workspace->m_ClusterCount != data->m_ClusterCount)
        return false;
    const u32 n = FindKitInstanceClusters(data, instanceId, lookupMemory);
    const u32* list = static_cast<const u32*>(lookupMemory);
    for (u32 i = 0; i < n; ++i)
        workspace->m_IsDynamic[list[i]] = 1;
    return n > 0;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                               GeoGuid instanceId, GeoGuid, GeoGuid, const float colour[4], void* lookupMemory)
{
    if (workspace == nullptr || data == nullptr || lookupMemory == nullptr || colour == nullptr ||
        workspace->m_ClusterCount != data->m_ClusterCount)
        return false;
    const u32 n = FindKitInstanceClusters(data, instanceId, lookupMemory);
    const u32* list = static_cast<const u32*>(lookupMemory);
    bool any = false;
    for (u32 i = 0; i < n; ++i)
    {
        // Only clusters already marked dynamic accept a colour, so
        // InitialiseMaterialEmissiveAsDynamic has to run first; without it the call changes
        // nothing and returns false.
        if (!workspace->m_IsDynamic[list[i]])
            continue;
        std::memcpy(workspace->m_DynamicColour + list[i] * 4, colour, 16);
        any = true;
    }
    return any;
}

// ---- Debug points --------------------------------------------------------

s32 GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    return workspace ? s32(workspace->m_PointCount) : 0;
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, s32 index)
{
    if (workspace == nullptr || point == nullptr || index < 0 || u32(index) >= workspace->m_PointCount)
        return false;
    const InputSamplePoint& s = workspace->m_Points[index];
    for (int i = 0; i < 3; ++i)
    {
        point->m_Position[i] = s.m_Position[i];
        point->m_Normal[i] = s.m_Normal[i];
    }
    // The fourth component is 1 for a position and 0 for a normal, the usual homogeneous form of
    // points and directions.
    point->m_Position[3] = 1.0f;
    point->m_Normal[3] = 0.0f;
    point->m_PointIndex = index;
    point->m_ClusterIndex = s.m_ClusterIndex;
    return true;
}

// The lighting argument is untyped but must point to an InputLightingBuffer. The index is checked
// against both point counts, because the buffer is a separate object and may hold fewer points
// than the workspace. Only the colour is written; the rest of the debug point stays as it was.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, s32 index,
                                    const void* inputLighting)
{
    const InputLightingBuffer* lighting = static_cast<const InputLightingBuffer*>(inputLighting);
    if (workspace == nullptr || point == nullptr || lighting == nullptr || index < 0 ||
        u32(index) >= workspace->m_PointCount || u32(index) >= lighting->m_PointCount)
        return false;
    std::memcpy(point->m_Colour, lighting->m_Values + size_t(index) * 4, 16);
    return true;
}
} // namespace Enlighten
