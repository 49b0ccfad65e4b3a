/*
 * Builds a GL program from one combined GLSL text, reflects its active uniforms and blocks into a
 * parameter layout, and later replays prepared value buffers into it. The constructor compiles and
 * links the stages, then runs reflection, which records for each parameter a uniform location, or
 * a byte offset plus block index. ApplyGLSLProgramParameters walks a prepared buffer with one
 * moving cursor and uses those records to choose between uniform calls and block updates. Reader
 * and layout must agree on order: loose values, constant buffers, textures, then compute buffers.
 * Reflection and upload both need the program to be current, so SetDeviceProgram runs first in
 * each path.
 */
#include "Runtime/GfxDevice/opengles/GpuProgramGLSL.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceCompute.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLSLSourceGLES.h"
#include "Runtime/GfxDevice/opengles/GLSLUniformsGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstring>
#include <vector>

namespace
{
// The size is divided by sizeof(float) and rounded down: 1999 / 4 gives 499 floats, or 1996 bytes.
// A request for 499 floats stays on the stack and one for 500 goes to the heap.
constexpr size_t kStackBytes = 1999;
// Passed to GL as the buffer size for names, so GL cuts a longer name to fit, terminator included.
constexpr size_t kMaxUniformName = 1024;


bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix is handled without a size check, because compare clamps the
    // range to the text and the lengths then differ.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The size test must come first: with a shorter text the unsigned subtraction would wrap and
    // compare would throw for a position past the end.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The engine dimension of a sampler type, or 0 for samplers it does not bind.
int32_t SamplerDimension(GLenum type)
{
    switch (type)
    {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D:
        return kTexDim2D;
    case GL_SAMPLER_3D:
    case GL_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
        return kTexDim3D;
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
        return kTexDimCUBE;
    case GL_SAMPLER_2D_ARRAY:
        return kTexDim2DArray;
    default:
        return 0;
    }
}

// Types listed here are recorded with the unit the shader already gave them, unlike samplers,
// which get a unit during reflection.
bool IsImageType(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_2D:
    case GL_IMAGE_3D:
    case GL_IMAGE_CUBE:
    case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_CUBE:
    case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return true;
    default:
        return false;
    }
}

// An atomic counter found among the uniforms, waiting for its storage block.
struct ReflectedCounter
{
    std::string name;
    int32_t nameId;
    // Binding point of the counter's buffer, or -1 when the buffer index could not be matched to a
    // reflected atomic buffer.
    int32_t binding;
    // Byte offset of the counter inside its atomic counter buffer.
    int32_t offset;
};

GLint ResourceBinding(GLApi& api, uint32_t program, GLenum interface, GLint index)
{
    const GLenum property = GL_BUFFER_BINDING;
    // Stays -1 if the query writes nothing, which callers treat as no binding.
    GLint binding = -1;
    api.glGetProgramResourceiv(program, interface, static_cast<GLuint>(index), 1, &property, 1, nullptr, &binding);
    return binding;
}

// Maps a GL scalar or vector type to the engine's base type and component count. Matrices,
// counters, images and samplers are absent on purpose: a failed search in ReflectGLSLProgram is
// what sends them on to their own branches.
struct VectorType
{
    GLenum type;
    int32_t baseType;
    int32_t columns;
};
constexpr VectorType kVectorTypes[] = {
    {GL_FLOAT, kGpuParamFloat, 1},
    {GL_FLOAT_VEC2, kGpuParamFloat, 2},
    {GL_FLOAT_VEC3, kGpuParamFloat, 3},
    {GL_FLOAT_VEC4, kGpuParamFloat, 4},
    {GL_INT, kGpuParamInt, 1},
    {GL_INT_VEC2, kGpuParamInt, 2},
    {GL_INT_VEC3, kGpuParamInt, 3},
    {GL_INT_VEC4, kGpuParamInt, 4},
    {GL_BOOL, kGpuParamBool, 1},
    {GL_BOOL_VEC2, kGpuParamBool, 2},
    {GL_BOOL_VEC3, kGpuParamBool, 3},
    {GL_BOOL_VEC4, kGpuParamBool, 4},
    {GL_UNSIGNED_INT, kGpuParamUInt, 1},
    {GL_UNSIGNED_INT_VEC2, kGpuParamUInt, 2},
    {GL_UNSIGNED_INT_VEC3, kGpuParamUInt, 3},
    {GL_UNSIGNED_INT_VEC4, kGpuParamUInt, 4},
};

