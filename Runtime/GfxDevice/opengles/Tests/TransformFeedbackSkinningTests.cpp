// Skin pose buffers over a recording GL: which way the bones travel for a
// bone count and the GPU's limits, and what each way hands to GL.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"

#include <string>
#include <vector>

using glrec::Call;
using Calls = std::vector<std::string>;

namespace
{
// Checks how a pose buffer hands bones to GL and how skinning programs and jobs are made, cached
// and run, with a recording table in place of a driver. An update rounds the bone count up to a
// capacity, picks uniforms, a uniform block or a texture from the caps and writes three matrix
// rows per bone. Queueing a job needs a program for the pose's method and capacity; running the
// queue draws jobs grouped by program. Programs and pooled buffers outlive a test, so tear-down
// releases them. The fake GL functions leave the bone floats in these globals.
std::vector<float> g_SkinUniformFloats;
// Stands in for mapped GL memory: 88 bones of 12 floats, 4224 bytes. Mapping more than 88 bones in
// a test would write past its end.
float g_SkinMappedFloats[88 * 12];

// Fixes the limits the method choice depends on, so the expected capacities and kinds do not vary
// with the machine or with earlier tests.
class SkinPoseBufferTest : public RecordedGLTest
{
protected:
    void SetUp() override
    {
        RecordedGLTest::SetUp();
        DataBufferPoolGLES::DestroyInstance(); // buffers left by other GL tests belong to another context
        GraphicsCaps& caps = GetGraphicsCaps();
        m_Saved = {caps.maxVertexUniformComponents, caps.maxUniformBlockSize, caps.maxTextureSize,
                   caps.hasUniformBuffers};
        caps.maxVertexUniformComponents = 1024;
        caps.maxUniformBlockSize = 4224;
        caps.maxTextureSize = 2048;
        caps.hasUniformBuffers = true;
        // A lambda stored in a GL function pointer cannot capture, so the values go to a global.
        // They are copied during the call, four floats per vec4, because the caller's array may be
        // gone later.
        api.glUniform4fv = [](GLint location, GLsizei count, const GLfloat* values)
        {
            glrec::S().calls.push_back(Call("glUniform4fv", location, count));
            g_SkinUniformFloats.assign(values, values + 4 * count);
        };
        // Every mapping returns the same array, whichever buffer is bound, so it shows the latest
        // bones written and not one buffer's contents.
        api.glMapBufferRange = [](GLenum target, GLintptr offset, GLsizeiptr size, GLbitfield access) -> void*
        {
            glrec::S().calls.push_back(Call("glMapBufferRange", target, offset, size, access));
            return g_SkinMappedFloats;
        };
        ResetAndClear();
    }
    void TearDown() override
    {
        // Deleting programs calls GL through the table, so it comes before the base tear-down.
        ReleaseSkinningPrograms(api);
        DataBufferPoolGLES::DestroyInstance();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxVertexUniformComponents = m_Saved.uniforms;
        caps.maxUniformBlockSize = m_Saved.blockSize;
        caps.maxTextureSize = m_Saved.textureSize;
        caps.hasUniformBuffers = m_Saved.hasUniformBuffers;
        RecordedGLTest::TearDown();
    }

    // Bone b's matrix holds 100 * b + 10 * row + column in each cell.
    static std::vector<Matrix4x4f> Bones(int32_t count)
    {
        // A count of zero or less gives an empty list. Every cell value tells where it came from:
        // bone 2, row 1, column 3 holds 213.
        std::vector<Matrix4x4f> bones(size_t(count > 0 ? count : 0));
        for (int32_t b = 0; b < count; ++b)
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    bones[size_t(b)].Get(row, column) = float(100 * b + 10 * row + column);
        return bones;
    }
    // The first three rows of each of the first count bones, in order.
    static void ExpectBoneLayout(const float* floats, int32_t count)
    {
        // Bones are 12 floats apart and rows 4 apart, so bone 2, row 1, column 3 sits at 24 + 4 +
        // 3 = 31. The fourth row is not stored; the shader supplies it as 0, 0, 0, 1.
        for (int32_t b = 0; b < count; ++b)
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    ASSERT_EQ(floats[b * 12 + row * 4 + column], float(100 * b + 10 * row + column))
                        << "bone " << b << " row " << row << " column " << column;
    }

private:
    struct
    {
        int32_t uniforms, blockSize, textureSize;
        bool hasUniformBuffers;
    } m_Saved{};
};
} // namespace

