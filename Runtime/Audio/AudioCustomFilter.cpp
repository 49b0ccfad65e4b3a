/*
 * Runs a MonoBehaviour's audio callback inside FMOD's mixer. Each filter has a DSP unit whose read
 * callback copies the block into a managed array, invokes the script method and copies the result
 * out, or passes the block through when that cannot be done. Filters form a global list so that
 * their units can be released with their bypass states saved, and remade later, through the two
 * passes that InstallAudioFilterPasses registers. The managed arrays belong to one shared buffer
 * manager, created on first use and guarded by its mutexes, as the mixer thread and Init both
 * reach them.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
constexpr const char* kAudioCustomFilterFile = "Runtime/Audio/AudioCustomFilter";
constexpr int kScriptReaderArrayLength = 4096;

// A function-local static is constructed on first use, and the language makes that thread-safe, so
// the mutex exists however early a caller arrives.
std::mutex& FilterBufferCreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns the pointer by reference so that callers can fill or clear it. They must hold the
// creation mutex while they do.
AudioScriptBufferManager*& FilterBufferManagerSlot()
{
    static AudioScriptBufferManager* manager = nullptr;
    return manager;
}

// Null is a normal result while the scripting manager or its float class is not there; callers
// have to handle it. The length counts floats, not bytes.
ScriptingArrayPtr NewFilterFloatArray(intptr_t length)
{
    ScriptingManager* scripting = GetScriptingManagerPtr();
    if (scripting == nullptr || scripting->GetCommonClasses().floatSingle == nullptr)
        return nullptr;
    return ScriptingArrayNew(scripting->GetCommonClasses().floatSingle, sizeof(float), length);
}

// The block the kit gave, unprocessed: the output is a separate buffer.
void PassFilterBlockThrough(const float* in, float* out, size_t n)
{
    if (in != nullptr && out != nullptr && in != out)
        std::memcpy(out, in, n * sizeof(float));
}
} // namespace

// ---------------------------------------------------------------- the filter

namespace
{
// Main thread only, as are the filters' creation and destruction.
AudioCustomFilter* g_FirstAudioFilter = nullptr;
} // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* owner) : m_Owner(owner)
{
    // The filter joins the front of the list before Init runs, so it is listed even when no unit
    // could be made, and RemakeAudioFilterDSPs can give it one later.
    m_NextFilter = g_FirstAudioFilter;
    if (g_FirstAudioFilter != nullptr)
        g_FirstAudioFilter->m_PrevFilter = this;
    g_FirstAudioFilter = this;
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    // The unit holds this object's address as user data, so it has to go before the object does.
    // After that the neighbours are joined; a filter without a predecessor was the head, which
    // moves on.
    Cleanup();
    if (m_PrevFilter != nullptr)
        m_PrevFilter->m_NextFilter = m_NextFilter;
    else
        g_FirstAudioFilter = m_NextFilter;
    if (m_NextFilter != nullptr)
        m_NextFilter->m_PrevFilter = m_PrevFilter;
}

void SaveAndReleaseAudioFilterDSPs()
{
    for (AudioCustomFilter* filter = g_FirstAudioFilter; filter != nullptr; filter = filter->m_NextFilter)
    {
        if (filter->m_DSP == nullptr)
            continue;
        // The state lives in the unit, so it must be read before Cleanup releases it. A filter
        // without a unit was skipped above and keeps the state saved earlier.
        filter->m_DSP->getBypass(&filter->m_SavedBypassState);
        filter->Cleanup();
    }
}

void RemakeAudioFilterDSPs()
{
    // Init starts a new unit bypassed, so without restoring the saved state a filter that was
    // running would stay inactive. Filters that still get no unit are passed over.
    for (AudioCustomFilter* filter = g_FirstAudioFilter; filter != nullptr; filter = filter->m_NextFilter)
        if (FMOD::DSP* dsp = filter->GetOrCreateDSP())
            dsp->setBypass(filter->m_SavedBypassState);
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    // A repeated call keeps the existing unit and just refreshes the script domain below.
    if (m_DSP == nullptr && manager->GetFMODSystem() != nullptr)
    {
        FMOD_DSP_DESCRIPTION description;
        std::memset(&description, 0, sizeof(description));
        description.read = &AudioCustomFilter::ReadCallback;
        description.userdata = this;
        FMOD::DSP* dsp = nullptr;
        if (ReportAudioError(manager->GetFMODSystem()->createDSP(&description, &dsp), kAudioCustomFilterFile, __LINE__,
                             "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)") == FMOD_OK)
        {
            m_DSP = dsp;
            // ReadCallback takes bypass to mean a disabled behaviour, so the script is not run
            // until the flag is cleared.
            m_DSP->setBypass(true);
        }
    }
    // Kept for ReadCallback, which attaches the mixer thread to this domain before it touches
    // managed objects.
    m_ScriptDomain = ScriptingGetCurrentDomain();
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    if (playingSource != nullptr)
    {
        AudioSource* source = playingSource;
        // Cleared before Stop is called, so code reached from Stop no longer finds a source
        // playing on this filter.
        playingSource = nullptr;
        source->Stop(true);
    }
    // The kit's release returns once the mixer thread has left the unit, and
    // a callback that still finds the unit sees no filter and passes through.
    FMOD::DSP* dsp = m_DSP;
    dsp->setUserData(nullptr);
    ReportAudioError(dsp->release(), kAudioCustomFilterFile, __LINE__, "m_DSP->release()");
    m_DSP = nullptr;
}

FMOD_RESULT AudioCustomFilter::ReadCallback(FMOD_DSP_STATE* state, float* in, float* out,
                                                       unsigned int length, int inChannels, int)
{
    // The block is interleaved, so 1024 frames of 2 channels are 2048 floats. A negative channel
    // count is taken as 0 so that the conversion to size_t cannot make it huge.
    const size_t n = static_cast<size_t>(length) * static_cast<size_t>(std::max(inChannels, 0));
    AudioCustomFilter* filter = nullptr;
    // The behaviour's enabled flag belongs to the main thread: it reaches the
    // mixer thread as the unit's bypass flag, which the kit guards.
    bool bypassed = false;
    if (state != nullptr && state->instance != nullptr)
    {
        FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(state->instance);
        dsp->getUserData(reinterpret_cast<void**>(&filter));
        dsp->getBypass(&bypassed);
    }
    MonoBehaviour* owner = filter != nullptr ? filter->m_Owner : nullptr;
    if (owner == nullptr || bypassed)
    {
        PassFilterBlockThrough(in, out, n);
        return FMOD_OK;
    }
    // Set just around the script path, not for blocks passed through early. Relaxed order suits a
    // plain flag; it publishes no other data. The inner block ends before the flag is cleared, so
    // the lock is released first and then the thread attachment.
    filter->m_InCallback.store(true, std::memory_order_relaxed);
    {
        ScriptingThreadAttachScope attach(static_cast<ScriptingDomainPtr>(filter->m_ScriptDomain));
        AudioScriptBufferManager& buffers = GetAudioScriptBufferManager();
        // The lock is held over the whole script call because all filters share one array, and
        // Init may replace that array under the same mutex.
        Mutex::AutoLock lock(buffers.m_FilterMutex);
        const MonoScriptCache* cache = owner->GetScriptCache();
        const ScriptingMethodPtr method = cache != nullptr ? cache->GetMethod(kScriptMethodAudioFilterRead) : nullptr;
        const ScriptingObjectPtr instance = owner->GetInstance();
        ScriptingArrayPtr array =
            attach.IsAttached() && method != nullptr && instance != nullptr ? buffers.GetFilterArray(static_cast<int>(n))
                                                                            : nullptr;
        bool processed = false;
        if (array != nullptr)
        {
            float* data = static_cast<float*>(ScriptingArrayGetElementAddress(array, 0, sizeof(float)));
            if (n != 0)
                std::memcpy(data, in, n * sizeof(float));
            ScriptingInvocation invocation(instance, method);
            invocation.AddArray(array);
            invocation.AddInt(inChannels);
            invocation.objectInstanceID = owner->GetInstanceID();
            invocation.logException = true;
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke(&exception, false);
            // The result is copied out only after a call without an exception, so a half-processed
            // array does not reach the output. The original block is passed on instead.
            if (exception == nullptr)
            {
                if (n != 0)
                    std::memcpy(out, data, n * sizeof(float));
                processed = true;
            }
        }
        if (!processed)
            PassFilterBlockThrough(in, out, n);
    }
    filter->m_InCallback.store(false, std::memory_order_relaxed);
    return FMOD_OK;
}

void InstallAudioFilterPasses()
{
    AudioClassPasses& passes = GetAudioClassPasses();
    passes.saveFilterBypassStates = &SaveAndReleaseAudioFilterDSPs;
    passes.restoreFilterBypassStates = &RemakeAudioFilterDSPs;
}

// ---------------------------------------------------------------- the shared buffers

AudioScriptBufferManager::AudioScriptBufferManager()
{
    Init();
}

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    if (m_ReaderHandle != 0)
        ScriptingGCHandleFree(m_ReaderHandle);
    if (m_FilterHandle != 0)
        ScriptingGCHandleFree(m_FilterHandle);
}

void AudioScriptBufferManager::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    // The filter mutex is taken before the reader mutex; code that needs both must keep this order
    // to avoid a deadlock.
    Mutex::AutoLock filterLock(m_FilterMutex);
    Mutex::AutoLock readerLock(m_ReaderMutex);
    unsigned int bufferLength = 0;
    int buffers = 0;
    manager->GetFMODSystem()->getDSPBufferSize(&bufferLength, &buffers);
    int outputChannels = 0, maxInputChannels = 0;
    manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr,
                                                nullptr);
    // The arrays of an earlier start-up are let go before the new ones.
    if (m_ReaderHandle != 0)
        ScriptingGCHandleFree(m_ReaderHandle);
    if (m_FilterHandle != 0)
        ScriptingGCHandleFree(m_FilterHandle);
    m_ReaderHandle = m_FilterHandle = 0;
    m_ReaderArray = m_FilterArray = nullptr;
    m_ReaderLength = m_FilterLength = 0;

    m_ReaderArray = NewFilterFloatArray(kScriptReaderArrayLength);
    if (m_ReaderArray != nullptr)
    {
        // The collector does not see pointers held in C++ members, so the handle is what keeps the
        // array alive between blocks.
        m_ReaderHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_ReaderArray));
        m_ReaderLength = kScriptReaderArrayLength;
    }
    // Sized for the wider side: 1024 frames with 2 output and 6 input channels give 1024 * 6 =
    // 6144 floats.
    const int filterLength = static_cast<int>(bufferLength) * std::max(outputChannels, maxInputChannels);
    m_FilterArray = NewFilterFloatArray(filterLength);
    if (m_FilterArray != nullptr)
    {
        m_FilterHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_FilterArray));
        m_FilterLength = filterLength;
    }
}

ScriptingArrayPtr AudioScriptBufferManager::GetFilterArray(int n) const
{
    // The script sees the array's own length, so a larger array will not do: a block of 2048
    // floats does not use a shared array of 6144 and gets a new one. The caller holds
    // m_FilterMutex.
    if (m_FilterArray != nullptr && m_FilterLength == n)
        return m_FilterArray;
    return NewFilterFloatArray(n);
}

AudioScriptBufferManager& GetAudioScriptBufferManager()
{
    std::lock_guard<std::mutex> lock(FilterBufferCreationMutex());
    AudioScriptBufferManager*& slot = FilterBufferManagerSlot();
    // The constructor takes the filter and reader mutexes while the creation mutex is held, so
    // code holding either of those must not call this function.
    if (slot == nullptr)
        slot = new AudioScriptBufferManager();
    return *slot;
}

void DestroyAudioScriptBufferManager()
{
    std::lock_guard<std::mutex> lock(FilterBufferCreationMutex());
    // Deleting null is harmless, so no check is needed. References returned earlier by
    // GetAudioScriptBufferManager are dangling after this.
    delete FilterBufferManagerSlot();
    FilterBufferManagerSlot() = nullptr;
}

void ReinitializeAudioScriptBuffers()
{
    bool created = false;
    {
        std::lock_guard<std::mutex> lock(FilterBufferCreationMutex());
        AudioScriptBufferManager*& slot = FilterBufferManagerSlot();
        if (slot == nullptr)
        {
            slot = new AudioScriptBufferManager();
            created = true;
        }
    }
    // A manager created just now already ran Init in its constructor. The call comes after the
    // guard's scope because GetAudioScriptBufferManager locks the same mutex, which is not
    // recursive and would deadlock.
    if (!created)
        GetAudioScriptBufferManager().Init();
}
