// Memory callbacks, the call journal with injected results, error texts,
// the handle table and the test API's plain accessors.

#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace audiokit
{
namespace
{
// Shared ground under the audio API: one process-wide recursive lock, a table of systems, and a
// journal that can also make a chosen call fail. The public functions here take the kit lock, then
// ask Call for an injected result and return at once if it is not zero, before they change
// anything. The journal has its own mutex, so tests can read it or add injections without waiting
// for the kit lock. Channel handles are packed numbers that are looked up in the system table and
// not followed as pointers.
struct MemoryCallbacks
{
    FMOD_MEMORY_ALLOCCALLBACK alloc = nullptr;
    FMOD_MEMORY_REALLOCCALLBACK realloc = nullptr;
    FMOD_MEMORY_FREECALLBACK free = nullptr;
    FMOD_MEMORY_TYPE types = 0;
};
MemoryCallbacks g_memory;

const size_t kJournalCap = 65536;

} // namespace

KitLock& TheLock()
{
    // Built on first use, so code that runs during static initialization can lock it too.
    static KitLock lock;
    return lock;
}

// Tickets make the lock first come, first served, so a mixer that runs late
// and takes the lock block after block cannot starve a caller.
void KitLock::Acquire(std::unique_lock<std::mutex>& lock, int depth)
{
    // Ticket order is the order in which threads got m_Mutex. Each Release serves the next number,
    // so every ticket taken must be waited for; a thread that gave up would block all later ones.
    const uint64_t ticket = m_NextTicket++;
    m_Changed.wait(lock, [&] { return m_Owner == std::thread::id() && m_Serving == ticket; });
    m_Owner = std::this_thread::get_id();
    m_Depth = depth;
}

// Gives up every level at once and returns the depth, so that Suspend and WaitForChange can
// restore it later. m_Mutex must be held.
int KitLock::Release()
{
    const int depth = m_Depth;
    m_Depth = 0;
    m_Owner = std::thread::id();
    ++m_Serving;
    m_Changed.notify_all();
    return depth;
}

void KitLock::Lock()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // A nested Lock by the owner only counts up. Taking a new ticket here would deadlock, since
    // the thread would wait for itself.
    if (m_Owner == std::this_thread::get_id())
    {
        ++m_Depth;
        return;
    }
    Acquire(lock, 1);
}

void KitLock::Unlock()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Depth == 1)
        Release();
    else
        --m_Depth;
}

int KitLock::Suspend()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return Release();
}

// Takes the depth that Suspend returned. It queues with a fresh ticket, so other threads may have
// changed shared state in between.
void KitLock::Resume(int depth)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    Acquire(lock, depth);
}

void KitLock::WaitForChange()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // m_Mutex stays held from the release until the wait begins, so no other thread's notification
    // can slip in between and be lost. The wait has no predicate and may also end spuriously, so
    // callers must test their own condition again.
    const int depth = Release();
    // Another thread takes the lock and wakes this one when it lets go.
    m_Changed.wait(lock);
    Acquire(lock, depth);
}

namespace
{
struct Injection
{
    std::string call;
    // Matching calls left, counting the one that gets the result: with 3, two calls pass and the
    // third is answered.
    int remaining;
    FMOD_RESULT result;
};

struct JournalState
{
    std::mutex mutex;
    std::vector<std::string> entries;
    std::vector<Injection> injections;
    // Read without the lock by every call.
    std::atomic<bool> journaling{false};
    // Mirrors injections.size() and is written under the mutex, so AnswerCall can skip locking
    // when nothing is pending.
    std::atomic<size_t> pendingInjections{0};
};

JournalState& Journal()
{
    static JournalState state;
    return state;
}

bool UsesCallbacks(FMOD_MEMORY_TYPE type)
{
    if (g_memory.alloc == nullptr)
        return false;
    // FMOD_MEMORY_NORMAL is zero and has no bit to test, so plain allocations go to the callbacks
    // only when the types are exactly FMOD_MEMORY_ALL.
    return type == FMOD_MEMORY_NORMAL ? g_memory.types == FMOD_MEMORY_ALL : (g_memory.types & type) != 0;
}
} // namespace

// Indexed by the eight system bits of a channel handle. Entry 0 is never filled, so a null handle
// finds no system.
SystemImpl* g_systems[256] = {};

