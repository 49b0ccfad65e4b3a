// Metal pipeline and depth-stencil states, built on first use and found
// again by their key's bytes, and the draw call that resolves and applies
// them with the state that changed since the last draw.

#include "Runtime/GfxDevice/metal/PipelineMetal.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

#include <algorithm>
#include <iterator>

// The engine's number is an index into the table. Numbers outside 0 to 10 give 0, Metal's zero
// factor.
uint32_t MetalBlendFactor(int32_t engineFactor)
{
    static const uint8_t kFactors[] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    return engineFactor >= 0 && engineFactor < int32_t(std::size(kFactors)) ? kFactors[engineFactor] : 0;
}

uint32_t MetalBlendOperation(int32_t engineOperation)
{
    // The advanced equations have no Metal counterpart: they add.
    return engineOperation >= 0 && engineOperation <= 4 ? uint32_t(engineOperation) : 0;
}

// Engine functions 1 to 8 are Metal's 0 to 7, so 4 becomes 3, less or equal. Everything else, 0
// included, passes every test.
uint32_t MetalCompareFunction(int32_t engineFunction)
{
    return engineFunction >= 1 && engineFunction <= 8 ? uint32_t(engineFunction - 1) : MTLCompareFunctionAlways;
}

// The numbers agree on both sides; one out of range becomes 0, which keeps the stencil value.
uint32_t MetalStencilOperation(int32_t engineOperation)
{
    return engineOperation >= 0 && engineOperation <= 7 ? uint32_t(engineOperation) : 0;
}

uint32_t MetalCullMode(int32_t engineCull)
{
    return engineCull >= 0 && engineCull <= 2 ? uint32_t(engineCull) : 0;
}

// Topologies outside the table are drawn as plain triangles, Metal's type 3.
uint32_t MetalPrimitiveType(int32_t topology)
{
    static const uint8_t kTypes[] = {3, 4, 3, 1, 2, 0};
    return topology >= 0 && topology < int32_t(std::size(kTypes)) ? kTypes[topology] : 3;
}

// Adds the dimension to a base number: format 0 with three components is 27 + 3 = 30, Float3.
// Format 2 has four bytes whatever the dimension says. Combinations without an entry, such as a
// single half, give 0, Metal's invalid format.
uint32_t MetalVertexFormat(int32_t format, int32_t dimension)
{
    if (format == 0 && dimension >= 1 && dimension <= 4)
        return uint32_t(27 + dimension); // Float .. Float4
    if (format == 1 && dimension >= 2 && dimension <= 4)
        return uint32_t(23 + dimension); // Half2 .. Half4
    if (format == 2)
        return 9; // UChar4Normalized
    if (format == 3 && dimension >= 2 && dimension <= 4)
        return uint32_t(dimension - 1); // UChar2 .. UChar4
    return 0;
}

// With culling on, changing any one of the three flags turns the winding round. All false gives 0,
// clockwise; an inverted projection alone gives 1, counter-clockwise, and inverting the winding as
// well returns to 0. Without culling the result stays 0.
uint32_t MetalFrontFacingWinding(int32_t cull, bool invertWinding, bool backfaceMode, bool invertProjection)
{
    return cull != 0 && ((invertWinding == backfaceMode) == invertProjection) ? 1u : 0u;
}

void LogMetalPipelineError(const MTLError* error)
{
    LogMessage(FormatString("Metal: Error creating pipeline state: %s\n%s\n",
                            MTLError::localizedDescription(error).c_str(),
                            MTLError::localizedFailureReason(error).c_str())
                   .c_str(),
               0, "", __LINE__, kLogModeError);
}

