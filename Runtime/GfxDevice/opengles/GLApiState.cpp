/*
 * Holds the state cache in front of GL: binding and state setters compare the request with a
 * member, return early on a match, and otherwise update the member and call GL. ResetState brings
 * GL and the cache to a common starting point and must run whenever the two may have drifted
 * apart. Most setters skip the comparison while m_CacheEnabled is false, but BindFramebuffer and
 * SetStencilState compare regardless. The draw calls rely on this state, above all on
 * m_CurrentProgramHasTessellation, which BindProgram records.
 */
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

void GLApi::ResetState(GLContextDefaults* defaults)
{
    const GraphicsCapsGL& gl = GetGLCaps();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t level = gl.level;

    // While the cache is off, setters that test this flag pass their calls through to GL, so stale
    // members cannot hide a needed reset. UpdateKnownCaps follows each change here to
    // m_CacheEnabled or m_EnabledCaps.
    m_CacheEnabled = false;
    m_EnabledCaps = 0;
    UpdateKnownCaps();
    // GL's stencil state is put back to its defaults below, so no interned
    // state is current any more.
    m_StencilState = nullptr;

    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapSampleAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    if (gl.hasSRGBWriteControl)
        Disable(kGLCapFramebufferSRGB);
    Enable(kGLCapDither);
    if (IsGLCoreLevel(level) && caps.hasMultisampledRenderTextures)
        Enable(kGLCapMultisample);
    if (gl.isDesktopContext)
        Enable(kGLCapTextureCubeMapSeamless);

    glDepthFunc(GL_NEVER);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    glStencilMask(255);

    SetCullMode(2);
    // Clockwise triangles count as front faces, so the back-face culling set above removes
    // counter-clockwise ones.
    glFrontFace(GL_CW);
    if (gl.hasPolygonMode)
        SetPolygonMode(false);

    // The device may report more units than the cache arrays hold; units past the smaller limit
    // are left untouched.
    const int32_t units = std::min(caps.maxTextureUnits, kGLMaxTextureUnits);
    for (uint32_t& sampler : m_UnitSamplers)
        sampler = kGLUnknownName;
    if (gl.hasSamplerObjects)
        for (int32_t unit = 0; unit < units; ++unit)
        {
            m_UnitSamplers[unit] = 0;
            glBindSampler(unit, 0);
        }

    // The cached names stay unknown although GL is bound to 0 below, so the first cached bind of
    // each target still reaches GL, even a bind of 0.
    for (uint32_t& binding : m_BufferBindings)
        binding = kGLUnknownName;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (gl.hasQueryBufferObject)
        glBindBuffer(GL_QUERY_BUFFER, 0);
    if (gl.hasIndirectParameters)
        glBindBuffer(GL_PARAMETER_BUFFER, 0);
    if (gl.hasDrawIndirect)
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (gl.hasCopyBuffer)
    {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }

    auto unbindIndexed = [this](uint32_t* bindings, int32_t count, int32_t limit, GLenum target)
    {
        // Bounds the loop by both the device limit and the array size, so neither GL nor the array
        // is indexed out of range.
        count = std::min(count, limit);
        for (int32_t i = 0; i < count; ++i)
        {
            bindings[i] = kGLUnknownName;
            glBindBufferBase(target, i, 0);
        }
    };
    if (gl.hasUniformBuffers)
        unbindIndexed(m_UniformBuffers, gl.maxUniformBufferBindings, kGLMaxUniformBufferBindings, GL_UNIFORM_BUFFER);
    // No valid patch size equals -1, so the next SetPatchVertices call goes through.
    m_PatchVertices = -1;
    if (gl.maxTransformFeedbackBuffers > 0)
        unbindIndexed(m_TransformFeedbackBuffers, gl.maxTransformFeedbackBuffers, kGLMaxTransformFeedbackBindings,
                      GL_TRANSFORM_FEEDBACK_BUFFER);
    if (caps.hasComputeShaders)
    {
        unbindIndexed(m_StorageBuffers, gl.maxStorageBufferBindings, kGLMaxStorageBufferBindings,
                      GL_SHADER_STORAGE_BUFFER);
        unbindIndexed(m_AtomicCounterBuffers, gl.maxAtomicCounterBufferBindings, kGLMaxAtomicCounterBindings,
                      GL_ATOMIC_COUNTER_BUFFER);
        glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    m_CurrentProgram = 0;
    m_CurrentProgramHasTessellation = 0;
    glUseProgram(0);

    m_ActiveUnit = -1;
    // Counting down leaves unit 0 as the active unit when the loop ends.
    for (int32_t unit = units - 1; unit >= 0; --unit)
    {
        m_UnitTextures[unit] = 0;
        BindTextureOnUnit(unit, 0, kTexDim2D);
    }

    // Row length is not part of core OpenGL ES 2.0, so it is set only at the levels that have it.
    if (IsGLCoreLevel(level) || IsGLES3Level(level))
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Alignment 1 means rows without padding: 5 RGB pixels of 3 bytes take 15 bytes, where GL's
    // default alignment of 4 would step 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // BindFramebuffer compares names even while the cache is off, so the cached name has to be
    // made unknown first or the bind could be skipped.
    m_DrawFramebuffer = kGLUnknownName;
    BindFramebuffer(0, defaults != nullptr ? defaults->GetDefaultFramebuffer() : 0);
    m_ReadFramebuffer = kGLUnknownName;
    BindFramebuffer(1, 0);

    m_DefaultVertexArray = defaults != nullptr ? defaults->GetDefaultVertexArray(*this) : 0;
    // Must come before the attribute loop, because GL stores attribute enables in the vertex array
    // that is bound.
    if (gl.requiresDefaultVertexArray)
    {
        m_VertexArray = kGLUnknownName;
        BindVertexArray(m_DefaultVertexArray);
    }

    const int32_t attribs = std::min(gl.maxVertexAttribs, kGLMaxVertexAttribs);
    for (int32_t i = 0; i < attribs; ++i)
    {
        m_EnabledAttribs &= ~(1u << i);
        glDisableVertexAttribArray(i);
    }
    m_EnabledAttribs = 0;
    std::memset(m_VertexAttribs, 0, sizeof(m_VertexAttribs));

    // Turned on last, once members and GL agree.
    m_CacheEnabled = true;
    UpdateKnownCaps();
}

// The tessellation flag is stored only when the program is actually bound. Callers must pass the
// same flag for a given program each time, since a repeated bind returns before reading it.
void GLApi::BindProgram(uint32_t program, uint32_t hasTessellation)
{
    if (m_CacheEnabled && m_CurrentProgram == program)
        return;
    m_CurrentProgram = program;
    m_CurrentProgramHasTessellation = hasTessellation;
    glUseProgram(program);
}

// Applies the change without comparing it with the current state. The capability index must be
// below 64 to fit the mask.
void GLApi::ChangeCapability(int32_t capability, bool enable)
{
    // The one is widened before the shift: index 33 sets bit 33, which a 32-bit shift could not
    // reach.
    const uint64_t bit = uint64_t(1) << capability;
    if (enable)
        m_EnabledCaps |= bit;
    else
        m_EnabledCaps &= ~bit;
    UpdateKnownCaps();
    if (enable)
        glEnable(GetGLCapability(capability));
    else
        glDisable(GetGLCapability(capability));
}

void GLApi::SetActiveTextureUnit(int32_t unit)
{
    if (m_CacheEnabled && m_ActiveUnit == unit)
        return;
    m_ActiveUnit = unit;
    glActiveTexture(GL_TEXTURE0 + unit);
}

// Works on the active unit, so SetActiveTextureUnit must have run first; the -1 that ResetState
// sets for a moment is no valid array index. One name and dimension are kept per unit, although GL
// holds a binding for each texture target of a unit.
void GLApi::ChangeTexture(uint32_t name, int32_t dimension)
{
    const int32_t unit = m_ActiveUnit;
    m_UnitTextures[unit] = name;
    m_UnitDimensions[unit] = dimension;
    glBindTexture(m_TranslationView->GetTextureTarget(dimension), name);
}

void GLApi::BindTextureOnUnit(int32_t unit, uint32_t name, int32_t dimension)
{
    SetActiveTextureUnit(unit);
    BindTexture(name, dimension);
}

// Sampler 0 makes the unit fall back to the sampling parameters stored in the texture itself.
void GLApi::BindSampler(int32_t unit, uint32_t sampler)
{
    if (m_CacheEnabled && m_UnitSamplers[unit] == sampler)
        return;
    m_UnitSamplers[unit] = sampler;
    glBindSampler(unit, sampler);
}

// The index and target must mean the same binding point, otherwise the cache would describe a
// different target from the one GL changed.
void GLApi::ChangeBuffer(uint32_t name, int32_t index, uint32_t target)
{
    m_BufferBindings[index] = name;
    glBindBuffer(target, name);
}

// Both the cache entry and the GL target come from the remapped index, so they stay in step. There
// is no early return, so GL is called each time.
void GLApi::UnbindBuffer(int32_t targetIndex)
{
    const int32_t index = RemapBufferTarget(targetIndex);
    m_BufferBindings[index] = 0;
    glBindBuffer(m_TranslationView->GetBufferTarget(index), 0);
}

void GLApi::BindElementArrayBuffer(uint32_t name)
{
    if (m_CacheEnabled && m_BufferBindings[kGLBufferElementArray] == name)
        return;
    m_BufferBindings[kGLBufferElementArray] = name;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

void GLApi::BindDrawIndirectBuffer(uint32_t name)
{
    if (m_CacheEnabled && m_BufferBindings[kGLBufferDrawIndirect] == name)
        return;
    m_BufferBindings[kGLBufferDrawIndirect] = name;
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, name);
}

void GLApi::BindDispatchIndirectBuffer(uint32_t name)
{
    if (m_CacheEnabled && m_BufferBindings[kGLBufferDispatchIndirect] == name)
        return;
    m_BufferBindings[kGLBufferDispatchIndirect] = name;
    glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, name);
}

