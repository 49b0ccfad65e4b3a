// The device, command queues and command buffers, and the stand-in GPU
// timeline that completes them.

#include "Platform/Metal/MetalInternal.h"

#include <cctype>
#include <thread>
#include <unistd.h>

using mtl::detail::ReportValidationError;

// Simulates a Metal device on the CPU: it validates and creates objects, numbers committed command
// buffers and completes them later. Commit runs a buffer's recorded work at once on the calling
// thread, then hands the buffer, with one extra reference, to a completion path. On a
// deterministic device the buffer waits in the device's pending list until CompleteUpTo or a wait
// reaches it; otherwise one shared GPU thread takes it from a queue. Both paths end in Complete,
// which runs handlers, moves the device's completed number on, returns drawables and drops that
// reference. Static methods taking self give nothing, zero or false for null.
struct MTLCommandBuffer::State
{
    MTLCommandQueue* queue = nullptr;
    // Not retained separately: the buffer retains its queue and the queue retains the device, so
    // this pointer lasts as long as the buffer does.
    MTLDevice* device = nullptr;
    std::atomic<uint32_t> status{MTLCommandBufferStatusNotEnqueued};
    // Stays 0 until commit, which hands out numbers from 1, so 0 means not committed.
    std::atomic<uint64_t> number{0};
    std::vector<mtl::detail::Work> work;
    std::vector<std::function<void(MTLCommandBuffer*)>> handlers;
    std::vector<CAMetalDrawable*> presents; // retained until completion
    // Used only for identity comparison and not retained. Non-null blocks both a second encoder
    // and commit.
    const MTLObject* openEncoder = nullptr;
    uint64_t timelinePlace = 0; // its place on the stand-in GPU's timeline; under the timeline's mutex
};

namespace
{
// The stand-in GPU: one thread completes committed command buffers of every
// non-deterministic device, in commit order.
class GpuTimeline
{
public:
    // Never destroyed: a child forked while the GPU thread waits has no such
    // thread, and destroying the waited-on condition variables there at exit
    // would block for ever. The process that started the thread stops it.
    static GpuTimeline& Get()
    {
        static GpuTimeline* timeline = new GpuTimeline;
        static const struct Stopper
        {
            // Runs at process exit, while the timeline itself stays allocated, so joining here
            // still finds its mutex and condition variables intact.
            ~Stopper() { timeline->Stop(); }
        } stopper;
        return *timeline;
    }

    void Stop()
    {
        // In a forked child the copied thread object still looks joinable although no such thread
        // runs there, so joining would hang. The process id tells the two cases apart.
        if (!m_Thread.joinable() || getpid() != m_ThreadProcess)
            return;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the mutex so that the GPU thread cannot miss it between testing its wait
            // condition and going to sleep.
            m_Stop = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }

    void Submit(MTLCommandBuffer* buffer)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The thread starts with the first submission, so a process that uses only
            // deterministic devices never has one.
            if (!m_Thread.joinable())
            {
                m_Thread = std::thread([this] { Run(); });
                m_ThreadProcess = getpid();
            }
            // Place and queue position are assigned under one lock, so places rise in queue order.
            // WaitFor depends on that when it compares a place with a single counter.
            buffer->state()->timelinePlace = ++m_Submitted;
            m_Queue.push_back(buffer);
        }
        m_Wake.notify_all();
    }

    // Returns once the GPU thread is done with the buffer: handlers run,
    // drawables given back and its own reference dropped, so nothing of it
    // runs on after the waiter goes on (to tear down, say). The caller holds
    // a reference.
    void WaitFor(MTLCommandBuffer* buffer)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const uint64_t place = buffer->state()->timelinePlace;
        // A threshold rather than an equality, because later buffers may retire before this waiter
        // wakes. With place 3 it sleeps while m_Retired is 2 and passes at 3 or 5. A completion
        // handler must not wait for its own buffer here, since m_Retired moves on only after the
        // handlers return.
        m_Done.wait(lock, [this, place] { return m_Retired >= place; });
    }

    // Drawables wait on this too: completions give them back.
    std::mutex& Mutex() { return m_Mutex; }
    std::condition_variable& Done() { return m_Done; }