void* KitAlloc(size_t bytes, FMOD_MEMORY_TYPE type)
{
    // malloc(0) may return null, which callers could not tell from running out of memory.
    if (bytes == 0)
        bytes = 1;
    // The callback takes an unsigned int; without this check a request for 0x100000001 bytes would
    // be cut to 1.
    if (bytes > 0xFFFFFFFFu)
        return nullptr;
    if (UsesCallbacks(type))
        return g_memory.alloc(static_cast<unsigned int>(bytes), type, "audiokit");
    return std::malloc(bytes);
}

// The type must be the one given to KitAlloc, because it alone decides whether the block goes back
// to the callback or to free.
void KitFree(void* p, FMOD_MEMORY_TYPE type)
{
    if (p == nullptr)
        return;
    if (UsesCallbacks(type))
        g_memory.free(p, type, "audiokit");
    else
        std::free(p);
}

void ForgetSystem(SystemImpl* s);

bool AnySystem()
{
    for (SystemImpl* s : g_systems)
        if (s != nullptr)
            return true;
    return false;
}

std::string FloatText(double v)
{
    // %g keeps six significant digits, so a float 0.1 widened to double prints as 0.1; 32 bytes
    // hold its longest output.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

namespace
{
// The injected answer of the call, if one is due; the journal's lock is held.
FMOD_RESULT TakeInjection(JournalState& j, const char* name)
{
    for (size_t i = 0; i < j.injections.size(); ++i)
    {
        Injection& inj = j.injections[i];
        // The name is compared first, so other calls do not use up the count. A call that is
        // answered ends the loop, and later entries for the same name are not counted down:
        // entries of 2 and then 1 answer call 1 with the second and call 2 with the first.
        if (inj.call != name || --inj.remaining > 0)
            continue;
        // Copied out before the erase, which invalidates inj.
        const FMOD_RESULT r = inj.result;
        j.injections.erase(j.injections.begin() + static_cast<std::ptrdiff_t>(i));
        j.pendingInjections.store(j.injections.size(), std::memory_order_relaxed);
        return r;
    }
    return FMOD_OK;
}
} // namespace

bool IsJournaling()
{
    return Journal().journaling.load(std::memory_order_relaxed);
}

// Counts down injections without adding a journal entry. FMOD_OK means that the call should go on.
FMOD_RESULT AnswerCall(const char* name)
{
    JournalState& j = Journal();
    if (j.pendingInjections.load(std::memory_order_relaxed) == 0)
        return FMOD_OK;
    std::lock_guard<std::mutex> lock(j.mutex);
    return TakeInjection(j, name);
}

// Adds the entry before looking for an injection, so a call that is made to fail still shows in
// the journal.
FMOD_RESULT EnterCall(const char* name, const std::string& args)
{
    JournalState& j = Journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    // A long-running program would grow the journal without end: past the
    // cap the older half goes.
    if (j.entries.size() >= kJournalCap)
        j.entries.erase(j.entries.begin(), j.entries.begin() + kJournalCap / 2);
    j.entries.push_back(std::string(name) + "(" + args + ")");
    return TakeInjection(j, name);
}

ChannelState* ResolveChannel(const FMOD::Channel* channel, SystemImpl** system, int* slot)
{
    // Bits 0 to 15 hold the slot, 16 to 47 the generation and 48 to 55 the system index.
    // 0x0001000000020005 is system 1, generation 2, slot 5.
    const uint64_t v = reinterpret_cast<uintptr_t>(channel);
    SystemImpl* sys = g_systems[(v >> 48) & 0xFF];
    const int s = static_cast<int>(v & 0xFFFF);
    if (sys == nullptr || !sys->initialized || s >= static_cast<int>(sys->channels.size()))
        return nullptr;
    ChannelState& c = sys->channels[static_cast<size_t>(s)];
    // A slot is reused by later sounds; the generation tells an old handle from the present one.
    // On failure the output parameters stay untouched.
    if (!c.inUse || c.generation != static_cast<uint32_t>(v >> 16))
        return nullptr;
    if (system)
        *system = sys;
    if (slot)
        *slot = s;
    return &c;
}

FMOD::Channel* SystemImpl::Handle(int slot) const
{
    const ChannelState& c = channels[static_cast<size_t>(slot)];
    // Must match the unpacking in ResolveChannel. The slot has to fit in 16 bits or it would run
    // into the generation, and the pointer must be 64 bits wide to keep the index.
    const uint64_t v = uint64_t(index) << 48 | uint64_t(c.generation) << 16 | uint64_t(slot);
    return reinterpret_cast<FMOD::Channel*>(static_cast<uintptr_t>(v));
}

int SystemImpl::OutputChannels() const
{
    if (numOutputChannels > 0)
        return numOutputChannels;
    static const int kCounts[8] = {2, 1, 2, 4, 5, 6, 8, 2};
    // An explicit channel count wins; otherwise mode 5 gives 6 channels, while mode 0 and anything
    // outside 1 to 7 read entry 2 and give two.
    return kCounts[speakerMode >= 1 && speakerMode <= 7 ? speakerMode : 2];
}
} // namespace audiokit

