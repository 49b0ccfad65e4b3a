#pragma once

// Metal shading-language programs of one stage, and the ring of large Metal
// buffers that holds the programs' constants, one 256-byte-aligned block per
// draw.

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstddef>
#include <cstdint>
#include <string>

class MTLBuffer;
class MTLDevice;
class MTLFunction;
class MTLLibrary;

// What a value-stream entry of a constant buffer writes.
enum class MetalValueWrite : uint8_t
{
    kNone,    // it would end beyond the constant buffer
    kCopy4,   // floats as the stream holds them: one float,
    kCopy16,  // one vector,
    kCopy64,  // one matrix,
    kCopy,    // or any other number of floats
    kConvert, // converted to the parameter's type, or fewer values per element
};

// One entry of a constant buffer's section.
struct MetalValueStep
{
    uint32_t header;     // count << 16 | parameter index
    uint32_t dataOffset; // of its values, from the section's start
    int32_t location;
    uint32_t bytes; // written
    MetalValueWrite write;
};

// Consecutive steps that write the same way.
struct MetalValueRun
{
    uint32_t first;
    uint32_t count;
    MetalValueWrite write;
};

// Where the entries of a program's first constant buffer lie in its value
// streams and what each writes, learnt from a stream: the streams of one
// layout have the same entries, so the next stream's entries are looked for
// at these offsets rather than found one after the other.
struct MetalValuePlan
{
    dynamic_array<MetalValueStep> steps{kMemDynamicArray};
    dynamic_array<MetalValueRun> runs{kMemDynamicArray}; // the steps in order
    // The constant buffer's parameters and size the plan was learnt with.
    dynamic_array<GpuProgramValueParam> params{kMemDynamicArray};
    int32_t blockSize = 0;
    uint32_t endOffset = 0; // of the section's end word
    bool usable = false;
};

class GpuProgramMetal final : public GpuProgram
{
public:
    explicit GpuProgramMetal(int32_t stage);
    ~GpuProgramMetal() override;

    int32_t GetStage() const { return m_Stage; }
    MTLFunction* GetFunction() const { return m_Function; }
    // Null until SetGpuProgramName names it.
    const std::string* GetName() const { return m_HasName ? &m_Name : nullptr; }
    void SetName(const char* name);
    void ReplaceFunction(MTLFunction* function); // takes ownership
    void MarkFailed() { m_NotSupported = 1; }
    // True the first time only: a constant buffer too large for the ring is
    // reported once per program.
    bool FirstOversizeReport();
    // Learnt and used by the device that binds the program.
    MetalValuePlan& ValuePlan() { return m_ValuePlan; }

private:
    MetalValuePlan m_ValuePlan;
    std::string m_Name;
    bool m_HasName = false;
    bool m_OversizeReported = false;
    MTLFunction* m_Function = nullptr;
    int32_t m_Stage;
};

// Compiles source (length bytes) into a library (+1), logging the
// diagnostics and the text on an error; null without a library.
MTLLibrary* CompileMetalLibrary(MTLDevice* device, const char* source, size_t length);
// Compiles source (length bytes) and takes the entry point as the program's
// function; logs compile diagnostics and a missing entry point. True when
// the program has a function.
bool CompileMetalProgram(GpuProgramMetal& program, int32_t stage, const char* source, size_t length,
                         const char* entryName);
// The program factory's path for types 23 (vertex) and 24 (fragment).
GpuProgram* CreateGpuProgramMetal(int32_t programType, const char* source, size_t sourceLength,
                                  GpuProgramParameters* parameters, GpuProgramCreateInfo* createInfo);

struct MetalConstantBufferRing
{
    static constexpr int32_t kBufferSize = 0x80000;
    static constexpr int32_t kBuffers = 4;

    int32_t blockStart = 0;
    int32_t stageOffsets[6] = {};
    int32_t blockSize = 0;
    MTLBuffer* buffers[kBuffers] = {}; // retained
    uint8_t* contents = nullptr;
    int32_t ringIndex = 0;
    int32_t frameOfBuffer[kBuffers] = {};
    // Buffers replaced while the GPU was behind (retained), with their
    // frames: once that frame completes one is taken instead of a new
    // buffer, so a busy frame does not allocate and clear buffers anew.
    static constexpr int32_t kMaxRetired = 16;
    MTLBuffer* retired[kMaxRetired] = {};
    int32_t frameOfRetired[kMaxRetired] = {};
    int32_t retiredCount = 0;

    MetalConstantBufferRing() = default;
    MetalConstantBufferRing(const MetalConstantBufferRing&) = delete;
    MetalConstantBufferRing& operator=(const MetalConstantBufferRing&) = delete;
    ~MetalConstantBufferRing();

    // Once per frame: the next buffer of the ring, empty.
    void Advance(MTLDevice* device);
    // The current slot's buffer again from its start, or another one when
    // the GPU may still read it.
    void TakeBuffer(MTLDevice* device);
    // A retired buffer whose frame has completed, or a new one (retained).
    MTLBuffer* FreeBuffer(MTLDevice* device);
    // Lets go of retired buffers not taken again for a ring's worth of frames.
    void ReleaseIdleRetired();
    MTLBuffer* Current() const { return buffers[ringIndex]; }
};