// Writes topology only when it returns true. Adjacency inputs fall into the default case, and
// Create then rejects the whole program.
bool GeometryTopology(GLint type, GfxPrimitiveType& topology)
{
    switch (type)
    {
    case GL_POINTS:
        topology = kPrimitivePoints;
        return true;
    case GL_LINES:
        topology = kPrimitiveLines;
        return true;
    case GL_LINE_STRIP:
        topology = kPrimitiveLineStrip;
        return true;
    case GL_TRIANGLES:
        topology = kPrimitiveTriangles;
        return true;
    case GL_TRIANGLE_STRIP:
        topology = kPrimitiveTriangleStrip;
        return true;
    default:
        return false;
    }
}

// Scratch floats on the stack up to kStackBytes, else on the heap.
class ScratchFloats
{
public:
    explicit ScratchFloats(size_t count)
    {
        // Compares with sizeof(m_Stack), not kStackBytes, because the array is slightly smaller
        // than the constant after rounding.
        if (count * sizeof(float) > sizeof(m_Stack))
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
    }
    float* data() { return m_Data; }

private:
    float m_Stack[kStackBytes / sizeof(float)];
    std::vector<float> m_Heap;
    // Points at the stack array unless the constructor body redirects it to the heap, so data()
    // needs no branch.
    float* m_Data = m_Stack;
};

// Takes the cursor by reference and moves it four bytes on. The memcpy lets the word sit at any
// alignment.
uint32_t ReadWord(const uint8_t*& at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    at += 4;
    return word;
}
} // namespace

GlslGpuProgramGLES::GlslGpuProgramGLES(const std::string& source, GpuProgramCreateInfo& createInfo)
{
    m_ProgramType = kGpuProgramKindGLSL;
    // The layout and channel bindings are created in the caller's record even for an empty source,
    // so both pointers can be used after construction.
    if (createInfo.parameters == nullptr)
        CreateGpuProgramParameters(createInfo);
    if (createInfo.channelBindings == nullptr)
        CreateGpuProgramChannelBindings(createInfo);
    if (source.empty())
        return;
    // Marked unsupported before the work starts, so each early return below leaves the program
    // unusable without further bookkeeping. Only the last line clears it.
    m_NotSupported = 1;
    // The creation record carries no shader name here.
    const char* shaderName = "<unknown>";
    if (!Create(source, *createInfo.channelBindings))
    {
        ConsolePrintf("Note: Creation of internal variant of shader '%s' failed.\n", shaderName);
        return;
    }
    ReflectParameters(*createInfo.parameters, createInfo.propertyNames);
    // Must follow reflection, since the cache is laid out from the parameters that reflection has
    // just added.
    CreateParameterValueCache(m_ValueCache, *createInfo.parameters);
    // The limit is the smaller of the device's units and 32. With 16 units, a shader with 16
    // textures passes and one with 17 stays unsupported, although it has linked.
    const int32_t units = std::min(GetGraphicsCaps().maxTextureUnits, 32);
    if (static_cast<int32_t>(createInfo.parameters->GetTextureParams().size()) > units)
    {
        ConsolePrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                      shaderName);
        return;
    }
    m_NotSupported = 0;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // With no current GL API there is nothing to issue the deletes through, so the object goes
    // away without touching GL.
    GLApi* api = GetCurrentGLApi();
    if (api == nullptr)
        return;
    for (uint32_t& shader : m_StageShaders)
        api->DeleteShader(shader);
    api->DeleteProgram(m_Program);
}

