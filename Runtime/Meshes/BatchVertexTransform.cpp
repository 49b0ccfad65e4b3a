/*
 * Turns source vertices into packed batch vertices, each output field following the last without
 * padding. TransformVertices sends layouts that FitsKernel accepts to a strided kernel and hands
 * the rest to TransformVerticesGeneric, which picks one compiled variant of the per-vertex loop
 * from a table. Both routes report their vertex size through GetOutputSize, so its sums must match
 * what the loop writes. TransformSpriteVertices is a separate path for the fixed 20-byte sprite
 * layout and returns its own constant sizes.
 */
#include "Runtime/Meshes/BatchVertexTransform.h"

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VertexKernels.h"

#include <cstring>
#include <initializer_list>

namespace
{
// The flags that make the loop write constant fields. The inverse-transpose flag is left out
// because it only changes how normals are computed and needs no Defaults variant.
constexpr uint32_t kDefaultFlags =
    kBatchWriteDefaultNormal | kBatchWriteDefaultColor | kBatchWriteDefaultTexCoord | kBatchWriteDefaultTangent;
constexpr uint32_t kSpriteSourceSize = 20;

// Copying through memcpy lets the source bytes have any alignment, which a cast to float* would
// not allow.
Vector3f LoadVector3(const uint8_t* at)
{
    float v[3];
    std::memcpy(v, at, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

// Returns the position just past the floats written, so that calls chain and the output stays
// packed.
uint8_t* StoreFloats(uint8_t* at, std::initializer_list<float> values)
{
    std::memcpy(at, values.begin(), values.size() * sizeof(float));
    return at + values.size() * sizeof(float);
}

// A source normal or tangent and its default flag count once, as the loop writes one or the other.
// Example: position, source normal, 4 extra bytes and source tangent give 12 + 4 + 12 + 16 = 44.
uint32_t GetOutputSize(const BatchTransformSource& source, uint32_t flags)
{
    uint32_t size = 12 + source.extraSize;
    if (source.normalOffset >= 0 || (flags & kBatchWriteDefaultNormal) != 0)
        size += 12;
    if ((flags & kBatchWriteDefaultColor) != 0)
        size += 4;
    if ((flags & kBatchWriteDefaultTexCoord) != 0)
        size += 8;
    if (source.tangentOffset >= 0 || (flags & kBatchWriteDefaultTangent) != 0)
        size += 16;
    return size;
}

// The kernels read the normal right after the position and the extra bytes
// with the source's stride.
bool FitsKernel(const BatchTransformSource& source, uint32_t flags)
{
    // Any flag at all, inverse-transpose normals included, rules the kernels out. An extraSize
    // below 24 and divisible by 4 leaves 0 to 5 floats, which is the range of the kernel index
    // used by TransformVertices.
    const bool normal = source.normalOffset >= 0;
    const bool tangent = source.tangentOffset >= 0;
    return flags == 0 && source.extraSize < 24 && source.extraSize % 4 == 0 &&
           (source.extra == nullptr || source.extraStride == source.stride) && (!tangent || normal) &&
           (!normal || source.normalOffset == 12);
}

// The per-vertex body of the general routine, one variant per source normal,
// source tangent and defaults, so that none of them tests per vertex.
template <bool Normal, bool Tangent, bool Defaults>
void TransformVariant(uint8_t* out, const Matrix4x4f& m, uint32_t count, const BatchTransformSource& source,
                      uint32_t flags)
{
    // The matrices and default vectors are worked out once per call. Results are not normalized,
    // so a scaling matrix also scales normals and tangents.
    const Matrix3x3f basis(m);
    Matrix3x3f normalBasis = basis;
    if ((flags & kBatchNormalsInverseTranspose) != 0 && !normalBasis.InvertTranspose())
        normalBasis = basis; // singular: normals are only scaled
    // The default normal is (0, 0, 1) and the default tangent (1, 0, 0), both transformed: the
    // product with a unit axis is just a matrix column.
    const Vector3f defaultNormal = normalBasis.GetColumn(2);
    const Vector3f defaultTangent = basis.GetColumn(0);
    const uint8_t* position = static_cast<const uint8_t*>(source.positions);
    const uint8_t* extra = static_cast<const uint8_t*>(source.extra);
    for (uint32_t v = 0; v < count; ++v, position += source.stride)
    {
        const Vector3f p = m.MultiplyPoint3(LoadVector3(position));
        out = StoreFloats(out, {p.x, p.y, p.z});
        // A source normal wins over kBatchWriteDefaultNormal. The order of the blocks from here on
        // is the output layout, so moving one changes the vertex format.
        if constexpr (Normal)
        {
            const Vector3f n = normalBasis.MultiplyVector3(LoadVector3(position + source.normalOffset));
            out = StoreFloats(out, {n.x, n.y, n.z});
        }
        else if (Defaults && (flags & kBatchWriteDefaultNormal) != 0)
            out = StoreFloats(out, {defaultNormal.x, defaultNormal.y, defaultNormal.z});
        if (Defaults && (flags & kBatchWriteDefaultColor) != 0)
        {
            std::memset(out, 0xFF, 4);
            out += 4;
        }
        if (Defaults && (flags & kBatchWriteDefaultTexCoord) != 0)
            out = StoreFloats(out, {0.0f, 0.0f});
        // The extra data advances by its own stride, so it may live in a different stream from the
        // positions.
        if (extra != nullptr)
        {
            std::memcpy(out, extra, source.extraSize);
            out += source.extraSize;
            extra += source.extraStride;
        }
        // Tangents lie in the surface and so use the plain basis even when normals use the inverse
        // transpose. Their w is copied untouched.
        if constexpr (Tangent)
        {
            const uint8_t* at = position + source.tangentOffset;
            const Vector3f t = basis.MultiplyVector3(LoadVector3(at));
            float w;
            std::memcpy(&w, at + 12, 4);
            out = StoreFloats(out, {t.x, t.y, t.z, w});
        }
        else if (Defaults && (flags & kBatchWriteDefaultTangent) != 0)
            out = StoreFloats(out, {defaultTangent.x, defaultTangent.y, defaultTangent.z, 1.0f});
    }
}

using TransformVariantFunc = void (*)(uint8_t*, const Matrix4x4f&, uint32_t, const BatchTransformSource&, uint32_t);
// Indexed [normal][tangent][defaults] with bools as 0 or 1, in the order of the template
// arguments. A source normal, no tangent and a default colour select kVariants[1][0][1].
constexpr TransformVariantFunc kVariants[2][2][2] = {
    {{&TransformVariant<false, false, false>, &TransformVariant<false, false, true>},
     {&TransformVariant<false, true, false>, &TransformVariant<false, true, true>}},
    {{&TransformVariant<true, false, false>, &TransformVariant<true, false, true>},
     {&TransformVariant<true, true, false>, &TransformVariant<true, true, true>}},
};
} // namespace

uint32_t TransformVerticesGeneric(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                  const BatchTransformSource& source, uint32_t flags)
{
    const bool normal = source.normalOffset >= 0;
    const bool tangent = source.tangentOffset >= 0;
    const bool defaults = (flags & kDefaultFlags) != 0;
    kVariants[normal][tangent][defaults](static_cast<uint8_t*>(destination), matrix, vertexCount, source, flags);
    return GetOutputSize(source, flags);
}

uint32_t TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                           const BatchTransformSource& source, uint32_t flags)
{
    // With no vertices the generic loop writes nothing and the vertex size is still returned.
    if (vertexCount == 0 || !FitsKernel(source, flags))
        return TransformVerticesGeneric(destination, matrix, vertexCount, source, flags);
    const bool normal = source.normalOffset >= 0;
    const bool tangent = source.tangentOffset >= 0;
    // FitsKernel has already refused a tangent without a normal, so the tangent row can stand for
    // all three channels.
    const int row = tangent ? kTransformVerticesPositionNormalTangent
                            : (normal ? kTransformVerticesPositionNormal : kTransformVerticesPosition);
    const uint32_t extraSize = source.extra != nullptr ? source.extraSize : 0;
    const uint8_t* positions = static_cast<const uint8_t*>(source.positions);
    // The column is the number of extra floats: 12 extra bytes select column 3. Widening to size_t
    // keeps the end offset from wrapping at 32 bits.
    GetTransformVerticesStrided(row, static_cast<int>(extraSize / 4))(
        positions, positions + static_cast<size_t>(vertexCount) * source.stride, source.extra, matrix, destination,
        static_cast<int>(source.stride), tangent ? positions + source.tangentOffset : nullptr);
    return GetOutputSize(source, flags);
}

// The five-argument calls of the same name below go to a different overload, not back into this
// function.
uint32_t TransformSpriteVertices(const void* spriteVertices, uint32_t vertexCount, const Matrix4x4f& matrix,
                                 void* destination, uint32_t color, bool wantsNormal, bool wantsTangent)
{
    const uint8_t* source = static_cast<const uint8_t*>(spriteVertices);
    const uint8_t* end = source + static_cast<size_t>(vertexCount) * kSpriteSourceSize;
    if (wantsTangent && !wantsNormal)
    {
        // No kernel writes this layout: each vertex as position, colour and
        // uv, then the tangent after it.
        constexpr uint32_t kSize = 40;
        uint8_t* out = static_cast<uint8_t*>(destination);
        for (; source < end; source += kSpriteSourceSize, out += kSize)
        {
            TransformSpriteVertices(source, source + kSpriteSourceSize, matrix, out, color);
            // The tangent starts at 24, after position (12), colour (4) and uv (8), and its 16
            // bytes make up the 40. It is the matrix's first column, the transformed x axis, with
            // w set to -1.
            StoreFloats(out + 24, {matrix.Get(0, 0), matrix.Get(1, 0), matrix.Get(2, 0), -1.0f});
        }
        return kSize;
    }
    if (vertexCount == 0)
        return wantsNormal ? (wantsTangent ? 52 : 36) : 24;
    if (wantsNormal && wantsTangent)
    {
        TransformSpriteVerticesNT(source, end, matrix, destination, color);
        return 52;
    }
    if (wantsNormal)
    {
        TransformSpriteVerticesN(source, end, matrix, destination, color);
        return 36;
    }
    TransformSpriteVertices(source, end, matrix, destination, color);
    return 24;
}
