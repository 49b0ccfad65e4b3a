#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Meshes/PackedBitVector.h"
#include "Runtime/Meshes/Tests/MeshValueRoundTrip.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
// The same quantisation one bit at a time, as a reference for the packer.
std::vector<uint32_t> ReadBitsOneByOne(const std::vector<uint8_t>& data, uint32_t count, uint32_t bitSize)
{
    std::vector<uint32_t> values;
    uint64_t bit = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t value = 0;
        for (uint32_t b = 0; b < bitSize; ++b, ++bit)
            value |= uint32_t((data[bit / 8] >> (bit % 8)) & 1u) << b;
        values.push_back(value);
    }
    return values;
}
} // namespace

TEST(PackedFloatVector, PacksToTheNearestStepAndUnpacksInDoublePrecision)
{
    struct Case
    {
        std::vector<float> values;
        int bitSize;
        bool adjust;
        uint8_t expectedBits;
        std::vector<uint32_t> expectedSteps;
    };
    const Case cases[] = {
        // Equal values: no bits, every item is the start.
        {{2.5f, 2.5f, 2.5f}, 8, false, 0, {}},
        {{0.0f, 0.5f, 1.0f}, 8, false, 8, {0, 128, 255}},
        // The adjustment adds ceil(log2(range)): +2 for a range of 4, -2 for 0.25.
        {{0.0f, 4.0f}, 8, true, 10, {0, 1023}},
        {{0.0f, 0.25f}, 8, true, 6, {0, 63}},
        // 32 bits: the top step stays within 32 bits.
        {{-1.0f, 0.0f, 1.0f}, 32, false, 32, {0, 0x80000000u, 0xFFFFFFFFu}},
        // Sizes above 32 are limited to 32.
        {{0.0f, 1.0f}, 40, false, 32, {0, 0xFFFFFFFFu}},
        {{0.0f, 1.0f, 0.3f}, 3, false, 3, {0, 7, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.values.size() * 100 + c.bitSize);
        PackedFloatVector packed;
        packed.PackFloats(c.values.data(), 1, sizeof(float), int(c.values.size()), c.bitSize, c.adjust);
        EXPECT_EQ(packed.m_NumItems, c.values.size());
        EXPECT_EQ(packed.m_BitSize, c.expectedBits);
        EXPECT_EQ(packed.m_Data.size(), (c.values.size() * c.expectedBits + 7) / 8);
        if (c.expectedBits != 0)
        {
            EXPECT_EQ(ReadBitsOneByOne(packed.m_Data, packed.m_NumItems, packed.m_BitSize), c.expectedSteps);
        }

        std::vector<float> unpacked(c.values.size(), -99.0f);
        ASSERT_TRUE(packed.UnpackFloats(unpacked.data(), 1, sizeof(float), 0, -1));
        const double scale = c.expectedBits ? double(packed.m_Range) / double((uint64_t(1) << c.expectedBits) - 1) : 0;
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            const double step = c.expectedBits ? double(c.expectedSteps[i]) : 0.0;
            EXPECT_EQ(unpacked[i], float(scale * step + double(packed.m_Start)));
        }
    }
}

TEST(PackedFloatVector, StridedChunksPackInPlaceAndUnpackFromAnyItem)
{
    // Three vertices of (x, y, z, pad): x and y packed, the pads skipped.
    const float vertices[] = {0, 1, 9, 9, 0.5f, 0.25f, 9, 9, 1, 0, 9, 9};
    PackedFloatVector packed;
    packed.PackFloats(vertices, 2, 4 * sizeof(float), 3, 8, false);
    ASSERT_EQ(packed.m_NumItems, 6u);
    EXPECT_EQ(packed.m_Range, 1.0f);

    float out[12];
    std::fill(out, out + 12, -1.0f);
    ASSERT_TRUE(packed.UnpackFloats(out, 2, 4 * sizeof(float), 0, -1));
    for (int v = 0; v < 3; ++v)
    {
        EXPECT_NEAR(out[v * 4], vertices[v * 4], 0.51f / 255);
        EXPECT_NEAR(out[v * 4 + 1], vertices[v * 4 + 1], 0.51f / 255);
        EXPECT_EQ(out[v * 4 + 2], -1.0f) << "stride gaps are left alone";
    }
    float tail[2];
    ASSERT_TRUE(packed.UnpackFloats(tail, 2, 2 * sizeof(float), 4, 1));
    EXPECT_EQ(tail[0], 1.0f);
    EXPECT_EQ(tail[1], 0.0f);
}