// Returns false on any failure. Stage shaders made before the failure stay in m_StageShaders and
// are deleted by the destructor, while a rejected program is deleted here and m_Program reset to
// 0.
bool GlslGpuProgramGLES::Create(const std::string& source, ShaderChannelBindings& bindings)
{
    GLApi& api = *GetCurrentGLApi();
    const GraphicsCapsGL& gl = GetGLCaps();
    GLSLStageTexts texts = SplitGLSLStages(source);
    // Checked before any GL object is created. A hull or a domain stage alone is enough to require
    // tessellation support.
    if ((!texts.geometry.empty() && !gl.hasGeometryShaders) ||
        ((!texts.hull.empty() || !texts.domain.empty()) && !gl.hasTessellationShaders))
        return false;

    // The vertex text is passed on after preparation and is read again below to bind attribute
    // locations, so it must outlive the compile step. The first argument of CreateShader numbers
    // the stages in pipeline order: 0 vertex, 1 hull, 2 domain, 3 geometry, 4 fragment.
    if (PrepareGLSLVertexText(texts.vertex, gl.hasVertexTextureFetch, gl.isAdreno))
        m_StageShaders[kShaderVertex] = api.CreateShader(0, texts.vertex.c_str());
    if (!texts.fragment.empty())
        m_StageShaders[kShaderFragment] = api.CreateShader(
            4, PrepareGLSLFragmentText(texts.fragment, gl.level, gl.hasHighPrecisionFragment, gl.isAdreno).c_str());
    if (gl.hasGeometryShaders && !texts.geometry.empty())
        m_StageShaders[kShaderGeometry] = api.CreateShader(3, texts.geometry.c_str());
    if (gl.hasTessellationShaders && !texts.hull.empty())
        m_StageShaders[kShaderHull] = api.CreateShader(1, texts.hull.c_str());
    if (gl.hasTessellationShaders && !texts.domain.empty())
        m_StageShaders[kShaderDomain] = api.CreateShader(2, texts.domain.c_str());

    // Slots without a valid object name belong to stages that were not created and are skipped, so
    // an absent optional stage is no error.
    for (ShaderType stage : {kShaderVertex, kShaderFragment, kShaderGeometry, kShaderHull, kShaderDomain})
        if (IsGLObjectName(m_StageShaders[stage]) && !api.CheckShader(m_StageShaders[stage]))
            return false;

    m_Program = api.CreateGraphicsProgram(m_StageShaders[kShaderVertex], m_StageShaders[kShaderHull],
                                          m_StageShaders[kShaderDomain], m_StageShaders[kShaderGeometry],
                                          m_StageShaders[kShaderFragment]);
    // GL applies attribute locations at link time, so this has to come before LinkProgram; bound
    // later, they would have no effect until another link.
    BindGLSLVertexAttributeLocations(api, texts.vertex, bindings, m_Program);
    api.LinkProgram(m_Program);
    if (!api.CheckProgram(m_Program))
    {
        api.DeleteProgram(m_Program);
        // Zero tells the destructor and ApplyGLSLProgramParameters that there is no program, and
        // keeps the deleted name from being used again.
        m_Program = 0;
        return false;
    }

    m_StagePresent[kShaderVertex] = m_StagePresent[kShaderFragment] = true;
    // The optional stages count as present when their shader object exists. HasTessellation reads
    // the hull and domain flags whenever the program is made current.
    m_StagePresent[kShaderGeometry] = IsGLObjectName(m_StageShaders[kShaderGeometry]);
    m_StagePresent[kShaderHull] = IsGLObjectName(m_StageShaders[kShaderHull]);
    m_StagePresent[kShaderDomain] = IsGLObjectName(m_StageShaders[kShaderDomain]);
    if (m_StagePresent[kShaderHull])
        api.glGetProgramiv(m_Program, GL_PATCH_VERTICES, &m_PatchVertexCount);
    if (m_StagePresent[kShaderGeometry])
    {
        GLint inputType = 0;
        api.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &inputType);
        if (!GeometryTopology(inputType, m_GeometryInputTopology))
        {
            LogMessage("GLSL shader program has a geometry shader with unsupported primitive input type", 0, __FILE__,
                       __LINE__, kLogModeError);
            api.DeleteProgram(m_Program);
            m_Program = 0;
            return false;
        }
    }
    return true;
}

// Makes the program current before reflecting, because ReflectGLSLProgram assigns sampler units
// with glUniform1i, which acts on the current program. Without a device, the dirty bits go to a
// local that is thrown away.
void GlslGpuProgramGLES::ReflectParameters(GpuProgramParameters& layout, GpuProgramParameters::NamesList* names)
{
    GfxDeviceGLES* device = GetGLESDevice();
    GLApi& api = *GetCurrentGLApi();
    uint32_t ignoredDirtyBits = 0;
    SetDeviceProgram(api, device != nullptr ? device->GetMatrixDirtyBits() : ignoredDirtyBits, m_Program,
                     HasTessellation(), m_PatchVertexCount);
    ReflectGLSLProgram(api, m_Program, layout, names);
    // Hands the device each block's name index and size with no values. ApplyGLSLProgramParameters
    // later looks the blocks up by the same name index and size.
    if (device != nullptr)
        for (const GpuProgramConstantBuffer& buffer : layout.GetConstantBuffers())
            device->UpdateConstantBuffer(buffer.name.index, buffer.size, nullptr);
}

