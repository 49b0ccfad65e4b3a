#pragma once

#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"
#include "Runtime/GfxDevice/opengles/GLFunctionList.h"
#include "Runtime/GfxDevice/opengles/GLIncludes.h"

#include <cstdint>
#include <string>

class GLApi;

// What a context contributes to a state reset: its default framebuffer
// object (there is no framebuffer 0 without a window) and its default
// vertex array. The device's context registry provides them.
class GLContextDefaults
{
public:
    virtual ~GLContextDefaults() = default;
    virtual uint32_t GetDefaultFramebuffer() = 0;
    virtual uint32_t GetDefaultVertexArray(GLApi& api) = 0;
};

// One cached vertex attribute binding.
struct VertexAttribDescGLES
{
    uint64_t offset;
    int32_t stride;
    uint32_t buffer;
    uint8_t packedKind;

    bool operator==(const VertexAttribDescGLES& o) const
    {
        return offset == o.offset && stride == o.stride && buffer == o.buffer && packedKind == o.packedKind;
    }
};

constexpr int kGLMaxTextureUnits = 32;
constexpr int kGLMaxVertexAttribs = 11;
constexpr int kGLMaxUniformBufferBindings = 64;
constexpr int kGLMaxTransformFeedbackBindings = 4;
constexpr int kGLMaxStorageBufferBindings = 24;
constexpr int kGLMaxAtomicCounterBindings = 8;
constexpr uint32_t kGLUnknownName = 0xFFFFFFFFu;
// A name GL made (neither 0 nor the unknown name).
inline bool IsGLObjectName(uint32_t name)
{
    return name != 0 && name != kGLUnknownName;
}
// Object kinds of debug labels.
constexpr int32_t kGLLabelBuffer = 0, kGLLabelTexture = 8, kGLLabelRenderbuffer = 9, kGLLabelFramebuffer = 10;

using GLProcLookup = void* (*)(const char* name);

// The address of a GL entry point by name, or null. The process image is
// opened for lookup once, on the first call, from whichever thread.
void* GetGLProcAddress(const char* name);

// The single object through which the GL device talks to GL: the function
// table, the translation tables, and a cache of the bindings and switches
// the device changes most, so that a redundant change costs a comparison.
// Used only on the thread that owns the device.
class GLApi
{
public:
    GLApi();
    ~GLApi();
    GLApi(const GLApi&) = delete;
    GLApi& operator=(const GLApi&) = delete;

    // The function table: one entry per entry point, shared by a core
    // function and its extension-suffixed equivalents; null when absent.
#define GL_DECLARE_CORE_ENTRY(name) decltype(&::name) name;
#define GL_DECLARE_EXT_ENTRY(member, typeSource) decltype(&::typeSource) member;
    GL_CORE_ENTRIES(GL_DECLARE_CORE_ENTRY)
    GL_EXT_ENTRIES(GL_DECLARE_EXT_ENTRY)
#undef GL_DECLARE_CORE_ENTRY
#undef GL_DECLARE_EXT_ENTRY

    // Extensions and driver strings.
    bool QueryExtension(const char* name) const;
    std::string GetExtensionString() const;
    const char* GetDriverString(int index) const;

    // State cache.
    void ResetState(GLContextDefaults* defaults);
    bool IsCacheEnabled() const
    {
        return m_CacheEnabled;
    }