private:
    void Run();

    std::mutex m_Mutex;
    // m_Wake rouses the GPU thread for new work or a stop; m_Done rouses those waiting for a
    // completion.
    std::condition_variable m_Wake, m_Done;
    std::deque<MTLCommandBuffer*> m_Queue;
    uint64_t m_Submitted = 0; // places handed out, and the last place completed whole
    uint64_t m_Retired = 0;
    std::thread m_Thread;
    pid_t m_ThreadProcess = 0;
    bool m_Stop = false;
};

// Marks a buffer completed: its handlers run on this thread, the device's
// completed number moves on, its drawables go back. Takes the buffer's
// commit reference.
void Complete(MTLCommandBuffer* buffer)
{
    MTLCommandBuffer::State* state = buffer->state();
    // Handlers run in the order they were added and before the two stores below. Inside a handler
    // the buffer therefore still reads as committed, and the device's completed number does not
    // yet include it.
    for (auto& handler : state->handlers)
        handler(buffer);
    // Destroys the closures, and with them whatever they captured, before the status says
    // completed.
    state->handlers.clear();
    state->device->state()->completed.store(state->number.load());
    state->status.store(MTLCommandBufferStatusCompleted);
    // The drawables go back to their layers.
    for (CAMetalDrawable* drawable : state->presents)
        MTLObject::release(drawable);
    state->presents.clear();
    // Must come last: this can be the final reference, and then the buffer, its state, its queue
    // and even the device go with it.
    MTLObject::release(buffer);
}

void GpuTimeline::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // The predicate is tested before sleeping, so a submission made before the thread gets
        // here is not lost.
        m_Wake.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
        // An empty queue after the wait means a stop was asked for. Testing the queue instead of
        // m_Stop lets buffers already queued complete before the thread ends.
        if (m_Queue.empty())
            return;
        MTLCommandBuffer* buffer = m_Queue.front();
        m_Queue.pop_front();
        // Copied before Complete, which may free the buffer.
        const uint64_t place = buffer->state()->timelinePlace;
        // Handlers run unlocked because they may commit another buffer, and Submit takes this same
        // non-recursive mutex.
        lock.unlock();
        Complete(buffer);
        lock.lock();
        m_Retired = place;
        // Wakes all waiters, since each may be waiting for a different place and drawables share
        // this condition.
        m_Done.notify_all();
    }
}

// The names that `vertex` and `fragment` declare: the keyword, a return type
// (possibly qualified), the name, then "(".
std::vector<MTLLibrary::Entry> FindEntryPoints(const std::string& source)
{
    std::vector<MTLLibrary::Entry> entries;
    // The cast matters: passing a negative char to isalnum is undefined, and bytes above 127 can
    // be negative.
    auto isIdentifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    size_t i = 0;
    while (i < source.size())
    {
        if (!isIdentifier(source[i]))
        {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < source.size() && isIdentifier(source[i]))
            ++i;
        const std::string word = source.substr(start, i - start);
        uint32_t type = 0;
        if (word == "vertex")
            type = MTLFunctionTypeVertex;
        else if (word == "fragment")
            type = MTLFunctionTypeFragment;
        // Whole words are compared, so vertex_id does not count as the keyword. A keyword directly
        // after '[' or ':' belongs to an attribute or a qualified name and is skipped too.
        if (type == 0 || (start > 0 && (source[start - 1] == '[' || source[start - 1] == ':')))
            continue;
        std::vector<std::string> words;
        // A separate cursor looks ahead while i stays just behind the keyword, so a failed match
        // does not make the outer scan skip text.
        size_t j = i;
        while (j < source.size())
        {
            const char c = source[j];
            if (isIdentifier(c))
            {
                const size_t wordStart = j;
                while (j < source.size() && isIdentifier(source[j]))
                    ++j;
                words.push_back(source.substr(wordStart, j - wordStart));
            }
            else if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '<' || c == '>' || c == ',' ||
                     c == '&' || c == '*')
                ++j;
            else
                break;
        }
        // Two words are the minimum, a return type and a name. "vertex foo(" yields only one and
        // is ignored.
        if (j < source.size() && source[j] == '(' && words.size() >= 2)
            entries.push_back({words.back(), type});
    }
    return entries;
}
} // namespace

