#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>
#include <string>

// What a clip that plays a web download needs of the download: its bytes so
// far, read between Lock and Unlock while the download writes on another
// thread.
class AudioWebStream
{
public:
    virtual ~AudioWebStream() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual unsigned int GetExpectedSize() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual unsigned int GetAvailableSize() = 0;
    // The whole download is there.
    virtual bool IsDone() = 0;
};

// The kit's file functions over a web stream (the kit passes the stream as
// the file name).
namespace AudioWebStreamFile
{
FMOD_RESULT Open(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
FMOD_RESULT Close(void* handle, void* userdata);
FMOD_RESULT Read(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
FMOD_RESULT Seek(void* handle, unsigned int pos, void* userdata);
} // namespace AudioWebStreamFile

// The asset that names a piece of sound data and how it is loaded: the sound
// description, where the encoded data lies in its resource file, and the
// clip's sound.
class SampleClip : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(SampleClip, NamedObject, 271)
    KAVEL_DECLARE_SERIALIZE(SampleClip)

public:
    enum LoadType : int32_t
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };

    SampleClip(MemLabelId label, ObjectCreationMode mode);
    ~SampleClip() override;
    // Releases the sound on the main thread: a batch deletion runs the
    // destructor on its own thread, where the sound may not be touched.
    void CleanupBeforeDestroy() override;

    // 0 when audio is off or the clip has no sound instance.
    virtual SoundHandle::LoadState GetLoadState() const;

    FMOD_MODE GetMode() const;
    uint32_t GetSoundFlags() const;
    bool LoadAudioData();
    void CreateSoundFromResource();
    SoundChannel CreateChannel(bool paused);
    void UnloadSound();
    bool ReloadSound();
    virtual SoundHandle CreateSound();
    // Reads a persistent clip again from its file; a run-time clip stays.
    void ReloadAfterReset();
    // Sets the loop points of an AAC clip's kit sound past the encoder's delay.
    void ApplyAACLoopPoints(FMOD::Sound* sound) const;

    SoundHandle& GetSoundHandle() { return m_Sound; }
    const StreamedResource& GetResource() const { return m_Resource; }
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kDecompressOnLoad;

protected:
    SoundHandle m_Sound;

public:
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;

protected:
    StreamedResource m_Resource;

public:
    int32_t m_CompressionFormat = 0;
};

// True when audio is switched off (or there is no audio manager).
bool IsAudioDisabled();

class AudioClip : public SampleClip
{
    KAVEL_DECLARE_OBJECT_CLASS(AudioClip, SampleClip, 83)
    KAVEL_DECLARE_SERIALIZE(AudioClip)

public:
    // What a web-downloaded clip keeps.
    struct LegacyData
    {
        int32_t soundType;
        int32_t sampleFormat;
        AudioWebStream* webStream;
        bool webSourceActive;
        bool stream;
        bool compressed;
    };

    AudioClip(MemLabelId label, ObjectCreationMode mode);
    ~AudioClip() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeAfterLoadThreaded() override;

    SoundHandle CreateSound() override;
    // Takes the stream on success (then owned and destroyed with the clip).
    bool SetupWebStream(AudioWebStream* webStream, const std::string& url, bool stream, bool compressed,
                        FMOD_SOUND_TYPE soundType);
    static FMOD_SOUND_TYPE GetAudioTypeFromExtension(const std::string& extension);
    static bool IsFormatSupported(const std::string& extension);

    const LegacyData* GetLegacyData() const { return m_LegacyData; }
    SoundHandle::Instance* GetPendingSound() const { return m_PendingSound; }
    // The web sound's creation info and mode, as the kit is given them.
    FMOD_MODE GetWebSoundMode() const;
    void FillWebSoundInfo(FMOD_CREATESOUNDEXINFO& info) const;

private:
    LegacyData& GetOrCreateLegacyData();
    SoundHandle CreateWebSound();

    LegacyData* m_LegacyData = nullptr;
    SoundHandle::Instance* m_PendingSound = nullptr;
};
