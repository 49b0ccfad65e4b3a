#pragma once

// A device whose GPU programs are plain records: a program's support comes
// from the first byte of its code ('u' makes it unsupported), and it reports
// one user property id per further code byte. Sub-programs are deleted when
// the device is asked to destroy them.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class RecordGpuProgram : public GpuProgram
{
public:
    explicit RecordGpuProgram(bool supported) { m_NotSupported = supported ? 0 : 1; }
};

class VariantTestDevice : public FakeThreadableDevice
{
public:
    explicit VariantTestDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : FakeThreadableDevice(renderer) {}

    GpuProgram* CreateGpuProgram(int32_t, const char* source, size_t length, GpuProgramParameters*,
                                 GpuProgramCreateInfo* info) override
    {
        ++created;
        const bool supported = length == 0 || source[0] != 'u';
        if (info != nullptr && info->propertyNames != nullptr)
            for (size_t i = 1; i < length; ++i)
            {
                FastPropertyName id;
                id.index = source[i] - '0';
                info->propertyNames->push_back(id);
            }
        if (info != nullptr)
        {
            CreateGpuProgramParameters(*info);
            CreateGpuProgramChannelBindings(*info);
            info->channelBindings->channelForInput[0] = 3;
        }
        return new RecordGpuProgram(supported);
    }
    void SetGpuProgramName(GpuProgram*, const char* name) override { lastName = name; }
    void DestroySubProgram(Shadeform::SubProgram* subProgram) override
    {
        ++destroyedVariants;
        delete subProgram;
    }

    std::atomic<int> created{0};
    int destroyedVariants = 0;
    std::string lastName;
};

inline ShaderKeywordSet Keys(std::initializer_list<int> keywords)
{
    ShaderKeywordSet set;
    for (int keyword : keywords)
        set.Enable(keyword);
    return set;
}

// A variant with the keywords; its code decides whether its program runs.
inline Shadeform::SubProgram* MakeVariant(const ShaderKeywordSet& keys, const char* code = "s")
{
    return new Shadeform::SubProgram(5, keys, reinterpret_cast<const uint8_t*>(code), std::strlen(code), "Test");
}

// A stage program shared the way passes share them (Shader label); its
// variants have no GPU program until a lookup creates one.
inline Shadeform::Program* MakeSharedProgram(const std::vector<ShaderKeywordSet>& variants = {ShaderKeywordSet()},
                                             int32_t stage = 1)
{
    Shadeform::Program* program = KavelNew<Shadeform::Program>(kMemShader, static_cast<int32_t>(variants.size()), stage);
    for (const ShaderKeywordSet& keys : variants)
        program->AddSubProgram(MakeVariant(keys));
    return program;
}
