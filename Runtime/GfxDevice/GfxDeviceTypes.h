#pragma once

// The plain records that cross the device interface. The threaded client
// copies several of them byte for byte into its command stream, so their
// sizes and field offsets are fixed and asserted below.

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Files/ShaderWarmUpDevice.h" // GfxDeviceRenderer, GfxPrimitiveType, ShaderChannelBindings

#include <cstddef>
#include <cstdint>
#include <cstring>

class GfxDevice;

using TextureID = uint32_t;       // 0 = no texture
using ComputeBufferID = uint32_t; // 0 = none
using CPUFence = uint32_t;

// Records that are states compare as bytes, reserved bytes included.
template <class T> inline bool BytewiseEqual(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
template <class T> struct BytewiseLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

// Colour write mask bits; 15 writes all four channels.
enum ColorWriteMask : uint8_t
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15,
};

struct BlendStateDesc
{
    uint8_t renderTargetWriteMask = kColorWriteAll;
    uint8_t reserved0[3] = {0, 0, 0};
    uint8_t srcBlend = 1; // one
    uint8_t dstBlend = 0; // zero
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0; // add; above the basic ones the advanced equations
    uint8_t blendOpAlpha = 0;
    uint8_t alphaToMask = 0;
    uint8_t reserved1 = 0;
};

struct DepthStateDesc
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = 2;
};

struct StencilStateDesc
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t reserved = 0;
    uint8_t stencilFuncFront = 8;   // always
    uint8_t stencilPassOpFront = 0; // keep
    uint8_t stencilFailOpFront = 0;
    uint8_t depthFailOpFront = 0;
    uint8_t stencilFuncBack = 8;
    uint8_t stencilPassOpBack = 0;
    uint8_t stencilFailOpBack = 0;
    uint8_t depthFailOpBack = 0;

    // Giving a face its values switches stenciling on.
    void SetFrontFace(uint8_t func, uint8_t passOp, uint8_t failOp, uint8_t depthFailOp)
    {
        stencilFuncFront = func, stencilPassOpFront = passOp, stencilFailOpFront = failOp,
        depthFailOpFront = depthFailOp;
        stencilEnable = 1;
    }
    void SetBackFace(uint8_t func, uint8_t passOp, uint8_t failOp, uint8_t depthFailOp)
    {
        stencilFuncBack = func, stencilPassOpBack = passOp, stencilFailOpBack = failOp, depthFailOpBack = depthFailOp;
        stencilEnable = 1;
    }
};

enum CullMode : int32_t
{
    kCullUnknown = -1, // as a forced cull mode: none forced
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

struct RasterStateDesc
{
    int32_t cullMode = kCullBack;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};

// Device-owned, immutable; each starts with the description it was made from.
struct DeviceBlendState
{
    BlendStateDesc sourceState;
};
struct DeviceDepthState
{
    DepthStateDesc sourceState;
};
struct DeviceStencilState
{
    StencilStateDesc sourceState;
};
struct DeviceRasterState
{
    RasterStateDesc sourceState;
};

enum TextureDimension : int32_t
{
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDim2DArray = 5,
};

enum RenderSurfaceFlags : uint32_t
{
    // The surface has no platform object: none was wanted, or creating it failed.
    kSurfaceNoPlatformObject = 0x40,
};

enum RenderSurfaceLoadAction : uint8_t
{
    kSurfaceLoadKeep = 0,
    kSurfaceLoadDontCare = 2, // set by DiscardContents
};

// The device-independent head of every render-surface record; each device
// appends its own part (GetRenderSurfaceRecordSize gives the whole size).
struct RenderSurface
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth; // volume depth; 1 for depth surfaces
    int32_t samples;
    uint32_t flags;
    int32_t dim;             // TextureDimension
    uint8_t loadAction;      // for the next use; consumed by a RenderTargetSetup
    uint8_t discardAfterUse; // consumed like the load action
    uint8_t colorSurface;    // 1 colour, 0 depth
    uint8_t backBuffer;      // 1: never destroyed by DestroyRenderSurface
};
using RenderSurfaceHandle = RenderSurface*;

