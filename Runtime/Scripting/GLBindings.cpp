// The engine side of KavelEngine.GL: immediate-mode primitives with the
// channels of the pass a script last set, the matrix stacks, projections and
// clears of the active target.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"

#include <cstdint>

namespace
{
// Sixteen entries, so fifteen pushes nest; entry 0 is the identity the stack
// starts from. After a pop the entry just above the count is the one the
// matching push saved.
class GLMatrixStack
{
public:
    static constexpr int32_t kCapacity = 16;

    GLMatrixStack()
    {
        for (Matrix4x4f& entry : m_Entries)
            entry.SetIdentity();
    }
    void Push(const Matrix4x4f& matrix)
    {
        if (m_Count == kCapacity)
        {
            LogMessage("Matrix stack full depth reached", 0, __FILE__, __LINE__, kLogModeError, 0);
            return;
        }
        m_Entries[m_Count++] = matrix;
    }
    // The matrix to restore: the saved one, or the identity when the stack
    // held no push.
    const Matrix4x4f& Pop()
    {
        if (m_Count == 1)
        {
            LogMessage("Matrix stack empty", 0, __FILE__, __LINE__, kLogModeError, 0);
            return m_Entries[0];
        }
        return m_Entries[--m_Count];
    }

private:
    Matrix4x4f m_Entries[kCapacity];
    int32_t m_Count = 1;
};

GLMatrixStack g_WorldStack;
GLMatrixStack g_ViewStack;
GLMatrixStack g_ProjectionStack;

// Null in batch mode, where no device is made: the bindings then draw and
// load nothing, but still check their arguments and keep the matrix stacks.
GfxDevice* Device()
{
    return GetGfxDevice();
}

Matrix4x4f IdentityMatrix()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

void GL_Vertex3(float x, float y, float z)
{
    if (GfxDevice* device = Device())
        device->ImmediateVertex(x, y, z);
}
void GL_TexCoord2(float x, float y)
{
    if (GfxDevice* device = Device())
        device->ImmediateTexCoordAll(x, y, 0.0f);
}
void GL_MultiTexCoord2(int32_t unit, float x, float y)
{
    if (GfxDevice* device = Device())
        device->ImmediateTexCoord(unit, x, y, 0.0f);
}
void GL_BeginInternal(int32_t mode)
{
    GfxPrimitiveType type;
    switch (mode)
    {
    case 1:
        type = kPrimitiveLines;
        break;
    case 4:
        type = kPrimitiveTriangles;
        break;
    case 5:
        type = kPrimitiveTriangleStrip;
        break;
    case 7:
        type = kPrimitiveQuads;
        break;
    default:
        RaiseEngineException("Invalid mode for GL.Begin");
    }
    if (GfxDevice* device = Device())
        device->ImmediateBegin(type, GetLastScriptedPass().channels);
}
void GL_End()
{
    if (GfxDevice* device = Device())
        device->ImmediateEnd();
}
// The unit square with near -1 and far 100; the devices here need no
// half-texel offset.
void GL_LoadOrtho()
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(IdentityMatrix());
}
void GL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(*matrix);
    device->UpdateViewProjectionMatrix();
}
void GL_LoadIdentity()
{
    if (GfxDevice* device = Device())
        device->SetViewMatrix(IdentityMatrix());
}
// Without a device the stacks hold identities, so pushes and pops still
// pair up and report a full or empty stack.
void GL_PushMatrix()
{
    GfxDevice* device = Device();
    const Matrix4x4f identity = IdentityMatrix();
    g_WorldStack.Push(device != nullptr ? device->GetWorldMatrix() : identity);
    g_ViewStack.Push(device != nullptr ? device->GetViewMatrix() : identity);
    g_ProjectionStack.Push(device != nullptr ? device->GetProjectionMatrix() : identity);
}
void GL_PopMatrix()
{
    const Matrix4x4f& world = g_WorldStack.Pop();
    const Matrix4x4f& view = g_ViewStack.Pop();
    const Matrix4x4f& projection = g_ProjectionStack.Pop();
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}
void GL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBA* color, float depth)
{
    if (Device() == nullptr)
        return;
    constexpr uint32_t kClearColor = 1;
    constexpr uint32_t kClearDepthAndStencil = 2 | 4;
    const uint32_t flags = (clearColor ? kClearColor : 0) | (clearDepth ? kClearDepthAndStencil : 0);
    ShaderPassContext* context = GetSharedPassContext();
    ClearWithFallbackQuad(flags, *color, depth, 0, context != nullptr ? &context->m_Properties : nullptr);
}
} // namespace

void RegisterGLBindings()
{
    RegisterInternalCall("KavelEngine.GL::Vertex3", &GL_Vertex3);
    RegisterInternalCall("KavelEngine.GL::TexCoord2", &GL_TexCoord2);
    RegisterInternalCall("KavelEngine.GL::MultiTexCoord2", &GL_MultiTexCoord2);
    RegisterInternalCall("KavelEngine.GL::BeginInternal", &GL_BeginInternal);
    RegisterInternalCall("KavelEngine.GL::End", &GL_End);
    RegisterInternalCall("KavelEngine.GL::LoadOrtho", &GL_LoadOrtho);
    RegisterInternalCall("KavelEngine.GL::INTERNAL_CALL_LoadProjectionMatrix", &GL_LoadProjectionMatrix);
    RegisterInternalCall("KavelEngine.GL::LoadIdentity", &GL_LoadIdentity);
    RegisterInternalCall("KavelEngine.GL::PushMatrix", &GL_PushMatrix);
    RegisterInternalCall("KavelEngine.GL::PopMatrix", &GL_PopMatrix);
    RegisterInternalCall("KavelEngine.GL::INTERNAL_CALL_Internal_Clear", &GL_Internal_Clear);
}