// ---- device --------------------------------------------------------------------------

MTLDevice::MTLDevice(const MTLStandInDeviceConfig& config) : m_State(new State())
{
    m_State->config = config;
}

MTLDevice::~MTLDevice()
{
    delete m_State;
}

MTLDevice* MTLDevice::Create(const MTLStandInDeviceConfig& config)
{
    return new MTLDevice(config);
}

std::string MTLDevice::name(const MTLDevice* self)
{
    return self != nullptr ? self->m_State->config.name : std::string();
}

bool MTLDevice::supportsFeatureSet(const MTLDevice* self, uint32_t featureSet)
{
    // Bit n of the mask answers for feature set n, and the range test comes before the shift. With
    // mask 20 (binary 10100), value 2 gives 20 >> 2 = 5, whose low bit is 1, so it is supported;
    // value 3 gives 2, so it is not.
    return self != nullptr && featureSet < 32 && (self->m_State->config.featureSetMask >> featureSet & 1u) != 0;
}

bool MTLDevice::supportsTextureSampleCount(const MTLDevice* self, size_t sampleCount)
{
    if (self == nullptr)
        return false;
    // A device configured without this query reports an error and answers false, so callers should
    // ask respondsToSelector first, which reads the same setting.
    if (!self->m_State->config.answersSampleCountQuery)
    {
        ReportValidationError("supportsTextureSampleCount: unrecognized selector");
        return false;
    }
    // The bit index is the sample count itself, not its logarithm: mask 0x16 has bits 1, 2 and 4
    // set and so allows 1, 2 and 4 samples.
    return sampleCount < 32 && (self->m_State->config.sampleCountMask >> sampleCount & 1u) != 0;
}

bool MTLDevice::respondsToSelector(const MTLDevice* self, const std::string& selector)
{
    if (self == nullptr)
        return false;
    if (selector == "supportsTextureSampleCount:")
        return self->m_State->config.answersSampleCountQuery;
    return true;
}

MTLCommandQueue* MTLDevice::newCommandQueue(MTLDevice* self)
{
    return self != nullptr ? new MTLCommandQueue(self) : nullptr;
}

MTLBuffer* MTLDevice::newBufferWithLength_options(MTLDevice* self, size_t length, uint32_t)
{
    return self != nullptr ? new MTLBuffer(self, length, nullptr) : nullptr;
}

MTLBuffer* MTLDevice::newBufferWithBytes_length_options(MTLDevice* self, const void* bytes, size_t length, uint32_t)
{
    if (self == nullptr)
        return nullptr;
    // Null bytes are accepted when the length is 0, as there is nothing to read.
    if (bytes == nullptr && length > 0)
    {
        ReportValidationError("newBufferWithBytes: no bytes");
        return nullptr;
    }
    return new MTLBuffer(self, length, bytes);
}

