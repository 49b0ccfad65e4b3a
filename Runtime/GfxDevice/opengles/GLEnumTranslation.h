#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Image/TextureFormat.h"

#include <cassert>
#include <cstdint>

struct GraphicsCapsGL;

// Marks a translation entry that the context does not support; the device
// never asks for it.
constexpr uint32_t kGLInvalidEnum = 0xBEEFBEEF;

// Rows of the GL format table.
using GLFormat = int32_t;
constexpr int kGLFormatCount = 74;
constexpr GLFormat kGLFormatNone = 0;

enum GLFormatFlags : uint32_t
{
    kGLFormatCompressed = 0x1,
    kGLFormatMipStopsAt4 = 0x2,
    kGLFormatImmutable = 0x4,
    kGLFormatDepth = 0x8,
    kGLFormatStencil = 0x10,
    kGLFormatFloat = 0x20,
    kGLFormatHalf = 0x40,
    kGLFormatInteger = 0x80,
};

struct GLFormatDesc
{
    uint32_t internalFormat;
    uint32_t externalFormat;
    uint32_t type;
    uint32_t flags;
    uint32_t swizzle;
    uint32_t size;
};

// Buffer target indices.
enum GLBufferTarget : int32_t
{
    kGLBufferElementArray = 0,
    kGLBufferArray = 1,
    kGLBufferCopyWrite = 2,
    kGLBufferCopyRead = 3,
    kGLBufferPixelPack = 4,
    kGLBufferPixelUnpack = 5,
    kGLBufferDispatchIndirect = 6,
    kGLBufferDrawIndirect = 7,
    kGLBufferParameter = 8,
    kGLBufferQuery = 9,
    kGLBufferUniform = 10,
    kGLBufferTransformFeedback = 11,
    kGLBufferShaderStorage = 12,
    kGLBufferAtomicCounter = 13,
    kGLBufferTargetCount = 14,
    kGLGenericBufferTargetCount = 10,
};

// Capability indices of GLApi::Enable and GLApi::Disable.
enum GLCapability : int32_t
{
    kGLCapBlend = 0,
    kGLCapColorLogicOp = 1,
    kGLCapCullFace = 2,
    kGLCapDebugOutput = 3,
    kGLCapDebugOutputSynchronous = 4,
    kGLCapDepthClamp = 5,
    kGLCapDepthTest = 6,
    kGLCapDither = 7,
    kGLCapFramebufferSRGB = 8,
    kGLCapLineSmooth = 9,
    kGLCapMultisample = 10,
    kGLCapPolygonOffsetFill = 11,
    kGLCapPolygonOffsetLine = 12,
    kGLCapPolygonOffsetPoint = 13,
    kGLCapPolygonSmooth = 14,
    kGLCapPrimitiveRestart = 15,
    kGLCapPrimitiveRestartFixedIndex = 16,
    kGLCapRasterizerDiscard = 17,
    kGLCapSampleAlphaToCoverage = 18,
    kGLCapSampleAlphaToOne = 19,
    kGLCapSampleCoverage = 20,
    kGLCapSampleShading = 21,
    kGLCapSampleMask = 22,
    kGLCapScissorTest = 23,
    kGLCapStencilTest = 24,
    kGLCapTextureCubeMapSeamless = 25,
    kGLCapProgramPointSize = 26,
    kGLCapCount = 27,
};

constexpr int kGLShaderStageCount = 6;

// Blend kinds of a translated blend state.
enum GLBlendKind : uint16_t
{
    kGLBlendOrdinary = 0,
    kGLBlendMinMax = 1,
    kGLBlendAdvanced = 2,
    kGLBlendMinMaxAndAdvanced = 3,
};

// The content of the device's interned blend and stencil states: the engine
// record followed by its GL values.
struct DeviceBlendStateGLES : DeviceBlendState
{
    uint16_t srcColor, dstColor, srcAlpha, dstAlpha;
    uint16_t colorEquation, alphaEquation;
    uint16_t blendKind;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    uint16_t frontFunction, frontPass, frontFail, frontDepthFail;
    uint16_t backFunction, backPass, backFail, backDepthFail;
};

// Lookups index their tables without a range test, as every caller passes
// values from the engine's enumerations; debug builds check the range.
#define GL_TRANSLATION_INDEX(index, count) assert((index) >= 0 && (index) < (count))

// Engine enumerations to GL enums for one context. Everything is a table
// lookup; the context-dependent part is built once by InitGLEnumTranslation.
class GLEnumTranslation
{
public:
    GLEnumTranslation();