TEST_F(SkinPoseBufferTest, TheBoneCountAndLimitsChooseTheMethod)
{
    struct Case
    {
        int32_t bones;
        int32_t blockSize;
        bool uniformBuffers;
        // The bone count rounded up to a multiple of eight: 13 becomes 16, 80 stays 80, 81 becomes
        // 88 and 0 stays 0.
        int32_t capacity;
        TFMethod::Kind kind;
    };
    // 1024 uniform components: capacities below 82 go in uniforms; 4224 bytes hold 88 bones.
    const Case cases[] = {
        {0, 4224, true, 0, TFMethod::kUniforms},     {1, 4224, true, 8, TFMethod::kUniforms},
        {13, 4224, true, 16, TFMethod::kUniforms},   {80, 4224, true, 80, TFMethod::kUniforms},
        {81, 4224, true, 88, TFMethod::kUniformBuffer}, {88, 4223, true, 88, TFMethod::kTexture},
        {88, 8192, false, 88, TFMethod::kTexture},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bones) + " bones");
        // Set before the update, which reads the limits. A bone takes 48 bytes in the block, so 88
        // bones need 4224; a limit of 4223 is one byte short and sends them to the texture.
        GetGraphicsCaps().maxUniformBlockSize = c.blockSize;
        GetGraphicsCaps().hasUniformBuffers = c.uniformBuffers;
        TransformFeedbackSkinPoseBuffer pose;
        EXPECT_EQ(pose.GetBoneCapacity(), 0);
        const std::vector<Matrix4x4f> bones = Bones(c.bones);
        pose.Update(bones.data(), c.bones);
        EXPECT_EQ(pose.GetBoneCapacity(), c.capacity);
        // Even an update with no bones picks a method, although the capacity stays 0.
        ASSERT_NE(pose.GetMethod(), nullptr);
        EXPECT_EQ(pose.GetMethod()->GetKind(), c.kind);
    }
}

TEST_F(SkinPoseBufferTest, AMethodStaysWhileTheNewCapacityFitsIt)
{
    struct Case
    {
        int32_t first, second;
        bool kept;
        TFMethod::Kind kind; // after the second update
    };
    // The method is replaced only when it cannot hold the new capacity, not when another kind
    // would be preferred. 16 bones would start out in uniforms, yet after 88 they stay in the
    // block.
    const Case cases[] = {
        {16, 88, false, TFMethod::kUniformBuffer}, // uniforms cannot hold 88
        {88, 16, true, TFMethod::kUniformBuffer},  // the block still can hold 16
        {13, 16, true, TFMethod::kUniforms},       // same capacity
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        TransformFeedbackSkinPoseBuffer pose;
        const std::vector<Matrix4x4f> bones = Bones(88);
        pose.Update(bones.data(), c.first);
        const TFMethod* before = pose.GetMethod();
        pose.Update(bones.data(), c.second);
        // The pointer is compared as well as the kind, to show that the method object itself was
        // kept.
        EXPECT_EQ(pose.GetMethod() == before, c.kept);
        EXPECT_EQ(pose.GetMethod()->GetKind(), c.kind);
    }
}

