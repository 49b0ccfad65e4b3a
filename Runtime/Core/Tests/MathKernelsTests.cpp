/*
 * Checks the vectorised math kernels against scalar reference formulas, mostly down to the last
 * bit. The reference functions combine std::fma and plain operations in a fixed order of steps,
 * since another order would round differently, and the kernels have to reproduce those bits. The
 * table tests run once per entry of RunnableTables and draw their input from a Random with a fixed
 * seed. Those for vertex streams write into a GuardedBuffer, whose trailing pattern shows a write
 * past the end. The closing tests call the free kernel functions with small inputs whose results
 * can be worked out by hand.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Simd/FusedMultiplyAddSse2.h"
#include "Runtime/Core/Math/Simd/KernelTable.h"
#include "Runtime/Core/Math/VertexKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using kavel_simd::MathKernelTable;

// Every kernel table this CPU can run; both must give the same bits.
std::vector<const MathKernelTable*> RunnableTables()
{
    std::vector<const MathKernelTable*> tables = {&kavel_simd::kMathKernelsSse2};
    // Fused instructions fault on a processor that lacks them, so this table joins the list only
    // after the check. Without it the loops over the list make one pass instead of two.
    if (kavel_simd::CpuHasFma())
        tables.push_back(&kavel_simd::kMathKernelsFma);
    return tables;
}

// The counts lie just below, on and just above a multiple of four, and 17 is four fours and one. A
// loop working in blocks of four therefore meets both an empty and a non-empty remainder.
const int kCounts[] = {1, 3, 4, 5, 17};

// Comparing the bits is stricter than comparing the floats: 0.0f and -0.0f are equal as floats but
// give 0 and 0x80000000 here.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

float FromBits(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

struct Random
{
    // The seed is fixed, and each test makes its own Random, so a test's input does not depend on
    // which other tests ran before it.
    std::mt19937 engine{12345};
    float Next(float range = 2.0f) { return std::uniform_real_distribution<float>(-range, range)(engine); }
    // Magnitudes spread over many binades, so that sums of a product and a
    // much smaller or larger term (the inexact cases of a fused step) occur.
    float NextWide()
    {
        // The exponent runs from 0 - 32 = -32 to 47 - 32 = 15, so magnitudes reach from 2^-32 to
        // about 2^16. Zero, infinity and NaN do not occur, which keeps byte comparison of the
        // results meaningful.
        const float magnitude =
            std::ldexp(std::uniform_real_distribution<float>(1.0f, 2.0f)(engine), int(engine() % 48) - 32);
        return engine() % 2 ? magnitude : -magnitude;
    }
    Matrix4x4f NextMatrix()
    {
        Matrix4x4f m;
        for (float& f : m.m_Data)
            f = NextWide();
        return m;
    }
    void Fill(std::vector<uint8_t>& bytes)
    {
        // Writes whole floats, so the bytes read back as ordinary numbers and not as random bit
        // patterns that could be NaN. A tail shorter than four bytes would stay as it was; the
        // buffers passed here have sizes divisible by four.
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        {
            const float f = NextWide();
            std::memcpy(&bytes[i], &f, 4);
        }
    }
};

// Reference formulas, written element by element from the documented orders.
float M(const Matrix4x4f& m, int row, int column)
{
    // Storage is column-major: row 1 of column 3 is element 3 * 4 + 1 = 13.
    return m.m_Data[column * 4 + row];
}

void ReferenceMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // The result is collected in a local and copied at the end, so out may be the same object as a
    // or b. The base matrix check below relies on this when it multiplies withBase into itself.
    Matrix4x4f r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r.m_Data[c * 4 + row] = std::fma(
                M(a, row, 3), M(b, 3, c),
                std::fma(M(a, row, 2), M(b, 2, c), std::fma(M(a, row, 1), M(b, 1, c), M(a, row, 0) * M(b, 0, c))));
    out = r;
}

float LoadF(const uint8_t* p)
{
    // The pointers lead into byte buffers at offsets that need not suit a float, so the value is
    // copied instead of read through a cast pointer.
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

void StoreF(uint8_t* p, float f)
{
    std::memcpy(p, &f, 4);
}

// col0·x + col1·y + col2·z, fused after the first product.
void ReferenceDirection(const Matrix4x4f& m, const uint8_t* v, uint8_t* out)
{
    // Column 3 is left out, so a translation has no effect on directions. The loop reads v again
    // for each row, so out must not overlap it.
    for (int r = 0; r < 3; ++r)
        StoreF(out + 4 * r,
               std::fma(M(m, r, 2), LoadF(v + 8), std::fma(M(m, r, 1), LoadF(v + 4), M(m, r, 0) * LoadF(v))));
}

// ((col3 + col0·x) + col1·y) + col2·z; only the first step fused unless allFused.
void ReferenceStreamPosition(const Matrix4x4f& m, const uint8_t* p, uint8_t* out, bool allFused)
{
    for (int r = 0; r < 3; ++r)
    {
        // Starting from the translation matters for the bits: adding column 3 last, as the
        // skinning reference does, rounds differently.
        float v = std::fma(M(m, r, 0), LoadF(p), M(m, r, 3));
        if (allFused)
        {
            v = std::fma(M(m, r, 1), LoadF(p + 4), v);
            v = std::fma(M(m, r, 2), LoadF(p + 8), v);
        }
        else
        {
            // Here the product and the sum are two separate steps, where the branch above rounds
            // once. The callers choose: position-only streams and sprites take this branch,
            // streams with a normal take the fused one.
            v = v + M(m, r, 1) * LoadF(p + 4);
            v = v + M(m, r, 2) * LoadF(p + 8);
        }
        StoreF(out + 4 * r, v);
    }
}

void ExpectSameBytes(const uint8_t* expected, const uint8_t* actual, size_t size, const char* what)
{
    // Returns at the first mismatch, so a wrong kernel yields one message per buffer and not one
    // per byte. ADD_FAILURE does not end the test, and the remaining combinations still run.
    for (size_t i = 0; i < size; ++i)
        if (expected[i] != actual[i])
        {
            ADD_FAILURE() << what << ": first difference at byte " << i;
            return;
        }
}

// A destination with guard bytes after its end, at an offset that is not
// 16-byte aligned.
struct GuardedBuffer
{
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kPattern = 0xA5;
    std::vector<uint8_t> storage;
    size_t size;

    // The parentheses select the constructor taking a count and a fill value; braces would ask for
    // a list of elements. A size of 32 allocates 32 + 64 + 4 = 100 bytes, all holding the pattern.
    explicit GuardedBuffer(size_t size_) : storage(size_ + kGuard + 4, kPattern), size(size_) {}
    uint8_t* data() { return storage.data() + 4; }
    bool GuardIntact() const
    {
        // The guard begins right after the payload, at 4 + size, and runs to the end of the
        // storage.
        for (size_t i = 4 + size; i < storage.size(); ++i)
            if (storage[i] != kPattern)
                return false;
        return true;
    }
};

const Matrix4x4f& Identity()
{
    // The static is an object of its own, initialised on the first call, so the returned reference
    // stays valid after the temporary is gone.
    static Matrix4x4f identity = Matrix4x4f().SetIdentity();
    return identity;
}
} // namespace

TEST(MathKernels, EmulatedFusedMultiplyAddIsCorrectlyRounded)
{
    struct Case
    {
        float a, b, c;
    };
    // The first two are products exactly on a float midpoint nudged by a c far
    // below double precision: a sum in double rounds onto the midpoint and the
    // second rounding goes the wrong way.
    const float inf = INFINITY;
    // In the first case (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 lies halfway between two floats. A
    // double drops the added 2^-60, and the tie then goes to the even neighbour below, while the
    // exact sum lies above the midpoint and must round up. The second case is the mirror image:
    // its tie goes up although the exact sum lies just below.
    const std::vector<Case> cases = {
        {0x1.001p+0f, 0x1.001p+0f, 0x1p-60f},
        {0x1.001p+0f, 0x1.003p+0f, -0x1p-60f},
        {0x1p-75f, 0x1p-75f, 0.0f},        // underflows to zero
        {0x1.8p-70f, 0x1p-70f, 0x1p-149f}, // subnormal result
        {0x1.fffffep+127f, 2.0f, -inf},    // product beyond float range, exact in double
        {inf, 0.0f, 1.0f},                 // NaN
        {inf, 1.0f, -inf},                 // NaN
        {inf, 2.0f, 1.0f},                 // infinity
        {-0.0f, 1.0f, -0.0f},              // signed zero
        {3.0f, 1.0f / 3.0f, -1.0f},
    };
    std::mt19937 engine(7);
    std::vector<Case> all = cases;
    for (int i = 0; i < 20000; ++i)
    {
        // Random bit patterns of moderate exponents, and operands that cancel.
        auto next = [&] { return FromBits((engine() & 0x807FFFFFu) | ((96u + engine() % 64u) << 23)); };
        // The mask keeps the sign and mantissa bits, and the exponent field is set to 96 through
        // 159, which is 2^-31 to 2^32. No operand is zero, infinite or NaN, and no product leaves
        // the float range.
        const float a = next(), b = next();
        all.push_back({a, b, next()});
        // This c is the negated rounded product, moved by at most four steps of 2^-23. The sum
        // then cancels almost completely, and what remains is largely the rounding error of a * b,
        // which a fused step must keep.
        all.push_back({a, b, -(a * b) * (1.0f + float(int(engine() % 9) - 4) * 0x1p-23f)});
    }
    for (size_t i = 0; i < all.size(); i += 4)
    {
        float a[4], b[4], c[4], r[4];
        for (size_t k = 0; k < 4; ++k)
        {
            // The function takes four cases at once. The list has 10 + 2 * 20000 = 40010 entries,
            // so the last group has two cases left, and the clamp repeats the final one in the
            // spare lanes.
            const Case& t = all[std::min(i + k, all.size() - 1)];
            a[k] = t.a;
            b[k] = t.b;
            c[k] = t.c;
        }
        _mm_storeu_ps(r, kavel_simd::FusedMultiplyAddSse2(_mm_loadu_ps(a), _mm_loadu_ps(b), _mm_loadu_ps(c)));
        for (int k = 0; k < 4; ++k)
        {
            const float expected = std::fma(a[k], b[k], c[k]);
            // A NaN has many bit patterns, so only its being NaN is compared. Other results are
            // compared as bits, which also checks the sign of a zero.
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(r[k])) << i + k;
            else
                EXPECT_EQ(Bits(r[k]), Bits(expected)) << "case " << i + k << ": " << a[k] << " " << b[k] << " " << c[k];
        }
    }
}

TEST(MathKernels, MatrixProductsEqualTheScalarFormulaAndAllowAliasing)
{
    Random random;
    for (const MathKernelTable* table : RunnableTables())
    {
        SCOPED_TRACE(table->name);
        const Matrix4x4f a = random.NextMatrix(), b = random.NextMatrix();
        Matrix4x4f expected, out;
        ReferenceMultiply(a, b, expected);
        table->multiplyMatrices4x4(&a, &b, &out);
        ExpectSameBytes(reinterpret_cast<const uint8_t*>(&expected), reinterpret_cast<const uint8_t*>(&out), 64,
                        "separate output");
        // The output may be either input. A kernel that stored a column before it had finished
        // reading its operands would spoil one of these two products.
        Matrix4x4f aliasA = a, aliasB = b;
        table->multiplyMatrices4x4(&aliasA, &b, &aliasA);
        table->multiplyMatrices4x4(&a, &aliasB, &aliasB);
        EXPECT_EQ(std::memcmp(&aliasA, &expected, 64), 0);
        EXPECT_EQ(std::memcmp(&aliasB, &expected, 64), 0);

        for (int count : kCounts)
        {
            SCOPED_TRACE(count);
            std::vector<Matrix4x4f> as(count), bs(count), out1(count), out2(count), inPlace(count);
            for (int i = 0; i < count; ++i)
            {
                as[i] = random.NextMatrix();
                bs[i] = random.NextMatrix();
            }
            const Matrix4x4f base = random.NextMatrix();
            table->multiplyMatrixArray4x4(as.data(), bs.data(), out1.data(), count);
            table->multiplyMatrixArrayWithBase4x4(&base, as.data(), bs.data(), out2.data(), count);
            // The array form is also run with its output over its first input. The copy is needed
            // because as must stay intact for the reference products below.
            inPlace = as;
            table->multiplyMatrixArrayWithBase4x4(&base, inPlace.data(), bs.data(), inPlace.data(), count);
            for (int i = 0; i < count; ++i)
            {
                Matrix4x4f product, withBase;
                ReferenceMultiply(as[i], bs[i], product);
                // The grouping is (base * a) * b, each product rounded on its own. Computing base
                // * (a * b) is the same in exact arithmetic but can differ in the last bits.
                ReferenceMultiply(base, as[i], withBase);
                ReferenceMultiply(withBase, bs[i], withBase);
                EXPECT_EQ(std::memcmp(&out1[i], &product, 64), 0) << i;
                EXPECT_EQ(std::memcmp(&out2[i], &withBase, 64), 0) << i;
                EXPECT_EQ(std::memcmp(&inPlace[i], &withBase, 64), 0) << i;
            }
        }
    }

    // The member operator is the same product.
    const Matrix4x4f a = random.NextMatrix(), b = random.NextMatrix();
    Matrix4x4f expected, product = a;
    ReferenceMultiply(a, b, expected);
    product *= b;
    EXPECT_EQ(std::memcmp(&product, &expected, 64), 0);
}

TEST(MathKernels, CopyAndTransposeAreExact)
{
    Random random;
    const Matrix4x4f m = random.NextMatrix();
    Matrix4x4f t, back, copy;
    TransposeMatrix4x4(&m, &t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Bits(t.Get(r, c)), Bits(m.Get(c, r)));
    TransposeMatrix4x4(&t, &back);
    EXPECT_EQ(std::memcmp(&back, &m, 64), 0);
    // Transposing in place must not read elements it has already overwritten. Since back equals m
    // at this point, the result has to be t again.
    TransposeMatrix4x4(&back, &back);
    EXPECT_EQ(std::memcmp(&back, &t, 64), 0);
    CopyMatrix(&m, &copy);
    EXPECT_EQ(std::memcmp(&copy, &m, 64), 0);
}

TEST(MathKernels, StreamTransformsEqualTheScalarPathForEveryMember)
{
    // Source vertex (60 bytes, so nothing stays 16-byte aligned): position,
    // normal, tangent at 24, extra bytes at 40.
    const int kStride = 60;
    const int kTangentOffset = 24;
    const int kExtraOffset = 40;
    Random random;
    const Matrix4x4f m = random.NextMatrix();
    for (const MathKernelTable* table : RunnableTables())
    {
        SCOPED_TRACE(table->name);
        for (int row = 0; row < kTransformVerticesRowCount; ++row)
            for (int column = 0; column < kTransformVerticesExtraColumns; ++column)
                for (int count : kCounts)
                {
                    SCOPED_TRACE(testing::Message() << "row " << row << " N " << column * 4 << " count " << count);
                    const int extraBytes = column * 4;
                    // Row 0 writes a position (12 bytes), row 1 adds a normal (24), and row 2 adds
                    // a four-float tangent (40). The extra bytes come on top, so row 2 with column
                    // 5 gives 40 + 20 = 60.
                    const int dstStride = (row == 0 ? 12 : row == 1 ? 24 : 40) + extraBytes;
                    std::vector<uint8_t> source(size_t(count) * kStride + 4);
                    random.Fill(source);
                    const uint8_t* src = source.data() + 4;

                    std::vector<uint8_t> expected(size_t(count) * dstStride);
                    for (int v = 0; v < count; ++v)
                    {
                        const uint8_t* in = src + v * kStride;
                        uint8_t* out = expected.data() + v * dstStride;
                        // Row 0 fuses just the first step while the other rows fuse all three, so
                        // one reference formula for all rows would fail on the last bits.
                        ReferenceStreamPosition(m, in, out, row > 0);
                        int offset = 12;
                        if (row > 0)
                        {
                            ReferenceDirection(m, in + 12, out + 12);
                            offset = 24;
                        }
                        // The extra bytes go between the normal and the tangent. For row 2 with 20
                        // of them, the normal ends at 24, the extras fill 24 to 43, and the
                        // tangent starts at 44 with its w at 56.
                        std::memcpy(out + offset, in + kExtraOffset, extraBytes);
                        offset += extraBytes;
                        if (row == 2)
                        {
                            ReferenceDirection(m, in + kTangentOffset, out + offset);
                            std::memcpy(out + offset + 12, in + kTangentOffset + 12, 4);
                        }
                    }

                    GuardedBuffer destination(expected.size());
                    // The kernel gets no count: the end pointer, one stride past the last vertex,
                    // tells it where to stop. The extra and tangent pointers refer to the first
                    // vertex and advance by the source stride.
                    table->transformVerticesStrided[row][column](src, src + count * kStride, src + kExtraOffset, m,
                                                                 destination.data(), kStride, src + kTangentOffset);
                    ExpectSameBytes(expected.data(), destination.data(), expected.size(), "vertices");
                    EXPECT_TRUE(destination.GuardIntact());
                }
    }
}

TEST(MathKernels, SpriteTransformsEqualTheScalarPath)
{
    Random random;
    const Matrix4x4f m = random.NextMatrix();
    const uint32_t color = 0x80FF4020u;
    for (const MathKernelTable* table : RunnableTables())
    {
        SCOPED_TRACE(table->name);
        for (int kind = 0; kind < 3; ++kind)
            for (int count : kCounts)
            {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " count " << count);
                // The source vertex has 20 bytes, a position and two more floats. The output puts
                // a four-byte colour before those two floats, giving 24 bytes; kind 1 inserts a
                // 12-byte normal, and kind 2 appends a 16-byte tangent.
                const int dstStride = kind == 0 ? 24 : kind == 1 ? 36 : 52;
                std::vector<uint8_t> source(size_t(count) * 20 + 4);
                random.Fill(source);
                const uint8_t* src = source.data() + 4;
                std::vector<uint8_t> expected(size_t(count) * dstStride);
                for (int v = 0; v < count; ++v)
                {
                    const uint8_t* in = src + v * 20;
                    uint8_t* out = expected.data() + v * dstStride;
                    ReferenceStreamPosition(m, in, out, false);
                    int offset = 12;
                    if (kind > 0)
                    {
                        // The normal is the negated third column, the same for each vertex and not
                        // normalised. With the wide random matrix, a kernel that rescaled it would
                        // be caught.
                        for (int r = 0; r < 3; ++r)
                            StoreF(out + offset + 4 * r, -M(m, r, 2));
                        offset += 12;
                    }
                    std::memcpy(out + offset, &color, 4);
                    std::memcpy(out + offset + 4, in + 12, 8);
                    offset += 12;
                    if (kind == 2)
                    {
                        // The tangent is the first column as it stands, followed by a constant w
                        // of -1.
                        for (int r = 0; r < 3; ++r)
                            StoreF(out + offset + 4 * r, M(m, r, 0));
                        StoreF(out + offset + 12, -1.0f);
                    }
                }
                GuardedBuffer destination(expected.size());
                table->transformSpriteVertices[kind](src, src + count * 20, m, destination.data(), color);
                ExpectSameBytes(expected.data(), destination.data(), expected.size(), "sprite vertices");
                EXPECT_TRUE(destination.GuardIntact());
            }
    }
}

TEST(MathKernels, SkinningEqualsTheScalarPath)
{
    Random random;
    std::vector<Matrix4x4f> bones(6);
    for (Matrix4x4f& bone : bones)
        bone = random.NextMatrix();
    const int kBoneCounts[] = {1, 2, 4};
    for (const MathKernelTable* table : RunnableTables())
    {
        SCOPED_TRACE(table->name);
        for (int b = 0; b < 3; ++b)
            for (int channels = 1; channels <= 3; ++channels)
                for (int count : kCounts)
                {
                    const int boneCount = kBoneCounts[b];
                    SCOPED_TRACE(testing::Message()
                                 << boneCount << " bones, channels " << channels << " count " << count);
                    const int stride = channels == 1 ? 12 : channels == 2 ? 24 : 40;
                    // One bone needs a bare four-byte index. Otherwise the record holds the
                    // weights first and then as many indices: 16 bytes for two bones, 32 for four.
                    const int influenceSize = boneCount == 1 ? 4 : boneCount * 8;
                    std::vector<uint8_t> source(size_t(count) * stride + 4);
                    random.Fill(source);
                    const uint8_t* src = source.data() + 4;
                    std::vector<uint8_t> influences(size_t(count) * influenceSize);
                    for (int v = 0; v < count; ++v)
                    {
                        uint8_t* record = influences.data() + v * influenceSize;
                        for (int k = 0; k < boneCount; ++k)
                        {
                            const int32_t index = int32_t(random.engine() % bones.size());
                            if (boneCount == 1)
                            {
                                std::memcpy(record, &index, 4);
                                continue;
                            }
                            // The weights lie between -1 and 1 and are not made to sum to 1, so a
                            // kernel that normalised them or derived the last from the others
                            // would fail here.
                            StoreF(record + 4 * k, random.Next(1.0f));
                            std::memcpy(record + 4 * boneCount + 4 * k, &index, 4);
                        }
                    }

                    std::vector<uint8_t> expected(size_t(count) * stride);
                    for (int v = 0; v < count; ++v)
                    {
                        const uint8_t* record = influences.data() + v * influenceSize;
                        Matrix4x4f skin;
                        if (boneCount == 1)
                        {
                            int32_t index;
                            std::memcpy(&index, record, 4);
                            skin = bones[index];
                        }
                        else
                        {
                            // The bones are blended into one matrix first, and the vertex is
                            // transformed once by the result. The first product is rounded by
                            // itself and the later ones are fused in index order.
                            for (int e = 0; e < 16; ++e)
                            {
                                int32_t index;
                                std::memcpy(&index, record + 4 * boneCount, 4);
                                float value = bones[index].m_Data[e] * LoadF(record);
                                for (int k = 1; k < boneCount; ++k)
                                {
                                    std::memcpy(&index, record + 4 * boneCount + 4 * k, 4);
                                    value = std::fma(bones[index].m_Data[e], LoadF(record + 4 * k), value);
                                }
                                skin.m_Data[e] = value;
                            }
                        }
                        const uint8_t* in = src + v * stride;
                        uint8_t* out = expected.data() + v * stride;
                        ReferenceDirection(skin, in, out);
                        for (int r = 0; r < 3; ++r)
                            StoreF(out + 4 * r, LoadF(out + 4 * r) + M(skin, r, 3)); // translation last
                        if (channels >= 2)
                            ReferenceDirection(skin, in + 12, out + 12);
                        if (channels == 3)
                        {
                            ReferenceDirection(skin, in + 24, out + 24);
                            std::memcpy(out + 36, in + 36, 4);
                        }
                    }

                    GuardedBuffer destination(expected.size());
                    // The table is indexed by position, not by value: b = 2 stands for four bones,
                    // and one channel is at index 0.
                    table->skinVertices[b][channels - 1](bones.data(), src, src + count * stride, influences.data(),
                                                         destination.data());
                    ExpectSameBytes(expected.data(), destination.data(), expected.size(), "skinned vertices");
                    EXPECT_TRUE(destination.GuardIntact());
                }
    }
}

TEST(MathKernels, StreamTransformEdgeCases)
{
    // Row 0 with 20 extra bytes and one vertex: exactly 32 bytes written.
    float vertex[10] = {1.0f, 2.0f, 3.0f};
    uint8_t extra[20];
    for (int i = 0; i < 20; ++i)
        extra[i] = uint8_t(i + 1);
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(10.0f, 20.0f, 30.0f));
    GuardedBuffer out(32);
    GetTransformVerticesStrided(kTransformVerticesPosition, 5)(vertex, vertex + 10, extra, translate, out.data(), 40,
                                                               nullptr);
    float position[3];
    std::memcpy(position, out.data(), 12);
    EXPECT_EQ(position[0], 11.0f);
    EXPECT_EQ(position[1], 22.0f);
    EXPECT_EQ(position[2], 33.0f);
    EXPECT_EQ(std::memcmp(out.data() + 12, extra, 20), 0);
    EXPECT_TRUE(out.GuardIntact());

    // A tangent's w is copied; a normal of length 2 keeps its length under a rotation.
    Matrix4x4f rotation;
    rotation.SetTR(Vector3f(0.0f, 0.0f, 0.0f), EulerToQuaternion(Vector3f(0.4f, 1.1f, -0.7f)));
    // The normal (0, 2, 0) is deliberately not of unit length, so the check below can tell a plain
    // rotation from one that normalises.
    float source[10] = {0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f}; // position, normal, tangent
    float destination[10];
    GetTransformVerticesStrided(kTransformVerticesPositionNormalTangent, 0)(source, source + 10, nullptr, rotation,
                                                                            destination, 40, source + 6);
    EXPECT_NEAR(
        std::sqrt(destination[3] * destination[3] + destination[4] * destination[4] + destination[5] * destination[5]),
        2.0f, 1e-5f);
    EXPECT_EQ(destination[9], -1.0f);

    // A row or column outside the table, on either side, yields a null pointer instead of an
    // out-of-range read. Row 3 and column 6 are the first invalid ones above.
    EXPECT_EQ(GetTransformVerticesStrided(3, 0), nullptr);
    EXPECT_EQ(GetTransformVerticesStrided(0, 6), nullptr);
    EXPECT_EQ(GetTransformVerticesStrided(-1, 0), nullptr);
}

TEST(MathKernels, SpriteNormalUnderTheIdentityFacesTheCamera)
{
    const float source[5] = {1.0f, 2.0f, 0.0f, 0.25f, 0.75f};
    float out[9];
    TransformSpriteVerticesN(source, source + 5, Identity(), out, 0xFFFFFFFFu);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    // The negated zeros of the third column become -0.0f, which compares equal to 0.0f; a
    // comparison of bits would fail here.
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[5], -1.0f);
    uint32_t color;
    // The colour is stored as raw bits in a float slot. Read as a float, 0xFFFFFFFF is a NaN and
    // would not equal anything, itself included.
    std::memcpy(&color, &out[6], 4);
    EXPECT_EQ(color, 0xFFFFFFFFu);
    EXPECT_EQ(out[7], 0.25f);
    EXPECT_EQ(out[8], 0.75f);
}

TEST(MathKernels, SkinningWeightsAreUsedAsGiven)
{
    Matrix4x4f bones[2];
    bones[0].SetTRS(Vector3f(4.0f, -2.0f, 8.0f), EulerToQuaternion(Vector3f(0.3f, -0.5f, 1.2f)),
                    Vector3f(1.0f, 2.0f, 0.5f));
    // The influences below name bone 0 throughout, so this identity would affect a result only if
    // a wrong index were used.
    bones[1].SetIdentity();
    const float position[3] = {1.0f, 2.0f, 3.0f};

    float one[3];
    const int32_t index = 0;
    SkinVertices1BoneP(bones, position, position + 3, &index, one);

    // Same bone twice at 0.25 + 0.25: half of the transformed position,
    // translation included.
    const BoneInfluence2 two = {{0.25f, 0.25f}, {0, 0}};
    // Weights of 0.25 are powers of two, so scaling by them and adding the two equal terms is
    // exact. That is why the halves can be compared with EXPECT_EQ.
    float halved[3];
    SkinVertices2BonesP(bones, position, position + 3, &two, halved);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(halved[i], one[i] * 0.5f) << i;

    // Four equal bones whose weights sum to 1: the one-bone result.
    const BoneInfluence4 four = {{0.5f, 0.25f, 0.125f, 0.125f}, {0, 0, 0, 0}};
    float whole[3];
    SkinVertices4BonesP(bones, position, position + 3, &four, whole);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(whole[i], one[i]) << i;
}
