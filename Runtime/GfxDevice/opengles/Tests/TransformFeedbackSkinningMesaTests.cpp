// Skinning on Mesa through transform feedback: captured positions, normals
// and tangents match a CPU reference for each way the bones travel.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"
#include "Runtime/GfxDevice/opengles/GLIncludes.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs the skinning shaders on a GLES 3 context and compares the captured vertices with the same
// blend done on the CPU. Changing the graphics caps before a pose buffer's first update forces the
// bones through uniforms, a uniform block or a texture, each with two and four bones per vertex.
// The mesh, skin stream and pose feed one job that runs at once, and its destination buffer is
// mapped for the comparison. The caps are global, so the fixture saves and restores them.
constexpr int kSkinVertexCount = 4;
constexpr int kSkinBoneCount = 3;

// Ten tightly packed floats, 40 bytes. The same layout serves as the source stream and as the
// captured output, so its order must match the interleaved outputs: position, normal, tangent.
struct SkinMeshVertex
{
    float position[3], normal[3], tangent[4];
};

// Bone b: a rotation about z by (b + 1) * 0.4 radians, a scale of 1 + b / 2 and a translation.
Matrix4x4f SkinTestBone(int b)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float angle = float(b + 1) * 0.4f, scale = 1.0f + float(b) * 0.5f;
    m.Get(0, 0) = std::cos(angle) * scale;
    m.Get(0, 1) = -std::sin(angle) * scale;
    m.Get(1, 0) = std::sin(angle) * scale;
    m.Get(1, 1) = std::cos(angle) * scale;
    m.Get(2, 2) = scale;
    // Bone 2, for example, moves by (1.5, 4, -2). Each bone has its own translation, so a mixed-up
    // index shows in the positions.
    m.Get(0, 3) = float(b) - 0.5f;
    m.Get(1, 3) = 2.0f * float(b);
    m.Get(2, 3) = -float(b);
    return m;
}

// Multiplies the three matrix rows by the column vector (v, w). With w = 1 the translation in
// column 3 is added; with w = 0 it drops out, as directions need.
std::array<float, 3> Transform(const float m[3][4], const float v[3], float w)
{
    std::array<float, 3> out{};
    for (int row = 0; row < 3; ++row)
        out[size_t(row)] = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2] + m[row][3] * w;
    return out;
}

// Divides by the length, so v must not be the zero vector.
std::array<float, 3> Normalized(std::array<float, 3> v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (float& c : v)
        c /= length;
    return v;
}

class SkinningOnMesa : public testing::Test
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        InstallTestDisplay(false);
        // Taken before Init and before the test changes any caps, so tear-down can put back the
        // values other tests expect.
        m_SavedGL = GetGLCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        m_Saved = {caps.maxVertexUniformComponents, caps.hasUniformBuffers};
        device = std::make_unique<TestDeviceGLES>();
        ASSERT_TRUE(device->Init(kGLLevelES30)) << "no GLES 3 context on the surfaceless display";
    }
    void TearDown() override
    {
        // The device goes first, while the caps it ran with are still in place.
        device.reset();
        GetGLCaps() = m_SavedGL;
        GetGraphicsCaps().maxVertexUniformComponents = m_Saved.uniforms;
        GetGraphicsCaps().hasUniformBuffers = m_Saved.hasUniformBuffers;
    }

    LogCapture log; // keeps the start-up's console lines off the test output
    std::unique_ptr<TestDeviceGLES> device;

private:
    GraphicsCapsGL m_SavedGL;
    struct
    {
        int32_t uniforms;
        bool hasUniformBuffers;
    } m_Saved{};
};
} // namespace

