#pragma once

// A GPU program of one shader stage. Each back end derives its own; the
// device deletes programs through this base.
class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;
};