    void BindProgram(uint32_t program, uint32_t hasTessellation);
    uint32_t GetCurrentProgram() const
    {
        return m_CurrentProgram;
    }
    // The hot binds check the cache inline; a change goes out of line.
    void Enable(int32_t capability)
    {
        if (((m_KnownEnabledCaps >> capability) & 1) == 0)
            ChangeCapability(capability, true);
    }
    void Disable(int32_t capability)
    {
        if (((m_KnownDisabledCaps >> capability) & 1) == 0)
            ChangeCapability(capability, false);
    }
    bool IsEnabled(int32_t capability) const
    {
        return (m_EnabledCaps >> capability) & 1;
    }
    void SetActiveTextureUnit(int32_t unit);
    int32_t GetActiveTextureUnit() const
    {
        return m_ActiveUnit;
    }
    void BindTexture(uint32_t name, int32_t dimension)
    {
        // Only the name is compared: rebinding a name with another dimension is skipped.
        if (!m_CacheEnabled || m_UnitTextures[m_ActiveUnit] != name)
            ChangeTexture(name, dimension);
    }
    void BindTextureOnUnit(int32_t unit, uint32_t name, int32_t dimension);
    uint32_t GetBoundTexture(int32_t unit) const
    {
        return m_UnitTextures[unit];
    }
    void BindSampler(int32_t unit, uint32_t sampler);
    // Binds through the cache and returns the GL target; unless the buffer
    // target workaround is on, every index is replaced by the upload target.
    uint32_t BindBuffer(uint32_t name, int32_t targetIndex)
    {
        GL_TRANSLATION_INDEX(targetIndex, kGLBufferTargetCount);
        const GLEnumTranslation::BufferRemap remap = m_TranslationView->bufferRemap[targetIndex];
        // One branch: both tests are cheap loads.
        const bool known = m_CacheEnabled & (m_BufferBindings[remap.index] == name);
        if (!known) [[unlikely]]
            ChangeBuffer(name, remap.index, remap.target);
        return remap.target;
    }
    void UnbindBuffer(int32_t targetIndex);
    void BindElementArrayBuffer(uint32_t name);
    void BindDrawIndirectBuffer(uint32_t name);
    void BindDispatchIndirectBuffer(uint32_t name);
    void BindUniformBuffer(int32_t index, uint32_t name);
    void BindTransformFeedbackBuffer(int32_t index, uint32_t name);
    void BindStorageBuffer(int32_t index, uint32_t name);
    void BindAtomicCounterBuffer(int32_t index, uint32_t name);
    void BindVertexArray(uint32_t name);
    void EnableVertexArrayAttrib(int32_t attribute, uint32_t buffer, int32_t kind, int32_t components,
                                 int32_t vertexFormat, int32_t stride, uint64_t offset);
    void DisableVertexArrayAttrib(int32_t attribute);
    void SetPatchVertices(int32_t count);
    void SetCullMode(int32_t mode);
    int32_t GetCullMode() const
    {
        return m_CullMode;
    }
    void SetPolygonMode(bool wireframe);
    void SetStencilState(const DeviceStencilStateGLES* state, int32_t reference);
    void BindFramebuffer(int32_t index, uint32_t name);
    uint32_t CreateFramebuffer();
    // A draw or read binding of the name falls back to the fallback (0 when
    // it is the name itself). Ignores 0 and -1; leaves the name -1.
    void DeleteFramebuffer(uint32_t& name, uint32_t fallback);
    // True when the framebuffer is complete; an incomplete one is reported
    // as an error with its attachments when asked. The draw binding is kept.
    bool CheckFramebufferStatus(uint32_t name, bool report);
    void DrawBuffers(int32_t count, const uint32_t* buffers);
    // Copies a rectangle between framebuffers (read-buffer index as the draw
    // buffer table, 1 keeping the current one); a scaled copy from a
    // multisampled source resolves through the intermediate framebuffer
    // unless scaled resolves are supported. Bindings are restored.
    void BlitFramebuffer(uint32_t source, int32_t readBufferIndex, uint32_t destination, uint32_t intermediate,
                         int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                         int32_t destinationX, int32_t destinationY, int32_t destinationWidth,
                         int32_t destinationHeight, int32_t blitMaskIndex);
    void CopyFramebuffer(uint32_t source, int32_t readBufferIndex, uint32_t destination, int32_t width, int32_t height,
                         int32_t blitMaskIndex);
    // Red, green, blue, alpha, depth and stencil bits, samples, sample
    // buffers, coverage samples and coverage buffers of the bound framebuffer.
    void GetFramebufferInfo(int32_t info[10]);
    uint32_t CreateRenderbuffer(int32_t samples, GLFormat format, int32_t width, int32_t height);
    void DeleteRenderbuffer(uint32_t& name);
    uint32_t GetFramebufferBinding(int32_t index) const
    {
        return index == 0 ? m_DrawFramebuffer : m_ReadFramebuffer;
    }

    // Draws (16-bit indices).
    void DrawArrays(int32_t topology, int32_t first, int32_t count, int32_t instances);
    void DrawElements(int32_t topology, uint64_t byteOffset, int32_t count, int32_t baseVertex, int32_t instances);
    void DrawCapture(int32_t topology, int32_t count);
    void DrawIndirect(int32_t topology, uint64_t byteOffset);
    void Clear(uint32_t mask, const float color[4], bool alphaOnly, int32_t stencil, float depth);
    void Submit(int32_t kind);
    int32_t GetInteger(uint32_t name) const;
    // Kinds: kGLLabelBuffer, kGLLabelTexture, kGLLabelRenderbuffer, kGLLabelFramebuffer.
    void SetObjectLabel(int32_t kind, uint32_t name, int32_t length, const char* text);
    void GetObjectLabel(int32_t kind, uint32_t name, int32_t bufferSize, int32_t* length, char* text);
    void InsertDebugMessage(const char* text);