namespace
{
struct ChannelLayout
{
    int32_t stream, offset, format, dimension;
};

// Where a shader input reads from: its channel in the declaration, or the
// default attribute (four 1.0 floats behind stream 4) when it has none.
ChannelLayout InputLayout(const VertexDeclarationMetal* declaration, int32_t channel)
{
    if (declaration != nullptr && channel >= 0 && channel < VertexChannelsDesc::kChannelCount)
    {
        const VertexChannelsDesc::Channel& c = declaration->channels.channels[channel];
        // A dimension of 0 marks a channel that the declaration lacks, and it falls through to the
        // default attribute.
        if (c.dimension != 0)
            return {c.stream, c.offset, c.format, c.dimension};
    }
    // Format 0 with dimension 4 becomes Float4, and stream 4 becomes buffer index 5, where
    // DrawBuffers binds m_DefaultAttributes.
    return {4, 0, 0, 4};
}

// Asks InputLayout, the same function that lays out the vertex descriptor, so the flag in the key
// and the pipeline agree on which inputs need buffer 5. This relies on declared channels staying
// in streams 0 to 3.
bool ReadsDefaultAttribute(const VertexDeclarationMetal* declaration, const ShaderChannelBindings& bindings,
                           int32_t input)
{
    return InputLayout(declaration, bindings.channelForInput[input]).stream == 4;
}

// Gives 0, Metal's invalid pixel format, for a missing surface or one without storage. Callers use
// that 0 as their sign that there is no depth or no stencil. The second texture is the stencil
// one.
uint32_t AttachmentFormat(const RenderSurfaceMetal* surface, bool second)
{
    if (surface == nullptr || (surface->flags & kMetalSurfaceNoStorage) != 0)
        return 0;
    return MTLTexture::pixelFormat(second ? surface->secondTexture : surface->texture);
}
} // namespace

// The cache holds one reference to each state it built. States handed out by the getters are
// borrowed, so they must not be used after this.
GfxDeviceMetal::PipelineCache::~PipelineCache()
{
    for (auto& entry : pipelines)
        MTLObject::release(entry.second);
    for (auto& entry : depthStencils)
        MTLObject::release(entry.second);
}

