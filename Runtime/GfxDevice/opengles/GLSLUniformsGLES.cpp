#include "Runtime/GfxDevice/opengles/GLSLUniformsGLES.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <cstring>
#include <vector>

namespace
{
// Conversions stay on the stack up to this size.
constexpr size_t kLocationStackBytes = 1999;
} // namespace

void SendGLSLUniformValues(GLApi& api, int32_t location, int32_t baseType, int32_t columns, int32_t count,
                           const float* values, float* cached)
{
    if (count <= 0 || columns < 1 || columns > 4)
        return;
    const size_t total = static_cast<size_t>(columns) * static_cast<size_t>(count);
    const size_t bytes = total * sizeof(float);
    if (count <= kGLSLCachedUniformElements && std::memcmp(cached, values, bytes) == 0)
        return;
    std::memcpy(cached, values, bytes);

    if (baseType == kGpuParamFloat)
    {
        using SendFloats = void (*)(GLint, GLsizei, const GLfloat*);
        const SendFloats send[4] = {api.glUniform1fv, api.glUniform2fv, api.glUniform3fv, api.glUniform4fv};
        send[columns - 1](location, count, values);
        return;
    }
    int32_t onStack[kLocationStackBytes / sizeof(int32_t)];
    std::vector<int32_t> onHeap;
    int32_t* integers = onStack;
    if (bytes > sizeof(onStack))
    {
        onHeap.resize(total);
        integers = onHeap.data();
    }
    for (size_t i = 0; i < total; ++i)
        integers[i] = static_cast<int32_t>(values[i]);
    using SendInts = void (*)(GLint, GLsizei, const GLint*);
    const SendInts send[4] = {api.glUniform1iv, api.glUniform2iv, api.glUniform3iv, api.glUniform4iv};
    send[columns - 1](location, count, integers);
}

void ReduceGLSLMatrices3x3(const float* matrices4x4, int32_t count, float* matrices3x3)
{
    for (int32_t m = 0; m < count; ++m)
        for (int32_t column = 0; column < 3; ++column)
            for (int32_t row = 0; row < 3; ++row)
                matrices3x3[m * 9 + column * 3 + row] = matrices4x4[m * 16 + column * 4 + row];
}
