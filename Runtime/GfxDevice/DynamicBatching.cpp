/*
 * Turns small meshes and sprites into one run of transformed vertices and 16-bit indices that can
 * be drawn together. The mask helpers settle which meshes fit and how wide a batched vertex is;
 * TransformBatchVertices then writes the vertices, through a prebuilt kernel when the layout
 * allows and through TransformGeneric otherwise. CopyBatchIndices and ExpandQuadIndices rewrite
 * the indices to match. Nothing is kept between calls except what SpriteBatchCursors carries, so
 * the caller must size the destinations and pass the same channel mask to the stride and transform
 * functions.
 */
#include "Runtime/GfxDevice/DynamicBatching.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VertexKernels.h"

#include <bit>
#include <cmath>
#include <cstring>

uint32_t GetVertexFormatSize(uint8_t format)
{
    switch (format)
    {
    case kChannelFormatFloat32:
    case kChannelFormatWord32:
        return 4;
    case kChannelFormatFloat16:
        return 2;
    case kChannelFormatUNorm8:
    case kChannelFormatSNorm8:
        return 1;
    }
    // An unknown format yields 0, so a channel in that format counts as zero bytes in
    // GetChannelSize.
    return 0;
}

uint32_t GetDefaultChannelSize(int32_t channel)
{
    static const uint8_t kSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 8, 8, 16};
    return channel >= 0 && channel < kVertexChannelCount ? kSizes[channel] : 0;
}

// An absent channel has dimension 0 and so gets size 0. Four UNorm8 components give 1 x 4 = 4
// bytes.
uint32_t DynamicBatchMeshInfo::GetChannelSize(int32_t channel) const
{
    const VertexChannelsDesc::Channel& info = channels.channels[channel];
    return GetVertexFormatSize(info.format) * info.dimension;
}

const uint8_t* DynamicBatchMeshInfo::GetChannelPointer(int32_t channel, uint32_t vertex) const
{
    const VertexChannelsDesc::Channel& info = channels.channels[channel];
    // The mask keeps the stream number within the four-entry offset and stride arrays.
    const uint32_t stream = info.stream & 3;
    // The vertex number is widened before the multiplication, so a large mesh cannot wrap the byte
    // offset at 32 bits.
    return vertexData + streamOffsets[stream] + static_cast<size_t>(vertex) * streamStrides[stream] + info.offset;
}

bool CanDynamicBatchMesh(const MeshBatchTraits& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (vertexCount > kDynamicBatchMaxMeshVertices || !mesh.keepsVertexCopy)
        return false;
    // The attribute count is vertices times channels: 300 vertices with 3 channels give 900 and
    // pass, while 226 with 4 give 904 and fail. The vertex limit tested first also keeps this
    // product from overflowing.
    if (vertexCount * static_cast<uint32_t>(std::popcount(channelMask)) > kDynamicBatchMaxMeshAttributes)
        return false;
    return mesh.batchable;
}

uint32_t GetContiguousBatchChannelMask(uint32_t channelMask)
{
    const uint32_t middle = channelMask & 0x7Cu; // colour and texture coordinates 0 to 3
    // With no bit set, countl_zero returns 32 and high would be -1, an invalid shift count, so the
    // mask is returned as it came.
    if (middle == 0)
        return channelMask;
    const int low = std::countr_zero(middle);
    const int high = 31 - std::countl_zero(middle);
    // Sets the bits from low to high inclusive. For mask 0x29 the middle is 0x28, low is 3 and
    // high is 5, so the range is 0x3F & ~0x7 = 0x38 and the result is 0x39.
    const uint32_t range = ((2u << high) - 1u) & ~((1u << low) - 1u);
    return channelMask | range;
}

// The sum must agree with what TransformGeneric writes per vertex, since that function advances by
// the same mesh or default sizes. A mesh lacking position, normal, colour and the first texture
// coordinate would get 12 + 12 + 4 + 8 = 36 for those four.
uint32_t GetBatchVertexStride(const DynamicBatchMeshInfo& mesh, uint32_t channelMask)
{
    uint32_t stride = 0;
    // Clearing the lowest set bit on each pass visits the channels in ascending order; the 0xFF
    // mask keeps the channel number below kVertexChannelCount.
    for (uint32_t bits = channelMask & 0xFFu; bits != 0; bits &= bits - 1)
    {
        const int32_t channel = std::countr_zero(bits);
        stride += mesh.HasChannel(channel) ? mesh.GetChannelSize(channel) : GetDefaultChannelSize(channel);
    }
    return stride;
}