// Generates a cached bind for one slot of an indexed target, covering the whole buffer. The index
// goes unchecked into the cache array, so it must stay below that array's size.
#define GL_INDEXED_BIND(function, array, target)                                                                       \
    void GLApi::function(int32_t index, uint32_t name)                                                                 \
    {                                                                                                                  \
        if (m_CacheEnabled && array[index] == name)                                                                    \
            return;                                                                                                    \
        array[index] = name;                                                                                           \
        glBindBufferBase(target, index, name);                                                                         \
    }
GL_INDEXED_BIND(BindUniformBuffer, m_UniformBuffers, GL_UNIFORM_BUFFER)
GL_INDEXED_BIND(BindTransformFeedbackBuffer, m_TransformFeedbackBuffers, GL_TRANSFORM_FEEDBACK_BUFFER)
GL_INDEXED_BIND(BindStorageBuffer, m_StorageBuffers, GL_SHADER_STORAGE_BUFFER)
GL_INDEXED_BIND(BindAtomicCounterBuffer, m_AtomicCounterBuffers, GL_ATOMIC_COUNTER_BUFFER)
#undef GL_INDEXED_BIND

void GLApi::BindVertexArray(uint32_t name)
{
    if (m_CacheEnabled && m_VertexArray == name)
        return;
    m_VertexArray = name;
    glBindVertexArray(name);
}

