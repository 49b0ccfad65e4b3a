#pragma once

// Filters that draw into every face and mip of cube render textures: a blend
// of two cubes and the steps of a blurred mip chain (reflection captures).

#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class Texture;
struct ShaderChannelBindings;

// The first face quad of a filter call sits just inside the far plane.
constexpr float kCubeFaceQuadDepth = 0.99998474f;
// Each later quad of a convolution is drawn this much nearer.
constexpr float kCubeFaceQuadDepthStep = 1.0f / 65536.0f;

// What the filter quads draw with: the current material (pass 0 applied) and
// the per-quad properties handed to the device at each draw.
class CubemapPassState
{
public:
    explicit CubemapPassState(GfxDevice& device);
    CubemapPassState(const CubemapPassState&) = delete;
    CubemapPassState& operator=(const CubemapPassState&) = delete;

    // Applies pass 0 of the material unless it is the one already applied.
    void SetMaterial(Material* material);
    ShaderPropertySheet& GetProperties() { return m_Properties; }
    const ShaderChannelBindings* GetChannels() const { return m_Channels; }
    GfxDevice& GetDevice() { return m_Device; }

private:
    ShaderPropertySheet m_Properties;
    Material* m_Material = nullptr;
    const ShaderChannelBindings* m_Channels = nullptr;
    GfxDevice& m_Device;
};

// One full-screen quad into a mip and face of the texture, its corners
// carrying the face's cube directions as texture coordinates.
void DrawCubeFace(GfxDevice& device, CubemapPassState& state, RenderTexture* texture, int32_t mip, int32_t face,
                  float z);

// destination = a blend of a and b by t (clamped to 0..1) on every mip and
// face; false only when the blend shader is missing.
bool BlendCubemap(Texture* a, Texture* b, RenderTexture* destination, float t);

// One step of the blurred mip chain of source, ping-ponging through
// destination for the faces in faceMask and the mips firstMip..lastMip.
// 1 once the chain is complete (the last face done), 0 while it goes on, -1
// without textures or filter shaders.
int32_t ConvolveCubemap(RenderTexture* source, RenderTexture* destination, int32_t flags, int32_t faceMask,
                        int32_t firstMip, int32_t lastMip, bool finish);