bool HasBatchableChannelLayout(const DynamicBatchMeshInfo& mesh)
{
    for (int32_t channel : {kVertexChannelPosition, kVertexChannelNormal, kVertexChannelTangent})
        if (mesh.HasChannel(channel) && mesh.channels.channels[channel].format != kChannelFormatFloat32)
            return false;
    uint32_t total = 0;
    for (uint32_t stride : mesh.streamStrides)
        total += stride;
    return total % 4 == 0;
}

uint32_t CopyBatchIndices(uint16_t* destination, const void* source, size_t byteOffset, uint32_t count,
                          uint32_t firstVertex, uint32_t baseVertex, bool strip)
{
    // Leaving early matters for strips: the join below reads the first source index, which an
    // empty mesh does not have.
    if (count == 0)
        return 0;
    // The offset is in bytes, so it is added before the pointer becomes a 16-bit one.
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(source) + byteOffset);
    // The shift is taken modulo 65536, which lets it stand for a negative move. With firstVertex
    // 30 and baseVertex 10 it is 65516, and index 35 becomes 65551 - 65536 = 15.
    const uint16_t shift = static_cast<uint16_t>(baseVertex - firstVertex);
    uint16_t* out = destination;
    if (strip && baseVertex > 0)
    {
        // Reads the index just before the destination, so strips of one batch must be written back
        // to back in the same buffer. The two repeated indices form zero-area triangles that join
        // the strips.
        out[0] = destination[-1];
        out[1] = static_cast<uint16_t>(indices[0] + shift);
        out += 2;
    }
    // Four indices at a time in one 64-bit word: each 16-bit lane wraps on
    // its own, as a 16-bit add does.
    constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFFull, kHigh = ~kLow;
    // Repeats the shift in the four lanes; it is below 65536, so the multiplication carries
    // nothing from one lane to the next.
    const uint64_t shifts = 0x0001000100010001ull * shift;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        uint64_t word;
        // The copy through memcpy allows indices that are not aligned to 8 bytes.
        std::memcpy(&word, indices + i, sizeof(word));
        // Adding just the low 15 bits leaves a carry in the lane's own top bit, and the XOR then
        // adds the two top bits without a carry out. For 0xFFFF + 2: 0x7FFF + 2 = 0x8001, XOR
        // 0x8000 gives 0x0001.
        word = ((word & kLow) + (shifts & kLow)) ^ ((word ^ shifts) & kHigh);
        std::memcpy(out + i, &word, sizeof(word));
    }
    // Handles the last one to three indices that do not fill a word.
    for (; i < count; ++i)
        out[i] = static_cast<uint16_t>(indices[i] + shift);
    out += count;
    // This applies to the first strip of a batch too, so a strip leaves an even number of indices
    // behind it. Five indices give 5 + 1 = 6 for the first strip and 2 + 5 + 1 = 8 for a later
    // one.
    if (strip && (count & 1u) != 0)
    {
        out[0] = out[-1];
        ++out;
    }
    return static_cast<uint32_t>(out - destination);
}

// The destination must not overlap the source: writing six indices for one quad would overwrite
// the start of the next quad before it is read. Ten source indices give two quads and 12 indices.
uint32_t ExpandQuadIndices(uint16_t* destination, const uint16_t* source, uint32_t count)
{
    const uint32_t quads = count / 4;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint16_t* in = source + q * 4;
        uint16_t* out = destination + q * 6;
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
        out[3] = in[0], out[4] = in[2], out[5] = in[3];
    }
    return quads * 6;
}

int32_t GetBatchPrimitiveCount(uint32_t indexCount, GfxPrimitiveType topology)
{
    return GetPrimitiveCount(static_cast<int32_t>(indexCount),
                             topology == kPrimitiveQuads ? kPrimitiveTriangles : topology);
}