// Enables the attribute and describes its data in two steps that are cached separately. Disabling
// an attribute keeps its description, so enabling it again with the same layout needs just the
// enable call. The kind selects how values arrive: 2 as integers, 1 normalised, anything else
// converted to float unscaled.
void GLApi::EnableVertexArrayAttrib(int32_t attribute, uint32_t buffer, int32_t kind, int32_t components,
                                    int32_t vertexFormat, int32_t stride, uint64_t offset)
{
    const uint32_t bit = 1u << attribute;
    if (!m_CacheEnabled || (m_EnabledAttribs & bit) == 0)
    {
        glEnableVertexAttribArray(attribute);
        m_EnabledAttribs |= bit;
    }
    // Holds everything that affects the pointer call, so equal descriptions mean GL already has
    // this setup.
    const VertexAttribDescGLES desc = {offset, stride, buffer,
                                       GetGLVertexAttribPacking(kind, components, vertexFormat)};
    if (m_CacheEnabled && m_VertexAttribs[attribute] == desc)
        return;
    m_VertexAttribs[attribute] = desc;
    // Attribute pointers read GL_ARRAY_BUFFER itself: no upload-target remap here.
    if (!m_CacheEnabled || m_BufferBindings[kGLBufferArray] != buffer)
        ChangeBuffer(buffer, kGLBufferArray, GL_ARRAY_BUFFER);
    const uint32_t type = m_TranslationView->GetVertexType(vertexFormat);
    // With a buffer bound, GL reads the pointer argument as a byte offset into that buffer, which
    // is why the buffer is bound first.
    const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
    if (kind == 2)
        glVertexAttribIPointer(attribute, components, type, stride, pointer);
    else
        glVertexAttribPointer(attribute, components, type, kind == 1 ? GL_TRUE : GL_FALSE, stride, pointer);
}

