/*
 * Checks how spherical harmonics coefficients are packed into seven shader vectors and when those
 * vectors are sent. The packing is a plain function, tested against exact values. The upload state
 * is tied to a batch renderer: new coefficients first flush the pairs the batch holds, which still
 * need the old ones, then update the built-in values and send the vectors. Coefficients with the
 * same bits as the last ones cause neither.
 */
#include "Runtime/Core/Tests/VectorExpect.h"
#include "Runtime/Camera/SHConstants.h"
#include "Runtime/Camera/Tests/BatchRendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Sets the same values in all three channels and leaves the other coefficients at zero.
SphericalHarmonicsL2 Coefficients(std::initializer_list<std::pair<int, float>> perChannel)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    for (int channel = 0; channel < 3; ++channel)
        for (const auto& [index, value] : perChannel)
            sh.GetCoefficient(channel, index) = value;
    return sh;
}

TEST(SHConstantsTest, PacksEachChannelIntoItsVectors)
{
    SphericalHarmonicsL2 ramp;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        ramp.sh[i] = static_cast<float>(i + 1);
    const Vector4f zero(0, 0, 0, 0);
    // With c0 to c8 for one channel, the first three vectors hold (c3, c1, c2, c0 - c6) and the
    // next three (c4, c5, 3 * c6, c7), for red, green and blue in turn. The last one gathers the
    // c8 of each channel and a 1. For green in the ramp, c6 is 16, which gives 10 - 16 and 48.
    const struct
    {
        const char* what;
        SphericalHarmonicsL2 sh;
        Vector4f expected[kSHConstantCount];
    } cases[] = {
        {"zero coefficients", Coefficients({}), {zero, zero, zero, zero, zero, zero, Vector4f(0, 0, 0, 1)}},
        {"only c6 = 1",
         Coefficients({{6, 1.0f}}),
         {Vector4f(0, 0, 0, -1), Vector4f(0, 0, 0, -1), Vector4f(0, 0, 0, -1), Vector4f(0, 0, 3, 0),
          Vector4f(0, 0, 3, 0), Vector4f(0, 0, 3, 0), Vector4f(0, 0, 0, 1)}},
        // Red holds 1..9, green 10..18, blue 19..27.
        {"channel-major order",
         ramp,
         {Vector4f(4, 2, 3, 1 - 7), Vector4f(13, 11, 12, 10 - 16), Vector4f(22, 20, 21, 19 - 25), Vector4f(5, 6, 21, 8),
          Vector4f(14, 15, 48, 17), Vector4f(23, 24, 75, 26), Vector4f(9, 18, 27, 1)}},
    };
    for (const auto& c : cases)
    {
        Vector4f packed[kSHConstantCount];
        PackSHConstants(c.sh, packed);
        for (int i = 0; i < kSHConstantCount; ++i)
            ExpectVector4Exact(packed[i], c.expected[i], std::string(c.what) + " vector " + std::to_string(i));
    }
}

// Adds nothing to the batch fixture; it only gives these tests a suite name of their own.
class SHConstantStateTest : public BatchRendererTest
{
};

TEST_F(SHConstantStateTest, FlushesHeldPairsBeforeSendingTheSevenVectors)
{
    const uint32_t a = AddNode(kKindA, true);
    const uint32_t b = AddNode(kKindA, true);
    ShaderChannelBindings channels = Channels(true);
    BatchRenderer batch(queue, true);
    batch.SetAppliedPass(&channels, false);
    // A value that Init has to overwrite, so the check below cannot pass on what was there before.
    device.GetBuiltinValues().vectors[kBuiltinVectorSHAr + 6] = Vector4f(5, 5, 5, 5);
    SHConstantState state;
    state.Init(batch, &queue);
    EXPECT_EQ(state.owner, &queue);
    ExpectVector4Exact(device.GetBuiltinValues().vectors[kBuiltinVectorSHAr + 6], Vector4f(0, 0, 0, 1), "after Init");
    EXPECT_TRUE(device.calls.empty()) << "Init writes the built-in values only";

    batch.Add({a, 0});
    batch.Add({b, 0});
    const SphericalHarmonicsL2 c6 = Coefficients({{6, 1.0f}});
    state.Upload(c6);
    ExpectVector4Exact(device.GetBuiltinValues().vectors[kBuiltinVectorSHAr + 3], Vector4f(0, 0, 3, 0), "SHBr");
    state.Upload(c6); // the same bits: nothing
    batch.Add({a, 0});
    batch.Add({b, 0});
    SphericalHarmonicsL2 negativeZero = c6;
    // Packing gives the same result, as -0 - 1 is -1 just like 0 - 1, but the comparison is on
    // bits, so the vectors are sent again.
    negativeZero.sh[0] = -0.0f; // equal in value, not in bits
    state.Upload(negativeZero);
    batch.Add({a, 0});
    batch.Flush();

    const std::string sent = "SetShaderPropertiesCopied kavel_SHAr kavel_SHAg kavel_SHAb kavel_SHBr kavel_SHBg "
                             "kavel_SHBb kavel_SHC";
    // Each changed upload closes the batch of two before it, while the repeated one leaves no
    // trace. The last pair is alone at the flush, so it goes out as matrices and a plain draw.
    const std::vector<std::string> expected = {"A batch 0/0 1/0 dyn", sent,           "A batch 0/0 1/0 dyn", sent,
                                               MatrixOf(a)[0],        MatrixOf(a)[1], "A draw 0/0"};
    EXPECT_EQ(device.calls, expected);
}
} // namespace