// Checks the descriptor in a fixed order and reports only the first problem in the chain,
// returning null. Nothing is allocated until every check has passed.
MTLTexture* MTLDevice::newTextureWithDescriptor(MTLDevice* self, const MTLTextureDescriptor* d)
{
    if (self == nullptr || d == nullptr)
        return nullptr;
    using D = MTLTextureDescriptor;
    const uint32_t type = D::textureType(d);
    const bool knownType = type == MTLTextureType2D || type == MTLTextureType2DArray ||
                           type == MTLTextureType2DMultisample || type == MTLTextureTypeCube ||
                           type == MTLTextureType3D;
    const bool multisample = type == MTLTextureType2DMultisample;
    // Counts the levels down to size 1 along the largest side: 256 x 64 takes eight halvings, so
    // nine levels; 5 x 5 goes 5, 2, 1, so three. Depth counts only for 3D textures. A zero size
    // leaves this at 1 and is rejected below.
    size_t fullChain = 1;
    for (size_t size = std::max({D::width(d), D::height(d), type == MTLTextureType3D ? D::depth(d) : 1}); size > 1;
         size >>= 1)
        ++fullChain;
    const char* problem = nullptr;
    if (!knownType)
        problem = "unknown texture type";
    else if (!mtl::detail::GetFormatInfo(D::pixelFormat(d)).known)
        problem = "pixel format without storage";
    else if (D::width(d) == 0 || D::height(d) == 0 || D::depth(d) == 0 || D::arrayLength(d) == 0)
        problem = "empty size";
    else if (D::mipmapLevelCount(d) == 0 || D::mipmapLevelCount(d) > fullChain)
        problem = "mipmap level count outside the chain";
    else if (multisample != (D::sampleCount(d) > 1) ||
             (multisample && !supportsTextureSampleCount(self, D::sampleCount(d))))
        problem = "sample count does not fit the texture type";
    if (problem != nullptr)
    {
        ReportValidationError(std::string("newTextureWithDescriptor: ") + problem);
        return nullptr;
    }
    return new MTLTexture(self, d);
}

MTLSamplerState* MTLDevice::newSamplerStateWithDescriptor(MTLDevice* self, const MTLSamplerDescriptor* descriptor)
{
    return self != nullptr && descriptor != nullptr ? new MTLSamplerState(descriptor) : nullptr;
}

MTLDepthStencilState* MTLDevice::newDepthStencilStateWithDescriptor(MTLDevice* self,
                                                                    const MTLDepthStencilDescriptor* descriptor)
{
    return self != nullptr && descriptor != nullptr ? new MTLDepthStencilState(descriptor) : nullptr;
}

MTLRenderPipelineState*
MTLDevice::newRenderPipelineStateWithDescriptor_error(MTLDevice* self, const MTLRenderPipelineDescriptor* descriptor,
                                                      MTLError** error)
{
    // Cleared first so that the caller never reads a stale error, even on the early return for
    // null arguments, which sets none.
    if (error != nullptr)
        *error = nullptr;
    if (self == nullptr || descriptor == nullptr)
        return nullptr;
    const MTLFunction* vertex = MTLRenderPipelineDescriptor::vertexFunction(descriptor);
    const MTLFunction* fragment = MTLRenderPipelineDescriptor::fragmentFunction(descriptor);
    std::string reason;
    if (vertex == nullptr)
        reason = "No vertex function was set.";
    else if (MTLFunction::functionType(vertex) != MTLFunctionTypeVertex)
        reason = "The vertex function is not a vertex function.";
    else if (fragment != nullptr && MTLFunction::functionType(fragment) != MTLFunctionTypeFragment)
        reason = "The fragment function is not a fragment function.";
    if (!reason.empty())
    {
        // The error is autoreleased, so a caller that keeps it beyond the pool must retain it.
        if (error != nullptr)
            *error = MTLAutorelease(new MTLError("Render pipeline state creation failed", reason));
        return nullptr;
    }
    return new MTLRenderPipelineState(descriptor);
}

