#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// The GL section of the capability record (GraphicsCaps::gl): what the
// running context offers. Zeroed at construction; capability detection fills
// it when the device starts, and the GL layer reads it through GetGLCaps().
struct GraphicsCapsGL
{
    int32_t level = kGLLevelNone;
    int32_t isClamped = 0;
    int32_t maxVertexAttribs = 0;
    int32_t maxSamples = 0;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    int32_t maxStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t glesMajorVersion = 0;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    int32_t backBufferRenderTextureFormat = 0;
    // Buffer target index used for uploads: 2 (copy write) with copy buffers, else 1 (array).
    int32_t bufferUploadTarget = 0;
    int32_t framebufferBindTarget = 0;
    // 2 texture swizzles, 1 BGRA textures by extension, 0 neither.
    int32_t textureSwizzleSupport = 0;

    bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false, isNVIDIA = false,
         isVivante = false, isAMD = false, isLegacyMobileGpu = false;
    bool adrenoFramebufferWorkaround = false, powerVRorMaliFramebufferWorkaround = false;
    bool hasSRGB = false, hasSRGBDecode = false, hasSRGBCompressedS3TC = false, hasSRGBPVRTC = false;
    bool hasES3Compatibility = false, hasES31Compatibility = false;
    bool hasGeometryShaders = false, hasTessellationShaders = false;
    bool hasUniformBuffers = false, hasBufferStorage = false, hasDebugLabel = false;
    bool hasFramebufferBlit = false, hasMultisampleResolve = false, hasSRGBWriteControl = false;
    bool hasMultisampleBlitScaled = false, hasInvalidateFramebuffer = false, hasDrawBuffers = false;
    bool needsDrawBufferNoneForDepthOnly = false, hasDepth24 = false, hasTextureStorage = false, isGLES = false;
    bool hasMultisampleTextures = false, hasBaseMipLevel = false, hasCopyImage = false, isDesktopContext = false;
    bool hasTextureStorageES2 = false, hasSamplerObjects = false, hasMapBuffer = false, hasMapBufferRange = false;
    bool hasQueryBufferObject = false, hasCopyBuffer = false, hasIndirectParameters = false;
    bool hasClearBufferObject = false, requiresDefaultVertexArray = false, hasDrawIndirect = false;
    bool hasMultiDrawIndirect = false, hasDrawBaseVertex = false, hasPackedDepthStencil = false;
    bool hasStencilTexturing = false, hasFenceSync = false, enableProgramPointSize = false;
    bool rebindFramebuffersBeforeBlit = false, hasHighPrecisionFragment = false, hasShaderTextureLod = false;
    bool vivanteFormatWorkaround = false, hasTextureMaxLevel = false, maliBufferTargetWorkaround = false;
    bool hasPolygonMode = false, hasES2Compatibility = false, hasDisjointTimerQuery = false;
    bool hasReadFormatQuery = false, hasInternalFormatQuery = false, hasDirectStateAccess = false;
    bool hasNonlinearDepth = false, hasCoverageSample = false, hasRenderToMipLevels = false;
    bool hasVertexTextureFetch = false;
};

// The process's GL section: the gl member of the process's capability record.
GraphicsCapsGL& GetGLCaps();