// Non-finite inputs (a clip's damaged keys) pack without undefined
// conversions: NaN takes the lowest step, and an infinite range adds no bits.
TEST(PackedFloatVector, NonFiniteValuesPackAsTheLowestStep)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    {
        const float values[] = {0.0f, nan, 1.0f};
        PackedFloatVector packed;
        packed.PackFloats(values, 1, sizeof(float), 3, 8, true);
        float out[3] = {-1, -1, -1};
        ASSERT_TRUE(packed.UnpackFloats(out, 1, sizeof(float), 0, -1));
        EXPECT_EQ(out[1], packed.m_Start);
    }
    {
        const float values[] = {-inf, 0.0f, inf};
        PackedFloatVector packed;
        packed.PackFloats(values, 1, sizeof(float), 3, 8, true);
        EXPECT_EQ(packed.m_BitSize, 8);
        EXPECT_EQ(packed.m_NumItems, 3u);
    }
}

TEST(PackedVectors, MalformedStoredVectorsAreRefusedWithoutWriting)
{
    PackedFloatVector floats;
    const float values[] = {0, 1, 2, 3};
    floats.PackFloats(values, 1, sizeof(float), 4, 8, false);
    float out[8] = {};
    EXPECT_FALSE(floats.UnpackFloats(out, 1, sizeof(float), 2, 3)) << "items past the end";
    EXPECT_FALSE(floats.UnpackFloats(out, 0, sizeof(float), 0, -1));

    PackedFloatVector shortData = floats;
    shortData.m_Data.pop_back();
    PackedFloatVector wide = floats;
    wide.m_BitSize = 33;
    wide.m_Data.resize(64);
    PackedFloatVector huge = floats;
    huge.m_NumItems = 0xFFFFFFFFu;
    for (const PackedFloatVector* bad : {&shortData, &wide, &huge})
    {
        EXPECT_FALSE(bad->IsWellFormed());
        std::fill(out, out + 8, 7.0f);
        EXPECT_FALSE(bad->UnpackFloats(out, 1, sizeof(float), 0, 1));
        EXPECT_EQ(out[0], 7.0f);
    }

    PackedIntVector ints;
    const uint32_t numbers[] = {1, 2, 3};
    ints.PackInts(numbers, 3);
    ints.m_BitSize = 9;
    uint32_t unpacked[3] = {5, 5, 5};
    EXPECT_FALSE(ints.UnpackInts(unpacked));
    EXPECT_EQ(unpacked[0], 5u);

    PackedQuatVector quats;
    quats.m_NumItems = 2;
    quats.m_Data.resize(7);
    float q[8];
    EXPECT_FALSE(quats.UnpackQuats(q));
}

TEST(PackedIntVector, UsesTheBitsOfTheLargestValue)
{
    struct Case
    {
        std::vector<uint32_t> values;
        uint8_t expectedBits;
        std::vector<uint8_t> expectedBytes;
    };
    const Case cases[] = {
        {{0, 5, 3}, 3, {0xE8, 0x00}},
        {{0, 0, 0}, 0, {}},
        {{}, 0, {}},
        {{0xFFFFFFFFu, 1}, 32, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}},
        {{1, 0, 1, 1, 0, 0, 0, 1, 1}, 1, {0x8D, 0x01}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.values.size());
        PackedIntVector packed;
        packed.PackInts(c.values.data(), int(c.values.size()));
        EXPECT_EQ(packed.m_BitSize, c.expectedBits);
        EXPECT_EQ(packed.m_Data, c.expectedBytes);
        std::vector<uint32_t> unpacked(c.values.size(), 77);
        ASSERT_TRUE(packed.UnpackInts(unpacked.data()));
        EXPECT_EQ(unpacked, c.values);
    }

    // The 16-bit form, as index buffers use it, keeps the low 16 bits.
    const uint16_t indices[] = {65535, 0, 300};
    PackedIntVector packed16;
    packed16.PackInts(indices, 3);
    EXPECT_EQ(packed16.m_BitSize, 16);
    uint16_t out16[3];
    ASSERT_TRUE(packed16.UnpackInts(out16));
    EXPECT_EQ(std::vector<uint16_t>(out16, out16 + 3), std::vector<uint16_t>(indices, indices + 3));
    packed16.m_BitSize = 17;
    packed16.m_Data.resize(16);
    packed16.m_Data[2] = 0xFF;
    ASSERT_TRUE(packed16.UnpackInts(out16));
    EXPECT_LE(out16[0], 0xFFFF);
}