enum RenderTargetSetupFlags : uint32_t
{
    kRenderTargetForceSet = 0x10, // apply even when equal to the current setup
};

struct RenderTargetSetup
{
    static constexpr int kMaxColorSurfaces = 8;

    RenderSurfaceHandle color[kMaxColorSurfaces] = {};
    RenderSurfaceHandle depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    uint32_t flags = 0;
    uint8_t colorLoadAction[kMaxColorSurfaces] = {};
    uint8_t colorDiscard[kMaxColorSurfaces] = {};
    uint8_t depthLoadAction = 0;
    uint8_t depthDiscard = 0;
    uint8_t reserved[2] = {};
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Primitives drawn by n indices (or vertices); 0 for an unknown topology.
int32_t GetPrimitiveCount(int32_t indexCount, GfxPrimitiveType topology);

class GfxBuffer;

struct VertexStreamBinding
{
    GfxBuffer* buffer = nullptr; // null: stream absent
    uint32_t stride = 0;
    uint32_t reserved = 0;
};

struct DrawRange
{
    int32_t topology = kPrimitiveTriangles;
    int32_t firstIndexByte = 0;
    int32_t indexCount = 0;
    int32_t baseVertex = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t instanceCount = 0; // 0 draws once
    int32_t reserved = 0;
};

// One entry of a program's table of the six per-object built-in matrices
// (GpuProgramParameters); a location below 0 means the program does not use
// that matrix. A stage pointer points at the first of six entries.
struct BuiltinMatrixParamIndices
{
    int32_t location = -1;
    int16_t rows = 0;
    int16_t columns = 0;
    int32_t constantBufferInfo = 0; // 0 outside constant buffers
    uint8_t rowVectors = 0;         // declared as an array of row vectors
    uint8_t reserved[3] = {};
};
static_assert(sizeof(BuiltinMatrixParamIndices) == 16);

struct GfxTextureBinding
{
    int32_t textureUnit = 0;
    int32_t samplerSlot = 0;
    TextureID textureID = 0;
};

enum TextureUploadFlags : uint32_t
{
    // The caller's pixels stay valid until the upload has been carried out,
    // so they need not be copied.
    kUploadTextureDataStaysValid = 1,
};

enum ShaderType : int32_t
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6, // arrays by stage; entry 0 stays empty
};

enum GLLevel : int32_t
{
    kGLLevelNone = 0,
    kGLLevelES20 = 1,
    kGLLevelES30 = 2,
    kGLLevelES31 = 3,
    kGLLevelES31AEP = 4,
    kGLLevelGL21 = 5,
    kGLLevelGL32 = 6,
    kGLLevelGL33 = 7,
    kGLLevelGL40 = 8,
    kGLLevelGL41 = 9,
    kGLLevelGL42 = 10,
    kGLLevelGL43 = 11,
    kGLLevelGL44 = 12,
    kGLLevelGL45 = 13,
};
inline bool IsGLESLevel(int32_t level)
{
    return level >= kGLLevelES20 && level <= kGLLevelES31AEP;
}
inline bool IsGLES3Level(int32_t level)
{
    return level >= kGLLevelES30 && level <= kGLLevelES31AEP;
}
inline bool IsGLCoreLevel(int32_t level)
{
    return level >= kGLLevelGL32 && level <= kGLLevelGL45;
}

enum GfxBufferKind : int32_t
{
    kGfxBufferVertex = 0,
    kGfxBufferIndex = 1,
};

// A link of a device's intrusive buffer lists; a list head is one that
// points at itself when the list is empty.
struct GfxBufferListNode
{
    GfxBufferListNode* prev = nullptr;
    GfxBufferListNode* next = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void MakeEmptyHead() { prev = next = this; }
    void InsertAfter(GfxBufferListNode& head)
    {
        prev = &head;
        next = head.next;
        head.next->prev = this;
        head.next = this;
    }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

// Base of every device buffer. A device links each live buffer into its list
// for the buffer's kind, so that a back end can walk them all.
class GfxBuffer : public GfxBufferListNode
{
public:
    explicit GfxBuffer(GfxBufferKind kind) : m_Kind(kind) {}
    virtual ~GfxBuffer() { Unlink(); }
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    GfxBufferKind GetKind() const { return m_Kind; }