// Takes at most one injected diagnostic per call, oldest first. An error yields null; a non-error
// one still yields a library while also filling in error, so callers must judge success by the
// returned library and not by error.
MTLLibrary* MTLDevice::newLibraryWithSource_options_error(MTLDevice* self, const std::string& source, const MTLObject*,
                                                          MTLError** error)
{
    if (error != nullptr)
        *error = nullptr;
    if (self == nullptr)
        return nullptr;
    State::Diagnostic diagnostic{false, "", ""};
    bool hasDiagnostic = false;
    {
        // The lock covers only taking the diagnostic off the list; the error object and the
        // library are built after it is released.
        std::lock_guard<std::mutex> lock(self->m_State->mutex);
        if (!self->m_State->diagnostics.empty())
        {
            diagnostic = self->m_State->diagnostics.front();
            self->m_State->diagnostics.pop_front();
            hasDiagnostic = true;
        }
    }
    if (hasDiagnostic && error != nullptr)
        *error = MTLAutorelease(new MTLError(diagnostic.description, diagnostic.reason));
    if (hasDiagnostic && diagnostic.isError)
        return nullptr;
    return new MTLLibrary(FindEntryPoints(source));
}

void MTLDevice::InjectCompileDiagnostic(MTLDevice* self, bool isError, const std::string& description,
                                        const std::string& reason)
{
    if (self == nullptr)
        return;
    std::lock_guard<std::mutex> lock(self->m_State->mutex);
    self->m_State->diagnostics.push_back({isError, description, reason});
}

// Completes pending buffers on the calling thread, front first, up to and including number n. With
// 4, 5 and 6 pending and n = 5, it completes 4 and 5 and leaves 6. Numbers already completed make
// it return at once.
void MTLDevice::CompleteUpTo(MTLDevice* self, uint64_t n)
{
    if (self == nullptr)
        return;
    for (;;)
    {
        MTLCommandBuffer* buffer = nullptr;
        {
            // Released before Complete, because handlers may call back into methods that lock this
            // mutex, such as commit or DrawRecords.
            std::lock_guard<std::mutex> lock(self->m_State->mutex);
            if (self->m_State->pending.empty() || MTLCommandBuffer::Number(self->m_State->pending.front()) > n)
                return;
            buffer = self->m_State->pending.front();
            self->m_State->pending.pop_front();
        }
        // Completing may release the last reference to the device.
        const bool more = MTLCommandBuffer::Number(buffer) < n;
        Complete(buffer);
        if (!more)
            return;
    }
}

uint64_t MTLDevice::CommittedCount(const MTLDevice* self)
{
    return self != nullptr ? self->m_State->committed.load() : 0;
}

uint64_t MTLDevice::CompletedCount(const MTLDevice* self)
{
    return self != nullptr ? self->m_State->completed.load() : 0;
}

std::vector<MTLDrawRecord> MTLDevice::DrawRecords(const MTLDevice* self)
{
    if (self == nullptr)
        return {};
    std::lock_guard<std::mutex> lock(self->m_State->mutex);
    // Returns a copy made under the lock, so the caller can walk it while further draws are
    // recorded.
    return self->m_State->draws;
}

void MTLDevice::ClearDrawRecords(MTLDevice* self)
{
    if (self == nullptr)
        return;
    std::lock_guard<std::mutex> lock(self->m_State->mutex);
    self->m_State->draws.clear();
}

void MTLDevice::SetRecordsDraws(MTLDevice* self, bool record)
{
    if (self != nullptr)
        self->m_State->recordDraws = record;
}

void MTLDevice::SetConstantHashWindow(MTLDevice* self, size_t bytes)
{
    if (self != nullptr)
        self->m_State->constantHashWindow = bytes;
}

