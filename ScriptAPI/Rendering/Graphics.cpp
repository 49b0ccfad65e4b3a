/*
 * Forwards script calls for immediate-mode drawing, blits, render targets and compute buffers to
 * engine bindings, and registers the types with the script runtime. Convenience overloads fill in
 * defaults and end in one binding per operation, where objects go through ToBinding, records cross
 * by address and enums cross as 32-bit integers. Logic beyond that is small: ComputeBuffer manages
 * the lifetime of its handle, SetData works out an element size, and the target setters check
 * their argument first. ComputeBuffer keeps its state in nativeBuffer, where zero stands for no
 * engine buffer; GL and Graphics hold no fields of their own.
 */
#include "ScriptAPI/Rendering/Graphics.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Mesh.h"

// The engine's names of the records that cross by address.
struct ColorRGBA;
struct Matrix4x4f;
struct RenderBufferRef;

namespace KavelEngine
{
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

// ---- GL ---------------------------------------------------------------------

void GL::Vertex3(float x, float y, float z)
{
    // The function type and the signature text describe the same call and have to change together:
    // three floats in one, three System.Single in the other.
    KV_BINDING(void(float, float, float), "KavelEngine.GL::Vertex3(System.Single,System.Single,System.Single)")
    (x, y, z);
}

void GL::TexCoord2(float x, float y)
{
    KV_BINDING(void(float, float), "KavelEngine.GL::TexCoord2(System.Single,System.Single)")(x, y);
}

void GL::MultiTexCoord2(int32_t unit, float x, float y)
{
    KV_BINDING(void(int32_t, float, float), "KavelEngine.GL::MultiTexCoord2(System.Int32,System.Single,System.Single)")
    (unit, x, y);
}

// The mode is passed on unchecked by both Begin and this method, so a refusal of an unsupported
// mode comes from the engine call.
void GL::BeginInternal(int32_t mode)
{
    KV_BINDING(void(int32_t), "KavelEngine.GL::BeginInternal(System.Int32)")(mode);
}

void GL::End()
{
    KV_BINDING(void(), "KavelEngine.GL::End()")();
}

void GL::LoadOrtho()
{
    KV_BINDING(void(), "KavelEngine.GL::LoadOrtho()")();
}

void GL::INTERNAL_CALL_LoadProjectionMatrix(Matrix4x4& mat)
{
    // The record crosses by address and as const, so the engine only reads it. On the way through
    // LoadProjectionMatrix, mat is that method's own by-value copy, which lives until this call
    // returns.
    KV_BINDING(void(const Matrix4x4f*), "KavelEngine.GL::INTERNAL_CALL_LoadProjectionMatrix(KavelEngine.Matrix4x4&)")
    (&ToBindingRecord<const Matrix4x4f>(mat));
}

void GL::LoadIdentity()
{
    KV_BINDING(void(), "KavelEngine.GL::LoadIdentity()")();
}

void GL::PushMatrix()
{
    KV_BINDING(void(), "KavelEngine.GL::PushMatrix()")();
}

void GL::PopMatrix()
{
    KV_BINDING(void(), "KavelEngine.GL::PopMatrix()")();
}

void GL::INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, Color& backgroundColor, float depth)
{
    // Both Clear overloads end here by way of Internal_Clear. The shorter one supplies the depth,
    // so Clear(true, false, c) arrives as true, false, the address of a copy of c, and 1.0. Colour
    // and depth are handed over even when their flags are false.
    KV_BINDING(void(bool, bool, const ColorRGBA*, float),
               "KavelEngine.GL::INTERNAL_CALL_Internal_Clear(System.Boolean,System.Boolean,KavelEngine.Color&,"
               "System.Single)")
    (clearDepth, clearColor, &ToBindingRecord<const ColorRGBA>(backgroundColor), depth);
}

// ---- ComputeBuffer ----------------------------------------------------------