TEST_F(SkinPoseBufferTest, BadBoneCountsChangeNothing)
{
    TransformFeedbackSkinPoseBuffer pose;
    const std::vector<Matrix4x4f> bones = Bones(8);
    pose.Update(bones.data(), 8);
    const TFMethod* method = pose.GetMethod();
    // Rounding INT32_MAX up to a multiple of eight would overflow, and the list holds just eight
    // bones, so such a count has to be refused before any bone is read.
    for (int32_t count : {-1, INT32_MAX})
    {
        pose.Update(bones.data(), count);
        EXPECT_EQ(pose.GetBoneCapacity(), 8) << count;
        EXPECT_EQ(pose.GetMethod(), method) << count;
    }
    // The count is valid here; the null pointer alone makes the update leave the pose as it was.
    pose.Update(nullptr, 4);
    EXPECT_EQ(pose.GetBoneCapacity(), 8);
}

TEST_F(SkinPoseBufferTest, UniformsCarryThreeRowsPerBoneWithTheRestZero)
{
    TransformFeedbackSkinPoseBuffer pose;
    const std::vector<Matrix4x4f> bones = Bones(13);
    pose.Update(bones.data(), 13);
    pose.GetMethod()->Bind(7);
    // Bind passes its argument on as the uniform location. The count is in vec4s and follows the
    // capacity, not the bones: 13 bones round up to 16, three rows each, 48 in all.
    EXPECT_EQ(calls(), Calls{Call("glUniform4fv", 7, 16 * 3)});
    ASSERT_EQ(g_SkinUniformFloats.size(), 16u * 12u);
    ExpectBoneLayout(g_SkinUniformFloats.data(), 13);
    // The 13 bones end at float 156. The remaining 36 floats belong to the three unused bones and
    // must be zero rather than left over from elsewhere.
    for (size_t i = 13 * 12; i < g_SkinUniformFloats.size(); ++i)
        EXPECT_EQ(g_SkinUniformFloats[i], 0.0f) << i;
}

TEST_F(SkinPoseBufferTest, TheUniformBlockIsMappedWrittenAndBoundOnBindingZero)
{
    TransformFeedbackSkinPoseBuffer pose;
    const std::vector<Matrix4x4f> bones = Bones(88);
    pose.Update(bones.data(), 88);
    auto* method = static_cast<UniformBufferTFMethod*>(pose.GetMethod());
    ASSERT_EQ(method->GetKind(), TFMethod::kUniformBuffer);
    const uint32_t name = method->GetBuffer()->GetName();
    // The whole buffer, 88 * 48 = 4224 bytes, is mapped once during the update. Invalidating it
    // tells GL that the old contents are not needed, so every bone has to be written again.
    EXPECT_EQ(glrec::Calls("glMapBufferRange"),
              Calls{Call("glMapBufferRange", GL_ARRAY_BUFFER, 0, 88 * 48, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)});
    EXPECT_EQ(glrec::Calls("glUnmapBuffer").size(), 1u);
    ExpectBoneLayout(g_SkinMappedFloats, 88);
    EXPECT_EQ(method->GetBuffer()->GetUsage(), 8);

    calls().clear();
    method->Bind(0);
    // Unlike the uniform method, this one makes no upload when it binds: the bones were written in
    // the update, and only the buffer is attached.
    EXPECT_EQ(calls(), Calls{Call("glBindBufferBase", GL_UNIFORM_BUFFER, 0, name)});
    method->AfterDraw(); // drawn in this frame: the next update takes another buffer
    pose.Update(bones.data(), 88);
    EXPECT_NE(method->GetBuffer()->GetName(), name);
    // The buffer drawn from is held in the pool as pending, so its data is not overwritten while
    // GL may still read it.
    EXPECT_EQ(DataBufferPoolGLES::Get().GetPendingCount(), 1u);
}

