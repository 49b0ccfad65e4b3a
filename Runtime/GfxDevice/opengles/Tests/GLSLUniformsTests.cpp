// Uniform values outside blocks: sent once until they change, as floats or
// converted integers; and 3 x 3 matrices cut from 4 x 4 ones.

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GLSLUniformsGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

#include <cmath>
#include <limits>

namespace
{
// Holds the integers of the latest glUniform2iv call. It sits at namespace scope because the
// lambda that fills it captures nothing, and each call replaces the previous contents.
std::vector<int32_t> g_Integers;

class GLSLUniforms : public RecordedGLTest
{
protected:
    void SetUp() override
    {
        RecordedGLTest::SetUp();
        // The recorder logs pointers only; the converted integers matter here.
        api.glUniform2iv = [](GLint location, GLsizei count, const GLint* values)
        {
            // The replacement still records location and count itself, so the tests can go on
            // comparing calls() as with the other entries.
            glrec::S().calls.push_back(glrec::Call("glUniform2iv", location, count));
            // The count is in two-component vectors, so a count of 2 means four integers to copy.
            g_Integers.assign(values, values + 2 * count);
        };
    }
    // NaN equals no value, not even itself, so a cache filled with it can't make the first send
    // look like a repeat, whatever the values are.
    std::vector<float> NaNCache(size_t size)
    {
        return std::vector<float>(size, std::numeric_limits<float>::quiet_NaN());
    }
};
} // namespace

TEST_F(GLSLUniforms, UnchangedValuesAreNotSentAgain)
{
    // Four slots for the vec4 and four more behind them, so that a write past the parameter's own
    // values shows.
    std::vector<float> cache = NaNCache(8);
    const float first[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float second[4] = {1.0f, 2.0f, 3.0f, 5.0f};
    struct Step
    {
        const float* values;
        bool sent;
    };
    // The second set differs only in its last component, so the whole vector has to be compared.
    // Going back to the first set sends again, because the cache holds just the values sent last.
    for (const Step& step : {Step{first, true}, Step{first, false}, Step{second, true}, Step{first, true}})
    {
        calls().clear();
        SendGLSLUniformValues(api, 7, kGpuParamFloat, 4, 1, step.values, cache.data());
        EXPECT_EQ(glrec::Calls("glUniform4fv").size(), step.sent ? 1u : 0u);
    }
    EXPECT_TRUE(std::isnan(cache[4])) << "only the parameter's own values are cached";

    // Beyond the cached length, values are always sent.
    std::vector<float> many(kGLSLCachedUniformElements + 1, 0.5f);
    // One element over the limit. The cache is still full size, so it is the length and not a lack
    // of room that turns caching off.
    std::vector<float> manyCache = NaNCache(many.size());
    for (int i = 0; i < 2; ++i)
        SendGLSLUniformValues(api, 3, kGpuParamFloat, 1, static_cast<int32_t>(many.size()), many.data(),
                              manyCache.data());
    EXPECT_EQ(glrec::Calls("glUniform1fv").size(), 2u);
}

TEST_F(GLSLUniforms, NonFloatParametersGoAsIntegers)
{
    std::vector<float> cache = NaNCache(4);
    // 7.9 tells truncation from rounding: it must arrive as 7, not 8.
    const float values[4] = {3.0f, -2.0f, 7.9f, 0.0f};
    calls().clear();
    SendGLSLUniformValues(api, 5, kGpuParamInt, 2, 2, values, cache.data());
    // Four floats at two components each go out as one call with a count of 2.
    EXPECT_EQ(calls(), (std::vector<std::string>{glrec::Call("glUniform2iv", 5, 2)}));
    EXPECT_EQ(g_Integers, (std::vector<int32_t>{3, -2, 7, 0}));
}

TEST(GLSLMatrices, ThreeByThreeIsTheUpperLeftOfEachMatrix)
{
    float four[32];
    for (int i = 0; i < 32; ++i)
        four[i] = static_cast<float>(i);
    float three[18];
    ReduceGLSLMatrices3x3(four, 2, three);
    // The first three of every four floats are kept and the fourth group of each matrix is
    // dropped: 3, 7 and 11 to 15 are missing, and the second matrix starts again at 16.
    const float expected[18] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 16, 17, 18, 20, 21, 22, 24, 25, 26};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(three[i], expected[i]) << i;
}