void ComputeBuffer::ctor(int32_t count, int32_t stride, ComputeBufferType type)
{
    // The object starts out in the "no engine buffer" state. InitBuffer returns nothing and is
    // given the object itself, so the handle is not assigned from a result here.
    nativeBuffer = {0};
    InitBuffer(this, count, stride, type);
}

void ComputeBuffer::Dispose()
{
    // The runtime offers no way to withdraw from finalisation; the finaliser
    // then finds no engine buffer and does nothing.
    Dispose(true);
}

void ComputeBuffer::Dispose(bool)
{
    // The engine is given the object, not the handle, so the field must still hold its value
    // during this call. Clearing it first would leave nothing to identify the buffer to destroy.
    DestroyBuffer(this);
    // Zero marks the buffer as disposed. A second Dispose, or the finaliser afterwards, repeats
    // the engine call with an empty handle, and SetRandomWriteTarget uses the same value to refuse
    // the buffer.
    nativeBuffer = {0};
}

// System.Object's finaliser, which the closing step runs, does nothing, so a
// raise from the disposal step simply goes on to the runtime.
void ComputeBuffer::Finalize()
{
    // Runs the same steps as an explicit Dispose, since the flag is ignored; false only marks the
    // call as coming from the finaliser.
    Dispose(false);
}

// Derives the element size from the array's runtime class, so script callers pass only the array
// and cannot give a size that disagrees with it.
void ComputeBuffer::SetData(srt::ArrayBase* data)
{
    // The null check has to come first because the class is read through the array pointer.
    const srt::Class* elementClass = srt::Checked(data)->klass->elementClass;
    // Arrays of reference types are refused, as their elements are object references and not the
    // data itself. The null test comes first so that IsValueType is not called on a missing
    // element class.
    if (elementClass == nullptr || !elementClass->IsValueType())
        srt::RaiseArgument("The array's elements have no unmanaged layout.");
    // Only the size of one element is passed; the length travels with the array object. For 100
    // System.Int32 values elemSize is 4, which makes 400 bytes of data.
    InternalSetData(data, static_cast<int32_t>(elementClass->valueSize));
}

void ComputeBuffer::InitBuffer(ComputeBuffer* buf, int32_t count, int32_t stride, ComputeBufferType type)
{
    // This is a static method in script terms, so the buffer appears in the signature text as an
    // ordinary first parameter. The type crosses as its number, for example 256 for DrawIndirect,
    // while the text still names the enum.
    KV_BINDING(void(ScriptingObject*, int32_t, int32_t, int32_t),
               "KavelEngine.ComputeBuffer::InitBuffer(KavelEngine.ComputeBuffer,System.Int32,System.Int32,"
               "KavelEngine.ComputeBufferType)")
    (ToBinding(buf), count, stride, static_cast<int32_t>(type));
}

void ComputeBuffer::DestroyBuffer(ComputeBuffer* buf)
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.ComputeBuffer::DestroyBuffer(KavelEngine.ComputeBuffer)")
    (ToBinding(buf));
}

void ComputeBuffer::InternalSetData(srt::ArrayBase* data, int32_t elemSize)
{
    // An instance method: the text lists two parameters but the function type has three, because
    // the object itself goes first. Leaving it out would shift the other arguments by one place.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, int32_t),
               "KavelEngine.ComputeBuffer::InternalSetData(System.Array,System.Int32)")
    (ToBinding(this), ToBinding(data), elemSize);
}

void ComputeBuffer::CopyCount(ComputeBuffer* src, ComputeBuffer* dst, int32_t dstOffset)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, int32_t),
               "KavelEngine.ComputeBuffer::CopyCount(KavelEngine.ComputeBuffer,KavelEngine.ComputeBuffer,"
               "System.Int32)")
    (ToBinding(src), ToBinding(dst), dstOffset);
}

// ---- Graphics ---------------------------------------------------------------

void Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(Mesh* mesh, Matrix4x4& matrix, int32_t subsetIndex)
{
    // The index is passed on as given. DrawMeshNow sends -1 to ask for every sub-mesh, so negative
    // values must not be filtered out here.
    KV_BINDING(void(ScriptingObject*, const Matrix4x4f*, int32_t),
               "KavelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(KavelEngine.Mesh,KavelEngine.Matrix4x4&,"
               "System.Int32)")
    (ToBinding(mesh), &ToBindingRecord<const Matrix4x4f>(matrix), subsetIndex);
}

// The overload without a material is a binding in its own right; the ones with a material go to
// Internal_BlitMaterial instead.
void Graphics::Blit(Texture* source, RenderTexture* dest)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.Graphics::Blit(KavelEngine.Texture,KavelEngine.RenderTexture)")
    (ToBinding(source), ToBinding(dest));
}

void Graphics::Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, bool setRT)
{
    // Blit with a material but no pass arrives with pass -1, meaning every pass. Both material
    // overloads of Blit send true for setRT, so the destination is bound as part of the call.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*, int32_t, bool),
               "KavelEngine.Graphics::Internal_BlitMaterial(KavelEngine.Texture,KavelEngine.RenderTexture,"
               "KavelEngine.Material,System.Int32,System.Boolean)")
    (ToBinding(source), ToBinding(dest), ToBinding(mat), pass, setRT);
}

void Graphics::Internal_BlitMultiTap(Texture* source, RenderTexture* dest, Material* mat, srt::Array<Vector2>* offsets)
{
    // The offsets cross as the array object and not as a pointer to the first element, so no
    // separate count is needed.
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, ScriptingObject*, ScriptingObject*),
               "KavelEngine.Graphics::Internal_BlitMultiTap(KavelEngine.Texture,KavelEngine.RenderTexture,"
               "KavelEngine.Material,KavelEngine.Vector2[])")
    (ToBinding(source), ToBinding(dest), ToBinding(mat), ToBinding(offsets));
}

void Graphics::Internal_SetNullRT()
{
    KV_BINDING(void(), "KavelEngine.Graphics::Internal_SetNullRT()")();
}

void Graphics::Internal_SetRTSimple(RenderBuffer& color, RenderBuffer& depth, int32_t mip, CubemapFace face,
                                    int32_t depthSlice)
{
    // Both buffers are records passed by address and only read. The face crosses as its signed
    // number, so CubemapFace::Unknown reaches the engine as -1.
    KV_BINDING(void(const RenderBufferRef*, const RenderBufferRef*, int32_t, int32_t, int32_t),
               "KavelEngine.Graphics::Internal_SetRTSimple(KavelEngine.RenderBuffer&,KavelEngine.RenderBuffer&,"
               "System.Int32,KavelEngine.CubemapFace,System.Int32)")
    (&ToBindingRecord<const RenderBufferRef>(color), &ToBindingRecord<const RenderBufferRef>(depth), mip,
     static_cast<int32_t>(face), depthSlice);
}

// Turns a texture into the pair of buffers the engine binding wants. SetRenderTarget(rt) comes
// through here with mip 0, face Unknown and slice 0.
void Graphics::SetRenderTargetImpl(RenderTexture* rt, int32_t mipLevel, CubemapFace face, int32_t depthSlice)
{
    // The engine's own object test is used in place of a comparison with nullptr, because a
    // destroyed texture can still have a non-null script object. A plain pointer test would let it
    // through to the buffer getters below.
    if (!KavelEngine::Object::op_Implicit(rt))
    {
        Internal_SetNullRT();
        // Mip, face and slice have no meaning for the screen and are dropped.
        return;
    }
    // Named locals are needed because Internal_SetRTSimple takes non-const references, which
    // cannot bind to temporaries. They stay alive until the binding has returned.
    RenderBuffer color = rt->get_colorBuffer();
    RenderBuffer depth = rt->get_depthBuffer();
    Internal_SetRTSimple(color, depth, mipLevel, face, depthSlice);
}

