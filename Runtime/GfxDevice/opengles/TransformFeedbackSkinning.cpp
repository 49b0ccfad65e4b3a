#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLIncludes.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <climits>
#include <cstring>

namespace
{
constexpr int32_t kFloatsPerBone = 12;
constexpr int32_t kUniformBlockUsage = 8;
constexpr GLFormat kBoneTextureFormat = 25; // RGBA32F
// Capacities whose float count would not fit an int are refused.
constexpr int32_t kMaxBoneCapacity = INT32_MAX / kFloatsPerBone / 8 * 8;
} // namespace

float* UniformTFMethod::Reserve(int32_t floatCount)
{
    m_Floats.resize_initialized(size_t(floatCount), 0.0f, true);
    return m_Floats.data();
}

void UniformTFMethod::Bind(int32_t location)
{
    GetCurrentGLApi()->glUniform4fv(location, GLsizei(m_Floats.size() / 4), m_Floats.data());
}

bool UniformTFMethod::Fits(int32_t boneCapacity) const
{
    return Serves(boneCapacity);
}

bool UniformTFMethod::Serves(int32_t boneCapacity)
{
    return boneCapacity < (GetGraphicsCaps().maxVertexUniformComponents / 4 - 10) / 3;
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        DataBufferPoolGLES::Get().ReleaseBuffer(m_Buffer);
    }
}

float* UniformBufferTFMethod::Reserve(int32_t floatCount)
{
    DataBufferPoolGLES& pool = DataBufferPoolGLES::Get();
    if (m_Buffer != nullptr)
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        // The pool keeps it from being written while the GPU may still read it.
        pool.ReleaseBuffer(m_Buffer);
    }
    const int32_t bytes = floatCount * int32_t(sizeof(float));
    m_Buffer = pool.GetBuffer(bytes, kUniformBlockUsage, false);
    void* mapped = m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    m_Mapped = mapped != nullptr;
    return static_cast<float*>(mapped);
}

void UniformBufferTFMethod::Commit()
{
    if (m_Buffer != nullptr && m_Mapped)
        m_Buffer->Unmap(); // stamps the update frame
    m_Mapped = false;
}

void UniformBufferTFMethod::Bind(int32_t)
{
    if (m_Buffer != nullptr)
        GetCurrentGLApi()->BindUniformBuffer(0, m_Buffer->GetName());
}

void UniformBufferTFMethod::AfterDraw()
{
    if (m_Buffer != nullptr)
        m_Buffer->RecordUse();
}

bool UniformBufferTFMethod::Fits(int32_t boneCapacity) const
{
    return Serves(boneCapacity);
}

bool UniformBufferTFMethod::Serves(int32_t boneCapacity)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasUniformBuffers && caps.maxUniformBlockSize / 48 >= boneCapacity;
}

TextureTFMethod::TextureTFMethod() : TFMethod(kTexture)
{
    GLApi& api = *GetCurrentGLApi();
    for (uint32_t& texture : m_Textures)
        texture = api.GenTexture();
}

TextureTFMethod::~TextureTFMethod()
{
    GLApi* api = GetCurrentGLApi();
    for (uint32_t& texture : m_Textures)
        if (api != nullptr && texture != 0)
            api->DeleteTexture(texture);
}

float* TextureTFMethod::Reserve(int32_t floatCount)
{
    m_BoneCount = floatCount / kFloatsPerBone;
    if (m_Floats.size() < size_t(floatCount))
        m_Floats.resize_initialized(size_t(floatCount), 0.0f, true);
    return m_Floats.data();
}

void TextureTFMethod::Commit()
{
    if (m_BoneCount <= 0)
        return;
    GLApi& api = *GetCurrentGLApi();
    uint32_t& texture = m_Textures[m_Current];
    // The shader finds bone i at row i of a texture exactly bone-count rows high,
    // so a taller texture left from a larger capacity is made again too.
    if (m_Heights[m_Current] != m_BoneCount)
    {
        api.DeleteTexture(texture);
        texture = api.CreateTexture(kTexDim2D, kBoneTextureFormat, 1, 3, m_BoneCount, 1);
        m_Heights[m_Current] = m_BoneCount;
    }
    api.UploadTextureSubImage(texture, kTexDim2D, kBoneTextureFormat, 0, 0, 0, 0, 3, m_BoneCount, 1,
                              m_BoneCount * kFloatsPerBone * int32_t(sizeof(float)), m_Floats.data());
}

void TextureTFMethod::Bind(int32_t)
{
    GetCurrentGLApi()->BindTextureOnUnit(0, m_Textures[m_Current], kTexDim2D);
}

void TextureTFMethod::AfterDraw()
{
    GLApi& api = *GetCurrentGLApi();
    api.BindTextureOnUnit(0, 0, kTexDim2D);
    m_Current = (m_Current + 1) % kTextureCount;
}

bool TextureTFMethod::Fits(int32_t boneCapacity) const
{
    return GetGraphicsCaps().maxTextureSize >= boneCapacity;
}

void TransformFeedbackSkinPoseBuffer::Update(const Matrix4x4f* bones, int32_t boneCount)
{
    if (boneCount < 0 || boneCount > kMaxBoneCapacity || (bones == nullptr && boneCount != 0))
        return;
    const int32_t capacity = (boneCount + 7) / 8 * 8;
    if (m_Method != nullptr && capacity != m_BoneCapacity && !m_Method->Fits(capacity))
        m_Method.reset();
    m_BoneCapacity = capacity;
    if (m_Method == nullptr)
    {
        if (UniformTFMethod::Serves(capacity))
            m_Method = std::make_unique<UniformTFMethod>();
        else if (UniformBufferTFMethod::Serves(capacity))
            m_Method = std::make_unique<UniformBufferTFMethod>();
        else
            m_Method = std::make_unique<TextureTFMethod>();
    }
    float* out = m_Method->Reserve(capacity * kFloatsPerBone);
    if (out == nullptr)
        return;
    // The first three rows of each matrix; the bones past the count are left as they are.
    for (int32_t bone = 0; bone < boneCount; ++bone)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                *out++ = bones[bone].Get(row, column);
    m_Method->Commit();
}
