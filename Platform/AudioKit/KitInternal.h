#pragma once

// The audio kit's objects behind the public classes.

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTest.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace audiokit
{
// ---- memory: every kit allocation goes through the Memory_Initialize callbacks

void* KitAlloc(size_t bytes, FMOD_MEMORY_TYPE type);
void KitFree(void* p, FMOD_MEMORY_TYPE type);

template <class T, FMOD_MEMORY_TYPE Type> struct KitAllocator
{
    using value_type = T;
    KitAllocator() = default;
    template <class U> KitAllocator(const KitAllocator<U, Type>&) {}
    T* allocate(size_t n)
    {
        void* p = KitAlloc(n * sizeof(T), Type);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { KitFree(p, Type); }
    template <class U> struct rebind
    {
        using other = KitAllocator<U, Type>;
    };
    bool operator==(const KitAllocator&) const { return true; }
};

template <class T, FMOD_MEMORY_TYPE Type = FMOD_MEMORY_NORMAL> using KitVector = std::vector<T, KitAllocator<T, Type>>;

// Objects of the kit are allocated as normal kit memory.
struct KitObject
{
    static void* operator new(size_t bytes)
    {
        void* p = KitAlloc(bytes, FMOD_MEMORY_NORMAL);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
    static void operator delete(void* p) { KitFree(p, FMOD_MEMORY_NORMAL); }
};

// ---- the kit lock

// One lock guards every system's graph, channels and sounds against the
// mixer thread. It is recursive, so callbacks that System::update delivers
// may call the kit again; the mixer lets go of it entirely while a DSP read
// callback runs, so a callback may wait for a thread that is inside a kit
// call.
class KitLock
{
public:
    void Lock();
    void Unlock();
    // Lets go however deep this thread holds it; Resume takes it back.
    int Suspend();
    void Resume(int depth);
    // Until done() holds, letting go meanwhile; done is checked under the lock.
    template <class F> void WaitUntil(F done)
    {
        while (!done())
            WaitForChange();
    }

private:
    // Lets go, sleeps until another thread let go of the lock, takes it back.
    void WaitForChange();
    void Acquire(std::unique_lock<std::mutex>& lock, int depth);
    int Release(); // the depth it had

    uint64_t m_NextTicket = 0;
    uint64_t m_Serving = 0;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::thread::id m_Owner;
    int m_Depth = 0;
};

KitLock& TheLock();

struct KitGuard
{
    KitGuard() { TheLock().Lock(); }
    ~KitGuard() { TheLock().Unlock(); }
    KitGuard(const KitGuard&) = delete;
    KitGuard& operator=(const KitGuard&) = delete;
};

// ---- journal and injected results

// Journals the call and answers an injected result, or FMOD_OK.
FMOD_RESULT EnterCall(const char* name, const std::string& args);
// Whether calls are journaled (a test asked for the journal).
bool IsJournaling();
// The answer of a call that is not journaled: an injected result, or FMOD_OK.
FMOD_RESULT AnswerCall(const char* name);

struct ArgText
{
    std::string text;
    void Add(const std::string& piece)
    {
        if (!text.empty())
            text += ", ";
        text += piece;
    }
};

inline void PutArg(ArgText& a, bool v)
{
    a.Add(v ? "true" : "false");
}
inline void PutArg(ArgText& a, const char* v)
{
    a.Add(v == nullptr ? "NULL" : "\"" + std::string(v) + "\"");
}
std::string FloatText(double v);
template <class T> void PutArg(ArgText& a, T v)
{
    if constexpr (std::is_pointer_v<T>)
        a.Add(v == nullptr ? "NULL" : "ptr");
    else if constexpr (std::is_enum_v<T>)
        a.Add(std::to_string(static_cast<long long>(v)));
    else if constexpr (std::is_floating_point_v<T>)
        a.Add(FloatText(v));
    else
        a.Add(std::to_string(v));
}

template <class... A> FMOD_RESULT Call(const char* name, A... args)
{
    if (!IsJournaling())
        return AnswerCall(name);
    ArgText a;
    (PutArg(a, args), ...);
    return EnterCall(name, a.text);
}

// The getters' common ending: a null out pointer is the caller's error,
// otherwise the value is stored and the call succeeds.
template <class T, class V> FMOD_RESULT StoreOut(T* out, const V& value)
{
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *out = value;
    return FMOD_OK;
}

// ---- objects

struct SystemImpl;
struct GroupImpl;

enum class UnitKind
{
    Description,
    Mixer,
    Group,
    Channel,
    Soundcard,
    Reverb,
};

struct DspImpl : FMOD::DSP, KitObject
{
    SystemImpl* sys = nullptr;
    UnitKind kind = UnitKind::Description;
    char name[32] = {};
    FMOD_DSP_DESCRIPTION desc = {};
    FMOD_DSP_STATE state = {};
    void* userdata = nullptr;
    bool bypass = false;
    bool active = true;
    KitVector<DspImpl*> inputs;
    KitVector<DspImpl*> outputs;
    KitVector<float, FMOD_MEMORY_DSP_BUFFER> out;
    KitVector<float, FMOD_MEMORY_DSP_BUFFER> in;
    uint64_t renderedBlock = ~uint64_t(0);
    GroupImpl* group = nullptr; // a group's unit
    int channelSlot = -1;       // a channel's unit
    int busy = 0;               // the mixer is inside this unit (under the kit lock)
    int leaving = 0;            // being released or removed: the mixer passes it by
};

struct GroupImpl : FMOD::ChannelGroup, KitObject
{
    SystemImpl* sys = nullptr;
    char name[64] = {};
    GroupImpl* parent = nullptr;
    KitVector<GroupImpl*> children;
    DspImpl* unit = nullptr; // the chain's tail: sums channels and child groups
    DspImpl* head = nullptr; // the chain's head: feeds the parent's unit
    float volume = 1.0f;
};

struct VorbisStream;

struct SoundImpl : FMOD::Sound, KitObject
{
    VorbisStream* stream = nullptr; // FMOD_CREATESTREAM Vorbis: decoded chunk by chunk
    SystemImpl* sys = nullptr;
    FMOD_MODE mode = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    int rate = 0;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0; // inclusive
    KitVector<uint8_t, FMOD_MEMORY_SAMPLEDATA> data;
    void* userdata = nullptr;
    SoundImpl* parent = nullptr;
    KitVector<SoundImpl*> subSounds;
    // A non-blocking load: the loader thread writes the fields above, then
    // publishes READY or ERROR (with the result) here.
    std::atomic<int> openState{FMOD_OPENSTATE_READY};
    FMOD_RESULT loadResult = FMOD_OK;

    // FMOD_OK when ready, FMOD_ERR_NOTREADY while loading, the load's
    // result after a failed one.
    FMOD_RESULT Usable() const
    {
        const int state = openState.load(std::memory_order_acquire);
        if (state == FMOD_OPENSTATE_LOADING)
            return FMOD_ERR_NOTREADY;
        return state == FMOD_OPENSTATE_ERROR ? loadResult : FMOD_OK;
    }
};

struct LoadJob;

// The "AudioKitLoader" thread of non-blocking loads, started by the first.
struct Loader
{
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    KitVector<LoadJob*> queue;
    SoundImpl* loading = nullptr;
    bool stop = false;
    bool held = false;

    void Queue(SystemImpl* sys, LoadJob* job);
    // Until the sound's load is over; a queued one is dropped. True when a
    // load was pending.
    bool Forget(SoundImpl* sound);
    void Wait();
    void Stop();
};

// The "AudioKitStream" thread, started by the first stream: it keeps each
// stream's buffer full.
struct Streamer
{
    std::mutex mutex; // held while a stream is filled, added or dropped
    std::condition_variable changed;
    std::thread thread;
    KitVector<VorbisStream*> streams;
    bool stop = false;
    bool held = false;

    void Add(VorbisStream* stream);
    void Remove(VorbisStream* stream);
    void Stop();
};

// A stream's decode state. The filler writes frames [decoded, consumed +
// capacity) of the timeline into the ring; the mixer reads [consumed,
// decoded). Positions count on across loops.
struct VorbisStream : KitObject
{
    SystemImpl* sys = nullptr;
    KitVector<uint8_t, FMOD_MEMORY_STREAM_FILE> encoded;
    size_t readPos = 0;
    void* file = nullptr; // the OggVorbis_File
    int channels = 0;
    bool loop = false;
    bool onMixer = false;  // a compressed sample: the mixer fills it as it plays
    uint64_t capacity = 0; // frames in the ring
    KitVector<float, FMOD_MEMORY_STREAM_DECODE> ring;
    std::atomic<uint64_t> decoded{0};
    std::atomic<uint64_t> consumed{0};
    std::atomic<bool> eof{false};
    unsigned int fills = 0; // fill steps that decoded something

    // Decodes until the ring is full or the data ends (under the
    // streamer's mutex); the frames it decoded.
    uint64_t Fill();
    // Starts decoding again at frame (under the kit lock and the streamer's mutex).
    void Seek(uint64_t frame);
};

// Opens Vorbis data as a stream on sound (the loader or calling thread);
// a compressed sample is filled by the mixer instead of the stream thread.
FMOD_RESULT OpenVorbisStream(SystemImpl* sys, const uint8_t* data, size_t size, FMOD_MODE mode, SoundImpl* sound);
void CloseStream(SoundImpl* sound);

struct ChannelState
{
    bool inUse = false;
    bool ended = false;    // a natural end waits for System::update's END
    bool stopping = false; // END is being delivered
    uint32_t generation = 1;
    SoundImpl* sound = nullptr;
    DspImpl* source = nullptr; // playDSP
    DspImpl* unit = nullptr;
    GroupImpl* group = nullptr;
    double position = 0;
    float frequency = 0;
    float volume = 1;
    float pan = 0;
    bool mute = false;
    bool paused = false;
    FMOD_MODE mode = 0;
    int priority = 128;
    bool hasDelay[4] = {};
    uint64_t delay[4] = {};
    FMOD_REVERB_CHANNELPROPERTIES reverb = {0, 0, 0};
    FMOD_VECTOR pos3d = {0, 0, 0};
    FMOD_VECTOR vel3d = {0, 0, 0};
    float dopplerLevel = 1;
    float minDistance = 1;
    float maxDistance = 10000;
    float panLevel = 1;
    float spread = 0;
    void* userdata = nullptr;
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    // Worked out by System::update.
    bool is3D = false;
    bool placed = false; // the 3D values below were worked out
    float gain3D = 1;    // distance gain, blended by the pan level
    float pan3D = 0;     // the pan that plays: 3D and 2D blended by the pan level
    double doppler = 1;  // frequency factor
    bool isVirtual = false;
};

struct SystemImpl : FMOD::System, KitObject
{
    int index = 0; // in the handle table, 1-255
    // Settings.
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned int bufferLength = 1024;
    int numBuffers = 4;
    int sampleRate = 48000;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    int numOutputChannels = 0;
    int maxInputChannels = 6;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    int softwareChannels = 64;
    unsigned int streamBufferSize = 16384;
    FMOD_TIMEUNIT streamBufferType = FMOD_TIMEUNIT_RAWBYTES;
    int maxChannels = 0;
    FMOD_INITFLAGS initFlags = 0;
    bool initialized = false;
    bool hasDriverData = false;
    FMOD_IOS_DRIVERDATA driverData = {};
    // Drivers (test API).
    std::vector<AudioKitTest::Driver> drivers;
    int driver = 0;
    bool deviceListChanged = false;
    // Callbacks.
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    int blockAlign = -1;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    // 3D settings (stored).
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    FMOD_VECTOR listener[4] = {};
    // Graph.
    GroupImpl* master = nullptr;
    DspImpl* soundcard = nullptr;
    DspImpl* reverb = nullptr;
    KitVector<ChannelState> channels;
    KitVector<SoundImpl*> sounds;
    KitVector<GroupImpl*> groups;
    KitVector<DspImpl*> units;
    uint64_t clock = 0;
    uint64_t blockSerial = 0;
    Loader loader;
    Streamer streamer;
    // The real-time null output: the "AudioKitMixer" thread mixes a block
    // each block period into a ring of the last kRingSeconds seconds.
    static constexpr int kRingSeconds = 2;
    std::thread mixer;
    std::atomic<bool> mixerStop{false};
    KitVector<float> ring;
    uint64_t ringFrames = 0; // frames written to the ring so far
    // SDL2's audio device (FMOD_OUTPUTTYPE_SDL): its callback takes mixed
    // blocks through the ring.
    uint32_t sdlDevice = 0;
    const float* sdlBlock = nullptr;
    size_t sdlUsed = 0; // samples of sdlBlock handed out
    FMOD_RESULT StartSdlOutput();
    void StopSdlOutput();

    int OutputChannels() const;
    FMOD::Channel* Handle(int slot) const;
    // Stops a channel: END to its callback, then the slot is free.
    void EndChannel(int slot);
    void MixBlock(float* out);
    void StartRing();
    // Mixes a block into the ring (under the kit lock); the block.
    const float* MixIntoRing();
    void StartMixer();
    // Called under the kit lock; lets go of it while the thread ends.
    void StopMixer();
    // System::update's work: 3D gains, pans and doppler; the choice of real
    // and virtual voices.
    void Update3D();
    void UpdateVoices();
};

// The channel behind a handle, or null when it is stale.
ChannelState* ResolveChannel(const FMOD::Channel* channel, SystemImpl** system, int* slot);

// Graph edits.
void Connect(DspImpl* output, DspImpl* input);
void Disconnect(DspImpl* output, DspImpl* input);
void DisconnectAll(DspImpl* unit, bool inputs, bool outputs);
void RemoveUnit(DspImpl* unit);
DspImpl* NewUnit(SystemImpl* sys, UnitKind kind, const char* name);
void DeleteUnit(DspImpl* unit);
// Until the mixer has left the unit (under the kit lock).
void WaitIdle(DspImpl* unit);

struct FileAccess
{
    FMOD_FILE_OPENCALLBACK open;
    FMOD_FILE_CLOSECALLBACK close;
    FMOD_FILE_READCALLBACK read;
    FMOD_FILE_SEEKCALLBACK seek;
};

// What a sound is made from, fixed when createSound is called.
struct LoadRequest
{
    FMOD_MODE mode = 0;
    bool hasInfo = false;
    FMOD_CREATESOUNDEXINFO info = {};
    FileAccess io = {};
    const char* name = nullptr; // a file name, or the data with FMOD_OPENMEMORY
    KitVector<char> copy;       // a non-blocking load's own copy of either
};

LoadRequest MakeRequest(SystemImpl* sys, const char* name_or_data, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                        bool ownCopy);
// Reads the data through the file access and decodes it into sound (and its
// sub-sounds). Writes only the sound's data fields, so it may run on the
// loader thread.
FMOD_RESULT LoadSound(SystemImpl* sys, const LoadRequest& request, SoundImpl* sound);
// LoadSound at once, or for FMOD_NONBLOCKING queued to the loader with the
// sound in FMOD_OPENSTATE_LOADING.
FMOD_RESULT StartLoad(SystemImpl* sys, const char* name_or_data, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                      SoundImpl* sound);
// Decodes whole data; shared by file and memory sounds.
FMOD_RESULT DecodeSound(SystemImpl* sys, const uint8_t* data, size_t size, FMOD_MODE mode,
                        const FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl* sound);
} // namespace audiokit