void Graphics::DrawProceduralIndirect(MeshTopology topology, ComputeBuffer* bufferWithArgs, int32_t argsOffset)
{
    // The overload without an offset sends 0. The offset is passed on unscaled.
    KV_BINDING(void(int32_t, ScriptingObject*, int32_t),
               "KavelEngine.Graphics::DrawProceduralIndirect(KavelEngine.MeshTopology,KavelEngine.ComputeBuffer,"
               "System.Int32)")
    (static_cast<int32_t>(topology), ToBinding(bufferWithArgs), argsOffset);
}

void Graphics::ClearRandomWriteTargets()
{
    KV_BINDING(void(), "KavelEngine.Graphics::ClearRandomWriteTargets()")();
}

void Graphics::Internal_SetRandomWriteTargetBuffer(int32_t index, ComputeBuffer* uav, bool preserveCounterValue)
{
    // The index and the flag go through unchanged; the checks on the buffer are made in
    // SetRandomWriteTarget, the public way in.
    KV_BINDING(void(int32_t, ScriptingObject*, bool),
               "KavelEngine.Graphics::Internal_SetRandomWriteTargetBuffer(System.Int32,KavelEngine.ComputeBuffer,"
               "System.Boolean)")
    (index, ToBinding(uav), preserveCounterValue);
}

void Graphics::SetRandomWriteTarget(int32_t index, ComputeBuffer* uav, bool preserveCounterValue)
{
    // This test must stay ahead of the next one, which reads a field of the buffer.
    if (uav == nullptr)
        srt::RaiseArgumentNull("uav");
    // Catches a buffer whose handle Dispose has set back to zero, though the script still holds
    // the object.
    if (uav->nativeBuffer.value == 0)
        srt::Raise("System", "ObjectDisposedException", "uav");
    Internal_SetRandomWriteTargetBuffer(index, uav, preserveCounterValue);
}

// ---- Registration -----------------------------------------------------------

void ComputeBuffer::RegisterClass(srt::ClassBuilder<ComputeBuffer>& c)
{
    using DisposeAll = void (ComputeBuffer::*)();
    using DisposeFlag = void (ComputeBuffer::*)(bool);
    // The handle is registered as a private field, which keeps script code from changing the value
    // that disposal and the checks above depend on.
    c.field<&ComputeBuffer::nativeBuffer>("nativeBuffer", srt::Private);
    c.constructor<&ComputeBuffer::ctor>();
    c.finalizer<&ComputeBuffer::Finalize>();
    // Both overloads are registered as Dispose and differ only in their parameters. The casts
    // select which C++ function is meant; without them the address would be ambiguous. Scripts can
    // call the one without a flag, while the other is private.
    c.method<static_cast<DisposeAll>(&ComputeBuffer::Dispose)>("Dispose");
    c.method<static_cast<DisposeFlag>(&ComputeBuffer::Dispose)>("Dispose", srt::Private);
    c.method<&ComputeBuffer::Release>("Release");
    c.method<&ComputeBuffer::SetData>("SetData");
    c.method<&ComputeBuffer::InitBuffer>("InitBuffer", srt::Private);
    c.method<&ComputeBuffer::DestroyBuffer>("DestroyBuffer", srt::Private);
    c.method<&ComputeBuffer::InternalSetData>("InternalSetData", srt::Private);
    c.method<&ComputeBuffer::CopyCount>("CopyCount");
}