// The program must be linked and current. The steps depend on each other: atomic buffer bindings
// are read before the uniforms that refer to them by index, counters are collected before the
// storage blocks that claim them, and Finish comes after the last parameter is added.
void ReflectGLSLProgram(GLApi& api, uint32_t program, GpuProgramParameters& layout,
                        GpuProgramParameters::NamesList* names, ComputeProgramLayout* images)
{
    const GraphicsCapsGL& gl = GetGLCaps();
    const bool compute = GetGraphicsCaps().hasComputeShaders;
    char name[kMaxUniformName];
    std::vector<GLint> atomicBindings;
    std::vector<ReflectedCounter> counters;
    if (compute)
    {
        // Kept in GL's resource order, so the buffer index reported for a counter uniform can be
        // used directly as a position in atomicBindings.
        GLint buffers = 0;
        api.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &buffers);
        for (GLint i = 0; i < buffers; ++i)
            atomicBindings.push_back(ResourceBinding(api, program, GL_ATOMIC_COUNTER_BUFFER, i));
    }
    if (gl.hasUniformBuffers)
    {
        GLint blocks = 0;
        api.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            api.glGetActiveUniformBlockName(program, i, sizeof(name), &length, name);
            GLint size = 0;
            api.glGetActiveUniformBlockiv(program, i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            FastPropertyName id;
            id.Init(name);
            layout.AddConstantBuffer(id, size, i);
            // Block i is tied to binding point i, the same number stored as its bind index in the
            // layout. The two must stay equal for the lookup at apply time to reach the right
            // binding.
            api.glUniformBlockBinding(program, i, i);
        }
    }

    GLint uniforms = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        api.glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), &length, &arraySize, &type, name);
        std::string uniform(name, static_cast<size_t>(length));
        // Built-in uniforms are set by GL itself and have no place in the layout.
        if (StartsWith(uniform, "gl_"))
            continue;
        GLint location = api.glGetUniformLocation(program, name);
        GLint block = -1;
        // Uniforms inside blocks and atomic counters have no location, so from here on location
        // holds a byte offset instead. A block of -1 with a real location means a plain uniform.
        if (location == -1 && gl.hasUniformBuffers)
        {
            const GLuint index = static_cast<GLuint>(i);
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
            // No uniform block owns it, so it may be an atomic counter; block then becomes an
            // index into the atomic counter buffers, not the uniform blocks.
            if (block == -1 && compute)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                api.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &block);
            }
        }

        uint8_t matrixFlags = kGpuParamMatrix;
        // A matrix declared as an array of row vectors is turned back into a matrix. Eleven
        // characters are dropped, the ten of the prefix plus one more, and the size test ensures a
        // name remains. For example hlslcc_mtx4Foo[0], a vec4 array of 8, becomes Foo[0] as a 4x4
        // matrix with arraySize 2; with 4 vectors it becomes Foo with arraySize 1.
        if (StartsWith(uniform, "hlslcc_mtx") && uniform.size() > 11 &&
            (type == GL_FLOAT_VEC4 || type == GL_FLOAT_VEC3))
        {
            const int32_t rows = type == GL_FLOAT_VEC4 ? 4 : 3;
            type = rows == 4 ? GL_FLOAT_MAT4 : GL_FLOAT_MAT3;
            arraySize /= rows;
            uniform.erase(0, 11);
            if (arraySize == 1 && EndsWith(uniform, "[0]"))
                uniform.resize(uniform.size() - 3);
            // Remembered because GL still sees vectors: the upload must use glUniform4fv or
            // glUniform3fv rather than a matrix call.
            matrixFlags |= kGpuParamRowVectors;
        }

        bool hasSuffix = false;
        // GL reports an array under its first element, so Foo[0] is stored as Foo. An array name
        // without that suffix is logged and left out of the layout.
        if (IsArrayParameterName(uniform.c_str(), uniform.size(), arraySize, hasSuffix))
        {
            if (hasSuffix)
                uniform.resize(uniform.size() - 3);
            else
            {
                LogMessage(("GLSL: unsupported array parameter '" + uniform + "'").c_str(), 0, __FILE__, __LINE__,
                           kLogModeError);
                continue;
            }
        }
        else if ((matrixFlags & kGpuParamRowVectors) == 0)
        {
            // A row-vector matrix keeps its count of matrices (1 here).
            arraySize = 0;
            // This prefix is exactly eleven characters long, so the erase leaves the plain name
            // that follows it.
            if (StartsWith(uniform, "hlslcc_zcmp"))
                uniform.erase(0, 11);
        }

        bool handled = false;
        for (const VectorType& vector : kVectorTypes)
            if (vector.type == type)
            {
                layout.AddVectorParam(uniform.c_str(), location, arraySize, vector.baseType, vector.columns, block,
                                      names);
                handled = true;
                break;
            }
        if (handled)
            continue;
        if (type == GL_FLOAT_MAT3 || type == GL_FLOAT_MAT4)
        {
            const int32_t size = type == GL_FLOAT_MAT4 ? 4 : 3;
            layout.AddValueParam(uniform.c_str(), location, arraySize, kGpuParamFloat, size, size, block, matrixFlags,
                                 names);
            continue;
        }
        if (compute && type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
        {
            // The suffix has eight characters, so a length of at least nine guarantees a name in
            // front of it. Foo_counter is stored as Foo, which is how it finds the storage block
            // named Foo below. Counters with other names are ignored.
            if (uniform.size() >= 9 && EndsWith(uniform, "_counter"))
            {
                uniform.resize(uniform.size() - 8);
                FastPropertyName id;
                id.Init(uniform.c_str());
                // block can be -1 or outside the list, and the binding is then recorded as -1
                // instead of indexing atomicBindings.
                const bool known = block >= 0 && static_cast<size_t>(block) < atomicBindings.size();
                counters.push_back(
                    {uniform, id.index, known ? atomicBindings[static_cast<size_t>(block)] : -1, location});
            }
            continue;
        }
        if (compute && IsImageType(type))
        {
            if (images != nullptr)
            {
                GLint unit = 0;
                // The unit is read back from the program, not assigned, so the shader's own image
                // binding is kept.
                api.glGetUniformiv(program, location, &unit);
                FastPropertyName id;
                id.Init(uniform.c_str());
                images->images.push_back({id.index, unit});
            }
            continue;
        }
        if (const int32_t dimension = SamplerDimension(type))
        {
            // Units are handed out in order of discovery: the first sampler gets 0, the next 1.
            // This relies on AddTextureParam growing the list once per sampler. Sampler types with
            // dimension 0 use up no unit.
            const int32_t unit = static_cast<int32_t>(layout.GetTextureParams().size());
            api.glUniform1i(location, unit);
            layout.AddTextureParam(uniform.c_str(), unit, -1, dimension, names);
        }
    }
    if (compute)
    {
        GLint blocks = 0;
        api.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            api.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), sizeof(name),
                                         &length, name);
            const GLint binding = ResourceBinding(api, program, GL_SHADER_STORAGE_BLOCK, i);
            FastPropertyName id;
            id.Init(name);
            int32_t counterBinding = -1, counterOffset = 0;
            for (auto counter = counters.begin(); counter != counters.end(); ++counter)
                if (counter->nameId == id.index)
                {
                    counterBinding = counter->binding;
                    counterOffset = counter->offset;
                    // Removing the counter keeps it from being added again by the loop over
                    // leftovers. The break must follow at once, since erase invalidates the
                    // iterator.
                    counters.erase(counter);
                    break;
                }
            layout.AddBufferParam(name, binding, names, counterBinding, counterOffset);
        }
        // Counters that no storage block claimed still become buffer parameters, with -1 as the
        // buffer binding and only the counter side filled in.
        for (const ReflectedCounter& counter : counters)
            layout.AddBufferParam(counter.name.c_str(), -1, names, counter.binding, counter.offset);
    }
    layout.Finish();
}

