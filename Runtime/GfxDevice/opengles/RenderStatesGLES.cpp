/*
 * Keeps GL's blend, depth, stencil and raster state in step with what the device asks for.
 * Descriptions are interned, so equal ones give the same pointer and a setter can tell an
 * unchanged state by comparing pointers. A setter first swaps in a substitute where the target or
 * the global settings demand one, then compares the result with the current object. Reset must
 * follow a reset of GL itself, because it mostly just records states as current. Clears go through
 * the same setters, which keeps the record right afterwards.
 */
#include "Runtime/GfxDevice/opengles/RenderStatesGLES.h"

#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstring>

// Gives std::map a strict order over raw bytes, which need not follow field values. Two
// descriptions that differ in a single byte, such as a slope bias of 0.0 and -0.0, get separate
// objects.
template <class Desc> bool RenderStatesGLES::BytewiseLess<Desc>::operator()(const Desc& a, const Desc& b) const
{
    return std::memcmp(&a, &b, sizeof(Desc)) < 0;
}

namespace
{
bool IsBlendOff(const DeviceBlendStateGLES& state)
{
    // Source times one plus destination times zero is just the source, so these factors count as
    // blending switched off.
    return state.srcColor == GL_ONE && state.dstColor == GL_ZERO && state.srcAlpha == GL_ONE &&
           state.dstAlpha == GL_ZERO;
}

bool SameFactors(const DeviceBlendStateGLES& a, const DeviceBlendStateGLES& b)
{
    return a.srcColor == b.srcColor && a.dstColor == b.dstColor && a.srcAlpha == b.srcAlpha && a.dstAlpha == b.dstAlpha;
}
} // namespace

RenderStatesGLES::RenderStatesGLES(GLApi& api) : m_Api(api)
{
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_DefaultDepth = CreateDepthState(depth);
    BlendStateDesc zeroWrite;
    zeroWrite.renderTargetWriteMask = 0;
    m_ZeroWriteBlend = CreateBlendState(zeroWrite);
}

RenderStatesGLES::~RenderStatesGLES() = default;

namespace
{
// The interned object of a description, made and translated on first request.
template <class Map, class Desc, class Translate>
const typename Map::mapped_type::element_type* Intern(Map& map, const Desc& desc, Translate translate)
{
    // operator[] adds a null entry for a new description, which marks it as not yet made. The
    // object sits behind a unique_ptr, so its address holds while the map grows.
    typename Map::mapped_type& entry = map[desc];
    if (entry == nullptr)
    {
        entry = std::make_unique<typename Map::mapped_type::element_type>();
        translate(desc, *entry);
    }
    return entry.get();
}
} // namespace

const DeviceBlendStateGLES* RenderStatesGLES::CreateBlendState(const BlendStateDesc& desc)
{
    return Intern(m_BlendStates, desc, &TranslateBlendState);
}

const DeviceDepthStateGLES* RenderStatesGLES::CreateDepthState(const DepthStateDesc& desc)
{
    return Intern(m_DepthStates, desc,
                  [](const DepthStateDesc& from, DeviceDepthStateGLES& to)
                  {
                      to.sourceState = from;
                      to.write = from.depthWrite;
                      to.function = from.depthFunc;
                      // Function 0 has no GL counterpart to look up; SetDepthState turns the test
                      // off for it and does not send this value.
                      to.glFunction = from.depthFunc != 0 ? GetGLCompareFunction(from.depthFunc) : 0;
                  });
}

const DeviceStencilStateGLES* RenderStatesGLES::CreateStencilState(const StencilStateDesc& desc)
{
    return Intern(m_StencilStates, desc, &TranslateStencilState);
}

const DeviceRasterStateGLES* RenderStatesGLES::CreateRasterState(const RasterStateDesc& desc)
{
    return Intern(m_RasterStates, desc,
                  [](const RasterStateDesc& from, DeviceRasterStateGLES& to) { to.sourceState = from; });
}

