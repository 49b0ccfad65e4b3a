#pragma once

// GPU skinning through transform feedback: a pose buffer keeps one skinned
// object's bone matrices in the form the skinning shader reads them, chosen
// by the GPU's limits: uniform arrays, a uniform block or a float texture.

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class DataBufferGLES;
class DefaultVertexStreamsGLES;
class GLApi;
class GpuSkinPoseBuffer;
struct GpuSkinningInfo;
struct Matrix4x4f;

// How bone matrices reach the skinning shader: 12 floats per bone, the first
// three rows of its matrix.
class TFMethod
{
public:
    enum Kind : int32_t
    {
        kUniforms = 0,
        kUniformBuffer = 1,
        kTexture = 2,
    };

    explicit TFMethod(Kind kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    Kind GetKind() const { return m_Kind; }
    // Storage for that many floats, written before Commit; null when none could be had.
    virtual float* Reserve(int32_t floatCount) = 0;
    virtual void Commit() = 0;
    // Before the skinning draw: the bone uniform's location or the block's index.
    virtual void Bind(int32_t location) = 0;
    virtual void AfterDraw() = 0;
    // Whether this method can still serve that bone capacity.
    virtual bool Fits(int32_t boneCapacity) const = 0;

private:
    Kind m_Kind;
};

class UniformTFMethod final : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kUniforms) {}
    float* Reserve(int32_t floatCount) override;
    void Commit() override {}
    void Bind(int32_t location) override;
    void AfterDraw() override {}
    bool Fits(int32_t boneCapacity) const override;
    static bool Serves(int32_t boneCapacity);

private:
    dynamic_array<float> m_Floats;
};

class UniformBufferTFMethod final : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kUniformBuffer) {}
    ~UniformBufferTFMethod() override;
    float* Reserve(int32_t floatCount) override;
    void Commit() override;
    void Bind(int32_t location) override;
    void AfterDraw() override;
    bool Fits(int32_t boneCapacity) const override;
    static bool Serves(int32_t boneCapacity);

    DataBufferGLES* GetBuffer() const { return m_Buffer; }

private:
    DataBufferGLES* m_Buffer = nullptr;
    bool m_Mapped = false;
};

class TextureTFMethod final : public TFMethod
{
public:
    static constexpr int kTextureCount = 3;

    TextureTFMethod();
    ~TextureTFMethod() override;
    float* Reserve(int32_t floatCount) override;
    void Commit() override;
    void Bind(int32_t location) override;
    void AfterDraw() override;
    bool Fits(int32_t boneCapacity) const override;

    uint32_t GetTexture(int index) const { return m_Textures[index]; }
    int32_t GetCurrentIndex() const { return m_Current; }

private:
    dynamic_array<float> m_Floats;
    int32_t m_BoneCount = 0;
    // Cycled through so that a texture the last two draws may read is not rewritten.
    uint32_t m_Textures[kTextureCount] = {};
    int32_t m_Current = 0;
    int32_t m_Heights[kTextureCount] = {};
};

// The GL device's GPU skin pose buffer, handed out as a GpuSkinPoseBuffer.
class TransformFeedbackSkinPoseBuffer
{
public:
    TransformFeedbackSkinPoseBuffer() = default;
    // Jobs still queued with this pose buffer are dropped.
    ~TransformFeedbackSkinPoseBuffer();
    TransformFeedbackSkinPoseBuffer(const TransformFeedbackSkinPoseBuffer&) = delete;
    TransformFeedbackSkinPoseBuffer& operator=(const TransformFeedbackSkinPoseBuffer&) = delete;

    int32_t GetBoneCapacity() const { return m_BoneCapacity; }
    TFMethod* GetMethod() const { return m_Method.get(); }

    // Stores the bones, the capacity rounded up to a multiple of 8; the
    // method is chosen again when the new capacity does not fit it.
    void Update(const Matrix4x4f* bones, int32_t boneCount);

private:
    int32_t m_BoneCapacity = 0;
    std::unique_ptr<TFMethod> m_Method;
};

inline TransformFeedbackSkinPoseBuffer* ToGLES(GpuSkinPoseBuffer* buffer)
{
    return reinterpret_cast<TransformFeedbackSkinPoseBuffer*>(buffer);
}
inline GpuSkinPoseBuffer* ToGpuSkinPoseBuffer(TransformFeedbackSkinPoseBuffer* buffer)
{
    return reinterpret_cast<GpuSkinPoseBuffer*>(buffer);
}

// Vertex input channels the skinning shader can read and capture.
constexpr uint32_t kSkinChannelPosition = 0x1, kSkinChannelNormal = 0x2, kSkinChannelTangent = 0x80;

// The skinning shaders' text for GLES (levels 1-4) or desktop GL.
std::string BuildSkinningVertexShader(int32_t bonesPerVertex, uint32_t channelMask, TFMethod::Kind kind,
                                      int32_t boneCapacity, bool gles);
std::string BuildSkinningFragmentShader(bool gles);

// One program per key: bones per vertex, channel mask, method kind and bone
// capacity in separate bit ranges, so no two capacities share a key.
uint64_t GetSkinningProgramKey(int32_t bonesPerVertex, uint32_t channelMask, TFMethod::Kind kind,
                               int32_t boneCapacity);

struct SkinningProgramGLES
{
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    int32_t location = -1; // of the bone uniforms (kind 0) or the bone block's index (kind 1)
};

// The cached program for the combination, built on first use on the current
// context; null, with the failure printed and nothing cached, when it does not
// build. Building a texture-method program makes it current.
const SkinningProgramGLES* GetSkinningProgram(GLApi& api, uint32_t& matrixDirtyBits, int32_t bonesPerVertex,
                                              uint32_t channelMask, TFMethod::Kind kind, int32_t boneCapacity);
// Deletes every cached program and the shared fragment shader.
void ReleaseSkinningPrograms(GLApi& api);
size_t GetSkinningProgramCount();

// Queues the skinning under its program, built when needed; false (nothing
// queued, the destination keeps its contents) when the program does not build,
// the pose buffer holds no bones or the destination is no vertex buffer.
bool QueueSkinningJob(GLApi& api, uint32_t& matrixDirtyBits, const GpuSkinningInfo& job);
// Runs the queued jobs grouped by program, each group in submission order,
// with rasterisation off, and empties the queue.
void RunSkinningJobs(GLApi& api, uint32_t& matrixDirtyBits, DefaultVertexStreamsGLES& defaults);
size_t GetQueuedSkinningJobCount();
