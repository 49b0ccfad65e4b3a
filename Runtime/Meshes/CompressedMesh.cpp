/*
 * Converts mesh payloads to and from bit-packed vectors. CompressMesh first brings the channels to
 * 32-bit floats, then packs positions, indices, uvs, directions, colours and skin, each with its
 * own scheme. DecompressMesh checks all counts with IsConsistent, unpacks indices and skin,
 * chooses the channel formats, sizes the vertex data and only then fills it. The packing and
 * unpacking helpers come in pairs that rely on the same item order, so a change to one side needs
 * the same change on the other.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Bits per packed float, one row per level starting with level 1. No column grows with the level,
// so higher levels are smaller and coarser.
const MeshCompressionSettings kMeshCompressionRows[] = {
    {20, 8, 16, 8},
    {16, 8, 10, 6},
    {10, 6, 8, 4},
};

// Bone weights are stored as integers from 0 to 31, and those of one vertex add up to 31. That sum
// also marks where a vertex's entries end, as no count per vertex is stored.
constexpr int kSkinWeightSteps = 31;
constexpr int kUVChannelCount = 4;
constexpr uint64_t kMaxCompressedVertices = 65536;
constexpr uint64_t kMaxCompressedIndices = uint64_t(1) << 24;

// The vertex data with every present channel as 32-bit floats in one stream.
void ConvertChannelsToFloats(const VertexData& source, VertexData& floats)
{
    ChannelFormat formats[kVertexChannelCount];
    source.GetChannelFormats(formats);
    // Only the format changes, so each channel keeps its dimension and the pack code can read it
    // from the converted data.
    for (ChannelFormat& format : formats)
        format.format = kChannelFormatFloat32;
    floats.Resize(source.GetVertexCount(), source.GetChannelMask(), 0, kSingleStreamChannelMasks, formats);
    CopyVertexDataChannels(source.GetVertexCount(), source.GetChannelMask(), source, floats);
}

// The stride handed back is in bytes, so callers step through a byte pointer. The result can be
// null, which CompressMesh tests for positions.
const float* ChannelFloats(const VertexData& data, int channel, uint32_t& stride)
{
    const StridedPointer pointer = data.GetChannelPointer(channel);
    stride = pointer.stride;
    return reinterpret_cast<const float*>(pointer.data);
}

// x and y of each vector, and signs of z (and of w for tangents) as 0 or 1.
void PackDirections(const VertexData& floats, int channel, int bits, PackedFloatVector& xy, PackedIntVector& signs,
                    bool withW)
{
    const uint32_t count = floats.GetVertexCount();
    uint32_t stride = 0;
    const float* source = ChannelFloats(floats, channel, stride);
    dynamic_array<float> pairs(kMemTempAlloc);
    dynamic_array<uint32_t> signValues(kMemTempAlloc);
    pairs.resize_uninitialized(size_t(count) * 2);
    // Tangents interleave their signs as z, w for each vertex, and normals have z alone.
    // RebuildDirections reads them with the same step.
    signValues.resize_uninitialized(size_t(count) * (withW ? 2 : 1));
    for (uint32_t v = 0; v < count; ++v)
    {
        const float* value = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(source) + size_t(v) * stride);
        pairs[v * 2] = value[0];
        pairs[v * 2 + 1] = value[1];
        if (withW)
        {
            // Zero counts as not positive, so a w of exactly 0 comes back as -1.
            signValues[v * 2] = value[2] > 0.0f ? 1u : 0u;
            signValues[v * 2 + 1] = value[3] > 0.0f ? 1u : 0u;
        }
        else
            signValues[v] = value[2] > 0.0f ? 1u : 0u;
    }
    xy.PackFloats(pairs.data(), 2, 2 * sizeof(float), int(count), bits, false);
    signs.PackInts(signValues.data(), int(signValues.size()));
}

void PackSkin(CompressedMesh& compressed, const BoneInfluence* skin, size_t count)
{
    dynamic_array<uint32_t> weights(kMemTempAlloc);
    dynamic_array<uint32_t> bones(kMemTempAlloc);
    weights.reserve(count * 4);
    bones.reserve(count * 4);
    for (size_t v = 0; v < count; ++v)
    {
        const BoneInfluence& influence = skin[v];
        // Finds the highest slot with a nonzero weight. It stays 0 when only the first slot is
        // used or when all weights are zero.
        int last = 0;
        for (int j = 3; j >= 1 && last == 0; --j)
            if (influence.weight[j] != 0.0f)
                last = j;
        int sum = 0;
        // Ends early once the sum reaches 31, because the reader stops there too: a first weight
        // of 1.0 stores the single entry 31. Slot 3 is never written as a weight.
        for (int j = 0; j <= last && sum <= kSkinWeightSteps - 1 && j < 3; ++j)
        {
            const int weight = static_cast<int>(influence.weight[j] * kSkinWeightSteps);
            weights.push_back(static_cast<uint32_t>(weight));
            bones.push_back(static_cast<uint32_t>(influence.boneIndex[j]));
            sum += weight;
        }
        // Truncation usually leaves the sum short of 31. Weights 0.5 and 0.5 give 15 and 15, and
        // the last is raised to 16. Without this the reader would go on into the next vertex's
        // entries. A vertex with all weights zero ends up with 31 on its first bone.
        if (sum <= kSkinWeightSteps - 1)
        {
            // The fourth weight is implied; otherwise the last one takes up the rest.
            if (last == 3)
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
            else
                weights.back() += static_cast<uint32_t>(kSkinWeightSteps - sum);
        }
    }
    compressed.m_Weights.PackInts(weights.data(), int(weights.size()));
    compressed.m_BoneIndices.PackInts(bones.data(), int(bones.size()));
}

// Replays PackSkin's rule, taking entries until the weights reach 31 or three have been read. The
// two cursors are separate because a vertex with an implied weight uses one more bone than
// weights.
bool UnpackSkin(const CompressedMesh& compressed, uint32_t vertexCount, dynamic_array<BoneInfluence>& skin)
{
    dynamic_array<uint32_t> weights(kMemTempAlloc);
    dynamic_array<uint32_t> bones(kMemTempAlloc);
    weights.resize_uninitialized(compressed.m_Weights.m_NumItems);
    bones.resize_uninitialized(compressed.m_BoneIndices.m_NumItems);
    if (!compressed.m_Weights.UnpackInts(weights.data()) || !compressed.m_BoneIndices.UnpackInts(bones.data()))
        return false;
    // Slots that a vertex does not use keep the BoneInfluence defaults.
    skin.resize_initialized(vertexCount, BoneInfluence());
    size_t w = 0;
    size_t b = 0;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        BoneInfluence& influence = skin[v];
        uint32_t sum = 0;
        for (int j = 0;; ++j)
        {
            // Running out of items in the middle of a vertex means the vectors do not match the
            // vertex count.
            if (w >= weights.size() || b >= bones.size())
                return false;
            influence.weight[j] = float(weights[w]) / kSkinWeightSteps;
            influence.boneIndex[j] = static_cast<int32_t>(bones[b++]);
            sum += weights[w++];
            // This test must come before the one for the third weight. Three weights that already
            // reach 31 have no fourth bone stored, and reading one would shift all later vertices.
            if (sum >= kSkinWeightSteps)
                break;
            if (j == 2)
            {
                if (b >= bones.size())
                    return false;
                // The sum is below 31 here, so the unsigned subtraction cannot wrap and the
                // implied weight is above zero.
                influence.weight[3] = float(kSkinWeightSteps - sum) / kSkinWeightSteps;
                influence.boneIndex[3] = static_cast<int32_t>(bones[b++]);
                break;
            }
        }
    }
    return true;
}

// Normals and tangents: z from x and y, signed by the stored sign.
void RebuildDirections(VertexData& data, int channel, const PackedFloatVector& xy, const PackedIntVector& signs,
                       bool withW)
{
    const uint32_t count = data.GetVertexCount();
    dynamic_array<float> pairs(kMemTempAlloc);
    dynamic_array<uint32_t> signValues(kMemTempAlloc);
    pairs.resize_uninitialized(size_t(count) * 2);
    signValues.resize_uninitialized(signs.m_NumItems);
    // The results of both unpack calls are not tested here, since IsConsistent has already checked
    // the item counts and that the vectors are well formed.
    xy.UnpackFloats(pairs.data(), 2, 2 * sizeof(float), 0, int(count));
    signs.UnpackInts(signValues.data());
    const StridedPointer out = data.GetChannelPointer(channel);
    const uint32_t signStep = withW ? 2 : 1;
    for (uint32_t v = 0; v < count; ++v)
    {
        float* value = reinterpret_cast<float*>(out.data + size_t(v) * out.stride);
        float x = pairs[v * 2];
        float y = pairs[v * 2 + 1];
        // For a unit vector z² = 1 - x² - y², so x = 0.6 and y = 0 give z = 0.8.
        const float zz = 1.0f - x * x - y * y;
        float z = 0.0f;
        if (zz >= 0.0f)
            z = std::sqrt(zz);
        else
        {
            // Quantized x and y can fall slightly outside the unit circle. They are then scaled
            // back onto it and z stays 0. The length is above 1 in this branch, so the division is
            // never by zero.
            const float length = std::sqrt(x * x + y * y);
            x /= length;
            y /= length;
        }
        if (signValues[v * signStep] == 0)
            z = -z;
        value[0] = x;
        value[1] = y;
        value[2] = z;
        if (withW)
            value[3] = signValues[v * 2 + 1] != 0 ? 1.0f : -1.0f;
    }
}

// Clamps before converting, as casting an out-of-range float to an integer is undefined. The
// negated comparison also sends NaN to 0. Otherwise it rounds to nearest: 0.5 gives 128.
uint8_t ColorComponentToByte(float c)
{
    if (c > 1.0f)
        return 255;
    if (!(c > 0.0f))
        return 0;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// The texture-coordinate dimensions m_UVInfo (or the older layout) describes.
void GetUVDimensions(const CompressedMesh& compressed, uint32_t vertexCount, uint32_t dimensions[kUVChannelCount])
{
    std::fill(dimensions, dimensions + kUVChannelCount, 0u);
    // Without dimension info, any uv data means a 2-float first channel, and exactly four floats
    // per vertex means a second one as well.
    if (compressed.m_UVInfo == 0)
    {
        if (!compressed.m_UV.IsEmpty())
            dimensions[0] = 2;
        if (compressed.m_UV.m_NumItems == uint64_t(vertexCount) * 4)
            dimensions[1] = 2;
        return;
    }
    for (int k = 0; k < kUVChannelCount; ++k)
    {
        // Four bits per channel: bit 2 marks it present and the low two bits hold the dimension
        // minus one. A 2-float channel is 5, so two of them give 0x55.
        const uint32_t nibble = (compressed.m_UVInfo >> (4 * k)) & 0xF;
        if ((nibble & 4) != 0)
            dimensions[k] = (nibble & 3) + 1;
    }
}

// Runs before DecompressMesh allocates or unpacks anything, because the later code sizes its
// buffers and indexes by these counts.
bool IsConsistent(const CompressedMesh& c, uint32_t& vertexCount)
{
    if (c.m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint64_t n = c.m_Vertices.m_NumItems / 3;
    // The narrowing does no harm: a count too large for it fails the bound below before
    // vertexCount is used.
    vertexCount = static_cast<uint32_t>(n);
    // Zero-bit vectors claim items without bytes, so counts are bounded here:
    // 16-bit indices reach 65536 vertices, a vertex stores at most three
    // weights and four bones, and the index list stays below 2^24 entries.
    if (n > kMaxCompressedVertices || c.m_Weights.m_NumItems > 3 * n || c.m_BoneIndices.m_NumItems > 4 * n ||
        c.m_Triangles.m_NumItems > kMaxCompressedIndices)
        return false;
    if (!c.m_Normals.IsEmpty() && (c.m_Normals.m_NumItems != 2 * n || c.m_NormalSigns.m_NumItems != n))
        return false;
    if (!c.m_Tangents.IsEmpty() && (c.m_Tangents.m_NumItems != 2 * n || c.m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (!c.m_FloatColors.IsEmpty() && c.m_FloatColors.m_NumItems != 4 * n)
        return false;
    // Stored vectors must hold what they claim.
    const PackedFloatVector* floats[] = {&c.m_Vertices, &c.m_UV, &c.m_Normals, &c.m_Tangents, &c.m_FloatColors};
    const PackedIntVector* ints[] = {&c.m_NormalSigns, &c.m_TangentSigns, &c.m_Weights, &c.m_BoneIndices,
                                     &c.m_Triangles};
    for (const PackedFloatVector* vector : floats)
        if (!vector->IsWellFormed())
            return false;
    for (const PackedIntVector* vector : ints)
        if (!vector->IsWellFormed())
            return false;
    uint32_t dimensions[kUVChannelCount];
    GetUVDimensions(c, vertexCount, dimensions);
    // Summed in 64 bits. The stored uvs may exceed what the channels need, but never fall short of
    // it.
    uint64_t uvItems = 0;
    for (uint32_t d : dimensions)
        uvItems += n * d;
    return uvItems <= c.m_UV.m_NumItems;
}

// Returns false so that a caller can log and fail in one return statement.
bool Corrupt()
{
    LogMessage("Corrupt compressed mesh", 0, __FILE__, __LINE__, kLogModeError);
    return false;
}
} // namespace

bool GetMeshCompressionSettings(uint8_t level, MeshCompressionSettings& settings)
{
    // Level 0 and levels above 3 have no row, and settings is left as it was.
    if (level == 0 || level > 3)
        return false;
    settings = kMeshCompressionRows[level - 1];
    return true;
}

template <class TransferFunction> void CompressedMesh::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Vertices);
    TRANSFER(m_UV);
    TRANSFER(m_Normals);
    TRANSFER(m_Tangents);
    TRANSFER(m_Weights);
    TRANSFER(m_NormalSigns);
    TRANSFER(m_TangentSigns);
    TRANSFER(m_FloatColors);
    TRANSFER(m_BoneIndices);
    TRANSFER(m_Triangles);
    TRANSFER(m_UVInfo);
}

// Expects a newly constructed CompressedMesh: absent channels are skipped rather than cleared, and
// the uv info bits are OR-ed onto what is there.
void CompressMesh(CompressedMesh& compressed, const MeshPayloadView& mesh, const MeshCompressionSettings& settings)
{
    VertexData floats;
    if (mesh.vertexData != nullptr)
        ConvertChannelsToFloats(*mesh.vertexData, floats);
    const uint32_t n = floats.GetVertexCount();
    uint32_t stride = 0;

    const float* positions = ChannelFloats(floats, kVertexChannelPosition, stride);
    // Positions are packed even when the mesh has none, because DecompressMesh derives the vertex
    // count from the number of position floats.
    dynamic_array<float> zeroPositions(kMemTempAlloc);
    if (positions == nullptr || floats.GetChannel(kVertexChannelPosition).dimension < 3)
    {
        // Without a 3-float position channel the vertices pack as the origin.
        zeroPositions.resize_initialized(size_t(n) * 3, 0.0f);
        positions = zeroPositions.data();
        stride = 3 * sizeof(float);
    }
    compressed.m_Vertices.PackFloats(positions, 3, int(stride), int(n), settings.positions, false);

    // Indices are read as 16-bit values, hence the byte count divided by 2.
    compressed.m_Triangles.PackInts(reinterpret_cast<const uint16_t*>(mesh.indexBuffer),
                                    int(mesh.indexBufferBytes / 2));

    // Channels are appended one after another, not interleaved per vertex: all of the first, then
    // all of the next. DecompressMesh finds each one by a running offset.
    dynamic_array<float> uvs(kMemTempAlloc);
    for (int k = 0; k < kUVChannelCount; ++k)
    {
        const int channel = kVertexChannelTexCoord0 + k;
        const uint32_t d = floats.GetChannel(channel).dimension;
        if (d == 0 || !floats.HasChannel(channel))
            continue;
        compressed.m_UVInfo |= ((d - 1) | 4u) << (4 * k);
        const float* source = ChannelFloats(floats, channel, stride);
        for (uint32_t v = 0; v < n; ++v)
        {
            const float* value = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(source) + size_t(v) * stride);
            uvs.insert(uvs.end(), value, value + d);
        }
    }
    // All uvs go in as one run of floats, so every uv channel shares the same packing range.
    if (!uvs.empty())
        compressed.m_UV.PackFloats(uvs.data(), int(uvs.size()), 0, 1, settings.textureCoordinates, true);

    // The third component is read for the sign of z, and tangents also need a fourth for w.
    // Channels with fewer components are left out.
    if (floats.HasChannel(kVertexChannelNormal) && floats.GetChannel(kVertexChannelNormal).dimension >= 3)
        PackDirections(floats, kVertexChannelNormal, settings.normals, compressed.m_Normals, compressed.m_NormalSigns,
                       false);
    if (floats.HasChannel(kVertexChannelTangent) && floats.GetChannel(kVertexChannelTangent).dimension >= 4)
        PackDirections(floats, kVertexChannelTangent, settings.normals, compressed.m_Tangents,
                       compressed.m_TangentSigns, true);
    if (floats.HasChannel(kVertexChannelColor) && floats.GetChannel(kVertexChannelColor).dimension >= 4)
    {
        const float* colors = ChannelFloats(floats, kVertexChannelColor, stride);
        compressed.m_FloatColors.PackFloats(colors, 4, int(stride), int(n), settings.colors, false);
    }
    if (mesh.skin != nullptr && mesh.skinCount != 0)
        PackSkin(compressed, mesh.skin, mesh.skinCount);
}

// On failure out may already hold indices or skin data, so its contents are only meaningful when
// this returns true.
bool DecompressMesh(const CompressedMesh& compressed, const uint32_t streamMasks[kVertexStreamCount],
                    DecompressedMesh& out)
{
    uint32_t n = 0;
    if (!IsConsistent(compressed, n))
        return Corrupt();

    out.indexBuffer.resize_uninitialized(size_t(compressed.m_Triangles.m_NumItems) * 2);
    uint16_t* indices = reinterpret_cast<uint16_t*>(out.indexBuffer.data());
    compressed.m_Triangles.UnpackInts(indices);
    // Rejects an index that points past the vertices. In a mesh without vertices that is any
    // index.
    for (uint32_t i = 0; i < compressed.m_Triangles.m_NumItems; ++i)
        if (indices[i] >= n)
            return Corrupt();
    // Cleared first so that a reused out does not keep the skin of an earlier mesh.
    out.skin.clear();
    if (!compressed.m_Weights.IsEmpty() && !UnpackSkin(compressed, n, out.skin))
        return Corrupt();

    ChannelFormat formats[kVertexChannelCount];
    // Channels start from the default formats. Only uv channels, for their dimensions, and colours
    // outside 0 to 1 replace theirs.
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    uint32_t channels = 0;
    if (n > 0)
        channels |= 1u << kVertexChannelPosition;
    if (!compressed.m_Normals.IsEmpty())
        channels |= 1u << kVertexChannelNormal;
    uint32_t uvDimensions[kUVChannelCount];
    GetUVDimensions(compressed, n, uvDimensions);
    for (int k = 0; k < kUVChannelCount; ++k)
    {
        if (uvDimensions[k] == 0)
            continue;
        channels |= 1u << (kVertexChannelTexCoord0 + k);
        formats[kVertexChannelTexCoord0 + k] = {kChannelFormatFloat32, static_cast<uint8_t>(uvDimensions[k])};
    }
    if (!compressed.m_Tangents.IsEmpty())
        channels |= 1u << kVertexChannelTangent;
    const PackedFloatVector& colors = compressed.m_FloatColors;
    // Colours within 0 to 1 are written as four bytes. A start of 0 with a range of 2 reaches 2.0,
    // which bytes would clamp, so such colours stay as floats.
    const bool floatColors = colors.m_Start < 0.0f || colors.m_Start + colors.m_Range > 1.0f;
    if (!colors.IsEmpty())
    {
        channels |= 1u << kVertexChannelColor;
        if (floatColors)
            formats[kVertexChannelColor] = {kChannelFormatFloat32, 4};
    }

    VertexData& data = out.vertexData;
    // The third argument names the channels that out already had and this mesh lacks. The resize
    // must come before any GetChannelPointer call below, as those give the addresses to fill.
    data.Resize(n, channels, data.GetChannelMask() & ~channels, streamMasks, formats);
    if (n == 0)
        return true;

    StridedPointer pointer = data.GetChannelPointer(kVertexChannelPosition);
    compressed.m_Vertices.UnpackFloats(reinterpret_cast<float*>(pointer.data), 3, int(pointer.stride), 0, -1);
    // Counts floats, not vertices. With 100 vertices and two 2-float channels, the second starts
    // at 200.
    uint32_t uvStart = 0;
    for (int k = 0; k < kUVChannelCount; ++k)
    {
        if (uvDimensions[k] == 0)
            continue;
        pointer = data.GetChannelPointer(kVertexChannelTexCoord0 + k);
        compressed.m_UV.UnpackFloats(reinterpret_cast<float*>(pointer.data), int(uvDimensions[k]), int(pointer.stride),
                                     int(uvStart), int(n));
        uvStart += n * uvDimensions[k];
    }
    if (!compressed.m_Normals.IsEmpty())
        RebuildDirections(data, kVertexChannelNormal, compressed.m_Normals, compressed.m_NormalSigns, false);
    if (!compressed.m_Tangents.IsEmpty())
        RebuildDirections(data, kVertexChannelTangent, compressed.m_Tangents, compressed.m_TangentSigns, true);
    if (!colors.IsEmpty())
    {
        pointer = data.GetChannelPointer(kVertexChannelColor);
        if (floatColors)
            colors.UnpackFloats(reinterpret_cast<float*>(pointer.data), 4, int(pointer.stride), 0, int(n));
        else
        {
            // Byte colours take a detour through temporary floats, as the packed values need
            // clamping and rounding before they are stored.
            dynamic_array<float> values(kMemTempAlloc);
            values.resize_uninitialized(size_t(n) * 4);
            colors.UnpackFloats(values.data(), 4, 4 * sizeof(float), 0, int(n));
            for (uint32_t v = 0; v < n; ++v)
                for (int c = 0; c < 4; ++c)
                    pointer.data[size_t(v) * pointer.stride + c] = ColorComponentToByte(values[v * 4 + c]);
        }
    }
    return true;
}

KAVEL_INSTANTIATE_TRANSFER(CompressedMesh)