void RenderStatesGLES::Reset()
{
    // Depth, blend and raster are only recorded here, with no GL call, so GL must already hold
    // these values or later comparisons would skip needed changes.
    m_Depth = m_DefaultDepth;
    m_Blend = CreateBlendState(BlendStateDesc());
    m_Stencil = CreateStencilState(StencilStateDesc());
    m_StencilReference = 0;
    // GLApi::ResetState leaves GL's stencil state unowned; owning it here
    // keeps the two caches in step.
    m_Api.SetStencilState(m_Stencil, 0);
    m_Raster = m_RequestedRaster = CreateRasterState(RasterStateDesc());
}

void RenderStatesGLES::SetBlendState(const DeviceBlendStateGLES* state, bool colorHasNoPlatformObject)
{
    if (colorHasNoPlatformObject)
    {
        if (state->sourceState.renderTargetWriteMask != 0)
        {
            BlendStateDesc desc = state->sourceState;
            desc.renderTargetWriteMask = 0;
            state = CreateBlendState(desc);
        }
    }
    else if (state->sourceState.renderTargetWriteMask == 0)
    {
        state = m_ZeroWriteBlend;
    }
    const DeviceBlendStateGLES* old = m_Blend;
    if (state == old)
        return;
    m_Blend = state;

    const uint8_t mask = state->sourceState.renderTargetWriteMask;
    if (old == nullptr || old->sourceState.renderTargetWriteMask != mask)
        m_Api.glColorMask((mask & kColorWriteR) != 0, (mask & kColorWriteG) != 0, (mask & kColorWriteB) != 0,
                          (mask & kColorWriteA) != 0);

    const bool wasOff = old == nullptr || IsBlendOff(*old);
    if (!IsBlendOff(*state))
    {
        if (wasOff)
            m_Api.Enable(kGLCapBlend);
        if (old == nullptr || !SameFactors(*old, *state))
            m_Api.glBlendFuncSeparate(state->srcColor, state->dstColor, state->srcAlpha, state->dstAlpha);
        // Equations are not sent while blending is off, so GL may hold older ones and they go out
        // again when it is switched on. The factors need no such test, since the one/zero of an
        // off state differs from those of any state that blends.
        if (wasOff || old->colorEquation != state->colorEquation || old->alphaEquation != state->alphaEquation)
        {
            const GraphicsCaps& caps = GetGraphicsCaps();
            // An advanced equation covers colour and alpha together and goes through
            // glBlendEquation; GL does not take it in the separate call. Where the caps lack the
            // needed support, no call is made and GL keeps its earlier equation.
            if ((state->blendKind & kGLBlendAdvanced) != 0)
            {
                if (caps.hasAdvancedBlendOps)
                    m_Api.glBlendEquation(state->colorEquation);
            }
            else if ((state->blendKind & kGLBlendMinMax) == 0 || caps.hasBlendMinMax)
            {
                m_Api.glBlendEquationSeparate(state->colorEquation, state->alphaEquation);
            }
        }
    }
    else if (!wasOff)
    {
        m_Api.Disable(kGLCapBlend);
    }
    if (state->sourceState.alphaToMask != 0)
        m_Api.Enable(kGLCapSampleAlphaToCoverage);
    else
        m_Api.Disable(kGLCapSampleAlphaToCoverage);
}

void RenderStatesGLES::SetDepthState(const DeviceDepthStateGLES* state, bool depthHasNoPlatformObject)
{
    if (depthHasNoPlatformObject)
        state = m_DefaultDepth;
    const DeviceDepthStateGLES* old = m_Depth;
    if (state == old)
        return;
    m_Depth = state;
    if (old == nullptr || old->function != state->function)
    {
        // Going from function 0 to another enables the test and sets the function; between two
        // different nonzero functions only glDepthFunc is sent.
        if (state->function != 0)
        {
            if (old == nullptr || old->function == 0)
                m_Api.Enable(kGLCapDepthTest);
            m_Api.glDepthFunc(state->glFunction);
        }
        else
        {
            m_Api.Disable(kGLCapDepthTest);
        }
    }
    if (old == nullptr || old->write != state->write)
        m_Api.glDepthMask(state->write != 0 ? GL_TRUE : GL_FALSE);
}