    int32_t usageMode = 0;
    int32_t secondMode = 0;
    size_t size = 0;

private:
    GfxBufferKind m_Kind;
};

class IndexBuffer : public GfxBuffer
{
public:
    IndexBuffer() : GfxBuffer(kGfxBufferIndex) {}
};

class VertexBuffer : public GfxBuffer
{
public:
    VertexBuffer() : GfxBuffer(kGfxBufferVertex) {}
};

namespace GfxDeviceAsyncCommand
{
// Base of the argument objects of asynchronous device commands; reference
// counted, starting at 1.
class Arg : public ThreadSharedObject
{
};

// The per-command scratch record: holds the device while its command runs.
class ArgScratch : public Arg
{
public:
    // Releases what the scratch holds once its command has run; the command
    // may have changed device state behind the device's caches, so the base
    // makes the device forget them.
    virtual void ReleaseScratch();

    GfxDevice* device = nullptr;
};
} // namespace GfxDeviceAsyncCommand

// The key of the vertex-declaration caches: per vertex channel its stream,
// offset, format and dimension (dimension 0: channel absent).
struct VertexChannelsDesc
{
    static constexpr int kChannelCount = 8;
    struct Channel
    {
        uint8_t stream = 0;
        uint8_t offset = 0;
        uint8_t format = 0;
        uint8_t dimension = 0;
    };
    Channel channels[kChannelCount];
};

static_assert(sizeof(BlendStateDesc) == 12 && offsetof(BlendStateDesc, srcBlend) == 4 &&
              offsetof(BlendStateDesc, blendOp) == 8 && offsetof(BlendStateDesc, alphaToMask) == 10);
static_assert(sizeof(DepthStateDesc) == 2);
static_assert(sizeof(StencilStateDesc) == 12 && offsetof(StencilStateDesc, stencilFuncFront) == 4 &&
              offsetof(StencilStateDesc, stencilFuncBack) == 8);
static_assert(sizeof(RasterStateDesc) == 12 && offsetof(RasterStateDesc, slopeScaledDepthBias) == 8);
static_assert(sizeof(RenderSurface) == 32 && offsetof(RenderSurface, flags) == 20 &&
              offsetof(RenderSurface, dim) == 24 && offsetof(RenderSurface, loadAction) == 28 &&
              offsetof(RenderSurface, backBuffer) == 31);
static_assert(sizeof(RenderTargetSetup) == 112 && offsetof(RenderTargetSetup, depth) == 64 &&
              offsetof(RenderTargetSetup, colorCount) == 72 && offsetof(RenderTargetSetup, mipLevel) == 76 &&
              offsetof(RenderTargetSetup, cubemapFace) == 80 && offsetof(RenderTargetSetup, depthSlice) == 84 &&
              offsetof(RenderTargetSetup, flags) == 88 && offsetof(RenderTargetSetup, colorLoadAction) == 92 &&
              offsetof(RenderTargetSetup, colorDiscard) == 100 && offsetof(RenderTargetSetup, depthLoadAction) == 108 &&
              offsetof(RenderTargetSetup, depthDiscard) == 109);
static_assert(sizeof(VertexStreamBinding) == 16 && offsetof(VertexStreamBinding, stride) == 8);
static_assert(sizeof(DrawRange) == 32 && offsetof(DrawRange, instanceCount) == 24);
static_assert(sizeof(ShaderChannelBindings) == 36 && offsetof(ShaderChannelBindings, channelForInput) == 8);
static_assert(sizeof(GfxTextureBinding) == 12 && offsetof(GfxTextureBinding, textureID) == 8);
static_assert(sizeof(VertexChannelsDesc) == 32);

// What a loader keeps to wait on a queued texture upload: the command and its
// completion count when queued. Done once the count has moved on.
struct AsyncUploadFence
{
    const void* command = nullptr;
    uint64_t completion = 0;
};