namespace
{
// The exact dimension test also rejects an absent channel, whose dimension is 0.
bool IsFloatChannel(const DynamicBatchMeshInfo& mesh, int32_t channel, uint8_t dimension)
{
    const VertexChannelsDesc::Channel& info = mesh.channels.channels[channel];
    return info.format == kChannelFormatFloat32 && info.dimension == dimension;
}

// The kernels of the core library serve the common layouts: normal right
// after the position, the other channels packed together, all in one stream.
bool TransformWithKernel(void* destination, const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh,
                         uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, uint32_t transformFlags)
{
    // Every refusal in this function comes before the kernel runs, so the destination is still
    // untouched when TransformGeneric takes over. Non-uniform scale goes there because it needs a
    // separate basis for normals.
    if ((transformFlags & kBatchTransformNonUniformScale) != 0)
        return false;
    const bool normal = (channelMask >> kVertexChannelNormal) & 1u;
    const bool tangent = (channelMask >> kVertexChannelTangent) & 1u;
    // No default normal or tangent is supplied on this path, so the mask and the mesh must agree
    // on both. A tangent without a normal matches none of the three kernel rows chosen below.
    if (normal != mesh.HasChannel(kVertexChannelNormal) || tangent != mesh.HasChannel(kVertexChannelTangent) ||
        (tangent && !normal))
        return false;
    const VertexChannelsDesc::Channel* info = mesh.channels.channels;
    const uint8_t stream = info[kVertexChannelPosition].stream;
    // The kernel gets no pointer of its own for normals, so they must start 12 bytes after the
    // position, right behind its three floats.
    if (normal && (!IsFloatChannel(mesh, kVertexChannelNormal, 3) || info[kVertexChannelNormal].stream != stream ||
                   info[kVertexChannelNormal].offset != info[kVertexChannelPosition].offset + 12))
        return false;
    // Tangents have their own pointer and may lie at any offset, but there is one stride for
    // everything, hence the same stream.
    if (tangent && (!IsFloatChannel(mesh, kVertexChannelTangent, 4) || info[kVertexChannelTangent].stream != stream))
        return false;
    uint32_t extraSize = 0;
    int32_t firstExtra = -1;
    uint32_t nextOffset = 0;
    for (uint32_t bits = channelMask & 0x7Cu; bits != 0; bits &= bits - 1)
    {
        const int32_t channel = std::countr_zero(bits);
        if (!mesh.HasChannel(channel) || info[channel].stream != stream)
            return false;
        // The extra channels are passed as one block, so each must begin where the previous one
        // ended. Colour at offset 24 with 4 bytes requires the next channel at 28.
        if (firstExtra < 0)
            firstExtra = channel;
        else if (info[channel].offset != nextOffset)
            return false;
        nextOffset = info[channel].offset + mesh.GetChannelSize(channel);
        extraSize += mesh.GetChannelSize(channel);
    }
    // The kernel is picked by the number of 4-byte words in the extra block, from 0 to 5. Colour
    // plus two float texture coordinates are 12 bytes, which selects 3.
    if (extraSize % 4 != 0 || extraSize >= 24)
        return false;
    const int row = tangent ? kTransformVerticesPositionNormalTangent
                            : (normal ? kTransformVerticesPositionNormal : kTransformVerticesPosition);
    const TransformVerticesStridedFunc kernel = GetTransformVerticesStrided(row, static_cast<int>(extraSize / 4));
    if (kernel == nullptr)
        return false;
    const uint32_t stride = mesh.GetChannelStride(kVertexChannelPosition);
    const uint8_t* source = mesh.GetChannelPointer(kVertexChannelPosition, firstVertex);
    const uint8_t* extra = firstExtra >= 0 ? mesh.GetChannelPointer(firstExtra, firstVertex) : nullptr;
    const uint8_t* tangents = tangent ? mesh.GetChannelPointer(kVertexChannelTangent, firstVertex) : nullptr;
    // The second argument is the end of the range, one stride past the last vertex to transform.
    kernel(source, source + static_cast<size_t>(vertexCount) * stride, extra, matrix, destination,
           static_cast<int>(stride), tangents);
    return true;
}

struct Basis
{
    float m[3][3]; // m[column][row]