void RenderStatesGLES::SetStencilState(const DeviceStencilStateGLES* state, int32_t reference)
{
    // The reference is not part of the interned description, so the same object with another
    // reference must still be sent.
    if (state == m_Stencil && reference == m_StencilReference)
        return;
    m_Stencil = state;
    m_StencilReference = reference;
    m_Api.SetStencilState(state, reference);
}

void RenderStatesGLES::SetRasterState(const DeviceRasterStateGLES* state, float globalDepthBias, float globalSlopeBias,
                                      int32_t forcedCullMode)
{
    // Stored before bias and forced culling are applied, so the requested state can be set again
    // without adding the biases twice.
    m_RequestedRaster = state;
    if (globalDepthBias != 0.0f || globalSlopeBias != 0.0f)
    {
        RasterStateDesc desc = state->sourceState;
        // The sum is made in float and cut towards zero: a bias of 2 with a global bias of -0.5
        // gives 1.5 and is stored as 1.
        desc.depthBias = static_cast<int32_t>(static_cast<float>(desc.depthBias) + globalDepthBias);
        desc.slopeScaledDepthBias += globalSlopeBias;
        state = CreateRasterState(desc);
    }
    if (forcedCullMode != -1)
    {
        RasterStateDesc desc = state->sourceState;
        desc.cullMode = forcedCullMode;
        state = CreateRasterState(desc);
    }
    const DeviceRasterStateGLES* old = m_Raster;
    if (state == old)
        return;
    m_Raster = state;
    const RasterStateDesc& now = state->sourceState;
    if (old == nullptr || old->sourceState.cullMode != now.cullMode)
        m_Api.SetCullMode(now.cullMode);
    if (old == nullptr || old->sourceState.depthBias != now.depthBias ||
        old->sourceState.slopeScaledDepthBias != now.slopeScaledDepthBias)
    {
        m_Api.glPolygonOffset(now.slopeScaledDepthBias, static_cast<float>(now.depthBias));
        if (now.depthBias != 0 || now.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(kGLCapPolygonOffsetFill);
        else
            m_Api.Disable(kGLCapPolygonOffsetFill);
    }
}

void RenderStatesGLES::SetBackfaceMode(bool backface)
{
    if (backface == m_Backface)
        return;
    m_Backface = backface;
    ApplyFrontFace();
}

void RenderStatesGLES::SetInvertWinding(bool invert)
{
    if (invert == m_InvertWinding)
        return;
    m_InvertWinding = invert;
    ApplyFrontFace();
}

void RenderStatesGLES::ApplyFrontFace()
{
    // With both flags false the result is GL_CW, setting one gives GL_CCW, and setting both gives
    // GL_CW again.
    m_Api.glFrontFace(m_Backface == m_InvertWinding ? GL_CW : GL_CCW);
}

uint32_t RenderStatesGLES::AllowClear(uint32_t clearFlags, bool colorHasNoPlatformObject, bool depthHasNoPlatformObject)
{
    uint32_t mask = 0;
    if ((clearFlags & kGfxClearColor) != 0)
    {
        // glClear obeys the write masks but not the depth or stencil test, so opening the masks is
        // enough. The copy keeps the other fields of the current state, which must not be null
        // here.
        BlendStateDesc desc = m_Blend->sourceState;
        desc.renderTargetWriteMask = kColorWriteAll;
        SetBlendState(CreateBlendState(desc), colorHasNoPlatformObject);
        mask |= GL_COLOR_BUFFER_BIT;
        if (GetGLCaps().hasCoverageSample)
            mask |= GL_COVERAGE_BUFFER_BIT_NV;
    }
    if ((clearFlags & kGfxClearDepth) != 0)
    {
        DepthStateDesc desc = m_Depth->sourceState;
        desc.depthWrite = 1;
        SetDepthState(CreateDepthState(desc), depthHasNoPlatformObject);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((clearFlags & kGfxClearStencil) != 0)
    {
        StencilStateDesc desc = m_Stencil->sourceState;
        desc.writeMask = 255;
        SetStencilState(CreateStencilState(desc), m_StencilReference);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    return mask;
}
