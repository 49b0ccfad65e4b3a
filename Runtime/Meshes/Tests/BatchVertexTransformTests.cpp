/*
 * Checks the vertex transform kernels by running small hand-made vertices through them and
 * comparing the packed output bytes. MakeMatrix and MakeVertices supply shared input whose
 * arithmetic is exact, so results can be compared with plain equality. The kernels are held
 * against TransformVerticesGeneric, against MultiplyPoint3 or against values worked out by hand,
 * while the sprite layouts are held against the fullest sprite layout. Output buffers are often
 * prefilled with 0xAA, so that a stray write shows up as a changed byte.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/BatchVertexTransform.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Values small enough that every product and sum is exact, so the kernels
// and the general routine must agree to the bit.
Matrix4x4f MakeMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    // Get takes row, then column, so column 3 is the translation. The three scales differ and the
    // shear makes the matrix asymmetric, so swapped axes or a transposed multiply change the
    // result. The 0.5 is a power of two, which keeps products exact.
    m.Get(0, 0) = 2;
    m.Get(1, 1) = 3;
    m.Get(2, 2) = 0.5f;
    m.Get(0, 1) = 1; // shear
    m.Get(0, 3) = 10;
    m.Get(1, 3) = -4;
    m.Get(2, 3) = 6;
    return m;
}

// Vertices of 64 bytes: position at 0, normal at 12, extra bytes from 24,
// tangent at 48.
constexpr uint32_t kStride = 64;
constexpr uint32_t kCount = 5;

// Each float is (v + 1) * (i + 1) modulo 7, minus 3, so it is a whole number from -3 to 3. The
// last vertex (v = 4) starts 5, 3, 1 after the modulo, giving the position (2, 0, -2).
std::vector<uint8_t> MakeVertices()
{
    std::vector<uint8_t> bytes(kStride * kCount);
    for (uint32_t v = 0; v < kCount; ++v)
    {
        float values[16];
        for (int i = 0; i < 16; ++i)
            values[i] = static_cast<float>((v + 1) * (i + 1) % 7) - 3.0f;
        // Sixteen floats are exactly kStride bytes, so this fills the whole vertex, including the
        // extra bytes and the tangent.
        std::memcpy(&bytes[v * kStride], values, sizeof(values));
    }
    return bytes;
}

// The offset is in bytes but count is in floats, and the range must lie inside the buffer. Copying
// with memcpy avoids reading floats through a byte pointer.
std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t offset, size_t count)
{
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes.data() + offset, count * sizeof(float));
    return values;
}

float Dot(const std::vector<float>& a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

TEST(BatchVertexTransform, FastPathsAgreeWithTheGeneralRoutine)
{
    const std::vector<uint8_t> vertices = MakeVertices();
    const Matrix4x4f m = MakeMatrix();
    // Family 0 has positions only, 1 adds normals and 2 adds normals and tangents. The extra bytes
    // start at 24 and reach at most 44, short of the tangent at 48.
    for (int family = 0; family < 3; ++family)
        for (uint32_t extraSize = 0; extraSize <= 20; extraSize += 4)
        {
            SCOPED_TRACE("family " + std::to_string(family) + " extra " + std::to_string(extraSize));
            // Built anew for each combination, because the second half of the loop body redirects
            // extra to another stream.
            BatchTransformSource source;
            source.positions = vertices.data();
            source.normalOffset = family >= 1 ? 12 : -1;
            source.tangentOffset = family == 2 ? 48 : -1;
            source.stride = kStride;
            source.extra = extraSize != 0 ? vertices.data() + 24 : nullptr;
            source.extraSize = extraSize;
            source.extraStride = kStride;
            // The largest vertex is 12 + 12 + 20 + 16 = 60 bytes, so 64 per vertex is enough.
            // Equal prefill lets the whole buffers be compared, unwritten tail included.
            std::vector<uint8_t> fast(64 * kCount, 0xAA), general(64 * kCount, 0xAA);
            const uint32_t size = TransformVertices(fast.data(), m, kCount, source, 0);
            EXPECT_EQ(TransformVerticesGeneric(general.data(), m, kCount, source, 0), size);
            EXPECT_EQ(size, 12 + (family >= 1 ? 12 : 0) + extraSize + (family == 2 ? 16 : 0));
            EXPECT_EQ(fast, general);

            // The same extra bytes in a stream of their own take the general
            // routine with the same result.
            std::vector<uint8_t> separate(8 * kCount * 3);
            for (uint32_t v = 0; v < kCount; ++v)
                std::memcpy(&separate[v * 24], vertices.data() + v * kStride + 24, extraSize);
            source.extra = extraSize != 0 ? separate.data() : nullptr;
            source.extraStride = 24;
            std::vector<uint8_t> other(64 * kCount, 0xAA);
            TransformVertices(other.data(), m, kCount, source, 0);
            EXPECT_EQ(other, fast);
        }
}

TEST(BatchVertexTransform, LargeExtraDataIsCopiedByTheGeneralRoutine)
{
    const std::vector<uint8_t> vertices = MakeVertices();
    BatchTransformSource source;
    source.positions = vertices.data();
    source.normalOffset = 12;
    source.stride = kStride;
    source.extra = vertices.data() + 24;
    // 24 extra bytes from offset 24 end exactly where the tangent would start. With no tangent
    // requested, the output vertex is 12 + 12 + 24 = 48 bytes.
    source.extraSize = 24;
    source.extraStride = kStride;
    std::vector<uint8_t> out(48 * kCount);
    ASSERT_EQ(TransformVertices(out.data(), MakeMatrix(), kCount, source, 0), 48u);
    for (uint32_t v = 0; v < kCount; ++v)
        EXPECT_EQ(std::memcmp(&out[v * 48 + 24], &vertices[v * kStride + 24], 24), 0);
    // Position of the last vertex: M × p.
    const std::vector<float> last = Floats(vertices, 4 * kStride, 3);
    // The last vertex (2, 0, -2) becomes (2*2 + 0 + 10, 0 - 4, -1 + 6) = (14, -4, 5).
    const Vector3f p = MakeMatrix().MultiplyPoint3(Vector3f(last[0], last[1], last[2]));
    EXPECT_EQ(Floats(out, 4 * 48, 3), (std::vector<float>{p.x, p.y, p.z}));
}

TEST(BatchVertexTransform, InverseTransposeKeepsNormalsPerpendicular)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2;                              // non-uniform scale
    const float position[6] = {0, 0, 0, 1, 1, 0}; // normal (1, 1, 0)
    const float surfaceDirection[3] = {2, -1, 0}; // M × (1, -1, 0), perpendicular before
    BatchTransformSource source;
    source.positions = position;
    source.normalOffset = 12;
    source.stride = 24;
    struct Case
    {
        uint32_t flags;
        bool perpendicular;
    };
    // The inverse transpose turns the normal (1, 1, 0) towards (0.5, 1, 0), whose dot product with
    // (2, -1, 0) is 0. The plain matrix turns it towards (2, 1, 0), which gives 4 - 1 = 3, so the
    // angle is lost.
    for (const Case c : {Case{kBatchNormalsInverseTranspose, true}, Case{0, false}})
    {
        std::vector<uint8_t> out(24);
        TransformVertices(out.data(), m, 1, source, c.flags);
        EXPECT_EQ(Dot(Floats(out, 12, 3), surfaceDirection) == 0.0f, c.perpendicular) << c.flags;
    }
}

TEST(BatchVertexTransform, DefaultsFillWhatTheSourceLacks)
{
    const Matrix4x4f m = MakeMatrix();
    const float position[3] = {1, 2, 3};
    const uint8_t extra[4] = {1, 2, 3, 4};
    BatchTransformSource source;
    source.positions = position;
    source.stride = 12;
    source.extra = extra;
    source.extraSize = 4;
    source.extraStride = 4;
    std::vector<uint8_t> out(56, 0xAA);
    const uint32_t size = TransformVertices(out.data(), m, 1, source,
                                            kBatchWriteDefaultNormal | kBatchWriteDefaultColor |
                                                kBatchWriteDefaultTexCoord | kBatchWriteDefaultTangent);
    // The terms follow the output order: position, normal, colour, texture coordinate, extra,
    // tangent. The source's extra bytes therefore land at 36, after the defaulted texture
    // coordinate and before the tangent.
    ASSERT_EQ(size, 12u + 12 + 4 + 8 + 4 + 16);
    EXPECT_EQ(Floats(out, 0, 3), (std::vector<float>{14, 2, 7.5f}));
    EXPECT_EQ(Floats(out, 12, 3), (std::vector<float>{0, 0, 0.5f})); // third column
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 24, out.begin() + 28), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Floats(out, 28, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 36, out.begin() + 40), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(Floats(out, 40, 4), (std::vector<float>{2, 0, 0, 1})); // first column, 1
}

TEST(BatchVertexTransform, SpriteDispatchPicksTheLayoutOfTheWantedChannels)
{
    const Matrix4x4f m = MakeMatrix();
    // Two vertices of five floats each: a position followed by its uv.
    const float sprite[10] = {1, 2, 3, 0.25f, 0.75f, -1, 0, 2, 1, 0};
    std::vector<uint8_t> full(2 * 52);
    // The full vertex holds position at 0, normal at 12, colour at 24, uv at 28 and tangent at 36.
    // It is the reference for the smaller layouts below.
    ASSERT_EQ(TransformSpriteVertices(sprite, 2, m, full.data(), 0x11223344u, true, true), 52u);
    struct Case
    {
        bool normal, tangent;
        uint32_t size;
    };
    for (const Case c : {Case{false, false, 24}, Case{true, false, 36}, Case{false, true, 40}})
    {
        SCOPED_TRACE(std::to_string(c.normal) + std::to_string(c.tangent));
        std::vector<uint8_t> out(2 * c.size + 4, 0xAA);
        ASSERT_EQ(TransformSpriteVertices(sprite, 2, m, out.data(), 0x11223344u, c.normal, c.tangent), c.size);
        for (int v = 0; v < 2; ++v)
        {
            const uint8_t* written = out.data() + v * c.size;
            const uint8_t* reference = full.data() + v * 52;
            const size_t normalBytes = c.normal ? 12 : 0;
            // Position, [normal,] colour and uv as the full layout has them.
            EXPECT_EQ(std::memcmp(written, reference, 12 + normalBytes), 0);
            // Colour (4 bytes) and uv (8) are adjacent in both layouts, so one 12-byte comparison
            // covers them; only their start moves, by the size of the normal.
            EXPECT_EQ(std::memcmp(written + 12 + normalBytes, reference + 24, 12), 0);
            // The one case with a tangent has no normal, so its tangent starts at 12 + 4 + 8 = 24.
            // A case with both would need a different offset here.
            if (c.tangent)
                EXPECT_EQ(std::memcmp(written + 24, reference + 36, 16), 0);
        }
        EXPECT_EQ(out[2 * c.size], 0xAA); // nothing past the last vertex
    }
}