TEST_F(SkinningOnMesa, CapturedVerticesMatchTheCpuReference)
{
    const SkinMeshVertex mesh[kSkinVertexCount] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}},
        {{1, 0, 0.5f}, {0, 1, 0}, {0, 0, 1, -1}},
        {{0, 2, -1}, {1, 0, 0}, {0, 1, 0, 1}},
        {{-1, 1, 3}, {0.6f, 0.8f, 0}, {0.8f, -0.6f, 0, -1}},
    };
    // Indices and weights per vertex; the unused slots of two-bone vertices weigh nothing.
    const int32_t boneIndices[kSkinVertexCount][4] = {{0, 1, 2, 0}, {2, 0, 1, 1}, {1, 2, 0, 2}, {0, 0, 0, 0}};
    // Taking two of these weights does not renormalise them: vertex 1 then sums to 0.9 and vertex
    // 2 to 0.5. The shader does not divide by the sum either, so the reference must leave it alone
    // too.
    const float weights[kSkinVertexCount][4] = {
        {0.5f, 0.5f, 0, 0}, {0.7f, 0.2f, 0.1f, 0}, {0.25f, 0.25f, 0.25f, 0.25f}, {1, 0, 0, 0}};
    std::vector<Matrix4x4f> bones;
    for (int b = 0; b < kSkinBoneCount; ++b)
        bones.push_back(SkinTestBone(b));

    struct Method
    {
        const char* name;
        int32_t uniformComponents;
        bool uniformBuffers;
        TFMethod::Kind kind;
    };
    // Zero uniform components rule out plain uniforms, and without uniform buffers the texture is
    // what remains. The kind is asserted after the update, so a run cannot silently test another
    // path.
    const Method methods[] = {
        {"uniforms", 1024, true, TFMethod::kUniforms},
        {"uniform block", 0, true, TFMethod::kUniformBuffer},
        {"texture", 0, false, TFMethod::kTexture},
    };
    GLApi& api = device->GetApi();
    for (const Method& method : methods)
        for (int32_t bonesPerVertex : {2, 4})
        {
            SCOPED_TRACE(std::string(method.name) + ", " + std::to_string(bonesPerVertex) + " bones per vertex");
            // The limits must be set before the first update, which picks the method. A fresh pose
            // buffer is made for each run because an existing one keeps its method while the bones
            // fit.
            GetGraphicsCaps().maxVertexUniformComponents = method.uniformComponents;
            GetGraphicsCaps().hasUniformBuffers = method.uniformBuffers;
            GpuSkinPoseBuffer* pose = device->CreateGpuSkinPoseBuffer();
            ASSERT_NE(pose, nullptr);
            device->UpdateSkinPoseBuffer(pose, bones.data(), kSkinBoneCount);
            ASSERT_EQ(ToGLES(pose)->GetMethod()->GetKind(), method.kind);

            // The skin stream: weights first, then indices.
            std::vector<uint8_t> skin;
            for (int v = 0; v < kSkinVertexCount; ++v)
            {
                const size_t at = skin.size();
                // Each bone takes a four-byte weight and a four-byte index, so a vertex takes 16
                // bytes with two bones and 32 with four. With two bones, vertex 1 starts at byte
                // 16 and its indices at byte 24.
                skin.resize(at + size_t(bonesPerVertex) * 8);
                std::memcpy(&skin[at], weights[v], size_t(bonesPerVertex) * 4);
                std::memcpy(&skin[at + size_t(bonesPerVertex) * 4], boneIndices[v], size_t(bonesPerVertex) * 4);
            }
            VertexBuffer* meshBuffer = device->CreateVertexBuffer();
            VertexBuffer* skinBuffer = device->CreateVertexBuffer();
            VertexBuffer* destination = device->CreateVertexBuffer();
            device->UpdateBuffer(meshBuffer, 0, 0, sizeof(mesh), mesh, 0);
            device->UpdateBuffer(skinBuffer, 0, 0, skin.size(), skin.data(), 0);
            // No data is passed, only the size: room for four captured vertices of 40 bytes each.
            device->UpdateBuffer(destination, 0, 0, sizeof(mesh), nullptr, 0);

            GpuSkinningInfo skinning;
            skinning.source.buffer = meshBuffer;
            skinning.source.stride = sizeof(SkinMeshVertex);
            skinning.destination = destination;
            skinning.poseBuffer = pose;
            skinning.skinStream = skinBuffer;
            skinning.vertexCount = kSkinVertexCount;
            skinning.bonesPerVertex = bonesPerVertex;
            skinning.channelMask = kSkinChannelPosition | kSkinChannelNormal | kSkinChannelTangent;
            // The job runs inside this call instead of waiting in the queue, which is why the
            // queue is empty right after it.
            skinning.runNow = true;
            device->SkinOnGpu(skinning);
            EXPECT_EQ(GetQueuedSkinningJobCount(), 0u);

            SkinMeshVertex captured[kSkinVertexCount] = {};
            const uint32_t name = GetGLBufferName(destination);
            const void* mapped = api.MapBuffer(name, kGLBufferCopyRead, 0, sizeof(captured), GL_MAP_READ_BIT);
            ASSERT_NE(mapped, nullptr);
            // Copied out before unmapping, since the mapped pointer is not valid afterwards.
            std::memcpy(captured, mapped, sizeof(captured));
            api.UnmapBuffer(name, kGLBufferCopyRead);

            for (int v = 0; v < kSkinVertexCount; ++v)
            {
                float blended[3][4] = {};
                for (int i = 0; i < bonesPerVertex; ++i)
                    if (i == 0 || weights[v][i] > 0)
                        for (int row = 0; row < 3; ++row)
                            for (int column = 0; column < 4; ++column)
                                blended[row][column] += bones[size_t(boneIndices[v][i])].Get(row, column) * weights[v][i];
                const std::array<float, 3> position = Transform(blended, mesh[v].position, 1);
                // Normals and tangents go through the same blended matrix as positions, not an
                // inverse transpose, because the shader does so too. The bone scales change their
                // length, hence the normalisation.
                const std::array<float, 3> normal = Normalized(Transform(blended, mesh[v].normal, 0));
                const std::array<float, 3> tangent = Normalized(Transform(blended, mesh[v].tangent, 0));
                for (int c = 0; c < 3; ++c)
                {
                    EXPECT_NEAR(captured[v].position[c], position[size_t(c)], 1e-5f) << "vertex " << v << " " << c;
                    EXPECT_NEAR(captured[v].normal[c], normal[size_t(c)], 1e-5f) << "vertex " << v << " " << c;
                    EXPECT_NEAR(captured[v].tangent[c], tangent[size_t(c)], 1e-5f) << "vertex " << v << " " << c;
                }
                // The shader passes the tangent's w through untouched, so it must match exactly
                // and not just within a tolerance.
                EXPECT_EQ(captured[v].tangent[3], mesh[v].tangent[3]) << "vertex " << v;
            }
            device->DeleteBuffer(meshBuffer);
            device->DeleteBuffer(skinBuffer);
            device->DeleteBuffer(destination);
            device->DeleteGpuSkinPoseBuffer(pose);
        }
}
