#pragma once

// The recording device, whose programs exist and run, and which deletes the
// programs and sub-programs given back to it as a back end does. Test code
// only.

#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

class ProgramRecordingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    GpuProgram* CreateGpuProgram(int32_t, const char*, size_t, GpuProgramParameters*, GpuProgramCreateInfo*) override
    {
        return new RecordGpuProgram(true);
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        RecordingGfxDevice::DestroyGpuProgram(program);
        delete program;
    }
    void DestroySubProgram(Shadeform::SubProgram* subProgram) override
    {
        RecordingGfxDevice::DestroySubProgram(subProgram);
        delete subProgram;
    }
};