    // Shaders and programs. A name of 0 or -1 is no object.
    uint32_t CreateShader(int32_t stage, const char* source);
    bool CheckShader(uint32_t& shader);
    void DeleteShader(uint32_t& shader);
    uint32_t CreateProgramObject();
    uint32_t CreateGraphicsProgram(uint32_t vertex, uint32_t control, uint32_t evaluation, uint32_t geometry,
                                   uint32_t fragment);
    uint32_t CreateComputeProgram(uint32_t compute);
    void LinkProgram(uint32_t program);
    bool CheckProgram(uint32_t& program);
    void DeleteProgram(uint32_t& program);

    // Textures and samplers.
    uint32_t GenTexture();
    uint32_t CreateTexture(int32_t dimension, GLFormat format, int32_t mipCount, int32_t width, int32_t height,
                           int32_t depth);
    int32_t TextureStorage(uint32_t name, int32_t dimension, GLFormat format, int32_t mipCount, int32_t width,
                           int32_t height, int32_t depth);
    bool TextureStorageSparse(int32_t dimension, GLFormat format, int32_t levels, int32_t width, int32_t height,
                              int32_t& tileWidth, int32_t& tileHeight, int32_t& sparseLevels);
    void TexturePageCommitment(int32_t dimension, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                               int32_t height, int32_t depth, bool commit);
    void DeleteTexture(uint32_t& name);
    void TextureSampler(int32_t dimension, int32_t filter, int32_t wrap, int32_t anisotropy, bool hasMips,
                        int32_t shadowMode, float lodBias, int32_t colorSpace);
    void TextureSwizzle(int32_t dimension, int32_t swizzleRow);
    void UploadTextureImage(uint32_t name, int32_t dimension, int32_t faceOrSlice, GLFormat format, int32_t level,
                            int32_t width, int32_t height, int32_t depth, int32_t byteSize, const void* data);
    void UploadTextureSubImage(uint32_t name, int32_t dimension, GLFormat format, int32_t level, int32_t x, int32_t y,
                               int32_t z, int32_t width, int32_t height, int32_t depth, int32_t byteSize,
                               const void* data);
    void CopyTextureImage(uint32_t source, int32_t sourceDimension, int32_t sourceLevel, int32_t sourceX,
                          int32_t sourceY, int32_t sourceZ, uint32_t destination, int32_t destinationDimension,
                          int32_t destinationLevel, int32_t destinationX, int32_t destinationY, int32_t destinationZ,
                          int32_t width, int32_t height, int32_t depth, int32_t sliceCount, int32_t levelCount);
    void GenerateMipmap(uint32_t name, int32_t dimension);
    uint32_t CreateSampler(int32_t filter, int32_t wrap, int32_t anisotropy);
    void DeleteSampler(uint32_t& name);

    // Buffers (target indices of the translation; see BindBuffer).
    uint32_t CreateBuffer(int32_t targetIndex, int64_t size, const void* data, uint32_t usageHint);
    void RecreateBuffer(uint32_t name, int32_t targetIndex, int64_t size, const void* data, uint32_t usageHint);
    void UploadBufferSubData(uint32_t name, int32_t targetIndex, int64_t offset, int64_t size, const void* data);
    void* MapBuffer(uint32_t name, int32_t targetIndex, int64_t offset, int64_t size, uint32_t access);
    void UnmapBuffer(uint32_t name, int32_t targetIndex);
    void FlushMappedBuffer(uint32_t name, int32_t targetIndex, int64_t offset, int64_t size);
    void ClearBuffer(uint32_t name, int32_t targetIndex);
    void ClearBufferSubData(uint32_t name, int32_t targetIndex, int64_t size);
    void CopyBufferSubData(uint32_t source, uint32_t destination, int64_t sourceOffset, int64_t destinationOffset,
                           int64_t size);
    void DeleteBuffer(uint32_t& name);

    GLEnumTranslation& GetTranslation()
    {
        return *m_Translation;
    }
    const GLEnumTranslation& GetTranslation() const
    {
        return *m_Translation;
    }

private:
    friend void InitGLApi(GLApi& api, GLContextDefaults* defaults, int32_t& level);
    friend void LoadGLFunctionTable(GLApi& api, int32_t level, GLProcLookup lookup);

