/*
 * Turns an audio asset's serialized description, or a web download, into an FMOD sound and the
 * channels that play it. Resource data goes through CreateSoundFromResource to the sound manager,
 * with GetMode and GetSoundFlags choosing how it is opened; a preloaded clip can instead open its
 * sound on the loading thread and have AwakeAfterLoad integrate it on the main thread. A download
 * enters at SetupWebStream, and FMOD then pulls its bytes through the AudioWebStreamFile
 * callbacks. ReloadSound drops the old m_Sound and stores the new one, and the virtual CreateSound
 * it calls is where the two routes part.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// PCM frames the AAC encoder puts before the sound.
constexpr unsigned int kAACPrimingFrames = 2112;

bool IsTrackerSoundType(int32_t type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M ||
           type == FMOD_SOUND_TYPE_XM;
}

void LogClipMessage(const char* message, int32_t mode, const Object* context)
{
    LogMessage(message, 0, "", __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

// The kit takes 32-bit offsets and lengths: data past that cannot be one of its files.
bool ResourceFitsKit(const StreamedResource& resource)
{
    // Both bounds are inclusive: an offset of 4294967295 passes and 4294967296 does not.
    // AwakeAfterLoadThreaded relies on this test before it narrows the 64-bit values, since the
    // cast would wrap the second one to 0 and open the wrong bytes.
    constexpr uint64_t kLimit = std::numeric_limits<unsigned int>::max();
    return resource.m_Offset <= kLimit && resource.m_Size <= kLimit;
}

// The record the web stream's open gives the kit as its user data.
struct WebStreamReadState
{
    uint32_t zero;
    AudioWebStream* stream;
    // The next byte to read, counted from the start of the download. Read advances it and Seek
    // sets it, both under the stream's lock.
    uint32_t position;
    uint32_t expectedSize;
};
} // namespace

bool IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}

// ---------------------------------------------------------------- SampleClip

KAVEL_IMPLEMENT_CLASS(SampleClip)

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// The sound is released by CleanupBeforeDestroy on the main thread; a clip
// deleted without it (never registered) still lets its sound go here.
SampleClip::~SampleClip()
{
    m_Resource = StreamedResource();
    if (!m_Sound.IsNull())
        m_Sound.Release();
}

void SampleClip::CleanupBeforeDestroy()
{
    m_Sound.Release();
    Super::CleanupBeforeDestroy();
}

template <class TransferFunction> void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

KAVEL_IMPLEMENT_SERIALIZE(SampleClip)

SoundHandle::LoadState SampleClip::GetLoadState() const
{
    if (IsAudioDisabled() || m_Sound.IsNull())
        return SoundHandle::kLoadStateNone;
    return m_Sound->GetLoadState();
}

// Builds the mode in steps: hardware or software, then the tracker or background flag, then the
// load type after corrections. m_LoadType itself stays as serialized, so code that needs the
// method really used must look at the returned flags.
FMOD_MODE SampleClip::GetMode() const
{
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    FMOD_MODE mode = FMOD_3D | FMOD_LOOP_NORMAL | (hardware ? FMOD_HARDWARE : FMOD_SOFTWARE);
    // A tracker does not get FMOD_NONBLOCKING: a request for background loading is answered with
    // the message and the open blocks. For other formats the flag makes FMOD open the sound
    // asynchronously, so it may not be ready when creation returns.
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            LogClipMessage("At present background loading of tracked music files is not supported and will therefore "
                           "block the system. Consider changing the load type of the AudioClip such that it is "
                           "loaded when the scene is initialized.",
                           kLogModeError, this);
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;

    int32_t loadType = m_LoadType;
    // With fewer than three channels, a streaming clip under half a second is kept compressed in
    // memory instead: 0.3 s changes, exactly 0.5 s still streams. With three or more, a
    // compressed-in-memory clip streams unless its compression format is 0, so a six-channel clip
    // in format 1 gets FMOD_CREATESTREAM however short it is.
    if (m_Channels < 3)
    {
        if (loadType == kStreaming && m_Length < 0.5f)
            loadType = kCompressedInMemory;
    }
    else if (loadType == kCompressedInMemory && m_CompressionFormat != 0)
        loadType = kStreaming;
    if (loadType == kStreaming)
        mode |= FMOD_CREATESTREAM;
    else if (loadType == kCompressedInMemory)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (loadType == kDecompressOnLoad)
        mode |= FMOD_CREATESAMPLE;
    return mode;
}

uint32_t SampleClip::GetSoundFlags() const
{
    // An FMOD stream has one read position and plays on one channel at a time, so every channel
    // needs its own instance. The mode is tested and not m_LoadType because GetMode may have
    // changed the method: a 0.3 s stereo streaming clip ends up as a compressed sample and needs
    // no flag. A tracker held compressed in memory is treated like a stream.
    if ((GetMode() & FMOD_CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory))
        return kSoundFlagInstancePerChannel;
    return 0;
}

bool SampleClip::LoadAudioData()
{
    if (!IsAudioDisabled())
        CreateSoundFromResource();
    // True is returned even when audio is off or no sound could be made, so the result does not
    // tell whether the clip can play; GetLoadState is the one to ask.
    return true;
}

// An empty source or a missing manager leaves m_Sound as it was, while data outside the kit's
// range clears it. Callers therefore cannot assume that m_Sound is new, or even set, afterwards.
void SampleClip::CreateSoundFromResource()
{
    if (m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    if (!ResourceFitsKit(m_Resource))
    {
        char message[1024];
        std::snprintf(message, sizeof(message), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                      m_Resource.m_Source.c_str(), FMOD_ErrorText(FMOD_ERR_FILE_BAD));
        LogClipMessage(message, kLogModeError, nullptr);
        m_Sound.Release();
        return;
    }
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, GetMode(), GetSoundFlags(), this, false);
}

SoundChannel SampleClip::CreateChannel(bool paused)
{
    if (IsAudioDisabled())
        return SoundChannel();
    // A clip that was not preloaded gets its sound here, on the first channel asked of it. If that
    // fails the handle is still null when the channel is requested from it.
    if (m_Sound.IsNull())
        CreateSoundFromResource();
    return m_Sound.CreateChannel(paused);
}

void SampleClip::UnloadSound()
{
    if (IsAudioDisabled())
        return;
    // The clip lets go of its own handle before it tells the manager to unload it. A clip without
    // a resource, such as one fed by a download, has just the handle to release.
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
        if (SoundManager* manager = GetSoundManager())
            manager->UnloadClip(this);
}

SoundHandle SampleClip::CreateSound()
{
    if (IsAudioDisabled())
        return SoundHandle();
    CreateSoundFromResource();
    return m_Sound;
}

bool SampleClip::ReloadSound()
{
    if (IsAudioDisabled())
        return false;
    // The old sound goes before the new one is made, so a failed reload leaves the clip with no
    // sound and not with the previous one. For an AudioClip with an active download, the
    // CreateSound below makes the web sound.
    UnloadSound();
    m_Sound = CreateSound();
    return !m_Sound.IsNull();
}

void SampleClip::ReloadAfterReset()
{
    if (IsPersistent())
        GetPersistentManager().ReloadFromDisk(this);
}

void SampleClip::ApplyAACLoopPoints(FMOD::Sound* sound) const
{
    constexpr int32_t kCompressionAAC = 7;
    if (sound == nullptr || m_CompressionFormat != kCompressionAAC)
        return;
    // The encoder's delay shifts both ends of the loop: a 2 s clip at 44100 Hz loops from 2112 to
    // 88200 + 2112 = 90312. A loop starting at 0 would play the priming frames again on each pass
    // and leave an audible gap.
    const unsigned int end =
        static_cast<unsigned int>(m_Length * static_cast<float>(m_Frequency) + static_cast<float>(kAACPrimingFrames));
    ReportAudioError(sound->setLoopPoints(kAACPrimingFrames, FMOD_TIMEUNIT_PCM, end, FMOD_TIMEUNIT_PCM),
                     "Runtime/Audio/AudioClip", __LINE__,
                     "sound->setLoopPoints(loopStart, FMOD_TIMEUNIT_PCM, loopEnd, FMOD_TIMEUNIT_PCM)");
}

// ---------------------------------------------------------------- AudioClip

KAVEL_IMPLEMENT_CLASS(AudioClip)

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}

// The web stream is a C++ object and is destroyed, while the record around it came from
// KAVEL_MALLOC and is just freed. After CleanupBeforeDestroy the stream pointer is already null;
// the inner test covers a clip destroyed without that step.
AudioClip::~AudioClip()
{
    if (m_LegacyData != nullptr)
    {
        if (m_LegacyData->webStream != nullptr)
            KavelDelete(m_LegacyData->webStream, kMemAudio);
        KAVEL_FREE(kMemAudio, m_LegacyData);
        m_LegacyData = nullptr;
    }
    // A sound made on the loading thread that no main-thread load took over.
    if (m_PendingSound != nullptr)
        KavelDelete(m_PendingSound, kMemAudio);
    m_PendingSound = nullptr;
}

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    // The base is NamedObject and not SampleClip: the sample fields are transferred here, in this
    // class. The order and names of these calls define the stored layout, so moving, adding or
    // removing one affects data already written.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    // A lone bool would leave the next integer at an odd offset, so the position is aligned first.
    // The same is done after the run of three flags further down.
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
}

KAVEL_IMPLEMENT_SERIALIZE(AudioClip)

void AudioClip::CleanupBeforeDestroy()
{
    // The clip's sound handle is let go before the stream is deleted, because FMOD reads the
    // download through a raw pointer to that stream. Nulling the pointer afterwards keeps the
    // destructor from deleting it again.
    Super::CleanupBeforeDestroy();
    UnloadSound();
    if (m_LegacyData != nullptr && m_LegacyData->webStream != nullptr)
    {
        KavelDelete(m_LegacyData->webStream, kMemAudio);
        m_LegacyData->webStream = nullptr;
        m_LegacyData->webSourceActive = false;
    }
}

void AudioClip::AwakeAfterLoadThreaded()
{
    Super::AwakeAfterLoadThreaded();
    // Streaming clips are left out, as is a clip that already has a pending sound, whose pointer
    // would otherwise be overwritten and leaked. The size test must come before the narrowing
    // casts in the call below.
    if (IsAudioDisabled() || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty() ||
        !ResourceFitsKit(m_Resource) || m_PendingSound != nullptr)
        return;
    // The result stays in m_PendingSound, apart from m_Sound, until AwakeAfterLoad hands it to the
    // sound manager on the main thread.
    CreateFMODSound(&m_PendingSound, m_Resource.m_Source.c_str(), GetMode(), this,
                    static_cast<unsigned int>(m_Resource.m_Size), static_cast<unsigned int>(m_Resource.m_Offset),
                    nullptr);
}

void AudioClip::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    constexpr int32_t kLoadedOnLoadingThread = 2;
    // The mode is a set of bits: 3 & 2 is 2, so a mode of 3 also takes this branch. With no
    // pending sound the branch ends without loading, and the clip gets its sound when a channel is
    // first created.
    if ((awakeMode & kLoadedOnLoadingThread) != 0)
    {
        if (m_PendingSound == nullptr)
            return;
        // The member is cleared before the instance is handed on, so that the destructor cannot
        // delete a sound the manager has taken. Without a manager nobody else would own it, and it
        // is deleted here.
        SoundHandle::Instance* pending = m_PendingSound;
        m_PendingSound = nullptr;
        if (SoundManager* manager = GetSoundManager())
            m_Sound = manager->IntegrateFMODSound(pending, m_Resource, GetSoundFlags(), m_SubsoundIndex,
                                                  SoundHandle::kLoadStateLoadingBank);
        else
            KavelDelete(pending, kMemAudio);
        return;
    }
    if (m_PreloadAudioData && m_LoadType != kStreaming)
        ReloadSound();
}

AudioClip::LegacyData& AudioClip::GetOrCreateLegacyData()
{
    if (m_LegacyData == nullptr)
    {
        // The record is raw zeroed memory and no constructor runs, so LegacyData has to stay plain
        // data. Zero gives a null stream and false flags, which CreateSound reads as no active
        // download.
        m_LegacyData = static_cast<LegacyData*>(KAVEL_MALLOC(kMemAudio, sizeof(LegacyData)));
        std::memset(m_LegacyData, 0, sizeof(LegacyData));
    }
    return *m_LegacyData;
}

// The match is exact, lower case and without the dot: "mp3" gives FMOD_SOUND_TYPE_MPEG, while
// "MP3" and ".mp3" give unknown. SetupWebStream lowers the extension before it calls.
FMOD_SOUND_TYPE AudioClip::GetAudioTypeFromExtension(const std::string& extension)
{
    struct Entry
    {
        const char* extension;
        FMOD_SOUND_TYPE type;
    };
    static const Entry kTypes[] = {
        {"ogg", FMOD_SOUND_TYPE_OGGVORBIS}, {"mp2", FMOD_SOUND_TYPE_MPEG}, {"mp3", FMOD_SOUND_TYPE_MPEG},
        {"wav", FMOD_SOUND_TYPE_WAV},       {"it", FMOD_SOUND_TYPE_IT},    {"xm", FMOD_SOUND_TYPE_XM},
        {"s3m", FMOD_SOUND_TYPE_S3M},       {"mod", FMOD_SOUND_TYPE_MOD},
    };
    for (const Entry& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

bool AudioClip::IsFormatSupported(const std::string& extension)
{
    const FMOD_SOUND_TYPE type = GetAudioTypeFromExtension(extension);
    // Ogg Vorbis is in the table but refused here, which lets SetupWebStream tell a known but
    // unsupported type from an unknown one and log a different message.
    return type != FMOD_SOUND_TYPE_UNKNOWN && type != FMOD_SOUND_TYPE_OGGVORBIS;
}

bool AudioClip::SetupWebStream(AudioWebStream* webStream, const std::string& url, bool stream, bool compressed,
                               FMOD_SOUND_TYPE soundType)
{
    LegacyData& legacy = GetOrCreateLegacyData();
    // The dot is searched for after the last slash, so "v1.2/song" has no extension instead of
    // "2/song". "music/Theme.MP3" yields "mp3".
    const size_t slash = url.find_last_of('/');
    const std::string component = slash == std::string::npos ? url : url.substr(slash + 1);
    const size_t dot = component.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : ToLower(component.substr(dot + 1));
    // A type given by the caller wins over the extension, so an address without one can still be
    // played.
    const FMOD_SOUND_TYPE type = soundType != FMOD_SOUND_TYPE_UNKNOWN ? soundType : GetAudioTypeFromExtension(extension);
    legacy.soundType = type;
    char message[1024];
    if (type == FMOD_SOUND_TYPE_UNKNOWN)
    {
        std::snprintf(message, sizeof(message),
                      "Unable to determine the audio type from the URL (%s) . Please specify the type.", url.c_str());
        LogClipMessage(message, kLogModeError, this);
        return false;
    }
    if (stream && IsTrackerSoundType(type))
    {
        LogClipMessage("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                       "before they can play.",
                       kLogModeError, this);
        return false;
    }
    if (type == FMOD_SOUND_TYPE_OGGVORBIS)
    {
        std::snprintf(message, sizeof(message), "Streaming of '%s' on this platform is not supported",
                      extension.c_str());
        LogClipMessage(message, kLogModeError, this);
        return false;
    }
    // All refusals have returned by now, so on false the caller still owns its stream. From here
    // the clip owns it; passing the stream it already holds must not delete it.
    if (legacy.webStream != nullptr && legacy.webStream != webStream)
        KavelDelete(legacy.webStream, kMemAudio);
    legacy.webStream = webStream;
    legacy.webSourceActive = true;
    legacy.stream = stream;
    legacy.compressed = compressed;
    // The fields above have to be set first, since the reload reads them through CreateSound. Its
    // result is not returned: a download that must be complete before it plays has no sound yet,
    // and setup still succeeds.
    ReloadSound();
    return true;
}

SoundHandle AudioClip::CreateSound()
{
    if (IsAudioDisabled())
        return SoundHandle();
    if (m_LegacyData == nullptr)
        return SampleClip::CreateSound();
    if (m_LegacyData->webSourceActive && m_LegacyData->webStream != nullptr)
    {
        // Without streaming, the sound is made once the whole download is there; until then the
        // handle is empty and CreateSound has to be called again later.
        if (!m_LegacyData->stream && !m_LegacyData->webStream->IsDone())
            return SoundHandle();
        return CreateWebSound();
    }
    if (!m_LegacyData->webSourceActive)
        CreateSoundFromResource();
    return m_Sound;
}

FMOD_MODE AudioClip::GetWebSoundMode() const
{
    const LegacyData* legacy = m_LegacyData;
    FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF | FMOD_IGNORETAGS;
    if (legacy == nullptr)
        return mode | FMOD_CREATESAMPLE;
    // Streaming takes precedence over compressed, so a clip with both flags set is opened as a
    // stream.
    mode |= legacy->stream ? FMOD_CREATESTREAM : legacy->compressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE;
    // For MPEG the tags are read after all, and FMOD searches for the first valid frame. Raw data
    // has no header, so FMOD must take format, channels and rate from the creation info.
    if (legacy->soundType == FMOD_SOUND_TYPE_MPEG)
        mode = (mode & ~FMOD_IGNORETAGS) | FMOD_MPEGSEARCH;
    else if (legacy->soundType == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    return mode;
}

void AudioClip::FillWebSoundInfo(FMOD_CREATESOUNDEXINFO& info) const
{
    // Unset fields must be zero, and FMOD checks cbsize to learn which layout of the structure it
    // was given.
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
    info.format = static_cast<FMOD_SOUND_FORMAT>(m_LegacyData != nullptr ? m_LegacyData->sampleFormat : 0);
    info.decodebuffersize = 16384;
    info.suggestedsoundtype =
        static_cast<FMOD_SOUND_TYPE>(m_LegacyData != nullptr ? m_LegacyData->soundType : FMOD_SOUND_TYPE_UNKNOWN);
    info.numchannels = m_Channels;
    info.defaultfrequency = m_Frequency;
    info.useropen = &AudioWebStreamFile::Open;
    info.userclose = &AudioWebStreamFile::Close;
    info.userread = &AudioWebStreamFile::Read;
    info.userseek = &AudioWebStreamFile::Seek;
}

SoundHandle AudioClip::CreateWebSound()
{
    AudioManager* audio = GetAudioManagerPtr();
    SoundManager* manager = GetSoundManager();
    if (audio == nullptr || audio->GetFMODSystem() == nullptr || manager == nullptr)
        return SoundHandle();
    FMOD_CREATESOUNDEXINFO info;
    FillWebSoundInfo(info);
    SoundHandle::Instance* instance = nullptr;
    // The stream's address travels in the name argument and is not a string: it is valid only
    // together with the callbacks in info, whose Open casts it back. Offset and length are 0
    // because the callbacks report the size.
    if (CreateFMODSound(&instance, reinterpret_cast<const char*>(m_LegacyData->webStream), GetWebSoundMode(), this, 0,
                        0, &info) != FMOD_OK)
        return SoundHandle();
    return manager->GetHandleFromFMODSound(instance, 0, this);
}

// ---------------------------------------------------------------- web stream file functions

FMOD_RESULT AudioWebStreamFile::Open(const char* name, int, unsigned int* filesize, void** handle, void** userdata)
{
    AudioWebStream* stream = reinterpret_cast<AudioWebStream*>(const_cast<char*>(name));
    if (stream == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    stream->Lock();
    // With no bytes yet FMOD could not detect the format, so the open is refused as not ready.
    if (stream->GetAvailableSize() == 0)
    {
        stream->Unlock();
        return FMOD_ERR_NOTREADY;
    }
    // FMOD is told the full size expected, not the bytes received so far, so that it sees the
    // final length while the download still runs.
    const unsigned int expected = stream->GetExpectedSize();
    if (filesize != nullptr)
        *filesize = expected;
    if (handle != nullptr)
        *handle = stream;
    // The record belongs to the opened file and Close deletes it. If FMOD gives no place to return
    // it, it is deleted at once, as nothing could reach it later.
    WebStreamReadState* state = KavelNew<WebStreamReadState>(kMemAudio);
    *state = WebStreamReadState{0, stream, 0, expected};
    if (userdata != nullptr)
        *userdata = state;
    else
        KavelDelete(state, kMemAudio);
    stream->Unlock();
    return FMOD_OK;
}

FMOD_RESULT AudioWebStreamFile::Close(void* handle, void* userdata)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    AudioWebStream* stream = static_cast<AudioWebStream*>(handle);
    stream->Lock();
    if (userdata != nullptr)
        KavelDelete(static_cast<WebStreamReadState*>(userdata), kMemAudio);
    stream->Unlock();
    return FMOD_OK;
}

FMOD_RESULT AudioWebStreamFile::Read(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                                     void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    AudioWebStream* stream = static_cast<AudioWebStream*>(handle);
    WebStreamReadState* state = static_cast<WebStreamReadState*>(userdata);
    stream->Lock();
    const unsigned int available = stream->GetAvailableSize();
    // The values are unsigned: with fewer bytes than the position, the subtraction below would
    // wrap to a huge count and copy past the data.
    if (available < state->position)
    {
        stream->Unlock();
        return FMOD_ERR_NOTREADY;
    }
    const unsigned int n = std::min(available - state->position, sizebytes);
    if (n > 0)
        std::memcpy(buffer, stream->GetData() + state->position, n);
    state->position += n;
    if (bytesread != nullptr)
        *bytesread = n;
    stream->Unlock();
    // A short read counts as end of file. With 1000 bytes present, position 900 and 256 requested,
    // 100 are copied, the position becomes 1000 and FMOD_ERR_FILE_EOF is returned.
    return n < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioWebStreamFile::Seek(void* handle, unsigned int pos, void* userdata)
{
    if (handle == nullptr || userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    AudioWebStream* stream = static_cast<AudioWebStream*>(handle);
    WebStreamReadState* state = static_cast<WebStreamReadState*>(userdata);
    stream->Lock();
    // The target must lie within the bytes already received. A position equal to the available
    // size is accepted, and a read from there gets 0 bytes until more arrive; a refused seek
    // leaves the position unchanged.
    const bool beyond = stream->GetAvailableSize() < pos || stream->GetExpectedSize() < pos;
    if (!beyond)
        state->position = pos;
    stream->Unlock();
    return beyond ? FMOD_ERR_FILE_COULDNOTSEEK : FMOD_OK;
}