void GL::RegisterClass(srt::ClassBuilder<GL>& c)
{
    using ClearDefault = void (*)(bool, bool, Color);
    using ClearFull = void (*)(bool, bool, Color, float);
    // Abstract and sealed together are how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // Scripts see the same values as the C++ constants, and Begin hands them to the engine
    // unchanged, so a change to one of them changes the mode that is requested.
    c.constant("LINES", LINES);
    c.constant("TRIANGLES", TRIANGLES);
    c.constant("TRIANGLE_STRIP", TRIANGLE_STRIP);
    c.constant("QUADS", QUADS);
    c.method<&GL::Vertex3>("Vertex3");
    c.method<&GL::TexCoord2>("TexCoord2");
    c.method<&GL::MultiTexCoord2>("MultiTexCoord2");
    c.method<&GL::Begin>("Begin");
    c.method<&GL::BeginInternal>("BeginInternal", srt::Private);
    c.method<&GL::End>("End");
    c.method<&GL::LoadOrtho>("LoadOrtho");
    c.method<&GL::LoadProjectionMatrix>("LoadProjectionMatrix");
    c.method<&GL::INTERNAL_CALL_LoadProjectionMatrix>("INTERNAL_CALL_LoadProjectionMatrix", srt::Private);
    c.method<&GL::LoadIdentity>("LoadIdentity");
    c.method<&GL::PushMatrix>("PushMatrix");
    c.method<&GL::PopMatrix>("PopMatrix");
    // The two Clear overloads share one script name, so each needs a cast to the exact function
    // type, defined at the top of this method.
    c.method<static_cast<ClearDefault>(&GL::Clear)>("Clear");
    c.method<static_cast<ClearFull>(&GL::Clear)>("Clear");
    c.method<&GL::Internal_Clear>("Internal_Clear", srt::Private);
    c.method<&GL::INTERNAL_CALL_Internal_Clear>("INTERNAL_CALL_Internal_Clear", srt::Private);
}

void Graphics::RegisterClass(srt::ClassBuilder<Graphics>& c)
{
    using BlitPlain = void (*)(Texture*, RenderTexture*);
    using BlitAll = void (*)(Texture*, RenderTexture*, Material*);
    using BlitPass = void (*)(Texture*, RenderTexture*, Material*, int32_t);
    using TargetBuffers = void (*)(RenderBuffer, RenderBuffer, int32_t, CubemapFace, int32_t);
    using TargetTexture = void (*)(RenderTexture*, int32_t, CubemapFace, int32_t);
    // The methods scripts call and the bindings beneath them are both registered; the Internal
    // ones are private so that scripts go through the wrappers with their defaults and checks.
    c.method<&Graphics::DrawMeshNow>("DrawMeshNow");
    c.method<&Graphics::Internal_DrawMeshNow2>("Internal_DrawMeshNow2", srt::Private);
    c.method<&Graphics::INTERNAL_CALL_Internal_DrawMeshNow2>("INTERNAL_CALL_Internal_DrawMeshNow2", srt::Private);
    c.method<static_cast<BlitPlain>(&Graphics::Blit)>("Blit");
    c.method<static_cast<BlitAll>(&Graphics::Blit)>("Blit");
    c.method<static_cast<BlitPass>(&Graphics::Blit)>("Blit");
    c.method<&Graphics::Internal_BlitMaterial>("Internal_BlitMaterial", srt::Private);
    c.method<&Graphics::BlitMultiTap>("BlitMultiTap");
    c.method<&Graphics::Internal_BlitMultiTap>("Internal_BlitMultiTap", srt::Private);
    c.method<&Graphics::Internal_SetNullRT>("Internal_SetNullRT", srt::Private);
    c.method<&Graphics::Internal_SetRTSimple>("Internal_SetRTSimple", srt::Private);
    // Both overloads stay private. Scripts reach the texture form through SetRenderTarget.
    c.method<static_cast<TargetBuffers>(&Graphics::SetRenderTargetImpl)>("SetRenderTargetImpl", srt::Private);
    c.method<static_cast<TargetTexture>(&Graphics::SetRenderTargetImpl)>("SetRenderTargetImpl", srt::Private);
    c.method<&Graphics::SetRenderTarget>("SetRenderTarget");
    using IndirectFull = void (*)(MeshTopology, ComputeBuffer*, int32_t);
    // Makes Graphics a static class to scripts, as with GL.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    using IndirectDefault = void (*)(MeshTopology, ComputeBuffer*);
    using TargetDefault = void (*)(int32_t, ComputeBuffer*);
    using TargetFull = void (*)(int32_t, ComputeBuffer*, bool);
    c.method<static_cast<IndirectFull>(&Graphics::DrawProceduralIndirect)>("DrawProceduralIndirect");
    c.method<static_cast<IndirectDefault>(&Graphics::DrawProceduralIndirect)>("DrawProceduralIndirect");
    c.method<&Graphics::ClearRandomWriteTargets>("ClearRandomWriteTargets");
    c.method<&Graphics::Internal_SetRandomWriteTargetBuffer>("Internal_SetRandomWriteTargetBuffer", srt::Private);
    // The short form forwards with preserveCounterValue set to false, so both forms pass the same
    // null and disposed checks.
    c.method<static_cast<TargetDefault>(&Graphics::SetRandomWriteTarget)>("SetRandomWriteTarget");
    c.method<static_cast<TargetFull>(&Graphics::SetRandomWriteTarget)>("SetRandomWriteTarget");
}
} // namespace KavelEngine

