#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct GeometryJobInstruction;

class AtomicQueue;
class GfxThreadableDevice;
class GpuProgram;
class Thread;
class ThreadedStreamBuffer;
struct GpuProgramCreateInfo;
class GpuProgramParameters;
class GfxDisplayList;
class ThreadedDisplayList;

// A GPU program asked for by a thread that does not own the device; the
// render thread creates it and signals done once result holds it.
struct GpuProgramRequest
{
    int32_t programType = 0;
    std::vector<char> source;
    GpuProgramParameters* parametersOut = nullptr;
    GpuProgramCreateInfo* createInfoOut = nullptr;
    GpuProgram** result = nullptr;
    Semaphore done;
};

// The id of the command the dispatcher finished last (0 before any).
extern std::atomic<int32_t> LastGfxCommand;

// The reading end of the graphics command stream: performs the commands on
// the real device, on the render thread when there is one, and answers the
// client through its semaphores.
class GfxDeviceWorker
{
public:
    // Commands that gather per-entry arrays take at most this many entries.
    static constexpr int32_t kMaxGatheredEntries = 16;
    static constexpr size_t kRenderThreadTempAllocatorSize = 0x40000;

    GfxDeviceWorker(int32_t count, ThreadedStreamBuffer* mainStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void CommandNotHandled(int32_t lastCommand, int32_t command, ThreadedStreamBuffer& stream);
    virtual int32_t GetThreadProcessor() const { return -1; }
    virtual int32_t GetThreadPriority() const { return 2; }
    virtual void GfxWorkerLoop();

    // Creates the real device and, with startThread, the render thread. Null
    // when no real device exists for the renderer; then no thread is started.
    GfxThreadableDevice* StartGfxWorkerThread(int32_t rendererType, bool startThread, bool deviceFlag);
    // Reads and performs one command.
    void ExecuteGfxCommand(ThreadedStreamBuffer& stream);
    // Replays a display list on the calling thread, its values already in place.
    void CallDisplayList(GfxDisplayList* list);
    int32_t GetDisplayListDepth() const { return m_Depth; }

    void WaitForSignal() { m_Reply.WaitForSignal(); }
    void WaitForPresentDone() { m_PresentDone.WaitForSignal(); }
    void WaitOnCPUFence(int32_t fence);
    void GetLastFrameStats(GfxDeviceStats& out);
    GpuProgramRequest* EnqueueGpuProgramRequest(int32_t programType, const char* source, size_t sourceLength,
                                                GpuProgramParameters* parametersOut,
                                                GpuProgramCreateInfo* createInfoOut, GpuProgram** result,
                                                bool fromStreamWriter = true);

    GfxThreadableDevice* GetDevice() const { return m_Device; }
    Thread* GetThread() const { return m_Thread; }
    ThreadedStreamBuffer* GetCurrentStream() const { return m_CurrentStream; }
    int32_t GetCPUFenceCount() const { return m_CPUFenceCount.load(std::memory_order_acquire); }
    int32_t GetLastPresentedFrame() const { return m_LastPresentedFrame.load(std::memory_order_acquire); }
    bool OwnsDevice() const { return m_OwnsDevice.load(std::memory_order_acquire); }
    bool IsQuitting() const { return m_Quit; }
    void SetCPUFenceCountForTest(int32_t count) { m_CPUFenceCount.store(count, std::memory_order_release); }

private:
    static void* ThreadEntry(void* worker);
    // Commands that carry one device operation with plain values; false for others.
    bool ReplayPlainCommand(int32_t id, ThreadedStreamBuffer& stream);
    // The bytes of a data block: the caller's (by pointer), gathered in
    // scratch (streamed) or in place. Hands back everything read before it.
    const uint8_t* ReadBulkData(ThreadedStreamBuffer& stream, uint32_t size, bool byPointer);
    void UploadTexture(int32_t id, ThreadedStreamBuffer& stream);
    // Buffers, pose buffers and draws through the client's handles.
    bool ReplayResourceCommand(int32_t id, ThreadedStreamBuffer& stream);
    // Reads count items of T one by one into items; false when one is missing.
    template <class T> bool ReadItems(ThreadedStreamBuffer& stream, std::vector<T>& items, int32_t count,
                                      uint32_t alignment);
    // Commands whose caller waits for the reply that follows.
    void ReplaySynchronous(int32_t id, ThreadedStreamBuffer& stream);
    void InsertCPUFence();
    void PresentFrame(ThreadedStreamBuffer& stream);
    // The stream writer's requests, then those of other threads.
    void RunAsyncRequests();
    void RunRequests(AtomicQueue& queue);
    // The stream's idle hook: serves queued GPU program requests.
    static bool IdleRunRequests(void* worker);
    // Compute programs, compute buffers and constant buffers; false for other ids.
    bool ReplayComputeCommand(int32_t id, ThreadedStreamBuffer& stream);
    void ReplayUpdateComputeResources(ThreadedStreamBuffer& stream);
    // Geometry jobs and dynamic batching; false for other ids.
    bool ReplayJobCommand(int32_t id, ThreadedStreamBuffer& stream);
    // The job function and records of a scheduling command, records into m_Jobs.
    using JobFunction = void (*)(void*);
    JobFunction ReadJobs(ThreadedStreamBuffer& stream);
    // A payload's 64-bit size and the streamed block after it, kept in scratch.
    const uint8_t* ReadStreamedBlock(ThreadedStreamBuffer& stream, int64_t& size);
    void Reply() { m_Reply.Signal(); }
    // Reads a display-list call (the list and its values) and replays the list.
    void ReplayDisplayListCall(ThreadedStreamBuffer& stream);
    // Puts the list on the stack and performs its commands until it has ended.
    void ReplayDisplayList(ThreadedDisplayList* list);
    void PopDisplayList();

    std::vector<char> m_Scratch;
    // Per-item arrays of the payload gathered for one call: the ring may
    // have wrapped between two items, so they are never used in place.
    std::vector<GfxTextureBinding> m_Bindings;
    std::vector<VertexStreamBinding> m_Streams;
    std::vector<DrawRange> m_Ranges;
    std::vector<GeometryJobInstruction> m_Jobs;
    Semaphore m_PresentDone;
    Semaphore m_CPUFence;
    Semaphore m_Reply;
    Mutex m_StatsLock;
    GfxDeviceStats m_FrameStats;
    GfxThreadableDevice* m_Device = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_CurrentStream;
    ThreadedStreamBuffer* m_MainStream;
    std::vector<ThreadedStreamBuffer*> m_ListStreams;
    // The list replayed at each level; each holds a reference until its end marker.
    std::vector<ThreadedDisplayList*> m_ListStack;
    int32_t m_Depth = 0;
    int32_t m_Count;
    std::atomic<int32_t> m_CPUFenceCount{0};
    std::atomic<int32_t> m_LastPresentedFrame{0};
    std::atomic<bool> m_OwnsDevice{true};
    bool m_Quit = false;
    // Asked for in-band by the stream's writer with kGfxCmd_RunAsyncRequests.
    AtomicQueue* m_Requests;
    // Asked for by other threads, which cannot write the stream; also served
    // whenever the render thread finds no command to read.
    AtomicQueue* m_OtherThreadRequests;
};
