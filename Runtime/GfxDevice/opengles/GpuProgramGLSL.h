#pragma once

// The GLES device's GPU program: one linked GL program built from a combined
// GLSL text holding every stage, its reflection into the engine's parameter
// layout, and the upload of prepared parameter values at bind time.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <string>

class GfxDeviceGLES;
class GLApi;
struct ComputeProgramLayout;

constexpr int32_t kGpuProgramKindGLSL = 6;

class GlslGpuProgramGLES : public GpuProgram
{
public:
    // An empty source makes an empty, supported program; otherwise the
    // program is built and reflected into the record's layout and stays
    // unsupported when that fails.
    GlslGpuProgramGLES(const std::string& source, GpuProgramCreateInfo& createInfo);
    ~GlslGpuProgramGLES() override;

    virtual GlslGpuProgramGLES* AsGLSL() { return this; }

    uint32_t GetProgram() const { return m_Program; }
    bool HasStage(ShaderType stage) const { return stage > 0 && stage < kShaderTypeCount && m_StagePresent[stage]; }
    GfxPrimitiveType GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    int32_t GetPatchVertexCount() const { return m_PatchVertexCount; }
    bool HasTessellation() const { return m_StagePresent[kShaderHull] || m_StagePresent[kShaderDomain]; }
    GpuProgramParameterValueCache& GetValueCache() { return m_ValueCache; }

private:
    bool Create(const std::string& source, ShaderChannelBindings& bindings);
    void ReflectParameters(GpuProgramParameters& layout, GpuProgramParameters::NamesList* names);

    uint32_t m_StageShaders[kShaderTypeCount] = {};
    bool m_StagePresent[kShaderTypeCount] = {};
    uint32_t m_Program = 0;
    GfxPrimitiveType m_GeometryInputTopology = kPrimitiveTriangles;
    int32_t m_PatchVertexCount = 0;
    GpuProgramParameterValueCache m_ValueCache;
};

// Fills the layout from the linked program's active uniforms and blocks
// (shared with compute programs) and finishes it. With compute shaders the
// storage blocks and atomic counters become buffer parameters, and the
// image uniforms are appended to the images' list when one is given.
void ReflectGLSLProgram(GLApi& api, uint32_t program, GpuProgramParameters& layout,
                        GpuProgramParameters::NamesList* names, ComputeProgramLayout* images = nullptr);

// Makes the program current and sends it the values of a prepared buffer;
// unchanged uniforms outside blocks are not sent again.
void ApplyGLSLProgramParameters(GfxDeviceGLES& device, GlslGpuProgramGLES& program, const GpuProgramParameters& layout,
                                const uint8_t* values);

// The GLSL slot of the program factory: a program of any GLSL variant.
GpuProgram* CreateGlslGpuProgramGLES(int32_t variant, const char* source, size_t sourceLength,
                                     GpuProgramParameters* parameters, GpuProgramCreateInfo* createInfo);