TEST_F(SkinPoseBufferTest, TheTextureMethodCyclesThreeTexturesSizedToTheBones)
{
    // 96 bones are too many for uniforms under these limits, so without uniform buffers the
    // texture method is chosen.
    GetGraphicsCaps().hasUniformBuffers = false;
    TransformFeedbackSkinPoseBuffer pose;
    const std::vector<Matrix4x4f> bones = Bones(96);
    pose.Update(bones.data(), 96);
    auto* method = static_cast<TextureTFMethod*>(pose.GetMethod());
    ASSERT_EQ(method->GetKind(), TFMethod::kTexture);
    const Calls uploads = glrec::Calls("glTexSubImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    // The texture is three texels wide and one row high per bone: each RGBA float texel carries
    // one matrix row.
    EXPECT_EQ(uploads[0], Call("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 3, 96, GL_RGBA, GL_FLOAT, "ptr"));

    const uint32_t first = method->GetTexture(0);
    method->Bind(0);
    EXPECT_EQ(method->GetCurrentIndex(), 0);
    // Drawing moves on to the next texture, so the following update does not write into the one
    // just drawn from.
    method->AfterDraw();
    EXPECT_EQ(method->GetCurrentIndex(), 1);
    // Each texture is made for its own first use; a smaller capacity remakes it at that height.
    calls().clear();
    // 90 bones round up to 96 again, so the height stays the same. The upload goes to the texture
    // at index 1, and the one at index 0 is left alone.
    pose.Update(bones.data(), 90);
    EXPECT_EQ(method->GetTexture(0), first);
    EXPECT_NE(method->GetTexture(1), first);
    EXPECT_EQ(glrec::Calls("glTexSubImage2D"),
              Calls{Call("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 3, 96, GL_RGBA, GL_FLOAT, "ptr")});
    // Two more draws go from index 1 to 2 and then back to 0, as there are three textures.
    method->AfterDraw();
    method->AfterDraw();
    EXPECT_EQ(method->GetCurrentIndex(), 0);
    calls().clear();
    // 16 bones would fit in uniforms, but the texture method can hold them too and is kept. The
    // texture at index 0 was 96 rows high, so it is replaced by one of 16 rows.
    pose.Update(bones.data(), 16);
    EXPECT_EQ(pose.GetMethod(), method);
    EXPECT_NE(method->GetTexture(0), first);
    EXPECT_EQ(glrec::Calls("glTexSubImage2D"),
              Calls{Call("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 3, 16, GL_RGBA, GL_FLOAT, "ptr")});
}

TEST_F(SkinPoseBufferTest, SkinningShaderTexts)
{
    struct Case
    {
        int32_t bonesPerVertex;
        uint32_t mask;
        TFMethod::Kind kind;
        int32_t capacity;
        bool gles;
        const char* text;
    };
    // The texts are compared whole, so a changed space fails too. Between them the cases cover the
    // three bone sources, one, two and four bones per vertex, and both GLSL dialects. Mask 0x1
    // brings in the position, 0x3 adds the normal and 0x83 the normal and the tangent. GET_MATRIX
    // puts matrix rows into mat4 columns, which is why the vector stands on the left of each
    // product. The texture lookup adds half a texel to hit row centres: bone 0 of 96 reads at 0.5
    // / 96.
    const Case cases[] = {
        {2, 0x1, TFMethod::kUniforms, 16, true,
         "#version 300 es\n\n"
         "const int max_bone_count = 16;\n"
         "const highp float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
         "const highp float half_texel = 0.5 * max_bone_count_inv; \n"
         "layout(location=0) in vec3 in_vertex;\n"
         "layout(location=4) in ivec2 in_boneIndices;\n"
         "layout(location=5) in vec2  in_boneWeights;\n"
         "out vec3 out_pos;\n\n"
         "uniform vec4 bones[max_bone_count*3];\n"
         "#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2], "
         "vec4(0.0, 0.0, 0.0, 1.0))\n\n"
         "void main(void)\n{\n"
         "\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n"
         " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n"
         "\tif(in_boneWeights[1] > 0.0)\n"
         "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n "
         "\tout_pos = (inpos * localToWorldMatrix).xyz;\n"
         "\tgl_Position = vec4(out_pos.xyz, 1.0);\n"
         "}\n"},
        {4, 0x83, TFMethod::kUniformBuffer, 88, false,
         "#version 150\n\n"
         "#extension GL_ARB_explicit_attrib_location : enable\n"
         "const int max_bone_count = 88;\n"
         "const float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
         "const float half_texel = 0.5 * max_bone_count_inv; \n"
         "layout(location=0) in vec3 in_vertex;\n"
         "layout(location=2) in vec3 in_normal;\n"
         "layout(location=3) in vec4 in_tangent;\n"
         "layout(location=4) in ivec4 in_boneIndices;\n"
         "layout(location=5) in vec4  in_boneWeights;\n"
         "out vec3 out_pos;\nout vec3 out_normal;\nout vec4 out_tangent;\n\n"
         "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"
         "#define GET_MATRIX(idx) mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], "
         "Matrices.bones[int(idx)*3 + 2], vec4(0.0, 0.0, 0.0, 1.0))\n\n"
         "void main(void)\n{\n"
         "\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n"
         " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n"
         "\tif(in_boneWeights[1] > 0.0)\n"
         "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n "
         "\tif(in_boneWeights[2] > 0.0)\n"
         "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n "
         "\tif(in_boneWeights[3] > 0.0)\n"
         "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n "
         "\tout_pos = (inpos * localToWorldMatrix).xyz;\n"
         "\tgl_Position = vec4(out_pos.xyz, 1.0);\n"
         "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n"
         "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n"
         "}\n"},
        {1, 0x3, TFMethod::kTexture, 96, true,
         "#version 300 es\n\n"
         "const int max_bone_count = 96;\n"
         "const highp float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
         "const highp float half_texel = 0.5 * max_bone_count_inv; \n"
         "layout(location=0) in vec3 in_vertex;\n"
         "layout(location=2) in vec3 in_normal;\n"
         "layout(location=4) in int in_boneIndices;\n"
         "out vec3 out_pos;\nout vec3 out_normal;\n\n"
         "uniform highp sampler2D bones;\n"
         "#define GET_MATRIX(idx) mat4("
         "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
         "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
         "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) "
         ", vec4(0.0, 0.0, 0.0, 1.0))\n\n"
         "void main(void)\n{\n"
         "\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n"
         " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n"
         "\tout_pos = (inpos * localToWorldMatrix).xyz;\n"
         "\tgl_Position = vec4(out_pos.xyz, 1.0);\n"
         "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n"
         "}\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildSkinningVertexShader(c.bonesPerVertex, c.mask, c.kind, c.capacity, c.gles), c.text)
            << c.bonesPerVertex << " bones, mask " << c.mask;
    // Desktop GL keeps the sampler's full precision without saying so.
    EXPECT_NE(BuildSkinningVertexShader(1, 0x1, TFMethod::kTexture, 8, false).find("\nuniform sampler2D bones;\n"),
              std::string::npos);
    // GLSL ES has no default float precision in fragment shaders, so the ES text must declare one;
    // the desktop text does without. The colour does not matter, as skinning draws with
    // rasterisation off.
    EXPECT_EQ(BuildSkinningFragmentShader(true), "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\n"
                                                 "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n");
    EXPECT_EQ(BuildSkinningFragmentShader(false),
              "#version 150\n\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n");
}

TEST_F(SkinPoseBufferTest, ProgramKeysKeepCapacitiesApart)
{
    EXPECT_EQ(GetSkinningProgramKey(4, 0x83, TFMethod::kTexture, 16), 0x20000000u + 0x100000u + 0x40000u + 0x83u);
    // 136 is 128 + 8, so a key that kept just the low seven bits of the capacity would give both
    // the same value. A program with an array for 8 bones would then be used for 136.
    EXPECT_NE(GetSkinningProgramKey(1, 0x1, TFMethod::kUniforms, 136),
              GetSkinningProgramKey(1, 0x1, TFMethod::kUniforms, 8));
    // The same check higher up: 1024 has its low ten bits clear, so cutting the capacity to them
    // would make it look like 0.
    EXPECT_NE(GetSkinningProgramKey(2, 0x1, TFMethod::kTexture, 1024),
              GetSkinningProgramKey(2, 0x1, TFMethod::kTexture, 0));
}

TEST_F(SkinPoseBufferTest, ProgramsAreBuiltOncePerKeyWithTheirCapturedOutputs)
{
    struct Case
    {
        int32_t bonesPerVertex;
        uint32_t mask;
        TFMethod::Kind kind;
        // One captured output per vertex channel: the position alone gives 1, with the normal 2,
        // and with the tangent 3.
        int varyings;
        const char* bindCall; // what connects the bones
    };
    const Case cases[] = {
        {2, 0x1, TFMethod::kUniforms, 1, "glGetUniformLocation"},
        {4, 0x83, TFMethod::kUniformBuffer, 3, "glUniformBlockBinding"},
        {1, 0x3, TFMethod::kTexture, 2, "glUniform1i"},
    };
    // The recorder reports these values as compile and link status, so each build counts as
    // successful.
    glrec::S().shaderValues[GL_COMPILE_STATUS] = GL_TRUE;
    glrec::S().programValues[GL_LINK_STATUS] = GL_TRUE;
    uint32_t dirty = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bindCall);
        calls().clear();
        const SkinningProgramGLES* program = GetSkinningProgram(api, dirty, c.bonesPerVertex, c.mask, c.kind, 16);
        ASSERT_NE(program, nullptr);
        EXPECT_NE(program->program, 0u);
        // The outputs must be named before linking, since GL fixes what is captured at link time.
        // They are interleaved into a single buffer.
        EXPECT_EQ(glrec::Calls("glTransformFeedbackVaryings"),
                  Calls{Call("glTransformFeedbackVaryings", program->program, c.varyings, "ptr",
                             GL_INTERLEAVED_ATTRIBS)});
        EXPECT_EQ(glrec::Calls(c.bindCall).size(), 1u);
        calls().clear();
        // A second request with the same key returns the same object and makes no GL call at all,
        // so nothing is compiled or looked up again.
        EXPECT_EQ(GetSkinningProgram(api, dirty, c.bonesPerVertex, c.mask, c.kind, 16), program);
        EXPECT_TRUE(calls().empty());
    }
    EXPECT_EQ(GetSkinningProgramCount(), 3u);
    // One fragment shader serves them all.
    ReleaseSkinningPrograms(api);
    EXPECT_EQ(glrec::Calls("glDeleteProgram").size(), 3u);
    // Three vertex shaders and the shared fragment shader. The calls were last cleared before the
    // cached lookup, which made none, so all four deletions come from the release.
    EXPECT_EQ(glrec::Calls("glDeleteShader").size(), 4u);
    EXPECT_EQ(GetSkinningProgramCount(), 0u);
}

TEST_F(SkinPoseBufferTest, AProgramThatDoesNotBuildIsPrintedAndNotCached)
{
    struct Case
    {
        // The fragment shader is shared and stays compiled. Building another program first is
        // therefore the way to reach a vertex shader failure, because otherwise the fragment
        // shader would fail before it.
        bool fragmentBuiltBefore;
        bool compiles, links;
        const char* message;
    };
    const Case cases[] = {
        {false, false, true, "ERROR: Unable to compile Transform Feedback fragment shader!\n"},
        {true, false, true, "ERROR: Unable to compile Transform Feedback vertex shader!\n"},
        {true, true, false, "ERROR: Unable to link Transform Feedback shader!\n"},
    };
    uint32_t dirty = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        glrec::S().shaderValues[GL_COMPILE_STATUS] = GL_TRUE;
        glrec::S().programValues[GL_LINK_STATUS] = GL_TRUE;
        if (c.fragmentBuiltBefore)
        {
            // Made for one bone, while the failing request asks for two, so the program under test
            // is not in the cache yet.
            ASSERT_NE(GetSkinningProgram(api, dirty, 1, 0x1, TFMethod::kUniforms, 8), nullptr);
        }
        const size_t cached = GetSkinningProgramCount();
        glrec::S().shaderValues[GL_COMPILE_STATUS] = c.compiles ? GL_TRUE : GL_FALSE;
        glrec::S().programValues[GL_LINK_STATUS] = c.links ? GL_TRUE : GL_FALSE;
        // Opened after the first build, so it counts messages from the failing request and the
        // retry only.
        LogCapture log;
        EXPECT_EQ(GetSkinningProgram(api, dirty, 2, 0x1, TFMethod::kUniforms, 8), nullptr);
        EXPECT_EQ(log.Count(c.message), 1);
        EXPECT_EQ(GetSkinningProgramCount(), cached);
        // A later call tries again.
        glrec::S().shaderValues[GL_COMPILE_STATUS] = GL_TRUE;
        glrec::S().programValues[GL_LINK_STATUS] = GL_TRUE;
        // The failure was not remembered: the same request builds once GL reports success.
        EXPECT_NE(GetSkinningProgram(api, dirty, 2, 0x1, TFMethod::kUniforms, 8), nullptr);
        // Also drops the shared fragment shader, so the next case starts with nothing built.
        ReleaseSkinningPrograms(api);
    }
}

namespace
{
// Answers every request for a default stream with an empty one. The jobs below use the position
// channel alone and bring their own buffers.
class NoDefaultStreams : public DefaultVertexStreamsGLES
{
public:
    VertexStreamGLES GetDefaultStream(int32_t, int32_t) override { return {}; }
};
} // namespace

TEST_F(SkinPoseBufferTest, JobsRunGroupedByProgramInSubmissionOrderWithRasterisationOff)
{
    glrec::S().shaderValues[GL_COMPILE_STATUS] = GL_TRUE;
    glrec::S().programValues[GL_LINK_STATUS] = GL_TRUE;
    GetGLCaps().maxUniformBufferBindings = 24;
    uint32_t dirty = 0;
    const std::vector<Matrix4x4f> bones = Bones(4);
    TransformFeedbackSkinPoseBuffer pose;
    // Four bones round up to a capacity of 8 and go in uniforms. The lookups in this test use the
    // same kind and capacity, so they find the programs the jobs use.
    pose.Update(bones.data(), 4);
    VertexBufferGLES mesh, skin, destinations[3];
    const uint8_t data[256] = {};
    for (VertexBufferGLES* buffer : {&mesh, &skin, &destinations[0], &destinations[1], &destinations[2]})
        buffer->Update(0, 0, sizeof(data), data);
    // The two-bone program is made first, so its GL name sorts first.
    const SkinningProgramGLES* twoBones = GetSkinningProgram(api, dirty, 2, 0x1, TFMethod::kUniforms, 8);
    ASSERT_NE(twoBones, nullptr);
    // The two-bone job is queued between two one-bone jobs. Grouping has to bring it to the front
    // and leave the other two in the order they were queued.
    const int32_t bonesPerVertex[3] = {1, 2, 1};
    for (int i = 0; i < 3; ++i)
    {
        GpuSkinningInfo job;
        job.source.buffer = &mesh;
        job.source.stride = 12;
        job.destination = &destinations[i];
        job.poseBuffer = ToGpuSkinPoseBuffer(&pose);
        job.skinStream = &skin;
        // Vertex counts 5, 6 and 7 tell the jobs apart in the recorded draws.
        job.vertexCount = 5 + i;
        job.bonesPerVertex = bonesPerVertex[i];
        job.channelMask = 0x1;
        ASSERT_TRUE(QueueSkinningJob(api, dirty, job));
    }
    EXPECT_EQ(GetQueuedSkinningJobCount(), 3u);

    // Queueing may already have built programs, so its calls are dropped and only those of the run
    // remain.
    calls().clear();
    NoDefaultStreams defaults;
    RunSkinningJobs(api, dirty, defaults);
    // Keeps calls that start with one of the names. The trailing space matters: without it, a
    // longer function name with the same beginning would match as well.
    std::vector<std::string> captures;
    for (const std::string& call : calls())
        for (const char* prefix : {"glBindBufferBase ", "glDrawArrays ", "glEnable ", "glDisable ", "glUseProgram "})
            if (call.rfind(prefix, 0) == 0)
            captures.push_back(call);
    const uint32_t oneBone = GetSkinningProgram(api, dirty, 1, 0x1, TFMethod::kUniforms, 8)->program;
    // Job 1 runs first, then jobs 0 and 2. The last job needs no glUseProgram because its program
    // is already in use. Rasterisation is switched off once around all the draws, and the capture
    // binding is cleared at the end so that no destination stays attached.
    const Calls expected = {
        Call("glEnable", GL_RASTERIZER_DISCARD),
        Call("glBindBufferBase", GL_TRANSFORM_FEEDBACK_BUFFER, 0, destinations[1].GetGLName()),
        Call("glUseProgram", twoBones->program),
        Call("glDrawArrays", GL_POINTS, 0, 6),
        Call("glBindBufferBase", GL_TRANSFORM_FEEDBACK_BUFFER, 0, destinations[0].GetGLName()),
        Call("glUseProgram", oneBone),
        Call("glDrawArrays", GL_POINTS, 0, 5),
        Call("glBindBufferBase", GL_TRANSFORM_FEEDBACK_BUFFER, 0, destinations[2].GetGLName()),
        Call("glDrawArrays", GL_POINTS, 0, 7),
        Call("glDisable", GL_RASTERIZER_DISCARD),
        Call("glBindBufferBase", GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0),
    };
    EXPECT_EQ(captures, expected);
    // Each job has its own destination buffer, so each gets its own capture, even where two share
    // a program.
    EXPECT_EQ(glrec::Calls("glBeginTransformFeedback"), Calls(3, Call("glBeginTransformFeedback", GL_POINTS)));
    EXPECT_EQ(GetQueuedSkinningJobCount(), 0u);
}

TEST_F(SkinPoseBufferTest, JobsThatCannotRunAreNotQueued)
{
    uint32_t dirty = 0;
    const std::vector<Matrix4x4f> bones = Bones(4);
    VertexBufferGLES destination;
    GpuSkinningInfo job;
    job.destination = &destination;
    job.vertexCount = 3;
    job.bonesPerVertex = 1;
    job.channelMask = 0x1;
    {
        // The inner scope ends the pose's life while a job that uses it is still queued.
        TransformFeedbackSkinPoseBuffer pose;
        job.poseBuffer = ToGpuSkinPoseBuffer(&pose);
        EXPECT_FALSE(QueueSkinningJob(api, dirty, job)); // no bones yet
        pose.Update(bones.data(), 4);
        glrec::S().shaderValues[GL_COMPILE_STATUS] = GL_FALSE;
        LogCapture log;
        // The pose now has bones, but its program does not compile. The program is therefore
        // needed at queueing time, and a failed build refuses the job instead of surfacing in the
        // run.
        EXPECT_FALSE(QueueSkinningJob(api, dirty, job));
        glrec::S().shaderValues[GL_COMPILE_STATUS] = GL_TRUE;
        glrec::S().programValues[GL_LINK_STATUS] = GL_TRUE;
        IndexBufferGLES indices;
        GpuSkinningInfo intoIndices = job;
        intoIndices.destination = &indices;
        // Programs build again by now, so the refusal comes from the destination, which is an
        // index buffer and not a vertex buffer.
        EXPECT_FALSE(QueueSkinningJob(api, dirty, intoIndices));
        // The same job that was refused twice is accepted once the pose has bones and the program
        // builds, so a refusal leaves nothing behind.
        EXPECT_TRUE(QueueSkinningJob(api, dirty, job));
        EXPECT_EQ(GetQueuedSkinningJobCount(), 1u);
    }
    // The pose buffer is gone: so is its job.
    EXPECT_EQ(GetQueuedSkinningJobCount(), 0u);
}
