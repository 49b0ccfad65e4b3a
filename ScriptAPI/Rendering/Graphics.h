#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
enum class ComputeBufferType : int32_t
{
    Default = 0,
    Raw = 1,
    Append = 2,
    Counter = 4,
    DrawIndirect = 256,
    GPUMemory = 512,
};

enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

// A GPU buffer owned by this object: created with it, released by Dispose or
// Release, or by the finaliser when the script forgot.
struct ComputeBuffer : srt::Object
{
    KV_CLASS(ComputeBuffer);

    srt::IntPtr nativeBuffer;

    void ctor(int32_t count, int32_t stride, ComputeBufferType type);
    void Finalize();
    void Dispose();
    void Release() { Dispose(); }
    // The flag does not change what it does.
    void Dispose(bool disposing);
    // Element size (the element type's unmanaged size) times the array's
    // length; a null array raises NullReferenceException.
    void SetData(srt::ArrayBase* data);

    // Bindings.
    static void InitBuffer(ComputeBuffer* buf, int32_t count, int32_t stride, ComputeBufferType type);
    static void DestroyBuffer(ComputeBuffer* buf);
    void InternalSetData(srt::ArrayBase* data, int32_t elemSize);
    static void CopyCount(ComputeBuffer* src, ComputeBuffer* dst, int32_t dstOffset);
};

// Draws, blits and render-target selection for image effects.
struct Graphics : srt::Object
{
    KV_CLASS(Graphics);

    // Bindings.
    static void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer* bufferWithArgs, int32_t argsOffset);
    static void ClearRandomWriteTargets();
    static void Internal_SetRandomWriteTargetBuffer(int32_t index, ComputeBuffer* uav, bool preserveCounterValue);

    // Script-side members.
    static void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer* bufferWithArgs)
    {
        DrawProceduralIndirect(topology, bufferWithArgs, 0);
    }
    static void SetRandomWriteTarget(int32_t index, ComputeBuffer* uav) { SetRandomWriteTarget(index, uav, false); }
    // A null buffer raises ArgumentNullException, a disposed one
    // ObjectDisposedException, both naming "uav", before any engine call.
    static void SetRandomWriteTarget(int32_t index, ComputeBuffer* uav, bool preserveCounterValue);
};
} // namespace KavelEngine

namespace kvapi
{
// Immediate drawing, blits and compute buffers.
void RegisterGraphicsTypes(srt::ImageBuilder& image);
} // namespace kvapi