// Returns a state the cache owns, or null if Metal could not build it. The key supplies formats
// and states, but the number of colour attachments is read from the current render targets, so
// these must be the targets the key was filled from.
MTLRenderPipelineState* GfxDeviceMetal::GetMetalPipelineState(const MetalPipelineKey& key)
{
    auto found = m_Pipelines.pipelines.find(key);
    if (found != m_Pipelines.pipelines.end())
        return found->second;

    const MetalDescriptorClasses& classes = GetMetalDescriptorClasses();
    // Catches the autoreleased objects of a build, such as the vertex descriptor. Those made with
    // mtl::New are released by hand below.
    mtl::AutoreleasePool pool;
    using P = MTLRenderPipelineDescriptor;
    P* descriptor = mtl::New<P>(classes.renderPipelineDescriptor);
    P::setDepthAttachmentPixelFormat(descriptor, uint32_t(key.depthFormat));
    P::setStencilAttachmentPixelFormat(descriptor, uint32_t(key.stencilFormat));
    P::setSampleCount(descriptor, size_t(key.sampleCount));
    const BlendStateDesc* blend =
        key.blendState != nullptr ? &static_cast<const DeviceBlendState*>(key.blendState)->sourceState : nullptr;
    // Alpha to coverage turns alpha into a sample mask, which has a use just with several samples.
    if (key.sampleCount > 1 && blend != nullptr)
        P::setAlphaToCoverageEnabled(descriptor, blend->alphaToMask != 0);

    const int32_t colorCount = std::min(GetCurrentRenderTargets().colorCount, int32_t(P::kColorAttachments));
    for (int32_t i = 0; i < colorCount; ++i)
    {
        using A = MTLRenderPipelineColorAttachmentDescriptor;
        A* attachment = mtl::New<A>(classes.renderPipelineColorAttachmentDescriptor);
        A::setPixelFormat(attachment, uint32_t(key.colorFormats[i]));
        // A write mask is only applied with blending on, so a partial mask
        // turns blending on with neutral factors.
        const bool neutral =
            blend == nullptr ||
            (blend->srcBlend == 1 && blend->dstBlend == 0 && blend->srcBlendAlpha == 1 && blend->dstBlendAlpha == 0 &&
             blend->blendOp == 0 && blend->blendOpAlpha == 0 && blend->renderTargetWriteMask == 15);
        // With factors one and zero, a mask of 15 counts as neutral and leaves blending off, but a
        // mask of 7 takes this branch: the colour comes out unchanged and the mask holds back one
        // channel. An attachment with format 0 has nothing to blend into.
        if (blend != nullptr && key.colorFormats[i] != 0 && !neutral)
        {
            A::setBlendingEnabled(attachment, true);
            A::setRgbBlendOperation(attachment, MetalBlendOperation(blend->blendOp));
            A::setAlphaBlendOperation(attachment, MetalBlendOperation(blend->blendOpAlpha));
            A::setSourceRGBBlendFactor(attachment, MetalBlendFactor(blend->srcBlend));
            A::setSourceAlphaBlendFactor(attachment, MetalBlendFactor(blend->srcBlendAlpha));
            A::setDestinationRGBBlendFactor(attachment, MetalBlendFactor(blend->dstBlend));
            A::setDestinationAlphaBlendFactor(attachment, MetalBlendFactor(blend->dstBlendAlpha));
            A::setWriteMask(attachment, blend->renderTargetWriteMask);
        }
        else
            A::setBlendingEnabled(attachment, false);
        P::colorAttachments_setObject_atIndex(descriptor, attachment, size_t(i));
        MTLObject::release(attachment);
    }

    const auto* vertex = static_cast<const GpuProgramMetal*>(key.vertexProgram);
    const auto* fragment = static_cast<const GpuProgramMetal*>(key.fragmentProgram);
    P::setVertexFunction(descriptor, vertex != nullptr ? vertex->GetFunction() : nullptr);
    P::setFragmentFunction(descriptor, fragment != nullptr ? fragment->GetFunction() : nullptr);
    if (fragment != nullptr && fragment->GetName() != nullptr)
        MTLObject::setLabel(descriptor, *fragment->GetName());

    // The key stores the bindings as raw bytes so that it can be compared bytewise; copying them
    // back gives a properly typed and aligned object.
    ShaderChannelBindings bindings;
    std::memcpy(&bindings, key.channelBindings, sizeof(bindings));
    const auto* declaration = static_cast<const VertexDeclarationMetal*>(key.vertexDeclaration);
    MTLVertexDescriptor* vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
    bool streamUsed[5] = {};
    // Shader inputs 12 to 27 become vertex attributes 0 to 15, so input 14 is attribute 2. Inputs
    // missing from the mask get no attribute.
    for (int32_t a = 0; a < 16; ++a)
    {
        const int32_t input = 12 + a;
        if ((bindings.inputMask & (1u << input)) == 0)
            continue;
        const ChannelLayout layout = InputLayout(declaration, bindings.channelForInput[input]);
        using A = MTLVertexAttributeDescriptor;
        A* attribute = mtl::New<A>(classes.vertexAttributeDescriptor);
        A::setFormat(attribute, MetalVertexFormat(layout.format, layout.dimension));
        A::setOffset(attribute, size_t(layout.offset));
        // Stream k is read from buffer index k + 1. DrawBuffers binds with the same shift, and the
        // layouts below use it too; all three must change together.
        A::setBufferIndex(attribute, size_t(layout.stream + 1));
        MTLVertexDescriptor::attributes_setObject_atIndex(vertexDescriptor, attribute, size_t(a));
        MTLObject::release(attribute);
        // The array has five entries, the four streams and the default attribute, so other stream
        // numbers must not index it.
        if (layout.stream >= 0 && layout.stream <= 4)
            streamUsed[layout.stream] = true;
    }
    auto addLayout = [&](size_t index, size_t stride, uint32_t stepFunction, size_t stepRate)
    {
        using L = MTLVertexBufferLayoutDescriptor;
        L* layout = mtl::New<L>(classes.vertexBufferLayoutDescriptor);
        L::setStride(layout, stride);
        L::setStepFunction(layout, stepFunction);
        L::setStepRate(layout, stepRate);
        MTLVertexDescriptor::layouts_setObject_atIndex(vertexDescriptor, layout, index);
        MTLObject::release(layout);
    };
    // A stream gets a layout if it has a stride and some attribute reads it. Streams that are
    // bound but unread are left out of the descriptor.
    for (int32_t k = 0; k < 4; ++k)
        if (key.streamStrides[k] != 0 && streamUsed[k])
            addLayout(size_t(k + 1), key.streamStrides[k], MTLStepFunctionPerVertex, 1);
    // Step function 0 is Metal's constant one, which requires a step rate of 0: every vertex reads
    // the same 16 bytes, four floats of 4 bytes each.
    if (streamUsed[4])
        addLayout(5, 16, 0, 0);
    P::setVertexDescriptor(descriptor, vertexDescriptor);

    MTLError* error = nullptr;
    // The new state comes with a reference, which passes to the cache and is given back by
    // ForgetPipelinesOf or the destructor.
    MTLRenderPipelineState* state = MTLDevice::newRenderPipelineStateWithDescriptor_error(m_Device, descriptor, &error);
    if (error != nullptr)
        LogMetalPipelineError(error);
    MTLObject::release(descriptor);
    // A failed key stays cached as null: it is reported once.
    m_Pipelines.pipelines.emplace(key, state);
    return state;
}

