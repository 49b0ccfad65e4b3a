#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <cstdint>

namespace KavelEngine
{
struct Material;
struct Mesh;

// The face of a cube map; -1 for none.
enum class CubemapFace : int32_t
{
    Unknown = -1,
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5,
};

// Immediate-mode vertices and the device's matrices.
struct GL : srt::Object
{
    KV_CLASS(GL);

    static constexpr int32_t LINES = 1;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;

    // Bindings.
    static void Vertex3(float x, float y, float z);
    static void TexCoord2(float x, float y);
    static void MultiTexCoord2(int32_t unit, float x, float y);
    // Modes 1, 4, 5 and 7 only; others raise KavelException.
    static void BeginInternal(int32_t mode);
    static void End();
    static void LoadOrtho();
    static void INTERNAL_CALL_LoadProjectionMatrix(Matrix4x4& mat);
    static void LoadIdentity();
    static void PushMatrix();
    static void PopMatrix();
    static void INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, Color& backgroundColor, float depth);

    // Script-side members.
    static void Begin(int32_t mode) { BeginInternal(mode); }
    static void LoadProjectionMatrix(Matrix4x4 mat) { INTERNAL_CALL_LoadProjectionMatrix(mat); }
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor)
    {
        Clear(clearDepth, clearColor, backgroundColor, 1.0f);
    }
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
    {
        Internal_Clear(clearDepth, clearColor, backgroundColor, depth);
    }
    static void Internal_Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
    {
        INTERNAL_CALL_Internal_Clear(clearDepth, clearColor, backgroundColor, depth);
    }
};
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
    static void INTERNAL_CALL_Internal_DrawMeshNow2(Mesh* mesh, Matrix4x4& matrix, int32_t subsetIndex);
    static void Blit(Texture* source, RenderTexture* dest);
    static void Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, bool setRT);
    static void Internal_BlitMultiTap(Texture* source, RenderTexture* dest, Material* mat,
                                      srt::Array<Vector2>* offsets);
    static void Internal_SetNullRT();
    static void Internal_SetRTSimple(RenderBuffer& color, RenderBuffer& depth, int32_t mip, CubemapFace face,
                                     int32_t depthSlice);
    static void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer* bufferWithArgs, int32_t argsOffset);
    static void ClearRandomWriteTargets();
    static void Internal_SetRandomWriteTargetBuffer(int32_t index, ComputeBuffer* uav, bool preserveCounterValue);

    // Script-side members.
    // Every sub-mesh.
    static void DrawMeshNow(Mesh* mesh, Matrix4x4 matrix) { INTERNAL_CALL_Internal_DrawMeshNow2(mesh, matrix, -1); }
    static void Internal_DrawMeshNow2(Mesh* mesh, Matrix4x4 matrix, int32_t subsetIndex)
    {
        INTERNAL_CALL_Internal_DrawMeshNow2(mesh, matrix, subsetIndex);
    }
    // Every pass, binding the destination.
    static void Blit(Texture* source, RenderTexture* dest, Material* mat) { Blit(source, dest, mat, -1); }
    static void Blit(Texture* source, RenderTexture* dest, Material* mat, int32_t pass)
    {
        Internal_BlitMaterial(source, dest, mat, pass, true);
    }
    static void BlitMultiTap(Texture* source, RenderTexture* dest, Material* mat, srt::Array<Vector2>* offsets)
    {
        Internal_BlitMultiTap(source, dest, mat, offsets);
    }
    static void SetRenderTargetImpl(RenderBuffer colorBuffer, RenderBuffer depthBuffer, int32_t mipLevel,
                                    CubemapFace face, int32_t depthSlice)
    {
        Internal_SetRTSimple(colorBuffer, depthBuffer, mipLevel, face, depthSlice);
    }
    // A null or destroyed texture selects the screen.
    static void SetRenderTargetImpl(RenderTexture* rt, int32_t mipLevel, CubemapFace face, int32_t depthSlice);
    static void SetRenderTarget(RenderTexture* rt) { SetRenderTargetImpl(rt, 0, CubemapFace::Unknown, 0); }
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
