// The engine side of KavelEngine.Graphics: procedural draws from compute
// buffers and random-write targets.
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Shaders/ComputeBuffer.h"

#include <cstdint>

namespace
{
void LogGraphicsError(const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}

void Graphics_DrawProceduralIndirect(int32_t topology, ScriptingObjectPtr bufferWrapper, int32_t argumentsOffset)
{
    const auto* buffer = static_cast<const ComputeBuffer*>(GetPlainHandle(bufferWrapper));
    if (buffer == nullptr)
    {
        LogGraphicsError("Graphics.DrawProceduralIndirect with null buffer");
        return;
    }
    if (topology < kPrimitiveTriangles || topology > kPrimitivePoints)
        RaiseArgumentException("Invalid mesh topology %d", topology);
    DrawProceduralIndirect(static_cast<GfxPrimitiveType>(topology), buffer->GetHandle(),
                           static_cast<uint32_t>(argumentsOffset));
}
void Graphics_ClearRandomWriteTargets()
{
    if (GfxDevice* device = GetGfxDevice())
        device->ClearRandomWriteTargets();
}
void Graphics_Internal_SetRandomWriteTargetBuffer(int32_t index, ScriptingObjectPtr bufferWrapper, bool preserveCounter)
{
    auto* buffer = static_cast<ComputeBuffer*>(GetPlainHandleOrRaise(bufferWrapper));
    buffer->SetAsRandomWriteTarget(index, preserveCounter);
}
} // namespace

void RegisterGraphicsBindings()
{
    RegisterInternalCall("KavelEngine.Graphics::DrawProceduralIndirect", &Graphics_DrawProceduralIndirect);
    RegisterInternalCall("KavelEngine.Graphics::ClearRandomWriteTargets", &Graphics_ClearRandomWriteTargets);
    RegisterInternalCall("KavelEngine.Graphics::Internal_SetRandomWriteTargetBuffer",
                         &Graphics_Internal_SetRandomWriteTargetBuffer);
}