using namespace audiokit;

const char* FMOD_ErrorText(FMOD_RESULT result)
{
    static const struct
    {
        int code;
        const char* text;
    } kTexts[] = {
        {FMOD_OK, "No errors."},
        {FMOD_ERR_BADCOMMAND, "This object cannot carry out this command."},
        {FMOD_ERR_FILE_BAD, "A file could not be read or closed."},
        {FMOD_ERR_FILE_COULDNOTSEEK, "A position in a file could not be reached."},
        {FMOD_ERR_FILE_EOF, "The end of a file was reached before a read finished."},
        {FMOD_ERR_FILE_NOTFOUND, "A file was not found."},
        {FMOD_ERR_FORMAT, "The sound data is damaged or of a format this kit does not decode."},
        {FMOD_ERR_INITIALIZED, "This command is allowed only before System::init."},
        {FMOD_ERR_UNINITIALIZED, "This command needs System::init first."},
        {FMOD_ERR_INTERNAL, "An internal error of the audio kit."},
        {FMOD_ERR_CHANNEL_ALLOC, "No free channel was left to play on."},
        {FMOD_ERR_MEMORY, "Not enough memory."},
        {FMOD_ERR_NOTREADY, "The data is not ready yet; try again later."},
        {FMOD_ERR_UNSUPPORTED, "The audio kit does not support this feature."},
        {FMOD_ERR_DSP_CONNECTION, "This connection would make a cycle of DSP units."},
        {FMOD_ERR_TOOMANYCHANNELS, "The sound has more channels than the software format allows."},
        {FMOD_ERR_INVALID_HANDLE, "An invalid or stale object handle was used."},
        {FMOD_ERR_INVALID_PARAM, "An invalid parameter was passed to this function. "},
        {FMOD_ERR_OUTPUT_INIT, "The output device failed to initialize."},
    };
    // Built once and kept, so the returned pointers stay valid after the call. Every code first
    // gets a numbered text, then the known ones are overwritten.
    static const std::vector<std::string> table = []
    {
        std::vector<std::string> t(96);
        for (int i = 0; i < 96; ++i)
            t[static_cast<size_t>(i)] = "Audio kit error " + std::to_string(i) + ".";
        for (const auto& e : kTexts)
            t[static_cast<size_t>(e.code)] = e.text;
        return t;
    }();
    const int code = static_cast<int>(result);
    if (code < 0 || code > 95)
        return "Unknown error.";
    return table[static_cast<size_t>(code)].c_str();
}

FMOD_RESULT FMOD::Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
                                    FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree,
                                    FMOD_MEMORY_TYPE memtypeflags)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("Memory_Initialize", poolmem, poollen, useralloc, userrealloc, userfree, memtypeflags))
        return r;
    // Changing the callbacks while a system exists could hand a block from one allocator to the
    // other's free.
    if (AnySystem())
        return FMOD_ERR_INITIALIZED;
    if (poolmem != nullptr || poollen != 0)
        return FMOD_ERR_UNSUPPORTED;
    const bool none = !useralloc && !userrealloc && !userfree;
    const bool all = useralloc && userrealloc && userfree;
    if (!none && !all)
        return FMOD_ERR_INVALID_PARAM;
    // With no callbacks, alloc becomes null and UsesCallbacks sends everything back to malloc and
    // free.
    g_memory = {useralloc, userrealloc, userfree, none ? 0 : memtypeflags};
    return FMOD_OK;
}

namespace
{
FMOD_DEBUGLEVEL g_debugLevel = 0;
}

FMOD_RESULT FMOD::Debug_SetLevel(FMOD_DEBUGLEVEL level)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("Debug_SetLevel", level))
        return r;
    g_debugLevel = level;
    return FMOD_OK;
}

FMOD_RESULT FMOD::System_Create(System** system)
{
    KitGuard guard;
    if (FMOD_RESULT r = Call("System_Create", system))
        return r;
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    int index = 0;
    // Takes the lowest free index from 1 to 255; 0 stays to mean that none was found.
    for (int i = 1; i < 256 && index == 0; ++i)
        if (g_systems[i] == nullptr)
            index = i;
    if (index == 0)
        return FMOD_ERR_MEMORY;
    SystemImpl* s = new SystemImpl;
    s->index = index;
    s->drivers.push_back({"Null output",
                          {0x6b617631, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}},
                          FMOD_CAPS_NONE,
                          FMOD_SPEAKERMODE_STEREO});
    g_systems[index] = s;
    *system = s;
    return FMOD_OK;
}

