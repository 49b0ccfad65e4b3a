#include "Runtime/Files/GpuProgramParameterBlob.h"
#include "Runtime/Files/Tests/GpuBlobBuilder.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Keyword registry of the shader runtime: indices in order of first use.
class GpuBlobKeywordRuntime : public IShaderRuntime
{
public:
    GpuBlobKeywordRuntime() { SetIShaderRuntime(this); }
    ~GpuBlobKeywordRuntime() override { SetIShaderRuntime(nullptr); }
    int32_t GetOrCreateShaderKeyword(const char* name) override
    {
        auto it = indices.emplace(name, int32_t(indices.size())).first;
        return it->second;
    }
    std::map<std::string, int32_t> indices;
};

using GpuBlobPtr = std::unique_ptr<GpuProgramParameterBlob>;

GpuBlobPtr ReadGpuBlob(const std::vector<uint8_t>& bytes)
{
    return GpuBlobPtr(ReadGpuProgramParameterBlob(bytes.data(), bytes.data() + bytes.size()));
}

// A blob with every section filled.
GpuBlobBuilder FullGpuBlob()
{
    GpuBlobBuilder b;
    b.Header(7);
    b.Word(3).String("FOG_EXP").String("SPOT").String("FOG_EXP"); // repeated keyword
    b.String("code!"); // the code is stored like a string: size, bytes, padding
    b.Word(0x100);                                     // source mask
    b.Word(3).Word(1).Word(4).Word(35).Word(0xFFFFFFFF).Word(2).Word(27); // {1->4}, {35->-1}, {2->27}
    b.Word(2);                                         // constant buffers
    b.String("$Globals").Word(64).Word(2);
    b.Value("_Color", 11, 12, 13, 0, 15, 16).Value("_Mat", 21, 22, 23, 4, 25, 26);
    b.String("Second").Word(32).Word(1).Value("_M2", 31, 32, 33, 1, 35, 36);
    b.Word(5);                                         // object parameters
    b.String("_MainTex").Word(0).Word(2).Word(0x302);
    b.String("_Other").Word(0).Word(3).Word(0xFFFFFF00);
    b.String("_Buf").Word(2).Word(5).Word(0);
    b.String("_K1").Word(1).Word(6).Word(0);
    b.String("_Skip").Word(9).Word(7).Word(0);
    return b;
}

TEST(GpuProgramBlob, ReadsEverySection)
{
    GpuBlobKeywordRuntime runtime;
    const GpuBlobBuilder builder = FullGpuBlob();
    EXPECT_EQ(PeekGpuProgramBlobType(builder.bytes.data(), builder.bytes.data() + builder.bytes.size()), 7u);
    GpuBlobPtr blob = ReadGpuBlob(builder.bytes);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->programType, 7u);
    EXPECT_EQ(blob->programIndex, -1);
    EXPECT_EQ(std::string(blob->code.begin(), blob->code.end()), "code!");

    // A repeated name sets one bit.
    ASSERT_EQ(runtime.indices.size(), 2u);
    ShaderKeywordSet expected;
    expected.Enable(runtime.indices["FOG_EXP"]);
    expected.Enable(runtime.indices["SPOT"]);
    EXPECT_EQ(blob->keywords, expected);

    const GpuProgramChannelBindings& bind = blob->bindings;
    EXPECT_EQ(bind.sourceForTarget[4], 1);
    EXPECT_EQ(bind.sourceForTarget[27], 2);
    EXPECT_EQ(bind.sourceForTarget[0], -1);
    EXPECT_EQ(bind.targetMask, (1u << 4) | (1u << 27));
    EXPECT_EQ(bind.sourceMask, 0x100u | (1u << 1) | (1u << 3) /* 35 mod 32 */ | (1u << 2));

    ASSERT_EQ(blob->globalVectorParams.size(), 1u);
    ASSERT_EQ(blob->globalMatrixParams.size(), 1u);
    EXPECT_STREQ(blob->globalVectorParams[0].name.c_str(), "_Color");
    const uint32_t vectorWords[4] = {16, 15, 11, 13}; // w6, w5, w1, w3
    const uint32_t matrixWords[4] = {26, 25, 21, 22}; // w6, w5, w1, w2
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(blob->globalVectorParams[0].words[i], vectorWords[i]) << i;
        EXPECT_EQ(blob->globalMatrixParams[0].words[i], matrixWords[i]) << i;
    }
    // The first buffer only carries the globals.
    ASSERT_EQ(blob->constantBuffers.size(), 1u);
    EXPECT_STREQ(blob->constantBuffers[0].name.c_str(), "Second");
    EXPECT_EQ(blob->constantBuffers[0].size, 32);
    EXPECT_TRUE(blob->constantBuffers[0].vectorParams.empty());
    ASSERT_EQ(blob->constantBuffers[0].matrixParams.size(), 1u);
    EXPECT_STREQ(blob->constantBuffers[0].matrixParams[0].name.c_str(), "_M2");

    ASSERT_EQ(blob->textureParams.size(), 2u);
    EXPECT_STREQ(blob->textureParams[0].name.c_str(), "_MainTex");
    EXPECT_EQ(blob->textureParams[0].index, 2);
    EXPECT_EQ(blob->textureParams[0].samplerIndex, 3);
    EXPECT_EQ(blob->textureParams[0].dimension, 2);
    EXPECT_EQ(blob->textureParams[1].samplerIndex, -1);
    EXPECT_EQ(blob->textureParams[1].dimension, 0);
    ASSERT_EQ(blob->bufferParams.size(), 1u);
    EXPECT_STREQ(blob->bufferParams[0].name.c_str(), "_Buf");
    EXPECT_EQ(blob->bufferParams[0].index, 5);
    ASSERT_EQ(blob->kind1Params.size(), 1u);
    EXPECT_EQ(blob->kind1Params[0].index, 6);
}