namespace mtl
{
MTLDevice* SystemDefaultDevice()
{
    // Created on first use, with initialization that is thread-safe by the language, and its
    // reference is never given up here, so every caller shares one device.
    static MTLDevice* const device = MTLDevice::Create(MTLStandInDeviceConfig());
    return device;
}

namespace detail
{
void RecordDraw(MTLDevice* device, MTLDrawRecord record)
{
    // Takes the device mutex itself, so callers must not already hold it.
    std::lock_guard<std::mutex> lock(device->state()->mutex);
    device->state()->draws.push_back(std::move(record));
}

size_t ConstantHashWindow(const MTLDevice* device)
{
    return device->state()->constantHashWindow;
}

bool RecordsDraws(const MTLDevice* device)
{
    return device->state()->recordDraws;
}

bool IsDeterministic(const MTLDevice* device)
{
    return device != nullptr && device->state()->config.deterministicCompletion;
}

void AddWork(MTLCommandBuffer* buffer, Work work)
{
    // Work runs in the order it was added, when the buffer is committed.
    buffer->state()->work.push_back(std::move(work));
}

bool BeginEncoder(MTLCommandBuffer* buffer, const MTLObject* encoder)
{
    MTLCommandBuffer::State* state = buffer->state();
    // Relies on the status values rising through the buffer's life, so this covers committed and
    // everything after it.
    if (state->status.load() >= MTLCommandBufferStatusCommitted)
    {
        ReportValidationError("encoder on a committed command buffer");
        return false;
    }
    if (state->openEncoder != nullptr)
    {
        ReportValidationError("encoder begun while another encoder of the command buffer is open");
        return false;
    }
    state->openEncoder = encoder;
    return true;
}

void EndEncoder(MTLCommandBuffer* buffer, const MTLObject* encoder)
{
    // The comparison keeps an encoder that was refused by BeginEncoder from closing the one that
    // is really open.
    if (buffer->state()->openEncoder == encoder)
        buffer->state()->openEncoder = nullptr;
}

std::mutex& TimelineMutex()
{
    return GpuTimeline::Get().Mutex();
}

std::condition_variable& TimelineDone()
{
    return GpuTimeline::Get().Done();
}
} // namespace detail
} // namespace mtl

// ---- queues and command buffers ----------------------------------------------------------

MTLCommandQueue::MTLCommandQueue(MTLDevice* device) : m_Device(device)
{
    // The queue keeps its device alive, and through the queue so does each command buffer.
    MTLObject::retain(m_Device);
}

MTLCommandQueue::~MTLCommandQueue()
{
    MTLObject::release(m_Device);
}

MTLCommandBuffer* MTLCommandQueue::commandBuffer(MTLCommandQueue* self)
{
    // Autoreleased: the caller must retain the buffer to use it beyond the pool. Committing adds a
    // reference that lasts until completion.
    return self != nullptr ? MTLAutorelease(new MTLCommandBuffer(self)) : nullptr;
}

MTLDevice* MTLCommandQueue::device(const MTLCommandQueue* self)
{
    return self != nullptr ? self->m_Device : nullptr;
}

MTLCommandBuffer::MTLCommandBuffer(MTLCommandQueue* queue) : m_State(new State())
{
    m_State->queue = queue;
    m_State->device = MTLCommandQueue::device(queue);
    MTLObject::retain(queue);
}

MTLCommandBuffer::~MTLCommandBuffer()
{
    // Complete empties this list, so drawables are left here only if the buffer was never
    // completed.
    for (CAMetalDrawable* drawable : m_State->presents)
        MTLObject::release(drawable);
    // The queue pointer is saved because the state holding it is deleted first. The queue is
    // released last, as that may destroy it and then the device.
    MTLCommandQueue* queue = m_State->queue;
    delete m_State;
    MTLObject::release(queue);
}

void MTLCommandBuffer::enqueue(MTLCommandBuffer* self)
{
    if (self == nullptr)
        return;
    uint32_t expected = MTLCommandBufferStatusNotEnqueued;
    // An atomic exchange, so of two racing calls just one succeeds. Enqueueing is optional and
    // reserves no place here: numbers are given out at commit.
    if (!self->m_State->status.compare_exchange_strong(expected, MTLCommandBufferStatusEnqueued))
        ReportValidationError("enqueue: the command buffer is already enqueued");
}