TEST(PackedQuatVector, StoresTheLargestComponentByItsSign)
{
    struct Case
    {
        Quaternionf q;
        uint32_t header;
        bool unit = true;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 0, 0, -1}, 7},
        {{0, 0, 0, 1}, 3},
        {{-0.0f, 0, 0, 0}, 0, false}, // -0 counts as positive
        {{0.1f, -0.9f, 0.3f, 0.3f}, 5},
        {{h, 0, h, 0}, 0},       // a tie keeps the earlier component
        {{0.2f, 0.3f, -0.5f, 0.7874f}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.header);
        PackedQuatVector packed;
        const float in[4] = {c.q.x, c.q.y, c.q.z, c.q.w};
        packed.PackQuats(in, 1);
        ASSERT_EQ(packed.m_Data.size(), 4u);
        EXPECT_EQ(packed.m_Data[0] & 7u, c.header);
        float out[4];
        ASSERT_TRUE(packed.UnpackQuats(out));
        for (int k = 0; k < 4 && c.unit; ++k)
            EXPECT_NEAR(out[k], in[k], 2.5e-3f) << k;
    }

    // (0, 0, 0, -1): x gets 9 bits and stores 255, y and z store 511.
    PackedQuatVector packed;
    const float negativeW[4] = {0, 0, 0, -1};
    packed.PackQuats(negativeW, 1);
    uint32_t word;
    std::memcpy(&word, packed.m_Data.data(), 4);
    EXPECT_EQ(word, 7u | (255u << 3) | (511u << 12) | (511u << 22));
    float out[4];
    ASSERT_TRUE(packed.UnpackQuats(out));
    const float x = float(255 / 255.5 - 1.0);
    const float yz = float(511 / 511.5 - 1.0);
    EXPECT_EQ(out[0], x);
    EXPECT_EQ(out[1], yz);
    EXPECT_EQ(out[2], yz);
    EXPECT_EQ(out[3], -float(std::sqrt(1.0 - double(x) * x - 2.0 * double(yz) * yz)));
    EXPECT_GT(out[3], -1.0f);
}

TEST(PackedVectors, RoundTripThroughThePlainAndSwappedReaders)
{
    const float values[] = {-3.0f, 0.5f, 7.25f};
    const uint32_t ints[] = {9, 1000, 3};
    const float quat[4] = {0.5f, -0.5f, 0.5f, 0.5f};
    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianness)})
    {
        PackedFloatVector floats, floatsRead;
        floats.PackFloats(values, 1, sizeof(float), 3, 12, false);
        RoundTripMeshValue(floats, floatsRead, flags);
        EXPECT_EQ(floatsRead.m_NumItems, 3u);
        EXPECT_EQ(floatsRead.m_Range, floats.m_Range);
        EXPECT_EQ(floatsRead.m_Start, floats.m_Start);
        EXPECT_EQ(floatsRead.m_BitSize, 12);
        EXPECT_EQ(floatsRead.m_Data, floats.m_Data);

        PackedIntVector packedInts, intsRead;
        packedInts.PackInts(ints, 3);
        RoundTripMeshValue(packedInts, intsRead, flags);
        EXPECT_EQ(intsRead.m_NumItems, 3u);
        EXPECT_EQ(intsRead.m_BitSize, packedInts.m_BitSize);
        EXPECT_EQ(intsRead.m_Data, packedInts.m_Data);

        PackedQuatVector quats, quatsRead;
        quats.PackQuats(quat, 1);
        RoundTripMeshValue(quats, quatsRead, flags);
        EXPECT_EQ(quatsRead.m_NumItems, 1u);
        EXPECT_EQ(quatsRead.m_Data, quats.m_Data);
    }
}

