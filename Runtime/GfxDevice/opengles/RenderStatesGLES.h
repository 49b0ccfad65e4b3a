#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslation.h"

#include <cstdint>
#include <map>
#include <memory>

class GLApi;

struct DeviceDepthStateGLES : DeviceDepthState
{
    uint8_t write;
    uint8_t function; // 0: no depth test
    uint32_t glFunction;
};

struct DeviceRasterStateGLES : DeviceRasterState
{
};

// The GL device's render states: the interned state objects (made on first
// request, kept until the device goes) and the ones current in GL. A change
// to the current object costs nothing; otherwise only the GL values that
// differ are sent. Render thread only.
class RenderStatesGLES
{
public:
    explicit RenderStatesGLES(GLApi& api);
    ~RenderStatesGLES();
    RenderStatesGLES(const RenderStatesGLES&) = delete;
    RenderStatesGLES& operator=(const RenderStatesGLES&) = delete;

    const DeviceBlendStateGLES* CreateBlendState(const BlendStateDesc& desc);
    const DeviceDepthStateGLES* CreateDepthState(const DepthStateDesc& desc);
    const DeviceStencilStateGLES* CreateStencilState(const StencilStateDesc& desc);
    const DeviceRasterStateGLES* CreateRasterState(const RasterStateDesc& desc);

    // After GLApi::ResetState: the states that match GL's reset values
    // become current (no depth test or write, blend one/zero writing all
    // channels, stencil off, back-face culling without bias).
    void Reset();

    // A target whose first colour surface has no platform object takes the
    // state with write mask 0; elsewhere a state that writes nothing takes
    // the zero-write substitute, which has blending off.
    void SetBlendState(const DeviceBlendStateGLES* state, bool colorHasNoPlatformObject);
    // A target whose depth surface has no platform object takes the default
    // depth state (no test, no write).
    void SetDepthState(const DeviceDepthStateGLES* state, bool depthHasNoPlatformObject);
    void SetStencilState(const DeviceStencilStateGLES* state, int32_t reference);
    // The global biases are added and a forced cull mode (-1: none) wins.
    void SetRasterState(const DeviceRasterStateGLES* state, float globalDepthBias, float globalSlopeBias,
                        int32_t forcedCullMode);
    // Front faces wind clockwise when the two flags agree.
    void SetBackfaceMode(bool backface);
    void SetInvertWinding(bool invert);
    void ApplyFrontFace();

    // Makes the current states let a clear through (colour writes all
    // channels, depth writes, stencil writes 255) and leaves them so; returns
    // the GL clear mask.
    uint32_t AllowClear(uint32_t clearFlags, bool colorHasNoPlatformObject, bool depthHasNoPlatformObject);

    const DeviceBlendStateGLES* GetBlendState() const { return m_Blend; }
    const DeviceDepthStateGLES* GetDepthState() const { return m_Depth; }
    const DeviceStencilStateGLES* GetStencilState() const { return m_Stencil; }
    int32_t GetStencilReference() const { return m_StencilReference; }
    const DeviceRasterStateGLES* GetRasterState() const { return m_Raster; }
    const DeviceRasterStateGLES* GetRequestedRasterState() const { return m_RequestedRaster; }
    const DeviceDepthStateGLES* GetDefaultDepthState() const { return m_DefaultDepth; }

private:
    // Descriptions compare bytewise (their records have no padding).
    template <class Desc> struct BytewiseLess
    {
        bool operator()(const Desc& a, const Desc& b) const;
    };

    GLApi& m_Api;
    std::map<BlendStateDesc, std::unique_ptr<DeviceBlendStateGLES>, BytewiseLess<BlendStateDesc>> m_BlendStates;
    std::map<DepthStateDesc, std::unique_ptr<DeviceDepthStateGLES>, BytewiseLess<DepthStateDesc>> m_DepthStates;
    std::map<StencilStateDesc, std::unique_ptr<DeviceStencilStateGLES>, BytewiseLess<StencilStateDesc>> m_StencilStates;
    std::map<RasterStateDesc, std::unique_ptr<DeviceRasterStateGLES>, BytewiseLess<RasterStateDesc>> m_RasterStates;

    const DeviceBlendStateGLES* m_Blend = nullptr;
    const DeviceDepthStateGLES* m_Depth = nullptr;
    const DeviceStencilStateGLES* m_Stencil = nullptr;
    int32_t m_StencilReference = 0;
    const DeviceRasterStateGLES* m_Raster = nullptr;
    const DeviceRasterStateGLES* m_RequestedRaster = nullptr;
    const DeviceDepthStateGLES* m_DefaultDepth = nullptr;
    const DeviceBlendStateGLES* m_ZeroWriteBlend = nullptr;
    bool m_Backface = false;
    bool m_InvertWinding = false;
};
