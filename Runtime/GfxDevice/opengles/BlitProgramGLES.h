#pragma once

#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <string>

class GfxDevice;
class GLApi;
class FramebufferDeviceGLES;
struct GLUnitTextureState;

// The device's program switch: binds through the cache, sets the patch size
// of a tessellating program and marks the per-draw matrices dirty.
void SetDeviceProgram(GLApi& api, uint32_t& matrixDirtyBits, uint32_t program, bool hasTessellation,
                      int32_t patchVertices);

// What a blit draws with: the device's state objects, viewport and scissor,
// the GL layer, the device's texture units and its texture names.
struct BlitTargetGLES
{
    GfxDevice& device;
    GLApi& api;
    GLUnitTextureState& units;
    FramebufferDeviceGLES& textures;
    uint32_t& matrixDirtyBits;
};

// Draws a texture onto the bound framebuffer with one viewport-covering
// triangle. Prepared on first use; kept until released.
class BlitProgramGLES
{
public:
    // Variant 0 writes opaque colour, 1 keeps alpha; sRGB output encodes
    // linear colour. False when the program could not be built.
    bool Prepare(GfxDevice& device, GLApi& api, int32_t variant, bool sRGB);
    void Draw(BlitTargetGLES& target, TextureID texture, const float offsetAndScale[4]);
    void DrawFull(BlitTargetGLES& target, TextureID texture);
    // Draws the source rectangle of a texture of the given size into the
    // destination rectangle; viewport and scissor are restored afterwards.
    void DrawRegion(BlitTargetGLES& target, int32_t sourceWidth, int32_t sourceHeight, TextureID texture, int32_t x,
                    int32_t y, int32_t width, int32_t height, const RectInt& destination);
    void Release(GLApi& api);

    uint32_t GetProgram() const { return m_Program; }

    // The sources for a level; exposed so that they can be checked as text.
    static std::string GetVertexSource(int32_t level);
    static std::string GetFragmentSource(int32_t level, int32_t variant, bool sRGB);

private:
    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TextureLocation = -1;
    int32_t m_OffsetAndScaleLocation = -1;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
};