    int32_t RemapBufferTarget(int32_t targetIndex) const
    {
        GL_TRANSLATION_INDEX(targetIndex, kGLBufferTargetCount);
        return m_TranslationView->bufferRemap[targetIndex].index;
    }
    // Keeps the two capability masks below in step with the cache.
    void UpdateKnownCaps()
    {
        m_KnownEnabledCaps = m_CacheEnabled ? m_EnabledCaps : 0;
        m_KnownDisabledCaps = m_CacheEnabled ? ~m_EnabledCaps : 0;
    }
    void ChangeCapability(int32_t capability, bool enable);
    void ChangeTexture(uint32_t name, int32_t dimension);
    void ChangeBuffer(uint32_t name, int32_t index, uint32_t target);
    void RestoreUnitBinding(uint32_t name, int32_t dimension)
    {
        BindTexture(name, dimension);
    }
    uint32_t CubeOrDimensionTarget(int32_t dimension, int32_t face) const;

    GLEnumTranslation* m_Translation;
    GLEnumTranslation* m_TranslationView;
    uint32_t m_CurrentProgram;
    uint32_t m_CurrentProgramHasTessellation;
    uint32_t m_DrawFramebuffer;
    uint32_t m_ReadFramebuffer;
    uint32_t m_BufferBindings[kGLGenericBufferTargetCount];
    uint32_t m_UniformBuffers[kGLMaxUniformBufferBindings];
    uint32_t m_TransformFeedbackBuffers[kGLMaxTransformFeedbackBindings];
    uint32_t m_StorageBuffers[kGLMaxStorageBufferBindings];
    uint32_t m_AtomicCounterBuffers[kGLMaxAtomicCounterBindings];
    uint32_t m_VertexArray;
    VertexAttribDescGLES m_VertexAttribs[kGLMaxVertexAttribs];
    uint32_t m_DefaultVertexArray;
    uint32_t m_EnabledAttribs;
    int32_t m_CullMode;
    int32_t m_PatchVertices;
    const DeviceStencilStateGLES* m_StencilState;
    int32_t m_StencilReference;
    uint64_t m_EnabledCaps;
    uint8_t m_Wireframe;
    int32_t m_ActiveUnit;
    uint32_t m_UnitTextures[kGLMaxTextureUnits];
    int32_t m_UnitDimensions[kGLMaxTextureUnits];
    uint32_t m_UnitSamplers[kGLMaxTextureUnits];
    bool m_CacheEnabled;

    // Derived from the members above so that an inline enable or disable
    // costs one load: the capabilities known on and known off (both empty
    // while the cache is off, so that every change reaches GL).
    uint64_t m_KnownEnabledCaps;
    uint64_t m_KnownDisabledCaps;
};

// The GLApi that the buffer, texture and framebuffer layers use; set by InitGLApi.
GLApi* GetCurrentGLApi();
void SetCurrentGLApi(GLApi* api);

// Fills the function table for a context level: core names first, then the
// extension fallbacks. Absent entry points stay null. The lookup defaults to
// GetGLProcAddress.
void LoadGLFunctionTable(GLApi& api, int32_t level, GLProcLookup lookup = &GetGLProcAddress);

// Makes the object current, loads the table, detects the capabilities of the
// current context (settling the level, written back), builds the translation
// and probes the render-texture formats.
void InitGLApi(GLApi& api, GLContextDefaults* defaults, int32_t& level);

// Drains and reports the queued GL errors (at most eleven per call).
void CheckGLError(GLApi& api, const char* context, const char* file, int line);
void ReportGLError(const char* context, const char* error, const char* file, int line);
const char* GetGLErrorText(uint32_t error);

// The device's own texture-unit bookkeeping for SetUnitTexture.
struct GLUnitTextureState
{
    GLUnitTextureState()
    {
        // Units start with no sampler object bound.
        for (int32_t& kind : samplerKinds)
            kind = 4;
    }
    uint32_t names[kGLMaxTextureUnits] = {};
    int32_t samplerKinds[kGLMaxTextureUnits];
    int32_t dimensions[kGLMaxTextureUnits] = {};
    int32_t activeUnit = 0;
    int32_t unitsUsed = 0;
    uint32_t samplers[4] = {};
};

// Binds a texture and its sampler kind (0 point/clamp, 1 bilinear/clamp,
// 2 point/repeat, 3 bilinear/repeat, 4 none) on a unit, skipping what is
// already bound.
void SetUnitTexture(GLApi& api, GLUnitTextureState& state, uint32_t name, int32_t dimension, int32_t unit,
                    int32_t samplerKind);