// Compares the program's address and does not look inside the program, so it needs just the
// pointer value. A pipeline goes if either of its two stages matches.
void GfxDeviceMetal::ForgetPipelinesOf(const GpuProgram* program)
{
    // A later program may be made at the same address: its draws must not
    // find this one's pipelines.
    auto& pipelines = m_Pipelines.pipelines;
    // Erasing invalidates the iterator at that entry, so the loop continues from the one erase
    // returns and advances by itself just for entries that stay.
    for (auto it = pipelines.begin(); it != pipelines.end();)
    {
        if (it->first.vertexProgram != program && it->first.fragmentProgram != program)
        {
            ++it;
            continue;
        }
        // A new pipeline could get the released one's address. DrawBuffers would then take it for
        // the one already set and skip setting it on the encoder.
        if (it->second == m_LastPipeline)
            m_LastPipeline = nullptr;
        MTLObject::release(it->second);
        it = pipelines.erase(it);
    }
}

// Works like the pipeline cache: a state is built for the first key of its kind, kept by the cache
// and lent to the caller.
MTLDepthStencilState* GfxDeviceMetal::GetMetalDepthStencilState(const MetalDepthStencilKey& key)
{
    auto found = m_Pipelines.depthStencils.find(key);
    if (found != m_Pipelines.depthStencils.end())
        return found->second;

    const MetalDescriptorClasses& classes = GetMetalDescriptorClasses();
    using S = MTLStencilDescriptor;
    S* front = nullptr;
    S* back = nullptr;
    const auto* stencil = static_cast<const DeviceStencilState*>(key.stencilState);
    // Without a stencil attachment both faces stay null, even when a stencil state is set.
    if (stencil != nullptr && key.hasStencil != 0)
    {
        const StencilStateDesc& desc = stencil->sourceState;
        auto makeFace = [&](uint8_t compare, uint8_t fail, uint8_t depthFail, uint8_t pass)
        {
            // A compare function of 0 leaves the face without a descriptor. The test has to come
            // before MetalCompareFunction, which would turn 0 into a test that always passes.
            if (compare == 0)
                return static_cast<S*>(nullptr);
            S* face = mtl::New<S>(classes.stencilDescriptor);
            S::setStencilCompareFunction(face, MetalCompareFunction(compare));
            S::setStencilFailureOperation(face, MetalStencilOperation(fail));
            S::setDepthFailureOperation(face, MetalStencilOperation(depthFail));
            S::setDepthStencilPassOperation(face, MetalStencilOperation(pass));
            S::setReadMask(face, desc.readMask);
            S::setWriteMask(face, desc.writeMask);
            return face;
        };
        front =
            makeFace(desc.stencilFuncFront, desc.stencilFailOpFront, desc.depthFailOpFront, desc.stencilPassOpFront);
        back = makeFace(desc.stencilFuncBack, desc.stencilFailOpBack, desc.depthFailOpBack, desc.stencilPassOpBack);
    }

    using D = MTLDepthStencilDescriptor;
    D* descriptor = mtl::New<D>(classes.depthStencilDescriptor);
    const auto* depth = static_cast<const DeviceDepthState*>(key.depthState);
    // Without a depth state the descriptor keeps Metal's defaults, which pass every fragment and
    // write no depth.
    if (depth != nullptr)
    {
        D::setDepthCompareFunction(descriptor, MetalCompareFunction(depth->sourceState.depthFunc));
        // Writing also needs a depth attachment, so the same depth state gives different Metal
        // states with and without one. That is why hasDepth is part of the key.
        D::setDepthWriteEnabled(descriptor, depth->sourceState.depthWrite != 0 && key.hasDepth != 0);
    }
    const MetalPlatformServices& services = GetMetalPlatformServices();
    // An empty slot counts as an earlier system, so the faces are then swapped under an inverted
    // projection.
    const bool version81 = services.isSystemVersionAtLeast81 != nullptr && services.isSystemVersionAtLeast81();
    // Earlier systems take the faces the other way round under an inverted
    // projection.
    if (!version81 && key.invertProjection != 0)
        std::swap(front, back);
    D::setFrontFaceStencil(descriptor, front);
    D::setBackFaceStencil(descriptor, back);
    MTLObject::release(front);
    MTLObject::release(back);
    // The number is the cache's size before this state goes in: the first is DepthState_#0, the
    // third DepthState_#2.
    MTLObject::setLabel(descriptor, FormatString("DepthState_#%i", int(m_Pipelines.depthStencils.size())));
    MTLDepthStencilState* state = MTLDevice::newDepthStencilStateWithDescriptor(m_Device, descriptor);
    MTLObject::release(descriptor);
    m_Pipelines.depthStencils.emplace(key, state);
    return state;
}