namespace
{
struct ApplyContext
{
    GLApi& api;
    ConstantBufferSetGLES& blocks;
    float* cache;                // the program's value cache
    // Indexed by a running parameter number: the loose values come first, then each constant
    // buffer's parameters in layout order.
    const int32_t* cacheOffsets; // per value parameter, across all sections
};

// A block the device does not know (never registered) takes no values.
void UpdateBlock(ApplyContext& context, int32_t blockIndex, int32_t offset, const void* data, int32_t size)
{
    // A negative index drops the write but not the parsing, so the cursor still moves past the
    // values of an unknown block and the next section starts at the right place.
    if (blockIndex >= 0)
        context.blocks.Update(blockIndex, offset, data, size);
}

// One section of a prepared buffer: into a block (blockIndex >= 0) or to
// the program's uniforms; returns the position after its end word.
const uint8_t* ApplySection(ApplyContext& context, const dynamic_array<GpuProgramValueParam>& params, int32_t cacheBase,
                            bool inBlock, int32_t blockIndex, const uint8_t* at)
{
    for (;;)
    {
        // The low 16 bits are the parameter index and the high 16 the array count. 0x00030002
        // means parameter 2 with 3 elements, and a low half of 0xFFFF ends the section.
        const uint32_t header = ReadWord(at);
        const uint32_t index = header & 0xFFFFu;
        if (index == 0xFFFFu)
            return at;
        // A count of 0 marks a parameter that is not an array; it still carries one value.
        const int32_t count = std::max<int32_t>(1, static_cast<int32_t>(header >> 16));
        if (index >= params.size())
            return at; // a buffer that does not match the layout: stop rather than read past it
        const GpuProgramValueParam& param = params[index];
        const float* values = reinterpret_cast<const float*>(at);
        if ((param.flags & kGpuParamMatrix) != 0)
        {
            // Prepared matrices take 64 bytes each whatever their size, so a 3x3 matrix also
            // advances the cursor by 64. Moving it before the size tests keeps the stream in step
            // even for a shape that neither branch sends.
            at += static_cast<size_t>(count) * 64;
            if (param.rows == 4 && param.columns == 4)
            {
                if (inBlock)
                    UpdateBlock(context, blockIndex, param.location, values, count * 64);
                else if ((param.flags & kGpuParamRowVectors) != 0)
                    context.api.glUniform4fv(param.location, count * 4, values);
                else
                    context.api.glUniformMatrix4fv(param.location, count, GL_FALSE, values);
            }
            else if (param.rows == 3 && param.columns == 3)
            {
                // Nine floats per matrix are left after the reduction, so up to 55 matrices (495
                // floats) fit the stack buffer and 56 need the heap.
                ScratchFloats reduced(static_cast<size_t>(count) * 9);
                ReduceGLSLMatrices3x3(values, count, reduced.data());
                if (inBlock)
                    UpdateBlock(context, blockIndex, param.location, reduced.data(), count * 36);
                else if ((param.flags & kGpuParamRowVectors) != 0)
                    context.api.glUniform3fv(param.location, count * 3, reduced.data());
                else
                    context.api.glUniformMatrix3fv(param.location, count, GL_FALSE, reduced.data());
            }
            continue;
        }

        const int32_t columns = param.columns;
        const int32_t stride = columns == 1 ? 1 : 4; // prepared vectors always hold four floats
        // Advances by the padded size: two vec3 values occupy 2 * 4 floats, or 32 bytes, while two
        // scalars occupy 8.
        at += static_cast<size_t>(count) * stride * 4;
        if (inBlock)
        {
            // Block arrays keep a 16-byte element stride; a lone value is packed.
            const int32_t elementBytes = count == 1 ? columns * 4 : 16;
            ScratchFloats packed(static_cast<size_t>(count) * 4);
            float* out = packed.data();
            std::memset(out, 0, static_cast<size_t>(count) * 16);
            for (int32_t e = 0; e < count; ++e)
                for (int32_t c = 0; c < columns; ++c)
                {
                    float value = values[e * stride + c];
                    // Prepared values are floats whatever the parameter's type, but a block is raw
                    // memory. An int parameter holding 3.0 must be stored with the bit pattern of
                    // integer 3, hence the conversion and the memcpy.
                    if (param.baseType != kGpuParamFloat)
                    {
                        const int32_t integer = static_cast<int32_t>(value);
                        std::memcpy(&value, &integer, 4);
                    }
                    out[e * elementBytes / 4 + c] = value;
                }
            UpdateBlock(context, blockIndex, param.location, out, count * elementBytes);
            continue;
        }
        // GL takes vectors packed; the prepared ones are padded to four floats.
        ScratchFloats packed(static_cast<size_t>(count) * columns);
        // For two vec3 values, source floats 0 to 2 and 4 to 6 become packed floats 0 to 5.
        for (int32_t e = 0; e < count; ++e)
            std::memcpy(packed.data() + e * columns, values + e * stride, static_cast<size_t>(columns) * 4);
        // The cache slot holds the values last sent for this parameter of this program. Matrix
        // uniforms above go straight to GL without passing through it.
        float* cached = context.cache + context.cacheOffsets[cacheBase + static_cast<int32_t>(index)];
        SendGLSLUniformValues(context.api, param.location, param.baseType, columns, count, packed.data(), cached);
    }
}
} // namespace