// The order of steps matters: take a number, run the work, present the drawables, publish the
// status, add a reference, then hand the buffer over. A refused commit changes nothing, so a
// buffer with an open encoder can be committed after that encoder ends.
void MTLCommandBuffer::commit(MTLCommandBuffer* self)
{
    if (self == nullptr)
        return;
    State* state = self->m_State;
    if (state->status.load() >= MTLCommandBufferStatusCommitted)
    {
        ReportValidationError("commit: the command buffer is already committed");
        return;
    }
    if (state->openEncoder != nullptr)
    {
        ReportValidationError("commit: an encoder of the command buffer is still open");
        return;
    }
    MTLDevice::State* device = state->device->state();
    uint64_t number;
    {
        std::lock_guard<std::mutex> lock(device->mutex);
        // Reading and storing under the device mutex gives each commit its own number. If 7
        // buffers have been committed, this one gets 8.
        number = device->committed.load() + 1;
        device->committed.store(number);
        state->number.store(number);
    }
    // The stand-in GPU does the work at once, on this thread: pixels are
    // final before anyone can see the buffer completed.
    for (auto& work : state->work)
        work(number);
    state->work.clear();
    for (CAMetalDrawable* drawable : state->presents)
        mtl::detail::DrawablePresented(drawable);
    // Stored before the handover: the GPU thread could otherwise complete the buffer first, and
    // this store would then turn completed back into committed.
    state->status.store(MTLCommandBufferStatusCommitted);
    // Also has to precede the handover, since Complete may drop this reference before Submit has
    // even returned.
    MTLObject::retain(self); // held until completion
    if (device->config.deterministicCompletion)
    {
        std::lock_guard<std::mutex> lock(device->mutex);
        device->pending.push_back(self);
    }
    else
        GpuTimeline::Get().Submit(self);
}

void MTLCommandBuffer::waitUntilCompleted(MTLCommandBuffer* self)
{
    if (self == nullptr)
        return;
    if (self->m_State->status.load() < MTLCommandBufferStatusCommitted)
    {
        ReportValidationError("waitUntilCompleted: the command buffer is not committed");
        return;
    }
    // In deterministic mode nothing else will finish the buffer, so the waiter does it, completing
    // earlier pending buffers too and running their handlers on this thread. Otherwise it blocks
    // until the GPU thread is done.
    if (mtl::detail::IsDeterministic(self->m_State->device))
        MTLDevice::CompleteUpTo(self->m_State->device, self->m_State->number.load());
    else
        GpuTimeline::Get().WaitFor(self);
}

void MTLCommandBuffer::addCompletedHandler(MTLCommandBuffer* self, std::function<void(MTLCommandBuffer*)> handler)
{
    if (self == nullptr)
        return;
    // After commit the completing thread walks the handler list without a lock, so additions have
    // to stop before then.
    if (self->m_State->status.load() >= MTLCommandBufferStatusCommitted)
    {
        ReportValidationError("addCompletedHandler: the command buffer is already committed");
        return;
    }
    self->m_State->handlers.push_back(std::move(handler));
}

uint32_t MTLCommandBuffer::status(const MTLCommandBuffer* self)
{
    return self != nullptr ? self->m_State->status.load() : 0;
}

MTLDevice* MTLCommandBuffer::device(const MTLCommandBuffer* self)
{
    return self != nullptr ? self->m_State->device : nullptr;
}

uint64_t MTLCommandBuffer::Number(const MTLCommandBuffer* self)
{
    return self != nullptr ? self->m_State->number.load() : 0;
}

void MTLCommandBuffer::presentDrawable(MTLCommandBuffer* self, CAMetalDrawable* drawable)
{
    if (self == nullptr || drawable == nullptr)
        return;
    if (self->m_State->status.load() >= MTLCommandBufferStatusCommitted)
    {
        ReportValidationError("presentDrawable: the command buffer is already committed");
        return;
    }
    // Balanced by the release in Complete, or in the destructor if the buffer is never completed.
    // Presenting happens at commit, not here.
    MTLObject::retain(drawable);
    self->m_State->presents.push_back(drawable);
}
