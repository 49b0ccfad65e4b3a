// Skin pose buffers over a recording GL: which way the bones travel for a
// bone count and the GPU's limits, and what each way hands to GL.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

#include <string>
#include <vector>

using glrec::Call;
using Calls = std::vector<std::string>;

namespace
{
std::vector<float> g_SkinUniformFloats;
float g_SkinMappedFloats[88 * 12];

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
        api.glUniform4fv = [](GLint location, GLsizei count, const GLfloat* values)
        {
            glrec::S().calls.push_back(Call("glUniform4fv", location, count));
            g_SkinUniformFloats.assign(values, values + 4 * count);
        };
        api.glMapBufferRange = [](GLenum target, GLintptr offset, GLsizeiptr size, GLbitfield access) -> void*
        {
            glrec::S().calls.push_back(Call("glMapBufferRange", target, offset, size, access));
            return g_SkinMappedFloats;
        };
        ResetAndClear();
    }
    void TearDown() override
    {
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
        GetGraphicsCaps().maxUniformBlockSize = c.blockSize;
        GetGraphicsCaps().hasUniformBuffers = c.uniformBuffers;
        TransformFeedbackSkinPoseBuffer pose;
        EXPECT_EQ(pose.GetBoneCapacity(), 0);
        const std::vector<Matrix4x4f> bones = Bones(c.bones);
        pose.Update(bones.data(), c.bones);
        EXPECT_EQ(pose.GetBoneCapacity(), c.capacity);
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
    for (int32_t count : {-1, INT32_MAX})
    {
        pose.Update(bones.data(), count);
        EXPECT_EQ(pose.GetBoneCapacity(), 8) << count;
        EXPECT_EQ(pose.GetMethod(), method) << count;
    }
    pose.Update(nullptr, 4);
    EXPECT_EQ(pose.GetBoneCapacity(), 8);
}

TEST_F(SkinPoseBufferTest, UniformsCarryThreeRowsPerBoneWithTheRestZero)
{
    TransformFeedbackSkinPoseBuffer pose;
    const std::vector<Matrix4x4f> bones = Bones(13);
    pose.Update(bones.data(), 13);
    pose.GetMethod()->Bind(7);
    EXPECT_EQ(calls(), Calls{Call("glUniform4fv", 7, 16 * 3)});
    ASSERT_EQ(g_SkinUniformFloats.size(), 16u * 12u);
    ExpectBoneLayout(g_SkinUniformFloats.data(), 13);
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
    EXPECT_EQ(glrec::Calls("glMapBufferRange"),
              Calls{Call("glMapBufferRange", GL_ARRAY_BUFFER, 0, 88 * 48, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)});
    EXPECT_EQ(glrec::Calls("glUnmapBuffer").size(), 1u);
    ExpectBoneLayout(g_SkinMappedFloats, 88);
    EXPECT_EQ(method->GetBuffer()->GetUsage(), 8);

    calls().clear();
    method->Bind(0);
    EXPECT_EQ(calls(), Calls{Call("glBindBufferBase", GL_UNIFORM_BUFFER, 0, name)});
    method->AfterDraw(); // drawn in this frame: the next update takes another buffer
    pose.Update(bones.data(), 88);
    EXPECT_NE(method->GetBuffer()->GetName(), name);
    EXPECT_EQ(DataBufferPoolGLES::Get().GetPendingCount(), 1u);
}

TEST_F(SkinPoseBufferTest, TheTextureMethodCyclesThreeTexturesSizedToTheBones)
{
    GetGraphicsCaps().hasUniformBuffers = false;
    TransformFeedbackSkinPoseBuffer pose;
    const std::vector<Matrix4x4f> bones = Bones(96);
    pose.Update(bones.data(), 96);
    auto* method = static_cast<TextureTFMethod*>(pose.GetMethod());
    ASSERT_EQ(method->GetKind(), TFMethod::kTexture);
    const Calls uploads = glrec::Calls("glTexSubImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0], Call("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 3, 96, GL_RGBA, GL_FLOAT, "ptr"));

    const uint32_t first = method->GetTexture(0);
    method->Bind(0);
    EXPECT_EQ(method->GetCurrentIndex(), 0);
    method->AfterDraw();
    EXPECT_EQ(method->GetCurrentIndex(), 1);
    // Each texture is made for its own first use; a smaller capacity remakes it at that height.
    calls().clear();
    pose.Update(bones.data(), 90);
    EXPECT_EQ(method->GetTexture(0), first);
    EXPECT_NE(method->GetTexture(1), first);
    EXPECT_EQ(glrec::Calls("glTexSubImage2D"),
              Calls{Call("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 3, 96, GL_RGBA, GL_FLOAT, "ptr")});
    method->AfterDraw();
    method->AfterDraw();
    EXPECT_EQ(method->GetCurrentIndex(), 0);
    calls().clear();
    pose.Update(bones.data(), 16);
    EXPECT_EQ(pose.GetMethod(), method);
    EXPECT_NE(method->GetTexture(0), first);
    EXPECT_EQ(glrec::Calls("glTexSubImage2D"),
              Calls{Call("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 3, 16, GL_RGBA, GL_FLOAT, "ptr")});
}
