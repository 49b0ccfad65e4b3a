// Four-bone skinning of 10,000 vertices (positions, normals, tangents)
// through transform feedback on the GL device, beside a CPU loop over the
// same data. Mesa rasterises on the CPU, so the two are only reported.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLIncludes.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kVertices = 10000;
constexpr int kBones = 32;
constexpr int kBonesPerVertex = 4;

// Uploaded byte for byte, with sizeof as the stride: ten floats, 40 bytes without padding. The
// field order is therefore part of the buffer layout, for the source and the destination alike.
struct SkinVertex
{
    float position[3], normal[3], tangent[4];
};

// Four weights followed by four bone indices, 32 bytes per vertex, also uploaded as they stand.
struct SkinWeights
{
    float weight[kBonesPerVertex];
    int32_t index[kBonesPerVertex];
};

// A mesh, its skin stream and a pose, the same for both rows.
struct SkinData
{
    std::vector<SkinVertex> mesh;
    std::vector<SkinWeights> skin;
    std::vector<Matrix4x4f> bones;

    SkinData() : mesh(kVertices), skin(kVertices), bones(kBones)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            const float a = float(v) * 0.01f;
            mesh[v] = {{std::cos(a), std::sin(a), float(v % 100) * 0.01f}, {0, 0, 1}, {1, 0, 0, 1}};
            for (int i = 0; i < kBonesPerVertex; ++i)
            {
                // The weights add up to one: 0.4 + 3 * 0.2.
                skin[v].weight[i] = i == 0 ? 0.4f : 0.2f;
                // The offsets 0, 7, 14 and 21 give four different bones, and the remainder keeps
                // them inside the pose. Vertex 30 uses bones 30, 5, 12 and 19.
                skin[v].index[i] = (v + i * 7) % kBones;
            }
        }
        for (int b = 0; b < kBones; ++b)
        {
            Matrix4x4f& m = bones[b];
            m.SetIdentity();
            const float angle = float(b) * 0.1f;
            // Each bone turns about z and shifts along x. Bone 10 turns by 1 radian and shifts by
            // 0.5.
            m.Get(0, 0) = std::cos(angle);
            m.Get(0, 1) = -std::sin(angle);
            m.Get(1, 0) = std::sin(angle);
            m.Get(1, 1) = std::cos(angle);
            m.Get(0, 3) = float(b) * 0.05f;
        }
    }
};

const SkinData& GetSkinData()
{
    // Built on the first call, which both benchmarks make before their timed loops, and constant
    // from then on.
    static const SkinData data;
    return data;
}

// Ties the test device to a scope. Get() returns null when no device could be made, so callers
// must test it before use.
struct SkinningDevice : TestDeviceGLESOwner
{
    SkinningDevice() { ready = MakeTestDevice(); }
    ~SkinningDevice() { DestroyTestDevice(); }
    GfxDeviceGLES* Get() const { return ready ? device.get() : nullptr; }
    bool ready = false;
};

void BM_TransformFeedbackSkinning(benchmark::State& state)
{
    SkinningDevice owner;
    if (owner.Get() == nullptr)
    {
        state.SkipWithError("no GLES 3 context");
        return;
    }
    GfxDeviceGLES& device = *owner.Get();
    const SkinData& data = GetSkinData();
    GpuSkinPoseBuffer* pose = device.CreateGpuSkinPoseBuffer();
    VertexBuffer* meshBuffer = device.CreateVertexBuffer();
    VertexBuffer* skinBuffer = device.CreateVertexBuffer();
    VertexBuffer* destination = device.CreateVertexBuffer();
    device.UpdateBuffer(meshBuffer, 0, 0, data.mesh.size() * sizeof(SkinVertex), data.mesh.data(), 0);
    device.UpdateBuffer(skinBuffer, 0, 0, data.skin.size() * sizeof(SkinWeights), data.skin.data(), 0);
    // Gets the size of the mesh but no contents, since skinning fills it.
    device.UpdateBuffer(destination, 0, 0, data.mesh.size() * sizeof(SkinVertex), nullptr, 0);

    GpuSkinningInfo skinning;
    skinning.source.buffer = meshBuffer;
    skinning.source.stride = sizeof(SkinVertex);
    skinning.destination = destination;
    skinning.poseBuffer = pose;
    skinning.skinStream = skinBuffer;
    skinning.vertexCount = kVertices;
    skinning.bonesPerVertex = kBonesPerVertex;
    // Names the three fields of SkinVertex; the CPU loop transforms the same three.
    skinning.channelMask = kSkinChannelPosition | kSkinChannelNormal | kSkinChannelTangent;
    skinning.runNow = true;
    for (auto _ : state)
    {
        // A new pose each frame, as an animated object sends.
        device.UpdateSkinPoseBuffer(pose, data.bones.data(), kBones);
        device.SkinOnGpu(skinning);
        // Waits until the GL has finished, so an iteration covers the skinning itself and not just
        // the handing over of commands.
        device.GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    // The buffers are deleted while the device still exists; owner destroys it when the function
    // returns.
    device.DeleteBuffer(meshBuffer);
    device.DeleteBuffer(skinBuffer);
    device.DeleteBuffer(destination);
    device.DeleteGpuSkinPoseBuffer(pose);
}
BENCHMARK(BM_TransformFeedbackSkinning)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reference: the same blend on the CPU, normals and tangents renormalised.
void BM_CpuSkinningLoop(benchmark::State& state)
{
    const SkinData& data = GetSkinData();
    std::vector<SkinVertex> out(kVertices);
    for (auto _ : state)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            // Holds the weighted sum of the bone matrices. The fourth row is left out because it
            // is (0, 0, 0, 1) for these bones. It must start at zero for each vertex.
            float m[3][4] = {};
            for (int i = 0; i < kBonesPerVertex; ++i)
            {
                const Matrix4x4f& bone = data.bones[size_t(data.skin[v].index[i])];
                const float w = data.skin[v].weight[i];
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 4; ++column)
                        m[row][column] += bone.Get(row, column) * w;
            }
            const SkinVertex& in = data.mesh[v];
            SkinVertex& o = out[v];
            float normalLength = 0, tangentLength = 0;
            for (int row = 0; row < 3; ++row)
            {
                // Positions take the translation column; normals and tangents are directions and
                // use just the 3x3 part.
                o.position[row] = m[row][0] * in.position[0] + m[row][1] * in.position[1] +
                                  m[row][2] * in.position[2] + m[row][3];
                o.normal[row] = m[row][0] * in.normal[0] + m[row][1] * in.normal[1] + m[row][2] * in.normal[2];
                o.tangent[row] = m[row][0] * in.tangent[0] + m[row][1] * in.tangent[1] + m[row][2] * in.tangent[2];
                normalLength += o.normal[row] * o.normal[row];
                tangentLength += o.tangent[row] * o.tangent[row];
            }
            // Blending rotations shortens vectors, hence the rescaling. The lengths cannot be zero
            // here: normals lie along the rotation axis, and the bone angles span 0 to 3.1
            // radians, less than half a turn, so the blended tangents cannot cancel out.
            const float n = 1.0f / std::sqrt(normalLength), t = 1.0f / std::sqrt(tangentLength);
            for (int row = 0; row < 3; ++row)
            {
                o.normal[row] *= n;
                o.tangent[row] *= t;
            }
            // The fourth tangent component is not part of the direction, so it is copied
            // unchanged.
            o.tangent[3] = in.tangent[3];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
// The loop runs entirely on the calling thread, so the default CPU time covers it.
BENCHMARK(BM_CpuSkinningLoop)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
