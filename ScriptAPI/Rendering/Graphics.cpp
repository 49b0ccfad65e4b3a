#include "ScriptAPI/Rendering/Graphics.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
using kvapi::ToBinding;

// ---- ComputeBuffer ----------------------------------------------------------

void ComputeBuffer::ctor(int32_t count, int32_t stride, ComputeBufferType type)
{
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
    DestroyBuffer(this);
    nativeBuffer = {0};
}

// System.Object's finaliser, which the closing step runs, does nothing, so a
// raise from the disposal step simply goes on to the runtime.
void ComputeBuffer::Finalize()
{
    Dispose(false);
}

void ComputeBuffer::SetData(srt::ArrayBase* data)
{
    const srt::Class* elementClass = srt::Checked(data)->klass->elementClass;
    if (elementClass == nullptr || !elementClass->IsValueType())
        srt::RaiseArgument("The array's elements have no unmanaged layout.");
    InternalSetData(data, static_cast<int32_t>(elementClass->valueSize));
}

void ComputeBuffer::InitBuffer(ComputeBuffer* buf, int32_t count, int32_t stride, ComputeBufferType type)
{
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

void Graphics::DrawProceduralIndirect(MeshTopology topology, ComputeBuffer* bufferWithArgs, int32_t argsOffset)
{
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
    KV_BINDING(void(int32_t, ScriptingObject*, bool),
               "KavelEngine.Graphics::Internal_SetRandomWriteTargetBuffer(System.Int32,KavelEngine.ComputeBuffer,"
               "System.Boolean)")
    (index, ToBinding(uav), preserveCounterValue);
}

void Graphics::SetRandomWriteTarget(int32_t index, ComputeBuffer* uav, bool preserveCounterValue)
{
    if (uav == nullptr)
        srt::RaiseArgumentNull("uav");
    if (uav->nativeBuffer.value == 0)
        srt::Raise("System", "ObjectDisposedException", "uav");
    Internal_SetRandomWriteTargetBuffer(index, uav, preserveCounterValue);
}

// ---- Registration -----------------------------------------------------------

void ComputeBuffer::RegisterClass(srt::ClassBuilder<ComputeBuffer>& c)
{
    using DisposeAll = void (ComputeBuffer::*)();
    using DisposeFlag = void (ComputeBuffer::*)(bool);
    c.field<&ComputeBuffer::nativeBuffer>("nativeBuffer", srt::Private);
    c.constructor<&ComputeBuffer::ctor>();
    c.finalizer<&ComputeBuffer::Finalize>();
    c.method<static_cast<DisposeAll>(&ComputeBuffer::Dispose)>("Dispose");
    c.method<static_cast<DisposeFlag>(&ComputeBuffer::Dispose)>("Dispose", srt::Private);
    c.method<&ComputeBuffer::Release>("Release");
    c.method<&ComputeBuffer::SetData>("SetData");
    c.method<&ComputeBuffer::InitBuffer>("InitBuffer", srt::Private);
    c.method<&ComputeBuffer::DestroyBuffer>("DestroyBuffer", srt::Private);
    c.method<&ComputeBuffer::InternalSetData>("InternalSetData", srt::Private);
    c.method<&ComputeBuffer::CopyCount>("CopyCount");
}

void Graphics::RegisterClass(srt::ClassBuilder<Graphics>& c)
{
    using IndirectFull = void (*)(MeshTopology, ComputeBuffer*, int32_t);
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    using IndirectDefault = void (*)(MeshTopology, ComputeBuffer*);
    using TargetDefault = void (*)(int32_t, ComputeBuffer*);
    using TargetFull = void (*)(int32_t, ComputeBuffer*, bool);
    c.method<static_cast<IndirectFull>(&Graphics::DrawProceduralIndirect)>("DrawProceduralIndirect");
    c.method<static_cast<IndirectDefault>(&Graphics::DrawProceduralIndirect)>("DrawProceduralIndirect");
    c.method<&Graphics::ClearRandomWriteTargets>("ClearRandomWriteTargets");
    c.method<&Graphics::Internal_SetRandomWriteTargetBuffer>("Internal_SetRandomWriteTargetBuffer", srt::Private);
    c.method<static_cast<TargetDefault>(&Graphics::SetRandomWriteTarget)>("SetRandomWriteTarget");
    c.method<static_cast<TargetFull>(&Graphics::SetRandomWriteTarget)>("SetRandomWriteTarget");
}
} // namespace KavelEngine

namespace kvapi
{
using namespace KavelEngine;

void RegisterGraphicsTypes(srt::ImageBuilder& image)
{
    image.add_enum<ComputeBufferType>("KavelEngine", "ComputeBufferType",
                                      [](srt::EnumBuilder<ComputeBufferType>& e)
                                      {
                                          e.value("Default", ComputeBufferType::Default);
                                          e.value("Raw", ComputeBufferType::Raw);
                                          e.value("Append", ComputeBufferType::Append);
                                          e.value("Counter", ComputeBufferType::Counter);
                                          e.value("DrawIndirect", ComputeBufferType::DrawIndirect);
                                          e.value("GPUMemory", ComputeBufferType::GPUMemory);
                                      });
    image.add_enum<MeshTopology>("KavelEngine", "MeshTopology",
                                 [](srt::EnumBuilder<MeshTopology>& e)
                                 {
                                     e.value("Triangles", MeshTopology::Triangles);
                                     e.value("Quads", MeshTopology::Quads);
                                     e.value("Lines", MeshTopology::Lines);
                                     e.value("LineStrip", MeshTopology::LineStrip);
                                     e.value("Points", MeshTopology::Points);
                                 });
    image.add<ComputeBuffer>("KavelEngine", "ComputeBuffer");
    image.add<Graphics>("KavelEngine", "Graphics");
}
} // namespace kvapi