namespace
{
AnimationCurveQuat MakeRotationCurve(float firstTime)
{
    AnimationCurveQuat curve;
    const Quaternionf slope(0.1f, -0.2f, 0.0f, 0.3f);
    curve.AddKey(KeyframeTpl<Quaternionf>(firstTime, Quaternionf(0, 0, 0, 1), slope, slope));
    curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 0.6f, 0, 0.8f), slope, slope));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.25f, Quaternionf(0.6f, 0, 0, -0.8f), slope, slope));
    curve.SetPreInfinity(kCurveWrapPingPong);
    curve.SetPostInfinity(kCurveWrapRepeat);
    return curve;
}
} // namespace

TEST(CompressedAnimationCurve, KeepsKeysInHundredthsAndSlopesOnceWhenEqual)
{
    struct Case
    {
        float firstTime;
        bool changeOneOutSlope;
        uint32_t slopeItems;
        float timeShift;
    };
    const Case cases[] = {
        {0.0f, false, 12, 0.0f},
        {0.0f, true, 24, 0.0f},
        {-1.0f, false, 12, 1.0f}, // negative keys shift the curve to start at 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slopeItems + c.timeShift);
        AnimationCurveQuat curve = MakeRotationCurve(c.firstTime);
        if (c.changeOneOutSlope)
            curve.GetKeys()[1].outSlope.z = 0.25f;
        CompressedAnimationCurve compressed;
        compressed.CompressQuatCurve(curve, "Root/Arm");
        EXPECT_EQ(compressed.m_Slopes.m_NumItems, c.slopeItems);
        EXPECT_EQ(compressed.m_Slopes.m_BitSize, 6);
        EXPECT_EQ(compressed.m_Values.m_NumItems, 3u);

        CompressedAnimationCurve read;
        RoundTripMeshValue(compressed, read, 0);
        AnimationCurveQuat decompressed;
        std::string path;
        ASSERT_TRUE(read.DecompressQuatCurve(decompressed, path));
        EXPECT_EQ(path, "Root/Arm");
        EXPECT_EQ(decompressed.GetPreInfinity(), kCurveWrapPingPong);
        EXPECT_EQ(decompressed.GetPostInfinity(), kCurveWrapRepeat);
        ASSERT_EQ(decompressed.GetKeyCount(), 3);
        for (int k = 0; k < 3; ++k)
        {
            const KeyframeTpl<Quaternionf>& in = curve.GetKey(k);
            const KeyframeTpl<Quaternionf>& out = decompressed.GetKey(k);
            EXPECT_NEAR(out.time, in.time + c.timeShift, 1e-5f);
            EXPECT_NEAR(out.value.y, in.value.y, 3e-3f);
            EXPECT_NEAR(out.value.w, in.value.w, 3e-3f);
            // 6 bits over the slopes' range: within half a step.
            EXPECT_NEAR(out.inSlope.x, in.inSlope.x, 0.5f * 0.55f / 63 + 1e-6f);
            EXPECT_NEAR(out.outSlope.z, in.outSlope.z, 0.5f * 0.55f / 63 + 1e-6f);
        }
    }

    // Vectors that disagree on the key count leave the curve alone.
    CompressedAnimationCurve broken;
    broken.CompressQuatCurve(MakeRotationCurve(0.0f), "A");
    broken.m_Values.m_NumItems = 2;
    AnimationCurveQuat untouched = MakeRotationCurve(0.0f);
    std::string path = "kept";
    EXPECT_FALSE(broken.DecompressQuatCurve(untouched, path));
    EXPECT_EQ(untouched.GetKeyCount(), 3);
    EXPECT_EQ(path, "kept");
}