TEST(GpuProgramBlob, SamplerIndexFromExtraWord)
{
    struct Case
    {
        uint32_t extra;
        int32_t sampler;
        int32_t dimension;
    };
    for (Case c : {Case{0x302, 3, 2}, Case{0xFFFFFEFF, 0xFFFFFE, 0xFF}, Case{0xFFFFFF00, -1, 0},
                   Case{0xFFFFFFFF, -1, 0xFF}, Case{0, 0, 0}})
    {
        GpuBlobBuilder b;
        b.Header(1).Word(0).Word(0).Word(0).Word(0).Word(0).Word(1).String("_T").Word(0).Word(0).Word(c.extra);
        GpuBlobPtr blob = ReadGpuBlob(b.bytes);
        ASSERT_NE(blob, nullptr) << c.extra;
        ASSERT_EQ(blob->textureParams.size(), 1u);
        EXPECT_EQ(blob->textureParams[0].samplerIndex, c.sampler) << std::hex << c.extra;
        EXPECT_EQ(blob->textureParams[0].dimension, c.dimension) << std::hex << c.extra;
    }
}

TEST(GpuProgramBlob, BindingTargetsOutsideTheTableAreIgnored)
{
    GpuBlobBuilder b;
    b.Header(1).Word(0).Word(0).Word(0);
    // {3 -> 28}, {5 -> 0x7FFFFFFF}, {6 -> -2}, {7 -> -1}
    b.Word(4).Word(3).Word(28).Word(5).Word(0x7FFFFFFF).Word(6).Word(0xFFFFFFFE).Word(7).Word(0xFFFFFFFF);
    b.Word(0).Word(0);
    GpuBlobPtr blob = ReadGpuBlob(b.bytes);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->bindings.targetMask, 0u);
    for (int32_t source : blob->bindings.sourceForTarget)
        EXPECT_EQ(source, -1);
    EXPECT_EQ(blob->bindings.sourceMask, (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7));
}

TEST(GpuProgramBlob, MalformedBlobsGiveNull)
{
    GpuBlobKeywordRuntime runtime;
    const std::vector<uint8_t> full = FullGpuBlob().bytes;

    // Too short or a wrong magic: type 0 and no record.
    std::vector<uint8_t> wrongMagic = full;
    wrongMagic[0] ^= 1;
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(full.begin(), full.begin() + 7), wrongMagic})
    {
        EXPECT_EQ(PeekGpuProgramBlobType(bytes.data(), bytes.data() + bytes.size()), 0u);
        EXPECT_EQ(ReadGpuBlob(bytes), nullptr);
    }
    EXPECT_EQ(PeekGpuProgramBlobType(full.data(), full.data() + 8), 7u);

    // Every cut inside the blob fails, wherever it falls: in a string, in its
    // padding, in a parameter or before a count.
    for (size_t length = 0; length < full.size(); ++length)
        EXPECT_EQ(ReadGpuBlob(std::vector<uint8_t>(full.begin(), full.begin() + length)), nullptr) << length;

    // A string whose padded length passes the end; a count far beyond the data.
    GpuBlobBuilder unpadded;
    unpadded.Header(1).Word(1).Word(1);
    unpadded.bytes.push_back('A');
    EXPECT_EQ(ReadGpuBlob(unpadded.bytes), nullptr);
    GpuBlobBuilder hugeCount;
    hugeCount.Header(1).Word(0).Word(0xFFFFFFFF);
    EXPECT_EQ(ReadGpuBlob(hugeCount.bytes), nullptr);
}

TEST(GpuProgramBlob, KeywordsNeedTheShaderRuntime)
{
    GpuBlobBuilder withKeyword;
    withKeyword.Header(1).Word(1).String("SPOT").Word(0).Word(0).Word(0).Word(0).Word(0);
    EXPECT_EQ(ReadGpuBlob(withKeyword.bytes), nullptr);
    GpuBlobBuilder without;
    without.Header(1).Word(0).Word(0).Word(0).Word(0).Word(0).Word(0);
    EXPECT_NE(ReadGpuBlob(without.bytes), nullptr);
}
} // namespace
