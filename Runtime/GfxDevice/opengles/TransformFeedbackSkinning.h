#pragma once

// GPU skinning through transform feedback: a pose buffer keeps one skinned
// object's bone matrices in the form the skinning shader reads them, chosen
// by the GPU's limits: uniform arrays, a uniform block or a float texture.

#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>
#include <memory>

class DataBufferGLES;
class GpuSkinPoseBuffer;
class Matrix4x4f;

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
