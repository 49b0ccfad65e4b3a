/*
 * Runs the render thread's side of the command stream: reads command ids one at a time and replays
 * each on the real device, which it creates and can give a thread of its own. ExecuteGfxCommand
 * tries the replay functions in turn and handles the remaining ids itself; client handles are
 * turned into real objects on the way. A display list switches m_CurrentStream to its own data
 * until its end marker, with m_Depth counting the nesting. Where a caller waits, results are
 * stored before the Reply. GPU programs are asked for through two queues beside the stream.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

// Names the last replayed command in the message about an unknown id. A display list call stores
// its own id after the commands inside it have stored theirs. No other data is ordered by it, so
// relaxed access is enough.
std::atomic<int32_t> LastGfxCommand{0};

namespace
{
// A payload item copied out of the stream; false leaves value untouched.
template <class T> bool ReadItem(ThreadedStreamBuffer& stream, T& value, uint32_t alignment = 4)
{
    // sizeof(T) covers a whole array, so a float[2] takes 8 bytes in one read. The alignment has
    // to match what the writer used, or this item and those after it are read from the wrong
    // place.
    const void* at = stream.GetReadPointer(sizeof(T), alignment);
    if (at == nullptr)
        return false;
    // Bytes are copied as they stand, so T needs a plain layout that the writer filled in the same
    // way.
    std::memcpy(&value, at, sizeof(T));
    return true;
}

// The line number comes in from the caller, so the log points at the place that found the error
// and not at this helper.
void LogWorkerError(const std::string& text, int line)
{
    LogMessage(text.c_str(), 0, "", line, kLogModeError);
}

// Objects the Metal framework autoreleases during one command are released
// when the command is done, not when the worker ends.
struct AutoreleaseScope
{
    mtl::AutoreleasePool pool;
};

// The real device's state for a client state record read from the stream.
template <class Desc, class State> State* RealStateOf(const void* record)
{
    // The record is filled in by the matching create command, which therefore has to come earlier
    // in the stream. A null record gives a null state.
    return record != nullptr ? static_cast<const GfxClientStateRecord<Desc, State>*>(record)->deviceState : nullptr;
}

template <class Desc, class State, class Create> void CreateStateFor(void* record, Create create)
{
    if (record == nullptr)
        return;
    auto* state = static_cast<GfxClientStateRecord<Desc, State>*>(record);
    // The result goes back into the record itself, which is how a later set command with the same
    // record pointer finds the real state.
    state->deviceState = create(state->desc);
}
} // namespace

// count is the deepest nesting of display lists. Each level gets a stream and a stack slot of its
// own here, so a replay has to make neither. With a count of 2, levels 0 and 1 can play and a
// third nested call is dropped.
GfxDeviceWorker::GfxDeviceWorker(int32_t count, ThreadedStreamBuffer* mainStream)
    : m_CurrentStream(mainStream), m_MainStream(mainStream), m_Count(count), m_Requests(CreateAtomicQueue()),
      m_OtherThreadRequests(CreateAtomicQueue())
{
    // Threads other than the stream's writer cannot ask in-band: their GPU
    // programs are made whenever the render thread finds no command to read.
    if (mainStream != nullptr)
        mainStream->SetReaderIdleHook(&GfxDeviceWorker::IdleRunRequests, this);
    m_ListStreams.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        m_ListStreams.push_back(new ThreadedStreamBuffer());
    // A slot is null while no list plays at its level; PopDisplayList sets it back.
    m_ListStack.assign(static_cast<size_t>(count), nullptr);
}

// The order matters: the thread is joined before the device, the list streams and the queues it
// works with are destroyed.
GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        // GfxWorkerLoop ends once the Quit command has set m_Quit, so that command has to be in
        // the stream before this wait.
        m_Thread->WaitForExit(true);
        delete m_Thread;
        m_Thread = nullptr;
    }
    // The render thread has ended: the device goes on this thread.
    if (m_Device != nullptr)
    {
        // Another client's device may be the registered one by now.
        if (GetUncheckedRealGfxDevice() == m_Device)
            DestroyRealGfxDevice();
        else
            KavelDelete(static_cast<GfxDevice*>(m_Device), kMemGfxDevice);
        m_Device = nullptr;
    }
    for (ThreadedStreamBuffer* stream : m_ListStreams)
        delete stream;
    m_ListStreams.clear();
    for (AtomicQueue* queue : {m_Requests, m_OtherThreadRequests})
        if (queue != nullptr)
            DestroyAtomicQueue(queue);
}

// Returns null when no device could be made, and m_Device is then left as it was. Without
// startThread the device is registered and returned, and no ownership changes hands.
GfxThreadableDevice* GfxDeviceWorker::StartGfxWorkerThread(int32_t rendererType, bool startThread, bool deviceFlag)
{
    GfxDevice* created =
        CreateRealGfxDevice(static_cast<GfxDeviceRenderer>(rendererType), deviceFlag ? kGfxCreatePassOn : 0u);
    if (created == nullptr)
        return nullptr;
    // The cast is unchecked, so the renderer asked for has to yield a GfxThreadableDevice.
    m_Device = static_cast<GfxThreadableDevice*>(created);
    SetRealGfxDevice(m_Device);
    if (!startThread)
        return m_Device;
    m_Thread = new Thread();
    m_Thread->SetName("KavelGfxDeviceWorker");
    // Per-command temporary allocations stay in the thread's own block.
    m_Thread->SetTempAllocatorSize(kRenderThreadTempAllocatorSize);
    // Given up before the thread starts, since ThreadEntry takes ownership as its first step.
    m_Device->ReleaseThreadOwnership();
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessor());
    m_Thread->SetPriority(static_cast<ThreadPriority>(GetThreadPriority()));
    return m_Device;
}

// Ownership and the registered owner thread are settled before OnDeviceCreated, so what the device
// does there already runs as the owner.
void* GfxDeviceWorker::ThreadEntry(void* worker)
{
    GfxDeviceWorker* self = static_cast<GfxDeviceWorker*>(worker);
    self->m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwner();
    self->m_Device->OnDeviceCreated(true);
    self->GfxWorkerLoop();
    return nullptr;
}

// The pool is made anew on each turn, and one turn is one command. A display list call is a single
// turn however many commands it holds, so what they autorelease lives until the list has ended.
void GfxDeviceWorker::GfxWorkerLoop()
{
    while (!m_Quit)
    {
        [[maybe_unused]] AutoreleaseScope scope;
        ExecuteGfxCommand(*m_CurrentStream);
    }
}

void GfxDeviceWorker::CommandNotHandled(int32_t lastCommand, int32_t command, ThreadedStreamBuffer&)
{
    LogWorkerError(FormatString("Gfx command not handled: %d (Last command: %d)", command, lastCommand), __LINE__);
}

// Replays one command, or returns without any when the read gives none. GfxWorkerLoop calls it for
// the live stream and ReplayDisplayList for the commands inside a list, so a list call re-enters
// this function.
void GfxDeviceWorker::ExecuteGfxCommand(ThreadedStreamBuffer& stream)
{
    // No byte of the earlier commands is in use any more: a wait for data may
    // hand them back to the writer.
    stream.SetReadReleasePoint();
    int32_t id = 0;
    if (!stream.ReadValueType(id))
        return;
    // Each function answers whether the id is its own, and the chain stops at the first that took
    // it. ReplayPlainCommand and ReplayResourceCommand read no payload before they return false,
    // which leaves it whole for the next in line.
    if (ReplayPlainCommand(id, stream) || ReplayResourceCommand(id, stream) || ReplayComputeCommand(id, stream) ||
        ReplayJobCommand(id, stream))
    {
        LastGfxCommand.store(id, std::memory_order_relaxed);
        return;
    }
    switch (id)
    {
    // The loop does not look at m_Quit until this case is done, so the reply still goes out to the
    // thread that waits for it.
    case kGfxCmd_Quit:
        m_Quit = true;
        stream.ReadReleaseData();
        Reply();
        break;
    case kGfxCmd_FinishRendering:
        // The caller waits for the GPU work, not only for the commands.
        m_Device->FinishRendering();
        stream.ReadReleaseData();
        Reply();
        break;
    case kGfxCmd_DynamicVBOReleaseChunk:
        ReplayDynamicVBOReleaseChunk(stream, *m_Device);
        break;
    case kGfxCmd_DynamicVBODrawChunk:
        ReplayDynamicVBODrawChunk(stream, *m_Device);
        break;
    // Comes back after the whole list has played, so the next command read is the one behind the
    // call.
    case kGfxCmd_CallDisplayList:
        ReplayDisplayListCall(stream);
        break;
    case kGfxCmd_DisplayListEnd:
        PopDisplayList();
        break;
    case kGfxCmd_InsertCPUFence:
        // The bytes go back to the writer before the fence count moves, so a thread woken by the
        // fence finds them already handed back.
        stream.ReadReleaseData();
        InsertCPUFence();
        break;
    case kGfxCmd_PresentFrame:
        PresentFrame(stream);
        break;
    case kGfxCmd_BeginFrameStats:
        m_Device->BeginFrameStats();
        // The wait time starts again here, so the end of the frame takes off just this frame's
        // share. If the frame measured 16 and the reader waited for 5 of it, 11 remains as render
        // time.
        stream.ResetReaderWaitTime();
        break;
    case kGfxCmd_EndFrameStats:
        m_Device->EndFrameStats();
        // Time spent waiting for commands is not render-thread work.
        m_Device->GetFrameStats().timing.renderTime -= static_cast<float>(stream.GetReaderWaitTime());
        break;
    case kGfxCmd_SynchronizeStats:
    {
        // GetLastFrameStats reads this copy under the same lock, so callers on other threads see
        // the numbers of the last synchronise command and not the device's live ones.
        Mutex::AutoLock lock(m_StatsLock);
        m_FrameStats = m_Device->GetFrameStats();
        break;
    }
    // The command is named from the sender's side, so the calls here are the opposite: the main
    // thread releases and this thread acquires.
    case kGfxCmd_ReleaseThreadOwnership:
        // The main thread gives the device back.
        m_Device->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwner();
        stream.ReadReleaseData();
        // Set before the reply, so the main thread sees it once it wakes.
        m_OwnsDevice.store(true, std::memory_order_release);
        Reply();
        break;
    case kGfxCmd_AcquireThreadOwnership:
        // Given up before the reply, because the main thread may take the device as soon as it
        // wakes.
        m_Device->ReleaseThreadOwnership();
        stream.ReadReleaseData();
        // From here on IdleRunRequests leaves queued GPU programs alone until the device comes
        // back.
        m_OwnsDevice.store(false, std::memory_order_release);
        Reply();
        break;
    case kGfxCmd_UploadTexture2D:
    case kGfxCmd_UploadTextureSubData2D:
    case kGfxCmd_UploadTextureCube:
    case kGfxCmd_UploadTexture3D:
    case kGfxCmd_UploadTexture2DArray:
        UploadTexture(id, stream);
        break;
    // The caller sleeps until the Reply below. ReplaySynchronous therefore reports failure through
    // the result and returns normally, so that the reply is still sent.
    case kGfxCmd_CaptureScreenshot:
    case kGfxCmd_ReadbackImage:
    case kGfxCmd_SetActiveContext:
    case kGfxCmd_CreateSparseTexture:
    case kGfxCmd_GetComputeBufferData:
    case kGfxCmd_SyncAsyncResourceUpload:
        ReplaySynchronous(id, stream);
        Reply();
        break;
    case kGfxCmd_RunAsyncRequests:
        // The bytes are handed back first, so the writer can go on filling the stream while the
        // programs are made.
        stream.ReadReleaseData();
        RunAsyncRequests();
        break;
    default:
    {
        // The return in this branch leaves LastGfxCommand at the last command that was understood,
        // so a run of unknown ids keeps naming the place where the stream was still in step.
        if (FindGfxCommand(id) == nullptr)
        {
            // Writer and reader disagree about the stream; its payload cannot be skipped.
            CommandNotHandled(LastGfxCommand.load(std::memory_order_relaxed), id, stream);
#ifndef NDEBUG
            LogMessage("Gfx command stream out of step: writer and reader disagree", 0, "", __LINE__,
                       kLogModeAssert);
#endif
            return;
        }
        // Replays still to come consume their payload so the stream stays in step.
        GfxCommandReader reader(stream, m_Depth > 0);
        reader.SkipPayload(id);
        LogWorkerError(FormatString("Gfx command not replayed: %d", id), __LINE__);
        break;
    }
    }
    // Reached by the cases above and by skipped commands; ids taken by a replay function were
    // stored before the switch.
    LastGfxCommand.store(id, std::memory_order_relaxed);
}

// True means that the id belongs here, even when its payload could not be read; false is kept for
// ids of the other functions. Commands with the same payload shape share a case, and the id then
// picks the device call.
bool GfxDeviceWorker::ReplayPlainCommand(int32_t id, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    // Starts at 0 because several cases ignore the result of ReadItem, and a failed read then
    // passes 0 to the device.
    int32_t value = 0;
    Matrix4x4f matrix;
    RectInt rect{};
    switch (id)
    {
    case kGfxCmd_InvalidateState: device.InvalidateState(); return true;
    case kGfxCmd_BlendBarrier: device.BlendBarrier(); return true;
    case kGfxCmd_UpdateViewProjectionMatrix: device.UpdateViewProjectionMatrix(); return true;
    case kGfxCmd_DisableScissor: device.DisableScissor(); return true;
    case kGfxCmd_BeginFrame: device.BeginFrame(); return true;
    case kGfxCmd_EndFrame: device.EndFrame(); return true;
    case kGfxCmd_ResetFrameStats: device.ResetFrameStats(); return true;
    case kGfxCmd_SaveStats: device.SaveStats(); return true;
    case kGfxCmd_RestoreStats: device.RestoreStats(); return true;
    case kGfxCmd_FlushRendering:
        device.FlushRendering();
        stream.ReadReleaseData();
        return true;
    case kGfxCmd_SetDeviceSetting:
    case kGfxCmd_SetBackfaceMode:
    case kGfxCmd_SetForceCullMode:
    case kGfxCmd_SetInvertProjection:
    case kGfxCmd_SetSRGBWrite:
    case kGfxCmd_SetInvertWinding:
    case kGfxCmd_SetWireframe:
        // Booleans travel as an int32 like the plain numbers, so a nonzero value of either sign
        // counts as true.
        ReadItem(stream, value);
        if (id == kGfxCmd_SetDeviceSetting)
            device.SetDeviceSetting(value);
        else if (id == kGfxCmd_SetBackfaceMode)
            device.SetBackfaceMode(value != 0);
        else if (id == kGfxCmd_SetForceCullMode)
            device.SetForceCullMode(value);
        else if (id == kGfxCmd_SetInvertProjection)
            device.SetInvertProjection(value != 0);
        else if (id == kGfxCmd_SetSRGBWrite)
            device.SetSRGBWrite(value != 0);
        else if (id == kGfxCmd_SetInvertWinding)
            device.SetInvertWinding(value != 0);
        else
            device.SetWireframe(value != 0);
        return true;
    case kGfxCmd_SetWorldMatrix:
    case kGfxCmd_SetViewMatrix:
    case kGfxCmd_SetProjectionMatrix:
        ReadItem(stream, matrix);
        if (id == kGfxCmd_SetWorldMatrix)
            device.SetWorldMatrix(matrix);
        else if (id == kGfxCmd_SetViewMatrix)
            device.SetViewMatrix(matrix);
        else
            device.SetProjectionMatrix(matrix);
        return true;
    case kGfxCmd_SetViewport:
    case kGfxCmd_SetScissorRect:
        ReadItem(stream, rect);
        if (id == kGfxCmd_SetViewport)
            device.SetViewport(rect);
        else
            device.SetScissorRect(rect);
        return true;
    case kGfxCmd_SetGlobalDepthBias:
    {
        float bias[2] = {};
        ReadItem(stream, bias);
        device.SetGlobalDepthBias(bias[0], bias[1]);
        return true;
    }
    case kGfxCmd_SetTextures:
    {
        // The header holds the shader type and the binding count. A negative count is refused
        // before ReadItems, where the conversion to size_t would turn -1 into a huge resize.
        int32_t header[2] = {};
        if (!ReadItem(stream, header) || header[1] < 0 || !ReadItems(stream, m_Bindings, header[1], 4))
            return true;
        // m_Bindings is a member so that its storage can be used again by the next command. An
        // empty list reaches the device as a null pointer with count 0.
        device.SetTextures(static_cast<ShaderType>(header[0]), header[1], header[1] > 0 ? m_Bindings.data() : nullptr);
        return true;
    }
    case kGfxCmd_SetTextureParams:
    {
        GfxTextureParamsRecord p{};
        ReadItem(stream, p);
        device.SetTextureParams(static_cast<TextureID>(p.texture), static_cast<TextureDimension>(p.dimension),
                                p.filterMode, p.wrapMode, p.anisoLevel, p.hasMipMaps != 0, p.colorSpace, p.mipBias,
                                p.extraSamplerValue);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DeleteTexture:
    case kGfxCmd_IssuePluginEvent:
    case kGfxCmd_DestroyComputeBuffer:
    case kGfxCmd_SetStereoTarget:
    case kGfxCmd_SetStereoRenderingMode:
        // The same int32 is a texture id, a buffer id or a plain number, depending on the command,
        // so the cast belongs in the branches.
        ReadItem(stream, value);
        if (id == kGfxCmd_DeleteTexture)
            device.DeleteTexture(static_cast<TextureID>(value));
        else if (id == kGfxCmd_IssuePluginEvent)
            device.IssuePluginEvent(value);
        else if (id == kGfxCmd_DestroyComputeBuffer)
            device.DestroyComputeBuffer(static_cast<ComputeBufferID>(value));
        else if (id == kGfxCmd_SetStereoTarget)
            device.SetStereoTarget(value);
        else
            device.SetStereoRenderingMode(value);
        return true;
    case kGfxCmd_ClearRandomWriteTargets: device.ClearRandomWriteTargets(); return true;
    case kGfxCmd_UnregisterNativeTexture:
    case kGfxCmd_AdvanceDynamicVBOFrame:
    case kGfxCmd_SetActiveDisplay:
        ReadItem(stream, value);
        if (id == kGfxCmd_UnregisterNativeTexture)
            device.UnregisterNativeTexture(static_cast<TextureID>(value));
        else if (id == kGfxCmd_AdvanceDynamicVBOFrame)
            device.AdvanceDynamicVBOFrame(static_cast<uint32_t>(value));
        else
            device.SetActiveDisplay(value);
        stream.ReadReleaseData();
        return true;
    case kGfxCmd_AsyncResourceUpload:
    {
        int32_t v[2] = {};
        ReadItem(stream, v);
        device.AsyncResourceUpload(v[0], v[1]);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_RegisterNativeTexture:
    {
        GfxNativeTextureRecord r{};
        ReadItem(stream, r, 8);
        device.RegisterNativeTexture(static_cast<TextureID>(r.texture), static_cast<intptr_t>(r.native),
                                     static_cast<TextureDimension>(r.dimension));
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_CopyTexture:
    case kGfxCmd_SetComputeBufferCounterValue:
    case kGfxCmd_SetRandomWriteTargetTexture:
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        // What the two numbers mean depends on the command: two textures for a copy, a buffer and
        // its counter value, or a plain number followed by a texture or a buffer.
        int32_t v[2] = {};
        ReadItem(stream, v);
        if (id == kGfxCmd_CopyTexture)
            device.CopyTexture(static_cast<TextureID>(v[0]), static_cast<TextureID>(v[1]));
        else if (id == kGfxCmd_SetComputeBufferCounterValue)
            device.SetComputeBufferCounterValue(static_cast<ComputeBufferID>(v[0]), static_cast<uint32_t>(v[1]));
        else if (id == kGfxCmd_SetRandomWriteTargetTexture)
            device.SetRandomWriteTargetTexture(v[0], static_cast<TextureID>(v[1]));
        else
            device.SetRandomWriteTargetBuffer(v[0], static_cast<ComputeBufferID>(v[1]));
        return true;
    }
    case kGfxCmd_CopyComputeBufferCount:
    case kGfxCmd_DrawNullGeometry:
    {
        int32_t v[3] = {};
        ReadItem(stream, v);
        if (id == kGfxCmd_CopyComputeBufferCount)
            device.CopyComputeBufferCount(static_cast<ComputeBufferID>(v[0]), static_cast<ComputeBufferID>(v[1]),
                                          static_cast<uint32_t>(v[2]));
        else
            device.DrawNullGeometry(static_cast<GfxPrimitiveType>(v[0]), v[1], v[2]);
        return true;
    }
    case kGfxCmd_SetShaderPropertiesCopied:
    {
        // The size comes as 64 bits and is checked before it is narrowed: 4294967296 would become
        // 0 as a uint32_t, and the block would not be read.
        int64_t size = 0;
        if (!ReadItem(stream, size, 8) || size < 0 || size > UINT32_MAX)
            return true;
        // An empty block makes no device call, so the properties set before it stay in force.
        const void* block = size > 0 ? stream.GetReadPointer(static_cast<uint32_t>(size), 4) : nullptr;
        if (block == nullptr)
            return true;
        // A view of the flat bytes in place, for the length of the call.
        ShaderPropertySheet sheet(kMemShader);
        sheet.AdoptFlattened(block, static_cast<size_t>(size));
        device.SetShaderPropertiesCopied(sheet);
        return true;
    }
    case kGfxCmd_SetShadersMainThread:
    {
        static_assert(kShaderTypeCount == 6, "one program and one parameter record per stage");
        // Has to match the writer's record: six program pointers, then six parameter pointers, 96
        // bytes with 8-byte pointers.
        struct
        {
            GpuProgram* programs[6];
            const GpuProgramParameters* parameters[6];
        } r{};
        if (!ReadItem(stream, r, 8))
            return true;
        // A stage without a program has neither a size nor a block in the stream, so the loop must
        // skip it to stay in step. With programs in stages 0 and 4, two sizes are read. An entry
        // stays null for a skipped stage and for a size of 0.
        const uint8_t* blocks[6] = {};
        for (int stage = 0; stage < 6; ++stage)
        {
            if (r.programs[stage] == nullptr)
                continue;
            int32_t size = 0;
            ReadItem(stream, size);
            // The prepared values are used in place.
            if (size > 0)
                blocks[stage] = static_cast<const uint8_t*>(stream.GetReadPointer(uint32_t(size), 4));
        }
        m_Device->SetShadersThreadable(r.programs, r.parameters, blocks);
        return true;
    }
    case kGfxCmd_DestroySubProgram:
    case kGfxCmd_DestroyGpuProgram:
    {
        void* object = nullptr;
        ReadItem(stream, object, 8);
        if (id == kGfxCmd_DestroySubProgram)
            device.DestroySubProgram(static_cast<Shadeform::SubProgram*>(object));
        else
            device.DestroyGpuProgram(static_cast<GpuProgram*>(object));
        return true;
    }
    case kGfxCmd_IssuePluginEventAndData:
    {
        PluginRenderEventFunc callback = nullptr;
        ReadItem(stream, callback, 8);
        ReadItem(stream, value);
        device.IssuePluginEventAndData(callback, value);
        return true;
    }
    case kGfxCmd_SetTextureName:
    case kGfxCmd_SetGpuProgramName:
    case kGfxCmd_SetBufferName:
    case kGfxCmd_SetRenderSurfaceName:
    {
        int32_t texture = 0;
        const void* object = nullptr;
        int32_t length = 0;
        // A texture is named by its id in a header of two ints; the other objects come as a
        // pointer in a record aligned to 8.
        if (id == kGfxCmd_SetTextureName)
        {
            int32_t r[2] = {};
            ReadItem(stream, r);
            texture = r[0], length = r[1];
        }
        else
        {
            GfxNameHeaderRecord r{};
            ReadItem(stream, r, 8);
            object = r.object, length = r.length;
        }
        // length bounds the read, and strnlen ends the name at the first zero byte: six bytes
        // holding Rock, a zero and one more byte give Rock. With no bytes to read, the device is
        // given an empty name.
        const char* at = length > 0 ? static_cast<const char*>(stream.GetReadPointer(uint32_t(length), 4)) : nullptr;
        // Terminated here whatever the bytes hold.
        const std::string name = at != nullptr ? std::string(at, strnlen(at, size_t(length))) : std::string();
        // Buffers and surfaces arrive as client handles and are looked up first; texture ids and
        // GPU programs are used as they come.
        if (id == kGfxCmd_SetTextureName)
            device.SetTextureName(static_cast<TextureID>(texture), name.c_str());
        else if (id == kGfxCmd_SetBufferName)
            device.SetBufferName(GetRealBuffer(static_cast<GfxBuffer*>(const_cast<void*>(object))), name.c_str());
        else if (id == kGfxCmd_SetRenderSurfaceName)
            device.SetRenderSurfaceName(GetRealSurfaceOf(static_cast<RenderSurface*>(const_cast<void*>(object))),
                                        name.c_str());
        else
            device.SetGpuProgramName(static_cast<GpuProgram*>(const_cast<void*>(object)), name.c_str());
        return true;
    }
    case kGfxCmd_CreateBlendState:
    case kGfxCmd_CreateDepthState:
    case kGfxCmd_CreateStencilState:
    case kGfxCmd_CreateRasterState:
    {
        // This points at the client's record, which has to stay alive until the command has filled
        // in its deviceState.
        void* record = nullptr;
        ReadItem(stream, record, 8);
        if (id == kGfxCmd_CreateBlendState)
            CreateStateFor<BlendStateDesc, DeviceBlendState>(
                record, [&](const BlendStateDesc& desc) { return device.CreateBlendState(desc); });
        else if (id == kGfxCmd_CreateDepthState)
            CreateStateFor<DepthStateDesc, DeviceDepthState>(
                record, [&](const DepthStateDesc& desc) { return device.CreateDepthState(desc); });
        else if (id == kGfxCmd_CreateStencilState)
            CreateStateFor<StencilStateDesc, DeviceStencilState>(
                record, [&](const StencilStateDesc& desc) { return device.CreateStencilState(desc); });
        else
            CreateStateFor<RasterStateDesc, DeviceRasterState>(
                record, [&](const RasterStateDesc& desc) { return device.CreateRasterState(desc); });
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SetBlendState:
    case kGfxCmd_SetDepthState:
    case kGfxCmd_SetRasterState:
    case kGfxCmd_SetStencilState:
    {
        // The real state is looked up at replay and not when the command is written, because
        // deviceState is set on this side when the create command is replayed.
        const void* record = nullptr;
        ReadItem(stream, record, 8);
        if (id == kGfxCmd_SetBlendState)
            device.SetBlendState(RealStateOf<BlendStateDesc, DeviceBlendState>(record));
        else if (id == kGfxCmd_SetDepthState)
            device.SetDepthState(RealStateOf<DepthStateDesc, DeviceDepthState>(record));
        else if (id == kGfxCmd_SetRasterState)
            device.SetRasterState(RealStateOf<RasterStateDesc, DeviceRasterState>(record));
        else
        {
            // Stencil is the one state here with a second item, an int32 behind the record
            // pointer. Leaving it unread would put the stream out of step.
            ReadItem(stream, value);
            device.SetStencilState(RealStateOf<StencilStateDesc, DeviceStencilState>(record), value);
        }
        return true;
    }
    case kGfxCmd_UpdateConstantBuffer:
    {
        // The device takes this size as an int32_t, hence a lower limit than for buffer updates.
        // Without data, or with size 0, the call is still made with a null pointer.
        GfxConstantBufferRecord r{};
        if (!ReadItem(stream, r, 8) || r.size < 0 || r.size > INT32_MAX)
            return true;
        // The values are used in place.
        const void* data = r.hasData != 0 && r.size > 0 ? stream.GetReadPointer(uint32_t(r.size), 4) : nullptr;
        device.UpdateConstantBuffer(r.nameId, int32_t(r.size), data);
        return true;
    }
    case kGfxCmd_SetRenderTargets:
    {
        // A local copy, so that client surfaces can be swapped for real ones without changing the
        // bytes in the stream.
        RenderTargetSetup setup;
        static_assert(sizeof(RenderTargetSetup) == 112, "the render-target setup is 112 bytes");
        ReadItem(stream, setup, 8);
        // Clamped so that the loop stays inside the color array: -1 gives 0, and a count above
        // kMaxColorSurfaces stops at that limit.
        const int32_t count = std::max(0, std::min(setup.colorCount, int32_t(RenderTargetSetup::kMaxColorSurfaces)));
        // A record without a real surface stands for the back buffer.
        for (int32_t i = 0; i < count; ++i)
        {
            RenderSurface* real = GetRealSurfaceOf(setup.color[i]);
            setup.color[i] = real != nullptr ? real : device.GetBackBufferColorSurface();
        }
        RenderSurface* depth = GetRealSurfaceOf(setup.depth);
        setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
        device.SetRenderTargets(setup);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_Clear:
    {
        GfxClearRecord clear{};
        ReadItem(stream, clear);
        device.Clear(clear.flags, clear.color, clear.depth, clear.stencil);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SetShaderPropertiesShared:
    {
        // The pointer comes with one reference, which keeps the sheet alive while the command
        // waits in the stream. It may be dropped only after the device has used the sheet.
        const ShaderPropertySheet* sheet = nullptr;
        ReadItem(stream, sheet, 8);
        if (sheet == nullptr)
            return true;
        device.SetShaderPropertiesShared(*sheet);
        // The reference the client added for this call.
        sheet->ReleaseWithLabel(kMemShader);
        return true;
    }
    case kGfxCmd_AddSetPassCall: device.AddSetPassCall(); return true;
    case kGfxCmd_ReleaseSharedMeshData:
    case kGfxCmd_ReleaseSharedTextureData:
    case kGfxCmd_ReleaseRenderLoopContext:
    {
        // The release travels through the stream so that it takes its turn behind the commands
        // that still use the object.
        void* object = nullptr;
        ReadItem(stream, object, 8);
        if (id == kGfxCmd_ReleaseSharedMeshData)
            device.ReleaseSharedMeshData(static_cast<const ThreadSharedObject*>(object));
        else if (id == kGfxCmd_ReleaseSharedTextureData)
            device.ReleaseSharedTextureData(static_cast<const ThreadSharedObject*>(object));
        else
            device.ReleaseRenderLoopContext(static_cast<GfxDeviceAsyncCommand::Arg*>(object));
        return true;
    }
    case kGfxCmd_CopyTextureElement:
    {
        // Two groups of four: a texture id with three numbers, then the same for the second
        // texture.
        int32_t v[8] = {};
        ReadItem(stream, v);
        device.CopyTextureElement(TextureID(v[0]), v[1], v[2], v[3], TextureID(v[4]), v[5], v[6], v[7]);
        return true;
    }
    case kGfxCmd_CopyTextureRegion:
    {
        // The second texture id sits at v[8], behind the first id and its seven numbers; five more
        // numbers follow it, which makes 14.
        int32_t v[14] = {};
        ReadItem(stream, v);
        device.CopyTextureRegion(TextureID(v[0]), v[1], v[2], v[3], v[4], v[5], v[6], v[7], TextureID(v[8]), v[9],
                                 v[10], v[11], v[12], v[13]);
        return true;
    }
    case kGfxCmd_DrawNullGeometryIndirect:
    {
        int32_t v[3] = {};
        ReadItem(stream, v);
        device.DrawNullGeometryIndirect(static_cast<GfxPrimitiveType>(v[0]), ComputeBufferID(v[1]), uint32_t(v[2]));
        return true;
    }
    case kGfxCmd_SendVRDeviceCommand:
    {
        uint32_t v[2] = {};
        ReadItem(stream, v);
        device.SendVRDeviceCommand(v[0], v[1]);
        return true;
    }
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateTexCoordAll:
    {
        float v[3] = {};
        ReadItem(stream, v);
        if (id == kGfxCmd_ImmediateVertex)
            device.ImmediateVertex(v[0], v[1], v[2]);
        else if (id == kGfxCmd_ImmediateNormal)
            device.ImmediateNormal(v[0], v[1], v[2]);
        else
            device.ImmediateTexCoordAll(v[0], v[1], v[2]);
        return true;
    }
    case kGfxCmd_ImmediateColor:
    {
        float v[4] = {};
        ReadItem(stream, v);
        device.ImmediateColor(v[0], v[1], v[2], v[3]);
        return true;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        struct
        {
            int32_t unit;
            float x, y, z;
        } r{};
        ReadItem(stream, r);
        device.ImmediateTexCoord(r.unit, r.x, r.y, r.z);
        return true;
    }
    case kGfxCmd_ImmediateBegin:
    {
        // The header is 8 bytes, with the flag padded to a full word. Channel bindings follow only
        // if hasBindings is set, so reading them without that test would eat into the next
        // command.
        struct
        {
            int32_t type;
            uint8_t hasBindings, padding[3];
        } h{};
        ShaderChannelBindings channels;
        ReadItem(stream, h);
        if (h.hasBindings != 0)
            ReadItem(stream, channels);
        device.ImmediateBegin(static_cast<GfxPrimitiveType>(h.type), h.hasBindings != 0 ? &channels : nullptr);
        return true;
    }
    case kGfxCmd_ImmediateEnd:
        // The vertex and attribute commands make no release of their own; the one after this call
        // covers the whole batch.
        device.ImmediateEnd();
        stream.ReadReleaseData();
        return true;
    default:
        return false;
    }
}

// count must not be negative, which the callers here check first. A count of 0 empties the vector
// and succeeds. On false the vector already has its full size, but holds stream data only up to
// the item that failed.
template <class T>
bool GfxDeviceWorker::ReadItems(ThreadedStreamBuffer& stream, std::vector<T>& items, int32_t count, uint32_t alignment)
{
    items.resize(static_cast<size_t>(count));
    // Read one by one, so that the alignment is applied to each item and not just to the first.
    for (T& item : items)
        if (!ReadItem(stream, item, alignment))
            return false;
    return true;
}

// The geometry-job commands, replayed in their own file, read their jobs through it.
template bool GfxDeviceWorker::ReadItems(ThreadedStreamBuffer&, std::vector<GeometryJobInstruction>&, int32_t,
                                         uint32_t);

// Follows the same contract as ReplayPlainCommand, for buffers, skinning and render surfaces. A
// client handle exists before its real object does: the create command stores the real pointer in
// it and later commands look it up there, so the lookups depend on the stream order.
bool GfxDeviceWorker::ReplayResourceCommand(int32_t id, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_CreateIndexBuffer:
    case kGfxCmd_CreateVertexBuffer:
    case kGfxCmd_DeleteBuffer:
    {
        GfxBuffer* buffer = nullptr;
        ReadItem(stream, buffer, 8);
        // The pointer has been copied out, so the bytes can go back before the device does its
        // work.
        stream.ReadReleaseData();
        ThreadedBuffer* threaded = GetThreadedBuffer(buffer);
        if (threaded == nullptr)
            return true;
        if (id == kGfxCmd_CreateIndexBuffer)
            threaded->realBuffer = device.CreateIndexBuffer();
        else if (id == kGfxCmd_CreateVertexBuffer)
            threaded->realBuffer = device.CreateVertexBuffer();
        else
        {
            // The real buffer goes first, then its wrapper. The wrapper has to live until here,
            // since commands written before the delete still find the real buffer through it.
            device.DeleteBuffer(threaded->realBuffer);
            DeleteThreadedBuffer(buffer);
        }
        return true;
    }
    case kGfxCmd_UpdateBuffer:
    {
        // The 32-bit limit applies just to sizes that come with data. An update without data may
        // pass a larger size on to the device, along with a null pointer.
        GfxBufferUpdateRecord r{};
        // Copied: reading the data hands the bytes before it back.
        if (!ReadItem(stream, r, 8) || r.size < 0 || (r.hasData != 0 && r.size > UINT32_MAX))
            return true;
        // Bit 0 of the flags says that the data was sent as a pointer and not inline.
        const uint8_t* data = r.hasData != 0 ? ReadBulkData(stream, uint32_t(r.size), (r.flags & 1) != 0) : nullptr;
        device.UpdateBuffer(GetRealBuffer(r.buffer), r.usageMode, r.dataKind, size_t(r.size), data, r.flags);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_EndBufferWrite:
    {
        GfxBufferWriteRecord r{};
        if (!ReadItem(stream, r, 8) || r.size < 0 || r.size > UINT32_MAX)
            return true;
        // Read before the range is checked, so that a refused write still consumes its data and
        // the next command starts at the right place.
        const uint8_t* data = ReadBulkData(stream, uint32_t(r.size), false);
        GfxBuffer* real = GetRealBuffer(r.buffer);
        // A missing real buffer counts as 0 bytes. Offset and size are each held against the
        // buffer size before their sum is, so a huge value is caught before it could wrap the sum.
        // With 100 bytes, offset 60 and size 50 pass one by one, but their sum of 110 is refused.
        const uint64_t bufferSize = real != nullptr ? uint64_t(real->size) : 0;
        const uint64_t offset = uint64_t(r.offset), size = uint64_t(r.size);
        if (r.offset < 0 || offset > bufferSize || size > bufferSize || offset + size > bufferSize)
            LogWorkerError("Illegal offset/size in BeginBufferWrite()", __LINE__);
        else if (void* at = device.BeginBufferWrite(real, size_t(offset), size_t(size)))
        {
            // Reached when the device gave a pointer. With null nothing is copied and
            // EndBufferWrite is not called, so begin and end stay paired.
            std::memcpy(at, data, size_t(size));
            device.EndBufferWrite(real, size_t(size));
        }
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DrawBuffers:
    {
        // Behind the header come the stream bindings aligned to 8, then the ranges aligned to 4.
        // Both counts are tested for negative values before they size a vector.
        GfxDrawHeaderRecord h{};
        if (!ReadItem(stream, h, 8) || h.streamCount < 0 || h.rangeCount < 0 ||
            !ReadItems(stream, m_Streams, h.streamCount, 8) || !ReadItems(stream, m_Ranges, h.rangeCount, 4))
            return true;
        // m_Streams holds copies, so the client handles can be overwritten in place with the real
        // buffers.
        for (VertexStreamBinding& binding : m_Streams)
            binding.buffer = GetRealBuffer(binding.buffer);
        device.DrawBuffers(GetRealBuffer(h.indexBuffer), m_Streams.data(), h.streamCount, m_Ranges.data(),
                           h.rangeCount, ResolveVertexDeclaration(h.declaration, device), h.channels);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_CreateGpuSkinPoseBuffer:
    case kGfxCmd_DeleteGpuSkinPoseBuffer:
    {
        GpuSkinPoseBuffer* handle = nullptr;
        ReadItem(stream, handle, 8);
        stream.ReadReleaseData();
        if (handle == nullptr)
            return true;
        ThreadedGPUSkinPoseBuffer* poseBuffer = GetThreadedPoseBuffer(handle);
        if (id == kGfxCmd_CreateGpuSkinPoseBuffer)
            poseBuffer->realPoseBuffer = device.CreateGpuSkinPoseBuffer();
        else
        {
            // A device that cannot skin on the GPU never made one.
            if (poseBuffer->realPoseBuffer != nullptr)
                device.DeleteGpuSkinPoseBuffer(poseBuffer->realPoseBuffer);
            KavelDelete(poseBuffer, kMemGfxThread);
        }
        return true;
    }
    case kGfxCmd_UpdateSkinPoseBuffer:
    {
        GpuSkinPoseBuffer* handle = nullptr;
        int32_t count = 0;
        ReadItem(stream, handle, 8);
        // A bone is 64 bytes, 16 floats, and the limit keeps count times 64 within 32 bits:
        // 67108863 gives 4294967232, while one more would wrap to 0.
        if (!ReadItem(stream, count) || count < 0 || count > int32_t(UINT32_MAX / 64))
            return true;
        const uint8_t* bones = ReadBulkData(stream, uint32_t(count) * 64u, false);
        device.UpdateSkinPoseBuffer(GetRealPoseBuffer(handle), reinterpret_cast<const Matrix4x4f*>(bones), count);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SkinOnGpu:
    {
        GpuSkinningInfo skinning;
        // Skipped altogether when the read fails, since the handles in the local record would then
        // not come from the stream.
        if (ReadItem(stream, skinning, 8))
            device.SkinOnGpu(ResolveSkinningHandles(skinning));
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_AllocRenderSurface:
    {
        GfxClientSurfaceRecord* record = nullptr;
        int32_t color = 0;
        ReadItem(stream, record, 8);
        ReadItem(stream, color);
        // Just the low byte is the flag, so 0x100 would count as false. The new surface is kept in
        // the client's record, where later commands look it up.
        if (record != nullptr)
            record->realSurface = device.AllocRenderSurface((color & 0xFF) != 0);
        return true;
    }
    case kGfxCmd_DeallocRenderSurface:
    {
        GfxClientSurfaceRecord* record = nullptr;
        ReadItem(stream, record, 8);
        if (record == nullptr)
            return true;
        if (record->realSurface != nullptr)
            device.DeallocRenderSurface(record->realSurface);
        // The client's record is freed here and not by the sender, because commands ahead of this
        // one in the stream still go through it.
        KAVEL_FREE(kMemGfxThread, record);
        return true;
    }
    case kGfxCmd_CreateColorRenderSurfacePlatform:
    case kGfxCmd_CreateDepthRenderSurfacePlatform:
    case kGfxCmd_AliasRenderSurfacePlatform:
    {
        RenderSurface* surface = nullptr;
        // A texture id for the alias command; for the other two it is handed to the create call
        // unchanged.
        int32_t value = 0;
        ReadItem(stream, surface, 8);
        ReadItem(stream, value);
        RenderSurface description;
        ReadItem(stream, description, 8);
        RenderSurface* real = GetRealSurfaceOf(surface);
        // Tested after all three items were read, so leaving here keeps the stream in step.
        if (real == nullptr)
        {
            stream.ReadReleaseData();
            return true;
        }
        // The real record takes the description the main thread gave when it
        // asked, not the client record, which the main thread keeps changing.
        std::memcpy(real, &description, sizeof(RenderSurface));
        const bool color = id == kGfxCmd_CreateColorRenderSurfacePlatform;
        if (id == kGfxCmd_AliasRenderSurfacePlatform)
            device.AliasRenderSurfacePlatform(real, static_cast<TextureID>(value));
        else if (!(color ? device.CreateColorRenderSurfacePlatform(real, value)
                         : device.CreateDepthRenderSurfacePlatform(real, value)))
        {
            // Failure is marked on both records, because the copy above ran before the outcome was
            // known.
            surface->flags |= kSurfaceNoPlatformObject;
            real->flags |= kSurfaceNoPlatformObject;
        }
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DestroyRenderSurfacePlatform:
    case kGfxCmd_DiscardContents:
    {
        RenderSurface* surface = nullptr;
        ReadItem(stream, surface, 8);
        RenderSurface* real = GetRealSurfaceOf(surface);
        if (id == kGfxCmd_DestroyRenderSurfacePlatform)
            device.DestroyRenderSurfacePlatform(real);
        else if (real != nullptr)
            device.DiscardContents(real);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_ResolveColorSurface:
    case kGfxCmd_CopyRenderSurfaceDescription:
    case kGfxCmd_SetBackBufferColorDepthSurface:
    {
        // The pair is read as two items, each aligned to 8, and first and second keep their places
        // in all three device calls.
        RenderSurface* surfaces[2] = {};
        ReadItem(stream, surfaces[0], 8);
        ReadItem(stream, surfaces[1], 8);
        RenderSurface* first = GetRealSurfaceOf(surfaces[0]);
        RenderSurface* second = GetRealSurfaceOf(surfaces[1]);
        if (id == kGfxCmd_ResolveColorSurface)
            device.ResolveColorSurface(first, second);
        else if (id == kGfxCmd_CopyRenderSurfaceDescription)
            device.CopyRenderSurfaceDescription(first, second);
        else
            device.SetBackBufferColorDepthSurface(first, second);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        GfxSurfacePairRecord r{};
        ReadItem(stream, r, 8);
        device.ResolveDepthIntoTexture(GetRealSurfaceOf(r.first), GetRealSurfaceOf(r.second));
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SetRenderSurfaceMode:
    {
        GfxSurfaceModeRecord r{};
        ReadItem(stream, r, 8);
        device.SetRenderSurfaceMode(GetRealSurfaceOf(r.surface), r.mode, r.face);
        return true;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        GfxGrabRecord r{};
        ReadItem(stream, r, 8);
        device.GrabIntoRenderTexture(GetRealSurfaceOf(r.color), GetRealSurfaceOf(r.depth), r.x, r.y, r.width,
                                     r.height);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_UploadSparseTextureTile:
    {
        // r[4] is the byte count of the tile data. A negative count is refused, and 0 gives the
        // device a null pointer.
        int32_t r[6] = {};
        if (!ReadItem(stream, r) || r[4] < 0)
            return true;
        // Copied first: reading the data hands the bytes before it back.
        const uint8_t* data = r[4] > 0 ? ReadBulkData(stream, uint32_t(r[4]), false) : nullptr;
        device.UploadSparseTextureTile(TextureID(r[0]), r[1], r[2], r[3], data, size_t(r[4]), r[5]);
        stream.ReadReleaseData();
        // Swapped with an empty vector because clear would keep the memory.
        std::vector<char>().swap(m_Scratch);
        return true;
    }
    default:
        return false;
    }
}

// The result may lie in the stream, in m_Scratch or at an address the sender gave, so it has to be
// used up before the bytes are released, m_Scratch is emptied or another read is made.
const uint8_t* GfxDeviceWorker::ReadBulkData(ThreadedStreamBuffer& stream, uint32_t size, bool byPointer)
{
    // The flag tells the reader whether the bytes come from a display list, which is the case
    // while m_Depth is above 0.
    GfxCommandReader reader(stream, m_Depth > 0, m_Scratch);
    return static_cast<const uint8_t*>(reader.ReadData(size, byPointer));
}

// The uploads follow one course: copy the fixed record, fetch the image data, call the device,
// release the bytes. Fields are picked by index, and the places of the size and the flags differ
// from one command to the next.
void GfxDeviceWorker::UploadTexture(int32_t id, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    // The record is copied: reading the image data hands the bytes before it back.
    int32_t r[12] = {};
    // Sizes in bytes of records made of 4-byte fields: 40 covers r[0] to r[9], 36 is nine fields,
    // 48 fills all twelve, and 32 is eight for the cube and 3D records. A record that grows needs
    // its new size here, and r has to have room for it.
    const uint32_t recordSize = id == kGfxCmd_UploadTexture2D        ? 40
                                : id == kGfxCmd_UploadTextureSubData2D ? 36
                                : id == kGfxCmd_UploadTexture2DArray   ? 48
                                                                       : 32;
    // The array record holds a 64-bit value at byte 8, hence its alignment of 8.
    const void* record = stream.GetReadPointer(recordSize, id == kGfxCmd_UploadTexture2DArray ? 8 : 4);
    if (record == nullptr)
        return;
    std::memcpy(r, record, recordSize);
    const TextureID texture = static_cast<TextureID>(r[0]);
    switch (id)
    {
    case kGfxCmd_UploadTexture2D:
    {
        const uint32_t size = static_cast<uint32_t>(r[2]);
        // Bit 0 of the flags chooses between pointer and inline data. The flags are in r[7] here
        // and for 3D, in r[6] for the cube and in r[9] for the array.
        const uint8_t* data = ReadBulkData(stream, size, (r[7] & 1) != 0);
        device.UploadTexture2D(texture, static_cast<TextureDimension>(r[1]), data, size, r[3], r[4], r[5], r[6],
                               static_cast<uint32_t>(r[7]), r[8], r[9]);
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        const uint32_t size = static_cast<uint32_t>(r[1]);
        // Sub-data is read inline, with no flag to ask for a pointer.
        const uint8_t* data = ReadBulkData(stream, size, false);
        device.UploadTextureSubData2D(texture, data, size, r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        const uint32_t size = static_cast<uint32_t>(r[1]);
        const uint8_t* data = ReadBulkData(stream, size, (r[6] & 1) != 0);
        device.UploadTextureCube(texture, data, size, static_cast<uint32_t>(r[2]), r[3], r[4], r[5],
                                 static_cast<uint32_t>(r[6]), r[7]);
        break;
    }
    case kGfxCmd_UploadTexture3D:
    {
        const uint32_t size = static_cast<uint32_t>(r[1]);
        const uint8_t* data = ReadBulkData(stream, size, (r[7] & 1) != 0);
        device.UploadTexture3D(texture, data, size, r[2], r[3], r[4], r[5], r[6], static_cast<uint32_t>(r[7]));
        break;
    }
    default:
    {
        int64_t elementSize = 0;
        // The element size covers r[2] and r[3], so it is copied out as one 64-bit value.
        std::memcpy(&elementSize, reinterpret_cast<const char*>(r) + 8, 8);
        const int32_t count = r[6];
        // Multiplied in 64 bits so that the limit can be tested: 4096 elements of 1048576 bytes
        // make 4294967296, one above UINT32_MAX, and are refused.
        const uint64_t size = static_cast<uint64_t>(elementSize) * static_cast<uint64_t>(count);
        if (elementSize < 0 || count < 0 || size > UINT32_MAX)
        {
            // The writer walks the same schema and cannot have sent this.
            LogWorkerError(FormatString("Gfx command %d: texture array of %d elements of %lld bytes is too large", id,
                                        count, static_cast<long long>(elementSize)),
                           __LINE__);
            return;
        }
        const uint8_t* data = ReadBulkData(stream, static_cast<uint32_t>(size), (r[9] & 1) != 0);
        device.UploadTexture2DArray(texture, data, static_cast<size_t>(elementSize), r[4], r[5], count, r[7], r[8],
                                    static_cast<uint32_t>(r[9]), r[10]);
        break;
    }
    }
    // Comes after the device call, since the image data may lie in the stream until then.
    stream.ReadReleaseData();
    // A large image does not stay resident.
    std::vector<char>().swap(m_Scratch);
}

// Replays commands whose caller waits. It sends no reply itself: ExecuteGfxCommand does so after
// the return, so results have to be written by then.
void GfxDeviceWorker::ReplaySynchronous(int32_t id, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    // Results go to the caller's memory before the reply wakes it.
    switch (id)
    {
    case kGfxCmd_CaptureScreenshot:
    {
        GfxScreenshotRecord r{};
        ReadItem(stream, r, 8);
        // The record is a copy, so its bytes can go back before the capture is made.
        stream.ReadReleaseData();
        const bool ok = device.CaptureScreenshot(r.x, r.y, r.width, r.height, r.pixels);
        // The result pointer is optional, here as in the readback and sparse texture cases.
        if (r.result != nullptr)
            *r.result = ok;
        break;
    }
    case kGfxCmd_ReadbackImage:
    {
        GfxReadbackRecord r{};
        ReadItem(stream, r, 8);
        // A null image counts as a failed readback, and the device is not asked.
        const bool ok = r.image != nullptr && device.ReadbackImage(*r.image, r.x, r.y, r.width, r.height, r.destX, r.destY);
        if (r.result != nullptr)
            *r.result = ok;
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetActiveContext:
    {
        void* context = nullptr;
        ReadItem(stream, context, 8);
        device.SetActiveContext(context);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_CreateSparseTexture:
    {
        GfxSparseTextureRecord r{};
        ReadItem(stream, r, 8);
        const GfxDevice::SparseTileSize tile = device.CreateSparseTexture(
            static_cast<TextureID>(r.texture), r.width, r.height, r.format, r.mipCount, r.colorSpace);
        if (r.result != nullptr)
            *r.result = tile;
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        int32_t buffer = 0;
        int64_t size = 0;
        void* destination = nullptr;
        ReadItem(stream, buffer);
        // Each item has its own alignment, so there may be a gap between the 4-byte buffer id and
        // this size. Reading all three as one block would depend on the struct having the same
        // gap.
        ReadItem(stream, size, 8);
        ReadItem(stream, destination, 8);
        stream.ReadReleaseData();
        device.GetComputeBufferData(static_cast<ComputeBufferID>(buffer), destination, static_cast<size_t>(size));
        break;
    }
    // SyncAsyncResourceUpload is the one command left for this branch, as ExecuteGfxCommand sends
    // no other id here.
    default:
    {
        // In spite of its name the value is handed on to the device, and it has to be read first
        // because the fence lies behind it.
        int32_t unused = 0;
        GfxDevice::AsyncUploadFence fence;
        int32_t bufferSize = 0;
        ReadItem(stream, unused);
        ReadItem(stream, fence, 8);
        ReadItem(stream, bufferSize);
        device.SyncAsyncResourceUpload(unused, fence, bufferSize);
        stream.ReadReleaseData();
        break;
    }
    }
}

// Moves the fence count on by one. The sum is done unsigned, where overflow is defined: 2147483647
// goes on to -2147483648, and -1 skips 0 and goes on to 1.
void GfxDeviceWorker::InsertCPUFence()
{
    // Wraps from the largest number to the smallest.
    int32_t count = static_cast<int32_t>(static_cast<uint32_t>(m_CPUFenceCount.load(std::memory_order_relaxed)) + 1u);
    // 0 never names a passed fence.
    if (count == 0)
        ++count;
    // Stored before the signal, so that a thread which wakes and loads the count with acquire
    // order finds this fence passed, along with the work done before it.
    m_CPUFenceCount.store(count, std::memory_order_release);
    m_CPUFence.Signal();
}

// Blocks until the count has reached fence. With fence 5 and count 3 the difference is 2, so it
// waits; at count 5 it is 0 and the call returns. Across the wrap, fence -2147483647 and count
// 2147483647 also differ by 2. The test is repeated after each wake, since a signal may belong to
// an earlier fence. Both numbers must lie less than 2147483648 apart.
void GfxDeviceWorker::WaitOnCPUFence(int32_t fence)
{
    // By signed difference, so the numbering may wrap.
    while (static_cast<int32_t>(static_cast<uint32_t>(fence) -
                                static_cast<uint32_t>(m_CPUFenceCount.load(std::memory_order_acquire))) > 0)
        m_CPUFence.WaitForSignal();
}

void GfxDeviceWorker::PresentFrame(ThreadedStreamBuffer& stream)
{
    GfxPresentHeaderRecord header{};
    if (!stream.ReadValueType(header))
        return;
    if (header.hasParameters != 0)
    {
        // The 36 bytes are used in place, so they may be released only after the present call.
        const void* record = stream.GetReadPointer(36, 4);
        if (record == nullptr)
            return;
        m_Device->PresentFrame(static_cast<const GfxPresentRecord*>(record));
    }
    else
    {
        m_Device->PresentFrameNoArgs();
    }
    stream.ReadReleaseData();
    // Signalled just when the header asks for it, so that no signal is left over from a present
    // nobody waits for.
    if (header.signal != 0)
        m_PresentDone.Signal();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Stored with release order after the present call, so a thread that loads this number with
    // acquire order also sees what was done before it.
    m_LastPresentedFrame.store(header.frame, std::memory_order_release);
}

// Called when the stream has no command to read; true means that requests were run. The test for a
// null device is needed because the constructor installs this hook before StartGfxWorkerThread
// sets m_Device.
bool GfxDeviceWorker::IdleRunRequests(void* worker)
{
    GfxDeviceWorker* self = static_cast<GfxDeviceWorker*>(worker);
    // While the main thread holds the device, requests wait for its return.
    // The writer's own requests keep their place in the stream.
    if (self->m_Device == nullptr || !self->OwnsDevice() || self->m_OtherThreadRequests->IsEmpty())
        return false;
    self->RunRequests(*self->m_OtherThreadRequests);
    return true;
}

void GfxDeviceWorker::RunAsyncRequests()
{
    // The writer's requests come first, then those of the other threads, which this way need not
    // wait for an idle moment.
    RunRequests(*m_Requests);
    RunRequests(*m_OtherThreadRequests);
}

void GfxDeviceWorker::RunRequests(AtomicQueue& queue)
{
    // Runs until the queue gives null, so requests added in the meantime are served as well.
    while (AtomicNode* node = queue.Dequeue())
    {
        // Taken out before the node is freed. The request is an allocation of its own and outlives
        // the node.
        GpuProgramRequest* request = static_cast<GpuProgramRequest*>(node->Data(0));
        FreeWithLabel(node, kMemThread);
        *request->result = m_Device->CreateGpuProgram(request->programType, request->source.data(),
                                                      request->source.size(), request->parametersOut,
                                                      request->createInfoOut);
        // The last touch of the request: its result is stored by now, and after the signal the
        // waiting thread may delete it.
        request->done.Signal();
    }
}

// Queues a program for the render thread and returns without waiting. The source is copied, but
// parametersOut, createInfoOut and result are written later and must stay valid until done is
// signalled. Requests of the stream's writer go to m_Requests, which is emptied by the
// RunAsyncRequests command; the others can also be served while the stream is idle.
GpuProgramRequest* GfxDeviceWorker::EnqueueGpuProgramRequest(int32_t programType, const char* source,
                                                             size_t sourceLength, GpuProgramParameters* parametersOut,
                                                             GpuProgramCreateInfo* createInfoOut, GpuProgram** result,
                                                             bool fromStreamWriter)
{
    GpuProgramRequest* request = new GpuProgramRequest();
    request->programType = programType;
    request->source.assign(source, source + sourceLength);
    request->parametersOut = parametersOut;
    request->createInfoOut = createInfoOut;
    request->result = result;
    // RunRequests frees the node with the same label, kMemThread, so the two have to change
    // together.
    AtomicNode* node = static_cast<AtomicNode*>(
        MallocWithLabel(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    node->Link(nullptr);
    node->SetData(0, request);
    (fromStreamWriter ? m_Requests : m_OtherThreadRequests)->Enqueue(node);
    // The request passes to the caller, since RunRequests signals done but does not delete it.
    return request;
}

void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& out)
{
    Mutex::AutoLock lock(m_StatsLock);
    out = m_FrameStats;
}

// --- Display lists ---

void GfxDeviceWorker::CallDisplayList(GfxDisplayList* list)
{
    // A call that comes in this way brings no reference, so one is added here for PopDisplayList
    // to drop.
    list->AddRef();
    ReplayDisplayList(static_cast<ThreadedDisplayList*>(list));
}

void GfxDeviceWorker::ReplayDisplayListCall(ThreadedStreamBuffer& stream)
{
    ThreadedDisplayList* list = nullptr;
    if (!ReadItem(stream, list, 8) || list == nullptr)
        return;
    // The values of this call follow the list pointer, and their length is known only from the
    // list itself. A size of 0 means that there are none to read.
    const uint32_t size = list->GetPatchValueSize();
    const uint8_t* values = size != 0 ? static_cast<const uint8_t*>(stream.GetReadPointer(size, 4)) : nullptr;
    // A call read from the live stream brings its own reference. A call read
    // from a list is replayed each time that list is: the recording's
    // reference stays with that list, and each replay takes one of its own.
    const bool fromList = m_Depth > 0;
    if (m_Depth >= m_Count)
    {
        LogWorkerError(FormatString("Display list call dropped: nesting deeper than %d levels", m_Count), __LINE__);
        // A dropped call from the live stream must still give up the reference it brought, or the
        // list would not be freed. For a call read from a list, no reference has been added yet at
        // this point.
        if (!fromList)
            list->ReleaseWithLabel(kMemGfxDevice);
        return;
    }
    if (fromList)
        list->AddRef();
    // Applied before the list plays, because the replay reads the list's own data.
    if (values != nullptr)
        list->ApplyPatchValues(values);
    ReplayDisplayList(list);
}

void GfxDeviceWorker::ReplayDisplayList(ThreadedDisplayList* list)
{
    // Tested here too because CallDisplayList comes in without a test of its own. The reference
    // handed in is dropped, as it would be at the end of a replay.
    if (m_Depth >= m_Count)
    {
        LogWorkerError(FormatString("Display list call dropped: nesting deeper than %d levels", m_Count), __LINE__);
        list->ReleaseWithLabel(kMemGfxDevice);
        return;
    }
    // Kept in a local because m_Depth rises and falls while nested lists play. Once it is back at
    // this value, this list has ended.
    const int32_t depth = m_Depth;
    ThreadedStreamBuffer& listStream = *m_ListStreams[static_cast<size_t>(depth)];
    // The stream reads the list's own bytes, and the reference noted in m_ListStack keeps them
    // alive until PopDisplayList.
    listStream.CreateReadOnly(list->GetData(), static_cast<uint32_t>(list->GetSize()));
    m_ListStack[static_cast<size_t>(depth)] = list;
    m_CurrentStream = &listStream;
    ++m_Depth;
    // The list plays to its end marker here, so its caller continues on the
    // stream it called from, whichever thread and loop that is.
    while (m_Depth > depth && !m_Quit)
    {
        if (m_CurrentStream->GetReadPosition() >= m_CurrentStream->GetBufferSize())
        {
            // Recorded lists end with their marker; never read past one that does not.
            LogWorkerError("Display list ended without its end marker", __LINE__);
            PopDisplayList();
            continue;
        }
        ExecuteGfxCommand(*m_CurrentStream);
    }
}

void GfxDeviceWorker::PopDisplayList()
{
    if (m_Depth == 0)
    {
        LogWorkerError("Display list end marker outside a display list", __LINE__);
        return;
    }
    // m_Depth is the number of lists in play, so after the step down it is also the index of the
    // one that ends.
    --m_Depth;
    ThreadedDisplayList* list = m_ListStack[static_cast<size_t>(m_Depth)];
    m_ListStack[static_cast<size_t>(m_Depth)] = nullptr;
    // Goes back to the stream the call came from: down from depth 2 to 1 that is m_ListStreams[0],
    // and at depth 0 it is the main stream.
    m_CurrentStream = m_Depth > 0 ? m_ListStreams[static_cast<size_t>(m_Depth - 1)] : m_MainStream;
    // Dropped last, since it may free the list whose bytes the finished stream was reading.
    list->ReleaseWithLabel(kMemGfxDevice);
}