    uint32_t framebufferTargets[6]; // indexed 0 draw, 1 read, then by texture dimension 2-5
    GLFormatDesc formats[kGLFormatCount];
    GLFormat textureFormats[kTextureFormatCount];
    GLFormat renderTextureFormats[kRTFormatCount];
    GLFormat depthFormats[3];
    uint32_t vertexTypes[5];
    uint32_t bufferTargets[kGLBufferTargetCount];
    uint32_t labelTypes[11];
    // Per buffer target index, the binding the buffer operations use for it
    // (unless the Mali workaround is on, the upload target) and that
    // binding's GL target: worked out here, from the same capabilities, so
    // that a bind reads one entry.
    struct BufferRemap
    {
        int32_t index;
        uint32_t target;
    };
    BufferRemap bufferRemap[kGLBufferTargetCount];

    const GLFormatDesc& GetGLFormatDesc(GLFormat format) const
    {
        GL_TRANSLATION_INDEX(format, kGLFormatCount);
        return formats[format];
    }
    GLFormat GetGLFormatFromTextureFormat(int32_t textureFormat, bool sRGB) const;
    GLFormat GetGLFormatFromRenderTextureFormat(int32_t renderTextureFormat, bool sRGB) const;
    const GLFormatDesc& GetGLFormatDescFromTextureFormat(int32_t textureFormat, bool sRGB) const
    {
        return GetGLFormatDesc(GetGLFormatFromTextureFormat(textureFormat, sRGB));
    }
    GLFormat GetGLFormatFromDepthFormat(int32_t depthFormat) const
    {
        GL_TRANSLATION_INDEX(depthFormat, 3);
        return depthFormats[depthFormat];
    }
    uint32_t GetFramebufferTarget(int32_t index) const
    {
        GL_TRANSLATION_INDEX(index, 2);
        return framebufferTargets[index];
    }
    uint32_t GetTextureTarget(int32_t dimension) const
    {
        GL_TRANSLATION_INDEX(dimension - 2, 4);
        return framebufferTargets[dimension];
    }
    uint32_t GetBufferTarget(int32_t index) const
    {
        GL_TRANSLATION_INDEX(index, kGLBufferTargetCount);
        return bufferTargets[index];
    }
    uint32_t GetVertexType(int32_t vertexFormat) const
    {
        GL_TRANSLATION_INDEX(vertexFormat, 5);
        return vertexTypes[vertexFormat];
    }
    uint32_t GetLabelType(int32_t kind) const
    {
        GL_TRANSLATION_INDEX(kind, 11);
        return labelTypes[kind];
    }

    bool IsDepthStencilGLFormat(GLFormat format) const
    {
        return (GetGLFormatDesc(format).flags & (kGLFormatDepth | kGLFormatStencil)) ==
               (kGLFormatDepth | kGLFormatStencil);
    }
    bool IsFloatGLFormat(GLFormat format) const
    {
        return (GetGLFormatDesc(format).flags & (kGLFormatFloat | kGLFormatHalf)) != 0;
    }
    bool IsIntegerGLFormat(GLFormat format) const { return (GetGLFormatDesc(format).flags & kGLFormatInteger) != 0; }
};

// Builds the context-dependent tables from the GL capabilities and level.
void InitGLEnumTranslation(GLEnumTranslation& translation, const GraphicsCapsGL& caps, int32_t level);
// Fills the 74-row format table.
void BuildGLFormatTable(GLFormatDesc* formats, const GraphicsCapsGL& caps, int32_t level);

// The sRGB counterpart of a row (the row itself when it has none).
GLFormat GetSRGBGLFormat(GLFormat format);
// The row of a texture made outside the engine, by its GL internal format.
GLFormat GetGLFormatFromInternalFormat(uint32_t internalFormat);

// Constant tables.
uint32_t GetGLCompareFunction(int32_t function);
uint32_t GetGLStencilOp(int32_t op);
uint32_t GetGLBlendFactor(int32_t factor);
uint32_t GetGLBlendOp(int32_t op);
uint32_t GetGLShaderStage(int32_t stage);
const char* GetGLShaderStageTitle(int32_t stage);
// The stage index of a GL shader type, or -1.
int32_t GetShaderStageFromGLType(uint32_t glType);
uint32_t GetGLTopology(int32_t topology);
uint32_t GetGLDrawBuffer(int32_t index);
uint32_t GetGLMinFilter(int32_t filter, bool hasMips);
uint32_t GetGLMagFilter(int32_t filter);
uint32_t GetGLWrapMode(int32_t wrap);
uint32_t GetGLBlitMask(int32_t index);
uint32_t GetGLCapability(int32_t capability);
uint32_t GetGLMemoryBarrier(int32_t index);
uint32_t GetGLSRGBDecode(int32_t colorSpace);
const uint32_t* GetGLSwizzle(int32_t row);
// The packed kind of a vertex attribute (kind 0-3, components 1-4, vertex format 0-4).
uint8_t GetGLVertexAttribPacking(int32_t kind, int32_t components, int32_t vertexFormat);

void TranslateBlendState(const BlendStateDesc& desc, DeviceBlendStateGLES& out);
void TranslateStencilState(const StencilStateDesc& desc, DeviceStencilStateGLES& out);
