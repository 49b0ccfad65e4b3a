#pragma once

// Recorded pieces of the command stream that can be replayed any number of
// times, with values that depend on the shader properties of each call put
// in fresh before every replay.

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstddef>
#include <cstdint>

class GfxDeviceClient;
class ShaderPropertySheet;
class ThreadedStreamBuffer;
struct BuiltinShaderValues;

class GfxDisplayList : public ThreadSharedObject
{
public:
    // Replays the list with values taken from the properties (null: none).
    virtual void Call(const ShaderPropertySheet* properties) = 0;
};

// A stream the client writes to, with what a recording into it collects.
struct DisplayListRecordingContext
{
    ThreadedStreamBuffer* stream = nullptr;
    // Filled by the parameter code while a list is recorded.
    DisplayListPatchLists patches;
    // Lists called while recording: the recorded calls' references, which
    // the new list keeps for as long as it can replay them.
    dynamic_array<GfxDisplayList*> calledLists;
    bool failed = false;
    bool hasShaderStageState = false;
    bool shaderStageActive[kShaderTypeCount] = {};
    int32_t stencilRefBits = 0;

    // Back to empty; the stream's buffer and the lists' memory are kept.
    // Releases the references of calledLists that no list took over.
    void Reset();
};

// Bytes the values of a patch of the kind take, for count elements.
uint32_t DisplayListPatchValueSize(DisplayListPatchKind kind, uint32_t count);

class ThreadedDisplayList : public GfxDisplayList
{
public:
    // Takes the context's recording (not the stream) and its called lists.
    ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size, DisplayListRecordingContext& context);
    ~ThreadedDisplayList() override;

    void Call(const ShaderPropertySheet* properties) override;

    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetSize() const { return m_Data.size(); }
    const DisplayListPatchLists& GetPatches() const { return m_Patches; }
    bool HasShaderStageState() const { return m_HasShaderStageState; }
    const bool* GetShaderStageActive() const { return m_ShaderStageActive; }
    int32_t GetStencilRefBits() const { return m_StencilRefBits; }

    // Bytes of the values that travel behind a call: every float, vector,
    // matrix, texture and buffer value, packed in that order.
    uint32_t GetPatchValueSize() const { return m_PatchValueSize; }
    // Computes the values of every patch into out (GetPatchValueSize bytes).
    void ComputePatchValues(const ShaderPropertySheet* properties, const BuiltinShaderValues& builtins,
                            uint8_t* out) const;
    // Puts packed values into the recorded bytes at the patches' offsets.
    void ApplyPatchValues(const uint8_t* values);

private:
    GfxDeviceClient* m_Client;
    dynamic_array<uint8_t> m_Data;
    DisplayListPatchLists m_Patches;
    dynamic_array<GfxDisplayList*> m_CalledLists;
    uint32_t m_PatchValueSize = 0;
    bool m_HasShaderStageState;
    bool m_ShaderStageActive[kShaderTypeCount];
    int32_t m_StencilRefBits;
};