    // The output must be a different array from the input, because v is read again after out[0] is
    // written. A zero-length result is left as it is instead of being divided by zero.
    void Apply(const float* v, float* out, bool normalize) const
    {
        for (int row = 0; row < 3; ++row)
            out[row] = m[0][row] * v[0] + m[1][row] * v[1] + m[2][row] * v[2];
        if (!normalize)
            return;
        const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        if (length > 0.0f)
            for (int row = 0; row < 3; ++row)
                out[row] /= length;
    }
};

Basis GetUpperBasis(const Matrix4x4f& matrix)
{
    Basis basis;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            basis.m[column][row] = matrix.Get(row, column);
    return basis;
}

// Cofactors divided by the determinant; the plain basis when it is singular.
Basis GetNormalBasis(const Basis& basis)
{
    const auto a = [&](int row, int column) { return basis.m[column][row]; };
    Basis cofactors;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // Taking the next two rows and columns cyclically gives each cofactor its sign without
            // a separate sign table. Since the cofactors are not transposed, dividing them by the
            // determinant yields the inverse transpose: a scale of (2, 1, 1) becomes (0.5, 1, 1).
            const int r0 = (row + 1) % 3, r1 = (row + 2) % 3, c0 = (column + 1) % 3, c1 = (column + 2) % 3;
            cofactors.m[column][row] = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        }
    // Expands along row 0, reusing the cofactors just computed.
    const float determinant = a(0, 0) * cofactors.m[0][0] + a(0, 1) * cofactors.m[1][0] + a(0, 2) * cofactors.m[2][0];
    if (determinant == 0.0f)
        return basis;
    for (auto& column : cofactors.m)
        for (float& value : column)
            value /= determinant;
    return cofactors;
}

// Writes the vertices field by field in the order position, normal, channels 2 to 6, tangent.
// Position is written whatever bit 0 of the mask says, so the mask must contain it for
// GetBatchVertexStride to match. The memcpy calls keep odd source and destination addresses legal.
void TransformGeneric(uint8_t* out, const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh, uint32_t firstVertex,
                      uint32_t vertexCount, uint32_t channelMask, uint32_t transformFlags)
{
    const bool renormalize = (transformFlags & kBatchTransformNonUniformScale) != 0;
    const Basis basis = GetUpperBasis(matrix);
    const Basis normalBasis = renormalize ? GetNormalBasis(basis) : basis;
    const float defaultNormal[3] = {0.0f, 0.0f, 1.0f};
    const float defaultTangent[3] = {1.0f, 0.0f, 0.0f};
    for (uint32_t vertex = firstVertex; vertex < firstVertex + vertexCount; ++vertex)
    {
        float value[4];
        std::memcpy(value, mesh.GetChannelPointer(kVertexChannelPosition, vertex), 12);
        float position[3];
        for (int row = 0; row < 3; ++row)
            position[row] = matrix.Get(row, 0) * value[0] + matrix.Get(row, 1) * value[1] +
                            matrix.Get(row, 2) * value[2] + matrix.Get(row, 3);
        std::memcpy(out, position, 12);
        out += 12;
        if ((channelMask >> kVertexChannelNormal) & 1u)
        {
            if (mesh.HasChannel(kVertexChannelNormal))
                std::memcpy(value, mesh.GetChannelPointer(kVertexChannelNormal, vertex), 12);
            else
                std::memcpy(value, defaultNormal, 12);
            float normal[3];
            normalBasis.Apply(value, normal, renormalize);
            std::memcpy(out, normal, 12);
            out += 12;
        }
        for (int32_t channel = kVertexChannelColor; channel <= kVertexChannelTexCoord3; ++channel)
        {
            if (((channelMask >> channel) & 1u) == 0)
                continue;
            if (mesh.HasChannel(channel))
            {
                const uint32_t size = mesh.GetChannelSize(channel);
                // The bytes keep the mesh's own format, so the output advances by the mesh's size
                // and not by the default one.
                std::memcpy(out, mesh.GetChannelPointer(channel, vertex), size);
                out += size;
                continue;
            }
            const uint32_t size = GetDefaultChannelSize(channel);
            // Filling with 0xFF makes the four colour bytes white; missing texture coordinates
            // become zero.
            std::memset(out, channel == kVertexChannelColor ? 0xFF : 0, size);
            out += size;
        }
        if ((channelMask >> kVertexChannelTangent) & 1u)
        {
            // Set before the copy so that the default tangent, which fills three floats, has a w
            // of 1. A tangent from the mesh overwrites it with its own.
            value[3] = 1.0f;
            if (mesh.HasChannel(kVertexChannelTangent))
                std::memcpy(value, mesh.GetChannelPointer(kVertexChannelTangent, vertex), 16);
            else
                std::memcpy(value, defaultTangent, 12);
            float tangent[4];
            // Tangents are directions along the surface, so they take the plain basis even when
            // normals use the inverse transpose. Their w is passed on untransformed.
            basis.Apply(value, tangent, renormalize);
            tangent[3] = value[3];
            std::memcpy(out, tangent, 16);
            out += 16;
        }
    }
}
} // namespace

