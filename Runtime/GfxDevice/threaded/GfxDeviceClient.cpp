/*
 * Turns graphics device calls into commands for a render thread, or passes them straight to the
 * real device. A state setter first updates the client's own copy, then tests m_Serialize: when
 * set, it appends an id and payload to m_CurrentStream; otherwise it calls m_RealDevice with real
 * handles. Objects created here are client records whose address is the handle, and commands carry
 * that address, so records must outlive the commands naming them. Calls needing an answer publish
 * and block in PublishAndWait. Taking thread ownership clears m_Serialize until the matching
 * release, with both handovers made through the stream.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

namespace
{
// Has to equal the r36 item of PresentFrame in the command table: PresentFrame copies exactly this
// many bytes from the caller's record, and a reader consumes as many as the table says.
constexpr uint32_t kPresentRecordSize = 36;

// Allocates the larger client record, not just a RenderSurface, because other methods cast the
// handle to GfxClientSurfaceRecord to reach realSurface and contentState. Zeroing leaves
// realSurface null until PointBackBuffersAtRealDevice fills it, and width and height at 0, which
// makes CurrentTargetSize ask the real record instead.
RenderSurfaceHandle NewBackBufferRecord(bool color)
{
    // Freed by the base destructor, like every back-buffer record.
    void* memory = KAVEL_MALLOC_ALIGNED(kMemGfxDevice, kGfxClientSurfaceRecordSize, 16);
    std::memset(memory, 0, kGfxClientSurfaceRecordSize);
    RenderSurfaceHandle record = static_cast<RenderSurfaceHandle>(memory);
    record->samples = 1;
    record->dim = kTexDim2D;
    record->colorSurface = color ? 1 : 0;
    record->backBuffer = 1;
    return record;
}

// A record of plain fields, written as one item.
// The program type of a linked GLSL program, which covers two stages.
constexpr int32_t kGpuProgramKindLinkedGLSL = 6;

// A stage's value block takes the layout's prepared size, rounded up to whole
// words; both the stream and the direct path use it, so the back end sees the
// same bytes either way.
uint32_t PreparedBlockSize(const GpuProgramParameters* layout)
{
    // Rounds up to a multiple of four: a prepared size of 13 gives (13 + 3) & ~3 = 16, while 16
    // stays 16. A null layout gives 0, which SetShadersMainThread writes as a size with no block
    // behind it.
    return layout != nullptr ? (uint32_t(layout->GetPreparedSize()) + 3u) & ~3u : 0u;
}

// The size is an upper bound, so whatever the layout leaves unwritten is zeroed.
void PrepareBlock(const GpuProgramParameters& layout, const ShaderPropertySheet* properties,
                  const ShaderPropertySheet* fallback, uint8_t* block, size_t size, int64_t patchBase = 0,
                  DisplayListPatchLists* patches = nullptr, bool* needsPatching = nullptr)
{
    // PrepareValues answers the end of what it wrote, and that end decides how much of the tail is
    // cleared below. The patch arguments stay at their defaults on the direct path and are filled
    // in while a list is being recorded.
    const uint8_t* end = layout.PrepareValues(properties, fallback, block, patchBase, patches, needsPatching);
    // The block comes from uninitialized memory or from a reservation in the stream, so without
    // this the back end would be handed whatever bytes were there before. With a size of 48 and 40
    // bytes written, the last 8 are zeroed.
    if (end < block + size)
        std::memset(block + (end - block), 0, size_t(block + size - end));
}

// The byte count is taken from the type, so T must have exactly the layout the command table
// gives. A plain array works too: int32_t[10] goes out as 40 bytes. A pointer passed here would
// send the pointer itself, not what it points at.
template <class Items, class T> void WriteRecord(Items& items, const T& record, uint32_t alignment = 4)
{
    items.template WriteFixed<sizeof(T)>(&record, alignment);
}

// The most bytes an item of this size and alignment takes, padding before it included.
constexpr uint64_t MaxItemBytes(uint64_t size, uint32_t alignment = 4)
{
    // Assumes that positions in the stream are multiples of four, so aligning to 8 skips at most 4
    // bytes. A 13-byte item counts as 16, and an 8-byte pointer aligned to 8 counts as 8 + 4 = 12.
    // Too low a result would let a cursor run past the space that was checked for it.
    return ((size + 3) & ~uint64_t(3)) + (alignment > 4 ? 4 : 0);
}

// A command whose payload is one record.
template <class T>
void WriteCommandRecord(GfxCommandWriter writer, GfxCommand id, const T& record, uint32_t alignment = 4)
{
    // The lambda is generic because it runs either over a cursor, when the whole command fits, or
    // over the writer item by item. It has run by the time WriteItems returns, so passing the
    // address of the caller's record is enough. A 16-byte record aligned to 8 is bounded by 4 + 20
    // = 24 bytes, id included.
    writer.WriteItems(
        MaxItemBytes(4) + MaxItemBytes(sizeof(T), alignment),
        [](auto& items, GfxCommand command, const T* payload, uint32_t payloadAlignment)
        {
            items.WriteCommand(command);
            WriteRecord(items, *payload, payloadAlignment);
        },
        id, &record, alignment);
}

// A command whose payload is one matrix.
void WriteMatrixCommand(GfxCommandWriter writer, GfxCommand id, const Matrix4x4f& matrix)
{
    // The id and sixteen floats are bounded by 4 + 64 = 68 bytes. The matrix is copied into the
    // stream during the call, so the caller may change it straight afterwards.
    writer.WriteItems(
        MaxItemBytes(4) + MaxItemBytes(64),
        [](auto& items, GfxCommand command, const float* values)
        {
            items.WriteCommand(command);
            items.WriteMat(values);
        },
        id, matrix.GetPtr());
}

// A command whose payload is one pointer.
void WritePointerCommand(GfxCommandWriter writer, GfxCommand id, const void* pointer)
{
    // Bounded by 4 + 12 = 16 bytes, as the pointer may need 4 bytes of padding after the id. What
    // is copied is the address alone, so the object has to stay alive until the command has run.
    writer.WriteItems(
        MaxItemBytes(4) + MaxItemBytes(8, 8),
        [](auto& items, GfxCommand command, const void* value)
        {
            items.WriteCommand(command);
            items.WritePtr(value);
        },
        id, pointer);
}
} // namespace

GfxDevice* CreateThreadedGfxDeviceClient(GfxDeviceRenderer renderer, uint32_t flags)
{
    return CreateThreadedGfxDeviceClient(renderer, flags, GfxDeviceClientOptions());
}

GfxDevice* CreateThreadedGfxDeviceClient(GfxDeviceRenderer renderer, uint32_t flags,
                                         const GfxDeviceClientOptions& options)
{
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    GfxDeviceClient* client = KavelNew<GfxDeviceClient>(kMemGfxDevice, threaded, flags, options);
    // A failed start leaves m_RealDevice null. The destructor relies on that to skip the Quit
    // handshake, which would otherwise wait for an answer from a worker that never started. The
    // threading mode is reset before the client goes away.
    if (!client->StartWorker(renderer, options.startRenderThread))
    {
        SetGfxThreadingMode(kGfxThreadingModeNone);
        KavelDelete(client, kMemGfxDevice);
        return nullptr;
    }
    // OnDeviceCreated runs on the calling thread, so a threaded client first takes the device over
    // from the render thread and hands it back afterwards. For an unthreaded client both ownership
    // calls return at once.
    client->AcquireThreadOwnership();
    client->GetRealDevice()->OnDeviceCreated(false);
    client->ReleaseThreadOwnership();
    return client;
}

// The constructing thread is remembered as the writer of the stream; CreateGpuProgram compares
// against it to decide whether it may write a command itself. Serializing starts on exactly when
// the client is threaded, and the real device does not exist until StartWorker.
GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t flags, const GfxDeviceClientOptions& options)
    : m_Flags(flags), m_Threaded(threaded), m_Serialize(threaded), m_WriterThread(GetCurrentThreadID())
{
    m_CubemapFace = -1;
    m_DepthSlice = 0;
    m_Contexts[0].stream = new ThreadedStreamBuffer();
    // The ring gets its memory in threaded mode alone, yet the stream object exists in both, so
    // that m_CurrentStream and the worker have a valid target either way.
    if (threaded)
        m_Contexts[0].stream->Create(ThreadedStreamBuffer::kModeRing, options.ringSize);
    m_Contexts[1].stream = new ThreadedStreamBuffer(ThreadedStreamBuffer::kModeGrowable, 0);
    m_CurrentStream = m_Contexts[0].stream;
    // Qualified on purpose: the client's own InvalidateState would go on to write a command or
    // call m_RealDevice, which is still null here. The matrix reset that the override also does is
    // therefore called separately.
    GfxDevice::InvalidateState();
    ResetMatrixState();
    // The worker is given the stream pointer, so the stream has to be created before it, and the
    // destructor deletes the worker before the streams.
    m_Worker = new GfxDeviceWorker(4, m_CurrentStream);
    m_BackBufferColor = NewBackBufferRecord(true);
    m_BackBufferDepth = NewBackBufferRecord(false);
    m_DeclarationCache = &AcquireThreadedVertexDeclarationCache();
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Comes first, while the stream, the worker and the real device still exist for whatever the
    // release has to send or call.
    ReleaseImmediateAndDefaultBuffers();
    // Skipped when the start failed. Otherwise Quit is the last command written and the wait ends
    // once it has been answered, so commands queued earlier have been consumed before the shared
    // objects below are taken apart.
    if (m_Threaded && m_RealDevice != nullptr)
    {
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(kGfxCmd_Quit);
        PublishAndWait();
    }
    // Only now: draws still queued for the render thread read the wrappers.
    ReleaseThreadedVertexDeclarationCache();
    m_DeclarationCache = nullptr;
    // The worker stops the render thread and destroys the real device.
    delete m_Worker;
    m_Worker = nullptr;
    // Cells of constant buffers never destroyed; their real buffers went with the device.
    for (ThreadedConstantBufferCell* cell : m_ConstantBufferCells)
        if (cell != nullptr)
            KavelDelete(cell, kMemGfxThread);
    // Streams go last, because the worker was built around one of them and is deleted above.
    for (GfxClientRecordingContext& context : m_Contexts)
    {
        delete context.stream;
        context.stream = nullptr;
    }
}

// Creates the real device and copies the values the client answers for itself. On failure nothing
// but the null m_RealDevice has been stored, which is what the caller and the destructor test.
bool GfxDeviceClient::StartWorker(GfxDeviceRenderer renderer, bool startThread)
{
    // A render thread is started when the client is threaded and the options ask for one. A
    // threaded client without a thread still writes commands, and PublishAndWait then replays them
    // on the calling thread.
    m_RealDevice =
        m_Worker->StartGfxWorkerThread(renderer, m_Threaded && startThread, (m_Flags & kGfxCreatePassOn) != 0);
    if (m_RealDevice == nullptr)
        return false;
    m_Renderer = m_RealDevice->GetRenderer();
    m_DeviceSetting = m_RealDevice->GetDeviceSetting();
    m_ThirdDeviceValue = m_RealDevice->GetThirdDeviceValue();
    m_FrameStamp = m_RealDevice->GetFrameStamp();
    PointBackBuffersAtRealDevice();
    return true;
}

// Stores the device's current back-buffer surfaces in the client's two records, whose addresses
// stay the same, so handles already given out remain good. SetActiveContext runs it again, so that
// the records follow what the device reports for the new context.
void GfxDeviceClient::PointBackBuffersAtRealDevice()
{
    reinterpret_cast<GfxClientSurfaceRecord*>(m_BackBufferColor)->realSurface =
        m_RealDevice->GetBackBufferColorSurface();
    reinterpret_cast<GfxClientSurfaceRecord*>(m_BackBufferDepth)->realSurface =
        m_RealDevice->GetBackBufferDepthSurface();
}

// Writers are made afresh for a command and hold just a stream pointer and a flag. Do not keep one
// across a change of m_CurrentStream or m_RecordingDepth: it would go on using the old stream, or
// choose the wrong form for a data block.
GfxCommandWriter GfxDeviceClient::Writer() const
{
    return GfxCommandWriter(*m_CurrentStream, m_RecordingDepth > 0);
}

// For commands whose payload is empty. Without publishing, the command waits in the stream until a
// later command publishes; its order relative to the others is kept, as they share one stream.
void GfxDeviceClient::WriteSimple(int32_t id, bool publish)
{
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(static_cast<GfxCommand>(id));
    if (publish)
        writer.Publish();
}

// Consumes one signal from the worker, so the command written last must be one the worker answers,
// marked PW in the command table. After a command that gives no signal, this would block for good
// or take the signal meant for another wait.
void GfxDeviceClient::PublishAndWait()
{
    m_CurrentStream->WriteSubmitData();
    if (m_Worker->GetThread() == nullptr)
    {
        // Without a render thread (a test's client) the caller replays what
        // it wrote, so that the reply it waits for exists.
        ThreadedStreamBuffer& stream = *m_CurrentStream;
        // Position and base are both compared, because in a ring the two positions can be equal
        // while the bases differ, and then the reader has not caught up with the writer.
        while (stream.GetReadPosition() != stream.GetWritePosition() || stream.GetReadBase() != stream.GetWriteBase())
            m_Worker->ExecuteGfxCommand(stream);
    }
    // With a render thread this is where the caller sleeps. Without one, the replay above has
    // already raised the signal, so the wait returns at once.
    m_Worker->WaitForSignal();
}

// --- Object, state and matrices ---

void GfxDeviceClient::ResetMatrixState()
{
    // The world and projection matrices are members, while view, device projection and
    // view-projection live in the built-in shader values; both places have to be reset together or
    // derived matrices would mix old and new.
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    for (int matrix : {kBuiltinMatrixView, kBuiltinMatrixDeviceProjection, kBuiltinMatrixViewProjection})
        m_BuiltinValues.matrices[matrix].SetIdentity();
    // The flags are added to what is already set, so a change still waiting to be picked up is not
    // lost.
    m_TransformDirtyFlags |= kViewChanged | kProjectionChanged;
    m_WorldMatrixDirty = true;
}

void GfxDeviceClient::InvalidateState()
{
    // The client's state is reset at once and the real device's when the command runs. Later
    // setters are queued behind that command, so both sides end with the same state.
    GfxDevice::InvalidateState();
    ResetMatrixState();
    if (m_Serialize)
        WriteSimple(kGfxCmd_InvalidateState, false);
    else
        m_RealDevice->InvalidateState();
}

int32_t GfxDeviceClient::GetDeviceLevel() const
{
    // Answers 0 until StartWorker has stored a device. The device is asked directly from the
    // calling thread, with no command and no wait.
    return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0;
}

void GfxDeviceClient::SetDeviceSetting(int32_t value)
{
    GfxDevice::SetDeviceSetting(value);
    // This shape recurs through the file: returning the void call ends the direct path here, and
    // what follows is the queued path. The client's copy is updated before the branch, so it is
    // right on both.
    if (!m_Serialize)
        return m_RealDevice->SetDeviceSetting(value);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetDeviceSetting);
    writer.WriteI32(value);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil)
{
    // Color and depth are marked separately, so clearing one does not claim content for the other.
    // Stencil counts as depth because both belong to the one depth surface. State 1 stands for a
    // cleared target, and nothing is marked outside a frame.
    MarkActiveTargets(1, (clearFlags & kGfxClearColor) != 0, (clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0);
    if (!m_Serialize)
        return m_RealDevice->Clear(clearFlags, color, depth, stencil);
    // The color is copied by value, since the caller's array may be gone by the time the command
    // runs. Flags, four color floats, depth and stencil make 4 + 16 + 4 + 4 = 28 bytes, the r28 of
    // the table.
    const GfxClearRecord record{clearFlags, {color[0], color[1], color[2], color[3]}, depth, stencil};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_Clear);
    WriteRecord(writer, record);
    writer.Publish();
}

void GfxDeviceClient::SetInvertProjection(bool invert)
{
    // An unchanged value costs neither a recomputation nor a command. This holds on both paths, so
    // the flag must stay equal to what the real device was last told.
    if (invert == m_InvertProjection)
        return;
    // While this flag is up, UpdateViewProjectionMatrix stops after the base's own work. A virtual
    // call made from inside the base setter therefore sends no command beside the one written
    // below.
    m_InMatrixSetter = true;
    GfxDevice::SetInvertProjection(invert);
    m_InMatrixSetter = false;
    if (!m_Serialize)
        return m_RealDevice->SetInvertProjection(invert);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetInvertProjection);
    writer.WriteI32(invert ? 1 : 0);
}

void GfxDeviceClient::BlendBarrier()
{
    if (m_Serialize)
        WriteSimple(kGfxCmd_BlendBarrier, false);
    else
        m_RealDevice->BlendBarrier();
}

// Keeps one record per distinct description and hands its address out as the state handle. A
// std::map suits this because its nodes do not move when others are inserted; a container that
// relocates its elements would break handles and the addresses already in the stream.
template <class Desc, class State>
State* GfxDeviceClient::FindOrCreateState(std::map<Desc, GfxClientStateRecord<Desc, State>, BytewiseLess<Desc>>& map,
                                          const Desc& desc, int32_t command)
{
    // A second request for the same description gets the same handle and sends nothing. The real
    // state may not have been created yet at that point, which does no harm to queued use, as
    // commands run in the order they were written.
    const auto found = map.find(desc);
    if (found != map.end())
        return reinterpret_cast<State*>(&found->second);
    GfxClientStateRecord<Desc, State>& record = map[desc];
    // Filled in before the command goes out: the payload is just the record's address, so the
    // description has to be readable through it from the moment of publishing.
    record.desc = desc;
    if (!m_Serialize)
    {
        // The descriptor type picks the create call at compile time. Raster is the final else, so
        // a further descriptor type needs its own branch, or it would be passed to
        // CreateRasterState.
        if constexpr (std::is_same_v<Desc, BlendStateDesc>)
            record.deviceState = m_RealDevice->CreateBlendState(desc);
        else if constexpr (std::is_same_v<Desc, DepthStateDesc>)
            record.deviceState = m_RealDevice->CreateDepthState(desc);
        else if constexpr (std::is_same_v<Desc, StencilStateDesc>)
            record.deviceState = m_RealDevice->CreateStencilState(desc);
        else
            record.deviceState = m_RealDevice->CreateRasterState(desc);
    }
    else
    {
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(static_cast<GfxCommand>(command));
        writer.WritePtr(&record);
        // Published at once, so the render thread can create the state without waiting for a later
        // command to publish.
        writer.Publish();
    }
    return reinterpret_cast<State*>(&record);
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const BlendStateDesc& state)
{
    return FindOrCreateState(m_BlendStates, state, kGfxCmd_CreateBlendState);
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const DepthStateDesc& state)
{
    return FindOrCreateState(m_DepthStates, state, kGfxCmd_CreateDepthState);
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const StencilStateDesc& state)
{
    return FindOrCreateState(m_StencilStates, state, kGfxCmd_CreateStencilState);
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const RasterStateDesc& state)
{
    return FindOrCreateState(m_RasterStates, state, kGfxCmd_CreateRasterState);
}

namespace
{
// The real device's state held in a client state record; null for null.
template <class Desc, class State> const State* RealState(const State* clientRecord)
{
    // Undoes the cast made when the handle was given out. It is used on the direct path alone; the
    // queued path sends the client record's own address.
    if (clientRecord == nullptr)
        return nullptr;
    return reinterpret_cast<const GfxClientStateRecord<Desc, State>*>(clientRecord)->deviceState;
}
} // namespace

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    if (!m_Serialize)
        return m_RealDevice->SetBlendState(RealState<BlendStateDesc>(state));
    // The client record is sent rather than its deviceState, because that field may still be
    // unfilled when this is written. By the time the command runs, the earlier create command has
    // been processed.
    WritePointerCommand(Writer(), kGfxCmd_SetBlendState, state);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (!m_Serialize)
        return m_RealDevice->SetRasterState(RealState<RasterStateDesc>(state));
    WritePointerCommand(Writer(), kGfxCmd_SetRasterState, state);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (!m_Serialize)
        return m_RealDevice->SetDepthState(RealState<DepthStateDesc>(state));
    WritePointerCommand(Writer(), kGfxCmd_SetDepthState, state);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    if (!m_Serialize)
        return m_RealDevice->SetStencilState(RealState<StencilStateDesc>(state), stencilRef);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetStencilState);
    writer.WritePtr(state);
    writer.WriteI32(stencilRef);
}

void GfxDeviceClient::SetStencilRefBits(int32_t bits)
{
    // Nothing is sent to the real device here: the bits are kept in the base and in the current
    // recording context.
    GfxDevice::SetStencilRefBits(bits);
    m_CurrentContext->stencilRefBits = bits;
}

void GfxDeviceClient::SetSRGBWrite(bool enabled)
{
    m_SRGBWrite = enabled;
    if (!m_Serialize)
        return m_RealDevice->SetSRGBWrite(enabled);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetSRGBWrite);
    writer.WriteI32(enabled ? 1 : 0);
}

void GfxDeviceClient::SetBackfaceMode(bool backface)
{
    m_UserBackfaceMode = backface;
    if (!m_Serialize)
        return m_RealDevice->SetBackfaceMode(backface);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetBackfaceMode);
    writer.WriteI32(backface ? 1 : 0);
}

void GfxDeviceClient::SetForceCullMode(int32_t cullMode)
{
    m_ForceCullMode = cullMode;
    if (!m_Serialize)
        return m_RealDevice->SetForceCullMode(cullMode);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetForceCullMode);
    writer.WriteI32(cullMode);
}

void GfxDeviceClient::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    if (!m_Serialize)
        return m_RealDevice->SetWireframe(wireframe);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetWireframe);
    writer.WriteI32(wireframe ? 1 : 0);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The base behaviour, in place: through the base it costs two calls for
    // every recorded draw, and a frame that keeps this thread's values
    // across them.
    m_WorldMatrix = matrix;
    // Marks values derived from the world matrix as stale, so that they are worked out again when
    // next needed instead of on each call.
    m_WorldMatrixDirty = true;
    if (!m_Serialize)
        return m_RealDevice->SetWorldMatrix(matrix);
    WriteMatrixCommand(Writer(), kGfxCmd_SetWorldMatrix, matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    // The base updates its product through the virtual call; the real device
    // derives its own from the matrix it is sent.
    m_InMatrixSetter = true;
    GfxDevice::SetViewMatrix(matrix);
    m_InMatrixSetter = false;
    if (!m_Serialize)
        return m_RealDevice->SetViewMatrix(matrix);
    WriteMatrixCommand(Writer(), kGfxCmd_SetViewMatrix, matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (!m_Serialize)
        return m_RealDevice->SetProjectionMatrix(matrix);
    WriteMatrixCommand(Writer(), kGfxCmd_SetProjectionMatrix, matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    // Reached from inside a setter that will send its own matrix or flag, from which the real
    // device derives the product by itself. Sending this command too would repeat that work.
    if (m_InMatrixSetter)
        return;
    if (!m_Serialize)
        return m_RealDevice->UpdateViewProjectionMatrix();
    WriteSimple(kGfxCmd_UpdateViewProjectionMatrix, false);
}

void GfxDeviceClient::SetInvertWinding(bool invert)
{
    if (!m_Serialize)
        return m_RealDevice->SetInvertWinding(invert);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetInvertWinding);
    // A b8 item goes out through WriteI32, so it occupies four bytes in the stream like an i32.
    writer.WriteB8(invert);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (!m_Serialize)
        return m_RealDevice->SetViewport(rect);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetViewport);
    WriteRecord(writer, rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    // Records that a scissor is in force, whatever its rectangle; DisableScissor resets this and
    // leaves the rectangle as it was.
    m_ScissorState = 1;
    if (!m_Serialize)
        return m_RealDevice->SetScissorRect(rect);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetScissorRect);
    WriteRecord(writer, rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (!m_Serialize)
        return m_RealDevice->DisableScissor();
    WriteSimple(kGfxCmd_DisableScissor, false);
}

void GfxDeviceClient::SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* textures)
{
    if (!m_Serialize)
        return m_RealDevice->SetTextures(stage, count, textures);
    // A negative count becomes 0 before use. It enters the size below as an unsigned 64-bit
    // factor, where a negative number would turn into a huge one, and the count in the header has
    // to agree with the bindings that follow.
    const int32_t bindings = count > 0 ? count : 0;
    // The bound covers the id, the two-word header and 12 bytes for each binding: two bindings
    // give 4 + 8 + 24 = 36 bytes. The bindings are copied before the call returns, so the caller's
    // array need not outlive it.
    Writer().WriteItems(
        MaxItemBytes(4) + MaxItemBytes(8) + uint64_t(bindings) * MaxItemBytes(sizeof(GfxTextureBinding)),
        [](auto& items, ShaderType shaderStage, int32_t n, const GfxTextureBinding* bound)
        {
            items.WriteCommand(kGfxCmd_SetTextures);
            // In place, as the draw header.
            if (int32_t* header = static_cast<int32_t*>(items.Reserve(2 * sizeof(int32_t), 4)))
                header[0] = shaderStage, header[1] = n;
            // Bindings are written one by one as separate r12 items, since the table describes
            // them as a group repeated n times and not as one block.
            for (int32_t i = 0; i < n; ++i)
                WriteRecord(items, bound[i]);
        },
        stage, bindings, textures);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, TextureDimension dimension, int32_t filterMode,
                                       int32_t wrapMode, int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace,
                                       float mipBias, int32_t extraSamplerValue)
{
    // m_Threaded stays set while a threaded client owns the device, so such a client sends this
    // through the stream even when other setters go direct. The same test guards the texture
    // upload and copy calls below.
    if (!m_Threaded && !m_Serialize)
        return m_RealDevice->SetTextureParams(texture, dimension, filterMode, wrapMode, anisoLevel, hasMipMaps,
                                              colorSpace, mipBias, extraSamplerValue);
    // Fields sit in the order of the 36-byte record in the table: five integers, the bias, one
    // flag byte with three bytes of padding, then two more integers, or 20 + 4 + 4 + 8. The
    // padding is zeroed by the empty braces.
    const GfxTextureParamsRecord record{int32_t(texture),
                                        dimension,
                                        filterMode,
                                        wrapMode,
                                        anisoLevel,
                                        mipBias,
                                        hasMipMaps ? uint8_t(1) : uint8_t(0),
                                        {},
                                        colorSpace,
                                        extraSamplerValue};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetTextureParams);
    WriteRecord(writer, record);
    writer.Publish();
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (!m_Serialize)
        return m_RealDevice->SetShaderPropertiesCopied(properties);
    // Measured before the size item is written, because a reader learns from that item how many
    // bytes follow. Flatten has to produce this same amount.
    const size_t size = properties.GetFlattenedSize();
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetShaderPropertiesCopied);
    // The size is the L of the blob that follows. With a size of 0 no block is reserved, which
    // agrees with how a blob of no bytes is read.
    writer.WriteI64(static_cast<int64_t>(size));
    // Flattened in place: no copy beside the stream.
    if (size > 0)
        properties.Flatten(writer.Reserve(static_cast<uint32_t>(size), 4));
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    if (!m_Serialize)
        return m_RealDevice->SetShaderPropertiesShared(properties);
    // The render thread drops this reference after the call.
    properties.AddRef();
    GfxCommandWriter writer = Writer();
    // The address is all that travels, so the reference taken above is what keeps the sheet alive
    // until the command runs.
    writer.WriteCommand(kGfxCmd_SetShaderPropertiesShared);
    writer.WritePtr(&properties);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t programType, const char* source, size_t sourceLength,
                                              GpuProgramParameters* parametersOut, GpuProgramCreateInfo* createInfoOut)
{
    // Asks whether this very thread owns the real device, instead of looking at m_Serialize,
    // because this method may be called from threads other than the stream's writer.
    if (!m_Threaded || IsRealGfxDeviceThreadOwner())
        return m_RealDevice->CreateGpuProgram(programType, source, sourceLength, parametersOut, createInfoOut);
    GpuProgram* result = nullptr;
    const bool streamWriter = pthread_equal(m_WriterThread, GetCurrentThreadID()) != 0;
    // The request holds the address of result, a local variable, as well as the caller's output
    // pointers. The method therefore must not return before the request has been served.
    GpuProgramRequest* request = m_Worker->EnqueueGpuProgramRequest(programType, source, sourceLength, parametersOut,
                                                                    createInfoOut, &result, streamWriter);
    if (streamWriter)
    {
        // The stream has one writer, the main thread: only it may ask in-band.
        GfxCommandWriter writer(*m_Contexts[0].stream, false);
        writer.WriteCommand(kGfxCmd_RunAsyncRequests);
        writer.Publish();
    }
    else
    {
        // Other threads wake the render thread, which serves the queue
        // whenever it finds no command to read. A wake-up can pass the render
        // thread just before it falls asleep, so it is repeated until served.
        while (!request->done.TryWaitForSignal())
        {
            m_Contexts[0].stream->SendWriteSignal();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // The successful try above took the signal. It is put back so that the wait shared by both
        // branches can take it again.
        request->done.Signal();
    }
    request->done.WaitForSignal();
    // Freed by the caller, and not before the wait: until then the render thread may still be
    // using the request.
    delete request;
    return result;
}

void GfxDeviceClient::SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                                           const GpuProgramParameters* const parameters[kShaderTypeCount],
                                           const ShaderPropertySheet* const* propertySheets)
{
    GfxClientRecordingContext& context = *m_CurrentContext;
    // Cleared for the whole table first, as the second loop can set a stage other than the one it
    // is looking at: a linked program in one slot marks both vertex and fragment.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        context.shaderStageActive[stage] = false;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        // A stage counts as active when the program's type equals its slot number. A linked
        // program has type 6, which is no match for its slot, and is handled by the test below.
        const int32_t own = programs[stage]->GetProgramType();
        if (own == stage)
            context.shaderStageActive[stage] = true;
        // One linked GLSL program serves the vertex and fragment stages.
        if (own == kGpuProgramKindLinkedGLSL)
            context.shaderStageActive[kShaderVertex] = context.shaderStageActive[kShaderFragment] = true;
    }
    context.hasShaderStageState = true;
    // The first sheet holds the values and the second is the fallback; without an array both are
    // null, and PrepareBlock is called with null for each.
    const ShaderPropertySheet* properties = propertySheets != nullptr ? propertySheets[0] : nullptr;
    const ShaderPropertySheet* fallback = propertySheets != nullptr ? propertySheets[1] : nullptr;
    if (!m_Serialize)
    {
        // A device that does not take prepared blocks gets the call unchanged. For the others the
        // blocks are built here in the way the queued path builds them, so both receive the same
        // bytes.
        if (!m_RealDevice->PreparesProgramParameters())
            return m_RealDevice->SetShadersMainThread(programs, parameters, propertySheets);
        dynamic_array<uint8_t> values[kShaderTypeCount];
        const uint8_t* blocks[kShaderTypeCount] = {};
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            if (programs[stage] == nullptr || parameters[stage] == nullptr)
                continue;
            // Leaving the memory uninitialized is fine because PrepareBlock writes or zeroes it to
            // the end. The arrays are locals that must live until SetShadersThreadable returns,
            // since the block table points into them.
            values[stage].resize_uninitialized(PreparedBlockSize(parameters[stage]));
            PrepareBlock(*parameters[stage], properties, fallback, values[stage].data(), values[stage].size());
            blocks[stage] = values[stage].data();
        }
        return m_RealDevice->SetShadersThreadable(programs, parameters, blocks);
    }
    struct
    {
        GpuProgram* programs[kShaderTypeCount];
        const GpuProgramParameters* parameters[kShaderTypeCount];
    } table{};
    // Twelve pointers make the 96-byte record of the table. The first six, at offsets 0 to 40,
    // also serve as the flags a to f: a non-null program announces that a size and a block follow
    // for that stage.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        table.programs[stage] = programs[stage], table.parameters[stage] = parameters[stage];
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetShadersMainThread);
    WriteRecord(writer, table, 8);
    const bool recording = m_RecordingDepth > 0;
    // Blocks follow in stage order, with no stage number in the stream, so the order must match
    // the flags of the table.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // The skip must test the program and nothing else, because a reader decides from the
        // program pointer whether a size item is there. Testing the parameters here as well would
        // shift the rest of the payload.
        if (programs[stage] == nullptr)
            continue;
        const uint32_t size = PreparedBlockSize(parameters[stage]);
        // Written even when it is 0: a stage with a program but no parameters still has its size
        // item, just no block.
        writer.WriteI32(int32_t(size));
        if (size == 0)
            continue;
        // Prepared straight into the stream.
        uint8_t* block = static_cast<uint8_t*>(writer.Reserve(size, 4));
        if (block == nullptr)
            continue;
        // The write position is read after the reservation, so subtracting the size leads back to
        // the block's start: position 200 after reserving 48 bytes gives 152. Sizes are multiples
        // of four, so no padding lies between. Outside a recording the base is not needed and
        // stays 0.
        const int64_t offset = recording ? int64_t(m_CurrentStream->GetWritePosition()) - int64_t(size) : 0;
        bool needsPatching = false;
        PrepareBlock(*parameters[stage], properties, fallback, block, size, offset,
                     recording ? &context.patches : nullptr, recording ? &needsPatching : nullptr);
        // The block asked for patching while a list was being recorded, so that list is marked as
        // failed.
        if (needsPatching)
            MarkRecordingFailed();
    }
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage) const
{
    // The range is checked before indexing, so a stage outside the table answers false instead of
    // reading past the array.
    return stage >= 0 && stage < kShaderTypeCount && m_CurrentContext->shaderStageActive[stage];
}

void GfxDeviceClient::DestroySubProgram(Shadeform::SubProgram* subProgram)
{
    if (!m_Serialize)
        return m_RealDevice->DestroySubProgram(subProgram);
    MarkRecordingFailed();
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DestroySubProgram);
    writer.WritePtr(subProgram);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    // The same test as in CreateGpuProgram, so a thread that created a program directly as owner
    // also destroys it directly.
    if (!m_Threaded || IsRealGfxDeviceThreadOwner())
        return m_RealDevice->DestroyGpuProgram(program);
    MarkRecordingFailed();
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DestroyGpuProgram);
    writer.WritePtr(program);
}

void GfxDeviceClient::UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data)
{
    if (!m_Serialize)
        return m_RealDevice->UpdateConstantBuffer(nameId, size, data);
    // The size is clamped to zero or more and sits at byte 8, where the table captures L. The byte
    // at 16 says whether a blob follows; with null data the size may still be non-zero, but no
    // bytes are written.
    const GfxConstantBufferRecord record{nameId, 0, size > 0 ? size : 0, data != nullptr ? uint8_t(1) : uint8_t(0), {}};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UpdateConstantBuffer);
    WriteRecord(writer, record, 8);
    // Takes the clamped size from the record and not the argument, so that the number of bytes
    // written is the number announced. For 0, WriteBlob reserves nothing.
    if (data != nullptr)
        writer.WriteBlob(data, static_cast<uint32_t>(record.size));
}

GfxBuffer* GfxDeviceClient::CreateBuffer(GfxBufferKind kind)
{
    // The wrapper is the handle and is returned at once. On the queued path its real buffer is
    // created later by the command, so the calling thread must not count on realBuffer being set.
    GfxBuffer* buffer = NewThreadedBuffer(kind);
    AddBuffer(*buffer);
    const bool index = kind == kGfxBufferIndex;
    if (!m_Serialize)
    {
        // The direct path can fill in the real buffer right away, as this thread is the one using
        // the device.
        GetThreadedBuffer(buffer)->realBuffer = index ? static_cast<GfxBuffer*>(m_RealDevice->CreateIndexBuffer())
                                                      : static_cast<GfxBuffer*>(m_RealDevice->CreateVertexBuffer());
        return buffer;
    }
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(index ? kGfxCmd_CreateIndexBuffer : kGfxCmd_CreateVertexBuffer);
    writer.WritePtr(buffer);
    writer.Publish();
    return buffer;
}

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    return static_cast<IndexBuffer*>(CreateBuffer(kGfxBufferIndex));
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    return static_cast<VertexBuffer*>(CreateBuffer(kGfxBufferVertex));
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t dataKind, size_t size,
                                   const void* data, uint32_t flags)
{
    if (buffer == nullptr)
        return;
    // Stored on the handle before the branch, so that the calling thread sees the new size without
    // waiting. BeginBufferWrite uses it to work out how much a whole-buffer write has to stage.
    buffer->usageMode = usageMode;
    buffer->secondMode = dataKind;
    buffer->size = size;
    if (!m_Serialize)
        return m_RealDevice->UpdateBuffer(GetRealBuffer(buffer), usageMode, dataKind, size, data, flags);
    // The limit concerns the bytes that would follow. An update without data may announce a larger
    // size, because the record itself carries 64 bits.
    if (data != nullptr && size > UINT32_MAX)
    {
        // The stream's blocks carry 32-bit sizes.
        LogMessage("UpdateBuffer: the data is too large to send to the render thread", 0, "", __LINE__, kLogModeError);
        return;
    }
    // The table reads this record by offset: size at 16, flags at 24 and the has-data word at 28.
    // Moving a field means changing the schema along with it.
    const GfxBufferUpdateRecord record{buffer, usageMode, dataKind, int64_t(size), flags, data != nullptr ? 1 : 0};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UpdateBuffer);
    WriteRecord(writer, record, 8);
    // WriteData publishes by itself, hence the publish in the other branch alone. Bit 0 of the
    // flags selects passing by pointer, in which case the caller's bytes must stay valid until the
    // render thread has read them.
    if (data != nullptr)
        writer.WriteData(data, uint32_t(size), (flags & 1) != 0);
    else
        writer.Publish();
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ThreadedBuffer* threaded = GetThreadedBuffer(buffer);
    if (threaded == nullptr)
        return nullptr;
    // The direct path writes straight into the device's buffer and uses no staging memory.
    if (!m_Serialize)
        return m_RealDevice->BeginBufferWrite(threaded->realBuffer, offset, size);
    // A write of nothing at the start stages the whole buffer.
    const size_t staged = offset == 0 && size == 0 ? buffer->size : size;
    // A second begin without an end drops the earlier staging block and whatever was written to
    // it.
    if (threaded->stagingData != nullptr)
        KAVEL_FREE(kMemGfxThread, threaded->stagingData);
    // At least one byte is allocated, so a write of nothing still gets a pointer that can be told
    // from the null answer for a missing buffer. The pointer stands for the start of the requested
    // range; the offset is kept apart and sent at the end.
    threaded->stagingData = static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(kMemGfxThread, staged > 0 ? staged : 1, 32));
    threaded->stagingOffset = int64_t(offset);
    threaded->stagingSize = int64_t(staged);
    return threaded->stagingData;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ThreadedBuffer* threaded = GetThreadedBuffer(buffer);
    if (threaded == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->EndBufferWrite(threaded->realBuffer, bytesWritten);
    // An end without a begin, or a second end, has no staging block and does nothing.
    if (threaded->stagingData == nullptr)
        return;
    // Never more than was handed out.
    const size_t written = std::min(bytesWritten, size_t(threaded->stagingSize));
    // When nothing was written no command is sent, but the staging memory below is released all
    // the same.
    if (written > 0 && written <= UINT32_MAX)
    {
        const GfxBufferWriteRecord record{buffer, threaded->stagingOffset, int64_t(written)};
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(kGfxCmd_EndBufferWrite);
        WriteRecord(writer, record, 8);
        // Sent by copy, since the staging block is freed a few lines further on; a pointer would
        // refer to freed memory by the time the render thread read it.
        writer.WriteData(threaded->stagingData, uint32_t(written), false);
    }
    KAVEL_FREE(kMemGfxThread, threaded->stagingData);
    threaded->stagingData = nullptr;
    threaded->stagingOffset = 0;
    threaded->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    ThreadedBuffer* threaded = GetThreadedBuffer(buffer);
    if (threaded == nullptr)
        return;
    // Taken off the client's books before anything is destroyed, because on the queued path the
    // handle belongs to the render thread once the command has been published.
    RemoveBuffer(*buffer);
    // Staging memory belongs to the calling thread's side, so a write that was begun and not ended
    // is cleaned up here and not by the command.
    if (threaded->stagingData != nullptr)
    {
        KAVEL_FREE(kMemGfxThread, threaded->stagingData);
        threaded->stagingData = nullptr;
    }
    if (!m_Serialize)
    {
        m_RealDevice->DeleteBuffer(threaded->realBuffer);
        DeleteThreadedBuffer(buffer);
        return;
    }
    // From here on only the render thread touches the handle.
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DeleteBuffer);
    writer.WritePtr(buffer);
    writer.Publish();
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsDesc& channels)
{
    // Declarations come from the cache and need neither a command nor the real device here. On the
    // direct draw path DrawBuffersDirect turns them into the device's own.
    return m_DeclarationCache->GetVertexDeclaration(channels);
}

// --- Drawing, render surfaces and textures ---

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                                  const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                  const ShaderChannelBindings& channels)
{
    // Both counts go into the header and drive the loops, so they are made non-negative once,
    // ahead of the size computation and of either path.
    streamCount = std::max(streamCount, 0);
    rangeCount = std::max(rangeCount, 0);
    if (!m_Threaded)
        return DrawBuffersDirect(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    static_assert(sizeof(ShaderChannelBindings) == 36, "the channel bindings are 36 bytes");
    // The header takes at most 68 bytes with its padding, a stream binding 20 and a range 32. Two
    // streams and one range are bounded by 4 + 68 + 40 + 32 = 144 bytes. The products are 64-bit,
    // so large counts do not wrap round and pass the check for space.
    const uint64_t maxSize = MaxItemBytes(4) + MaxItemBytes(sizeof(GfxDrawHeaderRecord), 8) +
                             uint64_t(streamCount) * MaxItemBytes(sizeof(VertexStreamBinding), 8) +
                             uint64_t(rangeCount) * MaxItemBytes(sizeof(DrawRange));
    Writer().WriteItemsAndPublish(
        maxSize,
        [](auto& items, GfxBuffer* index, const VertexStreamBinding* bound, int32_t boundCount, const DrawRange* drawn,
           int32_t drawnCount, VertexDeclaration* layout, const ShaderChannelBindings* bindings)
        {
            items.WriteCommand(kGfxCmd_DrawBuffers);
            // Built in place: a header built on the stack and copied at once
            // stalls the copy's wide loads on the narrower stores just made.
            if (void* at = items.Reserve(sizeof(GfxDrawHeaderRecord), 8))
                new (at) GfxDrawHeaderRecord{index, boundCount, drawnCount, layout, *bindings, 0};
            // Streams come before ranges, as in the table, where the header's two counts drive the
            // groups in that order.
            for (int32_t i = 0; i < boundCount; ++i)
                WriteRecord(items, bound[i], 8);
            for (int32_t i = 0; i < drawnCount; ++i)
                WriteRecord(items, drawn[i]);
        },
        indexBuffer, streams, streamCount, ranges, rangeCount, declaration, &channels);
}

void GfxDeviceClient::DrawBuffersDirect(GfxBuffer* indexBuffer, const VertexStreamBinding* streams,
                                        int32_t streamCount, const DrawRange* ranges, int32_t rangeCount,
                                        VertexDeclaration* declaration, const ShaderChannelBindings& channels)
{
    // Works on a copy, so the caller's array keeps its client handles. The vector is a member,
    // which lets its memory be used again by the next draw.
    m_RealStreams.assign(streams, streams + streamCount);
    for (VertexStreamBinding& stream : m_RealStreams)
        stream.buffer = GetRealBuffer(stream.buffer);
    m_RealDevice->DrawBuffers(GetRealBuffer(indexBuffer), m_RealStreams.data(), streamCount, ranges, rangeCount,
                              ResolveVertexDeclaration(declaration, *m_RealDevice), channels);
}

void GfxDeviceClient::AddSetPassCall()
{
    if (!m_Threaded)
        return m_RealDevice->AddSetPassCall();
    WriteSimple(kGfxCmd_AddSetPassCall, false);
}

void GfxDeviceClient::ReleaseSharedMeshData(const ThreadSharedObject* data)
{
    if (!m_Threaded)
        return m_RealDevice->ReleaseSharedMeshData(data);
    // Queued instead of released here, so that commands written earlier which still read the data
    // run first. Nothing is published; the release goes out with the next command that publishes.
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ReleaseSharedMeshData);
    writer.WritePtr(data);
}

void GfxDeviceClient::ReleaseSharedTextureData(const ThreadSharedObject* data)
{
    if (!m_Threaded)
        return m_RealDevice->ReleaseSharedTextureData(data);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ReleaseSharedTextureData);
    writer.WritePtr(data);
}

void GfxDeviceClient::ReleaseRenderLoopContext(GfxDeviceAsyncCommand::Arg* context)
{
    if (!m_Threaded)
        return m_RealDevice->ReleaseRenderLoopContext(context);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ReleaseRenderLoopContext);
    writer.WritePtr(context);
}

GpuSkinPoseBuffer* GfxDeviceClient::CreateGpuSkinPoseBuffer()
{
    // The wrapper is the handle, as with buffers: it exists at once, and its real pose buffer is
    // filled in either here or by the command.
    ThreadedGPUSkinPoseBuffer* poseBuffer = KavelNew<ThreadedGPUSkinPoseBuffer>(kMemGfxThread);
    GpuSkinPoseBuffer* handle = reinterpret_cast<GpuSkinPoseBuffer*>(poseBuffer);
    if (!m_Threaded)
    {
        poseBuffer->realPoseBuffer = m_RealDevice->CreateGpuSkinPoseBuffer();
        return handle;
    }
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_CreateGpuSkinPoseBuffer);
    writer.WritePtr(handle);
    writer.Publish();
    return handle;
}

void GfxDeviceClient::DeleteGpuSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer == nullptr)
        return;
    if (!m_Threaded)
    {
        // A device without GPU skinning never made a real one.
        if (GpuSkinPoseBuffer* real = GetRealPoseBuffer(poseBuffer))
            m_RealDevice->DeleteGpuSkinPoseBuffer(real);
        KavelDelete(GetThreadedPoseBuffer(poseBuffer), kMemGfxThread);
        return;
    }
    // The wrapper is not deleted on this path, because commands still in the stream may carry its
    // address. It must not be touched here after publishing.
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DeleteGpuSkinPoseBuffer);
    writer.WritePtr(poseBuffer);
    writer.Publish();
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int32_t boneCount)
{
    if (poseBuffer == nullptr)
        return;
    boneCount = std::max(boneCount, 0);
    // Kept on the wrapper by the calling thread, ahead of the branch, so the client knows the
    // count before the command has run.
    GetThreadedPoseBuffer(poseBuffer)->boneCount = boneCount;
    if (!m_Threaded)
        return m_RealDevice->UpdateSkinPoseBuffer(GetRealPoseBuffer(poseBuffer), bones, boneCount);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
    writer.WritePtr(poseBuffer);
    writer.WriteI32(boneCount);
    // The table derives the block's size from the count alone, as n*64, so the count above and
    // these bytes must agree: 50 bones are 3200 bytes. They are copied, so the caller may reuse
    // its array, and WriteData does the publishing.
    writer.WriteData(bones, uint32_t(boneCount) * 64u, false);
}

void GfxDeviceClient::SkinOnGpu(const GpuSkinningInfo& skinning)
{
    // Handles are resolved here on the direct path. In the stream they stay client handles,
    // because their real objects may not have been created yet.
    if (!m_Threaded)
        return m_RealDevice->SkinOnGpu(ResolveSkinningHandles(skinning));
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SkinOnGpu);
    writer.WriteRecord(&skinning, sizeof skinning, 8);
    writer.Publish();
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Limits the count to the array's length, since it is the bound for reading setup.color here
    // and in the direct path below.
    const int32_t count = std::max(0, std::min(setup.colorCount, int32_t(RenderTargetSetup::kMaxColorSurfaces)));
    if (m_Stats.timing.inFrame)
    {
        // Surfaces unbound after being cleared or drawn into are left with content.
        auto leave = [](RenderSurfaceHandle surface)
        {
            GfxClientSurfaceRecord* record = reinterpret_cast<GfxClientSurfaceRecord*>(surface);
            if (record != nullptr && record->contentState != 0)
                record->contentState = 3;
        };
        // Compared slot by slot, and before m_ActiveColor is overwritten below, because the old
        // bindings are what is being judged. A slot past the new count counts as unbound.
        for (int32_t i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
            if (m_ActiveColor[i] != nullptr && (i >= count || setup.color[i] != m_ActiveColor[i]))
                leave(m_ActiveColor[i]);
        if (m_ActiveDepth != setup.depth)
            leave(m_ActiveDepth);
    }
    // Slots past the count are cleared, so that later clears and draws do not mark surfaces that
    // are no longer bound.
    for (int32_t i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveCount = setup.colorCount;
    m_CubemapFace = setup.cubemapFace;
    m_DepthSlice = setup.depthSlice;
    // Back buffers are exempt, since their client records may hold no size. The check does no more
    // than log: the targets are bound regardless.
    const RenderSurface* color = m_ActiveColor[0];
    if (color != nullptr && color->backBuffer == 0 && m_ActiveDepth != nullptr &&
        (color->width != m_ActiveDepth->width || color->height != m_ActiveDepth->height))
        LogMessage("Dimensions of color surface does not match dimensions of depth surface", 0, "", __LINE__,
                   kLogModeError);
    if (m_Serialize)
    {
        // The setup goes out with client handles, as the real surfaces may still be waiting to be
        // created by earlier commands in the stream.
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(kGfxCmd_SetRenderTargets);
        WriteRecord(writer, setup, 8);
        writer.Publish();
        return;
    }
    // A copy is edited, since the caller's setup must keep its client handles. A slot without a
    // real surface gets the device's back buffer, so a null color or depth selects the back
    // buffer.
    RenderTargetSetup real = setup;
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurface* surface = GetRealSurfaceOf(setup.color[i]);
        real.color[i] = surface != nullptr ? surface : m_RealDevice->GetBackBufferColorSurface();
    }
    RenderSurface* depth = GetRealSurfaceOf(setup.depth);
    real.depth = depth != nullptr ? depth : m_RealDevice->GetBackBufferDepthSurface();
    m_RealDevice->SetRenderTargets(real);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
        return m_RealDevice->ResolveColorSurface(GetRealSurfaceOf(source), GetRealSurfaceOf(destination));
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ResolveColorSurface);
    writer.WritePtr(source);
    writer.WritePtr(destination);
}

namespace
{
void SetContentState(RenderSurfaceHandle surface, int32_t state)
{
    // The states set in this file are 0 for no content, 1 for cleared, 2 for drawn into and 3 for
    // unbound while holding content. A null surface is accepted, so callers can loop over unused
    // slots.
    if (surface != nullptr)
        reinterpret_cast<GfxClientSurfaceRecord*>(surface)->contentState = state;
}

} // namespace

void GfxDeviceClient::MarkActiveTargets(int32_t state, bool color, bool depth)
{
    // Content is tracked inside a frame alone, the same condition SetRenderTargets applies before
    // it marks surfaces as left.
    if (!m_Stats.timing.inFrame)
        return;
    if (color)
        for (RenderSurfaceHandle surface : m_ActiveColor)
            SetContentState(surface, state);
    if (depth)
        SetContentState(m_ActiveDepth, state);
}

void GfxDeviceClient::BeforeDrawCall()
{
    MarkActiveTargets(2, true, true);
}

void GfxDeviceClient::ResetActiveTargetsContentState()
{
    // Unlike MarkActiveTargets, this works outside a frame too.
    for (RenderSurfaceHandle surface : m_ActiveColor)
        SetContentState(surface, 0);
    SetContentState(m_ActiveDepth, 0);
}

void GfxDeviceClient::ResetSurfaceContentState(RenderSurfaceHandle surface)
{
    SetContentState(surface, 0);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!m_Serialize)
        return m_RealDevice->ResolveDepthIntoTexture(GetRealSurfaceOf(color), GetRealSurfaceOf(depth));
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
    WriteRecord(writer, GfxSurfacePairRecord{color, depth}, 8);
}

void GfxDeviceClient::SetRenderSurfaceMode(RenderSurfaceHandle surface, int32_t mode, int32_t face)
{
    if (!m_Serialize)
        return m_RealDevice->SetRenderSurfaceMode(GetRealSurfaceOf(surface), mode, face);
    const GfxSurfaceModeRecord record{surface, mode, face};
    WriteCommandRecord(Writer(), kGfxCmd_SetRenderSurfaceMode, record, 8);
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!m_Serialize)
        m_RealDevice->SetBackBufferColorDepthSurface(GetRealSurfaceOf(color), GetRealSurfaceOf(depth));
    else
    {
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(kGfxCmd_SetBackBufferColorDepthSurface);
        writer.WritePtr(color);
        writer.WritePtr(depth);
        writer.Publish();
    }
    // The client's back-buffer records keep their own real records.
    for (auto [record, source] : {std::pair{m_BackBufferColor, color}, std::pair{m_BackBufferDepth, depth}})
    {
        if (source == nullptr)
            continue;
        GfxClientSurfaceRecord* to = reinterpret_cast<GfxClientSurfaceRecord*>(record);
        // The copy below replaces the whole record, so the real surface pointer is saved and put
        // back. Otherwise the back-buffer record would point at the source's real surface. The
        // backBuffer flag is set again for the same reason.
        RenderSurface* real = to->realSurface;
        std::memcpy(to, source, kGfxClientSurfaceRecordSize);
        to->realSurface = real;
        to->desc.backBuffer = 1;
    }
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    reinterpret_cast<GfxClientSurfaceRecord*>(surface)->contentState = 0;
    if (!m_Serialize)
    {
        // The device takes the handle by reference, so it is given a local one; whatever it does
        // to that leaves the caller's client handle as it was.
        RenderSurfaceHandle real = GetRealSurfaceOf(surface);
        return m_RealDevice->DiscardContents(real);
    }
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DiscardContents);
    writer.WritePtr(surface);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int32_t index) const
{
    return index >= 0 && index < RenderTargetSetup::kMaxColorSurfaces ? m_ActiveColor[index] : nullptr;
}

namespace
{
// A client record whose size is not known yet answers with its real record's,
// which a render thread may be rewriting (the Metal device's frame start
// stores the size atomically).
int32_t CurrentTargetSize(RenderSurfaceHandle surface, int32_t RenderSurface::*size)
{
    if (surface == nullptr)
        return 0;
    // A size known to the client is preferred and needs no look at the other thread's data. A
    // back-buffer record with width 0 whose real surface is 1920 wide answers 1920.
    if (surface->*size != 0)
        return surface->*size;
    // A relaxed load is enough, because one integer is wanted and no other data is read on the
    // strength of it.
    RenderSurface* real = GetRealSurfaceOf(surface);
    return real != nullptr ? std::atomic_ref<int32_t>(real->*size).load(std::memory_order_relaxed) : 0;
}
} // namespace

int32_t GfxDeviceClient::GetCurrentTargetWidth() const
{
    return CurrentTargetSize(GetActiveRenderColorSurface(0), &RenderSurface::width);
}

int32_t GfxDeviceClient::GetCurrentTargetHeight() const
{
    return CurrentTargetSize(GetActiveRenderColorSurface(0), &RenderSurface::height);
}

bool GfxDeviceClient::CreatePlatformSurface(RenderSurfaceHandle surface, int32_t format, bool color)
{
    // On the queued path the answer is true before anything has been created, so callers cannot
    // take it as proof that the platform object exists.
    if (m_Serialize)
    {
        // A failure shows later in the records' flags.
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(color ? kGfxCmd_CreateColorRenderSurfacePlatform
                                  : kGfxCmd_CreateDepthRenderSurfacePlatform);
        writer.WritePtr(surface);
        writer.WriteI32(format);
        // The description as it is now: the main thread goes on changing the
        // record (its load and store actions) while the command waits.
        writer.WriteFixed<sizeof(RenderSurface)>(surface, 8);
        return true;
    }
    RenderSurface* real = GetRealSurfaceOf(surface);
    if (real == nullptr)
        return false;
    // The device works on its own record, so the client's description is copied there first;
    // format and size set on the client record would not reach it otherwise.
    std::memcpy(real, surface, sizeof(RenderSurface));
    const bool made = color ? m_RealDevice->CreateColorRenderSurfacePlatform(real, format)
                            : m_RealDevice->CreateDepthRenderSurfacePlatform(real, format);
    // Marked on both records, since client code looks at its own and the device at the real one.
    if (!made)
        surface->flags |= kSurfaceNoPlatformObject, real->flags |= kSurfaceNoPlatformObject;
    return made;
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t colorFormat)
{
    return CreatePlatformSurface(surface, colorFormat, true);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t depthFormat)
{
    return CreatePlatformSurface(surface, depthFormat, false);
}

RenderSurfaceHandle GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    // The address of desc is returned as the handle and is later cast back to the whole record, so
    // desc has to remain the first member. The memory is raw, and zeroing it gives realSurface a
    // defined null until it is filled in.
    void* memory = KAVEL_MALLOC_ALIGNED(kMemGfxThread, kGfxClientSurfaceRecordSize, 16);
    std::memset(memory, 0, kGfxClientSurfaceRecordSize);
    GfxClientSurfaceRecord* record = static_cast<GfxClientSurfaceRecord*>(memory);
    record->desc.samples = 1;
    record->desc.dim = kTexDim2D;
    record->desc.colorSurface = colorSurface ? 1 : 0;
    if (!m_Serialize)
        record->realSurface = m_RealDevice->AllocRenderSurface(colorSurface);
    else
    {
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(kGfxCmd_AllocRenderSurface);
        // The command carries the record's address, through which the real surface is attached
        // later. Until then direct use of realSurface on this thread finds null.
        writer.WritePtr(record);
        writer.WriteB8(colorSurface);
    }
    return &record->desc;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    if (m_Serialize)
    {
        // The render thread frees both records.
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(kGfxCmd_DeallocRenderSurface);
        writer.WritePtr(surface);
        return;
    }
    // The real surface may be missing if it was never created, in which case just the client
    // record is freed.
    if (RenderSurface* real = GetRealSurfaceOf(surface))
        m_RealDevice->DeallocRenderSurface(real);
    KAVEL_FREE(kMemGfxThread, surface);
}

void GfxDeviceClient::CopyRenderSurfaceDescription(RenderSurfaceHandle destination, RenderSurfaceHandle source)
{
    // Copying a record onto itself is stopped here, before the memcpy, whose ranges must not
    // overlap.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // The whole record but the destination's own real record.
    GfxClientSurfaceRecord* to = reinterpret_cast<GfxClientSurfaceRecord*>(destination);
    RenderSurface* real = to->realSurface;
    std::memcpy(to, source, kGfxClientSurfaceRecordSize);
    to->realSurface = real;
    // The client records have been copied already, so this thread sees the new description at
    // once. The real records follow here or when the command runs.
    if (!m_Serialize)
        return m_RealDevice->CopyRenderSurfaceDescription(real, GetRealSurfaceOf(source));
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_CopyRenderSurfaceDescription);
    writer.WritePtr(destination);
    writer.WritePtr(source);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceHandle surface, TextureID sourceTexture)
{
    if (!m_Serialize)
    {
        RenderSurface* real = GetRealSurfaceOf(surface);
        // The real record may be missing, so the copy is guarded; the device call is made either
        // way.
        if (real != nullptr)
            std::memcpy(real, surface, sizeof(RenderSurface));
        return m_RealDevice->AliasRenderSurfacePlatform(real, sourceTexture);
    }
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_AliasRenderSurfacePlatform);
    writer.WritePtr(surface);
    writer.WriteI32(int32_t(sourceTexture));
    writer.WriteFixed<sizeof(RenderSurface)>(surface, 8);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceHandle surface)
{
    if (!m_Serialize)
        return m_RealDevice->DestroyRenderSurfacePlatform(GetRealSurfaceOf(surface));
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DestroyRenderSurfacePlatform);
    writer.WritePtr(surface);
}

bool GfxDeviceClient::IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t colorFormat, int32_t depthFormat)
{
    // Asked of the real device directly from the calling thread in both modes, since the answer is
    // needed at once and no command is written.
    return m_RealDevice->IsRenderTargetConfigValid(width, height, colorFormat, depthFormat);
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension)
{
    if (!m_Serialize)
        return m_RealDevice->RegisterNativeTexture(texture, nativeTexture, dimension);
    // The native handle is widened to 64 bits at byte 8 and the words around it are explicit
    // zeros, so the record is 24 bytes without undefined padding.
    const GfxNativeTextureRecord record{int32_t(texture), 0, int64_t(nativeTexture), dimension, 0};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_RegisterNativeTexture);
    WriteRecord(writer, record, 8);
    writer.Publish();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (!m_Serialize)
        return m_RealDevice->UnregisterNativeTexture(texture);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UnregisterNativeTexture);
    writer.WriteI32(int32_t(texture));
    writer.Publish();
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data,
                                      size_t dataSize, int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags, int32_t uploadMode, int32_t colorSpace)
{
    if (!m_Threaded && !m_Serialize)
        return m_RealDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                             uploadFlags, uploadMode, colorSpace);
    // Marks a list being recorded as failed: this command is not meant to be kept in one. The
    // other uploads and the texture copies do the same.
    MarkRecordingFailed();
    // The table finds the data size at byte 8 and the upload flags at byte 28, that is at indices
    // 2 and 7, so the order of this array is part of the format.
    const int32_t record[10] = {int32_t(texture), dimension, int32_t(dataSize),    width,      height,
                                format,           mipCount,  int32_t(uploadFlags), uploadMode, colorSpace};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UploadTexture2D);
    WriteRecord(writer, record);
    // A reader takes the choice between pointer and bytes from bit 0 of the flags in the record,
    // so the choice made here has to agree with that bit. By pointer, the data must remain valid
    // until the render thread is done with it.
    writer.WriteData(data, uint32_t(dataSize), (uploadFlags & kUploadTextureDataStaysValid) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                             int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                             int32_t colorSpace)
{
    if (!m_Threaded && !m_Serialize)
        return m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format,
                                                    colorSpace);
    MarkRecordingFailed();
    // The size sits at index 1, byte 4, where the table captures it. There is no flags capture in
    // this schema, so the data goes by copy and the caller may free it on return.
    const int32_t record[9] = {int32_t(texture), int32_t(dataSize), mipLevel, x, y, width, height, format, colorSpace};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UploadTextureSubData2D);
    WriteRecord(writer, record);
    writer.WriteData(data, uint32_t(dataSize), false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                        int32_t size, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                        int32_t colorSpace)
{
    if (!m_Threaded && !m_Serialize)
        return m_RealDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount,
                                               uploadFlags, colorSpace);
    MarkRecordingFailed();
    // Here the size is at byte 4 and the flags at byte 24, unlike the 2D upload. The face size at
    // byte 8 is passed on to the device and does not affect how many bytes follow.
    const int32_t record[8] = {int32_t(texture), int32_t(dataSize), int32_t(faceDataSize), size,
                               format,           mipCount,          int32_t(uploadFlags),  colorSpace};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UploadTextureCube);
    WriteRecord(writer, record);
    writer.WriteData(data, uint32_t(dataSize), (uploadFlags & kUploadTextureDataStaysValid) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                      int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags)
{
    if (!m_Threaded && !m_Serialize)
        return m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount,
                                             uploadFlags);
    MarkRecordingFailed();
    const int32_t record[8] = {int32_t(texture), int32_t(dataSize),   width, height, depth, format,
                               mipCount,         int32_t(uploadFlags)};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UploadTexture3D);
    WriteRecord(writer, record);
    writer.WriteData(data, uint32_t(dataSize), (uploadFlags & kUploadTextureDataStaysValid) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (!m_Serialize)
        return m_RealDevice->DeleteTexture(texture);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DeleteTexture);
    writer.WriteI32(int32_t(texture));
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width,
                                           int32_t height, int32_t elementCount, int32_t format, int32_t mipCount,
                                           uint32_t uploadFlags, int32_t colorSpace)
{
    if (!m_Threaded && !m_Serialize)
        return m_RealDevice->UploadTexture2DArray(texture, data, elementSize, width, height, elementCount, format,
                                                  mipCount, uploadFlags, colorSpace);
    MarkRecordingFailed();
    // Multiplied in 64 bits so that the check below sees the true product: 0x10000000 bytes by 16
    // elements is 2^32 and is refused, while 15 elements still fit.
    const uint64_t total = uint64_t(elementSize) * uint64_t(elementCount > 0 ? elementCount : 0);
    if (elementCount < 0 || total > UINT32_MAX)
    {
        // The stream's blocks carry 32-bit sizes.
        LogMessage("UploadTexture2DArray: the texture array is too large to upload", 0, "", __LINE__, kLogModeError);
        return;
    }
    // The record holds the size of one element and the count, and the table forms the block's size
    // as S*n. That product has to equal the total handed to WriteData.
    const GfxTextureArrayRecord record{
        int32_t(texture), 0,        int64_t(elementSize), width,      height, elementCount,
        format,           mipCount, int32_t(uploadFlags), colorSpace, 0};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UploadTexture2DArray);
    WriteRecord(writer, record, 8);
    writer.WriteData(data, uint32_t(total), (uploadFlags & kUploadTextureDataStaysValid) != 0);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (!m_Threaded && !m_Serialize)
        return m_RealDevice->CopyTexture(source, destination);
    MarkRecordingFailed();
    const int32_t record[2] = {int32_t(source), int32_t(destination)};
    WriteCommandRecord(Writer(), kGfxCmd_CopyTexture, record);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                         int32_t sourceFourth, TextureID destination, int32_t destinationElement,
                                         int32_t destinationMip, int32_t destinationEighth)
{
    if (!m_Threaded && !m_Serialize)
        return m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, sourceFourth, destination,
                                                destinationElement, destinationMip, destinationEighth);
    MarkRecordingFailed();
    const int32_t record[8] = {int32_t(source),      sourceElement,      sourceMip,      sourceFourth,
                               int32_t(destination), destinationElement, destinationMip, destinationEighth};
    WriteCommandRecord(Writer(), kGfxCmd_CopyTextureElement, record);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                        int32_t sourceFourth, int32_t sourceX, int32_t sourceY, int32_t width,
                                        int32_t height, TextureID destination, int32_t destinationElement,
                                        int32_t destinationMip, int32_t destinationTwelfth, int32_t destinationX,
                                        int32_t destinationY)
{
    if (!m_Threaded && !m_Serialize)
        return m_RealDevice->CopyTextureRegion(source, sourceElement, sourceMip, sourceFourth, sourceX, sourceY, width,
                                               height, destination, destinationElement, destinationMip,
                                               destinationTwelfth, destinationX, destinationY);
    MarkRecordingFailed();
    const int32_t record[14] = {int32_t(source),
                                sourceElement,
                                sourceMip,
                                sourceFourth,
                                sourceX,
                                sourceY,
                                width,
                                height,
                                int32_t(destination),
                                destinationElement,
                                destinationMip,
                                destinationTwelfth,
                                destinationX,
                                destinationY};
    WriteCommandRecord(Writer(), kGfxCmd_CopyTextureRegion, record);
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip,
                                              const uint8_t* data, size_t dataSize, int32_t rowPitch)
{
    if (!m_Serialize)
        return m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize, rowPitch);
    MarkRecordingFailed();
    // Without data the size says so, and no block follows.
    const uint32_t size = data != nullptr && dataSize <= UINT32_MAX ? uint32_t(dataSize) : 0u;
    // The size at byte 16 doubles as the flag for the data block, so it must be the value tested
    // below. WriteData publishes by itself; without data the publish is done separately.
    const int32_t record[6] = {int32_t(texture), tileX, tileY, mip, int32_t(size), rowPitch};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UploadSparseTextureTile);
    WriteRecord(writer, record);
    if (size > 0)
        writer.WriteData(data, size, false);
    else
        writer.Publish();
}

GfxDevice::SparseTileSize GfxDeviceClient::CreateSparseTexture(TextureID texture, int32_t width, int32_t height,
                                                               int32_t format, int32_t mipCount, int32_t colorSpace)
{
    if (!m_Serialize)
        return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace);
    MarkRecordingFailed();
    // The record carries the address of this local, so the wait must come before the return. It
    // starts as zeros, which is what the caller gets if nothing is stored.
    SparseTileSize result{0, 0};
    const GfxSparseTextureRecord record{int32_t(texture), width, height, format, mipCount, colorSpace, &result};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_CreateSparseTexture);
    WriteRecord(writer, record, 8);
    PublishAndWait();
    return result;
}

// --- Frames, threads, statistics, compute and asynchronous work ---

bool GfxDeviceClient::IsReadyToBeginFrame()
{
    // A threaded client does not ask the device: its pacing comes from the wait for the previous
    // present in BeginFrame.
    return m_Threaded || m_RealDevice->IsReadyToBeginFrame();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (m_Serialize)
    {
        // At most one frame ahead of the render thread's presents.
        if (m_PresentPending)
        {
            m_Worker->WaitForPresentDone();
            m_PresentPending = false;
        }
        WriteSimple(kGfxCmd_BeginFrame, false);
    }
    else
    {
        m_RealDevice->BeginFrame();
    }
    m_FrameStamp = m_RealDevice->GetFrameStamp();
}

void GfxDeviceClient::EndFrame()
{
    // An end without a begin does nothing, so the declaration cache is merged once for each frame
    // that was begun.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (m_Serialize)
        WriteSimple(kGfxCmd_EndFrame, false);
    else
        m_RealDevice->EndFrame();
    m_DeclarationCache->MergePending();
}

void GfxDeviceClient::PresentFrame(const GfxPresentRecord* present)
{
    // Presenting gives the back buffers away, so their content counts as gone for the next frame.
    for (RenderSurfaceHandle record : {m_BackBufferColor, m_BackBufferDepth})
        reinterpret_cast<GfxClientSurfaceRecord*>(record)->contentState = 0;
    if (!m_Serialize)
    {
        if (present != nullptr)
            m_RealDevice->PresentFrame(present);
        else
            m_RealDevice->PresentFrameNoArgs();
        return;
    }
    // Only one present is waited for at a time, so the semaphore's count
    // never runs ahead of the waits.
    const bool signal = !m_PresentPending;
    m_PresentPending = true;
    ++m_PresentNumber;
    // Byte 0 asks for the signal and byte 1 tells a reader that the 36-byte record follows, which
    // is why it is derived from the same test as the write below.
    const GfxPresentHeaderRecord header{signal ? uint8_t(1) : uint8_t(0), present != nullptr ? uint8_t(1) : uint8_t(0),
                                        0, m_PresentNumber};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_PresentFrame);
    WriteRecord(writer, header);
    if (present != nullptr)
        writer.WriteRecord(present, kPresentRecordSize, 4);
    writer.Publish();
}

void GfxDeviceClient::AdvanceDynamicVBOFrame(uint32_t frame)
{
    if (!m_Threaded)
        return m_RealDevice->AdvanceDynamicVBOFrame(frame);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_AdvanceDynamicVBOFrame);
    writer.WriteI32(int32_t(frame));
    writer.Publish();
}

bool GfxDeviceClient::IsValidState()
{
    // Before a device exists there is nothing that could be invalid, so the answer is true.
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // Jobs are ended and an open frame is closed before ownership is taken, so the device is idle
    // in this respect while it recovers on the calling thread.
    EndAllGeometryJobs();
    // Remembered now because EndFrame clears m_InsideFrame. The frame is opened again when
    // recovery succeeded; after a failure the client stays outside a frame.
    const bool inFrame = m_InsideFrame;
    if (inFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool recovered = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (recovered && inFrame)
        BeginFrame();
    return recovered;
}

void GfxDeviceClient::DirectNotify()
{
    GetRealGfxDevice()->DirectNotify();
}

void GfxDeviceClient::FlushRendering()
{
    if (m_Serialize)
        WriteSimple(kGfxCmd_FlushRendering, true);
    else
        m_RealDevice->FlushRendering();
}

void GfxDeviceClient::FinishRendering()
{
    if (!m_Serialize)
        return m_RealDevice->FinishRendering();
    // Not published here because PublishAndWait does that. Unlike FlushRendering, this returns
    // after the render thread has carried the command out.
    WriteSimple(kGfxCmd_FinishRendering, false);
    PublishAndWait();
}

namespace
{
// Fence numbers wrap past 0xFFFFFFFF and never take 0.
CPUFence NextFence(CPUFence fence)
{
    // Skipping 0 keeps it free for the answer InsertCPUFence and GetNextCPUFence give without
    // threading: after 0xFFFFFFFF the sum is 0, so the next fence is 1.
    return fence + 1 != 0 ? fence + 1 : 1;
}
} // namespace

CPUFence GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    // The command carries no number. The client's count therefore matches the worker's only as
    // long as one command is written for each step of m_LastCPUFence.
    WriteSimple(kGfxCmd_InsertCPUFence, true);
    m_LastCPUFence = NextFence(m_LastCPUFence);
    return m_LastCPUFence;
}

CPUFence GfxDeviceClient::GetNextCPUFence()
{
    // Tells which number the next insertion will get, without inserting anything.
    return m_Threaded ? NextFence(m_LastCPUFence) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(CPUFence fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the order right across the wrap: with the last fence at 2,
    // 0xFFFFFFFF gives -3 and counts as older, whereas 3 gives 1, a fence not inserted yet.
    // Waiting for that one could block for good, so it is refused.
    if (static_cast<int32_t>(fence - m_LastCPUFence) > 0)
    {
        LogMessage("CPU fence is invalid or very old!", 0, "", __LINE__, kLogModeError);
        return;
    }
    m_Worker->WaitOnCPUFence(static_cast<int32_t>(fence));
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    // Calls nest: the count rises each time, and the first one alone makes the handover. An
    // unthreaded client keeps no count at all.
    if (!m_Threaded || ++m_OwnershipCount != 1)
        return;
    // The command must go out and be answered first: when the wait ends, the commands queued
    // before it have run and the device can be taken over. Clearing m_Serialize comes last, so no
    // direct call is made before this thread owns the device.
    WriteSimple(kGfxCmd_AcquireThreadOwnership, false);
    PublishAndWait();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwner();
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    // A release without an acquire leaves the count at 0 instead of letting it go negative, which
    // would keep the next acquire from doing its work.
    if (!m_Threaded || m_OwnershipCount <= 0 || --m_OwnershipCount != 0)
        return;
    // The reverse order of acquiring: this thread lets go first, then serializing is switched on,
    // and then the render thread is told to take the device back. The wait ensures it has done so
    // before further commands rely on it.
    m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    WriteSimple(kGfxCmd_ReleaseThreadOwnership, false);
    PublishAndWait();
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateVertex(x, y, z);
    const float record[3] = {x, y, z};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ImmediateVertex);
    WriteRecord(writer, record);
    // A vertex publishes, while normal, color and texture coordinates do not; they stay in the
    // stream and go out with the next vertex.
    writer.Publish();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateNormal(x, y, z);
    const float record[3] = {x, y, z};
    WriteCommandRecord(Writer(), kGfxCmd_ImmediateNormal, record);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateColor(r, g, b, a);
    const float record[4] = {r, g, b, a};
    WriteCommandRecord(Writer(), kGfxCmd_ImmediateColor, record);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateTexCoordAll(x, y, z);
    const float record[3] = {x, y, z};
    WriteCommandRecord(Writer(), kGfxCmd_ImmediateTexCoordAll, record);
}

void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateTexCoord(unit, x, y, z);
    const struct
    {
        int32_t unit;
        float x, y, z;
    } record{unit, x, y, z};
    WriteCommandRecord(Writer(), kGfxCmd_ImmediateTexCoord, record);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, const ShaderChannelBindings* channels)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateBegin(type, channels);
    const struct
    {
        int32_t type;
        // The flag lies at byte 4, where the table looks for it. The padding is spelled out and
        // zeroed, so the header is 8 bytes with defined contents.
        uint8_t hasBindings, padding[3];
    } header{type, channels != nullptr ? uint8_t(1) : uint8_t(0), {}};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    WriteRecord(writer, header);
    if (channels != nullptr)
        WriteRecord(writer, *channels);
    writer.Publish();
}

void GfxDeviceClient::ImmediateEnd()
{
    // The batch draws into the active targets.
    BeforeDrawCall();
    if (!m_Serialize)
        return m_RealDevice->ImmediateEnd();
    WriteSimple(kGfxCmd_ImmediateEnd, true);
}

bool GfxDeviceClient::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (!m_Serialize)
        return m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32);
    // Its answer could only come when a recorded list plays: not recordable.
    if (m_RecordingDepth > 0)
        return MarkRecordingFailed(), false;
    // The render thread writes its answer through the address in the record, so this local must
    // stay in place until the wait is over. It starts as false, the answer given if nothing is
    // stored.
    bool result = false;
    const GfxScreenshotRecord record{x, y, width, height, rgba32, &result};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_CaptureScreenshot);
    WriteRecord(writer, record, 8);
    PublishAndWait();
    return result;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                    int32_t destX, int32_t destY)
{
    if (!m_Serialize)
        return m_RealDevice->ReadbackImage(image, x, y, width, height, destX, destY);
    // Refused during a recording for the same reason as a screenshot: the caller needs the answer
    // now, and the addresses sent would no longer be valid when the list is played.
    if (m_RecordingDepth > 0)
        return MarkRecordingFailed(), false;
    bool result = false;
    // Carries the addresses of the caller's image and of the local result. Both remain valid
    // because this thread is blocked until the command has been carried out.
    const GfxReadbackRecord record{&image, x, y, width, height, destX, destY, &result};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ReadbackImage);
    WriteRecord(writer, record, 8);
    PublishAndWait();
    return result;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                                            int32_t width, int32_t height)
{
    if (!m_Serialize)
        return m_RealDevice->GrabIntoRenderTexture(GetRealSurfaceOf(color), GetRealSurfaceOf(depth), x, y, width,
                                                   height);
    const GfxGrabRecord record{color, depth, x, y, width, height};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    WriteRecord(writer, record, 8);
    writer.Publish();
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    if (!m_Serialize)
        m_RealDevice->SetActiveContext(context);
    else
    {
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(kGfxCmd_SetActiveContext);
        writer.WriteI64(static_cast<int64_t>(reinterpret_cast<intptr_t>(context)));
        PublishAndWait();
    }
    // Runs after the direct call or after the wait, so in both modes the device has already
    // switched when its surfaces are read.
    PointBackBuffersAtRealDevice();
}

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (m_Serialize)
        WriteSimple(kGfxCmd_ResetFrameStats, false);
    else
        m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    for (RenderSurfaceHandle record : {m_BackBufferColor, m_BackBufferDepth})
        reinterpret_cast<GfxClientSurfaceRecord*>(record)->contentState = 0;
    GfxDevice::BeginFrameStats();
    if (!m_Serialize)
        return m_RealDevice->BeginFrameStats();
    // The stream keeps a running total; the frame's share starts here.
    m_WriterWaitAtFrameStart = m_CurrentStream->GetWriterWaitTime();
    WriteSimple(kGfxCmd_BeginFrameStats, false);
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    if (!m_Serialize)
        return m_RealDevice->EndFrameStats();
    // Time spent waiting for ring space is not main-thread work.
    m_Stats.timing.renderTime -= static_cast<float>(m_CurrentStream->GetWriterWaitTime() - m_WriterWaitAtFrameStart);
    WriteSimple(kGfxCmd_EndFrameStats, false);
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    if (m_Serialize)
        WriteSimple(kGfxCmd_SaveStats, false);
    else
        m_RealDevice->SaveStats();
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    if (m_Serialize)
        WriteSimple(kGfxCmd_RestoreStats, false);
    else
        m_RealDevice->RestoreStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        // Without threading the device's numbers are up to date and are copied as they are.
        m_Stats = m_RealDevice->GetFrameStats();
        return;
    }
    // Fetched before the command is queued, so the numbers copied cannot include the outcome of
    // this request. The call does not wait for the render thread to reach it.
    m_Worker->GetLastFrameStats(m_Stats);
    WriteSimple(kGfxCmd_SynchronizeStats, false);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (!m_Serialize)
        return m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetGlobalDepthBias);
    writer.WriteF32(bias);
    writer.WriteF32(slopeBias);
}

namespace
{
// The name's bytes with their terminator, as the stream carries a string.
void WriteName(GfxCommandWriter& writer, const char* name, uint32_t length)
{
    // The length includes the terminator: "Main" is 5 bytes, of which 4 are copied and the last is
    // set by hand. It must be at least 1, which both callers ensure by adding 1 to the string's
    // length.
    char* at = static_cast<char*>(writer.Reserve(length, 4));
    std::memcpy(at, name, length - 1);
    at[length - 1] = '\0';
}

// A command naming an object: its header, then the name.
void WriteNamed(GfxCommandWriter& writer, GfxCommand id, const void* object, const char* name)
{
    // Replaced before strlen, which must not be given null.
    if (name == nullptr)
        name = "";
    const uint32_t length = static_cast<uint32_t>(std::strlen(name)) + 1;
    // The pointer fills the first 8 bytes and the length follows at byte 8, where the table
    // captures L for the string.
    const GfxNameHeaderRecord header{object, int32_t(length), 0};
    writer.WriteCommand(id);
    WriteRecord(writer, header, 8);
    WriteName(writer, name, length);
}
} // namespace

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Serialize)
        return m_RealDevice->SetTextureName(texture, name);
    MarkRecordingFailed();
    const uint32_t length = static_cast<uint32_t>(name != nullptr ? std::strlen(name) : 0) + 1;
    // A texture is named by a 32-bit id, so its header is 8 bytes with the length at byte 4. This
    // is why the pointer-based WriteNamed is not used here.
    const int32_t header[2] = {int32_t(texture), int32_t(length)};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetTextureName);
    WriteRecord(writer, header);
    WriteName(writer, name != nullptr ? name : "", length);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!m_Serialize)
        return m_RealDevice->SetGpuProgramName(program, name);
    MarkRecordingFailed();
    GfxCommandWriter writer = Writer();
    WriteNamed(writer, kGfxCmd_SetGpuProgramName, program, name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!m_Serialize)
        return m_RealDevice->SetBufferName(GetRealBuffer(buffer), name);
    MarkRecordingFailed();
    GfxCommandWriter writer = Writer();
    WriteNamed(writer, kGfxCmd_SetBufferName, buffer, name);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (!m_Serialize)
        return m_RealDevice->SetRenderSurfaceName(GetRealSurfaceOf(surface), name);
    MarkRecordingFailed();
    GfxCommandWriter writer = Writer();
    WriteNamed(writer, kGfxCmd_SetRenderSurfaceName, surface, name);
}

void GfxDeviceClient::SubmitPendingCommands()
{
    // Goes to the live stream of the first context, even if commands are currently being written
    // to another one.
    if (m_Threaded)
        m_Contexts[0].stream->SendWriteSignal();
}

int32_t GfxDeviceClient::GetDefaultRenderTextureFormat()
{
    return m_RealDevice->GetDefaultRenderTextureFormat();
}

int32_t GfxDeviceClient::GetDefaultHDRRenderTextureFormat()
{
    return m_RealDevice->GetDefaultHDRRenderTextureFormat();
}

void* GfxDeviceClient::GetNativeDevice()
{
    // Asking the device from this thread needs ownership. For a threaded client that means two
    // round trips to the render thread, unless ownership is already held, when the nested calls
    // just change the count.
    AcquireThreadOwnership();
    void* native = m_RealDevice->GetNativeDevice();
    ReleaseThreadOwnership();
    return native;
}

void* GfxDeviceClient::GetNativeTexture(TextureID texture)
{
    AcquireThreadOwnership();
    void* native = m_RealDevice->GetNativeTexture(texture);
    ReleaseThreadOwnership();
    return native;
}

void GfxDeviceClient::IssuePluginEvent(int32_t eventId)
{
    if (!m_Serialize)
        return m_RealDevice->IssuePluginEvent(eventId);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_IssuePluginEvent);
    writer.WriteI32(eventId);
}

void GfxDeviceClient::IssuePluginEventAndData(PluginRenderEventFunc callback, int32_t eventId)
{
    if (!m_Serialize)
        return m_RealDevice->IssuePluginEventAndData(callback, eventId);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_IssuePluginEventAndData);
    writer.WritePtr(reinterpret_cast<const void*>(callback));
    writer.WriteI32(eventId);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    if (!m_Serialize)
        return m_RealDevice->GetComputeBufferData(id, destination, size);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_GetComputeBufferData);
    writer.WriteI32(int32_t(id));
    writer.WriteI64(int64_t(size));
    // The caller's memory is filled by the render thread, and the wait below keeps it valid by not
    // returning earlier.
    writer.WritePtr(destination);
    PublishAndWait();
}

namespace
{
void WriteInts(GfxCommandWriter& writer, GfxCommand id, std::initializer_list<int32_t> values)
{
    // Each value becomes an i32 item of its own, in list order. The number and order of values
    // must match the command's schema, as nothing here checks them.
    writer.WriteCommand(id);
    for (int32_t value : values)
        writer.WriteI32(value);
}
} // namespace

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    if (!m_Serialize)
        return m_RealDevice->SetComputeBufferCounterValue(id, value);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_SetComputeBufferCounterValue, {int32_t(id), int32_t(value)});
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                             uint32_t destinationOffset)
{
    if (!m_Serialize)
        return m_RealDevice->CopyComputeBufferCount(source, destination, destinationOffset);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_CopyComputeBufferCount,
              {int32_t(source), int32_t(destination), int32_t(destinationOffset)});
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    // Set on both paths before the branch and not checked against the arguments;
    // ClearRandomWriteTargets is what resets it.
    m_RandomWriteTargets = true;
    if (!m_Serialize)
        return m_RealDevice->SetRandomWriteTargetTexture(index, texture);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_SetRandomWriteTargetTexture, {index, int32_t(texture)});
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    m_RandomWriteTargets = true;
    if (!m_Serialize)
        return m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_SetRandomWriteTargetBuffer, {index, int32_t(buffer)});
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargets = false;
    if (m_Serialize)
        WriteSimple(kGfxCmd_ClearRandomWriteTargets, false);
    else
        m_RealDevice->ClearRandomWriteTargets();
}

bool GfxDeviceClient::HasRandomWriteTargets() const
{
    // The flag follows the setters even on hardware without compute shaders, so the capability is
    // tested as well.
    return GetGraphicsCaps().hasComputeShaders && m_RandomWriteTargets;
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    // An id of 0 names no buffer and is dropped before either path.
    if (id == 0)
        return;
    if (!m_Serialize)
        return m_RealDevice->DestroyComputeBuffer(id);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_DestroyComputeBuffer, {int32_t(id)});
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    if (!m_Serialize)
        return m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_DrawNullGeometry, {int32_t(topology), vertexCount, instanceCount});
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                               uint32_t argumentsOffset)
{
    if (!m_Serialize)
        return m_RealDevice->DrawNullGeometryIndirect(topology, arguments, argumentsOffset);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_DrawNullGeometryIndirect,
              {int32_t(topology), int32_t(arguments), int32_t(argumentsOffset)});
}

void GfxDeviceClient::SetStereoTarget(int32_t eye)
{
    if (!m_Serialize)
        return m_RealDevice->SetStereoTarget(eye);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_SetStereoTarget, {eye});
}

void GfxDeviceClient::SetStereoRenderingMode(int32_t mode)
{
    // Repeated values are filtered on both paths, so the stored mode has to stay the one the real
    // device was last given.
    if (mode == m_StereoRenderingMode)
        return;
    m_StereoRenderingMode = mode;
    if (!m_Serialize)
        return m_RealDevice->SetStereoRenderingMode(mode);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_SetStereoRenderingMode, {mode});
}

void GfxDeviceClient::SendVRDeviceCommand(uint32_t first, uint32_t second)
{
    if (!m_Serialize)
        return m_RealDevice->SendVRDeviceCommand(first, second);
    const uint32_t record[2] = {first, second};
    WriteCommandRecord(Writer(), kGfxCmd_SendVRDeviceCommand, record);
}

bool GfxDeviceClient::QueryEnabledFlag()
{
    return m_RealDevice->QueryEnabledFlag();
}

int32_t GfxDeviceClient::SetActiveDisplay(int32_t display)
{
    if (!m_Serialize)
        return m_RealDevice->SetActiveDisplay(display);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_SetActiveDisplay, {display});
    writer.Publish();
    // The queued path answers with the display that was asked for, since the device has not
    // handled the command yet; the direct path returns the device's own answer.
    return display;
}

void GfxDeviceClient::AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB)
{
    if (!m_Serialize)
        return m_RealDevice->AsyncResourceUpload(timeSliceMs, bufferSizeMB);
    GfxCommandWriter writer = Writer();
    WriteInts(writer, kGfxCmd_AsyncResourceUpload, {timeSliceMs, bufferSizeMB});
    writer.Publish();
}

void GfxDeviceClient::SyncAsyncResourceUpload(int32_t unused, const AsyncUploadFence& fence, int32_t bufferSizeMB)
{
    if (!m_Serialize)
        return m_RealDevice->SyncAsyncResourceUpload(unused, fence, bufferSizeMB);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SyncAsyncResourceUpload);
    writer.WriteI32(unused);
    // The fence is copied into the stream as a 16-byte record between the two integers, in the
    // table's order. The call then blocks until the render thread has done the synchronization.
    WriteRecord(writer, fence, 8);
    writer.WriteI32(bufferSizeMB);
    PublishAndWait();
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    // Copying from itself would otherwise clear this client's own active targets below.
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    // Target bindings are not taken over from the other device; they stay empty until the next
    // SetRenderTargets.
    for (RenderSurfaceHandle& surface : m_ActiveColor)
        surface = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveCount = 0;
    // The cast is needed because the getter is called through a const reference and is not itself
    // const.
    m_SRGBWrite = const_cast<GfxDevice&>(other).GetSRGBWrite();
}