namespace kvapi
{
using namespace KavelEngine;

// Adds the enums and classes to the script image. The enum entries are written out by hand, so a
// new enumerator in the header stays unknown to scripts until it gets a line here too.
void RegisterGraphicsTypes(srt::ImageBuilder& image)
{
    image.add_enum<ComputeBufferType>("KavelEngine", "ComputeBufferType",
                                      [](srt::EnumBuilder<ComputeBufferType>& e)
                                      {
                                          e.value("Default", ComputeBufferType::Default);
                                          e.value("Raw", ComputeBufferType::Raw);
                                          e.value("Append", ComputeBufferType::Append);
                                          // The values are not consecutive: Counter is 4 and
                                          // DrawIndirect is 256. Taking each from the C++
                                          // enumerator keeps the gaps, which matter because the
                                          // number itself crosses to the engine.
                                          e.value("Counter", ComputeBufferType::Counter);
                                          e.value("DrawIndirect", ComputeBufferType::DrawIndirect);
                                          e.value("GPUMemory", ComputeBufferType::GPUMemory);
                                      });
    image.add_enum<MeshTopology>("KavelEngine", "MeshTopology",
                                 [](srt::EnumBuilder<MeshTopology>& e)
                                 {
                                     e.value("Triangles", MeshTopology::Triangles);
                                     // Quads is 2, as the numbering skips 1; position in this list
                                     // says nothing about the value.
                                     e.value("Quads", MeshTopology::Quads);
                                     e.value("Lines", MeshTopology::Lines);
                                     e.value("LineStrip", MeshTopology::LineStrip);
                                     e.value("Points", MeshTopology::Points);
                                 });
    image.add_enum<CubemapFace>("KavelEngine", "CubemapFace",
                                [](srt::EnumBuilder<CubemapFace>& e)
                                {
                                    // The only negative entry. It stands for no face and is what
                                    // SetRenderTarget passes.
                                    e.value("Unknown", CubemapFace::Unknown);
                                    e.value("PositiveX", CubemapFace::PositiveX);
                                    e.value("NegativeX", CubemapFace::NegativeX);
                                    e.value("PositiveY", CubemapFace::PositiveY);
                                    e.value("NegativeY", CubemapFace::NegativeY);
                                    e.value("PositiveZ", CubemapFace::PositiveZ);
                                    e.value("NegativeZ", CubemapFace::NegativeZ);
                                });
    image.add<ComputeBuffer>("KavelEngine", "ComputeBuffer");
    image.add<GL>("KavelEngine", "GL");
    image.add<Graphics>("KavelEngine", "Graphics");
}
} // namespace kvapi