// Leaves m_VertexAttribs alone, since GL also remembers the pointer of a disabled attribute.
void GLApi::DisableVertexArrayAttrib(int32_t attribute)
{
    const uint32_t bit = 1u << attribute;
    if (m_CacheEnabled && (m_EnabledAttribs & bit) == 0)
        return;
    m_EnabledAttribs &= ~bit;
    glDisableVertexAttribArray(attribute);
}

void GLApi::SetPatchVertices(int32_t count)
{
    if (m_CacheEnabled && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    glPatchParameteri(GL_PATCH_VERTICES, count);
}

// Mode 0 turns culling off, 1 culls front faces and 2 back faces. Other values are recorded but
// change nothing in GL.
void GLApi::SetCullMode(int32_t mode)
{
    if (m_CacheEnabled && m_CullMode == mode)
        return;
    m_CullMode = mode;
    switch (mode)
    {
    case 0:
        Disable(kGLCapCullFace);
        break;
    case 1:
        glCullFace(GL_FRONT);
        Enable(kGLCapCullFace);
        break;
    case 2:
        glCullFace(GL_BACK);
        Enable(kGLCapCullFace);
        break;
    default:
        break;
    }
}

void GLApi::SetPolygonMode(bool wireframe)
{
    if (!GetGLCaps().hasPolygonMode)
        return;
    if (m_CacheEnabled && (m_Wireframe != 0) == wireframe)
        return;
    m_Wireframe = wireframe ? 1 : 0;
    if (wireframe)
    {
        // Polygons drawn as lines use the line offset switch, not the fill one, so it follows the
        // wireframe mode.
        Enable(kGLCapPolygonOffsetLine);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        Disable(kGLCapPolygonOffsetLine);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

// Compares the pointer, not the contents, so a state object must not change while it is current.
// The reference takes part in the test because GL sets it together with the compare function. A
// state must be given, as it is dereferenced once the test fails.
void GLApi::SetStencilState(const DeviceStencilStateGLES* state, int32_t reference)
{
    if (m_StencilState == state && m_StencilReference == reference)
        return;
    m_StencilState = state;
    m_StencilReference = reference;
    const StencilStateDesc& s = state->sourceState;
    if (s.stencilEnable)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    glStencilFuncSeparate(GL_FRONT, GetGLCompareFunction(s.stencilFuncFront), reference, s.readMask);
    glStencilOpSeparate(GL_FRONT, GetGLStencilOp(s.stencilFailOpFront), GetGLStencilOp(s.depthFailOpFront),
                        GetGLStencilOp(s.stencilPassOpFront));
    glStencilFuncSeparate(GL_BACK, GetGLCompareFunction(s.stencilFuncBack), reference, s.readMask);
    glStencilOpSeparate(GL_BACK, GetGLStencilOp(s.stencilFailOpBack), GetGLStencilOp(s.depthFailOpBack),
                        GetGLStencilOp(s.stencilPassOpBack));
    // Sets the write mask for both faces at once; the read mask above is shared between them too.
    glStencilMask(s.writeMask);
}

// Index 0 selects the draw binding and any other index the read binding.
void GLApi::BindFramebuffer(int32_t index, uint32_t name)
{
    uint32_t& cached = index == 0 ? m_DrawFramebuffer : m_ReadFramebuffer;
    if (cached == name)
        return;
    const uint32_t target = m_TranslationView->GetFramebufferTarget(index);
    glBindFramebuffer(target, name);
    // GL_FRAMEBUFFER binds both sides. With draw 0 and read 3, binding 7 to it must leave both
    // members at 7, or a later read bind of 3 would be skipped wrongly.
    if (target == GL_FRAMEBUFFER)
        m_DrawFramebuffer = m_ReadFramebuffer = name;
    else
        cached = name;
}

// A program with tessellation accepts only GL_PATCHES, so the topology is ignored for it. Without
// instancing support the geometry is drawn once, whatever the instance count.
void GLApi::DrawArrays(int32_t topology, int32_t first, int32_t count, int32_t instances)
{
    const GLenum primitive = m_CurrentProgramHasTessellation ? GL_PATCHES : GetGLTopology(topology);
    if (instances > 1 && GetGraphicsCaps().hasInstancing)
        glDrawArraysInstanced(primitive, first, count, instances);
    else
        glDrawArrays(primitive, first, count);
}

// Indices are 16 bits wide and byteOffset counts bytes in the bound element buffer, so starting at
// index 100 means passing 200. A non-zero baseVertex reaches GL only with hasDrawBaseVertex.
void GLApi::DrawElements(int32_t topology, uint64_t byteOffset, int32_t count, int32_t baseVertex, int32_t instances)
{
    const GLenum primitive = m_CurrentProgramHasTessellation ? GL_PATCHES : GetGLTopology(topology);
    const void* indices = reinterpret_cast<const void*>(static_cast<uintptr_t>(byteOffset));
    const bool instanced = GetGraphicsCaps().hasInstancing && instances >= 2;
    if (baseVertex != 0 && GetGLCaps().hasDrawBaseVertex)
    {
        if (instanced)
            glDrawElementsInstancedBaseVertex(primitive, count, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
        else
            glDrawElementsBaseVertex(primitive, count, GL_UNSIGNED_SHORT, indices, baseVertex);
    }
    else if (instanced)
        glDrawElementsInstanced(primitive, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        glDrawElements(primitive, count, GL_UNSIGNED_SHORT, indices);
}

// The capture buffers must already be bound through BindTransformFeedbackBuffer, because GL
// refuses to begin without them.
void GLApi::DrawCapture(int32_t topology, int32_t count)
{
    glBeginTransformFeedback(GetGLTopology(topology));
    DrawArrays(topology, 0, count, 1);
    glEndTransformFeedback();
}

// The draw arguments come from the buffer bound with BindDrawIndirectBuffer, starting at
// byteOffset.
void GLApi::DrawIndirect(int32_t topology, uint64_t byteOffset)
{
    const GLenum primitive = m_CurrentProgramHasTessellation ? GL_PATCHES : GetGLTopology(topology);
    glDrawArraysIndirect(primitive, reinterpret_cast<const void*>(static_cast<uintptr_t>(byteOffset)));
}

// The colour array is read only when mask has the colour bit. GL applies the scissor and write
// masks to clears as well, so a depth clear has no effect while depth writes are off, as
// ResetState leaves them.
void GLApi::Clear(uint32_t mask, const float color[4], bool alphaOnly, int32_t stencil, float depth)
{
    if (mask == 0)
        return;
    if (alphaOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (mask & GL_COLOR_BUFFER_BIT)
        glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        if (GetGLCaps().hasES2Compatibility)
            glClearDepthf(depth);
        else
            glClearDepth(static_cast<double>(depth));
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        glClearStencil(stencil);
    glClear(mask);
    // All four channels become writable here, whatever mask was set before the call.
    if (alphaOnly)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Kind 0 hands queued commands to the driver without waiting, kind 1 blocks until they have
// finished, and other values do nothing.
void GLApi::Submit(int32_t kind)
{
    if (kind == 0)
        glFlush();
    else if (kind == 1)
        glFinish();
}

// Returns 0 if GL rejects the name. There is room for one value, so names that yield several, such
// as GL_VIEWPORT, must not be passed.
int32_t GLApi::GetInteger(uint32_t name) const
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void GLApi::SetObjectLabel(int32_t kind, uint32_t name, int32_t length, const char* text)
{
    if (!GetGLCaps().hasDebugLabel)
        return;
    glLabelObjectEXT(m_TranslationView->GetLabelType(kind), name, length, text);
}

// Without label support, length and text are left unwritten, so callers should initialise them
// beforehand.
void GLApi::GetObjectLabel(int32_t kind, uint32_t name, int32_t bufferSize, int32_t* length, char* text)
{
    if (!GetGLCaps().hasDebugLabel)
        return;
    glGetObjectLabelEXT(m_TranslationView->GetLabelType(kind), name, bufferSize, length, text);
}

void GLApi::InsertDebugMessage(const char*)
{
    // Debug-message insertion is not enabled on this device.
}