// Only empties the table entry, after which the system's channel handles no longer resolve. The
// object itself is not deleted here.
void audiokit::ForgetSystem(SystemImpl* s)
{
    g_systems[s->index] = nullptr;
}

// ---------------------------------------------------------------- test API

std::vector<std::string> AudioKitTest::Journal()
{
    JournalState& j = audiokit::Journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    return j.entries;
}

// Also turns journaling on, so a test calls this to start recording. Pending injections are kept.
void AudioKitTest::ClearJournal()
{
    JournalState& j = audiokit::Journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.entries.clear();
    j.journaling.store(true, std::memory_order_relaxed);
}

void AudioKitTest::StopJournal()
{
    JournalState& j = audiokit::Journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.entries.clear();
    j.journaling.store(false, std::memory_order_relaxed);
}

void AudioKitTest::InjectResult(const char* call, int nth, FMOD_RESULT result)
{
    JournalState& j = audiokit::Journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.injections.push_back({call, nth < 1 ? 1 : nth, result});
    j.pendingInjections.store(j.injections.size(), std::memory_order_relaxed);
}

void AudioKitTest::ClearInjections()
{
    JournalState& j = audiokit::Journal();
    std::lock_guard<std::mutex> lock(j.mutex);
    j.injections.clear();
    j.pendingInjections.store(0, std::memory_order_relaxed);
}

void AudioKitTest::SetDrivers(FMOD::System* system, const std::vector<Driver>& drivers)
{
    KitGuard guard;
    SystemImpl* s = static_cast<SystemImpl*>(system);
    s->drivers = drivers;
    // The selected index may lie past the end of a shorter list; it then falls back to the first
    // driver.
    if (s->driver >= static_cast<int>(drivers.size()))
        s->driver = 0;
    s->deviceListChanged = true;
}

void AudioKitTest::SetDefaultDriver(FMOD::System* system, int index)
{
    KitGuard guard;
    SystemImpl* s = static_cast<SystemImpl*>(system);
    if (index <= 0 || index >= static_cast<int>(s->drivers.size()))
        return;
    // Moves one driver to the front and keeps the others in order: with A B C D and index 2 the
    // list becomes C A B D.
    std::rotate(s->drivers.begin(), s->drivers.begin() + index, s->drivers.begin() + index + 1);
    s->deviceListChanged = true;
}

void AudioKitTest::ListenerAttributes(FMOD::System* system, FMOD_VECTOR attributes[4])
{
    KitGuard guard;
    SystemImpl* s = static_cast<SystemImpl*>(system);
    for (int i = 0; i < 4; ++i)
        attributes[i] = s->listener[i];
}

// The return value tells whether data was stored, so a null pointer can be passed just to ask.
bool AudioKitTest::DriverData(FMOD::System* system, FMOD_IOS_DRIVERDATA* data)
{
    KitGuard guard;
    SystemImpl* s = static_cast<SystemImpl*>(system);
    if (s->hasDriverData && data)
        *data = s->driverData;
    return s->hasDriverData;
}

bool AudioKitTest::ChannelPosition(FMOD::Channel* channel, unsigned int* position)
{
    KitGuard guard;
    ChannelState* c = ResolveChannel(channel, nullptr, nullptr);
    if (c == nullptr)
        return false;
    // A stream's position counts on across loops.
    const double frames = c->sound && c->sound->stream ? double(c->sound->frames) : 0.0;
    *position = static_cast<unsigned int>(frames > 0 ? std::fmod(c->position, frames) : c->position);
    return true;
}

AudioKitTest::Settings AudioKitTest::GetSettings(FMOD::System* system)
{
    KitGuard guard;
    SystemImpl* s = static_cast<SystemImpl*>(system);
    // The values fill Settings by position, so their order must follow its field order. The debug
    // level is shared by the whole process, not kept per system.
    return {s->output,           s->speakerMode,      s->maxChannels, s->initFlags,  s->softwareChannels,
            s->streamBufferSize, s->streamBufferType, g_debugLevel,   s->initialized};
}

FMOD_MODE AudioKitTest::SoundMode(FMOD::Sound* sound)
{
    KitGuard guard;
    return static_cast<SoundImpl*>(sound)->mode;
}