uint32_t TransformBatchVertices(void* destination, const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh,
                                uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask,
                                uint32_t transformFlags)
{
    // Positions, normals and tangents are read as floats; anything else, or a
    // range beyond the mesh, is not transformed.
    if (vertexCount == 0 || mesh.vertexData == nullptr || !IsFloatChannel(mesh, kVertexChannelPosition, 3) ||
        static_cast<uint64_t>(firstVertex) + vertexCount > mesh.vertexCount)
        return 0;
    // Checked from the mesh and not from the mask, so a normal in another format stops the
    // transform even when the batch does not ask for normals.
    if (mesh.HasChannel(kVertexChannelNormal) && !IsFloatChannel(mesh, kVertexChannelNormal, 3))
        return 0;
    if (mesh.HasChannel(kVertexChannelTangent) && !IsFloatChannel(mesh, kVertexChannelTangent, 4))
        return 0;
    if (!TransformWithKernel(destination, matrix, mesh, firstVertex, vertexCount, channelMask, transformFlags))
        TransformGeneric(static_cast<uint8_t*>(destination), matrix, mesh, firstVertex, vertexCount, channelMask,
                         transformFlags);
    return vertexCount;
}

uint32_t GetSpriteBatchVertexSize(uint32_t flags)
{
    // Tangent is tested first because its layout already includes the normal: 12 + 12 + 4 + 8 + 16
    // = 52. The others are 12 + 12 + 4 + 8 = 36 and 12 + 4 + 8 = 24.
    if ((flags & (1u << kVertexChannelTangent)) != 0)
        return 52;
    return (flags & (1u << kVertexChannelNormal)) != 0 ? 36 : 24;
}

void AppendSpriteBatchGeometry(SpriteBatchCursors& cursors, uint32_t flags, const void* sourceVertices,
                               uint32_t vertexCount, const uint16_t* sourceIndices, uint32_t indexCount,
                               uint32_t indexOffset)
{
    constexpr uint32_t kSourceSize = 20;
    if (vertexCount != 0 && cursors.matrix != nullptr)
    {
        const uint8_t* source = static_cast<const uint8_t*>(sourceVertices);
        const uint8_t* end = source + static_cast<size_t>(vertexCount) * kSourceSize;
        const uint32_t size = GetSpriteBatchVertexSize(flags);
        // The kernel is chosen by the size itself, so what is written and how far the cursor moves
        // stay in step. Four vertices at 24 bytes move it by 96.
        if (size == 52)
            TransformSpriteVerticesNT(source, end, *cursors.matrix, cursors.vertices, cursors.color);
        else if (size == 36)
            TransformSpriteVerticesN(source, end, *cursors.matrix, cursors.vertices, cursors.color);
        else
            TransformSpriteVertices(source, end, *cursors.matrix, cursors.vertices, cursors.color);
        cursors.vertices += static_cast<size_t>(vertexCount) * size;
    }
    if (indexCount != 0)
        cursors.indices += CopyBatchIndices(cursors.indices, sourceIndices, 0, indexCount, 0, indexOffset, false);
}