// Fills a key from the bound programs, states and targets, resolves the pipeline, brings the
// encoder up to date and then issues one draw per range. State is sent to the encoder when its
// dirty flag is set or its last value differs, so code that changes such state elsewhere has to
// set the flag.
void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                                 const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                 const ShaderChannelBindings& channels)
{
    if (declaration == nullptr)
        return;
    // Four streams fill buffer indices 1 to 4; index 5 belongs to the default attribute.
    streamCount = std::clamp(streamCount, 0, 4);
    const RenderTargetSetup& targets = GetCurrentRenderTargets();
    const auto* depthSurface = AsMetalSurface(targets.depth);
    const uint32_t depthFormat = AttachmentFormat(depthSurface, false);
    const uint32_t stencilFormat = AttachmentFormat(depthSurface, true);
    const bool hasDepth = depthFormat != 0;
    const bool hasStencil = stencilFormat != 0;

    MetalPipelineKey key;
    key.vertexProgram = m_Programs[kShaderVertex];
    key.fragmentProgram = m_Programs[kShaderFragment];
    key.vertexDeclaration = declaration;
    key.blendState = m_BlendState;
    std::memcpy(key.channelBindings, &channels, sizeof(key.channelBindings));
    for (int32_t k = 0; k < streamCount; ++k)
        key.streamStrides[k] = static_cast<uint8_t>(streams[k].stride);
    const int32_t colorCount = std::min(targets.colorCount, int32_t(RenderTargetSetup::kMaxColorSurfaces));
    for (int32_t i = 0; i < colorCount; ++i)
        key.colorFormats[i] = AttachmentFormat(AsMetalSurface(targets.color[i]), false);
    key.depthFormat = depthFormat;
    key.stencilFormat = stencilFormat;
    // The first colour target decides the sample count; without one, as in a depth-only pass, it
    // is 1.
    key.sampleCount = targets.color[0] != nullptr ? targets.color[0]->samples : 1;
    key.depthWrite = hasDepth && m_DepthState != nullptr ? m_DepthState->sourceState.depthWrite : 0;
    key.hasStencil = hasStencil ? 1 : 0;
    const VertexDeclarationMetal* layout = ToMetal(declaration);
    // One used input without a channel is enough to need the default buffer. Inputs are counted
    // from 12, as in the vertex descriptor.
    for (int32_t input = 12; input < ShaderChannelBindings::kInputCount; ++input)
        if ((channels.inputMask & (1u << input)) != 0 && ReadsDefaultAttribute(layout, channels, input))
            key.needsDefaultAttributes = 1;

    MTLRenderPipelineState* pipeline = GetMetalPipelineState(key);
    // Without a pipeline Metal cannot draw; the failure was reported when the
    // key was first seen.
    if (pipeline == nullptr)
        return;
    // Has to come before the encoder and m_NewEncoder are read, so that an encoder started during
    // this call is the one that gets the state and the draws.
    BeforeDrawCall();
    MTLRenderCommandEncoder* encoder = m_Commands.renderEncoder;
    if (m_NewEncoder)
    {
        // A new encoder starts with none of the state set on the last one.
        m_NewEncoder = false;
        m_LastPipeline = nullptr;
        m_DepthStencilDirty = true;
        m_RasterDirty = true;
        m_TexturesDirty = true;
        for (BoundVertexBuffer& bound : m_BoundVertexBuffers)
            bound = BoundVertexBuffer();
    }
    // Consecutive draws with the same pipeline set it once per encoder.
    if (pipeline != m_LastPipeline)
    {
        MTLRenderCommandEncoder::setRenderPipelineState(encoder, pipeline);
        m_LastPipeline = pipeline;
    }

    // The key is built and looked up just when something changed. A new encoder sets the flag too,
    // which covers hasDepth and hasStencil when the targets change along with it.
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        MetalDepthStencilKey depthKey;
        depthKey.depthState = m_DepthState;
        depthKey.stencilState = m_StencilState;
        depthKey.invertProjection = m_InvertProjection ? 1 : 0;
        depthKey.hasDepth = hasDepth ? 1 : 0;
        depthKey.hasStencil = hasStencil ? 1 : 0;
        MTLDepthStencilState* depthStencil = GetMetalDepthStencilState(depthKey);
        if (hasDepth)
            MTLRenderCommandEncoder::setDepthStencilState(encoder, depthStencil);
        MTLRenderCommandEncoder::setStencilReferenceValue(encoder, static_cast<uint32_t>(m_StencilRef));
    }

    // While there is no raster state the flag stays set, so the first draw that has one still
    // applies it.
    if (m_RasterDirty && m_RasterState != nullptr)
    {
        m_RasterDirty = false;
        const RasterStateDesc& raster = m_RasterState->sourceState;
        // A forced cull mode of -1 means that none is forced. The winding below is worked out from
        // the mode chosen here, so forcing culling off also brings the winding back to 0.
        const int32_t cull = m_ForceCullMode != -1 ? m_ForceCullMode : raster.cullMode;
        MTLRenderCommandEncoder::setCullMode(encoder, MetalCullMode(cull));
        MTLRenderCommandEncoder::setFrontFacingWinding(
            encoder, MetalFrontFacingWinding(cull, m_InvertWinding, m_UserBackfaceMode, m_InvertProjection));
        // The global biases are added to the state's own: a state bias of 1 with a global bias of
        // 2 sets 3. A clamp of 0 leaves the bias unlimited.
        MTLRenderCommandEncoder::setDepthBias_slopeScale_clamp(encoder, float(raster.depthBias) + m_GlobalDepthBias,
                                                               raster.slopeScaledDepthBias + m_GlobalSlopeDepthBias, 0);
        MTLRenderCommandEncoder::setTriangleFillMode(encoder, m_Wireframe ? 1 : 0);
    }

    if (m_TexturesDirty)
    {
        RebindMetalTextures();
        m_TexturesDirty = false;
    }

    GfxDeviceStats::DrawCounters& stats = m_Stats.draw;
    MTLBuffer* indices = GetCurrentMetalBuffer(indexBuffer);
    for (int32_t j = 0; j < rangeCount; ++j)
    {
        const DrawRange& range = ranges[j];
        // The base vertex is applied by moving the buffer offsets, as the indexed draw call used
        // below has no parameter for it. With a stride of 32, base vertex 100 binds at byte 3200.
        // Ranges that follow one with the same base vertex skip the whole loop, and a negative
        // base counts as 0.
        if ((j == 0 || range.baseVertex != ranges[j - 1].baseVertex) && streamCount > 0)
            for (int32_t k = 0; k < streamCount; ++k)
            {
                MTLBuffer* buffer = GetCurrentMetalBuffer(streams[k].buffer);
                const size_t offset = size_t(streams[k].stride) * size_t(std::max(range.baseVertex, 0));
                BoundVertexBuffer& bound = m_BoundVertexBuffers[k];
                // Compares with what earlier draws left bound on this encoder, so drawing the same
                // mesh again binds nothing.
                if (bound.buffer != buffer || bound.offset != offset)
                {
                    MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(encoder, buffer, offset, size_t(k + 1));
                    bound.buffer = buffer;
                    bound.offset = offset;
                }
            }
        // Index 5 and offset 0 match the constant layout that the pipeline was built with.
        if (key.needsDefaultAttributes != 0)
            MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(encoder, m_DefaultAttributes, 0, 5);
        const uint32_t primitive = MetalPrimitiveType(range.topology);
        // Index type 0 is Metal's 16-bit one, so each index takes two bytes. The start is given in
        // bytes: a firstIndexByte of 6 begins at the fourth index.
        if (indexBuffer != nullptr)
            MTLRenderCommandEncoder::drawIndexedPrimitives_indexCount_indexType_indexBuffer_indexBufferOffset(
                encoder, primitive, size_t(std::max(range.indexCount, 0)), 0, indices,
                size_t(std::max(range.firstIndexByte, 0)));
        else
            MTLRenderCommandEncoder::drawPrimitives_vertexStart_vertexCount(
                encoder, primitive, size_t(std::max(range.firstVertex, 0)), size_t(std::max(range.vertexCount, 0)));
        ++stats.drawCalls;
        // Primitives are counted from the indices when there is an index buffer and from the
        // vertices otherwise, while the vertex total below adds vertexCount in both cases.
        stats.triangles += GetPrimitiveCount(indexBuffer != nullptr ? range.indexCount : range.vertexCount,
                                             static_cast<GfxPrimitiveType>(range.topology));
        stats.vertices += range.vertexCount;
    }
}
