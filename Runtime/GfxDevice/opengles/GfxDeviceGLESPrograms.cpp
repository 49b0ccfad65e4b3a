/*
 * Keeps the current GLSL program and its parameter layout as a pair and sends shader constants and
 * built-in matrices through them. SetShadersThreadable sets the pair, property overrides and
 * matrix uploads do nothing without it, and ClearCurrentProgram drops it. The matrix index table
 * comes from the layout, so it has to change whenever the pair does.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLSL.h"

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                         const GpuProgramParameters* const parameters[kShaderTypeCount],
                                         const uint8_t* const parameterBuffers[kShaderTypeCount])
{
    // Only the vertex slot is consulted: one program object answers for the stages that
    // IsShaderActive asks about.
    GpuProgram* program = programs[kShaderVertex];
    if (program == nullptr || program->GetProgramType() != kGpuProgramKindGLSL || parameters[kShaderVertex] == nullptr)
    {
        ClearCurrentProgram();
        return;
    }
    m_CurrentProgram = static_cast<GlslGpuProgramGLES*>(program);
    m_CurrentParameters = parameters[kShaderVertex];
    ApplyGLSLProgramParameters(*this, *m_CurrentProgram, *m_CurrentParameters, parameterBuffers[kShaderVertex]);
    m_BuiltinMatrixParamIndices[0] = m_CurrentParameters->GetBuiltinMatrixParams();
}

void GfxDeviceGLES::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (m_CurrentProgram == nullptr || m_CurrentParameters == nullptr)
        return;
    // Emptied first so that values prepared from an earlier property sheet can't mix with this
    // one's.
    m_OverrideValues.clear();
    m_CurrentParameters->PrepareOverrideValues(properties, m_OverrideValues);
    ApplyGLSLProgramParameters(*this, *m_CurrentProgram, *m_CurrentParameters, m_OverrideValues.data());
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage) const
{
    return m_CurrentProgram != nullptr && m_CurrentProgram->HasStage(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // The pair is dropped before the delete, so later uploads never reach a freed program.
    if (program != nullptr && program == m_CurrentProgram)
        ClearCurrentProgram();
    delete program;
}

void GfxDeviceGLES::ClearCurrentProgram()
{
    m_CurrentProgram = nullptr;
    m_CurrentParameters = nullptr;
    // The table belonged to the layout just let go.
    m_BuiltinMatrixParamIndices[0] = &m_DefaultMatrixParamIndices[0];
}

void GfxDeviceGLES::UploadBuiltinMatrices()
{
    const BuiltinMatrixParamIndices* table = m_BuiltinMatrixParamIndices[0];
    // Takes only the low three bits; higher dirty bits stay set for other code.
    const uint32_t dirty = m_MatrixDirtyBits & 7u;
    m_MatrixDirtyBits &= ~7u;
    if (m_CurrentProgram == nullptr || table == nullptr || dirty == 0)
        return;

    const Matrix4x4f& worldView = m_WorldViewMatrix;
    auto send = [&](int32_t entry, const Matrix4x4f& value)
    {
        const BuiltinMatrixParamIndices& at = table[entry];
        if (at.location < 0)
            return;
        if (at.constantBufferInfo != 0)
        {
            // Two 16-bit halves share this value: 0x00400002 gives Find 2 and 64. The unsigned
            // cast keeps the shift from extending a sign bit.
            const uint32_t info = static_cast<uint32_t>(at.constantBufferInfo);
            const int32_t block = m_ConstantBuffers.Find(info & 0xFFFFu, -1, static_cast<int32_t>(info >> 16));
            if (block >= 0)
                m_ConstantBuffers.Update(block, at.location, value.m_Data, 64);
        }
        else if (at.rowVectors != 0)
            m_Api.glUniform4fv(at.location, 4, value.m_Data);
        else
            m_Api.glUniformMatrix4fv(at.location, 1, GL_FALSE, value.m_Data);
    };
    // The captureless callback gets the lambda back through the context pointer, which is valid
    // only during this call. A dirty value of 2 passes false, then true.
    SendBuiltinObjectMatrices(table, m_BuiltinValues.matrices[kBuiltinMatrixDeviceProjection], m_WorldMatrix, worldView,
                              (dirty & 1u) != 0, (dirty & 3u) != 0, false,
                              [](void* context, int32_t entry, const Matrix4x4f& value)
                              { (*static_cast<decltype(send)*>(context))(entry, value); },
                              &send);
}