void ApplyGLSLProgramParameters(GfxDeviceGLES& device, GlslGpuProgramGLES& program, const GpuProgramParameters& layout,
                                const uint8_t* values)
{
    // A program that failed to build or was made from an empty source has the name 0 and is
    // skipped, leaving the current program unchanged.
    if (program.GetProgram() == 0 || values == nullptr)
        return;
    GLApi& api = device.GetApi();
    SetDeviceProgram(api, device.GetMatrixDirtyBits(), program.GetProgram(), program.HasTessellation(),
                     program.GetPatchVertexCount());
    ConstantBufferSetGLES& blocks = device.GetConstantBuffers();
    blocks.ResetBindings();

    GpuProgramParameterValueCache& cache = program.GetValueCache();
    ApplyContext context{api, blocks, cache.values.data(), cache.offsets.data()};
    const uint8_t* at = ApplySection(context, layout.GetValueParams(), 0, false, -1, values);
    // Counts the parameters of the sections already passed. With 5 loose values and a first buffer
    // of 3 parameters, the buffers start at 5 and 8.
    int32_t cacheBase = static_cast<int32_t>(layout.GetValueParams().size());
    for (const GpuProgramConstantBuffer& buffer : layout.GetConstantBuffers())
    {
        // Looked up by name index, bind index and size. A negative result makes ApplySection
        // consume the buffer's values without writing them.
        const int32_t index = blocks.Find(static_cast<uint32_t>(buffer.name.index), buffer.bindIndex, buffer.size);
        at = ApplySection(context, buffer.params, cacheBase, true, index, at);
        cacheBase += static_cast<int32_t>(buffer.params.size());
    }
    at = BindShaderTextures(at, device, kShaderVertex);
    // The buffer section: {parameter index, compute buffer id} pairs up to the end word.
    const dynamic_array<GpuProgramBufferParam>& buffers = layout.GetBufferParams();
    // The end mark here is a full word of ones, unlike the value sections, where only the low half
    // of the header is tested.
    for (uint32_t index = ReadWord(at); index != 0xFFFFFFFFu; index = ReadWord(at))
    {
        const ComputeBufferID id = ReadWord(at);
        if (index >= buffers.size())
            return; // a buffer that does not match the layout: stop rather than read past it
        const GpuProgramBufferParam& param = buffers[index];
        // An id of 0 means no buffer is set, so no bind call is made for that parameter.
        if (id != 0)
            device.BindComputeBuffer(id, param.binding, param.counterBinding, param.counterOffset, false, false);
    }
}

// Returns null only when there is no GL API. A failed build still gives an object, marked
// unsupported, so callers must check that state as well as the pointer. The variant and the
// parameters argument are not used.
GpuProgram* CreateGlslGpuProgramGLES(int32_t, const char* source, size_t sourceLength, GpuProgramParameters*,
                                     GpuProgramCreateInfo* createInfo)
{
    // Create and ReflectParameters dereference the current API without testing it, so it has to be
    // checked before construction.
    if (GetCurrentGLApi() == nullptr)
        return nullptr;
    GpuProgramCreateInfo local;
    GpuProgramCreateInfo& info = createInfo != nullptr ? *createInfo : local;
    GlslGpuProgramGLES* program = new GlslGpuProgramGLES(std::string(source, sourceLength), info);
    // The constructor fills the record with a layout and bindings. In the local record nobody else
    // can reach them, so they are destroyed here; in a caller's record they are left for the
    // caller.
    if (createInfo == nullptr)
        local.Destroy();
    return program;
}
