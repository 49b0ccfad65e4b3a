// The engine side of KavelEngine.Graphics: meshes drawn now with the pass a
// script last set, blits, render targets, procedural draws from compute
// buffers and random-write targets.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/RenderTargetBinding.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <cstdint>

namespace
{
// Lets scripts draw meshes at once, blit, switch render targets and issue indirect draws. The
// bindings turn script wrappers into engine objects, check arguments and pass the work to the
// image filters, the render target code or the device. Mesh draws depend on the last scripted
// pass, so a script has to set a pass before drawing, and blits depend on the shared pass context.
// Some errors are logged through this helper and the call is dropped; others raise a script
// exception.
void LogGraphicsError(const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}


// Blits need the shared pass context, which lives while graphics run.
ShaderPassContext& PassContext()
{
    ShaderPassContext* context = GetSharedPassContext();
    // Raising ends the script's call here, so the reference returned below is never made from a
    // null pointer.
    if (context == nullptr)
        RaiseInvalidOperationException("Graphics are not running");
    return *context;
}

// Under the current camera's view when one renders, restored afterwards.
void Graphics_DrawMeshNow2(ScriptingObjectPtr meshWrapper, const Matrix4x4f* matrix, int32_t subMesh)
{
    const LastScriptedPass& pass = GetLastScriptedPass();
    // The pass holds its shader by ID, so the shader is looked up again for each draw and the draw
    // is refused if the ID no longer leads to one. The channels are tested because the draw below
    // dereferences them. Both tests precede the mesh lookup, so without a pass even a bad mesh
    // wrapper gives only the log entry.
    if (dynamic_cast<Shader*>(Object::IDToPointer(pass.shader)) == nullptr || pass.channels == nullptr)
    {
        LogGraphicsError("DrawMesh requires material.SetPass before!");
        return;
    }
    Mesh& mesh = static_cast<Mesh&>(*GetEngineObjectOfClassOrRaise(meshWrapper, Mesh::kClassID));
    // In batch mode there is no device to draw with.
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // A copy, because the view set for the camera replaces the device's matrix before this one is
    // put back. With no render manager or no current camera, the mesh is drawn under the view the
    // device already has.
    const Matrix4x4f savedView = device->GetViewMatrix();
    if (RenderManager* manager = GetRenderManagerPtr())
        if (Camera* camera = manager->GetCurrentCamera())
            device->SetViewMatrix(camera->GetWorldToCameraMatrix());
    DrawMeshNowWithMatrix(*pass.channels, mesh, *matrix, subMesh, 0);
    device->SetViewMatrix(savedView);
}
void Graphics_Blit(ScriptingObjectPtr source, ScriptingObjectPtr dest)
{
    ImageFilters::Blit(PassContext(), OptionalArg<Texture>(source), OptionalArg<RenderTexture>(dest));
}
// Both material blits call this first, so a missing material is reported before the pass context
// is asked for or anything is drawn.
Material& BlitMaterial(ScriptingObjectPtr material)
{
    auto* result = static_cast<Material*>(GetEngineObjectOfClassOrNull(material, Material::kClassID));
    if (result == nullptr)
        RaiseArgumentException("material is null");
    return *result;
}
void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr material,
                                    int32_t pass, bool setRT)
{
    Material& blitMaterial = BlitMaterial(material);
    ImageFilters::Blit(PassContext(), OptionalArg<Texture>(source), OptionalArg<RenderTexture>(dest), &blitMaterial,
                       pass, setRT, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}
void Graphics_Internal_BlitMultiTap(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr material,
                                    ScriptingArrayPtr offsets)
{
    Material& blitMaterial = BlitMaterial(material);
    if (offsets == nullptr)
        RaiseArgumentException("offsets is null");
    const auto count = static_cast<int32_t>(ScriptingArrayLength(offsets));
    // An empty array has no element 0 to take the address of, so it goes on as null taps with a
    // count of 0. Otherwise the taps point straight into the managed array, which therefore has to
    // hold elements laid out as Vector2f.
    const auto* taps = count != 0
                           ? static_cast<const Vector2f*>(ScriptingArrayGetElementAddress(offsets, 0, sizeof(Vector2f)))
                           : nullptr;
    ImageFilters::BlitMultiTap(PassContext(), OptionalArg<Texture>(source), OptionalArg<RenderTexture>(dest),
                               &blitMaterial, taps, count, -1);
}
void Graphics_Internal_SetNullRT()
{
    RenderTexture::SetActive(nullptr, 0, -1);
}
void Graphics_Internal_SetRTSimple(const RenderBufferRef* color, const RenderBufferRef* depth, int32_t mipLevel,
                                   int32_t face, int32_t depthSlice)
{
    // The check gives null for usable arguments and otherwise the text to raise, so a refused call
    // leaves the current targets as they were. Passing the text through "%s" keeps a percent sign
    // in it from being read as a format.
    if (const char* message = CheckSetRenderTargetArguments(1, color, depth))
        RaiseArgumentException("%s", message);
    SetRenderTargetsFromScript(1, color, *depth, mipLevel, face, depthSlice);
}

void Graphics_DrawProceduralIndirect(int32_t topology, ScriptingObjectPtr bufferWrapper, int32_t argumentsOffset)
{
    const auto* buffer = static_cast<const ComputeBuffer*>(GetPlainHandle(bufferWrapper));
    // This case only logs, and it is tested first: a null buffer together with a bad topology
    // gives a log entry, not an exception.
    if (buffer == nullptr)
    {
        LogGraphicsError("Graphics.DrawProceduralIndirect with null buffer");
        return;
    }
    // The script's integer is cast to GfxPrimitiveType below, so values outside the range from
    // triangles to points are stopped here, both ends being accepted.
    if (topology < kPrimitiveTriangles || topology > kPrimitivePoints)
        RaiseArgumentException("Invalid mesh topology %d", topology);
    // Comes after the argument tests, so a script run without a device still learns of a bad
    // buffer or topology.
    if (GetGfxDevice() == nullptr)
        return;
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
    // An empty handle raises here, where the indirect draw logs it, so the buffer needs no null
    // test before use.
    auto* buffer = static_cast<ComputeBuffer*>(GetPlainHandleOrRaise(bufferWrapper));
    buffer->SetAsRandomWriteTarget(index, preserveCounter);
}
} // namespace

// Each entry ties a script method's full name to one function above, so a new binding is reachable
// only once it has an entry here.
void RegisterGraphicsBindings()
{
    RegisterInternalCall("KavelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2", &Graphics_DrawMeshNow2);
    RegisterInternalCall("KavelEngine.Graphics::Blit", &Graphics_Blit);
    RegisterInternalCall("KavelEngine.Graphics::Internal_BlitMaterial", &Graphics_Internal_BlitMaterial);
    RegisterInternalCall("KavelEngine.Graphics::Internal_BlitMultiTap", &Graphics_Internal_BlitMultiTap);
    RegisterInternalCall("KavelEngine.Graphics::Internal_SetNullRT", &Graphics_Internal_SetNullRT);
    RegisterInternalCall("KavelEngine.Graphics::Internal_SetRTSimple", &Graphics_Internal_SetRTSimple);
    RegisterInternalCall("KavelEngine.Graphics::DrawProceduralIndirect", &Graphics_DrawProceduralIndirect);
    RegisterInternalCall("KavelEngine.Graphics::ClearRandomWriteTargets", &Graphics_ClearRandomWriteTargets);
    RegisterInternalCall("KavelEngine.Graphics::Internal_SetRandomWriteTargetBuffer",
                         &Graphics_Internal_SetRandomWriteTargetBuffer);
}
